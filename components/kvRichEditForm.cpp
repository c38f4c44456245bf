/*
 * Implements the rich-text editor dialog for item descriptions, with its paragraph dialog and
 * ruler, and reads and writes each user's default font in INI files in the program folder. On its
 * first show the dialog reads UsuarioRTF.ini for the user name and the ArticuloNuevo flag, then
 * reads the user's own file for the default font, and pushes that font into the editor only for a
 * new item. The toolbar, combos and menu actions build partial character or block formats and
 * merge them into the selection. The editor's format and cursor signals feed back into the style
 * buttons, the font combos and the ruler. Callers fill the dialog with setContenido, run it with
 * Ejecutar, and read Contenido or TextoPlano afterwards.
 */
#include "kvRichEditForm.h"

#include "kvBoton.h"
#include "kvColores.h"
#include "kvColoresTexto.h"
#include "kvPreguntas.h"

#include <files/Errors.h>
#include <files/IniFile.h>
#include <files/ProgramFolder.h>

#include <QAction>
#include <QColorDialog>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFontComboBox>
#include <QFontDatabase>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QMenuBar>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QShowEvent>
#include <QTextCursor>
#include <QTextEdit>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <screen/ScreenFit.h>

namespace {

// Section of UsuarioRTF.ini that holds the user name and ArticuloNuevo; kSeccionLetra is the
// section of each user's own file that holds the default font.
const QString kSeccionUsuario = QStringLiteral("RTF");
const QString kSeccionLetra = QStringLiteral("ConfiguracionRTF");
// One size list fills both size combos, and entries are found by their text, so a size such as
// 12.0 must print as "12" to match.
const QStringList kTamanos{"8",  "9",  "10", "11", "12", "14", "16", "18",
                           "20", "22", "24", "26", "28", "36", "48", "72"};

// Refuses a user name that contains a slash, a backslash, ".." or any control character, because
// the name becomes part of a file name; e.g. "u1" passes, while "../u1" and "a\b" fail.
bool NombreUsuarioSeguro(const QString& usuario)
{
    if (usuario.contains(QLatin1Char('/')) || usuario.contains(QLatin1Char('\\')) ||
        usuario.contains(QLatin1String("..")))
        return false;
    for (const QChar c : usuario)
        if (c.category() == QChar::Other_Control)
            return false;
    return true;
}

// Turns a stored color name into a QColor through the color helpers. A name they don't know falls
// back to clBlack, and an invalid result falls back to plain black, so callers always get a
// drawable color.
QColor ColorDeTextoRTF(const QString& texto)
{
    const QColor color = ColorDeNumero(ColorDeTexto(texto).value_or(kvColor::clBlack));
    return color.isValid() ? color : QColor(Qt::black);
}

// Packs the color with red in the low byte, then green, then blue, and drops alpha: red 0x12,
// green 0x34, blue 0x56 gives 0x563412.
std::uint32_t NumeroDeColor(const QColor& color)
{
    return std::uint32_t(color.red()) | (std::uint32_t(color.green()) << 8) |
           (std::uint32_t(color.blue()) << 16);
}

// Selects the item whose text matches, ignoring case. When no item matches, an editable combo
// still shows the text, and a non-editable one keeps its current item.
void SeleccionarTexto(QComboBox& combo, const QString& texto)
{
    const int i = combo.findText(texto, Qt::MatchFixedString);
    if (i >= 0)
        combo.setCurrentIndex(i);
    else if (combo.isEditable())
        combo.setEditText(texto);
}

} // namespace

// Builds the per-user file name in the program folder, e.g. user "u1" gives EscritorioO3SQLu1.ini.
// A refused name yields nullopt, so the reader falls back to defaults and the writer throws.
std::optional<QString> FicheroLetraUsuarioRTF(const QString& usuario)
{
    if (!NombreUsuarioSeguro(usuario))
        return std::nullopt;
    return files::ProgramFolder::filePath(QStringLiteral("EscritorioO3SQL") + usuario +
                                          QStringLiteral(".ini"));
}

