// The entry sheet: its rules (file types, names, association, marking) and the
// sheet itself run offscreen on a real module database and archive, its
// questions answered by the test presenter and its modal loop replaced by a
// function that drives it.

#include "FichaEnArchivo.h"
#include "RaicesQueNoSirven.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QPdfView>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>
#include <data/ReglasArchivo.h>
#include <db/Transaction.h>
#include <documents/EntradaDocumentos.h>
#include <documents/EntradaDocumentosReglas.h>
#include <documents/GrabacionDocumento.h>
#include <documents/MantenimientoDocumentos.h>
#include <documents/ReglasNavegador.h>
#include <files/Errors.h>
#include <kvBoton.h>
#include <kvDBEdit.h>
#include <kvRxMemoryData.h>
#include <memory>
#include <messages/Excepciones.h>
#include <messages/Guardia.h>
#include <scanning/EscanearDocumento.h>

using namespace prueba;

namespace {

using Tipo = TPresentadorPrueba::Tipo;

// The test presenter with the multiple file choice scripted too.
class PresentadorFicheros : public TPresentadorPrueba
{
public:
    // Queue of file lists for the multiple-file dialog, one list per call in the order they were
    // appended; a test that never appends gets no choice at all.
    QList<QStringList> varios;
    // Hands out the front list and removes it, so two dialogs in one test see two different lists;
    // with the queue empty it returns nullopt, as a cancelled dialog would.
    std::optional<QStringList> Ficheros(const TDatosDialogoFichero&) override
    {
        if (varios.isEmpty())
            return std::nullopt;
        return varios.takeFirst();
    }
};

// Turns an ASCII field name into a QString through Latin-1; every name passed here is plain ASCII,
// such as "IDDOCUMENTOS".
QString F(const char* nombre)
{
    return QLatin1String(nombre);
}

} // namespace

// Qt Test runs each private slot below as a test, and a slot ending in _data supplies the rows
// that the slot of the same name reads with QFETCH.
class TestEntradaDocumentos : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    // Drops the environment only after every test has run, because initTestCase builds it once for
    // the whole class.
    void cleanupTestCase() { entorno_.reset(); }

    void tipoPorExtension_data();
    void tipoPorExtension();
    void nombresQueSalenDelArchivo_data();
    void nombresQueSalenDelArchivo();
    void nombreAsociable_data();
    void nombreAsociable();
    void marcaVariosFicheros_data();
    void marcaVariosFicheros();
    void colorYCuenta();

    void confirmarArchivaYRegistra();
    void elFocoNoMueveLosCampos();
    void tabuladorSaleDeLasNotas();
    void noConfirmarUnAltaNoDejaNada();
    void noConfirmarUnaEdicionRegistraFC();
    void cerrarSinGrabarNoDejaNada_data();
    void cerrarSinGrabarNoDejaNada();
    void automaticoSinPreguntas();
    void edicionConFicheroNuevoLoArchiva();
    void edicionQueRenombraConservaElFichero();
    void edicionSinLineaConservaLaCarpeta();
    void variosFicherosConXml();
    void variosFicherosRespondeNo();
    void sinTituloNoSeEligeFichero();
    void nombreTecleadoNoSaleDelArchivo();
    void escaneoConNombreQueSaleSeRechaza();
    void escaneoPdfSeMuestraYArchiva();
    void asociacionPorNombre();
    void asociacionReglas_data();
    void asociacionReglas();
    void postQueNoGrabaNoAsocia();
    void empresaDelRegistro_data();
    void empresaDelRegistro();
    void variosFicherosConUnoQueFalta();
    void variosFicherosMarcaFallida();
    void edicionFallidaSinFM();
    void sinFicheroNombraElCampoComoLaFicha();
    void carpetaCambiadaConLaFichaAbierta_data();
    void carpetaCambiadaConLaFichaAbierta();
    void escaneoEnCarpetaBorrada();
    void carpetaCambiadaAlMismoTiempo_data();
    void carpetaCambiadaAlMismoTiempo();
    void arbolLeidoTrasElRechazo_data();
    void arbolLeidoTrasElRechazo();
    void raizQueNoSirve_data();
    void raizQueNoSirve();

private:
    // Helpers that hand each test the connections, the browser's data and the line's folder, so
    // the tests never reach into the fixture directly.
    db::Database& base() { return f_.base(); }
    // The calling program's database, where the LEGAJARIOSN marks on invoices and mandates are
    // read and reset, as opposed to the documents database that base() returns.
    db::Database& llamante() { return f_.modulo->sesion.BaseDatos_OR3; }
    TDatos& datos() { return f_.datos(); }
    QString carpetaLinea() const { return f_.carpetaLinea(); }
    // Writes a source file under escaneos/ inside the archive directory and returns its full path;
    // the default content is only a PDF header, so tests that compare bytes pass their own
    // content.
    QString original(const QString& nombre, const QByteArray& contenido = "%PDF-1.4\n");
    // Counts the rows of a table; the name is pasted into the SQL, so only the literal table names
    // used in this file reach it.
    int filasDe(const char* tabla)
    {
        return Valor(base(), QStringLiteral("SELECT COUNT(*) FROM ") + QLatin1String(tabla))
            .toInt();
    }
    QStringList operaciones() { return f_.operaciones(); }
    void documento(int id, const QString& nombre, int empresa = 1, const QString& programa = "O",
                   int linea = 10);
    // Opens the sheet for a new document and lets the given function drive it in place of its
    // modal loop; the checks inside the function run while the sheet is up.
    void alta(const std::function<void(TFormEntradaDocumentos&)>& conducir) { f_.alta(conducir); }

    // Built once in initTestCase and shared by every test.
    std::unique_ptr<EntornoArchivo> entorno_;
    // Replaced in init, so answers scripted by one test never reach the next.
    std::unique_ptr<PresentadorFicheros> presentador_;
    FichaEnArchivo f_;
};

void TestEntradaDocumentos::initTestCase()
{
    // Process setup runs before the server check, so a run without a server still skips cleanly
    // instead of failing.
    PrepararProceso();
    SALTAR_SIN_SERVIDOR();
    entorno_ = EntornoActualizado();
}

void TestEntradaDocumentos::init()
{
    // Each test starts with an empty answer queue and an empty file-list queue.
    presentador_ = std::make_unique<PresentadorFicheros>();
    f_.preparar(*entorno_);
    // Clears every mark in the caller's tables, so any LEGAJARIOSN of 1 that a test finds was set
    // by that test.
    Ejecutar(llamante(), QStringLiteral("UPDATE MANDATOS_ADEUDOS_SEPA SET LEGAJARIOSN = 0"));
    Ejecutar(llamante(), QStringLiteral("UPDATE FACTURASVENTA SET LEGAJARIOSN = 0"));
}

void TestEntradaDocumentos::cleanup()
{
    // Gives the presenter back to the fixture at the end of each test, together with whatever
    // answers and calls it recorded.
    f_.terminar(presentador_);
}

QString TestEntradaDocumentos::original(const QString& nombre, const QByteArray& contenido)
{
    // Sources live under escaneos/ and not in a line's folder, so checks that a line's folder is
    // empty are not disturbed by them.
    const QString ruta = f_.archivo->filePath(QStringLiteral("escaneos/") + nombre);
    EscribirFichero(ruta, contenido);
    return ruta;
}

void TestEntradaDocumentos::documento(int id, const QString& nombre, int empresa,
                                      const QString& programa, int linea)
{
    // The date and user are fixed; only the id, line, name, company and program vary. TIPO_FICHERO
    // is always 'P' and VERSION_DOCUMENTO always 1.
    Ejecutar(base(),
             QStringLiteral("INSERT INTO DOCUMENTOS (IDDOCUMENTOS, ID_LINEATIPODOCUMENTO, "
                            "NOMBRE_FICHERO, TIPO_FICHERO, FECHAALTA, USUARIOALTA, "
                            "ID_EMPRESAADMINISTRADOR, PROGRAMAORIGEN, NUMERO_REGISTRO, "
                            "VERSION_DOCUMENTO) VALUES (:ID, :LINEA, :NOMBRE, 'P', '2024-03-01', "
                            "'ana', :EMPRESA, :PROGRAMA, :NUMERO, 1)"),
             {id, linea, nombre, empresa, programa, id});
}

// ---- rules -----------------------------------------------------------------

void TestEntradaDocumentos::tipoPorExtension_data()
{
    // Each row gives a path, the type letter expected and the icon index expected.
    QTest::addColumn<QString>("ruta");
    QTest::addColumn<QString>("letra");
    QTest::addColumn<int>("icono");
    QTest::newRow("pdf") << "/a/f.pdf"
                         << "P" << 0;
    // An upper-case ".PDF" is expected to get the same letter and icon as an unlisted extension
    // and not the pdf ones, so the rows expect extensions to be matched by case.
    QTest::newRow("PDF en mayúsculas") << "/a/f.PDF"
                                       << "I" << 4;
    QTest::newRow("docx") << "/a/f.docx"
                          << "W" << 1;
    QTest::newRow("xlsx") << "/a/f.xlsx"
                          << "E" << 2;
    // A Windows path with backslashes must still yield its extension.
    QTest::newRow("xml") << "C:\\a\\f.xml"
                         << "X" << 9;
    QTest::newRow("mpeg") << "/a/f.mpeg"
                          << "M" << 5;
    QTest::newRow("htm") << "/a/f.htm"
                         << "H" << 12;
    QTest::newRow("sin lista") << "/a/f.png"
                               << "I" << 4;
    // The dot in the directory name "a.d" must not be read as the file's extension, so a bare file
    // name falls back to the default letter and icon.
    QTest::newRow("sin extensión") << "/a.d/fichero"
                                   << "I" << 4;
}

void TestEntradaDocumentos::tipoPorExtension()
{
    QFETCH(QString, ruta);
    QFETCH(QString, letra);
    QFETCH(int, icono);
    const TTipoElegido tipo = TipoPorExtension(ruta);
    QCOMPARE(tipo.letra, letra);
    QCOMPARE(tipo.icono, icono);
}

