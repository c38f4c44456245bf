// The real browser on a 1366x768 screen with a window manager, driven with
// real keys and clicks: a folder deleted by another clerk while the entry
// sheet is open refuses the filing by the folder's name and the tree is read
// again; Esc on a folder key's prompt cancels without a word, a wrong key is
// told.

#include "AyudasPantalla.h"
#include "EntornoArranque.h"
#include "ProgramaEnProceso.h"

#include <GuionUsuario.h>
#include <PantallaX.h>
#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTest>
#include <QTextEdit>
#include <QToolButton>
#include <QTreeWidget>
#include <chrono>
#include <db/StatementHelpers.h>
#include <db/Transaction.h>
#include <documents/EntradaDocumentos.h>
#include <documents/MantenimientoDocumentos.h>
#include <kvBoton.h>
#include <kvIBQuery.h>
#include <startup/AplicacionLegajario.h>
#include <thread>

using prueba::EsperarModal;
using prueba::GuionUsuario;
using prueba::PantallaX;
using prueba::ProgramaEnProceso;

namespace {

// The screen size handed to CorrerEnPantalla in main; arrancar maximises the main window on it, so
// the node positions that DondeEstaElNodo finds are on this screen.
const QSize kPantalla(1366, 768);
const QString kNodo = QStringLiteral("  2024;12");
// The path label reads this once the node is picked; abrirEnCarpeta waits for it.
const QString kDireccion = QStringLiteral("VENTAS / FACTURAS / 2024");
// The refusal must name the folder by its path; AceptarDelModal only takes a modal whose texts
// contain this sentence.
const QString kRechazo = QStringLiteral("La carpeta VENTAS / FACTURAS / 2024 ya no existe.");

// Where the tree shows the node of that text; nothing when it shows none.
std::optional<QPoint> DondeEstaElNodo(const TFormMantenimientoDocumentos& navegador,
                                      const QString& texto)
{
    // Nodes are matched on the data in role Qt::UserRole + 2, not on the text the tree shows.
    QTreeWidget& arbol = *navegador.HTMLTreeListBalance;
    // The iterator visits every item depth first, and the first match wins.
    for (QTreeWidgetItemIterator it(&arbol); *it; ++it) {
        if ((*it)->data(0, Qt::UserRole + 2).toString() == texto) {
            // Scrolling before measuring puts the centre inside the viewport, so a click at that
            // point lands on the item.
            arbol.scrollToItem(*it);
            // The rect is relative to the viewport, so it is mapped to global coordinates for a
            // click at a screen position.
            return arbol.viewport()->mapToGlobal(arbol.visualItemRect(*it).center());
        }
    }
    // An empty result lets the last wait of carpetaBorradaConLaFichaAbierta read "node gone" as
    // true.
    return std::nullopt;
}

// Every text a window shows in its labels and text boxes.
QString TextosDe(const QWidget* ventana)
{
    // Each label and text box adds its text and a newline, so a message is found whichever of
    // these widgets shows it.
    QString texto;
    for (const QLabel* l : ventana->findChildren<QLabel*>())
        texto += l->text() + QLatin1Char('\n');
    for (const QPlainTextEdit* e : ventana->findChildren<QPlainTextEdit*>())
        texto += e->toPlainText() + QLatin1Char('\n');
    for (const QTextEdit* e : ventana->findChildren<QTextEdit*>())
        texto += e->toPlainText() + QLatin1Char('\n');
    return texto;
}

// The modal window over the sheet, once it is up: its "Aceptar" button.
QPointer<QWidget> AceptarDelModal(const QWidget* debajo, const QString& contiene = QString())
{
    // Only the topmost modal counts, and it must not be `debajo` itself, since the entry sheet is
    // modal too. An empty `contiene` is contained in any text, so any other active modal qualifies
    // then.
    QWidget* modal = QApplication::activeModalWidget();
    if (!modal || modal == debajo || !modal->isActiveWindow() ||
        !TextosDe(modal).contains(contiene))
        return nullptr;
    // The '&' is removed before comparing, so a mnemonic such as "&Aceptar" still matches; hidden
    // buttons are skipped.
    for (QAbstractButton* b : modal->findChildren<QAbstractButton*>())
        if (b->isVisible() && b->text().remove(QLatin1Char('&')) == QLatin1String("Aceptar"))
            return b;
    // Returning null keeps the callers' wait polling.
    return nullptr;
}

// Empty when no modal is up, which the wait for the key prompt to close also accepts.
QString TituloModal()
{
    const QWidget* modal = QApplication::activeModalWidget();
    return modal ? modal->windowTitle() : QString();
}

} // namespace

