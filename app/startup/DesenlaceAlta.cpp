#include "DesenlaceAlta.h"

#include <csignal>

namespace {

volatile std::sig_atomic_t estadoAlta = static_cast<int>(TEstadoAlta::SinEnviar);
volatile std::sig_atomic_t altaDesatendida = 0;

} // namespace

void FijarEstadoAlta(TEstadoAlta estado) noexcept
{
    estadoAlta = static_cast<int>(estado);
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

QString DesenlaceAltaInterrumpida(bool registroNuevoAbierto, const QString& motivo)
{
    if (EstadoAlta() == TEstadoAlta::CommitEnviado)
        return QString::fromUtf8(kTextoAltaDudosa) + motivo;
    if (registroNuevoAbierto)
        return QString::fromUtf8(kTextoNoArchivado) + motivo;
    return {};
}
