/*
 * The preview window for a prepared report, held in a shared pointer. run drives Engine::prepare
 * and pumps events while it works, so pages appear as they are laid out and the buttons keep
 * answering. PageView draws the current page at the zoom that applyZoom derives from the zoom mode
 * and the viewport size. Every toolbar action goes through guarded, which turns thrown errors into
 * host messages. PreviewHost supplies permissions, dialogs and email, with a default instance used
 * when no host is set. Closing during a run is deferred until the engine stops, and a silent
 * export closes the window by itself once the report completes.
 */
#include "Preview.h"

#include "Export.h"
#include "Printing.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStatusBar>
#include <QStyle>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <screen/ScreenFit.h>
#include <utility>

namespace report {

// ---------------------------------------------------------------------------
// The default host: everything allowed, Qt's own dialogs.

void PreviewHost::printRefused(QWidget* parent)
{
    QMessageBox::warning(parent, QStringLiteral("Aviso"),
                         QStringLiteral("No tiene permisos para imprimir el informe."));
}

void PreviewHost::saveRefused(QWidget* parent)
{
    QMessageBox::warning(parent, QStringLiteral("Aviso"),
                         QStringLiteral("No tiene permisos para guardar/enviar el informe."));
}

std::optional<PreviewHost::SaveChoice>
PreviewHost::chooseSaveFile(QWidget* parent, const QString& proposedName, int filter)
{
    const QStringList filters = PreviewWindow::saveFilters();
    // Index 0 of the filters is the prepared format and each later index is an export filter. An
    // out-of-range index falls back to the first filter.
    QString selected = filters.value(filter, filters.first());
    const QString path =
        QFileDialog::getSaveFileName(parent, QStringLiteral("Guardar Informe"), proposedName,
                                     filters.join(QStringLiteral(";;")), &selected);
    if (path.isEmpty())
        return std::nullopt;
    // If the selected filter is not found, indexOf gives -1, which is clamped to 0, the prepared
    // format.
    return SaveChoice{path, static_cast<int>(qMax<qsizetype>(0, filters.indexOf(selected)))};
}

QString PreviewHost::chooseLoadFile(QWidget* parent)
{
    // Only the prepared format can be loaded back.
    return QFileDialog::getOpenFileName(parent, QStringLiteral("Cargar Informe"), QString(),
                                        PreviewWindow::saveFilters().first());
}

bool PreviewHost::setupPrinter(QWidget* parent, QPrinter& printer)
{
    QPrintDialog dialog(&printer, parent);
    return dialog.exec() == QDialog::Accepted;
}

void PreviewHost::showError(QWidget* parent, const QString& text)
{
    QMessageBox::warning(parent, QStringLiteral("Aviso"), text);
}

// ---------------------------------------------------------------------------

ProgressWindow::ProgressWindow(QWidget* parent)
    : QDialog(parent), text_(new QLabel(this)),
      cancel_(new QPushButton(QStringLiteral("&Cancelar"), this))
{
    setWindowTitle(QStringLiteral("Preparando el informe"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(text_);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cancel_);
    layout->addLayout(buttons);
    // Shows zero pages and zero records until the engine reports progress.
    setProgress(0, 0);
    connect(cancel_, &QPushButton::clicked, this, [this] { cancel(); });
    setMinimumWidth(320);
}

void ProgressWindow::cancel()
{
    // Safe to call repeatedly. Once cancelled, setProgress and setCounting leave the
    // "Cancelando..." text alone.
    if (cancelled_)
        return;
    cancelled_ = true;
    cancel_->setEnabled(false);
    text_->setText(QStringLiteral("Cancelando..."));
}

void ProgressWindow::reject()
{
    // Escape and the title bar's close button cancel the run instead of hiding the dialog. The
    // dialog goes away when run destroys it.
    cancel();
}

void ProgressWindow::setProgress(int pages, int records)
{
    if (!cancelled_)
        text_->setText(QStringLiteral("Preparando el informe...\nPáginas: %1    Registros: %2")
                           .arg(pages)
                           .arg(records));
}

void ProgressWindow::setCounting(int records)
{
    if (!cancelled_)
        text_->setText(
            QStringLiteral("Preparando el informe...\nLeyendo registros: %1").arg(records));
}

void ProgressWindow::paintEvent(QPaintEvent* event)
{
    QDialog::paintEvent(event);
    // std::exchange returns the previous value, so firstPainted is emitted only on the first
    // paint.
    if (!std::exchange(painted_, true))
        emit firstPainted();
}

void ProgressWindow::waitUntilPainted()
{
    // Waits in a nested loop until the first paint or for at most one second. User input is
    // excluded, so no button reacts during the wait.
    if (painted_ || !isVisible())
        return;
    constexpr int kMapWaitMs = 1000;
    QEventLoop loop;
    connect(this, &ProgressWindow::firstPainted, &loop, &QEventLoop::quit);
    QTimer::singleShot(kMapWaitMs, &loop, &QEventLoop::quit);
    loop.exec(QEventLoop::ExcludeUserInputEvents);
}

// ---------------------------------------------------------------------------
// The page itself, drawn at the window's zoom.

class PageView : public QWidget
{
public:
    explicit PageView(QWidget* parent) : QWidget(parent) {}

    void setPage(const PreparedReport* report, int page, double zoom)
    {
        report_ = report;
        page_ = page;
        zoom_ = zoom;
        // The fixed size is the sheet plus a border on each side, which lets the scroll area
        // provide scroll bars for large zooms.
        setFixedSize(sheetSize() + QSize(2 * Border, 2 * Border));
        update();
    }

    // Pixels of the screen for one millimetre at 100 %.
    double pixelsPerMm() const { return logicalDpiX() / 25.4; }

    static QSizeF pageMm(const PreparedReport* report)
    {
        return report ? QSizeF(report->pageWidth, report->pageHeight) : QSizeF(210, 297);
    }

    // For example, A4 width at 96 dpi (3.78 px/mm) and zoom 50 gives qRound(210 * 1.89) = 397 px.
    // Each side is at least 1 pixel.
    QSize sheetSize() const
    {
        const QSizeF mm = pageMm(report_);
        const double scale = pixelsPerMm() * zoom_ / 100.0;
        return QSize(qMax(1, qRound(mm.width() * scale)), qMax(1, qRound(mm.height() * scale)));
    }

    static constexpr int Border = 12;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), palette().color(QPalette::Dark));
        const QRect sheet(QPoint(Border, Border), sheetSize());
        // A translucent shadow offset by 3 pixels, with the white sheet drawn over it.
        painter.fillRect(sheet.translated(3, 3), QColor(0, 0, 0, 90));
        painter.fillRect(sheet, Qt::white);
        // Only a page that exists is drawn, clipped to the sheet, so an empty or still-running
        // report shows a blank sheet.
        if (report_ && page_ >= 0 && page_ < report_->pageCount()) {
            painter.setClipRect(sheet);
            report_->render(painter, page_, sheet);
        }
    }