// Each test function builds its own environment, starts the program on it through arrancar and
// drives it with a GuionUsuario script, then waits for the script with esperar; cleanup captures
// the screen on failure and drops the environment.
class TestPantallaCarpetasYClaves : public QObject
{
    Q_OBJECT

public:
    // The screen is held by reference, so it must outlive the test object.
    explicit TestPantallaCarpetasYClaves(const PantallaX& pantalla) : pantalla_(pantalla) {}

private Q_SLOTS:
    void initTestCase() { prueba::PrepararProceso(); }
    void cleanup();

    void carpetaBorradaConLaFichaAbierta();
    void respuestaALaClave_data();
    void respuestaALaClave();

private:
    // The program on the suite's databases, its main window maximised.
    std::unique_ptr<ProgramaEnProceso> arrancar();
    // "Mto. Documentos" clicked, then the node of `texto`, whose path label
    // reads `direccion`.
    static QPointer<TFormMantenimientoDocumentos> abrirEnCarpeta(GuionUsuario& u,
                                                                 TFormPrincipalLegajario& principal,
                                                                 const QString& texto,
                                                                 const QString& direccion);
    // Waits for the modal window over `debajo` that shows `contiene` and
    // clicks its "Aceptar".
    static void Aceptar(GuionUsuario& u, const QWidget* debajo, const QString& que,
                        const QString& contiene = QString());

    const PantallaX& pantalla_;
    // Set at the start of each test function, so each data row gets an environment of its own;
    // cleanup resets it.
    std::unique_ptr<prueba::Entorno> entorno_;
};

void TestPantallaCarpetasYClaves::cleanup()
{
    // On failure the screen is captured while the environment is still there, and the capture's
    // path is logged.
    if (QTest::currentTestFailed())
        qInfo("screen: %s",
              qPrintable(pantalla_.capturarEn(prueba::NombreCaptura(QStringLiteral("fallo")))));
    // The program is a local of the test function and is already destroyed here, so the
    // environment goes after the program that used it.
    entorno_.reset();
}

std::unique_ptr<ProgramaEnProceso> TestPantallaCarpetasYClaves::arrancar()
{
    auto programa = std::make_unique<ProgramaEnProceso>(entorno_->argumentos());
    TFormPrincipalLegajario& principal = *programa->principal;
    // A failed start is logged and returned as nullptr, which the callers' QVERIFY turns into a
    // failure.
    if (principal.FalloArranque()) {
        qWarning("%s", qPrintable(principal.ErrorArranque()));
        return nullptr;
    }
    principal.showMaximized();
    // Keys and clicks go to the active window, so the script only starts once the window manager
    // has activated the main window.
    if (!QTest::qWaitForWindowActive(&principal))
        return nullptr;
    QTest::qWait(500);
    return programa;
}

