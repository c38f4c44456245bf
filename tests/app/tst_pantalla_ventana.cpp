// The main window on screens of the sizes offices have, driven with real
// clicks under a window manager: the whole window on the screen, title bar
// included, its side bar reachable, and the windows embedded in it scrolling
// rather than squeezed. The suite runs once per screen size, each run on a
// display of that size of its own.

#include "AyudasPantalla.h"
#include "EntornoArranque.h"
#include "ProgramaEnProceso.h"

#include <GuionUsuario.h>
#include <PantallaX.h>
#include <QAbstractItemView>
#include <QComboBox>
#include <QMenu>
#include <QMenuBar>
#include <QProcess>
#include <QRegularExpression>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>
#include <cstdio>
#include <db/StatementHelpers.h>
#include <db/Transaction.h>
#include <documents/MantenimientoDocumentos.h>
#include <startup/AplicacionLegajario.h>

using prueba::Dentro;
using prueba::Entorno;
using prueba::GuionUsuario;
using prueba::Marco;
using prueba::PantallaX;
using prueba::ProgramaEnProceso;
using prueba::Tarea;

namespace {

// The screen size of one run of the suite, "WxH"; without it the suite runs
// itself once per size.
const char* const kVariableTamano = "LEGAJARIO_PRUEBA_PANTALLA";
const QStringList kTamanos{QStringLiteral("1366x768"), QStringLiteral("1280x720"),
                           QStringLiteral("1920x1080")};
const QSize kDiseno(1300, 900);

QSize LeerTamano(const QString& texto)
{
    const QRegularExpressionMatch m =
        QRegularExpression(QStringLiteral("^(\\d+)x(\\d+)$")).match(texto);
    return m.hasMatch() ? QSize(m.captured(1).toInt(), m.captured(2).toInt()) : QSize();
}

} // namespace

class TestPantallaVentana : public QObject
{
    Q_OBJECT

public:
    explicit TestPantallaVentana(const PantallaX& pantalla) : pantalla_(pantalla) {}

private Q_SLOTS:
    void initTestCase() { prueba::PrepararProceso(); }
    void init();
    void cleanup();

    void ventanaPrincipalEnLaPantalla();
    void ventanasEmbebidasSinApretar_data();
    void ventanasEmbebidasSinApretar();
    void carpetasDeLaBusqueda();

private:
    // The main window shown, in front and settled where the window manager
    // put it.
    void mostrar(ProgramaEnProceso& programa);
    bool cabeElDiseno() const;
    QString captura(const QString& nombre) const;

    const PantallaX& pantalla_;
    std::unique_ptr<Entorno> entorno_;
};

// One type with one folder line: the first-run wizard stays away.
void TestPantallaVentana::init()
{
    entorno_ = std::make_unique<Entorno>();
    const QString raiz = entorno_->carpeta.ruta(QStringLiteral("archivo"));
    QDir().mkpath(raiz);
    auto modulo = prueba::Conectar(entorno_->modulo);
    prueba::TipoVentas(*modulo, raiz);
    modulo->transaction().commit();
}

// Each case takes its screenshot before its checks, while its windows are up.
void TestPantallaVentana::cleanup()
{
    entorno_.reset();
}

QString TestPantallaVentana::captura(const QString& nombre) const
{
    return pantalla_.capturarEn(
        QStringLiteral("%1x%2-").arg(pantalla_.tamano().width()).arg(pantalla_.tamano().height()) +
        prueba::NombreCaptura(nombre));
}

bool TestPantallaVentana::cabeElDiseno() const
{
    return pantalla_.tamano().width() >= 1400 && pantalla_.tamano().height() >= 1000;
}

void TestPantallaVentana::mostrar(ProgramaEnProceso& programa)
{
    TFormPrincipalLegajario& principal = *programa.principal;
    QVERIFY2(!principal.FalloArranque(), qPrintable(principal.ErrorArranque()));
    principal.show();
    QVERIFY(QTest::qWaitForWindowActive(&principal));
    // Placed and framed by the window manager, which may still be fitting it.
    QVERIFY(QTest::qWaitFor(
        [&] {
            return Marco(pantalla_, principal.winId()).top() > 0 &&
                   principal.frameGeometry() != principal.geometry();
        },
        30000));
    QTest::qWait(500);
}

