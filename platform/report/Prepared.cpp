/*
 * Turns a prepared report's primitives into painter calls and stores the pages in a binary file.
 * render scales every primitive from millimetres to the target rectangle, and image renders into a
 * white raster. Text that does not wrap is cut to the whole letters that fit its box, at the edge
 * its alignment uses. toBytes writes a magic word followed by a QDataStream of the header and
 * pages; fromBytes reads them back in the same order. It checks the stream status, the page size,
 * the primitive counts and the enum ranges, and throws PreparedError on any mismatch. save and
 * load wrap these around a file.
 */
#include "Prepared.h"

#include <QBuffer>
#include <QDataStream>
#include <QFile>
#include <QFont>
#include <QPainter>
#include <QTextBoundaryFinder>
#include <QTextLayout>
#include <files/SaveFile.h>

namespace report {

namespace {

// A point is 1/72 inch and an inch is 25.4 mm, so a point is about 0.353 mm; at a scale of 4
// device units per mm, a 10 pt font becomes qRound(10 * 0.353 * 4) = 14 pixels.
constexpr double MmPerPoint = 25.4 / 72.0;
constexpr int MagicSize = 8;
// Fixed so that a file is encoded the same way whichever Qt runs the program.
constexpr QDataStream::Version StreamVersion = QDataStream::Qt_6_4;

int textFlags(const Primitive& p)
{
    // Wrapped text starts at the top of its box. A single line is centred vertically.
    int flags = p.wordWrap ? (Qt::AlignTop | Qt::TextWordWrap) : Qt::AlignVCenter;
    switch (p.alignment) {
    case Alignment::Left:
        flags |= Qt::AlignLeft;
        break;
    case Alignment::Center:
        flags |= Qt::AlignHCenter;
        break;
    case Alignment::Right:
        flags |= Qt::AlignRight;
        break;
    }
    return flags;
}

// The part of one line that shows whole in `width`, where `alignment` puts
// the line: its start, its end, or its middle. Qt's clip alone would cut a
// letter at the edge, which then reads as the start of the next column, and
// would keep the hidden rest in a PDF's text, over that column.
QString visiblePart(const QString& line, const QFont& font, QPaintDevice* device, double width,
                    Alignment alignment)
{
    QTextLayout layout(line, font, device);
    QTextOption option;
    option.setWrapMode(QTextOption::NoWrap);
    layout.setTextOption(option);
    layout.beginLayout();
    QTextLine laid = layout.createLine();
    layout.endLayout();
    if (!laid.isValid())
        return line;
    const double whole = laid.naturalTextWidth();
    if (whole <= width)
        return line;
    // Left of the first visible pixel, in layout units. If the line is 50 wide and the box is 30,
    // Right gives 20 and keeps the letters lying within 20 to 50, while Center gives 10 and keeps
    // those within 10 to 40.
    const double from = alignment == Alignment::Left    ? 0.0
                        : alignment == Alignment::Right ? whole - width
                                                        : (whole - width) / 2;
    constexpr double kSlack = 0.01; // rounding of the glyph positions
    QTextBoundaryFinder letters(QTextBoundaryFinder::Grapheme, line);
    qsizetype first = -1;
    qsizetype last = 0;
    for (qsizetype at = 0; at < line.size();) {
        letters.setPosition(at);
        // toNextBoundary returns -1 past the last letter, and qMax still moves the loop forward by
        // at least one unit.
        const qsizetype next = qMax(at + 1, letters.toNextBoundary());
        // A grapheme is kept only when both of its edges lie inside the window. If no letter fits,
        // the result is an empty string.
        if (laid.cursorToX(int(at)) >= from - kSlack &&
            laid.cursorToX(int(next)) <= from + width + kSlack) {
            if (first < 0)
                first = at;
            last = next;
        }
        at = next;
    }
    return first < 0 ? QString() : line.mid(first, last - first);
}

// A text that does not wrap shows only what its box holds, line by line.
QString fittedText(const Primitive& p, const QFont& font, QPaintDevice* device, double width)
{
    if (p.wordWrap)
        return p.text;
    // Each line is fitted on its own, so a narrow box still shows part of every line.
    QStringList lines = p.text.split(u'\n');
    for (QString& line : lines)
        line = visiblePart(line, font, device, width, p.alignment);
    return lines.join(u'\n');
}

QPen penFor(const Primitive& p, double scale)
{
    QPen pen(p.color.isValid() ? p.color : QColor(Qt::black));
    // A line is never thinner than one device unit. For example, 0.2 mm at 3.78 px/mm is 0.76,
    // which is drawn as 1.
    pen.setWidthF(qMax(1.0, p.penWidth * scale));
    return pen;
}

void drawPrimitive(QPainter& painter, const Primitive& p, const QPointF& origin, double scale)
{
    const QRectF r(origin.x() + p.rect.x() * scale, origin.y() + p.rect.y() * scale,
                   p.rect.width() * scale, p.rect.height() * scale);
    switch (p.kind) {
    case Primitive::Kind::Text: {
        QFont font(p.font.family);
        font.setPixelSize(qMax(1, qRound(p.font.pointSize * MmPerPoint * scale)));
        font.setBold(p.font.bold);
        font.setItalic(p.font.italic);
        font.setUnderline(p.font.underline);
        painter.setFont(font);
        painter.setPen(p.color.isValid() ? p.color : QColor(Qt::black));
        painter.drawText(r, textFlags(p), fittedText(p, font, painter.device(), r.width()));
        break;
    }
    case Primitive::Kind::Line:
        painter.setPen(penFor(p, scale));
        painter.drawLine(r.topLeft(), r.bottomRight());
        break;
    case Primitive::Kind::Box:
        // A pen width of zero or less draws the box without an outline, as a fill only.
        painter.setPen(p.penWidth > 0 ? penFor(p, scale) : QPen(Qt::NoPen));
        painter.setBrush(p.fillColor.isValid() ? QBrush(p.fillColor) : QBrush(Qt::NoBrush));
        painter.drawRect(r);
        // The brush is reset so that later Text or Line primitives do not fill.
        painter.setBrush(Qt::NoBrush);
        break;
    case Primitive::Kind::Image: {
        // The image is decoded on every draw. Bytes that do not decode draw nothing.
        const QImage image = QImage::fromData(p.image);
        if (!image.isNull())
            painter.drawImage(r, image);
        break;
    }
    }
}

QDataStream& operator<<(QDataStream& out, const FontDef& font)
{
    // The field order must match operator>> below, because the file is only a sequence of values.
    return out << font.family << font.pointSize << font.bold << font.italic << font.underline;
}

QDataStream& operator>>(QDataStream& in, FontDef& font)
{
    return in >> font.family >> font.pointSize >> font.bold >> font.italic >> font.underline;
}

} // namespace

PreparedPage& PreparedReport::addPage()
{
    pages_.emplace_back();
    return pages_.back();
}

void PreparedReport::render(QPainter& painter, int pageIndex, const QRectF& target) const
{
    // Device units per millimetre, taken from the width alone. The height uses the same scale, so
    // a target with another aspect ratio is not stretched.
    const double scale = target.width() / pageWidth;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    for (const Primitive& p : page(pageIndex).primitives)
        drawPrimitive(painter, p, target.topLeft(), scale);
    painter.restore();
}

QImage PreparedReport::image(int pageIndex, double dpi) const
{
    const double pxPerMm = dpi / 25.4;
    QImage image(qRound(pageWidth * pxPerMm), qRound(pageHeight * pxPerMm), QImage::Format_RGB32);
    // 1 / 0.0254 converts dots per inch to dots per metre, so the saved image keeps the requested
    // resolution.
    image.setDotsPerMeterX(qRound(dpi / 0.0254));
    image.setDotsPerMeterY(qRound(dpi / 0.0254));
    image.fill(Qt::white);
    QPainter painter(&image);
    render(painter, pageIndex, QRectF(0, 0, image.width(), image.height()));
    return image;
}

QByteArray PreparedReport::toBytes() const
{
    // Only the 8 magic characters are copied, without the terminating null. Append mode makes the
    // stream write after them.
    QByteArray bytes(Magic, MagicSize);
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly | QIODevice::Append);
    QDataStream out(&buffer);
    out.setVersion(StreamVersion);
    // Header order: title, width, height, printer, copies, complete flag, page count. Each page is
    // then its primitive count followed by its primitives, with the enums stored as qint32.
    out << title << pageWidth << pageHeight << printerName << qint32(copies) << complete_
        << quint32(pages_.size());
    for (const PreparedPage& page : pages_) {
        out << quint32(page.primitives.size());
        for (const Primitive& p : page.primitives)
            out << qint32(p.kind) << p.rect << p.text << p.font << qint32(p.alignment) << p.wordWrap
                << p.color << p.penWidth << p.fillColor << p.image;
    }
    return bytes;
}

