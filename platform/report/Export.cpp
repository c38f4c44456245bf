/*
 * Turns a prepared report into one of the formats listed by exportFilters(), chosen by index or by
 * file suffix. HTML, PDF, RTF, plain text and Excel go into a single file. The image and metafile
 * formats draw each page at ImageDpi and write one file per page, named by exportedFileNames().
 * RTF, text and Excel do not draw the page; they read only its text primitives, grouped into
 * reading-order lines by textLines(). exportReport() is the entry point, and any core::Error
 * raised while writing reaches the caller as an ExportError.
 */
#include "Export.h"

#include "XlsWriter.h"

#include <QBuffer>
#include <QFileInfo>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QtEndian>
#include <algorithm>
#include <climits>
#include <files/SaveFile.h>
#include <gif_lib.h>

namespace report {

namespace {

// Resolution at which pages are drawn for the per-page formats. It sets the pixel size of every
// GIF, JPEG, BMP, EMF and WMF page, and so the pixels-per-inch figure written into WMF files.
constexpr double ImageDpi = 96.0;

// Text of one page in reading order: lines from the top, items from the left.
struct TextLine
{
    // Top of the first item placed on the line. Later items are measured against this value, not
    // against the item just before them.
    double top = 0;
    std::vector<const Primitive*> items;
};

// Non-empty text primitives sorted by top, then cut into lines, and each line sorted by left edge.
// Both sorts are stable, so items at equal positions keep the page's order. A page with no text
// gives no lines, and every line returned holds at least one item.
std::vector<TextLine> textLines(const PreparedPage& page)
{
    std::vector<const Primitive*> texts;
    for (const Primitive& p : page.primitives)
        if (p.kind == Primitive::Kind::Text && !p.text.isEmpty())
            texts.push_back(&p);
    std::stable_sort(texts.begin(), texts.end(), [](const Primitive* a, const Primitive* b) {
        return a->rect.top() < b->rect.top();
    });
    std::vector<TextLine> lines;
    // Each item is compared with the top of its line's first item, so lines cannot drift downward.
    // For example, tops 10, 10.8 and 11.5 give two lines: 11.5 − 10 = 1.5 is more than 1.0.
    for (const Primitive* p : texts) {
        // Items whose tops lie within a millimetre share a line.
        if (lines.empty() || p->rect.top() - lines.back().top > 1.0)
            lines.push_back({p->rect.top(), {}});
        lines.back().items.push_back(p);
    }
    for (TextLine& line : lines)
        std::stable_sort(
            line.items.begin(), line.items.end(),
            [](const Primitive* a, const Primitive* b) { return a->rect.left() < b->rect.left(); });
    return lines;
}

// CSS length with two decimals, e.g. 12.5 becomes "12.50mm".
QString mm(double value)
{
    return QString::number(value, 'f', 2) + QStringLiteral("mm");
}

// An invalid QColor stands for no colour and becomes CSS "transparent". A valid one becomes
// "#rrggbb".
QString cssColor(const QColor& color)
{
    return color.isValid() ? color.name() : QStringLiteral("transparent");
}

// Encodes through Qt's image writers into memory and throws ExportError when the writer fails. A
// quality of -1 leaves Qt's default for the format.
QByteArray encodeImage(const QImage& image, const char* format, int quality = -1)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, format, quality))
        throw ExportError(
            QStringLiteral("No se puede crear la imagen %1.").arg(QLatin1String(format)));
    return bytes;
}

// Little-endian writers used to build the binary DIB, EMF and WMF structures byte by byte.
void put16(QByteArray& out, quint16 v)
{
    char b[2];
    qToLittleEndian(v, b);
    out.append(b, 2);
}

void put32(QByteArray& out, quint32 v)
{
    char b[4];
    qToLittleEndian(v, b);
    out.append(b, 4);
}

// A device-independent bitmap, 24 bits, bottom-up: the header and the bits.
struct Dib
{
    QByteArray header;
    QByteArray bits;
};

