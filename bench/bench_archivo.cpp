// Benchmarks of the filing road at office scale: automatic filing as a whole
// process, opening a folder, the search page, the archive copy, the rows a
// list keeps in memory, a whole folder list read over a server and many users
// filing at once, each against a baseline measured in the same run.
//
//   bench_archivo [--data DIR] [--runs N] [--only a,b,...] [--server PREFIX]
//
// The databases are made once in DIR (default: a temporary folder) and reused.
// Every measurement runs in a process of its own, so the peak memory belongs
// to it alone. --server names a Firebird server ("127.0.0.1/3099:") for the
// figures over a server, which are left out without it; their socket writes
// are counted with strace. Exits 0 whatever the numbers say; only a failure
// to run returns non-zero.

#include "BenchComun.h"
#include "SembradoArchivo.h"

#include <CopyFile.h>
#include <data/ModuloDatos.h>
#include <db/Database.h>
#include <db/DatabaseError.h>
#include <db/StatementHelpers.h>
#include <documents/ReglasBusqueda.h>
#include <kvIBQuery.h>
#include <startup/ModuloSesion.h>
#include <startup/ValoresSesion.h>

#include <QApplication>
#include <QCryptographicHash>
#include <QFile>
#include <QVariant>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <iterator>
#include <malloc.h>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <thread>

#ifndef BENCH_BUILD_TYPE
// Used only in the report's header line, so a build that does not define it still compiles and
// labels its figures "unknown".
#define BENCH_BUILD_TYPE "unknown"
#endif

using namespace bench;

namespace {

using Clock = std::chrono::steady_clock;
// Converts any steady_clock span to fractional milliseconds, so 1,500,000 ns becomes 1.5. Every
// timing below goes through it, including the absolute readings that two processes compare.
double Ms(Clock::duration d)
{
    return std::chrono::duration<double, std::milli>(d).count();
}

// ---- what the children measure ----------------------------------------------

void AbrirBase(db::Database& base, const QString& ruta)
{
    // Same login rules as bench::Abrir. Preparar sets ISC_PASSWORD before any child is spawned and
    // does not overwrite a value the user already set, so the masterkey fallback only matters when
    // a child is run by hand.
    base.setDatabaseName(ruta);
    base.setUserName(QStringLiteral("SYSDBA"));
    const QString clave = qEnvironmentVariable("ISC_PASSWORD");
    base.setPassword(clave.isEmpty() ? QStringLiteral("masterkey") : clave);
    base.open();
}

// The engine's size of a value: text lengths, 4 or 8 bytes for numbers and
// dates.
quint64 BytesBrutos(const QVariant& v)
{
    // A null field adds nothing to the raw byte count, whatever its type.
    if (v.isNull())
        return 0;
    switch (v.typeId()) {
    case QMetaType::QString:
        // Text is measured in Latin-1, one byte per character, so "José" counts 4, not the 5 it
        // takes in UTF-8.
        return quint64(v.toString().toLatin1().size());
    case QMetaType::Int:
    case QMetaType::Short:
    case QMetaType::QDate:
    case QMetaType::QTime:
        return 4;
    // Every other type, doubles and timestamps among them, is counted as 8 bytes.
    default:
        return 8;
    }
}

// What a child found while reading a list. Leer fills rows, read time and raw bytes; the caller
// adds the peak RSS taken before the open.
struct Lectura
{
    // Rows actually visited, which Carpeta, BusquedaTexto and Memoria check against the count they
    // expect.
    int filas = 0;
    double abrirMs = 0;
    // Runs from the `desde` the caller passes, taken before the parameters are set, so it covers
    // the open as well as the fetch.
    double leerMs = 0;
    quint64 bytes = 0;
    // Peak RSS in KiB just before the list was opened. Memoria subtracts it from the peak after
    // reading.
    long rssAntes = 0;
};

// Reads `limite` rows (0: all) of the open list, every field of each.
Lectura Leer(db::DataSet& lista, int limite, Clock::time_point desde)
{
    // Leaves the cursor on the last row it counted and never asks for one more. With limite 100
    // the cursor stops on row 100, so no 101st row is fetched into the timing.
    Lectura r;
    const int campos = lista.fieldCount();
    // With limite 0 only eof ends the loop, so every row is read.
    while (!lista.eof() && (limite == 0 || r.filas < limite)) {
        for (int i = 0; i < campos; ++i)
            r.bytes += BytesBrutos(lista.field(i).value());
        ++r.filas;
        if (limite == 0 || r.filas < limite)
            lista.next();
    }
    // Taken once the last row is read, so it includes the open and every fetch.
    r.leerMs = Ms(Clock::now() - desde);
    return r;
}

void Imprimir(const Lectura& r, double conectarMs)
{
    // The six numbers, in order: rows, connect ms, read ms, peak RSS now, raw bytes, peak RSS
    // before the open. Banco::Hijo reads them back by position, so this order and the extra lines
    // MedirCarpeta prints are what the indices in Carpeta, Memoria and CarpetaServidor rely on.
    std::printf("%d %.3f %.3f %ld %llu %ld\n", r.filas, conectarMs, r.leerMs, peakRssKib(),
                static_cast<unsigned long long>(r.bytes), r.rssAntes);
}

// Resident memory now, in KiB.
long rssKib()
{
    // Returns -1 when the status file cannot be read or has no VmRSS line, so a failed reading
    // shows up as a negative figure.
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (QByteArray line = status.readLine(); !line.isEmpty(); line = status.readLine()) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    }
    return -1;
}

// The browser's folder page: its list query with its calculated columns.
int MedirCarpeta(const QString& ruta, int linea, int empresa, const QString& programa, int limite)
{
    // The connect figure covers attaching the database and building TDatos, not the list query.
    const auto t0 = Clock::now();
    TDatosSesion sesion;
    AbrirBase(sesion.BaseDatos, ruta);
    TDatos datos(sesion);
    const double conectar = Ms(Clock::now() - t0);
    // The peak before the open. After reading it becomes index 5 of the child's numbers.
    const long antes = peakRssKib();
    TkvIBQuery& lista = *datos.qDocumentos;
    const auto t1 = Clock::now();
    lista.setParam(QStringLiteral("ParIdLinea"), linea);
    lista.setParam(QStringLiteral("ParIdEmpresaAdministrador"), empresa);
    lista.setParam(QStringLiteral("ParOrigen"), programa);
    lista.open();
    Lectura r = Leer(lista, limite, t1);
    // When the rows are in hand, on the clock the driver reads too (a
    // machine-wide one): the process figure ends here, not after the
    // program's teardown.
    const double filasEn = Ms(Clock::now().time_since_epoch());
    r.rssAntes = antes;
    Imprimir(r, conectar);
    std::printf("%.3f\n", filasEn);
    // Only the read-everything case prints a third line, indices 7 and 8. With limite 100 the
    // child's wall time and peak RSS land at 7 and 8 instead.
    if (limite == 0) {
        // What the rows themselves hold: resident memory with every row read
        // against the same after the list let them go. The engine's page cache,
        // which grew while the rows were read, stays resident in both.
        const long conFilas = rssKib();
        lista.close();
        // Hands freed heap pages back to the system. Without it the rows' memory could stay
        // resident after close and the difference would come out too small.
        malloc_trim(0);
        std::printf("%ld %ld\n", conFilas, rssKib());
    }
    return 0;
}

