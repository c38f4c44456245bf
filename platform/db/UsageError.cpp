#include "UsageError.h"

namespace db {

UsageError::UsageError(const QString& message, const QString& context, const QString& sql)
    : std::logic_error(message.toStdString()), message_(message), context_(context), sql_(sql)
{
}

} // namespace db
