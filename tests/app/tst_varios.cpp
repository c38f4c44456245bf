// The shared utilities: the count check of a rewritten query, the version
// readers, the manual viewer, the program folder's files and the printers.

#include <BaseDatosPrueba.h>
#include <PresentadorPrueba.h>
#include <QApplication>
#include <QFile>
#include <QPainter>
#include <QPdfView>
#include <QPdfWriter>
#include <QPrinter>
#include <QPrinterInfo>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <cerrno>
#include <db/Database.h>
#include <db/Query.h>
#include <files/Version.h>
#include <messages/Excepciones.h>
#include <messages/Impresoras.h>
#include <messages/TratamientoErrores.h>
#include <messages/Varios.h>
#include <messages/VisorAyuda.h>

using Tipo = TPresentadorPrueba::Tipo;

namespace {

// Points LEGAJARIO_HOME at a fresh temporary folder for the object's lifetime, so RutaManual,
// RutaFotocopiaTemporal and RutaConfiguracionPrograma resolve inside it, as rutasDelPrograma
// checks. The variable is process-wide, so only one instance should exist at a time: a nested
// one's destructor would unset it under the outer one.
class CarpetaPrograma
{
public:
    // dir_ is built before the constructor body runs, so its path is already valid here;
    // encodeName gives the local 8-bit form the environment needs.
    CarpetaPrograma() { qputenv("LEGAJARIO_HOME", QFile::encodeName(dir_.path())); }
    // Unsets rather than restores, so any value the process had before construction is gone
    // afterwards.
    ~CarpetaPrograma() { qunsetenv("LEGAJARIO_HOME"); }
    // Joins a name onto the temporary folder, the form the path functions are expected to return.
    QString Ruta(const QString& nombre) const { return dir_.filePath(nombre); }

private:
    // A QTemporaryDir removes itself and its contents on destruction by default, taking any manual
    // written into it.
    QTemporaryDir dir_;
};

// A manual of `paginas` pages, each saying its number.
void CrearManual(const QString& ruta, int paginas)
{
    // The writer opens the file directly, so the Manuales folder under the program folder must
    // exist first.
    QDir().mkpath(QFileInfo(ruta).absolutePath());
    QPdfWriter pdf(ruta);
    // Every page has the same size, which mostrarAyuda relies on when it divides the scroll height
    // evenly among the pages.
    pdf.setPageSize(QPageSize(QPageSize::A4));
    QPainter p(&pdf);
    QFont fuente = p.font();
    fuente.setPointSize(40);
    p.setFont(fuente);
    // newPage runs only between pages, so for paginas = 20 there are 19 calls and exactly 20
    // pages; calling it before page 1 would add a blank first page and shift every number by one.
    for (int i = 1; i <= paginas; ++i) {
        if (i > 1)
            pdf.newPage();
        // Draws in the top third of the page at 40 points, centred.
        p.drawText(QRect(0, 0, pdf.width(), pdf.height() / 3), Qt::AlignCenter,
                   QStringLiteral("Página %1").arg(i));
    }
}

// Keeps only the texts of calls of type Mensaje, in order; other call types are dropped, so
// callers that need to rule them out also compare the total call count.
QStringList Mensajes(const TPresentadorPrueba& p)
{
    QStringList textos;
    for (const auto& l : p.De(Tipo::Mensaje))
        textos.append(l.texto);
    return textos;
}

} // namespace

// Tests the shared utilities: the count rewrite and check of a query, the version readers, the
// program folder's paths, the help viewer and the printer selection.
class TestVarios : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Runs once, before the first test.
    void initTestCase() { prueba::PrepararProceso(); }
    void cleanup();

    void sentenciaCuenta_data();
    void sentenciaCuenta();
    void comprobarConsulta_data();
    void comprobarConsulta();

    void leerInfoVersion_data();
    void leerInfoVersion();
    void versionFichero();
    void rutasDelPrograma();
    void liberarMemoria();

    void mostrarAyuda_data();
    void mostrarAyuda();
    void ayudaUnaSolaVentana();
    void ayudaSinManual_data();
    void ayudaSinManual();

    void buscarImpresora_data();
    void buscarImpresora();
    void impresoraDelPrograma();
    void imprimirEnPdf();
};

