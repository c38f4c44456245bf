// The browser's list statement: the lines it is built of for each page, start
// mode and calling program, and what it finds in a real module database.

#include <ArchivoPrueba.h>
#include <PresentadorPrueba.h>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>
#include <documents/MantenimientoDocumentos.h>
#include <documents/ReglasBusqueda.h>
#include <kvIBQuery.h>
#include <kvTextoBuscable.h>
#include <memory>
#include <messages/Excepciones.h>

using namespace prueba;

namespace {

using Parametros = QList<std::pair<QString, QVariant>>;

// The statement's last line in every expected list. Because documento() writes NUMERO_REGISTRO
// equal to the document id, results sorted this way come out in id order, so the tests can compare
// against ascending id lists. The trailing IDDOCUMENTOS breaks any remaining ties.
const QString kSeleccionFin = QStringLiteral(
    " ORDER BY DOCUMENTOS.NUMERO_REGISTRO, DOCUMENTOS.TIPO_FICHERO, DOCUMENTOS.NOMBRE_FICHERO, "
    "DOCUMENTOS.IDDOCUMENTOS;");
// Two conditions that come with every expected statement: the session's administrator company and
// the calling program. buscar() binds both from Sesion(), which init() sets to 1 and "O", the same
// values documento() writes. Rows written for company 2 therefore drop out.
const QString kEmpresa =
    QStringLiteral("AND (DOCUMENTOS.ID_EMPRESAADMINISTRADOR = :ParIdEmpresaAdministrador) AND "
                   "(DOCUMENTOS.PROGRAMAORIGEN = :ParOrigen)");
// The search page's opening condition in place of the folder condition. buscar() binds :ParIdLinea
// to 0. The seeded lines are 12 and 21, so the condition excludes neither of them.
const QString kDistinta =
    QStringLiteral("WHERE (LINEASTIPODOCUMENTOS.IDLINEASTIPODOCUMENTOS <> :ParIdLinea)");
// Read when used: the module's own text is not there before main().
QString Igual()
{
    // Used in expected lists wherever the folder page reads one folder's line: on the folder page
    // outside start mode 3.
    return TDatos::CondicionLinea();
}

// Builds a typed parameter reference. For example, Cast("ParNif1", 4) gives "CAST(:ParNif1 AS
// VARCHAR(4))". In the rows below, the width is the typed length plus 2 for LIKE criteria, whose
// value is wrapped in '%' ("b1" gives 4, "fActura" gives 9). For equality it is the bare length
// ("ana" gives 3, "FACTURAS" gives 8).
QString Cast(const char* nombre, int ancho)
{
    return QStringLiteral("CAST(:%1 AS VARCHAR(%2))").arg(QLatin1String(nombre)).arg(ancho);
}

} // namespace

// Qt Test fixture. The environment is built once for the whole run, while init() rebuilds the
// session, module and database rows before each slot. Every slot therefore starts from the same
// two folder lines and no documents.
class TestBusquedaDocumentos : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    // Drops the environment built in initTestCase only after every slot has run.
    void cleanupTestCase() { entorno_.reset(); }

    void construccion_data();
    void construccion();
    void variantes_data();
    void variantes();
    void encuentra_data();
    void encuentra();
    void origenes();
    void primeraBusquedaConDocumentoOrigen_data();
    void primeraBusquedaConDocumentoOrigen();
    void usuarioAlInstante_data();
    void usuarioAlInstante();
    void reordenarConservaLasFilas();
    void combosSinContextoParcial();
    void soloPorUnCriterio();
    void busquedaPorCuenta();
    void porEmpresa();
    void carpetaTrasLaBusqueda();
    void caracterQueNoSeBusca_data();
    void caracterQueNoSeBusca();

private:
    // The module's data, whose qDocumentos query is what buscar() rewrites and lista() reads back.
    TDatos& datos() { return modulo_->datos; }
    // The session's database, where init() and documento() write the rows each test searches.
    db::Database& base() { return modulo_->sesion.BaseDatos; }
    void documento(int id, const QString& columna, const QString& valor, int empresa = 1,
                   int linea = 12);
    // Runs the search page's statement for `criterios` on the module's list query and returns the
    // ids in the statement's order.
    QList<int> buscar(const TCriteriosBusqueda& criterios);
    // Ids of whatever the list query currently holds, with no new search.
    QList<int> lista();
    // The search page with its folder combos on "TODOS": the opening put them
    // on the tree's selected folder.
    void paginaBusquedaSinCarpeta(TFormMantenimientoDocumentos& ventana);
    // Seeds the four documents most page tests search. The layout is described above its
    // definition.
    void cuatroDocumentos();

    // Lives from initTestCase to cleanupTestCase and is shared by every slot.
    std::unique_ptr<EntornoArchivo> entorno_;
    // Rebuilt by init() and released by cleanup(), so no slot sees another's module state.
    std::unique_ptr<ModuloArchivo> modulo_;
    // Collects the messages shown during a slot. caracterQueNoSeBusca reads its warnings from
    // here.
    std::unique_ptr<TPresentadorPrueba> presentador_;
};

// One-time setup for the run. The environment is built here once, and init() later builds a module
// from it for each slot.
void TestBusquedaDocumentos::initTestCase()
{
    PrepararProceso();
    SALTAR_SIN_SERVIDOR();
    entorno_ = EntornoActualizado();
}

// Two lines: COMPRAS / FACTURAS / 2024 (12) and VENTAS / FACTURAS (21).
void TestBusquedaDocumentos::init()
{
    // A fresh session for each slot. Its program "O" and administrator company 1 match what
    // documento() writes, so default documents pass kEmpresa's parameters.
    ReiniciarSesion();
    Sesion().ProgramaOrigen = QStringLiteral("O");
    Sesion().IdEmpresaAdministrador = 1;
    presentador_ = std::make_unique<TPresentadorPrueba>();
    // The module is built from the shared environment's three parts, so each slot starts with
    // fresh data and queries.
    modulo_ = std::make_unique<ModuloArchivo>(entorno_->modulo, entorno_->comercial,
                                              entorno_->administracion);
    // Empties the tables from the documents down to the lines and types they point at, so each
    // delete runs after the rows referring into that table are gone.
    for (const char* tabla : {"DOCUMENTOSASOCIADOS", "HISTORICODOCUMENTOS", "DOCUMENTOS",
                              "LINEASTIPODOCUMENTOS", "TIPOSDOCUMENTOS"})
        Ejecutar(base(), QStringLiteral("DELETE FROM ") + QLatin1String(tabla));
    // Type 1 is COMPRAS and type 2 is VENTAS. Each value list fills id, code and name, and all
    // share the '/tmp' folder.
    for (const char* valores : {"1, '0001', 'COMPRAS'", "2, '0002', 'VENTAS'"})
        Ejecutar(base(), QStringLiteral("INSERT INTO TIPOSDOCUMENTOS (IDTIPOSDOCUMENTOS, CODIGO, "
                                        "NOMBRE, RUTACARPETACOMPARTIDA) VALUES (%1, '/tmp')")
                             .arg(QLatin1String(valores)));
    for (const char* valores : {"12, 1, 'FACTURAS', '2024'", "21, 2, 'FACTURAS', NULL"})
        Ejecutar(base(), QStringLiteral("INSERT INTO LINEASTIPODOCUMENTOS (IDLINEASTIPODOCUMENTOS, "
                                        "ID_TIPOSDOCUMENTOS, CARPETACONTENEDORA, SUBCARPETA) "
                                        "VALUES (%1)")
                             .arg(QLatin1String(valores)));
}

