#pragma once

#include "kvEtiquetas.h"
#include "kvNumeros.h"

#include <QLineEdit>
#include <db/DataSource.h>

// The data-aware edit box: one field of a data source, shown as its display
// text and edited as its text. Enter and Down move on to the next control, Up
// back to the previous one; its caption labels are highlighted while it has
// the focus; number fields take only what can be part of a number.
class TkvDBEdit : public QLineEdit
{
    Q_OBJECT

public:
    explicit TkvDBEdit(QWidget* parent = nullptr);

    void setDataSource(db::DataSource* fuente) { enlace_.setDataSource(fuente); }
    db::DataSource* DataSource() const { return enlace_.dataSource(); }
    void setDataField(const QString& campo) { enlace_.setFieldName(campo); }
    QString DataField() const { return enlace_.fieldName(); }
    db::Field* Field() const { return enlace_.field(); }

    bool EnterToTab() const { return enterToTab_; }
    void setEnterToTab(bool on) { enterToTab_ = on; }
    QLabel* Etiqueta1() const { return etiquetas_.Etiqueta1(); }
    QLabel* Etiqueta2() const { return etiquetas_.Etiqueta2(); }
    void setEtiqueta1(QLabel* etiqueta);
    void setEtiqueta2(QLabel* etiqueta);
    bool Etiqueta() const { return etiquetas_.Etiqueta(); }
    void setEtiqueta(bool resaltar) { etiquetas_.setEtiqueta(resaltar); }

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
    bool enlazada() const { return enlace_.dataSource() && !enlace_.fieldName().isEmpty(); }
    void cargar();
    void alEditarTexto();
    void vigilar(QLabel* etiqueta);
    void aplicarTipo(TipoNumero tipo);
    bool refusaCaracter(const QKeyEvent& evento) const;
    bool dentroDeRejilla() const;

    db::FieldLink enlace_;
    TkvEtiquetas etiquetas_;
    TkvValidadorNumero* validador_;
    bool enterToTab_ = true;
    bool tipoFijo_ = false;
    bool conFoco_ = false;
    bool cargando_ = false;
};
