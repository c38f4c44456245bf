// How the real program ends when its server goes away under a clerk at the
// screen: started as a process of its own on a real X display, its module
// database reached through a relay that cuts every connection (or one at a
// chosen answer), driven with real keys and clicks. Whatever road meets the
// broken connection, the clerk reads the server-not-running window once (and,
// for a filing under way, what became of the document), and the process ends
// by itself with status 1: not killed by a signal, no core, no abort text.

#include "EntornoArranque.h"
#include "ProgramaEnProceso.h"

#include <PantallaX.h>
#include <Pilas.h>
#include <QApplication>
#include <QDir>
#include <QMap>
#include <QProcess>
#include <QTest>
#include <RelevoServidor.h>
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <db/Statement.h>
#include <db/StatementHelpers.h>
#include <db/Transaction.h>
#include <memory>
#include <sys/resource.h>

using prueba::Entorno;
using prueba::PantallaX;
using prueba::Relevo;

namespace {

// Guards against a program that waits for ever, not measures of speed.
constexpr int kGuarda = 60000;
// How long the end may take once the last window is closed.
constexpr int kFinTrasVentana = 3000;

const QString kServidorParado =
    QStringLiteral("No es posible establecer conexión con el servidor InterBase");
const QString kArchivadoPeroDespues = QStringLiteral(
    "El documento se ha archivado, pero después: se ha perdido la conexión con el servidor.");

// The program on the display, in a folder of its own where a crash would leave
// its core; killed if a failed check left it running.
class Programa
{
public:
    Programa(const PantallaX& pantalla, const QString& carpeta, const QStringList& argumentos)
        : carpeta_(carpeta)
    {
        proceso_.setProcessEnvironment(pantalla.entorno());
        proceso_.setWorkingDirectory(carpeta);
        proceso_.setChildProcessModifier([] {
            const rlimit sinLimite{RLIM_INFINITY, RLIM_INFINITY};
            ::setrlimit(RLIMIT_CORE, &sinLimite);
        });
        proceso_.start(QStringLiteral(LEGAJARIO_EXECUTABLE), argumentos);
    }
    ~Programa()
    {
        if (proceso_.state() != QProcess::NotRunning) {
            proceso_.kill();
            proceso_.waitForFinished();
        }
    }
    qint64 pid() const { return proceso_.processId(); }
    bool vivo() const { return proceso_.state() != QProcess::NotRunning; }
    bool termina(int guarda)
    {
        if (proceso_.state() == QProcess::NotRunning || proceso_.waitForFinished(guarda))
            return true;
        qInfo("the program still runs; its stacks:\n%s",
              qPrintable(prueba::PilasDelProceso(pid())));
        return false;
    }
    QString errores()
    {
        errores_ += QString::fromLocal8Bit(proceso_.readAllStandardError());
        return errores_;
    }
    // Ended by itself with status 1: no signal, no core, no abort text.
    void comprobarFin()
    {
        const QString texto = errores();
        QVERIFY2(proceso_.exitStatus() == QProcess::NormalExit,
                 qPrintable(QStringLiteral("killed by a signal; standard error:\n") + texto));
        QVERIFY2(proceso_.exitCode() == 1,
                 qPrintable(QString::number(proceso_.exitCode()) + QLatin1Char(' ') + texto));
        const QStringList cores = QDir(carpeta_).entryList({QStringLiteral("core*")}, QDir::Files);
        QVERIFY2(cores.isEmpty(), qPrintable(cores.join(QLatin1Char(' '))));
        for (const char* aborto : {"terminate called", "Aborted", "Segmentation", "QFATAL",
                                   "ASSERT", "Violación de segmento"})
            QVERIFY2(!texto.contains(QLatin1String(aborto)), qPrintable(texto));
    }

private:
    QString carpeta_;
    QProcess proceso_;
    QString errores_;
};

// Whether the report's preparing window is on display `display`; asked from
// the relay's own thread, hence no Qt process.
bool ProgresoEnPantalla(const QString& display)
{
    const QByteArray orden = "DISPLAY=" + display.toLocal8Bit() +
                             " xdotool search --all --onlyvisible --name "
                             "'^Preparando el informe$' 2>/dev/null";
    FILE* salida = ::popen(orden.constData(), "r");
    if (!salida)
        return false;
    char linea[64];
    const bool hay = std::fgets(linea, sizeof linea, salida) != nullptr;
    ::pclose(salida);
    return hay;
}

int Veces(const QString& texto, const QString& parte)
{
    return int(texto.count(parte));
}

} // namespace

