// The filing preferences window: what its show prepares, the editor chain,
// and how OK and every other close leave the preference row, also when
// another user works on the same row.

#include "EntornoConfiguracion.h"
#include <BusquedaGuionada.h>

#include <QLabel>
#include <QTabWidget>
#include <QTest>
#include <db/DatabaseError.h>
#include <db/StatementHelpers.h>
#include <documents/ReglasNavegador.h>
#include <kvDBEditLookupSrc.h>
#include <maintenance/ConfiguracionReglas.h>
#include <maintenance/EjecucionDialogos.h>

using namespace prueba;
using Tipo = TPresentadorPrueba::Tipo;

// The window is rebuilt by each Abrir and dropped in cleanup; Buffer reads the data module's row
// buffer, Guardado the stored row, and the tests compare the two.
class TestConfiguracion : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        PrepararProceso();
        SALTAR_SIN_SERVIDOR();
        e.Iniciar();
    }
    void init() { e.Preparar(); }
    // The window goes first, so whatever its destruction does to the preference row happens before
    // Limpiar runs.
    void cleanup()
    {
        ventana.reset();
        e.Limpiar();
    }
    void cleanupTestCase() { e.Terminar(); }

    void sinFilaCancelarNoGuardaNada_data();
    void sinFilaCancelarNoGuardaNada();
    void sinFilaAceptarInsertaLosValoresPorDefecto();
    void rellenoSoloPorNombreExacto_data();
    void rellenoSoloPorNombreExacto();
    void rellenoNoSobrescribeYUsaElTipoGuardado();
    void parametrosDeLosEditoresEnCadaApertura();
    void pestanasYCabeceraPorPrograma_data();
    void pestanasYCabeceraPorPrograma();
    void contabilidadSinAdministracion();
    void contenedoraConTresEjercicios();
    void cambiarContenedoraAjustaLaSubcarpeta_data();
    void cambiarContenedoraAjustaLaSubcarpeta();
    void mismaContenedoraEnDosTipos();
    void textoSinCoincidenciaNoSeGuarda();
    void caracterQueLaBaseNoGuarda_data();
    void caracterQueLaBaseNoGuarda();
    void contenedoraDeExpedientesEsUltimoNivel();
    void aceptarEscribeSoloLosCambios();
    void dosPrimerasAperturasUnaSolaFila();
    void primerasAperturasSimultaneas();
    void aceptarFallidoNoDejaFilaEnEdicion();
    void ejecutarDesdeElMenu();
    void aceptarConAtajo_data();
    void aceptarConAtajo();

private:
    // Any earlier window is destroyed when it is replaced; FormShow alone prepares the window and
    // puts the row in edit without putting the window on screen.
    TFormConfiguracion& Abrir()
    {
        ventana = std::make_unique<TFormConfiguracion>();
        ventana->FormShow();
        return *ventana;
    }
    // Reads the unsaved buffer of the data module's preference row, not the database.
    QVariant Buffer(const QString& columna)
    {
        return e.datos().tPreferencias->fieldByName(columna).value();
    }
    // COMPRAS (7) with PEDIDOS for three years and FACTURAS for one; VENTAS (8)
    // with its own PEDIDOS.
    void CrearCompras()
    {
        e.CrearTipo(7, QStringLiteral("COMPRAS"));
        e.CrearLinea(31, 7, QStringLiteral("PEDIDOS"), QStringLiteral("2023"));
        e.CrearLinea(32, 7, QStringLiteral("PEDIDOS"), QStringLiteral("2025"));
        e.CrearLinea(33, 7, QStringLiteral("PEDIDOS"), QStringLiteral("2024"));
        e.CrearLinea(41, 7, QStringLiteral("FACTURAS"), QStringLiteral("2024"));
        e.CrearTipo(8, QStringLiteral("VENTAS"));
        e.CrearLinea(51, 8, QStringLiteral("PEDIDOS"), QStringLiteral("2030"));
    }

    EntornoConfiguracion e;
    std::unique_ptr<TFormConfiguracion> ventana;
};

void TestConfiguracion::sinFilaCancelarNoGuardaNada_data()
{
    QTest::addColumn<int>("cierre");
    QTest::newRow("Cancelar") << 0;
    QTest::newRow("Esc") << 1;
    QTest::newRow("cruz de la ventana") << 2;
    QTest::newRow("ventana destruida") << 3;
}

void TestConfiguracion::sinFilaCancelarNoGuardaNada()
{
    QFETCH(int, cierre);
    CrearCompras();
    TFormConfiguracion& v = Abrir();
    // With no row stored, the show alone leaves a new row in edit, already filled with defaults.
    QVERIFY(e.FilaEnEdicion());
    QCOMPARE(Buffer(QStringLiteral("CPE_NOMBRE")).toString(), QStringLiteral("COMPRAS"));
    // 0 is the Cancel button, 1 the Esc key, 2 the window's close, 3 the window's destruction.
    switch (cierre) {
    case 0:
        v.BotonCancelar->click();
        break;
    case 1:
        QTest::keyClick(&v, Qt::Key_Escape);
        break;
    case 2:
        v.close();
        break;
    default:
        ventana.reset();
        break;
    }
    QVERIFY(!e.FilaEnEdicion());
    // A later post of the data module's row has nothing to commit.
    e.datos().tPreferencias->close();
    // Reopening reads the database again; a count of 0 shows nothing was written by any of the
    // four ways out.
    e.datos().tPreferencias->open();
    QCOMPARE(e.Preferencias(), 0);
    // No prompt of any kind was shown on the way in or out.
    QVERIFY(e.presentador->llamadas.isEmpty());
}

