// The browser's controls and how they are wired.

#include "ImagenTipoFichero.h"
#include "MantenimientoDocumentos.h"
#include "data/Codigos.h"
#include "data/ModuloDatos.h"
#include "data/ReglasArchivo.h"
#include "messages/Abridores.h"
#include "messages/Guardia.h"
#include "messages/Varios.h"
#include "startup/ModuloSesion.h"
#include "startup/ValoresSesion.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QSplitter>
#include <QStyleOptionFrame>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QToolTip>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <functional>
#include <kvDBCheckBox.h>
#include <kvDBComboBox.h>
#include <kvDBGrid.h>
#include <kvEtiquetaRecortada.h>
#include <kvIBQuery.h>
#include <kvIconos.h>
#include <kvModeloColumnas.h>

namespace {

QToolButton* Boton(QWidget* padre, const QString& nombre, const QString& texto,
                   const QString& ayuda, QStyle::StandardPixmap icono)
{
    auto* b = new QToolButton(padre);
    b->setObjectName(nombre);
    b->setText(texto);
    b->setToolTip(ayuda);
    b->setIcon(IconoEstandar(icono, padre));
    // Shows the icon alone when no text is given, else the text beside the icon: every toolbar
    // button below passes {} and is icon-only, while BitBtnVerDocumento passes "Ver Documento" and
    // shows both. Qt parent ownership makes padre delete the button.
    b->setToolButtonStyle(texto.isEmpty() ? Qt::ToolButtonIconOnly : Qt::ToolButtonTextBesideIcon);
    b->setAutoRaise(true);
    return b;
}

// The folder tree, telling the user's own key moves apart from the
// program's selections.
class TArbolCarpetas : public QTreeWidget
{
public:
    using QTreeWidget::QTreeWidget;
    // A key moved the current node; Enter was pressed on it.
    std::function<void()> AlMoverConTeclado;
    // Both are called without a check, so both must be assigned before the tree gets key events,
    // as CrearPanelArbol does; calling an empty std::function throws std::bad_function_call.
    std::function<void()> AlPulsarIntro;

protected:
    // Enter on a node is consumed here and never reaches QTreeWidget. Any other key goes to the
    // base class first, and AlMoverConTeclado fires only if the current node changed. A key that
    // leaves the node where it was, or one that clears it, fires nothing.
    void keyPressEvent(QKeyEvent* evento) override
    {
        const int tecla = evento->key();
        // Enter with no current node falls through to the base class like any other key.
        if ((tecla == Qt::Key_Return || tecla == Qt::Key_Enter) && currentItem()) {
            evento->accept();
            Proteger([this] { AlPulsarIntro(); });
            return;
        }
        // Saved before the base handler runs, because that handler is what moves the current node;
        // the pointer comparison afterwards is the only test of a move.
        const QTreeWidgetItem* antes = currentItem();
        QTreeWidget::keyPressEvent(evento);
        if (currentItem() && currentItem() != antes)
            Proteger([this] { AlMoverConTeclado(); });
    }
};

// A value of the current document: read-only and as wide as the layout gives
// it, whatever the value. One too long for its box is elided, whole in its
// hint, and shown whole while it has the focus, to be selected and copied.
class TVistaValor : public QLineEdit
{
public:
    // ClickFocus keeps the values out of the Tab order. A click is the only way to focus one, and
    // focus is what shows a long value whole.
    explicit TVistaValor(QWidget* padre) : QLineEdit(padre)
    {
        setReadOnly(true);
        setFrame(false);
        setFocusPolicy(Qt::ClickFocus);
    }

protected:
    // When the view has the focus, or the text fits, the base class paints it, so selecting and
    // copying work as in any line edit. Otherwise the panel and an elided text are drawn here. For
    // example, a 300‑pixel path in a 200‑pixel zone is cut with an ellipsis to fit the 200 pixels.
    void paintEvent(QPaintEvent* evento) override
    {
        QStyleOptionFrame opcion;
        initStyleOption(&opcion);
        // Inside the box, less the two pixels a line edit keeps at each side.
        const QRect zona = style()
                               ->subElementRect(QStyle::SE_LineEditContents, &opcion, this)
                               .marginsRemoved(textMargins())
                               .adjusted(2, 0, -2, 0);
        // Checks the focus first, so a focused value is never elided, however long it is.
        if (hasFocus() || fontMetrics().horizontalAdvance(text()) <= zona.width()) {
            QLineEdit::paintEvent(evento);
            return;
        }
        QPainter pintor(this);
        // Since this branch replaces the whole base paint, the frame panel must be drawn with the
        // same style option before the text is drawn on it.
        style()->drawPrimitive(QStyle::PE_PanelLineEdit, &opcion, &pintor, this);
        pintor.setPen(palette().color(QPalette::Text));
        // Left-aligned and vertically centred, like the base class's own text, so a value does not
        // jump when the view gains or loses the focus.
        pintor.drawText(zona, Qt::AlignLeft | Qt::AlignVCenter,
                        fontMetrics().elidedText(text(), Qt::ElideRight, zona.width()));
    }
    void focusOutEvent(QFocusEvent* evento) override
    {
        QLineEdit::focusOutEvent(evento);
        // Resets the cursor to the start. A value scrolled to its end while focused then starts
        // from its beginning the next time it is focused and painted by the base class.
        setCursorPosition(0);
    }
};

QLabel* Enlace(QWidget* padre, const QString& nombre, const QString& texto)
{
    // A rich-text anchor to "#": clicking it emits linkActivated, which ConectarControles
    // connects, instead of opening anything.
    auto* l = new QLabel(QStringLiteral("<a href=\"#\" style=\"color:blue\">") + texto +
                             QStringLiteral("</a>"),
                         padre);
    l->setObjectName(nombre);
    l->setTextFormat(Qt::RichText);
    // The plain text is kept in the "enlace" property. ColorEnlace rebuilds the anchor from it,
    // and eventFilter takes a valid "enlace" property as the mark of a link label.
    l->setProperty("enlace", texto);
    return l;
}

// The list's columns: field, width in characters, title.
const char* const kColumnasLista[][3] = {
    {"CUENTA", "10", "Cuenta"},
    {"NOMBRECUENTA", "50", "Nombre Cuenta"},
    {"IconoTipo", "6", "  Tipo   "},
    {"IconoAsociados", "5", " Link"},
    {"ORIGEN_DOCUMENTO", "22", "Origen Documento"},
    {"NUMERO_DOCUMENTO", "13", "Nº Documento"},
    {"VERSION_DOCUMENTO", "3", "Vers."},
    {"TITULO_FICHERO", "50", "Título Documento"},
    {"TOTALDOCASOCIADOS", "10", "Asociados"},
    {"NOMBRE_FICHERO", "40", "Nombre Fichero"},
    {"PLATAFORMAWEB_VISIBLESN", "10", "Plat. WEB"},
    {"USUARIOALTA", "20", "Usuario Alta"},
    {"FECHAALTA", "12", "Fecha Alta"},
    {"USUARIOMODIFICACION", "20", "Usuario Modificación"},
    {"FECHAMODIFICACION", "12", "Fecha Modificación"},
    {"RUTAFICHERO_SERVIDOR", "50", "Ruta Fichero Servidor"},
    {"RUTAFICHERO_ORIGINAL", "50", "Ruta Fichero Original"},
    {"FECHA_DOCUMENTO", "18", "Fecha Documento"},
    {"NIF", "20", "N.I.F."},
    {"TELEFONO", "15", "Teléfono"},
    {"FAX", "15", "Fax"},
    {"PALABRAS_CLAVE", "50", "Palabras Clave"},
    {"OBSERVACIONES", "50", "Observaciones"},
};

// While the grid has the focus its current column is drawn on white and its
// current cell bold; the title is a link (blue, underlined), the rest black.
void AspectoCelda(QStyleOptionViewItem& opcion, const QModelIndex& celda, const QString& campo)
{
    const auto* vista = qobject_cast<const QAbstractItemView*>(opcion.widget);
    // While the view is unfocused this is an invalid index, so columnaActual is false and no cell
    // is whitened or made bold.
    const QModelIndex actual = vista && vista->hasFocus() ? vista->currentIndex() : QModelIndex();
    const bool columnaActual = actual.isValid() && celda.column() == actual.column();
    if (columnaActual) {
        // Drops the selected state for the current column so the selection highlight does not
        // cover the white background.
        opcion.state &= ~QStyle::State_Selected;
        opcion.backgroundBrush = QBrush(Qt::white);
    }
    // Bold only where both the row and the column match the current index, i.e. one cell.
    // PintarCeldaLista may later make a whole row bold.
    opcion.font.setBold(columnaActual && celda.row() == actual.row());
    const bool titulo = campo == QLatin1String("TITULO_FICHERO");
    // Applies to every cell, selected or not; only TITULO_FICHERO is blue and underlined.
    opcion.palette.setColor(QPalette::Text, titulo ? QColor(Qt::blue) : QColor(Qt::black));
    opcion.font.setUnderline(titulo);
}

void ColorEnlace(QLabel* enlace, const char* color)
{
    // Rebuilds the anchor with the new colour and the stored text. On a label not made by Enlace
    // the property is invalid, so eventFilter only calls this for labels with a valid "enlace".
    enlace->setText(QStringLiteral("<a href=\"#\" style=\"color:%1\">").arg(QLatin1String(color)) +
                    enlace->property("enlace").toString() + QStringLiteral("</a>"));
}

// An origin code by its name; a code the list does not know as it is.
QString TextoOrigenLista(const QString& codigo)
{
    const QString nombre = NombreOrigenDocumento(codigo);
    // Falls back to the raw code when NombreOrigenDocumento returns an empty name, so an unknown
    // code is never shown as an empty cell.
    return nombre.isEmpty() ? codigo : nombre;
}

QStringList Lineas(std::initializer_list<std::array<const char*, 3>> columnas)
{
    // Each triple becomes one tab-separated line, "field<TAB>width<TAB>title"; for example
    // {"IconoTipo", "4", "Tipo"} gives "IconoTipo\t4\tTipo". Names and titles are read as UTF‑8
    // for letters like "º" and "é", while widths are plain digits.
    QStringList lineas;
    for (const auto& c : columnas)
        lineas << QString::fromUtf8(c[0]) + QLatin1Char('\t') + QLatin1String(c[1]) +
                      QLatin1Char('\t') + QString::fromUtf8(c[2]);
    return lineas;
}

} // namespace

