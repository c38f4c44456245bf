// Benchmark of TkvIBQuery over a document list on the embedded engine.
//
//   bench_consulta [--data DIR] [--runs N]
//
// Without --data the database lives in a temporary folder removed at the end;
// with it, the database is made once in DIR and reused by later runs. Every
// measurement runs in a process of its own (this program started again with
// --scenario, or isql-fb), so the peak RSS belongs to that scenario alone.
// Exits 0 whatever the numbers say; only a failure to run returns non-zero.

#include "BenchComun.h"

#include <kvIBQuery.h>

#include <db/Database.h>
#include <db/DatabaseError.h>
#include <db/Statement.h>

#include <QCoreApplication>
#include <QVariant>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <spawn.h>
#include <sstream>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#ifndef BENCH_BUILD_TYPE
#define BENCH_BUILD_TYPE "unknown"
#endif

namespace fs = std::filesystem;
using namespace bench;

namespace {

constexpr const char* kUser = "SYSDBA";
constexpr const char* kPassword = "masterkey";
// The file name carries the shape of the data: a change of shape makes a new file
// instead of measuring a stale one left in a --data folder.
constexpr const char* kDatabaseFile = "documentos-v1.fdb";
constexpr int kLargeRows = 100000;
constexpr int kSmallRows = 10000;
constexpr int kFirstRows = 100;

std::string tableFor(int rows)
{
    return rows == kLargeRows ? "DOCUMENTOS_100K" : "DOCUMENTOS_10K";
}

std::string selectFor(int rows)
{
    return "SELECT ID, NUMERO, ASUNTO, REMITENTE, DESTINATARIO, FECHA, PAGINAS FROM " +
           tableFor(rows);
}

// ---- child processes ------------------------------------------------------

void openDatabase(db::Database& database, const QString& path)
{
    database.setDatabaseName(path);
    database.setUserName(QString::fromLatin1(kUser));
    database.setPassword(QString::fromLatin1(kPassword));
    database.open();
}

QString tableDdl(const std::string& table)
{
    return QStringLiteral("CREATE TABLE %1 ("
                          " ID INTEGER NOT NULL PRIMARY KEY,"
                          " NUMERO VARCHAR(35),"
                          " ASUNTO VARCHAR(100),"
                          " REMITENTE VARCHAR(60),"
                          " DESTINATARIO VARCHAR(60),"
                          " FECHA TIMESTAMP,"
                          " PAGINAS INTEGER)")
        .arg(QString::fromStdString(table));
}

// One statement fills the large table: a client-side loop of inserts would
// measure the round trips, not the data. Dialect 1 computes with integers in
// double precision; the casts keep the numbers in the text plain.
QString fillBlock()
{
    return QStringLiteral(
               "EXECUTE BLOCK AS\n"
               "  DECLARE I INTEGER = 0;\n"
               "  DECLARE TEXTO VARCHAR(120) = 'Resolución sobre la solicitud de licencia de "
               "obra menor presentada en el registro general con documentación adjunta';\n"
               "BEGIN\n"
               "  WHILE (I < %1) DO\n"
               "  BEGIN\n"
               "    I = I + 1;\n"
               "    INSERT INTO %2 (ID, NUMERO, ASUNTO, REMITENTE, DESTINATARIO, FECHA, PAGINAS)\n"
               "    VALUES (:I,\n"
               "      'EXP/' || CAST(2015 + MOD(:I, 10) AS INTEGER) || '/'\n"
               "        || LPAD(CAST(:I AS VARCHAR(10)), 8, '0') || ' - REG. GENERAL',\n"
               "      SUBSTRING(:TEXTO FROM 1 FOR CAST(30 + MOD(:I * 7, 61) AS INTEGER))\n"
               "        || ' nº ' || :I,\n"
               "      DECODE(MOD(:I, 5), 0, 'Ayuntamiento de Valladolid',\n"
               "                         1, 'Diputación Provincial de Salamanca',\n"
               "                         2, 'Consejería de Fomento y Medio Ambiente',\n"
               "                         3, 'Confederación Hidrográfica del Duero',\n"
               "                            'García Fernández, María del Carmen'),\n"
               "      'Servicio de ' || DECODE(MOD(:I, 4), 0, 'Urbanismo', 1, 'Contratación',\n"
               "                                2, 'Intervención', 'Secretaría General')\n"
               "        || ' - Negociado ' || CAST(MOD(:I, 17) AS INTEGER),\n"
               "      CAST('2015-01-01 08:00:00' AS TIMESTAMP) + MOD(:I, 3650)\n"
               "        + MOD(:I * 37, 36000) / 86400.0,\n"
               "      CAST(1 + MOD(:I * 13, 250) AS INTEGER));\n"
               "  END\n"
               "END")
        .arg(kLargeRows)
        .arg(QString::fromStdString(tableFor(kLargeRows)));
}

int createDatabase(const QString& path)
{
    db::Database::create(path, QString::fromLatin1(kUser), QString::fromLatin1(kPassword));
    db::Database database;
    openDatabase(database, path);
    database.executeImmediate(tableDdl(tableFor(kLargeRows)));
    database.executeImmediate(tableDdl(tableFor(kSmallRows)));
    database.transaction().commit();
    {
        db::Statement fill(database);
        fill.setParamCheck(false); // the block's :I and :TEXTO are its own variables
        fill.setSql(fillBlock());
        fill.execute();
    }
    database.executeImmediate(QStringLiteral("INSERT INTO %1 SELECT * FROM %2 WHERE ID <= %3")
                                  .arg(QString::fromStdString(tableFor(kSmallRows)),
                                       QString::fromStdString(tableFor(kLargeRows)))
                                  .arg(kSmallRows));
    database.transaction().commit();
    database.close();
    return 0;
}

// Something of each value goes into a checksum, so that no read can be skipped,
// without adding a conversion the caller would not make anyway.
quint64 consume(const QVariant& value)
{
    switch (value.typeId()) {
    case QMetaType::QString:
        return static_cast<quint64>(value.toString().size());
    case QMetaType::Int:
        return static_cast<quint64>(value.toInt());
    default:
        return value.isNull() ? 0 : static_cast<quint64>(value.typeId());
    }
}

// Prints "rows checksum attach_ms query_ms peak_rss_kib".
int runQuery(const QString& path, int tableRows, int limit)
{
    using Clock = std::chrono::steady_clock;
    const auto t0 = Clock::now();
    db::Database database;
    openDatabase(database, path);
    const auto t1 = Clock::now();

    TkvIBQuery query;
    query.setDatabase(&database);
    query.setSql(QString::fromStdString(selectFor(tableRows)));
    query.open();
    const int fields = query.fieldCount();
    quint64 checksum = 0;
    int rows = 0;
    while (!query.eof() && (limit == 0 || rows < limit)) {
        for (int i = 0; i < fields; ++i)
            checksum += consume(query.field(i).value());
        ++rows;
        // A next() after the last wanted row would fetch another chunk.
        if (limit == 0 || rows < limit)
            query.next();
    }
    const auto t2 = Clock::now();
    const long rss = peakRssKib();
    query.close();
    database.close();

    const auto ms = [](auto d) { return std::chrono::duration<double, std::milli>(d).count(); };
    std::printf("%d %llu %.3f %.3f %ld\n", rows, static_cast<unsigned long long>(checksum),
                ms(t1 - t0), ms(t2 - t1), rss);
    return 0;
}

int runChild(int argc, char** argv, const std::string& mode, const std::vector<std::string>& args)
{
    QCoreApplication app(argc, argv);
    try {
        if (mode == "--create" && args.size() == 1)
            return createDatabase(QString::fromStdString(args[0]));
        if (mode == "--scenario" && args.size() == 3)
            return runQuery(QString::fromStdString(args[0]), std::stoi(args[1]),
                            std::stoi(args[2]));
        std::fprintf(stderr, "bench_consulta: bad child arguments\n");
    } catch (const db::DatabaseError& e) {
        std::fprintf(stderr, "%s\n%s\n", e.message().toLocal8Bit().constData(),
                     e.sql().toLocal8Bit().constData());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
    }
    return 1;
}

// ---- the driver -----------------------------------------------------------

struct Scenario
{
    std::string label;
    bool isql = false;
    int tableRows = 0;
    int limit = 0; // rows to read, 0 all
    std::vector<double> wallMs, attachMs, queryMs, rssMib;
};

class Driver
{
public:
    Driver(fs::path folder, std::string self) : folder_(std::move(folder)), self_(std::move(self))
    {
    }

