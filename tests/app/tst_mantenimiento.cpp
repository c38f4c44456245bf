// The base maintenance window through a small derived window over a test
// table: default filters of several users, applying saved filters (stored
// with table names, gone, or not a plain condition), the filter combo,
// ordering and its label, and closing with a record in edit.

#include "EntornoFiltros.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QTabWidget>
#include <QToolButton>
#include <db/MemoryDataSet.h>
#include <kvDBEdit.h>
#include <kvDBEditLookupSrc.h>
#include <kvDBGrid.h>
#include <kvDBLookupCombo.h>
#include <kvEtiquetaRecortada.h>
#include <maintenance/DialogoFiltrar.h>
#include <maintenance/FiltrosRejilla.h>
#include <maintenance/SeleccionColumnas.h>
#include <maintenance/kvForm.h>

using Tipo = TPresentadorPrueba::Tipo;

namespace {

// What a window built on the base sets in its constructor.
class TFormPrueba : public TFormMantenimiento
{
public:
    // Sets the members the base window reads from its subclass: key and master field, list and
    // record sources, master dataset, list control and reopen hook. Without a record source the
    // list's source serves both pages. The hook closes and reopens the list query, so a statement
    // changed by a filter or a sort is run again. The grid's columns are set to the design that
    // disposicionDeColumnas compares against.
    TFormPrueba(prueba::Sesion& s, db::DataSource* ficha = nullptr)
    {
        setObjectName(QStringLiteral("FormPrueba"));
        CampoClave = QStringLiteral("ID");
        CampoMaestro = QStringLiteral("ID");
        FuenteLista = s.fuente;
        // A null record source falls back to the list's source, so both pages then move over the
        // same dataset.
        FuenteFicha = ficha ? ficha : s.fuente;
        DataSetMaestro = s.consulta;
        ControlLista = kvDBGridLista;
        // Close before open: reopening only re-runs the statement once the query has been closed.
        AlReabrirLista = [](TFormMantenimiento& f) {
            f.ConsultaLista()->close();
            f.ConsultaLista()->open();
        };
        kvDBGridLista->setSelected(prueba::ColumnasClientes());
    }
};

// A window that reacts to its record's key, as the history window does.
class TFormConFicha : public TFormPrueba
{
public:
    TFormConFicha(prueba::Sesion& s, db::DataSource* ficha) : TFormPrueba(s, ficha) {}
    // Each key text the window was told of, in order, so idFichaAvisaDelCambioDeClave can count
    // the calls as well as check the last value.
    QStringList claves;

protected:
    // Calls the base handler first so the base's own reaction still runs; the key is read from
    // kvDBEditIDFicha after it.
    void kvDBEditIDFichaChange() override
    {
        TFormPrueba::kvDBEditIDFichaChange();
        claves << kvDBEditIDFicha->text();
    }
};

// A record dataset of its own with the keys 1 to 5, as the list has.
struct FichaMemoria
{
    // Declared before fuente, so fuente is destroyed first and never points at a dataset that is
    // already gone.
    db::MemoryDataSet datos;
    db::DataSource fuente;
    FichaMemoria()
    {
        datos.addField(QStringLiteral("ID"), db::FieldType::Integer);
        datos.addField(QStringLiteral("NOMBRE"), db::FieldType::String, 40);
        datos.open();
        // Five rows whose ID is 1 to 5, with NOMBRE left unset; idFichaAvisaDelCambioDeClave later
        // writes NOMBRE to check that it does not count as a change of key.
        for (int i = 1; i <= 5; ++i) {
            datos.append();
            datos.fieldByName(QStringLiteral("ID")).setValue(i);
            datos.post();
        }
        // Leaves the cursor on ID 1, so any later move in a test starts from a known row.
        datos.first();
        fuente.setDataSet(&datos);
    }
};

// Stores one saved filter in its own transaction and returns its new id. privado and defecto are
// 0/1 flags; usuario is the owner; an empty orden is stored as NULL; query names the list the
// filter belongs to, qClientes unless a test passes another one. The shown fields are always
// "Nombre (x) ".
int guardar(db::Database& base, const QString& nombre, const QString& usuario, int privado,
            int defecto, const QString& where, const QString& orden = {},
            const QString& query = QStringLiteral("qClientes"))
{
    db::TransactionUnit u(base);
    // GEN_ID with step 1 bumps the generator and returns the new value; reading it from
    // RDB$DATABASE, which has a single row, gives exactly one id.
    const int id =
        db::value(base, QStringLiteral("SELECT GEN_ID(GENIDFILTROSBUSQUEDAS, 1) FROM RDB$DATABASE"))
            .toInt();
    db::execute(base,
                QStringLiteral("INSERT INTO FILTROSBUSQUEDAS (IDFILTROSBUSQUEDAS, NOMBREFILTRO, "
                               "NOMBREQUERY, CAMPOSSELECCIONADOS, CLAUSULAWHERE, CAMPOSORDENACION, "
                               "PRIVADO, FILTRODEFECTO, USUARIOALTA) VALUES (:I, :N, :Q, :V, :W, "
                               ":O, :P, :D, :U)"),
                {{"I", id},
                 {"N", nombre},
                 {"Q", query},
                 {"V", QStringLiteral("Nombre (x) ")},
                 {"W", where},
                 {"O", orden.isEmpty() ? QVariant() : QVariant(orden)},
                 {"P", privado},
                 {"D", defecto},
                 {"U", usuario}});
    // The row is committed before returning, so the window's queries and a second connection such
    // as luis's in filtroLeidoAlAplicar can read it.
    u.commit();
    return id;
}

// Written with the table name CLIENTES, not the alias C; filtroGuardadoConNombresDeTabla checks
// that it reaches the statement as C.NOMBRE. Against the test data it keeps only ID 3.
const QString kToledo = QStringLiteral(R"( AND ( (CLIENTES.NOMBRE like "Tol%" )  ) )");
// Keeps only ID 2 in the list, as filtroPorDefecto, comboAplicaYOrdena and inicialQuitaElFiltro
// expect.
const QString kMadrid = QStringLiteral(R"( AND ( (C.NOMBRE like "MADRID%" )  ) )");
// No wildcard, so only the exact name matches: ID 4, as the "cambiado" row of filtroLeidoAlAplicar
// expects.
const QString kCuenca = QStringLiteral(R"( AND ( (C.NOMBRE like "Cuenca" )  ) )");

} // namespace

// Each test builds its own session and window over the shared environment; init wipes the saved
// filters and grid layouts before every test.
class TestMantenimiento : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    // Runs before every test: a new connection deletes every saved filter and the grid layout file
    // is removed. No test sees another test's filters, and each grid starts from its design
    // columns.
    void init();

    void filtroPorDefecto_data();
    void filtroPorDefecto();
    void filtroGuardadoConNombresDeTabla();
    void filtroQueYaNoExiste();
    void filtroLeidoAlAplicar_data();
    void filtroLeidoAlAplicar();
    void filtroNoValidoNoSeEjecuta();
    void comboSinElegirNoAplicaNada();
    void comboAplicaYOrdena();
    void comboNombreTecleado_data();
    void comboNombreTecleado();
    void comboListaYDobleClic();
    void filtroDeOtraLista();
    void ordenYEtiqueta();
    void ordenarConCursorDeEspera();
    void etiquetaRecortada_data();
    void etiquetaRecortada();
    void inicialQuitaElFiltro();
    void cerrarConRegistroEnEdicion();
    void preguntaAlPulsarTitulo();
    void buscarReconoceElFiltroGuardado();
    void mostrarYOcultar();
    void fichaSeRefrescaAlActivar();
    void empresaParaLasBusquedas();
    void botonEsquina();
    void exportarLaLista();
    void idFichaAvisaDelCambioDeClave();
    void navegadorConImagenesYAyudas();
    void aspectoDeLaLista();
    void disposicionDeColumnas_data();
    void disposicionDeColumnas();
    void botonSqlInterno();
    void atajosDelMenu_data();
    void atajosDelMenu();

