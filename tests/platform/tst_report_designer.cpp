/*
 * Drives the report designer as a user would and checks the template it edits. Disenador shows a
 * Designer wired to PreguntasGuion, which answers its questions from a script and records errors,
 * and to a saver that keeps each saved byte array. Tests then send mouse and key events to the
 * canvas viewport, mapping page points to pixels with punto, and read item and band values back
 * from currentTemplate. Most tests end by undoing every step and comparing with plantillaBase, so
 * each edit must be one undo command that restores the template exactly. The last tests give the
 * designer a report::Engine on a temporary database to list data set fields.
 */
#include "BaseTemporal.h"

#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QImage>
#include <QLineEdit>
#include <QListWidget>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QUndoStack>
#include <report/Designer.h>
#include <report/DesignerCanvas.h>
#include <report/DesignerDataSets.h>
#include <report/DesignerFields.h>
#include <report/DesignerProperties.h>
#include <report/Engine.h>
#include <report/TemplateFile.h>

using report::Band;
using report::Designer;
using report::DesignerQuestions;
using report::DesignerSelection;
using report::Item;
using report::Template;

namespace {

// Answers the designer's questions from a script and records them.
class PreguntasGuion : public DesignerQuestions
{
public:
    // Answers are used front first. Once the list is empty every question is answered Cancel,
    // which keeps the designer open.
    QList<SaveAnswer> respuestas;
    // Number of askSaveChanges calls.
    int preguntas = 0;
    // Messages passed to showError, in order, kept instead of shown.
    QStringList errores;
    // Path returned by chooseImageFile; empty means no file was chosen.
    QString imagen;

    SaveAnswer askSaveChanges(QWidget*) override
    {
        ++preguntas;
        return respuestas.isEmpty() ? SaveAnswer::Cancel : respuestas.takeFirst();
    }
    QString chooseImageFile(QWidget*) override { return imagen; }
    void showError(QWidget*, const QString& text) override { errores.append(text); }
};

// A template with a header and a detail band, one text in each.
Template plantillaBase()
{
    Template t;
    t.title = QStringLiteral("Listado de prueba");
    Band cabecera;
    cabecera.kind = Band::Kind::PageHeader;
    cabecera.height = 20;
    Item titulo;
    titulo.kind = Item::Kind::Text;
    titulo.text = QStringLiteral("Cabecera");
    titulo.left = 10;
    titulo.top = 5;
    titulo.width = 40;
    titulo.height = 6;
    cabecera.items.push_back(titulo);
    Band detalle;
    detalle.kind = Band::Kind::Detail;
    detalle.height = 12;
    Item campo;
    campo.kind = Item::Kind::Field;
    campo.field = QStringLiteral("NOMBRE");
    campo.left = 5;
    campo.top = 2;
    campo.width = 30;
    campo.height = 5;
    detalle.items.push_back(campo);
    // Band 0 is the header, 20 high, with a 40x6 text at (10, 5). Band 1 is the detail, 12 high,
    // with a 30x5 field at (5, 2). The {band, item} selections and the expected numbers in the
    // tests start from these values.
    t.bands = {cabecera, detalle};
    return t;
}

// The designer shown, so that the mouse and the keyboard reach its page.
struct Disenador
{
    // The designer gets this object's address in the constructor. Declared first, it is built
    // before the designer and destroyed after it.
    PreguntasGuion preguntas;
    Designer designer;
    QList<QByteArray> guardados;

    explicit Disenador(const Template& t = plantillaBase())
    {
        designer.setQuestions(&preguntas);
        // The saver captures this, so a Disenador must not be copied or moved once built.
        designer.setSaver([this](const QByteArray& bytes) { guardados.append(bytes); });
        designer.setTemplate(t);
        designer.show();
        designer.activateWindow();
        if (!QTest::qWaitForWindowExposed(&designer))
            qWarning("the designer was not exposed");
    }

    report::DesignerCanvas& lienzo() { return designer.canvas(); }
    const Template& modelo() { return designer.currentTemplate(); }
    // Read through currentTemplate on each call, so it gives the item as it stands after the
    // latest edit.
    const Item& elemento(int banda, int i)
    {
        return modelo().bands[size_t(banda)].items[size_t(i)];
    }

    // Maps a page point to viewport pixels at the current zoom.
    QPoint punto(const QPointF& escena) { return lienzo().mapFromScene(escena); }

    void arrastrar(const QPointF& desde, const QPointF& hasta)
    {
        QWidget* vista = lienzo().viewport();
        QTest::mousePress(vista, Qt::LeftButton, {}, punto(desde));
        // Through a point on the way, as a hand does.
        QTest::mouseMove(vista, punto((desde + hasta) / 2));
        QTest::mouseMove(vista, punto(hasta));
        QTest::mouseRelease(vista, Qt::LeftButton, {}, punto(hasta));
    }

    void tecla(Qt::Key key, Qt::KeyboardModifiers mods = {})
    {
        // Keys go to the viewport, and the tests that use this first give the canvas focus.
        QTest::keyClick(lienzo().viewport(), key, mods);
    }
};

// A 4x3 red PNG made in memory. imagen writes it to a file and expects the item to store these
// same bytes.
QByteArray png()
{
    QImage image(4, 3, QImage::Format_RGB32);
    image.fill(Qt::red);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

} // namespace

class TstReportDesigner : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void listaDeSeleccion_data();
    void listaDeSeleccion();

    void arrastrarMueveYDeshacerDevuelve();
    void arrastrarALaOtraBanda();
    void asaRedimensiona();
    void bordeDeBandaCambiaSuAltura();
    void teclado();
    void anadirElementos_data();
    void anadirElementos();
    void bandasEnSuOrden();
    void zoomAlAncho();
    void copiarPegarYOrden();
    void propiedades();
    void expresionNoValida();
    void imagen();

    void guardarYLeerIgual();
    void guardarFalla();
    void cargar_data();
    void cargar();
    void cerrarConCambios_data();
    void cerrarConCambios();

    void conjuntoSinConexion();
    void camposDeBaseReal();
    void soloSelect();
    void campoDeLaListaAlInforme();
};

