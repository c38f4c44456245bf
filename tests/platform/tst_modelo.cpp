/*
 * Checks the item model that shows datasets in grids and the field link used by editors. A
 * MemoryDataSet or a database Query is set on a DataSource, and the source is set on a
 * DataSetModel or a FieldLink. The tests then drive the dataset while signal spies watch what the
 * source and model report. filasBajoDemanda uses a temporary database held in base_, which cleanup
 * drops after each test; the other tests work in memory with the three rows from llenar.
 */
#include "BaseTemporal.h"

#include <QSignalSpy>
#include <QTableView>
#include <QTest>
#include <db/DataSetModel.h>
#include <db/DataSource.h>
#include <db/MemoryDataSet.h>
#include <db/Query.h>
#include <db/Statement.h>

namespace {

// Rows put in the table by filasBajoDemanda. The count is far above the 100 a chunk reads and the
// 1000 a visible grid may pull in, so a partial read can be told from a full one.
constexpr int kFilas = 100000;

// Rows `primera` to `ultima`; the cursor ends on the first.
void anadirFilas(db::MemoryDataSet& m, int primera, int ultima)
{
    // The dataset must be open with ID, NOMBRE and PRECIO fields. PRECIO is i + 0.5, so rows 1 to
    // 3 hold 1.5, 2.5 and 3.5.
    for (int i = primera; i <= ultima; ++i) {
        m.append();
        m.fieldByName(QStringLiteral("ID")).setValue(i);
        m.fieldByName(QStringLiteral("NOMBRE")).setValue(QStringLiteral("fila %1").arg(i));
        m.fieldByName(QStringLiteral("PRECIO")).setValue(i + 0.5);
        m.post();
    }
    // Back to the first row, which the tests take as the starting current row.
    m.first();
}

// Three rows in memory; PRECIO is a double, OCULTO is not shown.
void llenar(db::MemoryDataSet& m)
{
    // There are four fields but three columns, because OCULTO is hidden. NOMBRE's label becomes
    // its header, while PRECIO, which has no label, is headed by its name.
    m.addField(QStringLiteral("ID"), db::FieldType::Integer);
    m.addField(QStringLiteral("NOMBRE"), db::FieldType::String, 20)
        .setDisplayLabel(QStringLiteral("Nombre"));
    m.addField(QStringLiteral("PRECIO"), db::FieldType::Double);
    m.addField(QStringLiteral("OCULTO"), db::FieldType::Integer).setVisible(false);
    m.open();
    anadirFilas(m, 1, 3);
}

// Display text of every row in one column, in row order. During an insert it includes the row
// being inserted.
QStringList columna(const db::DataSetModel& modelo, int col)
{
    QStringList textos;
    for (int row = 0; row < modelo.rowCount(); ++row)
        textos.append(modelo.data(modelo.index(row, col)).toString());
    return textos;
}

} // namespace

class TstModelo : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanup();

    void filasBajoDemanda();
    void datosDelModelo();
    void fechaCeroEnBlanco_data();
    void fechaCeroEnBlanco();
    void desactivarControles_data();
    void desactivarControles();
    void enlaceEdita_data();
    void enlaceEdita();
    void enlaceEscribeAlGrabar_data();
    void enlaceEscribeAlGrabar();

private:
    // Database for the current test only; cleanup resets it.
    std::unique_ptr<BaseTemporal> base_;
};

void TstModelo::initTestCase()
{
    prueba::PrepararProceso();
}

void TstModelo::cleanup()
{
    base_.reset();
}

