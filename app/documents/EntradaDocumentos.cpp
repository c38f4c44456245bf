#include "EntradaDocumentos.h"

#include "ConfirmacionAutomatica.h"
#include "MantenimientoDocumentos.h"
#include "ReglasNavegador.h"

#include "EntradaDocumentosReglas.h"
#include "GrabacionDocumento.h"
#include "data/ModuloDatos.h"
#include "data/ReglasArchivo.h"
#include "messages/Excepciones.h"
#include "messages/Guardia.h"
#include "messages/Mensajes.h"
#include "scanning/EscanearDocumento.h"
#include "startup/ModuloSesion.h"
#include "startup/ValoresSesion.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QKeyEvent>
#include <QLabel>
#include <QPalette>
#include <QPdfDocument>
#include <QPdfView>
#include <QScopeGuard>
#include <QScreen>
#include <QTimer>
#include <core/Error.h>
#include <db/RecordChangedError.h>
#include <db/StatementHelpers.h>
#include <files/PathRules.h>
#include <kvBoton.h>
#include <kvDBCheckBox.h>
#include <kvDBComboBox.h>
#include <kvDBEdit.h>
#include <kvRxMemoryData.h>

namespace {

QString F(const char* nombre)
{
    return QLatin1String(nombre);
}

const QString kAviso = QStringLiteral("\t\nAviso");
const QString kTituloDialogo = QStringLiteral("Indicar Ruta del Documento a enlazar en la ficha");
const QString kFiltroDialogo =
    QStringLiteral("Todos los fichero (*.*);;Adobe Acrobat (*.pdf);;Documentos Word (*.doc "
                   "*.docx);;Documentos Excel (*.xls);;Documentos de Texto (*.txt);;Windows "
                   "Bitmap (*.bmp);;JPEG Imagen (*.jpg);;GIF Imagen (*.gif);;PNG Image (*.png)");
const QString kVariosDocumentos = QStringLiteral("Varios Documentos");

// What every file of a several-files entry shares with the record the sheet
// was opened for.
const char* const kCamposCompartidos[] = {"ID_LINEATIPODOCUMENTO",
                                          "ID_DOCUMENTO_O3",
                                          "ID_EMPRESAADMINISTRADOR",
                                          "PLATAFORMAWEB_VISIBLESN",
                                          "TITULO_FICHERO",
                                          "OBSERVACIONES",
                                          "ORIGEN_DOCUMENTO",
                                          "NUMERO_DOCUMENTO",
                                          "CUENTA",
                                          "NOMBRECUENTA",
                                          "NIF",
                                          "TELEFONO",
                                          "FAX",
                                          "PALABRAS_CLAVE",
                                          "CODIGOTIPODOCUMENTO",
                                          "NOMBRETIPODOCUMENTO",
                                          "PROGRAMAORIGEN",
                                          "NUMEROASIENTO",
                                          "FECHA_DOCUMENTO"};

db::Database& BaseModulo()
{
    return DatosSesion().BaseDatos;
}

db::Database& BaseLlamante()
{
    return DatosSesion().BaseDatos_OR3;
}

// The browser's tree read again after a filing found its folder line changed,
// on the line's node while it exists. Queued: the insert or edit that showed
// the sheet is still under way, and the browser's refresh reopens its record.
// The start-up context (source document, start mode) is kept: this is no
// folder picked by hand.
void LeerCarpetasDeNuevo(TDatos& datos)
{
    TFormMantenimientoDocumentos* encontrado = nullptr;
    for (QWidget* ventana : QApplication::allWidgets())
        if ((encontrado = qobject_cast<TFormMantenimientoDocumentos*>(ventana)))
            break;
    if (!encontrado)
        return;
    QPointer<TFormMantenimientoDocumentos> navegador(encontrado);
    QTimer::singleShot(0, navegador, [navegador, &datos] {
        Proteger([&] {
            if (!navegador)
                return;
            const int linea = datos.CarpetaActual.IdLineaActual;
            navegador->CargarArbolTiposDocumentos();
            const int nodo = linea > 0 ? NodoDeLinea(BaseModulo(), navegador->Arbol(), linea) : -1;
            navegador->SeleccionarNodo(nodo);
            navegador->RefrescarCarpetaSeleccionada();
            const QString direccion =
                ElegirCaminoDeNodo(datos.CarpetaActual, navegador->Arbol(), nodo);
            navegador->LabelDireccion->setText(direccion);
            navegador->LabelDireccion->setToolTip(direccion);
        });
    });
}

} // namespace

// ---- memo ------------------------------------------------------------------

TMemoDocumento::TMemoDocumento(QWidget* parent) : QPlainTextEdit(parent)
{
    // Tab walks the sheet as in every other field; it is never text here.
    setTabChangesFocus(true);
    enlace_.updateData = [this](db::Field& campo) { campo.setText(toPlainText()); };
    connect(this, &QPlainTextEdit::textChanged, this, &TMemoDocumento::alCambiar);
}

