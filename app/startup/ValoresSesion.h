#pragma once

#include <QString>
#include <QStringList>

// The process-wide values taken from the caller's command line at start and
// read everywhere. Strings are empty and numbers 0 until start-up sets them.
struct TValoresSesion
{
    int IdEmpresaAdministrador = 0;       // 1
    QString ProgramaOrigen;               // 2: "O" commercial, anything else accounting
    QString RutaBaseDatos;                // 3: module database
    QString RutaBaseDatosCopia;           //    kept for the root-folder dialog
    QString RutaBaseDatosPrograma;        // 4: caller's company database
    QString NombreUsuario;                // 5
    QString ClaveUsuario;                 // 6
    QString CodigoCuenta;                 // 8: "X" = none
    QString NombreCuenta;                 // 9: "#" for each blank
    int ModoInicio = 0;                   // 10: 1, 2, 3 or 21
    int IdDocumentoOrigen = 0;            // 11
    int IdDocumentoOrigenInicial = 0;     //    copy taken at start
    QString CodigoOrigenDocumento;        // 12: "XX" = none (or "CL")
    QString CodigoOrigenDocumentoInicial; // raw copy
    QString RutaFicheroOriginal;          // 13: "XX" = no file
    bool ModoAutomatico = false;          // 14: read by the main window and the filing event
    bool ModoAutomaticoEntrada = false;   //   the copy the entry sheet reads
    QString ClaveAdministrador;           // 15
    int IdEmpresaPrograma = 0;            // 16
    QString NumeroAsientoOrigen;          // 17
    QString RutaBaseDatosAdministracion;  // 18, optional
    QString NombreCarpetaEmpresa;         // derived
    int ModoInicioDocumentos = 0;         // derived at first show
    bool AsociandoDocumento = false;
    int IdDocumentoInsertado = 0;

    bool EsProgramaComercial() const { return ProgramaOrigen == QLatin1String("O"); }
    // Start modes 2 and 21 file a document.
    bool ModoInicioDeAlta() const { return ModoInicio == 2 || ModoInicio == 21; }
    // A filing nobody sees: the browser is never shown.
    bool AltaDesatendida() const { return ModoAutomatico && ModoInicioDeAlta(); }
};

TValoresSesion& Sesion();
// Back to the values before start-up (tests start the program afresh).
void ReiniciarSesion();
// A connection parameter in a report that carries one of the session's
// passwords (arguments 6 and 15, whatever they are at the time of the report)
// shows it masked whole.
void OcultarClavesSesion();

// The arguments the caller must give; the 18th is optional.
inline constexpr int kArgumentosNecesarios = 17;

// Takes the arguments (without the program name) into `valores`. Argument 14
// comes first, so that whatever fails later is known to be unattended; then
// fewer than 17 arguments throw ELegajario; then the rest in the caller's
// order, where an integer argument that is not one throws ELegajario at that
// point and the values read before it stay. The path of argument 13 is
// resolved as files::resolveCallerPath() does (PathError when it names two
// files).
void LeerArgumentosSesion(const QStringList& argumentos, TValoresSesion& valores);
// Argument 14 alone, into both copies of the automatic flag; false when it
// is missing or not a boolean.
void LeerModoAutomatico(const QStringList& argumentos, TValoresSesion& valores);

// Whether the command line asks for a filing nobody sees (argument 14 true,
// argument 10 2 or 21), known before anything is read or opened.
bool AltaDesatendidaPedida(const QStringList& argumentos);

// "a number (0 false, any other true) or True/False in any case"; anything
// else is not a boolean.
bool LeerBooleano(const QString& texto, bool& valor);
int LeerEntero(const QString& texto);
