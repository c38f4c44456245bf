// The document history window: the documents with history of every company
// and program, positioned on the document handed over, its history following
// the record, read-only, saved filters stored with table names still applying
// on the aliased list, the company shown, and the main window's ways in (its
// side-bar entry and the browser's link) with the notice for a document
// without history.

#include <ArchivoPrueba.h>
#include <ModuloDatosInformes.h>
#include <PresentadorPrueba.h>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <data/ReglasArchivo.h>
#include <db/TransactionUnit.h>
#include <documents/ImagenTipoFichero.h>
#include <documents/MantenimientoDocumentos.h>
#include <documents/MantenimientoHistorico.h>
#include <functional>
#include <kvDBCheckBox.h>
#include <kvDBComboBox.h>
#include <kvDBEdit.h>
#include <kvDBGrid.h>
#include <kvDBLookupCombo.h>
#include <maintenance/CrearEstructuraCarpetas.h>
#include <maintenance/EjecucionDialogos.h>
#include <mainwindow/Principal.h>
#include <memory>

using namespace prueba;

namespace {

using Tipo = TPresentadorPrueba::Tipo;

// Installs the given executor with EstablecerEjecutorDialogo on construction and clears it with
// nullptr on destruction, so a dialog opened inside the scope reaches the lambda, whose int return
// stands as the dialog's result; the tests return QDialog::Rejected so nothing waits on a user.
struct Conductor
{
    explicit Conductor(TEjecutorDialogo e) { EstablecerEjecutorDialogo(std::move(e)); }
    ~Conductor() { EstablecerEjecutorDialogo(nullptr); }
};

// Compared verbatim, leading tabs and newlines included, both by the window test for 1005 and by
// the browser's link test.
const QString kSinHistorico =
    QStringLiteral("\t\n\t\nEl documento seleccionado no tiene Histórico.");

} // namespace

// init rebuilds every table and the module before each test, while entorno_ is built once in
// initTestCase and shared by all of them.
class TestHistorico : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase() { entorno_.reset(); }

    void posicionadaEnSuDocumento_data();
    void posicionadaEnSuDocumento();
    void historicoSigueAlRegistro();
    void soloLectura();
    void filtroGuardadoConNombresDeTabla_data();
    void filtroGuardadoConNombresDeTabla();
    void ordenarLaLista();
    void empresa_data();
    void empresa();
    void masDatos();
    void masDatosFechaCeroEnBlanco_data();
    void masDatosFechaCeroEnBlanco();
    void masDatosImagenDeCadaTipo_data();
    void masDatosImagenDeCadaTipo();
    void fechaCeroEnBlanco();
    void codigosPorNombre_data();
    void codigosPorNombre();
    void entradasDeLaVentanaPrincipal();

private:
    // Valid only while modulo_ exists: init creates it, cleanup drops it, and
    // entradasDeLaVentanaPrincipal releases and rebuilds it.
    TDatos& datos() { return modulo_->datos; }
    db::Database& base() { return modulo_->sesion.BaseDatos; }
    // idEmpresa defaults to a null QVariant, so the row's ID_EMPRESA stays null, as for 1002.
    void crearDocumento(int id, const QString& titulo, const QVariant& cuenta, int empresa,
                        const QString& programa, const QVariant& idEmpresa = QVariant());
    // Takes its key from siguienteHistorico_, so repeated calls for one document add rows instead
    // of clashing.
    void historico(int documento, const QString& operacion);
    // Ids of the history list in query order, with the current record restored afterwards.
    QList<int> listados();
    int actual();
    // Documents of the rows in the history detail query, one entry per row; empty when that query
    // is closed.
    QList<int> historicoActual();
    // "Mas  >>>" clicked on document `id`; `mirar` sees the dialog shown.
    void masDatosDe(int id, const std::function<void(TFormVerMasDatosFichaDocumento&)>& mirar);

    std::unique_ptr<EntornoArchivo> entorno_;
    std::unique_ptr<ModuloArchivo> modulo_;
    std::unique_ptr<TPresentadorPrueba> presentador_;
    // Pre-incremented before each insert, so the first history row gets 900001; it is never reset
    // in init, so keys keep growing across tests even though the table is emptied each time.
    int siguienteHistorico_ = 900000;
};

void TestHistorico::initTestCase()
{
    // The process is prepared first and the shared environment is built only after the server
    // check, so a run without a server creates no entorno_.
    PrepararProceso();
    SALTAR_SIN_SERVIDOR();
    entorno_ = EntornoActualizado();
}

