#pragma once

#include <QString>
#include <exception>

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
};

// The presenter in use; without one installed, Qt message boxes (and No when no
// window can be shown: a failure is never consent).
TkvPreguntas& PreguntasComponentes();
void EstablecerPreguntasComponentes(TkvPreguntas* preguntas);

// The text a message box shows for an exception: the engine's message for a
// database error, what() for any other.
QString TextoExcepcion(const std::exception& e);

// The SQL wait cursor while it lives.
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
