// The graphic button: its colour bands, glyph cells, content positions and
// auto size as tables; renders that show the style, the down state and the
// glyph cell chosen; down, groups and all-up; hover; the action link; keys.

#include <QAction>
#include <QApplication>
#include <QEnterEvent>
#include <QFocusEvent>
#include <QPainter>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>
#include <kvBoton.h>
#include <kvColores.h>
#include <memory>

// Registered so these enums can be columns of the data-driven tests.
Q_DECLARE_METATYPE(TkvBotonLayout)
Q_DECLARE_METATYPE(TkvBotonStyle)

namespace {

const QColor kFondo(0, 255, 0);     // what lies behind the button in a render
const QColor kCara(200, 180, 160);  // the face colour of the rendered buttons
const QColor kLuz(250, 250, 250);   // light edge
const QColor kSombra(20, 30, 40);   // dark edge
const QColor kAbajo(90, 100, 200);  // face colour while down
const QColor kRojo(255, 0, 0);      // first glyph cell
const QColor kAzul(0, 0, 255);      // second glyph cell
const QColor kMascara(255, 0, 255); // the glyph's transparent colour

// The image is filled with kFondo first, so any pixel the button leaves unpainted reads back as
// kFondo, a colour none of the button colours use.
QImage pintar(QWidget& control)
{
    QImage imagen(control.size(), QImage::Format_RGB32);
    imagen.fill(kFondo);
    // Without the window background: a transparent button must leave it.
    control.render(&imagen, QPoint(), QRegion(), QWidget::DrawChildren);
    return imagen;
}

// Cells of 16 by 16 side by side, red then blue, each with its bottom-left
// pixel in the transparent colour.
QImage glifo(int celdas)
{
    // With 2 cells the image is 32 by 16: red over x 0 to 15, blue over 16 to 31, and the
    // transparent colour at (0, 15) and (16, 15).
    QImage imagen(16 * celdas, 16, QImage::Format_RGB32);
    for (int c = 0; c < celdas; ++c) {
        QPainter pintor(&imagen);
        pintor.fillRect(QRect(16 * c, 0, 16, 16), c == 0 ? kRojo : kAzul);
        imagen.setPixelColor(16 * c, 15, kMascara);
    }
    return imagen;
}

// Face, light and shadow get distinct colours, so a single pixel tells which part of the button
// painted it.
void prepararColores(TkvBoton& boton)
{
    boton.setColor(kCara);
    boton.setLightColor(kLuz);
    boton.setShadowColor(kSombra);
}

void entrar(QWidget& control)
{
    // The event is sent straight to the control, so hover is set without a real cursor move or a
    // shown window.
    QEnterEvent evento(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QCoreApplication::sendEvent(&control, &evento);
}

void salir(QWidget& control)
{
    QEvent evento(QEvent::Leave);
    QCoreApplication::sendEvent(&control, &evento);
}

// The colour a gradient leaves on a row: that of the last band over it.
QColor colorDeFila(int arriba, int abajo, const QColor& desde, const QColor& hasta, int fila)
{
    // All bands are walked, so where two overlap the later one wins; a row outside every band
    // gives an invalid QColor.
    QColor color;
    for (const BandaDegradado& banda : BandasDegradado(arriba, abajo, desde, hasta))
        if (banda.arriba <= fila && fila < banda.abajo)
            color = banda.color;
    return color;
}

int pixelesDe(const QImage& imagen, const QColor& color)
{
    // Counts exact colour matches only; anti-aliased pixels of a near colour are not counted.
    int n = 0;
    for (int y = 0; y < imagen.height(); ++y)
        for (int x = 0; x < imagen.width(); ++x)
            n += imagen.pixelColor(x, y) == color;
    return n;
}

int pixelesOscuros(const QImage& imagen)
{
    // Gray below 100 counts as dark; clGray is 128, so gray text adds nothing and black text does.
    int n = 0;
    for (int y = 0; y < imagen.height(); ++y)
        for (int x = 0; x < imagen.width(); ++x)
            n += qGray(imagen.pixel(x, y)) < 100;
    return n;
}

// A screen of 256 colours.
class BotonPaleta : public TkvBoton
{
protected:
    // estiloEnPaleta relies on this depth to make the button refuse its modern and Encarta styles.
    int ProfundidadPantalla() const override { return 8; }
};

// A window that records the keys that reach it and takes F2.
class Ventana : public QWidget
{
public:
    QList<int> teclas;

protected:
    // Every key is recorded; only F2 is accepted, so other keys carry on past the window and F2
    // stops there.
    void keyPressEvent(QKeyEvent* evento) override
    {
        teclas.append(evento->key());
        if (evento->key() == Qt::Key_F2)
            evento->accept();
        else
            evento->ignore();
    }
};

// A panel of the grouped buttons of one window: uno and dos in group 1, tres
// in group 2, and otro in group 1 of another panel.
struct Panel
{
    // The buttons and panels are children of ventana, which deletes them, so the raw pointers are
    // never freed by hand.
    QWidget ventana;
    QWidget* panel = new QWidget(&ventana);
    QWidget* otroPanel = new QWidget(&ventana);
    TkvBoton* uno = new TkvBoton(panel);
    TkvBoton* dos = new TkvBoton(panel);
    TkvBoton* tres = new TkvBoton(panel);
    TkvBoton* otro = new TkvBoton(otroPanel);

    Panel()
    {
        ventana.resize(400, 100);
        panel->setGeometry(0, 0, 400, 50);
        otroPanel->setGeometry(0, 50, 400, 50);
        // Buttons are 100 wide by default, so x 0, 110 and 220 keep them apart for mouse clicks.
        dos->move(110, 0);
        tres->move(220, 0);
        // otro shares group 1 but sits in otroPanel, which is how grupo checks that a group only
        // reaches buttons of the same parent.
        for (TkvBoton* b : {uno, dos, otro})
            b->setGroupIndex(1);
        tres->setGroupIndex(2);
        // Shown because the simulated mouse clicks in grupo need visible widgets.
        ventana.show();
    }
};

} // namespace

class TstBoton : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void colorDeNumero_data();
    void colorDeNumero();
    void bandas_data();
    void bandas();
    void bandasSolapadas();
    void celdas_data();
    void celdas();
    void textoConGlifo_data();
    void textoConGlifo();
    void posiciones_data();
    void posiciones();
    void medidaEtiqueta();
    void limitesAutomaticos_data();
    void limitesAutomaticos();
    void autoSize();
    void valoresIniciales();
    void estiloEnPaleta();
    void pintarCara_data();
    void pintarCara();
    void pintarGlifo_data();
    void pintarGlifo();
    void pintarTexto();
    void abajoSinGrupo();
    void grupo_data();
    void grupo();
    void hover();
    void accion();
    void accionMarcaYGrupo();
    void accionIcono();
    void teclas();
    void teclasVistaPrevia();
    void foco();
};

