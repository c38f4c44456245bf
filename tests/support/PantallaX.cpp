/*
 * Starts, for each PantallaX, an Xvfb server and then the openbox window manager on it, reading
 * the display number Xvfb picks through a pipe and retrying an openbox that dies at start. Both
 * children are stopped by pid, politely first and by force after a guard. Live displays sit in a
 * mutex-guarded registry so PararTodas can stop them all from a suite that ends at once. The
 * window and input methods each run one xdotool command on the display and parse its output.
 * CorrerPorVariantes reruns the suite's own executable once per variant value.
 */
#include "PantallaX.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTest>
#include <QThread>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <poll.h>
#include <spawn.h>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

// The process's own environment, copied by EntornoConDisplay for the spawned children.
extern char** environ;

namespace prueba {

namespace {

// Guards against a server or a program that hangs, not measures of speed.
constexpr int kArranque = 30000;
// kOrden bounds each helper command (xprop, xdotool, import); kSondeo is both the poll timeout and
// the sleep between checks, in ms.
constexpr int kOrden = 30000;
constexpr int kSondeo = 50;

// Builds null-terminated argv and envp arrays whose pointers borrow from the given strings, so
// those must outlive the call; posix_spawnp looks argv[0] up in PATH and any nonzero result
// becomes an exception.
pid_t Lanzar(const std::vector<std::string>& argumentos, const std::vector<std::string>& entorno,
             posix_spawn_file_actions_t* acciones)
{
    std::vector<char*> argv;
    for (const std::string& a : argumentos)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (const std::string& e : entorno)
        envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawnp(&pid, argv[0], acciones, nullptr, argv.data(), envp.data()) != 0)
        throw std::runtime_error("cannot start " + argumentos[0]);
    return pid;
}

std::vector<std::string> EntornoConDisplay(const QString& display)
{
    // Every DISPLAY entry of the inherited environment is dropped and exactly one is appended, so
    // the child never sees two.
    std::vector<std::string> entorno;
    for (char** e = environ; *e; ++e) {
        if (std::strncmp(*e, "DISPLAY=", 8) != 0)
            entorno.emplace_back(*e);
    }
    entorno.push_back("DISPLAY=" + display.toStdString());
    return entorno;
}

// Reads the display number that Xvfb writes once it accepts connections.
QString LeerNumero(int fd)
{
    QByteArray leido;
    // Waits for a full line or the 30 s guard; the 50 ms poll keeps the deadline checked even
    // while nothing arrives.
    QDeadlineTimer limite(kArranque);
    while (!leido.contains('\n') && !limite.hasExpired()) {
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, kSondeo) <= 0)
            continue;
        char buf[32];
        const ssize_t n = read(fd, buf, sizeof buf);
        // End of file (Xvfb exited and no writer remains) or a read error stops the wait at once
        // instead of spinning to the deadline.
        if (n <= 0)
            break;
        leido.append(buf, n);
    }
    bool ok = false;
    // Example: "1\n" trims to "1" and becomes ":1"; anything that is not a number yields an empty
    // text, which the caller treats as a failed start.
    const int numero = leido.trimmed().toInt(&ok);
    return ok ? QStringLiteral(":%1").arg(numero) : QString();
}

// The displays up, for PararTodas.
std::mutex& MutexPantallas()
{
    static std::mutex m;
    return m;
}

std::vector<PantallaX*>& Pantallas()
{
    // Function-local statics are built on first use; the registry holds pointers it does not own.
    static std::vector<PantallaX*> p;
    return p;
}

} // namespace

PantallaX::PantallaX(QSize tamano) : tamano_(tamano)
{
    // The server must exist before openbox can connect to it; if this throws, arrancarServidor has
    // already stopped its own server.
    arrancarServidor();
    try {
        arrancarGestor();
    } catch (...) {
        // gestor_ may still be 0 here, in which case parar returns at once.
        parar(gestor_);
        parar(servidor_);
        throw;
    }
    // A display is registered only once both children are up, so PararTodas never sees a
    // half-built one.
    const std::lock_guard<std::mutex> cierre(MutexPantallas());
    Pantallas().push_back(this);
}

PantallaX::~PantallaX()
{
    {
        // Unregistered before stopping, under the lock, so PararTodas cannot stop the same pids
        // concurrently; the manager goes before the server it is connected to.
        const std::lock_guard<std::mutex> cierre(MutexPantallas());
        std::erase(Pantallas(), this);
    }
    parar(gestor_);
    parar(servidor_);
}