void TFormMantenimientoDocumentos::CrearControles()
{
    // Builds a horizontal splitter with the tree/search tabs on the left and, on the right, the
    // top bar over a vertical splitter of the list grid and the data tabs. The members created
    // here are used by ConectarControles, so it must run first.
    auto* raiz = new QHBoxLayout(this);
    raiz->setContentsMargins(2, 2, 2, 2);
    auto* division = division_ = new QSplitter(Qt::Horizontal, this);
    division->setToolTip(QStringLiteral("Muestra / Oculta el Menú de  Botones"));
    raiz->addWidget(division);
    // Each pane is born in its splitter, which measures it then, still empty;
    // adding a full pane would lay out every page of a browser never shown.
    CrearPanelArbol(division);

    // Parented to the splitter, the centre becomes its second widget (index 1). That is why
    // setStretchFactor(1, 1) below gives it all extra width, while the tree panel keeps its own.
    auto* centro = new QWidget(division);
    auto* columna = new QVBoxLayout(centro);
    columna->setContentsMargins(0, 0, 0, 0);
    columna->addWidget(CrearBarraSuperior());
    auto* vertical = new QSplitter(Qt::Vertical, centro);
    kvDBGridLista = new TkvDBGrid(vertical);
    kvDBGridLista->setObjectName(QStringLiteral("kvDBGridLista"));
    kvDBGridLista->setToolTip(QStringLiteral("Pulsar Doble Click para Ver el Documento "
                                             "seleccionado"));
    kvDBGridLista->setReadOnly(true);
    kvDBGridLista->setDataSource(Datos().dsDocumentosQuery);
    // Runs after kvDBGridLista is assigned and bound to dsDocumentosQuery, since ColumnasLista
    // sets that grid's columns.
    ColumnasLista();
    kvDBGridLista->OnDrawColumnCell = [this](QPainter& pintor, QStyleOptionViewItem& opcion,
                                             const QModelIndex& celda, db::Field* campo) {
        // PintarCeldaLista returns true after painting a cell itself (the pictures and the check
        // box) and false after only changing opcion.
        return PintarCeldaLista(pintor, opcion, celda, campo);
    };
    // Created in the vertical splitter after the list, so it is index 1 there. The factors 3 and 2
    // give the list three fifths of the height and the tabs two fifths.
    CrearPaginasDatos(vertical);
    vertical->setStretchFactor(0, 3);
    vertical->setStretchFactor(1, 2);
    columna->addWidget(vertical, 1);
    division->setStretchFactor(1, 1);

    Timer1 = new QTimer(this);
    // Single-shot at 500 ms; its timeout is connected to Timer1Timer in ConectarControles.
    Timer1->setInterval(500);
    Timer1->setSingleShot(true);
}

