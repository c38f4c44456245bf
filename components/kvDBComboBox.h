#pragma once

#include "kvEtiquetas.h"

#include <QComboBox>
#include <db/DataSource.h>

// The data-aware combo box. Its items are the texts shown; with MapList each
// item is "text<Tab>value" and the field stores the value. Enter moves on to
// the next control; Up and Down choose in the list as usual.
class TkvDBComboBox : public QComboBox
{
    Q_OBJECT

public:
    explicit TkvDBComboBox(QWidget* parent = nullptr);

    void setDataSource(db::DataSource* fuente) { enlace_.setDataSource(fuente); }
    db::DataSource* DataSource() const { return enlace_.dataSource(); }
    void setDataField(const QString& campo) { enlace_.setFieldName(campo); }
    QString DataField() const { return enlace_.fieldName(); }
    db::Field* Field() const { return enlace_.field(); }

    void setItems(const QStringList& elementos);
    QStringList Items() const { return elementos_; }
    bool MapList() const { return mapList_; }
    void setMapList(bool on);
    // The stored value of an item.
    QString Valor(int indice) const;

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

private:
    bool enlazada() const { return enlace_.dataSource() && !enlace_.fieldName().isEmpty(); }
    void rellenar();
    void cargar();
    void alElegir(int indice);
    void alEditarTexto();
    bool ponerEnEdicion();

    db::FieldLink enlace_;
    TkvEtiquetas etiquetas_;
    QStringList elementos_;
    bool mapList_ = false;
    bool enterToTab_ = true;
    bool conFoco_ = false;
    bool cargando_ = false;
};
