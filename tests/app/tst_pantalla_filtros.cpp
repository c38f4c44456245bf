// The saved-filter dialog, the filter builder and the sort label of the
// history window on a real 1366x768 screen with a window manager, driven with
// real keys and clicks, each dialog in its own exec(): Esc and Enter on the
// save dialog's column pages, a value the database cannot hold refused at
// "Aceptar" with the list kept, and the sort label that keeps its direction.

#include "AyudasPantalla.h"
#include "EntornoArranque.h"
#include "ProgramaEnProceso.h"

#include <GuionUsuario.h>
#include <PantallaX.h>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTextEdit>
#include <db/StatementHelpers.h>
#include <db/Transaction.h>
#include <documents/MantenimientoHistorico.h>
#include <kvDBGrid.h>
#include <kvEtiquetaRecortada.h>
#include <kvIBQuery.h>
#include <maintenance/DialogoFiltrar.h>
#include <maintenance/InsertarFiltro.h>
#include <maintenance/SeleccionColumnas.h>
#include <startup/AplicacionLegajario.h>

using prueba::Entorno;
using prueba::GuionUsuario;
using prueba::PantallaX;
using prueba::ProgramaEnProceso;
using prueba::Tarea;

namespace {

// The screen size handed to CorrerEnPantalla in main; the sort label's width check depends on it.
const QSize kPantalla(1366, 768);

// The default filter of the history list: the invoices, not the delivery note.
const QString kFiltroFacturas =
    QStringLiteral(R"( AND ( (DOCUMENTOS.TITULO_FICHERO like "Factura%" )  ) )");

// Column lines of a small list: field, width, title.
const QStringList kColumnas{QStringLiteral("ID\t10\tCódigo"), QStringLiteral("NOMBRE\t10\tNombre"),
                            QStringLiteral("IMPORTE\t10\tImporte"),
                            QStringLiteral("ALTA\t10\tAlta")};

// The centre of a tab of a page control, on the screen.
QPoint CentroPestana(const QTabWidget& paginas, int indice)
{
    // Maps the centre of the tab's rectangle from the tab bar to screen coordinates, so it can be
    // clicked with real input.
    const QTabBar& barra = *paginas.tabBar();
    return barra.mapToGlobal(barra.tabRect(indice).center());
}

// The centre of an item of a list, on the screen.
QPoint CentroItem(const QListWidget& lista, int fila)
{
    // Uses the item's rectangle in the viewport; the list itself is offset from the viewport by
    // its frame.
    return lista.viewport()->mapToGlobal(lista.visualItemRect(lista.item(fila)).center());
}

// A push button of the widget by its text.
QPointer<QWidget> Boton(const QWidget& dentro, const QString& texto)
{
    // Returns the first visible button whose text matches exactly, ampersand and leading spaces
    // included, as in "  &Buscar"; returns null when no button matches.
    for (QPushButton* b : dentro.findChildren<QPushButton*>())
        if (b->text() == texto && b->isVisible())
            return b;
    return nullptr;
}

// The text of the message window in front.
QString TextoModal()
{
    // Gives an empty string when no modal window is open.
    QWidget* w = QApplication::activeModalWidget();
    if (!w)
        return {};
    // Text edits are read first, then every label that has text; all of them are joined with
    // newlines.
    QStringList textos;
    for (const QTextEdit* t : w->findChildren<QTextEdit*>())
        textos << t->toPlainText();
    for (const QLabel* l : w->findChildren<QLabel*>())
        if (!l->text().isEmpty())
            textos << l->text();
    return textos.join(QLatin1Char('\n'));
}

} // namespace

class TestPantallaFiltros : public QObject
{
    Q_OBJECT

public:
    explicit TestPantallaFiltros(const PantallaX& pantalla) : pantalla_(pantalla) {}

private Q_SLOTS:
    void initTestCase() { prueba::PrepararProceso(); }
    // Takes a screenshot only when the test failed, then drops the environment so that each test
    // starting the program gets a fresh one from arrancar.
    void cleanup();

