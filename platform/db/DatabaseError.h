#pragma once

#include <QList>
#include <QString>
#include <core/Error.h>
#include <functional>

namespace db {

// An error of the database engine or of the data layer. Engine errors carry the
// engine's error codes (the first is errorCode()), the SQL code and the engine's
// text; errors of the layer itself (a value that does not fit, a missing field)
// have errorCode() 0. context() says where it came from ("Statement::prepare",
// the dataset's name, ...), sql() the statement text when there was one.
class DatabaseError : public core::Error
{
public:
    DatabaseError(const QString& message, const QString& context = {}, const QString& sql = {},
                  long errorCode = 0, int sqlCode = 0, QList<long> codes = {});

    // Builds an error from an engine status vector.
    static DatabaseError fromStatus(const long* status, const QString& context,
                                    const QString& sql = {});

    QString context() const { return context_; }
    QString sql() const { return sql_; }
    long errorCode() const { return errorCode_; }
    int sqlCode() const { return sqlCode_; }
    const QList<long>& codes() const { return codes_; }
    bool hasCode(long code) const { return codes_.contains(code); }

    // An update that collides with another transaction's uncommitted change
    // (the no-wait transactions fail at once with it). Firebird 3 reports it as
    // deadlock / update conflict, older servers as lock conflict (335544345):
    // callers test this, not one code.
    bool isLockConflict() const;
    // The connection to the server broke while in use: a read or a write on
    // it failed, whatever else the status holds.
    bool isConnectionLost() const;

private:
    QString context_;
    QString sql_;
    long errorCode_ = 0;
    int sqlCode_ = 0;
    QList<long> codes_;
};

// Whether `e` is a DatabaseError of a lost connection.
bool isConnectionLost(const std::exception& e);

// Called with every lost connection the engine reports, before the error is
// thrown, so that the program learns of it also where a caller swallows the
// error. It must not throw. Empty clears it.
void setConnectionLostHandler(std::function<void(const DatabaseError&)> handler);

} // namespace db
