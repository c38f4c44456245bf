#include "data/ModuloDatos.h"
#include "data/VigilanciaConexion.h"
#include "documents/EntradaDocumentos.h"
#include "mainwindow/Principal.h"
#include "messages/Fases.h"
#include "messages/Presentador.h"
#include "messages/TratamientoErrores.h"
#include "startup/AplicacionLegajario.h"
#include "startup/DesenlaceAlta.h"
#include "startup/FinPrograma.h"
#include "startup/ModuloSesion.h"
#include "startup/Pantalla.h"
#include "startup/SenalesTerminacion.h"
#include "startup/ValoresSesion.h"

#include <AbridoresListados.h>
#include <ModuloDatosInformes.h>
#include <QApplication>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <unistd.h>

namespace {

// A caller may start the program with standard input, output or error
// closed: the next file opened would take that number, and Qt's warnings or
// our messages would land in the signal pipe or a database. /dev/null keeps
// the three numbers taken.
void AbrirDescriptoresEstandar()
{
    for (int descriptor = STDIN_FILENO; descriptor <= STDERR_FILENO; ++descriptor) {
        if (::fcntl(descriptor, F_GETFD) != -1 || errno != EBADF)
            continue;
        const int nulo = ::open("/dev/null", O_RDWR);
        if (nulo >= 0 && nulo != descriptor) {
            ::dup2(nulo, descriptor);
            ::close(nulo);
        }
    }
}

// The caller's positional arguments, taken from the process's own vector
// before Qt sees it: an account name such as "-reverse" or "-platform" is the
// caller's, not an option of Qt's.
QStringList ArgumentosDelLlamador(int argc, char** argv)
{
    QStringList argumentos;
    for (int n = 1; n < argc; ++n)
        argumentos << QString::fromLocal8Bit(argv[n]);
    return argumentos;
}

// The passwords of arguments 6 and 15 must not stay readable in the process
// list: overwrite them in the process's own argument memory once read.
void BorrarClaves(int argc, char** argv)
{
    for (int n : {6, 15}) {
        if (n < argc)
            std::memset(argv[n], '*', std::strlen(argv[n]));
    }
}

void InformarSinVentana(const QString& error)
{
    EscribirEnConsola(QStringLiteral("legajario: ") + error.trimmed());
}

// A filing nobody sees: argument 14 true with a filing start mode, or with a
// start mode that is not even an integer (nobody is there to see why such a
// start cannot go on either).
bool EsDesatendido(const QStringList& argumentos)
{
    if (AltaDesatendidaPedida(argumentos))
        return true;
    bool automatico = false;
    if (argumentos.size() < 14 || !LeerBooleano(argumentos.at(13), automatico) || !automatico)
        return false;
    bool entero = false;
    argumentos.at(9).trimmed().toInt(&entero);
    return !entero;
}

// An unattended start that cannot go on says that nothing was filed; the
// line of a database that cannot be used says so already.
QString NoArchivado(const QString& error, bool dichoYa)
{
    return dichoYa ? error : QString::fromUtf8(kTextoNoArchivado) + error.trimmed();
}

// How a signal weighed on the end: the run ended by it, or the document was
// filed before it and the run went on to its own end.
void InformarSenal(int senal, bool decidido)
{
    if (!decidido)
        InformarSinVentana(QStringLiteral("terminado por la señal %1").arg(senal));
    else if (EstadoAlta() == TEstadoAlta::Comprometida &&
             TSenalesTerminacion::NombrarSenalTrasArchivar())
        InformarSinVentana(QString::fromUtf8(kTextoArchivadoPeroDespues) +
                           QString::fromUtf8(kTextoSenalRecibida) + QString::number(senal) + u'.');
}

// An unattended filing whose server is lost under a guarded call ends as its
// commit decides, with the caller's line, as the end of its filing would.
void TerminarAltaSinServidor(int)
{
    const QString perdida = QString::fromUtf8(kTextoConexionPerdida);
    int codigo = 1;
    QString texto = QString::fromUtf8(kTextoNoArchivado) + perdida;
    if (EstadoAlta() == TEstadoAlta::Comprometida) {
        codigo = 0;
        texto = QString::fromUtf8(kTextoArchivadoPeroDespues) + perdida;
    } else if (EstadoAlta() == TEstadoAlta::CommitEnviado) {
        texto = QString::fromUtf8(kTextoAltaDudosa) + perdida;
    }
    InformarSinVentana(texto);
    std::fflush(stdout);
    std::fflush(stderr);
    std::_Exit(codigo);
}

} // namespace