void TstReportDesigner::initTestCase()
{
    SALTAR_SIN_SERVIDOR();
    prueba::PrepararProceso();
}

void TstReportDesigner::listaDeSeleccion_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QStringList>("campos");
    // Names are upper-cased. An alias, with or without AS, wins over the column, and a table
    // prefix is dropped.
    QTest::newRow("columnas y alias")
        << "SELECT NOMBRE, d.NUMERO, d.FECHA AS Dia, IMPORTE total FROM DOCS d"
        << QStringList{"NOMBRE", "NUMERO", "DIA", "TOTAL"};
    // Expressions without an alias give nothing. The AS inside CAST's parentheses is not an alias.
    QTest::newRow("expresiones sin nombre fuera")
        << "select a || b, COUNT(*), CAST(x AS INTEGER), CAST(y AS INTEGER) AS Y from t"
        << QStringList{"Y"};
    // Commas inside calls, quotes and comments do not split the list.
    QTest::newRow("comas dentro de funciones, literales y comentarios")
        << "SELECT COALESCE(A, B, 'x,y') AS AB, /* C, D */ E -- F, G\n, \"H,I\" AS HI FROM T"
        << QStringList{"AB", "E", "HI"};
    // A subquery or a CASE counts only when it has an alias.
    QTest::newRow("subselect y CASE") << "SELECT (SELECT MAX(X) FROM U WHERE U.A = T.A) AS M, "
                                         "CASE WHEN A > 0 THEN 1 ELSE 0 END, "
                                         "CASE WHEN A > 0 THEN 1 ELSE 0 END AS SIGNO FROM T"
                                      << QStringList{"M", "SIGNO"};
    // Stars give no names.
    QTest::newRow("estrella") << "SELECT *, T.* FROM T" << QStringList{};
    // A "*" used for multiplication is not a star.
    QTest::newRow("producto con alias")
        << "SELECT A * 2 DOBLE, B*C AS P FROM T" << QStringList{"DOBLE", "P"};
    // FIRST and DISTINCT are not list items.
    QTest::newRow("FIRST y DISTINCT")
        << "SELECT FIRST 10 DISTINCT CODIGO FROM T" << QStringList{"CODIGO"};
    // Only a statement that is itself a SELECT gives names. INSERT with a SELECT gives none, and
    // so does empty text.
    QTest::newRow("no es una SELECT") << "DELETE FROM T WHERE A = 1" << QStringList{};
    QTest::newRow("INSERT con SELECT") << "INSERT INTO T SELECT A FROM U" << QStringList{};
    QTest::newRow("vacia") << "" << QStringList{};
}

void TstReportDesigner::listaDeSeleccion()
{
    QFETCH(QString, sql);
    QFETCH(QStringList, campos);
    QCOMPARE(report::selectListFieldNames(sql), campos);
}

void TstReportDesigner::arrastrarMueveYDeshacerDevuelve()
{
    Disenador d;
    const Template antes = d.modelo();
    const QRectF r = d.lienzo().itemRect({1, 0});
    // Dragging the field item by (12, 3) moves it from (5, 2) to (17, 5) and leaves its size
    // unchanged.
    d.arrastrar(r.center(), r.center() + QPointF(12, 3));

    QCOMPARE(d.lienzo().selection(), (DesignerSelection{1, 0}));
    QCOMPARE(d.elemento(1, 0).left, 17.0);
    QCOMPARE(d.elemento(1, 0).top, 5.0);
    QCOMPARE(d.elemento(1, 0).width, 30.0);
    // The whole drag, with its intermediate moves, is one undo step.
    QCOMPARE(d.designer.undoStack().count(), 1);
    QVERIFY(d.designer.isModified());

    // Undo restores the template exactly and, back at the unmodified state, clears isModified;
    // redo moves the item again.
    d.designer.undoStack().undo();
    QCOMPARE(d.modelo(), antes);
    QVERIFY(!d.designer.isModified());
    d.designer.undoStack().redo();
    QCOMPARE(d.elemento(1, 0).left, 17.0);

    // Dropped below the last band: it stays in its own, at the bottom.
    const QRectF ahora = d.lienzo().itemRect({1, 0});
    // 80 down is past the band's bottom, so top is clamped to 12 - 5 = 7.
    d.arrastrar(ahora.center(), ahora.center() + QPointF(0, 80));
    QCOMPARE(d.elemento(1, 0).top, 7.0);
    QCOMPARE(d.elemento(1, 0).left, 17.0);
    d.designer.undoStack().undo();

    // A click without a drag changes nothing.
    const int pasos = d.designer.undoStack().index();
    const QPoint centro = d.punto(d.lienzo().itemRect({1, 0}).center());
    QTest::mouseClick(d.lienzo().viewport(), Qt::LeftButton, {}, centro);
    QCOMPARE(d.designer.undoStack().index(), pasos);
    // Count stays 2: the undone drop is still on the stack for redo, and the click pushed nothing.
    QCOMPARE(d.designer.undoStack().count(), 2);
}

void TstReportDesigner::arrastrarALaOtraBanda()
{
    Disenador d;
    const QRectF cabecera = d.lienzo().bandRect(0);
    const QRectF r = d.lienzo().itemRect({1, 0});
    // Into the header, 4 mm below its top.
    const QPointF destino(r.center().x(), cabecera.top() + 4 + r.height() / 2);
    d.arrastrar(r.center(), destino);

    // The item leaves the detail and is appended to the header as item 1, with top 4 and its left
    // of 5 kept, and it is selected there.
    QCOMPARE(d.modelo().bands[1].items.size(), size_t(0));
    QCOMPARE(d.modelo().bands[0].items.size(), size_t(2));
    QCOMPARE(d.elemento(0, 1).field, QStringLiteral("NOMBRE"));
    QCOMPARE(d.elemento(0, 1).top, 4.0);
    QCOMPARE(d.elemento(0, 1).left, 5.0);
    QCOMPARE(d.lienzo().selection(), (DesignerSelection{0, 1}));

    d.designer.undoStack().undo();
    QCOMPARE(d.modelo(), plantillaBase());
    QCOMPARE(d.lienzo().selection().band, 0); // the item it named is gone
}