private:
    // Built once in initTestCase and shared by every test; it provides the module database
    // (modulo) and the folder used for exported files.
    std::unique_ptr<prueba::EntornoFiltros> entorno_;
};

void TestMantenimiento::initTestCase()
{
    prueba::PrepararProceso();
    SALTAR_SIN_SERVIDOR();
    // Built only after the server check, so no environment is set up when there is no server.
    entorno_ = std::make_unique<prueba::EntornoFiltros>();
}

void TestMantenimiento::init()
{
    auto base = prueba::Conectar(entorno_->modulo);
    db::TransactionUnit u(*base);
    db::execute(*base, QStringLiteral("DELETE FROM FILTROSBUSQUEDAS"));
    u.commit();
    // Grid layouts left by a window persist through this file (see disposicionDeColumnas);
    // removing it resets every list to its design.
    QFile::remove(TkvDBGrid::FicheroRejillas());
}

// Worked cases, with filters owned as saved in filtroPorDefecto. ana has a private default "Mío"
// (Madrid, ID 2) and sees luis's public default "Público" (Toledo, ID 3), and her own wins. pepe
// has no default of his own, so he gets the public one. luis never sees ana's private one, so he
// gets his own public one.
void TestMantenimiento::filtroPorDefecto_data()
{
    QTest::addColumn<QString>("usuario");
    QTest::addColumn<QList<int>>("ids");
    QTest::addColumn<QString>("combo");
    QTest::newRow("el propio antes que el público") << "ana" << QList<int>{2} << "Mío";
    QTest::newRow("el público") << "pepe" << QList<int>{3} << "Público";
    QTest::newRow("el privado de otro nunca") << "luis" << QList<int>{3} << "Público";
}

void TestMantenimiento::filtroPorDefecto()
{
    QFETCH(QString, usuario);
    QFETCH(QList<int>, ids);
    QFETCH(QString, combo);
    TPresentadorPrueba presentador;
    prueba::Sesion s(*entorno_, usuario);
    db::Database& b = s.sesion.BaseDatos;
    guardar(b, QStringLiteral("Mío"), QStringLiteral("ana"), 1, 1, kMadrid);
    guardar(b, QStringLiteral("Otro de ana"), QStringLiteral("ana"), 0, 0, kCuenca);
    guardar(b, QStringLiteral("Público"), QStringLiteral("luis"), 0, 1, kToledo);
    // pepe's private filter: only pepe may see it in the combo, which the loop at the end checks.
    guardar(b, QStringLiteral("Oculto"), QStringLiteral("pepe"), 1, 0, kCuenca);
    TFormPrueba f(s);
    // ModoLista stays 0 while the record page shows; moving to page 0 sets it to 1 and applies the
    // default filter there.
    QCOMPARE(f.ModoLista, 0);
    f.PageControl->setCurrentIndex(0);
    QCOMPARE(f.ModoLista, 1);
    QCOMPARE(s.Ids(), ids);
    QCOMPARE(f.kvDBLookupComboFiltro->currentText(), combo);
    // IdFiltroActual is static on TFormMantenimiento, so it holds the applied filter across
    // windows and tests.
    QVERIFY(TFormMantenimiento::IdFiltroActual != 0);
    QVERIFY(presentador.inesperadas.isEmpty());
    // The other user's private filter is not offered.
    for (int i = 0; i < f.kvDBLookupComboFiltro->count(); ++i)
        QVERIFY(usuario == "pepe" || f.kvDBLookupComboFiltro->itemText(i) != "Oculto");
}

// A filter saved with table names and an order field: it is applied with the alias C, ordered
// ascending, and the label shows the raw field name "NOMBRE", because no display label was set
// (compare ordenYEtiqueta, where "Nombre" is shown).
void TestMantenimiento::filtroGuardadoConNombresDeTabla()
{
    TPresentadorPrueba presentador;
    prueba::Sesion s(*entorno_, QStringLiteral("ana"));
    const int id = guardar(s.sesion.BaseDatos, QStringLiteral("Toledo"), QStringLiteral("ana"), 0,
                           0, kToledo, QStringLiteral("NOMBRE"));
    TFormPrueba f(s);
    // Set before the list page is entered, so entering the list applies this id.
    TFormMantenimiento::IdFiltroActual = id;
    f.PageControl->setCurrentIndex(0);
    QCOMPARE(s.Ids(), QList<int>{3});
    // sql() is a list of lines, and QStringList::contains needs a whole equal line, so the
    // rewritten clause must be one line of the statement by itself.
    QVERIFY(s.consulta->sql().contains(R"( AND ( (C.NOMBRE like "Tol%" )  ) )"));
    QCOMPARE(s.consulta->sql().last(), QStringLiteral("ORDER BY C.NOMBRE ASC;"));
    QCOMPARE(f.LabelOrdenacion->text(), QStringLiteral("NOMBRE Ascendente"));
    QVERIFY(presentador.De(Tipo::Mensaje).isEmpty());
}

// A filter id that no longer exists is dropped: the list is shown unfiltered with all five rows,
// IdFiltroActual goes back to 0 and a single warning is given.
void TestMantenimiento::filtroQueYaNoExiste()
{
    TPresentadorPrueba presentador;
    prueba::Sesion s(*entorno_, QStringLiteral("ana"));
    // A second filter that stays, so the saved filters are not empty and only the applied one is
    // missing.
    guardar(s.sesion.BaseDatos, QStringLiteral("Cuenca"), QStringLiteral("ana"), 0, 0, kCuenca);
    const int borrado =
        guardar(s.sesion.BaseDatos, QStringLiteral("Madrid"), QStringLiteral("ana"), 0, 0, kMadrid);
    {
        db::TransactionUnit u(s.sesion.BaseDatos);
        db::execute(s.sesion.BaseDatos,
                    QStringLiteral("DELETE FROM FILTROSBUSQUEDAS WHERE IDFILTROSBUSQUEDAS = :I"),
                    {{"I", borrado}});
        u.commit();
    }
    TFormPrueba f(s);
    TFormMantenimiento::IdFiltroActual = borrado;
    f.PageControl->setCurrentIndex(0);
    // ListaClientes is the statement without any filter.
    QCOMPARE(s.consulta->sql(), prueba::ListaClientes());
    QCOMPARE(s.Ids(), (QList<int>{1, 2, 3, 4, 5}));
    QCOMPARE(TFormMantenimiento::IdFiltroActual, 0);
    QCOMPARE(presentador.De(Tipo::Aviso).size(), 1);
}

