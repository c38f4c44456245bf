#pragma once

#include <QColor>
#include <QFlags>
#include <QFont>
#include <QImage>
#include <QMutex>
#include <QSize>
#include <QString>
#include <QWidget>
#include <atomic>
#include <core/Error.h>
#include <cstdint>
#include <memory>

class TDistractBarAnimateProcess;
class TDistractBarThread;

enum TDBAnimProcessType
{
    apNone,
    apToLeft,
    apToRight,
    apBounce,
    apDouble,
    apRandom,
    apFillLeft,
    apFillRight,
    apFillBounce
};

enum TDBTextAnimType
{
    taNone,
    taToLeft,
    taToRight,
    taBounce
};

enum TDBOrientation
{
    boHorizontal,
    boVertical
};

enum TDBShowOption
{
    doDrawLine = 0x01,
    doDrawText = 0x02,
    doColorOnUseEnd = 0x04,
    doColorOffUseEnd = 0x08,
    doLineUseEnd = 0x10,
    doFontUseEnd = 0x20,
    doBar3d = 0x40
};
Q_DECLARE_FLAGS(TDBShowOptions, TDBShowOption)
Q_DECLARE_OPERATORS_FOR_FLAGS(TDBShowOptions)

// A value the bar cannot take; the old value stays.
class EDistractBar : public core::Error
{
public:
    using core::Error::Error;
};

// Where the bars lie along the control: each bar's thickness and the margin
// before the first one.
struct TDBGeometria
{
    int grosor = 0;
    int margen = 0;
};

// The caption's offset in bars and the direction of its bounce.
struct TDBPasoTexto
{
    int skip = 0;
    bool adelante = true;
};

// A row of bars animated by a worker thread of its own, so that it keeps moving
// while the GUI thread is busy; each bar may carry one character of Caption.
//
// Threads: the worker advances the animation and renders each frame into an
// off-screen image under the locks; the widget only paints that image, on the
// GUI thread, after an update request queued there. OnAnimate is queued to the
// GUI thread too, so a handler may touch widgets. A caller that keeps the GUI
// thread busy sees the latest frame each time it lets events through.
//
// Lock order: animation, update, canvas, properties, mask. A thread holding
// one takes only later ones, and nobody holds a lock while waiting for the
// worker, so stopping it (or destroying the bar) cannot deadlock.
class TDistractBar : public QWidget
{
    Q_OBJECT

public:
    explicit TDistractBar(QWidget* parent = nullptr);
    ~TDistractBar() override;

    bool Animated() const { return animated_; }
    void setAnimated(bool valor);
    QString Caption() const;
    void setCaption(const QString& valor);
    int BarSpacing() const;
    void setBarSpacing(int valor);
    int BarCount() const;
    void setBarCount(int valor);
    QColor BackGroundColor() const;
    void setBackGroundColor(const QColor& valor);
    QColor BarColorOn() const;
    void setBarColorOn(const QColor& valor);
    QColor BarColorOnEnd() const;
    void setBarColorOnEnd(const QColor& valor);
    QColor BarColorOff() const;
    void setBarColorOff(const QColor& valor);
    QColor BarColorOffEnd() const;
    void setBarColorOffEnd(const QColor& valor);
    QColor LineColor() const;
    void setLineColor(const QColor& valor);
    QColor LineColorEnd() const;
    void setLineColorEnd(const QColor& valor);
    // The character colour at the first bar (a Qt font has no colour of its own).
    QColor FontColor() const;
    void setFontColor(const QColor& valor);
    QColor FontColorEnd() const;
    void setFontColorEnd(const QColor& valor);
    // Bit i set: bar i is lit. Bars beyond the 32nd are always dark.
    std::uint32_t EnableMask() const;
    void setEnableMask(std::uint32_t valor);
    int Interval() const { return interval_; }
    void setInterval(int valor);
    TDBAnimProcessType Process() const;
    void setProcess(TDBAnimProcessType valor);
    int TextSkip() const;
    void setTextSkip(int valor);
    TDBTextAnimType TextAnim() const;
    void setTextAnim(TDBTextAnimType valor);
    int BarBorderWidth() const;
    void setBarBorderWidth(int valor);
    TDBShowOptions Options() const;
    void setOptions(TDBShowOptions valor);
    TDBOrientation Orientation() const;
    void setOrientation(TDBOrientation valor);
    int AnimProcessSkip() const;
    void setAnimProcessSkip(int valor);
    int AnimTextSkip() const;
    void setAnimTextSkip(int valor);

