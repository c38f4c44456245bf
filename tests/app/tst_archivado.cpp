// Filing a new document: the rules of the filing event, the source-document
// statements against the callers' fixture databases, the archive copy with its
// "_n" names, the history writer, and two programs filing at once through the
// Firebird server.

#include <ArchivoPrueba.h>
#include <PresentadorPrueba.h>
#include <QApplication>
#include <QProcess>
#include <QSet>
#include <QTest>
#include <QThread>
#include <data/Codigos.h>
#include <data/ReglasArchivo.h>
#include <db/DatabaseError.h>
#include <files/Errors.h>
#include <memory>
#include <messages/Excepciones.h>

using namespace prueba;

namespace {

using Tipo = TPresentadorPrueba::Tipo;

// What a child process of the concurrency test files.
constexpr int kAltasPorHijo = 6;
// main compares the first argument with this flag to run Hijo instead of the test suite, and
// dosProgramasALaVez passes it first when it relaunches its own executable as a child.
const char* const kArgumentoHijo = "--archivar-hijo";

// A sheet that stays open after a failed confirmation, as the window does
// when its guard has shown the error: the user then confirms again or leaves.
class FichaQueReintenta : public TFichaEntradaDocumentos
{
public:
    // Registering in the constructor means any insert on the documents dataset made while this
    // object lives reaches MostrarAlta instead of failing for lack of a sheet.
    explicit FichaQueReintenta(TDatos& datos) : datos_(datos)
    {
        datos_.EstablecerFichaEntrada(this);
    }
    // Clearing the registration here keeps TDatos from holding a pointer to a destroyed sheet, so
    // the sheet must not outlive the TDatos it was built with.
    ~FichaQueReintenta() override { datos_.EstablecerFichaEntrada(nullptr); }
    // Copies are refused because each copy would register itself in the same TDatos and clear the
    // registration when destroyed.
    FichaQueReintenta(const FichaQueReintenta&) = delete;
    FichaQueReintenta& operator=(const FichaQueReintenta&) = delete;

    // Decides what happens after the first attempt: true confirms a second time, false cancels the
    // new record as a user leaving the sheet would.
    bool reintentar = true;
    // Runs once, before the first confirmation; reintentoTrasPostFallido uses it to take the
    // record's key so that first post is refused.
    std::function<void()> antesDelPrimero;
    // Runs after the first attempt whether or not it threw; the test checks there that nothing was
    // left behind and frees the key again.
    std::function<void()> trasElFallo;
    // Holds the what() text of the first attempt's exception; reintentoTrasPostFallido expects
    // exactly one entry.
    QStringList errores;

    // The first confirmation sits inside try so its failure is only recorded, as the window's
    // guard would show it. The second sits outside, so if the retry also fails its exception
    // leaves insert() and reaches the test.
    void MostrarAlta(const QString&) override
    {
        if (antesDelPrimero)
            antesDelPrimero();
        try {
            Confirmar();
        } catch (const std::exception& e) {
            errores << QString::fromUtf8(e.what());
        }
        if (trasElFallo)
            trasElFallo();
        if (reintentar)
            Confirmar();
        else
            datos_.tDocumentos->cancel();
    }
    // A confirmation without showing the sheet takes the same path, so an automatic filing also
    // gets the fail-then-retry sequence.
    void ConfirmarAlta() override { MostrarAlta(QString()); }
    // Edits are not exercised through this sheet, so opening one does nothing.
    void MostrarEdicion() override {}

private:
    // Follows the order the window uses: history row, then archive copy, then post. After a
    // refused post the test expects neither the "DN" row nor the copy to remain.
    void Confirmar()
    {
        db::DataSet& ds = *datos_.tDocumentos;
        // The second argument 0 names no associated history row; the operation code is what makes
        // this the "DN" entry.
        datos_.RegistrarHistorico(ds.fieldByName(QStringLiteral("IDDOCUMENTOS")).asInteger(), 0,
                                  TOperacionHistorico::DocumentoNuevo);
        // The copy goes to the server path the filing computed; the "_n" name is picked during
        // this call and written back into the record before the post.
        datos_.CopiarFicheroServidor(
            ds.fieldByName(QStringLiteral("RUTAFICHERO_ORIGINAL")).asString(),
            ds.fieldByName(QStringLiteral("RUTAFICHERO_SERVIDOR")).asString());
        // Posting last means a key clash surfaces only after the history row and the copy exist,
        // which is exactly the case the retry test examines.
        ds.post();
    }

    // Held by reference, so the owning TDatos must outlive the sheet.
    TDatos& datos_;
};

} // namespace

// QtTest runs each private slot as one test function, calling init before it and cleanup after it,
// so every function starts with fresh tables, a fresh archive folder and a fresh module.
class TestArchivado : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    // The shared environment built in initTestCase lives across all test functions and is released
    // only here.
    void cleanupTestCase() { entorno_.reset(); }

    void ficheroDelAlta_data();
    void ficheroDelAlta();
    void rutaDeArchivo_data();
    void rutaDeArchivo();
    void carpetaQueSaleDeSuNivel_data();
    void carpetaQueSaleDeSuNivel();
    void origenPorCarpetas_data();
    void origenPorCarpetas();
    void nombreVersion_data();
    void nombreVersion();
    void quitarRuta_data();
    void quitarRuta();

    void datosDelDocumentoOrigen_data();
    void datosDelDocumentoOrigen();
    void altaSellaYNumera();
    void altaDeContabilidadConCarpetaVacia();
    void origenDeLaCarpetaGanaAlDeLaLinea();
    void modoInicio21MuestraOtros();
    void sinFichaElAltaFalla();
    void nombreDemasiadoLargoSeRechaza();
    void nombreDeCopiaDemasiadoLargoSeRechaza();
    void fichaConfirmadaArchivaYRegistra();
    void fichaCanceladaNoDejaNada();
    void postFallidoNoDejaNada();
    void reintentoTrasPostFallido_data();
    void reintentoTrasPostFallido();
    void altaMatadaAMitadDeCopia();
    void numeroRepetidoSeCorrigeAlGuardar();

    void automaticoBorraElDuplicadoAnterior();
    void automaticoNoBorraOtrosNiSinOrigen_data();
    void automaticoNoBorraOtrosNiSinOrigen();
    void automaticoTerminaAunqueFalle();
    void automaticoSinVentanaDeProgreso_data();
    void automaticoSinVentanaDeProgreso();

    void copiaLibre_data();
    void copiaLibre();
    void copiaOrigenInexistente();
    void copiaCanceladaNoDejaNada();
    void copiaDesdeElPropioArchivo();
    void copiaConCarpetaNueva_data();
    void copiaConCarpetaNueva();

    void historicoPorOperacion_data();
    void historicoPorOperacion();
    void historicoSigueElOrdenDeEscritura();
    void operacionDesconocidaNoEscribe();
    void despuesDeEditarSinFichaFalla();
    void borrarReabreLaLista();

    void dosProgramasALaVez();

public:
    // Public and static so main can run it in a child process without creating a test object or
    // starting QtTest.
    static int Hijo(const QStringList& argumentos);

private:
    // Points into the current module, so it changes whenever usarLlamante rebuilds modulo_;
    // references to it must not be kept across that call.
    db::Database& base() { return modulo_->sesion.BaseDatos; }
    TDatos& datos() { return modulo_->datos; }
    // Rebuilds the module against the commercial database (true) or the accounting database
    // (false).
    void usarLlamante(bool comercial);
    // The trailing slash lets callers append a file name directly, for example carpetaLinea() +
    // "factura_1.pdf".
    QString carpetaLinea() const
    {
        return archivo_->filePath(QStringLiteral("archivo/VENTAS/FACTURAS/2024/"));
    }
    // Hidden entries are counted too, so a leftover copy temporary makes the folder count as not
    // empty.
    bool carpetaVacia() const
    {
        return QDir(carpetaLinea()).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    }
    // Writes the file under "escaneos" in the temporary directory and returns its full path; the
    // default content is a short PDF header.
    QString original(const QString& nombre, const QByteArray& contenido = "%PDF-1.4\n");
    // Takes the key of the record being filed, so that the engine refuses its post.
    void ocuparClave();
    // Concatenates the table name into the SQL, so it is only called with fixed literals.
    int filasDe(const char* tabla)
    {
        return Valor(base(), QStringLiteral("SELECT COUNT(*) FROM ") + QLatin1String(tabla))
            .toInt();
    }
    void documento(int id, const QString& ruta, int origen = 0, const QString& tipo = "P",
                   int empresa = 1, const QString& programa = "O", const QString& codigo = "FV");

    // Created once in initTestCase and shared by all functions; it provides the module,
    // commercial, accounting and administration database names.
    std::unique_ptr<EntornoArchivo> entorno_;
    // Records every message the code under test shows; cleanup fails the function on any
    // unexpected message or unanswered prepared reply.
    std::unique_ptr<TPresentadorPrueba> presentador_;
    // Rebuilt in init and again whenever a test switches caller.
    std::unique_ptr<ModuloArchivo> modulo_;
    // Deleting the QTemporaryDir removes the whole archive and scan tree of the previous function.
    std::unique_ptr<QTemporaryDir> archivo_;
};

// The shared environment is created only after the process is prepared and the server check has
// run, and only once for the whole run.
void TestArchivado::initTestCase()
{
    PrepararProceso();
    SALTAR_SIN_SERVIDOR();
    entorno_ = EntornoActualizado();
}

// Sets the session a filing reads: user, calling program "O", administrator company 1 and program
// company 3. altaSellaYNumera expects exactly these values on the new record.
void TestArchivado::init()
{
    ReiniciarSesion();
    Sesion().NombreUsuario = QStringLiteral("ana");
    Sesion().ProgramaOrigen = QStringLiteral("O");
    Sesion().IdEmpresaAdministrador = 1;
    Sesion().IdEmpresaPrograma = 3;
    presentador_ = std::make_unique<TPresentadorPrueba>();
    // Clearing the archive first makes usarLlamante skip ContextoLinea, because the previous
    // function's folder no longer exists; the line context is set by CrearLinea once the new
    // folder is made.
    archivo_.reset();
    usarLlamante(true);
    // Every function starts with these four tables empty. Registry numbering starting at 1 and the
    // row counts asserted later depend on this.
    for (const char* tabla :
         {"DOCUMENTOS", "LINEASTIPODOCUMENTOS", "TIPOSDOCUMENTOS", "HISTORICODOCUMENTOS"})
        Ejecutar(base(), QStringLiteral("DELETE FROM ") + QLatin1String(tabla));
    archivo_ = std::make_unique<QTemporaryDir>();
    QVERIFY(archivo_->isValid());
    CrearLinea(datos(), base(), archivo_->filePath(QStringLiteral("archivo")));
    // The default structure has made the line's folders.
    QDir().mkpath(carpetaLinea());
}

