// The document browser inside the maximised main window of a 1366x768 screen
// with a window manager, driven with real keys and clicks: the folder tree
// follows the keyboard as it follows the mouse, long values never push the
// browser past the screen, and the tree opens at its top or on the folder it
// was opened on.

#include "AyudasPantalla.h"
#include "EntornoArranque.h"
#include "ProgramaEnProceso.h"

#include <GuionUsuario.h>
#include <PantallaX.h>
#include <PresentadorPrueba.h>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTextEdit>
#include <QToolButton>
#include <QTreeWidget>
#include <db/StatementHelpers.h>
#include <db/Transaction.h>
#include <documents/EntradaDocumentos.h>
#include <documents/MantenimientoDocumentos.h>
#include <documents/MantenimientoHistorico.h>
#include <kvDBGrid.h>
#include <kvEtiquetaRecortada.h>
#include <kvIBQuery.h>
#include <startup/AplicacionLegajario.h>

using prueba::Dentro;
using prueba::Entorno;
using prueba::EsperarModal;
using prueba::GuionUsuario;
using prueba::Marco;
using prueba::PantallaX;
using prueba::ProgramaEnProceso;
using prueba::Tarea;

namespace {

// Size of the test screen: main hands it to CorrerEnPantalla, and the tests check that buttons lie
// inside it.
const QSize kPantalla(1366, 768);

// Nodes are matched on the string stored under Qt::UserRole + 2, such as "  2024;12", not on their
// shown text; the iterator walks the tree in pre-order, the first match wins, and the result is
// null when none matches.
QTreeWidgetItem* Nodo(const TFormMantenimientoDocumentos& n, const QString& texto)
{
    QTreeWidgetItemIterator it(n.HTMLTreeListBalance);
    for (; *it; ++it)
        if ((*it)->data(0, Qt::UserRole + 2).toString() == texto)
            return *it;
    return nullptr;
}

// The node's centre on the screen.
QPoint PuntoNodo(const TFormMantenimientoDocumentos& n, const QString& texto)
{
    // The tree is scrolled to the item first, so the point given back lies on a visible row; a
    // missing node gives a null QPoint.
    QTreeWidget& arbol = *n.HTMLTreeListBalance;
    QTreeWidgetItem* item = Nodo(n, texto);
    if (!item)
        return {};
    arbol.scrollToItem(item);
    return arbol.viewport()->mapToGlobal(arbol.visualItemRect(item).center());
}

// Whether the node's whole row is inside the tree's viewport.
bool NodoALaVista(const TFormMantenimientoDocumentos& n, const QString& texto)
{
    const QTreeWidget& arbol = *n.HTMLTreeListBalance;
    QTreeWidgetItem* item = Nodo(n, texto);
    // A row only partly inside the viewport counts as not in view, since the whole item rect must
    // be contained.
    return item && arbol.viewport()->rect().contains(arbol.visualItemRect(item));
}

// What the list shows: its rows and the document it stands on.
struct Lista
{
    // -1 tells an inactive query apart from an active one with no rows, which reads 0.
    int filas = -1;
    // Id of the current document, 0 when the query is empty.
    int actual = 0;
    // Defaulted comparison on both members, so a wait on a Lista checks the row count and the
    // current document together.
    bool operator==(const Lista&) const = default;
};

Lista LeerLista()
{
    // Reads the documents query through Datos(), the data module of the program running in this
    // process.
    TkvIBQuery& q = *Datos().qDocumentos;
    if (!q.isActive())
        return {};
    return {q.recordCount(),
            q.isEmpty() ? 0 : q.fieldByName(QStringLiteral("IDDOCUMENTOS")).asInteger()};
}

// The line's SUBCARPETA is stored as NULL when subcarpeta is null, because an invalid QVariant is
// bound.
template <typename Modulo>
void Linea(Modulo& modulo, int id, int tipo, const char* contenedora, const char* subcarpeta)
{
    db::execute(modulo,
                QStringLiteral("INSERT INTO LINEASTIPODOCUMENTOS (IDLINEASTIPODOCUMENTOS, "
                               "ID_TIPOSDOCUMENTOS, CARPETACONTENEDORA, SUBCARPETA) VALUES (:ID, "
                               ":TIPO, :CONTENEDORA, :SUBCARPETA)"),
                {{QStringLiteral("ID"), id},
                 {QStringLiteral("TIPO"), tipo},
                 {QStringLiteral("CONTENEDORA"), QLatin1String(contenedora)},
                 {QStringLiteral("SUBCARPETA"),
                  subcarpeta ? QVariant(QLatin1String(subcarpeta)) : QVariant()}});
}

// The id is written as both IDDOCUMENTOS and NUMERO_REGISTRO; the fixed creation time of
// 2024-05-01 10:00 keeps rows alike across runs, and the server path is "/archivo/" plus 180 'r',
// 189 characters.
template <typename Modulo>
void Documento(Modulo& modulo, int id, int linea, const QString& titulo,
               const QString& claves = QString(), const QString& notas = QString())
{
    db::execute(
        modulo,
        QStringLiteral("INSERT INTO DOCUMENTOS (IDDOCUMENTOS, NUMERO_REGISTRO, "
                       "ID_LINEATIPODOCUMENTO, NOMBRE_FICHERO, TIPO_FICHERO, FECHAALTA, "
                       "USUARIOALTA, ID_EMPRESAADMINISTRADOR, PROGRAMAORIGEN, TITULO_FICHERO, "
                       "VERSION_DOCUMENTO, PALABRAS_CLAVE, OBSERVACIONES, RUTAFICHERO_SERVIDOR) "
                       "VALUES (:ID, :ID, :LINEA, :NOMBRE, 'P', :FECHA, 'ana', 1, 'O', :TITULO, "
                       "1, :CLAVES, :NOTAS, :RUTA)"),
        {{QStringLiteral("ID"), id},
         {QStringLiteral("LINEA"), linea},
         {QStringLiteral("NOMBRE"), QStringLiteral("f%1.pdf").arg(id)},
         {QStringLiteral("FECHA"), QDateTime(QDate(2024, 5, 1), QTime(10, 0))},
         {QStringLiteral("TITULO"), titulo},
         {QStringLiteral("CLAVES"), claves},
         {QStringLiteral("NOTAS"), notas},
         {QStringLiteral("RUTA"), QStringLiteral("/archivo/") + QString(180, QLatin1Char('r'))}});
}

// A text of `largo` characters, words and blanks, whose end differs from its
// start.
QString TextoLargo(int largo, const QString& fin)
{
    QString texto;
    // Chunks like "palabra4 " are added, the digit being the current length modulo 10; with largo
    // 250 and fin " FINAL" (6 characters) the text grows past 244, is cut to 244, and the result
    // is exactly 250 long.
    while (texto.size() < largo - fin.size())
        texto += QStringLiteral("palabra%1 ").arg(texto.size() % 10);
    texto.truncate(largo - fin.size());
    return texto + fin;
}

// The centre of the left panel's tab `pagina` on the screen.
QPoint PuntoPestana(const TFormMantenimientoDocumentos& n, int pagina)
{
    // Point in global coordinates, for a real click through the display.
    const QTabBar* barra = n.PageControlPrincipal->tabBar();
    return barra->mapToGlobal(barra->tabRect(pagina).center());
}

// The centre on the screen of the open combo's item `texto`; null when the
// list is not open or has no such item.
QPoint PuntoElemento(QComboBox& combo, const QString& texto)
{
    // Null when the popup is not visible or the text is not among the items; otherwise the item is
    // scrolled into view before its centre is mapped.
    QAbstractItemView* vista = combo.view();
    const int fila = combo.findText(texto);
    if (!vista->isVisible() || fila < 0)
        return {};
    const QModelIndex indice = vista->model()->index(fila, 0);
    vista->scrollTo(indice);
    return vista->viewport()->mapToGlobal(vista->visualRect(indice).center());
}

} // namespace