// Releases what init() built. The environment stays for the next slot.
void TestBusquedaDocumentos::cleanup()
{
    modulo_.reset();
    presentador_.reset();
}

// The row gets register number equal to its id, file name f<id>.pdf, user 'ana', program 'O' and
// version 1. The bound values are listed in the order their placeholders appear in the statement.
void TestBusquedaDocumentos::documento(int id, const QString& columna, const QString& valor,
                                       int empresa, int linea)
{
    Ejecutar(base(),
             QStringLiteral("INSERT INTO DOCUMENTOS (IDDOCUMENTOS, NUMERO_REGISTRO, "
                            "ID_LINEATIPODOCUMENTO, NOMBRE_FICHERO, TIPO_FICHERO, FECHAALTA, "
                            "USUARIOALTA, ID_EMPRESAADMINISTRADOR, PROGRAMAORIGEN, "
                            "VERSION_DOCUMENTO, %1) VALUES (:ID, :NUMERO, :LINEA, :NOMBRE, 'P', "
                            ":FECHA, 'ana', :EMPRESA, 'O', 1, :VALOR)")
                 .arg(columna),
             {id, id, linea, QStringLiteral("f%1.pdf").arg(id),
              QDateTime(QDate(2024, 5, 1), QTime(10, 0)), empresa, valor});
}

QList<int> TestBusquedaDocumentos::buscar(const TCriteriosBusqueda& criterios)
{
    TkvIBQuery& q = *datos().qDocumentos;
    EscribirSentenciaBusqueda(q, ConstruirSQLBusqueda(criterios, Sesion(), true));
    q.setParam(QStringLiteral("ParIdLinea"), 0);
    q.setParam(QStringLiteral("ParIdEmpresaAdministrador"), Sesion().IdEmpresaAdministrador);
    q.setParam(QStringLiteral("ParOrigen"), Sesion().ProgramaOrigen);
    q.open();
    QList<int> ids;
    // Walks every row from the first to the end, keeping the statement's sort order.
    for (q.first(); !q.eof(); q.next())
        ids << q.fieldByName(QStringLiteral("IDDOCUMENTOS")).asInteger();
    return ids;
}

// ---- the statement's lines -------------------------------------------------

