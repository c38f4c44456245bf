#pragma once

#include "Presentador.h"

#include <QDialog>
#include <QPixmap>

class QLabel;
class QPushButton;
class QTextEdit;

// The pictures of the notice window, by index: 0 a pushpin (note), 1 a red
// cross (error), 2 an exclamation mark (warning), 3 a letter i (information),
// 4 a question mark (question), 5 a software box with a disc. Any other index
// gives the pushpin.
QPixmap ImagenAviso(int indice, int lado = 48);

// The text as a text box shows it: CR LF and a lone CR become line breaks, as
// the lines of the original memo took them.
QString ConSaltosDeLinea(const QString& texto);

// The notice window. Sizeable, 640 x 388; Esc closes it (Cancel); the wheel
// anywhere over it scrolls the message one line.
class TFormDialogoAviso : public QDialog
{
    Q_OBJECT

public:
    explicit TFormDialogoAviso(QWidget* parent = nullptr);

    void setIndiceImagen(int indice) { indiceImagen_ = indice; }
    int IndiceImagen() const { return indiceImagen_; }
    // Clears the message and adds the text.
    void PonerMensaje(const QString& texto);
    void MostrarCancelar(bool mostrar);
    // With Cancel it asks; without, it only tells.
    bool ConCancelar() const { return conCancelar_; }

    // Creates the window from the data, shows it modally and frees it; true
    // when closed with OK.
    static bool Mostrar(const TDatosAviso& datos);

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* objeto, QEvent* evento) override;

private:
    void CrearControles();
    void FiltrarRueda(QWidget* raiz);
    void DesplazarLinea(int sentido);

    int indiceImagen_ = 0;
    bool conCancelar_ = false;
    QLabel* Imagen = nullptr;
    QTextEdit* MemoMensaje = nullptr;
    QWidget* PanelBotones = nullptr;
    QPushButton* BotonAceptar = nullptr;
    QPushButton* BotonCancelar = nullptr;
};
