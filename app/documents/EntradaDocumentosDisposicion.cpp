// The entry sheet's controls, their places and their wiring.

#include "EntradaDocumentos.h"
#include "EntradaDocumentosReglas.h"
#include "ImagenTipoFichero.h"
#include "data/ModuloDatos.h"
#include "data/ReglasArchivo.h"
#include "messages/Guardia.h"

#include <QComboBox>
#include <QGraphicsDropShadowEffect>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPdfDocument>
#include <QPdfView>
#include <QStackedLayout>
#include <QVBoxLayout>
#include <kvBoton.h>
#include <kvDBCheckBox.h>
#include <kvDBComboBox.h>
#include <kvDBDateTimePicker.h>
#include <kvDBEdit.h>

namespace {

// The sheet's starting size, applied by CrearControles; the preview's minimum width in
// CrearVistaPrevia is chosen so the bold captions still fit within this width.
constexpr int kAncho = 1073;
constexpr int kAlto = 656;

// The preview before a scan: a blank page with ruled lines.
QPixmap Ilustracion()
{
    // Draws a 300×400 grey sheet holding a white 200×300 page at (50,40). Rules run from y=90
    // every 18 pixels while below 320, so 13 lines (90, 108 … 306), each inset 20 pixels from the
    // page sides (x 70 to 230). The caption sits in the 30-pixel band at y=350 under the page.
    QPixmap hoja(300, 400);
    hoja.fill(QColor(236, 238, 242));
    QPainter pintor(&hoja);
    pintor.setRenderHint(QPainter::Antialiasing);
    pintor.setPen(QColor(170, 175, 185));
    pintor.setBrush(Qt::white);
    const QRectF pagina(50, 40, 200, 300);
    pintor.drawRect(pagina);
    pintor.setPen(QColor(205, 210, 220));
    for (int y = 90; y < 320; y += 18)
        pintor.drawLine(QPointF(70, y), QPointF(230, y));
    pintor.setPen(QColor(120, 125, 135));
    pintor.drawText(QRectF(0, 350, 300, 30), Qt::AlignCenter, QStringLiteral("Documento"));
    return hoja;
}

// A caption that always takes the room of its text in bold: it turns bold
// while its field has the focus, and the fields beside it must not move.
class TEtiquetaCampo : public QLabel
{
public:
    using QLabel::QLabel;

    // Both hints go through EnNegrita, so the layout reserves the bold width even while the
    // caption is drawn in the regular weight.
    QSize sizeHint() const override { return EnNegrita(QLabel::sizeHint()); }
    QSize minimumSizeHint() const override { return EnNegrita(QLabel::minimumSizeHint()); }

private:
    // Word-wrapped captions keep the base hint, since a one-line bold width says nothing about
    // wrapped text; the height is never changed. Example: bold advance 60 and bounding width 61
    // give texto 62; with no contents margins and margin() 0 the width is max(base width, 62).
    QSize EnNegrita(QSize tamano) const
    {
        if (wordWrap())
            return tamano;
        QFont negrita = font();
        negrita.setBold(true);
        const QMargins m = contentsMargins();
        // The label's own measure rounds up a pixel the advance leaves out.
        const QFontMetrics medida(negrita);
        const int texto =
            qMax(medida.horizontalAdvance(text()), medida.boundingRect(text()).width()) + 1;
        // margin() applies on both sides, hence twice; the contents margins are added separately.
        const int ancho = texto + m.left() + m.right() + 2 * margin();
        return {qMax(tamano.width(), ancho), tamano.height()};
    }
};

// Every caption made through here reserves its bold width, so captions that a control turns bold
// do not shift the fields beside them.
QLabel* Etiqueta(const QString& texto, QWidget* padre)
{
    return new TEtiquetaCampo(texto, padre);
}

// All buttons share a 110×30 floor, so short captions still give equal-sized buttons.
TkvBoton* Boton(const QString& caption, const QString& pista, QWidget* padre)
{
    auto* boton = new TkvBoton(padre);
    boton->setCaption(caption);
    boton->setToolTip(pista);
    boton->setMinimumSize(110, 30);
    return boton;
}

} // namespace

