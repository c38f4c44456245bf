#pragma once

#include <BaseDatosPrueba.h>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>
#include <db/Database.h>
#include <db/DatabaseError.h>
#include <db/UsageError.h>
#include <memory>
#include <optional>

// A fresh empty database for one test, with the tables the test creates, and
// the attachment the test works on.
class BaseTemporal
{
public:
    explicit BaseTemporal(const QStringList& ddl);

    db::Database& db() { return *db_; }
    // A second attachment: it sees only what the first one committed.
    std::unique_ptr<db::Database> otraConexion() const { return prueba::Conectar(ruta_); }

private:
    prueba::Carpeta carpeta_;
    QString ruta_;
    std::unique_ptr<db::Database> db_;
};

// Runs one statement with named values in the connection's transaction and
// returns the rows it changed.
qint64 Ejecutar(db::Database& db, const QString& sql, const QVariantMap& valores = {});

// Every row of a SELECT; the connection's transaction is committed afterwards,
// so a second attachment reads what is committed now.
QList<QVariantList> Filas(db::Database& db, const QString& sql, const QVariantMap& valores = {});

// The first column of the first row, null when there is none.
QVariant Valor(db::Database& db, const QString& sql, const QVariantMap& valores = {});

// The DatabaseError that `f` throws, if any.
template <typename F> std::optional<db::DatabaseError> ErrorDe(F&& f)
{
    try {
        f();
    } catch (const db::DatabaseError& e) {
        return e;
    }
    return std::nullopt;
}

// The UsageError that `f` throws, if any: the data layer's answer to a call
// made in the wrong way (a missing field, a step in the wrong state).
template <typename F> std::optional<db::UsageError> ErrorDeUso(F&& f)
{
    try {
        f();
    } catch (const db::UsageError& e) {
        return e;
    }
    return std::nullopt;
}
