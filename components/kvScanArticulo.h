/*
 * Declares the item search dialog, which keeps the lookup's configuration, the parts read from the
 * editor's statement (partes_) and the state a search depends on: mode, typed text, chosen column,
 * node, family, tariffs and order. peticion() gathers that state into a PeticionArticulo, the same
 * request type that ConstruirSentenciaArticulo takes. Widgets are created by construir and its
 * left and right halves, stored in the pointer fields below and handed out through plain getters.
 * Order, row height and grid layout each have a second field ending in AlMostrar_ with the same
 * type and default.
 */
#pragma once

#include "PrevColsScan.h"
#include "kvIBQuery.h"
#include "kvScan.h"
#include "kvSentenciasArticulo.h"

#include <QDialog>
#include <QStringList>
#include <QStyleOptionViewItem>
#include <db/DataSource.h>
#include <functional>
#include <memory>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QSplitter;
class QTabBar;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;
class TkvBoton;
class TkvDBGrid;
class TkvResultadoScan;

// The advanced item search of the lookup editor: the rows of the editor's
// statement narrowed by the typed text in one of several modes, by a tree of
// activities (or family groups) and families, by a family list and, when the
// statement reads per-warehouse stock, by warehouse and tariff.
class TkvScanArticulo : public QDialog
{
    Q_OBJECT

public:
    explicit TkvScanArticulo(QWidget* parent = nullptr);
    // Defined out of line because resultado_ is a unique_ptr to TkvResultadoScan, which is only
    // forward declared here; the destructor must be compiled where that type is complete.
    ~TkvScanArticulo() override;

    void ConfigurarBusqueda(const TkvConfigScan& config, bool esFichaArticulo);
    void EjecutarBusqueda();
    // 0 code, 1 name, 2 any column, 3 tree node, 4 family.
    void CambiarModoBusqueda(int modo);
    void ElegirOtraBusqueda(int indice);
    void ElegirNodo(QTreeWidgetItem* nodo);
    void ElegirFamilia(int indice);
    // With tab 1 a node search compares GRF.NOMBRE, and with tab 0 it compares AC.NOMBRE, through
    // PeticionArticulo::pestanaGrupo.
    void ElegirPestana(int pestana); // 0 activities, 1 family groups
    void ElegirAlmacen(int indice);
    void ElegirTarifa(int indice);
    void VerTarifaCliente(bool ver);
    void ElegirCampoOrden(const QString& campo);
    // OrdenPorCampos gives every field the same direction, so each column of a multi-field order
    // flips together.
    void OrdenarPorCampo(bool ascendente);
    // The column chooser, modally, and its outcome applied to the grid.
    void AbrirColumnas();
    void GuardarEnPreferencias(bool todosLosTipos);
    void MostrarAyuda();
    void RestaurarAlturaFilas();

    // F6 and its button: the search box and the code of the current row.
    std::function<void(QObject* sender, const QString& codigo)> OnBotonF6Click;

    // Dereferences consulta_ unchecked, so the pointer must be set before the first call; unlike
    // the widget pointers it has no default initializer.
    TkvIBQuery& Consulta() { return *consulta_; }
    QString ValorElegido() const { return valorElegido_; }
    // modo_ as its underlying integer, the same numbering that CambiarModoBusqueda takes.
    int Modo() const { return static_cast<int>(modo_); }
    QString TextoBusqueda() const { return textoBusqueda_; }
    QString TextoContador() const;
    QString CampoCodigo() const { return partes_.campoCodigo; }
    // When the statement lists a single column, DescomponerSentenciaArticulo makes the name field
    // equal to the code field.
    QString CampoNombre() const { return partes_.campoNombre; }
    QString ColumnaActual() const { return columnaActual_; }
    QString Orden() const { return orden_; }
    // tipo_ passed through NombreTipoScan; it starts as TipoScanArticulo::Ventas until configured
    // otherwise.
    QString TipoScan() const { return NombreTipoScan(tipo_); }
    // Set when the statement text contains ARTICULOSALMACEN in any letter case; it decides whether
    // the warehouse and tariff panel applies.
    bool ModoStock() const { return partes_.stock; }
    int AlturaFilas() const { return alturaFilas_; }
    // The value is a percentage of the normal height; alturaFilas_ starts at 140.
    void setAlturaFilas(int porcentaje);
    QStringList LineasRejilla() const;
    QStringList TitulosElegidos() const { return titulosElegidos_; }
    IdsPreferencias Ids() const { return ids_; }
    TkvParametrosSQL& Parametros() { return parametros_; }

    QLineEdit* CajaBusqueda() const { return caja_; }
    TkvDBGrid* Rejilla() const { return rejilla_; }
    QComboBox* OtrasBusquedas() const { return otras_; }
    QComboBox* Familias() const { return familias_; }
    QComboBox* Almacenes() const { return almacenes_; }
    QComboBox* Tarifas() const { return tarifas_; }
    QCheckBox* CasillaTarifaCliente() const { return tarifaCliente_; }
    QCheckBox* Descatalogados() const { return descatalogados_; }
    QTreeWidget* Arbol() const { return arbol_; }
    QTabBar* Pestanas() const { return pestanas_; }
    QPushButton* BotonF6() const { return f6_; }
    QToolButton* BotonF2() const { return botonF2_; }
    QToolButton* BotonF4() const { return botonF4_; }
    QMenu* MenuOrden() const { return menuOrden_; }
    QMenu* MenuOpciones() const { return menuOpciones_; }
    QWidget* PanelAlmacenes() const { return panelAlmacenes_; }
    QToolButton* ImagenPlegar() const { return plegar_; }
    QToolButton* ImagenDesplegar() const { return desplegar_; }