// Screen points of the program's windows on the suite's 1400 x 1000 display,
// where the window manager always places them alike.
struct Punto
{
    int x;
    int y;
};
constexpr Punto kFila1{757, 185};
constexpr Punto kFila5{757, 261};
constexpr Punto kRefrescar{1075, 120};
constexpr Punto kPaginaDocumentos{331, 953};
constexpr Punto kFichaDocumento{156, 366};
constexpr Punto kBuscarIncidencias{164, 414};
constexpr Punto kImprimir{1099, 120};
constexpr Punto kBusquedaTotal{344, 141};
constexpr Punto kGrupoCuenta{400, 185};
constexpr Punto kConfirmarFicha{1057, 823};
constexpr Punto kFicheroFicha{226, 823};
constexpr Punto kArbolAlbaranes{384, 148};
constexpr Punto kCerrarVistaPrevia{885, 38};
constexpr Punto kAyudaNavegador{1125, 120};

// Where the relay breaks the module's connection.
enum class Camino : int
{
    Fila,
    Arbol,
    Refrescar,
    CtrlFin,
    Historico,
    Incidencias,
    Imprimir,
    VistaCuentas,
    ConfirmarFicha,
    ConMensajeAbierto,
    VistaPrevia,
    Preparando
};

enum class Corte : int
{
    TrasElCommit,    // the commit's answer passed on, the module's connection cut after it
    EnLaMarca,       // the caller's connection cut at its first answer after the commit
    TrasElPrimero,   // several files: cut after the first file's commit
    NavegandoDespues // a filing done, then every connection cut while browsing
};

class TestPantallaFin : public QObject
{
    Q_OBJECT

public:
    explicit TestPantallaFin(const PantallaX& pantalla) : pantalla_(pantalla) {}

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void caminoTrasElCorte_data();
    void caminoTrasElCorte();
    void altaYCorte_data();
    void altaYCorte();
    void avisoAbiertoAlCorte();

private:
    QString captura(const QString& nombre) const;
    QString porRelevo(const Relevo& relevo, const QString& ruta) const
    {
        return QStringLiteral("127.0.0.1/%1:").arg(relevo.puerto()) + ruta;
    }
    QString raiz() const { return entorno_->carpeta.ruta(QStringLiteral("archivo")); }
    QString carpetaLinea() const { return raiz() + QStringLiteral("/VENTAS/FACTURAS/2024"); }
    void crearDocumentos(int cuantos);
    void crearListado();
    QString crearFichero(const QString& nombre) const;
    QStringList argumentosDeAlta(const QString& modulo, const QString& comercial) const;
    void clic(Punto p) const;
    // The print dialog of the browser, "Pantalla" chosen and accepted.
    void pedirPorPantalla(Programa& programa);
    // The listing's preview, its report complete.
    void abrirVistaPrevia(Programa& programa);
    // The "Aviso" windows the program shows until it ends, each one looked at
    // and accepted with Enter as a clerk does; how many there were.
    int leerAvisosHastaElFin(Programa& programa);
    // The entry sheet of a filing start, waited for.
    bool esperarFicha(Programa& programa);
    // "Confirmar" and "Aceptar" to its question.
    void ConfirmarFicha(Programa& programa);
    // A question answered with its "&Aceptar", the window gone before the
    // next look at the screen.
    void Aceptar(Programa& programa, const QString& pregunta);
    // The program's "Aviso" windows on the screen now.
    QStringList avisosVisibles(const Programa& programa) const;
    // Reads the windows to the end, then the end itself: status 1 soon after
    // the last window, the server's text once, then `lineas` of the outcome in
    // order (none: no outcome at all).
    void comprobarElFin(Programa& programa, const QStringList& lineas);
    bool comprometido();
    int documentos(const QString& donde = {});

    const PantallaX& pantalla_;
    std::unique_ptr<Entorno> entorno_;
    std::unique_ptr<Relevo> relevo_;
    std::unique_ptr<db::Database> vigia_;
    // Once set, the relay holds the first of the server's answers that comes
    // while the report's preparing window is on the screen.
    std::atomic<bool> mirarProgreso_{false};
    // The windows the test has answered in this run.
    QStringList respondidas_;
};

