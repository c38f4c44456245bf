/*
 * Presents the rows of a db::DataSetModel through a configurable set of columns. Each column line
 * holds a field name, a width in characters, a title and an optional "T" for read-only, and Lineas
 * joins these parts with tabs. reconstruir maps every line whose field the open dataset has to a
 * column in columnas_. When no lines are given, the lines are derived from the visible fields.
 * Resets, inserts and data changes of the row model are relayed across all columns, and the
 * current row is marked in the vertical header.
 */
#include "kvModeloColumnas.h"

#include <QFont>

#include "kvControles.h"
#include "kvNumeros.h"

#include <db/DataSet.h>
#include <db/DataSource.h>
#include <db/Field.h>

TkvModeloColumnas::TkvModeloColumnas(QObject* parent) : QAbstractTableModel(parent) {}

// Disconnects the old row model, resets around the switch and then relays the new model's signals.
// A reset of the rows rebuilds the columns between begin and end, so a reopened dataset gets its
// columns mapped again.
void TkvModeloColumnas::setFilas(db::DataSetModel* filas)
{
    if (filas_)
        disconnect(filas_, nullptr, this, nullptr);
    beginResetModel();
    filas_ = filas;
    reconstruir();
    endResetModel();
    if (!filas_)
        return;
    connect(filas_, &QAbstractItemModel::modelAboutToBeReset, this,
            &TkvModeloColumnas::beginResetModel);
    connect(filas_, &QAbstractItemModel::modelReset, this, [this] {
        reconstruir();
        endResetModel();
    });
    connect(filas_, &QAbstractItemModel::rowsAboutToBeInserted, this,
            [this](const QModelIndex&, int primera, int ultima) {
                // Rows are always inserted at the top level; the parent index of the row model is
                // dropped.
                beginInsertRows({}, primera, ultima);
            });
    connect(filas_, &QAbstractItemModel::rowsInserted, this, &TkvModeloColumnas::endInsertRows);
    connect(filas_, &QAbstractItemModel::dataChanged, this,
            [this](const QModelIndex& desde, const QModelIndex& hasta) {
                // An invalid index stands for the current row. For example, a change signalled
                // with invalid indexes while currentRow() is 5 repaints row 5 across every column.
                int primera = desde.isValid() ? desde.row() : filas_->currentRow();
                int ultima = hasta.isValid() ? hasta.row() : primera;
                if (primera < 0 || columnas_.isEmpty())
                    return;
                Q_EMIT dataChanged(index(primera, 0), index(ultima, columnCount() - 1));
            });
    connect(filas_, &db::DataSetModel::currentRowChanged, this,
            &TkvModeloColumnas::alCambiarFilaActual);
}

db::DataSet* TkvModeloColumnas::DataSet() const
{
    return filas_ ? filas_->dataSet() : nullptr;
}

void TkvModeloColumnas::setLineas(const QStringList& lineas)
{
    beginResetModel();
    lineas_.clear();
    for (const QString& l : lineas)
        lineas_.append(Partes(l));
    // An empty list turns derivation from the visible fields back on; any other list is kept as
    // given.
    derivadas_ = lineas.isEmpty();
    reconstruir();
    endResetModel();
}

QStringList TkvModeloColumnas::Lineas() const
{
    QStringList lineas;
    for (const QStringList& partes : lineas_)
        lineas.append(partes.join(QLatin1Char('\t')));
    return lineas;
}

// Builds one line per visible field, made of its name, display width and label. The lines are
// replaced only when the list of names changed, so a reopen with the same fields keeps the widths
// set through setAncho.
void TkvModeloColumnas::derivar()
{
    db::DataSet* ds = DataSet();
    if (!ds || !ds->isActive())
        return;
    QList<QStringList> nuevas;
    for (db::Field* f : ds->fieldList()) {
        if (f->isVisible())
            nuevas.append({f->fieldName(), QString::number(f->displayWidth()), f->displayLabel()});
    }
    // The same fields keep the widths the user gave them.
    QStringList antes, ahora;
    for (const QStringList& p : lineas_)
        antes.append(p.value(0));
    for (const QStringList& p : nuevas)
        ahora.append(p.value(0));
    if (antes != ahora)
        lineas_ = nuevas;
}

