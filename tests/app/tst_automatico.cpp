// The automatic road end to end: the real executable started with the
// caller's full command line files the file of argument 13 into the preferred
// folder line without a window and ends by itself; its exit status tells the
// caller whether the document was filed.

#include "EntornoArranque.h"

#include <Pilas.h>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QTest>
#include <QThread>
#include <RelevoServidor.h>
#include <atomic>
#include <chrono>
#include <csignal>
#include <db/Database.h>
#include <db/StatementHelpers.h>
#include <db/Transaction.h>
#include <fcntl.h>
#include <functional>
#include <netinet/in.h>
#include <optional>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <thread>
#include <unistd.h>
#include <vector>

using prueba::AceptarPar;
using prueba::Entorno;
using prueba::EscucharEnLoopback;
using prueba::PuertoServidor;
using prueba::Relevo;

namespace {

// A guard against a program that waits for ever, not a measure of speed.
constexpr int kGuarda = 60000;
// Longer than a loaded machine takes to end a process, far shorter than the
// frozen server's wait.
constexpr int kGuardaSegundaSenal = 10000;

struct Resultado
{
    int codigo = -1; // -2: ended by a signal
    QString error;
};

// One run of the program; killed when it outlives the guard.
// Whether signal `numero` waits, undelivered, for process `pid` or its main
// thread (the "SigPnd" and "ShdPnd" masks of /proc/<pid>/status).
bool SenalPendiente(qint64 pid, int numero)
{
    QFile estado(QStringLiteral("/proc/%1/status").arg(pid));
    if (!estado.open(QIODevice::ReadOnly))
        return false;
    const quint64 bit = quint64(1) << (numero - 1);
    for (const QByteArray& linea : estado.readAll().split('\n')) {
        if (linea.startsWith("SigPnd:") || linea.startsWith("ShdPnd:")) {
            if (linea.mid(7).trimmed().toULongLong(nullptr, 16) & bit)
                return true;
        }
    }
    return false;
}

class Programa
{
public:
    explicit Programa(const QStringList& argumentos, std::function<void()> enElHijo = {})
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        proceso_.setProcessEnvironment(env);
        if (enElHijo)
            proceso_.setChildProcessModifier(enElHijo);
        proceso_.start(QStringLiteral(LEGAJARIO_EXECUTABLE), argumentos);
        proceso_.waitForStarted();
    }
    ~Programa()
    {
        if (proceso_.state() != QProcess::NotRunning) {
            proceso_.kill();
            proceso_.waitForFinished();
        }
    }
    bool enMarcha() const { return proceso_.state() == QProcess::Running; }
    // The program holds a socket: its client library is connecting.
    bool conectando() const
    {
        const QDir fds(QStringLiteral("/proc/%1/fd").arg(proceso_.processId()));
        for (const QFileInfo& fd : fds.entryInfoList(QDir::Files | QDir::System)) {
            if (fd.symLinkTarget().contains(QLatin1String("socket:")) ||
                QFile::symLinkTarget(fd.filePath()).startsWith(QLatin1String("socket:")))
                return true;
        }
        return false;
    }
    bool senal(int numero) { return ::kill(pid_t(proceso_.processId()), numero) == 0; }
    qint64 pid() const { return proceso_.processId(); }
    // A second signal sent while the first is still pending is merged into
    // it by the kernel: the program would see one. Waits until the program
    // has taken `numero`, within the guard.
    bool senalTomada(int numero) const
    {
        const QDeadlineTimer guarda(kGuarda);
        while (SenalPendiente(proceso_.processId(), numero)) {
            if (guarda.hasExpired())
                return false;
            QThread::usleep(500);
        }
        return true;
    }
    Resultado esperar(int ms = kGuarda)
    {
        Resultado r;
        if (!proceso_.waitForFinished(ms)) {
            r.error = QStringLiteral("still running; its stacks:\n") +
                      prueba::PilasDelProceso(proceso_.processId()) +
                      QStringLiteral("\nits standard error so far:\n") +
                      QString::fromLocal8Bit(proceso_.readAllStandardError());
            return r;
        }
        r.codigo = proceso_.exitStatus() == QProcess::NormalExit ? proceso_.exitCode() : -2;
        r.error = QString::fromLocal8Bit(proceso_.readAllStandardError());
        return r;
    }

private:
    QProcess proceso_;
};

Resultado Ejecutar(const QStringList& argumentos)
{
    return Programa(argumentos).esperar();
}

// Waits, within the guard, until `listo` holds or the program has ended.
bool EsperarA(const Programa& programa, const std::function<bool()>& listo)
{
    const QDeadlineTimer guarda(kGuarda);
    while (!listo()) {
        if (!programa.enMarcha() || guarda.hasExpired())
            return false;
        QThread::usleep(500);
    }
    return true;
}

// A file of `tamano` bytes that takes no room until it is copied.
void CrearDisperso(const QString& ruta, qint64 tamano)
{
    QFile f(ruta);
    QVERIFY(f.open(QIODevice::WriteOnly));
    QVERIFY(f.resize(tamano));
}

// One attachment at a time: the embedded engine opens a file for one process.
struct Conexion
{
    db::Database base;
    explicit Conexion(const QString& ruta)
    {
        base.setDatabaseName(prueba::Conexion(ruta));
        base.setUserName(prueba::Usuario());
        base.setPassword(prueba::Clave());
        base.open();
    }
    void ejecutar(const QString& sql, const QVariantMap& parametros = {})
    {
        db::execute(base, sql, parametros);
        base.transaction().commitRetaining();
    }
};

// A record written by hand, as another program, or a filing whose commit
// landed, leaves it: document 500 of line 12, naming `ruta`.
void Registrar(const QString& modulo, const QString& ruta)
{
    Conexion m(modulo);
    m.ejecutar(QStringLiteral("INSERT INTO DOCUMENTOS (IDDOCUMENTOS, ID_LINEATIPODOCUMENTO, "
                              "NUMERO_REGISTRO, NOMBRE_FICHERO, TIPO_FICHERO, FECHAALTA, "
                              "USUARIOALTA, RUTAFICHERO_SERVIDOR) VALUES (500, 12, 500, :NOMBRE, "
                              "'P', :FECHA, 'ANA', :RUTA)"),
               {{QStringLiteral("NOMBRE"), QFileInfo(ruta).fileName()},
                {QStringLiteral("FECHA"), QDateTime::currentDateTime()},
                {QStringLiteral("RUTA"), ruta}});
}

const QByteArray kPdf = "%PDF-1.4\n% factura de prueba\n" + QByteArray(30000, 'x') + "\n%%EOF\n";

// The test server's process, from the state file of scripts/firebird-server; 0
// when unknown.
pid_t ProcesoServidor()
{
    QFile estado(qEnvironmentVariable("FIREBIRD_SERVER_STATE"));
    if (!estado.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& linea : estado.readAll().split('\n')) {
        if (linea.startsWith("pid="))
            return pid_t(linea.mid(4).toInt());
    }
    return 0;
}

// The server stopped while it lives; it goes on whatever the test does.
class ServidorDetenido
{
public:
    explicit ServidorDetenido(pid_t pid) : pid_(pid) { ::kill(pid_, SIGSTOP); }
    ~ServidorDetenido() { ::kill(pid_, SIGCONT); }

private:
    pid_t pid_;
};

// The phase marks of a run (LEGAJARIO_FASES) through a FIFO: each mark waits
// in its open() until the test opens the other end, so the test can hold the
// run at a mark of its choice.
class MarcasEnFifo
{
public:
    explicit MarcasEnFifo(const QString& ruta) : ruta_(QFile::encodeName(ruta))
    {
        creada_ = ::mkfifo(ruta_.constData(), 0600) == 0;
    }
    bool creada() const { return creada_; }
    // What the next mark writes; empty when none comes within the guard.
    QByteArray leerUna() const
    {
        const int fd = ::open(ruta_.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        QByteArray datos;
        const QDeadlineTimer guarda(kGuarda);
        bool escritor = false;
        while (fd >= 0 && !guarda.hasExpired()) {
            pollfd p{fd, POLLIN, 0};
            ::poll(&p, 1, 100);
            char bloque[512];
            const ssize_t n = ::read(fd, bloque, sizeof bloque);
            if (n > 0) {
                datos.append(bloque, n);
                escritor = true;
            } else if (n == 0 && (escritor || (p.revents & POLLHUP))) {
                break;
            }
        }
        if (fd >= 0)
            ::close(fd);
        return datos;
    }
    // Lets a mark waiting in its open() go on with nothing read: its write
    // finds no reader and is dropped.
    void soltarSinLeer() const
    {
        const int fd = ::open(ruta_.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd >= 0)
            ::close(fd);
    }

private:
    QByteArray ruta_;
    bool creada_ = false;
};

// The main thread of `pid` sleeps in openat(2), as a mark waiting for its
// reader does; with how many times it has slept so far.
std::optional<qint64> DurmiendoEnOpen(qint64 pid)
{
    QFile llamada(QStringLiteral("/proc/%1/task/%1/syscall").arg(pid));
    if (!llamada.open(QIODevice::ReadOnly) || !llamada.readAll().startsWith("257 "))
        return std::nullopt;
    QFile estado(QStringLiteral("/proc/%1/task/%1/status").arg(pid));
    if (!estado.open(QIODevice::ReadOnly))
        return std::nullopt;
    for (const QByteArray& linea : estado.readAll().split('\n')) {
        if (linea.startsWith("voluntary_ctxt_switches:"))
            return linea.mid(24).trimmed().toLongLong();
    }
    return std::nullopt;
}

// As above, and still there a moment later.
std::optional<qint64> EsperandoEnOpen(qint64 pid)
{
    const std::optional<qint64> antes = DurmiendoEnOpen(pid);
    QThread::msleep(20);
    return antes && DurmiendoEnOpen(pid) == antes ? antes : std::nullopt;
}

} // namespace

class TestAutomatico : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup() { entorno_.reset(); }

    void archivaYTermina();
    void archivaJuntoALineaSinSubcarpeta_data();
    void archivaJuntoALineaSinSubcarpeta();
    void fallosTerminanConMotivo_data();
    void fallosTerminanConMotivo();
    void mismoOrigenALaVez_data();
    void mismoOrigenALaVez();
    void commitEnCaminoAlAbandonar_data();
    void commitEnCaminoAlAbandonar();
    void mismoOrigenOchoALaVez();
    void rutaConBarraInvertida_data();
    void rutaConBarraInvertida();
    void senalDuranteElArchivo_data();
    void senalDuranteElArchivo();
    void limiteDeTamanoDeFichero_data();
    void limiteDeTamanoDeFichero();
    void restosDeUnArchivoMatado_data();
    void restosDeUnArchivoMatado();

    // The commit's answer lost or late, and the status that tells it.
    void sinCommitNoHayDuda_data();
    void sinCommitNoHayDuda();
    void respuestaDelCommitPerdida();
    void dosSenalesTrasElCommit_data();
    void dosSenalesTrasElCommit();
    void unaSenalTrasElCommit();
    void senalTrasLaUltimaMirada();
    void servidorCongelado_data();
    void servidorCongelado();

    // What the next filing's cleaning may take, a source that changes while
    // it is copied, the registry number under kills, values longer than
    // their columns.
    void copiaRegistradaConLaRaizEscritaDeOtroModo_data();
    void copiaRegistradaConLaRaizEscritaDeOtroModo();
    void documentoConNombreDeTemporal_data();
    void documentoConNombreDeTemporal();
    void nombreDeUnRegistroSinFichero_data();
    void nombreDeUnRegistroSinFichero();
    void restosDeOtraBaseEnLaMismaRaiz_data();
    void restosDeOtraBaseEnLaMismaRaiz();
    void origenQueCreceDuranteLaCopia();
    void numeroDeRegistroEsperaAlQueNumera_data();
    void numeroDeRegistroEsperaAlQueNumera();
    void numeroDeRegistroUnicoConArchivosMatados();
    void valoresLargosSeCortanPorSuColumna_data();
    void valoresLargosSeCortanPorSuColumna();

    // How the run meets its surroundings: who reads its errors, which
    // display it has, what it may create, how many arguments it gets.
    void sinNadieQueLeaLosErrores_data();
    void sinNadieQueLeaLosErrores();
    void sinPantalla_data();
    void sinPantalla();
    void tempQueNoSePuedeCrear();
    void faltaElUltimoArgumento();

private:
    QStringList argumentos(const QString& origen, const QString& fichero) const;
    // One filed record and its file, with the contents of argument 13.
    void unoArchivado();
    QString raiz() const { return entorno_->carpeta.ruta(QStringLiteral("archivo")); }
    QString carpetaLinea() const { return raiz() + QStringLiteral("/VENTAS/FACTURAS/2024"); }
    // The module database reached through a relay on `puerto`.
    QStringList porRelevo(QStringList linea, quint16 puerto) const;
    std::function<bool()> documentoComprometido(std::unique_ptr<Conexion>& vigia) const;
    // Every row names a file that exists; returns the files of the line's
    // folder, temporaries included.
    QStringList filasConFichero(int filas);
    // Nothing of a filing is left: no record, no history, no file in the
    // line's folder (a temporary included).
    void nadaArchivado();
    // Files `fuente` unattended as source document `origen` into `modulo`.
    void archivar(int origen, const QString& fuente, const QString& modulo = {});
    // A filing into `modulo` killed once its copy has its final name and its
    // temporary twin, before its record is committed.
    void archivoMatadoConSuCopia(const QString& fuente, const QString& modulo);

    std::unique_ptr<Entorno> entorno_;
    QString pdf_;
};

