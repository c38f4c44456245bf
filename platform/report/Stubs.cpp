// Placeholders until each piece lands in its own unit.
#include "Engine.h"
#include "Export.h"
#include "Prepared.h"
#include "Preview.h"
#include "Printing.h"
#include "TemplateFile.h"

#include <QPrinter>

namespace report {

// Both leave the printer untouched, and printReport prints nothing.
void configurePrinter(QPrinter&, const QString&, int) {}
void printReport(const PreparedReport&, QPrinter&) {}

void PreviewHost::printRefused(QWidget*) {}
void PreviewHost::saveRefused(QWidget*) {}
// Returning nullopt makes the default host's save dialog behave as if the user cancelled.
std::optional<PreviewHost::SaveChoice> PreviewHost::chooseSaveFile(QWidget*, const QString&, int)
{
    return std::nullopt;
}
QString PreviewHost::chooseLoadFile(QWidget*)
{
    return {};
}
// A false result counts as a cancelled printer setup.
bool PreviewHost::setupPrinter(QWidget*, QPrinter&)
{
    return false;
}
void PreviewHost::showError(QWidget*, const QString&) {}

ProgressWindow::ProgressWindow(QWidget* parent) : QDialog(parent), text_(nullptr), cancel_(nullptr)
{
}
void ProgressWindow::setProgress(int, int) {}

class PageView : public QWidget
{
};

// The printer is created with the window, so printer() always has an object to return.
PreviewWindow::PreviewWindow(QWidget* parent)
    : QMainWindow(parent), printer_(std::make_unique<QPrinter>())
{
}
PreviewWindow::~PreviewWindow() = default;
void PreviewWindow::setHost(PreviewHost* host)
{
    // nullptr restores defaultHost_, so host_ is never null and host() can dereference it.
    host_ = host ? host : &defaultHost_;
}
PreviewHost& PreviewWindow::host()
{
    return *host_;
}
void PreviewWindow::setReport(std::shared_ptr<PreparedReport> report)
{
    report_ = std::move(report);
}
void PreviewWindow::pagesAdded() {}
void PreviewWindow::reportFinished() {}
bool PreviewWindow::run(Engine&, const Template&, bool)
{
    return false;
}
void PreviewWindow::setZoomMode(ZoomMode mode)
{
    zoomMode_ = mode;
}
double PreviewWindow::zoom() const
{
    return zoom_;
}
void PreviewWindow::setZoom(double percent)
{
    zoom_ = percent;
}
int PreviewWindow::pageCount() const
{
    // Without a report there are no pages.
    return report_ ? report_->pageCount() : 0;
}
void PreviewWindow::showPage(int index)
{
    currentPage_ = index;
}
bool PreviewWindow::exportByExtension()
{
    return false;
}
QAction* PreviewWindow::action(Action which) const
{
    // The enum is the hash key as an int. QHash::value returns nullptr for an action not in
    // actions_.
    return actions_.value(static_cast<int>(which));
}
QPrinter& PreviewWindow::printer()
{
    return *printer_;
}
void PreviewWindow::printerSetup() {}
void PreviewWindow::print() {}
void PreviewWindow::save() {}
void PreviewWindow::load() {}
void PreviewWindow::sendEmail() {}
bool PreviewWindow::event(QEvent* event)
{
    return QMainWindow::event(event);
}
void PreviewWindow::closeEvent(QCloseEvent* event)
{
    QMainWindow::closeEvent(event);
}
void PreviewWindow::resizeEvent(QResizeEvent* event)
{
    QMainWindow::resizeEvent(event);
}

} // namespace report
