// The account view on a real start-up: its groups and rows, the masked
// web-platform password, opening a document with its folder keys, the search
// and the new document it hands to the browser, and the load under the busy
// bar with the event loop turning.

#include <ArchivoPrueba.h>
#include <DistBar.h>
#include <ModuloDatosInformes.h>
#include <PresentadorPrueba.h>
#include <QApplication>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <data/ModuloDatos.h>
#include <documents/DatosDeCuentas.h>
#include <documents/MantenimientoDocumentos.h>
#include <documents/MantenimientoHistorico.h>
#include <documents/ReglasCuentas.h>
#include <documents/ReglasNavegador.h>
#include <documents/SeleccionCarpetas.h>
#include <maintenance/CrearEstructuraCarpetas.h>
#include <mainwindow/Principal.h>
#include <memory>
#include <messages/Excepciones.h>
#include <messages/Guardia.h>
#include <startup/ModuloSesion.h>
#include <startup/ValoresSesion.h>

using namespace prueba;
using Tipo = TPresentadorPrueba::Tipo;

namespace {

// Account code shared by the session set in init, the start-up arguments and every fixture
// document. Documento::cuenta defaults to it, so only document 110 is given a different account.
const QString kCuenta = QStringLiteral("430000001");
// Sentinel answer in claves_data meaning the key prompt is cancelled. claves() turns it into an
// empty optional, and it is the one refusal for which no warning is expected.
const QString kCancelada = QStringLiteral("<cancelada>");

// Delivers pending DeferredDelete events now, so windows closed with deleteLater are destroyed
// before a test checks that its QPointer has become null.
void BorrarPendientes()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Builds exactly 150 characters by repeating "nota;" (5 characters, 30 times). The final left(150)
// keeps the length fixed. The many ";" let tests check that separators inside the notes become ".
// " before the cut to 100.
QString Notas150()
{
    QString notas;
    while (notas.size() < 150)
        notas += QStringLiteral("nota;");
    return notas.left(150);
}

// The texts of the tree: a group row, then its document rows indented.
QStringList TextosArbol(const QTreeWidget& arbol)
{
    QStringList textos;
    for (int g = 0; g < arbol.topLevelItemCount(); ++g) {
        const QTreeWidgetItem* grupo = arbol.topLevelItem(g);
        textos << grupo->text(0);
        // Child rows are read for every column and joined with ';'. A ';' left inside a cell would
        // therefore show up as an extra field in the expected strings.
        for (int i = 0; i < grupo->childCount(); ++i) {
            QStringList columnas;
            for (int c = 0; c < arbol.columnCount(); ++c)
                columnas << grupo->child(i)->text(c);
            textos << columnas.join(QLatin1Char(';'));
        }
    }
    return textos;
}

} // namespace

// One main window, session and data module live for the whole run. Each test gets a fresh archive
// folder and fixture from init. cleanup fails the test if the presenter recorded any message the
// test did not expect.
class TestCuentas : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void titulosDeGrupo_data();
    void titulosDeGrupo();
    void nombresDeTipo_data();
    void nombresDeTipo();
    void filaDeDocumento();
    void gruposSinDocumentos();
    void contraseniaNoRevelaSuLargo();

    void gruposOrdenYCuentas();
    void cuentaSinDocumentos();
    void datosDePlataforma();
    void abreConTituloYCargaTrasMostrarse();
    void modoInicioUnoAbreLaVista();

    void claves_data();
    void claves();
    void abreElDocumentoDeSuFila();
    void ficheroInexistenteSeAvisa();
    void documentoEliminadoSeAvisa();
    void esperandoVisorNoAbreOtro();
    void filaDeGrupoNoAbreNada();
    void f6AbreElDocumento();
    void ultimaFilaElegidaTrasCargar();
    void cerrarMientrasSeEsperaAlVisor();
    void navegadorVeElAsociado();

    void busquedaTotalConSuDocumento();
    void verFichaDeSuDocumento();
    void anadirEnFilaDeDocumento();
    void anadirEnFilaDeGrupo_data();
    void anadirEnFilaDeGrupo();

    void cargaConElBucleDeEventos();
    void errorDeCargaSeMuestra();
    void cerrarDuranteLaCarga();
    void contenedorCierraDuranteLaCarga();

private:
    db::Database& base() { return DatosSesion().BaseDatos; }
    TkvFormContainer& contenedor() { return *principal_->kvFormContainer; }
    // The archive root changes with each test because archivo_ is recreated in init. crearFixture
    // stores it as the shared folder of type 1.
    QString raiz() const { return archivo_->filePath(QStringLiteral("archivo")); }
    // Builds the path a document's file has under the root. For example, rutaDe(101) gives root +
    // "/VENTAS/FACTURAS/2024/f101_1.pdf", and rutaDe(108, "VENTAS/ALBARANES", "txt") gives
    // ".../VENTAS/ALBARANES/f108_1.txt".
    QString rutaDe(int id, const QString& carpeta = QStringLiteral("VENTAS/FACTURAS/2024"),
                   const QString& extension = QStringLiteral("pdf")) const
    {
        return raiz() + QLatin1Char('/') + carpeta + QStringLiteral("/f%1_1.").arg(id) + extension;
    }
    void asociar(const QString& tipo, const QString& escritorio, const QString& guion);
    void crearLinea(int id, int tipo, const QString& contenedora, const QString& subcarpeta);
    // Aggregate filled positionally in crearFixture, so the order of the fields must match those
    // initialisers. Empty nombre, ruta and notas are replaced or nulled in crearDocumento; an
    // invalid fecha becomes NULL.
    struct Documento
    {
        int id;
        QVariant origen;
        QDate fecha;
        QString titulo;
        int linea = 11;
        int empresa = 1;
        QString programa = QStringLiteral("O");
        QString cuenta = kCuenta;
        QString nombre;
        QString ruta;
        QString notas;
        QString tipo = QStringLiteral("P");
    };
    void crearDocumento(const Documento& d);
    void crearFixture();
    std::unique_ptr<TFormDatosDeCuentas> cargada();
    int vistas(int id);
    int version(int id);

    // Private desktop for the whole run. It holds the viewer scripts, the .desktop entries,
    // mimeapps.list and the "cerrar" flag file.
    QTemporaryDir escritorio_;
    std::unique_ptr<EntornoArchivo> entorno_;
    std::unique_ptr<TPresentadorPrueba> presentador_;
    std::unique_ptr<TDatosSesion> sesion_;
    std::unique_ptr<TDatos> datos_;
    std::unique_ptr<TDatosInformes> informes_;
    // Built once in initTestCase with start mode 5 and shown. It must outlive every test, since
    // the tests open their windows through it and its container.
    std::unique_ptr<TFormPrincipalLegajario> principal_;
    // Recreated in init and reset in cleanup, so files written or copied by viewers in one test
    // never reach the next.
    std::unique_ptr<QTemporaryDir> archivo_;
};