void TestAutomatico::initTestCase()
{
    prueba::PrepararProceso();
    SALTAR_SIN_SERVIDOR();
}

// One type and line, and the company's preferences pointing sales invoices
// at it.
void TestAutomatico::init()
{
    entorno_ = std::make_unique<Entorno>();
    pdf_ = entorno_->carpeta.ruta(QStringLiteral("entrada/factura.pdf"));
    QDir().mkpath(QFileInfo(pdf_).absolutePath());
    QFile f(pdf_);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(kPdf);
    f.close();
    Conexion m(entorno_->modulo);
    // The ids the start-up's own additions take stay clear of these.
    for (const char* generador : {"GENIDTIPOSDOCUMENTOS", "GENIDLINEASTIPODOCUMENTOS"})
        db::value(m.base, QStringLiteral("SELECT GEN_ID(%1, 100) FROM RDB$DATABASE")
                              .arg(QLatin1String(generador)));
    m.ejecutar(QStringLiteral("INSERT INTO TIPOSDOCUMENTOS (IDTIPOSDOCUMENTOS, CODIGO, NOMBRE, "
                              "RUTACARPETACOMPARTIDA) VALUES (1, '0001', 'VENTAS', :RAIZ)"),
               {{QStringLiteral("RAIZ"), raiz()}});
    m.ejecutar(QStringLiteral("INSERT INTO LINEASTIPODOCUMENTOS (IDLINEASTIPODOCUMENTOS, "
                              "ID_TIPOSDOCUMENTOS, CARPETACONTENEDORA, SUBCARPETA) VALUES (12, 1, "
                              "'FACTURAS', '2024')"));
    m.ejecutar(QStringLiteral(
        "INSERT INTO PREFERENCIAS (IDPREFERENCIAS, ID_EMPRESAADMINISTRADOR, PROGRAMA_ORIGEN, "
        "VFA_ID_TIPOSDOCUMENTOS, VFA_NOMBRE, VFA_CARPETACONTENEDORA, VFA_SUBCARPETA, "
        "VFA_ID_LINEASTIPODOCUMENTOS) VALUES (1, 1, 'O', 1, 'VENTAS', 'FACTURAS', '2024', 12)"));
}

QStringList TestAutomatico::argumentos(const QString& origen, const QString& fichero) const
{
    return entorno_->argumentos({{10, QStringLiteral("2")},
                                 {11, QStringLiteral("101")},
                                 {12, origen},
                                 {13, fichero},
                                 {14, QStringLiteral("1")}});
}

void TestAutomatico::archivaYTermina()
{
    const QStringList linea = argumentos(QStringLiteral("FV"), pdf_);
    QCOMPARE(linea.size(), 17);

    const Resultado r = Ejecutar(linea);
    QVERIFY2(r.codigo == 0, qPrintable(r.error));
    const QString copia = carpetaLinea() + QStringLiteral("/factura.pdf");
    {
        Conexion m(entorno_->modulo);
        const auto filas =
            db::rows(m.base, QStringLiteral("SELECT NUMERO_DOCUMENTO, FECHA_DOCUMENTO, CUENTA, "
                                            "NOMBRECUENTA, RUTAFICHERO_SERVIDOR, TIPO_FICHERO, "
                                            "ID_LINEATIPODOCUMENTO, IDDOCUMENTOS FROM DOCUMENTOS"));
        QCOMPARE(filas.size(), 1);
        QCOMPARE(filas[0][0].toString(), QStringLiteral("A/125"));
        QCOMPARE(filas[0][1].toDate(), QDate(2024, 3, 15));
        QCOMPARE(filas[0][2].toString(), QStringLiteral("000001"));
        QCOMPARE(filas[0][3].toString(), QStringLiteral("José Muñoz Pérez"));
        QCOMPARE(filas[0][4].toString(), copia);
        QCOMPARE(filas[0][6].toInt(), 12);
        const auto historia =
            db::rows(m.base, QStringLiteral("SELECT TIPOOPERACION, RUTADOCUMENTOVERSION, "
                                            "ID_DOCUMENTO FROM HISTORICODOCUMENTOS"));
        QCOMPARE(historia.size(), 1);
        QCOMPARE(historia[0][0].toString(), QStringLiteral("DN"));
        QCOMPARE(historia[0][1].toString(), copia);
        QCOMPARE(historia[0][2], filas[0][7]);
    }
    QFile archivado(copia);
    QVERIFY(archivado.open(QIODevice::ReadOnly));
    QCOMPARE(archivado.readAll(), kPdf);
    // Automatic filings leave the caller's database alone.
    {
        Conexion c(entorno_->comercial);
        QCOMPARE(db::value(c.base, QStringLiteral("SELECT LEGAJARIOSN FROM FACTURASVENTA WHERE "
                                                  "IDFACTURASVENTA = 101"))
                     .toInt(),
                 0);
    }

    // The same source document again: its plain name is taken, and the older
    // filing goes.
    const Resultado otra = Ejecutar(linea);
    QVERIFY2(otra.codigo == 0, qPrintable(otra.error));
    Conexion m(entorno_->modulo);
    const auto filas =
        db::rows(m.base, QStringLiteral("SELECT RUTAFICHERO_SERVIDOR FROM DOCUMENTOS WHERE "
                                        "ID_DOCUMENTO_O3 = 101 AND TIPO_FICHERO = 'P'"));
    QCOMPARE(filas.size(), 1);
    QCOMPARE(filas[0][0].toString(), carpetaLinea() + QStringLiteral("/factura_1.pdf"));
    QVERIFY(QFile::exists(carpetaLinea() + QStringLiteral("/factura_1.pdf")));
}

void TestAutomatico::archivaJuntoALineaSinSubcarpeta_data()
{
    QTest::addColumn<int>("linea");
    QTest::addColumn<QString>("subcarpeta");
    QTest::addColumn<QString>("carpeta"); // below the type's folder
    // ABONOS: its first line without subfolder (13), then the fiscal year's
    // line (14) that the filing preferences created beside it.
    QTest::newRow("year line") << 14 << "2026"
                               << "ABONOS/2026";
    QTest::newRow("the line without subfolder") << 13 << ""
                                                << "ABONOS";
}

void TestAutomatico::archivaJuntoALineaSinSubcarpeta()
{
    QFETCH(int, linea);
    QFETCH(QString, subcarpeta);
    QFETCH(QString, carpeta);
    {
        Conexion m(entorno_->modulo);
        m.ejecutar(QStringLiteral("INSERT INTO LINEASTIPODOCUMENTOS (IDLINEASTIPODOCUMENTOS, "
                                  "ID_TIPOSDOCUMENTOS, CARPETACONTENEDORA, SUBCARPETA) VALUES "
                                  "(13, 1, 'ABONOS', NULL)"));
        m.ejecutar(QStringLiteral("INSERT INTO LINEASTIPODOCUMENTOS (IDLINEASTIPODOCUMENTOS, "
                                  "ID_TIPOSDOCUMENTOS, CARPETACONTENEDORA, SUBCARPETA) VALUES "
                                  "(14, 1, 'ABONOS', '2026')"));
        m.ejecutar(QStringLiteral("UPDATE PREFERENCIAS SET VFA_CARPETACONTENEDORA = 'ABONOS', "
                                  "VFA_SUBCARPETA = :S, VFA_ID_LINEASTIPODOCUMENTOS = :L"),
                   {{QStringLiteral("S"), subcarpeta.isEmpty() ? QVariant() : QVariant(subcarpeta)},
                    {QStringLiteral("L"), linea}});
    }
    const Resultado r = Ejecutar(argumentos(QStringLiteral("FV"), pdf_));
    QVERIFY2(r.codigo == 0, qPrintable(QString::number(r.codigo) + QLatin1Char(' ') + r.error));
    const QString copia =
        raiz() + QStringLiteral("/VENTAS/") + carpeta + QStringLiteral("/factura.pdf");
    Conexion m(entorno_->modulo);
    const auto filas = db::rows(m.base, QStringLiteral("SELECT ID_LINEATIPODOCUMENTO, "
                                                       "RUTAFICHERO_SERVIDOR FROM DOCUMENTOS"));
    QCOMPARE(filas.size(), 1);
    QCOMPARE(filas[0][0].toInt(), linea);
    QCOMPARE(filas[0][1].toString(), copia);
    QFile archivado(copia);
    QVERIFY(archivado.open(QIODevice::ReadOnly));
    QCOMPARE(archivado.readAll(), kPdf);
}

void TestAutomatico::fallosTerminanConMotivo_data()
{
    QTest::addColumn<QString>("origen");
    QTest::addColumn<bool>("conFichero");
    QTest::addColumn<bool>("carpetaRota");
    QTest::addColumn<bool>("soloTipo");
    QTest::addColumn<QString>("motivo");
    QTest::newRow("missing file") << "FV" << false << false << false << "No existe el fichero";
    QTest::newRow("no preferred folder line") << "FY" << true << false << false << "carpeta";
    // A type is no folder line: the chooser would be shown, and nobody chose.
    QTest::newRow("preferred type only") << "FV" << true << false << true << "carpeta";
    QTest::newRow("failed copy") << "FV" << true << true << false << "No se ha archivado";
}

void TestAutomatico::fallosTerminanConMotivo()
{
    QFETCH(QString, origen);
    QFETCH(bool, conFichero);
    QFETCH(bool, carpetaRota);
    QFETCH(bool, soloTipo);
    QFETCH(QString, motivo);
    if (soloTipo) {
        Conexion m(entorno_->modulo);
        m.ejecutar(QStringLiteral("UPDATE PREFERENCIAS SET VFA_CARPETACONTENEDORA = NULL, "
                                  "VFA_SUBCARPETA = NULL, VFA_ID_LINEASTIPODOCUMENTOS = NULL"));
    }
    if (carpetaRota) {
        // A file where the line's folder should be: nothing can be copied there.
        QDir().mkpath(raiz() + QStringLiteral("/VENTAS"));
        QFile bloqueo(raiz() + QStringLiteral("/VENTAS/FACTURAS"));
        QVERIFY(bloqueo.open(QIODevice::WriteOnly));
    }
    const QString fichero =
        conFichero ? pdf_ : entorno_->carpeta.ruta(QStringLiteral("entrada/no_existe.pdf"));
    const Resultado r = Ejecutar(argumentos(origen, fichero));
    QVERIFY2(r.codigo > 0, qPrintable(QString::number(r.codigo) + QLatin1Char(' ') + r.error));
    QVERIFY2(r.error.contains(motivo), qPrintable(r.error));
    Conexion m(entorno_->modulo);
    QCOMPARE(db::value(m.base, QStringLiteral("SELECT COUNT(*) FROM DOCUMENTOS")).toInt(), 0);
    QCOMPARE(db::value(m.base, QStringLiteral("SELECT COUNT(*) FROM HISTORICODOCUMENTOS")).toInt(),
             0);
}

void TestAutomatico::nadaArchivado()
{
    {
        Conexion m(entorno_->modulo);
        QCOMPARE(db::value(m.base, QStringLiteral("SELECT COUNT(*) FROM DOCUMENTOS")).toInt(), 0);
        QCOMPARE(
            db::value(m.base, QStringLiteral("SELECT COUNT(*) FROM HISTORICODOCUMENTOS")).toInt(),
            0);
    }
    QCOMPARE(QDir(carpetaLinea()).entryList(QDir::Files | QDir::Hidden | QDir::System),
             QStringList());
}

namespace {

// Long enough for a loaded machine, for the runs that wait on one another.
constexpr int kGuardaConcurrencia = 60000;

// Waits, within `ms`, until `listo` holds or the program has ended.
bool EsperarDentroDe(const Programa& programa, const std::function<bool()>& listo, int ms)
{
    const QDeadlineTimer guarda(ms);
    while (!listo()) {
        if (!programa.enMarcha() || guarda.hasExpired())
            return false;
        QThread::usleep(500);
    }
    return true;
}

// A TCP relay on loopback, as a slow link between the program and the server:
// before it passes a block on it asks `retener` (from the program or from the
// server, and its size); the first block it says yes to waits, with every
// block after it that way, until soltar(). A program that ends meanwhile
// leaves the server's side open, as a link that has not yet noticed: what it
// sent still reaches the server when released.
class RelevoQueRetiene
{
public:
    using Retener = std::function<bool(bool delPrograma, qsizetype tamano)>;

