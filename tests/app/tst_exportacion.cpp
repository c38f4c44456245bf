// The Excel export: the file dialog, the sheet read back with xlrd, the typed
// cells, the progress window (up before the rows are read) and the dataset
// left as it was.

#include <BaseDatosPrueba.h>
#include <PresentadorPrueba.h>
#include <QApplication>
#include <QCursor>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QProgressDialog>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <db/DataSource.h>
#include <db/Database.h>
#include <db/MemoryDataSet.h>
#include <db/Query.h>
#include <messages/ExportacionExcell.h>
#include <report/XlsWriter.h>
#include <utility>

using Tipo = TPresentadorPrueba::Tipo;

namespace {

// xlrd's cell types.
enum
{
    // The xlrd ctype codes that the reader script prints as the first element of each cell pair.
    // Celda pairs a code with the expected value, so whole rows compare as JSON arrays. An empty
    // cell reads back as Vacia with the value "".
    Vacia = 0,
    Texto = 1,
    Numero = 2,
    Fecha = 3,
    Logica = 4
};

// Runs as `python3 -c` with the workbook path in sys.argv[1] and prints a single JSON object. The
// object holds the sheet count and every row of sheet 0 as [ctype, value] pairs. Date cells become
// [y, m, d, h, min, s] lists through the book's datemode. It also holds the bold flag of each
// row-0 cell, the book's user_name, and each column's width from colinfo_map, or null for a column
// with no entry. formatting_info=True loads the xf and font lists that negrita reads.
const char* kLector = R"(
import json, sys, xlrd
libro = xlrd.open_workbook(sys.argv[1], formatting_info=True)
hoja = libro.sheet_by_index(0)
def valor(c):
    if c.ctype == xlrd.XL_CELL_DATE:
        return list(xlrd.xldate_as_tuple(c.value, libro.datemode))
    return c.value
def negrita(r, c):
    xf = libro.xf_list[hoja.cell_xf_index(r, c)]
    return bool(libro.font_list[xf.font_index].bold)
print(json.dumps({
    "hojas": libro.nsheets,
    "filas": [[[c.ctype, valor(c)] for c in hoja.row(r)] for r in range(hoja.nrows)],
    "negrita": [negrita(0, c) for c in range(hoja.ncols)] if hoja.nrows else [],
    "autor": libro.user_name,
    "anchos": [hoja.colinfo_map[c].width if c in hoja.colinfo_map else None
               for c in range(hoja.ncols)],
}, ensure_ascii=False))
)";

// A python3 with Debian's python3-xlrd: the one on PATH may be another.
QString Python()
{
    // A static lambda makes the choice once per process. Each candidate is probed by importing
    // xlrd, and the first one to exit normally with code 0 within 30 s is kept. If none passes,
    // the empty string is cached and initTestCase fails on it.
    static const QString elegido = [] {
        for (const QString& candidato :
             {QStringLiteral("python3"), QStringLiteral("/usr/bin/python3")}) {
            QProcess prueba;
            prueba.start(candidato, {QStringLiteral("-c"), QStringLiteral("import xlrd")});
            // A probe that times out, crashes or fails the import is a miss, so the next candidate
            // is tried.
            if (prueba.waitForFinished(30000) && prueba.exitStatus() == QProcess::NormalExit &&
                prueba.exitCode() == 0)
                return candidato;
        }
        return QString();
    }();
    return elegido;
}

// What xlrd reads in the file.
QJsonObject Leer(const QString& ruta)
{
    QProcess python;
    // The script goes in as the `-c` argument and the path follows it, so inside python the path
    // is sys.argv[1].
    python.start(Python(), {QStringLiteral("-c"), QString::fromUtf8(kLector), ruta});
    // After a timeout or a non-zero exit, the script's stderr is logged and an empty object comes
    // back. Later lookups then yield empty arrays and zeros, so the comparisons fail rather than
    // crash.
    if (!python.waitForFinished(60000) || python.exitCode() != 0) {
        qWarning("xlrd: %s", python.readAllStandardError().constData());
        return {};
    }
    // Output that is not a JSON object also ends as an empty object.
    return QJsonDocument::fromJson(python.readAllStandardOutput()).object();
}

// The pair the reader prints for one cell; Celda(Numero, 1234.5) is [2, 1234.5].
QJsonArray Celda(int tipo, const QJsonValue& valor)
{
    return QJsonArray{tipo, valor};
}

// Follows xldate_as_tuple's six fields. The time defaults to midnight, so FechaHora(2024, 2, 29)
// is [2024, 2, 29, 0, 0, 0], which is what a date-only timestamp reads back as.
QJsonArray FechaHora(int a, int m, int d, int h = 0, int min = 0, int s = 0)
{
    return QJsonArray{a, m, d, h, min, s};
}

