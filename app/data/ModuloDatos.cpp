/*
 * Builds the central data module and handles the events of its datasets. The constructor creates
 * each group of datasets and queries as children of the module, then publishes the instance that
 * Datos() returns and gives the session the datasets it refreshes; the destructor undoes both.
 * Reabrir reopens a list for the Refrescar methods under one error policy. The handlers fill
 * display fields from the row, mask and hash folder keys on their way in and out of an editor, and
 * give new rows their type, company and program from the current type row and the session.
 */
#include "ModuloDatos.h"

#include "ClavesCarpeta.h"

#include "Codigos.h"
#include "ReglasArchivo.h"
#include "messages/Excepciones.h"
#include "messages/Mensajes.h"
#include "messages/TratamientoErrores.h"
#include "startup/ModuloSesion.h"
#include "startup/ValoresSesion.h"

#include <db/DatabaseError.h>
#include <db/UsageError.h>

namespace {
// Set only at the end of the constructor and cleared only by the module it points to, so an older
// module destroyed late never clears a newer one.
TDatos* instancia = nullptr;

// The settings every editable dataset of the module shares.
void controlTransacciones(TkvIBDataSet& ds)
{
    ds.ControlTransacciones = true;
    ds.CommitOnPost = true;
    ds.CommitOnDelete = true;
}

} // namespace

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

void AbrirMantHistorico()
{
    Datos().RefrescarMantHistorico();
}

// Only data fields whose origin starts with the table name and a dot are written, so calculated
// fields and columns joined from other tables stay out. For example, DOCUMENTOS with key
// IDDOCUMENTOS and fields IDDOCUMENTOS and NOMBRE gives UPDATE DOCUMENTOS SET IDDOCUMENTOS =
// :IDDOCUMENTOS, NOMBRE = :NOMBRE WHERE IDDOCUMENTOS = :OLD_IDDOCUMENTOS. The field list is read
// here, so the dataset must already be open.
void CompletarSentenciasTabla(TkvIBDataSet& ds, const QString& tabla, const QString& clave)
{
    QStringList columnas;
    for (db::Field* campo : ds.fieldList()) {
        if (campo->kind() == db::FieldKind::Data &&
            campo->origin().startsWith(tabla + QLatin1Char('.')))
            columnas << campo->fieldName();
    }
    QStringList valores, asignaciones;
    for (const QString& c : columnas) {
        valores << QLatin1Char(':') + c;
        asignaciones << c + QStringLiteral(" = :") + c;
    }
    const QString donde = QStringLiteral("WHERE %1 = :OLD_%1").arg(clave);
    ds.setInsertSql({QStringLiteral("INSERT INTO %1 (%2)").arg(tabla, columnas.join(", ")),
                     QStringLiteral("VALUES (%1)").arg(valores.join(", "))});
    ds.setModifySql(
        {QStringLiteral("UPDATE %1 SET %2").arg(tabla, asignaciones.join(", ")), donde});
    ds.setDeleteSql({QStringLiteral("DELETE FROM %1").arg(tabla), donde});
}

TDatos::TDatos(TDatosSesion& sesion, QObject* parent) : QObject(parent), sesion_(sesion)
{
    setObjectName(QStringLiteral("Datos"));
    db::Database& modulo = sesion.BaseDatos;
    CrearDocumentos(modulo);
    CrearListasDocumentos(modulo);
    CrearTiposDocumentos(modulo);
    CrearLineasTipoDocumentos(modulo);
    CrearAsociadosEHistorico(modulo);
    CrearPreferencias(modulo);
    CrearFiltrosBusquedas(modulo);
    CrearListados(modulo);
    CrearFormularios(modulo);
    CrearVarios(modulo);
    CrearEmpresas(sesion.BaseDatos_OR3, sesion.IBDBAdministrador);
    CrearIncidencias();
    CrearCopiador();
    // Set only after every Crear step, so a call to Datos() during them throws.
    instancia = this;
    sesion.EstablecerDatosActualizacion(
        {qConsultas, Query, tTiposDocumentos, tLineasTipoDocumentos});
    DataModuleCreate();
}

TDatos::~TDatos()
{
    // The session's hook is cleared before the child datasets are freed, so it never keeps
    // pointers to freed datasets.
    sesion_.EstablecerDatosActualizacion({});
    if (instancia == this)
        instancia = nullptr;
}

