// Enter and the key boxes of the program's dialogs and the browser's search
// page, with real keys on a real X display under a window manager, each
// dialog in its own exec(): Enter moves on from box to box, does in the
// filter builder what each box is for, once, and never presses a default
// button by accident; typed keys show as one "*" per character.

// Before the filter fixtures: its helpers mean the session values, not the
// fixtures' session.
#include <ArchivoPrueba.h>

#include "EntornoFiltros.h"
#include <GuionUsuario.h>
#include <ImprimirListado.h>
#include <MantenimientoListados.h>
#include <ModuloDatosInformes.h>
#include <PantallaX.h>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <cstdio>
#include <documents/MantenimientoDocumentos.h>
#include <kvDBDateTimePicker.h>
#include <maintenance/CrearCarpetas.h>
#include <maintenance/DialogoFiltrar.h>
#include <maintenance/InsertarFiltro.h>
#include <maintenance/ModificarRutaLegajario.h>
#include <maintenance/PermisoAcceso.h>
#include <memory>
#include <messages/EntradaDatos.h>
#include <messages/Impresoras.h>
#include <startup/AplicacionLegajario.h>

using prueba::GuionUsuario;
using prueba::PantallaX;

namespace {

// The widget that has the keyboard, read on the windows' thread.
QWidget* Foco()
{
    return QApplication::focusWidget();
}

QString NombreDe(const QWidget* w)
{
    // A null widget is named "(nada)", so failure messages always name something.
    return w ? w->objectName() : QStringLiteral("(nada)");
}

// Clicks into the box and waits until it has the keys.
void Enfocar(GuionUsuario& u, const QPointer<QWidget>& caja)
{
    // Keys go to the active window, so a box on a window that is not yet shown or active cannot be
    // clicked into.
    u.esperarQue([caja] { return caja && caja->isVisible() && caja->window()->isActiveWindow(); },
                 QStringLiteral("the box on the active window"));
    u.clic(caja);
    // A combo's click opens its list: closed again, the combo keeps the keys.
    u.esperarQue([caja] { return caja && (caja->hasFocus() || QApplication::activePopupWidget()); },
                 QStringLiteral("the click taken"));
    // enVentanas runs its lambda on the windows' thread and returns the result. If the click
    // opened a popup, Escape closes it so the box itself gets the keys.
    if (u.enVentanas([] { return QApplication::activePopupWidget() != nullptr; }))
        u.teclas({QStringLiteral("Escape")});
    // The message carries the box's object name, read on the windows' thread.
    u.esperarQue([caja] { return caja && caja->hasFocus(); },
                 QStringLiteral("the box focused: ") +
                     u.enVentanas([caja] { return NombreDe(caja); }));
}

// One type with one container: the folder dialog edits its lines.
void TipoConContenedora(db::Database& base)
{
    db::TransactionUnit u(base);
    db::execute(base, QStringLiteral("INSERT INTO TIPOSDOCUMENTOS (IDTIPOSDOCUMENTOS, CODIGO, "
                                     "NOMBRE, RUTACARPETACOMPARTIDA) VALUES (1, '0001', "
                                     "'VENTAS', '/tmp')"));
    db::execute(base, QStringLiteral("INSERT INTO LINEASTIPODOCUMENTOS (IDLINEASTIPODOCUMENTOS, "
                                     "ID_TIPOSDOCUMENTOS, CARPETACONTENEDORA) VALUES (12, 1, "
                                     "'FACTURAS')"));
    u.commit();
}

int Contenedoras(db::Database& base, const QString& nombre)
{
    // Counts the lines whose container is the given name. In crearCarpetaGuardaSoloConAceptar it
    // must be 0 before "&Aceptar" and 1 after.
    return db::value(base,
                     QStringLiteral("SELECT COUNT(*) FROM LINEASTIPODOCUMENTOS WHERE "
                                    "CARPETACONTENEDORA = :N"),
                     {{QStringLiteral("N"), nombre}})
        .toInt();
}

} // namespace

// Runs each dialog in its own exec() while a GuionUsuario script drives it with real keys.
// Screenshots go to one directory per run.
class TestPantallaTeclas : public QObject
{
    Q_OBJECT

public:
    explicit TestPantallaTeclas(const PantallaX& pantalla) : pantalla_(pantalla) {}

private Q_SLOTS:
    void initTestCase();
    void cleanup();