TCriteriosBusqueda Criterios(const QString& texto)
{
    TCriteriosBusqueda c;
    c.Titulo = texto;
    c.VisiblePlataformaWeb = QStringLiteral("Todos");
    c.VisibleFarol8 = QStringLiteral("Todos");
    c.Usuario = QStringLiteral("Todos");
    c.TextoOrigen = QStringLiteral("Todos");
    c.OrigenBusqueda = QStringLiteral("Todos");
    return c;
}

TSentenciaBusqueda Busqueda(const QString& texto)
{
    // Company 1 and program "O" are the same values MedirBusqueda and SqlBusqueda bind as
    // parameters, so the statement and its values agree.
    Sesion().IdEmpresaAdministrador = 1;
    Sesion().ProgramaOrigen = QStringLiteral("O");
    return ConstruirSQLBusqueda(Criterios(texto), Sesion(), true);
}

int MedirBusqueda(const QString& ruta, const QString& texto, int limite)
{
    const auto t0 = Clock::now();
    TDatosSesion sesion;
    AbrirBase(sesion.BaseDatos, ruta);
    TDatos datos(sesion);
    const double conectar = Ms(Clock::now() - t0);
    TkvIBQuery& lista = *datos.qDocumentos;
    const auto t1 = Clock::now();
    // The search statement replaces the list's own statement before its parameters are set.
    EscribirSentenciaBusqueda(lista, Busqueda(texto));
    lista.setParam(QStringLiteral("ParIdLinea"), 0); // the browser's search page lists no folder
    lista.setParam(QStringLiteral("ParIdEmpresaAdministrador"), 1);
    lista.setParam(QStringLiteral("ParOrigen"), QStringLiteral("O"));
    lista.open();
    // Prints only the Imprimir line, so the driver finds this child's wall time at index 6 and its
    // peak RSS at 7.
    Imprimir(Leer(lista, limite, t1), conectar);
    return 0;
}

QString Literal(const QVariant& v)
{
    // Strings are quoted with inner quotes doubled, so O'Brien becomes 'O''Brien'. Any other type
    // is written as its toString text, so 5 becomes 5.
    if (v.typeId() == QMetaType::QString)
        return QLatin1Char('\'') + v.toString().replace(QLatin1Char('\''), QStringLiteral("''")) +
               QLatin1Char('\'');
    return v.toString();
}

int SqlCarpeta(int linea, int empresa, const QString& programa, int primeras)
{
    // The same folder statement the browser runs, with literals in place of parameters and a FIRST
    // limit. The driver captures the printed text with SalidaDe and feeds it to isql-fb.
    const QString sql =
        SentenciaLiteral(SentenciaCarpeta(),
                         {{QStringLiteral("ParIdLinea"), QString::number(linea)},
                          {QStringLiteral("ParIdEmpresaAdministrador"), QString::number(empresa)},
                          {QStringLiteral("ParOrigen"), Literal(programa)}},
                         primeras);
    std::printf("%s\n", sql.toUtf8().constData());
    return 0;
}

int SqlBusqueda(const QString& texto, int primeras)
{
    // The statement is built the same way MedirBusqueda builds it, so isql-fb runs the same
    // search.
    const TSentenciaBusqueda s = Busqueda(texto);
    QList<std::pair<QString, QString>> valores{
        {QStringLiteral("ParIdLinea"), QStringLiteral("0")},
        {QStringLiteral("ParIdEmpresaAdministrador"), QStringLiteral("1")},
        {QStringLiteral("ParOrigen"), QStringLiteral("'O'")}};
    // The three list parameters come first. Every parameter the search adds is appended as a
    // literal after them.
    for (const auto& [nombre, valor] : s.parametros)
        valores.append({nombre, Literal(valor)});
    // Longer names first, so that a name is never replaced inside another.
    std::sort(valores.begin(), valores.end(),
              [](const auto& a, const auto& b) { return a.first.size() > b.first.size(); });
    // With the names sorted by length, "ParX2" would be substituted before "ParX", so the shorter
    // name cannot leave a stray "2" behind.
    std::printf("%s\n", SentenciaLiteral(s.lineas, valores, primeras).toUtf8().constData());
    return 0;
}

int Copiar(const QString& origen, const QString& destino)
{
    // Copies with the program's own copier, with file-level progress turned on.
    TCopyFile copiador;
    copiador.CopyFrom = origen;
    copiador.CopyTo = destino;
    copiador.Progress = true;
    copiador.ProgressKind = pkFile;
    const auto t0 = Clock::now();
    copiador.CopyNow();
    // The time covers CopyNow alone. The child's process wall time, which the driver uses, also
    // includes its start-up.
    std::printf("%.3f %ld\n", Ms(Clock::now() - t0), peakRssKib());
    // A cancelled copy exits 1, and Lanzar still returns it as a run.
    return copiador.Cancelado() ? 1 : 0;
}

int Hijo(int argc, char** argv, const std::vector<std::string>& a)
{
    // Every mode builds the program's data objects, so an application object exists before any of
    // them runs.
    QApplication app(argc, argv);
    // a.at throws when an argument is missing and std::stoi throws on non-numbers. Both are caught
    // below as std::exception, print the message, and the mode exits 1.
    const auto q = [&](size_t i) { return QString::fromStdString(a.at(i)); };
    const auto n = [&](size_t i) { return std::stoi(a.at(i)); };
    try {
        const std::string& modo = a.at(0);
        if (modo == "--crear-modulo") {
            // The module script lives in the source tree. Its path is fixed at build time through
            // LEGAJARIO_SOURCE_DIR.
            CrearModulo(q(1), n(2), n(3), q(4),
                        QStringLiteral(LEGAJARIO_SOURCE_DIR "/sql/modulo.sql"));
            return 0;
        }
        if (modo == "--crear-comercial") {
            CrearComercial(
                q(1), QStringLiteral(LEGAJARIO_SOURCE_DIR "/tests/fixtures/comercial.sql"), n(2));
            return 0;
        }
        if (modo == "--carpeta")
            return MedirCarpeta(q(1), n(2), n(3), q(4), n(5));
        if (modo == "--busqueda")
            return MedirBusqueda(q(1), q(2), n(3));
        if (modo == "--sql-carpeta")
            return SqlCarpeta(n(1), n(2), q(3), n(4));
        if (modo == "--sql-busqueda")
            return SqlBusqueda(q(1), n(2));
        if (modo == "--copia")
            return Copiar(q(1), q(2));
        // An unknown mode falls through to the shared return 1.
        std::fprintf(stderr, "bench_archivo: unknown child mode\n");
    } catch (const db::DatabaseError& e) {
        // A database error prints both its message and the statement that raised it.
        std::fprintf(stderr, "%s\n%s\n", e.message().toLocal8Bit().constData(),
                     e.sql().toLocal8Bit().constData());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
    }
    return 1;
}

// ---- the driver ---------------------------------------------------------------

struct Serie
{
    // Each run's wall time in ms.
    std::vector<double> ms;
    // Each run's peak memory, stored in MiB: Anadir divides the KiB it is given by 1024, so 2048
    // becomes 2.0.
    std::vector<double> mib;
    void Anadir(double m, double kib)
    {
        ms.push_back(m);
        mib.push_back(kib / 1024.0);
    }
    // The median of the runs, which is the figure every report row uses for time.
    double Ms() const { return median(ms); }
    // The largest peak over the runs, not the median.
    double Mib() const { return *std::max_element(mib.begin(), mib.end()); }
};

