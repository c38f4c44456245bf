// The automatic road end to end: the real executable started with the
// caller's full command line files the file of argument 13 into the preferred
// folder line without a window and ends by itself; its exit status tells the
// caller whether the document was filed.

#include "EntornoArranque.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTest>
#include <QThread>
#include <csignal>
#include <db/Database.h>
#include <db/StatementHelpers.h>
#include <db/Transaction.h>
#include <functional>
#include <sys/resource.h>
#include <sys/types.h>
#include <unistd.h>

using prueba::Entorno;

namespace {

// A guard against a program that waits for ever, not a measure of speed.
constexpr int kGuarda = 20000;

struct Resultado
{
    int codigo = -1; // -2: ended by a signal
    QString error;
};

// One run of the program; killed when it outlives the guard.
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
    bool senal(int numero) { return ::kill(pid_t(proceso_.processId()), numero) == 0; }
    Resultado esperar()
    {
        Resultado r;
        if (!proceso_.waitForFinished(kGuarda)) {
            r.error = QStringLiteral("still running");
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

const QByteArray kPdf = "%PDF-1.4\n% factura de prueba\n" + QByteArray(30000, 'x') + "\n%%EOF\n";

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
    void rutaConBarraInvertida_data();
    void rutaConBarraInvertida();
    void senalDuranteElArchivo_data();
    void senalDuranteElArchivo();
    void limiteDeTamanoDeFichero();
    void restosDeUnArchivoMatado_data();
    void restosDeUnArchivoMatado();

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
    // Nothing of a filing is left: no record, no history, no file in the
    // line's folder (a temporary included).
    void nadaArchivado();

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

void TestAutomatico::mismoOrigenALaVez_data()
{
    QTest::addColumn<int>("previo");     // id of an earlier record of the same source, 0 none
    QTest::addColumn<int>("generador");  // where the documents' ids go on from
    QTest::addColumn<bool>("bloqueado"); // another attachment holds the earlier record
    QTest::addColumn<int>("procesos");
    QTest::addColumn<QString>("aviso"); // on standard error, empty for none
    // A filing of another run that has committed after this one took its id.
    QTest::newRow("a newer filing stays") << 1000 << 0 << false << 1 << "";
    QTest::newRow("an older filing held by another user")
        << 1 << 10 << true << 1 << "se ha archivado";
    QTest::newRow("two runs at once") << 0 << 0 << false << 2 << "";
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
    // The embedded engine opens a database for one process at a time.
    if ((bloqueado || procesos > 1) && !prueba::ModoServidor())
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
    if (previo)
        m.ejecutar(
            QStringLiteral("INSERT INTO DOCUMENTOS (IDDOCUMENTOS, ID_LINEATIPODOCUMENTO, "
                           "NUMERO_REGISTRO, NOMBRE_FICHERO, TIPO_FICHERO, FECHAALTA, USUARIOALTA, "
                           "ORIGEN_DOCUMENTO, ID_DOCUMENTO_O3, ID_EMPRESAADMINISTRADOR, "
                           "PROGRAMAORIGEN) VALUES (:ID, 12, :ID, 'otra.pdf', 'P', :FECHA, 'ANA', "
                           "'FV', 101, 1, 'O')"),
            {{QStringLiteral("ID"), previo},
             {QStringLiteral("FECHA"), QDateTime::currentDateTime()}});
    if (bloqueado)
        db::execute(m.base,
                    QStringLiteral("UPDATE DOCUMENTOS SET TITULO_FICHERO = 'en uso' "
                                   "WHERE IDDOCUMENTOS = :ID"),
                    {{QStringLiteral("ID"), previo}});
    else
        m.base.close();

    std::vector<std::unique_ptr<Programa>> programas;
    for (int n = 0; n < procesos; ++n)
        programas.push_back(std::make_unique<Programa>(argumentos(QStringLiteral("FV"), pdf_)));
    for (auto& programa : programas) {
        const Resultado r = programa->esperar();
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

// A file-size limit below the document's size: the copy fails with its error
// and nothing is filed, instead of the program dying without a word.
void TestAutomatico::limiteDeTamanoDeFichero()
{
    const QString grande = entorno_->carpeta.ruta(QStringLiteral("entrada/grande.pdf"));
    CrearDisperso(grande, qint64(64) << 20);
    Programa programa(argumentos(QStringLiteral("FV"), grande), [] {
        const rlimit limite{rlim_t(32) << 20, rlim_t(32) << 20};
        ::setrlimit(RLIMIT_FSIZE, &limite);
    });
    const Resultado r = programa.esperar();
    QVERIFY2(r.codigo == 1, qPrintable(QString::number(r.codigo) + QLatin1Char(' ') + r.error));
    QVERIFY2(r.error.contains(QStringLiteral("No se ha archivado el documento")),
             qPrintable(r.error));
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
    const QString temporal = carpetaLinea() + QStringLiteral("/.legajario-tmp-muerto");
    QDir().mkpath(carpetaLinea());
    {
        QFile f(anterior);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("la copia de la ejecución matada");
    }
    QCOMPARE(
        ::link(QFile::encodeName(anterior).constData(), QFile::encodeName(temporal).constData()),
        0);
    if (registrada) {
        Conexion m(entorno_->modulo);
        m.ejecutar(QStringLiteral(
                       "INSERT INTO DOCUMENTOS (IDDOCUMENTOS, ID_LINEATIPODOCUMENTO, "
                       "NUMERO_REGISTRO, NOMBRE_FICHERO, TIPO_FICHERO, FECHAALTA, USUARIOALTA, "
                       "RUTAFICHERO_SERVIDOR) VALUES (500, 12, 500, 'factura.pdf', 'P', :FECHA, "
                       "'ANA', :RUTA)"),
                   {{QStringLiteral("FECHA"), QDateTime::currentDateTime()},
                    {QStringLiteral("RUTA"), anterior}});
    }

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
    // Without XDG_RUNTIME_DIR Qt warns at start-up: the first write to the
    // closed standard error comes before anything is filed.
    QTest::newRow("filed after Qt's warning") << "FV" << true << 0;
    QTest::newRow("missing file") << "FV" << false << 1;
    QTest::newRow("no folder") << "FY" << true << 2;
}

// A caller that closed its end of standard error gets the run's own status,
// not a death by SIGPIPE.
void TestAutomatico::sinNadieQueLeaLosErrores()
{
    QFETCH(QString, origen);
    QFETCH(bool, conFichero);
    QFETCH(int, codigo);
    QProcessEnvironment env = EntornoFueraDePantalla();
    env.remove(QStringLiteral("XDG_RUNTIME_DIR"));
    const QString fichero =
        conFichero ? pdf_ : entorno_->carpeta.ruta(QStringLiteral("entrada/no_existe.pdf"));
    const Resultado r = EjecutarEn(argumentos(origen, fichero), env, ErroresSinLector);
    QCOMPARE(r.codigo, codigo);
    if (codigo == 0)
        unoArchivado();
    else
        nadaArchivado();
}

void TestAutomatico::sinPantalla_data()
{
    QTest::addColumn<QString>("display"); // empty: none named
    QTest::addColumn<bool>("desatendido");
    QTest::addColumn<QString>("aviso"); // for a start that cannot go on
    // Display 97 is no server's: nothing listens on its socket.
    QTest::newRow("unattended, no display") << "" << true << "";
    QTest::newRow("unattended, display out of reach") << ":97" << true << "";
    QTest::newRow("interactive, no display") << "" << false << "no hay ninguna pantalla";
    QTest::newRow("interactive, display out of reach")
        << ":97" << false << "no se puede conectar con la pantalla «:97»";
}

// With neither a platform nor a display that can be reached, an unattended
// filing files all the same, and an interactive start says why it cannot
// show its windows.
void TestAutomatico::sinPantalla()
{
    QFETCH(QString, display);
    QFETCH(bool, desatendido);
    QFETCH(QString, aviso);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* nombre : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"})
        env.remove(QLatin1String(nombre));
    if (!display.isEmpty())
        env.insert(QStringLiteral("DISPLAY"), display);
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
