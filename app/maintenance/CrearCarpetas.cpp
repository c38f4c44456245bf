/*
 * Edits one node of the folder structure (a document type, a container line or a subfolder line)
 * through the data module's shared type and line datasets, which the dialog borrows and never
 * owns. ConfigurarNivel refreshes and positions those datasets and puts the row in edit or insert.
 * LeerCampos then copies the row into the boxes. "&Aceptar" checks the name, EscribirCampos copies
 * the boxes back, and one of three save paths runs before accept: a new type, a new subfolder, or
 * a post of the edit followed by its renames. Cancelar is reached from reject and from the
 * destructor, and drops whatever is still pending on either dataset. IdTipo and IdLinea are
 * rewritten along the way, so the caller reads the saved row's ids from them.
 */
#include "CrearCarpetas.h"

#include "ReglasTiposDocumentos.h"
#include "data/ModuloDatos.h"
#include "messages/Excepciones.h"
#include "messages/Guardia.h"
#include "messages/Mensajes.h"
#include "startup/ModuloSesion.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>
#include <kvControles.h>
#include <kvDBEdit.h>
#include <kvIBDataSet.h>

namespace {

// Literals hold accented text such as "Código", so they are read as UTF-8 and not as Latin-1.
QString F(const char* texto)
{
    return QString::fromUtf8(texto);
}

// Edit and Insert are the two states that still need a post or a cancel; Browse or closed needs
// neither.
bool EnEdicion(const db::DataSet& ds)
{
    return ds.state() == db::DataSetState::Edit || ds.state() == db::DataSetState::Insert;
}

// Both key boxes are built here so they match: shown as a key and cut at 64 characters.
QLineEdit* EditClave(QWidget* padre)
{
    auto* edit = new TkvDBEdit(padre);
    MostrarComoClave(*edit);
    edit->setMaxLength(64);
    return edit;
}

} // namespace

TFormCrearCarpetas::TFormCrearCarpetas(QWidget* parent) : QDialog(parent)
{
    setObjectName(F("FormCrearCarpetas"));
    setWindowTitle(F("  Crear Carpeta"));
    CrearControles();
}

// A dialog that goes without OK or Cancel leaves no row half edited.
TFormCrearCarpetas::~TFormCrearCarpetas()
{
    Proteger([this] { Cancelar(); });
}

void TFormCrearCarpetas::CrearControles()
{
    auto* raiz = new QVBoxLayout(this);
    LabelTitulo = new QLabel(F("Crear Carpeta"), this);
    QFont titulo = LabelTitulo->font();
    titulo.setBold(true);
    titulo.setPointSizeF(titulo.pointSizeF() * 1.4);
    LabelTitulo->setFont(titulo);
    raiz->addWidget(LabelTitulo);
    LabelRuta = new QLabel(this);
    LabelRuta->setWordWrap(true);
    raiz->addWidget(LabelRuta);

    auto* cuerpo = new QHBoxLayout;
    ImagenCarpeta = new QLabel(this);
    ImagenCarpeta->setAlignment(Qt::AlignTop);
    cuerpo->addWidget(ImagenCarpeta);
    auto* campos = new QFormLayout;
    LabelCodigo = new QLabel(F("Código"), this);
    EditCodigo = new TkvDBEdit(this);
    EditCodigo->setObjectName(F("EditCodigo"));
    EditCodigo->setReadOnly(true);
    EditCodigo->setMaximumWidth(80);
    campos->addRow(LabelCodigo, EditCodigo);
    LabelCarpeta = new QLabel(F("Carpeta"), this);
    EditCarpeta = new TkvDBEdit(this);
    EditCarpeta->setObjectName(F("EditCarpeta"));
    campos->addRow(LabelCarpeta, EditCarpeta);
    LabelObservaciones = new QLabel(F("Observaciones"), this);
    MemoObservaciones = new QPlainTextEdit(this);
    MemoObservaciones->setObjectName(F("MemoObservaciones"));
    MemoObservaciones->setMaximumHeight(90);
    campos->addRow(LabelObservaciones, MemoObservaciones);
    LabelClaveEscritura = new QLabel(F("Clave Acceso de Escritura"), this);
    EditClaveEscritura = EditClave(this);
    EditClaveEscritura->setObjectName(F("EditClaveEscritura"));
    campos->addRow(LabelClaveEscritura, EditClaveEscritura);
    LabelClaveLectura = new QLabel(F("Clave Acceso de Lectura"), this);
    EditClaveLectura = EditClave(this);
    EditClaveLectura->setObjectName(F("EditClaveLectura"));
    // Lets eventFilter see the Enter key typed in this box before the box handles it.
    EditClaveLectura->installEventFilter(this);
    auto* filaLectura = new QHBoxLayout;
    filaLectura->addWidget(EditClaveLectura);
    BotonAyudaClaves = new QToolButton(this);
    BotonAyudaClaves->setObjectName(F("BotonAyudaClaves"));
    BotonAyudaClaves->setText(F("?"));
    BotonAyudaClaves->setToolTip(F("Ayuda sobre las Claves de Acceso"));
    filaLectura->addWidget(BotonAyudaClaves);
    campos->addRow(LabelClaveLectura, filaLectura);
    cuerpo->addLayout(campos, 1);
    raiz->addLayout(cuerpo);

    auto* botones = new QHBoxLayout;
    botones->addStretch();
    BotonAceptar = new QPushButton(F("&Aceptar"), this);
    BotonAceptar->setObjectName(F("BotonAceptar"));
    BotonCancelar = new QPushButton(F("&Cancelar"), this);
    // Enter moves from box to box; only "&Aceptar" saves.
    SinBotonPorDefecto(*this);
    botones->addWidget(BotonAceptar);
    botones->addWidget(BotonCancelar);
    raiz->addLayout(botones);
    setMinimumWidth(520);

    ConectarProtegido(BotonAceptar, &QPushButton::clicked, this, [this] { BotonAceptarClick(); });
    ConectarProtegido(BotonCancelar, &QPushButton::clicked, this, [this] { BotonCancelarClick(); });
    ConectarProtegido(BotonAyudaClaves, &QToolButton::clicked, this,
                      [this] { BotonAyudaClavesClick(); });
}