// The module goes first so its datasets close, then the presenter is checked.
void TestArchivado::cleanup()
{
    modulo_.reset();
    if (presentador_) {
        // Each unexpected message is written to the log before the verify fails, so the failure
        // shows which message it was.
        for (const auto& l : presentador_->inesperadas)
            qWarning("unexpected %s: %s %s", NombreTipo(l.tipo), qPrintable(l.texto),
                     qPrintable(l.aviso.Texto));
        QVERIFY(presentador_->inesperadas.isEmpty());
        QCOMPARE(presentador_->Pendientes(), 0);
    }
    presentador_.reset();
}

// The old module is destroyed before the new one is constructed, so the two never coexist.
void TestArchivado::usarLlamante(bool comercial)
{
    modulo_.reset();
    modulo_ = std::make_unique<ModuloArchivo>(
        entorno_->modulo, comercial ? entorno_->comercial : entorno_->contabilidad,
        entorno_->administracion);
    // Without an archive directory (during init) no line context is set.
    if (archivo_)
        ContextoLinea(datos(), archivo_->filePath(QStringLiteral("archivo")));
    // Keeps test copies from opening a progress window; automaticoSinVentanaDeProgreso turns it
    // back on to check the window rule.
    datos().Copiador->Progress = false;
}

// Returns the full path so tests can put it in Sesion().RutaFicheroOriginal.
QString TestArchivado::original(const QString& nombre, const QByteArray& contenido)
{
    const QString ruta = archivo_->filePath(QStringLiteral("escaneos/") + nombre);
    EscribirFichero(ruta, contenido);
    return ruta;
}

// Inserts directly with SQL and bypasses the filing, so no copy or history row is made.
void TestArchivado::documento(int id, const QString& ruta, int origen, const QString& tipo,
                              int empresa, const QString& programa, const QString& codigo)
{
    Ejecutar(base(),
             QStringLiteral(
                 "INSERT INTO DOCUMENTOS (IDDOCUMENTOS, ID_LINEATIPODOCUMENTO, NOMBRE_FICHERO, "
                 "TIPO_FICHERO, FECHAALTA, USUARIOALTA, ORIGEN_DOCUMENTO, ID_DOCUMENTO_O3, "
                 "ID_EMPRESAADMINISTRADOR, PROGRAMAORIGEN, NUMERO_REGISTRO, VERSION_DOCUMENTO, "
                 "RUTAFICHERO_SERVIDOR) VALUES (:ID, 10, :NOMBRE, :TIPO, '2024-03-01', 'ana', "
                 ":CODIGO, :ORIGEN, :EMPRESA, :PROGRAMA, :NUMERO, 1, :RUTA)"),
             {id, QuitarRuta(ruta), tipo, codigo, origen == 0 ? QVariant() : origen, empresa,
              programa, id, ruta});
}

// ---- pure rules ------------------------------------------------------------

void TestArchivado::ficheroDelAlta_data()
{
    // Known extensions set the file letter, matched regardless of case: pdf P, html and htm H, xml
    // X, bz2 B, rtf W, xls E, msg O. Anything else is filed as "P" with ".PDF" appended to both
    // the name and the path.
    QTest::addColumn<QString>("ruta");
    QTest::addColumn<QString>("letra");
    QTest::addColumn<QString>("nombre");
    QTest::addColumn<QString>("rutaFinal");
    QTest::newRow("pdf") << "/esc/nota.pdf"
                         << "P"
                         << "nota.pdf"
                         << "/esc/nota.pdf";
    QTest::newRow("html") << "/esc/informe.html"
                          << "H"
                          << "informe.html"
                          << "/esc/informe.html";
    QTest::newRow("Html mixed case") << "/esc/Informe.Html"
                                     << "H"
                                     << "Informe.Html"
                                     << "/esc/Informe.Html";
    QTest::newRow("htm") << "/esc/web.htm"
                         << "H"
                         << "web.htm"
                         << "/esc/web.htm";
    QTest::newRow("xml") << "/esc/fe.xml"
                         << "X"
                         << "fe.xml"
                         << "/esc/fe.xml";
    QTest::newRow("bz2") << "/esc/fe.xml.bz2"
                         << "B"
                         << "fe.xml.bz2"
                         << "/esc/fe.xml.bz2";
    QTest::newRow("rtf") << "/esc/carta.rtf"
                         << "W"
                         << "carta.rtf"
                         << "/esc/carta.rtf";
    QTest::newRow("xls") << "/esc/hoja.XLS"
                         << "E"
                         << "hoja.XLS"
                         << "/esc/hoja.XLS";
    QTest::newRow("msg") << "/esc/correo.msg"
                         << "O"
                         << "correo.msg"
                         << "/esc/correo.msg";
    // With no extension the name becomes "acta.PDF", and the returned path gets the same suffix.
    QTest::newRow("no extension") << "/esc/acta"
                                  << "P"
                                  << "acta.PDF"
                                  << "/esc/acta.PDF";
    // A one-letter extension is not recognised, so "resumen.c" becomes "resumen.c.PDF", unlike
    // NombreVersionArchivo, which treats ".c" as the extension.
    QTest::newRow("one-letter extension") << "/esc/resumen.c"
                                          << "P"
                                          << "resumen.c.PDF"
                                          << "/esc/resumen.c.PDF";
    QTest::newRow("unknown extension") << "/esc/carta.doc"
                                       << "P"
                                       << "carta.doc.PDF"
                                       << "/esc/carta.doc.PDF";
    // The dot in "2024.03" belongs to a folder, so the name "acta" has no extension and gets
    // ".PDF".
    QTest::newRow("dot only in a folder") << "/esc/2024.03/acta"
                                          << "P"
                                          << "acta.PDF"
                                          << "/esc/2024.03/acta.PDF";
    // The name is taken after the last backslash and the returned path keeps backslashes, so
    // Windows-style stored paths are handled.
    QTest::newRow("stored with backslashes") << "C:\\Escaneos\\fac001"
                                             << "P"
                                             << "fac001.PDF"
                                             << "C:\\Escaneos\\fac001.PDF";
}

// The returned path is where the source must be read from; when ".PDF" is appended it differs from
// the input, which is why copiaLibre also writes the file there.
void TestArchivado::ficheroDelAlta()
{
    QFETCH(QString, ruta);
    QFETCH(QString, letra);
    QFETCH(QString, nombre);
    QFETCH(QString, rutaFinal);
    const TFicheroAlta f = FicheroAlta(ruta);
    QCOMPARE(f.letra, letra);
    QCOMPARE(f.nombre, nombre);
    QCOMPARE(f.ruta, rutaFinal);
}

// A commercial caller ignores the company folder ("Ignorada" vanishes), while an accounting caller
// puts a non-empty company folder first. Empty container or subfolder parts are skipped, with no
// doubled separators.
void TestArchivado::rutaDeArchivo_data()
{
    QTest::addColumn<bool>("comercial");
    QTest::addColumn<QString>("empresa");
    QTest::addColumn<QString>("tipo");
    QTest::addColumn<QString>("contenedora");
    QTest::addColumn<QString>("subcarpeta");
    QTest::addColumn<QString>("esperada");
    QTest::newRow("commercial, full line") << true << "Ignorada"
                                           << "VENTAS"
                                           << "FACTURAS"
                                           << "2024"
                                           << "/arch/VENTAS/FACTURAS/2024/nota.pdf";
    QTest::newRow("commercial, type level") << true << ""
                                            << "VENTAS"
                                            << ""
                                            << ""
                                            << "/arch/VENTAS/nota.pdf";
    QTest::newRow("accounting with company folder")
        << false << "Zapateria"
        << "CONTABILIDAD"
        << "1-FACTURAS COMPRA"
        << ""
        << "/arch/Zapateria/CONTABILIDAD/1-FACTURAS COMPRA/nota.pdf";
    QTest::newRow("accounting, empty company folder")
        << false << ""
        << "CONTABILIDAD"
        << "5-APUNTES"
        << "2024"
        << "/arch/CONTABILIDAD/5-APUNTES/2024/nota.pdf";
    QTest::newRow("root stored with backslashes") << true << ""
                                                  << "COMPRAS"
                                                  << "PEDIDOS"
                                                  << ""
                                                  << "/arch/COMPRAS/PEDIDOS/nota.pdf";
}

void TestArchivado::rutaDeArchivo()
{
    QFETCH(bool, comercial);
    QFETCH(QString, empresa);
    QFETCH(QString, tipo);
    QFETCH(QString, contenedora);
    QFETCH(QString, subcarpeta);
    QFETCH(QString, esperada);
    // Only the row whose tag mentions backslashes uses "\\arch\\", and its expected result still
    // starts with "/arch/COMPRAS", so the root's separators and trailing separator are normalised.
    const QString raiz = QByteArray(QTest::currentDataTag()).contains("backslashes")
                             ? QStringLiteral("\\arch\\")
                             : QStringLiteral("/arch");
    QCOMPARE(RutaArchivo(raiz, comercial, empresa, tipo, contenedora, subcarpeta,
                         QStringLiteral("nota.pdf")),
             esperada);
}

// Rows where a folder or the file name is "..", or where a part contains a separator, would place
// the file outside its own level; each such row must raise files::PathError.
void TestArchivado::carpetaQueSaleDeSuNivel_data()
{
    QTest::addColumn<QString>("empresa");
    QTest::addColumn<QString>("contenedora");
    QTest::addColumn<QString>("nombre");
    QTest::newRow("company folder ..") << ".."
                                       << "FACTURAS"
                                       << "nota.pdf";
    QTest::newRow("container with a separator") << "E"
                                                << "../../etc"
                                                << "nota.pdf";
    QTest::newRow("file name ..") << "E"
                                  << "FACTURAS"
                                  << "..";
}

void TestArchivado::carpetaQueSaleDeSuNivel()
{
    QFETCH(QString, empresa);
    QFETCH(QString, contenedora);
    QFETCH(QString, nombre);
    QVERIFY_THROWS_EXCEPTION(files::PathError,
                             RutaArchivo(QStringLiteral("/arch"), false, empresa,
                                         QStringLiteral("VENTAS"), contenedora, QString(), nombre));
}