// Expected rows per change: "cambiado" sets the Cuenca clause (ID 4); "borrado" and "privado"
// remove the filter from ana's view, so all rows show with a warning; no change keeps Madrid (ID
// 2).
void TestMantenimiento::filtroLeidoAlAplicar_data()
{
    QTest::addColumn<bool>("alEntrar"); // re-applied on entering the list, else chosen in the combo
    QTest::addColumn<QString>("cambio");
    QTest::addColumn<QList<int>>("ids");
    QTest::addColumn<bool>("aviso");
    const QList<int> todos{1, 2, 3, 4, 5};
    // Every kind of change is tried on both paths: chosen in the combo, and re-applied on entering
    // the list.
    for (const bool alEntrar : {false, true}) {
        const char* camino = alEntrar ? "al volver a la lista" : "elegido en el combo";
        QTest::addRow("%s, cambiado por otro", camino)
            << alEntrar << "cambiado" << QList<int>{4} << false;
        QTest::addRow("%s, borrado por otro", camino) << alEntrar << "borrado" << todos << true;
        QTest::addRow("%s, hecho privado por su dueño", camino)
            << alEntrar << "privado" << todos << true;
        QTest::addRow("%s, sin cambios", camino) << alEntrar << "" << QList<int>{2} << false;
    }
}

// Another user changes a saved filter after this window read its filters:
// the filter is applied as stored when it is applied; one gone (or no longer
// visible to this user) is said and the list shows its own rows.
void TestMantenimiento::filtroLeidoAlAplicar()
{
    QFETCH(bool, alEntrar);
    QFETCH(QString, cambio);
    QFETCH(QList<int>, ids);
    QFETCH(bool, aviso);
    TPresentadorPrueba presentador;
    prueba::Sesion s(*entorno_, QStringLiteral("ana"));
    // Owned by luis, public and not a default, so ana sees it in the combo but nothing is applied
    // when the list opens.
    const int id = guardar(s.sesion.BaseDatos, QStringLiteral("MIFILTRO"), QStringLiteral("luis"),
                           0, 0, kMadrid);
    TFormPrueba f(s);
    f.PageControl->setCurrentIndex(0);
    QCOMPARE(f.kvDBLookupComboFiltro->count(), 1);
    // For the re-entry path it is applied first through the combo, then the window leaves for the
    // record page, so coming back to the list applies it again.
    if (alEntrar) {
        f.CerrarListaFiltros(0);
        QCOMPARE(s.Ids(), QList<int>{2});
        f.PageControl->setCurrentIndex(1);
    }
    // A separate connection acting as luis: the change happens outside the window, after it has
    // already read its filters.
    auto luis = prueba::Conectar(entorno_->modulo);
    {
        db::TransactionUnit u(*luis);
        if (cambio == QLatin1String("cambiado"))
            db::execute(
                *luis,
                QStringLiteral("UPDATE FILTROSBUSQUEDAS SET CLAUSULAWHERE = :W, "
                               "FECHAMODIFICACION = CURRENT_TIMESTAMP, "
                               "USUARIOMODIFICACION = 'luis' WHERE IDFILTROSBUSQUEDAS = :I"),
                {{"W", kCuenca}, {"I", id}});
        else if (cambio == QLatin1String("borrado"))
            db::execute(
                *luis, QStringLiteral("DELETE FROM FILTROSBUSQUEDAS WHERE IDFILTROSBUSQUEDAS = :I"),
                {{"I", id}});
        else if (cambio == QLatin1String("privado"))
            db::execute(*luis,
                        QStringLiteral("UPDATE FILTROSBUSQUEDAS SET PRIVADO = 1 WHERE "
                                       "IDFILTROSBUSQUEDAS = :I"),
                        {{"I", id}});
        // Committed before the window applies the filter, so the window's read sees the change.
        u.commit();
    }
    // Applied now, through the path this row tests; the window has to read the stored filter again
    // at this point to see luis's change.
    if (alEntrar)
        f.PageControl->setCurrentIndex(0);
    else
        f.CerrarListaFiltros(0);
    QCOMPARE(s.Ids(), ids);
    const auto avisos = presentador.De(Tipo::Aviso);
    QCOMPARE(avisos.size(), aviso ? 1 : 0);
    if (aviso) {
        QCOMPARE(avisos[0].aviso.Texto,
                 QStringLiteral("El filtro aplicado ya no existe: se muestra la lista sin "
                                "filtrar."));
        QCOMPARE(TFormMantenimiento::IdFiltroActual, 0);
        QCOMPARE(s.consulta->sql(), prueba::ListaClientes());
        QVERIFY(f.kvDBLookupComboFiltro->currentText().isEmpty());
        // The combo is emptied and holds no filters any more, since the only one is gone or now
        // private.
        QCOMPARE(f.kvDBLookupComboFiltro->count(), 0);
    } else {
        QCOMPARE(TFormMantenimiento::IdFiltroActual, id);
        QCOMPARE(f.kvDBLookupComboFiltro->currentText(), QStringLiteral("MIFILTRO"));
    }
}

// A saved clause with a subquery is not a plain condition: one message "ERROR al hacer el FILTRO"
// is given and the list keeps its unfiltered statement.
void TestMantenimiento::filtroNoValidoNoSeEjecuta()
{
    TPresentadorPrueba presentador;
    prueba::Sesion s(*entorno_, QStringLiteral("ana"));
    const int id =
        guardar(s.sesion.BaseDatos, QStringLiteral("Malo"), QStringLiteral("ana"), 0, 0,
                QStringLiteral(" AND (C.ID IN (SELECT IDFILTROSBUSQUEDAS FROM FILTROSBUSQUEDAS))"));
    TFormPrueba f(s);
    TFormMantenimiento::IdFiltroActual = id;
    f.PageControl->setCurrentIndex(0);
    QCOMPARE(presentador.De(Tipo::Mensaje).size(), 1);
    QCOMPARE(presentador.De(Tipo::Mensaje)[0].texto, QStringLiteral("ERROR al hacer el FILTRO"));
    QCOMPARE(s.consulta->sql(), prueba::ListaClientes());
}

void TestMantenimiento::comboSinElegirNoAplicaNada()
{
    TPresentadorPrueba presentador;
    prueba::Sesion s(*entorno_, QStringLiteral("ana"));
    guardar(s.sesion.BaseDatos, QStringLiteral("Cuenca"), QStringLiteral("ana"), 0, 0, kCuenca,
            QStringLiteral("NOMBRE"));
    TFormPrueba f(s);
    f.PageControl->setCurrentIndex(0);
    QCOMPARE(TFormMantenimiento::IdFiltroActual, 0);
    // -1 is a drop-down closed with no row chosen; nothing is applied and the list stays
    // unfiltered.
    f.CerrarListaFiltros(-1);
    QCOMPARE(TFormMantenimiento::IdFiltroActual, 0);
    QCOMPARE(s.consulta->sql(), prueba::ListaClientes());
    QCOMPARE(s.Ids().size(), 5);
}