void TestEntradaDocumentos::nombresQueSalenDelArchivo_data()
{
    // Every rejected row is a name that would leave the archive's folder or is unusable as a file
    // name: a separator of either kind, "..", an empty name, or a control character.
    QTest::addColumn<QString>("nombre");
    QTest::addColumn<bool>("valido");
    QTest::newRow("normal") << "factura 12.pdf" << true;
    QTest::newRow("barra") << "../fuera.pdf" << false;
    QTest::newRow("barra invertida") << "..\\fuera.pdf" << false;
    QTest::newRow("subcarpeta") << "otra/f.pdf" << false;
    QTest::newRow("punto punto") << ".." << false;
    QTest::newRow("vacío") << "" << false;
    QTest::newRow("control") << "a\nb.pdf" << false;
}

void TestEntradaDocumentos::nombresQueSalenDelArchivo()
{
    QFETCH(QString, nombre);
    QFETCH(bool, valido);
    // Starts out as accepted; only a files::PathError counts as a refusal, so any other exception
    // escapes and fails the test row.
    bool aceptado = true;
    try {
        ComprobarNombreFichero(nombre);
    } catch (const files::PathError&) {
        aceptado = false;
    }
    QCOMPARE(aceptado, valido);
}

void TestEntradaDocumentos::nombreAsociable_data()
{
    // The name searched for puts "_1" before the last extension and takes the extension from the
    // type letter, not from the name: "F0001.xml" with type "X" gives "F0001_1.doc".
    QTest::addColumn<QString>("nombre");
    QTest::addColumn<QString>("tipo");
    QTest::addColumn<QString>("buscado");
    QTest::newRow("pdf") << "F0001.pdf"
                         << "P"
                         << "F0001_1.pdf";
    QTest::newRow("xml busca doc") << "F0001.xml"
                                   << "X"
                                   << "F0001_1.doc";
    QTest::newRow("extensión larga") << "informe.html"
                                     << "H"
                                     << "informe_1.doc";
    // ".7z" is replaced by ".pdf" because the type is "P", which shows that the name's own
    // extension is dropped whatever its length.
    QTest::newRow("extensión corta") << "nota.7z"
                                     << "P"
                                     << "nota_1.pdf";
    // Only the last dot starts the extension: "fra.2024.03.pdf" becomes "fra.2024.03_1.pdf".
    QTest::newRow("puntos en el nombre") << "fra.2024.03.pdf"
                                         << "P"
                                         << "fra.2024.03_1.pdf";
    QTest::newRow("sin extensión") << "fichero"
                                   << "P"
                                   << "fichero_1.pdf";
    // An empty name gives an empty search name rather than "_1.pdf".
    QTest::newRow("vacío") << ""
                           << "P"
                           << "";
}

void TestEntradaDocumentos::nombreAsociable()
{
    QFETCH(QString, nombre);
    QFETCH(QString, tipo);
    QFETCH(QString, buscado);
    QCOMPARE(NombreAsociable(nombre, tipo), buscado);
}

void TestEntradaDocumentos::marcaVariosFicheros_data()
{
    // Each row gives the module (commercial or accounting), the source id, the source code, the
    // start mode and the exact UPDATE expected; an empty string means that nothing is marked.
    QTest::addColumn<bool>("comercial");
    QTest::addColumn<int>("id");
    QTest::addColumn<QString>("codigo");
    QTest::addColumn<int>("modo");
    QTest::addColumn<QString>("sentencia");
    // For commercial sources an FV invoice is marked in mode 1, and a mandate (MA) or an SAT order
    // (ST) in mode 2.
    QTest::newRow("factura") << true << 7 << "FV" << 1
                             << "UPDATE FACTURASVENTA SET LEGAJARIOSN=1 WHERE IDFACTURASVENTA=7";
    QTest::newRow("mandato como al grabar uno")
        << true << 1001 << "MA" << 2
        << "UPDATE MANDATOS_ADEUDOS_SEPA SET LEGAJARIOSN=1 WHERE IDMANDATOS_SEPA=1001";
    QTest::newRow("sat") << true << 3 << "ST" << 2
                         << "UPDATE SATORDENES SET LEGAJARIOSN=1 WHERE IDSATORDENES=3";
    // An unknown code, the electronic invoice FX, an id of 0 and mode 3 all leave the source
    // unmarked.
    QTest::newRow("código sin marca") << true << 7 << "XX" << 2 << "";
    QTest::newRow("factura electrónica") << true << 7 << "FX" << 2 << "";
    QTest::newRow("sin documento") << true << 0 << "FV" << 2 << "";
    QTest::newRow("modo 3") << true << 7 << "FV" << 3 << "";
    // In the accounting module FC marks DIARIO in mode 1, whereas another code such as RC is
    // marked only in mode 21.
    QTest::newRow("contable factura")
        << false << 9 << "FC" << 1 << "UPDATE DIARIO SET LEGAJARIOSN = 1 WHERE IDDIARIO_DIA=9";
    QTest::newRow("contable otro modo 1") << false << 9 << "RC" << 1 << "";
    QTest::newRow("contable otro modo 21")
        << false << 9 << "RC" << 21 << "UPDATE DIARIO SET LEGAJARIOSN = 1 WHERE IDDIARIO_DIA=9";
}

void TestEntradaDocumentos::marcaVariosFicheros()
{
    QFETCH(bool, comercial);
    QFETCH(int, id);
    QFETCH(QString, codigo);
    QFETCH(int, modo);
    QFETCH(QString, sentencia);
    // The strings are compared exactly, spacing around '=' included, so a change in how the
    // statement is spelt breaks these rows.
    QCOMPARE(SentenciaMarcaVariosFicheros(comercial, id, codigo, modo), sentencia);
    // Whatever single-file posting marks, several files mark too.
    if (comercial && id != 0 && modo != 3)
        QCOMPARE(SentenciaMarcaVariosFicheros(comercial, id, codigo, modo),
                 SentenciaMarcaArchivado(comercial, codigo, id));
}

void TestEntradaDocumentos::colorYCuenta()
{
    // Each origin name maps to a fixed colour; "Cobros" is expected to come out black.
    QCOMPARE(ColorOrigen(QStringLiteral("Facturas de Venta")), QColor(0, 0, 255));
    QCOMPARE(ColorOrigen(QStringLiteral("Pedidos de Compra")), QColor(0, 128, 0));
    QCOMPARE(ColorOrigen(QStringLiteral("Apuntes")), QColor(255, 128, 0));
    QCOMPARE(ColorOrigen(QStringLiteral("Otros Conta")), QColor(128, 64, 0));
    QCOMPARE(ColorOrigen(QStringLiteral("Cobros")), QColor(0, 0, 0));
    // Account type 2 is labelled supplier, 5 and 9 client, and 12 both.
    QCOMPARE(TextoTipoCuenta(2), QStringLiteral("Cód. Proveedor"));
    QCOMPARE(TextoTipoCuenta(5), QStringLiteral("Cód. Cliente"));
    QCOMPARE(TextoTipoCuenta(9), QStringLiteral("Cód. Cliente"));
    QCOMPARE(TextoTipoCuenta(12), QStringLiteral("Cód. Cliente / Proveedor"));
}

// ---- the sheet -------------------------------------------------------------

// The focus walks every field; each caption turns red and bold in turn,
// and the sheet keeps its size and every control its place.
void TestEntradaDocumentos::elFocoNoMueveLosCampos()
{
    // Filled with the name and geometry of anything that moved, so the failure message can name
    // the first culprit.
    QList<QPair<QString, QRect>> movidos;
    QSize tamano;
    int resaltadas = 0;
    alta([&](TFormEntradaDocumentos& f) {
        f.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f));
        tamano = f.size();
        // Geometry of every visible child taken before any focus change, as the baseline for every
        // later comparison.
        QHash<QWidget*, QRect> antes;
        for (QWidget* w : f.findChildren<QWidget*>())
            if (w->isVisible())
                antes.insert(w, w->geometry());
        // Only fields that take Tab focus themselves; widgets with a focus proxy are left out, so
        // focus lands on the widget that really holds it and no field is visited twice.
        QList<QWidget*> campos;
        for (QWidget* w : f.findChildren<QWidget*>())
            if (w->isVisible() && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus) &&
                !w->focusProxy())
                campos << w;
        for (QWidget* campo : campos) {
            // The Tab reason matches focus arriving from the keyboard, which is the case the
            // highlighting reacts to.
            campo->setFocus(Qt::TabFocusReason);
            // Lets the focus handlers and any relayout run before the captions and geometries are
            // measured.
            QApplication::processEvents();
            // Counts red bold captions after each focus move, summed over all fields; more than
            // five over the walk means the highlighting actually fired.
            for (QLabel* l : f.findChildren<QLabel*>())
                resaltadas +=
                    l->font().bold() && l->palette().color(QPalette::WindowText) == Qt::red;
            // The sheet's size must not change while the highlight moves, nor must any child's
            // geometry.
            if (f.size() != tamano)
                movidos.append({QStringLiteral("la hoja"), f.geometry()});
            for (auto it = antes.cbegin(); it != antes.cend(); ++it)
                if (it.key()->geometry() != it.value())
                    movidos.append({it.key()->objectName(), it.key()->geometry()});
        }
        // The sheet is closed by rejecting it, so nothing is filed.
        f.reject();
    });
    // The sheet must open at this exact size.
    QCOMPARE(tamano, QSize(1073, 656));
    QVERIFY(resaltadas > 5);
    // The message is the first moved widget's object name, or "la hoja" when the sheet itself
    // resized.
    QVERIFY2(movidos.isEmpty(), qPrintable(movidos.isEmpty() ? QString() : movidos.first().first));
}