QPointer<TFormMantenimientoDocumentos>
TestPantallaCarpetasYClaves::abrirEnCarpeta(GuionUsuario& u, TFormPrincipalLegajario& principal,
                                            const QString& texto, const QString& direccion)
{
    QPointer<TFormMantenimientoDocumentos> navegador;
    // The task is looked up in the windows' thread through enVentanas and clicked by the script.
    u.clic(
        u.enVentanas([&] { return prueba::Tarea(principal, QStringLiteral("Mto. Documentos")); }));
    // Nodes are looked for only once the browser exists, is visible and reports ArbolCargado.
    u.esperarQue(
        [&] {
            navegador = principal.FormMantenimientoDocumentos;
            return navegador && navegador->isVisible() && navegador->ArbolCargado;
        },
        QStringLiteral("the browser"));
    // A missing node yields QPoint(), so the click misses and the next wait fails as "the folder
    // picked".
    u.clicEn(u.enVentanas([&] { return DondeEstaElNodo(*navegador, texto).value_or(QPoint()); }));
    u.esperarQue(
        [&] {
            // The path label is the click's last step, after the list.
            const int nodo = navegador->NodoSeleccionado();
            // Both the selected index and its text are checked, so a node picked earlier does not
            // satisfy the wait, and the label is checked after them.
            return nodo >= 0 && navegador->Arbol()[nodo].texto == texto &&
                   navegador->TextoLabelDireccion() == direccion;
        },
        QStringLiteral("the folder picked"));
    return navegador;
}

// Polls until a modal over `debajo` shows `contiene` and has a visible "Aceptar", then clicks it;
// `que` names the wait when it fails.
void TestPantallaCarpetasYClaves::Aceptar(GuionUsuario& u, const QWidget* debajo,
                                          const QString& que, const QString& contiene)
{
    QPointer<QWidget> boton;
    u.esperarQue(
        [&] {
            boton = AceptarDelModal(debajo, contiene);
            return boton != nullptr;
        },
        que);
    u.clic(boton);
}

// VENTAS/FACTURAS with 2024 (line 12) and 2025; the other clerk deletes 2024.
void TestPantallaCarpetasYClaves::carpetaBorradaConLaFichaAbierta()
{
    entorno_ = std::make_unique<prueba::Entorno>();
    const QString raiz = entorno_->carpeta.ruta(QStringLiteral("archivo"));
    QDir().mkpath(raiz);
    // A second connection, the other clerk, kept open for the whole test: it deletes the folder
    // mid-script and counts the rows at the end.
    std::unique_ptr<db::Database> otro = prueba::Conectar(entorno_->modulo);
    prueba::TipoVentas(*otro, raiz);
    db::execute(*otro, QStringLiteral("INSERT INTO LINEASTIPODOCUMENTOS (IDLINEASTIPODOCUMENTOS, "
                                      "ID_TIPOSDOCUMENTOS, CARPETACONTENEDORA, SUBCARPETA) VALUES "
                                      "(13, 1, 'FACTURAS', '2025')"));
    // Committed before the program starts, so its tree is read with both lines.
    otro->transaction().commit();

    const std::unique_ptr<ProgramaEnProceso> programa = arrancar();
    QVERIFY(programa);
    TFormPrincipalLegajario& principal = *programa->principal;

    GuionUsuario usuario(pantalla_);
    usuario.iniciar([&](GuionUsuario& u) {
        const QPointer<TFormMantenimientoDocumentos> navegador =
            abrirEnCarpeta(u, principal, kNodo, kDireccion);
        // The insert button opens the entry sheet as a modal window, which EsperarModal waits for.
        u.clic(u.enVentanas([&] { return QPointer<QWidget>(navegador->BotonInsertar); }));
        const QPointer<TFormEntradaDocumentos> ficha =
            EsperarModal<TFormEntradaDocumentos>(u, QStringLiteral("the entry sheet"));
        u.teclear(QStringLiteral("Factura de prueba"));
        // The other clerk deletes the folder while the sheet is open.
        u.enVentanas([&] {
            // Run through enVentanas, so the delete happens after the title is typed and before
            // the confirm click.
            db::execute(*otro, QStringLiteral("DELETE FROM LINEASTIPODOCUMENTOS WHERE "
                                              "IDLINEASTIPODOCUMENTOS = 12"));
            otro->transaction().commit();
        });
        u.clic(u.enVentanas([&] { return QPointer<QWidget>(ficha->kvBotonConfirmar); }));
        // The confirmation question is accepted first; only then does the filing run and get
        // refused.
        Aceptar(u, ficha, QStringLiteral("the confirmation question"),
                QStringLiteral("Confirmar el Documento"));
        QPointer<QWidget> aviso;
        u.esperarQue(
            [&] {
                aviso = AceptarDelModal(ficha, kRechazo);
                return aviso != nullptr;
            },
            QStringLiteral("the refusal naming the folder"));
        u.pantalla().capturarEn(prueba::NombreCaptura(QStringLiteral("rechazo")));
        u.clic(aviso);
        // The refusal leaves the sheet open: once it is accepted the sheet is the top modal again.
        u.esperarQue([&] { return QApplication::activeModalWidget() == ficha.data(); },
                     QStringLiteral("back on the sheet"));
        u.clic(u.enVentanas([&] { return QPointer<QWidget>(ficha->kvBotonCerrar); }));
        Aceptar(u, ficha, QStringLiteral("the close's question"),
                QStringLiteral("Salir sin Grabar"));
        u.esperarQue(
            [&] {
                // The sheet is destroyed, so its QPointer is null; node 2024 is gone, node 2025 is
                // there, the path label is empty and IdLineaActual is 0, so no folder is current.
                return !ficha && !DondeEstaElNodo(*navegador, kNodo) &&
                       DondeEstaElNodo(*navegador, QStringLiteral("  2025;13")) &&
                       navegador->TextoLabelDireccion().isEmpty() &&
                       Datos().CarpetaActual.IdLineaActual == 0;
            },
            QStringLiteral("the tree read again, no folder picked"));
        u.pantalla().capturarEn(prueba::NombreCaptura(QStringLiteral("arbol")));
    });
    // esperar returns false while the script has not finished.
    QVERIFY2(usuario.esperar(), "the user's script is still running");
    QVERIFY2(usuario.fallo().isEmpty(), qPrintable(usuario.fallo()));
    // The refused filing wrote no row to either table.
    QCOMPARE(db::value(*otro, QStringLiteral("SELECT COUNT(*) FROM DOCUMENTOS")).toInt(), 0);
    QCOMPARE(db::value(*otro, QStringLiteral("SELECT COUNT(*) FROM HISTORICODOCUMENTOS")).toInt(),
             0);
}

