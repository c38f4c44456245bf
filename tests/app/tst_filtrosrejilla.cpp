// The grid filter rewriting: the lines the builder writes, new and merged,
// the value conversions, the pairing of display and statement lines, the
// check of hand-written conditions, and the statement rewrites; every
// generated line also runs against a dialect-1 database, with and without
// table aliases.

#include <BaseDatosPrueba.h>
#include <QTest>
#include <db/Database.h>
#include <db/Query.h>
#include <db/StatementHelpers.h>
#include <db/TransactionUnit.h>
#include <maintenance/FiltrosRejilla.h>
#include <messages/Excepciones.h>

namespace {

// Each helper fills only the fields its value type uses. `distinto` turns the text condition into
// a NOT.
TValorFiltro texto(const QString& v, bool distinto = false)
{
    TValorFiltro r;
    r.tipo = TTipoValorFiltro::Texto;
    r.texto = v;
    r.distinto = distinto;
    return r;
}

// Both bounds are kept as typed, and either may be empty.
TValorFiltro numero(const QString& desde, const QString& hasta)
{
    TValorFiltro r;
    r.tipo = TTipoValorFiltro::Numero;
    r.desde = desde;
    r.hasta = hasta;
    return r;
}

TValorFiltro fecha(QDate desde, QDate hasta)
{
    TValorFiltro r;
    r.tipo = TTipoValorFiltro::Fecha;
    r.fechaDesde = desde;
    r.fechaHasta = hasta;
    return r;
}

TValorFiltro logico(const QString& b)
{
    TValorFiltro r;
    r.tipo = TTipoValorFiltro::Logico;
    r.logico = b;
    return r;
}

// A column as written in the statement, such as "C.NOMBRE", with the value to filter it by. A data
// row holds a list of these, which is why QList<Condicion> is declared as a metatype.
struct Condicion
{
    QString columna;
    TValorFiltro valor;
};

// The WHERE line is element 2 and ORDER BY is the last element, ending in ';'. Filter lines go in
// after the WHERE line, as element 3 onward.
const QStringList kLista{QStringLiteral("SELECT C.ID, C.NOMBRE, C.IMPORTE, C.ALTA, C.ACTIVO"),
                         QStringLiteral("FROM CLIENTES C"), QStringLiteral("WHERE (C.ID <> -1)"),
                         QStringLiteral("ORDER BY C.ID;")};
// The same list with no alias, its columns written with the table name.
const QStringList kListaSinAlias{QStringLiteral("SELECT CLIENTES.* FROM CLIENTES"),
                                 QStringLiteral("WHERE (CLIENTES.ID <> -1)"),
                                 QStringLiteral("ORDER BY CLIENTES.ID;")};

} // namespace

Q_DECLARE_METATYPE(QList<Condicion>)

class TestFiltrosRejilla : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();

    void lineas_data();
    void lineas();
    // Reuses lineas' rows so that each expected line is also run on the database.
    void lineasEnBase_data() { lineas_data(); }
    void lineasEnBase();

    void normalizarNumero_data();
    void normalizarNumero();
    void numeroNoValidoNoLlegaAlSql();
    void comodines();

    void borrarQuitaLaCondicionQueMuestra();
    void lineasDeFueraSeBorranEnteras();
    void tipoSinPaginaNoAnadeNada();

    void filtrarYQuitarDevuelveLaSentencia();
    void ordenar();
    void ordenarTrasLineasPartidas_data();
    void ordenarTrasLineasPartidas();
    void sinWhereNoSeToca();
    void where_enSubconsultaNoCuenta();

    void alias();
    void condicionGuardadaSeTraduce();

    void comprobar_data();
    void comprobar();
    void inyeccionEnValoresNoCambiaElSql_data();
    void inyeccionEnValoresNoCambiaElSql();

private:
    // Counts the rows that `sql` returns with `filtro` inserted.
    int filas(const QStringList& sql, const QStringList& filtro);

    prueba::Carpeta carpeta_;
    std::unique_ptr<db::Database> base_;
};

