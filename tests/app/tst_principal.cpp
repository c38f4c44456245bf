// The main window after a real start-up: its layout, the work date, the
// openers' common steps over the container, the open-windows menu, back
// navigation, the close query and the report preview's placement.

#include "../reports/MotorPrueba.h"
#include <BaseDatosPrueba.h>
#include <ClickSplitter.h>

#include <AbridoresListados.h>
#include <ImprimirListado.h>
#include <MantenimientoListados.h>
#include <ModuloDatosInformes.h>
#include <PresentadorPrueba.h>
#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QScopeGuard>
#include <QScreen>
#include <QTest>
#include <QToolButton>
#include <data/ModuloDatos.h>
#include <db/StatementHelpers.h>
#include <documents/BuscarIncidencias.h>
#include <documents/MantenimientoDocumentos.h>
#include <kvDBDateTimePicker.h>
#include <kvRxMemoryData.h>
#include <maintenance/CrearEstructuraCarpetas.h>
#include <maintenance/EjecucionDialogos.h>
#include <maintenance/PermisoAcceso.h>
#include <maintenance/TiposDocumentos.h>
#include <mainwindow/Navegacion.h>
#include <mainwindow/Principal.h>
#include <memory>
#include <messages/Abridores.h>
#include <screen/ScreenFit.h>
#include <startup/ModuloSesion.h>
#include <startup/ValoresSesion.h>
#include <stdexcept>

// Child windows as the program's are: one class each, a process-wide
// variable, a caption; one keeps its size and is centred.
class VentanaA : public QWidget
{
    Q_OBJECT
public:
    // The caption's two leading spaces reappear after the number in the windows menu: index 0
    // gives "&0" plus one space plus "  Ventana B".
    explicit VentanaA(QWidget* padre) : QWidget(padre)
    {
        setWindowTitle(QStringLiteral("  Ventana A"));
    }
};

class VentanaB : public QWidget
{
    Q_OBJECT
public:
    explicit VentanaB(QWidget* padre) : QWidget(padre)
    {
        setWindowTitle(QStringLiteral("  Ventana B"));
    }
};

class VentanaCentrada : public QWidget
{
    Q_OBJECT
public:
    explicit VentanaCentrada(QWidget* padre) : QWidget(padre)
    {
        setWindowTitle(QStringLiteral("  Centrada"));
        // With this property the window keeps 300 x 200 when brought back from the windows menu
        // and is centred in the container; a 1000 x 600 container puts it at (350, 200).
        setProperty("OpcionMostrar", 2);
        resize(300, 200);
    }
};

class VentanaQueFalla : public QWidget
{
    Q_OBJECT
public:
    explicit VentanaQueFalla(QWidget* padre) : QWidget(padre)
    {
        // Throws from the constructor, so `AbrirFormulario` has no window to add; the test expects
        // it to return null, report "Error General" with this text, and leave the stack as it was.
        throw std::runtime_error("no se pudo abrir la consulta");
    }
};

// The report preview is recognised by its class name.
class TQRStandardPreview : public QWidget
{
    Q_OBJECT
};

namespace {

// These pointers are filled by `AbrirFormulario` and become null once their window is deleted; the
// tests check that after `BorrarPendientes`.
QPointer<VentanaA> FormA;
QPointer<VentanaB> FormB;
QPointer<VentanaCentrada> FormCentrada;
QPointer<VentanaQueFalla> FormQueFalla;

QString fixture(const char* nombre)
{
    // Fixtures are read from the source tree, not from the build folder.
    return QStringLiteral(LEGAJARIO_SOURCE_DIR "/tests/fixtures/") + QLatin1String(nombre);
}

void BorrarPendientes()
{
    // Runs the pending `deleteLater` deletions now, so closed windows are gone and their
    // `QPointer`s already read null.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

QStringList Textos(const QList<QAction*>& acciones)
{
    QStringList textos;
    for (const QAction* a : acciones)
        textos << a->text();
    return textos;
}

} // namespace

// A single main window is started for the whole case, from two databases made in a temporary
// folder; each test leaves its container empty for the next one.
class TestPrincipal : public QObject
{
    Q_OBJECT

