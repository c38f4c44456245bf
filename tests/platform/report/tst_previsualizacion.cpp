/*
 * Exercises PreviewWindow with Qt Test: each test prepares a report from a Template through an
 * Engine, and the fake host Anfitrion answers the window's questions and records what it was
 * asked. init() rebuilds the host, the in-memory rows and the window before every test, and
 * cleanup() destroys the window before the rows it may read. The tests cover pages appearing
 * during preparation, zoom and navigation, per-click permissions, saving in each format, loading,
 * silent export, printing to PDF and the ways to stop a preparation. PDF output is checked by
 * running the external pdfinfo program.
 */
#include <QAction>
#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QWheelEvent>
#include <db/MemoryDataSet.h>
#include <report/Export.h>
#include <report/Preview.h>

using namespace report;
using Accion = PreviewWindow::Action;

namespace {

// A host that answers from the test and records what the window asked.
class Anfitrion : public PreviewHost
{
public:
    // Returned on every permissions() call, so a test can change it after run() and the next click
    // sees the new value.
    Permissions permisos;
    // One per query; the permisos test expects exactly one per triggered action.
    int consultasPermisos = 0;
    int impresionRechazada = 0;
    int guardadoRechazado = 0;
    // Handed back by chooseSaveFile; an empty optional plays a cancelled dialog.
    std::optional<SaveChoice> eleccion;
    // Stays -1 until the window opens the save dialog, then holds the filter it proposed.
    int filtroPropuesto = -1;
    QString nombrePropuesto;
    // Path handed back by chooseLoadFile.
    QString cargar;
    // Every text passed to showError, in order; tests compare its size to count failures.
    QStringList errores;
    int correos = 0;

    Permissions permissions() override
    {
        ++consultasPermisos;
        return permisos;
    }
    void printRefused(QWidget*) override { ++impresionRechazada; }
    void saveRefused(QWidget*) override { ++guardadoRechazado; }
    // Records the proposed name and filter before answering, so tests can check what the window
    // proposed.
    std::optional<SaveChoice> chooseSaveFile(QWidget*, const QString& propuesto,
                                             int filtro) override
    {
        nombrePropuesto = propuesto;
        filtroPropuesto = filtro;
        return eleccion;
    }
    QString chooseLoadFile(QWidget*) override { return cargar; }
    // Accepts without changing the printer, so printing uses whatever format and file the test
    // set.
    bool setupPrinter(QWidget*, QPrinter&) override { return true; }
    void showError(QWidget*, const QString& texto) override { errores.append(texto); }
    void sendEmail(PreviewWindow&) override { ++correos; }
};

// A long result as a server hands it over: rows come a chunk at a time, each
// chunk after a wait, and the chunks read are counted.
class FilasPorBloques : public db::DataSet
{
public:
    static constexpr int Bloque = 100;
    // filas_ is the number of rows the cursor yields, numbered 1 to filas_.
    explicit FilasPorBloques(int filas) : filas_(filas) { setBufferChunks(Bloque); }
    // Chunks started so far: 4000 rows give 40, one each time row 0, 100, 200… is about to be
    // fetched.
    int bloques = 0;

protected:
    void openCursor() override
    {
        // Reset on each open so a reopened cursor starts again from row 1.
        siguiente_ = 0;
        db::ColumnInfo n;
        n.name = QStringLiteral("N");
        n.type = db::FieldType::Integer;
        defineColumns({n});
    }
    bool fetchRow(QVector<QVariant>& valores) override
    {
        if (siguiente_ >= filas_)
            return false;
        // Start of a chunk: count it and wait 15 ms, as a server would between chunks.
        if (siguiente_ % Bloque == 0) {
            ++bloques;
            QThread::msleep(15);
        }
        // Pre-increment, so the first row carries 1 and the last carries filas_.
        valores = {++siguiente_};
        return true;
    }
    void closeCursor() override {}

private:
    int filas_;
    int siguiente_ = 0;
};

// The chunks read when a window of class T is first painted.
template <typename T> class PrimerPintado : public QObject
{
public:
    // Keeps a reference: the FilasPorBloques must outlive this filter.
    explicit PrimerPintado(const FilasPorBloques& filas) : filas_(filas) {}
    // -1 until the first paint of a T; later paints leave it untouched.
    int bloques = -1;
    bool eventFilter(QObject* objeto, QEvent* evento) override
    {
        // Matches any object that is a T. The bloques < 0 test keeps only the first paint.
        if (evento->type() == QEvent::Paint && bloques < 0 && qobject_cast<T*>(objeto))
            bloques = filas_.bloques;
        // Never swallows the event; the filter only observes.
        return false;
    }

private:
    const FilasPorBloques& filas_;
};

// Runs pdfinfo on the file and returns its page count. It returns -1 if the program cannot run,
// produces no output within 60 s, or prints no "Pages:" line.
int paginasPdf(const QString& ruta)
{
    QProcess p;
    p.start(QStringLiteral("pdfinfo"), {ruta});
    p.waitForFinished(60000);
    const QString info = QString::fromUtf8(p.readAllStandardOutput());
    // Output containing "Pages:           4" yields 4.
    const auto m = QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)")).match(info);
    return m.hasMatch() ? m.captured(1).toInt() : -1;
}

} // namespace