// Enter in the last key goes on to "&Aceptar": the keys' help button, next in
// the tab order, takes no Enter and would end the keyboard's road there.
bool TFormCrearCarpetas::eventFilter(QObject* objeto, QEvent* evento)
{
    // Only key presses in the read-key box are looked at; every other object and event passes on
    // to QDialog.
    if (objeto == EditClaveLectura && evento->type() == QEvent::KeyPress) {
        const int tecla = static_cast<QKeyEvent*>(evento)->key();
        if (tecla == Qt::Key_Return || tecla == Qt::Key_Enter) {
            BotonAceptar->setFocus(Qt::TabFocusReason);
            // Returning true consumes the Enter, so the box does not handle it as well.
            return true;
        }
    }
    return QDialog::eventFilter(objeto, evento);
}

// Returned by reference, so every step of the dialog moves the same cursor that the rest of the
// program sees through Datos().
TkvIBDataSet& TFormCrearCarpetas::Tipos() const
{
    return *Datos().tTiposDocumentos;
}

namespace {

// Takes the stored keys of the lines dataset's current row, so the result depends on which row
// ConfigurarNivel or a post left current.
TClavesCarpeta ClavesDeLinea(const TkvIBDataSet& lineas)
{
    return {lineas.fieldByName(F("CLAVE_LECTURA")).value(),
            lineas.fieldByName(F("CLAVE_ESCRITURA")).value()};
}

} // namespace

TkvIBDataSet& TFormCrearCarpetas::Lineas() const
{
    return *Datos().tLineasTipoDocumentos;
}

// The lines' new-record step takes its type from the types' current row.
void TFormCrearCarpetas::SituarTipo()
{
    // Closing and reopening rereads the table, so a type another user deleted since the tree was
    // drawn is reported with ELegajario instead of edited.
    TkvIBDataSet& tipos = Tipos();
    tipos.close();
    tipos.open();
    if (!tipos.locate(F("IDTIPOSDOCUMENTOS"), IdTipo))
        throw ELegajario(QStringLiteral("El tipo de documento %1 ya no existe.").arg(IdTipo));
}

void TFormCrearCarpetas::AbrirLineas()
{
    TkvIBDataSet& lineas = Lineas();
    // The close comes first so the new ParIdTipoDocumento value takes effect on open; the set then
    // holds only the lines of IdTipo.
    lineas.close();
    lineas.setParam(F("ParIdTipoDocumento"), IdTipo);
    lineas.open();
}