void TestMantenimiento::comboAplicaYOrdena()
{
    TPresentadorPrueba presentador;
    prueba::Sesion s(*entorno_, QStringLiteral("ana"));
    const int id = guardar(s.sesion.BaseDatos, QStringLiteral("Madrid"), QStringLiteral("ana"), 0,
                           0, kMadrid, QStringLiteral("NOMBRE"));
    TFormPrueba f(s);
    f.PageControl->setCurrentIndex(0);
    // Index 0 is the only saved filter, Madrid; closing the drop-down on it applies the clause (ID
    // 2) and its stored order NOMBRE.
    f.CerrarListaFiltros(0);
    QCOMPARE(TFormMantenimiento::IdFiltroActual, id);
    QCOMPARE(s.Ids(), QList<int>{2});
    QCOMPARE(s.consulta->sql().last(), QStringLiteral("ORDER BY C.NOMBRE ASC;"));
    QCOMPARE(f.kvDBLookupComboFiltro->currentText(), QStringLiteral("Madrid"));
}

// A name typed into the combo and left applies that filter; one that is
// not a saved filter's name, letter case included, is refused.
void TestMantenimiento::comboNombreTecleado_data()
{
    QTest::addColumn<QString>("nombre");
    QTest::addColumn<bool>("aplicado");
    QTest::newRow("existe") << "Madrid" << true;
    QTest::newRow("no existe") << "Sevilla" << false;
    // Differs from "Madrid" in letter case only; the name must match exactly to be applied.
    QTest::newRow("otra caja de letra") << "MADRID" << false;
}

void TestMantenimiento::comboNombreTecleado()
{
    QFETCH(QString, nombre);
    QFETCH(bool, aplicado);
    TPresentadorPrueba presentador;
    prueba::Sesion s(*entorno_, QStringLiteral("ana"));
    const int id = guardar(s.sesion.BaseDatos, QStringLiteral("Madrid"), QStringLiteral("ana"), 0,
                           0, kMadrid, QStringLiteral("NOMBRE"));
    TFormPrueba f(s);
    // ModoLista 1 before show makes the window open on the list page, as mostrarYOcultar shows.
    f.ModoLista = 1;
    f.show();
    // The window must be active for the focus changes below to be delivered.
    QVERIFY(QTest::qWaitForWindowActive(&f));
    QLineEdit* caja = f.kvDBLookupComboFiltro->lineEdit();
    QVERIFY(caja);
    caja->setFocus();
    QTRY_VERIFY(caja->hasFocus());
    caja->clear();
    QTest::keyClicks(caja, nombre);
    // Taking focus away from the edit is what makes the window check the typed name; QTRY waits
    // for the focus change to arrive through the event loop.
    f.kvDBGridLista->setFocus();
    QTRY_VERIFY(!caja->hasFocus());
    QCOMPARE(TFormMantenimiento::IdFiltroActual, aplicado ? id : 0);
    // Worked: "Madrid" applies id and leaves ID 2; "Sevilla" and "MADRID" leave all five rows,
    // IdFiltroActual 0, an empty combo and one "¡No Existe!" warning.
    QCOMPARE(s.Ids(), aplicado ? QList<int>{2} : (QList<int>{1, 2, 3, 4, 5}));
    QCOMPARE(f.kvDBLookupComboFiltro->currentText(), aplicado ? nombre : QString());
    const auto avisos = presentador.De(Tipo::Aviso);
    QCOMPARE(avisos.size(), aplicado ? 0 : 1);
    if (!aplicado)
        QCOMPARE(avisos[0].aviso.Texto,
                 QStringLiteral("Filtro: ") + nombre + QStringLiteral("\n     ¡No Existe!"));
}

// The drop-down lists the filters under its hint; a double click opens it.
void TestMantenimiento::comboListaYDobleClic()
{
    TPresentadorPrueba presentador;
    prueba::Sesion s(*entorno_, QStringLiteral("ana"));
    guardar(s.sesion.BaseDatos, QStringLiteral("Madrid"), QStringLiteral("ana"), 0, 0, kMadrid);
    guardar(s.sesion.BaseDatos, QStringLiteral("Cuenca"), QStringLiteral("ana"), 0, 0, kCuenca);
    TFormPrueba f(s);
    f.ModoLista = 1;
    f.show();
    QVERIFY(QTest::qWaitForWindowActive(&f));
    TkvDBLookupCombo& combo = *f.kvDBLookupComboFiltro;
    QCOMPARE(combo.count(), 2);
    // Cuenca comes first though it was saved after Madrid.
    QCOMPARE(combo.itemText(0), QStringLiteral("Cuenca"));
    QCOMPARE(combo.view()->toolTip(), QStringLiteral("Nombre del Filtro"));
    // A double click on the edit opens the list; QTRY waits because the popup is shown through the
    // event loop.
    QTest::mouseDClick(combo.lineEdit(), Qt::LeftButton);
    QTRY_VERIFY(combo.view()->isVisible());
    // The list drops down 30 characters wide, however narrow the box.
    QVERIFY(combo.view()->width() >= combo.fontMetrics().horizontalAdvance(QString(30, 'x')));
    // The drop-down's background takes the tooltip background colour of the combo.
    QCOMPARE(combo.view()->palette().color(QPalette::Base),
             combo.palette().color(QPalette::ToolTipBase));
    // Closed again before the window goes out of scope.
    combo.hidePopup();
}

void TestMantenimiento::filtroDeOtraLista()
{
    TPresentadorPrueba presentador;
    prueba::Sesion s(*entorno_, QStringLiteral("ana"));
    // Saved for the list qOtra, not qClientes, so this window's filters do not include it.
    const int id = guardar(s.sesion.BaseDatos, QStringLiteral("Ajeno"), QStringLiteral("ana"), 0, 0,
                           kMadrid, {}, QStringLiteral("qOtra"));
    TFormPrueba f(s);
    f.PageControl->setCurrentIndex(0);
    TFormMantenimiento::IdFiltroActual = id;
    f.ProcedureAplicarFiltro();
    // qFiltros lists only this list's filters: the other list's one is gone for it.
    QCOMPARE(s.consulta->sql(), prueba::ListaClientes());
}

void TestMantenimiento::ordenYEtiqueta()
{
    TPresentadorPrueba presentador;
    prueba::Sesion s(*entorno_, QStringLiteral("ana"));
    TFormPrueba f(s);
    f.PageControl->setCurrentIndex(0);
    // With a display label set, the sort label shows "Nombre" rather than the field name.
    s.consulta->fieldByName(QStringLiteral("NOMBRE")).setDisplayLabel(QStringLiteral("Nombre"));
    // Column 1 is NOMBRE in the design, so the sort below is by name.
    f.kvDBGridLista->setCurrentIndex(f.kvDBGridLista->model()->index(0, 1));
    f.OrdenarPorColumna(false);
    QCOMPARE(s.consulta->sql().last(), QStringLiteral("ORDER BY C.NOMBRE DESC;"));
    QCOMPARE(f.LabelOrdenacion->text(), QStringLiteral("Nombre Descendente"));
    // In descending name order ID 3 comes first.
    QCOMPARE(s.Ids().first(), 3);
    // Sorts over two fields named with the table; the statement shows them with the alias C and
    // one direction after the last field.
    OrdenarRejilla(true, QStringLiteral("CLIENTES.NOMBRE, CLIENTES.ID"), s.consulta, {}, {});
    // Reads the order back from the statement into the label; with two fields no column is named
    // and the label is left empty.
    f.MostrarOrdenacion();
    // A sort over several fields names none of them.
    QCOMPARE(f.LabelOrdenacion->text(), QString());
    QCOMPARE(s.consulta->sql().last(), QStringLiteral("ORDER BY C.NOMBRE, C.ID ASC;"));
}

