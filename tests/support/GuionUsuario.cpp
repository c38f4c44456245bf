#include "GuionUsuario.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QTest>
#include <QThread>
#include <QWidget>
#include <QWindow>
#include <chrono>
#include <cstdio>
#include <exception>
#include <unistd.h>

namespace prueba {

namespace {
constexpr int kSondeo = 50;
// How long the test may take to come back from a failed script before the
// suite ends without it: a guard, not a measure of speed.
constexpr auto kAbandono = std::chrono::seconds(20);
// How long a control to click may take to be ready for it: a guard as well.
constexpr int kListoParaClic = 30000;

// The suite ends with a failure, its displays stopped first so that no server
// outlives it.
[[noreturn]] void TerminarSuite(const char* porque)
{
    std::fprintf(stderr, "%s: the suite ends here\n", porque);
    std::fflush(nullptr);
    PantallaX::PararTodas();
    _exit(1);
}

// "<function>[-<data tag>]-fallo", to name the screenshot of a failure.
QString NombreDelFallo()
{
    QString nombre = QString::fromLatin1(QTest::currentTestFunction());
    if (const char* fila = QTest::currentDataTag(); fila && *fila)
        nombre += QLatin1Char('-') + QString::fromUtf8(fila);
    for (QChar& c : nombre) {
        if (!c.isLetterOrNumber() && c != QLatin1Char('_') && c != QLatin1Char('-'))
            c = QLatin1Char('_');
    }
    return (nombre.isEmpty() ? QStringLiteral("guion") : nombre) + QStringLiteral("-fallo");
}
} // namespace

GuionUsuario::~GuionUsuario()
{
    if (hilo_.joinable()) {
        // A test that gave up waiting: the windows are served until the
        // script is done, so that it never waits on them for ever.
        while (!terminado_)
            QTest::qWait(kSondeo);
        hilo_.join();
    }
    // The test has seen the failure; after it the windows' event loops are
    // gone for good, so no further case could run.
    if (!fallo().isEmpty())
        TerminarSuite("a user's script failed");
}

void GuionUsuario::iniciar(std::function<void(GuionUsuario&)> pasos)
{
    terminado_ = false;
    hilo_ = std::thread([this, pasos = std::move(pasos)] {
        try {
            pasos(*this);
        } catch (const Fallo&) {
            abandonar();
        } catch (const std::exception& e) {
            {
                const std::lock_guard<std::mutex> cierre(mutex_);
                if (fallo_.isEmpty())
                    fallo_ = QString::fromUtf8(e.what());
            }
            abandonar();
        }
        terminado_ = true;
    });
}

bool GuionUsuario::esperar(int guarda)
{
    return QTest::qWaitFor([this] { return terminado_.load(); }, guarda);
}

QString GuionUsuario::fallo() const
{
    const std::lock_guard<std::mutex> cierre(mutex_);
    return fallo_;
}

void GuionUsuario::comprobar(bool cierto, const QString& que)
{
    if (cierto)
        return;
    {
        const std::lock_guard<std::mutex> cierre(mutex_);
        if (fallo_.isEmpty())
            fallo_ = que;
    }
    throw Fallo();
}

void GuionUsuario::esperarQue(const std::function<bool()>& condicion, const QString& que,
                              int guarda)
{
    QDeadlineTimer limite(guarda);
    while (!enVentanas(condicion)) {
        if (limite.hasExpired())
            comprobar(false, QStringLiteral("still waiting: ") + que);
        QThread::msleep(kSondeo);
    }
}

// A click lands where a user's would only once the control's window is on
// the screen where Qt puts it and takes input: a loaded machine maps and
// places a new window late, and Qt drops a click on a window that a modal
// dialog, still closing, blocks. So the centre is taken when the window is
// exposed, no other modal dialog is in front, and it stays put for a poll.
QPoint GuionUsuario::centro(const QPointer<QWidget>& control)
{
    const auto punto = [control] {
        if (!control || !control->isVisible())
            return QPoint(-1, -1);
        QWidget* ventana = control->window();
        QWidget* modal = QApplication::activeModalWidget();
        const bool lista = ventana->windowHandle() && ventana->windowHandle()->isExposed() &&
                           (!modal || modal == ventana);
        return lista ? control->mapToGlobal(control->rect().center()) : QPoint(-2, -2);
    };
    QPoint antes = enVentanas(punto);
    QDeadlineTimer limite(kListoParaClic);
    for (;;) {
        comprobar(antes != QPoint(-1, -1), QStringLiteral("the control to click is not shown"));
        QThread::msleep(kSondeo);
        const QPoint ahora = enVentanas(punto);
        if (ahora == antes && ahora != QPoint(-2, -2))
            return ahora;
        comprobar(!limite.hasExpired(),
                  QStringLiteral("the control to click never took input where it stood"));
        antes = ahora;
    }
}

void GuionUsuario::clic(const QPointer<QWidget>& control, int veces)
{
    clicEn(centro(control), veces);
}

void GuionUsuario::teclas(const QStringList& nombres)
{
    esperarDialogoConFoco();
    pantalla_.teclas(nombres);
}

void GuionUsuario::teclear(const QString& texto)
{
    esperarDialogoConFoco();
    pantalla_.teclear(texto);
}

void GuionUsuario::esperarDialogoConFoco()
{
    esperarQue(
        [] {
            QWidget* modal = QApplication::activeModalWidget();
            return !modal || modal == QApplication::activeWindow();
        },
        QStringLiteral("the dialog in front to take the keys"));
}

QString GuionUsuario::enFrente(const QPointer<QWidget>& ventana, int guarda)
{
    const QString id = enVentanas(
        [ventana] { return ventana ? QString::number(ventana->window()->winId()) : QString(); });
    comprobar(!id.isEmpty(), QStringLiteral("the window to bring in front is gone"));
    QDeadlineTimer limite(guarda);
    while (pantalla_.ventanaActiva() != id) {
        comprobar(!limite.hasExpired(), QStringLiteral("the window never came in front"));
        QThread::msleep(kSondeo);
    }
    return id;
}

void GuionUsuario::clicEn(const QPoint& punto, int veces) const
{
    pantalla_.xdo({QStringLiteral("mousemove"), QString::number(punto.x()),
                   QString::number(punto.y()), QStringLiteral("click"), QStringLiteral("--repeat"),
                   QString::number(veces), QStringLiteral("--delay"), QStringLiteral("80"),
                   QStringLiteral("1")});
}

// The screen as the check found it, then the test's thread is let go: every
// event loop it runs is left and none starts again, so that no dialog's
// exec(), nor one that closing it brings up, holds it. Should it still not
// come back, the suite ends without it.
void GuionUsuario::abandonar()
{
    const QString ruta = pantalla_.capturarEn(NombreDelFallo());
    std::fprintf(stderr, "FAIL! in the user's script: %s\n   screen: %s\n", qPrintable(fallo()),
                 ruta.isEmpty() ? "(not taken)" : qPrintable(ruta));
    std::fflush(stderr);
    std::thread([] {
        std::this_thread::sleep_for(kAbandono);
        TerminarSuite("the test did not come back from a failed user's script");
    }).detach();
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [] { cerrarModales(); }, Qt::QueuedConnection);
}

void GuionUsuario::cerrarModales()
{
    constexpr int kModales = 50;
    for (int vez = 0; vez < kModales; ++vez) {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal || !modal->close())
            break;
    }
    QCoreApplication::exit(1);
}

} // namespace prueba
