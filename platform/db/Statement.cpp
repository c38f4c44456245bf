#include "Statement.h"

#include "Database.h"
#include "DatabaseError.h"
#include "Latin1.h"
#include "NamedParams.h"

#include <QDateTime>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <ibase.h>

namespace db {

namespace {

constexpr unsigned short kDialect = 1;
constexpr int kSegment = 32768;

struct SqldaDeleter
{
    void operator()(XSQLDA* p) const { std::free(p); }
};
using SqldaPtr = std::unique_ptr<XSQLDA, SqldaDeleter>;

SqldaPtr allocSqlda(int count)
{
    const int n = qMax(count, 1);
    auto* p = static_cast<XSQLDA*>(std::calloc(1, XSQLDA_LENGTH(n)));
    p->version = SQLDA_VERSION1;
    p->sqln = static_cast<short>(n);
    return SqldaPtr(p);
}

int baseType(const XSQLVAR& v)
{
    return v.sqltype & ~1;
}

FieldType fieldTypeOf(const XSQLVAR& v)
{
    switch (baseType(v)) {
    case SQL_SHORT:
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

double scaled(qint64 raw, short scale)
{
    return scale < 0 ? static_cast<double>(raw) / std::pow(10.0, -scale) : static_cast<double>(raw);
}

// Days between the engine's epoch (1858-11-17) and the Julian day 0.
constexpr qint64 kEpochJulianDay = 2400001;

QDateTime decodeTimestamp(const ISC_TIMESTAMP& ts)
{
    const QDate date = QDate::fromJulianDay(ts.timestamp_date + kEpochJulianDay);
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

StatementType statementTypeOf(int code)
{
    switch (code) {
    case isc_info_sql_stmt_select:
        return StatementType::Select;
    case isc_info_sql_stmt_insert:
        return StatementType::Insert;
    case isc_info_sql_stmt_update:
        return StatementType::Update;
    case isc_info_sql_stmt_delete:
        return StatementType::Delete;
    case isc_info_sql_stmt_ddl:
        return StatementType::Ddl;
    case isc_info_sql_stmt_get_segment:
        return StatementType::GetSegment;
    case isc_info_sql_stmt_put_segment:
        return StatementType::PutSegment;
    case isc_info_sql_stmt_exec_procedure:
        return StatementType::ExecProcedure;
    case isc_info_sql_stmt_start_trans:
        return StatementType::StartTransaction;
    case isc_info_sql_stmt_commit:
        return StatementType::Commit;
    case isc_info_sql_stmt_rollback:
        return StatementType::Rollback;
    case isc_info_sql_stmt_select_for_upd:
        return StatementType::SelectForUpdate;
    case isc_info_sql_stmt_set_generator:
        return StatementType::SetGenerator;
    case isc_info_sql_stmt_savepoint:
        return StatementType::SavePoint;
    default:
        return StatementType::Unknown;
    }
}

} // namespace

struct Statement::Impl
{
    isc_stmt_handle handle = 0;
    bool prepared = false;
    StatementType type = StatementType::Unknown;
    SqldaPtr in;
    SqldaPtr out;
    std::vector<std::vector<char>> inData;
    std::vector<short> inNull;
    std::vector<std::vector<char>> outData;
    std::vector<short> outNull;
    std::vector<ColumnInfo> columns;
    QHash<QString, int> columnByName;
};

Statement::Statement(Database& database) : database_(database), d(std::make_unique<Impl>())
{
    database_.addStatement(this);
}

Statement::~Statement()
{
    release();
    database_.removeStatement(this);
}

void Statement::setSql(const QString& sql)
{
    if (sql == sql_)
        return;
    unprepare();
    sql_ = sql;
    values_.clear();
}

bool Statement::isPrepared() const
{
    return d->prepared;
}

void Statement::release()
{
    close();
    database_.transaction().removeClient(this);
    if (d->handle && database_.isOpen()) {
        ISC_STATUS_ARRAY status;
        isc_dsql_free_statement(status, &d->handle, DSQL_drop);
    }
    d->handle = 0;
    d->prepared = false;
}

void Statement::unprepare()
{
    close();
    if (d->handle && database_.isOpen()) {
        ISC_STATUS_ARRAY status;
        isc_dsql_free_statement(status, &d->handle, DSQL_drop);
    }
    d->handle = 0;
    d->prepared = false;
    d->columns.clear();
    d->columnByName.clear();
}

void Statement::prepare()
{
    if (d->prepared)
        return;
    if (!database_.isOpen())
        throw DatabaseError(QStringLiteral("La base de datos no está abierta."),
                            QStringLiteral("Statement::prepare"), sql_);
    Transaction& tr = database_.transaction();
    tr.startIfNeeded();

    QString text = sql_;
    positionalNames_.clear();
    if (paramCheck_) {
        PositionalSql positional = toPositional(sql_);
        text = positional.sql;
        positionalNames_ = positional.names;
    }
    const QByteArray bytes = toLatin1Checked(text, QStringLiteral("SQL"));

    ISC_STATUS_ARRAY status;
    auto fail = [&](const char* where) {
        const DatabaseError error =
            DatabaseError::fromStatus(status, QString::fromLatin1(where), sql_);
        unprepare();
        throw error;
    };
    if (isc_dsql_allocate_statement(status, database_.handlePtr(), &d->handle))
        fail("Statement::prepare");
    d->out = allocSqlda(20);
    if (isc_dsql_prepare(status, tr.handlePtr(), &d->handle, 0, bytes.constData(), kDialect,
                         d->out.get()))
        fail("Statement::prepare");
    if (d->out->sqld > d->out->sqln) {
        d->out = allocSqlda(d->out->sqld);
        if (isc_dsql_describe(status, &d->handle, kDialect, d->out.get()))
            fail("Statement::prepare");
    }
    d->in = allocSqlda(qMax(1, static_cast<int>(positionalNames_.size())));
    if (isc_dsql_describe_bind(status, &d->handle, kDialect, d->in.get()))
        fail("Statement::prepare");
    if (d->in->sqld > d->in->sqln) {
        d->in = allocSqlda(d->in->sqld);
        if (isc_dsql_describe_bind(status, &d->handle, kDialect, d->in.get()))
            fail("Statement::prepare");
    }
    if (d->in->sqld != positionalNames_.size()) {
        // Positional '?' markers written by hand would leave values unbound.
        const DatabaseError error(QStringLiteral("La sentencia tiene parámetros sin nombre."),
                                  QStringLiteral("Statement::prepare"), sql_);
        unprepare();
        throw error;
    }

    // Statement type.
    static const char item[] = {isc_info_sql_stmt_type};
    char info[16];
    if (isc_dsql_sql_info(status, &d->handle, sizeof item, item, sizeof info, info))
        fail("Statement::prepare");
    const short len = static_cast<short>(isc_vax_integer(info + 1, 2));
    d->type = statementTypeOf(static_cast<int>(isc_vax_integer(info + 3, len)));

    // Output buffers and column descriptions.
    const int n = d->out->sqld;
    d->outData.assign(n, {});
    d->outNull.assign(n, 0);
    d->columns.clear();
    d->columnByName.clear();
    for (int i = 0; i < n; ++i) {
        XSQLVAR& v = d->out->sqlvar[i];
        int size = v.sqllen;
        if (baseType(v) == SQL_VARYING)
            size += 2;
        d->outData[i].assign(static_cast<size_t>(size) + 8, 0);
        v.sqldata = d->outData[i].data();
        v.sqlind = &d->outNull[i];
        v.sqltype |= 1;

        ColumnInfo c;
        c.name = QString::fromLatin1(v.aliasname, v.aliasname_length);
        c.column = QString::fromLatin1(v.sqlname, v.sqlname_length);
        c.relation = QString::fromLatin1(v.relname, v.relname_length);
        c.type = fieldTypeOf(v);
        c.size = (c.type == FieldType::String) ? v.sqllen : 0;
        c.scale = v.sqlscale;
        c.nullable = true;
        d->columnByName.insert(c.name.toUpper(), i);
        d->columns.push_back(c);
    }
    d->prepared = true;
}

void Statement::requirePrepared()
{
    if (!d->prepared)
        prepare();
}

StatementType Statement::type()
{
    requirePrepared();
    return d->type;
}

QStringList Statement::paramNames()
{
    requirePrepared();
    QStringList unique;
    for (const QString& name : positionalNames_) {
        if (!unique.contains(name))
            unique.append(name);
    }
    return unique;
}

bool Statement::hasParam(const QString& name)
{
    requirePrepared();
    return positionalNames_.contains(name.toUpper());
}

void Statement::setParam(const QString& name, const QVariant& value)
{
    if (!hasParam(name))
        throw DatabaseError(QStringLiteral("Parámetro \"%1\" no encontrado.").arg(name),
                            QStringLiteral("Statement::setParam"), sql_);
    values_.insert(name.toUpper(), value);
}

QVariant Statement::param(const QString& name) const
{
    return values_.value(name.toUpper());
}

void Statement::clearParams()
{
    values_.clear();
}

namespace {

// Writes a blob in segments and returns its id.
ISC_QUAD writeBlob(Database& db, Transaction& tr, const QByteArray& bytes, const QString& sql)
{
    ISC_STATUS_ARRAY status;
    isc_blob_handle blob = 0;
    ISC_QUAD id{};
    if (isc_create_blob2(status, db.handlePtr(), tr.handlePtr(), &blob, &id, 0, nullptr))
        throw DatabaseError::fromStatus(status, QStringLiteral("Statement::writeBlob"), sql);
    for (qsizetype offset = 0; offset < bytes.size(); offset += kSegment) {
        const auto len =
            static_cast<unsigned short>(qMin<qsizetype>(kSegment, bytes.size() - offset));
        if (isc_put_segment(status, &blob, len, bytes.constData() + offset)) {
            const DatabaseError error =
                DatabaseError::fromStatus(status, QStringLiteral("Statement::writeBlob"), sql);
            isc_cancel_blob(status, &blob);
            throw error;
        }
    }
    if (isc_close_blob(status, &blob))
        throw DatabaseError::fromStatus(status, QStringLiteral("Statement::writeBlob"), sql);
    return id;
}

QByteArray readBlob(Database& db, Transaction& tr, ISC_QUAD id, const QString& sql)
{
    ISC_STATUS_ARRAY status;
    isc_blob_handle blob = 0;
    if (isc_open_blob2(status, db.handlePtr(), tr.handlePtr(), &blob, &id, 0, nullptr))
        throw DatabaseError::fromStatus(status, QStringLiteral("Statement::readBlob"), sql);
    QByteArray bytes;
    char buffer[kSegment];
    for (;;) {
        unsigned short got = 0;
        const ISC_STATUS rc = isc_get_segment(status, &blob, &got, sizeof buffer, buffer);
        if (rc == 0 || status[1] == isc_segment) {
            bytes.append(buffer, got);
            continue;
        }
        if (status[1] == isc_segstr_eof)
            break;
        const DatabaseError error =
            DatabaseError::fromStatus(status, QStringLiteral("Statement::readBlob"), sql);
        isc_close_blob(status, &blob);
        throw error;
    }
    isc_close_blob(status, &blob);
    return bytes;
}

template <typename T> void put(std::vector<char>& buffer, XSQLVAR& v, short type, const T& value)
{
    buffer.assign(sizeof(T), 0);
    std::memcpy(buffer.data(), &value, sizeof(T));
    v.sqltype = static_cast<short>(type | 1);
    v.sqllen = sizeof(T);
    v.sqlscale = 0;
    v.sqldata = buffer.data();
}

void putText(std::vector<char>& buffer, XSQLVAR& v, const QByteArray& bytes, const QString& name)
{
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

void Statement::bindParams()
{
    const int n = d->in->sqld;
    // The description is rewritten by each bind (types follow the values), so
    // describe again to learn which markers are blobs.
    ISC_STATUS_ARRAY status;
    if (isc_dsql_describe_bind(status, &d->handle, kDialect, d->in.get()))
        throw DatabaseError::fromStatus(status, QStringLiteral("Statement::execute"), sql_);
    d->inData.assign(n, {});
    d->inNull.assign(n, 0);
    Transaction& tr = database_.transaction();
    for (int i = 0; i < n; ++i) {
        XSQLVAR& v = d->in->sqlvar[i];
        const QString& name = positionalNames_.at(i);
        const QVariant value = values_.value(name);
        std::vector<char>& buffer = d->inData[i];
        v.sqlind = &d->inNull[i];
        if (!value.isValid() || value.isNull()) {
            d->inNull[i] = -1;
            v.sqltype |= 1;
            buffer.assign(static_cast<size_t>(qMax<int>(v.sqllen, 8)) + 2, 0);
            v.sqldata = buffer.data();
            continue;
        }
        if (baseType(v) == SQL_BLOB) {
            const QByteArray bytes = value.typeId() == QMetaType::QByteArray
                                         ? value.toByteArray()
                                         : toLatin1Checked(value.toString(), name);
            put(buffer, v, SQL_BLOB, writeBlob(database_, tr, bytes, sql_));
            continue;
        }
        switch (value.typeId()) {
        case QMetaType::Bool:
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::Short:
        case QMetaType::UShort:
        case QMetaType::Char:
        case QMetaType::SChar:
        case QMetaType::UChar:
            put(buffer, v, SQL_LONG, static_cast<ISC_LONG>(value.toInt()));
            break;
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
        case QMetaType::Long:
        case QMetaType::ULong: {
            const qint64 x = value.toLongLong();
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
            put(buffer, v, SQL_TIMESTAMP,
                encodeTimestamp(QDateTime(QDate(1899, 12, 30), value.toTime())));
            break;
        case QMetaType::QByteArray:
            putText(buffer, v, value.toByteArray(), name);
            break;
        default:
            putText(buffer, v, toLatin1Checked(value.toString(), name), name);
            break;
        }
    }
}

void Statement::execute()
{
    requirePrepared();
    close();
    Transaction& tr = database_.transaction();
    tr.startIfNeeded();
    if (d->in->sqld > 0)
        bindParams();
    XSQLDA* in = d->in->sqld > 0 ? d->in.get() : nullptr;
    ISC_STATUS_ARRAY status;
    if (d->type == StatementType::Select || d->type == StatementType::SelectForUpdate) {
        if (isc_dsql_execute(status, tr.handlePtr(), &d->handle, kDialect, in))
            throw DatabaseError::fromStatus(status, QStringLiteral("Statement::execute"), sql_);
        cursorOpen_ = true;
        tr.addClient(this);
        return;
    }
    XSQLDA* out = d->out->sqld > 0 ? d->out.get() : nullptr;
    if (isc_dsql_execute2(status, tr.handlePtr(), &d->handle, kDialect, in, out))
        throw DatabaseError::fromStatus(status, QStringLiteral("Statement::execute"), sql_);
}

bool Statement::fetch()
{
    if (!cursorOpen_)
        return false;
    ISC_STATUS_ARRAY status;
    const ISC_STATUS rc = isc_dsql_fetch(status, &d->handle, kDialect, d->out.get());
    if (rc == 100) {
        close();
        return false;
    }
    if (rc != 0) {
        const DatabaseError error =
            DatabaseError::fromStatus(status, QStringLiteral("Statement::fetch"), sql_);
        close();
        throw error;
    }
    return true;
}

void Statement::close()
{
    if (!cursorOpen_)
        return;
    cursorOpen_ = false;
    database_.transaction().removeClient(this);
    if (d->handle && database_.isOpen()) {
        ISC_STATUS_ARRAY status;
        isc_dsql_free_statement(status, &d->handle, DSQL_close);
    }
}

int Statement::columnCount()
{
    requirePrepared();
    return static_cast<int>(d->columns.size());
}

const ColumnInfo& Statement::column(int index)
{
    requirePrepared();
    return d->columns.at(static_cast<size_t>(index));
}

int Statement::columnIndex(const QString& name)
{
    requirePrepared();
    return d->columnByName.value(name.toUpper(), -1);
}

QVariant Statement::valueByName(const QString& name)
{
    const int i = columnIndex(name);
    if (i < 0)
        throw DatabaseError(QStringLiteral("Columna \"%1\" no encontrada.").arg(name),
                            QStringLiteral("Statement::value"), sql_);
    return value(i);
}

QVariant Statement::value(int index) const
{
    const XSQLVAR& v = d->out->sqlvar[index];
    if (*v.sqlind < 0)
        return {};
    const char* p = v.sqldata;
    switch (baseType(v)) {
    case SQL_VARYING: {
        short len;
        std::memcpy(&len, p, 2);
        return QString::fromLatin1(p + 2, len);
    }
    case SQL_TEXT: {
        int len = v.sqllen;
        while (len > 0 && p[len - 1] == ' ')
            --len;
        return QString::fromLatin1(p, len);
    }
    case SQL_SHORT: {
        short x;
        std::memcpy(&x, p, sizeof x);
        return v.sqlscale < 0 ? QVariant(scaled(x, v.sqlscale)) : QVariant(static_cast<int>(x));
    }
    case SQL_LONG: {
        ISC_LONG x;
        std::memcpy(&x, p, sizeof x);
        return v.sqlscale < 0 ? QVariant(scaled(x, v.sqlscale)) : QVariant(static_cast<int>(x));
    }
    case SQL_INT64: {
        ISC_INT64 x;
        std::memcpy(&x, p, sizeof x);
        return v.sqlscale < 0 ? QVariant(scaled(x, v.sqlscale))
                              : QVariant(static_cast<qlonglong>(x));
    }
    case SQL_FLOAT: {
        float x;
        std::memcpy(&x, p, sizeof x);
        return static_cast<double>(x);
    }
    case SQL_DOUBLE:
    case SQL_D_FLOAT: {
        double x;
        std::memcpy(&x, p, sizeof x);
        return x;
    }
    case SQL_TIMESTAMP: {
        ISC_TIMESTAMP ts;
        std::memcpy(&ts, p, sizeof ts);
        return decodeTimestamp(ts);
    }
    case SQL_TYPE_DATE: {
        ISC_DATE date;
        std::memcpy(&date, p, sizeof date);
        return QDateTime(QDate::fromJulianDay(date + kEpochJulianDay), QTime(0, 0));
    }
    case SQL_TYPE_TIME: {
        ISC_TIME time;
        std::memcpy(&time, p, sizeof time);
        return QTime::fromMSecsSinceStartOfDay(static_cast<int>(time / 10));
    }
    case SQL_BOOLEAN:
        return *p != 0;
    case SQL_BLOB: {
        ISC_QUAD id;
        std::memcpy(&id, p, sizeof id);
        const QByteArray bytes = readBlob(database_, database_.transaction(), id, sql_);
        if (v.sqlsubtype == 1)
            return QString::fromLatin1(bytes);
        return bytes;
    }
    default:
        return {};
    }
}

qint64 Statement::rowsAffected()
{
    if (!d->prepared)
        return 0;
    static const char item[] = {isc_info_sql_records};
    char info[64];
    ISC_STATUS_ARRAY status;
    if (isc_dsql_sql_info(status, &d->handle, sizeof item, item, sizeof info, info))
        throw DatabaseError::fromStatus(status, QStringLiteral("Statement::rowsAffected"), sql_);
    if (info[0] != isc_info_sql_records)
        return 0;
    qint64 inserted = 0, updated = 0, deleted = 0, selected = 0;
    const char* p = info + 3;
    while (*p != isc_info_end) {
        const char code = *p++;
        const short len = static_cast<short>(isc_vax_integer(p, 2));
        p += 2;
        const qint64 count = isc_vax_integer(p, len);
        p += len;
        switch (code) {
        case isc_info_req_insert_count:
            inserted = count;
            break;
        case isc_info_req_update_count:
            updated = count;
            break;
        case isc_info_req_delete_count:
            deleted = count;
            break;
        case isc_info_req_select_count:
            selected = count;
            break;
        default:
            break;
        }
    }
    switch (d->type) {
    case StatementType::Insert:
        return inserted;
    case StatementType::Update:
        return updated;
    case StatementType::Delete:
        return deleted;
    case StatementType::Select:
        return selected;
    default:
        return inserted + updated + deleted;
    }
}

} // namespace db