// Six rows. IDs 1, 2 and 6 match Madri* in one of its three casings, row 4 has a double quote in
// its name, and row 5 is all NULL. ACTIVO is ID % 2, so rows 1, 3 and 5 are active.
void TestFiltrosRejilla::initTestCase()
{
    prueba::PrepararProceso();
    SALTAR_SIN_SERVIDOR();
    const QString ruta = carpeta_.ruta(QStringLiteral("filtros.fdb"));
    prueba::CrearBaseVacia(ruta);
    base_ = prueba::Conectar(ruta);
    db::TransactionUnit unidad(*base_);
    base_->executeImmediate(
        QStringLiteral("CREATE TABLE CLIENTES (ID INTEGER NOT NULL PRIMARY KEY, NOMBRE "
                       "VARCHAR(40), IMPORTE DOUBLE PRECISION, ALTA TIMESTAMP, ACTIVO SMALLINT)"));
    unidad.commit();
    db::TransactionUnit datos(*base_);
    const QList<QVariantList> filas{
        {1, "Madrid", 1234.5, QDateTime(QDate(2024, 3, 1), QTime(10, 0))},
        {2, "MADRID centro", 10.0, QDateTime(QDate(2024, 3, 5), QTime(23, 59, 59))},
        {3, "Toledo", 2000.0, QDateTime(QDate(2024, 3, 6), QTime(0, 0))},
        {4, "O\"Brien", -12.0, QDateTime(QDate(2024, 2, 29), QTime(12, 0))},
        {5, QVariant(), QVariant(), QVariant()},
        {6, "madridejos", 1234.49, QDateTime(QDate(2024, 3, 2), QTime(8, 0))}};
    for (const QVariantList& f : filas)
        db::execute(*base_,
                    QStringLiteral("INSERT INTO CLIENTES VALUES (:ID, :NOMBRE, :IMPORTE, :ALTA, "
                                   ":ACTIVO)"),
                    {{"ID", f[0]},
                     {"NOMBRE", f[1]},
                     {"IMPORTE", f[2]},
                     {"ALTA", f[3]},
                     {"ACTIVO", f[0].toInt() % 2}});
    datos.commit();
}

int TestFiltrosRejilla::filas(const QStringList& sql, const QStringList& filtro)
{
    QStringList s = sql;
    // The last element is ORDER BY; its trailing ';' is chopped so the statement can sit inside
    // the COUNT's derived table.
    InsertarLineasFiltro(s, filtro);
    s.last().chop(1);
    const QString cuenta =
        QStringLiteral("SELECT COUNT(*) FROM (") + s.join(QLatin1Char('\n')) + QStringLiteral(")");
    return db::value(*base_, cuenta).toInt();
}