// One program per test function: init seeds fresh databases, each test starts the program on them
// and drives it through GuionUsuario, cleanup tears it all down.
class TestPantallaNavegador : public QObject
{
    Q_OBJECT

public:
    // Keeps a reference, so the display must outlive the test object.
    explicit TestPantallaNavegador(const PantallaX& pantalla) : pantalla_(pantalla) {}

private Q_SLOTS:
    void initTestCase() { prueba::PrepararProceso(); }
    void init();
    void cleanup();

    void arbolSigueAlTeclado();
    void valoresLargosCabenEnLaPantalla();
    void arbolEmpiezaArriba_data();
    void arbolEmpiezaArriba();
    void ordenacionLargaCabeEnLaPantalla();
    void carpetaSinCriterioOculto_data();
    void carpetaSinCriterioOculto();
    void buscarSiempreALaVista();
    void caracterQueNoSeBuscaLoDice();

private:
    // A real click on the tab `pagina` of the left panel, then its page shown.
    static void Pestana(GuionUsuario& u, const QPointer<TFormMantenimientoDocumentos>& n,
                        int pagina);
    // Opens the combo with a click and clicks its item `texto`.
    static void Elegir(GuionUsuario& u, QComboBox* combo, const QString& texto);
    // The main window shown maximised, in front and settled.
    void mostrar(ProgramaEnProceso& programa);
    // The program started on the suite's databases and shown; null when it
    // did not show.
    std::unique_ptr<ProgramaEnProceso> arrancar();
    // The browser opened by a click on "Mto. Documentos", its tree loaded.
    QPointer<TFormMantenimientoDocumentos> abrirNavegador(GuionUsuario& u,
                                                          TFormPrincipalLegajario& principal);
    // The path the screenshot was written to; the tests treat an empty one as a failure.
    QString captura(const QString& nombre) const;
    // Fails the current test when the script is still running or has recorded a failure, with that
    // failure as the message.
    static void Esperar(GuionUsuario& usuario);

    const PantallaX& pantalla_;
    // Fresh for each test function, created in init and dropped in cleanup.
    std::unique_ptr<Entorno> entorno_;
    // The suite's own attachment, closed before the program starts.
    std::unique_ptr<db::Database> modulo_;
};

// VENTAS: ALBARANES (line 14) and FACTURAS with 2024 (12) and 2025 (13), one
// document each.
void TestPantallaNavegador::init()
{
    // A new environment per test function, so rows added by one test never reach the next.
    entorno_ = std::make_unique<Entorno>();
    const QString raiz = entorno_->carpeta.ruta(QStringLiteral("archivo"));
    QDir().mkpath(raiz);
    // The suite's own connection, kept open after init so a test can add rows before arrancar
    // closes it.
    modulo_ = prueba::Conectar(entorno_->modulo);
    db::Database& m = *modulo_;
    prueba::TipoVentas(m, raiz);
    Linea(m, 13, 1, "FACTURAS", "2025");
    Linea(m, 14, 1, "ALBARANES", nullptr);
    Documento(m, 501, 12, QStringLiteral("Factura 2024"));
    Documento(m, 502, 13, QStringLiteral("Factura 2025"));
    Documento(m, 503, 14, QStringLiteral("Albarán"));
    // Committed here; tests that add rows commit again before starting the program.
    m.transaction().commit();
}

void TestPantallaNavegador::cleanup()
{
    // The screen is captured before teardown, while the failing window is still showing.
    if (QTest::currentTestFailed())
        qInfo("screen: %s", qPrintable(captura(QStringLiteral("fallo"))));
    // The connection is closed before the environment holding its databases is dropped.
    modulo_.reset();
    entorno_.reset();
}

QString TestPantallaNavegador::captura(const QString& nombre) const
{
    return pantalla_.capturarEn(prueba::NombreCaptura(nombre));
}

void TestPantallaNavegador::Esperar(GuionUsuario& usuario)
{
    QVERIFY2(usuario.esperar(), "the user's script is still running");
    QVERIFY2(usuario.fallo().isEmpty(), qPrintable(usuario.fallo()));
}

