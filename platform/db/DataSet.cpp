/*
 * Implements an in-memory record set fed by a cursor. Rows are fetched in chunks into a vector of
 * Records, each with its own id that serves as bookmark, and calculated and lookup fields are
 * filled as each row arrives. Navigation, insert/edit/post/cancel and delete move a current index
 * and switch among Browse, Edit, Insert and CalcFields states. Edits are staged in an edit buffer
 * beside a copy of the old values. Reading goes through openCursor, fetchRow and closeCursor, and
 * writes go through internalPost and internalDelete. Each change is announced to the attached
 * DataSources; while controls are disabled, notices are held back and sent as one summary on
 * re-enable.
 */
#include "DataSet.h"

#include "DataSource.h"
#include "DatabaseError.h"
#include "UsageError.h"
#include "ZeroDate.h"

#include <QScopeGuard>

namespace db {

namespace {

// Splits a semicolon-separated field list and trims each name, dropping empty parts: "A; B;;C"
// gives A, B, C.
QStringList splitFields(const QString& list)
{
    QStringList names;
    for (const QString& part : list.split(QLatin1Char(';'), Qt::SkipEmptyParts))
        names.append(part.trimmed());
    return names;
}

// Compares one locate key. Two nulls match, and one null never does. If either side is text, both
// are compared as strings, honouring the case and prefix options; with the partial key, a record
// value "Garcia" matches a search for "Gar". Otherwise date-times are compared, then numbers when
// both sides convert (int 5 and double 5.0 match), and last plain QVariant equality.
bool sameValue(const QVariant& a, const QVariant& b, int options)
{
    if (a.isNull() || b.isNull())
        return a.isNull() && b.isNull();
    const bool textual = a.typeId() == QMetaType::QString || b.typeId() == QMetaType::QString;
    if (textual) {
        const QString x = a.toString();
        const QString y = b.toString();
        const Qt::CaseSensitivity cs =
            (options & LocateCaseInsensitive) ? Qt::CaseInsensitive : Qt::CaseSensitive;
        if (options & LocatePartialKey)
            return x.startsWith(y, cs);
        return x.compare(y, cs) == 0;
    }
    if (a.typeId() == QMetaType::QDateTime || b.typeId() == QMetaType::QDateTime)
        return a.toDateTime() == b.toDateTime();
    bool okA = false, okB = false;
    const double x = a.toDouble(&okA);
    const double y = b.toDouble(&okB);
    if (okA && okB)
        return x == y;
    return a == b;
}

} // namespace

DataSet::DataSet(QObject* parent) : QObject(parent) {}

// Detaches the sources that are still alive, so none keeps a pointer to this dataset; QPointer
// skips the ones already destroyed.
DataSet::~DataSet()
{
    for (const QPointer<DataSource>& source : sources_) {
        if (source)
            source->setDataSet(nullptr);
    }
}

// Context shown in the errors thrown here: the object name, or the class name when no name is set.
QString DataSet::contextName() const
{
    return objectName().isEmpty() ? QString::fromLatin1(metaObject()->className()) : objectName();
}

// ---- fields --------------------------------------------------------------

Field& DataSet::newField(const QString& name, FieldType type, FieldKind kind, int size)
{
    // Names are unique regardless of case, since findField ignores case. Fields can only be added
    // while closed, because rows hold their values by field position.
    if (findField(name))
        throw UsageError(QStringLiteral("El campo \"%1\" ya existe.").arg(name), contextName());
    if (isActive())
        throw UsageError(
            QStringLiteral("No se pueden añadir campos a un conjunto de datos abierto."),
            contextName());
    fields_.push_back(std::make_unique<Field>(*this, name, type, kind, size));
    // Keeps each field's index equal to its position in fields_.
    reindexFields();
    return *fields_.back();
}

Field& DataSet::addField(const QString& name, FieldType type, int size)
{
    // Data fields go before the calculated ones.
    Field& field = newField(name, type, FieldKind::Data, size);
    // Finds the first calculated field and moves the new field, just pushed last, to that place.
    // With D1, C1 and the new D2, firstCalc stops at 1, giving D1, D2, C1. The bound fieldCount()
    // - 1 keeps the new field out of the scan; with no calculated field the move is a no-op.
    int firstCalc = 0;
    while (firstCalc < fieldCount() - 1 && !fields_[static_cast<size_t>(firstCalc)]->isCalculated())
        ++firstCalc;
    moveField(field, firstCalc);
    return field;
}

Field& DataSet::addCalculatedField(const QString& name, FieldType type, int size)
{
    // Calculated fields stay where newField puts them: at the end.
    return newField(name, type, FieldKind::Calculated, size);
}

Field& DataSet::addLookupField(const QString& name, FieldType type, int size,
                               DataSet* lookupDataSet, const QString& keyFields,
                               const QString& lookupKeyFields, const QString& lookupResultField)
{
    Field& field = newField(name, type, FieldKind::Lookup, size);
    field.setLookup(lookupDataSet, keyFields, lookupKeyFields, lookupResultField);
    return field;
}

// Linear search that ignores case and returns null when the name is absent; fieldByName throws
// instead.
Field* DataSet::findField(const QString& name) const
{
    for (const auto& field : fields_) {
        if (field->fieldName().compare(name, Qt::CaseInsensitive) == 0)
            return field.get();
    }
    return nullptr;
}

Field& DataSet::fieldByName(const QString& name) const
{
    Field* field = findField(name);
    if (!field)
        throw UsageError(QStringLiteral("Campo \"%1\" no encontrado.").arg(name), contextName());
    return *field;
}

void DataSet::reindexFields()
{
    for (size_t i = 0; i < fields_.size(); ++i)
        fields_[i]->setIndex(static_cast<int>(i));
}

QList<Field*> DataSet::fieldList() const
{
    QList<Field*> list;
    for (const auto& field : fields_)
        list.append(field.get());
    return list;
}

void DataSet::moveField(Field& field, int newIndex)
{
    const int from = field.index();
    // The target is clamped into range, so an out-of-range index moves the field to the first or
    // last place. A field without an index, or one already at the target, is left alone.
    newIndex = qBound(0, newIndex, fieldCount() - 1);
    if (from < 0 || from == newIndex)
        return;
    // Erasing and then inserting shifts the fields in between by one: moving from 3 to 1 turns A B
    // C D into A D B C.
    auto moved = std::move(fields_[static_cast<size_t>(from)]);
    fields_.erase(fields_.begin() + from);
    fields_.insert(fields_.begin() + newIndex, std::move(moved));
    reindexFields();
    // Rows hold values by field position.
    auto reorder = [&](Record& record) {
        // Only records already sized to all fields are reordered. An emptied buffer, as after
        // close or cancel, is skipped.
        if (record.size() == fieldCount())
            record.move(from, newIndex);
    };
    for (Record& row : rows_)
        reorder(row);
    reorder(editBuffer_);
    reorder(oldBuffer_);
    notifyDataSetChanged();
}

void DataSet::defineColumns(const std::vector<ColumnInfo>& columns)
{
    // Fields made for columns of an earlier open that are gone now go too.
    for (auto it = fields_.begin(); it != fields_.end();) {
        // Binds fields to the columns of a freshly opened query. Every column link is cleared
        // first. Fields auto-created for an earlier query whose column is gone are dropped, while
        // the owner's own fields stay.
        Field& f = **it;
        f.setColumnIndex(-1);
        const bool present = std::any_of(columns.begin(), columns.end(), [&](const ColumnInfo& c) {
            return c.name.compare(f.fieldName(), Qt::CaseInsensitive) == 0;
        });
        if (f.autoCreated() && !present)
            it = fields_.erase(it);
        else
            ++it;
    }
    reindexFields();
    // dataPos is where the next auto-created field goes: just after the last data field matched so
    // far, so created fields follow the column order. With owner field B and columns A, B, C, A
    // goes in at 0. B then sits at 1, so dataPos becomes 2, and C goes in at 2.
    int dataPos = 0;
    for (int i = 0; i < static_cast<int>(columns.size()); ++i) {
        const ColumnInfo& c = columns[static_cast<size_t>(i)];
        Field* field = findField(c.name);
        // A calculated or lookup field that shares a column's name is not bound to that column.
        if (field && field->kind() != FieldKind::Data)
            continue;
        if (!field) {
            fields_.insert(fields_.begin() + dataPos,
                           std::make_unique<Field>(*this, c.name, c.type, FieldKind::Data, c.size));
            field = fields_[static_cast<size_t>(dataPos)].get();
            field->setAutoCreated(true);
            reindexFields();
        }
        if (field->dataType() == FieldType::Unknown || field->autoCreated()) {
            // Keep what the owner set on the field, take the column's shape.
            if (field->size() == 0)
                field->setSize(c.size);
        }
        // A field of size zero takes the column's size; a size the owner set is kept.
        if (field->size() == 0)
            field->setSize(c.size);
        field->setColumnIndex(i);
        // A joined column or one the insert leaves to its default is not the
        // dataset's to demand; the engine's NOT NULL is, for what it writes.
        if (!c.nullable && !c.relation.isEmpty() && writesField(field->fieldName()))
            field->setRequired(true);
        // The origin is filled in only when the owner has not set one.
        if (field->origin().isEmpty())
            field->setOrigin(c.origin());
        dataPos = qMax(dataPos, field->index() + 1);
    }
    // Each data field must have found its column; a field that did not makes the open fail with
    // its name.
    for (const auto& field : fields_) {
        if (field->kind() == FieldKind::Data && field->columnIndex() < 0)
            throw UsageError(QStringLiteral("Campo \"%1\" no encontrado en la consulta.")
                                 .arg(field->fieldName()),
                             contextName());
    }
}

// ---- records -------------------------------------------------------------

Record* DataSet::activeRecord() const
{
    // Picks the record that fields read and write. In order: a row being displayed (peekTarget_),
    // then the record under calculation, then the edit buffer while editing or setting a key, and
    // otherwise the current row. Returns null when none applies.
    if (peekTarget_)
        return const_cast<Record*>(peekTarget_);
    if (calcTarget_)
        return calcTarget_;
    if (state_ == DataSetState::Edit || state_ == DataSetState::Insert ||
        state_ == DataSetState::SetKey)
        return const_cast<Record*>(&editBuffer_);
    if (cur_ >= 0 && cur_ < recordCount())
        return const_cast<Record*>(&rows_[static_cast<size_t>(cur_)]);
    return nullptr;
}

QVariant DataSet::currentValue(int fieldIndex) const
{
    const Record* record = activeRecord();
    if (!record)
        return {};
    return record->value(fieldIndex);
}

QVariant DataSet::recordValue(const Record& record, const QString& fieldName) const
{
    const Field* field = findField(fieldName);
    if (!field)
        return {};
    return record.value(field->index());
}

void DataSet::setCurrentValue(Field& field, const QVariant& value)
{
    // Inside calculateFields, writes go straight into the record under calculation, and only
    // calculated fields may be set there. No validation, notices or recalculation happen in that
    // case.
    const bool calcWrite = state_ == DataSetState::CalcFields && calcTarget_;
    if (calcWrite) {
        if (!field.isCalculated())
            throw UsageError(
                QStringLiteral("Sólo se pueden asignar campos calculados al calcular."),
                field.fieldName());
        calcTarget_->set(field.index(), value);
        return;
    }
    if (!isEditing() && state_ != DataSetState::SetKey)
        throw UsageError(QStringLiteral("El conjunto de datos no está en modo de edición."),
                         contextName() + QLatin1Char('.') + field.fieldName());
    if (field.isReadOnly())
        throw UsageError(
            QStringLiteral("El campo \"%1\" no se puede modificar.").arg(field.displayLabel()),
            contextName());
    // onValidate runs before the value is stored, so a throw from it leaves the buffer unchanged.
    // onChange runs after the calculated fields are refreshed.
    if (field.onValidate)
        field.onValidate(field);
    editBuffer_.set(field.index(), value);
    modified_ = true;
    // Recalculating after a write to a calculated field would wipe that very value, because
    // calculateFields first blanks every calculated field.
    if (!field.isCalculated())
        calculateFields(editBuffer_);
    if (field.onChange)
        field.onChange(field);
    notifyRecordChanged(&field);
}

// Writes into the edit buffer with no checks, notices or recalculation, and does nothing outside
// editing.
void DataSet::setBufferValue(Field& field, const QVariant& value)
{
    if (!isEditing())
        return;
    editBuffer_.set(field.index(), value);
}

// Maps query columns to field positions: field i takes column columnIndex(). Fields without a
// column, or whose column lies past the given values, stay null. Each call takes a fresh id from
// nextId_, so ids are not reused.
Record DataSet::makeRecord(const QVector<QVariant>& columnValues)
{
    Record record;
    record.id = nextId_++;
    record.resize(fieldCount());
    for (int i = 0; i < fieldCount(); ++i) {
        const int c = fields_[static_cast<size_t>(i)]->columnIndex();
        if (c >= 0 && c < columnValues.size())
            record.set(i, columnValues.at(c));
    }
    return record;
}

bool DataSet::hasCalculatedFields() const
{
    return std::any_of(fields_.begin(), fields_.end(),
                       [](const auto& f) { return f->isCalculated(); });
}

void DataSet::calculateFields(Record& record)
{
    if (!hasCalculatedFields())
        return;
    const DataSetState saved = state_;
    Record* savedTarget = calcTarget_;
    // Switching the state and target to CalcFields makes setCurrentValue write into this record.
    // The guard restores both even when a handler throws, so nested calls unwind correctly.
    auto restore = qScopeGuard([&] {
        state_ = saved;
        calcTarget_ = savedTarget;
    });
    calcTarget_ = &record;
    state_ = DataSetState::CalcFields;
    // Every calculated field is blanked first, so a value this pass does not set ends up null
    // rather than stale.
    for (const auto& f : fields_) {
        if (f->isCalculated())
            record.set(f->index(), QVariant());
    }
    for (const auto& f : fields_) {
        if (f->kind() != FieldKind::Lookup || !f->lookupDataSet())
            continue;
        QVariantList keys;
        // Keys are read from this record using the names in keyFields. A name with no field gives
        // a null key, which matches only a null value in the lookup set.
        for (const QString& name : splitFields(f->keyFields()))
            keys.append(recordValue(record, name));
        DataSet* lookupSet = f->lookupDataSet();
        // A closed lookup dataset leaves the value null; lookup() itself would throw on a closed
        // set.
        if (lookupSet->isActive())
            record.set(f->index(),
                       lookupSet->lookup(f->lookupKeyFields(), keys, f->lookupResultField()));
    }
    doOnCalcFields();
}

const Record* DataSet::recordAt(int row) const
{
    // Maps a display row to a record. A row being inserted shows at insertPos_, and the rows after
    // it shift down by one: with insertPos_ 2, display row 2 is the edit buffer and row 3 is
    // rows_[2]. In Edit, the current row shows the edit buffer.
    if (state_ == DataSetState::Insert) {
        if (row == insertPos_)
            return &editBuffer_;
        if (row > insertPos_)
            --row;
    } else if (state_ == DataSetState::Edit && row == cur_) {
        return &editBuffer_;
    }
    if (row < 0 || row >= recordCount())
        return nullptr;
    return &rows_[static_cast<size_t>(row)];
}

QString DataSet::displayText(int row, const Field& field) const
{
    const Record* record = recordAt(row);
    if (!record)
        return {};
    const Record* saved = peekTarget_;
    // peekTarget_ makes field.value() read this row instead of the current one; the guard restores
    // it on every return path.
    peekTarget_ = record;
    auto restore = qScopeGuard([&] { peekTarget_ = saved; });
    // What grids show: no date where the row holds the zero date.
    if (field.dataType() == FieldType::DateTime && isZeroDate(field.value()))
        return {};
    return field.displayText();
}

// ---- open and close ------------------------------------------------------

QString DataSet::readOnlyText()
{
    return QStringLiteral("No se puede modificar un conjunto de datos de sólo lectura.");
}

void DataSet::checkCanModify() const
{
    if (!canModify())
        throw UsageError(readOnlyText(), contextName());
}

void DataSet::checkActive() const
{
    if (!isActive())
        throw UsageError(QStringLiteral("El conjunto de datos está cerrado."), contextName());
}

void DataSet::open()
{
    if (isActive())
        return;
    rows_.clear();
    atEnd_ = false;
    try {
        // Order matters: the state must be Browse before fetchMore, which fetches nothing while
        // the dataset is inactive.
        doBeforeOpen();
        openCursor();
        state_ = DataSetState::Browse;
        fetchMore();
    } catch (...) {
        // Any failure leaves the dataset closed with no rows. A close error is swallowed, so the
        // exception rethrown is the open's own.
        state_ = DataSetState::Inactive;
        rows_.clear();
        try {
            closeCursor();
        } catch (const DatabaseError&) {
            // The open's own error is the one to report.
        }
        doOpenFailed();
        throw;
    }
    resetCursor();
    notifyStateChanged();
    notifyDataSetChanged();
    doAfterOpen();
    // The after-scroll step runs only when there is a row to stand on.
    if (!isEmpty())
        doAfterScroll();
}

void DataSet::resetCursor()
{
    cur_ = rows_.empty() ? -1 : 0;
    bof_ = true;
    eof_ = rows_.empty();
    modified_ = false;
}

void DataSet::close()
{
    if (!isActive())
        return;
    doBeforeClose();
    // State and buffers are cleared before closeCursor, so if it throws the dataset is already
    // marked closed.
    state_ = DataSetState::Inactive;
    modified_ = false;
    rows_.clear();
    editBuffer_ = {};
    oldBuffer_ = {};
    cur_ = -1;
    bof_ = eof_ = true;
    closeCursor();
    notifyStateChanged();
    notifyDataSetChanged();
    doAfterClose();
}

int DataSet::fetchMore(int rows)
{
    if (!isActive() || atEnd_)
        return 0;
    // Fetches up to `rows` records, or bufferChunks_ when `rows` is not positive. Returns how many
    // arrived. Once fetchRow reports the end, atEnd_ keeps later calls away from the cursor. A
    // second chunk of 50 is announced as first 50, count 50.
    const int want = rows > 0 ? rows : bufferChunks_;
    const int first = recordCount();
    QVector<QVariant> columnValues;
    int got = 0;
    while (got < want) {
        if (!fetchRow(columnValues)) {
            atEnd_ = true;
            break;
        }
        rows_.push_back(makeRecord(columnValues));
        calculateFields(rows_.back());
        rows_.back().pack();
        ++got;
    }
    if (got > 0)
        notifyRowsFetched(first, got);
    return got;
}

void DataSet::fetchAll()
{
    // Loops until a call fetches nothing, which is also what happens on a closed dataset.
    while (fetchMore() > 0) {
    }
}

// ---- navigation ----------------------------------------------------------

void DataSet::moveTo(int row)
{
    // Checks nothing; callers set bof_ and eof_ themselves.
    cur_ = row;
    notifyScrolled();
}

void DataSet::first()
{
    checkActive();
    // Any pending edit is posted or cancelled before the move.
    checkBrowseMode();
    doBeforeScroll();
    moveTo(rows_.empty() ? -1 : 0);
    bof_ = true;
    eof_ = rows_.empty();
    doAfterScroll();
}

void DataSet::last()
{
    checkActive();
    checkBrowseMode();
    doBeforeScroll();
    // Every remaining row is fetched first, since the last row is unknown until the cursor ends.
    fetchAll();
    moveTo(recordCount() - 1);
    eof_ = true;
    bof_ = rows_.empty();
    doAfterScroll();
}

int DataSet::moveBy(int distance)
{
    checkActive();
    checkBrowseMode();
    doBeforeScroll();
    // Moves up to `distance` rows, fetching more when stepping past the loaded ones, and returns
    // how many rows it moved. The end flag is set when a move is cut short: from row 8 of 10,
    // moveBy(5) stops at 9, returns 1 and leaves eof_ true. moveBy(0) only runs the scroll hooks.
    int moved = 0;
    int row = cur_;
    if (distance > 0) {
        bof_ = false;
        while (moved < distance) {
            if (row + 1 < recordCount() || fetchMore() > 0) {
                ++row;
                ++moved;
            } else {
                eof_ = true;
                break;
            }
        }
        if (moved > 0 && moved == distance)
            eof_ = false;
    } else if (distance < 0) {
        eof_ = false;
        while (moved > distance) {
            if (row > 0) {
                --row;
                --moved;
            } else {
                bof_ = true;
                break;
            }
        }
        if (moved != 0 && moved == distance)
            bof_ = false;
    }
    // An empty dataset stands at both ends whichever way it moves.
    if (rows_.empty())
        bof_ = eof_ = true;
    // No scroll notice is sent when the row did not change.
    if (row != cur_)
        moveTo(row);
    doAfterScroll();
    return moved;
}

void DataSet::setRecNo(int row)
{
    checkActive();
    // Fetches until the target row exists. A target out of reach, or the current row itself, is
    // ignored. Otherwise moveBy goes there, so the hooks and flags follow its rules.
    while (row >= recordCount() && fetchMore() > 0) {
    }
    if (row < 0 || row >= recordCount() || row == cur_)
        return;
    moveBy(row - cur_);
}

int DataSet::findRow(const QString& keyFields, const QVariantList& values, int options)
{
    // Scans loaded rows from the start, fetching more as needed, and returns the first match or
    // -1. Unknown key names throw from fieldByName. "A;B" needs exactly two values.
    const QStringList names = splitFields(keyFields);
    if (names.size() != values.size())
        throw UsageError(QStringLiteral("Número de valores de búsqueda incorrecto."),
                         contextName());
    QList<int> indexes;
    for (const QString& name : names)
        indexes.append(fieldByName(name).index());
    for (int row = 0;; ++row) {
        if (row >= recordCount() && fetchMore() == 0)
            return -1;
        const Record& record = rows_[static_cast<size_t>(row)];
        bool match = true;
        for (int k = 0; k < indexes.size() && match; ++k)
            match = sameValue(record.value(indexes[k]), values.at(k), options);
        if (match)
            return row;
    }
}

bool DataSet::locate(const QString& keyFields, const QVariantList& values, int options)
{
    checkActive();
    checkBrowseMode();
    const int row = findRow(keyFields, values, options);
    // The cursor moves only on a match; a failed locate runs no scroll hooks.
    if (row < 0)
        return false;
    doBeforeScroll();
    moveTo(row);
    bof_ = eof_ = false;
    doAfterScroll();
    return true;
}

QVariant DataSet::lookup(const QString& keyFields, const QVariantList& values,
                         const QString& resultField)
{
    checkActive();
    // Exact, case-sensitive search that does not move the cursor. No match, or an unknown result
    // field, gives a null QVariant.
    const int row = findRow(keyFields, values, 0);
    if (row < 0)
        return {};
    return recordValue(rows_[static_cast<size_t>(row)], resultField);
}

Bookmark DataSet::bookmark() const
{
    // 0 stands for "no current row", and indexOf treats 0 as matching nothing.
    if (cur_ < 0 || cur_ >= recordCount())
        return 0;
    return rows_[static_cast<size_t>(cur_)].id;
}

int DataSet::indexOf(Bookmark bookmark) const
{
    if (bookmark == 0)
        return -1;
    for (int i = 0; i < recordCount(); ++i) {
        if (rows_[static_cast<size_t>(i)].id == bookmark)
            return i;
    }
    return -1;
}

void DataSet::gotoBookmark(Bookmark bookmark)
{
    checkActive();
    checkBrowseMode();
    const int row = indexOf(bookmark);
    if (row < 0)
        throw UsageError(QStringLiteral("Registro no encontrado."), contextName());
    doBeforeScroll();
    moveTo(row);
    bof_ = eof_ = false;
    doAfterScroll();
}

// ---- editing -------------------------------------------------------------

void DataSet::updateRecord()
{
    // Asks each attached source to push its pending control edits into the buffer. It loops over a
    // copy, so a source that attaches or detaches in response does not disturb the loop.
    for (const QPointer<DataSource>& source : QList<QPointer<DataSource>>(sources_)) {
        if (source)
            Q_EMIT source->updateRecordRequested();
    }
}

void DataSet::checkBrowseMode()
{
    checkActive();
    if (!isEditing())
        return;
    // Ends a pending edit before the caller goes on: it is posted when something changed and
    // cancelled otherwise. A failing post propagates and stops the caller.
    updateRecord();
    if (modified_)
        post();
    else
        cancel();
}

void DataSet::beginInsertAppend(bool append)
{
    checkActive();
    checkCanModify();
    checkBrowseMode();
    doBeforeInsert();
    doBeforeScroll();
    // Append fetches everything so the new row lands after the true last row. Insert puts it at
    // the current row, or at 0 when there is none.
    if (append)
        fetchAll();
    insertPos_ = append ? recordCount() : qMax(cur_, 0);
    editBuffer_ = Record{};
    editBuffer_.id = nextId_++;
    editBuffer_.resize(fieldCount());
    oldBuffer_ = editBuffer_;
    state_ = DataSetState::Insert;
    notifyStateChanged();
    try {
        doOnNewRecord();
        calculateFields(editBuffer_);
    } catch (...) {
        // A new-record step that fails leaves no half-made row behind.
        state_ = DataSetState::Browse;
        insertPos_ = -1;
        editBuffer_ = {};
        oldBuffer_ = {};
        modified_ = false;
        notifyStateChanged();
        notifyDataSetChanged();
        throw;
    }
    // Values set by doOnNewRecord count as defaults, not changes. An untouched new record is
    // therefore cancelled, not posted, by checkBrowseMode.
    modified_ = false;
    notifyDataSetChanged();
    doAfterInsert();
    doAfterScroll();
}

void DataSet::insert()
{
    beginInsertAppend(false);
}

void DataSet::append()
{
    beginInsertAppend(true);
}

void DataSet::edit()
{
    if (isEditing())
        return;
    checkActive();
    // Editing an empty dataset starts an insert instead.
    if (rows_.empty()) {
        insert();
        return;
    }
    checkCanModify();
    checkBrowseMode();
    doBeforeEdit();
    if (cur_ < 0 || cur_ >= recordCount())
        throw UsageError(QStringLiteral("No hay registro actual."), contextName());
    // The current row is copied twice: editBuffer_ takes the changes, and oldBuffer_ keeps the
    // values handed to internalPost.
    editBuffer_ = rows_[static_cast<size_t>(cur_)];
    oldBuffer_ = editBuffer_;
    state_ = DataSetState::Edit;
    modified_ = false;
    notifyStateChanged();
    notifyRecordChanged(nullptr);
    doAfterEdit();
}

void DataSet::checkRequiredFields()
{
    // Only data fields are checked. A string longer than its size fails: 12 characters in a
    // size-10 field gives "(12 caracteres; caben 10)". Size 0 means no limit.
    for (const auto& field : fields_) {
        if (field->kind() != FieldKind::Data)
            continue;
        const QVariant v = editBuffer_.value(field->index());
        if (field->isRequired() && v.isNull())
            throw DatabaseError(
                QStringLiteral("El campo '%1' debe tener un valor.").arg(field->displayLabel()),
                contextName());
        if (field->dataType() == FieldType::String && !v.isNull()) {
            const QString text = v.toString();
            if (field->size() > 0 && text.size() > field->size())
                throw DatabaseError(QStringLiteral("El valor del campo '%1' es demasiado largo "
                                                   "(%2 caracteres; caben %3).")
                                        .arg(field->displayLabel())
                                        .arg(text.size())
                                        .arg(field->size()),
                                    contextName());
        }
    }
}

void DataSet::post()
{
    // doOnPostError runs for any failure in the post steps, and the error then goes on unchanged.
    try {
        postSteps();
    } catch (...) {
        doOnPostError();
        throw;
    }
}

void DataSet::postSteps()
{
    checkActive();
    // updateRecord comes first so control edits reach the buffer, which also makes post a no-op in
    // Browse. The second editing check covers a before-post step that ended the edit.
    updateRecord();
    if (!isEditing())
        return;
    doBeforePost();
    if (!isEditing())
        return; // the before-post step cancelled
    checkRequiredFields();
    const bool inserting = state_ == DataSetState::Insert;
    // Inserts pass no old values; edits pass the copy taken in edit().
    internalPost(editBuffer_, inserting ? nullptr : &oldBuffer_, inserting);
    calculateFields(editBuffer_);
    if (inserting) {
        // A new row goes in at insertPos_, clamped to the current row count; an edited row
        // replaces the current one.
        insertPos_ = qBound(0, insertPos_, recordCount());
        rows_.insert(rows_.begin() + insertPos_, editBuffer_);
        cur_ = insertPos_;
    } else {
        rows_[static_cast<size_t>(cur_)] = editBuffer_;
    }
    rows_[static_cast<size_t>(cur_)].pack();
    state_ = DataSetState::Browse;
    modified_ = false;
    bof_ = eof_ = false;
    insertPos_ = -1;
    notifyStateChanged();
    notifyDataSetChanged();
    doAfterPost();
}

void DataSet::cancel()
{
    if (!isEditing())
        return;
    doBeforeCancel();
    // doBeforeCancel may itself have ended the edit.
    if (!isEditing())
        return;
    state_ = DataSetState::Browse;
    modified_ = false;
    insertPos_ = -1;
    editBuffer_ = {};
    oldBuffer_ = {};
    // cur_ is pulled back to the last row if it stands past the end.
    if (cur_ >= recordCount())
        cur_ = recordCount() - 1;
    notifyStateChanged();
    notifyDataSetChanged();
    doAfterCancel();
}

void DataSet::remove()
{
    checkActive();
    // While inserting or setting a key, delete just cancels, because that record is not in rows_.
    if (state_ == DataSetState::Insert || state_ == DataSetState::SetKey) {
        cancel();
        return;
    }
    if (rows_.empty() || cur_ < 0)
        throw UsageError(
            QStringLiteral("No se puede realizar esta operación en un conjunto de datos vacío."),
            contextName());
    checkCanModify();
    updateRecord();
    doBeforeDelete();
    doBeforeScroll();
    // What an edit changed is discarded: the row goes.
    if (state_ == DataSetState::Edit) {
        state_ = DataSetState::Browse;
        modified_ = false;
    }
    internalDelete(rows_[static_cast<size_t>(cur_)]);
    rows_.erase(rows_.begin() + cur_);
    // The cursor lands on the row that followed the deleted one, or on the new last row, or -1
    // when no rows remain.
    if (cur_ >= recordCount())
        cur_ = recordCount() - 1;
    eof_ = rows_.empty();
    if (rows_.empty())
        bof_ = true;
    state_ = DataSetState::Browse;
    notifyStateChanged();
    notifyDataSetChanged();
    doAfterDelete();
    doAfterScroll();
}

void DataSet::refresh()
{
    checkActive();
    checkBrowseMode();
    doBeforeRefresh();
    reloadRows();
    notifyDataSetChanged();
    doAfterRefresh();
}

void DataSet::reloadRows()
{
    // Reruns the query and tries to return to the same row number, fetching until it exists; with
    // fewer rows it lands on the last. A failed reopen leaves the dataset closed, with no rows.
    const int row = cur_;
    rows_.clear();
    atEnd_ = false;
    closeCursor();
    try {
        openCursor();
        fetchMore();
    } catch (...) {
        state_ = DataSetState::Inactive;
        rows_.clear();
        notifyStateChanged();
        notifyDataSetChanged();
        throw;
    }
    while (row >= recordCount() && fetchMore() > 0) {
    }
    cur_ = rows_.empty() ? -1 : qBound(0, row, recordCount() - 1);
    bof_ = cur_ <= 0;
    eof_ = rows_.empty();
}

void DataSet::refreshRecord()
{
    checkActive();
    // Only the current row is reread, and only outside editing; with no current row nothing
    // happens.
    if (cur_ < 0 || cur_ >= recordCount() || isEditing())
        return;
    Record& record = rows_[static_cast<size_t>(cur_)];
    internalRefresh(record);
    calculateFields(record);
    record.pack();
    notifyRecordChanged(nullptr);
}

void DataSet::discardCurrentRecord()
{
    // Drops the current row from memory only: no internalDelete and no hooks. An edit is ended
    // without clearing the buffers.
    if (isEditing()) {
        state_ = DataSetState::Browse;
        modified_ = false;
        insertPos_ = -1;
        notifyStateChanged();
    }
    if (cur_ < 0 || cur_ >= recordCount())
        return;
    rows_.erase(rows_.begin() + cur_);
    if (cur_ >= recordCount())
        cur_ = recordCount() - 1;
    eof_ = rows_.empty();
    if (rows_.empty())
        bof_ = true;
    notifyDataSetChanged();
}

void DataSet::internalPost(const Record&, const Record*, bool)
{
    // As written here, internalPost and internalDelete throw the read-only error, and
    // internalRefresh does nothing.
    throw UsageError(readOnlyText(), contextName());
}

void DataSet::internalDelete(const Record&)
{
    throw UsageError(readOnlyText(), contextName());
}

void DataSet::internalRefresh(Record&) {}

// ---- controls ------------------------------------------------------------

void DataSet::disableControls()
{
    // Calls nest. Only the first records the current record's identity, and only the matching last
    // enableControls acts on it.
    if (disableCount_++ == 0)
        disabledOn_ = currentIdentity();
}

// Controls that come back on another record hear of it as of a move: the
// moves made while they were off told nobody.
void DataSet::enableControls()
{
    // Extra enable calls are ignored once the count reaches zero.
    if (disableCount_ == 0 || --disableCount_ > 0)
        return;
    const bool moved = movedFrom(disabledOn_);
    disabledOn_ = {};
    // All notices held back are replaced by one state notice and one dataset notice.
    if (changedWhileDisabled_) {
        changedWhileDisabled_ = false;
        notifyStateChanged();
        notifyDataSetChanged();
    }
    if (moved)
        notifyScrolled();
}

DataSet::RecordIdentity DataSet::currentIdentity() const
{
    // Bookmark plus the data-field values of the current row, or empty (bookmark 0) when closed or
    // with no current row. The values let movedFrom recognise the same row after a reload has
    // given it a new id.
    if (!isActive() || cur_ < 0 || cur_ >= recordCount())
        return {};
    const Record& record = rows_[static_cast<size_t>(cur_)];
    RecordIdentity identity{record.id, {}};
    for (const auto& field : fields_) {
        if (field->kind() == FieldKind::Data)
            identity.values.insert(field->fieldName(), record.value(field->index()));
    }
    return identity;
}

// A new row being inserted is no move, as with the controls on.
bool DataSet::movedFrom(const RecordIdentity& identity) const
{
    // There is no move when there is no current row now, or when it is the same record by id. A
    // different id whose old bookmark bookmarkValid accepts is a move; otherwise, rows with equal
    // data values count as the same row.
    if (state_ == DataSetState::Insert)
        return false;
    const RecordIdentity now = currentIdentity();
    if (now.bookmark == 0 || now.bookmark == identity.bookmark)
        return false;
    if (bookmarkValid(identity.bookmark))
        return true;
    return now.values != identity.values;
}

void DataSet::addDataSource(DataSource* source)
{
    if (!sources_.contains(source))
        sources_.append(source);
}

void DataSet::removeDataSource(DataSource* source)
{
    sources_.removeAll(source);
}

template <typename F> static void forEachSource(const QList<QPointer<DataSource>>& sources, F f)
{
    // Loops over a copy and skips destroyed sources, so handlers may attach or detach sources
    // without disturbing the loop.
    for (const QPointer<DataSource>& source : QList<QPointer<DataSource>>(sources)) {
        if (source)
            f(source.data());
    }
}

bool DataSet::deferNotice()
{
    // While controls are disabled, a notice is swallowed and only remembered; enableControls sends
    // the summary.
    if (!controlsDisabled())
        return false;
    changedWhileDisabled_ = true;
    return true;
}

void DataSet::notifyDataSetChanged()
{
    if (!deferNotice())
        forEachSource(sources_, [](DataSource* s) { Q_EMIT s->dataSetChanged(); });
}

void DataSet::notifyRecordChanged(Field* field)
{
    if (!deferNotice())
        forEachSource(sources_, [field](DataSource* s) { Q_EMIT s->recordChanged(field); });
}

void DataSet::notifyStateChanged()
{
    if (!deferNotice())
        forEachSource(sources_, [](DataSource* s) { Q_EMIT s->stateChanged(); });
}

void DataSet::notifyScrolled()
{
    if (!deferNotice())
        forEachSource(sources_, [](DataSource* s) { Q_EMIT s->scrolled(); });
}

void DataSet::notifyRowsFetched(int first, int count)
{
    if (!deferNotice())
        forEachSource(sources_, [=](DataSource* s) { Q_EMIT s->rowsFetched(first, count); });
}

} // namespace db
