/*
 * Tests the dataset classes on a temporary database that init creates and llenar fills before each
 * test function, with five CLIENTES, three PROVINCIAS and a generator at 41. db::Query covers
 * read-only navigation, SQL kept as editable lines, parameters and execSql. The Clientes subclass
 * of db::EditableDataSet covers the order of events and write statements, required and oversized
 * fields, locate, lookup, bookmarks, calculated and lookup fields, key changes, generators and
 * refreshing a record. db::MemoryDataSet covers rows held only in memory and the round trip of
 * every kind of QVariant. Written results are checked through contenido on a second connection
 * after a commit, so only what reached the table counts.
 */
#include "BaseTemporal.h"

#include <QDateTime>
#include <QTest>
#include <algorithm>
#include <db/EditableDataSet.h>
#include <db/MemoryDataSet.h>
#include <db/Query.h>

namespace {

const QStringList kTablas = {
    QStringLiteral("CREATE TABLE CLIENTES (ID INTEGER NOT NULL PRIMARY KEY, NOMBRE VARCHAR(10), "
                   "CIUDAD VARCHAR(20), PROVINCIA INTEGER, IMPORTE DOUBLE PRECISION)"),
    QStringLiteral("CREATE TABLE PROVINCIAS (ID INTEGER NOT NULL PRIMARY KEY, "
                   "NOMBRE VARCHAR(20))"),
    QStringLiteral("CREATE GENERATOR GEN_CLIENTES"),
};

// The contenido text for the rows as llenar leaves them, which is the expected result whenever
// nothing was written.
const QString kTodos = QStringLiteral("1=Ana,2=Pérez,3=Luis,4=Íñigo,5=Zoe");

void llenar(db::Database& db)
{
    // Zoe's province 99 has no row in PROVINCIAS, so her lookup field stays null in
    // camposDeBusqueda.
    const QList<QVariantList> clientes = {
        {1, "Ana", "Madrid", 28, 10.0},  {2, "Pérez", "Sevilla", 41, 20.0},
        {3, "Luis", "Madrid", 28, 30.0}, {4, "Íñigo", "Bilbao", 48, 40.0},
        {5, "Zoe", "Sevilla", 99, 50.0},
    };
    for (const QVariantList& c : clientes) {
        Ejecutar(db,
                 QStringLiteral("INSERT INTO CLIENTES (ID, NOMBRE, CIUDAD, PROVINCIA, IMPORTE) "
                                "VALUES (:ID, :NOMBRE, :CIUDAD, :PROVINCIA, :IMPORTE)"),
                 {{"ID", c[0]},
                  {"NOMBRE", c[1]},
                  {"CIUDAD", c[2]},
                  {"PROVINCIA", c[3]},
                  {"IMPORTE", c[4]}});
    }
    // Province 48 is named Bizkaia while its client's city is Bilbao, so a lookup result cannot be
    // mistaken for the city column.
    for (const auto& [id, nombre] : {std::pair{28, "Madrid"}, {41, "Sevilla"}, {48, "Bizkaia"}})
        Ejecutar(db, QStringLiteral("INSERT INTO PROVINCIAS (ID, NOMBRE) VALUES (:ID, :N)"),
                 {{"ID", id}, {"N", QString::fromUtf8(nombre)}});
    // With the generator at 41, the first value taken on insert in generador is 42.
    Ejecutar(db, QStringLiteral("SET GENERATOR GEN_CLIENTES TO 41"));
    // Committed so that a second connection sees the rows and each test starts with nothing
    // pending.
    db.transaction().commit();
}

// "ID=NOMBRE" of every row, in key order, as a second attachment sees them.
QString contenido(db::Database& db)
{
    QStringList filas;
    for (const QVariantList& fila :
         Filas(db, QStringLiteral("SELECT ID, NOMBRE FROM CLIENTES ORDER BY ID")))
        filas.append(fila[0].toString() + QLatin1Char('=') + fila[1].toString());
    return filas.join(QLatin1Char(','));
}

// The IDs of a dataset from its first row to its last, the classic way.
QList<int> ids(db::DataSet& ds)
{
    QList<int> lista;
    // Starts from first(), so the current position does not matter; on an empty dataset eof is
    // already true and the list stays empty.
    for (ds.first(); !ds.eof(); ds.next())
        lista.append(ds.fieldByName(QStringLiteral("ID")).asInteger());
    return lista;
}

// An editable dataset over CLIENTES that records its events and the
// statements it runs, as a program's own dataset class would override them.
class Clientes : public db::EditableDataSet
{
public:
    explicit Clientes(db::Database& db)
    {
        setDatabase(&db);
        // The SQL is given as a list of lines, which callers can later change one by one through
        // the dataset's line accessors.
        setSelectSql({QStringLiteral("SELECT ID, NOMBRE, CIUDAD, PROVINCIA, IMPORTE"),
                      QStringLiteral("FROM CLIENTES ORDER BY ID")});
        setInsertSql({QStringLiteral("INSERT INTO CLIENTES (ID, NOMBRE, CIUDAD, PROVINCIA, "
                                     "IMPORTE) VALUES (:ID, :NOMBRE, :CIUDAD, :PROVINCIA, "
                                     ":IMPORTE)")});
        // The WHERE uses :OLD_ID, the key before the edit, so a change of key (2 to 20 in
        // sentenciasDeEscritura) still finds the row.
        setModifySql({QStringLiteral("UPDATE CLIENTES SET ID = :ID, NOMBRE = :NOMBRE, "
                                     "CIUDAD = :CIUDAD, PROVINCIA = :PROVINCIA, "
                                     "IMPORTE = :IMPORTE"),
                      QStringLiteral("WHERE ID = :OLD_ID")});
        setDeleteSql({QStringLiteral("DELETE FROM CLIENTES WHERE ID = :OLD_ID")});
        // The refresh looks the row up by its current :ID.
        setRefreshSql({QStringLiteral("SELECT ID, NOMBRE, CIUDAD, PROVINCIA, IMPORTE "
                                      "FROM CLIENTES WHERE ID = :ID")});
        // Each handler member is paired with its name; the loop below sets every one of them to
        // log that name into registro.
        const std::pair<Handler*, const char*> eventos[] = {
            {&beforeInsert, "beforeInsert"}, {&afterInsert, "afterInsert"},
            {&beforeEdit, "beforeEdit"},     {&afterEdit, "afterEdit"},
            {&beforePost, "beforePost"},     {&afterPost, "afterPost"},
            {&beforeCancel, "beforeCancel"}, {&afterCancel, "afterCancel"},
            {&beforeDelete, "beforeDelete"}, {&afterDelete, "afterDelete"},
            {&beforeScroll, "beforeScroll"}, {&afterScroll, "afterScroll"},
            {&onNewRecord, "onNewRecord"},
        };
        for (const auto& [handler, nombre] : eventos) {
            const QString texto = QString::fromLatin1(nombre);
            *handler = [this, texto](db::DataSet&) { registro.append(texto); };
        }
    }

    db::Field& campo(const QString& nombre) { return fieldByName(nombre); }