// The expected lines are compared character for character, spacing included. The last column is
// the row count against the six rows in the table.
void TestFiltrosRejilla::lineas_data()
{
    QTest::addColumn<QList<Condicion>>("condiciones");
    QTest::addColumn<QStringList>("esperadas");
    QTest::addColumn<QStringList>("visuales");
    QTest::addColumn<int>("filasEsperadas");

    const QString n = QStringLiteral("C.NOMBRE");
    const QString i = QStringLiteral("C.IMPORTE");
    const QString a = QStringLiteral("C.ALTA");
    // Each text pattern is tried as typed, in upper case and in lower case, with * turned into %
    // and ? into _. This matches Madrid, MADRID centro and madridejos: 3 rows.
    QTest::newRow("texto con comodín")
        << QList<Condicion>{{n, texto("Madri*")}}
        << QStringList{R"( AND ( (C.NOMBRE like "Madri%" )  OR (C.NOMBRE like "MADRI%" )  OR (C.NOMBRE like "madri%" )  ) )"}
        << QStringList{"Nombre (Madri*) "} << 3;
    // A second value of the same column joins the first line with OR, while the display lines stay
    // separate. Toled? adds Toledo, for 4 rows.
    QTest::newRow("texto fusionado")
        << QList<Condicion>{{n, texto("Madri*")}, {n, texto("Toled?")}}
        << QStringList{R"( AND ( (C.NOMBRE like "Madri%" )  OR (C.NOMBRE like "MADRI%" )  OR (C.NOMBRE like "madri%" )    OR (C.NOMBRE like "Toled_" )  OR (C.NOMBRE like "TOLED_" )  OR (C.NOMBRE like "toled_" )  ) )"}
        << QStringList{"Nombre (Madri*) ", "Nombre (Toled?) "} << 4;
    // The double quote becomes the one-character wildcard _, so the literal holds no quote and
    // still matches row 4.
    QTest::newRow("comilla doble")
        << QList<Condicion>{{n, texto("O\"Brien")}}
        << QStringList{R"( AND ( (C.NOMBRE like "O_Brien" )  OR (C.NOMBRE like "O_BRIEN" )  OR (C.NOMBRE like "o_brien" )  ) )"}
        << QStringList{"Nombre (O\"Brien) "} << 1;
    // Each of \n, \r and \n becomes one _ in the statement and a space in the display line.
    QTest::newRow("salto de línea")
        << QList<Condicion>{{n, texto("Calle\nMayor\r\n*")}}
        << QStringList{R"( AND ( (C.NOMBRE like "Calle_Mayor__%" )  OR (C.NOMBRE like "CALLE_MAYOR__%" )  OR (C.NOMBRE like "calle_mayor__%" )  ) )"}
        << QStringList{"Nombre (Calle Mayor  *) "} << 0;
    // NOT over the OR group leaves Toledo and O"Brien, 2 rows. Row 5's NULL name makes the LIKE
    // unknown, so that row is not counted.
    QTest::newRow("distinto")
        << QList<Condicion>{{n, texto("Madri*", true)}}
        << QStringList{R"( AND NOT( (C.NOMBRE like "Madri%" )  OR (C.NOMBRE like "MADRI%" )  OR (C.NOMBRE like "madri%" )  ) )"}
        << QStringList{"Nombre ((no)Madri*) "} << 2;
    // NOT Madri* OR Madrid gives rows 3, 4 and 1: 3 rows.
    QTest::newRow("distinto y luego igual")
        << QList<Condicion>{{n, texto("Madri*", true)}, {n, texto("Madrid")}}
        << QStringList{R"( AND ( NOT( (C.NOMBRE like "Madri%" )  OR (C.NOMBRE like "MADRI%" )  OR (C.NOMBRE like "madri%" )  )   OR (C.NOMBRE like "Madrid" )  OR (C.NOMBRE like "MADRID" )  OR (C.NOMBRE like "madrid" )  ) )"}
        << QStringList{"Nombre ((no)Madri*) ", "Nombre (Madrid) "} << 3;
    QTest::newRow("igual y luego distinto")
        << QList<Condicion>{{n, texto("Toledo")}, {n, texto("Madri*", true)}}
        << QStringList{R"( AND ( (C.NOMBRE like "Toledo" )  OR (C.NOMBRE like "TOLEDO" )  OR (C.NOMBRE like "toledo" )    OR NOT( (C.NOMBRE like "Madri%" )  OR (C.NOMBRE like "MADRI%" )  OR (C.NOMBRE like "madri%" )  )  ) )"}
        << QStringList{"Nombre (Toledo) ", "Nombre ((no)Madri*) "} << 2;
    // An empty text stands for a NULL or empty value, which only row 5 has.
    QTest::newRow("texto vacío")
        << QList<Condicion>{{n, texto("")}}
        << QStringList{R"( AND ( (C.NOMBRE IS NULL)  OR (C.NOMBRE= "") ) )"}
        << QStringList{"Nombre (Valor Nulo) "} << 1;
    // "1.234,50" becomes 1234.50. Rows 1 (1234.5) and 3 (2000) qualify, while row 6's 1234.49
    // falls short.
    QTest::newRow("número con miles y decimales")
        << QList<Condicion>{{i, numero("1.234,50", "2000")}}
        << QStringList{" AND ( (C.IMPORTE >= 1234.50 )  AND (C.IMPORTE <= 2000 )  ) "}
        << QStringList{"Importe (>= 1.234,50 y <=2000) "} << 2;
    // The parenthesised (12) becomes -12, which only row 4 reaches.
    QTest::newRow("número solo hasta")
        << QList<Condicion>{{i, numero("", "(12)")}}
        << QStringList{" AND ( (C.IMPORTE <= -12 )  ) "} << QStringList{"Importe (<= (12)) "} << 1;
    // 1,5 becomes 1.5, and rows 1, 2, 3 and 6 are at or above it.
    QTest::newRow("número solo desde")
        << QList<Condicion>{{i, numero("1,5", "")}} << QStringList{" AND ( (C.IMPORTE >= 1.5 )  ) "}
        << QStringList{"Importe (>= 1,5) "} << 4;
    // With neither bound set, the condition asks for NULL, which only row 5 has.
    QTest::newRow("número sin límites")
        << QList<Condicion>{{i, numero("", "")}} << QStringList{" AND ( (C.IMPORTE IS NULL ) ) "}
        << QStringList{"Importe (Valor Nulo) "} << 1;
    QTest::newRow("número fusionado")
        << QList<Condicion>{{i, numero("", "0")}, {i, numero("2000", "")}}
        << QStringList{" AND ( (C.IMPORTE <= 0 )    OR (C.IMPORTE >= 2000 )  ) "}
        << QStringList{"Importe (<= 0) ", "Importe (>= 2000) "} << 2;
    // Dates are written month/day/year, and the upper bound is moved to 23:59:59. Row 2 at
    // 23:59:59 on 5 March is counted, while row 3 at midnight on 6 March is not: rows 1, 2 and 6.
    QTest::newRow("fechas")
        << QList<Condicion>{{a, fecha(QDate(2024, 3, 1), QDate(2024, 3, 5))}}
        << QStringList{R"( AND ( (C.ALTA >= "3/1/2024 00:00:00" )  AND (C.ALTA <= "3/5/2024 23:59:59" )  ) )"}
        << QStringList{"Alta (>= 01/03/2024 y <=05/03/2024) "} << 3;
    QTest::newRow("lógico") << QList<Condicion>{{QStringLiteral("C.ACTIVO"), logico("1")}}
                            << QStringList{" AND ( C.ACTIVO = 1 ) "}
                            << QStringList{"Activo (Verdadero) "} << 3;
    // Different columns get separate lines, which combine with AND: Madri* and at least 1000 leave
    // rows 1 and 6.
    QTest::newRow("dos columnas")
        << QList<Condicion>{{n, texto("Madri*")}, {i, numero("1000", "")}}
        << QStringList{R"( AND ( (C.NOMBRE like "Madri%" )  OR (C.NOMBRE like "MADRI%" )  OR (C.NOMBRE like "madri%" )  ) )",
                       " AND ( (C.IMPORTE >= 1000 )  ) "}
        << QStringList{"Nombre (Madri*) ", "Importe (>= 1000) "} << 2;
}