    void done(int resultado) override;

protected:
    void showEvent(QShowEvent* evento) override;
    bool eventFilter(QObject* objeto, QEvent* evento) override;

private:
    void construir();
    QWidget* construirIzquierda();
    QWidget* construirDerecha();
    void mostrarPorPrimeraVez();
    void aplicarModo(ModoArticulo modo);
    void formatearColumnas();
    void aplicarColumnas(const QStringList& lineas);
    // What the next search asks for, from the window's state.
    PeticionArticulo peticion() const;
    QVariantMap valoresDe(const SentenciaBusqueda& s) const;
    void posicionar(const QString& texto);
    void CargarArbolYListas();
    void cargarArbol();
    void cargarAlmacenesYTarifas();
    void indicacionFamilias(bool activa);
    void indicacionCaja(bool activa);
    void leerIni();
    void escribirIniAlCerrar();
    void guardarDisenoEnIni();
    QStringList disenoGuardadoEnIni() const;
    void pulsarF6();
    bool tecla(int codigo, QObject* objeto);
    // Receives the cell's style option by non-const reference, so the grid's drawing can be
    // adjusted per cell and per field.
    bool pintarCelda(QPainter& pintor, QStyleOptionViewItem& opcion, const QModelIndex& celda,
                     db::Field* campo);
    QString seccionDiseno() const;

    TkvConfigScan config_;
    PartesArticulo partes_;
    TipoScanArticulo tipo_ = TipoScanArticulo::Ventas;
    TkvParametrosSQL parametros_;
    // Kept apart from what the column chooser later produces, so the grid can go back to the lines
    // it was given.
    QStringList lineasColumnas_; // the handed-over column lines
    QString columnaLocalizar_;
    QString textoBusqueda_;
    QString ultimoTexto_;
    ModoArticulo modo_ = ModoArticulo::Codigo;
    QString columnaActual_;
    // Empty for the plain Nombre entry; CondicionModo then falls back to the statement's name
    // field.
    QString columnaBuscada_; // mode 1: the column of the chosen entry
    QString familia_;
    QString nodo_;
    QString codigoTarifaVentas_;
    QString codigoTarifaCliente_;
    // Holds the trailing ";" form that OrdenValido and OrdenPorCampos return; the statement
    // builder removes it before writing ORDER BY.
    QString orden_ = kOrdenArticulosPorDefecto;
    QString ordenAlMostrar_ = kOrdenArticulosPorDefecto;
    QString campoOrden_;
    QString valorElegido_;
    IdsPreferencias ids_;
    QStringList titulosElegidos_;
    QStringList disenoAlMostrar_;
    // Percentage of the normal row height, the unit setAlturaFilas and AlturaFilas use.
    int alturaFilas_ = 140;
    int alturaAlMostrar_ = 140;
    bool esFicha_ = false;
    bool primeraBusqueda_ = false;
    bool mostrada_ = false;
    bool disenoCambiado_ = false;
    bool reaplicarColumnas_ = true;
    bool guardarDiseno_ = true;
    bool autoScan_ = false;

    TkvIBQuery* consulta_;
    db::DataSource* fuente_;
    // The only member this class owns through a smart pointer; the widgets are plain pointers that
    // start as nullptr until construir creates them.
    std::unique_ptr<TkvResultadoScan> resultado_;
    QSplitter* divisor_ = nullptr;
    QSplitter* divisorIzquierdo_ = nullptr;
    QWidget* panelArbol_ = nullptr;
    QTabBar* pestanas_ = nullptr;
    QTreeWidget* arbol_ = nullptr;
    QToolButton* plegar_ = nullptr;
    QToolButton* desplegar_ = nullptr;
    QWidget* panelAlmacenes_ = nullptr;
    QComboBox* almacenes_ = nullptr;
    QComboBox* tarifas_ = nullptr;
    QCheckBox* tarifaCliente_ = nullptr;
    QToolButton* botonF2_ = nullptr;
    QToolButton* botonF4_ = nullptr;
    QComboBox* familias_ = nullptr;
    QLineEdit* caja_ = nullptr;
    QLabel* etiquetaOtras_ = nullptr;
    QComboBox* otras_ = nullptr;
    TkvBoton* columnas_ = nullptr;
    QCheckBox* descatalogados_ = nullptr;
    TkvDBGrid* rejilla_ = nullptr;
    QPushButton* f6_ = nullptr;
    QLabel* contador_ = nullptr;
    QPushButton* opciones_ = nullptr;
    QPushButton* aceptar_ = nullptr;
    QMenu* menuOrden_ = nullptr;
    QMenu* menuOpciones_ = nullptr;
    QAction* accionTipo_ = nullptr;
};
