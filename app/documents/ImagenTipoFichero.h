#pragma once

#include <QPixmap>

class QWidget;
class TkvDBComboBox;

// The picture of a file type, by its position in the file-type list (P 0 to
// H 12): the type's letter on a tile of its own colour; a position out of
// the list gives an empty picture.
QPixmap ImagenTipoFichero(int indice);

// The combo of the file types ("kvDBComboBoxTipoFichero"): each type's name,
// storing its letter.
TkvDBComboBox* CrearComboTipoFichero(QWidget* padre);
