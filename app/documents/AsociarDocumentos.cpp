/*
 * A dialog that lists candidate documents and links the one the clerk picks to the document
 * current in tDocumentos. Asociar refuses to open without a current document, then FormShow opens
 * the shared query qListaDocumentos, bound to that document's id, the administrator company and
 * the calling program, and moves to the first candidate with the same account. A double click or
 * Aceptar checks tAsociados for the same pair and then adds it through AnadirAsociacion. A title
 * click picks the sort column, and the popup menu re-sorts while keeping the current document out
 * of the list. FormClose closes both shared datasets, through the scope guard in Asociar and again
 * from the destructor.
 */
#include "AsociarDocumentos.h"

#include "ImagenTipoFichero.h"
#include "ReglasNavegador.h"

#include "data/ClavesCarpeta.h"
#include "data/Codigos.h"
#include "data/ModuloDatos.h"
#include "data/ReglasArchivo.h"
#include "maintenance/EjecucionDialogos.h"
#include "maintenance/FiltrosRejilla.h"
#include "messages/Excepciones.h"
#include "messages/Guardia.h"
#include "messages/Mensajes.h"
#include "startup/ValoresSesion.h"

#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QScopeGuard>
#include <QShortcut>
#include <QStyle>
#include <QVBoxLayout>
#include <kvDBGrid.h>
#include <kvIBDataSet.h>
#include <kvIBQuery.h>
#include <kvPreguntas.h>
#include <screen/ScreenFit.h>

namespace {

// Turns a Latin-1 field or parameter name into the QString that fieldByName, findField and
// setParam take.
QString F(const char* nombre)
{
    return QLatin1String(nombre);
}

// The candidates' columns: field, width in characters, title.
const char* const kColumnas[][3] = {
    {"IconoTipo", "4", "    "},
    {"IconoAsociados", "6", "   "},
    {"ORIGEN_DOCUMENTO", "20", "Origen del Documento"},
    {"CUENTA", "12", "Cuenta"},
    {"NOMBRECUENTA", "35", "Nombre Cuenta"},
    {"TITULO_FICHERO", "40", "Título Documento"},
    {"NOMBRE_FICHERO", "40", "Nombre Documento"},
    {"VERSION_DOCUMENTO", "3", "Vers."},
    {"USUARIOALTA", "20", "Usuario Alta"},
    {"FECHAALTA", "12", "Fecha Alta"},
    {"RUTAFICHERO_ORIGINAL", "100", "Ruta Fichero Original"},
    {"RUTAFICHERO_SERVIDOR", "100", "Ruta Fichero Servidor"},
    {"NUMERO_REGISTRO", "10", "Nº Registro"},
    {"NUMERO_DOCUMENTO", "20", "Nº Documento"},
    {"FECHA_DOCUMENTO", "12", "Fecha Documento"},
    {"NIF", "20", "N.I.F."},
    {"TELEFONO", "15", "Teléfono"},
    {"FAX", "15", "Fax"},
};

// The two picture columns: their titles stay blank, they get no display label and they cannot be
// sorted.
bool EsColumnaImagen(const QString& campo)
{
    return campo == QLatin1String("IconoTipo") || campo == QLatin1String("IconoAsociados");
}

// The file type's own picture, as the browser's list shows it; the
// association picture; the origin code by its name.
bool PintarCelda(QPainter& pintor, QStyleOptionViewItem& opcion, const QModelIndex& celda,
                 db::Field* campo)
{
    // Returning true means the cell was painted here. Returning false leaves the drawing to the
    // grid, with the text possibly replaced.
    if (!campo)
        return false;
    const QString nombre = campo->fieldName();
    if (nombre == QLatin1String("ORIGEN_DOCUMENTO")) {
        // A code missing from the origin list keeps its stored text, because NombreOrigenDocumento
        // gives empty for it.
        const QString texto = NombreOrigenDocumento(opcion.text);
        if (!texto.isEmpty())
            opcion.text = texto;
        return false;
    }
    if (!EsColumnaImagen(nombre))
        return false;
    // The cell's value is the picture index itself, for example the file type's icon position from
    // TiposFichero.
    const int indice = celda.data(Qt::DisplayRole).toInt();
    const int lado = LadoImagenCelda(opcion);
    if (nombre == QLatin1String("IconoTipo")) {
        PintarImagenCelda(pintor, opcion, ImagenTipoFichero(indice, lado));
        return true;
    }
    // Every value at or above IconoAsociadosEntrantes gets the same link icon from the widget's
    // style, or from the application's style when the cell has no widget.
    if (indice < IconoAsociadosEntrantes) {
        PintarImagenCelda(pintor, opcion, QPixmap()); // no association: an empty cell
        return true;
    }
    const QStyle* estilo = opcion.widget ? opcion.widget->style() : QApplication::style();
    PintarImagenCelda(pintor, opcion, estilo->standardIcon(QStyle::SP_FileLinkIcon).pixmap(lado));
    return true;
}

// 0 stands for "no row" on an inactive or empty dataset, so callers treat any id <= 0 as nothing
// selected.
int IdActual(db::DataSet& ds)
{
    if (!ds.isActive() || ds.isEmpty())
        return 0;
    return ds.fieldByName(F("IDDOCUMENTOS")).asInteger();
}

} // namespace

