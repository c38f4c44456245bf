#include "PresentadorPrueba.h"

TPresentadorPrueba::TPresentadorPrueba()
{
    EstablecerPresentador(this);
}

TPresentadorPrueba::~TPresentadorPrueba()
{
    // Unregisters only while still the current presenter, so a presenter registered later stays in
    // place.
    if (&Presentador() == this)
        EstablecerPresentador(nullptr);
}

void TPresentadorPrueba::Responder(Tipo tipo, bool respuesta)
{
    respuestas_[static_cast<int>(tipo)].append(respuesta);
}

void TPresentadorPrueba::ResponderTexto(Tipo tipo, std::optional<QString> respuesta)
{
    textos_[static_cast<int>(tipo)].append(std::move(respuesta));
}

int TPresentadorPrueba::Pendientes() const
{
    // Example: two yes/no answers and one text answer queued, one consumed, gives 2.
    qsizetype n = 0;
    for (const auto& cola : respuestas_)
        n += cola.size();
    for (const auto& cola : textos_)
        n += cola.size();
    return static_cast<int>(n);
}

QList<TPresentadorPrueba::Llamada> TPresentadorPrueba::De(Tipo tipo) const
{
    QList<Llamada> resultado;
    for (const Llamada& l : llamadas) {
        if (l.tipo == tipo)
            resultado.append(l);
    }
    return resultado;
}

void TPresentadorPrueba::Limpiar()
{
    llamadas.clear();
    inesperadas.clear();
    respuestas_.clear();
    textos_.clear();
}

bool TPresentadorPrueba::Si(Llamada llamada, bool esPregunta, bool porDefecto)
{
    QList<bool>& cola = respuestas_[static_cast<int>(llamada.tipo)];
    // Even a non-question consumes a queued answer of its type when there is one.
    const bool guionada = !cola.isEmpty();
    llamada.inesperada = esPregunta && !guionada;
    llamadas.append(llamada);
    if (llamada.inesperada)
        inesperadas.append(llamada);
    // The hook sees the call already recorded but runs before the answer is taken.
    if (alLlamar)
        alLlamar(llamada);
    return guionada ? cola.takeFirst() : porDefecto;
}

std::optional<QString> TPresentadorPrueba::Texto(Llamada llamada)
{
    QList<std::optional<QString>>& cola = textos_[static_cast<int>(llamada.tipo)];
    // Every text request with no answer queued counts as unexpected and gets nullopt.
    llamada.inesperada = cola.isEmpty();
    llamadas.append(llamada);
    if (llamada.inesperada)
        inesperadas.append(llamada);
    if (alLlamar)
        alLlamar(llamada);
    return llamada.inesperada ? std::nullopt : cola.takeFirst();
}

bool TPresentadorPrueba::Aviso(const TDatosAviso& datos)
{
    Llamada l;
    l.tipo = Tipo::Aviso;
    l.aviso = datos;
    // Without Cancel the notice has only OK; with it, it is a question.
    return Si(l, datos.ConCancelar, !datos.ConCancelar);
}

bool TPresentadorPrueba::AvisoError(const TDatosAvisoError& datos)
{
    Llamada l;
    l.tipo = Tipo::AvisoError;
    l.error = datos;
    return Si(l, false, false);
}

bool TPresentadorPrueba::Confirmacion(const TDatosConfirmacion& datos)
{
    Llamada l;
    l.tipo = Tipo::Confirmacion;
    l.confirmacion = datos;
    return Si(l, true, false);
}

std::optional<QString> TPresentadorPrueba::Entrada(const TDatosEntrada& datos)
{
    Llamada l;
    l.tipo = Tipo::Entrada;
    l.entrada = datos;
    return Texto(l);
}

void TPresentadorPrueba::Mensaje(const QString& texto)
{
    Llamada l;
    l.tipo = Tipo::Mensaje;
    l.texto = texto;
    // The result is dropped, but a queued answer for Mensaje is still consumed.
    Si(l, false, true);
}

bool TPresentadorPrueba::PreguntaSiNo(const QString& texto)
{
    Llamada l;
    l.tipo = Tipo::PreguntaSiNo;
    l.texto = texto;
    return Si(l, true, false);
}

std::optional<QString> TPresentadorPrueba::Fichero(const TDatosDialogoFichero& datos)
{
    Llamada l;
    l.tipo = Tipo::Fichero;
    l.fichero = datos;
    return Texto(l);
}

std::optional<QString> TPresentadorPrueba::Carpeta(const TDatosDialogoFichero& datos)
{
    Llamada l;
    l.tipo = Tipo::Carpeta;
    l.fichero = datos;
    return Texto(l);
}

void TPresentadorPrueba::Pitido()
{
    Llamada l;
    l.tipo = Tipo::Pitido;
    Si(l, false, true);
}

const char* NombreTipo(TPresentadorPrueba::Tipo tipo)
{
    switch (tipo) {
    case TPresentadorPrueba::Tipo::Aviso:
        return "Aviso";
    case TPresentadorPrueba::Tipo::AvisoError:
        return "AvisoError";
    case TPresentadorPrueba::Tipo::Confirmacion:
        return "Confirmacion";
    case TPresentadorPrueba::Tipo::Entrada:
        return "Entrada";
    case TPresentadorPrueba::Tipo::Mensaje:
        return "Mensaje";
    case TPresentadorPrueba::Tipo::PreguntaSiNo:
        return "PreguntaSiNo";
    case TPresentadorPrueba::Tipo::Fichero:
        return "Fichero";
    case TPresentadorPrueba::Tipo::Carpeta:
        return "Carpeta";
    case TPresentadorPrueba::Tipo::Pitido:
        return "Pitido";
    }
    // Reached only for a value outside the listed enumerators.
    return "?";
}
