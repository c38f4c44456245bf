// The creation script makes the module database the program expects.

#include "EsquemaEsperado.h"

#include <BaseDatosPrueba.h>
#include <QFile>
#include <QMap>
#include <QSet>
#include <QTest>
#include <algorithm>
#include <data/ModuloDatos.h>
#include <db/Database.h>
#include <db/Statement.h>
#include <db/Transaction.h>
#include <startup/ModuloSesion.h>

class TestEsquema : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // PrepararProceso runs once, before any case; after that, each case builds its own module
    // database in its own prueba::Carpeta, so no case sees another's changes.
    void initTestCase() { prueba::PrepararProceso(); }
    void columnasComoLasEspera();
    void generadores();
    void indices();
    void laActualizacionCreaLosIndicesQueFaltan_data();
    void laActualizacionCreaLosIndicesQueFaltan();
};

namespace {

// Turns an RDB$FIELD_TYPE code into the type name that esquema::columnas uses. A code not listed
// comes back as "?" plus the number, so 14 gives "?14". An unlisted type therefore shows up as a
// difference and never matches by accident.
QString tipoDe(int codigo)
{
    switch (codigo) {
    case 7:
        return QStringLiteral("SMALLINT");
    case 8:
        return QStringLiteral("INTEGER");
    case 27:
        return QStringLiteral("DOUBLE");
    case 35:
        return QStringLiteral("TIMESTAMP");
    case 37:
        return QStringLiteral("VARCHAR");
    case 261:
        return QStringLiteral("BLOB");
    default:
        return QStringLiteral("?%1").arg(codigo);
    }
}

// "TABLE NAME COLUMNS [DESC]" of every index with a name of the program's own.
QSet<QString> indicesDe(db::Database& base)
{
    db::Statement st(base);
    // Only indexes named with the IDX_ prefix are read, so primary keys and system indexes are
    // left out. Ordering by index name and then segment position lets the loop append each index's
    // columns in key order.
    st.setSql(
        QStringLiteral("SELECT TRIM(I.RDB$RELATION_NAME), TRIM(I.RDB$INDEX_NAME), "
                       "COALESCE(I.RDB$INDEX_TYPE, 0), TRIM(S.RDB$FIELD_NAME) FROM RDB$INDICES I "
                       "JOIN RDB$INDEX_SEGMENTS S ON S.RDB$INDEX_NAME = I.RDB$INDEX_NAME "
                       "WHERE I.RDB$INDEX_NAME STARTING WITH 'IDX_' "
                       "ORDER BY I.RDB$INDEX_NAME, S.RDB$FIELD_POSITION"));
    st.execute();
    QMap<QString, QStringList> columnas;
    QMap<QString, QString> cabeza;
    // Each row is one segment of one index, so a two-column index comes back as two rows with the
    // same name. The header is rewritten with the same text each time, while the column list grows
    // by one per row.
    while (st.fetch()) {
        const QString nombre = st.value(1).toString();
        cabeza[nombre] = st.value(0).toString() + QLatin1Char(' ') + nombre;
        // RDB$INDEX_TYPE 1 marks a descending index; a NULL type is coalesced to 0 and counts as
        // ascending.
        if (st.value(2).toInt() == 1)
            cabeza[nombre] += QStringLiteral(" DESC");
        columnas[nombre] << st.value(3).toString();
    }
    QSet<QString> resultado;
    // Joins header and columns. For example, a descending index IDX_A on table T with segments X
    // then Y gives "T IDX_A DESC X,Y". The result is a set, so the comparison ignores the order of
    // indexes.
    for (auto it = cabeza.cbegin(); it != cabeza.cend(); ++it)
        resultado.insert(it.value() + QLatin1Char(' ') +
                         columnas.value(it.key()).join(QLatin1Char(',')));
    return resultado;
}

// Builds the same strings from esquema::indices, so they can be compared directly with indicesDe.
// Each expected columns field must already be comma-joined with no spaces, or equal indexes will
// not match.
QSet<QString> indicesEsperados()
{
    QSet<QString> resultado;
    for (const auto& i : esquema::indices)
        resultado.insert(QLatin1String(i.tabla) + QLatin1Char(' ') + QLatin1String(i.nombre) +
                         (i.descendente ? QStringLiteral(" DESC") : QString()) + QLatin1Char(' ') +
                         QLatin1String(i.columnas));
    return resultado;
}

// The table the program's own upgrade creates, not the script.
const QString kTablaDeLaActualizacion = QStringLiteral("DATOSPLATAFORMACLIENTES");

} // namespace