void TestPantallaFin::initTestCase()
{
    prueba::PrepararProceso();
    SALTAR_SIN_SERVIDOR();
    if (!prueba::ModoServidor())
        QSKIP("needs the Firebird server: the relay stands between the program and it");
}

void TestPantallaFin::init()
{
    entorno_ = std::make_unique<Entorno>();
    QDir().mkpath(carpetaLinea());
    auto modulo = prueba::Conectar(entorno_->modulo);
    prueba::TipoVentas(*modulo, raiz());
    prueba::AlbaranesYFacturasPorDefecto(*modulo);
    modulo->transaction().commit();
}

void TestPantallaFin::cleanup()
{
    if (QTest::currentTestFailed())
        qInfo("screen: %s", qPrintable(captura(QStringLiteral("fallo"))));
    relevo_.reset();
    mirarProgreso_ = false;
    vigia_.reset();
    entorno_.reset();
    respondidas_.clear();
}

QString TestPantallaFin::captura(const QString& nombre) const
{
    QString fila = QString::fromUtf8(QTest::currentDataTag()).replace(QLatin1Char(' '), u'-');
    return pantalla_.capturarEn(QLatin1String(QTest::currentTestFunction()) + QLatin1Char('-') +
                                fila + QLatin1Char('-') + nombre);
}

void TestPantallaFin::crearDocumentos(int cuantos)
{
    auto modulo = prueba::Conectar(entorno_->modulo);
    db::Statement bloque(*modulo);
    bloque.setParamCheck(false); // the block's own variables carry colons
    bloque.setSql(
        QStringLiteral(
            "EXECUTE BLOCK AS DECLARE N INTEGER = 1; BEGIN WHILE (N <= %1) DO BEGIN "
            "INSERT INTO DOCUMENTOS (IDDOCUMENTOS, NUMERO_REGISTRO, ID_LINEATIPODOCUMENTO, "
            "NOMBRE_FICHERO, TITULO_FICHERO, TIPO_FICHERO, FECHAALTA, USUARIOALTA, "
            "ID_EMPRESAADMINISTRADOR, PROGRAMAORIGEN, VERSION_DOCUMENTO, RUTAFICHERO_SERVIDOR, "
            "CUENTA) VALUES (:N + 1000, :N + 1000, 12, 'f' || :N || '.pdf', 'f' || :N || '.pdf', "
            "'P', '2024-05-01', '%2', 1, 'O', 1, '%3/f' || :N || '.pdf', '000001'); "
            "N = N + 1; END END")
            .arg(cuantos)
            .arg(prueba::Usuario(), carpetaLinea()));
    bloque.execute();
    modulo->transaction().commit();
}

// The standard document listing that ships beside the program, stored as the
// listing maintenance imports it.
void TestPantallaFin::crearListado()
{
    QFile plantilla(QFileInfo(QStringLiteral(LEGAJARIO_EXECUTABLE))
                        .absoluteDir()
                        .filePath(QStringLiteral("ListadoDocumentos.QR2")));
    QVERIFY2(plantilla.open(QIODevice::ReadOnly), qPrintable(plantilla.fileName()));
    auto modulo = prueba::Conectar(entorno_->modulo);
    db::execute(*modulo,
                QStringLiteral("INSERT INTO LISTADOS (IDLISTADOS, NOMBRE, LISTADO, TIPOLISTADO, "
                               "USUARIOALTA) VALUES (1, 'Listado de Documentos', :LISTADO, 4000, "
                               ":USUARIO)"),
                {{QStringLiteral("LISTADO"), plantilla.readAll()},
                 {QStringLiteral("USUARIO"), prueba::Usuario()}});
    modulo->transaction().commit();
}

QString TestPantallaFin::crearFichero(const QString& nombre) const
{
    const QString ruta = entorno_->carpeta.ruta(QStringLiteral("entrada/") + nombre);
    QDir().mkpath(QFileInfo(ruta).absolutePath());
    QFile f(ruta);
    if (f.open(QIODevice::WriteOnly))
        f.write("%PDF-1.4\n% factura\n%%EOF\n");
    return ruta;
}

// Start mode 2 of the commercial program's sales invoice 101.
QStringList TestPantallaFin::argumentosDeAlta(const QString& modulo, const QString& comercial) const
{
    return entorno_->argumentos({{3, modulo},
                                 {4, comercial},
                                 {10, QStringLiteral("2")},
                                 {11, QStringLiteral("101")},
                                 {12, QStringLiteral("FV")},
                                 {13, crearFichero(QStringLiteral("factura.pdf"))}});
}

