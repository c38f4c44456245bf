#include "Errors.h"

namespace files {

FileError::FileError(const QString& message)
    : std::runtime_error(message.toStdString()), message_(message)
{
}

} // namespace files
