#pragma once

#include <QColor>
#include <QImage>
#include <QList>
#include <QPointer>
#include <QWidget>
#include <optional>

class QAction;
class QPainter;
class TkvBoton;

// Where the glyph goes beside the caption.
enum TkvBotonLayout
{
    blGlyphLeft,
    blGlyphRight,
    blGlyphTop,
    blGlyphBottom
};

// The face: plain with a 3-D edge, plain with a bold caption while down and
// no pressed movement, or a rounded gradient face.
enum TkvBotonStyle
{
    bsNormal,
    bsEncarta,
    bsModern
};

// The button's drawing rules as plain functions, so that they can be checked
// without painting.

// One horizontal band of the 32-band gradient: rows arriba to abajo, the
// bottom one excluded.
struct BandaDegradado
{
    int arriba = 0;
    int abajo = 0;
    QColor color;
};

// The 32 bands from `desde` (top) to `hasta` over rows arriba to abajo
// (excluded). Bands whose tops coincide overlap, the later one on top; the
// last band is empty.
QList<BandaDegradado> BandasDegradado(int arriba, int abajo, const QColor& desde,
                                      const QColor& hasta);
// Fills the bands from column izquierda to derecha (excluded).
void PintarDegradado(QPainter& pintor, int izquierda, int arriba, int derecha, int abajo,
                     const QColor& desde, const QColor& hasta);

// The cell of a glyph of `numGlyphs` cells side by side that the button
// draws: the first while enabled, the second while disabled. Empty when that
// cell is not in the glyph (a one-cell glyph on a disabled button) or when
// there are no cells.
QRect CeldaGlifo(QSize glifo, int numGlyphs, bool habilitado);

// The text drawn beside a glyph: a blank on the glyph's side of the caption;
// a text that is only that blank is none.
QString TextoConGlifo(const QString& caption, bool conGlifo, TkvBotonLayout layout);

// The top-left corners of the text and of the glyph cell on a button of size
// `boton`, already moved by the pressed offset.
struct PosicionesBoton
{
    QPoint texto;
    QPoint glifo;
};
PosicionesBoton PosicionesContenido(QSize boton, QSize texto, QSize celda, Qt::Alignment alineacion,
                                    TkvBotonLayout layout, int desplazamiento);

// The size of a caption measured as a label measures it: tabs expanded, "&"
// marking the mnemonic, wrapped within `ancho` when `ajustar`; an empty
// caption or a lone "&" measures as a blank.
QSize MedidaEtiqueta(const QFont& fuente, const QString& caption, bool ajustar, int ancho);
// The geometry a button of geometry `actual` takes for a measured caption: a
// right-aligned one keeps its right edge (right-to-left reading swaps the
// alignment first), the others their left.
QRect LimitesAutomaticos(const QRect& actual, QSize medida, Qt::Alignment alineacion,
                         Qt::LayoutDirection direccion);

// Links a button to a QAction: the action's text, enabled state, tool tip and
// visibility reach the button; a click runs the action when the button has
// no OnClick of its own; the action's checked state reaches Down and its
// group index (the action's property "GroupIndex") the button's, under the
// rules below. It goes away with the action.
class TkvBotonActionLink : public QObject
{
    Q_OBJECT

public:
    TkvBotonActionLink(TkvBoton& cliente, QAction& accion);

    QAction* Action() const { return accion_; }
    // The action's checked value reaches Down only on a grouped button that
    // allows all up and whose Down equals the value the action had.
    bool IsCheckedLinked(bool marcadaAntes) const;
    // The action's group index reaches the button while it equals the
    // button's.
    bool IsGroupIndexLinked(int indiceAntes) const;
    static int GrupoDeAccion(const QAction& accion);

protected:
    bool eventFilter(QObject* objeto, QEvent* evento) override;

private:
    void alCambiarMarca(bool marcada);

    TkvBoton& cliente_;
    QPointer<QAction> accion_;
    int grupo_ = 0;
};

// The push button of the program's windows, drawn entirely by itself: a flat
// or framed face in one of three styles, a caption and a glyph in four
// layouts, hover tracking, and speed-button behaviour (Down stays; buttons of
// one parent with the same non-zero GroupIndex exclude each other).
//
// Like the platform's graphic control it takes no focus unless given a focus
// policy. Its keys go first to its window when that window has the property
// "KeyPreview" set (a key the window accepts goes no further), then to
// OnKeyDown, OnKeyPress or OnKeyUp, whose handlers stop a key by clearing it
// to 0; a key left goes on to the parents, unless the window has already
// seen it.
class TkvBoton : public QWidget
{
    Q_OBJECT

public:
    explicit TkvBoton(QWidget* parent = nullptr);
    ~TkvBoton() override;

    QString Caption() const { return caption_; }
    void setCaption(const QString& caption);
    QString GetLabelText() const { return caption_; }
    // Qt::AlignLeft, Qt::AlignHCenter or Qt::AlignRight.
    Qt::Alignment Alignment() const { return alineacion_; }
    void setAlignment(Qt::Alignment alineacion);
    TkvBotonLayout Layout() const { return layout_; }
    void setLayout(TkvBotonLayout layout);
    TkvBotonStyle Style() const { return estilo_; }
    // A screen of 256 colours or fewer keeps bsNormal; bsModern centres the
    // content.
    void setStyle(TkvBotonStyle estilo);

