#pragma once

#include <QDialog>
#include <QStringList>

class QCheckBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class TFormSeleccionColumnas;

// The save dialog of a built filter: name, notes and flags, the grid columns
// to show and the fields to sort by. Columns are paired with their lines and
// field names by the field name each line carries, so a grid that shows fewer
// columns than can be filtered still stores the right ones.
class TFormInsertarFiltro : public QDialog
{
    Q_OBJECT

public:
    explicit TFormInsertarFiltro(QWidget* parent = nullptr);
    ~TFormInsertarFiltro() override;

    // `columnas`: the column lines that can be chosen; `visibles`: the lines
    // that start on the right of page 2 (in their order); `orden`: the field
    // names that start on the right of page 3. Items of `visibles` and
    // `orden` that name no column of `columnas` are left out.
    void AsignarDatosFiltro(const QStringList& columnas, const QStringList& visibles,
                            const QStringList& orden);

    QString Nombre() const;
    QString Observaciones() const;
    bool Privado() const;
    bool Activo() const;
    QStringList ColumnasVisibles() const;
    QStringList CamposOrden() const;

    // Leaving " Filtro Activo" while it is checked checks " Filtro Privado".
    void SalirDeActivo();
    // "Modificar Observaciones": the notes in a larger memo; accepted, its
    // text becomes the notes.
    void ModificarObservaciones();

    QTabWidget* Paginas = nullptr;
    QLineEdit* EditNombre = nullptr;
    QPlainTextEdit* MemoObservaciones = nullptr;
    QCheckBox* CheckPrivado = nullptr;
    QCheckBox* CheckActivo = nullptr;
    QPushButton* BotonObservaciones = nullptr;
    TFormSeleccionColumnas* Columnas = nullptr;
    TFormSeleccionColumnas* Orden = nullptr;

protected:
    bool eventFilter(QObject* objeto, QEvent* evento) override;
};
