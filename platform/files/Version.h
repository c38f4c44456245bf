#pragma once

#include <QString>
#include <optional>

namespace files {

// A four-part file version: major.minor.release.build. The executable's own
// comes from the CMake project version (PROGRAM_VERSION, set by the build).
class Version
{
public:
    constexpr Version() = default;
    constexpr Version(int major, int minor, int release, int build)
        : major_(major), minor_(minor), release_(release), build_(build)
    {
    }

    // The running executable's version.
    static Version current();
    // "a.b.c.d" with four non-negative decimal numbers; nothing otherwise.
    static std::optional<Version> fromText(const QString& text);

    int major() const { return major_; }
    int minor() const { return minor_; }
    int release() const { return release_; }
    int build() const { return build_; }
    // "%d.%d.%d.%d".
    QString text() const;

    friend bool operator==(const Version&, const Version&) = default;

    // The file version of an executable: ours for the running executable (the
    // path is compared after resolving links), empty for any other file,
    // because Linux ELF files carry no version resource.
    static QString fileVersion(const QString& path);

private:
    int major_ = 0;
    int minor_ = 0;
    int release_ = 0;
    int build_ = 0;
};

} // namespace files
