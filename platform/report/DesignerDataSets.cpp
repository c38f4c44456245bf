/*
 * Lists a report's data sets (the template's own first, then the program's read-only names in
 * italics) and edits the selected one: its name, SELECT statement, parameters and calculated
 * fields. Each edit copies the document's Template, changes the copy and hands it back through
 * document_.change as one named step. The document's changed signal drives refresh, which rebuilds
 * the list and the editor. The updating_ flag marks programmatic filling of widgets so that their
 * change signals do not write back into the document. Below the editor, the field list shows what
 * the lister returns for the current data set, and dragging a field carries that data set's name
 * along.
 */
#include "DesignerDataSets.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSplitter>
#include <QTableWidget>
#include <QVBoxLayout>

namespace report {

// The pair travels as one UTF-8 string joined by a newline, e.g. "Ventas" and "IMPORTE" become
// "Ventas\nIMPORTE".
QByteArray encodeDesignerField(const QString& dataSet, const QString& field)
{
    return (dataSet + QLatin1Char('\n') + field).toUtf8();
}

// Exactly two newline-separated parts are required and the field part must be non-empty; the data
// set part may be empty. A name containing a newline gives more parts and is rejected.
bool decodeDesignerField(const QByteArray& bytes, QString& dataSet, QString& field)
{
    const QStringList parts = QString::fromUtf8(bytes).split(QLatin1Char('\n'));
    if (parts.size() != 2 || parts[1].isEmpty())
        return false;
    dataSet = parts[0];
    field = parts[1];
    return true;
}

namespace {

// Holds the real data set name, which may be empty, while the visible text can read "(sin nombre)"
// or carry the " (programa)" suffix.
constexpr int NameRole = Qt::UserRole;

// Fields dragged out of the list carry their data set with them.
class FieldList : public QListWidget
{
public:
    // The callable is evaluated when a drag starts, so the drag carries whichever data set is
    // current at that moment.
    FieldList(std::function<QString()> dataSet, QWidget* parent)
        : QListWidget(parent), dataSet_(std::move(dataSet))
    {
        setDragEnabled(true);
        setDragDropMode(QAbstractItemView::DragOnly);
    }

protected:
    QStringList mimeTypes() const override { return {DesignerFieldMimeType}; }
    // Only the first dragged item is encoded, even when several are selected.
    QMimeData* mimeData(const QList<QListWidgetItem*>& items) const override
    {
        if (items.isEmpty())
            return nullptr;
        auto* data = new QMimeData;
        data->setData(DesignerFieldMimeType,
                      encodeDesignerField(dataSet_(), items.first()->text()));
        return data;
    }

private:
    std::function<QString()> dataSet_;
};

// True for the template's own data sets (editable), false for names supplied by the program.
constexpr int OwnRole = Qt::UserRole + 1;

QTableWidget* makeTable(const QStringList& headers, QWidget* parent)
{
    // Starts with zero rows; showCurrent and the add buttons set the row count later.
    auto* table = new QTableWidget(0, static_cast<int>(headers.size()), parent);
    table->setHorizontalHeaderLabels(headers);
    table->horizontalHeader()->setStretchLastSection(true);
    table->verticalHeader()->hide();
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    return table;
}

QString cell(const QTableWidget* table, int row, int column)
{
    const QTableWidgetItem* item = table->item(row, column);
    // A cell without an item reads as an empty string, and text is trimmed, so "  X " is stored as
    // "X".
    return item ? item->text().trimmed() : QString();
}

void setCell(QTableWidget* table, int row, int column, const QString& text)
{
    table->setItem(row, column, new QTableWidgetItem(text));
}

// A button row under a table: add and remove.
QHBoxLayout* buttons(QPushButton* add, QPushButton* remove)
{
    auto* row = new QHBoxLayout;
    row->addWidget(add);
    row->addWidget(remove);
    row->addStretch();
    return row;
}

} // namespace

DesignerDataSets::DesignerDataSets(DesignerDocument& document, QWidget* parent)
    : QWidget(parent), document_(document), list_(new QListWidget(this)),
      name_(new QLineEdit(this)), sql_(new QPlainTextEdit(this)),
      parameters_(makeTable({QStringLiteral("Parámetro"), QStringLiteral("Valor"),
                             QStringLiteral("Origen (datos.CAMPO)")},
                            this)),
      calculated_(makeTable({QStringLiteral("Campo"), QStringLiteral("Expresión")}, this)),
      fieldList_(new FieldList([this] { return current(); }, this)), fieldError_(new QLabel(this)),
      editor_(new QWidget(this))
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);

    layout->addWidget(new QLabel(QStringLiteral("Conjuntos de datos"), this));
    list_->setObjectName(QStringLiteral("ConjuntosDatos"));
    list_->setMaximumHeight(110);
    layout->addWidget(list_);
    auto* add = new QPushButton(QStringLiteral("Añadir"), this);
    auto* remove = new QPushButton(QStringLiteral("Quitar"), this);
    add->setObjectName(QStringLiteral("AnadirConjunto"));
    remove->setObjectName(QStringLiteral("QuitarConjunto"));
    layout->addLayout(buttons(add, remove));
    connect(add, &QPushButton::clicked, this, &DesignerDataSets::addDataSet);
    connect(remove, &QPushButton::clicked, this, &DesignerDataSets::removeDataSet);

    auto* form = new QVBoxLayout(editor_);
    form->setContentsMargins(0, 0, 0, 0);
    auto* nameRow = new QFormLayout;
    nameRow->addRow(QStringLiteral("Nombre"), name_);
    form->addLayout(nameRow);
    form->addWidget(new QLabel(QStringLiteral("Sentencia SELECT"), editor_));
    sql_->setTabChangesFocus(true);
    sql_->setMinimumHeight(70);
    form->addWidget(sql_);
    auto* apply = new QPushButton(QStringLiteral("Aplicar"), editor_);
    apply->setObjectName(QStringLiteral("AplicarConjunto"));
    auto* applyRow = new QHBoxLayout;
    applyRow->addStretch();
    applyRow->addWidget(apply);
    form->addLayout(applyRow);
    connect(apply, &QPushButton::clicked, this, &DesignerDataSets::applyPending);
    connect(name_, &QLineEdit::returnPressed, this, &DesignerDataSets::applyPending);

    form->addWidget(new QLabel(QStringLiteral("Parámetros"), editor_));
    parameters_->setMinimumHeight(60);
    form->addWidget(parameters_);
    auto* addParameter = new QPushButton(QStringLiteral("Añadir"), editor_);
    auto* removeParameter = new QPushButton(QStringLiteral("Quitar"), editor_);
    form->addLayout(buttons(addParameter, removeParameter));
    connect(addParameter, &QPushButton::clicked, this, &DesignerDataSets::addParameter);
    connect(removeParameter, &QPushButton::clicked, this, [this] { removeRow(parameters_); });

    form->addWidget(new QLabel(QStringLiteral("Campos calculados"), editor_));
    calculated_->setMinimumHeight(60);
    form->addWidget(calculated_);
    auto* addCalc = new QPushButton(QStringLiteral("Añadir"), editor_);
    auto* removeCalc = new QPushButton(QStringLiteral("Quitar"), editor_);
    form->addLayout(buttons(addCalc, removeCalc));
    connect(addCalc, &QPushButton::clicked, this, &DesignerDataSets::addCalculated);
    connect(removeCalc, &QPushButton::clicked, this, [this] { removeRow(calculated_); });
    layout->addWidget(editor_);

    layout->addWidget(new QLabel(QStringLiteral("Campos (doble clic: añadir al informe)"), this));
    fieldList_->setObjectName(QStringLiteral("Campos"));
    layout->addWidget(fieldList_, 1);
    fieldError_->setWordWrap(true);
    fieldError_->setStyleSheet(QStringLiteral("color: #a00000"));
    fieldError_->hide();
    layout->addWidget(fieldError_);

    // refresh clears and refills the list, which fires currentRowChanged for intermediate rows;
    // the guard skips those, and refresh calls showCurrent itself once it finishes.
    connect(list_, &QListWidget::currentRowChanged, this, [this] {
        if (!updating_)
            showCurrent();
    });
    connect(fieldList_, &QListWidget::itemDoubleClicked, this,
            [this](QListWidgetItem* item) { emit fieldActivated(current(), item->text()); });
    // Every cell edit stores both tables in full; while showCurrent or the add and remove helpers
    // fill cells, the guard keeps half-filled tables out of the document.
    for (QTableWidget* table : {parameters_, calculated_})
        connect(table, &QTableWidget::cellChanged, this, [this] {
            if (!updating_)
                storeTables();
        });
    connect(&document_, &DesignerDocument::changed, this, &DesignerDataSets::refresh);
    refresh();
}