void TstReportDesigner::asaRedimensiona()
{
    Disenador d;
    const QRectF r = d.lienzo().itemRect({0, 0});
    d.lienzo().setSelection({0, 0});
    // Dragging the bottom-right handle by (-15, 4) makes the 40x6 text 25x10, while its top-left
    // stays at (10, 5).
    d.arrastrar(r.bottomRight(), r.bottomRight() + QPointF(-15, 4));
    QCOMPARE(d.elemento(0, 0).width, 25.0);
    QCOMPARE(d.elemento(0, 0).height, 10.0);
    QCOMPARE(d.elemento(0, 0).left, 10.0);
    QCOMPARE(d.elemento(0, 0).top, 5.0);

    // Never below the least size, however far the hand goes.
    d.arrastrar(d.lienzo().itemRect({0, 0}).bottomRight(),
                d.lienzo().itemRect({0, 0}).topLeft() - QPointF(5, 5));
    QCOMPARE(d.elemento(0, 0).width, report::DesignerCanvas::MinimumSize);
    QCOMPARE(d.elemento(0, 0).height, report::DesignerCanvas::MinimumSize);
    // Each resize drag is one step.
    QCOMPARE(d.designer.undoStack().count(), 2);
}

void TstReportDesigner::bordeDeBandaCambiaSuAltura()
{
    Disenador d;
    const QRectF banda = d.lienzo().bandRect(1);
    // A point on the detail band's bottom edge, 20 in from its right so no item is under it.
    // Dragging 8 down makes the band 12 + 8 = 20 high and selects the band itself, with item -1.
    const QPointF borde(banda.right() - 20, banda.bottom());
    d.arrastrar(borde, borde + QPointF(0, 8));
    QCOMPARE(d.modelo().bands[1].height, 20.0);
    QCOMPARE(d.lienzo().bandRect(1).height(), 20.0);
    QCOMPARE(d.lienzo().selection(), (DesignerSelection{1, -1}));
    d.designer.undoStack().undo();
    QCOMPARE(d.modelo().bands[1].height, 12.0);
}

void TstReportDesigner::teclado()
{
    Disenador d;
    d.lienzo().setSelection({0, 0});
    d.lienzo().setFocus();
    // An arrow moves the item by 1, so two Right and one Down take (10, 5) to (12, 6). With
    // Control it moves 0.1, so 12 becomes 11.9.
    d.tecla(Qt::Key_Right);
    d.tecla(Qt::Key_Right);
    d.tecla(Qt::Key_Down);
    QCOMPARE(d.elemento(0, 0).left, 12.0);
    QCOMPARE(d.elemento(0, 0).top, 6.0);
    d.tecla(Qt::Key_Left, Qt::ControlModifier);
    QCOMPARE(d.elemento(0, 0).left, 11.9);
    // Nudges in a row are one step.
    QCOMPARE(d.designer.undoStack().count(), 1);

    // Shift with an arrow resizes: Right widens 40 to 41 and Up shortens 6 to 5. These resizes
    // make one more step, apart from the moves.
    d.tecla(Qt::Key_Right, Qt::ShiftModifier);
    d.tecla(Qt::Key_Up, Qt::ShiftModifier);
    QCOMPARE(d.elemento(0, 0).width, 41.0);
    QCOMPARE(d.elemento(0, 0).height, 5.0);
    QCOMPARE(d.designer.undoStack().count(), 2);

    // Never out of the band.
    for (int i = 0; i < 15; ++i)
        d.tecla(Qt::Key_Left);
    // Fifteen presses would take 11.9 below zero, but left stops at 0.
    QCOMPARE(d.elemento(0, 0).left, 0.0);
    for (int i = 0; i < 20; ++i)
        d.tecla(Qt::Key_Down);
    QCOMPARE(d.elemento(0, 0).top, 15.0); // the band's 20 less the item's 5

    // Delete removes the selected item and leaves its band selected.
    d.tecla(Qt::Key_Delete);
    QCOMPARE(d.modelo().bands[0].items.size(), size_t(0));
    QCOMPARE(d.lienzo().selection(), (DesignerSelection{0, -1}));

    // A band's height with Shift and the vertical arrows.
    d.tecla(Qt::Key_Down, Qt::ShiftModifier);
    QCOMPARE(d.modelo().bands[0].height, 21.0);

    // Undoing every step gives back the base template, band height and deleted item included.
    while (d.designer.undoStack().canUndo())
        d.designer.undoStack().undo();
    QCOMPARE(d.modelo(), plantillaBase());
}

void TstReportDesigner::anadirElementos_data()
{
    QTest::addColumn<int>("clase");
    // One row per kind, named with the designer's own kind name.
    for (auto kind : {Item::Kind::Text, Item::Kind::Field, Item::Kind::Expression,
                      Item::Kind::System, Item::Kind::Line, Item::Kind::Box, Item::Kind::Image})
        QTest::newRow(qPrintable(report::DesignerDocument::kindName(kind))) << int(kind);
}

void TstReportDesigner::anadirElementos()
{
    QFETCH(int, clase);
    Disenador d;
    // Nothing selected: into the detail band.
    const DesignerSelection s = d.designer.addItem(Item::Kind(clase));
    // The new item goes after the detail's field item, so it is item 1. It becomes the selection
    // and is placed inside the band.
    QCOMPARE(s, (DesignerSelection{1, 1}));
    QCOMPARE(d.lienzo().selection(), s);
    QCOMPARE(int(d.elemento(1, 1).kind), clase);
    const QRectF r = d.lienzo().itemRect(s);
    QVERIFY(d.lienzo().bandRect(1).contains(r.topLeft()));

    // The new item moves with the mouse like any other.
    const QPointF dentro = r.topLeft() + QPointF(1, std::min(1.0, r.height() / 2));
    // The grab point is 1 right of the corner and at most 1 down, so it falls inside even an item
    // less than 2 high.
    d.arrastrar(dentro, dentro + QPointF(10, 0));
    // An item's left is relative to its band: its page left less the band's page left, plus the 10
    // dragged.
    QCOMPARE(d.elemento(1, 1).left, r.left() - d.lienzo().bandRect(1).left() + 10);

    // Two undos take back the drag and the add, leaving the band selected.
    d.designer.undoStack().undo();
    d.designer.undoStack().undo();
    QCOMPARE(d.modelo(), plantillaBase());
    QCOMPARE(d.lienzo().selection(), (DesignerSelection{1, -1}));
}

