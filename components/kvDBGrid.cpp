/*
 * Shows a dataset in a table through two models: a row model over the data source, and a column
 * model over it that picks the fields and their order, edited through a delegate that opens the
 * program's edit box. The view's current cell and the dataset's current record follow each other
 * both ways. Column order, widths and the other parts of each column line are saved in a section
 * of an ini file per window and grid when the grid is left, and loaded back when it is entered.
 * With enterToTab, Enter and Tab walk the columns and row keys are only reported through OnKeyDown
 * unless moveByRow_ is set; the platform handling adds Escape to cancel, Insert, append below the
 * last row and Ctrl+Home/End. The flags aplicando_, sincronizando_, sincronizacionPendiente_ and
 * reordenPendiente_ stop a model reset, a follow step, a queued sync or a header drag from feeding
 * back into the step that caused it.
 */
#include "kvDBGrid.h"

#include "kvControles.h"
#include "kvDBEdit.h"
#include "kvFormContainer.h"
#include "kvModeloColumnas.h"
#include "kvPreguntas.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPainter>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyledItemDelegate>
#include <db/DataSet.h>
#include <db/DataSetModel.h>
#include <db/Field.h>
#include <files/IniFile.h>
#include <files/ProgramFolder.h>

namespace {

// Joins the parts of a column line in an ini value; loading turns it back into the tabs that
// separate the parts in the column model's lines.
const QString kDelimitador = QStringLiteral(";;");

// Forward is Return, Enter, or Tab without Shift.
bool esAdelante(const QKeyEvent& e)
{
    const int k = e.key();
    return k == Qt::Key_Return || k == Qt::Key_Enter ||
           (k == Qt::Key_Tab && !(e.modifiers() & Qt::ShiftModifier));
}

// Back is Backtab, which Qt sends for Shift+Tab, or a Tab that still carries Shift.
bool esAtras(const QKeyEvent& e)
{
    return e.key() == Qt::Key_Backtab ||
           (e.key() == Qt::Key_Tab && (e.modifiers() & Qt::ShiftModifier));
}

} // namespace

// The cells' editor is the program's edit box, so that number columns take
// only numbers; Enter and Tab in it end the edit and then walk the grid.
class TkvDelegadoRejilla : public QStyledItemDelegate
{
public:
    explicit TkvDelegadoRejilla(TkvDBGrid* rejilla)
        : QStyledItemDelegate(rejilla), rejilla_(rejilla)
    {
    }

    // The field can be null for a column without one; only a string field with a positive size
    // caps the length. The editor is remembered so that a post arriving while it is open can
    // commit its text first.
    QWidget* createEditor(QWidget* padre, const QStyleOptionViewItem&,
                          const QModelIndex& celda) const override
    {
        auto* editor = new TkvDBEdit(padre);
        editor->setEnterToTab(false);
        editor->setFrame(false);
        db::Field* campo = rejilla_->columnas_->Campo(celda.column());
        editor->setTipoNumero(TipoNumeroDe(campo));
        if (campo && campo->dataType() == db::FieldType::String && campo->size() > 0)
            editor->setMaxLength(campo->size());
        // A QPointer clears itself when the editor is destroyed, so Abierto returns null once the
        // cell is closed; it is mutable because createEditor is const.
        abierto_ = editor;
        return editor;
    }

    // The cell's editor while one is open.
    QWidget* Abierto() const { return abierto_; }

    void setEditorData(QWidget* editor, const QModelIndex& celda) const override
    {
        static_cast<QLineEdit*>(editor)->setText(celda.data(Qt::EditRole).toString());
    }

    // The text goes back as a string; turning it into the field's type is left to the model.
    void setModelData(QWidget* editor, QAbstractItemModel* modelo,
                      const QModelIndex& celda) const override
    {
        modelo->setData(celda, static_cast<QLineEdit*>(editor)->text(), Qt::EditRole);
    }

