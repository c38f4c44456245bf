/*
 * Declares the search dialog of the lookup editor, its configuration record and the number
 * formatting used for listed values. A caller fills a TkvConfigScan, passes it to
 * ConfigurarBusqueda, shows the dialog and, once it closes, reads ValorElegido, the first field of
 * the row that was current. The public accessors expose internal state and widgets for the caller
 * to read or drive. OnBotonF6Click is the hook through which the caller reacts to F6.
 */
#pragma once

#include "kvIBQuery.h"
#include "kvSentenciasBusqueda.h"

#include <QDialog>
#include <QPointer>
#include <QStringList>
#include <QStyleOptionViewItem>
#include <db/DataSource.h>
#include <functional>
#include <memory>

class QCheckBox;
class QComboBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QRadioButton;
class QTimer;
class QToolButton;
class TkvDBGrid;
class TkvResultadoScan;
namespace db {
class Database;
}

// A number as the search window lists it: thousands grouped, at most two
// decimals ("#,##0.##").
QString TextoNumeroBusqueda(const QVariant& valor);

// What the lookup editor hands to its search window.
struct TkvConfigScan
{
    TOpciones opciones;
    // Count of underscores put before texto; on the first show the box selects only what follows
    // them.
    int caracteresIgnorar = 0;
    QString codigoAlmacen, nombreAlmacen;
    QString codigoTarifaCliente, nombreTarifaCliente;
    QString codigoTarifaVentas, nombreTarifaVentas;
    bool contarRegistros = true;
    // The grid, not the search box, takes the focus on the first show.
    bool controlEnRejilla = false;
    // With ventanaGrande also set, typing in the box only moves the list and never searches.
    bool funcionamientoGrande = false;
    // Shows the other-searches combo and the wildcard hint; when false, the given text positions
    // the list instead of filtering it, unless funcionamientoGrande.
    bool ventanaGrande = true;
    // Base values of the statement's parameters; a tariff choice writes ParCodigoTarifa here.
    TkvParametrosSQL parametros;
    db::Database* base = nullptr;
    QString caption;
    QString texto;
    // When not empty, gives for each line the field to search instead of the grid line's own.
    QStringList origenFormatoCampos;
    QStringList formatoCampos;
    QStringList sql;
    int modo = 0; // 0 code, 1 name, 2 containing
    int valorGrupoEmpresas = 0;
};

// The generic search window of the lookup editor: the rows of the editor's
// statement that match a search text, by code, by name or containing it; the
// user picks one with Enter, a double click or Aceptar.
class TkvScan : public QDialog
{
    Q_OBJECT

public:
    explicit TkvScan(QWidget* parent = nullptr);
    ~TkvScan() override;

    void ConfigurarBusqueda(const TkvConfigScan& config);
    void EjecutarBusqueda();
    void CambiarModoBusqueda(int modo);
    // Sorts the list by the column whose title was clicked last.
    void OrdenarPorCampo(bool ascendente);
    void ElegirCampoOrden(const QString& campo);

    // F6 and its button: the search box and the code of the current row.
    std::function<void(QObject* sender, const QString& codigo)> OnBotonF6Click;

    TkvIBQuery& Consulta() { return *consulta_; }
    QString ValorElegido() const { return valorElegido_; }
    int Modo() const { return modo_; }
    QString TextoBusqueda() const { return textoBusqueda_; }
    QString TextoPosicion() const { return textoPosicion_; }
    QString TextoContador() const;
    QString PrimeraColumna() const { return partes_.primeraColumna; }
    QString SegundaColumna() const { return partes_.segundaColumna; }
    QString Tabla() const { return partes_.tabla; }
    QString Calificador() const { return partes_.calificador; }
    QString ColumnaBusqueda() const { return columnaBusqueda_; }
    QString CampoResaltado() const { return resaltado_; }
    int AnchoTotal() const { return anchoTotal_; }
    QStringList LineasRejilla() const { return lineasRejilla_; }
    QString EtiquetaF2() const;
    QString EtiquetaF4() const;
    bool AutoScan() const { return autoScan_; }
    QLineEdit* CajaBusqueda() const { return caja_; }
    TkvDBGrid* Rejilla() const { return rejilla_; }
    QComboBox* OtrasBusquedas() const { return otras_; }
    QCheckBox* DesactivarAutoscan() const { return autoscanCaja_; }
    QLineEdit* EdicionPanel() const { return panelEdicion_; }
    QFrame* Panel() const { return panel_; }
    QPushButton* BotonAceptar() const { return aceptar_; }
    QGroupBox* Tarifas() const { return tarifas_; }
    QMenu* MenuOrden() const { return menuOrden_; }