void TstReportDesigner::bandasEnSuOrden()
{
    // Starts from the new template's three bands. Added bands take their place in printing order
    // whatever order they come in. A second group header and footer pair nests inside the first as
    // group 1, its header after group 0's and its footer before.
    Disenador d(Designer::newTemplate());
    d.designer.addBand(Band::Kind::Summary);
    d.designer.addBand(Band::Kind::GroupHeader);
    d.designer.addBand(Band::Kind::GroupFooter);
    d.designer.addBand(Band::Kind::GroupHeader);
    d.designer.addBand(Band::Kind::GroupFooter);
    d.designer.addBand(Band::Kind::Title);
    QList<std::pair<Band::Kind, int>> orden;
    for (const Band& b : d.modelo().bands)
        orden.append({b.kind, b.group});
    const QList<std::pair<Band::Kind, int>> esperado = {
        {Band::Kind::PageHeader, 0},  {Band::Kind::Title, 0},   {Band::Kind::GroupHeader, 0},
        {Band::Kind::GroupHeader, 1}, {Band::Kind::Detail, 0},  {Band::Kind::GroupFooter, 1},
        {Band::Kind::GroupFooter, 0}, {Band::Kind::Summary, 0}, {Band::Kind::PageFooter, 0}};
    QCOMPARE(orden, esperado);
    QCOMPARE(d.designer.bandList().count(), 9);
    // Row 3 of the list is the header of group 1.
    QCOMPARE(d.designer.bandList().item(3)->text(), QStringLiteral("Cabecera de grupo 1"));
    QCOMPARE(d.designer.bandList().currentRow(), 1); // the title band just added

    // Choosing a band in the list selects it on the page; removing it takes its items.
    d.designer.bandList().setCurrentRow(4);
    QCOMPARE(d.lienzo().selection(), (DesignerSelection{4, -1}));
    // A text item added to that band goes with it when the band is removed, and undo brings back
    // both.
    d.designer.addItem(Item::Kind::Text);
    d.lienzo().setSelection({4, -1});
    d.designer.removeSelected();
    QCOMPARE(d.modelo().bands.size(), size_t(8));
    d.designer.undoStack().undo();
    QCOMPARE(d.modelo().bands[4].items.size(), size_t(1));
}

void TstReportDesigner::zoomAlAncho()
{
    Disenador d;
    auto* zoom = d.designer.findChild<QComboBox*>();
    QVERIFY(zoom);
    // The zoom combo keeps the factor as item data: 2.0 doubles the size and 0.0 fits the page
    // width to the window.
    zoom->setCurrentIndex(zoom->findData(2.0));
    QCOMPARE(d.lienzo().zoom(), 2.0);
    // 96 pixels per inch over 25.4 mm per inch is about 3.78 pixels per page unit at zoom 1. Once
    // fitted, the page width in pixels is within one of the viewport's width.
    const double pixelesMm = 96.0 / 25.4;
    zoom->setCurrentIndex(zoom->findData(0.0));
    const double ancho = d.lienzo().sceneRect().width() * pixelesMm * d.lienzo().zoom();
    QVERIFY(qAbs(ancho - d.lienzo().viewport()->width()) < 1.0);
    // The fitted zoom follows the window.
    const double antes = d.lienzo().zoom();
    d.designer.resize(d.designer.width() + 200, d.designer.height());
    // QTRY_VERIFY waits, because the new zoom comes only after the resize is processed.
    QTRY_VERIFY(d.lienzo().zoom() > antes);
    // Dragging keeps working at any zoom.
    const QRectF r = d.lienzo().itemRect({1, 0});
    d.arrastrar(r.center(), r.center() + QPointF(10, 0));
    // The item's left goes from 5 to 5 + 10 = 15 at the fitted zoom.
    QCOMPARE(d.elemento(1, 0).left, 15.0);
}

