// The program on a real X display with a window manager, on a module that has
// no folder structure yet: the first-run wizard declined with a real key, a
// filing started by the caller, and what the folder chooser and the document
// browser then offer.

#include "EntornoArranque.h"
#include "EntornoFiltros.h"
#include "ProgramaEnProceso.h"

#include <GuionUsuario.h>
#include <ModuloDatosInformes.h>
#include <PantallaX.h>
#include <PresentadorPrueba.h>
#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QPushButton>
#include <QTest>
#include <QTextEdit>
#include <QToolButton>
#include <chrono>
#include <data/ModuloDatos.h>
#include <db/StatementHelpers.h>
#include <documents/EntradaDocumentos.h>
#include <documents/MantenimientoDocumentos.h>
#include <documents/SeleccionCarpetas.h>
#include <kvDBDateTimePicker.h>
#include <maintenance/CrearEstructuraCarpetas.h>
#include <maintenance/DialogoFiltrar.h>
#include <mainwindow/Principal.h>
#include <memory>
#include <messages/DialogoAviso.h>
#include <startup/AplicacionLegajario.h>
#include <startup/ModuloSesion.h>
#include <startup/ValoresSesion.h>
#include <thread>

using prueba::Entorno;
using prueba::GuionUsuario;
using prueba::PantallaX;
using prueba::ProgramaEnProceso;

namespace {

// The modal window in front, when it is of that class.
template <typename Ventana> QPointer<Ventana> ModalDe()
{
    return qobject_cast<Ventana*>(QApplication::activeModalWidget());
}

QString TextoDeAviso(const TFormDialogoAviso& aviso)
{
    const auto memos = aviso.findChildren<QTextEdit*>();
    return memos.isEmpty() ? QString() : memos.first()->toPlainText();
}

} // namespace

class TestPantallaEditores : public QObject
{
    Q_OBJECT

public:
    explicit TestPantallaEditores(const PantallaX& pantalla) : pantalla_(pantalla) {}

private Q_SLOTS:
    void initTestCase() { prueba::PrepararProceso(); }
    void init();
    void cleanup();

    void sinEstructuraDeCarpetas();
    void fechaRechazadaNoAnadeRango_data();
    void fechaRechazadaNoAnadeRango();

private:
    QString captura(const char* nombre) const;

    const PantallaX& pantalla_;
    std::unique_ptr<Entorno> entorno_;
    QString fichero_;
};

void TestPantallaEditores::init()
{
    entorno_ = std::make_unique<Entorno>();
    fichero_ = entorno_->carpeta.ruta(QStringLiteral("entrada/factura.pdf"));
    QDir().mkpath(QFileInfo(fichero_).absolutePath());
    QFile f(fichero_);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("%PDF-1.4\n% factura\n%%EOF\n");
}

void TestPantallaEditores::cleanup()
{
    if (QTest::currentTestFailed())
        qInfo("screen: %s", qPrintable(captura("fallo")));
    entorno_.reset();
}

QString TestPantallaEditores::captura(const char* nombre) const
{
    const QString ruta =
        QDir(QStringLiteral(CARPETA_CAPTURAS))
            .filePath(QStringLiteral("editores-%1-%2.png")
                          .arg(QLatin1String(QTest::currentTestFunction()), QLatin1String(nombre)));
    QDir().mkpath(QFileInfo(ruta).absolutePath());
    return pantalla_.capturar(ruta) ? ruta : QString();
}

// A filing started on a module without folders, the wizard declined with Esc:
// the chooser says there is no structure and where to make one (Enter closes
// it), and the browser that comes up offers no post, cancel, edit or delete on
// its empty list; a click on the post button does nothing.
void TestPantallaEditores::sinEstructuraDeCarpetas()
{
    ProgramaEnProceso programa(entorno_->argumentos({{10, QStringLiteral("2")},
                                                     {11, QStringLiteral("101")},
                                                     {12, QStringLiteral("PO")},
                                                     {13, fichero_},
                                                     {14, QStringLiteral("0")}}));
    QVERIFY2(!programa.principal->FalloArranque(), qPrintable(programa.principal->ErrorArranque()));
    TFormPrincipalLegajario* principal = programa.principal.get();
    QString aviso;
    QList<bool> botones; // post, cancel, edit, delete
    int avisosTrasGrabar = -1;
    GuionUsuario usuario(pantalla_);
    usuario.iniciar([&](GuionUsuario& u) {
        u.esperarQue(
            [] {
                auto asistente = ModalDe<TFormCrearEstructuraCarpetas>();
                return asistente && asistente->isActiveWindow();
            },
            QStringLiteral("the first-run wizard"));
        u.teclas({QStringLiteral("Escape")});
        QPointer<TFormDialogoAviso> notice;
        u.esperarQue(
            [&] {
                notice = ModalDe<TFormDialogoAviso>();
                return notice && notice->isActiveWindow();
            },
            QStringLiteral("the notice of no folder structure"));
        aviso = u.enVentanas([&] { return TextoDeAviso(*notice); });
        captura("aviso");
        u.teclas({QStringLiteral("Return")});
        QPointer<TFormMantenimientoDocumentos> navegador;
        u.esperarQue(
            [&] {
                navegador = principal->FormMantenimientoDocumentos;
                return !QApplication::activeModalWidget() && navegador && navegador->isVisible();
            },
            QStringLiteral("the document browser"));
        botones = u.enVentanas([&] {
            return QList<bool>{
                navegador->BotonGrabar->isEnabled(), navegador->BotonCancelar->isEnabled(),
                navegador->BotonModificar->isEnabled(), navegador->BotonEliminar->isEnabled()};
        });
        captura("navegador");
        u.comprobar(botones == QList<bool>{false, false, false, false},
                    QStringLiteral("post, cancel, edit and delete disabled"));
        u.clic(u.enVentanas([&] { return QPointer<QWidget>(navegador->BotonGrabar); }));
        // A disabled button takes no click: nothing comes up.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        avisosTrasGrabar = u.enVentanas([] { return QApplication::activeModalWidget() ? 1 : 0; });
    });
    principal->show();
    QVERIFY2(usuario.esperar(), "the user's script is still running");
    QVERIFY2(usuario.fallo().isEmpty(), qPrintable(usuario.fallo()));
    QVERIFY2(aviso.contains(QStringLiteral("No hay ninguna estructura de carpetas")),
             qPrintable(aviso));
    QVERIFY2(aviso.contains(QStringLiteral("Ficheros / Estructura Carpetas")), qPrintable(aviso));
    QCOMPARE(botones, (QList<bool>{false, false, false, false}));
    QCOMPARE(avisosTrasGrabar, 0);
    auto modulo = prueba::Conectar(entorno_->modulo);
    QCOMPARE(db::value(*modulo, QStringLiteral("SELECT COUNT(*) FROM DOCUMENTOS")).toInt(), 0);
}

