#include "VigilanciaConexion.h"

#include "data/ModuloDatos.h"
#include "messages/TratamientoErrores.h"
#include "startup/DesenlaceAlta.h"

#include <QPointer>

void VigilarConexionDeLaSesion(TDatos& datos)
{
    // The data module goes before the session's connections are closed.
    VigilarConexionPerdida([modulo = QPointer<TDatos>(&datos)] {
        const bool nuevo = modulo && modulo->tDocumentos->state() == db::DataSetState::Insert;
        return DesenlaceAltaInterrumpida(nuevo, QString::fromUtf8(kTextoConexionPerdida));
    });
}
