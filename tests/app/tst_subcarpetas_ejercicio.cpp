// The fiscal year's folder lines of the preferences window: which groups
// get one for each calling program, that a second press adds nothing, that
// lines and row are written together, what Cancel keeps afterwards, and that
// two clerks making one fiscal year's line at once make it once.

#include "DosUsuarios.h"
#include "EntornoConfiguracion.h"

#include <QDate>
#include <QLabel>
#include <QTest>
#include <db/StatementHelpers.h>
#include <kvDBEditLookupSrc.h>
#include <maintenance/SubcarpetasEjercicio.h>
#include <messages/Excepciones.h>

using namespace prueba;
using Tipo = TPresentadorPrueba::Tipo;

class TestSubcarpetasEjercicio : public QObject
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
    void cleanup()
    {
        ventana.reset();
        e.Limpiar();
    }
    void cleanupTestCase() { e.Terminar(); }

    void crearTodos_data();
    void crearTodos();
    void confirmacionNoDada_data();
    void confirmacionNoDada();
    void crearUnGrupo();
    void sinTipoOContenedoraNoCrea();
    void falloNoDejaLineasSueltas();
    void cancelarTrasCrearConservaLoCreado();
    void dosUsuariosALaVez();
    void bloqueoQueNoLlega();

private:
    TFormConfiguracion& Abrir()
    {
        ventana = std::make_unique<TFormConfiguracion>();
        ventana->FormShow();
        return *ventana;
    }
    // The line a group's stored preference points at: type, container, subfolder.
    QVariantList LineaDe(const QString& prefijo)
    {
        const QVariant id = e.Guardado(ColumnaIdLinea(prefijo));
        if (id.isNull())
            return {};
        const std::optional<QVariantList> fila =
            db::row(e.base(),
                    QStringLiteral("SELECT ID_TIPOSDOCUMENTOS, CARPETACONTENEDORA, SUBCARPETA "
                                   "FROM LINEASTIPODOCUMENTOS WHERE IDLINEASTIPODOCUMENTOS = :ID"),
                    {{QStringLiteral("ID"), id}});
        return fila.value_or(QVariantList());
    }
    QList<int> IdsLineas()
    {
        QList<int> ids;
        for (const TGrupoPreferencia& g : GruposPreferencias())
            ids << e.Guardado(ColumnaIdLinea(g.prefijo)).toInt();
        return ids;
    }

    EntornoConfiguracion e;
    std::unique_ptr<TFormConfiguracion> ventana;
};

void TestSubcarpetasEjercicio::crearTodos_data()
{
    QTest::addColumn<QString>("programa");
    QTest::addColumn<int>("empresa");
    QTest::addColumn<QString>("ejercicio");
    QTest::addColumn<int>("creadas");
    const QString anio = QString::number(QDate::currentDate().year());
    QTest::newRow("comercial") << "O" << 1 << anio << 19;
    // The accounting company's fiscal year, not the calendar's.
    QTest::newRow("contabilidad") << "R" << 1 << "2023" << 6;
    QTest::newRow("otro programa") << "X" << 1 << anio << 0;
}

void TestSubcarpetasEjercicio::crearTodos()
{
    QFETCH(QString, programa);
    QFETCH(int, empresa);
    QFETCH(QString, ejercicio);
    QFETCH(int, creadas);
    e.Limpiar();
    e.Preparar(programa, empresa);
    e.CrearEstructuraCompleta();
    const int antes = e.Lineas();
    TFormConfiguracion& v = Abrir();
    QCOMPARE(v.LabelValorEjercicioEmpresa->text(), ejercicio);
    e.presentador->Responder(Tipo::Confirmacion, true);
    v.BitBtnCrearAnioTodos->click();
    QCOMPARE(e.presentador->Pendientes(), 0);
    const QList<TPresentadorPrueba::Llamada> preguntas = e.presentador->De(Tipo::Confirmacion);
    QCOMPARE(preguntas.size(), 1);
    QCOMPARE(preguntas.first().confirmacion.Titulo,
             QStringLiteral("Crear Estructura Año ") + ejercicio);
    QCOMPARE(preguntas.first().confirmacion.Texto,
             QStringLiteral("\n\n¿ Deseas Crear Estructura Año ") + ejercicio +
                 QStringLiteral(" ?"));
    QCOMPARE(e.Lineas(), antes + creadas);
    // The row was written with them and is in edit again.
    QCOMPARE(e.Preferencias(), 1);
    QVERIFY(e.FilaEnEdicion());
    for (const TGrupoPreferencia* g : GruposDeCreacion(programa, -1)) {
        const QVariantList linea = LineaDe(g->prefijo);
        QCOMPARE(linea.size(), 3);
        QCOMPARE(linea.at(1).toString(), g->contenedora);
        QCOMPARE(linea.at(2).toString(), ejercicio);
        QCOMPARE(e.Guardado(ColumnaSubcarpeta(g->prefijo)).toString(), ejercicio);
    }
    // The other program's groups are left at their container.
    for (const TGrupoPreferencia& g : GruposPreferencias())
        if (!GruposDeCreacion(programa, -1).contains(&g))
            QVERIFY(e.Guardado(ColumnaSubcarpeta(g.prefijo)).isNull());
    if (creadas > 0) {
        const QString prefijo = GruposDeCreacion(programa, -1).first()->prefijo;
        QCOMPARE(Lista(*v.EditorSubcarpeta(prefijo)).first(), ejercicio);
    }

    // A second press in the same year adds nothing and keeps the pointers.
    const QList<int> ids = IdsLineas();
    e.presentador->Responder(Tipo::Confirmacion, true);
    v.BitBtnCrearAnioTodos->click();
    QCOMPARE(e.Lineas(), antes + creadas);
    QCOMPARE(IdsLineas(), ids);
    v.BotonAceptar->click();
    QCOMPARE(IdsLineas(), ids);
}