// Top to bottom: title band, header, body, buttons. Only the body takes extra height (stretch 1),
// and within it the preview and the fields split the width 2:5. EnlazarCampos and ConectarAcciones
// use the pointers set here, so this must run before them.
void TFormEntradaDocumentos::CrearControles()
{
    resize(kAncho, kAlto);
    auto* ventana = new QVBoxLayout(this);
    ventana->setContentsMargins(0, 0, 0, 0);
    ventana->setSpacing(0);
    ventana->addWidget(CrearBandaTitulo());
    ventana->addWidget(CrearCabecera());
    auto* cuerpo = new QHBoxLayout;
    cuerpo->setContentsMargins(8, 8, 8, 8);
    cuerpo->addWidget(CrearVistaPrevia(), 2);
    cuerpo->addWidget(CrearCampos(), 5);
    ventana->addLayout(cuerpo, 1);
    ventana->addWidget(CrearBotones());
}

QWidget* TFormEntradaDocumentos::CrearBandaTitulo()
{
    // Without autoFillBackground the label would not paint the grey Window colour of its palette
    // behind the white text.
    LabelTitulo = new QLabel(QStringLiteral("Alta de Documentos"), this);
    LabelTitulo->setObjectName(QStringLiteral("LabelTitulo"));
    LabelTitulo->setAutoFillBackground(true);
    QPalette colores = LabelTitulo->palette();
    colores.setColor(QPalette::Window, QColor(128, 128, 128));
    colores.setColor(QPalette::WindowText, Qt::white);
    LabelTitulo->setPalette(colores);
    QFont fuente = LabelTitulo->font();
    fuente.setBold(true);
    fuente.setPointSizeF(fuente.pointSizeF() * 1.6);
    LabelTitulo->setFont(fuente);
    LabelTitulo->setContentsMargins(14, 0, 0, 0);
    LabelTitulo->setFixedHeight(44);
    // The label takes ownership of the shadow through setGraphicsEffect.
    auto* sombra = new QGraphicsDropShadowEffect(LabelTitulo);
    sombra->setOffset(2, 2);
    sombra->setBlurRadius(2);
    sombra->setColor(QColor(40, 40, 40));
    LabelTitulo->setGraphicsEffect(sombra);
    return LabelTitulo;
}

QWidget* TFormEntradaDocumentos::CrearCabecera()
{
    auto* banda = new QWidget(this);
    auto* fila = new QHBoxLayout(banda);
    fila->setContentsMargins(8, 6, 8, 6);
    // The scan button, a 20-pixel gap, then the origin label, which takes the rest of the row; its
    // text is set elsewhere.
    kvBotonEscanear = Boton(QStringLiteral("  Escanear"),
                            QStringLiteral("Recibir Documento desde el Escaner"), banda);
    kvBotonEscanear->setObjectName(QStringLiteral("kvBotonEscanear"));
    LabelTipoDocumentoOrigen = new QLabel(banda);
    LabelTipoDocumentoOrigen->setObjectName(QStringLiteral("LabelTipoDocumentoOrigen"));
    QFont fuente = LabelTipoDocumentoOrigen->font();
    fuente.setBold(true);
    fuente.setPointSizeF(fuente.pointSizeF() * 1.8);
    LabelTipoDocumentoOrigen->setFont(fuente);
    fila->addWidget(kvBotonEscanear);
    fila->addSpacing(20);
    fila->addWidget(LabelTipoDocumentoOrigen, 1);
    return banda;
}

QWidget* TFormEntradaDocumentos::CrearVistaPrevia()
{
    auto* zona = new QWidget(this);
    // Narrow enough that the fields' captions have their room in bold within
    // the sheet's 1073 pixels.
    zona->setMinimumWidth(220);
    // The image and the PDF view sit in one column with equal stretch.
    auto* pila = new QVBoxLayout(zona);
    pila->setContentsMargins(0, 0, 0, 0);
    // Scaled contents stretch whatever pixmap is set to the label's size, starting with the ruled
    // illustration.
    Image1 = new QLabel(zona);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setScaledContents(true);
    Image1->setPixmap(Ilustracion());
    Image1->setFrameShape(QFrame::StyledPanel);
    // The PDF document is owned by the dialog rather than by the preview zone.
    documentoPdf_ = new QPdfDocument(this);
    AcroPDFImagenFichero = new QPdfView(zona);
    AcroPDFImagenFichero->setObjectName(QStringLiteral("AcroPDFImagenFichero"));
    AcroPDFImagenFichero->setDocument(documentoPdf_);
    AcroPDFImagenFichero->setZoomMode(QPdfView::ZoomMode::FitInView);
    // The PDF view starts hidden, so the illustration is what shows first.
    AcroPDFImagenFichero->setVisible(false);
    pila->addWidget(Image1, 1);
    pila->addWidget(AcroPDFImagenFichero, 1);
    return zona;
}

