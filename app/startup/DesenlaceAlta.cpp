/*
 * Tracks how far a filing's commit got and turns that into exit statuses and the message shown
 * when the program must stop mid-filing. Two sig_atomic_t globals hold the last commit state and
 * the unattended flag, so the signal-time functions only read them. The open sheet's own record
 * lives in a function-local static. FijarEstadoAlta writes both the global and the record. After
 * CongelarAltaEnPantalla snapshots the global state, opening, closing, new states and filed-file
 * notes leave the record alone until ReiniciarAltaEnPantalla, while FijarMarcaOrigen still updates
 * the marking.
 */
#include "DesenlaceAlta.h"

#include <QStringList>
#include <csignal>

namespace {

// Stored as a plain int so that a signal handler can read it; it starts as SinEnviar.
volatile std::sig_atomic_t estadoAlta = static_cast<int>(TEstadoAlta::SinEnviar);
volatile std::sig_atomic_t altaDesatendida = 0;

// The clerk's filing whose sheet is open; only the GUI thread touches it.
struct TAltaEnPantalla
{
    bool abierta = false;
    // Frozen at the loss: what follows it is the end's undoing, not the filing.
    bool congelada = false;
    TEstadoAlta estado = TEstadoAlta::SinEnviar;
    // The global state at the moment of freezing; DesenlaceAltaInterrumpida uses it instead of the
    // live global once frozen.
    TEstadoAlta estadoGlobal = TEstadoAlta::SinEnviar;
    TMarcaOrigen marca = TMarcaOrigen::NoDebida;
    // Set when the filing named files, which switches the outcome text to the per-file lists.
    bool varios = false;
    QStringList archivados;
    QStringList pendientes;
};

TAltaEnPantalla& Alta()
{
    static TAltaEnPantalla alta;
    return alta;
}

QString ListaFicheros(const QStringList& nombres)
{
    // The list {"a","b"} gives "\ta\n\tb\n", and an empty list gives "\t(ninguno)\n".
    return nombres.isEmpty()
               ? QStringLiteral("\t(ninguno)\n")
               : QStringLiteral("\t") + nombres.join(QStringLiteral("\n\t")) + QLatin1Char('\n');
}

// Said only of a filing that stored something: the source document is marked
// for what was filed.
QString TextoMarca(TMarcaOrigen marca)
{
    // NoDebida gives an empty text, so ConMarca adds nothing. Pendiente, EnCurso and Fallida all
    // report the marking as failed.
    switch (marca) {
    case TMarcaOrigen::Hecha:
        return QString::fromUtf8(kTextoMarcaHecha);
    case TMarcaOrigen::Enviada:
        return QString::fromUtf8(kTextoMarcaDudosa);
    case TMarcaOrigen::Pendiente:
    case TMarcaOrigen::EnCurso:
    case TMarcaOrigen::Fallida:
        return QString::fromUtf8(kTextoMarcaFallida);
    case TMarcaOrigen::NoDebida:
        break;
    }
    return {};
}

QString ConMarca(QString texto, TMarcaOrigen marca)
{
    const QString linea = TextoMarca(marca);
    if (!linea.isEmpty())
        texto += QStringLiteral("\n") + linea;
    return texto;
}

// The head file is the one whose commit the state follows.
QString DesenlaceVarios(const TAltaEnPantalla& alta, const QString& motivo)
{
    // Works on copies, so the record itself is unchanged.
    QStringList archivados = alta.archivados;
    QStringList pendientes = alta.pendientes;
    QStringList dudosos;
    // Only the head file follows the commit state: an answered commit counts it as filed, a commit
    // sent without an answer counts it as doubtful, and otherwise it stays unfiled. For example,
    // with archivados {a}, pendientes {b,c} and CommitEnviado, the result is filed a, doubtful b
    // and not filed c.
    if (!pendientes.isEmpty() && alta.estado == TEstadoAlta::Comprometida)
        archivados << pendientes.takeFirst();
    else if (!pendientes.isEmpty() && alta.estado == TEstadoAlta::CommitEnviado)
        dudosos << pendientes.takeFirst();
    QString texto = QStringLiteral("\t\nDocumentos archivados:\n") + ListaFicheros(archivados) +
                    QStringLiteral("\nDocumentos no archivados:\n") + ListaFicheros(pendientes);
    if (!dudosos.isEmpty())
        texto += QStringLiteral("\nNo consta que se haya archivado, puede que sí:\n") +
                 ListaFicheros(dudosos);
    texto += QStringLiteral("\nMotivo: ") + motivo;
    // The marking line is added only when something was, or may have been, filed.
    return archivados.isEmpty() && dudosos.isEmpty() ? texto : ConMarca(texto, alta.marca);
}

} // namespace

