#pragma once

#include <QStringList>
#include <functional>

class QDialog;

// How the modal dialogs of the maintenance windows run: exec() unless a test
// installed a driver, which works the dialog's controls and closes it with a
// result, so no test blocks on a modal dialog.
using TEjecutorDialogo = std::function<int(QDialog& dialogo)>;
int EjecutarDialogo(QDialog& dialogo);
// Null goes back to exec().
void EstablecerEjecutorDialogo(TEjecutorDialogo ejecutor);

// The item of a grid column line ("field<Tab>width<Tab>title..."), from 0.
QString ElementoColumna(const QString& linea, int indice);
// Text lines as stored in one text column: joined with CRLF, and read back
// from CRLF or LF.
QString UnirLineas(const QStringList& lineas);
QStringList PartirLineas(const QString& texto);
