/*
 * Builds a read-only maintenance form for the document history: a list of documents from
 * qMantHistorico, a record page of views bound to the same source, and a grid of the current
 * document's history rows from qHistorico. Each opening of the form reloads the list, moves to
 * IdDocumentoPosicionar when one is set, and reopens the history for the current document. After
 * that, record moves reopen the history through kvDBEditIDFichaChange, except while Cargando marks
 * a reload in progress. The company name is read from a second database and shown only when
 * ProgramaOrigen is not CodigoProgramaContable. A button opens a dialog with more fields of the
 * current record.
 */
#include "MantenimientoHistorico.h"

#include "ImagenTipoFichero.h"
#include "data/Codigos.h"
#include "data/ModuloDatos.h"
#include "data/ReglasArchivo.h"
#include "maintenance/EjecucionDialogos.h"
#include "messages/Guardia.h"
#include "messages/Mensajes.h"
#include "messages/Varios.h"
#include "startup/ModuloSesion.h"
#include "startup/ValoresSesion.h"

#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QShortcut>
#include <QShowEvent>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <db/StatementHelpers.h>
#include <kvDBCheckBox.h>
#include <kvDBComboBox.h>
#include <kvDBEdit.h>
#include <kvDBGrid.h>
#include <kvIBQuery.h>

namespace {

// Size passed to ImagenTipoFichero for the file-type picture in the more-data dialog.
constexpr int kLadoImagenTipo = 32;

QString F(const char* nombre)
{
    return QLatin1String(nombre);
}

// Builds one column line for a grid's setSelected by joining field, width and title with tabs; the
// title is read as UTF-8 because titles carry accented letters. For example, ("NIF", "20",
// "N.I.F.") gives "NIF\t20\tN.I.F.".
QString Linea(const char* campo, const char* ancho, const char* titulo)
{
    return QLatin1String(campo) + QLatin1Char('\t') + QLatin1String(ancho) + QLatin1Char('\t') +
           QString::fromUtf8(titulo);
}

// The list's columns: field, width in characters, title.
const char* const kColumnasLista[][3] = {
    {"CODIGOTIPODOCUMENTO", "4", "Cód. Tipo"},
    {"NOMBRETIPODOCUMENTO", "25", "Tipo Documento"},
    {"NUMERO_REGISTRO", "10", "Nº. Reg."},
    {"TITULO_FICHERO", "40", "Título fichero"},
    {"NOMBRE_FICHERO", "50", "Nombre Fichero"},
    {"VERSION_DOCUMENTO", "10", "Versión"},
    {"TIPO_FICHERO", "2", "Tipo Fichero"},
    {"FECHAALTA", "15", "Fecha Alta"},
    {"FECHAMODIFICACION", "15", "Fecha Modificación"},
    {"USUARIOALTA", "20", "Usuario Alta"},
    {"USUARIOMODIFICACION", "20", "Usuario Modificación"},
    {"OBSERVACIONES", "50", "Observaciones"},
    {"ORIGEN_DOCUMENTO", "20", "Origen"},
    {"NUMERO_DOCUMENTO", "20", "Nº Documento"},
    {"FECHA_DOCUMENTO", "18", "Fecha Documento"},
    {"CUENTA", "12", "Cuenta"},
    {"NOMBRECUENTA", "50", "Nombre Cuenta"},
    {"NIF", "20", "N.I.F."},
    {"TELEFONO", "15", "Teléfono"},
    {"FAX", "15", "Fax."},
    {"RUTAFICHERO_ORIGINAL", "100", "Ruta Fichero Original"},
    {"RUTAFICHERO_SERVIDOR", "100", "Ruta Fichero Servidor"},
    {"PALABRAS_CLAVE", "100", "Palabras Clave"},
};

// The origin codes the list shows by name; any other shows as stored.
const char* const kOrigenesLista[][2] = {
    {"PR", "Presupuestos"},        {"PV", "Pedidos de Venta"},
    {"PC", "Pedidos de Compra"},   {"AV", "Albaranes de Venta"},
    {"AC", "Albaranes de Compra"}, {"FV", "Facturas de Venta"},
    {"FC", "Facturas de Compra"},  {"RC", "Recibos de Cobro"},
    {"RP", "Recibos de Pago"},     {"RE", "Remesas"},
    {"LV", "Listados Varios"},     {"NO", "Nóminas"},
    {"MH", "Modelos Hacienda"},    {"XX", "Otros"},
};

// Names a file type for both the list and the combo; the letter E gets a fixed Excel label instead
// of its stored name.
QString NombreTipo(const TipoFichero& t)
{
    return t.letra == u'E' ? QStringLiteral("Microsoft Excel (*.xls)")
                           : QString::fromUtf8(t.nombre);
}

// Makes a read-only edit bound to one field of dsMantHistorico, named kvDBEdit plus the field, so
// "CUENTA" gives kvDBEditCUENTA. Every view on the record page and in the more-data dialog is made
// here, so none of them can write.
TkvDBEdit* Vista(QWidget* padre, const char* campo)
{
    auto* e = new TkvDBEdit(padre);
    e->setObjectName(QStringLiteral("kvDBEdit") + QLatin1String(campo));
    e->setReadOnly(true);
    e->setDataSource(Datos().dsMantHistorico);
    e->setDataField(QLatin1String(campo));
    return e;
}

} // namespace