    bool prepare()
    {
        const fs::path lock = folder_ / "lock";
        const fs::path tmp = folder_ / "tmp";
        fs::create_directories(lock);
        fs::create_directories(tmp);
        // Every child inherits these: the embedded engine's lock files stay
        // out of the machine-wide folder, and isql-fb attaches as the owner.
        setenv("FIREBIRD_LOCK", lock.c_str(), 1);
        setenv("FIREBIRD_TMP", tmp.c_str(), 1);
        setenv("ISC_USER", kUser, 1);
        setenv("ISC_PASSWORD", kPassword, 1);

        database_ = folder_ / kDatabaseFile;
        if (!fs::exists(database_)) {
            std::printf("Creating %s (%d and %d rows)...\n", database_.c_str(), kSmallRows,
                        kLargeRows);
            std::fflush(stdout);
            // Made under another name and renamed, so a run cut short leaves
            // nothing that a later run would take for a finished database.
            const fs::path part = folder_ / (std::string(kDatabaseFile) + ".part");
            fs::remove(part);
            const Spawned made = spawn({self_, "--create", part.string()}, folder_ / "create.out",
                                       folder_ / "create.err");
            if (!made.ok) {
                std::fprintf(stderr, "%s\n", made.error.c_str());
                return false;
            }
            fs::rename(part, database_);
            std::printf("  made in %.0f ms\n", made.wallMs);
        }
        for (int rows : {kSmallRows, kLargeRows}) {
            std::ofstream sql(scriptFor(rows));
            sql << "SET HEADING OFF;\n" << selectFor(rows) << ";\n";
        }
        return true;
    }

