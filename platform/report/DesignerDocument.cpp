/*
 * Keeps the template being designed and its undo history. Each edit copies the current template,
 * changes the copy and hands it to change(), which pushes a DesignerStep holding the whole
 * template before and after. QUndoStack::push runs the step's redo, and that call installs the new
 * template and emits changed(); undo puts the earlier copy back the same way. Steps that share a
 * nonzero merge key fold into one, so a run of nudges or keystrokes undoes at once. The band and
 * item lookups return null for indices out of range, and every edit checks them first, so an edit
 * on a stale selection does nothing.
 */
#include "DesignerDocument.h"

#include <QUndoCommand>
#include <algorithm>

namespace report {

// One undoable step: the whole template before and after it.
class DesignerStep : public QUndoCommand
{
public:
    DesignerStep(DesignerDocument& document, Template before, Template after, const QString& text,
                 int mergeKey)
        : QUndoCommand(text), document_(document), before_(std::move(before)),
          after_(std::move(after)), mergeKey_(mergeKey)
    {
    }

    // QUndoStack::push calls redo once, so this is also how a new step first takes effect; apart
    // from reset(), the shown code sets the model only here and in undo().
    void redo() override { document_.setModel(after_); }
    void undo() override { document_.setModel(before_); }
    // QUndoStack never tries to merge a command whose id is -1, so key 0 maps to -1 and those
    // steps always stay separate.
    int id() const override { return mergeKey_ == 0 ? -1 : mergeKey_; }
    bool mergeWith(const QUndoCommand* other) override
    {
        if (other->id() != id())
            return false;
        // Keeps this step's before_ and takes the newer after_, so undoing the merged step goes
        // back past the whole run in one move.
        after_ = static_cast<const DesignerStep*>(other)->after_;
        return true;
    }

private:
    DesignerDocument& document_;
    Template before_;
    Template after_;
    int mergeKey_;
};

DesignerDocument::DesignerDocument(QObject* parent) : QObject(parent) {}

void DesignerDocument::reset(const Template& report)
{
    // Clearing first drops the steps that hold the old template and leaves the stack clean;
    // setModel then bypasses the stack, so loading a template is not itself an undoable step.
    undo_.clear();
    setModel(report);
}

void DesignerDocument::setModel(const Template& model)
{
    model_ = model;
    emit changed();
}

void DesignerDocument::change(const Template& after, const QString& text, int mergeKey)
{
    // An identical template records nothing, so a control that writes back the value it already
    // shows adds no step and does not join a merge run.
    if (after == model_)
        return;
    // model_ is still the old template here; push runs the step's redo, which installs `after` and
    // emits changed(), and then may merge the step into the previous one with the same key.
    undo_.push(new DesignerStep(*this, model_, after, text, mergeKey));
}

const Band* DesignerDocument::band(int index) const
{
    // Out of range, negative ones included, gives null, which the edits below use as their
    // precondition check.
    if (index < 0 || index >= static_cast<int>(model_.bands.size()))
        return nullptr;
    return &model_.bands[static_cast<size_t>(index)];
}

const Item* DesignerDocument::item(const DesignerSelection& at) const
{
    const Band* b = band(at.band);
    if (!b || at.item < 0 || at.item >= static_cast<int>(b->items.size()))
        return nullptr;
    return &b->items[static_cast<size_t>(at.item)];
}

int DesignerDocument::kindOrder(Band::Kind kind)
{
    switch (kind) {
    case Band::Kind::PageHeader:
        return 0;
    case Band::Kind::Title:
        return 1;
    case Band::Kind::ColumnHeader:
        return 2;
    case Band::Kind::GroupHeader:
        return 3;
    case Band::Kind::Detail:
        return 4;
    case Band::Kind::GroupFooter:
        return 5;
    case Band::Kind::Summary:
        return 6;
    case Band::Kind::PageFooter:
        return 7;
    }
    // A value outside the listed kinds is placed where a detail band would go.
    return 4;
}

QString DesignerDocument::kindName(Band::Kind kind)
{
    switch (kind) {
    case Band::Kind::PageHeader:
        return QStringLiteral("Cabecera de página");
    case Band::Kind::Title:
        return QStringLiteral("Título");
    case Band::Kind::ColumnHeader:
        return QStringLiteral("Cabecera de columnas");
    case Band::Kind::GroupHeader:
        return QStringLiteral("Cabecera de grupo");
    case Band::Kind::Detail:
        return QStringLiteral("Detalle");
    case Band::Kind::GroupFooter:
        return QStringLiteral("Pie de grupo");
    case Band::Kind::Summary:
        return QStringLiteral("Resumen");
    case Band::Kind::PageFooter:
        return QStringLiteral("Pie de página");
    }
    return {};
}

QString DesignerDocument::kindName(Item::Kind kind)
{
    switch (kind) {
    case Item::Kind::Text:
        return QStringLiteral("Texto");
    case Item::Kind::Field:
        return QStringLiteral("Campo");
    case Item::Kind::Expression:
        return QStringLiteral("Expresión");
    case Item::Kind::System:
        return QStringLiteral("Valor del sistema");
    case Item::Kind::Line:
        return QStringLiteral("Línea");
    case Item::Kind::Box:
        return QStringLiteral("Recuadro");
    case Item::Kind::Image:
        return QStringLiteral("Imagen");
    }
    return {};
}

// The +1 on band and item turns -1 into 0, and the leading 1 keeps every key nonzero, since 0
// means no merging. Example: what 14 on the report {-1,-1} gives 1+14 = 15; what 12 on band 2,
// item 3 gives 1+12+3*256+4*1048576 = 4195085. The masks wrap, so bands above 4094 or items above
// 1022 share keys with lower ones; the largest result is 2^30, which fits in an int.
int DesignerDocument::mergeKeyFor(int what, const DesignerSelection& at)
{
    // Small positive numbers: what, band and item each in a few bits.
    return 1 + (what & 0xff) + ((at.band + 1) & 0xfff) * 0x100 + ((at.item + 1) & 0x3ff) * 0x100000;
}

DesignerSelection DesignerDocument::addBand(Band::Kind kind)
{
    Template after = model_;
    Band band;
    band.kind = kind;
    band.height = kind == Band::Kind::Detail ? 6.0 : 10.0;
    // Group bands are numbered by how many of the same kind already exist, so the first group
    // header gets 0 and the second gets 1.
    if (kind == Band::Kind::GroupHeader || kind == Band::Kind::GroupFooter) {
        int groups = 0;
        for (const Band& b : after.bands)
            if (b.kind == kind)
                ++groups;
        band.group = groups;
    }
    // After the last band that goes before it, so headers stay above details.
    auto at = std::find_if(after.bands.begin(), after.bands.end(), [&](const Band& b) {
        const int order = kindOrder(b.kind);
        // Group headers nest outside in, group footers inside out.
        if (kind == Band::Kind::GroupFooter && b.kind == Band::Kind::GroupFooter)
            return true;
        return order > kindOrder(kind);
    });
    const int index = static_cast<int>(at - after.bands.begin());
    after.bands.insert(at, band);
    change(after, QStringLiteral("Añadir banda"));
    return {index, -1};
}

void DesignerDocument::removeBand(int index)
{
    if (!band(index))
        return;
    Template after = model_;
    after.bands.erase(after.bands.begin() + index);
    change(after, QStringLiteral("Quitar banda"));
}

void DesignerDocument::moveBand(int index, int delta)
{
    const int to = index + delta;
    // Both ends must exist, so moving past the first or last band is ignored; the swap does not
    // check whether kindOrder still holds.
    if (!band(index) || !band(to))
        return;
    Template after = model_;
    std::swap(after.bands[static_cast<size_t>(index)], after.bands[static_cast<size_t>(to)]);
    change(after, QStringLiteral("Mover banda"));
}

DesignerSelection DesignerDocument::addItem(int bandIndex, const Item& value)
{
    if (!band(bandIndex))
        return {};
    Template after = model_;
    auto& items = after.bands[static_cast<size_t>(bandIndex)].items;
    items.push_back(value);
    change(after, QStringLiteral("Añadir ") + kindName(value.kind).toLower());
    // The new item is the last one of its band, so it prints over the others.
    return {bandIndex, static_cast<int>(items.size()) - 1};
}

void DesignerDocument::removeItem(const DesignerSelection& at)
{
    if (!item(at))
        return;
    Template after = model_;
    auto& items = after.bands[static_cast<size_t>(at.band)].items;
    items.erase(items.begin() + at.item);
    change(after, QStringLiteral("Quitar elemento"));
}

void DesignerDocument::setItem(const DesignerSelection& at, const Item& value, const QString& text,
                               int mergeKey)
{
    if (!item(at))
        return;
    Template after = model_;
    after.bands[static_cast<size_t>(at.band)].items[static_cast<size_t>(at.item)] = value;
    change(after, text, mergeKey);
}

DesignerSelection DesignerDocument::moveItemToBand(const DesignerSelection& at, int bandIndex,
                                                   double left, double top)
{
    const Item* current = item(at);
    if (!current || !band(bandIndex))
        return at;
    Item moved = *current;
    moved.left = left;
    moved.top = top;
    // A move within the same band goes through setItem with no merge key, so each drop is its own
    // step.
    if (bandIndex == at.band) {
        setItem(at, moved, QStringLiteral("Mover elemento"));
        return at;
    }
    Template after = model_;
    auto& from = after.bands[static_cast<size_t>(at.band)].items;
    // The source and target are different bands here, so erasing from the source does not shift
    // the index the item gets in the target.
    from.erase(from.begin() + at.item);
    auto& to = after.bands[static_cast<size_t>(bandIndex)].items;
    to.push_back(moved);
    change(after, QStringLiteral("Mover elemento"));
    return {bandIndex, static_cast<int>(to.size()) - 1};
}

void DesignerDocument::setBand(int index, const Band& value, const QString& text, int mergeKey)
{
    if (!band(index))
        return;
    Template after = model_;
    after.bands[static_cast<size_t>(index)] = value;
    change(after, text, mergeKey);
}

// Reordering changes the item's index, so the new selection is returned for the caller to follow.
DesignerSelection DesignerDocument::bringToFront(const DesignerSelection& at)
{
    const Item* current = item(at);
    if (!current)
        return at;
    Template after = model_;
    auto& items = after.bands[static_cast<size_t>(at.band)].items;
    const Item moved = *current;
    items.erase(items.begin() + at.item);
    items.push_back(moved);
    change(after, QStringLiteral("Traer al frente"));
    return {at.band, static_cast<int>(items.size()) - 1};
}

DesignerSelection DesignerDocument::sendToBack(const DesignerSelection& at)
{
    const Item* current = item(at);
    if (!current)
        return at;
    Template after = model_;
    auto& items = after.bands[static_cast<size_t>(at.band)].items;
    const Item moved = *current;
    items.erase(items.begin() + at.item);
    items.insert(items.begin(), moved);
    change(after, QStringLiteral("Enviar al fondo"));
    return {at.band, 0};
}

} // namespace report