TFormMantenimientoHistorico::TFormMantenimientoHistorico(QWidget* parent)
    : TFormMantenimiento(parent)
{
    setObjectName(QStringLiteral("FormMantenimientoHistorico"));
    setWindowTitle(QStringLiteral("  Mantenimiento Histórico"));
    // Opaque over the container's information text.
    setAutoFillBackground(true);
    TDatos& datos = Datos();
    // Key and master field are both the document id, the same field that IdActual and the
    // repositioning in MostrarHistorico read.
    CampoClave = QStringLiteral("IDDOCUMENTOS");
    CampoMaestro = QStringLiteral("IDDOCUMENTOS");
    ParametroMaestro.clear();
    DataSetMaestro = datos.qMantHistorico;
    ControlLista = kvDBGridLista;
    FuenteLista = datos.dsMantHistorico;
    FuenteFicha = datos.dsMantHistorico;
    OpcionMostrar = 3;
    // Reopening the list is handed to AbrirMantHistorico.
    AlReabrirLista = [](TFormMantenimiento&) { AbrirMantHistorico(); };

    // Nothing here changes a record.
    for (BotonNavegador b :
         {NavInsertar, NavEliminar, NavModificar, NavConfirmar, NavCancelar, NavRefrescar})
        BotonesNavegador[b]->setVisible(false);
    // Removing the actions from the form as well as hiding them stops their keys from reaching
    // this form.
    for (QAction* a : {AccionAnadir, AccionModificar, AccionEliminar}) {
        removeAction(a);
        a->setVisible(false);
    }
    kvDBGridLista->setReadOnly(true);
    ColumnasLista();
    CrearFicha();
    // Set only after CrearFicha, because CrearFicha is what creates kvDBEditCuenta.
    PrimerControlFicha = kvDBEditCuenta;
}

TFormMantenimientoHistorico::~TFormMantenimientoHistorico() = default;