// Compares every column of every user table, by type, VARCHAR length and nullability, against
// esquema::columnas in both directions.
void TestEsquema::columnasComoLasEspera()
{
    prueba::Carpeta carpeta;
    const QString ruta = carpeta.ruta(QStringLiteral("modulo.fdb"));
    prueba::CrearBaseModulo(ruta);
    auto base = prueba::Conectar(ruta);

    db::Statement st(*base);
    // System relations are excluded through RDB$SYSTEM_FLAG. Nullability is taken from the column,
    // or else from its domain, and is 0 (nullable) when both are NULL.
    st.setSql(QStringLiteral(
        "SELECT TRIM(RF.RDB$RELATION_NAME), TRIM(RF.RDB$FIELD_NAME), F.RDB$FIELD_TYPE, "
        "F.RDB$CHARACTER_LENGTH, COALESCE(RF.RDB$NULL_FLAG, F.RDB$NULL_FLAG, 0) "
        "FROM RDB$RELATION_FIELDS RF JOIN RDB$FIELDS F ON F.RDB$FIELD_NAME = RF.RDB$FIELD_SOURCE "
        "JOIN RDB$RELATIONS R ON R.RDB$RELATION_NAME = RF.RDB$RELATION_NAME "
        "WHERE COALESCE(R.RDB$SYSTEM_FLAG, 0) = 0"));
    st.execute();
    QHash<QString, QString> reales;
    QSet<QString> tablas;
    while (st.fetch()) {
        const QString clave = st.value(0).toString() + QLatin1Char('.') + st.value(1).toString();
        const QString tipo = tipoDe(st.value(2).toInt());
        // A length is recorded only for VARCHAR; any other type gets 0. So a VARCHAR(40) NOT NULL
        // column reads "VARCHAR 40 NOT NULL", and a nullable INTEGER reads "INTEGER 0 NULL".
        // Expected entries must carry longitud 0 for non-VARCHAR columns.
        const int longitud = tipo == QLatin1String("VARCHAR") ? st.value(3).toInt() : 0;
        reales.insert(clave, QStringLiteral("%1 %2 %3")
                                 .arg(tipo)
                                 .arg(longitud)
                                 .arg(st.value(4).toInt() != 0 ? "NOT NULL" : "NULL"));
        tablas.insert(st.value(0).toString());
    }

    // Checked first: the creation script alone must not make the upgrade's table. Because the
    // table is absent, skipping its expected columns below cannot leave real columns reported as
    // "not expected".
    QVERIFY2(!tablas.contains(kTablaDeLaActualizacion),
             "the upgrade, not the creation script, makes this table");
    QStringList diferencias;
    QSet<QString> esperadas;
    // Differences are collected rather than failing at the first one, so a single run lists every
    // mismatched column.
    for (const auto& c : esquema::columnas) {
        if (kTablaDeLaActualizacion == QLatin1String(c.tabla))
            continue;
        const QString clave = QLatin1String(c.tabla) + QLatin1Char('.') + QLatin1String(c.columna);
        esperadas.insert(clave);
        const QString esperado = QStringLiteral("%1 %2 %3")
                                     .arg(QLatin1String(c.tipo))
                                     .arg(c.longitud)
                                     .arg(c.requerida ? "NOT NULL" : "NULL");
        if (!reales.contains(clave))
            diferencias << clave + QStringLiteral(": missing");
        else if (reales.value(clave) != esperado)
            diferencias << clave + QStringLiteral(": ") + reales.value(clave) +
                               QStringLiteral(" instead of ") + esperado;
    }
    // The reverse pass reports real columns that have no expected entry.
    for (auto it = reales.cbegin(); it != reales.cend(); ++it) {
        if (!esperadas.contains(it.key()))
            diferencias << it.key() + QStringLiteral(": not expected");
    }
    QVERIFY2(diferencias.isEmpty(), qPrintable(diferencias.join(QLatin1Char('\n'))));
}

// Every expected generator must exist; extra user generators are not reported.
void TestEsquema::generadores()
{
    prueba::Carpeta carpeta;
    const QString ruta = carpeta.ruta(QStringLiteral("modulo.fdb"));
    prueba::CrearBaseModulo(ruta);
    auto base = prueba::Conectar(ruta);
    db::Statement st(*base);
    st.setSql(QStringLiteral("SELECT TRIM(RDB$GENERATOR_NAME) FROM RDB$GENERATORS "
                             "WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0"));
    st.execute();
    QSet<QString> reales;
    while (st.fetch())
        reales.insert(st.value(0).toString());
    for (const char* nombre : esquema::generadores)
        QVERIFY2(reales.contains(QLatin1String(nombre)), nombre);
    // Each key generator gives the new rows their ids from 1.
    st.setSql(QStringLiteral("SELECT GEN_ID(GENIDDOCUMENTOS, 1) FROM RDB$DATABASE"));
    // GEN_ID with step 1 advances the generator and returns the new value. A result of 1 shows
    // that GENIDDOCUMENTOS starts at 0 in a new database. This changes only this case's own
    // database.
    st.execute();
    QVERIFY(st.fetch());
    QCOMPARE(st.value(0).toInt(), 1);
}

void TestEsquema::indices()
{
    prueba::Carpeta carpeta;
    const QString ruta = carpeta.ruta(QStringLiteral("modulo.fdb"));
    prueba::CrearBaseModulo(ruta);
    auto base = prueba::Conectar(ruta);
    // Exact set equality: an IDX_ index that is missing, extra, or has different columns or
    // direction fails the case.
    QCOMPARE(indicesDe(*base), indicesEsperados());
}