    bool run(int runs)
    {
        const auto make = [](const char* label, bool isql, int tableRows, int limit) {
            Scenario s;
            s.label = label;
            s.isql = isql;
            s.tableRows = tableRows;
            s.limit = limit;
            return s;
        };
        scenarios_ = {
            make("isql-fb SELECT (baseline)", true, kSmallRows, 0),
            make("(a) TkvIBQuery first 100", false, kSmallRows, kFirstRows),
            make("isql-fb SELECT (baseline)", true, kLargeRows, 0),
            make("(a) TkvIBQuery first 100", false, kLargeRows, kFirstRows),
            make("(b) TkvIBQuery all rows", false, kLargeRows, 0),
        };
        // One round that is not counted warms the file cache and checks that
        // every program reads what it should.
        for (Scenario& s : scenarios_) {
            if (!measure(s, true))
                return false;
        }
        // Rounds interleave the scenarios, so a slow spell of the machine is
        // spread over all of them instead of falling on one.
        for (int r = 0; r < runs; ++r) {
            for (Scenario& s : scenarios_) {
                if (!measure(s, false))
                    return false;
            }
        }
        return true;
    }

    void report(int runs) const
    {
        std::printf("\nTkvIBQuery benchmark: embedded Firebird, %s build, median of %d runs, each "
                    "in its own process\n",
                    BENCH_BUILD_TYPE, runs);
        std::printf("SQL: %s\n\n", selectFor(kLargeRows).c_str());
        std::printf("%-28s %7s %7s %9s %10s %9s %13s %9s\n", "scenario", "table", "rows", "wall ms",
                    "attach ms", "query ms", "peak RSS MiB", "/ isql-fb");
        for (const Scenario& s : scenarios_) {
            const double base = median(baseline(s.tableRows).wallMs);
            char attach[32] = "-", query[32] = "-";
            if (!s.isql) {
                std::snprintf(attach, sizeof attach, "%.1f", median(s.attachMs));
                std::snprintf(query, sizeof query, "%.1f", median(s.queryMs));
            }
            std::printf("%-28s %7d %7d %9.1f %10s %9s %13.1f %9.2f\n", s.label.c_str(), s.tableRows,
                        s.limit ? s.limit : s.tableRows, median(s.wallMs), attach, query,
                        median(s.rssMib), median(s.wallMs) / base);
        }
        std::printf("\nwall: process start to exit. attach: Database::open. query: TkvIBQuery "
                    "open and reading every\nfield of each row. RSS: VmHWM of the process; "
                    "isql-fb's from wait4, which cannot be below the\ndriver's own peak of %.1f "
                    "MiB.\n\n",
                    selfRssKib() / 1024.0);

        const Scenario& small = scenarios_[1];
        const Scenario& large = scenarios_[3];
        const Scenario& all = scenarios_[4];
        const double qSmall = median(small.queryMs), qLarge = median(large.queryMs);
        const double mSmall = median(small.rssMib), mLarge = median(large.rssMib);
        // Slack for timer and allocator noise at the scale of a few milliseconds.
        const bool flat = qLarge <= qSmall * 1.25 + 1.0 && mLarge <= mSmall * 1.10 + 2.0;
        std::printf("%-4s (a) does not grow with the table: 100k/10k query %.1f/%.1f ms (x%.2f), "
                    "peak RSS %.1f/%.1f MiB\n",
                    flat ? "PASS" : "WARN", qLarge, qSmall, qLarge / qSmall, mLarge, mSmall);
        const double wAll = median(all.wallMs), wBase = median(baseline(kLargeRows).wallMs);
        const bool near = wAll <= wBase * 1.5;
        std::printf("%-4s (b) within 1.5x of isql-fb: %.1f ms vs %.1f ms (x%.2f)\n",
                    near ? "PASS" : "WARN", wAll, wBase, wAll / wBase);
    }

private:
    fs::path scriptFor(int rows) const { return folder_ / ("select-" + tableFor(rows) + ".sql"); }

