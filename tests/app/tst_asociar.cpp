// Associating documents: which documents are candidates (also after
// re-sorting), where the list stands when it opens, the pair written once
// with its history row naming the associated document's own file, and the
// browser's link that opens the dialog and shows the new association.

#include "OrdenPorTitulo.h"

#include <ArchivoPrueba.h>
#include <PresentadorPrueba.h>
#include <QAction>
#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <data/ReglasArchivo.h>
#include <documents/AsociarDocumentos.h>
#include <documents/ImagenTipoFichero.h>
#include <documents/MantenimientoDocumentos.h>
#include <documents/ReglasNavegador.h>
#include <kvDBGrid.h>
#include <kvModeloColumnas.h>
#include <maintenance/EjecucionDialogos.h>
#include <memory>

using namespace prueba;

namespace {

using Tipo = TPresentadorPrueba::Tipo;

// The notice the second double-click on an already associated pair must show; it is compared
// character for character, leading tab and newline pairs included.
const QString kYaAsociado =
    QStringLiteral("\t\n\t\nEl documento ya se encuentra Asociado a la Ficha.");

// The grid's cell of `campo` in row `fila`, as it is painted.
QImage Celda(TkvDBGrid& rejilla, int fila, const QString& campo)
{
    // When the grid's model is not a TkvModeloColumnas the cast gives null, the loop condition
    // stops at once and an empty image is returned, which callers test with isNull().
    const auto* modelo = qobject_cast<const TkvModeloColumnas*>(rejilla.model());
    for (int c = 0; modelo && c < modelo->columnCount(); ++c) {
        // Columns are matched by the database field they show, not by header text; a column with
        // no field is skipped.
        const db::Field* f = modelo->Campo(c);
        // Only the cell's visible rectangle is grabbed, and it is converted to ARGB32 so its
        // pixels compare directly with the type pictures, which are converted the same way.
        if (f && f->fieldName() == campo)
            return rejilla.viewport()
                ->grab(rejilla.visualRect(modelo->index(fila, c)))
                .toImage()
                .convertToFormat(QImage::Format_ARGB32);
    }
    // Empty image: no column shows `campo`.
    return {};
}

// Whether every opaque pixel of `imagen` shows somewhere in `celda`.
bool MuestraLaImagen(const QImage& celda, const QImage& imagen)
{
    // Checks one placement: every fully opaque pixel of `imagen`, shifted by `origen`, must equal
    // the cell's pixel there. Translucent pixels are skipped because painting blends them with the
    // background. A picture with no opaque pixel returns false, so a blank picture never counts as
    // shown.
    const auto en = [&](const QPoint& origen) {
        int opacos = 0;
        for (int y = 0; y < imagen.height(); ++y)
            for (int x = 0; x < imagen.width(); ++x) {
                const QRgb p = imagen.pixel(x, y);
                if (qAlpha(p) < 255)
                    continue;
                ++opacos;
                if (celda.pixel(origen + QPoint(x, y)) != p)
                    return false;
            }
        return opacos > 0;
    };
    // Tries every origin where the picture fits whole; a picture larger than the cell tries none
    // and gives false. For example, a 16×16 picture in a 20×18 cell tries x 0..4 and y 0..2, which
    // is 15 placements.
    for (int y = 0; y + imagen.height() <= celda.height(); ++y)
        for (int x = 0; x + imagen.width() <= celda.width(); ++x)
            if (en({x, y}))
                return true;
    return false;
}

// The cell shows the file type's picture at one of the sizes a cell gives it.
bool MuestraElTipo(const QImage& celda, const QString& letra)
{
    // The cell may scale the type's picture, so each side from 8 to 16 is tried, nine sizes in
    // all; the first size found anywhere in the cell is enough.
    for (int lado = 8; lado <= 16; ++lado) {
        const QImage imagen = ImagenTipoFichero(IconoTipoFichero(letra), lado)
                                  .toImage()
                                  .convertToFormat(QImage::Format_ARGB32);
        if (MuestraLaImagen(celda, imagen))
            return true;
    }
    return false;
}

// Installs a dialog driver for the test's length.
struct Conductor
{
    // The destructor puts back a null driver, so a lambda capturing the test's locals is never
    // called after they are gone.
    explicit Conductor(TEjecutorDialogo e) { EstablecerEjecutorDialogo(std::move(e)); }
    ~Conductor() { EstablecerEjecutorDialogo(nullptr); }
};

} // namespace