private:
    const PreparedReport* report_ = nullptr;
    int page_ = 0;
    double zoom_ = 100.0;
};

// ---------------------------------------------------------------------------

PreviewWindow::PreviewWindow(QWidget* parent)
    : QMainWindow(parent), printer_(std::make_unique<QPrinter>(QPrinter::HighResolution))
{
    setWindowTitle(QStringLiteral("Previsualización de la impresión"));
    setObjectName(QStringLiteral("PreviewWindow"));
    scroll_ = new QScrollArea(this);
    scroll_->setAlignment(Qt::AlignCenter);
    scroll_->setBackgroundRole(QPalette::Dark);
    scroll_->verticalScrollBar()->setSingleStep(20);
    view_ = new PageView(scroll_);
    scroll_->setWidget(view_);
    // The fitting zooms follow the room the page has, which settles after the
    // window's own resize.
    scroll_->viewport()->installEventFilter(this);
    setCentralWidget(scroll_);
    zoomLabel_ = new QLabel(this);
    pageLabel_ = new QLabel(this);
    statusBar()->addWidget(zoomLabel_);
    statusBar()->addWidget(pageLabel_, 1);
    buildActions();
    screen::resizeToFit(*this, {900, 1000});
    updateState();
}

PreviewWindow::~PreviewWindow() = default;

