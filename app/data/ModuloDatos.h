#pragma once

#include <CopyFile.h>
#include <QDateTime>
#include <QObject>
#include <db/DataSource.h>
#include <functional>
#include <kvIBDataSet.h>
#include <kvIBQuery.h>
#include <kvRxMemoryData.h>
#include <memory>

class TDatosSesion;
class TFichaEntradaDocumentos;

// The folder the browser or the folder chooser is on, as they hand it to the
// filing of a new document, the entry sheet and the scan.
struct TCarpetaActual
{
    // The path chosen in the tree; type and container decide the origin code.
    QString TipoSeleccionado;
    QString CarpetaSeleccionada; // empty on the type level
    QString SubcarpetaSeleccionada;
    // The folder path the entry sheet shows as its address.
    QString TextoDireccion;
    // The folder line (0 = none) and what the filing reads of it.
    int IdLineaActual = 0;
    QString CodigoTipoActual;
    QString NombreTipoActual;
    QString RutaCompartidaActual; // root of the archive path
    QString CarpetaContenedoraActual;
    QString SubcarpetaActual;
    // Where the browser positions its tree when it has no line id.
    QString CarpetaAPosicionar;
};

// The events of a document the history records.
enum class TOperacionHistorico
{
    DocumentoNuevo = 1,    // "DN"
    FichaModificada = 2,   // "FM"
    FicheroVisto = 3,      // "DM" or "DC", after a waiting AbrirFichero
    FichaConsultada = 4,   // "FC"
    DocumentoAsociado = 5, // "DA"
};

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

    TCarpetaActual CarpetaActual;
    // The file being filed, or the file last opened in the viewer.
    QString RutaFicheroActual;
    QDateTime FechaAntesVisor;
    QDateTime FechaDespuesVisor;
    // While AbrirFichero waits for a viewer.
    bool EsperandoVisor = false;
    // While the module edits a document itself: the edit opens no entry sheet.
    bool EdicionInterna = false;
    // While the entry sheet files the further files of a several-files entry:
    // the filing event shows no sheet.
    bool AltaSinDialogo = false;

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

    // The selection the search statements of qDocumentos start with: its
    // columns and joins, up to (not including) the WHERE line. The folder
    // list's own statement has the same columns from a join of its own.
    static QStringList SeleccionDocumentos();
    // The same columns from the folder list's own join, and its WHERE line for
    // one folder line (parameter ParIdLinea).
    static QStringList SeleccionDocumentosDeLinea();
    static QString CondicionLinea();
    // The folder list of one folder line: the company's documents of the
    // calling program there, by type and name; nothing a search restricts.
    static QStringList SentenciaCarpeta();

    // The columns of the document lists that count a row's associations:
    // those it holds and those that point at it.
    static constexpr char kAsociadosSalientes[] = "ASOCIADOS_SALIENTES";
    static constexpr char kAsociadosEntrantes[] = "ASOCIADOS_ENTRANTES";

    // ---- filing, archive copy, history and viewing --------------------------

    // The entry sheet the filing events show (not owned); nullptr removes it.
    // Without one, a new or edited record that needs the sheet fails with
    // ELegajario: the filing never goes on as if the sheet had confirmed it.
    void EstablecerFichaEntrada(TFichaEntradaDocumentos* ficha) { ficha_ = ficha; }
    TFichaEntradaDocumentos* FichaEntrada() const { return ficha_; }
    // Ends the program after an automatic filing; when empty the application
    // is asked to quit.
    std::function<void()> TerminarModoAutomatico;
    // The document browser's post button, as the entry sheet presses it to
    // complete a filing or an edit of tDocumentos (archive copy, post, marking
    // of the caller's source document). The browser installs it while it
    // exists; empty when there is no browser.
    std::function<void()> PulsarGrabarDocumento;
    // How far the commit of the last new document got is EstadoAlta()
    // (startup/DesenlaceAlta.h): from the post of its row until its commit's
    // answer every commit of the module connection is watched.

    // Writes the source-document statement of the calling program and
    // CodigoOrigenDocumento into qConsultasO3 (closed); empty for a code
    // without a source row.
    void PrepararConsultaDocumentoOrigen();

    // Copies `origen` into the archive as `destino` with "_1" (or the first
    // free "_n") before the extension and writes the copy's path, name and
    // version into the current record of tDocumentos. The copy takes its name
    // atomically once complete, so two programs never share one; a missing
    // source, a failed or a cancelled copy leave no file and change nothing
    // (ELegajario, the copier's errors, EAbort for a cancel). Until the record
    // is posted the copy and its "DN" row are the filing's: a failed post, a
    // failed copy or a sheet left without posting takes both back. The "DN"
    // row names the copy written. With `nombreLlano` (automatic mode) the plain
    // name comes first, then "_1", "_2" ...
    void CopiarFicheroServidor(const QString& origen, const QString& destino,
                               bool nombreLlano = false);
    // Appends the history row of an event of a document.
    void RegistrarHistorico(int idDocumento, int idSegundo, TOperacionHistorico operacion);
    // Opens the file of the document `idDocumento` with its associated
    // program; with `esperar`, waits for it while the event loop runs
    // (EsperandoVisor set meanwhile) and keeps that document and the path for
    // the history's FicheroVisto, whatever row tDocumentos holds by then. A
    // missing file is an ELegajario with TextoFicheroNoEncontrado. A file that
    // no program opens gets the notice, and a waiting call then ends with the
    // silent abort, so that no viewing is recorded.
    void AbrirFichero(int idDocumento, const QString& ruta, const QString& parametros,
                      bool esperar);
    static QString TextoFicheroNoEncontrado(const QString& ruta);

    // ---- default folder structure -------------------------------------------

    // One container of the template and the preference group filed in it
    // (empty: none).
    struct TContenedoraPlantilla
    {
        QString carpeta;
        QString grupo;
    };
    // One type of the template, by step; a step without a code creates nothing.
    struct TTipoPlantilla
    {
        int paso = 0;
        QString nombre;
        QString codigo;
        QList<TContenedoraPlantilla> contenedoras;
    };
    // The template of the commercial program or of the accounting one.
    static QList<TTipoPlantilla> PlantillaEstructura(bool comercial);
    // The years that get a line: the first to the current one, or the first
    // alone when it is after the current one. The last is where the
    // preferences point.
    static QList<int> EjerciciosEstructura(int primero, int actual);
    // Creates the template's types of the calling program under `raiz` with a
    // line per container and year, and points the company's preferences at
    // the last year's lines, all in one transaction (nothing is left when it
    // fails). A type of the template that still has documents is kept and
    // completed instead of being replaced; the names of those are returned
    // and a notice tells the user.
    QStringList CrearEstructuraPorDefecto(const QString& raiz, int primerEjercicio);
    // Today's date for the structure; empty: the system clock.
    std::function<QDate()> FechaEstructura;

    // ---- the default structure, one clerk at a time ---------------------------

    // What a run of the default structure makes, and for whom.
    struct TPeticionEstructura
    {
        QString raiz;
        int primerEjercicio = 0;
        QDate hoy;
        bool comercial = true;
        QString programa;
        int idEmpresa = 0;
        QString nombreEmpresa;
        // The first-run wizard's: only while the database has no document type.
        bool soloSinTipos = false;
    };
    struct TResultadoEstructura
    {
        // False: another clerk's types were there by then, nothing was made.
        bool creada = false;
        QStringList conservados;
    };
    // The structure on `base`, under the structure lock and in one unit of
    // its transaction (committed retaining, or rolled back). Checks the
    // request's start condition again under the lock.
    static TResultadoEstructura CrearEstructuraEn(db::Database& base,
                                                  const TPeticionEstructura& peticion);
    // The first-run wizard's structure: made only when the database still has
    // no document type; otherwise nothing is made and a notice says another
    // clerk made it. True when it was made here.
    bool CrearEstructuraInicial(const QString& raiz, int primerEjercicio);