    std::unique_ptr<prueba::Carpeta> carpeta;
    std::unique_ptr<TPresentadorPrueba> presentador;
    std::unique_ptr<TDatosSesion> sesion;
    std::unique_ptr<TDatos> datos;
    std::unique_ptr<TDatosInformes> informes;
    std::unique_ptr<TFormPrincipalLegajario> principal;

    // Valid only while `principal` exists, from `initTestCase` to `cleanupTestCase`.
    TkvFormContainer& contenedor() { return *principal->kvFormContainer; }

private Q_SLOTS:
    void initTestCase()
    {
        prueba::PrepararProceso();
        carpeta = std::make_unique<prueba::Carpeta>();
        qputenv("LEGAJARIO_HOME", QFile::encodeName(carpeta->raiz()));
        const QString modulo = carpeta->ruta(QStringLiteral("modulo.fdb"));
        const QString comercial = carpeta->ruta(QStringLiteral("comercial.fdb"));
        // The module database gets the program's schema; the commercial one starts empty and is
        // filled from the fixture script.
        prueba::CrearBaseModulo(modulo);
        prueba::CrearBaseVacia(comercial);
        prueba::EjecutarGuion(fixture("comercial.sql"), comercial);

        presentador = std::make_unique<TPresentadorPrueba>();
        ReiniciarSesion();
        sesion = std::make_unique<TDatosSesion>();
        datos = std::make_unique<TDatos>(*sesion);
        informes = std::make_unique<TDatosInformes>();
        RegistrarAbridoresListados();
        // Start mode 5 opens no window of its own.
        principal = std::make_unique<TFormPrincipalLegajario>(QStringList{
            QStringLiteral("1"), QStringLiteral("O"), prueba::Conexion(modulo),
            prueba::Conexion(comercial), prueba::Usuario(), prueba::Clave(), QStringLiteral("0"),
            QStringLiteral("X"), QStringLiteral("X"), QStringLiteral("5"), QStringLiteral("0"),
            QStringLiteral("XX"), QStringLiteral("XX"), QStringLiteral("0"), prueba::Clave(),
            QStringLiteral("1"), QString()});
        // The start-up error is printed when the start fails.
        QVERIFY2(!principal->FalloArranque(), qPrintable(principal->ErrorArranque()));
        // The module database has no types: the first-run wizard is declined.
        EstablecerMostrarPaginaAsistente([](QDialog&) { return int(QDialog::Rejected); });
        // The wizard runner is installed before `show()`, so any wizard opened from here on is
        // declined without blocking.
        principal->show();
        QVERIFY(QTest::qWaitForWindowExposed(principal.get()));
    }

    void cleanup()
    {
        // Closing every window and then running the deferred deletions means each test begins with
        // empty form pointers; recorded messages are cleared too.
        contenedor().QuitarTodos();
        BorrarPendientes();
        presentador->Limpiar();
    }

    void cleanupTestCase()
    {
        EstablecerMostrarPaginaAsistente({});
        // Torn down in the reverse order of creation, the main window first.
        principal.reset();
        informes.reset();
        datos.reset();
        sesion.reset();
        presentador.reset();
    }

