// The lookups' search windows on a real X display with a window manager,
// opened and worked with real keys and clicks while each modal window runs its
// own exec(): the small window of a filled box lists every row and stands on
// the text; the entry sheet's large windows filter by what is searched; the
// sort menu names the column by its title.

#include "AyudasPantalla.h"
#include "EntornoConfiguracion.h"

#include <GuionUsuario.h>
#include <PantallaX.h>
#include <QAbstractItemModel>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <cstdio>
#include <documents/EntradaDocumentos.h>
#include <kvBoton.h>
#include <kvDBGrid.h>
#include <kvScan.h>
#include <memory>
#include <startup/AplicacionLegajario.h>

using prueba::EsperarModal;
using prueba::GuionUsuario;
using prueba::PantallaX;

// Checks the program's search windows by driving them as a user would. Each test starts a
// GuionUsuario script and then calls the code that runs a modal window. The script waits for that
// window, reads its list, menu and counter through enVentanas, clicks, types and presses keys, and
// closes it. The values it reads go into locals captured by reference, and QCOMPARE runs on them
// only after Esperar shows the script ended with no failed check. The fixture e_ prepares and
// clears the data around each test, and registering TBusquedaCuenta as a metatype lets it be a
// data column.
Q_DECLARE_METATYPE(TBusquedaCuenta)

namespace {

// Builds a QString from a UTF-8 literal; used here for names, field keys and the expected menu
// texts.
QString F(const char* texto)
{
    return QString::fromUtf8(texto);
}

// What the window's list shows, top to bottom, and the code it stands on.
struct Lista
{
    // First column of each row, in the model's order, taken after every pending row has been
    // fetched.
    QStringList codigos;
    // First field of the query's current row; stays empty when the query is inactive or has no
    // rows.
    QString actual;
};

// Loads the whole result before reading, so a lazily filled model does not cut the list short. For
// example, over the three years it returns the three codes in the grid's order, plus the code
// under the query's cursor.
Lista LeerLista(TkvScan& scan)
{
    Lista l;
    QAbstractItemModel* modelo = scan.Rejilla()->model();
    // canFetchMore with an invalid index asks about top-level rows; looping until it answers false
    // loads them all.
    while (modelo->canFetchMore({}))
        modelo->fetchMore({});
    for (int fila = 0; fila < modelo->rowCount(); ++fila)
        l.codigos << modelo->index(fila, 0).data().toString();
    // Checking isActive and isEmpty first keeps field(0) off a closed or empty result.
    if (scan.Consulta().isActive() && !scan.Consulta().isEmpty())
        l.actual = scan.Consulta().field(0).asString();
    return l;
}

} // namespace

class TestPantallaBusquedas : public QObject
{
    Q_OBJECT

public:
    explicit TestPantallaBusquedas(const PantallaX& pantalla) : pantalla_(pantalla) {}

private Q_SLOTS:
    void initTestCase()
    {
        // Process setup runs once for the whole suite, before the fixture starts.
        prueba::PrepararProceso();
        e_.Iniciar();
    }
    // Every test function and every data row is wrapped by Preparar here and Limpiar in cleanup.
    void init() { e_.Preparar(); }
    void cleanup()
    {
        // The screenshot is taken before Limpiar runs, so it shows the screen as it stood when the
        // check failed.
        if (QTest::currentTestFailed())
            qInfo("screen: %s", qPrintable(captura("fallo")));
        e_.Limpiar();
    }
    void cleanupTestCase() { e_.Terminar(); }

    void preferenciaListaTodoYOrdenaPorTitulo();
    void fichaBuscaEnVentanaGrande_data();
    void fichaBuscaEnVentanaGrande();

private:
    QString captura(const char* nombre) const;
    // The script's end: every check it made, and none left running.
    static void Esperar(GuionUsuario& usuario);
    // Clicks into the window's search box and types there.
    static void TeclearEnCaja(GuionUsuario& u, const QPointer<TkvScan>& scan, const QString& texto);

    // Reference to the display given by main, so the display must outlive this object.
    const PantallaX& pantalla_;
    prueba::EntornoConfiguracion e_;
};

