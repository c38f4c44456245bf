#pragma once

#include "DataSet.h"

namespace db {

// The dataset interface over rows held in memory. Its fields are declared
// with addField(); closing empties it.
class MemoryDataSet : public DataSet
{
    Q_OBJECT

public:
    explicit MemoryDataSet(QObject* parent = nullptr);

    void emptyTable();

protected:
    void openCursor() override;
    bool fetchRow(QVector<QVariant>&) override { return false; }
    void closeCursor() override {}
    void internalPost(const Record&, const Record*, bool) override {}
    void internalDelete(const Record&) override {}
    // The rows are the data: there is nothing to read again.
    void reloadRows() override {}
};

} // namespace db