void PreviewWindow::buildActions()
{
    auto* bar = addToolBar(QStringLiteral("Previsualización"));
    bar->setMovable(false);
    bar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    zoomGroup_ = new QActionGroup(this);
    // Every action runs through guarded. SP_CustomBase means no icon, and actions_ maps each
    // Action value to its QAction for later lookup.
    auto add = [&](Action which, const QString& text, const QString& hint,
                   QStyle::StandardPixmap icon, const std::function<void()>& run,
                   QKeySequence key = {}) {
        auto* action = new QAction(text, this);
        action->setToolTip(hint);
        action->setStatusTip(hint);
        if (icon != QStyle::SP_CustomBase)
            action->setIcon(style()->standardIcon(icon));
        if (!key.isEmpty())
            action->setShortcut(key);
        connect(action, &QAction::triggered, this, [this, run] { guarded(run); });
        bar->addAction(action);
        actions_.insert(static_cast<int>(which), action);
        return action;
    };
    auto zoomAction = [&](Action which, const QString& text, const QString& hint, ZoomMode mode) {
        QAction* a =
            add(which, text, hint, QStyle::SP_CustomBase, [this, mode] { setZoomMode(mode); });
        // The three zoom actions share one exclusive group, so checking one unchecks the others.
        a->setCheckable(true);
        zoomGroup_->addAction(a);
    };
    zoomAction(Action::FitPage, QStringLiteral("Encuadre"), QStringLiteral("Zoom para encuadre"),
               ZoomMode::FitPage);
    zoomAction(Action::Actual, QStringLiteral("100%"), QStringLiteral("Zoom al 100%"),
               ZoomMode::Actual);
    zoomAction(Action::FitWidth, QStringLiteral("Ancho"),
               QStringLiteral("Zoom a pantalla Completa"), ZoomMode::FitWidth);
    bar->addSeparator();
    add(
        Action::First, QString(), QStringLiteral("Primera página"), QStyle::SP_MediaSkipBackward,
        [this] { showPage(0); }, QKeySequence(Qt::CTRL | Qt::Key_Home));
    add(
        Action::Prior, QString(), QStringLiteral("Página anterior"), QStyle::SP_MediaSeekBackward,
        [this] { showPage(currentPage_ - 1); }, QKeySequence(Qt::Key_PageUp));
    add(
        Action::Next, QString(), QStringLiteral("Página siguiente"), QStyle::SP_MediaSeekForward,
        [this] { showPage(currentPage_ + 1); }, QKeySequence(Qt::Key_PageDown));
    add(
        Action::Last, QString(), QStringLiteral("Ultima página"), QStyle::SP_MediaSkipForward,
        [this] { showPage(pageCount() - 1); }, QKeySequence(Qt::CTRL | Qt::Key_End));
    bar->addSeparator();
    add(Action::PrinterSetup, QStringLiteral("Opciones"), QStringLiteral("Opciones de impresión"),
        QStyle::SP_FileDialogDetailedView, [this] { printerSetup(); });
    add(
        Action::Print, QStringLiteral("Imprimir"), QStringLiteral("Imprimir"),
        QStyle::SP_DialogApplyButton, [this] { print(); }, QKeySequence::Print);
    add(
        Action::Save, QStringLiteral("Guardar"), QStringLiteral("Guardar"),
        QStyle::SP_DialogSaveButton, [this] { save(); }, QKeySequence::Save);
    add(
        Action::Load, QStringLiteral("Cargar"), QStringLiteral("Cargar"),
        QStyle::SP_DialogOpenButton, [this] { load(); }, QKeySequence::Open);
    add(Action::Email, QStringLiteral("E-mail"), QStringLiteral("Enviar por e-mail"),
        QStyle::SP_CommandLink, [this] { sendEmail(); });
    bar->addSeparator();
    add(
        Action::Close, QStringLiteral("&Cerrar"), QStringLiteral("Cerrar"),
        QStyle::SP_DialogCloseButton, [this] { close(); }, QKeySequence(Qt::Key_Escape));
    actions_.value(static_cast<int>(Action::FitPage))->setChecked(true);
}