    QStringList registro;

protected:
    // "sentencia" is logged before the base call, so its place between beforePost and afterPost
    // shows when the write statement runs. inserting is passed on unchanged.
    void internalPost(const db::Record& record, const db::Record* old, bool inserting) override
    {
        registro.append(QStringLiteral("sentencia"));
        EditableDataSet::internalPost(record, old, inserting);
    }
    void internalDelete(const db::Record& record) override
    {
        // Same marker for deletes, placed between beforeDelete and afterDelete.
        registro.append(QStringLiteral("sentencia"));
        EditableDataSet::internalDelete(record);
    }
};

// The same QVariant: type, null state and value; a null text or byte array is
// not an empty one.
bool mismoValor(const QVariant& a, const QVariant& b)
{
    // Comparing the type first makes a value that comes back as another type fail, even where ==
    // alone would accept it.
    if (a.typeId() != b.typeId() || a.isValid() != b.isValid() || a.isNull() != b.isNull())
        return false;
    // QString() == QString("") is true, so a null text and an empty one are told apart here, and
    // the same is done for byte arrays below.
    if (a.typeId() == QMetaType::QString && a.toString().isNull() != b.toString().isNull())
        return false;
    if (a.typeId() == QMetaType::QByteArray && a.toByteArray().isNull() != b.toByteArray().isNull())
        return false;
    return a == b;
}

QByteArray describir(const QVariant& v)
{
    const QString texto = v.toString();
    // Type name, or "(none)" for an invalid variant, then a null marker and at most 40 characters
    // of text; a 70,000-character string shows 40 x's followed by "...".
    return QByteArray(v.typeName() ? v.typeName() : "(none)") + (v.isNull() ? " null " : " ") +
           (texto.size() > 40 ? texto.left(40).toUtf8() + "..." : texto.toUtf8());
}

// Each argument is evaluated once into a copy, and do/while(false) makes the macro a single
// statement after an if.
#define COMPARAR_VALOR(real, esperado)                                                             \
    do {                                                                                           \
        const QVariant r_ = (real);                                                                \
        const QVariant e_ = (esperado);                                                            \
        QVERIFY2(mismoValor(r_, e_), describir(r_) + " instead of " + describir(e_));              \
    } while (false)

QByteArray bytesDePrueba(int tamano)
{
    // Qt::Uninitialized skips the fill because the loop writes every byte.
    QByteArray bytes(tamano, Qt::Uninitialized);
    char* p = bytes.data();
    for (int i = 0; i < tamano; ++i)
        p[i] = static_cast<char>((i % 251) * 7 % 251); // zeros among them
    return bytes;
}

} // namespace

class TstConjuntos : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void ordenDeEventos_data();
    void ordenDeEventos();
    void campoObligatorio_data();
    void campoObligatorio();
    void valorQueNoCabe_data();
    void valorQueNoCabe();
    void navegacion_data();
    void navegacion();
    void recorrido_data();
    void recorrido();
    void localizar_data();
    void localizar();
    void buscarSinMover();
    void marcadores();
    void camposCalculados();
    void camposDeBusqueda();

    void sqlEnLineas();
    void parametrosConservados();
    void execSqlFilasAfectadas();

    void sentenciasDeEscritura_data();
    void sentenciasDeEscritura();
    void generador();
    void nuevoRegistroQueFalla();
    void refrescarRegistro();

    void memoria();
    void valoresGuardados_data();
    void valoresGuardados();
    void valoresLeidos_data();
    void valoresLeidos();
    void usoIndebido_data();
    void usoIndebido();

private:
    db::Database& db() { return base_->db(); }
    // Each call opens a new connection, which sees only committed data.
    std::unique_ptr<db::Database> otra() { return base_->otraConexion(); }

    std::unique_ptr<BaseTemporal> base_;
};

void TstConjuntos::initTestCase()
{
    SALTAR_SIN_SERVIDOR();
    prueba::PrepararProceso();
}

void TstConjuntos::init()
{
    // Each test function gets a freshly created and filled database, which cleanup destroys.
    base_ = std::make_unique<BaseTemporal>(kTablas);
    llenar(db());
}

void TstConjuntos::cleanup()
{
    base_.reset();
}

void TstConjuntos::ordenDeEventos_data()
{
    QTest::addColumn<QString>("antes");
    QTest::addColumn<QString>("paso");
    QTest::addColumn<QStringList>("eventos");
    QTest::addColumn<QString>("grabado");

    // Insert and append share this order: beforeInsert, then the scroll to the new row,
    // onNewRecord, afterInsert and afterScroll.
    const QStringList alta = {"beforeInsert", "beforeScroll", "onNewRecord", "afterInsert",
                              "afterScroll"};
    const QStringList grabar = {"beforePost", "sentencia", "afterPost"};
    const QStringList cancelar = {"beforeCancel", "afterCancel"};
    const QStringList mover = {"beforeScroll", "afterScroll"};
    // kTodos with row 1 renamed, the result of a posted edit.
    const QString cambiado = QStringLiteral("1=Cambiado,2=Pérez,3=Luis,4=Íñigo,5=Zoe");

    QTest::newRow("insertar") << ""
                              << "insert" << alta << kTodos;
    QTest::newRow("añadir al final") << ""
                                     << "append" << alta << kTodos;
    QTest::newRow("editar") << ""
                            << "edit" << QStringList{"beforeEdit", "afterEdit"} << kTodos;
    QTest::newRow("grabar un alta") << "insert"
                                    << "post" << grabar << kTodos + ",6=Nuevo";
    QTest::newRow("grabar una edición") << "edit"
                                        << "post" << grabar << cambiado;
    QTest::newRow("borrar") << ""
                            << "delete"
                            << QStringList{"beforeDelete", "beforeScroll", "sentencia",
                                           "afterDelete", "afterScroll"}
                            << QStringLiteral("2=Pérez,3=Luis,4=Íñigo,5=Zoe");
    // Deleting during an insert only cancels the new row: cancel events, no statement, and the row
    // count is unchanged (checked below).
    QTest::newRow("borrar durante un alta cancela") << "insert"
                                                    << "delete" << cancelar << kTodos;
    // Moving away from an edit with changes posts it first, then scrolls.
    QTest::newRow("mover graba la edición modificada") << "edit"
                                                       << "next" << grabar + mover << cambiado;
    // "sin valores" means nothing was set; moving then cancels the insert or edit instead of
    // posting it.
    QTest::newRow("mover cancela el alta sin modificar") << "insert sin valores"
                                                         << "next" << cancelar + mover << kTodos;
    QTest::newRow("mover cancela la edición sin modificar") << "edit sin valores"
                                                            << "next" << cancelar + mover << kTodos;
}

void TstConjuntos::ordenDeEventos()
{
    QFETCH(QString, antes);
    QFETCH(QString, paso);
    QFETCH(QStringList, eventos);
    QFETCH(QString, grabado);

    Clientes ds(db());
    ds.open();
    // The setup works on row 0, the current row after open: "insert" and "edit" set values, and
    // the "sin valores" forms set none.
    if (antes.startsWith(QLatin1String("insert"))) {
        ds.insert();
        if (antes == QLatin1String("insert")) {
            ds.campo("ID").setValue(6);
            ds.campo("NOMBRE").setValue(QStringLiteral("Nuevo"));
        }
    } else if (antes.startsWith(QLatin1String("edit"))) {
        ds.edit();
        if (antes == QLatin1String("edit"))
            ds.campo("NOMBRE").setValue(QStringLiteral("Cambiado"));
    }
    // Taken before the step, for the insert-then-delete row, whose count must come out the same.
    const int filas = ds.recordCount();
    // Events from the setup are cleared, so registro holds only those of the step.
    ds.registro.clear();

    if (paso == QLatin1String("insert"))
        ds.insert();
    else if (paso == QLatin1String("append"))
        ds.append();
    else if (paso == QLatin1String("edit"))
        ds.edit();
    else if (paso == QLatin1String("post"))
        ds.post();
    else if (paso == QLatin1String("delete"))
        ds.remove();
    else if (paso == QLatin1String("next"))
        ds.next();

    QCOMPARE(ds.registro, eventos);
    if (antes == QLatin1String("insert") && paso == QLatin1String("delete"))
        QCOMPARE(ds.recordCount(), filas);
    db().transaction().commit();
    QCOMPARE(contenido(*otra()), grabado);
}