void TstReportDesigner::copiarPegarYOrden()
{
    Disenador d;
    // Before any copy nothing can be pasted, and paste returns an empty selection.
    QVERIFY(!d.designer.canPaste());
    QCOMPARE(d.designer.paste(), DesignerSelection{});
    d.lienzo().setSelection({0, 0});
    d.lienzo().setFocus();
    // Ctrl+C and Ctrl+V on the page copy and paste the selected text. The copy lands 2 right and 2
    // down of the original, at (12, 7), as item 1 of the same band.
    QTest::keyClick(d.lienzo().viewport(), Qt::Key_C, Qt::ControlModifier);
    QVERIFY(d.designer.canPaste());
    QTest::keyClick(d.lienzo().viewport(), Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(d.modelo().bands[0].items.size(), size_t(2));
    QCOMPARE(d.lienzo().selection(), (DesignerSelection{0, 1}));
    QCOMPARE(d.elemento(0, 1).text, QStringLiteral("Cabecera"));
    QCOMPARE(d.elemento(0, 1).left, 12.0);
    QCOMPARE(d.elemento(0, 1).top, 7.0);

    // Into another band, kept inside it.
    d.lienzo().setSelection({1, -1});
    const DesignerSelection pegado = d.designer.paste();
    QCOMPARE(pegado, (DesignerSelection{1, 1}));
    QCOMPARE(d.elemento(1, 1).top, 6.0); // 12 high less 6

    // The order in the band is the order of printing.
    d.lienzo().setSelection({1, 1});
    // Sending to back moves the pasted text to index 0, and the selection follows. Bringing it to
    // front returns it to the end, with the field item at 0 again.
    d.designer.sendSelectedToBack();
    QCOMPARE(d.lienzo().selection(), (DesignerSelection{1, 0}));
    QCOMPARE(d.elemento(1, 0).text, QStringLiteral("Cabecera"));
    d.designer.bringSelectedToFront();
    QCOMPARE(d.lienzo().selection(), (DesignerSelection{1, 1}));
    QCOMPARE(d.elemento(1, 0).field, QStringLiteral("NOMBRE"));

    // Ctrl+Z on the page undoes, Ctrl+Y redoes.
    const int pasos = d.designer.undoStack().index();
    d.lienzo().setFocus();
    QTest::keyClick(d.lienzo().viewport(), Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(d.designer.undoStack().index(), pasos - 1);
    QTest::keyClick(d.lienzo().viewport(), Qt::Key_Y, Qt::ControlModifier);
    QCOMPARE(d.designer.undoStack().index(), pasos);
    while (d.designer.undoStack().canUndo())
        d.designer.undoStack().undo();
    QCOMPARE(d.modelo(), plantillaBase());
}

void TstReportDesigner::propiedades()
{
    Disenador d;
    d.lienzo().setSelection({0, 0});
    auto& p = d.designer.properties();
    // Property editors are looked up by their label.
    auto* texto = qobject_cast<QLineEdit*>(p.editor(QStringLiteral("Texto")));
    QVERIFY(texto);
    texto->setFocus();
    texto->selectAll();
    QTest::keyClicks(texto, QStringLiteral("Total: "));
    texto->insert(QStringLiteral("ñ"));
    // Return commits the typed text as one step.
    QTest::keyClick(texto, Qt::Key_Return);
    QCOMPARE(d.elemento(0, 0).text, QStringLiteral("Total: ñ"));

    auto* ancho = qobject_cast<QDoubleSpinBox*>(p.editor(QStringLiteral("Ancho")));
    QVERIFY(ancho);
    // Two values set in a row give a single width step.
    ancho->setValue(55);
    ancho->setValue(60);
    QCOMPARE(d.elemento(0, 0).width, 60.0);
    auto* negrita = qobject_cast<QCheckBox*>(p.editor(QStringLiteral("Negrita")));
    QVERIFY(negrita);
    negrita->click();
    QVERIFY(d.elemento(0, 0).font.bold);
    // Text, then the width in one step, then bold.
    QCOMPARE(d.designer.undoStack().count(), 3);

    // A move on the page shows in the editors.
    d.lienzo().setFocus();
    d.tecla(Qt::Key_Down);
    auto* arriba = qobject_cast<QDoubleSpinBox*>(p.editor(QStringLiteral("Arriba")));
    // Down moves top from 5 to 6, and the editor shows the new value.
    QCOMPARE(arriba->value(), 6.0);

    auto* color = qobject_cast<QLineEdit*>(p.editor(QStringLiteral("Color")));
    // A text that is not a colour is refused: the item stays black and one error is shown.
    // "#ff0000" then sets red.
    color->setText(QStringLiteral("no-es-un-color"));
    emit color->editingFinished();
    QCOMPARE(d.elemento(0, 0).color, QColor(Qt::black));
    QCOMPARE(d.preguntas.errores.size(), 1);
    color->setText(QStringLiteral("#ff0000"));
    emit color->editingFinished();
    QCOMPARE(d.elemento(0, 0).color, QColor(Qt::red));

    // The band's properties, then the report's.
    d.lienzo().setSelection({1, -1});
    auto* expresion = qobject_cast<QLineEdit*>(p.editor(QStringLiteral("Expresión del grupo")));
    QVERIFY(expresion);
    // With a band selected, item editors such as Texto are gone.
    QVERIFY(!p.editor(QStringLiteral("Texto")));
    // An empty selection shows the report's own properties.
    d.lienzo().setSelection({});
    auto* copias = qobject_cast<QDoubleSpinBox*>(p.editor(QStringLiteral("Copias")));
    QVERIFY(copias);
    copias->setValue(3);
    QCOMPARE(d.modelo().copies, 3);
    auto* sinDatos = qobject_cast<QCheckBox*>(p.editor(QStringLiteral("Imprimir sin datos")));
    sinDatos->click();
    QVERIFY(!d.modelo().printIfEmpty);

    while (d.designer.undoStack().canUndo())
        d.designer.undoStack().undo();
    // Undo also refreshes the open editors, as Copias back at 1 shows.
    QCOMPARE(d.modelo(), plantillaBase());
    QCOMPARE(copias->value(), 1.0);
}

void TstReportDesigner::expresionNoValida()
{
    Disenador d;
    const DesignerSelection s = d.designer.addItem(Item::Kind::Expression);
    auto* texto =
        qobject_cast<QLineEdit*>(d.designer.properties().editor(QStringLiteral("Expresión")));
    QVERIFY(texto);
    // An unbalanced expression is not stored: the item keeps an empty expression and one error is
    // shown.
    texto->setText(QStringLiteral("SUM(SALDO"));
    emit texto->editingFinished();
    QVERIFY(d.elemento(s.band, s.item).expression.isEmpty());
    QCOMPARE(d.preguntas.errores.size(), 1);
    // The editor shows again what is stored.
    QTRY_COMPARE(texto->text(), QString());

    // A valid expression is stored without a new error.
    texto->setText(QStringLiteral("SUM(SALDO) * 2"));
    emit texto->editingFinished();
    QCOMPARE(d.elemento(s.band, s.item).expression, QStringLiteral("SUM(SALDO) * 2"));
    QCOMPARE(d.preguntas.errores.size(), 1);

    d.lienzo().setSelection({s.band, -1});
    auto* grupo = qobject_cast<QLineEdit*>(
        d.designer.properties().editor(QStringLiteral("Expresión del grupo")));
    // A band's group expression is checked the same way.
    grupo->setText(QStringLiteral("CODIGO +"));
    emit grupo->editingFinished();
    QVERIFY(d.modelo().bands[size_t(s.band)].groupExpression.isEmpty());
    QCOMPARE(d.preguntas.errores.size(), 2);
}

void TstReportDesigner::imagen()
{
    Disenador d;
    QTemporaryDir carpeta;
    const QString ruta = carpeta.filePath(QStringLiteral("logo.png"));
    {
        QFile f(ruta);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(png());
    }
    const QString basura = carpeta.filePath(QStringLiteral("no.png"));
    {
        QFile f(basura);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("esto no es una imagen");
    }
    const DesignerSelection s = d.designer.addItem(Item::Kind::Image);
    auto* boton =
        qobject_cast<QPushButton*>(d.designer.properties().editor(QStringLiteral("Imagen")));
    QVERIFY(boton);

    // A file that is not an image leaves the item without an image and shows one error. The real
    // PNG is then stored byte for byte.
    d.preguntas.imagen = basura;
    boton->click();
    // bands[1].items[1] is the image item just added, the same one s names.
    QVERIFY(d.designer.currentTemplate().bands[1].items[1].image.isEmpty());
    QCOMPARE(d.preguntas.errores.size(), 1);

    d.preguntas.imagen = ruta;
    boton->click();
    QCOMPARE(d.elemento(s.band, s.item).image, png());

    // No file chosen: nothing changes.
    d.preguntas.imagen.clear();
    const int pasos = d.designer.undoStack().count();
    boton->click();
    QCOMPARE(d.designer.undoStack().count(), pasos);
}

void TstReportDesigner::guardarYLeerIgual()
{
    Disenador d;
    // With the header selected, the box goes into band 0, so the detail's field stays item 0.
    d.lienzo().setSelection({0, -1});
    d.designer.addItem(Item::Kind::Box);
    const QRectF r = d.lienzo().itemRect({1, 0});
    d.arrastrar(r.center(), r.center() + QPointF(20, 1));
    d.arrastrar(r.center() + QPointF(20, 1), r.center() + QPointF(40, 1));
    // With the second move undone, left is 5 + 20 = 25.
    d.designer.undoStack().undo(); // the second move
    QCOMPARE(d.elemento(1, 0).left, 25.0);

    // save passes the bytes to the saver once, clears isModified and sets wasSaved, and the bytes
    // read back as the same template.
    const QByteArray bytes = d.designer.save();
    QCOMPARE(d.guardados.size(), 1);
    QCOMPARE(d.guardados.first(), bytes);
    QVERIFY(report::templatefile::isTemplate(bytes));
    QVERIFY(!d.designer.isModified());
    QVERIFY(d.designer.wasSaved());
    QCOMPARE(report::templatefile::read(bytes), d.modelo());

    // What was saved opens again as it was, in a designer of its own.
    Designer otro;
    otro.load(bytes);
    QCOMPARE(otro.currentTemplate(), d.modelo());
    QVERIFY(!otro.isModified());

    // An undo after the save is a change again.
    d.designer.undoStack().undo();
    QVERIFY(d.designer.isModified());

    // A template brought in from a file is unsaved until it is saved.
    Designer importado;
    importado.load(bytes);
    importado.markUnsaved();
    QVERIFY(importado.isModified());
}

void TstReportDesigner::guardarFalla()
{
    Disenador d;
    d.designer.addItem(Item::Kind::Text);
    // This saver throws core::Error. Its message goes to showError, and the design stays modified
    // and unsaved.
    d.designer.setSaver([](const QByteArray&) {
        throw core::Error(QStringLiteral("La fila no se puede editar."));
    });
    auto* guardar = d.designer.findChild<QAction*>(QStringLiteral("Guardar"));
    QVERIFY(guardar);
    guardar->trigger();
    QCOMPARE(d.preguntas.errores, QStringList{QStringLiteral("La fila no se puede editar.")});
    QVERIFY(d.designer.isModified());
    QVERIFY(!d.designer.wasSaved());

    // Closing then asks; a save that fails again keeps the window open.
    d.preguntas.respuestas = {DesignerQuestions::SaveAnswer::Save};
    // reject asks, the scripted answer is Save, and the save throws again, so the window stays
    // open with a second error.
    d.designer.reject();
    QVERIFY(d.designer.isVisible());
    QCOMPARE(d.preguntas.errores.size(), 2);
}

void TstReportDesigner::cargar_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("valida");
    // Bytes that are not a template, and the template magic followed by junk, are both refused.
    QTest::newRow("ajena") << QByteArray("QRDesign\x01\x02 otra cosa", 20) << false;
    QTest::newRow("dañada") << QByteArray(report::templatefile::Magic) + QByteArray(40, '\xff')
                            << false;
    // Empty bytes load as a new template without an error.
    QTest::newRow("vacía") << QByteArray() << true;
}

void TstReportDesigner::cargar()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, valida);
    Designer designer;
    designer.setTemplate(plantillaBase());
    bool fallo = false;
    try {
        designer.load(bytes);
    } catch (const report::TemplateError& e) {
        fallo = true;
        // Each refusal carries a message.
        QVERIFY(!e.message().isEmpty());
    }
    QCOMPARE(fallo, !valida);
    // A template that cannot be read leaves the design as it was.
    QCOMPARE(designer.currentTemplate(), valida ? Designer::newTemplate() : plantillaBase());

    QList<QByteArray> guardados;
    // designTemplate given bytes that cannot be read returns false and saves nothing.
    if (!valida)
        QVERIFY(!report::designTemplate(nullptr, QStringLiteral("Edición Listado"), bytes,
                                        [&](const QByteArray& b) { guardados.append(b); }));
    QVERIFY(guardados.isEmpty());
}

