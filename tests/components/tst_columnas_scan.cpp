// The item search's column sets: the chooser's buttons, the stored values of
// a checked set per kind, insert then update, the commit on the caller's
// connection, and the search window's own save and chooser.

#include "ComercialPrueba.h"

#include <PrevColsScan.h>
#include <QListWidget>
#include <QMenu>
#include <QTest>
#include <db/StatementHelpers.h>
#include <files/IniFile.h>
#include <kvDBGrid.h>
#include <kvScanArticulo.h>

namespace {

// Joins the lines with a CRLF after each one, the last included, so {"a","b"} gives "a\r\nb\r\n"
// and an empty list gives an empty string; this is the form the stored VALOR texts are compared
// against.
QString Lista(const QStringList& lineas)
{
    QString valor;
    for (const QString& l : lineas)
        valor += l + QStringLiteral("\r\n");
    return valor;
}

// VALOR by preference code, for one user and company.
QMap<int, QString> Guardados(db::Database& base, int usuario = 1, int empresa = 1)
{
    // Keyed by the PREFERENCIAS code, so QMap keeps keys in ascending order and a repeated code
    // keeps the row read last; defaults select user 1 of company 1.
    QMap<int, QString> valores;
    for (const QVariantList& f :
         db::rows(base,
                  QStringLiteral("SELECT PREFERENCIAS, VALOR FROM PREFERENCIASUSUARIOS WHERE "
                                 "USUARIO = :U AND EMPRESA = :E"),
                  {{QStringLiteral("U"), usuario}, {QStringLiteral("E"), empresa}}))
        valores.insert(f.value(0).toInt(), f.value(1).toString());
    return valores;
}

// Counts rows of every user and company, so a row belonging to another company is included in the
// total.
qint64 Filas(db::Database& base)
{
    return db::value(base, QStringLiteral("SELECT COUNT(*) FROM PREFERENCIASUSUARIOS"))
        .toLongLong();
}

// Sets every item in the chooser, checking it exactly when its text is among the titles; all other
// items are unchecked, so the call replaces the whole selection and titles with no matching item
// are ignored.
void Marcar(TFormPrevColsScan& elegir, const QStringList& titulos)
{
    for (int i = 0; i < elegir.Lista()->count(); ++i) {
        QListWidgetItem* e = elegir.Lista()->item(i);
        e->setCheckState(titulos.contains(e->text()) ? Qt::Checked : Qt::Unchecked);
    }
}

// Builds an article-table search whose SQL is split at each newline into four text lines; each
// formatoCampos entry reads field@width@title.
TkvConfigScan Config(db::Database* base, const QStringList& formato)
{
    TkvConfigScan c;
    c.base = base;
    c.opciones = TOpcion::Es_Tabla_Articulos;
    c.texto = QStringLiteral("t");
    c.caption = QStringLiteral("Artículos");
    c.sql = QStringLiteral("SELECT A.CODIGO AS CODIGOARTICULO,\nA.NOMBRE AS NOMBREARTICULO,\n"
                           "A.CODIGOEAN\nFROM ARTICULOS A")
                .split(QLatin1Char('\n'));
    c.formatoCampos = formato;
    return c;
}

// The same two columns that EliminarSeleccion leaves checked in the chooser.
const QStringList kFormatoEstandar = {QStringLiteral("CODIGOARTICULO@18@Código"),
                                      QStringLiteral("NOMBREARTICULO@40@Nombre")};

} // namespace