void TestPantallaFin::clic(Punto p) const
{
    pantalla_.xdo({QStringLiteral("mousemove"), QString::number(p.x), QString::number(p.y),
                   QStringLiteral("click"), QStringLiteral("1")});
}

int TestPantallaFin::leerAvisosHastaElFin(Programa& programa)
{
    int vistos = 0;
    for (;;) {
        // A window already answered may linger a moment before it is unmapped.
        QString aviso;
        QTest::qWaitFor(
            [&] {
                for (const QString& v : avisosVisibles(programa)) {
                    if (!respondidas_.contains(v))
                        aviso = v;
                }
                return !aviso.isEmpty() || !programa.vivo();
            },
            vistos == 0 ? 20000 : kFinTrasVentana);
        if (aviso.isEmpty() || !programa.vivo())
            break;
        respondidas_ << aviso;
        // A window just mapped may not take keys yet: a key sent too soon
        // would reach the window behind it. One gone by then needs no answer.
        QTest::qWait(400);
        if (!pantalla_.visible(aviso))
            continue;
        ++vistos;
        captura(QStringLiteral("aviso-%1").arg(vistos));
        pantalla_.activar(aviso);
        pantalla_.teclas({QStringLiteral("Return")});
        QTest::qWaitFor([&] { return !pantalla_.visible(aviso) || !programa.vivo(); }, 5000);
        if (vistos > 5)
            break;
    }
    return vistos;
}

void TestPantallaFin::pedirPorPantalla(Programa& programa)
{
    clic(kImprimir);
    const QString dialogo =
        pantalla_.esperarVentana(programa.pid(), QStringLiteral("^Imprimir Listado$"), kGuarda);
    QVERIFY2(!dialogo.isEmpty(), qPrintable(programa.errores()));
    const QString activo = pantalla_.esperarActiva(QStringLiteral("^Imprimir Listado$"), kGuarda);
    QVERIFY(!activo.isEmpty());
    // "Pantalla", the first of the outputs.
    const QRect g = pantalla_.geometria(activo);
    clic({g.x() + 25, g.y() + 52});
    QTest::qWait(300);
    captura(QStringLiteral("imprimir"));
    pantalla_.teclas({QStringLiteral("alt+a")});
}

void TestPantallaFin::abrirVistaPrevia(Programa& programa)
{
    pedirPorPantalla(programa);
    if (QTest::currentTestFailed())
        return;
    QVERIFY(!pantalla_.esperarActiva(QStringLiteral("^Previsualización de la impresión$"), kGuarda)
                 .isEmpty());
    QTest::qWait(1500);
}

bool TestPantallaFin::esperarFicha(Programa& programa)
{
    const QString ficha =
        pantalla_.esperarVentana(programa.pid(), QStringLiteral("Alta de Documentos"), kGuarda);
    if (ficha.isEmpty())
        return false;
    // The sheet takes the focus on its title once it is up.
    return !pantalla_.esperarActiva(QStringLiteral("Alta de Documentos"), kGuarda).isEmpty();
}

void TestPantallaFin::ConfirmarFicha(Programa& programa)
{
    clic(kConfirmarFicha);
    const QString pregunta = pantalla_.esperarActiva(QStringLiteral("^Aviso$"), kGuarda);
    QVERIFY(!pregunta.isEmpty());
    Aceptar(programa, pregunta);
}

void TestPantallaFin::Aceptar(Programa& programa, const QString& pregunta)
{
    // An "Aviso" window already on the screen is no window of the end.
    respondidas_ << pregunta << avisosVisibles(programa);
    pantalla_.teclas({QStringLiteral("alt+a")});
    QVERIFY(
        QTest::qWaitFor([&] { return !pantalla_.visible(pregunta) || !programa.vivo(); }, kGuarda));
}

QStringList TestPantallaFin::avisosVisibles(const Programa& programa) const
{
    QStringList ventanas = pantalla_
                               .xdo({QStringLiteral("search"), QStringLiteral("--all"),
                                     QStringLiteral("--onlyvisible"), QStringLiteral("--pid"),
                                     QString::number(programa.pid()), QStringLiteral("--name"),
                                     QStringLiteral("^Aviso$")})
                               .split(QLatin1Char('\n'));
    ventanas.removeAll(QString());
    return ventanas;
}

