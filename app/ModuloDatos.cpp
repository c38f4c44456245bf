/*
 * Builds the data module's datasets, queries and data sources on the session's databases, wires
 * their event handlers, and keeps one process-wide pointer to the live module. The constructor
 * creates the type, type-line and preference datasets and the general queries on the module
 * database, then the company datasets on the program and administration databases, and only then
 * publishes itself through Datos() and resets its folder state. CompletarSentenciasTabla derives
 * the write statements of a dataset from its fields, so datasets selected with SELECT * get them
 * only from their afterOpen event. The new-record, open and post handlers fill keys, codes and
 * session values into each row.
 */
#include "ModuloDatos.h"

#include "Excepciones.h"
#include "ModuloSesion.h"
#include "ValoresSesion.h"

namespace {
// The registered module: set at the end of the constructor and cleared by the destructor only
// while it still points at that object.
TDatos* instancia = nullptr;

// The settings every editable dataset of the module shares.
void controlTransacciones(TkvIBDataSet& ds)
{
    ds.ControlTransacciones = true;
    ds.CommitOnPost = true;
    ds.CommitOnDelete = true;
}
} // namespace

// Throws ELegajario instead of returning null, so code that may run before creation or after
// destruction should check ExisteDatos first.
TDatos& Datos()
{
    if (!instancia)
        throw ELegajario(QStringLiteral("El módulo de datos no está creado."));
    return *instancia;
}

bool ExisteDatos()
{
    return instancia != nullptr;
}

// Works only on an open dataset, because it reads the fields the select produced; with no matching
// field the column lists stay empty.
void CompletarSentenciasTabla(TkvIBDataSet& ds, const QString& tabla, const QString& clave)
{
    QStringList columnas;
    // Only data fields whose origin starts with the table name and a dot are taken, so calculated
    // fields and columns of joined tables are left out.
    for (db::Field* campo : ds.fieldList()) {
        if (campo->kind() == db::FieldKind::Data &&
            campo->origin().startsWith(tabla + QLatin1Char('.')))
            columnas << campo->fieldName();
    }
    QStringList valores, asignaciones;
    // Example: table EMPRESAS with fields IDEMPRESAS and NOMBRE gives "INSERT INTO EMPRESAS
    // (IDEMPRESAS, NOMBRE)" with "VALUES (:IDEMPRESAS, :NOMBRE)" and "UPDATE EMPRESAS SET
    // IDEMPRESAS = :IDEMPRESAS, NOMBRE = :NOMBRE".
    for (const QString& c : columnas) {
        valores << QLatin1Char(':') + c;
        asignaciones << c + QStringLiteral(" = :") + c;
    }
    // The key is matched through its OLD_ parameter, the value before editing, so an update that
    // changes the key still finds its row.
    const QString donde = QStringLiteral("WHERE %1 = :OLD_%1").arg(clave);
    ds.setInsertSql({QStringLiteral("INSERT INTO %1 (%2)").arg(tabla, columnas.join(", ")),
                     QStringLiteral("VALUES (%1)").arg(valores.join(", "))});
    ds.setModifySql(
        {QStringLiteral("UPDATE %1 SET %2").arg(tabla, asignaciones.join(", ")), donde});
    ds.setDeleteSql({QStringLiteral("DELETE FROM %1").arg(tabla), donde});
}

// Every handler and afterOpen hook is attached before any dataset is opened, and instancia is set
// only after all the Crear steps, so an exception thrown by one of them leaves Datos() still
// failing.
TDatos::TDatos(TDatosSesion& sesion, QObject* parent) : QObject(parent), sesion_(sesion)
{
    setObjectName(QStringLiteral("Datos"));
    db::Database& modulo = sesion.BaseDatos;
    CrearTiposDocumentos(modulo);
    CrearLineasTipoDocumentos(modulo);
    CrearPreferencias(modulo);
    qConsultas = nuevaConsulta(QStringLiteral("qConsultas"), modulo);
    Query = nuevaConsulta(QStringLiteral("Query"), modulo);
    Query_1 = nuevaConsulta(QStringLiteral("Query_1"), modulo);
    qConsultasLJ = nuevaConsulta(QStringLiteral("qConsultasLJ"), modulo);
    // The company datasets go on the program database and the accounting query on the
    // administration database, not on the module database.
    CrearEmpresas(sesion.BaseDatos_OR3, sesion.IBDBAdministrador);
    instancia = this;
    DataModuleCreate();
}

