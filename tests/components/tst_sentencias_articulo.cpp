// The item search's statements as case tables: the search and count texts
// for each mode with and without the statement's own WHERE, DISTINCT, GROUP
// BY, FIRST and aggregate code column; the stored order's check.

#include <QTest>
#include <kvSentenciasArticulo.h>

namespace {

QStringList Lineas(const QString& texto)
{
    return texto.split(QLatin1Char('\n'));
}

// The three LIKE tests of modes 0 and 1 on a column, pattern width `n`.
QString Tres(const QString& columna, int n, const QString& extra = {})
{
    // Each row's width equals the value's length plus two, since the bound text is wrapped in % on
    // both sides: "ab" gives 4 and "x" gives 3. The %1 left in `cast` takes the parameter number
    // 1, 2 or 3, and `extra` lands inside the closing parenthesis, so it joins the same OR group.
    const QString cast = QStringLiteral("CAST(:BUSQ_TEXTO%1 AS VARCHAR(") + QString::number(n) +
                         QStringLiteral("))");
    return QStringLiteral("(") + columna + QStringLiteral(" LIKE ") + cast.arg(1) +
           QStringLiteral(" OR UPPER(") + columna + QStringLiteral(") LIKE ") + cast.arg(2) +
           QStringLiteral(" OR ") + columna + QStringLiteral(" LIKE ") + cast.arg(3) + extra +
           QStringLiteral(")");
}

// Builds the mode 2 condition, where one upper-cased parameter is matched against seven item
// columns; "rp-" gives width 5 for the same reason as in Tres.
QString Todo(int n)
{
    QStringList pruebas;
    // The expected text is compared character by character, so this column order has to match the
    // order the statement builder emits.
    for (const char* c : {"CODIGO", "NOMBRE", "NOMBRELARGO", "OBSERVACIONES", "REFERENCIAPROVEEDOR",
                          "PARTNUMBER", "CODIGOEAN"})
        pruebas.append(QStringLiteral("UPPER(A.") + QLatin1String(c) +
                       QStringLiteral(") LIKE CAST(:BUSQ_TODO AS VARCHAR(%1))").arg(n));
    return QLatin1Char('(') + pruebas.join(QStringLiteral(" OR ")) + QLatin1Char(')');
}

// kCuentaDerivada opens the count that wraps the whole statement as a derived table; the rows
// using it close it with "\n) CUENTA (C1, C2)", one name for each of the two columns their
// statements select.
const QString kSimple = QStringLiteral("SELECT A.CODIGO,\nA.NOMBRE\nFROM ARTICULOS A");
const QString kCuentaDerivada = QStringLiteral("Select count(*) as contador FROM (\n");

} // namespace

