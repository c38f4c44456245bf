#pragma once

#include <QDialog>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;
class QToolButton;

// The wizard's second page: the first fiscal year that gets a subfolder and
// the shared root folder of the archive. It creates nothing; its caller reads
// the results once it has closed.
class TFormSeleccionSubCarpetasDeEjercicios : public QDialog
{
    Q_OBJECT

public:
    explicit TFormSeleccionSubCarpetasDeEjercicios(QWidget* parent = nullptr);
    ~TFormSeleccionSubCarpetasDeEjercicios() override;

    // True only when "&Aceptar" found the folder.
    bool Aceptado() const { return aceptado_; }
    int PrimerEjercicio() const;
    // The root folder as the box shows it, cleaned.
    QString RutaCompartida() const { return ruta_; }

    void FormShow();
    // The browse button: the chosen folder goes into the box; a bare
    // separator clears it.
    void BotonExaminarClick();
    void BotonAceptarClick();
    void BotonCancelarClick();

    // The explanatory text, line by line.
    static QStringList TextoExplicacion();

    QLabel* LabelTitulo = nullptr;
    QPlainTextEdit* MemoExplicacion = nullptr;
    QSpinBox* SpinEditEjercicio = nullptr;
    QLineEdit* EditRutaCompartida = nullptr;
    QToolButton* BotonExaminar = nullptr;
    QPushButton* BotonAceptar = nullptr;
    QPushButton* BotonCancelar = nullptr;

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* objeto, QEvent* evento) override;

private:
    void CrearControles();

    bool aceptado_ = false;
    QString ruta_;
};
