/*
 * Implements a row-of-bars widget whose state sits in three lock-guarded blocks: the property
 * block, the bit mask of lit bars and the animation block. The GUI thread and a worker thread both
 * read and write them. Setters store under the matching lock, release it, then call Redraw, which
 * renders a full frame into an off-screen image and asks the GUI thread to repaint. Tick, run by
 * the worker, advances the process and the caption offset under the animation lock inside a
 * BeginUpdate/EndUpdate pair, so a tick's changes become one frame. paintEvent copies that image
 * to the screen, re-rendering first when the widget's size or pixel ratio changed. Locks follow
 * the header's order, which is why several setters release one lock before taking the next.
 */
#include "DistBar.h"

#include "DistBarProcess.h"
#include "DistBarThread.h"

#include <QEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QThread>
#include <cstdlib>

namespace {

// Bars from this index on have no bit in the 32-bit mask, so SetBar ignores them and
// barraEncendida reports them dark.
constexpr int bitsMascara = 32;

QString textoCuentaInvalida()
{
    return QStringLiteral("Invalid count");
}
QString textoAnchoInvalido()
{
    return QStringLiteral("Invalid width");
}
QString textoValorInvalido()
{
    return QStringLiteral("Invalid value");
}

void exigirNoNegativo(int valor)
{
    if (valor < 0)
        throw EDistractBar(textoValorInvalido());
}

// A rectangle from its edges, right and bottom excluded.
QRect entre(int izquierda, int arriba, int derecha, int abajo)
{
    return QRect(izquierda, arriba, derecha - izquierda, abajo - arriba);
}

int mezclarCanal(int inicio, int fin, double fraccion)
{
    // Moves from inicio toward fin by the truncated fraction of their distance: 0 to 255 at 0.5
    // gives 127, and 255 to 0 at 0.5 gives 255 - 127 = 128.
    const int e = static_cast<int>(std::abs(inicio - fin) * fraccion);
    return inicio < fin ? inicio + e : inicio - e;
}

// Lit or dark, the colour of a bar runs from its start to its end value over
// the bars when the option says so.
QColor colorDeBarra(const QColor& inicio, const QColor& fin, bool usarFin, double fraccion)
{
    // With the option off, or both colours equal, the start colour is used unchanged.
    return usarFin && inicio != fin ? TDistractBar::BlendColor(inicio, fin, fraccion) : inicio;
}

} // namespace

TDistractBar::TDistractBar(QWidget* parent) : QWidget(parent)
{
    // paintEvent covers every pixel, from the image or with the background, so Qt need not clear
    // the widget first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAutoFillBackground(false);
    setFont(QFont(QStringLiteral("Arial"), 10));
    p_.backGround = palette().color(QPalette::Button);
    p_.barOn = p_.barOnEnd = QColor(0, 255, 0);
    p_.barOff = p_.barOffEnd = QColor(0, 128, 0);
    p_.line = p_.lineEnd = QColor(0, 0, 0);
    p_.font = p_.fontEnd = QColor(0, 0, 0);
    p_.options = TDBShowOptions(doDrawLine) | doDrawText;
    p_.fuente = font();
    // tamano is the size copy the renderer works at; tomarMedidas keeps it matched to the real
    // size afterwards.
    resize(150, 20);
    p_.tamano = size();
}

TDistractBar::~TDistractBar()
{
    // No frame and no tick from here on; the worker is awaited holding no lock,
    // since its last frame may still need every one of them.
    destruyendo_ = true;
    // Cleared so that RestartProcess below only tears the process down and builds no new one.
    animated_ = false;
    pararTrabajador();
    // Darkens the bars and finalizes the process; the redraw this triggers returns at once because
    // destruyendo_ is set.
    RestartProcess();
}

// --- properties ---

template <typename T> void TDistractBar::fijar(T Propiedades::*campo, const T& valor)
{
    {
        QMutexLocker bloqueo(&propiedades_);
        p_.*campo = valor;
    }
    // The property lock is released first because Redraw takes the canvas lock, which comes before
    // the property lock in the order.
    Redraw();
}

template <typename T> T TDistractBar::leer(T Propiedades::*campo) const
{
    QMutexLocker bloqueo(&propiedades_);
    return p_.*campo;
}

