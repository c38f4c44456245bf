/*
 * Tests the db layer against a live server: named parameters turned into positional SQL, statement
 * types and affected-row counts, column descriptions, round trips of every TIPOS column type,
 * NULLs, Latin-1 text, large blobs, the four ways to end a transaction, row lock conflicts,
 * closing and reopening, connection length limits and the private lock folder. Most tests write
 * through db(), commit, and then read back through base().otraConexion(), so only committed data
 * is compared. base() builds the BaseTemporal from kTablas on first use, and cleanup() drops it,
 * so every test function and every data row starts against a fresh database.
 */
#include "BaseTemporal.h"

#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <db/DatabaseError.h>
#include <db/NamedParams.h>
#include <db/Query.h>
#include <db/Statement.h>
#include <random>
#include <sys/stat.h>
#include <unistd.h>

// Registers both enums with QVariant so they can be data-table columns passed through
// QTest::addColumn and read back with QFETCH.
Q_DECLARE_METATYPE(db::StatementType)
Q_DECLARE_METATYPE(db::FieldType)

namespace {

// Schema of each fresh database. TIPOS has one column per value type that the round-trip, NULL,
// Latin-1 and blob tests use, keyed by ID. FILAS is the small table that llenarFilas fills.
const QStringList kTablas = {
    QStringLiteral(
        "CREATE TABLE TIPOS (ID INTEGER NOT NULL PRIMARY KEY, PEQUENO SMALLINT, "
        "ENTERO INTEGER, DOBLE DOUBLE PRECISION, IMPORTE NUMERIC(15,2), PRECIO NUMERIC(9,2), "
        "TEXTO VARCHAR(40), FIJO CHAR(10), MOMENTO TIMESTAMP, "
        "NOTAS BLOB SUB_TYPE 1, DATOS BLOB SUB_TYPE 0)"),
    QStringLiteral("CREATE TABLE FILAS (ID INTEGER NOT NULL PRIMARY KEY, GRUPO INTEGER, "
                   "NOMBRE VARCHAR(20))"),
};

// Every TIPOS column except ID, in table order. nulos() builds its INSERT column list, its
// parameter markers and its SELECT list from this, so the i-th value read lines up with the i-th
// name.
const QStringList kColumnasTipos = {
    QStringLiteral("PEQUENO"), QStringLiteral("ENTERO"),  QStringLiteral("DOBLE"),
    QStringLiteral("IMPORTE"), QStringLiteral("PRECIO"),  QStringLiteral("TEXTO"),
    QStringLiteral("FIJO"),    QStringLiteral("MOMENTO"), QStringLiteral("NOTAS"),
    QStringLiteral("DATOS"),
};

// Five rows: groups 1, 1, 1, 2, 2.
void llenarFilas(db::Database& db)
{
    // IDs 1 to 5; IDs 1-3 get GRUPO 1 and IDs 4-5 get GRUPO 2. filasAfectadas relies on this
    // split: three rows updated in group 1, two deleted in group 2.
    for (int id = 1; id <= 5; ++id) {
        Ejecutar(db, QStringLiteral("INSERT INTO FILAS (ID, GRUPO, NOMBRE) VALUES (:ID, :G, :N)"),
                 {{QStringLiteral("ID"), id},
                  {QStringLiteral("G"), id <= 3 ? 1 : 2},
                  {QStringLiteral("N"), QStringLiteral("fila %1").arg(id)}});
    }
    // Commits so the rows are visible to other connections, and so a later rollback in
    // transacciones or cerrarConexion undoes only that test's own change.
    db.transaction().commit();
}

} // namespace

// Qt Test fixture; each private slot is one test, and the _data slot before it supplies the rows
// it runs once per.
class TstSentencias : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanup();

    void traducirParametros_data();
    void traducirParametros();
    void nombreRepetidoCompartido();
    void parametroInexistente();
    void tipoDeSentencia_data();
    void tipoDeSentencia();
    void filasAfectadas_data();
    void filasAfectadas();
    void ddlConExecute();
    void dialectoUno();
    void muchasColumnas();
    void columnasNulables();
    void idaYVuelta_data();
    void idaYVuelta();
    void nulos();
    void latin1_data();
    void latin1();
    void latin1Rechazado_data();
    void latin1Rechazado();
    void blobGrande_data();
    void blobGrande();
    void transacciones_data();
    void transacciones();
    void conflictoDeBloqueo();
    void cerrarConexion();
    void longitudesDeConexion_data();
    void longitudesDeConexion();
    void carpetaDeBloqueos_data();
    void carpetaDeBloqueos();

private:
    // Creates the temporary database on first use. traducirParametros, longitudesDeConexion and
    // carpetaDeBloqueos never call it and so never build one; after cleanup() the next call starts
    // afresh.
    BaseTemporal& base()
    {
        if (!base_)
            base_ = std::make_unique<BaseTemporal>(kTablas);
        return *base_;
    }
    db::Database& db() { return base().db(); }

    // Owns the database for the current test row; released in cleanup().
    std::unique_ptr<BaseTemporal> base_;
};

void TstSentencias::initTestCase()
{
    SALTAR_SIN_SERVIDOR();
    prueba::PrepararProceso();
}

void TstSentencias::cleanup()
{
    // Runs after every function and every data row, so no row sees another's inserts. For example,
    // the INSERT with ID 1 in idaYVuelta can run once per row without a duplicate-key error.
    base_.reset();
}