// COMPRAS/FACTURAS (line 11): 1001, 1002 of company 1 and the commercial
// program, 1003 of company 2, 1004 of the accounting program, each with
// history; 1005 without any.
void TestHistorico::init()
{
    ReiniciarSesion();
    // The current filter id is static and outlives a window, so it is zeroed or a filter picked in
    // one test would carry into the next.
    TFormMantenimiento::IdFiltroActual = 0;
    // User "ana", administrator company 1 and program "O" match what crearDocumento stores, so the
    // documents belong to this session.
    Sesion().NombreUsuario = QStringLiteral("ana");
    Sesion().IdEmpresaAdministrador = 1;
    Sesion().ProgramaOrigen = QStringLiteral("O");
    presentador_ = std::make_unique<TPresentadorPrueba>();
    modulo_ = std::make_unique<ModuloArchivo>(entorno_->modulo, entorno_->comercial,
                                              entorno_->administracion);
    // Rows that point at others (associated documents, history, type lines) go before the tables
    // they point to, so any references between them never block a delete.
    for (const char* tabla : {"DOCUMENTOSASOCIADOS", "HISTORICODOCUMENTOS", "DOCUMENTOS",
                              "LINEASTIPODOCUMENTOS", "TIPOSDOCUMENTOS", "FILTROSBUSQUEDAS"})
        Ejecutar(base(), QStringLiteral("DELETE FROM ") + QLatin1String(tabla));
    // The shared folder "/archivo", type "COMPRAS" and line folder "FACTURAS" build the server
    // path every document row stores, e.g. "/archivo/COMPRAS/FACTURAS/f1001_1.xls".
    Ejecutar(base(), QStringLiteral("INSERT INTO TIPOSDOCUMENTOS (IDTIPOSDOCUMENTOS, CODIGO, "
                                    "NOMBRE, RUTACARPETACOMPARTIDA) VALUES (1, '0001', "
                                    "'COMPRAS', '/archivo')"));
    Ejecutar(base(), QStringLiteral("INSERT INTO LINEASTIPODOCUMENTOS (IDLINEASTIPODOCUMENTOS, "
                                    "ID_TIPOSDOCUMENTOS, CARPETACONTENEDORA) VALUES (11, 1, "
                                    "'FACTURAS')"));
    const QString o = QStringLiteral("O");
    // 1001 and 1003 share account 430001 but differ in company (1 and 2); 1002 has no company id;
    // 1004 belongs to program "R" and has no account; 1005 gets no history below.
    crearDocumento(1001, QStringLiteral("Contrato"), QStringLiteral("430001"), 1, o, 1);
    crearDocumento(1002, QStringLiteral("Albarán"), QStringLiteral("430002"), 1, o);
    crearDocumento(1003, QStringLiteral("Factura"), QStringLiteral("430001"), 2, o, 2);
    crearDocumento(1004, QStringLiteral("Asiento"), QVariant(), 1, QStringLiteral("R"));
    crearDocumento(1005, QStringLiteral("Sin historia"), QStringLiteral("430001"), 1, o);
    // One "DN" row for each of the four and a second "DC" row for 1002, so 1002 alone has two
    // history rows, which posicionadaEnSuDocumento and historicoSigueAlRegistro count on.
    for (int id : {1001, 1002, 1003, 1004})
        historico(id, QStringLiteral("DN"));
    historico(1002, QStringLiteral("DC"));
}

void TestHistorico::cleanup()
{
    // Repeated here so a test that fails while a dialog executor or a filter is set leaves neither
    // behind; the module goes before the presenter, the reverse of their creation in init.
    EstablecerEjecutorDialogo(nullptr);
    TFormMantenimiento::IdFiltroActual = 0;
    modulo_.reset();
    presentador_.reset();
}

void TestHistorico::crearDocumento(int id, const QString& titulo, const QVariant& cuenta,
                                   int empresa, const QString& programa, const QVariant& idEmpresa)
{
    // NUMERO_REGISTRO equals the id, so register-number order and id order coincide; for id 1002
    // the file is "f1002_1.xls" of type "E", with origin "RC", web visibility 1 and notes "Notas",
    // which masDatos reads back.
    Ejecutar(base(),
             QStringLiteral("INSERT INTO DOCUMENTOS (IDDOCUMENTOS, NUMERO_REGISTRO, "
                            "ID_LINEATIPODOCUMENTO, NOMBRE_FICHERO, TIPO_FICHERO, FECHAALTA, "
                            "USUARIOALTA, ID_EMPRESAADMINISTRADOR, PROGRAMAORIGEN, TITULO_FICHERO, "
                            "VERSION_DOCUMENTO, RUTAFICHERO_SERVIDOR, CUENTA, ORIGEN_DOCUMENTO, "
                            "ID_EMPRESA, PLATAFORMAWEB_VISIBLESN, OBSERVACIONES) VALUES (:ID, "
                            ":NUMERO, 11, :NOMBRE, 'E', :FECHA, 'ana', :EMPRESA, :PROGRAMA, "
                            ":TITULO, 1, :RUTA, :CUENTA, 'RC', :IDEMPRESA, 1, 'Notas')"),
             {id, id, QStringLiteral("f%1_1.xls").arg(id),
              QDateTime(QDate(2024, 5, 1), QTime(10, 0)), empresa, programa, titulo,
              QStringLiteral("/archivo/COMPRAS/FACTURAS/f%1_1.xls").arg(id), cuenta, idEmpresa});
}