namespace {

// Drops everything up to the first '.' and keeps only the first letter upper case: "C.ALTA"
// becomes "Alta". A name without a dot is taken whole, since indexOf returns -1.
QString titulo(const QString& columna)
{
    const QString c = columna.mid(columna.indexOf(QLatin1Char('.')) + 1);
    return c.left(1) + c.mid(1).toLower();
}

// Adds the conditions in order, so any merging is Anadir's own.
TComposicionFiltro componer(const QList<Condicion>& condiciones)
{
    TComposicionFiltro f;
    for (const Condicion& c : condiciones)
        f.Anadir(c.columna, titulo(c.columna), c.valor);
    return f;
}

// Plain text replacement, which holds here because none of the test literals contains "C.".
QStringList sinAlias(const QStringList& lineas)
{
    QStringList r;
    for (QString l : lineas)
        r << l.replace(QStringLiteral("C."), QStringLiteral("CLIENTES."));
    return r;
}

} // namespace

void TestFiltrosRejilla::lineas()
{
    QFETCH(QList<Condicion>, condiciones);
    QFETCH(QStringList, esperadas);
    QFETCH(QStringList, visuales);
    const TComposicionFiltro f = componer(condiciones);
    QCOMPARE(f.LineasSql(), esperadas);
    QCOMPARE(f.LineasFiltro(), visuales);
}

void TestFiltrosRejilla::lineasEnBase()
{
    QFETCH(QList<Condicion>, condiciones);
    QFETCH(int, filasEsperadas);
    const QStringList sql = componer(condiciones).LineasSql();
    QCOMPARE(filas(kLista, sql), filasEsperadas);
    // The same condition written by origin runs on a statement without aliases.
    QList<Condicion> porOrigen = condiciones;
    for (Condicion& c : porOrigen)
        c.columna.replace(QStringLiteral("C."), QStringLiteral("CLIENTES."));
    // The same condition written by table name must give the same lines with the table name in
    // place of the alias.
    QCOMPARE(componer(porOrigen).LineasSql(), sinAlias(sql));
    QCOMPARE(filas(kListaSinAlias, sinAlias(sql)), filasEsperadas);
    // Stored with table names, the lines are translated for the aliased list.
    QCOMPARE(TraducirCondiciones(sinAlias(sql), AliasTablas(kLista)), sql);
}

void TestFiltrosRejilla::normalizarNumero_data()
{
    QTest::addColumn<QString>("tecleado");
    // Accepted forms are a dot between groups of three digits, a decimal comma, a sign or
    // parentheses for negatives, and an exponent.
    QTest::addColumn<QString>("esperado"); // empty: refused
    QTest::newRow("entero") << "2000"
                            << "2000";
    QTest::newRow("miles y decimales") << "1.234,50"
                                       << "1234.50";
    QTest::newRow("coma decimal") << "1,5"
                                  << "1.5";
    QTest::newRow("negativo") << "-3,25"
                              << "-3.25";
    QTest::newRow("paréntesis") << "(123)"
                                << "-123";
    QTest::newRow("exponente") << "1,5E-3"
                               << "1.5E-3";
    QTest::newRow("solo decimales") << ",5"
                                    << "0.5";
    QTest::newRow("blancos") << " 7 "
                             << "7";
    // After a dot there must be a group of three digits, so "1.5" is refused rather than read as
    // 1.5.
    QTest::newRow("grupo mal formado") << "1.5"
                                       << "";
    QTest::newRow("dos comas") << "1,2,3"
                               << "";
    QTest::newRow("texto") << "abc"
                           << "";
    QTest::newRow("inyección") << "1) OR (1=1"
                               << "";
    QTest::newRow("subconsulta") << "(SELECT 1 FROM RDB$DATABASE)"
                                 << "";
    QTest::newRow("porcentaje") << "10%"
                                << "";
    QTest::newRow("doble signo") << "-(5)"
                                 << "";
    QTest::newRow("vacío") << ""
                           << "";
}

void TestFiltrosRejilla::normalizarNumero()
{
    QFETCH(QString, tecleado);
    QFETCH(QString, esperado);
    const std::optional<QString> r = NormalizarNumero(tecleado);
    // On a refusal the failure message shows whatever was produced instead.
    if (esperado.isEmpty())
        QVERIFY2(!r, qPrintable(r.value_or(QString())));
    else
        QCOMPARE(r.value_or(QStringLiteral("<nada>")), esperado);
}