// "Desc." pressed over a cell of the shown list: the busy cursor stays on
// while the list is read up to the record it stood on.
void TestMantenimiento::ordenarConCursorDeEspera()
{
    TPresentadorPrueba presentador;
    prueba::Sesion s(*entorno_, QStringLiteral("ana"));
    TFormPrueba f(s);
    f.PageControl->setCurrentIndex(0);
    f.show();
    QVERIFY(QTest::qWaitForWindowExposed(&f));
    TkvDBGrid& lista = *f.kvDBGridLista;
    // Row 1, column 1 of the shown list; clicking it moves the list to that record, whose ID is
    // kept to check that the sort returns to it.
    const QRect celda = lista.visualRect(lista.model()->index(1, 1));
    QVERIFY(celda.isValid());
    QTest::mouseClick(lista.viewport(), Qt::LeftButton, {}, celda.center());
    const int actual = s.consulta->fieldByName(QStringLiteral("ID")).asInteger();
    QList<bool> ocupado;
    // On every move of the list query, records whether an override cursor is set at that moment.
    s.consulta->afterScroll = [&ocupado](db::DataSet&) {
        ocupado << (QGuiApplication::overrideCursor() != nullptr);
    };
    // Clears the hook when the test ends, before ocupado is destroyed, so later moves (as the
    // window is torn down) cannot write into a dead list.
    auto restaurar = qScopeGuard([&s] { s.consulta->afterScroll = nullptr; });
    QPushButton* descendente = nullptr;
    // Found by its exact text, leading spaces and mnemonic included.
    for (QPushButton* b : f.findChildren<QPushButton*>())
        if (b->text() == QStringLiteral("  &Desc."))
            descendente = b;
    QVERIFY(descendente);
    QTest::mouseClick(descendente, Qt::LeftButton);
    QVERIFY(f.LabelOrdenacion->text().endsWith(QStringLiteral("Descendente")));
    // At least one move was seen, every move happened under the busy cursor, the cursor is removed
    // at the end and the list is back on its record.
    QVERIFY(!ocupado.isEmpty());
    QVERIFY(!ocupado.contains(false));
    QCOMPARE(QGuiApplication::overrideCursor(), nullptr);
    QCOMPARE(s.consulta->fieldByName(QStringLiteral("ID")).asInteger(), actual);
}

void TestMantenimiento::etiquetaRecortada_data()
{
    QTest::addColumn<QString>("cola");
    QTest::addColumn<int>("falta"); // pixels short of the whole text; -1: only the tail's room
    QTest::addColumn<QString>("visto");
    const QString nombre = QStringLiteral("Ruta Fichero Servidor");
    // A leading '*' in the expected text means that only the part after it is fixed; before it
    // must come a non-empty start of the name. Worked: 30 pixels short leaves a start of "Ruta
    // Fichero Servidor" then "… Descendente".
    QTest::newRow("cabe entero") << " Descendente" << 0 << nombre + " Descendente";
    QTest::newRow("corto: se corta el nombre") << " Descendente" << 30 << "*… Descendente";
    QTest::newRow("solo el sentido") << " Ascendente" << -1 << "… Ascendente";
    QTest::newRow("sin cola: se corta el final") << "" << 30 << "*…";
}

// The sort label in less room than its text: the column's name is cut, the
// direction never; a label without a tail is cut at its end as before.
void TestMantenimiento::etiquetaRecortada()
{
    QFETCH(QString, cola);
    QFETCH(int, falta);
    QFETCH(QString, visto);
    const QString nombre = QStringLiteral("Ruta Fichero Servidor");
    TkvEtiquetaRecortada etiqueta;
    // The name and its tail are given apart, so the tail (the direction) can be kept when the text
    // is cut.
    etiqueta.PonerTexto(nombre, cola);
    QCOMPARE(etiqueta.text(), nombre + cola);
    QCOMPARE(etiqueta.toolTip(), nombre + cola);
    const QFontMetrics medida = etiqueta.fontMetrics();
    const int entero = medida.horizontalAdvance(nombre + cola);
    // The preferred width fits the whole text, while the minimum fits the tail but stays below the
    // whole text, so a layout can shrink the label.
    QVERIFY(etiqueta.sizeHint().width() >= entero);
    QVERIFY(etiqueta.minimumSizeHint().width() >= medida.horizontalAdvance(cola));
    QVERIFY(etiqueta.minimumSizeHint().width() < entero);
    // For -1 the width is exactly that of "…" plus the tail, so no character of the name can fit;
    // otherwise it is the whole width minus falta pixels.
    const int ancho =
        falta < 0 ? medida.horizontalAdvance(QStringLiteral("…") + cola) : entero - falta;
    // Recortar takes the metrics, the full text, how many characters at its end are the tail, and
    // the width; the result must never be wider than that width.
    const QString texto = TkvEtiquetaRecortada::Recortar(medida, nombre + cola, cola.size(), ancho);
    QVERIFY2(medida.horizontalAdvance(texto) <= ancho, qPrintable(texto));
    if (visto.startsWith(QLatin1Char('*'))) {
        const QString fin = visto.mid(1);
        QVERIFY2(texto.endsWith(fin), qPrintable(texto));
        const QString principio = texto.chopped(fin.size());
        QVERIFY2(!principio.isEmpty() && nombre.startsWith(principio), qPrintable(texto));
    } else {
        QCOMPARE(texto, visto);
    }
}

// Inicial goes back to the unfiltered statement, reopened with all five rows, but IdFiltroActual
// keeps the default filter's id while the combo shows nothing chosen.
void TestMantenimiento::inicialQuitaElFiltro()
{
    TPresentadorPrueba presentador;
    prueba::Sesion s(*entorno_, QStringLiteral("ana"));
    const int id =
        guardar(s.sesion.BaseDatos, QStringLiteral("Madrid"), QStringLiteral("ana"), 0, 1, kMadrid);
    TFormPrueba f(s);
    f.PageControl->setCurrentIndex(0);
    QCOMPARE(s.Ids(), QList<int>{2});
    f.Inicial();
    QCOMPARE(s.consulta->sql(), prueba::ListaClientes());
    QVERIFY(s.consulta->isActive());
    QCOMPARE(s.Ids().size(), 5);
    QCOMPARE(TFormMantenimiento::IdFiltroActual, id);
    QCOMPARE(f.kvDBLookupComboFiltro->currentIndex(), -1);
}

void TestMantenimiento::cerrarConRegistroEnEdicion()
{
    TPresentadorPrueba presentador;
    prueba::Sesion s(*entorno_, QStringLiteral("ana"));
    db::MemoryDataSet ficha;
    ficha.addField(QStringLiteral("ID"), db::FieldType::Integer);
    ficha.open();
    // append without post leaves the record dataset inserting, which is the state that stops the
    // window from closing.
    ficha.append();
    db::DataSource fuente;
    fuente.setDataSet(&ficha);
    TFormPrueba f(s, &fuente);
    // Closing is refused: the window stays on the record page with one warning titled "Aviso".
    f.Cerrar();
    QCOMPARE(f.PageControl->currentIndex(), 1);
    QCOMPARE(presentador.De(Tipo::Aviso).size(), 1);
    QCOMPARE(presentador.De(Tipo::Aviso)[0].aviso.Titulo, QStringLiteral("Aviso"));
    QVERIFY(presentador.De(Tipo::Aviso)[0].aviso.Texto.startsWith(
        QStringLiteral("El formulario no puede cerrarse sin confirmar")));
    // Leaves the insert before the window and the dataset are destroyed.
    ficha.cancel();
}

