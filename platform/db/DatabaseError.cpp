/*
 * Turns engine status vectors and data-layer failures into DatabaseError values, keeping every gds
 * code so callers can test for any of them. It also routes each lost-connection error through one
 * process-wide handler. fromStatus walks the vector once for the codes and once through
 * fb_interpret for the text. It calls the handler before returning the error for its caller to
 * throw.
 */
#include "DatabaseError.h"

#include <ibase.h>

namespace db {

namespace {

// A function-local static, built on first use, so setting or testing the handler needs no ordering
// against other static initialisation.
std::function<void(const DatabaseError&)>& connectionLostHandler()
{
    static std::function<void(const DatabaseError&)> handler;
    return handler;
}

QString whatText(const QString& message, const QString& context)
{
    return context.isEmpty() ? message : context + QStringLiteral(": ") + message;
}
} // namespace

DatabaseError::DatabaseError(const QString& message, const QString& context, const QString& sql,
                             long errorCode, int sqlCode, QList<long> codes)
    : core::Error(message, whatText(message, context)), context_(context), sql_(sql),
      errorCode_(errorCode), sqlCode_(sqlCode), codes_(std::move(codes))
{
    // An error built with only an error code still answers hasCode() for that code.
    if (codes_.isEmpty() && errorCode_ != 0)
        codes_.append(errorCode_);
}

DatabaseError DatabaseError::fromStatus(const long* status, const QString& context,
                                        const QString& sql)
{
    // Collect the gds codes of the vector: pairs of (isc_arg_gds, code), with
    // string and number arguments in between.
    QList<long> codes;
    // Each entry is a kind followed by its arguments. A gds code takes one slot and is kept, a
    // counted string takes two (length and pointer), and any other kind takes one.
    for (const ISC_STATUS* p = status; *p != isc_arg_end;) {
        const ISC_STATUS kind = *p++;
        if (kind == isc_arg_gds)
            codes.append(*p++);
        else if (kind == isc_arg_cstring)
            p += 2;
        else
            ++p;
    }

    QStringList lines;
    char buffer[1024];
    const ISC_STATUS* cursor = status;
    while (fb_interpret(buffer, sizeof buffer, &cursor) > 0)
        lines.append(QString::fromLatin1(buffer));

    const int sqlCode = isc_sqlcode(status);
    const long first = codes.isEmpty() ? 0 : codes.first();
    DatabaseError error(lines.join(QLatin1Char('\n')), context, sql, first, sqlCode, codes);
    // Every engine error is built here, whichever call failed and whoever
    // catches it.
    if (error.isConnectionLost() && connectionLostHandler())
        connectionLostHandler()(error);
    return error;
}

bool DatabaseError::isLockConflict() const
{
    return hasCode(isc_lock_conflict) || hasCode(isc_update_conflict) || hasCode(isc_deadlock);
}

bool DatabaseError::isConnectionLost() const
{
    return hasCode(isc_net_read_err) || hasCode(isc_net_write_err);
}

bool isConnectionLost(const std::exception& e)
{
    const auto* error = dynamic_cast<const DatabaseError*>(&e);
    return error && error->isConnectionLost();
}

void setConnectionLostHandler(std::function<void(const DatabaseError&)> handler)
{
    connectionLostHandler() = std::move(handler);
}

} // namespace db