void TDatos::DataModuleCreate()
{
    EsperandoVisor = false;
    EdicionInterna = false;
    CarpetaActual.TextoDireccion.clear();
    CarpetaActual.TipoSeleccionado.clear();
    CarpetaActual.CarpetaSeleccionada.clear();
    CarpetaActual.SubcarpetaSeleccionada.clear();
}

TkvIBDataSet* TDatos::nuevoDataSet(const QString& nombre, db::Database& base)
{
    // Every dataset is a child of the module, which owns it. Only datasets get transaction control
    // and commit on post and delete; queries made by nuevaConsulta get none.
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

// ---- reopening -------------------------------------------------------------

void TDatos::Reabrir(db::DataSource& origen, const QString& textoError)
{
    db::DataSet* ds = origen.dataSet();
    // Closing first makes open run the statement again. EAbort is rethrown before the broader
    // clauses can see it, so a silent abort stays silent; database and usage errors go to the
    // shared reporter; anything else becomes a notice with textoError.
    try {
        ds->close();
        ds->open();
    } catch (const EAbort&) {
        throw;
    } catch (const db::DatabaseError& e) {
        ds->close();
        TratarErrorBaseDatos(e);
    } catch (const db::UsageError& e) {
        ds->close();
        TratarErrorBaseDatos(e);
    } catch (const std::exception&) {
        ds->close();
        MensajeAviso(textoError);
    }
}

void TDatos::RefrescarMantHistorico()
{
    Reabrir(*dsMantHistorico, QStringLiteral("Error al abrir Query modo Lista"));
}

void TDatos::RefrescarTiposDocumentos()
{
    Reabrir(*dsTiposDocumentosQuery, QStringLiteral("Error al abrir Query modo Lista"));
}

void TDatos::RefrescarListados()
{
    Reabrir(*dsListados, QStringLiteral("Error al abrir el DataSet en modo Ficha"));
}

void TDatos::RefrescarFormularios()
{
    Reabrir(*dsFormularios, QStringLiteral("Error al abrir el DataSet en modo Ficha"));
}

// ---- document lists --------------------------------------------------------

// The counts come with the row from the list's statement: the dataset keeps
// the values, so scrolling and painting cost no query.
void TDatos::qDocumentosCalcFields(db::DataSet& ds)
{
    ds.fieldByName(QStringLiteral("IconoTipo"))
        .setValue(IconoTipoFichero(ds.fieldByName(QStringLiteral("TIPO_FICHERO")).asString()));
    const int id = ds.fieldByName(QStringLiteral("IDDOCUMENTOS")).asInteger();
    const int salientes = ds.fieldByName(QLatin1String(kAsociadosSalientes)).asInteger();
    const int entrantes = ds.fieldByName(QLatin1String(kAsociadosEntrantes)).asInteger();
    // Worked cases: salientes 3 and entrantes 0 write "+3", cut to the field's size, and keep icon
    // 13; salientes 3 and entrantes 2 give icon 15; salientes 0 and entrantes 2 give 14, but only
    // for a positive id. With no outgoing associations TOTALDOCASOCIADOS is not written.
    int icono = IconoSinAsociadosEntrantes;
    if (salientes == 0) {
        if (id > 0 && entrantes > 0)
            icono = IconoAsociadosEntrantes;
    } else {
        db::Field& total = ds.fieldByName(QStringLiteral("TOTALDOCASOCIADOS"));
        total.setValue((QLatin1Char('+') + QString::number(salientes)).left(total.size()));
        if (entrantes > 0)
            icono = IconoAsociadosEntrantesYSalientes;
    }
    ds.fieldByName(QStringLiteral("IconoAsociados")).setValue(icono);
}

// ---- keys ------------------------------------------------------------------

namespace {

// What a key field shows: that there is a key, never its length or text.
const QString kMascaraClaveGuardada = QStringLiteral("********");

} // namespace

QString TDatos::tLineasTipoDocumentosCLAVE_ESCRITURAGetText(const db::Field& campo, bool)
{
    // Any stored key, hash or clear, shows as the same eight characters.
    return campo.asString().isEmpty() ? QString() : kMascaraClaveGuardada;
}

// An editor shows the mask and writes back what it shows: the mask keeps the
// stored key. Anything else typed is stored as its hash; empty removes the key.
void TDatos::tLineasTipoDocumentosCLAVE_ESCRITURASetText(db::Field& campo, const QString& texto)
{
    // Comparing with what GetText would show covers both states: on a keyed field the mask keeps
    // the key, and on an unkeyed field empty text leaves the value untouched. Typing exactly eight
    // asterisks over a key keeps the old key.
    if (texto == tLineasTipoDocumentosCLAVE_ESCRITURAGetText(campo, false))
        return;
    campo.setValue(texto.isEmpty() ? texto : HashClaveCarpeta(texto));
}

// `campos` in the order the statement reads them. Grids never show them.
void TDatos::enmascararClaves(db::DataSet& ds, const QStringList& campos)
{
    for (const QString& nombre : campos) {
        // Each field is 35 characters wide so it holds a whole hash, and it is hidden from grids.
        db::Field& campo = ds.addField(nombre, db::FieldType::String, kLongitudClaveCarpeta);
        campo.setVisible(false);
        campo.onGetText = &TDatos::tLineasTipoDocumentosCLAVE_ESCRITURAGetText;
        campo.onSetText = &TDatos::tLineasTipoDocumentosCLAVE_ESCRITURASetText;
    }
}

// ---- types and lines -------------------------------------------------------

// The code only saves the user typing one: whatever fails here leaves it
// empty for the user to fill in, and the new type is kept.
void TDatos::tTiposDocumentosNewRecord(db::DataSet& ds)
{
    QStringList codigos;
    try {
        // Query is shared by the module and may still be open on another statement, so it is
        // closed before its text is replaced.
        Query->close();
        Query->setSql(QStringLiteral("SELECT CODIGO FROM TIPOSDOCUMENTOS"));
        Query->open();
        for (; !Query->eof(); Query->next())
            codigos << Query->field(0).asString();
        Query->close();
    } catch (const std::exception& e) {
        qWarning("No se ha podido calcular el código del tipo nuevo: %s", e.what());
        try {
            Query->close();
        } catch (const std::exception&) {
            // The first error is the one worth the log.
        }
        // Returning here leaves CODIGO unset and the new record in place.
        return;
    }
    ds.fieldByName(QStringLiteral("CODIGO")).setValue(SiguienteCodigoTipo(codigos));
}

void TDatos::tTiposDocumentosCalcFields(db::DataSet& ds)
{
    // For example, RUTACARPETACOMPARTIDA "\\srv\arch" and NOMBRE "Facturas" give
    // "\\srv\arch\Facturas"; the backslash is added even when either part is empty.
    ds.fieldByName(QStringLiteral("RutaConCarpeta"))
        .setValue(ds.fieldByName(QStringLiteral("RUTACARPETACOMPARTIDA")).asString() +
                  QLatin1Char('\\') + ds.fieldByName(QStringLiteral("NOMBRE")).asString());
}

void TDatos::tLineasTipoDocumentosNewRecord(db::DataSet& ds)
{
    // A new line belongs to whatever type row tTiposDocumentos is on when it is inserted.
    ds.fieldByName(QStringLiteral("ID_TIPOSDOCUMENTOS"))
        .setValue(tTiposDocumentos->fieldByName(QStringLiteral("IDTIPOSDOCUMENTOS")).value());
}

// ---- preferences and saved filters -----------------------------------------

void TDatos::tPreferenciasBeforeOpen(db::DataSet&)
{
    tPreferencias->setParam(QStringLiteral("PROGRAMA_ORIGEN"), Sesion().ProgramaOrigen);
}

void TDatos::tPreferenciasNewRecord(db::DataSet& ds)
{
    ds.fieldByName(QStringLiteral("ID_EMPRESAADMINISTRADOR"))
        .setValue(Sesion().IdEmpresaAdministrador);
}

void TDatos::tPreferenciasBeforePost(db::DataSet& ds)
{
    // Written on every post, so the row always carries the session's program and company name,
    // whatever an editor left in them.
    ds.fieldByName(QStringLiteral("PROGRAMA_ORIGEN")).setValue(Sesion().ProgramaOrigen);
    ds.fieldByName(QStringLiteral("NOMBRE_EMPRESA")).setValue(Sesion().NombreCarpetaEmpresa);
}

void TDatos::tFiltrosBusquedasBeforeOpen(db::DataSet&)
{
    tFiltrosBusquedas->setParam(QStringLiteral("Usuario"), Sesion().NombreUsuario);
}

// "qDocumentos" shows as "Documentos".
void TDatos::tFiltrosBusquedasCalcFields(db::DataSet& ds)
{
    const QString consulta = ds.fieldByName(QStringLiteral("NOMBREQUERY")).asString();
    // A name shorter than 2 characters gives empty text.
    ds.fieldByName(QStringLiteral("NombreTablaActuacion"))
        .setValue(consulta.size() < 2 ? QString() : consulta.mid(1));
}