    void enterEnElFiltro_data();
    void enterEnElFiltro();
    void crearCarpetaGuardaSoloConAceptar_data();
    void crearCarpetaGuardaSoloConAceptar();
    void enterPasaAlSiguiente_data();
    void enterPasaAlSiguiente();
    void clavesConAsteriscos_data();
    void clavesConAsteriscos();

private:
    QString captura(const QString& nombre) const;
    // Runs the script while the dialog runs in its exec(); a failed check
    // closes it.
    void conDialogo(QDialog& dialogo, std::function<void(GuionUsuario&)> guion);

    const PantallaX& pantalla_;
    // Directory that captura() writes into, next to the test executable.
    QString capturas_;
};

void TestPantallaTeclas::initTestCase()
{
    prueba::PrepararProceso();
    capturas_ = QDir(QCoreApplication::applicationDirPath())
                    .filePath(QStringLiteral("capturas-tst_pantalla_teclas"));
    // mkpath creates the directory and any missing parents, and does nothing if they already
    // exist.
    QDir().mkpath(capturas_);
}

void TestPantallaTeclas::cleanup()
{
    // The logged path is empty when the capture itself failed.
    if (QTest::currentTestFailed())
        qInfo("screen: %s", qPrintable(captura(QStringLiteral("fallo"))));
}

QString TestPantallaTeclas::captura(const QString& nombre) const
{
    QString fila = QString::fromUtf8(QTest::currentDataTag());
    // Each run of characters outside A–Z, a–z and 0–9 becomes one "_". For example, row "Hasta
    // Valor añade una vez" with name "enter" gives
    // "enterEnElFiltro-Hasta_Valor_a_ade_una_vez-enter.png".
    fila.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9]+")), QStringLiteral("_"));
    const QString ruta = QDir(capturas_).filePath(
        QStringLiteral("%1-%2-%3.png")
            .arg(QLatin1String(QTest::currentTestFunction()), fila, nombre));
    // Returns an empty string when the capture fails, so callers can log it either way.
    return pantalla_.capturar(ruta) ? ruta : QString();
}

void TestPantallaTeclas::conDialogo(QDialog& dialogo, std::function<void(GuionUsuario&)> guion)
{
    // The script starts before exec() because exec() blocks until something closes the dialog.
    GuionUsuario usuario(pantalla_);
    usuario.iniciar(std::move(guion));
    dialogo.exec();
    // esperar() is checked first: only a finished script has a final failure text.
    QVERIFY2(usuario.esperar(), "the user's script is still running");
    QVERIFY2(usuario.fallo().isEmpty(), qPrintable(usuario.fallo()));
}

void TestPantallaTeclas::enterEnElFiltro_data()
{
    QTest::addColumn<int>("columna");       // of the grid: 1 name, 2 amount, 3 date
    QTest::addColumn<QString>("caja");      // where Enter is pressed
    QTest::addColumn<QString>("siguiente"); // where the focus goes; empty: anywhere
    QTest::addColumn<int>("lineas");        // display lines after the Enter

    // Two rows expect the focus to move and no line to be added. Three rows expect exactly one
    // display line and no particular focus.
    QTest::newRow("Desde Valor pasa a Hasta") << 2 << "EditDesde"
                                              << "EditHasta" << 0;
    QTest::newRow("Desde Fecha pasa a Hasta") << 3 << "FechaDesde"
                                              << "FechaHasta" << 0;
    QTest::newRow("Hasta Valor añade una vez") << 2 << "EditHasta"
                                               << "" << 1;
    QTest::newRow("Hasta Fecha añade una vez") << 3 << "FechaHasta"
                                               << "" << 1;
    QTest::newRow("Información a Buscar añade una vez") << 1 << "EditTexto"
                                                        << "" << 1;
}

