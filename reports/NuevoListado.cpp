/*
 * Builds the dialog that creates a new listing or printed form, and the dialog that picks another
 * template to copy from. TFormNuevo inserts a row in the family's table and binds the name and
 * remarks editors to it. Either create button checks the name, runs the maintenance window's
 * action for the row's type, and then accepts the dialog through the hidden OK button. The two
 * subclasses set the data source, type source, type-name field and family flag, so Preparar must
 * be called after construction. The copy dialog looks up another template of the same type,
 * leaving out the current id. ElegirOtraPlantilla runs it, and InstalarDialogosCopia hands it to
 * the report data module as its copy callbacks.
 */
#include "NuevoListado.h"

#include "MantenimientoListados.h"
#include "MantenimientoListadosMemo.h"
#include "ModuloDatosInformes.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <data/ModuloDatos.h>
#include <db/DataSource.h>
#include <db/Field.h>
#include <kvDBEdit.h>
#include <kvDBEditLookupSrc.h>
#include <kvIBDataSet.h>
#include <kvPreguntas.h>
#include <kvRxMemoryData.h>
#include <maintenance/EjecucionDialogos.h>
#include <memory>
#include <messages/Guardia.h>
#include <messages/Mensajes.h>
#include <optional>
#include <startup/ModuloSesion.h>

namespace {

// The button is parented to `padre`, which owns it. It carries an object name so it can be found
// with findChild.
QPushButton* Boton(QWidget* padre, const char* nombre, const QString& texto)
{
    auto* boton = new QPushButton(texto, padre);
    boton->setObjectName(QLatin1String(nombre));
    return boton;
}

} // namespace

// ---- the new-template dialog -------------------------------------------------

TFormNuevo::TFormNuevo(TFormMantenimientoPlantillas& ventana, const QString& etiquetaTipo,
                       const QString& textoCopiar, QWidget* parent)
    : QDialog(parent), ventana_(&ventana)
{
    CrearControles(etiquetaTipo, textoCopiar);
}

TFormNuevo::~TFormNuevo() = default;

void TFormNuevo::CrearControles(const QString& etiquetaTipo, const QString& textoCopiar)
{
    // A grid holds the type, name and remarks rows above a stretch, with the button row at the
    // bottom.
    auto* columna = new QVBoxLayout(this);
    auto* rejilla = new QGridLayout;
    columna->addLayout(rejilla);
    LabelTipo = new QLabel(etiquetaTipo, this);
    LabelNombreTipo = new QLabel(this);
    LabelNombreTipo->setObjectName(QStringLiteral("LabelNombreTipo"));
    QFont negrita = LabelNombreTipo->font();
    negrita.setBold(true);
    LabelNombreTipo->setFont(negrita);
    rejilla->addWidget(LabelTipo, 0, 0);
    rejilla->addWidget(LabelNombreTipo, 0, 1);

    LabelNombre = new QLabel(QStringLiteral("Nombre"), this);
    EditNombre = new TkvDBEdit(this);
    EditNombre->setObjectName(QStringLiteral("EditNombre"));
    EditNombre->setEtiqueta1(LabelNombre);
    EditNombre->setEtiqueta(true);
    // The name is limited to 50 characters in the editor.
    EditNombre->setMaxLength(50);
    rejilla->addWidget(LabelNombre, 1, 0);
    rejilla->addWidget(EditNombre, 1, 1);
    LabelObservaciones = new QLabel(QStringLiteral("Observaciones"), this);
    EditObservaciones = new TMemoPlantilla(this);
    EditObservaciones->setObjectName(QStringLiteral("EditObservaciones"));
    EditObservaciones->Etiquetas().setEtiqueta1(LabelObservaciones);
    EditObservaciones->Etiquetas().setEtiqueta(true);
    EditObservaciones->setEnterToTab(true);
    EditObservaciones->setTabChangesFocus(true);
    // The remarks box is at least three single-line editor heights tall.
    EditObservaciones->setMinimumHeight(EditNombre->sizeHint().height() * 3);
    rejilla->addWidget(LabelObservaciones, 2, 0, Qt::AlignTop);
    rejilla->addWidget(EditObservaciones, 2, 1);
    rejilla->setColumnStretch(1, 1);
    columna->addStretch(1);

    auto* botones = new QHBoxLayout;
    columna->addLayout(botones);
    BotonFichero = Boton(this, "BotonFichero", QStringLiteral("Crear desde fichero externo"));
    BotonCopiar = Boton(this, "BotonCopiar", textoCopiar);
    BotonCerrar = Boton(this, "BotonCerrar", QStringLiteral("Cerrar"));
    BotonOK = Boton(this, "BotonOK", QStringLiteral("OK"));
    // OK stays hidden: only CrearClick clicks it, so the dialog is accepted only after a create
    // action, while Cerrar rejects it.
    BotonOK->setVisible(false);
    botones->addWidget(BotonFichero);
    botones->addWidget(BotonCopiar);
    botones->addStretch(1);
    botones->addWidget(BotonCerrar);
    botones->addWidget(BotonOK);
    // With auto-default off, Enter in the editors presses no button. The remarks box turns Enter
    // into a tab instead.
    for (QPushButton* b : {BotonFichero, BotonCopiar, BotonCerrar, BotonOK})
        b->setAutoDefault(false);

    // Both create buttons share CrearClick and differ only in the action code they pass.
    ConectarProtegido(BotonFichero, &QPushButton::clicked, this,
                      [this] { CrearClick(TDatosInformes::CrearDesdeFichero); });
    ConectarProtegido(BotonCopiar, &QPushButton::clicked, this,
                      [this] { CrearClick(TDatosInformes::CopiarDesdeOtro); });
    connect(BotonCerrar, &QPushButton::clicked, this, &QDialog::reject);
    connect(BotonOK, &QPushButton::clicked, this, &QDialog::accept);
    resize(520, 170);
}

