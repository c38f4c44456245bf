// The folder edit dialog on a real display, in its own exec(), when another
// clerk has just given the container the subfolder this one types: the
// notice comes up over the dialog, the dialog stays open for another name,
// and the other clerk's subfolder is kept beside the new one.

#include <BaseDatosPrueba.h>
#include <GuionUsuario.h>
#include <PantallaX.h>
#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTextEdit>
#include <data/ModuloDatos.h>
#include <db/StatementHelpers.h>
#include <db/TransactionUnit.h>
#include <maintenance/CrearCarpetas.h>
#include <memory>
#include <startup/AplicacionLegajario.h>
#include <startup/ModuloSesion.h>
#include <startup/ValoresSesion.h>

using prueba::GuionUsuario;
using prueba::PantallaX;

namespace {

// Runs one statement in a transaction of its own and commits it at once, so the change is already
// visible to every other connection when the next step starts.
void Ejecutar(db::Database& base, const QString& sql)
{
    db::TransactionUnit unidad(base);
    db::execute(base, sql);
    unidad.commit();
}

// "SUBCARPETA" of every line of ALBARANES, in key order.
QStringList Subcarpetas(db::Database& base)
{
    // Rows come back in IDLINEASTIPODOCUMENTOS order, so the first name is the oldest line's; a
    // container without lines gives an empty list.
    QStringList nombres;
    for (const QVariantList& f :
         db::rows(base, QStringLiteral("SELECT SUBCARPETA FROM LINEASTIPODOCUMENTOS WHERE "
                                       "CARPETACONTENEDORA = 'ALBARANES' ORDER BY "
                                       "IDLINEASTIPODOCUMENTOS")))
        nombres << f.at(0).toString();
    return nombres;
}

} // namespace

// Holds the display only by reference, so the PantallaX given to the constructor must outlive
// every test function.
class TestPantallaEstructura : public QObject
{
    Q_OBJECT

public:
    explicit TestPantallaEstructura(const PantallaX& pantalla) : pantalla_(pantalla) {}

private Q_SLOTS:
    void initTestCase();
    void subcarpetaQueOtroAcabaDeCrear();

private:
    const PantallaX& pantalla_;
    // Owns the temporary folder for the whole run: LEGAJARIO_HOME and the module database both
    // point into it.
    std::unique_ptr<prueba::Carpeta> carpeta_;
    QString modulo_;
};

void TestPantallaEstructura::initTestCase()
{
    prueba::PrepararProceso();
    carpeta_ = std::make_unique<prueba::Carpeta>();
    // Set before the module is created and before any test opens a session, so the program under
    // test looks for its files in this folder.
    qputenv("LEGAJARIO_HOME", QFile::encodeName(carpeta_->raiz()));
    modulo_ = carpeta_->ruta(QStringLiteral("modulo.fdb"));
    prueba::CrearBaseModulo(modulo_);
}

