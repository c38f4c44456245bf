#pragma once

#include "MotorInformes.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>

class TkvRxMemoryData;
class TkvIBDataSet;

namespace db {
class DataSet;
class DataSource;
class Field;
} // namespace db

// The report data module: edits, previews, prints, imports, exports and
// copies the listing and printed-form templates of the current rows of
// TDatos::tListados and TDatos::tFormularios, and holds the selection values a
// template can print. Created third at start.
class TDatosInformes : public QObject
{
    Q_OBJECT

public:
    enum TAccion
    {
        CrearDesdeFichero = 1,
        Editar = 2,
        Previsualizar = 3,
        Imprimir = 4,
        Importar = 5,
        Exportar = 6,
        CopiarDesdeOtro = 7
    };

    explicit TDatosInformes(QObject* parent = nullptr);
    ~TDatosInformes() override;

    // Copies and printer index of the next print from a template. A print
    // takes at least one copy and a printer that exists (the current one for
    // index 0 or an index out of range), and sets both back to 0 afterwards.
    int CopiasImpresion = 0;
    int IndiceImpresora = 0;
    // What the next loaded listing or printed form walks, and the data sets
    // of the data modules it is offered by name.
    db::DataSet* DataSetListado = nullptr;
    db::DataSet* DataSetFormulario = nullptr;
    QStringList DataSetsListados;
    QStringList DataSetsFormularios;

    // One row of values a template can print.
    TkvRxMemoryData* RxDatosSeleccion = nullptr;
    db::DataSource* dsRxDatosSeleccion = nullptr;

    // Set by every printed-form edit, preview and print, never cleared: the
    // loaded form's prepared pages are then kept in RutaFotocopiaTemporal().
    bool GuardarFotocopia() const { return guardarFotocopia_; }

    // The preparation for a template type, then the action on the current
    // row.
    void EjecutarAccionListado(int accion, int tipo);
    void EjecutarAccionFormulario(int accion, int tipo);
    void PrepararAccionListado(int tipo);
    void PrepararAccionFormulario(int tipo);

    // Asks for the file to import (import flag) or export with the name the
    // type proposes; false, and nothing chosen, when cancelled.
    bool SeleccionarFicheroListado(int tipo);
    bool SeleccionarFicheroFormulario(int tipo);
    QString FicheroElegidoListado() const { return listados_.fichero; }
    QString FicheroElegidoFormulario() const { return formularios_.fichero; }

    // The template operations on a template field of the current row.
    void CrearListadoDesdeFichero(db::Field& blob, int tipo);
    void EditarListado(db::Field& blob, bool importar = false, bool exportar = false);
    void PrevisualizarListado(db::Field& blob);
    void ImprimirPlantillaListado(db::Field& blob);
    void ImportarListado(db::Field& blob, int tipo);
    void ExportarListado(db::Field& blob, int tipo);
    void CopiarDesdeOtroListado(int tipo);

    void CrearFormularioDesdeFichero(db::Field& blob, int tipo);
    void EditarFormulario(db::Field& blob, bool importar = false, bool exportar = false);
    void PrevisualizarFormulario(db::Field& blob);
    void ImprimirPlantillaFormulario(db::Field& blob);
    void ImportarFormulario(db::Field& blob, int tipo);
    void ExportarFormulario(db::Field& blob, int tipo);
    void CopiarDesdeOtroFormulario(int tipo);

    // The copy dialogs: given the type and the current template's id, the id
    // chosen (0: none, or the dialog was cancelled). Empty until the dialogs
    // exist; a copy then only says so.
    std::function<int(int tipo, int idActual)> ElegirOtroListado;
    std::function<int(int tipo, int idActual)> ElegirOtroFormulario;

    // Opens the selection table with its row when it is closed.
    void AbrirDatosSeleccion();

private:
    struct TFamilia;
    struct TEstado
    {
        bool importar = false;
        bool exportar = false;
        QString fichero;
    };

    const TFamilia& Listados() const;
    const TFamilia& Formularios() const;
    TEstado& Estado(const TFamilia& f);
    TkvIBDataSet& Tabla(const TFamilia& f) const;
    TDatosInforme DatosCarga(const TFamilia& f) const;

    void EjecutarAccion(const TFamilia& f, int accion, int tipo);
    bool SeleccionarFichero(const TFamilia& f, int tipo);
    void CrearDesdeFicheroDe(const TFamilia& f, db::Field& blob, int tipo);
    void EditarDe(const TFamilia& f, db::Field& blob, bool importar, bool exportar);
    void PrevisualizarDe(const TFamilia& f, db::Field& blob);
    void ImprimirDe(const TFamilia& f, db::Field& blob);
    void ImportarDe(const TFamilia& f, db::Field& blob, int tipo);
    void ExportarDe(const TFamilia& f, db::Field& blob, int tipo);
    void CopiarDe(const TFamilia& f, int tipo);
    void Disenar(const TFamilia& f, db::Field& blob, QByteArray plantilla);
    void AlCargar(const TFamilia& f, const QByteArray& plantilla);

    TEstado listados_;
    TEstado formularios_;
    bool guardarFotocopia_ = false;
};

TDatosInformes& DatosInformes();

// The printer a print from a template goes to: the installed printer at
// `indice`, or the program's current printer for 0 or an index out of range;
// empty when there is no printer at all.
QString ImpresoraDeImpresion(int indice);
// At least one copy.
int CopiasDeImpresion(int copias);
