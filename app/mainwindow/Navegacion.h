#pragma once

class QWidget;

// Window navigation of the main window's container. IrAtras and
// MostrarMenuVentanas are reached through messages/Abridores.h.

// Hands the main window's navigation and openers to the windows of the areas
// below it (messages/Abridores.h); they act on the main window of the moment.
void RegistrarNavegacion();
// The main window's close query with the proposed answer: every embedded
// window is destroyed; false only when that failed.
bool CerrarVentanasHijas(bool puedeCerrar);
// Asks the main window to close once the current event is over; the close
// query and the shutdown then run as for a click on its close box.
void CerrarAplicacion();
