// The scan window over SANE's "test" backend, configured in a temporary
// SANE_CONFIG_DIR whose dll.conf names only that backend, with the program
// folder in a temporary folder. The files it writes are read back with qpdf,
// poppler-utils and Qt's image readers; the backend's parameters for the same
// settings give the page size to expect.

#include <PresentadorPrueba.h>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QElapsedTimer>
#include <QFile>
#include <QImageReader>
#include <QImageWriter>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QtEndian>
#include <files/ProgramFolder.h>
#include <memory>
#include <scan/Device.h>
#include <scan/Session.h>
#include <scanning/EscanearDocumento.h>
#include <scanning/OpcionesEscaner.h>

namespace {

// The values follow the order of cboFileExt's items (.pdf, .bmp, .jpg, .tif, as ventanaAlAbrir
// checks), so each one is used directly as a combo index and as the int passed to Ruta and
// TFormEscanearDocumento::Extension.
enum Formato
{
    Pdf,
    Bmp,
    Jpg,
    Tif
};

// SANE reads its config folder once per process: the tests change the files
// in it, never the folder.
QTemporaryDir& ConfiguracionSane()
{
    // A function-local static is created on the first call and removed only at process exit, so
    // one folder serves every test; initTestCase checks that it exists before pointing
    // SANE_CONFIG_DIR at it.
    static QTemporaryDir carpeta;
    return carpeta;
}

// Writes one file into the SANE config folder; on failure QVERIFY records it and returns from this
// helper only, not from the calling test.
void EscribirConfiguracion(const QString& nombre, const QByteArray& texto)
{
    QFile fichero(ConfiguracionSane().filePath(nombre));
    // Truncate makes a shorter text fully replace a longer one, e.g. "\n" over "test\n" in
    // sinEscaner.
    QVERIFY(fichero.open(QIODevice::WriteOnly | QIODevice::Truncate));
    fichero.write(texto);
}

// The test backend's settings (keys of /etc/sane.d/test.conf; the later line
// wins). Without a resolution the backend scans at a fraction of a dot per inch.
void EscribirTestConf(const QStringList& lineas)
{
    // The defaults come first and the caller's lines after them, so a caller's key overrides a
    // default: {"resolution 1200"} writes "resolution 50" and then "resolution 1200", and 1200 is
    // used.
    const QStringList todas = QStringList{QStringLiteral("resolution 50"),
                                          QStringLiteral("test-picture \"Color pattern\"")} +
                              lineas;
    EscribirConfiguracion(QStringLiteral("test.conf"),
                          todas.join(QLatin1Char('\n')).toUtf8() + '\n');
}

// The defaults -1 and empty text are what Ejecutar returns when the program does not finish within
// its wait.
struct Salida
{
    int codigo = -1;
    QByteArray texto;
};

Salida Ejecutar(const QString& programa, const QStringList& argumentos)
{
    QProcess proceso;
    // Merging stderr into stdout puts a tool's warnings and errors in texto, which pdf() searches
    // for "WARNING" after qpdf --check.
    proceso.setProcessChannelMode(QProcess::MergedChannels);
    proceso.start(programa, argumentos);
    // Waits at most 60 s; on a timeout the default Salida is returned and the exit code is not
    // read.
    if (!proceso.waitForFinished(60000))
        return {};
    return {proceso.exitCode(), proceso.readAll()};
}

QStringList DispositivosScanimage()
{
    QStringList nombres;
    // Captures the text between the backquote and the apostrophe of each device line that
    // scanimage -L prints; the static regex is compiled once for all calls.
    static const QRegularExpression linea(QStringLiteral("device `([^']+)'"));
    auto coincidencias =
        linea.globalMatch(QString::fromUtf8(Ejecutar(QStringLiteral("scanimage"), {"-L"}).texto));
    while (coincidencias.hasNext())
        nombres.append(coincidencias.next().captured(1));
    return nombres;
}

// The page size the backend scans with the current settings, from its
// parameters before a scan starts. Not from a scan by scanimage: at the end of
// a scan scanimage cancels the test backend's reader thread, and when that
// thread is just ending the process now and then hangs for good.
QSize TamanoEsperado()
{
    // The session is declared before the device, so the device is destroyed first and the session
    // last; both end at return, before any window of the caller opens the scanner.
    scan::Session sesion;
    scan::Device dispositivo(QStringLiteral("test:0"));
    const scan::ScanParameters parametros = dispositivo.parameters();
    // The result is compared with QImageReader::size and with the width and height columns of
    // pdfimages.
    return {parametros.width, parametros.height};
}

// Returns at most the first bytes of the file, or an empty array if it cannot be opened; a short
// or missing file then fails the callers' startsWith checks.
QByteArray Cabecera(const QString& ruta, int bytes)
{
    QFile fichero(ruta);
    if (!fichero.open(QIODevice::ReadOnly))
        return {};
    return fichero.read(bytes);
}

QString CampoPdfinfo(const QString& ruta, const QString& campo)
{
    // MultilineOption makes ^ and $ match at each line of pdfinfo's output; the field name goes
    // into the pattern as written, so "Page size" with its space works. With no match the result
    // is an empty string.
    const QRegularExpression linea(QStringLiteral("^%1:\\s*(.*)$").arg(campo),
                                   QRegularExpression::MultilineOption);
    return linea.match(QString::fromUtf8(Ejecutar(QStringLiteral("pdfinfo"), {ruta}).texto))
        .captured(1)
        .trimmed();
}

// The rows of `pdfimages -list` after its two header lines, split at blanks.
QList<QStringList> ImagenesPdf(const QString& ruta)
{
    QList<QStringList> filas;
    const QList<QByteArray> lineas =
        Ejecutar(QStringLiteral("pdfimages"), {"-list", ruta}).texto.split('\n');
    // Starts at index 2 to skip the heading and the dashed rule; simplified() collapses runs of
    // blanks so the split gives one entry per column (page, num, type, width, height, color, comp,
    // bpc, enc, ...).
    for (qsizetype i = 2; i < lineas.size(); ++i) {
        const QString linea = QString::fromUtf8(lineas[i]).simplified();
        if (!linea.isEmpty())
            filas.append(linea.split(QLatin1Char(' ')));
    }
    return filas;
}

// The page's content stream, inflated by qpdf.
QByteArray ContenidoPagina(const QString& ruta)
{
    // Captures the object number on the line after the first "content:" in qpdf --show-pages,
    // which is the first content stream of the first page.
    const QRegularExpression contenido(QStringLiteral("content:\\s*\\n\\s*(\\d+) 0 R"));
    const QString objeto = contenido
                               .match(QString::fromUtf8(
                                   Ejecutar(QStringLiteral("qpdf"), {"--show-pages", ruta}).texto))
                               .captured(1);
    // Without a page content the result is empty, and the caller's QCOMPARE then fails.
    if (objeto.isEmpty())
        return {};
    // --filtered-stream-data makes qpdf print the stream decoded rather than compressed, so the
    // drawing operators can be compared as text.
    return Ejecutar(QStringLiteral("qpdf"),
                    {QStringLiteral("--show-object=") + objeto, "--filtered-stream-data", ruta})
        .texto;
}

// Files and folders alike, without . and .., so a wrongly created folder also shows up; the tests
// compare the result with exactly one name or with an empty list.
QStringList FicherosTemp()
{
    return QDir(files::ProgramFolder::tempFolder())
        .entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot);
}