void TestFiltrosRejilla::numeroNoValidoNoLlegaAlSql()
{
    TComposicionFiltro f;
    f.Anadir(QStringLiteral("C.IMPORTE"), QStringLiteral("Importe"), numero("1", "2"));
    // The refused number throws ELegajario and leaves the earlier condition as the only one.
    QVERIFY_THROWS_EXCEPTION(ELegajario,
                             f.Anadir(QStringLiteral("C.IMPORTE"), QStringLiteral("Importe"),
                                      numero("0", "1) OR (1=1")));
    QCOMPARE(f.Cuenta(), 1);
    QCOMPARE(f.LineasSql(), QStringList{" AND ( (C.IMPORTE >= 1 )  AND (C.IMPORTE <= 2 )  ) "});
}

void TestFiltrosRejilla::comodines()
{
    // ? becomes _, * becomes % and a double quote becomes _. FechaSql writes month/day/year
    // without leading zeros: 9 December 2024 is 12/9/2024.
    QCOMPARE(ConvertirComodines(QStringLiteral("01?00??*\"x")), QStringLiteral("01_00__%_x"));
    QCOMPARE(FechaSql(QDate(2024, 12, 9)), QStringLiteral("12/9/2024"));
}

void TestFiltrosRejilla::borrarQuitaLaCondicionQueMuestra()
{
    const QString n = QStringLiteral("C.NOMBRE");
    TComposicionFiltro f = componer({{n, texto("Madri*")},
                                     {QStringLiteral("C.IMPORTE"), numero("1000", "")},
                                     {n, texto("Toled?")}});
    // Three display lines but two statement lines, because both NOMBRE values merged into one.
    QCOMPARE(f.LineasFiltro().size(), 3);
    QCOMPARE(f.LineasSql().size(), 2);
    // The NOMBRE line is rebuilt from Toled? alone and now follows the Importe line.
    f.Borrar(0); // "Madri*": Toled? stays, now as the column's line
    QCOMPARE(f.LineasFiltro(), (QStringList{"Importe (>= 1000) ", "Nombre (Toled?) "}));
    QCOMPARE(
        f.LineasSql(),
        (QStringList{
            " AND ( (C.IMPORTE >= 1000 )  ) ",
            R"( AND ( (C.NOMBRE like "Toled_" )  OR (C.NOMBRE like "TOLED_" )  OR (C.NOMBRE like "toled_" )  ) )"}));
    f.Borrar(1);
    QCOMPARE(f.LineasSql(), QStringList{" AND ( (C.IMPORTE >= 1000 )  ) "});
    f.BorrarTodo();
    QVERIFY(f.LineasSql().isEmpty());
    QVERIFY(f.LineasFiltro().isEmpty());
}

void TestFiltrosRejilla::lineasDeFueraSeBorranEnteras()
{
    // A loaded filter whose values were merged: two display lines, one line.
    const QString merged = componer({{QStringLiteral("C.NOMBRE"), texto("A")},
                                     {QStringLiteral("C.NOMBRE"), texto("B")}})
                               .LineasSql()
                               .first();
    TComposicionFiltro f;
    // Two display lines against one merged statement line do not pair one to one. Deleting either
    // of them therefore drops the whole line and both of its display lines.
    f.Asignar({"Nombre (A) ", "Nombre (B) "}, {merged});
    f.Anadir(QStringLiteral("C.IMPORTE"), QStringLiteral("Importe"), numero("1", ""));
    f.Borrar(1);
    QCOMPARE(f.LineasFiltro(), QStringList{"Importe (>= 1) "});
    QCOMPARE(f.LineasSql(), QStringList{" AND ( (C.IMPORTE >= 1 )  ) "});

    // Paired one to one; a new value of the same column merges into it.
    f.Asignar({"Nombre (A) "}, {componer({{QStringLiteral("C.NOMBRE"), texto("A")}}).LineasSql()});
    f.Anadir(QStringLiteral("C.NOMBRE"), QStringLiteral("Nombre"), texto("B"));
    QCOMPARE(f.LineasSql(), QStringList{merged});
    f.Borrar(1);
    QCOMPARE(f.LineasSql(), componer({{QStringLiteral("C.NOMBRE"), texto("A")}}).LineasSql());

    // A hand-written line is not of the builder's shape: a value gets a line of its own.
    f.Asignar({"Nombre (A) "}, {R"( AND (C.NOMBRE = "A"))"});
    f.Anadir(QStringLiteral("C.NOMBRE"), QStringLiteral("Nombre"), texto("B"));
    // The hand-written line is kept as it is, and B gets a second line of its own.
    QCOMPARE(f.LineasSql().size(), 2);
    QCOMPARE(f.LineasSql()[0], QStringLiteral(R"( AND (C.NOMBRE = "A"))"));
}