// The image is converted to 8-bit RGB. Rows are stored last-to-first, as a positive height in the
// header requires. Each pixel's bytes are reversed into blue, green, red order. The header is the
// 40-byte info header: one plane, 24 bits, no compression, the image's own resolution, and no
// palette counts.
Dib toDib(const QImage& source)
{
    const QImage image = source.convertToFormat(QImage::Format_RGB888);
    const int w = image.width(), h = image.height();
    // Each row is padded to a multiple of four bytes. For a width of 5 pixels: 15 bytes → (15 + 3)
    // & ~3 = 16.
    const int stride = (w * 3 + 3) & ~3;
    Dib dib;
    put32(dib.header, 40);
    put32(dib.header, static_cast<quint32>(w));
    put32(dib.header, static_cast<quint32>(h));
    put16(dib.header, 1);
    put16(dib.header, 24);
    put32(dib.header, 0); // BI_RGB
    put32(dib.header, static_cast<quint32>(stride * h));
    put32(dib.header, static_cast<quint32>(image.dotsPerMeterX()));
    put32(dib.header, static_cast<quint32>(image.dotsPerMeterY()));
    put32(dib.header, 0);
    put32(dib.header, 0);
    dib.bits.resize(qsizetype(stride) * h, '\0');
    for (int y = 0; y < h; ++y) {
        // Row y of the bitmap takes image row h−1−y, so the bottom of the page comes first.
        const uchar* line = image.constScanLine(h - 1 - y);
        char* to = dib.bits.data() + qsizetype(y) * stride;
        for (int x = 0; x < w; ++x) {
            to[x * 3] = static_cast<char>(line[x * 3 + 2]); // blue, green, red
            to[x * 3 + 1] = static_cast<char>(line[x * 3 + 1]);
            to[x * 3 + 2] = static_cast<char>(line[x * 3]);
        }
    }
    return dib;
}

QString rtfText(const QString& text)
{
    QString out;
    for (QChar c : text) {
        const ushort u = c.unicode();
        if (c == u'\\' || c == u'{' || c == u'}')
            out += u'\\' + QString(c);
        else if (u == '\n')
            out += QStringLiteral("\\line ");
        else if (u < 0x80)
            out += c;
        else
            out += QStringLiteral("\\u%1?").arg(static_cast<short>(u));
    }
    return out;
}

// RTF counts in twips, 1440 to the inch. For example, 210 mm → 210 × 1440 / 25.4 = 11905.5 →
// 11906.
int twips(double millimetres)
{
    return qRound(millimetres * 1440.0 / 25.4);
}

// Output callback for giflib. It appends each block to the QByteArray handed to EGifOpen as user
// data and reports the whole block as written.
int gifWrite(GifFileType* gif, const GifByteType* data, int length)
{
    static_cast<QByteArray*>(gif->UserData)->append(reinterpret_cast<const char*>(data), length);
    return length;
}

} // namespace

// The order of this list fixes the filter indices that exportReport() and exportedFileNames()
// take. The last field marks formats written one file per page.
const std::vector<ExportFilter>& exportFilters()
{
    static const std::vector<ExportFilter> filters{
        {QStringLiteral("Página HTML"), QStringLiteral("htm"), false},
        {QStringLiteral("Documento PDF"), QStringLiteral("pdf"), false},
        {QStringLiteral("Documento RTF"), QStringLiteral("rtf"), false},
        {QStringLiteral("Libro de Excel"), QStringLiteral("xls"), false},
        {QStringLiteral("Texto"), QStringLiteral("txt"), false},
        {QStringLiteral("Imagen GIF"), QStringLiteral("gif"), true},
        {QStringLiteral("Imagen JPEG"), QStringLiteral("jpg"), true},
        {QStringLiteral("Imagen BMP"), QStringLiteral("bmp"), true},
        {QStringLiteral("Metarchivo EMF"), QStringLiteral("emf"), true},
        {QStringLiteral("Metarchivo WMF"), QStringLiteral("wmf"), true}};
    return filters;
}

// The extension must match exactly, case included. A suffix of "PDF" therefore finds nothing and
// gives -1.
int findExportFilter(const QString& extension)
{
    const auto& filters = exportFilters();
    for (size_t i = 0; i < filters.size(); ++i)
        if (filters[i].extension == extension)
            return static_cast<int>(i);
    return -1;
}