// Runs after every test, so no printer source, chosen printer or open viewer leaks into the next
// one.
void TestVarios::cleanup()
{
    // An empty source makes the printer functions fall back to Qt's own list, as the end of
    // impresoraDelPrograma checks.
    EstablecerFuenteImpresoras({});
    RestablecerImpresoraActual();
    // Instancia is null when no viewer was ever shown; closing only hides it, and
    // ayudaUnaSolaVentana shows the next MostrarAyuda brings it back.
    if (TFormVisorAyuda* visor = TFormVisorAyuda::Instancia())
        visor->close();
}

// ---------------------------------------------------------------------------
// The count check

void TestVarios::sentenciaCuenta_data()
{
    // lineas is the query as given, one string per line; cuenta is the expected rewrite.
    QTest::addColumn<QStringList>("lineas");
    QTest::addColumn<QStringList>("cuenta");

    // Every expected rewrite starts with this line in place of the select list.
    const QString cabecera = QStringLiteral("SELECT COUNT(*) AS CUENTA");
    // The lines from FROM on are kept and the ORDER BY line is dropped.
    QTest::newRow("cuatro líneas")
        << QStringList{"SELECT D.IDDOCUMENTOS, D.TITULO_FICHERO", "FROM DOCUMENTOS D",
                       "WHERE D.IDDOCUMENTOS > :DESDE", "ORDER BY D.IDDOCUMENTOS"}
        << QStringList{cabecera, "FROM DOCUMENTOS D", "WHERE D.IDDOCUMENTOS > :DESDE"};
    QTest::newRow("from en minúsculas")
        << QStringList{"select a.id, a.nombre", "from articulos a", "where a.baja = 0",
                       "order by a.nombre"}
        << QStringList{cabecera, "from articulos a", "where a.baja = 0"};
    // A FROM in the middle of a line keeps that line from FROM onward: "SELECT * FROM DOCUMENTOS D
    // WHERE …" becomes "FROM DOCUMENTOS D WHERE …".
    QTest::newRow("FROM en la línea 1")
        << QStringList{"SELECT * FROM DOCUMENTOS D WHERE D.TIPO = :TIPO", "ORDER BY D.TITULO"}
        << QStringList{cabecera, "FROM DOCUMENTOS D WHERE D.TIPO = :TIPO"};
    // With no FROM, the header is the whole result.
    QTest::newRow("sin FROM") << QStringList{"SELECT 1", "ORDER BY 1"} << QStringList{cabecera};
    QTest::newRow("sin ORDER BY se queda el WHERE")
        << QStringList{"SELECT A", "FROM T", "WHERE A = 1"}
        << QStringList{cabecera, "FROM T", "WHERE A = 1"};
    // An ORDER BY in the middle of a line is cut off with the spaces before it, and several spaces
    // between ORDER and BY still match.
    QTest::newRow("ORDER BY a media línea")
        << QStringList{"SELECT A", "FROM T", "WHERE A = 1  ORDER  BY A"}
        << QStringList{cabecera, "FROM T", "WHERE A = 1"};
    // Indentation of the kept lines is preserved as it is.
    QTest::newRow("varias líneas de WHERE con sangría")
        << QStringList{"SELECT A", "  FROM T", "  WHERE A = 1", "    AND B = 2", "  ORDER BY A"}
        << QStringList{cabecera, "  FROM T", "  WHERE A = 1", "    AND B = 2"};
    // A FROM inside parentheses belongs to a subquery and is skipped; only the first FROM outside
    // any parentheses counts.
    QTest::newRow("subconsulta en la lista")
        << QStringList{"SELECT D.ID, (SELECT COUNT(*) FROM HISTORICO H WHERE H.ID = D.ID) AS N",
                       "FROM DOCUMENTOS D", "ORDER BY D.ID"}
        << QStringList{cabecera, "FROM DOCUMENTOS D"};
    // Likewise an ORDER BY inside parentheses stays; only a top-level one is removed.
    QTest::newRow("subconsulta en el WHERE")
        << QStringList{"SELECT D.ID FROM DOCUMENTOS D",
                       "WHERE D.ID IN (SELECT H.ID FROM HISTORICO H ORDER BY H.ID)", "ORDER BY 1"}
        << QStringList{cabecera, "FROM DOCUMENTOS D",
                       "WHERE D.ID IN (SELECT H.ID FROM HISTORICO H ORDER BY H.ID)"};
    // FROM and ORDER BY inside quotes, or as part of a longer name such as DATEFROM or FROMA, are
    // not keywords.
    QTest::newRow("FROM dentro de un literal o un nombre")
        << QStringList{"SELECT \"FROM X\" AS A, 'ORDER BY' AS B, DATEFROM, FROMA", "FROM T",
                       "WHERE C = \" ORDER BY \""}
        << QStringList{cabecera, "FROM T", "WHERE C = \" ORDER BY \""};
    // Both comment styles are skipped, including a block comment spanning two lines.
    QTest::newRow("FROM en un comentario")
        << QStringList{"SELECT A -- FROM nada", "/* FROM", "otro */ , B", "FROM T", "ORDER BY A"}
        << QStringList{cabecera, "FROM T"};
}