void TFormCrearCarpetas::ConfigurarNivel(int nivel)
{
    nivel_ = nivel;
    // Cleared for every level, so only an existing container (level 2) carries an old name into
    // GuardarEdicion.
    CarpetaAnterior.clear();
    LabelRuta->setText(TextoRuta);
    if (nivel == 1) {
        TkvIBDataSet& tipos = Tipos();
        if (Nuevo) {
            tipos.close();
            tipos.open();
            // A new type is appended and IdTipo is read back after it, so IdTipo holds the id the
            // new record carries, not the caller's value.
            tipos.append();
        } else {
            SituarTipo();
            tipos.edit();
        }
        tipos.fieldByName(F("RUTACARPETACOMPARTIDA")).setValue(RutaTipo);
        IdTipo = tipos.fieldByName(F("IDTIPOSDOCUMENTOS")).asInteger();
    } else {
        SituarTipo();
        AbrirLineas();
        TkvIBDataSet& lineas = Lineas();
        // Editing needs the row itself, and a new subfolder (level 3) needs its container's line,
        // which the caller names in IdLinea. Only a new container starts from no line.
        const bool hayLinea = !Nuevo || nivel == 3;
        if (hayLinea && !lineas.locate(F("IDLINEASTIPODOCUMENTOS"), IdLinea))
            throw ELegajario(QStringLiteral("La carpeta %1 ya no existe.").arg(IdLinea));
        if (!Nuevo) {
            lineas.edit();
        } else if (nivel == 2) {
            lineas.append();
        } else if (lineas.fieldByName(F("SUBCARPETA")).asString().isEmpty()) {
            // The container has no subfolder yet: its own line gets the first.
            lineas.edit();
        } else {
            // Read before append, because append moves to a blank record and the container's name
            // and keys would be lost.
            const QString contenedora = lineas.fieldByName(F("CARPETACONTENEDORA")).asString();
            const TClavesCarpeta claves =
                ClavesDeContenedora(DatosSesion().BaseDatos, IdTipo, contenedora);
            lineas.append();
            lineas.fieldByName(F("CARPETACONTENEDORA")).setValue(contenedora);
            // A new subfolder is protected as its container is.
            lineas.fieldByName(F("CLAVE_LECTURA")).setValue(claves.lectura);
            lineas.fieldByName(F("CLAVE_ESCRITURA")).setValue(claves.escritura);
        }
        contenedora_ = lineas.fieldByName(F("CARPETACONTENEDORA")).asString();
        // Only an existing container remembers its old name and keys; GuardarEdicion needs them to
        // rename the other lines and carry a key change to them.
        if (nivel == 2) {
            CarpetaAnterior = contenedora_;
            clavesAnteriores_ = ClavesDeLinea(lineas);
        }
        // After a level-3 append this is the new record's id, which AnadirSubcarpetaNueva hands on
        // as idNueva.
        IdLinea = lineas.fieldByName(F("IDLINEASTIPODOCUMENTOS")).asInteger();
    }
    // Fields are read before the controls are shown or hidden, and adjustSize runs last so the
    // window shrinks to the visible boxes.
    LeerCampos();
    MostrarControles();
    adjustSize();
}

void TFormCrearCarpetas::MostrarControles()
{
    // Level 1 shows the code and observations. Levels 2 and 3 show the keys, the help button and
    // the image instead.
    const bool tipo = nivel_ == 1;
    for (QWidget* w :
         {static_cast<QWidget*>(LabelCodigo), static_cast<QWidget*>(EditCodigo),
          static_cast<QWidget*>(LabelObservaciones), static_cast<QWidget*>(MemoObservaciones)})
        w->setVisible(tipo);
    for (QWidget* w :
         {static_cast<QWidget*>(LabelClaveEscritura), static_cast<QWidget*>(EditClaveEscritura),
          static_cast<QWidget*>(LabelClaveLectura), static_cast<QWidget*>(EditClaveLectura),
          static_cast<QWidget*>(BotonAyudaClaves), static_cast<QWidget*>(ImagenCarpeta)})
        w->setVisible(!tipo);
    LabelCarpeta->setText(nivel_ == 3 ? F("SubCarpeta") : F("Carpeta"));
    // The image is hidden at level 1, so only containers (open-folder icon) and subfolders
    // (new-folder icon) really show it.
    const QStyle::StandardPixmap imagen =
        nivel_ == 2 ? QStyle::SP_DirIcon : QStyle::SP_FileDialogNewFolder;
    ImagenCarpeta->setPixmap(style()->standardIcon(imagen).pixmap(48, 48));
}

