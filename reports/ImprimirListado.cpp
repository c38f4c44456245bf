/*
 * Runs the modal dialog that prints a listing. Mostrar calls Preparar, which loads the LISTADOS
 * rows of the caller's type range into qListados and the combo box, then makes the chosen
 * listing's default printer the current one. The query's current row is the listing that every
 * output and the edit button use. On Aceptar the output group picks preview, print, e-mail
 * hand-off through the preview's ini file, or Excel export, and the dialog then closes whatever
 * happened. RestaurarImpresora runs once, from done() or from the destructor, and reinstates the
 * printer that was current when the dialog was built.
 */
#include "ImprimirListado.h"

#include "ModuloDatosInformes.h"
#include "OpcionesImpresora.h"

#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>
#include <QVBoxLayout>
#include <db/DatabaseError.h>
#include <kvDBComboBox.h>
#include <kvIBQuery.h>
#include <kvRadioGroup.h>
#include <kvRxMemoryData.h>
#include <maintenance/EjecucionDialogos.h>
#include <mainwindow/Principal.h>
#include <messages/Excepciones.h>
#include <messages/ExportacionExcell.h>
#include <messages/Guardia.h>
#include <messages/Impresoras.h>
#include <messages/Mensajes.h>
#include <messages/TratamientoErrores.h>
#include <startup/ModuloSesion.h>

namespace {

// Shown by both the e-mail output and the Excel output when the ini file's PuedeGuardar key is
// false.
const QString SinPermisoGuardar = QStringLiteral("No tiene permisos para guardar/enviar el "
                                                 "informe.\nConsulte con su Administrador de "
                                                 "Ovalo3 SQL");

} // namespace

TFormImprimirListado::TFormImprimirListado(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FormImprimirListado"));
    setWindowTitle(QStringLiteral("Imprimir Listado"));
    // Captured before any listing changes the printer. RestaurarImpresora and
    // SeleccionarImpresoraListado fall back to this index.
    ImpresoraAnterior = IndiceImpresoraActual();
    ImpresoraElegida = -1;
    qListados = new TkvIBQuery(this);
    qListados->setObjectName(QStringLiteral("qListados"));
    qListados->setDatabase(&DatosSesion().BaseDatos);
    // AbrirListados sets both parameters. Ordering by type and then by name fixes the order of the
    // combo box rows.
    qListados->setSql(QStringList{
        QStringLiteral("SELECT IDLISTADOS, NOMBRE, LISTADO, TIPOLISTADO, IMPRESORADEFECTO"),
        QStringLiteral("FROM LISTADOS"),
        QStringLiteral("WHERE TIPOLISTADO BETWEEN :ParTipoDesde AND :ParTipoHasta"),
        QStringLiteral("ORDER BY TIPOLISTADO, NOMBRE")});
    CrearControles();
}

TFormImprimirListado::~TFormImprimirListado()
{
    // restaurada_ makes this call do nothing after done() has run. It matters only for a dialog
    // destroyed without being closed.
    RestaurarImpresora();
    if (qListados->isActive())
        qListados->close();
}