void TestBusquedaDocumentos::construccion_data()
{
    // Pairs "key=value" joined by ';'. construccion() parses them, and any unknown key fails the
    // row.
    QTest::addColumn<QString>("criterio"); // field=value
    // Copied into the session's start mode for documents.
    QTest::addColumn<int>("modo");
    // true for the search page, false for the folder page.
    QTest::addColumn<bool>("pagina");
    // Copied into the session's calling program, "O" or "R" in these rows.
    QTest::addColumn<QString>("programa");
    QTest::addColumn<QStringList>("lineas"); // after the selection
    // Expected bound parameters, in the order the builder lists them.
    QTest::addColumn<Parametros>("parametros");

    // With nothing chosen, the folder page uses its folder condition and the search page uses
    // kDistinta. Neither adds criteria.
    QTest::newRow("folder page, nothing")
        << "" << 0 << false << "O" << QStringList{Igual(), kEmpresa, kSeleccionFin} << Parametros{};
    QTest::newRow("search page, nothing")
        << "" << 0 << true << "O" << QStringList{kDistinta, kEmpresa, kSeleccionFin}
        << Parametros{};
    // A text criterion becomes four OR'ed spellings: as typed, all capitals, all small, and first
    // letter capital with the rest small. "fActura" gives %fActura%, %FACTURA%, %factura%,
    // %Factura%.
    QTest::newRow("title, four variants")
        << "titulo=fActura" << 0 << true << "O"
        << QStringList{kDistinta,
                       kEmpresa,
                       "AND ((DOCUMENTOS.TITULO_FICHERO LIKE " + Cast("ParTitulo1", 9) + ")",
                       "  OR (DOCUMENTOS.TITULO_FICHERO LIKE " + Cast("ParTitulo2", 9) + ")",
                       "  OR (DOCUMENTOS.TITULO_FICHERO LIKE " + Cast("ParTitulo3", 9) + ")",
                       "  OR (DOCUMENTOS.TITULO_FICHERO LIKE " + Cast("ParTitulo4", 9) + "))",
                       kSeleccionFin}
        << Parametros{{"ParTitulo1", "%fActura%"},
                      {"ParTitulo2", "%FACTURA%"},
                      {"ParTitulo3", "%factura%"},
                      {"ParTitulo4", "%Factura%"}};
    // The tax number gets three spellings: as typed, all capitals, all small. For "b1" the first
    // and third are equal, and both stay in the list.
    QTest::newRow("tax number, three variants")
        << "nif=b1" << 0 << true << "O"
        << QStringList{kDistinta,
                       kEmpresa,
                       "AND ((DOCUMENTOS.NIF LIKE " + Cast("ParNif1", 4) + ")",
                       "  OR (DOCUMENTOS.NIF LIKE " + Cast("ParNif2", 4) + ")",
                       "  OR (DOCUMENTOS.NIF LIKE " + Cast("ParNif3", 4) + "))",
                       kSeleccionFin}
        << Parametros{{"ParNif1", "%b1%"}, {"ParNif2", "%B1%"}, {"ParNif3", "%b1%"}};
    // The folder page shows the users combo and none of the search page's
    // criteria: none of them restricts its folder.
    QTest::newRow("folder page: the users combo alone")
        << "usuario=ana;nif=b1;titulo=x;textoorigen=Facturas de Venta;empresa=5;web=SI;farol=NO"
        << 0 << false << "O"
        << QStringList{Igual(), kEmpresa,
                       "AND (DOCUMENTOS.USUARIOALTA = " + Cast("ParUsuario", 3) + ")",
                       kSeleccionFin}
        << Parametros{{"ParUsuario", "ana"}};
    QTest::newRow("folder combos on the search page")
        << "tipo=TODOS;contenedora=FACTURAS;subcarpeta=2024" << 0 << true << "O"
        << QStringList{kDistinta,
                       "AND (LINEASTIPODOCUMENTOS.CARPETACONTENEDORA = " +
                           Cast("ParContenedora", 8) + ")",
                       "AND (LINEASTIPODOCUMENTOS.SUBCARPETA = " + Cast("ParSubcarpeta", 4) + ")",
                       kEmpresa, kSeleccionFin}
        << Parametros{{"ParContenedora", "FACTURAS"}, {"ParSubcarpeta", "2024"}};
    // On the folder page the folder combos restrict nothing; the selected folder does.
    QTest::newRow("folder combos ignored on the folder page")
        << "tipo=COMPRAS" << 0 << false << "O" << QStringList{Igual(), kEmpresa, kSeleccionFin}
        << Parametros{};
    // In start mode 3 the folder combos are ignored even on the search page.
    QTest::newRow("folder combos ignored in start mode 3")
        << "tipo=COMPRAS;sinorigen=1" << 3 << true << "O"
        << QStringList{kDistinta, kEmpresa, kSeleccionFin} << Parametros{};
    // The criteria come out in the builder's order, not in the typed order: user first, then
    // title, then notes. With one letter "y", the four spellings are y, Y, y, Y.
    QTest::newRow("user, then the criteria in their order")
        << "usuario=ana;observaciones=x;titulo=y" << 0 << true << "O"
        << QStringList{kDistinta,
                       kEmpresa,
                       "AND (DOCUMENTOS.USUARIOALTA = " + Cast("ParUsuario", 3) + ")",
                       "AND ((DOCUMENTOS.TITULO_FICHERO LIKE " + Cast("ParTitulo1", 3) + ")",
                       "  OR (DOCUMENTOS.TITULO_FICHERO LIKE " + Cast("ParTitulo2", 3) + ")",
                       "  OR (DOCUMENTOS.TITULO_FICHERO LIKE " + Cast("ParTitulo3", 3) + ")",
                       "  OR (DOCUMENTOS.TITULO_FICHERO LIKE " + Cast("ParTitulo4", 3) + "))",
                       "AND ((DOCUMENTOS.OBSERVACIONES LIKE " + Cast("ParObservaciones1", 3) + ")",
                       "  OR (DOCUMENTOS.OBSERVACIONES LIKE " + Cast("ParObservaciones2", 3) + ")",
                       "  OR (DOCUMENTOS.OBSERVACIONES LIKE " + Cast("ParObservaciones3", 3) + ")",
                       "  OR (DOCUMENTOS.OBSERVACIONES LIKE " + Cast("ParObservaciones4", 3) + "))",
                       kSeleccionFin}
        << Parametros{{"ParUsuario", "ana"},        {"ParTitulo1", "%y%"},
                      {"ParTitulo2", "%Y%"},        {"ParTitulo3", "%y%"},
                      {"ParTitulo4", "%Y%"},        {"ParObservaciones1", "%x%"},
                      {"ParObservaciones2", "%X%"}, {"ParObservaciones3", "%x%"},
                      {"ParObservaciones4", "%X%"}};
    QTest::newRow("\"Todos\" users: none")
        << "usuario=Todos" << 0 << false << "O" << QStringList{Igual(), kEmpresa, kSeleccionFin}
        << Parametros{};
    // Start mode 3 with the commercial program adds the source-document line even on the folder
    // page. Mode 3 also switches the folder page to kDistinta. construccion() binds 101 as the
    // source document unless a row says sinorigen.
    QTest::newRow("mode 3, commercial source document")
        << "" << 3 << false << "O"
        << QStringList{kDistinta, kEmpresa,
                       "AND (DOCUMENTOS.ID_DOCUMENTO_O3 = :ParIdDocumentoOrigen)", kSeleccionFin}
        << Parametros{{"ParIdDocumentoOrigen", 101}};
    // Start mode 2 with origin "CL" restricts by the session's 12-digit account, 430000000012,
    // bound with width 12. The folder condition stays because the mode is not 3.
    QTest::newRow("mode 2, customer card: its account")
        << "origen=CL" << 2 << false << "O"
        << QStringList{Igual(), kEmpresa,
                       "AND (DOCUMENTOS.CUENTA = " + Cast("ParCuentaOrigen", 12) + ")",
                       kSeleccionFin}
        << Parametros{{"ParCuentaOrigen", "430000000012"}};
    // With program "R" the source-document line stays in mode 3 even when the id is 0.
    QTest::newRow("mode 3, accounting, no source document")
        << "sinorigen=1" << 3 << true << "R"
        << QStringList{kDistinta, kEmpresa,
                       "AND (DOCUMENTOS.ID_DOCUMENTO_O3 = :ParIdDocumentoOrigen)", kSeleccionFin}
        << Parametros{{"ParIdDocumentoOrigen", 0}};
    // With program "O" and no source document, mode 3 adds no source condition.
    QTest::newRow("mode 3, commercial, no source document")
        << "sinorigen=1" << 3 << true << "O" << QStringList{kDistinta, kEmpresa, kSeleccionFin}
        << Parametros{};
    QTest::newRow("mode 0 has no source restriction")
        << "" << 0 << true << "R" << QStringList{kDistinta, kEmpresa, kSeleccionFin}
        << Parametros{};
    // The origin text "Facturas de Venta" is bound as its code "FV". The company id 5 is bound as
    // a parameter, while "SI" and "NO" become the literals 1 and 0.
    QTest::newRow("origin, company, visibility")
        << "textoorigen=Facturas de Venta;empresa=5;web=SI;farol=NO" << 0 << true << "O"
        << QStringList{kDistinta,
                       kEmpresa,
                       "AND (DOCUMENTOS.ORIGEN_DOCUMENTO = " + Cast("ParOrigenDocumento", 2) + ")",
                       "AND (DOCUMENTOS.ID_EMPRESA = :ParIdEmpresa)",
                       "AND (DOCUMENTOS.PLATAFORMAWEB_VISIBLESN = 1)",
                       "AND (DOCUMENTOS.FAROL_VISIBLESN = 0)",
                       kSeleccionFin}
        << Parametros{{"ParOrigenDocumento", "FV"}, {"ParIdEmpresa", 5}};
    // Under program "R" the company and visibility criteria add nothing.
    QTest::newRow("company and visibility are the commercial program's")
        << "empresa=5;web=SI;farol=NO" << 0 << true << "R"
        << QStringList{kDistinta, kEmpresa, kSeleccionFin} << Parametros{};
    // A typed quote and "OR 1=1" appear only in the bound values. The four spellings here are
    // typed, capitals (unchanged), small, and first-capital: "A\"1' OR 1=1" gives a small "or" in
    // the last two.
    QTest::newRow("a quote stays in its parameter")
        << "numero=A\"1' OR 1=1" << 0 << true << "O"
        << QStringList{kDistinta,
                       kEmpresa,
                       "AND ((DOCUMENTOS.NUMERO_DOCUMENTO LIKE " + Cast("ParNumeroDocumento1", 13) +
                           ")",
                       "  OR (DOCUMENTOS.NUMERO_DOCUMENTO LIKE " + Cast("ParNumeroDocumento2", 13) +
                           ")",
                       "  OR (DOCUMENTOS.NUMERO_DOCUMENTO LIKE " + Cast("ParNumeroDocumento3", 13) +
                           ")",
                       "  OR (DOCUMENTOS.NUMERO_DOCUMENTO LIKE " + Cast("ParNumeroDocumento4", 13) +
                           "))",
                       kSeleccionFin}
        << Parametros{{"ParNumeroDocumento1", "%A\"1' OR 1=1%"},
                      {"ParNumeroDocumento2", "%A\"1' OR 1=1%"},
                      {"ParNumeroDocumento3", "%a\"1' or 1=1%"},
                      {"ParNumeroDocumento4", "%A\"1' or 1=1%"}};
}