    RelevoQueRetiene(quint16 puertoServidor, Retener retener)
        : puertoServidor_(puertoServidor), retener_(std::move(retener))
    {
        escucha_ = EscucharEnLoopback(puerto_);
        [[maybe_unused]] const int r = ::pipe2(parar_, O_CLOEXEC);
        [[maybe_unused]] const int s = ::pipe2(soltar_, O_CLOEXEC);
        hilo_ = std::thread([this] { bucle(); });
    }
    ~RelevoQueRetiene()
    {
        [[maybe_unused]] const ssize_t n = ::write(parar_[1], "x", 1);
        hilo_.join();
        for (const Par& par : pares_) {
            for (int fd : {par.programa, par.servidor})
                if (fd >= 0)
                    ::close(fd);
        }
        ::close(escucha_);
        for (int fd : {parar_[0], parar_[1], soltar_[0], soltar_[1]})
            ::close(fd);
    }
    quint16 puerto() const { return puerto_; }
    bool reteniendo() const { return reteniendo_; }
    bool soltado() const { return soltado_; }
    void soltar() { [[maybe_unused]] const ssize_t n = ::write(soltar_[1], "x", 1); }

private:
    struct Par
    {
        int programa;
        int servidor;
        QByteArray haciaServidor; // held
        QByteArray haciaPrograma; // held
    };

    static void escribir(int hacia, const QByteArray& datos)
    {
        for (qsizetype hecho = 0; hacia >= 0 && hecho < datos.size();) {
            const ssize_t w =
                ::write(hacia, datos.constData() + hecho, size_t(datos.size() - hecho));
            if (w <= 0)
                return;
            hecho += w;
        }
    }

    void aceptar()
    {
        if (const auto par = AceptarPar(escucha_, puertoServidor_))
            pares_.push_back({par->first, par->second, {}, {}});
    }

    void entregar(Par& par, bool delPrograma, const QByteArray& datos)
    {
        if (!disparado_ && retener_(delPrograma, datos.size())) {
            disparado_ = true;
            retenidoDelPrograma_ = delPrograma;
            reteniendo_ = true;
        }
        if (reteniendo_ && retenidoDelPrograma_ == delPrograma) {
            (delPrograma ? par.haciaServidor : par.haciaPrograma) += datos;
            return;
        }
        escribir(delPrograma ? par.servidor : par.programa, datos);
    }

    void soltarTodo()
    {
        char x;
        [[maybe_unused]] const ssize_t n = ::read(soltar_[0], &x, 1);
        reteniendo_ = false;
        for (Par& par : pares_) {
            escribir(par.servidor, std::exchange(par.haciaServidor, {}));
            escribir(par.programa, std::exchange(par.haciaPrograma, {}));
        }
        soltado_ = true;
    }

    static QByteArray leer(int desde)
    {
        QByteArray bloque(65536, Qt::Uninitialized);
        const ssize_t n = ::read(desde, bloque.data(), size_t(bloque.size()));
        bloque.resize(n > 0 ? n : 0);
        return bloque;
    }

    void bucle()
    {
        for (;;) {
            std::vector<pollfd> fds{
                {parar_[0], POLLIN, 0}, {soltar_[0], POLLIN, 0}, {escucha_, POLLIN, 0}};
            for (const Par& par : pares_) {
                fds.push_back({par.programa, POLLIN, 0});
                fds.push_back({par.servidor, POLLIN, 0});
            }
            if (::poll(fds.data(), nfds_t(fds.size()), -1) < 0)
                continue;
            if (fds[0].revents)
                return;
            if (fds[1].revents & POLLIN)
                soltarTodo();
            if (fds[2].revents & POLLIN)
                aceptar();
            for (size_t i = 0; i < pares_.size(); ++i) {
                Par& par = pares_[i];
                if (par.programa >= 0 && fds[3 + 2 * i].revents) {
                    const QByteArray datos = leer(par.programa);
                    if (datos.isEmpty()) {
                        // The program is gone; its link to the server is not.
                        ::close(par.programa);
                        par.programa = -1;
                    } else {
                        entregar(par, true, datos);
                    }
                }
                if (par.servidor >= 0 && fds[4 + 2 * i].revents) {
                    const QByteArray datos = leer(par.servidor);
                    if (datos.isEmpty()) {
                        ::close(par.servidor);
                        par.servidor = -1;
                        if (par.programa >= 0)
                            ::shutdown(par.programa, SHUT_RDWR);
                    } else {
                        entregar(par, false, datos);
                    }
                }
            }
        }
    }

    quint16 puertoServidor_;
    Retener retener_;
    int escucha_ = -1;
    int parar_[2] = {-1, -1};
    int soltar_[2] = {-1, -1};
    quint16 puerto_ = 0;
    std::vector<Par> pares_;
    bool disparado_ = false;
    bool retenidoDelPrograma_ = false;
    std::atomic<bool> reteniendo_{false};
    std::atomic<bool> soltado_{false};
    std::thread hilo_;
};

} // namespace

void TestAutomatico::mismoOrigenALaVez_data()
{
    QTest::addColumn<int>("previo");     // id of an earlier record of the same source, 0 none
    QTest::addColumn<int>("generador");  // where the documents' ids go on from
    QTest::addColumn<bool>("bloqueado"); // another attachment holds the earlier record
    QTest::addColumn<int>("procesos");
    QTest::addColumn<QString>("aviso"); // on standard error, empty for none
    // The earlier record is committed after this run's commit, before the run
    // looks for duplicates (its id lower all the same).
    QTest::addColumn<bool>("despues");
    // A filing of another run that has committed after this one.
    QTest::newRow("a newer filing stays") << 1 << 10 << false << 1 << "" << true;
    QTest::newRow("an older filing held by another user")
        << 1 << 10 << true << 1 << "se ha archivado" << false;
    QTest::newRow("two runs at once") << 0 << 0 << false << 2 << "" << false;
}

// However two filings of one source document interleave, the newest stays;
// one that is committed exits 0 even when the older one cannot go.
void TestAutomatico::mismoOrigenALaVez()
{
    QFETCH(int, previo);
    QFETCH(int, generador);
    QFETCH(bool, bloqueado);
    QFETCH(int, procesos);
    QFETCH(QString, aviso);
    QFETCH(bool, despues);
    // The embedded engine opens a database for one process at a time.
    if ((bloqueado || procesos > 1 || despues) && !prueba::ModoServidor())
        QSKIP("needs the Firebird server");
    // Runs started together find the schema upgraded, as on any day but the
    // first after an install (two first starts at once conflict in the
    // upgrade itself): one run of an origin without a folder upgrades it and
    // files nothing.
    if (procesos > 1)
        QCOMPARE(Ejecutar(argumentos(QStringLiteral("ZZ"), pdf_)).codigo, 2);
    Conexion m(entorno_->modulo);
    if (generador)
        db::value(
            m.base,
            QStringLiteral("SELECT GEN_ID(GENIDDOCUMENTOS, %1) FROM RDB$DATABASE").arg(generador));
    auto anotarPrevio = [previo](Conexion& c, int numero) {
        c.ejecutar(
            QStringLiteral("INSERT INTO DOCUMENTOS (IDDOCUMENTOS, ID_LINEATIPODOCUMENTO, "
                           "NUMERO_REGISTRO, NOMBRE_FICHERO, TIPO_FICHERO, FECHAALTA, USUARIOALTA, "
                           "ORIGEN_DOCUMENTO, ID_DOCUMENTO_O3, ID_EMPRESAADMINISTRADOR, "
                           "PROGRAMAORIGEN) VALUES (:ID, 12, :NUMERO, 'otra.pdf', 'P', :FECHA, "
                           "'ANA', 'FV', 101, 1, 'O')"),
            {{QStringLiteral("ID"), previo},
             {QStringLiteral("NUMERO"), numero},
             {QStringLiteral("FECHA"), QDateTime::currentDateTime()}});
    };
    if (previo && !despues)
        anotarPrevio(m, previo);
    if (bloqueado)
        db::execute(m.base,
                    QStringLiteral("UPDATE DOCUMENTOS SET TITULO_FICHERO = 'en uso' "
                                   "WHERE IDDOCUMENTOS = :ID"),
                    {{QStringLiteral("ID"), previo}});
    else
        m.base.close();

    std::vector<std::unique_ptr<Programa>> programas;
    QStringList linea = argumentos(QStringLiteral("FV"), pdf_);
    // The run's answers after its commit's are held while the other record
    // is committed.
    std::unique_ptr<Conexion> vigia;
    const std::function<bool()> comprometido = documentoComprometido(vigia);
    bool armado = false;
    std::unique_ptr<RelevoQueRetiene> relevo;
    if (despues) {
        relevo =
            std::make_unique<RelevoQueRetiene>(PuertoServidor(), [&](bool delPrograma, qsizetype) {
                if (delPrograma)
                    return false;
                if (armado)
                    return true;
                armado = comprometido();
                return false;
            });
        linea = porRelevo(linea, relevo->puerto());
    }
    for (int n = 0; n < procesos; ++n)
        programas.push_back(std::make_unique<Programa>(linea));
    if (despues) {
        QVERIFY(EsperarDentroDe(
            *programas.front(), [&] { return relevo->reteniendo(); }, kGuardaConcurrencia));
        Conexion otra(entorno_->modulo);
        anotarPrevio(otra, db::value(otra.base,
                                     QStringLiteral("SELECT MAX(NUMERO_REGISTRO) FROM DOCUMENTOS"))
                                   .toInt() +
                               1);
        relevo->soltar();
    }
    for (auto& programa : programas) {
        const Resultado r = programa->esperar(despues ? kGuardaConcurrencia : kGuarda);
        QVERIFY2(r.codigo == 0, qPrintable(QString::number(r.codigo) + QLatin1Char(' ') + r.error));
        if (!aviso.isEmpty())
            QVERIFY2(r.error.contains(aviso), qPrintable(r.error));
    }
    if (bloqueado)
        m.base.transaction().rollback();
    else
        m.base.open();
    const auto filas =
        db::rows(m.base, QStringLiteral("SELECT IDDOCUMENTOS, RUTAFICHERO_SERVIDOR FROM DOCUMENTOS "
                                        "WHERE ID_DOCUMENTO_O3 = 101 ORDER BY IDDOCUMENTOS"));
    QVERIFY2(!filas.isEmpty(), "no filing of the source document is left");
    if (previo) {
        QCOMPARE(filas.size(), 2);
        QVERIFY(filas[0][0].toInt() == previo || filas[1][0].toInt() == previo);
    }
    for (const QVariantList& fila : filas)
        if (fila[0].toInt() != previo)
            QVERIFY2(QFile::exists(fila[1].toString()), qPrintable(fila[1].toString()));
}

void TestAutomatico::commitEnCaminoAlAbandonar_data()
{
    QTest::addColumn<bool>("matado");      // killed, else two SIGTERMs
    QTest::addColumn<bool>("mismoOrigen"); // the next filing is the retry, else another document
    QTest::newRow("two SIGTERMs, the retry") << false << true;
    QTest::newRow("two SIGTERMs, another document") << false << false;
    QTest::newRow("killed, the retry") << true << true;
    QTest::newRow("killed, another document") << true << false;
}

