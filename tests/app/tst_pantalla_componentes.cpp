// The component library's controls inside the program, on a real X display
// with a window manager at 1366x768, driven with real keys, clicks and wheel
// turns while each modal window runs its own exec(): a code typed over a
// picked one is the one validated and stored, and the wheel changes no value
// of a combo box or date picker that the user has not chosen, but scrolls
// the page that holds it.

#include "AyudasPantalla.h"
#include "EntornoArranque.h"
#include "ProgramaEnProceso.h"

#include <GuionUsuario.h>
#include <PantallaX.h>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>
#include <chrono>
#include <documents/MantenimientoDocumentos.h>
#include <kvDBDateTimePicker.h>
#include <kvDBEditLookupSrc.h>
#include <kvScan.h>
#include <maintenance/Configuracion.h>
#include <memory>
#include <startup/AplicacionLegajario.h>
#include <thread>

using prueba::Entorno;
using prueba::EsperarModal;
using prueba::GuionUsuario;
using prueba::PantallaX;
using prueba::ProgramaEnProceso;
using prueba::Tarea;

namespace {

QString F(const char* texto)
{
    return QString::fromUtf8(texto);
}

// Turns of the wheel from the X server over `punto`: button 4 up, 5 down.
void Rueda(GuionUsuario& u, const QPoint& punto, int clics, bool abajo = true)
{
    u.pantalla().xdo(
        {QStringLiteral("mousemove"), QString::number(punto.x()), QString::number(punto.y())});
    // The pointer settles on the control before the turns.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    u.pantalla().xdo({QStringLiteral("click"), QStringLiteral("--repeat"), QString::number(clics),
                      QStringLiteral("--delay"), QStringLiteral("120"),
                      abajo ? QStringLiteral("5") : QStringLiteral("4")});
    // The turns are X events: they are served once the windows' thread runs.
    std::this_thread::sleep_for(std::chrono::milliseconds(600));
}

// How far the scroll areas that hold `control` are scrolled down, and how far
// they could be.
std::pair<int, int> Desplazamiento(const QWidget* control)
{
    int valor = 0;
    int maximo = 0;
    for (const QWidget* w = control; w; w = w->parentWidget())
        if (const auto* area = qobject_cast<const QAbstractScrollArea*>(w)) {
            valor += area->verticalScrollBar()->value();
            maximo += area->verticalScrollBar()->maximum();
        }
    return {valor, maximo};
}

QString NombreDe(const QWidget* w)
{
    return w ? w->objectName() : QStringLiteral("(nada)");
}

} // namespace

class TestPantallaComponentes : public QObject
{
    Q_OBJECT

public:
    explicit TestPantallaComponentes(const PantallaX& pantalla) : pantalla_(pantalla) {}

private Q_SLOTS:
    void initTestCase() { prueba::PrepararProceso(); }
    void init();
    void cleanup();

    void codigoTecleadoTrasElegir_data();
    void codigoTecleadoTrasElegir();
    void ruedaEnElNavegador_data();
    void ruedaEnElNavegador();
    void ruedaSobreFecha();

private:
    void mostrar(ProgramaEnProceso& programa);
    QString captura(const QString& nombre) const;
    static void Esperar(GuionUsuario& usuario);

    const PantallaX& pantalla_;
    std::unique_ptr<Entorno> entorno_;
};

// VENTAS keeps the wizard away; FICHEROS / CLIENTES has the subfolders 2025
// (line 22) and 2026 (line 23) for the customers' files.
void TestPantallaComponentes::init()
{
    entorno_ = std::make_unique<Entorno>();
    const QString raiz = entorno_->carpeta.ruta(QStringLiteral("archivo"));
    QDir().mkpath(raiz);
    auto modulo = prueba::Conectar(entorno_->modulo);
    prueba::TipoVentas(*modulo, raiz);
    db::execute(*modulo,
                QStringLiteral("INSERT INTO TIPOSDOCUMENTOS (IDTIPOSDOCUMENTOS, CODIGO, NOMBRE, "
                               "RUTACARPETACOMPARTIDA) VALUES (2, '0002', 'FICHEROS', :RAIZ)"),
                {{QStringLiteral("RAIZ"), raiz}});
    for (const auto& [id, subcarpeta] : {std::pair{21, QVariant()},
                                         {22, QVariant(QStringLiteral("2025"))},
                                         {23, QVariant(QStringLiteral("2026"))}})
        db::execute(*modulo,
                    QStringLiteral("INSERT INTO LINEASTIPODOCUMENTOS (IDLINEASTIPODOCUMENTOS, "
                                   "ID_TIPOSDOCUMENTOS, CARPETACONTENEDORA, SUBCARPETA) VALUES "
                                   "(:ID, 2, 'CLIENTES', :SUBCARPETA)"),
                    {{QStringLiteral("ID"), id}, {QStringLiteral("SUBCARPETA"), subcarpeta}});
    modulo->transaction().commit();
}