void TestHistorico::historico(int documento, const QString& operacion)
{
    // All four dates are 2024-01-01, the "01/01/2024" that fechaCeroEnBlanco expects beside its
    // zero-date row.
    Ejecutar(base(),
             QStringLiteral("INSERT INTO HISTORICODOCUMENTOS (IDHISTORICODOCUMENTOS, ID_DOCUMENTO, "
                            "FECHAMOVIMIENTO, USUARIO, TIPOOPERACION, RUTADOCUMENTOVERSION, "
                            "FECHACREACION, FECHAMODIFICACION, FECHAULTIMOACCESO) VALUES (:ID, "
                            ":DOCUMENTO, '2024-01-01', 'ana', :OPERACION, '/x', '2024-01-01', "
                            "'2024-01-01', '2024-01-01')"),
             {++siguienteHistorico_, documento, operacion});
}

QList<int> TestHistorico::listados()
{
    QList<int> ids;
    TkvIBQuery& q = *datos().qMantHistorico;
    // Walking the query moves its cursor, so the current id is kept and located again at the end;
    // with an empty list actual gives 0 and that locate finds nothing.
    const int antes = actual();
    for (q.first(); !q.eof(); q.next())
        ids << q.fieldByName(QStringLiteral("IDDOCUMENTOS")).asInteger();
    q.locate(QStringLiteral("IDDOCUMENTOS"), antes);
    return ids;
}

int TestHistorico::actual()
{
    TkvIBQuery& q = *datos().qMantHistorico;
    // 0 for a closed or empty query, so a test can compare "no record" like any id.
    return q.isActive() && !q.isEmpty() ? q.fieldByName(QStringLiteral("IDDOCUMENTOS")).asInteger()
                                        : 0;
}

QList<int> TestHistorico::historicoActual()
{
    QList<int> ids;
    TkvIBQuery& h = *datos().qHistorico;
    if (!h.isActive())
        return ids;
    // Leaves the detail query at its end; this detail follows the list's current record and is not
    // moved back.
    for (h.first(); !h.eof(); h.next())
        ids << h.fieldByName(QStringLiteral("ID_DOCUMENTO")).asInteger();
    return ids;
}

void TestHistorico::posicionadaEnSuDocumento_data()
{
    QTest::addColumn<int>("posicionar");
    QTest::addColumn<int>("esperado");
    QTest::addColumn<QString>("aviso");
    QTest::newRow("its document") << 1002 << 1002 << QString();
    QTest::newRow("another company's") << 1003 << 1003 << QString();
    QTest::newRow("the other program's") << 1004 << 1004 << QString();
    // 0 hands over no document, so the list stays on its first row, 1001.
    QTest::newRow("none: the first") << 0 << 1001 << QString();
    // 1005 has no history, so it is absent from the list: the window falls back to 1001 and raises
    // exactly one notice.
    QTest::newRow("without history: says so") << 1005 << 1001 << kSinHistorico;
}

void TestHistorico::posicionadaEnSuDocumento()
{
    QFETCH(int, posicionar);
    QFETCH(int, esperado);
    QFETCH(QString, aviso);
    TFormMantenimientoHistorico ventana;
    QCOMPARE(ventana.windowTitle(), QStringLiteral("  Mantenimiento Histórico"));
    // Set before show, since positioning takes place when the window is shown.
    ventana.IdDocumentoPosicionar = posicionar;
    ventana.show();
    // Every company and program, by register number.
    QCOMPARE(listados(), (QList<int>{1001, 1002, 1003, 1004}));
    QCOMPARE(actual(), esperado);
    // Index 1 is the record page; the list page is index 0.
    QCOMPARE(ventana.PageControl->currentIndex(), 1);
    QCOMPARE(ventana.kvDBEditTitulo->text(),
             datos().qMantHistorico->fieldByName(QStringLiteral("TITULO_FICHERO")).asString());
    const QList<int> filas = historicoActual();
    // 1002 has its "DN" and "DC" rows, every other document only "DN".
    QCOMPARE(filas.size(), esperado == 1002 ? 2 : 1);
    QCOMPARE(filas.first(), esperado);
    // The loading flag must be back to 0 once show has finished.
    QCOMPARE(ventana.Cargando, 0);
    const auto avisos = presentador_->De(Tipo::Aviso);
    QCOMPARE(avisos.size(), aviso.isEmpty() ? 0 : 1);
    if (!aviso.isEmpty())
        QCOMPARE(avisos[0].aviso.Texto, aviso);

    // Shown again on another document: the list is reopened and positioned.
    ventana.hide();
    // A second show with another id must reopen and reposition the list, not keep the earlier
    // record.
    ventana.IdDocumentoPosicionar = 1003;
    ventana.show();
    QCOMPARE(actual(), 1003);
    QCOMPARE(historicoActual(), QList<int>{1003});
}

