#pragma once

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;
class TShellTree;

// The folder picker: the shell folder tree rooted at the places of the
// machine, folders only. "&Aceptar" closes with OK; "&Salir" and Esc cancel.
// The caller reads Direccion->Path() once it closed with OK.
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

private:
    void CrearControles();
};