void TFormMantenimientoDocumentos::CrearPanelArbol(QWidget* padre)
{
    // Tabs sit at the bottom, "&1 DOCUMENTOS" holding the folder tree and "&2 BUSQUEDA" the search
    // page; the & gives each an Alt+digit shortcut.
    PageControlPrincipal = new QTabWidget(padre);
    PageControlPrincipal->setObjectName(QStringLiteral("PageControlPrincipal"));
    PageControlPrincipal->setTabPosition(QTabWidget::South);
    // Both tabs whole: the panel is never narrower than they are.
    PageControlPrincipal->setUsesScrollButtons(false);
    auto* carpetas = new QWidget(PageControlPrincipal);
    auto* v = new QVBoxLayout(carpetas);
    v->setContentsMargins(2, 2, 2, 2);
    auto* cabecera = new QLabel(QStringLiteral("Selección Tipo Documentos"), carpetas);
    cabecera->setStyleSheet(QStringLiteral("font-weight: bold; padding: 3px;"));
    v->addWidget(cabecera);
    auto* arbol = new TArbolCarpetas(carpetas);
    // The member keeps the tree, and the local pointer of the subclass type is used to set its two
    // callbacks below.
    HTMLTreeListBalance = arbol;
    HTMLTreeListBalance->setObjectName(QStringLiteral("HTMLTreeListBalance"));
    // A click and Enter list the folder at once; a key move once no other
    // key follows within this time.
    esperaTeclado_ = new QTimer(this);
    esperaTeclado_->setSingleShot(true);
    esperaTeclado_->setInterval(300);
    // The keyboard callbacks go through NodoMovidoConTeclado and NodoElegidoConTeclado. The
    // timeout handler in ConectarControles lists nodoTecleado_ only if it is still the selected
    // node.
    arbol->AlMoverConTeclado = [this] { NodoMovidoConTeclado(); };
    arbol->AlPulsarIntro = [this] { NodoElegidoConTeclado(); };
    // Column 0 shows the folder and holds the node id in Qt::UserRole, which the itemClicked
    // handler reads; column 1 stays hidden.
    HTMLTreeListBalance->setColumnCount(2);
    HTMLTreeListBalance->setHeaderHidden(true);
    // The second column holds the line id: zero width, never seen.
    HTMLTreeListBalance->setColumnHidden(1, true);
    v->addWidget(HTMLTreeListBalance, 1);
    PageControlPrincipal->addTab(carpetas, QStringLiteral("&1 DOCUMENTOS"));
    PageControlPrincipal->addTab(CrearPaginaBusqueda(PageControlPrincipal),
                                 QStringLiteral("&2 BUSQUEDA"));
}

QWidget* TFormMantenimientoDocumentos::CrearBarraSuperior()
{
    // Two rows: the path label alone on top, then a stretch that pushes the user combo, the
    // buttons and "Ver Documento" to the right edge.
    auto* barra = new QWidget(this);
    auto* filas = new QVBoxLayout(barra);
    filas->setContentsMargins(2, 2, 2, 2);
    filas->setSpacing(2);
    // The path on a line of its own: beside the navigator a long one would
    // be cut or run under the users' caption.
    // Elided where the bar is narrower: a long path never widens the window.
    LabelDireccion = new TkvEtiquetaRecortada(barra);
    LabelDireccion->setObjectName(QStringLiteral("LabelDireccion"));
    LabelDireccion->setStyleSheet(QStringLiteral("font-weight: bold; color: #000080;"));
    filas->addWidget(LabelDireccion);
    auto* h = new QHBoxLayout;
    h->setContentsMargins(0, 0, 0, 0);
    filas->addLayout(h);
    h->addStretch(1);
    h->addWidget(new QLabel(QStringLiteral("Vista por Usuario:"), barra));
    ComboBoxUsuario = new QComboBox(barra);
    ComboBoxUsuario->setObjectName(QStringLiteral("ComboBoxUsuario"));
    // Editable, so a name can be typed as well as picked.
    ComboBoxUsuario->setEditable(true);
    ComboBoxUsuario->setMinimumWidth(140);
    // As wide whatever the users' names.
    ComboBoxUsuario->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    // With AdjustToMinimumContentsLengthWithIcon, the combo's width comes from these 12 characters
    // plus the icon, not from the longest user name, and never goes below the 140 pixels set
    // above.
    ComboBoxUsuario->setMinimumContentsLength(12);
    h->addWidget(ComboBoxUsuario);
    BotonInsertar = Boton(barra, QStringLiteral("BotonInsertar"), {},
                          QStringLiteral("Añadir Registro"), QStyle::SP_FileIcon);
    BotonEliminar = Boton(barra, QStringLiteral("BotonEliminar"), {},
                          QStringLiteral("Eliminar Registro"), QStyle::SP_TrashIcon);
    BotonModificar = Boton(barra, QStringLiteral("BotonModificar"), {},
                           QStringLiteral("Modificar registro"), QStyle::SP_FileDialogDetailedView);
    BotonGrabar = Boton(barra, QStringLiteral("BotonGrabar"), {},
                        QStringLiteral("Confirmar Cambios"), QStyle::SP_DialogApplyButton);
    BotonCancelar = Boton(barra, QStringLiteral("BotonCancelar"), {},
                          QStringLiteral("Cancelar Cambios"), QStyle::SP_DialogCancelButton);
    BotonRefrescar = Boton(barra, QStringLiteral("BotonRefrescar"), {},
                           QStringLiteral("Refrescar Datos"), QStyle::SP_BrowserReload);
    BotonImprimir =
        Boton(barra, QStringLiteral("BotonImprimir"), {},
              QStringLiteral("Imprimir Listados/Documentos"), QStyle::SP_FileDialogContentsView);
    BotonAyuda = Boton(barra, QStringLiteral("BotonAyuda"), {}, QStringLiteral("Ayuda"),
                       QStyle::SP_DialogHelpButton);
    BotonVentanas = Boton(barra, QStringLiteral("BotonVentanas"), {},
                          QStringLiteral("Menú de Ventanas"), QStyle::SP_FileDialogListView);
    BotonExcel =
        Boton(barra, QStringLiteral("BotonExcel"), {},
              QStringLiteral("Exportar datos del modo lista a Excel"), QStyle::SP_DialogSaveButton);
    BotonCerrar = Boton(barra, QStringLiteral("BotonCerrar"), {},
                        QStringLiteral("Cerrar Formulario"), QStyle::SP_DialogCloseButton);
    // The buttons appear in the bar in this list's order.
    for (QToolButton* b :
         {BotonInsertar, BotonEliminar, BotonModificar, BotonGrabar, BotonCancelar, BotonRefrescar,
          BotonImprimir, BotonAyuda, BotonVentanas, BotonExcel, BotonCerrar})
        h->addWidget(b);
    // No action of its own in this window yet.
    BotonExcel->setEnabled(false);
    // The only button with text, so Boton lays it out with the text beside its icon.
    BitBtnVerDocumento =
        Boton(barra, QStringLiteral("BitBtnVerDocumento"), QStringLiteral("Ver Documento"),
              QStringLiteral("Muetra el Documento seleccionado de la lista"),
              QStyle::SP_DialogOpenButton);
    h->addWidget(BitBtnVerDocumento);
    return barra;
}

