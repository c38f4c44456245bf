/*
 * Chooses Qt's display platform through QT_QPA_PLATFORM before the GUI application exists, and
 * puts the variable back afterwards. The constructor must run before QGuiApplication is created,
 * and Comprobar after it. Unattended runs are forced offscreen. Otherwise a platform set by the
 * user or a reachable Wayland compositor is left to Qt, and anything else gets X with an offscreen
 * fallback. Comprobar then explains why no screen was reached.
 */
#include "Pantalla.h"

#include <QByteArray>
#include <QGuiApplication>
#include <cstring>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

constexpr char kPlataforma[] = "QT_QPA_PLATFORM";
constexpr char kFueraDePantalla[] = "offscreen";

// Whether the Wayland compositor named by WAYLAND_DISPLAY takes a connection.
bool WaylandAlcanzable()
{
    const QByteArray nombre = qgetenv("WAYLAND_DISPLAY");
    if (nombre.isEmpty())
        return false;
    // A relative name lives in the runtime folder, so "wayland-0" becomes
    // "$XDG_RUNTIME_DIR/wayland-0".
    const QByteArray ruta =
        nombre.startsWith('/') ? nombre : qgetenv("XDG_RUNTIME_DIR") + '/' + nombre;
    sockaddr_un direccion = {};
    direccion.sun_family = AF_UNIX;
    // The zeroed address supplies the terminating NUL, so the path must be at least one byte
    // shorter than sun_path.
    if (ruta.size() >= qsizetype(sizeof(direccion.sun_path)))
        return false;
    std::memcpy(direccion.sun_path, ruta.constData(), size_t(ruta.size()));
    // The socket only tests whether a connection is accepted and is closed at once.
    const int conexion = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (conexion < 0)
        return false;
    const bool alcanzable =
        ::connect(conexion, reinterpret_cast<const sockaddr*>(&direccion), sizeof(direccion)) == 0;
    ::close(conexion);
    return alcanzable;
}

} // namespace

TEleccionPantalla::TEleccionPantalla(bool desatendido) : desatendido_(desatendido)
{
    habiaPlataforma_ = qEnvironmentVariableIsSet(kPlataforma);
    plataforma_ = qgetenv(kPlataforma);
    // Offscreen here even overrides a platform the user set; Comprobar restores it.
    if (desatendido_) {
        elegida_ = true;
        qputenv(kPlataforma, kFueraDePantalla);
        return;
    }
    if (habiaPlataforma_ || WaylandAlcanzable())
        return;
    elegida_ = true;
    pantalla_ = qEnvironmentVariable("DISPLAY");
    // Qt tries the platforms in order: an X display it cannot reach falls
    // back to no display instead of aborting.
    qputenv(kPlataforma, pantalla_.isEmpty() ? QByteArray(kFueraDePantalla)
                                             : QByteArray("xcb;") + kFueraDePantalla);
}

QString TEleccionPantalla::Comprobar()
{
    // The variable goes back to its value before construction, or is removed if it had none.
    if (elegida_) {
        if (habiaPlataforma_)
            qputenv(kPlataforma, plataforma_);
        else
            qunsetenv(kPlataforma);
    }
    // A message comes only when this class chose the fallback and Qt ended up without a screen.
    if (!elegida_ || desatendido_ ||
        QGuiApplication::platformName() != QLatin1String(kFueraDePantalla))
        return {};
    if (pantalla_.isEmpty())
        return QStringLiteral("no hay ninguna pantalla donde mostrar las ventanas (no se han "
                              "indicado DISPLAY ni WAYLAND_DISPLAY); sin pantalla solo se "
                              "archiva un documento de forma desatendida.");
    return QStringLiteral("no se puede conectar con la pantalla «%1»; sin pantalla solo se "
                          "archiva un documento de forma desatendida.")
        .arg(pantalla_);
}