void TestSubcarpetasEjercicio::confirmacionNoDada_data()
{
    QTest::addColumn<bool>("guion");
    QTest::newRow("rechazada") << true;
    QTest::newRow("sin poder mostrarse") << false;
}

void TestSubcarpetasEjercicio::confirmacionNoDada()
{
    QFETCH(bool, guion);
    e.CrearEstructuraCompleta();
    const int antes = e.Lineas();
    TFormConfiguracion& v = Abrir();
    if (guion)
        e.presentador->Responder(Tipo::Confirmacion, false);
    v.BitBtnCrearAnioTodos->click();
    QCOMPARE(e.presentador->De(Tipo::Confirmacion).size(), 1);
    QCOMPARE(e.Lineas(), antes);
    QCOMPARE(e.Preferencias(), 0);
    v.BotonCancelar->click();
    QCOMPARE(e.Preferencias(), 0);
}

void TestSubcarpetasEjercicio::crearUnGrupo()
{
    e.CrearEstructuraCompleta();
    const int antes = e.Lineas();
    TFormConfiguracion& v = Abrir();
    QPushButton* boton = v.BotonCrear(3);
    QVERIFY(boton);
    QCOMPARE(boton->objectName(), QStringLiteral("BitBtn4"));
    boton->click();
    boton->click();
    QCOMPARE(e.Lineas(), antes + 1);
    const QString anio = QString::number(QDate::currentDate().year());
    QCOMPARE(LineaDe(QStringLiteral("CPE")).value(2).toString(), anio);
    QVERIFY(e.Guardado(QStringLiteral("CAL_SUBCARPETA")).isNull());
    // The second press is told that the line was there already.
    const QList<TPresentadorPrueba::Llamada> avisos = e.presentador->De(Tipo::Aviso);
    QCOMPARE(e.presentador->llamadas.size(), 1);
    QCOMPARE(avisos.size(), 1);
    QVERIFY(avisos.first().aviso.Texto.contains(QStringLiteral("ya existía")));
    QVERIFY(avisos.first().aviso.Texto.contains(anio));
}

void TestSubcarpetasEjercicio::sinTipoOContenedoraNoCrea()
{
    // FICHEROS exists without the suppliers' container; no SAT type at all.
    e.CrearTipo(1, QStringLiteral("FICHEROS"));
    e.CrearLinea(11, 1, QStringLiteral("CLIENTES"));
    TFormConfiguracion& v = Abrir();
    v.BotonCrear(1)->click();
    v.BotonCrear(24)->click();
    QCOMPARE(e.Lineas(), 1);
    const QList<TPresentadorPrueba::Llamada> avisos = e.presentador->De(Tipo::Aviso);
    QCOMPARE(avisos.size(), 2);
    QVERIFY(avisos.at(0).aviso.Texto.contains(QStringLiteral("Proveedores")));
    QVERIFY(avisos.at(1).aviso.Texto.contains(QStringLiteral("Formularios")));
    v.BotonCrear(0)->click();
    QCOMPARE(e.Lineas(), 2);
    QCOMPARE(LineaDe(QStringLiteral("FCL")).value(1).toString(), QStringLiteral("CLIENTES"));
}