void TestPantallaComponentes::cleanup()
{
    if (QTest::currentTestFailed())
        qInfo("screen: %s", qPrintable(captura(QStringLiteral("fallo"))));
    entorno_.reset();
}

QString TestPantallaComponentes::captura(const QString& nombre) const
{
    return pantalla_.capturarEn(prueba::NombreCaptura(nombre));
}

void TestPantallaComponentes::Esperar(GuionUsuario& usuario)
{
    QVERIFY2(usuario.esperar(), "the user's script is still running");
    QVERIFY2(usuario.fallo().isEmpty(), qPrintable(usuario.fallo()));
}

void TestPantallaComponentes::mostrar(ProgramaEnProceso& programa)
{
    TFormPrincipalLegajario& principal = *programa.principal;
    QVERIFY2(!principal.FalloArranque(), qPrintable(principal.ErrorArranque()));
    principal.show();
    QVERIFY(QTest::qWaitForWindowActive(&principal));
    QTest::qWait(300);
}

void TestPantallaComponentes::codigoTecleadoTrasElegir_data()
{
    QTest::addColumn<QString>("tecleado");
    QTest::addColumn<QString>("rechazo"); // the message, empty when none
    QTest::addColumn<QString>("guardado");
    QTest::addColumn<int>("linea");
    QTest::newRow("otro año") << "2025" << QString() << "2025" << 22;
    QTest::newRow("código que no existe")
        << "zz9" << F("No existe \"zz9\" en SubCarpeta.") << "2026" << 23;
}

// "Config. Preferencias", Clientes: F2 picks 2026, then a code typed over it
// and Tab. Another year is validated, confirmed and stored with its line; a
// code that is no subfolder is refused by its column's title and the picked
// year stays, on screen and in the row.
void TestPantallaComponentes::codigoTecleadoTrasElegir()
{
    QFETCH(QString, tecleado);
    QFETCH(QString, rechazo);
    QFETCH(QString, guardado);
    QFETCH(int, linea);
    ProgramaEnProceso programa(entorno_->argumentos());
    TFormPrincipalLegajario& principal = *programa.principal;
    mostrar(programa);
    if (QTest::currentTestFailed())
        return;
    QString elegido, mensaje, mostrado;
    GuionUsuario usuario(pantalla_);
    usuario.iniciar([&](GuionUsuario& u) {
        u.clic(u.enVentanas([&] { return Tarea(principal, F("Config. Preferencias")); }));
        const QPointer<TFormConfiguracion> ventana =
            EsperarModal<TFormConfiguracion>(u, F("the filing preferences"));
        const QPointer<TkvDBEditLookup> caja = u.enVentanas(
            [ventana] { return QPointer<TkvDBEditLookup>(ventana->EditorSubcarpeta(F("FCL"))); });
        u.clic(QPointer<QWidget>(caja.data()));
        u.esperarQue([caja] { return caja && caja->hasFocus(); }, F("the subfolder box focused"));
        u.teclas({QStringLiteral("F2")});
        const QPointer<TkvScan> scan = EsperarModal<TkvScan>(u, F("the search window"));
        u.esperarQue([scan] { return scan && scan->CajaBusqueda()->hasFocus(); },
                     F("the search box focused"));
        u.teclear(QStringLiteral("2026"));
        u.esperarQue(
            [scan] {
                return scan && scan->Consulta().isActive() &&
                       scan->Consulta().field(0).asString() == QLatin1String("2026");
            },
            F("the list on 2026"));
        u.teclas({QStringLiteral("Return")});
        u.esperarQue(
            [caja] {
                return !qobject_cast<TkvScan*>(QApplication::activeModalWidget()) && caja &&
                       caja->hasFocus() && caja->window()->isActiveWindow();
            },
            F("the search window closed, the box focused again"));
        elegido = u.enVentanas([caja] { return caja->text(); });
        captura(QStringLiteral("elegido"));
        u.teclas({QStringLiteral("ctrl+a")});
        u.teclear(tecleado);
        u.esperarQue([caja, tecleado] { return caja && caja->text() == tecleado; },
                     F("the typed code in the box"));
        u.teclas({QStringLiteral("Tab")});
        if (!rechazo.isEmpty()) {
            const QPointer<QMessageBox> aviso = EsperarModal<QMessageBox>(u, F("the refusal"));
            mensaje = u.enVentanas([aviso] { return aviso ? aviso->text() : QString(); });
            captura(QStringLiteral("rechazo"));
            u.teclas({QStringLiteral("Return")});
            u.esperarQue(
                [] { return !qobject_cast<QMessageBox*>(QApplication::activeModalWidget()); },
                F("the refusal closed"));
        }
        u.esperarQue([caja] { return caja && !caja->hasFocus(); }, F("the box left"));
        mostrado = u.enVentanas([caja] { return caja->text(); });
        captura(QStringLiteral("salido"));
        u.clic(u.enVentanas([ventana] { return QPointer<QWidget>(ventana->BotonAceptar); }));
        u.esperarQue([ventana] { return !ventana || !ventana->isVisible(); },
                     F("the filing preferences closed with Aceptar"));
    });
    Esperar(usuario);
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(elegido, QStringLiteral("2026"));
    QCOMPARE(mensaje, rechazo);
    QCOMPARE(mostrado, guardado);
    auto modulo = prueba::Conectar(entorno_->modulo);
    const QVariantList fila =
        db::row(*modulo, QStringLiteral("SELECT FCL_SUBCARPETA, FCL_ID_LINEASTIPODOCUMENTOS "
                                        "FROM PREFERENCIAS"))
            .value_or(QVariantList());
    QCOMPARE(fila.value(0).toString(), guardado);
    QCOMPARE(fila.value(1).toInt(), linea);
}

