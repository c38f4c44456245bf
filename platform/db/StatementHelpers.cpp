/*
 * Offers one-call ways to run a statement and read no result, one value, one row or all rows. Each
 * helper goes through Run, which sets the given parameters, executes, and closes any cursor when
 * the helper returns or throws. The Database overloads build a fresh Statement on the connection's
 * transaction for every call, so it is prepared and dropped each time.
 */
#include "StatementHelpers.h"

#include "Statement.h"

namespace db {

namespace {

// Binds and runs; the cursor, if the statement opened one, closes when this
// goes, whatever happens meanwhile.
class Run
{
public:
    Run(Statement& statement, const QVariantMap& params) : statement_(statement)
    {
        // Values left from earlier runs are cleared, so a parameter missing from the map is sent
        // as NULL. A key that names no parameter makes setParam throw.
        statement_.clearParams();
        for (auto it = params.begin(); it != params.end(); ++it)
            statement_.setParam(it.key(), it.value());
        statement_.execute();
    }
    // Closing in the destructor also ends the cursor when fetch or value throws.
    ~Run() { statement_.close(); }
    Run(const Run&) = delete;
    Run& operator=(const Run&) = delete;

    // The current row as one value per column in column order.
    QVariantList current() const
    {
        QVariantList values;
        const int columns = statement_.columnCount();
        values.reserve(columns);
        for (int c = 0; c < columns; ++c)
            values.append(statement_.value(c));
        return values;
    }

    Statement& statement_;
};

} // namespace

qint64 execute(Statement& statement, const QVariantMap& params)
{
    Run run(statement, params);
    // Read while Run still holds the statement, after execute() and before the close.
    return statement.rowsAffected();
}

QVariant value(Statement& statement, const QVariantMap& params)
{
    Run run(statement, params);
    // An empty result gives an invalid QVariant, the same as a NULL first column.
    return statement.fetch() ? statement.value(0) : QVariant();
}

std::optional<QVariantList> row(Statement& statement, const QVariantMap& params)
{
    Run run(statement, params);
    if (!statement.fetch())
        return std::nullopt;
    return run.current();
}

QList<QVariantList> rows(Statement& statement, const QVariantMap& params)
{
    Run run(statement, params);
    QList<QVariantList> result;
    while (statement.fetch())
        result.append(run.current());
    return result;
}

qint64 execute(Database& database, const QString& sql, const QVariantMap& params)
{
    Statement statement(database);
    statement.setSql(sql);
    return execute(statement, params);
}

QVariant value(Database& database, const QString& sql, const QVariantMap& params)
{
    Statement statement(database);
    statement.setSql(sql);
    return value(statement, params);
}

std::optional<QVariantList> row(Database& database, const QString& sql, const QVariantMap& params)
{
    Statement statement(database);
    statement.setSql(sql);
    return row(statement, params);
}

QList<QVariantList> rows(Database& database, const QString& sql, const QVariantMap& params)
{
    Statement statement(database);
    statement.setSql(sql);
    return rows(statement, params);
}

} // namespace db
