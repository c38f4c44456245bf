/*
 * Draws and drives a push button with an optional glyph strip, a caption and three looks: plain, a
 * "modern" gradient with a rounded outline, and an "Encarta" look that bolds the caption while
 * pressed. The free functions do the geometry (gradient bands, glyph cell, text and glyph
 * positions, label size, automatic bounds), and paintEvent uses them in the order background,
 * frame, content. Buttons with the same non-zero group index under one parent behave as a set in
 * which pressing one raises the others. A TkvBotonActionLink, owned by the button, copies a
 * QAction's text, enabled state, tool tip, visibility, "GroupIndex" property and icon onto it. Key
 * events are first offered to the button's window when that window has a true "KeyPreview"
 * property.
 */
#include "kvBoton.h"

#include "kvColores.h"
#include "kvControles.h"

#include <QAction>
#include <QCoreApplication>
#include <QEnterEvent>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMetaMethod>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>

namespace {

// Number of colour steps in a gradient, and the gap in pixels between content and the button's
// edge for left or right alignment.
constexpr int kBandas = 32;
constexpr int kMargen = 4;

// Band 0 gives `desde` and band 31 gives `hasta`; from 255 down to 0, band 1 is 255 - 8.23 =
// 246.77, which becomes 246.
int canal(int desde, int hasta, int banda)
{
    // The sum is truncated, not the step: a falling channel rounds down too.
    return int(desde + banda * (hasta - desde) / double(kBandas - 1));
}

// Reduces an alignment to a single horizontal flag: right wins over centre, anything else is left,
// and vertical bits are dropped.
Qt::Alignment horizontal(Qt::Alignment alineacion)
{
    if (alineacion & Qt::AlignRight)
        return Qt::AlignRight;
    if (alineacion & Qt::AlignHCenter)
        return Qt::AlignHCenter;
    return Qt::AlignLeft;
}

QSize medidaTexto(const QFontMetrics& medidas, const QString& texto)
{
    // An empty text measures 0 by 0, so the positions centre the glyph alone.
    if (texto.isEmpty())
        return {};
    return medidas.size(Qt::TextShowMnemonic, texto);
}

// The cell with its transparent parts: an image without alpha loses the
// colour of its bottom-left pixel, as the platform's transparent bitmaps do.
QImage celdaTransparente(const QImage& glifo, const QRect& celda)
{
    QImage imagen = glifo.copy(celda);
    if (imagen.hasAlphaChannel())
        return imagen;
    // The key colour is compared without alpha; every matching pixel becomes fully transparent.
    const QRgb fondo = imagen.pixel(0, imagen.height() - 1) & RGB_MASK;
    imagen = imagen.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < imagen.height(); ++y) {
        auto* fila = reinterpret_cast<QRgb*>(imagen.scanLine(y));
        for (int x = 0; x < imagen.width(); ++x)
            if ((fila[x] & RGB_MASK) == fondo)
                fila[x] = 0;
    }
    return imagen;
}

// The action's icon as a glyph: its first size, 16 by 16 when it has none.
QImage glifoDeIcono(const QIcon& icono)
{
    const QList<QSize> tamanos = icono.availableSizes();
    const QSize tamano = tamanos.isEmpty() ? QSize(16, 16) : tamanos.first();
    // The image is cleared first because the icon may not cover it.
    QImage imagen(tamano, QImage::Format_ARGB32_Premultiplied);
    imagen.fill(Qt::transparent);
    QPainter pintor(&imagen);
    icono.paint(&pintor, imagen.rect());
    return imagen;
}

} // namespace