// Tab in the notes and keywords moves on, as in every field: no tab
// character reaches the stored text.
void TestEntradaDocumentos::tabuladorSaleDeLasNotas()
{
    // One entry per memo: whether a tab character got into the text, and whether focus moved on.
    QList<bool> conTabulador, siguieron;
    alta([&](TFormEntradaDocumentos& f) {
        f.show();
        // Key events reach only the active window, so the test waits for activation and not merely
        // for exposure.
        QVERIFY(QTest::qWaitForWindowActive(&f));
        // Both memos are handled as QPlainTextEdit so the same loop drives each of them.
        for (QPlainTextEdit* memo : {static_cast<QPlainTextEdit*>(f.kvDBMemoObservaciones),
                                     static_cast<QPlainTextEdit*>(f.kvDBMemoPalabrasClave)}) {
            memo->setFocus(Qt::TabFocusReason);
            // Focus arrives through the event loop, so the check retries until it lands.
            QTRY_VERIFY(memo->hasFocus());
            QTest::keyClicks(memo, QStringLiteral("nota"));
            QTest::keyClick(memo, Qt::Key_Tab);
            conTabulador << memo->toPlainText().contains(QLatin1Char('\t'));
            siguieron << !memo->hasFocus();
        }
        f.reject();
    });
    // The list literal sits in parentheses so the macro does not split it at its commas.
    QCOMPARE(conTabulador, (QList<bool>{false, false}));
    QCOMPARE(siguieron, (QList<bool>{true, true}));
}

void TestEntradaDocumentos::confirmarArchivaYRegistra()
{
    // 5000 bytes, so that the archived copy is compared byte for byte well beyond a bare PDF
    // header.
    const QByteArray contenido(5000, 'p');
    // The source is a pdf, so the sheet must show the image control and hide the PDF view.
    Sesion().RutaFicheroOriginal = original(QStringLiteral("factura.pdf"), contenido);
    // The folder label shows this text exactly as the browser's current folder gives it.
    datos().CarpetaActual.TextoDireccion = QStringLiteral("VENTAS / FACTURAS / 2024");
    // One yes, for the single "confirm" question.
    presentador_->Responder(Tipo::AvisoError, true);
    int resultado = -1;
    alta([&](TFormEntradaDocumentos& f) {
        QCOMPARE(f.LabelDireccion->text(), QStringLiteral("VENTAS / FACTURAS / 2024"));
        QCOMPARE(f.kvDBEditNombreFichero->text(), QStringLiteral("factura.pdf"));
        QCOMPARE(f.LabelTipoDocumentoOrigen->text(), QStringLiteral("Facturas de Venta"));
        QVERIFY(f.Image1->isVisible());
        QVERIFY(!f.AcroPDFImagenFichero->isVisible());
        // Confirming asks once, files the document and closes the sheet as accepted.
        f.Confirmar();
        resultado = f.result();
    });
    QCOMPARE(resultado, int(QDialog::Accepted));
    const auto pregunta = presentador_->De(Tipo::AvisoError);
    QCOMPARE(pregunta.size(), 1);
    // The question's exact wording, and its type 1, are part of what is checked.
    QCOMPARE(pregunta[0].error.TextoLargo, QStringLiteral("¿ Deseas Confirmar el Documento ?"));
    QCOMPARE(pregunta[0].error.Tipo, 1);
    QCOMPARE(filasDe("DOCUMENTOS"), 1);
    // A new filing writes exactly one history entry, of kind "DN".
    QCOMPARE(operaciones(), QStringList{QStringLiteral("DN")});
    // The archived copy takes the name with "_1" before the extension, as NombreAsociable would
    // build it.
    QCOMPARE(LeerFichero(carpetaLinea() + QStringLiteral("factura_1.pdf")), contenido);
    const int id = Valor(base(), QStringLiteral("SELECT IDDOCUMENTOS FROM DOCUMENTOS")).toInt();
    // The session keeps the new document's id for the caller.
    QCOMPARE(Sesion().IdDocumentoInsertado, id);
    // Closed: the browser's list and the history show the new document.
    QVERIFY(datos().qDocumentos->isActive());
    QCOMPARE(datos().qDocumentos->fieldByName(F("IDDOCUMENTOS")).asInteger(), id);
    QCOMPARE(datos().qHistorico->fieldByName(F("ID_DOCUMENTO")).asInteger(), id);
}

void TestEntradaDocumentos::noConfirmarUnAltaNoDejaNada()
{
    Sesion().RutaFicheroOriginal = original(QStringLiteral("factura.pdf"));
    // Mode 2 with a same-named document already in place makes this a filing that would look for a
    // companion, so the empty DOCUMENTOSASOCIADOS shows that declining also skips the association.
    Sesion().ModoInicio = 2;
    documento(9001, QStringLiteral("factura_1.pdf"));
    // The single "confirm" question is answered No.
    presentador_->Responder(Tipo::AvisoError, false);
    alta([](TFormEntradaDocumentos& f) { f.Confirmar(); });
    // The record stays in insert state for the browser, with nothing written.
    QCOMPARE(datos().tDocumentos->state(), db::DataSetState::Insert);
    // The insert is cancelled only after its state has been checked; the one row counted is the
    // document inserted beforehand.
    datos().tDocumentos->cancel();
    QCOMPARE(filasDe("DOCUMENTOS"), 1);
    QCOMPARE(filasDe("HISTORICODOCUMENTOS"), 0);
    QCOMPARE(filasDe("DOCUMENTOSASOCIADOS"), 0);
    // Declining leaves the line's folder empty: no copy was made.
    QVERIFY(QDir(carpetaLinea()).isEmpty());
}

void TestEntradaDocumentos::noConfirmarUnaEdicionRegistraFC()
{
    // The existing row has no TITULO_FICHERO, so a NULL title afterwards proves that the typed
    // title was never written.
    documento(9001, QStringLiteral("viejo_1.pdf"));
    // Opens the browser's data on document 9001, so edit() works on that row.
    AbrirDocumentos(datos(), 9001);
    presentador_->Responder(Tipo::AvisoError, false);
    // Installed before edit(), which opens the sheet and runs this function in place of the
    // sheet's modal loop.
    f_.ficha->Ejecutar = [](TFormEntradaDocumentos& f) {
        f.kvDBEditTitulo->setText(QStringLiteral("cambiado"));
        f.Confirmar();
    };
    datos().tDocumentos->edit();
    // Declining the edit brings the record back to browse state rather than leaving it in edit.
    QCOMPARE(datos().tDocumentos->state(), db::DataSetState::Browse);
    // Declining an edit still records a history entry, of kind "FC".
    QCOMPARE(operaciones(), QStringList{QStringLiteral("FC")});
    QVERIFY(Valor(base(), QStringLiteral("SELECT TITULO_FICHERO FROM DOCUMENTOS")).isNull());
}

void TestEntradaDocumentos::cerrarSinGrabarNoDejaNada_data()
{
    QTest::addColumn<int>("como");
    // The three ways of closing: the sheet's own close button, the window's close, and the Escape
    // key.
    QTest::newRow("botón") << 0;
    QTest::newRow("cierre de la ventana") << 1;
    QTest::newRow("Escape") << 2;
}

void TestEntradaDocumentos::cerrarSinGrabarNoDejaNada()
{
    QFETCH(int, como);
    Sesion().RutaFicheroOriginal = original(QStringLiteral("factura.pdf"));
    Sesion().ModoInicio = 2;
    documento(9001, QStringLiteral("factura_1.pdf"));
    // The window's own close asks too: the first No keeps the sheet open.
    presentador_->Responder(Tipo::AvisoError, false);
    // Queued after the first answer, so the No keeps the sheet open and this Yes lets the second
    // close go through.
    presentador_->Responder(Tipo::AvisoError, true);
    alta([como](TFormEntradaDocumentos& f) {
        // Captures the sheet by reference, so each call closes the same sheet in the way this row
        // selects.
        auto cerrar = [&] {
            if (como == 0)
                f.Cerrar();
            else if (como == 1)
                f.close();
            else
                QTest::keyClick(&f, Qt::Key_Escape);
        };
        cerrar();
        // After the No, the sheet is still shown and the record is still being inserted.
        QVERIFY(f.isVisible());
        QCOMPARE(Datos().tDocumentos->state(), db::DataSetState::Insert);
        cerrar();
        QVERIFY(!f.isVisible());
    });
    // The first question asked is the "leave without saving" one.
    QCOMPARE(presentador_->De(Tipo::AvisoError).at(0).error.TextoLargo,
             QStringLiteral("¿ Deseas Salir sin Grabar ?"));
    // Closing with Yes cancels the insert, so the record ends up in browse state with no row
    // added.
    QCOMPARE(datos().tDocumentos->state(), db::DataSetState::Browse);
    QCOMPARE(filasDe("DOCUMENTOS"), 1);
    QCOMPARE(filasDe("HISTORICODOCUMENTOS"), 0);
    QCOMPARE(filasDe("DOCUMENTOSASOCIADOS"), 0);
    QVERIFY(QDir(carpetaLinea()).isEmpty());
}

void TestEntradaDocumentos::automaticoSinPreguntas()
{
    // Distinct content, so the copy in the archive is checked against exactly this file.
    const QByteArray contenido("%PDF-1.4 automatico");
    Sesion().RutaFicheroOriginal = original(QStringLiteral("auto.pdf"), contenido);
    // In automatic mode the document is filed without the sheet and without a single question.
    Sesion().ModoAutomatico = true;
    Sesion().CodigoOrigenDocumento = QStringLiteral("FV");
    Sesion().IdDocumentoOrigen = 1;
    bool terminado = false;
    // The hook must be called once the automatic filing is over.
    datos().TerminarModoAutomatico = [&] { terminado = true; };
    // Installed so that the test fails if the sheet is shown in automatic mode.
    f_.ficha->Ejecutar = [](TFormEntradaDocumentos&) { QFAIL("the sheet must not be shown"); };
    AbrirDocumentos(datos());
    // The insert alone triggers the automatic filing.
    datos().tDocumentos->insert();
    QVERIFY(terminado);
    // Not one question or notice reached the presenter.
    QVERIFY(presentador_->llamadas.isEmpty());
    const auto filas = Filas(base(), QStringLiteral("SELECT IDDOCUMENTOS FROM DOCUMENTOS"));
    QCOMPARE(filas.size(), 1);
    const auto historia = Filas(
        base(), QStringLiteral("SELECT ID_DOCUMENTO, TIPOOPERACION FROM HISTORICODOCUMENTOS"));
    QCOMPARE(historia.size(), 1);
    // The history entry points at the row just created.
    QCOMPARE(historia[0][0].toInt(), filas[0][0].toInt());
    QCOMPARE(historia[0][1].toString(), QStringLiteral("DN"));
    // A plain copy under the file's own name.
    QCOMPARE(LeerFichero(carpetaLinea() + QStringLiteral("auto.pdf")), contenido);
    // Even with an FV origin and id 1, automatic filing leaves the invoice unmarked.
    QCOMPARE(
        Valor(llamante(),
              QStringLiteral("SELECT LEGAJARIOSN FROM FACTURASVENTA WHERE IDFACTURASVENTA = 1"))
            .toInt(),
        0);
}

