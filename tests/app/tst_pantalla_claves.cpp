// The folder keys' prompts in the real browser on a 1366x768 screen with a
// window manager: Esc on the prompt cancels, and nothing more is said; a
// wrong key is told.

#include "AyudasPantalla.h"
#include "EntornoArranque.h"
#include "ProgramaEnProceso.h"

#include <GuionUsuario.h>
#include <PantallaX.h>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>
#include <chrono>
#include <db/StatementHelpers.h>
#include <db/Transaction.h>
#include <documents/MantenimientoDocumentos.h>
#include <kvIBQuery.h>
#include <startup/AplicacionLegajario.h>
#include <thread>

using prueba::EsperarModal;
using prueba::GuionUsuario;
using prueba::PantallaX;
using prueba::ProgramaEnProceso;

namespace {

// The screen size handed to CorrerEnPantalla in main, on which the main window is maximised.
const QSize kPantalla(1366, 768);

// The centre of the tree node of that text, scrolled into view.
QPoint CentroDelNodo(const TFormMantenimientoDocumentos& navegador, const QString& texto)
{
    QTreeWidget& arbol = *navegador.HTMLTreeListBalance;
    for (QTreeWidgetItemIterator it(&arbol); *it; ++it) {
        // Nodes are matched on the data in role Qt::UserRole + 2, not on the shown text.
        if ((*it)->data(0, Qt::UserRole + 2).toString() != texto)
            continue;
        // Scrolling first puts the centre inside the viewport; the viewport point is then mapped
        // to global coordinates for a screen click.
        arbol.scrollToItem(*it);
        return arbol.viewport()->mapToGlobal(arbol.visualItemRect(*it).center());
    }
    // QPoint() when no node matches, so the click misses and the wait for the document list fails.
    return {};
}

// Empty when no modal is up, which the wait for the prompt to close also accepts.
QString TituloModal()
{
    const QWidget* modal = QApplication::activeModalWidget();
    return modal ? modal->windowTitle() : QString();
}

} // namespace

// Each data row builds its own environment, starts the program on it and drives it with a
// GuionUsuario script, then waits for the script; cleanup captures the screen on failure and drops
// the environment.
class TestPantallaClaves : public QObject
{
    Q_OBJECT

public:
    // The screen is held by reference, so it must outlive the test object.
    explicit TestPantallaClaves(const PantallaX& pantalla) : pantalla_(pantalla) {}

private Q_SLOTS:
    void initTestCase() { prueba::PrepararProceso(); }
    void cleanup();

    void respuestaALaClave_data();
    void respuestaALaClave();

private:
    const PantallaX& pantalla_;
    std::unique_ptr<prueba::Entorno> entorno_;
};

void TestPantallaClaves::cleanup()
{
    if (QTest::currentTestFailed())
        qInfo("screen: %s",
              qPrintable(pantalla_.capturarEn(prueba::NombreCaptura(QStringLiteral("fallo")))));
    // The program, a local of the test function, is destroyed before this, so the environment goes
    // after it.
    entorno_.reset();
}

void TestPantallaClaves::respuestaALaClave_data()
{
    QTest::addColumn<QString>("columna"); // the folder's key
    QTest::addColumn<QString>("boton");   // the browser's button that asks it
    QTest::addColumn<QString>("pregunta");
    QTest::addColumn<QStringList>("teclas"); // on the prompt
    QTest::addColumn<QString>("aviso");      // the notice then, "" none
    const QString escritura = QStringLiteral("Necesita Clave de Escritura");
    const QString lectura = QStringLiteral("Necesita Clave de Lectura");
    const QStringList esc{QStringLiteral("Escape")};
    // Enter in the key's box goes to OK; Enter there accepts.
    const QStringList mal{QStringLiteral("x"), QStringLiteral("Return"), QStringLiteral("Return")};
    // Esc rows expect no notice: an empty `aviso` means an empty list of titles.
    QTest::newRow("Modificar registro, Esc") << "CLAVE_ESCRITURA"
                                             << "BotonModificar" << escritura << esc << "";
    QTest::newRow("Ver Documento, Esc") << "CLAVE_LECTURA"
                                        << "BitBtnVerDocumento" << lectura << esc << "";
    // "x" and two Returns give a wrong key; exactly one modal titled "Aviso" must remain.
    QTest::newRow("Ver Documento, a wrong key")
        << "CLAVE_LECTURA"
        << "BitBtnVerDocumento" << lectura << mal << "Aviso";
}

// One document in VENTAS/FACTURAS/2024, its folder behind a key.
void TestPantallaClaves::respuestaALaClave()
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
        // The key column comes from the data row; with no WHERE, every line gets the key.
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
    ProgramaEnProceso programa(entorno_->argumentos());
    TFormPrincipalLegajario& principal = *programa.principal;
    // A failed start fails the row with the program's own error text.
    QVERIFY2(!principal.FalloArranque(), qPrintable(principal.ErrorArranque()));
    principal.showMaximized();
    // Keys and clicks go to the active window, so the script only starts once the main window is
    // active.
    QVERIFY(QTest::qWaitForWindowActive(&principal));
    QTest::qWait(500);

    QStringList avisos;
    GuionUsuario usuario(pantalla_);
    usuario.iniciar([&](GuionUsuario& u) {
        QPointer<TFormMantenimientoDocumentos> navegador;
        u.clic(u.enVentanas(
            [&] { return prueba::Tarea(principal, QStringLiteral("Mto. Documentos")); }));
        u.esperarQue(
            [&] {
                navegador = principal.FormMantenimientoDocumentos;
                return navegador && navegador->isVisible() && navegador->ArbolCargado;
            },
            QStringLiteral("the browser"));
        u.clicEn(
            u.enVentanas([&] { return CentroDelNodo(*navegador, QStringLiteral("  2024;12")); }));
        u.esperarQue(
            [&] {
                // The button is pressed only after the query lists exactly the one inserted
                // document, so it acts on that row.
                TkvIBQuery& q = *Datos().qDocumentos;
                return q.isActive() && q.recordCount() == 1;
            },
            QStringLiteral("the folder's document listed"));
        u.clic(u.enVentanas(
            [&] { return QPointer<QWidget>(navegador->findChild<QToolButton*>(boton)); }));
        EsperarModal<QDialog>(u, QStringLiteral("the key prompt"));
        u.comprobar(u.enVentanas(TituloModal) == pregunta, QStringLiteral("the prompt's title"));
        u.pantalla().capturarEn(prueba::NombreCaptura(QStringLiteral("pregunta")));
        u.teclas(teclas);
        // Having no modal at all also counts as the prompt closed.
        u.esperarQue(
            [] {
                return TituloModal() != QStringLiteral("Necesita Clave de Escritura") &&
                       TituloModal() != QStringLiteral("Necesita Clave de Lectura");
            },
            QStringLiteral("the prompt closed"));
        // Whatever follows the answer has had time to show.
        std::this_thread::sleep_for(std::chrono::milliseconds(1500));
        u.pantalla().capturarEn(prueba::NombreCaptura(QStringLiteral("despues")));
        // A modal still up is recorded by its title and closed, so the script leaves none open.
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
    // The titles must be empty, or exactly the one notice of the row.
    QCOMPARE(avisos, aviso.isEmpty() ? QStringList() : QStringList{aviso});
}

int main(int argc, char** argv)
{
    return prueba::CorrerEnPantalla<TAplicacionLegajario, TestPantallaClaves>(argc, argv,
                                                                              kPantalla);
}

#include "tst_pantalla_claves.moc"