struct Fila
{
    // Row label in the report.
    std::string figura;
    // Names what `valor` measures.
    std::string medido;
    double valor = 0;
    // Names what `base` measures.
    std::string linea;
    double base = 0;
    // Free text printed after the verdict: units, plus any side figures.
    std::string unidades;
    double objetivo = 0; // the ratio the target allows; 0: none
    // When set, the target is a floor on the ratio instead of a ceiling; throughput rows use it.
    bool masEsMejor = false;
};

std::string Formato(const char* f, double a, double b = 0, double c = 0)
{
    // The output is cut at 255 characters.
    char texto[256];
    // Always passes three doubles, so a format may only use %f-style conversions. An int such as
    // fallos.load() becomes a double when it is passed in.
    std::snprintf(texto, sizeof texto, f, a, b, c);
    return texto;
}

// The program's own marks of a filing (LEGAJARIO_FASES): each phase's wall
// and CPU time, from the spawn to the first mark, between marks, and from the
// last mark to the reap (the teardown), as medians over the runs.
class Fases
{
public:
    // Each record is "name<TAB>wall cpu", with nanoseconds on the same clock as `inicio` and
    // cumulative CPU. A mark at 1,250,000,000 ns wall and 80,000,000 ns CPU, after a start at
    // 1,000,000,000 ns, gives 250 ms wall and 80 ms CPU.
    void Anadir(const std::string& marcas, Clock::time_point inicio, double totalMs)
    {
        std::istringstream in(marcas);
        std::string fase;
        long long pared = 0, cpu = 0;
        const double inicioNs =
            double(std::chrono::duration_cast<std::chrono::nanoseconds>(inicio.time_since_epoch())
                       .count());
        double anteriorNs = inicioNs, anteriorCpu = 0;
        // Stops at the first record that does not parse, so a missing or empty marks file still
        // yields the teardown phase.
        while (std::getline(in, fase, '\t') && in >> pared >> cpu) {
            // Skips the line break after the CPU figure, so the next getline starts on the next
            // name.
            in.ignore(1);
            Guardar(fase, (double(pared) - anteriorNs) / 1e6, (double(cpu) - anteriorCpu) / 1e6);
            anteriorNs = double(pared);
            anteriorCpu = double(cpu);
        }
        // The end of the process is rebuilt as start plus its measured wall time; no clock reading
        // is taken at the reap.
        const double finNs = inicioNs + totalMs * 1e6;
        // A CPU of -1 tells Guardar that the teardown has no CPU sample.
        Guardar("teardown (last mark to exit)", (finNs - anteriorNs) / 1e6, -1);
    }

    std::string Informe() const
    {
        // Only reached when no run was recorded; otherwise the teardown phase is always present.
        if (orden_.empty())
            return "  (the program wrote no phase marks)\n";
        std::string texto;
        char linea[160];
        double total = 0;
        for (const std::string& fase : orden_) {
            const auto& [pared, cpu] = valores_.at(fase);
            const double p = median(pared);
            total += p;
            // Phases without CPU samples, which is only the teardown, get a wall column alone.
            if (cpu.empty())
                std::snprintf(linea, sizeof linea, "  %-44s %8.1f ms wall\n", fase.c_str(), p);
            else
                std::snprintf(linea, sizeof linea, "  %-44s %8.1f ms wall %8.1f ms CPU\n",
                              fase.c_str(), p, median(cpu));
            texto += linea;
        }
        // A sum of medians, so it need not equal the median total of any single run.
        std::snprintf(linea, sizeof linea, "  %-44s %8.1f ms wall\n", "sum of the medians", total);
        return texto + linea;
    }

private:
    void Guardar(const std::string& fase, double paredMs, double cpuMs)
    {
        // The map sorts by name. The first sighting of a phase is also recorded in orden_, so the
        // report follows the order the program wrote its marks.
        auto [it, nueva] = valores_.try_emplace(fase);
        if (nueva)
            orden_.push_back(fase);
        it->second.first.push_back(paredMs);
        // A negative CPU means no sample, so that phase's CPU list stays empty.
        if (cpuMs >= 0)
            it->second.second.push_back(cpuMs);
    }

    std::vector<std::string> orden_;
    std::map<std::string, std::pair<std::vector<double>, std::vector<double>>> valores_;
};

class Banco
{
public:
    // `yo` is this executable's path, respawned for each child mode. `rondas` counts the timed
    // runs; each benchmark adds one warm-up run before them.
    Banco(fs::path datos, std::string yo, int rondas)
        : datos_(std::move(datos)), yo_(std::move(yo)), rondas_(rondas)
    {
    }

    bool Preparar();
    bool Archivado();
    bool Carpeta();
    bool BusquedaTexto();
    bool CopiaGrande();
    bool Memoria();
    bool CarpetaServidor(const std::string& servidor);
    bool MuchosUsuarios(const std::string& servidor);
    void Informe() const;

private:
    // Seeded databases sit in the data folder and are reused between runs of the benchmark.
    fs::path Modulo(const std::string& nombre) const { return datos_ / (nombre + ".fdb"); }
    bool Crear(const std::string& nombre, int documentos, int lineas);
    std::optional<Spawned> Lanzar(const std::vector<std::string>& argv,
                                  std::string* salida = nullptr);
    std::optional<std::vector<double>> Hijo(const std::vector<std::string>& argumentos);
    std::optional<Spawned> Isql(const fs::path& base, const std::string& sql,
                                const std::string& nombre,
                                const std::vector<std::string>& delante = {});
    std::string SalidaDe(const std::vector<std::string>& argumentos);
    std::vector<std::string> Legajario(const fs::path& modulo, const fs::path& comercial,
                                       int factura, const fs::path& fichero) const;
    void EscribirPdf(const fs::path& ruta, size_t tamano, int semilla) const;

    fs::path datos_;
    std::string yo_;
    int rondas_;
    // Rows of the final report, pushed by each benchmark in the order it runs.
    std::vector<Fila> filas_;
    // Empty unless Archivado ran, and then printed after the table.
    std::string fases_;
};

std::optional<Spawned> Banco::Lanzar(const std::vector<std::string>& argv, std::string* salida)
{
    // Every call shares these two files, so Lanzar must not run from several threads at once;
    // MuchosUsuarios calls spawn directly for that reason.
    const fs::path out = datos_ / "hijo.out", err = datos_ / "hijo.err";
    // Standard output is kept only when the caller wants it; otherwise it goes to /dev/null.
    // Standard error is always kept in hijo.err.
    Spawned r = spawn(argv, salida ? out : fs::path("/dev/null"), err);
    if (!r.ok) {
        std::fprintf(stderr, "%s\n", r.error.c_str());
        return std::nullopt;
    }
    // The output is read after the run, so it is the whole output of this run.
    if (salida)
        *salida = readFile(out);
    return r;
}

std::optional<std::vector<double>> Banco::Hijo(const std::vector<std::string>& argumentos)
{
    std::vector<std::string> argv{yo_};
    argv.insert(argv.end(), argumentos.begin(), argumentos.end());
    std::string salida;
    // Runs this same executable with a child mode as the first argument.
    const auto r = Lanzar(argv, &salida);
    if (!r)
        return std::nullopt;
    std::istringstream in(salida);
    std::vector<double> valores;
    // Reads numbers until the first thing that is not one, in the order the child printed them.
    for (double v; in >> v;)
        valores.push_back(v);
    // The child's wall time and peak RSS, as measured from outside, are always the last two
    // values.
    valores.push_back(r->wallMs);
    valores.push_back(double(r->maxRssKib));
    return valores;
}