void TestConfiguracion::sinFilaAceptarInsertaLosValoresPorDefecto()
{
    CrearCompras();
    // The company folder name shown here is what ends in NOMBRE_EMPRESA.
    Sesion().NombreCarpetaEmpresa = QStringLiteral("EMPRESA UNO");
    TFormConfiguracion& v = Abrir();
    v.BotonAceptar->click();
    QCOMPARE(v.result(), int(QDialog::Accepted));
    QVERIFY(!e.FilaEnEdicion());
    QCOMPARE(e.Preferencias(), 1);
    QCOMPARE(e.Guardado(QStringLiteral("ID_EMPRESAADMINISTRADOR")).toInt(), 1);
    QCOMPARE(e.Guardado(QStringLiteral("PROGRAMA_ORIGEN")).toString(), QStringLiteral("O"));
    QCOMPARE(e.Guardado(QStringLiteral("NOMBRE_EMPRESA")).toString(),
             QStringLiteral("EMPRESA UNO"));
    QCOMPARE(e.Guardado(QStringLiteral("CPE_NOMBRE")).toString(), QStringLiteral("COMPRAS"));
    QCOMPARE(e.Guardado(QStringLiteral("CPE_ID_TIPOSDOCUMENTOS")).toInt(), 7);
    QCOMPARE(e.Guardado(QStringLiteral("CPE_CARPETACONTENEDORA")).toString(),
             QStringLiteral("PEDIDOS"));
    // The container's line is the one the folder chooser's tree gives it.
    QCOMPARE(e.Guardado(QStringLiteral("CPE_ID_LINEASTIPODOCUMENTOS")).toInt(), 31);
    QVERIFY(e.Guardado(QStringLiteral("CPE_SUBCARPETA")).isNull());
    // Other groups get their defaults too: purchase invoices go to FACTURAS (41), sales orders to
    // VENTAS' own PEDIDOS (51).
    QCOMPARE(e.Guardado(QStringLiteral("CFA_ID_LINEASTIPODOCUMENTOS")).toInt(), 41);
    QCOMPARE(e.Guardado(QStringLiteral("VPE_ID_LINEASTIPODOCUMENTOS")).toInt(), 51);
    // Types that do not exist leave their groups empty.
    QVERIFY(e.Guardado(QStringLiteral("FCL_NOMBRE")).isNull());
    QVERIFY(e.Guardado(QStringLiteral("CLI_NOMBRE")).toString() == QStringLiteral("COMPRAS"));
    QVERIFY(e.Guardado(QStringLiteral("CLI_CARPETACONTENEDORA")).isNull());
    // The data module reads the stored row again, and a second show edits it.
    QVERIFY(e.datos().tPreferencias->isActive());
    QCOMPARE(e.datos().tPreferencias->recordCount(), 1);
    ventana.reset();
    Abrir().BotonAceptar->click();
    QCOMPARE(e.Preferencias(), 1);
}

void TestConfiguracion::rellenoSoloPorNombreExacto_data()
{
    QTest::addColumn<QString>("tipo");
    QTest::addColumn<QString>("contenedora");
    QTest::addColumn<bool>("tipoTomado");
    QTest::addColumn<bool>("contenedoraTomada");
    QTest::newRow("exactos") << "COMPRAS"
                             << "PEDIDOS" << true << true;
    // The type must match exactly; when it does not, its container is not taken either, since
    // containers are looked up under the type.
    QTest::newRow("tipo en minúsculas") << "compras"
                                        << "PEDIDOS" << false << false;
    QTest::newRow("contenedora en minúsculas") << "COMPRAS"
                                               << "Pedidos" << true << false;
    QTest::newRow("contenedora con blanco") << "COMPRAS"
                                            << "PEDIDOS " << true << false;
}

void TestConfiguracion::rellenoSoloPorNombreExacto()
{
    QFETCH(QString, tipo);
    QFETCH(QString, contenedora);
    QFETCH(bool, tipoTomado);
    QFETCH(bool, contenedoraTomada);
    e.CrearTipo(7, tipo);
    e.CrearLinea(31, 7, contenedora);
    Abrir().BotonAceptar->click();
    // A group that was not filled stores null, read here as 0.
    QCOMPARE(e.Guardado(QStringLiteral("CPE_ID_TIPOSDOCUMENTOS")).toInt(), tipoTomado ? 7 : 0);
    QCOMPARE(e.Guardado(QStringLiteral("CPE_ID_LINEASTIPODOCUMENTOS")).toInt(),
             contenedoraTomada ? 31 : 0);
    QCOMPARE(e.Guardado(QStringLiteral("CPE_CARPETACONTENEDORA")).isNull(), !contenedoraTomada);
}

