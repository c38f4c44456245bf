// The busy bar: its pure rules (colours, geometry, caption steps, the mask
// sequence of every process), the setters' errors, ticking with the worker
// asleep, a failed tick, the rendered frame, and destruction while animated.

#include <DistBar.h>
#include <DistBarProcess.h>
#include <QApplication>
#include <QHash>
#include <QSet>
#include <QSignalSpy>
#include <QTest>
#include <QThread>
#include <atomic>
#include <functional>
#include <kvColores.h>
#include <memory>
#include <stdexcept>

// Registering these enums as metatypes lets them serve as QTest data columns and be read back with
// QFETCH.
Q_DECLARE_METATYPE(TDBAnimProcessType)
Q_DECLARE_METATYPE(TDBTextAnimType)
Q_DECLARE_METATYPE(TDBOrientation)

namespace {

using Mascaras = QList<std::uint32_t>;

// The expected pixel colours. The rows below show the lit bar as verdeClaro and an unlit one as
// verdeOscuro.
const QColor blanco(255, 255, 255);
const QColor negro(0, 0, 0);
const QColor verdeClaro(0, 255, 0);
const QColor verdeOscuro(0, 128, 0);
// This is what ColorDeNumero(7321599) gives. 7321599 is 0x6FB7FF: red comes from the low byte
// 0xFF, green from 0xB7 and blue from 0x6F.
const QColor naranja(255, 183, 111);
const QColor azul(0, 0, 255);

// The worker's sleep after its first tick lasts far longer than any test, so
// the test's own ticks are the only ones.
constexpr int intervaloDormido = 3600 * 1000;

// Switches the animation on and waits for the worker's first tick.
bool arrancarDormida(TDistractBar& barra)
{
    // Announcements of earlier ticks must not count as the worker's.
    QCoreApplication::processEvents();
    // The spy exists before the animation is switched on, so the worker's first announcement
    // cannot be missed.
    QSignalSpy tick(&barra, &TDistractBar::OnAnimate);
    // The interval is set before animating, so the worker's first sleep is already the long one.
    barra.setInterval(intervaloDormido);
    barra.setAnimated(true);
    // Returns false if no announcement arrives within 30 seconds, which fails the calling QVERIFY.
    return tick.wait(30000);
}

// Runs the given number of ticks on the calling thread and records the mask after each one.
// Because the worker is asleep, every recorded change comes from these ticks.
Mascaras ticks(TDistractBar& barra, int cuantos)
{
    Mascaras vistas;
    for (int i = 0; i < cuantos; ++i) {
        barra.Tick();
        vistas.append(barra.EnableMask());
    }
    return vistas;
}

// grab() renders the widget into a pixmap even when it is not shown; converting it to QImage
// allows pixelColor checks.
QImage pintada(TDistractBar& barra)
{
    return barra.grab().toImage();
}

// Fails its first step after lighting bar 2; later steps light bar 0.
class ProcesoQueFalla : public TDistractBarAnimateProcess
{
public:
    // The counter is held by reference, so it must outlive the process; BarraConFallo owns it as a
    // member.
    ProcesoQueFalla(TDistractBar& barra, std::atomic<int>& fallos)
        : TDistractBarAnimateProcess(barra), fallos_(fallos)
    {
    }

protected:
    void DoStep() override
    {
        // Clearing first means the failing step leaves exactly bar 2 lit (mask 4), which
        // tickFallidoDetieneAlTrabajador checks.
        ClearBars();
        // fetch_sub returns the old value. Starting from 1, only the first step sees a positive
        // count and throws; every later step sees 0 or less and lights bar 0.
        if (fallos_.fetch_sub(1) > 0) {
            Bar.SetBar(2, true);
            throw std::runtime_error("paso roto");
        }
        Bar.SetBar(0, true);
    }

private:
    std::atomic<int>& fallos_;
};

// A bar whose every animation process is a ProcesoQueFalla, whatever type is requested.
class BarraConFallo : public TDistractBar
{
public:
    // The counter is not reset when animation restarts, so only the first step of the bar's whole
    // life fails.
    std::atomic<int> fallos{1};

    // Stopping here, in the derived destructor, happens before fallos is destroyed, so no running
    // step can touch the counter after it is gone.
    ~BarraConFallo() override { setAnimated(false); }

protected:
    // The type argument is ignored.
    std::unique_ptr<TDistractBarAnimateProcess> CrearProceso(TDBAnimProcessType) override
    {
        return std::make_unique<ProcesoQueFalla>(*this, fallos);
    }
};

} // namespace

