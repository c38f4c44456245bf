// The real executable started as the caller starts it: an unattended run that
// cannot go on ends at once with its reason, the caller's arguments reach the
// program as they were given, and the usual signals end it cleanly.

#include "EntornoArranque.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTest>
#include <algorithm>
#include <csignal>
#include <db/Statement.h>
#include <db/StatementHelpers.h>
#include <db/Transaction.h>
#include <memory>
#include <sys/types.h>
#include <vector>

using prueba::Entorno;

namespace {

// A guard against a program that waits for ever, not a measure of speed.
constexpr int kGuarda = 60000;

void Lanzar(QProcess& programa, const QStringList& argumentos)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    programa.setProcessEnvironment(env);
    programa.start(QStringLiteral(LEGAJARIO_EXECUTABLE), argumentos);
}

// Ends a program that a failed check left running.
struct Parar
{
    QProcess& programa;
    ~Parar()
    {
        if (programa.state() != QProcess::NotRunning) {
            programa.kill();
            programa.waitForFinished();
        }
    }
};

QString VersionIni(const Entorno& e)
{
    return e.carpeta.ruta(QStringLiteral("VersionLegajario.ini"));
}

QStringList ListaDeProcesos(qint64 pid)
{
    QFile cmdline(QStringLiteral("/proc/%1/cmdline").arg(pid));
    if (!cmdline.open(QIODevice::ReadOnly))
        return {};
    QByteArray todo = cmdline.readAll();
    if (todo.endsWith('\0'))
        todo.chop(1);
    QStringList lista;
    for (const QByteArray& parte : todo.split('\0'))
        lista << QString::fromLocal8Bit(parte);
    return lista;
}

} // namespace

class TestArranqueProceso : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        prueba::PrepararProceso();
        SALTAR_SIN_SERVIDOR();
    }

    void automaticoQueNoPuedeSeguirTermina_data();
    void automaticoQueNoPuedeSeguirTermina();
    void argumentosIntactosEnLaListaDeProcesos_data();
    void argumentosIntactosEnLaListaDeProcesos();
    void senalTerminaElPrograma_data();
    void senalTerminaElPrograma();

    // Start-up on databases it cannot use or that others upgrade at once.
    void falloDeBaseDiceCual_data();
    void falloDeBaseDiceCual();
    void versionQueNoSePuedeGuardar();
    void primerosArranquesALaVez();
};

void TestArranqueProceso::automaticoQueNoPuedeSeguirTermina_data()
{
    QTest::addColumn<int>("cambiado"); // argument replaced, 0 = none
    QTest::addColumn<QString>("valor");
    QTest::addColumn<int>("cuantos"); // arguments given, 0 = all
    QTest::addColumn<bool>("tempBloqueado");
    QTest::addColumn<QString>("motivo"); // in the message on standard error

    QTest::newRow("module database missing")
        << 3 << "no-existe.fdb" << 0 << false << "no-existe.fdb";
    // Every integer argument, with what a caller may put there instead.
    const QString largo(10240, QLatin1Char('7'));
    const std::pair<const char*, QString> malos[] = {{"empty", QString()},
                                                     {"text", QStringLiteral("abc")},
                                                     {"2147483648", QStringLiteral("2147483648")},
                                                     {"nan", QStringLiteral("nan")},
                                                     {"10 kB", largo}};
    for (const int n : {1, 10, 11, 16}) {
        for (const auto& [nombre, malo] : malos) {
            const QString motivo = malo.size() > 100 ? QStringLiteral("no es un valor entero")
                                                     : QLatin1Char('\'') + malo + QLatin1Char('\'');
            QTest::addRow("argument %d %s", n, nombre) << n << malo << 0 << false << motivo;
        }
    }
    QTest::newRow("argument 1 not an integer") << 1 << "uno" << 0 << false << "'uno'";
    QTest::newRow("argument 10 not an integer") << 10 << "dos" << 0 << false << "'dos'";
    QTest::newRow("argument 11 not an integer") << 11 << "x1" << 0 << false << "'x1'";
    QTest::newRow("argument 16 not an integer") << 16 << "1.5" << 0 << false << "'1.5'";
    QTest::newRow("14 arguments") << 0 << "" << 14 << false << "faltan parametros";
    QTest::newRow("15 arguments") << 0 << "" << 15 << false << "faltan parametros";
    QTest::newRow("Temp cannot be created") << 0 << "" << 0 << true << "Temp";
    // Each of these once waited on a message box nobody could see.
    QTest::newRow("accounting caller on a commercial database")
        << 2 << "R" << 0 << false << "NOMBRE_EMP";
    QTest::newRow("module database is the caller's") << 3 << "comercial.fdb" << 0 << false << "";
    QTest::newRow("module database is empty") << 3 << "vacia.fdb" << 0 << false << "";
    // The first-run wizard is a question too: nobody answers it.
    QTest::newRow("no folder structure yet") << 0 << "" << 0 << false << "estructura de carpetas";
    // What the caller passed reaches standard error as text.
    QTest::newRow("control characters in an argument")
        << 1 << "uno\x1b[2J\r" << 0 << false << "uno\\x1b[2J\\x0d";
}