// A table with a hidden key column, numbers, dates and accented text.
struct Base
{
    // Declared before `base`, so it is destroyed after it: members go in reverse order of
    // declaration.
    prueba::Carpeta carpeta;
    std::unique_ptr<db::Database> base;
    // The IDs run from 1 to Filas. Progress positions, the progress maximum and the sheet's row
    // count are all checked against it.
    static constexpr int Filas = 40;

    Base()
    {
        const QString ruta = carpeta.ruta(QStringLiteral("exportar.fdb"));
        prueba::CrearBaseVacia(ruta);
        base = prueba::Conectar(ruta);
        // The CREATE is committed on its own before any insert uses the table. String values are
        // written in double quotes throughout.
        base->executeImmediate(QStringLiteral(
            "CREATE TABLE FICHAS (ID INTEGER NOT NULL, NOMBRE VARCHAR(40), CLAVE VARCHAR(20), "
            "FECHA TIMESTAMP, IMPORTE DOUBLE PRECISION, ALTA TIMESTAMP)"));
        base->transaction().commit();
        // Row 1 has the accented name, a leap-day date and a leap-day timestamp with a time. Row 2
        // has NULLs and a negative fraction. Both show how empty cells, dates and non-integers
        // come out in the sheet.
        base->executeImmediate(
            QStringLiteral("INSERT INTO FICHAS VALUES (1, \"Muñoz Ibáñez, José\", \"secreta\", "
                           "\"2024-02-29\", 1234.5, \"2024-02-29 13:45:10\")"));
        base->executeImmediate(
            QStringLiteral("INSERT INTO FICHAS VALUES (2, NULL, \"otra\", NULL, -0.25, NULL)"));
        // Rows 3 to Filas get the name "Fila i", the key "k", the date 2023-12-31, the amount i
        // and a NULL ALTA; row 40 is "Fila 40" with 40.
        for (int i = 3; i <= Filas; ++i) {
            base->executeImmediate(QStringLiteral("INSERT INTO FICHAS VALUES (%1, \"Fila %1\", "
                                                  "\"k\", \"2023-12-31\", %1, NULL)")
                                       .arg(i));
        }
        base->transaction().commit();
    }

    // The template parameter lets a test use a Query subclass such as ConsultaVigilada or
    // ConsultaContada. `donde` is an optional WHERE line placed between FROM and ORDER BY.
    template <typename Consulta_ = db::Query>
    std::unique_ptr<Consulta_> Consulta(const QString& donde = QString())
    {
        auto q = std::make_unique<Consulta_>();
        q->setDatabase(base.get());
        q->setSql(QStringList{"SELECT ID, NOMBRE, CLAVE, FECHA, IMPORTE, ALTA", "FROM FICHAS",
                              donde, "ORDER BY ID"});
        // Small chunks: the export must fetch the rest itself.
        q->setBufferChunks(7);
        q->open();
        // These labels become the sheet's headers. CLAVE is hidden, so the sheet has five columns,
        // and ALTA has no label, so its header stays "ALTA".
        q->fieldByName(QStringLiteral("ID")).setDisplayLabel(QStringLiteral("Código"));
        q->fieldByName(QStringLiteral("NOMBRE")).setDisplayLabel(QStringLiteral("Razón social"));
        q->fieldByName(QStringLiteral("CLAVE")).setVisible(false);
        q->fieldByName(QStringLiteral("FECHA")).setDisplayLabel(QStringLiteral("Fecha"));
        q->fieldByName(QStringLiteral("IMPORTE")).setDisplayLabel(QStringLiteral("Importe €"));
        return q;
    }
};

// Calls `alLeerMas` once, as it reads the first row past its first chunk:
// the fetch of the rest of the result.
class ConsultaVigilada : public db::Query
{
public:
    // A one-shot hook. std::exchange clears it before calling it, so it runs once even though
    // fetchRow runs for every later row.
    std::function<void()> alLeerMas;

protected:
    bool fetchRow(QVector<QVariant>& valores) override
    {
        // With setBufferChunks(7), this first holds once seven rows are counted, which is on the
        // fetch of the eighth row.
        if (alLeerMas && recordCount() >= bufferChunks())
            std::exchange(alLeerMas, nullptr)();
        return db::Query::fetchRow(valores);
    }
};

// Counts the rows it reads from its cursor.
class ConsultaContada : public db::Query
{
public:
    // Counts only fetches that returned a row. The final false call at the end of the cursor adds
    // nothing, so reading 40 rows leaves 40.
    int leidas = 0;

protected:
    bool fetchRow(QVector<QVariant>& valores) override
    {
        const bool hay = db::Query::fetchRow(valores);
        leidas += hay ? 1 : 0;
        return hay;
    }
};

