/*
 * Runs the template actions of both families: creating from a file, editing, previewing, printing,
 * importing, exporting and copying from another template. Each action works on the template field
 * of the data module's current listing or form row. A static TFamilia table holds each family's
 * table, column and texts, and every public per-family entry point passes its table to one shared
 * *De method. A TEstado kept for each family remembers the last chosen file and whether the
 * current action imports or exports. SeleccionarFichero reads that state and EditarDe uses the
 * chosen file. The Preparar methods fill the data-set lists that DatosCarga hands to the report
 * engine, so they must run before the action. Failures are reported once and then turned into the
 * silent EAbort.
 */
#include "ModuloDatosInformes.h"

#include "ListaDireccionesEMail.h"

#include <QFile>
#include <data/ModuloDatos.h>
#include <db/DataSource.h>
#include <db/DatabaseError.h>
#include <db/StatementHelpers.h>
#include <files/PathRules.h>
#include <files/SaveFile.h>
#include <kvIBDataSet.h>
#include <kvPreguntas.h>
#include <kvRxMemoryData.h>
#include <messages/Excepciones.h>
#include <messages/Impresoras.h>
#include <messages/Mensajes.h>
#include <messages/Presentador.h>
#include <messages/TratamientoErrores.h>
#include <messages/Varios.h>
#include <optional>
#include <startup/ModuloSesion.h>
#include <startup/ValoresSesion.h>
#include <stdexcept>

namespace {

// Set by the constructor and cleared by the destructor; DatosInformes() reads it.
TDatosInformes* instancia = nullptr;

const QString NoExistePlantilla = QStringLiteral("No existe plantilla asociada ...");

// Runs an operation as the module reports its failures: an engine error goes
// to its reporter, any other error is a notice with the operation's text (and
// the error's message when `anexar`), then the silent abort.
template <typename Accion> void Informar(const QString& texto, bool anexar, Accion&& accion)
{
    // EAbort passes through untouched. A failure already reported by an inner Informar, as when
    // CrearDesdeFicheroDe calls ImportarDe, is therefore not reported a second time by the outer
    // one.
    try {
        accion();
    } catch (const EAbort&) {
        throw;
    } catch (const db::DatabaseError& e) {
        TratarErrorBaseDatos(e);
        throw EAbort();
    } catch (const std::exception& e) {
        MensajeAviso(anexar ? texto + QLatin1Char('\n') + MensajeExcepcion(e) : texto);
        throw EAbort();
    }
}

// A null blob and a zero-length blob both count as having no template.
bool PlantillaVacia(const db::Field& blob)
{
    return blob.isNull() || blob.asBytes().isEmpty();
}

// Puts the data set in edit mode only when it isn't there already, so changes already pending in
// the row are kept.
void Editable(db::DataSet& ds)
{
    if (!ds.isEditing())
        ds.edit();
}

// The whole file is read into memory. If the file cannot be opened, ELegajario is thrown with the
// path and the reason, and the caller's Informar reports it.
QByteArray LeerPlantilla(const QString& ruta)
{
    QFile f(ruta);
    if (!f.open(QIODevice::ReadOnly))
        throw ELegajario(QStringLiteral("No se puede leer el fichero ") + ruta +
                         QStringLiteral(": ") + f.errorString());
    return f.readAll();
}

} // namespace

// What differs between listings and printed forms.
struct TDatosInformes::TFamilia
{
    bool formulario = false;
    QString tabla;
    QString clave;
    QString campo;
    QString tituloImportar;
    QString tituloExportar;
    QString tituloEdicion;
    QString sobreescribir;
    QString debeSeleccionar;
    QString alEditar;
    QString alPrevisualizar;
    QString alImprimir;
    QString errorImportar;
    QString errorExportar;
    QString errorCrear;
    QString errorEditar;
    QString errorPrevisualizar;
    QString errorImprimir;
    QString errorCarga;
    // The file name a type proposes; nothing: the previous choice's name.
    std::optional<QString> (*nombrePropuesto)(int tipo) = nullptr;
};

// Throws std::logic_error if it is called before a TDatosInformes exists or after the last one is
// destroyed.
TDatosInformes& DatosInformes()
{
    if (!instancia)
        throw std::logic_error("the report data module is not created");
    return *instancia;
}