void TFormMantenimientoDocumentos::CrearPaginasDatos(QWidget* padre)
{
    PageControlDatos = new QTabWidget(padre);
    PageControlDatos->setObjectName(QStringLiteral("PageControlDatos"));
    qAsociados = new TkvIBQuery(this);
    qAsociados->setObjectName(QStringLiteral("qAsociados"));
    qAsociados->setDatabase(&DatosSesion().BaseDatos);
    // Selects the documents that DOCUMENTOSASOCIADOS links to the document :IdAsociado, ordered by
    // registration number. The LEFT JOIN keeps a document with no matching LINEASTIPODOCUMENTOS
    // row, with CLAVE_LECTURA null.
    qAsociados->setSql(QStringList{
        QStringLiteral("SELECT D.IDDOCUMENTOS, D.TIPO_FICHERO, D.NUMERO_REGISTRO, "
                       "D.ORIGEN_DOCUMENTO, D.CUENTA, D.NOMBRECUENTA, D.TITULO_FICHERO,"),
        QStringLiteral("  D.NOMBRE_FICHERO, D.VERSION_DOCUMENTO, D.USUARIOALTA, D.FECHAALTA, "
                       "D.RUTAFICHERO_ORIGINAL, D.RUTAFICHERO_SERVIDOR, D.OBSERVACIONES, "
                       "L.CLAVE_LECTURA,"),
        // What the first two tabs show of an associated document.
        QStringLiteral("  D.FECHAMODIFICACION, D.USUARIOMODIFICACION, D.PALABRAS_CLAVE, D.NIF, "
                       "D.TELEFONO, D.FAX, D.NUMERO_DOCUMENTO, D.FECHA_DOCUMENTO, D.ID_EMPRESA"),
        QStringLiteral("FROM DOCUMENTOSASOCIADOS A INNER JOIN DOCUMENTOS D ON "
                       "(D.IDDOCUMENTOS = A.ID_DOCUMENTOASOCIADO)"),
        QStringLiteral("LEFT JOIN LINEASTIPODOCUMENTOS L ON (D.ID_LINEATIPODOCUMENTO = "
                       "L.IDLINEASTIPODOCUMENTOS)"),
        QStringLiteral("WHERE (A.ID_DOCUMENTO = :IdAsociado)"),
        QStringLiteral("ORDER BY D.NUMERO_REGISTRO")});
    // Bound to 0 at start, before any document of the list is chosen.
    qAsociados->setParam(QStringLiteral("IdAsociado"), 0);
    // The type picture: P, W, E, T and I their own, any other letter the last.
    qAsociados->addCalculatedField(QStringLiteral("IconoTipo"), db::FieldType::Integer);
    qAsociados->onCalcFields = [](db::DataSet& ds) {
        const int icono =
            IconoTipoFichero(ds.fieldByName(QStringLiteral("TIPO_FICHERO")).asString());
        // Values 0 to 4 are kept and anything else, a negative result included, is stored as 5.
        // For example -1 gives 5 and 3 stays 3, so PintarCeldaAsociados only ever sees 0–5.
        ds.fieldByName(QStringLiteral("IconoTipo")).setValue(icono >= 0 && icono < 5 ? icono : 5);
    };
    dsAsociados = new db::DataSource(this);
    dsAsociados->setDataSet(qAsociados);
    // AutoEdit off: the three grids sharing this source are read-only, and typing into one must
    // not put the query into edit mode.
    dsAsociados->setAutoEdit(false);

    // The property views of a tab in two columns; returns the tab's grid and
    // its first free row.
    auto pagina = [this](const QString& titulo,
                         std::initializer_list<std::pair<const char*, const char*>> campos) {
        auto* w = new QWidget(PageControlDatos);
        auto* g = new QGridLayout(w);
        // Places label/value pairs two per row, in grid columns 0–1 and 2–3. For example, 11
        // fields fill rows 0–4 and half of row 5, so the lambda returns 6; 10 fields fill rows 0–4
        // exactly and it returns 5.
        int fila = 0;
        int col = 0;
        for (const auto& [etiqueta, campo] : campos) {
            // EMPRESA appears only when ProgramaOrigen is "O". It is skipped before col advances,
            // so it leaves no gap in the grid.
            if (Sesion().ProgramaOrigen != QLatin1String("O") && qstrcmp(campo, "EMPRESA") == 0)
                continue;
            auto* l = new QLabel(QString::fromUtf8(etiqueta), w);
            l->setStyleSheet(QStringLiteral("color: #404040;"));
            if (qstrcmp(campo, "NUMERO_REGISTRO") == 0)
                l->setStyleSheet(QStringLiteral("color: green; font-weight: bold;"));
            auto* valor = new TVistaValor(w);
            // The views are named "Vista" plus the field, e.g. "VistaTITULO_FICHERO".
            valor->setObjectName(QStringLiteral("Vista") + QLatin1String(campo));
            valor->setStyleSheet(QStringLiteral("QLineEdit { background: white; border: 1px solid "
                                                "#c0c0c0; padding: 1px 3px; }"));
            g->addWidget(l, fila, col * 2);
            g->addWidget(valor, fila, col * 2 + 1);
            // vistas_ is appended to by both tabs and never cleared here. It ends up holding every
            // field/view pair of the two tabs in creation order.
            vistas_ << std::pair{QString::fromLatin1(campo), valor};
            if (++col == 2) {
                col = 0;
                ++fila;
            }
        }
        // Only the value columns 1 and 3 take extra width; the labels keep their natural size.
        g->setColumnStretch(1, 1);
        g->setColumnStretch(3, 1);
        PageControlDatos->addTab(w, titulo);
        // Rounds a half-filled last row up, so the caller's widgets go on the first empty row.
        return std::pair{g, fila + (col ? 1 : 0)};
    };
    auto [propiedades, filaPropiedades] = pagina(QStringLiteral("&1  Propiedades del Documento"),
                                                 {{"Empresa", "EMPRESA"},
                                                  {"Título Documento", "TITULO_FICHERO"},
                                                  {"Versión", "VERSION_DOCUMENTO"},
                                                  {"Nombre Fichero", "NOMBRE_FICHERO"},
                                                  {"Origen del Documento", "ORIGEN_DOCUMENTO"},
                                                  {"Fecha Alta", "FECHAALTA"},
                                                  {"Usuario Alta", "USUARIOALTA"},
                                                  {"Fecha Modificación", "FECHAMODIFICACION"},
                                                  {"Usuario Modificación", "USUARIOMODIFICACION"},
                                                  {"Observaciones", "OBSERVACIONES"},
                                                  {"Palabras Clave", "PALABRAS_CLAVE"},
                                                  {"Ficheros Asociados", "TOTALDOCASOCIADOS"}});
    auto [adicionales, filaAdicionales] =
        pagina(QStringLiteral("&2  Datos Adicionales"),
               {{"Registro Nº.", "NUMERO_REGISTRO"},
                {"Cliente / Proveedor", "CUENTA"},
                {"Nombre", "NOMBRECUENTA"},
                {"N.I.F.", "NIF"},
                {"Teléfono", "TELEFONO"},
                {"Número Documento", "NUMERO_DOCUMENTO"},
                {"Fecha Documento", "FECHA_DOCUMENTO"},
                {"Fax.", "FAX"},
                {"Ruta Fichero Original", "RUTAFICHERO_ORIGINAL"},
                {"Ruta Fichero Servidor", "RUTAFICHERO_SERVIDOR"}});
    // Placed on the first free row of the properties tab.
    kvDBGridDocAso1 =
        CrearRejillaDocAso(QStringLiteral("kvDBGridDocAso1"), propiedades, filaPropiedades);
    // Puts the file type on row filaAdicionales and the visibility boxes on the row below. This is
    // why the second small grid goes two rows further down: with filaAdicionales 5, type on 5,
    // boxes on 6, grid on 7.
    CrearTipoYVisibilidad(adicionales, filaAdicionales);
    kvDBGridDocAso2 =
        CrearRejillaDocAso(QStringLiteral("kvDBGridDocAso2"), adicionales, filaAdicionales + 2);

    auto* asociados = new QWidget(PageControlDatos);
    auto* va = new QVBoxLayout(asociados);
    kvDBGridAsociados = new TkvDBGrid(asociados);
    kvDBGridAsociados->setObjectName(QStringLiteral("kvDBGridAsociados"));
    kvDBGridAsociados->setReadOnly(true);
    kvDBGridAsociados->setDataSource(dsAsociados);
    kvDBGridAsociados->setSelected(
        Lineas({{"IconoTipo", "4", "Tipo"},
                {"NUMERO_REGISTRO", "10", "Nº Registro"},
                {"ORIGEN_DOCUMENTO", "15", "Origen del Documento"},
                {"CUENTA", "10", "Cuenta"},
                {"NOMBRECUENTA", "30", "Nombre Cuenta"},
                {"TITULO_FICHERO", "40", "Título Documento"},
                {"NOMBRE_FICHERO", "30", "Nombre Fichero"},
                {"VERSION_DOCUMENTO", "4", "Vers."},
                {"USUARIOALTA", "15", "Usuario Alta"},
                {"FECHAALTA", "12", "Fecha Alta"},
                {"RUTAFICHERO_ORIGINAL", "40", "Ruta Fichero Original"}}));
    // Shares PintarCeldaAsociados with the two small grids, so all three draw the type pictures
    // and origin names the same way.
    kvDBGridAsociados->OnDrawColumnCell = [this](QPainter& pintor, QStyleOptionViewItem& opcion,
                                                 const QModelIndex& celda, db::Field* campo) {
        return PintarCeldaAsociados(pintor, opcion, celda, campo);
    };
    va->addWidget(kvDBGridAsociados, 1);
    auto* enlaces = new QHBoxLayout;
    // Object name "Label16" matches its handler Label16Click, which the list's context menu action
    // also calls.
    LabelAsociarDocumentos =
        Enlace(asociados, QStringLiteral("Label16"), QStringLiteral("Asociar Documentos"));
    LabelEnlazarFicheroExterno = Enlace(asociados, QStringLiteral("LabelEnlazarFicheroExterno"),
                                        QStringLiteral("Asociar Documento Externo"));
    enlaces->addWidget(LabelAsociarDocumentos);
    enlaces->addWidget(LabelEnlazarFicheroExterno);
    enlaces->addStretch(1);
    va->addLayout(enlaces);
    PageControlDatos->addTab(asociados, QStringLiteral("&3  Documentos Asociados"));

    auto* historico = new QWidget(PageControlDatos);
    auto* vh = new QVBoxLayout(historico);
    LabelIrAlHistorico = Enlace(historico, QStringLiteral("LabelIrAlHistorico"),
                                QStringLiteral("Ficha del Documento"));
    vh->addWidget(LabelIrAlHistorico);
    kvDBGridHistorico = new TkvDBGrid(historico);
    kvDBGridHistorico->setObjectName(QStringLiteral("kvDBGridHistorico"));
    kvDBGridHistorico->setReadOnly(true);
    kvDBGridHistorico->setGuardarColumnas(false);
    kvDBGridHistorico->setDataSource(Datos().dsHistorico);
    kvDBGridHistorico->setSelected(
        Lineas({{"USUARIO", "15", "Usuario"},
                {"TIPOOPERACION", "20", "Tipo Operación"},
                {"VERSIONDOCUMENTO", "6", "Versión Doc."},
                {"FECHAULTIMOACCESO", "18", "Fecha último Acceso"},
                {"FECHAMOVIMIENTO", "18", "Fecha Movimiento"},
                {"FECHACREACION", "18", "Fecha Creación"},
                {"FECHAMODIFICACION", "18", "Fecha Modificación"},
                {"RUTADOCUMENTOVERSION", "50", "Ruta Copia Versión de Documento"}}));
    // Captures nothing. It only turns the TIPOOPERACION code into NombreOperacion's text and
    // returns false, leaving the drawing to the grid.
    kvDBGridHistorico->OnDrawColumnCell = [](QPainter&, QStyleOptionViewItem& opcion,
                                             const QModelIndex&, db::Field* campo) {
        if (campo && campo->fieldName() == QLatin1String("TIPOOPERACION"))
            opcion.text = NombreOperacion(opcion.text);
        return false;
    };
    vh->addWidget(kvDBGridHistorico, 1);
    PageControlDatos->addTab(historico, QStringLiteral("&4  Histórico del Documento"));
}