// Each row gives the named SQL, the positional SQL expected from db::toPositional, and the
// parameter names in order of appearance, upper-cased, one entry per use. A colon inside a quoted
// literal or a comment stays as text.
void TstSentencias::traducirParametros_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QString>("esperado");
    QTest::addColumn<QStringList>("nombres");

    QTest::newRow("literal entre comillas dobles")
        << QStringLiteral("SELECT \"a:b\" FROM T WHERE X = :x")
        << QStringLiteral("SELECT \"a:b\" FROM T WHERE X = ?") << QStringList{"X"};
    QTest::newRow("literal entre comillas simples")
        << QStringLiteral("SELECT 'a:b', :y FROM T") << QStringLiteral("SELECT 'a:b', ? FROM T")
        << QStringList{"Y"};
    // A doubled quote is an escape, so the scanner stays inside the literal. ':no' and ':tampoco'
    // remain text, and only :si after the closing quote becomes ?.
    QTest::newRow("comillas dobladas dentro del literal")
        << QStringLiteral("SELECT 'it''s :no', \"di \"\"a:b\"\" :tampoco\", :si FROM T")
        << QStringLiteral("SELECT 'it''s :no', \"di \"\"a:b\"\" :tampoco\", ? FROM T")
        << QStringList{"SI"};
    QTest::newRow("comentario de línea")
        << QStringLiteral("SELECT 1 -- :x no cuenta\nFROM T WHERE A = :a")
        << QStringLiteral("SELECT 1 -- :x no cuenta\nFROM T WHERE A = ?") << QStringList{"A"};
    QTest::newRow("comentario de bloque")
        << QStringLiteral("SELECT /* :x\n:z */ :y FROM T")
        << QStringLiteral("SELECT /* :x\n:z */ ? FROM T") << QStringList{"Y"};
    QTest::newRow("resta y división no son comentarios")
        << QStringLiteral("SELECT 5-:x, 4/:y FROM T") << QStringLiteral("SELECT 5-?, 4/? FROM T")
        << QStringList{"X", "Y"};
    // Names match case-insensitively, so :A and :a both yield A. A repeated name adds one entry
    // per occurrence, which gives three placeholders and the names A, B, A.
    QTest::newRow("nombre repetido, una vez por uso")
        << QStringLiteral("WHERE A = :A OR B = :b OR C = :a")
        << QStringLiteral("WHERE A = ? OR B = ? OR C = ?") << QStringList{"A", "B", "A"};
    // Underscores, digits and non-ASCII letters are part of a name; :Año becomes AÑO.
    QTest::newRow("nombres en mayúsculas")
        << QStringLiteral("VALUES (:ParName, :old_Id2, :Año)") << QStringLiteral("VALUES (?, ?, ?)")
        << QStringList{"PARNAME", "OLD_ID2", "AÑO"};
    // An unterminated quote swallows the rest of the text, so :x is not a parameter and the name
    // list is empty.
    QTest::newRow("literal sin cerrar") << QStringLiteral("SELECT ':x FROM T")
                                        << QStringLiteral("SELECT ':x FROM T") << QStringList{};
}

void TstSentencias::traducirParametros()
{
    QFETCH(QString, sql);
    QFETCH(QString, esperado);
    QFETCH(QStringList, nombres);

    const db::PositionalSql traducida = db::toPositional(sql);
    QCOMPARE(traducida.sql, esperado);
    QCOMPARE(traducida.names, nombres);
}

void TstSentencias::nombreRepetidoCompartido()
{
    db::Statement st(db());
    st.setSql(
        QStringLiteral("INSERT INTO TIPOS (ID, ENTERO, PEQUENO) VALUES (:Id, :valor, :VALOR)"));
    // Unlike toPositional's per-use list, paramNames lists each name once. :valor and :VALOR
    // therefore share one value, and one setParam fills both placeholders; the other connection
    // reads 7 in both columns.
    QCOMPARE(st.paramNames(), (QStringList{"ID", "VALOR"}));
    // Lookup ignores case: id and Valor reach ID and VALOR.
    st.setParam(QStringLiteral("id"), 1);
    st.setParam(QStringLiteral("Valor"), 7);
    st.execute();
    db().transaction().commit();

    auto otra = base().otraConexion();
    const QList<QVariantList> filas =
        Filas(*otra, QStringLiteral("SELECT ENTERO, PEQUENO FROM TIPOS WHERE ID = 1"));
    QCOMPARE(filas, (QList<QVariantList>{{7, 7}}));
}

void TstSentencias::parametroInexistente()
{
    db::Statement st(db());
    st.setSql(QStringLiteral("SELECT ID FROM FILAS WHERE ID = :ID"));
    // Naming a parameter the SQL lacks raises a usage error. The result is checked for presence
    // before its message, which must name the parameter, and its sql(), which must be the
    // statement text, are read.
    const auto error = ErrorDeUso([&] { st.setParam(QStringLiteral("NOEXISTE"), 1); });
    QVERIFY(error);
    QVERIFY2(error->message().contains(QLatin1String("NOEXISTE")), qPrintable(error->message()));
    QCOMPARE(error->sql(), st.sql());

    // A parameter left unset is NULL, not an error.
    st.execute();
    // ID = NULL matches no row, so fetch() returns false instead of failing.
    QVERIFY(!st.fetch());
}

void TstSentencias::tipoDeSentencia_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<db::StatementType>("tipo");

    QTest::newRow("select") << QStringLiteral("SELECT ID FROM FILAS WHERE GRUPO = :G")
                            << db::StatementType::Select;
    QTest::newRow("insert") << QStringLiteral("INSERT INTO FILAS (ID) VALUES (:ID)")
                            << db::StatementType::Insert;
    QTest::newRow("update") << QStringLiteral("UPDATE FILAS SET NOMBRE = :N")
                            << db::StatementType::Update;
    QTest::newRow("delete") << QStringLiteral("DELETE FROM FILAS WHERE ID = :ID")
                            << db::StatementType::Delete;
    QTest::newRow("ddl") << QStringLiteral("CREATE TABLE OTRA (ID INTEGER)")
                         << db::StatementType::Ddl;
}

// type() is read after setSql alone, with no execute, so the CREATE TABLE in the ddl row is never
// run.
void TstSentencias::tipoDeSentencia()
{
    QFETCH(QString, sql);
    QFETCH(db::StatementType, tipo);

    db::Statement st(db());
    st.setSql(sql);
    QCOMPARE(st.type(), tipo);
}

