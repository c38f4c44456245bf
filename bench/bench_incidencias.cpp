// The missing-files window on a company whose archive lost every file: how
// long the event loop stalls at most while the window scans, is closed and
// scans again in a new window, clears and ticks every row and deletes them
// all, against the whole step measured in the same run (a window that serves
// no event stalls for the whole step) and the bound of 250 ms; and the peak
// resident memory of each scan: the second, after "Cerrar", must peak no
// higher than the first.
//
//   bench_incidencias [--data DIR] [--documentos N] [--runs N]
//                     [--save FILE | --beside FILE | --server PREFIX]
//
// The seeded module database (N documents, default 40,000, of company 1 and
// the commercial program, none with its file) is made once in DIR (default: a
// temporary folder) and copied for each run, since the delete empties it. The
// stall is the longest gap between two ticks of a 1 ms timer. --save keeps the
// medians of a quiet run in FILE and prints nothing; --beside, given while
// bench/run loads the machine, prints this run's figures beside those of FILE.
// Exits 0 whatever the numbers say; only a failure to run returns non-zero.
//
// With --server PREFIX ("127.0.0.1/3097:") it measures instead "delete all"
// of the seeded database over that server, each run in a process of its own,
// against isql-fb running one DELETE of the same rows there; then the socket
// writes of each, counted with strace: the window's are those of a run that
// scans and deletes less those of a run that only scans.

#include "BenchComun.h"
#include "SembradoArchivo.h"

#include <data/ModuloDatos.h>
#include <db/Database.h>
#include <db/DatabaseError.h>
#include <documents/BuscarIncidencias.h>
#include <kvRxMemoryData.h>
#include <messages/Presentador.h>
#include <startup/ModuloSesion.h>
#include <startup/ValoresSesion.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QPushButton>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTimer>

#include <iterator>
#include <sstream>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#ifndef BENCH_BUILD_TYPE
#define BENCH_BUILD_TYPE "unknown"
#endif

namespace {

// Answers yes to the delete's confirmation; shows nothing.
class TPresentadorSi : public TPresentador
{
public:
    bool Aviso(const TDatosAviso&) override { return true; }
    bool AvisoError(const TDatosAvisoError&) override { return false; }
    bool Confirmacion(const TDatosConfirmacion&) override { return true; }
    std::optional<QString> Entrada(const TDatosEntrada&) override { return std::nullopt; }
    void Mensaje(const QString&) override {}
    bool PreguntaSiNo(const QString&) override { return false; }
    std::optional<QString> Fichero(const TDatosDialogoFichero&) override { return std::nullopt; }
    std::optional<QString> Carpeta(const TDatosDialogoFichero&) override { return std::nullopt; }
};

constexpr double kLimiteMs = 250;

struct Paso
{
    double totalMs = 0;
    double peorMs = 0;
    double picoMiB = 0; // the peak resident memory while it ran; 0: not measured
};

// The peak resident memory from here on: the kernel's high-water mark is
// set back to what is resident now.
void ReiniciarPico()
{
    std::ofstream("/proc/self/clear_refs") << "5";
}

// Runs `paso` from the event loop, as a click does, while a 1 ms timer
// ticks; the longest gap between ticks, the step's end included.
Paso Medir(const std::function<void()>& paso)
{
    QElapsedTimer reloj;
    reloj.start();
    qint64 ultimo = 0;
    qint64 peor = 0;
    QTimer sonda;
    sonda.setInterval(1);
    QObject::connect(&sonda, &QTimer::timeout, [&] {
        const qint64 ahora = reloj.nsecsElapsed();
        peor = std::max(peor, ahora - ultimo);
        ultimo = ahora;
    });
    Paso r;
    QEventLoop bucle;
    QTimer::singleShot(20, [&] {
        const qint64 inicio = reloj.nsecsElapsed();
        paso();
        const qint64 fin = reloj.nsecsElapsed();
        peor = std::max(peor, fin - ultimo);
        r.totalMs = double(fin - inicio) / 1e6;
        bucle.quit();
    });
    ultimo = reloj.nsecsElapsed();
    sonda.start();
    bucle.exec();
    r.peorMs = double(peor) / 1e6;
    return r;
}

const char* const kPasos[] = {"scan", "close", "scan again", "clear all", "tick all", "delete all"};

// A scan from the window's show: its stall, and its peak memory.
Paso MedirEscaneo(TFormBuscarIncidencias& ventana)
{
    ReiniciarPico();
    Paso p = Medir([&] { ventana.show(); });
    p.picoMiB = double(bench::peakRssKib()) / 1024;
    return p;
}

// The session of company 1 and the commercial program on the database
// `base` names, and a window already on the screen to hold the missing-files
// window, as the main window's container holds it.
struct TEntorno
{
    explicit TEntorno(const QString& base)
    {
        bench::Abrir(sesion.BaseDatos, base);
        modulo.emplace(sesion);
        Sesion().IdEmpresaAdministrador = 1;
        Sesion().ProgramaOrigen = QStringLiteral("O");
        contenedor.resize(1300, 700);
        contenedor.show();
    }
    TDatos& datos() { return *modulo; }