// A small grid of the associated documents (type picture, title, file name)
// across the foot of a properties tab.
TkvDBGrid* TFormMantenimientoDocumentos::CrearRejillaDocAso(const QString& nombre,
                                                            QGridLayout* rejilla, int fila)
{
    // Parented to the widget of the tab that owns the layout, and bound to dsAsociados like the
    // big associated grid, so all of them follow one current row.
    auto* g = new TkvDBGrid(rejilla->parentWidget());
    g->setObjectName(nombre);
    g->setReadOnly(true);
    g->setDataSource(dsAsociados);
    g->setSelected(Lineas({{"IconoTipo", "4", "Tipo"},
                           {"TITULO_FICHERO", "40", "Título Documento"},
                           {"NOMBRE_FICHERO", "30", "Nombre Fichero"}}));
    g->OnDrawColumnCell = [this](QPainter& pintor, QStyleOptionViewItem& opcion,
                                 const QModelIndex& celda, db::Field* campo) {
        return PintarCeldaAsociados(pintor, opcion, celda, campo);
    };
    // Tooltip and Leave events reach the viewport, not the grid, and FocusIn reaches the grid
    // itself. eventFilter needs both filters: the viewport for the notes hint, the grid for
    // switching the views' source to 2.
    g->viewport()->installEventFilter(this);
    g->installEventFilter(this);
    // Spans all four columns, both label/value pairs. Stretch 1 on its row lets it take whatever
    // height the tab has left.
    rejilla->addWidget(g, fila, 0, 1, 4);
    rejilla->setRowStretch(fila, 1);
    return g;
}