    // OnDrawColumnCell gets the painter, the fully initialised option and the column's field
    // (possibly null); when it returns true it has drawn the cell and the default drawing is
    // skipped.
    void paint(QPainter* pintor, const QStyleOptionViewItem& opcion,
               const QModelIndex& celda) const override
    {
        QStyleOptionViewItem o = opcion;
        initStyleOption(&o, celda);
        if (rejilla_->OnDrawColumnCell &&
            rejilla_->OnDrawColumnCell(*pintor, o, celda,
                                       rejilla_->columnas_->Campo(celda.column())))
            return;
        // The widget's own style is used so that style sheets apply; the application style only
        // when the option has no widget.
        const QWidget* w = o.widget;
        (w ? w->style() : QApplication::style())
            ->drawControl(QStyle::CE_ItemViewItem, &o, pintor, w);
    }

protected:
    // Forward and back keys in the open editor store its text and close it with no hint, so the
    // view does not move by itself; a copy of the key then goes to the grid's own key handling,
    // which picks the next cell. Returning true keeps the editor from also handling the key.
    bool eventFilter(QObject* objeto, QEvent* evento) override
    {
        auto* editor = qobject_cast<QWidget*>(objeto);
        if (editor && evento->type() == QEvent::KeyPress) {
            auto* tecla = static_cast<QKeyEvent*>(evento);
            if (esAdelante(*tecla) || esAtras(*tecla)) {
                Q_EMIT commitData(editor);
                Q_EMIT closeEditor(editor, NoHint);
                QKeyEvent copia(QEvent::KeyPress, tecla->key(), tecla->modifiers(), tecla->text());
                rejilla_->keyPressEvent(&copia);
                return true;
            }
        }
        return QStyledItemDelegate::eventFilter(objeto, evento);
    }

private:
    TkvDBGrid* rejilla_;
    mutable QPointer<QWidget> abierto_;
};

TkvDBGrid::TkvDBGrid(QWidget* parent)
    : QTableView(parent), filas_(new db::DataSetModel(this)),
      columnas_(new TkvModeloColumnas(this)), delegado_(new TkvDelegadoRejilla(this))
{
    // The view only sees the column model, which reads its rows from the data source's row model.
    columnas_->setFilas(filas_);
    columnas_->setEditable(true);
    setModel(columnas_);
    setItemDelegate(delegado_);
    setTabKeyNavigation(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    // Any key pressed starts editing the current cell with that key.
    setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                    QAbstractItemView::AnyKeyPressed);
    setWordWrap(false);
    QHeaderView* titulos = horizontalHeader();
    titulos->setSectionsMovable(true);
    titulos->setHighlightSections(false);
    // A click on a title is the title button, not a move to the top row.
    disconnect(titulos, SIGNAL(sectionPressed(int)), this, SLOT(selectColumn(int)));
    disconnect(titulos, SIGNAL(sectionEntered(int)), this, SLOT(_q_selectColumn(int)));
    // Rows have a fixed height, set in aplicarAspecto.
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    aplicarAspecto();

    // Set as a reset starts, so the section moves and resizes it causes are not taken for the
    // user's; alReiniciarModelo clears it after re-applying the widths.
    connect(columnas_, &QAbstractItemModel::modelAboutToBeReset, this,
            [this] { aplicando_ = true; });
    connect(columnas_, &QAbstractItemModel::modelReset, this, &TkvDBGrid::alReiniciarModelo);
    // A move of the dataset's record moves the current cell to that row.
    connect(filas_, &db::DataSetModel::currentRowChanged, this, &TkvDBGrid::seguirDataSet);
    connect(titulos, &QHeaderView::sectionMoved, this, &TkvDBGrid::alMoverSeccion);
    connect(titulos, &QHeaderView::sectionResized, this, &TkvDBGrid::alRedimensionarSeccion);
    // A title click reports the column's field name; a column with no field reports nothing.
    connect(titulos, &QHeaderView::sectionClicked, this, [this](int seccion) {
        if (db::Field* campo = columnas_->Campo(seccion))
            Q_EMIT OnTitleButtonClick(campo->fieldName());
    });
    // The application's focus changes are watched so that the grid and its open cell editor count
    // as one control when entering and leaving.
    connect(qApp, &QApplication::focusChanged, this, &TkvDBGrid::alCambiarFoco);
}

TkvDBGrid::~TkvDBGrid() = default;

