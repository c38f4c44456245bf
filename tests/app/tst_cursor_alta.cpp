// Start mode 2 in the test process as main() builds it: while the entry sheet
// waits for the clerk, in its own exec(), the busy cursor is not shown.

#include "EntornoArranque.h"
#include "ProgramaEnProceso.h"

#include <PresentadorPrueba.h>
#include <QApplication>
#include <QDir>
#include <QTest>
#include <QTimer>
#include <documents/EntradaDocumentos.h>

using prueba::Entorno;
using prueba::ProgramaEnProceso;

// Runs the program inside the test process with a set of start arguments and checks that, once the
// entry sheet is the active modal widget, no override cursor is set. The sheet runs its own
// exec(), so the test code after show() does not get control back while it is open. A 20 ms timer
// therefore does the checking from inside that event loop: it records the cursor shape, saves a
// screenshot to the temp folder and presses Escape. Escape leaves the sheet, and the queued answer
// is taken for its question.
class TestCursorAlta : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { prueba::PrepararProceso(); }
    void fichaSinCursorDeEspera();
};

void TestCursorAlta::fichaSinCursorDeEspera()
{
    Entorno entorno;
    // The filing root is created before the sales type that refers to it is set up.
    const QString raiz = entorno.carpeta.ruta(QStringLiteral("archivo"));
    QDir().mkpath(raiz);
    {
        auto modulo = prueba::Conectar(entorno.modulo);
        prueba::TipoVentas(*modulo, raiz);
        // Sales invoices file into FACTURAS/2024 without a question.
        db::execute(*modulo,
                    QStringLiteral("INSERT INTO PREFERENCIAS (IDPREFERENCIAS, "
                                   "ID_EMPRESAADMINISTRADOR, PROGRAMA_ORIGEN, "
                                   "VFA_ID_TIPOSDOCUMENTOS, VFA_NOMBRE, VFA_CARPETACONTENEDORA, "
                                   "VFA_SUBCARPETA, VFA_ID_LINEASTIPODOCUMENTOS) VALUES (1, 1, "
                                   "'O', 1, 'VENTAS', 'FACTURAS', '2024', 12)"));
        // Committed, so that the program's own connection, opened later, sees the type and the
        // preference row.
        modulo->transaction().commit();
    }
    const QString fichero = entorno.carpeta.ruta(QStringLiteral("entrada/factura.pdf"));
    QDir().mkpath(QFileInfo(fichero).absolutePath());
    QFile f(fichero);
    QVERIFY(f.open(QIODevice::WriteOnly));
    // A small PDF-shaped file whose path is one of the program's arguments below.
    f.write("%PDF-1.4\n% factura\n%%EOF\n");
    f.close();

    TPresentadorPrueba presentador;
    // "¿ Deseas Salir sin Grabar ?" when the sheet is left with Esc.
    presentador.Responder(TPresentadorPrueba::Tipo::AvisoError, true);
    ProgramaEnProceso programa(entorno.argumentos({{10, QStringLiteral("2")},
                                                   {11, QStringLiteral("101")},
                                                   {12, QStringLiteral("FV")},
                                                   {13, fichero},
                                                   {14, QStringLiteral("0")}}));
    // If the start fails, no sheet will ever appear, so the start error is reported instead of
    // waiting out the timeout.
    QVERIFY2(!programa.principal->FalloArranque(), qPrintable(programa.principal->ErrorArranque()));
    bool vista = false;
    int forma = -1; // the override cursor's shape; -1, none
    QTimer sondeo;
    sondeo.setInterval(20);
    connect(&sondeo, &QTimer::timeout, this, [&] {
        auto* ficha = qobject_cast<TFormEntradaDocumentos*>(QApplication::activeModalWidget());
        // vista makes the probe act only once; ticks after Escape return at once.
        if (!ficha || vista)
            return;
        vista = true;
        if (const QCursor* cursor = QGuiApplication::overrideCursor())
            forma = cursor->shape();
        ficha->grab().save(QDir::temp().filePath(QStringLiteral("cursor-alta-ficha.png")));
        QTest::keyClick(ficha, Qt::Key_Escape);
    });
    sondeo.start();
    programa.principal->show();
    // Waits up to 20 s for the probe to have seen the sheet; QTRY keeps the event loop running so
    // the timer can fire.
    QTRY_VERIFY_WITH_TIMEOUT(vista, 20000);
    sondeo.stop();
    // The shape is taken at the moment the sheet is first seen, while it waits for input.
    QCOMPARE(forma, -1);
}

QTEST_MAIN(TestCursorAlta)
#include "tst_cursor_alta.moc"