void TstReportDesigner::cerrarConCambios_data()
{
    QTest::addColumn<int>("respuesta");
    QTest::addColumn<bool>("abierto");
    QTest::addColumn<int>("guardados");
    QTest::newRow("guardar") << int(DesignerQuestions::SaveAnswer::Save) << false << 1;
    QTest::newRow("descartar") << int(DesignerQuestions::SaveAnswer::Discard) << false << 0;
    QTest::newRow("cancelar") << int(DesignerQuestions::SaveAnswer::Cancel) << true << 0;
}

void TstReportDesigner::cerrarConCambios()
{
    QFETCH(int, respuesta);
    QFETCH(bool, abierto);
    QFETCH(int, guardados);
    Disenador d;
    // Without changes it closes without a question.
    d.designer.close();
    QCOMPARE(d.preguntas.preguntas, 0);
    QVERIFY(!d.designer.isVisible());

    d.designer.show();
    d.designer.addItem(Item::Kind::Text);
    d.preguntas.respuestas = {DesignerQuestions::SaveAnswer(respuesta)};
    // With changes, reject asks once. Save saves and closes with Accepted, Discard closes with
    // Rejected, and Cancel keeps the window open.
    d.designer.reject();
    QCOMPARE(d.preguntas.preguntas, 1);
    QCOMPARE(d.designer.isVisible(), abierto);
    QCOMPARE(d.guardados.size(), guardados);
    QCOMPARE(d.designer.result(), guardados ? int(QDialog::Accepted) : int(QDialog::Rejected));
    // What was saved reads back as the template left in the designer.
    if (guardados)
        QCOMPARE(report::templatefile::read(d.guardados.first()), d.modelo());
}