void TFormMantenimientoHistorico::ColumnasLista()
{
    QStringList lineas;
    for (const auto& c : kColumnasLista)
        lineas << Linea(c[0], c[1], c[2]);
    kvDBGridLista->setSelected(lineas);
    // The base draws the current row; the codes show by name.
    auto resaltar = kvDBGridLista->OnDrawColumnCell;
    // The previous handler is captured by value before OnDrawColumnCell is overwritten, so it
    // still runs after the text is changed. For example, a stored PV is drawn as Pedidos de Venta.
    // With no earlier handler, the lambda returns false.
    kvDBGridLista->OnDrawColumnCell = [resaltar](QPainter& pintor, QStyleOptionViewItem& opcion,
                                                 const QModelIndex& celda, db::Field* campo) {
        if (campo && campo->fieldName() == QLatin1String("TIPO_FICHERO"))
            opcion.text = TextoTipoFichero(opcion.text);
        else if (campo && campo->fieldName() == QLatin1String("ORIGEN_DOCUMENTO"))
            opcion.text = TextoOrigen(opcion.text);
        return resaltar && resaltar(pintor, opcion, celda, campo);
    };
}

void TFormMantenimientoHistorico::CrearFicha()
{
    // The page stacks the detail grid above a history grid, which takes the spare height.
    auto* caja = new QVBoxLayout(PanelFicha);
    auto* g = new QGridLayout;
    caja->addLayout(g);
    auto etiqueta = [this](const char* texto) {
        auto* l = new QLabel(QString::fromUtf8(texto), PanelFicha);
        return l;
    };
    kvDBEditCuenta = Vista(PanelFicha, "CUENTA");
    kvDBEditCuenta->setMaximumWidth(140);
    kvDBEditNombreCuenta = Vista(PanelFicha, "NOMBRECUENTA");
    g->addWidget(etiqueta("Cliente / Proveedor"), 0, 0);
    auto* cuenta = new QHBoxLayout;
    cuenta->addWidget(kvDBEditCuenta);
    cuenta->addWidget(kvDBEditNombreCuenta, 1);
    // Account and its name share row 0 across columns 1 to 3, and the name edit takes the extra
    // width.
    g->addLayout(cuenta, 0, 1, 1, 3);

    kvDBComboBoxOrigen = new TkvDBComboBox(PanelFicha);
    kvDBComboBoxOrigen->setObjectName(QStringLiteral("kvDBComboBoxOrigen"));
    // Each item pairs a name with its code, separated by a tab. The items come from
    // OrigenesDocumento(), not from kOrigenesLista, which the list uses.
    QStringList origenes;
    for (const TOrigenDocumento& o : OrigenesDocumento())
        origenes << QString::fromUtf8(o.nombre) + QLatin1Char('\t') + QLatin1String(o.codigo);
    kvDBComboBoxOrigen->setMapList(true);
    kvDBComboBoxOrigen->setItems(origenes);
    kvDBComboBoxOrigen->setDataSource(Datos().dsMantHistorico);
    kvDBComboBoxOrigen->setDataField(F("ORIGEN_DOCUMENTO"));
    // Disabled because the form only shows records; the web check box below is disabled for the
    // same reason.
    kvDBComboBoxOrigen->setEnabled(false);
    g->addWidget(etiqueta("Origen del Documento"), 1, 0);
    g->addWidget(kvDBComboBoxOrigen, 1, 1);
    kvDBEditTelefono = Vista(PanelFicha, "TELEFONO");
    g->addWidget(etiqueta("Teléfono"), 1, 2);
    g->addWidget(kvDBEditTelefono, 1, 3);

    kvDBEditFechaAlta = Vista(PanelFicha, "FECHAALTA");
    kvDBEditUsuarioAlta = Vista(PanelFicha, "USUARIOALTA");
    g->addWidget(etiqueta("Fecha de Alta"), 2, 0);
    auto* alta = new QHBoxLayout;
    alta->addWidget(kvDBEditFechaAlta);
    alta->addWidget(kvDBEditUsuarioAlta);
    g->addLayout(alta, 2, 1);
    kvDBEditRegistro = Vista(PanelFicha, "NUMERO_REGISTRO");
    kvDBEditRegistro->setStyleSheet(
        QStringLiteral("color: green; font-weight: bold; background: #f0fff0;"));
    g->addWidget(etiqueta("Registro Nº."), 2, 2);
    g->addWidget(kvDBEditRegistro, 2, 3);

    kvDBEditTitulo = Vista(PanelFicha, "TITULO_FICHERO");
    g->addWidget(etiqueta("Título del Documento"), 3, 0);
    g->addWidget(kvDBEditTitulo, 3, 1, 1, 3);

    // MostrarHistorico shows or hides this label, the company name and the web check box together,
    // depending on ProgramaOrigen.
    LabelEmpresa = etiqueta("Empresa");
    LabelEmpresa->setObjectName(QStringLiteral("LabelEmpresa"));
    LabelNombreEmpresa = new QLabel(PanelFicha);
    LabelNombreEmpresa->setObjectName(QStringLiteral("LabelNombreEmpresa"));
    LabelNombreEmpresa->setStyleSheet(QStringLiteral("background: white; border: 1px solid "
                                                     "#c0c0c0; padding: 1px 3px;"));
    kvDBCheckBoxPlataformaWeb =
        new TkvDBCheckBox(QStringLiteral("Visible Plataforma WEB"), PanelFicha);
    kvDBCheckBoxPlataformaWeb->setObjectName(QStringLiteral("kvDBCheckBoxPlataformaWeb"));
    // The field stores 1 for checked and 0 for unchecked.
    kvDBCheckBoxPlataformaWeb->setValueChecked(QStringLiteral("1"));
    kvDBCheckBoxPlataformaWeb->setValueUnchecked(QStringLiteral("0"));
    kvDBCheckBoxPlataformaWeb->setDataSource(Datos().dsMantHistorico);
    kvDBCheckBoxPlataformaWeb->setDataField(F("PLATAFORMAWEB_VISIBLESN"));
    kvDBCheckBoxPlataformaWeb->setEnabled(false);
    g->addWidget(LabelEmpresa, 4, 0);
    g->addWidget(LabelNombreEmpresa, 4, 1);
    g->addWidget(kvDBCheckBoxPlataformaWeb, 4, 2);
    kvBoton1 = new QPushButton(QStringLiteral("Mas  >>>"), PanelFicha);
    kvBoton1->setObjectName(QStringLiteral("kvBoton1"));
    g->addWidget(kvBoton1, 4, 3, Qt::AlignRight);
    // Columns 1 and 3 hold the values and share the spare width, while the label columns keep
    // their natural size.
    g->setColumnStretch(1, 1);
    g->setColumnStretch(3, 1);

    auto* titulo = new QLabel(QStringLiteral("    Histórico"), PanelFicha);
    titulo->setStyleSheet(QStringLiteral("font-weight: bold; color: white; background: #1f3d5e; "
                                         "padding: 3px;"));
    caja->addWidget(titulo);
    kvDBGridHistorico = new TkvDBGrid(PanelFicha);
    kvDBGridHistorico->setObjectName(QStringLiteral("kvDBGridHistorico"));
    kvDBGridHistorico->setReadOnly(true);
    kvDBGridHistorico->setDataSource(Datos().dsHistorico);
    kvDBGridHistorico->setSelected(
        {Linea("USUARIO", "15", "Usuario"), Linea("TIPOOPERACION", "20", "Tipo Operación"),
         Linea("VERSIONDOCUMENTO", "6", "Versión Doc."),
         Linea("FECHACREACION", "18", "Fecha Creación"),
         Linea("FECHAMODIFICACION", "18", "Fecha Modificación"),
         Linea("FECHAULTIMOACCESO", "18", "Fecha último Acceso"),
         Linea("FECHAMOVIMIENTO", "18", "Fecha Movimiento"),
         Linea("RUTADOCUMENTOVERSION", "60", "Ruta Copia Versión de Documento")});
    // Only TIPOOPERACION is renamed, through NombreOperacion. Unlike the list's handler, this one
    // chains to no earlier handler and always returns false.
    kvDBGridHistorico->OnDrawColumnCell = [](QPainter&, QStyleOptionViewItem& opcion,
                                             const QModelIndex&, db::Field* campo) {
        if (campo && campo->fieldName() == QLatin1String("TIPOOPERACION"))
            opcion.text = TextoOperacion(opcion.text);
        return false;
    };
    caja->addWidget(kvDBGridHistorico, 1);

    ConectarProtegido(kvBoton1, &QPushButton::clicked, this, [this] { kvBoton1Click(); });
    // The record page's help opens its own manual page.
    if (auto* ayuda = PaginaFicha->findChild<QToolButton*>()) {
        // Drops every connection from that button's click to this form before adding the new one,
        // so a click no longer also runs the page's previous help handler.
        disconnect(ayuda, &QToolButton::clicked, this, nullptr);
        ConectarProtegido(ayuda, &QToolButton::clicked, this, [this] { kvBotonAyudaFichaClick(); });
    }
}