void DesignerDataSets::setProgramDataSets(const QStringList& names)
{
    program_ = names;
    refresh();
}

void DesignerDataSets::setFieldLister(std::function<QStringList(const QString&)> lister)
{
    lister_ = std::move(lister);
    refreshFields();
}

// Own non-empty names come first, then program names not already present, compared
// case-insensitively: own "Datos1" with program "DATOS1" and "Clientes" gives "Datos1",
// "Clientes".
QStringList DesignerDataSets::dataSetNames() const
{
    QStringList names;
    for (const DataSetDef& def : document_.model().dataSets)
        if (!def.name.isEmpty())
            names.append(def.name);
    for (const QString& name : program_)
        if (!names.contains(name, Qt::CaseInsensitive))
            names.append(name);
    return names;
}

QString DesignerDataSets::current() const
{
    const QListWidgetItem* item = list_->currentItem();
    return item ? item->data(NameRole).toString() : QString();
}

void DesignerDataSets::setCurrent(const QString& name)
{
    // Selects the first case-insensitive match; if none matches, the current row stays as it was.
    for (int i = 0; i < list_->count(); ++i)
        if (list_->item(i)->data(NameRole).toString().compare(name, Qt::CaseInsensitive) == 0) {
            list_->setCurrentRow(i);
            return;
        }
}

