/*
 * Looks codes up in the file-type and origin tables: a one-letter type gives its icon, otherwise
 * -1; an origin code gives its name, otherwise empty.
 */
#include "Codigos.h"

int IconoTipoFichero(const QString& letra)
{
    if (letra.size() != 1)
        return -1;
    for (const TipoFichero& tipo : TiposFichero) {
        if (tipo.letra == letra.front())
            return tipo.icono;
    }
    return -1;
}

QString NombreOrigenDocumento(const QString& codigo)
{
    for (const OrigenDocumento& origen : OrigenesDocumento) {
        if (codigo == QLatin1StringView(origen.codigo))
            return QString::fromUtf8(origen.nombre);
    }
    return {};
}