void TkvDBGrid::aplicarAspecto()
{
    setFont(QFont(QStringLiteral("Verdana"), 8));
    QPalette paleta = palette();
    paleta.setColor(QPalette::Text, QColor(42, 42, 42));
    setPalette(paleta);
    QHeaderView* titulos = horizontalHeader();
    const QFont fuenteTitulos(QStringLiteral("Verdana"), 9, QFont::Bold);
    titulos->setFont(fuenteTitulos);
    titulos->setStyleSheet(QStringLiteral(
        "QHeaderView::section { background-color: rgb(253, 224, 138); color: rgb(42, 42, 42);"
        " font-family: Verdana; font-size: 9pt; font-weight: bold; padding: 1px 2px;"
        " border: none; border-right: 1px solid rgb(190, 165, 95);"
        " border-bottom: 1px solid rgb(190, 165, 95); }"));
    // Two title lines: a long title wraps into the second.
    titulos->setDefaultAlignment(
        Qt::Alignment::fromInt(Qt::AlignLeft | Qt::AlignVCenter | Qt::TextWordWrap));
    // Two lines of the bold title font plus 6 pixels of padding and border; with a line spacing of
    // 15 pixels the header is 36 pixels tall.
    titulos->setFixedHeight(2 * QFontMetrics(fuenteTitulos).lineSpacing() + 6);
    // Each row is the font's height plus 6 pixels.
    verticalHeader()->setDefaultSectionSize(QFontMetrics(font()).height() + 6);
    verticalHeader()->setFixedWidth(16);
    verticalHeader()->setDefaultAlignment(Qt::AlignCenter);
}

void TkvDBGrid::setDataSource(db::DataSource* fuente)
{
    // The old source's post notice is dropped first, so a former source never writes into this
    // grid; a null source leaves no connection.
    disconnect(escritura_);
    fuente_ = fuente;
    filas_->setDataSource(fuente);
    // A post that comes while a cell is open (a button's shortcut leaves the
    // focus where it is) stores what the cell shows.
    if (fuente)
        escritura_ = connect(fuente, &db::DataSource::updateRecordRequested, this,
                             &TkvDBGrid::escribirCeldaAbierta);
}

void TkvDBGrid::escribirCeldaAbierta()
{
    // Only while a cell is open and its editor still exists; the editor's text reaches the model
    // before the record is posted.
    if (state() == EditingState && delegado_->Abierto())
        commitData(delegado_->Abierto());
}

db::DataSet* TkvDBGrid::DataSet() const
{
    return filas_->dataSet();
}

// With no dataset, or a closed one, the layout is neither loaded nor compared on entering.
bool TkvDBGrid::datasetAbierto() const
{
    return DataSet() && DataSet()->isActive();
}

bool TkvDBGrid::ReadOnly() const
{
    // Read-only has no state of its own: it is the inverse of the column model's editable flag.
    return !columnas_->Editable();
}

void TkvDBGrid::setReadOnly(bool on)
{
    columnas_->setEditable(!on);
}

QStringList TkvDBGrid::Selected() const
{
    // Normally the model's lines in model order. After a header drag not yet applied, the lines in
    // the order the header shows: for each visual position its logical column, so with column 2
    // dragged to the front of three the order is 2, 0, 1.
    if (!reordenPendiente_)
        return columnas_->Lineas();
    QList<int> orden;
    const QHeaderView* titulos = horizontalHeader();
    for (int v = 0; v < titulos->count(); ++v)
        orden.append(titulos->logicalIndex(v));
    return columnas_->LineasReordenadas(orden);
}

void TkvDBGrid::setSelected(const QStringList& lineas)
{
    // The new lines carry their own order, so a drag still waiting to be applied is dropped.
    reordenPendiente_ = false;
    columnas_->setLineas(lineas);
}

db::Field* TkvDBGrid::CampoActual() const
{
    // Null when there is no current cell or its column has no field.
    return columnas_->Campo(currentIndex().column());
}

bool TkvDBGrid::setCampoActual(const QString& campo)
{
    // An unknown field name returns false and leaves the cell where it is.
    const int columna = columnas_->ColumnaDe(campo);
    if (columna < 0)
        return false;
    // With no current record (-1) row 0 is used; a row not fetched yet leaves the selection alone
    // but still returns true.
    const int fila = qMax(0, filas_->currentRow());
    if (fila < columnas_->rowCount())
        selectionModel()->setCurrentIndex(columnas_->index(fila, columna),
                                          QItemSelectionModel::ClearAndSelect);
    return true;
}

// ---- layout file ---------------------------------------------------------

