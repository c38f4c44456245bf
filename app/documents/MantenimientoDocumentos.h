#pragma once

#include "ReglasBusqueda.h"
#include "ReglasNavegador.h"

#include <QList>
#include <QWidget>
#include <memory>

class QComboBox;
class QGridLayout;
class QPoint;
class QLabel;
class QLineEdit;
class QMenu;
class QModelIndex;
class QPainter;
class QSplitter;
class QStyleOptionViewItem;
class QTabWidget;
class QTimer;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;
class TkvDBCheckBox;
class TkvDBComboBox;
class TkvDBGrid;
class TkvIBQuery;
struct TDocumentoAbrir;
namespace db {
class DataSource;
class Field;
} // namespace db

// The document browser: the folder tree of the archive, the documents filed
// in the chosen folder, their properties, associations and history, and the
// navigator that files, edits and deletes them. One instance, embedded in the
// main window's container; in automatic mode prepared and never shown. While
// it exists its post button is the one the entry sheet presses.
class TFormMantenimientoDocumentos : public QWidget
{
    Q_OBJECT

public:
    explicit TFormMantenimientoDocumentos(QWidget* parent = nullptr);
    ~TFormMantenimientoDocumentos() override;

    // Set by the opener before every show or preparation.
    int ModoApertura = 0; // 0 plain, 1 on a folder line (or folder text), 2 search page
    int IdLineaApertura = 0;
    bool InsertarAlAbrir = false;
    // Start mode 2 or 21 found no default folder and the user chose none.
    bool SinCarpetaElegida = false;

    bool PrimerClic = true;
    bool ArbolCargado = false;
    bool Refrescando = false;
    QString CampoOrdenacion;
    QString RutaFicheroVisor;

    void FormShow();
    void InicializarFormulario();
    void CargarArbolTiposDocumentos();
    void RefrescarCarpetaSeleccionada();
    void PosicionarEnCarpeta();
    // A click on the tree node `indice` of Arbol().
    void HTMLTreeListBalanceClick(int indice);

    // The navigator's buttons as a user presses them: each runs its guard,
    // then the action on tDocumentos.
    void PulsarInsertar();
    void PulsarModificar();
    void PulsarEliminar();
    void PulsarCancelar();
    // "Refrescar Datos": the list it shows read again.
    void PulsarRefrescar();
    // Guards; false stops the action.
    bool wwDBNavigator1InsertClick();
    bool wwDBNavigator1EditClick();
    bool wwDBNavigator1DeleteClick();
    // Posting; also what the entry sheet presses.
    void wwDBNavigator1PostClick();

    void Timer1Timer();
    void PageControlPrincipalChange(int pagina);
    void kvDBEditIdDocumentoChange();
    void OrdenarLista(bool ascendente);
    void kvDBGridListaTitleButtonClick(const QString& campo);
    void BitBtnVerDocumentoClick();
    void kvDBGridAsociadosDblClick();
    void LabelEnlazarFicheroExternoClick();
    // The associate dialog for the current document, then its associations
    // shown again.
    void Label16Click();
    // The history window on the current document.
    void LabelIrAlHistoricoClick();
    // The print button: the print-listing dialog on the list as it stands.
    void wwDBNavegadorImprimirClick();
    // The file-type picture of the list's current document.
    void MostrarIconoTipoFichero();
    // The property views of the first two tabs show the list's current
    // document (1) or the current associated document (2).
    void EnlazarFuenteDatos(int fuente);
    int FuenteDatosEnlazada() const { return fuenteVistas_; }
    // What a property view shows now.
    QString TextoVista(const QString& campo) const;