void TstConjuntos::campoObligatorio_data()
{
    QTest::addColumn<bool>("rellenarAntesDeGrabar");

    QTest::newRow("sin valor") << false;
    QTest::newRow("el paso previo lo rellena") << true;
}

void TstConjuntos::campoObligatorio()
{
    QFETCH(bool, rellenarAntesDeGrabar);

    Clientes ds(db());
    ds.open();
    ds.campo("NOMBRE").setRequired(true);
    if (rellenarAntesDeGrabar) {
        // beforePost runs before the required check, so filling the field there lets the post
        // succeed.
        ds.beforePost = [](db::DataSet& d) {
            d.fieldByName(QStringLiteral("NOMBRE")).setValue(QStringLiteral("Puesto"));
        };
    }
    ds.insert();
    ds.campo("ID").setValue(6);
    ds.registro.clear();

    const auto error = ErrorDe([&] { ds.post(); });
    if (rellenarAntesDeGrabar) {
        QVERIFY(!error);
        db().transaction().commit();
        QCOMPARE(contenido(*otra()), kTodos + ",6=Puesto");
        return;
    }
    QVERIFY(error);
    QVERIFY2(error->message().contains(QLatin1String("NOMBRE")), qPrintable(error->message()));
    // Without it the post stops after beforePost: no statement, no afterPost, and the row stays in
    // Insert state.
    QCOMPARE(ds.registro, QStringList{"beforePost"});
    QCOMPARE(ds.state(), db::DataSetState::Insert);
    db().transaction().commit();
    QCOMPARE(contenido(*otra()), kTodos);
}

void TstConjuntos::valorQueNoCabe_data()
{
    QTest::addColumn<QString>("nombre");
    QTest::addColumn<QString>("caracter"); // the one refused, as typed; empty: it fits

    QTest::newRow("diez caracteres") << QStringLiteral("abcdefghij") << QString();
    // Eleven plain letters give an error with no character to quote, because cabe is false for any
    // text over 10 characters.
    QTest::newRow("once caracteres") << QStringLiteral("abcdefghijk") << QString();
    // Ten ñ count as ten characters and fit.
    QTest::newRow("diez eñes") << QStringLiteral("ññññññññññ") << QString();
    // These are refused even though the text is short; the message must quote the character
    // between double quotes.
    QTest::newRow("euro") << QStringLiteral("5 €") << QStringLiteral("€");
    QTest::newRow("emoji") << QStringLiteral("Ana \U0001F600") << QStringLiteral("\U0001F600");
}

// A value the column cannot hold is refused naming the field as the window
// labels it, and the character as it was typed.
void TstConjuntos::valorQueNoCabe()
{
    QFETCH(QString, nombre);
    QFETCH(QString, caracter);
    // For example "abcdefghijk" has size 11, so cabe is false, and "5 €" has a non-empty caracter,
    // so it is false too.
    const bool cabe = caracter.isEmpty() && nombre.size() <= 10;

    Clientes ds(db());
    ds.open();
    ds.campo("NOMBRE").setDisplayLabel(QStringLiteral("Nombre del cliente"));
    ds.append();
    ds.campo("ID").setValue(6);
    ds.campo("NOMBRE").setValue(nombre);
    const auto error = ErrorDe([&] { ds.post(); });
    db().transaction().commit();
    if (cabe) {
        QVERIFY2(!error, error ? qPrintable(error->message()) : "");
        QCOMPARE(contenido(*otra()), kTodos + ",6=" + nombre);
        return;
    }
    QVERIFY(error);
    // The message names the field by its display label and never by its column name.
    QVERIFY2(error->message().contains(QLatin1String("Nombre del cliente")) &&
                 !error->message().contains(QLatin1String("NOMBRE")),
             qPrintable(error->message()));
    if (!caracter.isEmpty())
        QVERIFY2(error->message().contains(QLatin1Char('"') + caracter + QLatin1Char('"')),
                 qPrintable(error->message()));
    // A refused post never reaches afterPost, and nothing was written.
    QVERIFY(!ds.registro.contains(QLatin1String("afterPost")));
    QCOMPARE(contenido(*otra()), kTodos);
}

void TstConjuntos::navegacion_data()
{
    QTest::addColumn<bool>("vacio");
    QTest::addColumn<QString>("pasos");
    QTest::addColumn<int>("fila");
    QTest::addColumn<bool>("bof");
    QTest::addColumn<bool>("eof");
    // recNo counts from 0, with -1 for an empty dataset; movido is what the last moveBy returned.
    QTest::addColumn<int>("movido");

    QTest::newRow("al abrir") << false << "" << 0 << true << false << 0;
    QTest::newRow("siguiente") << false << "next" << 1 << false << false << 0;
    QTest::newRow("hasta el último") << false << "next,next,next,next" << 4 << false << false << 0;
    // The fifth next finds no row: recNo stays 4 and eof becomes true.
    QTest::newRow("pasado el último")
        << false << "next,next,next,next,next" << 4 << false << true << 0;
    // last leaves eof true straight away, yet prior from there goes to row 3.
    QTest::newRow("último") << false << "last" << 4 << false << true << 0;
    QTest::newRow("último y anterior") << false << "last,prior" << 3 << false << false << 0;
    // prior on the first row sets bof and keeps recNo at 0.
    QTest::newRow("antes del primero") << false << "next,prior,prior" << 0 << true << false << 0;
    QTest::newRow("primero tras el último") << false << "last,first" << 0 << true << false << 0;
    QTest::newRow("moveBy dentro") << false << "moveBy 3" << 3 << false << false << 3;
    // From row 0, moveBy 10 moves only 4 rows, returns 4 and sets eof; from the last row, moveBy
    // -10 returns -4.
    QTest::newRow("moveBy pasado el final") << false << "moveBy 10" << 4 << false << true << 4;
    QTest::newRow("moveBy pasado el principio")
        << false << "last,moveBy -10" << 0 << true << false << -4;
    QTest::newRow("vacío al abrir") << true << "" << -1 << true << true << 0;
    QTest::newRow("vacío siguiente") << true << "next" << -1 << true << true << 0;
    QTest::newRow("vacío anterior") << true << "prior" << -1 << true << true << 0;
    QTest::newRow("vacío último") << true << "last" << -1 << true << true << 0;
    QTest::newRow("vacío primero") << true << "first" << -1 << true << true << 0;
    QTest::newRow("vacío moveBy") << true << "moveBy -1,moveBy 1" << -1 << true << true << 0;
}