// A desktop of our own, set before GIO reads it: PDF files open in a viewer
// that only reads them, text files in one that changes them, web pages in one
// that stays open until the test creates "cerrar".
void TestCuentas::initTestCase()
{
    PrepararProceso();
    SALTAR_SIN_SERVIDOR();
    QVERIFY(escritorio_.isValid());
    qputenv("XDG_DATA_HOME", QFile::encodeName(escritorio_.filePath(QStringLiteral("datos"))));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(escritorio_.filePath(QStringLiteral("config"))));
    // Only /usr/share stays as a system data folder, beside the private XDG_DATA_HOME holding the
    // three test entries.
    qputenv("XDG_DATA_DIRS", "/usr/share");
    QDir().mkpath(escritorio_.filePath(QStringLiteral("datos/applications")));
    QDir().mkpath(escritorio_.filePath(QStringLiteral("config")));
    asociar(QStringLiteral("application/pdf"), QStringLiteral("visor-lee.desktop"),
            QStringLiteral("#!/bin/sh\ncat \"$1\" > /dev/null\n"));
    asociar(QStringLiteral("text/plain"), QStringLiteral("visor-cambia.desktop"),
            QStringLiteral("#!/bin/sh\nsleep 0.05\necho cambiado >> \"$1\"\n"));
    asociar(QStringLiteral("text/html"), QStringLiteral("visor-espera.desktop"),
            QStringLiteral("#!/bin/sh\nwhile [ ! -f '%1' ]; do sleep 0.05; done\n")
                .arg(escritorio_.filePath(QStringLiteral("cerrar"))));
    // Makes the three private entries the defaults for PDF, plain text and HTML, so opening a
    // document runs one of the scripts above.
    EscribirFichero(escritorio_.filePath(QStringLiteral("config/mimeapps.list")),
                    "[Default Applications]\napplication/pdf=visor-lee.desktop\n"
                    "text/plain=visor-cambia.desktop\ntext/html=visor-espera.desktop\n");

    // Order matters: the session data is created before TDatos, which takes it by reference. The
    // main window is built only after both exist.
    entorno_ = EntornoActualizado();
    presentador_ = std::make_unique<TPresentadorPrueba>();
    ReiniciarSesion();
    sesion_ = std::make_unique<TDatosSesion>();
    datos_ = std::make_unique<TDatos>(*sesion_);
    informes_ = std::make_unique<TDatosInformes>();
    // Start mode 5 opens no window of its own.
    principal_ = std::make_unique<TFormPrincipalLegajario>(
        QStringList{QStringLiteral("1"), QStringLiteral("O"), Conexion(entorno_->modulo),
                    Conexion(entorno_->comercial), Usuario(), Clave(), QStringLiteral("0"), kCuenta,
                    QStringLiteral("CLIENTE#UNO"), QStringLiteral("5"), QStringLiteral("0"),
                    QStringLiteral("XX"), QStringLiteral("XX"), QStringLiteral("0"), Clave(),
                    QStringLiteral("1"), QString()});
    // A failed start-up stops the whole case and prints the error the main window recorded.
    QVERIFY2(!principal_->FalloArranque(), qPrintable(principal_->ErrorArranque()));
    // Any wizard page is answered as rejected at once, so no modal dialog blocks the run.
    EstablecerMostrarPaginaAsistente([](QDialog&) { return int(QDialog::Rejected); });
    principal_->show();
    // Waits until the window is really on screen, so later visibility and focus checks on forms
    // inside it are meaningful.
    QVERIFY(QTest::qWaitForWindowExposed(principal_.get()));
    // Drops whatever the presenter recorded during start-up, so cleanup's check of unexpected
    // messages covers only the test itself.
    presentador_->Limpiar();
}