// Band i starts at arriba + alto*i/31 and is alto/31 + 1 rows high, capped at abajo. For rows 2 to
// 8 (alto 6), band 0 is rows 2 to 3 and band 31 starts and ends at 8, so it is empty. Bands
// overlap when alto is not a multiple of 31, and later bands paint over earlier ones.
QList<BandaDegradado> BandasDegradado(int arriba, int abajo, const QColor& desde,
                                      const QColor& hasta)
{
    QList<BandaDegradado> bandas;
    const int alto = abajo - arriba;
    for (int i = 0; i < kBandas; ++i) {
        BandaDegradado banda;
        banda.arriba = arriba + alto * i / (kBandas - 1);
        banda.abajo = qMin(banda.arriba + alto / (kBandas - 1) + 1, abajo);
        banda.color =
            QColor(canal(desde.red(), hasta.red(), i), canal(desde.green(), hasta.green(), i),
                   canal(desde.blue(), hasta.blue(), i));
        bandas.append(banda);
    }
    return bandas;
}

// The rectangle is half open: `derecha` and each band's `abajo` are not painted, and empty bands
// or a zero width paint nothing.
void PintarDegradado(QPainter& pintor, int izquierda, int arriba, int derecha, int abajo,
                     const QColor& desde, const QColor& hasta)
{
    for (const BandaDegradado& banda : BandasDegradado(arriba, abajo, desde, hasta))
        if (banda.abajo > banda.arriba && derecha > izquierda)
            pintor.fillRect(
                QRect(izquierda, banda.arriba, derecha - izquierda, banda.abajo - banda.arriba),
                banda.color);
}

// The glyph image is a strip of equal cells: the first is for the enabled state, the second for
// the disabled one. For 64x16 with 4 glyphs the disabled cell is (16,0,16,16). With one glyph the
// disabled cell lies past the image and comes out empty, so nothing is drawn then.
QRect CeldaGlifo(QSize glifo, int numGlyphs, bool habilitado)
{
    if (numGlyphs <= 0 || glifo.isEmpty())
        return {};
    const int ancho = glifo.width() / numGlyphs;
    const QRect celda(habilitado ? 0 : ancho, 0, ancho, glifo.height());
    return celda.intersected(QRect(QPoint(0, 0), glifo));
}

// Pads the caption with a space on the side facing the glyph. An empty caption would become a lone
// space, which is returned empty so the glyph is placed as if alone.
QString TextoConGlifo(const QString& caption, bool conGlifo, TkvBotonLayout layout)
{
    if (!conGlifo)
        return caption;
    const QString texto =
        layout == blGlyphLeft ? QLatin1Char(' ') + caption : caption + QLatin1Char(' ');
    return texto == QLatin1String(" ") ? QString() : texto;
}

PosicionesBoton PosicionesContenido(QSize boton, QSize texto, QSize celda, Qt::Alignment alineacion,
                                    TkvBotonLayout layout, int desplazamiento)
{
    const int w = boton.width(), h = boton.height();
    const int tw = texto.width(), th = texto.height();
    const int gw = celda.width(), gh = celda.height();
    const Qt::Alignment a = horizontal(alineacion);
    PosicionesBoton r;
    // Side layouts centre text and glyph vertically and place them as a pair. With w 100, text 40
    // and glyph 16, centred glyph-left gives b 22: glyph at 22, text at 38. Left alignment gives
    // glyph at 4 and text at 20.
    if (layout == blGlyphLeft || layout == blGlyphRight) {
        r.texto.setY((h - th) / 2);
        r.glifo.setY((h - gh) / 2);
        const int b = (w - tw - gw) / 2;
        const bool izquierda = layout == blGlyphLeft;
        if (a == Qt::AlignLeft) {
            r.texto.setX(izquierda ? kMargen + gw : kMargen);
            r.glifo.setX(izquierda ? kMargen : tw + kMargen);
        } else if (a == Qt::AlignRight) {
            r.texto.setX(izquierda ? w - tw - kMargen : w - tw - gw - kMargen);
            r.glifo.setX(izquierda ? r.texto.x() - gw : w - gw - kMargen);
        } else {
            r.texto.setX(izquierda ? b + gw : b);
            r.glifo.setX(izquierda ? b : b + tw);
        }
    } else {
        // Top and bottom layouts stack the two centred as a column whose top is b; each is then
        // aligned horizontally on its own.
        const int b = (h - th - gh) / 2;
        r.glifo.setY(layout == blGlyphTop ? b : b + th);
        r.texto.setY(layout == blGlyphTop ? b + gh : b);
        if (a == Qt::AlignLeft) {
            r.texto.setX(kMargen);
            r.glifo.setX(kMargen);
        } else if (a == Qt::AlignRight) {
            r.texto.setX(w - tw - kMargen);
            r.glifo.setX(w - gw - kMargen);
        } else {
            r.texto.setX((w - tw) / 2);
            r.glifo.setX((w - gw) / 2);
        }
    }
    // The pressed offset moves text and glyph one pixel down and right together.
    const QPoint p(desplazamiento, desplazamiento);
    r.texto += p;
    r.glifo += p;
    return r;
}