// Builds the criteria and session from one row, then checks three things: the fixed selection
// head, every line after it, and the bound parameters.
void TestBusquedaDocumentos::construccion()
{
    QFETCH(QString, criterio);
    QFETCH(int, modo);
    QFETCH(bool, pagina);
    QFETCH(QString, programa);
    QFETCH(QStringList, lineas);
    QFETCH(Parametros, parametros);
    TValoresSesion& s = Sesion();
    s.ProgramaOrigen = programa;
    s.ModoInicioDocumentos = modo;
    // Defaults for the source-document rows. The "origen" and "sinorigen" keys below override the
    // origin code and the id.
    s.IdDocumentoOrigen = 101;
    s.CodigoOrigenDocumento = QStringLiteral("FV");
    s.CodigoCuenta = QStringLiteral("430000000012");
    TCriteriosBusqueda c;
    c.VisiblePlataformaWeb = c.VisibleFarol8 = QStringLiteral("Todos");
    c.TextoOrigen = QStringLiteral("Todos");
    // Split on ';', skipping empties, so the "" rows parse to no criteria at all.
    for (const QString& par : criterio.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        // The key is the text before the first '='. The value is everything after it, so
        // "numero=A\"1' OR 1=1" keeps its inner "1=1" whole.
        const QString clave = par.section(QLatin1Char('='), 0, 0);
        const QString valor = par.section(QLatin1Char('='), 1);
        if (clave == "titulo")
            c.Titulo = valor;
        else if (clave == "nif")
            c.Nif = valor;
        else if (clave == "numero")
            c.NumeroDocumento = valor;
        else if (clave == "observaciones")
            c.Observaciones = valor;
        else if (clave == "tipo")
            c.Tipo = valor;
        else if (clave == "contenedora")
            c.Contenedora = valor;
        else if (clave == "subcarpeta")
            c.Subcarpeta = valor;
        else if (clave == "usuario")
            c.Usuario = valor;
        else if (clave == "origen")
            s.CodigoOrigenDocumento = valor;
        else if (clave == "sinorigen")
            s.IdDocumentoOrigen = 0;
        else if (clave == "textoorigen") {
            c.TextoOrigen = valor;
            // The code is derived from the visible text, so "Facturas de Venta" is bound as "FV".
            c.OrigenBusqueda = CodigoOrigenBusqueda(valor);
        } else if (clave == "empresa") {
            c.TextoEmpresa = QStringLiteral("EMPRESA");
            // The company id is taken from the row's number, as in "empresa=5", together with a
            // non-empty company text.
            c.IdEmpresa = valor.toInt();
        } else if (clave == "web")
            c.VisiblePlataformaWeb = valor;
        else if (clave == "farol")
            c.VisibleFarol8 = valor;
        else
            QFAIL(qPrintable(clave));
    }
    // The statement is built from the row's criteria, the session and the page flag.
    const TSentenciaBusqueda r = ConstruirSQLBusqueda(c, s, pagina);
    // One folder is read through the folder list's own join.
    const bool carpeta = !pagina && s.ModoInicioDocumentos != 3;
    // The folder page outside mode 3 uses the per-line selection head. Every other case uses the
    // plain document selection.
    const QStringList seleccion =
        carpeta ? TDatos::SeleccionDocumentosDeLinea() : TDatos::SeleccionDocumentos();
    // Only the first n lines must equal the head. The rest is compared separately so that a row
    // lists just what follows the selection.
    QCOMPARE(r.lineas.first(seleccion.size()), seleccion);
    QCOMPARE(r.lineas.mid(seleccion.size()), lineas);
    // Compared as an ordered list, so both the order and any repeated value matter.
    QCOMPARE(r.parametros, parametros);
    // Nothing typed reaches the statement's text.
    if (!c.NumeroDocumento.isEmpty())
        QVERIFY(!r.lineas.join(QLatin1Char('\n')).contains(QStringLiteral("OR 1=1")));
}

// ---- what it finds -----------------------------------------------------------

void TestBusquedaDocumentos::variantes_data()
{
    // The DOCUMENTOS column written with each value and searched with the criterion.
    QTest::addColumn<QString>("columna");
    QTest::addColumn<QString>("criterio");
    QTest::addColumn<QStringList>("valores");
    // 0-based indexes into `valores`. variantes() adds 1 because document ids start at 1.
    QTest::addColumn<QList<int>>("encontrados"); // indexes into valores
    // Only the four generated spellings match. "FaCtUrA" and "fACTURA" are none of them and are
    // not found, while "la factura" contains "factura".
    QTest::newRow("title fActura")
        << "TITULO_FICHERO"
        << "fActura" << QStringList{"fActura 1", "FACTURA 2", "la factura", "Factura",
                                    "FaCtUrA",   "fACTURA",   "albarán"}
        << QList<int>{0, 1, 2, 3};
    // "B123x" is not among typed, all-capital and all-small spellings of "b123X", so only the
    // first three are found.
    QTest::newRow("tax number b123X")
        << "NIF"
        << "b123X" << QStringList{"b123X", "B123X", "b123x", "B123x"} << QList<int>{0, 1, 2};
    // '_' matches exactly one character. "A1" has nothing between the letters and is missed, while
    // "XA-1Y" matches through the surrounding '%'.
    QTest::newRow("_ is the one-character wildcard")
        << "NUMERO_DOCUMENTO"
        << "A_1" << QStringList{"A/1", "AB1", "A1", "XA-1Y"} << QList<int>{0, 1, 3};
    // An inner '%' matches any run, so "iva 21" and "iva21" are found but "21 iva" has the parts
    // in the wrong order.
    QTest::newRow("% inside the text")
        << "PALABRAS_CLAVE"
        << "iva%21" << QStringList{"iva 21", "iva21", "21 iva"} << QList<int>{0, 1};
    // Only the exact small spelling is found. The capitalised forms with accented letters are
    // expected not to match.
    QTest::newRow("accented letters keep their case")
        << "NOMBRECUENTA"
        << "ñandú" << QStringList{"ÑANDÚ", "ñandú", "Ñandú"} << QList<int>{1};
    // A neighbouring account code differing in its last digit is not found.
    QTest::newRow("a full account code")
        << "CUENTA"
        << "430000000012" << QStringList{"430000000012", "430000000013"} << QList<int>{0};
    // The test expects an empty list rather than an error when the text is longer than the stored
    // value.
    QTest::newRow("longer than its column")
        << "CUENTA"
        << "4300000000129" << QStringList{"430000000012"} << QList<int>{};
}