void TestPantallaComponentes::ruedaEnElNavegador_data()
{
    QTest::addColumn<QString>("control");
    QTest::addColumn<bool>("conFoco");
    QTest::addColumn<bool>("desplaza");
    QTest::newRow("Origen del Documento") << "ComboBoxOriDoc" << false << true;
    QTest::newRow("Carpeta") << "ComboBoxCarpetasPrincipal" << false << true;
    // The side bar holds no scroll area: only the value and the focus count.
    QTest::newRow("Fecha de Trabajo") << "kvDBDateTimePickerFechaTrabajo" << false << false;
    // Chosen by a click first, the wheel turns its value, as always.
    QTest::newRow("Origen del Documento elegido") << "ComboBoxOriDoc" << true << false;
}

// The browser's search page, opened from the side bar: wheel turns over a
// combo box or the working date that nobody clicked change no value and move
// no focus, and scroll the page; over the one clicked they turn its value.
void TestPantallaComponentes::ruedaEnElNavegador()
{
    QFETCH(QString, control);
    QFETCH(bool, conFoco);
    QFETCH(bool, desplaza);
    ProgramaEnProceso programa(entorno_->argumentos());
    TFormPrincipalLegajario& principal = *programa.principal;
    mostrar(programa);
    if (QTest::currentTestFailed())
        return;
    QPointer<TFormMantenimientoDocumentos> navegador;
    QPointer<QWidget> objetivo;
    // Every combo of the page and the working date, as shown.
    auto valores = [&] {
        QStringList textos;
        for (const QComboBox* c : navegador->findChildren<QComboBox*>())
            textos << c->objectName() + QLatin1Char('=') + c->currentText();
        textos << principal.kvDBDateTimePickerFechaTrabajo->text();
        return textos;
    };
    QStringList antes, despues;
    QString focoAntes, focoDespues;
    int desplazadoAntes = -1, desplazadoDespues = -1;
    GuionUsuario usuario(pantalla_);
    usuario.iniciar([&](GuionUsuario& u) {
        u.clic(u.enVentanas([&] { return Tarea(principal, F("Buscar  Documentos")); }));
        u.esperarQue(
            [&] {
                navegador = principal.FormMantenimientoDocumentos;
                return navegador && navegador->isVisible() &&
                       navegador->PageControlPrincipal->currentIndex() == 1;
            },
            F("the search page"));
        objetivo = u.enVentanas([&] { return principal.findChild<QWidget*>(control); });
        u.comprobar(objetivo, control);
        if (desplaza)
            u.comprobar(u.enVentanas([&] { return Desplazamiento(objetivo).second > 0; }),
                        F("a search page that can scroll at this size"));
        if (conFoco) {
            u.clic(objetivo);
            u.esperarQue([&] { return objetivo->hasFocus(); }, control + F(" focused"));
        }
        u.enVentanas([&] {
            antes = valores();
            focoAntes = NombreDe(QApplication::focusWidget());
            desplazadoAntes = Desplazamiento(objetivo).first;
        });
        Rueda(u, u.centro(objetivo), 3);
        u.enVentanas([&] {
            despues = valores();
            focoDespues = NombreDe(QApplication::focusWidget());
            desplazadoDespues = Desplazamiento(objetivo).first;
        });
        captura(QStringLiteral("rueda"));
    });
    Esperar(usuario);
    if (QTest::currentTestFailed())
        return;
    QVERIFY(!focoAntes.isEmpty());
    QCOMPARE(focoDespues, focoAntes);
    if (conFoco) {
        QVERIFY2(despues != antes, qPrintable(despues.join(QLatin1String(", "))));
        QCOMPARE(desplazadoDespues, desplazadoAntes);
        return;
    }
    QCOMPARE(despues, antes);
    if (desplaza)
        QVERIFY2(
            desplazadoDespues > desplazadoAntes,
            qPrintable(QStringLiteral("%1 -> %2").arg(desplazadoAntes).arg(desplazadoDespues)));
}