// Finds a child by objectName and type, or returns nullptr; callers use the result at once, so the
// names given must match the window's objectNames.
template <typename T> T* Control(const QWidget& ventana, const char* nombre)
{
    return ventana.findChild<T*>(QLatin1String(nombre));
}

// The window as the entry sheet opens it, with the name typed and the format
// chosen.
struct Ventana
{
    // Declared before cerrada so it is built first; the spy's initializer uses ventana.get() and
    // needs the window to exist.
    std::unique_ptr<TFormEscanearDocumento> ventana = std::make_unique<TFormEscanearDocumento>();
    QSignalSpy cerrada{ventana.get(), &QDialog::finished};

    // Every field is set before open(), as on the entry sheet; opciones false unticks
    // chkEscaneoPrevio, which starts ticked, so by default the scan skips the options dialog.
    explicit Ventana(int formato = Pdf, const QString& nombre = QStringLiteral("Factura 7"),
                     bool opciones = false)
    {
        Control<QLineEdit>(*ventana, "kvDBEditNombre")->setText(nombre);
        Control<QLineEdit>(*ventana, "kvDBEditDescripcion")->setText(QStringLiteral("Escaneada"));
        Control<QComboBox>(*ventana, "cboFileExt")->setCurrentIndex(formato);
        Control<QCheckBox>(*ventana, "chkEscaneoPrevio")->setChecked(opciones);
        // QDialog::open shows the window modal and returns at once, so the test carries on in its
        // own code.
        ventana->open();
    }
    // click() emits clicked synchronously, so the scan starts inside this call.
    void Escanear() { Control<QPushButton>(*ventana, "btnAcquire")->click(); }
    // wait() counts only emissions during the wait; the isEmpty check also accepts a finished that
    // came before the call, once the wait has timed out.
    bool EsperarCierre() { return cerrada.wait(60000) || !cerrada.isEmpty(); }
};

