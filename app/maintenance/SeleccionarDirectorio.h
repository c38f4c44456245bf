#pragma once

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;
class TShellTree;

// The folder picker: the shell folder tree rooted at the places of the
// machine, folders only. "&Aceptar", "&Salir" and Esc all close it with OK;
// the caller then reads Direccion->Path(), empty when nothing is selected.
class TFormSeleccionarDirectorio : public QDialog
{
    Q_OBJECT

public:
    explicit TFormSeleccionarDirectorio(QWidget* parent = nullptr);
    ~TFormSeleccionarDirectorio() override;

    // The tree's path into the "Directorio Seleccionado" edit.
    void DireccionClick();

    QLabel* LabelTitulo = nullptr;
    TShellTree* Direccion = nullptr;
    QLineEdit* EditDirectorio = nullptr;
    QPushButton* BotonAceptar = nullptr;
    QPushButton* BotonSalir = nullptr;

protected:
    void keyPressEvent(QKeyEvent* evento) override;

private:
    void CrearControles();
};
