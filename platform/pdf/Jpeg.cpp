/*
 * Encodes a QImage to a baseline JPEG in memory with libjpeg and can also save it atomically.
 * encodeJpeg picks gray or RGB and converts the image to 8-bit rows. compress then drives libjpeg
 * with a malloc-backed destination that doubles as it fills, and with an error manager that
 * longjmps back instead of returning. The caller copies the bytes into a QByteArray and frees the
 * buffer whichever way compress ended.
 */
#include "Jpeg.h"

#include "Error.h"

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <files/SaveFile.h>
// libjpeg's header needs FILE and size_t declared first.
#include <jerror.h>
#include <jpeglib.h>

namespace pdf {

namespace {

// libjpeg reports errors through a callback that must not return; a C++
// exception must not unwind through libjpeg's C frames, so the callback jumps
// back to compress() instead.
struct ErrorManager
{
    // base must stay the first member: the callbacks cast libjpeg's err pointer back to
    // ErrorManager.
    jpeg_error_mgr base;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

extern "C" void onJpegError(j_common_ptr info)
{
    // The message is formatted before the jump so that encodeJpeg can still report it after
    // libjpeg has been destroyed.
    auto* manager = reinterpret_cast<ErrorManager*>(info->err);
    (*info->err->format_message)(info, manager->message);
    std::longjmp(manager->jump, 1);
}

// A growing malloc'ed buffer: plain C memory, so a jump out leaves nothing
// that needs a destructor; the caller frees it.
struct Destination
{
    // Placed first for the same reason: info->dest is cast back to Destination.
    jpeg_destination_mgr base;
    unsigned char* data = nullptr;
    size_t capacity = 0;
    size_t size = 0;
};

constexpr size_t Chunk = 64 * 1024;

extern "C" void initDestination(j_compress_ptr info)
{
    auto* dest = reinterpret_cast<Destination*>(info->dest);
    dest->data = static_cast<unsigned char*>(std::malloc(Chunk));
    if (!dest->data)
        ERREXIT(info, JERR_OUT_OF_MEMORY);
    dest->capacity = Chunk;
    dest->base.next_output_byte = dest->data;
    dest->base.free_in_buffer = dest->capacity;
}

extern "C" boolean emptyBuffer(j_compress_ptr info)
{
    // libjpeg calls this only when the whole buffer is full.
    auto* dest = reinterpret_cast<Destination*>(info->dest);
    // Because the buffer is full, the bytes used equal the capacity. Example: at 64 KiB it grows
    // to 128 KiB, writing resumes at offset 64 KiB, and 64 KiB are free.
    const size_t used = dest->capacity;
    auto* grown = static_cast<unsigned char*>(std::realloc(dest->data, dest->capacity * 2));
    if (!grown)
        ERREXIT(info, JERR_OUT_OF_MEMORY);
    dest->data = grown;
    dest->capacity *= 2;
    dest->base.next_output_byte = dest->data + used;
    dest->base.free_in_buffer = dest->capacity - used;
    return TRUE;
}

extern "C" void termDestination(j_compress_ptr info)
{
    auto* dest = reinterpret_cast<Destination*>(info->dest);
    // The bytes written are the capacity minus the unused tail of the buffer.
    dest->size = dest->capacity - dest->base.free_in_buffer;
}

void setDensity(jpeg_compress_struct& info, const QImage& image)
{
    // Dots per metre times 0.0254 gives dots per inch; 11811 becomes 300. Values outside 1..65535
    // do not fit JFIF's 16-bit fields, so the density set by jpeg_set_defaults stays in that case.
    const int x = qRound(image.dotsPerMeterX() * 0.0254);
    const int y = qRound(image.dotsPerMeterY() * 0.0254);
    if (x > 0 && y > 0 && x <= 65535 && y <= 65535) {
        info.density_unit = 1; // dots per inch
        info.X_density = UINT16(x);
        info.Y_density = UINT16(y);
    }
}

// No object with a destructor may live in this frame: longjmp would skip it.
bool compress(const QImage* rows, bool gray, int quality, Destination* dest, ErrorManager* error)
{
    jpeg_compress_struct info;
    info.err = jpeg_std_error(&error->base);
    error->base.error_exit = onJpegError;
    // setjmp must run before any libjpeg call that can fail. A later error returns here with a
    // nonzero value, and the struct is destroyed to release what libjpeg allocated.
    if (setjmp(error->jump)) {
        jpeg_destroy_compress(&info);
        return false;
    }
    jpeg_create_compress(&info);
    dest->base.init_destination = initDestination;
    dest->base.empty_output_buffer = emptyBuffer;
    dest->base.term_destination = termDestination;
    info.dest = &dest->base;
    info.image_width = JDIMENSION(rows->width());
    info.image_height = JDIMENSION(rows->height());
    // The row layout must match the component count: Grayscale8 has one byte per pixel and RGB888
    // has three.
    info.input_components = gray ? 1 : 3;
    info.in_color_space = gray ? JCS_GRAYSCALE : JCS_RGB;
    // jpeg_set_defaults reads in_color_space, so the colour space has to be set before it is
    // called.
    jpeg_set_defaults(&info);
    // Passing TRUE keeps the quantization tables within baseline limits.
    jpeg_set_quality(&info, quality, TRUE);
    setDensity(info, *rows);
    jpeg_start_compress(&info, TRUE);
    while (info.next_scanline < info.image_height) {
        // JSAMPROW is non-const in libjpeg's interface, so the cast is needed, although the
        // library only reads the row.
        JSAMPROW row = const_cast<JSAMPROW>(rows->constScanLine(int(info.next_scanline)));
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    return true;
}

QImage eightBitRows(const QImage& image, bool gray)
{
    // A null conversion result is taken to mean that memory ran out.
    QImage rows = image.convertToFormat(gray ? QImage::Format_Grayscale8 : QImage::Format_RGB888);
    if (rows.isNull())
        throw Error(QStringLiteral("No hay memoria suficiente para convertir la imagen a JPEG"));
    return rows;
}

} // namespace

bool isGrayImage(const QImage& image)
{
    switch (image.format()) {
    case QImage::Format_Grayscale8:
    case QImage::Format_Grayscale16:
        return true;
    case QImage::Format_Mono:
    case QImage::Format_MonoLSB:
    case QImage::Format_Indexed8: {
        const QList<QRgb> table = image.colorTable();
        // An indexed or mono image with no colour table counts as not gray.
        return !table.isEmpty() &&
               std::all_of(table.cbegin(), table.cend(), [](QRgb c) { return qIsGray(c); });
    }
    default:
        return false;
    }
}

JpegImage encodeJpeg(const QImage& image, int quality)
{
    if (image.isNull() || image.width() > JPEG_MAX_DIMENSION || image.height() > JPEG_MAX_DIMENSION)
        throw Error(QStringLiteral("La imagen no se puede convertir a JPEG"));
    const bool gray = isGrayImage(image);
    const QImage rows = eightBitRows(image, gray);
    Destination dest;
    ErrorManager error;
    // Quality is clamped, so 0 becomes 1 and 150 becomes 100.
    const bool ok = compress(&rows, gray, qBound(1, quality, 100), &dest, &error);
    JpegImage jpeg;
    // The bytes are copied before free, and free runs on failure too; it also accepts the null
    // pointer left when initDestination could not allocate.
    if (ok)
        jpeg.data = QByteArray(reinterpret_cast<const char*>(dest.data), qsizetype(dest.size));
    std::free(dest.data);
    if (!ok)
        throw Error(QStringLiteral("No se puede convertir la imagen a JPEG: ") +
                    QString::fromLocal8Bit(error.message));
    jpeg.width = rows.width();
    jpeg.height = rows.height();
    jpeg.gray = gray;
    return jpeg;
}

void writeJpegFile(const QString& path, const QImage& image, int quality)
{
    files::saveFile(path, encodeJpeg(image, quality).data);
}

} // namespace pdf