void TstConjuntos::navegacion()
{
    QFETCH(bool, vacio);
    QFETCH(QString, pasos);
    QFETCH(int, fila);
    QFETCH(bool, bof);
    QFETCH(bool, eof);
    QFETCH(int, movido);

    db::Query q;
    q.setDatabase(&db());
    q.setSql(vacio ? QStringLiteral("SELECT ID FROM CLIENTES WHERE ID < 0")
                   : QStringLiteral("SELECT ID FROM CLIENTES ORDER BY ID"));
    q.setBufferChunks(2); // navigation must fetch what it needs
    q.open();
    int ultimo = 0;
    for (const QString& paso : pasos.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        if (paso == QLatin1String("next"))
            q.next();
        else if (paso == QLatin1String("prior"))
            q.prior();
        else if (paso == QLatin1String("first"))
            q.first();
        else if (paso == QLatin1String("last"))
            q.last();
        else
            ultimo = q.moveBy(paso.section(QLatin1Char(' '), 1).toInt());
    }
    QCOMPARE(q.recNo(), fila);
    QCOMPARE(q.bof(), bof);
    QCOMPARE(q.eof(), eof);
    QCOMPARE(ultimo, movido);
    if (fila >= 0)
        QCOMPARE(q.fieldByName(QStringLiteral("ID")).asInteger(), fila + 1);
}

void TstConjuntos::recorrido_data()
{
    QTest::addColumn<bool>("vacio");
    QTest::newRow("cinco filas") << false;
    QTest::newRow("vacío") << true;
}

void TstConjuntos::recorrido()
{
    QFETCH(bool, vacio);

    db::Query q;
    q.setDatabase(&db());
    q.setSql(vacio ? QStringLiteral("SELECT ID FROM CLIENTES WHERE ID < 0")
                   : QStringLiteral("SELECT ID FROM CLIENTES ORDER BY ID"));
    q.setBufferChunks(2);
    q.open();
    QCOMPARE(q.isEmpty(), vacio);
    const QList<int> adelante = vacio ? QList<int>{} : QList<int>{1, 2, 3, 4, 5};
    QCOMPARE(ids(q), adelante);
    QList<int> atras;
    // The loop ends when prior on the first row sets bof, after that row has been read.
    for (q.last(); !q.bof(); q.prior())
        atras.append(q.fieldByName(QStringLiteral("ID")).asInteger());
    std::reverse(atras.begin(), atras.end());
    QCOMPARE(atras, adelante);
}

void TstConjuntos::localizar_data()
{
    QTest::addColumn<QString>("campos");
    QTest::addColumn<QVariantList>("valores");
    QTest::addColumn<int>("opciones");
    QTest::addColumn<int>("fila");

    // The options are bit flags and combine with |.
    const int ci = db::LocateCaseInsensitive;
    const int parcial = db::LocatePartialKey;
    QTest::newRow("exacta") << "NOMBRE" << QVariantList{"Luis"} << 0 << 2;
    QTest::newRow("mayúsculas sin la opción") << "NOMBRE" << QVariantList{"luis"} << 0 << -1;
    QTest::newRow("mayúsculas con la opción") << "NOMBRE" << QVariantList{"pÉrez"} << ci << 1;
    // "Íñ" finds Íñigo, row 3, only with the partial option.
    QTest::newRow("parcial") << "NOMBRE" << QVariantList{"Íñ"} << parcial << 3;
    QTest::newRow("parcial sin la opción") << "NOMBRE" << QVariantList{"Íñ"} << 0 << -1;
    // Partial and case-insensitive together, also for non-ASCII letters: "íÑ" finds Íñigo.
    QTest::newRow("parcial y mayúsculas") << "NOMBRE" << QVariantList{"íÑ"} << (ci | parcial) << 3;
    // Field names are separated by ';' and values follow in the same order. Sevilla with 99 is
    // Zoe, row 4, because Pérez is Sevilla with 41.
    QTest::newRow("varios campos") << "CIUDAD;PROVINCIA" << QVariantList{"Sevilla", 99} << 0 << 4;
    QTest::newRow("entero") << "ID" << QVariantList{4} << 0 << 3;
    QTest::newRow("ninguna") << "CIUDAD" << QVariantList{"Lugo"} << ci << -1;
}

void TstConjuntos::localizar()
{
    QFETCH(QString, campos);
    QFETCH(QVariantList, valores);
    QFETCH(int, opciones);
    QFETCH(int, fila);

    Clientes ds(db());
    ds.setBufferChunks(2);
    ds.open();
    // Starting on row 1 shows that a failed locate leaves the position there and sends no scroll
    // events.
    ds.next();
    ds.registro.clear();
    QCOMPARE(ds.locate(campos, valores, opciones), fila >= 0);
    QCOMPARE(ds.recNo(), fila >= 0 ? fila : 1);
    if (fila >= 0)
        QCOMPARE(ds.registro, (QStringList{"beforeScroll", "afterScroll"}));
}

void TstConjuntos::buscarSinMover()
{
    Clientes ds(db());
    ds.setBufferChunks(2);
    ds.open();
    ds.next();
    ds.registro.clear();
    // lookup returns the result field's value without moving, so the position stays on ID 2 and no
    // event is logged.
    QCOMPARE(ds.lookup(QStringLiteral("ID"), {5}, QStringLiteral("NOMBRE")),
             QVariant(QStringLiteral("Zoe")));
    QCOMPARE(ds.lookup(QStringLiteral("CIUDAD;PROVINCIA"), {"Madrid", 28}, QStringLiteral("ID")),
             QVariant(1));
    // No match gives a null QVariant.
    QVERIFY(ds.lookup(QStringLiteral("ID"), {9}, QStringLiteral("NOMBRE")).isNull());
    QCOMPARE(ds.recNo(), 1);
    QCOMPARE(ds.campo("ID").asInteger(), 2);
    QVERIFY(ds.registro.isEmpty());
}

void TstConjuntos::marcadores()
{
    Clientes ds(db());
    ds.open();
    // From row 0, moveBy(2) lands on ID 3, at recNo 2.
    ds.moveBy(2);
    const db::Bookmark tres = ds.bookmark();
    ds.last();
    const db::Bookmark cinco = ds.bookmark();

    ds.first();
    ds.insert();
    ds.campo("ID").setValue(6);
    ds.post();
    ds.append();
    ds.campo("ID").setValue(7);
    ds.post();
    QVERIFY(ds.bookmarkValid(tres));
    ds.gotoBookmark(tres);
    QCOMPARE(ds.campo("ID").asInteger(), 3);
    // Inserting ID 6 in front of it moved ID 3 from recNo 2 to 3, yet the bookmark still finds it.
    QCOMPARE(ds.recNo(), 3);

    ds.gotoBookmark(cinco);
    ds.remove();
    // Deleting the bookmarked row invalidates the bookmark, and going to it then is a usage error.
    QVERIFY(!ds.bookmarkValid(cinco));
    QVERIFY(ErrorDeUso([&] { ds.gotoBookmark(cinco); }));
    // After the delete the current row is the one that followed ID 5, the appended ID 7, and the
    // refused goto left it there.
    QCOMPARE(ds.campo("ID").asInteger(), 7);
}