void PantallaX::PararTodas()
{
    // Entries stay in the registry; parar zeroes the pids, so a later destructor's parar calls
    // return without signalling.
    const std::lock_guard<std::mutex> cierre(MutexPantallas());
    for (PantallaX* p : Pantallas()) {
        p->parar(p->gestor_);
        p->parar(p->servidor_);
    }
}

void PantallaX::arrancarServidor()
{
    int tubo[2];
    if (pipe(tubo) != 0)
        throw std::runtime_error("pipe");
    // Only the read end is close-on-exec; the write end must be inherited so Xvfb can write to it
    // by the number passed in -displayfd.
    fcntl(tubo[0], F_SETFD, FD_CLOEXEC);
    posix_spawn_file_actions_t acciones;
    posix_spawn_file_actions_init(&acciones);
    posix_spawn_file_actions_addopen(&acciones, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&acciones, 2, "/dev/null", O_WRONLY, 0);
    // -displayfd: Xvfb takes the first free display number itself and writes
    // it to the pipe when ready, so two suites never race for one number.
    const std::string pantalla =
        std::to_string(tamano_.width()) + "x" + std::to_string(tamano_.height()) + "x24";
    // Example: the default 1400x1000 gives a screen of "1400x1000x24", 24-bit depth; -nolisten tcp
    // keeps it to local connections.
    const std::vector<std::string> argumentos{"Xvfb",      "-displayfd", std::to_string(tubo[1]),
                                              "-screen",   "0",          pantalla,
                                              "-nolisten", "tcp"};
    try {
        servidor_ = Lanzar(argumentos, EntornoConDisplay(QString()), &acciones);
    } catch (...) {
        posix_spawn_file_actions_destroy(&acciones);
        close(tubo[0]);
        close(tubo[1]);
        throw;
    }
    posix_spawn_file_actions_destroy(&acciones);
    // The parent's copy of the write end is closed so that, if Xvfb dies, LeerNumero sees end of
    // file instead of waiting out the guard.
    close(tubo[1]);
    display_ = LeerNumero(tubo[0]);
    close(tubo[0]);
    if (display_.isEmpty()) {
        parar(servidor_);
        throw std::runtime_error("Xvfb did not start");
    }
}

// The manager's own words go to a file, so that a start that fails can say
// why; one that dies before it is up is started again, a few times.
void PantallaX::arrancarGestor()
{
    // mkstemp replaces the X's and creates the file; the descriptor is closed at once and only the
    // name is kept, for the child to open.
    char plantilla[] = "/tmp/legajario-openbox-XXXXXX";
    const int fd = mkstemp(plantilla);
    if (fd < 0)
        throw std::runtime_error("mkstemp");
    close(fd);
    const std::string errores = plantilla;
    const auto leerErrores = [&errores] {
        QFile f(QString::fromStdString(errores));
        return f.open(QIODevice::ReadOnly) ? f.readAll().trimmed().toStdString() : std::string();
    };
    // Removes the error file on every way out of the function, return or throw.
    const auto borrar = qScopeGuard([&errores] { ::unlink(errores.c_str()); });
    constexpr int kIntentos = 3;
    for (int intento = 1; intento <= kIntentos; ++intento) {
        posix_spawn_file_actions_t acciones;
        posix_spawn_file_actions_init(&acciones);
        posix_spawn_file_actions_addopen(&acciones, 1, "/dev/null", O_WRONLY, 0);
        // O_APPEND lets the error output of every attempt accumulate in the one file that
        // leerErrores reports.
        posix_spawn_file_actions_addopen(&acciones, 2, errores.c_str(),
                                         O_WRONLY | O_CREAT | O_APPEND, 0600);
        try {
            gestor_ = Lanzar({"openbox", "--sm-disable"}, EntornoConDisplay(display_), &acciones);
        } catch (...) {
            posix_spawn_file_actions_destroy(&acciones);
            throw;
        }
        posix_spawn_file_actions_destroy(&acciones);
        switch (esperarGestor()) {
        case Gestor::Listo:
            return;
        case Gestor::Muerto:
            // esperarGestor has already reaped this pid with waitpid, so it is only forgotten, not
            // stopped, before the next try.
            gestor_ = 0;
            continue;
        case Gestor::Callado:
            // A manager that stays alive but never announces itself keeps its pid in gestor_, and
            // the constructor's catch stops it.
            throw std::runtime_error("openbox did not start: " + leerErrores());
        }
    }
    throw std::runtime_error("openbox ended as it started: " + leerErrores());
}