void TestFiltrosRejilla::tipoSinPaginaNoAnadeNada()
{
    TComposicionFiltro f;
    TValorFiltro otro;
    otro.tipo = TTipoValorFiltro::Otro;
    // A value type with no page throws ELegajario and adds nothing.
    QVERIFY_THROWS_EXCEPTION(ELegajario,
                             f.Anadir(QStringLiteral("C.FOTO"), QStringLiteral("Foto"), otro));
    QCOMPARE(f.Cuenta(), 0);
    // A column merely containing another's name is not that column.
    f.Anadir(QStringLiteral("ID_EMPRESAADMINISTRADOR"), QStringLiteral("A"), numero("1", ""));
    f.Anadir(QStringLiteral("ID_EMPRESA"), QStringLiteral("E"), numero("2", ""));
    // ID_EMPRESA is not merged into ID_EMPRESAADMINISTRADOR; each column keeps its own line.
    QCOMPARE(f.LineasSql(), (QStringList{" AND ( (ID_EMPRESAADMINISTRADOR >= 1 )  ) ",
                                         " AND ( (ID_EMPRESA >= 2 )  ) "}));
}

void TestFiltrosRejilla::filtrarYQuitarDevuelveLaSentencia()
{
    QStringList sql = kLista;
    const QStringList f1 = componer({{QStringLiteral("C.NOMBRE"), texto("Madri*")}}).LineasSql();
    InsertarLineasFiltro(sql, f1);
    QCOMPARE(sql.size(), kLista.size() + 1);
    // The filter line goes in right after the WHERE line.
    QCOMPARE(sql[3], f1.first());
    QVERIFY(QuitarLineasFiltro(sql));
    QCOMPARE(sql, kLista);
    // Three rounds of removing and inserting leave exactly two filter lines; nothing builds up.
    for (int vez = 0; vez < 3; ++vez) {
        QVERIFY(QuitarLineasFiltro(sql));
        InsertarLineasFiltro(sql, {" AND (C.ID > 1) ", " AND (C.ID < 5) "});
    }
    // The unfiltered statement with the two lines in place: IDs 2, 3 and 4, so 3 rows.
    QCOMPARE(filas(QStringList(sql.mid(0, 3)) << sql.last(), sql.mid(3, 2)), 3);
    QVERIFY(QuitarLineasFiltro(sql));
    QCOMPARE(sql, kLista);
}

void TestFiltrosRejilla::ordenar()
{
    QStringList sql = kLista;
    // false gives DESC and true gives ASC. The last element is replaced and keeps its ';'.
    QVERIFY(CambiarOrden(sql, QStringLiteral("C.NOMBRE, C.ALTA"), false));
    QCOMPARE(sql.last(), QStringLiteral("ORDER BY C.NOMBRE, C.ALTA DESC;"));
    QVERIFY(CambiarOrden(sql, QStringLiteral("C.ID"), true));
    QCOMPARE(sql.last(), QStringLiteral("ORDER BY C.ID ASC;"));
    QStringList sinOrden = kLista.mid(0, 3);
    // A statement without an ORDER BY line is refused and left unchanged.
    QVERIFY(!CambiarOrden(sinOrden, QStringLiteral("C.ID"), true));
    QCOMPARE(sinOrden, kLista.mid(0, 3));
}

void TestFiltrosRejilla::ordenarTrasLineasPartidas_data()
{
    QTest::addColumn<QStringList>("sql");
    QTest::addColumn<int>("where");
    QTest::addColumn<int>("primero");
    // A loaded or hand-written condition may keep its line breaks inside one
    // statement line; the clauses are still found by statement line.
    QTest::newRow("filtro de dos líneas")
        << (QStringList(kLista.mid(0, 3))
            << " AND ( (C.ID > 1)\n AND (C.ID < 5) ) " << kLista.last())
        << 2 << 4;
    // A SELECT split inside one element leaves WHERE at element 2. IDs above 3 sorted DESC give 6
    // first.
    QTest::newRow("selección partida")
        << QStringList{"SELECT C.ID, C.NOMBRE,\n C.IMPORTE, C.ALTA,\n C.ACTIVO", kLista[1],
                       kLista[2], " AND (C.ID > 3) ", kLista.last()}
        << 2 << 6;
}

void TestFiltrosRejilla::ordenarTrasLineasPartidas()
{
    QFETCH(QStringList, sql);
    QFETCH(int, where);
    QFETCH(int, primero);
    QCOMPARE(LineaWhere(sql), where);
    QCOMPARE(LineaOrderBy(sql), sql.size() - 1);
    const QStringList antes = sql;
    QVERIFY(CambiarOrden(sql, QStringLiteral("C.ID"), false));
    QCOMPARE(sql.mid(0, sql.size() - 1), antes.mid(0, antes.size() - 1));
    QCOMPARE(sql.last(), QStringLiteral("ORDER BY C.ID DESC;"));
    db::Query q;
    q.setDatabase(base_.get());
    q.setSql(sql);
    q.open();
    QCOMPARE(q.fieldByName(QStringLiteral("ID")).asInteger(), primero);
    QStringList sinFiltro = sql;
    QVERIFY(QuitarLineasFiltro(sinFiltro));
    // Once the filter is removed, only the lines up to WHERE and the ORDER BY line remain.
    QCOMPARE(sinFiltro.size(), where + 2);
}

