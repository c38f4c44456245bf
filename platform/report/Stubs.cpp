// Placeholders until each piece lands in its own unit.
#include "Engine.h"
#include "Export.h"
#include "Prepared.h"
#include "Preview.h"
#include "Printing.h"
#include "TemplateFile.h"

#include <QPrinter>

namespace report {

namespace {
[[noreturn]] void missing(const char* what)
{
    throw core::Error(QStringLiteral("Sin implementar: %1").arg(QLatin1String(what)));
}
} // namespace

namespace templatefile {
bool isTemplate(const QByteArray& bytes)
{
    return bytes.startsWith(QByteArray(Magic, MagicSize));
}
bool isForeign(const QByteArray& bytes)
{
    return !bytes.isEmpty() && !isTemplate(bytes);
}
QByteArray write(const Template&)
{
    missing("write");
}
Template read(const QByteArray&)
{
    missing("read");
}
Template readFile(const QString&)
{
    missing("readFile");
}
void writeFile(const Template&, const QString&)
{
    missing("writeFile");
}
} // namespace templatefile

PreparedPage& PreparedReport::addPage()
{
    pages_.emplace_back();
    return pages_.back();
}
void PreparedReport::render(QPainter&, int, const QRectF&) const {}
QImage PreparedReport::image(int, double) const
{
    return {};
}
QByteArray PreparedReport::toBytes() const
{
    missing("toBytes");
}
PreparedReport PreparedReport::fromBytes(const QByteArray&)
{
    missing("fromBytes");
}
void PreparedReport::save(const QString&) const
{
    missing("save");
}
PreparedReport PreparedReport::load(const QString&)
{
    missing("load");
}

Engine::Engine() = default;
Engine::~Engine() = default;
void Engine::addDataSet(const QString& name, db::DataSet* dataSet)
{
    dataSets_.append({name, dataSet});
}
void Engine::removeDataSet(const QString&) {}
void Engine::clearDataSets()
{
    dataSets_.clear();
}
QStringList Engine::dataSetNames() const
{
    return {};
}
db::DataSet* Engine::dataSet(const QString&) const
{
    return nullptr;
}
bool Engine::prepare(const Template&, PreparedReport&, const Progress&)
{
    missing("prepare");
}
PreparedReport Engine::prepare(const Template&)
{
    missing("prepare");
}
QStringList Engine::fieldNames(const Template&, const QString&)
{
    return {};
}
QString Engine::checkExpression(const QString&)
{
    return {};
}

const std::vector<ExportFilter>& exportFilters()
{
    static const std::vector<ExportFilter> filters;
    return filters;
}
int findExportFilter(const QString&)
{
    return -1;
}
QStringList exportedFileNames(int, const QString&, int)
{
    return {};
}
QStringList exportReport(const PreparedReport&, int, const QString&)
{
    missing("exportReport");
}
bool exportByExtension(const PreparedReport&, const QString&)
{
    return false;
}
QByteArray toHtml(const PreparedReport&)
{
    return {};
}
QByteArray toPdf(const PreparedReport&)
{
    return {};
}
QByteArray toRtf(const PreparedReport&)
{
    return {};
}
QByteArray toText(const PreparedReport&)
{
    return {};
}
QByteArray toGif(const QImage&)
{
    return {};
}
QByteArray toEmf(const QImage&, double, double)
{
    return {};
}
QByteArray toWmf(const QImage&, double, double)
{
    return {};
}

void configurePrinter(QPrinter&, const QString&, int) {}
void printReport(const PreparedReport&, QPrinter&) {}

void PreviewHost::printRefused(QWidget*) {}
void PreviewHost::saveRefused(QWidget*) {}
std::optional<PreviewHost::SaveChoice> PreviewHost::chooseSaveFile(QWidget*, const QString&, int)
{
    return std::nullopt;
}
QString PreviewHost::chooseLoadFile(QWidget*)
{
    return {};
}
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

PreviewWindow::PreviewWindow(QWidget* parent)
    : QMainWindow(parent), printer_(std::make_unique<QPrinter>())
{
}
PreviewWindow::~PreviewWindow() = default;
void PreviewWindow::setHost(PreviewHost* host)
{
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