private:
    TPeticionEstructura PeticionEstructura(const QString& raiz, int primerEjercicio) const;
    // Runs the request on the module connection, reopens the types and the
    // preferences and tells what the user must know.
    TResultadoEstructura CrearEstructura(const TPeticionEstructura& peticion);

public:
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
    // Whether a DOCUMENTOS row names `ruta` as its archive file; also true
    // when that cannot be read (a file is never removed on a guess).
    bool ArchivoRegistrado(const QString& ruta);
    // Runs `decidir` holding the numbering lock in a short transaction of its
    // own, so that no filing can commit while it runs; false, without running
    // it, when another filing holds the lock (its commit may still land).
    bool EnTurnoDeNumeracion(const std::function<void()>& decidir);
    void tDocumentosBeforePost(db::DataSet& ds);
    void tDocumentosAfterPost(db::DataSet& ds);
    void tDocumentosAfterDelete(db::DataSet& ds);

    // Steps of the filing event.
    struct TDatosOrigen
    {
        QString referencia;
        QString concepto;
        QString documentoDiario;
    };
    void NumerarDocumento(db::DataSet& ds);
    void SellarDocumento(db::DataSet& ds);
    void AsignarFichero(db::DataSet& ds);
    TDatosOrigen LeerOrigenContable(db::DataSet& ds);
    TDatosOrigen LeerOrigenComercial(db::DataSet& ds);
    bool AbrirDocumentoOrigen(const QString& parametro, const QVariant& valor);
    void ComponerTextos(db::DataSet& ds, const TDatosOrigen& origen);
    void MostrarFichaAlta(db::DataSet& ds);
    void DepurarDuplicadosAutomatico(int idDocumento);
    void AsegurarNumeroUnico(db::DataSet& ds);
    void ReservarNumeroRegistro(db::DataSet& ds);
    // History.
    void AnadirHistorico(int idDocumento, const QString& operacion, const QString& ruta,
                         int version, const QDateTime& ultimoAcceso, const QDateTime& escritura);
    int VersionDocumento(int idDocumento);
    void SubirVersion(int idDocumento, int version);

    void Reabrir(db::DataSource& origen, const QString& textoError);

    TDatosSesion& sesion_;
    TFichaEntradaDocumentos* ficha_ = nullptr;
    // What the viewer was opened on, taken before the wait.
    struct TVisor
    {
        bool activo = false;
        int idDocumento = 0;
        QString ruta;
        QDateTime antes;
    };
    TVisor visor_;
    // The filing under way: its "DN" row and its archive copy stand only once
    // its record is posted; a failed or abandoned filing takes them back.
    struct TAltaPendiente
    {
        int idDocumento = 0;
        QVariant idHistorico;
        QString copia;
        // The copy's temporary twin, removed once the record is committed.
        std::shared_ptr<TEnlaceTemporal> enlace;
        QVariantList campos; // path, name and version before the copy
    };
    TAltaPendiente alta_;
    // The record last filed, as it was committed: its de-duplication needs
    // its values even when a newer filing of the same source has deleted it.
    struct TAltaComprometida
    {
        int idDocumento = 0;
        QVariantMap claves;
    };
    TAltaComprometida comprometida_;
    void DeshacerAlta();
    void DeshacerAltaTrasError() noexcept;
    void VigilarCommitAlta(bool vigilar);
    void ConservarAltaDudosa();
    void DeshacerCopiaAlta();
    void CopiarAlArchivo(const QString& origen, const QString& destino, bool nombreLlano);
    void NombrarCopiaEnHistorico(const QString& copia);
    int CopiarVersion(const QString& ruta, int version);

    // The archive copy's free name, the temporaries of this database, and a
    // version raised after a view.
    //
    // Whether a document's record names `ruta`: its file name, and its folder
    // by identity (stored roots are written in many ways); its file need not
    // be there. A folder the disk cannot tell counts as the same one.
    bool NombreArchivado(const QString& ruta);
    // This module database as its server names it (the host and
    // MON$DATABASE_NAME, never a value stored in it, which a copy of the
    // database carries along), as a mark fit for a file name.
    QString MarcaBaseDatos();
    void PrepararCopiador();
    bool EditandoDocumento(int idDocumento);
    void SubirVersionAlmacenada(int idDocumento, int version);
    QString marcaBase_;
    QString marcaLeidaEn_; // the connection the mark was read on
};

TDatos& Datos();
bool ExisteDatos();

// The list-reopen hook of the history window.
void AbrirMantHistorico();

// Statements that write every column of a table by its key, built from the
// dataset's data fields once it is open (insert, modify, delete, refresh).
void CompletarSentenciasTabla(TkvIBDataSet& ds, const QString& tabla, const QString& clave);
