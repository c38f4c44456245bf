/*
 * Shows the lookup table's rows in a popup QTableView. The popup sits on a column model over a row
 * model, and that row model is fed by the combo's own data source. The combo's row index and the
 * lookup table's record number are used as the same number. A value comes in from the bound field
 * through MostrarCampo, or from setLookupValue; mostrarValor then locates it by the key field and
 * selects that row. A user choice arrives through activated and goes to alElegir, which writes the
 * key to the field at once. showPopup and hidePopup report in OnCloseUp whether a row was chosen
 * while the list was open.
 */
#include "kvDBLookupCombo.h"

#include "kvControles.h"
#include "kvModeloColumnas.h"

#include <QApplication>
#include <QFocusEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QScrollBar>
#include <QTableView>
#include <db/DataSet.h>
#include <db/DataSetModel.h>
#include <db/Field.h>

TkvDBLookupCombo::TkvDBLookupCombo(QWidget* parent)
    : QComboBox(parent), fuenteLista_(new db::DataSource(this)), filas_(new db::DataSetModel(this)),
      columnas_(new TkvModeloColumnas(this)), lista_(new QTableView(this))
{
    // When the value is not found, mostrarValor sets index -1, and the box then shows this blank
    // placeholder.
    setPlaceholderText(QStringLiteral(" "));
    filas_->setDataSource(fuenteLista_);
    columnas_->setFilas(filas_);
    lista_->setSelectionBehavior(QAbstractItemView::SelectRows);
    lista_->setSelectionMode(QAbstractItemView::SingleSelection);
    lista_->verticalHeader()->hide();
    lista_->setShowGrid(false);
    lista_->setWordWrap(false);
    lista_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setModel(columnas_);
    setView(lista_);
    setModelColumn(0);
    // A choice is written at once: leaving has nothing left to write.
    setEscribeAlSalir(false);
    // The field receives valor_, the key that alElegir reads from the chosen row just before it
    // calls updateRecord.
    enlace_.updateData = [this](db::Field& campo) { campo.setValue(valor_); };
    // After the rows or the column lines change, the widths are measured again and the value is
    // located again, because its row may have moved.
    connect(columnas_, &QAbstractItemModel::modelReset, this, [this] {
        ajustarLista();
        mostrarValor();
    });
    connect(this, &QComboBox::activated, this, &TkvDBLookupCombo::alElegir);
}

TkvDBLookupCombo::~TkvDBLookupCombo() = default;

void TkvDBLookupCombo::setLookupTable(db::DataSet* tabla)
{
    fuenteLista_->setDataSet(tabla);
}

db::DataSet* TkvDBLookupCombo::LookupTable() const
{
    return fuenteLista_->dataSet();
}

void TkvDBLookupCombo::setLookupField(const QString& campo)
{
    campoClave_ = campo;
    Cargar();
}

void TkvDBLookupCombo::setSelected(const QStringList& lineas)
{
    columnas_->setLineas(lineas);
}

QStringList TkvDBLookupCombo::Selected() const
{
    return columnas_->Lineas();
}

void TkvDBLookupCombo::ajustarLista()
{
    // Column widths are counted in characters of width '0'. For example, Ancho 10 with a '0' of 7
    // px gives 10*7+8 = 78 px, and qMax keeps a zero-width column at one character.
    const int cero = lista_->fontMetrics().horizontalAdvance(QLatin1Char('0'));
    int total = 0;
    for (int c = 0; c < columnas_->columnCount(); ++c) {
        const int ancho = qMax(1, columnas_->Ancho(c)) * cero + 8;
        lista_->setColumnWidth(c, ancho);
        total += ancho;
    }
    // With a single column there is nothing to title.
    lista_->horizontalHeader()->setVisible(columnas_->columnCount() > 1);
    lista_->horizontalHeader()->setStretchLastSection(true);
    // The popup is made at least as wide as all its columns, plus the vertical scroll bar and a
    // small margin.
    lista_->setMinimumWidth(total + lista_->verticalScrollBar()->sizeHint().width() + 4);
}

void TkvDBLookupCombo::setLookupValue(const QVariant& valor)
{
    valor_ = valor;
    mostrarValor();
}

void TkvDBLookupCombo::MostrarCampo()
{
    db::Field* campo = enlace_.field();
    valor_ = campo && enlace_.isActive() ? campo->value() : QVariant();
    mostrarValor();
}

void TkvDBLookupCombo::mostrarValor()
{
    db::DataSet* tabla = LookupTable();
    int fila = -1;
    // With no active table, a null value, no key field or no columns, nothing is looked up, fila
    // stays -1 and the box shows blank.
    if (tabla && tabla->isActive() && !valor_.isNull() && !campoClave_.isEmpty() &&
        columnas_->columnCount() > 0) {
        EjecutarPaso(QStringLiteral("DataChange"), [&] {
            // The list stands on the row of the value, as the box shows it.
            if (tabla->locate(campoClave_, valor_))
                fila = tabla->recNo();
        });
    }
    // alElegir returns while cargando_ is set, so this selection made by the code is never taken
    // as a user's choice.
    cargando_ = true;
    setCurrentIndex(fila);
    cargando_ = false;
}

void TkvDBLookupCombo::alElegir(int fila)
{
    db::DataSet* tabla = LookupTable();
    if (cargando_ || !tabla || !tabla->isActive() || fila < 0)
        return;
    // When the bound record cannot be put in edit, the choice is refused with a beep before the
    // lookup table moves.
    if (Enlazada() && !PonerEnEdicion()) {
        QApplication::beep();
        Cargar();
        return;
    }
    // The order matters: the table is moved to the chosen row before the key is read, and valor_
    // is set before updateRecord, because updateData writes valor_ into the field.
    const bool hecho = EjecutarPaso(QStringLiteral("CloseUp"), [&] {
        tabla->setRecNo(fila);
        valor_ = tabla->fieldByName(campoClave_).value();
        if (Enlazada()) {
            enlace_.setModified();
            enlace_.updateRecord();
        }
    });
    elegido_ = hecho;
}

void TkvDBLookupCombo::showPopup()
{
    // Reset on each opening, so OnCloseUp reports only a choice made during this opening.
    elegido_ = false;
    QComboBox::showPopup();
}

void TkvDBLookupCombo::hidePopup()
{
    QComboBox::hidePopup();
    // The choice, if any, is made once the list has closed.
    QMetaObject::invokeMethod(
        this,
        [this] {
            Q_EMIT OnCloseUp(elegido_);
            elegido_ = false;
        },
        Qt::QueuedConnection);
}

void TkvDBLookupCombo::keyPressEvent(QKeyEvent* evento)
{
    const int tecla = evento->key();
    Q_EMIT OnKeyDown(tecla, evento->modifiers());
    // OnKeyDown has already been sent for every key, Enter included; with EnterToTab on, Enter is
    // consumed and focus moves on.
    if (EnterToTab() && (tecla == Qt::Key_Return || tecla == Qt::Key_Enter)) {
        evento->accept();
        EnviarTabulador(*this, true);
        return;
    }
    QComboBox::keyPressEvent(evento);
}

void TkvDBLookupCombo::focusInEvent(QFocusEvent* evento)
{
    Entrar();
    QComboBox::focusInEvent(evento);
}

void TkvDBLookupCombo::focusOutEvent(QFocusEvent* evento)
{
    Salir(*evento);
    QComboBox::focusOutEvent(evento);
}