    void paginasDeColumnas_data();
    void paginasDeColumnas();
    void valorQueLaBaseNoGuarda();
    void etiquetaDeOrden_data();
    void etiquetaDeOrden();

private:
    QString captura(const QString& nombre) const;
    static void Esperar(GuionUsuario& usuario);
    // The program on a module database with three documents and their
    // history and the history list's default filter (the invoices); shown
    // maximised.
    std::unique_ptr<ProgramaEnProceso> arrancar();
    // The history window opened from the side bar, on its list page.
    QPointer<TFormMantenimientoHistorico> abrirHistorico(GuionUsuario& u,
                                                         TFormPrincipalLegajario& principal);
    // A click on the first row's cell of the column of that title.
    static void ClicEnColumna(GuionUsuario& u, TFormMantenimientoHistorico& historico,
                              const QString& titulo);

    const PantallaX& pantalla_;
    // Kept alive for as long as the program runs, because its folder and databases are what the
    // program uses.
    std::unique_ptr<Entorno> entorno_;
};

void TestPantallaFiltros::cleanup()
{
    if (QTest::currentTestFailed())
        qInfo("screen: %s", qPrintable(captura(QStringLiteral("fallo"))));
    entorno_.reset();
}

QString TestPantallaFiltros::captura(const QString& nombre) const
{
    return pantalla_.capturarEn(prueba::NombreCaptura(nombre));
}

void TestPantallaFiltros::Esperar(GuionUsuario& usuario)
{
    QVERIFY2(usuario.esperar(), "the user's script is still running");
    QVERIFY2(usuario.fallo().isEmpty(), qPrintable(usuario.fallo()));
}

void TestPantallaFiltros::paginasDeColumnas_data()
{
    // Page index in d.Paginas; page 0, the first page, is not among the rows.
    QTest::addColumn<int>("pagina"); // 1: "&2 Columnas Filtro", 2: "&3 Orden de Campos"
    QTest::addColumn<QString>("tecla");
    QTest::addColumn<QString>("donde"); // "izquierda", "derecha" or the button ">"
    // Two pages with five rows each: ten rows in all.
    for (const int pagina : {1, 2}) {
        const char* nombre = pagina == 1 ? "Columnas Filtro" : "Orden de Campos";
        QTest::addRow("%s, Esc en la lista de la izquierda", nombre) << pagina << "Escape"
                                                                     << "izquierda";
        QTest::addRow("%s, Esc en la lista de la derecha", nombre) << pagina << "Escape"
                                                                   << "derecha";
        QTest::addRow("%s, Intro en la lista de la izquierda", nombre) << pagina << "Return"
                                                                       << "izquierda";
        QTest::addRow("%s, Intro en la lista de la derecha", nombre) << pagina << "Return"
                                                                     << "derecha";
        QTest::addRow("%s, Intro en el botón >", nombre) << pagina << "Return"
                                                         << ">";
    }
}

