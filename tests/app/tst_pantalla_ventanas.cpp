// The program's own windows on a 1366x768 screen under a window manager,
// driven with real keys, each dialog in its own exec(): dates typed into the
// filter builder, Enter in the folder dialog's last key, the account view
// after its load, and windows that come up whole on the screen, title bar
// included.

// Before the filter fixtures: its helpers mean the session values, not the
// fixtures' session.
#include <ArchivoPrueba.h>

#include "AyudasPantalla.h"
#include "EntornoFiltros.h"
#include <GuionUsuario.h>
#include <PantallaX.h>
#include <PresentadorPrueba.h>
#include <QApplication>
#include <QDeadlineTimer>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QToolButton>
#include <QTreeWidget>
#include <documents/DatosDeCuentas.h>
#include <documents/EntradaDocumentos.h>
#include <kvDBDateTimePicker.h>
#include <maintenance/CrearCarpetas.h>
#include <maintenance/DialogoFiltrar.h>
#include <memory>
#include <report/Designer.h>
#include <report/Preview.h>
#include <startup/AplicacionLegajario.h>

using prueba::Dentro;
using prueba::GuionUsuario;
using prueba::PantallaX;
using Tipo = TPresentadorPrueba::Tipo;

namespace {

// The only screen size this suite runs on: main makes the display this size, and initTestCase
// stops the suite if the primary screen reports any other size.
const QSize kPantalla(1366, 768);

// A null widget reads as "(nada)", so a failure message about the focus still says something when
// no widget has it.
QString NombreDe(const QWidget* w)
{
    return w ? w->objectName() : QStringLiteral("(nada)");
}

// The name of the widget holding the keys. It reads application state, so the scripts in this file
// call it through u.enVentanas.
QString NombreDelFoco()
{
    return NombreDe(QApplication::focusWidget());
}

// Clicks into the box and waits until it has the keys.
void Enfocar(GuionUsuario& u, const QPointer<QWidget>& caja)
{
    // The click is sent only once the box shows on the active window, so it lands where keys will
    // follow. A box that has been destroyed keeps this wait false.
    u.esperarQue([caja] { return caja && caja->isVisible() && caja->window()->isActiveWindow(); },
                 QStringLiteral("the box on the active window"));
    u.clic(caja);
    // The message is built when this call is made, right after the click. So a timeout reports the
    // widget that held the focus at that moment, not at the end of the wait.
    u.esperarQue([caja] { return caja && caja->hasFocus(); },
                 QStringLiteral("the box focused: ") +
                     u.enVentanas([] { return NombreDelFoco(); }));
}

// The texts the program told the user so far.
QStringList Mensajes(const TPresentadorPrueba& presentador)
{
    // Keeps only the Mensaje entries' texts, in the order presentador.De gives them. The filter
    // test compares this whole list, so an extra message fails a case.
    QStringList textos;
    for (const auto& l : presentador.De(Tipo::Mensaje))
        textos << l.texto;
    return textos;
}

// One type with one container: the folder dialog edits its lines.
void TipoConContenedora(db::Database& base)
{
    db::TransactionUnit u(base);
    db::execute(base, QStringLiteral("INSERT INTO TIPOSDOCUMENTOS (IDTIPOSDOCUMENTOS, CODIGO, "
                                     "NOMBRE, RUTACARPETACOMPARTIDA) VALUES (1, '0001', "
                                     "'VENTAS', '/tmp')"));
    db::execute(base, QStringLiteral("INSERT INTO LINEASTIPODOCUMENTOS (IDLINEASTIPODOCUMENTOS, "
                                     "ID_TIPOSDOCUMENTOS, CARPETACONTENEDORA) VALUES (12, 1, "
                                     "'FACTURAS')"));
    u.commit();
}

int Contenedoras(db::Database& base, const QString& nombre)
{
    // Counts the lines whose container is the name given, bound as :N. The folder test expects 1
    // for "NUEVA" after Enter saves and 0 after a cancel.
    return db::value(base,
                     QStringLiteral("SELECT COUNT(*) FROM LINEASTIPODOCUMENTOS WHERE "
                                    "CARPETACONTENEDORA = :N"),
                     {{QStringLiteral("N"), nombre}})
        .toInt();
}

QString Rectangulo(const QRect& r)
{
    // Formats a rectangle as width x height + x + y; for example, a 1366x740 rect at (0, 28) reads
    // "1366x740+0+28".
    return QStringLiteral("%1x%2+%3+%4").arg(r.width()).arg(r.height()).arg(r.x()).arg(r.y());
}

} // namespace