QString TkvDBGrid::FicheroRejillas()
{
    // One file in the program folder for every grid, with a section each.
    return files::ProgramFolder::filePath(QStringLiteral("Rejillas.ini"));
}

QString TkvDBGrid::Seccion() const
{
    // The window is the top of the grid's own window: a window proper, or one
    // embedded in the form container.
    const QWidget* ventana = this;
    // Climbs to a window, a widget with no parent, or a widget whose parent is the form container.
    // A grid named gridLineas in a window named frmPedidos gets the section frmPedidosgridLineas;
    // a grid at the top gets just its own name.
    while (!ventana->isWindow() && ventana->parentWidget() &&
           !qobject_cast<TkvFormContainer*>(ventana->parentWidget()))
        ventana = ventana->parentWidget();
    return (ventana == this ? QString() : ventana->objectName()) + objectName();
}

void TkvDBGrid::GuardarConfiguracionRejilla()
{
    try {
        const QString fichero = FicheroRejillas();
        // A missing folder is told to the user and not created.
        if (!QFileInfo(fichero).absoluteDir().exists()) {
            PreguntasComponentes().MostrarMensaje(QStringLiteral("Directory does not exist"));
            return;
        }
        const QString seccion = Seccion();
        files::IniFile ini(fichero);
        // The writes are collected and reach the file once, at save.
        ini.setWriteThrough(false);
        // Erasing the section first drops keys of columns no longer shown.
        ini.eraseSection(seccion);
        for (const QString& linea : Selected()) {
            const QStringList p = TkvModeloColumnas::Partes(linea);
            // A line with no field name is not saved.
            if (p.value(0).isEmpty())
                continue;
            // The field name is the key and the other parts are the value; a line of the parts
            // NOMBRE, 30 and Nombre is saved as NOMBRE = 30;;Nombre;;F, the F standing in for a
            // missing fourth part, and a fifth part is appended when present.
            QString valor = p.value(1) + kDelimitador + p.value(2) + kDelimitador +
                            (p.size() > 3 ? p.at(3) : QStringLiteral("F"));
            if (p.size() > 4)
                valor += kDelimitador + p.at(4);
            ini.writeString(seccion, p.at(0), valor);
        }
        ini.save();
    } catch (...) {
        // A layout that cannot be kept is not worth stopping the user for.
    }
}

void TkvDBGrid::CargarConfiguracionRejilla()
{
    // Loading needs an open dataset; with no saved section the current layout stays.
    if (!datasetAbierto())
        return;
    const files::IniFile ini(FicheroRejillas());
    const auto valores = ini.readSectionValues(Seccion());
    if (valores.isEmpty())
        return;
    const QStringList antes = Selected();
    QStringList lineas;
    QStringList campos;
    for (const auto& [clave, valor] : valores) {
        // A single value without the delimiter stops the whole load, so the layout is left as it
        // was.
        if (!valor.contains(kDelimitador)) {
            PreguntasComponentes().MostrarMensaje(QStringLiteral("Key Delimiter Not Found"));
            return;
        }
        // 30;;Nombre;;F under the key NOMBRE becomes the line NOMBRE, 30, Nombre and F joined by
        // tabs.
        lineas.append(clave + QLatin1Char('\t') +
                      QString(valor).replace(kDelimitador, QStringLiteral("\t")));
        campos.append(clave.toUpper());
    }
    // Once GuardarColumnasIniciales has run, current columns whose field is not among the saved
    // keys, compared without case, are kept at the end, so a field added after the layout was
    // saved still shows.
    if (comprobarNuevos_) {
        for (const QString& linea : antes) {
            if (!campos.contains(TkvModeloColumnas::Partes(linea).value(0).toUpper()))
                lineas.append(linea);
        }
    }
    // The model is only reset when the loaded lines differ from the current ones.
    if (lineas != antes)
        setSelected(lineas);
}

void TkvDBGrid::GuardarColumnasIniciales()
{
    // Only the first call counts: it takes the column lines as they are then and turns on keeping
    // new columns when loading.
    if (inicialesTomadas_)
        return;
    inicialesTomadas_ = true;
    comprobarNuevos_ = true;
    iniciales_ = Selected();
}

// ---- entering and leaving ------------------------------------------------