// "Insertar Filtro Actual" with a column on each side of its pages: Esc on
// a page cancels the dialog as it does on the first page, Enter in a list
// moves no column, Enter on a focused button clicks it.
void TestPantallaFiltros::paginasDeColumnas()
{
    QFETCH(int, pagina);
    QFETCH(QString, tecla);
    QFETCH(QString, donde);
    TFormInsertarFiltro d;
    // Four available columns with the second one already chosen, so the right-hand list starts
    // with exactly one entry.
    d.AsignarDatosFiltro(kColumnas, {kColumnas[1]}, {QStringLiteral("NOMBRE")});
    QPointer<TFormSeleccionColumnas> p = pagina == 1 ? d.Columnas : d.Orden;
    // Counts taken before exec() as the baseline for the checks afterwards.
    const int izquierda = p->ListaDisponibles->count();
    const int derecha = p->ListaElegidas->count();
    QCOMPARE(derecha, 1);
    const bool esc = tecla == QLatin1String("Escape");
    // -1 remains if the script never reaches the step that reads the counts.
    int izquierdaTras = -1, derechaTras = -1;
    bool abierto = false, paginaVisible = false;
    GuionUsuario usuario(pantalla_);
    usuario.iniciar([&](GuionUsuario& u) {
        u.enFrente(&d);
        u.clicEn(u.enVentanas([&] { return CentroPestana(*d.Paginas, pagina); }));
        u.esperarQue([&] { return p->isVisible(); }, QStringLiteral("the page shown"));
        QListWidget* lista =
            donde == QLatin1String("derecha") ? p->ListaElegidas : p->ListaDisponibles;
        u.clicEn(u.enVentanas([&] { return CentroItem(*lista, 0); }));
        u.esperarQue([&] { return lista->hasFocus() && lista->currentRow() == 0; },
                     QStringLiteral("the list's first column clicked"));
        // When the target is the ">" button, the last button with that text found on the page is
        // used.
        if (donde == QLatin1String(">")) {
            QPushButton* llevar = nullptr;
            for (QPushButton* b : p->findChildren<QPushButton*>())
                if (b->text() == QLatin1String(">"))
                    llevar = b;
            // Tab is pressed up to six times, 150 ms apart, until ">" has the focus; otherwise the
            // script records a failure.
            for (int i = 0; i < 6 && !u.enVentanas([&] { return llevar->hasFocus(); }); ++i) {
                u.teclas({QStringLiteral("Tab")});
                QTest::qSleep(150);
            }
            u.comprobar(u.enVentanas([&] { return llevar->hasFocus(); }),
                        QStringLiteral("\">\" focused with Tab"));
        }
        u.teclas({tecla});
        // After Esc the wait accepts either outcome, the dialog closed or the page hidden, and the
        // checks afterwards tell which one happened. After Enter on ">" the wait is for the
        // right-hand count to change. For Enter in a list a fixed 600 ms pause is used, because no
        // change is expected that could be waited for.
        if (esc)
            u.esperarQue([&] { return !d.isVisible() || p->isHidden(); },
                         QStringLiteral("the Esc dealt with"));
        else if (donde == QLatin1String(">"))
            u.esperarQue([&] { return p->ListaElegidas->count() != derecha; },
                         QStringLiteral("the column moved by the button"));
        else
            QTest::qSleep(600);
        captura(QStringLiteral("tecla"));
        // Every reading is taken together in one enVentanas call, so all of them describe the same
        // moment.
        u.enVentanas([&] {
            abierto = d.isVisible();
            paginaVisible = !p->isHidden();
            izquierdaTras = p->ListaDisponibles->count();
            derechaTras = p->ListaElegidas->count();
        });
        // Rejects the dialog if it is still open, so that exec() returns in every row.
        u.enVentanas([&] {
            if (d.isVisible())
                d.reject();
        });
    });
    d.exec();
    Esperar(usuario);
    QVERIFY2(paginaVisible, "the page emptied");
    // Esc cancels the dialog and moves nothing. Enter on ">" moves one column from left to right,
    // for example 3 and 1 become 2 and 2. Enter in a list keeps the dialog open and both counts
    // unchanged.
    if (esc) {
        QVERIFY2(!abierto, "Esc left the dialog open");
        QCOMPARE(d.result(), int(QDialog::Rejected));
        QCOMPARE(izquierdaTras, izquierda);
        QCOMPARE(derechaTras, derecha);
    } else if (donde == QLatin1String(">")) {
        QVERIFY(abierto);
        QCOMPARE(izquierdaTras, izquierda - 1);
        QCOMPARE(derechaTras, derecha + 1);
    } else {
        QVERIFY2(abierto, "Enter closed the dialog");
        QCOMPARE(izquierdaTras, izquierda);
        QCOMPARE(derechaTras, derecha);
    }
}

