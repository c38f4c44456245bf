/*
 * Builds a fixed quick-help text for the item search and shows it in a dialog with a grey title
 * band above a read-only text browser. The help lives in a static table of rows, each with a count
 * of leading spaces, a text and a kind. LineasAyudaRapidaScan turns that table into a list of
 * LineaAyuda. PrepararAyudaArticulos sets the title and width, then feeds each line to
 * AnadirLinea, which appends it as its own paragraph. AnadirLinea relies on primera_ to tell the
 * first line from the rest, so lines must be added only through it, after construction.
 */
#include "AyudaRapidaScan.h"

#include <QDesktopServices>
#include <QLabel>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextCursor>
#include <QUrl>
#include <QVBoxLayout>
#include <screen/ScreenFit.h>

namespace {

// One raw row of the help table: blancos spaces go before the text, and a blank line has a null
// texto.
struct Linea
{
    int blancos;
    const char* texto;
    TipoLineaAyuda tipo;
};

// The rows are shown in this order; every Vacia row has a null text and produces one empty line.
const Linea kLineas[] = {
    {0, nullptr, TipoLineaAyuda::Vacia},
    {0, "Activar Almacenes y Tarifas", TipoLineaAyuda::Titulo},
    {5,
     "Almacenes y Tarifas se activan según las Preferencias de Usuario / Artículos según muestre:",
     TipoLineaAyuda::Texto},
    {5,
     "Mostrar Stock y Precios en Consultas y Mostrar Precio Última Compra (PUC) y Precio Medio de "
     "Costo (PMC).",
     TipoLineaAyuda::Texto},
    {0, nullptr, TipoLineaAyuda::Vacia},
    {0, nullptr, TipoLineaAyuda::Vacia},
    {0, "Ver Tarifa del Cliente", TipoLineaAyuda::Titulo},
    {5, "Si está en un Documento de Venta podrá ver los Precios de la Tarifa de ese Cliente",
     TipoLineaAyuda::Texto},
    {0, nullptr, TipoLineaAyuda::Vacia},
    {0, nullptr, TipoLineaAyuda::Vacia},
    {0, "Para BUSCAR", TipoLineaAyuda::Titulo},
    {0, nullptr, TipoLineaAyuda::Vacia},
    {5, "1. Busqueda por Árbol de Actividad y Familia.", TipoLineaAyuda::Titulo},
    {9, "Seleccionando la Actividad o la Familia muestra la lista de los Artículos",
     TipoLineaAyuda::Texto},
    {0, nullptr, TipoLineaAyuda::Vacia},
    {5, "2. Busqueda por F2 = Código.", TipoLineaAyuda::Titulo},
    {9,
     "En la casilla Texto a Buscar anote cualquier dato referente al CÓDIGO y hará una búsqueda "
     "por cualquier parte del Código.",
     TipoLineaAyuda::Texto},
    {0, nullptr, TipoLineaAyuda::Vacia},
    {5, "3. Busqueda por F4 = Nombre.", TipoLineaAyuda::Titulo},
    {9,
     "En la casilla Texto a Buscar anote cualquier dato referente al NOMBRE y hará una búsqueda "
     "por cualquier parte del Nombre.",
     TipoLineaAyuda::Texto},
    {0, nullptr, TipoLineaAyuda::Vacia},
    {5, "4. Busqueda por F5 = Scan.", TipoLineaAyuda::Titulo},
    {9,
     "En la casilla Texto a Buscar anote cualquier dato referente al CÓDIGO, NOMBRE, NOMBRELARGO,",
     TipoLineaAyuda::Texto},
    {9,
     "OBSERVACIONES, REFERENCIA PROVEEDOR, PART NUMBER, EAN y hará una búsqueda por cualquier "
     "parte de los campos indicados.",
     TipoLineaAyuda::Texto},
    {0, nullptr, TipoLineaAyuda::Vacia},
    {5, "5. Otras Búsqueda por Scan.", TipoLineaAyuda::Titulo},
    {9,
     "En la casilla Texto a Buscar anote cualquier dato y seleccione el campo concreto de "
     "Búsqueda.",
     TipoLineaAyuda::Texto},
    {9,
     "Los anteriormente indicados + FAMILIA, MARCA, GAMA, FABRICANTE, PROVEEDOR HABITUAL tanto por "
     "Código como por Nombre.",
     TipoLineaAyuda::Texto},
    {0, nullptr, TipoLineaAyuda::Vacia},
    {0, nullptr, TipoLineaAyuda::Vacia},
    {0, "Estando en un Presupuesto, Pedido, .... en la casilla del Código.",
     TipoLineaAyuda::Titulo},
    {5,
     "Anote un Código o un Texto. Si pulsa F2 buscará por el Código - cualquier parte del Código.",
     TipoLineaAyuda::Texto},
    {37, "\"    F4         por el Nombre -         \"           Nombre.", TipoLineaAyuda::Texto},
    {37, "\"    F5         por cualquier campo de los 8 principales.", TipoLineaAyuda::Texto},
    {0, nullptr, TipoLineaAyuda::Vacia},
    {0, nullptr, TipoLineaAyuda::Vacia},
    {0, "Ordenar la Lista:", TipoLineaAyuda::Titulo},
    {5, "Pinchar en el título de la columna. Ordena Ascendente/Descendente.",
     TipoLineaAyuda::Texto},
    {0, nullptr, TipoLineaAyuda::Vacia},
    {0, "Seleccionar columnas a visualizar:", TipoLineaAyuda::Titulo},
    {4, "Elija las columnas a ver. Guardar en Preferencias las dejas fijadas.",
     TipoLineaAyuda::Texto},
    {0, nullptr, TipoLineaAyuda::Vacia},
    {0, "Linea en color Rojo:", TipoLineaAyuda::Titulo},
    {4, "Stock en negativo.", TipoLineaAyuda::Texto},
    {0, nullptr, TipoLineaAyuda::Vacia},
    {0, "Ver descatalogado:", TipoLineaAyuda::Titulo},
    {4, "Por defecto los Artículos descatalogados NO se visualizan. Pulse para verlos.",
     TipoLineaAyuda::Texto},
    {0, nullptr, TipoLineaAyuda::Vacia},
};

} // namespace

