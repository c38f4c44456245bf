/*
 * Builds in memory a one-page PDF 1.4 file whose page shows a single JPEG, placed at the top left
 * of a page at least the given minimum size. Writer appends numbered objects and records each
 * one's byte offset, and finish() adds the cross-reference table and the trailer. onePagePdf must
 * add the five objects in the order catalog, pages, page, content, image, because their references
 * are written as the fixed numbers 1 to 5.
 */
#include "OnePagePdf.h"

#include "Error.h"

#include <QList>
#include <files/SaveFile.h>
#include <zlib.h>

namespace pdf {

namespace {

QByteArray deflate(const QByteArray& data)
{
    // compressBound gives the worst-case output size, so one compress2 call is enough; the buffer
    // is then cut to the size actually produced.
    uLongf size = compressBound(uLong(data.size()));
    QByteArray out(qsizetype(size), Qt::Uninitialized);
    const int status = compress2(reinterpret_cast<Bytef*>(out.data()), &size,
                                 reinterpret_cast<const Bytef*>(data.constData()),
                                 uLong(data.size()), Z_BEST_COMPRESSION);
    if (status != Z_OK)
        throw Error(QStringLiteral("No se puede comprimir el contenido del PDF"));
    out.resize(qsizetype(size));
    return out;
}

bool isPlainName(const QByteArray& name)
{
    if (name.isEmpty())
        return false;
    // These characters need no escaping when the name is written after "/" in the PDF.
    return std::all_of(name.cbegin(), name.cend(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
               c == '-' || c == '_' || c == '.';
    });
}

QByteArray number(qint64 value)
{
    return QByteArray::number(value);
}

// The objects of the file in order, numbered from 1, and the cross-reference
// table that points at each.
class Writer
{
public:
    Writer() : out_("%PDF-1.4\n%\xE2\xE3\xCF\xD3\n") {}

    void object(const QByteArray& body)
    {
        begin();
        out_ += body + "\nendobj\n";
    }
    void stream(const QByteArray& dictionary, const QByteArray& data)
    {
        begin();
        // /Length counts exactly the stream bytes; the newline written before "endstream" is not
        // part of it.
        out_ += "<< " + dictionary + " /Length " + number(data.size()) + " >>\nstream\n";
        out_ += data;
        out_ += "\nendstream\nendobj\n";
    }
    QByteArray finish()
    {
        const qint64 xref = out_.size();
        // Entry 0 is the free-list head with generation 65535, so /Size is the object count plus
        // one. Every offset is padded to ten digits, as each cross-reference entry needs that
        // fixed width.
        out_ += "xref\n0 " + number(offsets_.size() + 1) + "\n0000000000 65535 f \n";
        for (const qint64 offset : offsets_)
            out_ += QByteArray::number(offset).rightJustified(10, '0') + " 00000 n \n";
        out_ += "trailer\n<< /Size " + number(offsets_.size() + 1) + " /Root 1 0 R >>\n";
        // startxref holds the byte offset of the "xref" keyword, which was recorded before the
        // table was written.
        out_ += "startxref\n" + number(xref) + "\n%%EOF\n";
        return out_;
    }

private:
    void begin()
    {
        // The offset is taken before the "N 0 obj" header, so the first object is numbered 1 and
        // each later call counts up from there.
        offsets_.append(out_.size());
        out_ += number(offsets_.size()) + " 0 obj\n";
    }

    QByteArray out_;
    QList<qint64> offsets_;
};

QByteArray mediaBox(QSize page)
{
    return "[0 0 " + number(page.width()) + ' ' + number(page.height()) + ']';
}

QByteArray imageDictionary(const JpegImage& jpeg)
{
    return "/Type /XObject /Subtype /Image /Width " + number(jpeg.width) + " /Height " +
           number(jpeg.height) + " /ColorSpace " +
           (jpeg.gray ? QByteArray("/DeviceGray") : QByteArray("/DeviceRGB")) +
           " /BitsPerComponent 8 /Filter /DCTDecode";
}

} // namespace

QSize pageSizeFor(QSize image, QSize minimum)
{
    // Each dimension takes the larger value, so a 1000x700 image with a 595x842 minimum gives a
    // 1000x842 page.
    return minimum.expandedTo(image);
}

QByteArray pageContent(QSize image, QSize page, const QByteArray& imageName)
{
    // PDF's origin is the bottom left: the image's bottom edge sits its height
    // below the top of the page.
    return "q\n" + number(image.width()) + " 0 0 " + number(image.height()) + " 0 " +
           number(page.height() - image.height()) + " cm\n/" + imageName + " Do\nQ\n";
}

QByteArray onePagePdf(const JpegImage& jpeg, QSize minimumPage, const QByteArray& imageName)
{
    if (!isPlainName(imageName))
        throw Error(QStringLiteral("Nombre de imagen no válido en el PDF"));
    if (jpeg.data.isEmpty() || jpeg.width <= 0 || jpeg.height <= 0)
        throw Error(QStringLiteral("No hay imagen para el PDF"));
    const QSize image(jpeg.width, jpeg.height);
    const QSize page = pageSizeFor(image, minimumPage);
    // The ProcSet name follows the same gray flag that picks /DeviceGray or /DeviceRGB in the
    // image dictionary.
    const QByteArray procSet = jpeg.gray ? "/ImageB" : "/ImageC";

    Writer writer;
    writer.object("<< /Type /Catalog /Pages 2 0 R >>");
    writer.object("<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
    writer.object("<< /Type /Page /Parent 2 0 R /MediaBox " + mediaBox(page) +
                  " /Resources << /ProcSet [/PDF " + procSet + "] /XObject << /" + imageName +
                  " 5 0 R >> >> /Contents 4 0 R >>");
    writer.stream("/Filter /FlateDecode", deflate(pageContent(image, page, imageName)));
    // The JPEG bytes go in as they are, under /DCTDecode, without being encoded again.
    writer.stream(imageDictionary(jpeg), jpeg.data);
    return writer.finish();
}

void writeImagePdf(const QString& path, const QImage& image, QSize minimumPage,
                   const QByteArray& imageName, int quality)
{
    // The image is encoded first, so an encoding error throws before anything is written, and
    // saveFile leaves any old file in place on failure.
    files::saveFile(path, onePagePdf(encodeJpeg(image, quality), minimumPage, imageName));
}

} // namespace pdf
