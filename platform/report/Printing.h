#pragma once

#include "Prepared.h"

#include <QString>
#include <memory>

class QPrinter;

namespace report {

// Points the printer at the report's printer (when that one is installed; the
// name matches without regard to case) and sets its copies (at least 1).
void configurePrinter(QPrinter& printer, const QString& printerName, int copies);
// Prints every page; the printer's copies and page range apply. Throws
// PreparedError when the printer cannot start.
void printReport(const PreparedReport& report, QPrinter& printer);
// True for a PDF printer with no file to write (what Qt gives when no printer
// is installed): printing on it can only fail until a file is chosen.
bool lacksOutputFile(const QPrinter& printer);
// A printer that was never started, with the choices made on `printer`: a
// QPrinter whose start failed may stay active and then drops every later
// choice.
std::unique_ptr<QPrinter> unusedCopy(const QPrinter& printer);

} // namespace report