// Index 0 and any index out of range both give the current printer, so the first installed printer
// is never picked through index 0. For example, with 3 printers installed, index 2 gives the third
// and index 3 gives the current printer.
QString ImpresoraDeImpresion(int indice)
{
    const QStringList instaladas = ImpresorasInstaladas();
    if (indice > 0 && indice < instaladas.size())
        return instaladas.at(indice);
    return ImpresoraActual();
}

// A zero or negative copy count prints once.
int CopiasDeImpresion(int copias)
{
    return copias < 1 ? 1 : copias;
}

TDatosInformes::TDatosInformes(QObject* parent) : QObject(parent)
{
    setObjectName(QStringLiteral("DatosInformes"));
    RxDatosSeleccion = new TkvRxMemoryData(this);
    RxDatosSeleccion->setObjectName(QStringLiteral("RxDatosSeleccion"));
    using db::FieldType;
    const struct
    {
        const char* nombre;
        FieldType tipo;
        int tamano;
    } campos[] = {{"CuentaDesde", FieldType::String, 12},
                  {"CuentaHasta", FieldType::String, 12},
                  {"FechaDesde", FieldType::DateTime, 0},
                  {"FechaHasta", FieldType::DateTime, 0},
                  {"MesDesde", FieldType::String, 15},
                  {"MesHasta", FieldType::String, 15},
                  {"Titulo", FieldType::String, 50},
                  {"Usuario", FieldType::String, 35},
                  {"EjercicioAnterior", FieldType::String, 4},
                  {"UnidadEuros", FieldType::String, 1},
                  {"UnidadMiles", FieldType::String, 1},
                  {"EjercicioActual", FieldType::String, 4},
                  {"TotalDebe", FieldType::Double, 0},
                  {"TotalHaber", FieldType::Double, 0},
                  {"SaldoDeudor", FieldType::Double, 0},
                  {"SaldoAcreedor", FieldType::Double, 0},
                  {"TipoX", FieldType::Integer, 0},
                  {"Ejercicio_0", FieldType::String, 4},
                  {"Ejercicio_1", FieldType::String, 4},
                  {"Ejercicio_2", FieldType::String, 4},
                  {"Ejercicio_3", FieldType::String, 4},
                  {"Ejercicio_4", FieldType::String, 4},
                  {"TipoBalance", FieldType::String, 20},
                  {"PaginaInicial", FieldType::Integer, 0}};
    // The string fields take their size, and the other types pass 0.
    for (const auto& c : campos)
        RxDatosSeleccion->addField(QLatin1String(c.nombre), c.tipo, c.tamano);
    dsRxDatosSeleccion = new db::DataSource(this);
    dsRxDatosSeleccion->setObjectName(QStringLiteral("dsRxDatosSeleccion"));
    // With auto-edit off, a control bound to dsRxDatosSeleccion cannot put the selection row in
    // edit mode by itself.
    dsRxDatosSeleccion->setAutoEdit(false);
    dsRxDatosSeleccion->setDataSet(RxDatosSeleccion);
    // Registered only once the fields and the source exist, so DatosInformes() never hands out a
    // half-built module.
    instancia = this;
}

// Clears the global only when it still points to this object, so destroying some other instance
// leaves the current one reachable.
TDatosInformes::~TDatosInformes()
{
    if (instancia == this)
        instancia = nullptr;
    if (RxDatosSeleccion->isActive())
        RxDatosSeleccion->close();
}

