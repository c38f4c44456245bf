#include "BaseDatosPrueba.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLocale>
#include <QProcess>
#include <QTest>
#include <stdexcept>

#ifndef LEGAJARIO_SOURCE_DIR
#error "LEGAJARIO_SOURCE_DIR must name the source tree"
#endif

namespace prueba {

namespace {

QTemporaryDir& carpetaProceso()
{
    static QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/legajario-test-XXXXXX"));
    return dir;
}

QString plantillaModulo()
{
    static QString ruta;
    if (!ruta.isEmpty())
        return ruta;
    const QString destino = carpetaProceso().filePath(QStringLiteral("plantilla-modulo.fdb"));
    QFile::remove(destino);
    CrearBaseVacia(destino);
    EjecutarGuion(QStringLiteral(LEGAJARIO_SOURCE_DIR "/sql/modulo.sql"), destino);
    ruta = destino;
    return ruta;
}

void hacerAccesible(const QString& ruta)
{
    // A server running as another user must be able to open what we copy.
    QFile::setPermissions(ruta, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup |
                                    QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther);
}

} // namespace

void PrepararProceso()
{
    QTemporaryDir& dir = carpetaProceso();
    if (!dir.isValid())
        throw std::runtime_error("no temporary folder");
    QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                          QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup |
                                          QFile::ReadOther | QFile::WriteOther | QFile::ExeOther);
    const QString lock = dir.filePath(QStringLiteral("lock"));
    const QString tmp = dir.filePath(QStringLiteral("tmp"));
    QDir().mkpath(lock);
    QDir().mkpath(tmp);
    qputenv("FIREBIRD_LOCK", QFile::encodeName(lock));
    qputenv("FIREBIRD_TMP", QFile::encodeName(tmp));
    QLocale::setDefault(QLocale(QLocale::Spanish, QLocale::Spain));
}

bool ModoServidor()
{
    return qEnvironmentVariable("LEGAJARIO_DB_BACKEND") == QLatin1String("server");
}

bool FaltaServidor()
{
    return ModoServidor() && qEnvironmentVariableIsEmpty("LEGAJARIO_TEST_SERVER");
}

QString Conexion(const QString& ruta)
{
    if (!ModoServidor())
        return ruta;
    const QString prefijo = qEnvironmentVariable("LEGAJARIO_TEST_SERVER");
    if (prefijo.isEmpty())
        throw std::runtime_error("LEGAJARIO_TEST_SERVER is not set");
    return prefijo + ruta;
}

QString Usuario()
{
    return QStringLiteral("SYSDBA");
}

QString Clave()
{
    if (ModoServidor())
        return qEnvironmentVariable("LEGAJARIO_TEST_SERVER_PASSWORD");
    return QStringLiteral("masterkey");
}

void CrearBaseVacia(const QString& ruta)
{
    db::Database::create(Conexion(ruta), Usuario(), Clave());
    if (!ModoServidor())
        hacerAccesible(ruta);
}

void EjecutarGuion(const QString& guion, const QString& ruta)
{
    QProcess isql;
    isql.setProcessChannelMode(QProcess::SeparateChannels);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("ISC_USER"), Usuario());
    env.insert(QStringLiteral("ISC_PASSWORD"), Clave());
    isql.setProcessEnvironment(env);
    isql.start(QStringLiteral("isql-fb"), {QStringLiteral("-q"), QStringLiteral("-bail"),
                                           QStringLiteral("-i"), guion, Conexion(ruta)});
    if (!isql.waitForFinished(120000) || isql.exitCode() != 0 ||
        !isql.readAllStandardError().trimmed().isEmpty()) {
        throw std::runtime_error(
            QStringLiteral("isql-fb failed on %1: %2")
                .arg(guion, QString::fromLocal8Bit(isql.readAllStandardError()))
                .toStdString());
    }
}

void CrearBaseModulo(const QString& ruta)
{
    if (ModoServidor()) {
        // Files the server made belong to the server's user: build afresh.
        CrearBaseVacia(ruta);
        EjecutarGuion(QStringLiteral(LEGAJARIO_SOURCE_DIR "/sql/modulo.sql"), ruta);
        return;
    }
    QFile::remove(ruta);
    if (!QFile::copy(plantillaModulo(), ruta))
        throw std::runtime_error("cannot copy the module template");
    hacerAccesible(ruta);
}

std::unique_ptr<db::Database> Conectar(const QString& ruta)
{
    auto database = std::make_unique<db::Database>();
    database->setDatabaseName(Conexion(ruta));
    database->setUserName(Usuario());
    database->setPassword(Clave());
    database->open();
    return database;
}

Carpeta::Carpeta() : dir_(carpetaProceso().filePath(QStringLiteral("t-XXXXXX")))
{
    QFile::setPermissions(dir_.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                           QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup |
                                           QFile::ReadOther | QFile::WriteOther | QFile::ExeOther);
}

} // namespace prueba
