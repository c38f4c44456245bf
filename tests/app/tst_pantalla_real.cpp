// The real executable on a real X display with a window manager, driven with
// real keys and clicks while its modal dialogs run their own event loops: what
// a test that calls slots cannot see (a dialog that blocks the window behind
// it, a field that drops typed characters).

#include "EntornoArranque.h"
#include "ProgramaEnProceso.h"

#include <GuionUsuario.h>
#include <ModuloDatosInformes.h>
#include <PantallaX.h>
#include <Pilas.h>
#include <QAbstractButton>
#include <QCalendarWidget>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>
#include <cstdio>
#include <data/ModuloDatos.h>
#include <db/StatementHelpers.h>
#include <db/Transaction.h>
#include <documents/EntradaDocumentos.h>
#include <documents/MantenimientoHistorico.h>
#include <documents/SeleccionCarpetas.h>
#include <kvBoton.h>
#include <kvDBDateTimePicker.h>
#include <kvDBGrid.h>
#include <mainwindow/Principal.h>
#include <memory>
#include <startup/AplicacionLegajario.h>
#include <startup/ModuloSesion.h>
#include <startup/ValoresSesion.h>

using prueba::Entorno;
using prueba::GuionUsuario;
using prueba::PantallaX;
using prueba::ProgramaEnProceso;

namespace {

// Guards against a program that waits for ever, not measures of speed.
constexpr int kGuarda = 60000;

// The program started on the display; killed if a failed check left it running.
class Programa
{
public:
    Programa(const PantallaX& pantalla, const QStringList& argumentos)
    {
        proceso_.setProcessEnvironment(pantalla.entorno());
        proceso_.start(QStringLiteral(LEGAJARIO_EXECUTABLE), argumentos);
    }
    ~Programa()
    {
        if (proceso_.state() != QProcess::NotRunning) {
            proceso_.kill();
            proceso_.waitForFinished();
        }
    }
    qint64 pid() const { return proceso_.processId(); }
    // On a program that outlives the guard, its threads' stacks go to the log
    // before the destructor kills it: what it waited for is the finding.
    bool termina()
    {
        if (proceso_.waitForFinished(kGuarda))
            return true;
        qInfo("the program still runs; its stacks:\n%s\nits standard error so far:\n%s",
              qPrintable(prueba::PilasDelProceso(pid())), qPrintable(errores()));
        return false;
    }
    int codigo() const { return proceso_.exitCode(); }
    QString errores() { return QString::fromLocal8Bit(proceso_.readAllStandardError()); }

private:
    QProcess proceso_;
};

// The first visible top-level window of that class, or none.
template <typename Ventana> QPointer<Ventana> VentanaVisible()
{
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (auto* v = qobject_cast<Ventana*>(w); v && v->isVisible())
            return v;
    }
    return nullptr;
}

// The button of a message box that reads `texto` (its mnemonic left out).
QPointer<QAbstractButton> BotonDe(QWidget* ventana, const QString& texto)
{
    if (!ventana)
        return nullptr;
    for (QAbstractButton* b : ventana->findChildren<QAbstractButton*>()) {
        if (b->isVisible() && b->text().remove(QLatin1Char('&')) == texto)
            return b;
    }
    return nullptr;
}

QStringList TextosDeBotones(QWidget* ventana)
{
    QStringList textos;
    for (QAbstractButton* b : ventana->findChildren<QAbstractButton*>()) {
        if (b->isVisible())
            textos << b->text().remove(QLatin1Char('&'));
    }
    textos.sort();
    return textos;
}

} // namespace

class TestPantallaReal : public QObject
{
    Q_OBJECT

public:
    explicit TestPantallaReal(const PantallaX& pantalla) : pantalla_(pantalla) {}

private Q_SLOTS:
    void initTestCase() { prueba::PrepararProceso(); }
    void init();
    void cleanup();

