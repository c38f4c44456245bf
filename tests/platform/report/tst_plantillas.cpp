#include "BaseDatosPrueba.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTest>
#include <db/DatabaseError.h>
#include <db/MemoryDataSet.h>
#include <db/Statement.h>
#include <db/StatementHelpers.h>
#include <report/Engine.h>
#include <report/Expression.h>
#include <report/TemplateFile.h>

using namespace report;

namespace {

// Builds a fixed text item. Position and width use the same units as band heights and page
// margins, which the layout checks below treat as millimetres.
Item texto(const QString& t, double left = 0, double width = 40)
{
    Item i;
    i.kind = Item::Kind::Text;
    i.text = t;
    i.left = left;
    i.width = width;
    return i;
}

// Builds a field item. An empty dataSet means the report's own data set, which the detail bands
// below rely on.
Item campo(const QString& dataSet, const QString& field, double left = 0)
{
    Item i;
    i.kind = Item::Kind::Field;
    i.dataSet = dataSet;
    i.field = field;
    i.left = left;
    return i;
}

// Builds an expression item. format is a number pattern applied to the result: in gruposYResumen,
// "#,##0.00" turns 3 into "3,00".
Item expresion(const QString& e, double left = 0, const QString& format = {})
{
    Item i;
    i.kind = Item::Kind::Expression;
    i.expression = e;
    i.left = left;
    i.format = format;
    return i;
}

// Builds an item that prints a value the engine supplies, such as the page number, the record
// number or the record count.
Item sistema(SystemValue v, double left = 0)
{
    Item i;
    i.kind = Item::Kind::System;
    i.systemValue = v;
    i.left = left;
    return i;
}

// Builds a band with a default height of 6. group is the number shared by a group header and its
// footer (1 in plantillaIdaYVuelta, 0 elsewhere), and groupExpression is set only on headers here.
Band banda(Band::Kind kind, std::vector<Item> items, double height = 6, int group = 0,
           const QString& groupExpression = {})
{
    Band b;
    b.kind = kind;
    b.items = std::move(items);
    b.height = height;
    b.group = group;
    b.groupExpression = groupExpression;
    return b;
}

// The texts of a page in drawing order.
QStringList textos(const PreparedReport& r, int page)
{
    // Only text primitives are kept, so boxes, lines and images never shift the indices the tests
    // compare.
    QStringList out;
    for (const Primitive& p : r.page(page).primitives)
        if (p.kind == Primitive::Kind::Text)
            out.append(p.text);
    return out;
}

QStringList todosLosTextos(const PreparedReport& r)
{
    // Pages are concatenated in order, so a report with no pages yields an empty list.
    QStringList out;
    for (int i = 0; i < r.pageCount(); ++i)
        out += textos(r, i);
    return out;
}

// A memory table of documents: (number, type, amount).
std::unique_ptr<db::MemoryDataSet> documentos(const QList<std::tuple<int, QString, double>>& filas)
{
    // Fields are added before open(), and each row is appended, filled and posted. An empty list
    // gives an open table with no rows, which sinFilas and camposParaElDisenador use.
    auto ds = std::make_unique<db::MemoryDataSet>();
    ds->addField(QStringLiteral("NUMERO"), db::FieldType::Integer);
    ds->addField(QStringLiteral("TIPO"), db::FieldType::String, 10);
    ds->addField(QStringLiteral("IMPORTE"), db::FieldType::Double);
    ds->open();
    for (const auto& [n, t, i] : filas) {
        ds->append();
        ds->fieldByName(QStringLiteral("NUMERO")).setValue(n);
        ds->fieldByName(QStringLiteral("TIPO")).setValue(t);
        ds->fieldByName(QStringLiteral("IMPORTE")).setValue(i);
        ds->post();
    }
    return ds;
}

std::unique_ptr<db::MemoryDataSet> unaFila(const QString& campoNombre, const QVariant& valor)
{
    // Builds one string field of 50 characters holding a single posted row. Passing an empty
    // QVariant leaves the field null, which selectPropiaConParametrosYCalculados uses to fall back
    // to a parameter's fixed value.
    auto ds = std::make_unique<db::MemoryDataSet>();
    ds->addField(campoNombre, db::FieldType::String, 50);
    ds->open();
    ds->append();
    ds->fieldByName(campoNombre).setValue(valor);
    ds->post();
    return ds;
}

// Expression scope with fixed answers, so results do not depend on any data set. NOMBRE is "Ana";
// a bare IMPORTE is 12.5, while a qualified one is the integer 3; NULO is null; any other field
// throws. Field names match case-insensitively, and every aggregate evaluates to null.
class Escala : public Expression::Scope
{
public:
    QVariant field(const QString& ds, const QString& f) override
    {
        if (f.compare(QStringLiteral("NOMBRE"), Qt::CaseInsensitive) == 0)
            return QStringLiteral("Ana");
        // The data set name decides the type, so "IMPORTE * 2" yields the double 25.0 but
        // "Otro.IMPORTE + 1" yields the integer 4.
        if (f.compare(QStringLiteral("IMPORTE"), Qt::CaseInsensitive) == 0)
            return ds.isEmpty() ? QVariant(12.5) : QVariant(qint64(3));
        if (f.compare(QStringLiteral("NULO"), Qt::CaseInsensitive) == 0)
            return {};
        // No expression in expresiones_data names a field that reaches this throw.
        throw TemplateError(QStringLiteral("no existe ") + f);
    }
    QVariant aggregate(int) override { return {}; }
};

} // namespace

// Each *_data slot supplies rows for the slot of the same name; QTest runs init() before and
// cleanup() after every slot.
class TestPlantillas : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    // Template files: round trip, rejection of bytes that are not a template, and storage in a
    // database blob.
    void plantillaIdaYVuelta();
    void bytesQueNoSonPlantilla_data();
    void bytesQueNoSonPlantilla();
    void blobGrandePorLaBaseDeDatos();

    // Expression parsing and evaluation, plus rejection of malformed text.
    void expresiones_data();
    void expresiones();
    void expresionesMalFormadas_data();
    void expresionesMalFormadas();

    // Band layout over in-memory data sets: grouping, paging, totals, empty input, cancelling and
    // unknown names.
    void recorreElConjuntoDelPrograma();
    void gruposYResumen();
    void saltosDePagina();
    void totalesDelPieDePagina_data();
    void totalesDelPieDePagina();
    void sinFilas_data();
    void sinFilas();
    void sinConjuntoImprimeUnaVez();
    void cancelarDejaElInformeIncompleto();
    void camposYConjuntosDesconocidos_data();
    void camposYConjuntosDesconocidos();

    // Data sets the template defines with its own SQL, run against db_.
    void selectPropiaConParametrosYCalculados();
    void soloSentenciasSelect_data();
    void soloSentenciasSelect();
    void transaccionDeSoloLectura();
    void camposParaElDisenador();

    // Prepared reports saved to disk, and the templates that ship with the program.
    void informePreparadoIdaYVuelta();
    void plantillasDeSerie_data();
    void plantillasDeSerie();