void TFormImprimirListado::CrearControles()
{
    auto* principal = new QVBoxLayout(this);
    auto* rejilla = new QGridLayout;
    principal->addLayout(rejilla);

    LabelListado = new QLabel(QStringLiteral("Listado"), this);
    // Enter moves on to the output; it does not print.
    ComboListados = new TkvDBComboBox(this);
    ComboListados->setPlaceholderText(QString());
    ComboListados->setObjectName(QStringLiteral("ComboListados"));
    ComboListados->setMinimumContentsLength(40);
    // The filter lets eventFilter highlight the label while the combo box has focus and restore it
    // when focus leaves.
    ComboListados->installEventFilter(this);
    etiquetas_.setEtiqueta1(LabelListado);
    etiquetas_.setEtiqueta(true);
    rejilla->addWidget(LabelListado, 0, 0);
    rejilla->addWidget(ComboListados, 0, 1, 1, 3);

    GrupoSalida = new TkvRadioGroup(this);
    GrupoSalida->setObjectName(QStringLiteral("GrupoSalida"));
    GrupoSalida->setCaption(QStringLiteral(" Tipo de Salida "));
    GrupoSalida->setColumns(4);
    GrupoSalida->setMinimumHeight(56);
    rejilla->addWidget(GrupoSalida, 1, 0, 1, 4);

    rejilla->addWidget(new QLabel(QStringLiteral("Impresora: "), this), 2, 0);
    LabelImpresora = new QLabel(QStringLiteral("Predeterminada de windows"), this);
    LabelImpresora->setObjectName(QStringLiteral("LabelImpresora"));
    rejilla->addWidget(LabelImpresora, 2, 1, 1, 3);

    rejilla->addWidget(new QLabel(QStringLiteral("Nº Copias"), this), 3, 0);
    EditCopias = new QSpinBox(this);
    EditCopias->setObjectName(QStringLiteral("EditCopias"));
    EditCopias->setRange(1, 999);
    EditCopias->setValue(1);
    rejilla->addWidget(EditCopias, 3, 1);
    BotonOpciones = new QPushButton(QStringLiteral("&Opciones"), this);
    BotonOpciones->setObjectName(QStringLiteral("BotonOpciones"));
    rejilla->addWidget(BotonOpciones, 3, 3);
    rejilla->setColumnStretch(2, 1);

    auto* botones = new QHBoxLayout;
    principal->addLayout(botones);
    BotonTitulo = new QPushButton(QStringLiteral("Título Listado"), this);
    BotonTitulo->setObjectName(QStringLiteral("BotonTitulo"));
    BotonEditarFormulario = new QPushButton(QStringLiteral(" Editar Formulario"), this);
    BotonEditarFormulario->setObjectName(QStringLiteral("BotonEditarFormulario"));
    BotonAceptar = new QPushButton(QStringLiteral("&Aceptar"), this);
    BotonAceptar->setObjectName(QStringLiteral("BotonAceptar"));
    BotonAceptar->setDefault(true);
    BotonCancelar = new QPushButton(QStringLiteral("&Cancelar"), this);
    BotonCancelar->setObjectName(QStringLiteral("BotonCancelar"));
    botones->addWidget(BotonTitulo);
    botones->addWidget(BotonEditarFormulario);
    botones->addStretch(1);
    botones->addWidget(BotonAceptar);
    botones->addWidget(BotonCancelar);

    // activated fires only on a user's pick, never on the setCurrentIndex call in Preparar. Only
    // the user's choices therefore move the query and the printer.
    connect(ComboListados, &QComboBox::activated, this,
            [this](int i) { Proteger([&] { ComboListadosChange(i); }); });
    ConectarProtegido(BotonOpciones, &QPushButton::clicked, this, [this] { BotonOpcionesClick(); });
    ConectarProtegido(BotonTitulo, &QPushButton::clicked, this, [this] { BotonTituloClick(); });
    ConectarProtegido(BotonAceptar, &QPushButton::clicked, this, [this] { BotonAceptarClick(); });
    ConectarProtegido(BotonEditarFormulario, &QPushButton::clicked, this,
                      [this] { BotonEditarFormularioClick(); });
    // reject goes through done(), so cancelling also puts the printer back.
    connect(BotonCancelar, &QPushButton::clicked, this, &QDialog::reject);
}

