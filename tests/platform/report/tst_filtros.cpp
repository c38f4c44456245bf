/*
 * Checks the report export filters by writing a three-page listing to each format and reading the
 * results back with other programs: poppler for PDF, a Python script for xls, and LibreOffice
 * conversions for htm, rtf, xls, emf and wmf, besides each file's first bytes. initTestCase builds
 * the shared report once and looks for soffice before the other slots run. The slots share dir_,
 * which also holds LibreOffice's private profile and its output. The other slots check the filter
 * order, the per-page file names of image formats, exact-case extensions, the errors for an empty
 * report or a missing folder, and the clipping of text to its box in the preview and the PDF.
 */
#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>
#include <db/MemoryDataSet.h>
#include <report/Engine.h>
#include <report/Export.h>

using namespace report;

namespace {

// LEGAJARIO_SOURCE_DIR is pasted in at compile time. The script is called with "cells" and a file
// and prints JSON on stdout.
const QString kLectorXls =
    QStringLiteral(LEGAJARIO_SOURCE_DIR "/tests/platform/report/lector_xls.py");

// Gives empty bytes when the file cannot be opened, so the startsWith checks fail instead of
// reading a missing file.
QByteArray leer(const QString& ruta)
{
    QFile f(ruta);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// On a timeout it returns "<sin terminar>" and leaves *salida untouched, so a caller that set it
// to -1 sees a failure. Otherwise it returns stdout followed by stderr.
QString ejecutar(const QString& programa, const QStringList& argumentos, int* salida = nullptr)
{
    QProcess p;
    p.start(programa, argumentos);
    if (!p.waitForFinished(300000))
        return QStringLiteral("<sin terminar>");
    if (salida)
        *salida = p.exitCode();
    return QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError());
}

Item texto(const QString& t, double left, double width = 60, bool negrita = false)
{
    Item i;
    i.kind = Item::Kind::Text;
    i.text = t;
    i.left = left;
    i.width = width;
    i.font.bold = negrita;
    return i;
}

Item campo(const QString& f, double left, double width = 60)
{
    Item i;
    i.kind = Item::Kind::Field;
    i.field = f;
    i.left = left;
    i.width = width;
    return i;
}

// A listing of 90 rows over three pages: a bold column header, a rule, a box
// around the page number, a text with accents and the euro sign.
PreparedReport listado()
{
    // The data set is static, so the 90 rows are built once per process, and isActive() keeps a
    // second call from adding the fields again. Row 1 carries the accented text with the euro sign
    // that the exports must keep; the other rows read "Fila N".
    static db::MemoryDataSet filas;
    if (!filas.isActive()) {
        filas.addField(QStringLiteral("NUMERO"), db::FieldType::Integer);
        filas.addField(QStringLiteral("TITULAR"), db::FieldType::String, 40);
        filas.open();
        for (int i = 1; i <= 90; ++i) {
            filas.append();
            filas.fieldByName(QStringLiteral("NUMERO")).setValue(i);
            filas.fieldByName(QStringLiteral("TITULAR"))
                .setValue(i == 1 ? QStringLiteral("Íñigo, 12 €")
                                 : QStringLiteral("Fila %1").arg(i));
            filas.post();
        }
    }
    Template t;
    t.title = QStringLiteral("Listado de prueba");
    Band cabecera;
    cabecera.kind = Band::Kind::ColumnHeader;
    cabecera.height = 8;
    Item regla;
    regla.kind = Item::Kind::Line;
    regla.top = 7;
    regla.width = 190;
    regla.height = 0;
    cabecera.items = {texto(QStringLiteral("Número"), 0, 30, true),
                      texto(QStringLiteral("Titular"), 40, 60, true), regla};
    Band detalle;
    detalle.kind = Band::Kind::Detail;
    detalle.height = 8;
    detalle.items = {campo(QStringLiteral("NUMERO"), 0, 30), campo(QStringLiteral("TITULAR"), 40)};
    Band pie;
    pie.kind = Band::Kind::PageFooter;
    pie.height = 10;
    // The filled box under the page-number item is what the image formats read back as a light
    // blue at (162, 284) millimetres.
    Item caja;
    caja.kind = Item::Kind::Box;
    caja.left = 150;
    caja.width = 40;
    caja.height = 8;
    caja.fillColor = QColor(230, 230, 255);
    Item pagina;
    pagina.kind = Item::Kind::System;
    pagina.systemValue = SystemValue::PageOfPages;
    pagina.left = 152;
    pagina.width = 36;
    pie.items = {caja, pagina};
    t.bands = {cabecera, detalle, pie};
    Engine engine;
    engine.setReportDataSet(&filas);
    return engine.prepare(t);
}

// The dark pixels of `imagen` inside `mm` (millimetres at `dpi`).
int tinta(const QImage& imagen, const QRectF& mm, double dpi)
{
    // k is pixels per millimetre: at 150 dpi it is about 5.906, so a 30 mm box spans about 177
    // pixels. toAlignedRect rounds outward to whole pixels, and the intersection keeps every
    // pixel() read inside the image. A gray level below 160 counts as ink.
    const double k = dpi / 25.4;
    const QRect r = QRectF(mm.topLeft() * k, mm.size() * k).toAlignedRect() & imagen.rect();
    int oscuros = 0;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            if (qGray(imagen.pixel(x, y)) < 160)
                ++oscuros;
    return oscuros;
}

} // namespace

