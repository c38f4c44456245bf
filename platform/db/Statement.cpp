/*
 * Wraps one engine statement handle through its whole life. prepare() starts the transaction if
 * needed and, with the check on, translates ":Name" markers to positional ones. It then allocates
 * and describes the handle, sizes the input and output descriptor areas and binds one output
 * buffer per column. execute() binds values from the name-keyed map in marker order, then either
 * opens a cursor or runs once; fetch() and value() read rows out of the bound buffers. Most calls
 * prepare on demand, so setSql, setParam, execute is enough, and an open cursor registers the
 * statement with its transaction so the transaction's end closes it.
 */
#include "Statement.h"

#include "Database.h"
#include "DatabaseError.h"
#include "EngineBuffers.h"
#include "Latin1.h"
#include "NamedParams.h"
#include "UsageError.h"

namespace db {

using engine::SqldaPtr;

namespace {

// Every prepare, describe, execute and fetch passes this dialect, so statements are parsed with
// dialect 1 rules.
constexpr unsigned short kDialect = 1;
// Blob chunk size for both writing and reading; it fits the unsigned short length the segment
// calls take.
constexpr int kSegment = 32768;

// Maps the engine's statement-type code; any code not listed becomes Unknown, which execute() runs
// as a non-select.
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
    // Zero while no engine handle exists; unprepare and release set it back to zero, so allocation
    // always starts from zero.
    isc_stmt_handle handle = 0;
    bool prepared = false;
    StatementType type = StatementType::Unknown;
    SqldaPtr in;
    SqldaPtr out;
    // One buffer per input marker, refilled by every bindParams; the input descriptor's data
    // pointers point into these.
    std::vector<std::vector<char>> inData;
    std::vector<short> inNull;
    // The output descriptor's data and null-indicator pointers are aimed at these slots by
    // prepare, so they must not be resized until the next prepare.
    std::vector<std::vector<char>> outData;
    std::vector<short> outNull;
    std::vector<ColumnInfo> columns;
    // Upper-cased column name to index; with duplicate names the later column wins, because insert
    // overwrites.
    QHash<QString, int> columnByName;
};

Statement::Statement(Database& database) : Statement(database, database.transaction()) {}

Statement::Statement(Database& database, Transaction& transaction)
    : database_(database), transaction_(transaction), d(std::make_unique<Impl>())
{
    // Registering lets the database reach this statement, for instance to call release() when the
    // connection closes.
    database_.addStatement(this);
}

Statement::~Statement()
{
    release();
    database_.removeStatement(this);
}

void Statement::setSql(const QString& sql)
{
    // Setting the same text keeps the prepared handle and the bound values; any other text drops
    // both.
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
    transaction_.removeClient(this);
    // The handle is freed only while the connection is open; otherwise it is just forgotten.
    // Unlike unprepare, release also leaves the transaction's client list and keeps the column
    // descriptions.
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
    // DSQL_drop frees the handle entirely, whereas close() uses DSQL_close, which only ends the
    // cursor.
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
        throw UsageError(QStringLiteral("La base de datos no está abierta."),
                         QStringLiteral("Statement::prepare"), sql_);
    Transaction& tr = transaction_;
    // isc_dsql_prepare needs a transaction handle, so the transaction must be running first.
    tr.startIfNeeded();

    QString text = sql_;
    positionalNames_.clear();
    // With the check off the text goes to the engine unchanged and no names are recorded, so the
    // marker-count test below expects zero markers.
    if (paramCheck_) {
        PositionalSql positional = toPositional(sql_);
        text = positional.sql;
        positionalNames_ = positional.names;
    }
    const QByteArray bytes = toLatin1Checked(text, QStringLiteral("SQL"));

    ISC_STATUS_ARRAY status;
    // The error is built from the status first; then the partly made handle is dropped, so the
    // next prepare starts again from handle zero.
    auto fail = [&](const char* where) {
        const DatabaseError error =
            DatabaseError::fromStatus(status, QString::fromLatin1(where), sql_);
        unprepare();
        throw error;
    };
    if (isc_dsql_allocate_statement(status, database_.handlePtr(), &d->handle))
        fail("Statement::prepare");
    // The first guess is 20 columns; when the engine reports more (sqld > sqln, say 25), the area
    // is reallocated to 25 and described again.
    d->out = engine::allocSqlda(20);
    if (isc_dsql_prepare(status, tr.handlePtr(), &d->handle, 0, bytes.constData(), kDialect,
                         d->out.get()))
        fail("Statement::prepare");
    if (d->out->sqld > d->out->sqln) {
        d->out = engine::allocSqlda(d->out->sqld);
        if (isc_dsql_describe(status, &d->handle, kDialect, d->out.get()))
            fail("Statement::prepare");
    }
    // One input slot per recorded marker, at least one, since an area with no slots cannot be
    // allocated.
    d->in = engine::allocSqlda(qMax(1, static_cast<int>(positionalNames_.size())));
    if (isc_dsql_describe_bind(status, &d->handle, kDialect, d->in.get()))
        fail("Statement::prepare");
    if (d->in->sqld > d->in->sqln) {
        d->in = engine::allocSqlda(d->in->sqld);
        if (isc_dsql_describe_bind(status, &d->handle, kDialect, d->in.get()))
            fail("Statement::prepare");
    }
    // Each engine marker must match one recorded name, because bindParams looks up the value of
    // marker i through positionalNames_[i].
    if (d->in->sqld != positionalNames_.size()) {
        // Positional '?' markers written by hand would leave values unbound.
        const UsageError error(QStringLiteral("La sentencia tiene parámetros sin nombre."),
                               QStringLiteral("Statement::prepare"), sql_);
        unprepare();
        throw error;
    }

    // Statement type.
    static const char item[] = {isc_info_sql_stmt_type};
    char info[16];
    if (isc_dsql_sql_info(status, &d->handle, sizeof item, item, sizeof info, info))
        fail("Statement::prepare");
    // The reply is the item byte, a two-byte little-endian length, then the value of that many
    // bytes, so the type code starts at offset 3.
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
        const ColumnInfo c = engine::describeColumn(v);
        // Points the descriptor's data and null pointers at outData[i] and outNull[i], so every
        // fetch or execute2 lands there.
        engine::bindOutput(v, d->outData[i], d->outNull[i]);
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
    // positionalNames_ holds one entry per marker, so ":A ... :B ... :A" gives A, B, A, which is
    // reduced here to A, B.
    for (const QString& name : positionalNames_) {
        if (!unique.contains(name))
            unique.append(name);
    }
    return unique;
}

bool Statement::hasParam(const QString& name)
{
    requirePrepared();
    // The given name is upper-cased to match the upper-cased recorded names, so lookup ignores
    // letter case.
    return positionalNames_.contains(name.toUpper());
}

void Statement::setParam(const QString& name, const QVariant& value)
{
    // hasParam prepares the statement, so setting a value needs an open database; an unknown name
    // throws rather than being stored.
    if (!hasParam(name))
        throw UsageError(QStringLiteral("Parámetro \"%1\" no encontrado.").arg(name),
                         QStringLiteral("Statement::setParam"), sql_);
    // Stored once under the upper-cased name, so every marker that repeats the name gets this
    // value.
    values_.insert(name.toUpper(), value);
}

QVariant Statement::param(const QString& name) const
{
    // Does not prepare; a name never set gives an invalid QVariant, which bindParams sends as
    // NULL.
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
    // The blob is created in the statement's transaction, so it only becomes visible together with
    // the row that stores its id.
    ISC_STATUS_ARRAY status;
    isc_blob_handle blob = 0;
    ISC_QUAD id{};
    if (isc_create_blob2(status, db.handlePtr(), tr.handlePtr(), &blob, &id, 0, nullptr))
        throw DatabaseError::fromStatus(status, QStringLiteral("Statement::writeBlob"), sql);
    // Writes full segments until the tail; 70000 bytes go out as 32768, 32768 and 4464. An empty
    // array writes no segment and yields an empty blob.
    for (qsizetype offset = 0; offset < bytes.size(); offset += kSegment) {
        const auto len =
            static_cast<unsigned short>(qMin<qsizetype>(kSegment, bytes.size() - offset));
        if (isc_put_segment(status, &blob, len, bytes.constData() + offset)) {
            // The error is built before the cancel, because the cancel reuses and overwrites the
            // status array.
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
        // rc 0 means a whole segment was read; isc_segment means the segment was longer than the
        // buffer and `got` bytes were read with more remaining. Both append and go on, and
        // isc_segstr_eof ends the loop.
        const ISC_STATUS rc = isc_get_segment(status, &blob, &got, sizeof buffer, buffer);
        if (rc == 0 || status[1] == isc_segment) {
            bytes.append(buffer, got);
            continue;
        }
        if (status[1] == isc_segstr_eof)
            break;
        // Built before closing, since closing reuses the status array.
        const DatabaseError error =
            DatabaseError::fromStatus(status, QStringLiteral("Statement::readBlob"), sql);
        isc_close_blob(status, &blob);
        throw error;
    }
    isc_close_blob(status, &blob);
    return bytes;
}

} // namespace

void Statement::bindParams()
{
    const int n = d->in->sqld;
    // The description is rewritten by each bind (types follow the values), so
    // describe again to learn which markers are blobs.
    ISC_STATUS_ARRAY status;
    // Binding rewrites the input descriptor to match the value types, so it is described again
    // each time to see the declared blob markers.
    if (isc_dsql_describe_bind(status, &d->handle, kDialect, d->in.get()))
        throw DatabaseError::fromStatus(status, QStringLiteral("Statement::execute"), sql_);
    d->inData.assign(n, {});
    d->inNull.assign(n, 0);
    Transaction& tr = transaction_;
    for (int i = 0; i < n; ++i) {
        XSQLVAR& v = d->in->sqlvar[i];
        const QString& name = positionalNames_.at(i);
        const QVariant value = values_.value(name);
        std::vector<char>& buffer = d->inData[i];
        // Each marker's null indicator points into inNull, which lives in Impl until the next
        // bind.
        v.sqlind = &d->inNull[i];
        // An unset name and a null QVariant are both sent as SQL NULL.
        if (!value.isValid() || value.isNull()) {
            engine::encodeNull(v, buffer, d->inNull[i]);
            continue;
        }
        if (engine::baseType(v) == SQL_BLOB) {
            // A QByteArray is written byte for byte; any other value is taken as text and must fit
            // Latin-1, with the parameter name used in the error.
            const QByteArray bytes = value.typeId() == QMetaType::QByteArray
                                         ? value.toByteArray()
                                         : toLatin1Checked(value.toString(), name);
            // The blob is written before the statement runs, and only its id goes into the marker.
            engine::encodeBlobId(v, buffer, writeBlob(database_, tr, bytes, sql_));
            continue;
        }
        engine::encodeValue(v, buffer, value, name);
    }
}

void Statement::execute()
{
    requirePrepared();
    // Any cursor from an earlier run is closed first, since a handle can hold only one open
    // cursor.
    close();
    Transaction& tr = transaction_;
    tr.startIfNeeded();
    if (d->in->sqld > 0)
        bindParams();
    // A statement without markers passes no input area.
    XSQLDA* in = d->in->sqld > 0 ? d->in.get() : nullptr;
    ISC_STATUS_ARRAY status;
    if (d->type == StatementType::Select || d->type == StatementType::SelectForUpdate) {
        if (isc_dsql_execute(status, tr.handlePtr(), &d->handle, kDialect, in))
            throw DatabaseError::fromStatus(status, QStringLiteral("Statement::execute"), sql_);
        cursorOpen_ = true;
        // As a transaction client, the transaction's end calls transactionEnding(), which closes
        // this cursor.
        tr.addClient(this);
        return;
    }
    XSQLDA* out = d->out->sqld > 0 ? d->out.get() : nullptr;
    // Non-selects run in one call; a singleton result, such as procedure outputs, lands in the
    // output buffers and is read with value() without fetch().
    if (isc_dsql_execute2(status, tr.handlePtr(), &d->handle, kDialect, in, out))
        throw DatabaseError::fromStatus(status, QStringLiteral("Statement::execute"), sql_);
}

bool Statement::fetch()
{
    if (!cursorOpen_)
        return false;
    ISC_STATUS_ARRAY status;
    const ISC_STATUS rc = isc_dsql_fetch(status, &d->handle, kDialect, d->out.get());
    // The engine returns 100 when no rows remain; the cursor is then closed, so later fetches also
    // return false.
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
    // Cleared first, so close() is harmless when called again from the transaction or the
    // destructor.
    cursorOpen_ = false;
    transaction_.removeClient(this);
    if (d->handle && database_.isOpen()) {
        ISC_STATUS_ARRAY status;
        // DSQL_close ends only the cursor; the handle stays prepared for the next execute().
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
    // std::vector::at throws std::out_of_range for an index outside the columns.
    return d->columns.at(static_cast<size_t>(index));
}

int Statement::columnIndex(const QString& name)
{
    requirePrepared();
    // Ignores letter case; -1 when no column has the name.
    return d->columnByName.value(name.toUpper(), -1);
}

QVariant Statement::valueByName(const QString& name)
{
    const int i = columnIndex(name);
    if (i < 0)
        throw UsageError(QStringLiteral("Columna \"%1\" no encontrada.").arg(name),
                         QStringLiteral("Statement::value"), sql_);
    return value(i);
}

QVariant Statement::value(int index) const
{
    // Does not prepare or check the index; it decodes the current row's buffer. Blob columns are
    // read on demand in the statement's transaction.
    return engine::decodeValue(d->out->sqlvar[index], [this](const ISC_QUAD& id) {
        return readBlob(database_, transaction_, id, sql_);
    });
}

qint64 Statement::rowsAffected()
{
    // An unprepared statement has no handle to ask, so it reports 0.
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
    // The reply is the item byte and a two-byte length, then clusters of a code byte, a two-byte
    // length and a count of that length, up to isc_info_end.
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
        // Other types, such as EXECUTE PROCEDURE, report the sum; e.g. 2 inserted and 3 deleted
        // give 5.
        return inserted + updated + deleted;
    }
}

} // namespace db