// Each *_data slot fills a table of rows, and QtTest runs the slot of the same name once per row,
// fetching the columns by name.
class TestSentenciasArticulo : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void construir_data()
    {
        QTest::addColumn<QString>("sql");
        // modo is cast to ModoArticulo in construir, and opciones is a bit mask of TOpcion values
        // rebuilt with TOpciones::fromInt.
        QTest::addColumn<int>("modo");
        QTest::addColumn<int>("opciones");
        QTest::addColumn<QString>("valor"); // the text, node or family
        QTest::addColumn<QString>("busqueda");
        QTest::addColumn<QString>("cuenta");

        // Without this option the builder inserts DISTINCT and counts through a derived table;
        // with it, the count keeps the original FROM. FIRST and GROUP BY still force the derived
        // count even when the option is set.
        const int repetidos = int(TOpcion::Incluir_Valores_Repetidos);
        const QString codigo = Tres(QStringLiteral("A.CODIGO"), 4);
        {
            const QString cuerpo =
                QStringLiteral("SELECT DISTINCT A.CODIGO,\nA.NOMBRE\nFROM ARTICULOS A\nWHERE ") +
                codigo;
            // Mode 0 searches the code column, and the default order A.CODIGO ASC is appended when
            // no order is given.
            QTest::newRow("modo 0 sin WHERE: DISTINCT añadido")
                << kSimple << 0 << 0 << "ab" << cuerpo + QStringLiteral("\nORDER BY A.CODIGO ASC")
                << kCuentaDerivada + cuerpo + QStringLiteral("\n) CUENTA (C1, C2)");
        }
        // With repeated values allowed, the count replaces the select list with count(*) and keeps
        // everything from FROM onward, including the WHERE.
        QTest::newRow("modo 0 con repetidos: ni DISTINCT ni tabla derivada")
            << kSimple << 0 << repetidos << "ab"
            << kSimple + QStringLiteral("\nWHERE ") + codigo +
                   QStringLiteral("\nORDER BY A.CODIGO ASC")
            << QStringLiteral("Select count(*) as contador FROM ARTICULOS A\nWHERE ") + codigo;
        {
            // Mode 1 searches the name column; a DISTINCT the statement already has is kept once
            // and not doubled.
            const QString sql =
                QStringLiteral("SELECT DISTINCT A.CODIGO,\nA.NOMBRE\nFROM ARTICULOS A");
            const QString cuerpo =
                sql + QStringLiteral("\nWHERE ") + Tres(QStringLiteral("A.NOMBRE"), 3);
            QTest::newRow("modo 1 con DISTINCT propio: uno solo")
                << sql << 1 << 0 << "x" << cuerpo + QStringLiteral("\nORDER BY A.CODIGO ASC")
                << kCuentaDerivada + cuerpo + QStringLiteral("\n) CUENTA (C1, C2)");
        }
        {
            // The statement's own WHERE is wrapped in parentheses, so the appended AND applies to
            // both of its OR terms and not only to the last one.
            const QString sql = kSimple + QStringLiteral("\nWHERE A.EMPRESA = 1 OR A.EMPRESA = 2");
            const QString condiciones =
                QStringLiteral("\nWHERE (A.EMPRESA = 1 OR A.EMPRESA = 2)\nAND ") + Todo(5);
            QTest::newRow("modo 2 con WHERE y OR: ambos lados entre paréntesis")
                << sql << 2 << repetidos << "rp-"
                << kSimple + condiciones + QStringLiteral("\nORDER BY A.CODIGO ASC")
                << QStringLiteral("Select count(*) as contador FROM ARTICULOS A") + condiciones;
        }
        {
            // The mode condition goes before GROUP BY, and the statement's own ORDER BY 2 does not
            // survive; the default order replaces it.
            const QString sql = QStringLiteral("SELECT A.CODIGO,\nMAX(A.NOMBRE) AS NOMBRE\n"
                                               "FROM ARTICULOS A\nGROUP BY A.CODIGO\n"
                                               "ORDER BY 2");
            // Mode 3 compares the node exactly, with no wildcards, so the width is the plain
            // length: "Obra-Reforma" has 12 characters.
            const QString cuerpo =
                QStringLiteral("SELECT A.CODIGO,\nMAX(A.NOMBRE) AS NOMBRE\nFROM ARTICULOS A\n"
                               "WHERE (UPPER(AC.NOMBRE) = UPPER(CAST(:BUSQ_NODO AS "
                               "VARCHAR(12))))\nGROUP BY A.CODIGO");
            QTest::newRow("modo 3 con GROUP BY: el grupo sigue a las condiciones")
                << sql << 3 << repetidos << "Obra-Reforma"
                << cuerpo + QStringLiteral("\nORDER BY A.CODIGO ASC")
                << kCuentaDerivada + cuerpo + QStringLiteral("\n) CUENTA (C1, C2)");
        }
        {
            // DISTINCT is placed after FIRST 10 rather than straight after SELECT.
            // "Tuercas-Arandelas" is 17 characters, hence VARCHAR(17).
            const QString sql =
                QStringLiteral("SELECT FIRST 10 A.CODIGO,\nA.NOMBRE\nFROM ARTICULOS A");
            const QString cuerpo =
                QStringLiteral("SELECT FIRST 10 DISTINCT A.CODIGO,\nA.NOMBRE\nFROM ARTICULOS A\n"
                               "WHERE (UPPER(FA.NOMBRE) = UPPER(CAST(:BUSQ_FAMILIA AS "
                               "VARCHAR(17))))");
            QTest::newRow("modo 4 con FIRST: DISTINCT tras FIRST")
                << sql << 4 << 0 << "Tuercas-Arandelas"
                << cuerpo + QStringLiteral("\nORDER BY A.CODIGO ASC")
                << kCuentaDerivada + cuerpo + QStringLiteral("\n) CUENTA (C1, C2)");
        }
        {
            const QString sql =
                QStringLiteral("SELECT FIRST 10 A.CODIGO,\nA.NOMBRE\nFROM ARTICULOS A");
            // "Todas" in mode 4 adds no condition. The count still wraps the statement, so it
            // counts the rows the FIRST 10 statement returns.
            QTest::newRow("FIRST con repetidos: la cuenta sigue siendo derivada")
                << sql << 4 << repetidos << "Todas"
                << sql + QStringLiteral("\nORDER BY A.CODIGO ASC")
                << kCuentaDerivada + sql + QStringLiteral("\n) CUENTA (C1, C2)");
        }
        // Without FIRST, and with repeated values allowed, "Todas" leaves no WHERE, and the count
        // is the bare table count.
        QTest::newRow("modo 4 Todas: sin condición")
            << kSimple << 4 << repetidos << "Todas"
            << kSimple + QStringLiteral("\nORDER BY A.CODIGO ASC")
            << QStringLiteral("Select count(*) as contador FROM ARTICULOS A");
        {
            // When the code column is wrapped in MIN(), no mode condition is added even though
            // mode 0 has text to search.
            const QString sql = QStringLiteral("SELECT MIN(A.CODIGO),\nA.NOMBRE\nFROM ARTICULOS A");
            QTest::newRow("MIN() en el código: sin condición del modo")
                << sql << 0 << repetidos << "ab" << sql + QStringLiteral("\nORDER BY A.CODIGO ASC")
                << QStringLiteral("Select count(*) as contador FROM ARTICULOS A");
        }
        {
            const QString sql = QStringLiteral("SELECT A.CODIGO,\nA.NOMBRE\nFROM ARTICULOS A\n"
                                               "WHERE A.NOMBRE <> 'x'");
            // The conditions appear in this order: the statement's own WHERE, always in
            // parentheses here even without OR, then the mode condition, then the company filter,
            // then the discontinued filter that Es_Tabla_Articulos brings.
            const QString condiciones =
                QStringLiteral("\nWHERE (A.NOMBRE <> 'x')\nAND ") + codigo +
                QStringLiteral("\nAND (A.Empresa = :BUSQ_EMPRESA)\nAND (A.DESCATALOGADO = 0)");
            QTest::newRow("empresa y descatalogados")
                << sql << 0
                << (repetidos | int(TOpcion::Filtrar_por_Empresa) |
                    int(TOpcion::Es_Tabla_Articulos))
                << "ab"
                << QStringLiteral("SELECT A.CODIGO,\nA.NOMBRE\nFROM ARTICULOS A") + condiciones +
                       QStringLiteral("\nORDER BY A.CODIGO ASC")
                << QStringLiteral("Select count(*) as contador FROM ARTICULOS A") + condiciones;
        }
        {
            // Both the conditions and the order take the alias from the statement (P), not A. The
            // group filter binds the same BUSQ_EMPRESA name that the company filter uses.
            const QString sql = QStringLiteral("SELECT P.CODIGO,\nP.NOMBRE\nFROM ARTICULOS P");
            QTest::newRow("grupo de empresas sobre el alias")
                << sql << 1 << (repetidos | int(TOpcion::Filtrar_por_Grupo_de_Empresas)) << "ab"
                << sql + QStringLiteral("\nWHERE ") + Tres(QStringLiteral("P.NOMBRE"), 4) +
                       QStringLiteral("\nAND (P.GrupoEmpresas = :BUSQ_EMPRESA)\n"
                                      "ORDER BY P.CODIGO ASC")
                << QStringLiteral("Select count(*) as contador FROM ARTICULOS P\nWHERE ") +
                       Tres(QStringLiteral("P.NOMBRE"), 4) +
                       QStringLiteral("\nAND (P.GrupoEmpresas = :BUSQ_EMPRESA)");
        }
        {
            const QString sql = QStringLiteral("SELECT C.CODIGO,\nC.NOMBRE\nFROM CLIENTES C");
            const QString condicion =
                QStringLiteral("\nWHERE ") + Tres(QStringLiteral("C.CODIGO"), 4);
            // With Es_Tabla_Clientes, the default order uses the client code, and no discontinued
            // filter is added.
            QTest::newRow("clientes: el orden por su propio código")
                << sql << 0 << (repetidos | int(TOpcion::Es_Tabla_Clientes)) << "ab"
                << sql + condicion + QStringLiteral("\nORDER BY C.CODIGO ASC")
                << QStringLiteral("Select count(*) as contador FROM CLIENTES C") + condicion;
        }
        {
            const QString sql =
                QStringLiteral("SELECT A.CODIGO,\nA.REFERENCIAPROVEEDOR\nFROM ARTICULOS A");
            const QString condicion =
                QStringLiteral("\nWHERE ") +
                Tres(QStringLiteral("A.CODIGO"), 4, QStringLiteral(" OR A.CODIGO IS NULL"));
            // With Es_Compras and a REFERENCIAPROVEEDOR column, "OR A.CODIGO IS NULL" joins the
            // code group, so rows without a code also match.
            QTest::newRow("compras con referencia del proveedor: también código nulo")
                << sql << 0 << (repetidos | int(TOpcion::Es_Compras)) << "ab"
                << sql + condicion + QStringLiteral("\nORDER BY A.CODIGO ASC")
                << QStringLiteral("Select count(*) as contador FROM ARTICULOS A") + condicion;
        }
    }

    void construir()
    {
        QFETCH(QString, sql);
        QFETCH(int, modo);
        QFETCH(int, opciones);
        QFETCH(QString, valor);
        QFETCH(QString, busqueda);
        QFETCH(QString, cuenta);
        PeticionArticulo p;
        p.modo = static_cast<ModoArticulo>(modo);
        // All three fields get the row's value, so a single column serves every mode whatever
        // field that mode reads.
        p.texto = p.nodo = p.familia = valor;
        p.opciones = TOpciones::fromInt(opciones);
        p.valorGrupoEmpresas = 7;
        // The built sql is a list of lines, so it is joined with '\n' before the comparison, while
        // the count comes back as one string.
        const SentenciaBusqueda s = ConstruirSentenciaArticulo(Lineas(sql), p);
        QCOMPARE(s.sql.join(QLatin1Char('\n')), busqueda);
        QCOMPARE(s.cuenta, cuenta);
    }

    void valoresLigados()
    {
        PeticionArticulo p;
        p.modo = ModoArticulo::Codigo;
        p.texto = QStringLiteral("__ab'");
        const SentenciaBusqueda s = ConstruirSentenciaArticulo(Lineas(kSimple), p);
        // The underscores and the quote reach the parameter unchanged, wrapped in % on both sides;
        // BUSQ_TEXTO2 carries the upper-cased form.
        QCOMPARE(s.parametros.value(QStringLiteral("BUSQ_TEXTO1")).toString(),
                 QStringLiteral("%__ab'%"));
        QCOMPARE(s.parametros.value(QStringLiteral("BUSQ_TEXTO2")).toString(),
                 QStringLiteral("%__AB'%"));
        p.modo = ModoArticulo::Todo;
        const SentenciaBusqueda t = ConstruirSentenciaArticulo(Lineas(kSimple), p);
        QCOMPARE(t.parametros.value(QStringLiteral("BUSQ_TODO")).toString(),
                 QStringLiteral("%__AB'%"));
        p.modo = ModoArticulo::Nodo;
        p.nodo = QStringLiteral("Obra-Reforma");
        // With pestanaGrupo set, the node is compared against GRF.NOMBRE; in the construir row,
        // where it is left at its default, the column is AC.NOMBRE.
        p.pestanaGrupo = true;
        const SentenciaBusqueda u = ConstruirSentenciaArticulo(Lineas(kSimple), p);
        QVERIFY(u.sql.join(QLatin1Char('\n')).contains(QLatin1String("UPPER(GRF.NOMBRE)")));
        // The node parameter gets no % wildcards because mode 3 matches exactly.
        QCOMPARE(u.parametros.value(QStringLiteral("BUSQ_NODO")).toString(),
                 QStringLiteral("Obra-Reforma"));
    }

    void partes()
    {
        const PartesArticulo p = DescomponerSentenciaArticulo(
            Lineas(QStringLiteral("SELECT FIRST 5 X.CODIGO AS CODIGOARTICULO,\n"
                                  "X.NOMBRE AS NOMBREARTICULO\n"
                                  "FROM ARTICULOS X\n"
                                  "LEFT JOIN FAMILIASARTICULOS FA ON (FA.IDFAMILIASARTICULOS = "
                                  "X.FAMILIA)\n"
                                  "INNER JOIN ARTICULOSALMACEN AA ON (AA.ARTICULO = X.IDARTICULOS)"
                                  "\nORDER BY X.NOMBRE")));
        // The code and name columns are the expressions before AS, and both aliases are taken from
        // FROM ARTICULOS X.
        QCOMPARE(p.campoCodigo, QStringLiteral("X.CODIGO"));
        QCOMPARE(p.campoNombre, QStringLiteral("X.NOMBRE"));
        QCOMPARE(p.aliasDesde, QStringLiteral("X"));
        QCOMPARE(p.aliasArticulos, QStringLiteral("X"));
        // stock is set for this statement, which joins ARTICULOSALMACEN, and clear for kSimple,
        // which joins nothing.
        QVERIFY(p.stock);
        QVERIFY(!DescomponerSentenciaArticulo(Lineas(kSimple)).stock);
        // The items alias prefixes the columns of the other searches.
        const QList<BusquedaArticulo> otras = OtrasBusquedasArticulo(p.aliasArticulos);
        // Columns of the items table take the given alias (X.NOMBRELARGO), while the brand columns
        // at 10 and 11 keep the MARCA prefix whatever alias is passed.
        QCOMPARE(otras.size(), 18);
        QCOMPARE(otras.at(3).columna, QStringLiteral("X.NOMBRELARGO"));
        QCOMPARE(otras.at(11).titulo, QStringLiteral("Marca"));
        QCOMPARE(otras.at(11).columna, QStringLiteral("MARCA.NOMBRE"));
        QCOMPARE(otras.at(10).columna, QStringLiteral("MARCA.CODIGO"));
    }

    // An accepted order comes back with its direction upper-cased and a trailing ';' added;
    // anything refused falls back to "A.CODIGO ASC;". A column must appear in the statement,
    // either as an expression or an alias, so A.PRECIOMEDIOCOSTE is refused.
    void ordenValido_data()
    {
        QTest::addColumn<QString>("orden");
        QTest::addColumn<QString>("valido");
        const QString defecto = QStringLiteral("A.CODIGO ASC;");
        QTest::newRow("el de siempre") << "A.CODIGO ASC;" << defecto;
        QTest::newRow("expresión descendente") << "A.NOMBRE DESC;"
                                               << "A.NOMBRE DESC;";
        QTest::newRow("alias y nombre de columna") << "CODIGOARTICULO ASC, NOMBRE DESC;"
                                                   << "CODIGOARTICULO ASC, NOMBRE DESC;";
        // With no direction given, none is added; only the ';' is appended.
        QTest::newRow("sin sentido ni punto y coma") << "a.nombre"
                                                     << "a.nombre;";
        QTest::newRow("minúsculas") << "a.nombre asc;"
                                    << "a.nombre ASC;";
        QTest::newRow("otra sentencia detrás") << "A.NOMBRE ASC; DELETE FROM ARTICULOS" << defecto;
        QTest::newRow("comentario") << "A.NOMBRE ASC --" << defecto;
        QTest::newRow("subconsulta") << "(SELECT 1) ASC;" << defecto;
        QTest::newRow("columna ajena") << "A.PRECIOMEDIOCOSTE ASC;" << defecto;
        QTest::newRow("dos sentidos") << "A.NOMBRE ASC DESC;" << defecto;
        QTest::newRow("coma sobrante") << "A.NOMBRE ASC,;" << defecto;
        QTest::newRow("vacío") << "" << defecto;
    }

    void ordenValido()
    {
        QFETCH(QString, orden);
        QFETCH(QString, valido);
        // This statement offers A.CODIGO under the alias CODIGOARTICULO, plus A.NOMBRE and
        // FA.NOMBRE AS FAMILIA, as the columns an order may use.
        const QStringList sql = Lineas(QStringLiteral(
            "SELECT A.CODIGO AS CODIGOARTICULO,\nA.NOMBRE,\nFA.NOMBRE AS FAMILIA\n"
            "FROM ARTICULOS A\nLEFT JOIN FAMILIASARTICULOS FA ON (FA.IDFAMILIASARTICULOS = "
            "A.FAMILIA)"));
        QCOMPARE(OrdenValido(orden, sql), valido);
        // A stored order that is refused never reaches the statement.
        PeticionArticulo p;
        p.orden = orden;
        // The last line of the built statement is the order without its ';'. For example,
        // "a.nombre;" becomes "ORDER BY a.nombre", and an empty order yields "ORDER BY A.CODIGO
        // ASC".
        QCOMPARE(ConstruirSentenciaArticulo(sql, p).sql.last(),
                 QStringLiteral("ORDER BY ") + valido.chopped(1));
    }

    void ordenPorCampos()
    {
        // The flag applies one direction to each comma-separated field: true gives ASC and false
        // gives DESC, and the result ends with ';'.
        QCOMPARE(OrdenPorCampos(QStringLiteral("NOMBRE"), false), QStringLiteral("NOMBRE DESC;"));
        QCOMPARE(OrdenPorCampos(QStringLiteral("A, B"), true), QStringLiteral("A ASC, B ASC;"));
    }
};

// The test needs no application object, and the .moc include is required because the Q_OBJECT
// class is declared in this .cpp file.
QTEST_APPLESS_MAIN(TestSentenciasArticulo)
#include "tst_sentencias_articulo.moc"
