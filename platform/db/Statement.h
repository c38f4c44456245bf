#pragma once

#include "Transaction.h"
#include "Types.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <memory>
#include <vector>

namespace db {

class Database;

// One SQL statement on a connection, in the connection's transaction (started
// when needed). Prepared in dialect 1; ":Name" parameters are matched without
// regard to case and a repeated name shares one value. Values are QVariants: a
// null QVariant is SQL NULL, blobs are QByteArray (binary) or QString (text).
class Statement : public TransactionClient
{
public:
    explicit Statement(Database& database);
    // In a transaction of the caller's on the same connection (a read-only
    // one, say) in place of the connection's own.
    Statement(Database& database, Transaction& transaction);
    ~Statement() override;
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    Database& database() const { return database_; }

    void setSql(const QString& sql);
    const QString& sql() const { return sql_; }
    // Off for statements whose colons are not parameters (procedure bodies).
    void setParamCheck(bool on) { paramCheck_ = on; }

    void prepare();
    bool isPrepared() const;
    void unprepare();
    StatementType type();

    // Unique parameter names, upper-cased, in order of first use.
    QStringList paramNames();
    bool hasParam(const QString& name);
    void setParam(const QString& name, const QVariant& value);
    QVariant param(const QString& name) const;
    void clearParams();

    // Runs the statement; a SELECT opens its cursor, fetch() then reads rows.
    void execute();
    bool isOpen() const { return cursorOpen_; }
    bool fetch();
    void close();

    int columnCount();
    const ColumnInfo& column(int index);
    int columnIndex(const QString& name);
    QVariant value(int index) const;
    QVariant valueByName(const QString& name);

    // Rows inserted, updated or deleted by the last execute().
    qint64 rowsAffected();

    // The connection is closing: drop the engine handle.
    void release();
    void transactionEnding() override { close(); }

private:
    struct Impl;
    void requirePrepared();
    void bindParams();

    Database& database_;
    Transaction& transaction_;
    QString sql_;
    bool paramCheck_ = true;
    bool cursorOpen_ = false;
    QStringList positionalNames_;
    QHash<QString, QVariant> values_;
    std::unique_ptr<Impl> d;
};

} // namespace db
