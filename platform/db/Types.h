#pragma once

#include <QString>

namespace db {

enum class FieldType
{
    Unknown,
    SmallInt,
    Integer,
    Int64,
    Double,
    String,
    DateTime,
    Blob,
    Memo,
    Boolean
};

enum class StatementType
{
    Unknown,
    Select,
    Insert,
    Update,
    Delete,
    Ddl,
    GetSegment,
    PutSegment,
    ExecProcedure,
    StartTransaction,
    Commit,
    Rollback,
    SelectForUpdate,
    SetGenerator,
    SavePoint
};

// What the engine says of one column of a statement's result.
struct ColumnInfo
{
    QString name;     // the alias, as a dataset names its field
    QString column;   // the column of the table, empty for expressions
    QString relation; // the table, empty for expressions
    FieldType type = FieldType::Unknown;
    int size = 0;  // characters of a text column
    int scale = 0; // decimal scale of an exact numeric, <= 0
    bool nullable = true;

    QString origin() const
    {
        return relation.isEmpty() ? QString() : relation + QLatin1Char('.') + column;
    }
};

} // namespace db
