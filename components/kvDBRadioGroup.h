#pragma once

#include "kvControlDatos.h"
#include "kvRadioGroup.h"

// The data-aware radio group: the item whose value the field holds is
// checked; an item's value is its entry in Values, or its text when Values
// has none for it. Enter moves on to the next control; Up and Down choose
// among the items as usual.
class TkvDBRadioGroup : public TkvRadioGroup, public TkvControlDatos
{
    Q_OBJECT

public:
    explicit TkvDBRadioGroup(QWidget* parent = nullptr);

    QStringList Values() const { return valores_; }
    void setValues(const QStringList& valores);
    QString Valor(int indice) const;

Q_SIGNALS:
    void OnKeyDown(int tecla, Qt::KeyboardModifiers modificadores);

protected:
    bool PuedeCambiar(int indice) override;
    void AlCambiar(int indice) override;
    bool TeclaBoton(QKeyEvent& evento) override;

private:
    void MostrarCampo() override;

    QStringList valores_;
};