// Own items are added first in refresh, so a list row equals an index into the model's dataSets;
// the bounds check guards against a list that is out of step with the model.
int DesignerDataSets::currentOwn() const
{
    const QListWidgetItem* item = list_->currentItem();
    if (!item || !item->data(OwnRole).toBool())
        return -1;
    const int row = list_->currentRow();
    return row < static_cast<int>(document_.model().dataSets.size()) ? row : -1;
}

void DesignerDataSets::refresh()
{
    // The previous row is restored after rebuilding, clamped to the new count: row 4 with 3 items
    // becomes 2. With no items min gives -1, and a previous -1 falls back to row 0 when items
    // exist.
    const int row = list_->currentRow();
    updating_ = true;
    list_->clear();
    for (const DataSetDef& def : document_.model().dataSets) {
        auto* item = new QListWidgetItem(
            def.name.isEmpty() ? QStringLiteral("(sin nombre)") : def.name, list_);
        item->setData(NameRole, def.name);
        item->setData(OwnRole, true);
    }
    for (const QString& name : program_) {
        auto* item = new QListWidgetItem(name + QStringLiteral(" (programa)"), list_);
        item->setData(NameRole, name);
        item->setData(OwnRole, false);
        QFont font = item->font();
        font.setItalic(true);
        item->setFont(font);
    }
    list_->setCurrentRow(std::min(row, list_->count() - 1));
    if (list_->currentRow() < 0 && list_->count() > 0)
        list_->setCurrentRow(0);
    updating_ = false;
    showCurrent();
    const QStringList names = dataSetNames();
    // namesChanged is emitted only when the combined name list really differs from the last one
    // emitted.
    if (names != lastNames_) {
        lastNames_ = names;
        emit namesChanged();
    }
}