    const Scenario& baseline(int tableRows) const
    {
        return *std::find_if(scenarios_.begin(), scenarios_.end(),
                             [&](const Scenario& s) { return s.isql && s.tableRows == tableRows; });
    }

    bool measure(Scenario& s, bool warmUp)
    {
        const fs::path out = folder_ / "child.out";
        const fs::path err = folder_ / "child.err";
        if (s.isql) {
            // The counted runs print to /dev/null; the warm-up keeps the text to
            // count its lines.
            const Spawned r = spawn({"isql-fb", "-q", "-ch", "ISO8859_1", "-i",
                                     scriptFor(s.tableRows).string(), database_.string()},
                                    warmUp ? out : fs::path("/dev/null"), err);
            // isql-fb reports a failed statement on stderr and still exits 0.
            const std::string errors = r.ok ? readFile(err) : r.error;
            if (!errors.empty()) {
                std::fprintf(stderr, "isql-fb: %s\n", errors.c_str());
                return false;
            }
            if (warmUp) {
                const long long lines = countLines(out);
                if (lines < s.tableRows) {
                    std::fprintf(stderr, "isql-fb printed %lld lines for %d rows\n", lines,
                                 s.tableRows);
                    return false;
                }
                return true;
            }
            s.wallMs.push_back(r.wallMs);
            s.rssMib.push_back(r.maxRssKib / 1024.0);
            return true;
        }
        const Spawned r = spawn({self_, "--scenario", database_.string(),
                                 std::to_string(s.tableRows), std::to_string(s.limit)},
                                out, err);
        if (!r.ok) {
            std::fprintf(stderr, "%s\n", r.error.c_str());
            return false;
        }
        std::istringstream line(readFile(out));
        int rows = 0;
        unsigned long long checksum = 0;
        double attachMs = 0, queryMs = 0;
        long rssKib = 0;
        if (!(line >> rows >> checksum >> attachMs >> queryMs >> rssKib)) {
            std::fprintf(stderr, "unreadable result from the scenario process\n");
            return false;
        }
        const int expected = s.limit ? s.limit : s.tableRows;
        if (rows != expected) {
            std::fprintf(stderr, "%s read %d rows, expected %d\n", s.label.c_str(), rows, expected);
            return false;
        }
        if (!warmUp) {
            s.wallMs.push_back(r.wallMs);
            s.attachMs.push_back(attachMs);
            s.queryMs.push_back(queryMs);
            s.rssMib.push_back(rssKib / 1024.0);
        }
        return true;
    }

    fs::path folder_;
    std::string self_;
    fs::path database_;
    std::vector<Scenario> scenarios_;
};

int usage()
{
    std::fprintf(stderr, "usage: bench_consulta [--data DIR] [--runs N]\n");
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    std::vector<std::string> args(argv + 1, argv + argc);
    if (!args.empty() && (args[0] == "--create" || args[0] == "--scenario"))
        return runChild(argc, argv, args[0], {args.begin() + 1, args.end()});

    // The driver makes no Qt objects and no attachment, so its own peak stays
    // small: the kernel counts the launcher's peak into a spawned child's
    // ru_maxrss, and isql-fb's figure comes from there.
    std::optional<fs::path> data;
    int runs = 5;
    for (size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--data" && i + 1 < args.size())
            data = fs::absolute(args[++i]);
        else if (args[i] == "--runs" && i + 1 < args.size())
            runs = std::max(1, std::atoi(args[++i].c_str()));
        else
            return usage();
    }

    fs::path folder;
    if (data) {
        folder = *data;
        fs::create_directories(folder);
    } else {
        std::string pattern = (fs::temp_directory_path() / "bench-consulta-XXXXXX").string();
        if (!mkdtemp(pattern.data())) {
            std::perror("mkdtemp");
            return 2;
        }
        folder = pattern;
    }
    const std::string self = fs::read_symlink("/proc/self/exe").string();

    Driver driver(folder, self);
    const bool ok = driver.prepare() && driver.run(runs);
    if (ok)
        driver.report(runs);
    if (!data)
        fs::remove_all(folder);
    return ok ? 0 : 1;
}