void TstConjuntos::camposCalculados()
{
    Clientes ds(db());
    ds.addCalculatedField(QStringLiteral("DOBLE"), db::FieldType::Double);
    int calculos = 0;
    ds.onCalcFields = [&](db::DataSet& d) {
        ++calculos;
        d.fieldByName(QStringLiteral("DOBLE"))
            .setValue(d.fieldByName(QStringLiteral("IMPORTE")).asFloat() * 2);
    };
    ds.setBufferChunks(2);
    ds.open();
    // Open fetches the first two rows and calculates each once; last fetches the other three, for
    // 5 calculations in all.
    QCOMPARE(calculos, 2);
    ds.last();
    QCOMPARE(calculos, 5);

    // Scrolling over rows already fetched costs no calculation.
    QList<double> dobles;
    for (ds.first(); !ds.eof(); ds.next())
        dobles.append(ds.campo("DOBLE").asFloat());
    for (ds.last(); !ds.bof(); ds.prior())
        ds.campo("DOBLE").asFloat();
    QCOMPARE(calculos, 5);
    // Each value is IMPORTE times 2: 10 gives 20, up to 50 giving 100.
    QCOMPARE(dobles, (QList<double>{20, 40, 60, 80, 100}));

    // An edit recalculates at once; a cancel shows the row's own values again.
    ds.first();
    ds.edit();
    ds.campo("IMPORTE").setValue(7.5);
    // Setting IMPORTE to 7.5 during the edit recalculates at once, giving 15, and cancel brings
    // back 20.
    QCOMPARE(ds.campo("DOBLE").asFloat(), 15.0);
    ds.cancel();
    QCOMPARE(ds.campo("DOBLE").asFloat(), 20.0);
}

void TstConjuntos::camposDeBusqueda()
{
    db::Query provincias;
    provincias.setDatabase(&db());
    provincias.setSql(QStringLiteral("SELECT ID, NOMBRE FROM PROVINCIAS"));
    provincias.open();

    Clientes ds(db());
    // NOMBRE_PROVINCIA has size 20. It matches this dataset's PROVINCIA against ID in provincias
    // and shows that row's NOMBRE.
    ds.addLookupField(QStringLiteral("NOMBRE_PROVINCIA"), db::FieldType::String, 20, &provincias,
                      QStringLiteral("PROVINCIA"), QStringLiteral("ID"), QStringLiteral("NOMBRE"));
    ds.open();
    QVariantList nombres;
    for (ds.first(); !ds.eof(); ds.next())
        nombres.append(ds.campo("NOMBRE_PROVINCIA").value());
    // Zoe's 99 matches no province, which gives an invalid QVariant.
    QCOMPARE(nombres, (QVariantList{"Madrid", "Sevilla", "Madrid", "Bizkaia", QVariant()}));

    ds.first();
    ds.edit();
    // Changing the key field updates the lookup before the post, and the post keeps it.
    ds.campo("PROVINCIA").setValue(48);
    QCOMPARE(ds.campo("NOMBRE_PROVINCIA").asString(), QStringLiteral("Bizkaia"));
    ds.post();
    QCOMPARE(ds.campo("NOMBRE_PROVINCIA").asString(), QStringLiteral("Bizkaia"));
}

void TstConjuntos::sqlEnLineas()
{
    db::Query q;
    q.setDatabase(&db());
    q.setSql(QStringList{"SELECT ID FROM CLIENTES", "WHERE CIUDAD = 'Madrid'", "ORDER BY ID"});
    q.open();
    QCOMPARE(ids(q), (QList<int>{1, 3}));

    q.close();
    // sql() gives the lines for changing in place; each change is made while the query is closed
    // and takes effect at the next open.
    q.sql()[1] = QStringLiteral("WHERE CIUDAD = 'Sevilla'");
    q.open();
    QCOMPARE(ids(q), (QList<int>{2, 5}));

    q.close();
    q.sql()[2] = QStringLiteral("ORDER BY ID DESC");
    q.open();
    QCOMPARE(ids(q), (QList<int>{5, 2}));

    q.close();
    q.sql()[1] = QStringLiteral("WHERE NOMBRE IN ('Pérez', 'Íñigo')");
    q.open();
    // The third line still says ORDER BY ID DESC, so Íñigo (4) comes before Pérez (2).
    QCOMPARE(ids(q), (QList<int>{4, 2}));
}

void TstConjuntos::parametrosConservados()
{
    db::Query q;
    q.setDatabase(&db());
    q.setSql(QStringList{"SELECT ID FROM CLIENTES", "WHERE PROVINCIA = :Prov", "ORDER BY ID"});
    // "PROV" binds :Prov regardless of case; the value is kept across close and open, across a
    // commit and across SQL changes.
    q.setParam(QStringLiteral("PROV"), 28);
    q.open();
    QCOMPARE(ids(q), (QList<int>{1, 3}));

    q.close();
    q.open();
    QCOMPARE(ids(q), (QList<int>{1, 3}));

    // A hard commit closes the query; it opens again with the same values.
    db().transaction().commit();
    QVERIFY(!q.isActive());
    q.open();
    QCOMPARE(ids(q), (QList<int>{1, 3}));

    q.close();
    q.sql()[2] = QStringLiteral("ORDER BY ID DESC");
    q.open();
    QCOMPARE(ids(q), (QList<int>{3, 1}));

    q.close();
    q.sql()[1] = QStringLiteral("WHERE PROVINCIA = :PROV AND ID > :Desde");
    // Adding :Desde keeps the earlier PROV value, which reading it back as "prov" confirms.
    q.setParam(QStringLiteral("desde"), 1);
    q.open();
    QCOMPARE(ids(q), (QList<int>{3}));
    QCOMPARE(q.param(QStringLiteral("prov")), QVariant(28));
}

void TstConjuntos::execSqlFilasAfectadas()
{
    db::Query q;
    q.setDatabase(&db());
    q.setSql(QStringLiteral("UPDATE CLIENTES SET IMPORTE = IMPORTE + :Mas WHERE CIUDAD = :Ciudad"));
    q.setParam(QStringLiteral("MAS"), 1.5);
    q.setParam(QStringLiteral("CIUDAD"), QStringLiteral("Sevilla"));
    // For a non-SELECT, execSql returns the affected rows (Sevilla is rows 2 and 5) and leaves the
    // query inactive.
    QCOMPARE(q.execSql(), qint64(2));
    QCOMPARE(q.rowsAffected(), qint64(2));
    QVERIFY(!q.isActive());
    db().transaction().commit();

    // 20 + 1.5 plus 50 + 1.5 gives 73.
    QCOMPARE(Valor(*otra(), QStringLiteral("SELECT SUM(IMPORTE) FROM CLIENTES WHERE "
                                           "CIUDAD = 'Sevilla'")),
             QVariant(73.0));
}

void TstConjuntos::sentenciasDeEscritura_data()
{
    QTest::addColumn<QString>("paso");
    QTest::addColumn<QString>("grabado");

    QTest::newRow("alta") << "alta" << kTodos + ",6=Nuevo";
    // Row 2 becomes 20 and is renamed Veinte; contenido orders by ID, so it comes last.
    QTest::newRow("modificación que cambia la clave")
        << "cambio de clave" << QStringLiteral("1=Ana,3=Luis,4=Íñigo,5=Zoe,20=Veinte");
    QTest::newRow("baja") << "baja" << QStringLiteral("1=Ana,2=Pérez,3=Luis,5=Zoe");
}

void TstConjuntos::sentenciasDeEscritura()
{
    QFETCH(QString, paso);
    QFETCH(QString, grabado);

    Clientes ds(db());
    ds.open();
    if (paso == QLatin1String("alta")) {
        ds.append();
        ds.campo("ID").setValue(6);
        ds.campo("NOMBRE").setValue(QStringLiteral("Nuevo"));
        ds.post();
    } else if (paso == QLatin1String("cambio de clave")) {
        QVERIFY(ds.locate(QStringLiteral("ID"), 2));
        ds.edit();
        ds.campo("ID").setValue(20);
        ds.campo("NOMBRE").setValue(QStringLiteral("Otro"));
        ds.post();
        QCOMPARE(ds.campo("ID").asInteger(), 20);
        // The next edit finds the row by its new key.
        ds.edit();
        ds.campo("NOMBRE").setValue(QStringLiteral("Veinte"));
        ds.post();
    } else {
        QVERIFY(ds.locate(QStringLiteral("ID"), 4));
        ds.remove();
        // After deleting ID 4, the current row is the one that followed it, ID 5.
        QCOMPARE(ds.campo("ID").asInteger(), 5);
    }
    // A retaining commit is enough for the second connection to see the changes.
    db().transaction().commitRetaining();
    QCOMPARE(contenido(*otra()), grabado);
}

