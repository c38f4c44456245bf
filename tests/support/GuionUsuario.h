#pragma once

// A user at the keyboard of a PantallaX, for suites whose windows live in the
// test process: the script runs on a thread of its own and only types, clicks
// and looks, while the test's thread serves the windows, their modal dialogs
// included, each in its own exec(). What the script reads of the windows it
// reads on the windows' thread.
//
// A failed check ends the script and the suite at once: the screen of that
// moment goes into the suite's folder of screenshots (its path printed beside
// the failure), every event loop of the windows' thread is left, so that no
// dialog's exec() holds the test, and the suite ends with a failure once the
// test has seen it (or on its own, should the test not come back).

#include "PantallaX.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QPoint>
#include <QPointer>
#include <QString>
#include <atomic>
#include <functional>
#include <mutex>
#include <thread>
#include <type_traits>

class QWidget;

namespace prueba {

class GuionUsuario
{
public:
    explicit GuionUsuario(const PantallaX& pantalla) : pantalla_(pantalla) {}
    // Ends the suite when the script failed; else waits for the script.
    ~GuionUsuario();
    GuionUsuario(const GuionUsuario&) = delete;
    GuionUsuario& operator=(const GuionUsuario&) = delete;

    // Starts the script; the test's thread then goes on (and may block in a
    // dialog's exec() that the script will close).
    void iniciar(std::function<void(GuionUsuario&)> pasos);
    // Serves the windows until the script has ended, up to `guarda` ms; false
    // when it is still running. A guard, not a measure of speed.
    bool esperar(int guarda = 120000);
    // The first failed check, empty when none.
    QString fallo() const;

    // ---- for the script ------------------------------------------------

    const PantallaX& pantalla() const { return pantalla_; }

    // Runs `f` on the windows' thread and returns its result.
    template <typename F> auto enVentanas(F f) -> std::invoke_result_t<F>
    {
        using R = std::invoke_result_t<F>;
        if constexpr (std::is_void_v<R>) {
            QMetaObject::invokeMethod(QCoreApplication::instance(), f,
                                      Qt::BlockingQueuedConnection);
        } else {
            R resultado{};
            QMetaObject::invokeMethod(
                QCoreApplication::instance(), [&] { resultado = f(); },
                Qt::BlockingQueuedConnection);
            return resultado;
        }
    }
    // Polls `condicion` on the windows' thread until it holds; a check that
    // fails with `que` when it does not within `guarda` ms.
    void esperarQue(const std::function<bool()>& condicion, const QString& que, int guarda = 30000);
    // Ends the script with a failure when `cierto` is false.
    void comprobar(bool cierto, const QString& que);

    // The widget's centre on the screen (read on the windows' thread).
    QPoint centro(const QPointer<QWidget>& control);
    // A real click there, through the X server.
    void clic(const QPointer<QWidget>& control, int veces = 1);
    void clicEn(const QPoint& punto, int veces = 1) const;
    // Keys and typed text as the display's (see PantallaX), sent once a
    // modal dialog that is up has the focus too: before that they would go
    // to the window behind it.
    void teclas(const QStringList& nombres);
    void teclear(const QString& texto);
    // Waits until the window manager has put `ventana` in front, so that keys
    // reach it and its title is the one on screen; returns its X window.
    QString enFrente(const QPointer<QWidget>& ventana, int guarda = 30000);

private:
    struct Fallo
    {
    };
    // What a failed script does once it stops: see the class comment.
    void abandonar();
    void esperarDialogoConFoco();
    static void cerrarModales();

    const PantallaX& pantalla_;
    std::thread hilo_;
    std::atomic<bool> terminado_{true};
    mutable std::mutex mutex_;
    QString fallo_;
};

} // namespace prueba