// A filing's commit is held on a slow link once its copy has its final name;
// the run ends before the answer comes, and the next filing into the folder
// finishes before the held commit reaches the server and files the record.
// That filing must not have taken the copy away: every row names its file, and
// every file is a row's or the temporary twin of one.
void TestAutomatico::commitEnCaminoAlAbandonar()
{
    QFETCH(bool, matado);
    QFETCH(bool, mismoOrigen);
    if (!prueba::ModoServidor())
        QSKIP("needs the Firebird server");
    const QString copia = carpetaLinea() + QStringLiteral("/factura.pdf");
    // The commit is the first request of 8 bytes once the copy has its name.
    RelevoQueRetiene relevo(PuertoServidor(), [copia](bool delPrograma, qsizetype tamano) {
        return delPrograma && tamano == 8 && QFileInfo::exists(copia);
    });
    {
        Programa a(porRelevo(argumentos(QStringLiteral("FV"), pdf_), relevo.puerto()));
        QVERIFY(EsperarDentroDe(
            a, [&] { return relevo.reteniendo(); }, kGuardaConcurrencia));
        Resultado r;
        if (matado) {
            QVERIFY(a.senal(SIGKILL));
            r = a.esperar(kGuardaConcurrencia);
            QCOMPARE(r.codigo, -2);
        } else {
            QVERIFY(a.senal(SIGTERM));
            QThread::usleep(5000);
            QVERIFY(a.senalTomada(SIGTERM));
            QVERIFY(a.senal(SIGTERM));
            r = a.esperar(kGuardaConcurrencia);
            QVERIFY2(r.codigo == 1,
                     qPrintable(QString::number(r.codigo) + QLatin1Char(' ') + r.error));
            QVERIFY2(
                r.error.contains(QStringLiteral("No consta que se haya archivado el "
                                                "documento; puede que sí se haya archivado: ")),
                qPrintable(r.error));
        }
    }
    QStringList linea = argumentos(QStringLiteral("FV"), pdf_);
    if (!mismoOrigen)
        linea[10] = QStringLiteral("102");
    const Resultado b = Programa(linea).esperar(kGuardaConcurrencia);
    QVERIFY2(b.codigo == 0 || b.codigo == 1,
             qPrintable(QString::number(b.codigo) + QLatin1Char(' ') + b.error));
    QVERIFY(relevo.reteniendo());

    relevo.soltar();
    Conexion m(entorno_->modulo);
    auto archivada = [&] {
        m.base.transaction().commitRetaining();
        return db::value(m.base,
                         QStringLiteral("SELECT COUNT(*) FROM DOCUMENTOS WHERE ID_DOCUMENTO_O3 = "
                                        "101 AND RUTAFICHERO_SERVIDOR = :RUTA"),
                         {{QStringLiteral("RUTA"), copia}})
                   .toInt() > 0;
    };
    const QDeadlineTimer guarda(kGuardaConcurrencia);
    while (!archivada()) {
        QVERIFY2(!guarda.hasExpired(), "the held commit did not file its record");
        QThread::msleep(20);
    }

    auto inodo = [](const QString& ruta) -> std::optional<std::pair<dev_t, ino_t>> {
        struct stat info
        {
        };
        if (::stat(QFile::encodeName(ruta).constData(), &info) != 0)
            return std::nullopt;
        return std::make_pair(info.st_dev, info.st_ino);
    };
    QList<std::pair<dev_t, ino_t>> registrados;
    for (const QVariantList& fila :
         db::rows(m.base, QStringLiteral("SELECT RUTAFICHERO_SERVIDOR FROM DOCUMENTOS"))) {
        const QString ruta = fila[0].toString();
        QFile f(ruta);
        QVERIFY2(f.open(QIODevice::ReadOnly), qPrintable(QStringLiteral("no file for ") + ruta));
        QCOMPARE(f.readAll(), kPdf);
        registrados << *inodo(ruta);
    }
    for (const QVariantList& fila :
         db::rows(m.base, QStringLiteral("SELECT RUTADOCUMENTOVERSION FROM HISTORICODOCUMENTOS")))
        QVERIFY2(QFile::exists(fila[0].toString()),
                 qPrintable(QStringLiteral("no file for the history row ") + fila[0].toString()));
    for (const QString& nombre :
         QDir(carpetaLinea()).entryList(QDir::Files | QDir::Hidden | QDir::System)) {
        const auto suyo = inodo(carpetaLinea() + QLatin1Char('/') + nombre);
        QVERIFY2(suyo && registrados.contains(*suyo),
                 qPrintable(QStringLiteral("no row names ") + nombre));
    }
}

void TestAutomatico::mismoOrigenOchoALaVez()
{
    if (!prueba::ModoServidor())
        QSKIP("needs the Firebird server");
    constexpr int kProcesos = 8;
    // Runs started together find the schema upgraded (see mismoOrigenALaVez).
    QCOMPARE(Ejecutar(argumentos(QStringLiteral("ZZ"), pdf_)).codigo, 2);
    {
        Conexion m(entorno_->modulo);
        m.ejecutar(
            QStringLiteral("INSERT INTO DOCUMENTOS (IDDOCUMENTOS, ID_LINEATIPODOCUMENTO, "
                           "NUMERO_REGISTRO, NOMBRE_FICHERO, TIPO_FICHERO, FECHAALTA, USUARIOALTA, "
                           "ORIGEN_DOCUMENTO, ID_DOCUMENTO_O3, ID_EMPRESAADMINISTRADOR, "
                           "PROGRAMAORIGEN) VALUES (1000, 12, 1, 'otra.pdf', 'P', :FECHA, 'ANA', "
                           "'FV', 101, 1, 'O')"),
            {{QStringLiteral("FECHA"), QDateTime::currentDateTime()}});
    }
    std::vector<std::unique_ptr<Programa>> programas;
    for (int n = 0; n < kProcesos; ++n)
        programas.push_back(std::make_unique<Programa>(argumentos(QStringLiteral("FV"), pdf_)));
    for (auto& programa : programas) {
        const Resultado r = programa->esperar(kGuardaConcurrencia);
        QVERIFY2(r.codigo == 0, qPrintable(QString::number(r.codigo) + QLatin1Char(' ') + r.error));
    }
    Conexion m(entorno_->modulo);
    const auto filas =
        db::rows(m.base, QStringLiteral("SELECT NUMERO_REGISTRO, RUTAFICHERO_SERVIDOR "
                                        "FROM DOCUMENTOS WHERE ID_DOCUMENTO_O3 = 101"));
    QCOMPARE(filas.size(), 1);
    // Each filing takes the number after the last one committed: the last of
    // the eight to commit has the earlier record's number plus eight.
    QCOMPARE(filas[0][0].toInt(), 1 + kProcesos);
    QVERIFY2(QFile::exists(filas[0][1].toString()), qPrintable(filas[0][1].toString()));
}

void TestAutomatico::rutaConBarraInvertida_data()
{
    QTest::addColumn<bool>("literal");   // a file named sub\fac.pdf exists
    QTest::addColumn<bool>("traducida"); // a file "sub/fac.pdf" exists
    QTest::addColumn<bool>("enlazadas"); // both names are one file
    QTest::addColumn<QString>("leida");  // which was filed: "literal", "traducida", "" none
    QTest::newRow("only the name as written") << true << false << false << "literal";
    QTest::newRow("only the translated path") << false << true << false << "traducida";
    QTest::newRow("both name one file") << true << true << true << "literal";
    QTest::newRow("both exist and differ") << true << true << false << "";
}

// Argument 13 holding a backslash: a Linux name may hold one, so the file is
// the one written when it exists; two different files are refused.
void TestAutomatico::rutaConBarraInvertida()
{
    QFETCH(bool, literal);
    QFETCH(bool, traducida);
    QFETCH(bool, enlazadas);
    QFETCH(QString, leida);
    const QString entrada = entorno_->carpeta.ruta(QStringLiteral("entrada"));
    const QString conBarra = entrada + QStringLiteral("/sub\\fac.pdf");
    const QString convertida = entrada + QStringLiteral("/sub/fac.pdf");
    const QByteArray deLaBarra = "%PDF-1.4\n% la del nombre escrito\n%%EOF\n";
    const QByteArray deLaCarpeta = "%PDF-1.4\n% la de la subcarpeta\n%%EOF\n";
    QDir().mkpath(entrada + QStringLiteral("/sub"));
    auto escribir = [](const QString& ruta, const QByteArray& datos) {
        QFile f(ruta);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(datos);
    };
    if (traducida)
        escribir(convertida, deLaCarpeta);
    if (enlazadas)
        QCOMPARE(::link(QFile::encodeName(convertida).constData(),
                        QFile::encodeName(conBarra).constData()),
                 0);
    else if (literal)
        escribir(conBarra, deLaBarra);

    const Resultado r = Ejecutar(argumentos(QStringLiteral("FV"), conBarra));
    if (leida.isEmpty()) {
        QVERIFY2(r.codigo == 1, qPrintable(QString::number(r.codigo) + QLatin1Char(' ') + r.error));
        QVERIFY2(r.error.contains(QStringLiteral("No se sabe qué fichero archivar")),
                 qPrintable(r.error));
        nadaArchivado();
        return;
    }
    QVERIFY2(r.codigo == 0, qPrintable(r.error));
    const QString esperada = leida == QLatin1String("literal") ? conBarra : convertida;
    Conexion m(entorno_->modulo);
    const auto filas = db::rows(
        m.base,
        QStringLiteral("SELECT RUTAFICHERO_ORIGINAL, RUTAFICHERO_SERVIDOR FROM DOCUMENTOS"));
    QCOMPARE(filas.size(), 1);
    QCOMPARE(filas[0][0].toString(), esperada);
    QFile copia(filas[0][1].toString());
    QVERIFY(copia.open(QIODevice::ReadOnly));
    QCOMPARE(copia.readAll(), enlazadas || !literal ? deLaCarpeta : deLaBarra);
}

void TestAutomatico::senalDuranteElArchivo_data()
{
    QTest::addColumn<bool>("trasConfirmar"); // sent once the record is committed
    QTest::addColumn<int>("codigo");
    QTest::newRow("SIGTERM while the file is copied") << false << 128 + SIGTERM;
    QTest::newRow("SIGTERM after the commit") << true << 0;
}

// A signal before the commit stops the copy and leaves nothing; after it the
// document is filed and the run says so.
void TestAutomatico::senalDuranteElArchivo()
{
    QFETCH(bool, trasConfirmar);
    QFETCH(int, codigo);
    // Only the server lets the commit be seen while the program runs.
    if (trasConfirmar && !prueba::ModoServidor())
        QSKIP("needs the Firebird server");
    const QString grande = entorno_->carpeta.ruta(QStringLiteral("entrada/grande.pdf"));
    CrearDisperso(grande, qint64(trasConfirmar ? 8 : 600) << 20);
    std::unique_ptr<Conexion> m;
    if (trasConfirmar)
        m = std::make_unique<Conexion>(entorno_->modulo);

    Programa programa(argumentos(QStringLiteral("FV"), grande));
    const QString temporal = QStringLiteral(".legajario-tmp-*");
    auto listo = [&] {
        if (trasConfirmar) {
            m->base.transaction().commitRetaining();
            return db::value(m->base, QStringLiteral("SELECT COUNT(*) FROM DOCUMENTOS")).toInt() >
                   0;
        }
        return !QDir(carpetaLinea()).entryList({temporal}, QDir::Files | QDir::Hidden).isEmpty();
    };
    const bool enElPunto = EsperarA(programa, listo);
    if (enElPunto)
        QVERIFY(programa.senal(SIGTERM));
    const Resultado r = programa.esperar();
    m.reset();
    if (!trasConfirmar)
        QVERIFY2(enElPunto, qPrintable(r.error));
    QVERIFY2(r.codigo == codigo,
             qPrintable(QString::number(r.codigo) + QLatin1Char(' ') + r.error));
    if (!trasConfirmar) {
        nadaArchivado();
        return;
    }
    Conexion c(entorno_->modulo);
    const auto filas =
        db::rows(c.base, QStringLiteral("SELECT RUTAFICHERO_SERVIDOR FROM DOCUMENTOS"));
    QCOMPARE(filas.size(), 1);
    QCOMPARE(QFileInfo(filas[0][0].toString()).size(), qint64(8) << 20);
    QCOMPARE(QDir(carpetaLinea()).entryList({temporal}, QDir::Files | QDir::Hidden), QStringList());
}

void TestAutomatico::limiteDeTamanoDeFichero_data()
{
    QTest::addColumn<qint64>("limite"); // the soft and hard RLIMIT_FSIZE
    QTest::addColumn<qint64>("tamano"); // of the document, 0: the small one
    QTest::addColumn<QString>("motivo");
    QTest::newRow("below the document's size") << (qint64(32) << 20) << (qint64(64) << 20) << "";
    // Below the 1 MiB the embedded engine's lock file grows to: a lock folder
    // of its own, so that no earlier run left that file grown already.
    QTest::newRow("below the engine's lock file") << (qint64(100) << 10) << qint64(0) << "límite";
}

// A file-size limit below what the run must write: nothing is filed and the
// run says why, instead of dying without a word.
void TestAutomatico::limiteDeTamanoDeFichero()
{
    QFETCH(qint64, limite);
    QFETCH(qint64, tamano);
    QFETCH(QString, motivo);
    // Through the server no database of the run is embedded: the limit is
    // below nothing it writes.
    if (!motivo.isEmpty() && prueba::ModoServidor())
        QSKIP("the engine's lock file is the server's");
    QString fichero = pdf_;
    if (tamano > 0) {
        fichero = entorno_->carpeta.ruta(QStringLiteral("entrada/grande.pdf"));
        CrearDisperso(fichero, tamano);
    }
    // The program takes the environment as it starts; the test process's own
    // engine keeps the lock folder it started with.
    const bool conBloqueos = qEnvironmentVariableIsSet("FIREBIRD_LOCK");
    const QByteArray bloqueos = qgetenv("FIREBIRD_LOCK");
    const QString propios = entorno_->carpeta.ruta(QStringLiteral("bloqueos"));
    QVERIFY(QDir().mkpath(propios));
    qputenv("FIREBIRD_LOCK", QFile::encodeName(propios));
    Programa programa(argumentos(QStringLiteral("FV"), fichero), [limite] {
        const rlimit r{rlim_t(limite), rlim_t(limite)};
        ::setrlimit(RLIMIT_FSIZE, &r);
    });
    if (conBloqueos)
        qputenv("FIREBIRD_LOCK", bloqueos);
    else
        qunsetenv("FIREBIRD_LOCK");
    const Resultado r = programa.esperar();
    QVERIFY2(r.codigo == 1, qPrintable(QString::number(r.codigo) + QLatin1Char(' ') + r.error));
    QVERIFY2(r.error.contains(QStringLiteral("No se ha archivado el documento: ")),
             qPrintable(r.error));
    QVERIFY2(r.error.contains(motivo), qPrintable(r.error));
    nadaArchivado();
}

void TestAutomatico::restosDeUnArchivoMatado_data()
{
    QTest::addColumn<bool>("registrada"); // the kill came after the record's commit
    QTest::addColumn<QString>("nueva");   // the name the new filing takes
    QTest::newRow("killed before its commit") << false << "factura.pdf";
    QTest::newRow("killed after its commit") << true << "factura_1.pdf";
}

