/*
 * Sends a prepared report to a QPrinter and rebuilds printers whose settings must survive a failed
 * start. configurePrinter chooses an installed printer by name and sets the copy count.
 * printReport sizes the paper from the report's sheet, takes the copy count and page range from
 * the printer, and renders each page through one QPainter. lacksOutputFile spots a PDF printer
 * with no file to write, and unusedCopy builds a fresh QPrinter carrying the choices already made
 * on another.
 */
#include "Printing.h"

#include <QPageLayout>
#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>

namespace report {

void configurePrinter(QPrinter& printer, const QString& printerName, int copies)
{
    // An empty name, or one that matches no installed printer, leaves the printer's current choice
    // as it is.
    if (!printerName.isEmpty()) {
        for (const QPrinterInfo& info : QPrinterInfo::availablePrinters()) {
            if (info.printerName().compare(printerName, Qt::CaseInsensitive) == 0) {
                // Uses the installed printer's own spelling of the name, not the caller's.
                printer.setPrinterName(info.printerName());
                break;
            }
        }
    }
    // A copy count of 0 or less becomes 1.
    printer.setCopyCount(qMax(1, copies));
}

void printReport(const PreparedReport& report, QPrinter& printer)
{
    // Throws before any printer setting changes, so an empty report leaves the printer as it was.
    if (report.pageCount() == 0)
        throw PreparedError(QStringLiteral("El informe no tiene páginas que imprimir."));
    printer.setDocName(report.title);
    // Full page puts the painter's origin at the paper's corner, so the sheet rectangle below
    // covers the whole paper with no printer margins.
    printer.setFullPage(true);
    // A landscape sheet goes to the printer as its paper turned, so that an
    // A4 report prints on A4 paper.
    const bool landscape = report.pageWidth > report.pageHeight;
    // Example: a 297 × 210 mm report gives landscape true and a 210 × 297 portrait size, so the
    // printer gets A4 paper turned to landscape. Zero margins let the report draw its own.
    const QSizeF portrait(qMin(report.pageWidth, report.pageHeight),
                          qMax(report.pageWidth, report.pageHeight));
    printer.setPageLayout(QPageLayout(QPageSize(portrait, QPageSize::Millimeter),
                                      landscape ? QPageLayout::Landscape : QPageLayout::Portrait,
                                      QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter));
    // A printer that cannot make copies itself (a PDF file) gets every copy
    // from us.
    const int copies = printer.supportsMultipleCopies() ? 1 : qMax(1, printer.copyCount());
    // fromPage and toPage count from 1, and 0 means no range. Example: from 3 to 5 on a 4-page
    // report gives first 2 and last min(5, 4) - 1 = 3, which prints pages 3 and 4.
    const int first = printer.fromPage() > 0 ? printer.fromPage() - 1 : 0;
    const int last = printer.toPage() > 0 ? qMin(printer.toPage(), report.pageCount()) - 1
                                          : report.pageCount() - 1;

    QPainter painter;
    // When begin fails, the message names the output file if one is set, and otherwise the
    // printer.
    if (!painter.begin(&printer))
        throw PreparedError(QStringLiteral("No se puede imprimir en \"%1\".")
                                .arg(printer.outputFileName().isEmpty()
                                         ? printer.printerName()
                                         : printer.outputFileName()));
    // The sheet is the whole paper in device pixels, starting at 0,0 because of setFullPage.
    const QRectF sheet(QPointF(0, 0), printer.paperRect(QPrinter::DevicePixel).size());
    bool firstPage = true;
    // Each copy prints the whole range in order, so copies made here come out collated.
    for (int copy = 0; copy < copies; ++copy) {
        for (int i = first; i <= last; ++i) {
            // A new page comes only between pages. Calling it before the first page would leave a
            // blank leading sheet.
            if (!firstPage)
                printer.newPage();
            firstPage = false;
            report.render(painter, i, sheet);
        }
    }
    painter.end();
}

bool lacksOutputFile(const QPrinter& printer)
{
    // This is the state QPrinter is in when no printer is installed.
    return printer.outputFormat() == QPrinter::PdfFormat && printer.outputFileName().isEmpty();
}

std::unique_ptr<QPrinter> unusedCopy(const QPrinter& printer)
{
    // Only a native printer is looked up by name. A PDF copy starts from an empty QPrinterInfo.
    const QPrinterInfo info = printer.outputFormat() == QPrinter::NativeFormat
                                  ? QPrinterInfo::printerInfo(printer.printerName())
                                  : QPrinterInfo();
    auto copy = std::make_unique<QPrinter>(info, QPrinter::HighResolution);
    copy->setOutputFormat(printer.outputFormat());
    // The file name is carried over only when set, so the copy keeps its own default otherwise.
    if (!printer.outputFileName().isEmpty())
        copy->setOutputFileName(printer.outputFileName());
    copy->setDocName(printer.docName());
    copy->setPageLayout(printer.pageLayout());
    copy->setFullPage(printer.fullPage());
    copy->setCopyCount(printer.copyCount());
    copy->setCollateCopies(printer.collateCopies());
    copy->setPageOrder(printer.pageOrder());
    copy->setColorMode(printer.colorMode());
    copy->setDuplex(printer.duplex());
    // The print range and its from/to pages are carried over together, so printReport on the copy
    // prints the same pages.
    copy->setPrintRange(printer.printRange());
    copy->setFromTo(printer.fromPage(), printer.toPage());
    return copy;
}

} // namespace report