std::string Banco::SalidaDe(const std::vector<std::string>& argumentos)
{
    std::vector<std::string> argv{yo_};
    argv.insert(argv.end(), argumentos.begin(), argumentos.end());
    std::string salida;
    // A failed run leaves `salida` empty, so the caller gets an empty statement.
    Lanzar(argv, &salida);
    return salida;
}

// isql-fb reports a failed statement on standard error and still exits 0.
// `delante` runs it under another program (strace).
std::optional<Spawned> Banco::Isql(const fs::path& base, const std::string& sql,
                                   const std::string& nombre,
                                   const std::vector<std::string>& delante)
{
    const fs::path guion = datos_ / (nombre + ".sql");
    // Each benchmark writes its own script name, so scripts stay apart between benchmarks.
    std::ofstream(guion) << "SET HEADING OFF;\n" << sql << "\n";
    const fs::path err = datos_ / "isql.err";
    std::vector<std::string> argv = delante;
    argv.insert(argv.end(),
                {"isql-fb", "-q", "-ch", "ISO8859_1", "-i", guion.string(), base.string()});
    Spawned r = spawn(argv, "/dev/null", err);
    // Any text on standard error counts as a failure, since the exit status cannot be trusted.
    const std::string errores = r.ok ? readFile(err) : r.error;
    if (!errores.empty()) {
        std::fprintf(stderr, "isql-fb: %s\n", errores.c_str());
        return std::nullopt;
    }
    return r;
}

// The writes to sockets of one run of `argv` under strace: every request to
// the server is one at least. Counted apart from the timed runs, which strace
// would slow.
std::vector<std::string> Traza(const fs::path& resumen)
{
    // -f follows forks, -qq silences strace's own messages, and -c writes only a per-call summary
    // to the -o file. Only the three socket-send calls are traced.
    return {
        "strace", "-f", "-qq", "-c", "-o", resumen.string(), "-e", "trace=sendto,sendmsg,sendmmsg"};
}

std::optional<double> Recuento(const fs::path& resumen)
{
    // "% time  seconds  usecs/call  calls  [errors]  syscall": the calls are
    // the fourth column.
    std::istringstream in(readFile(resumen));
    // Summed over every send call that appears, so the figure counts sendto, sendmsg and sendmmsg
    // together.
    double llamadas = 0;
    bool alguna = false;
    for (std::string linea; std::getline(in, linea);) {
        std::istringstream campos(linea);
        std::vector<std::string> c{std::istream_iterator<std::string>(campos), {}};
        // A summary row such as "100.00 0.012 3 4000 sendto" has at least five fields and ends in
        // the call name, so 4000 is added. The "total" row ends otherwise and is left out.
        if (c.size() >= 5 && c.back().rfind("send", 0) == 0) {
            llamadas += std::atof(c[3].c_str());
            alguna = true;
        }
    }
    if (!alguna)
        std::fprintf(stderr, "strace counted no socket write in %s\n", resumen.c_str());
    // No send rows at all is treated as a failed count, not as zero.
    return alguna ? std::optional(llamadas) : std::nullopt;
}

bool Banco::Crear(const std::string& nombre, int documentos, int lineas)
{
    const fs::path ruta = Modulo(nombre);
    // An existing database is taken as finished: its name only ever comes from the rename below.
    if (fs::exists(ruta))
        return true;
    std::printf("Seeding %s: %d documents over %d folder lines...\n", ruta.c_str(), documentos,
                lineas);
    std::fflush(stdout);
    // Made under another name and renamed: a seeding cut short leaves nothing
    // a later run would take for a finished database.
    const fs::path parte = datos_ / (nombre + ".part");
    // Clears what an interrupted earlier seeding left under the temporary name.
    fs::remove(parte);
    const auto t0 = Clock::now();
    if (!Lanzar({yo_, "--crear-modulo", parte.string(), std::to_string(documentos),
                 std::to_string(lineas), (datos_ / "archivo").string()}))
        return false;
    // The rename happens only after the seeding child succeeded.
    fs::rename(parte, ruta);
    std::printf("  seeded in %.0f s\n", Ms(Clock::now() - t0) / 1000);
    return true;
}

bool Banco::Preparar()
{
    // lock and tmp hold the engine's files, home the INI files, and archivo is the root the seeded
    // folder types point at.
    fs::create_directories(datos_ / "lock");
    fs::create_directories(datos_ / "tmp");
    fs::create_directories(datos_ / "home");
    fs::create_directories(datos_ / "archivo");
    // Every child inherits these: the embedded engine's lock files stay out of
    // the machine-wide folder, and the program finds its INI files here.
    setenv("FIREBIRD_LOCK", (datos_ / "lock").c_str(), 1);
    setenv("FIREBIRD_TMP", (datos_ / "tmp").c_str(), 1);
    setenv("LEGAJARIO_HOME", (datos_ / "home").c_str(), 1);
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // The last argument 0 keeps credentials the user already exported; the others are always
    // overwritten.
    setenv("ISC_USER", "SYSDBA", 0);
    setenv("ISC_PASSWORD", "masterkey", 0);
    // && stops at the first failure, so the later and larger databases are not seeded after one
    // fails. Together they hold 1,000, 100,000, 100,000, 1,000,000 and 1,000,000 documents.
    return Crear("modulo-v3-1k", 1000, 1) && Crear("modulo-v3-100k", 100000, 100) &&
           Crear("modulo-v3-100k-1linea", 100000, 1) && Crear("modulo-v3-1m", 1000000, 1000) &&
           Crear("modulo-v3-1m-1linea", 1000000, 1);
}

void Banco::EscribirPdf(const fs::path& ruta, size_t tamano, int semilla) const
{
    // The seed in the header keeps each file's content unique.
    std::string cuerpo = "%PDF-1.4\n% factura " + std::to_string(semilla) + "\n";
    // The padding letter follows the seed: seed 27 gives 'b'. The seven bytes appended next bring
    // the file to exactly `tamano`, so 1 MiB is 1,048,569 bytes plus 7.
    cuerpo.resize(tamano - 7, char('a' + semilla % 26));
    cuerpo += "\n%%EOF\n";
    fs::create_directories(ruta.parent_path());
    std::ofstream(ruta, std::ios::binary) << cuerpo;
}

std::vector<std::string> Banco::Legajario(const fs::path& modulo, const fs::path& comercial,
                                          int factura, const fs::path& fichero) const
{
    // Preparar has set ISC_PASSWORD before any benchmark builds this command.
    const std::string clave = getenv("ISC_PASSWORD");
    // The program's positional arguments. Among them are the module and commercial databases, the
    // SYSDBA user, the password twice, the source invoice number, "FV" and the file to file; the
    // other values are passed unchanged in every run.
    return {LEGAJARIO_EXECUTABLE,
            "1",
            "O",
            modulo.string(),
            comercial.string(),
            "SYSDBA",
            clave,
            "0",
            "X",
            "X",
            "2",
            std::to_string(factura),
            "FV",
            fichero.string(),
            "1",
            clave,
            "1",
            ""};
}

