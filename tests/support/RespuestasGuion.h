#pragma once

#include <QList>
#include <QStringList>
#include <functional>
#include <kvPreguntas.h>

// Answers the components' questions from a script and records what was asked
// and shown. A question with no scripted answer is recorded as unexpected and
// answered No.
class RespuestasGuion : public TkvPreguntas
{
public:
    RespuestasGuion() { EstablecerPreguntasComponentes(this); }
    ~RespuestasGuion() override { EstablecerPreguntasComponentes(nullptr); }

    void Responder(bool si) { respuestas.append(si); }
    bool PreguntarSiNo(const QString& texto) override
    {
        preguntas.append(texto);
        if (alPreguntar)
            alPreguntar(texto);
        if (respuestas.isEmpty()) {
            inesperadas.append(texto);
            return false;
        }
        return respuestas.takeFirst();
    }
    void MostrarMensaje(const QString& texto) override { mensajes.append(texto); }

    // Runs when a question is asked, before it is answered.
    std::function<void(const QString&)> alPreguntar;
    QList<bool> respuestas;
    QStringList preguntas;
    QStringList mensajes;
    QStringList inesperadas;
};
