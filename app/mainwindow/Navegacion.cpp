/*
 * Ties the main window's navigation to the opener registry that windows of lower areas call, and
 * closes the embedded windows and the whole application. Each registered function looks up the
 * current main window only when it is called. When there is none it does nothing, and the openers
 * then report false.
 */
#include "Navegacion.h"

#include "Principal.h"
#include "messages/Abridores.h"
#include "messages/Mensajes.h"
#include "messages/TratamientoErrores.h"
#include "messages/Varios.h"

namespace {

// Takes the given window out of the container, re-shows whichever window is then active with its
// own placement, and frees memory. Any error is shown to the user as a notice and is not passed
// on.
void IrAtrasEnPrincipal(QWidget* ventana)
{
    TFormPrincipalLegajario* principal = FormPrincipalLegajario();
    if (!principal)
        return;
    try {
        TkvFormContainer& contenedor = *principal->kvFormContainer;
        contenedor.QuitarFormulario(ventana);
        // A failure to re-show is kept apart so that LiberarMemoria still runs and no notice
        // appears.
        try {
            if (QWidget* anterior = contenedor.FormularioActivo())
                contenedor.MostrarFormulario(anterior, 0,
                                             TFormPrincipalLegajario::AlineacionPropia(anterior));
        } catch (const std::exception&) {
            // The window below stays hidden; the user reaches it from the menu.
        }
        LiberarMemoria();
    } catch (const std::exception& e) {
        MensajeAvisoTitulo(QStringLiteral("\t\n\t\nError en Ir atrás"), MensajeExcepcion(e));
    }
}

void MostrarMenuVentanasEnPrincipal()
{
    if (TFormPrincipalLegajario* principal = FormPrincipalLegajario())
        principal->MostrarMenuVentanasEnCursor();
}

} // namespace

void RegistrarNavegacion()
{
    TAbridores& abridores = Abridores();
    abridores.IrAtras = IrAtrasEnPrincipal;
    abridores.MostrarMenuVentanas = MostrarMenuVentanasEnPrincipal;
    abridores.AbrirMantenimientoDocumentos = [](int modoApertura, int idLinea, bool insertar) {
        TFormPrincipalLegajario* principal = FormPrincipalLegajario();
        if (principal)
            principal->AbrirMantenimientoDocumentos(modoApertura, idLinea, insertar);
        // Tells the caller whether a main window existed to open the window.
        return principal != nullptr;
    };
    abridores.AbrirMantenimientoHistorico = [](int idDocumento) {
        TFormPrincipalLegajario* principal = FormPrincipalLegajario();
        if (principal)
            principal->AbrirMantenimientoHistorico(idDocumento);
        return principal != nullptr;
    };
}

bool CerrarVentanasHijas(bool puedeCerrar)
{
    if (!puedeCerrar)
        return true;
    TFormPrincipalLegajario* principal = FormPrincipalLegajario();
    if (!principal)
        return true;
    try {
        // QuitarTodos runs only when the container holds at least one window.
        if (!principal->kvFormContainer->Formularios().isEmpty())
            principal->kvFormContainer->QuitarTodos();
    } catch (const std::exception&) {
        return false;
    }
    return true;
}

void CerrarAplicacion()
{
    // Queued, so the close starts after the current button or menu handler has returned, not
    // inside it.
    if (TFormPrincipalLegajario* principal = FormPrincipalLegajario())
        QMetaObject::invokeMethod(principal, &QWidget::close, Qt::QueuedConnection);
}