void TestPantallaCarpetasYClaves::respuestaALaClave_data()
{
    QTest::addColumn<QString>("columna"); // the folder's key
    QTest::addColumn<QString>("boton");   // the browser's button that asks it
    // The title the prompt must have, compared with TituloModal.
    QTest::addColumn<QString>("pregunta");
    QTest::addColumn<QStringList>("teclas"); // on the prompt
    QTest::addColumn<QString>("aviso");      // the notice then, "" none
    const QString escritura = QStringLiteral("Necesita Clave de Escritura");
    const QString lectura = QStringLiteral("Necesita Clave de Lectura");
    const QStringList esc{QStringLiteral("Escape")};
    // Enter in the key's box goes to OK; Enter there accepts.
    const QStringList mal{QStringLiteral("x"), QStringLiteral("Return"), QStringLiteral("Return")};
    // Esc rows expect no notice, so an empty `aviso` means an empty list of titles.
    QTest::newRow("Modificar registro, Esc") << "CLAVE_ESCRITURA"
                                             << "BotonModificar" << escritura << esc << "";
    QTest::newRow("Ver Documento, Esc") << "CLAVE_LECTURA"
                                        << "BitBtnVerDocumento" << lectura << esc << "";
    // The wrong key must leave exactly one modal, titled "Aviso", up after the prompt closes.
    QTest::newRow("Ver Documento, a wrong key")
        << "CLAVE_LECTURA"
        << "BitBtnVerDocumento" << lectura << mal << "Aviso";
}