void TMemoDocumento::MostrarCampo()
{
    db::Field* campo = enlace_.field();
    const QString texto = campo && enlace_.isActive() ? campo->asString() : QString();
    if (texto != toPlainText()) {
        cargando_ = true;
        setPlainText(texto);
        cargando_ = false;
    }
}

void TMemoDocumento::alCambiar()
{
    if (cargando_ || !Enlazada())
        return;
    if (!PonerEnEdicion()) {
        Cargar();
        return;
    }
    enlace_.setModified();
}

void TMemoDocumento::resaltar(bool on)
{
    if (!etiqueta_)
        return;
    QPalette paleta = etiqueta_->palette();
    paleta.setColor(QPalette::WindowText,
                    on ? QColor(Qt::red) : palette().color(QPalette::WindowText));
    etiqueta_->setPalette(paleta);
    QFont fuente = etiqueta_->font();
    fuente.setBold(on);
    etiqueta_->setFont(fuente);
}

void TMemoDocumento::focusInEvent(QFocusEvent* evento)
{
    resaltar(true);
    QPlainTextEdit::focusInEvent(evento);
}

void TMemoDocumento::focusOutEvent(QFocusEvent* evento)
{
    resaltar(false);
    if (enlace_.isModified())
        Proteger([this] { enlace_.updateRecord(); });
    QPlainTextEdit::focusOutEvent(evento);
}

// ---- the sheet -------------------------------------------------------------

TFormEntradaDocumentos::TFormEntradaDocumentos(TDatos& datos, QWidget* parent)
    : QDialog(parent), datos_(datos)
{
    setWindowTitle(QStringLiteral("  Alta de Documentos"));
    setObjectName(QStringLiteral("FormEntradaDocumentos"));
    rxVariosFicheros = new TkvRxMemoryData(this);
    rxVariosFicheros->setObjectName(QStringLiteral("rxVariosFicheros"));
    rxVariosFicheros->addField(F("NOMBRE_FICHERO"), db::FieldType::String, 100).setRequired(true);
    rxVariosFicheros->addField(F("TIPO_FICHERO"), db::FieldType::String, 2).setRequired(true);
    rxVariosFicheros->addField(F("RUTAFICHERO_ORIGINAL"), db::FieldType::String, 200);
    rxVariosFicheros->addField(F("RUTAFICHERO_SERVIDOR"), db::FieldType::String, 200);
    rxVariosFicheros->open();
    CrearControles();
    EnlazarCampos();
    ConectarAcciones();
}

// The PDF reader goes first: it must not outlive the document it shows.
TFormEntradaDocumentos::~TFormEntradaDocumentos()
{
    delete AcroPDFImagenFichero;
    AcroPDFImagenFichero = nullptr;
}

db::DataSet& TFormEntradaDocumentos::Documento() const
{
    return *datos_.tDocumentos;
}

db::Field& TFormEntradaDocumentos::Campo(const char* nombre) const
{
    return Documento().fieldByName(F(nombre));
}

void TFormEntradaDocumentos::Preparar(const QString& textoDireccion)
{
    Image1->setVisible(true);
    AcroPDFImagenFichero->setVisible(false);
    LabelDireccion->setText(textoDireccion);
    const TValoresSesion& s = Sesion();
    if (s.ProgramaOrigen == QLatin1String("R")) {
        ComboBoxEmpresa->setVisible(false);
        LabelEmpresa->setVisible(false);
        kvDBCheckBoxPlataformaWeb->setVisible(false);
    }
    IdDocumento = Campo("IDDOCUMENTOS").asInteger();
    Sesion().IdDocumentoInsertado = IdDocumento;
    rutaArchivadaAlAbrir_ = Campo("RUTAFICHERO_SERVIDOR").asString();
    AsignarGrupoEmpresas();
    kvDBEditTitulo->setFocus();
    MostrarIconoTipo();
    if (s.EsProgramaComercial())
        LlenarEmpresas();
    ColorearOrigen();
}

void TFormEntradaDocumentos::LlenarEmpresas()
{
    ComboBoxEmpresa->clear();
    ComboBoxEmpresa->addItem(QString(), 0);
    const QList<QVariantList> filas = db::rows(
        BaseLlamante(), QStringLiteral("SELECT IDEMPRESAS, NOMBRE FROM EMPRESAS ORDER BY NOMBRE"));
    for (const QVariantList& fila : filas)
        ComboBoxEmpresa->addItem(fila.value(1).toString(), fila.value(0));
    const int idEmpresa = Campo("ID_EMPRESA").asInteger();
    QString nombre;
    if (idEmpresa != 0)
        nombre = db::value(BaseLlamante(),
                           QStringLiteral("SELECT NOMBRE FROM EMPRESAS WHERE IDEMPRESAS = :ParId"),
                           {{QStringLiteral("ParId"), idEmpresa}})
                     .toString();
    ComboBoxEmpresa->setCurrentText(nombre);
}

