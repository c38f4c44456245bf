#pragma once

#include <QObject>
#include <QPointer>
#include <functional>

namespace db {

class DataSet;
class Field;

// How controls and grids see a dataset: the dataset tells its sources what
// changed, and a source with autoEdit puts the dataset into edit mode when a
// control starts changing a value.
class DataSource : public QObject
{
    Q_OBJECT

public:
    explicit DataSource(QObject* parent = nullptr);
    ~DataSource() override;

    void setDataSet(DataSet* dataSet);
    DataSet* dataSet() const;
    bool autoEdit() const { return autoEdit_; }
    void setAutoEdit(bool on) { autoEdit_ = on; }
    // Puts the dataset into edit mode when autoEdit allows; true when editing.
    bool edit();

Q_SIGNALS:
    void dataSetChanged();                // rows or fields changed: reload everything
    void recordChanged(db::Field* field); // a value of the current record (null: all)
    void stateChanged();
    void scrolled(); // the current record moved
    void rowsFetched(int first, int count);
    void updateRecordRequested(); // controls write what they hold into the fields

private:
    QPointer<DataSet> dataSet_;
    bool autoEdit_ = true;
};

// Binds one single-field editor to a field through a data source. The editor
// reloads on dataChanged(), calls edit() before changing, setModified() when
// the user changed it, and writes its value in updateData when asked.
class FieldLink : public QObject
{
    Q_OBJECT

public:
    explicit FieldLink(QObject* parent = nullptr);

    void setDataSource(DataSource* source);
    DataSource* dataSource() const { return source_; }
    void setFieldName(const QString& name);
    QString fieldName() const { return fieldName_; }
    Field* field() const;
    bool isActive() const;
    bool isEditing() const;
    bool canModify() const;
    bool edit();
    void setModified() { modified_ = true; }
    bool isModified() const { return modified_; }
    // Writes the editor's value into the field now (on leaving the editor).
    void updateRecord();

    std::function<void(Field&)> updateData;
    // Runs first whenever the record is updated: an editor whose shown text
    // is not yet its value settles it here, and may throw to refuse it.
    std::function<void()> commitPending;

Q_SIGNALS:
    void dataChanged();
    void editingChanged();
    void activeChanged();

private:
    void reconnect();

    QPointer<DataSource> source_;
    QString fieldName_;
    bool modified_ = false;
    QList<QMetaObject::Connection> connections_;
};

} // namespace db
