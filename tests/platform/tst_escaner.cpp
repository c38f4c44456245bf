// The SQL text scanner: clauses and parameters of the statements the program
// writes and rewrites, and the parameter translator that runs on every
// prepare.

#include <QTest>
#include <db/NamedParams.h>
#include <db/SqlScanner.h>

namespace {

// Labels for the clause spans, looked up by index. Clausulas names span i with entry i, so this
// list must follow the order of the clause indices in SqlClauses::spans and hold kSqlClauseCount
// names. Otherwise every expected string in clausulas_data would carry the wrong label.
const char* const kNombres[db::kSqlClauseCount] = {
    "SELECT", "FIRST",  "SKIP", "DISTINCT", "LIST",  "FROM", "WHERE",
    "GROUP",  "HAVING", "PLAN", "UNION",    "ORDER", "ROWS",
};

// Each clause found as NAME=its text, with "|" where its body starts.
QStringList Clausulas(const QString& sql)
{
    // Each span holds start, body and end offsets into sql, with end exclusive. start is where the
    // clause keyword begins and body is where its contents begin, so "WHERE |A = :a" comes from
    // start at the W and body just past "WHERE ".
    const db::SqlClauses clausulas = db::findSqlClauses(sql);
    QStringList texto;
    // Spans are visited in clause index order, not text order, and clauses that are absent are
    // skipped. The expected lists follow the same order.
    for (int i = 0; i < db::kSqlClauseCount; ++i) {
        const db::SqlClauseSpan& c = clausulas.spans[i];
        if (!c.isFound())
            continue;
        QString parte = sql.mid(c.start, c.end - c.start);
        // The bar goes at body - start within the cut text. That is zero for LIST, whose body
        // starts where its span does, and the full length for SELECT or a bare WHERE, whose body
        // is empty and equals end.
        parte.insert(c.body - c.start, QLatin1Char('|'));
        texto << QLatin1String(kNombres[i]) + QLatin1Char('=') + parte;
    }
    return texto;
}

// Each parameter as NAME@position of its colon.
QStringList Parametros(const QString& sql)
{
    QStringList texto;
    // Each position is that of the colon, not the name. In "SELECT A, B FROM T WHERE A = :a ORDER
    // BY B" the colon is character 29, counting from zero. parameterName gives the name without
    // the colon, in the case it was written.
    for (const db::SqlToken& p : db::sqlParameters(sql))
        texto << p.parameterName().toString() + QLatin1Char('@') + QString::number(p.start);
    return texto;
}

} // namespace

class TstEscaner : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void clausulas_data();
    void clausulas();
    void uniones();
    void profundidad();
    void nombresUnicos();
    void traducir_data();
    void traducir();
};