// Origin codes come from the (type, container) pair. LISTADOS maps to "LV" under every type.
// Unknown pairs, a lower-case type and an empty container give an empty code, so the match is
// case-sensitive.
void TestArchivado::origenPorCarpetas_data()
{
    QTest::addColumn<QString>("tipo");
    QTest::addColumn<QString>("contenedora");
    QTest::addColumn<QString>("origen");
    const char* filas[][3] = {
        {"FICHEROS", "CLIENTES", "CL"},
        {"FICHEROS", "PROVEEDORES", "PO"},
        {"FICHEROS", "MANDATOS_COBRO", "MA"},
        {"COMPRAS", "PEDIDOS", "PC"},
        {"COMPRAS", "ALBARANES", "AC"},
        {"COMPRAS", "FACTURAS", "FC"},
        {"COMPRAS", "FACTURAS_E", "FY"},
        {"COMPRAS", "LISTADOS", "LV"},
        {"VENTAS", "PRESUPUESTOS", "PR"},
        {"VENTAS", "PEDIDOS", "PV"},
        {"VENTAS", "ALBARANES", "AV"},
        {"VENTAS", "FACTURAS", "FV"},
        {"VENTAS", "FACTURAS_E", "FX"},
        {"VENTAS", "LISTADOS", "LV"},
        {"COBROS", "RECIBOS", "RC"},
        {"COBROS", "LISTADOS", "LV"},
        {"PAGOS", "RECIBOS", "RP"},
        {"PAGOS", "LISTADOS", "LV"},
        {"CONTABILIDAD", "1-FACTURAS COMPRA", "FC"},
        {"CONTABILIDAD", "2-FACTURAS VENTA", "FV"},
        {"CONTABILIDAD", "3-PAGOS", "RP"},
        {"CONTABILIDAD", "4-COBROS", "RC"},
        {"CONTABILIDAD", "5-APUNTES", "AP"},
        {"CONTABILIDAD", "6-OTROS", "OT"},
        {"SAT", "ORDENES", ""},
        {"VENTAS", "RECIBOS", ""},
        {"ventas", "FACTURAS", ""},
        {"VENTAS", "", ""},
    };
    // The tag is "type/container", so a failing row names the folder pair.
    for (const auto& f : filas)
        QTest::addRow("%s/%s", f[0], f[1]) << f[0] << f[1] << f[2];
}

void TestArchivado::origenPorCarpetas()
{
    QFETCH(QString, tipo);
    QFETCH(QString, contenedora);
    QFETCH(QString, origen);
    QCOMPARE(OrigenPorCarpetas(tipo, contenedora), origen);
}

// "_n" goes before the last extension: "fe.xml.bz2" with 12 gives "fe.xml_12.bz2". Without an
// extension it is appended, and a dot only in a folder ("/a.b/acta") is ignored.
void TestArchivado::nombreVersion_data()
{
    QTest::addColumn<QString>("destino");
    QTest::addColumn<int>("n");
    QTest::addColumn<QString>("esperado");
    QTest::newRow("pdf") << "/a/nota.pdf" << 1 << "/a/nota_1.pdf";
    QTest::newRow("html") << "/a/informe.html" << 1 << "/a/informe_1.html";
    QTest::newRow("no extension") << "/a/acta" << 1 << "/a/acta_1";
    QTest::newRow("one letter") << "/a/resumen.c" << 1 << "/a/resumen_1.c";
    QTest::newRow("dot in a folder only") << "/a.b/acta" << 2 << "/a.b/acta_2";
    QTest::newRow("two dots") << "/a/fe.xml.bz2" << 12 << "/a/fe.xml_12.bz2";
}

void TestArchivado::nombreVersion()
{
    QFETCH(QString, destino);
    QFETCH(int, n);
    QFETCH(QString, esperado);
    QCOMPARE(NombreVersionArchivo(destino, n), esperado);
}

// Both separator kinds are stripped, and a bare name comes back unchanged.
void TestArchivado::quitarRuta_data()
{
    QTest::addColumn<QString>("ruta");
    QTest::addColumn<QString>("nombre");
    QTest::newRow("backslashes") << "C:\\Escaneos\\fac.pdf"
                                 << "fac.pdf";
    QTest::newRow("slashes") << "/home/ana/fac.pdf"
                             << "fac.pdf";
    QTest::newRow("none") << "fac.pdf"
                          << "fac.pdf";
}

void TestArchivado::quitarRuta()
{
    QFETCH(QString, ruta);
    QFETCH(QString, nombre);
    QCOMPARE(QuitarRuta(ruta), nombre);
}

// ---- the filing event ------------------------------------------------------

void TestArchivado::datosDelDocumentoOrigen_data()
{
    // The first four columns are session inputs (program, origin code, source id, session
    // account). The rest are the values insert() should place in the new record.
    QTest::addColumn<QString>("programa");
    QTest::addColumn<QString>("codigo");
    QTest::addColumn<int>("id");
    QTest::addColumn<QString>("cuentaSesion");
    QTest::addColumn<QString>("numero");
    QTest::addColumn<QDate>("fecha"); // null: today
    QTest::addColumn<QString>("cuenta");
    QTest::addColumn<QString>("nombre");
    QTest::addColumn<QString>("titulo");
    QTest::addColumn<QString>("claves");
    QTest::addColumn<QString>("notas");
    QTest::addColumn<QVariant>("idOrigen");
    // A null date; rows whose tag contains "account" use it and are compared with the current date
    // instead.
    const QDate hoy;
    const QString jose = QStringLiteral("José Muñoz Pérez");
    // Title is "account-name-label number", keywords are "label number name reference", and notes
    // are "Referencia: " plus the reference. All of them come from the source document statement
    // for the code.
    QTest::newRow("O FV") << "O"
                          << "FV" << 101 << ""
                          << "A/125" << QDate(2024, 3, 15) << "000001" << jose
                          << "000001-" + jose + "-Fra. Venta A/125"
                          << "Factura Venta A/125 " + jose + " ALB-0098"
                          << "Referencia: ALB-0098" << QVariant(101);
    QTest::newRow("O FX") << "O"
                          << "FX" << 102 << ""
                          << "R/7" << QDate(2024, 4, 2) << "000002"
                          << "Talleres Álvarez (taller de Lardero)"
                          << "000002-Talleres Álvarez (taller de Lardero)-Fra. Venta R/7"
                          << "FacturaE Venta R/7 Talleres Álvarez (taller de Lardero) Rectifica "
                             "A/125"
                          << "Referencia: Rectifica A/125" << QVariant(102);
    QTest::newRow("O FC") << "O"
                          << "FC" << 201 << ""
                          << "F-2024/0331" << QDate(2024, 3, 31) << "400001"
                          << "Suministros Eléctricos Ortiz"
                          << "400001-Suministros Eléctricos Ortiz-Fra. Compra F-2024/0331"
                          << "Factura Compra F-2024/0331 Suministros Eléctricos Ortiz AC-0410"
                          << "Referencia: AC-0410" << QVariant(201);
    QTest::newRow("O FY") << "O"
                          << "FY" << 202 << ""
                          << "B/3" << QDate(2024, 2, 14) << "400003"
                          << "Maderas del Cañón"
                          << "400003-Maderas del Cañón-Fra. Compra B/3"
                          << "FacturaE Compra B/3 Maderas del Cañón "
                          << "Referencia: " << QVariant(202);
    QTest::newRow("O AV") << "O"
                          << "AV" << 301 << ""
                          << "G/98" << QDate(2024, 3, 10) << "000001" << jose
                          << "000001-" + jose + "-Alb. Venta G/98"
                          << "Albaran Venta G/98 " + jose + " ALB-0098"
                          << "Referencia: ALB-0098" << QVariant(301);
    QTest::newRow("O AC") << "O"
                          << "AC" << 401 << ""
                          << "G/410" << QDate(2024, 3, 28) << "400001"
                          << "Suministros Eléctricos Ortiz"
                          << "400001-Suministros Eléctricos Ortiz-Alb. Compra G/410"
                          << "Albaran Compra G/410 Suministros Eléctricos Ortiz AC-0410"
                          << "Referencia: AC-0410" << QVariant(401);
    QTest::newRow("O PV") << "O"
                          << "PV" << 501 << ""
                          << "G/33" << QDate(2024, 2, 26) << "000002"
                          << "Talleres Álvarez"
                          << "000002-Talleres Álvarez-Ped. Venta G/33"
                          << "Pedido Venta G/33 Talleres Álvarez OBRA-LARDERO"
                          << "Referencia: OBRA-LARDERO" << QVariant(501);
    QTest::newRow("O PC") << "O"
                          << "PC" << 601 << ""
                          << "T/17" << QDate(2024, 3, 1) << "400002"
                          << "Papelería Güemes"
                          << "400002-Papelería Güemes-Ped. Compra T/17"
                          << "Pedido Compra T/17 Papelería Güemes REP-MARZO"
                          << "Referencia: REP-MARZO" << QVariant(601);
    QTest::newRow("O PR") << "O"
                          << "PR" << 701 << ""
                          << "G/55" << QDate(2024, 2, 1) << "000001" << jose
                          << "000001-" + jose + "-Pres. Venta G/55"
                          << "Presupuesto G/55 " + jose + " REFORMA-COCINA"
                          << "Referencia: REFORMA-COCINA" << QVariant(701);
    QTest::newRow("O RC") << "O"
                          << "RC" << 801 << ""
                          << "A/125-1" << QDate(2024, 4, 15) << "000001" << jose
                          << "000001-" + jose + "-Recibo Cobro A/125-1"
                          << "Recibo Cobro A/125-1 " + jose + " Vencimiento 1 de 2"
                          << "Referencia: Vencimiento 1 de 2" << QVariant(801);
    QTest::newRow("O ST") << "O"
                          << "ST" << 901 << ""
                          << "SAT/15" << QDate(2024, 3, 5) << "000002"
                          << "Talleres Álvarez"
                          << "000002-Talleres Álvarez-SAT/15"
                          << "SAT/15 Talleres Álvarez Aviso telefónico"
                          << "Referencia: Aviso telefónico" << QVariant(901);
    QTest::newRow("O MA") << "O"
                          << "MA" << 1001 << ""
                          << "/1001" << QDate(2023, 11, 20) << "000001" << jose
                          << "000001-" + jose + "-Mandatos Cobro /1001"
                          << "Mandatos Cobro /1001 " + jose + " MANDATO-000001"
                          << "Referencia: MANDATO-000001" << QVariant(1001);
    // Customers and suppliers are read by the session account, not by the id, and ID_DOCUMENTO_O3
    // stays NULL. With no number, the title ends in the label plus a space.
    QTest::newRow("O CL by account, id not stored") << "O"
                                                    << "CL" << 55 << "000003"
                                                    << "" << hoy << "000003"
                                                    << "Comercial Ibérica del Ebro"
                                                    << "000003-Comercial Ibérica del Ebro-Clientes "
                                                    << "Clientes  Comercial Ibérica del Ebro "
                                                    << "Referencia: " << QVariant();
    QTest::newRow("O PO by account") << "O"
                                     << "PO" << 0 << "400002"
                                     << "" << hoy << "400002"
                                     << "Papelería Güemes"
                                     << "400002-Papelería Güemes-Proveedores "
                                     << "Proveedores  Papelería Güemes "
                                     << "Referencia: " << QVariant();
    QTest::newRow("O PO with an id reads by account")
        << "O"
        << "PO" << 77 << "400001"
        << "" << hoy << "400001"
        << "Suministros Eléctricos Ortiz"
        << "400001-Suministros Eléctricos Ortiz-Proveedores "
        << "Proveedores  Suministros Eléctricos Ortiz "
        << "Referencia: " << QVariant();
    // When the statement finds nothing, every part is empty but the separators and spaces remain:
    // the title is "--Fra. Venta " and the keywords are "Factura Venta" plus three spaces.
    QTest::newRow("O FV whose series is gone") << "O"
                                               << "FV" << 103 << ""
                                               << "" << QDate() << ""
                                               << ""
                                               << "--Fra. Venta "
                                               << "Factura Venta   "
                                               << "Referencia: " << QVariant(103);
    // An unknown code still stores the id and uses the label "Otros".
    QTest::newRow("O XX with an id") << "O"
                                     << "XX" << 77 << ""
                                     << "" << QDate() << ""
                                     << ""
                                     << "--Otros "
                                     << "Otros   "
                                     << "Referencia: " << QVariant(77);
    // With no statement for "AP" the title keeps only its two dashes and the keywords are empty,
    // yet the id is still stored.
    QTest::newRow("O AP has no statement") << "O"
                                           << "AP" << 77 << ""
                                           << "" << QDate() << ""
                                           << ""
                                           << "--"
                                           << ""
                                           << "Referencia: " << QVariant(77);
    // Program "R" reads the accounting caller's rows: keywords are the row text followed by
    // number, account and account name, and notes stay "Referencia: " with nothing after it.
    QTest::newRow("R VAT row with series")
        << "R"
        << "FV" << 1 << "4300001"
        << "A/125" << QDate(2024, 2, 10) << "4300001"
        << "Hermanos Peña, S.C."
        << "4300001-Hermanos Peña, S.C.-Fra. Venta A/125"
        << "Factura nº 125 Hermanos Peña FV-125 A/125 4300001 Hermanos Peña, S.C."
        << "Referencia: " << QVariant(1);
    QTest::newRow("R VAT row without series")
        << "R"
        << "FC" << 2 << "4000001"
        << "88" << QDate(2024, 2, 12) << "4000001"
        << "Curtidos Ibáñez e Hijos, S.A."
        << "4000001-Curtidos Ibáñez e Hijos, S.A.-Fra. Compra 88"
        << "Compra de pieles a Curtidos Ibáñez FC-88 88 4000001 Curtidos Ibáñez e Hijos, S.A."
        << "Referencia: " << QVariant(2);
    // Without auxiliary data both the name and the label are empty, giving the title
    // "5720001--TR-0042".
    QTest::newRow("R no auxiliary data") << "R"
                                         << "AP" << 3 << "5720001"
                                         << "TR-0042" << QDate(2024, 2, 20) << "5720001"
                                         << ""
                                         << "5720001--TR-0042"
                                         << "Transferencia recibida TR-0042 TR-0042 5720001 "
                                         << "Referencia: " << QVariant(3);
    // An empty VAT row still yields the account's name and the "Recibo Cobro" label in the title.
    QTest::newRow("R empty VAT row") << "R"
                                     << "RC" << 5 << "4300002"
                                     << "TK-0301" << QDate(2024, 3, 1) << "4300002"
                                     << "Lucía Fernández Ruiz"
                                     << "4300002-Lucía Fernández Ruiz-Recibo Cobro TK-0301"
                                     << "Venta de mostrador TK-0301 TK-0301 4300002 Lucía "
                                        "Fernández Ruiz"
                                     << "Referencia: " << QVariant(5);
}