// A working copy of a seeded database, so that timed writes never pile up in
// the seeded one.
fs::path Copia(const fs::path& origen, const fs::path& destino)
{
    // Overwrites on each call, so each benchmark starts from the seeded state.
    fs::copy_file(origen, destino, fs::copy_options::overwrite_existing);
    return destino;
}

bool Banco::Archivado()
{
    // Every run's filing adds a row to this copy, never to the seeded database.
    const fs::path modulo = Copia(Modulo("modulo-v3-100k"), datos_ / "trabajo-archivado.fdb");
    const fs::path comercial = datos_ / "comercial-archivado.fdb";
    fs::remove(comercial);
    // One invoice per run, warm-up included: ids kPrimeraFactura through kPrimeraFactura +
    // rondas_.
    if (!Lanzar({yo_, "--crear-comercial", comercial.string(), std::to_string(rondas_ + 1)}))
        return false;
    // The folder under the archive root where the baseline's copies are written.
    const fs::path linea = datos_ / "archivo" / "TIPO 1" / "CARPETA 0" / "2015";
    // Removes archive files from earlier runs, so each filing copies into an empty tree.
    fs::remove_all(datos_ / "archivo");
    Serie programa, base, vacio, suelo, sueloDuradero;
    Fases fases;
    const fs::path marcas = datos_ / "fases.txt";
    for (int r = 0; r <= rondas_; ++r) {
        // Each run its own file and source document: nothing is de-duplicated.
        const fs::path pdf = datos_ / "entrada" / ("Factura " + std::to_string(r) + ".pdf");
        EscribirPdf(pdf, 1 << 20, r);
        // A stale marks file would add phases the program did not write in this run.
        fs::remove(marcas);
        ::setenv("LEGAJARIO_FASES", marcas.c_str(), 1);
        // Taken just before the spawn. Fases measures the first phase and the teardown from it.
        const auto inicio = Clock::now();
        const auto p = Lanzar(Legajario(modulo, comercial, kPrimeraFactura + r, pdf));
        ::unsetenv("LEGAJARIO_FASES");
        if (!p)
            return false;
        // The baseline: the same row by isql-fb, then cp of the same file.
        const std::string sql =
            "INSERT INTO DOCUMENTOS (IDDOCUMENTOS, ID_LINEATIPODOCUMENTO, NUMERO_REGISTRO, "
            "VERSION_DOCUMENTO, NOMBRE_FICHERO, TITULO_FICHERO, TIPO_FICHERO, FECHAALTA, "
            "USUARIOALTA, ID_DOCUMENTO_O3, ORIGEN_DOCUMENTO, NUMERO_DOCUMENTO, FECHA_DOCUMENTO, "
            "CUENTA, NOMBRECUENTA, RUTAFICHERO_ORIGINAL, RUTAFICHERO_SERVIDOR, "
            "ID_EMPRESAADMINISTRADOR, PROGRAMAORIGEN) VALUES (GEN_ID(GENIDDOCUMENTOS, 1), 1, "
            "(SELECT MAX(NUMERO_REGISTRO) + 1 FROM DOCUMENTOS), 1, 'Base " +
            std::to_string(r) + ".pdf', 'Factura', 'P', CURRENT_TIMESTAMP, 'SYSDBA', " +
            std::to_string(kPrimeraFactura + r) + ", 'FV', 'A/125', CURRENT_TIMESTAMP, '000001', " +
            "'José Muñoz Pérez', '" + pdf.string() + "', '" + (linea / "base.pdf").string() +
            "', 1, 'O');\nCOMMIT;";
        // The baseline row uses the same invoice id and origin 'FV' as the program's filing of
        // this run.
        const auto i = Isql(modulo, sql, "archivado");
        fs::create_directories(linea);
        const std::string copia = (linea / ("Base " + std::to_string(r) + ".pdf")).string();
        const auto c = Lanzar({"cp", pdf.string(), copia});
        // The filing flushes its copy before it names it and commits with
        // forced writes: the durable floor flushes the copy too.
        const auto f = Lanzar({"sync", copia});
        // The floor: what any Qt Widgets program pays to start and end, on top.
        const auto q = Lanzar({BENCH_QT_VACIO});
        if (!i || !c || !f || !q)
            return false;
        // The first run fills the caches and creates the INI files, so none of its figures are
        // kept.
        if (r == 0)
            continue; // warms the caches and the program's INI files
        programa.Anadir(p->wallMs, double(p->maxRssKib));
        fases.Anadir(readFile(marcas), inicio, p->wallMs);
        // The baseline's time is the two steps added; its memory is the larger of their two peaks.
        base.Anadir(i->wallMs + c->wallMs, double(std::max(i->maxRssKib, c->maxRssKib)));
        vacio.Anadir(q->wallMs, double(q->maxRssKib));
        // The floor's memory is the bare Qt program's peak, since that is the largest of the three
        // processes.
        suelo.Anadir(q->wallMs + i->wallMs + c->wallMs, double(q->maxRssKib));
        sueloDuradero.Anadir(q->wallMs + i->wallMs + c->wallMs + f->wallMs, double(q->maxRssKib));
    }
    // Targets are ceilings on the ratio program/baseline: 2.0 here, then 1.4, 1.5 and 1.3 for the
    // rows below.
    filas_.push_back({"Automatic filing, 1 MiB PDF, 100,000 documents", "legajario process",
                      programa.Ms(), "isql-fb insert + cp", base.Ms(),
                      Formato("ms; peak %.1f MiB vs %.1f MiB", programa.Mib(), base.Mib()), 2.0});
    filas_.push_back({"Automatic filing against a Qt program's floor", "legajario process",
                      programa.Ms(), "bare Qt + isql-fb + cp", suelo.Ms(),
                      Formato("ms; bare Qt program alone %.1f ms", vacio.Ms()), 1.4});
    filas_.push_back({"Automatic filing against a durable floor", "legajario process",
                      programa.Ms(), "bare Qt + isql-fb + cp + sync", sueloDuradero.Ms(),
                      "ms; the copy flushed as the filing flushes it", 1.5});
    filas_.push_back({"Automatic filing, peak memory", "legajario process", programa.Mib(),
                      "bare Qt program", vacio.Mib(), "MiB", 1.3});
    // Keeps the phase table for Informe to print after the main table.
    fases_ = fases.Informe();
    return true;
}