void TstModelo::filasBajoDemanda()
{
    base_ = std::make_unique<BaseTemporal>(
        QStringList{QStringLiteral("CREATE TABLE NUMEROS (ID INTEGER NOT NULL PRIMARY KEY, "
                                   "NOMBRE VARCHAR(20))")});
    db::Database& db = base_->db();
    {
        db::Statement relleno(db);
        relleno.setParamCheck(false); // the block's own variables carry colons
        relleno.setSql(
            QStringLiteral("EXECUTE BLOCK AS DECLARE I INTEGER = 0; BEGIN "
                           "WHILE (I < %1) DO BEGIN I = I + 1; "
                           "INSERT INTO NUMEROS (ID, NOMBRE) VALUES (:I, 'fila ' || :I); "
                           "END END")
                .arg(kFilas));
        // The block inserts kFilas rows with IDs 1 to kFilas and names "fila 1" onward.
        relleno.execute();
    }
    db.transaction().commit();

    db::Query q;
    q.setDatabase(&db);
    q.setSql(QStringLiteral("SELECT ID, NOMBRE FROM NUMEROS ORDER BY ID"));
    // Rows are read in chunks of 100. Opening reads one chunk and each fetchMore reads one more,
    // which gives the 100 and then 200 checked below.
    q.setBufferChunks(100);
    db::DataSource fuente;
    fuente.setDataSet(&q);
    db::DataSetModel modelo;
    modelo.setDataSource(&fuente);
    q.open();

    QCOMPARE(q.recordCount(), 100);
    QVERIFY(!q.allFetched());
    QCOMPARE(modelo.rowCount(), 100);
    QCOMPARE(modelo.columnCount(), 2);
    QVERIFY(modelo.canFetchMore({}));

    // fetchMore reports its new rows in one rowsInserted, with first 100 and last 199, both
    // inclusive.
    QSignalSpy insertadas(&modelo, &QAbstractItemModel::rowsInserted);
    modelo.fetchMore({});
    QCOMPARE(q.recordCount(), 200);
    QCOMPARE(modelo.rowCount(), 200);
    QCOMPARE(insertadas.size(), 1);
    QCOMPARE(insertadas[0][1].toInt(), 100);
    QCOMPARE(insertadas[0][2].toInt(), 199);
    // IDs start at 1 and the query orders by ID, so row 150 is "fila 151".
    QCOMPARE(modelo.data(modelo.index(150, 1)).toString(), QStringLiteral("fila 151"));

    // A grid asks for what fills its screen, not for the whole table.
    QTableView vista;
    vista.resize(400, 300);
    vista.setModel(&modelo);
    vista.show();
    QVERIFY(QTest::qWaitForWindowExposed(&vista));
    QCoreApplication::processEvents();
    // On failure the message shows how many rows were read.
    QVERIFY2(q.recordCount() <= 1000, qPrintable(QString::number(q.recordCount())));
    QVERIFY(modelo.canFetchMore({}));

    // last() reads the rest. The model grows to all kFilas rows, has nothing more to fetch, and
    // its current row follows the cursor to the last index.
    q.last();
    QCOMPARE(q.recordCount(), kFilas);
    QCOMPARE(modelo.rowCount(), kFilas);
    QVERIFY(!modelo.canFetchMore({}));
    QCOMPARE(modelo.currentRow(), kFilas - 1);
}