void TstConjuntos::generador()
{
    Clientes ds(db());
    ds.setGenerator(QStringLiteral("GEN_CLIENTES"), QStringLiteral("ID"));
    ds.open();
    ds.insert();
    // The generator at 41 gives 42 on insert. The cancelled append still used up 43, which GEN_ID
    // with a step of 0 reads back below without moving it.
    QCOMPARE(ds.campo("ID").asInteger(), 42);
    ds.campo("NOMBRE").setValue(QStringLiteral("Nuevo"));
    ds.post();
    ds.append();
    QCOMPARE(ds.campo("ID").asInteger(), 43);
    ds.cancel();
    db().transaction().commit();

    auto otra = this->otra();
    QCOMPARE(contenido(*otra), QStringLiteral("1=Ana,2=Pérez,3=Luis,4=Íñigo,5=Zoe,42=Nuevo"));
    QCOMPARE(
        Valor(*otra, QStringLiteral("SELECT GEN_ID(GEN_CLIENTES, 0) FROM RDB$DATABASE")).toInt(),
        43);
}

// A new-record step that throws leaves the dataset browsing where it was.
void TstConjuntos::nuevoRegistroQueFalla()
{
    Clientes ds(db());
    // Every new record fails in its onNewRecord step.
    ds.onNewRecord = [](db::DataSet&) { throw db::DatabaseError(QStringLiteral("sin número")); };
    ds.open();
    ds.next();
    QVERIFY(ErrorDe([&] { ds.insert(); }).has_value());
    // After the failure the dataset is browsing with its 5 rows, still on ID 2, and navigation
    // carries on to ID 3.
    QCOMPARE(ds.state(), db::DataSetState::Browse);
    QCOMPARE(ds.recordCount(), 5);
    QCOMPARE(ds.campo("ID").asInteger(), 2);
    ds.next();
    QCOMPARE(ds.campo("ID").asInteger(), 3);
}

void TstConjuntos::refrescarRegistro()
{
    Clientes ds(db());
    ds.open();
    ds.next();

    auto otra = this->otra();
    // Every row is changed and committed on another connection, but the dataset keeps showing what
    // it fetched.
    Ejecutar(*otra, QStringLiteral("UPDATE CLIENTES SET NOMBRE = 'Otro', IMPORTE = 99"));
    otra->transaction().commit();
    QCOMPARE(ds.campo("NOMBRE").asString(), QStringLiteral("Pérez"));

    // Only the current row is read again through the refresh SQL and the position stays; row 0
    // also changed in the table, yet first() still shows the fetched Ana.
    ds.refreshRecord();
    QCOMPARE(ds.recNo(), 1);
    QCOMPARE(ds.campo("NOMBRE").asString(), QStringLiteral("Otro"));
    QCOMPARE(ds.campo("IMPORTE").asFloat(), 99.0);
    ds.first();
    QCOMPARE(ds.campo("NOMBRE").asString(), QStringLiteral("Ana"));
}

void TstConjuntos::memoria()
{
    db::MemoryDataSet m;
    m.addField(QStringLiteral("ID"), db::FieldType::Integer);
    m.addField(QStringLiteral("NOMBRE"), db::FieldType::String, 10);
    m.open();
    QVERIFY(m.isEmpty());
    // Opened with no rows, it stands at both ends at once.
    QVERIFY(m.eof() && m.bof());
    for (int i = 1; i <= 3; ++i) {
        m.append();
        m.fieldByName(QStringLiteral("ID")).setValue(i);
        m.fieldByName(QStringLiteral("NOMBRE")).setValue(QStringLiteral("fila %1").arg(i));
        m.post();
    }
    QCOMPARE(m.recordCount(), 3);

    m.first();
    m.next();
    m.edit();
    m.fieldByName(QStringLiteral("NOMBRE")).setValue(QStringLiteral("segunda"));
    m.post();
    m.first();
    m.remove();
    // Deleting the first row leaves IDs 2 and 3, with the edited "segunda" now first.
    QCOMPARE(ids(m), (QList<int>{2, 3}));
    m.first();
    QCOMPARE(m.fieldByName(QStringLiteral("NOMBRE")).asString(), QStringLiteral("segunda"));

    // Its rows are its data: a refresh keeps them and the current row.
    int refrescos = 0;
    m.afterRefresh = [&](db::DataSet&) { ++refrescos; };
    m.last();
    m.refresh();
    QCOMPARE(refrescos, 1);
    QCOMPARE(ids(m), (QList<int>{2, 3}));
    m.last();
    QCOMPARE(m.fieldByName(QStringLiteral("ID")).asInteger(), 3);
    // Cleared so that later refreshes do not touch the local counter.
    m.afterRefresh = {};

    // Closing empties it; the declared fields stay.
    m.close();
    m.open();
    QVERIFY(m.isEmpty());
    QCOMPARE(m.fieldCount(), 2);
    m.append();
    m.fieldByName(QStringLiteral("ID")).setValue(9);
    m.post();
    // emptyTable removes the rows but leaves the dataset open.
    m.emptyTable();
    QVERIFY(m.isActive());
    QVERIFY(m.isEmpty());

    // Deleting the last rows leaves it at both ends, as after an empty open.
    for (int i = 1; i <= 2; ++i) {
        m.append();
        m.fieldByName(QStringLiteral("ID")).setValue(i);
        m.post();
    }
    m.last();
    // The first remove takes the last row and the current row moves to the one before it, which
    // the second remove takes.
    m.remove();
    m.remove();
    QVERIFY(m.isEmpty());
    QVERIFY(m.bof());
    QVERIFY(m.eof());
    m.append();
    m.fieldByName(QStringLiteral("ID")).setValue(3);
    m.post();
    m.last();
    // discardCurrentRecord also removes the row, leaving the same empty state at both ends.
    m.discardCurrentRecord();
    QVERIFY(m.isEmpty());
    QVERIFY(m.bof() && m.eof());
}