    void ventanaPrincipalSeCierraDesdeElGestor();
    void errorDeArranqueYVentanaPrincipal_data();
    void errorDeArranqueYVentanaPrincipal();
    void fechaDeTrabajo_data();
    void fechaDeTrabajo();
    void fechaDelDocumentoArchivada_data();
    void fechaDelDocumentoArchivada();
    void selectorConTeclado_data();
    void selectorConTeclado();
    void excelDeLaLista();

private:
    QString captura(const char* nombre) const;
    QString raiz() const { return entorno_->carpeta.ruta(QStringLiteral("archivo")); }
    QStringList argumentosDeAlta(const QString& origen) const;
    // Clicks into the picker's text, selects it all and types over it.
    static void TeclearFecha(GuionUsuario& u, const QPointer<TkvDBDateTimePicker>& fecha,
                             const QString& texto);
    // Confirms the entry sheet in front: its button, the question, and a yes
    // to the copier's question about the missing archive folder.
    static void ConfirmarFicha(GuionUsuario& u, QStringList& botonesCopiador);
    QList<QVariantList> documentos(const QString& columnas) const;
    // Starts a filing of origin `origen` in the test process with the user's
    // script driving its windows; the start-up's first show runs the filing,
    // its dialogs each in their exec().
    void archivar(const QString& origen, std::function<void(GuionUsuario&)> guion);

    const PantallaX& pantalla_;
    std::unique_ptr<Entorno> entorno_;
    QString fichero_;
};

// One type with one folder line: the first-run wizard stays away.
void TestPantallaReal::init()
{
    entorno_ = std::make_unique<Entorno>();
    const QString raiz = entorno_->carpeta.ruta(QStringLiteral("archivo"));
    QDir().mkpath(raiz);
    auto modulo = prueba::Conectar(entorno_->modulo);
    prueba::TipoVentas(*modulo, raiz);
    db::execute(*modulo, QStringLiteral("INSERT INTO LINEASTIPODOCUMENTOS (IDLINEASTIPODOCUMENTOS, "
                                        "ID_TIPOSDOCUMENTOS, CARPETACONTENEDORA) VALUES (13, 1, "
                                        "'ALBARANES')"));
    // Sales invoices file into FACTURAS/2024 without a question.
    db::execute(*modulo,
                QStringLiteral("INSERT INTO PREFERENCIAS (IDPREFERENCIAS, ID_EMPRESAADMINISTRADOR, "
                               "PROGRAMA_ORIGEN, VFA_ID_TIPOSDOCUMENTOS, VFA_NOMBRE, "
                               "VFA_CARPETACONTENEDORA, VFA_SUBCARPETA, "
                               "VFA_ID_LINEASTIPODOCUMENTOS) VALUES (1, 1, 'O', 1, 'VENTAS', "
                               "'FACTURAS', '2024', 12)"));
    modulo->transaction().commit();
    fichero_ = entorno_->carpeta.ruta(QStringLiteral("entrada/factura.pdf"));
    QDir().mkpath(QFileInfo(fichero_).absolutePath());
    QFile f(fichero_);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("%PDF-1.4\n% factura\n%%EOF\n");
}

QStringList TestPantallaReal::argumentosDeAlta(const QString& origen) const
{
    return entorno_->argumentos({{10, QStringLiteral("2")},
                                 {11, QStringLiteral("101")},
                                 {12, origen},
                                 {13, fichero_},
                                 {14, QStringLiteral("0")}});
}

void TestPantallaReal::archivar(const QString& origen, std::function<void(GuionUsuario&)> guion)
{
    ProgramaEnProceso programa(argumentosDeAlta(origen));
    QVERIFY2(!programa.principal->FalloArranque(), qPrintable(programa.principal->ErrorArranque()));
    GuionUsuario usuario(pantalla_);
    usuario.iniciar(std::move(guion));
    programa.principal->show();
    QVERIFY2(usuario.esperar(), "the user's script is still running");
    QVERIFY2(usuario.fallo().isEmpty(), qPrintable(usuario.fallo()));
}

