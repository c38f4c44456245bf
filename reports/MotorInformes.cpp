#include "MotorInformes.h"

#include <messages/Mensajes.h>

namespace {

const QString SinMotor = QStringLiteral("El motor de informes no está disponible en esta "
                                        "instalación.");

// Until the program has its report engine: every use says so.
class TMotorNoDisponible : public TMotorInformes
{
public:
    bool Disenar(QByteArray& plantilla, bool& guardada, const QString& titulo,
                 const TDatosInforme& datos) override
    {
        return AbrirDisenadorInformes(plantilla, guardada, titulo, datos);
    }
    bool Previsualizar(const QByteArray&, const TDatosInforme&) override
    {
        MensajeAviso(SinMotor);
        return true;
    }
    bool Imprimir(const QByteArray&, const TDatosInforme&, const QString&, int) override
    {
        MensajeAviso(SinMotor);
        return true;
    }
    void GuardarPaginas(const QByteArray&, const TDatosInforme&, const QString&) override {}
};

TMotorInformes*& Instalado()
{
    static TMotorInformes* motor = nullptr;
    return motor;
}

} // namespace

TMotorInformes& MotorInformes()
{
    static TMotorNoDisponible programa;
    return Instalado() ? *Instalado() : programa;
}

void EstablecerMotorInformes(TMotorInformes* motor)
{
    Instalado() = motor;
}

bool AbrirDisenadorInformes(QByteArray& plantilla, bool& guardada, const QString& titulo,
                            const TDatosInforme& datos)
{
    Q_UNUSED(plantilla);
    Q_UNUSED(titulo);
    Q_UNUSED(datos);
    guardada = false;
    MensajeAviso(QStringLiteral("El diseñador de informes no está disponible: la plantilla se "
                                "conserva tal como está."));
    return true;
}