QList<LineaAyuda> LineasAyudaRapidaScan()
{
    QList<LineaAyuda> lineas;
    // A null text becomes a null QString rather than a decoded string. The literals hold accented
    // letters, which are read as UTF-8.
    for (const Linea& l : kLineas)
        lineas.append({l.blancos, l.texto ? QString::fromUtf8(l.texto) : QString(), l.tipo});
    return lineas;
}

TFormAyudaRapidaScan::TFormAyudaRapidaScan(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FormAyudaRapidaScan"));
    setWindowTitle(QStringLiteral("Pantalla de Ayuda"));
    // CustomizeWindowHint drops the default decorations, so the frame shows only a title and a
    // close button.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    auto* capas = new QVBoxLayout(this);
    capas->setContentsMargins(0, 0, 0, 0);
    capas->setSpacing(0);
    // The band's grey background is painted only because auto-fill is turned on below; without it
    // the palette's Window colour would not show.
    banda_ = new QLabel(this);
    banda_->setObjectName(QStringLiteral("PanelTitulo"));
    QFont letraBanda = banda_->font();
    letraBanda.setPixelSize(19);
    banda_->setFont(letraBanda);
    banda_->setAutoFillBackground(true);
    QPalette colores = banda_->palette();
    colores.setColor(QPalette::Window, QColor(128, 128, 128));
    colores.setColor(QPalette::WindowText, Qt::white);
    banda_->setPalette(colores);
    banda_->setContentsMargins(8, 6, 8, 6);
    capas->addWidget(banda_);
    texto_ = new QTextBrowser(this);
    texto_->setObjectName(QStringLiteral("RichEdit"));
    texto_->setReadOnly(true);
    // The browser does not follow links itself. The anchorClicked handler below hands each URL to
    // the desktop instead, and the help text stays as it is.
    texto_->setOpenLinks(false);
    texto_->setLineWrapMode(QTextEdit::WidgetWidth);
    QFont letra(QStringLiteral("Verdana"));
    letra.setPixelSize(11);
    texto_->setFont(letra);
    // The font is set on the document as well as the widget, so text inserted through a cursor
    // also uses Verdana 11 px.
    texto_->document()->setDefaultFont(letra);
    // Stretch 1 gives all spare height to the text, while the band keeps its natural height.
    capas->addWidget(texto_, 1);
    // The desktop's own program for the link, as the shell's "open" would.
    connect(texto_, &QTextBrowser::anchorClicked, this,
            [](const QUrl& enlace) { QDesktopServices::openUrl(enlace); });
    screen::resizeToFit(*this, {750, 560});
}

void TFormAyudaRapidaScan::setTitulo(const QString& titulo)
{
    // The same title goes both into the window's caption and into the band at the top.
    setWindowTitle(titulo);
    banda_->setText(titulo);
}

void TFormAyudaRapidaScan::AnadirLinea(const QString& texto, bool negrita)
{
    // A new cursor is placed at the end on every call, so lines come out in the order they are
    // added.
    QTextCursor cursor(texto_->document());
    cursor.movePosition(QTextCursor::End);
    // An empty document already has one block, which the first line fills. Adding a block before
    // it would leave a blank line at the top, and three calls would give four paragraphs instead
    // of three.
    if (!primera_)
        cursor.insertBlock();
    primera_ = false;
    QTextCharFormat formato;
    formato.setFont(texto_->font());
    formato.setFontWeight(negrita ? QFont::Bold : QFont::Normal);
    formato.setForeground(Qt::black);
    // The block's character format is set too, so an empty line has the same font and height as a
    // written one.
    cursor.setBlockCharFormat(formato);
    cursor.insertText(texto, formato);
}

void TFormAyudaRapidaScan::PrepararAyudaArticulos()
{
    setTitulo(QStringLiteral("Ayuda Búsqueda Avanzada de Artículos"));
    // Only the width is fixed at 750; the height stays as it was.
    resize(750, height());
    QPalette colores = texto_->palette();
    colores.setColor(QPalette::Base, Qt::white);
    texto_->setPalette(colores);
    // Each row is indented with its count of spaces and bolded when it is a Titulo. For example,
    // {9, "..."} gives nine spaces and then the text, and a Vacia row gives an empty line.
    for (const LineaAyuda& l : LineasAyudaRapidaScan())
        AnadirLinea(QString(l.blancos, QLatin1Char(' ')) + l.texto,
                    l.tipo == TipoLineaAyuda::Titulo);
    // Puts the caret, and so the view, back at the first line after all the appends.
    texto_->moveCursor(QTextCursor::Start);
}