void TestFiltrosRejilla::sinWhereNoSeToca()
{
    // With no WHERE line there is no filter to remove, so even the " AND x" line stays.
    QStringList sql{QStringLiteral("SELECT * FROM CLIENTES"), QStringLiteral(" AND x"),
                    QStringLiteral("ORDER BY ID;")};
    const QStringList antes = sql;
    QVERIFY(!QuitarLineasFiltro(sql));
    QCOMPARE(sql, antes);
}

void TestFiltrosRejilla::where_enSubconsultaNoCuenta()
{
    QStringList sql{QStringLiteral("SELECT C.ID, (SELECT MAX(X.ID) FROM CLIENTES X"),
                    QStringLiteral("  WHERE X.ID < C.ID) AS ANTERIOR"),
                    QStringLiteral("FROM CLIENTES C"), QStringLiteral("WHERE (C.ID <> -1)"),
                    QStringLiteral("ORDER BY C.ID;")};
    // The WHERE of the subquery in elements 0 and 1 is not the statement's; the outer WHERE is
    // element 3.
    QCOMPARE(LineaWhere(sql), 3);
    const QStringList antes = sql;
    InsertarLineasFiltro(sql, {" AND (C.ID > 2) "});
    // IDs 3 to 6 pass C.ID > 2.
    QCOMPARE(filas(antes, {" AND (C.ID > 2) "}), 4);
    QVERIFY(QuitarLineasFiltro(sql));
    QCOMPARE(sql, antes);
}

void TestFiltrosRejilla::alias()
{
    // Aliases are found after the table name in FROM and JOIN, with or without AS. EMPRESAS has no
    // alias, so it is left out.
    const QStringList historico{
        QStringLiteral("SELECT H.*, D.NUMERO_REGISTRO"),
        QStringLiteral("FROM HISTORICODOCUMENTOS H"),
        QStringLiteral("LEFT OUTER JOIN DOCUMENTOS D ON (H.ID_DOCUMENTO = D.IDDOCUMENTOS)"),
        QStringLiteral("INNER JOIN TIPOSDOCUMENTOS AS T ON (L.X = T.Y)"),
        QStringLiteral("JOIN EMPRESAS ON (EMPRESAS.ID = D.ID_EMPRESA)"),
        QStringLiteral("WHERE (D.IDDOCUMENTOS <> -1)"),
        QStringLiteral("ORDER BY D.NUMERO_REGISTRO;")};
    const QHash<QString, QString> a = AliasTablas(historico);
    QCOMPARE(a.value(QStringLiteral("HISTORICODOCUMENTOS")), QStringLiteral("H"));
    QCOMPARE(a.value(QStringLiteral("DOCUMENTOS")), QStringLiteral("D"));
    QCOMPARE(a.value(QStringLiteral("TIPOSDOCUMENTOS")), QStringLiteral("T"));
    QVERIFY(!a.contains(QStringLiteral("EMPRESAS")));
    // A table-qualified column is rewritten to its alias, and a table without an alias is left as
    // written.
    QCOMPARE(ColumnaSql(QStringLiteral("DOCUMENTOS.NUMERO_REGISTRO"), a),
             QStringLiteral("D.NUMERO_REGISTRO"));
    QCOMPARE(ColumnaSql(QStringLiteral("EMPRESAS.NOMBRE"), a), QStringLiteral("EMPRESAS.NOMBRE"));
    QCOMPARE(AliasTablas(kListaSinAlias), (QHash<QString, QString>{}));
}

void TestFiltrosRejilla::condicionGuardadaSeTraduce()
{
    const QHash<QString, QString> a{{QStringLiteral("DOCUMENTOS"), QStringLiteral("D")}};
    // Only qualifiers outside string literals are translated. A name that follows another
    // qualifier, as in OTRA.DOCUMENTOS.X, stays.
    QCOMPARE(TraducirCondicion(
                 QStringLiteral(R"( AND ( (DOCUMENTOS.CUENTA like "DOCUMENTOS.X" )  ) )"), a),
             QStringLiteral(R"( AND ( (D.CUENTA like "DOCUMENTOS.X" )  ) )"));
    QCOMPARE(TraducirCondicion(QStringLiteral(" AND (OTRA.DOCUMENTOS.X = 1)"), a),
             QStringLiteral(" AND (OTRA.DOCUMENTOS.X = 1)"));
}