void TestPantallaNavegador::mostrar(ProgramaEnProceso& programa)
{
    TFormPrincipalLegajario& principal = *programa.principal;
    QVERIFY2(!principal.FalloArranque(), qPrintable(principal.ErrorArranque()));
    principal.showMaximized();
    QVERIFY(QTest::qWaitForWindowActive(&principal));
    QVERIFY(QTest::qWaitFor(
        [&] {
            // Maximised is not enough: the window manager's frame must also be in place, with the
            // frame's top below 0 and frame geometry differing from the client geometry, before
            // clicks are aimed at the window.
            return principal.isMaximized() && Marco(pantalla_, principal.winId()).top() > 0 &&
                   principal.frameGeometry() != principal.geometry();
        },
        30000));
    // A further half second lets the layout settle after maximising.
    QTest::qWait(500);
}

std::unique_ptr<ProgramaEnProceso> TestPantallaNavegador::arrancar()
{
    // The suite's connection is closed before the program starts, as its field's comment requires,
    // so rows must be committed before this call.
    modulo_.reset();
    auto programa = std::make_unique<ProgramaEnProceso>(entorno_->argumentos());
    mostrar(*programa);
    // A failing QVERIFY inside mostrar returns only from mostrar, so the failure is checked here
    // and null tells the caller to stop.
    if (QTest::currentTestFailed())
        return nullptr;
    return programa;
}

QPointer<TFormMantenimientoDocumentos>
TestPantallaNavegador::abrirNavegador(GuionUsuario& u, TFormPrincipalLegajario& principal)
{
    QPointer<TFormMantenimientoDocumentos> navegador;
    // A real click on the "Mto. Documentos" task; Tarea is looked up through enVentanas.
    u.clic(u.enVentanas([&] { return Tarea(principal, QStringLiteral("Mto. Documentos")); }));
    u.esperarQue(
        [&] {
            navegador = principal.FormMantenimientoDocumentos;
            // ArbolCargado must be set as well as visible, so later node lookups find the tree
            // filled.
            return navegador && navegador->isVisible() && navegador->ArbolCargado;
        },
        QStringLiteral("the browser"));
    return navegador;
}

// A key move in the tree shows the folder it lands on, once the keys stop;
// Enter shows it at once; holding an arrow down ends on the last node passed.
void TestPantallaNavegador::arbolSigueAlTeclado()
{
    const std::unique_ptr<ProgramaEnProceso> programa = arrancar();
    if (!programa)
        return;
    TFormPrincipalLegajario& principal = *programa->principal;
    QPointer<TFormMantenimientoDocumentos> navegador;
    GuionUsuario usuario(pantalla_);
    usuario.iniciar([&](GuionUsuario& u) {
        navegador = abrirNavegador(u, principal);
        // Waits up to 5 seconds for the path label and the list to match together, naming the step
        // and path if they do not.
        auto muestra = [&](const QString& direccion, Lista lista, const QString& que) {
            u.esperarQue(
                [&] {
                    return navegador->TextoLabelDireccion() == direccion && LeerLista() == lista;
                },
                que + QStringLiteral(": ") + direccion, 5000);
        };
        u.clicEn(u.enVentanas([&] { return PuntoNodo(*navegador, QStringLiteral("  2024;12")); }));
        muestra(QStringLiteral("VENTAS / FACTURAS / 2024"), {1, 501}, QStringLiteral("a click"));
        // From 2024 one step down is its sibling 2025, with document 502.
        u.teclas({QStringLiteral("Down")});
        muestra(QStringLiteral("VENTAS / FACTURAS / 2025"), {1, 502},
                QStringLiteral("the arrow key"));
        u.pantalla().capturarEn(QStringLiteral("arbolSigueAlTeclado-flecha"));
        // Up twice: 2024, then the container, which has subfolders.
        u.teclas({QStringLiteral("Up"), QStringLiteral("Up")});
        // The container has subfolders and no document of its own, so its list is active with no
        // rows: {0, 0}.
        muestra(QStringLiteral("VENTAS / FACTURAS"), {0, 0}, QStringLiteral("two arrow keys"));
        // Up lands on ALBARANES and Return follows at once, so the folder is shown without waiting
        // for the keys to stop.
        u.teclas({QStringLiteral("Up"), QStringLiteral("Return")});
        muestra(QStringLiteral("VENTAS / ALBARANES"), {1, 503}, QStringLiteral("Enter"));
        // The node the browser holds as selected must be the one whose documents are listed.
        u.comprobar(u.enVentanas([&] {
            return navegador->Arbol().value(navegador->NodoSeleccionado()).texto ==
                   QStringLiteral("  ALBARANES;14");
        }),
                    QStringLiteral("the highlighted node is the one listed"));
    });
    Esperar(usuario);
    QVERIFY(!captura(QStringLiteral("enter")).isEmpty());
}

