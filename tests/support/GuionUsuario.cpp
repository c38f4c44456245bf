#include "GuionUsuario.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QTest>
#include <QThread>
#include <QWidget>
#include <exception>

namespace prueba {

namespace {
constexpr int kSondeo = 50;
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
}

void GuionUsuario::iniciar(std::function<void(GuionUsuario&)> pasos)
{
    terminado_ = false;
    hilo_ = std::thread([this, pasos = std::move(pasos)] {
        try {
            pasos(*this);
        } catch (const Fallo&) {
            cerrarModales();
        } catch (const std::exception& e) {
            {
                const std::lock_guard<std::mutex> cierre(mutex_);
                if (fallo_.isEmpty())
                    fallo_ = QString::fromUtf8(e.what());
            }
            cerrarModales();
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

QPoint GuionUsuario::centro(const QPointer<QWidget>& control)
{
    const QPoint punto = enVentanas([control] {
        return control && control->isVisible() ? control->mapToGlobal(control->rect().center())
                                               : QPoint(-1, -1);
    });
    comprobar(punto != QPoint(-1, -1), QStringLiteral("the control to click is not shown"));
    return punto;
}

void GuionUsuario::clic(const QPointer<QWidget>& control, int veces)
{
    clicEn(centro(control), veces);
}

void GuionUsuario::clicEn(const QPoint& punto, int veces) const
{
    pantalla_.xdo({QStringLiteral("mousemove"), QString::number(punto.x()),
                   QString::number(punto.y()), QStringLiteral("click"), QStringLiteral("--repeat"),
                   QString::number(veces), QStringLiteral("--delay"), QStringLiteral("80"),
                   QStringLiteral("1")});
}

// A failed script must not leave the test's thread blocked in a dialog: every
// modal window is closed, also those that closing one brings up, until none
// has come for a while.
void GuionUsuario::cerrarModales()
{
    constexpr int kRondas = 400;
    constexpr int kSinModales = 10;
    int sinModales = 0;
    for (int vez = 0; vez < kRondas && sinModales < kSinModales; ++vez) {
        const bool habia = enVentanas([] {
            QWidget* modal = QApplication::activeModalWidget();
            if (modal)
                modal->close();
            return modal != nullptr;
        });
        sinModales = habia ? 0 : sinModales + 1;
        QThread::msleep(kSondeo);
    }
}

} // namespace prueba