void TestMantenimiento::preguntaAlPulsarTitulo()
{
    TPresentadorPrueba presentador;
    prueba::Sesion s(*entorno_, QStringLiteral("ana"));
    TFormPrueba f(s);
    f.PageControl->setCurrentIndex(0);
    s.consulta->fieldByName(QStringLiteral("IMPORTE")).setDisplayLabel(QStringLiteral("Importe"));
    // The first question is refused, so the order stays by ID; the second is accepted and sorts
    // ascending by the clicked field, named in the question by its display label "Importe".
    presentador.Responder(Tipo::Confirmacion, false);
    f.ClickTitulo(QStringLiteral("IMPORTE"));
    QCOMPARE(s.consulta->sql().last(), QStringLiteral("ORDER BY C.ID;"));
    presentador.Responder(Tipo::Confirmacion, true);
    f.ClickTitulo(QStringLiteral("IMPORTE"));
    QCOMPARE(s.consulta->sql().last(), QStringLiteral("ORDER BY C.IMPORTE ASC;"));
    QCOMPARE(presentador.De(Tipo::Confirmacion)[0].confirmacion.Texto,
             QStringLiteral("\n\r¿ Desea Ordenar por el campo: Importe Ascendentemente ?"));
}

void TestMantenimiento::buscarReconoceElFiltroGuardado()
{
    TPresentadorPrueba presentador;
    prueba::Sesion s(*entorno_, QStringLiteral("ana"));
    // Stored by an earlier version with table names; the builder writes aliases.
    const int id =
        guardar(s.sesion.BaseDatos, QStringLiteral("Cuenca"), QStringLiteral("ana"), 0, 0,
                QStringLiteral(R"( AND ( (CLIENTES.NOMBRE like "Cuenca" )  OR )"
                               R"((CLIENTES.NOMBRE like "CUENCA" )  OR )"
                               R"((CLIENTES.NOMBRE like "cuenca" )  ) )"));
    TFormPrueba f(s);
    f.PageControl->setCurrentIndex(0);
    // Column 1 (NOMBRE) is current, so the search dialog builds its condition on that field.
    f.kvDBGridLista->setCurrentIndex(f.kvDBGridLista->model()->index(0, 1));
    // Answers every dialog the window opens: any dialog other than the filter dialog is rejected,
    // while the filter dialog gets "Cuenca" added to the filter and is accepted.
    prueba::Conductor c([](QDialog& d) {
        auto* b = qobject_cast<TFormDialogoFiltrar*>(&d);
        if (!b)
            return int(QDialog::Rejected);
        b->EditTexto->setText(QStringLiteral("Cuenca"));
        b->AnadirAlFiltro();
        return int(QDialog::Accepted);
    });
    // The built condition matches the stored filter despite its table names, so the search is
    // recognised as that saved filter: ID 4 is listed, its id becomes current and the combo shows
    // its name.
    f.Buscar();
    QCOMPARE(s.Ids(), QList<int>{4});
    QCOMPARE(TFormMantenimiento::IdFiltroActual, id);
    QCOMPARE(f.kvDBLookupComboFiltro->currentText(), QStringLiteral("Cuenca"));
    QCOMPARE(f.LineasVisualesFiltro, QStringList{"Nombre (Cuenca) "});
}

void TestMantenimiento::exportarLaLista()
{
    TPresentadorPrueba presentador;
    prueba::Sesion s(*entorno_, QStringLiteral("ana"));
    TFormPrueba f(s);
    f.PageControl->setCurrentIndex(0);
    const QString ruta = entorno_->carpeta.ruta(QStringLiteral("lista.xls"));
    // The next file prompt is answered with this path.
    presentador.ResponderTexto(Tipo::Fichero, ruta);
    f.PulsarNavegador(TFormMantenimiento::NavExcel);
    QFile xls(ruta);
    QVERIFY(xls.open(QIODevice::ReadOnly));
    // The first four bytes are compared with a fixed signature, so the check fails when no file
    // was written or it has another format.
    QCOMPARE(xls.read(4), QByteArray("\xD0\xCF\x11\xE0"));
    QCOMPARE(s.consulta->recNo(), 0);
}

void TestMantenimiento::mostrarYOcultar()
{
    TPresentadorPrueba presentador;
    prueba::Sesion s(*entorno_, QStringLiteral("ana"));
    guardar(s.sesion.BaseDatos, QStringLiteral("Madrid"), QStringLiteral("ana"), 0, 1, kMadrid);
    TFormPrueba f(s);
    f.ModoLista = 1;
    f.show();
    // With ModoLista 1 the window opens on the list page, and the default filter (Madrid, ID 2) is
    // applied.
    QCOMPARE(f.Mostrada, 1);
    QCOMPARE(f.PageControl->currentIndex(), 0);
    QCOMPARE(s.Ids(), QList<int>{2});
    // Another window in front: back to the record page, nothing posted.
    f.hide();
    QCOMPARE(f.PageControl->currentIndex(), 1);
    QCOMPARE(f.ModoLista, 0);
    f.show();
    QCOMPARE(f.PageControl->currentIndex(), 1);
    QVERIFY(presentador.inesperadas.isEmpty());
}

// Each activation on the record page refreshes the record, unless it is
// being edited (a refresh would drop the typing).
void TestMantenimiento::fichaSeRefrescaAlActivar()
{
    TPresentadorPrueba presentador;
    prueba::Sesion s(*entorno_, QStringLiteral("ana"));
    FichaMemoria ficha;
    int refrescos = 0;
    // Counts each refresh of the record dataset.
    ficha.datos.afterRefresh = [&](db::DataSet&) { ++refrescos; };
    TFormPrueba f(s, &ficha.fuente);
    f.show();
    QCOMPARE(f.PageControl->currentIndex(), 1);
    // Showing the window on the record page refreshes it once; the next activation refreshes
    // again, but one during an edit leaves the count at 2 and the edit open.
    QCOMPARE(refrescos, 1);
    f.FormActivate();
    QCOMPARE(refrescos, 2);
    ficha.datos.edit();
    f.FormActivate();
    QCOMPARE(refrescos, 2);
    QVERIFY(ficha.datos.isEditing());
    // The edit is cancelled before the dataset and window are destroyed.
    ficha.datos.cancel();
    QVERIFY(presentador.inesperadas.isEmpty());
}