QSize MedidaEtiqueta(const QFont& fuente, const QString& caption, bool ajustar, int ancho)
{
    // An empty caption or a lone "&" (which shows nothing as a mnemonic) is measured as a space,
    // so the label keeps a line's height.
    const QString texto =
        caption.isEmpty() || caption == QLatin1String("&") ? QStringLiteral(" ") : caption;
    int banderas = Qt::TextShowMnemonic | Qt::TextExpandTabs;
    if (ajustar)
        banderas |= Qt::TextWordWrap;
    const QFontMetrics medidas(fuente);
    // With wrapping the current width, at least 1, bounds the lines; without it the text's natural
    // width is returned.
    return medidas.boundingRect(QRect(0, 0, ajustar ? qMax(ancho, 1) : 0, 0), banderas, texto)
        .size();
}

QRect LimitesAutomaticos(const QRect& actual, QSize medida, Qt::Alignment alineacion,
                         Qt::LayoutDirection direccion)
{
    // In right-to-left layout, left and right swap; centre stays.
    Qt::Alignment a = horizontal(alineacion);
    if (direccion == Qt::RightToLeft && a != Qt::AlignHCenter)
        a = a == Qt::AlignLeft ? Qt::AlignRight : Qt::AlignLeft;
    // The size changes around the top-left corner, or around the right edge for right alignment.
    // An old right of 109 and a new width of 50 put the left at 60.
    QRect r(actual.topLeft(), medida);
    if (a == Qt::AlignRight)
        r.moveRight(actual.right());
    return r;
}

// The link -----------------------------------------------------------------

TkvBotonActionLink::TkvBotonActionLink(TkvBoton& cliente, QAction& accion)
    : QObject(&cliente), cliente_(cliente), accion_(&accion), grupo_(GrupoDeAccion(accion))
{
    // The filter sees "GroupIndex" changes, which QAction::changed does not report because it is a
    // dynamic property.
    accion.installEventFilter(this);
    connect(&accion, &QAction::changed, this, [this] { cliente_.ActionChange(*accion_, true); });
    connect(&accion, &QAction::toggled, this, &TkvBotonActionLink::alCambiarMarca);
    // The button's pointer is cleared at once, and the link is deleted only after the signal
    // returns.
    connect(&accion, &QObject::destroyed, this, [this] {
        cliente_.enlace_ = nullptr;
        deleteLater();
    });
}

int TkvBotonActionLink::GrupoDeAccion(const QAction& accion)
{
    // An action without the property gives group 0, meaning no group.
    return accion.property("GroupIndex").toInt();
}

bool TkvBotonActionLink::IsCheckedLinked(bool marcadaAntes) const
{
    // The button follows the action's checked state only if it is grouped, may be all up, and its
    // down state still matched the action's previous state.
    return cliente_.GroupIndex() != 0 && cliente_.AllowAllUp() && cliente_.Down() == marcadaAntes;
}

bool TkvBotonActionLink::IsGroupIndexLinked(int indiceAntes) const
{
    // A group index set on the button directly, differing from the action's old one, is kept.
    return cliente_.GroupIndex() == indiceAntes;
}

void TkvBotonActionLink::alCambiarMarca(bool marcada)
{
    // `toggled` carries the new state, so `!marcada` is the state before.
    if (IsCheckedLinked(!marcada))
        cliente_.setDown(marcada);
}

