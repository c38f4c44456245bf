#pragma once

#include "Presentador.h"

#include <QDialog>
#include <QIcon>
#include <QPixmap>

class QLabel;
class QPushButton;
class QTextEdit;
class QVBoxLayout;

// The system icon of a Windows icon identifier (32512 application, 32513
// error, 32514 question, 32515 warning, 32516 information); any other gives
// the application icon.
QPixmap IconoSistema(int identificador, int lado = 32);

// The program's named button pictures: "ICN_ASCENDENTE", "ICN_DESCENDENTE"
// (one picture each), "ACEPTAR" and "CANCELAR" (normal and disabled).
QIcon ImagenBoton(const QString& nombre);

// The confirmation window: a question, an icon, an optional extra text on top
// and two buttons whose captions the caller may change or empty to hide.
class TFormConfirmarProceso : public QDialog
{
    Q_OBJECT

public:
    explicit TFormConfirmarProceso(const TDatosConfirmacion& datos, QWidget* parent = nullptr);

    // Creates the window, shows it modally and frees it; true on OK.
    static bool Mostrar(const TDatosConfirmacion& datos);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void CrearControles();
    void AplicarDatos(const TDatosConfirmacion& datos);

    int icono_ = 32514;
    bool mostrarTextoExtra_ = false;
    QString textoExtra_;
    QTextEdit* Memo = nullptr;
    QWidget* PanelSuperior = nullptr;
    QLabel* Imagen = nullptr;
    QLabel* LabelMensaje = nullptr;
    QPushButton* BotonAceptar = nullptr;
    QPushButton* BotonCancelar = nullptr;
};
