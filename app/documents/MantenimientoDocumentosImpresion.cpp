/*
 * Prints the documents list through the print dialog the listings registered, passing it the
 * documents query and the columns the grid has selected.
 */
#include "MantenimientoDocumentos.h"

#include <data/ModuloDatos.h>
#include <kvDBGrid.h>
#include <messages/Abridores.h>
#include <stdexcept>

void TFormMantenimientoDocumentos::wwDBNavegadorImprimirClick()
{
    const auto& imprimir = Abridores().ImprimirListado;
    // Without a registered dialog, the button fails with an error instead of silently doing
    // nothing.
    if (!imprimir)
        throw std::logic_error("the listings registered no print dialog");
    TImpresionListado impresion;
    impresion.TipoListadoDesde = 4000;
    impresion.DataSetsListados = {QStringLiteral("tEmpresas"), QStringLiteral("qDocumentos")};
    impresion.DataSetListado = Datos().dsDocumentosQuery->dataSet();
    impresion.FuenteExcel = Datos().dsDocumentosQuery;
    impresion.ColumnasExcel = kvDBGridLista->Selected();
    imprimir(this, impresion);
}
