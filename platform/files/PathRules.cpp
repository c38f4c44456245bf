/*
 * Path helpers that accept stored paths written with either separator. They split, join and name
 * paths as plain text, turn backslashes into "/", and check single-level names, throwing PathError
 * with a Spanish message that shows control characters as escapes. Only resolveCallerPath and
 * sameFile look at the file system, through stat and QFileInfo. isInside compares cleaned absolute
 * paths built from the current folder.
 */
#include "PathRules.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <cerrno>
#include <sys/stat.h>
#include <utility>

namespace files {

namespace {

bool isSeparator(QChar c)
{
    return c == u'/' || c == u'\\';
}

// The return after the switch covers a PathPart value outside the two enumerators, which the
// switch would otherwise fall out of.
QString partNoun(PathPart what)
{
    switch (what) {
    case PathPart::Folder:
        return QStringLiteral("carpeta");
    case PathPart::File:
        return QStringLiteral("fichero");
    }
    return QStringLiteral("carpeta");
}

// Control characters would not show in the message; name them instead.
QString visible(const QString& part)
{
    // Each control character becomes a two-digit hex escape, so a tab turns into "\x09" and the
    // rest of the text is kept as it is.
    QString out;
    for (const QChar c : part) {
        if (c.category() == QChar::Other_Control)
            out += QStringLiteral("\\x%1").arg(c.unicode(), 2, 16, QLatin1Char('0'));
        else
            out += c;
    }
    return out;
}

QString cleanAbsolute(const QString& path)
{
    // toNative runs first so that backslashes act as separators before cleanPath resolves "." and
    // "..".
    return QDir::cleanPath(QDir::current().absoluteFilePath(toNative(path)));
}

} // namespace

std::optional<bool> sameFile(const QString& a, const QString& b)
{
    struct stat first
    {
    }, second{};
    // Both paths are checked with stat in turn. ENOENT or ENOTDIR means the path names nothing and
    // gives false; any other errno gives nullopt. Only when both stat calls succeed are device and
    // inode compared.
    for (auto [path, info] : {std::pair{&a, &first}, std::pair{&b, &second}}) {
        if (::stat(QFile::encodeName(*path).constData(), info) == 0)
            continue;
        if (errno == ENOENT || errno == ENOTDIR)
            return false;
        return std::nullopt;
    }
    return first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

QString joinPath(const QStringList& parts)
{
    QString result;
    for (const QString& part : parts) {
        if (part.isEmpty())
            continue;
        if (result.isEmpty()) {
            result = part;
            continue;
        }
        // Only "/" is looked at here, not "\". Example: {"/a/", "/b", "", "c"} joins as "/a/" plus
        // "b", giving "/a/b", and then "/a/b/c".
        const bool endsWithSeparator = result.endsWith(u'/');
        const bool startsWithSeparator = part.startsWith(u'/');
        if (endsWithSeparator && startsWithSeparator) {
            result += QStringView(part).mid(1);
        } else {
            if (!endsWithSeparator && !startsWithSeparator)
                result += u'/';
            result += part;
        }
    }
    return result;
}

QStringList splitPath(const QString& storedPath)
{
    static const QRegularExpression separators(QStringLiteral("[\\\\/]"));
    // Example: "\\a//b\\" gives ["a", "b"], because the empty pieces made by the leading, doubled
    // and trailing separators are skipped.
    return storedPath.split(separators, Qt::SkipEmptyParts);
}

QString fileName(const QString& path)
{
    // The scan goes backwards to the last separator of either kind. "C:\\x\\y.pdf" gives "y.pdf",
    // and a path ending in a separator gives an empty name.
    for (qsizetype i = path.size() - 1; i >= 0; --i) {
        if (isSeparator(path.at(i)))
            return path.mid(i + 1);
    }
    return path;
}

QString toNative(const QString& storedPath)
{
    QString native = storedPath;
    native.replace(u'\\', u'/');
    return native;
}

QString resolveCallerPath(const QString& path)
{
    const QString translated = toNative(path);
    // The checks run in this order. A path without "\" is returned untouched. A translation that
    // names nothing keeps the literal path. A literal path that names nothing gives the
    // translation. When sameFile cannot decide (nullopt), value_or(false) treats the two as
    // different files, so the call throws.
    if (translated == path)
        return path;
    if (!QFileInfo::exists(translated))
        return path;
    if (!QFileInfo::exists(path))
        return translated;
    if (sameFile(path, translated).value_or(false))
        return path;
    throw PathError(QStringLiteral("No se sabe qué fichero archivar: existen %1 y %2, que son "
                                   "ficheros distintos.")
                        .arg(visible(path), visible(translated)));
}

const QString& checkPathPart(const QString& part, PathPart what, EmptyPart empty)
{
    return checkPathPart(part, partNoun(what), empty);
}

// The returned reference is the argument itself, so the caller's string must outlive it. An empty
// part allowed by the caller comes back as it is.
const QString& checkPathPart(const QString& part, const QString& noun, EmptyPart empty)
{
    if (part.isEmpty()) {
        if (empty == EmptyPart::Allowed)
            return part;
        throw PathError(QStringLiteral("El nombre de %1 no puede estar vacío.").arg(noun));
    }
    // refuse always throws, so the scan stops at the first offending character and only that
    // reason is reported.
    const auto refuse = [&](const QString& reason) {
        throw PathError(QStringLiteral("El nombre de %1 \"%2\" no es válido: %3")
                            .arg(noun, visible(part), reason));
    };
    if (part == u"." || part == u"..")
        refuse(QStringLiteral("no puede ser \".\" ni \"..\"."));
    for (const QChar c : part) {
        if (isSeparator(c))
            refuse(QStringLiteral("no puede contener los caracteres \"/\" ni \"\\\"."));
        if (c.category() == QChar::Other_Control)
            refuse(QStringLiteral("contiene caracteres de control."));
    }
    return part;
}

bool isInside(const QString& root, const QString& path)
{
    const QString cleanRoot = cleanAbsolute(root);
    const QString cleanPath = cleanAbsolute(path);
    if (cleanPath == cleanRoot)
        return true;
    // The trailing "/" keeps "/data/arch" from matching "/data/archive2". A root of "/" already
    // ends with "/", so its prefix stays "/".
    const QString prefix = cleanRoot.endsWith(u'/') ? cleanRoot : cleanRoot + u'/';
    return cleanPath.startsWith(prefix);
}

} // namespace files
