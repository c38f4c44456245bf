#pragma once

#include "kvRadioGroup.h"

#include <db/DataSource.h>

// The data-aware radio group: the item whose value the field holds is
// checked; an item's value is its entry in Values, or its text when Values
// has none for it. Enter moves on to the next control; Up and Down choose
// among the items as usual.
class TkvDBRadioGroup : public TkvRadioGroup
{
    Q_OBJECT

public:
    explicit TkvDBRadioGroup(QWidget* parent = nullptr);

    void setDataSource(db::DataSource* fuente) { enlace_.setDataSource(fuente); }
    db::DataSource* DataSource() const { return enlace_.dataSource(); }
    void setDataField(const QString& campo) { enlace_.setFieldName(campo); }
    QString DataField() const { return enlace_.fieldName(); }
    db::Field* Field() const { return enlace_.field(); }

    QStringList Values() const { return valores_; }
    void setValues(const QStringList& valores);
    QString Valor(int indice) const;

    bool EnterToTab() const { return enterToTab_; }
    void setEnterToTab(bool on) { enterToTab_ = on; }

Q_SIGNALS:
    void OnKeyDown(int tecla, Qt::KeyboardModifiers modificadores);

protected:
    bool PuedeCambiar(int indice) override;
    void AlCambiar(int indice) override;
    bool TeclaBoton(QKeyEvent& evento) override;

private:
    bool enlazada() const { return enlace_.dataSource() && !enlace_.fieldName().isEmpty(); }
    void cargar();

    db::FieldLink enlace_;
    QStringList valores_;
    bool enterToTab_ = true;
    bool cargando_ = false;
};
