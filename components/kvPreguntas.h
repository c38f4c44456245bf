#pragma once

#include <QString>
#include <exception>
#include <optional>

class QDialog;

// What the components ask and tell the user. The program installs its own
// presenter; tests install one that answers from a script.
class TkvPreguntas
{
public:
    virtual ~TkvPreguntas() = default;
    // A Yes/No confirmation; true is Yes.
    virtual bool PreguntarSiNo(const QString& texto) = 0;
    // A plain message box.
    virtual void MostrarMensaje(const QString& texto) = 0;
    // A line of text, `inicial` proposed; nothing when cancelled. A presenter
    // that cannot ask answers nothing: a failure is never consent.
    virtual std::optional<QString> PedirTexto(const QString& titulo, const QString& etiqueta,
                                              const QString& inicial)
    {
        Q_UNUSED(titulo);
        Q_UNUSED(etiqueta);
        Q_UNUSED(inicial);
        return std::nullopt;
    }
    // Whether an error is the program's silent abort, which ends an operation
    // and is shown by nobody.
    virtual bool EsAbortoSilencioso(const std::exception& error)
    {
        Q_UNUSED(error);
        return false;
    }
    // Runs a modal window of the components and returns its result. A test
    // presenter drives the window instead, without blocking.
    virtual int EjecutarVentana(QDialog& ventana);
};

// The presenter in use; without one installed, Qt message boxes (and No when no
// window can be shown: a failure is never consent).
TkvPreguntas& PreguntasComponentes();
void EstablecerPreguntasComponentes(TkvPreguntas* preguntas);

// The text a message box shows for an exception: the engine's message for a
// database error, what() for any other.
QString TextoExcepcion(const std::exception& e);

// The SQL wait cursor while it lives, put aside while a modal dialog begun
// after it waits for the user.
class TkvCursorEspera
{
public:
    TkvCursorEspera();
    ~TkvCursorEspera();
    TkvCursorEspera(const TkvCursorEspera&) = delete;
    TkvCursorEspera& operator=(const TkvCursorEspera&) = delete;

private:
    bool activo_ = false;
};