void TestEsquema::laActualizacionCreaLosIndicesQueFaltan_data()
{
    // Each row names the IDX_ indexes dropped before the upgrade runs, one at a time or a pair
    // together.
    QTest::addColumn<QStringList>("faltan");
    QTest::newRow("line and company") << QStringList{"IDX_DOCUMENTOS_LINEA_EMPRESA"};
    QTest::newRow("folder list order") << QStringList{"IDX_DOCUMENTOS_LINEA_ORDEN"};
    QTest::newRow("both") << QStringList{"IDX_DOCUMENTOS_LINEA_EMPRESA",
                                         "IDX_DOCUMENTOS_LINEA_ORDEN"};
    QTest::newRow("file name") << QStringList{"IDX_DOCUMENTOS_NOMBRE"};
}

// A database made before an index existed gets it at the next start, although
// the program folder's version record is current.
void TestEsquema::laActualizacionCreaLosIndicesQueFaltan()
{
    QFETCH(QStringList, faltan);
    prueba::Carpeta carpeta;
    // The session resolves its program folder from LEGAJARIO_HOME, which here points at the test
    // folder.
    qputenv("LEGAJARIO_HOME", QFile::encodeName(carpeta.raiz()));
    const QString ruta = carpeta.ruta(QStringLiteral("modulo.fdb"));
    prueba::CrearBaseModulo(ruta);
    {
        // The connection lives only inside this block, so it is released before the session opens
        // its own attachment.
        auto base = prueba::Conectar(ruta);
        for (const QString& indice : faltan)
            base->executeImmediate(QStringLiteral("DROP INDEX ") + indice);
        // An archive filled after its indexes were made on the empty table.
        for (int i = 1; i <= 60; ++i)
            base->executeImmediate(
                QStringLiteral("INSERT INTO DOCUMENTOS (IDDOCUMENTOS, ID_LINEATIPODOCUMENTO, "
                               "NUMERO_REGISTRO, NOMBRE_FICHERO, TIPO_FICHERO, FECHAALTA, "
                               "USUARIOALTA, ID_DOCUMENTO_O3, CUENTA, ID_EMPRESAADMINISTRADOR, "
                               "PROGRAMAORIGEN) VALUES (%1, %2, %1, 'f%1.pdf', 'P', "
                               "CURRENT_TIMESTAMP, 'ana', %1, '43%1', %3, 'O')")
                    .arg(i)
                    .arg(i % 3 + 1)
                    .arg(i % 2 + 1));
        base->transaction().commit();
        // Proves the drop took effect, so the equality checked after the upgrade cannot pass
        // trivially.
        QVERIFY(indicesDe(*base) != indicesEsperados());
    }
    TDatosSesion sesion;
    TDatos datos(sesion);
    sesion.BaseDatos.setDatabaseName(prueba::Conexion(ruta));
    sesion.BaseDatos.setUserName(prueba::Usuario());
    sesion.BaseDatos.setPassword(prueba::Clave());
    sesion.BaseDatos.open();
    // The version record is written as current before the check. A false EsquemaAlDia then shows
    // that the missing indexes are found in the database itself, not read from the record.
    sesion.GuardarVersionIni();
    QVERIFY(!sesion.EsquemaAlDia());
    // ActualizarBaseDatos runs first, then Actualizar must report success, and only then does the
    // schema count as current.
    sesion.ActualizarBaseDatos();
    QVERIFY(sesion.Actualizar());
    QVERIFY(sesion.EsquemaAlDia());
    // A separate connection reads the upgraded catalog independently of the session.
    auto base = prueba::Conectar(ruta);
    QCOMPARE(indicesDe(*base), indicesEsperados());
    // The indexes made on the empty table are measured again with the rows
    // the archive holds: each says how few rows one of its keys picks.
    db::Statement medidas(*base);
    medidas.setSql(QStringLiteral("SELECT TRIM(RDB$INDEX_NAME), RDB$STATISTICS FROM RDB$INDICES "
                                  "WHERE RDB$RELATION_NAME = 'DOCUMENTOS'"));
    medidas.execute();
    int medidos = 0;
    while (medidas.fetch()) {
        // RDB$STATISTICS must be positive for each index of DOCUMENTOS; the failure message names
        // the index.
        QVERIFY2(medidas.value(1).toDouble() > 0, qPrintable(medidas.value(0).toString()));
        ++medidos;
    }
    const auto deDocumentos =
        std::count_if(std::begin(esquema::indices), std::end(esquema::indices),
                      [](const auto& i) { return QLatin1String(i.tabla) == "DOCUMENTOS"; });
    // The number of measured rows must equal the expected IDX_ indexes of DOCUMENTOS plus one; for
    // example, three expected indexes give four rows.
    QCOMPARE(medidos, int(deDocumentos) + 1); // and its primary key
}

QTEST_GUILESS_MAIN(TestEsquema)
#include "tst_esquema.moc"