TDatos::~TDatos()
{
    // Comparing with this keeps the destruction of an older module from unregistering a newer one.
    if (instancia == this)
        instancia = nullptr;
}

// Only the waiting and internal-edit counters and the folder selection are reset; other state
// fields such as IdLineaActual keep their values.
void TDatos::DataModuleCreate()
{
    EsperandoVisor = 0;
    EdicionInterna = 0;
    TextoDireccion.clear();
    TipoSeleccionado.clear();
    CarpetaSeleccionada.clear();
    SubcarpetaSeleccionada.clear();
}

TkvIBDataSet* TDatos::nuevoDataSet(const QString& nombre, db::Database& base)
{
    // Parented to the module, so Qt deletes it with the module; the object name is how the dataset
    // is known elsewhere.
    auto* ds = new TkvIBDataSet(this);
    ds->setObjectName(nombre);
    ds->setDatabase(&base);
    controlTransacciones(*ds);
    return ds;
}

TkvIBQuery* TDatos::nuevaConsulta(const QString& nombre, db::Database& base)
{
    auto* q = new TkvIBQuery(this);
    q->setObjectName(nombre);
    q->setDatabase(&base);
    return q;
}

db::DataSource* TDatos::nuevoOrigen(const QString& nombre, db::DataSet* dataSet, bool autoEdicion)
{
    auto* ds = new db::DataSource(this);
    ds->setObjectName(nombre);
    ds->setDataSet(dataSet);
    ds->setAutoEdit(autoEdicion);
    return ds;
}

void TDatos::CrearTiposDocumentos(db::Database& base)
{
    tTiposDocumentos = nuevoDataSet(QStringLiteral("tTiposDocumentos"), base);
    tTiposDocumentos->setSelectSql(
        {QStringLiteral("SELECT IDTIPOSDOCUMENTOS, CODIGO, NOMBRE, RUTACARPETACOMPARTIDA, "
                        "OBSERVACIONES"),
         QStringLiteral("FROM TIPOSDOCUMENTOS"), QStringLiteral("ORDER BY CODIGO")});
    tTiposDocumentos->setInsertSql(
        {QStringLiteral("INSERT INTO TIPOSDOCUMENTOS (IDTIPOSDOCUMENTOS, CODIGO, NOMBRE, "
                        "RUTACARPETACOMPARTIDA, OBSERVACIONES)"),
         QStringLiteral("VALUES (:IDTIPOSDOCUMENTOS, :CODIGO, :NOMBRE, :RUTACARPETACOMPARTIDA, "
                        ":OBSERVACIONES)")});
    tTiposDocumentos->setModifySql(
        {QStringLiteral("UPDATE TIPOSDOCUMENTOS SET IDTIPOSDOCUMENTOS = :IDTIPOSDOCUMENTOS, "
                        "CODIGO = :CODIGO, NOMBRE = :NOMBRE,"),
         QStringLiteral("  RUTACARPETACOMPARTIDA = :RUTACARPETACOMPARTIDA, OBSERVACIONES = "
                        ":OBSERVACIONES"),
         QStringLiteral("WHERE IDTIPOSDOCUMENTOS = :OLD_IDTIPOSDOCUMENTOS")});
    tTiposDocumentos->setDeleteSql(
        {QStringLiteral("DELETE FROM TIPOSDOCUMENTOS WHERE IDTIPOSDOCUMENTOS = "
                        ":OLD_IDTIPOSDOCUMENTOS")});
    tTiposDocumentos->setRefreshSql(
        {QStringLiteral("SELECT IDTIPOSDOCUMENTOS, CODIGO, NOMBRE, RUTACARPETACOMPARTIDA, "
                        "OBSERVACIONES FROM TIPOSDOCUMENTOS"),
         QStringLiteral("WHERE IDTIPOSDOCUMENTOS = :IDTIPOSDOCUMENTOS")});
    // New rows take their IDTIPOSDOCUMENTOS from the GENIDTIPOSDOCUMENTOS generator, which the
    // WHERE of the modify and delete statements then matches.
    tTiposDocumentos->setGenerator(QStringLiteral("GENIDTIPOSDOCUMENTOS"),
                                   QStringLiteral("IDTIPOSDOCUMENTOS"));
    // RutaConCarpeta is not stored: it holds up to 300 characters and is filled by
    // tTiposDocumentosCalcFields.
    tTiposDocumentos->addCalculatedField(QStringLiteral("RutaConCarpeta"), db::FieldType::String,
                                         300);
    tTiposDocumentos->onNewRecord = [this](db::DataSet& ds) { tTiposDocumentosNewRecord(ds); };
    tTiposDocumentos->onCalcFields = [this](db::DataSet& ds) { tTiposDocumentosCalcFields(ds); };
    dsTiposDocumentos = nuevoOrigen(QStringLiteral("dsTiposDocumentos"), tTiposDocumentos, false);
}