bool TestPantallaFin::comprometido()
{
    if (!vigia_)
        vigia_ = prueba::Conectar(entorno_->modulo);
    vigia_->transaction().commitRetaining();
    return db::value(*vigia_, QStringLiteral("SELECT COUNT(*) FROM DOCUMENTOS")).toInt() > 0;
}

int TestPantallaFin::documentos(const QString& donde)
{
    auto modulo = prueba::Conectar(entorno_->modulo);
    const int n =
        db::value(*modulo, QStringLiteral("SELECT COUNT(*) FROM DOCUMENTOS ") + donde).toInt();
    modulo->transaction().rollback();
    return n;
}

void TestPantallaFin::comprobarElFin(Programa& programa, const QStringList& lineas)
{
    const int avisos = leerAvisosHastaElFin(programa);
    QVERIFY2(programa.termina(kFinTrasVentana), "the program did not end after the last window");
    programa.comprobarFin();
    if (QTest::currentTestFailed())
        return;
    const QString errores = programa.errores();
    QCOMPARE(avisos, lineas.isEmpty() ? 1 : 2);
    QCOMPARE(Veces(errores, QStringLiteral("legajario: ") + kServidorParado), 1);
    if (lineas.isEmpty()) {
        QVERIFY2(!errores.contains(QStringLiteral("archivado")), qPrintable(errores));
    } else {
        const qsizetype desde = errores.indexOf(QStringLiteral("legajario: ") + kServidorParado);
        qsizetype en = desde;
        for (const QString& linea : lineas) {
            en = errores.indexOf(linea, en);
            QVERIFY2(en > desde, qPrintable(linea + QStringLiteral("\n---\n") + errores));
        }
    }
}

void TestPantallaFin::caminoTrasElCorte_data()
{
    QTest::addColumn<int>("camino");
    QTest::addColumn<QStringList>("desenlace"); // the filing's outcome, empty: none
    // It crashed on every try: five starts.
    for (int vez = 1; vez <= 5; ++vez)
        QTest::addRow("a list row clicked, start %d", vez) << int(Camino::Fila) << QStringList();
    QTest::newRow("a tree click") << int(Camino::Arbol) << QStringList();
    QTest::newRow("Refrescar Datos") << int(Camino::Refrescar) << QStringList();
    QTest::newRow("Ctrl+End") << int(Camino::CtrlFin) << QStringList();
    QTest::newRow("the history window") << int(Camino::Historico) << QStringList();
    QTest::newRow("the missing-files scan") << int(Camino::Incidencias) << QStringList();
    // The listings the preview would show are read first.
    QTest::newRow("the print button") << int(Camino::Imprimir) << QStringList();
    QTest::newRow("the account view's search") << int(Camino::VistaCuentas) << QStringList();
    QTest::newRow("the entry sheet's confirm")
        << int(Camino::ConfirmarFicha)
        << QStringList{QStringLiteral("No se ha archivado el documento: se ha perdido la conexión "
                                      "con el servidor.")};
    QTest::newRow("a message box open") << int(Camino::ConMensajeAbierto) << QStringList();
    QTest::newRow("the preview") << int(Camino::VistaPrevia) << QStringList();
    QTest::newRow("the report's preparing window") << int(Camino::Preparando) << QStringList();
}