// Before every test, init rebuilds the session, the archive folder, the module and six documents.
// Each test opens the association dialog on one of them and then inspects the candidate query
// (qListaDocumentos), the DOCUMENTOSASOCIADOS pairs and the history rows.
class TestAsociar : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    // The shared environment lives across all tests and is dropped once, after the last.
    void cleanupTestCase() { entorno_.reset(); }

    void candidatos_data();
    void candidatos();
    void posicionEnLaCuenta_data();
    void posicionEnLaCuenta();
    void mismoParDosVeces();
    void historicoNombraElAsociado_data();
    void historicoNombraElAsociado();
    void rechazarNoEscribe();
    void aceptarCierraSiempre_data();
    void aceptarCierraSiempre();
    void columnasDeImagenNoOrdenan();
    void imagenDelTipoDeFichero();
    void ordenarSinCampo();
    void ordenarConCursorDeEspera();
    void enlaceDelNavegador_data();
    void enlaceDelNavegador();
    void sinDocumentoActualNoAbre();

private:
    // `datos` and `base` go through modulo_, so they are only usable between init and cleanup.
    TDatos& datos() { return modulo_->datos; }
    db::Database& base() { return modulo_->sesion.BaseDatos; }
    // The archive root inside this test's temporary folder; init writes it as type 1's shared
    // folder.
    QString raiz() const { return archivo_->filePath(QStringLiteral("archivo")); }
    QString servidor(int id) const
    {
        // Only a path string, no file is created. For example, 1003 gives
        // <raiz>/COMPRAS/FACTURAS/f1003_1.pdf, matching type COMPRAS and line FACTURAS.
        return raiz() + QStringLiteral("/COMPRAS/FACTURAS/f%1_1.pdf").arg(id);
    }
    void crearDocumento(int id, const QVariant& cuenta, int empresa, const QString& programa,
                        int dia);
    void historico(int id, int documento, const QString& ruta);
    QList<int> listados();
    int actual();
    QList<QVariantList> pares();

    std::unique_ptr<EntornoArchivo> entorno_;
    std::unique_ptr<ModuloArchivo> modulo_;
    std::unique_ptr<TPresentadorPrueba> presentador_;
    std::unique_ptr<QTemporaryDir> archivo_;
};

void TestAsociar::initTestCase()
{
    PrepararProceso();
    SALTAR_SIN_SERVIDOR();
    // Built once here and reused by every test's ModuloArchivo.
    entorno_ = EntornoActualizado();
}