void TstBoton::colorDeNumero_data()
{
    QTest::addColumn<quint32>("numero");
    QTest::addColumn<QColor>("color");
    // The number reads as 0x00BBGGRR: the low byte 0x40 is red and 0xC0 blue.
    QTest::newRow("blue high") << quint32(0x00C08040) << QColor(0x40, 0x80, 0xC0);
    QTest::newRow("red low") << quint32(0x000000FF) << QColor(255, 0, 0);
    QTest::newRow("gray") << quint32(kvColor::clGray) << QColor(128, 128, 128);
    QTest::newRow("none") << quint32(kvColor::clNone) << QColor();
    // A number with the high bit set gives no colour, as clNone does.
    QTest::newRow("system colour") << quint32(0x8000000F) << QColor();
}

void TstBoton::colorDeNumero()
{
    QFETCH(quint32, numero);
    QFETCH(QColor, color);
    QCOMPARE(ColorDeNumero(numero), color);
}

void TstBoton::bandas_data()
{
    QTest::addColumn<int>("arriba");
    QTest::addColumn<int>("abajo");
    QTest::addColumn<QColor>("desde");
    QTest::addColumn<QColor>("hasta");
    QTest::addColumn<int>("banda");
    QTest::addColumn<int>("bandaArriba");
    QTest::addColumn<int>("bandaAbajo");
    QTest::addColumn<QColor>("color");

    // The table fits a rule: band i of 32 starts at arriba + (i * rows / 31) truncated, is (rows /
    // 31) + 1 high with its bottom cut at abajo, and takes desde plus i steps of (hasta - desde) /
    // 31, truncated. Over 62 rows band 1 starts at 2 and ends at 5, and 255 / 31 is 8.23, giving
    // 8.
    const QColor negro(0, 0, 0), blanco(255, 255, 255);
    // 62 rows: bands two rows apart and three high, overlapping by one.
    QTest::newRow("62 first") << 0 << 62 << negro << blanco << 0 << 0 << 3 << negro;
    QTest::newRow("62 second") << 0 << 62 << negro << blanco << 1 << 2 << 5 << QColor(8, 8, 8);
    // Band 30 starts at 60, and 60 + 3 is cut to 62; 30 * 8.23 is 246.8, giving 246.
    QTest::newRow("62 cut at bottom")
        << 0 << 62 << negro << blanco << 30 << 60 << 62 << QColor(246, 246, 246);
    // Band 31 starts at abajo, so it covers no row even though it holds the last colour.
    QTest::newRow("62 last empty") << 0 << 62 << negro << blanco << 31 << 62 << 62 << blanco;
    // 20 rows from row 2: one row each, tops that coincide, an empty last.
    QTest::newRow("20 first") << 2 << 22 << negro << blanco << 0 << 2 << 3 << negro;
    // 20 / 31 truncates to 0, so bands 0 and 1 both start at row 2, and each is 0 + 1 rows high.
    QTest::newRow("20 same top") << 2 << 22 << negro << blanco << 1 << 2 << 3 << QColor(8, 8, 8);
    // 16 * 20 / 31 is 10.3, truncated to 10 and added to 2; 16 * 8.23 is 131.6, giving 131.
    QTest::newRow("20 middle") << 2 << 22 << negro << blanco << 16 << 12 << 13
                               << QColor(131, 131, 131);
    QTest::newRow("20 last empty") << 2 << 22 << negro << blanco << 31 << 22 << 22 << blanco;
    // A falling channel is truncated after the step is added: 246.77 is 246.
    QTest::newRow("falling") << 0 << 31 << QColor(255, 0, 100) << QColor(0, 255, 100) << 1 << 1 << 3
                             << QColor(246, 8, 100);
    // Red 255 - 15 * 8.23 = 131.6 gives 131; green 10 - 15 * 0.32 = 5.2 gives 5; blue rises 1 a
    // band to 15.
    QTest::newRow("falling middle") << 0 << 31 << QColor(255, 10, 0) << QColor(0, 0, 31) << 15 << 15
                                    << 17 << QColor(131, 5, 15);
}

void TstBoton::bandas()
{
    QFETCH(int, arriba);
    QFETCH(int, abajo);
    QFETCH(QColor, desde);
    QFETCH(QColor, hasta);
    QFETCH(int, banda);
    QFETCH(int, bandaArriba);
    QFETCH(int, bandaAbajo);
    QFETCH(QColor, color);
    const QList<BandaDegradado> bandas = BandasDegradado(arriba, abajo, desde, hasta);
    QCOMPARE(bandas.size(), 32);
    QCOMPARE(bandas.at(banda).arriba, bandaArriba);
    QCOMPARE(bandas.at(banda).abajo, bandaAbajo);
    QCOMPARE(bandas.at(banda).color, color);
}

void TstBoton::bandasSolapadas()
{
    // Over 20 rows the later of two bands with one top wins, and no band
    // reaches the last colour.
    const QColor negro(0, 0, 0), blanco(255, 255, 255);
    // One row taller than the gradient, so row 20 shows whether painting stops at the bottom.
    QImage imagen(10, 21, QImage::Format_RGB32);
    imagen.fill(kFondo);
    {
        QPainter pintor(&imagen);
        // From the checks below, the gradient covers columns 2 to 7 and rows 0 to 19.
        PintarDegradado(pintor, 2, 0, 8, 20, negro, blanco);
    }
    const QList<BandaDegradado> bandas = BandasDegradado(0, 20, negro, blanco);
    // Bands 0 and 1 both start at row 0; band 1 paints over band 0.
    QCOMPARE(imagen.pixelColor(2, 0), bandas.at(1).color);
    // Band 30 starts at 30 * 20 / 31 = 19.4, truncated to row 19; band 31 starts at row 20 and is
    // empty, so white is never painted.
    QCOMPARE(imagen.pixelColor(7, 19), bandas.at(30).color);
    QCOMPARE(imagen.pixelColor(5, 20), kFondo);
    QCOMPARE(imagen.pixelColor(1, 10), kFondo);
    QCOMPARE(imagen.pixelColor(8, 10), kFondo);
    QCOMPARE(pixelesDe(imagen, blanco), 0);
}

