#pragma once

#include <QDateTime>
#include <QString>

namespace files {

// The three times the program records for a file, in local time to the
// millisecond. A file that cannot be opened for reading (missing, a folder, no
// rights) gives invalid times; callers decide what that means (the history
// stores an empty date).
struct FileTimes
{
    // The birth time where the filesystem keeps one (statx on ext4, xfs, btrfs,
    // tmpfs); elsewhere the last change of the file's metadata (st_ctime),
    // which is the closest Linux offers. createdIsBirthTime says which.
    QDateTime created;
    QDateTime lastWrite;
    QDateTime lastAccess;
    bool createdIsBirthTime = false;

    bool isValid() const { return lastWrite.isValid(); }

    static FileTimes of(const QString& path);
};

} // namespace files