// A filing killed while its copy had both its final name and its temporary
// (dead now, its lock gone): the next filing into the folder removes the
// temporary, and the final name too when no record names it.
void TestAutomatico::restosDeUnArchivoMatado()
{
    QFETCH(bool, registrada);
    QFETCH(QString, nueva);
    const QString anterior = carpetaLinea() + QStringLiteral("/factura.pdf");
    const QString temporal = carpetaLinea() + QStringLiteral("/.legajario-tmp-dead");
    QDir().mkpath(carpetaLinea());
    {
        QFile f(anterior);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("la copia de la ejecución matada");
    }
    QCOMPARE(
        ::link(QFile::encodeName(anterior).constData(), QFile::encodeName(temporal).constData()),
        0);
    if (registrada)
        Registrar(entorno_->modulo, anterior);

    const Resultado r = Ejecutar(argumentos(QStringLiteral("FV"), pdf_));
    QVERIFY2(r.codigo == 0, qPrintable(r.error));
    QStringList quedan{nueva};
    if (registrada)
        quedan.prepend(QStringLiteral("factura.pdf"));
    QCOMPARE(QDir(carpetaLinea()).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name),
             quedan);
    QFile copia(carpetaLinea() + QLatin1Char('/') + nueva);
    QVERIFY(copia.open(QIODevice::ReadOnly));
    QCOMPARE(copia.readAll(), kPdf);
}

// ---- the commit's answer lost or late -------------------------------------

QStringList TestAutomatico::porRelevo(QStringList linea, quint16 puerto) const
{
    linea[2] = QStringLiteral("127.0.0.1/%1:").arg(puerto) + entorno_->modulo;
    return linea;
}

// Asked from the relay's thread, with a connection of its own that goes
// straight to the server.
std::function<bool()> TestAutomatico::documentoComprometido(std::unique_ptr<Conexion>& vigia) const
{
    return [this, &vigia] {
        if (!vigia)
            vigia = std::make_unique<Conexion>(entorno_->modulo);
        vigia->base.transaction().commitRetaining();
        return db::value(vigia->base, QStringLiteral("SELECT COUNT(*) FROM DOCUMENTOS")).toInt() >
               0;
    };
}

QStringList TestAutomatico::filasConFichero(int filas)
{
    Conexion m(entorno_->modulo);
    const auto rutas =
        db::rows(m.base, QStringLiteral("SELECT RUTAFICHERO_SERVIDOR FROM DOCUMENTOS"));
    [&] { QCOMPARE(rutas.size(), filas); }();
    for (const auto& fila : rutas) {
        QFile copia(fila[0].toString());
        [&] {
            QVERIFY2(copia.open(QIODevice::ReadOnly), qPrintable(fila[0].toString()));
            QCOMPARE(copia.readAll(), kPdf);
        }();
    }
    return QDir(carpetaLinea()).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
}

void TestAutomatico::sinCommitNoHayDuda_data()
{
    QTest::addColumn<QString>("fichero");
    QTest::newRow("argument 13 XX") << "XX";
    QTest::newRow("argument 13 empty") << "";
}

// A filing that fails before its commit is sent says it was not filed, never
// that it may have been.
void TestAutomatico::sinCommitNoHayDuda()
{
    QFETCH(QString, fichero);
    const Resultado r = Ejecutar(argumentos(QStringLiteral("FV"), fichero));
    QVERIFY2(r.codigo == 1, qPrintable(QString::number(r.codigo) + QLatin1Char(' ') + r.error));
    QVERIFY2(r.error.contains(QStringLiteral("No se ha archivado el documento")),
             qPrintable(r.error));
    QVERIFY2(!r.error.contains(QStringLiteral("puede que sí")), qPrintable(r.error));
    Conexion m(entorno_->modulo);
    QCOMPARE(db::value(m.base, QStringLiteral("SELECT COUNT(*) FROM DOCUMENTOS")).toInt(), 0);
}

// The server commits the record and the connection is cut before its answer
// arrives: the run cannot know, says so, and keeps the copy, its temporary
// twin and the "DN" row; the retry takes a free name and the committed row
// keeps its file.
void TestAutomatico::respuestaDelCommitPerdida()
{
    if (!prueba::ModoServidor())
        QSKIP("needs the Firebird server");
    Resultado r;
    {
        std::unique_ptr<Conexion> vigia;
        Relevo relevo(PuertoServidor(), Relevo::Modo::Cortar, documentoComprometido(vigia));
        r = Programa(porRelevo(argumentos(QStringLiteral("FV"), pdf_), relevo.puerto())).esperar();
        QVERIFY(relevo.disparado());
    }
    QVERIFY2(r.codigo == 1, qPrintable(QString::number(r.codigo) + QLatin1Char(' ') + r.error));
    QVERIFY2(r.error.contains(QStringLiteral("No consta que se haya archivado el documento; puede "
                                             "que sí se haya archivado: ")),
             qPrintable(r.error));
    const QStringList quedan = filasConFichero(1);
    QCOMPARE(quedan.size(), 2);
    QCOMPARE(quedan.last(), QStringLiteral("factura.pdf"));
    QVERIFY2(quedan.first().startsWith(QStringLiteral(".legajario-tmp-")), qPrintable(quedan[0]));
    {
        Conexion m(entorno_->modulo);
        QCOMPARE(db::value(m.base, QStringLiteral("SELECT COUNT(*) FROM HISTORICODOCUMENTOS WHERE "
                                                  "TIPOOPERACION = 'DN'"))
                     .toInt(),
                 1);
    }

    const Resultado otra = Ejecutar(argumentos(QStringLiteral("FV"), pdf_));
    QVERIFY2(otra.codigo == 0, qPrintable(otra.error));
    // The older record of the same source goes; its file stays.
    QCOMPARE(filasConFichero(1),
             QStringList({QStringLiteral("factura.pdf"), QStringLiteral("factura_1.pdf")}));
    Conexion m(entorno_->modulo);
    QCOMPARE(
        db::value(m.base, QStringLiteral("SELECT RUTAFICHERO_SERVIDOR FROM DOCUMENTOS")).toString(),
        carpetaLinea() + QStringLiteral("/factura_1.pdf"));
}

void TestAutomatico::dosSenalesTrasElCommit_data()
{
    QTest::addColumn<int>("senal");
    QTest::newRow("SIGTERM twice") << int(SIGTERM);
    QTest::newRow("SIGHUP twice") << int(SIGHUP);
}

// Two signals 5 ms apart once the commit has answered, while the server is
// slow to answer what follows: the document is filed and the status says so.
void TestAutomatico::dosSenalesTrasElCommit()
{
    QFETCH(int, senal);
    if (!prueba::ModoServidor())
        QSKIP("needs the Firebird server");
    Resultado r;
    {
        std::unique_ptr<Conexion> vigia;
        Relevo relevo(PuertoServidor(), Relevo::Modo::RetenerDespues, documentoComprometido(vigia));
        Programa programa(porRelevo(argumentos(QStringLiteral("FV"), pdf_), relevo.puerto()));
        QVERIFY(EsperarA(programa, [&] { return relevo.disparado(); }));
        // The answer read, the next request waiting.
        QThread::msleep(300);
        QVERIFY(programa.senal(senal));
        QThread::usleep(5000);
        QVERIFY(programa.senalTomada(senal));
        QVERIFY(programa.senal(senal));
        // A guard: the second signal ends it at once or never.
        r = programa.esperar(kGuardaSegundaSenal);
        // The relay goes: whatever still waits on it fails now.
    }
    QVERIFY2(r.codigo == 0, qPrintable(QString::number(r.codigo) + QLatin1Char(' ') + r.error));
    QCOMPARE(filasConFichero(1), QStringList(QStringLiteral("factura.pdf")));
}

// One signal once the commit has answered, while the server is slow to answer
// what follows: the run goes on to its own end, the document is filed, and
// standard error says the signal came after it, not that it ended the run.
void TestAutomatico::unaSenalTrasElCommit()
{
    if (!prueba::ModoServidor())
        QSKIP("needs the Firebird server");
    Resultado r;
    {
        std::unique_ptr<Conexion> vigia;
        const std::function<bool()> comprometido = documentoComprometido(vigia);
        // 0 until the commit's answer has passed, 1 once it has, 2 while the
        // next answer is held, 3 once everything passes on.
        std::atomic<int> fase{0};
        std::atomic<bool> soltar{false};
        // Asked by the relay before each answer; never "committed", so that the
        // relay itself holds nothing: the next answer waits here instead.
        auto retener = [&] {
            if (fase == 0 && comprometido()) {
                fase = 1;
            } else if (fase == 1) {
                fase = 2;
                while (!soltar)
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
                fase = 3;
            }
            return false;
        };
        Relevo relevo(PuertoServidor(), Relevo::Modo::Retener, retener);
        auto alSalir = qScopeGuard([&] { soltar = true; });
        Programa programa(porRelevo(argumentos(QStringLiteral("FV"), pdf_), relevo.puerto()));
        QVERIFY(EsperarA(programa, [&] { return fase == 2; }));
        QVERIFY(programa.senal(SIGTERM));
        QVERIFY(programa.senalTomada(SIGTERM));
        soltar = true;
        r = programa.esperar();
    }
    QVERIFY2(r.codigo == 0, qPrintable(QString::number(r.codigo) + QLatin1Char(' ') + r.error));
    QVERIFY2(r.error.contains(QStringLiteral("El documento se ha archivado, pero después:")),
             qPrintable(r.error));
    QVERIFY2(!r.error.contains(QStringLiteral("terminado por la señal")), qPrintable(r.error));
    QCOMPARE(filasConFichero(1), QStringList(QStringLiteral("factura.pdf")));
}

// One signal after main's last look at the signal pipe, the document filed:
// the run still ends 0, and the signal is named once.
void TestAutomatico::senalTrasLaUltimaMirada()
{
    const QString fifo = entorno_->carpeta.ruta(QStringLiteral("fases"));
    const MarcasEnFifo marcas(fifo);
    QVERIFY(marcas.creada());
    qputenv("LEGAJARIO_FASES", QFile::encodeName(fifo));
    Programa programa(argumentos(QStringLiteral("FV"), pdf_));
    qunsetenv("LEGAJARIO_FASES");
    QByteArray leidas;
    while (!leidas.contains("after the commit: older filings")) {
        const QByteArray una = marcas.leerUna();
        QVERIFY2(!una.isEmpty(), leidas.constData());
        leidas += una;
    }
    // The next mark comes after the teardown, right before the last look:
    // it goes on unread.
    std::optional<qint64> antes;
    QVERIFY(
        EsperarA(programa, [&] { return (antes = EsperandoEnOpen(programa.pid())).has_value(); }));
    marcas.soltarSinLeer();
    // Held at the mark after the last look.
    QVERIFY(EsperarA(programa, [&] {
        const std::optional<qint64> ahora = EsperandoEnOpen(programa.pid());
        return ahora && *ahora > *antes;
    }));
    QVERIFY(programa.senal(SIGTERM));
    QVERIFY(programa.senalTomada(SIGTERM));
    QCOMPARE(marcas.leerUna().split('\t').value(0), QByteArray("last look at the signals"));
    const Resultado r = programa.esperar();
    QVERIFY2(r.codigo == 0, qPrintable(QString::number(r.codigo) + QLatin1Char(' ') + r.error));
    QVERIFY2(r.error.count(QStringLiteral("El documento se ha archivado, pero después: se ha "
                                          "recibido la señal %1.")
                               .arg(SIGTERM)) == 1,
             qPrintable(r.error));
    QCOMPARE(filasConFichero(1), QStringList(QStringLiteral("factura.pdf")));
}

void TestAutomatico::servidorCongelado_data()
{
    QTest::addColumn<bool>("enElCommit"); // frozen with the commit sent, else at the start
    QTest::addColumn<int>("codigo");
    QTest::addColumn<QString>("motivo");
    QTest::newRow("stopped server, first attachment") << false << 128 + SIGTERM << "";
    QTest::newRow("no answer to the commit") << true << 1 << "No consta que se haya archivado";
}

