/*
 * Draws the template in a QGraphicsScene whose unit is the millimetre, scaled to the screen at
 * 96/25.4 pixels per millimetre times the zoom; each band is a caption strip followed by a white
 * area that parents the graphics of its items. rebuild recreates the whole scene from the
 * DesignerDocument after every change, keeping bandAreas_ and items_ indexed like the model's
 * bands and items and trimming a selection that no longer exists. Mouse gestures (move, resize,
 * band height) only redraw live until the button is released, when finishGesture writes one change
 * to the document; arrow keys change it at once through setItem or setBand with merge keys. Field
 * drops are passed on through fieldDropped for the Designer to add.
 */
#include "DesignerCanvas.h"

#include "DesignerDataSets.h"

#include <QDropEvent>
#include <QFontMetricsF>
#include <QGraphicsRectItem>
#include <QGraphicsScene>
#include <QGraphicsSimpleTextItem>
#include <QImage>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyleOptionGraphicsItem>
#include <cmath>

namespace report {

namespace {

// Used both to draw the resize grip and as the tolerance for hitting it.
constexpr double HandleSize = 1.5; // millimetres
const QColor SelectionColor(0, 90, 200);

// The label a system value shows on the page; a value not listed gives an empty string.
QString systemValueName(SystemValue value)
{
    switch (value) {
    case SystemValue::Date:
        return QStringLiteral("Fecha");
    case SystemValue::Time:
        return QStringLiteral("Hora");
    case SystemValue::DateTime:
        return QStringLiteral("Fecha y hora");
    case SystemValue::PageNumber:
        return QStringLiteral("Página");
    case SystemValue::PageCount:
        return QStringLiteral("Total páginas");
    case SystemValue::PageOfPages:
        return QStringLiteral("Página n de m");
    case SystemValue::RecordNumber:
        return QStringLiteral("Registro");
    case SystemValue::RecordCount:
        return QStringLiteral("Total registros");
    case SystemValue::ReportTitle:
        return QStringLiteral("Título");
    }
    return {};
}

// What an item shows while it is designed.
QString designText(const Item& item)
{
    // Fields show as [field] or [dataSet.field], expressions in braces and system values in angle
    // brackets; lines, boxes and images show no text.
    switch (item.kind) {
    case Item::Kind::Text:
        return item.text;
    case Item::Kind::Field:
        return QLatin1Char('[') +
               (item.dataSet.isEmpty() ? item.field
                                       : item.dataSet + QLatin1Char('.') + item.field) +
               QLatin1Char(']');
    case Item::Kind::Expression:
        return QLatin1Char('{') + item.expression + QLatin1Char('}');
    case Item::Kind::System:
        return QLatin1Char('<') + systemValueName(item.systemValue) + QLatin1Char('>');
    default:
        return {};
    }
}

} // namespace

// One item drawn in its band, at its own size.
class DesignerItemGraphic : public QGraphicsItem
{
public:
    // The parent is a band area; rebuild moves the graphic afterwards, since setItem's position is
    // relative to the band while the area's coordinates are the scene's.
    DesignerItemGraphic(const Item& item, QGraphicsItem* parent) : QGraphicsItem(parent)
    {
        setItem(item);
    }

    void setItem(const Item& item)
    {
        // prepareGeometryChange must precede the size change because boundingRect depends on
        // size_.
        prepareGeometryChange();
        item_ = item;
        setPos(item.left, item.top);
        size_ = {item.width, item.height};
    }
    // While the mouse drags: shown at once, stored when the gesture ends.
    void setLiveRect(const QRectF& inScene)
    {
        prepareGeometryChange();
        setPos(inScene.topLeft());
        size_ = inScene.size();
    }
    void setSelected(bool on)
    {
        selected_ = on;
        update();
    }

    QRectF boundingRect() const override
    {
        // Half a millimetre on the left and top covers the outline's pen; HandleSize on the right
        // and bottom covers the grip centred on the corner.
        const double m = HandleSize;
        return QRectF(QPointF(0, 0), size_).adjusted(-0.5, -0.5, m, m);
    }