void TestPantallaEstructura::subcarpetaQueOtroAcabaDeCrear()
{
    // The session globals are reset and filled before TDatosSesion is built from them.
    ReiniciarSesion();
    Sesion().NombreUsuario = QStringLiteral("SYSDBA");
    Sesion().ProgramaOrigen = QStringLiteral("O");
    TDatosSesion sesion;
    sesion.BaseDatos.setDatabaseName(prueba::Conexion(modulo_));
    sesion.BaseDatos.setUserName(prueba::Usuario());
    sesion.BaseDatos.setPassword(prueba::Clave());
    sesion.BaseDatos.open();
    TDatos datos(sesion);
    db::Database& base = sesion.BaseDatos;
    Ejecutar(base, QStringLiteral("INSERT INTO TIPOSDOCUMENTOS (IDTIPOSDOCUMENTOS, CODIGO, NOMBRE, "
                                  "RUTACARPETACOMPARTIDA) VALUES (1, '0001', 'VENTAS', '/tmp')"));
    // ALBARANES without subfolders: its own line takes the first.
    Ejecutar(base, QStringLiteral("INSERT INTO LINEASTIPODOCUMENTOS (IDLINEASTIPODOCUMENTOS, "
                                  "ID_TIPOSDOCUMENTOS, CARPETACONTENEDORA) VALUES (12, 1, "
                                  "'ALBARANES')"));
    // With the generator at 100, the next line the dialog creates gets id 101, which the last
    // check expects in dialogo.IdLinea.
    Ejecutar(base, QStringLiteral("SET GENERATOR GENIDLINEASTIPODOCUMENTOS TO 100"));

    TFormCrearCarpetas dialogo;
    dialogo.IdTipo = 1;
    dialogo.IdLinea = 12;
    dialogo.Nuevo = true;
    dialogo.ConfigurarNivel(3);
    // The other clerk's "2026", committed while this dialog is open.
    std::unique_ptr<db::Database> otro = prueba::Conectar(modulo_);
    Ejecutar(*otro, QStringLiteral("UPDATE LINEASTIPODOCUMENTOS SET SUBCARPETA = '2026' WHERE "
                                   "IDLINEASTIPODOCUMENTOS = 12"));

    QString aviso;
    QString captura;
    bool abiertoTrasAviso = false;
    GuionUsuario usuario(pantalla_);
    // The script drives the dialog while dialogo.exec() below blocks; every value it reports back
    // is captured by reference and checked only after exec() returns.
    usuario.iniciar([&](GuionUsuario& u) {
        u.enFrente(&dialogo);
        // A QPointer, so the checks in the lambdas see null rather than a dangling pointer if the
        // box is destroyed.
        QPointer<QWidget> caja = dialogo.EditCarpeta;
        u.clic(caja);
        u.esperarQue([caja] { return caja && caja->hasFocus(); }, QStringLiteral("the box"));
        u.teclear(QStringLiteral("2026"));
        u.clic(QPointer<QWidget>(dialogo.BotonAceptar));
        QPointer<QWidget> nota;
        u.esperarQue(
            [&] {
                // The notice is whichever modal window is active and is not the dialog itself.
                nota = QApplication::activeModalWidget();
                return nota && nota != &dialogo && nota->isActiveWindow();
            },
            QStringLiteral("the notice over the dialog"));
        aviso = u.enVentanas([&] {
            const auto* texto = nota->findChild<QTextEdit*>();
            return nota->windowTitle() + QLatin1Char('|') +
                   (texto ? texto->toPlainText() : QString());
        });
        captura = u.pantalla().capturarEn(QStringLiteral("subcarpeta-existente"));
        // Return closes the notice; the wait ends once the dialog is the front modal window again.
        u.teclas({QStringLiteral("Return")});
        u.esperarQue([&] { return QApplication::activeModalWidget() == &dialogo; },
                     QStringLiteral("the notice closed"));
        abiertoTrasAviso = u.enVentanas([&] { return dialogo.isVisible(); });
        u.pantalla().capturarEn(QStringLiteral("tras-el-aviso"));
        // Another name now: it goes beside the other clerk's.
        u.esperarQue([caja] { return caja && caja->hasFocus(); }, QStringLiteral("the box again"));
        // Ctrl+A selects the "2026" left in the box, so the typing replaces it instead of
        // appending to it.
        u.teclas({QStringLiteral("ctrl+a")});
        u.teclear(QStringLiteral("2027"));
        u.clic(QPointer<QWidget>(dialogo.BotonAceptar));
        // The script ends only after the dialog has hidden itself, which lets exec() return.
        u.esperarQue([&] { return !dialogo.isVisible(); }, QStringLiteral("the dialog closed"));
    });
    // Blocks until the script's second "Aceptar" closes the dialog; Accepted is expected here.
    const int resultado = dialogo.exec();
    // False while the script is still running; the next check reports the message of a step that
    // failed.
    QVERIFY2(usuario.esperar(), "the user's script is still running");
    QVERIFY2(usuario.fallo().isEmpty(), qPrintable(usuario.fallo()));
    qInfo("screen: %s", qPrintable(captura));

    QCOMPARE(resultado, int(QDialog::Accepted));
    QVERIFY(abiertoTrasAviso);
    QVERIFY2(aviso.contains(QStringLiteral("ya tiene la subcarpeta 2026")), qPrintable(aviso));
    QCOMPARE(Subcarpetas(*otro), QStringList({"2026", "2027"}));
    // 101 is the value the generator gives after it was set to 100.
    QCOMPARE(dialogo.IdLinea, 101);
}

int main(int argc, char** argv)
{
    return prueba::CorrerEnPantalla<TAplicacionLegajario, TestPantallaEstructura>(argc, argv);
}

#include "tst_pantalla_estructura.moc"