const TDatosInformes::TFamilia& TDatosInformes::Listados() const
{
    // Built once, on the first call; every later call returns the same table.
    static const TFamilia f = [] {
        TFamilia l;
        l.tabla = QStringLiteral("LISTADOS");
        l.clave = QStringLiteral("IDLISTADOS");
        l.campo = QStringLiteral("LISTADO");
        l.tituloImportar = QStringLiteral("Importar un Listado");
        l.tituloExportar = QStringLiteral("Exportar un Listado");
        l.tituloEdicion = QStringLiteral("Edición Listado");
        l.sobreescribir = QStringLiteral("El listado ya tiene una plantilla asociada,\n\r¿ desea "
                                         "sobreescribirla ?");
        l.debeSeleccionar = QStringLiteral("Debe seleccionar un tipo de Listado ...");
        l.alEditar = QStringLiteral("Error al editar el Listado ... ");
        l.alPrevisualizar = QStringLiteral("Error al previsualizar el Listado ... ");
        l.alImprimir = QStringLiteral("Error al imprimir el Listado ... ");
        l.errorImportar = QStringLiteral("Error al cargar el Listado ...");
        l.errorExportar = QStringLiteral("Error en la grabación del listado ...");
        l.errorCrear = QStringLiteral("Error en la creación del listado ...");
        l.errorEditar = QStringLiteral("Error en la edición del listado ...");
        l.errorPrevisualizar = QStringLiteral("Error en la previsualización del listado ...");
        l.errorImprimir = QStringLiteral("Error en la impresión del listado ...");
        l.errorCarga = QStringLiteral("Error en la carga del listado ...");
        // Type 0 proposes an empty name, 4000 and 4010 propose a fixed file each, and any other
        // type gives nullopt. SeleccionarFichero then proposes the file name of the family's
        // previous choice.
        l.nombrePropuesto = [](int tipo) -> std::optional<QString> {
            switch (tipo) {
            case 0:
                return QString();
            case 4000:
                return QStringLiteral("ListadoDocumentos.QR2");
            case 4010:
                return QStringLiteral("ListadoTipoDocumentos.QR2");
            default:
                return std::nullopt;
            }
        };
        return l;
    }();
    return f;
}

const TDatosInformes::TFamilia& TDatosInformes::Formularios() const
{
    static const TFamilia f = [] {
        TFamilia l;
        l.formulario = true;
        l.tabla = QStringLiteral("FORMULARIOS");
        l.clave = QStringLiteral("IDFORMULARIOS");
        l.campo = QStringLiteral("FORMULARIO");
        l.tituloImportar = QStringLiteral("Importar un Informe");
        l.tituloExportar = QStringLiteral("Exportar un Informe");
        l.tituloEdicion = QStringLiteral("Edición Formulario");
        l.sobreescribir =
            QStringLiteral("El formulario ya tiene una plantilla asociada,\n\r¿ desea "
                           "sobreescribirla ?");
        l.debeSeleccionar = QStringLiteral("Debe seleccionar un tipo de formulario ...");
        l.alEditar = QStringLiteral("Error al editar el Formulario ... ");
        l.alPrevisualizar = QStringLiteral("Error al previsualizar el Formulario ... ");
        l.alImprimir = QStringLiteral("Error al imprimir el Formulario ... ");
        l.errorImportar = QStringLiteral("Error al cargar el formulario ...");
        l.errorExportar = QStringLiteral("Error en la grabación del formulario ...");
        l.errorCrear = QStringLiteral("Error en la creación del formulario ...");
        l.errorPrevisualizar = QStringLiteral("Error en la previsualización del formulario ...");
        l.errorImprimir = QStringLiteral("Error en la impresión del formulario ...");
        l.errorCarga = QStringLiteral("Error en la carga del formulario ...");
        // Type 0 proposes an empty name, and type 50 proposes "Empresa.qr2". Any other type falls
        // back to the previous choice's file name.
        l.nombrePropuesto = [](int tipo) -> std::optional<QString> {
            switch (tipo) {
            case 0:
                return QString();
            case 50:
                return QStringLiteral("Empresa.qr2");
            default:
                return std::nullopt;
            }
        };
        return l;
    }();
    return f;
}

// Each family has its own state, so choosing a listing file doesn't change the name proposed for
// forms.
TDatosInformes::TEstado& TDatosInformes::Estado(const TFamilia& f)
{
    return f.formulario ? formularios_ : listados_;
}

TkvIBDataSet& TDatosInformes::Tabla(const TFamilia& f) const
{
    return f.formulario ? *Datos().tFormularios : *Datos().tListados;
}