bool TkvBotonActionLink::eventFilter(QObject* objeto, QEvent* evento)
{
    if (objeto == accion_ && evento->type() == QEvent::DynamicPropertyChange &&
        static_cast<QDynamicPropertyChangeEvent*>(evento)->propertyName() == "GroupIndex") {
        const int antes = grupo_;
        grupo_ = GrupoDeAccion(*accion_);
        if (IsGroupIndexLinked(antes))
            cliente_.setGroupIndex(grupo_);
    }
    // The base result is returned, so the event still reaches the action.
    return QObject::eventFilter(objeto, evento);
}

// The button --------------------------------------------------------------

TkvBoton::TkvBoton(QWidget* parent)
    : QWidget(parent), luz_(ColorDeNumero(kvColor::clWhite)),
      sombra_(ColorDeNumero(kvColor::clBlack))
{
    // With no focus the key and focus handlers run only if focus is given some other way.
    setFocusPolicy(Qt::NoFocus);
    resize(100, 23);
}

TkvBoton::~TkvBoton() = default;

QSize TkvBoton::sizeHint() const
{
    // With automatic size the current size is the hint, so layouts keep what AdjustBounds set.
    return autoSize_ ? size() : QSize(100, 23);
}

void TkvBoton::refrescar()
{
    // A transparent button shows what is behind it, which must be painted
    // first.
    if (transparente_)
        update();
    else
        repaint();
}

void TkvBoton::setCaption(const QString& caption)
{
    caption_ = caption;
    refrescar();
}

void TkvBoton::setAlignment(Qt::Alignment alineacion)
{
    alineacion_ = horizontal(alineacion);
    refrescar();
}

void TkvBoton::setLayout(TkvBotonLayout layout)
{
    layout_ = layout;
    refrescar();
}

int TkvBoton::ProfundidadPantalla() const
{
    const QScreen* pantalla = screen();
    return pantalla ? pantalla->depth() : 32;
}

void TkvBoton::setStyle(TkvBotonStyle estilo)
{
    // The other styles need more colours than a palette display has.
    if (estilo != bsNormal && ProfundidadPantalla() <= 8)
        estilo = bsNormal;
    estilo_ = estilo;
    // Modern style forces centred content; a later setAlignment can change it.
    if (estilo_ == bsModern)
        alineacion_ = Qt::AlignHCenter;
    refrescar();
}

void TkvBoton::setGlyph(const QImage& glifo)
{
    glifo_ = glifo.copy();
    // The glyph count is guessed from square cells: 64x16 gives 4. Set a different count with
    // setNumGlyphs after setGlyph, because this resets it.
    numGlifos_ = glifo_.isNull() || glifo_.height() == 0 ? 0 : glifo_.width() / glifo_.height();
    refrescar();
}

void TkvBoton::setNumGlyphs(int numero)
{
    // A count of 0 makes the cell width 0, so no glyph is drawn.
    numGlifos_ = qMax(0, numero);
    refrescar();
}

// Raises without the group pass of setDown, so raising a sibling does not recurse.
void TkvBoton::levantar()
{
    if (!down_)
        return;
    down_ = false;
    refrescar();
}

void TkvBoton::setDown(bool down)
{
    if (down == down_)
        return;
    // Only the parent's direct children with the same group are raised, and this happens for a
    // release as well as a press.
    if (grupo_ != 0 && parentWidget()) {
        const auto hermanos = parentWidget()->findChildren<TkvBoton*>(Qt::FindDirectChildrenOnly);
        for (TkvBoton* otro : hermanos)
            if (otro != this && otro->grupo_ == grupo_)
                otro->levantar();
    }
    down_ = down;
    refrescar();
}

void TkvBoton::setGroupIndex(int grupo)
{
    grupo_ = grupo;
    refrescar();
}

void TkvBoton::setFlat(bool flat)
{
    flat_ = flat;
    refrescar();
}