// Returns the type's name only when the letter is found in TiposFichero and is also one of
// PWETIMRDA. For example, E gives the Excel label. Any other letter, or one not found, is returned
// as stored.
QString TFormMantenimientoHistorico::TextoTipoFichero(const QString& letra)
{
    for (const TipoFichero& t : TiposFichero) {
        if (letra == QString(t.letra) && QStringLiteral("PWETIMRDA").contains(t.letra))
            return NombreTipo(t);
    }
    return letra;
}

// Linear search of kOrigenesLista. For example, "FC" gives Facturas de Compra, while an unknown
// code such as "ZZ" comes back unchanged.
QString TFormMantenimientoHistorico::TextoOrigen(const QString& codigo)
{
    for (const auto& o : kOrigenesLista)
        if (codigo == QLatin1String(o[0]))
            return QString::fromUtf8(o[1]);
    return codigo;
}

QString TFormMantenimientoHistorico::TextoOperacion(const QString& codigo)
{
    return NombreOperacion(codigo);
}

// Counts the history rows for the document. Ids of zero or below return false without querying,
// which covers the 0 that IdActual gives for an empty list.
bool TFormMantenimientoHistorico::TieneHistorico(int idDocumento)
{
    return idDocumento > 0 &&
           db::value(DatosSesion().BaseDatos,
                     QStringLiteral("SELECT COUNT(*) FROM HISTORICODOCUMENTOS WHERE "
                                    "ID_DOCUMENTO = :ParIdDocumento"),
                     {{QStringLiteral("ParIdDocumento"), idDocumento}})
                   .toInt() > 0;
}