void TestConfiguracion::rellenoNoSobrescribeYUsaElTipoGuardado()
{
    CrearCompras();
    e.CrearTipo(9, QStringLiteral("OTRO"));
    e.CrearLinea(61, 9, QStringLiteral("PEDIDOS"));
    // CPE names another type and no container; CAL is complete and foreign.
    e.CrearFila(5, {{QStringLiteral("CPE_NOMBRE"), QStringLiteral("OTRO")},
                    {QStringLiteral("CPE_ID_TIPOSDOCUMENTOS"), 9},
                    {QStringLiteral("CAL_NOMBRE"), QStringLiteral("OTRO")},
                    {QStringLiteral("CAL_ID_TIPOSDOCUMENTOS"), 9},
                    {QStringLiteral("CAL_CARPETACONTENEDORA"), QStringLiteral("X")},
                    {QStringLiteral("CAL_ID_LINEASTIPODOCUMENTOS"), 61}});
    Abrir().BotonAceptar->click();
    QCOMPARE(e.Preferencias(), 1);
    QCOMPARE(e.Guardado(QStringLiteral("CPE_NOMBRE")).toString(), QStringLiteral("OTRO"));
    QCOMPARE(e.Guardado(QStringLiteral("CPE_ID_LINEASTIPODOCUMENTOS")).toInt(), 61);
    // A complete group is left as it was, even one naming a container that does not exist.
    QCOMPARE(e.Guardado(QStringLiteral("CAL_CARPETACONTENEDORA")).toString(), QStringLiteral("X"));
    QCOMPARE(e.Guardado(QStringLiteral("CAL_ID_LINEASTIPODOCUMENTOS")).toInt(), 61);
    QCOMPARE(e.Guardado(QStringLiteral("CFA_ID_LINEASTIPODOCUMENTOS")).toInt(), 41);
}

void TestConfiguracion::parametrosDeLosEditoresEnCadaApertura()
{
    CrearCompras();
    // Nothing left to fill: the parameters are still bound from the row.
    QVariantMap fila;
    // Every group names COMPRAS and PEDIDOS, so the show has nothing to fill and the parameters
    // can only come from the stored row.
    for (const TGrupoPreferencia& g : GruposPreferencias()) {
        fila.insert(ColumnaNombre(g.prefijo), QStringLiteral("COMPRAS"));
        fila.insert(ColumnaIdTipo(g.prefijo), 7);
        fila.insert(ColumnaContenedora(g.prefijo), QStringLiteral("PEDIDOS"));
    }
    e.CrearFila(5, fila);
    TFormConfiguracion& v = Abrir();
    for (const TGrupoPreferencia& g : GruposPreferencias()) {
        // Each container editor filters by the group's type, 7, except EXP, which gets 0.
        QCOMPARE(
            v.EditorContenedora(g.prefijo)->ParamByName(QStringLiteral("ParIdTipo")).valor.toInt(),
            g.prefijo == QLatin1String("EXP") ? 0 : 7);
        // EXP has no subfolder editor, so groups without one are skipped.
        if (TkvDBEditLookup* sub = v.EditorSubcarpeta(g.prefijo)) {
            QCOMPARE(sub->ParamByName(QStringLiteral("ParIdTipo")).valor.toInt(), 7);
            QCOMPARE(sub->ParamByName(QStringLiteral("ParCarpeta")).valor.toString(),
                     QStringLiteral("PEDIDOS"));
        }
    }
    // The container list shows each name of type 7 once: FACTURAS and PEDIDOS, not one entry per
    // year.
    QCOMPARE(Lista(*v.EditorContenedora(QStringLiteral("VFA"))),
             QStringList({"FACTURAS", "PEDIDOS"}));
    QCOMPARE(Lista(*v.EditorSubcarpeta(QStringLiteral("VFA"))),
             QStringList({"2025", "2024", "2023"}));
    // A fixed count of editors: adding or removing one in the window changes it.
    QCOMPARE(v.Editores().size(), 72);
}

void TestConfiguracion::pestanasYCabeceraPorPrograma_data()
{
    QTest::addColumn<QString>("programa");
    QTest::addColumn<int>("empresa");
    QTest::addColumn<int>("alto");
    QTest::addColumn<QString>("ejercicio");
    QTest::addColumn<bool>("cabecera");
    QTest::addColumn<QString>("ruta");
    // In the commercial program the year shown is the current one.
    const QString anio = QString::number(QDate::currentDate().year());
    QTest::newRow("comercial") << "O" << 1 << 581 << anio << false << "/archivo";
    // For accounting, company 2 has a year to show and the path adds the company folder; company
    // 99 has no year and shows an empty label.
    QTest::newRow("contabilidad") << "R" << 2 << 683 << "2024" << true << "/archivo/EMPRESA UNO";
    QTest::newRow("contabilidad sin ejercicio")
        << "R" << 99 << 683 << "" << true << "/archivo/EMPRESA UNO";
    QTest::newRow("otro programa") << "X" << 1 << 581 << anio << false << "/archivo/EMPRESA UNO";
}