void TkvDBGrid::alCambiarFoco(QWidget*, QWidget* ahora)
{
    // Another window (a message, a pop-up) or another application taking the
    // focus is no leaving: the grid is still the window's current control.
    if (!ahora || ahora->window() != window())
        return;
    // The open cell editor is a child of the grid, so moving between the grid and its editor
    // changes nothing; OnEnter and OnExit fire only when dentro_ changes.
    const bool dentro = ahora == this || isAncestorOf(ahora);
    if (dentro == dentro_)
        return;
    dentro_ = dentro;
    if (dentro)
        entrar();
    else
        salir();
}

void TkvDBGrid::entrar()
{
    if (guardarColumnas_) {
        EjecutarPaso(QStringLiteral("DoEnter"), [this] {
            // A design that gained or lost a column, or a user who hid one:
            // the saved layout no longer fits, so the current one replaces it.
            if (filtrarRejillas_ && datasetAbierto()) {
                const files::IniFile ini(FicheroRejillas());
                // A saved key count that differs from the column count means the layout no longer
                // fits, so the current layout is saved over it before the load reads it back.
                if (ini.readSection(Seccion()).size() != Selected().size())
                    GuardarConfiguracionRejilla();
            }
            CargarConfiguracionRejilla();
        });
    }
    Q_EMIT OnEnter();
}

void TkvDBGrid::salir()
{
    // The layout is saved before the window hears of the leaving.
    if (guardarColumnas_)
        GuardarConfiguracionRejilla();
    Q_EMIT OnExit();
}

// ---- columns -------------------------------------------------------------

int TkvDBGrid::pixeles(int caracteres) const
{
    // The width of the given count of zero digits plus 4 pixels; a count below 1 counts as 1. With
    // a zero 7 pixels wide, 10 characters give 74 pixels.
    return qMax(1, caracteres) * fontMetrics().horizontalAdvance(QLatin1Char('0')) + 4;
}

int TkvDBGrid::caracteres(int pixeles) const
{
    const int ancho = qMax(1, fontMetrics().horizontalAdvance(QLatin1Char('0')));
    // The inverse, rounded to the nearest count and never below 1: 74 pixels with a 7-pixel zero
    // give 10. The digit width is held at 1 or more so the division cannot be by zero.
    return qMax(1, qRound((pixeles - 4) / double(ancho)));
}

void TkvDBGrid::aplicarAnchos()
{
    QHeaderView* titulos = horizontalHeader();
    // The model has the order; the header keeps its moves across a reset.
    for (int l = 0; l < titulos->count(); ++l) {
        // Each section is moved back to its logical place, so what the view shows matches the
        // model's order after a reset.
        if (titulos->visualIndex(l) != l)
            titulos->moveSection(titulos->visualIndex(l), l);
    }
    // A column is never narrower than the longest word of its title.
    for (int c = 0; c < columnas_->columnCount(); ++c)
        titulos->resizeSection(c, qMax(pixeles(columnas_->Ancho(c)), anchoTitulo(c)));
}

// A title wraps into its second line between words, never inside one.
int TkvDBGrid::anchoTitulo(int columna) const
{
    const QString titulo =
        columnas_->headerData(columna, Qt::Horizontal, Qt::DisplayRole).toString();
    const QFontMetrics medida(horizontalHeader()->font());
    // Only the widest word counts, since the title may wrap between words: for Fecha de entrega it
    // is the width of entrega.
    int ancho = 0;
    for (const QString& palabra :
         titulo.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts))
        ancho = qMax(ancho, medida.horizontalAdvance(palabra));
    // The section's padding and border, and a pixel the advance rounds away.
    return ancho + 8;
}

void TkvDBGrid::alReiniciarModelo()
{
    // The resizes made here are not written back into the model as the user's widths.
    aplicando_ = true;
    aplicarAnchos();
    aplicando_ = false;
    seguirDataSet();
}

void TkvDBGrid::alRedimensionarSeccion(int seccion, int, int nuevo)
{
    // A width the user drags is stored in the model as a character count.
    if (!aplicando_)
        columnas_->setAncho(seccion, caracteres(nuevo));
}

