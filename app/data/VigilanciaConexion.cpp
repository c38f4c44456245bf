#include "VigilanciaConexion.h"

#include "data/ModuloDatos.h"
#include "messages/TratamientoErrores.h"
#include "startup/DesenlaceAlta.h"

#include <QPointer>

void VigilarConexionDeLaSesion(TDatos& datos)
{
    ReiniciarAltaEnPantalla();
    // The data module goes before the session's connections are closed. At
    // the loss the record is taken as it stands; what the filing says is
    // made when the loss is told, once the marking has its own outcome.
    VigilarConexionPerdida([modulo = QPointer<TDatos>(&datos)]() -> std::function<QString()> {
        const bool nuevo = modulo && modulo->tDocumentos->state() == db::DataSetState::Insert;
        CongelarAltaEnPantalla();
        return [nuevo] {
            return DesenlaceAltaInterrumpida(nuevo, QString::fromUtf8(kTextoConexionPerdida));
        };
    });
}
