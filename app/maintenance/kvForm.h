#pragma once

#include <QPointer>
#include <QStringList>
#include <QVariant>
#include <QWidget>
#include <functional>
#include <kvEtiquetaRecortada.h>
#include <memory>

class QAction;
class QComboBox;
class QLabel;
class QMenu;
class QPushButton;
class QTabWidget;
class QToolButton;
class TkvDBEdit;
class TkvDBGrid;
class TkvDBLookupCombo;
class TkvIBQuery;
namespace db {
class DataSet;
class DataSource;
class MemoryDataSet;
} // namespace db

// The base of the list/record maintenance windows: a list page with the
// grid, its ordering, the saved-filter combo and the filter builder, and a
// record page that the subclass fills; a navigator serves whichever page is
// current. A subclass sets the members of its part in its constructor.
class TFormMantenimiento : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(int OpcionMostrar MEMBER OpcionMostrar)

public:
    explicit TFormMantenimiento(QWidget* parent = nullptr);
    ~TFormMantenimiento() override;

    // Set by the subclass.
    QString CampoClave;
    QString CampoMaestro;
    QString ParametroMaestro;
    QPointer<db::DataSet> DataSetMaestro;
    QPointer<QWidget> ControlLista;
    QPointer<QWidget> PrimerControlFicha;
    std::function<void(TFormMantenimiento&)> AlReabrirLista;
    QString PaginaAyuda;
    QPointer<db::DataSource> FuenteLista;
    QPointer<db::DataSource> FuenteFicha;
    int OpcionMostrar = 3;

    // Kept by the window.
    int ModoLista = 0;
    int Mostrada = 0;

    // One set for every maintenance window of the process.
    static int IdFiltroActual;
    static QStringList CamposOrden;
    static QString OrdenActual;
    // 0 shows the navigator's internal "SQL" button; nothing sets it by
    // default, so it shows.
    static int OcultarBotonSQL;

    // The navigator's buttons, left to right.
    enum BotonNavegador
    {
        NavPrimero,
        NavAnterior,
        NavSiguiente,
        NavUltimo,
        NavInsertar,
        NavEliminar,
        NavModificar,
        NavConfirmar,
        NavCancelar,
        NavRefrescar,
        NavImprimir,
        NavAyuda,
        NavVentanas,
        NavExcel,
        NavCerrar,
        NavSql,
        NavCuenta
    };

    void FormShow();
    // Every time the window comes back to the top of the container.
    void FormActivate();
    // Another window came in front: back to the record page.
    void FormDeactivate();
    void IrALista();
    void IrAFicha();
    void GrabarFicha(bool informar);
    void AsignarEmpresaBusquedas();
    void ProcedureAplicarFiltro();
    // The combo's list closed on a row of qFiltros (its position), or on none.
    void CerrarListaFiltros(int fila);
    void OrdenarPorColumna(bool ascendente);
    void ClickTitulo(const QString& campo);
    void ClickEsquina();
    void MostrarOrdenacion();
    void Buscar();
    void Inicial();
    void Columnas();
    void Cerrar();
    void PulsarNavegador(BotonNavegador boton);
    // The list's dataset and the saved filters of this list.
    TkvIBQuery* ConsultaLista() const;
    db::DataSet* DataSetFicha() const;
    TkvIBQuery* qFiltros = nullptr;
    QStringList LineasSqlFiltro;
    QStringList LineasVisualesFiltro;

    QTabWidget* PageControl = nullptr;
    QWidget* PaginaLista = nullptr;
    QWidget* PaginaFicha = nullptr;
    QWidget* PanelFicha = nullptr;
    TkvDBGrid* kvDBGridLista = nullptr;
    TkvEtiquetaRecortada* LabelOrdenacion = nullptr;
    TkvDBLookupCombo* kvDBLookupComboFiltro = nullptr;
    QToolButton* BotonesNavegador[NavCuenta] = {};
    QMenu* MenuVentana = nullptr;
    // Hidden on the record page, bound to CampoClave of FuenteFicha: its
    // change tells the window that the record's key changed.
    TkvDBEdit* kvDBEditIDFicha = nullptr;
    // The pop-up menu's record and export items; their shortcuts work
    // anywhere in the window.
    QAction* AccionAnadir = nullptr;
    QAction* AccionModificar = nullptr;
    QAction* AccionEliminar = nullptr;
    QAction* AccionImprimir = nullptr;
    QAction* AccionExportar = nullptr;

protected:
    // After the list page was entered through the page control; errors are
    // dropped.
    virtual void DespuesIrALista(QObject* emisor);
    // The record page's key changed (the hidden id edit's change); a
    // subclass calls it as inherited before its own reaction.
    virtual void kvDBEditIDFichaChange() {}
    void showEvent(QShowEvent* evento) override;
    void hideEvent(QHideEvent* evento) override;
    void closeEvent(QCloseEvent* evento) override;
    void contextMenuEvent(QContextMenuEvent* evento) override;
    bool eventFilter(QObject* objeto, QEvent* evento) override;

private:
    void FormCreate();
    void CrearNavegador(QWidget* padre);
    void CrearAcciones();
    void ActualizarAcciones();
    void EnlazarIDFicha();
    QWidget* CrearPaginaLista();
    QWidget* CrearTitulo(QWidget* padre);
    void PageControlChange(int pagina);
    void HabilitarNavegador();
    void AbrirListaFiltros();
    // The saved-filter combo: its list is a copy of the rows of qFiltros.
    void CrearComboFiltros(QWidget* padre);
    // Shows the filter of that id in the combo; null: none.
    void MostrarFiltro(const QVariant& id);
    // A name typed into the combo and left: that filter, or a refusal.
    void NombreFiltroTecleado();
    std::unique_ptr<db::MemoryDataSet> ListaFiltros_;
    QVariant ValorMaestro() const;
    // The current row's value of a field of a data module's source; invalid
    // while it has no row.
    static QVariant ValorActual(db::DataSource* fuente, const char* campo);
    QVariant ClaveFicha() const;
    QString OrigenesDe(const QStringList& campos) const;
    // A row of qFiltros, read at once: opening the list commits, and the
    // commit closes qFiltros on the same connection.
    struct FilaFiltro
    {
        int id = 0;
        QString nombre, query, where, orden, columnas, usuarioAlta;
        int privado = 0, defecto = 0;
    };
    const FilaFiltro* BuscarFiltro(int id) const;
    void AplicarFilaFiltro(const FilaFiltro& fila, bool comprobarCuenta);
    // Applies IdFiltroActual from the rows just read.
    void AplicarFiltroLeido();
    void FiltroDesaparecido();
    QList<FilaFiltro> filas_;
    void Reordenar();
    void IrAFichaDesdeLista();
    static void AspectoLista(TkvDBGrid& rejilla);
    // Activation on the record page: its first control, then a refresh.
    void EntrarEnFicha();
};
