#include "Fases.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <unistd.h>

namespace {

long long Nanosegundos(clockid_t reloj)
{
    timespec t{};
    clock_gettime(reloj, &t);
    return static_cast<long long>(t.tv_sec) * 1000000000LL + t.tv_nsec;
}

// Read once: the first mark is made before anything else of the program runs.
const char* Destino()
{
    static const char* const ruta = std::getenv("LEGAJARIO_FASES");
    return ruta && *ruta ? ruta : nullptr;
}

} // namespace

void MarcarFase(const char* fase) noexcept
{
    const char* ruta = Destino();
    if (!ruta)
        return;
    const long long pared = Nanosegundos(CLOCK_MONOTONIC);
    const long long cpu = Nanosegundos(CLOCK_PROCESS_CPUTIME_ID);
    char linea[256];
    const int n = std::snprintf(linea, sizeof linea, "%s\t%lld\t%lld\n", fase, pared, cpu);
    if (n <= 0)
        return;
    // Opened for each mark: a run has a dozen, and a kill loses none of them.
    const int fd = ::open(ruta, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0)
        return;
    [[maybe_unused]] const ssize_t escrito =
        ::write(fd, linea, std::min<size_t>(static_cast<size_t>(n), sizeof linea - 1));
    ::close(fd);
}