// Counts follow llenarFilas: three rows in GRUPO 1, two in GRUPO 2, none in 9. The INSERT ...
// SELECT copies all five rows with ID + 10, giving IDs 11 to 15 and no key clash.
void TstSentencias::filasAfectadas_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<qint64>("filas");

    QTest::newRow("update de tres")
        << QStringLiteral("UPDATE FILAS SET NOMBRE = 'x' WHERE GRUPO = 1") << qint64(3);
    QTest::newRow("update de ninguna")
        << QStringLiteral("UPDATE FILAS SET NOMBRE = 'x' WHERE GRUPO = 9") << qint64(0);
    QTest::newRow("delete de dos")
        << QStringLiteral("DELETE FROM FILAS WHERE GRUPO = 2") << qint64(2);
    QTest::newRow("insert de una")
        << QStringLiteral("INSERT INTO FILAS (ID, GRUPO) VALUES (6, 3)") << qint64(1);
    QTest::newRow("insert desde una consulta")
        << QStringLiteral("INSERT INTO FILAS (ID, GRUPO) SELECT ID + 10, 4 FROM FILAS")
        << qint64(5);
}

void TstSentencias::filasAfectadas()
{
    QFETCH(QString, sql);
    QFETCH(qint64, filas);

    llenarFilas(db());
    // Ejecutar's qint64 result is compared with the row count the engine reports for the
    // statement.
    QCOMPARE(Ejecutar(db(), sql), filas);
}

void TstSentencias::ddlConExecute()
{
    db::Statement st(db());
    st.setSql(QStringLiteral("CREATE TABLE NUEVA (ID INTEGER, NOMBRE VARCHAR(10))"));
    st.execute();
    // The DDL is committed before the INSERT so the table exists for it. The INSERT is then
    // committed on its own and read from another connection.
    db().transaction().commit();

    Ejecutar(db(), QStringLiteral("INSERT INTO NUEVA (ID, NOMBRE) VALUES (1, 'uno')"));
    db().transaction().commit();
    auto otra = base().otraConexion();
    QCOMPARE(Valor(*otra, QStringLiteral("SELECT NOMBRE FROM NUEVA WHERE ID = 1")),
             QVariant(QStringLiteral("uno")));
}

void TstSentencias::dialectoUno()
{
    // Double quotes delimit strings and DATE carries the time of day.
    QCOMPARE(Valor(db(), QStringLiteral("SELECT \"entre comillas\" FROM RDB$DATABASE")),
             QVariant(QStringLiteral("entre comillas")));
    // Casting to DATE keeps the time, so the value comes back as a QDateTime rather than a QDate.
    // Below, an OCTET_LENGTH of 3 for the three-character 'año' shows the literal was sent one
    // byte per character.
    QCOMPARE(Valor(db(), QStringLiteral("SELECT CAST('2024-01-02 10:11:12' AS DATE) "
                                        "FROM RDB$DATABASE")),
             QVariant(QDateTime(QDate(2024, 1, 2), QTime(10, 11, 12))));
    // A Latin-1 literal in the text of the statement itself.
    QCOMPARE(Valor(db(), QStringLiteral("SELECT OCTET_LENGTH('año') FROM RDB$DATABASE")),
             QVariant(3));
}

void TstSentencias::muchasColumnas()
{
    // More columns than the first description has room for.
    QStringList columnas;
    // Forty integer columns C1 to C40 holding 1 to 40, plus the string column FIN, make 41
    // columns.
    for (int i = 1; i <= 40; ++i)
        columnas.append(QStringLiteral("%1 AS C%1").arg(i));
    db::Statement st(db());
    st.setSql(QStringLiteral("SELECT %1, 'último' AS FIN FROM RDB$DATABASE")
                  .arg(columnas.join(QLatin1String(", "))));
    // columnCount is known right after setSql, before execute.
    QCOMPARE(st.columnCount(), 41);
    st.execute();
    QVERIFY(st.fetch());
    for (int i = 0; i < 40; ++i)
        QCOMPARE(st.value(i), QVariant(i + 1));
    // valueByName matches case-insensitively, so fin finds FIN.
    QCOMPARE(st.valueByName(QStringLiteral("fin")), QVariant(QStringLiteral("último")));
    // column() is zero-based, so index 39 is the fortieth column, C40.
    QCOMPARE(st.column(39).name, QStringLiteral("C40"));
}

// Whether a column may hold NULL, as the engine describes it.
void TstSentencias::columnasNulables()
{
    db::Statement st(db());
    st.setSql(QStringLiteral("SELECT T.ID, T.TEXTO, F.ID AS FILA, F.NOMBRE FROM TIPOS T "
                             "JOIN FILAS F ON F.ID = T.ID"));
    QCOMPARE(st.columnCount(), 4);
    // The primary-key IDs are NOT NULL, while TEXTO and NOMBRE have no constraint. FILA is an
    // alias, yet relation still reports its source table FILAS.
    QCOMPARE(st.column(0).nullable, false);
    QCOMPARE(st.column(1).nullable, true);
    QCOMPARE(st.column(2).nullable, false);
    QCOMPARE(st.column(3).nullable, true);
    QCOMPARE(st.column(2).relation, QStringLiteral("FILAS"));
    // Fetching still reads NULLs into every column.
    st.execute();
    // Both tables are empty in a fresh base, so the join yields no row.
    QVERIFY(!st.fetch());
}