// The builder on the grid's column: Enter in the box, then whatever the
// focus and the condition lines are once that key has been dealt with.
void TestPantallaTeclas::enterEnElFiltro()
{
    QFETCH(int, columna);
    QFETCH(QString, caja);
    QFETCH(QString, siguiente);
    QFETCH(int, lineas);
    // Each row builds its own filter environment and a session for user ANA, with the grid on the
    // row's column.
    prueba::EntornoFiltros entorno;
    prueba::Sesion sesion(entorno, QStringLiteral("ANA"));
    sesion.Columna(columna);
    TFormDialogoFiltrar d(*sesion.rejilla);
    // value() of a name not in the map gives null. An empty siguiente therefore leaves destino
    // null, and no focus check is made.
    const QHash<QString, QWidget*> cajas{{QStringLiteral("EditTexto"), d.EditTexto},
                                         {QStringLiteral("EditDesde"), d.EditDesde},
                                         {QStringLiteral("EditHasta"), d.EditHasta},
                                         {QStringLiteral("FechaDesde"), d.FechaDesde},
                                         {QStringLiteral("FechaHasta"), d.FechaHasta},
                                         {QStringLiteral("ListaFiltro"), d.ListaFiltro}};
    QPointer<QWidget> origen = cajas.value(caja);
    QPointer<QWidget> destino = cajas.value(siguiente);
    QVERIFY(origen);
    QStringList sql;
    conDialogo(d, [&](GuionUsuario& u) {
        Enfocar(u, origen);
        // Only the text and value boxes are typed into: "Madri*" or "5" replaces their contents
        // via ctrl+a. The date boxes get Enter with the date they already hold.
        if (caja == QLatin1String("EditTexto")) {
            u.teclas({QStringLiteral("ctrl+a")});
            u.teclear(QStringLiteral("Madri*"));
        } else if (caja.startsWith(QLatin1String("Edit"))) {
            // A condition half typed: "Desde" 5, "Hasta" still the row's own.
            u.teclas({QStringLiteral("ctrl+a")});
            u.teclear(QStringLiteral("5"));
        }
        u.teclas({QStringLiteral("Return")});
        // Whatever the key did, it has been done once one of these shows.
        u.esperarQue(
            [&] {
                // Each of the three outcomes ends the wait: the dialog gone, a line added, or the
                // focus on the expected box. The checks after it tell which one happened.
                return !d.isVisible() || d.ListaFiltro->count() > 0 ||
                       (destino && destino->hasFocus());
            },
            QStringLiteral("the Enter dealt with"));
        captura(QStringLiteral("enter"));
        if (destino)
            u.comprobar(u.enVentanas([destino] { return destino && destino->hasFocus(); }),
                        QStringLiteral("the focus on ") + siguiente + QStringLiteral(", not on ") +
                            u.enVentanas([] { return NombreDe(Foco()); }));
        u.comprobar(u.enVentanas([&d] { return d.isVisible(); }),
                    QStringLiteral("the builder still open"));
        // The SQL lines are read while the dialog is still open and compared after exec() returns.
        sql = u.enVentanas([&d] { return d.LineasSQL(); });
        const int vistas = u.enVentanas([&d] { return d.ListaFiltro->count(); });
        // A mismatch reports both counts and the filter lines joined by "|", such as "0 display
        // lines instead of 1: ...".
        u.comprobar(vistas == lineas, QStringLiteral("%1 display lines instead of %2: %3")
                                          .arg(vistas)
                                          .arg(lineas)
                                          .arg(u.enVentanas([&d] {
                                              return d.LineasFiltro().join(QLatin1Char('|'));
                                          })));
        // Escape ends the exec(), so conDialogo returns.
        u.teclas({QStringLiteral("Escape")});
    });
    // The builder must hold as many SQL lines as display lines: 1 for the three "añade una vez"
    // rows and 0 for the others.
    QCOMPARE(sql.size(), lineas);
    QVERIFY(!d.isVisible());
}

void TestPantallaTeclas::crearCarpetaGuardaSoloConAceptar_data()
{
    QTest::addColumn<bool>("conTeclado"); // Enter on the focused "&Aceptar", else a click

    QTest::newRow("clic en Aceptar") << false;
    QTest::newRow("Enter sobre Aceptar") << true;
}