QWidget* TFormEntradaDocumentos::CrearCampos()
{
    auto* zona = new QWidget(this);
    auto* rejilla = new QGridLayout(zona);
    rejilla->setContentsMargins(8, 0, 0, 0);
    rejilla->setHorizontalSpacing(8);
    rejilla->setVerticalSpacing(4);
    // Object names are set so tests and lookups by name can find each control.
    auto edit = [zona](const char* nombre) {
        auto* e = new TkvDBEdit(zona);
        e->setObjectName(QLatin1String(nombre));
        return e;
    };
    // The caption goes in column `col` and the control in col+1 across `ancho` columns. Example:
    // campo(1, 0, …, kvDBEditTitulo, 3) puts the caption in column 0 and the edit across columns
    // 1–3. Only controls that are TkvControlEntrada receive their caption through setEtiqueta1.
    // The caption is returned so callers can keep it.
    auto campo = [&](int fila, int col, const QString& texto, QWidget* control, int ancho = 1) {
        QLabel* etiqueta = Etiqueta(texto, zona);
        rejilla->addWidget(etiqueta, fila, col);
        rejilla->addWidget(control, fila, col + 1, 1, ancho);
        if (auto* entrada = dynamic_cast<TkvControlEntrada*>(control)) {
            entrada->setEtiqueta1(etiqueta);
            entrada->setEtiqueta(true);
        }
        return etiqueta;
    };

    kvDBEditNumeroRegistro = edit("kvDBEditNumeroRegistro");
    kvDBEditNumeroRegistro->setReadOnly(true);
    kvDBEditCodigoTipo = edit("kvDBEditCodigoTipo");
    kvDBEditCodigoTipo->setReadOnly(true);
    kvDBEditCodigoTipo->setMaximumWidth(70);
    kvDBEditNombreTipo = edit("kvDBEditNombreTipo");
    kvDBEditNombreTipo->setReadOnly(true);
    // The type caption is placed by hand, not through campo, because the code and the name share
    // one layout cell in column 3. That caption is therefore tied to neither edit.
    campo(0, 0, EtiquetaDocumento("NUMERO_REGISTRO"), kvDBEditNumeroRegistro);
    auto* tipo = new QHBoxLayout;
    tipo->addWidget(kvDBEditCodigoTipo);
    tipo->addWidget(kvDBEditNombreTipo, 1);
    rejilla->addWidget(Etiqueta(EtiquetaDocumento("NOMBRETIPODOCUMENTO"), zona), 0, 2);
    rejilla->addLayout(tipo, 0, 3);

    kvDBEditTitulo = edit("kvDBEditTitulo");
    LabelTituloFichero = campo(1, 0, EtiquetaDocumento("TITULO_FICHERO"), kvDBEditTitulo, 3);
    kvDBEditNombreFichero = edit("kvDBEditNombreFichero");
    campo(2, 0, EtiquetaDocumento("NOMBRE_FICHERO"), kvDBEditNombreFichero, 3);

    // The memos keep their captions through setEtiqueta, which is what colours the caption while
    // the memo has the focus.
    kvDBMemoObservaciones = new TMemoDocumento(zona);
    kvDBMemoObservaciones->setObjectName(QStringLiteral("kvDBMemoObservaciones"));
    kvDBMemoObservaciones->setFixedHeight(56);
    LabelObservaciones = campo(3, 0, EtiquetaDocumento("OBSERVACIONES"), kvDBMemoObservaciones, 3);
    kvDBMemoObservaciones->setEtiqueta(LabelObservaciones);
    kvDBMemoPalabrasClave = new TMemoDocumento(zona);
    kvDBMemoPalabrasClave->setObjectName(QStringLiteral("kvDBMemoPalabrasClave"));
    kvDBMemoPalabrasClave->setFixedHeight(56);
    // Spans only two columns, leaving column 4 of this row to the note.
    LabelPalabrasClave = campo(4, 0, EtiquetaDocumento("PALABRAS_CLAVE"), kvDBMemoPalabrasClave, 2);
    kvDBMemoPalabrasClave->setEtiqueta(LabelPalabrasClave);
    // Word-wrapped, so EnNegrita leaves its hint alone.
    auto* nota = Etiqueta(QStringLiteral("Solo mayúsculas o solo minúsculas"), zona);
    nota->setWordWrap(true);
    // Narrow and fixed: with the company box hidden it would otherwise take
    // the width of the right-hand fields.
    nota->setFixedWidth(90);
    rejilla->addWidget(nota, 4, 4);

    // The type picture is 48×48 and spans rows 5 and 6 in column 2, centred; MostrarIconoTipo
    // fills it.
    kvDBComboBoxTipoFichero = CrearComboTipoFichero(zona);
    JvImageSquare1 = new QLabel(zona);
    JvImageSquare1->setObjectName(QStringLiteral("JvImageSquare1"));
    JvImageSquare1->setFixedSize(48, 48);
    campo(5, 0, EtiquetaDocumento("TIPO_FICHERO"), kvDBComboBoxTipoFichero);
    rejilla->addWidget(JvImageSquare1, 5, 2, 2, 1, Qt::AlignCenter);

    // Each item joins the origin's display name and its code with a tab, in the order
    // OrigenesDocumento gives.
    kvDBComboBoxOrigen = new TkvDBComboBox(zona);
    kvDBComboBoxOrigen->setObjectName(QStringLiteral("kvDBComboBoxOrigen"));
    QStringList origenes;
    for (const TOrigenDocumento& o : OrigenesDocumento())
        origenes << QString::fromUtf8(o.nombre) + QLatin1Char('\t') + QLatin1String(o.codigo);
    kvDBComboBoxOrigen->setMapList(true);
    kvDBComboBoxOrigen->setItems(origenes);
    QFont negrita = kvDBComboBoxOrigen->font();
    negrita.setBold(true);
    kvDBComboBoxOrigen->setFont(negrita);
    campo(6, 0, EtiquetaDocumento("ORIGEN_DOCUMENTO"), kvDBComboBoxOrigen);

    kvDBEditRutaOriginal = edit("kvDBEditRutaOriginal");
    campo(7, 0, EtiquetaDocumento("RUTAFICHERO_ORIGINAL"), kvDBEditRutaOriginal, 3);
    kvDBEditRutaServidor = edit("kvDBEditRutaServidor");
    campo(8, 0, EtiquetaDocumento("RUTAFICHERO_SERVIDOR"), kvDBEditRutaServidor, 3);

    kvDBEditNumeroDocumento = edit("kvDBEditNumeroDocumento");
    campo(9, 0, EtiquetaDocumento("NUMERO_DOCUMENTO"), kvDBEditNumeroDocumento);
    kvDBDateTimePickerFecha = new TkvDBDateTimePicker(zona);
    kvDBDateTimePickerFecha->setObjectName(QStringLiteral("kvDBDateTimePickerFecha"));
    kvDBDateTimePickerFecha->setEpoch(1950);
    campo(9, 2, EtiquetaDocumento("FECHA_DOCUMENTO"), kvDBDateTimePickerFecha);

    kvDBEditCuenta = edit("kvDBEditCuenta");
    // The account caption is kept because ConectarAcciones rewrites its text whenever the origin
    // changes.
    LabelTipoCuenta = campo(10, 0, EtiquetaDocumento("CUENTA"), kvDBEditCuenta);
    kvDBEditNombreCuenta = edit("kvDBEditNombreCuenta");
    campo(10, 2, EtiquetaDocumento("NOMBRECUENTA"), kvDBEditNombreCuenta);
    kvDBEditNif = edit("kvDBEditNif");
    campo(11, 0, EtiquetaDocumento("NIF"), kvDBEditNif);
    kvDBEditTelefono = edit("kvDBEditTelefono");
    campo(11, 2, EtiquetaDocumento("TELEFONO"), kvDBEditTelefono);
    kvDBEditFax = edit("kvDBEditFax");
    campo(12, 0, EtiquetaDocumento("FAX"), kvDBEditFax);

    // Editable with NoInsert: text typed here stays in the edit and is never added to the list.
    // The box is not bound to the record; EmpresaDelRegistro reads its text.
    ComboBoxEmpresa = new QComboBox(zona);
    ComboBoxEmpresa->setObjectName(QStringLiteral("ComboBoxEmpresa"));
    ComboBoxEmpresa->setEditable(true);
    ComboBoxEmpresa->setInsertPolicy(QComboBox::NoInsert);
    LabelEmpresa = campo(12, 2, QStringLiteral("Empresa"), ComboBoxEmpresa);

    kvDBCheckBoxPlataformaWeb =
        new TkvDBCheckBox(EtiquetaDocumento("PLATAFORMAWEB_VISIBLESN"), zona);
    kvDBCheckBoxPlataformaWeb->setObjectName(QStringLiteral("kvDBCheckBoxPlataformaWeb"));
    kvDBCheckBoxFarol = new TkvDBCheckBox(EtiquetaDocumento("FAROL_VISIBLESN"), zona);
    kvDBCheckBoxFarol->setObjectName(QStringLiteral("kvDBCheckBoxFarol"));
    // The check boxes carry their own text, so they take no caption column; they sit under the two
    // field columns.
    rejilla->addWidget(kvDBCheckBoxPlataformaWeb, 13, 1);
    rejilla->addWidget(kvDBCheckBoxFarol, 13, 3);

    // The hidden lookups are created here, as children of the fields zone. ConectarAcciones,
    // through ConectarBusquedas, dereferences them, so this call must come first.
    CrearBusquedas(zona);

    LabelDireccion = new QLabel(zona);
    LabelDireccion->setObjectName(QStringLiteral("LabelDireccion"));
    LabelDireccion->setWordWrap(true);
    QFont direccion = LabelDireccion->font();
    direccion.setItalic(true);
    LabelDireccion->setFont(direccion);
    // The address spans all five columns, below every field.
    rejilla->addWidget(LabelDireccion, 14, 0, 1, 5);
    // Columns 1 and 3 share the spare width equally; the empty stretching row 15 keeps the rows
    // packed at the top.
    rejilla->setColumnStretch(1, 1);
    rejilla->setColumnStretch(3, 1);
    // Room for a party's name in the right-hand fields; the combos give up
    // the width of their longest item for it.
    for (QComboBox* c : {static_cast<QComboBox*>(kvDBComboBoxTipoFichero),
                         static_cast<QComboBox*>(kvDBComboBoxOrigen)}) {
        // Sized from 18 characters instead of their longest item, so the width goes to the
        // right-hand fields.
        c->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        c->setMinimumContentsLength(18);
    }
    rejilla->setColumnMinimumWidth(3, 190);
    rejilla->setRowStretch(15, 1);
    return zona;
}