void FijarEstadoAlta(TEstadoAlta estado) noexcept
{
    estadoAlta = static_cast<int>(estado);
    TAltaEnPantalla& alta = Alta();
    if (alta.abierta && !alta.congelada)
        alta.estado = estado;
}

void AbrirAltaEnPantalla(bool conMarca, const QStringList& ficheros)
{
    TAltaEnPantalla& alta = Alta();
    if (alta.congelada)
        return;
    // Clears the whole record, including both lists and the states, before opening.
    alta = {};
    alta.abierta = true;
    alta.marca = conMarca ? TMarcaOrigen::Pendiente : TMarcaOrigen::NoDebida;
    // An empty list means a single-document filing.
    alta.varios = !ficheros.isEmpty();
    alta.pendientes = ficheros;
}

void CerrarAltaEnPantalla()
{
    if (!Alta().congelada)
        Alta() = {};
}

bool AltaEnPantallaAbierta()
{
    return Alta().abierta;
}

TEstadoAlta EstadoAltaEnPantalla()
{
    return Alta().abierta ? Alta().estado : TEstadoAlta::SinEnviar;
}

void AnotarFicheroArchivado()
{
    TAltaEnPantalla& alta = Alta();
    if (alta.congelada || alta.pendientes.isEmpty())
        return;
    alta.archivados << alta.pendientes.takeFirst();
    // The next file's commit starts again from SinEnviar.
    alta.estado = TEstadoAlta::SinEnviar;
}

void FijarMarcaOrigen(TMarcaOrigen marca)
{
    // The marking may still run on a connection of its own after the loss.
    if (Alta().abierta)
        Alta().marca = marca;
}

TMarcaOrigen MarcaOrigen()
{
    return Alta().marca;
}

void CongelarAltaEnPantalla()
{
    TAltaEnPantalla& alta = Alta();
    if (alta.congelada)
        return;
    alta.congelada = true;
    // Snapshots the global state, because later commits on other records may still change it.
    alta.estadoGlobal = EstadoAlta();
}

TEstadoAlta EstadoAlta() noexcept
{
    return static_cast<TEstadoAlta>(static_cast<int>(estadoAlta));
}

void MarcarAltaDesatendida() noexcept
{
    altaDesatendida = 1;
}

bool EsAltaDesatendida() noexcept
{
    return altaDesatendida != 0;
}

int CodigoSalidaPorSenal(int senal) noexcept
{
    // A run not marked unattended gets 128 plus the signal, for example 143 for signal 15. An
    // unattended run gets 0 for an answered commit, 1 for a commit sent without an answer, and 128
    // plus the signal when nothing was sent.
    if (!EsAltaDesatendida())
        return 128 + senal;
    switch (EstadoAlta()) {
    case TEstadoAlta::Comprometida:
        return 0;
    case TEstadoAlta::CommitEnviado:
        return 1;
    case TEstadoAlta::SinEnviar:
        break;
    }
    return 128 + senal;
}

void ReiniciarAltaEnPantalla()
{
    Alta() = {};
}

QString DesenlaceAltaInterrumpida(bool registroNuevoAbierto, const QString& motivo)
{
    const TAltaEnPantalla& alta = Alta();
    // A several-files filing is checked first. Next comes a commit answered while the sheet is
    // open, which counts as filed whatever followed.
    if (alta.abierta && alta.varios)
        return DesenlaceVarios(alta, motivo);
    if (alta.abierta && alta.estado == TEstadoAlta::Comprometida)
        return ConMarca(QString::fromUtf8(kTextoArchivadoPeroDespues) + motivo, alta.marca);
    // The last filing's state outlives its sheet: only a commit that never got
    // its answer still counts once the sheet is gone.
    const TEstadoAlta estado = alta.congelada ? alta.estadoGlobal : EstadoAlta();
    if (estado == TEstadoAlta::CommitEnviado)
        return QString::fromUtf8(kTextoAltaDudosa) + motivo;
    if (registroNuevoAbierto)
        return QString::fromUtf8(kTextoNoArchivado) + motivo;
    // No commit left in doubt and no new record open: nothing to report.
    return {};
}