void TstBoton::celdas_data()
{
    QTest::addColumn<QSize>("glifo");
    QTest::addColumn<int>("numero");
    QTest::addColumn<bool>("habilitado");
    QTest::addColumn<QRect>("celda");
    // Enabled takes the first cell and disabled the second, each as wide as the glyph's width over
    // the cell count.
    QTest::newRow("two cells enabled") << QSize(32, 16) << 2 << true << QRect(0, 0, 16, 16);
    QTest::newRow("two cells disabled") << QSize(32, 16) << 2 << false << QRect(16, 0, 16, 16);
    QTest::newRow("one cell enabled") << QSize(16, 16) << 1 << true << QRect(0, 0, 16, 16);
    // One cell leaves none for the disabled look, so the result is empty.
    QTest::newRow("one cell disabled") << QSize(16, 16) << 1 << false << QRect();
    // 80 / 4 = 20 wide cells; disabled takes the second, from x 20.
    QTest::newRow("four cells disabled") << QSize(80, 20) << 4 << false << QRect(20, 0, 20, 20);
    QTest::newRow("no cells") << QSize(32, 16) << 0 << true << QRect();
    QTest::newRow("no glyph") << QSize() << 2 << true << QRect();
}

void TstBoton::celdas()
{
    QFETCH(QSize, glifo);
    QFETCH(int, numero);
    QFETCH(bool, habilitado);
    QFETCH(QRect, celda);
    // QRect() is null, so rows expecting it only require an empty result.
    const QRect r = CeldaGlifo(glifo, numero, habilitado);
    if (celda.isNull())
        QVERIFY(r.isEmpty());
    else
        QCOMPARE(r, celda);
}

void TstBoton::textoConGlifo_data()
{
    QTest::addColumn<QString>("caption");
    QTest::addColumn<bool>("conGlifo");
    QTest::addColumn<TkvBotonLayout>("layout");
    QTest::addColumn<QString>("texto");
    QTest::newRow("no glyph") << "Guardar" << false << blGlyphLeft << "Guardar";
    // The space goes on the caption's side facing the glyph: before it for a glyph on the left,
    // after it for the other layouts.
    QTest::newRow("left") << "Guardar" << true << blGlyphLeft << " Guardar";
    QTest::newRow("right") << "Guardar" << true << blGlyphRight << "Guardar ";
    QTest::newRow("top") << "Guardar" << true << blGlyphTop << "Guardar ";
    QTest::newRow("bottom") << "Guardar" << true << blGlyphBottom << "Guardar ";
    // An empty caption gets no space, whatever the layout.
    QTest::newRow("only a glyph") << "" << true << blGlyphLeft << "";
    QTest::newRow("only a glyph, top") << "" << true << blGlyphTop << "";
}

void TstBoton::textoConGlifo()
{
    QFETCH(QString, caption);
    QFETCH(bool, conGlifo);
    QFETCH(TkvBotonLayout, layout);
    QFETCH(QString, texto);
    QCOMPARE(TextoConGlifo(caption, conGlifo, layout), texto);
}

void TstBoton::posiciones_data()
{
    QTest::addColumn<QSize>("boton");
    QTest::addColumn<TkvBotonLayout>("layout");
    QTest::addColumn<int>("alineacion");
    QTest::addColumn<int>("desplazamiento");
    QTest::addColumn<QPoint>("texto");
    QTest::addColumn<QPoint>("glifo");

    // Text 40 by 14, cell 16 by 16.
    const QSize b(100, 30);
    // With a 100 by 30 button, a 4-pixel side margin and the text beside the 16-pixel cell, the
    // content is 56 wide; vertically the text sits at (30 - 14) / 2 = 8 and the cell at (30 - 16)
    // / 2 = 7.
    const int izq = Qt::AlignLeft, der = Qt::AlignRight, cen = Qt::AlignHCenter;
    QTest::newRow("left, left") << b << blGlyphLeft << izq << 0 << QPoint(20, 8) << QPoint(4, 7);
    // Right aligned: the text ends at 100 - 4 = 96, so it starts at 56, with the cell before it at
    // 40.
    QTest::newRow("left, right") << b << blGlyphLeft << der << 0 << QPoint(56, 8) << QPoint(40, 7);
    // Centred: (100 - 56) / 2 = 22 for the cell, and 22 + 16 = 38 for the text.
    QTest::newRow("left, centre") << b << blGlyphLeft << cen << 0 << QPoint(38, 8) << QPoint(22, 7);
    QTest::newRow("right, left") << b << blGlyphRight << izq << 0 << QPoint(4, 8) << QPoint(44, 7);
    QTest::newRow("right, right") << b << blGlyphRight << der << 0 << QPoint(40, 8)
                                  << QPoint(80, 7);
    QTest::newRow("right, centre")
        << b << blGlyphRight << cen << 0 << QPoint(22, 8) << QPoint(62, 7);
    // Stacked, the content is 16 + 14 = 30 high, filling the button: the cell at row 0, the text
    // at 16.
    QTest::newRow("top, left") << b << blGlyphTop << izq << 0 << QPoint(4, 16) << QPoint(4, 0);
    // Each item is aligned on its own width: the cell at 100 - 4 - 16 = 80, the text at 100 - 4 -
    // 40 = 56.
    QTest::newRow("top, right") << b << blGlyphTop << der << 0 << QPoint(56, 16) << QPoint(80, 0);
    // Centred one by one: the cell at (100 - 16) / 2 = 42, the text at (100 - 40) / 2 = 30.
    QTest::newRow("top, centre") << b << blGlyphTop << cen << 0 << QPoint(30, 16) << QPoint(42, 0);
    QTest::newRow("bottom, left") << b << blGlyphBottom << izq << 0 << QPoint(4, 0)
                                  << QPoint(4, 14);
    QTest::newRow("bottom, centre")
        << b << blGlyphBottom << cen << 0 << QPoint(30, 0) << QPoint(42, 14);
    // The pressed offset is added to both coordinates of both points.
    QTest::newRow("pressed, left") << b << blGlyphLeft << izq << 1 << QPoint(21, 9) << QPoint(5, 8);
    QTest::newRow("pressed, top centre")
        << b << blGlyphTop << cen << 1 << QPoint(31, 17) << QPoint(43, 1);
    // Too narrow: the centring offset is truncated towards zero, -15 / 2 = -7.
    QTest::newRow("narrow, centre")
        << QSize(41, 30) << blGlyphLeft << cen << 0 << QPoint(9, 8) << QPoint(-7, 7);
    // 20 rows high: (20 - 30) / 2 = -5 puts the cell above the top, and the text at -5 + 16 = 11.
    QTest::newRow("low, top") << QSize(100, 20) << blGlyphTop << izq << 0 << QPoint(4, 11)
                              << QPoint(4, -5);
}

