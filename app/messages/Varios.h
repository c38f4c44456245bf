#pragma once

#include "Presentador.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <exception>
#include <functional>
#include <memory>
#include <stdexcept>

class QWidget;

namespace db {
class Query;
}

// ---------------------------------------------------------------------------
// Messages. Every one is modal and goes through the presenter.

// The notice window with the caption "Aviso"; true when closed with OK.
bool MensajeAviso(const QString& texto);
bool MensajeAvisoTitulo(const QString& titulo, const QString& texto);
// The error window with the caption "Aviso" (or the given one), then the
// system beep. Kind not 0 starts on Cancel: the yes/no question of the
// operations that change data. True when closed with OK.
bool MensajeAvisoError(const QString& textoCorto, const QString& textoLargo, int tipo);
bool MensajeAvisoErrorTitulo(const QString& titulo, const QString& textoCorto,
                             const QString& textoLargo, int tipo);
// The confirmation window; true on OK. A window that cannot be shown answers
// false: a failure is never consent.
bool ConfirmarProceso(const QString& titulo, const QString& pregunta);
bool ConfirmarProcesoOpciones(const QString& titulo, const QString& texto,
                              const QString& textoAceptar, const QString& textoCancelar, int icono,
                              bool mostrarTextoExtra, const QString& textoExtra,
                              TAlineacion alineacion, bool imagenesOrdenacion);
// One masked line of input; the text when closed with OK, "" otherwise.
QString PedirTexto(const QString& titulo, const QString& etiqueta, const QString& textoInicial);
// The notice window with a picture by type (1 question, 2 and 4 warning, 3
// error, any other the note) and Cancel only when `botones` is 2.
bool MensajeTipo(const QString& titulo, const QString& texto, int tipo, int botones);
// Discards the object, then "Error General" with the exception's message.
void ErrorGeneral(const std::exception& e, std::unique_ptr<QObject> descartar = nullptr);

// ---------------------------------------------------------------------------
// Error reporting.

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

// ---------------------------------------------------------------------------
// Shared utilities.

// A value of the executable's version strings ("FileVersion", "Comments",
// "FileDescription"); empty, after a plain message, when the file carries none.
QString LeerInfoVersion(const QString& ejecutable, const QString& nombre);
// "a.b.c.d" for the program's executable; empty for any other file.
QString VersionFichero(const QString& ejecutable);
// The manual "Manuales/M54_MANUAL_LEGAJARIO.pdf" of the program folder at a
// page (from 1, as text) in the program's own viewer window.
void MostrarAyuda(const QString& pagina);
QString RutaManual();
// Linux has no working-set trim to ask for; kept so callers read as before.
void LiberarMemoria();
// The count statement that proves a rewritten query runs: "SELECT COUNT(*) AS
// CUENTA", then the query's lines from its FROM clause, without its ORDER BY.
QStringList SentenciaCuenta(const QStringList& lineas);
// Runs that count with the query's parameter values on the query's connection;
// true, or a report and the silent abort.
bool ComprobarConsulta(db::Query& consulta);
// The printed-form copy file of the program folder.
QString RutaFotocopiaTemporal();

// ---------------------------------------------------------------------------
// Window navigation of the main window's container.

// Back navigation: the embedded window goes (out of the stack, destroyed) and
// the one below it on the stack is shown again.
void IrAtras(QWidget* ventana);
// The main window's close query with the proposed answer: every embedded
// window is destroyed; false only when that failed.
bool CerrarVentanasHijas(bool puedeCerrar);
// Asks the main window to close once the current event is over; the close
// query and the shutdown then run as for a click on its close box.
void CerrarAplicacion();
// The open-windows menu at the cursor, for windows other than the main one.
void MostrarMenuVentanas();
