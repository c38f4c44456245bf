/*
 * Builds the presenter's request structures from the positional message calls and hands them to
 * whichever presenter Presentador() returns at the moment of the call. Captions default to
 * "Aviso". Confirmations turn a presenter exception into a refusal. Both text prompts share one
 * path, and the plain variant flattens a cancel into an empty string.
 */
#include "Mensajes.h"

#include "TratamientoErrores.h"

namespace {

// Put before the text of option confirmations and of MensajeTipo, which gives their windows a
// blank first line.
const QString CRLF = QStringLiteral("\r\n");

} // namespace

bool MensajeAviso(const QString& texto)
{
    return MensajeAvisoTitulo(QStringLiteral("Aviso"), texto);
}

bool MensajeAvisoTitulo(const QString& titulo, const QString& texto)
{
    return Presentador().Aviso({titulo, texto, 0, false});
}

bool MensajeAvisoError(const QString& textoCorto, const QString& textoLargo, int tipo)
{
    return MensajeAvisoErrorTitulo(QStringLiteral("Aviso"), textoCorto, textoLargo, tipo);
}

bool MensajeAvisoErrorTitulo(const QString& titulo, const QString& textoCorto,
                             const QString& textoLargo, int tipo)
{
    const bool aceptado = Presentador().AvisoError({titulo, textoCorto, textoLargo, tipo});
    // The beep comes after the modal window has closed, whatever the answer, and the answer is
    // returned unchanged.
    Presentador().Pitido();
    return aceptado;
}

namespace {

bool Confirmar(const TDatosConfirmacion& datos)
{
    try {
        // Only std::exception is caught here: such a failure becomes false instead of reaching the
        // caller.
        return Presentador().Confirmacion(datos);
    } catch (const std::exception&) {
        // A window that could not be shown asked nobody: no consent.
        return false;
    }
}

} // namespace

bool ConfirmarProceso(const QString& titulo, const QString& pregunta)
{
    TDatosConfirmacion datos;
    datos.Titulo = titulo;
    datos.Texto = pregunta;
    return Confirmar(datos);
}

bool ConfirmarProcesoOpciones(const QString& titulo, const QString& texto,
                              const QString& textoAceptar, const QString& textoCancelar, int icono,
                              bool mostrarTextoExtra, const QString& textoExtra,
                              TAlineacion alineacion, bool imagenesOrdenacion)
{
    TDatosConfirmacion datos;
    datos.Titulo = titulo;
    datos.Texto = CRLF + texto;
    datos.TextoAceptar = textoAceptar;
    datos.TextoCancelar = textoCancelar;
    datos.Icono = icono;
    datos.MostrarTextoExtra = mostrarTextoExtra;
    datos.TextoExtra = textoExtra;
    datos.Alineacion = alineacion;
    datos.ImagenesOrdenacion = imagenesOrdenacion;
    return Confirmar(datos);
}

QString PedirTexto(const QString& titulo, const QString& etiqueta, const QString& textoInicial)
{
    // A cancel and an accepted empty field both come back as the empty string.
    return PedirTextoCancelable(titulo, etiqueta, textoInicial).value_or(QString());
}

std::optional<QString> PedirTextoCancelable(const QString& titulo, const QString& etiqueta,
                                            const QString& textoInicial)
{
    return Presentador().Entrada({titulo, etiqueta, textoInicial});
}

bool MensajeTipo(const QString& titulo, const QString& texto, int tipo, int botones)
{
    // Maps the caller's type to the presenter's picture index: 1 gives 4 (question), 2 or 4 give 2
    // (warning), 3 gives 1 (error), and anything else stays 0 (note). For example, MensajeTipo(t,
    // x, 3, 2) shows the error picture with Cancel.
    int imagen = 0;
    if (tipo == 1)
        imagen = 4;
    else if (tipo == 2 || tipo == 4)
        imagen = 2;
    else if (tipo == 3)
        imagen = 1;
    // The memo gets an empty line first, then the text.
    return Presentador().Aviso({titulo, CRLF + texto, imagen, botones == 2});
}

void ErrorGeneral(const std::exception& e, std::unique_ptr<QObject> descartar)
{
    // The object is destroyed before the modal error window opens, not after it closes.
    descartar.reset();
    MensajeAvisoError(QStringLiteral("Error General"), MensajeExcepcion(e), 0);
}
