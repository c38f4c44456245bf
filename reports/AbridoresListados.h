#pragma once

// Tells the program how the listings' windows are opened: the template
// maintenance windows and the print dialog. Called once at start-up, before
// the main window is built.
void RegistrarAbridoresListados();