    void paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) override
    {
        const QRectF r(QPointF(0, 0), size_);
        painter->save();
        switch (item_.kind) {
        case Item::Kind::Line:
            // A line runs from the top-left to the bottom-right corner, so a height of 0 gives a
            // horizontal line.
            painter->setPen(QPen(item_.color, item_.penWidth));
            painter->drawLine(r.topLeft(), r.bottomRight());
            break;
        case Item::Kind::Box:
            painter->setPen(QPen(item_.color, item_.penWidth));
            // An invalid fill colour means an unfilled box.
            painter->setBrush(item_.fillColor.isValid() ? QBrush(item_.fillColor) : Qt::NoBrush);
            painter->drawRect(r);
            break;
        case Item::Kind::Image:
            paintImage(*painter, r);
            break;
        default:
            paintText(*painter, r);
            break;
        }
        // Boxes draw their own border; every other item gets a thin dotted outline so an empty one
        // is still visible.
        if (item_.kind != Item::Kind::Box) {
            QPen outline(QColor(170, 170, 170), 0, Qt::DotLine);
            painter->setPen(outline);
            painter->setBrush(Qt::NoBrush);
            painter->drawRect(r);
        }
        if (selected_) {
            painter->setPen(QPen(SelectionColor, 0));
            painter->setBrush(Qt::NoBrush);
            painter->drawRect(r);
            painter->setBrush(SelectionColor);
            // The grip is a HandleSize square centred on the bottom-right corner.
            painter->drawRect(QRectF(r.bottomRight() - QPointF(HandleSize / 2, HandleSize / 2),
                                     QSizeF(HandleSize, HandleSize)));
        }
        painter->restore();
    }

private:
    void paintText(QPainter& painter, const QRectF& r) const
    {
        // Fonts are laid out in tenths of a millimetre so that small sizes
        // keep their shapes, then drawn at the band's scale.
        constexpr double k = 10.0;
        painter.save();
        // Without a paint device 96 dpi is assumed.
        const int dpi = painter.device() ? painter.device()->logicalDpiY() : 96;
        QFont font(item_.font.family);
        font.setPointSizeF(std::max(0.1, item_.font.pointSize * 25.4 * k / dpi));
        font.setBold(item_.font.bold);
        font.setItalic(item_.font.italic);
        font.setUnderline(item_.font.underline);
        painter.setFont(font);
        // Fields, expressions and system values are drawn in dark blue, unlike fixed text, which
        // uses its own colour.
        painter.setPen(item_.kind == Item::Kind::Text ? item_.color : QColor(0, 0, 140));
        // Clipped to the item's rect so long text does not spill over neighbours.
        painter.setClipRect(r);
        painter.scale(1.0 / k, 1.0 / k);
        int flags = Qt::AlignTop;
        flags |= item_.alignment == Alignment::Center  ? Qt::AlignHCenter
                 : item_.alignment == Alignment::Right ? Qt::AlignRight
                                                       : Qt::AlignLeft;
        if (item_.wordWrap)
            flags |= Qt::TextWordWrap;
        // The target rect is multiplied by k to match the painter scaled by 1/k.
        painter.drawText(QRectF(r.topLeft() * k, r.size() * k), flags, designText(item_));
        painter.restore();
    }

    void paintImage(QPainter& painter, const QRectF& r) const
    {
        // The stored bytes are decoded at each paint; empty or undecodable bytes draw a grey cross
        // instead.
        const QImage image = QImage::fromData(item_.image);
        if (!image.isNull()) {
            painter.drawImage(r, image);
            return;
        }
        painter.setPen(QPen(QColor(150, 150, 150), 0));
        painter.drawLine(r.topLeft(), r.bottomRight());
        painter.drawLine(r.bottomLeft(), r.topRight());
    }

    Item item_;
    QSizeF size_;
    bool selected_ = false;
};