void TestEntradaDocumentos::edicionConFicheroNuevoLoArchiva()
{
    // The row starts out named viejo_1.pdf and has no server path stored, so the stored path
    // afterwards is the new file's.
    documento(9001, QStringLiteral("viejo_1.pdf"));
    const QByteArray contenido("%PDF-1.4 nuevo");
    const QString nuevo = original(QStringLiteral("nuevo.pdf"), contenido);
    AbrirDocumentos(datos(), 9001);
    // The file dialog returns this path, so choosing a file picks nuevo.pdf.
    presentador_->ResponderTexto(Tipo::Fichero, nuevo);
    presentador_->Responder(Tipo::AvisoError, true);
    f_.ficha->Ejecutar = [](TFormEntradaDocumentos& f) {
        f.kvDBEditTitulo->setText(QStringLiteral("con fichero"));
        // The title is set on the record too, because choosing a file is refused while
        // TITULO_FICHERO is empty, as sinTituloNoSeEligeFichero shows.
        Datos().tDocumentos->fieldByName(F("TITULO_FICHERO")).setValue(QStringLiteral("t"));
        f.SeleccionarUnFichero();
        f.Confirmar();
    };
    datos().tDocumentos->edit();
    const auto fila = Filas(base(), QStringLiteral("SELECT NOMBRE_FICHERO, RUTAFICHERO_SERVIDOR "
                                                   "FROM DOCUMENTOS"));
    QCOMPARE(fila.size(), 1);
    // A file picked during an edit is named with "_1" just as a new filing is.
    QCOMPARE(fila[0][0].toString(), QStringLiteral("nuevo_1.pdf"));
    // The record never names a file the archive lacks.
    QCOMPARE(LeerFichero(fila[0][1].toString()), contenido);
    // An edit that is confirmed writes one history entry, of kind "FM".
    QCOMPARE(operaciones(), QStringList{QStringLiteral("FM")});
}

void TestEntradaDocumentos::edicionQueRenombraConservaElFichero()
{
    // The old file really exists in the line's folder, and its path is stored, so the rename works
    // on something real.
    const QString viejo = carpetaLinea() + QStringLiteral("viejo_1.pdf");
    EscribirFichero(viejo, "%PDF-1.4 viejo");
    documento(9001, QStringLiteral("viejo_1.pdf"));
    Ejecutar(base(), QStringLiteral("UPDATE DOCUMENTOS SET RUTAFICHERO_SERVIDOR = :R"), {viejo});
    AbrirDocumentos(datos(), 9001);
    presentador_->Responder(Tipo::AvisoError, true);
    f_.ficha->Ejecutar = [](TFormEntradaDocumentos& f) {
        // Typed, not yet left: the confirmation takes it as it is.
        f.kvDBEditNombreFichero->setFocus();
        // The text is set while the field still has focus, so its exit handler has not run when
        // Confirmar reads it.
        f.kvDBEditNombreFichero->setText(QStringLiteral("renombrado.pdf"));
        f.Confirmar();
    };
    datos().tDocumentos->edit();
    const auto fila = Filas(base(), QStringLiteral("SELECT NOMBRE_FICHERO, RUTAFICHERO_SERVIDOR "
                                                   "FROM DOCUMENTOS"));
    // The typed name gains "_1" before its extension.
    QCOMPARE(fila[0][0].toString(), QStringLiteral("renombrado_1.pdf"));
    // The stored path reads the old file's content: renaming does not lose what was archived.
    QCOMPARE(LeerFichero(fila[0][1].toString()), QByteArray("%PDF-1.4 viejo"));
    // The old file is still on disk after the rename.
    QVERIFY(QFileInfo::exists(viejo));
}

// From the search page the folder context is empty: a renamed file stays in
// the record's own folder instead of a path built from nothing.
void TestEntradaDocumentos::edicionSinLineaConservaLaCarpeta()
{
    const QString viejo = carpetaLinea() + QStringLiteral("viejo_1.pdf");
    EscribirFichero(viejo, "%PDF-1.4 viejo");
    documento(9001, QStringLiteral("viejo_1.pdf"));
    Ejecutar(base(), QStringLiteral("UPDATE DOCUMENTOS SET RUTAFICHERO_SERVIDOR = :R"), {viejo});
    AbrirDocumentos(datos(), 9001);
    // Empty folder context, as when the sheet is opened from the search page.
    datos().CarpetaActual = {};
    presentador_->Responder(Tipo::AvisoError, true);
    f_.ficha->Ejecutar = [](TFormEntradaDocumentos& f) {
        f.kvDBEditNombreFichero->setFocus();
        f.kvDBEditNombreFichero->setText(QStringLiteral("renombrado.pdf"));
        f.Confirmar();
    };
    datos().tDocumentos->edit();
    const QString ruta =
        Valor(base(), QStringLiteral("SELECT RUTAFICHERO_SERVIDOR FROM DOCUMENTOS")).toString();
    // The renamed file must stay in the directory where the old one was.
    QCOMPARE(QFileInfo(ruta).absolutePath(), QFileInfo(viejo).absolutePath());
    QCOMPARE(LeerFichero(ruta), QByteArray("%PDF-1.4 viejo"));
}

void TestEntradaDocumentos::variosFicherosConXml()
{
    // Mandate 1001 as both the current and the initial source, in mode 2, the case in which
    // posting a single file marks a mandate.
    Sesion().CodigoOrigenDocumento = QStringLiteral("MA");
    Sesion().CodigoOrigenDocumentoInicial = QStringLiteral("MA");
    Sesion().IdDocumentoOrigen = 1001;
    Sesion().IdDocumentoOrigenInicial = 1001;
    Sesion().ModoInicio = 2;
    Sesion().ModoInicioDocumentos = 2;
    const QStringList ficheros{original(QStringLiteral("uno.pdf"), "uno"),
                               original(QStringLiteral("dos.xml"), "dos"),
                               original(QStringLiteral("tres.jpg"), "tres")};
    // One scripted choice of three files: a pdf, an xml and a jpg.
    presentador_->varios << ficheros;
    presentador_->Responder(Tipo::AvisoError, true);
    alta([](TFormEntradaDocumentos& f) {
        Datos().tDocumentos->fieldByName(F("TITULO_FICHERO")).setValue(QStringLiteral("Lote"));
        Datos().tDocumentos->fieldByName(F("NUMERO_DOCUMENTO")).setValue(QStringLiteral("N-7"));
        f.SeleccionarVariosFicheros();
        // Choosing several files switches the sheet into multiple-file mode, with one row per file
        // and a plural caption.
        QCOMPARE(f.ModoVariosFicheros, 1);
        QCOMPARE(f.rxVariosFicheros->recordCount(), 3);
        QCOMPARE(f.LabelTituloFichero->text(), QStringLiteral("Titulo de los Documentos"));
        // An unknown company counts as none for several files.
        f.ComboBoxEmpresa->setCurrentText(QStringLiteral("Nadie, S.L."));
        f.Confirmar();
    });
    QCOMPARE(presentador_->De(Tipo::AvisoError).at(0).error.TextoLargo,
             QStringLiteral("¿ Deseas Confirmar los Documentos ?"));
    const auto filas = Filas(base(), QStringLiteral("SELECT IDDOCUMENTOS, NOMBRE_FICHERO, "
                                                    "TIPO_FICHERO, TITULO_FICHERO, "
                                                    "NUMERO_DOCUMENTO, ORIGEN_DOCUMENTO FROM "
                                                    "DOCUMENTOS ORDER BY IDDOCUMENTOS"));
    // One DOCUMENTOS row per file, taken in id order, which is the order the files were chosen in.
    QCOMPARE(filas.size(), 3);
    const QStringList nombres{"uno_1.pdf", "dos_1.xml", "tres_1.jpg"};
    // The types follow the extensions: the jpg gets the default "I", as an unlisted extension does
    // in tipoPorExtension.
    const QStringList tipos{"P", "X", "I"};
    for (int i = 0; i < 3; ++i) {
        QCOMPARE(filas[i][1].toString(), nombres[i]);
        QCOMPARE(filas[i][2].toString(), tipos[i]);
        QCOMPARE(filas[i][3].toString(), QStringLiteral("Lote"));
        QCOMPARE(filas[i][4].toString(), QStringLiteral("N-7"));
        // Every file was copied into the line's folder under its "_1" name, and each row has
        // exactly one "DN" entry.
        QVERIFY(QFileInfo::exists(carpetaLinea() + nombres[i]));
        QCOMPARE(Valor(base(),
                       QStringLiteral("SELECT COUNT(*) FROM HISTORICODOCUMENTOS WHERE "
                                      "ID_DOCUMENTO = :ID AND TIPOOPERACION = 'DN'"),
                       {filas[i][0]})
                     .toInt(),
                 1);
    }
    QCOMPARE(filasDe("HISTORICODOCUMENTOS"), 3);
    // For several files an unknown company is stored as NULL, whereas a single file stores 0 (see
    // empresaDelRegistro).
    QCOMPARE(Valor(base(), QStringLiteral("SELECT COUNT(*) FROM DOCUMENTOS WHERE ID_EMPRESA IS "
                                          "NULL"))
                 .toInt(),
             3);
    // Marked as single-file posting marks a mandate.
    QCOMPARE(Valor(llamante(), QStringLiteral("SELECT SUM(LEGAJARIOSN) FROM "
                                              "MANDATOS_ADEUDOS_SEPA"))
                 .toInt(),
             1);
    // Since init reset every mark, a sum of 1 plus this row's value of 1 means that only mandate
    // 1001 was marked.
    QCOMPARE(Valor(llamante(), QStringLiteral("SELECT LEGAJARIOSN FROM MANDATOS_ADEUDOS_SEPA "
                                              "WHERE IDMANDATOS_SEPA = 1001"))
                 .toInt(),
             1);
    // The initial source id is cleared after the filing, and the browser does not stay in its
    // add-without-sheet mode.
    QCOMPARE(Sesion().IdDocumentoOrigenInicial, 0);
    QVERIFY(!datos().AltaSinDialogo);
}

