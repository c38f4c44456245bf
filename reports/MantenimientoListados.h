#pragma once

#include "MantenimientoListadosExportacion.h"

#include <QString>
#include <QWidget>

class QComboBox;
class QFrame;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class TkvDBEdit;
class TkvDBGrid;
class TkvIBDataSet;
class TkvIBQuery;
class TkvRxMemoryData;
class TMemoPlantilla;

namespace db {
class DataSource;
}

// The child window that keeps the templates of one family (listings or
// printed forms): the types in two tabs, the templates of the current type,
// the editors of the current template (the data module's template table) and
// the template actions, new, delete and the global export. The two families
// differ only by their table of differences.
class TFormMantenimientoPlantillas : public QWidget
{
    Q_OBJECT

public:
    ~TFormMantenimientoPlantillas() override;

    const TDiferenciasPlantillas& Diferencias() const { return d_; }

    // Set by the opener when it creates the window: the designer opens on
    // that template on the first show.
    int TipoInicial = 0;
    int IdInicial = 0;
    // The folder of the global export; empty when none was chosen.
    QString CarpetaExportacion;

    // The showing steps.
    void FormShow();
    // Rebuilds the type list of a tab (0 free, 1 typed).
    void CargarTipos(int tab);
    // Reopens the templates of a type, keeping the current one when it is
    // still there (the listing window) or from the first (printed forms).
    void CargarPlantillasTipo(int tipo);
    // The data module's template action on the current template.
    void EjecutarAccion(int accion, int tipo);

    // The type of the current type row (0 when there is none).
    int TipoActual() const;
    // Whether the editors stand on the template of the list's current row.
    bool PlantillaSeleccionada() const { return seleccionada_; }
    // The data module's template table and its source.
    TkvIBDataSet& Tabla() const;
    db::DataSource* FuenteTabla() const;

    // The buttons.
    void BotonAccionClick(int accion);
    void NuevoClick();
    void BorrarClick();
    void AceptarClick();
    void CancelarClick();
    void CerrarClick();
    void ImpresoraElegida(int indice);
    void ExportacionGlobalClick();
    void ExportarAceptarClick();
    void SeleccionarTodos(bool marcar);
    void SalirExportacionClick();
    // Flips the tick of the export list's current row.
    void CambiarSeleccionActual();

    TkvIBQuery* qTipos = nullptr;
    db::DataSource* dsTipos = nullptr;
    TkvIBQuery* qPlantillas = nullptr;
    db::DataSource* dsPlantillas = nullptr;
    TkvIBQuery* ExportacionGlobal = nullptr;
    TkvRxMemoryData* RxExportacionGlobal = nullptr;
    db::DataSource* dsRxExportacionGlobal = nullptr;

    QLabel* LabelTitulo = nullptr;
    QTabWidget* PageControl = nullptr;
    TkvDBGrid* GridTipos[2] = {nullptr, nullptr};
    QLabel* LabelTipo = nullptr;
    TkvDBGrid* GridPlantillas = nullptr;
    QLabel* LabelNombre = nullptr;
    TkvDBEdit* EditNombre = nullptr;
    QLabel* LabelObservaciones = nullptr;
    TMemoPlantilla* MemoObservaciones = nullptr;
    QLabel* LabelImpresora = nullptr;
    QComboBox* ComboImpresora = nullptr;
    QPushButton* BotonEditar = nullptr;
    QPushButton* BotonVer = nullptr;
    QPushButton* BotonExportar = nullptr;
    QPushButton* BotonImportar = nullptr;
    QPushButton* BotonNuevo = nullptr;
    QPushButton* BotonBorrar = nullptr;
    QPushButton* BotonExportacionGlobal = nullptr;
    QPushButton* BotonCerrar = nullptr;
    QPushButton* BotonCancelar = nullptr;
    QPushButton* BotonAceptar = nullptr;
    QPushButton* BotonAyuda = nullptr;
    QFrame* PanelExportacion = nullptr;
    TkvDBGrid* GridExportacion = nullptr;
    QPushButton* BotonExportacionAceptar = nullptr;
    QPushButton* BotonSeleccionarTodos = nullptr;
    QPushButton* BotonDesmarcar = nullptr;
    QPushButton* BotonSalirExportacion = nullptr;

protected:
    TFormMantenimientoPlantillas(const TDiferenciasPlantillas& diferencias, QWidget* parent);

    void showEvent(QShowEvent* evento) override;
    void closeEvent(QCloseEvent* evento) override;

    // What the family adds: how the new-template dialog runs (its result),
    // the family's action dispatch and the reopening of its table.
    virtual int EjecutarNuevo(int tipo) = 0;
    virtual void AccionDatosInformes(int accion, int tipo) = 0;
    virtual void RefrescarTabla() = 0;

private:
    void CrearConsultas();
    void CrearControles();
    QWidget* CrearEditores();
    QWidget* CrearBotones();
    void CrearPanelExportacion();
    void ConectarSeleccion();
    void PintarExportacion();
    void SeguirPlantilla();
    void SeguirPlantillaElegida();
    bool GrabarEdicionPendiente();
    void VolverAPlantillaEditada();
    void ActualizarEditores();
    void MostrarImpresora();
    void PosicionarTabla();
    bool Editando() const;
    int TabActivo() const;
    void MostrarPanelExportacion();
    void VaciarExportacion();
    void Borrar();
    void BorrarFormulario();
    bool ComprobarPlantilla();
    int PublicarEdicion();
    void Grabar();
    QList<TFilaExportacion> FilasExportacion() const;

    const TDiferenciasPlantillas& d_;
    bool reconstruyendo_ = false;
    bool seleccionada_ = false;
    bool volviendo_ = false; // the list goes back to the edited template
    int idSeguido_ = 0;      // the list's template the table last followed
};

class TFormMantenimientoListados : public TFormMantenimientoPlantillas
{
    Q_OBJECT

public:
    explicit TFormMantenimientoListados(QWidget* parent = nullptr);

    int& TipoListadoInicial = TipoInicial;
    int& IdListadoInicial = IdInicial;

    void CargarTiposListado(int tab) { CargarTipos(tab); }
    void CargarListadosTipo(int tipo) { CargarPlantillasTipo(tipo); }
    void EjecutarAccionListado(int accion, int tipo) { EjecutarAccion(accion, tipo); }

protected:
    int EjecutarNuevo(int tipo) override;
    void AccionDatosInformes(int accion, int tipo) override;
    void RefrescarTabla() override;
};

class TFormMantenimientoFormularios : public TFormMantenimientoPlantillas
{
    Q_OBJECT

public:
    explicit TFormMantenimientoFormularios(QWidget* parent = nullptr);

    int& TipoFormularioInicial = TipoInicial;
    int& IdFormularioInicial = IdInicial;

    void CargarTiposFormulario(int tab) { CargarTipos(tab); }
    void CargarFormulariosTipo(int tipo) { CargarPlantillasTipo(tipo); }
    void EjecutarAccionFormulario(int accion, int tipo) { EjecutarAccion(accion, tipo); }

protected:
    int EjecutarNuevo(int tipo) override;
    void AccionDatosInformes(int accion, int tipo) override;
    void RefrescarTabla() override;
};
