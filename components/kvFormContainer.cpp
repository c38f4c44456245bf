/*
 * Hosts windows as direct children, with at most one shown at a time. pila_ holds entries of
 * window, alignment and last focused control, and its last entry is the active window.
 * MostrarFormulario adopts a window, moves its entry to the top, hides the others, places the
 * window by its alignment and gives back its focus. QuitarFormulario and QuitarTodos hide, detach
 * and deleteLater the windows. podar drops stale entries before each read of the stack. An
 * information widget is also a child but is not counted as a window; it stays in the top right
 * corner.
 */
#include "kvFormContainer.h"

#include <QApplication>
#include <QPainter>

TkvFormContainer::TkvFormContainer(QWidget* parent) : QWidget(parent) {}

TkvFormContainer::~TkvFormContainer() = default;

void TkvFormContainer::podar() const
{
    // An entry is stale when its window was deleted (the QPointer is null) or now belongs to
    // another parent.
    pila_.removeIf(
        [this](const Entrada& e) { return !e.ventana || !ContieneFormulario(e.ventana); });
}

TkvFormContainer::Entrada* TkvFormContainer::entrada(const QWidget* ventana) const
{
    for (Entrada& e : pila_) {
        if (e.ventana == ventana)
            return &e;
    }
    return nullptr;
}

void TkvFormContainer::MostrarFormulario(QWidget* ventana, int opcion, int alineacion)
{
    Q_UNUSED(opcion);
    if (!ventana)
        return;
    podar();
    // Hiding takes the focus away from a window: what it had is kept here.
    QWidget* foco = QApplication::focusWidget();
    // The focus is saved only if it lies inside the window being covered.
    if (visible_ && foco && visible_->isAncestorOf(foco)) {
        if (Entrada* e = entrada(visible_))
            e->foco = foco;
    }
    Entrada nueva{ventana, alineacion, nullptr};
    // A window shown again keeps the control it had focused; its old entry is removed so the new
    // one goes on top.
    if (const Entrada* e = entrada(ventana))
        nueva.foco = e->foco;
    pila_.removeIf([ventana](const Entrada& e) { return e.ventana == ventana; });
    if (ventana->parentWidget() != this)
        ventana->setParent(this);
    // A window closed inside the container is gone, as one it destroyed.
    ventana->setAttribute(Qt::WA_DeleteOnClose);
    pila_.append(nueva);
    // Set before ocultarLasDemas, which hides every window but visible_.
    visible_ = ventana;
    alineacionVisible_ = alineacion;
    ocultarLasDemas();
    colocar();
    updateGeometry();
    ventana->show();
    ventana->raise();
    foco = QApplication::focusWidget();
    // If showing the window already put the focus inside it, that focus is kept.
    if (!foco || (foco != ventana && !ventana->isAncestorOf(foco)))
        enfocar(*ventana, nueva.foco);
}

void TkvFormContainer::ocultarLasDemas()
{
    for (QWidget* w : Formularios()) {
        if (w != visible_ && !w->isHidden())
            w->hide();
    }
}

void TkvFormContainer::enfocar(QWidget& ventana, QWidget* foco)
{
    // The control it had last, else its first control in tab order.
    QWidget* destino = foco && ventana.isAncestorOf(foco) ? foco : nullptr;
    // The walk follows the focus chain from the window until it comes back to it, taking the first
    // enabled, visible child that accepts Tab.
    for (QWidget* w = ventana.nextInFocusChain(); !destino && w && w != &ventana;
         w = w->nextInFocusChain()) {
        if (ventana.isAncestorOf(w) && (w->focusPolicy() & Qt::TabFocus) && w->isEnabled() &&
            w->isVisibleTo(&ventana))
            destino = w;
    }
    (destino ? destino : &ventana)->setFocus(Qt::OtherFocusReason);
}

void TkvFormContainer::QuitarFormulario(QWidget* ventana)
{
    if (!ventana)
        return;
    podar();
    pila_.removeIf([ventana](const Entrada& e) { return e.ventana == ventana; });
    // Only a window still inside the container is destroyed; destruir shows no other window in its
    // place.
    if (ContieneFormulario(ventana))
        destruir(*ventana);
}