bool Banco::Carpeta()
{
    struct Caso
    {
        std::string nombre, etiqueta;
    };
    const Caso casos[] = {{"modulo-v3-1k", "folder of 1,000 in 1,000"},
                          {"modulo-v3-1m", "folder of 1,000 in 1,000,000"},
                          {"modulo-v3-1m-1linea", "folder of 1,000,000"}};
    // The process figure runs from the spawn to the first 100 rows in hand;
    // isql-fb's can only end with its exit. The program's whole run, its
    // teardown included, is printed beside it.
    std::map<std::string, Serie> dentro, proceso, entero, isql;
    for (const Caso& caso : casos) {
        const fs::path base = Modulo(caso.nombre);
        // The printed statement depends only on these fixed arguments, so every database gets the
        // same text.
        const std::string sql = SalidaDe({"--sql-carpeta", "1", "1", "O", "100"});
        for (int r = 0; r <= rondas_; ++r) {
            // Taken on the clock the child prints as index 6, so index 6 minus this runs from the
            // spawn to the first 100 rows in hand.
            const double lanzado = Ms(Clock::now().time_since_epoch());
            const auto v = Hijo({"--carpeta", base.string(), "1", "1", "O", "100"});
            const auto i = Isql(base, sql, "carpeta");
            // Anything but exactly 100 rows fails the benchmark, whether the child or isql-fb
            // failed.
            if (!v || !i || (*v)[0] != 100) {
                std::fprintf(stderr, "folder list of %s failed\n", caso.nombre.c_str());
                return false;
            }
            if (r == 0)
                continue;
            // Index 2 is the child's open-and-read time and index 3 its peak RSS right after
            // reading.
            dentro[caso.nombre].Anadir((*v)[2], (*v)[3]);
            proceso[caso.nombre].Anadir((*v)[6] - lanzado, (*v)[8]);
            // Index 7 is the child's wall time through exit; index 8 its peak RSS measured from
            // outside.
            entero[caso.nombre].Anadir((*v)[7], (*v)[8]);
            isql[caso.nombre].Anadir(i->wallMs, double(i->maxRssKib));
        }
    }
    const Serie& pequena = dentro["modulo-v3-1k"];
    const Serie& grande = dentro["modulo-v3-1m"];
    // The in-process row compares the same query on the largest and smallest databases, 1.5 times
    // at most.
    filas_.push_back({"Opening a folder, first 100 rows", "in 1,000,000 (in-process)", grande.Ms(),
                      "in 1,000 (in-process)", pequena.Ms(),
                      Formato("ms; peak %.1f MiB vs %.1f MiB", grande.Mib(), pequena.Mib()), 1.5});
    for (const Caso& caso : casos)
        filas_.push_back(
            {"Opening a folder, first 100 rows", caso.etiqueta + " (process)",
             proceso[caso.nombre].Ms(), "isql-fb FIRST 100", isql[caso.nombre].Ms(),
             Formato("ms; to its exit %.1f ms; peak %.1f MiB vs %.1f MiB", entero[caso.nombre].Ms(),
                     proceso[caso.nombre].Mib(), isql[caso.nombre].Mib()),
             1.5});
    // The peak of opening the million-row folder set against isql-fb's, which reads only 100 rows.
    const std::string una = "modulo-v3-1m-1linea";
    filas_.push_back({"Opening a folder, peak memory", "folder of 1,000,000 (process)",
                      proceso[una].Mib(), "isql-fb FIRST 100", isql[una].Mib(), "MiB", 1.5});
    return true;
}

bool Banco::BusquedaTexto()
{
    const fs::path base = Modulo("modulo-v3-100k");
    // One title in a hundred holds URGENTE, so 1,000 of 100,000 match and FIRST 100 keeps the
    // first page.
    const std::string sql = SalidaDe({"--sql-busqueda", "URGENTE", "100"});
    Serie dentro, proceso, isql;
    for (int r = 0; r <= rondas_; ++r) {
        const auto v = Hijo({"--busqueda", base.string(), "URGENTE", "100"});
        const auto i = Isql(base, sql, "busqueda");
        if (!v || !i || (*v)[0] != 100) {
            std::fprintf(stderr, "search failed\n");
            return false;
        }
        if (r == 0)
            continue;
        dentro.Anadir((*v)[2], (*v)[3]);
        // Without the folder lines, index 6 is this child's wall time and index 7 its peak RSS.
        proceso.Anadir((*v)[6], (*v)[7]);
        isql.Anadir(i->wallMs, double(i->maxRssKib));
    }
    filas_.push_back({"Search, 1% of 100,000, first 100 rows", "search page (process)",
                      proceso.Ms(), "isql-fb, literals", isql.Ms(),
                      Formato("ms; in-process %.1f ms; peak %.1f MiB vs %.1f MiB", dentro.Ms(),
                              proceso.Mib(), isql.Mib()),
                      1.2});
    return true;
}

bool Banco::CopiaGrande()
{
    const fs::path origen = datos_ / "grande.bin";
    // 1 GiB is 1024 blocks of 1 MiB. The file is written again only if it is missing or has
    // another size.
    constexpr std::uintmax_t kTamano = 1ull << 30;
    if (!fs::exists(origen) || fs::file_size(origen) != kTamano) {
        std::ofstream out(origen, std::ios::binary);
        std::vector<char> bloque(1 << 20);
        for (std::uintmax_t escrito = 0; escrito < kTamano; escrito += bloque.size()) {
            for (size_t i = 0; i < bloque.size(); i += 4096)
                bloque[i] = char(escrito >> 20);
            out.write(bloque.data(), std::streamsize(bloque.size()));
        }
    }
    const fs::path destino = datos_ / "archivo-copia";
    fs::create_directories(destino);
    Serie copiador, cp;
    for (int r = 0; r <= rondas_; ++r) {
        // The output goes to /dev/null; the run only pulls the source into the page cache.
        Lanzar({"cat", origen.string()}); // a warm page cache on both sides
        fs::remove(destino / "copia.bin");
        const auto v = Hijo({"--copia", origen.string(), (destino / "copia.bin").string()});
        fs::remove(destino / "cp.bin");
        const auto c =
            Lanzar({"cp", "--reflink=never", origen.string(), (destino / "cp.bin").string()});
        const auto s = Lanzar({"sync", (destino / "cp.bin").string()});
        if (!v || !c || !s)
            return false;
        if (r == 0)
            continue;
        // Index 2 is the copier child's wall time, start-up included; index 1 its own peak RSS.
        copiador.Anadir((*v)[2], (*v)[1]);
        cp.Anadir(c->wallMs + s->wallMs, double(c->maxRssKib));
    }
    fs::remove(destino / "copia.bin");
    fs::remove(destino / "cp.bin");
    // The MiB count is divided by the median seconds, so 1024 MiB in 2,000 ms gives 512 MiB/s. The
    // target asks for at least 0.9 of cp's rate.
    const double mib = double(kTamano) / (1 << 20);
    // Throughput: more is better.
    filas_.push_back({"Archive copy, 1 GiB", "TCopyFile (process)", mib / (copiador.Ms() / 1000),
                      "cp --reflink=never + sync", mib / (cp.Ms() / 1000), "MiB/s", 0.9, true});
    return true;
}

bool Banco::Memoria()
{
    const fs::path base = Modulo("modulo-v3-100k-1linea");
    // The figure is what the list's rows hold: resident memory with every row
    // read minus the same once the list is closed. The peak-RSS growth from
    // before the open is printed beside it; it also counts the embedded
    // engine's page cache and sort space, which grow while the rows are read
    // and stay with the engine after the list closes.
    std::vector<double> porFila, pico, bruto;
    for (int r = 0; r <= rondas_; ++r) {
        // A limit of 0 reads every row, so the child prints the two extra readings at indices 7
        // and 8.
        const auto v = Hijo({"--carpeta", base.string(), "1", "1", "O", "0"});
        if (!v || v->size() < 9 || (*v)[0] != 100000) {
            std::fprintf(stderr, "reading every row failed\n");
            return false;
        }
        if (r == 0)
            continue;
        const double filas = (*v)[0];
        // Resident KiB with the rows held, minus resident KiB after close, in bytes per row:
        // 60,000 KiB over 100,000 rows is about 614 bytes.
        porFila.push_back(((*v)[7] - (*v)[8]) * 1024 / filas);
        // Peak after reading, index 3, minus peak before the open, index 5.
        pico.push_back(((*v)[3] - (*v)[5]) * 1024 / filas);
        // Raw bytes per row, index 4, is the baseline the list's figure is set against, at most
        // twice as large.
        bruto.push_back((*v)[4] / filas);
    }
    filas_.push_back(
        {"Rows kept in memory, 100,000 rows", "list, bytes per row", median(porFila),
         "raw values, bytes per row", median(bruto),
         Formato("bytes; peak RSS growth %.0f bytes per row, engine cache included", median(pico)),
         2.0});
    return true;
}

