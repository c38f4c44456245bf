// A folder deleted by another clerk while the entry sheet is open, in the
// real program on a 1366x768 screen with a window manager: the confirmation
// is refused with the folder's name, nothing is filed, and once the sheet is
// closed the browser's tree shows the folders as stored.

#include "AyudasPantalla.h"
#include "EntornoArranque.h"
#include "ProgramaEnProceso.h"

#include <GuionUsuario.h>
#include <PantallaX.h>
#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTest>
#include <QTextEdit>
#include <QTreeWidget>
#include <db/StatementHelpers.h>
#include <db/Transaction.h>
#include <documents/EntradaDocumentos.h>
#include <documents/MantenimientoDocumentos.h>
#include <kvBoton.h>
#include <kvIBQuery.h>
#include <startup/AplicacionLegajario.h>

using prueba::EsperarModal;
using prueba::GuionUsuario;
using prueba::PantallaX;
using prueba::ProgramaEnProceso;

namespace {

const QSize kPantalla(1366, 768);
// Matched exactly, leading spaces included, against each item's Qt::UserRole + 2 data.
const QString kNodo = QStringLiteral("  2024;12");
// Searched for inside the modal's labels and text boxes.
const QString kRechazo = QStringLiteral("La carpeta VENTAS / FACTURAS / 2024 ya no existe.");

// Where the tree shows the node of that text; nothing when it shows none.
std::optional<QPoint> DondeEstaElNodo(const TFormMantenimientoDocumentos& navegador,
                                      const QString& texto)
{
    // Returns the first match in iteration order. It scrolls that item into view before taking its
    // rectangle, so the point is one a click can reach.
    QTreeWidget& arbol = *navegador.HTMLTreeListBalance;
    for (QTreeWidgetItemIterator it(&arbol); *it; ++it) {
        if ((*it)->data(0, Qt::UserRole + 2).toString() == texto) {
            arbol.scrollToItem(*it);
            return arbol.viewport()->mapToGlobal(arbol.visualItemRect(*it).center());
        }
    }
    return std::nullopt;
}

// Every text a window shows in its labels and text boxes.
QString TextosDe(const QWidget* ventana)
{
    // Texts are joined with newlines; findChildren searches all descendants, not only direct
    // children.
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
    // Returns null until the active modal is another window, is active and shows contiene. An
    // empty contiene matches any window. The '&' is removed, so a mnemonic such as "&Aceptar"
    // still matches.
    QWidget* modal = QApplication::activeModalWidget();
    if (!modal || modal == debajo || !modal->isActiveWindow() ||
        !TextosDe(modal).contains(contiene))
        return nullptr;
    for (QAbstractButton* b : modal->findChildren<QAbstractButton*>())
        if (b->isVisible() && b->text().remove(QLatin1Char('&')) == QLatin1String("Aceptar"))
            return b;
    return nullptr;
}

} // namespace

class TestPantallaCarpetaCambiada : public QObject
{
    Q_OBJECT

public:
    explicit TestPantallaCarpetaCambiada(const PantallaX& pantalla) : pantalla_(pantalla) {}

private Q_SLOTS:
    void initTestCase() { prueba::PrepararProceso(); }
    void cleanup();

    void carpetaBorradaConLaFichaAbierta();

private:
    // Waits for the modal window over `debajo` that shows `contiene` and
    // clicks its "Aceptar".
    static void Aceptar(GuionUsuario& u, const QWidget* debajo, const QString& que,
                        const QString& contiene = QString());

    const PantallaX& pantalla_;
    // Created inside the test and reset in cleanup, after any failure screenshot has been taken.
    std::unique_ptr<prueba::Entorno> entorno_;
};

void TestPantallaCarpetaCambiada::cleanup()
{
    if (QTest::currentTestFailed())
        qInfo("screen: %s",
              qPrintable(pantalla_.capturarEn(prueba::NombreCaptura(QStringLiteral("fallo")))));
    entorno_.reset();
}