    // ---- the search page ----
    // Writes the list statement from the page's criteria into the closed list.
    void ConstruirSQLBusqueda();
    void BitBtnBuscarClick();
    // The search-only-by button of help number `numero`.
    void kvBotonTituloDocumentoClick(int numero);
    void CargarUsuarios();
    void ComboBoxUsuarioCloseUp();
    void ComboBoxOriDocExit();
    void ComboBoxCarpetasPrincipalChange();
    void ComboBoxCarpetasSecundariaChange();
    void ComboBoxCarpetasTerceraChange();
    // Leaving a criterion: its label is highlighted when it restricts.
    void CriterioExit(QWidget* control);
    // Open mode 2: the account and name of the reference document.
    void BusquedaPorCuenta();
    // Start mode 3's first paint: the search page and its search.
    void BusquedaInicial();
    TCriteriosBusqueda CriteriosBusqueda() const;
    bool EtiquetaResaltada(QWidget* control) const;
    QString OrigenBusqueda;

    QLineEdit* kvDBEditBuscarTituloDocumento = nullptr;
    QLineEdit* kvDBEditBuscarNombreFichero = nullptr;
    QLineEdit* kvDBEditBuscarCuenta = nullptr;
    QLineEdit* kvDBEditBuscarNombreCuenta = nullptr;
    QLineEdit* kvDBEditBuscarNIF = nullptr;
    QLineEdit* kvDBEditBuscarNumeroDocumento = nullptr;
    QLineEdit* kvDBEditBuscarPalabrasClave = nullptr;
    QLineEdit* kvDBEditObservaciones = nullptr;
    QComboBox* ComboBoxCarpetasPrincipal = nullptr;
    QComboBox* ComboBoxCarpetasSecundaria = nullptr;
    QComboBox* ComboBoxCarpetasTercera = nullptr;
    QComboBox* ComboBoxOriDoc = nullptr;
    QComboBox* kvDBComboBoxEmpresas = nullptr;
    QComboBox* ComboBoxVisiblePlataformaWEB = nullptr;
    QComboBox* ComboBoxVisibleFarol8 = nullptr;
    QComboBox* ComboBoxUsuario = nullptr;
    QToolButton* BitBtnBuscar = nullptr;
    // The search-only-by buttons by help number.
    QList<std::pair<int, QToolButton*>> BotonesSoloPor;

    const QList<TNodoCarpeta>& Arbol() const { return arbol_; }
    // The selected node's index in Arbol(); -1 when none.
    int NodoSeleccionado() const;
    // `aLaVista` false leaves the tree's scroll where it is, also for its next
    // showing.
    void SeleccionarNodo(int indice, bool aLaVista = true);
    QString TextoLabelDireccion() const;