private:
    // Temporary folder holding the database file and any files a slot writes; it is replaced in
    // every init().
    std::unique_ptr<prueba::Carpeta> carpeta_;
    // Connection to the per-slot database. Its open transaction is the program's own, which
    // transaccionDeSoloLectura checks the engine leaves alone.
    std::unique_ptr<db::Database> db_;
};

void TestPlantillas::initTestCase()
{
    prueba::PrepararProceso();
    SALTAR_SIN_SERVIDOR();
}

void TestPlantillas::init()
{
    // A new folder and database per slot keep one slot's writes, such as the procedure or the
    // uncommitted row, out of the next.
    carpeta_ = std::make_unique<prueba::Carpeta>();
    const QString ruta = carpeta_->ruta(QStringLiteral("modulo.fdb"));
    prueba::CrearBaseVacia(ruta);
    db_ = prueba::Conectar(ruta);
    db_->executeImmediate(QStringLiteral(
        "CREATE TABLE EMPRESAS (ID INTEGER NOT NULL PRIMARY KEY, NOMBRE VARCHAR(40), "
        "CAPITAL DOUBLE PRECISION)"));
    db_->executeImmediate(QStringLiteral("CREATE TABLE PLANTILLAS (ID INTEGER NOT NULL, "
                                         "PLANTILLA BLOB SUB_TYPE 0)"));
    // The tables are committed before the inserts that fill them.
    db_->transaction().commit();
    // Three companies with IDs 1 to 3, including non-ASCII names that the SELECT tests expect back
    // unchanged, such as "2-Íñigo y Cía".
    for (const auto& [id, nombre, capital] :
         {std::tuple{1, "Ovalo Norte", 1000.0}, {2, "Íñigo y Cía", 2500.5}, {3, "Zoe", 10.0}})
        db::execute(*db_, QStringLiteral("INSERT INTO EMPRESAS VALUES (:I, :N, :C)"),
                    {{"I", id}, {"N", QString::fromUtf8(nombre)}, {"C", capital}});
    // After this commit every slot starts with exactly three visible rows, the count that
    // soloSentenciasSelect and transaccionDeSoloLectura check.
    db_->transaction().commit();
}

void TestPlantillas::cleanup()
{
    // The connection is dropped before the folder that holds its file.
    db_.reset();
    carpeta_.reset();
}

void TestPlantillas::plantillaIdaYVuelta()
{
    // A template with many settings filled in: page, printer, copies, a data set with parameters
    // of several types including null, a calculated field, and items and bands of several kinds,
    // so equality after reading covers them all.
    Template t;
    t.title = QStringLiteral("Listado de Documentos €");
    t.page.orientation = PageSetup::Orientation::Landscape;
    t.page.marginLeft = 15.5;
    t.reportDataSet = QStringLiteral("qDocumentos");
    t.printIfEmpty = false;
    t.printerName = QStringLiteral("Oficina");
    t.copies = 3;
    DataSetDef d;
    d.name = QStringLiteral("qEmpresas");
    d.sql = QStringLiteral("SELECT * FROM EMPRESAS WHERE ID = :ID AND NOMBRE <> 'x'");
    // Each parameter has a name, a fixed value and an optional program field to take its value
    // from. The first uses the tEmpresas.IDEMPRESA form that selectPropiaConParametrosYCalculados
    // resolves.
    d.parameters = {{QStringLiteral("ID"), qint64(7), QStringLiteral("tEmpresas.IDEMPRESA")},
                    {QStringLiteral("DESDE"), QDateTime(QDate(2024, 2, 29), QTime(0, 0)), {}},
                    {QStringLiteral("TEXTO"), QStringLiteral("ñ"), {}},
                    {QStringLiteral("NADA"), QVariant(), {}}};
    d.calculatedFields = {{QStringLiteral("DOBLE"), QStringLiteral("CAPITAL * 2")}};
    t.dataSets.push_back(d);
    Item imagen;
    imagen.kind = Item::Kind::Image;
    // Ten raw bytes with an embedded zero. The image survives only if it is stored with its full
    // length.
    imagen.image = QByteArray("\x89PNG\r\n\x1a\n\0\x01", 10);
    Item caja;
    caja.kind = Item::Kind::Box;
    caja.fillColor = QColor(10, 20, 30);
    caja.penWidth = 0.5;
    Item linea;
    linea.kind = Item::Kind::Line;
    linea.height = 0;
    Item titulo = texto(QStringLiteral("Título"));
    // The font is given as a family, a size and three flags. The fractional size shows it is not
    // rounded on the way through.
    titulo.font = {QStringLiteral("DejaVu Serif"), 14.5, true, true, true};
    titulo.alignment = Alignment::Center;
    titulo.wordWrap = true;
    titulo.color = QColor(200, 0, 0);
    t.bands = {banda(Band::Kind::Title, {titulo, imagen}),
               banda(Band::Kind::PageHeader, {sistema(SystemValue::PageOfPages), linea}),
               banda(Band::Kind::GroupHeader, {campo({}, QStringLiteral("TIPO"))}, 8, 1,
                     QStringLiteral("TIPO")),
               banda(Band::Kind::Detail,
                     {campo(QStringLiteral("qDocumentos"), QStringLiteral("NUMERO")), caja}),
               banda(Band::Kind::GroupFooter,
                     {expresion(QStringLiteral("SUM(IMPORTE)"), 0, QStringLiteral("#,##0.00"))}, 8,
                     1),
               banda(Band::Kind::Summary, {expresion(QStringLiteral("COUNT()"))}),
               banda(Band::Kind::PageFooter, {sistema(SystemValue::Date)})};
    // startNewPage is set after building because banda() takes no argument for it.
    t.bands[2].startNewPage = true;

    // write() produces bytes that start with a fixed eight-character tag; isTemplate() accepts
    // them and isForeign() does not.
    const QByteArray bytes = templatefile::write(t);
    QVERIFY(bytes.startsWith("LGJPLANT"));
    QVERIFY(templatefile::isTemplate(bytes));
    QVERIFY(!templatefile::isForeign(bytes));
    const Template leida = templatefile::read(bytes);
    // A separate check on the date-time parameter gives a precise failure if that value alone is
    // lost.
    QCOMPARE(leida.dataSets.at(0).parameters.at(1).value, d.parameters.at(1).value);
    QVERIFY(leida == t);
    // Writing what was read gives the same bytes: nothing drifts on each save.
    QCOMPARE(templatefile::write(leida), bytes);

    // The same template goes through a file on disk, using the extension the shipped templates
    // carry.
    const QString ruta = carpeta_->ruta(QStringLiteral("ListadoDocumentos.QR2"));
    templatefile::writeFile(t, ruta);
    QVERIFY(templatefile::readFile(ruta) == t);
}