QVariant TFormEntradaDocumentos::EmpresaDelRegistro() const
{
    const QString texto = ComboBoxEmpresa->currentText();
    if (texto.isEmpty())
        return {};
    const QVariant id = db::value(
        BaseLlamante(), QStringLiteral("SELECT IDEMPRESAS FROM EMPRESAS WHERE NOMBRE = :ParNombre"),
        {{QStringLiteral("ParNombre"), texto}});
    return id.isNull() ? QVariant(0) : QVariant(id.toInt());
}

void TFormEntradaDocumentos::ColorearOrigen()
{
    const QString nombre = kvDBComboBoxOrigen->currentText();
    LabelTipoDocumentoOrigen->setText(nombre);
    QPalette paleta = LabelTipoDocumentoOrigen->palette();
    paleta.setColor(QPalette::WindowText, ColorOrigen(nombre));
    LabelTipoDocumentoOrigen->setPalette(paleta);
}

QString TFormEntradaDocumentos::RutaArchivoDe(const QString& nombre) const
{
    const TCarpetaActual& c = datos_.CarpetaActual;
    // The search page, or a type or container click, names no folder line: a
    // record that has its path keeps its folder and only changes its name.
    if (!ContextoCompleto(c)) {
        const QString actual =
            datos_.tDocumentos->fieldByName(F("RUTAFICHERO_SERVIDOR")).asString();
        const QString viejo = QuitarRuta(actual);
        if (!viejo.isEmpty())
            return actual.left(actual.size() - viejo.size()) + nombre;
    }
    return RutaArchivo(c.RutaCompartidaActual, Sesion().EsProgramaComercial(),
                       Sesion().NombreCarpetaEmpresa, c.NombreTipoActual,
                       c.CarpetaContenedoraActual, c.SubcarpetaActual, nombre);
}

// A path built from the folder context names the line as the tree last read
// it; another clerk may have deleted the line or changed its folder since.
// Every new record, and every copy into the archive, goes only into the line
// as it is stored now. An edit whose path keeps the record's own folder (no
// complete context) has no tree folder to compare.
void TFormEntradaDocumentos::ComprobarCarpetaDeArchivo(bool alta, bool bloquear)
{
    const TCarpetaActual& c = datos_.CarpetaActual;
    const bool desdeContexto = alta ? c.IdLineaActual > 0 : ContextoCompleto(c);
    if (!desdeContexto)
        return;
    db::Database& base = BaseModulo();
    if (bloquear ? BloquearLineaComoSeLeyo(base, c) : LineaComoSeLeyo(base, c))
        return;
    carpetaCambiada_ = true;
    throw ELegajario(TextoCarpetaDesaparecida(c));
}

// The check again inside the new record's own post, once the filing holds the
// numbering lock that every filing takes first: the line and its type stay
// locked until the insert is committed, so the folder cannot go between the
// check and the commit, and two filings never wait for each other here (the
// numbering lock orders them already).
void TFormEntradaDocumentos::GrabarEnLineaBloqueada(const std::function<void()>& grabar)
{
    db::DataSet& ds = Documento();
    const db::DataSet::Handler previo = ds.beforePost;
    ds.beforePost = [this, previo](db::DataSet& registro) {
        if (previo)
            previo(registro);
        if (registro.state() == db::DataSetState::Insert)
            ComprobarCarpetaDeArchivo(true, true);
    };
    auto restaurar = qScopeGuard([&ds, previo] { ds.beforePost = previo; });
    grabar();
}

// ---- choosing the file -----------------------------------------------------

void TFormEntradaDocumentos::ComprobarAntesDeElegir(int varios)
{
    LabelTituloFichero->setText(varios ? QStringLiteral("Titulo de los Documentos")
                                       : QStringLiteral("Titulo del Documento"));
    ModoVariosFicheros = varios;
    // What is typed in the title counts even before the editor is left.
    if (Documento().isEditing())
        Q_EMIT datos_.dsDocumentos->updateRecordRequested();
    if (Campo("TITULO_FICHERO").asString().isEmpty()) {
        MensajeAviso(QStringLiteral("\t\nPara buscar el fichero debe indicar el Título del "
                                    "Fichero."));
        throw EAbort();
    }
    if (!Documento().isEditing()) {
        MensajeAviso(QStringLiteral(
            "\t\n\t\nLa ficha del documento no se encuentra en modo de Edición o Insercción, "
            "entre en la ficha Modificando o Insertando una nueva para poder realizar el "
            "escaneo de un documento."));
        throw EAbort();
    }
}