// "Crear Carpeta" for a new container: Enter in the name and in the keys
// only moves on; the folder is saved by "&Aceptar" alone.
void TestPantallaTeclas::crearCarpetaGuardaSoloConAceptar()
{
    QFETCH(bool, conTeclado);
    prueba::EntornoFiltros entorno;
    prueba::Sesion sesion(entorno, QStringLiteral("SYSDBA"));
    db::Database& base = sesion.sesion.BaseDatos;
    TipoConContenedora(base);
    TFormCrearCarpetas d;
    d.IdTipo = 1;
    d.IdLinea = 12;
    d.Nuevo = true;
    d.ConfigurarNivel(2);
    QPointer<QWidget> nombre = d.EditCarpeta;
    QPointer<QWidget> escritura = d.EditClaveEscritura;
    QPointer<QWidget> lectura = d.EditClaveLectura;
    QPointer<QWidget> aceptar = d.BotonAceptar;
    // -1 makes the compare fail if the script stops before reading the count.
    int antesDeAceptar = -1;
    conDialogo(d, [&](GuionUsuario& u) {
        Enfocar(u, nombre);
        u.teclear(QStringLiteral("NUEVA"));
        // Enter in the name must only move on to the write key; a closed dialog ends the wait and
        // is reported by the check after it.
        u.teclas({QStringLiteral("Return")});
        u.esperarQue([&] { return !d.isVisible() || (escritura && escritura->hasFocus()); },
                     QStringLiteral("the write key focused"));
        captura(QStringLiteral("nombre"));
        u.comprobar(u.enVentanas([&d] { return d.isVisible(); }),
                    QStringLiteral("Enter in the name closed the dialog"));
        u.teclear(QStringLiteral("e1"));
        u.teclas({QStringLiteral("Return")});
        u.esperarQue([&] { return lectura && lectura->hasFocus(); },
                     QStringLiteral("the read key focused"));
        u.teclear(QStringLiteral("l1"));
        u.teclas({QStringLiteral("Return")});
        // After the read key's Enter the focus must leave it, and the dialog must still be open.
        u.esperarQue([&] { return !lectura->hasFocus(); }, QStringLiteral("the read key left"));
        u.comprobar(u.enVentanas([&d] { return d.isVisible(); }),
                    QStringLiteral("Enter in the keys closed the dialog"));
        // Counted while the dialog is open: a 0 here shows that no Enter saved "NUEVA".
        antesDeAceptar = u.enVentanas([&] { return Contenedoras(base, QStringLiteral("NUEVA")); });
        if (conTeclado) {
            // Tab on from the keys' help button to the accept button.
            for (int vez = 0; vez < 5 && !u.enVentanas([&] { return aceptar->hasFocus(); }); ++vez)
                u.teclas({QStringLiteral("Tab")});
            u.comprobar(u.enVentanas([&] { return aceptar->hasFocus(); }),
                        QStringLiteral("\"&Aceptar\" focused"));
            u.teclas({QStringLiteral("Return")});
        } else {
            u.clic(aceptar);
        }
        u.esperarQue([&d] { return !d.isVisible(); }, QStringLiteral("the dialog closed"));
    });
    // Nothing saved before "&Aceptar", the dialog accepted, and exactly one "NUEVA" line after it.
    QCOMPARE(antesDeAceptar, 0);
    QCOMPARE(d.result(), int(QDialog::Accepted));
    QCOMPARE(Contenedoras(base, QStringLiteral("NUEVA")), 1);
    const QVariantList claves =
        *db::row(base, QStringLiteral("SELECT CLAVE_ESCRITURA, CLAVE_LECTURA FROM "
                                      "LINEASTIPODOCUMENTOS WHERE CARPETACONTENEDORA = 'NUEVA'"));
    // Both keys are stored non-empty. Only emptiness is checked, not the stored value.
    QVERIFY(!claves[0].toString().isEmpty());
    QVERIFY(!claves[1].toString().isEmpty());
}