    void disposicion()
    {
        // The design size where the screen holds it; a smaller screen (the
        // suites' own is 800 x 600) gets the window maximized, within it.
        const QRect disponible = QGuiApplication::primaryScreen()->availableGeometry();
        // For example, a screen 1300 wide and 901 high shows the design size, while the suites'
        // 800 x 600 screen takes the maximized branch.
        if (disponible.width() >= 1300 && disponible.height() > 900) {
            QCOMPARE(principal->size(), QSize(1300, 900));
        } else {
            QVERIFY(principal->windowState() & Qt::WindowMaximized);
            QVERIFY(principal->width() <= disponible.width() &&
                    principal->height() <= disponible.height());
        }
        QCOMPARE(principal->kvDBDateTimePickerFechaTrabajo->date(), QDate::currentDate());
        QCOMPARE(principal->PanelDiaSemana->text(),
                 TFormPrincipalLegajario::NombreDiaSemana(QDate::currentDate()));
        QCOMPARE(principal->PanelMenuBotones->width(), 209);
        QStringList tareas;
        // Only buttons with the "tarea" property are counted, in the order they are found among
        // the panel's children.
        for (QToolButton* b : principal->PanelMenuBotones->findChildren<QToolButton*>()) {
            if (b->property("tarea").toBool())
                tareas << b->text();
        }
        QCOMPARE(tareas, QStringList({"Estructura Carpetas", "Config. Preferencias",
                                      "Mto. Documentos", "Ficha  Documento", "Buscar  Incidencias",
                                      "Buscar  Documentos", "Ayuda", "Ventanas", "Salir"}));
        QCOMPARE(Textos(principal->menuBar()->actions()),
                 QStringList({"&Ficheros", "&Utilidades", "&Ventanas", "Ver", "&Salir"}));
        QCOMPARE(Textos(principal->menuBar()->actions().at(0)->menu()->actions()),
                 QStringList({"Estructura Carpetas", "Mto. Documentos", "Histórico Documentos", "",
                              "&Salir"}));
        QVERIFY(!principal->MenuMantenimientoFormularios->isVisible());
        QCOMPARE(principal->MenuAyuda->shortcut(), QKeySequence(Qt::Key_F1));
        QVERIFY(
            principal->windowTitle().contains(QStringLiteral("Usuario:  ") + prueba::Usuario()));

        QCOMPARE(principal->SplitterMenuBotones->toolTip(),
                 QStringLiteral("Muestra / Oculta el Menú de  Botones"));
        // Each click toggles the button panel: the first hides it, the second shows it again.
        principal->SplitterMenuBotones->click();
        QVERIFY(principal->PanelMenuBotones->isHidden());
        principal->SplitterMenuBotones->click();
        QVERIFY(!principal->PanelMenuBotones->isHidden());
    }

    void diaDeLaSemana_data()
    {
        QTest::addColumn<QDate>("fecha");
        QTest::addColumn<QString>("nombre");
        // 14 December 2026 is a Monday.
        const QStringList nombres{"Lunes",   "Martes", "Miércoles", "Jueves",
                                  "Viernes", "Sabado", "Domingo"};
        // Seven days in a row from that Monday, each row named by its ISO date; the expected names
        // are written as `NombreDiaSemana` returns them.
        for (int i = 0; i < 7; ++i) {
            const QDate fecha(2026, 12, 14 + i);
            QTest::newRow(qPrintable(fecha.toString(Qt::ISODate))) << fecha << nombres[i];
        }
    }

    void diaDeLaSemana()
    {
        QFETCH(QDate, fecha);
        QFETCH(QString, nombre);
        QCOMPARE(TFormPrincipalLegajario::NombreDiaSemana(fecha), nombre);
        // Setting the next day first makes sure the second call is a real change even when the
        // picker already holds `fecha`, so the label is recomputed.
        principal->kvDBDateTimePickerFechaTrabajo->setDate(fecha.addDays(1));
        principal->kvDBDateTimePickerFechaTrabajo->setDate(fecha);
        QCOMPARE(principal->PanelDiaSemana->text(), nombre);
    }