// Saves a PNG in a folder next to the test binary, named function[-row]-name, with spaces in the
// row tag turned into underscores. For example, row "clientes" with "F2" gives
// fichaBuscaEnVentanaGrande-clientes-F2.png. It returns that path, or an empty string when the
// capture fails.
QString TestPantallaBusquedas::captura(const char* nombre) const
{
    const QString carpeta =
        QCoreApplication::applicationDirPath() + QStringLiteral("/tst_pantalla_busquedas-capturas");
    QDir().mkpath(carpeta);
    QString fila = QLatin1String(QTest::currentDataTag());
    fila.replace(QLatin1Char(' '), QLatin1Char('_'));
    const QString ruta = carpeta + QStringLiteral("/%1%2-%3.png")
                                       .arg(QLatin1String(QTest::currentTestFunction()),
                                            fila.isEmpty() ? QString() : QLatin1Char('-') + fila,
                                            QLatin1String(nombre));
    return pantalla_.capturar(ruta) ? ruta : QString();
}

void TestPantallaBusquedas::Esperar(GuionUsuario& usuario)
{
    // A failed QVERIFY2 returns from this function, so the second check only runs once the script
    // has ended.
    QVERIFY2(usuario.esperar(), "the user's script is still running");
    QVERIFY2(usuario.fallo().isEmpty(), qPrintable(usuario.fallo()));
}

void TestPantallaBusquedas::TeclearEnCaja(GuionUsuario& u, const QPointer<TkvScan>& scan,
                                          const QString& texto)
{
    // The script waits for focus before typing, so the keys reach the box. It then waits until the
    // box holds exactly the text, so callers read the list only after the last key has landed.
    // Each lambda tests the QPointer first, in case the window has already closed.
    u.clic(u.enVentanas([scan] { return QPointer<QWidget>(scan->CajaBusqueda()); }));
    u.esperarQue([scan] { return scan && scan->CajaBusqueda()->hasFocus(); },
                 QStringLiteral("the search box focused"));
    u.teclear(texto);
    u.esperarQue([scan, texto] { return scan && scan->CajaBusqueda()->text() == texto; },
                 QStringLiteral("the text in the search box"));
}

// The filing preferences' subfolder box holds "2024": F2 opens the small
// window on all three years of the container, standing on 2024, without the
// other searches; a click on the column's title offers to sort by "SubCarpeta".
void TestPantallaBusquedas::preferenciaListaTodoYOrdenaPorTitulo()
{
    // Three lines are inserted as 2023, 2025, 2024, in neither ascending nor descending order, so
    // the expected list reflects the window's own ordering.
    e_.CrearTipo(7, F("COMPRAS"));
    e_.CrearLinea(31, 7, F("PEDIDOS"), F("2023"));
    e_.CrearLinea(32, 7, F("PEDIDOS"), F("2025"));
    e_.CrearLinea(33, 7, F("PEDIDOS"), F("2024"));
    e_.CrearFila(5, {{F("CPE_NOMBRE"), F("COMPRAS")},
                     {F("CPE_ID_TIPOSDOCUMENTOS"), 7},
                     {F("CPE_CARPETACONTENEDORA"), F("PEDIDOS")},
                     {F("CPE_SUBCARPETA"), F("2024")},
                     {F("CPE_ID_LINEASTIPODOCUMENTOS"), 33}});

    Lista lista;
    // Starts as true, so a script that never reaches the read fails the !otrasVisibles check.
    bool otrasVisibles = true;
    QStringList orden;
    GuionUsuario usuario(pantalla_);
    usuario.iniciar([&](GuionUsuario& u) {
        const QPointer<TFormConfiguracion> ventana =
            EsperarModal<TFormConfiguracion>(u, QStringLiteral("the filing preferences"));
        QPointer<TkvDBEditLookup> caja = u.enVentanas([ventana] {
            // Switches to the purchases tab first, so the editor is on screen where a real click
            // can reach it.
            ventana->PageControlConfiguracion->setCurrentWidget(ventana->TabSheetCompras);
            return QPointer<TkvDBEditLookup>(ventana->EditorSubcarpeta(QStringLiteral("CPE")));
        });
        u.comprobar(u.enVentanas([caja] { return caja ? caja->text() : QString(); }) ==
                        QLatin1String("2024"),
                    QStringLiteral("the subfolder box holds 2024"));
        u.clic(QPointer<QWidget>(caja.data()));
        u.esperarQue([caja] { return caja && caja->hasFocus(); },
                     QStringLiteral("the subfolder box focused"));
        // F2 is pressed with the subfolder box focused.
        u.teclas({QStringLiteral("F2")});
        const QPointer<TkvScan> scan =
            EsperarModal<TkvScan>(u, QStringLiteral("the search window"));
        lista = u.enVentanas([scan] { return LeerLista(*scan); });
        otrasVisibles = u.enVentanas([scan] { return scan->OtrasBusquedas()->isVisible(); });
        captura("F2");

        // Centre of the first header section in global coordinates, so the click lands on the
        // title as a user's would. sectionViewportPosition accounts for horizontal scrolling.
        const QPoint titulo = u.enVentanas([scan] {
            QHeaderView* cabecera = scan->Rejilla()->horizontalHeader();
            return cabecera->mapToGlobal(
                QPoint(cabecera->sectionViewportPosition(0) + cabecera->sectionSize(0) / 2,
                       cabecera->height() / 2));
        });
        u.clicEn(titulo);
        u.esperarQue([scan] { return scan && scan->MenuOrden()->isVisible(); },
                     QStringLiteral("the sort menu"));
        orden = u.enVentanas([scan] {
            QStringList textos;
            for (const QAction* a : scan->MenuOrden()->actions())
                textos << a->text();
            return textos;
        });
        captura("orden");
        // The first Escape closes only the menu and the second closes the search window; each is
        // awaited before the next key.
        u.teclas({QStringLiteral("Escape")});
        u.esperarQue([scan] { return scan && !scan->MenuOrden()->isVisible(); },
                     QStringLiteral("the sort menu closed"));
        u.teclas({QStringLiteral("Escape")});
        u.esperarQue([] { return !qobject_cast<TkvScan*>(QApplication::activeModalWidget()); },
                     QStringLiteral("the search window closed"));
        // Cancelling the preferences ends the modal run that Ejecutar is blocked in.
        u.enVentanas([ventana] { ventana->BotonCancelar->click(); });
    });
    // Blocks while the preferences window runs, and the script started above drives it meanwhile.
    TFormConfiguracion::Ejecutar();
    Esperar(usuario);
    // QVERIFY inside Esperar only leaves Esperar, so the test checks for failure itself before
    // comparing possibly partial values.
    if (QTest::currentTestFailed())
        return;
    // The grid lists the years newest first and stands on the stored 2024.
    QCOMPARE(lista.codigos, (QStringList{"2025", "2024", "2023"}));
    QCOMPARE(lista.actual, QStringLiteral("2024"));
    QVERIFY(!otrasVisibles);
    QCOMPARE(orden, (QStringList{F("Ordenar Ascendente por el Campo:   SubCarpeta"),
                                 F("Ordenar Descendente por el Campo:   SubCarpeta")}));
}