// Each button's work: an error is shown, never passed on to Qt's dispatch.
void PreviewWindow::guarded(const std::function<void()>& step)
{
    // Only core::Error and std::exception are caught and shown; lastError_ keeps the text. Other
    // exceptions pass through.
    try {
        step();
    } catch (const core::Error& error) {
        lastError_ = error.message();
        host_->showError(this, error.message());
    } catch (const std::exception& error) {
        lastError_ = QString::fromUtf8(error.what());
        host_->showError(this, lastError_);
    }
}

void PreviewWindow::setHost(PreviewHost* host)
{
    // Passing null restores the built-in host.
    host_ = host ? host : &defaultHost_;
}

PreviewHost& PreviewWindow::host()
{
    return *host_;
}

void PreviewWindow::setReport(std::shared_ptr<PreparedReport> report)
{
    report_ = std::move(report);
    // A new report always starts at its first page. The printer takes the report's printer name
    // and copies, and the zoom is recomputed for its sheet size.
    currentPage_ = 0;
    if (report_)
        configurePrinter(*printer_, report_->printerName, report_->copies);
    applyZoom();
    updateState();
}

void PreviewWindow::pagesAdded()
{
    // The sheet's size is known once the engine has started the report.
    applyZoom();
    updateState();
}

void PreviewWindow::reportFinished()
{
    updateState();
    // A cancelled or missing report leaves the printer alone, emits nothing and starts no silent
    // export.
    if (!report_ || !report_->isComplete())
        return;
    // The template's printer and copies are known once it has run.
    configurePrinter(*printer_, report_->printerName, report_->copies);
    emit reportCompleted();
    if (silentExport_ && !exportFileName_.isEmpty())
        finishSilentExport();
}

void PreviewWindow::finishSilentExport()
{
    // Cleared first, so a later reportFinished cannot export a second time.
    silentExport_ = false; // once
    bool ok = false;
    try {
        ok = exportByExtension();
    } catch (const core::Error& error) {
        exportFailed(error.message());
    } catch (const std::exception& error) {
        exportFailed(QString::fromUtf8(error.what()));
    }
    // ok stays false when the export threw. Otherwise it is exportByExtension's result.
    emit silentExportDone(ok);
    // Nobody waits in front of a silent export: it closes whatever came of it.
    close();
}

void PreviewWindow::exportFailed(const QString& reason)
{
    lastError_ = QStringLiteral("Error en QRPrinter.ExportToFilter: \nFichero : ") +
                 exportFileName_ + QStringLiteral("\nError: ") + reason;
    host_->showError(this, lastError_);
}

