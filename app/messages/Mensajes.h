#pragma once

#include "Presentador.h"

#include <QObject>
#include <QString>
#include <exception>
#include <memory>
#include <optional>

// Messages. Every one is modal and goes through the presenter.

// The notice window with the caption "Aviso"; true when closed with OK.
bool MensajeAviso(const QString& texto);
bool MensajeAvisoTitulo(const QString& titulo, const QString& texto);
// The error window with the caption "Aviso" (or the given one), then the
// system beep. Kind not 0 starts on Cancel: the yes/no question of the
// operations that change data. True when closed with OK.
bool MensajeAvisoError(const QString& textoCorto, const QString& textoLargo, int tipo);
bool MensajeAvisoErrorTitulo(const QString& titulo, const QString& textoCorto,
                             const QString& textoLargo, int tipo);
// The confirmation window; true on OK. A window that cannot be shown answers
// false: a failure is never consent.
bool ConfirmarProceso(const QString& titulo, const QString& pregunta);
bool ConfirmarProcesoOpciones(const QString& titulo, const QString& texto,
                              const QString& textoAceptar, const QString& textoCancelar, int icono,
                              bool mostrarTextoExtra, const QString& textoExtra,
                              TAlineacion alineacion, bool imagenesOrdenacion);
// One masked line of input; the text when closed with OK, "" otherwise.
QString PedirTexto(const QString& titulo, const QString& etiqueta, const QString& textoInicial);
// The same, telling a cancel (nothing) from an empty answer: a key prompt
// must not read a cancel as a wrong key.
std::optional<QString> PedirTextoCancelable(const QString& titulo, const QString& etiqueta,
                                            const QString& textoInicial);
// The notice window with a picture by type (1 question, 2 and 4 warning, 3
// error, any other the note) and Cancel only when `botones` is 2.
bool MensajeTipo(const QString& titulo, const QString& texto, int tipo, int botones);
// Discards the object, then "Error General" with the exception's message.
void ErrorGeneral(const std::exception& e, std::unique_ptr<QObject> descartar = nullptr);