// Every connection to the server is cut, then the clerk goes on: the
// server's window once (with the outcome of a filing under way), and the
// program ends with status 1 soon after the last window is closed.
void TestPantallaFin::caminoTrasElCorte()
{
    QFETCH(int, camino);
    QFETCH(QStringList, desenlace);
    const Camino c = Camino(camino);
    relevo_ = std::make_unique<Relevo>(
        prueba::PuertoServidor(),
        c == Camino::Preparando ? Relevo::Modo::Retener : Relevo::Modo::Cortar,
        [this] { return mirarProgreso_ && ProgresoEnPantalla(pantalla_.display()); });
    const bool ficha = c == Camino::ConfirmarFicha || c == Camino::ConMensajeAbierto;
    if (!ficha)
        crearDocumentos(c == Camino::Preparando ? 3000 : 200);
    if (c == Camino::VistaPrevia || c == Camino::Preparando)
        crearListado();
    const QString modulo = porRelevo(*relevo_, entorno_->modulo);
    QStringList argumentos = ficha ? argumentosDeAlta(modulo, prueba::Conexion(entorno_->comercial))
                                   : entorno_->argumentos({{3, modulo}, {10, QStringLiteral("3")}});
    // Start mode 1: the account view of customer 000001.
    if (c == Camino::VistaCuentas)
        argumentos = entorno_->argumentos({{3, modulo},
                                           {8, QStringLiteral("000001")},
                                           {9, QStringLiteral("JOSE")},
                                           {10, QStringLiteral("1")}});
    Programa programa(pantalla_, entorno_->carpeta.raiz(), argumentos);
    if (ficha) {
        QVERIFY2(esperarFicha(programa), qPrintable(programa.errores()));
    } else {
        const QString ventana =
            pantalla_.esperarVentana(programa.pid(), QStringLiteral("Usuario:"), kGuarda);
        QVERIFY2(!ventana.isEmpty(), qPrintable(programa.errores()));
        QVERIFY(!pantalla_.esperarActiva(QStringLiteral("Usuario:"), kGuarda).isEmpty());
        // The first search of start mode 3 has filled the list.
        QTest::qWait(1500);
    }
    switch (c) {
    case Camino::Fila:
    case Camino::CtrlFin:
        clic(kFila1);
        QTest::qWait(500);
        break;
    case Camino::Arbol:
        clic(kPaginaDocumentos);
        QTest::qWait(800);
        break;
    case Camino::VistaCuentas:
        // The account's first document, under its origin's group.
        clic(kGrupoCuenta);
        pantalla_.teclas({QStringLiteral("Right"), QStringLiteral("Down")});
        QTest::qWait(500);
        break;
    case Camino::VistaPrevia:
        abrirVistaPrevia(programa);
        break;
    case Camino::Preparando:
        // The window is drawn before the report's rows are counted over the
        // server: the answer held is one of them, the window up meanwhile.
        mirarProgreso_ = true;
        pedirPorPantalla(programa);
        QVERIFY2(QTest::qWaitFor([&] { return relevo_->disparado(); }, kGuarda),
                 "no answer came while the report's preparing window was up");
        break;
    case Camino::ConMensajeAbierto:
        // "¿ Deseas Salir sin Grabar ?"
        pantalla_.teclas({QStringLiteral("Escape")});
        QVERIFY(!pantalla_.esperarActiva(QStringLiteral("^Aviso$"), kGuarda).isEmpty());
        break;
    default:
        break;
    }
    captura(QStringLiteral("antes"));
    relevo_->cortarTodo();
    // The clerk's next step, which meets the broken connection.
    const QMap<Camino, Punto> clics{{Camino::Fila, kFila5},
                                    {Camino::Arbol, kArbolAlbaranes},
                                    {Camino::Refrescar, kRefrescar},
                                    {Camino::Historico, kFichaDocumento},
                                    {Camino::Incidencias, kBuscarIncidencias},
                                    {Camino::Imprimir, kImprimir},
                                    {Camino::VistaCuentas, kBusquedaTotal}};
    if (c == Camino::VistaPrevia) {
        // The pages were all prepared before: nothing in the preview reads
        // the database. Closed, the browser's next row does.
        clic(kCerrarVistaPrevia);
        QVERIFY(QTest::qWaitFor(
            [&] { return pantalla_.nombre(pantalla_.ventanaActiva()).startsWith(u"Legajario"); },
            kGuarda));
        clic(kFila5);
    } else if (clics.contains(c))
        clic(clics.value(c));
    else if (c == Camino::CtrlFin)
        pantalla_.teclas({QStringLiteral("ctrl+End")});
    else if (c == Camino::ConfirmarFicha)
        ConfirmarFicha(programa);
    else if (c != Camino::Preparando)
        Aceptar(programa, pantalla_.ventanaActiva());
    comprobarElFin(programa, desenlace);
}

