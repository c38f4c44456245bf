#pragma once

#include "Template.h"

#include <QObject>
#include <QString>
#include <QUndoStack>

namespace report {

// What the designer has selected: the report itself, a band or an item.
struct DesignerSelection
{
    int band = -1; // -1: the report
    int item = -1; // -1: the band itself
    bool isReport() const { return band < 0; }
    bool isBand() const { return band >= 0 && item < 0; }
    bool isItem() const { return band >= 0 && item >= 0; }
    bool operator==(const DesignerSelection&) const = default;
};

// The template under design and its undo history. Every change goes through
// change(), which records the template before and after as one undoable step,
// so undo gives back exactly what was there (images are shared, not copied).
class DesignerDocument : public QObject
{
    Q_OBJECT

public:
    explicit DesignerDocument(QObject* parent = nullptr);

    const Template& model() const { return model_; }
    QUndoStack& undoStack() { return undo_; }
    bool isModified() const { return !undo_.isClean(); }

    // A new template to design, with no history.
    void reset(const Template& report);
    // Marks what is there now as saved.
    void markSaved() { undo_.setClean(); }

    // Records one step; nothing when `after` equals the template. Steps of the
    // same nonzero `mergeKey` in a row become one (keyboard nudges, typing).
    void change(const Template& after, const QString& text, int mergeKey = 0);

    // The edits the designer's controls make.
    DesignerSelection addBand(Band::Kind kind);
    void removeBand(int band);
    void moveBand(int band, int delta);
    DesignerSelection addItem(int band, const Item& item);
    void removeItem(const DesignerSelection& at);
    void setItem(const DesignerSelection& at, const Item& value, const QString& text,
                 int mergeKey = 0);
    // Moves an item into another band at a position of that band.
    DesignerSelection moveItemToBand(const DesignerSelection& at, int band, double left,
                                     double top);
    void setBand(int band, const Band& value, const QString& text, int mergeKey = 0);
    // Items print in their band's order, the last one over the others.
    DesignerSelection bringToFront(const DesignerSelection& at);
    DesignerSelection sendToBack(const DesignerSelection& at);

    const Band* band(int index) const;
    const Item* item(const DesignerSelection& at) const;

    // The bands' usual order on a page; a new band goes in its place.
    static int kindOrder(Band::Kind kind);
    static QString kindName(Band::Kind kind);
    static QString kindName(Item::Kind kind);

    // Keys for mergeKey that keep one target's steps apart from another's.
    static int mergeKeyFor(int what, const DesignerSelection& at);

signals:
    // After any change, undo and redo included.
    void changed();

private:
    friend class DesignerStep;
    void setModel(const Template& model);

    Template model_;
    QUndoStack undo_;
};

} // namespace report
