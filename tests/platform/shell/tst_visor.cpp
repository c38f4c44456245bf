// Opening a file with the desktop's associated application and waiting for it.

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <shell/Viewer.h>

// Checks shell::Viewer against a private desktop set up in a temporary folder. initTestCase points
// the XDG variables there and calls asociar, which writes a shell script and a .desktop entry that
// launches it for each MIME type; mimeapps.list then makes these entries the defaults. abreYEspera
// opens a PDF whose script records its argument and then waits for a marker file, so waitFor can
// be timed while a timer keeps the event loop busy. visorQueTerminaEnseguida uses a script that
// ends at once, and errores checks the error text for a missing file and for a type with no
// application. initTestCase must run before any open so the variables and files are in place.
class TestVisor : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void abreYEspera();
    void visorQueTerminaEnseguida();
    void errores_data();
    void errores();

private:
    void asociar(const QString& tipo, const QString& escritorio, const QString& guion);
    // Every path the test uses lives under dir_, so the temporary folder takes all of them away
    // when the test object is destroyed.
    QString ruta(const QString& nombre) const { return dir_.filePath(nombre); }

    QTemporaryDir dir_;
};

// A desktop of our own: .desktop files and mimeapps.list in temporary XDG
// folders, set before GIO reads them.
void TestVisor::initTestCase()
{
    QVERIFY(dir_.isValid());
    qputenv("XDG_DATA_HOME", QFile::encodeName(ruta(QStringLiteral("datos"))));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(ruta(QStringLiteral("config"))));
    // Limits the system data folders to /usr/share, so application entries are looked up in the
    // private data folder and in that one folder only.
    qputenv("XDG_DATA_DIRS", "/usr/share");
    QDir().mkpath(ruta(QStringLiteral("datos/applications")));
    QDir().mkpath(ruta(QStringLiteral("config")));
    // Records its argument, then stays open until the test lets it go.
    asociar(QStringLiteral("application/pdf"), QStringLiteral("visor-prueba.desktop"),
            QStringLiteral("#!/bin/sh\necho \"$1\" > '%1'\nwhile [ ! -f '%2' ]; do sleep 0.1; "
                           "done\n")
                .arg(ruta(QStringLiteral("abierto")), ruta(QStringLiteral("cerrar"))));
    // Hands the file over to "another instance" and ends at once.
    asociar(QStringLiteral("text/plain"), QStringLiteral("visor-rapido.desktop"),
            QStringLiteral("#!/bin/sh\necho \"$1\" > '%1'\n").arg(ruta(QStringLiteral("rapido"))));
    QFile lista(ruta(QStringLiteral("config/mimeapps.list")));
    QVERIFY(lista.open(QIODevice::WriteOnly));
    lista.write("[Default Applications]\napplication/pdf=visor-prueba.desktop\n"
                "text/plain=visor-rapido.desktop\n");
}

void TestVisor::asociar(const QString& tipo, const QString& escritorio, const QString& guion)
{
    // The script sits beside the entry's name with ".sh" added, for example
    // visor-prueba.desktop.sh in the temporary folder.
    const QString programa = ruta(escritorio + QStringLiteral(".sh"));
    QFile f(programa);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(guion.toUtf8());
    f.close();
    // Owner execute permission lets the Exec line run the script directly, without naming a shell.
    f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QFile d(ruta(QStringLiteral("datos/applications/") + escritorio));
    QVERIFY(d.open(QIODevice::WriteOnly));
    // %f in Exec stands for the single file path, which the scripts read as $1.
    d.write(QStringLiteral("[Desktop Entry]\nType=Application\nName=Visor\nExec=%1 %f\n"
                           "MimeType=%2;\n")
                .arg(programa, tipo)
                .toUtf8());
}

void TestVisor::abreYEspera()
{
    const QString documento = ruta(QStringLiteral("Factura A-125.pdf"));
    QFile f(documento);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("%PDF-1.4\n");
    f.close();

    QString error;
    const auto pid = shell::Viewer::open(documento, &error);
    QVERIFY2(pid.has_value(), qPrintable(error));
    // The viewer runs on its own, so the file it writes is polled for rather than expected at
    // once.
    QTRY_VERIFY(QFile::exists(ruta(QStringLiteral("abierto"))));
    QFile abierto(ruta(QStringLiteral("abierto")));
    QVERIFY(abierto.open(QIODevice::ReadOnly));
    // The path holds a space, so this shows it reached the script as a single argument.
    QCOMPARE(QString::fromUtf8(abierto.readAll()).trimmed(), documento);

    // The event loop keeps running while the program waits.
    int eventos = 0;
    QTimer latido;
    connect(&latido, &QTimer::timeout, [&] { ++eventos; });
    latido.start(50);
    // The marker appears after 800 ms; the script checks for it every 0.1 s and then ends.
    QTimer::singleShot(800, [this] {
        QFile fin(ruta(QStringLiteral("cerrar")));
        fin.open(QIODevice::WriteOnly);
    });
    int sondeos = 0;
    QElapsedTimer reloj;
    reloj.start();
    // The callback is counted. Over the roughly 800 ms wait it must run at least three times and
    // the 50 ms heartbeat at least five, which shows that events are processed during the wait.
    shell::Viewer::waitFor(*pid, 200, [&] { ++sondeos; });
    // 700 rather than 800 leaves a margin for timer imprecision.
    QVERIFY(reloj.elapsed() >= 700);
    QVERIFY(sondeos >= 3);
    QVERIFY(eventos >= 5);
    QVERIFY(!shell::Viewer::isRunning(*pid));
}

void TestVisor::visorQueTerminaEnseguida()
{
    const QString nota = ruta(QStringLiteral("nota.txt"));
    QFile f(nota);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("hola\n");
    f.close();
    const auto pid = shell::Viewer::open(nota);
    QVERIFY(pid.has_value());
    QElapsedTimer reloj;
    reloj.start();
    // The script may already have ended before the wait starts; the wait must still return well
    // under 5 s.
    shell::Viewer::waitFor(*pid);
    QVERIFY(reloj.elapsed() < 5000);
    // The file written by the script proves the quick viewer really ran.
    QVERIFY(QFile::exists(ruta(QStringLiteral("rapido"))));
}

void TestVisor::errores_data()
{
    QTest::addColumn<QString>("nombre");
    QTest::addColumn<bool>("crear");
    QTest::addColumn<QString>("texto");
    QTest::newRow("missing file") << "no-existe.pdf" << false << "No existe el fichero";
    QTest::newRow("no application") << "datos.qqzz" << true << "No hay ninguna aplicación";
}

void TestVisor::errores()
{
    QFETCH(QString, nombre);
    QFETCH(bool, crear);
    QFETCH(QString, texto);
    if (crear) {
        QFile f(ruta(nombre));
        QVERIFY(f.open(QIODevice::WriteOnly));
        // Bytes that are not text keep the content from being taken as text/plain, a type that
        // does have an associated viewer.
        f.write(QByteArray(64, '\x01'));
    }
    QString error;
    QVERIFY(!shell::Viewer::open(ruta(nombre), &error).has_value());
    // Only the start of the message is compared, so any detail that follows it may vary.
    QVERIFY2(error.startsWith(texto), qPrintable(error));
}

QTEST_GUILESS_MAIN(TestVisor)
#include "tst_visor.moc"