void TestSubcarpetasEjercicio::falloNoDejaLineasSueltas()
{
    e.CrearEstructuraCompleta();
    e.CrearFila(5);
    const int antes = e.Lineas();
    TFormConfiguracion& v = Abrir();
    // Another user holds an uncommitted change of the row: the row cannot be
    // written, so no line may stay.
    std::unique_ptr<db::Database> otro = e.OtroUsuario();
    db::execute(*otro, QStringLiteral("UPDATE PREFERENCIAS SET FCL_NOMBRE = 'OTRO' WHERE "
                                      "IDPREFERENCIAS = 5"));
    e.presentador->Responder(Tipo::Confirmacion, true);
    v.BitBtnCrearAnioTodos->click();
    QVERIFY(e.presentador->llamadas.size() > 1); // the question, then the error
    otro->transaction().rollback();
    QCOMPARE(e.Lineas(), antes);
    QCOMPARE(Valor(*otro, QStringLiteral("SELECT COUNT(*) FROM LINEASTIPODOCUMENTOS")).toInt(),
             antes);
    QVERIFY(e.FilaEnEdicion());
    // Nothing was kept, so Cancel has nothing to tell.
    e.presentador->Limpiar();
    v.BotonCancelar->click();
    QVERIFY(e.presentador->llamadas.isEmpty());
    QVERIFY(e.Guardado(QStringLiteral("CPE_NOMBRE")).isNull());
}

void TestSubcarpetasEjercicio::cancelarTrasCrearConservaLoCreado()
{
    e.CrearEstructuraCompleta();
    e.CrearLinea(3000, 1001, QStringLiteral("ALBARANES"), QStringLiteral("2019"));
    TFormConfiguracion& v = Abrir();
    v.BotonCrear(3)->click();
    Elegir(*v.EditorSubcarpeta(QStringLiteral("CAL")), QStringLiteral("2019"));
    v.BotonCancelar->click();
    const QList<TPresentadorPrueba::Llamada> avisos = e.presentador->De(Tipo::Aviso);
    QCOMPARE(avisos.size(), 1);
    QVERIFY(avisos.first().aviso.Texto.contains(QStringLiteral("se conservan")));
    QVERIFY(!e.FilaEnEdicion());
    const QString anio = QString::number(QDate::currentDate().year());
    QCOMPARE(LineaDe(QStringLiteral("CPE")).value(2).toString(), anio);
    // The choice made after the creation is dropped.
    QVERIFY(e.Guardado(QStringLiteral("CAL_SUBCARPETA")).isNull());
    QVERIFY(e.Guardado(QStringLiteral("CAL_ID_LINEASTIPODOCUMENTOS")).toInt() != 3000);
}

// Before, both looked for the line before either had made it, and each made
// one: the year's subfolder twice.
void TestSubcarpetasEjercicio::dosUsuariosALaVez()
{
    e.CrearTipo(1, QStringLiteral("VENTAS"));
    e.CrearLinea(11, 1, QStringLiteral("ALBARANES"));
    for (int anio = 2026; anio < 2036; ++anio) {
        const QString ejercicio = QString::number(anio);
        const std::array<THallado<int>, 2> hechas =
            ALaVez<THallado<int>>(e.entorno->modulo, [&](db::Database& base, int) {
                const THallado<int> linea =
                    LineaEjercicio(base, 1, QStringLiteral("ALBARANES"), ejercicio);
                base.transaction().commitRetaining();
                return linea;
            });
        QCOMPARE(e.Contar(QStringLiteral("SELECT COUNT(*) FROM LINEASTIPODOCUMENTOS WHERE "
                                         "ID_TIPOSDOCUMENTOS = 1 AND CARPETACONTENEDORA = "
                                         "'ALBARANES' AND SUBCARPETA = :S"),
                          {ejercicio}),
                 1);
        // One made it; the other found it and says so.
        QCOMPARE(hechas[0].valor, hechas[1].valor);
        QCOMPARE(int(hechas[0].yaEstaba) + int(hechas[1].yaEstaba), 1);
    }
    // The lock leaves nothing stored.
    QCOMPARE(e.Lineas(), 11);
}

// Another clerk's lock that is never let go: after the wait, the user is told
// and nothing is made.
void TestSubcarpetasEjercicio::bloqueoQueNoLlega()
{
    e.CrearTipo(1, QStringLiteral("VENTAS"));
    e.CrearLinea(11, 1, QStringLiteral("ALBARANES"));
    std::unique_ptr<db::Database> otro = e.OtroUsuario();
    TomarBloqueoEstructura(*otro);
    QString texto;
    try {
        LineaEjercicio(e.base(), 1, QStringLiteral("ALBARANES"), QStringLiteral("2026"));
    } catch (const ELegajario& error) {
        texto = error.Mensaje();
    }
    e.base().transaction().rollbackRetaining();
    QCOMPARE(texto, TextoBloqueoEstructuraOcupado());
    otro->transaction().rollback();
    QCOMPARE(e.Lineas(), 1);
}

QTEST_MAIN(TestSubcarpetasEjercicio)
#include "tst_subcarpetas_ejercicio.moc"
