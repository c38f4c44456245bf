// GIO before Qt: its headers use "signals" as a name, which Qt defines.
#include <gio/gdesktopappinfo.h>
#include <gio/gio.h>

#include "Viewer.h"

#include <QEventLoop>
#include <QFile>
#include <QTimer>
#include <QUrl>
#include <cerrno>
#include <sys/wait.h>

namespace shell {

namespace {

// Lets GPtr release GObjects with g_object_unref, skipping null pointers.
struct GObjectDeleter
{
    void operator()(gpointer p) const
    {
        if (p)
            g_object_unref(p);
    }
};
template <typename T> using GPtr = std::unique_ptr<T, GObjectDeleter>;

// Launch callback: stores the child's pid in the qint64 that open() passes as user data.
void childPid(GDesktopAppInfo*, GPid pid, gpointer data)
{
    *static_cast<qint64*>(data) = static_cast<qint64>(pid);
}

// Returns a GError's message and frees the error; a null error gives an empty string.
QString take(GError* error)
{
    const QString text = error ? QString::fromUtf8(error->message) : QString();
    if (error)
        g_error_free(error);
    return text;
}

} // namespace

QString Viewer::mimeType(const QString& path)
{
    const QByteArray name = QFile::encodeName(path);
    gboolean uncertain = FALSE;
    // The type is guessed from the file name alone, since no content bytes are passed.
    gchar* type = g_content_type_guess(name.constData(), nullptr, 0, &uncertain);
    gchar* mime = g_content_type_get_mime_type(type);
    // Falls back to the content type itself when GIO gives it no MIME type.
    const QString result = QString::fromUtf8(mime ? mime : type);
    g_free(mime);
    g_free(type);
    return result;
}

std::optional<qint64> Viewer::open(const QString& path, QString* error)
{
    auto fail = [&](const QString& text) -> std::optional<qint64> {
        if (error)
            *error = text;
        return std::nullopt;
    };
    if (!QFile::exists(path))
        return fail(QStringLiteral("No existe el fichero %1").arg(path));

    const QByteArray name = QFile::encodeName(path);
    gboolean uncertain = FALSE;
    gchar* type = g_content_type_guess(name.constData(), nullptr, 0, &uncertain);
    // FALSE accepts an application even if it cannot take URIs.
    GPtr<GAppInfo> app(g_app_info_get_default_for_type(type, FALSE));
    g_free(type);
    if (!app)
        return fail(QStringLiteral("No hay ninguna aplicación asociada a los ficheros del tipo "
                                   "%1")
                        .arg(mimeType(path)));
    // Launching as manager, which reports the pid, needs a desktop app info.
    if (!G_IS_DESKTOP_APP_INFO(app.get()))
        return fail(QStringLiteral("La aplicación asociada a %1 no se puede iniciar.").arg(path));

    const QByteArray uri = QUrl::fromLocalFile(path).toEncoded();
    // The list borrows uri's bytes, which stay alive until the list is freed.
    GList* uris = g_list_append(nullptr, const_cast<char*>(uri.constData()));
    GPtr<GAppLaunchContext> context(g_app_launch_context_new());
    qint64 pid = 0;
    GError* gerror = nullptr;
    // Not reaped by GLib: isRunning() waits for the child itself.
    const gboolean ok = g_desktop_app_info_launch_uris_as_manager(
        G_DESKTOP_APP_INFO(app.get()), uris, context.get(),
        static_cast<GSpawnFlags>(G_SPAWN_SEARCH_PATH | G_SPAWN_DO_NOT_REAP_CHILD), nullptr, nullptr,
        childPid, &pid, &gerror);
    // Frees only the list nodes; the strings belong to uri.
    g_list_free(uris);
    if (!ok)
        return fail(QStringLiteral("No se puede abrir %1: %2").arg(path, take(gerror)));
    // A launch that succeeded without reporting a pid leaves pid at 0.
    if (pid <= 0)
        return fail(QStringLiteral("No se puede abrir %1.").arg(path));
    return pid;
}

bool Viewer::isRunning(qint64 pid)
{
    if (pid <= 0)
        return false;
    int status = 0;
    // With WNOHANG, waitpid returns 0 while the child runs and its pid once the child is reaped.
    const pid_t r = ::waitpid(static_cast<pid_t>(pid), &status, WNOHANG);
    if (r == 0)
        return true;
    // EINTR counts as still running, so the next poll tries again; any other failure counts as
    // ended.
    return r < 0 && errno == EINTR;
}

void Viewer::waitFor(qint64 pid, int intervalMs, const std::function<void()>& tick)
{
    while (isRunning(pid)) {
        // A fresh nested loop for each interval keeps events flowing while the child runs.
        QEventLoop loop;
        QTimer::singleShot(intervalMs, &loop, &QEventLoop::quit);
        loop.exec();
        if (tick)
            tick();
    }
}

} // namespace shell
