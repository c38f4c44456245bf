#include "SenalesTerminacion.h"

#include "startup/DesenlaceAlta.h"

#include <QApplication>
#include <QDialog>
#include <QSocketNotifier>
#include <QThread>
#include <QWidget>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <iterator>
#include <unistd.h>

namespace {

constexpr int kSenales[] = {SIGTERM, SIGINT, SIGHUP};
// How often a pending end looks whether the nested loops have been left.
constexpr int kIntervaloEsperaMs = 50;

int tuberia[2] = {-1, -1};
// The first signal, for work that must stop before the loop reads the pipe.
volatile std::sig_atomic_t senalRecibida = 0;
// Set by whoever names a signal that came after the filing: said once.
std::atomic_flag senalNombrada = ATOMIC_FLAG_INIT;

void escribir(const char* texto)
{
    std::size_t largo = 0;
    while (texto[largo] != '\0')
        ++largo;
    [[maybe_unused]] const ssize_t escrito = ::write(STDERR_FILENO, texto, largo);
}

// Only write(2) and _Exit: the end may come while the main thread is inside
// the client library or the allocator, or waits on a frozen server.
[[noreturn]] void terminarDesdeManejador(int senal)
{
    const int codigo = CodigoSalidaPorSenal(senal);
    if (!EsAltaDesatendida())
        escribir("legajario: terminado por una segunda señal\n");
    else if (codigo == 0)
        escribir("legajario: El documento se ha archivado, pero después: terminado por una "
                 "segunda señal.\n");
    else if (codigo == 1)
        escribir("legajario: No consta que se haya archivado el documento; puede que sí se haya "
                 "archivado: terminado por una segunda señal sin respuesta de la base de "
                 "datos.\n");
    else
        escribir("legajario: No se ha archivado el documento: terminado por una segunda "
                 "señal.\n");
    std::_Exit(codigo);
}

// The signal number as text, without the allocator.
void escribirNumero(int numero)
{
    char cifras[12];
    char* p = cifras + sizeof cifras;
    *--p = '\0';
    do {
        *--p = char('0' + numero % 10);
        numero /= 10;
    } while (numero > 0 && p > cifras);
    escribir(p);
}

// Once the document is filed the run may be anywhere up to exit()'s own
// teardown, past main's last look at the pipe: the signal is named here.
void nombrarTrasArchivar(int senal)
{
    if (!EsAltaDesatendida() || EstadoAlta() != TEstadoAlta::Comprometida ||
        senalNombrada.test_and_set())
        return;
    escribir("legajario: ");
    escribir(kTextoArchivadoPeroDespues);
    escribir(kTextoSenalRecibida);
    escribirNumero(senal);
    escribir(".\n");
}

extern "C" void manejadorSenal(int senal)
{
    const int guardado = errno;
    // Asked again: the first end is still waiting (a viewer that does not
    // close, a call that does not return, a frozen server), so end now.
    if (senalRecibida != 0)
        terminarDesdeManejador(senalRecibida);
    // Before the pipe: whoever reads the signal there finds it named.
    nombrarTrasArchivar(senal);
    senalRecibida = senal;
    const unsigned char byte = static_cast<unsigned char>(senal);
    // A full pipe already holds a signal to act on; nothing is lost.
    [[maybe_unused]] const ssize_t escrito = ::write(tuberia[1], &byte, 1);
    errno = guardado;
}

void instalarManejador(int senal)
{
    struct sigaction accion = {};
    accion.sa_handler = manejadorSenal;
    // One of ours at a time on a thread: the second sees the first's mark.
    sigemptyset(&accion.sa_mask);
    for (int otra : kSenales)
        sigaddset(&accion.sa_mask, otra);
    accion.sa_flags = SA_RESTART;
    ::sigaction(senal, &accion, nullptr);
}

// A file-size limit must end a write with its error, reported as any other
// write error, not kill the program without a word.
void ignorarLimiteTamano()
{
    struct sigaction accion = {};
    accion.sa_handler = SIG_IGN;
    sigemptyset(&accion.sa_mask);
    ::sigaction(SIGXFSZ, &accion, nullptr);
}

extern "C" void descartarTuberiaRota(int) {}

// A write to a standard error nobody reads (a caller that closed its end)
// fails with EPIPE and is dropped; the run ends with its own status. A
// handler, not SIG_IGN: exec resets it, so the viewers and shell programs
// started from here get the default disposition.
void descartarEscrituraSinLector()
{
    struct sigaction accion = {};
    accion.sa_handler = descartarTuberiaRota;
    sigemptyset(&accion.sa_mask);
    accion.sa_flags = SA_RESTART;
    ::sigaction(SIGPIPE, &accion, nullptr);
}

bool esNuestro(int senal)
{
    struct sigaction actual = {};
    ::sigaction(senal, nullptr, &actual);
    return (actual.sa_flags & SA_SIGINFO) == 0 && actual.sa_handler == manejadorSenal;
}

} // namespace

