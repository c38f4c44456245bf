/*
 * Builds, copies and connects the test databases, embedded by default or on a Firebird server when
 * the environment asks for one. Every database goes through CrearDesdePlantilla: a callback builds
 * a template once per key inside a process-wide temporary folder, and each later request copies
 * that file. Conexion, Usuario and Clave choose the connection string and credentials for both
 * modes. Each Carpeta makes its folder inside the same process folder.
 */
#include "BaseDatosPrueba.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QLocale>
#include <QProcess>
#include <QTest>
#include <db/DatabaseError.h>
#include <functional>
#include <ibase.h>
#include <stdexcept>

#ifndef LEGAJARIO_SOURCE_DIR
#error "LEGAJARIO_SOURCE_DIR must name the source tree"
#endif

namespace prueba {

namespace {

QTemporaryDir& carpetaProceso()
{
    // A function-local static, so the folder is made on the first call, and QTemporaryDir replaces
    // the XXXXXX with a unique suffix.
    static QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/legajario-test-XXXXXX"));
    return dir;
}

void hacerAccesible(const QString& ruta)
{
    // A server running as another user must be able to open what we copy.
    QFile::setPermissions(ruta, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup |
                                    QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther);
}

// Built once per process and key: building costs up to seconds (each DDL
// statement commits), a copy of the result milliseconds.
QString plantilla(const QString& clave, const std::function<void(const QString&)>& construir)
{
    static QHash<QString, QString> plantillas;
    const auto hecha = plantillas.constFind(clave);
    if (hecha != plantillas.cend())
        return *hecha;
    // Templates are numbered by how many already exist (plantilla-0.fdb, plantilla-1.fdb, …), so
    // each key gets its own file.
    const QString destino =
        carpetaProceso().filePath(QStringLiteral("plantilla-%1.fdb").arg(plantillas.size()));
    QFile::remove(destino);
    construir(destino);
    // The key is recorded only after construir returns; if it throws, a later call for the same
    // key builds again.
    plantillas.insert(clave, destino);
    return destino;
}

void agregar(QByteArray& dpb, char clave, const QByteArray& valor)
{
    // One clumplet of a database parameter buffer: a tag byte, a single length byte, then the
    // value, so a value must be shorter than 256 bytes.
    dpb.append(clave);
    dpb.append(static_cast<char>(valor.size()));
    dpb.append(valor);
}

// Forced writes off: every commit of a fresh database would wait for the disk,
// and the suites' thousands of commits spent most of their time there. A test
// database never has to survive the machine.
void escribirSinEsperar(const QString& conexion)
{
    const QByteArray ruta = QFile::encodeName(conexion);
    QByteArray dpb(1, static_cast<char>(isc_dpb_version1));
    agregar(dpb, isc_dpb_user_name, Usuario().toLatin1());
    agregar(dpb, isc_dpb_password, Clave().toLatin1());
    // A force-write value of zero turns forced writes off, and the engine stores the setting in
    // the database itself.
    agregar(dpb, isc_dpb_force_write, QByteArray(1, '\0'));
    ISC_STATUS_ARRAY estado;
    isc_db_handle base = 0;
    if (isc_attach_database(estado, static_cast<short>(ruta.size()), ruta.constData(), &base,
                            static_cast<short>(dpb.size()), dpb.constData()))
        throw db::DatabaseError::fromStatus(estado, QStringLiteral("forced writes off"));
    // The attachment exists only to apply that setting, so it is dropped at once.
    isc_detach_database(estado, &base);
}

} // namespace

void PrepararProceso()
{
    QTemporaryDir& dir = carpetaProceso();
    if (!dir.isValid())
        throw std::runtime_error("no temporary folder");
    // Open to every user, so a server running as another user can use the lock and temporary
    // folders and the files below them.
    QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                          QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup |
                                          QFile::ReadOther | QFile::WriteOther | QFile::ExeOther);
    const QString lock = dir.filePath(QStringLiteral("lock"));
    const QString tmp = dir.filePath(QStringLiteral("tmp"));
    QDir().mkpath(lock);
    QDir().mkpath(tmp);
    // The engine's lock and temporary files go inside the process folder rather than the
    // system-wide ones.
    qputenv("FIREBIRD_LOCK", QFile::encodeName(lock));
    qputenv("FIREBIRD_TMP", QFile::encodeName(tmp));
    // A fixed Spanish locale keeps number and date formatting the same on any machine.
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
    escribirSinEsperar(Conexion(ruta));
    // In server mode the server creates the file, so its permissions are left alone.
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
    // -q runs quietly, -bail stops at the first failing statement, and -i reads the script from
    // the file.
    isql.start(QStringLiteral("isql-fb"), {QStringLiteral("-q"), QStringLiteral("-bail"),
                                           QStringLiteral("-i"), guion, Conexion(ruta)});
    // The script fails on a two-minute timeout, a non-zero exit, or any text on standard error,
    // even when the exit code is zero.
    if (!isql.waitForFinished(120000) || isql.exitCode() != 0 ||
        !isql.readAllStandardError().trimmed().isEmpty()) {
        throw std::runtime_error(
            QStringLiteral("isql-fb failed on %1: %2")
                .arg(guion, QString::fromLocal8Bit(isql.readAllStandardError()))
                .toStdString());
    }
}

void CrearDesdePlantilla(const QString& clave, const QString& ruta,
                         const std::function<void(const QString&)>& construir)
{
    const QString origen = plantilla(clave, construir);
    // QFile::copy does not overwrite an existing file, so any earlier file at the path is removed
    // first.
    QFile::remove(ruta);
    if (QFile::copy(origen, ruta)) {
        hacerAccesible(ruta);
        return;
    }
    // A server running as another user keeps what it made to itself: build afresh.
    if (!ModoServidor())
        throw std::runtime_error("cannot copy the template of " + clave.toStdString());
    // The fallback pays the full build cost at the target path instead of copying.
    construir(ruta);
}

void CrearDesdeGuion(const QString& guion, const QString& ruta)
{
    // The script path is the template key, so each script is built only once per process.
    CrearDesdePlantilla(guion, ruta, [&guion](const QString& destino) {
        CrearBaseVacia(destino);
        EjecutarGuion(guion, destino);
    });
}

void CrearBaseModulo(const QString& ruta)
{
    CrearDesdeGuion(QStringLiteral(LEGAJARIO_SOURCE_DIR "/sql/modulo.sql"), ruta);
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

// The folder sits inside the process folder and is removed when the Carpeta is destroyed.
Carpeta::Carpeta() : dir_(carpetaProceso().filePath(QStringLiteral("t-XXXXXX")))
{
    QFile::setPermissions(dir_.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                           QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup |
                                           QFile::ReadOther | QFile::WriteOther | QFile::ExeOther);
}

} // namespace prueba