// A single-file format, or a report of one page, gives just the path. Otherwise page 1 keeps the
// path and later pages get _k before the suffix. For example, "inf.gif" with 3 pages gives
// inf.gif, inf_2.gif and inf_3.gif, and a path without a suffix gives inf, inf_2 and so on.
QStringList exportedFileNames(int filterIndex, const QString& path, int pageCount)
{
    // at() throws std::out_of_range for an index outside the list. exportReport() checks the index
    // before calling.
    const ExportFilter& filter = exportFilters().at(static_cast<size_t>(filterIndex));
    if (!filter.onePerPage || pageCount <= 1)
        return {path};
    const QFileInfo info(path);
    const QString suffix = info.suffix();
    QString base = path;
    if (!suffix.isEmpty())
        base.chop(suffix.size() + 1);
    QStringList names{path};
    for (int k = 2; k <= pageCount; ++k)
        names.append(base + QStringLiteral("_%1").arg(k) +
                     (suffix.isEmpty() ? QString() : QLatin1Char('.') + suffix));
    return names;
}

// Each page becomes a fixed-size div measured in millimetres. Every primitive inside it is placed
// absolutely at its own rectangle. The result is UTF-8, as the meta tag declares.
QByteArray toHtml(const PreparedReport& report)
{
    QString html;
    html += QStringLiteral("<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\">\n<title>") +
            report.title.toHtmlEscaped() + QStringLiteral("</title>\n<style>\n") +
            QStringLiteral(".pagina{position:relative;overflow:hidden;background:#fff;"
                           "margin:0 auto 8mm auto;page-break-after:always;"
                           "border:1px solid #ccc;width:%1;height:%2}\n")
                .arg(mm(report.pageWidth), mm(report.pageHeight)) +
            QStringLiteral(".pagina div,.pagina img{position:absolute;box-sizing:border-box}\n"
                           "</style></head>\n<body>\n");
    for (int i = 0; i < report.pageCount(); ++i) {
        html += QStringLiteral("<div class=\"pagina\">\n");
        for (const Primitive& p : report.page(i).primitives) {
            const QString place = QStringLiteral("left:%1;top:%2;width:%3;height:%4;")
                                      .arg(mm(p.rect.left()), mm(p.rect.top()), mm(p.rect.width()),
                                           mm(p.rect.height()));
            switch (p.kind) {
            case Primitive::Kind::Text: {
                const char* align = p.alignment == Alignment::Left     ? "left"
                                    : p.alignment == Alignment::Center ? "center"
                                                                       : "right";
                // Text that does not wrap also gets overflow:hidden, injected through the
                // white-space value, so it is clipped at its rectangle instead of spilling out.
                QString style =
                    place + QStringLiteral("font-family:'%1';font-size:%2pt;color:%3;"
                                           "text-align:%4;white-space:%5;")
                                .arg(p.font.family, QString::number(p.font.pointSize),
                                     cssColor(p.color), QLatin1String(align),
                                     p.wordWrap ? QStringLiteral("normal")
                                                : QStringLiteral("nowrap;overflow:hidden"));
                if (p.font.bold)
                    style += QStringLiteral("font-weight:bold;");
                if (p.font.italic)
                    style += QStringLiteral("font-style:italic;");
                if (p.font.underline)
                    style += QStringLiteral("text-decoration:underline;");
                // Newlines become <br> only after HTML escaping, so the inserted tags are not
                // escaped themselves.
                html +=
                    QStringLiteral("<div style=\"%1\">%2</div>\n")
                        .arg(style, p.text.toHtmlEscaped().replace(u'\n', QStringLiteral("<br>")));
                break;
            }
            case Primitive::Kind::Line: {
                // Lines of templates run across or down the page.
                const bool across = p.rect.height() < p.rect.width();
                // A horizontal line is a zero-height div with a top border. For a vertical one,
                // the declarations appended below come later in the style, so they replace the
                // height and top border with the real height and a left border.
                const QString style =
                    QStringLiteral("left:%1;top:%2;width:%3;height:0;border-top:%4 solid %5;")
                        .arg(mm(p.rect.left()), mm(p.rect.top()), mm(across ? p.rect.width() : 0),
                             mm(p.penWidth), cssColor(p.color));
                html += QStringLiteral("<div style=\"%1%2\"></div>\n")
                            .arg(style, across ? QString()
                                               : QStringLiteral("height:%1;border-top:0;"
                                                                "border-left:%2 solid %3;")
                                                     .arg(mm(p.rect.height()), mm(p.penWidth),
                                                          cssColor(p.color)));
                break;
            }
            // Box outline and fill. An invalid fill colour gives a transparent background.
            case Primitive::Kind::Box:
                html += QStringLiteral("<div style=\"%1border:%2 solid %3;background:%4\"></div>\n")
                            .arg(place, mm(p.penWidth), cssColor(p.color), cssColor(p.fillColor));
                break;
            case Primitive::Kind::Image: {
                // The stored image bytes are decoded and re-encoded as an inline PNG. Bytes Qt
                // cannot decode are skipped without output.
                const QImage image = QImage::fromData(p.image);
                if (image.isNull())
                    break;
                html +=
                    QStringLiteral("<img style=\"%1\" alt=\"\" src=\"data:image/png;base64,%2\">\n")
                        .arg(place, QString::fromLatin1(encodeImage(image, "PNG").toBase64()));
                break;
            }
            }
        }
        html += QStringLiteral("</div>\n");
    }
    html += QStringLiteral("</body></html>\n");
    return html.toUtf8();
}