void TkvBoton::setTransparent(bool transparente)
{
    transparente_ = transparente;
    refrescar();
}

QColor TkvBoton::Color() const
{
    // The colour set with setColor, once set; otherwise the palette's background.
    return color_ ? *color_ : palette().color(backgroundRole());
}

void TkvBoton::setColor(const QColor& color)
{
    color_ = color;
    refrescar();
}

void TkvBoton::setLightColor(const QColor& color)
{
    luz_ = color;
    refrescar();
}

void TkvBoton::setShadowColor(const QColor& color)
{
    sombra_ = color;
    refrescar();
}

void TkvBoton::setColorWhenDown(const QColor& color)
{
    colorAbajo_ = color;
    refrescar();
}

void TkvBoton::setAutoSize(bool automatico)
{
    autoSize_ = automatico;
    AdjustBounds();
}

void TkvBoton::setWordWrap(bool ajustar)
{
    ajustar_ = ajustar;
    // AdjustBounds does nothing without automatic size, so the repaint is needed anyway.
    AdjustBounds();
    update();
}

void TkvBoton::AdjustBounds()
{
    if (!autoSize_)
        return;
    // The current width is the wrapping width, so a wrapped label keeps its width and adapts its
    // height.
    const QSize medida = MedidaEtiqueta(font(), caption_, ajustar_, width());
    setGeometry(LimitesAutomaticos(geometry(), medida, alineacion_, layoutDirection()));
    updateGeometry();
}

// Actions ------------------------------------------------------------------

QAction* TkvBoton::Action() const
{
    return enlace_ ? enlace_->Action() : nullptr;
}

void TkvBoton::setAction(QAction* accion)
{
    if (accion == Action())
        return;
    // The old link goes before a new one is made; a null action only detaches.
    delete enlace_;
    enlace_ = nullptr;
    if (!accion)
        return;
    enlace_ = new TkvBotonActionLink(*this, *accion);
    // `false` applies the action's group index even over one the button already has.
    ActionChange(*accion, false);
}

void TkvBoton::ActionChange(const QAction& accion, bool siSinValor)
{
    if (accion.text() != caption_)
        setCaption(accion.text());
    setEnabled(accion.isEnabled());
    setToolTip(accion.toolTip());
    // Shown again only if the action hid it, and never as a window of its own.
    const bool seMostraria =
        !isHidden() || (parentWidget() && !testAttribute(Qt::WA_WState_ExplicitShowHide));
    if (!accion.isVisible()) {
        if (seMostraria) {
            ocultoPorAccion_ = true;
            hide();
        }
    } else if (ocultoPorAccion_) {
        ocultoPorAccion_ = false;
        show();
    }
    // On later action changes the button's own non-zero group is kept.
    if (!siSinValor || grupo_ == 0)
        setGroupIndex(TkvBotonActionLink::GrupoDeAccion(accion));
    // The icon becomes the glyph only while the button has none, so an own glyph wins and later
    // icon changes are not applied.
    if (glifo_.isNull() && !accion.icon().isNull())
        setGlyph(glifoDeIcono(accion.icon()));
}

void TkvBoton::Click()
{
    // A handler connected to OnClick replaces the action's trigger.
    if (Action() && !isSignalConnected(QMetaMethod::fromSignal(&TkvBoton::OnClick)))
        Action()->trigger();
    else
        Q_EMIT OnClick();
}

// Mouse, keys and focus ------------------------------------------------------

void TkvBoton::enterEvent(QEnterEvent* evento)
{
    QWidget::enterEvent(evento);
    hover_ = true;
    refrescar();
    Q_EMIT OnMouseEnter();
}

void TkvBoton::leaveEvent(QEvent* evento)
{
    QWidget::leaveEvent(evento);
    hover_ = false;
    refrescar();
    Q_EMIT OnMouseExit();
}