void TkvFormContainer::destruir(QWidget& ventana)
{
    if (visible_ == &ventana) {
        visible_ = nullptr;
        updateGeometry();
    }
    ventana.hide();
    // Out of the container at once; deleted once the event that asked for it
    // (often a click inside the window itself) is over.
    ventana.setParent(nullptr);
    ventana.deleteLater();
}

QWidget* TkvFormContainer::FormularioActivo() const
{
    podar();
    // The top of the stack, or null when the stack is empty.
    return pila_.isEmpty() ? nullptr : pila_.constLast().ventana.data();
}

QList<QWidget*> TkvFormContainer::Pila() const
{
    podar();
    QList<QWidget*> ventanas;
    for (const Entrada& e : pila_)
        ventanas.append(e.ventana);
    return ventanas;
}

QList<QWidget*> TkvFormContainer::Formularios() const
{
    // Every direct child except the information widget, whether or not it is on the stack.
    QList<QWidget*> ventanas = findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly);
    ventanas.removeAll(informacion_.data());
    return ventanas;
}

bool TkvFormContainer::ContieneFormulario(const QWidget* ventana) const
{
    return ventana && ventana != informacion_ && ventana->parentWidget() == this;
}

void TkvFormContainer::setInformacion(QWidget* informacion)
{
    informacion_ = informacion;
    if (!informacion)
        return;
    informacion->setParent(this);
    informacion->lower();
    informacion->show();
    colocarInformacion();
}

void TkvFormContainer::colocarInformacion()
{
    if (!informacion_)
        return;
    informacion_->adjustSize();
    // Right-aligned at the top, and at x 0 when it is wider than the container.
    informacion_->move(qMax(0, width() - informacion_->width()), 0);
}

void TkvFormContainer::QuitarTodos()
{
    const QList<QWidget*> ventanas = Formularios();
    for (auto i = ventanas.size() - 1; i >= 0; --i)
        destruir(*ventanas.at(i));
    pila_.clear();
}

void TkvFormContainer::setFondo(std::function<QPixmap()> dibujar)
{
    dibujarFondo_ = std::move(dibujar);
    // The old pixmap is dropped, so the next paint calls the new callback.
    fondo_ = QPixmap();
    update();
}

void TkvFormContainer::colocar()
{
    QWidget* ventana = visible_;
    if (!ventana)
        return;
    // Client windows fill the container. Centred ones are centred: for example, 400x300 in 800x600
    // goes to (200,150), and a larger window is pinned at 0. Other alignments are not moved.
    if (alineacionVisible_ == AlineacionCliente) {
        ventana->setGeometry(rect());
    } else if (alineacionVisible_ == AlineacionCentrada) {
        // A window nobody sized comes at the size its contents ask for.
        if (!ventana->testAttribute(Qt::WA_Resized))
            ventana->resize(ventana->sizeHint().expandedTo(ventana->minimumSize()));
        const QSize tamano = ventana->size();
        ventana->move(qMax(0, (width() - tamano.width()) / 2),
                      qMax(0, (height() - tamano.height()) / 2));
    }
}

QSize TkvFormContainer::minimumSizeHint() const
{
    const QWidget* ventana = visible_;
    if (!ventana)
        return {};
    if (alineacionVisible_ == AlineacionCentrada)
        return ventana->size();
    return ventana->minimumSizeHint().expandedTo(ventana->minimumSize());
}

bool TkvFormContainer::event(QEvent* evento)
{
    // A window's needs changed (its layout, its contents): the area around
    // the container learns it.
    if (evento->type() == QEvent::LayoutRequest)
        updateGeometry();
    return QWidget::event(evento);
}

void TkvFormContainer::showEvent(QShowEvent* evento)
{
    QWidget::showEvent(evento);
    // Windows made before the main window showed came up with it: only the
    // one on show may be seen.
    ocultarLasDemas();
}

void TkvFormContainer::resizeEvent(QResizeEvent* evento)
{
    QWidget::resizeEvent(evento);
    colocarInformacion();
    colocar();
}

void TkvFormContainer::paintEvent(QPaintEvent* evento)
{
    QWidget::paintEvent(evento);
    if (dibujarFondo_) {
        // The callback runs once and is then cleared; its pixmap is stretched over the whole area
        // on every paint.
        fondo_ = dibujarFondo_();
        dibujarFondo_ = nullptr;
    }
    if (fondo_.isNull())
        return;
    QPainter pintor(this);
    pintor.drawPixmap(rect(), fondo_);
}
