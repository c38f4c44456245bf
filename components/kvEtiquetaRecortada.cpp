/*
 * Draws a one-line label whose text is elided at its right while a tail of cola_ characters always
 * stays whole. PonerTexto stores the tail's length and the whole text, which is also the tooltip.
 * paintEvent draws TextoVisible, which trims the text to the current content width. The size hints
 * ask for the full text's width, and as a minimum only for the ellipsis plus the tail.
 */
#include "kvEtiquetaRecortada.h"

#include <QFontMetrics>
#include <QPainter>

namespace {

const QString kPuntos = QStringLiteral("…");

} // namespace

void TkvEtiquetaRecortada::PonerTexto(const QString& texto, const QString& cola)
{
    // A count of characters taken from the end of text(), not a string.
    cola_ = cola.size();
    setText(texto + cola);
    setToolTip(texto + cola);
    updateGeometry();
}

QString TkvEtiquetaRecortada::Recortar(const QFontMetrics& medida, const QString& texto,
                                       qsizetype cola, int ancho)
{
    if (medida.horizontalAdvance(texto) <= ancho)
        return texto;
    const QString fin = texto.right(cola);
    // The head gets whatever width the tail leaves, never less than zero. For example, 100 px wide
    // with a 30 px tail elides the head into 70 px.
    const QString resto = medida.elidedText(texto.left(texto.size() - fin.size()), Qt::ElideRight,
                                            qMax(0, ancho - medida.horizontalAdvance(fin)));
    // Not even the ellipsis fits before the tail: the tail shows all the same.
    return (resto.isEmpty() && !fin.isEmpty() ? kPuntos : resto) + fin;
}

QString TkvEtiquetaRecortada::TextoVisible() const
{
    return Recortar(fontMetrics(), text(), cola_, contentsRect().width());
}

int TkvEtiquetaRecortada::anchoDe(const QString& texto) const
{
    if (texto.isEmpty())
        return 0;
    const QMargins m = contentsMargins();
    // Includes the margins, so a label this wide fits the text exactly; empty text asks for
    // nothing.
    return fontMetrics().horizontalAdvance(texto) + m.left() + m.right() + 2 * margin();
}

QSize TkvEtiquetaRecortada::minimumSizeHint() const
{
    return {cola_ > 0 ? anchoDe(kPuntos + text().right(cola_)) : 0,
            QLabel::minimumSizeHint().height()};
}

QSize TkvEtiquetaRecortada::sizeHint() const
{
    return {anchoDe(text()), QLabel::sizeHint().height()};
}

void TkvEtiquetaRecortada::paintEvent(QPaintEvent*)
{
    QPainter pintor(this);
    pintor.setPen(palette().color(foregroundRole()));
    // Painted by hand so that the elided text, not QLabel's own, is drawn.
    pintor.drawText(contentsRect(), Qt::AlignLeft | Qt::AlignVCenter, TextoVisible());
}