void TFormEntradaDocumentos::SeleccionarUnFichero()
{
    ComprobarAntesDeElegir(0);
    TDatosDialogoFichero dialogo;
    dialogo.Titulo = kTituloDialogo;
    dialogo.Filtro = kFiltroDialogo;
    const QString servidor = Campo("RUTAFICHERO_SERVIDOR").asString();
    const QString original = Campo("RUTAFICHERO_ORIGINAL").asString();
    const QString inicio = !servidor.isEmpty() ? servidor : original;
    if (!inicio.isEmpty())
        dialogo.Carpeta = QFileInfo(files::toNative(inicio)).absolutePath();
    const std::optional<QString> ruta = Presentador().Fichero(dialogo);
    if (!ruta)
        return;
    const QString nombre = QuitarRuta(*ruta);
    ComprobarNombreFichero(nombre);
    const QString archivo = RutaArchivoDe(nombre);
    const TTipoElegido tipo = TipoPorExtension(archivo);
    Campo("RUTAFICHERO_ORIGINAL").setValue(*ruta);
    Campo("NOMBRE_FICHERO").setValue(nombre);
    Campo("RUTAFICHERO_SERVIDOR").setValue(archivo);
    Campo("TIPO_FICHERO").setValue(tipo.letra);
    datos_.RutaFicheroActual = archivo;
    ficheroElegido_ = true;
    MostrarIconoTipo();
}

void TFormEntradaDocumentos::SeleccionarVariosFicheros()
{
    ComprobarAntesDeElegir(1);
    TDatosDialogoFichero dialogo;
    dialogo.Titulo = kTituloDialogo;
    dialogo.Filtro = kFiltroDialogo;
    const std::optional<QStringList> rutas = Presentador().Ficheros(dialogo);
    if (!rutas || rutas->isEmpty())
        return;
    // Every name is checked before the list changes.
    QStringList archivos;
    for (const QString& ruta : *rutas) {
        ComprobarNombreFichero(QuitarRuta(ruta));
        archivos << RutaArchivoDe(QuitarRuta(ruta));
    }
    rxVariosFicheros->emptyTable();
    for (qsizetype i = 0; i < rutas->size(); ++i) {
        rxVariosFicheros->append();
        rxVariosFicheros->fieldByName(F("RUTAFICHERO_ORIGINAL")).setValue(rutas->at(i));
        rxVariosFicheros->fieldByName(F("NOMBRE_FICHERO")).setValue(QuitarRuta(rutas->at(i)));
        rxVariosFicheros->fieldByName(F("RUTAFICHERO_SERVIDOR")).setValue(archivos[i]);
        rxVariosFicheros->fieldByName(F("TIPO_FICHERO"))
            .setValue(TipoPorExtension(archivos[i]).letra);
        rxVariosFicheros->post();
        datos_.RutaFicheroActual = archivos[i];
    }
    Campo("NOMBRE_FICHERO").setValue(kVariosDocumentos);
    Campo("RUTAFICHERO_ORIGINAL").setValue(kVariosDocumentos);
    Campo("RUTAFICHERO_SERVIDOR").setValue(kVariosDocumentos);
    ficheroElegido_ = true;
}

void TFormEntradaDocumentos::SalirNombreFichero()
{
    if (!Documento().isEditing() || ModoVariosFicheros)
        return;
    const QString nombre = kvDBEditNombreFichero->text();
    ComprobarNombreFichero(nombre);
    const QString archivo = RutaArchivoDe(nombre);
    Campo("NOMBRE_FICHERO").setValue(nombre);
    Campo("RUTAFICHERO_SERVIDOR").setValue(archivo);
    datos_.RutaFicheroActual = archivo;
}

// ---- scanning --------------------------------------------------------------

void TFormEntradaDocumentos::Escanear()
{
    TFormEscanearDocumento ventana(this);
    ventana.exec();
    if (ventana.Adquirido())
        RecibirEscaneo(ventana.FormatoSeleccionado(), ventana.Titulo(), ventana.Nombre());
}

void TFormEntradaDocumentos::RecibirEscaneo(int formato, const QString& titulo,
                                            const QString& nombreEscaneo)
{
    const QString extension = TFormEscanearDocumento::Extension(formato);
    const QString escaneo = TFormEscanearDocumento::RutaFichero(formato);
    QString nombre = nombreEscaneo;
    const bool existe = QFileInfo(escaneo).isFile();
    if (existe && nombre.right(4).toLower() != extension)
        nombre += extension;
    // Refused before anything of the record changes.
    ComprobarNombreFichero(nombre);
    const QString archivo = RutaArchivoDe(nombre);
    if (existe)
        ComprobarCarpetaDeArchivo(Documento().state() == db::DataSetState::Insert);
    if (!Documento().isEditing()) {
        datos_.EdicionInterna = true;
        auto fin = qScopeGuard([this] { datos_.EdicionInterna = false; });
        Documento().edit();
    }
    Campo("TITULO_FICHERO").setValue(titulo);
    Campo("NOMBRE_FICHERO").setValue(nombre);
    Campo("TIPO_FICHERO")
        .setValue(extension == QLatin1String(".pdf") ? QStringLiteral("P") : QStringLiteral("I"));
    MostrarIconoTipo();
    if (!existe)
        return;
    // The copy keeps this as the record's path should the filing take it back.
    Campo("RUTAFICHERO_SERVIDOR").setValue(archivo);
    datos_.CopiarFicheroServidor(escaneo, archivo);
    datos_.RutaFicheroActual = Campo("RUTAFICHERO_SERVIDOR").asString();
    // The scan is in the archive already: the original path names it, so a
    // later copy of the post finds the same page.
    Campo("RUTAFICHERO_ORIGINAL").setValue(escaneo);
    ficheroElegido_ = false;
    rutaArchivadaAlAbrir_ = datos_.RutaFicheroActual;
    if (extension == QLatin1String(".pdf"))
        MostrarPdf(escaneo);
    else
        MostrarImagen(escaneo);
}

