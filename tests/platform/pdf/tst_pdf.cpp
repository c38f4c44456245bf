// The one-page PDF and the JPEG encoder, read back by other programs: qpdf
// checks the file's structure, poppler's pdfinfo, pdfimages and pdftoppm read
// the page, the image and what is drawn where.

#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QtMath>
#include <files/Errors.h>
#include <files/SaveFile.h>
#include <pdf/Error.h>
#include <pdf/Jpeg.h>
#include <pdf/OnePagePdf.h>

namespace {

// Outcome of one external program run. exitCode stays -1 when the program could not start or did
// not finish, so a check for exitCode == 0 fails on a hang instead of passing.
struct Run
{
    int exitCode = -1;
    QByteArray output;
};

// Merges stderr into the output so that qpdf warnings land where the check looks for "WARNING".
// Waits at most 60000 ms; on a failed start or a timeout it returns a default Run with empty
// output.
Run run(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    if (!process.waitForFinished(60000))
        return {};
    return {process.exitCode(), process.readAll()};
}

// The multiline option lets ^ and $ match each line of the pdfinfo text, so one "Name:   value"
// line is picked out and its value trimmed. For example, "Page size" on "Page size:      3500 x
// 3500 pts" gives "3500 x 3500 pts". A field that is absent gives an empty string.
QString field(const QByteArray& pdfinfo, const QString& name)
{
    const QRegularExpression line(QStringLiteral("^%1:\\s*(.*)$").arg(name),
                                  QRegularExpression::MultilineOption);
    return line.match(QString::fromUtf8(pdfinfo)).captured(1).trimmed();
}

// The rows of `pdfimages -list` after its two header lines, split at blanks.
QList<QStringList> imageRows(const QString& path)
{
    QList<QStringList> rows;
    const QList<QByteArray> lines =
        run(QStringLiteral("pdfimages"), {"-list", path}).output.split('\n');
    // Starting at index 2 skips the column titles and the dashed rule under them. simplified()
    // collapses runs of blanks, so a split at single spaces yields one entry per column. Empty
    // lines, such as the last one, are dropped.
    for (qsizetype i = 2; i < lines.size(); ++i) {
        const QString line = QString::fromUtf8(lines[i]).simplified();
        if (!line.isEmpty())
            rows.append(line.split(QLatin1Char(' ')));
    }
    return rows;
}

// The object number of the page's content stream.
QString contentObject(const QString& path)
{
    // qpdf --show-pages prints the page's content streams on the lines after "content:". The regex
    // takes the first object number found there, so "content:\n    5 0 R" gives "5". The result is
    // empty when nothing matches.
    const QByteArray pages = run(QStringLiteral("qpdf"), {"--show-pages", path}).output;
    const QRegularExpression content(QStringLiteral("content:\\s*\\n\\s*(\\d+) 0 R"));
    return content.match(QString::fromUtf8(pages)).captured(1);
}

// The content stream as stored (`filtered` false) or inflated by qpdf.
QByteArray contentStream(const QString& path, bool filtered)
{
    const QString object = contentObject(path);
    // Without an object number the --show-object argument would be malformed. An empty result
    // makes the caller's comparison fail instead.
    if (object.isEmpty())
        return {};
    QStringList arguments{QStringLiteral("--show-object=") + object};
    if (filtered)
        arguments << QStringLiteral("--filtered-stream-data");
    return run(QStringLiteral("qpdf"), arguments << path).output;
}

// A black image of the given format: what is drawn shows on the rendered page.
QImage blackImage(QSize size, QImage::Format format)
{
    QImage image(size, format);
    // For an indexed format, fill() takes a palette index. The table puts black at index 1, so
    // fill(1) paints every pixel black.
    if (format == QImage::Format_Mono) {
        image.setColorTable({qRgb(255, 255, 255), qRgb(0, 0, 0)});
        image.fill(1);
    } else {
        image.fill(Qt::black);
    }
    return image;
}

// The page rendered in gray by poppler.
QImage render(const QString& path, int dpi)
{
    // With -gray and -singlefile, pdftoppm writes prefix + ".pgm", next to the PDF in its
    // temporary folder. A failed run yields a null image, which the caller checks.
    const QString prefix = QFileInfo(path).absolutePath() + QStringLiteral("/pagina");
    if (run(QStringLiteral("pdftoppm"),
            {"-gray", "-r", QString::number(dpi), "-singlefile", path, prefix})
            .exitCode != 0)
        return {};
    return QImage(prefix + QStringLiteral(".pgm"));
}

} // namespace