void TestPlantillas::bytesQueNoSonPlantilla_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("ajena");
    QTest::addColumn<QString>("motivo");
    // 5000 bytes from a fixed seed, so the foreign row is the same on every run.
    QByteArray aleatorios(5000, '\0');
    QRandomGenerator gen(42);
    for (char& c : aleatorios)
        c = static_cast<char>(gen.bounded(256));
    // A valid file for an empty template; the broken rows below are cut from it.
    const QByteArray buena = templatefile::write(Template());
    QByteArray nueva = buena;
    // Byte 8 follows the eight-character tag, so isForeign() still sees the tag while read() must
    // refuse the file.
    nueva[8] = 2; // a later version
    // ajena says whether isForeign() should report the bytes as coming from elsewhere; motivo is a
    // substring the error must contain. Empty input is not foreign.
    QTest::newRow("vacía") << QByteArray() << false << QStringLiteral("No hay plantilla");
    QTest::newRow("aleatoria") << aleatorios << true << QStringLiteral("formato");
    QTest::newRow("de otro programa")
        << QByteArray("TPF0\x0cTQuickRep") << true << QStringLiteral("formato");
    QTest::newRow("versión posterior") << nueva << false << QStringLiteral("posterior");
    QTest::newRow("cuerpo cortado")
        << buena.left(buena.size() / 2) << false << QStringLiteral("dañada");
    // The first 12 bytes are kept as the header and a JSON body replaces the rest. The file passes
    // the header checks and fails on its content: an unknown band kind, or a page too narrow to
    // print on.
    QTest::newRow("banda desconocida")
        << buena.left(12) + QByteArray(R"({"bands":[{"kind":"Lateral"}]})") << false
        << QStringLiteral("Lateral");
    QTest::newRow("página sin sitio")
        << buena.left(12) + QByteArray(R"({"page":{"paperWidth":15}})") << false
        << QStringLiteral("página");
}

void TestPlantillas::bytesQueNoSonPlantilla()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, ajena);
    QFETCH(QString, motivo);
    QCOMPARE(templatefile::isForeign(bytes), ajena);
    // read() must throw TemplateError for every row; reaching QFAIL means the bytes were accepted.
    try {
        templatefile::read(bytes);
        QFAIL("se leyó como plantilla");
    } catch (const TemplateError& e) {
        QVERIFY2(e.message().contains(motivo), qPrintable(e.message()));
    }
}

// A foreign blob is kept byte for byte: the database hands back what it got.
void TestPlantillas::blobGrandePorLaBaseDeDatos()
{
    // 200 KiB plus 17 bytes, so the size is both large and odd, from a fixed seed.
    QByteArray aleatorios(200 * 1024 + 17, '\0');
    QRandomGenerator gen(7);
    for (char& c : aleatorios)
        c = static_cast<char>(gen.bounded(256));
    QVERIFY(templatefile::isForeign(aleatorios));
    Template t;
    t.title = QStringLiteral("Con imagen");
    Item imagen;
    imagen.kind = Item::Kind::Image;
    // A 70000-byte image pushes the written template above 64 KiB, which is checked next.
    imagen.image = aleatorios.left(70000);
    t.bands = {banda(Band::Kind::Detail, {imagen})};
    const QByteArray plantilla = templatefile::write(t);
    QVERIFY(plantilla.size() > 64 * 1024);

    // The foreign bytes and a real template go into the same blob column. Both must come back
    // unchanged, and the second must also read back as the same template.
    db::execute(*db_, QStringLiteral("INSERT INTO PLANTILLAS VALUES (1, :B)"), {{"B", aleatorios}});
    db::execute(*db_, QStringLiteral("INSERT INTO PLANTILLAS VALUES (2, :B)"), {{"B", plantilla}});
    db_->transaction().commit();
    QCOMPARE(db::value(*db_, QStringLiteral("SELECT PLANTILLA FROM PLANTILLAS WHERE ID = 1"))
                 .toByteArray(),
             aleatorios);
    const QByteArray vuelta =
        db::value(*db_, QStringLiteral("SELECT PLANTILLA FROM PLANTILLAS WHERE ID = 2"))
            .toByteArray();
    QCOMPARE(vuelta, plantilla);
    QVERIFY(templatefile::read(vuelta) == t);
}

void TestPlantillas::expresiones_data()
{
    // Integer results are expected as qint64 and decimal results as double.
    QTest::addColumn<QString>("expresion");
    QTest::addColumn<QVariant>("esperado");
    // Strings may use single or double quotes, + joins them, and STR(1) gives "1".
    QTest::newRow("texto unido") << "'Sr. ' + NOMBRE + \" (\" + STR(1) + ')'"
                                 << QVariant(QStringLiteral("Sr. Ana (1)"));
    QTest::newRow("comilla doblada") << "'d''Ors'" << QVariant(QStringLiteral("d'Ors"));
    // Multiplication binds tighter: 3 * 4 = 12, then 2 + 12 - 1 = 13.
    QTest::newRow("aritmética entera") << "2 + 3 * 4 - 1" << QVariant(qint64(13));
    QTest::newRow("paréntesis") << "(2 + 3) * 4" << QVariant(qint64(20));
    QTest::newRow("decimales") << "IMPORTE * 2" << QVariant(25.0);
    QTest::newRow("conjunto nombrado") << "Otro.IMPORTE + 1" << QVariant(qint64(4));
    // Division by zero yields null instead of throwing.
    QTest::newRow("división por cero") << "1 / 0" << QVariant();
    QTest::newRow("menos unario") << "-IMPORTE" << QVariant(-12.5);
    // With IMPORTE 12.5 and NOMBRE "Ana", 12.5 > 10 is true and NOT ("Ana" = 'Luis') is true. AND
    // gives true, and OR FALSE keeps it.
    QTest::newRow("comparación y lógica")
        << "IMPORTE > 10 AND NOT (NOMBRE = 'Luis') OR FALSE" << QVariant(true);
    QTest::newRow("distinto") << "NOMBRE <> 'Ana'" << QVariant(false);
    QTest::newRow("si") << "IF(IMPORTE >= 12.5, 'alto', 'bajo')"
                        << QVariant(QStringLiteral("alto"));
    // COPY takes a 1-based start and a length: COPY("Ana", 2, 2) is "na", UPPER makes it "NA",
    // then "x" and the trimmed "y" follow.
    QTest::newRow("funciones de texto") << "UPPER(COPY(NOMBRE, 2, 2)) + LOWER('X') + TRIM('  y ')"
                                        << QVariant(QStringLiteral("NAxy"));
    QTest::newRow("longitud") << "LENGTH(NOMBRE)" << QVariant(qint64(3));
    // ROUND(2.345, 2) is expected to give 2.35, so this midpoint rounds up.
    QTest::newRow("redondeo") << "ROUND(2.345, 2)" << QVariant(2.35);
    // INT truncates 12.5 to the integer 12.
    QTest::newRow("entero") << "INT(IMPORTE)" << QVariant(qint64(12));
    // Null joins text as empty, but it makes arithmetic null.
    QTest::newRow("nulo se une como vacío") << "'a' + NULO" << QVariant(QStringLiteral("a"));
    QTest::newRow("nulo en aritmética") << "NULO * 2" << QVariant();
    QTest::newRow("es nulo") << "ISNULL(NULO)" << QVariant(true);
}

