/*
 * Wraps one open SANE handle: the constructor opens it, the destructor closes it, and every method
 * talks to it through sane_control_option or the scan calls. Option descriptors become
 * OptionDescriptor values. Option values pass through zero-filled word buffers sized from the
 * descriptor, which are converted to and from QVariant. acquire starts and reads frames until the
 * backend marks one as last, joins them with imageFromFrames and stamps the resolution. It can be
 * stopped through the device's own flag or a caller's flag. Every failure throws Error carrying
 * the SANE status.
 */
#include "Device.h"

#include "Error.h"
#include "Frames.h"

#include <QDir>
#include <QElapsedTimer>
#include <QThread>
#include <cstring>
#include <sane/sane.h>
#include <sane/saneopts.h>
#include <vector>

namespace scan {

namespace {

// handle_ is kept as void*; this restores the SANE type for each call.
SANE_Handle sane(void* handle)
{
    return static_cast<SANE_Handle>(handle);
}

// SANE may leave name, title or description null; those become a null QString.
QString text(SANE_String_Const value)
{
    return value ? QString::fromUtf8(value) : QString();
}

// SANE_TYPE_GROUP, and any value outside the listed cases, fall through to Group.
OptionDescriptor::Type typeOf(SANE_Value_Type type)
{
    switch (type) {
    case SANE_TYPE_BOOL:
        return OptionDescriptor::Type::Bool;
    case SANE_TYPE_INT:
        return OptionDescriptor::Type::Int;
    case SANE_TYPE_FIXED:
        return OptionDescriptor::Type::Fixed;
    case SANE_TYPE_STRING:
        return OptionDescriptor::Type::String;
    case SANE_TYPE_BUTTON:
        return OptionDescriptor::Type::Button;
    case SANE_TYPE_GROUP:
        break;
    }
    return OptionDescriptor::Type::Group;
}

// SANE_UNIT_NONE and any unknown unit fall through to None.
OptionDescriptor::Unit unitOf(SANE_Unit unit)
{
    switch (unit) {
    case SANE_UNIT_PIXEL:
        return OptionDescriptor::Unit::Pixel;
    case SANE_UNIT_BIT:
        return OptionDescriptor::Unit::Bit;
    case SANE_UNIT_MM:
        return OptionDescriptor::Unit::Millimetre;
    case SANE_UNIT_DPI:
        return OptionDescriptor::Unit::Dpi;
    case SANE_UNIT_PERCENT:
        return OptionDescriptor::Unit::Percent;
    case SANE_UNIT_MICROSECOND:
        return OptionDescriptor::Unit::Microsecond;
    case SANE_UNIT_NONE:
        break;
    }
    return OptionDescriptor::Unit::None;
}

// Fixed words are SANE's 16.16 fixed point, so a word of 65536 gives 1.0. Other types are taken as
// plain integers.
double number(SANE_Value_Type type, SANE_Word word)
{
    return type == SANE_TYPE_FIXED ? SANE_UNFIX(word) : double(word);
}

// Only the constraint named by constraint_type is read. A null list or range pointer leaves the
// option's constraint fields as they were.
void readConstraint(const SANE_Option_Descriptor& d, OptionDescriptor& option)
{
    if (d.constraint_type == SANE_CONSTRAINT_RANGE && d.constraint.range) {
        option.constraint = OptionDescriptor::Constraint::Range;
        option.minimum = number(d.type, d.constraint.range->min);
        option.maximum = number(d.type, d.constraint.range->max);
        option.step = number(d.type, d.constraint.range->quant);
    } else if (d.constraint_type == SANE_CONSTRAINT_WORD_LIST && d.constraint.word_list) {
        option.constraint = OptionDescriptor::Constraint::NumberList;
        // The first word is the number of words that follow.
        for (SANE_Int i = 1; i <= d.constraint.word_list[0]; ++i)
            option.numbers.append(number(d.type, d.constraint.word_list[i]));
    } else if (d.constraint_type == SANE_CONSTRAINT_STRING_LIST && d.constraint.string_list) {
        option.constraint = OptionDescriptor::Constraint::StringList;
        // The string list ends at its first null pointer.
        for (int i = 0; d.constraint.string_list[i]; ++i)
            option.strings.append(text(d.constraint.string_list[i]));
    }
}

OptionDescriptor describe(int index, const SANE_Option_Descriptor& d)
{
    OptionDescriptor option;
    option.index = index;
    option.name = text(d.name);
    option.title = text(d.title);
    option.description = text(d.desc);
    option.type = typeOf(d.type);
    option.unit = unitOf(d.unit);
    const bool words =
        d.type == SANE_TYPE_BOOL || d.type == SANE_TYPE_INT || d.type == SANE_TYPE_FIXED;
    // d.size is in bytes, so a 12-byte int option with 4-byte words has 3 values. A size of 0
    // still counts as one value, and strings are always one value.
    option.valueCount = words ? qMax<int>(1, d.size / int(sizeof(SANE_Word))) : 1;
    option.active = SANE_OPTION_IS_ACTIVE(d.cap);
    option.settable = SANE_OPTION_IS_SETTABLE(d.cap);
    // In SANE, SOFT_DETECT is the capability that means the value can be read.
    option.readable = (d.cap & SANE_CAP_SOFT_DETECT) != 0;
    option.advanced = (d.cap & SANE_CAP_ADVANCED) != 0;
    option.automatic = (d.cap & SANE_CAP_AUTOMATIC) != 0;
    readConstraint(d, option);
    return option;
}

// inexact means the backend changed the value it was given. The reload flags mean other options or
// the scan parameters may now differ and should be read again.
SetResult resultOf(SANE_Int info)
{
    SetResult result;
    result.inexact = (info & SANE_INFO_INEXACT) != 0;
    result.reloadOptions = (info & SANE_INFO_RELOAD_OPTIONS) != 0;
    result.reloadParameters = (info & SANE_INFO_RELOAD_PARAMS) != 0;
    return result;
}

// Room for any value of the option; SANE writes at most `size` bytes.
std::vector<SANE_Word> valueBuffer(const SANE_Option_Descriptor& d)
{
    // Rounds the size up and adds a spare word, so a string filling all `size` bytes still ends in
    // a zero. For size 10: (10+4)/4 = 3, plus 1 gives 4 words. A negative size gives 2 words.
    const size_t words =
        (size_t(qMax<SANE_Int>(d.size, 0)) + sizeof(SANE_Word)) / sizeof(SANE_Word);
    return std::vector<SANE_Word>(words + 1, 0);
}

SANE_Word wordFor(SANE_Value_Type type, const QVariant& value)
{
    if (type == SANE_TYPE_FIXED)
        return SANE_FIX(value.toDouble());
    if (type == SANE_TYPE_BOOL)
        return value.toBool() ? SANE_TRUE : SANE_FALSE;
    // Int values are rounded, so 2.6 is sent as 3.
    return SANE_Word(qRound(value.toDouble()));
}

QVariant valueOf(const SANE_Option_Descriptor& d, const std::vector<SANE_Word>& buffer)
{
    // The string runs to the first zero byte, which the spare zeroed word guarantees.
    if (d.type == SANE_TYPE_STRING)
        return QString::fromUtf8(reinterpret_cast<const char*>(buffer.data()));
    const int count = qMax<int>(1, d.size / int(sizeof(SANE_Word)));
    QVariantList values;
    for (int i = 0; i < count; ++i) {
        const SANE_Word word = buffer[size_t(i)];
        values.append(d.type == SANE_TYPE_BOOL    ? QVariant(word != SANE_FALSE)
                      : d.type == SANE_TYPE_FIXED ? QVariant(SANE_UNFIX(word))
                                                  : QVariant(int(word)));
    }
    // A single word comes back as a scalar, several as a QVariantList.
    return count == 1 ? values.first() : QVariant(values);
}

void fill(const SANE_Option_Descriptor& d, const QVariant& value, std::vector<SANE_Word>& buffer)
{
    if (d.type == SANE_TYPE_STRING) {
        const QByteArray bytes = value.toString().toUtf8();
        // One byte of the zeroed buffer is kept as the terminator. With size 8, at most 7 bytes
        // are copied and longer text is cut; size 0 copies nothing.
        const size_t room = size_t(qMax<SANE_Int>(d.size, 1)) - 1;
        std::memcpy(buffer.data(), bytes.constData(), qMin(room, size_t(bytes.size())));
        return;
    }
    // A list fills words in order and a scalar fills the first one. Words without a value stay
    // zero.
    const QVariantList values =
        value.typeId() == QMetaType::QVariantList ? value.toList() : QVariantList{value};
    const size_t count = qMin(buffer.size(), size_t(values.size()));
    for (size_t i = 0; i < count; ++i)
        buffer[i] = wordFor(d.type, values[qsizetype(i)]);
}

// GRAY and any other format are read as gray.
Frame::Kind kindOf(SANE_Frame format)
{
    switch (format) {
    case SANE_FRAME_RGB:
        return Frame::Kind::Rgb;
    case SANE_FRAME_RED:
        return Frame::Kind::Red;
    case SANE_FRAME_GREEN:
        return Frame::Kind::Green;
    case SANE_FRAME_BLUE:
        return Frame::Kind::Blue;
    default:
        return Frame::Kind::Gray;
    }
}

Error cancelledError()
{
    // Carries SANE_STATUS_CANCELLED so callers can tell it from a failure.
    return Error(QStringLiteral("Escaneo cancelado"), SANE_STATUS_CANCELLED);
}

// Ends the scan whatever happens: only one page is ever taken.
struct EndScan
{
    SANE_Handle handle;
    // Runs on every exit from acquire, whether it returns or throws.
    ~EndScan() { sane_cancel(handle); }
};

// Either the device's own flag or the caller's.
struct Stop
{
    const std::atomic<bool>& device;
    const std::atomic<bool>* caller;
    // The caller's pointer may be null; then only the device flag counts.
    explicit operator bool() const { return device || (caller && *caller); }
};

} // namespace

Device::Device(const QString& name) : name_(name)
{
    SANE_Handle handle = nullptr;
    const SANE_Status status = sane_open(name.toUtf8().constData(), &handle);
    // The handle is stored only after a successful open. A throwing constructor runs no
    // destructor, so nothing is closed.
    if (status != SANE_STATUS_GOOD)
        throw Error::fromStatus(QStringLiteral("No se puede abrir el escáner \"%1\"").arg(name),
                                status);
    handle_ = handle;
}

Device::~Device()
{
    sane_close(sane(handle_));
}

QList<OptionDescriptor> Device::options() const
{
    SANE_Int count = 0;
    // Option 0 holds the number of options, itself included, which is why the loop starts at 1.
    const SANE_Status status =
        sane_control_option(sane(handle_), 0, SANE_ACTION_GET_VALUE, &count, nullptr);
    if (status != SANE_STATUS_GOOD)
        throw Error::fromStatus(QStringLiteral("No se pueden leer las opciones del escáner"),
                                status);
    QList<OptionDescriptor> options;
    for (int i = 1; i < count; ++i) {
        // Null descriptors are skipped, so list positions can differ from option indexes; each
        // entry keeps its own index.
        if (const SANE_Option_Descriptor* d = sane_get_option_descriptor(sane(handle_), i))
            options.append(describe(i, *d));
    }
    return options;
}

std::optional<OptionDescriptor> Device::option(const QString& name) const
{
    // Reads every descriptor again on each call. The first option with a matching name wins.
    for (const OptionDescriptor& option : options()) {
        if (option.name == name)
            return option;
    }
    return std::nullopt;
}

QVariant Device::value(int index) const
{
    const SANE_Option_Descriptor* d = sane_get_option_descriptor(sane(handle_), index);
    if (!d)
        throw Error::fromStatus(QStringLiteral("El escáner no tiene esa opción"),
                                SANE_STATUS_INVAL);
    std::vector<SANE_Word> buffer = valueBuffer(*d);
    const SANE_Status status =
        sane_control_option(sane(handle_), index, SANE_ACTION_GET_VALUE, buffer.data(), nullptr);
    if (status != SANE_STATUS_GOOD)
        throw Error::fromStatus(
            QStringLiteral("No se puede leer la opción \"%1\" del escáner").arg(text(d->title)),
            status);
    return valueOf(*d, buffer);
}

SetResult Device::setValue(int index, const QVariant& value)
{
    const SANE_Option_Descriptor* d = sane_get_option_descriptor(sane(handle_), index);
    // Groups and buttons carry no value; buttons go through press.
    if (!d || d->type == SANE_TYPE_GROUP || d->type == SANE_TYPE_BUTTON)
        throw Error::fromStatus(QStringLiteral("Esa opción del escáner no admite valores"),
                                SANE_STATUS_INVAL);
    std::vector<SANE_Word> buffer = valueBuffer(*d);
    fill(*d, value, buffer);
    SANE_Int info = 0;
    const SANE_Status status =
        sane_control_option(sane(handle_), index, SANE_ACTION_SET_VALUE, buffer.data(), &info);
    if (status != SANE_STATUS_GOOD)
        throw Error::fromStatus(
            QStringLiteral("No se puede cambiar la opción \"%1\" del escáner").arg(text(d->title)),
            status);
    return resultOf(info);
}

SetResult Device::setValue(const QString& name, const QVariant& value)
{
    const std::optional<OptionDescriptor> found = option(name);
    if (!found)
        throw Error::fromStatus(QStringLiteral("El escáner no tiene la opción \"%1\"").arg(name),
                                SANE_STATUS_UNSUPPORTED);
    return setValue(found->index, value);
}

SetResult Device::setAutomatic(int index)
{
    SANE_Int info = 0;
    const SANE_Status status =
        sane_control_option(sane(handle_), index, SANE_ACTION_SET_AUTO, nullptr, &info);
    if (status != SANE_STATUS_GOOD)
        throw Error::fromStatus(QStringLiteral("El escáner no puede elegir ese valor"), status);
    return resultOf(info);
}

SetResult Device::press(int index)
{
    SANE_Int info = 0;
    // A button is pressed by SET_VALUE with no value.
    const SANE_Status status =
        sane_control_option(sane(handle_), index, SANE_ACTION_SET_VALUE, nullptr, &info);
    if (status != SANE_STATUS_GOOD)
        throw Error::fromStatus(QStringLiteral("El escáner no ha aceptado la orden"), status);
    return resultOf(info);
}

ScanParameters Device::parameters() const
{
    SANE_Parameters p;
    const SANE_Status status = sane_get_parameters(sane(handle_), &p);
    if (status != SANE_STATUS_GOOD)
        throw Error::fromStatus(QStringLiteral("No se pueden leer los datos de la imagen"), status);
    // Anything other than a gray frame counts as colour. In SANE, lines may be -1 when the height
    // is not yet known.
    return {p.pixels_per_line, p.lines, p.depth, p.format != SANE_FRAME_GRAY};
}

namespace {

void startFrame(SANE_Handle handle, const Stop& cancelled)
{
    // Checked before sane_start so an early cancel never starts the device. Checked again after,
    // since a cancel may land during the start.
    if (cancelled)
        throw cancelledError();
    const SANE_Status status = sane_start(handle);
    if (cancelled || status == SANE_STATUS_CANCELLED)
        throw cancelledError();
    if (status != SANE_STATUS_GOOD)
        throw Error::fromStatus(QStringLiteral("No se puede iniciar el escaneo"), status);
}

// Threads of this process now.
int threadCount()
{
    // Counts the entries of /proc/self/task. Where that folder is unreadable, both counts are 0
    // and no wait happens.
    return int(QDir(QStringLiteral("/proc/self/task"))
                   .entryList(QDir::Dirs | QDir::NoDotAndDotDot)
                   .size());
}

// A backend may stop its reader thread as soon as the frame's last bytes are
// read, cancelling it asynchronously while it is still ending; caught inside
// the C library's allocator, such a thread leaves the allocator locked and the
// process hangs at a later scan (the test backend does this). So the last
// byte of a frame is read only once the reader is gone: once the process has
// no more threads than before the scan started, or after a short while.
void waitForReader(int threadsBefore)
{
    QElapsedTimer clock;
    clock.start();
    // Polls every millisecond for at most 500 ms, then goes on regardless.
    while (threadCount() > threadsBefore && clock.elapsed() < 500)
        QThread::msleep(1);
}

Frame readFrame(SANE_Handle handle, const Stop& cancelled, bool& lastFrame, int threadsBefore)
{
    SANE_Parameters p;
    SANE_Status status = sane_get_parameters(handle, &p);
    if (status != SANE_STATUS_GOOD)
        throw Error::fromStatus(QStringLiteral("No se pueden leer los datos de la imagen"), status);
    // For separate red, green and blue frames this stays false, so acquire starts another frame.
    lastFrame = p.last_frame;
    Frame frame{kindOf(p.format), p.depth, p.pixels_per_line, p.bytes_per_line, {}};
    if (p.lines > 0 && p.bytes_per_line > 0)
        frame.data.reserve(qint64(p.lines) * p.bytes_per_line);
    // -1 when the height is unknown, which turns off the held-back last byte.
    const qint64 expected =
        p.lines > 0 && p.bytes_per_line > 0 ? qint64(p.lines) * p.bytes_per_line : -1;
    QByteArray buffer(64 * 1024, Qt::Uninitialized);
    bool waited = false;
    for (;;) {
        SANE_Int length = 0;
        SANE_Int wanted = SANE_Int(buffer.size());
        // Reads are capped so one byte stays unread until the reader is gone. With 100000 expected
        // and 99990 read, left is 10 and 9 are asked for. The next round finds left 1, waits once,
        // and then reads normally until EOF.
        if (expected > 0 && !waited) {
            const qint64 left = expected - frame.data.size();
            if (left <= 1) {
                waitForReader(threadsBefore);
                waited = true;
            } else if (left <= wanted) {
                wanted = SANE_Int(left - 1);
            }
        }
        status = sane_read(handle, reinterpret_cast<SANE_Byte*>(buffer.data()), wanted, &length);
        // Checked after each read, so a cancel made from another thread during a blocking read is
        // seen as soon as the read returns.
        if (cancelled || status == SANE_STATUS_CANCELLED)
            throw cancelledError();
        if (status == SANE_STATUS_EOF)
            return frame;
        if (status != SANE_STATUS_GOOD)
            throw Error::fromStatus(QStringLiteral("Error del escáner durante el escaneo"), status);
        // A successful read may return 0 bytes; the loop just reads again.
        frame.data.append(buffer.constData(), length);
    }
}

} // namespace

QImage Device::acquire(const std::atomic<bool>* stop)
{
    // Cleared so that a cancel from an earlier scan does not stop this one.
    cancelled_ = false;
    const Stop cancelled{cancelled_, stop};
    EndScan end{sane(handle_)};
    QList<Frame> frames;
    bool lastFrame = false;
    while (!lastFrame) {
        // Counted before each sane_start, since the reader thread comes into being with the start.
        const int threadsBefore = threadCount();
        startFrame(sane(handle_), cancelled);
        frames.append(readFrame(sane(handle_), cancelled, lastFrame, threadsBefore));
    }
    QImage image = imageFromFrames(frames);
    if (const auto resolution = option(QStringLiteral(SANE_NAME_SCAN_RESOLUTION));
        resolution && resolution->active && resolution->readable) {
        // Resolution is in dots per inch and an inch is 0.0254 m, so 300 dpi gives 11811 dots per
        // metre. Without an active, readable option, the image keeps its own default.
        const int dotsPerMetre = qRound(value(resolution->index).toDouble() / 0.0254);
        image.setDotsPerMeterX(dotsPerMetre);
        image.setDotsPerMeterY(dotsPerMetre);
    }
    return image;
}

void Device::cancel()
{
    cancelled_ = true;
    // sane_cancel interrupts a read in progress, and the flag makes the next check throw even if
    // the backend returns normally.
    sane_cancel(sane(handle_));
}

} // namespace scan
