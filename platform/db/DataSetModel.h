#pragma once

#include <QAbstractTableModel>
#include <QPointer>

namespace db {

class DataSet;
class DataSource;
class Field;

// A table model over a data source: one column per visible field, one row per
// row fetched so far. Views ask for more through canFetchMore()/fetchMore(),
// so a grid shows its first screen without fetching the whole result.
class DataSetModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    explicit DataSetModel(QObject* parent = nullptr);

    void setDataSource(DataSource* source);
    DataSource* dataSource() const { return source_; }
    DataSet* dataSet() const;
    Field* fieldAt(int column) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;

    // The row of the dataset's current record, -1 when none.
    int currentRow() const;

Q_SIGNALS:
    void currentRowChanged(int row);

private:
    void rebuildColumns();
    void onRowsFetched(int first, int count);

    QPointer<DataSource> source_;
    QList<Field*> columns_;
    int rows_ = 0;
    bool fetching_ = false;
};

} // namespace db
