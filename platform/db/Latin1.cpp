/*
 * Finds the first UTF-16 unit above 0xFF and widens it to a whole surrogate pair when one starts
 * there. It then builds a Spanish message that names the value. checkLatin1 throws DatabaseError
 * with that message and `what`, and toLatin1Checked converts only after the check passes.
 */
#include "Latin1.h"

#include "DatabaseError.h"

namespace db {

qsizetype nonLatin1At(const QString& text)
{
    for (qsizetype i = 0; i < text.size(); ++i)
        if (text.at(i).unicode() > 0xFF)
            return i;
    return -1;
}

QString nonLatin1Character(const QString& text)
{
    const qsizetype i = nonLatin1At(text);
    if (i < 0)
        return {};
    // A high surrogate with no low half after it is returned alone.
    const bool pair =
        text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate();
    return text.mid(i, pair ? 2 : 1);
}

QString nonLatin1Message(const QString& what, const QString& character)
{
    return QStringLiteral("El valor de \"%1\" contiene el carácter \"%2\", que no se puede "
                          "guardar en la base de datos (juego de caracteres ISO8859_1).")
        .arg(what, character);
}

void checkLatin1(const QString& text, const QString& what)
{
    const QString character = nonLatin1Character(text);
    if (!character.isEmpty())
        throw DatabaseError(nonLatin1Message(what, character), what);
}

QByteArray toLatin1Checked(const QString& text, const QString& what)
{
    checkLatin1(text, what);
    return text.toLatin1();
}

} // namespace db