QByteArray toPdf(const PreparedReport& report)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    {
        // The writer lives in its own block so that it is finished and destroyed before the
        // buffer's bytes are returned.
        QPdfWriter writer(&buffer);
        writer.setTitle(report.title);
        writer.setResolution(300);
        writer.setPageSize(
            QPageSize(QSizeF(report.pageWidth, report.pageHeight), QPageSize::Millimeter));
        writer.setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
        QPainter painter;
        if (!painter.begin(&writer))
            throw ExportError(QStringLiteral("No se puede crear el documento PDF."));
        // With zero margins and the page size in millimetres, the writer's full device area at 300
        // dpi is the page. Each page is drawn into that rectangle.
        const QRectF page(0, 0, writer.width(), writer.height());
        for (int i = 0; i < report.pageCount(); ++i) {
            if (i > 0)
                writer.newPage();
            report.render(painter, i, page);
        }
        painter.end();
    }
    return bytes;
}

QByteArray toRtf(const PreparedReport& report)
{
    QString rtf =
        QStringLiteral("{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fswiss Arial;}}\n");
    rtf += QStringLiteral("\\paperw%1\\paperh%2\\margl0\\margr0\\margt0\\margb0\n")
               .arg(twips(report.pageWidth))
               .arg(twips(report.pageHeight));
    for (int i = 0; i < report.pageCount(); ++i) {
        if (i > 0)
            rtf += QStringLiteral("\\page\n");
        double lastBottom = 0;
        for (const TextLine& line : textLines(report.page(i))) {
            const Primitive& first = *line.items.front();
            // Gaps between lines become the space before the paragraph.
            const int before = qMax(0, twips(line.top - lastBottom));
            // The bottom of a line is taken from its first item's height. Overlapping lines give a
            // negative gap, which qMax clamps to zero. For example, a previous bottom at 20 mm and
            // a top at 25 mm give sb283.
            lastBottom = line.top + first.rect.height();
            rtf += QStringLiteral("\\pard\\plain\\sb%1\\sa0").arg(before);
            // One tab stop at each item's left edge. Every item below is preceded by \tab, so it
            // starts at its own stop.
            for (const Primitive* p : line.items)
                rtf += QStringLiteral("\\tx%1").arg(twips(p->rect.left()));
            rtf += u' ';
            for (const Primitive* p : line.items) {
                // \fs counts half points, so 10 pt gives \fs20. Bold and italic are switched off
                // after each item so they do not carry over to the next one.
                rtf +=
                    QStringLiteral("\\tab\\f0\\fs%1%2%3 %4\\b0\\i0")
                        .arg(qRound(p->font.pointSize * 2))
                        .arg(p->font.bold ? QStringLiteral("\\b") : QString(),
                             p->font.italic ? QStringLiteral("\\i") : QString(), rtfText(p->text));
            }
            rtf += QStringLiteral("\\par\n");
        }
    }
    rtf += QStringLiteral("}\n");
    // rtfText leaves only ASCII, so the Latin-1 conversion loses nothing from the report's text.
    return rtf.toLatin1();
}

