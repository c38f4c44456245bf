// Scanner access through SANE's "test" backend, configured in a temporary
// SANE_CONFIG_DIR whose dll.conf names only that backend. scanimage (a frontend
// of its own) scanning with the same options is the reference for every pixel.

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTextStream>
#include <QThread>
#include <QTimer>
#include <cstring>
#include <memory>
#include <scan/Acquisition.h>
#include <scan/Device.h>
#include <scan/Error.h>
#include <scan/Frames.h>
#include <scan/Session.h>

Q_DECLARE_METATYPE(scan::Frame)

namespace {

// SANE reads its config folder once per process: the tests change the files
// in it, never the folder.
QTemporaryDir& saneConfig()
{
    static QTemporaryDir dir;
    return dir;
}

void writeConfig(const QString& name, const QByteArray& text)
{
    QFile file(saneConfig().filePath(name));
    // Truncate matters because a shorter file would otherwise keep the tail of the previous,
    // longer settings.
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(text);
}

// The test backend's settings file; keys of /etc/sane.d/test.conf, the later
// line winning. Without a resolution line the backend scans at a fraction of a
// dot per inch.
void writeTestConf(const QStringList& lines)
{
    // The default resolution comes first so that a caller's own "resolution" line comes later and
    // wins, as "resolution 100" does in acquisitionRunsOffTheGuiThread.
    const QStringList all = QStringList{QStringLiteral("resolution 50")} + lines;
    writeConfig(QStringLiteral("test.conf"), all.join(QLatin1Char('\n')).toUtf8() + '\n');
}

// scanimage reads the test backend through the same reader thread, which
// now and then deadlocks the process that cancels it (see readFailure): a run
// that hangs is run again.
QByteArray scanimage(const QStringList& arguments)
{
    // Only a run that times out after 15 s is retried, up to five times; a non-zero exit breaks
    // out at once. Every failure path ends with an empty array, which fromPnm turns into a null
    // image.
    for (int attempt = 0; attempt < 5; ++attempt) {
        QProcess process;
        // QProcess starts the program without a shell, so an argument such as
        // "--test-picture=Color pattern" reaches scanimage as one argument, space included.
        process.start(QStringLiteral("scanimage"), arguments);
        if (!process.waitForFinished(15000)) {
            process.kill();
            process.waitForFinished();
            continue;
        }
        if (process.exitCode() != 0)
            break;
        return process.readAllStandardOutput();
    }
    qWarning("scanimage %s failed", qPrintable(arguments.join(QLatin1Char(' '))));
    return {};
}

// "name=value" as a scanimage argument pair and as a value for Device.
struct Setting
{
    QString name;
    QString value;
};

QList<Setting> settings(const QStringList& pairs)
{
    QList<Setting> list;
    for (const QString& pair : pairs) {
        // Splits at the first '=' only, so "test-picture=Color pattern" gives the name
        // "test-picture" and the value "Color pattern".
        const qsizetype equals = pair.indexOf(QLatin1Char('='));
        list.append({pair.left(equals), pair.mid(equals + 1)});
    }
    return list;
}

// Converts the textual value for Device::setValue: "yes" and "no" become bool, numeric text
// becomes a double ("depth=16" gives 16.0), and anything else stays a string ("Color pattern").
QVariant deviceValue(const QString& value)
{
    if (value == QLatin1String("yes") || value == QLatin1String("no"))
        return value == QLatin1String("yes");
    bool number = false;
    const double n = value.toDouble(&number);
    return number ? QVariant(n) : QVariant(value);
}

QStringList scanimageArguments(const QList<Setting>& list)
{
    // Always the first test device, with PNM output so fromPnm can read the result; the settings
    // follow in list order.
    QStringList arguments{QStringLiteral("-d"), QStringLiteral("test:0"),
                          QStringLiteral("--format=pnm")};
    for (const Setting& s : list)
        arguments << QStringLiteral("--%1=%2").arg(s.name, s.value);
    return arguments;
}

// A PNM file as scanimage writes it, in the format our images use.
QImage fromPnm(const QByteArray& pnm)
{
    QList<QByteArray> header;
    qsizetype at = 0;
    // P4 (bitmap) headers have magic, width and height; every other kind also carries a maximum
    // sample value, so four fields are read.
    const int fields = pnm.startsWith("P4") ? 3 : 4;
    while (header.size() < fields && at < pnm.size()) {
        // A '#' starts a comment that runs to the end of its line and is skipped before the next
        // field.
        if (pnm[at] == '#') {
            at = pnm.indexOf('\n', at) + 1;
            continue;
        }
        qsizetype end = at;
        while (end < pnm.size() && !QChar(pnm[end]).isSpace())
            ++end;
        if (end > at)
            header.append(pnm.mid(at, end - at));
        // Steps over the one whitespace byte after each field, so after the last field `at` points
        // at the first byte of the raster.
        at = end + 1;
    }
    const int width = header.value(1).toInt();
    const int height = header.value(2).toInt();
    // A maximum sample value above 255 means two bytes per sample; 65535, for example, selects the
    // 16-bit formats.
    const bool wide = fields == 4 && header.value(3).toInt() > 255;
    const uchar* data = reinterpret_cast<const uchar*>(pnm.constData()) + at;
    if (header.value(0) == "P4") {
        QImage image(width, height, QImage::Format_Mono);
        // In PBM a set bit is black, so index 0 is white and index 1 black, letting the packed
        // rows be copied unchanged.
        image.setColorTable({qRgb(255, 255, 255), qRgb(0, 0, 0)});
        for (int y = 0; y < height; ++y)
            std::memcpy(image.scanLine(y), data + qint64(y) * ((width + 7) / 8), (width + 7) / 8);
        return image;
    }
    const int channels = header.value(0) == "P6" ? 3 : 1;
    const QImage::Format format =
        channels == 1 ? (wide ? QImage::Format_Grayscale16 : QImage::Format_Grayscale8)
                      : (wide ? QImage::Format_RGBX64 : QImage::Format_RGB888);
    QImage image(width, height, format);
    const int sampleBytes = wide ? 2 : 1;
    // Samples go straight into the lines: setPixelColor() would round 16-bit
    // grays through 8 bits.
    for (int y = 0; y < height; ++y) {
        const uchar* in = data + qint64(y) * width * channels * sampleBytes;
        uchar* out = image.scanLine(y);
        for (int x = 0; x < width; ++x) {
            for (int c = 0; c < channels; ++c) {
                const uchar* p = in + (x * channels + c) * sampleBytes;
                // RGBX64 stores four 16-bit values per pixel, so colour samples go to x * 4 + c,
                // leaving slot 3 for the opaque X filled below; every other format packs channels
                // tightly.
                const int at = channels == 3 && wide ? x * 4 + c : x * channels + c;
                if (wide)
                    reinterpret_cast<quint16*>(out)[at] = quint16(p[0] << 8 | p[1]); // big-endian
                else
                    out[at] = p[0];
            }
            if (channels == 3 && wide)
                reinterpret_cast<quint16*>(out)[x * 4 + 3] = 0xffff;
        }
    }
    return image;
}

// The first pixel that differs, or an empty string.
QString firstDifference(const QImage& actual, const QImage& expected)
{
    // A size mismatch is reported before any pixel is compared, which also keeps pixelColor within
    // bounds for both images.
    if (actual.size() != expected.size())
        return QStringLiteral("size %1x%2, expected %3x%4")
            .arg(actual.width())
            .arg(actual.height())
            .arg(expected.width())
            .arg(expected.height());
    for (int y = 0; y < actual.height(); ++y) {
        for (int x = 0; x < actual.width(); ++x) {
            // Comparing through QRgba64 lets images in different formats be checked against each
            // other, e.g. a Mono scan against a converted PBM, while keeping full 16-bit
            // precision.
            const QRgba64 a = actual.pixelColor(x, y).rgba64();
            const QRgba64 e = expected.pixelColor(x, y).rgba64();
            if (a != e)
                return QStringLiteral("pixel %1,%2: %3 %4 %5, expected %6 %7 %8")
                    .arg(x)
                    .arg(y)
                    .arg(a.red())
                    .arg(a.green())
                    .arg(a.blue())
                    .arg(e.red())
                    .arg(e.green())
                    .arg(e.blue());
        }
    }
    return {};
}

QImage acquireWith(const QList<Setting>& list)
{
    // The Session is declared first so it outlives the Device, which is destroyed before it at the
    // end of the scope.
    scan::Session session;
    scan::Device device(QStringLiteral("test:0"));
    // Values are set in list order, which matters where one option depends on another: in
    // optionDescriptors, three-pass only becomes active after mode is set to Color.
    for (const Setting& s : list)
        device.setValue(s.name, deviceValue(s.value));
    return device.acquire();
}

QStringList deviceNamesOfScanimage()
{
    QStringList names;
    // Matches scanimage -L lines of the form "device `test:0' is a …" and captures the name
    // between the quotes; static, so it is compiled once.
    static const QRegularExpression line(QStringLiteral("device `([^']+)'"));
    auto matches = line.globalMatch(QString::fromUtf8(scanimage({QStringLiteral("-L")})));
    while (matches.hasNext())
        names.append(matches.next().captured(1));
    return names;
}

// In a child process: a scan whose reads return the status; prints the error
// message and whether it counts as cancelled.
int provokeReadFailure(const QString& status)
{
    QTextStream out(stdout);
    try {
        acquireWith({{QStringLiteral("read-return-value"), status}});
        // The extra empty line keeps the parent's three-field split intact, so an unexpected
        // success fails on the message check rather than on the line count.
        out << "scanned\n\n";
        return 1;
    } catch (const scan::Error& e) {
        // Two lines: the message, then the verdict; the trailing newline yields an empty third
        // field after the parent splits on '\n'.
        out << e.message() << '\n' << (e.isCancelled() ? "cancelled" : "failed") << '\n';
        return 0;
    }
}

// The test backend cancels its reader thread asynchronously right after the
// failed read; caught inside malloc, that thread now and then deadlocks its
// process in the backend's sane_cancel(). So the failure is provoked in a child
// process, and provoked again when the child hangs.
QByteArray readFailure(const QString& status)
{
    // Up to five children, each given 10 s; if all hang the empty result splits into one field and
    // readFailures fails on its size check.
    for (int attempt = 0; attempt < 5; ++attempt) {
        QProcess child;
        // The test binary itself, whose main() recognises --read-failure and runs only
        // provokeReadFailure.
        child.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("--read-failure"), status});
        if (child.waitForFinished(10000))
            return child.readAllStandardOutput();
        child.kill();
        child.waitForFinished();
    }
    return {};
}

} // namespace