// Every kind of value a row may hold comes back as it was put, through the
// buffer of an insert, a calculated field, the stored row, an edit, a moved
// field, locate and lookup.
void TstConjuntos::valoresGuardados_data()
{
    QTest::addColumn<QVariant>("valor");
    QTest::addColumn<bool>("compacta"); // whether the row is kept packed

    QTest::newRow("nulo") << QVariant() << true;
    QTest::newRow("texto vacío") << QVariant(QStringLiteral("")) << true;
    QTest::newRow("texto nulo") << QVariant(QString()) << true;
    QTest::newRow("texto Latin-1") << QVariant(QStringLiteral("Íñigo Muñoz ÿ")) << true;
    QTest::newRow("texto fuera de Latin-1") << QVariant(QStringLiteral("Łódź 5 €")) << true;
    QTest::newRow("texto de 70.000") << QVariant(QString(70000, QLatin1Char('x'))) << true;
    QTest::newRow("blob grande") << QVariant(bytesDePrueba(300000)) << true;
    QTest::newRow("bytes vacíos") << QVariant(QByteArray("")) << true;
    QTest::newRow("bytes nulos") << QVariant(QByteArray()) << true;
    QTest::newRow("entero negativo") << QVariant(-2147483647) << true;
    // -9007199254740993 is -(2^53 + 1), which a double cannot hold exactly, so the value must stay
    // a 64-bit integer.
    QTest::newRow("int64 negativo") << QVariant(qlonglong(-9007199254740993LL)) << true;
    QTest::newRow("escalado negativo") << QVariant(-1234.56) << true;
    QTest::newRow("verdadero") << QVariant(true) << true;
    QTest::newRow("falso") << QVariant(false) << true;
    QTest::newRow("fecha") << QVariant(QDate(2024, 2, 29)) << true;
    QTest::newRow("fecha y hora") << QVariant(QDateTime(QDate(2024, 2, 29), QTime(23, 59, 59, 999)))
                                  << true;
    QTest::newRow("hora") << QVariant(QTime(7, 5, 3, 21)) << true;
    // Kept as they are, beside the packed values.
    QTest::newRow("fecha y hora UTC")
        << QVariant(QDateTime(QDate(2024, 2, 29), QTime(12, 0), Qt::UTC)) << false;
    QTest::newRow("fecha no válida") << QVariant(QDate()) << false;
    QTest::newRow("sin signo") << QVariant(7u) << false;
    QTest::newRow("lista") << QVariant(QStringList{QStringLiteral("a"), QStringLiteral("b")})
                           << false;
    // A null value that still carries the int type.
    QTest::newRow("nulo con tipo") << QVariant(QMetaType::fromType<int>()) << false;
}

void TstConjuntos::valoresGuardados()
{
    QFETCH(QVariant, valor);
    QFETCH(bool, compacta);
    db::MemoryDataSet m;
    m.addField(QStringLiteral("ID"), db::FieldType::Integer);
    // V is a Blob field so it can hold any kind of QVariant; the calculated C copies it.
    m.addField(QStringLiteral("V"), db::FieldType::Blob);
    m.addField(QStringLiteral("N"), db::FieldType::String, 10);
    m.addCalculatedField(QStringLiteral("C"), db::FieldType::Blob);
    m.onCalcFields = [](db::DataSet& d) {
        d.fieldByName(QStringLiteral("C")).setValue(d.fieldByName(QStringLiteral("V")).value());
    };
    db::Field& v = m.fieldByName(QStringLiteral("V"));
    db::Field& c = m.fieldByName(QStringLiteral("C"));
    m.open();
    for (int id = 1; id <= 2; ++id) {
        m.append();
        m.fieldByName(QStringLiteral("ID")).setValue(id);
        // Row 0 always holds "otro", which is packed, as a contrast to row 1.
        v.setValue(id == 2 ? valor : QVariant(QStringLiteral("otro")));
        m.fieldByName(QStringLiteral("N")).setValue(QStringLiteral("n"));
        if (id == 2) {
            // Read from the insert buffer, before the post.
            COMPARAR_VALOR(v.value(), valor);
            COMPARAR_VALOR(c.value(), valor);
        }
        m.post();
    }
    // The second appended row is still current after its post.
    QCOMPARE(m.recNo(), 1);
    COMPARAR_VALOR(v.value(), valor);
    COMPARAR_VALOR(c.value(), valor);
    // Packed exactly for the kinds marked compacta in the data.
    QCOMPARE(m.recordAt(1)->isPacked(), compacta);
    QVERIFY(m.recordAt(0)->isPacked());

    // An edit starts from the stored row and keeps what it does not change.
    m.edit();
    COMPARAR_VALOR(v.value(), valor);
    m.fieldByName(QStringLiteral("N")).setValue(QStringLiteral("m"));
    m.post();
    COMPARAR_VALOR(v.value(), valor);
    COMPARAR_VALOR(c.value(), valor);

    // Moving a field moves its values with it, in every row.
    m.moveField(v, 0);
    QCOMPARE(v.index(), 0);
    COMPARAR_VALOR(m.recordAt(1)->value(0), valor);
    COMPARAR_VALOR(v.value(), valor);
    QCOMPARE(m.fieldByName(QStringLiteral("ID")).asInteger(), 2);
    QCOMPARE(m.fieldByName(QStringLiteral("N")).asString(), QStringLiteral("m"));
    COMPARAR_VALOR(m.recordAt(0)->value(0), QVariant(QStringLiteral("otro")));

    m.first();
    // Searching from the first row, the value is found only in row 1, because row 0 holds "otro".
    QVERIFY(m.locate(QStringLiteral("V"), valor));
    QCOMPARE(m.recNo(), 1);
    COMPARAR_VALOR(m.lookup(QStringLiteral("ID"), {2}, QStringLiteral("V")), valor);
    COMPARAR_VALOR(m.lookup(QStringLiteral("ID"), {2}, QStringLiteral("C")), valor);
}

// Every column type the list statements read: the value fetched, a calculated
// field copying it, an edit, a refresh from the table and a value written
// back all give the same QVariant.
void TstConjuntos::valoresLeidos_data()
{
    QTest::addColumn<QString>("tipo");
    QTest::addColumn<QVariant>("escrito");
    QTest::addColumn<QVariant>("leido");

    const QDateTime momento(QDate(2024, 2, 29), QTime(13, 45, 10, 250));
    const QByteArray blob = bytesDePrueba(300000);
    QTest::newRow("texto nulo") << "VARCHAR(40)" << QVariant() << QVariant();
    QTest::newRow("texto vacío") << "VARCHAR(40)" << QVariant(QStringLiteral(""))
                                 << QVariant(QStringLiteral(""));
    QTest::newRow("texto Latin-1") << "VARCHAR(40)" << QVariant(QStringLiteral("Íñigo Muñoz ÿ"))
                                   << QVariant(QStringLiteral("Íñigo Muñoz ÿ"));
    // CHAR(10) pads "ab" in the table, but it reads back as "ab".
    QTest::newRow("CHAR con relleno")
        << "CHAR(10)" << QVariant(QStringLiteral("ab")) << QVariant(QStringLiteral("ab"));
    QTest::newRow("entero negativo") << "INTEGER" << QVariant(-42) << QVariant(-42);
    QTest::newRow("smallint negativo") << "SMALLINT" << QVariant(-7) << QVariant(-7);
    QTest::newRow("escalado de 4 bytes")
        << "NUMERIC(9,2)" << QVariant(-1234.56) << QVariant(-1234.56);
    QTest::newRow("escalado de 2 bytes") << "NUMERIC(4,1)" << QVariant(-123.4) << QVariant(-123.4);
    QTest::newRow("doble precisión") << "DOUBLE PRECISION" << QVariant(-0.5) << QVariant(-0.5);
    QTest::newRow("fecha y hora") << "DATE" << QVariant(momento) << QVariant(momento);
    // A DATE column here keeps the time of day too, and a bare date comes back as a QDateTime at
    // midnight.
    QTest::newRow("fecha sola") << "DATE" << QVariant(QDate(2024, 2, 29))
                                << QVariant(QDateTime(QDate(2024, 2, 29), QTime(0, 0)));
    QTest::newRow("blob grande") << "BLOB SUB_TYPE 0" << QVariant(blob) << QVariant(blob);
    QTest::newRow("memo") << "BLOB SUB_TYPE 1" << QVariant(QStringLiteral("línea\nnueva"))
                          << QVariant(QStringLiteral("línea\nnueva"));
}