// Each row sets the session, picks the commercial caller for "O" and the accounting caller
// otherwise, and inspects the record that insert() fills. AltaSinDialogo lets insert() run without
// a sheet; the final cancel posts nothing.
void TestArchivado::datosDelDocumentoOrigen()
{
    QFETCH(QString, programa);
    QFETCH(QString, codigo);
    QFETCH(int, id);
    QFETCH(QString, cuentaSesion);
    QFETCH(QString, numero);
    QFETCH(QDate, fecha);
    QFETCH(QString, cuenta);
    QFETCH(QString, nombre);
    QFETCH(QString, titulo);
    QFETCH(QString, claves);
    QFETCH(QString, notas);
    QFETCH(QVariant, idOrigen);
    Sesion().ProgramaOrigen = programa;
    Sesion().CodigoOrigenDocumento = codigo;
    Sesion().IdDocumentoOrigen = id;
    Sesion().CodigoCuenta = cuentaSesion;
    usarLlamante(programa == QLatin1String("O"));
    datos().AltaSinDialogo = true;
    AbrirDocumentos(datos());
    db::DataSet& ds = *datos().tDocumentos;
    ds.insert();
    auto campo = [&](const char* n) { return ds.fieldByName(QLatin1String(n)); };
    QCOMPARE(campo("NUMERO_DOCUMENTO").asString(), numero);
    // The date check is chosen by the data tag, not by whether the expected date is null: a null
    // fecha in a row without "account" is compared as null.
    if (QByteArray(QTest::currentDataTag()).contains("account"))
        QCOMPARE(campo("FECHA_DOCUMENTO").asDateTime().date(), QDate::currentDate());
    else
        QCOMPARE(campo("FECHA_DOCUMENTO").asDateTime().date(), fecha);
    QCOMPARE(campo("CUENTA").asString(), cuenta);
    QCOMPARE(campo("NOMBRECUENTA").asString(), nombre);
    QCOMPARE(campo("TITULO_FICHERO").asString(), titulo);
    QCOMPARE(campo("PALABRAS_CLAVE").asString(), claves);
    QCOMPARE(campo("OBSERVACIONES").asString(), notas);
    // Null-ness is compared separately because asInteger alone cannot tell NULL apart from 0.
    QCOMPARE(campo("ID_DOCUMENTO_O3").value().isNull(), idOrigen.isNull());
    if (!idOrigen.isNull())
        QCOMPARE(campo("ID_DOCUMENTO_O3").asInteger(), idOrigen.toInt());
    ds.cancel();
}

// Checks every value stamped on a new record. The one earlier document is given registry number
// 41, so the new one must get 42, one above the highest.
void TestArchivado::altaSellaYNumera()
{
    documento(900, QStringLiteral("/x/viejo.pdf"));
    Ejecutar(base(), QStringLiteral("UPDATE DOCUMENTOS SET NUMERO_REGISTRO = 41"));
    Sesion().RutaFicheroOriginal = original(QStringLiteral("fac001"));
    Sesion().NumeroAsientoOrigen = QStringLiteral("A-15");
    // The session says "XX", but the line folder VENTAS/FACTURAS maps to "FV", and that is what
    // ORIGEN_DOCUMENTO must hold.
    Sesion().CodigoOrigenDocumento = QStringLiteral("XX");
    datos().AltaSinDialogo = true;
    AbrirDocumentos(datos());
    db::DataSet& ds = *datos().tDocumentos;
    ds.insert();
    auto campo = [&](const char* n) { return ds.fieldByName(QLatin1String(n)); };
    QCOMPARE(campo("NUMERO_REGISTRO").asInteger(), 42);
    QCOMPARE(campo("ID_EMPRESA").asInteger(), 3);
    QCOMPARE(campo("ID_EMPRESAADMINISTRADOR").asInteger(), 1);
    QCOMPARE(campo("PROGRAMAORIGEN").asString(), QStringLiteral("O"));
    QCOMPARE(campo("ID_LINEATIPODOCUMENTO").asInteger(), 10);
    QCOMPARE(campo("CODIGOTIPODOCUMENTO").asString(), QStringLiteral("0010"));
    QCOMPARE(campo("NOMBRETIPODOCUMENTO").asString(), QStringLiteral("VENTAS"));
    QCOMPARE(campo("VERSION_DOCUMENTO").asInteger(), 1);
    QCOMPARE(campo("USUARIOALTA").asString(), QStringLiteral("ana"));
    QCOMPARE(campo("NUMEROASIENTO").asString(), QStringLiteral("A-15"));
    QCOMPARE(campo("PLATAFORMAWEB_VISIBLESN").asInteger(), 1);
    QCOMPARE(campo("FAROL_VISIBLESN").asInteger(), 1);
    QCOMPARE(campo("TIPO_FICHERO").asString(), QStringLiteral("P"));
    // "fac001" has no extension, so the record and the session path both take "fac001.PDF".
    QCOMPARE(campo("NOMBRE_FICHERO").asString(), QStringLiteral("fac001.PDF"));
    QVERIFY(Sesion().RutaFicheroOriginal.endsWith(QLatin1String("/escaneos/fac001.PDF")));
    QCOMPARE(campo("RUTAFICHERO_ORIGINAL").asString(), Sesion().RutaFicheroOriginal);
    const QString ruta =
        archivo_->filePath(QStringLiteral("archivo/VENTAS/FACTURAS/2024/fac001.PDF"));
    // The server path carries the plain name with no "_n" yet; the version name is chosen only
    // when the copy is made.
    QCOMPARE(campo("RUTAFICHERO_SERVIDOR").asString(), ruta);
    QCOMPARE(datos().RutaFicheroActual, ruta);
    QCOMPARE(campo("ORIGEN_DOCUMENTO").asString(), QStringLiteral("FV"));
    ds.cancel();
}

// An accounting caller with an empty subfolder gets a path without that level, and its folder pair
// CONTABILIDAD/5-APUNTES gives origin "AP". The path under "/arch" is only computed, never
// written.
void TestArchivado::altaDeContabilidadConCarpetaVacia()
{
    Sesion().ProgramaOrigen = QStringLiteral("R");
    Sesion().RutaFicheroOriginal = QStringLiteral("/esc/apunte.pdf");
    usarLlamante(false);
    ContextoLinea(datos(), QStringLiteral("/arch"), 10, QStringLiteral("CONTABILIDAD"),
                  QStringLiteral("5-APUNTES"), QString());
    datos().AltaSinDialogo = true;
    AbrirDocumentos(datos());
    db::DataSet& ds = *datos().tDocumentos;
    ds.insert();
    QCOMPARE(ds.fieldByName(QStringLiteral("RUTAFICHERO_SERVIDOR")).asString(),
             QStringLiteral("/arch/CONTABILIDAD/5-APUNTES/apunte.pdf"));
    QCOMPARE(ds.fieldByName(QStringLiteral("ORIGEN_DOCUMENTO")).asString(), QStringLiteral("AP"));
    ds.cancel();
}

// The folder pair VENTAS/FACTURAS_E gives "FX" and overrides the session's "FV", while title and
// keywords still follow "FV".
void TestArchivado::origenDeLaCarpetaGanaAlDeLaLinea()
{
    Sesion().CodigoOrigenDocumento = QStringLiteral("FV");
    datos().CarpetaActual.TipoSeleccionado = QStringLiteral("VENTAS");
    datos().CarpetaActual.CarpetaSeleccionada = QStringLiteral("FACTURAS_E");
    datos().AltaSinDialogo = true;
    AbrirDocumentos(datos());
    db::DataSet& ds = *datos().tDocumentos;
    ds.insert();
    QCOMPARE(ds.fieldByName(QStringLiteral("ORIGEN_DOCUMENTO")).asString(), QStringLiteral("FX"));
    // Title and keywords keep the labels of the command line's code.
    QCOMPARE(ds.fieldByName(QStringLiteral("PALABRAS_CLAVE")).asString(),
             QStringLiteral("Factura Venta   "));
    QCOMPARE(ds.fieldByName(QStringLiteral("TITULO_FICHERO")).asString(),
             QStringLiteral("--Fra. Venta "));
    ds.cancel();

    // SAT has no origin in the folder table, so the session's "FV" is kept.
    datos().CarpetaActual.TipoSeleccionado = QStringLiteral("SAT");
    ds.insert();
    QCOMPARE(ds.fieldByName(QStringLiteral("ORIGEN_DOCUMENTO")).asString(), QStringLiteral("FV"));
    ds.cancel();
}

