// The missing-files window on a company whose archive lost every file: how
// long the event loop stalls at most while the window scans, is closed and
// scans again in a new window, clears and ticks every row and deletes them
// all, against the whole step measured in the same run (a window that serves
// no event stalls for the whole step) and the bound of 250 ms; and the peak
// resident memory of each scan: the second, after "Cerrar", must peak no
// higher than the first.
//
//   bench_incidencias [--data DIR] [--documentos N] [--runs N]
//                     [--save FILE | --beside FILE]
//
// The seeded module database (N documents, default 40,000, of company 1 and
// the commercial program, none with its file) is made once in DIR (default: a
// temporary folder) and copied for each run, since the delete empties it. The
// stall is the longest gap between two ticks of a 1 ms timer. --save keeps the
// medians of a quiet run in FILE and prints nothing; --beside, given while
// bench/run loads the machine, prints this run's figures beside those of FILE.
// Exits 0 whatever the numbers say; only a failure to run returns non-zero.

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
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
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

// One run on a fresh copy of the seeded database: the steps in order.
std::map<std::string, Paso> Correr(const QString& semilla, const QString& copia, int& filas)
{
    QFile::remove(copia);
    if (!QFile::copy(semilla, copia))
        throw std::runtime_error("cannot copy the seeded database");
    TDatosSesion sesion;
    bench::Abrir(sesion.BaseDatos, copia);
    TDatos datos(sesion);
    Sesion().IdEmpresaAdministrador = 1;
    Sesion().ProgramaOrigen = QStringLiteral("O");
    // A new window for each show, in a window already on the screen, as the
    // main window's container holds it.
    QWidget contenedor;
    contenedor.resize(1300, 700);
    contenedor.show();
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

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QString carpeta;
    int documentos = 40000;
    int runs = 1;
    std::string guardar, junto;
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