QString TFormMantenimientoHistorico::AvisoSinHistorico()
{
    return QStringLiteral("\t\n\t\nEl documento seleccionado no tiene Histórico.");
}

void TFormMantenimientoHistorico::showEvent(QShowEvent* evento)
{
    TFormMantenimiento::showEvent(evento);
    // The container shows it on every opening.
    if (!evento->spontaneous())
        Proteger([this] { MostrarHistorico(); });
}

// Returns 0 when the list is closed or empty; AbrirHistoricoActual passes that on as its
// parameter, and TieneHistorico treats it as having no history.
int TFormMantenimientoHistorico::IdActual() const
{
    const TkvIBQuery& q = *Datos().qMantHistorico;
    if (!q.isActive() || q.isEmpty())
        return 0;
    return q.fieldByName(F("IDDOCUMENTOS")).asInteger();
}

void TFormMantenimientoHistorico::MostrarHistorico()
{
    // MostrarEmpresa makes the same test, so the company row is hidden exactly when it would not
    // be filled.
    const bool comercial = Sesion().ProgramaOrigen != CodigoProgramaContable;
    for (QWidget* w : std::initializer_list<QWidget*>{LabelEmpresa, LabelNombreEmpresa,
                                                      kvDBCheckBoxPlataformaWeb})
        w->setVisible(comercial);
    {
        // While close, open and locate move the cursor, Cargando stops kvDBEditIDFichaChange from
        // reopening the history for each move. The scope guard clears it even if opening throws.
        Cargando = 1;
        const auto fin = qScopeGuard([this] { Cargando = 0; });
        TkvIBQuery& q = *Datos().qMantHistorico;
        // Closing first makes each showing of the form reread the rows, even when the list is
        // already open.
        q.close();
        q.open();
        // The sort question and label name the columns by their titles.
        for (const auto& c : kColumnasLista)
            if (db::Field* f = q.findField(QLatin1String(c[0])))
                f->setDisplayLabel(QString::fromUtf8(c[2]));
        // An id of zero or less skips repositioning. When locate fails, TieneHistorico picks the
        // warning: either the document has history but is not in the list, or it has no history at
        // all.
        if (IdDocumentoPosicionar > 0 && !q.locate(F("IDDOCUMENTOS"), IdDocumentoPosicionar)) {
            // Never another document in its place without saying so.
            MensajeAviso(TieneHistorico(IdDocumentoPosicionar)
                             ? QStringLiteral("\t\n\t\nEl documento seleccionado no se encuentra "
                                              "en la lista del Histórico.")
                             : AvisoSinHistorico());
        }
        // Called here explicitly, because Cargando kept the per-record handler from doing it
        // during the reload.
        AbrirHistoricoActual();
    }
    // Runs after the reload because it reads the list's current row.
    MostrarEmpresa();
}