QList<QVariantList> TestPantallaReal::documentos(const QString& columnas) const
{
    auto modulo = prueba::Conectar(entorno_->modulo);
    return db::rows(*modulo, QStringLiteral("SELECT %1 FROM DOCUMENTOS").arg(columnas));
}

void TestPantallaReal::TeclearFecha(GuionUsuario& u, const QPointer<TkvDBDateTimePicker>& fecha,
                                    const QString& texto)
{
    const QPoint punto = u.enVentanas([fecha] {
        return fecha ? fecha->mapToGlobal(QPoint(fecha->width() / 4, fecha->height() / 2))
                     : QPoint(-1, -1);
    });
    u.comprobar(punto.x() >= 0, QStringLiteral("no date picker"));
    u.clicEn(punto);
    u.esperarQue([fecha] { return fecha && fecha->hasFocus(); }, QStringLiteral("picker focused"));
    u.teclas({QStringLiteral("ctrl+a")});
    u.teclear(texto);
}

void TestPantallaReal::ConfirmarFicha(GuionUsuario& u, QStringList& botonesCopiador)
{
    QPointer<TFormEntradaDocumentos> ficha =
        u.enVentanas([] { return VentanaVisible<TFormEntradaDocumentos>(); });
    u.clic(u.enVentanas([ficha] { return QPointer<QWidget>(ficha->kvBotonConfirmar); }));
    // The question "¿ Deseas Confirmar el Documento ?", then the copier's.
    QPointer<QAbstractButton> aceptar;
    u.esperarQue(
        [&] {
            QWidget* modal = QApplication::activeModalWidget();
            aceptar = modal && modal != ficha ? BotonDe(modal, QStringLiteral("Aceptar")) : nullptr;
            return aceptar != nullptr;
        },
        QStringLiteral("the confirmation question"));
    u.clic(QPointer<QWidget>(aceptar.data()));
    QPointer<QMessageBox> pregunta;
    u.esperarQue(
        [&] {
            pregunta = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            return pregunta && pregunta->text().contains(QStringLiteral("Quiere crear"));
        },
        QStringLiteral("the copier's question"));
    const QString titulo = u.pantalla().nombre(u.enFrente(pregunta.data()));
    u.pantalla().capturarEn(QStringLiteral("copiador"));
    botonesCopiador = u.enVentanas([pregunta] { return TextosDeBotones(pregunta); });
    botonesCopiador.prepend(titulo);
    u.clic(u.enVentanas(
        [pregunta] { return QPointer<QWidget>(BotonDe(pregunta, QStringLiteral("Sí"))); }));
    u.esperarQue([] { return !VentanaVisible<TFormEntradaDocumentos>(); },
                 QStringLiteral("the entry sheet closed"));
}

void TestPantallaReal::cleanup()
{
    // What the screen showed when a check failed, for whoever reads the log.
    if (QTest::currentTestFailed())
        qInfo("screen: %s", qPrintable(captura("fallo")));
    entorno_.reset();
}

QString TestPantallaReal::captura(const char* nombre) const
{
    return pantalla_.capturarEn(QStringLiteral("%1-%2").arg(
        QLatin1String(QTest::currentTestFunction()), QLatin1String(nombre)));
}

