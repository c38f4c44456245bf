#pragma once

#include <QByteArray>
#include <QString>

namespace db {

// The connections speak ISO8859_1. A character that Latin-1 cannot hold is an
// error naming `what` (a field or parameter), never a silent '?'.
// `what` names the value as the user knows it: a field's label, or else the
// parameter.
void checkLatin1(const QString& text, const QString& what);
// Where the first character of `text` that Latin-1 cannot hold starts, -1
// when every one fits. A character is a whole code point: an emoji is one,
// not the two halves of its surrogate pair.
qsizetype nonLatin1At(const QString& text);
// That character as it was typed; empty when every one fits.
QString nonLatin1Character(const QString& text);
// The refusal of `character` in the value of `what`.
QString nonLatin1Message(const QString& what, const QString& character);
QByteArray toLatin1Checked(const QString& text, const QString& what);
inline QString fromLatin1(const char* data, int size)
{
    return QString::fromLatin1(data, size);
}

} // namespace db