void TestConfiguracion::pestanasYCabeceraPorPrograma()
{
    QFETCH(QString, programa);
    QFETCH(int, empresa);
    QFETCH(int, alto);
    QFETCH(QString, ejercicio);
    QFETCH(bool, cabecera);
    QFETCH(QString, ruta);
    e.Limpiar();
    // The environment is prepared again with this row's program and company instead of the
    // defaults init used.
    e.Preparar(programa, empresa);
    Sesion().NombreCarpetaEmpresa = QStringLiteral("EMPRESA UNO");
    CrearCompras();
    TFormConfiguracion& v = Abrir();
    QCOMPARE(v.height(), alto);
    QCOMPARE(v.windowTitle(), QStringLiteral("   Configuración General"));
    QCOMPARE(v.LabelRuta->text(), ruta);
    QCOMPARE(v.LabelValorEjercicioEmpresa->text(), ejercicio);
    QCOMPARE(!v.LabelValorNombreEmpresa->isHidden(), cabecera);
    QCOMPARE(!v.LabelValorCodigoEmpresa->isHidden(), cabecera);
    if (empresa == 2) {
        QCOMPARE(v.LabelValorCodigoEmpresa->text(), QStringLiteral("0001"));
        QCOMPARE(v.LabelValorIdEmpresa->text(), QStringLiteral("2"));
        QCOMPARE(v.LabelValorNombreCarpeta->text(), QStringLiteral("EMPRESA UNO"));
    }
    const bool comercial = programa == QLatin1String("O");
    using P = TPestanaPreferencias;
    // The six commercial tabs show only for program "O", accounting only for the others, and
    // Expedientes for none.
    for (P p : {P::Ficheros, P::Compras, P::Ventas, P::Cobros, P::Pagos, P::SAT})
        QCOMPARE(v.PestanaVisible(p), comercial);
    QCOMPARE(v.PestanaVisible(P::Contabilidad), !comercial);
    QVERIFY(!v.PestanaVisible(P::Expedientes));
    QCOMPARE(v.PageControlConfiguracion->currentWidget(),
             comercial ? v.TabSheetFicheros : v.TabSheetContabilidad);
    // Every group gets its defaults, shown or not.
    QCOMPARE(Buffer(QStringLiteral("CPE_ID_LINEASTIPODOCUMENTOS")).toInt(), 31);
    QVERIFY(e.presentador->llamadas.isEmpty());
}

void TestConfiguracion::contabilidadSinAdministracion()
{
    e.Limpiar();
    e.Preparar(QStringLiteral("R"), 2);
    // The administration database is closed before the show, which then has nowhere to read the
    // accounting year from.
    e.modulo->sesion.IBDBAdministrador.close();
    e.CrearTipo(7, QStringLiteral("CONTABILIDAD"));
    e.CrearLinea(31, 7, QStringLiteral("1-FACTURAS COMPRA"));
    TFormConfiguracion& v = Abrir();
    // Exactly one notice, and it names administration.
    QCOMPARE(e.presentador->De(Tipo::Aviso).size(), 1);
    QVERIFY(e.presentador->De(Tipo::Aviso)
                .first()
                .aviso.Texto.contains(QStringLiteral("administración")));
    QVERIFY(v.LabelValorEjercicioEmpresa->text().isEmpty());
    QVERIFY(e.FilaEnEdicion());
    // Without a year nothing is created, and the rest still works.
    v.BotonCrear(18)->click();
    // The creation button makes no line without a year: the count stays at the one line created
    // here.
    QCOMPARE(e.Lineas(), 1);
    v.BotonAceptar->click();
    // OK still stores the accounting container found by its name.
    QCOMPARE(e.Guardado(QStringLiteral("CONFC_ID_LINEASTIPODOCUMENTOS")).toInt(), 31);
}

void TestConfiguracion::contenedoraConTresEjercicios()
{
    CrearCompras();
    // An empty stored row, so no group starts with a container.
    e.CrearFila(5);
    TFormConfiguracion& v = Abrir();
    TkvDBEditLookup& contenedora = *v.EditorContenedora(QStringLiteral("CPE"));
    TkvDBEditLookup& subcarpeta = *v.EditorSubcarpeta(QStringLiteral("CPE"));
    Elegir(contenedora, QStringLiteral("PEDIDOS"));
    QCOMPARE(Buffer(QStringLiteral("CPE_CARPETACONTENEDORA")).toString(),
             QStringLiteral("PEDIDOS"));
    // The id the folder chooser's tree gives the container node.
    const QList<TNodoCarpeta> arbol = ConstruirArbolCarpetas(e.base());
    int nodo = -1;
    // Looks for the level-2 node of type 7 named PEDIDOS; when several match, the last one wins.
    for (qsizetype i = 0; i < arbol.size(); ++i)
        if (arbol[i].nivel == 2 && arbol[i].idTipo == 7 && arbol[i].nombre == "PEDIDOS")
            nodo = int(i);
    QVERIFY(nodo >= 0);
    QCOMPARE(Buffer(QStringLiteral("CPE_ID_LINEASTIPODOCUMENTOS")).toInt(), arbol[nodo].idLinea);
    QCOMPARE(Lista(subcarpeta), QStringList({"2025", "2024", "2023"}));

    // Picking 2024 moves the group to that year's line, 33.
    Elegir(subcarpeta, QStringLiteral("2024"));
    QCOMPARE(Buffer(QStringLiteral("CPE_SUBCARPETA")).toString(), QStringLiteral("2024"));
    QCOMPARE(Buffer(QStringLiteral("CPE_ID_LINEASTIPODOCUMENTOS")).toInt(), 33);
    v.BotonAceptar->click();
    // The chooser finds that folder for a purchase order.
    Sesion().CodigoOrigenDocumento = QStringLiteral("PC");
    // NodoPorDefecto returns an index into the tree, or a negative value when no node is found.
    const int defecto = NodoPorDefecto(e.datos(), Sesion(), arbol);
    QVERIFY(defecto >= 0);
    // With the accepted preferences, a purchase order ("PC") lands on the 2024 line.
    QCOMPARE(arbol[defecto].idLinea, 33);
}

