#pragma once

#include <QList>
#include <QString>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>
#include <optional>

namespace db {

class Database;
class Statement;

// Ad hoc SQL: the only way app code runs a statement of its own. Each runs in
// the connection's transaction (started when needed) and none commits: the
// caller decides, or uses a TransactionUnit.
//
// `params` gives the values by parameter name (":Name" in the text, matched
// in any letter case); the values reach the engine bound, never as text. A
// name the statement does not have is an error; a parameter left out is NULL.

// Runs the statement; the rows it inserted, updated or deleted.
qint64 execute(Database& database, const QString& sql, const QVariantMap& params = {});
// The first column of the first row; null when there is no row.
QVariant value(Database& database, const QString& sql, const QVariantMap& params = {});
// The first row; nothing when there is none.
std::optional<QVariantList> row(Database& database, const QString& sql,
                                const QVariantMap& params = {});
// Every row, each as its column values in order.
QList<QVariantList> rows(Database& database, const QString& sql, const QVariantMap& params = {});

// The same on a statement kept prepared for many runs. Its earlier values
// are dropped first, so `params` is the whole set; its cursor is closed
// before they return or throw.
qint64 execute(Statement& statement, const QVariantMap& params = {});
QVariant value(Statement& statement, const QVariantMap& params = {});
std::optional<QVariantList> row(Statement& statement, const QVariantMap& params = {});
QList<QVariantList> rows(Statement& statement, const QVariantMap& params = {});

} // namespace db