class TestPrevisualizacion : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void paginasMientrasSePrepara();
    void zoomYNavegacion();
    void permisos_data();
    void permisos();
    void guardar_data();
    void guardar();
    void guardarCancelado();
    void cargarInformePreparado();
    void exportacionSilenciosa_data();
    void exportacionSilenciosa();
    void imprimirEnPdfConCopias_data();
    void imprimirEnPdfConCopias();
    void impresoraUtilTrasUnFallo();
    void cerrarMientrasSePreparaCancela();
    void cancelarDesdeLaVentanaDeProgreso();
    void contarLasFilasConLaVentanaPintada_data();
    void contarLasFilasConLaVentanaPintada();
    void seActiva();

private:
    Template plantilla(int filas);

    // Holds the files written by every test; initTestCase checks it could be created.
    QTemporaryDir dir_;
    // Rows the engine reads by default; plantilla() refills them.
    std::unique_ptr<db::MemoryDataSet> filas_;
    std::unique_ptr<PreviewWindow> ventana_;
    // Reassigned in init() so counters and answers never leak between tests or data rows.
    Anfitrion anfitrion_;
    // Lives for the whole run; init() points it at the fresh filas_ each time.
    Engine engine_;
};

void TestPrevisualizacion::initTestCase()
{
    QVERIFY(dir_.isValid());
}

void TestPrevisualizacion::init()
{
    anfitrion_ = Anfitrion();
    filas_ = std::make_unique<db::MemoryDataSet>();
    filas_->addField(QStringLiteral("N"), db::FieldType::Integer);
    filas_->open();
    // The engine keeps this pointer, so the rows must outlive every run() in the test.
    engine_.setReportDataSet(filas_.get());
    ventana_ = std::make_unique<PreviewWindow>();
    // The host is a member and outlives the window, which cleanup() destroys first.
    ventana_->setHost(&anfitrion_);
    // Fixed size, so the fit-zoom checks have a known viewport.
    ventana_->resize(800, 900);
}

void TestPrevisualizacion::cleanup()
{
    // Window first, then the rows it may still refer to.
    ventana_.reset();
    filas_.reset();
}

// Ten rows of 50 mm a page: five pages of A4 (277 mm printable: five rows).
Template TestPrevisualizacion::plantilla(int filas)
{
    // Replaces the rows rather than adding to them, so the last call decides what the engine
    // reads. In cargarInformePreparado the 1-row call replaces the 7 rows. At 5 rows a page, 25
    // rows give 5 pages, 10 give 2 and 3 give 1.
    filas_->emptyTable();
    for (int i = 1; i <= filas; ++i) {
        filas_->append();
        filas_->fieldByName(QStringLiteral("N")).setValue(i);
        filas_->post();
    }
    Template t;
    t.title = QStringLiteral("Informe de prueba");
    Band b;
    b.kind = Band::Kind::Detail;
    b.height = 50;
    Item i;
    i.kind = Item::Kind::Field;
    i.field = QStringLiteral("N");
    b.items = {i};
    t.bands = {b};
    return t;
}

