// The print-listing dialog and its preview on a real X display with a window
// manager: the dialog in its own modal loop, worked with real clicks that go
// through the X server, and the window manager deciding which window is
// active. A preview that opened behind the dialog, or that the dialog's modal
// loop kept from its input, shows here as it does to a user.

#include "MotorPrueba.h"
#include "VistaPrueba.h"

#include <ArchivoPrueba.h>
#include <ImprimirListado.h>
#include <ModuloDatosInformes.h>
#include <PantallaX.h>
#include <PresentadorPrueba.h>
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <VistaPreviaInformes.h>
#include <kvRadioGroup.h>
#include <memory>
#include <messages/Impresoras.h>

using namespace prueba;

namespace {

// The display the whole suite runs on, started before the application.
PantallaX* pantalla = nullptr;

// A click of the X server at the middle of `control`, through the window
// manager's frame of its window.
void Clic(const QWidget& control)
{
    const QPoint centro = control.mapTo(control.window(), control.rect().center());
    pantalla->clic(QString::number(control.window()->winId()), centro.x(), centro.y());
}

// Waits for `condicion` while the program's loops run; a guard against a
// window that never comes, not a measure of speed.
bool Esperar(const std::function<bool()>& condicion)
{
    return QTest::qWaitFor(condicion, 30000);
}

// What the user saw of the preview.
struct TVisto
{
    QString activa; // the window manager's active window when the report was ready
    int paginas = 0;
    int pagina = -1; // after "Página siguiente"
};

} // namespace

class TestPantallaListado : public QObject
{
    Q_OBJECT

public:
    // The suite's display, for the helpers of this file too.
    explicit TestPantallaListado(PantallaX& x) { pantalla = &x; }
    ~TestPantallaListado() override { pantalla = nullptr; }

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase() { entorno_.reset(); }

    void vistaPreviaActivaTrasAceptar_data();
    void vistaPreviaActivaTrasAceptar();

private:
    db::Database& base() { return modulo_->sesion.BaseDatos; }
    // Works the preview once its report is ready, from a timer of its own
    // loop: "Página siguiente", then "Cerrar".
    void trabajarVista(TVisto& visto);

    std::unique_ptr<EntornoArchivo> entorno_;
    std::unique_ptr<ModuloArchivo> modulo_;
    std::unique_ptr<TPresentadorPrueba> presentador_;
    std::unique_ptr<TDatosInformes> informes_;
    std::unique_ptr<QTemporaryDir> carpeta_;
};

void TestPantallaListado::initTestCase()
{
    PrepararProceso();
    SALTAR_SIN_SERVIDOR();
    entorno_ = EntornoActualizado();
}

// Five document types and their listing: three pages.
void TestPantallaListado::init()
{
    ReiniciarSesion();
    Sesion().NombreUsuario = QStringLiteral("ana");
    Sesion().IdEmpresaAdministrador = 1;
    Sesion().ProgramaOrigen = QStringLiteral("O");
    carpeta_ = std::make_unique<QTemporaryDir>();
    QVERIFY(carpeta_->isValid());
    qputenv("LEGAJARIO_HOME", QFile::encodeName(carpeta_->path()));
    qputenv("XDG_CACHE_HOME", QFile::encodeName(carpeta_->filePath(QStringLiteral("cache"))));
    EstablecerFuenteImpresoras({[] { return QStringList{QStringLiteral("Oficina")}; },
                                [] { return QStringLiteral("Oficina"); }});
    RestablecerImpresoraActual();
    presentador_ = std::make_unique<TPresentadorPrueba>();
    modulo_ = std::make_unique<ModuloArchivo>(entorno_->modulo, entorno_->comercial,
                                              entorno_->administracion);
    informes_ = std::make_unique<TDatosInformes>();
    for (const char* tabla : {"LISTADOS", "DOCUMENTOSASOCIADOS", "DOCUMENTOS",
                              "LINEASTIPODOCUMENTOS", "TIPOSDOCUMENTOS"})
        Ejecutar(base(), QStringLiteral("DELETE FROM ") + QLatin1String(tabla));
    for (int i = 1; i <= 5; ++i)
        Ejecutar(base(),
                 QStringLiteral("INSERT INTO TIPOSDOCUMENTOS (IDTIPOSDOCUMENTOS, CODIGO, NOMBRE) "
                                "VALUES (:ID, :CODIGO, :NOMBRE)"),
                 {i, QStringLiteral("000%1").arg(i), QStringLiteral("TIPO %1").arg(i)});
    Ejecutar(base(),
             QStringLiteral("INSERT INTO LISTADOS (IDLISTADOS, NOMBRE, LISTADO, TIPOLISTADO, "
                            "USUARIOALTA) VALUES (1, 'Tipos', :LISTADO, 4010, 'ana')"),
             {PlantillaDeTipos()});
    modulo_->datos.tListados->close();
    modulo_->datos.tListados->open();
    informes_->PrepararAccionListado(4010);
}

