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

// The listings are a layer above the program: at start-up they register here
// how their windows are opened, so that the main window and the browser open
// them without including them. An entry whose opener is missing stays off.
struct TAbridores
{
    // A template maintenance window created in `contenedor` (which owns it),
    // told to open on the template `id` of type `tipo` once shown (0: none).
    using TCrearMantenimiento = std::function<QWidget*(QWidget* contenedor, int tipo, int id)>;
    TCrearMantenimiento MantenimientoListados;
    TCrearMantenimiento MantenimientoFormularios;
    // The modal print dialog of a listing, over `padre`.
    std::function<void(QWidget* padre, const TImpresionListado& impresion)> ImprimirListado;
};

// The process's openers; empty until the listings register theirs.
TAbridores& Abridores();
