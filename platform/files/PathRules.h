#pragma once

#include "Errors.h"

#include <QString>
#include <QStringList>
#include <optional>

namespace files {

// Paths are written with the native separator ("/"). Paths stored by the
// Windows program, and names the program writes with backslashes, may hold
// "\" too: every function that reads a stored path accepts both.

// Joins parts with "/" where the program joins with a backslash. Empty parts
// are skipped (an accounting path with no company folder joins as if the level
// were absent), and a part that already ends, or the next that already starts,
// with "/" gives no doubled separator. The parts are not checked or cleaned:
// pass each user-supplied part through checkPathPart() first.
QString joinPath(const QStringList& parts);

// The parts of a stored path, split at "\" and at "/"; empty parts (a leading
// root separator, doubled or trailing ones) are dropped.
QStringList splitPath(const QString& storedPath);

// The text after the last "\" or "/"; the whole text when there is none.
QString fileName(const QString& path);

// A stored path with its backslashes turned into "/".
QString toNative(const QString& storedPath);

// A path of a file that a caller hands over, which may be written the Windows
// way. A Linux name may hold "\" itself, so the path is read literally when
// it names a file, also when its translation names that same file; it is
// translated when only the translation names one; when both name different
// files, which one was meant cannot be told: PathError. When neither exists
// it is returned as given.
QString resolveCallerPath(const QString& path);

// Whether two paths name one file, by device and inode: the same file however
// each path is written ("//", "/./", "..", a link). False when either names
// nothing; nothing when either cannot be looked at (no access, an I/O error).
std::optional<bool> sameFile(const QString& a, const QString& b);

// What a checked part names, for the message.
enum class PathPart
{
    Folder,
    File,
};

enum class EmptyPart
{
    Refused,
    Allowed,
};

// Refuses, with PathError, a part that comes from a user or a database and
// would not stay one level inside its folder: one holding "/" or "\", "." or
// "..", or a control character; and an empty part unless the caller allows it.
// Returns the part, so calls can be nested in joinPath().
const QString& checkPathPart(const QString& part, PathPart what,
                             EmptyPart empty = EmptyPart::Refused);
// The same for a part of the caller's own kind: `noun` is what the message
// calls it ("El nombre de <noun> ...").
const QString& checkPathPart(const QString& part, const QString& noun,
                             EmptyPart empty = EmptyPart::Refused);

// True when `path` is `root` or lies below it, comparing the cleaned absolute
// paths (backslashes taken as separators, "." and ".." resolved, relative paths
// taken from the current folder). Purely textual: symbolic links are not
// followed, so a link inside the archive that points out of it is not caught.
bool isInside(const QString& root, const QString& path);

} // namespace files