// "Tipo de Fichero" with its picture and the two visibility flags: the
// list's own values, never the associated document's.
void TFormMantenimientoDocumentos::CrearTipoYVisibilidad(QGridLayout* rejilla, int fila)
{
    QWidget* w = rejilla->parentWidget();
    db::DataSource* lista = Datos().dsDocumentosQuery;
    kvDBComboBoxTipoFichero = CrearComboTipoFichero(w);
    JvImageSquare1 = new QLabel(w);
    JvImageSquare1->setObjectName(QStringLiteral("JvImageSquare1"));
    JvImageSquare1->setFixedSize(48, 48);
    auto* tipo = new QHBoxLayout;
    tipo->addWidget(kvDBComboBoxTipoFichero, 1);
    tipo->addWidget(JvImageSquare1);
    auto* etiqueta = new QLabel(QStringLiteral("Tipo de Fichero"), w);
    etiqueta->setStyleSheet(QStringLiteral("color: #404040;"));
    rejilla->addWidget(etiqueta, fila, 0);
    rejilla->addLayout(tipo, fila, 1);
    kvDBCheckBoxPlataformaWeb = new TkvDBCheckBox(QStringLiteral("Visible Plataforma WEB"), w);
    kvDBCheckBoxPlataformaWeb->setObjectName(QStringLiteral("kvDBCheckBoxPlataformaWeb"));
    kvDBCheckBoxFarol = new TkvDBCheckBox(QStringLiteral("Visible Farol8"), w);
    kvDBCheckBoxFarol->setObjectName(QStringLiteral("kvDBCheckBoxFarol"));
    rejilla->addWidget(kvDBCheckBoxPlataformaWeb, fila + 1, 1);
    rejilla->addWidget(kvDBCheckBoxFarol, fila + 1, 3);
    // Bound to dsDocumentosQuery, the list's source, not dsAsociados, so these three show the
    // list's document even while the views follow an associated one.
    kvDBComboBoxTipoFichero->setDataSource(lista);
    kvDBComboBoxTipoFichero->setDataField(QStringLiteral("TIPO_FICHERO"));
    const std::pair<TkvDBCheckBox*, const char*> casillas[] = {
        {kvDBCheckBoxPlataformaWeb, "PLATAFORMAWEB_VISIBLESN"},
        {kvDBCheckBoxFarol, "FAROL_VISIBLESN"}};
    for (const auto& [c, campo] : casillas) {
        c->setDataSource(lista);
        c->setDataField(QLatin1String(campo));
        // Ticked only for "1" and unticked for "0".
        c->setValueChecked(QStringLiteral("1"));
        c->setValueUnchecked(QStringLiteral("0"));
    }
    // Read-only as the rest of the tab, drawn as the values they show.
    for (QWidget* c : std::initializer_list<QWidget*>{
             kvDBComboBoxTipoFichero, kvDBCheckBoxPlataformaWeb, kvDBCheckBoxFarol}) {
        // Ignoring the mouse and taking no focus, they cannot be changed by the user yet keep
        // their normal enabled look.
        c->setAttribute(Qt::WA_TransparentForMouseEvents);
        c->setFocusPolicy(Qt::NoFocus);
    }
    // The two flags are shown only in the commercial program. Their grid row is placed either way,
    // so the second small grid's position does not change.
    const bool comercial = Sesion().EsProgramaComercial();
    kvDBCheckBoxPlataformaWeb->setVisible(comercial);
    kvDBCheckBoxFarol->setVisible(comercial);
}

void TFormMantenimientoDocumentos::MostrarIconoTipoFichero()
{
    // Takes the index from the TIPO_FICHERO value shown in the views. A negative index leaves the
    // picture it had.
    const int indice = IconoTipoFichero(CampoVista(QStringLiteral("TIPO_FICHERO"), true));
    if (indice >= 0)
        JvImageSquare1->setPixmap(ImagenTipoFichero(indice));
}

// The pictures of the file type and of the associations, the origin by its
// name, the web flag as a check box; the title as a link, bold for a document
// with associated documents.
bool TFormMantenimientoDocumentos::PintarCeldaLista(QPainter& pintor, QStyleOptionViewItem& opcion,
                                                    const QModelIndex& celda, db::Field* campo)
{
    // With no field, nothing is changed and the grid draws the cell as usual.
    if (!campo)
        return false;
    const QString nombre = campo->fieldName();
    if (nombre == QLatin1String("IconoTipo")) {
        PintarImagenCelda(
            pintor, opcion,
            ImagenTipoFichero(celda.data(Qt::DisplayRole).toInt(), LadoImagenCelda(opcion)));
        return true;
    }
    if (nombre == QLatin1String("IconoAsociados")) {
        // A value below IconoAsociadosEntrantes gives an empty cell; any other value gives the
        // standard link icon. Both cases return true, as the other pictures do.
        if (celda.data(Qt::DisplayRole).toInt() < IconoAsociadosEntrantes) {
            PintarImagenCelda(pintor, opcion, QPixmap()); // no association: an empty cell
            return true;
        }
        PintarImagenCelda(
            pintor, opcion,
            IconoEstandar(QStyle::SP_FileLinkIcon, opcion.widget).pixmap(LadoImagenCelda(opcion)));
        return true;
    }
    if (nombre == QLatin1String("PLATAFORMAWEB_VISIBLESN")) {
        // Ticked only when the value is exactly 1.
        PintarCasillaCelda(pintor, opcion, celda.data(Qt::DisplayRole).toInt() == 1);
        return true;
    }
    if (nombre == QLatin1String("ORIGEN_DOCUMENTO"))
        opcion.text = TextoOrigenLista(opcion.text);
    // Runs after the origin text is replaced and before the row rule below, so that rule overrides
    // AspectoCelda's bold and underline.
    AspectoCelda(opcion, celda, nombre);
    // Finds TOTALDOCASOCIADOS at its current position. Without that column the result is -1 and no
    // row is made bold. With any text in it, "2" for example, every cell of the row is bold and
    // the title loses its underline; an empty value leaves AspectoCelda's look.
    const int columna = ColumnaLista(celda, QStringLiteral("TOTALDOCASOCIADOS"));
    if (columna >= 0 && !celda.siblingAtColumn(columna).data().toString().isEmpty()) {
        opcion.font.setBold(true);
        opcion.font.setUnderline(false);
    }
    return false;
}