void TestConfiguracion::cambiarContenedoraAjustaLaSubcarpeta_data()
{
    QTest::addColumn<QString>("subcarpeta");
    QTest::addColumn<QVariant>("queda");
    QTest::addColumn<int>("linea");
    // FACTURAS has 2024 only.
    QTest::newRow("la nueva la tiene") << "2024" << QVariant(QStringLiteral("2024")) << 41;
    // FACTURAS has no 2025, so the subfolder is cleared and the line falls back to FACTURAS' own,
    // 41.
    QTest::newRow("la nueva no la tiene") << "2025" << QVariant() << 41;
}

void TestConfiguracion::cambiarContenedoraAjustaLaSubcarpeta()
{
    QFETCH(QString, subcarpeta);
    QFETCH(QVariant, queda);
    QFETCH(int, linea);
    CrearCompras();
    // A second FACTURAS year, so its list shows 2024 and 2020.
    e.CrearLinea(42, 7, QStringLiteral("FACTURAS"), QStringLiteral("2020"));
    TFormConfiguracion& v = Abrir();
    Elegir(*v.EditorContenedora(QStringLiteral("CPE")), QStringLiteral("PEDIDOS"));
    Elegir(*v.EditorSubcarpeta(QStringLiteral("CPE")), subcarpeta);
    // The subfolder is chosen under PEDIDOS and the container changed afterwards, so the subfolder
    // must be checked again under FACTURAS.
    Elegir(*v.EditorContenedora(QStringLiteral("CPE")), QStringLiteral("FACTURAS"));
    QCOMPARE(Buffer(QStringLiteral("CPE_SUBCARPETA")).isNull(), queda.isNull());
    if (!queda.isNull())
        QCOMPARE(Buffer(QStringLiteral("CPE_SUBCARPETA")).toString(), queda.toString());
    QCOMPARE(Buffer(QStringLiteral("CPE_ID_LINEASTIPODOCUMENTOS")).toInt(), linea);
    QCOMPARE(Lista(*v.EditorSubcarpeta(QStringLiteral("CPE"))), QStringList({"2024", "2020"}));
}

void TestConfiguracion::mismaContenedoraEnDosTipos()
{
    CrearCompras();
    TFormConfiguracion& v = Abrir();
    // VENTAS' PEDIDOS (2030) never shows under COMPRAS, nor the other way.
    QCOMPARE(Lista(*v.EditorSubcarpeta(QStringLiteral("CPE"))),
             QStringList({"2025", "2024", "2023"}));
    QCOMPARE(Lista(*v.EditorSubcarpeta(QStringLiteral("VPE"))), QStringList({"2030"}));
    Elegir(*v.EditorSubcarpeta(QStringLiteral("VPE")), QStringLiteral("2030"));
    QCOMPARE(Buffer(QStringLiteral("VPE_ID_LINEASTIPODOCUMENTOS")).toInt(), 51);
    e.presentador->Limpiar();
    // 2025 belongs to COMPRAS' PEDIDOS: under VPE it is refused with one message, and the line
    // stays 51.
    Elegir(*v.EditorSubcarpeta(QStringLiteral("VPE")), QStringLiteral("2025"));
    QCOMPARE(e.presentador->De(Tipo::Mensaje).size(), 1);
    QCOMPARE(Buffer(QStringLiteral("VPE_ID_LINEASTIPODOCUMENTOS")).toInt(), 51);
}

void TestConfiguracion::textoSinCoincidenciaNoSeGuarda()
{
    CrearCompras();
    TFormConfiguracion& v = Abrir();
    TkvDBEditLookup& contenedora = *v.EditorContenedora(QStringLiteral("CPE"));
    // A name with no match is refused with one message, and the editor goes back to the default
    // PEDIDOS.
    Elegir(contenedora, QStringLiteral("NO HAY TAL"));
    QCOMPARE(e.presentador->De(Tipo::Mensaje).size(), 1);
    QVERIFY(e.presentador->De(Tipo::Mensaje)
                .first()
                .texto.startsWith(QStringLiteral("No existe \"NO HAY TAL\"")));
    QCOMPARE(contenedora.text(), QStringLiteral("PEDIDOS"));
    QCOMPARE(Buffer(QStringLiteral("CPE_CARPETACONTENEDORA")).toString(),
             QStringLiteral("PEDIDOS"));
    QCOMPARE(Buffer(QStringLiteral("CPE_ID_LINEASTIPODOCUMENTOS")).toInt(), 31);
    v.BotonAceptar->click();
    QCOMPARE(e.Guardado(QStringLiteral("CPE_CARPETACONTENEDORA")).toString(),
             QStringLiteral("PEDIDOS"));
}

void TestConfiguracion::caracterQueLaBaseNoGuarda_data()
{
    QTest::addColumn<QString>("tecleado");
    QTest::addColumn<QString>("caracter");
    QTest::addColumn<QString>("queda"); // the editor's text afterwards
    QTest::newRow("lambda") << QStringLiteral("PEλ") << QStringLiteral("λ") << QStringLiteral("PE");
    // The emoji lies outside the 16-bit range, so it is typed as one character; the message must
    // name it whole, not as two halves.
    QTest::newRow("emoji en medio")
        << QStringLiteral("PE\U0001F600D") << QStringLiteral("\U0001F600") << QStringLiteral("PED");
}