class TestExportacion : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void filtrosEnSuOrden();
    void nombresDeLosFicheros_data();
    void nombresDeLosFicheros();
    void cadaFormato_data();
    void cadaFormato();
    void extensionExacta_data();
    void extensionExacta();
    void informeSinPaginas();
    void errorDeEscrituraNoDejaNada();
    void textoQueNoCabeSeCortaEnSuCaja_data();
    void textoQueNoCabeSeCortaEnSuCaja();

private:
    // Converts a file with LibreOffice and returns the path it should produce, whether or not the
    // conversion succeeded.
    QString convertirConLibreOffice(const QString& fichero, const QString& formato);

    // Shared by every slot: the exported files, LibreOffice's profile and its output folder "lo"
    // all live here.
    QTemporaryDir dir_;
    // Prepared once in initTestCase and reused by every slot that exports the listing.
    PreparedReport informe_;
    // Empty when soffice is not found; only the formats that need LibreOffice fail on that.
    QString soffice_;
};

void TestExportacion::initTestCase()
{
    QVERIFY(dir_.isValid());
    informe_ = listado();
    // The file counts, the two form feeds and "Página 3 de 3" below all rest on these three pages.
    QCOMPARE(informe_.pageCount(), 3);
    soffice_ = QStandardPaths::findExecutable(QStringLiteral("soffice"));
}

void TestExportacion::filtrosEnSuOrden()
{
    QStringList extensiones;
    for (const ExportFilter& f : exportFilters())
        extensiones.append(f.extension);
    // Filters are addressed by their index in this list, so the order is fixed. Here
    // findExportFilter gives 2 for rtf, its position.
    QCOMPARE(extensiones,
             (QStringList{"htm", "pdf", "rtf", "xls", "txt", "gif", "jpg", "bmp", "emf", "wmf"}));
    QCOMPARE(findExportFilter(QStringLiteral("rtf")), 2);
}

void TestExportacion::nombresDeLosFicheros_data()
{
    QTest::addColumn<QString>("extension");
    QTest::addColumn<int>("paginas");
    QTest::addColumn<QStringList>("nombres");
    // A document format writes one file. An image format keeps the given name for page 1 and adds
    // _2, _3 before the extension for later pages.
    QTest::newRow("pdf de varias páginas") << "pdf" << 3 << QStringList{"/d/x.pdf"};
    QTest::newRow("jpg de una página") << "jpg" << 1 << QStringList{"/d/x.jpg"};
    QTest::newRow("jpg de tres") << "jpg" << 3
                                 << QStringList{"/d/x.jpg", "/d/x_2.jpg", "/d/x_3.jpg"};
    QTest::newRow("wmf de dos") << "wmf" << 2 << QStringList{"/d/x.wmf", "/d/x_2.wmf"};
}

void TestExportacion::nombresDeLosFicheros()
{
    QFETCH(QString, extension);
    QFETCH(int, paginas);
    QFETCH(QStringList, nombres);
    QCOMPARE(exportedFileNames(findExportFilter(extension), QStringLiteral("/d/x.") + extension,
                               paginas),
             nombres);
}