// The main window comes up in front at its size and the window manager's
// close ends the program normally.
void TestPantallaReal::ventanaPrincipalSeCierraDesdeElGestor()
{
    Programa programa(pantalla_, entorno_->argumentos());
    const QString ventana = pantalla_.esperarVentana(programa.pid(), QString(), kGuarda);
    QVERIFY2(!ventana.isEmpty(), qPrintable(programa.errores()));
    QCOMPARE(pantalla_.esperarActiva(QStringLiteral("Usuario:"), kGuarda), ventana);
    QVERIFY(!captura("principal").isEmpty());
    QCOMPARE(pantalla_.geometria(ventana).size(), QSize(1300, 900));

    pantalla_.activar(ventana);
    pantalla_.teclas({QStringLiteral("alt+F4")});
    const bool termino = programa.termina();
    if (!termino) {
        // Before the program is killed: cleanup's screenshot comes after it.
        qInfo("screen while it still ran: %s; its window %s; the active window %s",
              qPrintable(captura("sin-terminar")),
              pantalla_.visible(ventana) ? "still shown" : "gone",
              qPrintable(pantalla_.ventanaActiva() == ventana ? QStringLiteral("is it")
                                                              : pantalla_.ventanaActiva()));
        // Whether the program could still close: a second close that ends it
        // says the first one never reached it.
        pantalla_.activar(ventana);
        pantalla_.teclas({QStringLiteral("alt+F4")});
        qInfo("a second Alt+F4 %s", programa.termina() ? "ended it" : "did not end it either");
    }
    QVERIFY2(termino, "the program did not end on the window manager's close");
    QCOMPARE(programa.codigo(), 0);
}

void TestPantallaReal::errorDeArranqueYVentanaPrincipal_data()
{
    QTest::addColumn<QString>("modo"); // argument 10
    // The account view needs the module database: it says so, over the main
    // window, as any window opened without it does.
    QTest::addColumn<bool>("avisoDeLaVista");
    QTest::newRow("mode 1, automatic") << "1" << true;
    QTest::newRow("mode 3, automatic") << "3" << false;
}

// Automatic mode that files nothing, on a module database that does not
// exist: the start-up's error in its window, then the main window, as on any
// start that is not an unattended filing.
void TestPantallaReal::errorDeArranqueYVentanaPrincipal()
{
    QFETCH(QString, modo);
    QFETCH(bool, avisoDeLaVista);
    const QString falta = entorno_->carpeta.ruta(QStringLiteral("no-existe.fdb"));
    Programa programa(pantalla_,
                      entorno_->argumentos(
                          {{3, prueba::Conexion(falta)}, {10, modo}, {14, QStringLiteral("1")}}));
    const QString error = pantalla_.esperarVentana(programa.pid(), QString(), kGuarda);
    QVERIFY2(!error.isEmpty(), qPrintable(programa.errores()));
    QCOMPARE(pantalla_.esperarActiva(QStringLiteral("^Legajario$"), kGuarda), error);
    QVERIFY(!captura(qPrintable(QStringLiteral("error-modo-") + modo)).isEmpty());
    pantalla_.teclas({QStringLiteral("Return")});

    const QString ventana =
        pantalla_.esperarVentana(programa.pid(), QStringLiteral("Usuario:"), kGuarda);
    QVERIFY2(!ventana.isEmpty(), qPrintable(programa.errores()));
    QVERIFY(!pantalla_.visible(error));
    // Each notice over the main window is read and accepted, as a user does.
    int avisos = 0;
    for (QString aviso; avisos < 5; ++avisos) {
        aviso = pantalla_.esperarVentana(programa.pid(), QStringLiteral("^(Legajario|Aviso)$"),
                                         avisos == 0 && avisoDeLaVista ? kGuarda : 3000);
        if (aviso.isEmpty())
            break;
        pantalla_.activar(aviso);
        QCOMPARE(pantalla_.esperarActiva(QStringLiteral("^(Legajario|Aviso)$"), kGuarda), aviso);
        QVERIFY(!captura(qPrintable(QStringLiteral("aviso-%1-modo-%2").arg(avisos).arg(modo)))
                     .isEmpty());
        pantalla_.teclas({QStringLiteral("Return")});
        QVERIFY(QTest::qWaitFor([&] { return !pantalla_.visible(aviso); }, kGuarda));
    }
    QCOMPARE(avisos > 0, avisoDeLaVista);
    QVERIFY(!captura(qPrintable(QStringLiteral("principal-modo-") + modo)).isEmpty());
    const QString errores = programa.errores();
    QVERIFY2(!errores.contains(QStringLiteral("no-existe.fdb")), qPrintable(errores));
    pantalla_.activar(ventana);
    pantalla_.teclas({QStringLiteral("alt+F4")});
    QVERIFY2(programa.termina(), "the program did not end on the window manager's close");
    QCOMPARE(programa.codigo(), 0);
}

