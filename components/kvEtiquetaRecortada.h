#pragma once

#include <QLabel>

// A one-line label that never widens its window: a text longer than the
// label is elided at its end, and the whole text is in its hint.
class TkvEtiquetaRecortada : public QLabel
{
public:
    using QLabel::QLabel;

    // The text shown and its hint.
    void PonerTexto(const QString& texto);

    QSize minimumSizeHint() const override;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* evento) override;
};