class TestPdf : public QObject
{
    Q_OBJECT

private slots:
    void onePage_data()
    {
        QTest::addColumn<QSize>("imageSize");
        QTest::addColumn<int>("format");
        QTest::addColumn<QSize>("pageSize");
        QTest::addColumn<QString>("color");

        // writeImagePdf always gets this 3500 x 3500 page. The rows whose image is taller or wider
        // expect that side of the page to grow to the image while the other side stays at 3500.
        const QSize fixed(3500, 3500);
        QTest::newRow("gray on the fixed page")
            << QSize(200, 300) << int(QImage::Format_Grayscale8) << fixed << "gray";
        QTest::newRow("lineart") << QSize(157, 196) << int(QImage::Format_Mono) << fixed << "gray";
        QTest::newRow("gray 16 bits")
            << QSize(90, 40) << int(QImage::Format_Grayscale16) << fixed << "gray";
        QTest::newRow("colour") << QSize(400, 100) << int(QImage::Format_RGB888) << fixed << "rgb";
        QTest::newRow("colour 16 bits")
            << QSize(33, 77) << int(QImage::Format_RGBX64) << fixed << "rgb";
        QTest::newRow("taller than the page: the page grows")
            << QSize(120, 4724) << int(QImage::Format_Grayscale8) << QSize(3500, 4724) << "gray";
        QTest::newRow("wider than the page: the page grows")
            << QSize(3780, 50) << int(QImage::Format_RGB888) << QSize(3780, 3500) << "rgb";
    }

    void onePage()
    {
        QFETCH(QSize, imageSize);
        QFETCH(int, format);
        QFETCH(QSize, pageSize);
        QFETCH(QString, color);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("Fichero.pdf"));

        pdf::writeImagePdf(path, blackImage(imageSize, QImage::Format(format)), QSize(3500, 3500),
                           "Image2");

        const Run check = run(QStringLiteral("qpdf"), {"--check", path});
        QVERIFY2(check.exitCode == 0 && !check.output.contains("WARNING"), check.output);

        const QByteArray info = run(QStringLiteral("pdfinfo"), {path}).output;
        QCOMPARE(field(info, QStringLiteral("Pages")), QStringLiteral("1"));
        // The expected page size in points equals the image size in pixels wherever the image is
        // bigger, so one pixel is expected to map to one point.
        QCOMPARE(field(info, QStringLiteral("Page size")),
                 QStringLiteral("%1 x %2 pts").arg(pageSize.width()).arg(pageSize.height()));

        // page num type width height color comp bpc enc ...
        const QList<QStringList> images = imageRows(path);
        QCOMPARE(images.size(), 1);
        const QStringList image = images.first();
        // Columns 2 to 8 are type, width, height, color, comp, bpc and enc. Every input, including
        // 1-bit mono and 16-bit formats, must come out as 8-bit JPEG, with 1 component for gray
        // and 3 for rgb.
        QCOMPARE(image.mid(2, 7),
                 (QStringList{"image", QString::number(imageSize.width()),
                              QString::number(imageSize.height()), color,
                              color == QLatin1String("gray") ? "1" : "3", "8", "jpeg"}));