    void abrirUnaVezPorClase()
    {
        int preparadas = 0;
        QList<bool> creadas;
        // Records each hand-over to the caller's preparation step, along with whether the window
        // was just created.
        auto preparar = [&](QWidget&, bool creada) {
            ++preparadas;
            creadas << creada;
        };
        VentanaA* a = principal->AbrirFormulario(FormA, 3, preparar);
        QVERIFY(a && a == FormA);
        QVERIFY(contenedor().ContieneFormulario(a));
        principal->AbrirFormulario(FormB, 3, preparar);
        // Trace: A is created (true), B is created (true), then A is reused (false), giving
        // `{true, true, false}`; the stack runs from oldest to newest shown, so it reads B, A.
        QCOMPARE(principal->AbrirFormulario(FormA, 3, preparar), a);
        QCOMPARE(contenedor().Pila(), QList<QWidget*>({FormB.data(), FormA.data()}));
        QCOMPARE(creadas, QList<bool>({true, true, false}));
        QVERIFY(a->isVisible() && !FormB->isVisible());
        // The window in front fills the whole container.
        QCOMPARE(a->geometry(), contenedor().rect());

        // Already in front: nothing is handed over again.
        principal->AbrirFormulario(FormA, 3, preparar);
        QCOMPARE(preparadas, 3);
        QCOMPARE(contenedor().Pila().size(), 2);
    }

    void ventanaQueNoSeCreaSeInforma()
    {
        principal->AbrirFormulario(FormA);
        const QList<QWidget*> antes = contenedor().Pila();
        QCOMPARE(principal->AbrirFormulario(FormQueFalla, 3), nullptr);
        QCOMPARE(contenedor().Pila(), antes);
        QCOMPARE(contenedor().Formularios().size(), 1);
        const auto errores = presentador->De(TPresentadorPrueba::Tipo::AvisoError);
        QCOMPARE(errores.size(), 1);
        QCOMPARE(errores[0].error.TextoCorto, QStringLiteral("Error General"));
        QVERIFY(
            errores[0].error.TextoLargo.contains(QStringLiteral("no se pudo abrir la consulta")));
        // The busy cursor is removed even though opening failed.
        QCOMPARE(QApplication::overrideCursor(), nullptr);
    }

    void menuDeVentanas()
    {
        principal->AbrirFormulario(FormA);
        principal->AbrirFormulario(FormB);
        principal->AbrirFormulario(FormCentrada, 2);
        principal->AbrirFormulario(FormA);
        // Opening A, B, Centrada and A leaves the stack as B, Centrada, A; the menu numbers them
        // in that order, tags them 0 to 2, and gives -1 to the separator and to the close item.
        principal->ConstruirMenuVentanas();
        QCOMPARE(Textos(principal->RxVentanas->actions()),
                 QStringList({"&0   Ventana B", "&1   Centrada", "&2   Ventana A", "",
                              "Cerrar Ventanas Abiertas"}));
        QList<int> etiquetas;
        for (const QAction* a : principal->RxVentanas->actions())
            etiquetas << a->data().toInt();
        QCOMPARE(etiquetas, QList<int>({0, 1, 2, -1, -1}));

        // Bringing B to the front makes the stack Centrada, A, B, which is why B then sits at
        // index 2.
        principal->RxVentanas->actions().at(0)->trigger();
        QCOMPARE(contenedor().FormularioActivo(), FormB.data());
        // Rebuilt each time: the order follows the last show.
        principal->ConstruirMenuVentanas();
        QCOMPARE(principal->RxVentanas->actions().at(2)->text(), QStringLiteral("&2   Ventana B"));
        // The centred window comes back with its own placement.
        principal->RxVentanas->actions().at(0)->trigger();
        QCOMPARE(contenedor().FormularioActivo(), FormCentrada.data());
        QCOMPARE(FormCentrada->size(), QSize(300, 200));
        QCOMPARE(FormCentrada->pos(),
                 QPoint((contenedor().width() - 300) / 2, (contenedor().height() - 200) / 2));

        principal->ConstruirMenuVentanas();
        // The last item closes every window; the menu then holds only the separator and the close
        // item.
        principal->RxVentanas->actions().last()->trigger();
        QVERIFY(contenedor().Pila().isEmpty());
        QVERIFY(contenedor().Formularios().isEmpty());
        BorrarPendientes();
        QVERIFY(!FormA && !FormB && !FormCentrada);
        principal->ConstruirMenuVentanas();
        QCOMPARE(Textos(principal->RxVentanas->actions()),
                 QStringList({"", "Cerrar Ventanas Abiertas"}));
    }