void TestPantallaTeclas::enterPasaAlSiguiente_data()
{
    QTest::addColumn<QString>("ventana");
    QTest::addColumn<QString>("caja");
    QTest::addColumn<QString>(
        "siguiente"); // the focused control or one it is inside; "*": any other

    // The window names are the keys that VentanaDePrueba's constructor switches on. Any other name
    // builds "crear carpeta".
    QTest::newRow("búsqueda del navegador, Título") << "navegador"
                                                    << "kvDBEditBuscarTituloDocumento"
                                                    << "kvDBEditBuscarNombreFichero";
    QTest::newRow("búsqueda del navegador, Empresa") << "navegador"
                                                     << "kvDBComboBoxEmpresas"
                                                     << "ComboBoxVisiblePlataformaWEB";
    QTest::newRow("Insertar Filtro Actual, Nombre") << "insertar filtro"
                                                    << "EditNombre"
                                                    << "MemoObservaciones";
    QTest::newRow("Crear Carpeta, Código") << "crear carpeta"
                                           << "EditCodigo"
                                           << "EditCarpeta";
    QTest::newRow("Imprimir Listado, Listado") << "imprimir"
                                               << "ComboListados"
                                               << "GrupoSalida";
    QTest::newRow("Listados, Impresora") << "listados"
                                         << "ComboImpresora"
                                         << "*";
}

namespace {

// What a window of enterPasaAlSiguiente stands on, and how it is shown.
struct VentanaDePrueba
{
    // Declared in build order, so default destruction tears them down in reverse.
    std::unique_ptr<prueba::EntornoFiltros> filtros;
    std::unique_ptr<prueba::Sesion> sesion;
    std::unique_ptr<prueba::EntornoArchivo> archivo;
    std::unique_ptr<prueba::ModuloArchivo> modulo;
    std::unique_ptr<TDatosInformes> informes;
    std::unique_ptr<QWidget> w;
    // A dialog's modal run; empty for a window that is only shown.
    std::function<void()> ejecutar;

    ~VentanaDePrueba()
    {
        // The window and the report data go first. The printer source is cleared afterwards, so a
        // later row does not keep "Oficina".
        w.reset();
        informes.reset();
        EstablecerFuenteImpresoras({});
    }

    // The module database upgraded as the start-up leaves it, for the
    // commercial program's company 1.
    void conArchivo()
    {
        // The session is filled in before the upgraded environment and the module are built on it.
        ReiniciarSesion();
        Sesion().NombreUsuario = QStringLiteral("ana");
        Sesion().ProgramaOrigen = QStringLiteral("O");
        Sesion().IdEmpresaAdministrador = 1;
        archivo = prueba::EntornoActualizado();
        modulo = std::make_unique<prueba::ModuloArchivo>(archivo->modulo, archivo->comercial,
                                                         archivo->administracion);
    }
    void conListados()
    {
        conArchivo();
        // The printer source lists one printer, "Oficina", which is also the default.
        EstablecerFuenteImpresoras({[] { return QStringList{QStringLiteral("Oficina")}; },
                                    [] { return QStringLiteral("Oficina"); }});
        informes = std::make_unique<TDatosInformes>();
        // One listing of type 4010 owned by "ana"; the "imprimir" row asks for that type through
        // TipoListadoDesde.
        prueba::Ejecutar(modulo->sesion.BaseDatos,
                         QStringLiteral("INSERT INTO LISTADOS (IDLISTADOS, NOMBRE, LISTADO, "
                                        "TIPOLISTADO, USUARIOALTA) VALUES (1, 'Tipos', 'x', "
                                        "4010, 'ana')"));
    }

    explicit VentanaDePrueba(const QString& ventana)
    {
        if (ventana == QLatin1String("navegador")) {
            conArchivo();
            auto navegador = std::make_unique<TFormMantenimientoDocumentos>();
            navegador->InicializarFormulario();
            // Tab 1 is the search page named in the row titles. The fixed size keeps its boxes on
            // screen.
            navegador->PageControlPrincipal->setCurrentIndex(1);
            navegador->resize(1000, 760);
            w = std::move(navegador);
        } else if (ventana == QLatin1String("imprimir")) {
            conListados();
            auto d = std::make_unique<TFormImprimirListado>();
            d->TipoListadoDesde = 4010;
            // This dialog is run through its own Mostrar() instead of a bare exec().
            ejecutar = [d = d.get()] { d->Mostrar(); };
            w = std::move(d);
        } else if (ventana == QLatin1String("listados")) {
            conListados();
            auto l = std::make_unique<TFormMantenimientoListados>();
            l->FormShow();
            l->resize(1000, 700);
            w = std::move(l);
        } else {
            filtros = std::make_unique<prueba::EntornoFiltros>();
            sesion = std::make_unique<prueba::Sesion>(*filtros, QStringLiteral("SYSDBA"));
            if (ventana == QLatin1String("insertar filtro")) {
                w = std::make_unique<TFormInsertarFiltro>();
            } else {
                TipoConContenedora(sesion->sesion.BaseDatos);
                auto d = std::make_unique<TFormCrearCarpetas>();
                d->IdTipo = 1;
                // Not new and level 1, without an IdLinea, unlike the level 2 set-up of the other
                // tests.
                d->Nuevo = false;
                d->ConfigurarNivel(1);
                w = std::move(d);
            }
        }
        // Dialogs without their own runner get exec(). The browser and listings windows keep an
        // empty ejecutar and are only shown.
        if (!ejecutar) {
            if (auto* d = qobject_cast<QDialog*>(w.get()))
                ejecutar = [d] { d->exec(); };
        }
    }
};

// The name that `siguiente` is checked against: the focused control's, or
// that of the control it is inside.
QString FocoEn(const QString& siguiente)
{
    // Walks from the focused widget up its parents and stops at its window. For example, focus on
    // a combo's inner editor still matches the combo's name.
    for (QWidget* f = Foco(); f; f = f->isWindow() ? nullptr : f->parentWidget()) {
        if (f->objectName() == siguiente)
            return siguiente;
    }
    return NombreDe(Foco());
}

} // namespace