void TestEntradaDocumentos::variosFicherosRespondeNo()
{
    // Two files with the default content; no title beyond "Lote" is needed.
    presentador_->varios << QStringList{original(QStringLiteral("uno.pdf")),
                                        original(QStringLiteral("dos.pdf"))};
    // No to "confirm" keeps the sheet open; the following Yes answers the question asked on
    // closing.
    presentador_->Responder(Tipo::AvisoError, false);
    presentador_->Responder(Tipo::AvisoError, true);
    alta([](TFormEntradaDocumentos& f) {
        Datos().tDocumentos->fieldByName(F("TITULO_FICHERO")).setValue(QStringLiteral("Lote"));
        f.SeleccionarVariosFicheros();
        f.Confirmar();
        // After the No nothing is filed, and the sheet has to be closed by hand.
        QVERIFY(f.isVisible()); // No: the sheet stays open
        f.Cerrar();
    });
    QCOMPARE(filasDe("DOCUMENTOS"), 0);
    QCOMPARE(filasDe("HISTORICODOCUMENTOS"), 0);
}

void TestEntradaDocumentos::sinTituloNoSeEligeFichero()
{
    // The sheet opens on a file already named, so the check shows that the name is left untouched
    // when choosing is refused.
    Sesion().RutaFicheroOriginal = original(QStringLiteral("factura.pdf"));
    presentador_->Responder(Tipo::AvisoError, true);
    alta([](TFormEntradaDocumentos& f) {
        Datos().tDocumentos->fieldByName(F("TITULO_FICHERO")).setValue(QString());
        // Both ways of choosing abort while the title is empty, each with its own notice.
        QVERIFY_THROWS_EXCEPTION(EAbort, f.SeleccionarUnFichero());
        QVERIFY_THROWS_EXCEPTION(EAbort, f.SeleccionarVariosFicheros());
        QCOMPARE(Datos().tDocumentos->fieldByName(F("NOMBRE_FICHERO")).asString(),
                 QStringLiteral("factura.pdf"));
        f.Cerrar();
    });
    const auto avisos = presentador_->De(Tipo::Aviso);
    QCOMPARE(avisos.size(), 2);
    // The notice text starts with a tab and a newline; it is compared exactly.
    QCOMPARE(avisos[0].aviso.Texto,
             QStringLiteral("\t\nPara buscar el fichero debe indicar el Título del Fichero."));
}

void TestEntradaDocumentos::nombreTecleadoNoSaleDelArchivo()
{
    Sesion().RutaFicheroOriginal = original(QStringLiteral("factura.pdf"));
    // Two yes answers are queued for the questions this test's steps may ask.
    presentador_->Responder(Tipo::AvisoError, true);
    presentador_->Responder(Tipo::AvisoError, true);
    alta([](TFormEntradaDocumentos& f) {
        // The stored server path is saved so the test can show that a refused name leaves it
        // unchanged.
        const QString antes =
            Datos().tDocumentos->fieldByName(F("RUTAFICHERO_SERVIDOR")).asString();
        f.kvDBEditNombreFichero->setText(QStringLiteral("../../fuera.pdf"));
        // Leaving the name field with a name that climbs out of the archive raises PathError.
        QVERIFY_THROWS_EXCEPTION(files::PathError, f.SalirNombreFichero());
        QCOMPARE(Datos().tDocumentos->fieldByName(F("RUTAFICHERO_SERVIDOR")).asString(), antes);
        // Nor can the confirmation file it under such a name.
        Datos().tDocumentos->fieldByName(F("NOMBRE_FICHERO")).setValue(QStringLiteral("../x.pdf"));
        // Confirming with such a name in the record is refused too, and the sheet stays open.
        QVERIFY_THROWS_EXCEPTION(files::PathError, f.Confirmar());
        QVERIFY(f.isVisible());
        f.Cerrar();
    });
    QCOMPARE(filasDe("DOCUMENTOS"), 0);
    QCOMPARE(filasDe("HISTORICODOCUMENTOS"), 0);
    // Only the archive's top level is listed, so the sources kept under escaneos/ do not count,
    // while a file that escaped the line's folder would.
    QVERIFY(QDir(f_.archivo->path()).entryList({QStringLiteral("*.pdf")}).isEmpty());
}

void TestEntradaDocumentos::escaneoConNombreQueSaleSeRechaza()
{
    // The scan for slot 0 is expected at the scanner's fixed path; it is written here and removed
    // at the end of the test.
    const QString escaneo = TFormEscanearDocumento::RutaFichero(0);
    EscribirFichero(escaneo, "%PDF-1.4 escaneo");
    presentador_->Responder(Tipo::AvisoError, true);
    alta([](TFormEntradaDocumentos& f) {
        // A scan named with "../" is refused before anything is filed.
        QVERIFY_THROWS_EXCEPTION(
            files::PathError,
            f.RecibirEscaneo(0, QStringLiteral("Escaneo"), QStringLiteral("../../escapado")));
        // The record still has no file name after the refusal.
        QVERIFY(Datos().tDocumentos->fieldByName(F("NOMBRE_FICHERO")).isNull());
        f.Cerrar();
    });
    // Nothing named escapado.pdf appeared at the archive's top level, and the line's folder stayed
    // empty.
    QVERIFY(!QFileInfo::exists(f_.archivo->filePath(QStringLiteral("escapado.pdf"))));
    QVERIFY(QDir(carpetaLinea()).isEmpty());
    QFile::remove(escaneo);
}

void TestEntradaDocumentos::escaneoPdfSeMuestraYArchiva()
{
    const QString escaneo = TFormEscanearDocumento::RutaFichero(0);
    EscribirFichero(escaneo, "%PDF-1.4 escaneo");
    presentador_->Responder(Tipo::AvisoError, true);
    alta([](TFormEntradaDocumentos& f) {
        // Receiving a scan fills the title and the name and sets the type from the pdf.
        f.RecibirEscaneo(0, QStringLiteral("Escaneo de hoy"), QStringLiteral("hoja"));
        QCOMPARE(Datos().tDocumentos->fieldByName(F("TIPO_FICHERO")).asString(),
                 QStringLiteral("P"));
        // For a pdf the sheet swaps the image control for the PDF view.
        QVERIFY(!f.Image1->isVisible());
        QVERIFY(f.AcroPDFImagenFichero->isVisible());
        f.Confirmar();
    });
    const auto fila = Filas(base(), QStringLiteral("SELECT NOMBRE_FICHERO, TITULO_FICHERO FROM "
                                                   "DOCUMENTOS"));
    QCOMPARE(fila.size(), 1);
    QCOMPARE(fila[0][0].toString(), QStringLiteral("hoja_1.pdf"));
    QCOMPARE(fila[0][1].toString(), QStringLiteral("Escaneo de hoy"));
    QCOMPARE(LeerFichero(carpetaLinea() + QStringLiteral("hoja_1.pdf")),
             QByteArray("%PDF-1.4 escaneo"));
    // Exactly one file is in the folder: the scan was not also left under another name.
    QCOMPARE(QDir(carpetaLinea()).entryList(QDir::Files).size(), 1);
    QFile::remove(escaneo);
}

void TestEntradaDocumentos::asociacionPorNombre()
{
    Sesion().RutaFicheroOriginal = original(QStringLiteral("F0001.pdf"));
    Sesion().ModoInicio = 2;
    // An earlier filing of the same name in the same place is the companion.
    documento(9001, QStringLiteral("F0001_1.pdf"));
    presentador_->Responder(Tipo::AvisoError, true);
    // Confirming a new F0001.pdf makes it F0001_1.pdf, the name under which 9001 is already filed.
    alta([](TFormEntradaDocumentos& f) { f.Confirmar(); });
    const int nuevo = Valor(base(), QStringLiteral("SELECT IDDOCUMENTOS FROM DOCUMENTOS WHERE "
                                                   "IDDOCUMENTOS <> 9001"))
                          .toInt();
    // The pair points from the existing document to the new one, and the existing one gets a "DA"
    // history entry.
    const auto pares = Filas(base(), QStringLiteral("SELECT ID_DOCUMENTO, ID_DOCUMENTOASOCIADO "
                                                    "FROM DOCUMENTOSASOCIADOS"));
    QCOMPARE(pares.size(), 1);
    QCOMPARE(pares[0][0].toInt(), 9001);
    QCOMPARE(pares[0][1].toInt(), nuevo);
    QCOMPARE(Valor(base(), QStringLiteral("SELECT COUNT(*) FROM HISTORICODOCUMENTOS WHERE "
                                          "ID_DOCUMENTO = 9001 AND TIPOOPERACION = 'DA'"))
                 .toInt(),
             1);
}

void TestEntradaDocumentos::asociacionReglas_data()
{
    QTest::addColumn<int>("empresa");
    QTest::addColumn<QString>("programa");
    QTest::addColumn<int>("linea");
    QTest::addColumn<QString>("nombre");
    QTest::addColumn<bool>("asocia");
    // Each row changes one thing about document 9001 (company, program, line or name) from the
    // place the new document is filed in.
    QTest::newRow("mismo sitio") << 1 << "O" << 10 << "F0001_1.pdf" << true;
    QTest::newRow("otra empresa") << 2 << "O" << 10 << "F0001_1.pdf" << false;
    QTest::newRow("otro programa") << 1 << "R" << 10 << "F0001_1.pdf" << false;
    QTest::newRow("otra línea") << 1 << "O" << 11 << "F0001_1.pdf" << false;
    QTest::newRow("otro nombre") << 1 << "O" << 10 << "F0002_1.pdf" << false;
}

