#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

namespace pdf {

// A baseline JPEG (JFIF) stream and what a PDF needs to know of it.
struct JpegImage
{
    QByteArray data;
    int width = 0;
    int height = 0;
    bool gray = false; // one component; otherwise three (RGB)
};

// libjpeg's own default.
constexpr int DefaultJpegQuality = 75;

// True for an image whose colours are all grays: the gray formats and indexed
// images (lineart among them) whose colour table holds only grays.
bool isGrayImage(const QImage& image);

// Encodes the image with libjpeg at 8 bits per sample: a gray image as one
// component, any other as RGB (alpha dropped). The resolution the image
// carries goes into the JFIF header. Throws Error.
JpegImage encodeJpeg(const QImage& image, int quality = DefaultJpegQuality);

// The image as a ".jpg" file, replaced atomically (files::saveFile). Throws
// Error, or files::WriteError when the file cannot be written.
void writeJpegFile(const QString& path, const QImage& image, int quality = DefaultJpegQuality);

} // namespace pdf
