#pragma once

#include <QPointer>
#include <QStringList>
#include <QStyleOptionViewItem>
#include <QTableView>
#include <db/DataSource.h>
#include <functional>

class TkvModeloColumnas;
class TkvDelegadoRejilla;
namespace db {
class DataSetModel;
class DataSet;
class Field;
} // namespace db

// Draws a cell of a grid as a check box, ticked or not, centred in it: the
// grids' 1/0 columns.
void PintarCasillaCelda(QPainter& pintor, const QStyleOptionViewItem& opcion, bool marcada);

// The list grid of every window. Its columns are the platform grid's column
// lines (Selected: "field<Tab>width<Tab>title[<Tab>T|F[<Tab>group]]", width in
// characters); the user's layout is kept per window and grid in "Rejillas.ini"
// in the program folder, saved when the focus leaves the grid and loaded when
// it comes in. Enter and Tab walk the columns, then on to the next row;
// Ctrl+Home and Ctrl+End go to the dataset's first and last record. The grid
// follows its dataset's current record and moves it, and asks for rows only
// as it scrolls.
class TkvDBGrid : public QTableView
{
    Q_OBJECT

public:
    explicit TkvDBGrid(QWidget* parent = nullptr);
    ~TkvDBGrid() override;

    void setDataSource(db::DataSource* fuente);
    db::DataSource* DataSource() const { return fuente_; }
    db::DataSet* DataSet() const;

    QStringList Selected() const;
    void setSelected(const QStringList& lineas);
    // The field of the current column, or none.
    db::Field* CampoActual() const;
    // Makes the column of that field current on the current row; false when
    // the grid does not show it.
    bool setCampoActual(const QString& campo);

    bool GuardarColumnas() const { return guardarColumnas_; }
    void setGuardarColumnas(bool on) { guardarColumnas_ = on; }
    bool FiltrarRejillas() const { return filtrarRejillas_; }
    void setFiltrarRejillas(bool on) { filtrarRejillas_ = on; }
    bool EnterToTab() const { return enterToTab_; }
    void setEnterToTab(bool on) { enterToTab_ = on; }
    bool MoveByRow() const { return moveByRow_; }
    void setMoveByRow(bool on) { moveByRow_ = on; }
    // Down on the last row appends a record, Insert inserts one.
    bool AllowInsert() const { return allowInsert_; }
    void setAllowInsert(bool on) { allowInsert_ = on; }
    bool ReadOnly() const;
    void setReadOnly(bool on);

    void GuardarConfiguracionRejilla();
    void CargarConfiguracionRejilla();
    // First call only: keeps the designed columns and from then on a loaded
    // layout gets the designed columns it lacks appended.
    void GuardarColumnasIniciales();
    QStringList ColumnasIniciales() const { return iniciales_; }

    // Draws the title of this field's column bold; empty: none.
    void setCampoResaltado(const QString& campo);

    // The section of "Rejillas.ini": the window's name followed by the grid's.
    QString Seccion() const;
    static QString FicheroRejillas();

    // Paints a cell before the default painting: it may change the option
    // (colours, font) and return false to have the cell painted with it, or
    // paint the cell itself and return true.
    std::function<bool(QPainter& pintor, QStyleOptionViewItem& opcion, const QModelIndex& celda,
                       db::Field* campo)>
        OnDrawColumnCell;

Q_SIGNALS:
    // The keys the grid does not use to walk the columns.
    void OnKeyDown(int tecla, Qt::KeyboardModifiers modificadores);
    void OnEnter();
    void OnExit();
    void OnColEnter();
    void OnColExit();
    void OnTitleButtonClick(const QString& campo);

protected:
    void keyPressEvent(QKeyEvent* evento) override;
    void currentChanged(const QModelIndex& actual, const QModelIndex& anterior) override;
    bool edit(const QModelIndex& indice, EditTrigger disparador, QEvent* evento) override;

private:
    friend class TkvDelegadoRejilla;

    void aplicarAspecto();
    void escribirCeldaAbierta();
    void aplicarAnchos();
    void alReiniciarModelo();
    void alCambiarFoco(QWidget* antes, QWidget* ahora);
    void entrar();
    void salir();
    void teclaPlataforma(QKeyEvent* evento);
    void avanzarCelda(bool adelante);
    void ultimaFilaAbajo(QKeyEvent* evento);
    void irAlExtremo(bool ultimo);
    void sincronizarFila();
    void moverDataSetA(int fila);
    void seguirDataSet();
    void ponerCelda(int fila, int columna);
    void alMoverSeccion();
    void alRedimensionarSeccion(int seccion, int, int nuevo);
    int pixeles(int caracteres) const;
    int caracteres(int pixeles) const;
    // The width that shows every word of a column's title whole.
    int anchoTitulo(int columna) const;
    bool datasetAbierto() const;

    QPointer<db::DataSource> fuente_;
    QMetaObject::Connection escritura_;
    db::DataSetModel* filas_;
    TkvModeloColumnas* columnas_;
    TkvDelegadoRejilla* delegado_;
    QStringList iniciales_;
    QString campoActual_;
    bool inicialesTomadas_ = false;
    bool comprobarNuevos_ = false;
    bool guardarColumnas_ = true;
    bool filtrarRejillas_ = true;
    bool enterToTab_ = true;
    bool moveByRow_ = true;
    bool allowInsert_ = true;
    bool dentro_ = false;
    bool sincronizando_ = false;
    bool sincronizacionPendiente_ = false;
    bool aplicando_ = false;
    bool reordenPendiente_ = false;
};
