#include "kvEtiquetaRecortada.h"

#include <QPainter>

void TkvEtiquetaRecortada::PonerTexto(const QString& texto)
{
    setText(texto);
    setToolTip(texto);
}

QSize TkvEtiquetaRecortada::minimumSizeHint() const
{
    return {0, QLabel::minimumSizeHint().height()};
}

QSize TkvEtiquetaRecortada::sizeHint() const
{
    return {0, QLabel::sizeHint().height()};
}

void TkvEtiquetaRecortada::paintEvent(QPaintEvent*)
{
    QPainter pintor(this);
    const QRect zona = contentsRect();
    pintor.setPen(palette().color(foregroundRole()));
    pintor.drawText(zona, Qt::AlignLeft | Qt::AlignVCenter,
                    fontMetrics().elidedText(text(), Qt::ElideRight, zona.width()));
}