// A server that answers nothing: the first SIGTERM waits for a call that never
// returns; the second ends the run at once, with the status of how far its
// commit got.
void TestAutomatico::servidorCongelado()
{
    QFETCH(bool, enElCommit);
    QFETCH(int, codigo);
    QFETCH(QString, motivo);
    if (!prueba::ModoServidor())
        QSKIP("needs the Firebird server");
    const pid_t servidor = ProcesoServidor();
    if (!enElCommit && servidor <= 0)
        QSKIP("FIREBIRD_SERVER_STATE names no server process");
    Resultado r;
    {
        std::unique_ptr<Conexion> vigia;
        std::unique_ptr<Relevo> relevo;
        std::unique_ptr<ServidorDetenido> detenido;
        QStringList linea = argumentos(QStringLiteral("FV"), pdf_);
        if (enElCommit) {
            relevo = std::make_unique<Relevo>(PuertoServidor(), Relevo::Modo::Retener,
                                              documentoComprometido(vigia));
            linea = porRelevo(linea, relevo->puerto());
        } else {
            detenido = std::make_unique<ServidorDetenido>(servidor);
        }
        Programa programa(linea);
        if (enElCommit)
            QVERIFY(EsperarA(programa, [&] { return relevo->disparado(); }));
        else
            QVERIFY(EsperarA(programa, [&] { return programa.conectando(); }));
        QThread::msleep(300);
        QVERIFY(programa.enMarcha());
        QVERIFY(programa.senal(SIGTERM));
        QThread::usleep(5000);
        QVERIFY(programa.senalTomada(SIGTERM));
        QVERIFY(programa.senal(SIGTERM));
        r = programa.esperar(kGuardaSegundaSenal);
    }
    QVERIFY2(r.codigo == codigo,
             qPrintable(QString::number(r.codigo) + QLatin1Char(' ') + r.error));
    QVERIFY2(r.error.contains(motivo), qPrintable(r.error));
    if (!enElCommit) {
        nadaArchivado();
        return;
    }
    // The server committed: the copy is the row's, its twin dead now.
    const QStringList quedan = filasConFichero(1);
    QCOMPARE(quedan.size(), 2);
    QCOMPARE(quedan.last(), QStringLiteral("factura.pdf"));
}