    void irAtrasMuestraLaAnterior()
    {
        principal->AbrirFormulario(FormCentrada, 2);
        principal->AbrirFormulario(FormA);
        principal->AbrirFormulario(FormB);
        // `IrAtras` closes the given window and shows the one shown before it; deletion is
        // deferred, so `FormB` becomes null only after `BorrarPendientes`.
        IrAtras(FormB);
        QCOMPARE(contenedor().FormularioActivo(), FormA.data());
        QVERIFY(FormA->isVisible());
        BorrarPendientes();
        QVERIFY(!FormB);
        IrAtras(FormA);
        QCOMPARE(contenedor().FormularioActivo(), FormCentrada.data());
        QCOMPARE(FormCentrada->size(), QSize(300, 200));
        IrAtras(FormCentrada);
        QCOMPARE(contenedor().FormularioActivo(), nullptr);
        BorrarPendientes();
        QVERIFY(contenedor().Formularios().isEmpty());
        // A window closed elsewhere is gone from the stack, not touched.
        principal->AbrirFormulario(FormA);
        principal->AbrirFormulario(FormB);
        // A window deleted directly leaves the stack; going back from B then finds nothing to show
        // and reports nothing.
        delete FormA.data();
        IrAtras(FormB);
        QCOMPARE(contenedor().FormularioActivo(), nullptr);
        QVERIFY(presentador->llamadas.isEmpty());
    }

    // The menu opens the listing window; the print dialog's template button
    // closes the dialog and opens it on its listing, with the designer.
    void entradaDeListados()
    {
        // Records the report engine's calls. The inserted listing of type 4000 is removed by the
        // scope guard, even when a check fails.
        TMotorPrueba motor;
        db::execute(DatosSesion().BaseDatos,
                    QStringLiteral("INSERT INTO LISTADOS (IDLISTADOS, NOMBRE, LISTADO, "
                                   "TIPOLISTADO, USUARIOALTA) VALUES (91, 'Pruebas', 'plantilla', "
                                   "4000, 'ana')"));
        auto borrar = qScopeGuard([] {
            db::execute(DatosSesion().BaseDatos,
                        QStringLiteral("DELETE FROM LISTADOS WHERE IDLISTADOS = 91"));
        });
        QVERIFY(principal->MenuMantenimientoListados->isEnabled());
        principal->MenuMantenimientoListados->trigger();
        QCOMPARE(contenedor().FormularioActivo(), principal->FormMantenimientoListados.data());
        auto* listados =
            qobject_cast<TFormMantenimientoListados*>(principal->FormMantenimientoListados);
        QVERIFY(listados);
        QCOMPARE(listados->windowTitle(), QStringLiteral("Mantenimiento de Listados"));
        QVERIFY(motor.llamadas.isEmpty());
        listados->BotonCerrar->click();
        BorrarPendientes();
        QVERIFY(!principal->FormMantenimientoListados);

        TFormImprimirListado dialogo;
        dialogo.TipoListadoDesde = 4000;
        QVERIFY(dialogo.Preparar());
        QVERIFY(dialogo.BotonEditarFormulario->isEnabled());
        // The template button rejects the dialog and opens the listing window afterwards, hence
        // `QTRY_VERIFY`; the engine is asked to design once, with the listing's template bytes.
        dialogo.BotonEditarFormulario->click();
        QCOMPARE(dialogo.result(), int(QDialog::Rejected));
        QTRY_VERIFY(principal->FormMantenimientoListados);
        QCOMPARE(contenedor().FormularioActivo(), principal->FormMantenimientoListados.data());
        QCOMPARE(motor.Tipos(), QStringList{"disenar"});
        QCOMPARE(motor.llamadas[0].plantilla, QByteArray("plantilla"));
    }