void TestPlantillas::expresiones()
{
    QFETCH(QString, expresion);
    QFETCH(QVariant, esperado);
    Escala escala;
    // checkExpression returns an empty string for text it accepts, so the check and the parser
    // must agree on every row.
    QCOMPARE(Engine::checkExpression(expresion), QString());
    const QVariant v = Expression::parse(expresion).evaluate(escala);
    // Nullness is compared first because a null result has no value to match; values are compared
    // only when one is expected.
    QCOMPARE(v.isNull(), esperado.isNull());
    if (!esperado.isNull())
        QCOMPARE(v, esperado);
}

void TestPlantillas::expresionesMalFormadas_data()
{
    QTest::addColumn<QString>("expresion");
    // Each row must fail twice: checkExpression returns a non-empty message, and parse throws
    // TemplateError.
    QTest::newRow("vacía") << "";
    QTest::newRow("paréntesis abierto") << "(1 + 2";
    QTest::newRow("texto sin cerrar") << "'abc";
    QTest::newRow("función desconocida") << "BORRAR(1)";
    QTest::newRow("argumentos de más") << "UPPER(1, 2)";
    // SUM needs an argument, while COUNT() is valid without one.
    QTest::newRow("suma sin argumento") << "SUM()";
    QTest::newRow("operador colgando") << "1 +";
    QTest::newRow("sobra texto") << "1 2";
    // A qualified name needs a field after the dot.
    QTest::newRow("campo sin nombre") << "Tabla.";
}

void TestPlantillas::expresionesMalFormadas()
{
    QFETCH(QString, expresion);
    QVERIFY(!Engine::checkExpression(expresion).isEmpty());
    QVERIFY_THROWS_EXCEPTION(TemplateError, Expression::parse(expresion));
}

// The program's data set gives one detail per row, other data sets their
// current row; afterwards the program's cursor is where it was.
void TestPlantillas::recorreElConjuntoDelPrograma()
{
    // The cursor starts on record 1, the value checked after preparing.
    auto docs = documentos({{1, "FAC", 10.0}, {2, "ALB", 20.5}, {3, "FAC", 30.0}});
    docs->setRecNo(1);
    auto empresas = unaFila(QStringLiteral("NOMBRE"), QStringLiteral("Ovalo Norte"));
    auto seleccion = unaFila(QStringLiteral("Titulo"), QStringLiteral("Mi título"));
    Template t;
    t.title = QStringLiteral("Docs");
    // The name need not match the registered one: setReportDataSet decides which set drives the
    // detail band.
    t.reportDataSet = QStringLiteral("qListado"); // the program hands over its own
    t.bands = {
        banda(Band::Kind::Title,
              {campo(QStringLiteral("tEmpresas"), QStringLiteral("nombre")),
               campo(QStringLiteral("RxDatosSeleccion"), QStringLiteral("TITULO"), 50),
               sistema(SystemValue::ReportTitle, 100)}),
        banda(Band::Kind::Detail,
              {campo({}, QStringLiteral("NUMERO")),
               campo(QStringLiteral("QLISTADO"), QStringLiteral("TIPO"), 20),
               expresion(QStringLiteral("QDOCUMENTOS.IMPORTE"), 40, QStringLiteral("0.00")),
               sistema(SystemValue::RecordNumber, 60), sistema(SystemValue::RecordCount, 80)})};
    Engine engine;
    engine.addDataSet(QStringLiteral("qDocumentos"), docs.get());
    engine.addDataSet(QStringLiteral("tEmpresas"), empresas.get());
    engine.addDataSet(QStringLiteral("RxDatosSeleccion"), seleccion.get());
    engine.setReportDataSet(docs.get());
    const PreparedReport r = engine.prepare(t);
    QVERIFY(r.isComplete());
    QCOMPARE(r.pageCount(), 1);
    // Three title texts come first, then five texts per row: number, type, amount (with the comma
    // decimal that "0.00" yields), record number and the count 3.
    QCOMPARE(textos(r, 0),
             (QStringList{"Ovalo Norte", "Mi título", "Docs", "1", "FAC", "10,00", "1", "3", "2",
                          "ALB", "20,50", "2", "3", "3", "FAC", "30,00", "3", "3"}));
    QCOMPARE(docs->recNo(), 1);
    QVERIFY(!docs->controlsDisabled());
    // Detail rows stack down the page from the top margin, under the title.
    const auto& prims = r.page(0).primitives;
    // The title sits at the top margin of 10. With the default band height of 6, the first detail
    // row starts at 16 and the second at 22. Primitive 3 is the first row's "1" and primitive 8
    // the second row's "2".
    QCOMPARE(prims.at(0).rect.top(), 10.0);
    QCOMPARE(prims.at(3).rect.top(), 16.0);
    QCOMPARE(prims.at(8).rect.top(), 22.0);
}

void TestPlantillas::gruposYResumen()
{
    // Equal types are adjacent, so TIPO changes once and there are two groups: two ALB rows, then
    // three FAC rows.
    auto docs = documentos(
        {{1, "ALB", 1.0}, {2, "ALB", 2.0}, {3, "FAC", 10.0}, {4, "FAC", 20.0}, {5, "FAC", 30.5}});
    Template t;
    t.reportDataSet = QStringLiteral("qDocumentos");
    // The header and footers share group 0, so each group prints its header, its details and then
    // its footer.
    t.bands = {banda(Band::Kind::GroupHeader, {expresion(QStringLiteral("'Tipo ' + TIPO"))}, 6, 0,
                     QStringLiteral("TIPO")),
               banda(Band::Kind::Detail, {campo({}, QStringLiteral("NUMERO"))}),
               banda(Band::Kind::GroupFooter,
                     {campo({}, QStringLiteral("TIPO")),
                      expresion(QStringLiteral("SUM(IMPORTE)"), 20, QStringLiteral("#,##0.00")),
                      expresion(QStringLiteral("COUNT()"), 40),
                      expresion(QStringLiteral("MAX(NUMERO)"), 60)}),
               banda(Band::Kind::Summary,
                     {expresion(QStringLiteral("'Total ' + STR(COUNT(NUMERO))")),
                      expresion(QStringLiteral("SUM(IMPORTE)"), 20, QStringLiteral("#,##0.00")),
                      expresion(QStringLiteral("AVG(IMPORTE)"), 40, QStringLiteral("0.0")),
                      expresion(QStringLiteral("MIN(TIPO)"), 60)})};
    Engine engine;
    engine.addDataSet(QStringLiteral("qDocumentos"), docs.get());
    const PreparedReport r = engine.prepare(t);
    // The footer of a group shows the group's last row, not the next group's first.
    QCOMPARE(textos(r, 0),
             (QStringList{"Tipo ALB", "1", "2", "ALB", "3,00", "2", "2", "Tipo FAC", "3", "4", "5",
                          "FAC", "60,50", "3", "5", "Total 5", "63,50", "12,7", "ALB"}));
}