// COMPRAS/FACTURAS (line 11) of company 1 and the commercial program: 1001
// and 1003 of account 430001, 1002 of 430002, 1004 without account; 1005 of
// company 2 and 1006 of the accounting program, both of 430001. 1001 has a
// history row of its own file.
void TestAsociar::init()
{
    ReiniciarSesion();
    // Company 1 and program "O" are what keep 1005 (company 2) and 1006 (program "R") out of the
    // candidates.
    Sesion().NombreUsuario = QStringLiteral("ana");
    Sesion().IdEmpresaAdministrador = 1;
    Sesion().ProgramaOrigen = QStringLiteral("O");
    presentador_ = std::make_unique<TPresentadorPrueba>();
    archivo_ = std::make_unique<QTemporaryDir>();
    // A temporary folder that cannot be made fails the test before any data is written.
    QVERIFY(archivo_->isValid());
    modulo_ = std::make_unique<ModuloArchivo>(entorno_->modulo, entorno_->comercial,
                                              entorno_->administracion);
    // Each table is emptied before the tables its rows point at by id: pairs and history before
    // documents, documents before lines, lines before types.
    for (const char* tabla : {"DOCUMENTOSASOCIADOS", "HISTORICODOCUMENTOS", "DOCUMENTOS",
                              "LINEASTIPODOCUMENTOS", "TIPOSDOCUMENTOS"})
        Ejecutar(base(), QStringLiteral("DELETE FROM ") + QLatin1String(tabla));
    Ejecutar(base(),
             QStringLiteral("INSERT INTO TIPOSDOCUMENTOS (IDTIPOSDOCUMENTOS, CODIGO, NOMBRE, "
                            "RUTACARPETACOMPARTIDA) VALUES (1, '0001', 'COMPRAS', :RUTA)"),
             {raiz()});
    Ejecutar(base(), QStringLiteral("INSERT INTO LINEASTIPODOCUMENTOS (IDLINEASTIPODOCUMENTOS, "
                                    "ID_TIPOSDOCUMENTOS, CARPETACONTENEDORA) VALUES (11, 1, "
                                    "'FACTURAS')"));
    const QString o = QStringLiteral("O");
    // The last argument is the day in June for FECHA_DOCUMENTO; the register number equals the id.
    crearDocumento(1001, QStringLiteral("430001"), 1, o, 1);
    crearDocumento(1002, QStringLiteral("430002"), 1, o, 2);
    crearDocumento(1003, QStringLiteral("430001"), 1, o, 3);
    // A null QVariant leaves CUENTA null, so 1004 is the document without an account.
    crearDocumento(1004, QVariant(), 1, o, 4);
    crearDocumento(1005, QStringLiteral("430001"), 2, o, 5);
    crearDocumento(1006, QStringLiteral("430001"), 1, QStringLiteral("R"), 6);
    // 1001's own history row, which historicoNombraElAsociado checks the 'DA' row never copies.
    historico(900001, 1001, servidor(1001));
}

void TestAsociar::cleanup()
{
    // Clears any driver left installed, so no test starts with one.
    EstablecerEjecutorDialogo(nullptr);
    modulo_.reset();
    presentador_.reset();
    archivo_.reset();
}

void TestAsociar::crearDocumento(int id, const QVariant& cuenta, int empresa,
                                 const QString& programa, int dia)
{
    // Every document gets type 'P', user 'ana', version 1 and title "Documento <id>"; the
    // parameters bind in the order the placeholders appear.
    Ejecutar(base(),
             QStringLiteral("INSERT INTO DOCUMENTOS (IDDOCUMENTOS, NUMERO_REGISTRO, "
                            "ID_LINEATIPODOCUMENTO, NOMBRE_FICHERO, TIPO_FICHERO, FECHAALTA, "
                            "USUARIOALTA, ID_EMPRESAADMINISTRADOR, PROGRAMAORIGEN, TITULO_FICHERO, "
                            "VERSION_DOCUMENTO, RUTAFICHERO_SERVIDOR, CUENTA, ORIGEN_DOCUMENTO, "
                            "FECHA_DOCUMENTO) VALUES (:ID, :NUMERO, 11, :NOMBRE, 'P', :FECHA, "
                            "'ana', :EMPRESA, :PROGRAMA, :TITULO, 1, :RUTA, :CUENTA, 'FV', "
                            ":FECHADOC)"),
             {id, id, QStringLiteral("f%1_1.pdf").arg(id),
              QDateTime(QDate(2024, 5, 1), QTime(10, 0)), empresa, programa,
              QStringLiteral("Documento %1").arg(id), servidor(id), cuenta,
              QDateTime(QDate(2024, 6, dia), QTime(0, 0))});
}

void TestAsociar::historico(int id, int documento, const QString& ruta)
{
    // History rows are all 'DM' with the same fixed dates, so among one document's rows only the
    // id and insertion order tell them apart.
    Ejecutar(base(),
             QStringLiteral("INSERT INTO HISTORICODOCUMENTOS (IDHISTORICODOCUMENTOS, ID_DOCUMENTO, "
                            "FECHAMOVIMIENTO, USUARIO, TIPOOPERACION, RUTADOCUMENTOVERSION, "
                            "FECHACREACION, FECHAMODIFICACION, FECHAULTIMOACCESO) VALUES (:ID, "
                            ":DOCUMENTO, '2024-01-01', 'ana', 'DM', :RUTA, '2024-01-01', "
                            "'2024-01-01', '2024-01-01')"),
             {id, documento, ruta});
}