// Text typed into the box and Enter: the focus is on the next box, the
// window still open and the text kept; a memo after it keeps Enter as a new
// line.
void TestPantallaTeclas::enterPasaAlSiguiente()
{
    QFETCH(QString, ventana);
    QFETCH(QString, caja);
    QFETCH(QString, siguiente);
    VentanaDePrueba v(ventana);
    QWidget* w = v.w.get();
    QPointer<QWidget> origen = w->findChild<QWidget*>(caja);
    QVERIFY2(origen, qPrintable(caja));
    QPointer<QWidget> destino = w->findChild<QWidget*>(siguiente);
    const auto* edit = qobject_cast<QLineEdit*>(origen.data());
    // Text is typed only into a writable line edit. Combos and read-only boxes get Enter alone.
    const bool escribe = edit && !edit->isReadOnly();
    const auto* combo = qobject_cast<QComboBox*>(origen.data());
    QString elegido;
    QString foco;
    QString memo;
    const auto guion = [&](GuionUsuario& u) {
        Enfocar(u, origen);
        // The combo's text is read before Enter so that the test can show Enter did not change the
        // choice.
        elegido = u.enVentanas([combo] { return combo ? combo->currentText() : QString(); });
        if (escribe)
            u.teclear(QStringLiteral("abc"));
        u.teclas({QStringLiteral("Return")});
        u.esperarQue([&] { return !w->isVisible() || !origen->hasFocus(); },
                     QStringLiteral("the focus moved on"));
        foco = u.enVentanas([&] { return FocoEn(siguiente); });
        captura(QStringLiteral("enter"));
        u.comprobar(u.enVentanas([&] { return w->isVisible(); }),
                    QStringLiteral("Enter closed the window"));
        // The memo check runs only when the focus landed on a plain-text memo: "a", Enter, "b"
        // must give two lines there.
        if (auto* m = u.enVentanas([] { return qobject_cast<QPlainTextEdit*>(Foco()); })) {
            u.teclear(QStringLiteral("a"));
            u.teclas({QStringLiteral("Return")});
            u.teclear(QStringLiteral("b"));
            u.esperarQue([m] { return m->toPlainText().endsWith(QLatin1Char('b')); },
                         QStringLiteral("the memo typed into"));
            memo = u.enVentanas([m] { return m->toPlainText(); });
        }
        // Dialogs are rejected, and other windows closed, on the windows' thread; either ends the
        // row.
        if (auto* d = qobject_cast<QDialog*>(w))
            u.enVentanas([d] { d->reject(); });
        else
            u.enVentanas([w] { w->close(); });
    };
    GuionUsuario usuario(pantalla_);
    usuario.iniciar(guion);
    // For dialogs this blocks until the script closes them. Shown windows return at once and the
    // test then waits on the script.
    if (v.ejecutar)
        v.ejecutar();
    else
        w->show();
    QVERIFY2(usuario.esperar(), "the user's script is still running");
    QVERIFY2(usuario.fallo().isEmpty(), qPrintable(usuario.fallo()));
    // "*" accepts any focus but the starting box, such as the listings row, whose next control has
    // no fixed name.
    if (siguiente == QLatin1String("*"))
        QVERIFY2(foco != caja, qPrintable(foco));
    else
        QCOMPARE(foco, siguiente);
    // "abc" must be kept at the end of the line edit, so Enter must not have cleared or replaced
    // it.
    if (escribe)
        QVERIFY2(edit->text().endsWith(QLatin1String("abc")), qPrintable(edit->text()));
    if (combo)
        QCOMPARE(combo->currentText(), elegido);
    // "a\nb" is required only when the next box is a memo; the memo text stays empty otherwise.
    if (qobject_cast<QPlainTextEdit*>(destino.data()))
        QCOMPARE(memo, QStringLiteral("a\nb"));
}