void TstEscaner::clausulas_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QStringList>("clausulas");
    QTest::addColumn<QStringList>("parametros");

    QTest::newRow("sencilla") << QStringLiteral("SELECT A, B FROM T WHERE A = :a ORDER BY B")
                              << QStringList{"SELECT=SELECT|", "LIST=|A, B", "FROM=FROM |T",
                                             "WHERE=WHERE |A = :a", "ORDER=ORDER BY |B"}
                              << QStringList{"a@29"};
    // Subqueries in the list and in WHERE keep their own FROM, WHERE and ORDER BY inside the outer
    // clause; only the outermost clauses are reported.
    QTest::newRow("selects anidados")
        << QStringLiteral("SELECT D.ID, (SELECT COUNT(*) FROM H WHERE H.ID = D.ID) AS N FROM D "
                          "WHERE D.X IN (SELECT Y FROM Z WHERE Y > :Min ORDER BY Y) ORDER BY 1")
        << QStringList{"SELECT=SELECT|",
                       "LIST=|D.ID, (SELECT COUNT(*) FROM H WHERE H.ID = D.ID) AS N",
                       "FROM=FROM |D",
                       "WHERE=WHERE |D.X IN (SELECT Y FROM Z WHERE Y > :Min ORDER BY Y)",
                       "ORDER=ORDER BY |1"}
        << QStringList{"Min@108"};
    // Keywords inside quotes and comments do not start clauses, and the trailing line comment is
    // not part of WHERE.
    QTest::newRow("palabras en literales y comentarios")
        << QStringLiteral("SELECT 'FROM' AS A, \"WHERE x\" AS B -- FROM c\n"
                          "/* ORDER BY */ FROM T WHERE C = 'ORDER BY' -- fin")
        << QStringList{"SELECT=SELECT|", "LIST=|'FROM' AS A, \"WHERE x\" AS B", "FROM=FROM |T",
                       "WHERE=WHERE |C = 'ORDER BY'"}
        << QStringList{};
    // A subquery in a JOIN leaves the outer query without a WHERE. Its parameter is still listed,
    // because parameters are found at any depth.
    QTest::newRow("WHERE solo en la subconsulta")
        << QStringLiteral("SELECT A FROM T JOIN (SELECT B FROM U WHERE B = :b) S ON S.B = T.A "
                          "ORDER BY A")
        << QStringList{"SELECT=SELECT|", "LIST=|A",
                       "FROM=FROM |T JOIN (SELECT B FROM U WHERE B = :b) S ON S.B = T.A",
                       "ORDER=ORDER BY |A"}
        << QStringList{"b@48"};
    QTest::newRow("ORDER BY con expresiones")
        << QStringLiteral("SELECT A FROM T ORDER BY UPPER(A) DESC, (B + 1) * 2, 3")
        << QStringList{"SELECT=SELECT|", "LIST=|A", "FROM=FROM |T",
                       "ORDER=ORDER BY |UPPER(A) DESC, (B + 1) * 2, 3"}
        << QStringList{};
    QTest::newRow("GROUP BY y HAVING")
        << QStringLiteral("SELECT A, COUNT(*) FROM T GROUP BY A HAVING COUNT(*) > :n ORDER BY 2")
        << QStringList{"SELECT=SELECT|",
                       "LIST=|A, COUNT(*)",
                       "FROM=FROM |T",
                       "GROUP=GROUP BY |A",
                       "HAVING=HAVING |COUNT(*) > :n",
                       "ORDER=ORDER BY |2"}
        << QStringList{"n@55"};
    // The first SELECT's WHERE ends at UNION. The UNION span runs up to the final ORDER BY, which
    // is reported as the ORDER of the whole statement.
    QTest::newRow("UNION: el ORDER BY es de la unión")
        << QStringLiteral("SELECT A FROM T WHERE A > :x UNION ALL SELECT B FROM U WHERE B < :y "
                          "ORDER BY 1")
        << QStringList{"SELECT=SELECT|",
                       "LIST=|A",
                       "FROM=FROM |T",
                       "WHERE=WHERE |A > :x",
                       "UNION=UNION |ALL SELECT B FROM U WHERE B < :y",
                       "ORDER=ORDER BY |1"}
        << QStringList{"x@26", "y@65"};
    // FIRST and SKIP take one value each, here a number and a parameter, and DISTINCT has an empty
    // body.
    QTest::newRow("FIRST, SKIP y DISTINCT")
        << QStringLiteral("SELECT FIRST 10 SKIP :desde DISTINCT A, B FROM T")
        << QStringList{"SELECT=SELECT|",     "FIRST=FIRST |10", "SKIP=SKIP |:desde",
                       "DISTINCT=DISTINCT|", "LIST=|A, B",      "FROM=FROM |T"}
        << QStringList{"desde@21"};
    QTest::newRow("FIRST con una expresión")
        << QStringLiteral("select first (:n + 1) a from t")
        << QStringList{"SELECT=select|", "FIRST=first |(:n + 1)", "LIST=|a", "FROM=from |t"}
        << QStringList{"n@14"};
    // FIRST and SKIP followed by a comma or FROM are column names, so no FIRST or SKIP clause is
    // found.
    QTest::newRow("columna que se llama FIRST")
        << QStringLiteral("SELECT FIRST, SKIP FROM PERSONAS")
        << QStringList{"SELECT=SELECT|", "LIST=|FIRST, SKIP", "FROM=FROM |PERSONAS"}
        << QStringList{};
    // Colons inside single or double quotes are not parameters; only ":hora" at 39 is.
    QTest::newRow("dos puntos dentro de literales")
        << QStringLiteral("SELECT 'a:b', \"10:30\" FROM T WHERE H = :hora AND C = ':no'")
        << QStringList{"SELECT=SELECT|", "LIST=|'a:b', \"10:30\"", "FROM=FROM |T",
                       "WHERE=WHERE |H = :hora AND C = ':no'"}
        << QStringList{"hora@39"};
    // An UPDATE yields only its WHERE. "::" is not a parameter, so only ":a" at 17 is listed.
    QTest::newRow("dos puntos dobles no son parámetro")
        << QStringLiteral("UPDATE T SET A = :a WHERE B = 1::c")
        << QStringList{"WHERE=WHERE |B = 1::c"} << QStringList{"a@17"};
    // Keywords match as whole words only, so FROMDATE, ORDERS, WHERE_ and GROUPBY are plain names.
    QTest::newRow("nombres que contienen palabras clave")
        << QStringLiteral("SELECT FROMDATE, ORDERS, WHERE_, GROUPBY, UNIONES FROM ORDERS "
                          "WHERE FROMDATE > :FROMDATE ORDER BY ORDERS")
        << QStringList{"SELECT=SELECT|", "LIST=|FROMDATE, ORDERS, WHERE_, GROUPBY, UNIONES",
                       "FROM=FROM |ORDERS", "WHERE=WHERE |FROMDATE > :FROMDATE",
                       "ORDER=ORDER BY |ORDERS"}
        << QStringList{"FROMDATE@79"};
    // Keywords match in any case and across line breaks. ORDER's head takes the whitespace up to
    // "a", and the clause stops before the semicolon.
    QTest::newRow("minúsculas, varias líneas y punto y coma")
        << QStringLiteral("select a\nfrom t\nwhere a = 1\norder  by\n  a;\n-- after")
        << QStringList{"SELECT=select|", "LIST=|a", "FROM=from |t", "WHERE=where |a = 1",
                       "ORDER=order  by\n  |a"}
        << QStringList{};
    // A comment between ORDER and BY belongs to the clause head, so the body starts after BY.
    QTest::newRow("ORDER y BY separados por un comentario")
        << QStringLiteral("SELECT A FROM T ORDER /* por */ BY A")
        << QStringList{"SELECT=SELECT|", "LIST=|A", "FROM=FROM |T", "ORDER=ORDER /* por */ BY |A"}
        << QStringList{};
    // FROM inside function parentheses is at depth one and does not start a clause.
    QTest::newRow("FROM dentro de funciones")
        << QStringLiteral("SELECT EXTRACT(YEAR FROM F), SUBSTRING(N FROM 1 FOR 2), "
                          "TRIM(LEADING '0' FROM C) FROM T")
        << QStringList{"SELECT=SELECT|",
                       "LIST=|EXTRACT(YEAR FROM F), SUBSTRING(N FROM 1 FOR 2), TRIM(LEADING '0' "
                       "FROM C)",
                       "FROM=FROM |T"}
        << QStringList{};
    // The WITH part is not reported, only the clauses of the main SELECT after it.
    QTest::newRow("WITH antes del SELECT")
        << QStringLiteral("WITH X AS (SELECT A FROM T WHERE A > 0) SELECT A FROM X WHERE A < 9")
        << QStringList{"SELECT=SELECT|", "LIST=|A", "FROM=FROM |X", "WHERE=WHERE |A < 9"}
        << QStringList{};
    // PLAN and ROWS are clauses of their own, and PLAN's parenthesis is its body.
    QTest::newRow("PLAN y ROWS")
        << QStringLiteral("SELECT A FROM T WHERE A = 1 PLAN (T NATURAL) ORDER BY A ROWS 1 TO :n")
        << QStringList{"SELECT=SELECT|",         "LIST=|A",
                       "FROM=FROM |T",           "WHERE=WHERE |A = 1",
                       "PLAN=PLAN |(T NATURAL)", "ORDER=ORDER BY |A",
                       "ROWS=ROWS |1 TO :n"}
        << QStringList{"n@66"};
    // DELETE has FROM and WHERE but no SELECT or LIST.
    QTest::newRow("DELETE") << QStringLiteral("DELETE FROM T WHERE ID = :Id")
                            << QStringList{"FROM=FROM |T", "WHERE=WHERE |ID = :Id"}
                            << QStringList{"Id@25"};
    QTest::newRow("WHERE sin condición")
        << QStringLiteral("SELECT A FROM T WHERE")
        << QStringList{"SELECT=SELECT|", "LIST=|A", "FROM=FROM |T", "WHERE=WHERE|"}
        << QStringList{};
    // An unclosed quote runs to the end of the text, hiding FROM and ":x" inside the literal.
    QTest::newRow("literal sin cerrar")
        << QStringLiteral("SELECT 'abc FROM T WHERE :x")
        << QStringList{"SELECT=SELECT|", "LIST=|'abc FROM T WHERE :x"} << QStringList{};
    // An unclosed comment likewise hides the rest of the text.
    QTest::newRow("comentario sin cerrar")
        << QStringLiteral("SELECT A /* FROM T") << QStringList{"SELECT=SELECT|", "LIST=|A"}
        << QStringList{};
    // An extra ")" stays in LIST, and FROM is still found after it.
    QTest::newRow("paréntesis de más")
        << QStringLiteral("SELECT A) FROM T")
        << QStringList{"SELECT=SELECT|", "LIST=|A)", "FROM=FROM |T"} << QStringList{};
    // Letters outside ASCII are part of a parameter name.
    QTest::newRow("parámetro con letras no ASCII")
        << QStringLiteral("SELECT A FROM T WHERE B = :Año")
        << QStringList{"SELECT=SELECT|", "LIST=|A", "FROM=FROM |T", "WHERE=WHERE |B = :Año"}
        << QStringList{"Año@26"};
    // A null string gives no clauses, no parameters and no tokens.
    QTest::newRow("vacía") << QString() << QStringList{} << QStringList{};
}