// The manager is up once it names its check window on the root window.
PantallaX::Gestor PantallaX::esperarGestor() const
{
    QDeadlineTimer limite(kArranque);
    while (!limite.hasExpired()) {
        // WNOHANG reaps an exited manager without blocking; a still-running one returns 0 and the
        // check goes on.
        if (waitpid(gestor_, nullptr, WNOHANG) == gestor_)
            return Gestor::Muerto;
        QProcess xprop;
        xprop.setProcessEnvironment(entorno());
        xprop.start(QStringLiteral("xprop"),
                    {QStringLiteral("-root"), QStringLiteral("_NET_SUPPORTING_WM_CHECK")});
        xprop.waitForFinished(kOrden);
        // xprop prints the property with "window id" only once the manager has set it; each round
        // can take up to kOrden besides the 30 s overall guard.
        if (xprop.readAllStandardOutput().contains("window id"))
            return Gestor::Listo;
        QThread::msleep(kSondeo);
    }
    return Gestor::Callado;
}

void PantallaX::parar(pid_t& pid)
{
    // A zeroed or never-started pid is skipped, which makes repeated stops harmless.
    if (pid <= 0)
        return;
    ::kill(pid, SIGTERM);
    QDeadlineTimer limite(kArranque);
    // Polls every 50 ms for the child to exit after SIGTERM; a -1 result (nothing left to reap)
    // also ends the loop.
    while (waitpid(pid, nullptr, WNOHANG) == 0) {
        if (limite.hasExpired()) {
            ::kill(pid, SIGKILL);
            // A blocking wait after SIGKILL reaps the child so no zombie stays behind.
            waitpid(pid, nullptr, 0);
            break;
        }
        QThread::msleep(kSondeo);
    }
    pid = 0;
}

QProcessEnvironment PantallaX::entorno(QProcessEnvironment base) const
{
    // insert replaces any DISPLAY or QT_QPA_PLATFORM already in `base`.
    base.insert(QStringLiteral("DISPLAY"), display_);
    base.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    return base;
}

QString PantallaX::xdo(const QStringList& argumentos) const
{
    QProcess p;
    p.setProcessEnvironment(entorno());
    p.start(QStringLiteral("xdotool"), argumentos);
    // A hung xdotool is killed and reaped; like a nonzero exit, it gives an empty text, which
    // callers cannot tell apart from empty output.
    if (!p.waitForFinished(kOrden)) {
        p.kill();
        p.waitForFinished();
        return {};
    }
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return {};
    return QString::fromLocal8Bit(p.readAllStandardOutput()).trimmed();
}

QString PantallaX::esperarVentana(qint64 pid, const QString& nombre, int guarda) const
{
    QStringList argumentos{QStringLiteral("search"), QStringLiteral("--all"),
                           QStringLiteral("--onlyvisible")};
    if (pid > 0)
        argumentos << QStringLiteral("--pid") << QString::number(pid);
    argumentos << QStringLiteral("--name") << (nombre.isEmpty() ? QStringLiteral(".*") : nombre);
    QString ventana;
    // qWaitFor keeps processing the calling thread's events between polls; only the first window
    // id listed is kept.
    const bool vista = QTest::qWaitFor(
        [&] {
            ventana = xdo(argumentos).section(QLatin1Char('\n'), 0, 0);
            return !ventana.isEmpty();
        },
        guarda);
    return vista ? ventana : QString();
}

QString PantallaX::esperarActiva(const QString& nombre, int guarda) const
{
    const QRegularExpression patron(nombre);
    QString ventana;
    const bool activa = QTest::qWaitFor(
        [&] {
            ventana = ventanaActiva();
            // `this->` reaches the method, since the parameter `nombre` hides it; the pattern is
            // unanchored, so it matches anywhere in the title.
            return !ventana.isEmpty() && patron.match(this->nombre(ventana)).hasMatch();
        },
        guarda);
    return activa ? ventana : QString();
}

QString PantallaX::ventanaActiva() const
{
    return xdo({QStringLiteral("getactivewindow")});
}

QString PantallaX::nombre(const QString& ventana) const
{
    if (ventana.isEmpty())
        return {};
    return xdo({QStringLiteral("getwindowname"), ventana});
}

QRect PantallaX::geometria(const QString& ventana) const
{
    QRect r;
    const QStringList lineas =
        xdo({QStringLiteral("getwindowgeometry"), QStringLiteral("--shell"), ventana})
            .split(QLatin1Char('\n'));
    for (const QString& linea : lineas) {
        // Example: "X=10" and "WIDTH=300" give a rect at left 10 with width 300; moveLeft keeps
        // the width and setWidth keeps the left, so line order does not matter, and unknown keys
        // are ignored.
        const int valor = linea.section(QLatin1Char('='), 1).toInt();
        if (linea.startsWith(QLatin1String("X=")))
            r.moveLeft(valor);
        else if (linea.startsWith(QLatin1String("Y=")))
            r.moveTop(valor);
        else if (linea.startsWith(QLatin1String("WIDTH=")))
            r.setWidth(valor);
        else if (linea.startsWith(QLatin1String("HEIGHT=")))
            r.setHeight(valor);
    }
    return r;
}

