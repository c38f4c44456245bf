/*
 * Records the current documents row as a new document in the history, then saves it through the
 * hooked post button if one is set, otherwise through GrabarDocumento.
 */
#include "ConfirmacionAutomatica.h"

#include "GrabacionDocumento.h"
#include "data/ModuloDatos.h"

void ConfirmarAltaAutomatica(TDatos& datos)
{
    db::DataSet& ds = *datos.tDocumentos;
    datos.RegistrarHistorico(ds.fieldByName(QStringLiteral("IDDOCUMENTOS")).asInteger(), 0,
                             TOperacionHistorico::DocumentoNuevo);
    if (datos.PulsarGrabarDocumento)
        datos.PulsarGrabarDocumento();
    else
        GrabarDocumento(datos);
}