// The slots cover, in order: pure static rules, setter validation, ticks with the worker asleep,
// painted pixels, and destruction or toggling while the worker runs.
class TestDistBar : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void colorDeNumero_data();
    void colorDeNumero();
    void colorDeNumeroSinColorFijo();
    void blendColor_data();
    void blendColor();
    void geometria_data();
    void geometria();
    void pasoTexto_data();
    void pasoTexto();
    void posicionCaracter_data();
    void posicionCaracter();
    void procesos_data();
    void procesos();
    void procesoAleatorio_data();
    void procesoAleatorio();
    void setBarFueraDeRango();

    void settersRechazan_data();
    void settersRechazan();
    void valoresIgualesNoReinician();

    void sinProcesoMueveElTexto();
    void saltoDeProceso();
    void barCountReiniciaElProceso();
    void apagarDejaLasBarrasOscuras();
    void tickFallidoDetieneAlTrabajador();

    void pintura_data();
    void pintura();
    void caracteresEnSuBarra_data();
    void caracteresEnSuBarra();

    void destruirMientrasAnima_data();
    void destruirMientrasAnima();
    void encenderYApagarMuchasVeces();
};

void TestDistBar::colorDeNumero_data()
{
    QTest::addColumn<uint>("valor");
    QTest::addColumn<QColor>("color");
    // 7321599 = 0x6FB7FF gives red 255, green 183, blue 111.
    QTest::newRow("naranja de la vista de cuentas") << 7321599u << naranja;
    // 65280 is 0xFF00, so only green is set, at 255; 32768 is 0x8000, green 128.
    QTest::newRow("verde claro") << 65280u << verdeClaro;
    QTest::newRow("verde oscuro") << 32768u << verdeOscuro;
    QTest::newRow("azul en el byte alto") << 0xFF0000u << azul;
    QTest::newRow("rojo en el byte bajo") << 0x0000FFu << QColor(255, 0, 0);
    QTest::newRow("negro") << 0u << negro;
}

void TestDistBar::colorDeNumero()
{
    QFETCH(uint, valor);
    QFETCH(QColor, color);
    QCOMPARE(ColorDeNumero(valor), color);
}

void TestDistBar::colorDeNumeroSinColorFijo()
{
    // With the top bit set, the number names no fixed colour and the result is an invalid QColor.
    QVERIFY(!ColorDeNumero(0x8000000Fu).isValid());
}

void TestDistBar::blendColor_data()
{
    QTest::addColumn<QColor>("inicio");
    QTest::addColumn<QColor>("fin");
    QTest::addColumn<double>("fraccion");
    QTest::addColumn<QColor>("esperado");
    // Here a is (255, 183, 111) and b is (0, 0, 255).
    const QColor a = ColorDeNumero(7321599);
    const QColor b = ColorDeNumero(0xFF0000);
    QTest::newRow("al principio") << a << b << 0.0 << a;
    QTest::newRow("al final") << a << b << 1.0 << b;
    // Each channel moves by the whole part of its distance times f: up for
    // blue (111 to 255), down for red and green.
    QTest::newRow("a la mitad") << a << b << 0.5 << QColor(128, 92, 183);
    // Traced: red 255 + trunc(-25.5) = 230, green 183 + trunc(-18.3) = 165, blue 111 + trunc(14.4)
    // = 125.
    QTest::newRow("primera de diez") << a << b << 0.1 << QColor(230, 165, 125);
    // Truncation makes the blend asymmetric. Going back, red is 0 + trunc(127.5) = 127, where
    // going forward at the same fraction gave 255 + trunc(-127.5) = 128.
    QTest::newRow("de vuelta") << b << a << 0.5 << QColor(127, 91, 183);
    QTest::newRow("iguales") << a << a << 0.7 << a;
}

void TestDistBar::blendColor()
{
    QFETCH(QColor, inicio);
    QFETCH(QColor, fin);
    QFETCH(double, fraccion);
    QFETCH(QColor, esperado);
    QCOMPARE(TDistractBar::BlendColor(inicio, fin, fraccion), esperado);
}

void TestDistBar::geometria_data()
{
    QTest::addColumn<int>("longitud");
    QTest::addColumn<int>("barras");
    QTest::addColumn<int>("separacion");
    QTest::addColumn<int>("grosor");
    QTest::addColumn<int>("margen");
    // The rows fit thickness = (length - (count - 1) * spacing) / count and margin = half of what
    // is left. Here (150 - 27) / 10 = 12, and (150 - 147) / 2 = 1.
    QTest::newRow("control nuevo") << 150 << 10 << 3 << 12 << 1;
    QTest::newRow("sin separacion") << 150 << 28 << 0 << 5 << 5;
    QTest::newRow("una barra") << 20 << 1 << 3 << 20 << 0;
    QTest::newRow("margen impar") << 100 << 3 << 4 << 30 << 1;
    // Truncation toward zero, not down: no room gives a bar of no thickness.
    QTest::newRow("sin sitio") << 10 << 28 << 3 << -2 << -7;
}

