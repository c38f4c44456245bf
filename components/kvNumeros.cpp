/*
 * Maps a field's data type to the kind of number an edit box accepts, finds the default locale's
 * decimal separator, builds the text an editor starts from for double fields, and filters typed
 * text. The edit text and the validator both use SeparadorDecimal, so text from TextoEdicion
 * passes the validator unchanged.
 */
#include "kvNumeros.h"

#include <QLocale>
#include <db/DataSet.h>

TipoNumero TipoNumeroDe(const db::Field* campo)
{
    if (!campo)
        return TipoNumero::Ninguno;
    switch (campo->dataType()) {
    case db::FieldType::SmallInt:
    case db::FieldType::Integer:
    case db::FieldType::Int64:
        return TipoNumero::Entero;
    case db::FieldType::Double:
        return TipoNumero::Decimal;
    default:
        return TipoNumero::Ninguno;
    }
}

QChar SeparadorDecimal()
{
    const QString punto = QLocale().decimalPoint();
    // When the locale reports an empty decimal point, '.' is used instead.
    return punto.isEmpty() ? QLatin1Char('.') : punto.at(0);
}

QString TextoEdicion(const db::Field& campo)
{
    // Fields with a text hook, fields of other types and null fields keep their own text; only
    // plain double values are reformatted.
    if (campo.onGetText || campo.dataType() != db::FieldType::Double || campo.isNull())
        return campo.text();
    QLocale local;
    local.setNumberOptions(local.numberOptions() | QLocale::OmitGroupSeparator);
    // Up to 15 significant digits without group separators, so 1234.5 becomes "1234,5" in a locale
    // whose decimal point is a comma.
    return local.toString(campo.asFloat(), 'g', 15);
}

QValidator::State TkvValidadorNumero::validate(QString& texto, int& posicion) const
{
    Q_UNUSED(posicion);
    if (tipo_ == TipoNumero::Ninguno)
        return Acceptable;
    const QChar separador = SeparadorDecimal();
    bool conSeparador = false;
    for (qsizetype i = 0; i < texto.size(); ++i) {
        const QChar c = texto.at(i);
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            continue;
        if (c == QLatin1Char('-') && i == 0)
            continue;
        const bool esSeparador = c == QLatin1Char('.') || c == QLatin1Char(',') || c == separador;
        if (tipo_ == TipoNumero::Decimal && esSeparador && !conSeparador) {
            // A "." or "," is rewritten in place to the locale separator, so "3.5" reads "3,5"
            // under a comma locale.
            texto[i] = separador;
            conSeparador = true;
            continue;
        }
        // Anything else is Invalid rather than Intermediate, so the edit is refused; empty text or
        // a lone "-" is still Acceptable.
        return Invalid;
    }
    return Acceptable;
}