void TestPlantillas::saltosDePagina()
{
    QList<std::tuple<int, QString, double>> filas;
    // 100 rows whose IMPORTE equals NUMERO.
    for (int i = 1; i <= 100; ++i)
        filas.append({i, QStringLiteral("T"), double(i)});
    auto docs = documentos(filas);
    Template t;
    t.page.paperHeight = 100; // 80 mm to print on
    t.page.marginTop = t.page.marginBottom = 10;
    // Band heights are 10, 10, 5, 5 and 10. The title prints only on the first page, which is why
    // later pages hold two more rows.
    t.bands = {banda(Band::Kind::PageHeader, {sistema(SystemValue::PageOfPages)}, 10),
               banda(Band::Kind::Title, {texto(QStringLiteral("TÍTULO"))}, 10),
               banda(Band::Kind::ColumnHeader, {texto(QStringLiteral("Número"))}, 5),
               banda(Band::Kind::Detail, {campo({}, QStringLiteral("NUMERO"))}, 5),
               banda(Band::Kind::PageFooter, {sistema(SystemValue::PageNumber)}, 10)};
    Engine engine;
    engine.addDataSet(QStringLiteral("docs"), docs.get());
    engine.setReportDataSet(docs.get());
    int avisos = 0;
    PreparedReport r;
    // The progress callback runs once per finished page and sees that page already counted, so the
    // n-th call sees n pages. The second, empty member is the cancel check.
    QVERIFY(engine.prepare(t, r,
                           {[&](const PreparedReport& rep, int) {
                                ++avisos;
                                QCOMPARE(rep.pageCount(), avisos);
                            },
                            {}}));
    // First page: header 10, title 10, column header 5, footer 10 leave 45 mm:
    // 9 rows; then 55 mm, 11 rows a page: 9 + 8 * 11 + 3.
    QCOMPARE(r.pageCount(), 10);
    QCOMPARE(avisos, 10);
    // Page 1 holds the header, the title and the column header "Número", then rows from index 3,
    // with the page-number footer last.
    QCOMPARE(textos(r, 0).first(), QStringLiteral("Página 1 de 10"));
    QCOMPARE(textos(r, 0).at(1), QStringLiteral("TÍTULO"));
    QCOMPARE(textos(r, 0).at(3), QStringLiteral("1"));
    QCOMPARE(textos(r, 0).last(), QStringLiteral("1"));
    // Page 2 has no title: its header, the column header, the eleven rows 10 to 20, and the footer
    // "2".
    QCOMPARE(textos(r, 1), (QStringList{"Página 2 de 10", "Número", "10", "11", "12", "13", "14",
                                        "15", "16", "17", "18", "19", "20", "2"}));
    QCOMPARE(textos(r, 9).at(0), QStringLiteral("Página 10 de 10"));
    // On the last page, rows 98, 99 and 100 follow the header and column header, so index 4 holds
    // "100".
    QCOMPARE(textos(r, 9).at(4), QStringLiteral("100"));
    // The footer sits at the bottom of the printable area on every page.
    const Primitive& pie = r.page(1).primitives.back();
    // Top margin 10 plus 80 printable millimetres, minus the 10 mm footer, gives 80.
    QCOMPARE(pie.rect.top(), 10.0 + 80.0 - 10.0);
    // pageHeight is the full paper height, not the printable height.
    QCOMPARE(r.pageHeight, 100.0);
}

// A page footer's totals count the rows printed up to that page's end, the
// row whose band opens the next page not among them.
void TestPlantillas::totalesDelPieDePagina_data()
{
    QTest::addColumn<bool>("grupos");
    QTest::newRow("solo detalle") << false;
    QTest::newRow("con cabecera de grupo") << true;
}

void TestPlantillas::totalesDelPieDePagina()
{
    QFETCH(bool, grupos);
    QList<std::tuple<int, QString, double>> filas;
    // IMPORTE equals NUMERO, so the running sum through row n is n(n + 1) / 2. Rows 1 to 20 are
    // type A and rows 21 to 40 type B.
    for (int i = 1; i <= 40; ++i)
        filas.append({i, i <= 20 ? QStringLiteral("A") : QStringLiteral("B"), double(i)});
    auto docs = documentos(filas);
    Template t;
    t.page.paperHeight = 100;
    t.page.marginTop = t.page.marginBottom = 10;
    t.bands = {banda(Band::Kind::Detail, {campo({}, QStringLiteral("NUMERO"))}, 5),
               banda(Band::Kind::PageFooter,
                     {expresion(QStringLiteral("'Suma ' + STR(SUM(IMPORTE))")),
                      expresion(QStringLiteral("'Filas ' + STR(COUNT())"), 40)},
                     10)};
    // The group header is appended after the page footer in the band list. Its texts "A" and "B"
    // are not numbers, so they do not disturb the search below.
    if (grupos)
        t.bands.push_back(banda(Band::Kind::GroupHeader, {expresion(QStringLiteral("TIPO"))}, 5, 0,
                                QStringLiteral("TIPO")));
    Engine engine;
    engine.addDataSet(QStringLiteral("docs"), docs.get());
    engine.setReportDataSet(docs.get());
    const PreparedReport r = engine.prepare(t);
    QVERIFY(r.pageCount() > 2);
    // The last number before a page's footer is the last row printed on that page. If a page ends
    // on row 14, its footer must read "Suma 105" and "Filas 14", since totals run from the start
    // of the report.
    for (int pagina = 0; pagina < r.pageCount(); ++pagina) {
        const QStringList ts = textos(r, pagina);
        // The last number printed on the page, before its footer's two texts.
        int ultima = 0;
        // The footer's two texts are left out; group header texts fail toInt, so only detail
        // numbers count.
        for (const QString& texto : ts.mid(0, ts.size() - 2)) {
            bool esNumero = false;
            const int n = texto.toInt(&esNumero);
            if (esNumero)
                ultima = n;
        }
        QVERIFY(ultima > 0);
        QCOMPARE(ts.at(ts.size() - 2),
                 QStringLiteral("Suma ") + QString::number(ultima * (ultima + 1) / 2));
        QCOMPARE(ts.last(), QStringLiteral("Filas ") + QString::number(ultima));
    }
}

