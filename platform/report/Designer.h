#pragma once

#include "DesignerDocument.h"
#include "Template.h"

#include <QByteArray>
#include <QDialog>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

class QComboBox;
class QListWidget;
class QUndoStack;

namespace report {

class DesignerCanvas;
class DesignerDataSets;
class DesignerProperties;
class Engine;

// What the designer asks the user. The program answers through its own
// presenter; tests answer from a script. Without one, Qt's dialogs ask.
class DesignerQuestions
{
public:
    enum class SaveAnswer
    {
        Save,
        Discard,
        Cancel
    };
    virtual ~DesignerQuestions() = default;
    // Closing with changes that were not saved.
    virtual SaveAnswer askSaveChanges(QWidget* parent);
    // An image file for an image item; empty when none was chosen.
    virtual QString chooseImageFile(QWidget* parent);
    virtual void showError(QWidget* parent, const QString& text);
};

// The template designer: the band list, the page with its items, the
// properties of what is selected, and the data sets with their fields. Every
// change can be undone; "Guardar" writes the template's bytes and hands them
// to the saver (the blob of the template's row).
class Designer : public QDialog
{
    Q_OBJECT

public:
    explicit Designer(QWidget* parent = nullptr);
    ~Designer() override;

    // The bytes to design. Empty bytes start a new template (page header,
    // detail, page footer); bytes that are not a template of ours, or that are
    // damaged, throw TemplateError and leave the designer as it was.
    void load(const QByteArray& bytes);
    void setTemplate(const Template& report);
    const Template& currentTemplate() const;

    void setSaver(std::function<void(const QByteArray&)> saver) { saver_ = std::move(saver); }
    // The program's data sets and the connection the field lists come from;
    // it must outlive the designer. Without one, the select lists are read.
    void setEngine(Engine* engine);
    // Program data sets offered without an engine that holds them.
    void setProgramDataSets(const QStringList& names);
    // Not owned; nullptr gives Qt's own dialogs.
    void setQuestions(DesignerQuestions* questions) { questions_ = questions; }

    // Applies what is typed, writes the bytes, hands them to the saver and
    // marks the design saved. Returns the bytes. Throws what the writer or the
    // saver throws; the design then stays unsaved.
    QByteArray save();
    bool isModified() const;
    // What is shown counts as not saved until the next save, although no
    // change was made: a template just brought in from a file.
    void markUnsaved();
    // True once a save succeeded.
    bool wasSaved() const { return saved_; }

    // Adds an item to the selected band (the detail band, or the first one,
    // when none is selected) and selects it.
    DesignerSelection addItem(Item::Kind kind);
    DesignerSelection addField(const QString& dataSet, const QString& field);
    // A field item at a place of a band, kept inside the band.
    DesignerSelection addFieldAt(const QString& dataSet, const QString& field, int band,
                                 const QPointF& at);
    DesignerSelection addBand(Band::Kind kind);
    // Removes the selected item, or the selected band with its items.
    void removeSelected();
    // The selected item kept aside, and put into the selected band (the
    // band it came from when none is) a little below and to the right.
    void copySelected();
    DesignerSelection paste();
    bool canPaste() const { return copied_.has_value(); }
    void bringSelectedToFront();
    void sendSelectedToBack();

    DesignerDocument& document() { return document_; }
    QUndoStack& undoStack();
    DesignerCanvas& canvas() { return *canvas_; }
    DesignerProperties& properties() { return *properties_; }
    DesignerDataSets& dataSets() { return *dataSets_; }
    QListWidget& bandList() { return *bands_; }

    // The fields of a data set of the template under design.
    QStringList fieldNames(const QString& dataSet) const;

    // The empty template a new design starts from.
    static Template newTemplate();

protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

public slots:
    void reject() override;

private:
    void buildLayout();
    void selectionChanged(const DesignerSelection& selection);
    void refreshBands();
    void namesChanged();
    // Runs a user's action; an error is shown, never thrown into Qt.
    void guard(const std::function<void()>& action);
    bool mayClose();
    int targetBand() const;
    int bandForNewItem();
    Item newItem(Item::Kind kind, int band) const;
    Item newField(const QString& dataSet, const QString& field, int band) const;
    DesignerQuestions& questions();

    DesignerDocument document_;
    DesignerCanvas* canvas_ = nullptr;
    DesignerProperties* properties_ = nullptr;
    DesignerDataSets* dataSets_ = nullptr;
    QListWidget* bands_ = nullptr;
    QComboBox* zoom_ = nullptr;
    Engine* engine_ = nullptr;
    QStringList programDataSets_;
    std::function<void(const QByteArray&)> saver_;
    DesignerQuestions* questions_ = nullptr;
    DesignerQuestions qtQuestions_;
    bool saved_ = false;
    std::optional<Item> copied_;
    int copiedFrom_ = -1;
    bool updatingBands_ = false;
};

// Designs `bytes` in a modal designer with `caption`; each "Guardar" hands the
// new bytes to `saver`. False, with nothing shown, when the bytes are not a
// template this designer can open: the caller says so in its own words.
// `engine` and `questions` may be null.
bool designTemplate(QWidget* parent, const QString& caption, const QByteArray& bytes,
                    const std::function<void(const QByteArray&)>& saver, Engine* engine = nullptr,
                    DesignerQuestions* questions = nullptr);

} // namespace report