void TFormEntradaDocumentos::MostrarImagen(const QString& ruta)
{
    QImageReader lector(ruta);
    const QImage imagen = lector.read();
    AcroPDFImagenFichero->setVisible(false);
    Image1->setVisible(true);
    if (!imagen.isNull())
        Image1->setPixmap(QPixmap::fromImage(imagen));
}

void TFormEntradaDocumentos::MostrarPdf(const QString& ruta)
{
    Image1->setVisible(false);
    // The reader takes the page now: the scratch file is rewritten by the
    // next scan.
    documentoPdf_->close();
    documentoPdf_->load(ruta);
    AcroPDFImagenFichero->setVisible(true);
}

// ---- confirmation ----------------------------------------------------------

void TFormEntradaDocumentos::Confirmar()
{
    // What is typed counts even before its editor is left.
    if (Documento().isEditing()) {
        Q_EMIT datos_.dsDocumentos->updateRecordRequested();
        if (kvDBEditNombreFichero->text() != Campo("NOMBRE_FICHERO").asString())
            SalirNombreFichero();
    }
    if (Sesion().ModoAutomatico)
        ConfirmarAutomatico();
    else if (ModoVariosFicheros)
        ConfirmarVariosFicheros();
    else
        ConfirmarUnFichero();
}

// Unseen: nobody could answer a question or see a progress window.
void TFormEntradaDocumentos::ConfirmarAutomatico()
{
    db::DataSet& ds = Documento();
    if (!ds.isEditing())
        return;
    EraAlta = ds.state() == db::DataSetState::Insert;
    kvBotonConfirmar->setEnabled(false);
    if (EraAlta) {
        ComprobarCarpetaDeArchivo(true);
        // "DN", then the post button: the copy under the plain name or the
        // first free "_n", the post; the caller's database is left alone.
        GrabarEnLineaBloqueada([this] { ConfirmarAltaAutomatica(datos_); });
    } else {
        datos_.RegistrarHistorico(Campo("IDDOCUMENTOS").asInteger(), 0,
                                  TOperacionHistorico::FichaModificada);
    }
    MostrarIconoTipo();
}

void TFormEntradaDocumentos::ConfirmarUnFichero()
{
    if (!MensajeAvisoError(kAviso, QStringLiteral("¿ Deseas Confirmar el Documento ?"), 1)) {
        NoConfirmar();
        return;
    }
    db::DataSet& ds = Documento();
    const bool editando = ds.isEditing();
    if (editando) {
        const QString nombre = Campo("NOMBRE_FICHERO").asString();
        if (!nombre.isEmpty())
            ComprobarNombreFichero(nombre);
        Campo("ID_EMPRESA").setValue(EmpresaDelRegistro());
    }
    EraAlta = ds.state() == db::DataSetState::Insert;
    if (EraAlta)
        ComprobarCarpetaDeArchivo(true);
    kvBotonConfirmar->setEnabled(false);
    // A failed post leaves the sheet open for another try.
    auto reactivar = qScopeGuard([this] { kvBotonConfirmar->setEnabled(true); });
    // "DN" stands or falls with the new record's post; "FM" is written once
    // the edit is stored, so a failed edit leaves no trace of a change.
    if (EraAlta)
        datos_.RegistrarHistorico(IdDocumento, 0, TOperacionHistorico::DocumentoNuevo);
    MostrarIconoTipo();
    const QString tipo = Campo("TIPO_FICHERO").asString();
    const QString nombre = Campo("NOMBRE_FICHERO").asString();
    if (editando) {
        if (!EraAlta)
            ArchivarFicheroDeLaEdicion();
        GrabarEnLineaBloqueada([this] { GrabarFicha(); });
        // The post button may report its failure itself and leave the record
        // as it was: then nothing is filed, and nothing may refer to it.
        if (ds.isEditing())
            return;
    }
    if (!EraAlta)
        datos_.RegistrarHistorico(IdDocumento, 0, TOperacionHistorico::FichaModificada);
    reactivar.dismiss();
    if (Sesion().ModoInicio == 2 && EraAlta)
        AsociarPorNombre(nombre, tipo);
    done(QDialog::Accepted);
}