void TestVarios::sentenciaCuenta()
{
    QFETCH(QStringList, lineas);
    QFETCH(QStringList, cuenta);
    // The whole list is compared, so the line split must match too.
    QCOMPARE(SentenciaCuenta(lineas), cuenta);
}

// desde is the value for :DESDE; an invalid QVariant means the parameter is never set.
void TestVarios::comprobarConsulta_data()
{
    QTest::addColumn<QStringList>("lineas");
    QTest::addColumn<QVariant>("desde");
    QTest::addColumn<bool>("valida");

    // Uses a parameter and CURRENT_TIMESTAMP, so the check must bind the value and accept built-in
    // functions.
    const QStringList consulta{"SELECT D.ID, D.TITULO", "FROM DOCUMENTOS D",
                               "WHERE D.ID > :DESDE AND D.FECHA < CURRENT_TIMESTAMP",
                               "ORDER BY D.TITULO"};
    QTest::newRow("válida") << consulta << QVariant(1) << true;
    QTest::newRow("FROM en la línea 1")
        << QStringList{"SELECT * FROM DOCUMENTOS D WHERE D.ID > :DESDE", "ORDER BY D.TITULO"}
        << QVariant(0) << true;
    // The value reaches the count: unset, the comparison with null would run.
    QTest::newRow("valor que no convierte") << consulta << QVariant(QStringLiteral("xyz")) << false;
    QTest::newRow("columna que no existe")
        << QStringList{"SELECT D.ID", "FROM DOCUMENTOS D", "WHERE D.NOEXISTE > :DESDE",
                       "ORDER BY D.ID"}
        << QVariant(1) << false;
    // No FROM and no parameter: the rewritten count query cannot run.
    QTest::newRow("sin FROM") << QStringList{"SELECT 1", "ORDER BY 1"} << QVariant() << false;
}

// Builds a new database with a DOCUMENTOS table and two rows for each row of data, then expects
// ComprobarConsulta either to return true silently or to throw EAbort after one notice.
void TestVarios::comprobarConsulta()
{
    QFETCH(QStringList, lineas);
    QFETCH(QVariant, desde);
    QFETCH(bool, valida);

    prueba::Carpeta carpeta;
    const QString ruta = carpeta.ruta(QStringLiteral("consulta.fdb"));
    prueba::CrearBaseVacia(ruta);
    auto base = prueba::Conectar(ruta);
    // The CREATE is committed on its own, then the two rows in a second commit.
    base->executeImmediate(QStringLiteral("CREATE TABLE DOCUMENTOS (ID INTEGER NOT NULL, "
                                          "TITULO VARCHAR(40), FECHA TIMESTAMP)"));
    base->transaction().commit();
    base->executeImmediate(
        QStringLiteral("INSERT INTO DOCUMENTOS VALUES (1, \"Uno\", \"2020-01-01\")"));
    base->executeImmediate(
        QStringLiteral("INSERT INTO DOCUMENTOS VALUES (2, \"Dos\", \"2021-01-01\")"));
    base->transaction().commit();

    // The query is never opened here; the end of the test checks it is still closed.
    db::Query consulta;
    consulta.setDatabase(base.get());
    consulta.setSql(lineas);
    // Leaving the parameter unset is how the "sin FROM" row is run.
    if (desde.isValid())
        consulta.setParam(QStringLiteral("DESDE"), desde);

    // p records the presenter calls made while it exists.
    TPresentadorPrueba p;
    bool abortada = false;
    // ComprobarConsulta must never return false: a failing query has to throw EAbort, or the
    // QVERIFY fails the test here.
    try {
        QVERIFY(ComprobarConsulta(consulta));
    } catch (const EAbort&) {
        abortada = true;
    }
    // An abort is expected exactly when the row says the query is invalid.
    QCOMPARE(abortada, !valida);
    if (valida) {
        QVERIFY(p.llamadas.isEmpty());
    } else {
        // One report, the general notice with the engine's text.
        QCOMPARE(p.llamadas.size(), 1);
        QCOMPARE(p.llamadas[0].tipo, Tipo::Aviso);
        // The notice text starts with the title line and a CR LF, then the engine's text; the
        // whole text is printed on failure.
        QVERIFY2(p.llamadas[0].aviso.Texto.startsWith(QStringLiteral("Aviso\r\n")),
                 qPrintable(p.llamadas[0].aviso.Texto));
    }
    // The query checked is untouched.
    QCOMPARE(consulta.sql(), lineas);
    QVERIFY(!consulta.isActive());
}