void TestHistorico::historicoSigueAlRegistro()
{
    TFormMantenimientoHistorico ventana;
    ventana.IdDocumentoPosicionar = 1001;
    ventana.show();
    QCOMPARE(historicoActual(), QList<int>{1001});
    // By register number 1002 follows 1001, so one step on the list makes the detail switch to
    // 1002's two rows and the id box to "1002".
    datos().qMantHistorico->next();
    QCOMPARE(actual(), 1002);
    QCOMPARE(historicoActual(), (QList<int>{1002, 1002}));
    QCOMPARE(ventana.kvDBEditIDFicha->text(), QStringLiteral("1002"));
}

void TestHistorico::soloLectura()
{
    TFormMantenimientoHistorico ventana;
    ventana.show();
    using B = TFormMantenimiento;
    // Editing, confirming, cancelling and refreshing are hidden; moving, export to Excel and
    // closing stay.
    for (B::BotonNavegador b : {B::NavInsertar, B::NavEliminar, B::NavModificar, B::NavConfirmar,
                                B::NavCancelar, B::NavRefrescar})
        QVERIFY(ventana.BotonesNavegador[b]->isHidden());
    for (B::BotonNavegador b : {B::NavPrimero, B::NavSiguiente, B::NavExcel, B::NavCerrar})
        QVERIFY(!ventana.BotonesNavegador[b]->isHidden());
    // The record shortcuts are gone with the buttons.
    for (QAction* a : {ventana.AccionAnadir, ventana.AccionModificar, ventana.AccionEliminar}) {
        QVERIFY(!ventana.actions().contains(a));
        QVERIFY(!a->isVisible());
    }
    // Every data edit box in the window is checked, and its object name appears in a failure.
    for (TkvDBEdit* e : ventana.findChildren<TkvDBEdit*>())
        QVERIFY2(e->isReadOnly(), qPrintable(e->objectName()));
    QVERIFY(ventana.kvDBGridLista->ReadOnly());
    QVERIFY(ventana.kvDBGridHistorico->ReadOnly());
    QVERIFY(!ventana.kvDBCheckBoxPlataformaWeb->isEnabled());
    QVERIFY(!ventana.kvDBComboBoxOrigen->isEnabled());
    // The list must still be browsing after show, with no edit begun.
    QCOMPARE(datos().qMantHistorico->state(), db::DataSetState::Browse);
}

void TestHistorico::filtroGuardadoConNombresDeTabla_data()
{
    QTest::addColumn<QString>("where");
    // The same clause in two forms: qualified by the table name DOCUMENTOS and by the alias D;
    // both must end as the alias form in the query.
    QTest::newRow("table-qualified, as stored before the aliases")
        << QStringLiteral(R"( AND ( (DOCUMENTOS.CUENTA like "430001%" )  ) )");
    QTest::newRow("alias-qualified") << QStringLiteral(R"( AND ( (D.CUENTA like "430001%" )  ) )");
}

// A default filter of the history list applies when the list page opens.
void TestHistorico::filtroGuardadoConNombresDeTabla()
{
    QFETCH(QString, where);
    {
        // FILTRODEFECTO 1 makes it the default of the query named qMantHistorico; PRIVADO 0 with
        // owner "luis", not the session's "ana", has the default apply for another user too. It is
        // committed before the window opens.
        db::TransactionUnit u(base());
        db::execute(base(),
                    QStringLiteral("INSERT INTO FILTROSBUSQUEDAS (IDFILTROSBUSQUEDAS, "
                                   "NOMBREFILTRO, NOMBREQUERY, CAMPOSSELECCIONADOS, "
                                   "CLAUSULAWHERE, PRIVADO, FILTRODEFECTO, USUARIOALTA) VALUES "
                                   "(GEN_ID(GENIDFILTROSBUSQUEDAS, 1), 'Cuenta 430001', "
                                   "'qMantHistorico', 'Cuenta (430001) ', :W, 0, 1, 'luis')"),
                    {{QStringLiteral("W"), where}});
        u.commit();
    }
    TFormMantenimientoHistorico ventana;
    ventana.show();
    // Moving to the list page is what applies the default filter and sets list mode 1.
    ventana.PageControl->setCurrentIndex(0);
    QCOMPARE(ventana.ModoLista, 1);
    QCOMPARE(ventana.kvDBLookupComboFiltro->currentText(), QStringLiteral("Cuenta 430001"));
    // Of the documents with history only 1001 and 1003 have account 430001 (1005 has it too but no
    // history), so the filter leaves exactly those two.
    QCOMPARE(listados(), (QList<int>{1001, 1003}));
    const QString sql = datos().qMantHistorico->sql().join(QLatin1Char(' '));
    // The running SQL must hold the alias form and never the table-qualified one, whichever form
    // was stored.
    QVERIFY2(sql.contains(QStringLiteral("D.CUENTA like")), qPrintable(sql));
    QVERIFY(!sql.contains(QStringLiteral("DOCUMENTOS.CUENTA")));
    // An error raised while applying the filter would be recorded by the presenter; its text and
    // detail are put in the failure message.
    QVERIFY2(presentador_->llamadas.isEmpty(),
             presentador_->llamadas.isEmpty() ? ""
                                              : qPrintable(presentador_->llamadas[0].aviso.Texto +
                                                           presentador_->llamadas[0].texto));
    // Back on the record page and shown again: the filter still holds.
    ventana.PageControl->setCurrentIndex(1);
    ventana.hide();
    // 1003 passes the filter, so after showing again it can still be positioned while the filtered
    // list remains.
    ventana.IdDocumentoPosicionar = 1003;
    ventana.show();
    QCOMPARE(listados(), (QList<int>{1001, 1003}));
    QCOMPARE(actual(), 1003);
}