    void entradaDeIncidencias()
    {
        QVERIFY(principal->dxWinXPBarIncidencias->isEnabled());
        principal->dxWinXPBarIncidencias->click();
        QWidget* ventana = contenedor().FormularioActivo();
        QVERIFY(ventana);
        QCOMPARE(ventana, principal->FormBuscarIncidencias.data());
        QCOMPARE(ventana->windowTitle(), QStringLiteral("  Buscar Incidencias"));
        QVERIFY(datos->RxIncidencias->isActive());
        QVERIFY(datos->RxIncidencias->isEmpty());
        // The window's "kvBoton1" closes the search and deactivates the incidents dataset.
        ventana->findChild<QPushButton*>(QStringLiteral("kvBoton1"))->click();
        QVERIFY(!datos->RxIncidencias->isActive());
        BorrarPendientes();
        QVERIFY(!principal->FormBuscarIncidencias);
        QVERIFY(presentador->llamadas.isEmpty());
    }

    // The browser on its search page.
    void entradaDeBuscarDocumentos()
    {
        QVERIFY(principal->dxWinXPBarBuscar->isEnabled());
        principal->dxWinXPBarBuscar->click();
        TFormMantenimientoDocumentos* navegador = principal->FormMantenimientoDocumentos;
        QVERIFY(navegador);
        QCOMPARE(contenedor().FormularioActivo(), navegador);
        QCOMPARE(navegador->ModoApertura, 2);
        QCOMPARE(navegador->PageControlPrincipal->currentIndex(), 1);
        QVERIFY(presentador->llamadas.isEmpty());
    }

    // "SYSDBA" opens the editor at once; anyone else only after the
    // administrator password, one attempt per opening.
    void entradaDeEstructura()
    {
        QStringList respuestas;
        // Answers each password prompt with the next queued reply; any other dialog, or an empty
        // queue, is rejected. The guard then restores the runner and the user name.
        EstablecerEjecutorDialogo([&respuestas](QDialog& dialogo) {
            auto* permiso = qobject_cast<TFormPermisoAcceso*>(&dialogo);
            if (!permiso || respuestas.isEmpty())
                return int(QDialog::Rejected);
            permiso->EditClave->setText(respuestas.takeFirst());
            permiso->BotonAceptar->click();
            return permiso->result();
        });
        auto cerrar = qScopeGuard([this] {
            EstablecerEjecutorDialogo({});
            Sesion().NombreUsuario = prueba::Usuario();
        });
        QVERIFY(principal->dxWinXPBarArticulos->isEnabled());
        QVERIFY(principal->MenuEstructuraCarpetas->isEnabled());
        // The queue is empty here, so any prompt would be rejected, yet the editor opens: the
        // suite's own user gets in without being asked.
        principal->dxWinXPBarArticulos->click();
        QVERIFY(principal->FormTiposDocumentos);
        QCOMPARE(contenedor().FormularioActivo(), principal->FormTiposDocumentos.data());
        QCOMPARE(principal->FormTiposDocumentos->windowTitle(),
                 QStringLiteral("  Estructura de Carpetas"));
        // The empty module database: the template is offered, and declined.
        QCOMPARE(presentador->De(TPresentadorPrueba::Tipo::AvisoError).size(), 1);
        principal->FormTiposDocumentos->BotonCerrar->click();
        BorrarPendientes();
        QVERIFY(!principal->FormTiposDocumentos);

        Sesion().NombreUsuario = QStringLiteral("ana");
        presentador->Limpiar();
        // A wrong reply is consumed, warned once and opens nothing. The right one opens the
        // editor, and the empty queue proves there was one prompt per opening.
        respuestas = {QStringLiteral("mala")};
        principal->MenuEstructuraCarpetas->trigger();
        QVERIFY(!principal->FormTiposDocumentos);
        QCOMPARE(presentador->De(TPresentadorPrueba::Tipo::Aviso).size(), 1);
        respuestas = {prueba::Clave()};
        principal->dxWinXPBarArticulos->click();
        QVERIFY(principal->FormTiposDocumentos);
        QCOMPARE(contenedor().FormularioActivo(), principal->FormTiposDocumentos.data());
        QVERIFY(respuestas.isEmpty());
    }