void TestDistBar::geometria()
{
    QFETCH(int, longitud);
    QFETCH(int, barras);
    QFETCH(int, separacion);
    const TDBGeometria g = TDistractBar::Geometria(longitud, barras, separacion);
    QTEST(g.grosor, "grosor");
    QTEST(g.margen, "margen");
}

void TestDistBar::pasoTexto_data()
{
    QTest::addColumn<TDBTextAnimType>("tipo");
    QTest::addColumn<int>("skip");
    QTest::addColumn<bool>("adelante");
    QTest::addColumn<int>("longitud");
    QTest::addColumn<int>("skipTras");
    QTest::addColumn<bool>("adelanteTras");
    // Ten bars throughout.
    QTest::newRow("izquierda") << taToLeft << 3 << true << 4 << 4 << true;
    QTest::newRow("izquierda da la vuelta") << taToLeft << 9 << true << 4 << 0 << true;
    QTest::newRow("derecha") << taToRight << 3 << true << 4 << 2 << true;
    QTest::newRow("derecha da la vuelta") << taToRight << 0 << true << 4 << 9 << true;
    QTest::newRow("rebote avanza") << taBounce << 5 << true << 4 << 6 << true;
    // At skip 6, moving forward has reached the end. The direction flips and the same tick steps
    // back to 5.
    QTest::newRow("rebote choca al final") << taBounce << 6 << true << 4 << 5 << false;
    QTest::newRow("rebote retrocede") << taBounce << 5 << false << 4 << 4 << false;
    // At 0, moving backward flips to forward and steps to 1.
    QTest::newRow("rebote choca al principio") << taBounce << 0 << false << 4 << 1 << true;
    // With no text animation, skip and direction come back unchanged.
    QTest::newRow("ninguno") << taNone << 3 << false << 4 << 3 << false;
}

void TestDistBar::pasoTexto()
{
    QFETCH(TDBTextAnimType, tipo);
    QFETCH(int, skip);
    QFETCH(bool, adelante);
    QFETCH(int, longitud);
    // Ten bars and a caption of length 4. For bounce, the text can shift at most 10 - 4 = 6
    // places.
    const TDBPasoTexto paso = TDistractBar::PasoTexto(tipo, {skip, adelante}, longitud, 10);
    QTEST(paso.skip, "skipTras");
    QTEST(paso.adelante, "adelanteTras");
}

void TestDistBar::posicionCaracter_data()
{
    QTest::addColumn<int>("barra");
    QTest::addColumn<int>("skip");
    QTest::addColumn<int>("caracter");
    // Ten bars; a caption longer than that shows at most its first ten.
    QTest::newRow("primera barra") << 0 << 0 << 1;
    QTest::newRow("ultima barra") << 9 << 0 << 10;
    QTest::newRow("desplazado uno, barra 0 muestra la n") << 0 << 1 << 10;
    QTest::newRow("desplazado uno, barra 1") << 1 << 1 << 1;
    QTest::newRow("desplazado tres") << 5 << 3 << 3;
}

void TestDistBar::posicionCaracter()
{
    QFETCH(int, barra);
    QFETCH(int, skip);
    QTEST(TDistractBar::PosicionCaracter(barra, skip, 10), "caracter");
}

void TestDistBar::procesos_data()
{
    QTest::addColumn<TDBAnimProcessType>("tipo");
    QTest::addColumn<int>("barras");
    QTest::addColumn<uint>("inicial");
    QTest::addColumn<Mascaras>("pasos");
    QTest::newRow("a la izquierda") << apToLeft << 3 << 0u << Mascaras{1, 2, 4, 1, 2, 4};
    // Wraps to n: one frame per cycle with no bar lit.
    QTest::newRow("a la derecha") << apToRight << 3 << 0u << Mascaras{4, 2, 1, 0, 4, 2, 1, 0};
    QTest::newRow("rebote") << apBounce << 3 << 0u << Mascaras{1, 2, 4, 2, 1, 2, 4, 2, 1};
    // The double process lights a pair from both ends that moves inward and back. Each end frame
    // shows twice: 9 is bars 0 and 3, 6 is bars 1 and 2.
    QTest::newRow("doble") << apDouble << 4 << 0u << Mascaras{9, 6, 6, 9, 9, 6};
    // With an odd count the pair meets on the middle bar: 5 is bars 0 and 2, 2 is bar 1.
    QTest::newRow("doble impar") << apDouble << 3 << 0u << Mascaras{5, 2, 5, 5};
    // The fill processes clear once on reset, then only set or clear one bar.
    QTest::newRow("llenar desde la izquierda")
        << apFillLeft << 3 << 0x5u << Mascaras{1, 3, 7, 6, 4, 0, 1};
    QTest::newRow("llenar desde la derecha")
        << apFillRight << 3 << 0x5u << Mascaras{4, 6, 7, 3, 1, 0, 4};
    // Reset clears the initial 0x2. The sequence fills from the left (1, 3, 7), empties from the
    // right (3, 1, 0), fills from the right (4, 6, 7), empties from the left (6, 4, 0), then
    // starts again.
    QTest::newRow("llenar con rebote")
        << apFillBounce << 3 << 0x2u << Mascaras{1, 3, 7, 3, 1, 0, 4, 6, 7, 6, 4, 0, 1};
    // The others clear on each step, whatever was lit.
    QTest::newRow("a la izquierda borra lo encendido") << apToLeft << 3 << 0x6u << Mascaras{1, 2};
}