// Each case builds its own fixtures, then drives a window with real keys and clicks through a
// GuionUsuario on pantalla_. Values read during the script are checked only after the window has
// gone.
class TestPantallaVentanas : public QObject
{
    Q_OBJECT

public:
    // The display is held by reference, so it must outlive this object.
    explicit TestPantallaVentanas(const PantallaX& pantalla) : pantalla_(pantalla) {}

private Q_SLOTS:
    void initTestCase();
    void cleanup();

    void fechasTecleadasEnElFiltro_data();
    void fechasTecleadasEnElFiltro();
    void enterEnLaUltimaClave_data();
    void enterEnLaUltimaClave();
    void ventanaEnteraEnLaPantalla_data();
    void ventanaEnteraEnLaPantalla();
    void cuentasConTodoPlegado();

private:
    QString captura(const QString& nombre) const;
    // Runs the script while the dialog runs in its exec(); a failed check
    // closes it.
    void conDialogo(QDialog& dialogo, std::function<void(GuionUsuario&)> guion);

    const PantallaX& pantalla_;
};

void TestPantallaVentanas::initTestCase()
{
    prueba::PrepararProceso();
    // Every check on frames and available areas measures against this size, so a display of
    // another size stops the whole suite here.
    QCOMPARE(QGuiApplication::primaryScreen()->size(), kPantalla);
}

void TestPantallaVentanas::cleanup()
{
    // A screenshot is taken only for a failed case, and its path is printed.
    if (QTest::currentTestFailed())
        qInfo("screen: %s", qPrintable(captura(QStringLiteral("fallo"))));
}

QString TestPantallaVentanas::captura(const QString& nombre) const
{
    return pantalla_.capturarEn(prueba::NombreCaptura(nombre));
}

// The script starts before exec() because exec() blocks until the dialog closes. The script must
// therefore end by closing or hiding the dialog, or exec() never returns. After exec() returns,
// esperar reports whether the script itself finished.
void TestPantallaVentanas::conDialogo(QDialog& dialogo, std::function<void(GuionUsuario&)> guion)
{
    GuionUsuario usuario(pantalla_);
    usuario.iniciar(std::move(guion));
    dialogo.exec();
    QVERIFY2(usuario.esperar(), "the user's script is still running");
    QVERIFY2(usuario.fallo().isEmpty(), qPrintable(usuario.fallo()));
}

void TestPantallaVentanas::fechasTecleadasEnElFiltro_data()
{
    // Typed as is into "Desde Fecha:" after ctrl+a selects the box's old text.
    QTest::addColumn<QString>("desde");
    QTest::addColumn<QString>("paso"); // the key from "Desde Fecha:" to "Hasta Fecha:"
    QTest::addColumn<QString>("hasta");
    QTest::addColumn<QString>("linea");   // the WHERE line; empty: none added
    QTest::addColumn<QString>("rechazo"); // the box that refused and keeps the focus
    QTest::addColumn<QString>("mensaje");

    // Both accepted rows must give this exact line. 01/03/2024 and 1-3-24 are both read as 1 March
    // 2024, written month first as 3/1/2024 at 00:00:00. 05/03/2024 and 050324 both become
    // 3/5/2024 at 23:59:59.
    const QString marzo = QStringLiteral(" AND ( (C.ALTA >= \"3/1/2024 00:00:00\" )  AND (C.ALTA "
                                         "<= \"3/5/2024 23:59:59\" )  ) ");
    QTest::newRow("día/mes/año y Enter") << "01/03/2024"
                                         << "Return"
                                         << "05/03/2024" << marzo << QString() << QString();
    // A two-digit year with dashes, and digits without separators, must parse to the same dates as
    // the first row.
    QTest::newRow("año de dos cifras y Tab") << "1-3-24"
                                             << "Tab"
                                             << "050324" << marzo << QString() << QString();
    // 31 February is refused at "Desde", so the script never reaches "Hasta". The focus stays in
    // FechaDesde.
    QTest::newRow("Desde no es una fecha")
        << "31/02/2024"
        << "Return" << QString() << QString() << "FechaDesde"
        << "\"31/02/2024\" no es una fecha válida (día/mes/año).";
    // "Hasta" is emptied with ctrl+a then BackSpace, and refused with the blank-date message.
    QTest::newRow("Hasta vacía") << "01/03/2024"
                                 << "Return" << QString() << QString() << "FechaHasta"
                                 << "La fecha no puede quedar en blanco.";
}

