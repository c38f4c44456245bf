#pragma once

// Two clerks at the same moment: each on a connection of its own to the module
// database and in a thread of its own, both released together.

#include <BaseDatosPrueba.h>
#include <array>
#include <exception>
#include <functional>
#include <latch>
#include <thread>

namespace prueba {

// Runs `trabajo(base, clerk)` for clerks 0 and 1 at once and gives their
// results in that order. The connections are made before and closed after;
// an exception of either clerk is thrown here once both are done.
template <typename T>
std::array<T, 2> ALaVez(const QString& ruta,
                        const std::function<T(db::Database& base, int usuario)>& trabajo)
{
    std::array<std::unique_ptr<db::Database>, 2> bases{Conectar(ruta), Conectar(ruta)};
    std::array<T, 2> resultados{};
    std::array<std::exception_ptr, 2> errores{};
    std::latch salida(2);
    auto usuario = [&](int i) {
        salida.arrive_and_wait();
        try {
            resultados[i] = trabajo(*bases[i], i);
        } catch (...) {
            errores[i] = std::current_exception();
        }
    };
    std::thread primero(usuario, 0);
    std::thread segundo(usuario, 1);
    primero.join();
    segundo.join();
    for (const std::exception_ptr& e : errores)
        if (e)
            std::rethrow_exception(e);
    return resultados;
}

} // namespace prueba