    void SetBar(int indice, bool encendida);
    bool IsBarOn(int indice) const;
    void BeginUpdate();
    void EndUpdate();
    // Renders the frame now (nothing while an update is open) and asks the
    // widget to show it.
    void Redraw();
    // Moves the caption one step as TextAnim says.
    void StepText();
    // One tick of the animation, as the worker runs it: the process and text
    // steps, one frame, then OnAnimate. Does nothing unless Animated. A failing
    // step still closes the update (the frame is drawn) and then throws.
    void Tick();

    // The last frame rendered.
    QImage Imagen() const;
    // The worker thread exists and has not ended (a failed tick ends it).
    bool Trabajando() const;

    static QColor BlendColor(const QColor& inicio, const QColor& fin, double fraccion);
    static TDBGeometria Geometria(int longitud, int barras, int separacion);
    static TDBPasoTexto PasoTexto(TDBTextAnimType tipo, TDBPasoTexto actual, int longitudTexto,
                                  int barras);
    // The caption's character (from 1) on bar i (from 0); outside 1..length none.
    static int PosicionCaracter(int barra, int textSkip, int barras);

Q_SIGNALS:
    // After every tick, on the GUI thread.
    void OnAnimate(TDistractBar* Sender);

protected:
    // The process of a kind, Initialize not yet run; none for apNone.
    virtual std::unique_ptr<TDistractBarAnimateProcess> CrearProceso(TDBAnimProcessType tipo);

    void paintEvent(QPaintEvent* evento) override;
    void resizeEvent(QResizeEvent* evento) override;
    void changeEvent(QEvent* evento) override;

private:
    struct Propiedades
    {
        QString caption;
        int barSpacing = 3;
        int barCount = 10;
        QColor backGround;
        QColor barOn;
        QColor barOnEnd;
        QColor barOff;
        QColor barOffEnd;
        QColor line;
        QColor lineEnd;
        QColor font;
        QColor fontEnd;
        int textSkip = 0;
        int barBorderWidth = 1;
        TDBShowOptions options;
        TDBOrientation orientation = boHorizontal;
        QFont fuente;
        QSize tamano;
        qreal escala = 1;
    };

    template <typename T> void fijar(T Propiedades::*campo, const T& valor);
    template <typename T> T leer(T Propiedades::*campo) const;
    void RestartProcess();
    void pararTrabajador();
    void pasosDelTick();
    void pasoTextoBloqueado();
    // Renders into the image under the property lock; the caller holds the
    // canvas lock.
    void Paint(bool avisar = true);
    bool tomarMedidas();
    bool barraEncendida(int indice, int barras) const;
    void DrawBar(QPainter& pintor, const Propiedades& p, int barra, int inicio, int grosor);
    void pedirRepintado();

    // Properties, the text offset, the font and size copies the worker reads,
    // and the off-screen image.
    mutable QMutex propiedades_;
    Propiedades p_;
    QImage imagen_;

    mutable QMutex mascara_;
    std::uint32_t bits_ = 0;

    // The process, the skips, the tick counters, TextAnim and the bounce
    // direction of the caption.
    mutable QMutex animacion_;
    std::unique_ptr<TDistractBarAnimateProcess> proceso_;
    TDBAnimProcessType tipoProceso_ = apNone;
    int animProcessSkip_ = 0;
    int animTextSkip_ = 0;
    int ticksProceso_ = 0;
    int ticksTexto_ = 0;
    TDBTextAnimType textAnim_ = taNone;
    bool textoAdelante_ = true;

    // Serialises BeginUpdate and EndUpdate; Paint reads the counter unlocked.
    QMutex actualizacion_;
    std::atomic<int> actualizaciones_{0};

    // Rendering into the image and painting it onto the widget.
    mutable QMutex lienzo_;

    std::atomic<bool> animated_{false};
    std::atomic<bool> destruyendo_{false};
    std::atomic<bool> repintadoPedido_{false};
    int interval_ = 100;
    std::unique_ptr<TDistractBarThread> trabajador_;
};
