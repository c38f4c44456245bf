/*
 * Builds the error from a QString, keeping a UTF-8 copy for what().
 */
#include "Error.h"

namespace pdf {

Error::Error(const QString& message) : std::runtime_error(message.toStdString()), message_(message)
{
}

} // namespace pdf