void TestCuentas::asociar(const QString& tipo, const QString& escritorio, const QString& guion)
{
    const QString programa = escritorio_.filePath(escritorio + QStringLiteral(".sh"));
    EscribirFichero(programa, guion.toUtf8());
    // Without the owner's execute bit the launcher could not run the script as a viewer.
    QFile::setPermissions(programa, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    EscribirFichero(escritorio_.filePath(QStringLiteral("datos/applications/") + escritorio),
                    QStringLiteral("[Desktop Entry]\nType=Application\nName=Visor\nExec=%1 %f\n"
                                   "MimeType=%2;\n")
                        .arg(programa, tipo)
                        .toUtf8());
}

// Resets the session values before each test, because tests change the account code, start modes
// and origin code.
void TestCuentas::init()
{
    TValoresSesion& s = Sesion();
    s.NombreUsuario = QStringLiteral("ana");
    s.IdEmpresaAdministrador = 1;
    s.ProgramaOrigen = QStringLiteral("O");
    s.CodigoCuenta = kCuenta;
    s.NombreCuenta = QStringLiteral("CLIENTE#UNO");
    s.CodigoOrigenDocumento = QStringLiteral("CL");
    // Mode 5 matches the start-up arguments. modoInicioUnoAbreLaVista changes it to 1 for its own
    // check.
    s.ModoInicio = 5;
    s.ModoInicioDocumentos = 0;
    archivo_ = std::make_unique<QTemporaryDir>();
    QVERIFY(archivo_->isValid());
    // The HTML viewer script loops until this file exists. Removing it makes that viewer wait
    // again in every test that opens a web page.
    QFile::remove(escritorio_.filePath(QStringLiteral("cerrar")));
    // The fixture runs after the new archive folder exists, because the paths it stores and the
    // files it writes are built from raiz().
    crearFixture();
    presentador_->Limpiar();
}

void TestCuentas::cleanup()
{
    // anadirEnFilaDeGrupo installs a chooser hook that captures its locals by reference. Clearing
    // it here keeps later tests from reaching those locals.
    TFormSeleccionCarpetas::Ejecutor() = nullptr;
    // Puts back the reference slots that the search and add buttons fill, so slot checks in the
    // next test see only their own values.
    DatosDocumentoReferencia() = QStringList(kSlotsDocumentoReferencia);
    // The browser window can survive between tests inside the main window. Its timer is stopped
    // before all forms are removed, so it cannot fire on a later test.
    if (principal_->FormMantenimientoDocumentos)
        principal_->FormMantenimientoDocumentos->Timer1->stop();
    // Removes every form from the container and then destroys the ones scheduled for deletion, so
    // each test starts with no active form.
    contenedor().QuitarTodos();
    BorrarPendientes();
    Datos().EsperandoVisor = false;
    // On failure, prints the text of the first unexpected warning followed by the title of its
    // input prompt.
    QVERIFY2(presentador_->inesperadas.isEmpty(),
             qPrintable(presentador_->inesperadas.isEmpty()
                            ? QString()
                            : presentador_->inesperadas.first().aviso.Texto +
                                  presentador_->inesperadas.first().entrada.Titulo));
    QCOMPARE(presentador_->Pendientes(), 0);
    presentador_->Limpiar();
    // Deletes the per-test archive folder together with any version copies the viewers made.
    archivo_.reset();
}

// Clears the wizard callback, then destroys the objects in reverse order of creation: the main
// window before the data modules, and TDatos before the session it refers to.
void TestCuentas::cleanupTestCase()
{
    EstablecerMostrarPaginaAsistente({});
    principal_.reset();
    informes_.reset();
    datos_.reset();
    sesion_.reset();
    presentador_.reset();
    entorno_.reset();
}

void TestCuentas::crearLinea(int id, int tipo, const QString& contenedora,
                             const QString& subcarpeta)
{
    Ejecutar(base(),
             QStringLiteral("INSERT INTO LINEASTIPODOCUMENTOS (IDLINEASTIPODOCUMENTOS, "
                            "ID_TIPOSDOCUMENTOS, CARPETACONTENEDORA, SUBCARPETA) VALUES (:ID, "
                            ":TIPO, :CONTENEDORA, :SUBCARPETA)"),
             {id, tipo, contenedora, subcarpeta.isEmpty() ? QVariant() : QVariant(subcarpeta)});
}

void TestCuentas::crearDocumento(const Documento& d)
{
    Ejecutar(base(),
             QStringLiteral(
                 "INSERT INTO DOCUMENTOS (IDDOCUMENTOS, NUMERO_REGISTRO, ID_LINEATIPODOCUMENTO, "
                 "NOMBRE_FICHERO, TIPO_FICHERO, FECHAALTA, USUARIOALTA, ID_EMPRESAADMINISTRADOR, "
                 "PROGRAMAORIGEN, TITULO_FICHERO, VERSION_DOCUMENTO, ORIGEN_DOCUMENTO, "
                 "FECHA_DOCUMENTO, CUENTA, NOMBRECUENTA, RUTAFICHERO_SERVIDOR, OBSERVACIONES, NIF) "
                 "VALUES (:ID, :NUMERO, :LINEA, :NOMBRE, :TIPO, :FECHAALTA, :USUARIO, :EMPRESA, "
                 ":PROGRAMA, :TITULO, :VERSION, :ORIGEN, :FECHA, :CUENTA, :NOMBRECUENTA, :RUTA, "
                 ":NOTAS, :NIF)"),
             {d.id, d.id, d.linea,
              d.nombre.isEmpty() ? QStringLiteral("f%1_1.pdf").arg(d.id) : d.nombre, d.tipo,
              QDateTime(QDate(2024, 6, 1), QTime(9, 0)), QStringLiteral("ana"), d.empresa,
              d.programa, d.titulo, 1, d.origen,
              d.fecha.isValid() ? QVariant(d.fecha.startOfDay()) : QVariant(), d.cuenta,
              QStringLiteral("CLIENTE UNO"), d.ruta.isEmpty() ? rutaDe(d.id) : d.ruta,
              d.notas.isEmpty() ? QVariant() : QVariant(d.notas), QStringLiteral("B1234567")});
}

// VENTAS: FACTURAS/2024 (11) and ALBARANES (12). The account's documents of
// the company and commercial program: FV twice (one with ";" in its title and
// 150 characters of notes), FX, AP, OT, EX and two without origin; then one of
// another company with the same file name, one of the accounting program and
// one of another account. The FACTURAS/2024 line is the default folder of
// sales invoices.
void TestCuentas::crearFixture()
{
    // Clears the tables, with the association table before the documents and the lines before
    // their types. This keeps the same ids reusable in every test.
    for (const char* tabla :
         {"DOCUMENTOSASOCIADOS", "DOCUMENTOS", "LINEASTIPODOCUMENTOS", "TIPOSDOCUMENTOS",
          "HISTORICODOCUMENTOS", "PREFERENCIAS", "DATOSPLATAFORMACLIENTES"})
        Ejecutar(base(), QStringLiteral("DELETE FROM ") + QLatin1String(tabla));
    // Type 1 has its shared folder at the archive root, so the paths of its lines are
    // root/VENTAS/<container>/<subfolder>.
    Ejecutar(base(),
             QStringLiteral("INSERT INTO TIPOSDOCUMENTOS (IDTIPOSDOCUMENTOS, CODIGO, NOMBRE, "
                            "RUTACARPETACOMPARTIDA) VALUES (1, '0001', 'VENTAS', :RUTA)"),
             {raiz()});
    crearLinea(11, 1, QStringLiteral("FACTURAS"), QStringLiteral("2024"));
    crearLinea(12, 1, QStringLiteral("ALBARANES"), QString());
    const QString albaranes = QStringLiteral("VENTAS/ALBARANES");
    // Ids 100 to 110 in the order the overview comment describes. 100 is company 2, 109 program
    // "R", 110 account 430000002. 107 has neither origin nor date. 108 is a text file (type "T")
    // under ALBARANES.
    const QList<Documento> documentos{
        {100, QStringLiteral("FV"), QDate(2024, 2, 1), QStringLiteral("Factura A"), 11, 2,
         QStringLiteral("O"), kCuenta, QStringLiteral("f101_1.pdf"),
         rutaDe(100, QStringLiteral("OTRA"))},
        {101, QStringLiteral("FV"), QDate(2024, 3, 1), QStringLiteral("Factura A")},
        {102, QStringLiteral("FV"), QDate(2024, 5, 1), QStringLiteral("Factura B; segunda"), 11, 1,
         QStringLiteral("O"), kCuenta, QString(), QString(), Notas150()},
        {103, QStringLiteral("FX"), QDate(2024, 4, 1), QStringLiteral("E-factura")},
        {104, QStringLiteral("AP"), QDate(2024, 4, 2), QStringLiteral("Apunte"), 12},
        {105, QStringLiteral("OT"), QDate(2024, 4, 3), QStringLiteral("Otro"), 12},
        {106, QStringLiteral("EX"), QDate(2024, 4, 4), QStringLiteral("Expediente"), 12},
        {107, QVariant(), QDate(), QStringLiteral("Sin fecha"), 12},
        {108, QVariant(), QDate(2024, 1, 10), QStringLiteral("Nota"), 12, 1, QStringLiteral("O"),
         kCuenta, QStringLiteral("f108_1.txt"), rutaDe(108, albaranes, QStringLiteral("txt")),
         QString(), QStringLiteral("T")},
        {109, QStringLiteral("FV"), QDate(2024, 6, 1), QStringLiteral("Del otro programa"), 11, 1,
         QStringLiteral("R")},
        {110, QStringLiteral("FV"), QDate(2024, 6, 1), QStringLiteral("De otra cuenta"), 11, 1,
         QStringLiteral("O"), QStringLiteral("430000002")},
    };
    for (const Documento& d : documentos)
        crearDocumento(d);
    // Only documents 100 to 103 get a PDF on disk, and 108 a text file. Documents 104 to 107 have
    // none, which ficheroInexistenteSeAvisa relies on, while ultimaFilaElegidaTrasCargar writes
    // 105's file itself.
    for (int id : {100, 101, 102, 103})
        EscribirFichero(id == 100 ? rutaDe(100, QStringLiteral("OTRA")) : rutaDe(id),
                        "%PDF-1.4 documento " + QByteArray::number(id));
    EscribirFichero(rutaDe(108, albaranes, QStringLiteral("txt")), "nota original\n");

    Ejecutar(base(),
             QStringLiteral("INSERT INTO PREFERENCIAS (IDPREFERENCIAS, ID_EMPRESAADMINISTRADOR, "
                            "PROGRAMA_ORIGEN, VFA_ID_TIPOSDOCUMENTOS, VFA_NOMBRE, "
                            "VFA_CARPETACONTENEDORA, VFA_SUBCARPETA, VFA_ID_LINEASTIPODOCUMENTOS) "
                            "VALUES (1, 1, 'O', 1, 'VENTAS', 'FACTURAS', '2024', 11)"));
    // The preferences dataset is closed and reopened for company 1, so it reads the row just
    // inserted.
    TkvIBDataSet& p = *Datos().tPreferencias;
    p.close();
    p.setParam(QStringLiteral("ParIdEmpresaAdministrador"), 1);
    p.open();
}

// Builds a window that is never shown and loads its list directly, without the show timer. The
// tests check the tree right after this returns.
std::unique_ptr<TFormDatosDeCuentas> TestCuentas::cargada()
{
    auto ventana = std::make_unique<TFormDatosDeCuentas>();
    ventana->CargarDocumentosCuenta();
    return ventana;
}

// Counts history rows with either view operation code for one document. In abreElDocumentoDeSuFila
// the viewer that edits the file produces "DM".
int TestCuentas::vistas(int id)
{
    return Valor(base(),
                 QStringLiteral("SELECT COUNT(*) FROM HISTORICODOCUMENTOS WHERE ID_DOCUMENTO = :ID "
                                "AND TIPOOPERACION IN ('DC', 'DM')"),
                 {id})
        .toInt();
}

int TestCuentas::version(int id)
{
    return Valor(
               base(),
               QStringLiteral("SELECT VERSION_DOCUMENTO FROM DOCUMENTOS WHERE IDDOCUMENTOS = :ID"),
               {id})
        .toInt();
}

// ---- the rules -------------------------------------------------------------

void TestCuentas::titulosDeGrupo_data()
{
    // The caption is chosen by exact, case-sensitive code. "fv" and the empty code both fall to
    // SIN ESPECIFICAR, and every caption keeps three leading spaces.
    QTest::addColumn<QString>("codigo");
    QTest::addColumn<QString>("titulo");
    QTest::newRow("CL") << "CL"
                        << "   CLIENTES";
    QTest::newRow("MA") << "MA"
                        << "   MANDATOS_COBRO";
    QTest::newRow("FV") << "FV"
                        << "   FACTURAS DE VENTA";
    QTest::newRow("FX") << "FX"
                        << "   E-FACTURAS DE VENTA";
    QTest::newRow("FY") << "FY"
                        << "   E-FACTURAS DE COMPRA";
    QTest::newRow("XX") << "XX"
                        << "   OTROS";
    QTest::newRow("ST") << "ST"
                        << "   SAT";
    QTest::newRow("AP") << "AP"
                        << "   SIN ESPECIFICAR";
    QTest::newRow("lower case") << "fv"
                                << "   SIN ESPECIFICAR";
    QTest::newRow("none") << ""
                          << "   SIN ESPECIFICAR";
}

void TestCuentas::titulosDeGrupo()
{
    QFETCH(QString, codigo);
    QFETCH(QString, titulo);
    QCOMPARE(TituloGrupoOrigen(codigo), titulo);
    // The group row appends the document count in brackets to the caption, for example "
    // FACTURAS DE VENTA - [12]".
    QCOMPARE(TextoGrupo(codigo, 12), titulo + QStringLiteral(" - [12]"));
}

void TestCuentas::nombresDeTipo_data()
{
    QTest::addColumn<QString>("letra");
    QTest::addColumn<QString>("nombre");
    QTest::newRow("P") << "P"
                       << "PDF";
    QTest::newRow("E") << "E"
                       << "EXCELL";
    QTest::newRow("B") << "B"
                       << "COMPRIMIDO BZ2";
    QTest::newRow("O") << "O"
                       << "MAIL OUTLOOK";
    QTest::newRow("H") << "H"
                       << "WEB";
    // Letters with no name, and the empty letter, both give an empty type column rather than an
    // error.
    QTest::newRow("unknown") << "Z"
                             << "";
    QTest::newRow("none") << ""
                          << "";
}

void TestCuentas::nombresDeTipo()
{
    QFETCH(QString, letra);
    QFETCH(QString, nombre);
    QCOMPARE(NombreTipoFichero(letra), nombre);
}

// ";" inside a value becomes ". " before the notes are cut to 100, so the
// columns never shift; a line break never splits the row.
void TestCuentas::filaDeDocumento()
{
    TDocumentoCuenta d;
    d.idLinea = 37;
    d.titulo = QStringLiteral("Uno;dos");
    d.tipo = QStringLiteral("W");
    d.fecha = QDateTime(QDate(2024, 2, 29), QTime(0, 0));
    d.observaciones = QStringLiteral("a;b\nc") + QString(200, QLatin1Char('x'));
    d.nombreFichero = QStringLiteral("uno;dos_1.docx");
    // The expected notes: "a;b\nc" becomes "a. b c" (";" to ". ", line break to a space), followed
    // by the x's, cut to 100 characters.
    const QString notas = (QStringLiteral("a. b c") + QString(200, QLatin1Char('x'))).left(100);
    QCOMPARE(TextoDocumento(d), QStringLiteral("  Uno. dos;WORD;29/02/2024;") + notas +
                                    QStringLiteral(";uno. dos_1.docx;37"));
    // Six fields however many separators the raw title, notes and file name contained.
    QCOMPARE(TextoDocumento(d).split(QLatin1Char(';')).size(), 6);

    // A time other than midnight adds hh:mm:ss after the date. At exactly midnight only the date
    // is shown.
    d.fecha = QDateTime(QDate(2024, 2, 29), QTime(13, 5, 9));
    QCOMPARE(TextoDocumento(d).split(QLatin1Char(';')).at(2),
             QStringLiteral("29/02/2024 13:05:09"));
    // A null date leaves the third field empty without shifting the others.
    d.fecha = QVariant();
    QCOMPARE(TextoDocumento(d).split(QLatin1Char(';')).at(2), QString());
}

void TestCuentas::gruposSinDocumentos()
{
    // An empty list still gives one group: the unnamed origin with a count of 0.
    const QList<TGrupoCuenta> grupos = AgruparDocumentos({});
    QCOMPARE(grupos.size(), 1);
    QCOMPARE(grupos[0].texto, QStringLiteral("   SIN ESPECIFICAR - [0]"));
    QVERIFY(grupos[0].documentos.isEmpty());
}

void TestCuentas::contraseniaNoRevelaSuLargo()
{
    // Every non-empty password maps to the same non-empty mask, so neither length nor characters
    // show. Only the empty password gives an empty label.
    const QString corta = MascaraContrasenia(QStringLiteral("a"));
    QVERIFY(!corta.isEmpty());
    QCOMPARE(MascaraContrasenia(QStringLiteral("una contraseña bastante larga")), corta);
    QCOMPARE(MascaraContrasenia(QStringLiteral("12345678")), corta);
    QVERIFY(!corta.contains(QLatin1Char('a')));
    QCOMPARE(MascaraContrasenia(QString()), QString());
}

// ---- the list --------------------------------------------------------------

// By origin code (none first), newest date first inside a group; AP, OT and
// EX each a group of their own although they share a caption; nothing of
// another company, program or account.
void TestCuentas::gruposOrdenYCuentas()
{
    // Tracing the fixture: 100, 109 and 110 are dropped. The groups come out as none, AP, EX, FV,
    // FX, OT. Inside "none", 108 (dated) precedes 107 (no date). Inside FV, 102 (May) precedes 101
    // (March).
    auto ventana = cargada();
    // Expected notes for 102: the 150 characters with each ";" turned into ". ", then cut to 100.
    const QString notas = Notas150().replace(QStringLiteral(";"), QStringLiteral(". ")).left(100);
    // "Factura B; segunda" shows two spaces after the dot, because ";" becomes ". " ahead of the
    // title's own space. Type "T" of 108 is shown as TEXTO.
    const QStringList esperados{
        QStringLiteral("   SIN ESPECIFICAR - [2]"),
        QStringLiteral("  Nota;TEXTO;10/01/2024;;f108_1.txt;12"),
        QStringLiteral("  Sin fecha;PDF;;;f107_1.pdf;12"),
        QStringLiteral("   SIN ESPECIFICAR - [1]"),
        QStringLiteral("  Apunte;PDF;02/04/2024;;f104_1.pdf;12"),
        QStringLiteral("   SIN ESPECIFICAR - [1]"),
        QStringLiteral("  Expediente;PDF;04/04/2024;;f106_1.pdf;12"),
        QStringLiteral("   FACTURAS DE VENTA - [2]"),
        QStringLiteral("  Factura B.  segunda;PDF;01/05/2024;") + notas +
            QStringLiteral(";f102_1.pdf;11"),
        QStringLiteral("  Factura A;PDF;01/03/2024;;f101_1.pdf;11"),
        QStringLiteral("   E-FACTURAS DE VENTA - [1]"),
        QStringLiteral("  E-factura;PDF;01/04/2024;;f103_1.pdf;11"),
        QStringLiteral("   SIN ESPECIFICAR - [1]"),
        QStringLiteral("  Otro;PDF;03/04/2024;;f105_1.pdf;12"),
    };
    QCOMPARE(TextosArbol(*ventana->HTMLTreeListBalance), esperados);
    // Grupos() follows the tree order, so index 1 is AP, 2 EX, 3 FV, 4 FX and 5 OT, although three
    // of them share the same caption.
    QCOMPARE(ventana->Grupos().at(1).origen, QStringLiteral("AP"));
    QCOMPARE(ventana->Grupos().at(2).origen, QStringLiteral("EX"));
    QCOMPARE(ventana->Grupos().at(5).origen, QStringLiteral("OT"));
    // Every row knows its document.
    QVERIFY(ventana->SeleccionarDocumento(101));
    QCOMPARE(ventana->IdDocumentoSeleccionado(), 101);
    QCOMPARE(ventana->OrigenSeleccionado(), QStringLiteral("FV"));
    // Document 100 belongs to another company and has no row, so selecting it fails.
    QVERIFY(!ventana->SeleccionarDocumento(100));
    // Group 3 is the sales-invoice group. A selected group row reports document id 0.
    QVERIFY(ventana->SeleccionarGrupo(3));
    QCOMPARE(ventana->IdDocumentoSeleccionado(), 0);
    QVERIFY(!ventana->Cargando());
    // After a complete load the window is no longer loading and its query is closed.
    QVERIFY(!ventana->qDocumentosCuenta->isActive());
}

void TestCuentas::cuentaSinDocumentos()
{
    // An account with no documents gives the same single empty group that AgruparDocumentos
    // returns for an empty list.
    Sesion().CodigoCuenta = QStringLiteral("430009999");
    auto ventana = cargada();
    QCOMPARE(TextosArbol(*ventana->HTMLTreeListBalance),
             QStringList{QStringLiteral("   SIN ESPECIFICAR - [0]")});
}

void TestCuentas::datosDePlataforma()
{
    Ejecutar(base(),
             QStringLiteral("INSERT INTO DATOSPLATAFORMACLIENTES (IDCLIENTE, "
                            "CODIGOCLIENTE, NOMBRECLIENTE, USUARIOPLATAFORMA, "
                            "CONTRASENIAPLATAFORMA) VALUES (1, :CUENTA, 'CLIENTE UNO', "
                            "'web.cliente', 'secreta')"),
             {kCuenta});
    auto ventana = cargada();
    // The platform user is shown as stored, while the password label holds only the mask.
    QCOMPARE(ventana->LabelUsuarioPlataforma->text(), QStringLiteral("web.cliente"));
    QCOMPARE(ventana->LabelContraseniaPlataforma->text(),
             MascaraContrasenia(QStringLiteral("secreta")));

    // Reloading for an account without platform data empties both labels instead of keeping the
    // previous account's values.
    Sesion().CodigoCuenta = QStringLiteral("430009999");
    ventana->CargarDocumentosCuenta();
    QCOMPARE(ventana->LabelUsuarioPlataforma->text(), QString());
    QCOMPARE(ventana->LabelContraseniaPlataforma->text(), QString());
}

// The opener's title and account name; every show sets the documents' start
// mode; the list is read once, after the first show.
void TestCuentas::abreConTituloYCargaTrasMostrarse()
{
    // Opening goes through the main window, which makes the view the container's active form.
    principal_->AbrirDatosDeCuentas();
    QPointer<TFormDatosDeCuentas> ventana = principal_->FormDatosDeCuentas;
    QVERIFY(ventana);
    QCOMPARE(contenedor().FormularioActivo(), ventana.data());
    QCOMPARE(ventana->windowTitle(), QStringLiteral("  Datos de Cuentas"));
    // The session's account name is replaced by "CLIENTE UNO", the name read from the database,
    // rather than the "CLIENTE#UNO" set in init.
    QCOMPARE(Sesion().NombreCuenta, QStringLiteral("CLIENTE UNO"));
    QCOMPARE(ventana->fcLabelTitulo->text(), QStringLiteral("CUENTA:  430000001 - CLIENTE UNO"));
    QCOMPARE(Sesion().ModoInicioDocumentos, 1);
    // The list is not read while the window opens. A 1000 ms timer starts the load, and
    // QTRY_VERIFY waits up to 20 seconds for it to finish.
    QVERIFY(ventana->Timer1->isActive());
    QCOMPARE(ventana->Timer1->interval(), 1000);
    QTRY_VERIFY_WITH_TIMEOUT(!ventana->Grupos().isEmpty() && !ventana->Cargando(), 20000);
    // Six groups, as traced in gruposOrdenYCuentas.
    QCOMPARE(ventana->Grupos().size(), 6);
    QVERIFY(ventana->HTMLTreeListBalance->isVisible());
    QVERIFY(!ventana->PanelBarra->isVisible());
    // Every heading whole ("  Tipo Fichero" does not fit its 80 pixels).
    const QHeaderView* cabecera = ventana->HTMLTreeListBalance->header();
    // No section may be narrower than its size hint, so no heading is elided.
    for (int i = 0; i < cabecera->count(); ++i)
        QVERIFY2(cabecera->sectionSize(i) >= cabecera->sectionSizeHint(i),
                 qPrintable(QString::number(i)));

    // Another window in front, then back: the tree is kept as it was.
    principal_->AbrirMantenimientoDocumentos(0, 0, false);
    // The documents' start mode and a stored row are both changed while another window is in
    // front. The return then shows the mode set again and the tree left untouched.
    Sesion().ModoInicioDocumentos = 0;
    Ejecutar(base(), QStringLiteral("DELETE FROM DOCUMENTOS WHERE IDDOCUMENTOS = 101"));
    principal_->AbrirDatosDeCuentas();
    QCOMPARE(contenedor().FormularioActivo(), ventana.data());
    QCOMPARE(Sesion().ModoInicioDocumentos, 1);
    QVERIFY(!ventana->Timer1->isActive());
    QVERIFY(!ventana->Cargando());
    // FV still lists two documents although 101 was deleted, proving the second show neither
    // restarted the timer nor reloaded.
    QCOMPARE(ventana->Grupos().at(3).documentos.size(), 2);
}

void TestCuentas::modoInicioUnoAbreLaVista()
{
    // Start mode 1 makes FormShow open the account view itself, with the same title as when it is
    // opened by hand.
    Sesion().ModoInicio = 1;
    principal_->FormShow();
    QVERIFY(principal_->FormDatosDeCuentas);
    QCOMPARE(contenedor().FormularioActivo(), principal_->FormDatosDeCuentas.data());
    QCOMPARE(principal_->FormDatosDeCuentas->fcLabelTitulo->text(),
             QStringLiteral("CUENTA:  430000001 - CLIENTE UNO"));
}

// ---- opening a document ----------------------------------------------------

void TestCuentas::claves_data()
{
    QTest::addColumn<QString>("lectura");
    QTest::addColumn<QString>("escritura");
    QTest::addColumn<QString>("respuesta");
    // The title of the prompt expected. e is asked whenever a write key exists; l only when the
    // read key is the sole key.
    QTest::addColumn<QString>("pregunta"); // empty: none asked
    QTest::addColumn<bool>("abre");
    QTest::addColumn<int>("escribible"); // after: 1 writable, 0 read-only

    const QString e = QStringLiteral("Necesita Clave de Escritura");
    const QString l = QStringLiteral("Necesita Clave de Lectura");
    // Only the write key is asked when there are both.
    QTest::newRow("both, right") << "lee"
                                 << "esc"
                                 << "esc" << e << true << 1;
    // With both keys, the read key given at the write prompt is refused, and the file stays
    // read-only as it started.
    QTest::newRow("both, the read key") << "lee"
                                        << "esc"
                                        << "lee" << e << false << 0;
    QTest::newRow("both, wrong") << "lee"
                                 << "esc"
                                 << "x" << e << false << 0;
    QTest::newRow("both, cancelled") << "lee"
                                     << "esc" << kCancelada << e << false << 0;
    QTest::newRow("write, right") << ""
                                  << "esc"
                                  << "esc" << e << true << 1;
    // "ESC" against "esc" is refused, so key comparison is case-sensitive.
    QTest::newRow("write, wrong") << ""
                                  << "esc"
                                  << "ESC" << e << false << 0;
    QTest::newRow("write, cancelled") << ""
                                      << "esc" << kCancelada << e << false << 0;
    QTest::newRow("read, right") << "lee"
                                 << ""
                                 << "lee" << l << true << 0;
    // The read key alone opens the document, but the file, writable beforehand, ends read-only. A
    // refusal leaves it writable (1).
    QTest::newRow("read, wrong") << "lee"
                                 << ""
                                 << "x" << l << false << 1;
    QTest::newRow("read, cancelled") << "lee"
                                     << "" << kCancelada << l << false << 1;
    // With no keys nothing is asked, the document opens and the file stays writable.
    QTest::newRow("none") << ""
                          << ""
                          << "" << QString() << true << 1;
}

// The folder line's keys through the one shared check; a refusal is told
// and nothing is opened or recorded. A file behind a write key starts
// read-only, any other writable, so that the attribute shows what was done.
void TestCuentas::claves()
{
    QFETCH(QString, lectura);
    QFETCH(QString, escritura);
    QFETCH(QString, respuesta);
    QFETCH(QString, pregunta);
    QFETCH(bool, abre);
    QFETCH(int, escribible);
    Ejecutar(base(),
             QStringLiteral("UPDATE LINEASTIPODOCUMENTOS SET CLAVE_LECTURA = :L, CLAVE_ESCRITURA "
                            "= :E WHERE IDLINEASTIPODOCUMENTOS = 11"),
             {lectura.isEmpty() ? QVariant() : QVariant(lectura),
              escritura.isEmpty() ? QVariant() : QVariant(escritura)});
    const QString fichero = rutaDe(101);
    const QFile::Permissions escritura_ = QFile::WriteOwner | QFile::WriteUser;
    const QFile::Permissions base_ = QFile::ReadOwner | QFile::ReadUser;
    QFile::setPermissions(fichero, escritura.isEmpty() ? base_ | escritura_ : base_);
    auto ventana = cargada();
    QVERIFY(ventana->SeleccionarDocumento(101));
    // An answer is queued only when a prompt is expected. A cancelled prompt is an empty optional.
    if (!pregunta.isEmpty())
        presentador_->ResponderTexto(Tipo::Entrada, respuesta == kCancelada
                                                        ? std::optional<QString>()
                                                        : std::optional<QString>(respuesta));
    ventana->BotonAbrirDocumento->click();

    const auto entradas = presentador_->De(Tipo::Entrada);
    QCOMPARE(entradas.size(), pregunta.isEmpty() ? 0 : 1);
    if (!pregunta.isEmpty())
        QCOMPARE(entradas[0].entrada.Titulo, pregunta);
    const auto avisos = presentador_->De(Tipo::Aviso);
    // A wrong key gets one warning containing "Clave incorrecta". A cancelled prompt gets none.
    const bool avisa = !abre && respuesta != kCancelada;
    QCOMPARE(avisos.size(), avisa ? 1 : 0);
    if (avisa)
        QVERIFY2(avisos[0].aviso.Texto.contains(QStringLiteral("Clave incorrecta")),
                 qPrintable(avisos[0].aviso.Texto));
    // A history row is written only when the document is really opened.
    QCOMPARE(vistas(101), abre ? 1 : 0);
    QCOMPARE(bool(QFile::permissions(fichero) & QFile::WriteOwner), escribible == 1);
    // The last document path is set even when the key is refused.
    QCOMPARE(ventana->RutaUltimoDocumento, fichero);
    // Gives the file read and write permission back, whatever the row left it with.
    QFile::setPermissions(fichero, base_ | escritura_);
}

// The row's own document: not the other company's of the same name, not the
// row tDocumentos holds; its history row and version, and nobody else's.
void TestCuentas::abreElDocumentoDeSuFila()
{
    auto ventana = cargada();
    // Moves the shared document dataset to 102, so the open below must use the id of its own row,
    // not that dataset's current record.
    AbrirDocumentos(Datos(), 102);
    QVERIFY(ventana->SeleccionarDocumento(101));
    ventana->AbrirDocumento();
    QCOMPARE(Datos().RutaFicheroActual, rutaDe(101));
    QCOMPARE(vistas(101), 1);
    // Document 100 has the same file name, f101_1.pdf, under another company. It must get no
    // history row.
    QCOMPARE(vistas(100), 0);
    QCOMPARE(vistas(102), 0);

    // A viewer that changes the file: the version copy and the raised
    // version are the viewed document's.
    const QString nota = rutaDe(108, QStringLiteral("VENTAS/ALBARANES"), QStringLiteral("txt"));
    // Document 108 opens in the viewer that appends a line after 0.05 seconds. The open records
    // "DM", keeps the earlier content at path + ".1" and raises the version from 1 to 2.
    QVERIFY(ventana->SeleccionarDocumento(108));
    ventana->AbrirDocumento();
    const auto filas =
        Filas(base(), QStringLiteral("SELECT ID_DOCUMENTO, TIPOOPERACION, RUTADOCUMENTOVERSION "
                                     "FROM HISTORICODOCUMENTOS WHERE ID_DOCUMENTO = 108"));
    QCOMPARE(filas.size(), 1);
    QCOMPARE(filas[0][1].toString(), QStringLiteral("DM"));
    QCOMPARE(filas[0][2].toString(), nota + QStringLiteral(".1"));
    QVERIFY(QFileInfo::exists(nota + QStringLiteral(".1")));
    QCOMPARE(version(108), 2);
    // The version of 102, the dataset's current record, stays at 1.
    QCOMPARE(version(102), 1);
    QVERIFY(presentador_->llamadas.isEmpty());
}

void TestCuentas::ficheroInexistenteSeAvisa()
{
    auto ventana = cargada();
    // Document 104 has a row but no file on disk. The warning names the missing path, and no
    // history is written.
    QVERIFY(ventana->SeleccionarDocumento(104));
    ventana->BotonAbrirDocumento->click();
    const auto avisos = presentador_->De(Tipo::Aviso);
    QCOMPARE(avisos.size(), 1);
    QVERIFY2(avisos[0].aviso.Texto.contains(rutaDe(104)), qPrintable(avisos[0].aviso.Texto));
    QCOMPARE(vistas(104), 0);
    // The viewer-waiting flag is never raised when there is nothing to open.
    QVERIFY(!Datos().EsperandoVisor);
}

void TestCuentas::documentoEliminadoSeAvisa()
{
    auto ventana = cargada();
    // The row stays in the loaded tree after its database record is deleted. Each of the three
    // buttons must then warn "ya no existe" on its own.
    Ejecutar(base(), QStringLiteral("DELETE FROM DOCUMENTOS WHERE IDDOCUMENTOS = 101"));
    QVERIFY(ventana->SeleccionarDocumento(101));
    for (QPushButton* boton : {ventana->BotonAbrirDocumento, ventana->BotonBusquedaTotal,
                               ventana->BotonAnadirDocumento}) {
        presentador_->Limpiar();
        boton->click();
        const auto avisos = presentador_->De(Tipo::Aviso);
        QCOMPARE(avisos.size(), 1);
        QVERIFY2(avisos[0].aviso.Texto.contains(QStringLiteral("ya no existe")),
                 qPrintable(avisos[0].aviso.Texto));
    }
    // None of the buttons opened a form after the warning.
    QCOMPARE(contenedor().FormularioActivo(), nullptr);
    QCOMPARE(vistas(100), 0);
}

void TestCuentas::esperandoVisorNoAbreOtro()
{
    auto ventana = cargada();
    ventana->RutaUltimoDocumento = QStringLiteral("/archivo/primero.pdf");
    // While a viewer is still open, a second open only warns with the previous path and writes no
    // history.
    Datos().EsperandoVisor = true;
    QVERIFY(ventana->SeleccionarDocumento(101));
    ventana->AbrirDocumento();
    Datos().EsperandoVisor = false;
    const auto avisos = presentador_->De(Tipo::Aviso);
    QCOMPARE(avisos.size(), 1);
    QCOMPARE(avisos[0].aviso.Texto,
             QStringLiteral("\t\n\t\nAntes de visualizar otro documento debe cerrar el "
                            "Documento: \t\n/archivo/primero.pdf"));
    QCOMPARE(vistas(101), 0);
}

void TestCuentas::filaDeGrupoNoAbreNada()
{
    auto ventana = cargada();
    QVERIFY(ventana->SeleccionarGrupo(3));
    // The double-click signal is emitted by hand on the selected group row. Together with the two
    // buttons, it must reach no presenter call, no history and no form.
    ventana->HTMLTreeListBalance->itemDoubleClicked(ventana->HTMLTreeListBalance->currentItem(), 0);
    ventana->BotonAbrirDocumento->click();
    ventana->BotonBusquedaTotal->click();
    QVERIFY(presentador_->llamadas.isEmpty());
    QCOMPARE(Valor(base(), QStringLiteral("SELECT COUNT(*) FROM HISTORICODOCUMENTOS")).toInt(), 0);
    QCOMPARE(contenedor().FormularioActivo(), nullptr);
}

void TestCuentas::f6AbreElDocumento()
{
    principal_->AbrirDatosDeCuentas();
    TFormDatosDeCuentas& ventana = *principal_->FormDatosDeCuentas;
    ventana.CargarDocumentosCuenta();
    QVERIFY(ventana.SeleccionarDocumento(101));
    // The key press reaches the tree only when the main window is active and the tree has focus.
    principal_->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(principal_.get()));
    ventana.HTMLTreeListBalance->setFocus();
    // F6 on the tree opens the selected document exactly as the open button does.
    QTest::keyClick(ventana.HTMLTreeListBalance, Qt::Key_F6);
    QCOMPARE(vistas(101), 1);
}