void TstBoton::posiciones()
{
    QFETCH(QSize, boton);
    QFETCH(TkvBotonLayout, layout);
    QFETCH(int, alineacion);
    QFETCH(int, desplazamiento);
    QFETCH(QPoint, texto);
    QFETCH(QPoint, glifo);
    const PosicionesBoton r = PosicionesContenido(
        boton, QSize(40, 14), QSize(16, 16), Qt::Alignment(alineacion), layout, desplazamiento);
    QCOMPARE(r.texto, texto);
    QCOMPARE(r.glifo, glifo);
}

void TstBoton::medidaEtiqueta()
{
    QFont fuente;
    fuente.setPixelSize(14);
    const QFontMetrics medidas(fuente);
    // A lone blank is the reference: an empty caption and a bare "&" must measure just like it.
    const QSize blanco = MedidaEtiqueta(fuente, QStringLiteral(" "), false, 100);
    QVERIFY(blanco.width() > 0);
    QVERIFY(blanco.height() >= medidas.height());
    QCOMPARE(blanco.height(),
             MedidaEtiqueta(fuente, QStringLiteral("Guardar"), false, 100).height());
    QCOMPARE(MedidaEtiqueta(fuente, QString(), false, 100), blanco);
    QCOMPARE(MedidaEtiqueta(fuente, QStringLiteral("&"), false, 100), blanco);
    // The mnemonic mark takes no room.
    QCOMPARE(MedidaEtiqueta(fuente, QStringLiteral("&Guardar"), false, 100),
             MedidaEtiqueta(fuente, QStringLiteral("Guardar"), false, 100));
    // A tab is expanded, far wider than a blank.
    QVERIFY(MedidaEtiqueta(fuente, QStringLiteral("a\tb"), false, 100).width() >
            MedidaEtiqueta(fuente, QStringLiteral("a b"), false, 100).width() + blanco.width());
    // Wrapped within the width it has, or on one line without WordWrap.
    const QString largo = QStringLiteral("Guardar y Confirmar Cambios");
    // Wrapped at 60 pixels, the caption needs two lines or more; a single word wider than 60 may
    // still stick out by its own width.
    const QSize ajustado = MedidaEtiqueta(fuente, largo, true, 60);
    QVERIFY(ajustado.height() >= 2 * medidas.height());
    QVERIFY(ajustado.width() <= 60 + medidas.horizontalAdvance(QStringLiteral("Confirmar")));
    // Without WordWrap the same caption stays one line high, however narrow the width.
    QCOMPARE(MedidaEtiqueta(fuente, largo, false, 60).height(), blanco.height());
}

void TstBoton::limitesAutomaticos_data()
{
    QTest::addColumn<int>("alineacion");
    QTest::addColumn<bool>("derechaIzquierda");
    QTest::addColumn<QRect>("limites");
    const QSize m(50, 16);
    // Left and centred both keep the left edge at 10; only the height changes, to 16.
    QTest::newRow("left") << int(Qt::AlignLeft) << false << QRect(QPoint(10, 5), m);
    QTest::newRow("centre") << int(Qt::AlignHCenter) << false << QRect(QPoint(10, 5), m);
    // The right edge stays at 109, so the left moves to 109 - 50 + 1 = 60.
    QTest::newRow("right keeps right edge")
        << int(Qt::AlignRight) << false << QRect(QPoint(60, 5), m);
    // Right to left swaps the sides: AlignLeft keeps the right edge, and AlignRight the left.
    QTest::newRow("right to left, left") << int(Qt::AlignLeft) << true << QRect(QPoint(60, 5), m);
    QTest::newRow("right to left, right") << int(Qt::AlignRight) << true << QRect(QPoint(10, 5), m);
    QTest::newRow("right to left, centre")
        << int(Qt::AlignHCenter) << true << QRect(QPoint(10, 5), m);
}

void TstBoton::limitesAutomaticos()
{
    QFETCH(int, alineacion);
    QFETCH(bool, derechaIzquierda);
    QFETCH(QRect, limites);
    QCOMPARE(LimitesAutomaticos(QRect(10, 5, 100, 23), QSize(50, 16), Qt::Alignment(alineacion),
                                derechaIzquierda ? Qt::RightToLeft : Qt::LeftToRight),
             limites);
}

void TstBoton::autoSize()
{
    QWidget ventana;
    TkvBoton boton(&ventana);
    boton.setGeometry(10, 10, 100, 23);
    boton.setCaption(QStringLiteral("&Guardar"));
    boton.setAlignment(Qt::AlignRight);
    // Measured the way AutoSize measures, with a 100-pixel width for wrapping.
    const QSize medida = MedidaEtiqueta(boton.font(), boton.Caption(), false, 100);
    QVERIFY(medida.width() < 100);
    boton.setAutoSize(true);
    QCOMPARE(boton.size(), medida);
    // Right aligned, AutoSize shrinks the button towards its right edge, 10 + 100 - 1.
    QCOMPARE(boton.geometry().right(), 109);
    QCOMPARE(boton.sizeHint(), medida);

    // A caption change alone does not resize; WordWrap runs the sizing again.
    boton.setCaption(QStringLiteral("Guardar y Confirmar Cambios"));
    QCOMPARE(boton.size(), medida);
    const int ancho = boton.width();
    // Turning on WordWrap runs the sizing again with the long caption now set.
    boton.setWordWrap(true);
    QVERIFY(boton.height() > medida.height());
    QVERIFY(boton.width() <= ancho + boton.fontMetrics().horizontalAdvance("Confirmar"));
    QCOMPARE(boton.geometry().right(), 109);

    // Without AutoSize nothing is resized.
    TkvBoton fijo(&ventana);
    // Its WordWrap caption does not fit in 100 pixels, yet the size stays the default.
    fijo.setCaption(QStringLiteral("Guardar y Confirmar Cambios y Cerrar la Ventana"));
    fijo.setWordWrap(true);
    QCOMPARE(fijo.size(), QSize(100, 23));
}

