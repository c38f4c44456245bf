#pragma once

class QWidget;

// Window navigation of the main window's container.

// Back navigation: the embedded window goes (out of the stack, destroyed) and
// the one below it on the stack is shown again.
void IrAtras(QWidget* ventana);
// The main window's close query with the proposed answer: every embedded
// window is destroyed; false only when that failed.
bool CerrarVentanasHijas(bool puedeCerrar);
// Asks the main window to close once the current event is over; the close
// query and the shutdown then run as for a click on its close box.
void CerrarAplicacion();
// The open-windows menu at the cursor, for windows other than the main one.
void MostrarMenuVentanas();