// The rows xlrd finds in the first sheet; -1 when it cannot read it.
int FilasDeLaHoja(const QString& ruta)
{
    // Loads the book without formatting information and prints only nrows. The 120 s limit leaves
    // room for sheets with close to the maximum number of rows.
    QProcess python;
    python.start(Python(), {QStringLiteral("-c"),
                            QStringLiteral("import sys, xlrd\n"
                                           "print(xlrd.open_workbook(sys.argv[1]).sheet_by_index(0)"
                                           ".nrows)"),
                            ruta});
    if (!python.waitForFinished(120000) || python.exitCode() != 0)
        return -1;
    return python.readAllStandardOutput().trimmed().toInt();
}

// Notes whether a window was shown.
class Vigia : public QObject
{
public:
    bool mostrada = false;
    // Records a Show event even if the window is hidden again before the test looks. Returning
    // false lets the event reach the window as usual.
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == QEvent::Show)
            mostrada = true;
        return false;
    }
};

} // namespace

class TestExportacion : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        prueba::PrepararProceso();
        // Every test reads its workbook back through xlrd, so the whole case stops here if no
        // interpreter can import it.
        QVERIFY2(!Python().isEmpty(), "xlrd is needed to read the workbooks (python3-xlrd)");
    }

    void exportaLasFilas();
    void ordenDeLosCampos();
    void tiposDeCelda_data();
    void tiposDeCelda();
    void anchoSegunElContenido();
    void datosVacios();
    void dialogoCancelado();
    void falloDelEscritor();
    void progresoConSuTituloEntero();
    void columnasDeLaRejilla_data();
    void columnasDeLaRejilla();
    void progresoSoloTrasElegirElFichero_data();
    void progresoSoloTrasElegirElFichero();
    void progresoAntesDeLeerLasFilas();
    void masFilasDeLasQueCabenSeRechazanAntesDeLeer_data();
    void masFilasDeLasQueCabenSeRechazanAntesDeLeer();
};

void TestExportacion::exportaLasFilas()
{
    Base b;
    auto q = b.Consulta();
    db::DataSource fuente;
    fuente.setDataSet(q.get());
    // recNo counts from 0, so recNo 4 is the row with ID 5, as checked after the export.
    q->moveBy(4); // the cursor is put back afterwards
    QCOMPARE(q->recNo(), 4);

    QTemporaryDir dir;
    const QString ruta = dir.filePath(QStringLiteral("fichas.xls"));
    TPresentadorPrueba p;
    // The presenter answers the save dialog with this path instead of showing a dialog, and
    // records the call in llamadas.
    p.ResponderTexto(Tipo::Fichero, ruta);

    TFormExportacionExcell exportacion;
    QList<int> posiciones;
    bool visibleAlAvanzar = true, controlesFuera = true;
    int maximo = -1;
    // Runs on each step. The positions must be exactly 1 to 40, and the window must be visible
    // with the dataset's controls disabled at every step. `maximo` keeps the range seen at the
    // last step.
    QObject::connect(&exportacion, &TFormExportacionExcell::Avanzado, [&](int posicion) {
        posiciones.append(posicion);
        visibleAlAvanzar = visibleAlAvanzar && exportacion.VentanaProgreso()->isVisible();
        controlesFuera = controlesFuera && q->controlsDisabled();
        maximo = exportacion.VentanaProgreso()->maximum();
    });
    exportacion.ExportarDataSource(&fuente);

    // The file dialog of the export.
    QCOMPARE(p.llamadas.size(), 1);
    const TDatosDialogoFichero& dialogo = p.llamadas[0].fichero;
    QCOMPARE(dialogo.Filtro, QStringLiteral("Ficheros Excel (*.xls)"));
    QCOMPARE(dialogo.ExtensionPorDefecto, QStringLiteral("xls"));
    QVERIFY(dialogo.Guardar);

    // Progress over every row, with the controls off meanwhile.
    QList<int> todas;
    for (int i = 1; i <= Base::Filas; ++i)
        todas.append(i);
    QCOMPARE(posiciones, todas);
    QCOMPARE(maximo, Base::Filas);
    QVERIFY(visibleAlAvanzar);
    QVERIFY(controlesFuera);
    QVERIFY(!exportacion.VentanaProgreso()->isVisible());
    // The dataset as it was: controls on, the cursor where it stood.
    QVERIFY(!q->controlsDisabled());
    QCOMPARE(q->recNo(), 4);
    QCOMPARE(q->fieldByName(QStringLiteral("ID")).asInteger(), 5);

    const QJsonObject libro = Leer(ruta);
    QCOMPARE(libro.value("hojas").toInt(), 1);
    // The book's author name is written by the export itself.
    QCOMPARE(libro.value("autor").toString(), QStringLiteral("Legajario"));
    const QJsonArray filas = libro.value("filas").toArray();
    // One header row plus one row per record: 41 in all.
    QCOMPARE(filas.size(), 1 + Base::Filas);
    QCOMPARE(filas[0].toArray(),
             (QJsonArray{Celda(Texto, "Código"), Celda(Texto, "Razón social"),
                         Celda(Texto, "Fecha"), Celda(Texto, "Importe €"), Celda(Texto, "ALTA")}));
    // Only row 0 is checked for bold, one flag per visible column.
    QCOMPARE(libro.value("negrita").toArray(), (QJsonArray{true, true, true, true, true}));
    QCOMPARE(filas[1].toArray(),
             (QJsonArray{Celda(Numero, 1), Celda(Texto, "Muñoz Ibáñez, José"),
                         Celda(Fecha, FechaHora(2024, 2, 29)), Celda(Numero, 1234.5),
                         Celda(Fecha, FechaHora(2024, 2, 29, 13, 45, 10))}));
    // Row 2's NULL name, date and timestamp come back as empty cells, not as text. The hidden
    // CLAVE value does not appear.
    QCOMPARE(filas[2].toArray(), (QJsonArray{Celda(Numero, 2), Celda(Vacia, ""), Celda(Vacia, ""),
                                             Celda(Numero, -0.25), Celda(Vacia, "")}));
    QCOMPARE(filas[Base::Filas].toArray(),
             (QJsonArray{Celda(Numero, Base::Filas),
                         Celda(Texto, QStringLiteral("Fila %1").arg(Base::Filas)),
                         Celda(Fecha, FechaHora(2023, 12, 31)), Celda(Numero, Base::Filas),
                         Celda(Vacia, "")}));
}