void TestPantallaEditores::fechaRechazadaNoAnadeRango_data()
{
    QTest::addColumn<QString>("caja");
    QTest::addColumn<bool>("raton"); // the add button clicked; else Enter in the box
    QTest::newRow("Desde Fecha y el botón") << "FechaDesde" << true;
    QTest::newRow("Hasta Fecha y el botón") << "FechaHasta" << true;
    QTest::newRow("Hasta Fecha y Enter") << "FechaHasta" << false;
}

// The filter builder on the grid's date column: a date the box refuses adds
// no range, whether the range is asked for with the mouse on "Aplicar Campo
// Seleccionado al Filtro" (the click takes the focus from the box first) or
// with Enter; the refusal is told once and the box gets the focus back.
void TestPantallaEditores::fechaRechazadaNoAnadeRango()
{
    QFETCH(QString, caja);
    QFETCH(bool, raton);
    prueba::EntornoFiltros filtros;
    prueba::Sesion sesion(filtros, QStringLiteral("ANA"));
    TPresentadorPrueba presentador;
    sesion.Columna(3);
    TFormDialogoFiltrar d(*sesion.rejilla);
    QPointer<QWidget> fecha = d.findChild<TkvDBDateTimePicker*>(caja);
    QPointer<QWidget> aplicar;
    for (QPushButton* b : d.findChildren<QPushButton*>())
        if (b->text() == QStringLiteral("Aplicar Campo Seleccionado al Filtro"))
            aplicar = b;
    QVERIFY(fecha && aplicar);
    QStringList sql, mensajes;
    QString foco;
    GuionUsuario usuario(pantalla_);
    usuario.iniciar([&](GuionUsuario& u) {
        u.esperarQue([&] { return fecha->isVisible() && d.isActiveWindow(); },
                     QStringLiteral("the date page on the active builder"));
        u.clic(fecha);
        u.esperarQue([&] { return fecha->hasFocus(); }, QStringLiteral("the date box focused"));
        u.teclas({QStringLiteral("ctrl+a")});
        u.teclear(QStringLiteral("31/02/2024"));
        if (raton)
            u.clic(aplicar);
        else
            u.teclas({QStringLiteral("Return")});
        u.esperarQue(
            [&] {
                return !presentador.De(TPresentadorPrueba::Tipo::Mensaje).isEmpty() &&
                       !static_cast<QPushButton*>(aplicar.data())->isDown();
            },
            QStringLiteral("the refusal told"));
        captura("rechazo");
        u.enVentanas([&] {
            for (const auto& l : presentador.De(TPresentadorPrueba::Tipo::Mensaje))
                mensajes << l.texto;
            sql = d.LineasSQL();
            const QWidget* actual = QApplication::focusWidget();
            foco = actual ? actual->objectName() : QString();
        });
        u.teclas({QStringLiteral("Escape")});
    });
    d.exec();
    QVERIFY2(usuario.esperar(), "the user's script is still running");
    QVERIFY2(usuario.fallo().isEmpty(), qPrintable(usuario.fallo()));
    QVERIFY2(sql.isEmpty(), qPrintable(sql.join(QLatin1Char('|'))));
    QCOMPARE(mensajes,
             QStringList{QStringLiteral("\"31/02/2024\" no es una fecha válida (día/mes/año).")});
    QCOMPARE(foco, caja);
}

// The display comes first: the application opens its connection to it.
int main(int argc, char** argv)
{
    return prueba::CorrerEnPantalla<TAplicacionLegajario, TestPantallaEditores>(argc, argv);
}

#include "tst_pantalla_editores.moc"