// Each row writes valor into one TIPOS column. When another connection reads it back, the row
// expects esperado with its exact QVariant type, and the column described as tipo.
void TstSentencias::idaYVuelta_data()
{
    QTest::addColumn<QString>("columna");
    QTest::addColumn<QVariant>("valor");
    QTest::addColumn<QVariant>("esperado");
    QTest::addColumn<db::FieldType>("tipo");

    // One timestamp checks that milliseconds survive, the other a date earlier than the limit
    // named in its row; both must come back unchanged.
    const QDateTime conMilisegundos(QDate(2024, 2, 29), QTime(23, 59, 58, 987));
    const QDateTime antiguo(QDate(1800, 1, 1), QTime(12, 30, 0, 5));
    QTest::newRow("smallint máximo")
        << "PEQUENO" << QVariant(32767) << QVariant(32767) << db::FieldType::SmallInt;
    QTest::newRow("smallint mínimo")
        << "PEQUENO" << QVariant(-32768) << QVariant(-32768) << db::FieldType::SmallInt;
    QTest::newRow("integer máximo")
        << "ENTERO" << QVariant(2147483647) << QVariant(2147483647) << db::FieldType::Integer;
    QTest::newRow("integer mínimo") << "ENTERO" << QVariant(-2147483647 - 1)
                                    << QVariant(-2147483647 - 1) << db::FieldType::Integer;
    // A string bound to an INTEGER parameter is converted on write, so it reads back as the int
    // 42.
    QTest::newRow("texto en un integer")
        << "ENTERO" << QVariant(QStringLiteral("42")) << QVariant(42) << db::FieldType::Integer;
    QTest::newRow("double") << "DOBLE" << QVariant(3.141592653589793) << QVariant(3.141592653589793)
                            << db::FieldType::Double;
    // A qlonglong stored in DOUBLE PRECISION reads back as a double, so the type check expects
    // 5000000000.0 rather than the integer.
    QTest::newRow("entero de 64 bits en un double")
        << "DOBLE" << QVariant(qlonglong(5000000000)) << QVariant(5000000000.0)
        << db::FieldType::Double;
    // Both NUMERIC precisions are described as Double, and their values keep two decimals through
    // the round trip.
    QTest::newRow("numeric(15,2) es un double en dialecto 1")
        << "IMPORTE" << QVariant(1234567890123.45) << QVariant(1234567890123.45)
        << db::FieldType::Double;
    QTest::newRow("numeric negativo")
        << "IMPORTE" << QVariant(-0.01) << QVariant(-0.01) << db::FieldType::Double;
    QTest::newRow("numeric(9,2) es un entero escalado")
        << "PRECIO" << QVariant(1234567.89) << QVariant(1234567.89) << db::FieldType::Double;
    QTest::newRow("numeric escalado negativo")
        << "PRECIO" << QVariant(-0.05) << QVariant(-0.05) << db::FieldType::Double;
    QTest::newRow("varchar") << "TEXTO" << QVariant(QStringLiteral("hola, mundo"))
                             << QVariant(QStringLiteral("hola, mundo")) << db::FieldType::String;
    // An empty string stays an empty QString, not NULL.
    QTest::newRow("varchar vacío no es nulo")
        << "TEXTO" << QVariant(QString("")) << QVariant(QString("")) << db::FieldType::String;
    // CHAR(10) pads with blanks on write. Reading drops trailing blanks but keeps leading ones, so
    // '  ab  ' comes back as '  ab'.
    QTest::newRow("char sin los blancos del final")
        << "FIJO" << QVariant(QStringLiteral("abc")) << QVariant(QStringLiteral("abc"))
        << db::FieldType::String;
    QTest::newRow("char con blancos delante")
        << "FIJO" << QVariant(QStringLiteral("  ab  ")) << QVariant(QStringLiteral("  ab"))
        << db::FieldType::String;
    QTest::newRow("timestamp con milisegundos")
        << "MOMENTO" << QVariant(conMilisegundos) << QVariant(conMilisegundos)
        << db::FieldType::DateTime;
    QTest::newRow("timestamp anterior a 1858")
        << "MOMENTO" << QVariant(antiguo) << QVariant(antiguo) << db::FieldType::DateTime;
    // A QDate bound to TIMESTAMP reads back as a QDateTime at midnight.
    QTest::newRow("fecha sin hora")
        << "MOMENTO" << QVariant(QDate(2023, 12, 31))
        << QVariant(QDateTime(QDate(2023, 12, 31), QTime(0, 0))) << db::FieldType::DateTime;
    QTest::newRow("blob de texto")
        << "NOTAS" << QVariant(QStringLiteral("línea uno\nlínea dos"))
        << QVariant(QStringLiteral("línea uno\nlínea dos")) << db::FieldType::Memo;
    // The explicit length 4 keeps the leading NUL and the 0xff byte. A binary blob comes back as
    // QByteArray; a text blob comes back as QString, described as Memo.
    QTest::newRow("blob binario") << "DATOS" << QVariant(QByteArray("\0\1\2\xff", 4))
                                  << QVariant(QByteArray("\0\1\2\xff", 4)) << db::FieldType::Blob;
    // An empty binary value must still read back with the QByteArray type.
    QTest::newRow("blob binario vacío")
        << "DATOS" << QVariant(QByteArray("")) << QVariant(QByteArray()) << db::FieldType::Blob;
}

void TstSentencias::idaYVuelta()
{
    QFETCH(QString, columna);
    QFETCH(QVariant, valor);
    QFETCH(QVariant, esperado);
    QFETCH(db::FieldType, tipo);

    Ejecutar(db(), QStringLiteral("INSERT INTO TIPOS (ID, %1) VALUES (1, :VALOR)").arg(columna),
             {{QStringLiteral("VALOR"), valor}});
    db().transaction().commit();

    auto otra = base().otraConexion();
    db::Statement st(*otra);
    st.setSql(QStringLiteral("SELECT %1 FROM TIPOS WHERE ID = 1").arg(columna));
    // The FieldType comes from the prepared description, before execute.
    QCOMPARE(st.column(0).type, tipo);
    st.execute();
    QVERIFY(st.fetch());
    const QVariant leido = st.value(0);
    // The type is compared before the value, so a value with equal content but the wrong type
    // still fails.
    QCOMPARE(leido.metaType(), esperado.metaType());
    QCOMPARE(leido, esperado);
}

