#pragma once

#include "data/FichaEntrada.h"

class TDatos;

// The confirmation of a new document that nobody sees (automatic mode): its
// history row "DN", then the browser's post button (archive copy under the
// plain name or the first free "_n", post; the caller's database is left
// alone). The entry sheet's ConfirmarAlta calls it.
void ConfirmarAltaAutomatica(TDatos& datos);

// An entry sheet that can only confirm unseen: automatic mode runs with it
// when the program has no other. Showing it is refused with ELegajario.
class TFichaAutomatica : public TFichaEntradaDocumentos
{
public:
    explicit TFichaAutomatica(TDatos& datos) : datos_(datos) {}

    void MostrarAlta(const QString& textoDireccion) override;
    void ConfirmarAlta() override;
    void MostrarEdicion() override;

private:
    TDatos& datos_;
};