namespace {

// Every name in a folder, hidden ones included, in order.
QStringList Nombres(const QString& carpeta)
{
    return QDir(carpeta).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
}

QStringList Temporales(const QString& carpeta)
{
    return QDir(carpeta).entryList({QStringLiteral(".legajario-tmp-*")},
                                   QDir::Files | QDir::Hidden);
}

QByteArray LeerTodo(const QString& ruta)
{
    QFile f(ruta);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool Enlazar(const QString& existente, const QString& nuevo)
{
    return ::link(QFile::encodeName(existente).constData(), QFile::encodeName(nuevo).constData()) ==
           0;
}

// Registry numbers that more than one document holds.
QList<QVariantList> NumerosRepetidos(db::Database& base)
{
    return db::rows(base, QStringLiteral("SELECT NUMERO_REGISTRO, COUNT(*) FROM DOCUMENTOS GROUP "
                                         "BY NUMERO_REGISTRO HAVING COUNT(*) > 1"));
}

} // namespace

void TestAutomatico::copiaRegistradaConLaRaizEscritaDeOtroModo_data()
{
    QTest::addColumn<QString>("forma"); // the type's root; %1 the folder that holds it
    QTest::newRow("doubled separator") << "%1//archivo";
    QTest::newRow("dot") << "%1/./archivo";
    QTest::newRow("dot dot") << "%1/otra/../archivo";
    QTest::newRow("leading double separator") << "/%1/archivo";
}

// A filing killed between its commit and its temporary's removal leaves the
// filed copy with a dead temporary as its second name. The row keeps the
// type's root as it is written, so the next filing into the folder must tell
// by the file, not by the text, that the copy is recorded.
void TestAutomatico::copiaRegistradaConLaRaizEscritaDeOtroModo()
{
    QFETCH(QString, forma);
    const QString base = entorno_->carpeta.raiz();
    QVERIFY(QDir().mkpath(base + QStringLiteral("/otra")));
    {
        Conexion m(entorno_->modulo);
        m.ejecutar(QStringLiteral("UPDATE TIPOSDOCUMENTOS SET RUTACARPETACOMPARTIDA = :RAIZ"),
                   {{QStringLiteral("RAIZ"), forma.arg(base)}});
    }
    const Resultado r = Ejecutar(argumentos(QStringLiteral("FV"), pdf_));
    QVERIFY2(r.codigo == 0, qPrintable(r.error));
    const QString copia = carpetaLinea() + QStringLiteral("/factura.pdf");
    {
        Conexion m(entorno_->modulo);
        const QString registrada =
            db::value(m.base, QStringLiteral("SELECT RUTAFICHERO_SERVIDOR FROM DOCUMENTOS"))
                .toString();
        QVERIFY2(registrada != copia && registrada.endsWith(QStringLiteral("/factura.pdf")),
                 qPrintable(registrada));
    }
    QVERIFY(Enlazar(copia, carpetaLinea() + QStringLiteral("/.legajario-tmp-5eed")));

    // Another invoice into the same folder.
    QStringList otra = argumentos(QStringLiteral("FV"), pdf_);
    otra[10] = QStringLiteral("102");
    const Resultado s = Ejecutar(otra);
    QVERIFY2(s.codigo == 0, qPrintable(s.error));
    QCOMPARE(Nombres(carpetaLinea()),
             (QStringList{QStringLiteral("factura.pdf"), QStringLiteral("factura_1.pdf")}));
    Conexion m(entorno_->modulo);
    const auto filas = db::rows(m.base, QStringLiteral("SELECT RUTAFICHERO_SERVIDOR FROM "
                                                       "DOCUMENTOS ORDER BY IDDOCUMENTOS"));
    QCOMPARE(filas.size(), 2);
    QVERIFY2(filas[1][0].toString().endsWith(QStringLiteral("/factura_1.pdf")),
             qPrintable(filas[1][0].toString()));
    QFile archivado(copia);
    QVERIFY(archivado.open(QIODevice::ReadOnly));
    QCOMPARE(archivado.readAll(), kPdf);
}

void TestAutomatico::documentoConNombreDeTemporal_data()
{
    QTest::addColumn<QString>("nombre");
    QTest::addColumn<bool>("archivado"); // filed by the program, else a row written by hand
    QTest::newRow("a source named like a temporary") << ".legajario-tmp-abc.pdf" << true;
    QTest::newRow("hexadecimal digits and an extension") << ".legajario-tmp-1f.pdf" << true;
    QTest::newRow("a row names a temporary's name") << ".legajario-tmp-c0ffee" << false;
}

// A document whose name begins as the copier's temporaries do stays filed
// when the next filing cleans the folder.
void TestAutomatico::documentoConNombreDeTemporal()
{
    QFETCH(QString, nombre);
    QFETCH(bool, archivado);
    const QString copia = carpetaLinea() + QLatin1Char('/') + nombre;
    if (archivado) {
        const QString fuente = entorno_->carpeta.ruta(QStringLiteral("entrada/") + nombre);
        QVERIFY(QFile::copy(pdf_, fuente));
        const Resultado r = Ejecutar(argumentos(QStringLiteral("FV"), fuente));
        QVERIFY2(r.codigo == 0, qPrintable(r.error));
    } else {
        QVERIFY(QDir().mkpath(carpetaLinea()));
        QVERIFY(QFile::copy(pdf_, copia));
        Registrar(entorno_->modulo, copia);
    }
    QCOMPARE(Nombres(carpetaLinea()), QStringList{nombre});

    QStringList otra = argumentos(QStringLiteral("FV"), pdf_);
    otra[10] = QStringLiteral("102");
    const Resultado s = Ejecutar(otra);
    QVERIFY2(s.codigo == 0, qPrintable(s.error));
    QCOMPARE(Nombres(carpetaLinea()), (QStringList{nombre, QStringLiteral("factura.pdf")}));
    QFile archivada(copia);
    QVERIFY(archivada.open(QIODevice::ReadOnly));
    QCOMPARE(archivada.readAll(), kPdf);
}

void TestAutomatico::archivar(int origen, const QString& fuente, const QString& modulo)
{
    QStringList linea = argumentos(QStringLiteral("FV"), fuente);
    linea[10] = QString::number(origen);
    if (!modulo.isEmpty())
        linea[2] = prueba::Conexion(modulo);
    const Resultado r = Ejecutar(linea);
    QVERIFY2(r.codigo == 0, qPrintable(QString::number(r.codigo) + QLatin1Char(' ') + r.error));
}

void TestAutomatico::nombreDeUnRegistroSinFichero_data()
{
    QTest::addColumn<QString>("forma");   // the type's root; %1 the folder that holds it
    QTest::addColumn<QString>("perdido"); // the filed copy lost from the share
    QTest::addColumn<QString>("ajeno");   // a record of another folder naming a lost file
    QTest::addColumn<QString>("tercera"); // the name the third filing takes
    QTest::newRow("the second's copy lost") << "%1/archivo"
                                            << "factura_1.pdf"
                                            << ""
                                            << "factura_2.pdf";
    QTest::newRow("the first's copy lost") << "%1/archivo"
                                           << "factura.pdf"
                                           << ""
                                           << "factura_2.pdf";
    QTest::newRow("the root written with a doubled separator") << "%1//archivo"
                                                               << "factura_1.pdf"
                                                               << ""
                                                               << "factura_2.pdf";
    QTest::newRow("a lost file of the same name in another folder") << "%1/archivo"
                                                                    << ""
                                                                    << "factura_2.pdf"
                                                                    << "factura_2.pdf";
}

// Two invoices filed from sources of one name; one archive copy is then lost
// from the share. The third filing of that name never takes a name a record
// still names: two records would name one file, and the first one's viewing
// would open, and version, the other's document.
void TestAutomatico::nombreDeUnRegistroSinFichero()
{
    QFETCH(QString, forma);
    QFETCH(QString, perdido);
    QFETCH(QString, ajeno);
    QFETCH(QString, tercera);
    {
        Conexion m(entorno_->modulo);
        m.ejecutar(QStringLiteral("UPDATE TIPOSDOCUMENTOS SET RUTACARPETACOMPARTIDA = :RAIZ"),
                   {{QStringLiteral("RAIZ"), forma.arg(entorno_->carpeta.raiz())}});
    }
    if (!ajeno.isEmpty())
        Registrar(entorno_->modulo, raiz() + QStringLiteral("/VENTAS/OTRA/") + ajeno);
    archivar(101, pdf_);
    archivar(102, pdf_);
    QCOMPARE(Nombres(carpetaLinea()),
             (QStringList{QStringLiteral("factura.pdf"), QStringLiteral("factura_1.pdf")}));
    if (!perdido.isEmpty())
        QVERIFY(QFile::remove(carpetaLinea() + QLatin1Char('/') + perdido));

    archivar(103, pdf_);
    Conexion m(entorno_->modulo);
    const auto filas = db::rows(m.base, QStringLiteral("SELECT NOMBRE_FICHERO, "
                                                       "RUTAFICHERO_SERVIDOR FROM DOCUMENTOS "
                                                       "WHERE ID_DOCUMENTO_O3 = 103"));
    QCOMPARE(filas.size(), 1);
    QCOMPARE(filas[0][0].toString(), tercera);
    QVERIFY2(filas[0][1].toString().endsWith(QStringLiteral("/2024/") + tercera),
             qPrintable(filas[0][1].toString()));
    // Every file is named by one record at most.
    const auto repetidos =
        db::rows(m.base, QStringLiteral("SELECT RUTAFICHERO_SERVIDOR FROM DOCUMENTOS GROUP BY "
                                        "RUTAFICHERO_SERVIDOR HAVING COUNT(*) > 1"));
    QVERIFY2(repetidos.isEmpty(), qPrintable(repetidos.value(0).value(0).toString()));
    QCOMPARE(LeerTodo(carpetaLinea() + QLatin1Char('/') + tercera), kPdf);
}

void TestAutomatico::archivoMatadoConSuCopia(const QString& fuente, const QString& modulo)
{
    const QString fifo = entorno_->carpeta.ruta(QStringLiteral("fases-matado"));
    QFile::remove(fifo);
    const MarcasEnFifo marcas(fifo);
    QVERIFY(marcas.creada());
    QStringList linea = argumentos(QStringLiteral("FV"), fuente);
    linea[2] = prueba::Conexion(modulo);
    qputenv("LEGAJARIO_FASES", QFile::encodeName(fifo));
    Programa programa(linea);
    qunsetenv("LEGAJARIO_FASES");
    QByteArray leidas;
    while (!leidas.contains("entry sheet and statements")) {
        const QByteArray una = marcas.leerUna();
        QVERIFY2(!una.isEmpty(), leidas.constData());
        leidas += una;
    }
    // The next mark comes once the copy has its final name: held there.
    QVERIFY(EsperarA(programa, [&] { return EsperandoEnOpen(programa.pid()).has_value(); }));
    QVERIFY(programa.senal(SIGKILL));
    QCOMPARE(programa.esperar().codigo, -2);
    QCOMPARE(Temporales(carpetaLinea()).size(), 1);
}

void TestAutomatico::restosDeOtraBaseEnLaMismaRaiz_data()
{
    QTest::addColumn<bool>("otraBase");     // killed in the other module database, else in this one
    QTest::addColumn<bool>("comprometido"); // its record committed before the kill
    QTest::addColumn<QStringList>("quedan");
    QTest::addColumn<QString>("nueva"); // the name this database's filing takes
    const QString temporal = QStringLiteral("temporal");
    QTest::newRow("the other database's, killed after its commit")
        << true << true << QStringList{temporal, "factura.pdf", "factura_1.pdf"} << "factura_1.pdf";
    QTest::newRow("the other database's, killed before its commit")
        << true << false << QStringList{temporal, "factura.pdf", "factura_1.pdf"}
        << "factura_1.pdf";
    QTest::newRow("its own, killed after its commit")
        << false << true << QStringList{"factura.pdf", "factura_1.pdf"} << "factura_1.pdf";
    QTest::newRow("its own, killed before its commit")
        << false << false << QStringList{"factura.pdf"} << "factura.pdf";
}

// Two module databases whose types share one archive root (a copy of the
// module database, two installations on one share). A filing of one of them
// killed with its copy and its temporary twin in place: the other database's
// filing into that folder cannot tell by its own records whether the copy is
// filed, so it leaves the copy, its bytes and its temporary alone; a filing's
// own leftovers are still cleaned.
void TestAutomatico::restosDeOtraBaseEnLaMismaRaiz()
{
    QFETCH(bool, otraBase);
    QFETCH(bool, comprometido);
    QFETCH(QStringList, quedan);
    QFETCH(QString, nueva);
    const QString otra = entorno_->carpeta.ruta(QStringLiteral("modulo-b.fdb"));
    QVERIFY(QFile::copy(entorno_->modulo, otra));
    const QString modulo = otraBase ? otra : entorno_->modulo;
    const QString fuente = entorno_->carpeta.ruta(QStringLiteral("entrada-b/factura.pdf"));
    const QByteArray bytes = kPdf + "de la base matada";
    QDir().mkpath(QFileInfo(fuente).absolutePath());
    {
        QFile f(fuente);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    archivoMatadoConSuCopia(fuente, modulo);
    const QString temporal = Temporales(carpetaLinea()).value(0);
    const QString copia = carpetaLinea() + QStringLiteral("/factura.pdf");
    if (comprometido)
        Registrar(modulo, copia);

    archivar(102, pdf_);
    quedan.replaceInStrings(QStringLiteral("temporal"), temporal);
    QCOMPARE(Nombres(carpetaLinea()), quedan);
    QCOMPARE(LeerTodo(carpetaLinea() + QLatin1Char('/') + nueva), kPdf);
    if (otraBase || comprometido)
        QCOMPARE(LeerTodo(copia), bytes);
    Conexion m(entorno_->modulo);
    QCOMPARE(db::value(m.base, QStringLiteral("SELECT NOMBRE_FICHERO FROM DOCUMENTOS WHERE "
                                              "ID_DOCUMENTO_O3 = 102"))
                 .toString(),
             nueva);
    if (otraBase && comprometido) {
        Conexion b(otra);
        QCOMPARE(db::value(b.base, QStringLiteral("SELECT RUTAFICHERO_SERVIDOR FROM DOCUMENTOS"))
                     .toString(),
                 copia);
    }
}

// The caller hands over a file that is still being written: it grows while
// it is copied. The filing is refused with its reason, and nothing is kept.
void TestAutomatico::origenQueCreceDuranteLaCopia()
{
    const QString grande = entorno_->carpeta.ruta(QStringLiteral("entrada/grande.pdf"));
    CrearDisperso(grande, qint64(128) << 20);
    Programa programa(argumentos(QStringLiteral("FV"), grande));
    const bool copiando = EsperarA(programa, [&] { return !Temporales(carpetaLinea()).isEmpty(); });
    QVERIFY(copiando);
    QVERIFY(programa.senal(SIGSTOP));
    const bool aMedias = !QFileInfo::exists(carpetaLinea() + QStringLiteral("/grande.pdf"));
    {
        QFile f(grande);
        QVERIFY(f.open(QIODevice::Append));
        QCOMPARE(f.write(QByteArray(1 << 20, 'y')), qint64(1) << 20);
    }
    QVERIFY(programa.senal(SIGCONT));
    const Resultado r = programa.esperar();
    if (!aMedias)
        QSKIP("the copy had ended before the source grew");
    QVERIFY2(r.codigo == 1, qPrintable(QString::number(r.codigo) + QLatin1Char(' ') + r.error));
    QVERIFY2(r.error.contains(QStringLiteral("No se ha archivado el documento")) &&
                 r.error.contains(QStringLiteral("el fichero ha cambiado durante la copia")),
             qPrintable(r.error));
    nadaArchivado();
}

void TestAutomatico::numeroDeRegistroEsperaAlQueNumera_data()
{
    QTest::addColumn<bool>("comprometido"); // the other filing commits, else it dies
    QTest::addColumn<QList<int>>("numeros");
    QTest::newRow("the other filing commits") << true << QList<int>{1, 2};
    QTest::newRow("the other filing dies") << false << QList<int>{1};
}

// Another filing holds the numbering lock, as every filing does from its
// number to its commit: this one waits for it instead of taking the same
// number, and takes the next one when the other is committed.
void TestAutomatico::numeroDeRegistroEsperaAlQueNumera()
{
    QFETCH(bool, comprometido);
    QFETCH(QList<int>, numeros);
    if (!prueba::ModoServidor())
        QSKIP("needs the Firebird server");
    QCOMPARE(Ejecutar(argumentos(QStringLiteral("ZZ"), pdf_)).codigo, 2);
    Conexion otro(entorno_->modulo);
    db::execute(otro.base, QStringLiteral("UPDATE TIPOSDOCUMENTOS SET NOMBRE = NOMBRE WHERE "
                                          "IDTIPOSDOCUMENTOS = (SELECT MIN(IDTIPOSDOCUMENTOS) "
                                          "FROM TIPOSDOCUMENTOS)"));
    db::execute(otro.base,
                QStringLiteral("INSERT INTO DOCUMENTOS (IDDOCUMENTOS, ID_LINEATIPODOCUMENTO, "
                               "NUMERO_REGISTRO, NOMBRE_FICHERO, TIPO_FICHERO, FECHAALTA, "
                               "USUARIOALTA) VALUES (900, 12, 1, 'otro.pdf', 'P', :FECHA, 'ANA')"),
                {{QStringLiteral("FECHA"), QDateTime::currentDateTime()}});

    Programa programa(argumentos(QStringLiteral("FV"), pdf_));
    const QDeadlineTimer rato(1500);
    EsperarA(programa, [&] { return rato.hasExpired(); });
    if (comprometido)
        otro.base.transaction().commit();
    else
        otro.base.close();
    const Resultado r = programa.esperar();
    QVERIFY2(r.codigo == 0, qPrintable(QString::number(r.codigo) + QLatin1Char(' ') + r.error));
    Conexion m(entorno_->modulo);
    QList<int> tienen;
    for (const QVariantList& fila :
         db::rows(m.base, QStringLiteral("SELECT NUMERO_REGISTRO FROM DOCUMENTOS ORDER BY "
                                         "NUMERO_REGISTRO")))
        tienen << fila[0].toInt();
    QCOMPARE(tienen, numeros);
}

// Filings at once through the server, some killed at any moment: whatever
// is committed has a registry number of its own. First the interleaving that
// used to give one number twice: a filing held while it copies, another one
// filed meanwhile, and the first killed right after its commit.
void TestAutomatico::numeroDeRegistroUnicoConArchivosMatados()
{
    if (!prueba::ModoServidor())
        QSKIP("needs the Firebird server");
    QCOMPARE(Ejecutar(argumentos(QStringLiteral("ZZ"), pdf_)).codigo, 2);
    auto linea = [&](int id, const QString& fichero) {
        QStringList a = argumentos(QStringLiteral("FV"), fichero);
        a[10] = QString::number(id);
        return a;
    };
    {
        const QString grande = entorno_->carpeta.ruta(QStringLiteral("entrada/grande.pdf"));
        CrearDisperso(grande, qint64(64) << 20);
        Programa primero(linea(103, grande));
        QVERIFY(EsperarA(primero, [&] { return !Temporales(carpetaLinea()).isEmpty(); }));
        QVERIFY(primero.senal(SIGSTOP));
        const QString temporal = carpetaLinea() + QLatin1Char('/') + Temporales(carpetaLinea())[0];
        const Resultado otro = Ejecutar(linea(102, pdf_));
        QVERIFY2(otro.codigo == 0, qPrintable(otro.error));
        QVERIFY(primero.senal(SIGCONT));
        // Its temporary goes right after its commit.
        const QDeadlineTimer guarda(kGuarda);
        while (QFileInfo::exists(temporal) && !guarda.hasExpired()) {
        }
        primero.senal(SIGKILL);
        primero.esperar();
    }
    QRandomGenerator azar(20261216);
    for (int ronda = 0; ronda < 2; ++ronda) {
        std::vector<std::unique_ptr<Programa>> programas;
        for (int n = 0; n < 5; ++n)
            programas.push_back(std::make_unique<Programa>(linea(101 + n, pdf_)));
        for (int n = 0; n < 2; ++n) {
            const QDeadlineTimer rato(azar.bounded(1500));
            EsperarA(*programas[n], [&] { return rato.hasExpired(); });
            programas[n]->senal(SIGKILL);
        }
        for (auto& programa : programas)
            programa->esperar();
    }
    Conexion m(entorno_->modulo);
    const auto repetidos = NumerosRepetidos(m.base);
    QVERIFY2(repetidos.isEmpty(), qPrintable(QStringLiteral("number %1 on %2 documents")
                                                 .arg(repetidos.value(0).value(0).toInt())
                                                 .arg(repetidos.value(0).value(1).toInt())));
    for (const QVariantList& fila :
         db::rows(m.base, QStringLiteral("SELECT RUTAFICHERO_SERVIDOR FROM DOCUMENTOS")))
        QVERIFY2(QFile::exists(fila[0].toString()), qPrintable(fila[0].toString()));
}

void TestAutomatico::valoresLargosSeCortanPorSuColumna_data()
{
    QTest::addColumn<bool>("contable"); // the accounting caller, else the commercial one
    QTest::newRow("commercial caller") << false;
    QTest::newRow("accounting caller") << true;
}

// The caller's columns are wider than ours, and so are arguments 8 and 17:
// every value the filing copies is cut by its column and the document is
// filed, instead of every try failing on a value nobody can see.
void TestAutomatico::valoresLargosSeCortanPorSuColumna()
{
    QFETCH(bool, contable);
    auto largo = [](QChar letra, int n) { return QString(n, letra); };
    const QString asiento = largo(QLatin1Char('7'), 70);
    QStringList linea = argumentos(QStringLiteral("FV"), pdf_);
    linea[16] = asiento;
    // Column of ours, the value given, and where it starts in the column.
    QList<std::pair<QString, QString>> esperados{{QStringLiteral("NUMEROASIENTO"), asiento}};
    if (contable) {
        entorno_->conContabilidad();
        const QString cuenta = largo(QLatin1Char('4'), 20);
        linea = entorno_->argumentos({{2, QStringLiteral("R")},
                                      {4, prueba::Conexion(entorno_->contabilidad)},
                                      {8, cuenta},
                                      {10, QStringLiteral("2")},
                                      {11, QStringLiteral("1")},
                                      {12, QStringLiteral("FV")},
                                      {13, pdf_},
                                      {14, QStringLiteral("1")},
                                      {17, asiento}},
                                     true);
        const QString serie = largo(QLatin1Char('S'), 40);
        const QString nombre = largo(QLatin1Char('N'), 150);
        const QString nif = largo(QLatin1Char('F'), 30);
        const QString telefono = largo(QLatin1Char('9'), 22);
        Conexion c(entorno_->contabilidad);
        for (const char* sql : {"ALTER TABLE LIBROIVA ALTER COLUMN SERIE_LIVA TYPE VARCHAR(60)",
                                "ALTER TABLE DATOSAUXILIARES ALTER COLUMN NOMBRE_DAT TYPE "
                                "VARCHAR(200)",
                                "ALTER TABLE DATOSAUXILIARES ALTER COLUMN NIF_DAT TYPE VARCHAR(40)",
                                "ALTER TABLE DATOSAUXILIARES ALTER COLUMN TELEFONO1_DAT TYPE "
                                "VARCHAR(40)"})
            c.ejecutar(QLatin1String(sql));
        c.ejecutar(QStringLiteral("UPDATE LIBROIVA SET SERIE_LIVA = :S WHERE ID_DIARIO_LIVA = 1"),
                   {{QStringLiteral("S"), serie}});
        c.ejecutar(QStringLiteral("UPDATE DATOSAUXILIARES SET NOMBRE_DAT = :N, NIF_DAT = :F, "
                                  "TELEFONO1_DAT = :T WHERE IDDATOSAUXILIARES_DAT = 11"),
                   {{QStringLiteral("N"), nombre},
                    {QStringLiteral("F"), nif},
                    {QStringLiteral("T"), telefono}});
        Conexion m(entorno_->modulo);
        m.ejecutar(QStringLiteral(
            "INSERT INTO PREFERENCIAS (IDPREFERENCIAS, ID_EMPRESAADMINISTRADOR, PROGRAMA_ORIGEN, "
            "CONFV_ID_TIPOSDOCUMENTOS, CONFV_NOMBRE, CONFV_CARPETACONTENEDORA, CONFV_SUBCARPETA, "
            "CONFV_ID_LINEASTIPODOCUMENTOS) VALUES (2, 1, 'R', 1, 'VENTAS', 'FACTURAS', '2024', "
            "12)"));
        esperados << std::pair{QStringLiteral("CUENTA"), cuenta}
                  << std::pair{QStringLiteral("NUMERO_DOCUMENTO"), serie + QStringLiteral("/125")}
                  << std::pair{QStringLiteral("NOMBRECUENTA"), nombre}
                  << std::pair{QStringLiteral("NIF"), nif}
                  << std::pair{QStringLiteral("TELEFONO"), telefono};
    } else {
        const QString serie = largo(QLatin1Char('S'), 40);
        const QString codigo = largo(QLatin1Char('0'), 20);
        const QString nombre = largo(QLatin1Char('N'), 150);
        const QString nif = largo(QLatin1Char('F'), 30);
        const QString telefono = largo(QLatin1Char('9'), 22);
        const QString fax = largo(QLatin1Char('8'), 22);
        const QString referencia = largo(QLatin1Char('R'), 1100);
        Conexion c(entorno_->comercial);
        for (const char* sql :
             {"ALTER TABLE SERIESFACTURAS ALTER COLUMN CODIGO TYPE VARCHAR(60)",
              "ALTER TABLE CLIENTES ALTER COLUMN CODIGO TYPE VARCHAR(30)",
              "ALTER TABLE CLIENTES ALTER COLUMN TELEFONO1 TYPE VARCHAR(40)",
              "ALTER TABLE CLIENTES ALTER COLUMN FAX TYPE VARCHAR(40)",
              "ALTER TABLE FACTURASVENTA ALTER COLUMN NOMBRECLIENTE TYPE VARCHAR(200)",
              "ALTER TABLE FACTURASVENTA ALTER COLUMN NIFCLIENTE TYPE VARCHAR(40)",
              "ALTER TABLE FACTURASVENTA ALTER COLUMN REFERENCIAALBARAN TYPE VARCHAR(1500)"})
            c.ejecutar(QLatin1String(sql));
        c.ejecutar(QStringLiteral("UPDATE SERIESFACTURAS SET CODIGO = :S WHERE "
                                  "IDSERIESFACTURAS = 1"),
                   {{QStringLiteral("S"), serie}});
        c.ejecutar(QStringLiteral("UPDATE CLIENTES SET CODIGO = :C, TELEFONO1 = :T, FAX = :X "
                                  "WHERE IDCLIENTES = 1"),
                   {{QStringLiteral("C"), codigo},
                    {QStringLiteral("T"), telefono},
                    {QStringLiteral("X"), fax}});
        c.ejecutar(QStringLiteral("UPDATE FACTURASVENTA SET NOMBRECLIENTE = :N, NIFCLIENTE = :F, "
                                  "REFERENCIAALBARAN = :R WHERE IDFACTURASVENTA = 101"),
                   {{QStringLiteral("N"), nombre},
                    {QStringLiteral("F"), nif},
                    {QStringLiteral("R"), referencia}});
        esperados << std::pair{QStringLiteral("NUMERO_DOCUMENTO"), serie + QStringLiteral("/125")}
                  << std::pair{QStringLiteral("CUENTA"), codigo}
                  << std::pair{QStringLiteral("NOMBRECUENTA"), nombre}
                  << std::pair{QStringLiteral("NIF"), nif}
                  << std::pair{QStringLiteral("TELEFONO"), telefono}
                  << std::pair{QStringLiteral("FAX"), fax}
                  << std::pair{QStringLiteral("OBSERVACIONES"),
                               QStringLiteral("Referencia: ") + referencia};
    }

    const Resultado r = Ejecutar(linea);
    QVERIFY2(r.codigo == 0, qPrintable(QString::number(r.codigo) + QLatin1Char(' ') + r.error));
    Conexion m(entorno_->modulo);
    for (const auto& [columna, valor] : esperados) {
        const QString sql = QStringLiteral("SELECT %1 FROM DOCUMENTOS").arg(columna);
        const QString tiene = db::value(m.base, sql).toString();
        const int ancho = db::value(m.base,
                                    QStringLiteral("SELECT F.RDB$FIELD_LENGTH FROM "
                                                   "RDB$RELATION_FIELDS R JOIN RDB$FIELDS F ON "
                                                   "F.RDB$FIELD_NAME = R.RDB$FIELD_SOURCE WHERE "
                                                   "R.RDB$RELATION_NAME = 'DOCUMENTOS' AND "
                                                   "R.RDB$FIELD_NAME = :C"),
                                    {{QStringLiteral("C"), columna}})
                              .toInt();
        QVERIFY2(ancho > 0 && valor.size() > ancho, qPrintable(columna));
        QCOMPARE(tiene, valor.left(ancho));
    }
    QVERIFY(QFile::exists(
        db::value(m.base, QStringLiteral("SELECT RUTAFICHERO_SERVIDOR FROM DOCUMENTOS"))
            .toString()));
}

namespace {

// A run in an environment of the test's own; `enElHijo` runs in the child
// before the program.
Resultado EjecutarEn(const QStringList& argumentos, const QProcessEnvironment& env,
                     const std::function<void()>& enElHijo = {})
{
    QProcess proceso;
    proceso.setProcessEnvironment(env);
    if (enElHijo)
        proceso.setChildProcessModifier(enElHijo);
    proceso.start(QStringLiteral(LEGAJARIO_EXECUTABLE), argumentos);
    Resultado r;
    if (!proceso.waitForFinished(kGuarda)) {
        proceso.kill();
        proceso.waitForFinished();
        r.error = QStringLiteral("still running");
        return r;
    }
    r.codigo = proceso.exitStatus() == QProcess::NormalExit ? proceso.exitCode() : -2;
    r.error = QString::fromLocal8Bit(proceso.readAllStandardError());
    return r;
}

QProcessEnvironment EntornoFueraDePantalla()
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    return env;
}

// Standard error a pipe whose reading end is closed: every write to it fails.
void ErroresSinLector()
{
    int tubo[2];
    if (::pipe(tubo) != 0)
        ::_exit(120);
    ::close(tubo[0]);
    ::dup2(tubo[1], STDERR_FILENO);
    ::close(tubo[1]);
}

} // namespace

void TestAutomatico::unoArchivado()
{
    Conexion m(entorno_->modulo);
    const auto filas =
        db::rows(m.base, QStringLiteral("SELECT RUTAFICHERO_SERVIDOR FROM DOCUMENTOS"));
    QCOMPARE(filas.size(), 1);
    QFile copia(filas[0][0].toString());
    QVERIFY(copia.open(QIODevice::ReadOnly));
    QCOMPARE(copia.readAll(), kPdf);
}

void TestAutomatico::sinNadieQueLeaLosErrores_data()
{
    QTest::addColumn<QString>("origen");
    QTest::addColumn<bool>("conFichero");
    QTest::addColumn<int>("codigo");
    // Descriptors the caller closed; none: standard error is a pipe whose
    // reading end is closed.
    QTest::addColumn<QString>("cerrados");
    // Without XDG_RUNTIME_DIR Qt warns at start-up: the first write to the
    // closed standard error comes before anything is filed.
    QTest::newRow("filed after Qt's warning") << "FV" << true << 0 << "";
    QTest::newRow("missing file") << "FV" << false << 1 << "";
    QTest::newRow("no folder") << "FY" << true << 2 << "";
    // Closed, not redirected: the first file opened would take their numbers.
    QTest::newRow("1>&- 2>&-, filed") << "FV" << true << 0 << "12";
    QTest::newRow("1>&- 2>&-, missing file") << "FV" << false << 1 << "12";
    QTest::newRow("0<&- 1>&- 2>&-, filed") << "FV" << true << 0 << "012";
    QTest::newRow("0<&- 1>&- 2>&-, missing file") << "FV" << false << 1 << "012";
    QTest::newRow("2>&-, filed") << "FV" << true << 0 << "2";
    QTest::newRow("2>&-, missing file") << "FV" << false << 1 << "2";
}

// A caller that closed its end of standard error, or closed the program's
// standard descriptors, gets the run's own status, not a death by SIGPIPE or
// a message read as a signal.
void TestAutomatico::sinNadieQueLeaLosErrores()
{
    QFETCH(QString, origen);
    QFETCH(bool, conFichero);
    QFETCH(int, codigo);
    QFETCH(QString, cerrados);
    QProcessEnvironment env = EntornoFueraDePantalla();
    env.remove(QStringLiteral("XDG_RUNTIME_DIR"));
    const QString fichero =
        conFichero ? pdf_ : entorno_->carpeta.ruta(QStringLiteral("entrada/no_existe.pdf"));
    std::vector<int> descriptores;
    for (const QChar c : cerrados)
        descriptores.push_back(c.digitValue());
    std::function<void()> enElHijo = ErroresSinLector;
    if (!descriptores.empty()) {
        enElHijo = [descriptores] {
            for (const int d : descriptores)
                ::close(d);
        };
    }
    const Resultado r = EjecutarEn(argumentos(origen, fichero), env, enElHijo);
    QCOMPARE(r.codigo, codigo);
    if (codigo == 0)
        unoArchivado();
    else
        nadaArchivado();
}

void TestAutomatico::sinPantalla_data()
{
    QTest::addColumn<QString>("display");    // empty: none named
    QTest::addColumn<QString>("plataforma"); // QT_QPA_PLATFORM, empty: not set
    QTest::addColumn<bool>("desatendido");
    QTest::addColumn<QString>("aviso"); // for a start that cannot go on
    // Display 97 is no server's: nothing listens on its socket.
    QTest::newRow("unattended, no display") << ""
                                            << "" << true << "";
    QTest::newRow("unattended, display out of reach") << ":97"
                                                      << "" << true << "";
    // A platform the caller chose that cannot start: an unattended filing
    // shows no window, whatever the platform.
    QTest::newRow("unattended, xcb, display out of reach") << ":97"
                                                           << "xcb" << true << "";
    QTest::newRow("unattended, xcb, no display") << ""
                                                 << "xcb" << true << "";
    QTest::newRow("unattended, wayland without a compositor") << ""
                                                              << "wayland" << true << "";
    QTest::newRow("unattended, misspelt platform") << ""
                                                   << "ofscreen" << true << "";
    QTest::newRow("interactive, no display") << ""
                                             << "" << false << "no hay ninguna pantalla";
    QTest::newRow("interactive, display out of reach")
        << ":97"
        << "" << false << "no se puede conectar con la pantalla «:97»";
}

// With neither a platform nor a display that can be reached, or a platform
// that cannot start, an unattended filing files all the same; an interactive
// start without a display says why it cannot show its windows.
void TestAutomatico::sinPantalla()
{
    QFETCH(QString, display);
    QFETCH(QString, plataforma);
    QFETCH(bool, desatendido);
    QFETCH(QString, aviso);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* nombre : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"})
        env.remove(QLatin1String(nombre));
    if (!display.isEmpty())
        env.insert(QStringLiteral("DISPLAY"), display);
    if (!plataforma.isEmpty())
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), plataforma);
    QStringList linea = argumentos(QStringLiteral("FV"), pdf_);
    if (!desatendido)
        linea[13] = QStringLiteral("0");
    const Resultado r = EjecutarEn(linea, env);
    if (desatendido) {
        QVERIFY2(r.codigo == 0, qPrintable(QString::number(r.codigo) + QLatin1Char(' ') + r.error));
        unoArchivado();
        return;
    }
    QVERIFY2(r.codigo == 1, qPrintable(QString::number(r.codigo) + QLatin1Char(' ') + r.error));
    QVERIFY2(r.error.contains(aviso), qPrintable(r.error));
    nadaArchivado();
}