void TkvModeloColumnas::reconstruir()
{
    columnas_.clear();
    // filaIndicador_ stays -1 while there is no open dataset.
    filaIndicador_ = -1;
    db::DataSet* ds = DataSet();
    if (!ds || !ds->isActive())
        return;
    if (derivadas_)
        derivar();
    for (int i = 0; i < lineas_.size(); ++i) {
        // A line naming a field the dataset lacks gets no column but stays in lineas_, so Lineas
        // still returns it.
        if (db::Field* f = ds->findField(lineas_.at(i).value(0)))
            columnas_.append({i, f});
    }
    filaIndicador_ = filas_->currentRow();
}

db::Field* TkvModeloColumnas::Campo(int columna) const
{
    return columna >= 0 && columna < columnas_.size() ? columnas_.at(columna).campo : nullptr;
}

int TkvModeloColumnas::ColumnaDe(const QString& campo) const
{
    for (int c = 0; c < columnas_.size(); ++c) {
        // The comparison ignores case, and the result is -1 when no column shows the field.
        if (columnas_.at(c).campo->fieldName().compare(campo, Qt::CaseInsensitive) == 0)
            return c;
    }
    return -1;
}

int TkvModeloColumnas::Ancho(int columna) const
{
    if (columna < 0 || columna >= columnas_.size())
        return 0;
    // A missing width part reads as 0.
    return lineas_.at(columnas_.at(columna).linea).value(1).toInt();
}

void TkvModeloColumnas::setAncho(int columna, int caracteres)
{
    if (columna < 0 || columna >= columnas_.size())
        return;
    QStringList& partes = lineas_[columnas_.at(columna).linea];
    // A short line is padded to three parts, so the width lands in the second part and a title
    // slot exists.
    while (partes.size() < 3)
        partes.append(QString());
    partes[1] = QString::number(caracteres);
}

QString TkvModeloColumnas::Titulo(int columna) const
{
    if (columna < 0 || columna >= columnas_.size())
        return {};
    return lineas_.at(columnas_.at(columna).linea).value(2);
}

bool TkvModeloColumnas::SoloLectura(int columna) const
{
    if (columna < 0 || columna >= columnas_.size())
        return true;
    return lineas_.at(columnas_.at(columna).linea).value(3) == QLatin1String("T");
}

QStringList TkvModeloColumnas::LineasReordenadas(const QList<int>& orden) const
{
    QList<QStringList> nuevas = lineas_;
    if (orden.size() == columnas_.size()) {
        for (int c = 0; c < orden.size(); ++c)
            nuevas[columnas_.at(c).linea] = lineas_.at(columnas_.at(orden.at(c)).linea);
    }
    QStringList lineas;
    for (const QStringList& partes : nuevas)
        lineas.append(partes.join(QLatin1Char('\t')));
    return lineas;
}

void TkvModeloColumnas::Reordenar(const QList<int>& orden)
{
    if (orden.size() != columnas_.size())
        return;
    // Columns the user arranged are his, no longer derived from the fields.
    setLineas(LineasReordenadas(orden));
}

int TkvModeloColumnas::rowCount(const QModelIndex& padre) const
{
    return padre.isValid() || !filas_ ? 0 : filas_->rowCount();
}

int TkvModeloColumnas::columnCount(const QModelIndex& padre) const
{
    return padre.isValid() ? 0 : static_cast<int>(columnas_.size());
}

QVariant TkvModeloColumnas::data(const QModelIndex& indice, int rol) const
{
    db::DataSet* ds = DataSet();
    db::Field* campo = Campo(indice.column());
    // Rows past rowCount and columns with no field give no data.
    if (!ds || !campo || indice.row() >= rowCount())
        return {};
    switch (rol) {
    case Qt::DisplayRole:
        return ds->displayText(indice.row(), *campo);
    case Qt::EditRole:
        // Only the current row gives its editing text, since setData edits only that row; every
        // other row gives its display text.
        if (indice.row() == filas_->currentRow())
            return TextoEdicion(*campo);
        return ds->displayText(indice.row(), *campo);
    case Qt::TextAlignmentRole:
        // Numeric fields align to the right and all others to the left.
        return TipoNumeroDe(campo) == TipoNumero::Ninguno ? int(Qt::AlignLeft | Qt::AlignVCenter)
                                                          : int(Qt::AlignRight | Qt::AlignVCenter);
    default:
        return {};
    }
}

