#pragma once

// A real X display for the suites that drive the program as a user does: an
// Xvfb server on a display number that Xvfb itself finds free (so suites run
// in parallel never share one) and the openbox window manager on it, both
// stopped by their pids. Keys, clicks and window look-ups go through xdotool,
// so they reach the program as X events through the window manager, while its
// modal dialogs sit in their own event loops.

#include <QProcessEnvironment>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QTest>
#include <cstdio>
#include <functional>
#include <memory>
#include <sys/types.h>

namespace prueba {

// For a suite that runs once per variant (a screen size, a locale): when the
// environment variable `variable` is unset, runs the suite's own executable
// with the same arguments once per value of `valores`, the variable set to it
// and the environment then changed by `preparar`, stopping at the first run
// that fails; returns the exit status. When it is set, returns -1: this
// process is one of those runs.
int CorrerPorVariantes(
    const char* variable, const QStringList& valores, int argc, char** argv,
    const std::function<void(QProcessEnvironment&, const QString&)>& preparar = {});

class PantallaX
{
public:
    // A screen of `tamano` pixels. Throws std::runtime_error when the server
    // or the window manager does not come up.
    explicit PantallaX(QSize tamano = QSize(1400, 1000));
    ~PantallaX();
    PantallaX(const PantallaX&) = delete;
    PantallaX& operator=(const PantallaX&) = delete;

    // ":n"
    QString display() const { return display_; }
    QSize tamano() const { return tamano_; }
    // `base` with the display set and Qt's xcb platform chosen.
    QProcessEnvironment
    entorno(QProcessEnvironment base = QProcessEnvironment::systemEnvironment()) const;

    // Runs xdotool on the display; returns its standard output, or an empty
    // text when it failed.
    QString xdo(const QStringList& argumentos) const;

    // The first visible window of process `pid` whose name matches the
    // regular expression `nombre` (empty: any name), waited for up to
    // `guarda` ms; empty when none showed up.
    QString esperarVentana(qint64 pid, const QString& nombre, int guarda = 30000) const;
    // Waits until the active window's name matches `nombre`; returns its id.
    QString esperarActiva(const QString& nombre, int guarda = 30000) const;
    QString ventanaActiva() const;
    QString nombre(const QString& ventana) const;
    QRect geometria(const QString& ventana) const;
    // Whether that window is still mapped on the display.
    bool visible(const QString& ventana) const;

    void activar(const QString& ventana) const;
    // Text typed key by key into the focused window.
    void teclear(const QString& texto) const;
    // Key names as xdotool knows them ("Return", "Escape", "ctrl+a").
    void teclas(const QStringList& nombres) const;
    // A left click at (x, y) inside the window.
    void clic(const QString& ventana, int x, int y, int veces = 1) const;

    // The whole screen as a PNG file; true when written.
    bool capturar(const QString& ruta) const;
    // The whole screen as `nombre`.png in the suite's own folder of screenshots;
    // its path, empty when not written.
    QString capturarEn(const QString& nombre) const;
    // The suite's folder of screenshots, beside its executable in the build
    // tree ("<suite>-capturas"), made when missing: runs of two checkouts
    // never overwrite each other's.
    static QString CarpetaCapturas();
    // Stops the server and window manager of every display still up, for a
    // suite that ends at once.
    static void PararTodas();

private:
    void arrancarServidor();
    void arrancarGestor();
    void parar(pid_t& pid);

    QSize tamano_;
    pid_t servidor_ = 0;
    pid_t gestor_ = 0;

    enum class Gestor
    {
        Listo,
        Muerto,
        Callado
    };
    Gestor esperarGestor() const;
    QString display_;
};

// The main() of a display suite: the display first (the application object
// connects to it), then the application of type `Aplicacion` and the suite
// `Prueba`, built from the display.
template <typename Aplicacion, typename Prueba>
int CorrerEnPantalla(int argc, char** argv, QSize tamano = QSize(1400, 1000))
{
    std::unique_ptr<PantallaX> pantalla;
    try {
        pantalla = std::make_unique<PantallaX>(tamano);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "no X display for the suite: %s\n", e.what());
        return 1;
    }
    qputenv("DISPLAY", pantalla->display().toLocal8Bit());
    qputenv("QT_QPA_PLATFORM", "xcb");
    Aplicacion aplicacion(argc, argv);
    Prueba prueba(*pantalla);
    return QTest::qExec(&prueba, argc, argv);
}

} // namespace prueba
