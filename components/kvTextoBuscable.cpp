/*
 * Builds the search windows' messages: the notice for a character that cannot be searched, naming
 * the label when one is given, and a field's title taken from the grid lines.
 */
#include "kvTextoBuscable.h"

QString TextoCaracterNoBuscable(const QString& etiqueta, const QString& caracter)
{
    const QString donde =
        etiqueta.isEmpty() ? QString() : QStringLiteral(" escrito en \"%1\"").arg(etiqueta);
    return QStringLiteral("\t\n\t\nNo se puede buscar el carácter \"%1\"%2: la base de datos no "
                          "admite ese carácter.\t\n\t\nCámbielo o bórrelo y vuelva a buscar.")
        .arg(caracter, donde);
}

QString TituloDeCampo(const QStringList& lineasRejilla, const QString& campo)
{
    // Only the part after the last dot is matched, so "CLI.NOMBRE" looks for "NOMBRE". A line with
    // an empty title is passed over, so a later line can still give one.
    const QString nombre = campo.section(QLatin1Char('.'), -1).trimmed();
    for (const QString& linea : lineasRejilla)
        if (linea.section(QLatin1Char('\t'), 0, 0).trimmed().compare(nombre, Qt::CaseInsensitive) ==
            0) {
            const QString titulo = linea.section(QLatin1Char('\t'), 2).trimmed();
            if (!titulo.isEmpty())
                return titulo;
        }
    return nombre;
}