void TDatos::CrearLineasTipoDocumentos(db::Database& base)
{
    tLineasTipoDocumentos = nuevoDataSet(QStringLiteral("tLineasTipoDocumentos"), base);
    const QString columnas = QStringLiteral(
        "IDLINEASTIPODOCUMENTOS, ID_TIPOSDOCUMENTOS, CLAVE_ESCRITURA, CLAVE_LECTURA, "
        "CARPETACONTENEDORA, SUBCARPETA");
    // Only the lines of the type given in :ParIdTipoDocumento are selected, so the dataset shows
    // one type's lines at a time.
    tLineasTipoDocumentos->setSelectSql({QStringLiteral("SELECT ") + columnas,
                                         QStringLiteral("FROM LINEASTIPODOCUMENTOS"),
                                         QStringLiteral("WHERE ID_TIPOSDOCUMENTOS = "
                                                        ":ParIdTipoDocumento")});
    tLineasTipoDocumentos->setInsertSql(
        {QStringLiteral("INSERT INTO LINEASTIPODOCUMENTOS (") + columnas + QLatin1Char(')'),
         QStringLiteral("VALUES (:IDLINEASTIPODOCUMENTOS, :ID_TIPOSDOCUMENTOS, :CLAVE_ESCRITURA, "
                        ":CLAVE_LECTURA, :CARPETACONTENEDORA, :SUBCARPETA)")});
    tLineasTipoDocumentos->setModifySql(
        {QStringLiteral("UPDATE LINEASTIPODOCUMENTOS SET IDLINEASTIPODOCUMENTOS = "
                        ":IDLINEASTIPODOCUMENTOS, ID_TIPOSDOCUMENTOS = :ID_TIPOSDOCUMENTOS,"),
         QStringLiteral("  CLAVE_ESCRITURA = :CLAVE_ESCRITURA, CLAVE_LECTURA = :CLAVE_LECTURA, "
                        "CARPETACONTENEDORA = :CARPETACONTENEDORA, SUBCARPETA = :SUBCARPETA"),
         QStringLiteral("WHERE IDLINEASTIPODOCUMENTOS = :OLD_IDLINEASTIPODOCUMENTOS")});
    tLineasTipoDocumentos->setDeleteSql(
        {QStringLiteral("DELETE FROM LINEASTIPODOCUMENTOS WHERE IDLINEASTIPODOCUMENTOS = "
                        ":OLD_IDLINEASTIPODOCUMENTOS")});
    tLineasTipoDocumentos->setRefreshSql(
        {QStringLiteral("SELECT ") + columnas + QStringLiteral(" FROM LINEASTIPODOCUMENTOS"),
         QStringLiteral("WHERE IDLINEASTIPODOCUMENTOS = :IDLINEASTIPODOCUMENTOS")});
    tLineasTipoDocumentos->setGenerator(QStringLiteral("GENIDLINEASTIPODOCUMENTOS"),
                                        QStringLiteral("IDLINEASTIPODOCUMENTOS"));
    // A new line is tied to the current row of tTiposDocumentos by tLineasTipoDocumentosNewRecord.
    tLineasTipoDocumentos->onNewRecord = [this](db::DataSet& ds) {
        tLineasTipoDocumentosNewRecord(ds);
    };
    dsLineasTipoDocumentos =
        nuevoOrigen(QStringLiteral("dsLineasTipoDocumentos"), tLineasTipoDocumentos, false);
}