void TestPrevisualizacion::paginasMientrasSePrepara()
{
    const Template t = plantilla(25);
    QList<QPair<int, bool>> vistas; // pages shown, printing on
    QSignalSpy completo(ventana_.get(), &PreviewWindow::reportCompleted);
    // While the engine works the window answers, already holds the pages
    // made so far and keeps printing off.
    QTimer vigia;
    // Zero interval: it fires on each turn of the event loop that run() keeps going while it
    // prepares.
    vigia.setInterval(0);
    connect(&vigia, &QTimer::timeout, this, [&] {
        vistas.append({ventana_->pageCount(), ventana_->action(Accion::Print)->isEnabled()});
    });
    vigia.start();
    // With its last argument true, run() turns the event loop while preparing, which is what lets
    // the timer sample.
    QVERIFY(ventana_->run(engine_, t, true));
    vigia.stop();
    QList<QPair<int, bool>> aMedias;
    // Keeps only samples taken part way through, with 1 to 4 of the final 5 pages.
    for (const auto& v : vistas)
        if (v.first > 0 && v.first < 5)
            aMedias.append(v);
    // Three or more such samples show the window was updated repeatedly, not just once at the end.
    QVERIFY(aMedias.size() >= 3);
    for (const auto& v : aMedias)
        QVERIFY(!v.second);
    QCOMPARE(ventana_->pageCount(), 5);
    QVERIFY(ventana_->report()->isComplete());
    QVERIFY(ventana_->action(Accion::Print)->isEnabled());
    QVERIFY(ventana_->action(Accion::Save)->isEnabled());
    QCOMPARE(completo.count(), 1);
    QVERIFY(ventana_->isVisible());
    // The progress window is gone once preparation ends.
    QVERIFY(!ventana_->findChild<ProgressWindow*>());
}

