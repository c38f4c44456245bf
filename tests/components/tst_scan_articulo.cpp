// The item search window over the fixtures' commercial database: each mode
// against the items, the tree with its hyphenated names, warehouses and
// tariffs, the search INI file, keys, the quick help and the lookup editor
// that opens the window.

#include "ComercialPrueba.h"

#include <AyudaRapidaScan.h>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QStyle>
#include <QTabBar>
#include <QTest>
#include <QTextBlock>
#include <QTextBrowser>
#include <QToolButton>
#include <QTreeWidget>
#include <db/DataSet.h>
#include <db/StatementHelpers.h>
#include <files/IniFile.h>
#include <kvDBEditLookupSrc.h>
#include <kvDBGrid.h>
#include <kvModeloColumnas.h>
#include <kvScanArticulo.h>
#include <kvTextoBuscable.h>

namespace {

// Item statement that every test starts from. The INNER JOIN on ARTICULOSALMACEN lists an item
// only when it has a row in the warehouse given by :ParAlmacen. The LEFT JOIN on ITEMSTARIFAS
// keeps items with no price in :ParCodigoTarifa, and their IMPORTEVENTA is null. The WHERE holds
// its own OR, which lets modos check that the search condition is combined with it and does not
// widen it.
const char* const kSql =
    "SELECT A.CODIGO AS CODIGOARTICULO,\n"
    "A.NOMBRE AS NOMBREARTICULO,\n"
    "FA.NOMBRE AS FAMILIA_NOMBRE,\n"
    "AA.STOCKACTUAL1,\n"
    "ITA.IMPORTEVENTA,\n"
    "A.DESCATALOGADO\n"
    "FROM ARTICULOS A\n"
    "LEFT JOIN FAMILIASARTICULOS FA ON (FA.IDFAMILIASARTICULOS = A.FAMILIA)\n"
    "LEFT JOIN ACTIVIDADESARTICULOS AC ON (AC.IDACTIVIDADESARTICULOS = "
    "FA.ACTIVIDAD)\n"
    "LEFT JOIN GRUPOSFAMILIAS GRF ON (GRF.IDGRUPOSFAMILIAS = FA.GRUPOFAMILIA)\n"
    "LEFT JOIN MARCAS MARCA ON (MARCA.IDMARCAS = A.MARCA)\n"
    "LEFT JOIN GAMAS GAMA ON (GAMA.IDGAMAS = A.GAMA)\n"
    "LEFT JOIN FABRICANTES FABRIC ON (FABRIC.IDFABRICANTES = A.FABRICANTE)\n"
    "LEFT JOIN PROVEEDORES PVH ON (PVH.IDPROVEEDORES = A.PROVEEDORHABITUAL)\n"
    "INNER JOIN ARTICULOSALMACEN AA ON (AA.ARTICULO = A.IDARTICULOS AND "
    "AA.ALMACEN = :ParAlmacen)\n"
    "LEFT JOIN ITEMSTARIFAS ITA ON (ITA.ARTICULO = A.IDARTICULOS AND "
    "ITA.CODIGOTARIFA = :ParCodigoTarifa)\n"
    "WHERE A.EMPRESA = 1 OR A.EMPRESA = 9\n"
    "ORDER BY A.NOMBRE";

// Builds the configuration used by most tests. The statement is split at each newline, so each
// line of kSql becomes one list entry. Tests read the last entry of the query's sql to see the
// ORDER BY line the window wrote. Each format entry is field@width@title. The two parameters fill
// the placeholders of kSql. Texto defaults to empty, and primeraVistaSinTexto relies on that for a
// window that shows without a first search.
TkvConfigScan Config(db::Database* base, const QString& texto = {})
{
    TkvConfigScan c;
    c.opciones = TOpcion::Es_Tabla_Articulos | TOpcion::Usar_Datos_Auxiliares;
    c.base = base;
    c.sql = QString::fromUtf8(kSql).split(QLatin1Char('\n'));
    c.texto = texto;
    c.caption = QStringLiteral("Artículos");
    c.formatoCampos = {
        QStringLiteral("CODIGOARTICULO@18@Código"), QStringLiteral("NOMBREARTICULO@40@Nombre"),
        QStringLiteral("FAMILIA_NOMBRE@25@Familia"), QStringLiteral("STOCKACTUAL1@10@Stock1"),
        QStringLiteral("IMPORTEVENTA@10@P.V.P.")};
    c.parametros.Add(QStringLiteral("ParAlmacen")).valor = 1;
    c.parametros.Add(QStringLiteral("ParCodigoTarifa")).valor = QStringLiteral("01");
    c.codigoTarifaVentas = QStringLiteral("01");
    c.codigoTarifaCliente = QStringLiteral("02");
    return c;
}

// The codes listed, in their order.
QStringList Codigos(TkvScanArticulo& scan)
{
    // Walks the whole result and reads field 0, which is CODIGOARTICULO in kSql and the first
    // column of every statement used here.
    QStringList codigos;
    TkvIBQuery& q = scan.Consulta();
    // A closed query gives a marker rather than an empty list, because the "nada" row expects an
    // empty list and an inactive query must not pass as a search that found nothing.
    if (!q.isActive())
        return {QStringLiteral("<cerrada>")};
    q.first();
    while (!q.eof()) {
        codigos.append(q.field(0).asString());
        q.next();
    }
    // Puts the cursor back on the first row, so callers that read the current row after this see
    // the first one.
    q.first();
    return codigos;
}

// Takes the list by value and sorts the copy, so comparisons do not depend on the statement's
// ORDER BY.
QStringList Ordenados(QStringList lista)
{
    lista.sort();
    return lista;
}

// Cuts the "Nº Reg: " prefix and parses the rest, so "Nº Reg: 2" gives 2. "¿?" does not parse and
// gives 0, which is why the unknown-count cases compare TextoContador's text directly instead.
int Contador(TkvScanArticulo& scan)
{
    return scan.TextoContador().mid(QStringLiteral("Nº Reg: ").size()).toInt();
}

} // namespace