// A document whose values are far longer than the screen is wide: the browser
// stays inside the work area, every button on screen, the tree where it was;
// the value is elided, whole in its hint, and copied whole.
void TestPantallaNavegador::valoresLargosCabenEnLaPantalla()
{
    // Keywords and notes 250 characters long and a 100-character title, each with its own ending,
    // so the tests can tell a whole value from a cut one.
    const QString claves = TextoLargo(250, QStringLiteral(" FINAL"));
    const QString notas = TextoLargo(250, QStringLiteral(" NOTAS"));
    Documento(*modulo_, 504, 12, TextoLargo(100, QStringLiteral(" TITULO")), claves, notas);
    modulo_->transaction().commit();
    const std::unique_ptr<ProgramaEnProceso> programa = arrancar();
    if (!programa)
        return;
    TFormPrincipalLegajario& principal = *programa->principal;
    QPointer<TFormMantenimientoDocumentos> navegador;
    QRect arbolAntes;
    QString copiado;
    GuionUsuario usuario(pantalla_);
    usuario.iniciar([&](GuionUsuario& u) {
        navegador = abrirNavegador(u, principal);
        QTest::qWait(300);
        // The tree's global rectangle before the long document is selected, so a later layout
        // change that moves the tree shows up in the comparison.
        arbolAntes = u.enVentanas([&] {
            const QTreeWidget* a = navegador->HTMLTreeListBalance;
            return QRect(a->mapToGlobal(QPoint()), a->size());
        });
        u.clicEn(u.enVentanas([&] { return PuntoNodo(*navegador, QStringLiteral("  2024;12")); }));
        u.esperarQue([&] { return LeerLista().filas == 2; },
                     QStringLiteral("the folder's two documents"));
        // The row of the long document.
        const QPoint fila = u.enVentanas([&] {
            // The long document's row is the cell whose text ends in " TITULO"; it is scrolled
            // into view, and a null point means no cell matched.
            TkvDBGrid& g = *navegador->kvDBGridLista;
            const QAbstractItemModel* modelo = g.model();
            for (int r = 0; r < modelo->rowCount(); ++r)
                for (int c = 0; c < modelo->columnCount(); ++c)
                    if (modelo->index(r, c).data().toString().endsWith(QStringLiteral(" TITULO"))) {
                        g.scrollTo(modelo->index(r, c));
                        return g.viewport()->mapToGlobal(
                            g.visualRect(modelo->index(r, c)).center());
                    }
            return QPoint();
        });
        u.comprobar(!fila.isNull(), QStringLiteral("the long document's row"));
        u.clicEn(fila);
        // Selecting the row is not enough: the keywords view must show the whole 250-character
        // text.
        u.esperarQue(
            [&] {
                return LeerLista().actual == 504 &&
                       navegador->TextoVista(QStringLiteral("PALABRAS_CLAVE")) == claves;
            },
            QStringLiteral("the long keywords shown"));
        QTest::qWait(300);
        u.pantalla().capturarEn(QStringLiteral("valoresLargosCabenEnLaPantalla-propiedades"));
        // Selected and copied whole with the keyboard.
        const QPointer<QWidget> vista = u.enVentanas([&] {
            return QPointer<QWidget>(
                navegador->findChild<QWidget*>(QStringLiteral("VistaPALABRAS_CLAVE")));
        });
        u.comprobar(!vista.isNull(), QStringLiteral("the keywords' view"));
        // A click in the keywords' view gives it the focus, so the select-all and copy act on it.
        u.clic(vista);
        u.teclas({QStringLiteral("ctrl+a"), QStringLiteral("ctrl+c")});
        // The clipboard is read half a second after the keys, once the copy has reached it.
        QTest::qWait(500);
        copiado = u.enVentanas([] { return QApplication::clipboard()->text(); });
    });
    Esperar(usuario);
    QTest::qWait(300);
    QVERIFY(!captura(QStringLiteral("copiado")).isEmpty());

    const QScrollArea& area = *principal.ScrollBoxContenedor;
    // A horizontal scroll bar on the work area would mean the browser grew wider than the area.
    QVERIFY2(!area.horizontalScrollBar()->isVisible(),
             qPrintable(QStringLiteral("a browser %1 wide in a work area %2 wide")
                            .arg(navegador->width())
                            .arg(area.viewport()->width())));
    const QRect pantalla(QPoint(), kPantalla);
    const QRect zona(area.viewport()->mapToGlobal(QPoint()), area.viewport()->size());
    // Every one of these buttons must be inside both the screen and the work area's viewport; the
    // tooltip names the one that is not.
    for (QToolButton* b :
         {navegador->BotonInsertar, navegador->BotonEliminar, navegador->BotonModificar,
          navegador->BotonGrabar, navegador->BotonCancelar, navegador->BotonRefrescar,
          navegador->BotonImprimir, navegador->BotonAyuda, navegador->BotonVentanas,
          navegador->BotonExcel, navegador->BotonCerrar, navegador->BitBtnVerDocumento}) {
        QVERIFY2(Dentro(b, pantalla) && Dentro(b, zona), qPrintable(b->toolTip()));
    }
    const QTreeWidget* arbol = navegador->HTMLTreeListBalance;
    QCOMPARE(QRect(arbol->mapToGlobal(QPoint()), arbol->size()), arbolAntes);
    // Each field's view holds a value of at least 100 characters, carries it whole in its tooltip,
    // and is narrower than the value's text width, so what it shows is elided.
    for (const char* campo : {"PALABRAS_CLAVE", "OBSERVACIONES", "TITULO_FICHERO"}) {
        const auto* vista =
            navegador->findChild<QWidget*>(QStringLiteral("Vista") + QLatin1String(campo));
        QVERIFY(vista);
        const QString valor = navegador->TextoVista(QLatin1String(campo));
        QVERIFY(valor.size() >= 100);
        QCOMPARE(vista->toolTip(), valor);
        QVERIFY2(vista->width() < vista->fontMetrics().horizontalAdvance(valor), campo);
    }
    QCOMPARE(copiado, claves);
}

void TestPantallaNavegador::arbolEmpiezaArriba_data()
{
    QTest::addColumn<int>("linea");
    QTest::addColumn<QString>("nodo");
    // linea 0 is a plain opening, checked on the tree's first node.
    QTest::newRow("plain opening") << 0 << "  VENTAS";
    // 3020 is the line the setup below gives CARPETA 20, of type TIPO 20.
    QTest::newRow("opened on a folder") << 3020 << "  CARPETA 20;3020";
}