// The key edits show what the fields show: that a key exists, never the key.
void TFormCrearCarpetas::LeerCampos()
{
    if (nivel_ == 1) {
        const TkvIBDataSet& tipos = Tipos();
        EditCodigo->setText(tipos.fieldByName(F("CODIGO")).asString());
        EditCarpeta->setText(tipos.fieldByName(F("NOMBRE")).asString());
        // The box's limit comes from the field's size, so the name cannot be typed longer than the
        // column holds.
        EditCarpeta->setMaxLength(tipos.fieldByName(F("NOMBRE")).size());
        MemoObservaciones->setPlainText(tipos.fieldByName(F("OBSERVACIONES")).asString());
        // A new type has no old name, and an existing one keeps it for GuardarEdicion's rename
        // check.
        nombreAnterior_ = Nuevo ? QString() : EditCarpeta->text();
        return;
    }
    const TkvIBDataSet& lineas = Lineas();
    // Level 2 edits the line's container name and level 3 its subfolder name; both are lines of
    // the same table.
    const char* campo = nivel_ == 2 ? "CARPETACONTENEDORA" : "SUBCARPETA";
    EditCarpeta->setText(lineas.fieldByName(F(campo)).asString());
    EditCarpeta->setMaxLength(lineas.fieldByName(F(campo)).size());
    nombreAnterior_ = EditCarpeta->text();
    // The keys go through text() here and setText() in EscribirCampos, so the box round-trips the
    // field's text form rather than its raw value.
    EditClaveEscritura->setText(lineas.fieldByName(F("CLAVE_ESCRITURA")).text());
    EditClaveLectura->setText(lineas.fieldByName(F("CLAVE_LECTURA")).text());
}

void TFormCrearCarpetas::EscribirCampos()
{
    // CODIGO is never written back: its box is read-only, and for a new type AnadirTipo settles
    // the code.
    if (nivel_ == 1) {
        TkvIBDataSet& tipos = Tipos();
        tipos.fieldByName(F("NOMBRE")).setValue(EditCarpeta->text());
        tipos.fieldByName(F("OBSERVACIONES")).setValue(MemoObservaciones->toPlainText());
        return;
    }
    TkvIBDataSet& lineas = Lineas();
    lineas.fieldByName(F(nivel_ == 2 ? "CARPETACONTENEDORA" : "SUBCARPETA"))
        .setValue(EditCarpeta->text());
    lineas.fieldByName(F("CLAVE_ESCRITURA")).setText(EditClaveEscritura->text());
    lineas.fieldByName(F("CLAVE_LECTURA")).setText(EditClaveLectura->text());
}

void TFormCrearCarpetas::BotonAceptarClick()
{
    const QString nombre = EditCarpeta->text();
    // MotivoNombreCarpeta returns an empty string for an acceptable name; any other text is the
    // warning, and the dialog stays open with the name box focused.
    if (const QString motivo = MotivoNombreCarpeta(nombre); !motivo.isEmpty()) {
        MensajeAviso(motivo);
        EditCarpeta->setFocus();
        return;
    }
    EscribirCampos();
    // Three paths: a new type and a new subfolder go through the database helpers. Every other
    // case, including a new container, posts the dataset in GuardarEdicion.
    if (Nuevo && nivel_ == 1) {
        AnadirTipoNuevo();
    } else if (Nuevo && nivel_ == 3) {
        // A refused subfolder returns before accept, with the boxes and the dataset state left for
        // the retry.
        if (!AnadirSubcarpetaNueva())
            return;
    } else {
        GuardarEdicion(nombre);
    }
    // Only now that it is saved: a refused save leaves the boxes for the retry.
    EditClaveEscritura->clear();
    EditClaveLectura->clear();
    accept();
}

void TFormCrearCarpetas::GuardarEdicion(const QString& nombre)
{
    TkvIBDataSet& tipos = Tipos();
    // Each set is posted only if it is pending. The lines set is touched only at levels 2 and 3,
    // because level 1 never opened it for edit.
    if (EnEdicion(tipos))
        tipos.post();
    TkvIBDataSet& lineas = Lineas();
    if (nivel_ > 1 && EnEdicion(lineas))
        lineas.post();
    db::Database& base = DatosSesion().BaseDatos;
    if (nivel_ == 1) {
        // The id is read again after the post, so IdTipo names the row as stored.
        IdTipo = tipos.fieldByName(F("IDTIPOSDOCUMENTOS")).asInteger();
        // A type's rename reaches the preferences only when the name really changed; a new type
        // never reaches this branch.
        if (!Nuevo && nombre != nombreAnterior_)
            RenombrarTipoEnPreferencias(base, IdTipo, nombre);
    } else if (nivel_ == 2) {
        // A new container has only its own line, so posting is all it needs. An existing one
        // passes its old name and keys so the lines that shared them follow the change.
        if (!Nuevo) {
            RenombrarContenedora(base, IdTipo, CarpetaAnterior, nombre);
            PropagarClavesContenedora(base, IdTipo, nombre, clavesAnteriores_,
                                      ClavesDeLinea(lineas));
        }
    } else if (!Nuevo) {
        RenombrarSubCarpetaEnPreferencias(base, IdLinea, nombreAnterior_, nombre);
    }
}

