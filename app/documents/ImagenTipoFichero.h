#pragma once

#include <QPixmap>

class QPainter;
class QStyleOptionViewItem;
class QWidget;
class TkvDBComboBox;

// The picture of a file type, by its position in the file-type list (P 0 to
// H 12): the type's letter on a tile of its own colour, `lado` pixels
// square; a position out of the list gives a transparent picture. The entry
// sheet, the browser's list and its property tabs show the same pictures.
QPixmap ImagenTipoFichero(int indice, int lado = 48);

// The combo of the file types ("kvDBComboBoxTipoFichero"): each type's name,
// storing its letter.
TkvDBComboBox* CrearComboTipoFichero(QWidget* padre);

// The side of a picture in a grid cell of that height.
int LadoImagenCelda(const QStyleOptionViewItem& opcion);

// A grid cell holding only `imagen`, centred on the cell's background; a null
// picture gives the bare background.
void PintarImagenCelda(QPainter& pintor, const QStyleOptionViewItem& opcion, const QPixmap& imagen);
