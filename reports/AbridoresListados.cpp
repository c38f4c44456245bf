/*
 * Registers the listing openers in the program-wide openers table. Two factories build a
 * maintenance window preset with a type and an id. A print entry copies the caller's data sets
 * into the report module and then runs the print dialog.
 */
#include "AbridoresListados.h"

#include "ImprimirListado.h"
#include "MantenimientoListados.h"
#include "ModuloDatosInformes.h"

#include <messages/Abridores.h>

namespace {

// Fits any window type with public TipoInicial and IdInicial fields. The window is parented to
// contenedor, and for the template windows both values are consumed on the first show.
template <class T> QWidget* CrearMantenimiento(QWidget* contenedor, int tipo, int id)
{
    auto* ventana = new T(contenedor);
    ventana->TipoInicial = tipo;
    ventana->IdInicial = id;
    return ventana;
}

void ImprimirListado(QWidget* padre, const TImpresionListado& impresion)
{
    // The data sets go into the shared report module. The dialog itself receives only the type,
    // the Excel source and its columns.
    TDatosInformes& informes = DatosInformes();
    informes.DataSetsListados = impresion.DataSetsListados;
    informes.DataSetListado = impresion.DataSetListado;
    // The dialog is a stack object and Mostrar runs it modally. When this function returns, the
    // dialog is destroyed and its printer has been put back.
    TFormImprimirListado ventana(padre);
    ventana.TipoListadoDesde = impresion.TipoListadoDesde;
    ventana.FuenteExcel = impresion.FuenteExcel;
    ventana.ColumnasExcel = impresion.ColumnasExcel;
    ventana.Mostrar();
}

} // namespace

void RegistrarAbridoresListados()
{
    TAbridores& abridores = Abridores();
    abridores.MantenimientoListados = CrearMantenimiento<TFormMantenimientoListados>;
    abridores.MantenimientoFormularios = CrearMantenimiento<TFormMantenimientoFormularios>;
    abridores.ImprimirListado = ImprimirListado;
}