void TestExportacion::ordenDeLosCampos()
{
    Base b;
    auto q = b.Consulta(QStringLiteral("WHERE ID = 1"));
    // Field order, not the SELECT's: the amount moved first, the name hidden.
    q->moveField(q->fieldByName(QStringLiteral("IMPORTE")), 0);
    q->fieldByName(QStringLiteral("NOMBRE")).setVisible(false);
    q->fieldByName(QStringLiteral("CLAVE")).setVisible(true);
    db::DataSource fuente;
    fuente.setDataSet(q.get());
    QTemporaryDir dir;
    const QString ruta = dir.filePath(QStringLiteral("orden.xls"));
    TPresentadorPrueba p;
    p.ResponderTexto(Tipo::Fichero, ruta);
    // The free function ExportarExcel runs the same export without a form.
    ExportarExcel(&fuente);

    const QJsonArray filas = Leer(ruta).value("filas").toArray();
    QCOMPARE(filas.size(), 2);
    QCOMPARE(filas[0].toArray(),
             (QJsonArray{Celda(Texto, "Importe €"), Celda(Texto, "Código"), Celda(Texto, "CLAVE"),
                         Celda(Texto, "Fecha"), Celda(Texto, "ALTA")}));
    QCOMPARE(filas[1].toArray(),
             (QJsonArray{Celda(Numero, 1234.5), Celda(Numero, 1), Celda(Texto, "secreta"),
                         Celda(Fecha, FechaHora(2024, 2, 29)),
                         Celda(Fecha, FechaHora(2024, 2, 29, 13, 45, 10))}));
}

void TestExportacion::tiposDeCelda_data()
{
    QTest::addColumn<int>("tipoCampo");
    QTest::addColumn<QVariant>("valor");
    QTest::addColumn<int>("tipoCelda");
    QTest::addColumn<QJsonValue>("leido");

    using db::FieldType;
    // Every numeric field type reads back as an xlrd number, which is a double. 2147483647 comes
    // back as 2147483647.0, and 2^40 = 1099511627776 is exactly representable as a double.
    QTest::newRow("smallint") << int(FieldType::SmallInt) << QVariant(-7) << int(Numero)
                              << QJsonValue(-7);
    QTest::newRow("integer") << int(FieldType::Integer) << QVariant(2147483647) << int(Numero)
                             << QJsonValue(2147483647.0);
    QTest::newRow("int64") << int(FieldType::Int64) << QVariant(qint64(1) << 40) << int(Numero)
                           << QJsonValue(double(qint64(1) << 40));
    QTest::newRow("double") << int(FieldType::Double) << QVariant(3.25) << int(Numero)
                            << QJsonValue(3.25);
    QTest::newRow("texto") << int(FieldType::String) << QVariant(QStringLiteral("Añó «x»"))
                           << int(Texto) << QJsonValue(QStringLiteral("Añó «x»"));
    QTest::newRow("fecha") << int(FieldType::DateTime)
                           << QVariant(QDateTime(QDate(1999, 12, 31), QTime(0, 0))) << int(Fecha)
                           << QJsonValue(FechaHora(1999, 12, 31));
    QTest::newRow("fecha y hora") << int(FieldType::DateTime)
                                  << QVariant(QDateTime(QDate(2001, 5, 6), QTime(7, 8, 9)))
                                  << int(Fecha) << QJsonValue(FechaHora(2001, 5, 6, 7, 8, 9));
    // A Boolean true becomes a logical cell that xlrd reports as 1.
    QTest::newRow("lógico") << int(FieldType::Boolean) << QVariant(true) << int(Logica)
                            << QJsonValue(1);
    QTest::newRow("memo") << int(FieldType::Memo) << QVariant(QStringLiteral("línea 1\nlínea 2"))
                          << int(Texto) << QJsonValue(QStringLiteral("línea 1\nlínea 2"));
    // A blob and a NULL integer both come out as empty cells.
    QTest::newRow("blob") << int(FieldType::Blob) << QVariant(QByteArray("\x01\x02", 2))
                          << int(Vacia) << QJsonValue(QString());
    QTest::newRow("nulo") << int(FieldType::Integer) << QVariant() << int(Vacia)
                          << QJsonValue(QString());
}