QList<int> TestAsociar::listados()
{
    QList<int> ids;
    TkvIBQuery& q = *datos().qListaDocumentos;
    // Walking to eof moves the query's cursor, so the current id is remembered and located again
    // afterwards. This lets actual() be checked after listados(). On a closed or empty query
    // `antes` is 0 and no row is located.
    const int antes = actual();
    for (q.first(); !q.eof(); q.next())
        ids << q.fieldByName(QStringLiteral("IDDOCUMENTOS")).asInteger();
    q.locate(QStringLiteral("IDDOCUMENTOS"), antes);
    return ids;
}

int TestAsociar::actual()
{
    TkvIBQuery& q = *datos().qListaDocumentos;
    // 0 stands for a closed or empty query; no document here has id 0.
    return q.isActive() && !q.isEmpty() ? q.fieldByName(QStringLiteral("IDDOCUMENTOS")).asInteger()
                                        : 0;
}

QList<QVariantList> TestAsociar::pares()
{
    // Ordering by both columns makes the list comparable whatever order the rows were written in.
    return Filas(base(), QStringLiteral("SELECT ID_DOCUMENTO, ID_DOCUMENTOASOCIADO FROM "
                                        "DOCUMENTOSASOCIADOS ORDER BY 1, 2"));
}

void TestAsociar::candidatos_data()
{
    QTest::addColumn<QString>("campo"); // empty: not re-sorted
    QTest::addColumn<bool>("ascendente");
    QTest::addColumn<QList<int>>("esperados");
    // Candidates of 1001 leave out 1001 itself, 1005 and 1006, which leaves 1002–1004.
    QTest::newRow("opened") << QString() << true << QList<int>{1004, 1003, 1002};
    QTest::newRow("by title, descending")
        << QStringLiteral("TITULO_FICHERO") << false << QList<int>{1004, 1003, 1002};
    QTest::newRow("by register, ascending")
        << QStringLiteral("NUMERO_REGISTRO") << true << QList<int>{1002, 1003, 1004};
}

void TestAsociar::candidatos()
{
    QFETCH(QString, campo);
    QFETCH(bool, ascendente);
    QFETCH(QList<int>, esperados);
    AbrirDocumentos(datos(), 1001);
    TFormAsociarDocumentos ventana;
    ventana.FormShow();
    QCOMPARE(ventana.IdDocumento(), 1001);
    if (!campo.isEmpty()) {
        // The cursor is set on 1002 first, so the check below shows that re-sorting keeps the
        // current record.
        QVERIFY(datos().qListaDocumentos->locate(QStringLiteral("IDDOCUMENTOS"), 1002));
        ventana.kvDBGridAsociadosExpandTitleButtonClick(campo, false);
        ventana.OrdenarLista(ascendente);
        // The candidate stays current.
        QCOMPARE(actual(), 1002);
    }
    // Never the current document, another company or the other program; in
    // the order asked for.
    QCOMPARE(listados(), esperados);
    // Showing and sorting the list asks the presenter nothing.
    QVERIFY(presentador_->llamadas.isEmpty());
}

void TestAsociar::posicionEnLaCuenta_data()
{
    QTest::addColumn<int>("documento");
    QTest::addColumn<int>("esperado");
    // Sorted by account with no account first: 1004, then 430001, 430002.
    QTest::newRow("the first with the account") << 1001 << 1003;
    QTest::newRow("no other with the account: the first") << 1002 << 1004;
    // For 1004 the candidates are 1001–1003, all with an account; 430001 sorts before 430002, so
    // 1001 comes first.
    QTest::newRow("without account and no other without: the first") << 1004 << 1001;
}