// Gathers what the report engine gets: each named data set that exists as a child of the data
// module, then always RxDatosSeleccion, then the family's main data set.
TDatosInforme TDatosInformes::DatosCarga(const TFamilia& f) const
{
    TDatosInforme datos;
    for (const QString& nombre : f.formulario ? DataSetsFormularios : DataSetsListados) {
        // A name with no matching child is skipped without notice.
        if (auto* ds = Datos().findChild<db::DataSet*>(nombre))
            datos.DataSets.append({nombre, ds});
    }
    datos.DataSets.append({RxDatosSeleccion->objectName(), RxDatosSeleccion});
    datos.DataSetInforme = f.formulario ? DataSetFormulario : DataSetListado;
    // The print-listing dialog's title is for listings; printed forms keep their own.
    if (!f.formulario && RxDatosSeleccion->isActive())
        datos.Titulo = RxDatosSeleccion->fieldByName(QStringLiteral("Titulo")).asString();
    return datos;
}

// ---- preparation -------------------------------------------------------------

void TDatosInformes::AbrirDatosSeleccion()
{
    // Opens the selection data once. Later calls keep the single row and whatever values the
    // callers put in it.
    if (RxDatosSeleccion->isActive())
        return;
    RxDatosSeleccion->open();
    // The only row, holding the session's user name, is posted at once, so DatosCarga always finds
    // a browsable record.
    RxDatosSeleccion->append();
    RxDatosSeleccion->fieldByName(QStringLiteral("Usuario")).setValue(Sesion().NombreUsuario);
    RxDatosSeleccion->post();
}

void TDatosInformes::PrepararAccionListado(int tipo)
{
    AbrirDatosSeleccion();
    switch (tipo) {
    case 0:
        DataSetsListados = {QStringLiteral("tEmpresas")};
        DataSetListado = nullptr;
        break;
    case 4000:
        DataSetsListados = {QStringLiteral("tEmpresas"), QStringLiteral("qDocumentos")};
        DataSetListado = Datos().qDocumentos;
        break;
    case 4010:
        // The document-type query is refreshed only when it is closed, so an open query keeps its
        // current row.
        if (!Datos().qTiposDocumentos->isActive())
            Datos().RefrescarTiposDocumentos();
        DataSetsListados = {QStringLiteral("tEmpresas"), QStringLiteral("qTiposDocumentos")};
        DataSetListado = Datos().qTiposDocumentos;
        break;
    default:
        MensajeAviso(Listados().debeSeleccionar);
        break;
    }
}

void TDatosInformes::PrepararAccionFormulario(int tipo)
{
    // For type 0 the list is emptied, so DatosCarga then hands the engine only RxDatosSeleccion,
    // with no main data set.
    if (tipo == 0) {
        DataSetsFormularios.clear();
        DataSetFormulario = nullptr;
    } else {
        MensajeAviso(Formularios().debeSeleccionar);
    }
}

void TDatosInformes::EjecutarAccionListado(int accion, int tipo)
{
    PrepararAccionListado(tipo);
    EjecutarAccion(Listados(), accion, tipo);
}

void TDatosInformes::EjecutarAccionFormulario(int accion, int tipo)
{
    PrepararAccionFormulario(tipo);
    EjecutarAccion(Formularios(), accion, tipo);
}

// The blob is the current row's template column in the family's table. CopiarDe doesn't use it and
// reads its own row.
void TDatosInformes::EjecutarAccion(const TFamilia& f, int accion, int tipo)
{
    db::Field& blob = Tabla(f).fieldByName(f.campo);
    switch (accion) {
    case CrearDesdeFichero:
        return CrearDesdeFicheroDe(f, blob, tipo);
    case Editar:
        return EditarDe(f, blob, false, false);
    case Previsualizar:
        return PrevisualizarDe(f, blob);
    case Imprimir:
        return ImprimirDe(f, blob);
    case Importar:
        return ImportarDe(f, blob, tipo);
    case Exportar:
        return ExportarDe(f, blob, tipo);
    case CopiarDesdeOtro:
        return CopiarDe(f, tipo);
    default:
        // An action value outside the listed ones is a programming error, not a user notice.
        throw std::invalid_argument("unknown template action");
    }
}

// ---- file choice ---------------------------------------------------------------

bool TDatosInformes::SeleccionarFicheroListado(int tipo)
{
    return SeleccionarFichero(Listados(), tipo);
}

