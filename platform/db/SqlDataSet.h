#pragma once

#include "DataSet.h"
#include "Statement.h"
#include "Transaction.h"

#include <QHash>
#include <QStringList>
#include <memory>

namespace db {

class Database;

// A dataset whose rows come from a SELECT on a connection. The SQL is a list of
// lines that callers may rewrite in place; parameter values are kept by name
// (case-insensitively) across changes of the SQL and reopens. A hard commit or
// rollback of the connection's transaction closes the dataset.
class SqlDataSet : public DataSet, public TransactionClient
{
    Q_OBJECT

public:
    explicit SqlDataSet(QObject* parent = nullptr);
    ~SqlDataSet() override;

    void setDatabase(Database* database);
    Database* database() const { return database_; }
    Transaction* transaction() const;

    QStringList& selectSql() { return selectSql_; }
    const QStringList& selectSql() const { return selectSql_; }
    void setSelectSql(const QStringList& lines) { selectSql_ = lines; }

    void setParam(const QString& name, const QVariant& value);
    QVariant param(const QString& name) const;
    bool hasParamValue(const QString& name) const;
    QStringList paramNames(); // of the prepared SELECT

    void prepare();
    bool isPrepared() const;
    void unprepare();

    void transactionEnding() override;

protected:
    void openCursor() override;
    bool fetchRow(QVector<QVariant>& columnValues) override;
    void closeCursor() override;

    Database& requireDatabase() const;
    Statement& selectStatement();
    // Binds every parameter of `statement` from the kept values.
    void bindKeptParams(Statement& statement);

private:
    Database* database_ = nullptr;
    QStringList selectSql_;
    QHash<QString, QVariant> params_;
    std::unique_ptr<Statement> select_;
    bool registered_ = false;
};

} // namespace db