void TestPantallaCarpetaCambiada::Aceptar(GuionUsuario& u, const QWidget* debajo,
                                          const QString& que, const QString& contiene)
{
    // Polls AceptarDelModal and keeps the button found in boton, captured by reference, then
    // clicks it.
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
void TestPantallaCarpetaCambiada::carpetaBorradaConLaFichaAbierta()
{
    entorno_ = std::make_unique<prueba::Entorno>();
    const QString raiz = entorno_->carpeta.ruta(QStringLiteral("archivo"));
    QDir().mkpath(raiz);
    std::unique_ptr<db::Database> otro = prueba::Conectar(entorno_->modulo);
    prueba::TipoVentas(*otro, raiz);
    // Committed before the program starts, so its tree shows both subfolders.
    db::execute(*otro, QStringLiteral("INSERT INTO LINEASTIPODOCUMENTOS (IDLINEASTIPODOCUMENTOS, "
                                      "ID_TIPOSDOCUMENTOS, CARPETACONTENEDORA, SUBCARPETA) VALUES "
                                      "(13, 1, 'FACTURAS', '2025')"));
    otro->transaction().commit();

    ProgramaEnProceso programa(entorno_->argumentos());
    TFormPrincipalLegajario& principal = *programa.principal;
    // A startup failure stops the test with the program's own error text.
    QVERIFY2(!principal.FalloArranque(), qPrintable(principal.ErrorArranque()));
    principal.showMaximized();
    QVERIFY(QTest::qWaitForWindowActive(&principal));
    QTest::qWait(500);

    GuionUsuario usuario(pantalla_);
    usuario.iniciar([&](GuionUsuario& u) {
        QPointer<TFormMantenimientoDocumentos> navegador;
        u.clic(u.enVentanas(
            [&] { return prueba::Tarea(principal, QStringLiteral("Mto. Documentos")); }));
        u.esperarQue(
            [&] {
                navegador = principal.FormMantenimientoDocumentos;
                // Waiting for ArbolCargado keeps the node search from running on a tree not yet
                // filled.
                return navegador && navegador->isVisible() && navegador->ArbolCargado;
            },
            QStringLiteral("the browser"));
        // value() throws std::bad_optional_access if the node is missing.
        u.clicEn(u.enVentanas([&] { return DondeEstaElNodo(*navegador, kNodo).value(); }));
        u.esperarQue(
            [&] {
                return navegador->TextoLabelDireccion() ==
                       QStringLiteral("VENTAS / FACTURAS / 2024");
            },
            QStringLiteral("the folder picked"));
        u.clic(u.enVentanas([&] { return QPointer<QWidget>(navegador->BotonInsertar); }));
        const QPointer<TFormEntradaDocumentos> ficha =
            EsperarModal<TFormEntradaDocumentos>(u, QStringLiteral("the entry sheet"));
        u.teclear(QStringLiteral("Factura de prueba"));
        // The other clerk deletes the folder while the sheet is open.
        u.enVentanas([&] {
            // Run between two user steps, so the delete is committed while the sheet is open and
            // before the confirm click.
            db::execute(*otro, QStringLiteral("DELETE FROM LINEASTIPODOCUMENTOS WHERE "
                                              "IDLINEASTIPODOCUMENTOS = 12"));
            otro->transaction().commit();
        });
        u.clic(u.enVentanas([&] { return QPointer<QWidget>(ficha->kvBotonConfirmar); }));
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
        // Waiting until the sheet is the modal again ensures the refusal has closed before Cerrar
        // is clicked.
        u.esperarQue([&] { return QApplication::activeModalWidget() == ficha.data(); },
                     QStringLiteral("back on the sheet"));
        u.clic(u.enVentanas([&] { return QPointer<QWidget>(ficha->kvBotonCerrar); }));
        Aceptar(u, ficha, QStringLiteral("the close's question"),
                QStringLiteral("Salir sin Grabar"));
        u.esperarQue(
            [&] {
                // All five conditions must hold at once: the sheet destroyed, node 12 gone, node
                // 13 present, no address shown and the current line reset to 0.
                return !ficha && !DondeEstaElNodo(*navegador, kNodo) &&
                       DondeEstaElNodo(*navegador, QStringLiteral("  2025;13")) &&
                       navegador->TextoLabelDireccion().isEmpty() &&
                       Datos().CarpetaActual.IdLineaActual == 0;
            },
            QStringLiteral("the tree read again, no folder picked"));
        u.pantalla().capturarEn(prueba::NombreCaptura(QStringLiteral("arbol")));
    });
    QVERIFY2(usuario.esperar(), "the user's script is still running");
    QVERIFY2(usuario.fallo().isEmpty(), qPrintable(usuario.fallo()));
    // Read through the other clerk's connection, both tables are empty: the refused confirmation
    // wrote neither a document nor its history.
    QCOMPARE(db::value(*otro, QStringLiteral("SELECT COUNT(*) FROM DOCUMENTOS")).toInt(), 0);
    QCOMPARE(db::value(*otro, QStringLiteral("SELECT COUNT(*) FROM HISTORICODOCUMENTOS")).toInt(),
             0);
}

int main(int argc, char** argv)
{
    // kPantalla sets the display's size for the whole run.
    return prueba::CorrerEnPantalla<TAplicacionLegajario, TestPantallaCarpetaCambiada>(argc, argv,
                                                                                       kPantalla);
}

#include "tst_pantalla_carpeta_cambiada.moc"