// ---------------------------------------------------------------------------
// Version readers and the program folder

void TestVarios::leerInfoVersion_data()
{
    QTest::addColumn<QString>("ejecutable");
    QTest::addColumn<QString>("nombre");
    QTest::addColumn<QString>("valor");
    QTest::addColumn<QStringList>("mensajes");

    // The test binary itself carries the version resource the readers look in.
    const QString propio = QCoreApplication::applicationFilePath();
    QTest::newRow("FileVersion") << propio << "FileVersion" << LEGAJARIO_VERSION << QStringList{};
    QTest::newRow("Comments") << propio << "Comments"
                              << "Gestión documental" << QStringList{};
    QTest::newRow("FileDescription") << propio << "FileDescription"
                                     << "Legajario" << QStringList{};
    // Name lookup ignores case: "productversion" finds the product version.
    QTest::newRow("en minúsculas")
        << propio << "productversion" << LEGAJARIO_VERSION << QStringList{};
    QTest::newRow("CompanyName") << propio << "CompanyName"
                                 << "Legajario" << QStringList{};
    // An unknown name gives an empty string and one message ending in the errno value ENODATA.
    QTest::newRow("nombre que no existe")
        << propio << "NoExiste" << QString()
        << QStringList{
               QStringLiteral("No existe esa información en este ejecutable %1").arg(ENODATA)};
    // A binary with no version resource gives the other message, also with ENODATA.
    QTest::newRow("otro ejecutable")
        << QStringLiteral("/bin/sh") << "FileVersion" << QString()
        << QStringList{
               QStringLiteral("Lo siento, no hay VersionInfo disponible en este ejecutable. %1")
                   .arg(ENODATA)};
    // A missing file gives that same message but with ENOENT, so the number appended is the cause
    // of the failure.
    QTest::newRow("fichero que no existe")
        << QStringLiteral("/no/existe/legajario") << "FileVersion" << QString()
        << QStringList{
               QStringLiteral("Lo siento, no hay VersionInfo disponible en este ejecutable. %1")
                   .arg(ENOENT)};
}

void TestVarios::leerInfoVersion()
{
    QFETCH(QString, ejecutable);
    QFETCH(QString, nombre);
    QFETCH(QString, valor);
    QFETCH(QStringList, mensajes);

    TPresentadorPrueba p;
    // Checks the value, then the message texts, then that messages were the only calls made.
    QCOMPARE(LeerInfoVersion(ejecutable, nombre), valor);
    QCOMPARE(Mensajes(p), mensajes);
    QCOMPARE(p.llamadas.size(), mensajes.size());
}

void TestVarios::versionFichero()
{
    // The version of the running binary matches files::Version::current(); the other two paths
    // give an empty string with no exception.
    QCOMPARE(VersionFichero(QCoreApplication::applicationFilePath()),
             files::Version::current().text());
    QCOMPARE(VersionFichero(QStringLiteral("/bin/sh")), QString());
    QCOMPARE(VersionFichero(QStringLiteral("/no/existe")), QString());
}

