#pragma once

#include "Field.h"
#include "Record.h"
#include "Types.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QVariant>
#include <QVariantMap>
#include <QVector>
#include <deque>
#include <functional>
#include <memory>
#include <vector>

namespace db {

class DataSource;

enum class DataSetState
{
    Inactive,
    Browse,
    Edit,
    Insert,
    SetKey,
    CalcFields
};

enum LocateOption
{
    LocateCaseInsensitive = 1,
    LocatePartialKey = 2
};

// The abstract dataset with the semantics of a classic data-aware desktop
// framework: states, fields, a cursor over rows fetched on demand and kept for
// scrolling back, and the editing steps with their events. Each step runs a
// virtual do...() hook, whose default calls the handler the owner set; a
// subclass overrides a hook and calls the inherited one.
class DataSet : public QObject
{
    Q_OBJECT

public:
    explicit DataSet(QObject* parent = nullptr);
    ~DataSet() override;

    using Handler = std::function<void(DataSet&)>;
    Handler beforeOpen, afterOpen, beforeClose, afterClose;
    Handler beforeInsert, afterInsert, beforeEdit, afterEdit;
    Handler beforePost, afterPost, beforeCancel, afterCancel;
    Handler beforeDelete, afterDelete, beforeScroll, afterScroll;
    Handler beforeRefresh, afterRefresh;
    Handler onNewRecord, onCalcFields;
    // A post that failed, before its error goes on to the caller; it must not throw.
    Handler onPostError;

    // Fields. Fields declared before the first open stay across reopens; the
    // columns of the result that no declared field names get fields of their
    // own. Calculated and lookup fields follow the data fields.
    Field& addField(const QString& name, FieldType type, int size = 0);
    Field& addCalculatedField(const QString& name, FieldType type, int size = 0);
    Field& addLookupField(const QString& name, FieldType type, int size, DataSet* lookupDataSet,
                          const QString& keyFields, const QString& lookupKeyFields,
                          const QString& lookupResultField);
    int fieldCount() const { return static_cast<int>(fields_.size()); }
    Field& field(int index) const { return *fields_.at(static_cast<size_t>(index)); }
    Field* findField(const QString& name) const;
    Field& fieldByName(const QString& name) const;
    QList<Field*> fieldList() const;
    void moveField(Field& field, int newIndex);

    // State and cursor.
    DataSetState state() const { return state_; }
    bool isActive() const { return state_ != DataSetState::Inactive; }
    bool isEditing() const
    {
        return state_ == DataSetState::Edit || state_ == DataSetState::Insert;
    }
    void open();
    void close();
    void setActive(bool active) { active ? open() : close(); }
    bool isEmpty() const { return rows_.empty() && state_ != DataSetState::Insert; }
    int recordCount() const { return static_cast<int>(rows_.size()); } // fetched so far
    int recNo() const { return cur_; }                                 // from 0, -1 none
    bool eof() const { return eof_; }
    bool bof() const { return bof_; }
    bool allFetched() const { return !isActive() || atEnd_; }
    int bufferChunks() const { return bufferChunks_; }
    void setBufferChunks(int rows) { bufferChunks_ = qMax(1, rows); }

    void first();
    void last();
    void next() { moveBy(1); }
    void prior() { moveBy(-1); }
    int moveBy(int distance);
    void setRecNo(int row);
    bool locate(const QString& keyFields, const QVariantList& values, int options = 0);
    bool locate(const QString& keyField, const QVariant& value, int options = 0)
    {
        return locate(keyField, QVariantList{value}, options);
    }
    // The value of resultField in the first row whose keyFields hold values;
    // the cursor does not move. Null when there is no such row.
    QVariant lookup(const QString& keyFields, const QVariantList& values,
                    const QString& resultField);
    Bookmark bookmark() const;
    bool bookmarkValid(Bookmark bookmark) const { return indexOf(bookmark) >= 0; }
    void gotoBookmark(Bookmark bookmark);

    // Fetches up to `rows` more rows (a chunk when 0); returns how many came.
    int fetchMore(int rows = 0);
    void fetchAll();

    // Editing.
    void insert();
    void append();
    void edit();
    void post();
    void cancel();
    void remove(); // the classic Delete
    void refresh();
    void checkBrowseMode();
    bool isModified() const { return modified_; }
    virtual bool canModify() const { return true; }
    // Re-reads the current row from its source (the refresh statement).
    void refreshRecord();
    // Drops the current row from the rows held, without touching the source
    // (after a rollback removed it there).
    void discardCurrentRecord();

    void disableControls();
    void enableControls();
    bool controlsDisabled() const { return disableCount_ > 0; }

    // Rows by position, for grids: no cursor move and no events.
    int insertPosition() const { return state_ == DataSetState::Insert ? insertPos_ : -1; }
    const Record* recordAt(int row) const;
    QString displayText(int row, const Field& field) const;

    // Field access; used by Field.
    QVariant currentValue(int fieldIndex) const;
    void setCurrentValue(Field& field, const QVariant& value);