// With this start mode the sheet opens with origin "XX" even though the line folder maps to "FV",
// and it receives the folder address text.
void TestArchivado::modoInicio21MuestraOtros()
{
    Sesion().ModoInicioDocumentos = 21;
    FichaPrueba ficha(datos());
    ficha.confirmar = false;
    QString origenMostrado;
    ficha.alAbrir = [&] {
        origenMostrado =
            datos().tDocumentos->fieldByName(QStringLiteral("ORIGEN_DOCUMENTO")).asString();
    };
    datos().CarpetaActual.TextoDireccion = QStringLiteral("VENTAS\\FACTURAS\\2024");
    AbrirDocumentos(datos());
    datos().tDocumentos->insert();
    QCOMPARE(ficha.altas, 1);
    QCOMPARE(origenMostrado, QStringLiteral("XX"));
    QCOMPARE(ficha.direccion, QStringLiteral("VENTAS\\FACTURAS\\2024"));
}

// With no sheet registered and no AltaSinDialogo, insert() throws ELegajario, the dataset returns
// to Browse and no row is written.
void TestArchivado::sinFichaElAltaFalla()
{
    AbrirDocumentos(datos());
    QVERIFY_THROWS_EXCEPTION(ELegajario, datos().tDocumentos->insert());
    QCOMPARE(datos().tDocumentos->state(), db::DataSetState::Browse);
    QCOMPARE(Valor(base(), QStringLiteral("SELECT COUNT(*) FROM DOCUMENTOS")).toInt(), 0);
}

// The name is 101 characters, one more than the 100-character name the next test shows still fits
// its column, and it is refused during insert().
void TestArchivado::nombreDemasiadoLargoSeRechaza()
{
    Sesion().RutaFicheroOriginal =
        QStringLiteral("/esc/") + QString(97, QLatin1Char('n')) + QStringLiteral(".pdf");
    datos().AltaSinDialogo = true;
    AbrirDocumentos(datos());
    QVERIFY_THROWS_EXCEPTION(ELegajario, datos().tDocumentos->insert());
    QCOMPARE(datos().tDocumentos->state(), db::DataSetState::Browse);
}

// The source's name fits its column, its archive copy's "_1" does not: the
// filing is refused with the column's reason before anything is copied.
void TestArchivado::nombreDeCopiaDemasiadoLargoSeRechaza()
{
    // 96 + 4 = 100 characters fit, but the copy name "…_1.pdf" would be 102, so the refusal must
    // come before any copy.
    const QString nombre = QString(96, QLatin1Char('n')) + QStringLiteral(".pdf");
    Sesion().RutaFicheroOriginal = original(nombre);
    FichaPrueba ficha(datos());
    AbrirDocumentos(datos());
    try {
        datos().tDocumentos->insert();
        QFAIL("the filing was not refused");
    } catch (const ELegajario& e) {
        QVERIFY2(e.message().contains(QStringLiteral("no cabe en el campo NOMBRE_FICHERO")),
                 qPrintable(e.message()));
    }
    // Neither a file in the line folder nor a row may exist after the refusal.
    QCOMPARE(QDir(carpetaLinea()).entryList(QDir::Files | QDir::Hidden), QStringList());
    QCOMPARE(Valor(base(), QStringLiteral("SELECT COUNT(*) FROM DOCUMENTOS")).toInt(), 0);
}

// A confirmed sheet copies 20000 bytes to the first free "_1" name, posts one row with that path
// and name, and writes one "DN" history row.
void TestArchivado::fichaConfirmadaArchivaYRegistra()
{
    const QByteArray contenido(20000, 'f');
    Sesion().RutaFicheroOriginal = original(QStringLiteral("factura.pdf"), contenido);
    FichaPrueba ficha(datos());
    AbrirDocumentos(datos());
    datos().tDocumentos->insert();
    QCOMPARE(ficha.altas, 1);
    const QString copia =
        archivo_->filePath(QStringLiteral("archivo/VENTAS/FACTURAS/2024/factura_1.pdf"));
    QCOMPARE(LeerFichero(copia), contenido);
    const auto filas = Filas(base(), QStringLiteral("SELECT RUTAFICHERO_SERVIDOR, NOMBRE_FICHERO, "
                                                    "VERSION_DOCUMENTO FROM DOCUMENTOS"));
    QCOMPARE(filas.size(), 1);
    QCOMPARE(filas[0][0].toString(), copia);
    QCOMPARE(filas[0][1].toString(), QStringLiteral("factura_1.pdf"));
    QCOMPARE(filas[0][2].toInt(), 1);
    // "DN" was written before the copy existed; it names the copy written,
    // with that file's times.
    const auto historia = Filas(base(), QStringLiteral("SELECT TIPOOPERACION, FECHACREACION, "
                                                       "FECHAMODIFICACION, RUTADOCUMENTOVERSION "
                                                       "FROM HISTORICODOCUMENTOS"));
    QCOMPARE(historia.size(), 1);
    QCOMPARE(historia[0][0].toString(), QStringLiteral("DN"));
    QCOMPARE(historia[0][3].toString(), copia);
    // The creation time is read from the copy, so it must not be the zero date.
    QVERIFY(historia[0][1].toDateTime() != FechaCero());
    QCOMPARE(historia[0][2].toDateTime(), FechaFichero(copia, TFechaFichero::Escritura));
}

// A sheet closed without confirming leaves the dataset in Browse, with no row and no file.
void TestArchivado::fichaCanceladaNoDejaNada()
{
    Sesion().RutaFicheroOriginal = original(QStringLiteral("factura.pdf"));
    FichaPrueba ficha(datos());
    ficha.confirmar = false;
    AbrirDocumentos(datos());
    datos().tDocumentos->insert();
    QCOMPARE(datos().tDocumentos->state(), db::DataSetState::Browse);
    QCOMPARE(Valor(base(), QStringLiteral("SELECT COUNT(*) FROM DOCUMENTOS")).toInt(), 0);
    QVERIFY(carpetaVacia());
}

// Must be called while tDocumentos holds the new record: it inserts a row with that record's
// IDDOCUMENTOS, so the later post clashes on the key.
void TestArchivado::ocuparClave()
{
    documento(datos().tDocumentos->fieldByName(QStringLiteral("IDDOCUMENTOS")).asInteger(),
              QStringLiteral("/otro/ocupa_1.pdf"));
}

// The engine refuses the post after "DN" and the copy were written: neither
// stays, and the engine's error is what reaches the user.
void TestArchivado::postFallidoNoDejaNada()
{
    Sesion().RutaFicheroOriginal = original(QStringLiteral("factura.pdf"));
    FichaPrueba ficha(datos());
    ficha.alAbrir = [this] { ocuparClave(); };
    AbrirDocumentos(datos());
    QVERIFY_THROWS_EXCEPTION(db::DatabaseError, datos().tDocumentos->insert());
    QVERIFY(carpetaVacia());
    QCOMPARE(filasDe("HISTORICODOCUMENTOS"), 0);
    QCOMPARE(Valor(base(), QStringLiteral("SELECT RUTAFICHERO_SERVIDOR FROM DOCUMENTOS")),
             QVariant(QStringLiteral("/otro/ocupa_1.pdf")));
    QVERIFY(QFileInfo::exists(Sesion().RutaFicheroOriginal));
}

// The retry test runs once confirming again and once leaving the sheet.
void TestArchivado::reintentoTrasPostFallido_data()
{
    QTest::addColumn<bool>("reintentar");
    QTest::newRow("confirmed again") << true;
    QTest::newRow("left") << false;
}

// A sheet kept open after a failed post: confirming again files the document
// once, under the name the first attempt would have taken; leaving it keeps
// nothing.
void TestArchivado::reintentoTrasPostFallido()
{
    QFETCH(bool, reintentar);
    const QByteArray contenido(20000, 'r');
    Sesion().RutaFicheroOriginal = original(QStringLiteral("factura.pdf"), contenido);
    FichaQueReintenta ficha(datos());
    ficha.reintentar = reintentar;
    int ocupada = 0;
    // The occupied id is kept so trasElFallo can delete the blocking row and free the key for the
    // second attempt.
    ficha.antesDelPrimero = [&] {
        ocupada = datos().tDocumentos->fieldByName(QStringLiteral("IDDOCUMENTOS")).asInteger();
        ocuparClave();
    };
    ficha.trasElFallo = [&] {
        QVERIFY(carpetaVacia());
        QCOMPARE(filasDe("HISTORICODOCUMENTOS"), 0);
        Ejecutar(base(), QStringLiteral("DELETE FROM DOCUMENTOS WHERE IDDOCUMENTOS = :ID"),
                 {ocupada});
    };
    AbrirDocumentos(datos());
    datos().tDocumentos->insert();
    // Only the first attempt may fail; a failing retry would have thrown out of insert().
    QCOMPARE(ficha.errores.size(), 1);
    if (!reintentar) {
        QVERIFY(carpetaVacia());
        QCOMPARE(filasDe("HISTORICODOCUMENTOS"), 0);
        QCOMPARE(filasDe("DOCUMENTOS"), 0);
        return;
    }
    // The failed attempt's copy was removed, so the retry takes "_1" again and not "_2".
    QCOMPARE(QDir(carpetaLinea()).entryList(QDir::Files | QDir::Hidden),
             QStringList{QStringLiteral("factura_1.pdf")});
    QCOMPARE(LeerFichero(carpetaLinea() + QStringLiteral("factura_1.pdf")), contenido);
    const auto filas = Filas(base(), QStringLiteral("SELECT RUTAFICHERO_SERVIDOR, NOMBRE_FICHERO, "
                                                    "VERSION_DOCUMENTO FROM DOCUMENTOS"));
    QCOMPARE(filas.size(), 1);
    QCOMPARE(filas[0][0].toString(), carpetaLinea() + QStringLiteral("factura_1.pdf"));
    QCOMPARE(filas[0][1].toString(), QStringLiteral("factura_1.pdf"));
    QCOMPARE(filas[0][2].toInt(), 1);
    QCOMPARE(Filas(base(), QStringLiteral("SELECT TIPOOPERACION FROM HISTORICODOCUMENTOS")),
             QList<QVariantList>{{QStringLiteral("DN")}});
}