void TestPlantillas::sinFilas_data()
{
    QTest::addColumn<bool>("imprimirVacio");
    QTest::addColumn<QStringList>("esperado");
    // With printIfEmpty, the page header, title, summary and footer print once, the group header
    // and details do not, and COUNT() over no rows is 0.
    QTest::newRow("PrintIfEmpty") << true << QStringList{"Cabecera", "Título", "Total 0", "Pie"};
    QTest::newRow("sin PrintIfEmpty") << false << QStringList();
}

void TestPlantillas::sinFilas()
{
    QFETCH(bool, imprimirVacio);
    QFETCH(QStringList, esperado);
    // An open table with no rows.
    auto docs = documentos({});
    Template t;
    t.printIfEmpty = imprimirVacio;
    t.reportDataSet = QStringLiteral("qDocumentos");
    t.bands = {banda(Band::Kind::PageHeader, {texto(QStringLiteral("Cabecera"))}),
               banda(Band::Kind::Title, {texto(QStringLiteral("Título"))}),
               banda(Band::Kind::GroupHeader, {texto(QStringLiteral("Grupo"))}, 6, 0,
                     QStringLiteral("TIPO")),
               banda(Band::Kind::Detail, {campo({}, QStringLiteral("NUMERO"))}),
               banda(Band::Kind::Summary, {expresion(QStringLiteral("'Total ' + STR(COUNT())"))}),
               banda(Band::Kind::PageFooter, {texto(QStringLiteral("Pie"))})};
    Engine engine;
    engine.addDataSet(QStringLiteral("qDocumentos"), docs.get());
    const PreparedReport r = engine.prepare(t);
    QVERIFY(r.isComplete());
    // Without printIfEmpty there is no page at all, yet the report still counts as complete.
    QCOMPARE(r.pageCount(), imprimirVacio ? 1 : 0);
    QCOMPARE(todosLosTextos(r), esperado);
}

// A printed form without a data set of the program prints its detail once.
void TestPlantillas::sinConjuntoImprimeUnaVez()
{
    // No data set is named in the template or set on the engine, so the single pass gives a record
    // count of 1.
    Template t;
    t.bands = {banda(Band::Kind::Detail,
                     {texto(QStringLiteral("Hoja")), sistema(SystemValue::RecordCount, 50)})};
    // A temporary Engine with no data sets or database registered is enough here.
    const PreparedReport r = Engine().prepare(t);
    QCOMPARE(todosLosTextos(r), (QStringList{"Hoja", "1"}));
}

void TestPlantillas::cancelarDejaElInformeIncompleto()
{
    QList<std::tuple<int, QString, double>> filas;
    // 200 rows, each 20 high, give far more pages than cancelling lets through.
    for (int i = 1; i <= 200; ++i)
        filas.append({i, QStringLiteral("T"), 1.0});
    auto docs = documentos(filas);
    // Starting away from the first record checks that the cursor is restored after cancelling.
    docs->setRecNo(5);
    Template t;
    t.reportDataSet = QStringLiteral("docs");
    t.bands = {banda(Band::Kind::Detail, {campo({}, QStringLiteral("NUMERO"))}, 20)};
    Engine engine;
    engine.addDataSet(QStringLiteral("docs"), docs.get());
    PreparedReport r;
    bool cancelar = false;
    const bool hecho = engine.prepare(
        t, r, {[&](const PreparedReport&, int) { cancelar = true; }, [&] { return cancelar; }});
    QVERIFY(!hecho);
    QVERIFY(!r.isComplete());
    QCOMPARE(r.pageCount(), 2); // the page that was being filled stays
    // 200 / 13 is 15 in integer arithmetic, a bound well above the two pages kept.
    QVERIFY(r.pageCount() < 200 / 13);
    // Cancelling still puts the cursor back.
    QCOMPARE(docs->recNo(), 5);
}

void TestPlantillas::camposYConjuntosDesconocidos_data()
{
    QTest::addColumn<QString>("conjunto");
    QTest::addColumn<QString>("campo");
    QTest::addColumn<QString>("motivo");
    // Each row names a data set and field that cannot resolve. motivo is the part the error must
    // contain: the field name or the unknown data set's name.
    QTest::newRow("campo del informe") << QString() << "NOEXISTE"
                                       << "NOEXISTE";
    QTest::newRow("campo de otro conjunto") << "tEmpresas"
                                            << "NOEXISTE"
                                            << "tEmpresas";
    QTest::newRow("conjunto que no existe") << "qFantasma"
                                            << "X"
                                            << "qFantasma";
}

void TestPlantillas::camposYConjuntosDesconocidos()
{
    QFETCH(QString, conjunto);
    QFETCH(QString, campo);
    QFETCH(QString, motivo);
    auto docs = documentos({{1, "A", 1.0}});
    auto empresas = unaFila(QStringLiteral("NOMBRE"), QStringLiteral("x"));
    Template t;
    // ::campo reaches the builder because the local QString named campo hides it.
    t.bands = {banda(Band::Kind::Detail, {::campo(conjunto, campo)})};
    Engine engine;
    engine.addDataSet(QStringLiteral("tEmpresas"), empresas.get());
    engine.setReportDataSet(docs.get());
    try {
        engine.prepare(t);
        QFAIL("se preparó");
    } catch (const TemplateError& e) {
        QVERIFY2(e.message().contains(motivo), qPrintable(e.message()));
    }
    // Even when preparing throws, the report data set is not left with its controls disabled.
    QVERIFY(!docs->controlsDisabled());
}

