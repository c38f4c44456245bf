#pragma once

#include <QString>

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
// a new record still open was not filed. Empty when no filing is under way.
QString DesenlaceAltaInterrumpida(bool registroNuevoAbierto, const QString& motivo);
