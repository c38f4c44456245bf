#pragma once

#include "Presentador.h"

#include <QDialog>

class QLabel;
class QPushButton;
class QTextEdit;

// The error window: a short text, a detail text that folds away, OK and
// Cancel. Also the yes/no question of the operations that change data: kind
// not 0 puts the focus on Cancel, so Enter answers no.
class TFormDialogoAvisoError : public QDialog
{
    Q_OBJECT

public:
    static constexpr int Ancho = 436;
    static constexpr int AltoConDetalles = 300;
    static constexpr int AltoSinDetalles = 140;

    explicit TFormDialogoAvisoError(const TDatosAvisoError& datos, QWidget* parent = nullptr);

    bool DetallesVisibles() const { return detalles_; }
    // Kind not 0: a yes/no question, not a notice.
    bool EsPregunta() const { return tipo_ != 0; }

    // Creates the window, shows it modally and frees it; true when closed
    // with OK.
    static bool Mostrar(const TDatosAvisoError& datos);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void CrearControles();
    void AplicarDetalles();
    void AlternarDetalles();

    QString textoCorto_;
    QString textoLargo_;
    int tipo_ = 0;
    bool detalles_ = true;
    QLabel* Imagen = nullptr;
    QLabel* LabelMensajeCorto = nullptr;
    QTextEdit* MemoMensajeLargo = nullptr;
    QPushButton* BotonAceptar = nullptr;
    QPushButton* BitBtnCancelar = nullptr;
    QPushButton* BotonDetalles = nullptr;
};