    TDatosSesion sesion;
    std::optional<TDatos> modulo;
    QWidget contenedor;
};

// One run on a fresh copy of the seeded database: the steps in order.
std::map<std::string, Paso> Correr(const QString& semilla, const QString& copia, int& filas)
{
    QFile::remove(copia);
    if (!QFile::copy(semilla, copia))
        throw std::runtime_error("cannot copy the seeded database");
    TEntorno entorno(copia);
    TDatos& datos = entorno.datos();
    QWidget& contenedor = entorno.contenedor;
    // A new window for each show.
    auto nueva = [&contenedor] {
        auto v = std::make_unique<TFormBuscarIncidencias>(&contenedor);
        v->resize(contenedor.size());
        return v;
    };
    std::map<std::string, Paso> r;
    auto ventana = nueva();
    r["scan"] = MedirEscaneo(*ventana);
    filas = datos.RxIncidencias->recordCount();
    r["close"] = Medir([&] {
        ventana->kvBoton1->click();
        ventana.reset();
    });
    ventana = nueva();
    r["scan again"] = MedirEscaneo(*ventana);
    if (datos.RxIncidencias->recordCount() != filas)
        throw std::runtime_error("the second scan listed another number of rows");
    r["clear all"] = Medir([&] { ventana->kvBotonEliminarSeleccion->click(); });
    r["tick all"] = Medir([&] { ventana->kvBotonSeleccionarTodos->click(); });
    r["delete all"] = Medir([&] { ventana->BitBtnVerDocumento->click(); });
    if (datos.RxIncidencias->recordCount() != 0)
        throw std::runtime_error("the delete left rows in the list");
    ventana->hide();
    datos.RxIncidencias->close();
    return r;
}

using Medianas = std::map<std::string, Paso>;

void Guardar(const std::string& fichero, const Medianas& medianas)
{
    std::ofstream salida(fichero);
    for (const auto& [paso, medida] : medianas)
        salida << paso << '\t' << medida.peorMs << '\t' << medida.totalMs << '\t' << medida.picoMiB
               << '\n';
    if (!salida)
        throw std::runtime_error("cannot write " + fichero);
}

Medianas Leer(const std::string& fichero)
{
    std::ifstream entrada(fichero);
    if (!entrada)
        throw std::runtime_error("cannot read " + fichero);
    Medianas medianas;
    std::string paso;
    Paso medida;
    while (std::getline(entrada, paso, '\t') &&
           entrada >> medida.peorMs >> medida.totalMs >> medida.picoMiB) {
        medianas[paso] = medida;
        entrada.ignore(1);
    }
    return medianas;
}

const char* Veredicto(bool bien)
{
    return bien ? "PASS" : "MISS";
}

void ImprimirMemoria(const Medianas& medianas, const char* cual)
{
    const double primera = medianas.at("scan").picoMiB;
    const double segunda = medianas.at("scan again").picoMiB;
    std::printf("peak memory%s: first scan %.0f MiB, second scan after \"Cerrar\" %.0f MiB "
                "(target: no higher) %s\n",
                cual, primera, segunda, Veredicto(segunda <= primera));
}

void Imprimir(const Medianas& medianas)
{
    std::printf("%-12s %14s %14s %12s %10s\n", "step", "longest stall", "whole step", "stall/step",
                "bound");
    for (const char* paso : kPasos) {
        const Paso& m = medianas.at(paso);
        std::printf("%-12s %11.1f ms %11.1f ms %12.3f %7.0f ms %s\n", paso, m.peorMs, m.totalMs,
                    m.totalMs > 0 ? m.peorMs / m.totalMs : 0.0, kLimiteMs,
                    Veredicto(m.peorMs <= kLimiteMs));
    }
    ImprimirMemoria(medianas, "");
}

void ImprimirJunto(const Medianas& quieta, const Medianas& cargada)
{
    std::printf("%-12s %24s %24s %10s\n", "", "longest stall", "whole step", "");
    std::printf("%-12s %11s %12s %11s %12s %10s\n", "step", "quiet", "loaded", "quiet", "loaded",
                "bound");
    for (const char* paso : kPasos) {
        const Paso& q = quieta.at(paso);
        const Paso& c = cargada.at(paso);
        std::printf("%-12s %8.1f ms %9.1f ms %8.1f ms %9.1f ms %7.0f ms %s %s\n", paso, q.peorMs,
                    c.peorMs, q.totalMs, c.totalMs, kLimiteMs, Veredicto(q.peorMs <= kLimiteMs),
                    Veredicto(c.peorMs <= kLimiteMs));
    }
    ImprimirMemoria(quieta, " (quiet)");
    ImprimirMemoria(cargada, " (loaded)");
}

// ---- over a server ---------------------------------------------------------

constexpr double kObjetivoServidor = 5.0;  // the window's delete against isql-fb's
constexpr double kEscriturasPorCien = 1.0; // socket writes per 100 records deleted

// The child: scans the database `base` names in a window, then (`borrar`)
// deletes every row; prints the delete's whole step and longest stall in ms
// and the rows listed.
int HijoServidor(const QString& base, bool borrar)
{
    TEntorno entorno(base);
    TDatos& datos = entorno.datos();
    TFormBuscarIncidencias ventana(&entorno.contenedor);
    ventana.resize(entorno.contenedor.size());
    Medir([&] { ventana.show(); });
    const int filas = datos.RxIncidencias->recordCount();
    Paso borrado;
    if (borrar) {
        borrado = Medir([&] { ventana.BitBtnVerDocumento->click(); });
        if (datos.RxIncidencias->recordCount() != 0)
            throw std::runtime_error("the delete left rows in the list");
    }
    std::printf("%.3f %.3f %d\n", borrado.totalMs, borrado.peorMs, filas);
    ventana.hide();
    datos.RxIncidencias->close();
    return 0;
}

// A fresh copy of the seed that the server, running as another user, may
// open.
std::string CopiaParaServidor(const QString& semilla, const QString& carpeta)
{
    const QString copia = QDir(carpeta).filePath(QStringLiteral("trabajo-servidor.fdb"));
    QFile::remove(copia);
    if (!QFile::copy(semilla, copia))
        throw std::runtime_error("cannot copy the seeded database");
    chmod(QFile::encodeName(copia).constData(), 0666);
    return copia.toStdString();
}

struct Salida
{
    bench::Spawned proceso;
    std::vector<double> valores;
};

Salida Lanzar(const std::vector<std::string>& argv, const std::string& carpeta)
{
    Salida r;
    const std::string out = carpeta + "/hijo.out";
    r.proceso = bench::spawn(argv, out, carpeta + "/hijo.err");
    if (!r.proceso.ok)
        throw std::runtime_error(r.proceso.error);
    std::istringstream in(bench::readFile(out));
    for (double v; in >> v;)
        r.valores.push_back(v);
    return r;
}

// isql-fb reports a failed statement on standard error and still exits 0.
Salida Isql(const std::string& base, const std::string& carpeta,
            const std::vector<std::string>& delante = {})
{
    const std::string guion = carpeta + "/borrar-todo.sql";
    std::ofstream(guion) << "DELETE FROM DOCUMENTOS WHERE ID_EMPRESAADMINISTRADOR = 1 AND "
                            "PROGRAMAORIGEN = 'O';\nCOMMIT;\n";
    std::vector<std::string> argv = delante;
    argv.insert(argv.end(), {"isql-fb", "-q", "-ch", "ISO8859_1", "-i", guion, base});
    Salida r = Lanzar(argv, carpeta);
    const std::string errores = bench::readFile(carpeta + "/hijo.err");
    if (!errores.empty())
        throw std::runtime_error("isql-fb: " + errores);
    return r;
}

// The writes to sockets of one run of `argv`: every request to the server is
// one at least. Counted apart from the timed runs, which strace would slow.
double Escrituras(const std::vector<std::string>& argv, const std::string& carpeta)
{
    const std::string resumen = carpeta + "/strace.txt";
    std::vector<std::string> traza{"strace", "-f",    "-qq", "-c",
                                   "-o",     resumen, "-e",  "trace=sendto,sendmsg,sendmmsg"};
    traza.insert(traza.end(), argv.begin(), argv.end());
    Lanzar(traza, carpeta);
    // "% time  seconds  usecs/call  calls  [errors]  syscall": the calls are
    // the fourth column.
    std::istringstream in(bench::readFile(resumen));
    double llamadas = 0;
    for (std::string linea; std::getline(in, linea);) {
        std::istringstream campos(linea);
        std::vector<std::string> c{std::istream_iterator<std::string>(campos), {}};
        if (c.size() >= 5 && c.back().rfind("send", 0) == 0)
            llamadas += std::atof(c[3].c_str());
    }
    if (llamadas == 0)
        throw std::runtime_error("strace counted no socket write in " + resumen);
    return llamadas;
}

void Servidor(const std::string& yo, const QString& semilla, const QString& carpeta,
              const std::string& prefijo, int documentos, int runs)
{
    const std::string trabajo = carpeta.toStdString();
    const auto hijo = [&](bool borrar) {
        return std::vector<std::string>{yo, "--hijo-servidor",
                                        prefijo + CopiaParaServidor(semilla, carpeta),
                                        borrar ? "1" : "0"};
    };
    std::vector<double> ventana, peor, isql;
    int filas = 0;
    for (int r = 0; r < runs; ++r) {
        const Salida v = Lanzar(hijo(true), trabajo);
        if (v.valores.size() < 3)
            throw std::runtime_error("the window's run printed nothing");
        ventana.push_back(v.valores[0]);
        peor.push_back(v.valores[1]);
        filas = int(v.valores[2]);
        isql.push_back(Isql(prefijo + CopiaParaServidor(semilla, carpeta), trabajo).proceso.wallMs);
    }
    const double conBorrado = Escrituras(hijo(true), trabajo);
    const double sinBorrado = Escrituras(hijo(false), trabajo);
    const double escrituras = conBorrado - sinBorrado;
    const double escriturasIsql =
        Escrituras({"isql-fb", "-q", "-ch", "ISO8859_1", "-i", trabajo + "/borrar-todo.sql",
                    prefijo + CopiaParaServidor(semilla, carpeta)},
                   trabajo);
    QFile::remove(QDir(carpeta).filePath(QStringLiteral("trabajo-servidor.fdb")));
    const double ms = bench::median(ventana), msIsql = bench::median(isql);
    const double porCien = filas > 0 ? escrituras * 100 / filas : 0;
    std::printf("\nMissing-files window over a server, %d documents, %d listed (%s build, median "
                "of %d run%s)\n",
                documentos, filas, BENCH_BUILD_TYPE, runs, runs == 1 ? "" : "s");
    std::printf("%-22s %12s %12s %12s %8s %8s\n", "figure", "window", "isql-fb", "unit", "ratio",
                "target");
    std::printf("%-22s %12.1f %12.1f %12s %8.2f %8s %s (longest stall %.1f ms)\n", "delete all", ms,
                msIsql, "ms", msIsql > 0 ? ms / msIsql : 0.0, "<=5.0",
                Veredicto(ms <= kObjetivoServidor * msIsql), bench::median(peor));
    std::printf("%-22s %12.0f %12.0f %12s %8.2f %8s %s\n", "socket writes", escrituras,
                escriturasIsql, "sendto", porCien, "<1/100",
                Veredicto(porCien < kEscriturasPorCien));
    std::printf("(window's writes: %.0f for a scan and the delete, %.0f for the scan alone; "
                "ratio column: writes per 100 records)\n",
                conBorrado, sinBorrado);
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc == 4 && std::string(argv[1]) == "--hijo-servidor") {
        TPresentadorSi presentador;
        EstablecerPresentador(&presentador);
        const auto devolver = qScopeGuard([] { EstablecerPresentador(nullptr); });
        try {
            return HijoServidor(QString::fromLocal8Bit(argv[2]), std::string(argv[3]) == "1");
        } catch (const db::DatabaseError& e) {
            std::fprintf(stderr, "%s\n", e.message().toLocal8Bit().constData());
        } catch (const std::exception& e) {
            std::fprintf(stderr, "%s\n", e.what());
        }
        return 1;
    }
    QString carpeta;
    int documentos = 40000;
    int runs = 1;
    std::string guardar, junto, servidor;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string opcion = argv[i];
        if (opcion == "--data")
            carpeta = QString::fromLocal8Bit(argv[i + 1]);
        else if (opcion == "--documentos")
            documentos = std::stoi(argv[i + 1]);
        else if (opcion == "--runs")
            runs = std::max(1, std::stoi(argv[i + 1]));
        else if (opcion == "--save")
            guardar = argv[i + 1];
        else if (opcion == "--beside")
            junto = argv[i + 1];
        else if (opcion == "--server")
            servidor = argv[i + 1];
    }
    QTemporaryDir temporal;
    if (carpeta.isEmpty())
        carpeta = temporal.path();
    QDir().mkpath(carpeta);
    TPresentadorSi presentador;
    EstablecerPresentador(&presentador);
    try {
        // The archive root exists; no document's file does.
        const QString raiz = QDir(carpeta).filePath(QStringLiteral("archivo"));
        QDir().mkpath(raiz);
        const QString semilla =
            QDir(carpeta).filePath(QStringLiteral("incidencias-%1.fdb").arg(documentos));
        if (!QFile::exists(semilla)) {
            std::printf("seeding %d documents...\n", documentos);
            std::fflush(stdout);
            bench::CrearModulo(semilla, documentos, 1, raiz,
                               QStringLiteral(LEGAJARIO_SOURCE_DIR "/sql/modulo.sql"));
        }
        if (!servidor.empty()) {
            Servidor(std::filesystem::read_symlink("/proc/self/exe").string(), semilla, carpeta,
                     servidor, documentos, runs);
            EstablecerPresentador(nullptr);
            return 0;
        }
        std::map<std::string, std::vector<double>> total, peor, pico;
        int filas = 0;
        for (int i = 0; i < runs; ++i) {
            for (const auto& [paso, medida] :
                 Correr(semilla, QDir(carpeta).filePath(QStringLiteral("trabajo.fdb")), filas)) {
                total[paso].push_back(medida.totalMs);
                peor[paso].push_back(medida.peorMs);
                pico[paso].push_back(medida.picoMiB);
            }
        }
        Medianas medianas;
        for (const char* paso : kPasos)
            medianas[paso] = {bench::median(total[paso]), bench::median(peor[paso]),
                              bench::median(pico[paso])};
        if (!guardar.empty()) {
            Guardar(guardar, medianas);
        } else {
            std::printf("\nMissing-files window, %d documents, %d listed (%s build, median of %d "
                        "run%s%s)\n",
                        documentos, filas, BENCH_BUILD_TYPE, runs, runs == 1 ? "" : "s",
                        junto.empty() ? "" : ", quiet and under load");
            if (junto.empty())
                Imprimir(medianas);
            else
                ImprimirJunto(Leer(junto), medianas);
        }
        QFile::remove(QDir(carpeta).filePath(QStringLiteral("trabajo.fdb")));
    } catch (const db::DatabaseError& e) {
        std::fprintf(stderr, "%s\n", e.message().toLocal8Bit().constData());
        return 1;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    EstablecerPresentador(nullptr);
    return 0;
}
