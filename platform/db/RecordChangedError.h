#pragma once

#include "DatabaseError.h"

namespace db {

// A modify or delete that found no row holding what the edit started from:
// another connection changed or deleted it since it was read. Nothing was
// written.
class RecordChangedError : public DatabaseError
{
public:
    using DatabaseError::DatabaseError;
};

} // namespace db