    QImage Glyph() const { return glifo_; }
    // Copies the image; its cells are as wide as it is high.
    void setGlyph(const QImage& glifo);
    int NumGlyphs() const { return numGlifos_; }
    void setNumGlyphs(int numero);

    bool Down() const { return down_; }
    // Raises the other buttons of its group first.
    void setDown(bool down);
    int GroupIndex() const { return grupo_; }
    void setGroupIndex(int grupo);
    bool AllowAllUp() const { return allowAllUp_; }
    void setAllowAllUp(bool permitir) { allowAllUp_ = permitir; }
    bool Flat() const { return flat_; }
    void setFlat(bool flat);
    bool Transparent() const { return transparente_; }
    void setTransparent(bool transparente);

    // The face colour: the background of its parent until one is given.
    QColor Color() const;
    void setColor(const QColor& color);
    QColor LightColor() const { return luz_; }
    void setLightColor(const QColor& color);
    QColor ShadowColor() const { return sombra_; }
    void setShadowColor(const QColor& color);
    // The face colour while down; an invalid colour is none.
    QColor ColorWhenDown() const { return colorAbajo_; }
    void setColorWhenDown(const QColor& color);

    bool AutoSize() const { return autoSize_; }
    void setAutoSize(bool automatico);
    bool WordWrap() const { return ajustar_; }
    void setWordWrap(bool ajustar);

    // Whether the mouse is over the button.
    bool Hover() const { return hover_; }

    QAction* Action() const;
    // Links the action (none unlinks it). The button takes its caption,
    // enabled state, hint and visibility, its group index, and its icon as
    // the glyph when it has none.
    void setAction(QAction* accion);
    TkvBotonActionLink* ActionLink() const { return enlace_; }

    // What a click does: the OnClick handlers, or the linked action when
    // OnClick has none.
    void Click();

    QSize sizeHint() const override;

Q_SIGNALS:
    void OnClick();
    void OnMouseDown(Qt::MouseButton boton, Qt::KeyboardModifiers modificadores, QPoint punto);
    void OnMouseUp(Qt::MouseButton boton, Qt::KeyboardModifiers modificadores, QPoint punto);
    void OnMouseEnter();
    void OnMouseExit();
    void OnEnter();
    void OnExit();
    // Direct connections only: a handler stops the key by setting it to 0.
    void OnKeyDown(int& tecla, Qt::KeyboardModifiers modificadores);
    void OnKeyPress(QChar& caracter);
    void OnKeyUp(int& tecla, Qt::KeyboardModifiers modificadores);

protected:
    void paintEvent(QPaintEvent* evento) override;
    void enterEvent(QEnterEvent* evento) override;
    void leaveEvent(QEvent* evento) override;
    void mousePressEvent(QMouseEvent* evento) override;
    void mouseReleaseEvent(QMouseEvent* evento) override;
    void keyPressEvent(QKeyEvent* evento) override;
    void keyReleaseEvent(QKeyEvent* evento) override;
    void focusInEvent(QFocusEvent* evento) override;
    void focusOutEvent(QFocusEvent* evento) override;

    // The colour depth of the button's screen.
    virtual int ProfundidadPantalla() const;
    // Sizes the button to its caption when AutoSize is on.
    void AdjustBounds();
    // The action's values reach the button; with `siSinValor` only where the
    // button has none of its own.
    void ActionChange(const QAction& accion, bool siSinValor);

private:
    friend class TkvBotonActionLink;

    // What the window did with a key it previews.
    enum class Vista
    {
        Ninguna, // it does not preview keys
        Vista,   // it saw the key and left it
        Tomada   // it took the key
    };

    void refrescar();
    void levantar();
    Vista VistaPrevia(QKeyEvent& evento);
    void seguir(QKeyEvent& evento, bool queda, Vista vista);
    void pintarFondo(QPainter& pintor, const QColor& cara, int p);
    void pintarMarco(QPainter& pintor, const QColor& cara);
    void pintarContenido(QPainter& pintor, int p);

    QString caption_;
    Qt::Alignment alineacion_ = Qt::AlignLeft;
    TkvBotonLayout layout_ = blGlyphLeft;
    TkvBotonStyle estilo_ = bsNormal;
    QImage glifo_;
    int numGlifos_ = 0;
    bool down_ = false;
    int grupo_ = 0;
    bool allowAllUp_ = false;
    bool flat_ = false;
    bool transparente_ = false;
    std::optional<QColor> color_;
    QColor luz_;
    QColor sombra_;
    QColor colorAbajo_;
    bool autoSize_ = false;
    bool ajustar_ = false;
    bool hover_ = false;
    bool ocultoPorAccion_ = false;
    QPointer<TkvBotonActionLink> enlace_;
};