// Only builds the widgets; no data is opened until FormShow.
TFormAsociarDocumentos::TFormAsociarDocumentos(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FormAsociarDocumentos"));
    setWindowTitle(QStringLiteral("  Asociar Documentos"));
    CrearControles();
}

// Closes the shared datasets only while ExisteDatos() holds.
TFormAsociarDocumentos::~TFormAsociarDocumentos()
{
    if (ExisteDatos())
        FormClose();
}

void TFormAsociarDocumentos::CrearControles()
{
    screen::resizeToFit(*this, {900, 520});
    auto* caja = new QVBoxLayout(this);
    auto* titulo = new QLabel(QStringLiteral(" Lista de Documentos a Asociar"), this);
    titulo->setObjectName(QStringLiteral("fcLabelTitulo"));
    titulo->setStyleSheet(QStringLiteral("font-weight: bold; color: white; background: #1f3d5e; "
                                         "padding: 4px;"));
    caja->addWidget(titulo);

    kvDBGridAsociadosExpand = new TkvDBGrid(this);
    kvDBGridAsociadosExpand->setObjectName(QStringLiteral("kvDBGridAsociadosExpand"));
    kvDBGridAsociadosExpand->setToolTip(
        QStringLiteral("Pulsar Doble Click para ASOCIAR el Documento seleccionado"));
    kvDBGridAsociadosExpand->setReadOnly(true);
    kvDBGridAsociadosExpand->setDataSource(Datos().dsListaDocumentos);
    // One tab-separated line per column, in the order of kColumnas: field, width, title, for
    // example "CUENTA\t12\tCuenta".
    QStringList lineas;
    for (const auto& c : kColumnas)
        lineas << QString::fromUtf8(c[0]) + QLatin1Char('\t') + QLatin1String(c[1]) +
                      QLatin1Char('\t') + QString::fromUtf8(c[2]);
    kvDBGridAsociadosExpand->setSelected(lineas);
    kvDBGridAsociadosExpand->OnDrawColumnCell = &PintarCelda;
    caja->addWidget(kvDBGridAsociadosExpand, 1);

    auto* pie = new QHBoxLayout;
    pie->addStretch(1);
    kvBotonAceptar = new QPushButton(QStringLiteral("&Aceptar"), this);
    kvBotonAceptar->setObjectName(QStringLiteral("kvBotonAceptar"));
    kvBotonSalir = new QPushButton(QStringLiteral("  &Salir"), this);
    kvBotonSalir->setObjectName(QStringLiteral("kvBotonSalir"));
    // Esc leaves as "Salir" does; a shortcut on the button itself would take
    // the place of its Alt+S.
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    connect(escape, &QShortcut::activated, kvBotonSalir, &QAbstractButton::click);
    pie->addWidget(kvBotonAceptar);
    pie->addWidget(kvBotonSalir);
    caja->addLayout(pie);

    PopupMenuOrdenar = new QMenu(this);
    OrdenarelCampoAscendente =
        PopupMenuOrdenar->addAction(QStringLiteral("    Ordenar el Campo:  Ascendentemente"));
    PopupMenuOrdenar->addSeparator();
    OrdenarelCampoDescendente =
        PopupMenuOrdenar->addAction(QStringLiteral("    Ordenar el Campo:  Descendentemente"));

    ConectarProtegido(kvBotonSalir, &QPushButton::clicked, this, [this] { reject(); });
    ConectarProtegido(kvBotonAceptar, &QPushButton::clicked, this,
                      [this] { kvBotonAceptarClick(); });
    ConectarProtegido(kvDBGridAsociadosExpand, &QAbstractItemView::doubleClicked, this,
                      [this] { kvDBGridAsociadosExpandDblClick(); });
    ConectarProtegido(
        kvDBGridAsociadosExpand, &TkvDBGrid::OnTitleButtonClick, this,
        [this](const QString& campo) { kvDBGridAsociadosExpandTitleButtonClick(campo); });
    ConectarProtegido(OrdenarelCampoAscendente, &QAction::triggered, this,
                      [this] { OrdenarLista(true); });
    ConectarProtegido(OrdenarelCampoDescendente, &QAction::triggered, this,
                      [this] { OrdenarLista(false); });
}