// Another user changed or deleted the row since the sheet read it: nothing
// is stored, and the sheet stays open with what the clerk typed.
void TFormEntradaDocumentos::GrabarFicha()
{
    try {
        PulsarGrabar();
    } catch (const db::RecordChangedError&) {
        registroAjeno_ = true;
        throw;
    }
}

void TFormEntradaDocumentos::NoConfirmar()
{
    db::DataSet& ds = Documento();
    if (ds.state() == db::DataSetState::Edit) {
        // The history does not record a sheet that shows what is no longer stored.
        if (!registroAjeno_)
            datos_.RegistrarHistorico(IdDocumento, 0, TOperacionHistorico::FichaConsultada);
        ds.cancel();
    }
    Sesion().AsociandoDocumento = false;
    done(QDialog::Rejected);
}

// An edit that names another file gets it into the archive before the post:
// the file picked on the sheet, or, for a name only typed, the file the
// record named when the sheet opened, copied under the new name.
void TFormEntradaDocumentos::ArchivarFicheroDeLaEdicion()
{
    const QString servidor = Campo("RUTAFICHERO_SERVIDOR").asString();
    if (ficheroElegido_) {
        ComprobarCarpetaDeArchivo(false);
        datos_.CopiarFicheroServidor(Campo("RUTAFICHERO_ORIGINAL").asString(), servidor);
        return;
    }
    if (servidor == rutaArchivadaAlAbrir_ ||
        !QFileInfo(files::toNative(rutaArchivadaAlAbrir_)).isFile())
        return;
    ComprobarCarpetaDeArchivo(false);
    datos_.CopiarFicheroServidor(rutaArchivadaAlAbrir_, servidor);
}

// The browser's post button; without a browser, what it does for the record:
// the archive copy of a new document, then the post.
void TFormEntradaDocumentos::PulsarGrabar()
{
    if (datos_.PulsarGrabarDocumento) {
        datos_.PulsarGrabarDocumento();
        return;
    }
    db::DataSet& ds = Documento();
    if (ds.state() == db::DataSetState::Insert)
        datos_.CopiarFicheroServidor(Campo("RUTAFICHERO_ORIGINAL").asString(),
                                     Campo("RUTAFICHERO_SERVIDOR").asString());
    ds.post();
}

// A companion is looked for only once the document is stored; whatever goes
// wrong here leaves the filing as it is.
void TFormEntradaDocumentos::AsociarPorNombre(const QString& nombreFichero, const QString& tipo)
{
    try {
        db::Database& base = BaseModulo();
        const std::optional<TDocumentoAsociable> nuevo = LeerDocumentoAsociable(base, IdDocumento);
        if (!nuevo)
            return;
        const std::optional<int> encontrado =
            BuscarDocumentoAsociable(base, NombreAsociable(nombreFichero, tipo), *nuevo);
        if (!encontrado)
            return;
        const QVariantMap pareja{{QStringLiteral("ID_DOCUMENTO"), *encontrado},
                                 {QStringLiteral("ID_DOCUMENTOASOCIADO"), IdDocumento}};
        const int total =
            db::value(base,
                      QStringLiteral("SELECT COUNT(*) AS TOTAL FROM DOCUMENTOSASOCIADOS WHERE "
                                     "(ID_DOCUMENTO =:ID_DOCUMENTO) AND "
                                     "(ID_DOCUMENTOASOCIADO=:ID_DOCUMENTOASOCIADO)"),
                      pareja)
                .toInt();
        if (total != 0)
            return;
        // Both ends stay until the pair is committed, or nothing is linked;
        // the commit frees the locks either way.
        const bool ambos =
            BloquearDocumento(base, *encontrado) && BloquearDocumento(base, IdDocumento);
        if (ambos)
            db::execute(base,
                        QStringLiteral("INSERT INTO DOCUMENTOSASOCIADOS (ID_DOCUMENTO, "
                                       "ID_DOCUMENTOASOCIADO) VALUES (:ID_DOCUMENTO, "
                                       ":ID_DOCUMENTOASOCIADO)"),
                        pareja);
        base.transaction().commitRetaining();
        if (ambos)
            datos_.RegistrarHistorico(*encontrado, IdDocumento,
                                      TOperacionHistorico::DocumentoAsociado);
    } catch (const std::exception& e) {
        qWarning("No se ha asociado el documento: %s", e.what());
    }
}