void TstSentencias::nulos()
{
    QStringList marcas;
    // Builds ':PEQUENO', ':ENTERO' and so on, so each marker is named after its column.
    for (const QString& columna : kColumnasTipos)
        marcas.append(QLatin1Char(':') + columna);
    db::Statement insert(db());
    insert.setSql(
        QStringLiteral("INSERT INTO TIPOS (ID, %1) VALUES (1, %2)")
            .arg(kColumnasTipos.join(QLatin1String(", ")), marcas.join(QLatin1String(", "))));
    // An invalid QVariant is bound as NULL for every column type, both blob subtypes included.
    for (const QString& columna : kColumnasTipos)
        insert.setParam(columna, QVariant());
    insert.execute();
    db().transaction().commit();

    auto otra = base().otraConexion();
    const QList<QVariantList> filas =
        Filas(*otra,
              QStringLiteral("SELECT %1 FROM TIPOS").arg(kColumnasTipos.join(QLatin1String(", "))));
    // One row with every column NULL. The COUNT with IS NULL then checks that the engine itself
    // stored NULL, not a value that only reads back as a null QVariant.
    QCOMPARE(filas.size(), 1);
    for (int i = 0; i < kColumnasTipos.size(); ++i)
        QVERIFY2(filas[0][i].isNull(), qPrintable(kColumnasTipos[i]));
    QCOMPARE(Valor(*otra, QStringLiteral("SELECT COUNT(*) FROM TIPOS WHERE ENTERO IS NULL AND "
                                         "TEXTO IS NULL AND MOMENTO IS NULL AND DATOS IS NULL")),
             QVariant(1));
}

// Characters inside Latin-1 but outside ASCII, in a VARCHAR, a CHAR and a text blob.
void TstSentencias::latin1_data()
{
    QTest::addColumn<QString>("columna");
    QTest::addColumn<QString>("texto");

    QTest::newRow("eñe") << "TEXTO" << QStringLiteral("ñ");
    QTest::newRow("a con tilde") << "TEXTO" << QStringLiteral("á");
    QTest::newRow("u con diéresis") << "TEXTO" << QStringLiteral("ü");
    QTest::newRow("ce con cedilla") << "TEXTO" << QStringLiteral("ç");
    QTest::newRow("frase en un char") << "FIJO" << QStringLiteral("Ñandú Ça");
    QTest::newRow("frase en un blob de texto")
        << "NOTAS" << QStringLiteral("El pingüino comió ñoquis à la carte; ÿ ¿¡");
}

void TstSentencias::latin1()
{
    QFETCH(QString, columna);
    QFETCH(QString, texto);

    Ejecutar(db(), QStringLiteral("INSERT INTO TIPOS (ID, %1) VALUES (1, :TEXTO)").arg(columna),
             {{QStringLiteral("TEXTO"), texto}});
    db().transaction().commit();

    auto otra = base().otraConexion();
    // The value read back must equal the text. TRIM(TRAILING) below removes the CHAR padding so
    // the byte count can match texto.size(); for example 'Ñandú Ça' is 8 characters and must be 8
    // bytes.
    QCOMPARE(Valor(*otra, QStringLiteral("SELECT %1 FROM TIPOS").arg(columna)), QVariant(texto));
    // One byte per character: the engine holds Latin-1, not UTF-8 read as Latin-1.
    QCOMPARE(
        Valor(*otra,
              QStringLiteral("SELECT OCTET_LENGTH(TRIM(TRAILING FROM %1)) FROM TIPOS").arg(columna))
            .toInt(),
        texto.size());
}

// Text with characters that Latin-1 cannot hold: the euro sign, and an emoji that takes a
// surrogate pair in QString.
void TstSentencias::latin1Rechazado_data()
{
    QTest::addColumn<QString>("columna");
    QTest::addColumn<QString>("texto");

    QTest::newRow("euro en un varchar") << "TEXTO" << QStringLiteral("precio: 5 €");
    QTest::newRow("euro en un char") << "FIJO" << QStringLiteral("€");
    QTest::newRow("euro en un blob de texto") << "NOTAS" << QStringLiteral("5 € y más");
    QTest::newRow("fuera del plano básico") << "TEXTO" << QStringLiteral("sonrisa 😀");
}

void TstSentencias::latin1Rechazado()
{
    QFETCH(QString, columna);
    QFETCH(QString, texto);

    // A parameter name unique to the column, such as NUEVO_TEXTO, lets the test check that the
    // error message names the parameter that was refused.
    const QString parametro = QStringLiteral("NUEVO_") + columna;
    const auto error = ErrorDe([&] {
        Ejecutar(db(),
                 QStringLiteral("INSERT INTO TIPOS (ID, ENTERO, %1) VALUES (1, 1, :%2)")
                     .arg(columna, parametro),
                 {{parametro, texto}});
    });
    QVERIFY(error);
    QVERIFY2(error->message().contains(parametro), qPrintable(error->message()));
    // Commits after the refused INSERT. The other connection then counts zero rows, so the row was
    // not written in any altered form.
    db().transaction().commit();

    auto otra = base().otraConexion();
    QCOMPARE(Valor(*otra, QStringLiteral("SELECT COUNT(*) FROM TIPOS")), QVariant(0));
}