void TestDistBar::procesos()
{
    QFETCH(TDBAnimProcessType, tipo);
    QFETCH(int, barras);
    QFETCH(uint, inicial);
    QFETCH(Mascaras, pasos);
    TDistractBar barra;
    barra.setBarCount(barras);
    barra.setEnableMask(inicial);
    // The process is built and driven directly, with no worker; each public Step() is observed
    // through the bar's mask.
    auto proceso = CrearProcesoAnimacion(tipo, barra);
    QVERIFY(proceso);
    // Initialize, then Reset, before the first Step, as the bar itself would call them.
    proceso->Initialize();
    proceso->Reset();
    Mascaras vistas;
    for (int i = 0; i < pasos.size(); ++i) {
        proceso->Step();
        vistas.append(barra.EnableMask());
    }
    QCOMPARE(vistas, pasos);
    // ClearBars must switch every bar off, whatever the process left lit.
    proceso->ClearBars();
    QCOMPARE(barra.EnableMask(), 0u);
}

void TestDistBar::procesoAleatorio_data()
{
    QTest::addColumn<int>("barras");
    QTest::newRow("una") << 1;
    QTest::newRow("diez") << 10;
    QTest::newRow("treinta y una") << 31;
    QTest::newRow("mas que bits") << 40;
}

void TestDistBar::procesoAleatorio()
{
    QFETCH(int, barras);
    TDistractBar barra;
    barra.setBarCount(barras);
    auto proceso = CrearProcesoAnimacion(apRandom, barra);
    proceso->Reset();
    // The mask holds 32 bits. For 32 bars or more the bound is 2^32, which needs quint64 because 1
    // << 32 overflows a 32-bit int.
    const quint64 limite = barras >= 32 ? (quint64{1} << 32) : (quint64{1} << barras);
    QSet<std::uint32_t> vistas;
    for (int i = 0; i < 200; ++i) {
        proceso->Step();
        QVERIFY(barra.EnableMask() < limite);
        vistas.insert(barra.EnableMask());
    }
    // The mask must vary. With one bar this needs both 0 and 1 to appear within 200 steps.
    QVERIFY(vistas.size() > 1);
}

void TestDistBar::setBarFueraDeRango()
{
    TDistractBar barra;
    barra.setBarCount(5);
    barra.SetBar(4, true);
    // Indices at or beyond the count, and negative ones, are ignored, so only bit 4 (0x10) is set.
    barra.SetBar(5, true);
    barra.SetBar(-1, true);
    QCOMPARE(barra.EnableMask(), 0x10u);
    QVERIFY(barra.IsBarOn(4));
    QVERIFY(!barra.IsBarOn(5));
    barra.setEnableMask(0xFFFFFFFFu);
    // Beyond the count a set bit shows nothing.
    QVERIFY(!barra.IsBarOn(5));
    barra.SetBar(4, false);
    // Clearing bar 4 leaves the bits above the count as they were.
    QCOMPARE(barra.EnableMask(), 0xFFFFFFEFu);
    barra.setBarCount(40);
    QVERIFY(barra.IsBarOn(31));
    // With 40 bars, bar 31 is the last one the 32-bit mask can hold; bar 32 is never on.
    QVERIFY(!barra.IsBarOn(32));
}