void TDatos::CrearPreferencias(db::Database& base)
{
    tPreferencias = nuevoDataSet(QStringLiteral("tPreferencias"), base);
    // The select is SELECT *, so no write statement is set here: the afterOpen hook builds them
    // from the opened fields.
    tPreferencias->setSelectSql(
        {QStringLiteral("SELECT * FROM PREFERENCIAS"),
         QStringLiteral("WHERE ID_EMPRESAADMINISTRADOR = :ParIdEmpresaAdministrador"),
         QStringLiteral("AND PROGRAMA_ORIGEN = :PROGRAMA_ORIGEN")});
    tPreferencias->setGenerator(QStringLiteral("GENIDPREFERENCIAS"),
                                QStringLiteral("IDPREFERENCIAS"));
    // PROGRAMA_ORIGEN is filled on each open from the session; ParIdEmpresaAdministrador is left
    // to whoever opens the dataset.
    tPreferencias->beforeOpen = [this](db::DataSet& ds) { tPreferenciasBeforeOpen(ds); };
    tPreferencias->afterOpen = [](db::DataSet& ds) {
        CompletarSentenciasTabla(static_cast<TkvIBDataSet&>(ds), QStringLiteral("PREFERENCIAS"),
                                 QStringLiteral("IDPREFERENCIAS"));
    };
    tPreferencias->onNewRecord = [this](db::DataSet& ds) { tPreferenciasNewRecord(ds); };
    // Runs on every post, insert or edit, and overwrites PROGRAMA_ORIGEN and NOMBRE_EMPRESA with
    // the session's current values.
    tPreferencias->beforePost = [this](db::DataSet& ds) { tPreferenciasBeforePost(ds); };
    dsPreferencias = nuevoOrigen(QStringLiteral("dsPreferencias"), tPreferencias, false);
}

void TDatos::CrearEmpresas(db::Database& base, db::Database& administracion)
{
    tEmpresas = nuevoDataSet(QStringLiteral("tEmpresas"), base);
    // Like tPreferencias, its write statements come from CompletarSentenciasTabla once it is open.
    tEmpresas->setSelectSql({QStringLiteral("SELECT * FROM EMPRESAS")});
    tEmpresas->afterOpen = [](db::DataSet& ds) {
        CompletarSentenciasTabla(static_cast<TkvIBDataSet&>(ds), QStringLiteral("EMPRESAS"),
                                 QStringLiteral("IDEMPRESAS"));
    };
    dsEmpresas = nuevoOrigen(QStringLiteral("dsEmpresas"), tEmpresas, false);
    // Read-only company list ordered by NOMBRE_EMP, the alternative to tEmpresas that
    // AbrirBasesDeDatos opens depending on the program kind.
    qEmpresaR2 = nuevaConsulta(QStringLiteral("qEmpresaR2"), base);
    qEmpresaR2->setSql(QStringList{QStringLiteral("SELECT * FROM EMPRESAS"),
                                   QStringLiteral("ORDER BY NOMBRE_EMP")});
    qConsultasO3 = nuevaConsulta(QStringLiteral("qConsultasO3"), base);
    qAdministradorConta = nuevaConsulta(QStringLiteral("qAdministradorConta"), administracion);
    // Reads one fiscal-year row joined to its company, chosen by the :IDEJERCICIOS parameter.
    qAdministradorConta->setSql(QStringList{
        QStringLiteral("SELECT EJERCICIOS.IDEJERCICIOS, EMPRESAS.CODIGO, EMPRESAS.NOMBRE,"),
        QStringLiteral("  EMPRESAS.LEGAJARIO_NOMBRECARPETA, EJERCICIOS.EJERCICIO"),
        QStringLiteral("FROM EJERCICIOS"),
        QStringLiteral("INNER JOIN EMPRESAS ON EJERCICIOS.ID_EMPRESAS = EMPRESAS.IDEMPRESAS"),
        QStringLiteral("WHERE IDEJERCICIOS = :IDEJERCICIOS")});
}