// Documents 1..n get the values in order, the criterion is set on the matching field, and the ids
// found must equal the expected indexes plus 1.
void TestBusquedaDocumentos::variantes()
{
    QFETCH(QString, columna);
    QFETCH(QString, criterio);
    QFETCH(QStringList, valores);
    QFETCH(QList<int>, encontrados);
    for (qsizetype i = 0; i < valores.size(); ++i)
        documento(int(i + 1), columna, valores[i]);
    // The same text in another company never shows.
    documento(99, columna, valores.first(), 2);
    TCriteriosBusqueda c;
    // Any column not named earlier falls to the account field, which is what the CUENTA rows rely
    // on.
    QString* campo = columna == "TITULO_FICHERO"     ? &c.Titulo
                     : columna == "NIF"              ? &c.Nif
                     : columna == "NUMERO_DOCUMENTO" ? &c.NumeroDocumento
                     : columna == "PALABRAS_CLAVE"   ? &c.PalabrasClave
                     : columna == "NOMBRECUENTA"     ? &c.NombreCuenta
                                                     : &c.Cuenta;
    *campo = criterio;
    // Turns the 0-based indexes into document ids.
    QList<int> esperados;
    for (int i : encontrados)
        esperados << i + 1;
    QCOMPARE(buscar(c), esperados);
}

void TestBusquedaDocumentos::encuentra_data()
{
    QTest::addColumn<QString>("tipo");
    QTest::addColumn<QString>("contenedora");
    QTest::addColumn<QString>("usuario");
    QTest::addColumn<QList<int>>("encontrados");
    // Document 4 lives in company 2, so even an empty search returns only 1, 2 and 3.
    QTest::newRow("nothing: every document of the company") << ""
                                                            << ""
                                                            << "" << QList<int>{1, 2, 3};
    // Both seeded lines hold FACTURAS, so the container under every type still finds all three.
    QTest::newRow("container under every type") << "TODOS"
                                                << "FACTURAS"
                                                << "" << QList<int>{1, 2, 3};
    QTest::newRow("type") << "VENTAS"
                          << "TODOS"
                          << "" << QList<int>{2};
    // Documents 3 and 4 are both "luis", but 4 belongs to company 2.
    QTest::newRow("user") << ""
                          << ""
                          << "luis" << QList<int>{3};
    // A 40-character user finds nothing rather than failing.
    QTest::newRow("a user longer than the column")
        << ""
        << "" << QString(40, QLatin1Char('u')) << QList<int>{};
}

void TestBusquedaDocumentos::encuentra()
{
    QFETCH(QString, tipo);
    QFETCH(QString, contenedora);
    QFETCH(QString, usuario);
    QFETCH(QList<int>, encontrados);
    documento(1, QStringLiteral("TITULO_FICHERO"), QStringLiteral("uno"));
    documento(2, QStringLiteral("TITULO_FICHERO"), QStringLiteral("dos"), 1, 21);
    documento(3, QStringLiteral("TITULO_FICHERO"), QStringLiteral("tres"));
    documento(4, QStringLiteral("TITULO_FICHERO"), QStringLiteral("otra"), 2);
    Ejecutar(base(), QStringLiteral("UPDATE DOCUMENTOS SET USUARIOALTA = 'luis' WHERE "
                                    "IDDOCUMENTOS IN (3, 4)"));
    TCriteriosBusqueda c;
    c.Tipo = tipo;
    c.Contenedora = contenedora;
    c.Usuario = usuario;
    QCOMPARE(buscar(c), encontrados);
}

void TestBusquedaDocumentos::origenes()
{
    const QStringList elementos = ElementosOrigenBusqueda();
    QCOMPARE(elementos.size(), 23);
    QCOMPARE(elementos.first(), QStringLiteral("Todos"));
    QCOMPARE(CodigoOrigenBusqueda(QStringLiteral("Nóminas")), QStringLiteral("NO"));
    QCOMPARE(CodigoOrigenBusqueda(QStringLiteral("Expedientes")), QStringLiteral("EX"));
    QCOMPARE(CodigoOrigenBusqueda(QStringLiteral("Todos")), QStringLiteral("Todos"));
    QCOMPARE(CodigoOrigenBusqueda(QStringLiteral("ZZ")), QStringLiteral("ZZ"));
    QVERIFY(!elementos.contains(QStringLiteral("AP")));
}

// ---- the page ------------------------------------------------------------------

void TestBusquedaDocumentos::paginaBusquedaSinCarpeta(TFormMantenimientoDocumentos& ventana)
{
    // Index 1 is the search page.
    ventana.PageControlPrincipal->setCurrentIndex(1);
    ventana.ComboBoxCarpetasPrincipal->setCurrentIndex(0);
    // The change handler is called by hand so the form's own reaction to the combo runs in the
    // test.
    ventana.ComboBoxCarpetasPrincipalChange();
}

QList<int> TestBusquedaDocumentos::lista()
{
    // Reads the list as the form left it, unlike buscar(), which rewrites the statement itself.
    return IdsDocumentos(*datos().qDocumentos);
}

// 1 (line 12) and 2 (line 21) of the source document 101, 2 of account
// 430000000012; 3 (line 21) of "luis"; 4 of another company.
void TestBusquedaDocumentos::cuatroDocumentos()
{
    documento(1, QStringLiteral("TITULO_FICHERO"), QStringLiteral("Factura uno"));
    documento(2, QStringLiteral("TITULO_FICHERO"), QStringLiteral("factura dos"), 1, 21);
    documento(3, QStringLiteral("TITULO_FICHERO"), QStringLiteral("Albarán"), 1, 21);
    documento(4, QStringLiteral("TITULO_FICHERO"), QStringLiteral("Factura ajena"), 2);
    // Document 4 also carries the source document and the account, so finding it would show the
    // company filter had not applied.
    Ejecutar(base(), QStringLiteral("UPDATE DOCUMENTOS SET ID_DOCUMENTO_O3 = 101 WHERE "
                                    "IDDOCUMENTOS IN (1, 2, 4)"));
    Ejecutar(base(), QStringLiteral("UPDATE DOCUMENTOS SET CUENTA = '430000000012' WHERE "
                                    "IDDOCUMENTOS IN (2, 4)"));
    Ejecutar(base(), QStringLiteral("UPDATE DOCUMENTOS SET USUARIOALTA = 'luis' WHERE "
                                    "IDDOCUMENTOS IN (3, 4)"));
}