void TDistractBar::setAnimated(bool valor)
{
    if (valor == animated_)
        return;
    if (valor) {
        animated_ = true;
        // The process is built before the worker starts, so the first tick already finds it.
        RestartProcess();
        trabajador_ = std::make_unique<TDistractBarThread>(*this);
        trabajador_->setInterval(interval_);
        trabajador_->start();
    } else {
        animated_ = false;
        // The worker is removed first, with no lock held, so no tick runs while the process is
        // torn down; RestartProcess then only clears the bars since animated_ is false.
        pararTrabajador();
        RestartProcess();
    }
}

void TDistractBar::pararTrabajador()
{
    // Called holding no lock: the worker's tick in progress takes them all.
    trabajador_.reset();
}

QString TDistractBar::Caption() const
{
    return leer(&Propiedades::caption);
}
void TDistractBar::setCaption(const QString& valor)
{
    fijar(&Propiedades::caption, valor);
}

int TDistractBar::BarSpacing() const
{
    return leer(&Propiedades::barSpacing);
}
void TDistractBar::setBarSpacing(int valor)
{
    if (valor < 0)
        throw EDistractBar(textoAnchoInvalido());
    fijar(&Propiedades::barSpacing, valor);
}

int TDistractBar::BarCount() const
{
    return leer(&Propiedades::barCount);
}
void TDistractBar::setBarCount(int valor)
{
    if (valor <= 0)
        throw EDistractBar(textoCuentaInvalida());
    {
        QMutexLocker bloqueo(&propiedades_);
        p_.barCount = valor;
    }
    {
        // The property lock is already released, as animation comes before properties in the
        // order; Reset lets the process fit its positions to the new count.
        QMutexLocker bloqueo(&animacion_);
        if (proceso_)
            proceso_->Reset();
    }
    Redraw();
}

QColor TDistractBar::BackGroundColor() const
{
    return leer(&Propiedades::backGround);
}
void TDistractBar::setBackGroundColor(const QColor& valor)
{
    fijar(&Propiedades::backGround, valor);
}
QColor TDistractBar::BarColorOn() const
{
    return leer(&Propiedades::barOn);
}
void TDistractBar::setBarColorOn(const QColor& valor)
{
    fijar(&Propiedades::barOn, valor);
}
QColor TDistractBar::BarColorOnEnd() const
{
    return leer(&Propiedades::barOnEnd);
}
void TDistractBar::setBarColorOnEnd(const QColor& valor)
{
    fijar(&Propiedades::barOnEnd, valor);
}
QColor TDistractBar::BarColorOff() const
{
    return leer(&Propiedades::barOff);
}
void TDistractBar::setBarColorOff(const QColor& valor)
{
    fijar(&Propiedades::barOff, valor);
}
QColor TDistractBar::BarColorOffEnd() const
{
    return leer(&Propiedades::barOffEnd);
}
void TDistractBar::setBarColorOffEnd(const QColor& valor)
{
    fijar(&Propiedades::barOffEnd, valor);
}
QColor TDistractBar::LineColor() const
{
    return leer(&Propiedades::line);
}
void TDistractBar::setLineColor(const QColor& valor)
{
    fijar(&Propiedades::line, valor);
}
QColor TDistractBar::LineColorEnd() const
{
    return leer(&Propiedades::lineEnd);
}
void TDistractBar::setLineColorEnd(const QColor& valor)
{
    fijar(&Propiedades::lineEnd, valor);
}
QColor TDistractBar::FontColor() const
{
    return leer(&Propiedades::font);
}
void TDistractBar::setFontColor(const QColor& valor)
{
    fijar(&Propiedades::font, valor);
}
QColor TDistractBar::FontColorEnd() const
{
    return leer(&Propiedades::fontEnd);
}
void TDistractBar::setFontColorEnd(const QColor& valor)
{
    fijar(&Propiedades::fontEnd, valor);
}

std::uint32_t TDistractBar::EnableMask() const
{
    QMutexLocker bloqueo(&mascara_);
    return bits_;
}
void TDistractBar::setEnableMask(std::uint32_t valor)
{
    {
        QMutexLocker bloqueo(&mascara_);
        bits_ = valor;
    }
    Redraw();
}

void TDistractBar::setInterval(int valor)
{
    // A negative sleep would never end.
    exigirNoNegativo(valor);
    interval_ = valor;
    // A running worker gets the new interval at once; otherwise it is passed when the worker is
    // created.
    if (trabajador_)
        trabajador_->setInterval(valor);
}