void TestVarios::rutasDelPrograma()
{
    CarpetaPrograma carpeta;
    // Each path is a fixed name under LEGAJARIO_HOME, the manual one folder down.
    QCOMPARE(RutaFotocopiaTemporal(), carpeta.Ruta(QStringLiteral("FotocopiaTemporal.qrp")));
    QCOMPARE(RutaManual(), carpeta.Ruta(QStringLiteral("Manuales/M54_MANUAL_LEGAJARIO.pdf")));
    QCOMPARE(RutaConfiguracionPrograma(), carpeta.Ruta(QStringLiteral("Legajario.ini")));
}

void TestVarios::liberarMemoria()
{
    TPresentadorPrueba p;
    // Freeing memory must not report anything.
    LiberarMemoria();
    QVERIFY(p.llamadas.isEmpty());
}

// ---------------------------------------------------------------------------
// The manual

void TestVarios::mostrarAyuda_data()
{
    // pagina is the text passed to MostrarAyuda; vista is the page the viewer must land on.
    QTest::addColumn<QString>("pagina");
    QTest::addColumn<int>("vista");

    QTest::newRow("ventana principal") << "3" << 3;
    QTest::newRow("explorador") << "13" << 13;
    QTest::newRow("histórico") << "16" << 16;
    // Surrounding spaces are ignored; 99 is clamped to the last page, 20; "0" and non-numbers give
    // page 1.
    QTest::newRow("listados") << " 17 " << 17;
    QTest::newRow("primera") << "1" << 1;
    QTest::newRow("más allá del final") << "99" << 20;
    QTest::newRow("cero") << "0" << 1;
    QTest::newRow("no es un número") << "abc" << 1;
}

void TestVarios::mostrarAyuda()
{
    QFETCH(QString, pagina);
    QFETCH(int, vista);

    CarpetaPrograma carpeta;
    // A 20-page manual at the path the program will look for, inside the temporary folder.
    CrearManual(RutaManual(), 20);
    TPresentadorPrueba p;
    MostrarAyuda(pagina);
    // A successful display reports nothing.
    QVERIFY(p.llamadas.isEmpty());

    TFormVisorAyuda* visor = TFormVisorAyuda::Instancia();
    QVERIFY(visor);
    // Waiting for exposure makes the viewport and the scroll range real before anything is
    // measured.
    QVERIFY(QTest::qWaitForWindowExposed(visor));
    QVERIFY(visor->isMaximized());
    QCOMPARE(visor->Fichero(), RutaManual());
    QCOMPARE(visor->Paginas(), 20);
    QCOMPARE(visor->Pagina(), vista);
    // The view itself has the page's top at its top: the pages are stacked
    // with the view's margins and spacing, all of one size.
    auto* vistaPdf = visor->findChild<QPdfView*>();
    QVERIFY(vistaPdf);
    const QScrollBar* barra = vistaPdf->verticalScrollBar();
    const QMargins margenes = vistaPdf->documentMargins();
    // The full scrolled height is the maximum scroll value plus the visible height.
    const int alto = barra->maximum() + vistaPdf->viewport()->height();
    // The 20 pages take the height minus both margins, with a spacing between each pair; adding
    // one spacing gives 20 equal slices. For alto 22000, margins 6, spacing 3: (22000 − 12 + 3) /
    // 20 = 1099.55.
    const double porPagina =
        double(alto - margenes.top() - margenes.bottom() + vistaPdf->pageSpacing()) / 20;
    // Page 3 then starts at 6 + 2 × 1099.55 ≈ 2205; the last pages cannot scroll to the top, so
    // the expectation is clamped to the maximum.
    const int esperado = qMin(barra->maximum(), qRound(margenes.top() + (vista - 1) * porPagina));
    // The scroll may be applied after the window shows, so the check is retried; 3 pixels absorbs
    // rounding.
    QTRY_VERIFY2(qAbs(barra->value() - esperado) <= 3,
                 qPrintable(QStringLiteral("scroll %1 of %2, expected %3")
                                .arg(barra->value())
                                .arg(barra->maximum())
                                .arg(esperado)));
}