void TestAsociar::posicionEnLaCuenta()
{
    QFETCH(int, documento);
    QFETCH(int, esperado);
    AbrirDocumentos(datos(), documento);
    TFormAsociarDocumentos ventana;
    ventana.FormShow();
    QCOMPARE(actual(), esperado);
}

void TestAsociar::mismoParDosVeces()
{
    AbrirDocumentos(datos(), 1001);
    TFormAsociarDocumentos ventana;
    ventana.FormShow();
    QCOMPARE(actual(), 1003);
    // Two confirmations are prepared, one for each double-click; both clicks ask the question.
    presentador_->Responder(Tipo::AvisoError, true);
    presentador_->Responder(Tipo::AvisoError, true);
    ventana.kvDBGridAsociadosExpandDblClick();
    // The first association raises no notice.
    QVERIFY(presentador_->De(Tipo::Aviso).isEmpty());
    ventana.kvDBGridAsociadosExpandDblClick();
    // No prepared answer is left over, so both double-clicks asked for confirmation.
    QCOMPARE(presentador_->Pendientes(), 0);
    const auto preguntas = presentador_->De(Tipo::AvisoError);
    QCOMPARE(preguntas.size(), 2);
    QCOMPARE(preguntas[0].error.TextoCorto, QStringLiteral("\t\nAviso"));
    QCOMPARE(preguntas[0].error.TextoLargo,
             QStringLiteral("¿ Desea Asociar el Documento seleccionado ?"));
    QCOMPARE(preguntas[0].error.Tipo, 1);
    const auto avisos = presentador_->De(Tipo::Aviso);
    QCOMPARE(avisos.size(), 1);
    QCOMPARE(avisos[0].aviso.Texto, kYaAsociado);
    // One directed pair: 1003's record shows nothing of 1001.
    QCOMPARE(pares(), (QList<QVariantList>{{1001, 1003}}));
    // The refused second try writes no second 'DA' row.
    QCOMPARE(Valor(base(), QStringLiteral("SELECT COUNT(*) FROM HISTORICODOCUMENTOS WHERE "
                                          "TIPOOPERACION = 'DA' AND ID_DOCUMENTO = 1001"))
                 .toInt(),
             1);
    // The other way round is a pair of its own.
    AbrirDocumentos(datos(), 1003);
    TFormAsociarDocumentos otra;
    otra.FormShow();
    // The second dialog's cursor is set on 1001 explicitly before associating.
    QVERIFY(datos().qListaDocumentos->locate(QStringLiteral("IDDOCUMENTOS"), 1001));
    presentador_->Responder(Tipo::AvisoError, true);
    otra.kvDBGridAsociadosExpandDblClick();
    QCOMPARE(pares(), (QList<QVariantList>{{1001, 1003}, {1003, 1001}}));
}

void TestAsociar::historicoNombraElAsociado_data()
{
    QTest::addColumn<bool>("conHistorico");
    QTest::newRow("its latest history path") << true;
    QTest::newRow("its archive path, without history") << false;
}

// The "DA" row of 1001 names 1003's file, never a row of 1001's own history.
void TestAsociar::historicoNombraElAsociado()
{
    QFETCH(bool, conHistorico);
    // The later of 1003's two history paths (id 900003, inserted after the ".1" row) is the one
    // expected. Without history the expected path is 1003's RUTAFICHERO_SERVIDOR.
    const QString version = servidor(1003) + QStringLiteral(".2");
    if (conHistorico) {
        historico(900002, 1003, servidor(1003) + QStringLiteral(".1"));
        historico(900003, 1003, version);
    }
    AbrirDocumentos(datos(), 1001);
    TFormAsociarDocumentos ventana;
    ventana.FormShow();
    QCOMPARE(actual(), 1003);
    presentador_->Responder(Tipo::AvisoError, true);
    ventana.kvDBGridAsociadosExpandDblClick();
    const auto filas = Filas(base(), QStringLiteral("SELECT ID_DOCUMENTO, RUTADOCUMENTOVERSION, "
                                                    "USUARIO FROM HISTORICODOCUMENTOS WHERE "
                                                    "TIPOOPERACION = 'DA'"));
    QCOMPARE(filas.size(), 1);
    QCOMPARE(filas[0][0].toInt(), 1001);
    QCOMPARE(filas[0][1].toString(), conHistorico ? version : servidor(1003));
    // USUARIO comes from the session user set in init.
    QCOMPARE(filas[0][2].toString(), QStringLiteral("ana"));
}