QByteArray toText(const PreparedReport& report)
{
    // One character for every two millimetres across the page.
    constexpr double CharWidth = 2.0;
    QString text;
    for (int i = 0; i < report.pageCount(); ++i) {
        if (i > 0)
            text += u'\f';
        for (const TextLine& line : textLines(report.page(i))) {
            QString row;
            for (const Primitive* p : line.items) {
                // The column comes from the left edge at 2 mm per character, e.g. 31 mm → 15.5 →
                // 16. If the row already reaches past that column, a single space separates the
                // item from the one before it instead.
                const int column = qMax(0, qRound(p->rect.left() / CharWidth));
                if (row.size() < column)
                    row += QString(column - row.size(), u' ');
                else if (!row.isEmpty())
                    row += u' ';
                QString value = p->text;
                value.replace(u'\n', u' ');
                row += value;
            }
            text += row + u'\n';
        }
    }
    return text.toUtf8();
}

// The 256 most used colours (at 5 bits a channel) and each pixel mapped to
// the nearest: a page of a report has few colours, and a fixed colour cube
// would turn its light fills white.
static QImage toIndexed(const QImage& page)
{
    // Alpha is dropped. Each colour is binned by its top 5 bits per channel into 32768 bins. Every
    // bin keeps a pixel count and channel sums, so its table colour is the average of the pixels
    // in it.
    const QImage rgb = page.convertToFormat(QImage::Format_RGB32);
    auto bin = [](QRgb c) {
        return ((qRed(c) >> 3) << 10) | ((qGreen(c) >> 3) << 5) | (qBlue(c) >> 3);
    };
    std::vector<quint32> counts(32768, 0);
    std::vector<quint64> sums(32768 * 3, 0);
    for (int y = 0; y < rgb.height(); ++y) {
        const QRgb* line = reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
        for (int x = 0; x < rgb.width(); ++x) {
            const int b = bin(line[x]);
            ++counts[size_t(b)];
            sums[size_t(b) * 3] += qRed(line[x]);
            sums[size_t(b) * 3 + 1] += qGreen(line[x]);
            sums[size_t(b) * 3 + 2] += qBlue(line[x]);
        }
    }
    std::vector<int> used;
    for (int b = 0; b < 32768; ++b)
        if (counts[size_t(b)])
            used.push_back(b);
    // Bins are ordered by pixel count. The stable sort keeps ties in bin order, so the palette is
    // the same for the same page.
    std::stable_sort(used.begin(), used.end(),
                     [&](int a, int b) { return counts[size_t(a)] > counts[size_t(b)]; });
    if (used.size() > 256)
        used.resize(256);
    QVector<QRgb> table;
    for (int b : used) {
        const quint64 n = counts[size_t(b)];
        table.append(qRgb(int(sums[size_t(b) * 3] / n), int(sums[size_t(b) * 3 + 1] / n),
                          int(sums[size_t(b) * 3 + 2] / n)));
    }
    std::vector<int> nearest(32768, -1);
    // The palette entry nearest in squared RGB distance is worked out once per bin and cached. The
    // first pixel met in a bin decides it for all pixels in that bin.
    auto lookup = [&](QRgb c) {
        const int b = bin(c);
        int& found = nearest[size_t(b)];
        if (found < 0) {
            int best = 0, bestDistance = INT_MAX;
            for (int i = 0; i < table.size(); ++i) {
                const int dr = qRed(table[i]) - qRed(c), dg = qGreen(table[i]) - qGreen(c),
                          db = qBlue(table[i]) - qBlue(c);
                const int distance = dr * dr + dg * dg + db * db;
                if (distance < bestDistance) {
                    best = i;
                    bestDistance = distance;
                }
            }
            found = best;
        }
        return found;
    };
    QImage indexed(rgb.size(), QImage::Format_Indexed8);
    indexed.setColorTable(table);
    for (int y = 0; y < rgb.height(); ++y) {
        const QRgb* line = reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
        uchar* out = indexed.scanLine(y);
        for (int x = 0; x < rgb.width(); ++x)
            out[x] = static_cast<uchar>(lookup(line[x]));
    }
    return indexed;
}