// On show, a lookup filtered by company group gets the current group, any
// other lookup the current company.
void TestMantenimiento::empresaParaLasBusquedas()
{
    TPresentadorPrueba presentador;
    prueba::Sesion s(*entorno_, QStringLiteral("ana"));
    // Builds a one-row, one-field dataset holding valor, to stand in for the current group or
    // company.
    const auto unaFila = [](db::MemoryDataSet& d, const char* campo, int valor) {
        d.addField(QLatin1String(campo), db::FieldType::Integer);
        d.open();
        d.append();
        d.fieldByName(QLatin1String(campo)).setValue(valor);
        d.post();
    };
    db::MemoryDataSet grupos, empresas;
    unaFila(grupos, "IDGRUPOSEMPRESAS", 7);
    unaFila(empresas, "IDEMPRESAS", 3);
    db::DataSource fuenteGrupos, fuenteEmpresas;
    fuenteGrupos.setDataSet(&grupos);
    fuenteEmpresas.setDataSet(&empresas);
    TDatos& datos = *s.datos;
    // s.datos is handed pointers to local sources; the guard puts the originals back when the test
    // ends, before those locals are destroyed.
    const auto originales = std::pair(datos.dsGruposEmpresas, datos.dsEmpresas);
    auto restaurar =
        qScopeGuard([&] { std::tie(datos.dsGruposEmpresas, datos.dsEmpresas) = originales; });
    datos.dsGruposEmpresas = &fuenteGrupos;
    datos.dsEmpresas = &fuenteEmpresas;

    TFormPrueba f(s);
    // Parented to the record panel, so Qt deletes it along with the window.
    auto* porGrupo = new TkvDBEditLookup(f.PanelFicha);
    porGrupo->setOpcionesBusqueda(TOpcion::Filtrar_por_Grupo_de_Empresas);
    auto* porEmpresa = new TkvDBEditLookup(f.PanelFicha);
    porEmpresa->setOpcionesBusqueda(TOpcion::Filtrar_por_Empresa);
    f.show();
    // Worked: the group lookup reads 7 from IDGRUPOSEMPRESAS, the company lookup 3 from
    // IDEMPRESAS; both are read through ValorGrupoEmpresas.
    QCOMPARE(porGrupo->ValorGrupoEmpresas(), 7);
    QCOMPARE(porEmpresa->ValorGrupoEmpresas(), 3);
}

void TestMantenimiento::botonEsquina()
{
    TPresentadorPrueba presentador;
    prueba::Sesion s(*entorno_, QStringLiteral("ana"));
    TFormPrueba f(s);
    f.PageControl->setCurrentIndex(0);
    prueba::Conductor c([](QDialog& d) {
        auto* sel = qobject_cast<TFormSeleccionColumnas*>(&d);
        if (!sel)
            return int(QDialog::Rejected);
        // Row 2 is moved first and row 0 second, so the chosen order is IMPORTE then ID.
        sel->ListaDisponibles->setCurrentRow(2); // Importe
        sel->Llevar();
        sel->ListaDisponibles->setCurrentRow(0); // Código
        sel->Llevar();
        return int(QDialog::Accepted);
    });
    // Refusing the question picks its cancel button, labelled "Descendente", so the statement ends
    // with DESC.
    presentador.Responder(Tipo::Confirmacion, false); // "Descendente"
    f.ClickEsquina();
    QCOMPARE(TFormMantenimiento::CamposOrden, (QStringList{"IMPORTE", "ID"}));
    QCOMPARE(s.consulta->sql().last(), QStringLiteral("ORDER BY C.IMPORTE, C.ID DESC;"));
    const TDatosConfirmacion pregunta = presentador.De(Tipo::Confirmacion)[0].confirmacion;
    QCOMPARE(pregunta.Titulo, QStringLiteral("Ordenación de los datos"));
    QCOMPARE(pregunta.TextoAceptar, QStringLiteral("Ascendente"));
    QCOMPARE(pregunta.TextoCancelar, QStringLiteral("Descendente"));
    QVERIFY(s.consulta->isActive());
}

void TestMantenimiento::idFichaAvisaDelCambioDeClave()
{
    TPresentadorPrueba presentador;
    prueba::Sesion s(*entorno_, QStringLiteral("ana"));
    FichaMemoria ficha;
    TFormConFicha f(s, &ficha.fuente);
    // The key edit exists but is not shown.
    QVERIFY(f.kvDBEditIDFicha->isHidden());
    f.PageControl->setCurrentIndex(0);
    // The list moves to ID 3; switching to the record page moves the record dataset to the same
    // key.
    QVERIFY(s.consulta->locate(QStringLiteral("ID"), 3));
    f.PageControl->setCurrentIndex(1);
    // The record page follows the list's row, and the window hears of it.
    QCOMPARE(ficha.datos.fieldByName(QStringLiteral("ID")).asInteger(), 3);
    QCOMPARE(f.kvDBEditIDFicha->text(), QStringLiteral("3"));
    QCOMPARE(f.claves.last(), QStringLiteral("3"));
    // Any move of the record dataset, not only a change of page.
    f.claves.clear();
    // A plain move of the record dataset reports the new key without any change of page.
    ficha.datos.next();
    QCOMPARE(f.claves, QStringList{"4"});
    // Another field of the same record is no change of key.
    ficha.datos.edit();
    ficha.datos.fieldByName(QStringLiteral("NOMBRE")).setValue(QStringLiteral("Otro"));
    ficha.datos.post();
    QCOMPARE(f.claves, QStringList{"4"});
    QVERIFY(presentador.inesperadas.isEmpty());
}

void TestMantenimiento::navegadorConImagenesYAyudas()
{
    TPresentadorPrueba presentador;
    prueba::Sesion s(*entorno_, QStringLiteral("ana"));
    TFormPrueba f(s);
    const QStringList ayudas{"Primer Registro",
                             "Registro Anterior",
                             "Registro Siguiente",
                             "Ultimo Registro",
                             "Añadir Registro",
                             "Eliminar Registro",
                             "Modificar registro",
                             "Confirmar Cambios",
                             "Cancelar Cambios",
                             "Refrescar Datos",
                             "Imprimir Listados/Documentos",
                             "Ayuda",
                             "Menú de Ventanas",
                             "Exportar datos del modo lista a Excel",
                             "Cerrar Formulario",
                             "(INTERNO) Sentencia SQL"};
    // Checks every navigator button's tooltip in order against the list; the SQL button has text
    // instead of an icon, while the others must have an icon that renders at 20×20 and show only
    // it.
    for (int i = 0; i < TFormMantenimiento::NavCuenta; ++i) {
        QToolButton* b = f.BotonesNavegador[i];
        QCOMPARE(b->toolTip(), ayudas[i]);
        if (i == TFormMantenimiento::NavSql) {
            QCOMPARE(b->text(), QStringLiteral("SQL"));
            continue;
        }
        QVERIFY2(!b->icon().isNull(), qPrintable(ayudas[i]));
        QVERIFY(!b->icon().pixmap(QSize(20, 20)).toImage().isNull());
        QCOMPARE(b->toolButtonStyle(), Qt::ToolButtonIconOnly);
    }
}

