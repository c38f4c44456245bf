#pragma once

#include "kvControlDatos.h"

#include <QDateTimeEdit>
#include <QPointer>

class QCalendarWidget;

// The data-aware date picker: "dd/MM/yyyy" with a calendar drop-down (F3 opens
// it too), blank for a null date. A year typed with two digits falls in the
// hundred years that start at Epoch. Enter and Down move on to the next
// control, Up back to the previous one; its caption labels are highlighted
// while it has the focus, and on leaving get back their colour but not their
// bold.
class TkvDBDateTimePicker : public QDateTimeEdit, public TkvControlEntrada
{
    Q_OBJECT

public:
    explicit TkvDBDateTimePicker(QWidget* parent = nullptr);

    int Epoch() const { return epoca_; }
    void setEpoch(int ano) { epoca_ = ano; }
    // The full year of a year typed with one or two digits.
    int AnoCompleto(int ano) const;

    // No date: the picker is blank.
    bool EsNula() const;
    void setNula();
    void AbrirCalendario();

Q_SIGNALS:
    void OnKeyDown(int tecla, Qt::KeyboardModifiers modificadores);

protected:
    void keyPressEvent(QKeyEvent* evento) override;
    void mousePressEvent(QMouseEvent* evento) override;
    void focusInEvent(QFocusEvent* evento) override;
    void focusOutEvent(QFocusEvent* evento) override;
    bool eventFilter(QObject* objeto, QEvent* evento) override;
    QValidator::State validate(QString& texto, int& posicion) const override;

private:
    void MostrarCampo() override;
    void alCambiar();
    void aplicarEpoca();
    void VigilarCalendario();

    int epoca_ = 2015;
    QPointer<QCalendarWidget> calendario_;
};