TDBAnimProcessType TDistractBar::Process() const
{
    QMutexLocker bloqueo(&animacion_);
    return tipoProceso_;
}
void TDistractBar::setProcess(TDBAnimProcessType valor)
{
    {
        QMutexLocker bloqueo(&animacion_);
        if (valor == tipoProceso_)
            return;
        tipoProceso_ = valor;
    }
    // The animation lock is released first because RestartProcess takes it itself and QMutex is
    // not recursive.
    RestartProcess();
}

int TDistractBar::TextSkip() const
{
    return leer(&Propiedades::textSkip);
}
void TDistractBar::setTextSkip(int valor)
{
    exigirNoNegativo(valor);
    fijar(&Propiedades::textSkip, valor);
}

TDBTextAnimType TDistractBar::TextAnim() const
{
    QMutexLocker bloqueo(&animacion_);
    return textAnim_;
}
void TDistractBar::setTextAnim(TDBTextAnimType valor)
{
    QMutexLocker bloqueo(&animacion_);
    if (valor == textAnim_)
        return;
    textAnim_ = valor;
    // A new text animation starts at offset 0 moving forward. The property lock is taken second,
    // per the lock order. No redraw follows here, so the change appears with the next frame.
    textoAdelante_ = true;
    QMutexLocker propiedades(&propiedades_);
    p_.textSkip = 0;
}

int TDistractBar::BarBorderWidth() const
{
    return leer(&Propiedades::barBorderWidth);
}
void TDistractBar::setBarBorderWidth(int valor)
{
    if (valor <= 0)
        throw EDistractBar(textoAnchoInvalido());
    fijar(&Propiedades::barBorderWidth, valor);
}

TDBShowOptions TDistractBar::Options() const
{
    return leer(&Propiedades::options);
}
void TDistractBar::setOptions(TDBShowOptions valor)
{
    fijar(&Propiedades::options, valor);
}

TDBOrientation TDistractBar::Orientation() const
{
    return leer(&Propiedades::orientation);
}
void TDistractBar::setOrientation(TDBOrientation valor)
{
    fijar(&Propiedades::orientation, valor);
}

int TDistractBar::AnimProcessSkip() const
{
    QMutexLocker bloqueo(&animacion_);
    return animProcessSkip_;
}
void TDistractBar::setAnimProcessSkip(int valor)
{
    exigirNoNegativo(valor);
    QMutexLocker bloqueo(&animacion_);
    animProcessSkip_ = valor;
}

int TDistractBar::AnimTextSkip() const
{
    QMutexLocker bloqueo(&animacion_);
    return animTextSkip_;
}
void TDistractBar::setAnimTextSkip(int valor)
{
    exigirNoNegativo(valor);
    QMutexLocker bloqueo(&animacion_);
    animTextSkip_ = valor;
}

// --- bars and updates ---

void TDistractBar::SetBar(int indice, bool encendida)
{
    // Negative indices, indices past the count and bars past the 32nd are ignored without an
    // error.
    if (indice < 0 || indice >= BarCount() || indice >= bitsMascara)
        return;
    const std::uint32_t bit = std::uint32_t{1} << indice;
    {
        QMutexLocker bloqueo(&mascara_);
        bits_ = encendida ? (bits_ | bit) : (bits_ & ~bit);
    }
    Redraw();
}

bool TDistractBar::IsBarOn(int indice) const
{
    return barraEncendida(indice, BarCount());
}

// Paint knows the count already and holds the property lock.
bool TDistractBar::barraEncendida(int indice, int barras) const
{
    if (indice < 0 || indice >= barras || indice >= bitsMascara)
        return false;
    QMutexLocker bloqueo(&mascara_);
    return (bits_ >> indice) & 1u;
}

void TDistractBar::BeginUpdate()
{
    QMutexLocker bloqueo(&actualizacion_);
    if (actualizaciones_ < 0)
        actualizaciones_ = 0;
    // Updates nest: each BeginUpdate adds one, and only the outermost EndUpdate renders.
    ++actualizaciones_;
}

void TDistractBar::EndUpdate()
{
    QMutexLocker bloqueo(&actualizacion_);
    // An EndUpdate with no matching BeginUpdate does nothing.
    if (actualizaciones_ == 0)
        return;
    if (--actualizaciones_ == 0)
        Redraw();
}