DesignerCanvas::DesignerCanvas(DesignerDocument& document, QWidget* parent)
    : QGraphicsView(parent), document_(document), scene_(new QGraphicsScene(this))
{
    setScene(scene_);
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    setBackgroundBrush(QColor(200, 200, 200));
    setRenderHint(QPainter::Antialiasing);
    setRenderHint(QPainter::TextAntialiasing);
    setFocusPolicy(Qt::StrongFocus);
    setAcceptDrops(true);
    viewport()->setAcceptDrops(true);
    // A scroll bar that came and went would change the width a fitted zoom
    // follows, and the zoom with it.
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // The zoom is set before the first rebuild so the view has its scale from the start.
    setZoom(1.0);
    // Every document change redraws the whole page.
    connect(&document_, &DesignerDocument::changed, this, &DesignerCanvas::rebuild);
    rebuild();
}

DesignerCanvas::~DesignerCanvas() = default;

void DesignerCanvas::setZoom(double zoom)
{
    // An explicit zoom turns fit-to-width off, so later resizes keep the chosen factor.
    fitWidth_ = false;
    applyZoom(zoom);
}

void DesignerCanvas::setFitWidth()
{
    fitWidth_ = true;
    fit();
}

void DesignerCanvas::fit()
{
    const double sceneWidth = scene_->sceneRect().width();
    const double pixels = viewport()->width();
    // The zoom is the viewport's width over the scene's width at zoom 1: a 194 mm scene is about
    // 733 pixels, so a 1100-pixel viewport gives about 1.5. Skipped while either width is zero.
    if (sceneWidth > 0 && pixels > 0)
        applyZoom(pixels / (sceneWidth * 96.0 / 25.4));
}

void DesignerCanvas::resizeEvent(QResizeEvent* event)
{
    QGraphicsView::resizeEvent(event);
    if (fitWidth_)
        fit();
}

void DesignerCanvas::applyZoom(double zoom)
{
    // Limited to 0.25 through 8, so a fitted zoom can also end up clamped.
    zoom_ = std::clamp(zoom, 0.25, 8.0);
    const double pixelsPerMm = 96.0 / 25.4 * zoom_;
    setTransform(QTransform::fromScale(pixelsPerMm, pixelsPerMm));
}

void DesignerCanvas::rebuild()
{
    // clear() deletes every graphic, so the pointers in bandAreas_ and items_ are dropped right
    // after.
    scene_->clear();
    bandAreas_.clear();
    items_.clear();
    const Template& model = document_.model();
    const double width = std::max(20.0, model.page.printableWidth());
    double y = 0;
    for (size_t i = 0; i < model.bands.size(); ++i) {
        const Band& band = model.bands[i];
        auto* caption =
            scene_->addRect(0, y, width, CaptionHeight, QPen(Qt::NoPen), QColor(225, 225, 235));
        QString title = DesignerDocument::kindName(band.kind);
        if (band.kind == Band::Kind::GroupHeader || band.kind == Band::Kind::GroupFooter)
            title += QStringLiteral(" %1").arg(band.group);
        if (!band.name.isEmpty())
            title += QStringLiteral(": ") + band.name;
        auto* label = new QGraphicsSimpleTextItem(title, caption);
        QFont font = label->font();
        font.setPointSizeF(9);
        label->setFont(font);
        // The caption's text keeps its screen size whatever the zoom.
        label->setFlag(QGraphicsItem::ItemIgnoresTransformations);
        // The label's parent caption sits at the origin, so this position is in scene coordinates.
        label->setPos(1, y + 0.5);
        y += CaptionHeight;
        auto* area =
            scene_->addRect(0, y, width, band.height, QPen(QColor(120, 120, 120), 0), Qt::white);
        // Tags the area with the index of its band in the model.
        area->setData(0, static_cast<int>(i));
        bandAreas_.push_back(area);
        std::vector<DesignerItemGraphic*> graphics;
        for (const Item& item : band.items) {
            auto* g = new DesignerItemGraphic(item, area);
            // Scene position: the band's top y plus the item's top, correcting the band-relative
            // position setItem gave it.
            g->setPos(item.left, y + item.top);
            graphics.push_back(g);
        }
        items_.push_back(std::move(graphics));
        // Each band is followed by a BandGap before the next caption.
        y += band.height + BandGap;
    }
    // A 2 mm margin around the page, and at least 20 mm of height for a template with no bands.
    scene_->setSceneRect(-2, -2, width + 4, std::max(y, 20.0) + 4);
    // Refitted here because the scene's width may have changed with the page.
    if (fitWidth_)
        fit();
    // A selection the change took away falls back to what holds it.
    DesignerSelection s = selection_;
    // An item that is gone leaves its band selected; a band that is gone leaves nothing selected.
    if (s.isItem() && !document_.item(s))
        s.item = -1;
    if (s.band >= 0 && !document_.band(s.band))
        s = {};
    // selectionChanged is emitted only when the trimmed selection differs.
    if (!(s == selection_)) {
        selection_ = s;
        emit selectionChanged(selection_);
    }
    updateHighlight();
}