void TkvBoton::mousePressEvent(QMouseEvent* evento)
{
    // A handler of OnMouseDown may delete the button, so it is checked before touching members.
    const QPointer<TkvBoton> vivo(this);
    Q_EMIT OnMouseDown(evento->button(), evento->modifiers(), evento->position().toPoint());
    if (!vivo || evento->button() != Qt::LeftButton)
        return;
    // An ungrouped button, or a grouped one that is up, goes down. A grouped one that is already
    // down goes up only with AllowAllUp.
    if (grupo_ == 0 || !down_)
        setDown(true);
    else if (allowAllUp_)
        setDown(false);
}

void TkvBoton::mouseReleaseEvent(QMouseEvent* evento)
{
    const QPointer<TkvBoton> vivo(this);
    const QPoint punto = evento->position().toPoint();
    // A click counts only when the left button is released inside the button.
    if (evento->button() == Qt::LeftButton && rect().contains(punto))
        Click();
    if (!vivo)
        return;
    Q_EMIT OnMouseUp(evento->button(), evento->modifiers(), punto);
    // Only ungrouped buttons spring back; grouped ones stay down like a toggle.
    if (vivo && evento->button() == Qt::LeftButton && grupo_ == 0)
        setDown(false);
}

TkvBoton::Vista TkvBoton::VistaPrevia(QKeyEvent& evento)
{
    QWidget& ventana = VentanaDe(*this);
    if (&ventana == this || !ventana.property("KeyPreview").toBool())
        return Vista::Ninguna;
    // The copy starts ignored, so its acceptance is the window's own. Tomada means the window
    // accepted it, Vista that the window saw it without taking it.
    QKeyEvent copia(evento.type(), evento.key(), evento.modifiers(), evento.text(),
                    evento.isAutoRepeat(), evento.count());
    copia.ignore();
    QCoreApplication::sendEvent(&ventana, &copia);
    return copia.isAccepted() ? Vista::Tomada : Vista::Vista;
}

void TkvBoton::seguir(QKeyEvent& evento, bool queda, Vista vista)
{
    // A key the window has already seen is not offered to it again.
    if (queda && vista == Vista::Ninguna)
        evento.ignore();
    else
        evento.accept();
}

void TkvBoton::keyPressEvent(QKeyEvent* evento)
{
    const QPointer<TkvBoton> vivo(this);
    const Vista vista = VistaPrevia(*evento);
    if (!vivo || vista == Vista::Tomada) {
        evento->accept();
        return;
    }
    int tecla = evento->key();
    Q_EMIT OnKeyDown(tecla, evento->modifiers());
    if (!vivo)
        return;
    if (tecla != 0 && !evento->text().isEmpty()) {
        QChar caracter = evento->text().at(0);
        Q_EMIT OnKeyPress(caracter);
        if (!vivo)
            return;
        // A null character after OnKeyPress sets tecla to 0, so the event is accepted instead of
        // passed on to the parent.
        if (caracter.isNull())
            tecla = 0;
    }
    seguir(*evento, tecla != 0, vista);
}

void TkvBoton::keyReleaseEvent(QKeyEvent* evento)
{
    const QPointer<TkvBoton> vivo(this);
    const Vista vista = VistaPrevia(*evento);
    if (!vivo || vista == Vista::Tomada) {
        evento->accept();
        return;
    }
    int tecla = evento->key();
    Q_EMIT OnKeyUp(tecla, evento->modifiers());
    if (vivo)
        seguir(*evento, tecla != 0, vista);
}

void TkvBoton::focusInEvent(QFocusEvent* evento)
{
    QWidget::focusInEvent(evento);
    Q_EMIT OnEnter();
}

void TkvBoton::focusOutEvent(QFocusEvent* evento)
{
    QWidget::focusOutEvent(evento);
    Q_EMIT OnExit();
}

// Painting -----------------------------------------------------------------