void TestPantallaTeclas::clavesConAsteriscos_data()
{
    QTest::addColumn<QString>("ventana");
    QTest::addColumn<QString>("caja");

    QTest::newRow("Crear Carpeta, escritura") << "crear carpeta"
                                              << "EditClaveEscritura";
    QTest::newRow("Crear Carpeta, lectura") << "crear carpeta"
                                            << "EditClaveLectura";
    QTest::newRow("Permiso Acceso") << "permiso"
                                    << "EditClave";
    QTest::newRow("Ruta de Ubicación") << "ruta"
                                       << "EditContrasena";
    QTest::newRow("Entrada de datos") << "entrada"
                                      << "kvDBEditTexto";
}

// A key typed into the box shows as one "*" per character.
void TestPantallaTeclas::clavesConAsteriscos()
{
    QFETCH(QString, ventana);
    QFETCH(QString, caja);
    std::unique_ptr<prueba::EntornoFiltros> filtros;
    std::unique_ptr<prueba::Sesion> sesion;
    std::unique_ptr<QDialog> d;
    if (ventana == QLatin1String("crear carpeta")) {
        filtros = std::make_unique<prueba::EntornoFiltros>();
        sesion = std::make_unique<prueba::Sesion>(*filtros, QStringLiteral("SYSDBA"));
        TipoConContenedora(sesion->sesion.BaseDatos);
        auto c = std::make_unique<TFormCrearCarpetas>();
        c->IdTipo = 1;
        c->IdLinea = 12;
        c->Nuevo = false;
        c->ConfigurarNivel(2);
        d = std::move(c);
    } else if (ventana == QLatin1String("permiso")) {
        d = std::make_unique<TFormPermisoAcceso>();
    } else if (ventana == QLatin1String("ruta")) {
        d = std::make_unique<TFormModificarRutaLegajario>();
    } else {
        TDatosEntrada datos;
        datos.Titulo = QStringLiteral("Clave");
        datos.Etiqueta = QStringLiteral("Clave de la carpeta");
        d = std::make_unique<TFormEntradaDatos>(datos);
    }
    // The row's box is looked up by object name among the dialog's line edits; a wrong name fails
    // the QVERIFY below.
    QPointer<QLineEdit> edit = d->findChild<QLineEdit*>(caja);
    QVERIFY(edit);
    QString mostrado;
    conDialogo(*d, [&](GuionUsuario& u) {
        Enfocar(u, QPointer<QWidget>(edit.data()));
        u.teclear(QStringLiteral("abc"));
        // Waits for the typed text itself, not its display, before the capture and the read.
        u.esperarQue([edit] { return edit->text().endsWith(QLatin1String("abc")); },
                     QStringLiteral("the key typed"));
        captura(QStringLiteral("clave"));
        // displayText() is what the box shows, which may differ from text().
        mostrado = u.enVentanas([edit] { return edit->displayText(); });
        u.enVentanas([&d] { d->reject(); });
    });
    QVERIFY(!mostrado.isEmpty());
    // Every shown character must be "*": "abc" alone shows as "***". Text already in the box is
    // masked as well.
    QCOMPARE(mostrado, QString(mostrado.size(), QLatin1Char('*')));
}

// The display comes first: the suite's windows are on it.
int main(int argc, char** argv)
{
    return prueba::CorrerEnPantalla<TAplicacionLegajario, TestPantallaTeclas>(argc, argv);
}

#include "tst_pantalla_teclas.moc"