void TFormAsociarDocumentos::Asociar(QWidget* parent)
{
    // Precondition: tDocumentos must stand on a document with a positive id, otherwise no dialog
    // is built.
    if (IdActual(*Datos().tDocumentos) <= 0) {
        MensajeAviso(QStringLiteral("\t\n\t\nDebe seleccionar antes el documento al que asociar "
                                    "otros documentos."));
        return;
    }
    TFormAsociarDocumentos ventana(parent);
    // The datasets are closed even when FormShow or the dialog throws.
    auto cerrar = qScopeGuard([&ventana] { ventana.FormClose(); });
    ventana.FormShow();
    EjecutarDialogo(ventana);
}

void TFormAsociarDocumentos::FormShow()
{
    TDatos& datos = Datos();
    TkvIBQuery& q = *datos.qListaDocumentos;
    // Kept for the whole dialog: it is the owner of any new association, and the parameter that
    // leaves this document out of its own candidates.
    idDocumento_ = IdActual(*datos.tDocumentos);
    const QString cuenta = datos.tDocumentos->isActive() && !datos.tDocumentos->isEmpty()
                               ? datos.tDocumentos->fieldByName(F("CUENTA")).asString()
                               : QString();
    // Closed first so that the new parameter values take effect when the query reopens.
    q.close();
    q.setParam(F("ParIdDocumento"), idDocumento_);
    q.setParam(F("ParIdEmpresaAdministrador"), Sesion().IdEmpresaAdministrador);
    q.setParam(F("ParOrigen"), Sesion().ProgramaOrigen);
    q.open();
    // The sort menu names the columns by their titles.
    for (const auto& c : kColumnas)
        if (db::Field* f = q.findField(QLatin1String(c[0])); f && !EsColumnaImagen(f->fieldName()))
            f->setDisplayLabel(QString::fromUtf8(c[2]));
    // The account was read before the query was reopened.
    PosicionarEnCuenta(cuenta);
}

// The first candidate with the account (none matches none), else the first.
void TFormAsociarDocumentos::PosicionarEnCuenta(const QString& cuenta)
{
    TkvIBQuery& q = *Datos().qListaDocumentos;
    q.disableControls();
    const auto fin = qScopeGuard([&q] { q.enableControls(); });
    // Controls stay disabled while scanning so the grid does not follow each row. On a match the
    // loop returns with the cursor on it, and the guard re-enables controls on either path.
    for (q.first(); !q.eof(); q.next())
        if (q.fieldByName(F("CUENTA")).asString() == cuenta)
            return;
    q.first();
}

