/*
 * Keeps the program's chosen printer as a function-local static name and resolves it against a
 * replaceable printer source that falls back to Qt's QPrinterInfo when its functions are null. The
 * chosen name counts only while it still matches an installed printer, so a printer removed later
 * gives way to the user's default. The index setters store the name, not the index, so a later
 * change in the order of the list does not move the choice.
 */
#include "Impresoras.h"

#include <QPrinter>
#include <QPrinterInfo>

namespace {

// Each member of the source is tested on its own, so a test may supply only the names and still
// get Qt's default printer.
TFuenteImpresoras& Fuente()
{
    static TFuenteImpresoras fuente;
    return fuente;
}

// The name the program chose; empty follows the user's default.
QString& Elegida()
{
    static QString nombre;
    return nombre;
}

QString Predeterminada()
{
    if (Fuente().Predeterminada)
        return Fuente().Predeterminada();
    return QPrinterInfo::defaultPrinterName();
}

} // namespace

QStringList ImpresorasInstaladas()
{
    if (Fuente().Nombres)
        return Fuente().Nombres();
    return QPrinterInfo::availablePrinterNames();
}

int IndiceImpresora(const QString& nombre)
{
    // An empty name is refused before the list is fetched; otherwise the list is read afresh on
    // every call, so an index holds only while the installed set stays the same.
    if (nombre.isEmpty())
        return -1;
    const QStringList nombres = ImpresorasInstaladas();
    for (int i = 0; i < nombres.size(); ++i) {
        if (nombres.at(i).compare(nombre, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

QString ImpresoraActual()
{
    // Example: "HP" was chosen and later uninstalled; its index is -1, so the default is returned
    // while Elegida still keeps "HP".
    if (!Elegida().isEmpty() && IndiceImpresora(Elegida()) >= 0)
        return Elegida();
    return Predeterminada();
}

int IndiceImpresoraActual()
{
    return IndiceImpresora(ImpresoraActual());
}

void RestablecerImpresoraActual()
{
    Elegida().clear();
}

bool EsWindowsNT()
{
    return false;
}

bool EstablecerImpresoraPredeterminadaNT(int indice)
{
    const QStringList nombres = ImpresorasInstaladas();
    if (indice < 0 || indice >= nombres.size())
        return false;
    Elegida() = nombres.at(indice);
    return true;
}

void EstablecerImpresoraPredeterminada(int indice)
{
    EstablecerImpresoraPredeterminadaNT(indice);
}

void PrepararImpresora(QPrinter& impresora)
{
    if (impresora.outputFormat() != QPrinter::NativeFormat)
        return;
    // CUPS queue names hold no blanks, so the Windows " en " server suffix of
    // network printers never appears here.
    const QString nombre = ImpresoraActual();
    // With neither a chosen nor a default printer the name is empty and the printer keeps the name
    // Qt gave it.
    if (!nombre.isEmpty())
        impresora.setPrinterName(nombre);
}

void EstablecerFuenteImpresoras(TFuenteImpresoras fuente)
{
    Fuente() = std::move(fuente);
}