// A program killed while it copies a new document into the archive leaves no
// record, no "DN" row and no file at a "_n" name; the next copy into the
// folder removes the temporary it left.
void TestArchivado::altaMatadaAMitadDeCopia()
{
    const QString fuente = original(QStringLiteral("factura.pdf"), QByteArray(100000, 'k'));
    const QString marca = archivo_->filePath(QStringLiteral("copiando"));
    // The test's own module is dropped before the helper starts and rebuilt after it is killed.
    modulo_.reset(); // the helper attaches to the databases
    QProcess ayudante;
    ayudante.setProcessChannelMode(QProcess::ForwardedChannels);
    ayudante.start(QStringLiteral(AYUDANTE_ARCHIVO),
                   {QStringLiteral("alta"), entorno_->modulo, entorno_->comercial,
                    entorno_->administracion, archivo_->filePath(QStringLiteral("archivo")), fuente,
                    marca});
    QVERIFY(ayudante.waitForStarted());
    // The wait also ends if the helper exits early, and the following verify then fails rather
    // than waiting the full timeout.
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(marca) || ayudante.state() == QProcess::NotRunning,
                             120000);
    QVERIFY(QFileInfo::exists(marca));
    ayudante.kill();
    QVERIFY(ayudante.waitForFinished());
    usarLlamante(true);

    QCOMPARE(filasDe("DOCUMENTOS"), 0);
    QCOMPARE(filasDe("HISTORICODOCUMENTOS"), 0);
    const QStringList quedan = QDir(carpetaLinea()).entryList(QDir::Files | QDir::Hidden);
    QCOMPARE(quedan.size(), 1);
    // The killed copy leaves exactly one file, and its name starts with the copier's temporary
    // prefix rather than a "_n" name.
    QVERIFY(quedan[0].startsWith(TCustomCopyFile::PrefijoTemporal));

    Sesion().RutaFicheroOriginal = fuente;
    FichaPrueba ficha(datos());
    AbrirDocumentos(datos());
    // A new filing into the same folder leaves only "factura_1.pdf", so the old temporary was
    // removed and did not take a version name.
    datos().tDocumentos->insert();
    QCOMPARE(QDir(carpetaLinea()).entryList(QDir::Files | QDir::Hidden),
             QStringList{QStringLiteral("factura_1.pdf")});
    QCOMPARE(filasDe("DOCUMENTOS"), 1);
}

// Another row takes number 1 while the sheet is open. Since the table was empty, the UPDATE
// touches only that row, and on saving the new record must renumber itself to 2.
void TestArchivado::numeroRepetidoSeCorrigeAlGuardar()
{
    Sesion().RutaFicheroOriginal = original(QStringLiteral("factura.pdf"));
    FichaPrueba ficha(datos());
    // Another program posts the same number while the sheet is open.
    ficha.alAbrir = [this] {
        const int numero =
            datos().tDocumentos->fieldByName(QStringLiteral("NUMERO_REGISTRO")).asInteger();
        QCOMPARE(numero, 1);
        documento(500, QStringLiteral("/x/otro.pdf"));
        Ejecutar(base(), QStringLiteral("UPDATE DOCUMENTOS SET NUMERO_REGISTRO = 1"));
    };
    AbrirDocumentos(datos());
    datos().tDocumentos->insert();
    const auto numeros = Filas(base(), QStringLiteral("SELECT NUMERO_REGISTRO FROM DOCUMENTOS "
                                                      "ORDER BY IDDOCUMENTOS"));
    QCOMPARE(numeros.size(), 2);
    // The two stored numbers must differ.
    QCOMPARE(numeros[0][0].toInt() == numeros[1][0].toInt(), false);
    QCOMPARE(datos().tDocumentos->fieldByName(QStringLiteral("NUMERO_REGISTRO")).asInteger(), 2);
}

// ---- automatic mode --------------------------------------------------------

// Of two earlier filings of the same source, the one committed just before
// this one goes (the highest registry number below its own), the oldest stays.
void TestArchivado::automaticoBorraElDuplicadoAnterior()
{
    documento(1, QStringLiteral("/x/a_1.pdf"), 101);
    documento(2, QStringLiteral("/x/a_2.pdf"), 101);
    Sesion().ModoAutomatico = true;
    Sesion().IdDocumentoOrigen = 101;
    Sesion().CodigoOrigenDocumento = QStringLiteral("FV");
    Sesion().RutaFicheroOriginal = original(QStringLiteral("a.pdf"));
    int terminado = 0;
    datos().TerminarModoAutomatico = [&] { ++terminado; };
    FichaPrueba ficha(datos());
    AbrirDocumentos(datos());
    datos().tDocumentos->insert();
    // In automatic mode the sheet confirms without being shown, and the end-of-automatic callback
    // runs once.
    QCOMPARE(ficha.confirmadasSinVer, 1);
    QCOMPARE(ficha.altas, 0);
    QCOMPARE(terminado, 1);
    const int nuevo = datos().tDocumentos->fieldByName(QStringLiteral("IDDOCUMENTOS")).asInteger();
    const auto quedan =
        Filas(base(), QStringLiteral("SELECT IDDOCUMENTOS FROM DOCUMENTOS ORDER BY IDDOCUMENTOS"));
    QCOMPARE(quedan.size(), 2);
    QCOMPARE(quedan[0][0].toInt(), 1);
    QCOMPARE(quedan[1][0].toInt(), nuevo);
}

// Each row differs from the filing in one matching field: company, program, origin code, source id
// or file letter. The last two rows have no source at all, so nothing may be deleted.
void TestArchivado::automaticoNoBorraOtrosNiSinOrigen_data()
{
    QTest::addColumn<int>("idOrigen");      // the filing's source
    QTest::addColumn<QVariant>("suOrigen"); // the earlier document's
    QTest::addColumn<QString>("tipo");
    QTest::addColumn<int>("empresa");
    QTest::addColumn<QString>("programa");
    QTest::addColumn<QString>("codigo");
    QTest::newRow("other company") << 101 << QVariant(101) << "P" << 2 << "O"
                                   << "FV";
    QTest::newRow("other program") << 101 << QVariant(101) << "P" << 1 << "R"
                                   << "FV";
    QTest::newRow("other origin code") << 101 << QVariant(101) << "P" << 1 << "O"
                                       << "FC";
    QTest::newRow("other source") << 101 << QVariant(102) << "P" << 1 << "O"
                                  << "FV";
    QTest::newRow("other letter") << 101 << QVariant(101) << "X" << 1 << "O"
                                  << "FV";
    QTest::newRow("no source, earlier id 0") << 0 << QVariant(0) << "P" << 1 << "O"
                                             << "FV";
    QTest::newRow("no source, earlier none") << 0 << QVariant() << "P" << 1 << "O"
                                             << "FV";
}

void TestArchivado::automaticoNoBorraOtrosNiSinOrigen()
{
    QFETCH(int, idOrigen);
    QFETCH(QVariant, suOrigen);
    QFETCH(QString, tipo);
    QFETCH(int, empresa);
    QFETCH(QString, programa);
    QFETCH(QString, codigo);
    // The earlier document gets registry number 1 and the row's values; a count of 2 afterwards
    // shows it was kept.
    Ejecutar(
        base(),
        QStringLiteral(
            "INSERT INTO DOCUMENTOS (IDDOCUMENTOS, ID_LINEATIPODOCUMENTO, NOMBRE_FICHERO, "
            "TIPO_FICHERO, FECHAALTA, USUARIOALTA, ORIGEN_DOCUMENTO, ID_DOCUMENTO_O3, "
            "ID_EMPRESAADMINISTRADOR, PROGRAMAORIGEN, NUMERO_REGISTRO) VALUES (1, 10, 'a.pdf', "
            ":TIPO, '2024-03-01', 'ana', :CODIGO, :ORIGEN, :EMPRESA, :PROGRAMA, 1)"),
        {tipo, codigo, suOrigen, empresa, programa});
    Sesion().ModoAutomatico = true;
    Sesion().IdDocumentoOrigen = idOrigen;
    Sesion().CodigoOrigenDocumento = QStringLiteral("FV");
    Sesion().RutaFicheroOriginal = original(QStringLiteral("a.pdf"));
    // An empty callable is supplied because the automatic path calls it when it ends.
    datos().TerminarModoAutomatico = [] {};
    FichaPrueba ficha(datos());
    AbrirDocumentos(datos());
    datos().tDocumentos->insert();
    QCOMPARE(Valor(base(), QStringLiteral("SELECT COUNT(*) FROM DOCUMENTOS")).toInt(), 2);
}

void TestArchivado::automaticoSinVentanaDeProgreso_data()
{
    QTest::addColumn<bool>("automatico");
    QTest::newRow("automatic filing") << true;
    QTest::newRow("a person files") << false;
}

// Nobody watches an automatic filing: its copy shows no progress window
// (whose close box would cancel it); a person's copy shows one.
void TestArchivado::automaticoSinVentanaDeProgreso()
{
    QFETCH(bool, automatico);
    Sesion().ModoAutomatico = automatico;
    Sesion().IdDocumentoOrigen = 101;
    Sesion().CodigoOrigenDocumento = QStringLiteral("FV");
    Sesion().RutaFicheroOriginal = original(QStringLiteral("a.pdf"), QByteArray(100000, 'x'));
    // A person's filing is inserted without a sheet, so the copy is not made during insert and is
    // done explicitly below.
    datos().AltaSinDialogo = !automatico;
    datos().TerminarModoAutomatico = [] {};
    // As the program sets it.
    datos().Copiador->Progress = true;
    bool conVentana = false;
    int bloques = 0;
    // Counts progress callbacks and records whether any came with a progress window; 100000 bytes
    // ensure at least one callback.
    datos().Copiador->OnOperationProgress = [&](TCustomCopyFile& c, int, bool&) {
        conVentana = conVentana || c.VentanaProgreso() != nullptr;
        ++bloques;
    };
    FichaPrueba ficha(datos());
    AbrirDocumentos(datos());
    db::DataSet& ds = *datos().tDocumentos;
    ds.insert();
    if (!automatico)
        datos().CopiarFicheroServidor(
            Sesion().RutaFicheroOriginal,
            ds.fieldByName(QStringLiteral("RUTAFICHERO_SERVIDOR")).asString());
    QVERIFY(bloques > 0);
    QCOMPARE(conVentana, !automatico);
    // Only the person's record is still unposted and needs cancelling.
    if (!automatico)
        ds.cancel();
}

// A missing source makes the automatic confirmation throw ELegajario, yet the end callback still
// runs once, and the earlier document with the same source survives.
void TestArchivado::automaticoTerminaAunqueFalle()
{
    documento(1, QStringLiteral("/x/a_1.pdf"), 101);
    Sesion().ModoAutomatico = true;
    Sesion().IdDocumentoOrigen = 101;
    Sesion().CodigoOrigenDocumento = QStringLiteral("FV");
    // The source file is missing: the confirmation fails.
    Sesion().RutaFicheroOriginal = archivo_->filePath(QStringLiteral("no-existe.pdf"));
    int terminado = 0;
    datos().TerminarModoAutomatico = [&] { ++terminado; };
    FichaPrueba ficha(datos());
    AbrirDocumentos(datos());
    QVERIFY_THROWS_EXCEPTION(ELegajario, datos().tDocumentos->insert());
    QCOMPARE(terminado, 1);
    // Nothing was filed, so nothing earlier goes.
    const auto quedan = Filas(base(), QStringLiteral("SELECT IDDOCUMENTOS FROM DOCUMENTOS"));
    QCOMPARE(quedan.size(), 1);
    QCOMPARE(quedan[0][0].toInt(), 1);
}