void TestHistorico::ordenarLaLista()
{
    TFormMantenimientoHistorico ventana;
    ventana.show();
    ventana.PageControl->setCurrentIndex(0);
    // A "yes" is queued for the confirmation the title click asks; Pendientes 0 proves it was
    // used.
    presentador_->Responder(Tipo::Confirmacion, true);
    ventana.ClickTitulo(QStringLiteral("TITULO_FICHERO"));
    QCOMPARE(presentador_->Pendientes(), 0);
    // Albarán, Asiento, Contrato, Factura.
    QCOMPARE(listados(), (QList<int>{1002, 1004, 1001, 1003}));
    QCOMPARE(presentador_->De(Tipo::Confirmacion)[0].confirmacion.Texto,
             QStringLiteral("\n\r¿ Desea Ordenar por el campo: Título fichero Ascendentemente ?"));
    QCOMPARE(ventana.LabelOrdenacion->text(), QStringLiteral("Título fichero Ascendente"));
    QVERIFY(presentador_->inesperadas.isEmpty());
}

void TestHistorico::empresa_data()
{
    QTest::addColumn<QString>("programa");
    QTest::addColumn<int>("documento");
    // For 0 the name shown must be "SIN EMPRESA".
    QTest::addColumn<int>("idEmpresa"); // 0: none
    QTest::newRow("commercial, a company") << "O" << 1001 << 1;
    QTest::newRow("commercial, without company") << "O" << 1002 << 0;
    // Program "R" must hide the company labels and the web check, whatever the document.
    QTest::newRow("accounting: not shown") << "R" << 1001 << 1;
}

void TestHistorico::empresa()
{
    QFETCH(QString, programa);
    QFETCH(int, documento);
    QFETCH(int, idEmpresa);
    Sesion().ProgramaOrigen = programa;
    TFormMantenimientoHistorico ventana;
    ventana.IdDocumentoPosicionar = documento;
    ventana.show();
    QCOMPARE(actual(), documento);
    const bool comercial = programa == QLatin1String("O");
    // The two company labels and the web check are shown only for program "O".
    for (QWidget* w : std::initializer_list<QWidget*>{
             ventana.LabelEmpresa, ventana.LabelNombreEmpresa, ventana.kvDBCheckBoxPlataformaWeb})
        QCOMPARE(w->isVisible(), comercial);
    if (!comercial)
        return;
    QString nombre = QStringLiteral("SIN EMPRESA");
    // The expected name comes from EMPRESAS in the BaseDatos_OR3 connection for the document's
    // company id.
    if (idEmpresa > 0)
        nombre =
            Valor(modulo_->sesion.BaseDatos_OR3,
                  QStringLiteral("SELECT NOMBRE FROM EMPRESAS WHERE IDEMPRESAS = :ID"), {idEmpresa})
                .toString();
    // Guards against a missing company row giving an empty expected name that an empty label would
    // match.
    QVERIFY(!nombre.isEmpty());
    QCOMPARE(ventana.LabelNombreEmpresa->text(), nombre);
    // Checked because crearDocumento stores PLATAFORMAWEB_VISIBLESN = 1.
    QVERIFY(ventana.kvDBCheckBoxPlataformaWeb->isChecked());
}

