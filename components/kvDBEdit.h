#pragma once

#include "kvControlDatos.h"
#include "kvNumeros.h"

#include <QLineEdit>

// The data-aware edit box: one field of a data source, shown as its display
// text and edited as its text. Enter and Down move on to the next control, Up
// back to the previous one; its caption labels are highlighted while it has
// the focus; number fields take only what can be part of a number.
class TkvDBEdit : public QLineEdit, public TkvControlEntrada
{
    Q_OBJECT

public:
    explicit TkvDBEdit(QWidget* parent = nullptr);

    // What the edit accepts when it is bound to no number field (an editor of
    // the list grid, a search box); a bound edit takes it from its field.
    void setTipoNumero(TipoNumero tipo);
    TipoNumero tipoNumero() const { return validador_->Tipo(); }

Q_SIGNALS:
    // Every key pressed in the edit, also those that move the focus.
    void OnKeyDown(int tecla, Qt::KeyboardModifiers modificadores);

protected:
    void keyPressEvent(QKeyEvent* evento) override;
    void focusInEvent(QFocusEvent* evento) override;
    void focusOutEvent(QFocusEvent* evento) override;

private:
    void MostrarCampo() override;
    bool SinFechaQueMostrar(const db::Field& campo) const;
    void alEditarTexto();
    void aplicarTipo(TipoNumero tipo);
    bool refusaCaracter(const QKeyEvent& evento) const;
    bool dentroDeRejilla() const;

    TkvValidadorNumero* validador_;
    bool tipoFijo_ = false;
};
