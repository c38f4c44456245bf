#pragma once

#include <QLabel>

class QFontMetrics;

// A one-line label that never widens its window: it asks for the width of
// its text, and in less a text longer than the label is elided at its end,
// the whole text in its hint. A tail (a sort's direction) is never cut: the
// text before it is, and the label asks at least for the tail's width.
class TkvEtiquetaRecortada : public QLabel
{
public:
    using QLabel::QLabel;

    // The text shown and its hint: `texto` followed by `cola`.
    void PonerTexto(const QString& texto, const QString& cola = {});
    // What the label shows at its present width.
    QString TextoVisible() const;
    // `texto` as it shows in `ancho` pixels, its last `cola` characters whole.
    static QString Recortar(const QFontMetrics& medida, const QString& texto, qsizetype cola,
                            int ancho);

    QSize minimumSizeHint() const override;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* evento) override;

private:
    int anchoDe(const QString& texto) const;

    qsizetype cola_ = 0;
};
