#pragma once

#include <QString>
#include <QTemporaryDir>
#include <QTest>
#include <db/Database.h>
#include <functional>
#include <memory>

// Test databases: embedded by default; on a Firebird server when the
// environment names one (LEGAJARIO_TEST_SERVER, e.g. "127.0.0.1/3051:", and
// LEGAJARIO_TEST_SERVER_PASSWORD) and the suite runs with LEGAJARIO_DB_BACKEND=server.
namespace prueba {

// Once per test process, before the first attachment: the engine's lock and
// temporary folders inside a folder of the process, and a fixed locale.
void PrepararProceso();

bool ModoServidor();
// A server run whose environment names no server: the suite is skipped.
bool FaltaServidor();
inline constexpr char kSinServidor[] =
    "LEGAJARIO_TEST_SERVER names no Firebird server for this run";
// The connection string of a database file: the path itself, or the server
// prefix and the path.
QString Conexion(const QString& ruta);
QString Usuario();
QString Clave();

// A fresh, empty database (dialect 1, ISO8859_1, forced writes off) at `ruta`.
void CrearBaseVacia(const QString& ruta);
// A fresh database at `ruta` as `construir` builds it at the path it is given,
// copied from a template that `construir` builds once per test process and `clave`.
void CrearDesdePlantilla(const QString& clave, const QString& ruta,
                         const std::function<void(const QString&)>& construir);
// A fresh database at `ruta` as the isql-fb script `guion` builds it, copied
// from a template that the script builds once per test process.
void CrearDesdeGuion(const QString& guion, const QString& ruta);
// A fresh module database at `ruta`, as sql/modulo.sql builds it.
void CrearBaseModulo(const QString& ruta);
// Runs an isql-fb script against a database; fails the test on any error.
void EjecutarGuion(const QString& guion, const QString& ruta);

std::unique_ptr<db::Database> Conectar(const QString& ruta);

// A temporary folder per test with databases in it.
class Carpeta
{
public:
    Carpeta();
    QString ruta(const QString& nombre) const { return dir_.filePath(nombre); }
    QString raiz() const { return dir_.path(); }

private:
    QTemporaryDir dir_;
};

} // namespace prueba

// In initTestCase, before anything attaches: a server suite without a server
// named is skipped, whatever it would have built first.
#define SALTAR_SIN_SERVIDOR()                                                                      \
    do {                                                                                           \
        if (::prueba::FaltaServidor())                                                             \
            QSKIP(::prueba::kSinServidor);                                                         \
    } while (false)