void TstBoton::valoresIniciales()
{
    TkvBoton boton;
    // The default size that the auto size and action tests rely on.
    QCOMPARE(boton.size(), QSize(100, 23));
    QCOMPARE(boton.Caption(), QString());
    QCOMPARE(boton.Alignment(), Qt::Alignment(Qt::AlignLeft));
    QCOMPARE(boton.Layout(), blGlyphLeft);
    QCOMPARE(boton.Style(), bsNormal);
    QCOMPARE(boton.NumGlyphs(), 0);
    QVERIFY(!boton.Down());
    QCOMPARE(boton.GroupIndex(), 0);
    QCOMPARE(boton.LightColor(), QColor(255, 255, 255));
    QCOMPARE(boton.ShadowColor(), QColor(0, 0, 0));
    QVERIFY(!boton.ColorWhenDown().isValid());
    // No focus by default; foco still gets focus events because it sends them by hand.
    QCOMPARE(boton.focusPolicy(), Qt::NoFocus);

    boton.setGlyph(glifo(2));
    QCOMPARE(boton.NumGlyphs(), 2);
    // A null glyph clears the glyph and its cell count.
    boton.setGlyph(QImage());
    QCOMPARE(boton.NumGlyphs(), 0);
    QVERIFY(boton.Glyph().isNull());

    // bsModern centres.
    boton.setStyle(bsModern);
    QCOMPARE(boton.Style(), bsModern);
    QCOMPARE(boton.Alignment(), Qt::Alignment(Qt::AlignHCenter));
}

void TstBoton::estiloEnPaleta()
{
    BotonPaleta boton;
    boton.setStyle(bsModern);
    // At 8 bits of depth both styles fall back to bsNormal.
    QCOMPARE(boton.Style(), bsNormal);
    boton.setStyle(bsEncarta);
    QCOMPARE(boton.Style(), bsNormal);
}

void TstBoton::pintarCara_data()
{
    QTest::addColumn<TkvBotonStyle>("estilo");
    QTest::addColumn<QString>("estado"); // letters: d down, f flat, h hover, x disabled, t
                                         // transparent, c colour when down
    QTest::addColumn<QPoint>("punto");
    QTest::addColumn<QColor>("color");

    // A button of 100 by 40.
    const QPoint izquierda(0, 20), arriba(50, 0), derecha(99, 20), abajo(50, 39), centro(50, 20);
    // Up, light edges go on the top and left and shadow on the right and bottom; down swaps them.
    QTest::newRow("normal up, left edge") << bsNormal << "" << izquierda << kLuz;
    QTest::newRow("normal up, top edge") << bsNormal << "" << arriba << kLuz;
    QTest::newRow("normal up, right edge") << bsNormal << "" << derecha << kSombra;
    QTest::newRow("normal up, bottom edge") << bsNormal << "" << abajo << kSombra;
    QTest::newRow("normal up, face") << bsNormal << "" << centro << kCara;
    QTest::newRow("normal down, left edge") << bsNormal << "d" << izquierda << kSombra;
    QTest::newRow("normal down, bottom edge") << bsNormal << "d" << abajo << kLuz;
    QTest::newRow("normal down, colour when down") << bsNormal << "dc" << centro << kAbajo;
    // ColorWhenDown only paints the face while the button is down.
    QTest::newRow("normal up, colour when down unused") << bsNormal << "c" << centro << kCara;
    // Flat and not hovered: no frame, so the edge pixel is face.
    QTest::newRow("flat, no frame") << bsNormal << "f" << izquierda << kCara;
    QTest::newRow("flat hovered") << bsNormal << "fh" << izquierda << kLuz;
    QTest::newRow("flat down") << bsNormal << "fd" << izquierda << kSombra;
    QTest::newRow("disabled, no frame") << bsNormal << "x" << derecha << kCara;
    // Transparent leaves the face unfilled, so the background shows through.
    QTest::newRow("transparent, no fill") << bsNormal << "t" << centro << kFondo;
    QTest::newRow("transparent keeps its frame") << bsNormal << "t" << derecha << kSombra;
    // Encarta swaps the frame while down, so the right edge turns light.
    QTest::newRow("encarta down, frame swapped") << bsEncarta << "d" << derecha << kLuz;
    QTest::newRow("encarta flat hovered") << bsEncarta << "fh" << arriba << kLuz;
    // Modern: light to face over rows 2 to 10 (11 while down), face to light
    // from there to row 39.
    QTest::newRow("modern, gradient top")
        << bsModern << "" << QPoint(50, 2) << colorDeFila(2, 10, kLuz, kCara, 2);
    // colorDeFila computes the expected pixel from the same bands, so these rows check where each
    // gradient lies, not its colours.
    QTest::newRow("modern, gradient middle")
        << bsModern << "" << QPoint(50, 10) << colorDeFila(10, 39, kCara, kLuz, 10);
    QTest::newRow("modern, gradient bottom")
        << bsModern << "" << QPoint(50, 37) << colorDeFila(10, 39, kCara, kLuz, 37);
    QTest::newRow("modern down, first gradient longer")
        << bsModern << "d" << QPoint(50, 10) << colorDeFila(2, 11, kLuz, kCara, 10);
    QTest::newRow("modern down, second gradient lower")
        << bsModern << "d" << QPoint(50, 11) << colorDeFila(11, 39, kCara, kLuz, 11);
    // The modern frame is drawn in the shadow colour even on the top edge.
    QTest::newRow("modern, rounded frame") << bsModern << "" << arriba << kSombra;
    QTest::newRow("modern, inner frame") << bsModern << "" << QPoint(1, 20) << kCara;
    QTest::newRow("modern down, inner frame") << bsModern << "d" << QPoint(1, 20) << kSombra;
    // The rounded corner leaves the very corner pixel unpainted.
    QTest::newRow("modern, rounded corner") << bsModern << "" << QPoint(0, 0) << kFondo;
    QTest::newRow("modern disabled keeps frame") << bsModern << "x" << derecha << kSombra;
    QTest::newRow("modern flat keeps frame") << bsModern << "f" << izquierda << kSombra;
    // Transparent also leaves the modern gradient unpainted.
    QTest::newRow("modern transparent") << bsModern << "t" << QPoint(50, 2) << kFondo;
}