// The path of the scratch file for a format, which FicherosTemp lists as "Fichero" plus the
// extension.
QString Ruta(int formato)
{
    return TFormEscanearDocumento::RutaFichero(formato);
}

} // namespace

class TestEscanear : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> programa_;
    // Recreated for each test in init; cleanup fails the test if its inesperadas list is not
    // empty.
    std::unique_ptr<TPresentadorPrueba> presentador_;

private slots:
    // Runs once, before any SANE use in this process, since the config folder is read only once;
    // scanimage inherits the variable as a child process, so its listing of test:0 proves the
    // configuration works.
    void initTestCase()
    {
        QVERIFY(ConfiguracionSane().isValid());
        qputenv("SANE_CONFIG_DIR", QFile::encodeName(ConfiguracionSane().path()));
        EscribirConfiguracion(QStringLiteral("dll.conf"), "test\n");
        EscribirTestConf({});
        QVERIFY2(DispositivosScanimage().contains(QStringLiteral("test:0")),
                 "scanimage -L does not list test:0 with the test configuration");
    }

    void init()
    {
        // Both files are rewritten because sinEscaner empties dll.conf and most tests change
        // test.conf.
        EscribirConfiguracion(QStringLiteral("dll.conf"), "test\n");
        EscribirTestConf({});
        // A fresh program folder per test keeps files from one test out of the next;
        // LEGAJARIO_HOME has to be set before ensureTempFolder creates the temp folder inside it.
        programa_ = std::make_unique<QTemporaryDir>();
        qputenv("LEGAJARIO_HOME", QFile::encodeName(programa_->path()));
        QVERIFY(files::ProgramFolder::ensureTempFolder()); // as start-up does
        presentador_ = std::make_unique<TPresentadorPrueba>();
    }

    void cleanup()
    {
        // The presenter is released before the program folder it may refer to.
        QVERIFY(presentador_->inesperadas.isEmpty());
        presentador_.reset();
        programa_.reset();
    }

    void ventanaAlAbrir()
    {
        // Two test devices, so the combo must list both, in the same order as scanimage -L with
        // the same configuration.
        EscribirTestConf({QStringLiteral("number_of_devices 2")});
        TFormEscanearDocumento ventana;
        QCOMPARE(ventana.windowTitle(), QStringLiteral("  Escanear Documento"));
        QCOMPARE(ventana.size(), QSize(596, 417));
        auto* formatos = Control<QComboBox>(ventana, "cboFileExt");
        QStringList extensiones;
        for (int i = 0; i < formatos->count(); ++i)
            extensiones.append(formatos->itemText(i));
        QCOMPARE(extensiones, (QStringList{".pdf", ".bmp", ".jpg", ".tif"}));
        QCOMPARE(formatos->currentIndex(), 0);
        QVERIFY(Control<QCheckBox>(ventana, "chkEscaneoPrevio")->isChecked());
        QCOMPARE(Control<QCheckBox>(ventana, "chkEscaneoPrevio")->text(),
                 QStringLiteral("  Escanear Configuración Previa"));
        QCOMPARE(Control<QPushButton>(ventana, "btnAcquire")->text(),
                 QStringLiteral("Escanear Documento"));
        QVERIFY(Control<QLabel>(ventana, "Image2"));
        QVERIFY(!ventana.Adquirido());

        auto* escaneres = Control<QComboBox>(ventana, "cboSelect");
        QStringList nombres;
        for (int i = 0; i < escaneres->count(); ++i)
            nombres.append(escaneres->itemData(i).toString());
        QCOMPARE(nombres, DispositivosScanimage());
        QCOMPARE(escaneres->currentIndex(), 0);
        QCOMPARE(escaneres->currentText(), QStringLiteral("Noname frontend-tester (test:0)"));

        QStringList etiquetas;
        // Checked by containment, so the order of labels and any extra labels do not matter.
        for (const QLabel* etiqueta : ventana.findChildren<QLabel*>())
            etiquetas.append(etiqueta->text());
        for (const char* texto :
             {"Escanear Documento", "Nombre del documento", "Título del documento",
              "Seleccionar Dispositivo", "Formato Fichero"})
            QVERIFY2(etiquetas.contains(QString::fromUtf8(texto)), texto);
    }

    void pdf_data()
    {
        QTest::addColumn<QStringList>("ajustes");
        QTest::addColumn<QString>("color");
        QTest::addColumn<int>("alturaPagina"); // 0: the fixed 3500 points

        // pdfimages reports the colour space in these words; even 1-bit scans are checked as 8-bit
        // JPEG images in pdf().
        QTest::newRow("gris 1 bit") << QStringList{"mode Gray", "depth 1"} << "gray" << 0;
        QTest::newRow("gris 8 bits") << QStringList{"mode Gray", "depth 8"} << "gray" << 0;
        QTest::newRow("color 1 bit") << QStringList{"mode Color", "depth 1"} << "rgb" << 0;
        QTest::newRow("color 8 bits") << QStringList{"mode Color", "depth 8"} << "rgb" << 0;
        // 100 mm at 1200 dpi: 4724 lines, more than the fixed page holds.
        QTest::newRow("más alta que la página: la página crece")
            << QStringList{"mode Gray", "depth 8", "resolution 1200", "br_x 4.0", "br_y 100.0"}
            << "gray" << 4724;
    }

    void pdf()
    {
        QFETCH(QStringList, ajustes);
        QFETCH(QString, color);
        QFETCH(int, alturaPagina);
        EscribirTestConf(ajustes);
        // Read before the window opens, while the scanner is still free.
        const QSize imagen = TamanoEsperado();
        QVERIFY(imagen.width() > 100);
        // The width is always 3500 points; the height is 3500 unless the row gives a taller page,
        // e.g. 4724 for the 100 mm row.
        const QSize pagina(3500, alturaPagina ? alturaPagina : 3500);
        QVERIFY(imagen.height() <= pagina.height());

        Ventana v(Pdf);
        v.Escanear();
        QVERIFY(v.EsperarCierre());
        QVERIFY(v.ventana->Adquirido());
        QCOMPARE(v.ventana->FormatoSeleccionado(), int(Pdf));
        QCOMPARE(v.ventana->Nombre(), QStringLiteral("Factura 7"));
        QCOMPARE(v.ventana->Titulo(), QStringLiteral("Escaneada"));
        QVERIFY(!Control<QLabel>(*v.ventana, "Image2")->pixmap().isNull());
        // Exactly one file in the temp folder, and no presenter calls on success.
        QCOMPARE(FicherosTemp(), QStringList{"Fichero.pdf"});
        QVERIFY(presentador_->llamadas.isEmpty());

        const QString ruta = Ruta(Pdf);
        const Salida comprobacion = Ejecutar(QStringLiteral("qpdf"), {"--check", ruta});
        QVERIFY2(comprobacion.codigo == 0 && !comprobacion.texto.contains("WARNING"),
                 comprobacion.texto);
        QCOMPARE(CampoPdfinfo(ruta, QStringLiteral("Pages")), QStringLiteral("1"));
        QCOMPARE(CampoPdfinfo(ruta, QStringLiteral("Page size")),
                 QStringLiteral("%1 x %2 pts").arg(pagina.width()).arg(pagina.height()));
        const QList<QStringList> imagenes = ImagenesPdf(ruta);
        QCOMPARE(imagenes.size(), 1);
        // Columns 3 to 8 of the pdfimages row: width and height equal the scan in pixels, 1
        // component for gray and 3 for rgb, 8 bits per component, JPEG-encoded.
        QCOMPARE(imagenes.first().mid(3, 6),
                 (QStringList{QString::number(imagen.width()), QString::number(imagen.height()),
                              color, color == QLatin1String("gray") ? "1" : "3", "8", "jpeg"}));
        // The image is drawn one point per pixel and moved up by page height minus image height,
        // so it sits at the top of the page, since PDF measures from the bottom: a 4724-line image
        // on the 4724-point page gets an offset of 0.
        QCOMPARE(ContenidoPagina(ruta).simplified(),
                 QStringLiteral("q %1 0 0 %2 0 %3 cm /Image2 Do Q")
                     .arg(imagen.width())
                     .arg(imagen.height())
                     .arg(pagina.height() - imagen.height())
                     .toUtf8());
    }

    void imagenes_data()
    {
        QTest::addColumn<int>("formato");
        QTest::addColumn<QStringList>("ajustes");
        QTest::addColumn<QByteArray>("lector");
        QTest::addColumn<int>("bitsBmp");      // BMP: bits per pixel in the header
        QTest::addColumn<int>("formatoLeido"); // TIFF, JPEG: the QImage format read back

        const QStringList gris1{"mode Gray", "depth 1"}, gris8{"mode Gray", "depth 8"},
            gris16{"mode Gray", "depth 16"}, color8{"mode Color", "depth 8"};
        QTest::newRow("bmp gris 1 bit") << int(Bmp) << gris1 << QByteArray("bmp") << 1 << 0;
        QTest::newRow("bmp gris 8 bits") << int(Bmp) << gris8 << QByteArray("bmp") << 8 << 0;
        QTest::newRow("bmp gris 16 bits") << int(Bmp) << gris16 << QByteArray("bmp") << 8 << 0;
        QTest::newRow("bmp color") << int(Bmp) << color8 << QByteArray("bmp") << 24 << 0;
        QTest::newRow("jpg gris") << int(Jpg) << gris1 << QByteArray("jpeg") << 0
                                  << int(QImage::Format_Grayscale8);
        QTest::newRow("jpg color")
            << int(Jpg) << color8 << QByteArray("jpeg") << 0 << int(QImage::Format_RGB32);
        QTest::newRow("tif gris 1 bit")
            << int(Tif) << gris1 << QByteArray("tiff") << 0 << int(QImage::Format_Mono);
        QTest::newRow("tif gris 16 bits")
            << int(Tif) << gris16 << QByteArray("tiff") << 0 << int(QImage::Format_Grayscale16);
        QTest::newRow("tif color")
            << int(Tif) << color8 << QByteArray("tiff") << 0 << int(QImage::Format_RGB32);
    }

    void imagenes()
    {
        QFETCH(int, formato);
        QFETCH(QStringList, ajustes);
        QFETCH(QByteArray, lector);
        QFETCH(int, bitsBmp);
        QFETCH(int, formatoLeido);
        // TIFF output needs Qt's tiff image plugin; without it the tif rows cannot pass.
        QVERIFY(QImageWriter::supportedImageFormats().contains("tiff"));
        const QString ruta = Ruta(formato);

        // A second scan of another size replaces the first file.
        for (const QString& alto : {QStringLiteral("br_y 100.0"), QStringLiteral("br_y 40.0")}) {
            EscribirTestConf(ajustes + QStringList{alto});
            const QSize tamano = TamanoEsperado();
            QVERIFY(tamano.isValid());
            // A new window for each pass, as the entry sheet opens one per scan.
            Ventana v(formato);
            v.Escanear();
            QVERIFY(v.EsperarCierre());
            QVERIFY(v.ventana->Adquirido());
            QCOMPARE(FicherosTemp(), QStringList{QStringLiteral("Fichero") +
                                                 TFormEscanearDocumento::Extension(formato)});

            const QByteArray cabecera = Cabecera(ruta, 30);
            if (formato == Bmp) {
                QVERIFY(cabecera.startsWith("BM"));
                // Offset 28 is the bits-per-pixel field of the BMP info header, after the 14-byte
                // file header and 14 bytes of the info header; 16-bit gray is expected as 8 bits
                // there.
                QCOMPARE(int(qFromLittleEndian<quint16>(cabecera.constData() + 28)), bitsBmp);
            } else if (formato == Jpg) {
                // FF D8 FF is the start of every JPEG file.
                QVERIFY(cabecera.startsWith("\xFF\xD8\xFF"));
            } else {
                // The two TIFF signatures, for little-endian and big-endian byte order.
                QVERIFY(cabecera.startsWith("II*\0") || cabecera.startsWith("MM\0*"));
            }
            QImageReader imagen(ruta);
            // format() and size() come from the file's header; only rows with a nonzero
            // formatoLeido decode the image to check the QImage format.
            QCOMPARE(imagen.format(), lector);
            QCOMPARE(imagen.size(), tamano);
            if (formatoLeido)
                QCOMPARE(int(imagen.read().format()), formatoLeido);
        }
    }

    void sinNombre_data()
    {
        QTest::addColumn<QString>("nombre");
        QTest::newRow("vacío") << QString();
        QTest::newRow("sólo blancos") << QStringLiteral("   ");
    }

    void sinNombre()
    {
        QFETCH(QString, nombre);
        // The options box is ticked, so the missing TFormOpcionesEscaner below shows that the name
        // check stops the scan before the scanner is reached.
        Ventana v(Pdf, nombre, true);
        v.Escanear();
        QCOMPARE(presentador_->De(TPresentadorPrueba::Tipo::Mensaje).size(), 1);
        // Relies on the message being the first call the presenter recorded.
        QCOMPARE(
            presentador_->llamadas.first().texto,
            QStringLiteral("Aviso, El documento tiene que tener un nombre para poder escanear"));
        QVERIFY(!v.ventana->findChild<TFormOpcionesEscaner*>()); // nothing asked of the scanner
        // Gives a queued close the chance to arrive before checking that the window stays open.
        QTest::qWait(100);
        QVERIFY(v.cerrada.isEmpty());
        QVERIFY(!v.ventana->Adquirido());
        QVERIFY(FicherosTemp().isEmpty());
    }

    void sinEscaner()
    {
        // A dll.conf with no backend leaves SANE with no devices, so the device combo is empty.
        EscribirConfiguracion(QStringLiteral("dll.conf"), "\n");
        Ventana v(Pdf);
        QCOMPARE(Control<QComboBox>(*v.ventana, "cboSelect")->count(), 0);
        v.Escanear();
        const auto avisos = presentador_->De(TPresentadorPrueba::Tipo::Aviso);
        QCOMPARE(avisos.size(), 1);
        QCOMPARE(avisos.first().aviso.Titulo, QStringLiteral("Aviso"));
        QCOMPARE(avisos.first().aviso.Texto,
                 QStringLiteral("\t\nNo se ha encontrado ningún escáner."));
        QVERIFY(v.cerrada.isEmpty());
        QVERIFY(!v.ventana->Adquirido());
        QVERIFY(FicherosTemp().isEmpty());
    }

    // Another program holds the scanner: SANE's own text reaches the user, and
    // the next try works once it is free.
    void escanerOcupado()
    {
        Ventana v(Jpg);
        {
            // The test opens test:0 itself, so the window's attempt inside this block finds it
            // busy; leaving the block releases it before the second try.
            scan::Session sesion;
            scan::Device otro(QStringLiteral("test:0"));
            v.Escanear();
        }
        const auto errores = presentador_->De(TPresentadorPrueba::Tipo::AvisoError);
        QCOMPARE(errores.size(), 1);
        QCOMPARE(errores.first().error.TextoCorto,
                 QStringLiteral("\t\nNo se ha podido escanear el documento"));
        // The SANE status text appears in the long text.
        QCOMPARE(errores.first().error.TextoLargo,
                 QStringLiteral("No se puede abrir el escáner \"test:0\" (Device busy)"));
        QVERIFY(v.cerrada.isEmpty());
        QVERIFY(!v.ventana->Adquirido());
        QVERIFY(FicherosTemp().isEmpty());
        QVERIFY(Control<QPushButton>(*v.ventana, "btnAcquire")->isEnabled());

        // Same window, scanner now free: this scan must succeed and close it.
        v.Escanear();
        QVERIFY(v.EsperarCierre());
        QVERIFY(v.ventana->Adquirido());
        QVERIFY(Cabecera(Ruta(Jpg), 3).startsWith("\xFF\xD8\xFF"));
    }

    void falloAlGrabar_data()
    {
        QTest::addColumn<int>("formato");
        QTest::addColumn<bool>("tempEsFichero"); // else the scratch name is a folder
        // Each format gets two rows: the temp folder replaced by a plain file, or the target
        // file's path taken by a folder.
        for (int formato : {Pdf, Bmp, Jpg, Tif}) {
            const QString extension = TFormEscanearDocumento::Extension(formato);
            QTest::addRow("%s, Temp es un fichero", qPrintable(extension)) << formato << true;
            QTest::addRow("%s, Fichero%s es una carpeta", qPrintable(extension),
                          qPrintable(extension))
                << formato << false;
        }
    }

    void falloAlGrabar()
    {
        QFETCH(int, formato);
        QFETCH(bool, tempEsFichero);
        const QString ruta = Ruta(formato);
        if (tempEsFichero) {
            // Removes the folder init created and puts an empty file at its path, so nothing can
            // be written inside it.
            QVERIFY(QDir(files::ProgramFolder::tempFolder()).removeRecursively());
            QFile temp(files::ProgramFolder::tempFolder());
            QVERIFY(temp.open(QIODevice::WriteOnly));
        } else {
            // A folder at the exact file path, so opening that path as a file for writing fails.
            QVERIFY(QDir().mkpath(ruta));
        }

        Ventana v(formato);
        v.Escanear();
        // Polls while the event loop runs, since the scan and the write finish later; up to 60 s.
        QTRY_COMPARE_WITH_TIMEOUT(presentador_->De(TPresentadorPrueba::Tipo::AvisoError).size(), 1,
                                  60000);
        const TDatosAvisoError error =
            presentador_->De(TPresentadorPrueba::Tipo::AvisoError).first().error;
        QCOMPARE(error.TextoCorto,
                 QStringLiteral("\t\nNo se ha podido grabar el documento escaneado"));
        // Only the prefix is checked, since the reason after ": " comes from the system; the path
        // is shown with native separators.
        QVERIFY2(error.TextoLargo.startsWith(QStringLiteral("No se puede grabar el fichero \"") +
                                             QDir::toNativeSeparators(ruta) +
                                             QStringLiteral("\": ")),
                 qPrintable(error.TextoLargo));
        QVERIFY(!v.ventana->Adquirido());
        QVERIFY(v.cerrada.isEmpty()); // stays open to try again
        QVERIFY(Control<QPushButton>(*v.ventana, "btnAcquire")->isEnabled());
        // In the folder rows the path is still a folder; in the file rows nothing exists there.
        QVERIFY(!QFileInfo(ruta).isFile());
    }

    // The options dialog of our own: a change that alters other options
    // rebuilds it, and the scan uses what was chosen.
    void opcionesDelEscaner()
    {
        // Read before the window holds the scanner: the size at the resolution chosen below.
        EscribirTestConf({QStringLiteral("resolution 75")});
        const QSize tamano = TamanoEsperado();
        EscribirTestConf({QStringLiteral("mode Gray")});
        Ventana v(Pdf, QStringLiteral("Factura 7"), true);
        v.Escanear();
        TFormOpcionesEscaner* opciones = v.ventana->findChild<TFormOpcionesEscaner*>();
        QVERIFY(opciones);
        QVERIFY(opciones->isVisible());
        // The three-pass control is found by the SANE option name; it is absent in Gray mode and
        // must appear once Color is chosen.
        QVERIFY(!opciones->findChild<QCheckBox*>(QStringLiteral("three-pass")));

        auto* modo = opciones->findChild<QComboBox*>(QStringLiteral("mode"));
        QVERIFY(modo);
        const int color = modo->findData(QStringLiteral("Color"));
        // setCurrentIndex does not emit activated, which Qt emits only on user choice, so it is
        // emitted by hand as a user pick would.
        modo->setCurrentIndex(color);
        emit modo->activated(color);
        // QTRY_VERIFY polls while the event loop runs, so a rebuild that happens later still
        // counts.
        QTRY_VERIFY(opciones->findChild<QCheckBox*>(QStringLiteral("three-pass")));

        auto* resolucion = opciones->findChild<QDoubleSpinBox*>(QStringLiteral("resolution"));
        QVERIFY(resolucion);
        // 50 is the default resolution written by EscribirTestConf; editingFinished stands for the
        // user finishing the edit.
        QCOMPARE(resolucion->value(), 50.0);
        resolucion->setValue(75);
        emit resolucion->editingFinished();
        opciones->findChild<QPushButton*>(QStringLiteral("btnAceptar"))->click();

        QVERIFY(v.EsperarCierre());
        QVERIFY(v.ventana->Adquirido());
        const QList<QStringList> imagenes = ImagenesPdf(Ruta(Pdf));
        QCOMPARE(imagenes.size(), 1);
        // The size at 75 dpi read earlier, and rgb, prove that both chosen options reached the
        // scan.
        QCOMPARE(imagenes.first().mid(3, 3),
                 (QStringList{QString::number(tamano.width()), QString::number(tamano.height()),
                              "rgb"}));
    }

    void opcionesCanceladas()
    {
        Ventana v(Pdf, QStringLiteral("Factura 7"), true);
        v.Escanear();
        TFormOpcionesEscaner* opciones = v.ventana->findChild<TFormOpcionesEscaner*>();
        QVERIFY(opciones);
        opciones->findChild<QPushButton*>(QStringLiteral("btnCancelar"))->click();
        // Lets any queued work run before checking that the window stays open, nothing was written
        // and the button is usable again.
        QTest::qWait(300);
        QVERIFY(v.cerrada.isEmpty());
        QVERIFY(!v.ventana->Adquirido());
        QVERIFY(FicherosTemp().isEmpty());
        QVERIFY(Control<QPushButton>(*v.ventana, "btnAcquire")->isEnabled());
    }

    // The page is read on a worker: the window's timers keep running and the
    // controls wait; closing the window then cancels the scan and writes nothing.
    void cerrarDuranteElEscaneo()
    {
        EscribirTestConf({QStringLiteral("read-delay true"),
                          QStringLiteral("read-delay-duration 200000"),
                          QStringLiteral("resolution 300")}); // seconds of data
        Ventana v(Pdf);
        // At 10 ms about 50 ticks fit in 500 ms; at least 20 shows the event loop kept running
        // while the page was read.
        int pulsos = 0;
        QTimer reloj;
        connect(&reloj, &QTimer::timeout, this, [&] { ++pulsos; });
        reloj.start(10);
        v.Escanear();
        QTest::qWait(500);
        QVERIFY2(pulsos >= 20, qPrintable(QStringLiteral("%1 pulsos").arg(pulsos)));
        // While scanning, the scan button and the format combo are disabled.
        QVERIFY(!Control<QPushButton>(*v.ventana, "btnAcquire")->isEnabled());
        QVERIFY(!Control<QComboBox>(*v.ventana, "cboFileExt")->isEnabled());

        QElapsedTimer cronometro;
        cronometro.start();
        // reject() must return within 2 s, well before the delayed reads would end.
        v.ventana->reject();
        QVERIFY2(cronometro.elapsed() < 2000,
                 qPrintable(QStringLiteral("%1 ms").arg(cronometro.elapsed())));
        // Gives the finished signal and any cleanup time to arrive; exactly one finished, no file
        // and no presenter calls.
        QTest::qWait(200);
        QCOMPARE(v.cerrada.size(), 1);
        QVERIFY(!v.ventana->Adquirido());
        QVERIFY(FicherosTemp().isEmpty());
        QVERIFY(presentador_->llamadas.isEmpty());
    }
};

// QTEST_MAIN runs the private slots in order, with init and cleanup around each test and
// initTestCase first.
QTEST_MAIN(TestEscanear)
#include "tst_escanear.moc"