    QTabWidget* PageControlPrincipal = nullptr;
    QTreeWidget* HTMLTreeListBalance = nullptr;
    QLabel* LabelDireccion = nullptr;
    QToolButton* BotonInsertar = nullptr;
    QToolButton* BotonEliminar = nullptr;
    QToolButton* BotonModificar = nullptr;
    QToolButton* BotonGrabar = nullptr;
    QToolButton* BotonCancelar = nullptr;
    QToolButton* BotonRefrescar = nullptr;
    QToolButton* BotonImprimir = nullptr;
    QToolButton* BotonAyuda = nullptr;
    QToolButton* BotonVentanas = nullptr;
    QToolButton* BotonExcel = nullptr;
    QToolButton* BotonCerrar = nullptr;
    QToolButton* BitBtnVerDocumento = nullptr;
    TkvDBGrid* kvDBGridLista = nullptr;
    QTabWidget* PageControlDatos = nullptr;
    TkvDBGrid* kvDBGridAsociados = nullptr;
    TkvDBGrid* kvDBGridDocAso1 = nullptr;
    TkvDBGrid* kvDBGridDocAso2 = nullptr;
    TkvDBComboBox* kvDBComboBoxTipoFichero = nullptr;
    QLabel* JvImageSquare1 = nullptr;
    TkvDBCheckBox* kvDBCheckBoxPlataformaWeb = nullptr;
    TkvDBCheckBox* kvDBCheckBoxFarol = nullptr;
    TkvDBGrid* kvDBGridHistorico = nullptr;
    QLabel* LabelEnlazarFicheroExterno = nullptr;
    QLabel* LabelAsociarDocumentos = nullptr;
    QLabel* LabelIrAlHistorico = nullptr;
    QTimer* Timer1 = nullptr;
    // The title click's menu: ascending, a separator, descending.
    QMenu* PopupMenuOrdenar = nullptr;
    TkvIBQuery* qAsociados = nullptr;
    db::DataSource* dsAsociados = nullptr;

protected:
    void showEvent(QShowEvent* evento) override;
    void closeEvent(QCloseEvent* evento) override;
    bool eventFilter(QObject* objeto, QEvent* evento) override;

private:
    // The list statement in its folder form (false) or its search form.
    void ConstruirSQLBusqueda(bool paginaBusqueda);
    // The criteria that form binds can all be searched; otherwise the clerk
    // is told and the search ends (EAbort).
    void ComprobarCriterios(bool paginaBusqueda);
    void CrearControles();
    void CrearPanelArbol(QWidget* padre);
    QWidget* CrearBarraSuperior();
    void CrearPaginasDatos(QWidget* padre);
    QWidget* CrearPaginaBusqueda(QWidget* padre);
    void ConectarBusqueda();
    void LlenarTiposBusqueda();
    void CargarEmpresas();
    void LimpiarResaltado();
    void LimpiarCriterios();
    void FijarDireccionBusqueda(const QStringList& partes);
    void LlenarContenedorasBusqueda(int idTipo);
    void LlenarSubcarpetasBusqueda(int idTipo, const QString& contenedora);
    void SeguirArbolEnBusqueda();
    QList<QLineEdit*> EditsCriterios() const;
    void ConectarControles();
    void ColumnasLista();
    bool PintarCeldaLista(QPainter& pintor, QStyleOptionViewItem& opcion, const QModelIndex& celda,
                          db::Field* campo);
    bool PintarCeldaAsociados(QPainter& pintor, QStyleOptionViewItem& opcion,
                              const QModelIndex& celda, db::Field* campo);
    TkvDBGrid* CrearRejillaDocAso(const QString& nombre, QGridLayout* rejilla, int fila);
    void CrearTipoYVisibilidad(QGridLayout* rejilla, int fila);
    QString CampoVista(const QString& campo, bool deLaLista = false) const;
    void MostrarObservacionesAsociado(QWidget* vista, const QPoint& posicion);
    int ColumnaLista(const QModelIndex& celda, const QString& campo) const;
    QString TituloColumnaLista(const QString& campo) const;
    void MostrarPropiedades();
    void ActualizarBotones();
    void ReabrirLista(int idDocumento);
    // After the entry sheet closed: `lecturas` is how often the list had been
    // opened before it showed.
    void ListaTrasLaFicha(int lecturas, int idDocumento);
    void IrAlDocumento(int idDocumento);
    // The list's current row read again as stored, when it is that document.
    void RefrescarDocumentoListado(int idDocumento);
    // The list's document as stored now, else the list without it and the
    // notice that it was deleted.
    TDocumentoAbrir DocumentoListado(int idDocumento);
    // tDocumentos read again for the list's document before it is changed.
    void ReleerDocumento(int idDocumento);
    [[noreturn]] void DocumentoDesaparecido();
    void FijarDireccion(const QString& texto);
    void MostrarCarpetaSeleccionada();
    QString NombreEmpresaDocumento() const;

    // A key move in the tree shows its folder once the keys stop.
    void NodoMovidoConTeclado();
    void NodoElegidoConTeclado();

    QList<TNodoCarpeta> arbol_;
    QTimer* esperaTeclado_ = nullptr;
    // The node the last key move landed on.
    int nodoTecleado_ = -1;
    QList<QTreeWidgetItem*> items_;
    // The tree's and the list's share of the width, given at the first show:
    // sizing the splitter measures every page, which a hidden browser never needs.
    QSplitter* division_ = nullptr;
    // The property views: field name -> view.
    QList<std::pair<QString, QLineEdit*>> vistas_;
    // Each criterion control and its caption label.
    QList<std::pair<QWidget*, QLabel*>> etiquetas_;
    // 1: the property views follow the list; 2: the associated documents.
    int fuenteVistas_ = 1;
};