void TestPrevisualizacion::zoomYNavegacion()
{
    Template t = plantilla(10);
    t.page.orientation = PageSetup::Orientation::Landscape;
    t.bands.front().height = 35; // five rows a page: two pages
    QVERIFY(ventana_->run(engine_, t, false));
    auto* area = ventana_->findChild<QScrollArea*>();
    QVERIFY(area);
    const QWidget* hoja = area->widget();
    // The sheet lies as the report does, known only once it has started.
    QVERIFY(hoja->width() > hoja->height());

    ventana_->setZoomMode(PreviewWindow::ZoomMode::FitPage);
    QVERIFY(hoja->width() <= area->viewport()->width());
    QVERIFY(hoja->height() <= area->viewport()->height());
    // Fit page: both sides fit the viewport and at least one fills it to within 2 px.
    QVERIFY(hoja->width() >= area->viewport()->width() - 2 ||
            hoja->height() >= area->viewport()->height() - 2);
    // A bigger window gives the fitted page more room.
    const int antes = hoja->width();
    ventana_->resize(1200, 1100);
    // Lets the resize be delivered so the fit is recomputed.
    QCoreApplication::processEvents();
    QVERIFY(hoja->width() > antes);
    QVERIFY(ventana_->action(Accion::FitPage)->isChecked());

    ventana_->setZoomMode(PreviewWindow::ZoomMode::FitWidth);
    QVERIFY(hoja->width() <= area->viewport()->width());
    QVERIFY(hoja->width() >= area->viewport()->width() - 40);
    QVERIFY(ventana_->action(Accion::FitWidth)->isChecked());

    // One turn of the wheel scrolls the page by one step of 20 pixels.
    ventana_->setZoom(200);
    QScrollBar* barra = area->verticalScrollBar();
    // The range must exceed 40, or the 20-pixel step could be clamped at the end.
    QVERIFY(barra->maximum() > 40);
    barra->setValue(0);
    // An angle delta of -120 is one wheel notch towards the user, which scrolls down.
    QWheelEvent abajo(QPointF(50, 50), area->viewport()->mapToGlobal(QPointF(50, 50)), QPoint(),
                      QPoint(0, -120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(area->viewport(), &abajo);
    QCOMPARE(barra->value(), 20);
    QWheelEvent arriba(QPointF(50, 50), area->viewport()->mapToGlobal(QPointF(50, 50)), QPoint(),
                       QPoint(0, 120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(area->viewport(), &arriba);
    QCOMPARE(barra->value(), 0);

    ventana_->setZoomMode(PreviewWindow::ZoomMode::Actual);
    QCOMPARE(ventana_->zoom(), 100.0);
    ventana_->setZoom(50);
    QCOMPARE(ventana_->zoom(), 50.0);
    // Setting an explicit zoom leaves the Actual mode unchecked even when it is reached.
    QVERIFY(!ventana_->action(Accion::Actual)->isChecked());

    // Spy created after the zoom checks, so only the navigation below is counted.
    QSignalSpy cambio(ventana_.get(), &PreviewWindow::pageChanged);
    QCOMPARE(ventana_->currentPage(), 0);
    QVERIFY(!ventana_->action(Accion::Prior)->isEnabled());
    ventana_->action(Accion::Next)->trigger();
    QCOMPARE(ventana_->currentPage(), 1);
    ventana_->action(Accion::Last)->trigger();
    // Last on a 2-page report stays on page 1, which it was already on.
    QCOMPARE(ventana_->currentPage(), 1);
    QVERIFY(!ventana_->action(Accion::Next)->isEnabled());
    // An index past the end is ignored: the page stays 1.
    ventana_->showPage(99);
    QCOMPARE(ventana_->currentPage(), 1);
    ventana_->action(Accion::First)->trigger();
    QCOMPARE(ventana_->currentPage(), 0);
    // Two changes: Next (0 to 1) and First (1 to 0). Last and showPage(99) left the page where it
    // was.
    QCOMPARE(cambio.count(), 2);
    bool vista = false;
    // The status bar counts pages from 1.
    for (QLabel* l : ventana_->statusBar()->findChildren<QLabel*>())
        vista = vista || l->text() == QStringLiteral("Página 1 de 2");
    QVERIFY(vista);
}

void TestPrevisualizacion::permisos_data()
{
    QTest::addColumn<bool>("imprimir");
    QTest::addColumn<bool>("guardar");
    QTest::newRow("todo") << true << true;
    QTest::newRow("sin imprimir") << false << true;
    QTest::newRow("sin guardar") << true << false;
    QTest::newRow("nada") << false << false;
}

// Permissions are asked again on every button, and a refusal does nothing else.
void TestPrevisualizacion::permisos()
{
    QFETCH(bool, imprimir);
    QFETCH(bool, guardar);
    QVERIFY(ventana_->run(engine_, plantilla(3), false));
    // Set after run(), so only a query made at click time can see these values.
    anfitrion_.permisos = {imprimir, guardar};
    const QString pdf = dir_.filePath(QStringLiteral("permisos.pdf"));
    QFile::remove(pdf);
    // Printing goes to a PDF file, so the file's existence proves the print ran.
    ventana_->printer().setOutputFormat(QPrinter::PdfFormat);
    ventana_->printer().setOutputFileName(pdf);
    const QString guardado = dir_.filePath(QStringLiteral("permisos.rtf"));
    QFile::remove(guardado);
    anfitrion_.eleccion = PreviewHost::SaveChoice{guardado, 3};
    QSignalSpy correo(ventana_.get(), &PreviewWindow::emailRequested);

    ventana_->action(Accion::Print)->trigger();
    ventana_->action(Accion::Save)->trigger();
    ventana_->action(Accion::Email)->trigger();

    // Three actions, three queries.
    QCOMPARE(anfitrion_.consultasPermisos, 3);
    QCOMPARE(QFile::exists(pdf), imprimir);
    QCOMPARE(anfitrion_.impresionRechazada, imprimir ? 0 : 1);
    QCOMPARE(QFile::exists(guardado), guardar);
    // Two refusals without save permission: both Save and Email are refused, and email is only
    // requested when saving is allowed.
    QCOMPARE(anfitrion_.guardadoRechazado, guardar ? 0 : 2);
    QCOMPARE(correo.count(), guardar ? 1 : 0);
    QCOMPARE(anfitrion_.correos, guardar ? 1 : 0);
    QCOMPARE(anfitrion_.errores, QStringList());
}

void TestPrevisualizacion::guardar_data()
{
    QTest::addColumn<int>("filtro");
    QTest::addColumn<QString>("nombre");
    // inicio is the prefix the written file must start with; filtro indexes saveFilters().
    QTest::addColumn<QByteArray>("inicio");
    QTest::newRow("formato propio") << 0 << "g.QRP" << QByteArray("LGJPREP1");
    QTest::newRow("html") << 1 << "g.htm" << QByteArray("<!DOCTYPE");
    QTest::newRow("pdf") << 2 << "g.pdf" << QByteArray("%PDF");
    QTest::newRow("rtf") << 3 << "g.rtf" << QByteArray("{\\rtf1");
    QTest::newRow("wmf") << 10 << "g.wmf" << QByteArray("\xD7\xCD\xC6\x9A");
}

void TestPrevisualizacion::guardar()
{
    QFETCH(int, filtro);
    QFETCH(QString, nombre);
    QFETCH(QByteArray, inicio);
    QVERIFY(ventana_->run(engine_, plantilla(3), false));
    // Default filter 4 and a path in another folder: the dialog must be offered filter 4 and the
    // bare file name.
    ventana_->setDefaultSaveFilter(4);
    ventana_->setExportFileName(QStringLiteral("/otra/carpeta/Listado.xls"));
    const QString ruta = dir_.filePath(nombre);
    anfitrion_.eleccion = PreviewHost::SaveChoice{ruta, filtro};
    ventana_->save();
    QCOMPARE(anfitrion_.filtroPropuesto, 4);
    QCOMPARE(anfitrion_.nombrePropuesto, QStringLiteral("Listado.xls"));
    QFile f(ruta);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QVERIFY(f.readAll().startsWith(inicio));
    // The chosen path becomes the new export name.
    QCOMPARE(ventana_->exportFileName(), ruta);
    QCOMPARE(PreviewWindow::saveFilters().size(), 11);
    // The filter text ends with the extension in brackets, e.g. "(*.pdf)" gives ".pdf)". This
    // holds for the three-letter suffixes used here.
    QCOMPARE(PreviewWindow::saveFilters().at(filtro).right(5),
             QStringLiteral(".") + QFileInfo(nombre).suffix() + u')');
}

void TestPrevisualizacion::guardarCancelado()
{
    QVERIFY(ventana_->run(engine_, plantilla(3), false));
    ventana_->setExportFileName(dir_.filePath(QStringLiteral("nunca.pdf")));
    // An empty choice is a cancelled dialog: nothing is written and no error is shown.
    anfitrion_.eleccion.reset();
    ventana_->save();
    QVERIFY(!QFile::exists(dir_.filePath(QStringLiteral("nunca.pdf"))));
    QCOMPARE(anfitrion_.errores, QStringList());
}

void TestPrevisualizacion::cargarInformePreparado()
{
    // Prepared outside the window and saved: 7 rows make 2 pages.
    const PreparedReport r = engine_.prepare(plantilla(7));
    const QString ruta = dir_.filePath(QStringLiteral("cargado.QRP"));
    r.save(ruta);
    // The window starts with 1 page, so the load shows up as a change from 1 to 2.
    QVERIFY(ventana_->run(engine_, plantilla(1), false));
    QCOMPARE(ventana_->pageCount(), 1);
    anfitrion_.cargar = ruta;
    ventana_->action(Accion::Load)->trigger();
    QCOMPARE(ventana_->pageCount(), 2);
    QVERIFY(*ventana_->report() == r);
    QVERIFY(ventana_->action(Accion::Print)->isEnabled());
    // A file that is no prepared report is reported and changes nothing.
    anfitrion_.cargar = dir_.filePath(QStringLiteral("nada.QRP"));
    QFile basura(anfitrion_.cargar);
    QVERIFY(basura.open(QIODevice::WriteOnly));
    basura.write("basura");
    basura.close();
    // The host now points at a file of junk bytes.
    ventana_->load();
    QCOMPARE(anfitrion_.errores.size(), 1);
    QCOMPARE(ventana_->pageCount(), 2);
}

void TestPrevisualizacion::exportacionSilenciosa_data()
{
    QTest::addColumn<QString>("nombre");
    QTest::addColumn<bool>("escribe");
    QTest::addColumn<bool>("error");
    QTest::newRow("x.pdf") << "x.pdf" << true << false;
    // Upper-case extension: no filter matches, so nothing is written, and this is not an error.
    QTest::newRow("x.PDF: sin formato") << "x.PDF" << false << false;
    QTest::newRow("carpeta que no existe") << "no/existe/x.pdf" << false << true;
}

// The silent export writes the file by its exact extension; one that finds no
// filter writes nothing; one that fails says why. The window closes in every
// case.
void TestPrevisualizacion::exportacionSilenciosa()
{
    QFETCH(QString, nombre);
    QFETCH(bool, escribe);
    QFETCH(bool, error);
    // A fresh directory per row, so the file count sees only this row's output.
    QTemporaryDir carpeta;
    const QString ruta = carpeta.filePath(nombre);
    ventana_->setExportFileName(ruta);
    ventana_->setSilentExport(true);
    QSignalSpy hecho(ventana_.get(), &PreviewWindow::silentExportDone);
    QSignalSpy cerrada(ventana_.get(), &PreviewWindow::closed);
    // The result of run() is not checked; only the signals, the file and the closed window matter
    // here.
    ventana_->run(engine_, plantilla(10), true);
    QCOMPARE(hecho.count(), 1);
    QCOMPARE(hecho.at(0).at(0).toBool(), escribe);
    QCOMPARE(QFile::exists(ruta), escribe);
    // Exactly the target file or nothing, and no leftovers beside it.
    QCOMPARE(QDir(carpeta.path()).entryList(QDir::Files).size(), escribe ? 1 : 0);
    QCOMPARE(cerrada.count(), 1);
    QVERIFY(!ventana_->isVisible());
    QCOMPARE(anfitrion_.errores.size(), error ? 1 : 0);
    if (escribe)
        QCOMPARE(paginasPdf(ruta), 2);
    if (error)
        QVERIFY(anfitrion_.errores.first().startsWith(
            QStringLiteral("Error en QRPrinter.ExportToFilter: \nFichero : ") + ruta +
            QStringLiteral("\nError: ")));
    QVERIFY(!ventana_->silentExport());
}

void TestPrevisualizacion::imprimirEnPdfConCopias_data()
{
    QTest::addColumn<bool>("apaisado");
    QTest::addColumn<QString>("tamano");
    QTest::newRow("vertical") << false << "595 x 842 pts (A4)";
    QTest::newRow("apaisado") << true << "842 x 595 pts (A4)";
}

void TestPrevisualizacion::imprimirEnPdfConCopias()
{
    QFETCH(bool, apaisado);
    QFETCH(QString, tamano);
    Template t = plantilla(10);
    // The copy count reaches the printer, and the PDF then holds both copies: 2 pages × 2 = 4.
    t.copies = 2;
    if (apaisado) {
        t.page.orientation = PageSetup::Orientation::Landscape;
        // Landscape with 35 mm rows still gives 2 pages for 10 rows.
        t.bands.front().height = 35;
    }
    QVERIFY(ventana_->run(engine_, t, false));
    QCOMPARE(ventana_->printer().copyCount(), 2);
    const QString pdf = dir_.filePath(QStringLiteral("impreso.pdf"));
    ventana_->printer().setOutputFormat(QPrinter::PdfFormat);
    ventana_->printer().setOutputFileName(pdf);
    ventana_->print();
    QCOMPARE(paginasPdf(pdf), 4);
    QProcess info;
    info.start(QStringLiteral("pdfinfo"), {pdf});
    QVERIFY(info.waitForFinished(60000));
    const QString salida = QString::fromUtf8(info.readAllStandardOutput());
    QVERIFY2(salida.contains(tamano), qPrintable(salida));
}

// A print that cannot start (a PDF printer left without a file by its dialog)
// is said and leaves the window's printer usable: the file chosen next is
// taken and written.
void TestPrevisualizacion::impresoraUtilTrasUnFallo()
{
    QVERIFY(ventana_->run(engine_, plantilla(3), false));
    // An empty file name with PDF output is a print that cannot start.
    ventana_->printer().setOutputFileName(QString());
    ventana_->printer().setOutputFormat(QPrinter::PdfFormat);
    ventana_->action(Accion::Print)->trigger();
    QCOMPARE(anfitrion_.errores.size(), 1);
    QVERIFY2(anfitrion_.errores[0].startsWith(QStringLiteral("No se puede imprimir")),
             qPrintable(anfitrion_.errores[0]));

    const QString pdf = dir_.filePath(QStringLiteral("tras-fallo.pdf"));
    // Qt warns "Cannot be changed" when a setting is changed on a printer that is still active.
    // Failing on that warning proves the failed print left no print open.
    QTest::failOnWarning(QRegularExpression(QStringLiteral("Cannot be changed")));
    ventana_->printer().setOutputFileName(pdf);
    QCOMPARE(ventana_->printer().outputFileName(), pdf);
    ventana_->action(Accion::Print)->trigger();
    // Still one error: the second print succeeded.
    QCOMPARE(anfitrion_.errores.size(), 1);
    QVERIFY(paginasPdf(pdf) >= 1);
}

void TestPrevisualizacion::cerrarMientrasSePreparaCancela()
{
    // 400 rows would make 80 pages.
    const Template t = plantilla(400);
    QSignalSpy cerrada(ventana_.get(), &PreviewWindow::closed);
    // Fires on the first turn of the event loop inside run(), long before 80 pages exist.
    QTimer::singleShot(0, ventana_.get(), [this] { ventana_->close(); });
    QVERIFY(!ventana_->run(engine_, t, true));
    QCOMPARE(cerrada.count(), 1);
    QVERIFY(!ventana_->isVisible());
    QVERIFY(ventana_->pageCount() < 80);
    QVERIFY(!ventana_->report()->isComplete());
    // Printing stays off for an incomplete report.
    QVERIFY(!ventana_->action(Accion::Print)->isEnabled());
}

void TestPrevisualizacion::cancelarDesdeLaVentanaDeProgreso()
{
    const Template t = plantilla(400);
    // Runs inside run(); a failing QVERIFY here only returns from the lambda.
    QTimer::singleShot(0, ventana_.get(), [this] {
        auto* progreso = ventana_->findChild<ProgressWindow*>();
        QVERIFY(progreso);
        QVERIFY(progreso->isVisible());
        auto* boton = progreso->findChild<QPushButton*>();
        QCOMPARE(boton->text(), QStringLiteral("&Cancelar"));
        boton->click();
    });
    QVERIFY(!ventana_->run(engine_, t, true));
    // Unlike closing, Cancelar keeps the preview open with what it had.
    QVERIFY(ventana_->isVisible());
    QVERIFY(!ventana_->report()->isComplete());
    QVERIFY(!ventana_->findChild<ProgressWindow*>());
    QVERIFY(!ventana_->action(Accion::Print)->isEnabled());
}

void TestPrevisualizacion::contarLasFilasConLaVentanaPintada_data()
{
    // How the clerk stops the count, if at all: a click on "Cancelar", Esc,
    // or the window's close box.
    QTest::addColumn<QString>("como");
    QTest::newRow("counted") << QString();
    QTest::newRow("cancelled while counting") << QStringLiteral("button");
    QTest::newRow("Esc while counting") << QStringLiteral("escape");
    QTest::newRow("closed while counting") << QStringLiteral("close");
}

// The rows of a long report are counted before its first page: the preparing
// window is drawn before that starts, answers meanwhile and its "Cancelar"
// stops the count.
void TestPrevisualizacion::contarLasFilasConLaVentanaPintada()
{
    QFETCH(QString, como);
    const bool cancelar = !como.isEmpty();
    // 40 chunks of 100: 4000 rows.
    constexpr int bloquesTotales = 40;
    FilasPorBloques filas(bloquesTotales * FilasPorBloques::Bloque);
    filas.open();
    // Opening already reads the first chunk.
    QCOMPARE(filas.bloques, 1);
    // Empties filas_ and keeps only the template. The 5 mm band packs many rows a page.
    Template t = plantilla(0);
    t.bands.front().height = 5;
    engine_.setReportDataSet(&filas);

    PrimerPintado<ProgressWindow> pintado(filas);
    // Installed application-wide, so the ProgressWindow's first paint is seen wherever it happens.
    qApp->installEventFilter(&pintado);
    QList<int> alContar; // the chunks read each time the window answered
    QTimer vigia;
    vigia.setInterval(0);
    connect(&vigia, &QTimer::timeout, this, [&] {
        auto* progreso = ventana_->findChild<ProgressWindow*>();
        // Samples only once the window has been painted and while chunks remain to be read.
        if (!progreso || !progreso->wasPainted() || filas.bloques >= bloquesTotales)
            return;
        alContar.append(filas.bloques);
        QPushButton* boton = progreso->findChild<QPushButton*>();
        // Stops only after 3 chunks, so the count is mid-way and the button can be used.
        if (!cancelar || filas.bloques < 3 || !boton->isEnabled())
            return;
        if (como == QLatin1String("button"))
            QTest::mouseClick(boton, Qt::LeftButton, {}, boton->rect().center());
        else if (como == QLatin1String("escape"))
            QTest::keyClick(progreso, Qt::Key_Escape);
        else
            progreso->close();
    });
    vigia.start();
    const bool hecho = ventana_->run(engine_, t, true);
    vigia.stop();
    qApp->removeEventFilter(&pintado);
    engine_.setReportDataSet(filas_.get());

    // Painted after at most 2 chunks: the window is drawn before the count gets far.
    QVERIFY2(pintado.bloques >= 1 && pintado.bloques <= 2,
             qPrintable(QString::number(pintado.bloques)));
    // Between chunks, more than once.
    const QSet<int> distintos(alContar.begin(), alContar.end());
    // Several distinct chunk counts show the window answered between chunks. A cancelled run may
    // stop after the first sample.
    QVERIFY2(distintos.size() >= (cancelar ? 1 : 3), qPrintable(QString::number(distintos.size())));
    QCOMPARE(hecho, !cancelar);
    if (cancelar) {
        QVERIFY2(filas.bloques < bloquesTotales, qPrintable(QString::number(filas.bloques)));
        // Stopped while counting, so no page was made.
        QCOMPARE(ventana_->pageCount(), 0);
        QVERIFY(!ventana_->report()->isComplete());
    } else {
        QCOMPARE(filas.bloques, bloquesTotales);
        QVERIFY(ventana_->report()->isComplete());
    }
    QVERIFY(!ventana_->findChild<ProgressWindow*>());
}

void TestPrevisualizacion::seActiva()
{
    // Spy created before run(), so an activation during showing also counts.
    QSignalSpy activada(ventana_.get(), &PreviewWindow::activated);
    QVERIFY(ventana_->run(engine_, plantilla(1), false));
    ventana_->activateWindow();
    // Needs a window system that grants activation; the wait fails otherwise.
    QVERIFY(QTest::qWaitForWindowActive(ventana_.get()));
    QVERIFY(activada.count() >= 1);
}

QTEST_MAIN(TestPrevisualizacion)
#include "tst_previsualizacion.moc"
