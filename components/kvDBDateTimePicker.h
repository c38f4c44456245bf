#pragma once

#include "kvEtiquetas.h"

#include <QDateTimeEdit>
#include <db/DataSource.h>

// The data-aware date picker: "dd/MM/yyyy" with a calendar drop-down (F3 opens
// it too), blank for a null date. A year typed with two digits falls in the
// hundred years that start at Epoch. Enter and Down move on to the next
// control, Up back to the previous one; its caption labels are highlighted
// while it has the focus, and on leaving get back their colour but not their
// bold.
class TkvDBDateTimePicker : public QDateTimeEdit
{
    Q_OBJECT

public:
    explicit TkvDBDateTimePicker(QWidget* parent = nullptr);

    void setDataSource(db::DataSource* fuente) { enlace_.setDataSource(fuente); }
    db::DataSource* DataSource() const { return enlace_.dataSource(); }
    void setDataField(const QString& campo) { enlace_.setFieldName(campo); }
    QString DataField() const { return enlace_.fieldName(); }
    db::Field* Field() const { return enlace_.field(); }

    int Epoch() const { return epoca_; }
    void setEpoch(int ano) { epoca_ = ano; }
    // The full year of a year typed with one or two digits.
    int AnoCompleto(int ano) const;

    // No date: the picker is blank.
    bool EsNula() const;
    void setNula();
    void AbrirCalendario();

    bool EnterToTab() const { return enterToTab_; }
    void setEnterToTab(bool on) { enterToTab_ = on; }
    QLabel* Etiqueta1() const { return etiquetas_.Etiqueta1(); }
    QLabel* Etiqueta2() const { return etiquetas_.Etiqueta2(); }
    void setEtiqueta1(QLabel* etiqueta) { etiquetas_.setEtiqueta1(etiqueta); }
    void setEtiqueta2(QLabel* etiqueta) { etiquetas_.setEtiqueta2(etiqueta); }
    bool Etiqueta() const { return etiquetas_.Etiqueta(); }
    void setEtiqueta(bool resaltar) { etiquetas_.setEtiqueta(resaltar); }

Q_SIGNALS:
    void OnKeyDown(int tecla, Qt::KeyboardModifiers modificadores);

protected:
    void keyPressEvent(QKeyEvent* evento) override;
    void focusInEvent(QFocusEvent* evento) override;
    void focusOutEvent(QFocusEvent* evento) override;
    bool eventFilter(QObject* objeto, QEvent* evento) override;
    QValidator::State validate(QString& texto, int& posicion) const override;

private:
    bool enlazada() const { return enlace_.dataSource() && !enlace_.fieldName().isEmpty(); }
    void cargar();
    void alCambiar();
    bool ponerEnEdicion();
    void aplicarEpoca();

    db::FieldLink enlace_;
    TkvEtiquetas etiquetas_;
    int epoca_ = 2015;
    bool enterToTab_ = true;
    bool conFoco_ = false;
    bool cargando_ = false;
};
