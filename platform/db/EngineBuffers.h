#pragma once

// Conversion between the engine's statement buffers (XSQLDA, XSQLVAR) and
// QVariant values. Only the data layer's own units include this header: it
// brings in the client library's declarations.

#include "Types.h"

#include <QByteArray>
#include <QString>
#include <QVariant>
#include <cstdlib>
#include <functional>
#include <ibase.h>
#include <memory>
#include <vector>

namespace db::engine {

struct SqldaDeleter
{
    void operator()(XSQLDA* p) const { std::free(p); }
};
using SqldaPtr = std::unique_ptr<XSQLDA, SqldaDeleter>;

// A descriptor area for `count` variables (at least one).
SqldaPtr allocSqlda(int count);

int baseType(const XSQLVAR& v);
FieldType fieldTypeOf(const XSQLVAR& v);

// What the engine says of an output column. Read it before bindOutput(), which
// marks every column nullable for the fetch.
ColumnInfo describeColumn(const XSQLVAR& v);
// Points an output column at a buffer of its own and a null indicator.
void bindOutput(XSQLVAR& v, std::vector<char>& buffer, short& nullIndicator);

// The value of a fetched column; a blob's bytes come through `readBlob`.
using BlobReader = std::function<QByteArray(const ISC_QUAD&)>;
QVariant decodeValue(const XSQLVAR& v, const BlobReader& readBlob);

// Input variables. Each sets the variable's type to what the value holds; the
// engine converts it to the parameter's own type. `name` names the parameter
// in errors.
void encodeNull(XSQLVAR& v, std::vector<char>& buffer, short& nullIndicator);
void encodeBlobId(XSQLVAR& v, std::vector<char>& buffer, const ISC_QUAD& id);
void encodeValue(XSQLVAR& v, std::vector<char>& buffer, const QVariant& value, const QString& name);

} // namespace db::engine