void TDistractBar::Redraw()
{
    if (destruyendo_)
        return;
    // The canvas lock keeps this render from overlapping another render or paintEvent's copy of
    // the image.
    QMutexLocker lienzo(&lienzo_);
    Paint();
}

// --- animation ---

void TDistractBar::RestartProcess()
{
    QMutexLocker bloqueo(&animacion_);
    if (proceso_) {
        // The old process darkens the bars and finalizes before it is freed.
        proceso_->ClearBars();
        proceso_->Finalize();
        proceso_.reset();
    }
    // Counters restart so a new process waits a full skip period before its first step.
    ticksProceso_ = 0;
    ticksTexto_ = 0;
    // A process exists only while animated with a kind other than apNone, and CrearProceso may
    // still return none.
    if (animated_ && tipoProceso_ != apNone) {
        proceso_ = CrearProceso(tipoProceso_);
        if (proceso_) {
            proceso_->Initialize();
            proceso_->Reset();
        }
    }
}

std::unique_ptr<TDistractBarAnimateProcess> TDistractBar::CrearProceso(TDBAnimProcessType tipo)
{
    return CrearProcesoAnimacion(tipo, *this);
}

void TDistractBar::Tick()
{
    if (destruyendo_ || !animated_)
        return;
    // The update stays open through both steps, so Paint skips the frames each bar change asks for
    // and EndUpdate draws just one.
    BeginUpdate();
    try {
        pasosDelTick();
    } catch (...) {
        // Closed before rethrowing; otherwise the counter would stay above zero and block every
        // later frame.
        EndUpdate();
        throw;
    }
    EndUpdate();
    // Queued even when ticked on the GUI thread, so a handler always runs
    // there and after the frame; pending calls die with the bar.
    QMetaObject::invokeMethod(
        this, [this] { Q_EMIT OnAnimate(this); }, Qt::QueuedConnection);
}

void TDistractBar::pasosDelTick()
{
    QMutexLocker bloqueo(&animacion_);
    // A skip of N steps once every N + 1 ticks: with AnimProcessSkip 2 the counter reaches 3 on
    // the third tick, the process steps and the counter returns to 0.
    if (++ticksProceso_ > animProcessSkip_) {
        if (proceso_)
            proceso_->Step();
        ticksProceso_ = 0;
    }
    if (++ticksTexto_ > animTextSkip_) {
        if (textAnim_ != taNone)
            pasoTextoBloqueado();
        // The text counter restarts even when TextAnim is taNone.
        ticksTexto_ = 0;
    }
}

void TDistractBar::StepText()
{
    // Takes the animation lock that pasoTextoBloqueado expects its caller to hold.
    QMutexLocker bloqueo(&animacion_);
    pasoTextoBloqueado();
}

// Under the animation lock; the caption, the count and the offset are read and
// the offset written in one hold of the property lock.
void TDistractBar::pasoTextoBloqueado()
{
    {
        QMutexLocker propiedades(&propiedades_);
        const TDBPasoTexto paso = PasoTexto(textAnim_, {p_.textSkip, textoAdelante_},
                                            static_cast<int>(p_.caption.size()), p_.barCount);
        p_.textSkip = paso.skip;
        textoAdelante_ = paso.adelante;
    }
    // Drawn after the property lock is released, since Redraw takes the canvas lock, which comes
    // earlier in the order.
    Redraw();
}

// --- pure rules ---

QColor TDistractBar::BlendColor(const QColor& inicio, const QColor& fin, double fraccion)
{
    return QColor(mezclarCanal(inicio.red(), fin.red(), fraccion),
                  mezclarCanal(inicio.green(), fin.green(), fraccion),
                  mezclarCanal(inicio.blue(), fin.blue(), fraccion));
}

TDBGeometria TDistractBar::Geometria(int longitud, int barras, int separacion)
{
    TDBGeometria g;
    // Space left after the gaps is split evenly and the remainder halved into a margin. For
    // example, length 150, 10 bars and spacing 3 give thickness (150 - 27) / 10 = 12 and margin
    // (150 - 120 - 27) / 2 = 1. Paint passes barCount, which setBarCount keeps positive.
    g.grosor = (longitud - (barras - 1) * separacion) / barras;
    g.margen = (longitud - barras * g.grosor - (barras - 1) * separacion) / 2;
    return g;
}