// The window and its frame inside the screen; on a screen that holds it, the
// design size centred; the side bar's "Ventanas" and "Salir" answer clicks.
void TestPantallaVentana::ventanaPrincipalEnLaPantalla()
{
    ProgramaEnProceso programa(entorno_->argumentos());
    TFormPrincipalLegajario& principal = *programa.principal;
    mostrar(programa);
    if (QTest::currentTestFailed())
        return;
    QVERIFY(!captura(QStringLiteral("principal")).isEmpty());

    const QRect pantalla(QPoint(), pantalla_.tamano());
    const QMargins marco = Marco(pantalla_, principal.winId());
    const QRect cliente(principal.mapToGlobal(QPoint()), principal.size());
    const QRect conMarco = cliente.marginsAdded(marco);
    QVERIFY2(pantalla.contains(conMarco),
             qPrintable(QStringLiteral("the window with its frame at (%1, %2) %3x%4")
                            .arg(conMarco.x())
                            .arg(conMarco.y())
                            .arg(conMarco.width())
                            .arg(conMarco.height())));
    if (cabeElDiseno()) {
        QCOMPARE(principal.size(), kDiseno);
        QVERIFY(qAbs(cliente.center().x() - pantalla.center().x()) <= 1);
        QVERIFY(qAbs(conMarco.center().y() - pantalla.center().y()) <= marco.top());
    } else {
        // Nothing of the screen left unused, nothing outside it.
        QCOMPARE(conMarco, pantalla);
    }
    QVERIFY(Dentro(principal.BotonVentanas, pantalla));
    QVERIFY(Dentro(principal.BotonSalir, pantalla));
    QVERIFY(Dentro(principal.menuBar(), pantalla));

    GuionUsuario usuario(pantalla_);
    usuario.iniciar([&](GuionUsuario& u) {
        u.clic(u.enVentanas([&] { return QPointer<QWidget>(principal.BotonVentanas); }));
        u.esperarQue([&] { return principal.RxVentanas->isVisible(); },
                     QStringLiteral("the open-windows menu"));
        u.pantalla().capturarEn(QStringLiteral("%1x%2-ventanas")
                                    .arg(pantalla_.tamano().width())
                                    .arg(pantalla_.tamano().height()));
        u.teclas({QStringLiteral("Escape")});
        u.esperarQue([&] { return !principal.RxVentanas->isVisible(); },
                     QStringLiteral("the menu closed"));
        u.clic(u.enVentanas([&] { return QPointer<QWidget>(principal.BotonSalir); }));
        u.esperarQue([&] { return !principal.isVisible(); },
                     QStringLiteral("the main window closed by \"Salir\""));
    });
    QVERIFY2(usuario.esperar(), "the user's script is still running");
    QVERIFY2(usuario.fallo().isEmpty(), qPrintable(usuario.fallo()));
}

void TestPantallaVentana::ventanasEmbebidasSinApretar_data()
{
    QTest::addColumn<QString>("tarea");
    QTest::newRow("browser") << "Mto. Documentos";
    QTest::newRow("search page") << "Buscar  Documentos";
    QTest::newRow("history") << "Ficha  Documento";
    QTest::newRow("missing files") << "Buscar  Incidencias";
    QTest::newRow("folder structure") << "Estructura Carpetas";
}

// Each side-bar window, opened by a click, gets at least the room its
// controls need: where the work area is smaller, the area scrolls.
void TestPantallaVentana::ventanasEmbebidasSinApretar()
{
    QFETCH(QString, tarea);
    ProgramaEnProceso programa(entorno_->argumentos());
    TFormPrincipalLegajario& principal = *programa.principal;
    mostrar(programa);
    if (QTest::currentTestFailed())
        return;
    TkvFormContainer& contenedor = *principal.kvFormContainer;
    QPointer<QWidget> ventana;
    GuionUsuario usuario(pantalla_);
    usuario.iniciar([&](GuionUsuario& u) {
        u.clic(u.enVentanas([&] { return Tarea(principal, tarea); }));
        u.esperarQue(
            [&] {
                ventana = contenedor.FormularioVisible();
                return ventana && ventana->isVisible();
            },
            QStringLiteral("the window of ") + tarea);
    });
    QVERIFY2(usuario.esperar(), "the user's script is still running");
    QVERIFY2(usuario.fallo().isEmpty(), qPrintable(usuario.fallo()));
    QTest::qWait(300);
    QVERIFY(!captura(QStringLiteral("ventana")).isEmpty());

    const QSize necesita = ventana->minimumSizeHint().expandedTo(ventana->minimumSize());
    QVERIFY2(ventana->width() >= necesita.width() && ventana->height() >= necesita.height(),
             qPrintable(QStringLiteral("%1x%2 for a window that needs %3x%4")
                            .arg(ventana->width())
                            .arg(ventana->height())
                            .arg(necesita.width())
                            .arg(necesita.height())));
    // What the area cannot show it can scroll to.
    const QScrollArea& area = *principal.ScrollBoxContenedor;
    const QSize vista = area.viewport()->size();
    const QRect enContenedor = ventana->geometry();
    if (enContenedor.right() >= vista.width())
        QVERIFY(area.horizontalScrollBar()->isVisible() &&
                area.horizontalScrollBar()->maximum() >= enContenedor.right() + 1 - vista.width());
    if (enContenedor.bottom() >= vista.height())
        QVERIFY(area.verticalScrollBar()->isVisible() &&
                area.verticalScrollBar()->maximum() >= enContenedor.bottom() + 1 - vista.height());
}