void TestPantallaListado::cleanup()
{
    if (QTest::currentTestFailed()) {
        const QString ruta = pantalla->capturarEn(
            QStringLiteral("%1-fallo").arg(QLatin1String(QTest::currentTestFunction())));
        if (!ruta.isEmpty())
            qInfo("screen: %s", qPrintable(ruta));
    }
    EstablecerLanzadorCorreo({});
    informes_.reset();
    modulo_.reset();
    presentador_.reset();
    carpeta_.reset();
    EstablecerFuenteImpresoras({});
    RestablecerImpresoraActual();
}

void TestPantallaListado::trabajarVista(TVisto& visto)
{
    auto* sondeo = new QTimer;
    auto reloj = std::make_shared<QElapsedTimer>();
    reloj->start();
    QObject::connect(sondeo, &QTimer::timeout, sondeo, [sondeo, reloj, &visto] {
        QPointer<report::PreviewWindow> vista = VistaAbierta();
        const bool lista =
            vista && vista->action(report::PreviewWindow::Action::Print)->isEnabled();
        if (!lista && reloj->elapsed() < 30000)
            return;
        sondeo->stop();
        sondeo->deleteLater();
        if (!vista)
            return;
        // What the window manager made active, once it had its say.
        Esperar([&] {
            return pantalla->nombre(pantalla->ventanaActiva()) ==
                   QStringLiteral("Previsualización de la impresión");
        });
        visto.activa = pantalla->nombre(pantalla->ventanaActiva());
        visto.paginas = vista->pageCount();
        Clic(*BotonDe(*vista, report::PreviewWindow::Action::Next));
        Esperar([&] { return !vista || vista->currentPage() == 1; });
        visto.pagina = vista ? vista->currentPage() : -1;
        if (vista)
            Clic(*BotonDe(*vista, report::PreviewWindow::Action::Close));
        if (vista && !Esperar([&] { return !vista || !vista->isVisible(); }))
            vista->close();
    });
    sondeo->start(50);
}

void TestPantallaListado::vistaPreviaActivaTrasAceptar_data()
{
    QTest::addColumn<int>("salida");
    QTest::newRow("pantalla") << int(TFormImprimirListado::Pantalla);
    QTest::newRow("correo") << int(TFormImprimirListado::EMail);
}

// "Aceptar" with "Pantalla" or "E-Mail": the preview is the active window,
// in front of the dialog that opened it, and "Página siguiente" moves it.
void TestPantallaListado::vistaPreviaActivaTrasAceptar()
{
    QFETCH(int, salida);
    TFormImprimirListado ventana;
    ventana.TipoListadoDesde = 4010;
    TVisto visto;
    bool dialogoActivo = false;
    QTimer::singleShot(0, &ventana, [&] {
        dialogoActivo = Esperar([&] { return QApplication::activeWindow() == &ventana; });
        if (!dialogoActivo)
            return ventana.reject();
        Clic(*ventana.GrupoSalida->Boton(salida));
        if (!Esperar([&] { return ventana.GrupoSalida->ItemIndex() == salida; }))
            return ventana.reject();
        trabajarVista(visto);
        Clic(*ventana.BotonAceptar);
        // Whatever happened, the dialog does not stay open.
        QTimer::singleShot(60000, &ventana, [&] {
            if (ventana.isVisible())
                ventana.reject();
        });
    });
    ventana.Mostrar();
    QVERIFY(dialogoActivo);
    QCOMPARE(visto.activa, QStringLiteral("Previsualización de la impresión"));
    QCOMPARE(visto.paginas, 3);
    QCOMPARE(visto.pagina, 1);
    QVERIFY(!VistaAbierta());
}

int main(int argc, char** argv)
{
    return prueba::CorrerEnPantalla<QApplication, TestPantallaListado>(argc, argv);
}

#include "tst_pantalla_listado.moc"