void DesignerCanvas::updateHighlight()
{
    for (size_t b = 0; b < bandAreas_.size(); ++b) {
        // A band's outline is highlighted only when the band itself is selected, not an item in
        // it.
        const bool bandOn = selection_.isBand() && selection_.band == static_cast<int>(b);
        bandAreas_[b]->setPen(bandOn ? QPen(SelectionColor, 0.5) : QPen(QColor(120, 120, 120), 0));
        for (size_t i = 0; i < items_[b].size(); ++i)
            items_[b][i]->setSelected(selection_.band == static_cast<int>(b) &&
                                      selection_.item == static_cast<int>(i));
    }
}

void DesignerCanvas::setSelection(const DesignerSelection& selection)
{
    DesignerSelection s = selection;
    // A selection pointing at a missing item or band becomes the empty selection.
    if ((s.isItem() && !document_.item(s)) || (s.band >= 0 && !document_.band(s.band)))
        s = {};
    if (s == selection_)
        return;
    selection_ = s;
    updateHighlight();
    if (s.isItem())
        ensureVisible(itemRect(s), 10, 10);
    emit selectionChanged(selection_);
}

QRectF DesignerCanvas::bandRect(int band) const
{
    if (band < 0 || band >= static_cast<int>(bandAreas_.size()))
        return {};
    // The area's rect is in scene coordinates, so this is where the band lies on the page.
    return bandAreas_[static_cast<size_t>(band)]->rect();
}

QRectF DesignerCanvas::itemRect(const DesignerSelection& at) const
{
    const Item* item = document_.item(at);
    if (!item)
        return {};
    const QRectF band = bandRect(at.band);
    // Band-relative item coordinates shifted by the band's top-left give the item's rect in the
    // scene.
    return QRectF(band.left() + item->left, band.top() + item->top, item->width, item->height);
}

int DesignerCanvas::bandAt(const QPointF& p) const
{
    for (size_t b = 0; b < bandAreas_.size(); ++b) {
        // The gap below a band belongs to it: its bottom edge is a grip.
        const QRectF r = bandAreas_[b]->rect().adjusted(0, -CaptionHeight, 0, BandGap);
        if (r.contains(p))
            return static_cast<int>(b);
    }
    return -1;
}

DesignerSelection DesignerCanvas::itemAt(const QPointF& p) const
{
    // The selected item first (a resize grip overhangs it), then the topmost.
    if (selection_.isItem() &&
        hitRect(itemRect(selection_)).adjusted(0, 0, HandleSize / 2, HandleSize / 2).contains(p))
        return selection_;
    // Searched backwards: later bands and later items in a band are drawn over earlier ones, so
    // the last hit is the topmost.
    for (int b = static_cast<int>(items_.size()) - 1; b >= 0; --b)
        for (int i = static_cast<int>(items_[static_cast<size_t>(b)].size()) - 1; i >= 0; --i)
            if (hitRect(itemRect({b, i})).contains(p))
                return {b, i};
    return {};
}

