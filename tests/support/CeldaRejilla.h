/*
 * Renders one grid cell off screen, so tests can check both the text the grid's drawing hook
 * leaves and the pixels the cell shows. Celda finds the column by field name, lets
 * OnDrawColumnCell adjust the style option on a scratch image, then has the item delegate paint
 * onto a white 60×22 image.
 */
#pragma once

#include <QImage>
#include <QPainter>
#include <kvDBGrid.h>
#include <kvModeloColumnas.h>

// What a grid shows in one cell: the text its drawing hook leaves, whether
// the hook drew the cell itself, and the cell as drawn.
struct TCelda
{
    QString texto;
    bool propia = false;
    QImage imagen;
};

inline TCelda Celda(TkvDBGrid& rejilla, int fila, const QString& campo)
{
    const auto* modelo = qobject_cast<const TkvModeloColumnas*>(rejilla.model());
    int columna = -1;
    // The last column with a matching field wins; with no match, or a model of another type, an
    // empty cell comes back.
    for (int i = 0; modelo && i < modelo->columnCount(); ++i)
        if (modelo->Campo(i) && modelo->Campo(i)->fieldName() == campo)
            columna = i;
    TCelda celda;
    if (columna < 0)
        return celda;
    const QModelIndex indice = modelo->index(fila, columna);
    QStyleOptionViewItem opcion;
    opcion.initFrom(&rejilla);
    opcion.widget = &rejilla;
    opcion.rect = QRect(0, 0, 60, 22);
    opcion.text = indice.data().toString();
    celda.imagen = QImage(opcion.rect.size(), QImage::Format_ARGB32);
    celda.imagen.fill(Qt::white);
    QPainter pintor(&celda.imagen);
    if (rejilla.OnDrawColumnCell) {
        QImage borrador(opcion.rect.size(), QImage::Format_ARGB32);
        QPainter otro(&borrador);
        // The hook draws on the scratch image, so only its changes to the option reach the result.
        celda.propia = rejilla.OnDrawColumnCell(otro, opcion, indice, modelo->Campo(columna));
        celda.texto = opcion.text;
    }
    opcion.text.clear();
    rejilla.itemDelegate()->paint(&pintor, opcion, indice);
    return celda;
}
