#pragma once

#include "Prepared.h"

#include <QString>

class QPrinter;

namespace report {

// Points the printer at the report's printer (when that one is installed; the
// name matches without regard to case) and sets its copies (at least 1).
void configurePrinter(QPrinter& printer, const QString& printerName, int copies);
// Prints every page; the printer's copies and page range apply. Throws
// PreparedError when the printer cannot start.
void printReport(const PreparedReport& report, QPrinter& printer);

} // namespace report