// Each row lists what the first automatic search must show for that origin code.
void TestBusquedaDocumentos::primeraBusquedaConDocumentoOrigen_data()
{
    QTest::addColumn<QString>("origen");
    QTest::addColumn<QList<int>>("primera");
    // "FV" restricts by source document 101: documents 1 and 2, as 4 is another company's.
    QTest::newRow("invoice: its documents") << "FV" << QList<int>{1, 2};
    // "CL" restricts by the session's account: only document 2 in company 1.
    QTest::newRow("customer card: its account") << "CL" << QList<int>{2};
}

// Opens the browser from a source document in start mode 3 and checks four things: the first
// search lands on the search page, shows that document's rows, then clears the start values so
// later searches are ordinary.
void TestBusquedaDocumentos::primeraBusquedaConDocumentoOrigen()
{
    QFETCH(QString, origen);
    QFETCH(QList<int>, primera);
    cuatroDocumentos();
    TValoresSesion& s = Sesion();
    s.ModoInicio = s.ModoInicioDocumentos = 3;
    s.IdDocumentoOrigen = 101;
    s.CodigoOrigenDocumento = origen;
    s.CodigoCuenta = QStringLiteral("430000000012");
    TFormMantenimientoDocumentos ventana;
    // Shown as the container shows it: the first paint searches.
    ventana.show();
    // Lets the pending show and paint events run, which is when the first search happens.
    QCoreApplication::processEvents();
    QCOMPARE(ventana.PageControlPrincipal->currentIndex(), 1);
    QCOMPARE(lista(), primera);
    // The start values are reset to 0 after the first search, which is why the next click below
    // finds 1, 2 and 3.
    QCOMPARE(s.IdDocumentoOrigen, 0);
    QCOMPARE(s.ModoInicio, 0);
    QCOMPARE(s.ModoInicioDocumentos, 0);
    // The insert button stays disabled after this start.
    QVERIFY(!ventana.BotonInsertar->isEnabled());
    // The next search is no longer the source document's.
    ventana.BitBtnBuscarClick();
    QCOMPARE(lista(), (QList<int>{1, 2, 3}));
}

void TestBusquedaDocumentos::usuarioAlInstante_data()
{
    // 1 opens the search page, 0 the folder page.
    QTest::addColumn<int>("pagina");
    QTest::addColumn<QList<int>>("deLuis");
    QTest::addColumn<QList<int>>("todos");
    QTest::newRow("search page") << 1 << QList<int>{3} << QList<int>{1, 2, 3};
    // The node added last, VENTAS / FACTURAS (line 21), holds 2 and 3.
    QTest::newRow("folder page") << 0 << QList<int>{3} << QList<int>{2, 3};
}

void TestBusquedaDocumentos::usuarioAlInstante()
{
    QFETCH(int, pagina);
    QFETCH(QList<int>, deLuis);
    QFETCH(QList<int>, todos);
    cuatroDocumentos();
    TFormMantenimientoDocumentos ventana;
    ventana.InicializarFormulario();
    QCOMPARE(ventana.ComboBoxUsuario->itemText(0), QStringLiteral("Todos"));
    QCOMPARE(ventana.ComboBoxUsuario->count(), 3);
    ventana.PageControlPrincipal->setCurrentIndex(pagina);
    if (pagina == 1) {
        paginaBusquedaSinCarpeta(ventana);
        ventana.BitBtnBuscarClick();
    }
    QCOMPARE(lista(), todos);
    ventana.ComboBoxUsuario->setCurrentText(QStringLiteral("luis"));
    ventana.ComboBoxUsuarioCloseUp();
    QCOMPARE(lista(), deLuis);
    ventana.ComboBoxUsuario->setCurrentIndex(0);
    ventana.ComboBoxUsuarioCloseUp();
    QCOMPARE(lista(), todos);
    if (pagina == 1)
        return;
    // A new show: the first click on a folder writes the statement with the
    // combo's user again.
    ventana.ComboBoxUsuario->setCurrentText(QStringLiteral("luis"));
    // Marks the next folder click as the first of a new show. The statement written by that click
    // must still apply the combo's user.
    ventana.PrimerClic = true;
    const QList<TNodoCarpeta>& arbol = ventana.Arbol();
    ventana.HTMLTreeListBalanceClick(int(arbol.size()) - 1);
    QCOMPARE(lista(), deLuis);
    // A second click on the same folder keeps the user filter.
    ventana.HTMLTreeListBalanceClick(int(arbol.size()) - 1);
    QCOMPARE(lista(), deLuis);
}

// Sorting the list by title after a search must keep the same rows.
void TestBusquedaDocumentos::reordenarConservaLasFilas()
{
    cuatroDocumentos();
    TFormMantenimientoDocumentos ventana;
    ventana.InicializarFormulario();
    paginaBusquedaSinCarpeta(ventana);
    // "fACTURA" expands to spellings that match "Factura uno" (1) and "factura dos" (2). Document
    // 3 has no such title, and 4 is another company's.
    ventana.kvDBEditBuscarTituloDocumento->setText(QStringLiteral("fACTURA"));
    ventana.BitBtnBuscarClick();
    QCOMPARE(lista(), (QList<int>{1, 2}));
    ventana.CampoOrdenacion = QStringLiteral("TITULO_FICHERO");
    // Reorders by the chosen field. The two titles differ first by capital 'F' against small 'f',
    // and the same ids come back in the same order.
    ventana.OrdenarLista(false);
    QCOMPARE(lista(), (QList<int>{1, 2}));
}