// The template's own SELECT as the report's data set, with a fixed parameter
// and one taken from a program data set, and a calculated field.
void TestPlantillas::selectPropiaConParametrosYCalculados()
{
    // The program data set holds IDEMPRESA as the text "2", which binds :DESDE.
    auto empresa = unaFila(QStringLiteral("IDEMPRESA"), QStringLiteral("2"));
    Template t;
    t.reportDataSet = QStringLiteral("qEmpresas");
    DataSetDef d;
    d.name = QStringLiteral("qEmpresas");
    d.sql = QStringLiteral("SELECT ID, NOMBRE, CAPITAL FROM EMPRESAS WHERE ID >= :DESDE "
                           "ORDER BY ID");
    // The lowercase name "desde" still binds :DESDE. The fixed value 1 applies when the program
    // field is null.
    d.parameters = {{QStringLiteral("desde"), qint64(1), QStringLiteral("tEmpresas.IDEMPRESA")}};
    // Calculated fields are expressions over the SELECT's columns, evaluated per row: for ID 2,
    // STR(2) + '-' + NOMBRE gives "2-Íñigo y Cía" and 2500.5 * 2 gives 5001.
    d.calculatedFields = {{QStringLiteral("ETIQUETA"), QStringLiteral("STR(ID) + '-' + NOMBRE")},
                          {QStringLiteral("DOBLE"), QStringLiteral("CAPITAL * 2")}};
    DataSetDef fija;
    fija.name = QStringLiteral("qPrimera");
    fija.sql = QStringLiteral("SELECT NOMBRE FROM EMPRESAS WHERE ID = :ID");
    // A parameter with no source field always uses its fixed value, so qPrimera reads company 1.
    fija.parameters = {{QStringLiteral("ID"), qint64(1), {}}};
    t.dataSets = {d, fija};
    t.bands = {
        banda(Band::Kind::Title, {campo(QStringLiteral("qPrimera"), QStringLiteral("NOMBRE"))}),
        banda(Band::Kind::Detail,
              {campo({}, QStringLiteral("ETIQUETA")), campo({}, QStringLiteral("DOBLE"), 50)}),
        banda(Band::Kind::Summary,
              {expresion(QStringLiteral("SUM(CAPITAL)"), 0, QStringLiteral("#,##0.00"))})};
    Engine engine;
    engine.setDatabase(db_.get());
    engine.addDataSet(QStringLiteral("tEmpresas"), empresa.get());
    // The title comes from qPrimera, then rows 2 and 3 (10 * 2 = 20), then SUM(CAPITAL) = 2500.5 +
    // 10 = 2510.5, shown as "2.510,50".
    QCOMPARE(todosLosTextos(engine.prepare(t)),
             (QStringList{"Ovalo Norte", "2-Íñigo y Cía", "5001", "3-Zoe", "20", "2.510,50"}));
    // Without the program's value the fixed one applies.
    engine.removeDataSet(QStringLiteral("tEmpresas"));
    auto vacia = unaFila(QStringLiteral("IDEMPRESA"), QVariant());
    engine.addDataSet(QStringLiteral("tEmpresas"), vacia.get());
    // The fixed DESDE of 1 selects all three rows: one title text, two texts per row and one
    // summary text make 8.
    QCOMPARE(todosLosTextos(engine.prepare(t)).size(), 1 + 3 * 2 + 1);
}

void TestPlantillas::soloSentenciasSelect_data()
{
    QTest::addColumn<QString>("sql");
    // No row is a plain SELECT; a SELECT with FOR UPDATE is refused as well.
    QTest::newRow("update") << "UPDATE EMPRESAS SET NOMBRE = 'x'";
    QTest::newRow("delete") << "DELETE FROM EMPRESAS";
    QTest::newRow("insert") << "INSERT INTO EMPRESAS (ID) VALUES (9)";
    QTest::newRow("ddl") << "DROP TABLE EMPRESAS";
    QTest::newRow("select for update") << "SELECT * FROM EMPRESAS FOR UPDATE";
}

void TestPlantillas::soloSentenciasSelect()
{
    QFETCH(QString, sql);
    Template t;
    t.reportDataSet = QStringLiteral("q");
    // A data set definition lists its name, SQL, parameters and calculated fields.
    t.dataSets = {{QStringLiteral("q"), sql, {}, {}}};
    t.bands = {banda(Band::Kind::Detail, {texto(QStringLiteral("x"))})};
    Engine engine;
    engine.setDatabase(db_.get());
    try {
        // The statement is refused with an error naming SELECT, and the table keeps its three rows
        // and their names.
        engine.prepare(t);
        QFAIL("la plantilla ejecutó otra sentencia");
    } catch (const TemplateError& e) {
        QVERIFY2(e.message().contains(QStringLiteral("SELECT")), qPrintable(e.message()));
    }
    QCOMPARE(db::value(*db_, QStringLiteral("SELECT COUNT(*) FROM EMPRESAS")).toInt(), 3);
    QCOMPARE(db::value(*db_, QStringLiteral("SELECT NOMBRE FROM EMPRESAS WHERE ID = 3")).toString(),
             QStringLiteral("Zoe"));
}

// A SELECT from a procedure that writes is still a SELECT: the read-only
// transaction refuses the write. Nor does a template see uncommitted work.
void TestPlantillas::transaccionDeSoloLectura()
{
    // A selectable procedure that deletes every company, committed so that a report can call it.
    db::Statement ddl(*db_);
    ddl.setParamCheck(false);
    ddl.setSql(QStringLiteral("CREATE PROCEDURE BORRAR RETURNS (N INTEGER) AS BEGIN "
                              "DELETE FROM EMPRESAS; N = 1; SUSPEND; END"));
    ddl.prepare();
    ddl.execute();
    db_->transaction().commit();

    Template t;
    t.reportDataSet = QStringLiteral("q");
    t.dataSets = {{QStringLiteral("q"), QStringLiteral("SELECT N FROM BORRAR"), {}, {}}};
    t.bands = {banda(Band::Kind::Detail, {campo({}, QStringLiteral("N"))})};
    Engine engine;
    engine.setDatabase(db_.get());
    // The DELETE inside the procedure surfaces as DatabaseError, and all three rows remain.
    QVERIFY_THROWS_EXCEPTION(db::DatabaseError, engine.prepare(t));
    QCOMPARE(db::value(*db_, QStringLiteral("SELECT COUNT(*) FROM EMPRESAS")).toInt(), 3);

    // An insert left uncommitted in the program's own transaction.
    db::execute(*db_, QStringLiteral("INSERT INTO EMPRESAS VALUES (4, 'Pendiente', 0)"));
    t.dataSets = {
        {QStringLiteral("q"), QStringLiteral("SELECT COUNT(*) AS N FROM EMPRESAS"), {}, {}}};
    // The report counts 3 while the program's pending row exists.
    QCOMPARE(todosLosTextos(engine.prepare(t)), QStringList{"3"});
    // The program's own work is untouched by the report.
    QVERIFY(db_->transaction().isActive());
    // The program's still-active transaction sees its own insert.
    QCOMPARE(db::value(*db_, QStringLiteral("SELECT COUNT(*) FROM EMPRESAS")).toInt(), 4);
}

