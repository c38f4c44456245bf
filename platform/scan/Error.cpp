/*
 * Builds scanner errors that carry a SANE status, appends SANE's own text for that status to a
 * message, and recognises the cancelled status.
 */
#include "Error.h"

#include <sane/sane.h>

namespace scan {

Error::Error(const QString& message, int status) : core::Error(message), status_(status) {}

Error Error::fromStatus(const QString& what, int status)
{
    return Error(what + QStringLiteral(" (") + statusText(status) + QLatin1Char(')'), status);
}

bool Error::isCancelled() const
{
    return status_ == SANE_STATUS_CANCELLED;
}

QString statusText(int status)
{
    return QString::fromUtf8(sane_strstatus(static_cast<SANE_Status>(status)));
}

} // namespace scan