// The associated grids: the list's look, with no row made bold.
bool TFormMantenimientoDocumentos::PintarCeldaAsociados(QPainter& pintor,
                                                        QStyleOptionViewItem& opcion,
                                                        const QModelIndex& celda, db::Field* campo)
{
    if (!campo)
        return false;
    const QString nombre = campo->fieldName();
    // Its type picture knows five types and "any other" (5).
    if (nombre == QLatin1String("IconoTipo")) {
        // The calculated field stores only 0–5. Index 5, any other type, is drawn with the
        // standard file icon.
        const int indice = celda.data(Qt::DisplayRole).toInt();
        PintarImagenCelda(pintor, opcion,
                          indice < 5 ? ImagenTipoFichero(indice, LadoImagenCelda(opcion))
                                     : IconoEstandar(QStyle::SP_FileIcon, opcion.widget)
                                           .pixmap(LadoImagenCelda(opcion)));
        return true;
    }
    if (nombre == QLatin1String("ORIGEN_DOCUMENTO"))
        opcion.text = TextoOrigenLista(opcion.text);
    AspectoCelda(opcion, celda, nombre);
    return false;
}

// Where a field is now: the user may have moved the columns.
int TFormMantenimientoDocumentos::ColumnaLista(const QModelIndex& celda, const QString& campo) const
{
    // Returns -1 when the model is not a TkvModeloColumnas. Otherwise it scans the columns in
    // their current order and returns the first one whose field has this name, or -1.
    const auto* modelo = qobject_cast<const TkvModeloColumnas*>(celda.model());
    if (!modelo)
        return -1;
    for (int i = 0; i < modelo->columnCount(); ++i)
        if (const db::Field* f = modelo->Campo(i); f && f->fieldName() == campo)
            return i;
    return -1;
}

void TFormMantenimientoDocumentos::ColumnasLista()
{
    // Builds the same "field<TAB>width<TAB>title" lines as Lineas, from kColumnasLista. The
    // array's row order is the list's column order.
    QStringList lineas;
    for (const auto& c : kColumnasLista)
        lineas << QString::fromUtf8(c[0]) + QLatin1Char('\t') + QLatin1String(c[1]) +
                      QLatin1Char('\t') + QString::fromUtf8(c[2]);
    kvDBGridLista->setSelected(lineas);
}

