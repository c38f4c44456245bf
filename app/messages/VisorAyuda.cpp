/*
 * Shows the program's PDF manual in one window per process, held by a guarded pointer that clears
 * itself when the window is deleted. Mostrar creates the window if it is missing, shows it
 * maximised and calls Abrir. Abrir reloads the document only when the path or its status calls for
 * it, then jumps to the page. The toolbar's page spin box and the view's page navigator are kept
 * in step both ways: IrAPagina clamps the page and jumps, and ActualizarPagina writes the 1-based
 * page back with the box's signals blocked so that it does not re-enter IrAPagina.
 */
#include "VisorAyuda.h"

#include "Excepciones.h"

#include <QAction>
#include <QApplication>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QPdfDocument>
#include <QPdfPageNavigator>
#include <QPdfView>
#include <QSpinBox>
#include <QStyle>
#include <QToolBar>
#include <QVBoxLayout>
#include <screen/ScreenFit.h>

namespace {

// A QPointer, so it turns null once the window is deleted at quit; Mostrar then builds a new one
// and Instancia returns null until it does.
QPointer<TFormVisorAyuda> visor;

} // namespace

TFormVisorAyuda::TFormVisorAyuda(QWidget* parent) : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("FormVisorAyuda"));
    setWindowTitle(QStringLiteral("Ayuda"));
    // The help window must not keep the program alive once the main window
    // has closed.
    setAttribute(Qt::WA_QuitOnClose, false);
    // Parented to the window, so the loaded document goes when the window does.
    documento_ = new QPdfDocument(this);
    CrearControles();
    screen::resizeToFit(*this, {900, 700});
}

TFormVisorAyuda::~TFormVisorAyuda() = default;

void TFormVisorAyuda::CrearControles()
{
    vista_ = new QPdfView(this);
    vista_->setObjectName(QStringLiteral("VistaPdf"));
    vista_->setDocument(documento_);
    vista_->setPageMode(QPdfView::PageMode::MultiPage);
    // A fixed zoom: with one that follows the width, every later resize (the
    // window being maximised, a scroll bar appearing) moves the pages away
    // from the place the jump to one scrolled to.
    vista_->setZoomMode(QPdfView::ZoomMode::Custom);
    vista_->setZoomFactor(1.0);
    vista_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);

    auto* barra = new QToolBar(this);
    const QStyle* estilo = style();
    QAction* anterior = barra->addAction(estilo->standardIcon(QStyle::SP_ArrowUp),
                                         QStringLiteral("Página anterior"));
    anterior->setShortcut(QKeySequence::MoveToPreviousPage);
    QAction* siguiente = barra->addAction(estilo->standardIcon(QStyle::SP_ArrowDown),
                                          QStringLiteral("Página siguiente"));
    siguiente->setShortcut(QKeySequence::MoveToNextPage);
    pagina_ = new QSpinBox(barra);
    pagina_->setObjectName(QStringLiteral("Pagina"));
    pagina_->setMinimum(1);
    // Without keyboard tracking, valueChanged fires only when editing ends (Enter or focus loss),
    // so typing "12" does not jump to page 1 on the way.
    pagina_->setKeyboardTracking(false);
    barra->addWidget(new QLabel(QStringLiteral(" Página "), barra));
    barra->addWidget(pagina_);
    total_ = new QLabel(barra);
    barra->addWidget(total_);
    barra->addSeparator();
    QAction* ajustar = barra->addAction(QStringLiteral("Ajustar al ancho"));
    QAction* ampliar = barra->addAction(QStringLiteral("Ampliar"));
    ampliar->setShortcut(QKeySequence::ZoomIn);
    QAction* reducir = barra->addAction(QStringLiteral("Reducir"));
    reducir->setShortcut(QKeySequence::ZoomOut);

    // Pagina() is 1-based and IrAPagina clamps, so "previous" on page 1 re-jumps to the top of
    // page 1 instead of failing.
    connect(anterior, &QAction::triggered, this, [this] { IrAPagina(Pagina() - 1); });
    connect(siguiente, &QAction::triggered, this, [this] { IrAPagina(Pagina() + 1); });
    connect(pagina_, &QSpinBox::valueChanged, this, &TFormVisorAyuda::IrAPagina);
    connect(ajustar, &QAction::triggered, this,
            [this] { vista_->setZoomMode(QPdfView::ZoomMode::FitToWidth); });
    // Multiplies the current factor and switches back to Custom, leaving fit-to-width; e.g. 1.0 ×
    // 1.25 = 1.25, and one "Reducir" (× 0.8) gives 1.0 again, kept within 0.1 to 10.
    auto zoom = [this](qreal factor) {
        const qreal actual = vista_->zoomFactor();
        vista_->setZoomMode(QPdfView::ZoomMode::Custom);
        vista_->setZoomFactor(qBound(0.1, actual * factor, 10.0));
    };
    connect(ampliar, &QAction::triggered, this, [zoom] { zoom(1.25); });
    connect(reducir, &QAction::triggered, this, [zoom] { zoom(0.8); });
    // Scrolling through the pages moves the spin box too, through ActualizarPagina.
    connect(vista_->pageNavigator(), &QPdfPageNavigator::currentPageChanged, this,
            &TFormVisorAyuda::ActualizarPagina);

    auto* principal = new QVBoxLayout(this);
    principal->setContentsMargins(0, 0, 0, 0);
    principal->setSpacing(0);
    principal->addWidget(barra);
    principal->addWidget(vista_, 1);
}