PreparedReport PreparedReport::fromBytes(const QByteArray& bytes)
{
    if (!bytes.startsWith(QByteArray::fromRawData(Magic, MagicSize)))
        throw PreparedError(QStringLiteral("El fichero no es un informe preparado."));
    QDataStream in(bytes.mid(MagicSize));
    in.setVersion(StreamVersion);
    PreparedReport report;
    qint32 copies = 1;
    quint32 pageCount = 0;
    in >> report.title >> report.pageWidth >> report.pageHeight >> report.printerName >> copies >>
        report.complete_ >> pageCount;
    // A stored copy count below 1 is read as 1.
    report.copies = qMax(1, int(copies));
    auto damaged = [] {
        return PreparedError(QStringLiteral("El informe preparado está dañado."));
    };
    // A width of zero or less is rejected, because render divides by pageWidth.
    if (in.status() != QDataStream::Ok || report.pageWidth <= 0 || report.pageHeight <= 0)
        throw damaged();
    for (quint32 i = 0; i < pageCount; ++i) {
        quint32 count = 0;
        in >> count;
        // Every primitive takes more than one byte, so a count larger than the input's byte size
        // cannot be real. It is refused before resize can allocate it.
        if (in.status() != QDataStream::Ok || count > quint32(bytes.size()))
            throw damaged();
        PreparedPage& page = report.addPage();
        page.primitives.resize(count);
        for (Primitive& p : page.primitives) {
            qint32 kind = 0, alignment = 0;
            in >> kind >> p.rect >> p.text >> p.font >> alignment >> p.wordWrap >> p.color >>
                p.penWidth >> p.fillColor >> p.image;
            // The enum values are range-checked before the casts, so a corrupt file cannot produce
            // an undeclared Kind or Alignment.
            if (kind < 0 || kind > int(Primitive::Kind::Image) || alignment < 0 ||
                alignment > int(Alignment::Right))
                throw damaged();
            p.kind = Primitive::Kind(kind);
            p.alignment = Alignment(alignment);
        }
        // A short read sets the stream status, which is checked once per page after all of its
        // primitives have been read.
        if (in.status() != QDataStream::Ok)
            throw damaged();
    }
    return report;
}

void PreparedReport::save(const QString& path) const
{
    try {
        files::saveFile(path, toBytes());
    } catch (const core::Error& error) {
        // The core::Error from saveFile is re-thrown as PreparedError, so callers only need to
        // catch one type.
        throw PreparedError(error.message());
    }
}

PreparedReport PreparedReport::load(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw PreparedError(
            QStringLiteral("No se puede leer \"%1\": %2").arg(path, file.errorString()));
    return fromBytes(file.readAll());
}

} // namespace report