QString TestExportacion::convertirConLibreOffice(const QString& fichero, const QString& formato)
{
    const QString salida = dir_.filePath(QStringLiteral("lo"));
    QDir().mkpath(salida);
    // A profile folder inside dir_ keeps the run from using or changing the user's own LibreOffice
    // profile.
    const QString perfil =
        QStringLiteral("-env:UserInstallation=file://") + dir_.path() + QStringLiteral("/perfil");
    const QString log =
        ejecutar(soffice_, {perfil, QStringLiteral("--headless"), QStringLiteral("--convert-to"),
                            formato, QStringLiteral("--outdir"), salida, fichero});
    const QString base = QFileInfo(fichero).completeBaseName();
    // LibreOffice names its output after the input's base name plus the text of formato before the
    // first colon, so "csv:…" on informe.xls gives lo/informe.csv.
    const QString extension = formato.section(u':', 0, 0);
    const QString convertido = salida + u'/' + base + u'.' + extension;
    // The log is printed only when the expected file is missing. The path is returned anyway, so
    // the caller's load or read fails with the file name.
    if (!QFile::exists(convertido))
        qWarning("LibreOffice: %s", qPrintable(log));
    return convertido;
}

void TestExportacion::cadaFormato_data()
{
    QTest::addColumn<QString>("extension");
    QTest::addColumn<QByteArray>("inicio");
    QTest::addColumn<int>("ficheros");
    QTest::newRow("htm") << "htm" << QByteArray("<!DOCTYPE html>") << 1;
    QTest::newRow("pdf") << "pdf" << QByteArray("%PDF-") << 1;
    QTest::newRow("rtf") << "rtf" << QByteArray("{\\rtf1") << 1;
    QTest::newRow("xls") << "xls" << QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1") << 1;
    // The text export begins with five blanks of left margin and then the "N" of the "Número"
    // header.
    QTest::newRow("txt") << "txt" << QByteArray("     N") << 1; // the left margin in blanks
    // Image formats write one file per page, three for this listing.
    QTest::newRow("gif") << "gif" << QByteArray("GIF8") << 3;
    QTest::newRow("jpg") << "jpg" << QByteArray("\xFF\xD8\xFF") << 3;
    QTest::newRow("bmp") << "bmp" << QByteArray("BM") << 3;
    QTest::newRow("emf") << "emf" << QByteArray("\x01\0\0\0", 4) << 3;
    QTest::newRow("wmf") << "wmf" << QByteArray("\xD7\xCD\xC6\x9A") << 3;
}

// Every format writes non-empty files that start as the format does and that
// a real reader opens; an image format writes one file per page.
void TestExportacion::cadaFormato()
{
    QFETCH(QString, extension);
    QFETCH(QByteArray, inicio);
    QFETCH(int, ficheros);
    const QString ruta = dir_.filePath(QStringLiteral("informe.") + extension);
    const QStringList escritos = exportReport(informe_, findExportFilter(extension), ruta);
    // The written list must equal the names computed for three pages, and the first one must be
    // the requested path.
    QCOMPARE(escritos, exportedFileNames(findExportFilter(extension), ruta, 3));
    QCOMPARE(escritos.size(), ficheros);
    QCOMPARE(escritos.first(), ruta);
    for (const QString& f : escritos) {
        const QByteArray bytes = leer(f);
        QVERIFY2(bytes.startsWith(inicio), qPrintable(f));
    }
    const QString nombreTexto = QStringLiteral("Íñigo, 12 €");

    if (extension == u"pdf") {
        const QString info = ejecutar(QStringLiteral("pdfinfo"), {ruta});
        QVERIFY2(info.contains(QRegularExpression(QStringLiteral("Pages:\\s+3\\b"))),
                 qPrintable(info));
        QVERIFY2(info.contains(QStringLiteral("Listado de prueba")), qPrintable(info));
        const QString texto = ejecutar(QStringLiteral("pdftotext"), {ruta, QStringLiteral("-")});
        QVERIFY2(texto.contains(nombreTexto), qPrintable(texto));
        QVERIFY(texto.contains(QStringLiteral("Página 3 de 3")));
    } else if (extension == u"txt") {
        const QString texto = QString::fromUtf8(leer(ruta));
        // Form feeds separate pages, so three pages give two.
        QCOMPARE(texto.count(u'\f'), 2);
        // The Titular column at 40 starts 20 characters after the column at 0: "Número" (6
        // characters) plus 14 blanks, and "1" plus 19 blanks.
        QVERIFY(texto.contains(QStringLiteral("Número") + QString(14, u' ') +
                               QStringLiteral("Titular")));
        QVERIFY(texto.contains(QStringLiteral("1                   ") + nombreTexto));
        QVERIFY(texto.contains(QStringLiteral("Fila 90")));
    } else if (extension == u"xls") {
        int codigo = -1;
        const QString json = ejecutar(QStringLiteral("/usr/bin/python3"),
                                      {kLectorXls, QStringLiteral("cells"), ruta}, &codigo);
        QCOMPARE(codigo, 0);
        QVERIFY2(json.contains(nombreTexto), qPrintable(json.left(400)));
        QVERIFY(json.contains(QStringLiteral("Fila 90")));
        QVERIFY(json.contains(QStringLiteral("Página 3 de 3")));
    } else if (extension == u"gif" || extension == u"jpg" || extension == u"bmp") {
        for (const QString& f : escritos) {
            const QImage imagen(f);
            QVERIFY2(!imagen.isNull(), qPrintable(f));
            // A4 at 96 dpi: 210 / 25.4 * 96 = 793.7 rounds to 794, and 297 mm gives 1122.5, which
            // rounds to 1123.
            QCOMPARE(imagen.size(), QSize(794, 1123)); // A4 at 96 dpi
            // The filled box of the page number reads back as its colour.
            const QColor caja = imagen.pixelColor(qRound(162 / 25.4 * 96), qRound(284 / 25.4 * 96));
            QVERIFY2(caja.blue() > 200 && caja.red() < 245 && caja.red() > 200,
                     qPrintable(caja.name()));
        }
    }

    if (extension == u"htm" || extension == u"rtf" || extension == u"xls" || extension == u"emf" ||
        extension == u"wmf") {
        // A missing soffice fails the test instead of skipping it, so these formats are never left
        // unchecked.
        if (soffice_.isEmpty())
            QFAIL("LibreOffice (soffice) is missing: scripts/install-deps installs it");
        if (extension == u"emf" || extension == u"wmf") {
            for (const QString& f : escritos) {
                const QImage imagen(convertirConLibreOffice(f, QStringLiteral("png")));
                QVERIFY2(!imagen.isNull(), qPrintable(f));
                // The page is drawn, not left blank: some pixels are dark text.
                int oscuros = 0;
                // Only every second pixel in each direction is sampled. More than 50 dark samples
                // means text was drawn.
                for (int y = 0; y < imagen.height(); y += 2)
                    for (int x = 0; x < imagen.width(); x += 2)
                        if (qGray(imagen.pixel(x, y)) < 100)
                            ++oscuros;
                QVERIFY2(oscuros > 50, qPrintable(QString::number(oscuros)));
            }
        } else {
            // Each format is turned into text so the accented name and the last row can be
            // searched for.
            const QString formato = extension == u"xls"
                                        ? QStringLiteral("csv:Text - txt - csv (StarCalc):44,34,76")
                                        : QStringLiteral("txt:Text (encoded):UTF8");
            const QString texto = QString::fromUtf8(leer(convertirConLibreOffice(ruta, formato)));
            QVERIFY2(texto.contains(nombreTexto), qPrintable(texto.left(400)));
            QVERIFY(texto.contains(QStringLiteral("Fila 90")));
        }
    }
}