// Far more folders than the tree's height: a plain opening shows the first
// node at the top; an opening on a folder shows that folder.
void TestPantallaNavegador::arbolEmpiezaArriba()
{
    QFETCH(int, linea);
    QFETCH(QString, nodo);
    db::Database& m = *modulo_;
    for (int i = 1; i <= 40; ++i) {
        db::execute(
            m,
            QStringLiteral("INSERT INTO TIPOSDOCUMENTOS (IDTIPOSDOCUMENTOS, CODIGO, NOMBRE, "
                           "RUTACARPETACOMPARTIDA) VALUES (:ID, :CODIGO, :NOMBRE, :RAIZ)"),
            {{QStringLiteral("ID"), 2000 + i},
             {QStringLiteral("RAIZ"), entorno_->carpeta.ruta(QStringLiteral("archivo"))},
             {QStringLiteral("CODIGO"), QStringLiteral("%1").arg(100 + i, 4, 10, QLatin1Char('0'))},
             {QStringLiteral("NOMBRE"),
              QStringLiteral("TIPO %1").arg(i, 2, 10, QLatin1Char('0'))}});
        const QByteArray carpeta = QStringLiteral("CARPETA %1").arg(i).toLatin1();
        Linea(m, 3000 + i, 2000 + i, carpeta.constData(), nullptr);
    }
    m.transaction().commit();
    const std::unique_ptr<ProgramaEnProceso> programa = arrancar();
    if (!programa)
        return;
    TFormPrincipalLegajario& principal = *programa->principal;
    QPointer<TFormMantenimientoDocumentos> navegador;
    GuionUsuario usuario(pantalla_);
    usuario.iniciar([&](GuionUsuario& u) {
        // A plain opening is a click on the task; otherwise the browser is opened by calling
        // AbrirMantenimientoDocumentos directly on the given line.
        if (linea == 0) {
            navegador = abrirNavegador(u, principal);
        } else {
            // As the account view opens it on one of its folders.
            u.enVentanas([&] { principal.AbrirMantenimientoDocumentos(1, linea, false); });
            u.esperarQue(
                [&] {
                    navegador = principal.FormMantenimientoDocumentos;
                    return navegador && navegador->isVisible() && navegador->ArbolCargado;
                },
                QStringLiteral("the browser on a folder"));
        }
        QTest::qWait(500);
    });
    Esperar(usuario);
    QVERIFY(!captura(QStringLiteral("arbol")).isEmpty());

    const QTreeWidget& arbol = *navegador->HTMLTreeListBalance;
    // Without a scrollable tree, top or folder in view would hold whatever the code did, so this
    // is checked first.
    QVERIFY2(arbol.verticalScrollBar()->maximum() > 0, "the tree fits its panel");
    QVERIFY2(NodoALaVista(*navegador, nodo), qPrintable(nodo));
    if (linea == 0) {
        QCOMPARE(arbol.verticalScrollBar()->value(), 0);
        // The item at a point just inside the viewport's top-left corner must be the first
        // top-level node.
        QCOMPARE(arbol.itemAt(QPoint(4, 2)), arbol.topLevelItem(0));
    } else {
        QCOMPARE(navegador->Arbol().value(navegador->NodoSeleccionado()).texto, nodo);
        QCOMPARE(navegador->TextoLabelDireccion(), QStringLiteral("TIPO 20 / CARPETA 20"));
    }
}

// The history window's list sorted descending by a column of a long title:
// the sort label never widens the window, every button stays on the screen.
void TestPantallaNavegador::ordenacionLargaCabeEnLaPantalla()
{
    // The history id is the document's id, one history row for each of 501, 502 and 503, all dated
    // 2024-05-01 10:00.
    for (const int documento : {501, 502, 503})
        db::execute(
            *modulo_,
            QStringLiteral("INSERT INTO HISTORICODOCUMENTOS (IDHISTORICODOCUMENTOS, ID_DOCUMENTO, "
                           "FECHAMOVIMIENTO, USUARIO, TIPOOPERACION, RUTADOCUMENTOVERSION, "
                           "FECHACREACION, FECHAMODIFICACION, FECHAULTIMOACCESO) VALUES (:ID, :ID, "
                           ":FECHA, 'ana', 'A', 'f.pdf', :FECHA, :FECHA, :FECHA)"),
            {{QStringLiteral("ID"), documento},
             {QStringLiteral("FECHA"), QDateTime(QDate(2024, 5, 1), QTime(10, 0))}});
    modulo_->transaction().commit();
    // Header of the column whose descending sort is checked.
    const QString titulo = QStringLiteral("Usuario Modificación");
    const std::unique_ptr<ProgramaEnProceso> programa = arrancar();
    if (!programa)
        return;
    TFormPrincipalLegajario& principal = *programa->principal;
    QPointer<TFormMantenimientoHistorico> historico;
    GuionUsuario usuario(pantalla_);
    usuario.iniciar([&](GuionUsuario& u) {
        u.clic(u.enVentanas([&] { return Tarea(principal, QStringLiteral("Ficha  Documento")); }));
        u.esperarQue(
            [&] {
                historico = principal.FormMantenimientoHistorico;
                return historico && historico->isVisible() && historico->ConsultaLista() &&
                       historico->ConsultaLista()->isActive();
            },
            QStringLiteral("the history window"));
        u.clicEn(u.enVentanas([&] {
            QTabBar* pestanas = historico->PageControl->tabBar();
            const int lista = historico->PageControl->indexOf(historico->PaginaLista);
            return pestanas->mapToGlobal(pestanas->tabRect(lista).center());
        }));
        u.esperarQue([&] { return historico->PaginaLista->isVisible(); },
                     QStringLiteral("the list page"));
        // A cell of that column.
        const QPoint celda = u.enVentanas([&] {
            TkvDBGrid& g = *historico->kvDBGridLista;
            const QAbstractItemModel& m = *g.model();
            // The loop keeps the last column with that header; a null point comes back when there
            // is none or the list has no rows.
            int columna = -1;
            for (int c = 0; c < m.columnCount(); ++c)
                if (m.headerData(c, Qt::Horizontal).toString() == titulo)
                    columna = c;
            if (columna < 0 || m.rowCount() == 0)
                return QPoint();
            g.scrollTo(m.index(0, columna));
            return g.viewport()->mapToGlobal(g.visualRect(m.index(0, columna)).center());
        });
        u.comprobar(!celda.isNull(), QStringLiteral("a cell of ") + titulo);
        u.clicEn(celda);
        // The text is matched exactly, blanks and ampersand included; a null pointer comes back
        // when no button has it.
        u.clic(u.enVentanas([&] {
            for (QPushButton* b : historico->PaginaLista->findChildren<QPushButton*>())
                if (b->text() == QLatin1String("  &Desc."))
                    return QPointer<QWidget>(b);
            return QPointer<QWidget>();
        }));
        u.esperarQue(
            [&] {
                return historico->LabelOrdenacion->text() ==
                       titulo + QStringLiteral(" Descendente");
            },
            QStringLiteral("the sort shown"));
        QTest::qWait(500);
    });
    Esperar(usuario);
    const QString ruta = captura(QStringLiteral("ordenada"));
    QVERIFY(!ruta.isEmpty());
    qInfo("screenshot: %s", qPrintable(ruta));

    // The sort label carries its whole text as its tooltip.
    QCOMPARE(historico->LabelOrdenacion->toolTip(), historico->LabelOrdenacion->text());
    const QScrollArea& area = *principal.ScrollBoxContenedor;
    QVERIFY2(!area.horizontalScrollBar()->isVisible(),
             qPrintable(QStringLiteral("a history window %1 wide in a work area %2 wide")
                            .arg(historico->width())
                            .arg(area.viewport()->width())));
    const QRect pantalla(QPoint(), kPantalla);
    const QRect zona(area.viewport()->mapToGlobal(QPoint()), area.viewport()->size());
    // Every push button on the list page, the navigator's buttons that are visible, and the grid
    // itself must lie inside the screen and the work area.
    QList<QWidget*> botones;
    for (QPushButton* b : historico->PaginaLista->findChildren<QPushButton*>())
        botones << b;
    for (QToolButton* b : historico->BotonesNavegador)
        if (b && b->isVisible())
            botones << b;
    botones << historico->kvDBGridLista;
    for (QWidget* b : botones) {
        // The failure message names a button by its text and tooltip, anything else by its object
        // name.
        const QString nombre =
            qobject_cast<QAbstractButton*>(b)
                ? static_cast<QAbstractButton*>(b)->text() + QLatin1Char(' ') + b->toolTip()
                : b->objectName();
        QVERIFY2(Dentro(b, pantalla) && Dentro(b, zona), qPrintable(nombre));
    }
}