QWidget* TFormEntradaDocumentos::CrearBotones()
{
    auto* banda = new QWidget(this);
    auto* fila = new QHBoxLayout(banda);
    fila->setContentsMargins(8, 6, 8, 8);
    // Fichero and Buscar stay at the left and Confirmar and Cerrar at the right, with the stretch
    // between them.
    kvBotonSeleccion =
        Boton(QStringLiteral("Fichero"), QStringLiteral("Buscar último cliente generado"), banda);
    kvBotonSeleccion->setObjectName(QStringLiteral("kvBotonSeleccion"));
    kvBotonBusqueda =
        Boton(QStringLiteral("Buscar"), QStringLiteral("Buscar Cliente / Proveedor"), banda);
    kvBotonBusqueda->setObjectName(QStringLiteral("kvBotonBusqueda"));
    kvBotonConfirmar =
        Boton(QStringLiteral("Confirmar"), QStringLiteral("Guardar y Confirmar Cambios"), banda);
    kvBotonConfirmar->setObjectName(QStringLiteral("kvBotonConfirmar"));
    kvBotonCerrar = Boton(QStringLiteral("Cerrar"), QStringLiteral("Cerrar la Ventana"), banda);
    kvBotonCerrar->setObjectName(QStringLiteral("kvBotonCerrar"));
    fila->addWidget(kvBotonSeleccion);
    fila->addWidget(kvBotonBusqueda);
    fila->addStretch(1);
    fila->addWidget(kvBotonConfirmar);
    fila->addWidget(kvBotonCerrar);

    // Both menus start empty; ConectarAcciones and ConectarBusquedas add their items.
    PopupMenuSeleccion = new QMenu(this);
    PopupMenuSeleccion->setObjectName(QStringLiteral("PopupMenuSeleccion"));
    PopupMenuBusqueda = new QMenu(this);
    PopupMenuBusqueda->setObjectName(QStringLiteral("PopupMenuBusqueda"));
    return banda;
}