int main(int argc, char** argv)
{
    AbrirDescriptoresEstandar();
    TSenalesTerminacion::Instalar();
    const QStringList argumentos = ArgumentosDelLlamador(argc, argv);
    BorrarClaves(argc, argv);
    // A filing nobody sees: from before the first attachment to the end of the
    // process, every message goes to standard error and every question is a
    // no, so that no window can wait for an answer nobody gives.
    const bool desatendido = EsDesatendido(argumentos);

    // Qt gets the program name only (the platform plugin still comes from
    // QT_QPA_PLATFORM); it must outlive the application object.
    char* argvQt[] = {argv[0], nullptr};
    int argcQt = 1;
    // Before the application object: an unattended filing shows no window
    // and runs without a display.
    TEleccionPantalla pantalla(desatendido);
    TAplicacionLegajario aplicacion(argcQt, argvQt);
    MarcarFase("start-up to the application object");
    TSenalesTerminacion senales;
    if (desatendido) {
        EstablecerPresentador(nullptr);
        MarcarAltaDesatendida();
        EstablecerFinPrograma(&TerminarAltaSinServidor);
    }
    const QString sinPantalla = pantalla.Comprobar();
    if (!desatendido && !sinPantalla.isEmpty()) {
        InformarSinVentana(sinPantalla);
        return 1;
    }

    auto sesion = std::make_unique<TDatosSesion>();
    auto datos = std::make_unique<TDatos>(*sesion);
    // An unattended filing says its own outcome when the server is lost.
    if (!desatendido)
        VigilarConexionDeLaSesion(*datos);
    TFichaEntradaVentana fichaEntrada(*datos);
    auto informes = std::make_unique<TDatosInformes>();
    RegistrarAbridoresListados();
    auto principal = std::make_unique<TFormPrincipalLegajario>(argumentos);
    // The loop runs until the main window closes, not until the last window
    // does: a window still open elsewhere must not keep the program, its
    // attachments and locks alive with nothing on screen to close it. Queued,
    // so that a close before the loop starts ends it as soon as it starts.
    QObject::connect(principal.get(), &TFormPrincipalLegajario::Cerrandose, &aplicacion,
                     &QCoreApplication::quit, Qt::QueuedConnection);

    int resultado = 0;
    senales.Comprobar();
    if (senales.Senal() != 0) {
        // Asked to end while starting; the end below is the same.
    } else if (principal->SinParametros()) {
        resultado = 1;
    } else if (principal->FalloArranque() && desatendido) {
        // Nobody would see a window; say why and end.
        InformarSinVentana(NoArchivado(principal->ErrorArranque(), principal->FalloDeBase()));
        resultado = 1;
    } else {
        // An unattended filing shows no window at all.
        const bool alta = Sesion().AltaDesatendida();
        if (alta)
            principal->FormShow();
        else
            principal->show();
        if (alta && !FinProgramaPedido())
            PedirFinPrograma(1, QString::fromUtf8(kTextoNoArchivado) +
                                    QStringLiteral("el arranque ha terminado antes del alta."));
        // Run outside the loop: a signal during the filing still waits in
        // the pipe.
        senales.Comprobar();
        // An automatic run may have ended while the window was shown, and
        // the user may have closed it while its first show still ran.
        if (senales.Senal() == 0 && !FinProgramaPedido() && !principal->Cerrada()) {
            senales.EnBuclePrincipal(true);
            resultado = TAplicacionLegajario::exec();
            senales.EnBuclePrincipal(false);
        }
        if (FinProgramaPedido()) {
            resultado = CodigoFinPrograma();
            if (!MotivoFinPrograma().isEmpty())
                InformarSinVentana(MotivoFinPrograma());
        }
    }
    // An unattended document whose commit went out is decided by that commit,
    // whatever signal came after it.
    const bool decidido = desatendido && EstadoAlta() != TEstadoAlta::SinEnviar;
    if (senales.Senal() != 0 && !decidido) {
        resultado = senales.CodigoSalida();
        sesion->DescartarAlCerrar();
    }
    principal.reset();
    informes.reset();
    datos.reset();
    sesion.reset();
    MarcarFase("windows and data modules closed");
    // A signal while the end was under way (a message of the shutdown that
    // waited for an answer) ends with its own status too.
    senales.Comprobar();
    MarcarFase("last look at the signals");
    if (senales.Senal() == 0)
        return resultado;
    if (!decidido)
        resultado = senales.CodigoSalida();
    InformarSenal(senales.Senal(), decidido);
    // Not through exit(): a signal during the first attachment set the client
    // library's own shutdown going on a thread of its own, and exit() would
    // unload the library under it.
    std::fflush(stdout);
    std::fflush(stderr);
    std::_Exit(resultado);
}
