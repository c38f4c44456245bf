#pragma once

#include <QString>
#include <QValidator>

namespace db {
class Field;
}

// What an edit box accepts for a number field.
enum class TipoNumero
{
    Ninguno, // any text
    Entero,  // digits, after an optional leading minus
    Decimal  // digits and one decimal separator, after an optional leading minus
};

TipoNumero TipoNumeroDe(const db::Field* campo);

// The system's decimal separator (the default locale's).
QChar SeparadorDecimal();

// The text an editor starts from: the field's text, without the thousands
// separators a locale may put in, so that it can be typed over and read back.
QString TextoEdicion(const db::Field& campo);

// Lets through only what can be part of a number of its type. Both "." and ","
// become the system decimal separator; a second separator, a letter or any
// other character is refused, never turned into a separator.
class TkvValidadorNumero : public QValidator
{
    Q_OBJECT

public:
    explicit TkvValidadorNumero(QObject* parent = nullptr) : QValidator(parent) {}

    TipoNumero Tipo() const { return tipo_; }
    void setTipo(TipoNumero tipo) { tipo_ = tipo; }

    State validate(QString& texto, int& posicion) const override;

private:
    TipoNumero tipo_ = TipoNumero::Ninguno;
};
