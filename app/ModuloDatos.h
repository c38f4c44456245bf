#pragma once

#include <CopyFile.h>
#include <QDateTime>
#include <QObject>
#include <db/DataSource.h>
#include <kvIBDataSet.h>
#include <kvIBQuery.h>
#include <kvRxMemoryData.h>
#include <memory>

class TDatosSesion;

namespace db {
class Statement;
}

// The central data module: the datasets of the module database and of the
// caller's databases, the folder context the browser hands to the filing
// event, and the events that give new rows their codes and display fields.
// Its datasets are children of the module, named as the windows and the saved
// filters know them.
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
    TkvIBDataSet* tDocumentos = nullptr;
    TkvIBQuery* qDocumentos = nullptr;
    TkvIBQuery* qListaDocumentos = nullptr;
    TkvIBQuery* qDatosDeCuenta = nullptr;
    TkvIBDataSet* tTiposDocumentos = nullptr;
    TkvIBQuery* qTiposDocumentos = nullptr;
    TkvIBDataSet* tLineasTipoDocumentos = nullptr;
    TkvIBQuery* qTipos = nullptr;
    TkvIBDataSet* tAsociados = nullptr;
    TkvIBDataSet* tHistorico = nullptr;
    TkvIBQuery* qHistorico = nullptr;
    TkvIBQuery* qMantHistorico = nullptr;
    TkvIBDataSet* tPreferencias = nullptr;
    TkvIBDataSet* tFiltrosBusquedas = nullptr;
    TkvIBDataSet* tListados = nullptr;
    TkvIBQuery* qListados = nullptr;
    TkvIBDataSet* tFormularios = nullptr;
    TkvIBQuery* qFormularios = nullptr;
    TkvIBQuery* qDatosClientesPlataforma = nullptr;
    TkvIBDataSet* tGruposEmpresas = nullptr;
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
    // The documents whose archived file is missing.
    TkvRxMemoryData* RxIncidencias = nullptr;
    // Makes every archive copy.
    TCopyFile* Copiador = nullptr;

    db::DataSource* dsDocumentos = nullptr;
    db::DataSource* dsDocumentosQuery = nullptr;
    db::DataSource* dsTiposDocumentos = nullptr;
    db::DataSource* dsTiposDocumentosQuery = nullptr;
    db::DataSource* dsLineasTipoDocumentos = nullptr;
    db::DataSource* dsListaDocumentos = nullptr;
    db::DataSource* dsHistorico = nullptr;
    db::DataSource* dsMantHistorico = nullptr;
    db::DataSource* dsDatosDeCuenta = nullptr;
    db::DataSource* dsPreferencias = nullptr;
    db::DataSource* dsEmpresas = nullptr;
    db::DataSource* dsGruposEmpresas = nullptr;
    db::DataSource* dsFiltrosBusquedas = nullptr;
    db::DataSource* dsListados = nullptr;
    db::DataSource* dsListadosQuery = nullptr;
    db::DataSource* dsFormularios = nullptr;
    db::DataSource* dsFormulariosQuery = nullptr;
    db::DataSource* dsDatosClientesPlataforma = nullptr;
    db::DataSource* dsIncidencias = nullptr;

    void DataModuleCreate();

    // Close and reopen the dataset of dsMantHistorico, dsTiposDocumentosQuery,
    // dsListados and dsFormularios. A database error goes to the shared
    // reporter (which ends the operation); any other error is a notice. The
    // dataset is left closed after a failure.
    void RefrescarMantHistorico();
    void RefrescarTiposDocumentos();
    void RefrescarListados();
    void RefrescarFormularios();

    // The next type code: one more than the highest numeric code, padded to
    // four digits ("0009" after "01".."08").
    static QString SiguienteCodigoTipo(const QStringList& codigosExistentes);
    // What a stored key shows: one "*" per character, nothing for none.
    static QString MascaraClave(const QString& clave);
    // The selection every document list statement of qDocumentos starts with:
    // its columns and joins, up to (not including) the WHERE line.
    static QStringList SeleccionDocumentos();

    // Association queries run by the display fields of the document lists
    // since the module was created (each list row costs two at most).
    int ConsultasAsociados() const { return consultasAsociados_; }

private:
    TkvIBDataSet* nuevoDataSet(const QString& nombre, db::Database& base);
    TkvIBQuery* nuevaConsulta(const QString& nombre, db::Database& base);
    db::DataSource* nuevoOrigen(const QString& nombre, db::DataSet* dataSet, bool autoEdicion);
    void enlazarCamposDocumento(TkvIBQuery& lista, bool conClaves);
    void enmascararClaves(db::DataSet& ds, const QStringList& campos);

    void CrearDocumentos(db::Database& base);
    void CrearListasDocumentos(db::Database& base);
    void CrearTiposDocumentos(db::Database& base);
    void CrearLineasTipoDocumentos(db::Database& base);
    void CrearAsociadosEHistorico(db::Database& base);
    void CrearPreferencias(db::Database& base);
    void CrearFiltrosBusquedas(db::Database& base);
    void CrearListados(db::Database& base);
    void CrearFormularios(db::Database& base);
    void CrearVarios(db::Database& base);
    void CrearEmpresas(db::Database& base, db::Database& administracion);
    void CrearIncidencias();
    void CrearCopiador();

    // Event handlers.
    void qDocumentosCalcFields(db::DataSet& ds);
    static QString tLineasTipoDocumentosCLAVE_ESCRITURAGetText(const db::Field& campo,
                                                               bool textoMostrado);
    static void tLineasTipoDocumentosCLAVE_ESCRITURASetText(db::Field& campo, const QString& texto);
    void tTiposDocumentosNewRecord(db::DataSet& ds);
    void tTiposDocumentosCalcFields(db::DataSet& ds);
    void tLineasTipoDocumentosNewRecord(db::DataSet& ds);
    void tPreferenciasBeforeOpen(db::DataSet& ds);
    void tPreferenciasNewRecord(db::DataSet& ds);
    void tPreferenciasBeforePost(db::DataSet& ds);
    void tFiltrosBusquedasBeforeOpen(db::DataSet& ds);
    void tFiltrosBusquedasCalcFields(db::DataSet& ds);
    // The filing of a new document fills these in.
    void tDocumentosNewRecord(db::DataSet& ds);
    void tDocumentosAfterEdit(db::DataSet& ds);
    void tDocumentosAfterPost(db::DataSet& ds);
    void tDocumentosAfterDelete(db::DataSet& ds);

    // Associations of a document: outgoing (it holds them) or incoming.
    int ContarAsociados(const QVariant& idDocumento, bool entrantes);
    void Reabrir(db::DataSource& origen, const QString& textoError);

    TDatosSesion& sesion_;
    std::unique_ptr<db::Statement> asociadosSalientes_;
    std::unique_ptr<db::Statement> asociadosEntrantes_;
    int consultasAsociados_ = 0;
};

TDatos& Datos();
bool ExisteDatos();

// The list-reopen hook of the history window.
void AbrirMantHistorico();

// Statements that write every column of a table by its key, built from the
// dataset's data fields once it is open (insert, modify, delete, refresh).
void CompletarSentenciasTabla(TkvIBDataSet& ds, const QString& tabla, const QString& clave);