void TestExportacion::tiposDeCelda()
{
    QFETCH(int, tipoCampo);
    QFETCH(QVariant, valor);
    QFETCH(int, tipoCelda);
    QFETCH(QJsonValue, leido);

    db::MemoryDataSet datos;
    datos.addField(QStringLiteral("N"), db::FieldType::Integer);
    // The field under test has size 40 for the string types. It is the second field, so its value
    // lands in column 1 of data row 1.
    datos.addField(QStringLiteral("VALOR"), db::FieldType(tipoCampo), 40);
    datos.open();
    datos.append();
    datos.fieldByName(QStringLiteral("N")).setValue(1);
    datos.fieldByName(QStringLiteral("VALOR")).setValue(valor);
    datos.post();
    db::DataSource fuente;
    fuente.setDataSet(&datos);
    QTemporaryDir dir;
    const QString ruta = dir.filePath(QStringLiteral("tipos.xls"));
    TPresentadorPrueba p;
    p.ResponderTexto(Tipo::Fichero, ruta);
    ExportarExcel(&fuente);

    const QJsonArray filas = Leer(ruta).value("filas").toArray();
    QCOMPARE(filas.size(), 2);
    // Only the cell under test is compared: row 1, which comes after the header, in column 1.
    QCOMPARE(filas[1].toArray()[1].toArray(), Celda(tipoCelda, leido));
}

// Every column is at least as wide as its title and its values, so that a
// long title is not cut on screen.
void TestExportacion::anchoSegunElContenido()
{
    Base b;
    // Only IDs 1 and 2 are exported, so the longest name is row 1's.
    auto q = b.Consulta(QStringLiteral("WHERE ID <= 2"));
    const QString titulo = QStringLiteral("Importe total de la factura con impuestos");
    q->fieldByName(QStringLiteral("IMPORTE")).setDisplayLabel(titulo);
    db::DataSource fuente;
    fuente.setDataSet(q.get());
    QTemporaryDir dir;
    const QString ruta = dir.filePath(QStringLiteral("anchos.xls"));
    TPresentadorPrueba p;
    p.ResponderTexto(Tipo::Fichero, ruta);
    ExportarExcel(&fuente);

    const QJsonObject libro = Leer(ruta);
    const QJsonArray anchos = libro.value("anchos").toArray();
    // Código, Razón social (its longest value), Fecha, the long title, ALTA
    // (a date and time).
    const QList<qsizetype> minimos{6, QStringLiteral("Muñoz Ibáñez, José").size(), 10,
                                   titulo.size(), 19};
    QCOMPARE(anchos.size(), minimos.size());
    for (int c = 0; c < minimos.size(); ++c) {
        QVERIFY2(anchos[c].toDouble() >= minimos[c] * 256.0,
                 qPrintable(QStringLiteral("columna %1: %2").arg(c).arg(anchos[c].toDouble())));
    }
    // Fitted, not just wide: the short date column stays narrower.
    QVERIFY(anchos[2].toDouble() < anchos[3].toDouble() / 2);
}

void TestExportacion::datosVacios()
{
    Base b;
    // The condition matches no row, so the sheet must hold only the header.
    auto q = b.Consulta(QStringLiteral("WHERE 1 = 0"));
    db::DataSource fuente;
    fuente.setDataSet(q.get());
    QTemporaryDir dir;
    const QString ruta = dir.filePath(QStringLiteral("vacio.xls"));
    TPresentadorPrueba p;
    p.ResponderTexto(Tipo::Fichero, ruta);

    TFormExportacionExcell exportacion;
    Vigia vigia;
    exportacion.VentanaProgreso()->installEventFilter(&vigia);
    exportacion.ExportarDataSource(&fuente);
    // The progress window must still come up, with the range 0..0, and be hidden again afterwards.
    QVERIFY(vigia.mostrada);
    QCOMPARE(exportacion.VentanaProgreso()->minimum(), 0);
    QCOMPARE(exportacion.VentanaProgreso()->maximum(), 0);
    QVERIFY(!exportacion.VentanaProgreso()->isVisible());

    const QJsonObject libro = Leer(ruta);
    QCOMPARE(libro.value("hojas").toInt(), 1);
    const QJsonArray filas = libro.value("filas").toArray();
    QCOMPARE(filas.size(), 1);
    QCOMPARE(filas[0].toArray(),
             (QJsonArray{Celda(Texto, "Código"), Celda(Texto, "Razón social"),
                         Celda(Texto, "Fecha"), Celda(Texto, "Importe €"), Celda(Texto, "ALTA")}));
}

