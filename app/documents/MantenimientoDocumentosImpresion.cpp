#include "MantenimientoDocumentos.h"

#include <ImprimirListado.h>
#include <ModuloDatosInformes.h>
#include <data/ModuloDatos.h>
#include <kvDBGrid.h>

void TFormMantenimientoDocumentos::wwDBNavegadorImprimirClick()
{
    TDatosInformes& informes = DatosInformes();
    informes.DataSetsListados = {QStringLiteral("tEmpresas"), QStringLiteral("qDocumentos")};
    informes.DataSetListado = Datos().dsDocumentosQuery->dataSet();
    TFormImprimirListado ventana(this);
    ventana.TipoListadoDesde = 4000;
    ventana.FuenteExcel = Datos().dsDocumentosQuery;
    ventana.ColumnasExcel = kvDBGridLista->Selected();
    ventana.Mostrar();
}