// Picking the folder combos one by one on the search page shows the full path in the label. The
// current folder stays without a line id, so the context is not complete.
void TestBusquedaDocumentos::combosSinContextoParcial()
{
    cuatroDocumentos();
    TFormMantenimientoDocumentos ventana;
    ventana.InicializarFormulario();
    ventana.PageControlPrincipal->setCurrentIndex(1);
    QCOMPARE(ventana.ComboBoxCarpetasPrincipal->count(), 3);
    ventana.ComboBoxCarpetasPrincipal->setCurrentText(QStringLiteral("COMPRAS"));
    ventana.ComboBoxCarpetasPrincipalChange();
    // Two entries once COMPRAS is chosen. Index 1 below selects the next level down.
    QCOMPARE(ventana.ComboBoxCarpetasSecundaria->count(), 2);
    ventana.ComboBoxCarpetasSecundaria->setCurrentIndex(1);
    ventana.ComboBoxCarpetasSecundariaChange();
    QCOMPARE(ventana.ComboBoxCarpetasTercera->count(), 2);
    ventana.ComboBoxCarpetasTercera->setCurrentIndex(1);
    ventana.ComboBoxCarpetasTerceraChange();
    QCOMPARE(ventana.TextoLabelDireccion(), QStringLiteral("COMPRAS / FACTURAS / 2024"));
    const TCarpetaActual& c = datos().CarpetaActual;
    QCOMPARE(c.TextoDireccion, QStringLiteral("COMPRAS / FACTURAS / 2024"));
    // The combos change the text only. No line id or names are filled in.
    QCOMPARE(c.IdLineaActual, 0);
    QVERIFY(c.NombreTipoActual.isEmpty());
    QVERIFY(c.CarpetaContenedoraActual.isEmpty());
    QVERIFY(!ContextoCompleto(c));
    // They narrow the search, they do not run it.
    ventana.BitBtnBuscarClick();
    QCOMPARE(lista(), QList<int>{1});
    QCOMPARE(datos().CarpetaActual.IdLineaActual, 0);
}

// Leaving a criterion highlights its label. A search-only-by button clears the other criteria and
// reruns the search with its own. Going back to the folder page empties the search fields.
void TestBusquedaDocumentos::soloPorUnCriterio()
{
    cuatroDocumentos();
    TFormMantenimientoDocumentos ventana;
    ventana.InicializarFormulario();
    paginaBusquedaSinCarpeta(ventana);
    ventana.kvDBEditBuscarTituloDocumento->setText(QStringLiteral("factura"));
    ventana.kvDBEditBuscarCuenta->setText(QStringLiteral("999"));
    // Leaving the account field highlights its label, and only that one.
    ventana.CriterioExit(ventana.kvDBEditBuscarCuenta);
    QVERIFY(ventana.EtiquetaResaltada(ventana.kvDBEditBuscarCuenta));
    QVERIFY(!ventana.EtiquetaResaltada(ventana.kvDBEditBuscarNIF));
    ventana.BitBtnBuscarClick();
    // No seeded document has account "999", so title and account together find nothing.
    QCOMPARE(lista(), QList<int>{});
    // Button 1 keeps the title, clears the account and its highlight, and searches again.
    ventana.kvBotonTituloDocumentoClick(1);
    QVERIFY(ventana.kvDBEditBuscarCuenta->text().isEmpty());
    QCOMPARE(ventana.kvDBEditBuscarTituloDocumento->text(), QStringLiteral("factura"));
    QVERIFY(!ventana.EtiquetaResaltada(ventana.kvDBEditBuscarCuenta));
    QCOMPARE(lista(), (QList<int>{1, 2}));
    // Back on the folder page the criteria go.
    ventana.PageControlPrincipal->setCurrentIndex(0);
    // Leaving for the folder page empties the search criteria.
    QVERIFY(ventana.kvDBEditBuscarTituloDocumento->text().isEmpty());
}

// Opening in mode 2 with reference data holding an account starts on the search page with that
// account typed, every search-only-by button shown, and a search by account.
void TestBusquedaDocumentos::busquedaPorCuenta()
{
    cuatroDocumentos();
    QStringList referencia(kSlotsDocumentoReferencia);
    // Slot 4 carries the account. Slot 7 is set empty as shown.
    referencia[4] = QStringLiteral("430000000012");
    referencia[7] = QStringLiteral("");
    // The reference data is process-wide. It is restored at the end so later slots see the default
    // slots again.
    DatosDocumentoReferencia() = referencia;
    TFormMantenimientoDocumentos ventana;
    ventana.ModoApertura = 2;
    ventana.InicializarFormulario();
    QCOMPARE(ventana.PageControlPrincipal->currentIndex(), 1);
    QCOMPARE(ventana.kvDBEditBuscarCuenta->text(), QStringLiteral("430000000012"));
    // Every search-only-by button must be visible in this opening, and a failure names its number.
    for (const auto& [numero, boton] : ventana.BotonesSoloPor)
        QVERIFY2(!boton->isHidden(), qPrintable(QString::number(numero)));
    ventana.BitBtnBuscarClick();
    // Documents 2 and 4 have that account, and 4 is another company's.
    QCOMPARE(lista(), QList<int>{2});
    DatosDocumentoReferencia() = QStringList(kSlotsDocumentoReferencia);
}

// The company combo filters by the document's company. Choosing its first entry removes the
// filter, and a new initialisation clears the label highlight.
void TestBusquedaDocumentos::porEmpresa()
{
    cuatroDocumentos();
    // Reads the company that sorts first by name from the companies database.
    const int empresa =
        Valor(modulo_->sesion.BaseDatos_OR3,
              QStringLiteral("SELECT FIRST 1 IDEMPRESAS FROM EMPRESAS ORDER BY NOMBRE"))
            .toInt();
    // Documents 2 and 4 get that company. Only 2 belongs to administrator company 1.
    Ejecutar(base(),
             QStringLiteral("UPDATE DOCUMENTOS SET ID_EMPRESA = :E WHERE IDDOCUMENTOS IN "
                            "(2, 4)"),
             {empresa});
    TFormMantenimientoDocumentos ventana;
    ventana.InicializarFormulario();
    QVERIFY(ventana.kvDBComboBoxEmpresas->count() > 1);
    paginaBusquedaSinCarpeta(ventana);
    // The test expects index 1 to be the company read above, so the search finds document 2.
    ventana.kvDBComboBoxEmpresas->setCurrentIndex(1);
    ventana.CriterioExit(ventana.kvDBComboBoxEmpresas);
    QVERIFY(ventana.EtiquetaResaltada(ventana.kvDBComboBoxEmpresas));
    ventana.BitBtnBuscarClick();
    QCOMPARE(lista(), QList<int>{2});
    // Index 0 removes the company filter, and all three company-1 documents return.
    ventana.kvDBComboBoxEmpresas->setCurrentIndex(0);
    ventana.BitBtnBuscarClick();
    QCOMPARE(lista(), (QList<int>{1, 2, 3}));
    // A new show undoes the highlight.
    ventana.InicializarFormulario();
    QVERIFY(!ventana.EtiquetaResaltada(ventana.kvDBComboBoxEmpresas));
}