bool TDatosInformes::SeleccionarFicheroFormulario(int tipo)
{
    return SeleccionarFichero(Formularios(), tipo);
}

// The caller sets estado.importar first: it chooses the dialog's title and whether the dialog
// opens or saves.
bool TDatosInformes::SeleccionarFichero(const TFamilia& f, int tipo)
{
    TEstado& estado = Estado(f);
    // For example, for a listing of type 0 the proposal is empty, while for type 4010 it is
    // "ListadoTipoDocumentos.QR2". For any other type it is the file name, without folder, of the
    // last file chosen in that family.
    const QString propuesto = f.nombrePropuesto(tipo).value_or(files::fileName(estado.fichero));
    TDatosDialogoFichero dialogo;
    dialogo.Titulo = estado.importar ? f.tituloImportar : f.tituloExportar;
    dialogo.Filtro = QStringLiteral("Ficheros QuickReport (*.QR2 *.qr2)");
    dialogo.Nombre = propuesto;
    dialogo.Guardar = !estado.importar;
    dialogo.ExtensionPorDefecto = QStringLiteral("QR2");
    const std::optional<QString> elegido = Presentador().Fichero(dialogo);
    // A cancelled dialog stops the action: nothing is read from or written to
    // a file the user never chose.
    if (!elegido || elegido->isEmpty())
        return false;
    // Only an accepted choice replaces the stored path. EditarDe then reads from or writes to it.
    estado.fichero = *elegido;
    return true;
}

// ---- the operations --------------------------------------------------------------

void TDatosInformes::AlCargar(const TFamilia& f, const QByteArray& plantilla)
{
    // A failure here is reported with errorCarga and aborts the whole action, before the designer,
    // preview or print starts.
    Informar(f.errorCarga, true, [&] {
        // The page file is made only for printed forms, and only once an edit, preview or print
        // has set guardarFotocopia_.
        if (f.formulario && guardarFotocopia_) {
            const QString ruta = RutaFotocopiaTemporal();
            // The old file is removed first. If it exists and cannot be deleted, the step fails
            // instead of leaving stale pages.
            if (QFile::exists(ruta) && !QFile::remove(ruta))
                throw ELegajario(QStringLiteral("No se puede borrar ") + ruta);
            MotorInformes().GuardarPaginas(plantilla, DatosCarga(f), ruta);
        }
    });
}

void TDatosInformes::Disenar(const TFamilia& f, db::Field& blob, QByteArray plantilla)
{
    // For forms the pages are saved before the designer opens, so they reflect the template as it
    // was.
    AlCargar(f, plantilla);
    bool guardada = false;
    if (!MotorInformes().Disenar(plantilla, guardada, f.tituloEdicion, DatosCarga(f))) {
        MensajeAviso(f.alEditar);
        return;
    }
    // The field changes only when the designer reports a save. Closing without saving leaves the
    // row as it was, except for an import already written by EditarDe.
    if (guardada)
        blob.setValue(plantilla);
}

void TDatosInformes::EditarDe(const TFamilia& f, db::Field& blob, bool importar, bool exportar)
{
    TEstado& estado = Estado(f);
    auto editar = [&] {
        // An empty template can only be opened by importing, since the import fills it first.
        if (PlantillaVacia(blob) && !importar) {
            MensajeAviso(NoExistePlantilla);
            return;
        }
        estado.importar = importar;
        estado.exportar = exportar;
        Editable(Tabla(f));
        QByteArray plantilla = blob.asBytes();
        // The export writes the stored template before the designer opens, so later designer
        // changes are not in the file.
        if (exportar)
            Informar(f.errorExportar, true, [&] { files::saveFile(estado.fichero, plantilla); });
        if (importar) {
            // The imported template is the row's at once, so that it is kept
            // whether or not the designer saves it again.
            plantilla = LeerPlantilla(estado.fichero);
            blob.setValue(plantilla);
        }
        Disenar(f, blob, plantilla);
    };
    // Listings report every failure with errorEditar and abort. Printed forms show the error text
    // without the family's caption, and return normally unless the failure was already an EAbort.
    if (!f.formulario) {
        Informar(f.errorEditar, true, editar);
        return;
    }
    // The hourglass from the start; the designer waits for the user under the
    // plain arrow.
    const TkvCursorEspera reloj;
    // Makes AlCargar save the form's pages when the designer opens.
    guardarFotocopia_ = true;
    try {
        editar();
    } catch (const EAbort&) {
        throw;
    } catch (const std::exception& e) {
        MensajeAviso(MensajeExcepcion(e));
    }
}

