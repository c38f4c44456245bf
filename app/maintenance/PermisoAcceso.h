#pragma once

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

// Whether a typed text is the administrator password of the session (the
// caller's argument 15), compared in constant time. An empty password never
// grants anything, nor does an empty answer.
bool ClaveAdministradorCorrecta(const QString& tecleada);

// The administrator password asked before the folder-structure editor opens
// for any user but "SYSDBA". One attempt per opening: the prompt closes
// whatever the answer; the caller reads Permiso afterwards.
class TFormPermisoAcceso : public QDialog
{
    Q_OBJECT

public:
    explicit TFormPermisoAcceso(QWidget* parent = nullptr);
    ~TFormPermisoAcceso() override;

    // 1 only after a right password.
    unsigned char Permiso = 0;

    void BotonAceptarClick();
    void BotonCancelarClick();

    QLabel* LabelTitulo = nullptr;
    QLabel* LabelTexto = nullptr;
    QLineEdit* EditClave = nullptr;
    QPushButton* BotonAceptar = nullptr;
    QPushButton* BotonCancelar = nullptr;

protected:
    bool eventFilter(QObject* objeto, QEvent* evento) override;

private:
    void CrearControles();
};
