#pragma once

#include <QByteArray>
#include <QString>

namespace db {

// The connections speak ISO8859_1. A character that Latin-1 cannot hold is an
// error naming `what` (a field or parameter), never a silent '?'.
// `what` names the value as the user knows it: a field's label, or else the
// parameter.
void checkLatin1(const QString& text, const QString& what);
QByteArray toLatin1Checked(const QString& text, const QString& what);
inline QString fromLatin1(const char* data, int size)
{
    return QString::fromLatin1(data, size);
}

} // namespace db
