/*
 * Holds the process's single opener table and forwards two calls, doing nothing while nothing is
 * registered.
 */
#include "Abridores.h"

TAbridores& Abridores()
{
    static TAbridores abridores;
    return abridores;
}

void IrAtras(QWidget* ventana)
{
    if (Abridores().IrAtras)
        Abridores().IrAtras(ventana);
}

void MostrarMenuVentanas()
{
    if (Abridores().MostrarMenuVentanas)
        Abridores().MostrarMenuVentanas();
}
