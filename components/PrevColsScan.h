#pragma once

#include <QDialog>
#include <QList>
#include <QString>
#include <QStringList>

class QListWidget;
class QMenu;
class QPushButton;
namespace db {
class Database;
}

// The item search's column sets: which of the standard item columns its grid
// shows, stored per user and company in PREFERENCIASUSUARIOS separately for
// purchases, sales and the item card.

struct ColumnaEstandar
{
    QString titulo;       // the entry of the chooser's list
    QString formato;      // FIELD@width@Title, as the lookup editor takes it
    QString origen;       // the column the statement reads it from
    QString lineaRejilla; // FIELD, width, title and "F", tab-separated
};
// The 28 columns in their standard order.
const QList<ColumnaEstandar>& ColumnasEstandar();
// The standard index of a title, or -1.
int IndiceColumnaEstandar(const QString& titulo);

// The three kinds of item search, each with its own stored set.
enum class TipoScanArticulo
{
    Compras,
    Ventas,
    Ficha
};
QString NombreTipoScan(TipoScanArticulo tipo); // "Compras", "Ventas", "Ficha"

// The four stored lists of a set, each its own preference code.
struct ConjuntoColumnas
{
    QStringList noMostrados; // standard order
    QStringList mostrados;   // in the order given
    QStringList formatos;
    QStringList origenes;
};
// The set that shows these titles (unknown titles are left out).
ConjuntoColumnas ConjuntoDeTitulos(const QStringList& mostrados);
// The codes of not shown, shown, column specs and source columns of a kind.
QList<int> CodigosPreferencia(TipoScanArticulo tipo);
// A list as VALOR holds it: each line followed by CR LF.
QString ValorLista(const QStringList& lista);

// Whose set it is: section "DatosEmpresa" of "O3_BUSQUEDAS_SCAN.ini".
struct IdsPreferencias
{
    int empresa = 1;
    int grupoEmpresas = 1;
    int usuario = 1;
};
QString FicheroBusquedasScan();
IdsPreferencias LeerIdsPreferencias();

// Stores the set under the codes of each kind given, in one piece, and
// commits it on the connection: the caller's connection is not committed at
// shutdown. `reescribirGrupo` also writes the company group over an existing
// row. A list longer than VALOR holds is refused before anything is written.
void GuardarConjuntoColumnas(db::Database& base, const ConjuntoColumnas& conjunto,
                             const QList<TipoScanArticulo>& tipos, const IdsPreferencias& ids,
                             bool reescribirGrupo);
// One list under one code (no commit of its own).
void GuardarPreferencia(db::Database& base, int codigo, const QStringList& lista,
                        const IdsPreferencias& ids, bool reescribirGrupo);

// The column chooser of the item search.
class TFormPrevColsScan : public QDialog
{
    Q_OBJECT

public:
    explicit TFormPrevColsScan(const QString& tipo, QWidget* parent = nullptr);

    // Checks every title that is the title of one of the grid's column lines
    // and remembers these checks as the opening state.
    void CargarColumnas(const QStringList& lineasRejilla);
    void setBase(db::Database* base) { base_ = base; }
    TipoScanArticulo Tipo() const { return tipo_; }

    void SeleccionarTodos();
    void EliminarSeleccion();
    void CargarValoresPorDefecto();
    void GuardarEnPreferencias(bool todosLosTipos);

    // The checked titles in standard order.
    QStringList TitulosMarcados() const;
    // After Aceptar: the standard grid lines of the checked titles.
    QStringList NuevasLineas() const { return nuevasLineas_; }
    QListWidget* Lista() const { return lista_; }
    QMenu* MenuGuardar() const { return menuGuardar_; }
    // Whether a set was stored from this chooser.
    bool Guardado() const { return guardado_; }

    void accept() override;

private:
    void marcar(const QList<bool>& marcas);

    TipoScanArticulo tipo_ = TipoScanArticulo::Ventas;
    db::Database* base_ = nullptr;
    QListWidget* lista_ = nullptr;
    QMenu* menuGuardar_ = nullptr;
    QList<bool> marcasIniciales_;
    QStringList nuevasLineas_;
    bool guardado_ = false;
};