void TFormEntradaDocumentos::ConfirmarVariosFicheros()
{
    if (!MensajeAvisoError(kAviso, QStringLiteral("¿ Deseas Confirmar los Documentos ?"), 1))
        return;
    if (rxVariosFicheros->recordCount() == 0)
        throw ELegajario(QStringLiteral("\t\nNo se ha seleccionado ningún documento."));
    for (rxVariosFicheros->first(); !rxVariosFicheros->eof(); rxVariosFicheros->next())
        ComprobarNombreFichero(rxVariosFicheros->fieldByName(F("NOMBRE_FICHERO")).asString());
    QVariant empresa = EmpresaDelRegistro();
    if (empresa.toInt() == 0)
        empresa = QVariant();
    datos_.AltaSinDialogo = true;
    auto fin = qScopeGuard([this] { datos_.AltaSinDialogo = false; });
    db::DataSet& ds = Documento();
    // Taken from the record the sheet was opened for; a second confirmation
    // after a failure finds it filed or cancelled and files the rest alike.
    if (ds.isEditing()) {
        compartidos_.clear();
        for (const char* nombre : kCamposCompartidos)
            compartidos_ << Campo(nombre).value();
    }
    kvBotonConfirmar->setEnabled(false);
    QStringList nombres;
    for (rxVariosFicheros->first(); !rxVariosFicheros->eof(); rxVariosFicheros->next())
        nombres << rxVariosFicheros->fieldByName(F("NOMBRE_FICHERO")).asString();
    const TValoresSesion& s = Sesion();
    SeguirAltaEnPantalla(
        !SentenciaMarcaVariosFicheros(s.EsProgramaComercial(), s.IdDocumentoOrigenInicial,
                                      s.CodigoOrigenDocumentoInicial, s.ModoInicioDocumentos)
             .isEmpty(),
        nombres);
    QStringList archivados;
    QString motivo;
    // The list keeps the files still to be filed: the one at its head next.
    while (rxVariosFicheros->recordCount() > 0) {
        rxVariosFicheros->first();
        const QString nombre = rxVariosFicheros->fieldByName(F("NOMBRE_FICHERO")).asString();
        try {
            ArchivarFicheroDeVarios(empresa);
        } catch (const std::exception& e) {
            // This file leaves nothing behind unless its commit was answered;
            // the ones filed stay filed.
            if (FicheroDeVariosComprometido()) {
                archivados << nombre;
                AnotarFicheroDeVariosArchivado();
                rxVariosFicheros->remove();
            }
            if (ds.isEditing())
                ds.cancel();
            const auto* error = dynamic_cast<const core::Error*>(&e);
            motivo = error ? error->message() : QString::fromUtf8(e.what());
            break;
        }
        archivados << nombre;
        AnotarFicheroDeVariosArchivado();
        rxVariosFicheros->remove();
    }
    // A source document with any of its files filed is marked at once, and
    // only once.
    if (!archivados.isEmpty()) {
        MarcarTrasArchivar([this] { MarcarDocumentoOrigen(); });
        Sesion().IdDocumentoOrigenInicial = 0;
        Sesion().CodigoOrigenDocumentoInicial.clear();
    }
    // A lost connection names the files filed and not filed after the
    // server's window, as the program ends.
    if (!motivo.isEmpty() && FinPorConexionPerdida())
        return;
    if (!motivo.isEmpty()) {
        AvisarFicherosPendientes(archivados, motivo);
        kvBotonConfirmar->setEnabled(true);
        return;
    }
    done(QDialog::Accepted);
}

// One file of a several-files entry: its own record (the first one the
// sheet's), its archive copy, the post and its "DN".
void TFormEntradaDocumentos::ArchivarFicheroDeVarios(const QVariant& empresa)
{
    db::DataSet& ds = Documento();
    ComprobarCarpetaDeArchivo(ds.state() != db::DataSetState::Edit);
    if (!ds.isEditing())
        ds.insert();
    for (qsizetype i = 0; i < compartidos_.size(); ++i)
        Campo(kCamposCompartidos[i]).setValue(compartidos_[i]);
    for (const char* nombre :
         {"NOMBRE_FICHERO", "RUTAFICHERO_ORIGINAL", "RUTAFICHERO_SERVIDOR", "TIPO_FICHERO"})
        Campo(nombre).setValue(rxVariosFicheros->fieldByName(F(nombre)).value());
    Campo("ID_EMPRESA").setValue(empresa);
    datos_.RutaFicheroActual = Campo("RUTAFICHERO_SERVIDOR").asString();
    datos_.CopiarFicheroServidor(Campo("RUTAFICHERO_ORIGINAL").asString(),
                                 Campo("RUTAFICHERO_SERVIDOR").asString());
    const int id = Campo("IDDOCUMENTOS").asInteger();
    GrabarEnLineaBloqueada([&ds] { ds.post(); });
    datos_.RutaFicheroActual = Campo("RUTAFICHERO_SERVIDOR").asString();
    datos_.RegistrarHistorico(id, 0, TOperacionHistorico::DocumentoNuevo);
}

