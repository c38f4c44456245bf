/*
 * Holds a row either as a vector of QVariants or as one malloc'd block made by pack(): classify
 * chooses each value's tag and byte length, write copies its bytes in, and read rebuilds the
 * QVariant from the tag and its byte range. loose() drops the block when it unpacks and pack()
 * drops the vector once the block is built, so one form holds the row at a time. Field i's bytes
 * run from the end stored for field i-1, or 0 for the first, to its own end, so the block's size
 * is its head plus the last end.
 */
#include "Record.h"

#include <QDateTime>
#include <QVarLengthArray>
#include <cstring>
#include <limits>

namespace db {

namespace {

// The block: a header, one tag per field, the end of each field's bytes
// (2-byte ends while the values take at most 64 KiB, 4-byte ones beyond), then
// the values' bytes one after another. Everything is read with memcpy: the
// block has no alignment to keep.
struct Header
{
    // A quint16, so pack() leaves rows of more than 65535 fields loose.
    quint16 count;
    // Set when the values' bytes exceed 65535, so one end needs 4 bytes.
    quint8 wideEnds;
    quint8 unused;
};

enum Tag : quint8
{
    Null,      // no value
    TextNull,  // a null QString
    Latin1,    // a QString whose characters all fit one byte
    Utf16,     // any other QString
    Int,       // 4 bytes
    LongLong,  // 8 bytes
    Double,    // 8 bytes
    BoolFalse, // no bytes
    BoolTrue,  // no bytes
    DateTime,  // a local date and time: Julian day and milliseconds of the day, 4 bytes each
    Date,      // Julian day, 4 bytes
    Time,      // milliseconds of the day, 4 bytes
    Bytes,     // a QByteArray
    BytesNull, // a null QByteArray
};

template <typename T> T load(const char* p)
{
    T x;
    std::memcpy(&x, p, sizeof x);
    return x;
}

template <typename T> void store(char* p, T x)
{
    std::memcpy(p, &x, sizeof x);
}

// Julian days are 64-bit but the block keeps 4 bytes, so a date outside this range leaves the row
// loose.
bool fitsInt32(qint64 x)
{
    return x >= std::numeric_limits<qint32>::min() && x <= std::numeric_limits<qint32>::max();
}

bool isLatin1(const QString& text)
{
    for (const QChar c : text) {
        if (c.unicode() > 0xff)
            return false;
    }
    return true;
}

// How a value is kept in the block and how many bytes it takes; false for a
// value the block cannot give back exactly.
bool classify(const QVariant& v, Tag& tag, qsizetype& length)
{
    length = 0;
    if (!v.isValid()) {
        tag = Null;
        return true;
    }
    if (v.isNull())
        return false; // a typed null: rare, kept as it is
    switch (v.typeId()) {
    // Latin1's length counts characters, one byte each; Utf16's counts bytes, two per unit: "año"
    // takes 3 bytes, "€10" takes 6.
    case QMetaType::QString: {
        const QString& text = *static_cast<const QString*>(v.constData());
        if (text.isNull()) {
            tag = TextNull;
        } else if (isLatin1(text)) {
            tag = Latin1;
            length = text.size();
        } else {
            tag = Utf16;
            length = text.size() * qsizetype(sizeof(char16_t));
        }
        return true;
    }
    case QMetaType::Int:
        tag = Int;
        length = 4;
        return true;
    case QMetaType::LongLong:
        tag = LongLong;
        length = 8;
        return true;
    case QMetaType::Double:
        tag = Double;
        length = 8;
        return true;
    case QMetaType::Bool:
        // The value lives in the tag, so a bool takes no bytes.
        tag = v.toBool() ? BoolTrue : BoolFalse;
        return true;
    case QMetaType::QDateTime: {
        // A local date and time comes back from its date and time, as the
        // engine's timestamps are made; any other kind keeps its time spec
        // only as a QVariant.
        const QDateTime& dt = *static_cast<const QDateTime*>(v.constData());
        if (!dt.isValid() || dt.timeSpec() != Qt::LocalTime || !fitsInt32(dt.date().toJulianDay()))
            return false;
        tag = DateTime;
        length = 8;
        return true;
    }
    case QMetaType::QDate: {
        const QDate& d = *static_cast<const QDate*>(v.constData());
        if (!d.isValid() || !fitsInt32(d.toJulianDay()))
            return false;
        tag = Date;
        length = 4;
        return true;
    }
    case QMetaType::QTime:
        if (!static_cast<const QTime*>(v.constData())->isValid())
            return false;
        tag = Time;
        length = 4;
        return true;
    case QMetaType::QByteArray: {
        const QByteArray& bytes = *static_cast<const QByteArray*>(v.constData());
        // The tag keeps a null array apart from an empty one; both have length 0.
        tag = bytes.isNull() ? BytesNull : Bytes;
        length = bytes.size();
        return true;
    }
    default:
        return false;
    }
}

// Fills exactly `length` bytes at p for the tag classify chose; Latin1 narrows each UTF-16 unit,
// which classify has checked is at most 0xFF. Null, TextNull, both bool tags and BytesNull have
// nothing to write.
void write(char* p, Tag tag, const QVariant& v, qsizetype length)
{
    switch (tag) {
    case Latin1: {
        const QString& text = *static_cast<const QString*>(v.constData());
        const QChar* c = text.constData();
        for (qsizetype i = 0; i < length; ++i)
            p[i] = static_cast<char>(c[i].unicode());
        break;
    }
    case Utf16:
        std::memcpy(p, static_cast<const QString*>(v.constData())->constData(),
                    static_cast<size_t>(length));
        break;
    case Int:
        store<qint32>(p, v.toInt());
        break;
    case LongLong:
        store<qint64>(p, v.toLongLong());
        break;
    case Double:
        store<double>(p, v.toDouble());
        break;
    case DateTime: {
        const QDateTime& dt = *static_cast<const QDateTime*>(v.constData());
        store<qint32>(p, static_cast<qint32>(dt.date().toJulianDay()));
        store<qint32>(p + 4, dt.time().msecsSinceStartOfDay());
        break;
    }
    case Date:
        store<qint32>(p, static_cast<qint32>(v.toDate().toJulianDay()));
        break;
    case Time:
        store<qint32>(p, v.toTime().msecsSinceStartOfDay());
        break;
    case Bytes:
        std::memcpy(p, static_cast<const QByteArray*>(v.constData())->constData(),
                    static_cast<size_t>(length));
        break;
    default:
        break;
    }
}

QVariant read(Tag tag, const char* p, qsizetype length)
{
    switch (tag) {
    case Null:
        return {};
    case TextNull:
        return QString();
    case Latin1:
        return QString::fromLatin1(p, length);
    case Utf16: {
        // length is in bytes, so the string gets half as many UTF-16 units, and the bytes are
        // copied straight in.
        QString text(length / qsizetype(sizeof(char16_t)), Qt::Uninitialized);
        std::memcpy(text.data(), p, static_cast<size_t>(length));
        return text;
    }
    case Int:
        return load<qint32>(p);
    case LongLong:
        return static_cast<qlonglong>(load<qint64>(p));
    case Double:
        return load<double>(p);
    case BoolFalse:
        return false;
    case BoolTrue:
        return true;
    // Rebuilt in local time, the only spec classify accepts.
    case DateTime:
        return QDateTime(QDate::fromJulianDay(load<qint32>(p)),
                         QTime::fromMSecsSinceStartOfDay(load<qint32>(p + 4)));
    case Date:
        return QDate::fromJulianDay(load<qint32>(p));
    case Time:
        return QTime::fromMSecsSinceStartOfDay(load<qint32>(p));
    case Bytes:
        return QByteArray(p, length);
    case BytesNull:
        return QByteArray();
    }
    // A tag byte outside the enum gives an invalid QVariant.
    return {};
}

Header headerOf(const char* block)
{
    return load<Header>(block);
}

const char* tagsOf(const char* block)
{
    return block + sizeof(Header);
}

qsizetype endWidth(const Header& h)
{
    return h.wideEnds ? 4 : 2;
}

const char* endsOf(const char* block, const Header& h)
{
    return tagsOf(block) + h.count;
}

const char* dataOf(const char* block, const Header& h)
{
    return endsOf(block, h) + h.count * endWidth(h);
}

// Index -1 gives 0, the start of field 0. With ends {3, 3, 11}, field 1 runs from 3 to 3 and is
// empty, and field 2 runs from 3 to 11.
qsizetype endOf(const char* block, const Header& h, int index)
{
    if (index < 0)
        return 0;
    const char* p = endsOf(block, h) + index * endWidth(h);
    return h.wideEnds ? qsizetype(load<quint32>(p)) : qsizetype(load<quint16>(p));
}

qsizetype blockSize(const char* block)
{
    const Header h = headerOf(block);
    // With no fields, count - 1 is -1 and endOf gives 0, so the size is the header alone.
    return (dataOf(block, h) - block) + endOf(block, h, h.count - 1);
}

} // namespace

Record::Record(const Record& other) : id(other.id)
{
    // The block's size is not stored; it is computed from its header and last end. A malloc
    // failure throws bad_alloc as new would.
    if (other.block_) {
        const auto n = static_cast<size_t>(blockSize(other.block_.get()));
        block_.reset(static_cast<char*>(std::malloc(n)));
        if (!block_)
            throw std::bad_alloc();
        std::memcpy(block_.get(), other.block_.get(), n);
    }
    if (other.loose_)
        loose_ = std::make_unique<Loose>(*other.loose_);
}

Record& Record::operator=(const Record& other)
{
    // Copying into a temporary and moving it in leaves this record unchanged when the copy throws.
    if (this != &other)
        *this = Record(other);
    return *this;
}

int Record::size() const
{
    if (loose_)
        return static_cast<int>(loose_->size());
    return block_ ? headerOf(block_.get()).count : 0;
}

QVariant Record::value(int index) const
{
    if (loose_)
        return loose_->value(index);
    if (!block_)
        return {};
    const char* block = block_.get();
    const Header h = headerOf(block);
    if (index < 0 || index >= h.count)
        return {};
    const qsizetype start = endOf(block, h, index - 1);
    const qsizetype end = endOf(block, h, index);
    return read(static_cast<Tag>(tagsOf(block)[index]), dataOf(block, h) + start, end - start);
}

Record::Loose& Record::loose()
{
    // size() and value() still read the block while the vector is filled, so the block is freed
    // only afterwards; a default row with neither form unpacks to an empty vector.
    if (!loose_) {
        auto values = std::make_unique<Loose>();
        const int n = size();
        values->reserve(n);
        for (int i = 0; i < n; ++i)
            values->append(value(i));
        block_.reset();
        loose_ = std::move(values);
    }
    return *loose_;
}

void Record::set(int index, const QVariant& value)
{
    Q_ASSERT(index >= 0 && index < size());
    if (index < 0 || index >= size())
        return;
    loose()[index] = value;
}

void Record::resize(int count)
{
    // Negative counts become 0; a packed row is unpacked first.
    loose().resize(qMax(count, 0));
}

void Record::move(int from, int to)
{
    const int n = size();
    if (from < 0 || from >= n || to < 0 || to >= n || from == to)
        return;
    // A packed row is unpacked for the move and packed again, so moving a scrolling row keeps it
    // compact; a loose row stays loose.
    const bool packed = isPacked();
    loose().move(from, to);
    if (packed)
        pack();
}

void Record::pack()
{
    // Nothing to do for a packed row or one with neither form. The row stays loose, unchanged, for
    // more than 65535 values, a value classify refuses, or more than 4 GiB of value bytes.
    if (!loose_)
        return;
    const Loose& values = *loose_;
    const qsizetype n = values.size();
    if (n > std::numeric_limits<quint16>::max())
        return;
    // 128 entries fit on the stack before the arrays move to the heap.
    QVarLengthArray<Tag, 128> tags(n);
    QVarLengthArray<qsizetype, 128> lengths(n);
    qsizetype total = 0;
    for (qsizetype i = 0; i < n; ++i) {
        if (!classify(values[i], tags[i], lengths[i]))
            return;
        total += lengths[i];
    }
    if (total > qsizetype(std::numeric_limits<quint32>::max()))
        return;
    Header h{};
    h.count = static_cast<quint16>(n);
    // For example 70000 bytes of values need 4-byte ends; 60000 fit in 2.
    h.wideEnds = total > std::numeric_limits<quint16>::max() ? 1 : 0;
    // Header, one tag byte per field, then one end per field: three fields with 2-byte ends make a
    // head of sizeof(Header) + 3 + 6.
    const qsizetype head = qsizetype(sizeof(Header)) + n + n * endWidth(h);
    Block block(static_cast<char*>(std::malloc(static_cast<size_t>(head + total))));
    if (!block)
        throw std::bad_alloc();
    char* p = block.get();
    store(p, h);
    char* ends = p + sizeof(Header) + n;
    char* data = p + head;
    qsizetype end = 0;
    for (qsizetype i = 0; i < n; ++i) {
        p[sizeof(Header) + i] = static_cast<char>(tags[i]);
        write(data + end, tags[i], values[i], lengths[i]);
        // Ends are running totals: "abc", Int 42 and a null give lengths 3, 4, 0 and ends 3, 7, 7.
        end += lengths[i];
        if (h.wideEnds)
            store<quint32>(ends + i * 4, static_cast<quint32>(end));
        else
            store<quint16>(ends + i * 2, static_cast<quint16>(end));
    }
    // The vector is dropped only once the block is complete, so a bad_alloc above leaves the row
    // loose and intact.
    block_ = std::move(block);
    loose_.reset();
}

} // namespace db
