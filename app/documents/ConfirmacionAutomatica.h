#pragma once

class TDatos;

// The confirmation of a new document that nobody sees (automatic mode): its
// history row "DN", then the browser's post button (archive copy under the
// plain name or the first free "_n", post; the caller's database is left
// alone). The entry sheet's ConfirmarAlta calls it.
void ConfirmarAltaAutomatica(TDatos& datos);