void TestExportacion::dialogoCancelado()
{
    Base b;
    auto q = b.Consulta();
    db::DataSource fuente;
    fuente.setDataSet(q.get());
    TPresentadorPrueba p;
    // nullopt is the presenter's answer for a cancelled dialog.
    p.ResponderTexto(Tipo::Fichero, std::nullopt);

    TFormExportacionExcell exportacion;
    Vigia vigia;
    exportacion.VentanaProgreso()->installEventFilter(&vigia);
    exportacion.ExportarDataSource(&fuente);
    QVERIFY(!vigia.mostrada);
    // Nothing was fetched beyond the first chunk: the dataset was not touched.
    QVERIFY(!q->allFetched());
    QCOMPARE(q->recNo(), 0);
    QCOMPARE(p.llamadas.size(), 1);
}

void TestExportacion::falloDelEscritor()
{
    Base b;
    auto q = b.Consulta();
    db::DataSource fuente;
    fuente.setDataSet(q.get());
    q->moveBy(2);
    TPresentadorPrueba p;
    // The folder does not exist, so writing the file fails.
    p.ResponderTexto(Tipo::Fichero, QStringLiteral("/no/existe/carpeta/fichas.xls"));

    TFormExportacionExcell exportacion;
    // The XlsError leaves ExportarDataSource. The checks below show that controls, cursor, window
    // and file are still restored or absent afterwards.
    QVERIFY_THROWS_EXCEPTION(report::XlsError, exportacion.ExportarDataSource(&fuente));
    QVERIFY(!q->controlsDisabled());
    QCOMPARE(q->recNo(), 2);
    QVERIFY(!exportacion.VentanaProgreso()->isVisible());
    QVERIFY(!QFile::exists(QStringLiteral("/no/existe/carpeta/fichas.xls")));
}

// The window manager writes the caption beside its buttons: the progress
// window leaves room for "Exportación a Excel" whole.
void TestExportacion::progresoConSuTituloEntero()
{
    TFormExportacionExcell exportacion;
    QProgressDialog& progreso = *exportacion.VentanaProgreso();
    progreso.show();
    QVERIFY(QTest::qWaitForWindowExposed(&progreso));
    QFont negrita = QApplication::font();
    negrita.setBold(true);
    const QFontMetrics medida(negrita);
    // A rough allowance for four title-bar buttons, each the bold font's height plus 8 px; with a
    // 16 px font that is 4 × 24 = 96 px.
    const int botones = 4 * (medida.height() + 8);
    QVERIFY(progreso.width() >= medida.horizontalAdvance(progreso.windowTitle()) + botones);
    progreso.hide();
}

void TestExportacion::columnasDeLaRejilla_data()
{
    // Each line is tab-separated, starting with the field name, then a number and the title. Some
    // lines carry a fourth part.
    QTest::addColumn<QStringList>("lineas"); // the grid's column lines
    QTest::addColumn<QStringList>("titulos");
    QTest::addColumn<QJsonArray>("fila");

    QTest::newRow("the grid's order and titles")
        << QStringList{"NOMBRE\t30\tRazón social del cliente", "ID\t5\tNº"}
        << QStringList{"Razón social del cliente", "Nº"}
        << QJsonArray{Celda(Texto, "Muñoz Ibáñez, José"), Celda(Numero, 1)};
    // The key is hidden as a field, but the grid shows it.
    QTest::newRow("a hidden field the grid shows")
        << QStringList{"CLAVE\t8\tClave de acceso\tT", "IMPORTE\t10\tImporte"}
        << QStringList{"Clave de acceso", "Importe"}
        << QJsonArray{Celda(Texto, "secreta"), Celda(Numero, 1234.5)};
    // A line naming a field the dataset lacks is skipped, so only the FECHA column remains, under
    // the grid's title.
    QTest::newRow("a line of a field the list lacks")
        << QStringList{"NOEXISTE\t5\tFantasma", "FECHA\t10\tFecha Doc."}
        << QStringList{"Fecha Doc."} << QJsonArray{Celda(Fecha, FechaHora(2024, 2, 29))};
}

