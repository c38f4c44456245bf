#pragma once

#include <QPixmap>

// The picture of a position of the file-type list: the type's letter on a
// tile of its own colour, `lado` pixels square; transparent for a position
// outside the list. The entry sheet, the browser's list and the history show
// the same pictures.
QPixmap ImagenTipoFichero(int indice, int lado = 48);