void TestPantallaNavegador::Pestana(GuionUsuario& u,
                                    const QPointer<TFormMantenimientoDocumentos>& n, int pagina)
{
    u.clicEn(u.enVentanas([&] { return PuntoPestana(*n, pagina); }));
    // The page counts as shown once the panel's current index is the one clicked; the QPointer
    // check stops the wait if the browser has gone.
    u.esperarQue([&] { return n && n->PageControlPrincipal->currentIndex() == pagina; },
                 QStringLiteral("the page %1").arg(pagina + 1));
}

void TestPantallaNavegador::Elegir(GuionUsuario& u, QComboBox* combo, const QString& texto)
{
    // Guarded, so the waits stop if the combo is destroyed while the script runs.
    const QPointer<QComboBox> c(combo);
    // On its arrow: a click in an editable combo's text only puts the caret there.
    u.clicEn(u.enVentanas([&] { return c->mapToGlobal(QPoint(c->width() - 8, c->height() / 2)); }));
    // The popup must be open before an item's point can be found.
    u.esperarQue([&] { return c && c->view()->isVisible(); }, QStringLiteral("the combo's list"));
    const QPoint punto = u.enVentanas([&] { return PuntoElemento(*c, texto); });
    u.comprobar(!punto.isNull(), QStringLiteral("the item ") + texto);
    u.clicEn(punto);
    // The popup must be closed and the chosen text current, so the choice has been taken.
    u.esperarQue([&] { return c && !c->view()->isVisible() && c->currentText() == texto; },
                 QStringLiteral("the item chosen: ") + texto);
}

namespace {
// Puts back the presenter installed before it, whatever a test presenter
// made of it while it lived.
struct RestaurarPresentador
{
    // The presenter in place when the object is created is captured then.
    TPresentador* anterior = &Presentador();
    RestaurarPresentador() = default;
    RestaurarPresentador(const RestaurarPresentador&) = delete;
    RestaurarPresentador& operator=(const RestaurarPresentador&) = delete;
    // Whatever presenter was set meanwhile, the captured one is put back when the object goes.
    ~RestaurarPresentador() { EstablecerPresentador(anterior); }
};
} // namespace

void TestPantallaNavegador::carpetaSinCriterioOculto_data()
{
    QTest::addColumn<QString>("camino");
    // Each row names a path through the folder page, chosen by the camino string in the test.
    QTest::newRow("origin typed on the search page") << "origen";
    QTest::newRow("users combo across a page round trip") << "usuario";
    QTest::newRow("TODOS in the search page's folder combos") << "todos";
}