void TstReportDesigner::conjuntoSinConexion()
{
    Disenador d;
    auto& datos = d.designer.dataSets();
    // Without an engine, the fields come from the text of the SELECT list: CODIGO, the alias RAZON
    // and DOBLE.
    datos.addDataSet();
    QCOMPARE(d.modelo().dataSets.size(), size_t(1));
    datos.nameEdit()->setText(QStringLiteral("Clientes"));
    datos.sqlEdit()->setPlainText(
        QStringLiteral("SELECT c.CODIGO, c.NOMBRE AS RAZON, SALDO * 2 DOBLE\nFROM CLIENTES c"));
    // applyPending commits the name and SQL typed in the panel.
    datos.applyPending();
    QCOMPARE(d.modelo().dataSets[0].name, QStringLiteral("Clientes"));

    // A calculated field follows the columns of the list.
    datos.addCalculated();
    QCOMPARE(d.modelo().dataSets[0].calculatedFields.size(), size_t(1));
    // The table's first column is the name and the second the expression, and edits go straight
    // into the template.
    datos.calculatedFields()->item(0, 0)->setText(QStringLiteral("ETIQUETA"));
    datos.calculatedFields()->item(0, 1)->setText(QStringLiteral("CODIGO + ' ' + RAZON"));
    QCOMPARE(d.modelo().dataSets[0].calculatedFields[0].name, QStringLiteral("ETIQUETA"));
    QCOMPARE(d.modelo().dataSets[0].calculatedFields[0].expression,
             QStringLiteral("CODIGO + ' ' + RAZON"));
    datos.setCurrent(QStringLiteral("Clientes"));
    QCOMPARE(datos.fields(), (QStringList{"CODIGO", "RAZON", "DOBLE", "ETIQUETA"}));
    // Data set names match regardless of case.
    QCOMPARE(d.designer.fieldNames(QStringLiteral("clientes")), datos.fields());

    // The name is offered to the report and to field items.
    d.lienzo().setSelection({1, 0});
    auto* conjunto =
        qobject_cast<QComboBox*>(d.designer.properties().editor(QStringLiteral("Datos")));
    QVERIFY(conjunto);
    QVERIFY(conjunto->findText(QStringLiteral("Clientes")) >= 0);
    conjunto->setCurrentText(QStringLiteral("Clientes"));
    // The edit is committed on editingFinished, emitted here by hand.
    emit conjunto->lineEdit()->editingFinished();
    QCOMPARE(d.elemento(1, 0).dataSet, QStringLiteral("Clientes"));
    auto* campo = qobject_cast<QComboBox*>(d.designer.properties().editor(QStringLiteral("Campo")));
    // The field editor offers the data set's four fields.
    QCOMPARE(campo->count(), 4);

    // A rename carries the items that use the data set along.
    datos.nameEdit()->setText(QStringLiteral("Deudores"));
    datos.applyPending();
    QCOMPARE(d.elemento(1, 0).dataSet, QStringLiteral("Deudores"));

    // Removing the data set is one undo step.
    datos.removeDataSet();
    QVERIFY(d.modelo().dataSets.empty());
    d.designer.undoStack().undo();
    QCOMPARE(d.modelo().dataSets[0].name, QStringLiteral("Deudores"));
}

void TstReportDesigner::camposDeBaseReal()
{
    BaseTemporal base({QStringLiteral("CREATE TABLE CLIENTES (CODIGO VARCHAR(12) NOT NULL, "
                                      "NOMBRE VARCHAR(60), SALDO DOUBLE PRECISION)"),
                       QStringLiteral("CREATE TABLE ZONAS (ZONA INTEGER)")});
    Ejecutar(base.db(), QStringLiteral("INSERT INTO CLIENTES VALUES ('C1', 'Uno', 1)"));
    base.db().transaction().commit();

    Template t = plantillaBase();
    report::DataSetDef clientes;
    clientes.name = QStringLiteral("Clientes");
    // "*" needs the database to be named.
    clientes.sql =
        QStringLiteral("SELECT c.*, z.ZONA FROM CLIENTES c, ZONAS z WHERE c.SALDO > :MINIMO");
    // A parameter for ":MINIMO" in the data set's SQL.
    clientes.parameters.push_back({QStringLiteral("MINIMO"), 0, QString()});
    clientes.calculatedFields.push_back({QStringLiteral("ETIQUETA"), QStringLiteral("NOMBRE")});
    t.dataSets.push_back(clientes);

    report::Engine engine;
    engine.setDatabase(&base.db());
    Disenador d(t);
    // Without an engine, "c.*" yields no names, leaving ZONA and ETIQUETA. With the engine, the
    // database also supplies the columns of CLIENTES.
    QCOMPARE(d.designer.fieldNames(QStringLiteral("Clientes")), (QStringList{"ZONA", "ETIQUETA"}));
    d.designer.setEngine(&engine);
    const QStringList esperados{"CODIGO", "NOMBRE", "SALDO", "ZONA", "ETIQUETA"};
    QCOMPARE(d.designer.fieldNames(QStringLiteral("Clientes")), esperados);
    d.designer.dataSets().setCurrent(QStringLiteral("Clientes"));
    QCOMPARE(d.designer.dataSets().fields(), esperados);
    // Listing the fields reports no error.
    QVERIFY(d.designer.dataSets().fieldError().isEmpty());

    // Listing the fields ran nothing that stays: the table reads as before.
    QCOMPARE(Valor(base.db(), QStringLiteral("SELECT COUNT(*) FROM CLIENTES")).toInt(), 1);

    // A column the table does not have: the panel says so, the list is empty.
    d.designer.dataSets().sqlEdit()->setPlainText(QStringLiteral("SELECT NADA FROM CLIENTES"));
    d.designer.dataSets().applyPending();
    QVERIFY(d.designer.dataSets().fields().isEmpty());
    QVERIFY(!d.designer.dataSets().fieldError().isEmpty());
}