void TkvBoton::paintEvent(QPaintEvent*)
{
    QPainter pintor(this);
    pintor.setRenderHint(QPainter::Antialiasing, false);
    // Pressed content shifts one pixel, except in Encarta style, which bolds the caption instead.
    const int p = down_ && estilo_ != bsEncarta ? 1 : 0;
    const QColor cara = down_ && colorAbajo_.isValid() ? colorAbajo_ : Color();
    // A transparent button paints no face, so whatever is behind it shows through.
    if (!transparente_)
        pintarFondo(pintor, cara, p);
    pintarMarco(pintor, cara);
    pintarContenido(pintor, p);
}

void TkvBoton::pintarFondo(QPainter& pintor, const QColor& cara, int p)
{
    const int w = width(), h = height();
    if (estilo_ != bsModern) {
        pintor.fillRect(rect(), cara);
        return;
    }
    // Modern style fades from the light colour to the face colour over the top quarter, then back
    // to light at the bottom, inside a 2-pixel border. With height 23 the turn is at row 5, or 6
    // when pressed.
    const int medio = h / 4 + p;
    PintarDegradado(pintor, 2, 2, w - 2, medio, luz_, cara);
    PintarDegradado(pintor, 2, medio, w - 2, h - 1, cara, luz_);
}

void TkvBoton::pintarMarco(QPainter& pintor, const QColor& cara)
{
    const int w = width(), h = height();
    pintor.setBrush(Qt::NoBrush);
    if (estilo_ == bsModern) {
        // The inner ring is drawn in the face colour, or in the shadow colour when pressed; it
        // sits inside a rounded shadow outline.
        pintor.setPen(down_ ? sombra_ : cara);
        pintor.drawRect(QRect(1, 1, w - 3, h - 3));
        pintor.setPen(sombra_);
        pintor.drawRoundedRect(QRect(0, 0, w - 1, h - 1), 3, 3);
        return;
    }
    // A disabled button, or a flat one neither hovered nor pressed, gets no frame. Modern style
    // has returned before this test.
    if (!isEnabled() || (flat_ && !hover_ && !down_))
        return;
    // Swapping light and shadow when pressed turns the raised edge into a sunken one.
    const QColor& claro = down_ ? sombra_ : luz_;
    const QColor& oscuro = down_ ? luz_ : sombra_;
    // Up the left edge and across the top, then down the right edge and back
    // along the bottom, each line without its last point.
    pintor.setPen(claro);
    pintor.drawLine(0, h - 1, 0, 0);
    pintor.drawLine(0, 0, w - 2, 0);
    pintor.setPen(oscuro);
    pintor.drawLine(w - 1, 0, w - 1, h - 1);
    pintor.drawLine(w - 1, h - 1, 1, h - 1);
}

void TkvBoton::pintarContenido(QPainter& pintor, int p)
{
    QFont fuente = font();
    if (down_ && estilo_ == bsEncarta)
        fuente.setBold(true);
    pintor.setFont(fuente);
    const bool conGlifo = !glifo_.isNull();
    const QString texto = TextoConGlifo(caption_, conGlifo, layout_);
    const QSize medida = medidaTexto(QFontMetrics(fuente), texto);
    // The cell width matches CeldaGlifo, so positions and the drawn cell agree.
    const int anchoCelda = numGlifos_ > 0 ? glifo_.width() / numGlifos_ : 0;
    const QSize celda(anchoCelda, glifo_.height());
    const PosicionesBoton sitio =
        PosicionesContenido(size(), medida, celda, alineacion_, layout_, p);

    if (!texto.isEmpty()) {
        pintor.save();
        // Text is clipped inside the one-pixel frame.
        pintor.setClipRect(QRect(1, 1, width() - 2, height() - 2));
        pintor.setPen(isEnabled() ? palette().color(foregroundRole())
                                  : ColorDeNumero(kvColor::clGray));
        pintor.drawText(QRect(sitio.texto, medida), Qt::TextShowMnemonic | alineacion_, texto);
        pintor.restore();
    }
    // The disabled state picks the second cell of the strip.
    const QRect trozo = CeldaGlifo(glifo_.size(), numGlifos_, isEnabled());
    if (!trozo.isEmpty())
        pintor.drawImage(sitio.glifo, celdaTransparente(glifo_, trozo));
}