void TstModelo::datosDelModelo()
{
    db::MemoryDataSet m;
    llenar(m);
    db::DataSource fuente;
    fuente.setDataSet(&m);
    db::DataSetModel modelo;
    modelo.setDataSource(&fuente);

    QCOMPARE(modelo.rowCount(), 3);
    QCOMPARE(modelo.columnCount(), 3);
    QCOMPARE(modelo.headerData(1, Qt::Horizontal).toString(), QStringLiteral("Nombre"));
    QCOMPARE(modelo.headerData(2, Qt::Horizontal).toString(), QStringLiteral("PRECIO"));
    // PRECIO shows with a comma as decimal mark and is right-aligned.
    QCOMPARE(columna(modelo, 2), (QStringList{"1,5", "2,5", "3,5"}));
    QCOMPARE(modelo.data(modelo.index(0, 2), Qt::TextAlignmentRole).toInt(),
             int(Qt::AlignRight | Qt::AlignVCenter));

    QSignalSpy actual(&modelo, &db::DataSetModel::currentRowChanged);
    // Moving the cursor emits currentRowChanged once, with the new row.
    m.next();
    QCOMPARE(modelo.currentRow(), 1);
    QCOMPARE(actual.size(), 1);
    QCOMPARE(actual[0][0].toInt(), 1);

    // The row being inserted shows where it goes, with what is typed so far.
    m.insert();
    m.fieldByName(QStringLiteral("NOMBRE")).setValue(QStringLiteral("nueva"));
    QCOMPARE(modelo.rowCount(), 4);
    // The new row appears at the cursor's place, row 1, pushing "fila 2" down; cancel removes it
    // again.
    QCOMPARE(modelo.currentRow(), 1);
    QCOMPARE(columna(modelo, 1), (QStringList{"fila 1", "nueva", "fila 2", "fila 3"}));
    m.cancel();
    QCOMPARE(modelo.rowCount(), 3);
    QCOMPARE(columna(modelo, 1), (QStringList{"fila 1", "fila 2", "fila 3"}));

    // Once the dataset is closed, the model has no rows or columns.
    m.close();
    QCOMPARE(modelo.rowCount(), 0);
    QCOMPARE(modelo.columnCount(), 0);
}

void TstModelo::fechaCeroEnBlanco_data()
{
    QTest::addColumn<QVariant>("valor");
    QTest::addColumn<QString>("enRejilla");
    QTest::addColumn<QString>("texto"); // what the field itself gives listings
    // The zero date is blanked in the grid only at midnight; with a time it shows in full. Other
    // midnight values show the date alone, as the next day does, and other times show with
    // seconds. The field's own text keeps every value.
    const QDate cero(1899, 12, 30);
    QTest::newRow("fecha cero") << QVariant(QDateTime(cero, QTime(0, 0))) << ""
                                << "30/12/1899";
    QTest::newRow("fecha cero con hora")
        << QVariant(QDateTime(cero, QTime(10, 5, 1))) << "30/12/1899 10:05:01"
        << "30/12/1899 10:05:01";
    QTest::newRow("día siguiente")
        << QVariant(QDateTime(QDate(1899, 12, 31), QTime(0, 0))) << "31/12/1899"
        << "31/12/1899";
    QTest::newRow("fecha") << QVariant(QDateTime(QDate(2024, 3, 1), QTime(9, 30)))
                           << "01/03/2024 09:30:00"
                           << "01/03/2024 09:30:00";
    QTest::newRow("nula") << QVariant() << ""
                          << "";
}

// The zero date stands for none: a grid shows it blank, the field keeps it.
void TstModelo::fechaCeroEnBlanco()
{
    QFETCH(QVariant, valor);
    QFETCH(QString, enRejilla);
    QFETCH(QString, texto);
    db::MemoryDataSet m;
    m.addField(QStringLiteral("FECHA"), db::FieldType::DateTime);
    m.open();
    m.append();
    m.fieldByName(QStringLiteral("FECHA")).setValue(valor);
    m.post();
    db::DataSource fuente;
    fuente.setDataSet(&m);
    db::DataSetModel modelo;
    modelo.setDataSource(&fuente);
    QCOMPARE(modelo.data(modelo.index(0, 0)).toString(), enRejilla);
    const db::Field& campo = m.fieldByName(QStringLiteral("FECHA"));
    QCOMPARE(campo.value(), valor);
    QCOMPARE(campo.displayText(), texto);
    QCOMPARE(campo.asString(), texto);
}

