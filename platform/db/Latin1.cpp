#include "Latin1.h"

#include "DatabaseError.h"

namespace db {

void checkLatin1(const QString& text, const QString& what)
{
    // By code points: a character beyond the 16-bit range is shown whole, not
    // as half of its surrogate pair.
    for (const char32_t c : text.toUcs4()) {
        if (c > 0xFF) {
            throw DatabaseError(
                QStringLiteral("El valor de \"%1\" contiene el carácter \"%2\", que no se puede "
                               "guardar en la base de datos (juego de caracteres ISO8859_1).")
                    .arg(what, QString::fromUcs4(&c, 1)),
                what);
        }
    }
}

QByteArray toLatin1Checked(const QString& text, const QString& what)
{
    checkLatin1(text, what);
    return text.toLatin1();
}

} // namespace db