void TkvModeloColumnas::setCampoResaltado(const QString& campo)
{
    if (resaltado_ == campo)
        return;
    resaltado_ = campo;
    // With no columns there is no range of headers to signal.
    if (columnCount() > 0)
        Q_EMIT headerDataChanged(Qt::Horizontal, 0, columnCount() - 1);
}

QVariant TkvModeloColumnas::headerData(int seccion, Qt::Orientation orientacion, int rol) const
{
    if (rol == Qt::FontRole && orientacion == Qt::Horizontal) {
        const db::Field* campo = Campo(seccion);
        // Only the highlighted field's header is bold, compared case-insensitively; every other
        // header keeps the view's font.
        if (resaltado_.isEmpty() || !campo ||
            campo->fieldName().compare(resaltado_, Qt::CaseInsensitive) != 0)
            return {};
        QFont negrita;
        negrita.setBold(true);
        return negrita;
    }
    if (rol != Qt::DisplayRole)
        return {};
    if (orientacion == Qt::Vertical) {
        // Only the indicator row gets a mark: "*" while the dataset inserts, and a triangle
        // otherwise.
        if (seccion != filaIndicador_)
            return QString();
        db::DataSet* ds = DataSet();
        return ds && ds->state() == db::DataSetState::Insert ? QStringLiteral("*")
                                                             : QStringLiteral("\u25B8");
    }
    // "~" breaks a title into its two lines.
    return Titulo(seccion).replace(QLatin1Char('~'), QLatin1Char('\n'));
}

bool TkvModeloColumnas::Permite(const QModelIndex& indice) const
{
    db::DataSet* ds = DataSet();
    db::Field* campo = Campo(indice.column());
    // A cell is editable only when the model allows editing, its line is not marked "T", its field
    // is neither read-only nor calculated, and the dataset can be modified.
    return editable_ && ds && campo && !SoloLectura(indice.column()) && !campo->isReadOnly() &&
           !campo->isCalculated() && ds->canModify();
}

Qt::ItemFlags TkvModeloColumnas::flags(const QModelIndex& indice) const
{
    Qt::ItemFlags f = QAbstractTableModel::flags(indice);
    if (indice.isValid() && Permite(indice))
        f |= Qt::ItemIsEditable;
    return f;
}

bool TkvModeloColumnas::setData(const QModelIndex& indice, const QVariant& valor, int rol)
{
    // Values go only to the current row, because the field holds the dataset's current record.
    if (rol != Qt::EditRole || !Permite(indice) || indice.row() != filas_->currentRow())
        return false;
    db::Field* campo = Campo(indice.column());
    const QString texto = valor.toString();
    // An unchanged text returns true without putting the dataset into edit.
    if (texto == TextoEdicion(*campo))
        return true;
    return EjecutarPaso(QStringLiteral("UpdateData"), [&] {
        db::DataSource* fuente = filas_->dataSource();
        // When the data source cannot enter edit, the text is not written.
        if (fuente && fuente->edit())
            campo->setText(texto);
    });
}

bool TkvModeloColumnas::canFetchMore(const QModelIndex& padre) const
{
    // Only the top level fetches more, and the row model does the fetching.
    return !padre.isValid() && filas_ && filas_->canFetchMore({});
}

void TkvModeloColumnas::fetchMore(const QModelIndex& padre)
{
    if (!padre.isValid() && filas_)
        filas_->fetchMore({});
}

void TkvModeloColumnas::alCambiarFilaActual(int fila)
{
    const int antes = filaIndicador_;
    filaIndicador_ = fila;
    const int n = rowCount();
    // The old and new indicator headers are signalled only when they are within the rows. For
    // example, moving from row 3 to row 4 of 10 signals rows 3 and 4 alone.
    if (antes >= 0 && antes < n)
        Q_EMIT headerDataChanged(Qt::Vertical, antes, antes);
    if (fila >= 0 && fila < n)
        Q_EMIT headerDataChanged(Qt::Vertical, fila, fila);
}