TConfiguracionRTF LeerConfiguracionRTF()
{
    TConfiguracionRTF c;
    // Any key missing from either file keeps the struct's default, since each default is passed in
    // as the fallback.
    const files::IniFile usuario(files::ProgramFolder::filePath(QStringLiteral("UsuarioRTF.ini")));
    c.Usuario = usuario.readString(kSeccionUsuario, QStringLiteral("Usuario"));
    // ArticuloNuevo is true only for exactly "SI", which is also the value when the key is
    // missing; "si" or "NO" make it false.
    c.ArticuloNuevo = usuario.readString(kSeccionUsuario, QStringLiteral("ArticuloNuevo"),
                                         QStringLiteral("SI")) == QLatin1String("SI");
    const std::optional<QString> fichero = FicheroLetraUsuarioRTF(c.Usuario);
    if (!fichero)
        return c; // the defaults, never another folder's file
    const files::IniFile ini(*fichero);
    TLetraPorDefectoRTF& l = c.Letra;
    l.Font = ini.readString(kSeccionLetra, QStringLiteral("Font"), l.Font);
    l.Size = ini.readString(kSeccionLetra, QStringLiteral("Size"), l.Size);
    l.Color = ini.readString(kSeccionLetra, QStringLiteral("Color"), l.Color);
    // Style flags are read as integers; later only the value 1 turns a style on.
    l.fsBold = ini.readInteger(kSeccionLetra, QStringLiteral("fsBold"), 0);
    l.fsItalic = ini.readInteger(kSeccionLetra, QStringLiteral("fsItalic"), 0);
    l.fsUnderline = ini.readInteger(kSeccionLetra, QStringLiteral("fsUnderline"), 0);
    return c;
}

void GuardarLetraUsuarioRTF(const QString& usuario, const TLetraPorDefectoRTF& letra)
{
    const std::optional<QString> fichero = FicheroLetraUsuarioRTF(usuario);
    if (!fichero)
        throw files::PathError(
            QStringLiteral("El nombre de usuario \"%1\" no puede formar parte de un nombre de "
                           "fichero: no se guarda la letra por defecto.")
                .arg(usuario));
    files::IniFile ini(*fichero);
    ini.setWriteThrough(false);
    ini.writeString(kSeccionLetra, QStringLiteral("Font"), letra.Font);
    ini.writeString(kSeccionLetra, QStringLiteral("Size"), letra.Size);
    ini.writeString(kSeccionLetra, QStringLiteral("Color"), letra.Color);
    ini.writeInteger(kSeccionLetra, QStringLiteral("fsBold"), letra.fsBold);
    ini.writeInteger(kSeccionLetra, QStringLiteral("fsItalic"), letra.fsItalic);
    ini.writeInteger(kSeccionLetra, QStringLiteral("fsUnderline"), letra.fsUnderline);
    ini.save();
}

QString TextoAyudaRTF()
{
    const QStringList lineas{
        QString(),
        QStringLiteral("  DESCRIPCIÓN del ARTÍCULO "),
        QString(),
        QStringLiteral(
            "  * El texto de descripción del artículo se guarda a la vez en 2 formatos:"),
        QString(),
        QStringLiteral("         - En NOMBRERTICULO se guarda en texto plano."),
        QStringLiteral("         - NOMBREARTICULO_EXTENDIDO se guarda en formato RTF (texto "
                       "enriquecido)"),
        QString(),
        QStringLiteral("  * Para IMPRIMIR en un formulario, elija uno u otro campo según quiera "
                       "imprimirlo. Con 2 botones distintos"),
        QStringLiteral("    Botón:"),
        QStringLiteral("         - Añade nuevo campo de datos - (texto plano) (NOMBREARTICULO)"),
        QStringLiteral("         - Añade texto enriquecido desde el campo de datos - "
                       "(NOMBREARTICULO_EXTENDIDO)"),
        QString(),
        QStringLiteral("  * El Estilo RTF (Tipo Letra, Tamaño, Color) se guarda en "
                       "EscritorioO3SQLUSUARIO.ini"),
    };
    // Lines are joined with CR LF, and the empty entries give the blank lines between paragraphs.
    return lineas.join(QStringLiteral("\r\n"));
}

double PuntosDeTamano(const QString& texto)
{
    bool ok = false;
    const double puntos = texto.trimmed().toDouble(&ok);
    // Text that is not a number, zero and negatives all give 9.0: " 12 " gives 12, "10.5" gives
    // 10.5, and "abc" or "0" gives 9.
    return ok && puntos > 0 ? puntos : 9.0;
}

// ---- ruler -----------------------------------------------------------------

TReglaRTF::TReglaRTF(QWidget* parent) : QWidget(parent)
{
    // Ticks take the bottom 8 pixels and the numbers sit just above them, so 22 pixels keeps both
    // visible.
    setMinimumHeight(22);
}

// Stores the indents in points. The first-line marker is the left margin plus textIndent, so a
// left margin of 36 with textIndent -18 puts it at 18, left of the left marker.
void TReglaRTF::Actualizar(const QTextBlockFormat& formato, int anchoTexto)
{
    izquierda_ = formato.leftMargin();
    primera_ = formato.leftMargin() + formato.textIndent();
    derecha_ = formato.rightMargin();
    // anchoTexto is the editor viewport's width in pixels and is used only to place the
    // right-margin marker.
    anchoTexto_ = anchoTexto;
    update();
}