// A character outside ISO-8859-1 typed into a lookup editor is refused as it
// is typed, naming the editor by its row and column and the character as it
// was typed; the rest of the text stays and nothing is stored.
void TestConfiguracion::caracterQueLaBaseNoGuarda()
{
    QFETCH(QString, tecleado);
    QFETCH(QString, caracter);
    QFETCH(QString, queda);
    CrearCompras();
    TFormConfiguracion& v = Abrir();
    TkvDBEditLookup& contenedora = *v.EditorContenedora(QStringLiteral("CPE"));
    // The focus event is sent directly, so the editor acts as if tabbed into without the window
    // being shown.
    QFocusEvent entrada(QEvent::FocusIn, Qt::TabFocusReason);
    QCoreApplication::sendEvent(&contenedora, &entrada);
    // Everything is selected, so the first typed character replaces the default text.
    contenedora.selectAll();
    e.presentador->Limpiar();
    // Each code point goes as its own key press, with no key code and only its text.
    for (const char32_t c : tecleado.toUcs4())
        QTest::sendKeyEvent(QTest::Click, &contenedora, Qt::Key_unknown, QString::fromUcs4(&c, 1),
                            Qt::NoModifier);
    QCOMPARE(contenedora.text(), queda);
    QStringList textos;
    // Joins every text of each call, so the refusal is counted whatever kind of prompt carries it.
    for (const TPresentadorPrueba::Llamada& l : e.presentador->llamadas)
        textos << l.texto + l.aviso.Texto + l.error.TextoCorto + l.error.TextoLargo;
    QCOMPARE(textos.size(), 1);
    // The editor is named by its caption, never by its object name.
    QVERIFY2(textos[0].contains(QStringLiteral("\"Pedidos (Carpetas Contenedoras)\"")) &&
                 textos[0].contains(QLatin1Char('"') + caracter + QLatin1Char('"')) &&
                 !textos[0].contains(QStringLiteral("kvDBEdit")),
             qPrintable(textos[0]));
    QCOMPARE(Buffer(QStringLiteral("CPE_ID_LINEASTIPODOCUMENTOS")).toInt(), 31);
}

void TestConfiguracion::contenedoraDeExpedientesEsUltimoNivel()
{
    e.CrearTipo(7, QStringLiteral("EXPEDIENTES"));
    e.CrearLinea(71, 7, QStringLiteral("ASUNTOS"));
    e.CrearLinea(72, 7, QStringLiteral("ASUNTOS"), QStringLiteral("2024"));
    TFormConfiguracion& v = Abrir();
    // The Expedientes container is found by its object name and is the group's container editor;
    // the group has no subfolder editor.
    TkvDBEditLookup* editor = v.Editor(QStringLiteral("kvDBEditLookupExpedientes_Asuntos"));
    QVERIFY(editor);
    QCOMPARE(editor, v.EditorContenedora(QStringLiteral("EXP")));
    QVERIFY(!v.EditorSubcarpeta(QStringLiteral("EXP")));
    // The type is set by hand, since this editor's type parameter is 0 after the show.
    editor->ParamByName(QStringLiteral("ParIdTipo")).valor = 7;
    Elegir(*editor, QStringLiteral("ASUNTOS"));
    // Expedientes takes the line without a year, 71, not the 2024 one, 72.
    QCOMPARE(Buffer(QStringLiteral("EXP_ID_LINEASTIPODOCUMENTOS")).toInt(), 71);
}

void TestConfiguracion::aceptarEscribeSoloLosCambios()
{
    CrearCompras();
    e.CrearFila(5, {{QStringLiteral("CPE_NOMBRE"), QStringLiteral("COMPRAS")},
                    {QStringLiteral("CPE_ID_TIPOSDOCUMENTOS"), 7},
                    {QStringLiteral("CPE_CARPETACONTENEDORA"), QStringLiteral("PEDIDOS")},
                    {QStringLiteral("CPE_ID_LINEASTIPODOCUMENTOS"), 31}});
    TFormConfiguracion& v = Abrir();
    Elegir(*v.EditorSubcarpeta(QStringLiteral("CPE")), QStringLiteral("2025"));
    // Meanwhile another user points sales invoices elsewhere and commits.
    {
        // A second connection commits a change to VFA while the window still holds the row.
        std::unique_ptr<db::Database> otro = e.OtroUsuario();
        db::execute(*otro, QStringLiteral("UPDATE PREFERENCIAS SET VFA_NOMBRE = 'VENTAS', "
                                          "VFA_ID_TIPOSDOCUMENTOS = 8, VFA_CARPETACONTENEDORA = "
                                          "'PEDIDOS', VFA_ID_LINEASTIPODOCUMENTOS = 51 WHERE "
                                          "IDPREFERENCIAS = 5"));
        otro->transaction().commit();
    }
    v.BotonAceptar->click();
    QCOMPARE(v.result(), int(QDialog::Accepted));
    QCOMPARE(e.Preferencias(), 1);
    QCOMPARE(e.Guardado(QStringLiteral("CPE_SUBCARPETA")).toString(), QStringLiteral("2025"));
    QCOMPARE(e.Guardado(QStringLiteral("CPE_ID_LINEASTIPODOCUMENTOS")).toInt(), 32);
    // The other user's VFA values survive OK, so the window writes only the columns it changed.
    QCOMPARE(e.Guardado(QStringLiteral("VFA_ID_LINEASTIPODOCUMENTOS")).toInt(), 51);
    QCOMPARE(e.Guardado(QStringLiteral("VFA_CARPETACONTENEDORA")).toString(),
             QStringLiteral("PEDIDOS"));
}