// Base handling runs first. Outside a reload, the history then follows the new record, and the
// company label is refreshed in both cases.
void TFormMantenimientoHistorico::kvDBEditIDFichaChange()
{
    TFormMantenimiento::kvDBEditIDFichaChange();
    if (!Cargando)
        AbrirHistoricoActual();
    MostrarEmpresa();
}

// The parameter is set between close and open so the new id takes effect; with an empty list the
// id is 0.
void TFormMantenimientoHistorico::AbrirHistoricoActual()
{
    TkvIBQuery& h = *Datos().qHistorico;
    h.close();
    h.setParam(F("ParIdDocumento"), IdActual());
    h.open();
}

void TFormMantenimientoHistorico::MostrarEmpresa()
{
    // Nothing to do here, because under CodigoProgramaContable MostrarHistorico hides this label.
    if (Sesion().ProgramaOrigen == CodigoProgramaContable)
        return;
    const TkvIBQuery& q = *Datos().qMantHistorico;
    if (!q.isActive() || q.isEmpty()) {
        LabelNombreEmpresa->clear();
        return;
    }
    // Read as text so that an empty value can be told apart from a real one; "7" is queried as id
    // 7, and a value that is not a number becomes 0 through toInt.
    const QString empresa = q.fieldByName(F("ID_EMPRESA")).asString();
    if (empresa.isEmpty()) {
        LabelNombreEmpresa->setText(QStringLiteral("SIN EMPRESA"));
        return;
    }
    db::Database& llamante = DatosSesion().BaseDatos_OR3;
    QString nombre;
    // When BaseDatos_OR3 is closed, the label is cleared rather than left showing an earlier
    // company's name.
    if (llamante.isOpen())
        nombre = db::value(llamante,
                           QStringLiteral("SELECT NOMBRE FROM EMPRESAS WHERE IDEMPRESAS = :ParId"),
                           {{QStringLiteral("ParId"), empresa.toInt()}})
                     .toString();
    LabelNombreEmpresa->setText(nombre);
}

void TFormMantenimientoHistorico::kvBoton1Click()
{
    // Built on the stack and run through EjecutarDialogo. Its memos read the current record while
    // the dialog is being built, so they show the row selected at the moment of the click.
    TFormVerMasDatosFichaDocumento ventana;
    EjecutarDialogo(ventana);
}

void TFormMantenimientoHistorico::kvBotonAyudaFichaClick()
{
    MostrarAyuda(QStringLiteral("16"));
}

