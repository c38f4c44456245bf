#pragma once

#include <QHash>
#include <QList>
#include <QStringList>
#include <functional>
#include <messages/Presentador.h>
#include <optional>

// The scripted presenter of the program's dialogs. It records every call with
// its data and answers from queues the test fills, one per kind of call.
//
// Questions (a notice with Cancel, a confirmation, an input, a yes/no, a file
// or folder dialog) with no scripted answer are recorded as unexpected and
// answered with a refusal. A notice without Cancel is answered OK. The error
// window is both a notice and a question: unscripted it answers Cancel (the
// refusal) without being unexpected, so a test that asks through it must
// script the answer and check the queue is spent.
//
// It installs itself on construction and goes back to the default presenter
// on destruction.
class TPresentadorPrueba : public TPresentador
{
public:
    enum class Tipo
    {
        Aviso,
        AvisoError,
        Confirmacion,
        Entrada,
        Mensaje,
        PreguntaSiNo,
        Fichero,
        Carpeta,
        Pitido
    };

    struct Llamada
    {
        Tipo tipo = Tipo::Mensaje;
        TDatosAviso aviso;
        TDatosAvisoError error;
        TDatosConfirmacion confirmacion;
        TDatosEntrada entrada;
        TDatosDialogoFichero fichero;
        QString texto; // Mensaje and PreguntaSiNo
        bool inesperada = false;
    };

    TPresentadorPrueba();
    ~TPresentadorPrueba() override;
    TPresentadorPrueba(const TPresentadorPrueba&) = delete;
    TPresentadorPrueba& operator=(const TPresentadorPrueba&) = delete;

    // Scripted answers, taken in order per kind.
    void Responder(Tipo tipo, bool respuesta);
    void ResponderTexto(Tipo tipo, std::optional<QString> respuesta);
    // Answers still waiting.
    int Pendientes() const;

    // Runs on every call before it is answered (to look at the program's state
    // while the dialog would be on screen, or to raise from it).
    std::function<void(const Llamada&)> alLlamar;

    QList<Llamada> llamadas;
    QList<Llamada> inesperadas;
    // The calls of one kind.
    QList<Llamada> De(Tipo tipo) const;
    void Limpiar();

    bool Aviso(const TDatosAviso& datos) override;
    bool AvisoError(const TDatosAvisoError& datos) override;
    bool Confirmacion(const TDatosConfirmacion& datos) override;
    std::optional<QString> Entrada(const TDatosEntrada& datos) override;
    void Mensaje(const QString& texto) override;
    bool PreguntaSiNo(const QString& texto) override;
    std::optional<QString> Fichero(const TDatosDialogoFichero& datos) override;
    std::optional<QString> Carpeta(const TDatosDialogoFichero& datos) override;
    void Pitido() override;

private:
    bool Si(Llamada llamada, bool esPregunta, bool porDefecto);
    std::optional<QString> Texto(Llamada llamada);

    QHash<int, QList<bool>> respuestas_;
    QHash<int, QList<std::optional<QString>>> textos_;
};

const char* NombreTipo(TPresentadorPrueba::Tipo tipo);