QString TFormNuevo::CampoTipo() const
{
    // The column that holds the template's type in the family's table.
    return EsFormulario ? QStringLiteral("TIPOFORMULARIO") : QStringLiteral("TIPOLISTADO");
}

void TFormNuevo::Preparar()
{
    // The type name is shown only when the type source has an active, non-empty data set with that
    // field; otherwise the label stays blank.
    if (FuenteTipos && FuenteTipos->dataSet() && FuenteTipos->dataSet()->isActive() &&
        !FuenteTipos->dataSet()->isEmpty()) {
        if (db::Field* f = FuenteTipos->dataSet()->findField(CampoNombreTipo))
            LabelNombreTipo->setText(f->asString());
    }
    EditNombre->setDataSource(FuentePlantilla);
    EditNombre->setDataField(QStringLiteral("NOMBRE"));
    EditObservaciones->Enlazar(FuentePlantilla, QStringLiteral("OBSERVACIONES"));
    // FuentePlantilla is dereferenced without a check: the subclass constructor must have set it.
    db::DataSet& tabla = *FuentePlantilla->dataSet();
    // The insert puts the table into a new row, and the type is written at once so the row belongs
    // to the chosen type before the user types a name.
    tabla.insert();
    tabla.fieldByName(CampoTipo()).setValue(TipoNuevo);
    EditNombre->setFocus();
}

void TFormNuevo::CrearClick(int accion)
{
    db::DataSet& tabla = *FuentePlantilla->dataSet();
    Q_EMIT FuentePlantilla->updateRecordRequested();
    // A name of blanks is no name: the column is required and shown trimmed.
    if (tabla.fieldByName(QStringLiteral("NOMBRE")).asString().trimmed().isEmpty()) {
        MensajeAvisoTitulo(QStringLiteral("Este valor no puede ser nulo"),
                           EsFormulario
                               ? QStringLiteral("Teclee un nombre para el formulario y pulse INTRO")
                               : QStringLiteral("Teclee un nombre para el listado y pulse INTRO"));
        EditNombre->setFocus();
        return;
    }
    const db::Field* campoTipo = tabla.findField(CampoTipo());
    // A missing or null type column gives type 0.
    const int tipo = campoTipo && !campoTipo->isNull() ? campoTipo->asInteger() : 0;
    if (!ventana_)
        return;
    {
        // The program's managed wait: the file dialog and the designer the
        // action opens wait for the user under the plain arrow.
        std::optional<TkvCursorEspera> reloj;
        // Only a listing created from a file gets the wait cursor. The optional is destroyed when
        // the block ends, so the cursor is restored before OK is clicked.
        if (!EsFormulario && accion == TDatosInformes::CrearDesdeFichero)
            reloj.emplace();
        ventana_->EjecutarAccion(accion, tipo);
    }
    // This is reached only when the action returns; if it throws, the dialog is not accepted and
    // stays open.
    BotonOK->click();
}