// The sheet holds what the list grid shows, not the dataset's field names.
void TestExportacion::columnasDeLaRejilla()
{
    QFETCH(QStringList, lineas);
    QFETCH(QStringList, titulos);
    QFETCH(QJsonArray, fila);
    Base b;
    auto q = b.Consulta(QStringLiteral("WHERE ID = 1"));
    db::DataSource fuente;
    fuente.setDataSet(q.get());
    QTemporaryDir dir;
    const QString ruta = dir.filePath(QStringLiteral("rejilla.xls"));
    TPresentadorPrueba p;
    p.ResponderTexto(Tipo::Fichero, ruta);
    // The grid lines replace the dataset's own order, labels and visibility for the sheet's
    // columns.
    ExportarExcel(&fuente, lineas);

    const QJsonArray filas = Leer(ruta).value("filas").toArray();
    QCOMPARE(filas.size(), 2);
    QJsonArray cabecera;
    for (const QString& t : titulos)
        cabecera.append(Celda(Texto, t));
    QCOMPARE(filas[0].toArray(), cabecera);
    QCOMPARE(filas[1].toArray(), fila);
}

void TestExportacion::progresoSoloTrasElegirElFichero_data()
{
    QTest::addColumn<bool>("elegido");
    QTest::newRow("file chosen") << true;
    QTest::newRow("dialog cancelled") << false;
}

// While the file dialog is open nothing may bring the progress window up
// over it: neither the window nor a timer of its own that would show it.
void TestExportacion::progresoSoloTrasElegirElFichero()
{
    QFETCH(bool, elegido);
    Base b;
    auto q = b.Consulta();
    db::DataSource fuente;
    fuente.setDataSet(q.get());
    QTemporaryDir dir;
    const QString ruta = dir.filePath(QStringLiteral("progreso.xls"));
    TPresentadorPrueba p;
    p.ResponderTexto(Tipo::Fichero, elegido ? std::optional<QString>(ruta) : std::nullopt);
    TFormExportacionExcell exportacion;
    bool vistaSobreElDialogo = false;
    QStringList temporizadores;
    // Runs inside the presenter's file-dialog call, while the dialog counts as open. processEvents
    // first lets any queued show act. Then it notes whether the progress window is visible and
    // lists every active QTimer child that could show it later.
    p.alLlamar = [&](const TPresentadorPrueba::Llamada&) {
        QCoreApplication::processEvents();
        QProgressDialog* progreso = exportacion.VentanaProgreso();
        vistaSobreElDialogo = progreso && progreso->isVisible();
        for (const QTimer* t : progreso ? progreso->findChildren<QTimer*>() : QList<QTimer*>()) {
            if (t->isActive())
                temporizadores << QString::number(t->interval());
        }
    };
    bool vistaAlAvanzar = false;
    QObject::connect(&exportacion, &TFormExportacionExcell::Avanzado,
                     [&] { vistaAlAvanzar = exportacion.VentanaProgreso()->isVisible(); });
    exportacion.ExportarDataSource(&fuente);
    QCOMPARE(p.llamadas.size(), 1);
    QVERIFY(!vistaSobreElDialogo);
    QCOMPARE(temporizadores, QStringList());
    // The window is up during the rows only when a file was chosen, and only then is the file
    // written.
    QCOMPARE(vistaAlAvanzar, elegido);
    QCOMPARE(QFileInfo::exists(ruta), elegido);
    // A deferred show would have run by now, so the last check also catches a window that appears
    // after the export returns. The window may also be gone.
    QCoreApplication::processEvents();
    QVERIFY(!exportacion.VentanaProgreso() || !exportacion.VentanaProgreso()->isVisible());
}

// Reading every row of a long list takes a while: the progress window is up
// and the busy cursor set before it starts, and the range follows the count.
void TestExportacion::progresoAntesDeLeerLasFilas()
{
    Base b;
    // The hook fires during the export on the first fetch past the first 7 rows. By then the
    // progress window must be visible and the wait cursor set.
    auto q = b.Consulta<ConsultaVigilada>();
    db::DataSource fuente;
    fuente.setDataSet(q.get());
    QVERIFY(!q->allFetched());
    QTemporaryDir dir;
    TPresentadorPrueba p;
    p.ResponderTexto(Tipo::Fichero, dir.filePath(QStringLiteral("largo.xls")));
    TFormExportacionExcell exportacion;
    bool leyendo = false, visible = false, espera = false;
    q->alLeerMas = [&] {
        leyendo = true;
        visible = exportacion.VentanaProgreso()->isVisible();
        espera = QGuiApplication::overrideCursor() &&
                 QGuiApplication::overrideCursor()->shape() == Qt::WaitCursor;
    };
    int maximo = -1;
    QObject::connect(&exportacion, &TFormExportacionExcell::Avanzado,
                     [&] { maximo = exportacion.VentanaProgreso()->maximum(); });
    exportacion.ExportarDataSource(&fuente);
    QVERIFY(leyendo);
    QVERIFY(visible);
    QVERIFY(espera);
    // The maximum is the full 40 rows, which are known only once the rest of the result has been
    // read.
    QCOMPARE(maximo, Base::Filas);
    // The override cursor has been removed again once the export returns.
    QVERIFY(!QGuiApplication::overrideCursor());
}