// The search page's three "Carpeta" combos are as high as the page's other
// combos; a page lower than its criteria scrolls to them and the first one
// opens on a click.
void TestPantallaVentana::carpetasDeLaBusqueda()
{
    ProgramaEnProceso programa(entorno_->argumentos());
    TFormPrincipalLegajario& principal = *programa.principal;
    mostrar(programa);
    if (QTest::currentTestFailed())
        return;
    QPointer<TFormMantenimientoDocumentos> navegador;
    QPointer<QComboBox> principalCarpeta;
    GuionUsuario usuario(pantalla_);
    usuario.iniciar([&](GuionUsuario& u) {
        u.clic(
            u.enVentanas([&] { return Tarea(principal, QStringLiteral("Buscar  Documentos")); }));
        u.esperarQue(
            [&] {
                navegador = principal.FormMantenimientoDocumentos;
                return navegador && navegador->isVisible() &&
                       navegador->PageControlPrincipal->currentIndex() == 1;
            },
            QStringLiteral("the search page"));
        principalCarpeta = u.enVentanas([&] {
            auto* area = navegador->findChild<QScrollArea*>(QStringLiteral("ScrollBoxBusqueda"));
            if (area)
                area->ensureWidgetVisible(navegador->ComboBoxCarpetasTercera);
            return QPointer<QComboBox>(navegador->ComboBoxCarpetasPrincipal);
        });
        u.clic(QPointer<QWidget>(principalCarpeta.data()));
        u.esperarQue([&] { return principalCarpeta->view()->isVisible(); },
                     QStringLiteral("the folder combo's list"));
        u.teclas({QStringLiteral("Escape")});
        u.esperarQue([&] { return !principalCarpeta->view()->isVisible(); },
                     QStringLiteral("the list closed"));
    });
    QVERIFY2(usuario.esperar(), "the user's script is still running");
    QVERIFY2(usuario.fallo().isEmpty(), qPrintable(usuario.fallo()));
    QTest::qWait(300);
    QVERIFY(!captura(QStringLiteral("busqueda")).isEmpty());

    const int alto = navegador->ComboBoxOriDoc->height();
    QVERIFY(alto >= navegador->ComboBoxOriDoc->sizeHint().height());
    for (QComboBox* c :
         {navegador->ComboBoxCarpetasPrincipal, navegador->ComboBoxCarpetasSecundaria,
          navegador->ComboBoxCarpetasTercera}) {
        QCOMPARE(c->height(), alto);
        QVERIFY(c->height() >= c->minimumSizeHint().height());
    }
    auto* area = navegador->findChild<QScrollArea*>(QStringLiteral("ScrollBoxBusqueda"));
    QVERIFY2(area, "the search page does not scroll");
    const QWidget* pagina = area->widget();
    QVERIFY(pagina->height() >= pagina->minimumSizeHint().height());
    if (pagina->minimumSizeHint().height() > area->viewport()->height())
        QVERIFY(area->verticalScrollBar()->isVisible());
    QVERIFY(!area->horizontalScrollBar()->isVisible());
}

// One run per screen size; a run is the suite on a display of that size.
int main(int argc, char** argv)
{
    if (const int corridas = prueba::CorrerPorVariantes(kVariableTamano, kTamanos, argc, argv);
        corridas >= 0)
        return corridas;
    return prueba::CorrerEnPantalla<TAplicacionLegajario, TestPantallaVentana>(
        argc, argv, LeerTamano(qEnvironmentVariable(kVariableTamano)));
}

#include "tst_pantalla_ventana.moc"
