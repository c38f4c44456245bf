#pragma once

// A TCP relay on loopback between a program and the test's Firebird server,
// for the suites that lose or hold the server's answers.

#include <QString>
#include <QtGlobal>
#include <atomic>
#include <fcntl.h>
#include <functional>
#include <netinet/in.h>
#include <optional>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

namespace prueba {

inline sockaddr_in DireccionLoopback(quint16 puerto)
{
    sockaddr_in dir{};
    dir.sin_family = AF_INET;
    dir.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    dir.sin_port = htons(puerto);
    return dir;
}

// A listening socket on loopback at a free port, which `puerto` receives.
inline int EscucharEnLoopback(quint16& puerto)
{
    const int escucha = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in dir = DireccionLoopback(0);
    ::bind(escucha, reinterpret_cast<sockaddr*>(&dir), sizeof dir);
    ::listen(escucha, 8);
    socklen_t largo = sizeof dir;
    ::getsockname(escucha, reinterpret_cast<sockaddr*>(&dir), &largo);
    puerto = ntohs(dir.sin_port);
    return escucha;
}

// The program's next connection and a new one of the relay's to the server;
// nothing when either cannot be had.
inline std::optional<std::pair<int, int>> AceptarPar(int escucha, quint16 puertoServidor)
{
    const int programa = ::accept4(escucha, nullptr, nullptr, SOCK_CLOEXEC);
    if (programa < 0)
        return std::nullopt;
    const int servidor = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const sockaddr_in dir = DireccionLoopback(puertoServidor);
    if (::connect(servidor, reinterpret_cast<const sockaddr*>(&dir), sizeof dir) != 0) {
        ::close(programa);
        ::close(servidor);
        return std::nullopt;
    }
    return std::pair{programa, servidor};
}

// A TCP relay on loopback between the program and the server that can lose or
// hold the answer to the commit that files the document: before it passes an
// answer of the server on, it asks `comprometido` whether the document is
// committed; the first answer that finds it so is the commit's own (the one
// before did not), and is cut, held for ever, passed on with every answer
// after it held, or passed on with the connection cut right after it. It can
// also cut every connection at once, as a server that goes away, and refuse
// the ones that come after.
class Relevo
{
public:
    enum class Modo
    {
        Cortar,
        Retener,
        RetenerDespues,
        CortarDespues
    };

    Relevo(quint16 puertoServidor, Modo modo, std::function<bool()> comprometido)
        : puertoServidor_(puertoServidor), modo_(modo), comprometido_(std::move(comprometido))
    {
        escucha_ = EscucharEnLoopback(puerto_);
        [[maybe_unused]] const int r = ::pipe2(parar_, O_CLOEXEC);
        hilo_ = std::thread([this] { bucle(); });
    }
    ~Relevo()
    {
        [[maybe_unused]] const ssize_t n = ::write(parar_[1], "x", 1);
        hilo_.join();
        for (const Par& par : pares_) {
            ::close(par.programa);
            ::close(par.servidor);
        }
        ::close(escucha_);
        ::close(parar_[0]);
        ::close(parar_[1]);
    }
    quint16 puerto() const { return puerto_; }
    bool disparado() const { return disparado_; }
    // Every connection cut now, and every later one refused.
    void cortarTodo()
    {
        caido_ = true;
        [[maybe_unused]] const ssize_t n = ::write(parar_[1], "c", 1);
    }

private:
    struct Par
    {
        int programa;
        int servidor;
        bool retenido = false;
        bool cortado = false;
    };

    void aceptar()
    {
        if (const auto par = AceptarPar(escucha_, puertoServidor_))
            pares_.push_back({par->first, par->second});
    }

    static bool pasar(int desde, int hacia)
    {
        char bloque[65536];
        const ssize_t n = ::read(desde, bloque, sizeof bloque);
        if (n <= 0)
            return false;
        for (ssize_t hecho = 0; hecho < n;) {
            const ssize_t w = ::write(hacia, bloque + hecho, size_t(n - hecho));
            if (w <= 0)
                return false;
            hecho += w;
        }
        return true;
    }

    // False when the pair is done with.
    bool respuesta(Par& par)
    {
        if (disparado_ || !comprometido_())
            return pasar(par.servidor, par.programa);
        disparado_ = true;
        switch (modo_) {
        case Modo::Cortar:
            return false;
        case Modo::Retener:
            par.retenido = true;
            return true;
        case Modo::RetenerDespues:
            par.retenido = true;
            return pasar(par.servidor, par.programa);
        case Modo::CortarDespues:
            pasar(par.servidor, par.programa);
            return false;
        }
        return false;
    }

    static void cortarPar(Par& par)
    {
        ::shutdown(par.programa, SHUT_RDWR);
        ::shutdown(par.servidor, SHUT_RDWR);
        par.retenido = true;
        par.cortado = true;
    }

    void bucle()
    {
        for (;;) {
            std::vector<pollfd> fds{{parar_[0], POLLIN, 0}, {escucha_, POLLIN, 0}};
            // A pair cut is no longer watched: its sockets would read as
            // ended for ever.
            for (const Par& par : pares_) {
                fds.push_back({par.cortado ? -1 : par.programa, POLLIN, 0});
                fds.push_back(
                    {par.cortado ? -1 : par.servidor, short(par.retenido ? 0 : POLLIN), 0});
            }
            const size_t vigilados = pares_.size();
            if (::poll(fds.data(), nfds_t(fds.size()), -1) < 0)
                continue;
            if (fds[0].revents) {
                char orden = 0;
                if (::read(parar_[0], &orden, 1) != 1 || orden != 'c')
                    return;
                for (Par& par : pares_)
                    cortarPar(par);
                continue;
            }
            if ((fds[1].revents & POLLIN) && caido_) {
                const int rechazada = ::accept4(escucha_, nullptr, nullptr, SOCK_CLOEXEC);
                if (rechazada >= 0)
                    ::close(rechazada);
            } else if (fds[1].revents & POLLIN) {
                aceptar();
            }
            for (size_t i = 0; i < vigilados; ++i) {
                Par& par = pares_[i];
                bool sigue = true;
                if (fds[2 + 2 * i].revents)
                    sigue = pasar(par.programa, par.servidor);
                if (sigue && fds[3 + 2 * i].revents)
                    sigue = respuesta(par);
                if (!sigue)
                    cortarPar(par);
            }
        }
    }

    quint16 puertoServidor_;
    Modo modo_;
    std::function<bool()> comprometido_;
    int escucha_ = -1;
    int parar_[2] = {-1, -1};
    quint16 puerto_ = 0;
    std::vector<Par> pares_;
    std::atomic<bool> disparado_{false};
    std::atomic<bool> caido_{false};
    std::thread hilo_;
};

// The server's port in LEGAJARIO_TEST_SERVER ("127.0.0.1/3051:").
inline quint16 PuertoServidor()
{
    const QString prefijo = qEnvironmentVariable("LEGAJARIO_TEST_SERVER");
    const qsizetype barra = prefijo.indexOf(QLatin1Char('/'));
    return quint16(prefijo.mid(barra + 1, prefijo.indexOf(QLatin1Char(':')) - barra - 1).toUInt());
}

} // namespace prueba