// Every row of the browser's folder list of 100,000 over the server, as the
// program reads it, against isql-fb running the same statement there; then
// the socket writes each needs for them.
bool Banco::CarpetaServidor(const std::string& servidor)
{
    // The server opens the file itself: it must be readable by it.
    const fs::path copia = Copia(Modulo("modulo-v3-100k-1linea"), datos_ / "trabajo-servidor.fdb");
    // Adds read, write and execute for everyone, so the server process can open the file whichever
    // user it runs as.
    fs::permissions(copia, fs::perms::all, fs::perm_options::add);
    const std::string base = servidor + copia.string();
    const std::string sql = SalidaDe({"--sql-carpeta", "1", "1", "O", "0"});
    // Kept as a whole command line, so the timed runs, which drop the leading executable, and the
    // traced run below execute the same arguments.
    const std::vector<std::string> lista{yo_, "--carpeta", base, "1", "1", "O", "0"};
    Serie proceso, entero, isql;
    for (int r = 0; r <= rondas_; ++r) {
        const double lanzado = Ms(Clock::now().time_since_epoch());
        const auto v = Hijo({lista.begin() + 1, lista.end()});
        const auto i = Isql(base, sql, "carpeta-servidor");
        // With a limit of 0 the child prints 11 numbers in all; fewer means a line went missing.
        if (!v || !i || v->size() < 11 || (*v)[0] != 100000) {
            std::fprintf(stderr, "folder list over the server failed\n");
            return false;
        }
        if (r == 0)
            continue;
        proceso.Anadir((*v)[6] - lanzado, (*v)[10]);
        // Index 9 is the child's wall time and index 10 its peak RSS.
        entero.Anadir((*v)[9], (*v)[10]);
        isql.Anadir(i->wallMs, double(i->maxRssKib));
    }
    // One summary file serves both traced runs; strace rewrites it each time, and Recuento reads
    // it right after.
    const fs::path resumen = datos_ / "strace.txt";
    std::vector<std::string> traza = Traza(resumen);
    traza.insert(traza.end(), lista.begin(), lista.end());
    // The traced runs come after the timed ones, so strace's slowdown never reaches the times.
    const auto escrituras = Lanzar(traza) ? Recuento(resumen) : std::nullopt;
    const auto escriturasIsql =
        Isql(base, sql, "carpeta-servidor", Traza(resumen)) ? Recuento(resumen) : std::nullopt;
    if (!escrituras || !escriturasIsql)
        return false;
    filas_.push_back({"Every row of a folder of 100,000, server", "folder list (process)",
                      proceso.Ms(), "isql-fb, same statement", isql.Ms(),
                      Formato("ms; to its exit %.1f ms; peak %.1f MiB vs %.1f MiB", entero.Ms(),
                              proceso.Mib(), isql.Mib()),
                      1.5});
    filas_.push_back({"Socket writes for them, server", "folder list (process)", *escrituras,
                      "isql-fb, same statement", *escriturasIsql, "sendto calls (strace -c)", 2.0});
    return true;
}

bool Banco::MuchosUsuarios(const std::string& servidor)
{
    // The server opens the files itself: they must be readable by it.
    const fs::path modulo = Copia(Modulo("modulo-v3-100k"), datos_ / "trabajo-usuarios.fdb");
    const fs::path comercialLocal = datos_ / "comercial-usuarios.fdb";
    // 50 filings for the lone loop and 8 × 50 for the parallel loops: 450 invoices in all.
    constexpr int kBucles = 8, kVeces = 50;
    fs::remove(comercialLocal);
    if (!Lanzar({yo_, "--crear-comercial", comercialLocal.string(),
                 std::to_string(kBucles * kVeces + kVeces)}))
        return false;
    fs::permissions(modulo, fs::perms::all, fs::perm_options::add);
    fs::permissions(comercialLocal, fs::perms::all, fs::perm_options::add);
    const fs::path mod = servidor + modulo.string();
    const fs::path com = servidor + comercialLocal.string();
    fs::remove_all(datos_ / "archivo");
    // Filled before any thread starts and only read afterwards.
    std::map<int, std::string> fuentes; // invoice -> hash of its file
    const auto hash = [](const fs::path& p) {
        QFile f(QString::fromStdString(p.string()));
        f.open(QIODevice::ReadOnly);
        return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha1)
            .toHex()
            .toStdString();
    };
    const auto ficheroDe = [&](int factura) {
        const fs::path pdf =
            datos_ / "entrada-usuarios" / ("Usuario " + std::to_string(factura) + ".pdf");
        // Each invoice gets a 256 KiB file with its own content, so a file filed under the wrong
        // invoice fails the hash check.
        EscribirPdf(pdf, 256 << 10, factura);
        fuentes[factura] = hash(pdf);
        return pdf;
    };
    std::atomic<int> fallos{0};
    const auto bucle = [&](int primero, int veces) {
        for (int k = 0; k < veces; ++k) {
            const int factura = primero + k;
            const fs::path pdf =
                datos_ / "entrada-usuarios" / ("Usuario " + std::to_string(factura) + ".pdf");
            std::vector<std::string> argv = Legajario(mod, com, factura, pdf);
            // Each filing gets its own error file. Lanzar's shared output files would clash across
            // threads.
            const Spawned s =
                spawn(argv, "/dev/null", datos_ / ("usuario-" + std::to_string(factura) + ".err"));
            if (!s.ok)
                ++fallos;
        }
    };
    // Every source file is written and hashed before the clock starts.
    for (int k = 0; k < kBucles * kVeces + kVeces; ++k)
        ficheroDe(kPrimeraFactura + k);
    // One loop alone, then eight at once.
    auto t0 = Clock::now();
    bucle(kPrimeraFactura, kVeces);
    // Filings per second: 50 in 25 s gives 2.
    const double solo = kVeces / (Ms(Clock::now() - t0) / 1000);
    t0 = Clock::now();
    std::vector<std::thread> hilos;
    for (int b = 0; b < kBucles; ++b)
        hilos.emplace_back(bucle, kPrimeraFactura + kVeces + b * kVeces, kVeces);
    for (std::thread& h : hilos)
        h.join();
    const double juntos = kBucles * kVeces / (Ms(Clock::now() - t0) / 1000);
    // Every filing: its record, its file with its source's content, a number
    // of its own.
    const std::string consulta = SalidaDe({"--listar-archivados", modulo.string()});
    std::istringstream in(consulta);
    std::set<long> numeros;
    int filas = 0, perdidos = 0, repetidos = 0, distintos = 0;
    for (std::string linea; std::getline(in, linea);) {
        std::istringstream campos(linea);
        int factura = 0;
        long numero = 0;
        std::string ruta;
        campos >> factura >> numero;
        // The path is the rest of the line, so it may hold spaces.
        std::getline(campos >> std::ws, ruta);
        ++filas;
        if (!numeros.insert(numero).second)
            ++repetidos;
        // A file counts as overwritten when it is missing or its hash is not the hash recorded for
        // that row's invoice.
        if (!fs::exists(ruta) || hash(ruta) != fuentes[factura])
            ++distintos;
    }
    // Any of the 450 invoices without a row counts as lost.
    perdidos = int(fuentes.size()) - filas;
    // No target: the row has no verdict. The counts decide the return value instead.
    filas_.push_back({"Many users, 8 x 50 automatic filings on the server", "8 loops, documents/s",
                      juntos, "1 loop, documents/s", solo,
                      Formato("docs/s; %.0f failed runs, %.0f lost, ", fallos.load(), perdidos) +
                          Formato("%.0f overwritten, %.0f repeated numbers", distintos, repetidos),
                      0, true});
    return fallos == 0 && perdidos == 0 && distintos == 0 && repetidos == 0;
}