// Every other row of the list is tinted light blue (0x00BBGGRR 16774126: 238, 243, 255) and
// rows are 30 % taller than the text.
void TestMantenimiento::aspectoDeLaLista()
{
    TPresentadorPrueba presentador;
    prueba::Sesion s(*entorno_, QStringLiteral("ana"));
    TFormPrueba f(s);
    // Large enough to show several rows of the list.
    f.resize(900, 600);
    f.ModoLista = 1;
    f.show();
    QVERIFY(QTest::qWaitForWindowExposed(&f));
    TkvDBGrid& rejilla = *f.kvDBGridLista;
    QVERIFY(rejilla.model()->rowCount() >= 3);
    // Worked: with a 17-pixel font height, 17 × 1.3 = 22.1, so rows are 22 pixels high.
    const int alto = qRound(rejilla.fontMetrics().height() * 1.3);
    QCOMPARE(rejilla.rowHeight(1), alto);
    f.setFocus();
    const QImage imagen = rejilla.viewport()->grab().toImage();
    const auto fondo = [&](int fila) {
        const QRect celda = rejilla.visualRect(rejilla.model()->index(fila, 1));
        // Samples two pixels inside the right edge, at mid height, to stay clear of the cell's
        // text and its border.
        return imagen.pixelColor(celda.right() - 2, celda.center().y());
    };
    // Rows 1 and 3 are tinted and row 2 is not.
    QCOMPARE(fondo(1), QColor(238, 243, 255));
    QCOMPARE(fondo(3), QColor(238, 243, 255));
    QVERIFY(fondo(2) != QColor(238, 243, 255));
}

// The layout the user leaves in the list comes back in the next window when
// it keeps every column; one that hides a column gives way to the design.
void TestMantenimiento::disposicionDeColumnas_data()
{
    // Each line is a column as field, width and title separated by tabs.
    const QStringList diseno = prueba::ColumnasClientes();
    QTest::addColumn<QStringList>("dejada");
    QTest::addColumn<QStringList>("esperada");
    // The same four columns in another order.
    const QStringList otroOrden{diseno[3], diseno[0], diseno[2], diseno[1]};
    QTest::newRow("otro orden") << otroOrden << otroOrden;
    QStringList anchos = diseno;
    // The same columns with column 1 given width 33.
    anchos[1] = QStringLiteral("NOMBRE\t33\tNombre");
    QTest::newRow("otro ancho") << anchos << anchos;
    // Only the first three columns: the stored layout hides one, so the next window falls back to
    // the design.
    QTest::newRow("una oculta") << diseno.mid(0, 3) << diseno;
}

void TestMantenimiento::disposicionDeColumnas()
{
    QFETCH(QStringList, dejada);
    QFETCH(QStringList, esperada);
    TPresentadorPrueba presentador;
    prueba::Sesion s(*entorno_, QStringLiteral("ana"));
    // The list shown with the focus in its grid, as a user clicks into it.
    const auto enLaRejilla = [](TFormPrueba& f) {
        f.ModoLista = 1;
        f.show();
        f.kvDBGridLista->activateWindow();
        f.kvDBGridLista->setFocus();
        return QTest::qWaitFor([&] { return f.kvDBGridLista->hasFocus(); });
    };
    {
        TFormPrueba f(s);
        QVERIFY(enLaRejilla(f));
        f.kvDBGridLista->setSelected(dejada);
        f.kvDBLookupComboFiltro->setFocus();
        QTRY_VERIFY(!f.kvDBGridLista->hasFocus());
    }
    // A new window over the same session must start with the layout left by the first one.
    TFormPrueba f(s);
    QVERIFY(enLaRejilla(f));
    // Field, width and title: the stored form adds the editable flag.
    const auto sinMarca = [](QStringList lineas) {
        for (QString& l : lineas)
            l = l.section(QLatin1Char('\t'), 0, 2);
        return lineas;
    };
    QCOMPARE(sinMarca(f.kvDBGridLista->Selected()), sinMarca(esperada));
    QVERIFY(presentador.inesperadas.isEmpty());
}

void TestMantenimiento::botonSqlInterno()
{
    TPresentadorPrueba presentador;
    prueba::Sesion s(*entorno_, QStringLiteral("ana"));
    const int id =
        guardar(s.sesion.BaseDatos, QStringLiteral("Madrid"), QStringLiteral("ana"), 0, 1, kMadrid);
    // OcultarBotonSQL is static, so its value is put back when the test ends, whatever the test
    // sets.
    const auto antes = TFormMantenimiento::OcultarBotonSQL;
    const auto fin = qScopeGuard([antes] { TFormMantenimiento::OcultarBotonSQL = antes; });
    TFormMantenimiento::OcultarBotonSQL = 0;
    TFormPrueba f(s);
    f.ModoLista = 1;
    f.show();
    QVERIFY(f.BotonesNavegador[TFormMantenimiento::NavSql]->isVisibleTo(&f));
    // The default filter (Madrid) is applied on show.
    QCOMPARE(TFormMantenimiento::IdFiltroActual, id);
    // It has no action: the list and its statement stay as they are.
    const QStringList sentencia = s.consulta->sql();
    // Pressing the SQL button changes neither the statement nor the rows.
    f.PulsarNavegador(TFormMantenimiento::NavSql);
    QCOMPARE(s.consulta->sql(), sentencia);
    QCOMPARE(s.Ids(), QList<int>{2});
    // Hidden once the session asks for it, at the next activation.
    TFormMantenimiento::OcultarBotonSQL = 1;
    // The hiding only takes effect when the window is next activated.
    f.FormActivate();
    QVERIFY(!f.BotonesNavegador[TFormMantenimiento::NavSql]->isVisibleTo(&f));
}

void TestMantenimiento::atajosDelMenu_data()
{
    // pagina is the page the window opens on, tecla the key pressed with Ctrl, estado the state
    // expected of the record dataset afterwards.
    QTest::addColumn<int>("pagina");
    QTest::addColumn<int>("tecla");
    QTest::addColumn<int>("estado");
    QTest::newRow("Ctrl+M en la ficha modifica")
        << 1 << int(Qt::Key_M) << int(db::DataSetState::Edit);
    QTest::newRow("Ctrl+A en la ficha añade")
        << 1 << int(Qt::Key_A) << int(db::DataSetState::Insert);
    // On the list page Ctrl+M leaves the record dataset browsing.
    QTest::newRow("Ctrl+M en la lista no") << 0 << int(Qt::Key_M) << int(db::DataSetState::Browse);
}

void TestMantenimiento::atajosDelMenu()
{
    QFETCH(int, pagina);
    QFETCH(int, tecla);
    QFETCH(int, estado);
    TPresentadorPrueba presentador;
    prueba::Sesion s(*entorno_, QStringLiteral("ana"));
    FichaMemoria ficha;
    TFormPrueba f(s, &ficha.fuente);
    // Page 0 needs ModoLista 1 and page 1 needs ModoLista 0, as mostrarYOcultar shows.
    f.ModoLista = pagina == 0 ? 1 : 0;
    f.show();
    f.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&f));
    QCOMPARE(f.PageControl->currentIndex(), pagina);
    // The key goes to the grid on the list page and to the page control on the record page.
    QWidget* foco = pagina == 0 ? static_cast<QWidget*>(f.kvDBGridLista) : f.PageControl;
    foco->setFocus();
    QTest::keyClick(foco, static_cast<Qt::Key>(tecla), Qt::ControlModifier);
    QCOMPARE(int(ficha.datos.state()), estado);
    // An edit or insert opened by the key is cancelled before the window and dataset are
    // destroyed.
    if (ficha.datos.isEditing())
        ficha.datos.cancel();
    QVERIFY(presentador.inesperadas.isEmpty());
}

QTEST_MAIN(TestMantenimiento)
#include "tst_mantenimiento.moc"