bool PantallaX::visible(const QString& ventana) const
{
    const QString visibles = xdo({QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                  QStringLiteral("--name"), QStringLiteral(".*")});
    // Exact match against one id per line; a failed search gives no lines to match.
    return visibles.split(QLatin1Char('\n')).contains(ventana);
}

void PantallaX::activar(const QString& ventana) const
{
    xdo({QStringLiteral("windowactivate"), QStringLiteral("--sync"), ventana});
}

void PantallaX::teclear(const QString& texto) const
{
    // 40 ms between keys; "--" keeps a text starting with '-' from being taken as an option.
    xdo({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("40"),
         QStringLiteral("--"), texto});
}

void PantallaX::teclas(const QStringList& nombres) const
{
    xdo(QStringList{QStringLiteral("key"), QStringLiteral("--delay"), QStringLiteral("60")} +
        nombres);
}

void PantallaX::clic(const QString& ventana, int x, int y, int veces) const
{
    // Coordinates are relative to the window; mousemove and click are chained in one command,
    // button 1 pressed `veces` times 80 ms apart, so 2 gives a double click.
    xdo({QStringLiteral("mousemove"), QStringLiteral("--window"), ventana, QString::number(x),
         QString::number(y), QStringLiteral("click"), QStringLiteral("--repeat"),
         QString::number(veces), QStringLiteral("--delay"), QStringLiteral("80"),
         QStringLiteral("1")});
}

bool PantallaX::capturar(const QString& ruta) const
{
    QProcess p;
    p.setProcessEnvironment(entorno());
    p.start(QStringLiteral("import"), {QStringLiteral("-window"), QStringLiteral("root"), ruta});
    // A timeout, a nonzero exit or a missing file each count as not written.
    return p.waitForFinished(kOrden) && p.exitCode() == 0 && QFile::exists(ruta);
}

QString PantallaX::capturarEn(const QString& nombre) const
{
    const QString ruta = QDir(CarpetaCapturas()).filePath(nombre + QStringLiteral(".png"));
    return capturar(ruta) ? ruta : QString();
}

QString PantallaX::CarpetaCapturas()
{
    // The display comes before the application object: the executable is
    // then read from the process itself.
    const QFileInfo ejecutable(QCoreApplication::instance()
                                   ? QCoreApplication::applicationFilePath()
                                   : QFile::symLinkTarget(QStringLiteral("/proc/self/exe")));
    // Example: an executable ".../tests/tst_buscar" gives ".../tests/tst_buscar-capturas";
    // completeBaseName drops only the last suffix, and mkpath succeeds when the folder already
    // exists.
    const QString carpeta =
        ejecutable.dir().filePath(ejecutable.completeBaseName() + QStringLiteral("-capturas"));
    QDir().mkpath(carpeta);
    return carpeta;
}

} // namespace prueba

namespace prueba {

int CorrerPorVariantes(const char* variable, const QStringList& valores, int argc, char** argv,
                       const std::function<void(QProcessEnvironment&, const QString&)>& preparar)
{
    // The child runs inherit the variable, so they return here and go on to run the suite
    // themselves.
    if (qEnvironmentVariableIsSet(variable))
        return -1;
    QStringList argumentos;
    for (int i = 1; i < argc; ++i)
        argumentos << QString::fromLocal8Bit(argv[i]);
    for (const QString& valor : valores) {
        // Flushed before the child starts, so the header appears ahead of the child's forwarded
        // output.
        std::fprintf(stdout, "---- %s=%s\n", variable, qPrintable(valor));
        std::fflush(stdout);
        QProcessEnvironment entorno = QProcessEnvironment::systemEnvironment();
        entorno.insert(QLatin1String(variable), valor);
        if (preparar)
            preparar(entorno, valor);
        QProcess corrida;
        corrida.setProcessEnvironment(entorno);
        corrida.setProcessChannelMode(QProcess::ForwardedChannels);
        corrida.start(QString::fromLocal8Bit(argv[0]), argumentos);
        // No timeout on a child run; the first run that crashes or exits nonzero stops the
        // remaining values. An empty `valores` runs nothing and returns 0.
        if (!corrida.waitForFinished(-1) || corrida.exitStatus() != QProcess::NormalExit ||
            corrida.exitCode() != 0) {
            std::fprintf(stderr, "the run with %s=%s failed\n", variable, qPrintable(valor));
            return 1;
        }
    }
    return 0;
}

} // namespace prueba
