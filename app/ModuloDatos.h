#pragma once

#include <QDateTime>
#include <QObject>
#include <db/DataSource.h>
#include <kvIBDataSet.h>
#include <kvIBQuery.h>
#include <kvRxMemoryData.h>

class TDatosSesion;

// The central data module: the datasets of the module database and of the
// caller's databases, the folder context the browser hands to the filing
// event, and the events that give new rows their codes and display fields.
// Its datasets are children of the module.
class TDatos : public QObject
{
    Q_OBJECT

public:
    explicit TDatos(TDatosSesion& sesion, QObject* parent = nullptr);
    ~TDatos() override;

    // Folder context and state.
    QString TipoSeleccionado;
    QString CarpetaSeleccionada;
    QString SubcarpetaSeleccionada;
    QString TextoDireccion;
    int EsperandoVisor = 0;
    int IdLineaActual = 0;
    QString CarpetaAPosicionar;
    QString CodigoTipoActual;
    QString NombreTipoActual;
    QString RutaCompartidaActual;
    QString CarpetaContenedoraActual;
    QString SubcarpetaActual;
    QString RutaFicheroActual;
    QDateTime FechaAntesVisor;
    QDateTime FechaDespuesVisor;
    int EdicionInterna = 0;
    int AltaSinDialogo = 0;

    // Module database.
    TkvIBDataSet* tTiposDocumentos = nullptr;
    TkvIBDataSet* tLineasTipoDocumentos = nullptr;
    TkvIBDataSet* tPreferencias = nullptr;
    TkvIBQuery* qConsultas = nullptr;
    TkvIBQuery* Query = nullptr;
    TkvIBQuery* Query_1 = nullptr;
    TkvIBQuery* qConsultasLJ = nullptr;
    // The caller's company database.
    TkvIBDataSet* tEmpresas = nullptr;
    TkvIBQuery* qEmpresaR2 = nullptr;
    TkvIBQuery* qConsultasO3 = nullptr;
    // The accounting administration database.
    TkvIBQuery* qAdministradorConta = nullptr;

    db::DataSource* dsTiposDocumentos = nullptr;
    db::DataSource* dsLineasTipoDocumentos = nullptr;
    db::DataSource* dsPreferencias = nullptr;
    db::DataSource* dsEmpresas = nullptr;

    void DataModuleCreate();

    // The next type code: one more than the highest numeric code, padded to
    // four digits ("0009" after "01".."08").
    static QString SiguienteCodigoTipo(const QStringList& codigosExistentes);

private:
    TkvIBDataSet* nuevoDataSet(const QString& nombre, db::Database& base);
    TkvIBQuery* nuevaConsulta(const QString& nombre, db::Database& base);
    db::DataSource* nuevoOrigen(const QString& nombre, db::DataSet* dataSet, bool autoEdicion);
    void CrearTiposDocumentos(db::Database& base);
    void CrearLineasTipoDocumentos(db::Database& base);
    void CrearPreferencias(db::Database& base);
    void CrearEmpresas(db::Database& base, db::Database& administracion);

    void tTiposDocumentosNewRecord(db::DataSet& ds);
    void tTiposDocumentosCalcFields(db::DataSet& ds);
    void tLineasTipoDocumentosNewRecord(db::DataSet& ds);
    void tPreferenciasBeforeOpen(db::DataSet& ds);
    void tPreferenciasNewRecord(db::DataSet& ds);
    void tPreferenciasBeforePost(db::DataSet& ds);

    TDatosSesion& sesion_;
};

TDatos& Datos();
bool ExisteDatos();

// Statements that write every column of a table by its key, built from the
// dataset's data fields once it is open (insert, modify, delete, refresh).
void CompletarSentenciasTabla(TkvIBDataSet& ds, const QString& tabla, const QString& clave);