void TFormMantenimientoDocumentos::ConectarControles()
{
    // Uses the members created by CrearControles and its helpers, so it must run after them. The
    // timeout lists nodoTecleado_ only if it is still the selected node; a selection that changed
    // again before the timeout lists nothing.
    ConectarProtegido(esperaTeclado_, &QTimer::timeout, this, [this] {
        if (nodoTecleado_ >= 0 && nodoTecleado_ == NodoSeleccionado())
            HTMLTreeListBalanceClick(nodoTecleado_);
    });
    ConectarProtegido(HTMLTreeListBalance, &QTreeWidget::itemClicked, this,
                      [this](QTreeWidgetItem* item, int) {
                          // A click lists the folder at once, using the node id kept in column 0's
                          // Qt::UserRole.
                          if (item)
                              HTMLTreeListBalanceClick(item->data(0, Qt::UserRole).toInt());
                      });
    ConectarProtegido(BotonInsertar, &QToolButton::clicked, this, [this] { PulsarInsertar(); });
    ConectarProtegido(BotonModificar, &QToolButton::clicked, this, [this] { PulsarModificar(); });
    ConectarProtegido(BotonEliminar, &QToolButton::clicked, this, [this] { PulsarEliminar(); });
    ConectarProtegido(BotonGrabar, &QToolButton::clicked, this,
                      [this] { wwDBNavigator1PostClick(); });
    ConectarProtegido(BotonCancelar, &QToolButton::clicked, this, [this] { PulsarCancelar(); });
    ConectarProtegido(BotonRefrescar, &QToolButton::clicked, this, [this] { PulsarRefrescar(); });
    ConectarProtegido(BotonImprimir, &QToolButton::clicked, this,
                      [this] { wwDBNavegadorImprimirClick(); });
    ConectarProtegido(BotonAyuda, &QToolButton::clicked, this,
                      [] { MostrarAyuda(QStringLiteral("13")); });
    ConectarProtegido(BotonVentanas, &QToolButton::clicked, this, [] { MostrarMenuVentanas(); });
    ConectarProtegido(BotonCerrar, &QToolButton::clicked, this, [this] { IrAtras(this); });
    ConectarProtegido(BitBtnVerDocumento, &QToolButton::clicked, this,
                      [this] { BitBtnVerDocumentoClick(); });
    ConectarProtegido(kvDBGridLista, &QAbstractItemView::doubleClicked, this,
                      [this] { BitBtnVerDocumentoClick(); });
    // All three grids share dsAsociados, so a double click on any of them acts on the same current
    // associated document.
    for (TkvDBGrid* g : {kvDBGridAsociados, kvDBGridDocAso1, kvDBGridDocAso2})
        ConectarProtegido(g, &QAbstractItemView::doubleClicked, this,
                          [this] { kvDBGridAsociadosDblClick(); });
    // The list's FocusIn is what makes eventFilter point the views back at the list's document
    // (source 1).
    kvDBGridLista->installEventFilter(this);
    for (QLabel* l : {LabelEnlazarFicheroExterno, LabelAsociarDocumentos, LabelIrAlHistorico})
        l->installEventFilter(this);
    // Any state change, data change or scroll of dsDocumentos refreshes the buttons through
    // ActualizarBotones.
    for (auto senal : {&db::DataSource::stateChanged, &db::DataSource::dataSetChanged,
                       &db::DataSource::scrolled})
        ConectarProtegido(Datos().dsDocumentos, senal, this, [this] { ActualizarBotones(); });
    // An associated row change updates the views only while they follow the associated documents
    // (fuenteVistas_ 2), not while they show the list's document.
    ConectarProtegido(dsAsociados, &db::DataSource::scrolled, this, [this] {
        if (fuenteVistas_ == 2)
            MostrarPropiedades();
    });
    ConectarProtegido(LabelEnlazarFicheroExterno, &QLabel::linkActivated, this,
                      [this] { LabelEnlazarFicheroExternoClick(); });
    ConectarProtegido(LabelAsociarDocumentos, &QLabel::linkActivated, this,
                      [this] { Label16Click(); });
    ConectarProtegido(LabelIrAlHistorico, &QLabel::linkActivated, this,
                      [this] { LabelIrAlHistoricoClick(); });
    // With ActionsContextMenu, a right click on the list shows its actions, here only "Asociar
    // Documentos". It runs the same handler as the link.
    kvDBGridLista->setContextMenuPolicy(Qt::ActionsContextMenu);
    auto* asociar = new QAction(QStringLiteral("Asociar Documentos"), kvDBGridLista);
    asociar->setObjectName(QStringLiteral("AsociarDocumentos1"));
    kvDBGridLista->addAction(asociar);
    ConectarProtegido(asociar, &QAction::triggered, this, [this] { Label16Click(); });
    ConectarProtegido(Timer1, &QTimer::timeout, this, [this] { Timer1Timer(); });
    ConectarBusqueda();
    ConectarProtegido(PageControlPrincipal, &QTabWidget::currentChanged, this,
                      [this](int pagina) { PageControlPrincipalChange(pagina); });
    // Each move of the list's current row goes through kvDBEditIdDocumentoChange.
    ConectarProtegido(Datos().dsDocumentosQuery, &db::DataSource::scrolled, this,
                      [this] { kvDBEditIdDocumentoChange(); });
    // The two entries' texts are rewritten with the field's title on each title click before the
    // menu opens.
    PopupMenuOrdenar = new QMenu(this);
    PopupMenuOrdenar->setObjectName(QStringLiteral("PopupMenuOrdenar"));
    QAction* asc =
        PopupMenuOrdenar->addAction(QStringLiteral("    Ordenar el Campo:  Ascendentemente"));
    PopupMenuOrdenar->addSeparator();
    QAction* desc =
        PopupMenuOrdenar->addAction(QStringLiteral("    Ordenar el Campo:  Descendentemente"));
    ConectarProtegido(asc, &QAction::triggered, this, [this] { OrdenarLista(true); });
    ConectarProtegido(desc, &QAction::triggered, this, [this] { OrdenarLista(false); });
    ConectarProtegido(
        kvDBGridLista, &TkvDBGrid::OnTitleButtonClick, this,
        [this, asc, desc](const QString& campo) {
            // The grid's own handler runs first. The menu opens only if it left CampoOrdenacion
            // equal to the clicked field. asc and desc are owned by the menu, which this form
            // owns, so the captured pointers live as long as the connection.
            kvDBGridListaTitleButtonClick(campo);
            if (CampoOrdenacion != campo)
                return;
            const QString etiqueta = TituloColumnaLista(campo);
            asc->setText(QStringLiteral("Ordenar Ascendente por el Campo:   ") + etiqueta);
            desc->setText(QStringLiteral("Ordenar Descendente por el Campo:   ") + etiqueta);
            PopupMenuOrdenar->popup(QCursor::pos());
        });
}

// The title the list shows for a field; the field's name when it has no
// column.
QString TFormMantenimientoDocumentos::TituloColumnaLista(const QString& campo) const
{
    // The title comes trimmed, so "  Tipo   " gives "Tipo". With no TkvModeloColumnas model, or no
    // column for the field, the field name is returned as it is.
    const auto* modelo = qobject_cast<const TkvModeloColumnas*>(kvDBGridLista->model());
    for (int i = 0; modelo && i < modelo->columnCount(); ++i)
        if (const db::Field* f = modelo->Campo(i); f && f->fieldName() == campo)
            return modelo->headerData(i, Qt::Horizontal, Qt::DisplayRole).toString().trimmed();
    return campo;
}

bool TFormMantenimientoDocumentos::eventFilter(QObject* objeto, QEvent* evento)
{
    const QEvent::Type tipo = evento->type();
    // Focus on the list points the views at the list's document (1), and focus on either small
    // associated grid points them at the associated one (2).
    if (tipo == QEvent::FocusIn && objeto &&
        (objeto == kvDBGridLista || objeto == kvDBGridDocAso1 || objeto == kvDBGridDocAso2)) {
        Proteger([&] { EnlazarFuenteDatos(objeto == kvDBGridLista ? 1 : 2); });
    } else if ((kvDBGridDocAso1 && objeto == kvDBGridDocAso1->viewport()) ||
               (kvDBGridDocAso2 && objeto == kvDBGridDocAso2->viewport())) {
        // The hint is the associated document's notes, shown until the mouse
        // leaves the grid.
        if (tipo == QEvent::ToolTip) {
            // Returns true so the viewport never shows a hint of its own; the notes are the only
            // hint there.
            auto* vista = static_cast<QWidget*>(objeto);
            MostrarObservacionesAsociado(vista, static_cast<QHelpEvent*>(evento)->globalPos());
            return true;
        }
        // Leaving the viewport hides the notes. Their very long timeout means they stay up until
        // this or another hint replaces them.
        if (tipo == QEvent::Leave)
            QToolTip::hideText();
    } else if (auto* enlace = qobject_cast<QLabel*>(objeto);
               enlace && enlace->property("enlace").isValid()) {
        if (tipo == QEvent::Enter)
            ColorEnlace(enlace, "purple");
        else if (tipo == QEvent::Leave)
            ColorEnlace(enlace, "blue");
    }
    // Every event, handled here or not, except the consumed tooltip, goes on to the base class.
    return QWidget::eventFilter(objeto, evento);
}

void TFormMantenimientoDocumentos::MostrarObservacionesAsociado(QWidget* vista,
                                                                const QPoint& posicion)
{
    // Reads the notes of qAsociados' current record; an inactive or empty query gives none.
    const db::Field* notas = qAsociados->isActive() && !qAsociados->isEmpty()
                                 ? qAsociados->findField(QStringLiteral("OBSERVACIONES"))
                                 : nullptr;
    const QString texto = notas ? notas->asString() : QString();
    // Empty notes hide any hint already shown, so stale text never stays over the grid.
    if (texto.isEmpty())
        QToolTip::hideText();
    else
        QToolTip::showText(posicion, texto, vista, QRect(), 99999999);
}