TFormNuevoListado::TFormNuevoListado(TFormMantenimientoPlantillas& ventana, QWidget* parent)
    : TFormNuevo(ventana, QStringLiteral("Listado del tipo: "),
                 QStringLiteral("Copiar desde otro listado"), parent)
{
    setObjectName(QStringLiteral("FormNuevoListado"));
    setWindowTitle(QStringLiteral("Nuevo Listado"));
    // The listings are refreshed before their data source is taken, so Preparar inserts into the
    // current data.
    Datos().RefrescarListados();
    FuentePlantilla = Datos().dsListados;
    FuenteTipos = ventana.dsTipos;
    CampoNombreTipo = QStringLiteral("NombreTipoListado");
    EsFormulario = false;
}

TFormNuevoFormulario::TFormNuevoFormulario(TFormMantenimientoPlantillas& ventana, QWidget* parent)
    : TFormNuevo(ventana, QStringLiteral("Formulario del tipo: "),
                 QStringLiteral("Copiar desde otro "), parent)
{
    setObjectName(QStringLiteral("FormNuevoFormulario"));
    setWindowTitle(QStringLiteral("Nuevo Formulario"));
    // The forms are refreshed before their data source is taken, for the same reason as the
    // listings.
    Datos().RefrescarFormularios();
    FuentePlantilla = Datos().dsFormularios;
    FuenteTipos = ventana.dsTipos;
    CampoNombreTipo = QStringLiteral("NombreTipoDocumento");
    EsFormulario = true;
}

// ---- the copy dialogs --------------------------------------------------------

TFormCopiarPlantillaBase::TFormCopiarPlantillaBase(bool formulario, QWidget* parent)
    : QDialog(parent), formulario_(formulario)
{
    // The object name tells the two families' dialogs apart.
    setObjectName(formulario ? QStringLiteral("FormCopiarPlantilla")
                             : QStringLiteral("FormCopiarPlantillaListado"));
    setWindowTitle(QStringLiteral("Copiar Plantilla"));
    auto* columna = new QVBoxLayout(this);
    auto* fila = new QHBoxLayout;
    columna->addLayout(fila);
    LabelNueva = new QLabel(QStringLiteral("Nueva Plantilla"), this);
    EditPlantilla = new TkvDBEditLookup(this);
    EditPlantilla->setObjectName(QStringLiteral("EditPlantilla"));
    EditPlantilla->setDataBase(&DatosSesion().BaseDatos);
    // Each query lists the templates of the same type except the current one. :Tipo and :Id are
    // filled by Preparar.
    if (formulario)
        EditPlantilla->setSQL({QStringLiteral("SELECT Nombre, IdFormularios"),
                               QStringLiteral("FROM Formularios"),
                               QStringLiteral("WHERE (TipoFormulario = :Tipo) AND "
                                              "(IdFormularios <> :Id)")});
    else
        EditPlantilla->setSQL({QStringLiteral("SELECT NOMBRE, IDLISTADOS"),
                               QStringLiteral("FROM LISTADOS"),
                               QStringLiteral("WHERE (TipoListado = :Tipo) AND "
                                              "(IDLISTADOS <> :Id)")});
    EditPlantilla->setFormatoCampos({formulario ? QStringLiteral("NOMBRE@35@Formulario")
                                                : QStringLiteral("NOMBRE@35@Listado")});
    EditPlantilla->setAutoScan(false);
    EditPlantilla->setOpcionesBusqueda({});
    EditPlantilla->setVentana_Scan_Grande(false);
    EditPlantilla->setWidthButton(16);
    EditPlantilla->setSide(TSide::sbRight);
    EditPlantilla->setVisibleButton(true);
    EditPlantilla->setEtiqueta1(LabelNueva);
    EditPlantilla->setEtiqueta(true);
    // The parameters are registered here so that ParamByName in Preparar finds them.
    EditPlantilla->ParametrosSQL().Add(QStringLiteral("Tipo"));
    EditPlantilla->ParametrosSQL().Add(QStringLiteral("Id"));
    fila->addWidget(LabelNueva);
    fila->addWidget(EditPlantilla, 1);
    auto* botones = new QHBoxLayout;
    columna->addLayout(botones);
    botones->addStretch(1);
    BotonAceptar = Boton(this, "BotonAceptar", QStringLiteral("&Aceptar"));
    BotonCancelar = Boton(this, "BotonCancelar", QStringLiteral("&Cancelar"));
    BotonAceptar->setAutoDefault(false);
    BotonCancelar->setAutoDefault(false);
    botones->addWidget(BotonAceptar);
    botones->addWidget(BotonCancelar);
    ConectarProtegido(EditPlantilla, &TkvDBEditLookup::OnConfirmarCambios, this,
                      [this] { Confirmado(); });
    ConectarProtegido(BotonAceptar, &QPushButton::clicked, this, [this] { AceptarClick(); });
    connect(BotonCancelar, &QPushButton::clicked, this, &QDialog::reject);
    resize(420, 110);
}