// Nothing is filed, and standard error says so: in the words of a filing
// that failed, or on the line of the database that start-up could not use.
void TestArranqueProceso::automaticoQueNoPuedeSeguirTermina()
{
    QFETCH(int, cambiado);
    QFETCH(QString, valor);
    QFETCH(int, cuantos);
    QFETCH(bool, tempBloqueado);
    QFETCH(QString, motivo);

    Entorno e;
    if (tempBloqueado) {
        // A file where the folder should be: mkdir fails even for root.
        QFile estorbo(e.carpeta.ruta(QStringLiteral("Temp")));
        QVERIFY(estorbo.open(QIODevice::WriteOnly));
    }
    QMap<int, QString> cambios{{14, QStringLiteral("1")}, {10, QStringLiteral("2")}};
    if (cambiado == 3 && valor == QLatin1String("vacia.fdb"))
        prueba::CrearBaseVacia(e.carpeta.ruta(valor));
    if (cambiado == 3)
        valor = prueba::Conexion(e.carpeta.ruta(valor));
    if (cambiado)
        cambios.insert(cambiado, valor);
    QStringList argumentos = e.argumentos(cambios);
    if (cuantos)
        argumentos = argumentos.mid(0, cuantos);

    QProcess programa;
    Parar parar{programa};
    Lanzar(programa, argumentos);
    QVERIFY2(programa.waitForFinished(kGuarda), "the unattended run is waiting for something");
    QCOMPARE(programa.exitStatus(), QProcess::NormalExit);
    const QString error = QString::fromLocal8Bit(programa.readAllStandardError());
    QVERIFY2(programa.exitCode() == 1,
             qPrintable(QString::number(programa.exitCode()) + QLatin1Char(' ') + error));
    QVERIFY2(error.contains(motivo), qPrintable(error));
    const QStringList lineas = error.split(QLatin1Char('\n'));
    const bool dicho = std::any_of(lineas.cbegin(), lineas.cend(), [](const QString& l) {
        return l.startsWith(QStringLiteral("legajario: No se ha archivado el documento: ")) ||
               (l.startsWith(QStringLiteral("legajario: ")) &&
                l.endsWith(QStringLiteral(": no se ha archivado ningún documento.")));
    });
    QVERIFY2(dicho, qPrintable(error));
    QVERIFY2(!error.contains(QChar(0x1b)) && !error.contains(QChar(u'\r')), qPrintable(error));
    if (tempBloqueado)
        QVERIFY2(error.contains(e.carpeta.ruta(QStringLiteral("Temp"))), qPrintable(error));
}

