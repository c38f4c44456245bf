#pragma once

#include "kvControlDatos.h"

#include <QComboBox>

// The data-aware combo box. Its items are the texts shown; with MapList each
// item is "text<Tab>value" and the field stores the value. Enter moves on to
// the next control; Up and Down choose in the list as usual.
class TkvDBComboBox : public QComboBox, public TkvControlEntrada
{
    Q_OBJECT

public:
    explicit TkvDBComboBox(QWidget* parent = nullptr);

    void setItems(const QStringList& elementos);
    QStringList Items() const { return elementos_; }
    bool MapList() const { return mapList_; }
    void setMapList(bool on);
    // The stored value of an item.
    QString Valor(int indice) const;

Q_SIGNALS:
    void OnKeyDown(int tecla, Qt::KeyboardModifiers modificadores);

protected:
    void keyPressEvent(QKeyEvent* evento) override;
    void focusInEvent(QFocusEvent* evento) override;
    void focusOutEvent(QFocusEvent* evento) override;

private:
    void MostrarCampo() override;
    void rellenar();
    void alElegir(int indice);
    void alEditarTexto();

    QStringList elementos_;
    bool mapList_ = false;
};
