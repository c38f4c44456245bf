#pragma once

#include <QObject>
#include <functional>
#include <type_traits>
#include <utility>

// Every slot that acts for the user runs inside Proteger, so that its body may
// simply throw: database errors go to TratarErrorBaseDatos, every other
// exception to TratarExcepcion, the silent abort ends the action unseen, and
// nothing crosses Qt's event dispatch. True when the action ran to its end.
bool Proteger(const std::function<void()>& accion) noexcept;

// Reports the exception being handled, as Proteger does. Only inside a catch
// block (the application's last catch uses it).
void InformarExcepcionEnCurso() noexcept;

namespace guardia {

// Calls the action with the signal's arguments, or with none when it takes
// none, inside Proteger.
template <typename Accion> struct AccionProtegida
{
    Accion accion;

    template <typename... Argumentos> void operator()(Argumentos&&... argumentos)
    {
        Proteger([&] {
            if constexpr (std::is_invocable_v<Accion&, Argumentos...>)
                std::invoke(accion, std::forward<Argumentos>(argumentos)...);
            else
                std::invoke(accion);
        });
    }
};

} // namespace guardia

// connect() whose slot runs guarded; the connection ends with `contexto`.
template <typename Emisor, typename Senal, typename Accion>
QMetaObject::Connection ConectarProtegido(const Emisor* emisor, Senal senal,
                                          const QObject* contexto, Accion accion)
{
    return QObject::connect(emisor, senal, contexto,
                            guardia::AccionProtegida<Accion>{std::move(accion)});
}
