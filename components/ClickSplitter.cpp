/*
 * A narrow flat button that shows or hides a panel on each click and draws an arrow for the
 * panel's state. The panel is held through a QPointer, so once it is destroyed the button reads as
 * unfolded and a click does nothing.
 */
#include "ClickSplitter.h"

TClickSplitter::TClickSplitter(QWidget* panel, QWidget* parent) : QToolButton(parent), panel_(panel)
{
    setAutoRaise(true);
    setFocusPolicy(Qt::NoFocus);
    setFixedWidth(9);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    setCursor(Qt::PointingHandCursor);
    connect(this, &QToolButton::clicked, this, [this] { setPlegado(!Plegado()); });
    // The arrow is set here once so that it is right before the first click.
    actualizarFlecha();
}

bool TClickSplitter::Plegado() const
{
    return panel_ && panel_->isHidden();
}

void TClickSplitter::setPlegado(bool plegado)
{
    if (!panel_)
        return;
    panel_->setVisible(!plegado);
    actualizarFlecha();
}

void TClickSplitter::actualizarFlecha()
{
    setArrowType(Plegado() ? Qt::RightArrow : Qt::LeftArrow);
}
