/*
 * Builds the property form for whatever the designer has selected: the report, a band or an item.
 * Each row is bound to a getter and a setter closure. A setter copies the selected part, changes
 * it and hands it to the document as one undoable step. The document's changed() then calls
 * refresh(), which rebuilds the form if the selection's kind changed and otherwise runs each row's
 * refresher to show the stored values. Rows take their caption as object name, which is how
 * editor() finds them.
 */
#include "DesignerProperties.h"

#include "Engine.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFile>
#include <QFormLayout>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPrinterInfo>
#include <QPushButton>
#include <QVBoxLayout>

namespace report {

namespace {

// The combo's index is cast straight to Band::Kind, so this list follows the enum's values from 0
// through PageFooter.
const QStringList& bandKinds()
{
    static const QStringList kinds = [] {
        QStringList k;
        for (int i = 0; i <= static_cast<int>(Band::Kind::PageFooter); ++i)
            k << DesignerDocument::kindName(static_cast<Band::Kind>(i));
        return k;
    }();
    return kinds;
}

// The chosen index is cast straight to SystemValue, so this order has to match that enum's;
// alignments below is read the same way as Alignment.
const QStringList systemValues = {
    QStringLiteral("Fecha"),         QStringLiteral("Hora"),
    QStringLiteral("Fecha y hora"),  QStringLiteral("Página"),
    QStringLiteral("Total páginas"), QStringLiteral("Página n de m"),
    QStringLiteral("Registro"),      QStringLiteral("Total registros"),
    QStringLiteral("Título")};

const QStringList alignments = {QStringLiteral("Izquierda"), QStringLiteral("Centro"),
                                QStringLiteral("Derecha")};

// Colours are typed as "#rrggbb"; an empty text is no colour.
QString colorText(const QColor& color)
{
    // An invalid colour shows as an empty field, which the fill row reads back as no fill.
    return color.isValid() ? color.name() : QString();
}

// Edits on a widget that has the focus are the user's: leave them alone.
bool busy(const QWidget* w)
{
    // Only the text and editable-name rows check this; spin boxes, check boxes and plain combos
    // are always overwritten on refresh.
    return w->hasFocus();
}

} // namespace

DesignerProperties::DesignerProperties(DesignerDocument& document, QWidget* parent)
    : QWidget(parent), document_(document), layout_(new QVBoxLayout(this))
{
    layout_->setContentsMargins(0, 0, 0, 0);
    // changed() fires on undo and redo too, so the form follows them without a separate hook.
    connect(&document_, &DesignerDocument::changed, this, &DesignerProperties::refresh);
    rebuild();
}

void DesignerProperties::setSelection(const DesignerSelection& selection)
{
    selection_ = selection;
    // Always rebuilds, even for the same selection, so every row is built fresh.
    rebuild();
}

void DesignerProperties::setDataSetNames(const QStringList& names)
{
    dataSetNames_ = names;
    // The editable name rows read dataSetNames_ when they refill, so a refresh updates their lists
    // unless one is being typed in.
    refresh();
}

QWidget* DesignerProperties::editor(const QString& caption) const
{
    // Captions are unique within one page, so a caption names one row's editor; the image button
    // is found as "Imagen".
    return page_ ? page_->findChild<QWidget*>(caption) : nullptr;
}

void DesignerProperties::rebuild()
{
    // A row's own signal may have led here: the old rows go once it returns.
    if (page_) {
        // The old rows' setters read selection_, which may already name something else; blocking
        // their signals keeps a hidden old row from writing into the new target before it is
        // deleted.
        for (QWidget* w : page_->findChildren<QWidget*>())
            w->blockSignals(true);
        page_->hide();
        page_->deleteLater();
    }
    page_ = new QWidget(this);
    form_ = new QFormLayout(page_);
    form_->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    layout_->addWidget(page_);
    page_->show();
    refreshers_.clear();
    row_ = 0;
    // builtKind_ records what the form shows: 200 plus the item kind, 100 for a band and -1 for
    // the report, and refresh() compares it to decide whether to rebuild.
    if (selection_.isItem() && document_.item(selection_)) {
        builtKind_ = 200 + static_cast<int>(document_.item(selection_)->kind);
        buildItem();
    } else if (selection_.band >= 0 && document_.band(selection_.band)) {
        // A band selection is normalised so that it names the band itself.
        selection_.item = -1;
        builtKind_ = 100;
        buildBand();
    } else {
        // A selection that no longer exists, for example after an undo removed its band, falls
        // back to the report.
        selection_ = {};
        builtKind_ = -1;
        buildReport();
    }
}

void DesignerProperties::refresh()
{
    int kind = -1;
    if (selection_.isItem() && document_.item(selection_))
        kind = 200 + static_cast<int>(document_.item(selection_)->kind);
    else if (selection_.band >= 0 && document_.band(selection_.band))
        kind = 100;
    // A removal or undo that makes the selection vanish or name another kind needs new rows.
    // Otherwise the refreshers run without force, so a field being typed in keeps its text.
    if (kind != builtKind_) {
        rebuild();
        return;
    }
    for (const auto& r : refreshers_)
        r(false);
}

void DesignerProperties::editReport(const std::function<void(Template&)>& mutate,
                                    const QString& text, int row)
{
    Template after = document_.model();
    mutate(after);
    // A negative row means no merging. Example: on the report, Copias is row 4 (the heading label
    // is not counted), which gives mergeKeyFor(14, {}) = 15.
    document_.change(after, text, row < 0 ? 0 : DesignerDocument::mergeKeyFor(10 + row, {}));
}

void DesignerProperties::editBand(const std::function<void(Band&)>& mutate, const QString& text,
                                  int row)
{
    // The selection may be stale by now; with its band gone nothing is recorded.
    const Band* band = document_.band(selection_.band);
    if (!band)
        return;
    Band after = *band;
    mutate(after);
    document_.setBand(selection_.band, after, text,
                      row < 0 ? 0 : DesignerDocument::mergeKeyFor(10 + row, selection_));
}

void DesignerProperties::editItem(const std::function<void(Item&)>& mutate, const QString& text,
                                  int row)
{
    const Item* item = document_.item(selection_);
    if (!item)
        return;
    Item after = *item;
    mutate(after);
    document_.setItem(selection_, after, text,
                      row < 0 ? 0 : DesignerDocument::mergeKeyFor(10 + row, selection_));
}

void DesignerProperties::addText(const QString& caption, std::function<QString()> get,
                                 std::function<void(const QString&)> set)
{
    auto* edit = new QLineEdit(page_);
    edit->setObjectName(caption);
    edit->setText(get());
    // editingFinished fires on Enter and on losing focus; comparing with the stored text means
    // leaving the field unchanged sends nothing.
    connect(edit, &QLineEdit::editingFinished, this, [edit, get, set] {
        if (edit->text() != get())
            set(edit->text());
    });
    refreshers_.push_back([edit, get](bool force) {
        // Without force a focused field keeps what is being typed; refreshAll forces it back to
        // the stored text.
        if (force || !busy(edit))
            edit->setText(get());
    });
    form_->addRow(caption, edit);
    ++row_;
}

void DesignerProperties::addNumber(const QString& caption, std::function<double()> get,
                                   std::function<void(double)> set, double minimum, double maximum,
                                   int decimals)
{
    auto* spin = new QDoubleSpinBox(page_);
    spin->setObjectName(caption);
    spin->setRange(minimum, maximum);
    spin->setDecimals(decimals);
    // With keyboard tracking off, typing "12" emits once, when the value is committed, instead of
    // storing 1 and then 12; arrow steps still emit each time and merge through the row's key.
    spin->setKeyboardTracking(false);
    spin->setValue(get());
    connect(spin, &QDoubleSpinBox::valueChanged, this, [get, set](double value) {
        if (value != get())
            set(value);
    });
    refreshers_.push_back([spin, get](bool) {
        // Showing the stored value must not call the setter back, so signals are blocked while it
        // is set.
        const QSignalBlocker block(spin);
        spin->setValue(get());
    });
    form_->addRow(caption, spin);
    ++row_;
}

void DesignerProperties::addFlag(const QString& caption, std::function<bool()> get,
                                 std::function<void(bool)> set)
{
    auto* box = new QCheckBox(page_);
    box->setObjectName(caption);
    box->setChecked(get());
    connect(box, &QCheckBox::toggled, this, [get, set](bool on) {
        if (on != get())
            set(on);
    });
    refreshers_.push_back([box, get](bool) {
        const QSignalBlocker block(box);
        box->setChecked(get());
    });
    form_->addRow(caption, box);
    ++row_;
}

void DesignerProperties::addChoice(const QString& caption, const QStringList& choices,
                                   std::function<int()> get, std::function<void(int)> set)
{
    auto* combo = new QComboBox(page_);
    combo->setObjectName(caption);
    combo->addItems(choices);
    combo->setCurrentIndex(get());
    // activated fires only for a user's choice, never for setCurrentIndex, so a refresh cannot
    // write back.
    connect(combo, &QComboBox::activated, this, [get, set](int index) {
        if (index != get())
            set(index);
    });
    refreshers_.push_back([combo, get](bool) {
        const QSignalBlocker block(combo);
        combo->setCurrentIndex(get());
    });
    form_->addRow(caption, combo);
    ++row_;
}

void DesignerProperties::addNames(const QString& caption, std::function<QStringList()> names,
                                  std::function<QString()> get,
                                  std::function<void(const QString&)> set)
{
    auto* combo = new QComboBox(page_);
    combo->setObjectName(caption);
    combo->setEditable(true);
    // Typed names are not added to the list; the text is applied as typed, even if it is not in
    // the list.
    combo->setInsertPolicy(QComboBox::NoInsert);
    // Refills under a signal blocker and sets the stored text even when it is not among the names;
    // names() is called again on every fill.
    auto fill = [combo, names, get] {
        const QSignalBlocker block(combo);
        combo->clear();
        combo->addItems(names());
        combo->setCurrentText(get());
    };
    fill();
    auto apply = [combo, get, set] {
        if (combo->currentText() != get())
            set(combo->currentText());
    };
    // Picking from the list and finishing typing both apply; apply compares with the stored value,
    // so if both fire only one step is recorded.
    connect(combo, &QComboBox::textActivated, this, apply);
    connect(combo->lineEdit(), &QLineEdit::editingFinished, this, apply);
    refreshers_.push_back([combo, fill](bool force) {
        // While typing, the focus sits in the combo's line edit, so both widgets are checked
        // before the text is replaced.
        if (force || (!busy(combo) && !busy(combo->lineEdit())))
            fill();
    });
    form_->addRow(caption, combo);
    ++row_;
}

void DesignerProperties::buildReport()
{
    // Returns the live model by reference, so each getter reads the current value rather than a
    // copy taken at build time.
    const auto model = [this]() -> const Template& { return document_.model(); };
    auto title = new QLabel(QStringLiteral("<b>Informe</b>"), page_);
    form_->addRow(title);
    addText(
        QStringLiteral("Título"), [=] { return model().title; },
        [this](const QString& v) {
            editReport([&](Template& t) { t.title = v; }, QStringLiteral("Título"), -1);
        });
    addNames(
        QStringLiteral("Datos del informe"), [this] { return dataSetNames_; },
        [=] { return model().reportDataSet; },
        [this](const QString& v) {
            editReport([&](Template& t) { t.reportDataSet = v; },
                       QStringLiteral("Datos del informe"), -1);
        });
    addFlag(
        QStringLiteral("Imprimir sin datos"), [=] { return model().printIfEmpty; },
        [this](bool v) {
            editReport([&](Template& t) { t.printIfEmpty = v; },
                       QStringLiteral("Imprimir sin datos"), -1);
        });
    addNames(
        QStringLiteral("Impresora"), [] { return QPrinterInfo::availablePrinterNames(); },
        [=] { return model().printerName; },
        [this](const QString& v) {
            editReport([&](Template& t) { t.printerName = v; }, QStringLiteral("Impresora"), -1);
        });
    // The row index is taken before addNumber increments row_, so it is this row's own index and
    // gives it its merge key.
    const int copiesRow = row_;
    addNumber(
        QStringLiteral("Copias"), [=] { return double(model().copies); },
        [this, copiesRow](double v) {
            // The spin box shows no decimals, so the cast drops nothing.
            editReport([&](Template& t) { t.copies = static_cast<int>(v); },
                       QStringLiteral("Copias"), copiesRow);
        },
        1, 999, 0);
    addChoice(
        QStringLiteral("Orientación"), {QStringLiteral("Vertical"), QStringLiteral("Horizontal")},
        [=] { return model().page.orientation == PageSetup::Orientation::Portrait ? 0 : 1; },
        [this](int v) {
            editReport(
                [&](Template& t) {
                    t.page.orientation = v == 0 ? PageSetup::Orientation::Portrait
                                                : PageSetup::Orientation::Landscape;
                },
                QStringLiteral("Orientación"), -1);
        });
    struct Length
    {
        const char* caption;
        double PageSetup::*member;
    };
    // Pointers to members let one loop build the six page rows; each iteration captures its own
    // caption, row and member by value.
    const Length lengths[] = {{"Ancho del papel", &PageSetup::paperWidth},
                              {"Alto del papel", &PageSetup::paperHeight},
                              {"Margen izquierdo", &PageSetup::marginLeft},
                              {"Margen superior", &PageSetup::marginTop},
                              {"Margen derecho", &PageSetup::marginRight},
                              {"Margen inferior", &PageSetup::marginBottom}};
    for (const Length& l : lengths) {
        const QString caption = QString::fromUtf8(l.caption);
        const int row = row_;
        const auto member = l.member;
        addNumber(
            caption, [=] { return model().page.*member; },
            [this, caption, row, member](double v) {
                editReport([&](Template& t) { t.page.*member = v; }, caption, row);
            },
            0, 2000);
    }
}

void DesignerProperties::buildBand()
{
    // Returns a default Band when the band is gone, so the getters stay callable until the next
    // rebuild.
    const auto band = [this]() -> Band {
        const Band* b = document_.band(selection_.band);
        return b ? *b : Band{};
    };
    form_->addRow(new QLabel(QStringLiteral("<b>Banda</b>"), page_));
    addChoice(
        QStringLiteral("Clase de banda"), bandKinds(), [=] { return int(band().kind); },
        [this](int v) {
            // The kind is replaced in place; the band is not moved to the place kindOrder gives
            // new bands.
            editBand([&](Band& b) { b.kind = static_cast<Band::Kind>(v); },
                     QStringLiteral("Clase de banda"), -1);
        });
    addText(
        QStringLiteral("Nombre"), [=] { return band().name; },
        [this](const QString& v) {
            editBand([&](Band& b) { b.name = v; }, QStringLiteral("Nombre"), -1);
        });
    const int heightRow = row_;
    addNumber(
        QStringLiteral("Alto"), [=] { return band().height; },
        [this, heightRow](double v) {
            editBand([&](Band& b) { b.height = v; }, QStringLiteral("Altura de banda"), heightRow);
        },
        0.5, 2000);
    const int groupRow = row_;
    addNumber(
        QStringLiteral("Grupo"), [=] { return double(band().group); },
        [this, groupRow](double v) {
            editBand([&](Band& b) { b.group = static_cast<int>(v); }, QStringLiteral("Grupo"),
                     groupRow);
        },
        0, 99, 0);
    addText(
        QStringLiteral("Expresión del grupo"), [=] { return band().groupExpression; },
        [this](const QString& v) {
            // An invalid expression stores nothing; validExpression reports it and restores the
            // field.
            if (!validExpression(v))
                return;
            editBand([&](Band& b) { b.groupExpression = v; }, QStringLiteral("Expresión del grupo"),
                     -1);
        });
    addFlag(
        QStringLiteral("Página nueva"), [=] { return band().startNewPage; },
        [this](bool v) {
            editBand([&](Band& b) { b.startNewPage = v; }, QStringLiteral("Página nueva"), -1);
        });
}

void DesignerProperties::buildItem()
{
    const auto item = [this]() -> Item {
        const Item* i = document_.item(selection_);
        return i ? *i : Item{};
    };
    // The rows are chosen by the kind read once here; if the stored kind later differs, refresh()
    // sees builtKind_ mismatch and rebuilds.
    const Item::Kind kind = item().kind;
    form_->addRow(
        new QLabel(QStringLiteral("<b>%1</b>").arg(DesignerDocument::kindName(kind)), page_));
    addText(
        QStringLiteral("Nombre"), [=] { return item().name; },
        [this](const QString& v) {
            editItem([&](Item& i) { i.name = v; }, QStringLiteral("Nombre"), -1);
        });
    struct Length
    {
        const char* caption;
        double Item::*member;
        double minimum;
    };
    const Length lengths[] = {{"Izquierda", &Item::left, 0},
                              {"Arriba", &Item::top, 0},
                              {"Ancho", &Item::width, 0},
                              {"Alto", &Item::height, 0}};
    for (const Length& l : lengths) {
        const QString caption = QString::fromUtf8(l.caption);
        const int row = row_;
        const auto member = l.member;
        addNumber(
            caption, [=] { return item().*member; },
            [this, caption, row, member](double v) {
                editItem([&](Item& i) { i.*member = v; }, caption, row);
            },
            l.minimum, 2000);
    }

    switch (kind) {
    case Item::Kind::Text:
        addText(
            QStringLiteral("Texto"), [=] { return item().text; },
            [this](const QString& v) {
                editItem([&](Item& i) { i.text = v; }, QStringLiteral("Texto"), -1);
            });
        break;
    case Item::Kind::Field:
        addNames(
            QStringLiteral("Datos"), [this] { return dataSetNames_; },
            [=] { return item().dataSet; },
            [this](const QString& v) {
                editItem([&](Item& i) { i.dataSet = v; }, QStringLiteral("Datos"), -1);
            });
        addNames(
            QStringLiteral("Campo"),
            [this, item] {
                // Lists the fields of the item's data set, or of the report's data set when the
                // item names none; this runs on every refill, so the list follows a change of data
                // set.
                QStringList names;
                if (fieldLister_) {
                    try {
                        names =
                            fieldLister_(item().dataSet.isEmpty() ? document_.model().reportDataSet
                                                                  : item().dataSet);
                    } catch (const std::exception&) {
                        // A statement that does not prepare offers no fields;
                        // the data set panel says why.
                    }
                }
                return names;
            },
            [=] { return item().field; },
            [this](const QString& v) {
                editItem([&](Item& i) { i.field = v; }, QStringLiteral("Campo"), -1);
            });
        break;
    case Item::Kind::Expression:
        addText(
            QStringLiteral("Expresión"), [=] { return item().expression; },
            [this](const QString& v) {
                if (!validExpression(v))
                    return;
                editItem([&](Item& i) { i.expression = v; }, QStringLiteral("Expresión"), -1);
            });
        break;
    case Item::Kind::System:
        addChoice(
            QStringLiteral("Valor"), systemValues, [=] { return int(item().systemValue); },
            [this](int v) {
                editItem([&](Item& i) { i.systemValue = static_cast<SystemValue>(v); },
                         QStringLiteral("Valor"), -1);
            });
        break;
    case Item::Kind::Image: {
        auto* button = new QPushButton(QStringLiteral("Cargar imagen..."), page_);
        // Keeps the button from becoming a dialog's default button when it has focus.
        button->setAutoDefault(false);
        button->setObjectName(QStringLiteral("Imagen"));
        connect(button, &QPushButton::clicked, this, &DesignerProperties::loadImage);
        form_->addRow(QStringLiteral("Imagen"), button);
        ++row_;
        break;
    }
    default:
        break;
    }

    // Only kinds that print text get format, font and alignment rows.
    const bool textual = kind == Item::Kind::Text || kind == Item::Kind::Field ||
                         kind == Item::Kind::Expression || kind == Item::Kind::System;
    if (textual) {
        addText(
            QStringLiteral("Formato"), [=] { return item().format; },
            [this](const QString& v) {
                editItem([&](Item& i) { i.format = v; }, QStringLiteral("Formato"), -1);
            });
        addText(
            QStringLiteral("Fuente"), [=] { return item().font.family; },
            [this](const QString& v) {
                editItem([&](Item& i) { i.font.family = v; }, QStringLiteral("Fuente"), -1);
            });
        const int sizeRow = row_;
        addNumber(
            QStringLiteral("Tamaño"), [=] { return item().font.pointSize; },
            [this, sizeRow](double v) {
                editItem([&](Item& i) { i.font.pointSize = v; }, QStringLiteral("Tamaño"), sizeRow);
            },
            1, 200);
        addFlag(
            QStringLiteral("Negrita"), [=] { return item().font.bold; },
            [this](bool v) {
                editItem([&](Item& i) { i.font.bold = v; }, QStringLiteral("Negrita"), -1);
            });
        addFlag(
            QStringLiteral("Cursiva"), [=] { return item().font.italic; },
            [this](bool v) {
                editItem([&](Item& i) { i.font.italic = v; }, QStringLiteral("Cursiva"), -1);
            });
        addFlag(
            QStringLiteral("Subrayado"), [=] { return item().font.underline; },
            [this](bool v) {
                editItem([&](Item& i) { i.font.underline = v; }, QStringLiteral("Subrayado"), -1);
            });
        addChoice(
            QStringLiteral("Alineación"), alignments, [=] { return int(item().alignment); },
            [this](int v) {
                editItem([&](Item& i) { i.alignment = static_cast<Alignment>(v); },
                         QStringLiteral("Alineación"), -1);
            });
        addFlag(
            QStringLiteral("Ajustar líneas"), [=] { return item().wordWrap; },
            [this](bool v) {
                editItem([&](Item& i) { i.wordWrap = v; }, QStringLiteral("Ajustar líneas"), -1);
            });
    }
    if (kind != Item::Kind::Image) {
        addText(
            QStringLiteral("Color"), [=] { return colorText(item().color); },
            [this](const QString& v) {
                // An empty text is rejected here, unlike the fill row, because an item always
                // needs a colour.
                const QColor c(v);
                if (!c.isValid()) {
                    if (errorHandler_)
                        errorHandler_(QStringLiteral("El color \"%1\" no es válido.").arg(v));
                    // Queued so that it runs after the editor's signal returns and forces the
                    // field back to the stored colour.
                    QMetaObject::invokeMethod(this, &DesignerProperties::refreshAll,
                                              Qt::QueuedConnection);
                    return;
                }
                editItem([&](Item& i) { i.color = c; }, QStringLiteral("Color"), -1);
            });
    }
    if (kind == Item::Kind::Line || kind == Item::Kind::Box) {
        const int penRow = row_;
        addNumber(
            QStringLiteral("Grosor"), [=] { return item().penWidth; },
            [this, penRow](double v) {
                editItem([&](Item& i) { i.penWidth = v; }, QStringLiteral("Grosor"), penRow);
            },
            0, 20, 2);
    }
    if (kind == Item::Kind::Box) {
        addText(
            QStringLiteral("Relleno"), [=] { return colorText(item().fillColor); },
            [this](const QString& v) {
                // An empty fill is stored as an invalid QColor, meaning no fill, which colorText
                // shows as empty again.
                const QColor c = v.trimmed().isEmpty() ? QColor() : QColor(v);
                if (!v.trimmed().isEmpty() && !c.isValid()) {
                    if (errorHandler_)
                        errorHandler_(QStringLiteral("El color \"%1\" no es válido.").arg(v));
                    QMetaObject::invokeMethod(this, &DesignerProperties::refreshAll,
                                              Qt::QueuedConnection);
                    return;
                }
                editItem([&](Item& i) { i.fillColor = c; }, QStringLiteral("Relleno"), -1);
            });
    }
}

bool DesignerProperties::validExpression(const QString& expression)
{
    // An empty expression is allowed and is not sent to the engine.
    if (expression.trimmed().isEmpty())
        return true;
    const QString problem = Engine::checkExpression(expression);
    if (problem.isEmpty())
        return true;
    if (errorHandler_)
        errorHandler_(QStringLiteral("La expresión no es válida:\n") + problem);
    // The editor shows again what is stored.
    QMetaObject::invokeMethod(this, &DesignerProperties::refreshAll, Qt::QueuedConnection);
    return false;
}

void DesignerProperties::refreshAll()
{
    // Forced, so even a focused editor shows what is stored.
    for (const auto& r : refreshers_)
        r(true);
}

void DesignerProperties::loadImage()
{
    if (!imageChooser_)
        return;
    const QString path = imageChooser_();
    if (path.isEmpty())
        return;
    QFile file(path);
    QByteArray bytes;
    // A file that does not open leaves the bytes empty, which fails the decode below and is
    // reported with the same message.
    if (file.open(QIODevice::ReadOnly))
        bytes = file.readAll();
    if (QImage::fromData(bytes).isNull()) {
        if (errorHandler_)
            errorHandler_(QStringLiteral("No se puede leer la imagen \"%1\".").arg(path));
        return;
    }
    // The file's bytes are stored as read, not the decoded image; decoding served only to check
    // them.
    editItem([&](Item& i) { i.image = bytes; }, QStringLiteral("Imagen"), -1);
}

} // namespace report
