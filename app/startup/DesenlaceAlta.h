#pragma once

#include <QString>
#include <QStringList>

// What an unattended filing tells its caller depends only on how far the
// commit of its record got:
//   not sent   - not filed: 128 + n for a signal, 1 for an error, with
//                kTextoNoArchivado and the reason;
//   sent, no answer - status 1 with kTextoAltaDudosa and the reason; the copy,
//                its temporary twin and the "DN" row all stay, so that the
//                next filing's cleaner decides by the rows;
//   answered   - filed: status 0, whatever comes after.
// The state is kept where a signal handler can read it.
enum class TEstadoAlta : int
{
    SinEnviar = 0,
    CommitEnviado = 1,
    Comprometida = 2
};

inline constexpr char kTextoNoArchivado[] = "No se ha archivado el documento: ";
inline constexpr char kTextoAltaDudosa[] =
    "No consta que se haya archivado el documento; puede que sí se haya archivado: ";
inline constexpr char kTextoArchivadoPeroDespues[] = "El documento se ha archivado, pero después: ";
inline constexpr char kTextoSenalRecibida[] = "se ha recibido la señal ";
inline constexpr char kTextoConexionPerdida[] = "se ha perdido la conexión con el servidor.";

void FijarEstadoAlta(TEstadoAlta estado) noexcept;
// Async-signal-safe.
TEstadoAlta EstadoAlta() noexcept;

// The run is an unattended filing: a signal's end follows the outcome above.
void MarcarAltaDesatendida() noexcept;
// Async-signal-safe.
bool EsAltaDesatendida() noexcept;

// The exit status of a run ended by signal `senal`; async-signal-safe.
int CodigoSalidaPorSenal(int senal) noexcept;

// What an entry sheet says of its filing when the program must end in the
// middle of it, with `motivo`: a commit sent with no answer may have filed it;
// a new record still open was not filed; a filing whose commit was answered,
// while its sheet is still open, is filed, and what became of the marking of
// its source document is said. Empty when no filing is under way.
QString DesenlaceAltaInterrumpida(bool registroNuevoAbierto, const QString& motivo);

// A clerk's filing from the post of its first record until its sheet closes:
// the commits and the marking of the source document met in between are what
// DesenlaceAltaInterrumpida tells. A filing of several files names each one,
// `ficheros` in the order they are filed. Opening again starts afresh.
void AbrirAltaEnPantalla(bool conMarca, const QStringList& ficheros = {});
void CerrarAltaEnPantalla();
bool AltaEnPantallaAbierta();
// How far the commit of the record filed last from the open sheet got;
// SinEnviar when none is open.
TEstadoAlta EstadoAltaEnPantalla();
// The file at the head of a several-files filing is filed; the next is up.
void AnotarFicheroArchivado();

// How far the marking of the source document got.
enum class TMarcaOrigen
{
    NoDebida,  // nothing to mark, or done with before the filing
    Pendiente, // due, not started
    EnCurso,   // its statement under way, nothing committed
    Enviada,   // its commit sent, no answer yet
    Hecha,
    Fallida
};
void FijarMarcaOrigen(TMarcaOrigen marca);
TMarcaOrigen MarcaOrigen();

// At the moment the connection is lost: what happens after it (a record
// cancelled, a later insert) no longer changes the filing's outcome, except
// for a marking that still runs on another connection.
void CongelarAltaEnPantalla();
// Nothing under way, nothing frozen: a new run (tests start several).
void ReiniciarAltaEnPantalla();

inline constexpr char kTextoMarcaHecha[] =
    "El documento de origen se ha marcado en la base de datos del programa.";
inline constexpr char kTextoMarcaFallida[] =
    "El documento se ha archivado, pero no se ha podido marcar el documento de origen en la "
    "base de datos del programa.";
inline constexpr char kTextoMarcaDudosa[] =
    "No consta que se haya marcado el documento de origen en la base de datos del programa; "
    "puede que sí se haya marcado.";