void TstSentencias::blobGrande_data()
{
    QTest::addColumn<QString>("columna");
    QTest::addColumn<QVariant>("valor");

    // Every byte value, then bytes in no period, so that a segment read twice
    // or dropped shows.
    QByteArray bytes(200000, '\0');
    // A fixed seed gives the same bytes on every run.
    std::mt19937 azar(20240229);
    for (int i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<char>(i < 256 ? i : azar() & 0xFF);
    QString texto;
    // (i * 7919) % 0xDF lies in 0..222, so every character falls between U+0020 and U+00FE, all
    // inside Latin-1.
    for (int i = 0; i < 100000; ++i)
        texto.append(QChar(0x20 + (i * 7919) % 0xDF));

    QTest::newRow("binario de 200.000 bytes") << "DATOS" << QVariant(bytes);
    QTest::newRow("texto de 100.000 caracteres") << "NOTAS" << QVariant(texto);
}

void TstSentencias::blobGrande()
{
    QFETCH(QString, columna);
    QFETCH(QVariant, valor);

    Ejecutar(db(), QStringLiteral("INSERT INTO TIPOS (ID, %1) VALUES (1, :VALOR)").arg(columna),
             {{QStringLiteral("VALOR"), valor}});
    db().transaction().commit();

    auto otra = base().otraConexion();
    const QVariant leido = Valor(*otra, QStringLiteral("SELECT %1 FROM TIPOS").arg(columna));
    QCOMPARE(leido.metaType(), valor.metaType());
    if (valor.typeId() == QMetaType::QByteArray) {
        // Comparing sizes first reports a length difference as two numbers, before the
        // whole-content check.
        QCOMPARE(leido.toByteArray().size(), valor.toByteArray().size());
        QVERIFY(leido.toByteArray() == valor.toByteArray());
    } else {
        QCOMPARE(leido.toString().size(), valor.toString().size());
        QVERIFY(leido.toString() == valor.toString());
    }
}

void TstSentencias::transacciones_data()
{
    // visible says whether row 6 reaches another connection. retiene says whether the transaction,
    // and the query and cursor opened in it, are still active after it ends.
    QTest::addColumn<QString>("accion");
    QTest::addColumn<bool>("visible");
    QTest::addColumn<bool>("retiene");

    QTest::newRow("commit") << "commit" << true << false;
    QTest::newRow("commit retaining") << "commitRetaining" << true << true;
    QTest::newRow("rollback") << "rollback" << false << false;
    QTest::newRow("rollback retaining") << "rollbackRetaining" << false << true;
}

void TstSentencias::transacciones()
{
    QFETCH(QString, accion);
    QFETCH(bool, visible);
    QFETCH(bool, retiene);

    llenarFilas(db());
    db::Query consulta;
    consulta.setDatabase(&db());
    consulta.setSql(QStringLiteral("SELECT ID FROM FILAS ORDER BY ID"));
    // With buffer chunks of 2, only two of the five rows are fetched on open, so the query's
    // cursor is still open when the transaction ends.
    consulta.setBufferChunks(2);
    consulta.open();
    QCOMPARE(consulta.recordCount(), 2);
    // A second, raw Statement cursor, left open with no row fetched.
    db::Statement cursor(db());
    cursor.setSql(QStringLiteral("SELECT ID FROM FILAS"));
    cursor.execute();

    // A pending insert that the chosen ending either commits or discards.
    Ejecutar(db(), QStringLiteral("INSERT INTO FILAS (ID, GRUPO, NOMBRE) VALUES (6, 9, 'nueva')"));
    db::Transaction& tr = db().transaction();
    if (accion == QLatin1String("commit"))
        tr.commit();
    else if (accion == QLatin1String("commitRetaining"))
        tr.commitRetaining();
    else if (accion == QLatin1String("rollback"))
        tr.rollback();
    else
        tr.rollbackRetaining();

    // A plain commit or rollback ends the transaction and closes both cursors; the retaining forms
    // keep all three alive.
    QCOMPARE(tr.isActive(), retiene);
    QCOMPARE(consulta.isActive(), retiene);
    QCOMPARE(cursor.isOpen(), retiene);
    if (retiene) {
        // The cursors go on where they were.
        QCOMPARE(consulta.fetchMore(), 2);
        QVERIFY(cursor.fetch());
    }

    auto otra = base().otraConexion();
    QCOMPARE(Valor(*otra, QStringLiteral("SELECT COUNT(*) FROM FILAS WHERE ID = 6")),
             QVariant(visible ? 1 : 0));
    // Five rows from llenarFilas, plus row 6 only when the ending committed.
    QCOMPARE(Valor(*otra, QStringLiteral("SELECT COUNT(*) FROM FILAS")), QVariant(visible ? 6 : 5));
}

void TstSentencias::conflictoDeBloqueo()
{
    llenarFilas(db());
    auto otra = base().otraConexion();
    // The first connection updates row 1 and leaves the change uncommitted, holding the row.
    Ejecutar(db(), QStringLiteral("UPDATE FILAS SET NOMBRE = 'primera' WHERE ID = 1"));

    const QString choque = QStringLiteral("UPDATE FILAS SET NOMBRE = 'segunda' WHERE ID = 1");
    // The second connection's update of the same row fails instead of waiting, with an error that
    // isLockConflict recognises. sql() must carry the statement that failed.
    const auto error = ErrorDe([&] { Ejecutar(*otra, choque); });
    QVERIFY(error);
    QVERIFY2(error->isLockConflict(), qPrintable(error->message()));
    // Firebird 3 names a no-wait row conflict update conflict (335544451) after
    // deadlock; older engines lock conflict on no wait transaction (335544345).
    QVERIFY2(error->codes().contains(335544451L) || error->codes().contains(335544345L),
             qPrintable(error->message()));
    QCOMPARE(error->sql(), choque);

    // Once the first commits, the second updates the committed row.
    otra->transaction().rollback();
    db().transaction().commit();
    QCOMPARE(Valor(*otra, QStringLiteral("SELECT NOMBRE FROM FILAS WHERE ID = 1")),
             QVariant(QStringLiteral("primera")));
    QCOMPARE(Ejecutar(*otra, choque), qint64(1));
    otra->transaction().commit();
    // Read on the first connection after the second commits, so it sees 'segunda'.
    QCOMPARE(Valor(db(), QStringLiteral("SELECT NOMBRE FROM FILAS WHERE ID = 1")),
             QVariant(QStringLiteral("segunda")));
}

void TstSentencias::cerrarConexion()
{
    llenarFilas(db());
    db::Query consulta;
    consulta.setDatabase(&db());
    consulta.setSql(QStringLiteral("SELECT ID FROM FILAS ORDER BY ID"));
    consulta.setBufferChunks(2);
    // The query keeps a cursor open with 2 of the 5 rows fetched, and the insert of ID 6 stays
    // uncommitted, so close() has both to end.
    consulta.open();
    db::Statement insert(db());
    insert.setSql(QStringLiteral("INSERT INTO FILAS (ID, GRUPO) VALUES (:ID, 7)"));
    insert.setParam(QStringLiteral("ID"), 6);
    insert.execute();

    // Closing rolls back what is pending and ends what hangs on the attachment.
    db().close();
    QVERIFY(!db().isOpen());
    QVERIFY(!consulta.isActive());
    QVERIFY(!db().transaction().isActive());
    auto otra = base().otraConexion();
    // 5 rows: the pending ID 6 was rolled back by the close.
    QCOMPARE(Valor(*otra, QStringLiteral("SELECT COUNT(*) FROM FILAS")), QVariant(5));

    // Opened again, the same objects prepare afresh.
    db().open();
    consulta.open();
    // recordCount is 2 again: reopening runs the query from its first chunk.
    QCOMPARE(consulta.recordCount(), 2);
    // The same insert, with a new ID, runs on the reopened attachment; after the commit there are
    // 5 + 1 = 6 rows.
    insert.setParam(QStringLiteral("ID"), 7);
    insert.execute();
    db().transaction().commit();
    QCOMPARE(Valor(*otra, QStringLiteral("SELECT COUNT(*) FROM FILAS")), QVariant(6));
}

// error is the exact message expected, or empty when the length is within the limit. For the path
// row, longitud is -1 and the test fills %1 with the length it computes.
void TstSentencias::longitudesDeConexion_data()
{
    QTest::addColumn<QString>("campo");
    QTest::addColumn<int>("longitud");
    QTest::addColumn<QString>("error"); // empty: no length error

    QTest::newRow("usuario de 10.000 caracteres")
        << "usuario" << 10000
        << "El nombre de usuario es demasiado largo (10000 caracteres; caben 31).";
    // The engine's identifiers hold 31 characters; a server stops on longer ones.
    QTest::newRow("usuario de 32 caracteres")
        << "usuario" << 32 << "El nombre de usuario es demasiado largo (32 caracteres; caben 31).";
    // 31 is the boundary: accepted here, while 32 is refused.
    QTest::newRow("usuario de 31 caracteres") << "usuario" << 31 << "";
    // 255 password characters pass the length check; 256 do not.
    QTest::newRow("contraseña de 255 caracteres") << "clave" << 255 << "";
    QTest::newRow("contraseña de 256 caracteres")
        << "clave" << 256 << "La contraseña es demasiado larga (256 caracteres; caben 255).";
    QTest::newRow("rol de 300 caracteres")
        << "rol" << 300 << "El rol es demasiado largo (300 caracteres; caben 31).";
    // 65,536 more than the path of a database that exists: cut to 16 bits,
    // it would name that database.
    QTest::newRow("ruta que daría la vuelta")
        << "ruta" << -1
        << "La ruta de la base de datos es demasiado larga (%1 caracteres; caben 65535).";
}

// Values too long for the client library are refused before the attach, never
// cut; nothing is attached.
void TstSentencias::longitudesDeConexion()
{
    QFETCH(QString, campo);
    QFETCH(int, longitud);
    QFETCH(QString, error);

    prueba::Carpeta carpeta;
    // real is the connection string of a database created on disk, so the path row has an existing
    // target.
    const QString real = prueba::Conexion(carpeta.ruta(QStringLiteral("existe.fdb")));
    prueba::CrearBaseVacia(carpeta.ruta(QStringLiteral("existe.fdb")));
    db::Database base;
    base.setDatabaseName(real);
    base.setUserName(prueba::Usuario());
    base.setPassword(prueba::Clave());
    // qMax turns the path row's -1 into an empty string; that row builds its own value below.
    const QString largo(qMax(longitud, 0), QLatin1Char('a'));
    if (campo == QLatin1String("usuario"))
        base.setUserName(largo);
    else if (campo == QLatin1String("clave"))
        base.setPassword(largo);
    else if (campo == QLatin1String("rol"))
        base.setRole(largo);
    else {
        const QString ruta = real + QLatin1Char('/');
        // With real of n characters, ruta has n + 1 characters and the padding is 65536 + n - (n +
        // 1) = 65535, so the full name is 65536 + n characters. Modulo 65536 that is n, the length
        // of real.
        base.setDatabaseName(ruta + QString(65536 + real.size() - ruta.size(), QLatin1Char('a')));
        // The expected message gets the same total, 65536 + n.
        error = error.arg(65536 + real.size());
    }
    const auto fallo = ErrorDe([&] { base.open(); });
    // Within the limits the open may still fail for other reasons; only an error that mentions the
    // length counts as wrong.
    if (error.isEmpty()) {
        // The engine decides on the value itself; whatever it says, the length
        // is not the reason.
        if (fallo)
            QVERIFY2(!fallo->message().contains(QLatin1String("demasiado")),
                     qPrintable(fallo->message()));
        return;
    }
    QVERIFY2(fallo, "the open should be refused");
    QCOMPARE(fallo->message(), error);
    // A refused open leaves the Database closed.
    QVERIFY(!base.isOpen());
}

void TstSentencias::carpetaDeBloqueos_data()
{
    // previa names a setup step. 'bloqueos 0777' makes firebird-lock in the session folder open to
    // all. The 'propia' rows make the per-user folder under TMPDIR with a given mode, as a
    // symlink, or owned by another uid.
    QTest::addColumn<QString>("runtime");  // XDG_RUNTIME_DIR: none, private or open
    QTest::addColumn<QString>("previa");   // what another user left in place
    QTest::addColumn<QString>("esperado"); // runtime, temporal or error

    QTest::newRow("carpeta de sesión privada") << "privada"
                                               << ""
                                               << "runtime";
    QTest::newRow("sin carpeta de sesión") << ""
                                           << ""
                                           << "temporal";
    QTest::newRow("carpeta de sesión abierta a todos") << "abierta"
                                                       << ""
                                                       << "temporal";
    QTest::newRow("carpeta de bloqueos abierta en la de sesión") << "privada"
                                                                 << "bloqueos 0777"
                                                                 << "error";
    QTest::newRow("carpeta propia con permisos para otros") << ""
                                                            << "propia 0755"
                                                            << "error";
    QTest::newRow("carpeta propia que es un enlace") << ""
                                                     << "propia enlace"
                                                     << "error";
    QTest::newRow("carpeta propia de otro usuario") << ""
                                                    << "propia de nobody"
                                                    << "error";
    // The one accepted 'propia' row: a real directory owned by this user with mode 0700 is reused.
    QTest::newRow("carpeta propia en regla, de antes") << ""
                                                       << "propia 0700"
                                                       << "temporal";
}

// With FIREBIRD_LOCK unset, the engine's lock folder is one that only this user
// can reach; a folder that another user could have made or can enter is
// refused and never used.
void TstSentencias::carpetaDeBloqueos()
{
    QFETCH(QString, runtime);
    QFETCH(QString, previa);
    QFETCH(QString, esperado);

    // Records each variable's value, and whether XDG_RUNTIME_DIR and TMPDIR were set at all. The
    // guard then restores or unsets them on every exit, QSKIP and failed checks included.
    const QByteArray lock = qgetenv("FIREBIRD_LOCK");
    const QByteArray xdg = qgetenv("XDG_RUNTIME_DIR");
    const QByteArray tmp = qgetenv("TMPDIR");
    const bool habiaXdg = qEnvironmentVariableIsSet("XDG_RUNTIME_DIR");
    const bool habiaTmp = qEnvironmentVariableIsSet("TMPDIR");
    auto restaurar = qScopeGuard([&] {
        qputenv("FIREBIRD_LOCK", lock);
        habiaXdg ? void(qputenv("XDG_RUNTIME_DIR", xdg)) : void(qunsetenv("XDG_RUNTIME_DIR"));
        habiaTmp ? void(qputenv("TMPDIR", tmp)) : void(qunsetenv("TMPDIR"));
    });

    // All folders live under a QTemporaryDir, which is removed at the end of the row.
    QTemporaryDir raiz;
    QVERIFY(raiz.isValid());
    const QString sesion = raiz.filePath(QStringLiteral("sesion"));
    const QString temporal = raiz.filePath(QStringLiteral("tmp"));
    // The session folder gets 0700, or 0777 for the 'abierta' row. tmp gets 01777: sticky and
    // writable by all, like a shared temporary folder.
    QVERIFY(QDir().mkpath(sesion) && QDir().mkpath(temporal));
    ::chmod(QFile::encodeName(sesion).constData(),
            runtime == QLatin1String("abierta") ? 0777 : 0700);
    ::chmod(QFile::encodeName(temporal).constData(), 01777);
    // FIREBIRD_LOCK is cleared so that ensurePrivateLockFolder chooses a folder. XDG_RUNTIME_DIR
    // is set only when the row names one, and TMPDIR always points at tmp.
    qunsetenv("FIREBIRD_LOCK");
    runtime.isEmpty() ? void(qunsetenv("XDG_RUNTIME_DIR"))
                      : void(qputenv("XDG_RUNTIME_DIR", QFile::encodeName(sesion)));
    qputenv("TMPDIR", QFile::encodeName(temporal));

    // The per-user path the test expects under TMPDIR: legajario- followed by the effective uid.
    const QString propia = temporal + QStringLiteral("/legajario-") + QString::number(::geteuid());
    const QByteArray propiaC = QFile::encodeName(propia);
    if (previa == QLatin1String("bloqueos 0777")) {
        const QByteArray bloqueos = QFile::encodeName(sesion + QStringLiteral("/firebird-lock"));
        // mkdir's mode is masked by the umask, so chmod afterwards sets exactly the mode wanted;
        // the same holds for the 'propia' branch.
        QCOMPARE(::mkdir(bloqueos.constData(), 0777), 0);
        ::chmod(bloqueos.constData(), 0777);
    } else if (previa == QLatin1String("propia 0755") || previa == QLatin1String("propia 0700")) {
        QCOMPARE(::mkdir(propiaC.constData(), 0700), 0);
        ::chmod(propiaC.constData(), previa.endsWith(QLatin1String("0755")) ? 0755 : 0700);
    } else if (previa == QLatin1String("propia enlace")) {
        const QByteArray destino = QFile::encodeName(raiz.filePath(QStringLiteral("ajena")));
        QCOMPARE(::mkdir(destino.constData(), 0700), 0);
        // propia is a symlink to a 0700 folder that this user owns, so only the link itself
        // disqualifies it.
        QCOMPARE(::symlink(destino.constData(), propiaC.constData()), 0);
    } else if (previa == QLatin1String("propia de nobody")) {
        // Only root can chown a folder to another uid, so the row is skipped for other users.
        if (::geteuid() != 0)
            QSKIP("giving a folder to another user needs root");
        QCOMPARE(::mkdir(propiaC.constData(), 0700), 0);
        QCOMPARE(::chown(propiaC.constData(), 65534, 65534), 0);
    }

    // ensurePrivateLockFolder is static and runs with no Database object.
    const auto error = ErrorDe([] { db::Database::ensurePrivateLockFolder(); });
    if (esperado == QLatin1String("error")) {
        QVERIFY(error);
        QVERIFY2(error->message().contains(QLatin1String("carpeta de bloqueos")),
                 qPrintable(error->message()));
        // A refused folder leaves FIREBIRD_LOCK unset.
        QVERIFY(!qEnvironmentVariableIsSet("FIREBIRD_LOCK"));
        return;
    }
    QVERIFY2(!error, error ? qPrintable(error->message()) : "");
    const QString carpeta = qEnvironmentVariable("FIREBIRD_LOCK");
    // The expected path is the session folder's firebird-lock when that folder is private,
    // otherwise firebird-lock under the per-user folder. For 'propia 0700' the existing folder is
    // reused.
    QCOMPARE(carpeta, (esperado == QLatin1String("runtime") ? sesion : propia) +
                          QStringLiteral("/firebird-lock"));
    struct stat info;
    // lstat does not follow links, so a symlink would fail S_ISDIR. The owner and the exact mode
    // 0700 are checked as well.
    QCOMPARE(::lstat(QFile::encodeName(carpeta).constData(), &info), 0);
    QVERIFY(S_ISDIR(info.st_mode));
    QCOMPARE(info.st_uid, ::geteuid());
    QCOMPARE(info.st_mode & 0777, 0700u);
}

// A Qt Test main without a GUI application; the .moc include supplies the meta-object for this
// file's Q_OBJECT class.
QTEST_GUILESS_MAIN(TstSentencias)
#include "tst_sentencias.moc"
