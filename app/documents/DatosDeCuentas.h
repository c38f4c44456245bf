#pragma once

#include "ReglasCuentas.h"

#include <QList>
#include <QString>
#include <QWidget>
#include <memory>

class QAction;
class QLabel;
class QMenu;
class QPushButton;
class QTimer;
class QTreeWidget;
class QTreeWidgetItem;
class TDistractBar;
class TkvIBQuery;

// Every document filed for the session's account, grouped by origin with a
// count per group. From a document row the user opens the file (with its
// folder keys), looks for documents like it in the browser or files a new one
// beside it; from a group row, files a new one into that origin's default
// folder.
//
// The list is read once, a second after the first show, a slice of rows per
// turn of the event loop while the busy bar moves. Until it is complete the
// tree stays hidden and no action touches it; closing the window meanwhile
// ends the reading.
class TFormDatosDeCuentas : public QWidget
{
    Q_OBJECT

public:
    explicit TFormDatosDeCuentas(QWidget* parent = nullptr);
    ~TFormDatosDeCuentas() override;

    void FormShow();
    // The load timer: starts reading the list under the busy bar.
    void Timer1Timer();
    // Reads the whole list at once (the timer's load without the event loop).
    void CargarDocumentosCuenta();
    // The list is being read.
    bool Cargando() const { return cargando_; }
    // Ends a load under way and leaves the tree empty.
    void CancelarCarga();

    // Double click, "  F6  -  Abrir Documento" and the pop-up's entry.
    void AbrirDocumento();
    // " Búsqueda Total": the browser's search page with the row's document as
    // the reference.
    void VerFicha();
    void BusquedaTotal();
    // " Añadir Documento".
    void AnadirDocumento();
    void Cerrar();

    // The document of the current row; 0 on a group row, none selected or
    // while the list is read.
    int IdDocumentoSeleccionado() const;
    // The origin code of the current row's group (empty: none).
    QString OrigenSeleccionado() const;
    // Selects the row of this document, or the group row with this index
    // (from 0) when `idDocumento` is 0.
    bool SeleccionarDocumento(int idDocumento);
    bool SeleccionarGrupo(int indice);

    // The rows as loaded: the group rows, each with its document rows.
    const QList<TGrupoCuenta>& Grupos() const { return grupos_; }
    // Rows read per turn of the event loop.
    int FilasPorPaso = 200;
    // The archive path of the document last opened from here.
    QString RutaUltimoDocumento;

    QLabel* fcLabelTitulo = nullptr;
    QLabel* LabelUsuarioPlataforma = nullptr;
    QLabel* LabelContraseniaPlataforma = nullptr;
    QPushButton* BotonBusquedaTotal = nullptr;
    QPushButton* BotonAnadirDocumento = nullptr;
    QTreeWidget* HTMLTreeListBalance = nullptr;
    QPushButton* BotonCerrar = nullptr;
    QPushButton* BotonVerFicha = nullptr;
    QPushButton* BotonAbrirDocumento = nullptr;
    QWidget* PanelBarra = nullptr;
    TDistractBar* BarraDeProgreso = nullptr;
    QMenu* PopupMenu = nullptr;
    QAction* MenuVerFicha = nullptr;
    QAction* MenuAbrirDocumento = nullptr;
    QTimer* Timer1 = nullptr;
    TkvIBQuery* qDocumentosCuenta = nullptr;

protected:
    void showEvent(QShowEvent* evento) override;

private:
    void CrearControles();
    QWidget* CrearBandaTitulo();
    QWidget* CrearBarraSuperior();
    void CrearArbol();
    QWidget* CrearBarraInferior();
    void ConectarControles();
    void PrepararBarra();

    void IniciarCarga();
    // Reads up to FilasPorPaso rows; at the end builds the tree. False when
    // the load is over.
    bool PasoCarga();
    void SiguientePaso();
    void TerminarCarga();
    void MostrarCarga(bool cargando);
    void CargarDatosPlataforma();
    void ConstruirArbol();

    QTreeWidgetItem* FilaActual() const;
    int LineaPorDefectoDeOrigen(const QString& origen);

    bool primeraVez_ = true;
    bool cargando_ = false;
    QList<TDocumentoCuenta> leidos_;
    QList<TGrupoCuenta> grupos_;
    QTimer* pasos_ = nullptr;
};
