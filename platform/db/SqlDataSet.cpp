/*
 * Runs a dataset from one Statement built lazily on the current database. prepare() gives it the
 * joined lines when they changed and prepares it. openCursor() binds the kept parameters,
 * executes, declares the result's columns and registers with the transaction. fetchRow() copies
 * each column value, and closeCursor() closes the statement and unregisters. registered_ keeps
 * addClient and removeClient paired, the destructor included.
 */
#include "SqlDataSet.h"

#include "Database.h"
#include "DatabaseError.h"
#include "UsageError.h"

namespace db {

SqlDataSet::SqlDataSet(QObject* parent) : DataSet(parent) {}

SqlDataSet::~SqlDataSet()
{
    if (registered_ && database_)
        database_->transaction().removeClient(this);
}

void SqlDataSet::setDatabase(Database* database)
{
    if (database_ == database)
        return;
    // The statement was built on the old database, so it is dropped after closing; the next
    // selectStatement() builds one on the new database.
    close();
    select_.reset();
    database_ = database;
}

Transaction* SqlDataSet::transaction() const
{
    return database_ ? &database_->transaction() : nullptr;
}

Database& SqlDataSet::requireDatabase() const
{
    if (!database_)
        throw UsageError(QStringLiteral("El conjunto de datos no tiene base de datos."),
                         contextName());
    return *database_;
}

void SqlDataSet::setParam(const QString& name, const QVariant& value)
{
    params_.insert(name.toUpper(), value);
}

QVariant SqlDataSet::param(const QString& name) const
{
    return params_.value(name.toUpper());
}

bool SqlDataSet::hasParamValue(const QString& name) const
{
    return params_.contains(name.toUpper());
}

Statement& SqlDataSet::selectStatement()
{
    if (!select_)
        select_ = std::make_unique<Statement>(requireDatabase());
    return *select_;
}

QStringList SqlDataSet::paramNames()
{
    prepare();
    return selectStatement().paramNames();
}

void SqlDataSet::prepare()
{
    Statement& st = selectStatement();
    const QString text = selectSql_.join(QLatin1Char('\n'));
    // The statement's SQL is reset only when the lines now join to different text.
    if (st.sql() != text)
        st.setSql(text);
    try {
        st.prepare();
    } catch (DatabaseError& e) {
        // Rethrown under this dataset's context name, every other detail kept.
        throw DatabaseError(e.message(), contextName(), e.sql(), e.errorCode(), e.sqlCode(),
                            e.codes());
    }
}

bool SqlDataSet::isPrepared() const
{
    // Editing selectSql() in place makes this false without touching the statement.
    return select_ && select_->isPrepared() && select_->sql() == selectSql_.join(QLatin1Char('\n'));
}

void SqlDataSet::unprepare()
{
    if (select_)
        select_->unprepare();
}

void SqlDataSet::bindKeptParams(Statement& statement)
{
    for (const QString& name : statement.paramNames())
        statement.setParam(name, params_.value(name));
}

void SqlDataSet::openCursor()
{
    prepare();
    Statement& st = selectStatement();
    // Other statements are refused before they run; Query::execSql runs them.
    if (st.type() != StatementType::Select && st.type() != StatementType::SelectForUpdate)
        throw UsageError(QStringLiteral("La sentencia no es una consulta (SELECT)."), contextName(),
                         st.sql());
    bindKeptParams(st);
    st.execute();
    std::vector<ColumnInfo> columns;
    for (int i = 0; i < st.columnCount(); ++i)
        columns.push_back(st.column(i));
    defineColumns(columns);
    // Registered only after execute succeeds, so a failed open leaves nothing for closeCursor to
    // remove.
    database_->transaction().addClient(this);
    registered_ = true;
}

bool SqlDataSet::fetchRow(QVector<QVariant>& columnValues)
{
    Statement& st = selectStatement();
    if (!st.fetch())
        return false;
    const int n = st.columnCount();
    columnValues.resize(n);
    for (int i = 0; i < n; ++i)
        columnValues[i] = st.value(i);
    return true;
}

void SqlDataSet::closeCursor()
{
    if (select_)
        select_->close();
    if (registered_ && database_)
        database_->transaction().removeClient(this);
    registered_ = false;
}

void SqlDataSet::transactionEnding()
{
    try {
        close();
    } catch (const DatabaseError&) {
        // The ending commit or rollback reports what went wrong with the
        // connection; a close step must not stop it.
    }
}

} // namespace db