// The dialog closes first; the maintenance window then opens on the current
// listing, once the dialog's own loop has ended, and its designer with it.
void TFormImprimirListado::BotonEditarFormularioClick()
{
    // There is nothing to open without a current listing row.
    if (!qListados->isActive() || qListados->isEmpty())
        return;
    // Type and id are copied by value into the deferred call. By the time it runs, Mostrar has
    // returned and the stack dialog and its query are gone.
    const int tipo = qListados->fieldByName(QStringLiteral("TIPOLISTADO")).asInteger();
    const int id = qListados->fieldByName(QStringLiteral("IDLISTADOS")).asInteger();
    reject();
    QPointer<TFormPrincipalLegajario> principal = FormPrincipalLegajario();
    if (!principal)
        return;
    // A zero-delay timer runs only after control returns to the event loop, that is after the
    // modal loop has ended. With principal as the context object, the call is dropped if the main
    // window is destroyed first.
    QTimer::singleShot(0, principal, [principal, tipo, id] {
        Proteger([&] { principal->AbrirMantenimientoListados(tipo, id); });
    });
}

bool TFormImprimirListado::eventFilter(QObject* objeto, QEvent* evento)
{
    // Only the combo box is watched. Every event still continues to the base filter, so nothing is
    // swallowed.
    if (objeto == ComboListados) {
        if (evento->type() == QEvent::FocusIn) {
            etiquetas_.setEtiqueta1(LabelListado);
            etiquetas_.Resaltar();
        } else if (evento->type() == QEvent::FocusOut) {
            etiquetas_.Restaurar();
        }
    }
    return QDialog::eventFilter(objeto, evento);
}

void TFormImprimirListado::Mostrar()
{
    // A false Preparar is turned into EAbort. Proteger then returns false and EjecutarDialogo is
    // never reached.
    if (!Proteger([this] {
            if (!Preparar())
                throw EAbort();
        }))
        return;
    EjecutarDialogo(*this);
}

bool TFormImprimirListado::Preparar()
{
    // Any pending work of the session transaction is committed, keeping the transaction open,
    // before the listing query runs.
    db::Transaction& transaccion = DatosSesion().IBTransaccion();
    if (transaccion.isActive())
        transaccion.commitRetaining();
    GrupoSalida->setItems({QStringLiteral("Pantalla"), QStringLiteral("Impresora"),
                           QStringLiteral("E-Mail"), QStringLiteral("Excel")});
    // The printer output is preselected every time the dialog is prepared.
    GrupoSalida->setItemIndex(Impresora);
    try {
        AbrirListados();
    } catch (const db::DatabaseError& e) {
        // Ends with the silent abort: the window is not shown.
        TratarErrorBaseDatos(e);
    } catch (const std::exception&) {
        // Any other failure shows a notice, closes the dialog and returns false.
        MensajeAviso(QStringLiteral("Error en la apertura de las plantillas de listados ..."));
        reject();
        return false;
    }
    // An empty type range also ends with a notice and a closed dialog, and Mostrar then skips the
    // modal run.
    if (qListados->isEmpty()) {
        MensajeAviso(QStringLiteral("No existen listados definidos ..."));
        reject();
        return false;
    }
    ComboListados->clear();
    // The rows are added in query order, so the combo box lists the templates in the SQL's type
    // and name order.
    for (qListados->first(); !qListados->eof(); qListados->next())
        ComboListados->addItem(qListados->fieldByName(QStringLiteral("NOMBRE")).asString());
    // Returning to the first row means the first listing stays current when ListadoInicial is
    // empty.
    qListados->first();
    // A value of 0 keeps the box at 1. Other values are clamped to the spin box range of 1 to 999.
    if (CopiasIniciales != 0)
        EditCopias->setValue(CopiasIniciales);
    if (!ListadoInicial.isEmpty())
        qListados->locate(QStringLiteral("NOMBRE"), ListadoInicial);
    // The combo box is matched by name to wherever the query ended up. If two listings share that
    // name, findText selects the first.
    ComboListados->setCurrentIndex(
        ComboListados->findText(qListados->fieldByName(QStringLiteral("NOMBRE")).asString()));
    // The chosen listing's default printer becomes current before the dialog is even shown.
    SeleccionarImpresoraListado();
    return true;
}