// What the folder page lists is restricted only by what it shows: an origin
// typed on the search page does not empty a folder clicked afterwards, the
// users combo still restricts once the page is entered again, and the search
// page's folder combos leave neither the path label nor the entry sheet's
// path line naming another folder than the one filed into.
void TestPantallaNavegador::carpetaSinCriterioOculto()
{
    QFETCH(QString, camino);
    // One document of pepe's beside ana's in VENTAS / FACTURAS / 2024.
    Documento(*modulo_, 505, 12, QStringLiteral("Factura de pepe"));
    // Documento always writes 'ana', so 505 is switched to pepe afterwards; the 2024 folder now
    // holds 501 and 505.
    db::execute(*modulo_,
                QStringLiteral("UPDATE DOCUMENTOS SET USUARIOALTA = 'pepe' WHERE IDDOCUMENTOS = "
                               "505"));
    modulo_->transaction().commit();
    const std::unique_ptr<ProgramaEnProceso> programa = arrancar();
    if (!programa)
        return;
    // The windows' presenter comes back once this test's answers are given,
    // so the rows after it see real notices.
    const RestaurarPresentador restaurar;
    TPresentadorPrueba presentador;
    // "¿ Deseas Salir sin Grabar ?" when the entry sheet is left with Esc.
    presentador.Responder(TPresentadorPrueba::Tipo::AvisoError, true);
    TFormPrincipalLegajario& principal = *programa->principal;
    const QString carpeta = QStringLiteral("VENTAS / FACTURAS / 2024");
    QPointer<TFormMantenimientoDocumentos> navegador;
    Lista lista;
    QString direccion;
    QString lineaFicha;
    GuionUsuario usuario(pantalla_);
    usuario.iniciar([&](GuionUsuario& u) {
        navegador = abrirNavegador(u, principal);
        // Clicks the 2024 folder's node, looked up afresh each time.
        auto nodo2024 = [&] {
            u.clicEn(
                u.enVentanas([&] { return PuntoNodo(*navegador, QStringLiteral("  2024;12")); }));
        };
        if (camino == QLatin1String("origen")) {
            // No click in the tree yet: the first one writes the statement.
            Pestana(u, navegador, 1);
            // The origin combo on the search page; the click, select-all, "FC" and Tab below leave
            // it holding FC as the search origin.
            const QPointer<QWidget> origen =
                u.enVentanas([&] { return QPointer<QWidget>(navegador->ComboBoxOriDoc); });
            u.clic(origen);
            u.teclas({QStringLiteral("ctrl+a")});
            u.teclear(QStringLiteral("FC"));
            u.teclas({QStringLiteral("Tab")});
            u.esperarQue([&] { return navegador->OrigenBusqueda == QLatin1String("FC"); },
                         QStringLiteral("the origin left"));
            // Back on the folder page the click on 2024 must still list both documents, which the
            // checks after the script compare with {2, 501}.
            Pestana(u, navegador, 0);
            nodo2024();
            u.esperarQue([&] { return navegador->TextoLabelDireccion() == carpeta; },
                         QStringLiteral("the folder clicked"));
        } else if (camino == QLatin1String("usuario")) {
            nodo2024();
            u.esperarQue([&] { return LeerLista().filas == 2; },
                         QStringLiteral("the folder's two documents"));
            Elegir(u, u.enVentanas([&] { return navegador->ComboBoxUsuario; }),
                   QStringLiteral("pepe"));
            u.esperarQue(
                [&] {
                    // Pepe chosen in the users combo leaves only 505 listed.
                    return LeerLista() == Lista{1, 505};
                },
                QStringLiteral("pepe's document alone"));
            // After a round trip through the search page the list and the combo are read again
            // after the script, to show the users restriction still holds.
            Pestana(u, navegador, 1);
            Pestana(u, navegador, 0);
        } else {
            nodo2024();
            u.esperarQue([&] { return navegador->TextoLabelDireccion() == carpeta; },
                         QStringLiteral("the folder clicked"));
            Pestana(u, navegador, 1);
            Elegir(u, u.enVentanas([&] { return navegador->ComboBoxCarpetasPrincipal; }),
                   QStringLiteral("TODOS"));
            u.esperarQue([&] { return navegador->TextoLabelDireccion() == QLatin1String("TODOS"); },
                         QStringLiteral("the combos' path"));
            Pestana(u, navegador, 0);
        }
        QTest::qWait(500);
        u.pantalla().capturarEn(prueba::NombreCaptura(QStringLiteral("carpeta")));
        // Read after half a second, so the list and label reached after the page change are the
        // ones compared.
        lista = u.enVentanas([] { return LeerLista(); });
        direccion = u.enVentanas([&] { return navegador->TextoLabelDireccion(); });
        if (camino != QLatin1String("todos"))
            return;
        u.clic(u.enVentanas([&] { return QPointer<QWidget>(navegador->BotonInsertar); }));
        const QPointer<TFormEntradaDocumentos> ficha =
            EsperarModal<TFormEntradaDocumentos>(u, QStringLiteral("the entry sheet"));
        // The path line the entry sheet shows for the new document.
        lineaFicha = u.enVentanas([&] { return ficha->LabelDireccion->text(); });
        u.pantalla().capturarEn(prueba::NombreCaptura(QStringLiteral("ficha")));
        // Leaves the sheet; the presenter's yes answers its question about leaving without saving.
        u.teclas({QStringLiteral("Escape")});
        u.esperarQue([] { return !QApplication::activeModalWidget(); },
                     QStringLiteral("the sheet closed"));
    });
    Esperar(usuario);
    QVERIFY(!captura(QStringLiteral("fin")).isEmpty());
    // The users row expects pepe's document alone; the others expect both 2024 documents, headed
    // by 501.
    const Lista esperada = camino == QLatin1String("usuario") ? Lista{1, 505} : Lista{2, 501};
    QCOMPARE(lista.filas, esperada.filas);
    if (camino == QLatin1String("usuario")) {
        QCOMPARE(lista.actual, 505);
        QCOMPARE(navegador->ComboBoxUsuario->currentText(), QStringLiteral("pepe"));
    }
    QCOMPARE(direccion, carpeta);
    if (camino == QLatin1String("todos"))
        QCOMPARE(lineaFicha, carpeta);
}