// MostrarAyuda reuses one viewer: later calls move it, and a closed one reappears.
void TestVarios::ayudaUnaSolaVentana()
{
    CarpetaPrograma carpeta;
    CrearManual(RutaManual(), 20);
    TPresentadorPrueba p;
    MostrarAyuda(QStringLiteral("13"));
    TFormVisorAyuda* primera = TFormVisorAyuda::Instancia();
    QVERIFY(primera);
    MostrarAyuda(QStringLiteral("3"));
    QCOMPARE(TFormVisorAyuda::Instancia(), primera);
    QCOMPARE(primera->Pagina(), 3);
    // Scrolled inside the page, asked for it again: back at its top.
    QScrollBar* barra = primera->findChild<QPdfView*>()->verticalScrollBar();
    const int arriba = barra->value();
    // Scrolling 150 pixels into page 3 still reports page 3, so Pagina is the page under the
    // view's top.
    barra->setValue(arriba + 150);
    QCOMPARE(primera->Pagina(), 3);
    // Asking for the current page again returns the view to its top instead of doing nothing.
    MostrarAyuda(QStringLiteral("3"));
    QCOMPARE(barra->value(), arriba);
    // Counts top-level widgets that are viewers, to prove no second window was made.
    int visores = 0;
    for (QWidget* w : QApplication::topLevelWidgets())
        visores += qobject_cast<TFormVisorAyuda*>(w) ? 1 : 0;
    QCOMPARE(visores, 1);
    // Closed, it comes back on the next call.
    primera->close();
    // close only hides; the same instance is returned afterwards.
    QVERIFY(!primera->isVisible());
    MostrarAyuda(QStringLiteral("16"));
    QVERIFY(TFormVisorAyuda::Instancia()->isVisible());
    QCOMPARE(TFormVisorAyuda::Instancia()->Pagina(), 16);
    QVERIFY(p.llamadas.isEmpty());
    // It does not keep the program alive after the main window.
    QVERIFY(!TFormVisorAyuda::Instancia()->testAttribute(Qt::WA_QuitOnClose));
}

void TestVarios::ayudaSinManual_data()
{
    // An empty array means no manual file is written at all.
    QTest::addColumn<QByteArray>("contenido"); // empty: no file

    QTest::newRow("sin manual") << QByteArray();
    QTest::newRow("no es un PDF") << QByteArray("esto no es un PDF\n");
}

void TestVarios::ayudaSinManual()
{
    QFETCH(QByteArray, contenido);

    CarpetaPrograma carpeta;
    // Otherwise a file that is not a PDF sits at the manual's path.
    if (!contenido.isEmpty()) {
        QDir().mkpath(QFileInfo(RutaManual()).absolutePath());
        QFile f(RutaManual());
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(contenido);
    }
    TPresentadorPrueba p;
    MostrarAyuda(QStringLiteral("3"));
    // Both cases give exactly two calls, the error notice first and then the beep.
    QCOMPARE(p.llamadas.size(), 2);
    QCOMPARE(p.llamadas[0].tipo, Tipo::AvisoError);
    QCOMPARE(p.llamadas[0].error.Titulo, QStringLiteral("Aviso"));
    QCOMPARE(p.llamadas[0].error.TextoCorto, QStringLiteral("Error"));
    QCOMPARE(p.llamadas[0].error.TextoLargo,
             QStringLiteral("No es posible visualizar el fichero de Ayuda ..."));
    QCOMPARE(p.llamadas[0].error.Tipo, 0);
    QCOMPARE(p.llamadas[1].tipo, Tipo::Pitido);
    // The viewer either was never made or is not shown.
    QVERIFY(!TFormVisorAyuda::Instancia() || !TFormVisorAyuda::Instancia()->isVisible());
}

// ---------------------------------------------------------------------------
// Printers. There is no CUPS server here: the list comes from the test.

void TestVarios::buscarImpresora_data()
{
    // indice is the expected position in the source's list, or -1.
    QTest::addColumn<QString>("nombre");
    QTest::addColumn<int>("indice");

    // Matching is on the whole name, ignoring case; a part of a name or the empty string finds
    // nothing.
    QTest::newRow("exacto") << "Almacen_Color" << 1;
    QTest::newRow("sin distinguir mayúsculas") << "almacen_color" << 1;
    QTest::newRow("la primera") << "OFICINA" << 0;
    QTest::newRow("no instalada") << "Recepcion" << -1;
    QTest::newRow("parte del nombre") << "Almacen" << -1;
    QTest::newRow("vacío") << "" << -1;
}

void TestVarios::buscarImpresora()
{
    QFETCH(QString, nombre);
    QFETCH(int, indice);
    // A source is a pair of functions: one lists the installed printers, one gives the user's
    // default.
    EstablecerFuenteImpresoras({[] {
                                    return QStringList{"Oficina", "Almacen_Color", "PDF"};
                                },
                                [] { return "Oficina"; }});
    QCOMPARE(IndiceImpresora(nombre), indice);
}

