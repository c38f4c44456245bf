#pragma once

#include <QString>
#include <QStringList>
#include <exception>
#include <functional>

// Error reporting: the reporters that the guard and the data modules hand
// failures to.

// The text a user sees for an exception: the message of the errors that carry
// one, else what().
QString MensajeExcepcion(const std::exception& e);

// Reports an exception and ends the operation with the silent abort (EAbort);
// the abort itself is not reported. Never returns normally.
[[noreturn]] void TratarExcepcion(const std::exception& e);
// An engine error of the data layer (a db::DatabaseError with engine codes):
// the text of its case, then returns. A database that cannot be found and a
// wrong user or password have texts of their own, and a server that is not
// running ends the program after its window; every other engine error
// gets the server's text by its SQL code (duplicate key, foreign key, lock
// conflict, ...). Every other exception, the data layer's own errors included,
// goes to TratarExcepcion.
void TratarErrorBaseDatos(const std::exception& e);

// The texts no report may show (the session's passwords): `textos` is asked
// for them at each report, so that it always gives the current ones. Null:
// none besides the passwords of connection parameters and statements.
void EstablecerTextosOcultos(std::function<QStringList()> textos);

// How the program ends after the server-not-running message; tests replace
// it. Null restores the default (std::exit with 1).
void EstablecerFinPrograma(std::function<void(int)> fin);

// The installation's sample account that the connection-error texts suggest:
// "Legajario.ini" of the program folder, section "Conexion", keys
// "UsuarioEjemplo" and "ClaveEjemplo". Nothing is built in; without a user the
// suggestion is left out, and the password is shown only as one "*" per
// character.
QString RutaConfiguracionPrograma();
