/*
 * Relays a dataset's notices to the controls bound to it, and binds single-field editors to a
 * field by name. A DataSource registers itself with its dataset in setDataSet() and unregisters in
 * setDataSet() and the destructor. A FieldLink looks its field up through the source on each call,
 * so it follows a field list rebuilt by a reopen. reconnect() replaces all of the link's
 * connections whenever its source changes.
 */
#include "DataSource.h"

#include "DataSet.h"

namespace db {

DataSource::DataSource(QObject* parent) : QObject(parent) {}

DataSet* DataSource::dataSet() const
{
    return dataSet_;
}

DataSource::~DataSource()
{
    // Unregistering keeps the dataset from notifying a source that no longer exists.
    if (dataSet_)
        dataSet_->removeDataSource(this);
}

void DataSource::setDataSet(DataSet* dataSet)
{
    // Setting the same dataset again neither re-registers nor signals.
    if (dataSet_ == dataSet)
        return;
    if (dataSet_)
        dataSet_->removeDataSource(this);
    dataSet_ = dataSet;
    if (dataSet_)
        dataSet_->addDataSource(this);
    // Both signals go out even for a null dataset, so links and models clear what they show.
    Q_EMIT stateChanged();
    Q_EMIT dataSetChanged();
}

bool DataSource::edit()
{
    if (!dataSet_ || !dataSet_->isActive())
        return false;
    // Only Browse is moved into Edit. The result reports the actual state, so it is false when
    // autoEdit is off and the dataset is not already editing.
    if (!dataSet_->isEditing() && autoEdit_ && dataSet_->state() == DataSetState::Browse)
        dataSet_->edit();
    return dataSet_->isEditing();
}

FieldLink::FieldLink(QObject* parent) : QObject(parent) {}

void FieldLink::setDataSource(DataSource* source)
{
    if (source_ == source)
        return;
    source_ = source;
    reconnect();
}

void FieldLink::setFieldName(const QString& name)
{
    fieldName_ = name;
    Q_EMIT dataChanged();
}

Field* FieldLink::field() const
{
    if (!source_ || !source_->dataSet() || fieldName_.isEmpty())
        return nullptr;
    return source_->dataSet()->findField(fieldName_);
}

bool FieldLink::isActive() const
{
    return source_ && source_->dataSet() && source_->dataSet()->isActive();
}

bool FieldLink::isEditing() const
{
    return isActive() && source_->dataSet()->isEditing();
}

bool FieldLink::canModify() const
{
    Field* f = field();
    // An editor may change only a writable field of an active dataset whose canModify() allows it.
    return f && !f->isReadOnly() && isActive() && source_->dataSet()->canModify();
}

bool FieldLink::edit()
{
    if (!canModify())
        return false;
    return source_->edit();
}

void FieldLink::updateRecord()
{
    // commitPending runs even for an unmodified editor. If it throws, modified_ stays set and
    // nothing is written.
    if (commitPending)
        commitPending();
    if (!modified_)
        return;
    Field* f = field();
    // Outside Edit or Insert the change is dropped, yet the flag is still cleared.
    if (f && updateData && isEditing())
        updateData(*f);
    modified_ = false;
}

void FieldLink::reconnect()
{
    for (const auto& c : connections_)
        disconnect(c);
    connections_.clear();
    if (source_) {
        connections_.append(connect(source_, &DataSource::dataSetChanged, this, [this] {
            // A new dataset or a scroll discards the unsaved flag, because the editor reloads from
            // the record now current.
            modified_ = false;
            Q_EMIT dataChanged();
        }));
        connections_.append(connect(source_, &DataSource::scrolled, this, [this] {
            modified_ = false;
            Q_EMIT dataChanged();
        }));
        connections_.append(connect(source_, &DataSource::recordChanged, this, [this](Field* f) {
            // A null field means every value of the record changed.
            if (!f || f == field())
                Q_EMIT dataChanged();
        }));
        connections_.append(connect(source_, &DataSource::stateChanged, this, [this] {
            Q_EMIT editingChanged();
            Q_EMIT activeChanged();
        }));
        connections_.append(
            connect(source_, &DataSource::updateRecordRequested, this, &FieldLink::updateRecord));
    }
    // These are emitted even without a source, so the editor shows itself empty and inactive.
    Q_EMIT activeChanged();
    Q_EMIT dataChanged();
}

} // namespace db