void TestDistBar::settersRechazan_data()
{
    QTest::addColumn<QString>("propiedad");
    QTest::addColumn<int>("valor");
    QTest::addColumn<QString>("mensaje");
    QTest::newRow("BarCount 0") << "BarCount" << 0 << "Invalid count";
    QTest::newRow("BarCount negativo") << "BarCount" << -3 << "Invalid count";
    QTest::newRow("BarSpacing negativo") << "BarSpacing" << -1 << "Invalid width";
    QTest::newRow("BarBorderWidth 0") << "BarBorderWidth" << 0 << "Invalid width";
    QTest::newRow("TextSkip negativo") << "TextSkip" << -1 << "Invalid value";
    QTest::newRow("AnimProcessSkip negativo") << "AnimProcessSkip" << -1 << "Invalid value";
    QTest::newRow("AnimTextSkip negativo") << "AnimTextSkip" << -1 << "Invalid value";
    QTest::newRow("Interval negativo") << "Interval" << -1 << "Invalid value";
}

void TestDistBar::settersRechazan()
{
    QFETCH(QString, propiedad);
    QFETCH(int, valor);
    QFETCH(QString, mensaje);
    TDistractBar barra;
    using Par = std::pair<std::function<int()>, std::function<void(int)>>;
    const QHash<QString, Par> propiedades{
        {"BarCount", {[&] { return barra.BarCount(); }, [&](int v) { barra.setBarCount(v); }}},
        {"BarSpacing",
         {[&] { return barra.BarSpacing(); }, [&](int v) { barra.setBarSpacing(v); }}},
        {"BarBorderWidth",
         {[&] { return barra.BarBorderWidth(); }, [&](int v) { barra.setBarBorderWidth(v); }}},
        {"TextSkip", {[&] { return barra.TextSkip(); }, [&](int v) { barra.setTextSkip(v); }}},
        {"AnimProcessSkip",
         {[&] { return barra.AnimProcessSkip(); }, [&](int v) { barra.setAnimProcessSkip(v); }}},
        {"AnimTextSkip",
         {[&] { return barra.AnimTextSkip(); }, [&](int v) { barra.setAnimTextSkip(v); }}},
        {"Interval", {[&] { return barra.Interval(); }, [&](int v) { barra.setInterval(v); }}},
    };
    // Each row's property name must be a key of the hash; value() on an unknown name gives an
    // empty pair.
    const auto& [leer, fijar] = propiedades.value(propiedad);
    // 2 is valid for every property listed, BarBorderWidth included, so this call never throws.
    fijar(2);
    try {
        fijar(valor);
        QFAIL("se aceptó un valor no válido");
    } catch (const EDistractBar& error) {
        QCOMPARE(error.message(), mensaje);
    }
    // A rejected setter leaves the property at its previous value.
    QCOMPARE(leer(), 2);
}

void TestDistBar::valoresIgualesNoReinician()
{
    TDistractBar barra;
    // Setting the same text animation again keeps the skip; a different one resets it to 0.
    barra.setTextAnim(taToLeft);
    barra.setTextSkip(3);
    barra.setTextAnim(taToLeft);
    QCOMPARE(barra.TextSkip(), 3);
    barra.setTextAnim(taBounce);
    QCOMPARE(barra.TextSkip(), 0);

    barra.setProcess(apToLeft);
    QVERIFY(arrancarDormida(barra));
    // The worker's tick lit bar 0, so these two manual ticks continue with 2 and 4.
    QCOMPARE(ticks(barra, 2), (Mascaras{2, 4}));
    barra.setProcess(apToLeft);
    // Setting the same process keeps its position, so the next tick lights bar 3 (8).
    QCOMPARE(ticks(barra, 1), (Mascaras{8}));
    barra.setProcess(apToRight);
    // A different process starts afresh; right-moving on ten bars first lights bar 9 (0x200).
    QCOMPARE(ticks(barra, 1), (Mascaras{0x200}));
}

void TestDistBar::sinProcesoMueveElTexto()
{
    TDistractBar barra;
    barra.setCaption(QStringLiteral("Hola"));
    barra.setTextAnim(taToLeft);
    // With no process set, the mask is never touched and stays 0xA through every tick.
    barra.setEnableMask(0xAu);
    QList<QThread*> hilos;
    connect(&barra, &TDistractBar::OnAnimate, this, [&](TDistractBar* emisor) {
        QCOMPARE(emisor, &barra);
        hilos.append(QThread::currentThread());
    });
    QVERIFY(arrancarDormida(barra));
    // The worker's single tick already moved the caption one place.
    QCOMPARE(barra.TextSkip(), 1);
    QCOMPARE(ticks(barra, 3), (Mascaras{0xA, 0xA, 0xA}));
    QCOMPARE(barra.TextSkip(), 4);
    // One announcement from the worker and three from the manual ticks. QTRY is used because
    // announcements may arrive through the event loop.
    QTRY_COMPARE(hilos.size(), 4);
    // The worker's tick too is announced on the GUI thread.
    for (QThread* hilo : hilos)
        QCOMPARE(hilo, qApp->thread());
}