// ---- the more-data dialog ----------------------------------------------------

TFormVerMasDatosFichaDocumento::TFormVerMasDatosFichaDocumento(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FormVerMasDatosFichaDocumento"));
    setWindowTitle(QStringLiteral("    Ver Mas Datos Ficha Documento"));
    resize(720, 460);
    auto* caja = new QVBoxLayout(this);
    auto* titulo = new QLabel(QStringLiteral("Mas Datos Ficha Documento"), this);
    titulo->setStyleSheet(QStringLiteral("font-weight: bold; color: white; background: #1f3d5e; "
                                         "padding: 4px;"));
    caja->addWidget(titulo);
    auto* g = new QGridLayout;
    caja->addLayout(g, 1);
    int fila = 0;
    // Puts a label in column 0 and a control spanning columns 1 to 3 by default, then moves to the
    // next row. The document-type row below is laid out by hand because it has two controls.
    const auto poner = [&](const char* texto, QWidget* control, int columnas = 3) {
        g->addWidget(new QLabel(QString::fromUtf8(texto), this), fila, 0);
        g->addWidget(control, fila, 1, 1, columnas);
        ++fila;
    };
    kvDBEditNombreFichero = Vista(this, "NOMBRE_FICHERO");
    poner("Nombre del Fichero", kvDBEditNombreFichero);
    kvDBEditCodigoTipo = Vista(this, "CODIGOTIPODOCUMENTO");
    kvDBEditCodigoTipo->setMaximumWidth(80);
    kvDBEditNombreTipo = Vista(this, "NOMBRETIPODOCUMENTO");
    g->addWidget(new QLabel(QStringLiteral("Tipo de Documento"), this), fila, 0);
    g->addWidget(kvDBEditCodigoTipo, fila, 1);
    g->addWidget(kvDBEditNombreTipo, fila, 2, 1, 2);
    ++fila;

    // Taken once; texto reads from it only while the dialog is being built.
    db::DataSet* actual = Datos().dsMantHistorico->dataSet();
    // Returns an empty string for a missing, closed or empty data set, or for an unknown field, so
    // the memo just stays blank.
    const auto texto = [actual](const char* campo) {
        if (!actual || !actual->isActive() || actual->isEmpty())
            return QString();
        const db::Field* f = actual->findField(QLatin1String(campo));
        return f ? f->asString() : QString();
    };
    // Memos are plain text boxes, not bound to any field, so they keep the value read here and do
    // not follow later record moves. The event filter lets eventFilter restyle the label that is
    // handed back through rotulo.
    const auto memo = [&](const char* etiqueta, const char* campo, QLabel*& rotulo) {
        auto* m = new QPlainTextEdit(this);
        m->setObjectName(QStringLiteral("Memo") + QLatin1String(campo));
        m->setReadOnly(true);
        m->setPlainText(texto(campo));
        m->setMaximumHeight(70);
        m->installEventFilter(this);
        rotulo = new QLabel(QString::fromUtf8(etiqueta), this);
        g->addWidget(rotulo, fila, 0, Qt::AlignTop);
        g->addWidget(m, fila, 1, 1, 3);
        ++fila;
        return m;
    };
    MemoObservaciones = memo("Observaciones", "OBSERVACIONES", etiquetaObservaciones_);
    MemoPalabrasClave = memo("Palabras Clave", "PALABRAS_CLAVE", etiquetaPalabras_);

    kvDBComboBoxTipoFichero = new TkvDBComboBox(this);
    kvDBComboBoxTipoFichero->setObjectName(QStringLiteral("kvDBComboBoxTipoFichero"));
    QStringList tipos;
    // Items pair each type's name with its letter in TiposFichero order, so the combo index is the
    // type's position in that list; the picture is then looked up by that index.
    for (const TipoFichero& t : TiposFichero)
        tipos << NombreTipo(t) + QLatin1Char('\t') + QString(t.letra);
    kvDBComboBoxTipoFichero->setMapList(true);
    kvDBComboBoxTipoFichero->setItems(tipos);
    kvDBComboBoxTipoFichero->setDataSource(Datos().dsMantHistorico);
    kvDBComboBoxTipoFichero->setDataField(F("TIPO_FICHERO"));
    kvDBComboBoxTipoFichero->setEnabled(false);
    ImagenTipoFichero = new QLabel(this);
    ImagenTipoFichero->setObjectName(QStringLiteral("ImagenTipoFichero"));
    g->addWidget(new QLabel(QStringLiteral("Tipo de Fichero"), this), fila, 0);
    g->addWidget(kvDBComboBoxTipoFichero, fila, 1, 1, 2);
    g->addWidget(ImagenTipoFichero, fila, 3);
    ++fila;

    const struct
    {
        const char* etiqueta;
        const char* campo;
    } vistas[] = {{"Versión", "VERSION_DOCUMENTO"},
                  {"Número Documento", "NUMERO_DOCUMENTO"},
                  {"Fecha Documento", "FECHA_DOCUMENTO"},
                  {"Ruta Fichero Original", "RUTAFICHERO_ORIGINAL"},
                  {"Ruta Fichero en Servidor", "RUTAFICHERO_SERVIDOR"},
                  {"N.I.F.", "NIF"},
                  {"Fax.", "FAX"}};
    for (const auto& v : vistas)
        poner(v.etiqueta, Vista(this, v.campo));
    // Only column 2 stretches; the document-type name and every view placed by poner span it.
    g->setColumnStretch(2, 1);

    auto* pie = new QHBoxLayout;
    pie->addStretch(1);
    kvBotonSalir = new QPushButton(QStringLiteral("  &Salir"), this);
    kvBotonSalir->setObjectName(QStringLiteral("kvBotonSalir"));
    // Esc leaves as "Salir" does; a shortcut on the button itself would take
    // the place of its Alt+S.
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    connect(escape, &QShortcut::activated, kvBotonSalir, &QAbstractButton::click);
    pie->addWidget(kvBotonSalir);
    caja->addLayout(pie);
    connect(kvBotonSalir, &QPushButton::clicked, this, &QDialog::reject);
    connect(kvDBComboBoxTipoFichero, &QComboBox::currentIndexChanged, this,
            [this] { kvDBComboBoxTipoFicheroChange(); });
    // Called once directly so the picture matches the record's type before any change signal
    // fires.
    kvDBComboBoxTipoFicheroChange();
}