    void entradaDePreferencias()
    {
        QVERIFY(principal->dxWinXPBarPreferencias->isEnabled());
        QString titulo;
        bool enEdicion = false;
        // Captures the title and the editing state while the dialog would be running; rejecting it
        // must cancel the edit that was begun.
        EstablecerEjecutorDialogo([&](QDialog& d) {
            titulo = d.windowTitle();
            enEdicion = datos->tPreferencias->isEditing();
            return int(QDialog::Rejected);
        });
        principal->dxWinXPBarPreferencias->click();
        EstablecerEjecutorDialogo(nullptr);
        QCOMPARE(titulo, QStringLiteral("   Configuración General"));
        QVERIFY(enEdicion);
        QVERIFY(!datos->tPreferencias->isEditing());
        QVERIFY(presentador->llamadas.isEmpty());
    }

    void vistaPreviaOcupaLaPantalla()
    {
        // An unparented widget of the preview's class name, found among the program's windows.
        TQRStandardPreview vista;
        vista.resize(200, 100);
        // Found hidden or shown, as any window of the program.
        QCOMPARE(principal->BuscarFormularioPorClase(QStringLiteral("TQRStandardPreview")), &vista);
        vista.show();
        QCOMPARE(principal->BuscarFormularioPorClase(QStringLiteral("TQRStandardPreview")), &vista);
        // The class name must match in full; a prefix finds nothing.
        QCOMPARE(principal->BuscarFormularioPorClase(QStringLiteral("TQRStandard")), nullptr);
        QCOMPARE(vista.pos(), vista.screen()->availableGeometry().topLeft());
        // The client area leaves room for the frame, so that the whole
        // window, title bar included, covers the screen and no more.
        QCOMPARE(vista.size(), screen::room(vista));
        QVERIFY(vista.size().width() <= vista.screen()->availableGeometry().width());
        QVERIFY(vista.size().height() <= vista.screen()->availableGeometry().height());
        // Embedded windows are found too.
        principal->AbrirFormulario(FormA);
        QCOMPARE(principal->BuscarFormularioPorClase(QStringLiteral("VentanaA")), FormA.data());
    }

    void consultaDeCierre()
    {
        // With nothing open, the query lets the close proceed; with two windows open, it closes
        // them and empties both the container's window list and its stack.
        QVERIFY(CerrarVentanasHijas(false));
        principal->AbrirFormulario(FormA);
        principal->AbrirFormulario(FormB);
        QVERIFY(CerrarVentanasHijas(true));
        QVERIFY(contenedor().Formularios().isEmpty());
        QVERIFY(contenedor().Pila().isEmpty());

        // The exit posts the close: the window is still up until the event
        // loop runs, then the close query empties the container.
        principal->AbrirFormulario(FormA);
        // The exit only posts the close, so the window is still visible until the event loop runs,
        // and the container is empty after that.
        CerrarAplicacion();
        QVERIFY(principal->isVisible());
        QTRY_VERIFY(!principal->isVisible());
        QVERIFY(contenedor().Formularios().isEmpty());
    }
};

QTEST_MAIN(TestPrincipal)
#include "tst_principal.moc"
