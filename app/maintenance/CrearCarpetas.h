#pragma once

#include "data/ClavesCarpeta.h"

#include <QDialog>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QToolButton;
class TkvIBDataSet;

// The edit dialog of one node of the folder structure: a type (level 1), a
// container (2) or a subfolder (3), new or existing. The caller sets the
// inputs, calls ConfigurarNivel and shows it; afterwards the ids name the row
// that was edited or added.
class TFormCrearCarpetas : public QDialog
{
    Q_OBJECT

public:
    explicit TFormCrearCarpetas(QWidget* parent = nullptr);
    ~TFormCrearCarpetas() override;

    // Inputs (and, after ConfigurarNivel, the row being edited).
    int IdTipo = 0;
    int IdLinea = 0;
    QString RutaTipo;
    bool Nuevo = true;
    QString TextoRuta;

    // The container's name before the edit (level 2; empty for a new one).
    QString CarpetaAnterior;

    // Puts the type or line in edit or insert and shows the level's controls.
    void ConfigurarNivel(int nivel);
    int Nivel() const { return nivel_; }

    // "&Aceptar": refuses an empty or unsafe name (the dialog stays open),
    // posts, and carries a rename to the container's other lines and to the
    // filing preferences. "&Cancelar": the pending edit is dropped.
    void BotonAceptarClick();
    void BotonCancelarClick();
    void BotonAyudaClavesClick();

    static QString TextoAyudaClaves();

    QLabel* LabelTitulo = nullptr;
    QLabel* LabelRuta = nullptr;
    QLabel* ImagenCarpeta = nullptr;
    QLabel* LabelCodigo = nullptr;
    QLineEdit* EditCodigo = nullptr;
    QLabel* LabelCarpeta = nullptr;
    QLineEdit* EditCarpeta = nullptr;
    QLabel* LabelObservaciones = nullptr;
    QPlainTextEdit* MemoObservaciones = nullptr;
    QLabel* LabelClaveEscritura = nullptr;
    QLineEdit* EditClaveEscritura = nullptr;
    QLabel* LabelClaveLectura = nullptr;
    QLineEdit* EditClaveLectura = nullptr;
    QToolButton* BotonAyudaClaves = nullptr;
    QPushButton* BotonAceptar = nullptr;
    QPushButton* BotonCancelar = nullptr;

protected:
    void reject() override;
    bool eventFilter(QObject* objeto, QEvent* evento) override;

private:
    void CrearControles();
    void MostrarControles();
    void LeerCampos();
    void EscribirCampos();
    void Cancelar();
    TkvIBDataSet& Tipos() const;
    TkvIBDataSet& Lineas() const;
    void AbrirLineas();
    void SituarTipo();
    void GuardarEdicion(const QString& nombre);
    void AnadirTipoNuevo();
    bool AnadirSubcarpetaNueva();

    int nivel_ = 0;
    QString nombreAnterior_;
    // The container of the line edited or added (levels 2 and 3).
    QString contenedora_;
    // A container's stored keys before its edit: the lines that shared them
    // follow a change.
    TClavesCarpeta clavesAnteriores_;
};