class TestColumnasScan : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        prueba::PrepararProceso();
        SALTAR_SIN_SERVIDOR();
    }

    // Grid lines are field, width, title and "F" joined by tabs; each kind owns four consecutive
    // preference codes.
    void columnasEstandar()
    {
        const QList<ColumnaEstandar>& c = ColumnasEstandar();
        QCOMPARE(c.size(), 28);
        QCOMPARE(c.at(0).lineaRejilla, QStringLiteral("CODIGOARTICULO\t18\tCódigo\tF"));
        // The stored format keeps its own title; the grid line reads as the chooser's entry.
        QCOMPARE(c.at(7).formato, QStringLiteral("IMPORTEVENTACONIVA@10@P.V.P (Iva)"));
        QCOMPARE(c.at(7).lineaRejilla, QStringLiteral("IMPORTEVENTACONIVA\t10\tP.V.P. (Iva)\tF"));
        QCOMPARE(c.at(27).origen, QStringLiteral("A.PROVEEDORHABITUAL_NOMBRE"));
        QCOMPARE(CodigosPreferencia(TipoScanArticulo::Compras), (QList<int>{74, 75, 76, 77}));
        QCOMPARE(CodigosPreferencia(TipoScanArticulo::Ficha), (QList<int>{82, 83, 84, 85}));
    }

    void botonesDelSelector()
    {
        TFormPrevColsScan elegir(QStringLiteral("Compras"));
        QCOMPARE(elegir.Lista()->count(), 28);
        // The save menu's second action carries the kind name given to the constructor.
        QCOMPARE(elegir.MenuGuardar()->actions().at(1)->text(), QStringLiteral("Compras"));
        // "OTRA" has no standard entry and checks nothing; the remaining lines, with three or four
        // tab fields, check their titles in the chooser's order.
        elegir.CargarColumnas({QStringLiteral("CODIGOEAN\t18\tEAN"),
                               QStringLiteral("OTRA\t5\tNo estándar"),
                               QStringLiteral("STOCKACTUAL1\t10\tStock1\tF")});
        QCOMPARE(elegir.TitulosMarcados(), (QStringList{"EAN", "Stock1"}));
        elegir.SeleccionarTodos();
        QCOMPARE(elegir.TitulosMarcados().size(), 28);
        // Removing the selection still leaves Código and Nombre checked.
        elegir.EliminarSeleccion();
        QCOMPARE(elegir.TitulosMarcados(), (QStringList{"Código", "Nombre"}));
        // The defaults are the set last passed to CargarColumnas.
        elegir.CargarValoresPorDefecto();
        QCOMPARE(elegir.TitulosMarcados(), (QStringList{"EAN", "Stock1"}));
        elegir.EliminarSeleccion();
        elegir.accept();
        QCOMPARE(elegir.NuevasLineas(),
                 (QStringList{"CODIGOARTICULO\t18\tCódigo\tF", "NOMBREARTICULO\t40\tNombre\tF"}));
    }

    // A checked set is stored under the codes of its kind only, in the
    // chooser's order, and committed: a connection closed without a commit
    // keeps it. The first save inserts, the next updates.
    void guardarDesdeElSelector()
    {
        // The titles are checked as EAN, Código, Marca, but they are stored in the chooser's
        // order: Código, EAN, Marca.
        prueba::Comercial c;
        prueba::Guion guion;
        TFormPrevColsScan elegir(QStringLiteral("Ventas"));
        elegir.setBase(c.base.get());
        Marcar(elegir, {QStringLiteral("EAN"), QStringLiteral("Código"), QStringLiteral("Marca")});
        elegir.GuardarEnPreferencias(false);
        QVERIFY(elegir.Guardado());
        QCOMPARE(guion.mensajes, QStringList());

        // Closing rolls back whatever was not committed.
        c.base->close();
        c.base->open();
        QMap<int, QString> v = Guardados(*c.base);
        QCOMPARE(v.keys(), (QList<int>{78, 79, 80, 81}));
        QCOMPARE(v.value(79), Lista({"Código", "EAN", "Marca"}));
        QCOMPARE(v.value(80),
                 Lista({"CODIGOARTICULO@18@Código", "CODIGOEAN@18@EAN", "NOMBREMARCA@25@Marca"}));
        QCOMPARE(v.value(81), Lista({"CA.CODIGOARTICULO", "A.CODIGOEAN", "MARCA.NOMBRE"}));
        QStringList noMostrados;
        for (const ColumnaEstandar& e : ColumnasEstandar())
            if (!QStringList{"Código", "EAN", "Marca"}.contains(e.titulo))
                noMostrados.append(e.titulo);
        // Code 78 lists every standard title that is not checked, again in the chooser's order.
        QCOMPARE(v.value(78), Lista(noMostrados));
        // Another company's row is left alone.
        QCOMPARE(Guardados(*c.base, 1, 2).value(79), QStringLiteral("Nombre"));
        // Five rows: the four Ventas codes just written plus the seeded company-2 row.
        QCOMPARE(Filas(*c.base), 5);

        // Saving the same twice is one save; a changed set updates the rows.
        elegir.GuardarEnPreferencias(false);
        QCOMPARE(Guardados(*c.base), v);
        Marcar(elegir, {QStringLiteral("Nombre")});
        // Passing true writes the set under the codes of all three kinds, 74 to 85, so the count
        // becomes 12 for this user plus the company-2 row, 13 in all; code 78 then holds the 27
        // unchecked titles.
        elegir.GuardarEnPreferencias(true);
        QCOMPARE(Filas(*c.base), 13);
        v = Guardados(*c.base);
        QCOMPARE(v.size(), 12);
        for (int codigo : {75, 79, 83})
            QCOMPARE(v.value(codigo), Lista({"Nombre"}));
        QCOMPARE(v.value(78).count(QStringLiteral("\r\n")), 27);
    }

    // The owner of a set is the one the INI file names; the chooser leaves
    // the stored company group, the search window rewrites it.
    void idsDelIni()
    {
        // Owner ids come from O3_BUSQUEDAS_SCAN.ini. The chooser saves under user 7 and company 3
        // from that file and leaves an edited group untouched. The search window writes group 4
        // back.
        prueba::Comercial c;
        prueba::Guion guion;
        {
            // The block ends the IniFile before the chooser is built.
            files::IniFile ini(c.ini(QStringLiteral("O3_BUSQUEDAS_SCAN.ini")));
            ini.writeInteger(QStringLiteral("DatosEmpresa"), QStringLiteral("IdEmpresa"), 3);
            ini.writeInteger(QStringLiteral("DatosEmpresa"), QStringLiteral("IdGrupoEmpresa"), 4);
            ini.writeInteger(QStringLiteral("DatosEmpresa"), QStringLiteral("IdUsuario"), 7);
        }
        TFormPrevColsScan elegir(QStringLiteral("Ficha"));
        elegir.setBase(c.base.get());
        Marcar(elegir, {QStringLiteral("Nombre")});
        elegir.GuardarEnPreferencias(false);
        QCOMPARE(Guardados(*c.base, 7, 3).keys(), (QList<int>{82, 83, 84, 85}));
        db::execute(*c.base, QStringLiteral("UPDATE PREFERENCIASUSUARIOS SET GRUPOEMPRESAS = 9 "
                                            "WHERE USUARIO = 7"));
        c.base->transaction().commit();
        // Once the update is committed, MIN being 9 shows that the second chooser save left the
        // group of every user-7 row as it was.
        elegir.GuardarEnPreferencias(false);
        QCOMPARE(db::value(*c.base, QStringLiteral("SELECT MIN(GRUPOEMPRESAS) FROM "
                                                   "PREFERENCIASUSUARIOS WHERE USUARIO = 7"))
                     .toInt(),
                 9);

        TkvScanArticulo scan;
        scan.ConfigurarBusqueda(Config(c.base.get(), kFormatoEstandar), true);
        scan.show();
        QCOMPARE(scan.Ids().usuario, 7);
        scan.GuardarEnPreferencias(false);
        // Given the earlier MIN of 9, a MAX of 4 means the search window's save rewrote the group
        // on every user-7 row.
        QCOMPARE(db::value(*c.base, QStringLiteral("SELECT MAX(GRUPOEMPRESAS) FROM "
                                                   "PREFERENCIASUSUARIOS WHERE USUARIO = 7"))
                     .toInt(),
                 4);
    }

    // The chooser from the search window: "Eliminar Selección" and Aceptar
    // leave Código and Nombre; Cancelar gives the grid back as it was.
    void selectorDesdeLaVentana()
    {
        prueba::Comercial c;
        prueba::Guion guion;
        // guion.alEjecutar replaces the chooser's exec. The lambda drives the dialog and returns
        // the result code, and guion.ventanas records the class of each dialog run.
        TkvScanArticulo scan;
        scan.ConfigurarBusqueda(
            Config(c.base.get(), kFormatoEstandar + QStringList{"CODIGOEAN@18@EAN"}), false);
        scan.show();
        const QStringList antes = scan.LineasRejilla();
        QCOMPARE(antes.size(), 3);
        QStringList marcadas;
        guion.alEjecutar = [&](QDialog& ventana) {
            auto* elegir = qobject_cast<TFormPrevColsScan*>(&ventana);
            // Captured before rejecting, these show the chooser opening with the grid's three
            // columns checked.
            marcadas = elegir->TitulosMarcados();
            elegir->reject();
            return int(QDialog::Rejected);
        };
        // The chooser is rejected, so the grid keeps its lines.
        scan.AbrirColumnas();
        QCOMPARE(marcadas, (QStringList{"Código", "Nombre", "EAN"}));
        QCOMPARE(scan.LineasRejilla(), antes);

        guion.alEjecutar = [&](QDialog& ventana) {
            auto* elegir = qobject_cast<TFormPrevColsScan*>(&ventana);
            elegir->EliminarSeleccion();
            elegir->accept();
            return int(QDialog::Accepted);
        };
        scan.AbrirColumnas();
        QCOMPARE(scan.LineasRejilla(),
                 (QStringList{"CODIGOARTICULO\t18\tCódigo\tF", "NOMBREARTICULO\t40\tNombre\tF"}));
        QCOMPARE(scan.TitulosElegidos(), (QStringList{"Código", "Nombre"}));
        scan.GuardarEnPreferencias(false);
        // The window's save lands under code 79, the same code the Ventas chooser used earlier.
        QCOMPARE(Guardados(*c.base).value(79), Lista({"Código", "Nombre"}));
        QCOMPARE(guion.ventanas, (QStringList{"TFormPrevColsScan", "TFormPrevColsScan"}));
    }

    // Before the chooser was confirmed the search window stores what its grid
    // shows, and with no standard column shown it stores nothing: a stored
    // set is never wiped by an empty one.
    void guardarSinConfirmar()
    {
        // First a chooser save stores Nombre and EAN. Then a window whose standard fields carry
        // titles Cod and Nom saves. It gives one message and stores nothing.
        prueba::Comercial c;
        prueba::Guion guion;
        {
            TFormPrevColsScan elegir(QStringLiteral("Ventas"));
            elegir.setBase(c.base.get());
            Marcar(elegir, {QStringLiteral("EAN"), QStringLiteral("Nombre")});
            elegir.GuardarEnPreferencias(false);
        }
        const QMap<int, QString> antes = Guardados(*c.base);
        {
            TkvScanArticulo scan;
            scan.ConfigurarBusqueda(Config(c.base.get(), {QStringLiteral("CODIGOARTICULO@18@Cod"),
                                                          QStringLiteral("NOMBREARTICULO@40@Nom")}),
                                    false);
            scan.show();
            scan.GuardarEnPreferencias(false);
            QCOMPARE(guion.mensajes.size(), 1);
            QCOMPARE(Guardados(*c.base), antes);
        }
        // With EAN first in the grid, the stored titles still follow the standard order: Código,
        // Nombre, EAN.
        TkvScanArticulo scan;
        scan.ConfigurarBusqueda(
            Config(c.base.get(), QStringList{"CODIGOEAN@18@EAN"} + kFormatoEstandar), false);
        scan.show();
        scan.GuardarEnPreferencias(false);
        QCOMPARE(Guardados(*c.base).value(79), Lista({"Código", "Nombre", "EAN"}));
    }
};

// Generates main, which runs each private slot in declaration order; the moc include is needed
// because the Q_OBJECT class is declared in this .cpp.
QTEST_MAIN(TestColumnasScan)
#include "tst_columnas_scan.moc"