QPointF DesignerCanvas::keepInside(double left, double top, const Item& item, int band) const
{
    // Inside its band, where it prints: an item pushed past an edge stops
    // there (one larger than the band stays at its top left corner).
    const Band* b = document_.band(band);
    const double width = std::max(20.0, document_.model().page.printableWidth());
    const double height = b ? b->height : 0.0;
    // With width 190 and a 40-wide item, left is held to 0 through 150; an item wider or taller
    // than the band is held at 0.
    left = std::clamp(left, 0.0, std::max(0.0, width - item.width));
    top = std::clamp(top, 0.0, std::max(0.0, height - item.height));
    // Positions are rounded to hundredths of a millimetre.
    return {std::round(left * 100) / 100, std::round(top * 100) / 100};
}

QRectF DesignerCanvas::hitRect(const QRectF& r)
{
    // A line lies along one edge of its rect: give it some thickness.
    QRectF hit = r.normalized();
    // A rect thinner than 1 mm is widened by half a millimetre on each side, so a line is easy to
    // hit.
    if (hit.width() < 1.0)
        hit.adjust(-0.5, 0, 0.5, 0);
    if (hit.height() < 1.0)
        hit.adjust(0, -0.5, 0, 0.5);
    return hit;
}

double DesignerCanvas::minimumSize(const Item& item)
{
    // A line may shrink to zero width or height; every other item stays at least MinimumSize.
    return item.kind == Item::Kind::Line ? 0.0 : MinimumSize;
}

double DesignerCanvas::snap(double value)
{
    // Rounds to the nearest multiple of Grid.
    return std::round(value / Grid) * Grid;
}

void DesignerCanvas::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QGraphicsView::mousePressEvent(event);
        return;
    }
    // The canvas takes focus so the arrow keys that follow reach its keyPressEvent.
    setFocus(Qt::MouseFocusReason);
    const QPointF p = mapToScene(event->position().toPoint());
    pressPoint_ = p;
    gesture_ = Gesture::None;
    const DesignerSelection hit = itemAt(p);
    if (hit.isItem()) {
        setSelection(hit);
        pressRect_ = itemRect(hit);
        const QPointF corner = pressRect_.bottomRight();
        // A press within HandleSize of the bottom-right corner on both axes starts a resize;
        // anywhere else on the item starts a move.
        const bool onGrip = std::abs(p.x() - corner.x()) <= HandleSize &&
                            std::abs(p.y() - corner.y()) <= HandleSize;
        gesture_ = onGrip ? Gesture::Resize : Gesture::Move;
        return;
    }
    const int band = bandAt(p);
    if (band < 0) {
        setSelection({});
        return;
    }
    setSelection({band, -1});
    pressRect_ = bandRect(band);
    // A press within 1 mm of a band's bottom starts a height drag; bandAt includes the gap below,
    // so a point just under the edge also counts.
    if (std::abs(p.y() - pressRect_.bottom()) <= 1.0)
        gesture_ = Gesture::BandHeight;
}