void TstEscaner::clausulas()
{
    QFETCH(QString, sql);
    QFETCH(QStringList, clausulas);
    QFETCH(QStringList, parametros);

    QCOMPARE(Clausulas(sql), clausulas);
    QCOMPARE(Parametros(sql), parametros);

    // The tokens cover the text, in order, without gaps or overlaps.
    QString juntos;
    for (const db::SqlToken& t : db::sqlTokens(sql)) {
        // Each token must start where the text joined so far ends, so a gap, an overlap or a
        // reordering fails at the first wrong token. The last compare catches anything left off
        // the end.
        QCOMPARE(t.start, juntos.size());
        juntos += t.text;
    }
    QCOMPARE(juntos, sql);
}

void TstEscaner::uniones()
{
    const QString sql = QStringLiteral(
        "SELECT A FROM T UNION SELECT B FROM (SELECT B FROM U UNION SELECT C FROM V) X "
        "UNION DISTINCT SELECT D FROM W");
    const db::SqlClauses c = db::findSqlClauses(sql);
    // unions holds the start of each top-level UNION, here 16 and 78; the one at 53 inside the
    // parenthesised source is left out. The Union span runs from the first to the end of the text,
    // and the first FROM ends at 15, just past T at 14.
    QCOMPARE(c.unions, (QList<qsizetype>{16, 78}));
    QCOMPARE(c[db::SqlClause::Union].start, 16);
    QCOMPARE(c[db::SqlClause::Union].end, sql.size());
    QCOMPARE(c[db::SqlClause::From].end, 15);
    QVERIFY(!c.has(db::SqlClause::Where));
}