// At 1366x768 the search page's criteria scroll, "Buscar" does not: it is on
// screen from the start, and a click on it searches.
void TestPantallaNavegador::buscarSiempreALaVista()
{
    const std::unique_ptr<ProgramaEnProceso> programa = arrancar();
    if (!programa)
        return;
    TFormPrincipalLegajario& principal = *programa->principal;
    QPointer<TFormMantenimientoDocumentos> navegador;
    bool aLaVista = false;
    GuionUsuario usuario(pantalla_);
    usuario.iniciar([&](GuionUsuario& u) {
        navegador = abrirNavegador(u, principal);
        Pestana(u, navegador, 1);
        QTest::qWait(300);
        // "Buscar" must lie inside the current page and inside the screen, with no scrolling done
        // first.
        aLaVista = u.enVentanas([&] {
            const QWidget* pagina = navegador->PageControlPrincipal->currentWidget();
            const QRect zona(pagina->mapToGlobal(QPoint()), pagina->size());
            return Dentro(navegador->BitBtnBuscar, zona) &&
                   Dentro(navegador->BitBtnBuscar, QRect(QPoint(), kPantalla));
        });
        u.pantalla().capturarEn(prueba::NombreCaptura(QStringLiteral("pagina")));
        u.comprobar(aLaVista, QStringLiteral("\"Buscar\" on screen without scrolling"));
        // Every folder: the combos stand on the tree's folder.
        Elegir(u, u.enVentanas([&] { return navegador->ComboBoxCarpetasPrincipal; }),
               QStringLiteral("TODOS"));
        u.clic(u.enVentanas([&] { return QPointer<QWidget>(navegador->BitBtnBuscar); }));
        // All three seeded documents, 501, 502 and 503.
        u.esperarQue([] { return LeerLista().filas == 3; }, QStringLiteral("every document found"));
    });
    Esperar(usuario);
    QVERIFY(!captura(QStringLiteral("buscado")).isEmpty());
    QVERIFY(aLaVista);
    // The criteria's scroll area is found by object name.
    const auto* area = navegador->findChild<QScrollArea*>(QStringLiteral("ScrollBoxBusqueda"));
    QVERIFY(area);
    // "Buscar" must not be inside the scroll area, or it would scroll away with the criteria.
    QVERIFY2(!area->isAncestorOf(navegador->BitBtnBuscar), "\"Buscar\" scrolls with the criteria");
    // The criteria must be taller than the area's viewport, so there really is something to scroll
    // at this screen size.
    QVERIFY2(area->widget()->minimumSizeHint().height() > area->viewport()->height(),
             "the criteria fit: nothing to scroll at this size");
}

// A title with a character the database cannot hold, then "Buscar":
// the notice names the character and the field, the list is as it was, and
// the focus is back in the title once the notice is closed.
void TestPantallaNavegador::caracterQueNoSeBuscaLoDice()
{
    const std::unique_ptr<ProgramaEnProceso> programa = arrancar();
    if (!programa)
        return;
    TFormPrincipalLegajario& principal = *programa->principal;
    QPointer<TFormMantenimientoDocumentos> navegador;
    Lista antes;
    Lista despues;
    QString aviso;
    bool foco = false;
    GuionUsuario usuario(pantalla_);
    usuario.iniciar([&](GuionUsuario& u) {
        navegador = abrirNavegador(u, principal);
        u.clicEn(u.enVentanas([&] { return PuntoNodo(*navegador, QStringLiteral("  2024;12")); }));
        // The folder with its one document must be listed before the search is tried.
        u.esperarQue([&] { return LeerLista() == Lista{1, 501}; }, QStringLiteral("the folder"));
        Pestana(u, navegador, 1);
        // Read after moving to the search page, so a search that failed must leave this same list.
        antes = u.enVentanas([] { return LeerLista(); });
        const QPointer<QWidget> titulo = u.enVentanas(
            [&] { return QPointer<QWidget>(navegador->kvDBEditBuscarTituloDocumento); });
        u.clic(titulo);
        // Pasted, as a clerk brings such a text: the test display's keyboard
        // map has no such key for the typing to use.
        u.enVentanas([] { QApplication::clipboard()->setText(QStringLiteral("aλ")); });
        // The paste goes into the title field, which holds the focus from the click.
        u.teclas({QStringLiteral("ctrl+v")});
        u.esperarQue(
            [&] {
                return navegador->kvDBEditBuscarTituloDocumento->text() == QStringLiteral("aλ");
            },
            QStringLiteral("the title typed"));
        u.clic(u.enVentanas([&] { return QPointer<QWidget>(navegador->BitBtnBuscar); }));
        // Any modal in front counts as the notice.
        u.esperarQue([] { return QApplication::activeModalWidget() != nullptr; },
                     QStringLiteral("the notice"));
        QTest::qWait(300);
        // All text of the notice's labels and text editors is joined, so the checks do not depend
        // on which widget shows it.
        aviso = u.enVentanas([] {
            QStringList textos;
            const QWidget* modal = QApplication::activeModalWidget();
            for (const QLabel* l : modal->findChildren<QLabel*>())
                textos << l->text();
            for (const QTextEdit* t : modal->findChildren<QTextEdit*>())
                textos << t->toPlainText();
            for (const QPlainTextEdit* t : modal->findChildren<QPlainTextEdit*>())
                textos << t->toPlainText();
            return textos.join(QLatin1Char('\n'));
        });
        u.pantalla().capturarEn(prueba::NombreCaptura(QStringLiteral("aviso")));
        // Return closes the notice from the keyboard.
        u.teclas({QStringLiteral("Return")});
        u.esperarQue([] { return !QApplication::activeModalWidget(); },
                     QStringLiteral("the notice closed"));
        // The focus may come back only after the notice has gone, so this waits up to 5 seconds.
        u.esperarQue([&] { return navegador->kvDBEditBuscarTituloDocumento->hasFocus(); },
                     QStringLiteral("the focus back in the title"), 5000);
        foco = true;
        despues = u.enVentanas([] { return LeerLista(); });
    });
    Esperar(usuario);
    QVERIFY(!captura(QStringLiteral("fin")).isEmpty());
    // The notice must quote both the character and the field's label.
    QVERIFY2(aviso.contains(QStringLiteral("\"λ\"")), qPrintable(aviso));
    QVERIFY2(aviso.contains(QStringLiteral("\"Título del Documento\"")), qPrintable(aviso));
    QVERIFY(foco);
    QCOMPARE(despues, antes);
    // The list compared was not empty, so an equal list means the search left it as it was.
    QVERIFY(despues.filas > 0);
}

int main(int argc, char** argv)
{
    // The program's own application class runs the tests on a screen of kPantalla's size.
    return prueba::CorrerEnPantalla<TAplicacionLegajario, TestPantallaNavegador>(argc, argv,
                                                                                 kPantalla);
}

#include "tst_pantalla_navegador.moc"