void TestPantallaBusquedas::fichaBuscaEnVentanaGrande_data()
{
    QTest::addColumn<TBusquedaCuenta>("busqueda");
    QTest::addColumn<QString>("item");
    QTest::addColumn<QString>("tecleado");
    QTest::addColumn<QStringList>("trasTeclear"); // with autoscan switched on
    QTest::addColumn<QString>("actual");
    QTest::addColumn<QStringList>("trasF2");

    // Autoscan searches again from the fifth character typed.
    QTest::newRow("clientes") << TBusquedaCuenta::Clientes << F("Ovalo3 SQL  -  Buscar Clientes")
                              << "000002" << QStringList{"000002"} << "000002"
                              << QStringList{"000002"};
    // The typed six-digit code is the only row both after typing and after F2.
    QTest::newRow("proveedores") << TBusquedaCuenta::Proveedores
                                 << F("Ovalo3 SQL  -  Buscar Proveedores") << "400001"
                                 << QStringList{"400001"} << "400001" << QStringList{"400001"};
    // Over the accounts typing only stands on the text; F2 searches.
    QTest::newRow("cuentas") << TBusquedaCuenta::Cuentas
                             << F("Regla2 SQL  -  Buscar Clientes/Proveedores") << "43000"
                             << QStringList{"4000001", "4300001", "4300002", "5720001"} << "4300001"
                             << QStringList{"4300001", "4300002"};
}

