#pragma once

#include <QString>
#include <QStringList>
#include <functional>

class QPrinter;

// The printers are CUPS's, through Qt. The program keeps a current printer of
// its own for its prints and never changes the user's system default: the
// routines that "made a printer the default" make it the program's current
// one.

// The installed printers, in the order their indexes refer to.
QStringList ImpresorasInstaladas();
// The index of a printer by name, ignoring letter case; -1 when not installed.
int IndiceImpresora(const QString& nombre);

// The printer the program prints on: the one made current, else the user's
// default; empty when there is none.
QString ImpresoraActual();
// Its index among the installed printers, or -1.
int IndiceImpresoraActual();
// Back to the user's default printer.
void RestablecerImpresoraActual();

// False: this is not the NT family of Windows; both routines below do the
// same here.
bool EsWindowsNT();
// Makes the printer at the index the program's current one; true when it is
// or has become so, false when there is no printer at that index.
bool EstablecerImpresoraPredeterminadaNT(int indice);
// The same without a result; an index without a printer changes nothing.
void EstablecerImpresoraPredeterminada(int indice);

// Points a printer object at the program's current printer. A printer that
// writes a PDF file (or has no printer to go to) is left as it is.
void PrepararImpresora(QPrinter& impresora);

// Where the list of installed printers comes from; tests, which have no CUPS
// server, give their own. Null goes back to Qt's.
struct TFuenteImpresoras
{
    std::function<QStringList()> Nombres;
    std::function<QString()> Predeterminada;
};
void EstablecerFuenteImpresoras(TFuenteImpresoras fuente);
