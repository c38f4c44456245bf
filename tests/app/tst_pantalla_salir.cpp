// The "Salir" of two dialogs on a real X display, with real keys while the
// dialog runs its own exec(): both Esc and its mnemonic Alt+S close it.

#include <ArchivoPrueba.h>
#include <GuionUsuario.h>
#include <PantallaX.h>
#include <PresentadorPrueba.h>
#include <QApplication>
#include <QPushButton>
#include <QTest>
#include <documents/AsociarDocumentos.h>
#include <documents/MantenimientoHistorico.h>
#include <functional>
#include <memory>
#include <startup/AplicacionLegajario.h>

using namespace prueba;

// Test object for the "Salir" keys. It holds the display it was built with, one upgraded
// environment for the whole run, and a module and presenter that are rebuilt for each row.
class TestPantallaSalir : public QObject
{
    Q_OBJECT

public:
    explicit TestPantallaSalir(const PantallaX& pantalla) : pantalla_(pantalla) {}

private Q_SLOTS:
    void initTestCase()
    {
        PrepararProceso();
        // The environment is built once per run, after the process is prepared, and is released
        // only in cleanupTestCase.
        entorno_ = EntornoActualizado();
    }
    void init();
    void cleanup();
    void cleanupTestCase() { entorno_.reset(); }

    void salirConTeclas_data();
    void salirConTeclas();

private:
    // Only a reference: the PantallaX passed to the constructor must outlive this object.
    const PantallaX& pantalla_;
    std::unique_ptr<EntornoArchivo> entorno_;
    std::unique_ptr<ModuloArchivo> modulo_;
    std::unique_ptr<TPresentadorPrueba> presentador_;
};

void TestPantallaSalir::init()
{
    // The session is reset and filled in before the module is built from the environment's three
    // databases. Documents are then opened on the module's data, so every row starts from the same
    // state.
    ReiniciarSesion();
    Sesion().NombreUsuario = QStringLiteral("ana");
    Sesion().IdEmpresaAdministrador = 1;
    Sesion().ProgramaOrigen = QStringLiteral("O");
    presentador_ = std::make_unique<TPresentadorPrueba>();
    modulo_ = std::make_unique<ModuloArchivo>(entorno_->modulo, entorno_->comercial,
                                              entorno_->administracion);
    AbrirDocumentos(modulo_->datos);
}

void TestPantallaSalir::cleanup()
{
    // A failed row logs the path of a screenshot. It is taken before the module and session are
    // torn down.
    if (QTest::currentTestFailed())
        qInfo("screen: %s", qPrintable(pantalla_.capturarEn(QStringLiteral("salir-fallo"))));
    // Teardown runs in the reverse order of init: module, then presenter, then the session.
    modulo_.reset();
    presentador_.reset();
    ReiniciarSesion();
}

void TestPantallaSalir::salirConTeclas_data()
{
    QTest::addColumn<QString>("dialogo");
    QTest::addColumn<QString>("tecla"); // as xdotool names it
    // Two dialogs times two keys gives four rows, such as "Ver Mas Datos, Escape" and "Asociar
    // Documentos, alt+s".
    for (const char* dialogo : {"Ver Mas Datos", "Asociar Documentos"}) {
        for (const char* tecla : {"Escape", "alt+s"})
            QTest::addRow("%s, %s", dialogo, tecla) << dialogo << tecla;
    }
}

// The dialog in front, one key: it closes as "Salir" closes it.
void TestPantallaSalir::salirConTeclas()
{
    QFETCH(QString, dialogo);
    QFETCH(QString, tecla);
    std::unique_ptr<QDialog> ventana;
    // Only "Asociar Documentos" has FormShow run before its exec(); the other dialog is only
    // constructed.
    if (dialogo == QLatin1String("Asociar Documentos")) {
        auto asociar = std::make_unique<TFormAsociarDocumentos>();
        asociar->FormShow();
        ventana = std::move(asociar);
    } else {
        ventana = std::make_unique<TFormVerMasDatosFichaDocumento>();
    }
    // The QPointer turns null if the dialog is deleted, so the script's checks count a deleted
    // dialog as closed rather than reading freed memory.
    const QPointer<QWidget> mostrado = ventana.get();
    // Spaces become underscores, so "Asociar Documentos" gives "salir-Asociar_Documentos".
    const QString captura = QStringLiteral("salir-%1")
                                .arg(QString(dialogo).replace(QLatin1Char(' '), QLatin1Char('_')));
    GuionUsuario u(pantalla_);
    // The script is started before exec() because exec() blocks until the dialog closes, and the
    // script is what closes it.
    u.iniciar([&](GuionUsuario& u) {
        u.esperarQue([mostrado] { return mostrado && mostrado->isVisible(); },
                     QStringLiteral("the dialog shown"));
        u.enFrente(mostrado);
        u.pantalla().capturarEn(captura);
        u.teclas({tecla});
        u.esperarQue([mostrado] { return !mostrado || !mostrado->isVisible(); },
                     QStringLiteral("the dialog closed by ") + tecla);
    });
    const int resultado = ventana->exec();
    // esperar() false means the script had not finished. Its failure text is checked only after
    // that.
    QVERIFY2(u.esperar(), "the user's script is still running");
    QVERIFY2(u.fallo().isEmpty(), qPrintable(u.fallo()));
    // Both Esc and Alt+S must leave the dialog Rejected, the same result "Salir" gives.
    QCOMPARE(resultado, int(QDialog::Rejected));
}

int main(int argc, char** argv)
{
    return prueba::CorrerEnPantalla<TAplicacionLegajario, TestPantallaSalir>(argc, argv);
}

#include "tst_pantalla_salir.moc"