// One document in VENTAS/FACTURAS/2024, its folder behind a key.
void TestPantallaCarpetasYClaves::respuestaALaClave()
{
    QFETCH(QString, columna);
    QFETCH(QString, boton);
    QFETCH(QString, pregunta);
    QFETCH(QStringList, teclas);
    QFETCH(QString, aviso);
    entorno_ = std::make_unique<prueba::Entorno>();
    const QString raiz = entorno_->carpeta.ruta(QStringLiteral("archivo"));
    // A real file at the path stored in RUTAFICHERO_SERVIDOR, so the document row points at an
    // existing file.
    const QString fichero = raiz + QStringLiteral("/VENTAS/FACTURAS/2024/f501.pdf");
    QDir().mkpath(QFileInfo(fichero).absolutePath());
    QFile pdf(fichero);
    QVERIFY(pdf.open(QIODevice::WriteOnly));
    pdf.write("%PDF-1.4\n%%EOF\n");
    pdf.close();
    {
        std::unique_ptr<db::Database> m = prueba::Conectar(entorno_->modulo);
        prueba::TipoVentas(*m, raiz);
        // The column comes from the data row; the UPDATE has no WHERE, so every line gets the key.
        db::execute(*m,
                    QStringLiteral("UPDATE LINEASTIPODOCUMENTOS SET %1 = 'clave'").arg(columna));
        db::execute(*m,
                    QStringLiteral("INSERT INTO DOCUMENTOS (IDDOCUMENTOS, NUMERO_REGISTRO, "
                                   "ID_LINEATIPODOCUMENTO, NOMBRE_FICHERO, TIPO_FICHERO, "
                                   "FECHAALTA, USUARIOALTA, ID_EMPRESAADMINISTRADOR, "
                                   "PROGRAMAORIGEN, TITULO_FICHERO, VERSION_DOCUMENTO, "
                                   "RUTAFICHERO_SERVIDOR) VALUES (501, 1, 12, 'f501.pdf', 'P', "
                                   "'2024-05-01', 'ana', 1, 'O', 'Factura', 1, :RUTA)"),
                    {{QStringLiteral("RUTA"), fichero}});
        m->transaction().commit();
    }
    const std::unique_ptr<ProgramaEnProceso> programa = arrancar();
    QVERIFY(programa);
    TFormPrincipalLegajario& principal = *programa->principal;

    QStringList avisos;
    GuionUsuario usuario(pantalla_);
    usuario.iniciar([&](GuionUsuario& u) {
        const QPointer<TFormMantenimientoDocumentos> navegador =
            abrirEnCarpeta(u, principal, kNodo, kDireccion);
        // The button is found by the object name given in the data row.
        u.clic(u.enVentanas(
            [&] { return QPointer<QWidget>(navegador->findChild<QToolButton*>(boton)); }));
        EsperarModal<QDialog>(u, QStringLiteral("the key prompt"));
        u.comprobar(u.enVentanas(TituloModal) == pregunta, QStringLiteral("the prompt's title"));
        u.pantalla().capturarEn(prueba::NombreCaptura(QStringLiteral("pregunta")));
        u.teclas(teclas);
        // Waits until the top modal's title is neither prompt title; having no modal at all counts
        // as closed.
        u.esperarQue(
            [] {
                return TituloModal() != QStringLiteral("Necesita Clave de Escritura") &&
                       TituloModal() != QStringLiteral("Necesita Clave de Lectura");
            },
            QStringLiteral("the prompt closed"));
        // Whatever follows the answer has had time to show.
        std::this_thread::sleep_for(std::chrono::milliseconds(1500));
        u.pantalla().capturarEn(prueba::NombreCaptura(QStringLiteral("despues")));
        // A modal still up after the answer is recorded by its title and closed, so the script
        // leaves none open; the titles are compared at the end.
        u.enVentanas([&] {
            if (QWidget* modal = QApplication::activeModalWidget()) {
                avisos << modal->windowTitle();
                modal->close();
            }
        });
        // Neither answer may start an edit of the documents' table.
        u.comprobar(u.enVentanas([] { return !Datos().tDocumentos->isEditing(); }),
                    QStringLiteral("no edit started"));
    });
    QVERIFY2(usuario.esperar(), "the user's script is still running");
    QVERIFY2(usuario.fallo().isEmpty(), qPrintable(usuario.fallo()));
    QCOMPARE(avisos, aviso.isEmpty() ? QStringList() : QStringList{aviso});
}

int main(int argc, char** argv)
{
    return prueba::CorrerEnPantalla<TAplicacionLegajario, TestPantallaCarpetasYClaves>(argc, argv,
                                                                                       kPantalla);
}

#include "tst_pantalla_carpetas_claves.moc"