// The builder on the grid's date column: both dates typed with the keys,
// Enter in "Hasta Fecha:" adds the range; a text that is no date, or none,
// is refused and the box keeps the focus.
void TestPantallaVentanas::fechasTecleadasEnElFiltro()
{
    QFETCH(QString, desde);
    QFETCH(QString, paso);
    QFETCH(QString, hasta);
    QFETCH(QString, linea);
    QFETCH(QString, rechazo);
    QFETCH(QString, mensaje);
    prueba::EntornoFiltros entorno;
    prueba::Sesion sesion(entorno, QStringLiteral("ANA"));
    TPresentadorPrueba presentador;
    sesion.Columna(3);
    TFormDialogoFiltrar d(*sesion.rejilla);
    // Held as QPointer, so the script's waits see null instead of a dangling widget if the dialog
    // goes away.
    QPointer<QWidget> fechaDesde = d.FechaDesde;
    QPointer<QWidget> fechaHasta = d.FechaHasta;
    QStringList sql;
    QStringList mensajes;
    QString foco;
    // sql, mensajes and foco are read on the windows' side before Escape closes the dialog. The
    // checks run only after exec() returns.
    conDialogo(d, [&](GuionUsuario& u) {
        Enfocar(u, fechaDesde);
        u.teclas({QStringLiteral("ctrl+a")});
        u.teclear(desde);
        u.teclas({paso});
        // Only when "Desde" was accepted does the focus move on. Otherwise the refusal has already
        // happened, and the script goes straight to waiting for the outcome.
        if (rechazo != QLatin1String("FechaDesde")) {
            u.esperarQue([&] { return fechaHasta->hasFocus(); },
                         QStringLiteral("\"Hasta Fecha:\" focused, not ") +
                             u.enVentanas([] { return NombreDelFoco(); }));
            u.teclas({QStringLiteral("ctrl+a")});
            if (hasta.isEmpty())
                u.teclas({QStringLiteral("BackSpace")});
            else
                u.teclear(hasta);
            u.teclas({QStringLiteral("Return")});
        }
        // Either outcome ends the wait: a line added to ListaFiltro, or a message shown.
        u.esperarQue([&] { return d.ListaFiltro->count() > 0 || !Mensajes(presentador).isEmpty(); },
                     QStringLiteral("the Enter dealt with"));
        captura(QStringLiteral("enter"));
        foco = u.enVentanas([] { return NombreDelFoco(); });
        sql = u.enVentanas([&d] { return d.LineasSQL(); });
        mensajes = u.enVentanas([&] { return Mensajes(presentador); });
        // Escape closes the dialog, which lets exec() return.
        u.teclas({QStringLiteral("Escape")});
    });
    QVERIFY(!d.isVisible());
    // A refusal must add no SQL, give exactly the expected message, and leave the focus on the box
    // that refused.
    if (linea.isEmpty()) {
        QVERIFY2(sql.isEmpty(), qPrintable(sql.join(QLatin1Char('|'))));
        QCOMPARE(mensajes, QStringList{mensaje});
        QCOMPARE(foco, rechazo);
    } else {
        QCOMPARE(sql, QStringList{linea});
        QCOMPARE(mensajes, QStringList());
    }
}