std::unique_ptr<ProgramaEnProceso> TestPantallaFiltros::arrancar()
{
    // Each call replaces the previous environment with a new one.
    entorno_ = std::make_unique<Entorno>();
    const QString raiz = entorno_->carpeta.ruta(QStringLiteral("archivo"));
    QDir().mkpath(raiz);
    {
        auto modulo = prueba::Conectar(entorno_->modulo);
        db::Database& m = *modulo;
        prueba::TipoVentas(m, raiz);
        // Three documents, 501 to 503, each with one history row under the same id; two of them
        // are invoices, which is why the default filter shows 2 rows.
        const char* titulos[] = {"Factura 2024", "Factura 2025", "Albarán"};
        for (int i = 0; i < 3; ++i) {
            const int id = 501 + i;
            const QDateTime fecha(QDate(2024, 5, 1), QTime(10, 0));
            db::execute(m,
                        QStringLiteral("INSERT INTO DOCUMENTOS (IDDOCUMENTOS, NUMERO_REGISTRO, "
                                       "ID_LINEATIPODOCUMENTO, NOMBRE_FICHERO, TIPO_FICHERO, "
                                       "FECHAALTA, USUARIOALTA, ID_EMPRESAADMINISTRADOR, "
                                       "PROGRAMAORIGEN, TITULO_FICHERO, VERSION_DOCUMENTO, "
                                       "RUTAFICHERO_SERVIDOR) VALUES (:ID, :ID, 12, :NOMBRE, 'P', "
                                       ":FECHA, 'ana', 1, 'O', :TITULO, 1, '/archivo/f.pdf')"),
                        {{QStringLiteral("ID"), id},
                         {QStringLiteral("NOMBRE"), QStringLiteral("f%1.pdf").arg(id)},
                         {QStringLiteral("FECHA"), fecha},
                         {QStringLiteral("TITULO"), QString::fromUtf8(titulos[i])}});
            db::execute(m,
                        QStringLiteral("INSERT INTO HISTORICODOCUMENTOS (IDHISTORICODOCUMENTOS, "
                                       "ID_DOCUMENTO, FECHAMOVIMIENTO, USUARIO, TIPOOPERACION, "
                                       "RUTADOCUMENTOVERSION, FECHACREACION, FECHAMODIFICACION, "
                                       "FECHAULTIMOACCESO) VALUES (:ID, :ID, :FECHA, 'ana', 'A', "
                                       "'f.pdf', :FECHA, :FECHA, :FECHA)"),
                        {{QStringLiteral("ID"), id}, {QStringLiteral("FECHA"), fecha}});
        }
        // The saved filter "Facturas" is marked as the default for qMantHistorico; its WHERE
        // clause kFiltroFacturas is bound as the parameter :W.
        db::execute(
            m,
            QStringLiteral("INSERT INTO FILTROSBUSQUEDAS (IDFILTROSBUSQUEDAS, NOMBREFILTRO, "
                           "NOMBREQUERY, CAMPOSSELECCIONADOS, CLAUSULAWHERE, PRIVADO, "
                           "FILTRODEFECTO, USUARIOALTA) VALUES (1, 'Facturas', "
                           "'qMantHistorico', 'Título fichero (Factura*) ', :W, 0, 1, "
                           "'ana')"),
            {{QStringLiteral("W"), kFiltroFacturas}});
        // Committed before the program starts, so the program's connection sees every row.
        m.transaction().commit();
    }
    auto programa = std::make_unique<ProgramaEnProceso>(entorno_->argumentos());
    TFormPrincipalLegajario& principal = *programa->principal;
    // Returns null on a failed start; the callers check the result with QVERIFY(programa).
    if (principal.FalloArranque()) {
        qWarning("%s", qPrintable(principal.ErrorArranque()));
        return nullptr;
    }
    principal.showMaximized();
    // Gives up after 30 s without a maximised, active window; the 500 ms pause that follows lets
    // the layout settle before any clicks.
    if (!QTest::qWaitForWindowActive(&principal) ||
        !QTest::qWaitFor([&] { return principal.isMaximized(); }, 30000))
        return nullptr;
    QTest::qWait(500);
    return programa;
}