void TestArranqueProceso::argumentosIntactosEnLaListaDeProcesos_data()
{
    QTest::addColumn<QString>("nombreCuenta"); // argument 9
    QTest::newRow("plain name") << "JOSE#PEREZ";
    // Options of Qt's own command line: the caller's arguments are not Qt's.
    QTest::newRow("-reverse") << "-reverse";
    QTest::newRow("-platform") << "-platform";
    QTest::newRow("-style") << "-style";
}

void TestArranqueProceso::argumentosIntactosEnLaListaDeProcesos()
{
    QFETCH(QString, nombreCuenta);
    Entorno e;
    const QString claveUsuario =
        prueba::ModoServidor() ? prueba::Clave() : QStringLiteral("clave-de-ana");
    const QString claveAdmin = QStringLiteral("clave-del-administrador");
    const QStringList argumentos = e.argumentos(
        {{6, claveUsuario}, {8, QStringLiteral("C1")}, {9, nombreCuenta}, {15, claveAdmin}});
    QProcess programa;
    Parar parar{programa};
    Lanzar(programa, argumentos);
    QVERIFY(programa.waitForStarted());
    // The window is up once the program folder's version INI is written.
    QTRY_VERIFY_WITH_TIMEOUT(
        QFile::exists(VersionIni(e)) || programa.state() == QProcess::NotRunning, kGuarda);
    QVERIFY2(programa.state() == QProcess::Running, programa.readAllStandardError().constData());

    QStringList esperada = argumentos;
    esperada[5] = QString(claveUsuario.size(), QLatin1Char('*'));
    esperada[14] = QString(claveAdmin.size(), QLatin1Char('*'));
    QCOMPARE(ListaDeProcesos(programa.processId()).mid(1), esperada);
}

void TestArranqueProceso::senalTerminaElPrograma_data()
{
    QTest::addColumn<int>("senal");
    QTest::addColumn<QString>("modo");       // argument 10
    QTest::addColumn<QString>("automatico"); // argument 14
    QTest::addColumn<bool>("conectado");     // sent once attached, else once Temp exists

    QTest::newRow("SIGTERM in the main window") << int(SIGTERM) << "5"
                                                << "0" << true;
    QTest::newRow("SIGINT, automatic mode 3") << int(SIGINT) << "3"
                                              << "1" << true;
    // Argument 10 is no integer: the start-up error waits on its dialog.
    QTest::newRow("SIGHUP on the start-up error") << int(SIGHUP) << "dos"
                                                  << "0" << false;
    // An unattended filing no longer waits on anything for a signal to find
    // it there: the automatic suite sends one during a large copy instead.
}

void TestArranqueProceso::senalTerminaElPrograma()
{
    QFETCH(int, senal);
    QFETCH(QString, modo);
    QFETCH(QString, automatico);
    QFETCH(bool, conectado);

    Entorno e;
    QProcess programa;
    Parar parar{programa};
    Lanzar(programa, e.argumentos({{10, modo}, {14, automatico}}));
    QVERIFY(programa.waitForStarted());
    const QString listo = conectado ? VersionIni(e) : e.carpeta.ruta(QStringLiteral("Temp"));
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(listo) || programa.state() == QProcess::NotRunning,
                             kGuarda);
    QVERIFY2(programa.state() == QProcess::Running, programa.readAllStandardError().constData());

    QCOMPARE(::kill(pid_t(programa.processId()), senal), 0);
    QVERIFY2(programa.waitForFinished(kGuarda), "the signal did not end the program");
    QCOMPARE(programa.exitStatus(), QProcess::NormalExit);
    QCOMPARE(programa.exitCode(), 128 + senal);

    // Nothing is held any more: the module database opens and ends cleanly.
    auto base = prueba::Conectar(e.modulo);
    QVERIFY(base->isOpen());
}