void TstEscaner::profundidad()
{
    // Depth counts enclosing parentheses, and each parenthesis carries the depth outside it. "A (B
    // (C) D) E" gives A0 (0 B1 (1 C2 )1 D1 )0 E0. Whitespace tokens are not significant and are
    // left out.
    const QString sql = QStringLiteral("A (B (C) D) E");
    QList<int> profundidades;
    QString palabras;
    for (const db::SqlToken& t : db::sqlTokens(sql)) {
        if (!t.isSignificant())
            continue;
        profundidades << t.depth;
        palabras += t.text;
    }
    QCOMPARE(palabras, QStringLiteral("A(B(C)D)E"));
    QCOMPARE(profundidades, (QList<int>{0, 0, 1, 1, 2, 1, 1, 0, 0}));
}

void TstEscaner::nombresUnicos()
{
    // Names come back upper-cased, once each, in order of first use, so ":Id" and ":ID" give one
    // "ID". The name after "--" and the text in quotes are not parameters.
    QCOMPARE(db::sqlParameterNames(
                 QStringLiteral("WHERE A = :Id OR B = :otro OR C = :ID -- :nada\n AND D = ':no'")),
             (QStringList{"ID", "OTRO"}));
}

void TstEscaner::traducir_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QString>("esperado");
    QTest::addColumn<QStringList>("nombres");

    QTest::newRow("sin parámetros, igual")
        << QStringLiteral("SELECT 'a:b' FROM T") << QStringLiteral("SELECT 'a:b' FROM T")
        << QStringList{};
    // Parameters at the very start and end are found. Each becomes "?" and its name is
    // upper-cased.
    QTest::newRow("al principio y al final")
        << QStringLiteral(":a, :b") << QStringLiteral("?, ?") << QStringList{"A", "B"};
    // "::" is an escape that leaves a single colon and starts no parameter. The block's ":x" is
    // still a parameter and becomes "?".
    QTest::newRow("dos puntos dobles: un dos puntos, sin parámetro")
        << QStringLiteral("EXECUTE BLOCK (X INTEGER = :x) AS BEGIN ::x = ::x + 1; END")
        << QStringLiteral("EXECUTE BLOCK (X INTEGER = ?) AS BEGIN :x = :x + 1; END")
        << QStringList{"X"};
    // With three colons, the first two are the escape and the third starts ":b", so "A:::b" gives
    // "A:?" and the names list is ["B"].
    QTest::newRow("tres dos puntos: el escape y un parámetro")
        << QStringLiteral("A:::b") << QStringLiteral("A:?") << QStringList{"B"};
    // A colon followed by a space or the end of the text stays as it is.
    QTest::newRow("dos puntos sueltos se quedan")
        << QStringLiteral("A : B :") << QStringLiteral("A : B :") << QStringList{};
}

void TstEscaner::traducir()
{
    QFETCH(QString, sql);
    QFETCH(QString, esperado);
    QFETCH(QStringList, nombres);

    // toPositional returns the rewritten text and the names, one per "?" in order. Both must
    // match.
    const db::PositionalSql traducida = db::toPositional(sql);
    QCOMPARE(traducida.sql, esperado);
    QCOMPARE(traducida.names, nombres);
}

// QTEST_APPLESS_MAIN creates no application object, so none of these tests may need widgets or an
// event loop.
QTEST_APPLESS_MAIN(TstEscaner)
#include "tst_escaner.moc"