void TFormImprimirListado::AbrirListados()
{
    // The query is closed first so that the new parameter values take effect on open.
    qListados->close();
    qListados->setParam(QStringLiteral("ParTipoDesde"), TipoListadoDesde);
    // A TipoListadoHasta of 0 gives a single-type range. For example, Desde 5 and Hasta 0 yield
    // BETWEEN 5 AND 5.
    qListados->setParam(QStringLiteral("ParTipoHasta"),
                        TipoListadoHasta == 0 ? TipoListadoDesde : TipoListadoHasta);
    qListados->open();
}

void TFormImprimirListado::ComboListadosChange(int indice)
{
    // Guards against an invalid index and against a query that failed to open.
    if (indice < 0 || !qListados->isActive())
        return;
    // The query row, not the combo index, decides the listing that every action uses. locate moves
    // it to the picked name.
    qListados->locate(QStringLiteral("NOMBRE"), ComboListados->itemText(indice));
    SeleccionarImpresoraListado();
}

void TFormImprimirListado::SeleccionarImpresoraListado()
{
    // A stored printer name that is not installed here yields a negative index. In that case the
    // printer that was current when the dialog opened is used.
    int indice =
        IndiceImpresora(qListados->fieldByName(QStringLiteral("IMPRESORADEFECTO")).asString());
    if (indice < 0)
        indice = ImpresoraAnterior;
    // The program's current printer changes now, while the dialog is still open. done() puts it
    // back.
    EstablecerImpresoraPredeterminadaNT(indice);
    MostrarImpresora(indice);
    ImpresoraElegida = indice;
}

void TFormImprimirListado::MostrarImpresora(int indice)
{
    const QStringList instaladas = ImpresorasInstaladas();
    // An index outside the installed list, for example -1 when no printer was current at start,
    // shows the no-printer text.
    LabelImpresora->setText(indice >= 0 && indice < instaladas.size()
                                ? instaladas.at(indice)
                                : QStringLiteral("(ninguna impresora instalada)"));
}

void TFormImprimirListado::BotonOpcionesClick()
{
    TFormOpcionesImpresora opciones(this);
    // The options dialog starts from the listing's printer and the copies now in the box.
    opciones.setIndiceImpresora(ImpresoraElegida);
    opciones.setCopias(EditCopias->value());
    // If the options dialog is cancelled, the printer and the copies stay as they were.
    if (EjecutarDialogo(opciones) != QDialog::Accepted)
        return;
    const int indice = opciones.IndiceImpresora();
    // The printer index and the copies are taken into the dialog only if the printer could
    // actually be set.
    if (EstablecerImpresoraPredeterminadaNT(indice)) {
        ImpresoraElegida = indice;
        MostrarImpresora(indice);
        EditCopias->setValue(opciones.Copias());
    } else {
        MensajeAviso(QStringLiteral("Fallo al establecer la impresora"));
    }
    DatosInformes().IndiceImpresora = indice;
}

void TFormImprimirListado::BotonTituloClick()
{
    // An empty title leaves the stored title untouched.
    const QString titulo = PedirTexto(QStringLiteral("Título Listado"),
                                      QStringLiteral("Introducir Título del Listado"), QString());
    if (titulo.isEmpty())
        return;
    TkvRxMemoryData& seleccion = *DatosInformes().RxDatosSeleccion;
    // The shared selection data is opened before the title is edited and posted into its Titulo
    // field.
    DatosInformes().AbrirDatosSeleccion();
    seleccion.edit();
    seleccion.fieldByName(QStringLiteral("Titulo")).setValue(titulo);
    seleccion.post();
}

void TFormImprimirListado::BotonAceptarClick()
{
    GrupoSalida->setFocus();
    // Disabled so a second click cannot start another output while this one runs.
    BotonAceptar->setEnabled(false);
    // The guard's destructor runs on a normal return and on an exception alike. The button is
    // re-enabled and the dialog closes with accept even when an output throws or is refused for
    // lack of permission.
    struct TAlFinal
    {
        TFormImprimirListado* ventana;
        ~TAlFinal()
        {
            ventana->BotonAceptar->setEnabled(true);
            ventana->accept();
        }
    } alFinal{this};
    Aceptar();
}

