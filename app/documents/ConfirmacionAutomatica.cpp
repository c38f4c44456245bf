#include "ConfirmacionAutomatica.h"

#include "GrabacionDocumento.h"
#include "data/ModuloDatos.h"
#include "messages/Excepciones.h"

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

void TFichaAutomatica::MostrarAlta(const QString&)
{
    throw ELegajario(QStringLiteral("No hay ficha de entrada para el documento nuevo."));
}

void TFichaAutomatica::ConfirmarAlta()
{
    ConfirmarAltaAutomatica(datos_);
}

void TFichaAutomatica::MostrarEdicion()
{
    throw ELegajario(QStringLiteral("No hay ficha de entrada para el documento."));
}