TDBPasoTexto TDistractBar::PasoTexto(TDBTextAnimType tipo, TDBPasoTexto actual, int longitudTexto,
                                     int barras)
{
    TDBPasoTexto paso = actual;
    switch (tipo) {
    case taNone:
        break;
    case taToLeft:
        // taToLeft cycles the offset 0, 1, ..., barras - 1, 0; taToRight runs the same cycle
        // backwards.
        if (++paso.skip > barras - 1)
            paso.skip = 0;
        break;
    case taToRight:
        if (--paso.skip < 0)
            paso.skip = barras - 1;
        break;
    case taBounce:
        if (paso.adelante) {
            // Bounce moves forward until the caption's end would pass the last bar. With 4
            // characters and 10 bars, offset 6 becomes 7, 4 + 7 > 10, so it turns to 5 and runs
            // back. Below 0 it turns to 1 and runs forward.
            if (longitudTexto + ++paso.skip > barras) {
                paso.skip = barras - longitudTexto - 1;
                paso.adelante = false;
            }
        } else if (--paso.skip < 0) {
            paso.skip = 1;
            paso.adelante = true;
        }
        break;
    }
    return paso;
}

int TDistractBar::PosicionCaracter(int barra, int textSkip, int barras)
{
    // The offset shifts the caption right and wraps: with 10 bars and offset 3, bar 3 shows
    // character 1 and bar 1 gives -1 + 10 = 9.
    int c = barra + 1 - textSkip;
    if (c <= 0)
        c += barras;
    return c;
}

// --- painting ---

void TDistractBar::Paint(bool avisar)
{
    // A frame asked for during an open update is dropped, and the closing EndUpdate asks again.
    if (destruyendo_ || actualizaciones_ > 0)
        return;
    {
        QMutexLocker bloqueo(&propiedades_);
        const QSize pixeles = p_.tamano * p_.escala;
        // Rebuilt only when the logical size or pixel ratio changed. Its pixels are the logical
        // size times the ratio, while drawing stays in logical coordinates.
        if (imagen_.size() != pixeles || imagen_.devicePixelRatio() != p_.escala) {
            imagen_ = QImage(pixeles, QImage::Format_RGB32);
            imagen_.setDevicePixelRatio(p_.escala);
        }
        // A zero size gives a null image, and nothing is drawn into it.
        if (!imagen_.isNull()) {
            QPainter pintor(&imagen_);
            pintor.fillRect(QRect(QPoint(0, 0), p_.tamano), p_.backGround);
            const int n = p_.barCount;
            const int longitud =
                p_.orientation == boVertical ? p_.tamano.height() : p_.tamano.width();
            const TDBGeometria g = Geometria(longitud, n, p_.barSpacing);
            // Too small a control has no room for a bar.
            if (g.grosor > 0) {
                for (int i = 0; i < n; ++i)
                    DrawBar(pintor, p_, i, g.margen + i * (g.grosor + p_.barSpacing), g.grosor);
            }
        }
    }
    // paintEvent passes false because it is already painting and needs no further update request.
    if (avisar)
        pedirRepintado();
}