void TstModelo::desactivarControles_data()
{
    // veces is the number of nested disableControls calls and reinicios the expected count of
    // dataSetChanged and modelReset. desplazamientos is the count of scrolled and
    // currentRowChanged, and filas the rows shown after the last enableControls.
    QTest::addColumn<int>("veces");
    QTest::addColumn<QString>("paso");
    QTest::addColumn<int>("reinicios");
    QTest::addColumn<int>("desplazamientos");
    QTest::addColumn<int>("filas");

    // Edits, an append and a return to the first row while disabled give one reset and no scroll,
    // and the append makes 4 rows.
    QTest::newRow("cambios") << 1 << "cambios" << 1 << 0 << 4;
    // When nothing is done, nothing is reported.
    QTest::newRow("sin cambios") << 1 << "" << 0 << 0 << 3;
    QTest::newRow("anidado") << 2 << "cambios" << 1 << 0 << 4;
    // A plain move is reported as one reset and one scroll.
    QTest::newRow("movimiento") << 1 << "siguiente" << 1 << 1 << 3;
    QTest::newRow("movimiento anidado") << 2 << "siguiente" << 1 << 1 << 3;
    // Next followed by prior ends on the same row, so there is a reset but no scroll.
    QTest::newRow("ida y vuelta") << 1 << "ida y vuelta" << 1 << 0 << 3;
    // The first row of the reopened rows is another record at the same row
    // number; then the same record read again.
    QTest::newRow("reapertura en otro registro") << 1 << "reabrir desde 2" << 1 << 1 << 2;
    QTest::newRow("reapertura en el mismo registro") << 1 << "reabrir desde 1" << 1 << 0 << 3;
}

void TstModelo::desactivarControles()
{
    QFETCH(int, veces);
    QFETCH(QString, paso);
    QFETCH(int, reinicios);
    QFETCH(int, desplazamientos);
    QFETCH(int, filas);

    db::MemoryDataSet m;
    llenar(m);
    db::DataSource fuente;
    fuente.setDataSet(&m);
    db::DataSetModel modelo;
    modelo.setDataSource(&fuente);
    QSignalSpy cambiado(&fuente, &db::DataSource::dataSetChanged);
    QSignalSpy desplazado(&fuente, &db::DataSource::scrolled);
    QSignalSpy registro(&fuente, &db::DataSource::recordChanged);
    QSignalSpy estado(&fuente, &db::DataSource::stateChanged);
    QSignalSpy reiniciado(&modelo, &QAbstractItemModel::modelReset);
    QSignalSpy filaModelo(&modelo, &db::DataSetModel::currentRowChanged);

    // Disabled twice in the nested rows, so only the last enable may report.
    for (int i = 0; i < veces; ++i)
        m.disableControls();
    if (paso == QLatin1String("cambios")) {
        m.next();
        m.edit();
        m.fieldByName(QStringLiteral("NOMBRE")).setValue(QStringLiteral("cambiada"));
        m.post();
        m.append();
        m.fieldByName(QStringLiteral("ID")).setValue(4);
        m.post();
        m.first();
    } else if (paso == QLatin1String("siguiente")) {
        m.next();
    } else if (paso == QLatin1String("ida y vuelta")) {
        m.next();
        m.prior();
    } else if (paso.startsWith(QLatin1String("reabrir desde "))) {
        m.close();
        m.open();
        // The last word of paso is the first ID added: "reabrir desde 2" adds rows 2 and 3,
        // leaving 2 rows.
        anadirFilas(m, paso.section(QLatin1Char(' '), -1).toInt(), 3);
    }
    for (int i = 0; i < veces; ++i) {
        // Checked before each enable, so nothing may be reported while any disable is still
        // pending, even after the inner enable of a nested pair.
        QCOMPARE(cambiado.size(), 0);
        QCOMPARE(desplazado.size(), 0);
        m.enableControls();
    }

    QCOMPARE(cambiado.size(), reinicios);
    QCOMPARE(reiniciado.size(), reinicios);
    QCOMPARE(desplazado.size(), desplazamientos);
    // recordChanged is never emitted for these changes, and stateChanged fires at most once per
    // reset.
    QCOMPARE(registro.size(), 0);
    QVERIFY(estado.size() <= reinicios);
    QCOMPARE(modelo.rowCount(), filas);
    if (paso == QLatin1String("cambios"))
        QCOMPARE(columna(modelo, 1).at(1), QStringLiteral("cambiada"));
    // Told of the move, a view follows to the row the dataset stands on.
    QCOMPARE(filaModelo.size(), desplazamientos);
    if (desplazamientos > 0)
        QCOMPARE(filaModelo.constLast().at(0).toInt(), m.recNo());
}