// After the load the last row added is the selected one: F6 and " Añadir
// Documento" pressed at once act on that document.
void TestCuentas::ultimaFilaElegidaTrasCargar()
{
    // Document 105 has no file in the fixture, so one is written at its stored path to let F6 open
    // it.
    EscribirFichero(Valor(base(), QStringLiteral("SELECT RUTAFICHERO_SERVIDOR FROM DOCUMENTOS "
                                                 "WHERE IDDOCUMENTOS = 105"))
                        .toString(),
                    "%PDF-1.4 documento 105");
    principal_->AbrirDatosDeCuentas();
    TFormDatosDeCuentas& ventana = *principal_->FormDatosDeCuentas;
    ventana.CargarDocumentosCuenta();
    // 105 ("Otro") is the only row of the OT group, the last group, so it is the last row added
    // and is left selected.
    QCOMPARE(ventana.IdDocumentoSeleccionado(), 105);
    principal_->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(principal_.get()));
    ventana.HTMLTreeListBalance->setFocus();
    QTest::keyClick(ventana.HTMLTreeListBalance, Qt::Key_F6);
    QCOMPARE(vistas(105), 1);
    ventana.BotonAnadirDocumento->click();
    // Slot 10 of the reference data carries the selected document's id to the browser.
    QCOMPARE(DatosDocumentoReferencia().at(10), QStringLiteral("105"));
}