// A "DA" row of a file without times holds the zero date: its date columns
// show blank, the movement's date shows, and the row keeps what it stores.
void TestHistorico::fechaCeroEnBlanco()
{
    // 1899-12-30 00:00 is the zero date; the three file dates get it while the movement date holds
    // a real one.
    const QDateTime cero(QDate(1899, 12, 30), QTime(0, 0));
    Ejecutar(base(),
             QStringLiteral("INSERT INTO HISTORICODOCUMENTOS (IDHISTORICODOCUMENTOS, ID_DOCUMENTO, "
                            "FECHAMOVIMIENTO, USUARIO, TIPOOPERACION, RUTADOCUMENTOVERSION, "
                            "FECHACREACION, FECHAMODIFICACION, FECHAULTIMOACCESO) VALUES (:ID, "
                            "1001, :MOVIMIENTO, 'ana', 'DA', '/x', :CERO, :CERO, :CERO)"),
             {++siguienteHistorico_, QDateTime(QDate(2024, 6, 3), QTime(9, 15)), cero});
    TFormMantenimientoHistorico ventana;
    ventana.IdDocumentoPosicionar = 1001;
    ventana.show();
    QAbstractItemModel* modelo = ventana.kvDBGridHistorico->model();
    QHash<QString, int> columnas;
    // Columns are looked up by their header text, so the checks do not depend on column order.
    for (int c = 0; c < modelo->columnCount(); ++c)
        columnas.insert(modelo->headerData(c, Qt::Horizontal).toString(), c);
    auto celda = [&](int fila, const char* titulo) {
        return modelo->index(fila, columnas.value(QString::fromUtf8(titulo), -1)).data().toString();
    };
    // 1001 now has two rows, "DN" and the new "DA"; the other row is 1 - filaDA, e.g. 0 when
    // filaDA is 1.
    int filaDA = -1;
    for (int f = 0; f < modelo->rowCount(); ++f)
        if (celda(f, "Tipo Operación") == QLatin1String("DA"))
            filaDA = f;
    QVERIFY(filaDA >= 0);
    for (const char* titulo : {"Fecha Creación", "Fecha Modificación", "Fecha último Acceso"}) {
        QCOMPARE(celda(filaDA, titulo), QString());
        QCOMPARE(celda(1 - filaDA, titulo), QStringLiteral("01/01/2024"));
    }
    // The movement date shows with its time, unlike the date-only file columns.
    QCOMPARE(celda(filaDA, "Fecha Movimiento"), QStringLiteral("03/06/2024 09:15:00"));
    // Only the display is blank: the stored creation date is still the zero date.
    QCOMPARE(Valor(base(), QStringLiteral("SELECT FECHACREACION FROM HISTORICODOCUMENTOS WHERE "
                                          "TIPOOPERACION = 'DA'"))
                 .toDateTime(),
             cero);
}

void TestHistorico::masDatos()
{
    TFormMantenimientoHistorico ventana;
    ventana.IdDocumentoPosicionar = 1002;
    ventana.show();
    QString titulo, nombre, tipo, notas;
    // Reads the dialog's title, file name, type and notes, then rejects it; the row's type "E" is
    // expected as "Microsoft Excel (*.xls)", the same text TextoTipoFichero gives.
    Conductor conductor([&](QDialog& d) {
        auto& mas = static_cast<TFormVerMasDatosFichaDocumento&>(d);
        titulo = mas.windowTitle();
        nombre = mas.kvDBEditNombreFichero->text();
        tipo = mas.kvDBComboBoxTipoFichero->currentText();
        notas = mas.MemoObservaciones->toPlainText();
        return int(QDialog::Rejected);
    });
    // kvBoton1 is the button that opens the "more data" dialog for the current document.
    ventana.kvBoton1->click();
    QCOMPARE(titulo, QStringLiteral("    Ver Mas Datos Ficha Documento"));
    QCOMPARE(nombre, QStringLiteral("f1002_1.xls"));
    QCOMPARE(tipo, QStringLiteral("Microsoft Excel (*.xls)"));
    QCOMPARE(notas, QStringLiteral("Notas"));
    // Opening the dialog must leave nothing in the presenter's record.
    QVERIFY(presentador_->llamadas.isEmpty());
}

void TestHistorico::masDatosDe(int id,
                               const std::function<void(TFormVerMasDatosFichaDocumento&)>& mirar)
{
    TFormMantenimientoHistorico ventana;
    ventana.IdDocumentoPosicionar = id;
    ventana.show();
    bool visto = false;
    Conductor conductor([&](QDialog& d) {
        auto& mas = static_cast<TFormVerMasDatosFichaDocumento&>(d);
        // Shown before `mirar` runs, so the dialog's widgets are set up for the checks and for
        // grab.
        mas.show();
        mirar(mas);
        visto = true;
        return int(QDialog::Rejected);
    });
    QTest::mouseClick(ventana.kvBoton1, Qt::LeftButton);
    // Fails if the click never opened the dialog, since `mirar` would then not have run.
    QVERIFY(visto);
}

void TestHistorico::masDatosFechaCeroEnBlanco_data()
{
    QTest::addColumn<QDateTime>("fecha");
    QTest::addColumn<QString>("vista");
    QTest::newRow("zero date") << QDateTime(QDate(1899, 12, 30), QTime(0, 0)) << "";
    QTest::newRow("a real date") << QDateTime(QDate(2024, 3, 15), QTime(0, 0)) << "15/03/2024";
}