void TestConfiguracion::dosPrimerasAperturasUnaSolaFila()
{
    CrearCompras();
    TFormConfiguracion& v = Abrir();
    Elegir(*v.EditorSubcarpeta(QStringLiteral("CPE")), QStringLiteral("2024"));
    // Another user's first opening was confirmed while this window was open.
    {
        std::unique_ptr<db::Database> otro = e.OtroUsuario();
        // The other user's row, 900, is committed before this window's OK.
        db::execute(*otro,
                    QStringLiteral("INSERT INTO PREFERENCIAS (IDPREFERENCIAS, "
                                   "ID_EMPRESAADMINISTRADOR, PROGRAMA_ORIGEN, FCL_NOMBRE) VALUES "
                                   "(900, 1, 'O', 'DEL OTRO')"));
        otro->transaction().commit();
    }
    v.BotonAceptar->click();
    QCOMPARE(e.Preferencias(), 1);
    // OK writes into row 900 instead of inserting a second row, so the row count is 1.
    QCOMPARE(e.Guardado(QStringLiteral("IDPREFERENCIAS")).toInt(), 900);
    // The other user's FCL stays; CPE (33) and the defaults VPE (51) come from this window.
    QCOMPARE(e.Guardado(QStringLiteral("FCL_NOMBRE")).toString(), QStringLiteral("DEL OTRO"));
    QCOMPARE(e.Guardado(QStringLiteral("CPE_ID_LINEASTIPODOCUMENTOS")).toInt(), 33);
    QCOMPARE(e.Guardado(QStringLiteral("VPE_ID_LINEASTIPODOCUMENTOS")).toInt(), 51);
}

void TestConfiguracion::primerasAperturasSimultaneas()
{
    CrearCompras();
    TFormConfiguracion& v = Abrir();
    Elegir(*v.EditorSubcarpeta(QStringLiteral("CPE")), QStringLiteral("2024"));
    // Another first opening writes its row and commits only after this
    // window checked for one: neither saw the other before inserting.
    std::unique_ptr<db::Database> otro = e.OtroUsuario();
    TEscrituraPreferencias suya;
    suya.idEmpresa = 1;
    suya.programa = QStringLiteral("O");
    suya.actual = {{QStringLiteral("FCL_NOMBRE"), QStringLiteral("DEL OTRO")},
                   {QStringLiteral("CPE_NOMBRE"), QStringLiteral("DEL OTRO")}};
    // The other row is inserted but not committed when this window checks, so OK inserts a second
    // row.
    QVERIFY(GrabarPreferencias(*otro, suya).insertada);
    v.BotonAceptar->click();
    QCOMPARE(v.result(), int(QDialog::Accepted));
    otro->transaction().commit();
    // Both inserts are committed: two rows until one side joins them.
    QCOMPARE(e.Preferencias(), 2);
    // The other window joins the rows after its commit, as this one did.
    const int queda = UnificarPreferencias(*otro, 1, QStringLiteral("O"));
    otro->transaction().commit();
    QCOMPARE(e.Preferencias(), 1);
    QCOMPARE(e.Guardado(QStringLiteral("IDPREFERENCIAS")).toInt(), queda);
    // Each keeps what it set; in a group both set, the first row's stays.
    QCOMPARE(e.Guardado(QStringLiteral("FCL_NOMBRE")).toString(), QStringLiteral("DEL OTRO"));
    QCOMPARE(e.Guardado(QStringLiteral("CPE_NOMBRE")).toString(), QStringLiteral("COMPRAS"));
    QCOMPARE(e.Guardado(QStringLiteral("CPE_ID_LINEASTIPODOCUMENTOS")).toInt(), 33);
}

void TestConfiguracion::aceptarFallidoNoDejaFilaEnEdicion()
{
    CrearCompras();
    e.CrearFila(5);
    TFormConfiguracion& v = Abrir();
    // Another user holds an uncommitted change of the same row.
    std::unique_ptr<db::Database> otro = e.OtroUsuario();
    // Left uncommitted, so this connection still holds its change to row 5 when OK tries to write
    // the same row.
    db::execute(*otro, QStringLiteral("UPDATE PREFERENCIAS SET FCL_NOMBRE = 'OTRO' WHERE "
                                      "IDPREFERENCIAS = 5"));
    v.BotonAceptar->click();
    // The failure reaches the user through the presenter, and the dialog is not accepted.
    QVERIFY(!e.presentador->llamadas.isEmpty());
    QVERIFY(v.result() != int(QDialog::Accepted));
    QVERIFY(e.FilaEnEdicion()); // the window is still open on it
    // Closing after the failure releases the row.
    v.close();
    QVERIFY(!e.FilaEnEdicion());
    otro->transaction().rollback();
    otro.reset();
    // Nothing the window had is committed by a later post.
    TkvIBDataSet& p = *e.datos().tPreferencias;
    // A post of an unrelated column by the data module: it must not also store the defaults the
    // window had put in the buffer, such as CPE_NOMBRE.
    p.edit();
    p.fieldByName(QStringLiteral("FPO_NOMBRE")).setValue(QStringLiteral("X"));
    p.post();
    QVERIFY(e.Guardado(QStringLiteral("CPE_NOMBRE")).isNull());
}