void TFormAsociarDocumentos::kvDBGridAsociadosExpandDblClick()
{
    TDatos& datos = Datos();
    const int candidato = IdActual(*datos.qListaDocumentos);
    // Needs both a document to associate to and a candidate row.
    if (idDocumento_ <= 0 || candidato <= 0)
        return;
    // The association goes ahead only if the clerk confirms it.
    if (!MensajeAvisoError(QStringLiteral("\t\nAviso"),
                           QStringLiteral("¿ Desea Asociar el Documento seleccionado ?"), 1))
        return;
    TkvIBDataSet& a = *datos.tAsociados;
    a.close();
    a.setParam(F("ParIdDocumento"), idDocumento_);
    a.open();
    // tAsociados holds the current document's links. An existing pair with this candidate is
    // refused, so the same link is never added twice from here.
    for (a.first(); !a.eof(); a.next()) {
        if (a.fieldByName(F("ID_DOCUMENTO")).asInteger() == idDocumento_ &&
            a.fieldByName(F("ID_DOCUMENTOASOCIADO")).asInteger() == candidato) {
            MensajeAviso(QStringLiteral("\t\n\t\nEl documento ya se encuentra Asociado a la "
                                        "Ficha."));
            return;
        }
    }
    // A true result means the link was stored.
    if (AnadirAsociacion(datos, idDocumento_, candidato))
        return;
    // Another clerk deleted one of the two: the candidates as stored now.
    ReabrirCandidatos(candidato);
    // The error is raised after the reopen, so the grid already reflects the deletion when the
    // message shows.
    throw ELegajario(TextoDocumentoInexistente());
}

void TFormAsociarDocumentos::ReabrirCandidatos(int candidato)
{
    TkvIBQuery& q = *Datos().qListaDocumentos;
    q.close();
    q.open();
    // The reopen reuses the bound parameters, then returns to the candidate when one was given.
    if (candidato > 0)
        q.locate(F("IDDOCUMENTOS"), candidato);
}

void TFormAsociarDocumentos::kvBotonAceptarClick()
{
    // The dialog closes whatever the association step did.
    auto cerrar = qScopeGuard([this] { accept(); });
    // If this throws, the guard still accepts during unwinding and the exception continues to the
    // caller.
    kvDBGridAsociadosExpandDblClick();
}

void TFormAsociarDocumentos::FormClose()
{
    TDatos& datos = Datos();
    // Both datasets belong to the data module and other windows use them, so they are closed
    // rather than left open.
    datos.qListaDocumentos->close();
    datos.tAsociados->close();
}

void TFormAsociarDocumentos::kvDBGridAsociadosExpandTitleButtonClick(const QString& campo,
                                                                     bool menu)
{
    // Picture columns hold icon indexes, not values to sort by.
    if (EsColumnaImagen(campo)) {
        MensajeAviso(QStringLiteral("\t\n\t\nCampo asociado a una Imagen.\t\n\t\nNo puede "
                                    "ordenarse por este tipo de Campo."));
        return;
    }
    // Remembered for OrdenarLista, which runs later from the menu.
    CampoOrdenacion = campo;
    const db::Field* f = Datos().qListaDocumentos->findField(campo);
    // Falls back to the raw field name when the query has no such field.
    const QString etiqueta = f ? f->displayLabel() : campo;
    OrdenarelCampoAscendente->setText(QStringLiteral("Ordenar Ascendente por el Campo:   ") +
                                      etiqueta);
    OrdenarelCampoDescendente->setText(QStringLiteral("Ordenar Descendente por el Campo:   ") +
                                       etiqueta);
    // The menu pops up at the mouse pointer only when menu is set.
    if (menu)
        PopupMenuOrdenar->popup(QCursor::pos());
}

void TFormAsociarDocumentos::OrdenarLista(bool ascendente)
{
    // Up to the candidate found again, not only while the list reopens.
    const TkvCursorEspera espera;
    TkvIBQuery& q = *Datos().qListaDocumentos;
    // Taken before re-sorting so the same candidate can be found again afterwards.
    const int candidato = IdActual(q);
    // The column as the statement names it; the current document stays
    // excluded through the parameter bound again.
    const db::Field* f = CampoOrdenacion.isEmpty() ? nullptr : q.findField(CampoOrdenacion);
    // The field's origin is the column as the SQL statement knows it. With no origin, or no field,
    // the stored field name is passed as it is.
    const QString campo = f && !f->origin().isEmpty() ? f->origin() : CampoOrdenacion;
    OrdenarRejilla(ascendente, campo, &q, idDocumento_, QStringLiteral("ParIdDocumento"));
    // A closed query after re-sorting leaves nothing to locate.
    if (candidato > 0 && q.isActive())
        q.locate(F("IDDOCUMENTOS"), candidato);
    kvDBGridAsociadosExpand->setFocus();
}