// Only a document filed in the same place is a companion, and the new
// document (which takes the very name looked for) never links to itself.
void TestEntradaDocumentos::asociacionReglas()
{
    QFETCH(int, empresa);
    QFETCH(QString, programa);
    QFETCH(int, linea);
    QFETCH(QString, nombre);
    QFETCH(bool, asocia);
    // 9001 is the candidate and 9002 the new document, filed in the default place.
    documento(9001, nombre, empresa, programa, linea);
    documento(9002, QStringLiteral("F0001_1.pdf"));
    // The new document's place is read from its row, so the search compares against what is
    // stored.
    const std::optional<TDocumentoAsociable> nuevo = LeerDocumentoAsociable(base(), 9002);
    QVERIFY(nuevo);
    // The name searched for is F0001_1.pdf, which 9002 itself carries, so a match on 9002 would
    // mean that the document links to itself.
    const std::optional<int> encontrado =
        BuscarDocumentoAsociable(base(), NombreAsociable(QStringLiteral("F0001.pdf"), "P"), *nuevo);
    // Only in the "same place" row is 9001 found; in every other row nothing is, not even 9002.
    QCOMPARE(encontrado.has_value(), asocia);
    if (asocia)
        QCOMPARE(*encontrado, 9001);
}

void TestEntradaDocumentos::postQueNoGrabaNoAsocia()
{
    Sesion().RutaFicheroOriginal = original(QStringLiteral("F0001.pdf"));
    Sesion().ModoInicio = 2;
    documento(9001, QStringLiteral("F0001_1.pdf"));
    // A post button that reports its own failure and leaves the record.
    int pulsado = 0;
    // The post button only counts its presses and never posts, so the record stays unsaved.
    datos().PulsarGrabarDocumento = [&] { ++pulsado; };
    // Yes to "confirm", then Yes to the question asked on closing.
    presentador_->Responder(Tipo::AvisoError, true);
    presentador_->Responder(Tipo::AvisoError, true);
    alta([](TFormEntradaDocumentos& f) {
        f.Confirmar();
        QVERIFY(f.isVisible());
        // The Confirm button is enabled again after the post came to nothing.
        QVERIFY(f.kvBotonConfirmar->isEnabled());
        f.Cerrar();
    });
    QCOMPARE(pulsado, 1);
    // Only the document inserted beforehand exists: with no post there is no association and no
    // history.
    QCOMPARE(filasDe("DOCUMENTOS"), 1);
    QCOMPARE(filasDe("DOCUMENTOSASOCIADOS"), 0);
    QCOMPARE(filasDe("HISTORICODOCUMENTOS"), 0);
}

void TestEntradaDocumentos::empresaDelRegistro_data()
{
    QTest::addColumn<QString>("texto");
    QTest::addColumn<QVariant>("id");
    // An empty company is expected to give a null value, a known one its id (1), and an unknown
    // one 0.
    QTest::newRow("vacía") << "" << QVariant();
    QTest::newRow("conocida") << QString::fromUtf8("Distribuciones Martínez") << QVariant(1);
    QTest::newRow("desconocida") << "Nadie, S.L." << QVariant(0);
}

void TestEntradaDocumentos::empresaDelRegistro()
{
    QFETCH(QString, texto);
    QFETCH(QVariant, id);
    Sesion().RutaFicheroOriginal = original(QStringLiteral("factura.pdf"));
    presentador_->Responder(Tipo::AvisoError, true);
    alta([&](TFormEntradaDocumentos& f) {
        // Shown from the record's company.
        QCOMPARE(f.ComboBoxEmpresa->currentText(), QString::fromUtf8("Distribuciones Martínez"));
        f.ComboBoxEmpresa->setCurrentText(texto);
        QCOMPARE(f.EmpresaDelRegistro(), id);
        f.Confirmar();
    });
    // The value stored in ID_EMPRESA is the one EmpresaDelRegistro reported.
    QCOMPARE(Valor(base(), QStringLiteral("SELECT ID_EMPRESA FROM DOCUMENTOS")), id);
}

// Three files, the second gone: the first is filed and its source marked at
// once, the rest stay on the sheet with one notice, and a second
// confirmation files only those.
void TestEntradaDocumentos::variosFicherosConUnoQueFalta()
{
    // The chained assignments set the current and the initial value together.
    Sesion().CodigoOrigenDocumento = Sesion().CodigoOrigenDocumentoInicial = QStringLiteral("MA");
    Sesion().IdDocumentoOrigen = Sesion().IdDocumentoOrigenInicial = 1001;
    Sesion().ModoInicio = Sesion().ModoInicioDocumentos = 2;
    const QString dos = original(QStringLiteral("dos.pdf"), "dos");
    presentador_->varios << QStringList{original(QStringLiteral("uno.pdf"), "uno"), dos,
                                        original(QStringLiteral("tres.pdf"), "tres")};
    presentador_->Responder(Tipo::AvisoError, true);
    presentador_->Responder(Tipo::AvisoError, true);
    // Reads through a new connection, which sees only committed data, so a value of 1 shows that
    // the mark was committed while the sheet was still open.
    auto marcado = [this] {
        db::Database otra;
        ConectarBase(otra, entorno_->comercial);
        return Valor(otra, QStringLiteral("SELECT LEGAJARIOSN FROM MANDATOS_ADEUDOS_SEPA WHERE "
                                          "IDMANDATOS_SEPA = 1001"))
            .toInt();
    };
    // The names of all filed rows, in id order.
    auto nombres = [this] {
        QStringList n;
        for (const auto& f :
             Filas(base(), QStringLiteral("SELECT NOMBRE_FICHERO FROM DOCUMENTOS ORDER BY "
                                          "IDDOCUMENTOS")))
            n << f[0].toString();
        return n;
    };
    alta([&](TFormEntradaDocumentos& f) {
        // The title must be set before choosing, otherwise the choice is refused.
        Datos().tDocumentos->fieldByName(F("TITULO_FICHERO")).setValue(QStringLiteral("Lote"));
        f.SeleccionarVariosFicheros();
        // The second file disappears after it was chosen and before the confirmation.
        QFile::remove(dos);
        // The result is not checked here; the state checked afterwards shows the outcome.
        Proteger([&] { f.Confirmar(); });
        QVERIFY(f.isVisible());
        QVERIFY(f.kvBotonConfirmar->isEnabled());
        // After the partial run the record is no longer being edited, and the first file is
        // already filed.
        QVERIFY(!Datos().tDocumentos->isEditing());
        QCOMPARE(nombres(), QStringList{"uno_1.pdf"});
        // The two files not yet filed stay in the sheet's list.
        QCOMPARE(f.rxVariosFicheros->recordCount(), 2);
        QCOMPARE(marcado(), 1);
        const auto avisos = presentador_->De(Tipo::Aviso);
        QCOMPARE(avisos.size(), 1);
        const QString texto = avisos[0].aviso.Texto;
        // The single notice names all three files together with the missing-file message, the
        // first before the second.
        QVERIFY2(texto.contains(QStringLiteral("uno.pdf")) &&
                     texto.contains(QStringLiteral("dos.pdf")) &&
                     texto.contains(QStringLiteral("tres.pdf")) &&
                     texto.contains(QStringLiteral("No existe el fichero")),
                 qPrintable(texto));
        QVERIFY(texto.indexOf(QStringLiteral("uno.pdf")) <
                texto.indexOf(QStringLiteral("dos.pdf")));
        // With the file back, a second confirmation files the two that were left and closes the
        // sheet.
        EscribirFichero(dos, "dos");
        Proteger([&] { f.Confirmar(); });
        // The queue held two yes answers, one for each confirmation.
        QVERIFY(!f.isVisible());
    });
    QCOMPARE(nombres(), (QStringList{"uno_1.pdf", "dos_1.pdf", "tres_1.pdf"}));
    for (const QString& n : nombres())
        QCOMPARE(LeerFichero(carpetaLinea() + n), n.left(n.indexOf(QLatin1Char('_'))).toLatin1());
    QCOMPARE(operaciones(), (QStringList{"DN", "DN", "DN"}));
    // The second run added no notice.
    QCOMPARE(presentador_->De(Tipo::Aviso).size(), 1);
    QCOMPARE(Sesion().IdDocumentoOrigenInicial, 0);
    // The mark stays at 1; the second run neither cleared it nor set it again.
    QCOMPARE(marcado(), 1);
}

// The caller's database fails after the files are filed: they stay filed, one
// error window says the source was not marked, and the sheet closes.
void TestEntradaDocumentos::variosFicherosMarcaFallida()
{
    Sesion().CodigoOrigenDocumento = Sesion().CodigoOrigenDocumentoInicial = QStringLiteral("MA");
    Sesion().IdDocumentoOrigen = Sesion().IdDocumentoOrigenInicial = 1001;
    Sesion().ModoInicio = Sesion().ModoInicioDocumentos = 2;
    presentador_->varios << QStringList{original(QStringLiteral("uno.pdf"), "uno"),
                                        original(QStringLiteral("dos.pdf"), "dos")};
    // A single yes, for the "confirm" question; the error about the mark is the second AvisoError
    // recorded.
    presentador_->Responder(Tipo::AvisoError, true);
    // Another attachment holds the mandate.
    db::Database bloqueo;
    ConectarBase(bloqueo, entorno_->comercial);
    // The update is left uncommitted, so the mandate's row stays locked until the rollback further
    // down.
    db::execute(bloqueo, QStringLiteral("UPDATE MANDATOS_ADEUDOS_SEPA SET LEGAJARIOSN = 0 WHERE "
                                        "IDMANDATOS_SEPA = 1001"));
    bool abierta = true;
    alta([&](TFormEntradaDocumentos& f) {
        Datos().tDocumentos->fieldByName(F("TITULO_FICHERO")).setValue(QStringLiteral("Lote"));
        f.SeleccionarVariosFicheros();
        Proteger([&] { f.Confirmar(); });
        // If the sheet is still up it is hidden, so that the driving function returns and the
        // check below reports the failure.
        abierta = f.isVisible();
        if (abierta)
            f.hide();
    });
    QVERIFY(!abierta);
    QCOMPARE(filasDe("DOCUMENTOS"), 2);
    QCOMPARE(operaciones(), (QStringList{"DN", "DN"}));
    const auto errores = presentador_->De(Tipo::AvisoError);
    QCOMPARE(errores.size(), 2);
    // The second error says the files were filed, which separates the filing from the failed mark.
    QVERIFY(errores[1].error.TextoCorto.contains(QStringLiteral("se ha archivado")));
    QVERIFY(presentador_->De(Tipo::Aviso).isEmpty());
    QCOMPARE(Sesion().IdDocumentoOrigenInicial, 0);
    // Releasing the lock; a fresh connection then shows the mark still at 0, so nothing half-done
    // was committed.
    bloqueo.transaction().rollback();
    db::Database otra;
    ConectarBase(otra, entorno_->comercial);
    QCOMPARE(Valor(otra, QStringLiteral("SELECT LEGAJARIOSN FROM MANDATOS_ADEUDOS_SEPA WHERE "
                                        "IDMANDATOS_SEPA = 1001"))
                 .toInt(),
             0);
}