// ---- archive copy ----------------------------------------------------------

void TestArchivado::copiaLibre_data()
{
    QTest::addColumn<QString>("nombre");
    QTest::addColumn<QStringList>("existentes");
    QTest::addColumn<QString>("copia");
    QTest::addColumn<int>("version");
    QTest::newRow("free _1") << "nota.pdf" << QStringList() << "nota_1.pdf" << 1;
    QTest::newRow("plain name never used")
        << "nota.pdf" << QStringList{"nota.pdf"} << "nota_1.pdf" << 1;
    QTest::newRow("_1 and _2 taken")
        << "nota.pdf" << QStringList{"nota_1.pdf", "nota_2.pdf"} << "nota_3.pdf" << 3;
    QTest::newRow("gap is used") << "nota.pdf" << QStringList{"nota_1.pdf", "nota_3.pdf"}
                                 << "nota_2.pdf" << 2;
    QTest::newRow("html") << "informe.html" << QStringList() << "informe_1.html" << 1;
    QTest::newRow("no extension") << "acta" << QStringList() << "acta_1.PDF" << 1;
    QTest::newRow("one-letter extension")
        << "resumen.c" << QStringList{"resumen.c_1.PDF"} << "resumen.c_2.PDF" << 2;
}

void TestArchivado::copiaLibre()
{
    QFETCH(QString, nombre);
    QFETCH(QStringList, existentes);
    QFETCH(QString, copia);
    QFETCH(int, version);
    const QString carpeta = archivo_->filePath(QStringLiteral("archivo/VENTAS/FACTURAS/2024/"));
    // Existing files get distinct contents so the test can prove none was overwritten.
    for (const QString& e : existentes)
        EscribirFichero(carpeta + e, "previo " + e.toUtf8());
    const QByteArray contenido(30000, 'c');
    // A file without a known extension is filed as a PDF of that name plus ".PDF".
    Sesion().RutaFicheroOriginal = original(nombre, contenido);
    // When ".PDF" is appended the source is read from the renamed path, so the content is also
    // written there.
    EscribirFichero(FicheroAlta(Sesion().RutaFicheroOriginal).ruta, contenido);
    datos().AltaSinDialogo = true;
    AbrirDocumentos(datos());
    db::DataSet& ds = *datos().tDocumentos;
    ds.insert();
    // The copy writes the chosen path, name and version back into the still-unposted record.
    datos().CopiarFicheroServidor(
        ds.fieldByName(QStringLiteral("RUTAFICHERO_ORIGINAL")).asString(),
        ds.fieldByName(QStringLiteral("RUTAFICHERO_SERVIDOR")).asString());
    QCOMPARE(ds.fieldByName(QStringLiteral("RUTAFICHERO_SERVIDOR")).asString(), carpeta + copia);
    QCOMPARE(ds.fieldByName(QStringLiteral("NOMBRE_FICHERO")).asString(), copia);
    QCOMPARE(ds.fieldByName(QStringLiteral("VERSION_DOCUMENTO")).asInteger(), version);
    QCOMPARE(LeerFichero(carpeta + copia), contenido);
    for (const QString& e : existentes)
        QCOMPARE(LeerFichero(carpeta + e), "previo " + e.toUtf8());
    // Exactly one new file: no temporary is left beside the copy.
    QCOMPARE(QDir(carpeta).entryList(QDir::Files).size(), existentes.size() + 1);
    ds.post();
}

// Copying a missing source throws ELegajario and leaves the record's path, the name and the folder
// untouched.
void TestArchivado::copiaOrigenInexistente()
{
    Sesion().RutaFicheroOriginal = archivo_->filePath(QStringLiteral("escaneos/falta.pdf"));
    datos().AltaSinDialogo = true;
    AbrirDocumentos(datos());
    db::DataSet& ds = *datos().tDocumentos;
    ds.insert();
    const QString destino = ds.fieldByName(QStringLiteral("RUTAFICHERO_SERVIDOR")).asString();
    QVERIFY_THROWS_EXCEPTION(ELegajario,
                             datos().CopiarFicheroServidor(Sesion().RutaFicheroOriginal, destino));
    QCOMPARE(ds.fieldByName(QStringLiteral("RUTAFICHERO_SERVIDOR")).asString(), destino);
    QCOMPARE(ds.fieldByName(QStringLiteral("NOMBRE_FICHERO")).asString(),
             QStringLiteral("falta.pdf"));
    QVERIFY(carpetaVacia());
    ds.cancel();
}

// The handler cancels once the progress value reaches 20. The copy throws EAbort, leaves only the
// pre-existing "nota_1.pdf" with its old content, and keeps version 1 in the record.
void TestArchivado::copiaCanceladaNoDejaNada()
{
    const QString carpeta = archivo_->filePath(QStringLiteral("archivo/VENTAS/FACTURAS/2024/"));
    EscribirFichero(carpeta + QStringLiteral("nota_1.pdf"), "previo");
    Sesion().RutaFicheroOriginal = original(QStringLiteral("nota.pdf"), QByteArray(200000, 'x'));
    datos().AltaSinDialogo = true;
    datos().Copiador->OnOperationProgress = [](TCustomCopyFile&, int valor, bool& cancelar) {
        cancelar = valor >= 20;
    };
    AbrirDocumentos(datos());
    db::DataSet& ds = *datos().tDocumentos;
    ds.insert();
    const QString destino = ds.fieldByName(QStringLiteral("RUTAFICHERO_SERVIDOR")).asString();
    QVERIFY_THROWS_EXCEPTION(EAbort,
                             datos().CopiarFicheroServidor(Sesion().RutaFicheroOriginal, destino));
    QCOMPARE(QDir(carpeta).entryList(QDir::Files | QDir::Hidden),
             QStringList{QStringLiteral("nota_1.pdf")});
    QCOMPARE(LeerFichero(carpeta + QStringLiteral("nota_1.pdf")), QByteArray("previo"));
    QCOMPARE(ds.fieldByName(QStringLiteral("RUTAFICHERO_SERVIDOR")).asString(), destino);
    QCOMPARE(ds.fieldByName(QStringLiteral("VERSION_DOCUMENTO")).asInteger(), 1);
    ds.cancel();
}

// Filing a file that already sits in the archive folder adds "_1" after its whole stem, giving
// "x_1_1.pdf", and leaves the source intact.
void TestArchivado::copiaDesdeElPropioArchivo()
{
    const QString carpeta = archivo_->filePath(QStringLiteral("archivo/VENTAS/FACTURAS/2024/"));
    EscribirFichero(carpeta + QStringLiteral("x_1.pdf"), "el archivado");
    Sesion().RutaFicheroOriginal = carpeta + QStringLiteral("x_1.pdf");
    datos().AltaSinDialogo = true;
    AbrirDocumentos(datos());
    db::DataSet& ds = *datos().tDocumentos;
    ds.insert();
    datos().CopiarFicheroServidor(
        Sesion().RutaFicheroOriginal,
        ds.fieldByName(QStringLiteral("RUTAFICHERO_SERVIDOR")).asString());
    QCOMPARE(ds.fieldByName(QStringLiteral("NOMBRE_FICHERO")).asString(),
             QStringLiteral("x_1_1.pdf"));
    QCOMPARE(LeerFichero(carpeta + QStringLiteral("x_1.pdf")), QByteArray("el archivado"));
    QCOMPARE(LeerFichero(carpeta + QStringLiteral("x_1_1.pdf")), QByteArray("el archivado"));
    ds.cancel();
}

// Runs once answering yes and once answering no to the new-folder question.
void TestArchivado::copiaConCarpetaNueva_data()
{
    QTest::addColumn<bool>("crear");
    QTest::newRow("yes") << true;
    QTest::newRow("no") << false;
}

void TestArchivado::copiaConCarpetaNueva()
{
    QFETCH(bool, crear);
    // The line folder is removed so the copy must ask before creating it.
    QVERIFY(QDir(carpetaLinea()).removeRecursively());
    Sesion().RutaFicheroOriginal = original(QStringLiteral("nota.pdf"));
    datos().AltaSinDialogo = true;
    AbrirDocumentos(datos());
    db::DataSet& ds = *datos().tDocumentos;
    ds.insert();
    const QString destino = ds.fieldByName(QStringLiteral("RUTAFICHERO_SERVIDOR")).asString();
    // The reply is queued before the copy because the yes/no question comes during the copy.
    presentador_->Responder(Tipo::PreguntaSiNo, crear);
    if (crear) {
        datos().CopiarFicheroServidor(Sesion().RutaFicheroOriginal, destino);
        QVERIFY(QFileInfo::exists(NombreVersionArchivo(destino, 1)));
    } else {
        // Refusing raises EDirectorioNoExiste, creates no folder and leaves the record's path
        // unchanged.
        QVERIFY_THROWS_EXCEPTION(EDirectorioNoExiste, datos().CopiarFicheroServidor(
                                                          Sesion().RutaFicheroOriginal, destino));
        QVERIFY(!QFileInfo::exists(QFileInfo(destino).absolutePath()));
        QCOMPARE(ds.fieldByName(QStringLiteral("RUTAFICHERO_SERVIDOR")).asString(), destino);
    }
    ds.cancel();
}

// ---- history ---------------------------------------------------------------

void TestArchivado::historicoPorOperacion_data()
{
    // Operation codes map to 1 "DN", 2 "FM", 4 "FC" and 5 "DA". "DN" names RutaFicheroActual, "FM"
    // and "FC" name the latest history row's file, and "DA" names nothing.
    QTest::addColumn<int>("operacion");
    QTest::addColumn<QString>("codigo");
    QTest::addColumn<bool>("rutaUltima"); // else RutaFicheroActual
    QTest::addColumn<bool>("sinRuta");    // the associated id names no document
    QTest::newRow("1 DN") << 1 << "DN" << false << false;
    QTest::newRow("2 FM") << 2 << "FM" << true << false;
    QTest::newRow("4 FC") << 4 << "FC" << true << false;
    // 7 is a history row of this document, not a document: nothing to name.
    QTest::newRow("5 DA") << 5 << "DA" << false << true;
}