// Back on the folder page its statement is the folder's own, with the users
// combo's user: the list holds what the combo says, the origin typed on the
// search page restricts nothing.
void TestBusquedaDocumentos::carpetaTrasLaBusqueda()
{
    cuatroDocumentos();
    Ejecutar(base(), QStringLiteral("UPDATE DOCUMENTOS SET USUARIOALTA = 'luis' WHERE "
                                    "IDDOCUMENTOS = 2"));
    documento(5, QStringLiteral("TITULO_FICHERO"), QStringLiteral("Otra"), 1, 21);
    TFormMantenimientoDocumentos ventana;
    ventana.InicializarFormulario();
    const QList<TNodoCarpeta>& arbol = ventana.Arbol();
    ventana.HTMLTreeListBalanceClick(int(arbol.size()) - 1);
    QCOMPARE(lista(), (QList<int>{2, 3, 5}));
    ventana.ComboBoxUsuario->setCurrentText(QStringLiteral("luis"));
    ventana.ComboBoxUsuarioCloseUp();
    QCOMPARE(lista(), (QList<int>{2, 3}));
    ventana.PageControlPrincipal->setCurrentIndex(1);
    ventana.ComboBoxOriDoc->setCurrentText(QStringLiteral("Facturas de Compra"));
    // An origin typed on the search page and left. Back on the folder page it must not change the
    // list.
    ventana.ComboBoxOriDocExit();
    ventana.PageControlPrincipal->setCurrentIndex(0);
    QCOMPARE(lista(), (QList<int>{2, 3}));
    ventana.ComboBoxUsuario->setCurrentIndex(0);
    ventana.ComboBoxUsuarioCloseUp();
    QCOMPARE(lista(), (QList<int>{2, 3, 5}));
}

void TestBusquedaDocumentos::caracterQueNoSeBusca_data()
{
    // objectName of the field the text is typed into.
    QTest::addColumn<QString>("control");
    // The whole text typed. `caracter` is the one character the warning must name.
    QTest::addColumn<QString>("texto");
    QTest::addColumn<QString>("caracter"); // as typed
    // The field's label, which the warning must quote.
    QTest::addColumn<QString>("etiqueta");
    // 1 searches on the search page, 0 reloads through the users combo on the folder page.
    QTest::addColumn<int>("pagina");
    QTest::addColumn<int>("soloPor"); // the search-only-by button pressed; 0: "Buscar"

    QTest::newRow("title, a Greek letter") << "kvDBEditBuscarTituloDocumento"
                                           << "λ"
                                           << "λ"
                                           << "Título del Documento" << 1 << 0;
    QTest::newRow("keywords, the euro sign") << "kvDBEditBuscarPalabrasClave"
                                             << "a€"
                                             << "€"
                                             << "Palabra Clave" << 1 << 0;
    QTest::newRow("notes, an emoji whole") << "kvDBEditObservaciones" << QString::fromUtf8("x😀")
                                           << QString::fromUtf8("😀") << "Observaciones" << 1 << 0;
    QTest::newRow("origin typed") << "ComboBoxOriDoc"
                                  << "Fλ"
                                  << "λ"
                                  << "Origen del Documento" << 1 << 0;
    QTest::newRow("users combo on the folder page") << "ComboBoxUsuario"
                                                    << "λ"
                                                    << "λ"
                                                    << "Vista por Usuario" << 0 << 0;
    // Button 6 on the account-view opening searches only by the tax number field.
    QTest::newRow("account view's search by tax number") << "kvDBEditBuscarNIF"
                                                         << "Bλ1"
                                                         << "λ"
                                                         << "N.I.F." << 1 << 6;
}

// A searched text the database cannot hold is refused before the statement
// is written: the clerk is told which character of which field, the list
// stays as it was and the focus is back in the field.
void TestBusquedaDocumentos::caracterQueNoSeBusca()
{
    // Loads a list first, types a text with a character the search refuses, and runs the matching
    // action. It then checks that the action aborts with one warning naming the character and the
    // label, and that the list query, its statement and its rows are unchanged.
    QFETCH(QString, control);
    QFETCH(QString, texto);
    QFETCH(QString, caracter);
    QFETCH(QString, etiqueta);
    QFETCH(int, pagina);
    QFETCH(int, soloPor);
    cuatroDocumentos();
    TFormMantenimientoDocumentos ventana;
    // The account view opens the browser on its search page.
    if (soloPor != 0)
        ventana.ModoApertura = 2;
    ventana.InicializarFormulario();
    ventana.show();
    // The window must be active so the later focus check means something.
    QVERIFY(QTest::qWaitForWindowActive(&ventana));
    if (pagina == 1) {
        paginaBusquedaSinCarpeta(ventana);
        ventana.BitBtnBuscarClick();
    } else {
        ventana.HTMLTreeListBalanceClick(int(ventana.Arbol().size()) - 1);
    }
    // The rows before the refused search. The slot fails early if the list is empty, since an
    // unchanged empty list would prove nothing.
    const QList<int> antes = lista();
    QVERIFY(!antes.isEmpty());
    // The statement text before the refused search, compared again afterwards.
    const QStringList sentencia = datos().qDocumentos->selectSql();
    QWidget* campo = ventana.findChild<QWidget*>(control);
    QVERIFY(campo);
    // Every control in the data is a line edit or a combo box, and the text is set on whichever it
    // is.
    if (auto* edit = qobject_cast<QLineEdit*>(campo))
        edit->setText(texto);
    else
        static_cast<QComboBox*>(campo)->setCurrentText(texto);
    // Focus is moved away so that the final check proves the form put it back in the field.
    ventana.BitBtnBuscar->setFocus();
    if (soloPor != 0)
        QVERIFY_THROWS_EXCEPTION(EAbort, ventana.kvBotonTituloDocumentoClick(soloPor));
    else if (pagina == 1)
        QVERIFY_THROWS_EXCEPTION(EAbort, ventana.BitBtnBuscarClick());
    else
        QVERIFY_THROWS_EXCEPTION(EAbort, ventana.ComboBoxUsuarioCloseUp());
    // Exactly one warning must have been shown.
    const auto avisos = presentador_->De(TPresentadorPrueba::Tipo::Aviso);
    QCOMPARE(avisos.size(), 1);
    const QString aviso = avisos.first().aviso.Texto;
    QVERIFY2(aviso.contains(QLatin1Char('"') + caracter + QLatin1Char('"')), qPrintable(aviso));
    QVERIFY2(aviso.contains(QLatin1Char('"') + etiqueta + QLatin1Char('"')), qPrintable(aviso));
    // The whole warning must equal the module's own text for this label and character.
    QCOMPARE(aviso, TextoCaracterNoBuscable(etiqueta, caracter));
    // The query is still open, with the same statement and rows as before.
    QVERIFY(datos().qDocumentos->isActive());
    QCOMPARE(datos().qDocumentos->selectSql(), sentencia);
    QCOMPARE(lista(), antes);
    QVERIFY2(campo->hasFocus(),
             qPrintable(QApplication::focusWidget() ? QApplication::focusWidget()->objectName()
                                                    : QStringLiteral("none")));
}

// Creates the application the widgets need and runs every private slot with its data rows.
QTEST_MAIN(TestBusquedaDocumentos)
#include "tst_busqueda_documentos.moc"