void TstBoton::pintarCara()
{
    QFETCH(TkvBotonStyle, estilo);
    QFETCH(QString, estado);
    QFETCH(QPoint, punto);
    QFETCH(QColor, color);
    QWidget ventana;
    TkvBoton boton(&ventana);
    boton.resize(100, 40);
    prepararColores(boton);
    boton.setStyle(estilo);
    // Each letter of estado turns on one state; hover is set last, with an enter event.
    boton.setDown(estado.contains('d'));
    boton.setFlat(estado.contains('f'));
    boton.setEnabled(!estado.contains('x'));
    boton.setTransparent(estado.contains('t'));
    if (estado.contains('c'))
        boton.setColorWhenDown(kAbajo);
    if (estado.contains('h'))
        entrar(boton);
    const QImage imagen = pintar(boton);
    QCOMPARE(imagen.pixelColor(punto), color);
}

void TstBoton::pintarGlifo_data()
{
    QTest::addColumn<int>("celdas");
    QTest::addColumn<TkvBotonStyle>("estilo");
    QTest::addColumn<bool>("habilitado");
    QTest::addColumn<bool>("abajo");
    QTest::addColumn<QPoint>("punto");
    QTest::addColumn<QColor>("color");

    // No caption, left aligned: the cell at (4, 7) on a button of 100 by 30.
    QTest::newRow("enabled, first cell")
        << 2 << bsNormal << true << false << QPoint(12, 15) << kRojo;
    // Disabled picks the second, blue cell; the glyph's cell sits at (4, 7), so (12, 15) is inside
    // it.
    QTest::newRow("disabled, second cell")
        << 2 << bsNormal << false << false << QPoint(12, 15) << kAzul;
    // A one-cell glyph has no disabled cell, so nothing is drawn and the face shows.
    QTest::newRow("disabled, one cell: none")
        << 1 << bsNormal << false << false << QPoint(12, 15) << kCara;
    // Cell pixel (0, 15), the transparent colour, shows the face under it.
    QTest::newRow("transparent corner") << 2 << bsNormal << true << false << QPoint(4, 22) << kCara;
    QTest::newRow("beside the corner") << 2 << bsNormal << true << false << QPoint(5, 22) << kRojo;
    QTest::newRow("up, left column") << 2 << bsNormal << true << false << QPoint(4, 10) << kRojo;
    QTest::newRow("up, past the cell") << 2 << bsNormal << true << false << QPoint(20, 10) << kCara;
    // Down shifts the glyph by one pixel to x 5 to 20: column 4 turns to face and column 20 to
    // red.
    QTest::newRow("down moves it") << 2 << bsNormal << true << true << QPoint(4, 10) << kCara;
    QTest::newRow("down, moved cell") << 2 << bsNormal << true << true << QPoint(20, 10) << kRojo;
    // Encarta does not shift the glyph while down.
    QTest::newRow("encarta down stays") << 2 << bsEncarta << true << true << QPoint(4, 10) << kRojo;
}

void TstBoton::pintarGlifo()
{
    QFETCH(int, celdas);
    QFETCH(TkvBotonStyle, estilo);
    QFETCH(bool, habilitado);
    QFETCH(bool, abajo);
    QFETCH(QPoint, punto);
    QFETCH(QColor, color);
    QWidget ventana;
    TkvBoton boton(&ventana);
    boton.resize(100, 30);
    prepararColores(boton);
    boton.setStyle(estilo);
    boton.setGlyph(glifo(celdas));
    boton.setEnabled(habilitado);
    boton.setDown(abajo);
    QCOMPARE(boton.NumGlyphs(), celdas);
    QCOMPARE(pintar(boton).pixelColor(punto), color);
}

void TstBoton::pintarTexto()
{
    QWidget ventana;
    TkvBoton boton(&ventana);
    boton.resize(200, 40);
    prepararColores(boton);
    QFont fuente = boton.font();
    fuente.setPixelSize(24);
    boton.setFont(fuente);
    QPalette paleta = boton.palette();
    paleta.setColor(QPalette::WindowText, Qt::black);
    boton.setPalette(paleta);
    boton.setCaption(QStringLiteral("IIII"));
    // clGray is 128 gray; enabled text must not use it, and disabled text must.
    const QColor gris = ColorDeNumero(kvColor::clGray);

    const QImage habilitado = pintar(boton);
    QVERIFY(pixelesDe(habilitado, Qt::black) > 0);
    QCOMPARE(pixelesDe(habilitado, gris), 0);

    boton.setEnabled(false);
    const QImage deshabilitado = pintar(boton);
    QVERIFY(pixelesDe(deshabilitado, gris) > 0);
    // No dark pixel at all while disabled: the text is drawn in gray only.
    QCOMPARE(pixelesOscuros(deshabilitado), 0);

    // Encarta's caption turns bold while down; bsNormal's does not.
    boton.setEnabled(true);
    boton.setStyle(bsEncarta);
    const int normal = pixelesOscuros(pintar(boton));
    boton.setDown(true);
    // Bold adds strokes, so more than 20 more dark pixels count as bold.
    QVERIFY(pixelesOscuros(pintar(boton)) > normal + 20);
    boton.setStyle(bsNormal);
    // bsNormal while down stays within 5 dark pixels of the Encarta up render: same weight, only
    // shifted.
    QVERIFY(qAbs(pixelesOscuros(pintar(boton)) - normal) < 5);

    // The caption is clipped to the inside of the frame.
    boton.setDown(false);
    // 30 wide, the caption would cross the right edge; (29, 20) must stay the shadow frame.
    boton.resize(30, 40);
    const QImage estrecho = pintar(boton);
    QCOMPARE(estrecho.pixelColor(29, 20), kSombra);
}