// The window closed while its document is still shown: the view is recorded
// for that document once the viewer ends, and nothing touches the window.
void TestCuentas::cerrarMientrasSeEsperaAlVisor()
{
    // An HTML file is opened by the script that waits for "cerrar", so the open call keeps running
    // its own event loop until the test lets the viewer exit.
    const QString pagina = raiz() + QStringLiteral("/VENTAS/FACTURAS/2024/f103_1.html");
    EscribirFichero(pagina, "<html></html>");
    Ejecutar(base(),
             QStringLiteral("UPDATE DOCUMENTOS SET RUTAFICHERO_SERVIDOR = :RUTA WHERE "
                            "IDDOCUMENTOS = 103"),
             {pagina});
    principal_->AbrirDatosDeCuentas();
    QPointer<TFormDatosDeCuentas> ventana = principal_->FormDatosDeCuentas;
    ventana->CargarDocumentosCuenta();
    QVERIFY(ventana->SeleccionarDocumento(103));
    bool esperando = false;
    // Runs inside that wait: it records the flag, closes the window, destroys it, and only then
    // lets the viewer end.
    QTimer::singleShot(0, this, [&] {
        esperando = Datos().EsperandoVisor;
        ventana->BotonCerrar->click();
        BorrarPendientes();
        EscribirFichero(escritorio_.filePath(QStringLiteral("cerrar")), "");
    });
    ventana->BotonAbrirDocumento->click();
    // The flag was up while the viewer ran. After the open returns it is down, and the window is
    // gone.
    QVERIFY(esperando);
    BorrarPendientes();
    QVERIFY(!ventana);
    QVERIFY(!Datos().EsperandoVisor);
    QCOMPARE(vistas(103), 1);
    QCOMPARE(contenedor().FormularioActivo(), nullptr);
    QVERIFY(presentador_->llamadas.isEmpty());
}