void TestDistBar::saltoDeProceso()
{
    TDistractBar barra;
    barra.setProcess(apToLeft);
    // A process skip of 2 makes the process step on every third tick.
    barra.setAnimProcessSkip(2);
    barra.setAnimTextSkip(1);
    barra.setTextAnim(taToLeft);
    QVERIFY(arrancarDormida(barra));
    // The worker's tick was the first of three.
    QCOMPARE(barra.EnableMask(), 0u);
    QCOMPARE(barra.TextSkip(), 0);
    // Ticks 2 to 9: the process steps on ticks 3, 6 and 9, lighting 1, 2 and 4.
    QCOMPARE(ticks(barra, 8), (Mascaras{0, 1, 1, 1, 2, 2, 2, 4}));
    // The caption steps on every second tick: after nine, four steps.
    QCOMPARE(barra.TextSkip(), 4);
}

void TestDistBar::barCountReiniciaElProceso()
{
    TDistractBar barra;
    barra.setProcess(apToLeft);
    QVERIFY(arrancarDormida(barra));
    // The worker's tick lit bar 0; three more ticks reach bar 3.
    QCOMPARE(ticks(barra, 3), (Mascaras{2, 4, 8}));
    barra.setBarCount(5);
    // Changing the bar count restarts the process from bar 0.
    QCOMPARE(ticks(barra, 2), (Mascaras{1, 2}));
}

void TestDistBar::apagarDejaLasBarrasOscuras()
{
    TDistractBar barra;
    barra.setProcess(apFillLeft);
    QVERIFY(arrancarDormida(barra));
    ticks(barra, 3);
    // The worker's tick plus three more have filled bars 0 to 3.
    QCOMPARE(barra.EnableMask(), 0xFu);
    barra.setAnimated(false);
    // setAnimated(false) returns only after the worker has stopped, and it clears the mask.
    QVERIFY(!barra.Trabajando());
    QCOMPARE(barra.EnableMask(), 0u);
    // Not animated, a tick does nothing.
    barra.Tick();
    QCOMPARE(barra.EnableMask(), 0u);
    // Switched on again, the process starts from its beginning.
    QVERIFY(arrancarDormida(barra));
    QCOMPARE(barra.EnableMask(), 1u);
}

void TestDistBar::tickFallidoDetieneAlTrabajador()
{
    BarraConFallo barra;
    barra.setBackGroundColor(blanco);
    // No options, so no frame line is drawn and the sampled pixels show the bar colours
    // themselves.
    barra.setOptions({});
    barra.setProcess(apToLeft);
    // With interval 0 the worker ticks without pause and reaches the failing step at once.
    barra.setInterval(0);
    QSignalSpy anuncios(&barra, &TDistractBar::OnAnimate);
    // The worker reports the exception text as a warning. ignoreMessage makes that exact warning
    // expected rather than a failure.
    QTest::ignoreMessage(QtWarningMsg, "La barra de espera se ha detenido: paso roto");
    barra.setAnimated(true);
    QTRY_VERIFY_WITH_TIMEOUT(!barra.Trabajando(), 30000);
    // The worker stops, but the Animated property stays true.
    QVERIFY(barra.Animated());
    QCoreApplication::processEvents();
    // The failing tick is never announced.
    QCOMPARE(anuncios.count(), 0);
    // The failed tick still drew its frame, and left no update open.
    QCOMPARE(barra.EnableMask(), 4u);
    // Bar 2 spans x 31 to 42 (1 + 15 * 2 onward), so x 36 lies inside it.
    QCOMPARE(pintada(barra).pixelColor(36, 10), verdeClaro);
    // After the failure, the bar can still be changed and repainted.
    barra.SetBar(0, true);
    QCOMPARE(pintada(barra).pixelColor(6, 10), verdeClaro);
    QCOMPARE(barra.Imagen().pixelColor(6, 10), verdeClaro);

    // Off and on again, it moves once more.
    barra.setAnimated(false);
    // Restarting builds a new process. The shared counter is now 0, so its steps succeed and
    // announcements resume.
    barra.setAnimated(true);
    QVERIFY(anuncios.wait(30000));
    QVERIFY(barra.Trabajando());
    barra.setAnimated(false);
    QVERIFY(!barra.Trabajando());
}