void TFormVisorAyuda::Abrir(const QString& fichero, int pagina)
{
    const QString ruta = QFileInfo(fichero).absoluteFilePath();
    // Reloads when a different path is asked for, or when the document is not Ready, for example
    // after a load that failed.
    if (ruta != fichero_ || documento_->status() != QPdfDocument::Status::Ready) {
        // Cleared before loading so that a failed load leaves no name behind, and the next call
        // with the same path tries again.
        fichero_.clear();
        // A missing file, a load error and a document with no pages all end in the same exception
        // naming the absolute path.
        if (!QFileInfo(ruta).isFile() || documento_->load(ruta) != QPdfDocument::Error::None ||
            documento_->pageCount() < 1)
            throw ELegajario(QStringLiteral("No se puede leer el fichero ") + ruta);
        fichero_ = ruta;
        // The spin box's maximum must be set before IrAPagina writes the page, or the value would
        // be capped at the old maximum.
        pagina_->setMaximum(documento_->pageCount());
        total_->setText(QStringLiteral(" de %1 ").arg(documento_->pageCount()));
        setWindowTitle(QStringLiteral("Ayuda - ") + QFileInfo(ruta).fileName());
    }
    IrAPagina(pagina);
}

int TFormVisorAyuda::Pagina() const
{
    // The navigator counts pages from 0; callers see them from 1.
    return vista_->pageNavigator()->currentPage() + 1;
}

int TFormVisorAyuda::Paginas() const
{
    return documento_->pageCount();
}

void TFormVisorAyuda::IrAPagina(int pagina)
{
    // With nothing loaded there is no page to go to, and the clamp below would have an upper bound
    // of 0.
    if (documento_->pageCount() < 1)
        return;
    // E.g. with 40 pages, a request for 55 gives index 39, and 0 or -3 gives index 0.
    const int indice = qBound(1, pagina, documento_->pageCount()) - 1;
    QPdfPageNavigator* navegador = vista_->pageNavigator();
    // The view scrolls only when the page changes: from somewhere inside the
    // same page, step off it first so the page starts at the top again.
    if (navegador->currentPage() == indice && documento_->pageCount() > 1)
        navegador->jump(indice == 0 ? 1 : indice - 1, QPointF(), navegador->currentZoom());
    navegador->jump(indice, QPointF(), navegador->currentZoom());
    // Sets the box from the index jumped to, not from the navigator's signal.
    ActualizarPagina(indice);
}

void TFormVisorAyuda::ActualizarPagina(int indice)
{
    // Blocking the box's signals keeps this setValue from calling IrAPagina again.
    const QSignalBlocker bloqueo(pagina_);
    pagina_->setValue(indice + 1);
}

TFormVisorAyuda* TFormVisorAyuda::Mostrar(const QString& fichero, int pagina)
{
    if (!visor) {
        // Closing only hides it; it goes with the application.
        visor = new TFormVisorAyuda;
        // Deleted with the application's quit; the QPointer then resets.
        QObject::connect(qApp, &QCoreApplication::aboutToQuit, visor.data(), &QObject::deleteLater);
    }
    try {
        // On a failed Abrir the window is closed and the exception goes on to the caller; the
        // window object stays for the next call.
        visor->showMaximized();
        visor->Abrir(fichero, pagina);
    } catch (...) {
        visor->close();
        throw;
    }
    visor->raise();
    visor->activateWindow();
    return visor;
}

TFormVisorAyuda* TFormVisorAyuda::Instancia()
{
    // Null before the first Mostrar and after the window is deleted at quit.
    return visor;
}