void DesignerDataSets::showCurrent()
{
    // A program data set, or no selection, shows an empty DataSetDef with the editor and the
    // remove button disabled.
    const int own = currentOwn();
    editor_->setEnabled(own >= 0);
    if (auto* remove = findChild<QPushButton*>(QStringLiteral("QuitarConjunto")))
        remove->setEnabled(own >= 0);
    updating_ = true;
    const DataSetDef def =
        own >= 0 ? document_.model().dataSets[static_cast<size_t>(own)] : DataSetDef{};
    // A widget that has focus is not overwritten, so text being typed survives a refresh caused by
    // another change.
    if (!name_->hasFocus())
        name_->setText(def.name);
    if (!sql_->hasFocus())
        sql_->setPlainText(def.sql);
    if (!parameters_->hasFocus()) {
        parameters_->setRowCount(static_cast<int>(def.parameters.size()));
        for (int r = 0; r < static_cast<int>(def.parameters.size()); ++r) {
            const ParameterDef& p = def.parameters[static_cast<size_t>(r)];
            setCell(parameters_, r, 0, p.name);
            setCell(parameters_, r, 1, p.value.toString());
            setCell(parameters_, r, 2, p.source);
        }
    }
    if (!calculated_->hasFocus()) {
        calculated_->setRowCount(static_cast<int>(def.calculatedFields.size()));
        for (int r = 0; r < static_cast<int>(def.calculatedFields.size()); ++r) {
            const CalculatedFieldDef& c = def.calculatedFields[static_cast<size_t>(r)];
            setCell(calculated_, r, 0, c.name);
            setCell(calculated_, r, 1, c.expression);
        }
    }
    updating_ = false;
    refreshFields();
}

void DesignerDataSets::refreshFields()
{
    // The list is emptied first, so a missing lister, an empty name or a failing lister all leave
    // it empty.
    fieldList_->clear();
    fieldError_->hide();
    const QString name = current();
    if (name.isEmpty() || !lister_)
        return;
    // Errors from the lister are shown in the red label rather than propagated; fieldError reports
    // them.
    try {
        fieldList_->addItems(lister_(name));
    } catch (const core::Error& e) {
        fieldError_->setText(e.message());
        fieldError_->show();
    } catch (const std::exception& e) {
        fieldError_->setText(QString::fromUtf8(e.what()));
        fieldError_->show();
    }
}

QStringList DesignerDataSets::fields() const
{
    QStringList names;
    for (int i = 0; i < fieldList_->count(); ++i)
        names.append(fieldList_->item(i)->text());
    return names;
}

QString DesignerDataSets::fieldError() const
{
    // Empty whenever the label is hidden, i.e. the last listing did not fail.
    return fieldError_->isHidden() ? QString() : fieldError_->text();
}

void DesignerDataSets::applyPending()
{
    const int own = currentOwn();
    if (own < 0)
        return;
    // after is a copy, so document_.model() below still holds the pre-edit name for the rename
    // comparison.
    Template after = document_.model();
    DataSetDef& def = after.dataSets[static_cast<size_t>(own)];
    def.name = name_->text().trimmed();
    def.sql = sql_->toPlainText();
    const bool renamed = def.name != document_.model().dataSets[static_cast<size_t>(own)].name;
    const QString oldName = document_.model().dataSets[static_cast<size_t>(own)].name;
    // Items and the report's rows follow a renamed data set.
    if (renamed && !oldName.isEmpty()) {
        if (after.reportDataSet.compare(oldName, Qt::CaseInsensitive) == 0)
            after.reportDataSet = def.name;
        for (Band& band : after.bands)
            for (Item& item : band.items)
                if (item.dataSet.compare(oldName, Qt::CaseInsensitive) == 0)
                    item.dataSet = def.name;
    }
    document_.change(after, QStringLiteral("Conjunto de datos"));
    // Focus is dropped so that showCurrent is free to overwrite both fields with what was stored,
    // e.g. the trimmed name.
    name_->clearFocus();
    sql_->clearFocus();
    showCurrent();
}