void TkvDBGrid::alMoverSeccion()
{
    // Only the first move of a drag schedules the step; later moves while it waits do nothing, and
    // a reset's own moves are ignored.
    if (aplicando_ || reordenPendiente_)
        return;
    reordenPendiente_ = true;
    // Not while the header is still handling the drag.
    QMetaObject::invokeMethod(
        this,
        [this] {
            // A setSelected in between has already cleared the flag and given its own lines.
            if (!reordenPendiente_)
                return;
            // Read before clearing the flag: only while it is set does Selected follow the
            // header's order.
            const QStringList lineas = Selected();
            reordenPendiente_ = false;
            columnas_->setLineas(lineas);
        },
        Qt::QueuedConnection);
}

// ---- current record ------------------------------------------------------

void TkvDBGrid::currentChanged(const QModelIndex& actual, const QModelIndex& anterior)
{
    // The field first: the view's own step may already move the dataset,
    // and the grid follows it on this field.
    db::Field* campo = columnas_->Campo(actual.column());
    const QString nombre = campo ? campo->fieldName() : QString();
    // A column change is a valid cell whose field name differs from the current one; the name is
    // stored before the view's step so that seguirDataSet keeps this column.
    const bool otraColumna = actual.isValid() && nombre != campoActual_;
    const bool habia = !campoActual_.isEmpty();
    if (otraColumna)
        campoActual_ = nombre;
    QTableView::currentChanged(actual, anterior);
    if (otraColumna) {
        // The first column entered gets OnColEnter with no OnColExit before it; both are emitted
        // after the view has moved.
        if (habia)
            Q_EMIT OnColExit();
        Q_EMIT OnColEnter();
    }
    // Nothing is pushed to the dataset while the view is following it, or when the row is already
    // the current record.
    if (sincronizando_ || !actual.isValid() || actual.row() == filas_->currentRow())
        return;
    db::DataSet* ds = DataSet();
    if (ds && ds->isEditing()) {
        // Leaving an edited row posts it, and the post rebuilds the rows:
        // not while the view is still changing its current cell.
        if (!sincronizacionPendiente_) {
            // However many cell changes come before the queued call runs, only one sync is queued.
            sincronizacionPendiente_ = true;
            QMetaObject::invokeMethod(this, &TkvDBGrid::sincronizarFila, Qt::QueuedConnection);
        }
        return;
    }
    sincronizarFila();
}

void TkvDBGrid::sincronizarFila()
{
    // The flag is cleared first, so the seguirDataSet below is not skipped.
    sincronizacionPendiente_ = false;
    const int fila = currentIndex().row();
    db::DataSet* ds = DataSet();
    if (fila < 0 || !ds || !ds->isActive() || fila == filas_->currentRow())
        return;
    EjecutarPaso(QStringLiteral("Scroll"), [&] { moverDataSetA(fila); });
    // The cell then goes to wherever the dataset actually landed, which may not be the clicked
    // row.
    seguirDataSet();
}

void TkvDBGrid::moverDataSetA(int fila)
{
    db::DataSet& ds = *DataSet();
    if (ds.state() == db::DataSetState::Insert) {
        // The new row sits among the others: once posted it stays there, once
        // cancelled the rows below it move up.
        const int posicion = ds.insertPosition();
        const int antes = ds.recordCount();
        ds.checkBrowseMode();
        // With a new row inserted at position 3 and row 5 clicked, an unchanged record count makes
        // the target 4; otherwise it stays 5.
        if (ds.recordCount() == antes && fila > posicion)
            --fila;
    }
    ds.setRecNo(fila);
}

void TkvDBGrid::seguirDataSet()
{
    // While a sync is queued the view's row is the one to win, so the dataset's is not imposed on
    // it.
    if (sincronizacionPendiente_)
        return;
    const int fila = filas_->currentRow();
    if (fila < 0 || fila >= columnas_->rowCount() || columnas_->columnCount() == 0)
        return;
    // The column of the remembered field, or else the current column or 0, clamped to the last
    // column; a row not fetched yet, or no columns at all, changes nothing.
    int columna = columnas_->ColumnaDe(campoActual_);
    if (columna < 0)
        columna = qMax(0, currentIndex().column());
    const QModelIndex celda = columnas_->index(fila, qMin(columna, columnas_->columnCount() - 1));
    if (celda == currentIndex())
        return;
    // Marks the move as the grid's own, so currentChanged does not send it back to the dataset.
    sincronizando_ = true;
    selectionModel()->setCurrentIndex(celda, QItemSelectionModel::ClearAndSelect);
    sincronizando_ = false;
}