void TestPantallaReal::fechaDeTrabajo_data()
{
    QTest::addColumn<QString>("texto");
    QTest::addColumn<QDate>("esperada"); // null: refused

    const QDate diez(2026, 12, 10);
    QTest::newRow("barras") << "10/12/2026" << diez;
    QTest::newRow("guiones") << "10-12-2026" << diez;
    QTest::newRow("seis cifras") << "101226" << diez;
    QTest::newRow("año corto") << "10/12/26" << diez;
    QTest::newRow("49 es 2049") << "01/01/49" << QDate(2049, 1, 1);
    QTest::newRow("50 es 1950") << "01/01/50" << QDate(1950, 1, 1);
    QTest::newRow("sábado") << "19/12/2026" << QDate(2026, 12, 19);
    QTest::newRow("imposible") << "31/02/2026" << QDate();
}

// Typed over the work date and Enter: the picker holds the date and the box
// above shows its weekday; an impossible date is refused with a message and
// the date stays.
void TestPantallaReal::fechaDeTrabajo()
{
    QFETCH(QString, texto);
    QFETCH(QDate, esperada);
    ProgramaEnProceso programa(entorno_->argumentos());
    TFormPrincipalLegajario& principal = *programa.principal;
    QVERIFY2(!principal.FalloArranque(), qPrintable(principal.ErrorArranque()));
    principal.show();
    QVERIFY(QTest::qWaitForWindowActive(&principal));
    QPointer<TkvDBDateTimePicker> fecha = principal.kvDBDateTimePickerFechaTrabajo;
    const QDate antes = fecha->date();

    QString mensaje, tituloMensaje;
    GuionUsuario usuario(pantalla_);
    usuario.iniciar([&](GuionUsuario& u) {
        TeclearFecha(u, fecha, texto);
        u.teclas({QStringLiteral("Return")});
        if (esperada.isValid()) {
            u.esperarQue([&] { return fecha->date() == esperada; }, QStringLiteral("the date"));
            return;
        }
        QPointer<QMessageBox> aviso;
        u.esperarQue(
            [&] {
                aviso = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
                return aviso != nullptr;
            },
            QStringLiteral("the refusal"));
        tituloMensaje = u.pantalla().nombre(u.enFrente(aviso.data()));
        mensaje = u.enVentanas([aviso] { return aviso->text(); });
        u.pantalla().capturarEn(QStringLiteral("rechazo"));
        u.teclas({QStringLiteral("Return")});
        u.esperarQue([] { return !QApplication::activeModalWidget(); },
                     QStringLiteral("the message closed"));
        // The calendar drop-down, in Spanish, still on the date kept.
        u.teclas({QStringLiteral("F3")});
        u.esperarQue([fecha] { return fecha->calendarWidget()->isVisible(); },
                     QStringLiteral("the calendar"));
        u.pantalla().capturarEn(QStringLiteral("calendario"));
        u.teclas({QStringLiteral("Escape")});
        u.esperarQue([fecha] { return !fecha->calendarWidget()->isVisible(); },
                     QStringLiteral("the calendar closed"));
    });
    QVERIFY2(usuario.esperar(), "the user's script is still running");
    QVERIFY2(usuario.fallo().isEmpty(), qPrintable(usuario.fallo()));
    QVERIFY(!captura("fecha").isEmpty());

    const QDate queda = esperada.isValid() ? esperada : antes;
    QCOMPARE(fecha->date(), queda);
    QCOMPARE(principal.PanelDiaSemana->text(), TFormPrincipalLegajario::NombreDiaSemana(queda));
    if (!esperada.isValid()) {
        QVERIFY2(mensaje.contains(texto), qPrintable(mensaje));
        QCOMPARE(tituloMensaje, QStringLiteral("Legajario"));
    }
}