void TestArranqueProceso::falloDeBaseDiceCual_data()
{
    QTest::addColumn<int>("cambiado");  // argument replaced
    QTest::addColumn<QString>("valor"); // a database of the folder, or a plain value
    QTest::addColumn<QString>("linea"); // the first line on standard error
    QTest::addColumn<QString>("motor"); // in the engine's text after it

    const QString noAbre = QStringLiteral("No se ha podido abrir la base de datos ");
    QTest::newRow("module database missing") << 3 << "no-existe.fdb" << noAbre + "del módulo"
                                             << "no-existe.fdb";
    QTest::newRow("wrong password") << 6 << "no-es-la-clave" << noAbre + "del módulo"
                                    << "";
    QTest::newRow("module database is the caller's") << 3 << "comercial.fdb"
                                                     << "La base de datos del módulo"
                                                     << "";
    QTest::newRow("company database missing")
        << 4 << "no-existe.fdb" << noAbre + "de la empresa del programa que llama"
        << "no-existe.fdb";
    // Lower case: the accounting program's database is looked for.
    QTest::newRow("argument 2 o") << 2 << "o"
                                  << "no es una base de datos del programa de contabilidad"
                                  << "NOMBRE_EMP";
    QTest::newRow("administration database missing")
        << 18 << "no-existe.fdb" << noAbre + "de administración"
        << "no-existe.fdb";
}

// A database the start-up cannot use: one line that says which and that
// nothing was filed, then the engine's own text.
void TestArranqueProceso::falloDeBaseDiceCual()
{
    QFETCH(int, cambiado);
    QFETCH(QString, valor);
    QFETCH(QString, linea);
    QFETCH(QString, motor);
    // The embedded engine takes any password.
    if (cambiado == 6 && !prueba::ModoServidor())
        QSKIP("needs the Firebird server");
    Entorno e;
    if (valor.endsWith(QLatin1String(".fdb")))
        valor = prueba::Conexion(e.carpeta.ruta(valor));
    QStringList argumentos =
        e.argumentos({{14, QStringLiteral("1")}, {10, QStringLiteral("2")}}, cambiado == 18);
    argumentos[cambiado - 1] = valor;

    QProcess programa;
    Parar parar{programa};
    Lanzar(programa, argumentos);
    QVERIFY2(programa.waitForFinished(kGuarda), "the unattended run is waiting for something");
    QCOMPARE(programa.exitStatus(), QProcess::NormalExit);
    QCOMPARE(programa.exitCode(), 1);
    const QString error = QString::fromLocal8Bit(programa.readAllStandardError());
    const QStringList lineas = error.split(QLatin1Char('\n'));
    qsizetype n = 0;
    while (n < lineas.size() && !lineas[n].contains(linea))
        ++n;
    QVERIFY2(n < lineas.size(), qPrintable(error));
    QVERIFY2(lineas[n].startsWith(QStringLiteral("legajario: ")), qPrintable(error));
    QVERIFY2(lineas[n].endsWith(QStringLiteral("no se ha archivado ningún documento.")),
             qPrintable(error));
    // The engine's text follows on lines of its own.
    const QString resto = lineas.mid(n + 1).join(QLatin1Char('\n'));
    QVERIFY2(!resto.trimmed().isEmpty() && resto.contains(motor), qPrintable(error));
}

// Unattended, a version record that cannot be written is said on standard
// error and the run goes on to its own end (here: no folder for the origin).
void TestArranqueProceso::versionQueNoSePuedeGuardar()
{
    Entorno e(true);
    const QString estorbo = e.carpeta.ruta(QStringLiteral("estorbo"));
    QFile(estorbo).open(QIODevice::WriteOnly);
    QVERIFY(QFile::link(estorbo + QStringLiteral("/VersionLegajario.ini"), VersionIni(e)));
    const QString fichero = e.carpeta.ruta(QStringLiteral("factura.pdf"));
    {
        QFile f(fichero);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("%PDF-1.4\n%%EOF\n");
    }
    QProcess programa;
    Parar parar{programa};
    Lanzar(programa, e.argumentos({{10, QStringLiteral("2")},
                                   {11, QStringLiteral("101")},
                                   {12, QStringLiteral("ZZ")},
                                   {13, fichero},
                                   {14, QStringLiteral("1")}}));
    QVERIFY2(programa.waitForFinished(kGuarda), "the unattended run is waiting for something");
    const QString error = QString::fromLocal8Bit(programa.readAllStandardError());
    QVERIFY2(programa.exitStatus() == QProcess::NormalExit && programa.exitCode() == 2,
             qPrintable(QString::number(programa.exitCode()) + QLatin1Char(' ') + error));
    QVERIFY2(error.contains(QStringLiteral("No se puede guardar el fichero \"") + VersionIni(e)),
             qPrintable(error));
    QVERIFY(!QFile::exists(VersionIni(e)));
}