// The browser's view of an associated document records that document, not
// the one of the list row it hangs from.
void TestCuentas::navegadorVeElAsociado()
{
    // Document 101 gets 102 as an associated document. The browser's associated grid then lists
    // 102 under 101.
    Ejecutar(base(), QStringLiteral("INSERT INTO DOCUMENTOSASOCIADOS (ID_DOCUMENTO, "
                                    "ID_DOCUMENTOASOCIADO) VALUES (101, 102)"));
    TFormMantenimientoDocumentos navegador;
    navegador.InicializarFormulario();
    const QList<TNodoCarpeta> arbol = ConstruirArbolCarpetas(base());
    int nodo = -1;
    for (qsizetype i = 0; i < arbol.size(); ++i)
        if (arbol[i].texto == QStringLiteral("  2024;11"))
            nodo = int(i);
    QVERIFY(nodo >= 0);
    navegador.HTMLTreeListBalanceClick(nodo);
    // Places the browser's document on 101 and refreshes the associated grid for it. The
    // double-click below then opens 102.
    QVERIFY(Datos().qDocumentos->locate(QStringLiteral("IDDOCUMENTOS"), 101));
    navegador.kvDBEditIdDocumentoChange();
    navegador.kvDBGridAsociadosDblClick();
    QCOMPARE(vistas(102), 1);
    QCOMPARE(vistas(101), 0);
    QCOMPARE(Datos().RutaFicheroActual, rutaDe(102));
    // Gives 102's file back owner read and write permission after it was opened.
    QFile::setPermissions(rutaDe(102), QFile::ReadOwner | QFile::WriteOwner);
}