// The entry sheet's search menu, clicked: each search opens the large window
// with its other searches; with autoscan on, the customers and suppliers search
// again while typing, the accounts wait for F2; F2 lists what matches.
void TestPantallaBusquedas::fichaBuscaEnVentanaGrande()
{
    QFETCH(TBusquedaCuenta, busqueda);
    QFETCH(QString, item);
    QFETCH(QString, tecleado);
    QFETCH(QStringList, trasTeclear);
    QFETCH(QString, actual);
    QFETCH(QStringList, trasF2);

    // Accounts run as program R on the accounting base; customers and suppliers run as O on the
    // commercial base, with company 1 located.
    const bool contable = busqueda == TBusquedaCuenta::Cuentas;
    // Undoes init's Preparar so the session and module can be rebuilt for this row's program.
    e_.Limpiar();
    ReiniciarSesion();
    Sesion().NombreUsuario = QStringLiteral("ana");
    Sesion().ProgramaOrigen = contable ? QStringLiteral("R") : QStringLiteral("O");
    Sesion().IdEmpresaAdministrador = 1;
    Sesion().IdEmpresaPrograma = 1;
    e_.presentador = std::make_unique<TPresentadorPrueba>();
    e_.modulo = std::make_unique<prueba::ModuloArchivo>(
        e_.entorno->modulo, contable ? e_.entorno->contabilidad : e_.entorno->comercial,
        e_.entorno->administracion);
    if (!contable) {
        e_.datos().tEmpresas->open();
        QVERIFY(e_.datos().tEmpresas->locate(F("IDEMPRESAS"), 1));
    }
    // The line's folder lives in a temporary directory that is removed when the function returns.
    QTemporaryDir archivo;
    QVERIFY(archivo.isValid());
    prueba::CrearLinea(e_.datos(), e_.base(), archivo.filePath(QStringLiteral("archivo")));
    TFichaEntradaVentana ficha(e_.datos());
    prueba::AbrirDocumentos(e_.datos());

    bool grande = false;
    Lista tecleada, buscada;
    QString contador;
    GuionUsuario usuario(pantalla_);
    usuario.iniciar([&](GuionUsuario& u) {
        const QPointer<TFormEntradaDocumentos> hoja =
            EsperarModal<TFormEntradaDocumentos>(u, QStringLiteral("the entry sheet"));
        u.clic(u.enVentanas([hoja] { return QPointer<QWidget>(hoja->kvBotonBusqueda); }));
        u.esperarQue([hoja] { return hoja && hoja->PopupMenuBusqueda->isVisible(); },
                     QStringLiteral("the search menu"));
        const QPoint punto = u.enVentanas([hoja, item] {
            QMenu* menu = hoja->PopupMenuBusqueda;
            for (QAction* a : menu->actions())
                if (a->text() == item)
                    return menu->mapToGlobal(menu->actionGeometry(a).center());
            return QPoint(-1, -1);
        });
        u.comprobar(punto.x() >= 0, QStringLiteral("the menu item"));
        u.clicEn(punto);
        const QPointer<TkvScan> scan =
            EsperarModal<TkvScan>(u, QStringLiteral("the search window"));
        grande = u.enVentanas([scan] { return scan->OtrasBusquedas()->isVisible(); });
        // Clicking DesactivarAutoscan must leave AutoScan() true before typing starts.
        u.clic(u.enVentanas([scan] { return QPointer<QWidget>(scan->DesactivarAutoscan()); }));
        u.esperarQue([scan] { return scan && scan->AutoScan(); }, QStringLiteral("autoscan on"));
        TeclearEnCaja(u, scan, tecleado);
        // Read right after the last key, this is the list autoscan left. For the six-digit codes
        // it is one row; for 43000 it is all four accounts, with the cursor on 4300001.
        tecleada = u.enVentanas([scan] { return LeerLista(*scan); });
        u.teclas({QStringLiteral("F2")});
        // Waits for the list to match rather than reading at once, since the search started by F2
        // may still be running when the key returns.
        u.esperarQue([scan, trasF2] { return scan && LeerLista(*scan).codigos == trasF2; },
                     QStringLiteral("the list after F2"));
        buscada = u.enVentanas([scan] { return LeerLista(*scan); });
        contador = u.enVentanas([scan] { return scan->TextoContador(); });
        captura("F2");
        u.teclas({QStringLiteral("Escape")});
        u.esperarQue([] { return !qobject_cast<TkvScan*>(QApplication::activeModalWidget()); },
                     QStringLiteral("the search window closed"));
        u.enVentanas([hoja] { hoja->reject(); });
    });
    // Nothing else runs between the script's start and Esperar, so the entry sheet the script
    // waits for is brought up by this insert.
    e_.datos().tDocumentos->insert();
    Esperar(usuario);
    // A record left in edit is cancelled, so the next data row starts with no pending insert.
    if (e_.datos().tDocumentos->isEditing())
        e_.datos().tDocumentos->cancel();
    if (QTest::currentTestFailed())
        return;
    QVERIFY(grande);
    QCOMPARE(tecleada.codigos, trasTeclear);
    QCOMPARE(tecleada.actual, actual);
    QCOMPARE(buscada.codigos, trasF2);
    // The counter is "Nº Reg: " followed by the row count, e.g. "Nº Reg: 2" for the accounts row.
    QCOMPARE(contador, QStringLiteral("Nº Reg: ") + QString::number(trasF2.size()));
}

// The display comes first: the suite's own windows are on it too.
int main(int argc, char** argv)
{
    return prueba::CorrerEnPantalla<TAplicacionLegajario, TestPantallaBusquedas>(argc, argv);
}

#include "tst_pantalla_busquedas.moc"