class TestScan : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(saneConfig().isValid());
        // Set before any Session or scanimage run so that both this process and the children it
        // starts, which inherit the environment, read the temporary folder.
        qputenv("SANE_CONFIG_DIR", QFile::encodeName(saneConfig().path()));
        writeConfig(QStringLiteral("dll.conf"), "test\n");
        writeTestConf({});
        // Fails early if scanimage cannot see the test backend, since every comparison below
        // depends on it.
        QVERIFY2(deviceNamesOfScanimage().contains(QStringLiteral("test:0")),
                 "scanimage -L does not list test:0 with the test configuration");
    }

    void init()
    {
        // Runs before each test function and each data row, restoring the default files that
        // earlier tests may have rewritten.
        writeConfig(QStringLiteral("dll.conf"), "test\n");
        writeTestConf({});
    }

    void devices_data()
    {
        QTest::addColumn<QByteArray>("dllConf");
        QTest::addColumn<QStringList>("testConf");
        QTest::addColumn<QStringList>("labels");

        const QString model = QStringLiteral("Noname frontend-tester");
        QTest::newRow("one device")
            << QByteArray("test\n") << QStringList{QStringLiteral("number_of_devices 1")}
            << QStringList{model};
        QTest::newRow("two alike, told apart by name")
            << QByteArray("test\n") << QStringList{QStringLiteral("number_of_devices 2")}
            << QStringList{model + QStringLiteral(" (test:0)"),
                           model + QStringLiteral(" (test:1)")};
        // A dll.conf naming no backend: the session is expected to find no devices and produce no
        // labels.
        QTest::newRow("no backend") << QByteArray("\n") << QStringList{} << QStringList{};
    }

    void devices()
    {
        QFETCH(QByteArray, dllConf);
        QFETCH(QStringList, testConf);
        QFETCH(QStringList, labels);
        writeConfig(QStringLiteral("dll.conf"), dllConf);
        writeTestConf(testConf);

        scan::Session session;
        const QList<scan::DeviceInfo> found = session.devices();
        QStringList names;
        for (const scan::DeviceInfo& device : found)
            names.append(device.name);
        // scanimage reading the same config gives the expected device names, so the comparison
        // does not hard-code the backend's device list.
        QCOMPARE(names, deviceNamesOfScanimage());
        // The labels show that displayNames adds the device name in parentheses only when two
        // models are identical.
        QCOMPARE(scan::displayNames(found), labels);
    }

    void acquireMatchesScanimage_data()
    {
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<int>("format");

        const QString pattern = QStringLiteral("test-picture=Color pattern");
        const QString grid = QStringLiteral("test-picture=Grid");
        QTest::newRow("gray 1 bit")
            << QStringList{"mode=Gray", "depth=1", grid} << int(QImage::Format_Mono);
        QTest::newRow("gray 8 bits")
            << QStringList{"mode=Gray", "depth=8", pattern} << int(QImage::Format_Grayscale8);
        QTest::newRow("gray 16 bits")
            << QStringList{"mode=Gray", "depth=16", pattern} << int(QImage::Format_Grayscale16);
        QTest::newRow("colour 8 bits")
            << QStringList{"mode=Color", "depth=8", pattern} << int(QImage::Format_RGB888);
        QTest::newRow("colour 16 bits")
            << QStringList{"mode=Color", "depth=16", pattern} << int(QImage::Format_RGBX64);
        QTest::newRow("colour in three passes, green first")
            << QStringList{"mode=Color", "depth=8", "three-pass=yes", "three-pass-order=GBR",
                           pattern}
            << int(QImage::Format_RGB888);
        QTest::newRow("hand scanner, height unknown until the end")
            << QStringList{"mode=Gray", "depth=8", "hand-scanner=yes", pattern}
            << int(QImage::Format_Grayscale8);
        // No depth is given here, so the backend's own default depth is used by both scanimage and
        // the device.
        QTest::newRow("higher resolution")
            << QStringList{"mode=Color", "resolution=120", grid} << int(QImage::Format_RGB888);
    }

    void acquireMatchesScanimage()
    {
        QFETCH(QStringList, options);
        QFETCH(int, format);
        const QList<Setting> list = settings(options);

        const QImage expected = fromPnm(scanimage(scanimageArguments(list)));
        // Guards against scanimage having failed: a null expected image would otherwise equal a
        // null acquired image and the test would pass with no page at all.
        QVERIFY2(expected.width() >= 100 && expected.height() >= 100, "a real page to compare");
        const QImage image = acquireWith(list);
        QCOMPARE(int(image.format()), format);
        const QString difference = firstDifference(image, expected);
        QVERIFY2(difference.isEmpty(), qPrintable(difference));
    }

    // scanimage cannot write colour lineart; the grid is black and white, so
    // its 8-bit colour scan of the same area shows what it must look like.
    void colourLineartMatchesEightBitColour()
    {
        const QList<Setting> eightBits = settings({"mode=Color", "depth=8", "test-picture=Grid"});
        const QImage expected = fromPnm(scanimage(scanimageArguments(eightBits)));
        QVERIFY(!expected.isNull());
        const QImage image = acquireWith(settings({"mode=Color", "depth=1", "test-picture=Grid"}));
        QCOMPARE(image.format(), QImage::Format_RGB888);
        // A width that is not a multiple of 8 makes samples of one pixel straddle a byte, which
        // exercises the unpacking.
        QVERIFY2(image.width() % 8 != 0, "a width off the byte boundary tests the packing");
        const QString difference = firstDifference(image, expected);
        QVERIFY2(difference.isEmpty(), qPrintable(difference));
    }

    void deliveredResolutionIsKept()
    {
        const QImage image = acquireWith(settings({"resolution=150"}));
        // Dots per meter are dpi / 0.0254: 150 / 0.0254 = 5905.5, rounded to 5906.
        QCOMPARE(image.dotsPerMeterX(), qRound(150 / 0.0254));
        QCOMPARE(image.dotsPerMeterY(), qRound(150 / 0.0254));
    }

    void readFailures_data()
    {
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("cancelled");

        QTest::newRow("jammed") << "SANE_STATUS_JAMMED"
                                << "(Document feeder jammed)" << false;
        QTest::newRow("input/output") << "SANE_STATUS_IO_ERROR"
                                      << "(Error during device I/O)" << false;
        QTest::newRow("cover open") << "SANE_STATUS_COVER_OPEN"
                                    << "(Scanner cover is open)" << false;
        QTest::newRow("end before any line")
            << "SANE_STATUS_EOF"
            << "El escáner no ha entregado ninguna imagen" << false;
        // Only a cancelled status from the device is expected to count as cancelled; an end of
        // file before any line is reported as an ordinary failure.
        QTest::newRow("cancelled by the device") << "SANE_STATUS_CANCELLED"
                                                 << "cancelado" << true;
    }

    void readFailures()
    {
        QFETCH(QString, status);
        QFETCH(QString, text);
        QFETCH(bool, cancelled);
        const QStringList result = QString::fromUtf8(readFailure(status)).split(QLatin1Char('\n'));
        // message, verdict and the empty field after the last newline; anything else means the
        // child hung, crashed or printed something unexpected.
        QCOMPARE(result.size(), 3);
        QVERIFY2(result[0].contains(text), qPrintable(result[0]));
        QCOMPARE(result[1], cancelled ? QStringLiteral("cancelled") : QStringLiteral("failed"));
    }

    void openFailures_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("heldElsewhere");
        QTest::addColumn<QString>("text");
        // A device name that the backend does not offer; its open fails with an invalid-argument
        // status.
        QTest::newRow("no such device") << "test:7" << false << "(Invalid argument)";
        QTest::newRow("in use") << "test:0" << true << "(Device busy)";
    }

    void openFailures()
    {
        QFETCH(QString, name);
        QFETCH(bool, heldElsewhere);
        QFETCH(QString, text);
        scan::Session session;
        // The holder keeps the same device open within this process, so the second open meets a
        // busy device. It is declared after the session and so is destroyed before it.
        std::unique_ptr<scan::Device> holder;
        if (heldElsewhere)
            holder = std::make_unique<scan::Device>(name);
        try {
            scan::Device device(name);
            // Reached only when the constructor did not throw, which would mean a second open of a
            // held device, or of a missing one, succeeded.
            QFAIL("the device opened");
        } catch (const scan::Error& e) {
            QCOMPARE(e.message(),
                     QStringLiteral("No se puede abrir el escáner \"%1\" %2").arg(name, text));
        }
    }

    // Each acquire takes one sheet and ends the transfer there; the feeder of
    // the test backend holds ten.
    void feederGivesOnePagePerScan()
    {
        scan::Session session;
        scan::Device device(QStringLiteral("test:0"));
        // The source is set by its string value; with the feeder selected, each acquire consumes
        // one sheet.
        device.setValue(QStringLiteral("source"), QStringLiteral("Automatic Document Feeder"));
        for (int page = 1; page <= 10; ++page)
            QVERIFY(!device.acquire().isNull());
        // The eleventh acquire must fail with the out-of-documents status rather than return an
        // empty image.
        try {
            device.acquire();
            QFAIL("an empty feeder scanned");
        } catch (const scan::Error& e) {
            QVERIFY2(e.message().contains(QStringLiteral("(Document feeder out of documents)")),
                     qPrintable(e.message()));
        }
    }

    void optionDescriptors()
    {
        scan::Session session;
        scan::Device device(QStringLiteral("test:0"));
        using D = scan::OptionDescriptor;

        const auto mode = device.option(QStringLiteral("mode"));
        QVERIFY(mode);
        QCOMPARE(mode->type, D::Type::String);
        QCOMPARE(mode->constraint, D::Constraint::StringList);
        QCOMPARE(mode->strings, (QStringList{"Gray", "Color"}));
        QVERIFY(mode->editable());

        const auto depth = device.option(QStringLiteral("depth"));
        QVERIFY(depth);
        QCOMPARE(depth->type, D::Type::Int);
        QCOMPARE(depth->numbers, (QList<double>{1, 8, 16}));

        const auto resolution = device.option(QStringLiteral("resolution"));
        QVERIFY(resolution);
        QCOMPARE(resolution->type, D::Type::Fixed);
        QCOMPARE(resolution->unit, D::Unit::Dpi);
        QCOMPARE(resolution->constraint, D::Constraint::Range);
        QCOMPARE(resolution->minimum, 1.0);
        QCOMPARE(resolution->maximum, 1200.0);

        const auto gamma = device.option(QStringLiteral("red-gamma-table"));
        QVERIFY(gamma);
        QVERIFY(gamma->valueCount > 1);
        QVERIFY(!gamma->editable());

        // three-pass is inactive in the default Gray mode and becomes active only after the mode
        // change below.
        QVERIFY(!device.option(QStringLiteral("three-pass"))->active);
        const scan::SetResult changed = device.setValue(QStringLiteral("mode"), "Color");
        // Changing the mode changes both which options apply and the frame parameters, so the
        // caller is told to reload both.
        QVERIFY(changed.reloadOptions);
        QVERIFY(changed.reloadParameters);
        QVERIFY(device.option(QStringLiteral("three-pass"))->active);
        // The index from the descriptor read before the change still addresses the mode option
        // afterwards.
        QCOMPARE(device.value(mode->index).toString(), QStringLiteral("Color"));
        QVERIFY(device.parameters().color);

        device.setValue(QStringLiteral("resolution"), 75);
        QCOMPARE(device.value(resolution->index).toDouble(), 75.0);
        device.setValue(QStringLiteral("hand-scanner"), true);
        // A hand scanner does not know the page length in advance, so the parameters report a
        // height of -1.
        QCOMPARE(device.parameters().height, -1);

        try {
            device.setValue(QStringLiteral("mode"), QStringLiteral("Sepia"));
            QFAIL("a mode outside the list was taken");
        } catch (const scan::Error& e) {
            QVERIFY2(e.message().contains(QStringLiteral("(Invalid argument)")),
                     qPrintable(e.message()));
        }
    }

    // The worker scans while the GUI thread's timers keep firing; the image
    // arrives on the GUI thread.
    void acquisitionRunsOffTheGuiThread()
    {
        // The read delay slows the transfer so the scan lasts long enough for the timer to tick
        // many times while it runs.
        writeTestConf({QStringLiteral("read-delay true"),
                       QStringLiteral("read-delay-duration 200000"),
                       QStringLiteral("resolution 100")});
        scan::Session session;
        scan::Device device(QStringLiteral("test:0"));
        scan::Acquisition acquisition(device);
        QImage image;
        QThread* deliveredOn = nullptr;
        // The context object `this` lives on the GUI thread; the lambda records the thread it
        // actually runs on.
        connect(&acquisition, &scan::Acquisition::acquired, this, [&](const QImage& i) {
            image = i;
            deliveredOn = QThread::currentThread();
        });
        int ticks = 0;
        QTimer timer;
        connect(&timer, &QTimer::timeout, this, [&] { ++ticks; });
        timer.start(10);
        acquisition.start();
        QVERIFY(acquisition.isRunning());
        // QTRY_VERIFY_WITH_TIMEOUT keeps the event loop running while it waits, which is what lets
        // both the timer and the delivery of the image happen.
        QTRY_VERIFY_WITH_TIMEOUT(!image.isNull(), 30000);
        // At a 10 ms interval, at least ten ticks means the GUI thread's event loop kept turning
        // during the scan instead of being blocked by it.
        QVERIFY2(ticks >= 10, qPrintable(QStringLiteral("%1 timer ticks").arg(ticks)));
        QCOMPARE(deliveredOn, QThread::currentThread());
        QVERIFY(!acquisition.isRunning());
        // 80 / 25.4 × 100 = 314.96 and 100 / 25.4 × 100 = 393.7, both truncated to whole pixels.
        QCOMPARE(image.size(), QSize(314, 393)); // 80 x 100 mm at 100 dpi
    }

    void failureArrivesAsSignal()
    {
        scan::Session session;
        scan::Device device(QStringLiteral("test:0"));
        device.setValue(QStringLiteral("source"), QStringLiteral("Automatic Document Feeder"));
        // Empties the ten-sheet feeder synchronously, so the asynchronous run below is certain to
        // fail.
        for (int page = 1; page <= 10; ++page)
            device.acquire();
        scan::Acquisition acquisition(device);
        QSignalSpy failed(&acquisition, &scan::Acquisition::failed);
        QSignalSpy acquired(&acquisition, &scan::Acquisition::acquired);
        acquisition.start();
        QTRY_COMPARE_WITH_TIMEOUT(failed.size(), 1, 30000);
        // The first argument of the first emission carries the error message.
        QVERIFY(failed.first().first().toString().contains(
            QStringLiteral("(Document feeder out of documents)")));
        // A failed run emits only failed, never acquired.
        QCOMPARE(acquired.size(), 0);
    }

    void destroyingCancelsTheScan()
    {
        writeTestConf({QStringLiteral("read-delay true"),
                       QStringLiteral("read-delay-duration 200000"),
                       QStringLiteral("resolution 300")}); // several seconds of data
        scan::Session session;
        scan::Device device(QStringLiteral("test:0"));
        bool signalled = false;
        QElapsedTimer clock;
        {
            scan::Acquisition acquisition(device);
            connect(&acquisition, &scan::Acquisition::acquired, this, [&] { signalled = true; });
            connect(&acquisition, &scan::Acquisition::failed, this, [&] { signalled = true; });
            // Started and then left running for 300 ms so the worker is in the middle of the slow
            // transfer when the scope ends.
            acquisition.start();
            QTest::qWait(300);
            // Timing starts just before the closing brace, so it measures only the Acquisition's
            // destructor.
            clock.start();
        }
        // Destruction must cancel the transfer rather than wait for the several seconds the full
        // page would take.
        QVERIFY2(clock.elapsed() < 2000, qPrintable(QStringLiteral("%1 ms").arg(clock.elapsed())));
        // Gives any queued acquired or failed signal a chance to be delivered, so the check below
        // would catch one.
        QTest::qWait(100);
        QVERIFY(!signalled);
        // The device scans again after the cancelled run.
        device.setValue(QStringLiteral("read-delay"), false);
        QVERIFY(!device.acquire().isNull());
    }

    void framesFromBytes_data()
    {
        using K = scan::Frame::Kind;
        // QList<scan::Frame> can be a data column only because of the Q_DECLARE_METATYPE at the
        // top.
        QTest::addColumn<QList<scan::Frame>>("frames");
        QTest::addColumn<QList<QColor>>("pixels"); // the first line; empty: an error
        QTest::addColumn<QString>("error");

        const QColor red(255, 0, 0), green(0, 255, 0), blue(0, 0, 255);
        // Three pixels, samples packed bit after bit: 100 010 001.
        QTest::newRow("colour lineart packed by bits")
            << QList<scan::Frame>{{K::Rgb, 1, 3, 2, QByteArray("\x88\x80", 2)}}
            << QList<QColor>{red, green, blue} << QString();
        // Written in native byte order, unlike the big-endian PNM samples handled in fromPnm;
        // 0x1234 must come through unchanged as a 16-bit gray.
        quint16 wide[3] = {0x1234, 0xffff, 0x0000};
        QTest::newRow("gray 16 bits in machine order")
            << QList<scan::Frame>{{K::Gray, 16, 3, 6,
                                   QByteArray(reinterpret_cast<const char*>(wide), 6)}}
            << QList<QColor>{QColor(QRgba64::fromRgba64(0x1234, 0x1234, 0x1234, 0xffff)), Qt::white,
                             Qt::black}
            << QString();
        // Blue, then red, then green: pixel 0 has red 0xff and the other channels 0, so it is red;
        // pixel 1 has only blue 0xff, so it is blue.
        QTest::newRow("separate channels in any order")
            << QList<scan::Frame>{{K::Blue, 8, 2, 2, QByteArray("\x00\xff", 2)},
                                  {K::Red, 8, 2, 2, QByteArray("\xff\x00", 2)},
                                  {K::Green, 8, 2, 2, QByteArray("\x00\x00", 2)}}
            << QList<QColor>{red, blue} << QString();
        // Four RGB pixels of 8 bits need 12 bytes per line, more than the 6 declared, so the frame
        // must be refused.
        QTest::newRow("a line shorter than its pixels")
            << QList<scan::Frame>{{K::Rgb, 8, 4, 6, QByteArray(12, '\0')}} << QList<QColor>{}
            << QStringLiteral("formato que no se puede leer");
        // Red arrives twice and green never, so no complete colour image can be assembled.
        QTest::newRow("a channel twice")
            << QList<scan::Frame>{{K::Red, 8, 1, 1, QByteArray(1, '\0')},
                                  {K::Red, 8, 1, 1, QByteArray(1, '\0')},
                                  {K::Blue, 8, 1, 1, QByteArray(1, '\0')}}
            << QList<QColor>{} << QStringLiteral("formato que no se puede leer");
        // A frame with no bytes at all is reported as the scanner having delivered no image.
        QTest::newRow("no data") << QList<scan::Frame>{{K::Gray, 8, 10, 10, QByteArray()}}
                                 << QList<QColor>{}
                                 << QStringLiteral("no ha entregado ninguna imagen");
    }

    void framesFromBytes()
    {
        QFETCH(QList<scan::Frame>, frames);
        QFETCH(QList<QColor>, pixels);
        QFETCH(QString, error);
        try {
            const QImage image = scan::imageFromFrames(frames);
            // Reached only when no exception was thrown; a row that expects an error then fails
            // here.
            QVERIFY2(error.isEmpty(), "the frames were taken");
            QCOMPARE(image.width(), pixels.size());
            for (int x = 0; x < image.width(); ++x)
                QCOMPARE(image.pixelColor(x, 0).rgba64(), pixels[x].rgba64());
        } catch (const scan::Error& e) {
            // An exception passes only if the row expects one and the message contains the
            // expected text.
            QVERIFY2(!error.isEmpty() && e.message().contains(error), qPrintable(e.message()));
        }
    }
};

int main(int argc, char** argv)
{
    // A QCoreApplication is needed for QProcess and for applicationFilePath, both in the parent
    // and in a --read-failure child.
    QCoreApplication app(argc, argv);
    // Checked before QTest runs, so a child started by readFailure performs only the one provoking
    // scan and exits with its status.
    if (argc == 3 && qstrcmp(argv[1], "--read-failure") == 0)
        return provokeReadFailure(QString::fromUtf8(argv[2]));
    TestScan test;
    // Records this source file's folder for QTest's lookup of test data.
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "tst_scan.moc"