QPointer<TFormMantenimientoHistorico>
TestPantallaFiltros::abrirHistorico(GuionUsuario& u, TFormPrincipalLegajario& principal)
{
    QPointer<TFormMantenimientoHistorico> historico;
    u.clic(u.enVentanas([&] { return Tarea(principal, QStringLiteral("Ficha  Documento")); }));
    u.esperarQue(
        [&] {
            // Read again on each poll, because the form may not exist yet; it counts as ready only
            // once it is visible and its list query is active.
            historico = principal.FormMantenimientoHistorico;
            return historico && historico->isVisible() && historico->ConsultaLista() &&
                   historico->ConsultaLista()->isActive();
        },
        QStringLiteral("the history window"));
    // The tab is found through indexOf of PaginaLista rather than a fixed index.
    u.clicEn(u.enVentanas([&] {
        return CentroPestana(*historico->PageControl,
                             historico->PageControl->indexOf(historico->PaginaLista));
    }));
    u.esperarQue([&] { return historico->PaginaLista->isVisible(); },
                 QStringLiteral("the list page"));
    return historico;
}

void TestPantallaFiltros::ClicEnColumna(GuionUsuario& u, TFormMantenimientoHistorico& historico,
                                        const QString& titulo)
{
    // Finds the header with the given title, skipping the search when the grid has no rows, and
    // scrolls that cell into view before mapping it. A null point means no such column was found,
    // which the script records as a failure.
    const QPoint celda = u.enVentanas([&] {
        TkvDBGrid& g = *historico.kvDBGridLista;
        const QAbstractItemModel& m = *g.model();
        for (int c = 0; c < m.columnCount(); ++c) {
            if (m.headerData(c, Qt::Horizontal).toString() != titulo || m.rowCount() == 0)
                continue;
            g.scrollTo(m.index(0, c));
            return g.viewport()->mapToGlobal(g.visualRect(m.index(0, c)).center());
        }
        return QPoint();
    });
    u.comprobar(!celda.isNull(), QStringLiteral("a cell of ") + titulo);
    u.clicEn(celda);
    // After the click, waits until the grid's current field carries the title, so that a following
    // "Buscar" or sort acts on that column.
    u.esperarQue(
        [&] {
            db::Field* f = historico.kvDBGridLista->CampoActual();
            return f && f->displayLabel() == titulo;
        },
        QStringLiteral("the column of ") + titulo + QStringLiteral(" current"));
}

