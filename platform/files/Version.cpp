/*
 * Holds the program's four-part version, checked at compile time, and parses version text.
 */
#include "Version.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QStringList>

#ifndef PROGRAM_VERSION
#error "PROGRAM_VERSION must come from the project version (platform/files/CMakeLists.txt)"
#endif

namespace files {

namespace {

// Parsed at compile time, so a project version that is not four numbers fails
// the build instead of showing "0.0.0.0" in the title.
constexpr std::optional<Version> parse(const char* text)
{
    int parts[4] = {};
    int count = 0;
    bool digit = false;
    for (const char* p = text;; ++p) {
        if (*p >= '0' && *p <= '9') {
            parts[count] = parts[count] * 10 + (*p - '0');
            digit = true;
        } else if ((*p == '.' || *p == '\0') && digit) {
            ++count;
            digit = false;
            if (*p == '\0')
                break;
            if (count == 4)
                return std::nullopt;
        } else {
            return std::nullopt;
        }
    }
    if (count != 4)
        return std::nullopt;
    return Version(parts[0], parts[1], parts[2], parts[3]);
}

constexpr std::optional<Version> kCurrent = parse(PROGRAM_VERSION);
static_assert(kCurrent.has_value(), "PROGRAM_VERSION must be four numbers a.b.c.d");

QString runningExecutable()
{
    if (QCoreApplication::instance())
        return QCoreApplication::applicationFilePath();
    return QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget();
}

} // namespace

Version Version::current()
{
    return *kCurrent;
}

std::optional<Version> Version::fromText(const QString& text)
{
    const QStringList parts = text.split(u'.');
    if (parts.size() != 4)
        return std::nullopt;
    int numbers[4] = {};
    // Only ASCII digits pass, so a sign as in "-4" or "+1" is refused. A number too large for int
    // makes toInt clear ok, which also gives nothing.
    for (int i = 0; i < 4; ++i) {
        const QString& part = parts.at(i);
        bool ok = !part.isEmpty();
        for (const QChar c : part)
            ok = ok && c >= u'0' && c <= u'9';
        if (ok)
            numbers[i] = part.toInt(&ok);
        if (!ok)
            return std::nullopt;
    }
    return Version(numbers[0], numbers[1], numbers[2], numbers[3]);
}

QString Version::text() const
{
    return QStringLiteral("%1.%2.%3.%4").arg(major_).arg(minor_).arg(release_).arg(build_);
}

QString Version::fileVersion(const QString& path)
{
    // canonicalFilePath is empty for a path that does not exist, so a missing file gives an empty
    // version before the comparison runs.
    const QString target = QFileInfo(path).canonicalFilePath();
    if (target.isEmpty())
        return {};
    if (target == QFileInfo(runningExecutable()).canonicalFilePath())
        return current().text();
    return {};
}

} // namespace files