bool TkvDBGrid::edit(const QModelIndex& indice, EditTrigger disparador, QEvent* evento)
{
    const bool editaria = disparador == AllEditTriggers || (editTriggers() & disparador);
    // Triggers that are off, invalid cells and the current record's row go straight to the view.
    if (!editaria || !indice.isValid() ||
        (indice.row() == filas_->currentRow() && !sincronizacionPendiente_))
        return QTableView::edit(indice, disparador, evento);
    // Cells are edited on the dataset's current record only.
    const int fila = indice.row();
    const int columna = indice.column();
    selectionModel()->setCurrentIndex(columnas_->index(fila, columna),
                                      QItemSelectionModel::ClearAndSelect);
    sincronizarFila();
    // When the dataset could not reach the row, for example because leaving an edited row failed
    // to post, no editor opens.
    if (filas_->currentRow() != fila)
        return false;
    return QTableView::edit(columnas_->index(fila, columna), disparador, evento);
}

// ---- keys ----------------------------------------------------------------

void TkvDBGrid::keyPressEvent(QKeyEvent* evento)
{
    // Without enterToTab every key gets the platform handling.
    if (!enterToTab_) {
        teclaPlataforma(evento);
        return;
    }
    const int tecla = evento->key();
    const bool adelante = esAdelante(*evento);
    const bool atras = esAtras(*evento);
    evento->accept();
    if (adelante || atras) {
        const int columna = currentIndex().column();
        const int ultima = columnas_->columnCount() - 1;
        // Inside a row Enter and Tab move one column. At the last column going forward, moveByRow_
        // lets the platform handling wrap to the next row; without it the key is only reported and
        // the cell stays.
        if (currentIndex().isValid() && (adelante ? columna < ultima : columna > 0)) {
            setCurrentIndex(columnas_->index(currentIndex().row(), columna + (adelante ? 1 : -1)));
            return;
        }
        if (moveByRow_)
            teclaPlataforma(evento);
        else
            Q_EMIT OnKeyDown(tecla, evento->modifiers());
        return;
    }
    const bool deFila = tecla == Qt::Key_PageUp || tecla == Qt::Key_PageDown ||
                        tecla == Qt::Key_Up || tecla == Qt::Key_Down;
    // Without moveByRow_ the row keys are only reported, leaving the move to the window.
    if (deFila && !moveByRow_) {
        Q_EMIT OnKeyDown(tecla, evento->modifiers());
        return;
    }
    teclaPlataforma(evento);
}

// What the platform grid does with a key; it tells the key first.
void TkvDBGrid::teclaPlataforma(QKeyEvent* evento)
{
    // Every key reaches OnKeyDown here before anything is done with it.
    Q_EMIT OnKeyDown(evento->key(), evento->modifiers());
    db::DataSet* ds = DataSet();
    // Editing needs a grid that is not read-only and an open dataset that can be modified.
    const bool editable = !ReadOnly() && ds && ds->isActive() && ds->canModify();
    if (esAdelante(*evento) || esAtras(*evento)) {
        evento->accept();
        // Enter and Tab walk the cells, wrapping from row to row.
        avanzarCelda(esAdelante(*evento));
        return;
    }
    switch (evento->key()) {
    case Qt::Key_Escape:
        // Escape cancels an edited record; otherwise the view handles it.
        if (ds && ds->isEditing()) {
            evento->accept();
            EjecutarPaso(QStringLiteral("KeyDown"), [ds] { ds->cancel(); });
            return;
        }
        break;
    case Qt::Key_Insert:
        // Only a bare Insert, and only when inserts are allowed.
        if (allowInsert_ && editable && evento->modifiers() == Qt::NoModifier) {
            evento->accept();
            EjecutarPaso(QStringLiteral("KeyDown"), [ds] { ds->insert(); });
            return;
        }
        break;
    case Qt::Key_Down:
        // Down on the last row fetched so far is handled apart.
        if (currentIndex().row() == columnas_->rowCount() - 1) {
            ultimaFilaAbajo(evento);
            return;
        }
        break;
    case Qt::Key_Home:
    case Qt::Key_End:
        if ((evento->modifiers() & Qt::ControlModifier) && ds && ds->isActive()) {
            evento->accept();
            irAlExtremo(evento->key() == Qt::Key_End);
            return;
        }
        break;
    default:
        break;
    }
    // Any other key, or a case above that did not apply, goes to the view.
    QTableView::keyPressEvent(evento);
}