void TestArchivado::historicoPorOperacion()
{
    QFETCH(int, operacion);
    QFETCH(QString, codigo);
    QFETCH(bool, rutaUltima);
    QFETCH(bool, sinRuta);
    // This file exists so the operations that name it can read its creation time.
    const QString ultima = archivo_->filePath(QStringLiteral("doc_1.pdf.1"));
    EscribirFichero(ultima, "version");
    documento(1, archivo_->filePath(QStringLiteral("doc_1.pdf")));
    // The document is at version 2, which every new history row must copy.
    Ejecutar(base(), QStringLiteral("UPDATE DOCUMENTOS SET VERSION_DOCUMENTO = 2"));
    Ejecutar(base(),
             QStringLiteral("INSERT INTO HISTORICODOCUMENTOS (IDHISTORICODOCUMENTOS, ID_DOCUMENTO, "
                            "FECHAMOVIMIENTO, USUARIO, TIPOOPERACION, RUTADOCUMENTOVERSION, "
                            "FECHACREACION, FECHAMODIFICACION, FECHAULTIMOACCESO) VALUES (:ID, 1, "
                            "'2024-01-01', 'ana', 'DM', :RUTA, '2024-01-01', '2024-01-01', "
                            "'2024-01-01')"),
             {7, ultima});
    // This path does not exist, so rows naming it, or naming nothing, get the zero creation date.
    datos().RutaFicheroActual = QStringLiteral("/no/existe.pdf");
    Sesion().NombreUsuario = QStringLiteral("luis");
    // The history writer works from any current document: here another one.
    AbrirDocumentos(datos());
    // Document 1 with associated history row 7; the new row is told apart from row 7 by its key.
    datos().RegistrarHistorico(1, 7, static_cast<TOperacionHistorico>(operacion));
    const auto filas = Filas(base(), QStringLiteral("SELECT TIPOOPERACION, RUTADOCUMENTOVERSION, "
                                                    "VERSIONDOCUMENTO, USUARIO, FECHACREACION "
                                                    "FROM HISTORICODOCUMENTOS WHERE "
                                                    "IDHISTORICODOCUMENTOS <> 7"));
    QCOMPARE(filas.size(), 1);
    const QString esperada = sinRuta      ? QString()
                             : rutaUltima ? ultima
                                          : QStringLiteral("/no/existe.pdf");
    QCOMPARE(filas[0][0].toString(), codigo);
    QCOMPARE(filas[0][1].toString(), esperada);
    QCOMPARE(filas[0][2].toInt(), 2);
    QCOMPARE(filas[0][3].toString(), QStringLiteral("luis"));
    QCOMPARE(filas[0][4].toDateTime() == FechaCero(), !rutaUltima);
    // The writer leaves RutaFicheroActual set to the path it wrote, or empty for "DA".
    QCOMPARE(datos().RutaFicheroActual, esperada);
}

// Rows are inserted with key 9 first and key 5 second, and "latest" must mean the highest key, so
// "FM" names the ".2" file.
void TestArchivado::historicoSigueElOrdenDeEscritura()
{
    documento(1, QStringLiteral("/x/doc_1.pdf"));
    // Stored out of key order: the latest event is the highest key.
    for (const auto& [id, ruta] : {std::pair{9, "/x/doc_1.pdf.2"}, std::pair{5, "/x/doc_1.pdf.1"}})
        Ejecutar(base(),
                 QStringLiteral("INSERT INTO HISTORICODOCUMENTOS (IDHISTORICODOCUMENTOS, "
                                "ID_DOCUMENTO, FECHAMOVIMIENTO, USUARIO, TIPOOPERACION, "
                                "RUTADOCUMENTOVERSION, FECHACREACION, FECHAMODIFICACION, "
                                "FECHAULTIMOACCESO) VALUES (:ID, 1, '2024-01-01', 'ana', 'DM', "
                                ":RUTA, '2024-01-01', '2024-01-01', '2024-01-01')"),
                 {id, QString::fromLatin1(ruta)});
    AbrirDocumentos(datos());
    datos().RegistrarHistorico(1, 0, TOperacionHistorico::FichaModificada);
    QCOMPARE(datos().RutaFicheroActual, QStringLiteral("/x/doc_1.pdf.2"));
    // Reopening the history query for document 1 must list its three rows in ascending key order.
    datos().qHistorico->close();
    datos().qHistorico->setParam(QStringLiteral("ParIdDocumento"), 1);
    datos().qHistorico->open();
    QList<int> claves;
    for (; !datos().qHistorico->eof(); datos().qHistorico->next())
        claves
            << datos().qHistorico->fieldByName(QStringLiteral("IDHISTORICODOCUMENTOS")).asInteger();
    QCOMPARE(claves.size(), 3);
    QVERIFY(std::is_sorted(claves.begin(), claves.end()));
}

// Codes 0, 6 and -1 are not operations: the writer neither throws nor writes.
void TestArchivado::operacionDesconocidaNoEscribe()
{
    documento(1, QStringLiteral("/x/doc_1.pdf"));
    AbrirDocumentos(datos());
    for (int operacion : {0, 6, -1})
        datos().RegistrarHistorico(1, 0, static_cast<TOperacionHistorico>(operacion));
    QCOMPARE(Valor(base(), QStringLiteral("SELECT COUNT(*) FROM HISTORICODOCUMENTOS")).toInt(), 0);
}

// Editing without a sheet throws ELegajario and stays in Browse. With a sheet, edit opens it once
// and stamps the modifying user and date.
void TestArchivado::despuesDeEditarSinFichaFalla()
{
    documento(1, QStringLiteral("/x/doc_1.pdf"));
    AbrirDocumentos(datos(), 1);
    db::DataSet& ds = *datos().tDocumentos;
    QVERIFY_THROWS_EXCEPTION(ELegajario, ds.edit());
    QCOMPARE(ds.state(), db::DataSetState::Browse);

    FichaPrueba ficha(datos());
    Sesion().NombreUsuario = QStringLiteral("luis");
    ds.edit();
    QCOMPARE(ficha.ediciones, 1);
    QCOMPARE(ds.fieldByName(QStringLiteral("USUARIOMODIFICACION")).asString(),
             QStringLiteral("luis"));
    QVERIFY(ds.fieldByName(QStringLiteral("FECHAMODIFICACION")).asDateTime().isValid());
    ds.cancel();
}

void TestArchivado::borrarReabreLaLista()
{
    documento(1, QStringLiteral("/x/doc_1.pdf"));
    documento(2, QStringLiteral("/x/doc_2.pdf"));
    datos().qDocumentos->setParam(QStringLiteral("ParIdLinea"), 10);
    datos().qDocumentos->setParam(QStringLiteral("ParIdEmpresaAdministrador"), 1);
    datos().qDocumentos->setParam(QStringLiteral("ParOrigen"), QStringLiteral("O"));
    datos().qDocumentos->open();
    datos().qDocumentos->fetchAll();
    QCOMPARE(datos().qDocumentos->recordCount(), 2);
    AbrirDocumentos(datos(), 1);
    datos().tDocumentos->remove();
    QVERIFY(datos().qDocumentos->isActive());
    datos().qDocumentos->fetchAll();
    QCOMPARE(datos().qDocumentos->recordCount(), 1);
}

// ---- two programs at once --------------------------------------------------

// A child process: files kAltasPorHijo copies of one file into line 10 once the
// barrier file exists. Arguments: module, commercial and administration
// databases, archive root, source file, barrier.
int TestArchivado::Hijo(const QStringList& a)
{
    try {
        PrepararProceso();
        ReiniciarSesion();
        Sesion().NombreUsuario = QStringLiteral("hijo");
        Sesion().ProgramaOrigen = QStringLiteral("O");
        Sesion().IdEmpresaAdministrador = 1;
        Sesion().CodigoOrigenDocumento = QStringLiteral("XX");
        // The three database names come first in the arguments, then the archive root, the source
        // and the barrier.
        ModuloArchivo m(a.at(0), a.at(1), a.at(2));
        m.datos.Copiador->Progress = false;
        ContextoLinea(m.datos, a.at(3));
        FichaPrueba ficha(m.datos);
        AbrirDocumentos(m.datos);
        // Polling every 10 ms until the barrier appears makes both children start filing at nearly
        // the same moment.
        while (!QFileInfo::exists(a.at(5)))
            QThread::msleep(10);
        for (int i = 0; i < kAltasPorHijo; ++i) {
            // Set before every insert because the filing reads the source path from the session.
            Sesion().RutaFicheroOriginal = a.at(4);
            m.datos.tDocumentos->insert();
        }
        return 0;
    } catch (const std::exception& e) {
        fprintf(stderr, "%s\n", e.what());
        return 1;
    }
}

// Two children file six copies each of the same file into the same folder at the same moment.
// Every registry number and every archive path must be distinct, and every file complete.
void TestArchivado::dosProgramasALaVez()
{
    if (!ModoServidor())
        QSKIP("two programs on one database need the Firebird server");
    // A 50000-byte repeating alphabet, so a copy mixed from two writers or cut short would fail
    // the content check.
    QByteArray contenido;
    for (int i = 0; i < 50000; ++i)
        contenido += char('a' + i % 26);
    const QString fuente = original(QStringLiteral("comun.pdf"), contenido);
    const QString barrera = archivo_->filePath(QStringLiteral("adelante"));
    const QString raiz = archivo_->filePath(QStringLiteral("archivo"));
    const QStringList argumentos{QLatin1String(kArgumentoHijo),
                                 entorno_->modulo,
                                 entorno_->comercial,
                                 entorno_->administracion,
                                 raiz,
                                 fuente,
                                 barrera};
    // Each child runs this same executable with the child flag; only stderr is forwarded, so the
    // children's error messages reach the log.
    QProcess hijos[2];
    for (QProcess& h : hijos) {
        h.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        h.start(QCoreApplication::applicationFilePath(), argumentos);
        QVERIFY(h.waitForStarted());
    }
    // The barrier is written only after both children have started.
    EscribirFichero(barrera, "ya");
    for (QProcess& h : hijos) {
        QVERIFY(h.waitForFinished(300000));
        QCOMPARE(h.exitStatus(), QProcess::NormalExit);
        QCOMPARE(h.exitCode(), 0);
    }
    const auto filas = Filas(base(), QStringLiteral("SELECT NUMERO_REGISTRO, RUTAFICHERO_SERVIDOR "
                                                    "FROM DOCUMENTOS"));
    // 2 × 6 = 12 rows, 12 distinct numbers, 12 distinct paths and exactly 12 files, so no
    // temporary was left behind.
    QCOMPARE(filas.size(), 2 * kAltasPorHijo);
    QSet<int> numeros;
    QSet<QString> rutas;
    for (const auto& f : filas) {
        numeros << f[0].toInt();
        rutas << f[1].toString();
        QCOMPARE(LeerFichero(f[1].toString()), contenido);
    }
    QCOMPARE(numeros.size(), 2 * kAltasPorHijo);
    QCOMPARE(rutas.size(), 2 * kAltasPorHijo);
    const QDir carpeta(raiz + QStringLiteral("/VENTAS/FACTURAS/2024"));
    QCOMPARE(carpeta.entryList(QDir::Files | QDir::Hidden).size(), 2 * kAltasPorHijo);
}

int main(int argc, char** argv)
{
    // A QApplication is created in both modes because the copier can open progress windows.
    QApplication app(argc, argv);
    // mid(2) drops the program name and the flag, so Hijo's first argument is the module database.
    if (argc > 1 && QByteArray(argv[1]) == kArgumentoHijo)
        return TestArchivado::Hijo(app.arguments().mid(2));
    TestArchivado prueba;
    return QTest::qExec(&prueba, argc, argv);
}

#include "tst_archivado.moc"