void Banco::Informe() const
{
    std::printf(
        "\nFiling road benchmarks: %s build, median of %d runs, each in its own process\n\n",
        BENCH_BUILD_TYPE, rondas_);
    std::printf("%-52s %-32s %10s  %-28s %10s %7s %6s  %s\n", "figure", "measured", "value",
                "baseline", "value", "ratio", "target", "");
    for (const Fila& f : filas_) {
        // A baseline of 0 or less gives a ratio of 0.
        const double ratio = f.base > 0 ? f.valor / f.base : 0;
        std::string veredicto = "";
        // 300 ms against 200 ms is a ratio of 1.5. That passes a ceiling of 2.0 and would miss a
        // floor of 2.0.
        if (f.objetivo > 0)
            veredicto =
                (f.masEsMejor ? ratio >= f.objetivo : ratio <= f.objetivo) ? "PASS" : "MISS";
        const std::string objetivo =
            f.objetivo > 0 ? (f.masEsMejor ? ">=" : "<=") + Formato("%.1f", f.objetivo) : "-";
        std::printf("%-52s %-32s %10.1f  %-28s %10.1f %7.2f %6s  %s %s\n", f.figura.c_str(),
                    f.medido.c_str(), f.valor, f.linea.c_str(), f.base, ratio, objetivo.c_str(),
                    veredicto.c_str(), f.unidades.c_str());
    }
    if (!fases_.empty())
        std::printf("\nThe automatic filing's phases, medians of the program's own marks:\n%s",
                    fases_.c_str());
}

int Uso()
{
    // Called for any argument the driver does not know, including an option given without its
    // value.
    std::fprintf(stderr, "usage: bench_archivo [--data DIR] [--runs N] [--only LIST] [--server "
                         "PREFIX]\n  LIST: filing,folder,search,copy,memory,server,users\n");
    // Exit status 2, the same as a failed temporary folder, apart from a failed run's 1.
    return 2;
}

} // namespace

// Defined after main, where it can use kPrimeraFactura and AbrirBase.
int ListarArchivados(int argc, char** argv, const QString& ruta);

int main(int argc, char** argv)
{
    std::vector<std::string> args(argv + 1, argv + argc);
    // Tested before the child modes: its name also starts with "--", and Hijo would reject it as
    // an unknown mode.
    if (!args.empty() && args[0] == "--listar-archivados" && args.size() == 2)
        return ListarArchivados(argc, argv, QString::fromStdString(args[1]));
    // Any first argument starting with "--" that is not a driver option is a child mode; the
    // driver spawns itself this way.
    if (!args.empty() && args[0].rfind("--", 0) == 0 && args[0] != "--data" &&
        args[0] != "--runs" && args[0] != "--only" && args[0] != "--server")
        return Hijo(argc, argv, args);

    std::optional<fs::path> datos;
    int rondas = 5;
    std::string solo = "filing,folder,search,copy,memory,server,users", servidor;
    for (size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--data" && i + 1 < args.size())
            datos = fs::absolute(args[++i]);
        else if (args[i] == "--runs" && i + 1 < args.size())
            rondas = std::max(1, std::atoi(args[++i].c_str()));
        else if (args[i] == "--only" && i + 1 < args.size())
            solo = args[++i];
        else if (args[i] == "--server" && i + 1 < args.size())
            servidor = args[++i];
        else
            return Uso();
    }
    fs::path carpeta;
    if (datos) {
        carpeta = *datos;
        fs::create_directories(carpeta);
    } else {
        std::string patron = (fs::temp_directory_path() / "bench-archivo-XXXXXX").string();
        // mkdtemp fills in the XXXXXX in place, which the writable data() buffer allows.
        if (!mkdtemp(patron.data()))
            return 2;
        carpeta = patron;
    }
    const auto quiere = [&](const char* n) {
        // Commas on both sides match only whole items: ",filing,copy," holds ",copy," but not
        // ",cop,".
        return ("," + solo + ",").find(std::string(",") + n + ",") != std::string::npos;
    };
    // The real path of the running executable, so children run this same binary however it was
    // started.
    Banco banco(carpeta, fs::read_symlink("/proc/self/exe").string(), rondas);
    // A failed seeding skips every benchmark, but the report is still printed.
    bool ok = banco.Preparar();
    ok = ok && (!quiere("filing") || banco.Archivado());
    ok = ok && (!quiere("folder") || banco.Carpeta());
    ok = ok && (!quiere("search") || banco.BusquedaTexto());
    // Memory runs before copy, whatever order --only gives.
    ok = ok && (!quiere("memory") || banco.Memoria());
    ok = ok && (!quiere("copy") || banco.CopiaGrande());
    if (ok && quiere("server")) {
        if (servidor.empty())
            std::printf("Folder list over a server: left out, no --server given.\n");
        else
            ok = banco.CarpetaServidor(servidor);
    }
    if (ok && quiere("users")) {
        if (servidor.empty())
            std::printf("Many users: left out, no --server given.\n");
        else
            ok = banco.MuchosUsuarios(servidor);
    }
    banco.Informe();
    // A temporary folder is removed with its databases; a --data folder keeps them for the next
    // run.
    if (!datos)
        fs::remove_all(carpeta);
    // Only a failure to run gives 1. A MISS verdict does not change the exit status.
    return ok ? 0 : 1;
}

// One line per filed document of the many-users run: its source invoice, its
// registration number and its archive file.
int ListarArchivados(int argc, char** argv, const QString& ruta)
{
    // A core application is enough here, since no widget data objects are built.
    QCoreApplication app(argc, argv);
    try {
        db::Database base;
        AbrirBase(base, ruta);
        // Keeps the 'FV' rows SYSDBA added for the benchmark's invoices, and only those with an
        // IDDOCUMENTOS above 100000.
        const QList<QVariantList> filas = db::rows(
            base,
            QStringLiteral("SELECT ID_DOCUMENTO_O3, NUMERO_REGISTRO, RUTAFICHERO_SERVIDOR FROM "
                           "DOCUMENTOS WHERE ID_DOCUMENTO_O3 >= :ParPrimero AND ORIGEN_DOCUMENTO "
                           "= 'FV' AND USUARIOALTA = 'SYSDBA' AND IDDOCUMENTOS > 100000"),
            {{QStringLiteral("ParPrimero"), kPrimeraFactura}});
        for (const QVariantList& f : filas)
            std::printf("%d %lld %s\n", f[0].toInt(), f[1].toLongLong(),
                        f[2].toString().toLocal8Bit().constData());
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
}
