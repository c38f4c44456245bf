#include "Pilas.h"

#include <QProcess>

namespace prueba {

QString PilasDelProceso(qint64 pid)
{
    // A guard against a gdb that hangs, not a measure of speed.
    constexpr int kGuarda = 60000;
    QProcess gdb;
    gdb.setProcessChannelMode(QProcess::MergedChannels);
    gdb.start(QStringLiteral("gdb"),
              {QStringLiteral("-p"), QString::number(pid), QStringLiteral("-batch"),
               QStringLiteral("-ex"), QStringLiteral("thread apply all bt")});
    if (!gdb.waitForStarted())
        return QStringLiteral("(gdb could not be started)");
    if (!gdb.waitForFinished(kGuarda))
        gdb.kill();
    return QString::fromLocal8Bit(gdb.readAll());
}

} // namespace prueba