void TFormImprimirListado::Aceptar()
{
    // The cases follow the item order set in Preparar. An index outside the four does nothing, and
    // the dialog still closes.
    switch (GrupoSalida->ItemIndex()) {
    case Pantalla:
        return SalidaPantalla();
    case Impresora:
        return SalidaImpresora();
    case EMail:
        return SalidaCorreo();
    case Excel:
        return SalidaExcel();
    default:
        return;
    }
}

void TFormImprimirListado::SalidaPantalla()
{
    // Resets the preview's ini keys, then previews the template held in the LISTADO field of the
    // current row.
    PrepararSalidaPantalla();
    DatosInformes().PrevisualizarListado(qListados->fieldByName(QStringLiteral("LISTADO")));
}

void TFormImprimirListado::SalidaImpresora()
{
    // A print opens no preview, but a stale key must not steer the next one.
    PrepararSalidaPantalla();
    TDatosInformes& informes = DatosInformes();
    // The report module prints with these stored values rather than reading the dialog's controls.
    informes.IndiceImpresora = ImpresoraElegida;
    informes.CopiasImpresion = EditCopias->value();
    informes.ImprimirPlantillaListado(qListados->fieldByName(QStringLiteral("LISTADO")));
}

QList<TDestinatarioCorreo> TFormImprimirListado::Destinatarios() const
{
    QList<TDestinatarioCorreo> lista;
    // DireccionesCorreo sets the count of recipients. value() turns a missing name or origin at
    // the same index into an empty string.
    for (qsizetype i = 0; i < DireccionesCorreo.size(); ++i)
        lista.append({DireccionesCorreo.at(i), NombresCorreo.value(i), OrigenesCorreo.value(i)});
    return lista;
}

void TFormImprimirListado::SalidaCorreo()
{
    // Permissions are read from the ini file at each call, so a value written by another program
    // takes effect immediately.
    if (!LeerPermisosInforme().PuedeGuardar) {
        MensajeAvisoTitulo(QStringLiteral("Aviso"), SinPermisoGuardar);
        return;
    }
    // The attachment path is built from the listing name. A name that is not one plain file name
    // throws files::PathError before anything is written.
    NombreFicheroCorreo =
        RutaFicheroCorreo(qListados->fieldByName(QStringLiteral("NOMBRE")).asString());
    // The preview then reads the file, the subject and the recipients back from the ini file.
    PrepararSalidaCorreo(NombreFicheroCorreo, AsuntoCorreo, Destinatarios());
    DatosInformes().PrevisualizarListado(qListados->fieldByName(QStringLiteral("LISTADO")));
}

void TFormImprimirListado::SalidaExcel()
{
    if (!LeerPermisosInforme().PuedeGuardar) {
        MensajeAvisoTitulo(QStringLiteral("Aviso"), SinPermisoGuardar);
        return;
    }
    // With no source from the caller, the exception leaves the handler. The guard in
    // BotonAceptarClick still closes the dialog.
    if (!FuenteExcel)
        throw ELegajario(QStringLiteral("No hay datos que exportar a Excel."));
    ExportarExcel(FuenteExcel, ColumnasExcel);
}

void TFormImprimirListado::RestaurarImpresora()
{
    // Runs at most once, whichever of done() and the destructor comes first.
    if (restaurada_)
        return;
    restaurada_ = true;
    // The index is negative when no printer was current at construction.
    // RestablecerImpresoraActual is used instead of setting an index.
    if (ImpresoraAnterior >= 0)
        EstablecerImpresoraPredeterminadaNT(ImpresoraAnterior);
    else
        RestablecerImpresoraActual();
}

void TFormImprimirListado::done(int resultado)
{
    // Every close, whether accept, reject or Cancel, passes through here. The printer is therefore
    // restored as the dialog closes, not only when it is destroyed.
    RestaurarImpresora();
    QDialog::done(resultado);
}
