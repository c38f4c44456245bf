#pragma once

#include <QString>

// The entry sheet of a document, as the filing events of the data module reach
// it. The window installs an implementation on TDatos; each call creates the
// sheet on the current record of tDocumentos, uses it and frees it before it
// returns. Keeping it behind this interface lets the filing run without a
// window (automatic mode, tests).
class TFichaEntradaDocumentos
{
public:
    virtual ~TFichaEntradaDocumentos() = default;

    // Shows the sheet modally on the new record (insert state) with the folder
    // path as its address label; returns when the sheet has closed, the record
    // then posted or cancelled.
    virtual void MostrarAlta(const QString& textoDireccion) = 0;
    // Automatic mode: confirms the new record without showing the sheet.
    virtual void ConfirmarAlta() = 0;
    // Shows the sheet modally on the record in edit state.
    virtual void MostrarEdicion() = 0;
};