void TkvDBGrid::ultimaFilaAbajo(QKeyEvent* evento)
{
    // When more rows can be fetched they are, and the view then moves down into them.
    if (columnas_->canFetchMore({})) {
        columnas_->fetchMore({});
        QTableView::keyPressEvent(evento);
        return;
    }
    evento->accept();
    db::DataSet* ds = DataSet();
    const bool editable = !ReadOnly() && ds && ds->isActive() && ds->canModify();
    // An untouched new row is not followed by another.
    if (!allowInsert_ || !editable ||
        (ds->state() == db::DataSetState::Insert && !ds->isModified()))
        return;
    // Below the last record a new one is appended.
    EjecutarPaso(QStringLiteral("KeyDown"), [ds] { ds->append(); });
}

// The dataset's first or last record, not the grid's first or last row
// fetched so far: the rest of the result is fetched to reach the end. The
// rows come in one notice, not one per chunk, and the grid keeps its column.
void TkvDBGrid::irAlExtremo(bool ultimo)
{
    db::DataSet* ds = DataSet();
    EjecutarPaso(QStringLiteral("KeyDown"), [ds, ultimo] {
        TkvCursorEspera espera;
        // Controls are told once, when re-enabled; the guard re-enables them even if the move
        // throws.
        ds->disableControls();
        const auto activar = qScopeGuard([ds] { ds->enableControls(); });
        if (ultimo)
            ds->last();
        else
            ds->first();
    });
    // The cell is moved to the new record before the view is laid out again.
    seguirDataSet();
    // The scroll bar learns of the new rows only in the view's next layout:
    // the row is shown now, not clipped to the rows there were.
    updateGeometries();
    scrollTo(currentIndex());
}

void TkvDBGrid::avanzarCelda(bool adelante)
{
    const QModelIndex actual = currentIndex();
    const int columnas = columnas_->columnCount();
    if (!actual.isValid() || columnas == 0)
        return;
    int fila = actual.row();
    // With 5 columns, forward from (3, 4) goes to (4, 0), and back from (4, 0) to (3, 4).
    int columna = actual.column() + (adelante ? 1 : -1);
    if (columna >= columnas) {
        // At the last fetched row one more chunk is fetched first; if still no row follows, the
        // cell stays.
        if (fila + 1 >= columnas_->rowCount() && columnas_->canFetchMore({}))
            columnas_->fetchMore({});
        if (fila + 1 >= columnas_->rowCount())
            return;
        ++fila;
        columna = 0;
    } else if (columna < 0) {
        // Back from the first cell of row 0 does nothing.
        if (fila == 0)
            return;
        --fila;
        columna = columnas - 1;
    }
    setCurrentIndex(columnas_->index(fila, columna));
}

void TkvDBGrid::setCampoResaltado(const QString& campo)
{
    columnas_->setCampoResaltado(campo);
}

// Paints a cell as a centred check box instead of text, for an OnDrawColumnCell handler that then
// returns true.
void PintarCasillaCelda(QPainter& pintor, const QStyleOptionViewItem& opcion, bool marcada)
{
    const QWidget* rejilla = opcion.widget;
    QStyle* estilo = rejilla ? rejilla->style() : QApplication::style();
    QStyleOptionViewItem fondo = opcion;
    // The background and selection are drawn without the cell's text.
    fondo.text.clear();
    estilo->drawPrimitive(QStyle::PE_PanelItemViewItem, &fondo, &pintor, rejilla);
    QStyleOptionButton casilla;
    casilla.state = QStyle::State_Enabled | (marcada ? QStyle::State_On : QStyle::State_Off);
    const QRect caja = estilo->subElementRect(QStyle::SE_CheckBoxIndicator, &casilla, rejilla);
    // Only the indicator's size is taken from the style; it is centred in the cell, following the
    // option's layout direction.
    casilla.rect = QStyle::alignedRect(opcion.direction, Qt::AlignCenter, caja.size(), opcion.rect);
    estilo->drawPrimitive(QStyle::PE_IndicatorCheckBox, &casilla, &pintor, rejilla);
}
