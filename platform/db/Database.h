#pragma once

#include "Transaction.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <memory>

namespace db {

class Statement;

// One attachment. A plain file path uses the embedded engine; "host:/path" or
// "host/port:/path" a Firebird server. Always SQL dialect 1 and ISO8859_1.
class Database
{
public:
    Database();
    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    void setDatabaseName(const QString& name) { name_ = name; }
    QString databaseName() const { return name_; }
    void setUserName(const QString& user) { user_ = user; }
    QString userName() const { return user_; }
    void setPassword(const QString& password) { password_ = password; }
    void setRole(const QString& role) { role_ = role; }
    // Connection parameters in the classic "name=value" form ("user_name=",
    // "password=", "lc_ctype=", "sql_role_name="); they set the fields above.
    void setParams(const QStringList& params);

    void open();
    // Closes every cursor, rolls back what was not committed and detaches.
    void close();
    bool isOpen() const { return handle_ != 0; }

    Transaction& transaction() { return *transaction_; }

    // Runs one statement without a cursor in the connection's transaction.
    void executeImmediate(const QString& sql);

    // Creates a fresh database (dialect 1, default character set ISO8859_1).
    static void create(const QString& path, const QString& user, const QString& password,
                       int pageSize = 8192);

    // The embedded engine's default lock folder is shared by every user of the
    // machine; give this user a folder of its own unless FIREBIRD_LOCK is set.
    static void ensurePrivateLockFolder();

    unsigned int* handlePtr() { return &handle_; }

    // Statements register so that closing the connection releases them first.
    void addStatement(Statement* statement);
    void removeStatement(Statement* statement);

private:
    QByteArray parameterBuffer() const;

    QString name_;
    QString user_ = QStringLiteral("SYSDBA");
    QString password_;
    QString role_;
    unsigned int handle_ = 0;
    std::unique_ptr<Transaction> transaction_;
    QList<Statement*> statements_;
};

} // namespace db
