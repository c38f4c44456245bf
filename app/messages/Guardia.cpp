#include "Guardia.h"

#include "Excepciones.h"
#include "TratamientoErrores.h"

#include <db/DatabaseError.h>

namespace {

void Informar()
{
    try {
        throw;
    } catch (const EAbort&) {
        // The operation was ended on purpose; nobody shows anything.
    } catch (const db::DatabaseError& e) {
        TratarErrorBaseDatos(e);
    } catch (const std::exception& e) {
        TratarExcepcion(e);
    } catch (...) {
        TratarExcepcion(ELegajario(QStringLiteral("Error desconocido.")));
    }
}

} // namespace

void InformarExcepcionEnCurso() noexcept
{
    try {
        Informar();
    } catch (const EAbort&) {
        // The reporters end with it: the action is over.
    } catch (const std::exception& e) {
        qWarning("Error al informar de un error: %s", e.what());
    } catch (...) {
        qWarning("Error al informar de un error");
    }
}

bool Proteger(const std::function<void()>& accion) noexcept
{
    try {
        accion();
        return true;
    } catch (...) {
        InformarExcepcionEnCurso();
        return false;
    }
}