void TstReportDesigner::soloSelect()
{
    BaseTemporal base({QStringLiteral("CREATE TABLE CLIENTES (CODIGO VARCHAR(12))")});
    Ejecutar(base.db(), QStringLiteral("INSERT INTO CLIENTES VALUES ('C1')"));
    base.db().transaction().commit();

    Template t = plantillaBase();
    report::DataSetDef borrar;
    borrar.name = QStringLiteral("Borrar");
    // A DELETE as a data set; listing its fields must not run it.
    borrar.sql = QStringLiteral("DELETE FROM CLIENTES");
    t.dataSets.push_back(borrar);
    report::Engine engine;
    engine.setDatabase(&base.db());
    Disenador d(t);
    d.designer.setEngine(&engine);
    d.designer.dataSets().setCurrent(QStringLiteral("Borrar"));
    // It gives no fields and an error, and after a commit the table still has its one row.
    QVERIFY(d.designer.dataSets().fields().isEmpty());
    QVERIFY(!d.designer.dataSets().fieldError().isEmpty());
    base.db().transaction().commit();
    QCOMPARE(Valor(base.db(), QStringLiteral("SELECT COUNT(*) FROM CLIENTES")).toInt(), 1);
}

void TstReportDesigner::campoDeLaListaAlInforme()
{
    Template t = plantillaBase();
    // Clientes is the report's own data set.
    t.reportDataSet = QStringLiteral("Clientes");
    t.dataSets.push_back({QStringLiteral("Clientes"),
                          QStringLiteral("SELECT CODIGO, NOMBRE FROM CLIENTES"),
                          {},
                          {}});
    t.dataSets.push_back(
        {QStringLiteral("Zonas"), QStringLiteral("SELECT ZONA FROM ZONAS"), {}, {}});
    Disenador d(t);
    auto& datos = d.designer.dataSets();
    d.lienzo().setSelection({0, -1});

    datos.setCurrent(QStringLiteral("Clientes"));
    QListWidgetItem* codigo = datos.fieldList()->item(0);
    QCOMPARE(codigo->text(), QStringLiteral("CODIGO"));
    // A double-click adds a field item to the selected band as item 1. For the report's data set,
    // the item's dataSet stays empty.
    emit datos.fieldList()->itemDoubleClicked(codigo);
    // Into the selected band; the report's own rows need no data set name.
    QCOMPARE(d.lienzo().selection(), (DesignerSelection{0, 1}));
    QCOMPARE(d.elemento(0, 1).kind, Item::Kind::Field);
    QCOMPARE(d.elemento(0, 1).field, QStringLiteral("CODIGO"));
    QVERIFY(d.elemento(0, 1).dataSet.isEmpty());

    datos.setCurrent(QStringLiteral("Zonas"));
    // A field from another data set records that data set's name. The two adds are two steps.
    emit datos.fieldList()->itemDoubleClicked(datos.fieldList()->item(0));
    QCOMPARE(d.elemento(0, 2).dataSet, QStringLiteral("Zonas"));
    QCOMPARE(d.elemento(0, 2).field, QStringLiteral("ZONA"));
    QCOMPARE(d.designer.undoStack().count(), 2);

    // Dragged onto the page: where it was dropped, in the band under the hand.
    datos.setCurrent(QStringLiteral("Clientes"));
    const QModelIndex nombre = datos.fieldList()->model()->index(1, 0);
    // mimeData returns a new object that the caller owns, held here in a unique_ptr.
    std::unique_ptr<QMimeData> arrastre(datos.fieldList()->model()->mimeData({nombre}));
    QVERIFY(arrastre);
    const QRectF detalle = d.lienzo().bandRect(1);
    const QPoint soltar = d.punto(detalle.topLeft() + QPointF(60, 3));
    // The drop is checked only after the enter event has been accepted. The item lands where the
    // drop point falls, 60 right and 3 down in band 1.
    QDragEnterEvent entrar(soltar, Qt::CopyAction, arrastre.get(), Qt::LeftButton, {});
    QApplication::sendEvent(d.lienzo().viewport(), &entrar);
    QVERIFY(entrar.isAccepted());
    QDropEvent suelta(soltar, Qt::CopyAction, arrastre.get(), Qt::LeftButton, {});
    QApplication::sendEvent(d.lienzo().viewport(), &suelta);
    QCOMPARE(d.lienzo().selection(), (DesignerSelection{1, 1}));
    QCOMPARE(d.elemento(1, 1).field, QStringLiteral("NOMBRE"));
    QVERIFY(d.elemento(1, 1).dataSet.isEmpty());
    QCOMPARE(d.elemento(1, 1).left, 60.0);
    QCOMPARE(d.elemento(1, 1).top, 3.0);
    QCOMPARE(d.designer.undoStack().count(), 3);

    // Program data sets are offered, not edited.
    d.designer.setProgramDataSets({QStringLiteral("tEmpresas")});
    // A program data set can be chosen and is listed, but its name cannot be edited.
    datos.setCurrent(QStringLiteral("tEmpresas"));
    QCOMPARE(datos.current(), QStringLiteral("tEmpresas"));
    QVERIFY(!datos.nameEdit()->isEnabled());
    QVERIFY(datos.dataSetNames().contains(QStringLiteral("tEmpresas")));
}

// QTEST_MAIN creates the full application the designer's widgets need.
QTEST_MAIN(TstReportDesigner)
#include "tst_report_designer.moc"