void TstModelo::enlaceEdita_data()
{
    QTest::addColumn<bool>("autoEdit");
    QTest::addColumn<bool>("soloLectura");
    QTest::addColumn<bool>("edita");

    QTest::newRow("con autoEdit") << true << false << true;
    QTest::newRow("sin autoEdit") << false << false << false;
    QTest::newRow("campo de sólo lectura") << true << true << false;
}

void TstModelo::enlaceEdita()
{
    QFETCH(bool, autoEdit);
    QFETCH(bool, soloLectura);
    QFETCH(bool, edita);

    db::MemoryDataSet m;
    llenar(m);
    m.fieldByName(QStringLiteral("NOMBRE")).setReadOnly(soloLectura);
    db::DataSource fuente;
    fuente.setAutoEdit(autoEdit);
    fuente.setDataSet(&m);
    db::FieldLink enlace;
    enlace.setDataSource(&fuente);
    // Lower-case "nombre" finds NOMBRE, so the field lookup ignores case.
    enlace.setFieldName(QStringLiteral("nombre"));
    QCOMPARE(enlace.field(), m.findField(QStringLiteral("NOMBRE")));
    QSignalSpy edicion(&enlace, &db::FieldLink::editingChanged);

    // edit() puts the dataset in Edit only when the source has autoEdit and the field is writable,
    // and returns whether it did. editingChanged fires only in that case.
    QCOMPARE(enlace.edit(), edita);
    QCOMPARE(enlace.isEditing(), edita);
    QCOMPARE(m.state(), edita ? db::DataSetState::Edit : db::DataSetState::Browse);
    QCOMPARE(edicion.isEmpty(), !edita);
}

void TstModelo::enlaceEscribeAlGrabar_data()
{
    QTest::addColumn<QString>("paso");
    QTest::addColumn<bool>("marcado");
    QTest::addColumn<QString>("grabado");

    QTest::newRow("al grabar") << "post" << true << "escrito";
    QTest::newRow("al mover el cursor") << "next" << true << "escrito";
    QTest::newRow("sin cambios en el editor") << "post" << false << "fila 1";
}

void TstModelo::enlaceEscribeAlGrabar()
{
    QFETCH(QString, paso);
    QFETCH(bool, marcado);
    QFETCH(QString, grabado);

    db::MemoryDataSet m;
    llenar(m);
    db::DataSource fuente;
    fuente.setDataSet(&m);
    db::FieldLink enlace;
    enlace.setDataSource(&fuente);
    enlace.setFieldName(QStringLiteral("NOMBRE"));
    int escrituras = 0;
    // updateData is the link's hook for writing its editor into the field. Here it counts its
    // calls and writes "escrito".
    enlace.updateData = [&](db::Field& campo) {
        ++escrituras;
        campo.setValue(QStringLiteral("escrito"));
    };

    QVERIFY(enlace.edit());
    // Only a link marked modified writes. Unmarked, neither post nor next calls updateData, and
    // row 1 keeps "fila 1".
    if (marcado)
        enlace.setModified();
    if (paso == QLatin1String("post"))
        m.post();
    else
        m.next();

    QCOMPARE(escrituras, marcado ? 1 : 0);
    // Moving with next also posts the edit, as the Browse state shows.
    QCOMPARE(m.state(), db::DataSetState::Browse);
    // The modified mark is cleared either way.
    QVERIFY(!enlace.isModified());
    // Back to row 1 to read what was stored, since next moved the cursor.
    m.first();
    QCOMPARE(m.fieldByName(QStringLiteral("NOMBRE")).asString(), grabado);
}

// QTEST_MAIN creates a full application, which the QTableView in filasBajoDemanda needs.
QTEST_MAIN(TstModelo)
#include "tst_modelo.moc"
