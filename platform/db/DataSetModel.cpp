/*
 * Presents a DataSet, reached through a DataSource, as a Qt table model. setDataSource() wires the
 * source's signals. A dataSetChanged rebuilds the visible-field columns and the row count inside a
 * model reset. A rowsFetched appends rows, recordChanged repaints the current row, and scrolled
 * re-emits currentRowChanged. rows_ holds the row count last announced to the view, and every
 * later insertion starts from it.
 */
#include "DataSetModel.h"

#include "DataSet.h"
#include "DataSource.h"

namespace db {

DataSetModel::DataSetModel(QObject* parent) : QAbstractTableModel(parent) {}

void DataSetModel::setDataSource(DataSource* source)
{
    // The old source's signals must stop reaching this model before the reset swaps it.
    if (source_)
        disconnect(source_, nullptr, this, nullptr);
    beginResetModel();
    source_ = source;
    rebuildColumns();
    endResetModel();
    if (!source_)
        return;
    auto reset = [this] {
        beginResetModel();
        rebuildColumns();
        endResetModel();
    };
    connect(source_, &DataSource::dataSetChanged, this, reset);
    connect(source_, &DataSource::rowsFetched, this, &DataSetModel::onRowsFetched);
    connect(source_, &DataSource::recordChanged, this, [this](Field*) {
        const int row = currentRow();
        if (row >= 0 && row < rows_)
            Q_EMIT dataChanged(index(row, 0), index(row, qMax(0, columnCount() - 1)));
    });
    connect(source_, &DataSource::scrolled, this,
            [this] { Q_EMIT currentRowChanged(currentRow()); });
}

DataSet* DataSetModel::dataSet() const
{
    return source_ ? source_->dataSet() : nullptr;
}

void DataSetModel::rebuildColumns()
{
    columns_.clear();
    rows_ = 0;
    DataSet* ds = dataSet();
    if (!ds || !ds->isActive())
        return;
    for (Field* field : ds->fieldList()) {
        if (field->isVisible())
            columns_.append(field);
    }
    // A pending insert is a row that is not yet in the dataset's rows, so it counts once more: 40
    // fetched rows plus an insert gives 41.
    rows_ = ds->recordCount() + (ds->insertPosition() >= 0 ? 1 : 0);
}

void DataSetModel::onRowsFetched(int first, int count)
{
    DataSet* ds = dataSet();
    if (!ds)
        return;
    const int shown = ds->recordCount() + (ds->insertPosition() >= 0 ? 1 : 0);
    // Rows are appended after the last count announced. With 40 shown and 50 now, rows 40 to 49
    // are inserted. A count that did not rise announces nothing.
    if (shown <= rows_)
        return;
    beginInsertRows({}, rows_, shown - 1);
    rows_ = shown;
    endInsertRows();
}

Field* DataSetModel::fieldAt(int column) const
{
    // A column out of range, including -1 from an invalid index, gives null, so data() and
    // headerData() answer with an empty value.
    return column >= 0 && column < columns_.size() ? columns_.at(column) : nullptr;
}

int DataSetModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : rows_;
}

int DataSetModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(columns_.size());
}

QVariant DataSetModel::data(const QModelIndex& index, int role) const
{
    DataSet* ds = dataSet();
    Field* field = fieldAt(index.column());
    // The row check keeps a view from reading past the count last announced.
    if (!ds || !field || index.row() >= rows_)
        return {};
    switch (role) {
    case Qt::DisplayRole:
        return ds->displayText(index.row(), *field);
    case Qt::TextAlignmentRole:
        switch (field->dataType()) {
        case FieldType::SmallInt:
        case FieldType::Integer:
        case FieldType::Int64:
        case FieldType::Double:
            // Numeric types align right, and every other type aligns left.
            return int(Qt::AlignRight | Qt::AlignVCenter);
        default:
            return int(Qt::AlignLeft | Qt::AlignVCenter);
        }
    default:
        return {};
    }
}

QVariant DataSetModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return {};
    if (orientation == Qt::Vertical)
        return section + 1;
    Field* field = fieldAt(section);
    return field ? field->displayLabel() : QVariant();
}

bool DataSetModel::canFetchMore(const QModelIndex& parent) const
{
    DataSet* ds = dataSet();
    // More rows are offered only at the top level and only while the dataset is active with rows
    // still unread.
    return !parent.isValid() && ds && ds->isActive() && !ds->allFetched();
}

void DataSetModel::fetchMore(const QModelIndex& parent)
{
    DataSet* ds = dataSet();
    if (parent.isValid() || !ds || fetching_)
        return;
    // fetching_ makes a call that arrives while the dataset is still fetching return at once.
    fetching_ = true;
    ds->fetchMore();
    fetching_ = false;
}

int DataSetModel::currentRow() const
{
    DataSet* ds = dataSet();
    if (!ds || !ds->isActive())
        return -1;
    // While inserting, the current row is the insert position rather than recNo().
    if (ds->insertPosition() >= 0)
        return ds->insertPosition();
    return ds->recNo();
}

} // namespace db