    void addDataSource(DataSource* source);
    void removeDataSource(DataSource* source);

protected:
    // Classic steps; each default calls its handler.
    virtual void doBeforeOpen() { call(beforeOpen); }
    virtual void doAfterOpen() { call(afterOpen); }
    virtual void doBeforeClose() { call(beforeClose); }
    virtual void doAfterClose() { call(afterClose); }
    virtual void doBeforeInsert() { call(beforeInsert); }
    virtual void doAfterInsert() { call(afterInsert); }
    virtual void doBeforeEdit() { call(beforeEdit); }
    virtual void doAfterEdit() { call(afterEdit); }
    virtual void doBeforePost() { call(beforePost); }
    virtual void doAfterPost() { call(afterPost); }
    virtual void doBeforeCancel() { call(beforeCancel); }
    virtual void doAfterCancel() { call(afterCancel); }
    virtual void doBeforeDelete() { call(beforeDelete); }
    virtual void doAfterDelete() { call(afterDelete); }
    virtual void doBeforeScroll() { call(beforeScroll); }
    virtual void doAfterScroll() { call(afterScroll); }
    virtual void doBeforeRefresh() { call(beforeRefresh); }
    virtual void doAfterRefresh() { call(afterRefresh); }
    virtual void doOnNewRecord() { call(onNewRecord); }
    virtual void doOnCalcFields() { call(onCalcFields); }
    virtual void doOnPostError() { call(onPostError); }
    // An open failed after its before-open step began: undo what it set up.
    virtual void doOpenFailed() {}

    // The source of the rows. openCursor() runs the query and calls
    // defineColumns(); fetchRow() fills the data values in column order.
    virtual void openCursor() = 0;
    virtual bool fetchRow(QVector<QVariant>& columnValues) = 0;
    virtual void closeCursor() = 0;
    virtual void internalPost(const Record& record, const Record* old, bool inserting);
    virtual void internalDelete(const Record& record);
    virtual void internalRefresh(Record& record);
    // Reads every row again from the source, keeping the position.
    virtual void reloadRows();

    // Fields for the columns of the result; a field whose column is NOT NULL in
    // its table, and which this dataset writes, becomes required.
    void defineColumns(const std::vector<ColumnInfo>& columns);
    // Whether a post writes the field (a dataset that writes nothing answers
    // true: the column's own rule is all there is to go by).
    virtual bool writesField(const QString& fieldName) const
    {
        Q_UNUSED(fieldName);
        return true;
    }
    // Sets a field of the record being edited without the checks of setValue
    // (generator values).
    void setBufferValue(Field& field, const QVariant& value);
    QVariant recordValue(const Record& record, const QString& fieldName) const;
    QString contextName() const;

private:
    void call(const Handler& handler)
    {
        if (handler)
            handler(*this);
    }
    void postSteps();
    Field& newField(const QString& name, FieldType type, FieldKind kind, int size);
    void reindexFields();
    Record* activeRecord() const;
    Record makeRecord(const QVector<QVariant>& columnValues);
    void calculateFields(Record& record);
    bool hasCalculatedFields() const;
    int indexOf(Bookmark bookmark) const;
    int findRow(const QString& keyFields, const QVariantList& values, int options);
    void beginInsertAppend(bool append);
    void checkActive() const;
    void checkCanModify() const;
    static QString readOnlyText();
    void checkRequiredFields();
    void updateRecord();
    void moveTo(int row);
    void resetCursor();

    // While controls are disabled, notices wait for enableControls().
    bool deferNotice();
    void notifyDataSetChanged();
    void notifyRecordChanged(Field* field);
    void notifyStateChanged();
    void notifyScrolled();
    void notifyRowsFetched(int first, int count);

    // The record the controls stood on when they went off: its bookmark, and
    // its data values by field name for a row read again by a reopen, whose
    // bookmark is new while the row number says nothing.
    struct RecordIdentity
    {
        Bookmark bookmark = 0;
        QVariantMap values;
    };
    RecordIdentity currentIdentity() const;
    bool movedFrom(const RecordIdentity& identity) const;

    std::vector<std::unique_ptr<Field>> fields_;
    // A deque: a long list grows without copying every row it holds at each
    // doubling, and a row fetched later does not move the earlier ones.
    std::deque<Record> rows_;
    Record editBuffer_;
    Record oldBuffer_;
    Record* calcTarget_ = nullptr;
    mutable const Record* peekTarget_ = nullptr;
    DataSetState state_ = DataSetState::Inactive;
    DataSetState savedState_ = DataSetState::Inactive;
    int cur_ = -1;
    int insertPos_ = -1;
    bool bof_ = true;
    bool eof_ = true;
    bool atEnd_ = false;
    bool modified_ = false;
    int bufferChunks_ = 1000;
    int disableCount_ = 0;
    bool changedWhileDisabled_ = false;
    RecordIdentity disabledOn_;
    Bookmark nextId_ = 1;
    QList<QPointer<DataSource>> sources_;
};

} // namespace db
