// The real executable on a real X display with a window manager, driven with
// real keys and clicks while its modal dialogs run their own event loops: what
// a test that calls slots cannot see (a dialog that blocks the window behind
// it, a field that drops typed characters).

#include "EntornoArranque.h"

#include <PantallaX.h>
#include <QDir>
#include <QProcess>
#include <QTest>
#include <db/StatementHelpers.h>
#include <db/Transaction.h>
#include <memory>

using prueba::Entorno;
using prueba::PantallaX;

namespace {

// Guards against a program that waits for ever, not measures of speed.
constexpr int kGuarda = 60000;

// The program started on the display; killed if a failed check left it running.
class Programa
{
public:
    Programa(const PantallaX& pantalla, const QStringList& argumentos)
    {
        proceso_.setProcessEnvironment(pantalla.entorno());
        proceso_.start(QStringLiteral(LEGAJARIO_EXECUTABLE), argumentos);
    }
    ~Programa()
    {
        if (proceso_.state() != QProcess::NotRunning) {
            proceso_.kill();
            proceso_.waitForFinished();
        }
    }
    qint64 pid() const { return proceso_.processId(); }
    bool termina() { return proceso_.waitForFinished(kGuarda); }
    int codigo() const { return proceso_.exitCode(); }
    QString errores() { return QString::fromLocal8Bit(proceso_.readAllStandardError()); }

private:
    QProcess proceso_;
};

} // namespace

class TestPantallaReal : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase() { pantalla_.reset(); }
    void init();
    void cleanup();

    void ventanaPrincipalSeCierraDesdeElGestor();

private:
    QString captura(const char* nombre) const;

    std::unique_ptr<PantallaX> pantalla_;
    std::unique_ptr<Entorno> entorno_;
};

void TestPantallaReal::initTestCase()
{
    prueba::PrepararProceso();
    pantalla_ = std::make_unique<PantallaX>();
}

// One type with one folder line: the first-run wizard stays away.
void TestPantallaReal::init()
{
    entorno_ = std::make_unique<Entorno>();
    const QString raiz = entorno_->carpeta.ruta(QStringLiteral("archivo"));
    QDir().mkpath(raiz);
    auto modulo = prueba::Conectar(entorno_->modulo);
    // The ids the start-up's own additions take stay clear of these.
    for (const char* generador : {"GENIDTIPOSDOCUMENTOS", "GENIDLINEASTIPODOCUMENTOS"})
        db::value(*modulo, QStringLiteral("SELECT GEN_ID(%1, 100) FROM RDB$DATABASE")
                               .arg(QLatin1String(generador)));
    db::execute(*modulo,
                QStringLiteral("INSERT INTO TIPOSDOCUMENTOS (IDTIPOSDOCUMENTOS, CODIGO, NOMBRE, "
                               "RUTACARPETACOMPARTIDA) VALUES (1, '0001', 'VENTAS', :RAIZ)"),
                {{QStringLiteral("RAIZ"), raiz}});
    db::execute(*modulo, QStringLiteral("INSERT INTO LINEASTIPODOCUMENTOS (IDLINEASTIPODOCUMENTOS, "
                                        "ID_TIPOSDOCUMENTOS, CARPETACONTENEDORA, SUBCARPETA) "
                                        "VALUES (12, 1, 'FACTURAS', '2024')"));
    modulo->transaction().commit();
}

void TestPantallaReal::cleanup()
{
    // What the screen showed when a check failed, for whoever reads the log.
    if (QTest::currentTestFailed())
        qInfo("screen: %s", qPrintable(captura("fallo")));
    entorno_.reset();
}

QString TestPantallaReal::captura(const char* nombre) const
{
    const QString ruta = QDir::temp().filePath(
        QStringLiteral("legajario-%1-%2.png")
            .arg(QLatin1String(QTest::currentTestFunction()), QLatin1String(nombre)));
    return pantalla_->capturar(ruta) ? ruta : QString();
}

// The main window comes up in front at its size and the window manager's
// close ends the program normally.
void TestPantallaReal::ventanaPrincipalSeCierraDesdeElGestor()
{
    Programa programa(*pantalla_, entorno_->argumentos());
    const QString ventana = pantalla_->esperarVentana(programa.pid(), QString(), kGuarda);
    QVERIFY2(!ventana.isEmpty(), qPrintable(programa.errores()));
    QCOMPARE(pantalla_->esperarActiva(QStringLiteral("Usuario:"), kGuarda), ventana);
    QVERIFY(!captura("principal").isEmpty());
    QCOMPARE(pantalla_->geometria(ventana).size(), QSize(1300, 900));

    pantalla_->activar(ventana);
    pantalla_->teclas({QStringLiteral("alt+F4")});
    QVERIFY2(programa.termina(), "the program did not end on the window manager's close");
    QCOMPARE(programa.codigo(), 0);
}

QTEST_GUILESS_MAIN(TestPantallaReal)
#include "tst_pantalla_real.moc"
