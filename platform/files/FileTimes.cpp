#include "FileTimes.h"

#include <QFile>
#include <fcntl.h>
#include <sys/stat.h>

namespace files {

namespace {

QDateTime localTime(qint64 seconds, qint64 nanoseconds)
{
    return QDateTime::fromMSecsSinceEpoch(seconds * 1000 + nanoseconds / 1000000);
}

} // namespace

FileTimes FileTimes::of(const QString& path)
{
    // Opened first, as the program always did: a file it could not open has no
    // times, even when its folder entry could be read. QFile refuses folders.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};

    FileTimes times;
    struct statx sx = {};
    if (statx(file.handle(), "", AT_EMPTY_PATH, STATX_BASIC_STATS | STATX_BTIME, &sx) == 0) {
        times.lastWrite = localTime(sx.stx_mtime.tv_sec, sx.stx_mtime.tv_nsec);
        times.lastAccess = localTime(sx.stx_atime.tv_sec, sx.stx_atime.tv_nsec);
        times.createdIsBirthTime = (sx.stx_mask & STATX_BTIME) != 0;
        times.created = times.createdIsBirthTime
                            ? localTime(sx.stx_btime.tv_sec, sx.stx_btime.tv_nsec)
                            : localTime(sx.stx_ctime.tv_sec, sx.stx_ctime.tv_nsec);
        return times;
    }

    // Kernels or sandboxes without statx.
    struct stat st = {};
    if (fstat(file.handle(), &st) != 0)
        return {};
    times.lastWrite = localTime(st.st_mtim.tv_sec, st.st_mtim.tv_nsec);
    times.lastAccess = localTime(st.st_atim.tv_sec, st.st_atim.tv_nsec);
    times.created = localTime(st.st_ctim.tv_sec, st.st_ctim.tv_nsec);
    return times;
}

} // namespace files