class TestScanArticulo : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls this once, before any other slot of the class.
    void initTestCase()
    {
        prueba::PrepararProceso();
        SALTAR_SIN_SERVIDOR();
    }

    // Each mode against the items: the rows and their count agree, the
    // statement's own OR does not widen the search, a "-" in a name is found.
    void modos_data()
    {
        // modo picks how the search runs: 0, 1 and 2 go through the box and CambiarModoBusqueda, 3
        // through a tree node, and 4 through the family combo.
        QTest::addColumn<int>("modo");
        QTest::addColumn<QString>("valor");
        QTest::addColumn<bool>("descatalogados");
        QTest::addColumn<QStringList>("codigos");
        using L = QStringList;
        // Lower-case "t00" matches T001 and T002, so the code search ignores case.
        QTest::newRow("código en minúsculas") << 0 << "t00" << false << L{"T001", "T002"};
        QTest::newRow("código con guion") << 0 << "-1" << false << L{"H-10"};
        QTest::newRow("nombre") << 1 << "m6" << false << L{"T001", "T002"};
        QTest::newRow("todo: referencia") << 2 << "rp-p" << false << L{"P002"};
        QTest::newRow("todo: referencia y descatalogados")
            << 2 << "rp-p" << true << L{"P001", "P002"};
        QTest::newRow("todo: observaciones") << 2 << "CAJA" << false << L{"T001"};
        // Mode 3 values name a node of the tree. A "G:" prefix selects the groups tab, and a plain
        // name selects the activities tab.
        QTest::newRow("actividad con guion") << 3 << "Obra-Reforma" << false << L{"H-10", "P002"};
        QTest::newRow("grupo") << 3 << "G:Fijacion" << false << L{"H-10", "T001", "T002"};
        QTest::newRow("familia con guion") << 4 << "Tuercas-Arandelas" << false << L{"T002"};
        // "Todas" is taken as index 0 of the family combo, which arbolYListas shows is the "Todas"
        // entry.
        QTest::newRow("todas las familias")
            << 4 << "Todas" << false << L{"H-10", "P002", "T001", "T002"};
        QTest::newRow("nada") << 0 << "zz" << false << L{};
    }

    // Each row opens a fresh fixture, message recorder and window. The initial text "t" makes the
    // window's first search run at show.
    void modos()
    {
        QFETCH(int, modo);
        QFETCH(QString, valor);
        QFETCH(bool, descatalogados);
        QFETCH(QStringList, codigos);
        prueba::Comercial c;
        prueba::Guion guion;
        TkvScanArticulo scan;
        scan.ConfigurarBusqueda(Config(c.base.get(), QStringLiteral("t")), false);
        scan.show();
        // No message may appear while the window opens, so any later message belongs to the step
        // under test.
        QCOMPARE(guion.mensajes, QStringList());
        scan.Descatalogados()->setChecked(descatalogados);
        if (modo == 3) {
            // Nodes read "code - name", as arbolYListas shows, so the node is found by its " -
            // name" ending. If several nodes match, the loop keeps the last one.
            const bool grupo = valor.startsWith(QLatin1String("G:"));
            scan.ElegirPestana(grupo ? 1 : 0);
            const QString nombre = grupo ? valor.mid(2) : valor;
            QTreeWidgetItem* nodo = nullptr;
            for (int i = 0; i < scan.Arbol()->topLevelItemCount(); ++i)
                if (scan.Arbol()->topLevelItem(i)->text(0).endsWith(QStringLiteral(" - ") + nombre))
                    nodo = scan.Arbol()->topLevelItem(i);
            QVERIFY(nodo);
            scan.ElegirNodo(nodo);
        } else if (modo == 4) {
            // Family entries are in upper case, e.g. "T-02 - TUERCAS-ARANDELAS", so the value is
            // upper-cased and matched by its end.
            const int i = valor == QLatin1String("Todas")
                              ? 0
                              : scan.Familias()->findText(valor.toUpper(), Qt::MatchEndsWith);
            QVERIFY(i >= 0);
            scan.ElegirFamilia(i);
        } else {
            // The text is set first. The mode change is what runs the search, so the order
            // matters.
            scan.CajaBusqueda()->setText(valor);
            scan.CambiarModoBusqueda(modo);
        }
        // The window must report the mode the row asked for: 3 for an activity or group node, 4
        // for a family.
        QCOMPARE(scan.Modo(), modo);
        QCOMPARE(guion.mensajes, QStringList());
        QCOMPARE(Ordenados(Codigos(scan)), codigos);
        // The counter must agree with the rows actually listed.
        QCOMPARE(Contador(scan), codigos.size());
    }

    // Items in two warehouses come twice from the join: the count is that of
    // the distinct or grouped rows the list shows.
    void cuentaComoLaLista_data()
    {
        // Each row has a statement without parameters, a flag that turns on
        // Incluir_Valores_Repetidos, and the number of rows expected in both the list and the
        // counter.
        QTest::addColumn<QString>("sql");
        QTest::addColumn<bool>("repetidos");
        QTest::addColumn<int>("filas");
        // Shared FROM and WHERE, with no warehouse filter, so an item stocked in more than one
        // warehouse comes once per warehouse: 6 join rows for 4 items.
        const QString join = QStringLiteral(
            "FROM ARTICULOS A\nINNER JOIN ARTICULOSALMACEN AA ON (AA.ARTICULO = A.IDARTICULOS)\n"
            "WHERE A.EMPRESA = 1");
        // Without the option the window makes the rows distinct: 6 join rows become the 4 items.
        QTest::newRow("DISTINCT añadido")
            << QStringLiteral("SELECT A.CODIGO,\nA.NOMBRE\n") + join << false << 4;
        QTest::newRow("repetidos")
            << QStringLiteral("SELECT A.CODIGO,\nA.NOMBRE\n") + join << true << 6;
        // With GROUP BY the rows are already one per code, so even with the option the count is 4.
        QTest::newRow("GROUP BY") << QStringLiteral(
                                         "SELECT A.CODIGO,\nSUM(AA.STOCKACTUAL1) AS STOCK\n") +
                                         join + QStringLiteral("\nGROUP BY A.CODIGO")
                                  << true << 4;
    }

    void cuentaComoLaLista()
    {
        QFETCH(QString, sql);
        QFETCH(bool, repetidos);
        QFETCH(int, filas);
        prueba::Comercial c;
        prueba::Guion guion;
        // "%" as text gives a first search that matches every code.
        TkvConfigScan config = Config(c.base.get(), QStringLiteral("%"));
        config.sql = sql.split(QLatin1Char('\n'));
        // The statements of this test have no :Par placeholders, so the two parameters from Config
        // are removed.
        config.parametros.Clear();
        // The option is ORed in, so the item flags that Config set are kept.
        if (repetidos)
            config.opciones |= TOpcion::Incluir_Valores_Repetidos;
        TkvScanArticulo scan;
        scan.ConfigurarBusqueda(config, false);
        scan.show();
        QCOMPARE(guion.mensajes, QStringList());
        // The list and the counter must both give the expected number.
        QCOMPARE(Codigos(scan).size(), filas);
        QCOMPARE(Contador(scan), filas);
    }

    // The first show of a large items window without text lists nothing.
    void primeraVistaSinTexto()
    {
        prueba::Comercial c;
        prueba::Guion guion;
        TkvScanArticulo scan;
        // Config without text, so nothing is searched at show.
        scan.ConfigurarBusqueda(Config(c.base.get()), false);
        scan.show();
        // The query stays closed and the counter shows "¿?" rather than a number.
        QVERIFY(!scan.Consulta().isActive());
        QCOMPARE(scan.TextoContador(), QStringLiteral("Nº Reg: ¿?"));
        // The hint shows while the empty box is not being typed in.
        QApplication::setActiveWindow(&scan);
        // While the box has the focus the placeholder is empty. It appears only after focus moves
        // to the grid.
        QTRY_VERIFY(scan.CajaBusqueda()->hasFocus());
        QCOMPARE(scan.CajaBusqueda()->placeholderText(), QString());
        scan.Rejilla()->setFocus();
        QCOMPARE(scan.CajaBusqueda()->placeholderText(),
                 QStringLiteral("Texto a Buscar   (F2, F4, F5)"));
        // Changing the mode runs a search even with an empty box, and lists all 4 items.
        scan.CambiarModoBusqueda(1);
        QCOMPARE(Codigos(scan).size(), 4);
    }

    void configuracionYVista()
    {
        prueba::Comercial c;
        prueba::Guion guion;
        TkvScanArticulo scan;
        TkvConfigScan config = Config(c.base.get(), QStringLiteral("01"));
        // With 2 characters to ignore, the text "01" is shown as "__01" and only "01" is selected.
        // Each "_" stands for one character, so "__01" matches T001 ("T0" then "01") but not T002.
        config.caracteresIgnorar = 2;
        scan.ConfigurarBusqueda(config, false);
        scan.show();
        QCOMPARE(scan.BotonF2()->text(), QStringLiteral("   F2\nCódigo"));
        QCOMPARE(scan.BotonF4()->text(), QStringLiteral("   F4\nNombre"));
        QCOMPARE(scan.windowTitle(), QStringLiteral("Artículos Scan por Código"));
        QCOMPARE(scan.CajaBusqueda()->text(), QStringLiteral("__01"));
        QTRY_COMPARE(scan.CajaBusqueda()->selectedText(), QStringLiteral("01"));
        // Two characters of any kind before "01".
        QCOMPARE(Codigos(scan), QStringList{QStringLiteral("T001")});
        // The grid's object name depends on the kind of scan: kvDBGridScan2 for sales,
        // kvDBGridScan1 for purchases, and kvDBGridScan for the record form.
        QCOMPARE(scan.Rejilla()->objectName(), QStringLiteral("kvDBGridScan2"));
        QCOMPARE(scan.TipoScan(), QStringLiteral("Ventas"));
        QVERIFY(scan.CasillaTarifaCliente()->isVisible());
        QVERIFY(scan.BotonF6()->isVisible());
        QCOMPARE(scan.BotonF6()->text(), QStringLiteral("F6   Ver Stocks"));
        QVERIFY(scan.ModoStock());
        QVERIFY(scan.PanelAlmacenes()->isVisible());
        // The other-searches combo is expected to hold 18 entries.
        QCOMPARE(scan.OtrasBusquedas()->count(), 18);
        // One grid line for each of the 5 formatoCampos entries.
        QCOMPARE(scan.LineasRejilla().size(), 5);
        QVERIFY(scan.ImagenPlegar()->isVisible());
        QVERIFY(!scan.ImagenDesplegar()->isVisible());

        TkvScanArticulo compras;
        // The same configuration is reused. Es_Compras is ORed in for the purchases window and
        // cleared again before the record-form window, so that window is not also a purchases one.
        config.opciones |= TOpcion::Es_Compras;
        compras.ConfigurarBusqueda(config, false);
        compras.show();
        QCOMPARE(compras.Rejilla()->objectName(), QStringLiteral("kvDBGridScan1"));
        QVERIFY(!compras.CasillaTarifaCliente()->isVisible());
        QCOMPARE(compras.BotonF6()->text(), QStringLiteral("F6   Alta Rápida"));
        TkvScanArticulo ficha;
        config.opciones &= ~TOpciones(TOpcion::Es_Compras);
        // The second argument true makes this the record-form scan, whose TipoScan is "Ficha" and
        // which hides the customer tariff box.
        ficha.ConfigurarBusqueda(config, true);
        ficha.show();
        QCOMPARE(ficha.Rejilla()->objectName(), QStringLiteral("kvDBGridScan"));
        QCOMPARE(ficha.TipoScan(), QStringLiteral("Ficha"));
        QVERIFY(!ficha.CasillaTarifaCliente()->isVisible());
    }

    void arbolYListas()
    {
        prueba::Comercial c;
        prueba::Guion guion;
        TkvScanArticulo scan;
        scan.ConfigurarBusqueda(Config(c.base.get(), QStringLiteral("t")), false);
        scan.show();
        QTreeWidget* arbol = scan.Arbol();
        // The activities tab has 2 top-level nodes. Family children have a leading space in their
        // text.
        QCOMPARE(arbol->topLevelItemCount(), 2);
        QCOMPARE(arbol->topLevelItem(0)->text(0), QStringLiteral("01 - Ferreteria"));
        QCOMPARE(arbol->topLevelItem(0)->childCount(), 2);
        QCOMPARE(arbol->topLevelItem(0)->child(1)->text(0), QStringLiteral(" Tuercas-Arandelas"));
        // Nodes start collapsed. Clicking ImagenPlegar expands them, which the test checks on the
        // second node; it then shows ImagenDesplegar, and clicking that collapses them again.
        QVERIFY(!arbol->topLevelItem(0)->isExpanded());
        scan.ImagenPlegar()->click();
        QVERIFY(arbol->topLevelItem(1)->isExpanded());
        QVERIFY(scan.ImagenDesplegar()->isVisible());
        scan.ImagenDesplegar()->click();
        QVERIFY(!arbol->topLevelItem(1)->isExpanded());

        // Tab 1 fills the tree with groups, "code - name" as well.
        scan.ElegirPestana(1);
        QCOMPARE(arbol->topLevelItem(0)->text(0), QStringLiteral("G1 - Fijacion"));
        // Expected position of the image on the groups tab.
        QCOMPARE(scan.ImagenPlegar()->x(), 104);
        // A family node of the tree.
        QCOMPARE(arbol->topLevelItem(0)->child(2)->text(0), QStringLiteral(" Tuercas-Arandelas"));
        // Choosing a family node switches to mode 4 and lists only that family's items.
        scan.ElegirNodo(arbol->topLevelItem(0)->child(2));
        QCOMPARE(scan.Modo(), 4);
        QCOMPARE(Codigos(scan), QStringList{QStringLiteral("T002")});

        QComboBox* familias = scan.Familias();
        QCOMPARE(familias->itemText(0), QStringLiteral("Todas"));
        QCOMPARE(familias->itemText(4), QStringLiteral("T-02 - TUERCAS-ARANDELAS"));
        // No family is selected at first, so the combo shows its "Familias" placeholder.
        QCOMPARE(familias->currentIndex(), -1);
        QCOMPARE(familias->placeholderText(), QStringLiteral("Familias"));

        QComboBox* almacenes = scan.Almacenes();
        // The warehouse combo starts on "Central", and the tariff combo on "(01)  General",
        // matching codigoTarifaVentas "01". Tariff entries read "(code)  name" with two spaces.
        QCOMPARE(almacenes->currentText(), QStringLiteral("Central"));
        QComboBox* tarifas = scan.Tarifas();
        QCOMPARE(tarifas->currentText(), QStringLiteral("(01)  General"));
        QCOMPARE(tarifas->itemText(1), QStringLiteral("(02)  Mayorista"));
    }

    // Warehouse, tariff and the customer's tariff change the parameters and
    // search again.
    void almacenesYTarifas()
    {
        prueba::Comercial c;
        prueba::Guion guion;
        TkvScanArticulo scan;
        scan.ConfigurarBusqueda(Config(c.base.get(), QStringLiteral("T00")), false);
        scan.show();
        // locate moves the query's cursor to the item, and the price is then read from that
        // current row.
        auto precio = [&scan](const QString& codigo) {
            scan.Consulta().locate(QStringLiteral("CODIGOARTICULO"), codigo);
            return scan.Consulta().fieldByName(QStringLiteral("IMPORTEVENTA")).value();
        };
        QCOMPARE(precio(QStringLiteral("T001")).toDouble(), 0.10);
        // Showing the customer's tariff switches the combo to codigoTarifaCliente "02" and
        // searches again: T001 now costs 0.08.
        scan.VerTarifaCliente(true);
        QCOMPARE(scan.Tarifas()->currentText(), QStringLiteral("(02)  Mayorista"));
        QCOMPARE(precio(QStringLiteral("T001")).toDouble(), 0.08);
        // T002 has no price in tariff 02, so the LEFT JOIN gives a null price rather than dropping
        // the row.
        QVERIFY(precio(QStringLiteral("T002")).isNull());
        scan.VerTarifaCliente(false);
        QCOMPARE(scan.Tarifas()->currentText(), QStringLiteral("(01)  General"));
        QCOMPARE(precio(QStringLiteral("T002")).toDouble(), 0.05);
        // Choosing tariff index 1 writes its code into ParCodigoTarifa.
        scan.ElegirTarifa(1);
        QCOMPARE(scan.Parametros().Buscar(QStringLiteral("ParCodigoTarifa"))->valor.toString(),
                 QStringLiteral("02"));
        const int tienda = scan.Almacenes()->findText(QStringLiteral("Tienda"));
        // Choosing the "Tienda" warehouse changes ParAlmacen and searches again. The current row
        // then shows that warehouse's stock.
        scan.ElegirAlmacen(tienda);
        QCOMPARE(scan.Consulta().fieldByName(QStringLiteral("STOCKACTUAL1")).value().toDouble(),
                 20.0);
        // Both items are still listed, so both have a row in that warehouse under the INNER JOIN.
        QCOMPARE(Ordenados(Codigos(scan)), (QStringList{"T001", "T002"}));
        QCOMPARE(guion.mensajes, QStringList());
    }

    void otrasBusquedas_data()
    {
        // entrada is the text of an entry in the other-searches combo, and texto is what is typed
        // before choosing it.
        QTest::addColumn<QString>("entrada");
        QTest::addColumn<QString>("texto");
        QTest::addColumn<QStringList>("codigos");
        using L = QStringList;
        // Lower-case texts such as "norte" find their items, so these searches ignore case.
        QTest::newRow("Marca") << "Marca"
                               << "norte" << L{"H-10", "T001", "T002"};
        QTest::newRow("Cód. Marca") << "Cód. Marca"
                                    << "M2" << L{"P002"};
        QTest::newRow("Familia") << "Familia"
                                 << "arandelas" << L{"T002"};
        QTest::newRow("Prov. Habitual") << "Prov. Habitual"
                                        << "maderas" << L{"H-10"};
        QTest::newRow("EAN") << "EAN"
                             << "059" << L{"H-10"};
        QTest::newRow("Todo") << "Todo"
                              << "pn" << L{"H-10", "P002", "T001", "T002"};
        QTest::newRow("Código") << "Código"
                                << "p0" << L{"P002"};
    }

    void otrasBusquedas()
    {
        QFETCH(QString, entrada);
        QFETCH(QString, texto);
        QFETCH(QStringList, codigos);
        prueba::Comercial c;
        prueba::Guion guion;
        TkvScanArticulo scan;
        scan.ConfigurarBusqueda(Config(c.base.get(), QStringLiteral("t")), false);
        scan.show();
        // The text must be in the box before the entry is chosen, because choosing it runs the
        // search.
        scan.CajaBusqueda()->setText(texto);
        const int i = scan.OtrasBusquedas()->findText(entrada);
        QVERIFY(i >= 0);
        scan.ElegirOtraBusqueda(i);
        // The title names the chosen entry.
        QCOMPARE(scan.windowTitle(), QStringLiteral("Artículos Scan por ") + entrada);
        QCOMPARE(Ordenados(Codigos(scan)), codigos);
        QCOMPARE(guion.mensajes, QStringList());
    }

    // F2, F4 and F5 search their own column even after another entry was
    // chosen: F4 is "Nombre" again.
    void modoTrasOtraBusqueda_data()
    {
        // false sends the F4 key to the box, and true clicks the F4 button. Both paths must give
        // the same result.
        QTest::addColumn<bool>("boton");
        QTest::newRow("tecla F4") << false;
        QTest::newRow("botón F4") << true;
    }

    void modoTrasOtraBusqueda()
    {
        QFETCH(bool, boton);
        prueba::Comercial c;
        prueba::Guion guion;
        TkvScanArticulo scan;
        scan.ConfigurarBusqueda(Config(c.base.get(), QStringLiteral("t")), false);
        scan.show();
        scan.CajaBusqueda()->setText(QStringLiteral("norte"));
        // A search through the "Marca" entry comes first, so F4 then has to leave that entry's
        // column.
        scan.ElegirOtraBusqueda(scan.OtrasBusquedas()->findText(QStringLiteral("Marca")));
        QCOMPARE(Ordenados(Codigos(scan)), (QStringList{"H-10", "T001", "T002"}));
        scan.CajaBusqueda()->setText(QStringLiteral("tor"));
        if (boton)
            scan.BotonF4()->click();
        else
            QTest::keyClick(scan.CajaBusqueda(), Qt::Key_F4);
        QCOMPARE(scan.windowTitle(), QStringLiteral("Artículos Scan por Nombre"));
        // After F4 the column searched is A.NOMBRE again, and "tor" matches only T001's name.
        QCOMPARE(scan.ColumnaActual(), QStringLiteral("A.NOMBRE"));
        QCOMPARE(Codigos(scan), QStringList{QStringLiteral("T001")});
        QCOMPARE(guion.mensajes, QStringList());
    }

    // Items that the statement does not call "A" are ordered by its own code
    // field; the stored order is left alone until the user re-sorts.
    void ordenSinAliasA()
    {
        prueba::Comercial c;
        prueba::Guion guion;
        TkvConfigScan config = Config(c.base.get(), QStringLiteral("t"));
        // The items are aliased P, not A, so the default order must use the statement's own code
        // field: "ORDER BY P.CODIGO ASC".
        config.sql =
            QStringList{QStringLiteral("SELECT P.CODIGO AS CODIGOARTICULO,"),
                        QStringLiteral("P.NOMBRE AS NOMBREARTICULO"),
                        QStringLiteral("FROM ARTICULOS P"), QStringLiteral("WHERE P.EMPRESA = 1")};
        // Assigned, not ORed, so none of Config's item options stay on.
        config.opciones = TOpcion::Es_Tabla_Clientes;
        config.parametros.Clear();
        {
            TkvScanArticulo scan;
            scan.ConfigurarBusqueda(config, false);
            scan.show();
            scan.CambiarModoBusqueda(0);
            QCOMPARE(guion.mensajes, QStringList());
            QCOMPARE(scan.Consulta().sql().last(), QStringLiteral("ORDER BY P.CODIGO ASC"));
            QCOMPARE(Codigos(scan), (QStringList{"T001", "T002"}));
            QCOMPARE(Contador(scan), 2);
            scan.accept();
        }
        // The user never re-sorted, so no default order may have been stored.
        const files::IniFile ini(c.ini(QStringLiteral("O3_BUSQUEDAS_SCAN.ini")));
        QVERIFY(!ini.valueExists(QStringLiteral("kvScanArticulos"),
                                 QStringLiteral("CampoOrdenacionPorDefecto")));
    }

    // A search the engine refuses leaves no count of the search before and
    // says why once.
    void busquedaRechazada()
    {
        prueba::Comercial c;
        prueba::Guion guion;
        TkvScanArticulo scan;
        // The window opens with a search that lists 2 rows, so a stale count of 2 would be
        // noticed.
        scan.ConfigurarBusqueda(Config(c.base.get(), QStringLiteral("t00")), false);
        scan.show();
        QCOMPARE(Contador(scan), 2);
        // 40000 characters give a search that the database rejects.
        scan.CajaBusqueda()->setText(QString(40000, QLatin1Char('t')));
        scan.CambiarModoBusqueda(0);
        // After the failure the counter shows "¿?" instead of the earlier 2, exactly one message
        // is shown, and the query is closed.
        QCOMPARE(scan.TextoContador(), QStringLiteral("Nº Reg: ¿?"));
        QCOMPARE(guion.mensajes.size(), 1);
        QVERIFY(guion.mensajes.first().startsWith(QStringLiteral("Error en el Scan, detalles:\n")));
        QVERIFY(!scan.Consulta().isActive());
    }

    // A text the database cannot hold is not searched: the clerk is told the
    // character, the list stays as it was and the box has the focus.
    void caracterQueNoSeBusca()
    {
        prueba::Comercial c;
        prueba::Guion guion;
        TkvScanArticulo scan;
        scan.ConfigurarBusqueda(Config(c.base.get(), QStringLiteral("t00")), false);
        scan.show();
        // The window must be active, or the final focus check could not succeed.
        QVERIFY(QTest::qWaitForWindowActive(&scan));
        QCOMPARE(Contador(scan), 2);
        const QStringList antes = Codigos(scan);
        // The emoji is the character the database cannot hold. The message must quote it.
        scan.CajaBusqueda()->setText(QString::fromUtf8("t0😀"));
        scan.CambiarModoBusqueda(0);
        QCOMPARE(guion.mensajes.size(), 1);
        QVERIFY2(guion.mensajes.first().contains(QString::fromUtf8("\"😀\"")),
                 qPrintable(guion.mensajes.first()));
        // No search ran, so the query keeps the earlier rows and count.
        QVERIFY(scan.Consulta().isActive());
        QCOMPARE(Codigos(scan), antes);
        QCOMPARE(Contador(scan), 2);
        QVERIFY(scan.CajaBusqueda()->hasFocus());
    }

    // A Boolean result field is a check box as a small integer is: true
    // drawn as 1, false as 0.
    void logicosComoCasillas()
    {
        prueba::Comercial c;
        prueba::Guion guion;
        // The column is created and committed before the UPDATE uses it.
        c.base->executeImmediate(QStringLiteral("ALTER TABLE ARTICULOS ADD ACTIVO BOOLEAN"));
        c.base->transaction().commit();
        // The row with IDARTICULOS = 1 gets ACTIVO true and DESCATALOGADO 1, and every other row
        // gets false and 0. So for each row both fields carry the same truth, one as a Boolean and
        // one as an integer.
        db::execute(*c.base, QStringLiteral("UPDATE ARTICULOS SET ACTIVO = (IDARTICULOS = 1), "
                                            "DESCATALOGADO = IIF(IDARTICULOS = 1, 1, 0)"));
        c.base->transaction().commit();
        TkvConfigScan config = Config(c.base.get(), QStringLiteral("t00"));
        // Assigned, not ORed: only auxiliary data stays on, and the statement has no parameters.
        config.opciones = TOpcion::Usar_Datos_Auxiliares;
        config.parametros.Clear();
        config.sql = QStringList{QStringLiteral("SELECT A.CODIGO AS CODIGOARTICULO,"),
                                 QStringLiteral("A.NOMBRE AS NOMBREARTICULO,"),
                                 QStringLiteral("A.DESCATALOGADO,"),
                                 QStringLiteral("A.ACTIVO"),
                                 QStringLiteral("FROM ARTICULOS A"),
                                 QStringLiteral("WHERE A.EMPRESA = 1")};
        config.formatoCampos = {
            QStringLiteral("CODIGOARTICULO@18@Código"), QStringLiteral("NOMBREARTICULO@40@Nombre"),
            QStringLiteral("DESCATALOGADO@5@Desc."), QStringLiteral("ACTIVO@5@Activo")};
        TkvScanArticulo scan;
        scan.ConfigurarBusqueda(config, false);
        scan.show();
        QCOMPARE(guion.mensajes, QStringList());
        QCOMPARE(Codigos(scan), (QStringList{"T001", "T002"}));
        const auto* modelo = qobject_cast<TkvModeloColumnas*>(scan.Rejilla()->model());
        QVERIFY(modelo);
        // Paints a magenta image and lets the grid draw one cell of the named field into it. When
        // OnDrawColumnCell returns false the grid would draw the cell itself, so the image is
        // refilled magenta. A cell that is not a check box therefore looks blank.
        const auto celda = [&](int fila, const QString& campo) {
            QImage imagen(60, 20, QImage::Format_ARGB32);
            imagen.fill(Qt::magenta);
            for (int col = 0; col < modelo->columnCount(); ++col) {
                db::Field* f = modelo->Campo(col);
                if (!f || f->fieldName() != campo)
                    continue;
                QPainter pintor(&imagen);
                QStyleOptionViewItem opcion;
                opcion.rect = imagen.rect();
                opcion.state = QStyle::State_Enabled;
                opcion.palette = scan.Rejilla()->palette();
                if (!scan.Rejilla()->OnDrawColumnCell(pintor, opcion, modelo->index(fila, col), f))
                    imagen.fill(Qt::magenta); // left to the grid: no box
            }
            return imagen;
        };
        const QImage verdadero = celda(0, QStringLiteral("ACTIVO"));
        const QImage falso = celda(1, QStringLiteral("ACTIVO"));
        // The Boolean cells must match the integer cells row by row. True must differ from false,
        // which would fail if both were left blank, so both fields are drawn as boxes.
        QCOMPARE(verdadero, celda(0, QStringLiteral("DESCATALOGADO")));
        QCOMPARE(falso, celda(1, QStringLiteral("DESCATALOGADO")));
        QVERIFY(verdadero != falso);
    }

    // A re-order is written at close, other programs' sections kept, and the
    // next window's second search uses it; nothing changed, nothing written.
    void ordenEnElIni()
    {
        prueba::Comercial c;
        prueba::Guion guion;
        const QString fichero = c.ini(QStringLiteral("O3_BUSQUEDAS_SCAN.ini"));
        {
            TkvScanArticulo scan;
            scan.ConfigurarBusqueda(Config(c.base.get(), QStringLiteral("t")), false);
            scan.show();
            scan.reject();
        }
        {
            const files::IniFile ini(fichero);
            QVERIFY(!ini.valueExists(QStringLiteral("kvScanArticulos"),
                                     QStringLiteral("CampoOrdenacionPorDefecto")));
        }
        {
            // Foreign sections are written into the same file, and the window's save must keep
            // them.
            files::IniFile ini(fichero);
            ini.writeString(QStringLiteral("DatosEmpresa"), QStringLiteral("IdEmpresa"),
                            QStringLiteral("1"));
            ini.writeString(QStringLiteral("OtroPrograma"), QStringLiteral("Clave"),
                            QStringLiteral("valor"));
        }
        {
            TkvScanArticulo scan;
            scan.ConfigurarBusqueda(Config(c.base.get(), QStringLiteral("t")), false);
            scan.show();
            // Picks the column the order menu acts on. Its entry at index 1 is the descending one
            // and names the field's title.
            scan.ElegirCampoOrden(QStringLiteral("NOMBREARTICULO"));
            QCOMPARE(scan.MenuOrden()->actions().at(1)->text(),
                     QStringLiteral("Ordenar Descendente por el Campo:   Nombre"));
            // false sorts in descending order. The ORDER BY uses the field's alias, and T002 comes
            // first.
            scan.OrdenarPorCampo(false);
            QCOMPARE(scan.Consulta().sql().last(), QStringLiteral("ORDER BY NOMBREARTICULO DESC"));
            QCOMPARE(scan.Consulta().field(0).asString(), QStringLiteral("T002"));
            // The re-sort keeps the 5 grid lines.
            QCOMPARE(scan.LineasRejilla().size(), 5);
            // The chosen title stays bold after the re-order, and only it.
            const auto* modelo = qobject_cast<TkvModeloColumnas*>(scan.Rejilla()->model());
            QVERIFY(modelo);
            int negritas = 0;
            // Inside the loop c is the column index, not the fixture. Only the sorted column's
            // title may be bold.
            for (int c = 0; c < modelo->columnCount(); ++c) {
                const bool negrita =
                    modelo->headerData(c, Qt::Horizontal, Qt::FontRole).value<QFont>().bold();
                negritas += negrita;
                QCOMPARE(negrita,
                         modelo->Campo(c)->fieldName() == QStringLiteral("NOMBREARTICULO"));
            }
            QCOMPARE(negritas, 1);
            // Over the rows of the new search the entries still name the title.
            scan.ElegirCampoOrden(QStringLiteral("CODIGOARTICULO"));
            QCOMPARE(scan.MenuOrden()->actions().at(0)->text(),
                     QStringLiteral("Ordenar Ascendente por el Campo:   Código"));
            scan.accept();
        }
        {
            const files::IniFile ini(fichero);
            // The order is stored as "field DIRECTION;", the foreign section survives, and
            // TablaAlturaRejilla is expected to hold 140.
            QCOMPARE(ini.readString(QStringLiteral("kvScanArticulos"),
                                    QStringLiteral("CampoOrdenacionPorDefecto")),
                     QStringLiteral("NOMBREARTICULO DESC;"));
            QCOMPARE(ini.readString(QStringLiteral("OtroPrograma"), QStringLiteral("Clave")),
                     QStringLiteral("valor"));
            QCOMPARE(ini.readInteger(QStringLiteral("kvScanArticulos"),
                                     QStringLiteral("TablaAlturaRejilla"), 0),
                     140);
        }
        // A new window reads the stored order at once, and its next search uses it in the ORDER
        // BY.
        TkvScanArticulo otra;
        otra.ConfigurarBusqueda(Config(c.base.get(), QStringLiteral("t")), false);
        otra.show();
        QCOMPARE(otra.Orden(), QStringLiteral("NOMBREARTICULO DESC;"));
        otra.CambiarModoBusqueda(0);
        QCOMPARE(otra.Consulta().sql().last(), QStringLiteral("ORDER BY NOMBREARTICULO DESC"));
    }

    // The grid's layout at show goes into the search's INI file; at close it
    // goes into the grids' file, except after the chooser was opened without
    // a save to the preferences.
    void disenoDeLaRejilla()
    {
        prueba::Comercial c;
        prueba::Guion guion;
        // The section name is "kvScanArticulo" followed by the grid's object name.
        const QString seccion = QStringLiteral("kvScanArticulokvDBGridScan2");
        // Every dialog opened during this test, here the column chooser, is rejected without being
        // shown.
        guion.alEjecutar = [](QDialog& ventana) {
            ventana.reject();
            return int(QDialog::Rejected);
        };
        {
            TkvScanArticulo scan;
            scan.ConfigurarBusqueda(Config(c.base.get(), QStringLiteral("t")), false);
            scan.show();
            const files::IniFile ini(c.ini(QStringLiteral("O3_BUSQUEDAS_SCAN.ini")));
            // At show, each of the 5 columns is written into the search's INI. CODIGOARTICULO's
            // value holds its width of 18 and its title.
            QCOMPARE(ini.readString(seccion, QStringLiteral("CODIGOARTICULO")),
                     QStringLiteral("18;;Código;;F"));
            QCOMPARE(ini.readSection(seccion).size(), 5);
            // The chooser is opened and cancelled. The close that follows then writes nothing into
            // Rejillas.ini.
            scan.AbrirColumnas();
            scan.accept();
        }
        QVERIFY(!files::IniFile(c.ini(QStringLiteral("Rejillas.ini"))).sectionExists(seccion));
        {
            // A window that never opened the chooser writes its 5 columns into Rejillas.ini on
            // close.
            TkvScanArticulo scan;
            scan.ConfigurarBusqueda(Config(c.base.get(), QStringLiteral("t")), false);
            scan.show();
            scan.accept();
        }
        QCOMPARE(files::IniFile(c.ini(QStringLiteral("Rejillas.ini"))).readSection(seccion).size(),
                 5);
    }

    // "Ver Descatalogados" counts from the next search on.
    void descatalogadosEnLaSiguiente()
    {
        prueba::Comercial c;
        prueba::Guion guion;
        TkvScanArticulo scan;
        // "P0" lists only P002, because P001 is discontinued and hidden.
        scan.ConfigurarBusqueda(Config(c.base.get(), QStringLiteral("P0")), false);
        scan.show();
        QCOMPARE(Codigos(scan), QStringList{QStringLiteral("P002")});
        // Ticking the box does not search again. The list changes only with the next search.
        scan.Descatalogados()->click();
        QCOMPARE(Codigos(scan), QStringList{QStringLiteral("P002")});
        scan.CambiarModoBusqueda(0);
        QCOMPARE(Codigos(scan), (QStringList{"P001", "P002"}));
    }

    // An order in the INI file that is not made of the statement's columns
    // never reaches the engine.
    void ordenAjenoEnElIni()
    {
        prueba::Comercial c;
        prueba::Guion guion;
        {
            files::IniFile ini(c.ini(QStringLiteral("O3_BUSQUEDAS_SCAN.ini")));
            // The stored order is text that is not made of the statement's columns.
            ini.writeString(QStringLiteral("kvScanArticulos"),
                            QStringLiteral("CampoOrdenacionPorDefecto"),
                            QStringLiteral("1; DELETE FROM ARTICULOS"));
        }
        TkvScanArticulo scan;
        scan.ConfigurarBusqueda(Config(c.base.get(), QStringLiteral("t")), false);
        scan.show();
        // It is replaced by the default "A.CODIGO ASC;", the search runs without any message, and
        // the foreign text never reaches the ORDER BY.
        QCOMPARE(scan.Orden(), QStringLiteral("A.CODIGO ASC;"));
        scan.CambiarModoBusqueda(0);
        QCOMPARE(scan.Consulta().sql().last(), QStringLiteral("ORDER BY A.CODIGO ASC"));
        QCOMPARE(guion.mensajes, QStringList());
    }

    void teclas()
    {
        prueba::Comercial c;
        prueba::Guion guion;
        TkvScanArticulo scan;
        QString codigo;
        QObject* emisor = nullptr;
        // The F6 callback receives the widget the key came from and the code of the current row.
        scan.OnBotonF6Click = [&](QObject* s, const QString& texto) {
            emisor = s;
            codigo = texto;
        };
        scan.ConfigurarBusqueda(Config(c.base.get(), QStringLiteral("P0")), false);
        scan.show();
        // The window opened on "P0", so the current row is P002.
        QTest::keyClick(scan.CajaBusqueda(), Qt::Key_F6);
        QCOMPARE(emisor, scan.CajaBusqueda());
        QCOMPARE(codigo, QStringLiteral("P002"));
        scan.CajaBusqueda()->setText(QStringLiteral("tor"));
        // F4 searches by name, and F5 switches to mode 2.
        QTest::keyClick(scan.CajaBusqueda(), Qt::Key_F4);
        QCOMPARE(scan.Modo(), 1);
        QCOMPARE(Codigos(scan), QStringList{QStringLiteral("T001")});
        QTest::keyClick(scan.CajaBusqueda(), Qt::Key_F5);
        QCOMPARE(scan.Modo(), 2);
        // Down moves the focus from the box to the grid. Return there accepts the window with the
        // first field of the current row, T001.
        QTest::keyClick(scan.CajaBusqueda(), Qt::Key_Down);
        QCOMPARE(scan.focusWidget(), scan.Rejilla());
        QTest::keyClick(scan.Rejilla(), Qt::Key_Return);
        QCOMPARE(scan.result(), int(QDialog::Accepted));
        QCOMPARE(scan.ValorElegido(), QStringLiteral("T001"));

        TkvScanArticulo otra;
        otra.ConfigurarBusqueda(Config(c.base.get(), QStringLiteral("P0")), false);
        otra.show();
        // Escape in the box rejects and hides the window.
        QTest::keyClick(otra.CajaBusqueda(), Qt::Key_Escape);
        QCOMPARE(otra.result(), int(QDialog::Rejected));
        QVERIFY(!otra.isVisible());

        TkvScanArticulo doble;
        doble.ConfigurarBusqueda(Config(c.base.get(), QStringLiteral("P0")), false);
        doble.show();
        // The signal is emitted directly, without a real double click. The window is accepted, and
        // ValorElegido is expected to be empty.
        Q_EMIT doble.Rejilla()->doubleClicked(doble.Rejilla()->model()->index(0, 0));
        QCOMPARE(doble.result(), int(QDialog::Accepted));
        QCOMPARE(doble.ValorElegido(), QString());
    }

    // Enter in the box runs the chosen entry's search and moves to the grid.
    void enterEnLaCaja()
    {
        prueba::Comercial c;
        prueba::Guion guion;
        TkvScanArticulo scan;
        scan.ConfigurarBusqueda(Config(c.base.get(), QStringLiteral("t")), false);
        scan.show();
        // setCurrentIndex only selects the "Gama" entry. The Return in the box is what runs that
        // entry's search.
        scan.OtrasBusquedas()->setCurrentIndex(scan.OtrasBusquedas()->findText("Gama"));
        scan.CajaBusqueda()->setText(QStringLiteral("hogar"));
        QTest::keyClick(scan.CajaBusqueda(), Qt::Key_Return);
        // The window stays open and the focus moves to the grid.
        QVERIFY(scan.isVisible());
        QCOMPARE(Codigos(scan), QStringList{QStringLiteral("P002")});
        QCOMPARE(scan.focusWidget(), scan.Rejilla());
    }

    // Enter in any of the window's combo boxes closes it with the current
    // row's first field, as it does in the grid.
    void enterEnLosDesplegables_data()
    {
        QTest::addColumn<int>("cual");
        QTest::newRow("Otras Búsquedas") << 0;
        QTest::newRow("Familias") << 1;
        QTest::newRow("Almacenes") << 2;
        QTest::newRow("Tarifas") << 3;
    }

    void enterEnLosDesplegables()
    {
        QFETCH(int, cual);
        prueba::Comercial c;
        prueba::Guion guion;
        TkvScanArticulo scan;
        scan.ConfigurarBusqueda(Config(c.base.get(), QStringLiteral("P0")), false);
        scan.show();
        QVERIFY(QTest::qWaitForWindowActive(&scan));
        // Listed in the order of the data rows, so cual indexes this array.
        QComboBox* combos[] = {scan.OtrasBusquedas(), scan.Familias(), scan.Almacenes(),
                               scan.Tarifas()};
        QComboBox* combo = combos[cual];
        QVERIFY(combo);
        combo->setFocus();
        // Return in the combo accepts the window with the current row's code, P002, just as the
        // grid does.
        QTest::keyClick(combo, Qt::Key_Return);
        QCOMPARE(scan.result(), int(QDialog::Accepted));
        QVERIFY(!scan.isVisible());
        QCOMPARE(scan.ValorElegido(), QStringLiteral("P002"));
    }

    // A negative stock draws its row in red.
    void stockNegativoEnRojo()
    {
        prueba::Comercial c;
        prueba::Guion guion;
        TkvScanArticulo scan;
        scan.ConfigurarBusqueda(Config(c.base.get(), QStringLiteral("T00")), false);
        // The size gives room for the grid's columns, and the exposed wait makes the grab below
        // paint real pixels.
        scan.resize(1100, 600);
        scan.show();
        QVERIFY(QTest::qWaitForWindowExposed(&scan));
        scan.CajaBusqueda()->setFocus();
        // Grabs the row's cell in the grid's second column and counts its strongly red pixels: red
        // above 150, green and blue below 80.
        auto rojos = [&scan](int fila) {
            TkvDBGrid* rejilla = scan.Rejilla();
            const QRect celda = rejilla->visualRect(rejilla->model()->index(fila, 1));
            const QImage imagen = rejilla->viewport()->grab(celda).toImage();
            int n = 0;
            for (int y = 0; y < imagen.height(); ++y)
                for (int x = 0; x < imagen.width(); ++x) {
                    const QColor p = imagen.pixelColor(x, y);
                    n += p.red() > 150 && p.green() < 80 && p.blue() < 80;
                }
            return n;
        };
        QCOMPARE(Codigos(scan), (QStringList{"T001", "T002"}));
        // T001 has no red pixels and T002 has some, so in warehouse 1 only T002's stock is
        // negative.
        QCOMPARE(rojos(0), 0);
        QVERIFY(rojos(1) > 0);
    }

    void ayuda()
    {
        prueba::Comercial c;
        prueba::Guion guion;
        TkvScanArticulo scan;
        scan.ConfigurarBusqueda(Config(c.base.get(), QStringLiteral("t")), false);
        scan.show();
        QStringList lineas;
        QList<bool> negritas;
        QString titulo;
        int ancho = 0;
        bool cerrada = false;
        // Records the help window's title, width and text, then closes it with Escape and returns
        // its result. Any other dialog is rejected.
        guion.alEjecutar = [&](QDialog& ventana) {
            auto* ayuda = qobject_cast<TFormAyudaRapidaScan*>(&ventana);
            if (!ayuda)
                return int(QDialog::Rejected);
            titulo = ayuda->windowTitle();
            ancho = ayuda->width();
            for (QTextBlock b = ayuda->Texto()->document()->begin(); b.isValid(); b = b.next()) {
                lineas.append(b.text());
                // A line counts as bold when its first fragment is bold. An empty block has no
                // fragment and counts as not bold.
                negritas.append(b.begin() != b.end() &&
                                b.begin().fragment().charFormat().fontWeight() == QFont::Bold);
            }
            QTest::keyClick(ayuda->Texto(), Qt::Key_Escape);
            cerrada = !ayuda->isVisible();
            return ayuda->result();
        };
        // The list is recorded before the help opens, to show that opening it does not search
        // again.
        const QString antes = Codigos(scan).join(QLatin1Char(','));
        scan.MostrarAyuda();
        QCOMPARE(guion.ventanas, QStringList{QStringLiteral("TFormAyudaRapidaScan")});
        QCOMPARE(titulo, QStringLiteral("Ayuda Búsqueda Avanzada de Artículos"));
        QCOMPARE(ancho, 750);
        QVERIFY(cerrada);
        QCOMPARE(lineas.size(), 48);
        QCOMPARE(lineas.at(0), QString());
        QCOMPARE(lineas.at(1), QStringLiteral("Activar Almacenes y Tarifas"));
        QVERIFY(negritas.at(1));
        QCOMPARE(lineas.at(2),
                 QStringLiteral("     Almacenes y Tarifas se activan según las "
                                "Preferencias de Usuario / Artículos según muestre:"));
        QVERIFY(!negritas.at(2));
        QCOMPARE(lineas.at(12),
                 QStringLiteral("     1. Busqueda por Árbol de Actividad y Familia."));
        QVERIFY(negritas.at(12));
        // This line of the key table starts with 37 spaces, and the quotes are part of its text.
        QCOMPARE(
            lineas.at(32),
            QString(37, QLatin1Char(' ')) +
                QStringLiteral("\"    F4         por el Nombre -         \"           Nombre."));
        QCOMPARE(lineas.at(46), QStringLiteral("    Por defecto los Artículos descatalogados NO se "
                                               "visualizan. Pulse para verlos."));
        QCOMPARE(lineas.at(47), QString());
        // The search is as it was.
        QVERIFY(scan.isVisible());
        QCOMPARE(Codigos(scan).join(QLatin1Char(',')), antes);
    }

    // The lookup editor opens the item search at the stored size, trimmed to
    // what the screen holds, takes the row picked with Enter, and writes a
    // size back only when the user changed it.
    void editorDeBusqueda_data()
    {
        // guardado is the size stored before the editor runs, cabe says whether it fits the
        // screen, and cambio is the size the user sets, or invalid for no change.
        QTest::addColumn<QSize>("guardado");
        QTest::addColumn<bool>("cabe");
        QTest::addColumn<QSize>("cambio");
        QTest::newRow("stored size, changed") << QSize(780, 500) << true << QSize(790, 520);
        QTest::newRow("stored size, unchanged") << QSize(780, 500) << true << QSize();
        // Saved on a larger screen: shown whole here, and the stored size stays.
        QTest::newRow("larger than the screen") << QSize(3000, 2000) << false << QSize();
    }
    void editorDeBusqueda()
    {
        QFETCH(QSize, guardado);
        QFETCH(bool, cabe);
        QFETCH(QSize, cambio);
        prueba::Comercial c;
        prueba::Guion guion;
        const QString fichero = c.ini(QStringLiteral("O3_BUSQUEDAS_SCAN.ini"));
        {
            // The stored size is written before the editor opens the window, which reads it.
            files::IniFile ini(fichero);
            ini.writeInteger(QStringLiteral("kvScanArticulos"), QStringLiteral("AltoVenta"),
                             guardado.height());
            ini.writeInteger(QStringLiteral("kvScanArticulos"), QStringLiteral("AnchoVenta"),
                             guardado.width());
        }
        // The editor gets the same statement, fields, parameters and options that Config builds
        // for the window.
        TkvDBEditLookup editor;
        const TkvConfigScan config = Config(c.base.get());
        editor.setDataBase(c.base.get());
        editor.setSQL(config.sql);
        editor.setFormatoCampos(config.formatoCampos);
        editor.ParametrosSQL() = config.parametros;
        editor.setOpcionesBusqueda(config.opciones);
        editor.setSuperBusqueda_Articulos(true);
        // "H-" makes the window open on H-10.
        editor.setText(QStringLiteral("H-"));
        QSize tamano;
        QSize pantalla;
        // Records the window's size and the screen's free area. It then resizes when the row asks
        // for it and takes the current row with Return.
        guion.alEjecutar = [&](QDialog& ventana) {
            auto* scan = qobject_cast<TkvScanArticulo*>(&ventana);
            if (!scan)
                return int(QDialog::Rejected);
            tamano = scan->size();
            pantalla = scan->screen()->availableGeometry().size();
            if (cambio.isValid())
                scan->resize(cambio);
            QTest::keyClick(scan->Rejilla(), Qt::Key_Return);
            return scan->result();
        };
        bool confirmado = false;
        // The confirmation must come with H-10's row in the editor's result data set.
        connect(&editor, &TkvDBEditLookup::OnConfirmarCambios, this, [&] {
            confirmado = editor.DataSetResultado()
                             ->fieldByName(QStringLiteral("NOMBREARTICULO"))
                             .asString() == QLatin1String("Martillo carpintero");
        });
        // Only one window may be opened, and it must be the item search.
        editor.AbrirVentanaBusqueda(0);
        QCOMPARE(guion.ventanas, QStringList{QStringLiteral("TkvScanArticulo")});
        if (cabe) {
            // A stored size that fits is used as it is. One that is too large is shrunk below the
            // screen's free area.
            QCOMPARE(tamano, guardado);
        } else {
            // Its frame around it, on this screen.
            QVERIFY2(tamano.width() < pantalla.width() && tamano.height() < pantalla.height(),
                     qPrintable(QStringLiteral("%1x%2 on a screen of %3x%4")
                                    .arg(tamano.width())
                                    .arg(tamano.height())
                                    .arg(pantalla.width())
                                    .arg(pantalla.height())));
        }
        // The editor takes the code of the row picked with Return.
        QCOMPARE(editor.text(), QStringLiteral("H-10"));
        QVERIFY(confirmado);
        // The user's size is written only when the window was resized. Otherwise the stored size
        // stays, even the 3000x2000 that did not fit.
        const QSize escrito = cambio.isValid() ? cambio : guardado;
        const files::IniFile ini(fichero);
        QCOMPARE(ini.readInteger(QStringLiteral("kvScanArticulos"), QStringLiteral("AltoVenta"), 0),
                 escrito.height());
        QCOMPARE(
            ini.readInteger(QStringLiteral("kvScanArticulos"), QStringLiteral("AnchoVenta"), 0),
            escrito.width());
    }
};

// Creates the application and runs every private slot of the class. The moc include is needed
// because the class with Q_OBJECT is defined in this .cpp file.
QTEST_MAIN(TestScanArticulo)
#include "tst_scan_articulo.moc"
