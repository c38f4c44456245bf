#include "Latin1.h"

#include "DatabaseError.h"

namespace db {

QByteArray toLatin1Checked(const QString& text, const QString& what)
{
    for (const QChar c : text) {
        if (c.unicode() > 0xFF) {
            throw DatabaseError(
                QStringLiteral("El valor de \"%1\" contiene el carácter \"%2\", que no se puede "
                               "guardar en la base de datos (juego de caracteres ISO8859_1).")
                    .arg(what, QString(c)),
                what);
        }
    }
    return text.toLatin1();
}

} // namespace db