// Example: {"01", "abc", " 12 "} parses to 1 and 12 after trimming, skips "abc", and gives "0013";
// an empty list gives "0001"; longer results are not cut, so 12345 gives "12346"; negative codes
// never lower the start of 0.
QString TDatos::SiguienteCodigoTipo(const QStringList& codigosExistentes)
{
    // Codes that are not numbers take no part: they must not block new types.
    qint64 maximo = 0;
    for (const QString& codigo : codigosExistentes) {
        bool ok = false;
        const qint64 n = codigo.trimmed().toLongLong(&ok);
        if (ok)
            maximo = qMax(maximo, n);
    }
    return QString::number(maximo + 1).rightJustified(4, QLatin1Char('0'));
}

void TDatos::tTiposDocumentosNewRecord(db::DataSet& ds)
{
    // The shared Query is closed before and after, so whatever statement it held is replaced and
    // it is left closed.
    Query->close();
    // Codes are read from the whole table, not from the rows the dataset happens to hold.
    Query->setSql(QStringLiteral("SELECT CODIGO FROM TIPOSDOCUMENTOS"));
    Query->open();
    QStringList codigos;
    for (; !Query->eof(); Query->next())
        codigos << Query->field(0).asString();
    Query->close();
    // The code is only proposed on the new row; it can still be changed before posting.
    ds.fieldByName(QStringLiteral("CODIGO")).setValue(SiguienteCodigoTipo(codigos));
}

void TDatos::tTiposDocumentosCalcFields(db::DataSet& ds)
{
    // Example: path "\\srv\docs" and name "Facturas" give "\\srv\docs\Facturas"; an empty path
    // gives "\Facturas".
    ds.fieldByName(QStringLiteral("RutaConCarpeta"))
        .setValue(ds.fieldByName(QStringLiteral("RUTACARPETACOMPARTIDA")).asString() +
                  QLatin1Char('\\') + ds.fieldByName(QStringLiteral("NOMBRE")).asString());
}

void TDatos::tLineasTipoDocumentosNewRecord(db::DataSet& ds)
{
    ds.fieldByName(QStringLiteral("ID_TIPOSDOCUMENTOS"))
        .setValue(tTiposDocumentos->fieldByName(QStringLiteral("IDTIPOSDOCUMENTOS")).value());
}

void TDatos::tPreferenciasBeforeOpen(db::DataSet&)
{
    tPreferencias->setParam(QStringLiteral("PROGRAMA_ORIGEN"), Sesion().ProgramaOrigen);
}

void TDatos::tPreferenciasNewRecord(db::DataSet& ds)
{
    // Set only on new rows; existing preference rows keep their company.
    ds.fieldByName(QStringLiteral("ID_EMPRESAADMINISTRADOR"))
        .setValue(Sesion().IdEmpresaAdministrador);
}

void TDatos::tPreferenciasBeforePost(db::DataSet& ds)
{
    ds.fieldByName(QStringLiteral("PROGRAMA_ORIGEN")).setValue(Sesion().ProgramaOrigen);
    ds.fieldByName(QStringLiteral("NOMBRE_EMPRESA")).setValue(Sesion().NombreCarpetaEmpresa);
}
