#pragma once

#include "DesignerDocument.h"

#include <QGraphicsView>
#include <QPointF>
#include <QRectF>
#include <vector>

class QGraphicsRectItem;
class QGraphicsScene;

namespace report {

class DesignerItemGraphic;

// The page under design: the bands one under another at the printable width,
// each with a caption strip above it, and their items. Lengths are
// millimetres in the scene. The mouse selects, moves and resizes an item (its
// bottom right corner) or a band's height (its bottom edge); the keyboard
// moves the selected item (arrows; with Ctrl in tenths), resizes it (Shift and
// arrows) and deletes it. Each finished gesture is one undoable step.
class DesignerCanvas : public QGraphicsView
{
    Q_OBJECT

public:
    static constexpr double CaptionHeight = 5.0; // millimetres
    static constexpr double BandGap = 1.0;
    static constexpr double Grid = 0.5; // where the mouse puts things
    static constexpr double MinimumSize = 1.0;

    explicit DesignerCanvas(DesignerDocument& document, QWidget* parent = nullptr);
    ~DesignerCanvas() override;

    DesignerSelection selection() const { return selection_; }
    void setSelection(const DesignerSelection& selection);

    // 1.0 shows a millimetre as it measures on a 96 dpi screen.
    void setZoom(double zoom);
    double zoom() const { return zoom_; }
    // The zoom follows the view's width so that the whole band width shows.
    void setFitWidth();

    // Where things lie in the scene, for the mouse and for tests.
    QRectF bandRect(int band) const;
    QRectF itemRect(const DesignerSelection& at) const;
    // The band whose caption or area holds `scenePoint`; -1 for none.
    int bandAt(const QPointF& scenePoint) const;

signals:
    void selectionChanged(const DesignerSelection& selection);
    // A field of the field list dropped on a band, at a place of that band.
    void fieldDropped(const QString& dataSet, const QString& field, int band, const QPointF& at);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    enum class Gesture
    {
        None,
        Move,
        Resize,
        BandHeight
    };

    void rebuild();
    void updateHighlight();
    DesignerSelection itemAt(const QPointF& scenePoint) const;
    void finishGesture(const QPointF& scenePoint);
    void nudge(double dx, double dy, double dw, double dh);
    static double snap(double value);
    static QRectF hitRect(const QRectF& itemRect);
    QPointF keepInside(double left, double top, const Item& item, int band) const;
    static double minimumSize(const Item& item);

    DesignerDocument& document_;
    QGraphicsScene* scene_;
    DesignerSelection selection_;
    double zoom_ = 1.0;
    bool fitWidth_ = false;
    void applyZoom(double zoom);
    void fit();
    std::vector<QGraphicsRectItem*> bandAreas_;
    std::vector<std::vector<DesignerItemGraphic*>> items_;

    Gesture gesture_ = Gesture::None;
    QPointF pressPoint_;
    QRectF pressRect_; // the item's or band's rect in the scene when pressed
};

} // namespace report