// "Buscar" on "Título fichero" of the history list, whose default filter
// shows the invoices; "λx" added with Enter, then "Aceptar": the notice names
// the column and the character, the builder stays open, and after
// "Cancelar" the list shows the invoices, its filter kept.
void TestPantallaFiltros::valorQueLaBaseNoGuarda()
{
    const std::unique_ptr<ProgramaEnProceso> programa = arrancar();
    QVERIFY(programa);
    TFormPrincipalLegajario& principal = *programa->principal;
    QPointer<TFormMantenimientoHistorico> historico;
    QStringList sqlAntes;
    QString aviso;
    bool abiertoTrasElAviso = false;
    GuionUsuario usuario(pantalla_);
    usuario.iniciar([&](GuionUsuario& u) {
        historico = abrirHistorico(u, principal);
        // 2 rows, the two invoices, once the default filter has been applied.
        u.esperarQue([&] { return historico->ConsultaLista()->recordCount() == 2; },
                     QStringLiteral("the default filter applied"));
        // The list's SQL is saved here and must be unchanged after "Cancelar".
        sqlAntes = u.enVentanas([&] { return historico->ConsultaLista()->sql(); });
        ClicEnColumna(u, *historico, QStringLiteral("Título fichero"));
        u.clic(u.enVentanas(
            [&] { return Boton(*historico->PaginaLista, QStringLiteral("  &Buscar")); }));
        QPointer<TFormDialogoFiltrar> d =
            prueba::EsperarModal<TFormDialogoFiltrar>(u, QStringLiteral("the filter builder"));
        QPointer<QWidget> texto = u.enVentanas([&] { return QPointer<QWidget>(d->EditTexto); });
        u.clic(texto);
        u.esperarQue([&] { return texto->hasFocus(); }, QStringLiteral("the value box"));
        // Ctrl+A selects whatever the box holds, so the paste replaces it.
        u.teclas({QStringLiteral("ctrl+a")});
        // Pasted: xdotool types a letter the keymap lacks through a keycode it
        // remaps on the fly, which a loaded X server may apply too late.
        u.enVentanas([] { QApplication::clipboard()->setText(QStringLiteral("λx")); });
        u.teclas({QStringLiteral("ctrl+v")});
        u.esperarQue([&] { return d->EditTexto->text() == QStringLiteral("λx"); },
                     QStringLiteral("λx typed"));
        // Enter adds the typed value to the builder's list; exactly one entry is expected.
        u.teclas({QStringLiteral("Return")});
        u.esperarQue([&] { return d->ListaFiltro->count() == 1; },
                     QStringLiteral("the value added"));
        // "Aceptar" is expected to raise a notice in front of the builder rather than close the
        // builder.
        u.clic(u.enVentanas([&] { return QPointer<QWidget>(d->BotonAceptar); }));
        u.esperarQue(
            [&] {
                QWidget* m = QApplication::activeModalWidget();
                return m && m != d && m->isActiveWindow();
            },
            QStringLiteral("a notice in front of the builder"));
        // The pause lets the notice paint before the screenshot and before its text is read.
        QTest::qSleep(300);
        captura(QStringLiteral("aviso"));
        aviso = u.enVentanas([] { return TextoModal(); });
        u.teclas({QStringLiteral("Return")});
        // The notice counts as closed when the builder is the front modal window again or has been
        // destroyed, which the QPointer shows as null.
        u.esperarQue([&] { return QApplication::activeModalWidget() == d || !d; },
                     QStringLiteral("the notice closed"));
        abiertoTrasElAviso = u.enVentanas([&] { return d && d->isVisible(); });
        captura(QStringLiteral("constructor"));
        // "Cancelar" is clicked only if the builder survived the notice; otherwise the check on
        // abiertoTrasElAviso fails after the script.
        if (abiertoTrasElAviso) {
            u.clic(u.enVentanas([&] { return QPointer<QWidget>(d->BotonCancelar); }));
            u.esperarQue([&] { return !d || !d->isVisible(); },
                         QStringLiteral("the builder closed"));
        }
        // Whatever came after, the list as it is now.
        QTest::qSleep(300);
        // Up to five Esc presses, 300 ms apart, close any modal windows still open, so the last
        // screenshot shows the list and the program gets back to its main loop.
        for (int i = 0; i < 5 && u.enVentanas([] { return QApplication::activeModalWidget(); });
             ++i) {
            u.teclas({QStringLiteral("Escape")});
            QTest::qSleep(300);
        }
        captura(QStringLiteral("lista"));
    });
    Esperar(usuario);
    QVERIFY2(aviso.contains(QStringLiteral(
                 "El valor de \"Título fichero\" contiene el carácter \"λ\", que no se puede "
                 "guardar en la base de datos (juego de caracteres ISO8859_1).")),
             qPrintable(aviso));
    QVERIFY2(abiertoTrasElAviso, "the builder closed with the refusal");
    // Read after the script has finished; the list's query must still be open, with the same SQL
    // and the two invoices.
    TkvIBQuery& lista = *historico->ConsultaLista();
    QVERIFY2(lista.isActive(), "the list was left closed");
    QCOMPARE(lista.sql(), sqlAntes);
    QCOMPARE(lista.recordCount(), 2);
}