void TDistractBar::DrawBar(QPainter& pintor, const Propiedades& p, int barra, int inicio,
                           int grosor)
{
    // The colour fraction runs from 1/n on the first bar to exactly 1 on the last, so only the
    // last bar takes the full end colour; with 10 bars, bar 0 uses 0.1.
    const double f = static_cast<double>(barra + 1) / p.barCount;
    const int borde = p.barBorderWidth;
    const bool tresD = p.options.testFlag(doBar3d);
    QRect r = p.orientation == boVertical ? entre(0, inicio, p.tamano.width(), inicio + grosor)
                                          : entre(inicio, 0, inicio + grosor, p.tamano.height());
    // For 3D the face shrinks by the border width on the right and bottom, leaving room for the
    // shadow drawn last.
    if (tresD)
        r = entre(r.left(), r.top(), r.left() + r.width() - borde, r.top() + r.height() - borde);

    const QColor relleno =
        barraEncendida(barra, p.barCount)
            ? colorDeBarra(p.barOn, p.barOnEnd, p.options.testFlag(doColorOnUseEnd), f)
            : colorDeBarra(p.barOff, p.barOffEnd, p.options.testFlag(doColorOffUseEnd), f);
    pintor.fillRect(r, relleno);

    if (p.options.testFlag(doDrawLine) && r.width() > 0 && r.height() > 0) {
        pintor.setPen(colorDeBarra(p.line, p.lineEnd, p.options.testFlag(doLineUseEnd), f));
        pintor.setBrush(Qt::NoBrush);
        // Inset by one pixel so the outline stays inside the face.
        pintor.drawRect(r.adjusted(0, 0, -1, -1));
    }

    if (p.options.testFlag(doDrawText)) {
        const int c = PosicionCaracter(barra, p.textSkip, p.barCount);
        // Only bars whose position maps into 1 to caption length draw a character; the rest stay
        // blank.
        if (c >= 1 && c <= p.caption.size()) {
            pintor.setFont(p.fuente);
            pintor.setPen(colorDeBarra(p.font, p.fontEnd, p.options.testFlag(doFontUseEnd), f));
            pintor.drawText(r, Qt::AlignCenter | Qt::TextSingleLine, QString(p.caption.at(c - 1)));
        }
    }

    if (tresD) {
        const int derecha = r.left() + r.width();
        const int abajo = r.top() + r.height();
        // Black strips along the bottom and right of the face, offset down and right by the border
        // width, form the shadow.
        pintor.fillRect(entre(r.left() + borde, abajo, derecha + borde, abajo + borde), Qt::black);
        pintor.fillRect(entre(derecha, r.top() + borde, derecha + borde, abajo + borde), Qt::black);
    }
}

void TDistractBar::pedirRepintado()
{
    // On the GUI thread, update is called directly.
    if (QThread::currentThread() == thread()) {
        update();
        return;
    }
    // One request at a time: a busy GUI thread gets the latest frame once.
    if (repintadoPedido_.exchange(true))
        return;
    QMetaObject::invokeMethod(
        this,
        [this] {
            // Cleared on the GUI thread before update, so a frame rendered after this point queues
            // a new request.
            repintadoPedido_ = false;
            update();
        },
        Qt::QueuedConnection);
}

void TDistractBar::paintEvent(QPaintEvent*)
{
    QMutexLocker lienzo(&lienzo_);
    // A size or scale the last frame did not have is rendered here; during an
    // open update the old frame stays until the update's own frame comes.
    if (tomarMedidas())
        Paint(false);
    // The image is guarded by the property lock, which also covers the background colour used
    // below.
    QMutexLocker bloqueo(&propiedades_);
    QPainter pintor(this);
    pintor.drawImage(QPoint(0, 0), imagen_);
    // Strips the image does not cover, such as after a resize during an open update, get the
    // background colour.
    const QSize cubierto = imagen_.deviceIndependentSize().toSize();
    if (cubierto.width() < width())
        pintor.fillRect(entre(cubierto.width(), 0, width(), height()), p_.backGround);
    if (cubierto.height() < height())
        pintor.fillRect(entre(0, cubierto.height(), width(), height()), p_.backGround);
}

bool TDistractBar::tomarMedidas()
{
    QMutexLocker bloqueo(&propiedades_);
    // Returns true only when the size or pixel ratio differs from the stored copies, after storing
    // the new values.
    const qreal escala = devicePixelRatioF();
    if (p_.tamano == size() && p_.escala == escala)
        return false;
    p_.tamano = size();
    p_.escala = escala;
    return true;
}

void TDistractBar::resizeEvent(QResizeEvent* evento)
{
    QWidget::resizeEvent(evento);
    // The size copy is updated before rendering so the new frame matches the widget.
    tomarMedidas();
    Redraw();
}

void TDistractBar::changeEvent(QEvent* evento)
{
    QWidget::changeEvent(evento);
    // Paint reads the copy in the properties rather than the widget's font, so the copy follows
    // every font change.
    if (evento->type() == QEvent::FontChange)
        fijar(&Propiedades::fuente, font());
}

QImage TDistractBar::Imagen() const
{
    // Canvas then property lock, so the copy is never taken in the middle of a render.
    QMutexLocker lienzo(&lienzo_);
    QMutexLocker bloqueo(&propiedades_);
    return imagen_.copy();
}

bool TDistractBar::Trabajando() const
{
    return trabajador_ && trabajador_->isRunning();
}