void TDatosInformes::EditarListado(db::Field& blob, bool importar, bool exportar)
{
    EditarDe(Listados(), blob, importar, exportar);
}

void TDatosInformes::EditarFormulario(db::Field& blob, bool importar, bool exportar)
{
    EditarDe(Formularios(), blob, importar, exportar);
}

void TDatosInformes::ImportarDe(const TFamilia& f, db::Field& blob, int tipo)
{
    // Only printed forms add the error's own message to the import notice; listings show the fixed
    // text alone.
    Informar(f.errorImportar, f.formulario, [&] {
        TEstado& estado = Estado(f);
        // Set before SeleccionarFichero because the dialog's title and its open mode are read from
        // them.
        estado.importar = true;
        estado.exportar = false;
        if (!SeleccionarFichero(f, tipo))
            return;
        EditarDe(f, blob, true, false);
    });
}

void TDatosInformes::ImportarListado(db::Field& blob, int tipo)
{
    ImportarDe(Listados(), blob, tipo);
}

void TDatosInformes::ImportarFormulario(db::Field& blob, int tipo)
{
    ImportarDe(Formularios(), blob, tipo);
}

void TDatosInformes::ExportarDe(const TFamilia& f, db::Field& blob, int tipo)
{
    Informar(f.errorExportar, true, [&] {
        // The empty-template check comes before the dialog, so nobody is asked for a file when
        // there is nothing to write.
        if (PlantillaVacia(blob)) {
            MensajeAviso(NoExistePlantilla);
            return;
        }
        TEstado& estado = Estado(f);
        estado.exportar = true;
        estado.importar = false;
        if (!SeleccionarFichero(f, tipo))
            return;
        EditarDe(f, blob, false, true);
    });
}

void TDatosInformes::ExportarListado(db::Field& blob, int tipo)
{
    ExportarDe(Listados(), blob, tipo);
}

void TDatosInformes::ExportarFormulario(db::Field& blob, int tipo)
{
    ExportarDe(Formularios(), blob, tipo);
}

void TDatosInformes::CrearDesdeFicheroDe(const TFamilia& f, db::Field& blob, int tipo)
{
    Informar(f.errorCrear, true, [&] {
        // The row is put in edit mode before the question and the import, so the blob can take the
        // imported template.
        Editable(Tabla(f));
        // The question comes only when a template already exists. Answering no leaves the row
        // untouched.
        if (!PlantillaVacia(blob) && !ConfirmarProceso(QStringLiteral("Aviso"), f.sobreescribir))
            return;
        ImportarDe(f, blob, tipo);
    });
}

void TDatosInformes::CrearListadoDesdeFichero(db::Field& blob, int tipo)
{
    CrearDesdeFicheroDe(Listados(), blob, tipo);
}

void TDatosInformes::CrearFormularioDesdeFichero(db::Field& blob, int tipo)
{
    CrearDesdeFicheroDe(Formularios(), blob, tipo);
}

void TDatosInformes::PrevisualizarDe(const TFamilia& f, db::Field& blob)
{
    // Preview and print also save the form's pages through AlCargar.
    if (f.formulario)
        guardarFotocopia_ = true;
    Informar(f.errorPrevisualizar, true, [&] {
        if (PlantillaVacia(blob)) {
            MensajeAviso(NoExistePlantilla);
            return;
        }
        TEstado& estado = Estado(f);
        // Both flags are cleared so the state no longer says the action imports or exports.
        estado.importar = false;
        estado.exportar = false;
        const QByteArray plantilla = blob.asBytes();
        AlCargar(f, plantilla);
        if (!MotorInformes().Previsualizar(plantilla, DatosCarga(f)))
            MensajeAviso(f.alPrevisualizar);
    });
}

