#pragma once

#include <QString>
#include <functional>
#include <optional>

namespace shell {

// Opens a file with the application the desktop associates with its type
// (mimeapps.list and .desktop files of the XDG folders, through GIO) as a
// child process, and waits for it. A program that hands the file to an
// instance already running ends at once: the wait is then over at once too.
class Viewer
{
public:
    // Starts the associated application; its process id, or nothing with
    // `error` set (no application for the type, or it could not start).
    static std::optional<qint64> open(const QString& path, QString* error = nullptr);

    // Whether the child `pid` is still running; reaps it when it has ended.
    static bool isRunning(qint64 pid);

    // Polls the child every `intervalMs` while the event loop keeps running;
    // `tick` runs after each poll. Returns when the child has ended.
    static void waitFor(qint64 pid, int intervalMs = 500, const std::function<void()>& tick = {});

    // The MIME type the desktop gives the file ("application/pdf").
    static QString mimeType(const QString& path);
};

} // namespace shell
