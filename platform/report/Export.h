#pragma once

#include "Prepared.h"

#include <QString>
#include <QStringList>
#include <vector>

namespace report {

class ExportError : public core::Error
{
public:
    using core::Error::Error;
};

struct ExportFilter
{
    QString name;      // as a file dialog lists it
    QString extension; // without the dot, lower case
    bool onePerPage;   // image formats: one file per page
};

// The export filters, always in this order: htm, pdf, rtf, xls, txt, gif, jpg,
// bmp, emf, wmf.
const std::vector<ExportFilter>& exportFilters();
// The first filter whose extension is exactly `extension` (no dot, letter case
// counts: "PDF" finds none); -1 when there is none.
int findExportFilter(const QString& extension);

// The files an export to `path` writes. A one-file format, or a report of one
// page, writes `path` itself. An image export of n > 1 pages writes one file
// per page: the first is `path`, page k (from 2) is the name with "_k" before
// its extension ("x.jpg", "x_2.jpg", "x_3.jpg").
QStringList exportedFileNames(int filterIndex, const QString& path, int pageCount);

// Writes the report through filter `filterIndex`; returns the files written.
// Every file goes through a temporary one that replaces it only when complete.
// Throws ExportError.
QStringList exportReport(const PreparedReport& report, int filterIndex, const QString& path);
// The filter by the path's extension; false, writing nothing, when none matches.
bool exportByExtension(const PreparedReport& report, const QString& path);

// The single writers, for tests and callers that want one format.
QByteArray toHtml(const PreparedReport& report);
QByteArray toPdf(const PreparedReport& report);
QByteArray toRtf(const PreparedReport& report);
QByteArray toText(const PreparedReport& report);
QByteArray toGif(const QImage& page);
QByteArray toEmf(const QImage& page, double widthMm, double heightMm);
QByteArray toWmf(const QImage& page, double widthMm, double heightMm);

} // namespace report
