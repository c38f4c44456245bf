#pragma once

#include "kvControlDatos.h"

#include <QDateTimeEdit>
#include <QLocale>
#include <QPointer>

class QCalendarWidget;

// The data-aware date picker: "dd/MM/yyyy" with a calendar drop-down (F3 opens
// it too), blank for a null date. A date is typed as free text ("10/12/2026",
// "10-12-26", "101226") and read when Enter is pressed or the picker is left;
// a year typed with two digits falls in the hundred years that start at Epoch.
// A text that is no date is refused with a message and the previous value
// stays. Enter and Down move on to the next
// control, Up back to the previous one; its caption labels are highlighted
// while it has the focus, and on leaving get back their colour but not their
// bold.
class TkvDBDateTimePicker : public QDateTimeEdit, public TkvControlEntrada
{
    Q_OBJECT

public:
    explicit TkvDBDateTimePicker(QWidget* parent = nullptr);

    // The language of every calendar's month and day names, whatever the
    // machine's; the dates themselves keep the default locale's form.
    static void setIdiomaCalendario(const QLocale& idioma);

    int Epoch() const { return epoca_; }
    void setEpoch(int ano) { epoca_ = ano; }
    // The full year of a year typed with one or two digits.
    int AnoCompleto(int ano) const;

    // What a typed text means: no text, a date, or no date at all.
    struct TTexto
    {
        enum class Tipo
        {
            Vacio,
            Fecha,
            Erroneo
        };
        Tipo tipo = Tipo::Erroneo;
        QDate fecha;
    };
    // Day, month and year with "/", "-" or "." between them, or six or eight
    // digits (ddmmyy, ddmmyyyy).
    static TTexto InterpretarTexto(const QString& texto, int epoca);
    // Reads what was typed into the picker's value. False when it was refused:
    // the message has been shown and the previous value is back.
    bool AplicarTexto();
    // The text typed when the picker was last left was refused, and it has
    // been neither entered nor given a value since: a click that took the
    // focus from it must not act on the value put back.
    bool TextoRechazado() const { return rechazado_; }
    // Whether the picker may be left blank: when its field takes a null.
    bool PermiteNula() const;

    // No date: the picker is blank.
    bool EsNula() const;
    void setNula();
    void AbrirCalendario();

Q_SIGNALS:
    void OnKeyDown(int tecla, Qt::KeyboardModifiers modificadores);

protected:
    void keyPressEvent(QKeyEvent* evento) override;
    void mousePressEvent(QMouseEvent* evento) override;
    bool focusNextPrevChild(bool siguiente) override;
    void focusInEvent(QFocusEvent* evento) override;
    void focusOutEvent(QFocusEvent* evento) override;
    bool eventFilter(QObject* objeto, QEvent* evento) override;
    QValidator::State validate(QString& texto, int& posicion) const override;
    void fixup(QString& texto) const override;

private:
    void MostrarCampo() override;
    void alCambiar();
    // The text the picker shows for its value.
    QString TextoMostrado() const;
    bool textoPendiente() const;
    // Reads the typed text; the refusal's message, with the previous value
    // back, or empty.
    QString LeerTexto();
    void VigilarCalendario();

    int epoca_ = 2015;
    bool rechazado_ = false;
    QPointer<QCalendarWidget> calendario_;
};