void DesignerCanvas::mouseMoveEvent(QMouseEvent* event)
{
    const QPointF p = mapToScene(event->position().toPoint());
    const QPointF d = p - pressPoint_;
    // The document may change during a drag (an undo by shortcut); a gesture whose item or band is
    // gone is dropped.
    if ((gesture_ == Gesture::Move || gesture_ == Gesture::Resize) && !document_.item(selection_))
        gesture_ = Gesture::None;
    if (gesture_ == Gesture::BandHeight && !document_.band(selection_.band))
        gesture_ = Gesture::None;
    if (gesture_ == Gesture::Move || gesture_ == Gesture::Resize) {
        QRectF r = pressRect_;
        // The drag distance is snapped, not the position, so an item off the grid keeps its
        // offset.
        if (gesture_ == Gesture::Move)
            r.translate(snap(d.x()), snap(d.y()));
        else {
            const double least = minimumSize(*document_.item(selection_));
            // Size grows from the rect at the press by the snapped drag, never below the item's
            // minimum.
            r.setSize({std::max(least, snap(r.width() + d.x())),
                       std::max(least, snap(r.height() + d.y()))});
        }
        DesignerItemGraphic* g =
            items_[static_cast<size_t>(selection_.band)][static_cast<size_t>(selection_.item)];
        // Only the graphic moves; the document is written once, on release.
        g->setLiveRect(r);
        return;
    }
    if (gesture_ == Gesture::BandHeight) {
        QGraphicsRectItem* area = bandAreas_[static_cast<size_t>(selection_.band)];
        QRectF r = pressRect_;
        // The band area shows its new height live; the items and bands below stay where they were
        // until release.
        r.setHeight(std::max(MinimumSize, snap(r.height() + d.y())));
        area->setRect(r);
        return;
    }
    // Over a grip the cursor says what a drag would do.
    const DesignerSelection hit = itemAt(p);
    Qt::CursorShape shape = Qt::ArrowCursor;
    if (hit.isItem()) {
        const QPointF corner = itemRect(hit).bottomRight();
        shape =
            std::abs(p.x() - corner.x()) <= HandleSize && std::abs(p.y() - corner.y()) <= HandleSize
                ? Qt::SizeFDiagCursor
                : Qt::SizeAllCursor;
    } else {
        const int band = bandAt(p);
        if (band >= 0 && std::abs(p.y() - bandRect(band).bottom()) <= 1.0)
            shape = Qt::SizeVerCursor;
    }
    viewport()->setCursor(shape);
    QGraphicsView::mouseMoveEvent(event);
}

void DesignerCanvas::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && gesture_ != Gesture::None) {
        // Only a left release that ends a gesture is handled here; others go to the view.
        finishGesture(mapToScene(event->position().toPoint()));
        return;
    }
    QGraphicsView::mouseReleaseEvent(event);
}

void DesignerCanvas::finishGesture(const QPointF& p)
{
    // gesture_ is cleared first so every early return below leaves no gesture running.
    const Gesture gesture = gesture_;
    gesture_ = Gesture::None;
    const QPointF d = p - pressPoint_;
    const DesignerSelection at = selection_;
    if (gesture == Gesture::BandHeight) {
        const Band* band = document_.band(at.band);
        if (!band)
            return;
        Band changed = *band;
        changed.height = std::max(MinimumSize, snap(pressRect_.height() + d.y()));
        // One undo step for the whole drag; rebuild then redraws from the model, replacing the
        // live rect the drag left.
        document_.setBand(at.band, changed, QStringLiteral("Altura de banda"));
        rebuild();
        return;
    }
    const Item* item = document_.item(at);
    if (!item)
        return;
    if (gesture == Gesture::Resize) {
        Item changed = *item;
        changed.width = std::max(minimumSize(*item), snap(pressRect_.width() + d.x()));
        changed.height = std::max(minimumSize(*item), snap(pressRect_.height() + d.y()));
        document_.setItem(at, changed, QStringLiteral("Cambiar tamaño"));
        rebuild();
        return;
    }
    // A click without movement changes nothing and adds no undo step.
    if (d.isNull()) {
        return;
    }
    // Dropped where another band lies: the item goes into that band.
    const QRectF moved = pressRect_.translated(snap(d.x()), snap(d.y()));
    // The band under the release point receives the item; released outside every band, it stays in
    // its own.
    int target = bandAt(p);
    if (target < 0)
        target = at.band;
    const QRectF area = bandRect(target);
    // The moved rect is made relative to the target band, snapped and then kept inside it.
    const QPointF place =
        keepInside(snap(moved.left() - area.left()), snap(moved.top() - area.top()), *item, target);
    const double left = place.x();
    const double top = place.y();
    // The document returns the item's new band and index, which differ when it changed band.
    const DesignerSelection now = document_.moveItemToBand(at, target, left, top);
    rebuild();
    // Set after rebuild, which may already have trimmed the selection to the band.
    setSelection(now);
}