void TestConfiguracion::ejecutarDesdeElMenu()
{
    CrearCompras();
    QString titulo;
    bool enEdicion = false;
    // The executor runs instead of the dialog: it records the title and whether the row was in
    // edit, then rejects.
    EstablecerEjecutorDialogo([&](QDialog& d) {
        titulo = d.windowTitle();
        enEdicion = e.FilaEnEdicion();
        return int(QDialog::Rejected);
    });
    const int r = TFormConfiguracion::Ejecutar();
    // Cleared again, so later dialogs run the usual way.
    EstablecerEjecutorDialogo(nullptr);
    QCOMPARE(r, int(QDialog::Rejected));
    QCOMPARE(titulo, QStringLiteral("   Configuración General"));
    QVERIFY(enEdicion);
    // Rejecting from the menu leaves no row in edit and nothing stored.
    QVERIFY(!e.FilaEnEdicion());
    QCOMPARE(e.Preferencias(), 0);
}

void TestConfiguracion::aceptarConAtajo_data()
{
    QTest::addColumn<bool>("elegir"); // ALBARANES picked with F2 first
    QTest::addColumn<QString>("tecleado");
    QTest::addColumn<QString>("guardado"); // empty: refused, nothing stored
    QTest::addColumn<int>("linea");
    QTest::newRow("tecleado sobre una elección") << true << "FACTURAS"
                                                 << "FACTURAS" << 41;
    QTest::newRow("código inexistente") << true << "ZZ9" << QString() << 0;
    QTest::newRow("tecleado sin elección") << false << "facturas"
                                           << "FACTURAS" << 41;
}

// Alt+A leaves the focus in the container editor: the code typed there is
// the one stored, and an unknown one is refused with the window kept open.
void TestConfiguracion::aceptarConAtajo()
{
    QFETCH(bool, elegir);
    QFETCH(QString, tecleado);
    QFETCH(QString, guardado);
    QFETCH(int, linea);
    CrearCompras();
    // A third container, ALBARANES (61), that the search window picks.
    e.CrearLinea(61, 7, QStringLiteral("ALBARANES"));
    TFormConfiguracion& v = Abrir();
    // This test needs a real, active window: focus, F2 and the Alt+A shortcut only work on one.
    v.PageControlConfiguracion->setCurrentWidget(v.TabSheetCompras);
    v.show();
    QVERIFY(QTest::qWaitForWindowActive(&v));
    TkvDBEditLookup& contenedora = *v.EditorContenedora(QStringLiteral("CPE"));
    // Scripted search window: it picks ALBARANES and counts how many windows opened.
    prueba::BusquedaGuionada busqueda;
    busqueda.elegir = QStringLiteral("ALBARANES");
    contenedora.setFocus(Qt::TabFocusReason);
    QTRY_VERIFY(contenedora.hasFocus());
    if (elegir) {
        QTest::keyClick(&contenedora, Qt::Key_F2);
        // F2 opens exactly one search window, and its pick reaches the buffer at once.
        QCOMPARE(busqueda.ventanas, 1);
        QCOMPARE(Buffer(QStringLiteral("CPE_CARPETACONTENEDORA")).toString(),
                 QStringLiteral("ALBARANES"));
        // The search window has gone: the keys come back to this window.
        v.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&v));
        QTRY_VERIFY(contenedora.hasFocus());
    }
    // Select all, so the typed code replaces what is there.
    contenedora.selectAll();
    QTest::keyClicks(&contenedora, tecleado);
    // Alt+A presses OK while the focus is still in the container editor.
    QTest::keyClick(&contenedora, Qt::Key_A, Qt::AltModifier);
    // A shortcut's click is an animated one: it ends once the button is up.
    QTRY_VERIFY(!v.BotonAceptar->isDown());
    const auto mensajes = e.presentador->De(Tipo::Mensaje);
    // Refused: one "No existe" message, the window stays open with the focus in the editor,
    // nothing is stored, and the editor shows ALBARANES, the last pick.
    if (guardado.isEmpty()) {
        QCOMPARE(mensajes.size(), 1);
        QVERIFY2(mensajes.first().texto.startsWith(QStringLiteral("No existe \"ZZ9\"")),
                 qPrintable(mensajes.first().texto));
        QVERIFY(v.isVisible());
        QVERIFY(contenedora.hasFocus());
        QCOMPARE(e.Preferencias(), 0);
        QCOMPARE(contenedora.text(), QStringLiteral("ALBARANES"));
        return;
    }
    // Accepted: no message, the window is closed, and the typed container and its line are stored.
    QCOMPARE(mensajes.size(), 0);
    QVERIFY(!v.isVisible());
    QCOMPARE(v.result(), int(QDialog::Accepted));
    QCOMPARE(e.Guardado(QStringLiteral("CPE_CARPETACONTENEDORA")).toString(), guardado);
    QCOMPARE(e.Guardado(QStringLiteral("CPE_ID_LINEASTIPODOCUMENTOS")).toInt(), linea);
}

QTEST_MAIN(TestConfiguracion)
#include "tst_configuracion.moc"