    void done(int resultado) override;

protected:
    void showEvent(QShowEvent* evento) override;
    bool eventFilter(QObject* objeto, QEvent* evento) override;

private:
    void construir();
    void construirPanel();
    void mostrarPorPrimeraVez();
    bool tecla(int codigo);
    void aplicarModo(int modo);
    void aplicarColumnas();
    void posicionar(const QString& texto);
    void alCambiarCaja(const QString& texto);
    void alElegirOtra(int indice);
    void aceptarPanel();
    void ocultarPanel();
    void elegirTarifa(bool cliente);
    void pulsarF6();
    QString campoLinea(int indice) const;
    QString columnaDe(const QString& campo) const;
    QString campoBusquedaDe(int indice) const;
    bool pintarCelda(QPainter& pintor, QStyleOptionViewItem& opcion, const QModelIndex& celda,
                     db::Field* campo);

    TkvConfigScan config_;
    PartesSentencia partes_;
    // Grid lines taken from formatoCampos; the first tab-separated part of each names its field.
    QStringList lineasRejilla_;
    QStringList camposBusqueda_;
    bool hayOrigenes_ = false;
    int anchoTotal_ = 0;
    int modo_ = 0;
    // Text the next search filters by; textoPosicion_ is where the list is placed after a search
    // or on typing.
    QString textoBusqueda_;
    QString textoPosicion_;
    // Column the search is restricted to; empty after aplicarModo sets mode 0.
    QString columnaBusqueda_;
    // Field the list is positioned on when text is typed.
    QString campoCaja_;
    // Column whose cells are painted in navy.
    QString resaltado_;
    QString campoOrden_;
    QString etiquetaOrden_;
    QString valorElegido_;
    // True means typing more than four characters searches; starts false, with its box ticked.
    bool autoScan_ = false;
    bool primeraBusqueda_ = true;
    // Set on the first show so the setup runs once.
    bool mostrada_ = false;
    bool posicionando_ = false;

    TkvIBQuery* consulta_;
    db::DataSource* fuente_;
    std::unique_ptr<TkvResultadoScan> resultado_;
    QToolButton* botonF2_ = nullptr;
    QToolButton* botonF4_ = nullptr;
    QLineEdit* caja_ = nullptr;
    QCheckBox* descatalogados_ = nullptr;
    QCheckBox* autoscanCaja_ = nullptr;
    QGroupBox* tarifas_ = nullptr;
    QRadioButton* tarifaDefecto_ = nullptr;
    QRadioButton* tarifaCliente_ = nullptr;
    QLabel* almacen_ = nullptr;
    QComboBox* otras_ = nullptr;
    QFrame* marcoOtras_ = nullptr;
    QLabel* comodin_ = nullptr;
    TkvDBGrid* rejilla_ = nullptr;
    QLabel* contador_ = nullptr;
    QPushButton* f6_ = nullptr;
    QPushButton* aceptar_ = nullptr;
    QPushButton* cancelar_ = nullptr;
    QFrame* panel_ = nullptr;
    QLabel* panelEtiqueta_ = nullptr;
    QLineEdit* panelEdicion_ = nullptr;
    QPushButton* panelAceptar_ = nullptr;
    // Combo index that opened the panel, read when the panel is accepted.
    int indicePanel_ = -1;
    QMenu* menuOrden_ = nullptr;
    QTimer* temporizador_ = nullptr;
};