bool PreviewWindow::run(Engine& engine, const Template& report, bool showProgress)
{
    // The window is shown with an empty report before preparing, so pages appear in it as the
    // engine adds them.
    auto prepared = std::make_shared<PreparedReport>();
    setReport(prepared);
    show();
    std::unique_ptr<ProgressWindow> progress;
    if (showProgress) {
        progress = std::make_unique<ProgressWindow>(this);
        progress->show();
    }
    // While running_ is set, updateState disables every action that needs a complete report, as
    // well as Load.
    running_ = true;
    cancelRequested_ = false;
    closeAfterRun_ = false;
    // Drawn before the first row is read: the rows are counted first, and
    // over a server that alone takes a while.
    if (progress)
        progress->waitUntilPainted();
    QElapsedTimer sinceEvents;
    sinceEvents.start();
    // Pages appear and the buttons answer while the engine works.
    auto pump = [&] {
        if (sinceEvents.elapsed() >= 50) {
            QApplication::processEvents();
            sinceEvents.restart();
        }
    };
    Engine::Progress steps;
    steps.counting = [&](int records) {
        if (progress)
            progress->setCounting(records);
    };
    steps.pageReady = [&](const PreparedReport& r, int records) {
        if (progress)
            progress->setProgress(r.pageCount(), records);
        pagesAdded();
        // A new page always processes events right away so it shows at once, and the 50 ms
        // interval starts again from here.
        QApplication::processEvents();
        sinceEvents.restart();
    };
    steps.cancelled = [&] {
        pump();
        // Cancellation comes from closing the window (closeEvent) or from the progress dialog.
        return cancelRequested_ || (progress && progress->isCancelled());
    };
    bool done = false;
    try {
        done = engine.prepare(report, *prepared, steps);
    } catch (...) {
        // The flags are reset and the error re-thrown. The unique_ptr destroys the progress dialog
        // on the way out.
        running_ = false;
        updateState();
        throw;
    }
    running_ = false;
    // The progress dialog goes away before any silent export or close.
    progress.reset();
    // A close asked for during the run now goes through, since running_ is false. run then reports
    // false whatever the engine returned.
    if (closeAfterRun_) {
        close();
        return false;
    }
    reportFinished();
    return done;
}

void PreviewWindow::setZoomMode(ZoomMode mode)
{
    zoomMode_ = mode;
    // Custom maps to FitWidth here only so the expression has a value; no action is checked for
    // it.
    const Action which = mode == ZoomMode::FitPage  ? Action::FitPage
                         : mode == ZoomMode::Actual ? Action::Actual
                                                    : Action::FitWidth;
    if (mode != ZoomMode::Custom)
        actions_.value(static_cast<int>(which))->setChecked(true);
    applyZoom();
}

double PreviewWindow::zoom() const
{
    return zoom_;
}

void PreviewWindow::setZoom(double percent)
{
    zoomMode_ = ZoomMode::Custom;
    // Exclusivity is switched off while unchecking, so the group can be left with no zoom button
    // checked.
    if (QAction* checked = zoomGroup_->checkedAction()) {
        zoomGroup_->setExclusive(false);
        checked->setChecked(false);
        zoomGroup_->setExclusive(true);
    }
    zoom_ = qBound(5.0, percent, 800.0);
    applyZoom();
}

void PreviewWindow::applyZoom()
{
    const QSizeF mm = PageView::pageMm(report_.get());
    const double ppm = view_->pixelsPerMm();
    const QSize room =
        scroll_->viewport()->size() - QSize(2 * PageView::Border, 2 * PageView::Border);
    // Percent zoom that makes the sheet fill the room. With an 800x900 viewport the room is
    // 776x876, and A4 at 3.78 px/mm gives fitWidth 100 * 776 / 793.8 = 97.8 and fitHeight 100 *
    // 876 / 1122.7 = 78.0. FitPage takes the smaller value, 78.0.
    const double fitWidth = 100.0 * room.width() / (mm.width() * ppm);
    const double fitHeight = 100.0 * room.height() / (mm.height() * ppm);
    switch (zoomMode_) {
    case ZoomMode::FitPage:
        zoom_ = qMin(fitWidth, fitHeight);
        break;
    case ZoomMode::FitWidth:
        // The scroll bar that a taller page needs takes some of the width.
        zoom_ = 100.0 * (room.width() - scroll_->verticalScrollBar()->sizeHint().width()) /
                (mm.width() * ppm);
        break;
    case ZoomMode::Actual:
        zoom_ = 100.0;
        break;
    case ZoomMode::Custom:
        break;
    }
    // Fitted zooms are clamped to the same 5 to 800 % range as setZoom, for example when the
    // viewport is tiny.
    zoom_ = qBound(5.0, zoom_, 800.0);
    view_->setPage(report_.get(), currentPage_, zoom_);
    zoomLabel_->setText(QStringLiteral("%1 %").arg(qRound(zoom_)));
}

