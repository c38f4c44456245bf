// The search window and the statements it and the lookup editor derive: the
// derived SQL as case tables, then the window over a real table with repeated
// rows.

#include <BaseDatosPrueba.h>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <RespuestasGuion.h>
#include <db/DataSet.h>
#include <db/StatementHelpers.h>
#include <kvDBGrid.h>
#include <kvScan.h>
#include <kvSentenciasBusqueda.h>
#include <kvTextoBuscable.h>
#include <memory>

namespace {

// The prefix test on a column as the builders write it, pattern width `n`.
QString Prefijo(const QString& columna, int n, const QString& extra = {})
{
    // Builds the pattern on "%1", then fills it three times, so the result is "(col LIKE
    // CAST(:BUSQ_TEXTO1 AS VARCHAR(n)) OR UPPER(col) LIKE CAST(:BUSQ_TEXTO2 …) OR col LIKE
    // CAST(:BUSQ_TEXTO3 …))". In the expected rows, n is the length of the bound pattern: "aBc%"
    // gives 4, "B2%" gives 3 and "%NO%" gives 4.
    const QString cast = QStringLiteral("CAST(:BUSQ_TEXTO%1 AS VARCHAR(") + QString::number(n) +
                         QStringLiteral("))");
    // `extra` goes inside the closing parenthesis, after the third test, so an added alternative
    // stays inside the group that any AND joins.
    return QStringLiteral("(") + columna + QStringLiteral(" LIKE ") + cast.arg(1) +
           QStringLiteral(" OR UPPER(") + columna + QStringLiteral(") LIKE ") + cast.arg(2) +
           QStringLiteral(" OR ") + columna + QStringLiteral(" LIKE ") + cast.arg(3) + extra +
           QStringLiteral(")");
}

// Splits a literal into the one-line-per-element form the builders take. A text with no newline
// gives a single element.
QStringList Lineas(const char* texto)
{
    return QString::fromUtf8(texto).split(QLatin1Char('\n'));
}

// A table with repeated rows and a code as long as its column.
struct Entorno
{
    // Declared before `ruta` because members are built in declaration order, and the default
    // initializer of `ruta` calls `carpeta.ruta`.
    prueba::Carpeta carpeta;
    QString ruta = carpeta.ruta(QStringLiteral("scan.fdb"));
    // Owned here and declared after `carpeta`, so it is destroyed before the folder that holds the
    // database file.
    std::unique_ptr<db::Database> base;
    // The tests read `mensajes` to check which message texts were raised. They expect an empty
    // list when a search must go through silently.
    RespuestasGuion respuestas;

    Entorno()
    {
        // Create and connect first. The DDL is committed before the inserts so the table exists
        // for them.
        prueba::CrearBaseVacia(ruta);
        base = prueba::Conectar(ruta);
        base->executeImmediate(QStringLiteral(
            "CREATE TABLE MOVS (CODIGO VARCHAR(10), NOMBRE VARCHAR(40), EMPRESA INTEGER)"));
        base->transaction().commit();
        // Nine rows and six distinct (CODIGO, NOMBRE) pairs: "A1/Uno" appears three times and
        // "B2/Dos" twice. "CODIGO0010" is exactly the 10 characters of its column. Every row has
        // EMPRESA 1.
        const char* filas[][2] = {{"A1", "Uno"},   {"A1", "Uno"},    {"A1", "Uno"},
                                  {"A10", "Diez"}, {"B2", "Dos"},    {"B2", "Dos"},
                                  {"B3", "Tres"},  {"C4", "Cuatro"}, {"CODIGO0010", "Largo"}};
        for (const auto& f : filas)
            db::execute(*base,
                        QStringLiteral("INSERT INTO MOVS (CODIGO, NOMBRE, EMPRESA) VALUES "
                                       "(:C, :N, 1)"),
                        {{QStringLiteral("C"), QString::fromLatin1(f[0])},
                         {QStringLiteral("N"), QString::fromLatin1(f[1])}});
        // Commits the inserts so the window's own queries see the rows.
        base->transaction().commit();
    }

    // The config only borrows `base`, so each test declares its Entorno before the TkvScan, and
    // the window is destroyed before the database it queries. Each `formatoCampos` entry is
    // "name@width@title".
    TkvConfigScan config(const QStringList& sql, const QString& texto = {}) const
    {
        TkvConfigScan c;
        c.base = base.get();
        c.sql = sql;
        c.texto = texto;
        c.caption = QStringLiteral("Carpetas");
        c.formatoCampos = {QStringLiteral("CODIGO@10@Código"), QStringLiteral("NOMBRE@40@Nombre")};
        return c;
    }
};

// Returns -1 for a query that never ran, which is distinct from an active query with zero rows.
// `fetchAll` comes first so `recordCount` covers every row, not only those fetched so far.
int FilasListadas(TkvScan& scan)
{
    if (!scan.Consulta().isActive())
        return -1;
    scan.Consulta().fetchAll();
    return scan.Consulta().recordCount();
}

} // namespace

