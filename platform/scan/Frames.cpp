/*
 * Turns the raw frames of one SANE scan into a QImage. imageFromFrames first checks every frame.
 * It then copies a lone gray frame row by row, or sends one RGB frame or three single-colour
 * frames to colorImage. Colour assembly reads each sample through a Channel, which pairs a frame
 * with an offset, so an interleaved frame and three separate frames share one path. sample() reads
 * 8-bit, 16-bit and 1-bit data, the last in both lineart layouts.
 */
#include "Frames.h"

#include "Error.h"

#include <array>
#include <cstring>

namespace scan {

namespace {

Error unreadable()
{
    return Error(
        QStringLiteral("El escáner ha entregado la imagen en un formato que no se puede leer"), 0);
}

Error empty()
{
    return Error(QStringLiteral("El escáner no ha entregado ninguna imagen"), 0);
}

QImage newImage(int width, int height, QImage::Format format)
{
    QImage image(width, height, format);
    if (image.isNull())
        throw Error(QStringLiteral("No hay memoria suficiente para la imagen escaneada"), 0);
    return image;
}

int samplesPerPixel(const Frame& frame)
{
    return frame.kind == Frame::Kind::Rgb ? 3 : 1;
}

// Colour lineart: backends either give each group of eight pixels as a red, a
// green and a blue byte (SANE's test backend does), or pack the samples bit
// after bit. Only the line length tells them apart.
bool byteInterleaved(const Frame& frame)
{
    // Width 20 needs 3 bytes per channel, so an interleaved line is at least 9 bytes, while
    // bit-packed samples need only ceil(60/8) = 8; a line of 9 bytes or more is read as
    // interleaved.
    return frame.depth == 1 && samplesPerPixel(frame) == 3 &&
           frame.bytesPerLine >= 3 * ((frame.width + 7) / 8);
}

qint64 minimumBytesPerLine(const Frame& frame)
{
    // qint64 keeps width × samples × depth from overflowing int; width 20 RGB at 1 bit is 60 bits,
    // rounded up to 8 bytes.
    const qint64 bits = qint64(frame.width) * samplesPerPixel(frame) * frame.depth;
    return (bits + 7) / 8;
}

void check(const Frame& frame)
{
    if (frame.depth != 1 && frame.depth != 8 && frame.depth != 16)
        throw unreadable();
    // Depth is tested first, so a frame with an unknown depth and no data throws unreadable rather
    // than empty.
    if (frame.width <= 0 || frame.bytesPerLine <= 0 || frame.lines() <= 0)
        throw empty();
    // A shorter line would make the copies and sample reads below run past the end of each line.
    if (frame.bytesPerLine < minimumBytesPerLine(frame))
        throw unreadable();
}

const uchar* line(const Frame& frame, int y)
{
    return reinterpret_cast<const uchar*>(frame.data.constData()) + qint64(y) * frame.bytesPerLine;
}

QImage grayImage(const Frame& frame)
{
    const QImage::Format format = frame.depth == 1   ? QImage::Format_Mono
                                  : frame.depth == 8 ? QImage::Format_Grayscale8
                                                     : QImage::Format_Grayscale16;
    QImage image = newImage(frame.width, frame.lines(), format);
    if (frame.depth == 1)
        image.setColorTable({qRgb(255, 255, 255), qRgb(0, 0, 0)});
    const qint64 rowBytes = minimumBytesPerLine(frame);
    // Only the bytes a row needs are copied, because frame lines and image lines may each carry
    // their own padding.
    for (int y = 0; y < image.height(); ++y)
        std::memcpy(image.scanLine(y), line(frame, y), rowBytes);
    return image;
}

// One colour channel of a frame: where its samples sit in a line.
struct Channel
{
    const Frame* frame = nullptr;
    int offset = 0; // 0, 1, 2 in an RGB frame; 0 in a single-channel frame
};

quint16 sample(const Channel& channel, const uchar* data, int x)
{
    const Frame& frame = *channel.frame;
    const int stride = samplesPerPixel(frame);
    // The index counts samples, not bytes: pixel 5, green (offset 1), in an RGB frame is sample
    // 16.
    const int index = x * stride + channel.offset;
    if (frame.depth == 8)
        return data[index];
    if (frame.depth == 16) {
        quint16 value;
        // memcpy reads the 16-bit sample without needing the address to be aligned.
        std::memcpy(&value, data + 2 * qint64(index), sizeof value);
        return value;
    }
    // For pixel 5, green: bit-packed, sample 16 is byte 2, bit 0; interleaved, it is byte
    // (5/8)*3+1 = 1, bit 5.
    const int byte = byteInterleaved(frame) ? (x / 8) * stride + channel.offset : index / 8;
    const int bit = byteInterleaved(frame) ? x % 8 : index % 8;
    return (data[byte] >> (7 - bit)) & 1;
}

using Channels = std::array<Channel, 3>;

void colorLine8(const Channels& channels, int y, uchar* out, int width)
{
    std::array<const uchar*, 3> in;
    for (int c = 0; c < 3; ++c)
        in[c] = line(*channels[c].frame, y);
    const bool lineart = channels[0].frame->depth == 1;
    for (int x = 0; x < width; ++x) {
        for (int c = 0; c < 3; ++c) {
            const quint16 value = sample(channels[c], in[c], x);
            *out++ = lineart ? (value ? 255 : 0) : uchar(value);
        }
    }
}

void colorLine16(const Channels& channels, int y, uchar* out, int width)
{
    std::array<const uchar*, 3> in;
    for (int c = 0; c < 3; ++c)
        in[c] = line(*channels[c].frame, y);
    auto* pixel = reinterpret_cast<quint16*>(out);
    for (int x = 0; x < width; ++x) {
        for (int c = 0; c < 3; ++c)
            *pixel++ = sample(channels[c], in[c], x);
        *pixel++ = 0xffff;
    }
}

QImage colorImage(const Channels& channels)
{
    const Frame& first = *channels[0].frame;
    // Separate frames can hold different numbers of lines, so the image keeps only the lines that
    // every channel has.
    int lines = first.lines();
    for (const Channel& channel : channels) {
        if (channel.frame->depth != first.depth || channel.frame->width != first.width)
            throw unreadable();
        lines = qMin(lines, channel.frame->lines());
    }
    const bool deep = first.depth == 16;
    QImage image =
        newImage(first.width, lines, deep ? QImage::Format_RGBX64 : QImage::Format_RGB888);
    for (int y = 0; y < lines; ++y) {
        if (deep)
            colorLine16(channels, y, image.scanLine(y), first.width);
        else
            colorLine8(channels, y, image.scanLine(y), first.width);
    }
    return image;
}

Channels separateChannels(const QList<Frame>& frames)
{
    Channels channels;
    std::array<bool, 3> seen{};
    for (const Frame& frame : frames) {
        const int c = frame.kind == Frame::Kind::Red     ? 0
                      : frame.kind == Frame::Kind::Green ? 1
                      : frame.kind == Frame::Kind::Blue  ? 2
                                                         : -1;
        // This rejects non-colour frames and repeats, so three frames fill each slot exactly once
        // and no Channel keeps a null frame.
        if (c < 0 || seen[c])
            throw unreadable();
        seen[c] = true;
        channels[c] = {&frame, 0};
    }
    return channels;
}

} // namespace

int Frame::lines() const
{
    // Integer division drops a trailing partial line.
    return bytesPerLine > 0 ? int(data.size() / bytesPerLine) : 0;
}

QImage imageFromFrames(const QList<Frame>& frames)
{
    if (frames.isEmpty())
        throw empty();
    for (const Frame& frame : frames)
        check(frame);
    const Frame& first = frames.first();
    // A single frame of another kind, such as red alone, falls through to the final throw.
    if (frames.size() == 1 && first.kind == Frame::Kind::Gray)
        return grayImage(first);
    if (frames.size() == 1 && first.kind == Frame::Kind::Rgb)
        return colorImage({Channel{&first, 0}, Channel{&first, 1}, Channel{&first, 2}});
    if (frames.size() == 3)
        return colorImage(separateChannels(frames));
    throw unreadable();
}

} // namespace scan