// Another clerk may add a type at the same moment: the code is chosen again
// under the structure lock, and the user is told when it is not the one shown.
void TFormCrearCarpetas::AnadirTipoNuevo()
{
    TkvIBDataSet& tipos = Tipos();
    TTipoNuevo tipo;
    tipo.id = tipos.fieldByName(F("IDTIPOSDOCUMENTOS")).asInteger();
    tipo.codigo = tipos.fieldByName(F("CODIGO")).asString();
    tipo.nombre = tipos.fieldByName(F("NOMBRE")).asString();
    tipo.raiz = tipos.fieldByName(F("RUTACARPETACOMPARTIDA")).asString();
    tipo.observaciones = tipos.fieldByName(F("OBSERVACIONES")).asString();
    const QString codigo = AnadirTipo(DatosSesion().BaseDatos, tipo);
    // AnadirTipo has already written the row, so the dataset's own pending insert is dropped
    // rather than posted a second time.
    tipos.cancel();
    IdTipo = tipo.id;
    // No warning when the form showed no code, or when the code used matches the one shown.
    if (!tipo.codigo.isEmpty() && codigo != tipo.codigo)
        MensajeAviso(AvisoCodigoCambiado(tipo.codigo, codigo));
}

// The container's line as the dialog found it may have got another clerk's
// subfolder since: this one then goes beside it. A subfolder the container
// has already is refused and the dialog stays open.
bool TFormCrearCarpetas::AnadirSubcarpetaNueva()
{
    TkvIBDataSet& lineas = Lineas();
    // Edit means ConfigurarNivel took the container's own empty-subfolder line, and Insert means
    // it appended one. Exactly one of idLineaVacia and idNueva is then given, and the other is 0.
    const bool enSuLinea = lineas.state() == db::DataSetState::Edit;
    TSubcarpetaNueva nueva;
    nueva.idTipo = IdTipo;
    nueva.contenedora = contenedora_;
    nueva.subcarpeta = EditCarpeta->text();
    nueva.claves = ClavesDeLinea(lineas);
    nueva.idLineaVacia = enSuLinea ? IdLinea : 0;
    nueva.idNueva = enSuLinea ? 0 : IdLinea;
    const THallado<int> linea = AnadirSubcarpeta(DatosSesion().BaseDatos, nueva);
    if (linea.yaEstaba) {
        MensajeAviso(AvisoSubcarpetaExistente(nueva.subcarpeta, nueva.contenedora));
        EditCarpeta->setFocus();
        return false;
    }
    // The database helper wrote the row, so the dataset's pending change is dropped and IdLinea
    // takes the id the helper reports.
    lineas.cancel();
    IdLinea = linea.valor;
    return true;
}

void TFormCrearCarpetas::Cancelar()
{
    // Both sets are checked, because a level-1 edit leaves only the types pending and a level-2 or
    // level-3 edit leaves the lines. After a successful save neither is pending and nothing is
    // dropped.
    for (TkvIBDataSet* ds : {&Tipos(), &Lineas()})
        if (EnEdicion(*ds))
            ds->cancel();
}

void TFormCrearCarpetas::BotonCancelarClick()
{
    reject();
}

void TFormCrearCarpetas::reject()
{
    // Escape reaches QDialog::reject too, so every way of closing without saving drops the pending
    // edit before the dialog closes.
    Proteger([this] { Cancelar(); });
    QDialog::reject();
}

QString TFormCrearCarpetas::TextoAyudaClaves()
{
    return F("\t\n\t\nAl indicar la Clave de Acceso será solicitada para la visualización y "
             "modificación de los documentos guardados en la nueva carpeta y en las Subcarpetas "
             "que contenga.\t\n\t\nEn el caso de no indicar ninguna clave se permitirá el acceso "
             "a todos los documentos.");
}

// The help uses the shared warning box with its own title and the static text from
// TextoAyudaClaves.
void TFormCrearCarpetas::BotonAyudaClavesClick()
{
    MensajeAvisoTitulo(F("Información"), TextoAyudaClaves());
}