// Rebuilds parameters and calculated fields wholesale from the tables, so row order and deletions
// follow the tables exactly.
void DesignerDataSets::storeTables()
{
    const int own = currentOwn();
    if (own < 0)
        return;
    Template after = document_.model();
    DataSetDef& def = after.dataSets[static_cast<size_t>(own)];
    def.parameters.clear();
    for (int r = 0; r < parameters_->rowCount(); ++r) {
        ParameterDef p;
        p.name = cell(parameters_, r, 0);
        // A leading colon is removed, so ":DESDE" is stored as "DESDE".
        if (p.name.startsWith(QLatin1Char(':')))
            p.name.remove(0, 1);
        const QString value = cell(parameters_, r, 1);
        // An empty value cell leaves p.value at its default instead of storing an empty string.
        if (!value.isEmpty())
            p.value = value;
        p.source = cell(parameters_, r, 2);
        def.parameters.push_back(p);
    }
    def.calculatedFields.clear();
    for (int r = 0; r < calculated_->rowCount(); ++r)
        def.calculatedFields.push_back({cell(calculated_, r, 0), cell(calculated_, r, 1)});
    document_.change(after, QStringLiteral("Conjunto de datos"));
}

void DesignerDataSets::addDataSet()
{
    Template after = document_.model();
    QString name;
    // Counting starts at the number of own data sets plus one and skips names taken by the
    // template or the program: with "Datos1" and "Datos3" it tries Datos3, which is taken, and
    // settles on Datos4.
    for (int n = static_cast<int>(after.dataSets.size()) + 1;; ++n) {
        name = QStringLiteral("Datos%1").arg(n);
        if (!after.findDataSet(name) && !program_.contains(name, Qt::CaseInsensitive))
            break;
    }
    DataSetDef def;
    def.name = name;
    def.sql = QStringLiteral("SELECT *\nFROM ");
    after.dataSets.push_back(def);
    document_.change(after, QStringLiteral("Añadir conjunto de datos"));
    // The new data set is the last own one, and own items head the list, so its index is also its
    // row.
    list_->setCurrentRow(static_cast<int>(after.dataSets.size()) - 1);
    name_->setFocus();
    name_->selectAll();
}

void DesignerDataSets::removeDataSet()
{
    const int own = currentOwn();
    if (own < 0)
        return;
    Template after = document_.model();
    // own is a valid index into the model's dataSets because currentOwn bounds-checks it.
    after.dataSets.erase(after.dataSets.begin() + own);
    document_.change(after, QStringLiteral("Quitar conjunto de datos"));
}

void DesignerDataSets::addParameter()
{
    if (currentOwn() < 0)
        return;
    // The row is inserted and named under the guard, then stored once, so one click yields one
    // document change.
    updating_ = true;
    const int row = parameters_->rowCount();
    parameters_->insertRow(row);
    // The default name counts rows: a table with two rows gets PARAMETRO3.
    setCell(parameters_, row, 0, QStringLiteral("PARAMETRO%1").arg(row + 1));
    updating_ = false;
    storeTables();
}

void DesignerDataSets::addCalculated()
{
    if (currentOwn() < 0)
        return;
    updating_ = true;
    const int row = calculated_->rowCount();
    calculated_->insertRow(row);
    // Same scheme as parameters: with one existing row the new one is CALCULADO2.
    setCell(calculated_, row, 0, QStringLiteral("CALCULADO%1").arg(row + 1));
    updating_ = false;
    storeTables();
}

void DesignerDataSets::removeRow(QTableWidget* table)
{
    // Does nothing unless a row is selected in an editable data set.
    if (currentOwn() < 0 || table->currentRow() < 0)
        return;
    updating_ = true;
    table->removeRow(table->currentRow());
    updating_ = false;
    storeTables();
}

} // namespace report