void TFormEntradaDocumentos::EnlazarCampos()
{
    // Binds each of the 20 listed controls to its field of dsDocumentos. The company box and the
    // search lookups are deliberately absent. The controls must already exist, so CrearCampos runs
    // first.
    db::DataSource* origen = datos_.dsDocumentos;
    const std::pair<TkvControlDatos*, const char*> enlaces[] = {
        {kvDBEditNumeroRegistro, "NUMERO_REGISTRO"},
        {kvDBEditCodigoTipo, "CODIGOTIPODOCUMENTO"},
        {kvDBEditNombreTipo, "NOMBRETIPODOCUMENTO"},
        {kvDBEditTitulo, "TITULO_FICHERO"},
        {kvDBEditNombreFichero, "NOMBRE_FICHERO"},
        {kvDBMemoObservaciones, "OBSERVACIONES"},
        {kvDBMemoPalabrasClave, "PALABRAS_CLAVE"},
        {kvDBComboBoxTipoFichero, "TIPO_FICHERO"},
        {kvDBComboBoxOrigen, "ORIGEN_DOCUMENTO"},
        {kvDBEditRutaOriginal, "RUTAFICHERO_ORIGINAL"},
        {kvDBEditRutaServidor, "RUTAFICHERO_SERVIDOR"},
        {kvDBEditNumeroDocumento, "NUMERO_DOCUMENTO"},
        {kvDBDateTimePickerFecha, "FECHA_DOCUMENTO"},
        {kvDBEditCuenta, "CUENTA"},
        {kvDBEditNombreCuenta, "NOMBRECUENTA"},
        {kvDBEditNif, "NIF"},
        {kvDBEditTelefono, "TELEFONO"},
        {kvDBEditFax, "FAX"},
        {kvDBCheckBoxPlataformaWeb, "PLATAFORMAWEB_VISIBLESN"},
        {kvDBCheckBoxFarol, "FAROL_VISIBLESN"},
    };
    for (const auto& [control, campo] : enlaces) {
        control->setDataSource(origen);
        control->setDataField(QLatin1String(campo));
    }
    // The visible flags are stored as the strings "1" and "0".
    for (TkvDBCheckBox* c : {kvDBCheckBoxPlataformaWeb, kvDBCheckBoxFarol}) {
        c->setValueChecked(QStringLiteral("1"));
        c->setValueUnchecked(QStringLiteral("0"));
    }
}