TFormCopiarPlantillaBase::~TFormCopiarPlantillaBase() = default;

void TFormCopiarPlantillaBase::Preparar()
{
    // Each preparation starts with nothing chosen, so an earlier choice never carries over.
    elegida_ = false;
    EditPlantilla->ParamByName(QStringLiteral("Tipo")).valor = TipoPlantilla;
    // IdPlantilla starts as the current id so the query leaves it out. Confirmado overwrites it
    // once a template is chosen.
    EditPlantilla->ParamByName(QStringLiteral("Id")).valor = IdPlantilla;
}

void TFormCopiarPlantillaBase::Confirmado()
{
    // This reads the lookup's result row. An empty result or a null id returns early and keeps the
    // previous choice state.
    TkvRxMemoryData* fila = EditPlantilla->DataSetResultado();
    if (!fila || !fila->isActive() || fila->isEmpty())
        return;
    const db::Field* id = fila->findField(formulario_ ? QStringLiteral("IDFORMULARIOS")
                                                      : QStringLiteral("IDLISTADOS"));
    if (!id || id->isNull())
        return;
    IdPlantilla = id->asInteger();
    elegida_ = true;
}

void TFormCopiarPlantillaBase::AceptarClick()
{
    // A shortcut leaves the focus in the box: a name typed there is chosen
    // first, as leaving it would choose it.
    EditPlantilla->ConfirmarPendiente();
    // The confirmation is asked even when nothing was chosen. For example, answering yes with no
    // template chosen sets IdPlantilla to 0 and still rejects the dialog.
    const bool si =
        ConfirmarProceso(QStringLiteral("Aviso"), QStringLiteral("¿ Confirma los cambios ?"));
    // Without a template chosen there is nothing to copy: the current one is
    // never copied onto itself.
    if (!elegida_)
        IdPlantilla = 0;
    done(si && elegida_ ? QDialog::Accepted : QDialog::Rejected);
}

int ElegirOtraPlantilla(bool formulario, int tipo, int idActual)
{
    // The dialog is owned here and destroyed on return, after IdPlantilla has been read.
    std::unique_ptr<TFormCopiarPlantillaBase> dialogo;
    if (formulario)
        dialogo = std::make_unique<TFormCopiarPlantilla>();
    else
        dialogo = std::make_unique<TFormCopiarPlantillaListado>();
    dialogo->TipoPlantilla = tipo;
    dialogo->IdPlantilla = idActual;
    dialogo->Preparar();
    // Any result but Accepted gives 0, the same value as "none chosen".
    if (EjecutarDialogo(*dialogo) != QDialog::Accepted)
        return 0;
    return dialogo->IdPlantilla;
}

void InstalarDialogosCopia()
{
    TDatosInformes& informes = DatosInformes();
    // The lambdas capture nothing. After this call, copies from the data module open these dialogs
    // instead of only saying that none exist.
    informes.ElegirOtroListado = [](int tipo, int id) {
        return ElegirOtraPlantilla(false, tipo, id);
    };
    informes.ElegirOtroFormulario = [](int tipo, int id) {
        return ElegirOtraPlantilla(true, tipo, id);
    };
}