void DesignerCanvas::nudge(double dx, double dy, double dw, double dh)
{
    const Item* item = document_.item(selection_);
    if (!item)
        return;
    Item changed = *item;
    // The position is kept inside the band using the item's current size; the size change is
    // applied after it.
    const QPointF place = keepInside(changed.left + dx, changed.top + dy, changed, selection_.band);
    changed.left = place.x();
    changed.top = place.y();
    changed.width = std::max(minimumSize(*item), changed.width + dw);
    changed.height = std::max(minimumSize(*item), changed.height + dh);
    const bool resize = dw != 0 || dh != 0;
    // The merge key differs for moves (1), resizes (2) and band heights (3), each tied to the
    // selection, for the document to build the undo command from.
    document_.setItem(selection_, changed,
                      resize ? QStringLiteral("Cambiar tamaño") : QStringLiteral("Mover elemento"),
                      DesignerDocument::mergeKeyFor(resize ? 2 : 1, selection_));
}

void DesignerCanvas::keyPressEvent(QKeyEvent* event)
{
    const bool shift = event->modifiers() & Qt::ShiftModifier;
    // Arrows step 1 mm, or 0.1 mm with Ctrl held.
    const double step = (event->modifiers() & Qt::ControlModifier) ? 0.1 : 1.0;
    double dx = 0, dy = 0;
    switch (event->key()) {
    case Qt::Key_Left:
        dx = -step;
        break;
    case Qt::Key_Right:
        dx = step;
        break;
    case Qt::Key_Up:
        dy = -step;
        break;
    case Qt::Key_Down:
        dy = step;
        break;
    case Qt::Key_Delete:
        // Delete removes only a selected item here; a selected band goes to the view's default
        // handling.
        if (selection_.isItem()) {
            document_.removeItem(selection_);
            event->accept();
            return;
        }
        QGraphicsView::keyPressEvent(event);
        return;
    default:
        QGraphicsView::keyPressEvent(event);
        return;
    }
    event->accept();
    // Shift with Up or Down on a selected band changes its height, never below MinimumSize;
    // setSelection only keeps valid bands, so the band exists.
    if (selection_.isBand() && shift && dy != 0) {
        Band changed = *document_.band(selection_.band);
        changed.height = std::max(MinimumSize, changed.height + dy);
        document_.setBand(selection_.band, changed, QStringLiteral("Altura de banda"),
                          DesignerDocument::mergeKeyFor(3, selection_));
        return;
    }
    // Shift with an arrow resizes the selected item, a plain arrow moves it; with no item selected
    // nudge does nothing.
    if (shift)
        nudge(0, 0, dx, dy);
    else
        nudge(dx, dy, 0, 0);
}

void DesignerCanvas::dragEnterEvent(QDragEnterEvent* event)
{
    // Only drags carrying a designer field are accepted.
    if (event->mimeData()->hasFormat(DesignerFieldMimeType))
        event->acceptProposedAction();
    else
        event->ignore();
}

void DesignerCanvas::dragMoveEvent(QDragMoveEvent* event)
{
    const QPointF p = mapToScene(event->position().toPoint());
    // The drag is accepted only over a band, so the cursor shows where a drop would be refused.
    if (event->mimeData()->hasFormat(DesignerFieldMimeType) && bandAt(p) >= 0)
        event->acceptProposedAction();
    else
        event->ignore();
}

void DesignerCanvas::dropEvent(QDropEvent* event)
{
    QString dataSet;
    QString field;
    const QPointF p = mapToScene(event->position().toPoint());
    const int band = bandAt(p);
    // A drop outside every band, or data that does not decode into a data set and a field, is
    // refused.
    if (band < 0 ||
        !decodeDesignerField(event->mimeData()->data(DesignerFieldMimeType), dataSet, field)) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    const QRectF area = bandRect(band);
    // The drop point is made relative to the band, snapped and kept non-negative; the Designer's
    // addFieldAt then keeps the item inside the band.
    emit fieldDropped(
        dataSet, field, band,
        {std::max(0.0, snap(p.x() - area.left())), std::max(0.0, snap(p.y() - area.top()))});
}

} // namespace report
