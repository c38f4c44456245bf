#pragma once

#include <QColor>
#include <QList>
#include <QStringList>
#include <QWidget>
#include <optional>

class QButtonGroup;
class QGridLayout;
class QRadioButton;

// A group of radio buttons, one per item, in a rounded frame of BorderColor
// with its caption on the frame's top line. Its Tag is 9999, the tag the
// main window's skin leaves alone.
class TkvRadioGroup : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(int Tag READ Tag WRITE setTag)

public:
    explicit TkvRadioGroup(QWidget* parent = nullptr);

    QString Caption() const { return titulo_; }
    void setCaption(const QString& titulo);
    QStringList Items() const { return elementos_; }
    void setItems(const QStringList& elementos);
    int Columns() const { return columnas_; }
    void setColumns(int columnas);
    // The checked item, -1 when none.
    int ItemIndex() const { return indice_; }
    void setItemIndex(int indice);
    QRadioButton* Boton(int indice) const;

    // The button shadow colour of the palette until one is given.
    QColor BorderColor() const;
    void setBorderColor(const QColor& color);

    int Tag() const { return tag_; }
    void setTag(int tag) { tag_ = tag; }

Q_SIGNALS:
    // The user checked another item.
    void OnClick();

protected:
    void paintEvent(QPaintEvent* evento) override;
    void changeEvent(QEvent* evento) override;
    bool eventFilter(QObject* objeto, QEvent* evento) override;
    // A click on an item; true when it may be checked.
    virtual bool PuedeCambiar(int indice);
    virtual void AlCambiar(int indice);
    // A key pressed on one of the buttons; true when the group used it.
    virtual bool TeclaBoton(QKeyEvent& evento);

private:
    void reconstruir();
    void marcar(int indice);
    void alPulsar(int indice);
    void ajustarMargenes();

    QString titulo_;
    QStringList elementos_;
    QList<QRadioButton*> botones_;
    QButtonGroup* grupo_;
    QGridLayout* rejilla_;
    int columnas_ = 1;
    int indice_ = -1;
    std::optional<QColor> borde_;
    int tag_ = 9999;
};
