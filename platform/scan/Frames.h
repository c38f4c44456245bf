#pragma once

#include <QByteArray>
#include <QImage>
#include <QList>

namespace scan {

// One frame as sane_read() delivered it: every line bytesPerLine long.
struct Frame
{
    enum class Kind
    {
        Gray,
        Rgb,
        Red,
        Green,
        Blue
    };

    Kind kind = Kind::Gray;
    int depth = 8; // bits per sample: 1, 8 or 16
    int width = 0; // pixels per line
    int bytesPerLine = 0;
    QByteArray data;

    // Whole lines received: a hand scanner tells its height only by its data.
    int lines() const;
};

// The page that the frames of one scan make together: one gray frame, one RGB
// frame, or a red, a green and a blue frame in any order. The image keeps the
// delivered depth where Qt has a format for it:
// - gray 1 bit: Format_Mono, index 0 white and 1 black (SANE's lineart);
// - gray 8 and 16 bits: Format_Grayscale8 and Format_Grayscale16;
// - colour 8 bits and colour lineart (1 bit, a set bit is full intensity):
//   Format_RGB888;
// - colour 16 bits: Format_RGBX64.
// 16-bit samples are in the machine's byte order, as SANE sends them. Throws
// Error when the frames do not make a page.
QImage imageFromFrames(const QList<Frame>& frames);

} // namespace scan