QByteArray toGif(const QImage& page)
{
    const QImage indexed = toIndexed(page);
    QVector<QRgb> table = indexed.colorTable();
    // The palette is always given 256 entries. Entries past the ones the page uses stay zero.
    std::vector<GifColorType> colours(256);
    for (int i = 0; i < table.size() && i < 256; ++i)
        colours[static_cast<size_t>(i)] = {static_cast<GifByteType>(qRed(table[i])),
                                           static_cast<GifByteType>(qGreen(table[i])),
                                           static_cast<GifByteType>(qBlue(table[i]))};
    QByteArray bytes;
    int error = 0;
    // Output goes to `bytes` through gifWrite. A failure to open reports giflib's error text.
    GifFileType* gif = EGifOpen(&bytes, gifWrite, &error);
    if (!gif)
        throw ExportError(QStringLiteral("No se puede crear la imagen GIF (%1).")
                              .arg(QString::fromLatin1(GifErrorString(error))));
    ColorMapObject* map = GifMakeMapObject(256, colours.data());
    bool ok =
        map && EGifPutScreenDesc(gif, indexed.width(), indexed.height(), 8, 0, map) == GIF_OK &&
        EGifPutImageDesc(gif, 0, 0, indexed.width(), indexed.height(), false, nullptr) == GIF_OK;
    // Scanlines are written only while every earlier step has succeeded. Writing stops at the
    // first failure.
    for (int y = 0; ok && y < indexed.height(); ++y)
        ok = EGifPutLine(gif, const_cast<GifPixelType*>(indexed.constScanLine(y)),
                         indexed.width()) == GIF_OK;
    // The map is freed and the file closed on success and failure alike. A failed close also makes
    // the export fail.
    GifFreeMapObject(map);
    if (EGifCloseFile(gif, &error) != GIF_OK)
        ok = false;
    if (!ok)
        throw ExportError(QStringLiteral("No se puede crear la imagen GIF."));
    return bytes;
}

// Writes an EMF of exactly three records: the header, one STRETCHDIBITS that draws the whole page
// bitmap, and EOF. The total size and record count must agree with these records. For A4 at 96 dpi
// (about 794 × 1123 pixels), the frame is 21000 × 29700.
QByteArray toEmf(const QImage& page, double widthMm, double heightMm)
{
    const Dib dib = toDib(page);
    const int w = page.width(), h = page.height();
    constexpr quint32 HeaderSize = 108, StretchHeader = 80, EofSize = 20;
    // The stretch record is its 80 fixed bytes followed by the 40-byte DIB header and the padded
    // bits.
    const quint32 stretchSize = StretchHeader + quint32(dib.header.size() + dib.bits.size());
    const quint32 total = HeaderSize + stretchSize + EofSize;

    QByteArray out;
    put32(out, 1); // EMR_HEADER
    put32(out, HeaderSize);
    for (quint32 v : {0u, 0u, quint32(w - 1), quint32(h - 1)}) // bounds, device units
        put32(out, v);
    // Bounds are in pixels and inclusive, hence w−1 and h−1. The frame is in hundredths of a
    // millimetre.
    for (quint32 v : {0u, 0u, quint32(qRound(widthMm * 100)), quint32(qRound(heightMm * 100))})
        put32(out, v);      // frame, 0.01 mm
    put32(out, 0x464D4520); // " EMF"
    put32(out, 0x00010000);
    put32(out, total);
    put32(out, 3); // records
    put16(out, 1); // handles: the reserved one
    put16(out, 0);
    put32(out, 0); // no description
    put32(out, 0);
    put32(out, 0);          // no palette
    put32(out, quint32(w)); // the reference device: the page itself
    put32(out, quint32(h));
    put32(out, quint32(qRound(widthMm)));
    put32(out, quint32(qRound(heightMm)));
    put32(out, 0); // no pixel format
    put32(out, 0);
    put32(out, 0); // not OpenGL
    put32(out, quint32(qRound(widthMm * 1000)));
    put32(out, quint32(qRound(heightMm * 1000)));

    put32(out, 0x51); // EMR_STRETCHDIBITS
    put32(out, stretchSize);
    for (quint32 v : {0u, 0u, quint32(w - 1), quint32(h - 1)})
        put32(out, v);
    for (quint32 v : {0u, 0u, 0u, 0u, quint32(w), quint32(h)}) // dest x, y; src x, y, cx, cy
        put32(out, v);
    // Offsets count from the start of this record. The DIB header follows the 80 fixed bytes, and
    // the bits follow the DIB header.
    put32(out, StretchHeader);
    put32(out, quint32(dib.header.size()));
    put32(out, StretchHeader + quint32(dib.header.size()));
    put32(out, quint32(dib.bits.size()));
    put32(out, 0);          // DIB_RGB_COLORS
    put32(out, 0x00CC0020); // SRCCOPY
    put32(out, quint32(w));
    put32(out, quint32(h));
    out += dib.header;
    out += dib.bits;

    put32(out, 14); // EMR_EOF
    put32(out, EofSize);
    put32(out, 0);
    put32(out, 16);
    put32(out, EofSize);
    return out;
}

