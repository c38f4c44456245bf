#pragma once

#include <QDialog>
#include <QStringList>

class QLabel;
class QListWidget;
class QPushButton;
class TkvDBGrid;

// Two lists of column titles, available on the left and chosen on the right,
// each with a hidden parallel list of what the titles stand for (column lines
// or field names). Shared by the visible-column and the sort-column choosers.
class TFormSeleccionColumnas : public QDialog
{
    Q_OBJECT

public:
    // The result of "Valores Por Defecto".
    static constexpr int kValoresPorDefecto = 2;

    explicit TFormSeleccionColumnas(QWidget* parent = nullptr);
    ~TFormSeleccionColumnas() override;

    // Every item starts on the left; `valores` parallel to `titulos`.
    void Asignar(const QStringList& titulos, const QStringList& valores);
    QStringList ValoresElegidos() const { return derecha_; }
    QStringList TitulosElegidos() const;
    bool PorDefecto() const { return porDefecto_; }

    void Llevar();      // ">"
    void Sacar();       // "<"
    void LlevarTodas(); // ">>"
    void SacarTodas();  // "<<"
    void Subir();
    void Bajar();

    // A page of another dialog: its own closing buttons go, and that dialog
    // answers Esc; Enter clicks a focused button of the page and nothing
    // else (a list takes no Enter, no button is the default).
    void UsarComoPagina();

    QLabel* EtiquetaDerecha = nullptr;
    QListWidget* ListaDisponibles = nullptr;
    QListWidget* ListaElegidas = nullptr;
    QPushButton* BotonAceptar = nullptr;
    QPushButton* BotonCancelar = nullptr;
    QPushButton* BotonPorDefecto = nullptr;

protected:
    void showEvent(QShowEvent* evento) override;
    void keyPressEvent(QKeyEvent* evento) override;

private:
    void Mover(QListWidget* desde, QStringList& valoresDesde, QListWidget* hasta,
               QStringList& valoresHasta, int fila);
    void Desplazar(int paso);

    QStringList izquierda_;
    QStringList derecha_;
    bool porDefecto_ = false;
    bool pagina_ = false;
};

// The visible-column chooser over the given column lines: the grid shows the
// chosen ones (all given ones when none was chosen), or its designed columns
// after "Valores Por Defecto"; its layout is saved. Cancel changes nothing.
void SeleccionarColumnasVisibles(const QStringList& lineas, TkvDBGrid& rejilla);
// The sort-column chooser: `orden` becomes the chosen field names when any
// was chosen; "Valores Por Defecto" puts the grid's designed columns back.
void SeleccionarOrdenColumnas(const QStringList& lineas, QStringList& orden, TkvDBGrid& rejilla);