// A date picker on a page taller than its scroll area: the wheel over it,
// unclicked, scrolls the page and leaves the date and the focus; clicked, the
// wheel turns the date.
void TestPantallaComponentes::ruedaSobreFecha()
{
    QWidget ventana;
    ventana.resize(400, 300);
    auto* capas = new QVBoxLayout(&ventana);
    auto* otro = new QLineEdit(&ventana);
    otro->setObjectName(QStringLiteral("otro"));
    capas->addWidget(otro);
    auto* area = new QScrollArea(&ventana);
    capas->addWidget(area);
    auto* pagina = new QWidget;
    pagina->setMinimumHeight(1200);
    auto* capasPagina = new QVBoxLayout(pagina);
    auto* fecha = new TkvDBDateTimePicker(pagina);
    fecha->setObjectName(QStringLiteral("fecha"));
    fecha->setFixedWidth(140);
    fecha->setDate(QDate(2026, 3, 10));
    capasPagina->addWidget(fecha);
    capasPagina->addStretch(1);
    area->setWidgetResizable(true);
    area->setWidget(pagina);
    ventana.show();
    QVERIFY(QTest::qWaitForWindowActive(&ventana));
    otro->setFocus();

    QString sinClic, focoSinClic, conClic;
    int desplazado = -1, desplazadoConClic = -1;
    GuionUsuario usuario(pantalla_);
    usuario.iniciar([&](GuionUsuario& u) {
        const QPointer<QWidget> control(fecha);
        captura(QStringLiteral("antes"));
        Rueda(u, u.centro(control), 2);
        u.enVentanas([&] {
            sinClic = fecha->text();
            focoSinClic = NombreDe(QApplication::focusWidget());
            desplazado = area->verticalScrollBar()->value();
        });
        captura(QStringLiteral("sin_clic"));
        u.enVentanas([&] { area->verticalScrollBar()->setValue(0); });
        u.clic(control);
        u.esperarQue([&] { return fecha->hasFocus(); }, F("the date picker focused"));
        Rueda(u, u.centro(control), 1, false);
        u.enVentanas([&] {
            conClic = fecha->text();
            desplazadoConClic = area->verticalScrollBar()->value();
        });
        captura(QStringLiteral("con_clic"));
    });
    Esperar(usuario);
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(sinClic, QStringLiteral("10/03/2026"));
    QCOMPARE(focoSinClic, QStringLiteral("otro"));
    QVERIFY2(desplazado > 0, qPrintable(QString::number(desplazado)));
    QVERIFY2(conClic != QStringLiteral("10/03/2026"), qPrintable(conClic));
    QCOMPARE(desplazadoConClic, 0);
}

// The display comes first: the application opens its connection to it.
int main(int argc, char** argv)
{
    return prueba::CorrerEnPantalla<TAplicacionLegajario, TestPantallaComponentes>(
        argc, argv, QSize(1366, 768));
}

#include "tst_pantalla_componentes.moc"