QSize TReglaRTF::sizeHint() const
{
    return {400, 22};
}

void TReglaRTF::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), palette().base());
    p.setPen(palette().text().color());
    // Centimetre ticks come from the logical DPI: at 96 dpi one cm is about 37.8 px, so a 400-px
    // ruler gets ticks for 0 to 10, with numbers from 1 on.
    const qreal pxPorCm = logicalDpiX() / 2.54;
    for (int cm = 0; cm * pxPorCm < width(); ++cm) {
        const int x = int(cm * pxPorCm);
        p.drawLine(x, height() - 8, x, height() - 1);
        if (cm > 0)
            p.drawText(x + 2, height() - 9, QString::number(cm));
    }
    // Indents are in points; the markers in pixels.
    const qreal pxPorPunto = logicalDpiX() / 72.0;
    // Draws an 8-px-wide triangle at x points. It points down from the top edge for the first-line
    // indent, and up from the bottom edge for the left and right indents.
    auto marca = [&](qreal x, bool arriba) {
        const int px = int(x * pxPorPunto);
        const QPolygon triangulo =
            arriba ? QPolygon({QPoint(px - 4, 0), QPoint(px + 4, 0), QPoint(px, 6)})
                   : QPolygon({QPoint(px - 4, height() - 1), QPoint(px + 4, height() - 1),
                               QPoint(px, height() - 7)});
        p.setBrush(palette().button());
        p.drawPolygon(triangulo);
    };
    marca(primera_, true);
    marca(izquierda_, false);
    // When no text width is known, the ruler's own width stands in.
    const int ancho = anchoTexto_ > 0 ? anchoTexto_ : width();
    // The right marker is the text width in points minus the right margin: 600 px at 96 dpi is 450
    // pt, and a 30 pt margin puts the marker at 420 pt, i.e. 560 px.
    marca(ancho / pxPorPunto - derecha_, false);
}

// ---- paragraph dialog ------------------------------------------------------

