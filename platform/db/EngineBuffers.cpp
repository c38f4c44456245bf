/*
 * Converts between the client library's XSQLVAR descriptors and QVariant values. Output columns
 * are described, then pointed at owned buffers by bindOutput and read back with decodeValue after
 * each fetch. Input parameters are rewritten so each carries the type its value holds, with the
 * caller's buffer owning the bytes the descriptor points at. Scaled integers become doubles, and
 * text crosses as Latin-1.
 */
#include "EngineBuffers.h"

#include "DatabaseError.h"
#include "Latin1.h"

#include <QDateTime>
#include <cmath>
#include <cstring>

namespace db::engine {

namespace {

double scaled(qint64 raw, short scale)
{
    // A negative scale divides by a power of ten: raw 12345 with scale -2 gives 123.45. A zero or
    // positive scale returns the raw value unchanged.
    return scale < 0 ? static_cast<double>(raw) / std::pow(10.0, -scale) : static_cast<double>(raw);
}

// Days between the engine's epoch (1858-11-17) and the Julian day 0.
constexpr qint64 kEpochJulianDay = 2400001;

QDateTime decodeTimestamp(const ISC_TIMESTAMP& ts)
{
    const QDate date = QDate::fromJulianDay(ts.timestamp_date + kEpochJulianDay);
    // The time part counts tenths of a millisecond: 36,000,000 becomes 3,600,000 ms, one hour past
    // midnight.
    const QTime time = QTime::fromMSecsSinceStartOfDay(static_cast<int>(ts.timestamp_time / 10));
    return QDateTime(date, time);
}

ISC_TIMESTAMP encodeTimestamp(const QDateTime& dt)
{
    ISC_TIMESTAMP ts;
    ts.timestamp_date = static_cast<ISC_DATE>(dt.date().toJulianDay() - kEpochJulianDay);
    ts.timestamp_time = static_cast<ISC_TIME>(dt.time().msecsSinceStartOfDay()) * 10;
    return ts;
}

// Copies instead of casting the pointer, so the read needs no alignment or aliasing guarantee from
// the buffer.
template <typename T> T read(const char* p)
{
    T x;
    std::memcpy(&x, p, sizeof x);
    return x;
}

template <typename T> void put(std::vector<char>& buffer, XSQLVAR& v, short type, const T& value)
{
    // The buffer is sized to the value and becomes what sqldata points at, so it must outlive the
    // execute. The low type bit marks the variable nullable, and scale 0 sends the value unscaled.
    buffer.assign(sizeof(T), 0);
    std::memcpy(buffer.data(), &value, sizeof(T));
    v.sqltype = static_cast<short>(type | 1);
    v.sqllen = sizeof(T);
    v.sqlscale = 0;
    v.sqldata = buffer.data();
}

void putText(std::vector<char>& buffer, XSQLVAR& v, const QByteArray& bytes, const QString& name)
{
    // Longer text is refused before any copy; the trailing 0 appended below is not counted in
    // sqllen.
    if (bytes.size() > 32765)
        throw DatabaseError(QStringLiteral("El valor de \"%1\" es demasiado largo (%2 caracteres).")
                                .arg(name)
                                .arg(bytes.size()),
                            QStringLiteral("Statement::execute"));
    buffer.assign(bytes.begin(), bytes.end());
    buffer.push_back(0);
    v.sqltype = SQL_TEXT | 1;
    v.sqllen = static_cast<short>(bytes.size());
    v.sqlsubtype = 0;
    v.sqldata = buffer.data();
}

} // namespace

SqldaPtr allocSqlda(int count)
{
    // Even for zero columns one variable is allocated. calloc zero-fills the area, and SqldaPtr
    // releases it with free().
    const int n = qMax(count, 1);
    auto* p = static_cast<XSQLDA*>(std::calloc(1, XSQLDA_LENGTH(n)));
    if (!p)
        throw std::bad_alloc();
    p->version = SQLDA_VERSION1;
    p->sqln = static_cast<short>(n);
    return SqldaPtr(p);
}

int baseType(const XSQLVAR& v)
{
    // The low bit of sqltype is the nullable flag, not part of the type.
    return v.sqltype & ~1;
}

FieldType fieldTypeOf(const XSQLVAR& v)
{
    switch (baseType(v)) {
    case SQL_SHORT:
        // A scaled integer, such as SQL_LONG with scale -2, is reported as Double, matching what
        // decodeValue returns for it.
        return v.sqlscale < 0 ? FieldType::Double : FieldType::SmallInt;
    case SQL_LONG:
        return v.sqlscale < 0 ? FieldType::Double : FieldType::Integer;
    case SQL_INT64:
        return v.sqlscale < 0 ? FieldType::Double : FieldType::Int64;
    case SQL_FLOAT:
    case SQL_DOUBLE:
    case SQL_D_FLOAT:
        return FieldType::Double;
    case SQL_TEXT:
    case SQL_VARYING:
        return FieldType::String;
    case SQL_TIMESTAMP:
    case SQL_TYPE_DATE:
    case SQL_TYPE_TIME:
        return FieldType::DateTime;
    case SQL_BLOB:
        return v.sqlsubtype == 1 ? FieldType::Memo : FieldType::Blob;
    case SQL_BOOLEAN:
        return FieldType::Boolean;
    default:
        return FieldType::Unknown;
    }
}

ColumnInfo describeColumn(const XSQLVAR& v)
{
    ColumnInfo c;
    c.name = QString::fromLatin1(v.aliasname, v.aliasname_length);
    c.column = QString::fromLatin1(v.sqlname, v.sqlname_length);
    c.relation = QString::fromLatin1(v.relname, v.relname_length);
    c.type = fieldTypeOf(v);
    // Only strings report a size; every other type gives 0.
    c.size = (c.type == FieldType::String) ? v.sqllen : 0;
    c.scale = v.sqlscale;
    c.nullable = (v.sqltype & 1) != 0;
    return c;
}

void bindOutput(XSQLVAR& v, std::vector<char>& buffer, short& nullIndicator)
{
    int size = v.sqllen;
    // A varying column is a 2-byte length followed by the characters, so its buffer needs two
    // bytes more than sqllen; every type gets 8 spare bytes on top.
    if (baseType(v) == SQL_VARYING)
        size += 2;
    buffer.assign(static_cast<size_t>(size) + 8, 0);
    v.sqldata = buffer.data();
    v.sqlind = &nullIndicator;
    v.sqltype |= 1;
}

QVariant decodeValue(const XSQLVAR& v, const BlobReader& readBlob)
{
    // A negative indicator means NULL, returned as an invalid QVariant whatever the column type.
    if (*v.sqlind < 0)
        return {};
    const char* p = v.sqldata;
    switch (baseType(v)) {
    case SQL_VARYING:
        return QString::fromLatin1(p + 2, read<short>(p));
    case SQL_TEXT: {
        int len = v.sqllen;
        // Fixed-length text comes padded; trailing spaces are dropped, so "AB  " in a
        // four-character column comes back as "AB".
        while (len > 0 && p[len - 1] == ' ')
            --len;
        return QString::fromLatin1(p, len);
    }
    case SQL_SHORT: {
        const auto x = read<short>(p);
        return v.sqlscale < 0 ? QVariant(scaled(x, v.sqlscale)) : QVariant(static_cast<int>(x));
    }
    case SQL_LONG: {
        const auto x = read<ISC_LONG>(p);
        return v.sqlscale < 0 ? QVariant(scaled(x, v.sqlscale)) : QVariant(static_cast<int>(x));
    }
    case SQL_INT64: {
        const auto x = read<ISC_INT64>(p);
        return v.sqlscale < 0 ? QVariant(scaled(x, v.sqlscale))
                              : QVariant(static_cast<qlonglong>(x));
    }
    case SQL_FLOAT:
        return static_cast<double>(read<float>(p));
    case SQL_DOUBLE:
    case SQL_D_FLOAT:
        return read<double>(p);
    case SQL_TIMESTAMP:
        return decodeTimestamp(read<ISC_TIMESTAMP>(p));
    case SQL_TYPE_DATE:
        // A DATE becomes a QDateTime at midnight, while a TIME stays a QTime.
        return QDateTime(QDate::fromJulianDay(read<ISC_DATE>(p) + kEpochJulianDay), QTime(0, 0));
    case SQL_TYPE_TIME:
        return QTime::fromMSecsSinceStartOfDay(static_cast<int>(read<ISC_TIME>(p) / 10));
    case SQL_BOOLEAN:
        return *p != 0;
    case SQL_BLOB: {
        const QByteArray bytes = readBlob(read<ISC_QUAD>(p));
        if (v.sqlsubtype == 1)
            return QString::fromLatin1(bytes);
        return bytes;
    }
    default:
        return {};
    }
}

void encodeNull(XSQLVAR& v, std::vector<char>& buffer, short& nullIndicator)
{
    nullIndicator = -1;
    v.sqlind = &nullIndicator;
    v.sqltype |= 1;
    // The buffer still gets room for the declared length, at least 8 bytes, plus 2.
    buffer.assign(static_cast<size_t>(qMax<int>(v.sqllen, 8)) + 2, 0);
    v.sqldata = buffer.data();
}

void encodeBlobId(XSQLVAR& v, std::vector<char>& buffer, const ISC_QUAD& id)
{
    put(buffer, v, SQL_BLOB, id);
}

void encodeValue(XSQLVAR& v, std::vector<char>& buffer, const QVariant& value, const QString& name)
{
    switch (value.typeId()) {
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
        // Booleans travel as SQL_LONG 0 or 1, like every small integer type.
        put(buffer, v, SQL_LONG, static_cast<ISC_LONG>(value.toInt()));
        break;
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Long:
    case QMetaType::ULong: {
        const qint64 x = value.toLongLong();
        // Values outside the 32-bit range, such as 3,000,000,000, go as SQL_DOUBLE.
        if (x >= INT32_MIN && x <= INT32_MAX)
            put(buffer, v, SQL_LONG, static_cast<ISC_LONG>(x));
        else
            put(buffer, v, SQL_DOUBLE, static_cast<double>(x));
        break;
    }
    case QMetaType::Double:
    case QMetaType::Float:
        put(buffer, v, SQL_DOUBLE, value.toDouble());
        break;
    case QMetaType::QDateTime:
        put(buffer, v, SQL_TIMESTAMP, encodeTimestamp(value.toDateTime()));
        break;
    case QMetaType::QDate:
        put(buffer, v, SQL_TIMESTAMP, encodeTimestamp(QDateTime(value.toDate(), QTime(0, 0))));
        break;
    case QMetaType::QTime:
        // A time alone is sent as a timestamp on a fixed date.
        put(buffer, v, SQL_TIMESTAMP,
            encodeTimestamp(QDateTime(QDate(1899, 12, 30), value.toTime())));
        break;
    case QMetaType::QByteArray:
        putText(buffer, v, value.toByteArray(), name);
        break;
    default:
        // Any other type goes as its string form, checked for Latin-1 and named after the
        // parameter in errors.
        putText(buffer, v, toLatin1Checked(value.toString(), name), name);
        break;
    }
}

} // namespace db::engine