void TSenalesTerminacion::Instalar()
{
    if (tuberia[0] >= 0)
        return;
    // Not inherited by the programs the viewer or the shell start.
    if (::pipe2(tuberia, O_CLOEXEC | O_NONBLOCK) != 0) {
        std::perror("legajario: pipe2");
        tuberia[0] = tuberia[1] = -1;
        return;
    }
    for (int senal : kSenales)
        instalarManejador(senal);
    ignorarLimiteTamano();
    descartarEscrituraSinLector();
}

void TSenalesTerminacion::Reinstalar()
{
    if (tuberia[0] < 0)
        return;
    for (int senal : kSenales) {
        if (!esNuestro(senal))
            instalarManejador(senal);
    }
    ignorarLimiteTamano();
    descartarEscrituraSinLector();
}

int TSenalesTerminacion::SenalPendiente()
{
    return senalRecibida;
}

bool TSenalesTerminacion::NombrarSenalTrasArchivar()
{
    return !senalNombrada.test_and_set();
}

TSenalesTerminacion::TSenalesTerminacion(QObject* parent) : QObject(parent)
{
    espera_.setInterval(kIntervaloEsperaMs);
    connect(&espera_, &QTimer::timeout, this, &TSenalesTerminacion::IntentarTerminar);
    if (tuberia[0] < 0)
        return;
    notificador_ = std::make_unique<QSocketNotifier>(tuberia[0], QSocketNotifier::Read);
    connect(notificador_.get(), &QSocketNotifier::activated, this,
            &TSenalesTerminacion::LeerTuberia);
}

TSenalesTerminacion::~TSenalesTerminacion() = default;

void TSenalesTerminacion::LeerTuberia()
{
    unsigned char byte = 0;
    while (::read(tuberia[0], &byte, 1) == 1)
        Atender(byte);
}

void TSenalesTerminacion::Atender(int senal)
{
    // Only the handler writes to the pipe; anything else read there is no
    // request to end.
    if (std::find(std::begin(kSenales), std::end(kSenales), senal) == std::end(kSenales))
        return;
    if (senal_ != 0) {
        // Two signals that reached the handler together.
        TerminarYa(senal_);
    }
    // Said by main() once the end is known: an unattended filing committed
    // before it is filed, and its run was not ended by the signal.
    senal_ = senal;
    IntentarTerminar();
}

void TSenalesTerminacion::IntentarTerminar()
{
    const int nivel = QThread::currentThread()->loopLevel();
    if (enBuclePrincipal_ && nivel <= 1) {
        espera_.stop();
        QCoreApplication::exit(CodigoSalida());
        return;
    }
    // A dialog or menu that waits for an answer nobody will give is closed as
    // if refused; the operation behind it then ends its own way. Before the
    // main loop runs, main() sees the signal and does not start it.
    CerrarVentanaModal();
    if (!espera_.isActive())
        espera_.start();
}

void TSenalesTerminacion::CerrarVentanaModal()
{
    if (QWidget* menu = QApplication::activePopupWidget()) {
        menu->close();
        return;
    }
    QWidget* modal = QApplication::activeModalWidget();
    if (auto* dialogo = qobject_cast<QDialog*>(modal))
        dialogo->reject();
    else if (modal)
        modal->close();
}

void TSenalesTerminacion::TerminarYa(int senal)
{
    std::fflush(stderr);
    terminarDesdeManejador(senal);
}