void TestVarios::impresoraDelPrograma()
{
    // The lambdas capture by reference, so changing instaladas later changes what the source
    // reports.
    QStringList instaladas{"Oficina", "Almacen_Color", "PDF"};
    QString predeterminada = QStringLiteral("Oficina");
    EstablecerFuenteImpresoras({[&] { return instaladas; }, [&] { return predeterminada; }});
    // Read before any change so the end of the test can prove the system default was not touched.
    const QString delSistema = QPrinterInfo::defaultPrinterName();

    QVERIFY(!EsWindowsNT());
    QCOMPARE(ImpresorasInstaladas(), instaladas);
    // With no printer chosen, the current printer is the source's default, at index 0.
    QCOMPARE(ImpresoraActual(), QStringLiteral("Oficina"));
    QCOMPARE(IndiceImpresoraActual(), 0);

    // The NT variant returns true for any valid index, including the current one, and false for 3
    // or -1 out of the three entries, leaving the choice as it was.
    QVERIFY(EstablecerImpresoraPredeterminadaNT(1));
    QCOMPARE(ImpresoraActual(), QStringLiteral("Almacen_Color"));
    QCOMPARE(IndiceImpresoraActual(), 1);
    QVERIFY(EstablecerImpresoraPredeterminadaNT(1)); // already the current one
    QVERIFY(!EstablecerImpresoraPredeterminadaNT(3));
    QVERIFY(!EstablecerImpresoraPredeterminadaNT(-1));
    QCOMPARE(ImpresoraActual(), QStringLiteral("Almacen_Color"));

    // The other variant returns nothing; an index out of range such as 9 leaves the choice
    // unchanged.
    EstablecerImpresoraPredeterminada(2);
    QCOMPARE(ImpresoraActual(), QStringLiteral("PDF"));
    EstablecerImpresoraPredeterminada(9);
    QCOMPARE(ImpresoraActual(), QStringLiteral("PDF"));

    // The user's default is never touched.
    QCOMPARE(predeterminada, QStringLiteral("Oficina"));
    QCOMPARE(QPrinterInfo::defaultPrinterName(), delSistema);

    // A chosen printer that went away gives the default again.
    instaladas.removeAll(QStringLiteral("PDF"));
    QCOMPARE(ImpresoraActual(), QStringLiteral("Oficina"));
    QVERIFY(EstablecerImpresoraPredeterminadaNT(1));
    // Clears the choice, so the default is current again.
    RestablecerImpresoraActual();
    QCOMPARE(ImpresoraActual(), QStringLiteral("Oficina"));

    // Without a source of its own, the list is Qt's.
    EstablecerFuenteImpresoras({});
    QCOMPARE(ImpresorasInstaladas(), QPrinterInfo::availablePrinterNames());
}

void TestVarios::imprimirEnPdf()
{
    // One printer, chosen, so PrepararImpresora has a current printer to apply.
    EstablecerFuenteImpresoras(
        {[] { return QStringList{"Oficina"}; }, [] { return QStringLiteral("Oficina"); }});
    QVERIFY(EstablecerImpresoraPredeterminadaNT(0));
    QTemporaryDir dir;
    const QString ruta = dir.filePath(QStringLiteral("listado.pdf"));
    QPrinter impresora(QPrinter::HighResolution);
    impresora.setOutputFormat(QPrinter::PdfFormat);
    impresora.setOutputFileName(ruta);
    // Preparing must keep the PDF format and the output file set before it.
    PrepararImpresora(impresora);
    QCOMPARE(impresora.outputFormat(), QPrinter::PdfFormat);
    QCOMPARE(impresora.outputFileName(), ruta);
    {
        QPainter p(&impresora);
        QVERIFY(p.isActive());
        p.drawText(QPointF(100, 100), QStringLiteral("Listado de documentos"));
    }
    QFile f(ruta);
    QVERIFY(f.open(QIODevice::ReadOnly));
    // A written PDF starts with this signature.
    QVERIFY(f.read(5) == "%PDF-");
}

// Builds the application object and runs every slot of TestVarios.
QTEST_MAIN(TestVarios)
#include "tst_varios.moc"