void TestPantallaVentanas::enterEnLaUltimaClave_data()
{
    QTest::addColumn<QString>("tecla"); // pressed in "Clave Acceso de Lectura"
    QTest::addColumn<QString>("destino");

    QTest::newRow("Enter pasa a Aceptar, que guarda") << "Return"
                                                      << "BotonAceptar";
    QTest::newRow("Tab sigue en el botón de ayuda") << "Tab"
                                                    << "BotonAyudaClaves";
}

// "Crear Carpeta" for a new container: Enter in the read key goes on to
// "&Aceptar", and Enter there saves; the help button keeps its place for Tab.
void TestPantallaVentanas::enterEnLaUltimaClave()
{
    QFETCH(QString, tecla);
    QFETCH(QString, destino);
    prueba::EntornoFiltros entorno;
    prueba::Sesion sesion(entorno, QStringLiteral("SYSDBA"));
    db::Database& base = sesion.sesion.BaseDatos;
    TipoConContenedora(base);
    TFormCrearCarpetas d;
    // These ids match the type and line that TipoConContenedora inserted; Nuevo makes the dialog
    // create a container rather than edit one.
    d.IdTipo = 1;
    d.IdLinea = 12;
    d.Nuevo = true;
    d.ConfigurarNivel(2);
    QPointer<QWidget> nombre = d.EditCarpeta;
    QPointer<QWidget> lectura = d.EditClaveLectura;
    // Only the Return row saves; the Tab row ends with a cancel, so nothing is stored.
    const bool guarda = tecla == QLatin1String("Return");
    QString foco;
    conDialogo(d, [&](GuionUsuario& u) {
        Enfocar(u, nombre);
        u.teclear(QStringLiteral("NUEVA"));
        Enfocar(u, lectura);
        u.teclear(QStringLiteral("l1"));
        u.teclas({tecla});
        // The wait is for the focus to leave the read key, not to reach a given widget. A wrong
        // destination then fails the check below with its name, instead of timing out.
        u.esperarQue([&] { return !lectura->hasFocus(); }, QStringLiteral("the read key left"));
        captura(QStringLiteral("tecla"));
        foco = u.enVentanas([] { return NombreDelFoco(); });
        u.comprobar(foco == destino, QStringLiteral("the focus on ") + foco);
        if (!guarda) {
            // Run on the windows' side, the cancel closes the dialog so exec() returns. The
            // Rejected result and a count of 0 are checked afterwards.
            u.enVentanas([&d] { d.BotonCancelarClick(); });
            return;
        }
        // A second Return, now on BotonAceptar, saves and closes the dialog.
        u.teclas({QStringLiteral("Return")});
        u.esperarQue([&d] { return !d.isVisible(); }, QStringLiteral("the dialog closed"));
    });
    QCOMPARE(foco, destino);
    QCOMPARE(d.result(), int(guarda ? QDialog::Accepted : QDialog::Rejected));
    QCOMPARE(Contenedoras(base, QStringLiteral("NUEVA")), guarda ? 1 : 0);
}

void TestPantallaVentanas::ventanaEnteraEnLaPantalla_data()
{
    QTest::addColumn<QString>("ventana");
    QTest::addColumn<QStringList>("controles"); // texts of labels and buttons that must show
    // A maximised window already on the screen, as the main window is: its
    // frame, the first one seen, has no bottom edge.
    QTest::addColumn<bool>("sobreMaximizada");

    // In the designer, "Zoom" and "&Cerrar" sit at the bottom and must show. The preview and the
    // entry sheet are checked only for their frame and minimum size.
    const QStringList diseno{QStringLiteral("Zoom"), QStringLiteral("&Cerrar")};
    QTest::newRow("diseñador de listados") << "diseñador" << diseno << false;
    // The same designer opened over a maximised window, whose frame is the first one the window
    // manager reports.
    QTest::newRow("diseñador sobre la ventana principal") << "diseñador" << diseno << true;
    QTest::newRow("vista previa") << "vista previa" << QStringList() << false;
    QTest::newRow("filtro de la rejilla")
        << "filtro" << QStringList{QStringLiteral("&Aceptar"), QStringLiteral("&Cancelar")}
        << false;
    QTest::newRow("hoja de entrada") << "entrada" << QStringList() << false;
}

