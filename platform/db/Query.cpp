/*
 * execSql closes any open cursor, prepares the lines as one statement of any kind, binds kept
 * parameters, executes and records rows affected, rethrowing database errors under this query's
 * context name.
 */
#include "Query.h"

#include "DatabaseError.h"

namespace db {

Query::Query(QObject* parent) : SqlDataSet(parent) {}

qint64 Query::execSql()
{
    if (isActive())
        close();
    prepare();
    Statement& st = selectStatement();
    bindKeptParams(st);
    try {
        st.execute();
        rowsAffected_ = st.rowsAffected();
        st.close();
    } catch (DatabaseError& e) {
        throw DatabaseError(e.message(), contextName(), e.sql(), e.errorCode(), e.sqlCode(),
                            e.codes());
    }
    return rowsAffected_;
}

} // namespace db