int PreviewWindow::pageCount() const
{
    return report_ ? report_->pageCount() : 0;
}

void PreviewWindow::showPage(int index)
{
    const int count = pageCount();
    if (count == 0)
        return;
    // Out-of-range requests land on the first or last page, which lets Prior and Next call with
    // the current page plus or minus one.
    index = qBound(0, index, count - 1);
    // Asking again for the visible page only refreshes the labels and buttons. A real change
    // scrolls to the top and emits pageChanged.
    if (index == currentPage_ && view_->isVisible()) {
        updateState();
        return;
    }
    currentPage_ = index;
    view_->setPage(report_.get(), currentPage_, zoom_);
    scroll_->verticalScrollBar()->setValue(0);
    updateState();
    emit pageChanged(currentPage_);
}

void PreviewWindow::updateState()
{
    const int count = pageCount();
    // "..." follows the page count while the report is unfinished or still running, since more
    // pages may come.
    const bool complete = report_ && report_->isComplete() && !running_;
    pageLabel_->setText(count == 0 ? QStringLiteral("Sin páginas")
                                   : QStringLiteral("Página %1 de %2%3")
                                         .arg(currentPage_ + 1)
                                         .arg(count)
                                         .arg(complete ? QString() : QStringLiteral("...")));
    auto enable = [this](Action which, bool on) {
        actions_.value(static_cast<int>(which))->setEnabled(on);
    };
    enable(Action::First, currentPage_ > 0);
    enable(Action::Prior, currentPage_ > 0);
    enable(Action::Next, currentPage_ + 1 < count);
    enable(Action::Last, currentPage_ + 1 < count);
    enable(Action::PrinterSetup, complete);
    enable(Action::Print, complete && count > 0);
    enable(Action::Save, complete);
    enable(Action::Email, complete);
    // Load is refused only during a run. It stays available for incomplete reports.
    enable(Action::Load, !running_);
    view_->update();
}

bool PreviewWindow::exportByExtension()
{
    // A silent export of an unfinished report is an ExportError, which reaches exportFailed.
    if (!report_ || !report_->isComplete())
        throw ExportError(QStringLiteral("El informe aún no está preparado."));
    return report::exportByExtension(*report_, exportFileName_);
}

QStringList PreviewWindow::saveFilters()
{
    // The order must match saveAs, where filter k > 0 is export filter k - 1 of exportFilters().
    QStringList filters{QStringLiteral("Informe preparado (*.QRP)")};
    for (const ExportFilter& f : exportFilters())
        filters.append(QStringLiteral("%1 (*.%2)").arg(f.name, f.extension));
    return filters;
}

bool PreviewWindow::saveAs(const PreviewHost::SaveChoice& choice)
{
    if (!report_ || !report_->isComplete())
        return false;
    // Filter 0 (or less) writes the prepared format. The path is remembered for the next save's
    // proposed name and for exportByExtension.
    if (choice.filter <= 0)
        report_->save(choice.path);
    else
        exportReport(*report_, choice.filter - 1, choice.path);
    exportFileName_ = choice.path;
    return true;
}

QAction* PreviewWindow::action(Action which) const
{
    return actions_.value(static_cast<int>(which));
}

QPrinter& PreviewWindow::printer()
{
    return *printer_;
}

void PreviewWindow::printerSetup()
{
    if (!report_ || !report_->isComplete())
        return;
    // The dialog's result is ignored; a cancelled dialog just leaves the printer as it was.
    host_->setupPrinter(this, *printer_);
}

