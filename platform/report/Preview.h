#pragma once

#include "Engine.h"
#include "Prepared.h"

#include <QDialog>
#include <QMainWindow>
#include <QPointer>
#include <functional>
#include <memory>
#include <optional>

class QAction;
class QActionGroup;
class QLabel;
class QPrinter;
class QPushButton;
class QScrollArea;

namespace report {

class PreviewWindow;
class PageView;

// What the preview asks of the program that shows it. Every default works
// without a program (all allowed, Qt's own dialogs); a program overrides what
// it decides itself. Dialog-free hosts make the window testable.
class PreviewHost
{
public:
    virtual ~PreviewHost() = default;

    struct Permissions
    {
        bool canPrint = true;
        bool canSave = true; // saving and sending
    };
    // Asked again before every print, save and e-mail.
    virtual Permissions permissions() { return {}; }
    virtual void printRefused(QWidget* parent);
    virtual void saveRefused(QWidget* parent);

    struct SaveChoice
    {
        QString path;
        int filter = 0; // 0 our prepared-report format, k export filter k - 1
    };
    // `filter` as in SaveChoice; `proposedName` without a folder.
    virtual std::optional<SaveChoice> chooseSaveFile(QWidget* parent, const QString& proposedName,
                                                     int filter);
    // Empty when the user cancels.
    virtual QString chooseLoadFile(QWidget* parent);
    // The printer setup dialog; true on OK.
    virtual bool setupPrinter(QWidget* parent, QPrinter& printer);
    virtual void showError(QWidget* parent, const QString& text);
    // The e-mail button, once sending is allowed. The default does nothing
    // but the window's emailRequested signal.
    virtual void sendEmail(PreviewWindow& window) { Q_UNUSED(window); }
};

// The progress window of a preparation, with its cancel button.
class ProgressWindow : public QDialog
{
    Q_OBJECT

public:
    explicit ProgressWindow(QWidget* parent = nullptr);
    void setProgress(int pages, int records);
    // The rows read so far while the report's rows are counted.
    void setCounting(int records);
    bool isCancelled() const { return cancelled_; }
    bool wasPainted() const { return painted_; }
    // Returns once the window has been drawn on the screen; bounded for a
    // window the window manager never maps.
    void waitUntilPainted();
    // Esc and the close box ask for the same as "Cancelar"; the window stays
    // until the preparation has stopped.
    void reject() override;

signals:
    void firstPainted();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void cancel();

    QLabel* text_;
    QPushButton* cancel_;
    bool cancelled_ = false;
    bool painted_ = false;
};

// The preview of a prepared report: zoom modes, page navigation, printer
// setup, print, save (our format or any export filter), load and e-mail.
// Pages appear while the engine prepares them; printing is enabled once the
// report is complete.
class PreviewWindow : public QMainWindow
{
    Q_OBJECT

public:
    enum class ZoomMode
    {
        FitPage,  // the whole page in the window
        Actual,   // 100 %
        FitWidth, // the page as wide as the window
        Custom
    };
    enum class Action
    {
        FitPage,
        Actual,
        FitWidth,
        First,
        Prior,
        Next,
        Last,
        PrinterSetup,
        Print,
        Save,
        Load,
        Email,
        Close
    };

    explicit PreviewWindow(QWidget* parent = nullptr);
    ~PreviewWindow() override;

    // Not owned; nullptr gives the defaults.
    void setHost(PreviewHost* host);
    PreviewHost& host();

    // Shows a report already prepared (or being prepared: call pagesAdded()
    // as pages come, and setComplete() at the end).
    void setReport(std::shared_ptr<PreparedReport> report);
    std::shared_ptr<PreparedReport> report() const { return report_; }
    void pagesAdded();
    void reportFinished();

    // Prepares the template into this window: the window shows first, pages
    // appear as they are ready, the progress window shows meanwhile when
    // `showProgress`. False when cancelled (from the progress window or by
    // closing). Errors of the engine go on to the caller.
    bool run(Engine& engine, const Template& report, bool showProgress);

    ZoomMode zoomMode() const { return zoomMode_; }
    void setZoomMode(ZoomMode mode);
    double zoom() const; // percent
    void setZoom(double percent);

    int pageCount() const;
    int currentPage() const { return currentPage_; } // from 0
    void showPage(int index);

    // The file that the silent export and the e-mail button write.
    void setExportFileName(const QString& path) { exportFileName_ = path; }
    QString exportFileName() const { return exportFileName_; }
    // Once the report is complete: export to exportFileName() by its exact
    // extension and close. A failure is shown and leaves the window open.
    void setSilentExport(bool on) { silentExport_ = on; }
    bool silentExport() const { return silentExport_; }
    // Exports the report to exportFileName() by its extension; false when no
    // filter has that extension. Throws ExportError.
    bool exportByExtension();
    QString lastError() const { return lastError_; }

    // The filter the save dialog offers first (0 our format, k export filter
    // k - 1); 0 unless set.
    void setDefaultSaveFilter(int filter) { defaultSaveFilter_ = filter; }
    int defaultSaveFilter() const { return defaultSaveFilter_; }
    // The save dialog's filters in that numbering: our format, then every
    // export filter, as "Name (*.ext)".
    static QStringList saveFilters();
    // Saves the report as a choice of the save dialog would; false when the
    // report is not complete. Throws PreparedError or ExportError.
    bool saveAs(const PreviewHost::SaveChoice& choice);

    QAction* action(Action which) const;
    QPrinter& printer();

public slots:
    void printerSetup();
    void print();
    void save();
    void load();
    void sendEmail();

signals:
    void pageChanged(int index);
    void reportCompleted();
    void silentExportDone(bool ok);
    void emailRequested();
    void activated(); // each time the window becomes active
    void closed();

protected:
    bool event(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildActions();
    void updateState();
    void applyZoom();
    void finishSilentExport();
    void exportFailed(const QString& reason);
    void guarded(const std::function<void()>& step);

    PreviewHost defaultHost_;
    PreviewHost* host_ = &defaultHost_;
    std::shared_ptr<PreparedReport> report_;
    std::unique_ptr<QPrinter> printer_;
    QScrollArea* scroll_ = nullptr;
    PageView* view_ = nullptr;
    QLabel* zoomLabel_ = nullptr;
    QLabel* pageLabel_ = nullptr;
    QActionGroup* zoomGroup_ = nullptr;
    QHash<int, QAction*> actions_;
    ZoomMode zoomMode_ = ZoomMode::FitPage;
    double zoom_ = 100.0;
    int currentPage_ = 0;
    QString exportFileName_;
    QString lastError_;
    int defaultSaveFilter_ = 0;
    bool silentExport_ = false;
    bool running_ = false;
    bool cancelRequested_ = false;
    bool closeAfterRun_ = false;
};

} // namespace report