void TestAsociar::rechazarNoEscribe()
{
    AbrirDocumentos(datos(), 1001);
    TFormAsociarDocumentos ventana;
    ventana.FormShow();
    // A declining answer for the confirmation.
    presentador_->Responder(Tipo::AvisoError, false);
    ventana.kvDBGridAsociadosExpandDblClick();
    QCOMPARE(presentador_->Pendientes(), 0);
    QVERIFY(pares().isEmpty());
    // The one history row is 1001's own from init, so declining adds none.
    QCOMPARE(Valor(base(), QStringLiteral("SELECT COUNT(*) FROM HISTORICODOCUMENTOS")).toInt(), 1);
}

void TestAsociar::aceptarCierraSiempre_data()
{
    QTest::addColumn<bool>("respuesta");
    QTest::addColumn<int>("filas");
    QTest::newRow("confirmed") << true << 1;
    QTest::newRow("declined") << false << 0;
}

void TestAsociar::aceptarCierraSiempre()
{
    QFETCH(bool, respuesta);
    QFETCH(int, filas);
    AbrirDocumentos(datos(), 1001);
    int resultado = -1;
    // The driver stands in for showing the dialog: it clicks Aceptar and returns whatever result
    // the dialog then has.
    Conductor conductor([&](QDialog& d) {
        auto& ventana = static_cast<TFormAsociarDocumentos&>(d);
        ventana.kvBotonAceptar->click();
        resultado = d.result();
        return resultado;
    });
    presentador_->Responder(Tipo::AvisoError, respuesta);
    // The static entry opens the dialog on the document that AbrirDocumentos made current.
    TFormAsociarDocumentos::Asociar(nullptr);
    // Accepted whether the confirmation was given or declined; only the pair count differs, 1 or
    // 0.
    QCOMPARE(resultado, int(QDialog::Accepted));
    QCOMPARE(pares().size(), filas);
    // Closing leaves the candidates and the pairs closed.
    QVERIFY(!datos().qListaDocumentos->isActive());
    QVERIFY(!datos().tAsociados->isActive());
}

void TestAsociar::columnasDeImagenNoOrdenan()
{
    AbrirDocumentos(datos(), 1001);
    TFormAsociarDocumentos ventana;
    ventana.FormShow();
    ventana.kvDBGridAsociadosExpandTitleButtonClick(QStringLiteral("CUENTA"), false);
    // The menu texts name the field by its label, "Cuenta", not by the column name.
    QCOMPARE(ventana.OrdenarelCampoAscendente->text(),
             QStringLiteral("Ordenar Ascendente por el Campo:   Cuenta"));
    QCOMPARE(ventana.OrdenarelCampoDescendente->text(),
             QStringLiteral("Ordenar Descendente por el Campo:   Cuenta"));
    for (const char* campo : {"IconoTipo", "IconoAsociados"}) {
        // The presenter is cleared before each click, so the single notice belongs to this column.
        presentador_->Limpiar();
        ventana.kvDBGridAsociadosExpandTitleButtonClick(QLatin1String(campo), false);
        const auto avisos = presentador_->De(Tipo::Aviso);
        QCOMPARE(avisos.size(), 1);
        QCOMPARE(avisos[0].aviso.Texto,
                 QStringLiteral("\t\n\t\nCampo asociado a una Imagen.\t\n\t\nNo puede "
                                "ordenarse por este tipo de Campo."));
        // A refused image column leaves the earlier sort field in place.
        QCOMPARE(ventana.CampoOrdenacion, QStringLiteral("CUENTA"));
    }
}