void TDatosInformes::PrevisualizarListado(db::Field& blob)
{
    PrevisualizarDe(Listados(), blob);
}

void TDatosInformes::PrevisualizarFormulario(db::Field& blob)
{
    PrevisualizarDe(Formularios(), blob);
}

void TDatosInformes::ImprimirDe(const TFamilia& f, db::Field& blob)
{
    if (f.formulario)
        guardarFotocopia_ = true;
    // Copies and printer are this print's only.
    const QString impresora = ImpresoraDeImpresion(IndiceImpresora);
    const int copias = CopiasDeImpresion(CopiasImpresion);
    // Both values are reset before the checks, so a refused or failed print doesn't carry its
    // printer or copies into the next one.
    CopiasImpresion = 0;
    IndiceImpresora = 0;
    Informar(f.errorImprimir, true, [&] {
        if (PlantillaVacia(blob)) {
            MensajeAviso(NoExistePlantilla);
            return;
        }
        // The permission check comes after the empty check and before the printer check, so a user
        // without rights is told about the rights, not the printer.
        if (!LeerPermisosInforme().PuedeImprimir) {
            MensajeAvisoTitulo(QStringLiteral("Aviso"),
                               QStringLiteral("No tiene permisos para imprimir el informe.\n"
                                              "Consulte con su Administrador de Ovalo3 SQL"));
            return;
        }
        // An empty name means no printer is installed and none is current. The error is reported
        // through errorImprimir with this message.
        if (impresora.isEmpty())
            throw ELegajario(QStringLiteral("No hay ninguna impresora instalada."));
        TEstado& estado = Estado(f);
        estado.importar = false;
        estado.exportar = false;
        const QByteArray plantilla = blob.asBytes();
        AlCargar(f, plantilla);
        if (!MotorInformes().Imprimir(plantilla, DatosCarga(f), impresora, copias))
            MensajeAviso(f.alImprimir);
    });
}

void TDatosInformes::ImprimirPlantillaListado(db::Field& blob)
{
    ImprimirDe(Listados(), blob);
}

void TDatosInformes::ImprimirPlantillaFormulario(db::Field& blob)
{
    ImprimirDe(Formularios(), blob);
}

void TDatosInformes::CopiarDe(const TFamilia& f, int tipo)
{
    // The chooser is a callable member. When it isn't set, copying is only a notice.
    const auto& elegir = f.formulario ? ElegirOtroFormulario : ElegirOtroListado;
    if (!elegir) {
        MensajeAviso(QStringLiteral("La copia desde otra plantilla no está disponible."));
        return;
    }
    TkvIBDataSet& tabla = Tabla(f);
    const db::Field& clave = tabla.fieldByName(f.clave);
    // A row with no key passes 0 to the chooser as its current template.
    const int actual = clave.isNull() ? 0 : clave.asInteger();
    const int id = elegir(tipo, actual);
    // A chooser result of 0 means nothing was chosen, and the row stays as it was.
    if (id == 0)
        return;
    db::Field& blob = tabla.fieldByName(f.campo);
    if (!PlantillaVacia(blob) &&
        !ConfirmarProceso(QStringLiteral("Aviso"),
                          QStringLiteral("¿ Sobreescribir la plantilla actual ?")))
        return;
    // Reads the chosen row's template straight from the database, with the id bound to :ParId. The
    // table and column names come from the family's fixed table.
    const QVariant leida = db::value(
        DatosSesion().BaseDatos,
        QStringLiteral("SELECT %1 FROM %2 WHERE %3 = :ParId").arg(f.campo, f.tabla, f.clave),
        {{QStringLiteral("ParId"), id}});
    Editable(tabla);
    // A null column becomes an empty byte array, so the copied row ends up with an empty template.
    blob.setValue(leida.isNull() ? QVariant(QByteArray()) : leida);
    // Unlike the designer's save, the copy is posted at once.
    tabla.post();
}

void TDatosInformes::CopiarDesdeOtroListado(int tipo)
{
    CopiarDe(Listados(), tipo);
}

void TDatosInformes::CopiarDesdeOtroFormulario(int tipo)
{
    CopiarDe(Formularios(), tipo);
}