        // PDF's origin is the bottom left, so the image is lifted by page height minus image
        // height to sit at the top. A 200 x 300 image on the 3500 page gives "q 200 0 0 300 0 3200
        // cm /Image2 Do Q". When the page grows to the image's height, the offset is 0.
        const QByteArray expected = QStringLiteral("q %1 0 0 %2 0 %3 cm /Image2 Do Q")
                                        .arg(imageSize.width())
                                        .arg(imageSize.height())
                                        .arg(pageSize.height() - imageSize.height())
                                        .toUtf8();
        // simplified() strips the newlines and repeated blanks around the decoded stream, so the
        // whole stream must equal the single drawing command.
        QCOMPARE(contentStream(path, true).simplified(), expected);
        // Unfiltered, qpdf prints the stream's dictionary, whose filter entry shows the content is
        // stored compressed.
        QVERIFY(contentStream(path, false).contains("/FlateDecode"));
    }

    // Where the image lands: rendered at 4 dpi, a pixel is 18 points.
    void imageSitsAtTheTopLeft_data()
    {
        QTest::addColumn<QSize>("imageSize");
        QTest::newRow("small") << QSize(1800, 900);
        QTest::newRow("taller than the fixed page") << QSize(900, 7200);
    }

    void imageSitsAtTheTopLeft()
    {
        QFETCH(QSize, imageSize);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("Fichero.pdf"));
        pdf::writeImagePdf(path, blackImage(imageSize, QImage::Format_Grayscale8),
                           QSize(3500, 3500), "Image2");
        const QImage page = render(path, 4);
        QVERIFY(!page.isNull());
        // There are 4/72 pixels per point. A 1800 x 900 image draws 100 x 50 pixels, and the
        // 3500-point page side becomes ceil(194.44) = 195 pixels. The 900 x 7200 row gives a page
        // of 195 x 400.
        const double scale = 4.0 / 72.0;
        const QSize drawn(qRound(imageSize.width() * scale), qRound(imageSize.height() * scale));
        // pdftoppm rounds the page up to whole pixels.
        QCOMPARE(page.size(), QSize(qCeil(qMax(3500, imageSize.width()) * scale),
                                    qCeil(qMax(3500, imageSize.height()) * scale)));
        // Each sample lies 2 or 3 pixels inside an edge, so anti-aliased borders do not decide the
        // result.
        QCOMPARE(qGray(page.pixel(2, 2)), 0);                                  // top left
        QCOMPARE(qGray(page.pixel(drawn.width() - 3, drawn.height() - 3)), 0); // its far corner
        QCOMPARE(qGray(page.pixel(drawn.width() + 2, 2)), 255);                // right of it
        // The bottom-left corner is black only when the image reaches the page's bottom, which
        // happens when the page has grown to the image's height.
        QCOMPARE(qGray(page.pixel(2, page.height() - 3)), imageSize.height() >= 3500 ? 0 : 255);
    }

    void jpegFile_data()
    {
        QTest::addColumn<int>("format");
        QTest::addColumn<int>("readBack");
        QTest::newRow("gray") << int(QImage::Format_Grayscale8) << int(QImage::Format_Grayscale8);
        QTest::newRow("lineart") << int(QImage::Format_Mono) << int(QImage::Format_Grayscale8);
        QTest::newRow("colour") << int(QImage::Format_RGB888) << int(QImage::Format_RGB32);
        QTest::newRow("colour 16 bits") << int(QImage::Format_RGBX64) << int(QImage::Format_RGB32);
    }

    void jpegFile()
    {
        QFETCH(int, format);
        QFETCH(int, readBack);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("Fichero.jpg"));
        QImage image = blackImage(QSize(301, 157), QImage::Format(format));
        // 200 dpi in dots per metre is 200 / 0.0254 = 7874.0 and is rounded to 7874. Read back,
        // 7874 * 0.0254 = 199.998, which rounds to 200, so the JPEG must keep the resolution.
        image.setDotsPerMeterX(qRound(200 / 0.0254));
        image.setDotsPerMeterY(qRound(200 / 0.0254));

        pdf::writeJpegFile(path, image);

        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QVERIFY(file.read(3) == QByteArray("\xFF\xD8\xFF"));
        QImageReader reader(path);
        QCOMPARE(reader.format(), QByteArray("jpeg"));
        const QImage back = reader.read();
        QCOMPARE(back.size(), image.size());
        // Gray and mono inputs read back as Grayscale8, colour ones as RGB32. Mono and 16-bit
        // images are thus written as 8-bit gray or 8-bit colour.
        QCOMPARE(int(back.format()), readBack);
        QCOMPARE(qRound(back.dotsPerMeterX() * 0.0254), 200);
        // The sample is near the centre of the 301 x 157 image. A gray level below 8 allows JPEG's
        // rounding while still requiring black.
        QVERIFY(qGray(back.pixel(150, 80)) < 8);
    }

    void writeFailures_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("folder missing") << QStringLiteral("falta/Fichero.pdf");
        QTest::newRow("name taken by a folder") << QStringLiteral("carpeta");
    }

    void writeFailures()
    {
        QFETCH(QString, name);
        QTemporaryDir dir;
        // The folder is made for every row, so the second row's target name is taken by a
        // directory.
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("carpeta")));
        const QString path = dir.filePath(name);
        try {
            pdf::writeImagePdf(path, blackImage(QSize(10, 10), QImage::Format_Grayscale8),
                               QSize(3500, 3500), "Image2");
            QFAIL("the write did not fail");
        } catch (const files::WriteError& e) {
            // The message must start with the fixed Spanish prefix and the path in native
            // separators, followed by ": " and the system's reason.
            QVERIFY2(e.message().startsWith(QStringLiteral("No se puede grabar el fichero \"") +
                                            QDir::toNativeSeparators(path) +
                                            QStringLiteral("\": ")),
                     qPrintable(e.message()));
        }
        QVERIFY(!QFileInfo(path).isFile());
        // No file at all may be left in the folder, which excludes any partial or temporary file
        // from the failed write.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList());
    }

    void failedWriteKeepsThePreviousFile()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("Fichero.pdf"));
        // The old content is written first. A null image makes writeImagePdf throw pdf::Error, and
        // the previous bytes must survive, so nothing replaces the file before the failure.
        files::saveFile(path, "anterior");
        try {
            pdf::writeImagePdf(path, QImage(), QSize(3500, 3500), "Image2");
            QFAIL("a null image was written");
        } catch (const pdf::Error&) {
        }
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArray("anterior"));
    }

    void namesThatPdfCannotHold()
    {
        const pdf::JpegImage jpeg =
            pdf::encodeJpeg(blackImage(QSize(4, 4), QImage::Format_Grayscale8));
        // In PDF syntax a blank ends a name and a slash starts one, and an empty name cannot stand
        // on its own. onePagePdf must throw for each of these, and the one encoded JPEG is reused
        // for every name.
        for (const QByteArray& name : {QByteArray("Image 2"), QByteArray("Im/2"), QByteArray()}) {
            QVERIFY_THROWS_EXCEPTION(pdf::Error, pdf::onePagePdf(jpeg, QSize(3500, 3500), name));
        }
    }
};

QTEST_GUILESS_MAIN(TestPdf)
#include "tst_pdf.moc"