// Writes a placeable WMF holding one STRETCHDIB of the page bitmap. The width in millimetres alone
// sets the pixels per inch, so the height is not needed.
QByteArray toWmf(const QImage& page, double widthMm, double heightMm)
{
    Q_UNUSED(heightMm);
    // Coordinates are 16-bit: the page goes in at the resolution it has.
    const Dib dib = toDib(page);
    const int w = page.width(), h = page.height();
    // WMF coordinates are signed 16-bit, so larger pages are refused before anything is written.
    if (w > 32767 || h > 32767)
        throw ExportError(QStringLiteral("La página es demasiado grande para un metarchivo WMF."));
    // Pixels per inch derived from the width and kept within 1..32767. For example, 794 pixels
    // over 210 mm → 96.04 → 96.
    const quint16 inch = quint16(qBound(1, qRound(w * 25.4 / widthMm), 32767));

    QByteArray placeable;
    put32(placeable, 0x9AC6CDD7);
    put16(placeable, 0);
    put16(placeable, 0);
    put16(placeable, 0);
    put16(placeable, quint16(w));
    put16(placeable, quint16(h));
    put16(placeable, inch);
    put32(placeable, 0);
    // The checksum is the XOR of the ten 16-bit words written before it, which are exactly the 20
    // bytes of the placeable header so far.
    quint16 checksum = 0;
    for (int i = 0; i < 10; ++i)
        checksum ^= qFromLittleEndian<quint16>(placeable.constData() + 2 * i);
    put16(placeable, checksum);

    QByteArray records;
    // Record size is counted in 16-bit words and includes the 3-word size-and-function prefix.
    // This relies on every parameter block having an even byte count, which the 40-byte header and
    // the 4-byte-padded rows give.
    auto record = [&records](quint16 function, const QByteArray& params) {
        put32(records, quint32(3 + params.size() / 2));
        put16(records, function);
        records += params;
    };
    QByteArray p;
    // WMF parameters are written in reverse order, so y comes before x, and height before width.
    put16(p, 0); // y, x
    put16(p, 0);
    record(0x020B, p); // META_SETWINDOWORG
    p.clear();
    put16(p, quint16(h));
    put16(p, quint16(w));
    record(0x020C, p); // META_SETWINDOWEXT
    p.clear();
    put32(p, 0x00CC0020);                  // SRCCOPY
    put16(p, 0);                           // DIB_RGB_COLORS
    for (int v : {h, w, 0, 0, h, w, 0, 0}) // source h, w, y, x; destination h, w, y, x
        put16(p, quint16(v));
    p += dib.header;
    p += dib.bits;
    // The largest record is the bitmap one. Its size in words goes into the header below.
    const quint32 stretchWords = quint32(3 + p.size() / 2);
    record(0x0F43, p);  // META_STRETCHDIB
    record(0x0000, {}); // META_EOF

    // The header is 9 words (18 bytes). It holds the file size in words from the header on,
    // without the placeable part, and the largest record's size.
    QByteArray header;
    put16(header, 1); // in memory
    put16(header, 9); // header words
    put16(header, 0x0300);
    put32(header, quint32((18 + records.size()) / 2));
    put16(header, 0); // objects
    put32(header, stretchWords);
    put16(header, 0);
    return placeable + header + records;
}

