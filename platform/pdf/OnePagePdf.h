#pragma once

#include "Jpeg.h"

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>

namespace pdf {

// The page that holds an image at one point per pixel: at least `minimum`
// points, and as wide and as tall as the image where that is more.
QSize pageSizeFor(QSize image, QSize minimum);

// The page's drawing operators: the image XObject `imageName` at its pixel
// size with its top-left corner at the page's top-left corner.
QByteArray pageContent(QSize image, QSize page, const QByteArray& imageName);

// A complete one-page PDF: the JPEG as a DCTDecode image XObject named
// `imageName`, drawn by pageContent() on a page of pageSizeFor(), the content
// stream deflated (FlateDecode). The name must be a plain PDF name (letters,
// digits, '-', '_', '.'). Throws Error.
QByteArray onePagePdf(const JpegImage& jpeg, QSize minimumPage, const QByteArray& imageName);

// Encodes the image (encodeJpeg) and saves the one-page PDF atomically
// (files::saveFile). Throws Error, or files::WriteError when the file cannot be
// written.
void writeImagePdf(const QString& path, const QImage& image, QSize minimumPage,
                   const QByteArray& imageName, int quality = DefaultJpegQuality);

} // namespace pdf