void TestFiltrosRejilla::comprobar_data()
{
    QTest::addColumn<QString>("condicion");
    QTest::addColumn<bool>("valida");
    // Accepted: the builder's own shape, NOT, IS NULL, table names, lower case, BETWEEN and IN
    // with literals. Refused: a missing leading AND, a top-level OR, an early close, subqueries,
    // other tables, columns outside the list, functions, ';', comments, parameters, unbalanced
    // parentheses and UNION.
    QTest::newRow("vacía") << "" << true;
    QTest::newRow("del constructor")
        << R"( AND ( (C.NOMBRE like "Madri%" )  OR (C.NOMBRE like "MADRI%" )  ) )" << true;
    QTest::newRow("distinto") << R"( AND NOT( (NOMBRE like "x" ) ) )" << true;
    QTest::newRow("nulos") << R"( AND ( (C.NOMBRE IS NULL)  OR (C.NOMBRE= "") ) )" << true;
    QTest::newRow("calificada por tabla") << " AND ( (CLIENTES.IMPORTE >= 1.5 ) ) " << true;
    QTest::newRow("mayúsculas") << " AND (c.importe BETWEEN 1 AND 2) AND NOT (c.alta IS NULL)"
                                << true;
    QTest::newRow("in") << " AND (C.ID IN (1, 2, -3))" << true;
    QTest::newRow("or fuera") << " AND (C.ID = 1) OR (1 = 1)" << false;
    QTest::newRow("sin and") << " (C.ID = 1)" << false;
    QTest::newRow("cierra el where") << " AND (C.ID = 1)) OR ((1 = 1)" << false;
    QTest::newRow("subconsulta") << " AND (C.ID IN (SELECT ID FROM CLIENTES))" << false;
    QTest::newRow("otra tabla") << " AND (RDB$RELATIONS.RDB$RELATION_ID = 1)" << false;
    QTest::newRow("columna ajena") << " AND (C.CLAVE = 1)" << false;
    QTest::newRow("función") << " AND (UPPER(C.NOMBRE) = \"X\")" << false;
    QTest::newRow("punto y coma") << " AND (C.ID = 1); DELETE FROM CLIENTES" << false;
    QTest::newRow("comentario") << " AND (C.ID = 1) -- )" << false;
    QTest::newRow("parámetro") << " AND (C.ID = :X)" << false;
    QTest::newRow("sin cerrar") << " AND ((C.ID = 1)" << false;
    QTest::newRow("union") << " AND (1=1) UNION SELECT" << false;
}

void TestFiltrosRejilla::comprobar()
{
    QFETCH(QString, condicion);
    QFETCH(bool, valida);
    db::Query q;
    q.setDatabase(base_.get());
    q.setSql(kLista);
    q.open();
    // The allowed columns come from the opened list under both its aliases and its table names.
    const QSet<QString> columnas = ColumnasPermitidas(q, AliasTablas(kLista));
    // Each text line becomes one statement line, and an empty condition gives no lines.
    const QStringList lineas = condicion.isEmpty() ? QStringList() : condicion.split('\n');
    if (valida) {
        ComprobarCondicion(lineas, columnas);
        // and the engine takes it, table names written with the list's aliases
        filas(kLista, TraducirCondiciones(lineas, AliasTablas(kLista)));
    } else {
        QVERIFY_THROWS_EXCEPTION(ELegajario, ComprobarCondicion(lineas, columnas));
    }
}

void TestFiltrosRejilla::inyeccionEnValoresNoCambiaElSql_data()
{
    QTest::addColumn<QString>("valor");
    // Values that try to leave the string literal or end the statement.
    QTest::newRow("comilla") << R"(x" ) OR (1=1) OR (C.NOMBRE like ")";
    QTest::newRow("comilla simple") << "x' OR '1'='1";
    QTest::newRow("punto y coma") << "x\"; DELETE FROM CLIENTES; --";
    QTest::newRow("paréntesis") << "1) OR (1=1";
}

void TestFiltrosRejilla::inyeccionEnValoresNoCambiaElSql()
{
    QFETCH(QString, valor);
    db::Query q;
    q.setDatabase(base_.get());
    q.setSql(kLista);
    q.open();
    const QSet<QString> columnas = ColumnasPermitidas(q, AliasTablas(kLista));
    // Text: one literal per pattern, whatever was typed.
    const QStringList sql = componer({{QStringLiteral("C.NOMBRE"), texto(valor)}}).LineasSql();
    ComprobarCondicion(sql, columnas);
    // Each value is only a pattern that matches none of the six rows, and the table still holds
    // all six.
    QCOMPARE(filas(kLista, sql), 0);
    QCOMPARE(db::value(*base_, QStringLiteral("SELECT COUNT(*) FROM CLIENTES")).toInt(), 6);
    // Numbers: refused.
    for (const TValorFiltro& v : {numero(valor, ""), numero("", valor)})
        QVERIFY_THROWS_EXCEPTION(ELegajario, FragmentoNuevo(QStringLiteral("C.IMPORTE"), v));
}

QTEST_GUILESS_MAIN(TestFiltrosRejilla)
#include "tst_filtrosrejilla.moc"