void TFormEntradaDocumentos::AvisarFicherosPendientes(const QStringList& archivados,
                                                      const QString& motivo)
{
    QStringList pendientes;
    for (rxVariosFicheros->first(); !rxVariosFicheros->eof(); rxVariosFicheros->next())
        pendientes << rxVariosFicheros->fieldByName(F("NOMBRE_FICHERO")).asString();
    rxVariosFicheros->first();
    auto lista = [](const QStringList& nombres) {
        return nombres.isEmpty() ? QStringLiteral("\t(ninguno)\n")
                                 : QStringLiteral("\t") + nombres.join(QStringLiteral("\n\t")) +
                                       QLatin1Char('\n');
    };
    MensajeAviso(QStringLiteral("\t\nDocumentos archivados:\n") + lista(archivados) +
                 QStringLiteral("\nDocumentos no archivados:\n") + lista(pendientes) +
                 QStringLiteral("\nMotivo: ") + motivo);
}

void TFormEntradaDocumentos::MarcarDocumentoOrigen()
{
    const TValoresSesion& s = Sesion();
    const QString sentencia =
        SentenciaMarcaVariosFicheros(s.EsProgramaComercial(), s.IdDocumentoOrigenInicial,
                                     s.CodigoOrigenDocumentoInicial, s.ModoInicioDocumentos);
    if (sentencia.isEmpty())
        return;
    db::execute(BaseLlamante(), sentencia);
    BaseLlamante().transaction().commitRetaining();
}

// ---- closing ---------------------------------------------------------------

void TFormEntradaDocumentos::Cerrar()
{
    if (!MensajeAvisoError(kAviso, QStringLiteral("¿ Deseas Salir sin Grabar ?"), 1))
        return;
    if (Documento().isEditing())
        Documento().cancel();
    done(QDialog::Rejected);
}

// The title bar's close and Escape ask as the close button does: a record
// is never left half entered behind a closed sheet.
void TFormEntradaDocumentos::closeEvent(QCloseEvent* evento)
{
    evento->ignore();
    Proteger([this] { Cerrar(); });
}

void TFormEntradaDocumentos::keyPressEvent(QKeyEvent* evento)
{
    if (evento->key() == Qt::Key_Escape) {
        Proteger([this] { Cerrar(); });
        return;
    }
    QDialog::keyPressEvent(evento);
}

void TFormEntradaDocumentos::AlCerrar()
{
    datos_.AltaSinDialogo = false;
    // The record is read again: it shows what the other user stored, or
    // nothing when the document is gone.
    if (registroAjeno_ && !Documento().isEditing()) {
        Documento().close();
        Documento().open();
    }
    const int id = Documento().isActive() && !Documento().isEmpty()
                       ? Campo("IDDOCUMENTOS").asInteger()
                       : IdDocumento;
    datos_.qHistorico->close();
    datos_.qHistorico->setParam(QStringLiteral("ParIdDocumento"), id);
    datos_.qHistorico->open();
    TkvIBQuery& lista = *datos_.qDocumentos;
    lista.disableControls();
    auto activar = qScopeGuard([&lista] { lista.enableControls(); });
    lista.close();
    lista.setParam(QStringLiteral("ParIdLinea"), datos_.CarpetaActual.IdLineaActual);
    lista.setParam(QStringLiteral("ParIdEmpresaAdministrador"), Sesion().IdEmpresaAdministrador);
    lista.setParam(QStringLiteral("ParOrigen"), Sesion().ProgramaOrigen);
    // The one read after the sheet: the browser leaves the list as it is
    // given back. The busy cursor also covers the walk to the document.
    lista.ReabrirEn(F("IDDOCUMENTOS"), id);
}

// ---- the installed sheet ---------------------------------------------------

TFichaEntradaVentana::TFichaEntradaVentana(TDatos& datos) : datos_(datos)
{
    datos_.EstablecerFichaEntrada(this);
}

// The data module may be gone first at the program's end.
TFichaEntradaVentana::~TFichaEntradaVentana()
{
    if (ExisteDatos() && &Datos() == &datos_ && datos_.FichaEntrada() == this)
        datos_.EstablecerFichaEntrada(nullptr);
}

void TFichaEntradaVentana::Mostrar(const QString& textoDireccion, bool alta)
{
    Q_UNUSED(alta);
    TFormEntradaDocumentos ficha(datos_);
    ficha.Preparar(textoDireccion);
    if (const QScreen* pantalla = ficha.screen())
        ficha.move(pantalla->availableGeometry().center() - ficha.rect().center());
    if (Ejecutar) {
        ficha.show();
        Ejecutar(ficha);
    } else {
        ficha.exec();
    }
    ficha.AlCerrar();
    if (ficha.CarpetaCambiada())
        LeerCarpetasDeNuevo(datos_);
}

void TFichaEntradaVentana::MostrarAlta(const QString& textoDireccion)
{
    Mostrar(textoDireccion, true);
}

void TFichaEntradaVentana::MostrarEdicion()
{
    Mostrar(datos_.CarpetaActual.TextoDireccion, false);
}

void TFichaEntradaVentana::ConfirmarAlta()
{
    TFormEntradaDocumentos ficha(datos_);
    ficha.IdDocumento = datos_.tDocumentos->fieldByName(F("IDDOCUMENTOS")).asInteger();
    ficha.Confirmar();
}