TFormParrafoRTF::TFormParrafoRTF(const QTextBlockFormat& actual, QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Párrafo"));
    auto* formulario = new QFormLayout;
    // Makes a point spin box limited to [minimo, 1000]. Both margins start their range at 0, while
    // the first-line box allows down to -1000 so that a hanging indent can be entered.
    auto puntos = [this](qreal valor, qreal minimo) {
        auto* caja = new QDoubleSpinBox(this);
        caja->setRange(minimo, 1000);
        caja->setSuffix(QStringLiteral(" pt"));
        caja->setValue(valor);
        return caja;
    };
    EditIzquierda = puntos(actual.leftMargin(), 0);
    EditDerecha = puntos(actual.rightMargin(), 0);
    EditPrimeraLinea = puntos(actual.textIndent(), -1000);
    ComboAlineacion = new QComboBox(this);
    ComboAlineacion->addItem(QStringLiteral("Izquierda"), int(Qt::AlignLeft));
    ComboAlineacion->addItem(QStringLiteral("Centrado"), int(Qt::AlignHCenter));
    ComboAlineacion->addItem(QStringLiteral("Derecha"), int(Qt::AlignRight));
    ComboAlineacion->addItem(QStringLiteral("Justificado"), int(Qt::AlignJustify));
    // Only the horizontal bits of the current alignment are looked up, so vertical flags can't
    // hide a match. An alignment not in the list, e.g. AlignAbsolute, falls back to Izquierda.
    const int i = ComboAlineacion->findData(int(actual.alignment() & Qt::AlignHorizontal_Mask));
    ComboAlineacion->setCurrentIndex(i < 0 ? 0 : i);
    formulario->addRow(QStringLiteral("Sangría izquierda:"), EditIzquierda);
    formulario->addRow(QStringLiteral("Sangría derecha:"), EditDerecha);
    formulario->addRow(QStringLiteral("Primera línea:"), EditPrimeraLinea);
    formulario->addRow(QStringLiteral("Alineación:"), ComboAlineacion);
    auto* botones = new QDialogButtonBox(this);
    botones->addButton(QStringLiteral("&Aceptar"), QDialogButtonBox::AcceptRole);
    botones->addButton(QStringLiteral("&Cancelar"), QDialogButtonBox::RejectRole);
    connect(botones, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(botones, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* columna = new QVBoxLayout(this);
    columna->addLayout(formulario);
    columna->addWidget(botones);
}

QTextBlockFormat TFormParrafoRTF::Formato() const
{
    // Starts from an empty format that holds just these four properties, so merging it into the
    // paragraphs leaves their other block settings as they were.
    QTextBlockFormat f;
    f.setLeftMargin(EditIzquierda->value());
    f.setRightMargin(EditDerecha->value());
    f.setTextIndent(EditPrimeraLinea->value());
    f.setAlignment(Qt::Alignment(ComboAlineacion->currentData().toInt()));
    return f;
}

// ---- the editor dialog -----------------------------------------------------

TwwRichEditForm::TwwRichEditForm(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Editor de texto"));
    // The requested 760x520 size goes through the screen helper before the widgets are built.
    screen::resizeToFit(*this, {760, 520});
    Construir();
}

TwwRichEditForm::~TwwRichEditForm() = default;

void TwwRichEditForm::setContenido(const QString& html)
{
    RichEdit->setHtml(html);
}

QString TwwRichEditForm::Contenido() const
{
    return RichEdit->toHtml();
}

// Gives the same text without formatting, for the plain-text column that the help message
// describes.
QString TwwRichEditForm::TextoPlano() const
{
    return RichEdit->toPlainText();
}

bool TwwRichEditForm::Ejecutar()
{
    // The dialog runs through the shared component presenter rather than exec(). Only Accepted,
    // from Aceptar or Guardar y Salir, counts as true.
    return PreguntasComponentes().EjecutarVentana(*this) == QDialog::Accepted;
}

namespace {

// Makes a fixed-size caption button whose width is the caption's advance without its '&' marker
// plus 20 px, never under 28. So "?" gets 28 px and longer captions grow; the height is always 24.
TkvBoton* Boton(QWidget* padre, const QString& texto, const QString& pista)
{
    auto* b = new TkvBoton(padre);
    b->setCaption(texto);
    b->setToolTip(pista);
    // Laid out: wide enough for its caption.
    const int ancho = b->fontMetrics().horizontalAdvance(QString(texto).remove(QLatin1Char('&')));
    b->setFixedSize(std::max(ancho + 20, 28), 24);
    return b;
}

// Makes a checkable style button whose own label is drawn in the style it toggles, with the
// standard shortcut attached.
QToolButton* BotonEstilo(QWidget* padre, const QString& texto, QFont::Weight peso, bool cursiva,
                         bool subrayado, const QKeySequence& atajo)
{
    auto* b = new QToolButton(padre);
    b->setText(texto);
    b->setCheckable(true);
    b->setShortcut(atajo);
    QFont f = b->font();
    f.setWeight(peso);
    f.setItalic(cursiva);
    f.setUnderline(subrayado);
    b->setFont(f);
    return b;
}

} // namespace

void TwwRichEditForm::Construir()
{
    // The menu bar goes into the layout's menu slot, so it sits above the toolbar rows.
    auto* columna = new QVBoxLayout(this);
    auto* menus = new QMenuBar(this);
    columna->setMenuBar(menus);

    // RichEdit and Regla are created first because the toolbar actions and alignment slots below
    // refer to them.
    RichEdit = new QTextEdit(this);
    RichEdit->setAcceptRichText(true);
    Regla = new TReglaRTF(this);

    auto* barra = new QToolBar(this);
    BotonNegrita =
        BotonEstilo(this, QStringLiteral("N"), QFont::Bold, false, false, QKeySequence::Bold);
    BotonCursiva =
        BotonEstilo(this, QStringLiteral("K"), QFont::Normal, true, false, QKeySequence::Italic);
    BotonSubrayado =
        BotonEstilo(this, QStringLiteral("S"), QFont::Normal, false, true, QKeySequence::Underline);
    BotonNegrita->setToolTip(QStringLiteral("Negrita"));
    BotonCursiva->setToolTip(QStringLiteral("Cursiva"));
    BotonSubrayado->setToolTip(QStringLiteral("Subrayado"));
    BotonColor = new QToolButton(this);
    BotonColor->setText(QStringLiteral("Color"));
    BotonColor->setToolTip(QStringLiteral("Color del texto"));
    barra->addAction(QStringLiteral("Deshacer"), RichEdit, &QTextEdit::undo);
    barra->addAction(QStringLiteral("Rehacer"), RichEdit, &QTextEdit::redo);
    barra->addSeparator();
    barra->addWidget(BotonNegrita);
    barra->addWidget(BotonCursiva);
    barra->addWidget(BotonSubrayado);
    barra->addWidget(BotonColor);
    barra->addSeparator();
    // Returns a slot bound to one alignment; each slot sets the alignment of the selected
    // paragraphs and then redraws the ruler.
    auto alinear = [this](Qt::Alignment a) {
        return [this, a] {
            RichEdit->setAlignment(a);
            ActualizarRegla();
        };
    };
    barra->addAction(QStringLiteral("Izquierda"), this, alinear(Qt::AlignLeft));
    barra->addAction(QStringLiteral("Centro"), this, alinear(Qt::AlignHCenter));
    barra->addAction(QStringLiteral("Derecha"), this, alinear(Qt::AlignRight));
    BotonParrafo = Boton(this, QStringLiteral("Párrafo"), QStringLiteral("Párrafo"));
    BotonParrafo->setGroupIndex(1);
    BotonParrafo->setAllowAllUp(true);
    barra->addWidget(BotonParrafo);

    columna->addWidget(barra);
    columna->addWidget(ConstruirBarraFormato());
    columna->addWidget(Regla);
    // Stretch factor 1 gives the editor all spare height, while the toolbars, the ruler and the
    // button row keep their size.
    columna->addWidget(RichEdit, 1);

    auto* pie = new QHBoxLayout;
    pie->addStretch(1);
    BotonCancelar = Boton(this, QStringLiteral("&Cancelar"), QString());
    BotonAceptar = Boton(this, QStringLiteral("&Aceptar"), QString());
    pie->addWidget(BotonCancelar);
    pie->addWidget(BotonAceptar);
    columna->addLayout(pie);
    // Menus are built last, once RichEdit exists, since their edit actions connect to it.
    ConstruirMenus(*menus);

    // clicked carries the button's checked state after the toggle, so on means the style is now
    // wanted. Only that one property goes into the format, which leaves the rest of the
    // selection's formatting alone.
    connect(BotonNegrita, &QToolButton::clicked, this, [this](bool on) {
        QTextCharFormat f;
        f.setFontWeight(on ? QFont::Bold : QFont::Normal);
        AplicarAlTexto(f);
    });
    connect(BotonCursiva, &QToolButton::clicked, this, [this](bool on) {
        QTextCharFormat f;
        f.setFontItalic(on);
        AplicarAlTexto(f);
    });
    connect(BotonSubrayado, &QToolButton::clicked, this, [this](bool on) {
        QTextCharFormat f;
        f.setFontUnderline(on);
        AplicarAlTexto(f);
    });
    connect(BotonColor, &QToolButton::clicked, this, &TwwRichEditForm::ElegirColor);
    connect(BotonParrafo, &TkvBoton::OnClick, this, &TwwRichEditForm::ParrafoClick);
    connect(BotonAceptar, &TkvBoton::OnClick, this, &QDialog::accept);
    connect(BotonCancelar, &TkvBoton::OnClick, this, &QDialog::reject);
    // Format changes at the cursor feed back into the buttons and font combos, and cursor moves
    // redraw the ruler for the paragraph now under the cursor.
    connect(RichEdit, &QTextEdit::currentCharFormatChanged, this,
            &TwwRichEditForm::FormatoCambiado);
    connect(RichEdit, &QTextEdit::cursorPositionChanged, this, &TwwRichEditForm::ActualizarRegla);
}

QWidget* TwwRichEditForm::ConstruirBarraFormato()
{
    auto* barra = new QWidget(this);
    auto* fila = new QHBoxLayout(barra);
    fila->setContentsMargins(0, 0, 0, 0);
    FontName = new QFontComboBox(barra);
    FontSize = new QComboBox(barra);
    FontSize->setEditable(true);
    FontSize->addItems(kTamanos);
    // The default-font combos are editable and separate from the editor's own, so a stored font
    // that is missing from this system can still be shown by name.
    FontNameDefecto = new QComboBox(barra);
    FontNameDefecto->setEditable(true);
    FontNameDefecto->setMaxVisibleItems(20);
    FontNameDefecto->setToolTip(QStringLiteral("Tipo de letra por defecto"));
    FontSizeDefecto = new QComboBox(barra);
    FontSizeDefecto->setEditable(true);
    FontSizeDefecto->addItems(kTamanos);
    FontSizeDefecto->setToolTip(QStringLiteral("Tamaño de letra por defecto"));
    BotonAplicar = Boton(barra, QStringLiteral("Aplicar"),
                         QStringLiteral("Cambia el Tipo de Letra por defecto al texto "
                                        "seleccionado."));
    BotonGuardarLetra =
        Boton(barra, QStringLiteral("Guardar Letra por Defecto"),
              QStringLiteral("Guardar Tipo de Letra y Color del texto seleccionado, como valores "
                             "por defecto."));
    BotonAyuda = Boton(barra, QStringLiteral("?"), QStringLiteral("Ayuda"));
    fila->addWidget(FontName, 2);
    fila->addWidget(FontSize);
    fila->addSpacing(12);
    fila->addWidget(FontNameDefecto, 2);
    fila->addWidget(FontSizeDefecto);
    fila->addWidget(BotonAplicar);
    fila->addWidget(BotonGuardarLetra);
    fila->addWidget(BotonAyuda);
    fila->addStretch(1);

    // textActivated fires only when the user picks an entry, not when an entry is selected in
    // code, so syncing the combos never reformats the text.
    connect(FontName, &QFontComboBox::textActivated, this, [this](const QString& nombre) {
        QTextCharFormat f;
        f.setFontFamilies({nombre});
        AplicarAlTexto(f);
    });
    connect(FontSize, &QComboBox::textActivated, this, [this](const QString& texto) {
        QTextCharFormat f;
        // A typed size that is not a number applies 9 pt through PuntosDeTamano.
        f.setFontPointSize(PuntosDeTamano(texto));
        AplicarAlTexto(f);
    });
    connect(BotonAplicar, &TkvBoton::OnClick, this, &TwwRichEditForm::AplicarClick);
    connect(BotonGuardarLetra, &TkvBoton::OnClick, this, &TwwRichEditForm::GuardarLetraClick);
    connect(BotonAyuda, &TkvBoton::OnClick, this, &TwwRichEditForm::AyudaClick);
    return barra;
}

void TwwRichEditForm::ConstruirMenus(QMenuBar& menus)
{
    QMenu* archivo = menus.addMenu(QStringLiteral("&Archivo"));
    // Guardar y Salir only accepts the dialog; the text is stored by whoever reads Contenido after
    // Ejecutar.
    archivo->addAction(QStringLiteral("&Guardar y Salir"), this, &QDialog::accept);
    archivo->addAction(QStringLiteral("&Imprimir..."), QKeySequence::Print, this,
                       &TwwRichEditForm::ImprimirClick);
    archivo->addSeparator();
    archivo->addAction(QStringLiteral("&Salir"), this, &QDialog::reject);
    QMenu* edicion = menus.addMenu(QStringLiteral("&Edición"));
    edicion->addAction(QStringLiteral("&Deshacer"), QKeySequence::Undo, RichEdit, &QTextEdit::undo);
    edicion->addAction(QStringLiteral("&Rehacer"), QKeySequence::Redo, RichEdit, &QTextEdit::redo);
    edicion->addSeparator();
    edicion->addAction(QStringLiteral("Cor&tar"), QKeySequence::Cut, RichEdit, &QTextEdit::cut);
    edicion->addAction(QStringLiteral("&Copiar"), QKeySequence::Copy, RichEdit, &QTextEdit::copy);
    edicion->addAction(QStringLiteral("&Pegar"), QKeySequence::Paste, RichEdit, &QTextEdit::paste);
    edicion->addAction(QStringLiteral("Seleccionar &todo"), QKeySequence::SelectAll, RichEdit,
                       &QTextEdit::selectAll);
    edicion->addSeparator();
    edicion->addAction(QStringLiteral("&Buscar..."), QKeySequence::Find, this,
                       &TwwRichEditForm::BuscarClick);
    edicion->addAction(QStringLiteral("Buscar &siguiente"), QKeySequence::FindNext, this,
                       &TwwRichEditForm::BuscarSiguiente);
    QMenu* formato = menus.addMenu(QStringLiteral("&Formato"));
    formato->addAction(QStringLiteral("&Color..."), this, &TwwRichEditForm::ElegirColor);
    formato->addAction(QStringLiteral("&Párrafo..."), this, &TwwRichEditForm::ParrafoClick);
}

void TwwRichEditForm::showEvent(QShowEvent* evento)
{
    QDialog::showEvent(evento);
    // FormShow runs only on the first show, so later shows keep the edited state, the cursor and
    // the loaded defaults.
    if (!mostrado_) {
        mostrado_ = true;
        FormShow();
    }
}

void TwwRichEditForm::LlenarListaLetras()
{
    // CUPS printers print the screen's fonts, so the printer-only list is the
    // same one.
    QStringList familias = QFontDatabase::families();
    familias.sort(Qt::CaseInsensitive);
    // The list is cleared first so that a second fill doesn't duplicate the families.
    FontNameDefecto->clear();
    FontNameDefecto->addItems(familias);
}

void TwwRichEditForm::FormShow()
{
    // The font list must be filled before the stored default font is selected in it; otherwise
    // only the edit text would carry that font.
    LlenarListaLetras();
    const TConfiguracionRTF c = LeerConfiguracionRTF();
    Usuario = c.Usuario;
    ArticuloNuevo = c.ArticuloNuevo;
    const TLetraPorDefectoRTF& l = c.Letra;
    // The stored font is pushed into the editor only for a new item. An existing description keeps
    // its own HTML formatting, and only the combos show the defaults.
    if (ArticuloNuevo) {
        QFont letra(l.Font);
        letra.setPointSizeF(PuntosDeTamano(l.Size));
        letra.setBold(l.fsBold == 1);
        letra.setItalic(l.fsItalic == 1);
        letra.setUnderline(l.fsUnderline == 1);
        RichEdit->setFont(letra);
        // Both the widget font and the document default are set, so text without a font of its own
        // shows in the default font.
        RichEdit->document()->setDefaultFont(letra);
        QPalette paleta = RichEdit->palette();
        // The palette colors text that has no explicit color, and setTextColor colors what is
        // typed next.
        paleta.setColor(QPalette::Text, ColorDeTextoRTF(l.Color));
        RichEdit->setPalette(paleta);
        RichEdit->setTextColor(ColorDeTextoRTF(l.Color));
    }
    SeleccionarTexto(*FontName, l.Font);
    SeleccionarTexto(*FontSize, l.Size);
    SeleccionarTexto(*FontNameDefecto, l.Font);
    SeleccionarTexto(*FontSizeDefecto, l.Size);
    // The defaults are remembered so that AplicarClick can apply them later without reading the
    // file again.
    ColorPorDefecto = l.Color;
    EstiloNegrita = l.fsBold;
    EstiloCursiva = l.fsItalic;
    EstiloSubrayado = l.fsUnderline;
    // The cursor goes to the end, and the toolbar and ruler are synced to the format found there.
    RichEdit->moveCursor(QTextCursor::End);
    FormatoCambiado(RichEdit->currentCharFormat());
    ActualizarRegla();
}

// Merges the format into the selection through a cursor copy and into the editor's current format,
// so text typed next also carries the change. Focus then goes back to the editor after a toolbar
// click.
void TwwRichEditForm::AplicarAlTexto(const QTextCharFormat& formato)
{
    QTextCursor cursor = RichEdit->textCursor();
    cursor.mergeCharFormat(formato);
    RichEdit->mergeCurrentCharFormat(formato);
    RichEdit->setFocus();
}

void TwwRichEditForm::AplicarClick()
{
    QTextCharFormat f;
    const QString nombre = FontNameDefecto->currentText();
    // The family is set only when it differs from the one at the cursor, so an unchanged family
    // isn't rewritten.
    if (RichEdit->currentCharFormat().font().family() != nombre)
        f.setFontFamilies({nombre});
    // Size and color are always applied; a size that is not a number gives 9 pt.
    f.setFontPointSize(PuntosDeTamano(FontSizeDefecto->currentText()));
    f.setForeground(ColorDeTextoRTF(ColorPorDefecto));
    // A style already on for the selection (its button down) stays as it is.
    if (EstiloNegrita == 1 && !BotonNegrita->isChecked())
        f.setFontWeight(QFont::Bold);
    if (EstiloCursiva == 1 && !BotonCursiva->isChecked())
        f.setFontItalic(true);
    if (EstiloSubrayado == 1 && !BotonSubrayado->isChecked())
        f.setFontUnderline(true);
    // Styles are only ever added here, never removed: a stored bold of 0 leaves a bold selection
    // bold. The toolbar is then synced to the result.
    AplicarAlTexto(f);
    FormatoCambiado(RichEdit->currentCharFormat());
}

void TwwRichEditForm::GuardarLetraClick()
{
    // The editor's current font and size are copied into the default combos first, so what is
    // saved and what those combos show agree.
    SeleccionarTexto(*FontNameDefecto, FontName->currentText());
    SeleccionarTexto(*FontSizeDefecto, FontSize->currentText());
    TLetraPorDefectoRTF l;
    l.Font = FontNameDefecto->currentText();
    l.Size = FontSizeDefecto->currentText();
    const QBrush frente = RichEdit->currentCharFormat().foreground();
    const QColor color =
        frente.style() == Qt::NoBrush ? RichEdit->palette().color(QPalette::Text) : frente.color();
    l.Color = TextoDeColor(NumeroDeColor(color));
    l.fsBold = BotonNegrita->isChecked() ? 1 : 0;
    l.fsItalic = BotonCursiva->isChecked() ? 1 : 0;
    l.fsUnderline = BotonSubrayado->isChecked() ? 1 : 0;
    // A refused user name or a failed write is shown as a message and returns before the members
    // change, so AplicarClick keeps using the previous defaults.
    try {
        GuardarLetraUsuarioRTF(Usuario, l);
    } catch (const std::exception& e) {
        PreguntasComponentes().MostrarMensaje(TextoExcepcion(e));
        return;
    }
    ColorPorDefecto = l.Color;
    EstiloNegrita = l.fsBold;
    EstiloCursiva = l.fsItalic;
    EstiloSubrayado = l.fsUnderline;
}

void TwwRichEditForm::AyudaClick()
{
    PreguntasComponentes().MostrarMensaje(TextoAyudaRTF());
}

void TwwRichEditForm::ParrafoClick()
{
    // The dialog starts from the block at the cursor. Accepting merges its four values into every
    // paragraph that the selection touches.
    TFormParrafoRTF dialogo(RichEdit->textCursor().blockFormat(), this);
    if (PreguntasComponentes().EjecutarVentana(dialogo) == QDialog::Accepted) {
        QTextCursor cursor = RichEdit->textCursor();
        cursor.mergeBlockFormat(dialogo.Formato());
        // The cursor is set back so the editor takes the change, and the ruler redraws with the
        // new indents.
        RichEdit->setTextCursor(cursor);
        ActualizarRegla();
    }
    // The paragraph button is released whatever the dialog's outcome.
    BotonParrafo->setDown(false);
    RichEdit->setFocus();
}

void TwwRichEditForm::BuscarClick()
{
    const std::optional<QString> texto = PreguntasComponentes().PedirTexto(
        QStringLiteral("Buscar"), QStringLiteral("Texto a buscar:"), buscado_);
    // Cancel or an empty entry keeps the previous search text.
    if (!texto || texto->isEmpty())
        return;
    buscado_ = *texto;
    BuscarSiguiente();
}

void TwwRichEditForm::BuscarSiguiente()
{
    // With nothing searched yet, this asks for text. BuscarClick calls back only with non-empty
    // text, so the two methods can't loop.
    if (buscado_.isEmpty()) {
        BuscarClick();
        return;
    }
    // Searches forward from the cursor, and a hit selects the match.
    if (RichEdit->find(buscado_))
        return;
    // From the start once the end is reached.
    const QTextCursor antes = RichEdit->textCursor();
    RichEdit->moveCursor(QTextCursor::Start);
    if (!RichEdit->find(buscado_)) {
        // When the text is nowhere in the document, the earlier cursor and selection are restored
        // before the message.
        RichEdit->setTextCursor(antes);
        PreguntasComponentes().MostrarMensaje(
            QStringLiteral("No se encuentra \"%1\".").arg(buscado_));
    }
}

void TwwRichEditForm::ImprimirClick()
{
    QPrinter impresora;
    QPrintDialog dialogo(&impresora, this);
    // With a selection, the print dialog offers printing only the selection as its range.
    if (RichEdit->textCursor().hasSelection())
        dialogo.setOption(QAbstractPrintDialog::PrintSelection);
    if (PreguntasComponentes().EjecutarVentana(dialogo) == QDialog::Accepted)
        RichEdit->print(&impresora);
}

void TwwRichEditForm::ElegirColor()
{
    // The color dialog starts at the color at the cursor, and cancelling changes nothing.
    QColorDialog dialogo(RichEdit->textColor(), this);
    if (PreguntasComponentes().EjecutarVentana(dialogo) != QDialog::Accepted)
        return;
    QTextCharFormat f;
    f.setForeground(dialogo.currentColor());
    AplicarAlTexto(f);
}

void TwwRichEditForm::FormatoCambiado(const QTextCharFormat& formato)
{
    // Syncs the toolbar to the format at the cursor without reformatting anything: setChecked
    // emits no clicked, and the combos react only to user activation.
    const QFont letra = formato.font();
    BotonNegrita->setChecked(letra.bold());
    BotonCursiva->setChecked(letra.italic());
    BotonSubrayado->setChecked(letra.underline());
    SeleccionarTexto(*FontName, letra.family());
    // pointSizeF is not positive when the size was set in pixels or is unset, and the size combo
    // then keeps what it showed. A size of 12.0 prints as "12" and matches the list, while 10.5
    // shows as edit text.
    if (letra.pointSizeF() > 0)
        SeleccionarTexto(*FontSize, QString::number(letra.pointSizeF()));
}

void TwwRichEditForm::ActualizarRegla()
{
    // The viewport width in pixels stands as the text width for the right-margin marker.
    Regla->Actualizar(RichEdit->textCursor().blockFormat(), RichEdit->viewport()->width());
}