// The first column shows each file type's own picture, the one the
// browser's list shows.
void TestAsociar::imagenDelTipoDeFichero()
{
    // Types W and E give the three listed rows three different letters. In list order 1004, 1003,
    // 1002 these are E, P and W, the order of `letras`.
    Ejecutar(base(), QStringLiteral("UPDATE DOCUMENTOS SET TIPO_FICHERO = 'W' WHERE "
                                    "IDDOCUMENTOS = 1002"));
    Ejecutar(base(), QStringLiteral("UPDATE DOCUMENTOS SET TIPO_FICHERO = 'E' WHERE "
                                    "IDDOCUMENTOS = 1004"));
    AbrirDocumentos(datos(), 1001);
    TFormAsociarDocumentos ventana;
    // The dialog is shown and exposed before FormShow, so the viewport has painted pixels to grab.
    ventana.show();
    QVERIFY(QTest::qWaitForWindowExposed(&ventana));
    ventana.FormShow();
    TkvDBGrid& rejilla = *ventana.kvDBGridAsociadosExpand;
    QCOMPARE(listados(), (QList<int>{1004, 1003, 1002}));
    const QStringList letras{QStringLiteral("E"), QStringLiteral("P"), QStringLiteral("W")};
    QList<QImage> celdas;
    for (int fila = 0; fila < letras.size(); ++fila) {
        const QImage celda = Celda(rejilla, fila, QStringLiteral("IconoTipo"));
        QVERIFY(!celda.isNull());
        QVERIFY2(MuestraElTipo(celda, letras[fila]), qPrintable(letras[fila]));
        celdas << celda;
    }
    // Neighbouring cells must differ, so a grid painting one picture in every row fails.
    QVERIFY(celdas[0] != celdas[1]);
    QVERIFY(celdas[1] != celdas[2]);
}

void TestAsociar::ordenarSinCampo()
{
    AbrirDocumentos(datos(), 1001);
    TFormAsociarDocumentos ventana;
    ventana.FormShow();
    const QList<int> antes = listados();
    // With no sort field chosen, sorting gives a notice and leaves the order unchanged.
    ventana.OrdenarLista(true);
    const auto avisos = presentador_->De(Tipo::Aviso);
    QCOMPARE(avisos.size(), 1);
    QCOMPARE(avisos[0].aviso.Texto, QStringLiteral("Imposible Ordenar por Este Campo"));
    QCOMPARE(listados(), antes);
}

// Re-sorting from a title's menu in the shown dialog: the busy cursor stays
// on while the candidates are read up to the one the grid stood on.
void TestAsociar::ordenarConCursorDeEspera()
{
    AbrirDocumentos(datos(), 1001);
    TFormAsociarDocumentos ventana;
    ventana.show();
    QVERIFY(QTest::qWaitForWindowExposed(&ventana));
    ventana.FormShow();
    TkvIBQuery& q = *datos().qListaDocumentos;
    QVERIFY(q.locate(QStringLiteral("IDDOCUMENTOS"), 1002));
    QList<bool> ocupado;
    // The hook records, at every scroll during the sort, whether an override cursor is set. It
    // captures `ocupado` by reference, so it must be gone before `ocupado` is.
    q.afterScroll = [&ocupado](db::DataSet&) {
        ocupado << (QGuiApplication::overrideCursor() != nullptr);
    };
    // If a QVERIFY returns early, the guard removes the hook; on the normal path it is dismissed
    // and the hook is removed by hand.
    auto restaurar = qScopeGuard([&q] { q.afterScroll = nullptr; });
    QVERIFY(OrdenarPorTitulo(*ventana.kvDBGridAsociadosExpand, QStringLiteral("NUMERO_REGISTRO"),
                             *ventana.PopupMenuOrdenar, 2));
    // At least one scroll happened and every one had the busy cursor; none is left after the sort
    // returns.
    QVERIFY(!ocupado.isEmpty());
    QVERIFY(!ocupado.contains(false));
    QCOMPARE(QGuiApplication::overrideCursor(), nullptr);
    restaurar.dismiss();
    q.afterScroll = nullptr;
    QCOMPARE(actual(), 1002);
    // The expected order is by descending register number: 1004, 1003, 1002.
    QCOMPARE(listados(), (QList<int>{1004, 1003, 1002}));
}