// Pure statement builders are tested first from data tables. The later slots open a TkvScan over
// the Entorno table and check what it lists, shows and reports.
class TestScan : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Process setup runs before the server check. Most slots below open an Entorno on a real
    // database.
    void initTestCase()
    {
        prueba::PrepararProceso();
        SALTAR_SIN_SERVIDOR();
    }

    // Each row gives a statement, the option bits and the full expected text. The condition goes
    // after FROM, before any GROUP BY or ORDER BY.
    void sentenciaValidacion_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<int>("opciones");
        QTest::addColumn<QString>("esperada");
        const int ninguna = 0;
        // The condition tests the first column, and the statement is ordered by it, since it has
        // no ORDER BY of its own.
        QTest::newRow("simple") << "SELECT CODIGO,\nNOMBRE\nFROM CARPETAS" << ninguna
                                << QStringLiteral("SELECT CODIGO,\nNOMBRE\nFROM CARPETAS\nWHERE ") +
                                       Prefijo(QStringLiteral("CODIGO"), 4) +
                                       QStringLiteral("\nORDER BY CODIGO");
        // The alias COD is dropped: both the condition and the order use the expression CODIGO.
        QTest::newRow("alias de la primera columna")
            << "SELECT CODIGO AS COD, NOMBRE FROM CARPETAS" << ninguna
            << QStringLiteral("SELECT CODIGO AS COD, NOMBRE FROM CARPETAS\nWHERE ") +
                   Prefijo(QStringLiteral("CODIGO"), 4) + QStringLiteral("\nORDER BY CODIGO");
        // An aggregate first column gets no WHERE at all, only an order by the aggregate
        // expression.
        QTest::newRow("agregado: sin condición")
            << "SELECT MAX(CODIGO), COUNT(*)\nFROM CARPETAS" << ninguna
            << "SELECT MAX(CODIGO), COUNT(*)\nFROM CARPETAS\nORDER BY MAX(CODIGO)";
        // Aggregates are recognised in lower case too, and the ORDER BY repeats the expression as
        // written.
        QTest::newRow("min en minúsculas")
            << "select min(codigo) from carpetas" << ninguna
            << "select min(codigo) from carpetas\nORDER BY min(codigo)";
        // The group filter is qualified with the table's alias P.
        QTest::newRow("grupo sobre el alias")
            << "SELECT P.CODIGO, P.NOMBRE\nFROM Proveedores P"
            << int(TOpcion::Filtrar_por_Grupo_de_Empresas)
            << QStringLiteral("SELECT P.CODIGO, P.NOMBRE\nFROM Proveedores P\nWHERE ") +
                   Prefijo(QStringLiteral("P.CODIGO"), 4) +
                   QStringLiteral("\nAND (P.GrupoEmpresas = :BUSQ_EMPRESA)\nORDER BY P.CODIGO");
        // With no alias, the qualifier is the table name itself, Clientes.
        QTest::newRow("empresa sobre la tabla")
            << "SELECT CODIGO, NOMBRE\nFROM Clientes" << int(TOpcion::Filtrar_por_Empresa)
            << QStringLiteral("SELECT CODIGO, NOMBRE\nFROM Clientes\nWHERE ") +
                   Prefijo(QStringLiteral("CODIGO"), 4) +
                   QStringLiteral("\nAND (Clientes.Empresa = :BUSQ_EMPRESA)\nORDER BY CODIGO");
        // The statement's own GROUP BY and ORDER BY stay after the inserted WHERE, and no second
        // ORDER BY is added.
        QTest::newRow("GROUP y ORDER al final")
            << "SELECT CODIGO, COUNT(*)\nFROM MOVS\nGROUP BY CODIGO\nORDER BY CODIGO DESC"
            << ninguna
            << QStringLiteral("SELECT CODIGO, COUNT(*)\nFROM MOVS\nWHERE ") +
                   Prefijo(QStringLiteral("CODIGO"), 4) +
                   QStringLiteral("\nGROUP BY CODIGO\nORDER BY CODIGO DESC");
        // The existing condition is wrapped in parentheses. Without them, "A OR B AND prefix"
        // would apply the prefix test only to the B branch.
        QTest::newRow("WHERE propio con OR")
            << "SELECT CODIGO, NOMBRE FROM T\nWHERE ACTIVO = 1 OR EMPRESA = :PAREMPRESA" << ninguna
            << QStringLiteral("SELECT CODIGO, NOMBRE FROM T\nWHERE (ACTIVO = 1 OR EMPRESA = "
                              ":PAREMPRESA)\nAND ") +
                   Prefijo(QStringLiteral("CODIGO"), 4) + QStringLiteral("\nORDER BY CODIGO");
        // A WHERE inside a subquery is not taken as the statement's own, so a new WHERE is still
        // added after FROM T.
        QTest::newRow("WHERE solo en una subconsulta")
            << "SELECT CODIGO, (SELECT MAX(N) FROM U WHERE U.C = T.C) AS M FROM T" << ninguna
            << QStringLiteral("SELECT CODIGO, (SELECT MAX(N) FROM U WHERE U.C = T.C) AS M FROM "
                              "T\nWHERE ") +
                   Prefijo(QStringLiteral("CODIGO"), 4) + QStringLiteral("\nORDER BY CODIGO");
        // With Es_Compras, rows whose supplier reference is NULL also pass, through the extra
        // alternative inside the group.
        QTest::newRow("compras con referencia del proveedor")
            << "SELECT REFERENCIA_PROVEEDOR, NOMBRE FROM ARTICULOS A" << int(TOpcion::Es_Compras)
            << QStringLiteral("SELECT REFERENCIA_PROVEEDOR, NOMBRE FROM ARTICULOS A\nWHERE ") +
                   Prefijo(QStringLiteral("REFERENCIA_PROVEEDOR"), 4,
                           QStringLiteral(" OR REFERENCIA_PROVEEDOR IS NULL")) +
                   QStringLiteral("\nORDER BY REFERENCIA_PROVEEDOR");
    }

    // The text "aBc" and the company 7 go in through the options pair. The three text parameters
    // are the typed text, its upper case and its lower case, each with a trailing "%".
    void sentenciaValidacion()
    {
        QFETCH(QString, sql);
        QFETCH(int, opciones);
        QFETCH(QString, esperada);
        const QStringList lineas = sql.split(QLatin1Char('\n'));
        const SentenciaBusqueda s =
            SentenciaValidacion(lineas, QStringLiteral("aBc"), {TOpciones::fromInt(opciones), 7});
        QCOMPARE(s.sql.join(QLatin1Char('\n')), esperada);
        // Aggregate rows get no condition, so their text parameters are not checked.
        if (!EsAgregado(DescomponerSentencia(lineas).primeraColumna)) {
            QCOMPARE(s.parametros.value(QStringLiteral("BUSQ_TEXTO1")).toString(),
                     QStringLiteral("aBc%"));
            QCOMPARE(s.parametros.value(QStringLiteral("BUSQ_TEXTO2")).toString(),
                     QStringLiteral("ABC%"));
            QCOMPARE(s.parametros.value(QStringLiteral("BUSQ_TEXTO3")).toString(),
                     QStringLiteral("abc%"));
        }
        // BUSQ_EMPRESA is only expected when one of the two company filters was asked for.
        if (opciones & int(TOpcion::Filtrar_por_Grupo_de_Empresas | TOpcion::Filtrar_por_Empresa))
            QCOMPARE(s.parametros.value(QStringLiteral("BUSQ_EMPRESA")).toInt(), 7);
    }

    // `modo` picks the column and the match: 0 is a prefix on the first column, 1 a prefix on the
    // second and 2 a "contains" on the second. `cuenta` is the count statement built alongside.
    void construirConsulta_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<int>("modo");
        QTest::addColumn<int>("opciones");
        QTest::addColumn<QString>("esperada");
        QTest::addColumn<QString>("cuenta");
        const QString listaMovs = QStringLiteral("SELECT DISTINCT CODIGO, NOMBRE\nFROM MOVS\n");
        // Without Incluir_Valores_Repetidos, DISTINCT is added. The count wraps the whole search,
        // less its ORDER BY, as a derived table with one column name per selected column, C1 and
        // C2.
        QTest::newRow("modo 0: DISTINCT y orden por código")
            << "SELECT CODIGO, NOMBRE\nFROM MOVS" << 0 << 0
            << listaMovs + QStringLiteral("WHERE ") + Prefijo(QStringLiteral("CODIGO"), 3) +
                   QStringLiteral("\nORDER BY CODIGO")
            << QStringLiteral("SELECT COUNT(*) AS CONTADOR FROM (\n") + listaMovs +
                   QStringLiteral("WHERE ") + Prefijo(QStringLiteral("CODIGO"), 3) +
                   QStringLiteral("\n) CUENTA (C1, C2)");
        // Mode 1 moves both the condition and the order to NOMBRE. The pattern "B2%" is 3 wide.
        QTest::newRow("modo 1: por la segunda columna")
            << "SELECT CODIGO, NOMBRE\nFROM MOVS" << 1 << 0
            << listaMovs + QStringLiteral("WHERE ") + Prefijo(QStringLiteral("NOMBRE"), 3) +
                   QStringLiteral("\nORDER BY NOMBRE")
            << QStringLiteral("SELECT COUNT(*) AS CONTADOR FROM (\n") + listaMovs +
                   QStringLiteral("WHERE ") + Prefijo(QStringLiteral("NOMBRE"), 3) +
                   QStringLiteral("\n) CUENTA (C1, C2)");
        // With repeated rows allowed and no GROUP BY, the count is a plain COUNT(*) over the FROM
        // part with the same WHERE and no wrapping. The "contains" pattern "%NO%" is 4 wide.
        QTest::newRow("modo 2: contiene, valores repetidos")
            << "SELECT CODIGO, NOMBRE\nFROM MOVS" << 2 << int(TOpcion::Incluir_Valores_Repetidos)
            << QStringLiteral("SELECT CODIGO, NOMBRE\nFROM MOVS\nWHERE ") +
                   Prefijo(QStringLiteral("NOMBRE"), 4) + QStringLiteral("\nORDER BY NOMBRE")
            << QStringLiteral("SELECT COUNT(*) AS CONTADOR FROM MOVS\nWHERE ") +
                   Prefijo(QStringLiteral("NOMBRE"), 4);
        // DISTINCT is inserted right after the keyword, while the rest of the statement keeps its
        // lower case.
        QTest::newRow("primera columna en minúsculas")
            << "select codigo, nombre from movs" << 0 << 0
            << QStringLiteral("select DISTINCT codigo, nombre from movs\nWHERE ") +
                   Prefijo(QStringLiteral("codigo"), 3) + QStringLiteral("\nORDER BY codigo")
            << QStringLiteral("SELECT COUNT(*) AS CONTADOR FROM (\nselect DISTINCT codigo, "
                              "nombre from movs\nWHERE ") +
                   Prefijo(QStringLiteral("codigo"), 3) + QStringLiteral("\n) CUENTA (C1, C2)");
        // DISTINCT goes after "FIRST 5", not before it.
        QTest::newRow("FIRST: DISTINCT detrás")
            << "SELECT FIRST 5 CODIGO, NOMBRE FROM MOVS" << 0 << 0
            << QStringLiteral("SELECT FIRST 5 DISTINCT CODIGO, NOMBRE FROM MOVS\nWHERE ") +
                   Prefijo(QStringLiteral("CODIGO"), 3) + QStringLiteral("\nORDER BY CODIGO")
            << QStringLiteral("SELECT COUNT(*) AS CONTADOR FROM (\nSELECT FIRST 5 DISTINCT "
                              "CODIGO, NOMBRE FROM MOVS\nWHERE ") +
                   Prefijo(QStringLiteral("CODIGO"), 3) + QStringLiteral("\n) CUENTA (C1, C2)");
        // An existing DISTINCT is not doubled. A WHERE on the FROM line is split onto its own line
        // and wrapped. The statement's own descending order is kept, and the count leaves it out.
        QTest::newRow("DISTINCT propio, WHERE partido, orden propio")
            << "SELECT DISTINCT CODIGO, NOMBRE FROM MOVS WHERE EMPRESA = :PAREMPRESA\nORDER BY "
               "NOMBRE DESC"
            << 0 << 0
            << QStringLiteral("SELECT DISTINCT CODIGO, NOMBRE FROM MOVS\nWHERE (EMPRESA = "
                              ":PAREMPRESA)\nAND ") +
                   Prefijo(QStringLiteral("CODIGO"), 3) + QStringLiteral("\nORDER BY NOMBRE DESC")
            << QStringLiteral("SELECT COUNT(*) AS CONTADOR FROM (\nSELECT DISTINCT CODIGO, "
                              "NOMBRE FROM MOVS\nWHERE (EMPRESA = :PAREMPRESA)\nAND ") +
                   Prefijo(QStringLiteral("CODIGO"), 3) + QStringLiteral("\n) CUENTA (C1, C2)");
        // GROUP BY still forces the wrapped count even with repeated rows allowed. The count keeps
        // the GROUP BY and drops the ORDER BY, so it counts groups.
        QTest::newRow("GROUP y ORDER tras la condición")
            << "SELECT CODIGO, COUNT(*) AS N\nFROM MOVS\nGROUP BY CODIGO\nORDER BY 2 DESC" << 0
            << int(TOpcion::Incluir_Valores_Repetidos)
            << QStringLiteral("SELECT CODIGO, COUNT(*) AS N\nFROM MOVS\nWHERE ") +
                   Prefijo(QStringLiteral("CODIGO"), 3) +
                   QStringLiteral("\nGROUP BY CODIGO\nORDER BY 2 DESC")
            << QStringLiteral("SELECT COUNT(*) AS CONTADOR FROM (\nSELECT CODIGO, COUNT(*) AS "
                              "N\nFROM MOVS\nWHERE ") +
                   Prefijo(QStringLiteral("CODIGO"), 3) +
                   QStringLiteral("\nGROUP BY CODIGO\n) CUENTA (C1, C2)");
        // The articles option adds the DESCATALOGADO filter after the company filter. Both use the
        // alias A.
        QTest::newRow("artículos sin descatalogados, por empresa")
            << "SELECT A.CODIGO, A.NOMBRE FROM ARTICULOS A" << 0
            << int(TOpcion::Es_Tabla_Articulos | TOpcion::Filtrar_por_Empresa |
                   TOpcion::Incluir_Valores_Repetidos)
            << QStringLiteral("SELECT A.CODIGO, A.NOMBRE FROM ARTICULOS A\nWHERE ") +
                   Prefijo(QStringLiteral("A.CODIGO"), 3) +
                   QStringLiteral("\nAND (A.Empresa = :BUSQ_EMPRESA)\nAND (A.DESCATALOGADO = "
                                  "0)\nORDER BY A.CODIGO")
            << QStringLiteral("SELECT COUNT(*) AS CONTADOR FROM ARTICULOS A\nWHERE ") +
                   Prefijo(QStringLiteral("A.CODIGO"), 3) +
                   QStringLiteral("\nAND (A.Empresa = :BUSQ_EMPRESA)\nAND (A.DESCATALOGADO = 0)");
    }

    // Mode 2 searches "no", the other modes "b2". BUSQ_TEXTO2 is checked because it shows the
    // upper-cased pattern, "%NO%" for contains and "B2%" for a prefix.
    void construirConsulta()
    {
        QFETCH(QString, sql);
        QFETCH(int, modo);
        QFETCH(int, opciones);
        QFETCH(QString, esperada);
        QFETCH(QString, cuenta);
        PeticionBusqueda p;
        p.modo = modo;
        p.texto = modo == 2 ? QStringLiteral("no") : QStringLiteral("b2");
        p.opciones = TOpciones::fromInt(opciones);
        const SentenciaBusqueda s = ConstruirSentenciaBusqueda(sql.split(QLatin1Char('\n')), p);
        QCOMPARE(s.sql.join(QLatin1Char('\n')), esperada);
        QCOMPARE(s.cuenta, cuenta);
        const QString patron = s.parametros.value(QStringLiteral("BUSQ_TEXTO2")).toString();
        QCOMPARE(patron, modo == 2 ? QStringLiteral("%NO%") : QStringLiteral("B2%"));
    }

    // A search by a column that is an aggregate lists every row of the
    // statement: the engine refuses an aggregate in a WHERE.
    void busquedaPorColumnaAgregada_data()
    {
        // Both modes target the second column, which here is MIN(ID).
        QTest::addColumn<int>("modo");
        QTest::newRow("por nombre") << 1;
        QTest::newRow("contiene") << 2;
    }

    // The expected statement gets only an order by the aggregate expression, not by its alias ID.
    // No parameters are bound, because no condition uses them.
    void busquedaPorColumnaAgregada()
    {
        QFETCH(int, modo);
        PeticionBusqueda p;
        p.modo = modo;
        p.texto = QStringLiteral("1");
        p.opciones = TOpcion::Incluir_Valores_Repetidos;
        const QStringList sql{QStringLiteral("SELECT CARPETA, MIN(ID) AS ID"),
                              QStringLiteral("FROM LINEAS"), QStringLiteral("GROUP BY CARPETA")};
        const SentenciaBusqueda s = ConstruirSentenciaBusqueda(sql, p);
        QCOMPARE(s.sql,
                 (QStringList{QStringLiteral("SELECT CARPETA, MIN(ID) AS ID"),
                              QStringLiteral("FROM LINEAS"), QStringLiteral("GROUP BY CARPETA"),
                              QStringLiteral("ORDER BY MIN(ID)")}));
        QVERIFY(s.parametros.isEmpty());
    }

    // `primera` and `segunda` are the column expressions without their aliases. `tabla` is the
    // first table after FROM. `calificador` is its alias, or its own name when it has none.
    void columnasDeLaSentencia_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QString>("primera");
        QTest::addColumn<QString>("segunda");
        QTest::addColumn<QString>("tabla");
        QTest::addColumn<QString>("calificador");
        QTest::newRow("alias") << "SELECT P.CODIGO, P.NOMBRE AS N FROM PROVEEDORES P"
                               << "P.CODIGO"
                               << "P.NOMBRE"
                               << "PROVEEDORES"
                               << "P";
        // FIRST 10 is skipped, and with no alias the qualifier equals the table name.
        QTest::newRow("sin alias, con FIRST") << "SELECT FIRST 10 CODIGO, NOMBRE\nFROM CLIENTES"
                                              << "CODIGO"
                                              << "NOMBRE"
                                              << "CLIENTES"
                                              << "CLIENTES";
        // "AS C" on the table is read as the alias. The JOIN does not change the first table.
        QTest::newRow("AS en la tabla y JOIN")
            << "SELECT C.CODIGO, D.NOMBRE FROM CLIENTES AS C JOIN DIRS D ON D.ID = C.ID"
            << "C.CODIGO"
            << "D.NOMBRE"
            << "CLIENTES"
            << "C";
        // With a single column, `segunda` is a null QString. The WHERE keyword is not taken for an
        // alias.
        QTest::newRow("tabla y WHERE") << "SELECT CODIGO FROM CLIENTES WHERE X = 1"
                                       << "CODIGO" << QString() << "CLIENTES"
                                       << "CLIENTES";
    }

    void columnasDeLaSentencia()
    {
        QFETCH(QString, sql);
        QFETCH(QString, primera);
        QFETCH(QString, segunda);
        QFETCH(QString, tabla);
        QFETCH(QString, calificador);
        const PartesSentencia p = DescomponerSentencia(sql.split(QLatin1Char('\n')));
        QCOMPARE(p.primeraColumna, primera);
        QCOMPARE(p.segundaColumna, segunda);
        QCOMPARE(p.tabla, tabla);
        QCOMPARE(p.calificador, calificador);
    }

    // `total` is what AnchoTotalColumnas gives for the format lines, and `ventana` is the window
    // width for that total. The tariff flag gives a wider window.
    void anchos_data()
    {
        QTest::addColumn<QStringList>("formato");
        QTest::addColumn<bool>("tarifa");
        QTest::addColumn<int>("total");
        QTest::addColumn<int>("ventana");
        QTest::newRow("una columna")
            << QStringList{QStringLiteral("CARPETACONTENEDORA@50@Carpeta Contenedora")} << false
            << 50 << 450;
        // The second entry has a non-numeric width. The expected total is 12, and the window is
        // 450 as for a total of 50.
        QTest::newRow("título más ancho que la columna")
            << QStringList{QStringLiteral("CODIGO@3@Código"), QStringLiteral("X@no@Mal")} << false
            << 12 << 450;
        QTest::newRow("200 caracteres: 1000 como mucho")
            << QStringList{QStringLiteral("A@100@A"), QStringLiteral("B@100@B")} << false << 200
            << 1000;
        QTest::newRow("tarifa ensancha")
            << QStringList{QStringLiteral("A@80@A")} << true << 80 << 753;
        QTest::newRow("intermedio") << QStringList{QStringLiteral("A@90@A")} << false << 90 << 540;
    }

    void anchos()
    {
        QFETCH(QStringList, formato);
        QFETCH(bool, tarifa);
        QFETCH(int, total);
        QFETCH(int, ventana);
        QCOMPARE(AnchoTotalColumnas(formato), total);
        QCOMPARE(AnchoVentanaBusqueda(total, tarifa), ventana);
    }

    // The options come in two exclusive pairs, company group with company and articles with
    // customers. The rows show that a pair given whole is dropped entirely, while a single member
    // and any other option are kept.
    void opcionesExclusivas_data()
    {
        QTest::addColumn<int>("dadas");
        QTest::addColumn<int>("guardadas");
        const int grupo = int(TOpcion::Filtrar_por_Grupo_de_Empresas);
        const int empresa = int(TOpcion::Filtrar_por_Empresa);
        const int articulos = int(TOpcion::Es_Tabla_Articulos);
        const int clientes = int(TOpcion::Es_Tabla_Clientes);
        const int compras = int(TOpcion::Es_Compras);
        QTest::newRow("una de cada par") << (grupo | clientes) << (grupo | clientes);
        // Group and company cancel each other, so only Es_Compras remains.
        QTest::newRow("las dos de empresa") << (grupo | empresa | compras) << compras;
        QTest::newRow("las dos de tabla") << (articulos | clientes | empresa) << empresa;
        // Both pairs given whole leave nothing, 0.
        QTest::newRow("las cuatro") << (grupo | empresa | articulos | clientes) << 0;
    }

    void opcionesExclusivas()
    {
        QFETCH(int, dadas);
        QFETCH(int, guardadas);
        QCOMPARE(OpcionesExclusivas(TOpciones::fromInt(dadas)).toInt(), guardadas);
    }

    // Each format name is matched to its select expression through the alias, given either with AS
    // or bare. "OTRO" has no select column, so it is absent from the result.
    void origenesYOrden()
    {
        const QStringList sql = Lineas(
            "SELECT C.CODIGO, C.NOMBRE AS NOMBRECLIENTE, UPPER(C.CIUDAD) CIUDAD\nFROM CLIENTES C");
        const auto origenes = OrigenesColumnas(
            sql, {QStringLiteral("CODIGO@8@Código"), QStringLiteral("NOMBRECLIENTE@30@Nombre"),
                  QStringLiteral("CIUDAD@20@Ciudad"), QStringLiteral("OTRO@5@Otro")});
        const QList<QPair<QString, QString>> esperados{
            {QStringLiteral("CODIGO"), QStringLiteral("C.CODIGO")},
            {QStringLiteral("NOMBRECLIENTE"), QStringLiteral("C.NOMBRE")},
            {QStringLiteral("CIUDAD"), QStringLiteral("UPPER(C.CIUDAD)")}};
        QCOMPARE(origenes, esperados);

        // The existing ORDER BY is replaced. With the third argument false, each listed column
        // gets DESC.
        QCOMPARE(OrdenarSentencia(Lineas("SELECT A, B FROM T\nWHERE X = 1\nORDER BY A"),
                                  QStringLiteral("B, A"), false),
                 Lineas("SELECT A, B FROM T\nWHERE X = 1\nORDER BY B DESC, A DESC"));
        // With no ORDER BY, a new line is appended, and true gives ASC.
        QCOMPARE(OrdenarSentencia(Lineas("SELECT A, B FROM T"), QStringLiteral("B"), true),
                 Lineas("SELECT A, B FROM T\nORDER BY B ASC"));
    }

    // The count matches what the grid lists, with repeated rows and groups.
    void cuentaComoLaLista_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<bool>("repetidos");
        QTest::addColumn<QString>("texto");
        QTest::addColumn<int>("filas");
        QTest::newRow("DISTINCT añadido")
            << "SELECT CODIGO, NOMBRE\nFROM MOVS" << false << "a" << 2;
        QTest::newRow("repetidos incluidos")
            << "SELECT CODIGO, NOMBRE\nFROM MOVS" << true << "a" << 4;
        QTest::newRow("GROUP BY") << "SELECT CODIGO, COUNT(*) AS N\nFROM MOVS\nGROUP BY CODIGO"
                                  << true << "" << 6;
        QTest::newRow("expresión sin nombre")
            << "SELECT CODIGO, UPPER(NOMBRE)\nFROM MOVS" << false << "b" << 2;
        // The pattern "CODIGO0010%" is 11 characters, one more than VARCHAR(10), and the row must
        // still be found.
        QTest::newRow("código tan largo como su columna")
            << "SELECT CODIGO, NOMBRE\nFROM MOVS" << false << "codigo0010" << 1;
        // Quotes in the text must reach the engine without breaking the statement: no row matches
        // and no message is raised.
        QTest::newRow("comillas tal cual")
            << "SELECT CODIGO, NOMBRE\nFROM MOVS" << false << "a\"1'" << 0;
    }

    // The window opens in mode 0, so the text is a prefix on CODIGO. The counter must show the
    // same number the grid lists.
    void cuentaComoLaLista()
    {
        QFETCH(QString, sql);
        QFETCH(bool, repetidos);
        QFETCH(QString, texto);
        QFETCH(int, filas);
        Entorno e;
        TkvConfigScan c = e.config(sql.split(QLatin1Char('\n')), texto);
        if (repetidos)
            c.opciones |= TOpcion::Incluir_Valores_Repetidos;
        TkvScan scan;
        scan.ConfigurarBusqueda(c);
        scan.show();
        QCOMPARE(e.respuestas.mensajes, QStringList());
        QCOMPARE(FilasListadas(scan), filas);
        QCOMPARE(scan.TextoContador(), QStringLiteral("Nº Reg: %1").arg(filas));
    }

    // Two ignored characters become two "_" ahead of the text, and "_" is LIKE's single-character
    // wildcard. With one column, the F4 label has nothing after its line break.
    void configurarBusqueda()
    {
        Entorno e;
        TkvConfigScan c = e.config(Lineas("SELECT CARPETACONTENEDORA\nFROM MOVS"), "x");
        c.formatoCampos = {QStringLiteral("CARPETACONTENEDORA@50@Carpeta Contenedora")};
        c.caracteresIgnorar = 2;
        TkvScan scan;
        scan.ConfigurarBusqueda(c);
        QCOMPARE(scan.TextoBusqueda(), QStringLiteral("__x"));
        QCOMPARE(scan.AnchoTotal(), 50);
        QCOMPARE(scan.EtiquetaF2(), QStringLiteral("   F2\nCarpeta"));
        QCOMPARE(scan.EtiquetaF4(), QStringLiteral("   F4\n"));
        QCOMPARE(scan.LineasRejilla(),
                 QStringList{QStringLiteral("CARPETACONTENEDORA\t50\tCarpeta Contenedora")});
        QCOMPARE(scan.Tabla(), QStringLiteral("MOVS"));
    }

    // Two leading characters ignored: the box selects what follows them.
    void caracteresIgnorados()
    {
        Entorno e;
        TkvConfigScan c = e.config(Lineas("SELECT CODIGO, NOMBRE\nFROM MOVS"), "1");
        c.caracteresIgnorar = 1;
        TkvScan scan;
        scan.ConfigurarBusqueda(c);
        scan.show();
        QCOMPARE(scan.width(), 450);
        QCOMPARE(scan.CajaBusqueda()->text(), QStringLiteral("_1"));
        QTRY_COMPARE(scan.CajaBusqueda()->selectedText(), QStringLiteral("1"));
        // "_" stands for the one character ignored: "A1" and "A10" match.
        QCOMPARE(FilasListadas(scan), 2);
    }

    // "d" is not the prefix of any code, so mode 0 lists nothing. The title names the caption, the
    // mode, the column title and the table.
    void modos()
    {
        Entorno e;
        TkvScan scan;
        scan.ConfigurarBusqueda(e.config(Lineas("SELECT CODIGO, NOMBRE\nFROM MOVS"), "d"));
        scan.show();
        QCOMPARE(scan.windowTitle(), QStringLiteral("Carpetas Búsqueda por Código de MOVS"));
        QCOMPARE(FilasListadas(scan), 0);
        scan.CambiarModoBusqueda(1);
        QCOMPARE(scan.windowTitle(), QStringLiteral("Carpetas Búsqueda por Nombre de MOVS"));
        QCOMPARE(scan.CampoResaltado(), QStringLiteral("NOMBRE"));
        QCOMPARE(FilasListadas(scan), 2); // Diez, Dos
        // The text is changed before the switch, so mode 2 searches "ie" inside names: only
        // "Diez", code A10.
        scan.CajaBusqueda()->setText(QStringLiteral("ie"));
        scan.CambiarModoBusqueda(2);
        QCOMPARE(scan.windowTitle(), QStringLiteral("Carpetas Scan por Nombre de MOVS"));
        QCOMPARE(FilasListadas(scan), 1);
        QCOMPARE(scan.Consulta().field(0).asString(), QStringLiteral("A10"));
        // F2 from the box switches back to mode 0.
        QTest::keyClick(scan.CajaBusqueda(), Qt::Key_F2);
        QCOMPARE(scan.Modo(), 0);
    }

    // `titulo` is the column title the message must name for that mode. The emoji is a surrogate
    // pair and must be reported whole.
    void caracterQueNoSeBusca_data()
    {
        QTest::addColumn<int>("modo");
        QTest::addColumn<QString>("texto");
        QTest::addColumn<QString>("caracter"); // as typed
        QTest::addColumn<QString>("titulo");
        QTest::newRow("code, the euro sign") << 0 << "A€"
                                             << "€"
                                             << "Código";
        QTest::newRow("name, an emoji whole")
            << 1 << QString::fromUtf8("Di😀") << QString::fromUtf8("😀") << "Nombre";
        QTest::newRow("contained, a Greek letter") << 2 << "ieλ"
                                                   << "λ"
                                                   << "Nombre";
    }

    // A text the database cannot hold is not searched: the clerk is told the
    // character and the column searched, the list stays, the box has the focus.
    void caracterQueNoSeBusca()
    {
        QFETCH(int, modo);
        QFETCH(QString, texto);
        QFETCH(QString, caracter);
        QFETCH(QString, titulo);
        Entorno e;
        TkvScan scan;
        scan.ConfigurarBusqueda(e.config(Lineas("SELECT CODIGO, NOMBRE\nFROM MOVS"), "d"));
        scan.show();
        QVERIFY(QTest::qWaitForWindowActive(&scan));
        scan.CambiarModoBusqueda(1);
        QCOMPARE(FilasListadas(scan), 2); // Diez, Dos
        const QStringList sentencia = scan.Consulta().sql();
        scan.BotonAceptar()->setFocus();
        scan.CajaBusqueda()->setText(texto);
        scan.CambiarModoBusqueda(modo);
        QCOMPARE(e.respuestas.mensajes, QStringList{TextoCaracterNoBuscable(titulo, caracter)});
        QVERIFY(
            e.respuestas.mensajes.first().contains(QLatin1Char('"') + caracter + QLatin1Char('"')));
        QCOMPARE(scan.Consulta().sql(), sentencia);
        QCOMPARE(FilasListadas(scan), 2);
        QVERIFY(scan.CajaBusqueda()->hasFocus());
    }

    // The small window lists every row and only stands on the typed code.
    void ventanaPequenaPosiciona()
    {
        Entorno e;
        TkvConfigScan c = e.config(Lineas("SELECT CODIGO, NOMBRE\nFROM MOVS"), "b3");
        c.ventanaGrande = false;
        TkvScan scan;
        scan.ConfigurarBusqueda(c);
        scan.show();
        QCOMPARE(scan.TextoContador(), QStringLiteral("Nº Reg: 6"));
        QCOMPARE(scan.Consulta().field(0).asString(), QStringLiteral("B3"));
        QCOMPARE(scan.CajaBusqueda()->text(), QStringLiteral("b3"));
    }

    // Typing only positions; once autoscan is on, five characters search again.
    void autoscan()
    {
        Entorno e;
        TkvScan scan;
        scan.ConfigurarBusqueda(e.config(Lineas("SELECT CODIGO, NOMBRE\nFROM MOVS")));
        scan.show();
        QCOMPARE(FilasListadas(scan), 6);
        QTest::keyClicks(scan.CajaBusqueda(), QStringLiteral("codig"));
        QCOMPARE(FilasListadas(scan), 6);
        QCOMPARE(scan.Consulta().field(0).asString(), QStringLiteral("CODIGO0010"));
        // The button named DesactivarAutoscan turns AutoScan on. After that, "codigo", six
        // characters, searches and leaves one row.
        scan.DesactivarAutoscan()->click();
        QVERIFY(scan.AutoScan());
        QTest::keyClicks(scan.CajaBusqueda(), QStringLiteral("o"));
        QCOMPARE(FilasListadas(scan), 1);
        // Deleting a character turns autoscan back off.
        QTest::keyClick(scan.CajaBusqueda(), Qt::Key_Backspace);
        QVERIFY(!scan.AutoScan());
    }

    // Sorting before any column was chosen raises the error message and does nothing else.
    void ordenarPorCampo()
    {
        Entorno e;
        RespuestasGuion& r = e.respuestas;
        TkvScan scan;
        scan.ConfigurarBusqueda(e.config(Lineas("SELECT CODIGO, NOMBRE\nFROM MOVS")));
        scan.show();
        scan.OrdenarPorCampo(true);
        QCOMPARE(r.mensajes,
                 QStringList{QStringLiteral("Error, Imposible Ordenar por este Campo")});
        // The entries name the column by its title, also over the rows of a
        // new search.
        scan.ElegirCampoOrden(QStringLiteral("NOMBRE"));
        QCOMPARE(scan.MenuOrden()->actions().at(1)->text(),
                 QStringLiteral("Ordenar Descendente por el Campo:   Nombre"));
        // Descending by name puts "Uno", the last name alphabetically, first. The six rows are all
        // still listed.
        scan.OrdenarPorCampo(false);
        QCOMPARE(scan.Consulta().sql().last(), QStringLiteral("ORDER BY NOMBRE DESC"));
        QCOMPARE(scan.Consulta().field(1).asString(), QStringLiteral("Uno"));
        QCOMPARE(FilasListadas(scan), 6);
        scan.ElegirCampoOrden(QStringLiteral("CODIGO"));
        QCOMPARE(scan.MenuOrden()->actions().at(0)->text(),
                 QStringLiteral("Ordenar Ascendente por el Campo:   Código"));
    }

    // "b" lists B2 and B3. Return in the grid, on B3, accepts the dialog and hands back that code.
    void aceptarYCancelar()
    {
        Entorno e;
        TkvScan scan;
        scan.ConfigurarBusqueda(e.config(Lineas("SELECT CODIGO, NOMBRE\nFROM MOVS"), "b"));
        scan.show();
        scan.Consulta().locate(QStringLiteral("CODIGO"), QVariantList{QStringLiteral("B3")});
        QTest::keyClick(scan.Rejilla(), Qt::Key_Return);
        QCOMPARE(scan.result(), int(QDialog::Accepted));
        QCOMPARE(scan.ValorElegido(), QStringLiteral("B3"));

        // A second window shows that Escape in the box rejects the dialog and hides it.
        TkvScan otra;
        otra.ConfigurarBusqueda(e.config(Lineas("SELECT CODIGO, NOMBRE\nFROM MOVS"), "b"));
        otra.show();
        QTest::keyClick(otra.CajaBusqueda(), Qt::Key_Escape);
        QCOMPARE(otra.result(), int(QDialog::Rejected));
        QVERIFY(!otra.isVisible());
    }

    // The rows show that two decimals at most are shown and rounded, as 1234.5678 gives
    // "1,234.57", that trailing zeros are dropped, and that a null value gives an empty text.
    void textoNumero_data()
    {
        QTest::addColumn<QVariant>("valor");
        QTest::addColumn<QString>("texto");
        QTest::newRow("entero con millares") << QVariant(1234567) << "1,234,567";
        QTest::newRow("dos decimales") << QVariant(1234.5678) << "1,234.57";
        QTest::newRow("un decimal") << QVariant(0.5) << "0.5";
        QTest::newRow("sin decimales") << QVariant(12.0) << "12";
        QTest::newRow("negativo") << QVariant(-1000.1) << "-1,000.1";
        QTest::newRow("nulo") << QVariant() << "";
    }

    // The expected texts are written with "," for thousands and "." for decimals.
    void textoNumero()
    {
        QFETCH(QVariant, valor);
        QFETCH(QString, texto);
        // Written with "," for thousands and "." for decimals: the locale's own.
        const QLocale local;
        // "," is first parked on a private-use character. In a locale whose decimal point is ","
        // and group separator ".", a direct swap would turn "1,234.57" into "1,234,57" and then
        // into "1.234.57".
        for (QChar& c : texto)
            c = c == QLatin1Char(',') ? QChar(0xE000) : c;
        texto.replace(QLatin1Char('.'), local.decimalPoint());
        texto.replace(QChar(0xE000), local.groupSeparator());
        QCOMPARE(TextoNumeroBusqueda(valor), texto);
    }

    // The customers table: the first search of the large window waits for a
    // text; F6 hands over the code of the current row.
    void clientesYF6()
    {
        Entorno e;
        TkvConfigScan c = e.config(Lineas("SELECT CODIGO, NOMBRE\nFROM MOVS"));
        c.opciones = TOpcion::Es_Tabla_Clientes;
        TkvScan scan;
        QString codigo;
        QObject* emisor = nullptr;
        scan.OnBotonF6Click = [&](QObject* s, const QString& c) {
            emisor = s;
            codigo = c;
        };
        scan.ConfigurarBusqueda(c);
        scan.show();
        QVERIFY(!scan.Consulta().isActive());
        QCOMPARE(scan.TextoContador(), QStringLiteral("Nº Reg: ¿?"));
        // F6 with no row current hands over an empty code, and the search box is the sender.
        QTest::keyClick(scan.CajaBusqueda(), Qt::Key_F6);
        QCOMPARE(codigo, QString());
        QCOMPARE(emisor, scan.CajaBusqueda());
        scan.CajaBusqueda()->setText(QStringLiteral("b"));
        // F2 runs the search for "b". F6 then gives B2, the first row in code order.
        QTest::keyClick(scan.CajaBusqueda(), Qt::Key_F2);
        QCOMPARE(FilasListadas(scan), 2);
        QTest::keyClick(scan.CajaBusqueda(), Qt::Key_F6);
        QCOMPARE(codigo, QStringLiteral("B2"));
        // What the grid filter searches on.
        QCOMPARE(scan.Consulta().fieldByName(QStringLiteral("NOMBRE")).origin(),
                 QStringLiteral("NOMBRE"));
    }

    // Each mode names itself in the other searches' combo, whatever the
    // columns' titles; the items stay the titles.
    void modoEnOtrasBusquedas_data()
    {
        QTest::addColumn<QStringList>("formato");
        QTest::addColumn<int>("tecla");
        QTest::addColumn<QString>("mostrado");
        const QStringList estandar{QStringLiteral("CODIGO@10@Código"),
                                   QStringLiteral("NOMBRE@40@Nombre")};
        const QStringList propios{QStringLiteral("CODIGO@10@SubCarpeta"),
                                  QStringLiteral("NOMBRE@40@Carpeta Contenedora")};
        QTest::newRow("código") << estandar << int(Qt::Key_F2) << QStringLiteral("Código");
        QTest::newRow("nombre") << estandar << int(Qt::Key_F4) << QStringLiteral("Nombre");
        QTest::newRow("scan") << estandar << int(Qt::Key_F5) << QStringLiteral("Scan por Nombre");
        QTest::newRow("código, otros títulos")
            << propios << int(Qt::Key_F2) << QStringLiteral("Código");
        QTest::newRow("nombre, otros títulos")
            << propios << int(Qt::Key_F4) << QStringLiteral("Nombre");
        QTest::newRow("scan, otros títulos")
            << propios << int(Qt::Key_F5) << QStringLiteral("Scan por Nombre");
    }

    // The initial mode is chosen so that the key always changes the mode: F5 starts from 0 and the
    // other keys start from 2.
    void modoEnOtrasBusquedas()
    {
        QFETCH(QStringList, formato);
        QFETCH(int, tecla);
        QFETCH(QString, mostrado);
        Entorno e;
        TkvConfigScan c = e.config(Lineas("SELECT CODIGO, NOMBRE\nFROM MOVS"));
        c.formatoCampos = formato;
        // Opened in another mode than the one the key asks for.
        c.modo = tecla == int(Qt::Key_F5) ? 0 : 2;
        TkvScan scan;
        scan.ConfigurarBusqueda(c);
        scan.show();
        QTest::keyClick(scan.CajaBusqueda(), Qt::Key(tecla));
        const QComboBox* otras = scan.OtrasBusquedas();
        // What the closed combo shows: its item, or its placeholder when none is current.
        const QString visto =
            otras->currentIndex() >= 0 ? otras->currentText() : otras->placeholderText();
        QCOMPARE(visto, mostrado);
        QStringList items;
        for (int i = 0; i < otras->count(); ++i)
            items << otras->itemText(i);
        QStringList titulos;
        // `section(@, 2)` takes the title field, so the items must be exactly the column titles in
        // format order.
        for (const QString& linea : formato)
            titulos << linea.section(QLatin1Char('@'), 2);
        QCOMPARE(items, titulos);
    }

    // A later item of the other searches asks for a text and scans that column.
    void otrasBusquedas()
    {
        Entorno e;
        TkvConfigScan c = e.config(Lineas("SELECT M.CODIGO, M.NOMBRE, M.EMPRESA\nFROM MOVS M"));
        c.formatoCampos << QStringLiteral("EMPRESA@5@Empresa");
        TkvScan scan;
        scan.ConfigurarBusqueda(c);
        scan.show();
        QCOMPARE(FilasListadas(scan), 6);
        scan.CajaBusqueda()->setText(QStringLiteral("d"));
        // `setCurrentIndex` alone does not emit `activated`, which Qt sends only on user choice,
        // so the signal is emitted by hand.
        scan.OtrasBusquedas()->setCurrentIndex(1);
        Q_EMIT scan.OtrasBusquedas()->activated(1);
        // Item 1 searches M.NOMBRE for "d", giving "Diez" and "Dos".
        QCOMPARE(scan.windowTitle(), QStringLiteral("Carpetas Búsqueda por Nombre"));
        QCOMPARE(scan.ColumnaBusqueda(), QStringLiteral("M.NOMBRE"));
        QCOMPARE(FilasListadas(scan), 2);
        scan.OtrasBusquedas()->setCurrentIndex(2);
        Q_EMIT scan.OtrasBusquedas()->activated(2);
        QVERIFY(scan.Panel()->isVisible());
        QCOMPARE(scan.windowTitle(), QStringLiteral("Carpetas Scan por Empresa"));
        // Item 2 opens the panel for a text. "Uno" against the integer EMPRESA column lists
        // nothing and raises no message, and the panel closes while the window stays.
        QTest::keyClicks(scan.EdicionPanel(), QStringLiteral("Uno"));
        QTest::keyClick(scan.EdicionPanel(), Qt::Key_Return);
        QVERIFY(!scan.Panel()->isVisible());
        QVERIFY(scan.isVisible());
        QCOMPARE(scan.ColumnaBusqueda(), QStringLiteral("M.EMPRESA"));
        QCOMPARE(e.respuestas.mensajes, QStringList());
        QCOMPARE(FilasListadas(scan), 0);
    }

    // The tariff choice sets its parameter and searches again.
    void tarifas()
    {
        Entorno e;
        TkvConfigScan c =
            e.config(Lineas("SELECT CODIGO, NOMBRE\nFROM MOVS\nWHERE EMPRESA = :ParCodigoTarifa"));
        c.opciones = TOpcion::Usar_Datos_Auxiliares;
        c.parametros.Add(QStringLiteral("ParCodigoTarifa")).valor = 1;
        c.codigoTarifaVentas = QStringLiteral("1");
        c.nombreTarifaVentas = QStringLiteral("General");
        c.codigoTarifaCliente = QStringLiteral("2");
        c.nombreTarifaCliente = QStringLiteral("Mayorista");
        c.codigoAlmacen = QStringLiteral("01");
        c.nombreAlmacen = QStringLiteral("Central");
        TkvScan scan;
        scan.ConfigurarBusqueda(c);
        scan.show();
        QCOMPARE(scan.width(), 753);
        QCOMPARE(FilasListadas(scan), 6);
        const QList<QRadioButton*> botones = scan.Tarifas()->findChildren<QRadioButton*>();
        QCOMPARE(botones.at(0)->text(), QStringLiteral("   Defecto 1 General"));
        QCOMPARE(botones.at(1)->text(), QStringLiteral("   Cliente   2 Mayorista"));
        QVERIFY(botones.at(0)->isChecked());
        // The customer tariff rebinds the parameter to code 2, and no row has EMPRESA 2, so
        // nothing is listed. Going back to the default restores the 6 rows.
        botones.at(1)->click();
        QCOMPARE(FilasListadas(scan), 0);
        botones.at(0)->click();
        QCOMPARE(FilasListadas(scan), 6);
    }

    // A search the engine refuses: the count no longer shows the rows of the
    // search before, and one box says why.
    void busquedaRechazada_data()
    {
        QTest::addColumn<bool>("contar");
        QTest::addColumn<QString>("antes");
        QTest::newRow("contando") << true << "Nº Reg: 2";
        QTest::newRow("sin contar") << false << "Nº Reg: ¿?";
    }

    // A 40000-character text is refused by the engine. The counter falls back to "¿?", exactly one
    // message is raised and the query is left inactive.
    void busquedaRechazada()
    {
        QFETCH(bool, contar);
        QFETCH(QString, antes);
        Entorno e;
        TkvConfigScan c = e.config(Lineas("SELECT CODIGO, NOMBRE\nFROM MOVS"), "b");
        c.contarRegistros = contar;
        TkvScan scan;
        scan.ConfigurarBusqueda(c);
        scan.show();
        QCOMPARE(scan.TextoContador(), antes);
        QCOMPARE(FilasListadas(scan), 2);
        scan.CajaBusqueda()->setText(QString(40000, QLatin1Char('b')));
        scan.CambiarModoBusqueda(0);
        QCOMPARE(scan.TextoContador(), QStringLiteral("Nº Reg: ¿?"));
        QCOMPARE(e.respuestas.mensajes.size(), 1);
        QVERIFY(e.respuestas.mensajes.first().startsWith(
            QStringLiteral("Error en el Scan, detalles:\n")));
        QVERIFY(!scan.Consulta().isActive());
    }

    // A missing table fails when the window opens. At least one message must start with the scan
    // error prefix, and the query stays inactive.
    void errorDelScan()
    {
        Entorno e;
        TkvScan scan;
        scan.ConfigurarBusqueda(e.config(Lineas("SELECT CODIGO, NOMBRE\nFROM NOEXISTE")));
        scan.show();
        QCOMPARE(e.respuestas.mensajes.size() > 0, true);
        QVERIFY(e.respuestas.mensajes.first().startsWith(
            QStringLiteral("Error en el Scan, detalles:\n")));
        QVERIFY(!scan.Consulta().isActive());
    }
};

// Creates the application object and runs the private slots in declaration order, each `_data`
// slot feeding rows to the test of the same name.
QTEST_MAIN(TestScan)
#include "tst_busqueda.moc"