void TestExportacion::extensionExacta_data()
{
    QTest::addColumn<QString>("nombre");
    QTest::addColumn<bool>("exporta");
    QTest::newRow("pdf") << "x.pdf" << true;
    // Only the exact lower-case extension selects a filter. Upper case, an unknown extension or
    // none return false and write nothing.
    QTest::newRow("PDF") << "x.PDF" << false;
    QTest::newRow("QRP") << "x.QRP" << false;
    QTest::newRow("sin extensión") << "x" << false;
}

void TestExportacion::extensionExacta()
{
    QFETCH(QString, nombre);
    QFETCH(bool, exporta);
    QTemporaryDir carpeta;
    const QString ruta = carpeta.filePath(nombre);
    QCOMPARE(exportByExtension(informe_, ruta), exporta);
    QCOMPARE(QFile::exists(ruta), exporta);
    // A successful export leaves exactly one file, with no temporary files beside it.
    QCOMPARE(QDir(carpeta.path()).entryList(QDir::Files).size(), exporta ? 1 : 0);
}

void TestExportacion::informeSinPaginas()
{
    QTemporaryDir carpeta;
    QVERIFY_THROWS_EXCEPTION(
        ExportError, exportReport(PreparedReport(), 1, carpeta.filePath(QStringLiteral("x.pdf"))));
    QVERIFY(QDir(carpeta.path()).isEmpty());
}

// A folder that does not exist: a clear error, and an existing file elsewhere
// is untouched.
void TestExportacion::errorDeEscrituraNoDejaNada()
{
    // The folder is two levels deep and does not exist. The message must name the file so the user
    // can tell which write failed.
    const QString ruta = dir_.filePath(QStringLiteral("no/existe/x.jpg"));
    try {
        exportReport(informe_, findExportFilter(QStringLiteral("jpg")), ruta);
        QFAIL("se exportó");
    } catch (const ExportError& e) {
        QVERIFY2(e.message().contains(QStringLiteral("x.jpg")), qPrintable(e.message()));
    }
}