void TestDistBar::pintura_data()
{
    QTest::addColumn<QSize>("tamano");
    QTest::addColumn<TDBOrientation>("orientacion");
    QTest::addColumn<int>("opciones");
    QTest::addColumn<uint>("mascara");
    QTest::addColumn<QList<QPoint>>("puntos");
    QTest::addColumn<QList<QColor>>("colores");
    // Every row uses border width 2 and a white background.
    const QSize horizontal(150, 20);
    // Ten bars of 12 pixels, 3 apart, after a margin of 1: bar i covers x from
    // 1 + 15 i to 12 + 15 i.
    QTest::newRow("con marco") << horizontal << boHorizontal << int(doDrawLine) << 1u
                               << QList<QPoint>{{0, 10},  {1, 10},  {6, 10}, {12, 10},
                                                {13, 10}, {21, 10}, {6, 0},  {6, 19}}
                               << QList<QColor>{blanco, negro,       verdeClaro, negro,
                                                blanco, verdeOscuro, negro,      negro};
    // Without a frame the lit colour reaches the bar's edges, rows 0 and 19 included; x 13 is the
    // white gap.
    QTest::newRow("sin marco") << horizontal << boHorizontal << 0 << 1u
                               << QList<QPoint>{{1, 10}, {12, 0}, {13, 10}, {16, 19}}
                               << QList<QColor>{verdeClaro, verdeClaro, blanco, verdeOscuro};
    // Border 2: the bar shrinks to x 1..10, y 0..17; shadows below (x 3..12)
    // and to the right (y 2..19).
    QTest::newRow("3d") << horizontal << boHorizontal << int(doBar3d) << 1u
                        << QList<QPoint>{{10, 17}, {11, 10}, {12, 1}, {1, 19}, {5, 19}, {12, 19}}
                        << QList<QColor>{verdeClaro, negro, blanco, blanco, negro, negro};
    // Mask 2 lights bar 1, which covers y 16 to 27; bar 0 at y 6 is unlit and y 13 is a gap.
    QTest::newRow("vertical") << QSize(20, 150) << boVertical << 0 << 2u
                              << QList<QPoint>{{10, 6}, {10, 13}, {10, 21}, {0, 27}}
                              << QList<QColor>{verdeOscuro, blanco, verdeClaro, verdeClaro};
    // Lit from orange to blue over the bars; 7321599 is that orange.
    QTest::newRow("encendidas en degradado")
        << horizontal << boHorizontal << int(doColorOnUseEnd) << 0x3FFu
        << QList<QPoint>{{6, 10}, {141, 10}} << QList<QColor>{QColor(230, 165, 125), azul};
    // Without doColorOnUseEnd, the end colour is ignored and every lit bar is orange.
    QTest::newRow("encendidas sin degradado")
        << horizontal << boHorizontal << 0 << 0x3FFu << QList<QPoint>{{6, 10}, {141, 10}}
        << QList<QColor>{naranja, naranja};
}

void TestDistBar::pintura()
{
    QFETCH(QSize, tamano);
    QFETCH(TDBOrientation, orientacion);
    QFETCH(int, opciones);
    QFETCH(uint, mascara);
    QFETCH(QList<QPoint>, puntos);
    QFETCH(QList<QColor>, colores);
    TDistractBar barra;
    barra.resize(tamano);
    barra.setOrientation(orientacion);
    barra.setOptions(TDBShowOptions::fromInt(opciones));
    barra.setBarBorderWidth(2);
    barra.setBackGroundColor(blanco);
    // Only the gradient rows replace the default lit colours with orange and blue.
    if (mascara == 0x3FFu) {
        barra.setBarColorOn(ColorDeNumero(7321599));
        barra.setBarColorOnEnd(ColorDeNumero(0xFF0000));
    }
    barra.setEnableMask(mascara);
    const QImage imagen = pintada(barra);
    // The grabbed widget and the bar's own Imagen() must both have the widget's size.
    QCOMPARE(imagen.size(), tamano);
    QCOMPARE(barra.Imagen().size(), tamano);
    for (int i = 0; i < puntos.size(); ++i) {
        const QPoint punto = puntos.at(i);
        // Reports the first mismatching point with both colours' names.
        if (imagen.pixelColor(punto) != colores.at(i))
            QFAIL(qPrintable(QStringLiteral("(%1, %2) es %3, no %4")
                                 .arg(punto.x())
                                 .arg(punto.y())
                                 .arg(imagen.pixelColor(punto).name(), colores.at(i).name())));
    }
}

void TestDistBar::caracteresEnSuBarra_data()
{
    QTest::addColumn<int>("skip");
    QTest::addColumn<QList<int>>("conTexto");
    QTest::newRow("desde la primera") << 0 << QList<int>{0, 1};
    QTest::newRow("desplazado tres") << 3 << QList<int>{3, 4};
    // Skip 9 puts 'H' on bar 9 and wraps 'E' onto bar 0.
    QTest::newRow("partido en los extremos") << 9 << QList<int>{0, 9};
}

