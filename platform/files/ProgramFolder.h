#pragma once

#include <QString>

namespace files {

// The folder that holds the program's INI files, the Temp folder and the
// manuals: the executable's folder, or the folder named by LEGAJARIO_HOME when
// that is set (tests, and installs whose executable folder is read-only). The
// variable is read on every call, so a test may change it at any time.
class ProgramFolder
{
public:
    // Absolute and cleaned, without a trailing separator.
    static QString path();
    // A file in the program folder. The program writes such names with
    // backslashes ("Temp\Fichero.pdf", "Manuales\..."); they are turned into
    // native separators here.
    static QString filePath(const QString& name);
    // The "Temp" folder, where scans are written before they are filed.
    static QString tempFolder();
    // Creates the Temp folder when it is missing. False when it cannot be
    // created; the caller shows its own message and goes on.
    static bool ensureTempFolder();
};

} // namespace files