void TstConjuntos::valoresLeidos()
{
    QFETCH(QString, tipo);
    QFETCH(QVariant, escrito);
    QFETCH(QVariant, leido);
    // Each data row creates the table with its own column type, and the table is committed before
    // any rows go in.
    Ejecutar(db(), QStringLiteral("CREATE TABLE VALORES (ID INTEGER NOT NULL PRIMARY KEY, V %1, "
                                  "W VARCHAR(10))")
                       .arg(tipo));
    db().transaction().commit();
    // Row 1 leaves V null and row 2 holds the value under test.
    Ejecutar(db(), QStringLiteral("INSERT INTO VALORES (ID, W) VALUES (1, 'a')"));
    Ejecutar(db(), QStringLiteral("INSERT INTO VALORES (ID, V, W) VALUES (2, :V, 'b')"),
             {{QStringLiteral("V"), escrito}});
    db().transaction().commit();

    db::EditableDataSet ds;
    ds.setDatabase(&db());
    ds.setSelectSql({QStringLiteral("SELECT ID, V, W FROM VALORES ORDER BY ID")});
    ds.setModifySql({QStringLiteral("UPDATE VALORES SET V = :V, W = :W WHERE ID = :OLD_ID")});
    ds.setRefreshSql({QStringLiteral("SELECT ID, V, W FROM VALORES WHERE ID = :ID")});
    ds.addCalculatedField(QStringLiteral("C"), db::FieldType::Blob);
    ds.onCalcFields = [](db::DataSet& d) {
        d.fieldByName(QStringLiteral("C")).setValue(d.fieldByName(QStringLiteral("V")).value());
    };
    ds.open();
    db::Field& v = ds.fieldByName(QStringLiteral("V"));
    db::Field& c = ds.fieldByName(QStringLiteral("C"));
    // Moves to row 1, ID 2, the row holding the value.
    ds.next();
    COMPARAR_VALOR(v.value(), leido);
    COMPARAR_VALOR(c.value(), leido);
    QVERIFY(ds.recordAt(1)->isPacked());

    ds.edit();
    // The edit changes W only, so V must come through the post and the refresh as it was read.
    ds.fieldByName(QStringLiteral("W")).setValue(QStringLiteral("z"));
    COMPARAR_VALOR(v.value(), leido);
    ds.post();
    COMPARAR_VALOR(v.value(), leido);
    ds.refreshRecord();
    COMPARAR_VALOR(v.value(), leido);
    COMPARAR_VALOR(c.value(), leido);
    QCOMPARE(ds.fieldByName(QStringLiteral("W")).asString(), QStringLiteral("z"));

    // What was read, written back, reads the same.
    ds.edit();
    v.setValue(leido);
    ds.post();
    ds.refreshRecord();
    COMPARAR_VALOR(v.value(), leido);
    QVERIFY(ds.recordAt(1)->isPacked());

    ds.first();
    QVERIFY(ds.locate(QStringLiteral("V"), leido));
    // Row 0 also has a null V, so for a null value locate stops at row 0; otherwise it finds row
    // 1.
    QCOMPARE(ds.recNo(), leido.isNull() ? 0 : 1);
    COMPARAR_VALOR(ds.lookup(QStringLiteral("ID"), {2}, QStringLiteral("V")), leido);
}

// A call made the wrong way is a logic error with a clear text, never an
// engine error, and it leaves the stored rows as they were.
void TstConjuntos::usoIndebido_data()
{
    QTest::addColumn<QString>("caso");
    // A word the message must contain, compared without regard to case.
    QTest::addColumn<QString>("texto");

    QTest::newRow("campo inexistente") << "campo inexistente"
                                       << "NOEXISTE";
    QTest::newRow("campo declarado que la consulta no tiene") << "campo declarado"
                                                              << "FALTA";
    QTest::newRow("añadir un campo con el conjunto abierto") << "añadir campo"
                                                             << "abierto";
    QTest::newRow("editar cerrado") << "editar cerrado"
                                    << "cerrado";
    QTest::newRow("asignar sin editar") << "asignar sin editar"
                                        << "edición";
    QTest::newRow("modificar una consulta") << "modificar consulta"
                                            << "sólo lectura";
    QTest::newRow("borrar en un conjunto vacío") << "borrar vacío"
                                                 << "vacío";
    QTest::newRow("abrir lo que no es una consulta") << "no es consulta"
                                                     << "SELECT";
    QTest::newRow("sin base de datos") << "sin base"
                                       << "base de datos";
    QTest::newRow("sentencia de borrado sin escribir") << "sin sentencia"
                                                       << "borrado";
}

void TstConjuntos::usoIndebido()
{
    QFETCH(QString, caso);
    QFETCH(QString, texto);

    Clientes ds(db());
    db::Query q;
    q.setDatabase(&db());
    q.setSql(QStringLiteral("SELECT ID, NOMBRE FROM CLIENTES"));
    // Each case builds its misuse inside the lambda, so any throw lands in the handlers below;
    // DatabaseError is caught first, so an engine error fails the test instead of passing as a
    // logic error.
    auto paso = [&] {
        if (caso == QLatin1String("campo inexistente")) {
            ds.open();
            ds.fieldByName(QStringLiteral("NOEXISTE"));
        } else if (caso == QLatin1String("campo declarado")) {
            ds.addField(QStringLiteral("FALTA"), db::FieldType::Integer);
            ds.open();
        } else if (caso == QStringLiteral("añadir campo")) {
            ds.open();
            ds.addField(QStringLiteral("OTRO"), db::FieldType::Integer);
        } else if (caso == QLatin1String("editar cerrado")) {
            ds.edit();
        } else if (caso == QLatin1String("asignar sin editar")) {
            ds.open();
            ds.campo("NOMBRE").setValue(QStringLiteral("Nadie"));
        } else if (caso == QLatin1String("modificar consulta")) {
            q.open();
            q.edit();
        } else if (caso == QStringLiteral("borrar vacío")) {
            // The FROM line is changed before opening, so the dataset opens with no rows.
            ds.selectSql()[1] = QStringLiteral("FROM CLIENTES WHERE ID < 0");
            ds.open();
            ds.remove();
        } else if (caso == QLatin1String("no es consulta")) {
            q.setSql(QStringLiteral("UPDATE CLIENTES SET NOMBRE = 'Nadie'"));
            q.open();
        } else if (caso == QLatin1String("sin base")) {
            db::EditableDataSet suelto;
            suelto.setSelectSql({QStringLiteral("SELECT ID FROM CLIENTES")});
            suelto.open();
        } else if (caso == QLatin1String("sin sentencia")) {
            // With the delete SQL emptied, remove has no statement to run.
            ds.setDeleteSql({});
            ds.open();
            ds.remove();
        }
    };
    try {
        paso();
        QFAIL("the call should have been refused");
    } catch (const db::DatabaseError& e) {
        QFAIL(qPrintable(QStringLiteral("an engine error for a misuse: ") + e.message()));
    } catch (const std::logic_error& e) {
        const QString mensaje = QString::fromUtf8(e.what());
        QVERIFY2(mensaje.contains(texto, Qt::CaseInsensitive), qPrintable(mensaje));
    }
    db().transaction().commit();
    // Whatever the misuse, the table still holds the rows llenar wrote.
    QCOMPARE(contenido(*otra()), kTodos);
}

QTEST_GUILESS_MAIN(TstConjuntos)
#include "tst_conjuntos.moc"