void TestExportacion::masFilasDeLasQueCabenSeRechazanAntesDeLeer_data()
{
    QTest::addColumn<int>("filas");     // of the result; the sheet adds its title row
    QTest::addColumn<bool>("contable"); // whether the statement's count tells
    // MaxRows - 1 result rows plus the title row fill the sheet exactly. MaxRows rows is one too
    // many.
    QTest::newRow("as many as the sheet holds") << report::XlsWriter::MaxRows - 1 << true;
    QTest::newRow("one more than the sheet holds") << report::XlsWriter::MaxRows << true;
    // The DISTINCT statement below is the case whose count is known only by reading.
    QTest::newRow("one more, no count before reading") << report::XlsWriter::MaxRows << false;
}

// A result that a .xls sheet cannot hold is refused before the file dialog
// and before its rows are read (over a server, reading them all takes long),
// when its statement can count it; one whose count is known only by reading
// is refused after the dialog and the reading; no file is written. One that
// fits is still read whole and exported.
void TestExportacion::masFilasDeLasQueCabenSeRechazanAntesDeLeer()
{
    QFETCH(int, filas);
    QFETCH(bool, contable);
    Base b;
    // Adds the rows with IDs Filas + 1 to `filas`, each with only ID and NOMBRE set, so the table
    // holds exactly `filas` rows. For filas = MaxRows the inserted IDs are 41 to MaxRows.
    b.base->executeImmediate(QStringLiteral("EXECUTE BLOCK AS DECLARE I INTEGER = %1; BEGIN "
                                            "WHILE (::I <= %2) DO BEGIN "
                                            "INSERT INTO FICHAS (ID, NOMBRE) VALUES (::I, \"x\"); "
                                            "I = ::I + 1; END END")
                                 .arg(Base::Filas + 1)
                                 .arg(filas));
    b.base->transaction().commit();
    auto q = b.Consulta<ConsultaContada>();
    // Chunks of 1000 rows. The query is then closed and reopened so that `leidas` counts only from
    // this fresh open.
    q->setBufferChunks(1000);
    q->close();
    if (!contable)
        q->setSql(QStringList{"SELECT DISTINCT ID, NOMBRE, CLAVE, FECHA, IMPORTE, ALTA",
                              "FROM FICHAS", "ORDER BY ID"});
    q->leidas = 0;
    q->open();
    // The rows that open() alone read, at most one chunk.
    const int primerBloque = q->leidas;
    QVERIFY(primerBloque <= 1000);
    db::DataSource fuente;
    fuente.setDataSet(q.get());
    QTemporaryDir dir;
    const QString ruta = dir.filePath(QStringLiteral("grande.xls"));
    TPresentadorPrueba p;
    p.ResponderTexto(Tipo::Fichero, ruta);
    TFormExportacionExcell exportacion;
    // A result that fits goes through one dialog and is read exactly once. `leidas` equals `filas`
    // because it was reset before open, and the sheet gets one more row, the title.
    if (filas < report::XlsWriter::MaxRows) {
        exportacion.ExportarDataSource(&fuente);
        QCOMPARE(p.De(Tipo::Fichero).size(), 1);
        QCOMPARE(q->leidas, filas);
        QCOMPARE(FilasDeLaHoja(ruta), filas + 1);
        return;
    }
    // Any larger result must end in XlsError; returning normally fails the test.
    try {
        exportacion.ExportarDataSource(&fuente);
        QFAIL("exported");
    } catch (const report::XlsError& e) {
        QCOMPARE(e.message(), QStringLiteral("La hoja no admite más de 65536 filas, el máximo de "
                                             "un fichero de Excel 97-2003 (.xls)."));
    }
    // A countable result is refused before the dialog, with no call. The DISTINCT one is refused
    // after it, with one call.
    QCOMPARE(p.De(Tipo::Fichero).size(), contable ? 0 : 1);
    if (contable)
        QVERIFY2(q->leidas - primerBloque <= 1000, qPrintable(QString::number(q->leidas)));
    QVERIFY(!QFileInfo::exists(ruta));
    QVERIFY(!q->controlsDisabled());
    QVERIFY(!exportacion.VentanaProgreso() || !exportacion.VentanaProgreso()->isVisible());
}

QTEST_MAIN(TestExportacion)
#include "tst_exportacion.moc"