void TestPantallaReal::fechaDelDocumentoArchivada_data()
{
    QTest::addColumn<QString>("texto");
    QTest::addColumn<bool>("conTabulador"); // else the confirm button straight away
    QTest::addColumn<QDate>("esperada");

    QTest::newRow("barras, Tab") << "10/12/2026" << true << QDate(2026, 12, 10);
    QTest::newRow("año corto, sin salir") << "10/12/26" << false << QDate(2026, 12, 10);
    QTest::newRow("50 es 1950") << "15/03/50" << true << QDate(1950, 3, 15);
    QTest::newRow("14 es 2014") << "150314" << false << QDate(2014, 3, 15);
}

// Start mode 2 with a default folder: the entry sheet comes up, the date is
// typed into "Fecha Documento", the sheet is confirmed and the copier asks
// whether to create the archive folder, in Spanish under the program's title.
void TestPantallaReal::fechaDelDocumentoArchivada()
{
    QFETCH(QString, texto);
    QFETCH(bool, conTabulador);
    QFETCH(QDate, esperada);
    QStringList copiador;
    archivar(QStringLiteral("FV"), [&](GuionUsuario& u) {
        QPointer<TFormEntradaDocumentos> ficha;
        u.esperarQue(
            [&] {
                ficha = VentanaVisible<TFormEntradaDocumentos>();
                return ficha && ficha->isActiveWindow();
            },
            QStringLiteral("the entry sheet"));
        TeclearFecha(u, u.enVentanas([ficha] {
            return QPointer<TkvDBDateTimePicker>(ficha->kvDBDateTimePickerFecha);
        }),
                     texto);
        if (conTabulador)
            u.teclas({QStringLiteral("Tab")});
        u.pantalla().capturarEn(QStringLiteral("ficha"));
        ConfirmarFicha(u, copiador);
    });
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(copiador, (QStringList{"Legajario", "No", "Sí"}));
    const QList<QVariantList> filas = documentos(QStringLiteral("FECHA_DOCUMENTO"));
    QCOMPARE(filas.size(), 1);
    QCOMPARE(filas[0][0].toDate(), esperada);
}

void TestPantallaReal::selectorConTeclado_data()
{
    QTest::addColumn<QString>("cierre"); // the key after the arrows

    QTest::newRow("arrow and Enter") << "Return";
    QTest::newRow("arrow and Esc") << "Escape";
}

// No default folder: the chooser comes up with the node added last selected
// by itself; arrows up to ALBARANES pick it, and Enter or Esc file the
// document into that line.
void TestPantallaReal::selectorConTeclado()
{
    QFETCH(QString, cierre);
    QStringList copiador;
    archivar(QStringLiteral("PO"), [&](GuionUsuario& u) {
        QPointer<TFormSeleccionCarpetas> selector;
        u.esperarQue(
            [&] {
                selector = VentanaVisible<TFormSeleccionCarpetas>();
                return selector && selector->isActiveWindow() &&
                       selector->HTMLTreeListBalance->hasFocus();
            },
            QStringLiteral("the folder chooser"));
        // Up, one node at a time, from the node added last to ALBARANES.
        const auto picado = [&] {
            const QTreeWidgetItem* item = selector->HTMLTreeListBalance->currentItem();
            return item ? item->text(0) : QString();
        };
        for (int vez = 0; vez < 10 && u.enVentanas(picado) != QLatin1String("ALBARANES"); ++vez) {
            const QString antes = u.enVentanas(picado);
            u.teclas({QStringLiteral("Up")});
            u.esperarQue([&] { return picado() != antes; }, QStringLiteral("a move up"));
        }
        u.comprobar(u.enVentanas(picado) == QLatin1String("ALBARANES"),
                    QStringLiteral("ALBARANES picked"));
        u.pantalla().capturarEn(QStringLiteral("selector"));
        u.teclas({cierre});
        u.esperarQue([] { return VentanaVisible<TFormEntradaDocumentos>() != nullptr; },
                     QStringLiteral("the entry sheet"));
        ConfirmarFicha(u, copiador);
    });
    if (QTest::currentTestFailed())
        return;
    const QList<QVariantList> filas = documentos(QStringLiteral("ID_LINEATIPODOCUMENTO"));
    QCOMPARE(filas.size(), 1);
    QCOMPARE(filas[0][0].toInt(), 13);
}