void TestDistBar::caracteresEnSuBarra()
{
    QFETCH(int, skip);
    QFETCH(QList<int>, conTexto);
    TDistractBar barra;
    // A fixed font and pixel size keep the glyph sizes the same from run to run.
    QFont fuente(QStringLiteral("DejaVu Sans"));
    fuente.setPixelSize(12);
    fuente.setBold(true);
    barra.setFont(fuente);
    barra.setOptions(doDrawText);
    barra.setBackGroundColor(blanco);
    // Unlit bars are drawn white like the background, so only glyph pixels differ from white.
    barra.setBarColorOff(blanco);
    barra.setBarColorOffEnd(blanco);
    barra.setFontColor(negro);
    barra.setCaption(QStringLiteral("HE"));
    barra.setTextSkip(skip);
    const QImage imagen = pintada(barra);
    for (int i = 0; i < 10; ++i) {
        int marcados = 0;
        // Bar i covers x from 1 + 15 i to 12 + 15 i.
        for (int x = 1 + 15 * i; x < 13 + 15 * i; ++x)
            for (int y = 0; y < 20; ++y)
                marcados += imagen.pixelColor(x, y) != blanco;
        QCOMPARE(marcados > 0, conTexto.contains(i));
    }
}

void TestDistBar::destruirMientrasAnima_data()
{
    QTest::addColumn<int>("intervalo");
    QTest::addColumn<TDBAnimProcessType>("proceso");
    QTest::addColumn<bool>("esperarTick");
    QTest::addColumn<bool>("pintarEntretanto");
    QTest::newRow("recien encendida") << 0 << apBounce << false << false;
    QTest::newRow("en pleno dibujo") << 0 << apFillBounce << true << false;
    QTest::newRow("pintando a la vez") << 0 << apRandom << true << true;
    // A 50 ms interval means destruction usually finds the worker asleep.
    QTest::newRow("dormida") << 50 << apToLeft << true << false;
    // With no process, each frame only moves the caption.
    QTest::newRow("sin proceso") << 0 << apNone << true << true;
}

// The worker is awaited with no lock held, though its last frame needs them
// all: destroying the bar in the middle of a frame never hangs.
void TestDistBar::destruirMientrasAnima()
{
    QFETCH(int, intervalo);
    QFETCH(TDBAnimProcessType, proceso);
    QFETCH(bool, esperarTick);
    QFETCH(bool, pintarEntretanto);
    QWidget ventana;
    ventana.resize(300, 100);
    ventana.show();
    // Many rounds raise the chance that destruction lands in the middle of a frame.
    for (int i = 0; i < 150; ++i) {
        auto barra = std::make_unique<TDistractBar>(&ventana);
        barra->setCaption(QStringLiteral("Cargando los Datos , espere ..."));
        barra->setBarCount(28);
        barra->setBarSpacing(0);
        barra->setTextAnim(taBounce);
        barra->setOptions(doDrawText | doColorOnUseEnd | doColorOffUseEnd | doLineUseEnd |
                          doFontUseEnd | doDrawLine | doBar3d);
        barra->setProcess(proceso);
        barra->setInterval(intervalo);
        barra->show();
        QSignalSpy anuncios(barra.get(), &TDistractBar::OnAnimate);
        // A handler that reads the bar, as a caller's would.
        connect(barra.get(), &TDistractBar::OnAnimate, barra.get(),
                [](TDistractBar* emisor) { emisor->BarCount(); });
        barra->setAnimated(true);
        if (esperarTick)
            QVERIFY(anuncios.wait(30000));
        if (pintarEntretanto)
            barra->repaint();
        // Every tenth round also changes the bar count while the worker runs, which restarts the
        // process.
        if (i % 10 == 0)
            barra->setBarCount(10 + i % 20);
        // The bar is destroyed with the worker possibly mid-frame; passing means no hang and no
        // crash.
        barra.reset();
    }
}

void TestDistBar::encenderYApagarMuchasVeces()
{
    TDistractBar barra;
    barra.setProcess(apDouble);
    barra.setInterval(0);
    // Rapid toggling with interval 0. On odd rounds, queued announcements are delivered before the
    // stop.
    for (int i = 0; i < 200; ++i) {
        barra.setAnimated(true);
        if (i % 2)
            QCoreApplication::processEvents();
        barra.setAnimated(false);
        // After each stop the worker is gone and the mask is cleared.
        QVERIFY(!barra.Trabajando());
        QCOMPARE(barra.EnableMask(), 0u);
    }
}

// QTEST_MAIN builds the application object and runs every private slot in declaration order.
QTEST_MAIN(TestDistBar)
#include "tst_distbar.moc"