// The dialog only shows: the zero date that stands for no date is blank, as
// in the grids, beside a document with its date.
void TestHistorico::masDatosFechaCeroEnBlanco()
{
    QFETCH(QDateTime, fecha);
    QFETCH(QString, vista);
    // 1002 gets the row's date and 1001 always a real one, so each run checks a blank and a filled
    // date side by side.
    Ejecutar(base(),
             QStringLiteral("UPDATE DOCUMENTOS SET FECHA_DOCUMENTO = :F WHERE IDDOCUMENTOS = 1002"),
             {fecha});
    Ejecutar(base(),
             QStringLiteral("UPDATE DOCUMENTOS SET FECHA_DOCUMENTO = :F WHERE IDDOCUMENTOS = 1001"),
             {QDateTime(QDate(2024, 3, 15), QTime(0, 0))});
    for (int id : {1002, 1001}) {
        QString mostrada;
        masDatosDe(id, [&](TFormVerMasDatosFichaDocumento& mas) {
            auto* caja = mas.findChild<TkvDBEdit*>(QStringLiteral("kvDBEditFECHA_DOCUMENTO"));
            QVERIFY(caja);
            mostrada = caja->text();
            // The blank case is saved as an image in the temporary folder; nothing in the test
            // reads it back.
            if (id == 1002 && vista.isEmpty())
                mas.grab().save(QDir::temp().filePath(QStringLiteral("historico-mas-cero.png")));
        });
        QCOMPARE(mostrada, id == 1002 ? vista : QStringLiteral("15/03/2024"));
    }
    // Only shown blank: the stored value stays.
    QCOMPARE(Valor(base(), QStringLiteral("SELECT FECHA_DOCUMENTO FROM DOCUMENTOS WHERE "
                                          "IDDOCUMENTOS = 1002"))
                 .toDateTime(),
             fecha);
}

void TestHistorico::masDatosImagenDeCadaTipo_data()
{
    QTest::addColumn<QString>("letra");
    QTest::addColumn<int>("indice");
    // One row per known file type, named by its letter, with the icon index that type carries.
    for (const TipoFichero& t : TiposFichero)
        QTest::newRow(qPrintable(QString(t.letra))) << QString(t.letra) << t.icono;
    // "Z" is expected to give the picture for index -1.
    QTest::newRow("unknown letter") << "Z" << -1;
}

// Each file type has its own picture, the one the browser shows for it; an
// unknown letter none.
void TestHistorico::masDatosImagenDeCadaTipo()
{
    QFETCH(QString, letra);
    QFETCH(int, indice);
    Ejecutar(base(),
             QStringLiteral("UPDATE DOCUMENTOS SET TIPO_FICHERO = :T WHERE IDDOCUMENTOS = 1002"),
             {letra});
    masDatosDe(1002, [&](TFormVerMasDatosFichaDocumento& mas) {
        // The picture must not be null even for the unknown letter; it is compared with the one
        // ImagenTipoFichero draws for the index at the same width, so the sizes agree.
        const QPixmap imagen = mas.ImagenTipoFichero->pixmap();
        QVERIFY(!imagen.isNull());
        QCOMPARE(imagen.toImage(), ::ImagenTipoFichero(indice, imagen.width()).toImage());
        if (letra == QLatin1String("W"))
            mas.grab().save(QDir::temp().filePath(QStringLiteral("historico-mas-datos-W.png")));
    });
}

void TestHistorico::codigosPorNombre_data()
{
    // 0 tests TextoTipoFichero, 1 TextoOrigen, 2 TextoOperacion; a code without a text comes back
    // as it is stored, like "X", "FX" and "ZZ".
    QTest::addColumn<int>("columna"); // 0 file type, 1 origin, 2 operation
    QTest::addColumn<QString>("codigo");
    QTest::addColumn<QString>("texto");
    QTest::newRow("Excel") << 0 << "E"
                           << "Microsoft Excel (*.xls)";
    QTest::newRow("PDF") << 0 << "P"
                         << "Documentos PDF (*.pdf)";
    QTest::newRow("XML as stored") << 0 << "X"
                                   << "X";
    QTest::newRow("receipts") << 1 << "RC"
                              << "Recibos de Cobro";
    QTest::newRow("others") << 1 << "XX"
                            << "Otros";
    QTest::newRow("e-invoice as stored") << 1 << "FX"
                                         << "FX";
    QTest::newRow("associated") << 2 << "DA"
                                << "Documento Asociado";
    QTest::newRow("unknown operation") << 2 << "ZZ"
                                       << "ZZ";
}

void TestHistorico::codigosPorNombre()
{
    QFETCH(int, columna);
    QFETCH(QString, codigo);
    QFETCH(QString, texto);
    using V = TFormMantenimientoHistorico;
    // Static functions are called, so no window or data are needed.
    const QString visto = columna == 0   ? V::TextoTipoFichero(codigo)
                          : columna == 1 ? V::TextoOrigen(codigo)
                                         : V::TextoOperacion(codigo);
    QCOMPARE(visto, texto);
}