// The history window's list to Excel: the save dialog takes a typed name,
// the file is written, and its headings are the list grid's titles.
void TestPantallaReal::excelDeLaLista()
{
    const QString ruta = entorno_->carpeta.ruta(QStringLiteral("historico.xls"));
    QStringList titulos;
    {
        ProgramaEnProceso programa(entorno_->argumentos());
        TFormPrincipalLegajario& principal = *programa.principal;
        QVERIFY2(!principal.FalloArranque(), qPrintable(principal.ErrorArranque()));
        principal.show();
        QVERIFY(QTest::qWaitForWindowActive(&principal));
        GuionUsuario usuario(pantalla_);
        usuario.iniciar([&](GuionUsuario& u) {
            QPointer<QWidget> ficha = u.enVentanas([&] {
                for (QToolButton* b : principal.PanelMenuBotones->findChildren<QToolButton*>()) {
                    if (b->text() == QLatin1String("Ficha  Documento"))
                        return QPointer<QWidget>(b);
                }
                return QPointer<QWidget>();
            });
            u.clic(ficha);
            QPointer<QWidget> excel;
            u.esperarQue(
                [&] {
                    TFormMantenimientoHistorico* h = principal.FormMantenimientoHistorico;
                    excel = h && h->isVisible() ? h->BotonesNavegador[TFormMantenimiento::NavExcel]
                                                : nullptr;
                    return excel && excel->isEnabled();
                },
                QStringLiteral("the history window's Excel button"));
            titulos = u.enVentanas([&] {
                QStringList t;
                for (const QString& linea :
                     principal.FormMantenimientoHistorico->kvDBGridLista->Selected())
                    t << linea.section(QLatin1Char('\t'), 2, 2);
                return t;
            });
            u.clic(excel);
            u.esperarQue(
                [] { return qobject_cast<QFileDialog*>(QApplication::activeModalWidget()); },
                QStringLiteral("the save dialog"));
            u.pantalla().capturarEn(QStringLiteral("guardar"));
            u.teclear(ruta);
            u.teclas({QStringLiteral("Return")});
            u.esperarQue(
                [&] { return QFileInfo::exists(ruta) && !QApplication::activeModalWidget(); },
                QStringLiteral("the workbook written"));
        });
        QVERIFY2(usuario.esperar(), "the user's script is still running");
        QVERIFY2(usuario.fallo().isEmpty(), qPrintable(usuario.fallo()));
    }
    QProcess xlrd;
    xlrd.start(
        QStringLiteral("/usr/bin/python3"),
        {QStringLiteral("-c"),
         QStringLiteral("import sys, xlrd\nh = xlrd.open_workbook(sys.argv[1]).sheet_by_index(0)\n"
                        "print('\\t'.join(h.row_values(0)))"),
         ruta});
    QVERIFY(xlrd.waitForFinished(kGuarda));
    QCOMPARE(xlrd.exitCode(), 0);
    const QString cabecera = QString::fromUtf8(xlrd.readAllStandardOutput()).trimmed();
    QVERIFY(!titulos.isEmpty());
    QCOMPARE(cabecera.split(QLatin1Char('\t')), titulos);
}

// The display comes first: the suite's own windows are on it too.
int main(int argc, char** argv)
{
    return prueba::CorrerEnPantalla<TAplicacionLegajario, TestPantallaReal>(argc, argv);
}

#include "tst_pantalla_real.moc"
