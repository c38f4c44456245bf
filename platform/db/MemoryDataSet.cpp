/*
 * Opens by declaring one column per Data-kind field, in field order; emptyTable closes and reopens
 * an active set to drop its rows and leaves an inactive one alone.
 */
#include "MemoryDataSet.h"

namespace db {

MemoryDataSet::MemoryDataSet(QObject* parent) : DataSet(parent) {}

void MemoryDataSet::openCursor()
{
    // Each declared data field is its own column.
    std::vector<ColumnInfo> columns;
    for (Field* field : fieldList()) {
        if (field->kind() != FieldKind::Data)
            continue;
        ColumnInfo c;
        c.name = field->fieldName();
        c.type = field->dataType();
        c.size = field->size();
        columns.push_back(c);
    }
    defineColumns(columns);
}

void MemoryDataSet::emptyTable()
{
    if (!isActive())
        return;
    close();
    open();
}

} // namespace db