// A notice the clerk has on screen when another call meets the broken
// connection: a key move in the folder tree lists the folder once no other
// key follows, and the clerk has meanwhile asked for the help, which is not
// installed. The server's window comes on top; the notice stays until the
// clerk closes it, and only then does the program end.
void TestPantallaFin::avisoAbiertoAlCorte()
{
    relevo_ = std::make_unique<Relevo>(prueba::PuertoServidor(), Relevo::Modo::Cortar,
                                       [] { return false; });
    crearDocumentos(200);
    Programa programa(pantalla_, entorno_->carpeta.raiz(),
                      entorno_->argumentos(
                          {{3, porRelevo(*relevo_, entorno_->modulo)}, {10, QStringLiteral("3")}}));
    QVERIFY2(
        !pantalla_.esperarVentana(programa.pid(), QStringLiteral("Usuario:"), kGuarda).isEmpty(),
        qPrintable(programa.errores()));
    QVERIFY(!pantalla_.esperarActiva(QStringLiteral("Usuario:"), kGuarda).isEmpty());
    QTest::qWait(1500);
    clic(kPaginaDocumentos);
    QTest::qWait(800);
    clic(kArbolAlbaranes);
    QTest::qWait(800);
    captura(QStringLiteral("arbol"));
    relevo_->cortarTodo();
    // Up in the tree, and the help at once, well within the tree's wait.
    pantalla_.xdo({QStringLiteral("key"), QStringLiteral("Up"), QStringLiteral("mousemove"),
                   QString::number(kAyudaNavegador.x), QString::number(kAyudaNavegador.y),
                   QStringLiteral("click"), QStringLiteral("1")});
    QVERIFY2(QTest::qWaitFor(
                 [&] { return avisosVisibles(programa).size() == 2 || !programa.vivo(); }, kGuarda),
             qPrintable(programa.errores()));
    // The server's window is the newer, on top and active.
    const QStringList avisos = avisosVisibles(programa);
    QCOMPARE(avisos.size(), 2);
    QVERIFY(!pantalla_.esperarActiva(QStringLiteral("^Aviso$"), kGuarda).isEmpty());
    const QString servidor = pantalla_.ventanaActiva();
    QVERIFY2(avisos.contains(servidor), qPrintable(servidor + u' ' + avisos.join(u' ')));
    const QString ayuda = avisos.at(avisos.indexOf(servidor) == 0 ? 1 : 0);
    QTest::qWait(300);
    captura(QStringLiteral("dos-avisos"));
    pantalla_.teclas({QStringLiteral("Return")});
    QVERIFY(
        QTest::qWaitFor([&] { return !pantalla_.visible(servidor) || !programa.vivo(); }, kGuarda));
    // Not closed unseen: the notice is still there a while later, the
    // program waiting for the clerk.
    QTest::qWait(kFinTrasVentana);
    captura(QStringLiteral("queda-el-aviso"));
    QVERIFY2(programa.vivo(), qPrintable(programa.errores()));
    QVERIFY(pantalla_.visible(ayuda));
    QCOMPARE(avisosVisibles(programa), QStringList{ayuda});
    pantalla_.activar(ayuda);
    pantalla_.teclas({QStringLiteral("Return")});
    QVERIFY2(programa.termina(kFinTrasVentana), "the program did not end after the last window");
    programa.comprobarFin();
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(Veces(programa.errores(), QStringLiteral("legajario: ") + kServidorParado), 1);
}

void TestPantallaFin::altaYCorte_data()
{
    QTest::addColumn<int>("corte");
    QTest::addColumn<QStringList>("lineas"); // of the outcome, in order; empty: no outcome
    QTest::addColumn<bool>("marcado");
    const QString marcada =
        QStringLiteral("El documento de origen se ha marcado en la base de datos del programa.");
    const QString noMarcada =
        QStringLiteral("El documento se ha archivado, pero no se ha podido marcar el documento de "
                       "origen en la base de datos del programa.");
    QTest::newRow("the commit answered, then the cut")
        << int(Corte::TrasElCommit) << QStringList{kArchivadoPeroDespues, marcada} << true;
    QTest::newRow("the cut during the marking")
        << int(Corte::EnLaMarca) << QStringList{kArchivadoPeroDespues, noMarcada} << false;
    QTest::newRow("several files, the cut after the first")
        << int(Corte::TrasElPrimero)
        << QStringList{QStringLiteral("Documentos archivados:"),
                       QStringLiteral("\tuno.pdf"),
                       QStringLiteral("Documentos no archivados:"),
                       QStringLiteral("\tdos.pdf"),
                       QStringLiteral("Motivo: se ha perdido la conexión con el servidor."),
                       marcada}
        << true;
    QTest::newRow("browsing after a filing")
        << int(Corte::NavegandoDespues) << QStringList() << true;
}

