#pragma once

#include <QFont>
#include <QLabel>
#include <QPalette>
#include <QPointer>

// The caption labels of a data-entry control: while the control has the focus
// they are red and bold, and on leaving they get back exactly the colour and
// font they had when it took the focus (or, with QuitaNegrita, that font
// without bold). A label that goes away is forgotten.
class TkvEtiquetas
{
public:
    QLabel* Etiqueta1() const { return etiquetas_[0].etiqueta; }
    QLabel* Etiqueta2() const { return etiquetas_[1].etiqueta; }
    void setEtiqueta1(QLabel* etiqueta) { poner(0, etiqueta); }
    void setEtiqueta2(QLabel* etiqueta) { poner(1, etiqueta); }
    bool Etiqueta() const { return resaltar_; }
    void setEtiqueta(bool resaltar) { resaltar_ = resaltar; }
    bool QuedaAlguna() const { return Etiqueta1() || Etiqueta2(); }
    // On leaving, only the colour is given back and the bold is taken away,
    // also from a label designed bold (the date picker's way).
    void setQuitaNegrita(bool quita) { quitaNegrita_ = quita; }

    void Resaltar();
    void Restaurar();

private:
    struct Guardada
    {
        QPointer<QLabel> etiqueta;
        bool resaltada = false;
        QPalette paleta;
        bool paletaPropia = false;
        QFont fuente;
        bool fuentePropia = false;
    };
    void poner(int cual, QLabel* etiqueta);

    Guardada etiquetas_[2];
    bool resaltar_ = false;
    bool quitaNegrita_ = false;
};
