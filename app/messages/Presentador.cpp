/*
 * Holds the one global presenter pointer, a console fallback that declines every question, and a
 * bridge through which the components' question interface reaches the current presenter.
 * Installing any presenter also installs the bridge. Because the bridge looks up Presentador() on
 * each call, a later change of the pointer reaches the components without being installed again.
 */
#include "Presentador.h"

#include "Excepciones.h"

#include <cstdio>
#include <kvPreguntas.h>

namespace {

void escribir(const QString& texto)
{
    EscribirEnConsola(texto);
}

// Without a window to show: say it on standard error, consent to nothing.
class PresentadorSinVentanas : public TPresentador
{
public:
    bool Aviso(const TDatosAviso& d) override
    {
        escribir(d.Titulo + QStringLiteral(": ") + d.Texto);
        // A notice also answers false: without a window, nobody pressed OK.
        return false;
    }
    bool AvisoError(const TDatosAvisoError& d) override
    {
        escribir(d.Titulo + QStringLiteral(": ") + d.TextoCorto + QLatin1Char('\n') + d.TextoLargo);
        return false;
    }
    bool Confirmacion(const TDatosConfirmacion& d) override
    {
        escribir(d.Titulo + QStringLiteral(": ") + d.Texto);
        return false;
    }
    // No prompt can be answered on the console, so input and file or folder dialogs report a
    // cancel.
    std::optional<QString> Entrada(const TDatosEntrada&) override { return std::nullopt; }
    void Mensaje(const QString& texto) override { escribir(texto); }
    bool PreguntaSiNo(const QString& texto) override
    {
        escribir(texto);
        return false;
    }
    std::optional<QString> Fichero(const TDatosDialogoFichero&) override { return std::nullopt; }
    std::optional<QString> Carpeta(const TDatosDialogoFichero&) override { return std::nullopt; }
};

// The components ask through the program's presenter.
class PreguntasDelPresentador : public TkvPreguntas
{
public:
    bool PreguntarSiNo(const QString& texto) override { return Presentador().PreguntaSiNo(texto); }
    void MostrarMensaje(const QString& texto) override { Presentador().Mensaje(texto); }
    // Names (a new folder, a rename) are typed in clear.
    std::optional<QString> PedirTexto(const QString& titulo, const QString& etiqueta,
                                      const QString& inicial) override
    {
        TDatosEntrada datos;
        datos.Titulo = titulo;
        datos.Etiqueta = etiqueta;
        datos.TextoInicial = inicial;
        datos.Visible = true;
        return Presentador().Entrada(datos);
    }
    bool EsAbortoSilencioso(const std::exception& error) override
    {
        // The test is by dynamic type, so classes derived from EAbort count as the silent abort
        // too.
        return dynamic_cast<const EAbort*>(&error) != nullptr;
    }
};

// Not owned; null selects the static default presenter.
TPresentador* instalado = nullptr;

} // namespace

QString EscaparControles(const QString& texto)
{
    QString escapado;
    escapado.reserve(texto.size());
    for (const QChar c : texto) {
        const char16_t u = c.unicode();
        // C0 controls other than line feed and tab, DEL, and the C1 range 0x80 to 0x9F are
        // replaced by two zero-padded lowercase hex digits: ESC becomes the four characters \x1b,
        // and the CR of a CRLF text shows as \x0d.
        const bool control = (u < 0x20 && u != u'\n' && u != u'\t') || (u >= 0x7f && u < 0xa0);
        if (control)
            escapado += QStringLiteral("\\x%1").arg(uint(u), 2, 16, QLatin1Char('0'));
        else
            escapado += c;
    }
    return escapado;
}

void EscribirEnConsola(const QString& texto)
{
    std::fprintf(stderr, "%s\n", EscaparControles(texto).toLocal8Bit().constData());
    // Flushed at once, so the line is written before any abrupt end of the process.
    std::fflush(stderr);
}

TPresentador& Presentador()
{
    static PresentadorSinVentanas porDefecto;
    return instalado ? *instalado : porDefecto;
}

void EstablecerPresentador(TPresentador* presentador)
{
    // Installed on every call, even for nullptr, so the components always go through Presentador()
    // and follow the default when no presenter is set.
    static PreguntasDelPresentador puente;
    instalado = presentador;
    EstablecerPreguntasComponentes(&puente);
}