// ---- the browser -----------------------------------------------------------

void TestCuentas::busquedaTotalConSuDocumento()
{
    auto ventana = cargada();
    QVERIFY(ventana->SeleccionarDocumento(101));
    // The search sends the row's document to the browser through the reference slots: 0 title, 4
    // account, 5 tax id, 8 document date, 10 id.
    ventana->BotonBusquedaTotal->click();
    const QStringList referencia = DatosDocumentoReferencia();
    QCOMPARE(referencia.at(10), QStringLiteral("101"));
    QCOMPARE(referencia.at(0), QStringLiteral("Factura A"));
    QCOMPARE(referencia.at(4), kCuenta);
    QCOMPARE(referencia.at(5), QStringLiteral("B1234567"));
    QCOMPARE(referencia.at(8), QStringLiteral("01/03/2024"));
    TFormMantenimientoDocumentos* navegador = principal_->FormMantenimientoDocumentos;
    QVERIFY(navegador);
    QCOMPARE(contenedor().FormularioActivo(), navegador);
    QCOMPARE(navegador->ModoApertura, 2);
    QCOMPARE(navegador->IdLineaApertura, 0);
    QVERIFY(!navegador->Timer1->isActive());
}

// The record of the row's own document, in the history window; a document
// without history says so and opens nothing.
void TestCuentas::verFichaDeSuDocumento()
{
    auto ventana = cargada();
    // Document 101 has no history, since the fixture cleared the table, so viewing its record only
    // warns and opens no history window.
    QVERIFY(ventana->BotonVerFicha->isEnabled());
    QVERIFY(ventana->SeleccionarDocumento(101));
    ventana->BotonVerFicha->click();
    QVERIFY(!principal_->FormMantenimientoHistorico);
    const auto avisos = presentador_->De(Tipo::Aviso);
    QCOMPARE(avisos.size(), 1);
    QCOMPARE(avisos[0].aviso.Texto, TFormMantenimientoHistorico::AvisoSinHistorico());
    presentador_->Limpiar();

    // A history row for 104 lets the menu action open the history window positioned on that
    // document.
    Ejecutar(base(),
             QStringLiteral("INSERT INTO HISTORICODOCUMENTOS (IDHISTORICODOCUMENTOS, "
                            "ID_DOCUMENTO, FECHAMOVIMIENTO, USUARIO, TIPOOPERACION, "
                            "RUTADOCUMENTOVERSION, FECHACREACION, FECHAMODIFICACION, "
                            "FECHAULTIMOACCESO) VALUES (9001, 104, CURRENT_TIMESTAMP, 'SYSDBA', "
                            "'DN', :RUTA, CURRENT_TIMESTAMP, CURRENT_TIMESTAMP, "
                            "CURRENT_TIMESTAMP)"),
             {rutaDe(104)});
    QVERIFY(ventana->SeleccionarDocumento(104));
    ventana->MenuVerFicha->trigger();
    TFormMantenimientoHistorico* historico = principal_->FormMantenimientoHistorico;
    QVERIFY(historico);
    QCOMPARE(historico->IdDocumentoPosicionar, 104);
    QCOMPARE(contenedor().FormularioActivo(), historico);
}

void TestCuentas::anadirEnFilaDeDocumento()
{
    auto ventana = cargada();
    QVERIFY(ventana->SeleccionarDocumento(104));
    ventana->BotonAnadirDocumento->click();
    QCOMPARE(DatosDocumentoReferencia().at(10), QStringLiteral("104"));
    TFormMantenimientoDocumentos* navegador = principal_->FormMantenimientoDocumentos;
    QVERIFY(navegador);
    QCOMPARE(contenedor().FormularioActivo(), navegador);
    // Adding from a document row opens the browser in mode 1 on that document's own line, 12 for
    // 104 (ALBARANES), and sets the current folder to it.
    QCOMPARE(navegador->ModoApertura, 1);
    QCOMPARE(navegador->IdLineaApertura, 12);
    QCOMPARE(Datos().CarpetaActual.IdLineaActual, 12);
    QVERIFY(navegador->Timer1->isActive());
}

void TestCuentas::anadirEnFilaDeGrupo_data()
{
    QTest::addColumn<int>("grupo");
    QTest::addColumn<QString>("eleccion"); // the node the user picks; empty: none
    QTest::addColumn<bool>("seMuestra");
    QTest::addColumn<int>("linea"); // 0: nothing is filed
    QTest::newRow("sales invoices: their default folder") << 3 << QString() << false << 11;
    QTest::newRow("no default: the user's folder") << 1 << "  ALBARANES;12" << true << 12;
    QTest::newRow("no default, no origin: the user's folder") << 0 << "  2024;11" << true << 11;
    QTest::newRow("no default, nothing chosen") << 5 << QString() << true << 0;
}