namespace {

// Labels are searched before buttons, and the first exact match wins. The text is compared as
// stored, mnemonic ampersand included, and null is returned when no control matches.
QWidget* ControlDeTexto(QWidget& ventana, const QString& texto)
{
    for (QLabel* l : ventana.findChildren<QLabel*>())
        if (l->text() == texto)
            return l;
    for (QAbstractButton* b : ventana.findChildren<QAbstractButton*>())
        if (b->text() == texto)
            return b;
    return nullptr;
}

} // namespace

// The window as the program sizes it, shown where the window manager puts
// it: its frame and the controls at its bottom on the screen, and its layout
// asks for no more than the screen has.
void TestPantallaVentanas::ventanaEnteraEnLaPantalla()
{
    QFETCH(QString, ventana);
    QFETCH(QStringList, controles);
    QFETCH(bool, sobreMaximizada);
    // A plain widget, shown maximised only in the sobreMaximizada rows.
    QWidget principal;
    if (sobreMaximizada) {
        principal.setWindowTitle(QStringLiteral("Principal"));
        principal.showMaximized();
        // Framed means the frame is taller than the client area.
        QVERIFY(QTest::qWaitFor([&] {
            return principal.isMaximized() &&
                   principal.frameGeometry().height() > principal.height();
        }));
    }
    // Declared outside the branches so they outlive w. Each branch fills only what its window
    // needs. Since w is declared last, it is destroyed first, before the session and environments
    // it was built on.
    std::unique_ptr<prueba::EntornoFiltros> entorno;
    std::unique_ptr<prueba::Sesion> sesion;
    std::unique_ptr<prueba::EntornoArchivo> archivo;
    std::unique_ptr<prueba::ModuloArchivo> modulo;
    std::unique_ptr<QWidget> w;
    if (ventana == QStringLiteral("diseñador")) {
        w = std::make_unique<report::Designer>();
    } else if (ventana == QLatin1String("vista previa")) {
        w = std::make_unique<report::PreviewWindow>();
    } else if (ventana == QLatin1String("entrada")) {
        // The entry sheet reads session values, so they are set before the updated archive
        // environment and the module are built. The documents are opened before the sheet is
        // prepared.
        ReiniciarSesion();
        Sesion().NombreUsuario = QStringLiteral("ana");
        Sesion().ProgramaOrigen = QStringLiteral("O");
        Sesion().IdEmpresaAdministrador = 1;
        archivo = prueba::EntornoActualizado();
        modulo = std::make_unique<prueba::ModuloArchivo>(archivo->modulo, archivo->comercial,
                                                         archivo->administracion);
        prueba::AbrirDocumentos(modulo->datos);
        auto hoja = std::make_unique<TFormEntradaDocumentos>(modulo->datos);
        hoja->Preparar(QString());
        w = std::move(hoja);
    } else {
        entorno = std::make_unique<prueba::EntornoFiltros>();
        sesion = std::make_unique<prueba::Sesion>(*entorno, QStringLiteral("ANA"));
        sesion->Columna(3);
        w = std::make_unique<TFormDialogoFiltrar>(*sesion->rejilla);
    }
    QPointer<QWidget> p = w.get();
    QRect marco, disponible;
    QSize minimo;
    QStringList fuera;
    // Whether w is a dialog or not, the script ends by hiding it; that returns a dialog's exec().
    const auto guion = [&](GuionUsuario& u) {
        u.enFrente(p);
        // The frame is the window manager's: known once it has framed it.
        u.esperarQue([p] { return p->frameGeometry().height() > p->height(); },
                     QStringLiteral("the window framed"));
        // A window brought back whole is moved a moment after it is framed.
        const QDeadlineTimer plazo(3000);
        // Polls every 20 ms for up to 3 s for the frame to fit the available area. If it never
        // fits, the loop just ends, and the check after the script reports both rectangles.
        while (!plazo.hasExpired() && !u.enVentanas([p] {
            return p->screen()->availableGeometry().contains(p->frameGeometry());
        }))
            QThread::msleep(20);
        captura(QStringLiteral("ventana"));
        u.enVentanas([&] {
            marco = p->frameGeometry();
            disponible = p->screen()->availableGeometry();
            // The layout's minimum plus what the frame adds. For example, a 800x600 minimum on a
            // window whose frame is 28 px taller than its client gives 800x628.
            minimo = p->minimumSizeHint().expandedTo(p->minimumSize()) +
                     (p->frameGeometry().size() - p->size());
            for (const QString& texto : controles)
                if (!Dentro(ControlDeTexto(*p, texto), disponible))
                    fuera << texto;
        });
        // Hidden, not closed: closing a window may ask first.
        u.enVentanas([p] { p->hide(); });
    };
    GuionUsuario usuario(pantalla_);
    usuario.iniciar(guion);
    // A dialog blocks in exec() until the script hides it. Any other window is only shown here.
    if (auto* d = qobject_cast<QDialog*>(w.get()))
        d->exec();
    else
        w->show();
    QVERIFY2(usuario.esperar(), "the user's script is still running");
    QVERIFY2(usuario.fallo().isEmpty(), qPrintable(usuario.fallo()));
    // These checks use the values captured inside the script, after it has ended.
    QVERIFY2(disponible.contains(marco),
             qPrintable(Rectangulo(marco) + QStringLiteral(" on ") + Rectangulo(disponible)));
    QVERIFY2(minimo.height() <= disponible.height() && minimo.width() <= disponible.width(),
             qPrintable(QStringLiteral("minimum %1x%2").arg(minimo.width()).arg(minimo.height())));
    QVERIFY2(fuera.isEmpty(), qPrintable(fuera.join(QLatin1String(", "))));
}