// A filing through the entry sheet that the loss meets after its commit was
// answered: the clerk is told the document is filed, and what became of the
// marking of the source invoice, after the server's window; rows and files
// are stored. Once the sheet has closed, only the server's window.
void TestPantallaFin::altaYCorte()
{
    QFETCH(int, corte);
    QFETCH(QStringList, lineas);
    QFETCH(bool, marcado);
    const Corte c = Corte(corte);
    const bool enLaMarca = c == Corte::EnLaMarca;
    relevo_ = std::make_unique<Relevo>(
        prueba::PuertoServidor(), enLaMarca ? Relevo::Modo::Cortar : Relevo::Modo::CortarDespues,
        [this, c] { return c != Corte::NavegandoDespues && comprometido(); });
    const QString modulo =
        enLaMarca ? prueba::Conexion(entorno_->modulo) : porRelevo(*relevo_, entorno_->modulo);
    const QString comercial = enLaMarca ? porRelevo(*relevo_, entorno_->comercial)
                                        : prueba::Conexion(entorno_->comercial);
    Programa programa(pantalla_, entorno_->carpeta.raiz(), argumentosDeAlta(modulo, comercial));
    QVERIFY2(esperarFicha(programa), qPrintable(programa.errores()));
    if (c == Corte::TrasElPrimero) {
        const QString uno = crearFichero(QStringLiteral("uno.pdf"));
        crearFichero(QStringLiteral("dos.pdf"));
        clic(kFicheroFicha);
        QTest::qWait(500);
        // "Seleccionar VARIOS Documentos", past the separator.
        pantalla_.teclas(
            {QStringLiteral("Down"), QStringLiteral("Down"), QStringLiteral("Return")});
        QVERIFY(!pantalla_.esperarActiva(QStringLiteral("Indicar Ruta"), kGuarda).isEmpty());
        pantalla_.teclear(QFileInfo(uno).absolutePath());
        pantalla_.teclas({QStringLiteral("Return")});
        QTest::qWait(500);
        pantalla_.teclear(QStringLiteral("\"uno.pdf\" \"dos.pdf\""));
        captura(QStringLiteral("dialogo"));
        pantalla_.teclas({QStringLiteral("Return")});
        QVERIFY(!pantalla_.esperarActiva(QStringLiteral("Alta de Documentos"), kGuarda).isEmpty());
    }
    captura(QStringLiteral("ficha"));
    ConfirmarFicha(programa);
    if (c == Corte::NavegandoDespues) {
        QVERIFY(!pantalla_.esperarActiva(QStringLiteral("Usuario:"), kGuarda).isEmpty());
        QTRY_COMPARE_WITH_TIMEOUT(documentos(), 1, kGuarda);
        QTest::qWait(1000);
        captura(QStringLiteral("archivado"));
        relevo_->cortarTodo();
        clic(kRefrescar);
    }
    comprobarElFin(programa, lineas);
    if (QTest::currentTestFailed())
        return;
    // What was filed is stored: its record, its "DN" row, its archive copy;
    // the source invoice marked as the outcome says.
    QCOMPARE(documentos(), 1);
    auto base = prueba::Conectar(entorno_->modulo);
    const QList<QVariantList> filas = db::rows(
        *base, QStringLiteral("SELECT D.RUTAFICHERO_SERVIDOR, (SELECT COUNT(*) FROM "
                              "HISTORICODOCUMENTOS H WHERE H.ID_DOCUMENTO = "
                              "D.IDDOCUMENTOS AND H.TIPOOPERACION = 'DN') FROM DOCUMENTOS D"));
    base->transaction().rollback();
    QCOMPARE(filas.size(), 1);
    QVERIFY2(QFile::exists(filas[0][0].toString()), qPrintable(filas[0][0].toString()));
    if (c != Corte::TrasElPrimero)
        QCOMPARE(filas[0][1].toInt(), 1);
    auto llamante = prueba::Conectar(entorno_->comercial);
    const int marca = db::value(*llamante, QStringLiteral("SELECT COALESCE(LEGAJARIOSN, 0) FROM "
                                                          "FACTURASVENTA WHERE IDFACTURASVENTA = "
                                                          "101"))
                          .toInt();
    llamante->transaction().rollback();
    QCOMPARE(marca, marcado ? 1 : 0);
}

// The display comes first: the suite's own windows are on it too.
int main(int argc, char** argv)
{
    return prueba::CorrerEnPantalla<QApplication, TestPantallaFin>(argc, argv);
}

#include "tst_pantalla_fin.moc"
