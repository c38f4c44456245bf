#pragma once

#include "Presentador.h"

#include <QDialog>
#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;

// The one-line input window. What is typed shows as "*"; Enter and the down
// arrow in the box go on to the next control, as a Tab would.
class TFormEntradaDatos : public QDialog
{
    Q_OBJECT

public:
    explicit TFormEntradaDatos(const TDatosEntrada& datos, QWidget* parent = nullptr);

    QString Texto() const;

    // Creates the window, shows it modally and frees it; the text when closed
    // with OK, nothing otherwise.
    static std::optional<QString> Mostrar(const TDatosEntrada& datos);

protected:
    bool eventFilter(QObject* objeto, QEvent* evento) override;

private:
    void CrearControles();

    QLabel* LabelCaption = nullptr;
    QLineEdit* kvDBEditTexto = nullptr;
    QPushButton* BitBtnAceptar = nullptr;
    QPushButton* BitBtnCancelar = nullptr;
};
