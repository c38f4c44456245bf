/*
 * Builds the template designer dialog: a toolbar, a band list, the DesignerCanvas page and a
 * tabbed side with properties and data sets, all editing one DesignerDocument whose undo stack
 * tracks every change. Toolbar, button and drop actions run through guard, so a thrown Error
 * becomes a message from questions() instead of escaping into Qt's event loop. Document changes
 * rebuild the band list; canvas selection changes feed the properties panel and the band list,
 * with updatingBands_ stopping the list from echoing a selection back to the canvas. Closing asks
 * to save when the design is modified, and the dialog's result is Accepted only once a save
 * succeeded. designTemplate wraps load, setup and the modal exec.
 */
#include "Designer.h"

#include "DesignerCanvas.h"
#include "DesignerDataSets.h"
#include "DesignerFields.h"
#include "DesignerProperties.h"
#include "Engine.h"
#include "TemplateFile.h"

#include <QAction>
#include <QCloseEvent>
#include <QComboBox>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollArea>
#include <QSplitter>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>
#include <QUndoStack>
#include <QVBoxLayout>
#include <screen/ScreenFit.h>

namespace report {

DesignerQuestions::SaveAnswer DesignerQuestions::askSaveChanges(QWidget* parent)
{
    // Save is the default button; any answer other than Save or Discard, Cancel included, is
    // reported as Cancel.
    const auto answer = QMessageBox::question(
        parent, QStringLiteral("Aviso"), QStringLiteral("¿ Desea guardar los cambios del diseño ?"),
        QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel, QMessageBox::Save);
    if (answer == QMessageBox::Save)
        return SaveAnswer::Save;
    return answer == QMessageBox::Discard ? SaveAnswer::Discard : SaveAnswer::Cancel;
}

QString DesignerQuestions::chooseImageFile(QWidget* parent)
{
    // QFileDialog returns an empty string when the user cancels, which callers take as no image
    // chosen.
    return QFileDialog::getOpenFileName(parent, QStringLiteral("Cargar imagen"), QString(),
                                        QStringLiteral("Imágenes (*.png *.jpg *.jpeg *.bmp)"));
}

void DesignerQuestions::showError(QWidget* parent, const QString& text)
{
    QMessageBox::warning(parent, QStringLiteral("Aviso"), text);
}

Designer::Designer(QWidget* parent) : QDialog(parent)
{
    // The "[*]" placeholder shows the modified mark only while setWindowModified(true) holds,
    // which follows the undo stack's clean state.
    setWindowTitle(QStringLiteral("Diseño de informe[*]"));
    setWindowFlag(Qt::WindowMaximizeButtonHint);
    screen::resizeToFit(*this, {1200, 800});
    buildLayout();
    // Enter ends an edit in the panels; it must not press a button as well.
    for (QPushButton* button : findChildren<QPushButton*>()) {
        button->setAutoDefault(false);
        button->setDefault(false);
    }
    // Must come after buildLayout: setTemplate uses the canvas, the properties panel and the band
    // list it creates.
    setTemplate(newTemplate());
    // The page has the keyboard first; the band list would select its first
    // band merely by getting the focus.
    canvas_->setFocus();
}

void Designer::keyPressEvent(QKeyEvent* event)
{
    // Return and Enter are consumed here so QDialog does not accept the dialog or press a button;
    // Escape still reaches QDialog and ends in reject(), which asks about unsaved changes.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

Designer::~Designer() = default;

Template Designer::newTemplate()
{
    // A new design has a page header 15 high, a detail band 6 high and a page footer 10 high, in
    // page order and with no items.
    Template t;
    for (auto [kind, height] :
         {std::pair{Band::Kind::PageHeader, 15.0}, std::pair{Band::Kind::Detail, 6.0},
          std::pair{Band::Kind::PageFooter, 10.0}}) {
        Band band;
        band.kind = kind;
        band.height = height;
        t.bands.push_back(band);
    }
    return t;
}

QUndoStack& Designer::undoStack()
{
    return document_.undoStack();
}

DesignerQuestions& Designer::questions()
{
    // questions_ is not owned and may be null; qtQuestions_ is the base class, whose methods use
    // Qt's own dialogs.
    return questions_ ? *questions_ : qtQuestions_;
}

void Designer::buildLayout()
{
    auto* layout = new QVBoxLayout(this);
    auto* tools = new QToolBar(this);
    tools->setToolButtonStyle(Qt::ToolButtonTextOnly);
    layout->addWidget(tools);

    auto* save = tools->addAction(QStringLiteral("Guardar"));
    save->setObjectName(QStringLiteral("Guardar"));
    save->setShortcut(QKeySequence::Save);
    // Inside this lambda the local action named save hides the member function, hence
    // this->save().
    connect(save, &QAction::triggered, this, [this] { guard([this] { this->save(); }); });

    // The undo stack makes these actions; they enable themselves and carry the text of the command
    // they would undo or redo.
    QAction* undo = document_.undoStack().createUndoAction(this, QStringLiteral("Deshacer"));
    undo->setShortcut(QKeySequence::Undo);
    QAction* redo = document_.undoStack().createRedoAction(this, QStringLiteral("Rehacer"));
    redo->setShortcut(QKeySequence::Redo);
    tools->addAction(undo);
    tools->addAction(redo);
    tools->addSeparator();

    // One toolbar action per item kind; each lambda captures its own kind by value.
    for (auto kind : {Item::Kind::Text, Item::Kind::Field, Item::Kind::Expression,
                      Item::Kind::System, Item::Kind::Line, Item::Kind::Box, Item::Kind::Image}) {
        QAction* add = tools->addAction(DesignerDocument::kindName(kind));
        add->setToolTip(QStringLiteral("Añadir: ") + DesignerDocument::kindName(kind));
        connect(add, &QAction::triggered, this,
                [this, kind] { guard([this, kind] { addItem(kind); }); });
    }
    tools->addSeparator();
    QAction* remove = tools->addAction(QStringLiteral("Quitar"));
    connect(remove, &QAction::triggered, this, [this] { guard([this] { removeSelected(); }); });
    QAction* copy = tools->addAction(QStringLiteral("Copiar"));
    copy->setShortcut(QKeySequence::Copy);
    connect(copy, &QAction::triggered, this, [this] { guard([this] { copySelected(); }); });
    QAction* pasteAction = tools->addAction(QStringLiteral("Pegar"));
    pasteAction->setShortcut(QKeySequence::Paste);
    connect(pasteAction, &QAction::triggered, this, [this] { guard([this] { paste(); }); });
    QAction* front = tools->addAction(QStringLiteral("Al frente"));
    front->setToolTip(QStringLiteral("Traer al frente"));
    connect(front, &QAction::triggered, this,
            [this] { guard([this] { bringSelectedToFront(); }); });
    QAction* back = tools->addAction(QStringLiteral("Al fondo"));
    back->setToolTip(QStringLiteral("Enviar al fondo"));
    connect(back, &QAction::triggered, this, [this] { guard([this] { sendSelectedToBack(); }); });
    // Item data is the zoom factor; 0.0 marks "page width", which the handler below turns into
    // fit-to-width. The combo is placed in the bottom row further down.
    zoom_ = new QComboBox(this);
    zoom_->addItem(QStringLiteral("Ancho de página"), 0.0);
    for (int percent : {50, 75, 100, 150, 200, 300, 400})
        zoom_->addItem(QStringLiteral("%1%").arg(percent), percent / 100.0);

    auto* split = new QSplitter(this);
    layout->addWidget(split, 1);

    // The bands, in page order.
    auto* bandPanel = new QWidget(split);
    auto* bandLayout = new QVBoxLayout(bandPanel);
    bandLayout->setContentsMargins(0, 0, 0, 0);
    bandLayout->addWidget(new QLabel(QStringLiteral("Bandas"), bandPanel));
    bands_ = new QListWidget(bandPanel);
    bands_->setObjectName(QStringLiteral("Bandas"));
    bandLayout->addWidget(bands_, 1);
    auto* addBandButton = new QToolButton(bandPanel);
    addBandButton->setText(QStringLiteral("Añadir"));
    addBandButton->setPopupMode(QToolButton::InstantPopup);
    auto* kinds = new QMenu(addBandButton);
    // Offers every Band::Kind by casting the integers 0 up to PageFooter, so this needs the enum's
    // values to be contiguous with PageFooter as the last one offered.
    for (int k = 0; k <= static_cast<int>(Band::Kind::PageFooter); ++k) {
        const auto kind = static_cast<Band::Kind>(k);
        connect(kinds->addAction(DesignerDocument::kindName(kind)), &QAction::triggered, this,
                [this, kind] { guard([this, kind] { addBand(kind); }); });
    }
    addBandButton->setMenu(kinds);
    auto* removeBand = new QPushButton(QStringLiteral("Quitar"), bandPanel);
    auto* up = new QPushButton(QStringLiteral("Subir"), bandPanel);
    auto* down = new QPushButton(QStringLiteral("Bajar"), bandPanel);
    auto* bandButtons = new QHBoxLayout;
    bandButtons->addWidget(addBandButton);
    bandButtons->addWidget(removeBand);
    bandLayout->addLayout(bandButtons);
    auto* moveButtons = new QHBoxLayout;
    moveButtons->addWidget(up);
    moveButtons->addWidget(down);
    bandLayout->addLayout(moveButtons);
    connect(removeBand, &QPushButton::clicked, this,
            [this] { guard([this] { document_.removeBand(bands_->currentRow()); }); });
    // Up moves the current band one place earlier, down one later; the selection then follows the
    // band to its new index.
    for (auto [button, delta] : {std::pair{up, -1}, std::pair{down, 1}})
        connect(button, &QPushButton::clicked, this, [this, delta = delta] {
            guard([this, delta] {
                const int band = bands_->currentRow();
                document_.moveBand(band, delta);
                canvas_->setSelection({band + delta, -1});
            });
        });

    // The canvas is created before the band list is filled; refreshBands checks canvas_ for the
    // time it is still null.
    canvas_ = new DesignerCanvas(document_, split);
    canvas_->setObjectName(QStringLiteral("Pagina"));

    auto* side = new QTabWidget(split);
    properties_ = new DesignerProperties(document_);
    auto* scroll = new QScrollArea(side);
    scroll->setWidgetResizable(true);
    scroll->setWidget(properties_);
    side->addTab(scroll, QStringLiteral("Propiedades"));
    dataSets_ = new DesignerDataSets(document_, side);
    side->addTab(dataSets_, QStringLiteral("Datos"));

    // Splitter children are 0 band panel, 1 page, 2 side tabs: only the page grows when the dialog
    // is resized.
    split->setStretchFactor(0, 0);
    split->setStretchFactor(1, 1);
    split->setStretchFactor(2, 0);
    split->setSizes({150, 760, 290});

    auto* bottom = new QHBoxLayout;
    bottom->addWidget(new QLabel(QStringLiteral("Zoom"), this));
    bottom->addWidget(zoom_);
    bottom->addStretch();
    auto* close = new QPushButton(QStringLiteral("&Cerrar"), this);
    close->setAutoDefault(false);
    bottom->addWidget(close);
    layout->addLayout(bottom);
    connect(close, &QPushButton::clicked, this, &Designer::reject);

    // One lister serves both panels, so both see the same field names, taken from the current
    // engine_ at each call.
    const auto lister = [this](const QString& name) { return fieldNames(name); };
    properties_->setFieldLister(lister);
    dataSets_->setFieldLister(lister);
    properties_->setImageChooser([this] { return questions().chooseImageFile(this); });
    properties_->setErrorHandler(
        [this](const QString& text) { questions().showError(this, text); });

    // A positive factor is a fixed zoom; 0 asks the canvas to follow the viewport's width.
    connect(zoom_, &QComboBox::currentIndexChanged, this, [this] {
        const double zoom = zoom_->currentData().toDouble();
        if (zoom > 0)
            canvas_->setZoom(zoom);
        else
            canvas_->setFitWidth();
    });
    // The combo starts on "Ancho de página" (index 0); moving it to the 1.0 entry ("100%") fires
    // the handler above and sets the zoom through it.
    zoom_->setCurrentIndex(zoom_->findData(1.0));
    connect(canvas_, &DesignerCanvas::selectionChanged, this, &Designer::selectionChanged);
    // A row picked in the list selects that band on the canvas, but not while refreshBands or
    // selectionChanged move the list, and not when the canvas already has that band (an item of it
    // may be selected and would be lost).
    connect(bands_, &QListWidget::currentRowChanged, this, [this](int row) {
        if (!updatingBands_ && row >= 0 && canvas_->selection().band != row)
            canvas_->setSelection({row, -1});
    });
    connect(&document_, &DesignerDocument::changed, this, &Designer::refreshBands);
    // A clean stack means nothing changed since the last save or reset, so the title's modified
    // mark is the inverse of clean.
    connect(&document_.undoStack(), &QUndoStack::cleanChanged, this,
            [this](bool clean) { setWindowModified(!clean); });
    connect(dataSets_, &DesignerDataSets::namesChanged, this, &Designer::namesChanged);
    connect(canvas_, &DesignerCanvas::fieldDropped, this,
            [this](const QString& dataSet, const QString& field, int band, const QPointF& at) {
                // [&] captures the signal's arguments by reference; guard runs the action at once,
                // before they go out of scope.
                guard([&] { addFieldAt(dataSet, field, band, at); });
            });
    connect(dataSets_, &DesignerDataSets::fieldActivated, this,
            [this](const QString& dataSet, const QString& field) {
                guard([&] { addField(dataSet, field); });
            });
}

void Designer::load(const QByteArray& bytes)
{
    // Empty bytes mean a new design, not an error.
    if (bytes.isEmpty()) {
        setTemplate(newTemplate());
        return;
    }
    // A foreign template is refused before reading it, with TemplateError, and the designer keeps
    // what it had.
    if (templatefile::isForeign(bytes))
        throw TemplateError(
            QStringLiteral("La plantilla no tiene el formato de este programa y no se puede "
                           "diseñar."));
    setTemplate(templatefile::read(bytes));
}

void Designer::setTemplate(const Template& report)
{
    // A freshly loaded template has not been saved in this session, so saved_ starts false again.
    document_.reset(report);
    saved_ = false;
    canvas_->setSelection({});
    // Called directly because setSelection emits selectionChanged only when the selection differs;
    // this keeps the properties panel and band list in step even when it does not.
    selectionChanged(canvas_->selection());
}

const Template& Designer::currentTemplate() const
{
    return document_.model();
}

void Designer::setEngine(Engine* engine)
{
    // The engine's data set names replace programDataSets_ in the panel; clearing the engine
    // brings the stored list back.
    engine_ = engine;
    namesChanged();
    dataSets_->setProgramDataSets(engine_ ? engine_->dataSetNames() : programDataSets_);
}

void Designer::setProgramDataSets(const QStringList& names)
{
    // Kept for the case where no engine is set, or one is later cleared; shown now only without an
    // engine.
    programDataSets_ = names;
    if (!engine_)
        dataSets_->setProgramDataSets(names);
}

QStringList Designer::fieldNames(const QString& dataSet) const
{
    return designerFieldNames(document_.model(), dataSet, engine_);
}

QByteArray Designer::save()
{
    // Pending edits in the data sets panel are applied first so the written bytes include them.
    dataSets_->applyPending();
    const QByteArray bytes = templatefile::write(document_.model());
    // If the writer or the saver throws, markSaved and saved_ are never reached, so the design
    // stays modified and unsaved.
    if (saver_)
        saver_(bytes);
    document_.markSaved();
    saved_ = true;
    return bytes;
}

bool Designer::isModified() const
{
    return document_.isModified();
}

int Designer::targetBand() const
{
    // Picks the selected band; else the first Detail band; else band 0; -1 only when there are no
    // bands. With page header, detail and page footer and nothing selected, the result is 1.
    const DesignerSelection s = canvas_->selection();
    if (s.band >= 0)
        return s.band;
    const auto& bands = document_.model().bands;
    for (size_t i = 0; i < bands.size(); ++i)
        if (bands[i].kind == Band::Kind::Detail)
            return static_cast<int>(i);
    return bands.empty() ? -1 : 0;
}

Item Designer::newItem(Item::Kind kind, int band) const
{
    // The band index must be valid: it is dereferenced without a check.
    const Band& target = *document_.band(band);
    Item item;
    item.kind = kind;
    // The name is the kind's name with the band's item count plus one, so the third item in a band
    // gets 3; it is not checked against names already in use.
    item.name = DesignerDocument::kindName(kind) + QString::number(target.items.size() + 1);
    switch (kind) {
    case Item::Kind::Text:
        item.text = QStringLiteral("Texto");
        break;
    case Item::Kind::Line:
        item.width = 50;
        item.height = 0;
        break;
    case Item::Kind::Box:
        item.width = 40;
        // Band height minus 1, held between 4 and 15: a 6-high band gives 5, a 30-high band gives
        // 15, a 3-high band gives 4, taller than the band.
        item.height = std::max(4.0, std::min(15.0, target.height - 1));
        break;
    case Item::Kind::Image:
        item.width = 20;
        item.height = std::max(4.0, std::min(20.0, target.height - 1));
        break;
    default:
        break;
    }
    // To the right of what the band holds, so that none hides another; back
    // at the left edge when the band is full.
    const double width = std::max(20.0, document_.model().page.printableWidth());
    double right = 0;
    for (const Item& other : target.items)
        right = std::max(right, other.left + other.width);
    // Placed 2 right of the rightmost edge if it still fits. With width 190, rightmost edge 150
    // and a 40-wide box, 150 + 2 + 40 = 192 exceeds 190, so it goes to left 2.
    item.left = right + 2.0 + item.width <= width ? right + 2.0 : 2.0;
    item.top = 0.5;
    return item;
}

int Designer::bandForNewItem()
{
    int band = targetBand();
    // With no bands at all a Detail band is added first; addBand selects it, so the second
    // targetBand call returns it.
    if (band < 0) {
        addBand(Band::Kind::Detail);
        band = targetBand();
    }
    return band;
}

DesignerSelection Designer::addItem(Item::Kind kind)
{
    const int band = bandForNewItem();
    const DesignerSelection added = document_.addItem(band, newItem(kind, band));
    canvas_->setSelection(added);
    return added;
}

Item Designer::newField(const QString& dataSet, const QString& field, int band) const
{
    Item item = newItem(Item::Kind::Field, band);
    // A field of the report's own rows needs no data set name.
    if (dataSet.compare(document_.model().reportDataSet, Qt::CaseInsensitive) != 0)
        item.dataSet = dataSet;
    item.field = field;
    // The field's own name replaces the generated kind name.
    item.name = field;
    return item;
}

DesignerSelection Designer::addField(const QString& dataSet, const QString& field)
{
    const int band = bandForNewItem();
    const DesignerSelection added = document_.addItem(band, newField(dataSet, field, band));
    canvas_->setSelection(added);
    return added;
}

DesignerSelection Designer::addFieldAt(const QString& dataSet, const QString& field, int band,
                                       const QPointF& at)
{
    const Band* target = document_.band(band);
    if (!target)
        return {};
    Item item = newField(dataSet, field, band);
    const double width = std::max(20.0, document_.model().page.printableWidth());
    // Kept inside the band: with width 190 and a 20-wide item, a drop at x 185 gives left 170; an
    // item larger than the band goes to 0.
    item.left = std::clamp(at.x(), 0.0, std::max(0.0, width - item.width));
    item.top = std::clamp(at.y(), 0.0, std::max(0.0, target->height - item.height));
    const DesignerSelection added = document_.addItem(band, item);
    canvas_->setSelection(added);
    return added;
}

void Designer::markUnsaved()
{
    // resetClean leaves the stack with no clean state, so cleanChanged(false) marks the window
    // modified until the next save.
    document_.undoStack().resetClean();
}

DesignerSelection Designer::addBand(Band::Kind kind)
{
    const DesignerSelection added = document_.addBand(kind);
    canvas_->setSelection(added);
    return added;
}

void Designer::removeSelected()
{
    const DesignerSelection s = canvas_->selection();
    // With nothing selected nothing is removed.
    if (s.isItem())
        document_.removeItem(s);
    else if (s.isBand())
        document_.removeBand(s.band);
}

void Designer::copySelected()
{
    const Item* item = document_.item(canvas_->selection());
    if (!item)
        return;
    // The item is copied by value, so later edits or removal of the original do not change what is
    // pasted.
    copied_ = *item;
    copiedFrom_ = canvas_->selection().band;
}

DesignerSelection Designer::paste()
{
    if (!copied_)
        return {};
    int band = canvas_->selection().band;
    // Target order: the selected band, else the band the item was copied from if it still exists,
    // else bandForNewItem, which may add a Detail band.
    if (!document_.band(band))
        band = document_.band(copiedFrom_) ? copiedFrom_ : bandForNewItem();
    const Band& target = *document_.band(band);
    Item item = *copied_;
    const double width = std::max(20.0, document_.model().page.printableWidth());
    // Pasted 2 right and 2 down of the original, clamped inside the band: at left 160 in a
    // 190-wide page, a 40-wide copy gets 150, not 162.
    item.left = std::clamp(item.left + 2.0, 0.0, std::max(0.0, width - item.width));
    item.top = std::clamp(item.top + 2.0, 0.0, std::max(0.0, target.height - item.height));
    const DesignerSelection added = document_.addItem(band, item);
    canvas_->setSelection(added);
    return added;
}

void Designer::bringSelectedToFront()
{
    // The document returns the item's new place because front-to-back order is its index in the
    // band, which changes.
    canvas_->setSelection(document_.bringToFront(canvas_->selection()));
}

void Designer::sendSelectedToBack()
{
    canvas_->setSelection(document_.sendToBack(canvas_->selection()));
}

void Designer::selectionChanged(const DesignerSelection& selection)
{
    properties_->setSelection(selection);
    // The flag makes the band list's currentRowChanged handler ignore this programmatic change.
    updatingBands_ = true;
    bands_->setCurrentRow(selection.band);
    updatingBands_ = false;
}

void Designer::refreshBands()
{
    updatingBands_ = true;
    // clear() and the refill emit currentRowChanged; the flag keeps those from reselecting bands
    // on the canvas.
    bands_->clear();
    for (const Band& band : document_.model().bands) {
        QString text = DesignerDocument::kindName(band.kind);
        if (band.kind == Band::Kind::GroupHeader || band.kind == Band::Kind::GroupFooter)
            text += QStringLiteral(" %1").arg(band.group);
        if (!band.name.isEmpty())
            text += QStringLiteral(": ") + band.name;
        bands_->addItem(text);
    }
    bands_->setCurrentRow(canvas_ ? canvas_->selection().band : -1);
    updatingBands_ = false;
}

void Designer::namesChanged()
{
    properties_->setDataSetNames(dataSets_->dataSetNames());
}

// Only core::Error and std::exception are caught and shown; anything else still propagates.
void Designer::guard(const std::function<void()>& action)
{
    try {
        action();
    } catch (const core::Error& e) {
        questions().showError(this, e.message());
    } catch (const std::exception& e) {
        questions().showError(this, QString::fromUtf8(e.what()));
    }
}

bool Designer::mayClose()
{
    if (!isModified())
        return true;
    // With Save chosen, the dialog may close only if save() did not throw; an error is shown and
    // the dialog stays open.
    switch (questions().askSaveChanges(this)) {
    case DesignerQuestions::SaveAnswer::Save: {
        bool ok = false;
        guard([&] {
            save();
            ok = true;
        });
        return ok;
    }
    case DesignerQuestions::SaveAnswer::Discard:
        return true;
    case DesignerQuestions::SaveAnswer::Cancel:
        return false;
    }
    // Reached only for a SaveAnswer value outside the three listed.
    return false;
}

void Designer::reject()
{
    if (!mayClose())
        return;
    // Escape and "Cerrar" both end here; the result is Accepted when any save succeeded in this
    // session, even if later changes were discarded.
    if (saved_)
        QDialog::accept();
    else
        QDialog::reject();
}

void Designer::closeEvent(QCloseEvent* event)
{
    if (!mayClose()) {
        event->ignore();
        return;
    }
    event->accept();
    // Sets the same result as reject() would, so exec() reports a save whether the window was
    // closed by its frame or by the button.
    setResult(saved_ ? QDialog::Accepted : QDialog::Rejected);
    QDialog::closeEvent(event);
}

bool designTemplate(QWidget* parent, const QString& caption, const QByteArray& bytes,
                    const std::function<void(const QByteArray&)>& saver, Engine* engine,
                    DesignerQuestions* questions)
{
    Designer designer(parent);
    try {
        // Only TemplateError means the bytes cannot be designed; any other exception leaves this
        // function.
        designer.load(bytes);
    } catch (const TemplateError&) {
        return false;
    }
    // The caption keeps the "[*]" placeholder so the modified mark still shows.
    designer.setWindowTitle(caption + QStringLiteral("[*]"));
    designer.setEngine(engine);
    designer.setQuestions(questions);
    designer.setSaver(saver);
    // Returns true once the designer ran, whether or not anything was saved; saves reach the
    // caller only through saver.
    designer.exec();
    return true;
}

} // namespace report