// The account view shown, after its load: every group collapsed, the last
// document row the current one, and a real F6 opens that document.
void TestPantallaVentanas::cuentasConTodoPlegado()
{
    // The session values come before EntornoActualizado and the module, which are built from them.
    ReiniciarSesion();
    TValoresSesion& s = Sesion();
    s.NombreUsuario = QStringLiteral("ana");
    s.IdEmpresaAdministrador = 1;
    s.ProgramaOrigen = QStringLiteral("O");
    s.CodigoCuenta = QStringLiteral("430000001");
    s.NombreCuenta = QStringLiteral("CLIENTE UNO");
    auto archivo = prueba::EntornoActualizado();
    prueba::ModuloArchivo modulo(archivo->modulo, archivo->comercial, archivo->administracion);
    TPresentadorPrueba presentador;
    // The type's shared folder and every document's file path point into this directory. The path
    // F6 reports can therefore be compared with raiz.filePath.
    QTemporaryDir raiz;
    QVERIFY(raiz.isValid());
    db::Database& base = modulo.sesion.BaseDatos;
    prueba::Ejecutar(base,
                     QStringLiteral("INSERT INTO TIPOSDOCUMENTOS (IDTIPOSDOCUMENTOS, CODIGO, "
                                    "NOMBRE, RUTACARPETACOMPARTIDA) VALUES (1, '0001', 'VENTAS', "
                                    ":RUTA)"),
                     {raiz.path()});
    prueba::Ejecutar(base, QStringLiteral("INSERT INTO LINEASTIPODOCUMENTOS "
                                          "(IDLINEASTIPODOCUMENTOS, ID_TIPOSDOCUMENTOS, "
                                          "CARPETACONTENEDORA) VALUES (11, 1, 'FACTURAS')"));
    // Two groups of two: FC, then FV, each newest first; the last row added
    // is FV's older document, 104.
    const QList<std::pair<int, QString>> documentos{{101, QStringLiteral("FC")},
                                                    {102, QStringLiteral("FC")},
                                                    {103, QStringLiteral("FV")},
                                                    {104, QStringLiteral("FV")}};
    // FECHA_DOCUMENTO is 10 minus the id's last two digits: 101 gets 9 May, 102 gets 8 May, 103
    // gets 7 May, 104 gets 6 May. So within each group the lower id is the newer one. Each row's
    // file is f<id>_1.pdf in raiz.
    for (const auto& [id, origen] : documentos)
        prueba::Ejecutar(
            base,
            QStringLiteral("INSERT INTO DOCUMENTOS (IDDOCUMENTOS, NUMERO_REGISTRO, "
                           "ID_LINEATIPODOCUMENTO, NOMBRE_FICHERO, TIPO_FICHERO, FECHAALTA, "
                           "USUARIOALTA, ID_EMPRESAADMINISTRADOR, PROGRAMAORIGEN, TITULO_FICHERO, "
                           "VERSION_DOCUMENTO, ORIGEN_DOCUMENTO, FECHA_DOCUMENTO, CUENTA, "
                           "RUTAFICHERO_SERVIDOR) VALUES (:ID, :NUMERO, 11, :NOMBRE, 'P', "
                           ":ALTA, 'ana', 1, 'O', :TITULO, 1, :ORIGEN, :FECHA, '430000001', "
                           ":RUTA)"),
            {id, id, QStringLiteral("f%1_1.pdf").arg(id), QDateTime(QDate(2024, 6, 1), QTime(9, 0)),
             QStringLiteral("Documento %1").arg(id), origen,
             QDate(2024, 5, 10 - id % 100).startOfDay(),
             raiz.filePath(QStringLiteral("f%1_1.pdf").arg(id))});
    TFormDatosDeCuentas ventana;
    ventana.resize(1000, 600);
    QPointer<QTreeWidget> arbol = ventana.HTMLTreeListBalance;
    QStringList abiertos;
    int actual = -1;
    QString ruta;
    GuionUsuario usuario(pantalla_);
    usuario.iniciar([&](GuionUsuario& u) {
        u.enFrente(&ventana);
        u.esperarQue(
            [&] {
                return !ventana.Cargando() && arbol->isVisible() && arbol->topLevelItemCount() == 2;
            },
            QStringLiteral("the list loaded"));
        captura(QStringLiteral("cargada"));
        u.enVentanas([&] {
            // Records the column-0 text of any group left expanded, and the current document. It
            // then gives the tree the focus so the real F6 goes to it.
            for (int g = 0; g < arbol->topLevelItemCount(); ++g)
                if (arbol->topLevelItem(g)->isExpanded())
                    abiertos << arbol->topLevelItem(g)->text(0);
            actual = ventana.IdDocumentoSeleccionado();
            arbol->setFocus();
        });
        u.esperarQue([&] { return arbol->hasFocus(); }, QStringLiteral("the tree focused"));
        u.teclas({QStringLiteral("F6")});
        // RutaUltimoDocumento is empty until F6 has opened a document, so a non-empty path marks
        // the key as handled.
        u.esperarQue([&] { return !ventana.RutaUltimoDocumento.isEmpty(); },
                     QStringLiteral("F6 dealt with"));
        ruta = u.enVentanas([&] { return ventana.RutaUltimoDocumento; });
        // Closing the window ends the script; its results are checked after esperar.
        u.enVentanas([&] { ventana.close(); });
    });
    // The script was started first; it waits on the window this call shows.
    ventana.show();
    QVERIFY2(usuario.esperar(), "the user's script is still running");
    QVERIFY2(usuario.fallo().isEmpty(), qPrintable(usuario.fallo()));
    QVERIFY2(abiertos.isEmpty(), qPrintable(abiertos.join(QLatin1String(", "))));
    // 104 is the last row added, and the current one after the load; F6 must open its file.
    QCOMPARE(actual, 104);
    QCOMPARE(ruta, raiz.filePath(QStringLiteral("f104_1.pdf")));
}

// The display comes first: the suite's windows are on it.
int main(int argc, char** argv)
{
    // The display of kPantalla comes up before the suite, since the suite's windows open on it.
    return prueba::CorrerEnPantalla<TAplicacionLegajario, TestPantallaVentanas>(argc, argv,
                                                                                kPantalla);
}

#include "tst_pantalla_ventanas.moc"