// The side-bar entry opens the window on the first document; the browser's
// link on its current one; a document without history is refused.
void TestHistorico::entradasDeLaVentanaPrincipal()
{
    // The test's own module is released so that only the main window's session and data are live;
    // it is rebuilt at the end for the accessors and cleanup.
    modulo_.reset();
    ReiniciarSesion();
    auto sesion = std::make_unique<TDatosSesion>();
    auto datosPrincipal = std::make_unique<TDatos>(*sesion);
    auto informes = std::make_unique<TDatosInformes>();
    auto principal = std::make_unique<TFormPrincipalLegajario>(QStringList{
        QStringLiteral("1"), QStringLiteral("O"), Conexion(entorno_->modulo),
        Conexion(entorno_->comercial), Usuario(), Clave(), QStringLiteral("0"), QStringLiteral("X"),
        QStringLiteral("X"), QStringLiteral("5"), QStringLiteral("0"), QStringLiteral("XX"),
        QStringLiteral("XX"), QStringLiteral("0"), Clave(), QStringLiteral("1"), QString()});
    // A failed start fails here with the window's own error text.
    QVERIFY2(!principal->FalloArranque(), qPrintable(principal->ErrorArranque()));
    // Any assistant page the main window opens is rejected at once; the guard puts back an empty
    // handler when the test ends, even on failure.
    EstablecerMostrarPaginaAsistente([](QDialog&) { return int(QDialog::Rejected); });
    const auto fin = qScopeGuard([] { EstablecerMostrarPaginaAsistente({}); });
    principal->show();
    QVERIFY(QTest::qWaitForWindowExposed(principal.get()));
    TkvFormContainer& contenedor = *principal->kvFormContainer;
    TkvIBQuery& lista = *datosPrincipal->qMantHistorico;

    QVERIFY(principal->dxWinXPBarFicha->isEnabled());
    principal->dxWinXPBarFicha->click();
    QVERIFY(principal->FormMantenimientoHistorico);
    QCOMPARE(contenedor.FormularioActivo(), principal->FormMantenimientoHistorico.data());
    // The side-bar entry positions on the first document, 1001.
    QCOMPARE(lista.fieldByName(QStringLiteral("IDDOCUMENTOS")).asInteger(), 1001);

    principal->AbrirMantenimientoDocumentos(0, 0, false);
    TFormMantenimientoDocumentos& navegador = *principal->FormMantenimientoDocumentos;
    int nodo = -1;
    for (qsizetype i = 0; i < navegador.Arbol().size(); ++i)
        if (navegador.Arbol()[i].idLinea == 11)
            nodo = int(i);
    QVERIFY(nodo >= 0);
    navegador.HTMLTreeListBalanceClick(nodo);
    TkvIBQuery& documentos = *datosPrincipal->qDocumentos;

    // Without history: the notice, and the browser stays in front.
    QVERIFY(documentos.locate(QStringLiteral("IDDOCUMENTOS"), 1005));
    // Earlier calls are cleared, so the count below refers to this link alone.
    presentador_->Limpiar();
    QVERIFY(navegador.LabelIrAlHistorico->isEnabled());
    Q_EMIT navegador.LabelIrAlHistorico->linkActivated(QStringLiteral("#"));
    QCOMPARE(presentador_->De(Tipo::Aviso).size(), 1);
    QCOMPARE(presentador_->De(Tipo::Aviso)[0].aviso.Texto, kSinHistorico);
    // After the notice the browser must still be the active form.
    QCOMPARE(contenedor.FormularioActivo(), &navegador);

    QVERIFY(documentos.locate(QStringLiteral("IDDOCUMENTOS"), 1002));
    Q_EMIT navegador.LabelIrAlHistorico->linkActivated(QStringLiteral("#"));
    QCOMPARE(contenedor.FormularioActivo(), principal->FormMantenimientoHistorico.data());
    QCOMPARE(lista.fieldByName(QStringLiteral("IDDOCUMENTOS")).asInteger(), 1002);
    // The link opens on the record page, index 1.
    QCOMPARE(principal->FormMantenimientoHistorico->PageControl->currentIndex(), 1);
    // Still one notice: opening 1002 added none.
    QCOMPARE(presentador_->De(Tipo::Aviso).size(), 1);

    // Forms leave the container first and deferred deletions are flushed, so they are gone before
    // the main window and the data they use are destroyed, in the reverse order of creation.
    contenedor.QuitarTodos();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    principal.reset();
    informes.reset();
    datosPrincipal.reset();
    sesion.reset();
    modulo_ = std::make_unique<ModuloArchivo>(entorno_->modulo, entorno_->comercial,
                                              entorno_->administracion);
}

QTEST_MAIN(TestHistorico)
#include "tst_historico.moc"