// The picture the browser shows for the type; none for a letter out of the list.
void TFormVerMasDatosFichaDocumento::kvDBComboBoxTipoFicheroChange()
{
    const int indice = kvDBComboBoxTipoFichero->currentIndex();
    // Qualified with :: because the member label of the same name hides the free function that
    // draws the picture.
    ImagenTipoFichero->setPixmap(::ImagenTipoFichero(indice, kLadoImagenTipo));
    ImagenTipoFichero->setProperty("indice", indice);
}

// Entering a memo turns its label red and bold; leaving gives it back.
bool TFormVerMasDatosFichaDocumento::eventFilter(QObject* objeto, QEvent* evento)
{
    // Maps each memo to its own label; any other watched object gets no label and is left
    // unchanged.
    QLabel* rotulo = objeto == MemoObservaciones   ? etiquetaObservaciones_
                     : objeto == MemoPalabrasClave ? etiquetaPalabras_
                                                   : nullptr;
    if (rotulo && (evento->type() == QEvent::FocusIn || evento->type() == QEvent::FocusOut))
        rotulo->setStyleSheet(evento->type() == QEvent::FocusIn
                                  ? QStringLiteral("color: red; font-weight: bold;")
                                  : QString());
    // The event is never consumed here, so the memo still gets its own focus handling.
    return QDialog::eventFilter(objeto, evento);
}