// Several first starts of a new version on a module database not yet
// upgraded, started together through the server: one upgrades, the others
// wait for it, and the database gets one SAT type.
void TestArranqueProceso::primerosArranquesALaVez()
{
    if (!prueba::ModoServidor())
        QSKIP("needs the Firebird server");
    Entorno e(true);
    const QString fichero = e.carpeta.ruta(QStringLiteral("factura.pdf"));
    {
        QFile f(fichero);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("%PDF-1.4\n%%EOF\n");
    }
    // A server slow to insert a type, as under load: the first start's SAT
    // type stays uncommitted for three seconds, long enough for every other start
    // to look for it in the meantime.
    {
        auto base = prueba::Conectar(e.modulo);
        base->executeImmediate(
            QStringLiteral("CREATE TRIGGER TIPO_LENTO FOR TIPOSDOCUMENTOS BEFORE INSERT AS "
                           "DECLARE VARIABLE FIN DATE; "
                           "BEGIN "
                           "  FIN = CAST('NOW' AS DATE) + 3.0 / 86400; "
                           "  WHILE (CAST('NOW' AS DATE) < FIN) DO FIN = FIN; "
                           "END"));
        base->transaction().commit();
    }
    // An origin without a folder: each run upgrades, then files nothing.
    const QStringList argumentos = e.argumentos({{10, QStringLiteral("2")},
                                                 {11, QStringLiteral("101")},
                                                 {12, QStringLiteral("ZZ")},
                                                 {13, fichero},
                                                 {14, QStringLiteral("1")}});
    constexpr int kProcesos = 6;
    std::vector<std::unique_ptr<QProcess>> programas;
    for (int n = 0; n < kProcesos; ++n) {
        programas.push_back(std::make_unique<QProcess>());
        Lanzar(*programas.back(), argumentos);
    }
    for (auto& programa : programas) {
        Parar parar{*programa};
        QVERIFY2(programa->waitForFinished(kGuarda), "a start is waiting for ever");
        const QString error = QString::fromLocal8Bit(programa->readAllStandardError());
        QVERIFY2(programa->exitStatus() == QProcess::NormalExit && programa->exitCode() == 2,
                 qPrintable(QString::number(programa->exitCode()) + QLatin1Char(' ') + error));
    }
    auto base = prueba::Conectar(e.modulo);
    db::Statement tipos(*base);
    tipos.setSql(
        QStringLiteral("SELECT IDTIPOSDOCUMENTOS FROM TIPOSDOCUMENTOS WHERE NOMBRE = 'SAT'"));
    const auto sat = db::rows(tipos);
    QCOMPARE(sat.size(), 1);
    // Every preference row points at that one.
    db::Statement otras(*base);
    otras.setSql(QStringLiteral("SELECT COUNT(*) FROM PREFERENCIAS WHERE SAT_ID_TIPOSDOCUMENTOS "
                                "IS DISTINCT FROM :ID"));
    QCOMPARE(db::value(otras, {{QStringLiteral("ID"), sat[0][0]}}).toInt(), 0);
    QCOMPARE(db::value(*base, QStringLiteral("SELECT COUNT(*) FROM LINEASTIPODOCUMENTOS WHERE "
                                             "CARPETACONTENEDORA = 'FORMULARIOS'"))
                 .toInt(),
             1);
    base->transaction().rollback();
}

QTEST_GUILESS_MAIN(TestArranqueProceso)
#include "tst_arranque_proceso.moc"
