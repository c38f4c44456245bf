#pragma once

#include "kvSentenciasBusqueda.h"

#include <QColor>
#include <QString>
#include <QStyleOptionViewItem>
#include <QVariantMap>
#include <functional>

class QLabel;
class QMenu;
class QModelIndex;
class QPainter;
class QWidget;
class TkvDBGrid;
class TkvIBQuery;
namespace db {
class DataSource;
class Database;
class Field;
} // namespace db

// What the two search windows share about their result: running a search
// statement on the result query with its count, the error boxes, the field
// formats, the positioning of the list, the chosen row's value and the check
// boxes of the grid. Each window keeps its own statement builder, modes and
// key table.
class TkvResultadoScan
{
public:
    TkvResultadoScan(TkvIBQuery& consulta, QLabel& contador);

    // The statement on the query with the values it names; then the count
    // ("Nº Reg: " and the count, or "Nº Reg: ¿?" when not counted) and, when
    // `abrir`, the rows, after which `formatear` runs. A failure of the rows
    // shows "Error en SCAN: " and its message; any other failure its own box;
    // both leave the query closed and the count unknown.
    void Ejecutar(db::Database* base, const SentenciaBusqueda& sentencia,
                  const QVariantMap& valores, bool contar, bool abrir,
                  const std::function<void()>& formatear);
    // Runs `paso`, showing any failure as a search failure.
    void Proteger(const std::function<void()>& paso);
    void MostrarError(const QString& texto);

    // The statement and the values it names, prepared, the query closed.
    void Preparar(const SentenciaBusqueda& sentencia, const QVariantMap& valores);
    // The first field of the current row, empty when there is none.
    QString PrimerCampo() const;
    // Positions the list on the first row whose `campo` starts with `texto`.
    void Posicionar(const QString& campo, const QString& texto);
    // Numbers as "#,##0.##", date-times as "dd/mm/yyyy".
    void FormatearCampos();
    // Each field of the grid's column lines takes the column's title as its
    // label, which the sort menu and the grid filters name it by.
    void RotularCampos(const QStringList& lineasRejilla);

private:
    TkvIBQuery& consulta_;
    QLabel& contador_;
};

// Only the values a statement names: the helpers refuse any other.
QVariantMap ValoresUsadosPor(const QString& sql, const QVariantMap& valores);

// The keys both windows give the same meaning: F2, F4 and F5 switch to mode
// 0, 1 and 2, F6 runs the F6 event. True when the key was one of them.
bool TeclaModoScan(int codigo, const std::function<void(int)>& cambiarModo,
                   const std::function<void()>& f6);

// The result grid of a search window: read-only, without insert or Enter as
// Tab, its layout neither saved on leaving nor checked before loading; cells
// drawn by `pintar`.
TkvDBGrid* NuevaRejillaScan(
    QWidget* padre, db::DataSource* fuente, const QString& nombre,
    std::function<bool(QPainter&, QStyleOptionViewItem&, const QModelIndex&, db::Field*)> pintar);

// The title menu: its two entries sort ascending and descending.
QMenu* NuevoMenuOrden(QWidget* padre, const std::function<void(bool ascendente)>& ordenar);
// The two entries of the title menu, named after the column's label.
void RotularMenuOrden(QMenu& menu, const QString& etiqueta);

// A cell of a small-integer (1 ticked) or Boolean field drawn as a check box, on
// `fondoActual` for the current row. False when the field is of another type
// and the cell is left to the grid.
bool PintarCasillaScan(QPainter& pintor, const QStyleOptionViewItem& opcion,
                       const QModelIndex& celda, const db::Field* campo, QWidget& rejilla,
                       bool actual, const QColor& fondoActual);
