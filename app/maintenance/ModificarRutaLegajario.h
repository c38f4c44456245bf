#pragma once

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;
class QWidget;

// Changes the shared root folder of every document type at once, behind the
// administrator password. Only the records change: no file or folder moves,
// and the documents already filed keep their stored paths. The caller fills
// EditRutaUbicacionActual before and reads it after (whatever the outcome).
class TFormModificarRutaLegajario : public QDialog
{
    Q_OBJECT

public:
    explicit TFormModificarRutaLegajario(QWidget* parent = nullptr);
    ~TFormModificarRutaLegajario() override;

    // " Confirmar": the right password shows the path panel and allows saving.
    void BotonConfirmarClick();
    // The folder picker; an accepted, non-empty choice goes into the path.
    void BotonExaminarClick();
    // Asks, then one UPDATE of every type's root, committed; closes.
    // Nothing before the password was confirmed, and never an empty path.
    void BotonGuardarClick();
    bool Confirmado() const { return confirmado_; }

    QLabel* LabelTitulo = nullptr;
    QLineEdit* EditUsuario = nullptr;
    QLineEdit* EditContrasena = nullptr;
    QPushButton* BotonConfirmar = nullptr;
    QWidget* PanelRuta = nullptr;
    QLineEdit* EditBaseDatos = nullptr;
    QLineEdit* EditRutaUbicacionActual = nullptr;
    QToolButton* BotonExaminar = nullptr;
    QPushButton* BotonGuardar = nullptr;
    QPushButton* BotonCerrar = nullptr;

protected:
    void showEvent(QShowEvent* evento) override;

private:
    void CrearControles();

    bool confirmado_ = false;
};