// A Temp folder that cannot be created is said, and the filing goes on.
void TestAutomatico::tempQueNoSePuedeCrear()
{
    // A file where the folder should be: mkdir fails even for root.
    QFile estorbo(entorno_->carpeta.ruta(QStringLiteral("Temp")));
    QVERIFY(estorbo.open(QIODevice::WriteOnly));
    estorbo.close();
    const Resultado r = Ejecutar(argumentos(QStringLiteral("FV"), pdf_));
    QVERIFY2(r.codigo == 0, qPrintable(QString::number(r.codigo) + QLatin1Char(' ') + r.error));
    QVERIFY2(
        r.error.contains(QStringLiteral("error al intentar crear un directorio en la carpeta: ") +
                         entorno_->carpeta.ruta(QStringLiteral("Temp"))),
        qPrintable(r.error));
    unoArchivado();
}

// The 17th argument (the accounting entry) left out reads as empty text: the
// document is filed without an entry number.
void TestAutomatico::faltaElUltimoArgumento()
{
    const QStringList linea = argumentos(QStringLiteral("FV"), pdf_).mid(0, 16);
    const Resultado r = Ejecutar(linea);
    QVERIFY2(r.codigo == 0, qPrintable(QString::number(r.codigo) + QLatin1Char(' ') + r.error));
    unoArchivado();
    Conexion m(entorno_->modulo);
    QCOMPARE(db::value(m.base, QStringLiteral("SELECT COALESCE(NUMEROASIENTO, '') FROM DOCUMENTOS"))
                 .toString(),
             QString());
}

QTEST_MAIN(TestAutomatico)
#include "tst_automatico.moc"
