// The real executable on a real X display with one of its INI files replaced
// by something that is not a file: the program neither waits for it nor
// replaces it, says so, and goes on as without the file.

#include "EntornoArranque.h"
#include "ProgramaEnProceso.h"

#include <PantallaX.h>
#include <Pilas.h>
#include <QApplication>
#include <QDir>
#include <QProcess>
#include <QScopeGuard>
#include <QTest>
#include <startup/AplicacionLegajario.h>
#include <sys/stat.h>

using prueba::Entorno;
using prueba::PantallaX;

namespace {

// A guard against a program that waits for ever, not a measure of speed.
constexpr int kGuarda = 60000;

} // namespace

class TestPantallaFicherosIni : public QObject
{
    Q_OBJECT

public:
    explicit TestPantallaFicherosIni(const PantallaX& pantalla) : pantalla_(pantalla) {}

private Q_SLOTS:
    void initTestCase() { prueba::PrepararProceso(); }
    void cleanup()
    {
        if (QTest::currentTestFailed())
            qInfo("screen: %s", qPrintable(captura("fallo")));
    }

    void versionQueEsUnaTuberia();

private:
    QString captura(const char* nombre) const
    {
        return pantalla_.capturarEn(QStringLiteral("%1-%2").arg(
            QLatin1String(QTest::currentTestFunction()), QLatin1String(nombre)));
    }

    const PantallaX& pantalla_;
};

// VersionLegajario.ini as a FIFO: an interactive start shows the notice that
// the version cannot be recorded, then the main window, and ends normally on
// its close; the FIFO is left as it was and standard error names it once.
void TestPantallaFicherosIni::versionQueEsUnaTuberia()
{
    Entorno e;
    const QString raiz = e.carpeta.ruta(QStringLiteral("archivo"));
    QDir().mkpath(raiz);
    {
        auto modulo = prueba::Conectar(e.modulo);
        prueba::TipoVentas(*modulo, raiz);
        modulo->transaction().commit();
    }
    const QString version = e.carpeta.ruta(QStringLiteral("VersionLegajario.ini"));
    QCOMPARE(::mkfifo(QFile::encodeName(version).constData(), 0600), 0);

    QProcess programa;
    programa.setProcessEnvironment(pantalla_.entorno());
    programa.start(QStringLiteral(LEGAJARIO_EXECUTABLE), e.argumentos());
    const auto parar = qScopeGuard([&] {
        if (programa.state() != QProcess::NotRunning) {
            qInfo("the program still runs; its stacks:\n%s",
                  qPrintable(prueba::PilasDelProceso(programa.processId())));
            programa.kill();
            programa.waitForFinished();
        }
    });

    const QString aviso = pantalla_.esperarVentana(programa.processId(),
                                                   QStringLiteral("^(Legajario|Aviso)$"), kGuarda);
    QVERIFY2(!aviso.isEmpty(), "no notice came: the start waits for the FIFO");
    pantalla_.activar(aviso);
    QCOMPARE(pantalla_.esperarActiva(QStringLiteral("^(Legajario|Aviso)$"), kGuarda), aviso);
    QVERIFY(!captura("aviso").isEmpty());
    pantalla_.teclas({QStringLiteral("Return")});
    QVERIFY(QTest::qWaitFor([&] { return !pantalla_.visible(aviso); }, kGuarda));

    const QString ventana =
        pantalla_.esperarVentana(programa.processId(), QStringLiteral("Usuario:"), kGuarda);
    QVERIFY(!ventana.isEmpty());
    QVERIFY(!captura("principal").isEmpty());
    pantalla_.activar(ventana);
    pantalla_.teclas({QStringLiteral("alt+F4")});
    QVERIFY2(programa.waitForFinished(kGuarda), "the program did not end on its close");
    QCOMPARE(programa.exitStatus(), QProcess::NormalExit);
    QCOMPARE(programa.exitCode(), 0);

    const QString errores = QString::fromLocal8Bit(programa.readAllStandardError());
    const QString nota = version + QStringLiteral("\" no es un fichero normal");
    QVERIFY2(errores.count(nota) == 1, qPrintable(errores));
    struct stat st = {};
    QCOMPARE(::lstat(QFile::encodeName(version).constData(), &st), 0);
    QVERIFY(S_ISFIFO(st.st_mode));
}

int main(int argc, char** argv)
{
    return prueba::CorrerEnPantalla<TAplicacionLegajario, TestPantallaFicherosIni>(argc, argv);
}

#include "tst_pantalla_ficheros_ini.moc"
