#pragma once

#include <QList>
#include <QString>
#include <exception>
#include <functional>
#include <stdexcept>

// Error reporting: the reporters that the guard and the data modules hand
// failures to.

// The text a user sees for an exception: the program's, the data layer's or
// the file services' own message, else what().
QString MensajeExcepcion(const std::exception& e);

// An error of the database engine kind: a list of entries as the engine's
// client stack reported them. The program's data layer raises only
// db::DatabaseError, the client kind; nothing in the program raises this kind
// now, and TratarErrorBaseDatos keeps the engine's per-code texts for it.
struct TEntradaErrorMotor
{
    QString Mensaje;
    int Categoria = 0;
    int Codigo = 0;
    int Subcodigo = 0;
    int CodigoNativo = 0;
};

class EErrorMotorBaseDatos : public std::runtime_error
{
public:
    explicit EErrorMotorBaseDatos(QList<TEntradaErrorMotor> errores);
    const QList<TEntradaErrorMotor>& Errores() const { return errores_; }

private:
    QList<TEntradaErrorMotor> errores_;
};

// Reports an exception and ends the operation with the silent abort (EAbort);
// the abort itself is not reported. Never returns normally.
[[noreturn]] void TratarExcepcion(const std::exception& e);
// Engine-kind errors: the per-code text, then returns (the server-not-running
// code ends the program). Every other exception, db::DatabaseError included,
// goes to TratarExcepcion.
void TratarErrorBaseDatos(const std::exception& e);

// How the program ends after the server-not-running message; tests replace
// it. Null restores the default (std::exit with 1).
void EstablecerFinPrograma(std::function<void(int)> fin);

// The installation's sample account that the connection-error texts suggest:
// "Legajario.ini" of the program folder, section "Conexion", keys
// "UsuarioEjemplo" and "ClaveEjemplo". Nothing is built in; without a user the
// suggestion is left out, and the password is shown only as one "*" per
// character.
QString RutaConfiguracionPrograma();