// An edit whose post fails writes no "FM": the row follows the post.
void TestEntradaDocumentos::edicionFallidaSinFM()
{
    documento(9001, QStringLiteral("viejo_1.pdf"));
    AbrirDocumentos(datos(), 9001);
    // A second connection holds row 9001 with an uncommitted update, so the sheet's post runs into
    // a lock conflict.
    db::Database bloqueo;
    ConectarBase(bloqueo, entorno_->modulo);
    db::execute(bloqueo, QStringLiteral("UPDATE DOCUMENTOS SET OBSERVACIONES = 'otro' WHERE "
                                        "IDDOCUMENTOS = 9001"));
    // The question, the lock conflict's report, the question again.
    for (int i = 0; i < 3; ++i)
        presentador_->Responder(Tipo::AvisoError, true);
    f_.ficha->Ejecutar = [&](TFormEntradaDocumentos& f) {
        f.kvDBEditTitulo->setText(QStringLiteral("cambiado"));
        // The first confirmation fails on the lock, the sheet stays open, and no history entry is
        // written.
        QVERIFY(!Proteger([&] { f.Confirmar(); }));
        QVERIFY(f.isVisible());
        QCOMPARE(operaciones(), QStringList());
        // After the rollback the same confirmation succeeds and closes the sheet.
        bloqueo.transaction().rollback();
        QVERIFY(Proteger([&] { f.Confirmar(); }));
        QVERIFY(!f.isVisible());
    };
    datos().tDocumentos->edit();
    // Exactly one "FM" entry, from the post that succeeded.
    QCOMPARE(operaciones(), QStringList{QStringLiteral("FM")});
    QCOMPARE(datos().tDocumentos->state(), db::DataSetState::Browse);
}

// Confirmed with no file chosen, through the browser's post as the program
// does: the refusal names the field by the sheet's caption, and nothing is
// filed.
void TestEntradaDocumentos::sinFicheroNombraElCampoComoLaFicha()
{
    // Posts through GrabarDocumento as the program does, so the required-field check runs and
    // produces the refusal.
    datos().PulsarGrabarDocumento = [this] { GrabarDocumento(datos()); };
    presentador_->Responder(Tipo::AvisoError, true);
    alta([](TFormEntradaDocumentos& f) {
        // A real press and release on the button, rather than a direct call to Confirmar.
        QTest::mousePress(f.kvBotonConfirmar, Qt::LeftButton);
        QTest::mouseRelease(f.kvBotonConfirmar, Qt::LeftButton);
        QVERIFY(f.isVisible());
        QCOMPARE(Datos().tDocumentos->state(), db::DataSetState::Insert);
        // The insert is cancelled by hand, because the refusal left it open.
        Datos().tDocumentos->cancel();
    });
    const auto avisos = presentador_->De(Tipo::Aviso);
    QCOMPARE(avisos.size(), 1);
    // The notice ends with the field's caption from the sheet.
    QVERIFY2(avisos[0].aviso.Texto.endsWith(
                 QStringLiteral("El campo 'Nombre del Fichero' debe tener un valor.")),
             qPrintable(avisos[0].aviso.Texto));
    QCOMPARE(filasDe("DOCUMENTOS"), 0);
    QCOMPARE(filasDe("HISTORICODOCUMENTOS"), 0);
}

// Another clerk changes the sheet's folder line while it is open: the filing,
// new or an edit that picked a new file, is refused before anything is
// copied or written, naming the folder as the tree showed it.
void TestEntradaDocumentos::carpetaCambiadaConLaFichaAbierta_data()
{
    QTest::addColumn<bool>("edicion");
    QTest::addColumn<QString>("cambio");
    // The three changes: the line deleted, its subfolder cleared, and the type's root moved. :OTRA
    // is filled in by the test.
    const std::pair<const char*, const char*> cambios[] = {
        {"line deleted", "DELETE FROM LINEASTIPODOCUMENTOS WHERE IDLINEASTIPODOCUMENTOS = 10"},
        {"subfolder cleared",
         "UPDATE LINEASTIPODOCUMENTOS SET SUBCARPETA = NULL WHERE IDLINEASTIPODOCUMENTOS = 10"},
        {"type's root changed", "UPDATE TIPOSDOCUMENTOS SET RUTACARPETACOMPARTIDA = :OTRA WHERE "
                                "IDTIPOSDOCUMENTOS = 10"},
    };
    // Six rows: each change both for a new filing and for an edit that picks a new file.
    for (const bool edicion : {false, true})
        for (const auto& [nombre, cambio] : cambios)
            QTest::addRow("%s, %s", edicion ? "edit with a new file" : "new filing", nombre)
                << edicion << QString::fromLatin1(cambio);
}

void TestEntradaDocumentos::carpetaCambiadaConLaFichaAbierta()
{
    QFETCH(bool, edicion);
    QFETCH(QString, cambio);
    // A path inside the archive that must not exist afterwards: a refused filing creates no
    // folders under the new root.
    const QString otraRaiz = f_.archivo->filePath(QStringLiteral("otro"));
    // The same source serves both the new filing and the file chosen during the edit.
    const QString nuevo = original(QStringLiteral("nuevo.pdf"));
    if (edicion) {
        documento(9001, QStringLiteral("viejo_1.pdf"));
        AbrirDocumentos(datos(), 9001);
        presentador_->ResponderTexto(Tipo::Fichero, nuevo);
    } else {
        Sesion().RutaFicheroOriginal = nuevo;
        AbrirDocumentos(datos());
    }
    // The confirmation's question, then the close's.
    presentador_->Responder(Tipo::AvisoError, true);
    presentador_->Responder(Tipo::AvisoError, true);
    // The other clerk's connection; its change is committed before the confirmation, unlike in
    // carpetaCambiadaAlMismoTiempo.
    db::Database otro;
    ConectarBase(otro, entorno_->modulo);
    f_.ficha->Ejecutar = [&](TFormEntradaDocumentos& f) {
        f.kvDBEditTitulo->setText(QStringLiteral("factura"));
        Datos().tDocumentos->fieldByName(F("TITULO_FICHERO")).setValue(QStringLiteral("factura"));
        if (edicion)
            f.SeleccionarUnFichero();
        QVariantMap parametros;
        // The parameter is bound only for the statement that uses it.
        if (cambio.contains(QLatin1String(":OTRA")))
            parametros.insert(QStringLiteral("OTRA"), otraRaiz);
        db::execute(otro, cambio, parametros);
        otro.transaction().commit();
        // The confirmation is refused and the sheet stays open, reporting that its folder changed.
        QVERIFY(!Proteger([&] { f.Confirmar(); }));
        QVERIFY(f.isVisible());
        QVERIFY(f.CarpetaCambiada());
        f.Cerrar();
    };
    // edit() or insert() opens the sheet, which the function above then drives.
    if (edicion)
        datos().tDocumentos->edit();
    else
        datos().tDocumentos->insert();
    const auto avisos = presentador_->De(Tipo::Aviso);
    QCOMPARE(avisos.size(), 1);
    QVERIFY2(avisos[0].aviso.Texto.contains(
                 QStringLiteral("La carpeta VENTAS / FACTURAS / 2024 ya no existe.")),
             qPrintable(avisos[0].aviso.Texto));
    // No history entry is written in either case.
    QCOMPARE(operaciones(), QStringList());
    const auto filas = Filas(base(), QStringLiteral("SELECT NOMBRE_FICHERO FROM DOCUMENTOS"));
    // An edit keeps its one old row, named as before; a new filing leaves no row at all.
    QCOMPARE(filas.size(), edicion ? 1 : 0);
    if (edicion)
        QCOMPARE(filas[0][0].toString(), QStringLiteral("viejo_1.pdf"));
    QVERIFY(QDir(carpetaLinea()).isEmpty());
    // The moved root was never created.
    QVERIFY(!QFileInfo::exists(otraRaiz));
}

// The scan copies into the archive at once: into a line deleted meanwhile it
// is refused before the record or the archive change.
void TestEntradaDocumentos::escaneoEnCarpetaBorrada()
{
    // The scan's source sits at the scanner's slot-0 path.
    const QString escaneo = TFormEscanearDocumento::RutaFichero(0);
    EscribirFichero(escaneo, "%PDF-1.4 escaneo");
    // Removes the scan file even when a check returns early.
    auto quitar = qScopeGuard([&] { QFile::remove(escaneo); });
    presentador_->Responder(Tipo::AvisoError, true);
    db::Database otro;
    ConectarBase(otro, entorno_->modulo);
    alta([&](TFormEntradaDocumentos& f) {
        // Every line is deleted and committed, while the sheet is already open.
        db::execute(otro, QStringLiteral("DELETE FROM LINEASTIPODOCUMENTOS"));
        otro.transaction().commit();
        // Receiving the scan is refused, because it would copy into a folder that is gone.
        QVERIFY(!Proteger(
            [&] { f.RecibirEscaneo(0, QStringLiteral("Hoja"), QStringLiteral("hoja")); }));
        QVERIFY(Datos().tDocumentos->fieldByName(F("NOMBRE_FICHERO")).isNull());
        QVERIFY(f.CarpetaCambiada());
        f.Cerrar();
    });
    // value(0) yields an empty element when there is no notice, so the check fails instead of
    // indexing past the end.
    QVERIFY(presentador_->De(Tipo::Aviso)
                .value(0)
                .aviso.Texto.contains(
                    QStringLiteral("La carpeta VENTAS / FACTURAS / 2024 ya no existe.")));
    // No file was copied and no row was written.
    QVERIFY(QDir(carpetaLinea()).isEmpty());
    QCOMPARE(filasDe("DOCUMENTOS"), 0);
}

