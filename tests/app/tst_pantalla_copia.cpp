// On a real X display with a window manager: the copier's progress window
// asks for no close box; and the program started where a display is
// reachable shows its window there.

#include "EntornoArranque.h"

#include <CopyFile.h>
#include <PantallaX.h>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <cstdio>
#include <memory>
#include <startup/AplicacionLegajario.h>

using prueba::PantallaX;

namespace {

constexpr int kGuarda = 30000;

// A file of `tamano` bytes that takes no room until it is copied.
bool CrearDisperso(const QString& ruta, qint64 tamano)
{
    QFile f(ruta);
    return f.open(QIODevice::WriteOnly) && f.resize(tamano);
}

} // namespace

class TestPantallaCopia : public QObject
{
    Q_OBJECT

public:
    explicit TestPantallaCopia(const PantallaX& pantalla) : pantalla_(pantalla) {}

private Q_SLOTS:
    void initTestCase() { prueba::PrepararProceso(); }

    void ventanaDeProgresoSinCierre();
    void conPantallaNadaCambia();

private:
    // The value of an X property of the window, as xprop prints it.
    QString propiedad(const QString& ventana, const QString& nombre) const;
    QString captura(const QString& nombre) const;

    const PantallaX& pantalla_;
};

QString TestPantallaCopia::propiedad(const QString& ventana, const QString& nombre) const
{
    QProcess p;
    p.setProcessEnvironment(pantalla_.entorno());
    p.start(QStringLiteral("xprop"), {QStringLiteral("-id"), ventana, nombre});
    if (!p.waitForFinished(kGuarda))
        return {};
    return QString::fromLocal8Bit(p.readAllStandardOutput()).trimmed();
}

// The screenshot goes to the test's folder in the build tree.
QString TestPantallaCopia::captura(const QString& nombre) const
{
    const QString ruta = QDir::currentPath() + QLatin1Char('/') + nombre;
    if (!pantalla_.capturar(ruta))
        return {};
    return ruta;
}

// While the copy runs, the window asks the window manager for no close
// function (the Motif hints that X window managers read; openbox draws its
// buttons whatever they say, so the screenshot shows them there).
void TestPantallaCopia::ventanaDeProgresoSinCierre()
{
    QTemporaryDir carpeta;
    QVERIFY(carpeta.isValid());
    const QString origen = carpeta.filePath(QStringLiteral("grande.pdf"));
    const QString destino = carpeta.filePath(QStringLiteral("copia.pdf"));
    QVERIFY(CrearDisperso(origen, qint64(64) << 20));

    TCopyFile copiador;
    copiador.Progress = true;
    copiador.ProgressKind = pkFile;
    copiador.ShowFileNames = true;
    copiador.SetCaption(QStringLiteral("Copiando Fichero ..."));
    copiador.CopyFrom = origen;
    copiador.CopyTo = destino;
    QString ventana;
    QString pistas;
    QString pantallazo;
    bool mirado = false;
    copiador.OnOperationProgress = [&](TCustomCopyFile&, int, bool&) {
        if (mirado)
            return;
        mirado = true;
        ventana = pantalla_.esperarVentana(QCoreApplication::applicationPid(),
                                           QStringLiteral("^Copiando Fichero"), kGuarda);
        if (ventana.isEmpty())
            return;
        // Framed by the window manager before the screenshot.
        const bool enmarcada = QTest::qWaitFor([&] {
            return propiedad(ventana, QStringLiteral("_NET_FRAME_EXTENTS")).contains(u'=');
        });
        pistas = propiedad(ventana, QStringLiteral("_MOTIF_WM_HINTS"));
        QTest::qWait(300);
        if (enmarcada)
            pantallazo = captura(QStringLiteral("progreso_copia.png"));
    };
    copiador.CopyNow();

    QVERIFY2(!ventana.isEmpty(), "the progress window never showed");
    QVERIFY2(!pantallazo.isEmpty(), "no screenshot");
    std::fprintf(stderr, "screenshot: %s\n", qPrintable(pantallazo));
    // flags, functions, ...: when the functions are given, neither "all" nor
    // close is among them.
    const QStringList valores = pistas.section(u'=', 1).split(u',');
    QVERIFY2(valores.size() >= 2, qPrintable(pistas));
    bool ok = false;
    const uint banderas = valores[0].trimmed().toUInt(&ok, 16);
    QVERIFY2(ok && (banderas & 0x1), qPrintable(pistas));
    const uint funciones = valores[1].trimmed().toUInt(&ok, 16);
    QVERIFY2(ok && (funciones & 0x1) == 0 && (funciones & 0x20) == 0, qPrintable(pistas));
    QVERIFY(!copiador.Cancelado());
    QCOMPARE(QFileInfo(destino).size(), qint64(64) << 20);
}

// With a reachable display and no platform chosen by the caller, the program
// shows its main window there, as it always did.
void TestPantallaCopia::conPantallaNadaCambia()
{
    prueba::Entorno e;
    QProcessEnvironment env = pantalla_.entorno();
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    QProcess programa;
    programa.setProcessEnvironment(env);
    programa.start(QStringLiteral(LEGAJARIO_EXECUTABLE), e.argumentos());
    QVERIFY(programa.waitForStarted());
    // The first-run wizard of the empty module database, over the main window.
    const QString ventana = pantalla_.esperarVentana(
        programa.processId(), QStringLiteral("Asistente Creación Estructura"), kGuarda);
    const QString pantallazo =
        ventana.isEmpty() ? QString() : captura(QStringLiteral("con_pantalla.png"));
    const QString nombres =
        pantalla_.xdo({QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                       QStringLiteral("--pid"), QString::number(programa.processId()),
                       QStringLiteral("--name"), QStringLiteral("Usuario:")});
    const QString errores = QString::fromLocal8Bit(programa.readAllStandardError());
    programa.terminate();
    programa.waitForFinished(kGuarda);
    if (programa.state() != QProcess::NotRunning) {
        programa.kill();
        programa.waitForFinished();
    }
    QVERIFY2(!ventana.isEmpty(), qPrintable(errores));
    QVERIFY2(!nombres.trimmed().isEmpty(), "no main window");
    std::fprintf(stderr, "screenshot: %s\n", qPrintable(pantallazo));
}

// The display comes first: the suite's own windows are on it too.
int main(int argc, char** argv)
{
    return prueba::CorrerEnPantalla<TAplicacionLegajario, TestPantallaCopia>(argc, argv);
}

#include "tst_pantalla_copia.moc"