// The group's origin decides the folder as the chooser finds it; never line
// 0, and the session's own origin code is what the filing then uses.
void TestCuentas::anadirEnFilaDeGrupo()
{
    QFETCH(int, grupo);
    QFETCH(QString, eleccion);
    QFETCH(bool, seMuestra);
    QFETCH(int, linea);
    bool mostrado = false;
    QString origenEnElSelector;
    // Stands in for running the folder chooser. It records the session's origin code while the
    // chooser is up and double-clicks the node whose text equals eleccion.
    TFormSeleccionCarpetas::Ejecutor() = [&](TFormSeleccionCarpetas& selector) {
        mostrado = true;
        origenEnElSelector = Sesion().CodigoOrigenDocumento;
        for (qsizetype i = 0; i < selector.Arbol().size(); ++i)
            if (!eleccion.isEmpty() && selector.Arbol()[i].texto == eleccion)
                selector.HTMLTreeListBalanceDblClick(int(i));
    };
    auto ventana = cargada();
    QVERIFY(ventana->SeleccionarGrupo(grupo));
    const QString origen = ventana->OrigenSeleccionado();
    ventana->BotonAnadirDocumento->click();
    QCOMPARE(mostrado, seMuestra);
    if (seMuestra)
        QCOMPARE(origenEnElSelector, origen);
    // Whatever origin the chooser saw, the session is back to "CL" afterwards.
    QCOMPARE(Sesion().CodigoOrigenDocumento, QStringLiteral("CL"));
    TFormMantenimientoDocumentos* navegador = principal_->FormMantenimientoDocumentos;
    // Nothing chosen: no line, so no form becomes active.
    if (linea == 0) {
        QCOMPARE(contenedor().FormularioActivo(), nullptr);
        return;
    }
    QVERIFY(navegador);
    QCOMPARE(contenedor().FormularioActivo(), navegador);
    QCOMPARE(navegador->ModoApertura, 1);
    QCOMPARE(navegador->IdLineaApertura, linea);
    QCOMPARE(Datos().CarpetaActual.IdLineaActual, linea);
    QVERIFY(navegador->Timer1->isActive());
}

// ---- the load --------------------------------------------------------------

// A row per turn of the event loop: meanwhile the bar moves, the tree is
// hidden and no action reaches a row; then the whole list is there.
void TestCuentas::cargaConElBucleDeEventos()
{
    TFormDatosDeCuentas ventana;
    // One row per step makes the load last several turns of the event loop. Timer1Timer starts it
    // at once instead of after the show's 1000 ms.
    ventana.FilasPorPaso = 1;
    ventana.show();
    ventana.Timer1Timer();
    QVERIFY(ventana.Cargando());
    QVERIFY(ventana.BarraDeProgreso->Animated());
    QVERIFY(ventana.PanelBarra->isVisible());
    QVERIFY(!ventana.HTMLTreeListBalance->isVisible());
    QCOMPARE(ventana.BarraDeProgreso->Caption(), QStringLiteral("Cargando los Datos , espere ..."));
    QCOMPARE(ventana.BarraDeProgreso->BarCount(), 28);
    QCOMPARE(ventana.BarraDeProgreso->Interval(), 200);
    QCOMPARE(ventana.BarraDeProgreso->Process(), apFillLeft);
    // The bars' look: one orange (0x00BBGGRR 7321599: 255, 183, 111) towards blue, the
    // text black towards red, no lines between bars.
    QCOMPARE(ventana.BarraDeProgreso->BarColorOn(), QColor(255, 183, 111));
    QCOMPARE(ventana.BarraDeProgreso->BarColorOnEnd(), QColor(255, 183, 111));
    QCOMPARE(ventana.BarraDeProgreso->BarColorOff(), QColor(255, 183, 111));
    QCOMPARE(ventana.BarraDeProgreso->BarColorOffEnd(), QColor(Qt::blue));
    QCOMPARE(ventana.BarraDeProgreso->FontColorEnd(), QColor(Qt::red));
    QCOMPARE(ventana.BarraDeProgreso->BarSpacing(), 0);
    // The options are compared as integers, since they are a set of flags.
    QCOMPARE(int(ventana.BarraDeProgreso->Options()),
             int(doDrawText | doColorOnUseEnd | doColorOffUseEnd | doLineUseEnd | doFontUseEnd));
    QVERIFY(ventana.BarraDeProgreso->font().bold());
    QCOMPARE(ventana.BarraDeProgreso->font().pixelSize(), 13);
    // One turn of the loop adds one row of the 14, so the load is still running.
    QCoreApplication::processEvents();
    QVERIFY(ventana.Cargando());
    QCOMPARE(ventana.IdDocumentoSeleccionado(), 0);
    // The three actions, called directly, do nothing during the load: no presenter call, no form,
    // and the open button stays disabled.
    ventana.AbrirDocumento();
    ventana.AnadirDocumento();
    ventana.BusquedaTotal();
    QVERIFY(!ventana.BotonAbrirDocumento->isEnabled());
    QVERIFY(presentador_->llamadas.isEmpty());
    QCOMPARE(contenedor().FormularioActivo(), nullptr);

    QTRY_VERIFY_WITH_TIMEOUT(!ventana.Cargando(), 20000);
    QCOMPARE(ventana.Grupos().size(), 6);
    // Fourteen lines: six group rows and eight document rows.
    QCOMPARE(TextosArbol(*ventana.HTMLTreeListBalance).size(), 14);
    QVERIFY(!ventana.BarraDeProgreso->Animated());
    QVERIFY(!ventana.PanelBarra->isVisible());
    QVERIFY(ventana.HTMLTreeListBalance->isVisible());
    QVERIFY(ventana.BotonAbrirDocumento->isEnabled());
}

// A load that fails says so and leaves an empty tree, the bar stopped.
void TestCuentas::errorDeCargaSeMuestra()
{
    // Forty nines make the load's query fail.
    Sesion().CodigoCuenta = QString(40, QLatin1Char('9')); // longer than any account column
    TFormDatosDeCuentas ventana;
    ventana.show();
    // The test expects Proteger to report the failed load as false, and the presenter to have
    // received at least one call.
    QVERIFY(!Proteger([&] { ventana.Timer1Timer(); }));
    QVERIFY(!presentador_->llamadas.isEmpty());
    QVERIFY(!ventana.Cargando());
    QVERIFY(!ventana.BarraDeProgreso->Animated());
    QVERIFY(!ventana.PanelBarra->isVisible());
    // After the failure the bar is hidden and stopped, and the tree is visible and empty with the
    // open button enabled again.
    QVERIFY(ventana.HTMLTreeListBalance->isVisible());
    QCOMPARE(ventana.HTMLTreeListBalance->topLevelItemCount(), 0);
    QVERIFY(ventana.BotonAbrirDocumento->isEnabled());
}

// "Cerrar" in the middle of the load ends it: the cursor closed, the window
// gone, nothing more read.
void TestCuentas::cerrarDuranteLaCarga()
{
    principal_->AbrirDatosDeCuentas();
    QPointer<TFormDatosDeCuentas> ventana = principal_->FormDatosDeCuentas;
    QVERIFY(ventana);
    ventana->FilasPorPaso = 1;
    ventana->Timer1Timer();
    // One turn of the loop leaves the load in progress with its query still open.
    QCoreApplication::processEvents();
    QVERIFY(ventana->Cargando());
    TkvIBQuery* consulta = ventana->qDocumentosCuenta;
    QVERIFY(consulta->isActive());
    // Closing stops the load and closes the query at once. The window itself is deleted only when
    // the pending deletions are delivered.
    ventana->BotonCerrar->click();
    QVERIFY(!ventana->Cargando());
    QVERIFY(!consulta->isActive());
    QVERIFY(!ventana->BarraDeProgreso->Animated());
    BorrarPendientes();
    QVERIFY(!ventana);
    // A further turn of the loop shows that no step of the load runs after the window is gone.
    QCoreApplication::processEvents();
    QCOMPARE(contenedor().FormularioActivo(), nullptr);
    QVERIFY(presentador_->llamadas.isEmpty());
}

void TestCuentas::contenedorCierraDuranteLaCarga()
{
    principal_->AbrirDatosDeCuentas();
    QPointer<TFormDatosDeCuentas> ventana = principal_->FormDatosDeCuentas;
    QVERIFY(ventana);
    ventana->FilasPorPaso = 1;
    ventana->Timer1Timer();
    QCoreApplication::processEvents();
    QVERIFY(ventana->Cargando());
    // Removing every form from the container destroys the loading window without its close button.
    contenedor().QuitarTodos();
    BorrarPendientes();
    QVERIFY(!ventana);
    // Twenty turns give any queued load step the chance to run. None may reach the presenter.
    for (int i = 0; i < 20; ++i)
        QCoreApplication::processEvents();
    QVERIFY(presentador_->llamadas.isEmpty());
    // The connection is free for what comes next.
    auto otra = cargada();
    // A new window loads all six groups, so the query of the destroyed window no longer holds the
    // connection.
    QCOMPARE(otra->Grupos().size(), 6);
}

int main(int argc, char** argv)
{
    // Widgets need a QApplication. qExec runs every slot of TestCuentas with the command-line
    // options.
    QApplication app(argc, argv);
    TestCuentas prueba;
    return QTest::qExec(&prueba, argc, argv);
}

#include "tst_cuentas.moc"