void PreviewWindow::print()
{
    if (!report_ || !report_->isComplete())
        return;
    if (!host_->permissions().canPrint) {
        host_->printRefused(this);
        return;
    }
    // With no printer installed the window's printer is a PDF file without a
    // name: the clerk chooses where it goes, as "Opciones" would ask.
    if (lacksOutputFile(*printer_) && !host_->setupPrinter(this, *printer_))
        return;
    guarded([this] {
        try {
            printReport(*report_, *printer_);
        } catch (...) {
            // On a failed print the printer is replaced by unusedCopy's result before the error
            // reaches guarded's message.
            printer_ = unusedCopy(*printer_);
            throw;
        }
    });
}

void PreviewWindow::save()
{
    if (!report_ || !report_->isComplete())
        return;
    if (!host_->permissions().canSave) {
        host_->saveRefused(this);
        return;
    }
    QString proposed = QFileInfo(exportFileName_).fileName();
    // Proposes the name of the last saved file, or the report's title if nothing has been saved
    // yet.
    if (proposed.isEmpty())
        proposed = report_->title;
    const auto choice = host_->chooseSaveFile(this, proposed, defaultSaveFilter_);
    if (!choice)
        return;
    guarded([this, &choice] { saveAs(*choice); });
}

void PreviewWindow::load()
{
    if (running_)
        return;
    const QString path = host_->chooseLoadFile(this);
    if (path.isEmpty())
        return;
    guarded([this, &path] {
        auto loaded = std::make_shared<PreparedReport>(PreparedReport::load(path));
        // A loaded report always counts as complete, whatever flag its file stored, so printing
        // and saving become available.
        loaded->setComplete(true);
        setReport(std::move(loaded));
        emit reportCompleted();
    });
}

void PreviewWindow::sendEmail()
{
    if (!report_ || !report_->isComplete())
        return;
    if (!host_->permissions().canSave) {
        host_->saveRefused(this);
        return;
    }
    // emailRequested is emitted before the host sends, even if sending then fails.
    emit emailRequested();
    guarded([this] { host_->sendEmail(*this); });
}

bool PreviewWindow::event(QEvent* event)
{
    if (event->type() == QEvent::WindowActivate)
        emit activated();
    return QMainWindow::event(event);
}

void PreviewWindow::closeEvent(QCloseEvent* event)
{
    if (running_) {
        // The engine stops at its next row; the window closes after it.
        cancelRequested_ = true;
        closeAfterRun_ = true;
        // Ignoring the event keeps the window open until run sees closeAfterRun_.
        event->ignore();
        return;
    }
    QMainWindow::closeEvent(event);
    emit closed();
}

void PreviewWindow::resizeEvent(QResizeEvent* event)
{
    QMainWindow::resizeEvent(event);
    // Zoom is recomputed here as well as on viewport resizes; the comment in the constructor gives
    // the reason.
    applyZoom();
}

bool PreviewWindow::eventFilter(QObject* watched, QEvent* event)
{
    // One turn of the wheel moves the page by one scroll step.
    if (watched == scroll_->viewport() && event->type() == QEvent::Wheel) {
        const auto* wheel = static_cast<QWheelEvent*>(event);
        // One wheel notch is 120 units. A delta of 240 gives 2 turns and moves 40 pixels with the
        // step of 20. Deltas below 120, as some touchpads send, give 0 turns and fall through to
        // the scroll area's own handling.
        const int turns = wheel->angleDelta().y() / 120;
        if (turns != 0) {
            QScrollBar* bar = scroll_->verticalScrollBar();
            bar->setValue(bar->value() - turns * bar->singleStep());
            return true;
        }
    }
    // Only FitPage and FitWidth depend on the viewport's size, so only they are recomputed when it
    // changes.
    if (watched == scroll_->viewport() && event->type() == QEvent::Resize &&
        zoomMode_ != ZoomMode::Custom && zoomMode_ != ZoomMode::Actual)
        applyZoom();
    return QMainWindow::eventFilter(watched, event);
}

} // namespace report