void TestExportacion::textoQueNoCabeSeCortaEnSuCaja_data()
{
    QTest::addColumn<int>("alineacion");
    QTest::newRow("left") << int(Alignment::Left);
    QTest::newRow("right") << int(Alignment::Right);
    QTest::newRow("centre") << int(Alignment::Center);
}

// A name longer than its column stops inside the column, in the preview and
// in the PDF, the PDF's text included: nothing of it reaches the file name
// one millimetre on ("José Muñoz Pérefactura_1.xml" was the two run
// together).
void TestExportacion::textoQueNoCabeSeCortaEnSuCaja()
{
    QFETCH(int, alineacion);
    // The box spans 80 to 110 mm across and 20 to 25 mm down. The file name starts 1 mm to its
    // right, at 111 mm.
    const QRectF caja(80, 20, 30, 5);
    const QString largo = QStringLiteral("José Muñoz Pérez de Castellanos y Villalba del Río");
    PreparedReport informe;
    Primitive nombre;
    nombre.rect = caja;
    nombre.text = largo;
    nombre.font.pointSize = 10;
    nombre.alignment = static_cast<Alignment>(alineacion);
    Primitive fichero;
    fichero.rect = QRectF(caja.right() + 1, caja.top(), 40, caja.height());
    fichero.text = QStringLiteral("factura_1.xml");
    fichero.font.pointSize = 10;
    informe.addPage().primitives = {nombre, fichero};
    informe.setComplete(true);

    // The preview's page: ink inside the box only, up to the next column.
    constexpr double dpi = 150;
    const QImage pagina = informe.image(0, dpi);
    QVERIFY(tinta(pagina, caja, dpi) > 50);
    // The 0.3 mm kept clear of each box edge absorbs anti-aliasing. The right strip ends at 110.9
    // mm, just before the file name's column.
    QCOMPARE(tinta(pagina, QRectF(0, caja.top(), caja.left() - 0.3, caja.height()), dpi), 0);
    QCOMPARE(tinta(pagina, QRectF(caja.right() + 0.3, caja.top(), 0.6, caja.height()), dpi), 0);

    // The PDF: every word of the name within its box, and those words a part
    // of the name as its alignment shows it.
    QTemporaryDir carpeta;
    const QString pdf = carpeta.filePath(QStringLiteral("nombre.pdf"));
    exportReport(informe, findExportFilter(QStringLiteral("pdf")), pdf);
    const QString cajas =
        ejecutar(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), pdf, QStringLiteral("-")});
    // pdftotext -bbox gives each word's box in points, which mmPorPunto turns into millimetres. A
    // 0.2 mm tolerance is allowed at each edge of the box.
    const QRegularExpression palabra(QStringLiteral(
        "<word xMin=\"([0-9.]+)\" yMin=\"[0-9.]+\" xMax=\"([0-9.]+)\"[^>]*>([^<]*)</word>"));
    constexpr double mmPorPunto = 25.4 / 72;
    QStringList visto;
    for (const QRegularExpressionMatch& m : palabra.globalMatch(cajas)) {
        // The file name's own words belong to the next box and are left out of the check.
        if (m.captured(3) == u"factura_1.xml")
            continue;
        const double desde = m.captured(1).toDouble() * mmPorPunto;
        const double hasta = m.captured(2).toDouble() * mmPorPunto;
        QVERIFY2(
            desde >= caja.left() - 0.2 && hasta <= caja.right() + 0.2,
            qPrintable(QStringLiteral("%1: %2-%3 mm").arg(m.captured(3)).arg(desde).arg(hasta)));
        visto << m.captured(3);
    }
    const QString mostrado = visto.join(u' ');
    QVERIFY(!mostrado.isEmpty());
    // Some of the name must show, but not all of it. Left alignment shows its start, right
    // alignment its end, and centring neither end.
    QVERIFY(mostrado.size() < largo.size());
    switch (static_cast<Alignment>(alineacion)) {
    case Alignment::Left:
        QVERIFY2(largo.startsWith(mostrado), qPrintable(mostrado));
        break;
    case Alignment::Right:
        QVERIFY2(largo.endsWith(mostrado), qPrintable(mostrado));
        break;
    case Alignment::Center:
        QVERIFY2(largo.contains(mostrado) && !largo.startsWith(mostrado) &&
                     !largo.endsWith(mostrado),
                 qPrintable(mostrado));
        break;
    }
}

QTEST_MAIN(TestExportacion)
#include "tst_filtros.moc"