void TestPantallaFiltros::etiquetaDeOrden_data()
{
    QTest::addColumn<bool>("ascendente");
    QTest::newRow("ascendente") << true;
    QTest::newRow("descendente") << false;
}

// The history list sorted by the column of the longest title: the sort
// label takes the room the row leaves and shows it whole, direction and all.
void TestPantallaFiltros::etiquetaDeOrden()
{
    QFETCH(bool, ascendente);
    const std::unique_ptr<ProgramaEnProceso> programa = arrancar();
    QVERIFY(programa);
    TFormPrincipalLegajario& principal = *programa->principal;
    const QString sentido =
        ascendente ? QStringLiteral(" Ascendente") : QStringLiteral(" Descendente");
    QPointer<TFormMantenimientoHistorico> historico;
    QString titulo, visible;
    int anchoEtiqueta = 0, anchoTexto = 0;
    GuionUsuario usuario(pantalla_);
    usuario.iniciar([&](GuionUsuario& u) {
        historico = abrirHistorico(u, principal);
        // Each selected grid line is field, width and title separated by tabs. Among the titles
        // whose field is in the query with a non-empty origin, this picks the widest in the
        // label's font; on equal widths the earlier title is kept. It returns empty when no title
        // qualifies.
        titulo = u.enVentanas([&] {
            TkvDBGrid& g = *historico->kvDBGridLista;
            const QFontMetrics medida = historico->LabelOrdenacion->fontMetrics();
            QString largo;
            for (const QString& linea : g.Selected()) {
                const QString t = linea.section(QLatin1Char('\t'), 2, 2);
                db::Field* f =
                    historico->ConsultaLista()->findField(linea.section(QLatin1Char('\t'), 0, 0));
                if (f && !f->origin().isEmpty() &&
                    medida.horizontalAdvance(t) > medida.horizontalAdvance(largo))
                    largo = t;
            }
            return largo;
        });
        ClicEnColumna(u, *historico, titulo);
        u.clic(u.enVentanas([&] {
            return Boton(*historico->PaginaLista,
                         ascendente ? QStringLiteral("  &Asc.") : QStringLiteral("  &Desc."));
        }));
        // The label reads the title followed by " Ascendente" or " Descendente".
        u.esperarQue([&] { return historico->LabelOrdenacion->text() == titulo + sentido; },
                     QStringLiteral("the sort shown"));
        // The pause lets the layout settle before the label is measured.
        QTest::qSleep(500);
        u.enVentanas([&] {
            TkvEtiquetaRecortada& e = *historico->LabelOrdenacion;
            visible = e.TextoVisible();
            // The label's content width is compared with the full text's advance: the whole text
            // fits only when the content width is at least that advance.
            anchoEtiqueta = e.contentsRect().width();
            anchoTexto = e.fontMetrics().horizontalAdvance(e.text());
        });
    });
    Esperar(usuario);
    const QString ruta = captura(QStringLiteral("orden"));
    QVERIFY(!ruta.isEmpty());
    qInfo("screenshot: %s (%s, %d of %d pixels)", qPrintable(ruta), qPrintable(visible),
          anchoEtiqueta, anchoTexto);
    // The visible text must keep the direction, equal the whole label text, and fit within the
    // label, and the tooltip must carry the same text.
    QVERIFY2(visible.endsWith(sentido), qPrintable(visible));
    // The row leaves room for the whole title and its direction.
    QCOMPARE(visible, titulo + sentido);
    QVERIFY2(anchoEtiqueta >= anchoTexto, qPrintable(QString::number(anchoEtiqueta)));
    QCOMPARE(historico->LabelOrdenacion->toolTip(), titulo + sentido);
}

int main(int argc, char** argv)
{
    // The test application is created on a display of kPantalla's size.
    return prueba::CorrerEnPantalla<TAplicacionLegajario, TestPantallaFiltros>(argc, argv,
                                                                               kPantalla);
}

#include "tst_pantalla_filtros.moc"