// The link opens the dialog on the list's current document; once it closes
// the association view shows the new one.
void TestAsociar::enlaceDelNavegador_data()
{
    QTest::addColumn<bool>("menu");
    QTest::newRow("the link") << false;
    QTest::newRow("the list's pop-up item") << true;
}

void TestAsociar::enlaceDelNavegador()
{
    QFETCH(bool, menu);
    TFormMantenimientoDocumentos navegador;
    navegador.InicializarFormulario();
    const QList<TNodoCarpeta>& arbol = navegador.Arbol();
    int nodo = -1;
    for (qsizetype i = 0; i < arbol.size(); ++i)
        if (arbol[i].idLinea == 11)
            nodo = int(i);
    QVERIFY(nodo >= 0);
    navegador.HTMLTreeListBalanceClick(nodo);
    TkvIBQuery& lista = *datos().qDocumentos;
    // The browser's current document, 1002, is the one the dialog must open on.
    QVERIFY(lista.locate(QStringLiteral("IDDOCUMENTOS"), 1002));
    QVERIFY(navegador.LabelAsociarDocumentos->isEnabled());
    int abierto = 0;
    bool elegido = false;
    Conductor conductor([&](QDialog& d) {
        auto& ventana = static_cast<TFormAsociarDocumentos&>(d);
        abierto = ventana.IdDocumento();
        // Inside the dialog the candidate 1004 is chosen and associated with the confirmation
        // prepared below, then the dialog is accepted.
        elegido = datos().qListaDocumentos->locate(QStringLiteral("IDDOCUMENTOS"), 1004);
        ventana.kvDBGridAsociadosExpandDblClick();
        d.accept();
        return int(QDialog::Accepted);
    });
    presentador_->Responder(Tipo::AvisoError, true);
    if (menu) {
        const QList<QAction*> acciones = navegador.kvDBGridLista->actions();
        // The list grid carries exactly one action, the association item.
        QCOMPARE(acciones.size(), 1);
        QCOMPARE(acciones[0]->text(), QStringLiteral("Asociar Documentos"));
        acciones[0]->trigger();
    } else {
        Q_EMIT navegador.LabelAsociarDocumentos->linkActivated(QStringLiteral("#"));
    }
    QCOMPARE(abierto, 1002);
    QVERIFY(elegido);
    QCOMPARE(pares(), (QList<QVariantList>{{1002, 1004}}));
    // After the dialog closes, the browser's list is still on 1002.
    QCOMPARE(lista.fieldByName(QStringLiteral("IDDOCUMENTOS")).asInteger(), 1002);
    TkvIBQuery& vista = *navegador.qAsociados;
    QVERIFY(vista.isActive());
    // The association view is refreshed to one row, 1004.
    QCOMPARE(vista.recordCount(), 1);
    QCOMPARE(vista.fieldByName(QStringLiteral("IDDOCUMENTOS")).asInteger(), 1004);
    QCOMPARE(vista.fieldByName(QStringLiteral("IconoTipo")).asInteger(), 0);
    QVERIFY(presentador_->inesperadas.isEmpty());
}

void TestAsociar::sinDocumentoActualNoAbre()
{
    // With the documents table closed there is no current document. The driver must not run, one
    // notice is given and no pair is written.
    datos().tDocumentos->close();
    bool abierto = false;
    Conductor conductor([&](QDialog&) {
        abierto = true;
        return int(QDialog::Rejected);
    });
    TFormAsociarDocumentos::Asociar(nullptr);
    QVERIFY(!abierto);
    QCOMPARE(presentador_->De(Tipo::Aviso).size(), 1);
    QVERIFY(pares().isEmpty());
}

QTEST_MAIN(TestAsociar)
#include "tst_asociar.moc"