// Checks the filter index and rejects a report with no pages. It writes the file or files and
// returns their names, computed before anything is written.
QStringList exportReport(const PreparedReport& report, int filterIndex, const QString& path)
{
    const auto& filters = exportFilters();
    if (filterIndex < 0 || filterIndex >= int(filters.size()))
        throw ExportError(
            QStringLiteral("No existe el formato de exportación %1.").arg(filterIndex));
    if (report.pageCount() == 0)
        throw ExportError(QStringLiteral("El informe no tiene páginas que exportar."));
    const QString extension = filters[size_t(filterIndex)].extension;
    const QStringList names = exportedFileNames(filterIndex, path, report.pageCount());
    try {
        if (extension == QStringLiteral("xls")) {
            XlsWriter sheet;
            sheet.setSheetName(report.title);
            // One column per distinct left edge over the whole report.
            std::vector<double> lefts;
            for (int i = 0; i < report.pageCount(); ++i)
                for (const TextLine& line : textLines(report.page(i)))
                    for (const Primitive* p : line.items)
                        lefts.push_back(p->rect.left());
            // Left edges from all pages are sorted. An edge more than 2 mm past the last column
            // start opens a new column, so the columns are shared by every page.
            std::sort(lefts.begin(), lefts.end());
            std::vector<double> columns;
            for (double left : lefts)
                if (columns.empty() || left - columns.back() > 2.0)
                    columns.push_back(left);
            for (int i = 0; i < report.pageCount(); ++i)
                for (const TextLine& line : textLines(report.page(i))) {
                    QVariantList row;
                    for (const Primitive* p : line.items) {
                        // An item goes into the last column starting at or before its left edge
                        // plus 2 mm. For example, with columns 10 and 40, an item at 11.5 goes to
                        // column 0. Items that land in the same column are joined with a space.
                        auto at =
                            std::upper_bound(columns.begin(), columns.end(), p->rect.left() + 2.0);
                        const int column = qMax(0, int(at - columns.begin()) - 1);
                        while (row.size() <= column)
                            row.append(QVariant());
                        row[column] = row[column].isNull()
                                          ? p->text
                                          : row[column].toString() + u' ' + p->text;
                    }
                    // Each text line becomes one sheet row, bold when the line's first item is
                    // bold.
                    const bool bold = line.items.front()->font.bold;
                    sheet.addRow(row, bold ? XlsWriter::Style::Bold : XlsWriter::Style::Plain);
                }
            sheet.save(path);
            return names;
        }
        // The single-file formats other than xls. Any extension not matched here is written as
        // plain text.
        if (!filters[size_t(filterIndex)].onePerPage) {
            QByteArray bytes;
            if (extension == QStringLiteral("htm"))
                bytes = toHtml(report);
            else if (extension == QStringLiteral("pdf"))
                bytes = toPdf(report);
            else if (extension == QStringLiteral("rtf"))
                bytes = toRtf(report);
            else
                bytes = toText(report);
            files::saveFile(path, bytes);
            return names;
        }
        // Each page is drawn at ImageDpi and saved under its own name from `names`. A page that
        // fails leaves the files of earlier pages in place.
        for (int i = 0; i < report.pageCount(); ++i) {
            const QImage image = report.image(i, ImageDpi);
            QByteArray bytes;
            if (extension == QStringLiteral("gif"))
                bytes = toGif(image);
            else if (extension == QStringLiteral("jpg"))
                bytes = encodeImage(image, "JPG", 90);
            else if (extension == QStringLiteral("bmp"))
                bytes = encodeImage(image, "BMP");
            else if (extension == QStringLiteral("emf"))
                bytes = toEmf(image, report.pageWidth, report.pageHeight);
            else
                bytes = toWmf(image, report.pageWidth, report.pageHeight);
            files::saveFile(names.at(i), bytes);
        }
        return names;
    } catch (const ExportError&) {
        throw;
    } catch (const core::Error& error) {
        throw ExportError(error.message());
    }
}

// Picks the format by the path's suffix, matched exactly. An unknown suffix returns false without
// writing anything; otherwise it throws as exportReport() does.
bool exportByExtension(const PreparedReport& report, const QString& path)
{
    const int filter = findExportFilter(QFileInfo(path).suffix());
    if (filter < 0)
        return false;
    exportReport(report, filter, path);
    return true;
}

} // namespace report