void TstBoton::abajoSinGrupo()
{
    QWidget ventana;
    TkvBoton boton(&ventana);
    ventana.show();
    QSignalSpy clics(&boton, &TkvBoton::OnClick);
    QSignalSpy bajadas(&boton, &TkvBoton::OnMouseDown);
    QTest::mousePress(&boton, Qt::LeftButton);
    QVERIFY(boton.Down());
    QCOMPARE(bajadas.count(), 1);
    QCOMPARE(clics.count(), 0);
    QTest::mouseRelease(&boton, Qt::LeftButton);
    QVERIFY(!boton.Down());
    QCOMPARE(clics.count(), 1);

    // Released outside: no click.
    QTest::mousePress(&boton, Qt::LeftButton);
    // 150 lies past the 100-pixel width, outside the button.
    QTest::mouseRelease(&boton, Qt::LeftButton, {}, QPoint(150, 10));
    QVERIFY(!boton.Down());
    QCOMPARE(clics.count(), 1);

    // The right button neither presses nor clicks.
    QTest::mouseClick(&boton, Qt::RightButton);
    // A right click changes nothing.
    QVERIFY(!boton.Down());
    QCOMPARE(clics.count(), 1);
}

void TstBoton::grupo_data()
{
    QTest::addColumn<bool>("todosArriba");
    QTest::newRow("group") << false;
    QTest::newRow("all up allowed") << true;
}

void TstBoton::grupo()
{
    QFETCH(bool, todosArriba);
    Panel p;
    p.dos->setAllowAllUp(todosArriba);
    // Both start down: tres in group 2 and otro in group 1 of the other panel.
    p.tres->setDown(true);
    p.otro->setDown(true);

    QTest::mouseClick(p.uno, Qt::LeftButton);
    QVERIFY(p.uno->Down());
    QTest::mouseClick(p.dos, Qt::LeftButton);
    QVERIFY(p.dos->Down());
    QVERIFY(!p.uno->Down());
    // Another group and another parent are left alone.
    QVERIFY(p.tres->Down());
    QVERIFY(p.otro->Down());

    // Down while the mouse is held, and after it.
    QTest::mousePress(p.dos, Qt::LeftButton);
    // Without AllowAllUp, pressing the button already down keeps it down, since the group needs
    // one down; with it the press raises it, leaving none down.
    QCOMPARE(p.dos->Down(), !todosArriba);
    QTest::mouseRelease(p.dos, Qt::LeftButton);
    QCOMPARE(p.dos->Down(), !todosArriba);
    QVERIFY(!p.uno->Down());

    // Setting Down from code raises the others too.
    p.uno->setDown(true);
    // Setting Down from code raises only the buttons of the same group and parent.
    QVERIFY(!p.dos->Down());
    QVERIFY(p.tres->Down());
    p.dos->setDown(true);
    QVERIFY(!p.uno->Down());
}

void TstBoton::hover()
{
    QWidget ventana;
    TkvBoton boton(&ventana);
    QSignalSpy entradas(&boton, &TkvBoton::OnMouseEnter);
    QSignalSpy salidas(&boton, &TkvBoton::OnMouseExit);
    entrar(boton);
    QVERIFY(boton.Hover());
    QCOMPARE(entradas.count(), 1);
    QCOMPARE(salidas.count(), 0);
    salir(boton);
    QVERIFY(!boton.Hover());
    QCOMPARE(salidas.count(), 1);

    // A flat button's frame follows the mouse.
    prepararColores(boton);
    boton.setFlat(true);
    entrar(boton);
    // Hovered, the flat button draws its light edge at column 0; out, that pixel is face.
    QCOMPARE(pintar(boton).pixelColor(0, 10), kLuz);
    salir(boton);
    QCOMPARE(pintar(boton).pixelColor(0, 10), kCara);
}

void TstBoton::accion()
{
    QWidget ventana;
    auto accion = std::make_unique<QAction>(QStringLiteral("&Imprimir"));
    accion->setEnabled(false);
    accion->setToolTip(QStringLiteral("Imprimir el listado"));
    TkvBoton* boton = new TkvBoton(&ventana);
    // Linking takes the action's text, enabled state and tooltip.
    boton->setAction(accion.get());
    ventana.show();
    QCOMPARE(boton->Action(), accion.get());
    QCOMPARE(boton->Caption(), QStringLiteral("&Imprimir"));
    QVERIFY(!boton->isEnabled());
    QCOMPARE(boton->toolTip(), QStringLiteral("Imprimir el listado"));

    // The button follows the action.
    accion->setEnabled(true);
    accion->setText(QStringLiteral("Imprimir &todo"));
    QVERIFY(boton->isEnabled());
    QCOMPARE(boton->Caption(), QStringLiteral("Imprimir &todo"));
    // Visibility follows the action as well.
    accion->setVisible(false);
    QVERIFY(!boton->isVisible());
    accion->setVisible(true);
    QVERIFY(boton->isVisible());

    // A click runs the action.
    QSignalSpy ejecutada(accion.get(), &QAction::triggered);
    QTest::mouseClick(boton, Qt::LeftButton);
    QCOMPARE(ejecutada.count(), 1);

    // An OnClick of its own runs instead.
    int clics = 0;
    // While OnClick has a receiver the click goes to it, and the action is not triggered.
    const auto conexion = connect(boton, &TkvBoton::OnClick, boton, [&clics] { ++clics; });
    QTest::mouseClick(boton, Qt::LeftButton);
    QCOMPARE(clics, 1);
    QCOMPARE(ejecutada.count(), 1);
    disconnect(conexion);

    // A disabled action's button takes no click.
    accion->setEnabled(false);
    // The button was disabled along with the action, so the click reaches nothing.
    QTest::mouseClick(boton, Qt::LeftButton);
    QCOMPARE(ejecutada.count(), 1);

    // The action goes away: the button stays, unlinked.
    accion.reset();
    // Destroying the action clears the link; the button keeps the caption it had.
    QCOMPARE(boton->Action(), nullptr);
    boton->setEnabled(true);
    QTest::mouseClick(boton, Qt::LeftButton);
    QCOMPARE(boton->Caption(), QStringLiteral("Imprimir &todo"));

    // Unlinking leaves the action alone.
    QAction otra(QStringLiteral("Otra"));
    boton->setAction(&otra);
    boton->setAction(nullptr);
    otra.setText(QStringLiteral("Cambiada"));
    // After unlinking, the action's later text change does not reach the button.
    QCOMPARE(boton->Caption(), QStringLiteral("Otra"));
}

