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
// A failure of a database operation. A server that is not running, or a
// connection to it lost during work, ends the program after its window; every
// other error, the data layer's included,
// goes to TratarExcepcion (the lock-conflict text for a lock conflict, the
// general notice for the rest) and ends the operation with the silent abort.
// Never returns normally.
[[noreturn]] void TratarErrorBaseDatos(const std::exception& e);

// The session's passwords, masked whole where a connection parameter carries
// one (a parameter's value otherwise ends at a blank, ';' or ','); `textos` is
// asked for them at each report, so that it always gives the current ones.
// Reports mask the passwords of connection parameters and statements only,
// never a password that ordinary text happens to hold.
void EstablecerTextosOcultos(std::function<QStringList()> textos);

// How the program ends after the server-not-running message; tests replace
// it, and each call starts a run afresh (a lost connection is told again).
// Null restores the default: once the notices the clerk had on screen are
// closed, the texts of the end go to standard error and the process ends at
// once with status 1, without returning to any event loop or running exit()'s
// handlers; no further window opens.
void EstablecerFinPrograma(std::function<void(int)> fin);

// From now on a connection lost under any call is told, once, even where the
// caller swallows the error or shows it its own way: the server-not-running
// window once the event under way is done (or at once when the error reaches
// TratarErrorBaseDatos), then the outcome of a filing under way (nothing when
// empty), then the end. `alPerder` is called at the moment of the loss, to
// take what the filing had come to; the function it gives back is called
// when the loss is told, for the text. Tests call it afresh for each program
// they start.
void VigilarConexionPerdida(std::function<std::function<QString()>()> alPerder);
// A lost connection has been noted in this run: the end is on its way, and
// what the outcome tells needs no window of its own.
bool ConexionPerdidaAnotada();

// "Legajario.ini" of the program folder: the installation's settings.
QString RutaConfiguracionPrograma();