void TestPlantillas::camposParaElDisenador()
{
    // The program set is empty; its field names come from its definition, not from its rows.
    auto docs = documentos({});
    Template t;
    DataSetDef d{QStringLiteral("qEmpresas"),
                 QStringLiteral("SELECT ID, NOMBRE AS RAZON FROM EMPRESAS"),
                 {},
                 {{QStringLiteral("MAYUS"), QStringLiteral("UPPER(RAZON)")}}};
    t.dataSets = {d};
    Engine engine;
    engine.setDatabase(db_.get());
    engine.addDataSet(QStringLiteral("qDocumentos"), docs.get());
    // Data set names match case-insensitively. A template set lists its SELECT columns under their
    // aliases, then its calculated fields; the database is set because the column list comes from
    // the SELECT.
    QCOMPARE(engine.fieldNames(t, QStringLiteral("QEMPRESAS")),
             (QStringList{"ID", "RAZON", "MAYUS"}));
    QCOMPARE(engine.fieldNames(t, QStringLiteral("qDocumentos")),
             (QStringList{"NUMERO", "TIPO", "IMPORTE"}));
    // An unknown name gives an empty list, not an error.
    QCOMPARE(engine.fieldNames(t, QStringLiteral("otro")), QStringList());
    // dataSetNames lists only sets the program registered, not the template's own qEmpresas.
    QCOMPARE(engine.dataSetNames(), QStringList{"qDocumentos"});
}

void TestPlantillas::informePreparadoIdaYVuelta()
{
    // The type "Ñ€" checks non-ASCII text through save and load.
    auto docs = documentos({{1, "Ñ€", 1.5}, {2, "B", 2.0}});
    Template t;
    Item caja;
    caja.kind = Item::Kind::Box;
    caja.fillColor = Qt::yellow;
    Item imagen;
    imagen.kind = Item::Kind::Image;
    // A 4-by-4 red PNG encoded into memory for the image item.
    QImage png(4, 4, QImage::Format_RGB32);
    png.fill(Qt::red);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    png.save(&buffer, "PNG");
    imagen.image = bytes;
    t.title = QStringLiteral("Preparado");
    t.printerName = QStringLiteral("Oficina");
    t.copies = 2;
    // A 150-high detail band leaves room for only one row per page, so the two rows make two
    // pages.
    t.bands = {banda(Band::Kind::Detail, {campo({}, QStringLiteral("TIPO")), caja, imagen}, 150)};
    Engine engine;
    engine.setReportDataSet(docs.get());
    const PreparedReport r = engine.prepare(t);
    QCOMPARE(r.pageCount(), 2);
    const QString ruta = carpeta_->ruta(QStringLiteral("informe.QRP"));
    r.save(ruta);
    const PreparedReport leido = PreparedReport::load(ruta);
    // Loading gives an equal report that is still complete and keeps the copies from the template.
    QVERIFY(leido == r);
    QVERIFY(leido.isComplete());
    QCOMPARE(leido.copies, 2);
    // 10 / 25.4 * 96 converts 10 mm to pixels at 96 per inch, about 37.8, rounded to 38. The point
    // (43, 48) on page 0 falls where the image, drawn after the yellow box, shows red.
    QCOMPARE(
        leido.image(0).pixelColor(QPoint(qRound(10 / 25.4 * 96) + 5, qRound(10 / 25.4 * 96) + 10)),
        QColor(Qt::red));
    // Template bytes are not a prepared report, and a prepared report cut to 40 bytes is rejected
    // too; both throw PreparedError.
    QVERIFY_THROWS_EXCEPTION(PreparedError, PreparedReport::fromBytes(templatefile::write(t)));
    QVERIFY_THROWS_EXCEPTION(PreparedError, PreparedReport::fromBytes(r.toBytes().left(40)));
}

void TestPlantillas::plantillasDeSerie_data()
{
    // Each row names a shipped template, the columns the program's list gives it, and texts that
    // must appear once it runs.
    QTest::addColumn<QString>("fichero");
    QTest::addColumn<QStringList>("campos");
    QTest::addColumn<QStringList>("esperados");
    QTest::newRow("documentos") << "ListadoDocumentos.QR2"
                                << QStringList{"NUMERO_REGISTRO",     "FECHA_DOCUMENTO",
                                               "NOMBRETIPODOCUMENTO", "TITULO_FICHERO",
                                               "NOMBRE_FICHERO",      "CUENTA",
                                               "NOMBRECUENTA"}
                                << QStringList{"Listado de Documentos", "Título",
                                               "Total documentos: 2", "Página 1 de 1",
                                               "15/03/2024"};
    QTest::newRow("tipos de documentos")
        << "ListadoTipoDocumentos.QR2" << QStringList{"CODIGO", "NOMBRE", "RUTACARPETACOMPARTIDA"}
        << QStringList{"Listado de Tipos de Documentos", "Código", "Total tipos: 2",
                       "Página 1 de 1"};
}

// The templates that ship with the program read, run over the columns of the
// program's list and sit next to the executable.
void TestPlantillas::plantillasDeSerie()
{
    QFETCH(QString, fichero);
    QFETCH(QStringList, campos);
    QFETCH(QStringList, esperados);
    // The template is read from the source tree, whose directory comes from a compile definition.
    const QString fuente = QStringLiteral(LEGAJARIO_SOURCE_DIR "/reports/plantillas/") + fichero;
    const Template t = templatefile::readFile(fuente);
    QCOMPARE(t.bands.size(), size_t(5));

    // Two rows. The FECHA* columns hold a fixed date-time, and every other column holds its own
    // name plus the row number, such as CODIGO1 and CODIGO2.
    db::MemoryDataSet filas;
    for (const QString& c : campos)
        filas.addField(c,
                       c.startsWith(QStringLiteral("FECHA")) ? db::FieldType::DateTime
                                                             : db::FieldType::String,
                       100);
    filas.open();
    for (int i = 1; i <= 2; ++i) {
        filas.append();
        for (const QString& c : campos)
            filas.fieldByName(c).setValue(c.startsWith(QStringLiteral("FECHA"))
                                              ? QVariant(QDateTime(QDate(2024, 3, 15), QTime()))
                                              : QVariant(c + QString::number(i)));
        filas.post();
    }
    Engine engine;
    engine.setReportDataSet(&filas);
    const PreparedReport r = engine.prepare(t);
    QCOMPARE(r.pageCount(), 1);
    const QStringList vistos = todosLosTextos(r);
    for (const QString& e : esperados)
        QVERIFY2(vistos.contains(e), qPrintable(e + QStringLiteral(" en ") + vistos.join(u'|')));
    // Every non-date column's second-row value must print, which shows the detail band reads each
    // column.
    for (const QString& c : campos)
        if (!c.startsWith(QStringLiteral("FECHA")))
            QVERIFY2(vistos.contains(c + QStringLiteral("2")), qPrintable(c));
#ifdef LEGAJARIO_EXECUTABLE
    const QString instalada =
        QFileInfo(QStringLiteral(LEGAJARIO_EXECUTABLE)).absoluteDir().filePath(fichero);
    QFile a(fuente), b(instalada);
    QVERIFY2(b.open(QIODevice::ReadOnly), qPrintable(instalada));
    QVERIFY(a.open(QIODevice::ReadOnly));
    QCOMPARE(b.readAll(), a.readAll());
#endif
}

QTEST_MAIN(TestPlantillas)
#include "tst_plantillas.moc"