void TstBoton::accionMarcaYGrupo()
{
    QWidget panel;
    QAction accion(QStringLiteral("Ver"));
    accion.setCheckable(true);
    // The group index is read from the action's "GroupIndex" property.
    accion.setProperty("GroupIndex", 3);
    TkvBoton boton(&panel);
    boton.setAction(&accion);
    // The action's group index on linking.
    QCOMPARE(boton.GroupIndex(), 3);

    // Without AllowAllUp the checked value does not reach Down.
    accion.setChecked(true);
    // Without AllowAllUp, checking the action leaves Down unchanged.
    QVERIFY(!boton.Down());
    accion.setChecked(false);

    boton.setAllowAllUp(true);
    accion.setChecked(true);
    QVERIFY(boton.Down());
    accion.setChecked(false);
    QVERIFY(!boton.Down());

    // A new group index reaches the button while it had the action's.
    accion.setProperty("GroupIndex", 4);
    // The button still has the action's index, so the new value reaches it.
    QCOMPARE(boton.GroupIndex(), 4);
    boton.setGroupIndex(7);
    accion.setProperty("GroupIndex", 5);
    // Once set by code, the index no longer follows the action.
    QCOMPARE(boton.GroupIndex(), 7);
}

void TstBoton::accionIcono()
{
    QPixmap pixmap(20, 20);
    pixmap.fill(kAzul);
    QAction accion(QIcon(pixmap), QStringLiteral("Abrir"));

    TkvBoton sinGlifo;
    sinGlifo.setAction(&accion);
    // With no glyph of its own, the action's icon becomes a one-cell 20 by 20 glyph.
    QCOMPARE(sinGlifo.Glyph().size(), QSize(20, 20));
    QCOMPARE(sinGlifo.NumGlyphs(), 1);
    QCOMPARE(sinGlifo.Glyph().pixel(10, 10), kAzul.rgb());

    TkvBoton conGlifo;
    conGlifo.setGlyph(glifo(2));
    conGlifo.setAction(&accion);
    // A glyph of its own is kept over the action's icon.
    QCOMPARE(conGlifo.Glyph().size(), QSize(32, 16));
}

void TstBoton::teclas()
{
    Ventana ventana;
    TkvBoton* boton = new TkvBoton(&ventana);
    QList<int> abajo, arriba;
    QList<QChar> caracteres;
    connect(boton, &TkvBoton::OnKeyDown, boton, [&abajo](int& tecla, Qt::KeyboardModifiers) {
        abajo.append(tecla);
        // Setting the key to 0 in OnKeyDown stops it: F3 never reaches the window.
        if (tecla == Qt::Key_F3)
            tecla = 0;
    });
    connect(boton, &TkvBoton::OnKeyPress, boton, [&caracteres](QChar& caracter) {
        caracteres.append(caracter);
        // Clearing the character in OnKeyPress stops B from reaching the window too.
        if (caracter == QLatin1Char('b'))
            caracter = QChar();
    });
    connect(boton, &TkvBoton::OnKeyUp, boton, [&arriba](int& tecla, Qt::KeyboardModifiers) {
        arriba.append(tecla);
        // OnKeyUp gets the release.
        tecla = 0;
    });

    // A key left by the handlers goes on to the window; one cleared does not.
    QTest::keyPress(boton, Qt::Key_F4);
    // F4 passes both handlers and reaches the window; A passes with its character 'a'.
    QTest::keyPress(boton, Qt::Key_F3);
    QTest::keyPress(boton, Qt::Key_A);
    QTest::keyPress(boton, Qt::Key_B);
    QCOMPARE(abajo, QList<int>({Qt::Key_F4, Qt::Key_F3, Qt::Key_A, Qt::Key_B}));
    QCOMPARE(caracteres, QList<QChar>({QLatin1Char('a'), QLatin1Char('b')}));
    QCOMPARE(ventana.teclas, QList<int>({Qt::Key_F4, Qt::Key_A}));
    QTest::keyRelease(boton, Qt::Key_F4);
    QCOMPARE(arriba, QList<int>({Qt::Key_F4}));
}

void TstBoton::teclasVistaPrevia()
{
    Ventana ventana;
    // With KeyPreview on, the window sees each key before the button.
    ventana.setProperty("KeyPreview", true);
    QWidget* panel = new QWidget(&ventana);
    TkvBoton* boton = new TkvBoton(panel);
    QList<int> abajo;
    connect(boton, &TkvBoton::OnKeyDown, boton,
            [&abajo](int& tecla, Qt::KeyboardModifiers) { abajo.append(tecla); });

    // The window sees the keys first; the one it takes goes no further, and
    // none reaches it twice.
    QTest::keyPress(boton, Qt::Key_F2);
    // F2 is accepted by the window, so only F4 goes on to OnKeyDown.
    QTest::keyPress(boton, Qt::Key_F4);
    QCOMPARE(ventana.teclas, QList<int>({Qt::Key_F2, Qt::Key_F4}));
    QCOMPARE(abajo, QList<int>({Qt::Key_F4}));
}

void TstBoton::foco()
{
    QWidget ventana;
    TkvBoton boton(&ventana);
    QSignalSpy entradas(&boton, &TkvBoton::OnEnter);
    QSignalSpy salidas(&boton, &TkvBoton::OnExit);
    // Focus events are sent by hand, so OnEnter and OnExit fire even with NoFocus.
    QFocusEvent dentro(QEvent::FocusIn, Qt::TabFocusReason);
    QCoreApplication::sendEvent(&boton, &dentro);
    QCOMPARE(entradas.count(), 1);
    QFocusEvent fuera(QEvent::FocusOut, Qt::TabFocusReason);
    QCoreApplication::sendEvent(&boton, &fuera);
    QCOMPARE(salidas.count(), 1);
}

QTEST_MAIN(TstBoton)
#include "tst_boton.moc"