// The picture is chosen by the combo's position, not by the value stored in the record.
void TFormEntradaDocumentos::MostrarIconoTipo()
{
    JvImageSquare1->setPixmap(ImagenTipoFichero(kvDBComboBoxTipoFichero->currentIndex()));
}

void TFormEntradaDocumentos::ConectarAcciones()
{
    // The items are added here rather than in CrearBotones, so each can be wired as soon as it
    // exists.
    QAction* uno = PopupMenuSeleccion->addAction(QStringLiteral("Seleccionar un SOLO Documento"));
    PopupMenuSeleccion->addSeparator();
    QAction* varios =
        PopupMenuSeleccion->addAction(QStringLiteral("Seleccionar VARIOS Documentos"));
    ConectarProtegido(uno, &QAction::triggered, this, [this] { SeleccionarUnFichero(); });
    ConectarProtegido(varios, &QAction::triggered, this, [this] { SeleccionarVariosFicheros(); });

    ConectarBusquedas();

    // Each menu pops up under its button's bottom-left corner, from mapToGlobal(0, height).
    ConectarProtegido(kvBotonSeleccion, &TkvBoton::OnClick, this, [this] {
        PopupMenuSeleccion->popup(
            kvBotonSeleccion->mapToGlobal(QPoint(0, kvBotonSeleccion->height())));
    });
    ConectarProtegido(kvBotonBusqueda, &TkvBoton::OnClick, this, [this] {
        PopupMenuBusqueda->popup(
            kvBotonBusqueda->mapToGlobal(QPoint(0, kvBotonBusqueda->height())));
    });
    ConectarProtegido(kvBotonEscanear, &TkvBoton::OnClick, this, [this] { Escanear(); });
    ConectarProtegido(kvBotonConfirmar, &TkvBoton::OnClick, this, [this] { Confirmar(); });
    ConectarProtegido(kvBotonCerrar, &TkvBoton::OnClick, this, [this] { Cerrar(); });
    // Leaving the file name edit runs SalirNombreFichero through the guarded connection, like
    // every action wired here.
    ConectarProtegido(kvDBEditNombreFichero, &QLineEdit::editingFinished, this,
                      [this] { SalirNombreFichero(); });
    ConectarProtegido(kvDBComboBoxTipoFichero, &QComboBox::currentIndexChanged, this,
                      [this] { MostrarIconoTipo(); });
    // A change of origin recolours the origin and retitles the account caption from the new index
    // i.
    ConectarProtegido(kvDBComboBoxOrigen, &QComboBox::currentIndexChanged, this, [this](int i) {
        ColorearOrigen();
        LabelTipoCuenta->setText(TextoTipoCuenta(i));
    });
}
