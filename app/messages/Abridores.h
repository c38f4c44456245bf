#pragma once

#include <QStringList>
#include <functional>

class QWidget;

namespace db {
class DataSet;
class DataSource;
} // namespace db

// What the program asks of a listing print: the template types from
// `TipoListadoDesde`, the data sets the templates may name, the one they run
// over and the rows the Excel output writes.
struct TImpresionListado
{
    int TipoListadoDesde = 0;
    QStringList DataSetsListados;
    db::DataSet* DataSetListado = nullptr;
    db::DataSource* FuenteExcel = nullptr;
    // The list grid's column lines: the Excel sheet's columns, titles and order.
    QStringList ColumnasExcel;
};

// The windows of the program reach the ones of areas above their own through
// here: at start-up the listings (a layer above the program) register how
// their windows are opened, and the main window how it navigates and opens the
// browser and the history, so that no window includes the ones above it. An
// entry whose opener is missing stays off.
struct TAbridores
{
    // A template maintenance window created in `contenedor` (which owns it),
    // told to open on the template `id` of type `tipo` once shown (0: none).
    using TCrearMantenimiento = std::function<QWidget*(QWidget* contenedor, int tipo, int id)>;
    TCrearMantenimiento MantenimientoListados;
    TCrearMantenimiento MantenimientoFormularios;
    // The modal print dialog of a listing, over `padre`.
    std::function<void(QWidget* padre, const TImpresionListado& impresion)> ImprimirListado;

    // The main window's back navigation and open-windows menu (IrAtras and
    // MostrarMenuVentanas below call them).
    std::function<void(QWidget* ventana)> IrAtras;
    std::function<void()> MostrarMenuVentanas;
    // The browser's and the history's openers of the main window; false when
    // there is no main window to open them in.
    std::function<bool(int modoApertura, int idLinea, bool insertar)> AbrirMantenimientoDocumentos;
    std::function<bool(int idDocumento)> AbrirMantenimientoHistorico;
};

// The process's openers; empty until the listings and the main window
// register theirs.
TAbridores& Abridores();

// Back navigation: the embedded window goes (out of the stack, destroyed) and
// the one below it on the stack is shown again. Nothing without a main window.
void IrAtras(QWidget* ventana);
// The open-windows menu at the cursor, for windows other than the main one.
void MostrarMenuVentanas();