// The other clerk's change is under way, not yet committed, while the filing
// checks the line: the filing waits for nothing and stores nothing, and the
// change, committed afterwards, leaves no record in a folder gone.
void TestEntradaDocumentos::carpetaCambiadaAlMismoTiempo_data()
{
    QTest::addColumn<QString>("cambio");
    QTest::newRow("line deleted")
        << "DELETE FROM LINEASTIPODOCUMENTOS WHERE IDLINEASTIPODOCUMENTOS = 10";
    QTest::newRow("type's root changed")
        << "UPDATE TIPOSDOCUMENTOS SET RUTACARPETACOMPARTIDA = '/otra' WHERE "
           "IDTIPOSDOCUMENTOS = 10";
}

void TestEntradaDocumentos::carpetaCambiadaAlMismoTiempo()
{
    QFETCH(QString, cambio);
    // The numbering lock falls on another type, so the type is only locked
    // for its root.
    Ejecutar(base(), QStringLiteral("INSERT INTO TIPOSDOCUMENTOS (IDTIPOSDOCUMENTOS, CODIGO, "
                                    "NOMBRE) VALUES (1, '0001', 'OTRO')"));
    Sesion().RutaFicheroOriginal = original(QStringLiteral("nuevo.pdf"));
    // The confirmation's question, the lock conflict's report, the close's
    // question.
    for (int i = 0; i < 3; ++i)
        presentador_->Responder(Tipo::AvisoError, true);
    // The other clerk's connection; its change is executed but not committed until after the sheet
    // is closed.
    db::Database otro;
    ConectarBase(otro, entorno_->modulo);
    alta([&](TFormEntradaDocumentos& f) {
        // The uncommitted change locks what the filing checks, so the confirmation fails without
        // waiting for it.
        db::execute(otro, cambio);
        // Refused, with the sheet still open, and then closed with the third yes.
        QVERIFY(!Proteger([&] { f.Confirmar(); }));
        QVERIFY(f.isVisible());
        f.Cerrar();
    });
    // Committed only after the sheet is gone; nothing filed meanwhile lands in the old folder.
    otro.transaction().commit();
    QCOMPARE(filasDe("DOCUMENTOS"), 0);
    QCOMPARE(filasDe("HISTORICODOCUMENTOS"), 0);
    QVERIFY(QDir(carpetaLinea()).isEmpty());
}

// After the refusal the browser's tree is read again: it shows the folders as
// stored, on the line's node while it exists, and the next filing goes there.
void TestEntradaDocumentos::arbolLeidoTrasElRechazo_data()
{
    QTest::addColumn<QString>("cambio");
    QTest::addColumn<QString>("nodo");      // the node selected afterwards, "" none
    QTest::addColumn<QString>("direccion"); // the path label afterwards
    // Deleting every line leaves no node selected and an empty path label.
    QTest::newRow("line deleted") << "DELETE FROM LINEASTIPODOCUMENTOS"
                                  << ""
                                  << "";
    // With the subfolder cleared, the line's own node is selected and the label drops the last
    // segment.
    QTest::newRow("subfolder cleared") << "UPDATE LINEASTIPODOCUMENTOS SET SUBCARPETA = NULL"
                                       << "  FACTURAS;10"
                                       << "VENTAS / FACTURAS";
}

void TestEntradaDocumentos::arbolLeidoTrasElRechazo()
{
    QFETCH(QString, cambio);
    QFETCH(QString, nodo);
    QFETCH(QString, direccion);
    // The real browser window, whose tree is read when the form is initialised.
    TFormMantenimientoDocumentos ventana;
    ventana.InicializarFormulario();
    // Looks a node up by its text as it stands, returning -1 when no node carries that text.
    auto indice = [&ventana](const QString& texto) {
        for (qsizetype i = 0; i < ventana.Arbol().size(); ++i)
            if (ventana.Arbol()[i].texto == texto)
                return int(i);
        return -1;
    };
    // Selects the line's subfolder node, so the sheet files into VENTAS / FACTURAS / 2024.
    ventana.HTMLTreeListBalanceClick(indice(QStringLiteral("  2024;10")));
    QCOMPARE(ventana.TextoLabelDireccion(), QStringLiteral("VENTAS / FACTURAS / 2024"));
    // The browser's current folder is used for this filing.
    Sesion().RutaFicheroOriginal = original(QStringLiteral("nuevo.pdf"));
    presentador_->Responder(Tipo::AvisoError, true);
    presentador_->Responder(Tipo::AvisoError, true);
    db::Database otro;
    ConectarBase(otro, entorno_->modulo);
    f_.ficha->Ejecutar = [&](TFormEntradaDocumentos& f) {
        // The change is committed inside the sheet, before the confirmation reads the line.
        db::execute(otro, cambio);
        otro.transaction().commit();
        QVERIFY(!Proteger([&] { f.Confirmar(); }));
        f.Cerrar();
    };
    // Opens the sheet from the browser, which runs the function above.
    ventana.PulsarInsertar();
    // Waits until the tree has been read again and the subfolder's node is gone.
    QTRY_COMPARE(indice(QStringLiteral("  2024;10")), -1);
    // For the row with no node, the selection must match the -1 that indice returns for an empty
    // text.
    QCOMPARE(ventana.NodoSeleccionado(), indice(nodo));
    QCOMPARE(ventana.TextoLabelDireccion(), direccion);
    const TCarpetaActual& c = datos().CarpetaActual;
    QCOMPARE(c.IdLineaActual, nodo.isEmpty() ? 0 : 10);
    QCOMPARE(c.SubcarpetaActual, QString());
    QCOMPARE(filasDe("DOCUMENTOS"), 0);
    QVERIFY(QDir(carpetaLinea()).isEmpty());
    // With the line deleted there is nowhere to file, so the test ends here.
    if (nodo.isEmpty())
        return;
    // The source document is still the one to file, into the line as stored.
    presentador_->Responder(Tipo::AvisoError, true);
    f_.ficha->Ejecutar = [](TFormEntradaDocumentos& f) { f.Confirmar(); };
    ventana.PulsarInsertar();
    // The second filing goes into the line's stored folder, without the old subfolder.
    QCOMPARE(
        Valor(base(), QStringLiteral("SELECT RUTAFICHERO_SERVIDOR FROM DOCUMENTOS")).toString(),
        f_.archivo->filePath(QStringLiteral("archivo/VENTAS/FACTURAS/nuevo_1.pdf")));
}

// A stored root the archive cannot use is refused at the file's choice, the
// reason naming the type; nothing lands in the folder the program runs in.
void TestEntradaDocumentos::raizQueNoSirve_data()
{
    // The rows come with the columns raiz and motivo that the test fetches.
    FilasRaicesQueNoSirven();
}

void TestEntradaDocumentos::raizQueNoSirve()
{
    QFETCH(QVariant, raiz);
    QFETCH(QString, motivo);
    // The stored root is built from the row, with the archive's "archivo" folder as its base.
    Ejecutar(base(), QStringLiteral("UPDATE TIPOSDOCUMENTOS SET RUTACARPETACOMPARTIDA = :R"),
             {RaizDeLaFila(raiz, f_.archivo->filePath(QStringLiteral("archivo")))});
    QVERIFY(CargarContextoLinea(datos(), 10));
    const QString inicio = f_.archivo->filePath(QStringLiteral("inicio"));
    // An empty folder set as the working directory, so a root resolved against it would leave
    // entries there.
    QDir().mkpath(inicio);
    const QString antes = QDir::currentPath();
    QDir::setCurrent(inicio);
    // Restores the working directory even if a check returns early.
    auto volver = qScopeGuard([&] { QDir::setCurrent(antes); });
    // The file dialog offers a real source file, so only the root can cause the refusal.
    presentador_->ResponderTexto(Tipo::Fichero, original(QStringLiteral("nuevo.pdf")));
    // The close's question; a file taken would be confirmed instead.
    presentador_->Responder(Tipo::AvisoError, true);
    alta([&](TFormEntradaDocumentos& f) {
        f.kvDBEditTitulo->setText(QStringLiteral("factura"));
        Datos().tDocumentos->fieldByName(F("TITULO_FICHERO")).setValue(QStringLiteral("factura"));
        // Choosing must fail; should it succeed, the confirmation and the closing still run, so
        // the sheet does not stay open.
        const bool elegido = Proteger([&] { f.SeleccionarUnFichero(); });
        if (elegido)
            Proteger([&] { f.Confirmar(); });
        if (f.isVisible())
            f.Cerrar();
        QVERIFY(!elegido);
    });
    const auto avisos = presentador_->De(Tipo::Aviso);
    QVERIFY(!avisos.isEmpty());
    // The first notice names the type VENTAS and contains the reason given by the row.
    QVERIFY2(avisos[0].aviso.Texto.contains(QStringLiteral("tipo de documento VENTAS")) &&
                 avisos[0].aviso.Texto.contains(motivo),
             qPrintable(avisos[0].aviso.Texto));
    QCOMPARE(filasDe("DOCUMENTOS"), 0);
    QCOMPARE(filasDe("HISTORICODOCUMENTOS"), 0);
    // The working folder stayed empty: nothing was written relative to it.
    QCOMPARE(QDir(inicio).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
}

// Creates the application object and runs every test slot of the class.
QTEST_MAIN(TestEntradaDocumentos)
#include "tst_entrada_documentos.moc"
