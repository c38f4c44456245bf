#include "ProgramFolder.h"

#include "PathRules.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace files {

namespace {

QString executableFolder()
{
    if (QCoreApplication::instance())
        return QCoreApplication::applicationDirPath();
    // Before the application object exists (or in a tool without one) Qt cannot
    // tell; the kernel can.
    return QFileInfo(QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget()).absolutePath();
}

} // namespace

QString ProgramFolder::path()
{
    const QString home = qEnvironmentVariable("LEGAJARIO_HOME");
    const QString folder = home.isEmpty() ? executableFolder() : home;
    return QDir::cleanPath(QDir(folder).absolutePath());
}

QString ProgramFolder::filePath(const QString& name)
{
    return joinPath({path(), toNative(name)});
}

QString ProgramFolder::tempFolder()
{
    return filePath(QStringLiteral("Temp"));
}

bool ProgramFolder::ensureTempFolder()
{
    const QString temp = tempFolder();
    if (QFileInfo(temp).isDir())
        return true;
    return QDir().mkpath(temp);
}

} // namespace files
