// The program's side of the report preview: the permissions it reads, its
// save dialog, and when and how the e-mail program is started.

#include <PresentadorPrueba.h>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QPointer>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <VistaPreviaInformes.h>
#include <files/IniFile.h>
#include <messages/PresentadorVentanas.h>
#include <report/Preview.h>
#include <sys/stat.h>

namespace {

using Tipo = TPresentadorPrueba::Tipo;

// What the real save dialog showed when it opened.
struct TDialogoVisto
{
    // Name filter the dialog had selected when it first became active, recorded before any key is
    // pressed.
    QString filtro;
    // Text of the file name edit at that same moment; stays empty when the dialog has no child
    // named fileNameEdit.
    QString nombre;
};

// Works Qt's save dialog as a user does while its exec() runs: picks the
// filter `filtro` (none: keeps the one it opened with) from the list with the
// keyboard, types `nombre` over the proposed name and presses Enter. A dialog
// that never shows leaves `visto` empty; one left open is closed.
void TrabajarDialogoGuardar(const QString& filtro, const QString& nombre, TDialogoVisto& visto)
{
    // The zero-delay timer runs inside the event loop of the dialog's exec(), so the caller must
    // queue it before the call that opens the dialog. `filtro` and `nombre` are copied, but
    // `visto` is captured by reference and must outlive that call.
    QTimer::singleShot(0, [=, &visto] {
        // A QPointer turns null if the dialog is deleted once Enter accepts it, so the later
        // checks never touch a destroyed widget.
        QPointer<QFileDialog> dialogo;
        // Polls up to 500 times, 10 ms apart (about five seconds), for the active modal widget to
        // be a QFileDialog; qWait keeps events flowing meanwhile.
        for (int i = 0; i < 500 && !dialogo; ++i) {
            dialogo = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            if (!dialogo)
                QTest::qWait(10);
        }
        // Returns without writing `visto` if no dialog appeared or it never became the active
        // window, since key clicks need an active window.
        if (!dialogo || !QTest::qWaitForWindowActive(dialogo))
            return;
        // Either child may be missing; each step below that needs one is then skipped rather than
        // failing.
        auto* tipos = dialogo->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
        auto* texto = dialogo->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        visto = {dialogo->selectedNameFilter(), texto ? texto->text() : QString()};
        if (tipos && !filtro.isEmpty()) {
            tipos->setFocus();
            // Signed distance from the current filter to the wanted one. For example, opened at
            // index 3 with the wanted filter at index 2 gives -1, which is one Key_Up; a positive
            // distance presses Key_Down instead.
            const int pasos = tipos->findText(filtro) - tipos->currentIndex();
            for (int i = 0; i < qAbs(pasos); ++i)
                QTest::keyClick(tipos, pasos > 0 ? Qt::Key_Down : Qt::Key_Up);
        }
        if (texto) {
            texto->setFocus();
            // Selecting everything first makes the typed text replace the proposed name instead of
            // adding to it.
            texto->selectAll();
            QTest::keyClicks(texto, nombre);
            QTest::keyClick(texto, Qt::Key_Return);
        }
        // If the dialog is still showing (the name was refused or no edit was found), rejecting it
        // lets exec() return so the test cannot hang.
        if (dialogo && dialogo->isVisible())
            dialogo->reject();
    });
}

// A prepared A4 report of one empty page.
std::shared_ptr<report::PreparedReport> InformeDeUnaPagina()
{
    auto informe = std::make_shared<report::PreparedReport>();
    // 210 by 297 is A4 in millimetres, as the comment above says.
    informe->pageWidth = 210;
    informe->pageHeight = 297;
    informe->addPage();
    informe->setComplete(true);
    return informe;
}

} // namespace

// Qt Test fixture. Qt runs init before each test slot and cleanup after it, and each _data slot
// feeds rows to the slot of the same name.
class TestVistaPrevia : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void filtroDelDialogoGuardar();
    void dialogoGuardarPropone_data();
    void dialogoGuardarPropone();
    void dialogoGuardarCancelado();
    void filtroElegidoDecideFormato_data();
    void filtroElegidoDecideFormato();
    void permisosLeidosCadaVez();
    void ordenCorreo_data();
    void ordenCorreo();
    void correoSinFicheroExportadoNoSeInicia_data();
    void correoSinFicheroExportadoNoSeInicia();
    void correoDeVariasPaginas_data();
    void correoDeVariasPaginas();
    void programaDeCorreoQueFalla_data();
    void programaDeCorreoQueFalla();
    void correoConConfiguracionIlegible_data();
    void correoConConfiguracionIlegible();

private:
    // The file the host reads permissions and RutaAdjunto from; it lives in the per-test folder
    // that LEGAJARIO_HOME points to.
    QString ini() const { return carpeta_->filePath(QStringLiteral("ListaDireccionesEMail.ini")); }
    // QVERIFY returns only from this helper, not from the calling test, but a failed open is still
    // recorded. The QFile destructor closes the file, so the bytes are on disk when the helper
    // returns.
    void escribir(const QString& ruta, const QByteArray& texto)
    {
        QFile f(ruta);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(texto);
    }

    // A fresh temporary folder for each test; resetting it deletes the folder and everything
    // written there.
    std::unique_ptr<QTemporaryDir> carpeta_;
    // Records every dialog and notice the code under test asks for, read back by type with De(),
    // and answers file dialogs with the replies queued by ResponderTexto.
    std::unique_ptr<TPresentadorPrueba> presentador_;
    // Orders the replacement launcher received instead of starting a process.
    QList<TOrdenCorreo> lanzadas_;
};

void TestVistaPrevia::init()
{
    carpeta_ = std::make_unique<QTemporaryDir>();
    QVERIFY(carpeta_->isValid());
    // Set before anything reads configuration, so every ini file the code looks for resolves
    // inside the temporary folder.
    qputenv("LEGAJARIO_HOME", QFile::encodeName(carpeta_->path()));
    presentador_ = std::make_unique<TPresentadorPrueba>();
    lanzadas_.clear();
    // Replaces the real launcher so no program starts; returning true reports the start as
    // successful.
    EstablecerLanzadorCorreo([this](const TOrdenCorreo& orden) {
        lanzadas_.append(orden);
        return true;
    });
}

void TestVistaPrevia::cleanup()
{
    // The launcher is cleared first because its lambda captures `this`. Removing the presenter
    // before the folder leaves nothing pointing into deleted files.
    EstablecerLanzadorCorreo({});
    presentador_.reset();
    carpeta_.reset();
}

void TestVistaPrevia::filtroDelDialogoGuardar()
{
    // The filters are joined by ";;", Qt's separator: the own format first, then the ten export
    // formats in the order of `extensiones`.
    const QStringList filtros = FiltroGuardarInforme().split(QStringLiteral(";;"));
    QCOMPARE(filtros.size(), 11);
    QCOMPARE(filtros.first(), QStringLiteral("Fichero QuickReport (*.QRP)"));
    const QStringList extensiones = {"htm", "pdf", "rtf", "xls", "txt",
                                     "gif", "jpg", "bmp", "emf", "wmf"};
    for (int i = 0; i < extensiones.size(); ++i)
        QVERIFY2(filtros.at(i + 1).endsWith(QStringLiteral("(*.") + extensiones[i] + ')'),
                 qPrintable(filtros.at(i + 1)));
    // The index comes from the extension alone; an unknown extension gives -1.
    QCOMPARE(FiltroDeFichero(QStringLiteral("/tmp/a.QRP")), 0);
    QCOMPARE(FiltroDeFichero(QStringLiteral("/tmp/a.zip")), -1);
    // The chosen file's extension gives the export filter after our own.
    for (int i = 0; i < extensiones.size(); ++i)
        QCOMPARE(FiltroDeFichero(QStringLiteral("/tmp/a.") + extensiones[i]), i + 1);
}

void TestVistaPrevia::dialogoGuardarPropone_data()
{
    QTest::addColumn<int>("indice");
    QTest::addColumn<QString>("nombre");
    QTest::addColumn<QString>("extension");
    QTest::newRow("rtf por defecto")
        << 3 << QStringLiteral("Facturas.rtf") << QStringLiteral("rtf");
    QTest::newRow("htm") << 1 << QStringLiteral("Facturas.htm") << QStringLiteral("htm");
    QTest::newRow("propio") << 0 << QStringLiteral("Facturas.QRP") << QStringLiteral("QRP");
    QTest::newRow("fuera de rango: pdf")
        << 40 << QStringLiteral("Facturas.pdf") << QStringLiteral("pdf");
}

// The hand-off's default format is the one the save dialog proposes; the
// chosen file's extension decides what is written.
void TestVistaPrevia::dialogoGuardarPropone()
{
    QFETCH(int, indice);
    QFETCH(QString, nombre);
    QFETCH(QString, extension);
    TAnfitrionVistaPrevia anfitrion;
    // The recorded dialog answers with an x.QRP path, so whatever `indice` is, the returned filter
    // is 0, because the chosen extension decides.
    presentador_->ResponderTexto(Tipo::Fichero, carpeta_->filePath(QStringLiteral("x.QRP")));
    const auto eleccion =
        anfitrion.chooseSaveFile(nullptr, QStringLiteral("/home/u/correo/Facturas.rtf"), indice);
    const auto dialogo = presentador_->De(Tipo::Fichero);
    // Exactly one file dialog is requested per call.
    QCOMPARE(dialogo.size(), 1);
    QCOMPARE(dialogo[0].fichero.Titulo, QStringLiteral("Guardar Informe"));
    QVERIFY(dialogo[0].fichero.Guardar);
    // The proposed name keeps only the base name of the path passed in, with the extension of the
    // proposed filter, e.g. /home/u/correo/Facturas.rtf at index 1 becomes Facturas.htm.
    QCOMPARE(dialogo[0].fichero.Nombre, nombre);
    QCOMPARE(dialogo[0].fichero.ExtensionPorDefecto, extension);
    QCOMPARE(dialogo[0].fichero.Filtro, FiltroGuardarInforme());
    QVERIFY2(
        dialogo[0].fichero.FiltroSeleccionado.endsWith(QStringLiteral("(*.") + extension + ')'),
        qPrintable(dialogo[0].fichero.FiltroSeleccionado));
    QVERIFY(dialogo[0].fichero.ExtensionDelFiltro);
    QVERIFY(eleccion);
    QCOMPARE(eleccion->filter, 0);
    QCOMPARE(eleccion->path, carpeta_->filePath(QStringLiteral("x.QRP")));
}

void TestVistaPrevia::dialogoGuardarCancelado()
{
    TAnfitrionVistaPrevia anfitrion;
    // A null reply stands for a cancelled dialog: no choice and no notice.
    presentador_->ResponderTexto(Tipo::Fichero, std::nullopt);
    QVERIFY(!anfitrion.chooseSaveFile(nullptr, QString(), 3));
    // A .zip path maps to no filter (FiltroDeFichero gives -1), so the choice is refused with one
    // notice. That makes one notice in total across both calls.
    presentador_->ResponderTexto(Tipo::Fichero, carpeta_->filePath(QStringLiteral("x.zip")));
    QVERIFY(!anfitrion.chooseSaveFile(nullptr, QString(), 3));
    QCOMPARE(presentador_->De(Tipo::Aviso).size(), 1);
}

void TestVistaPrevia::filtroElegidoDecideFormato_data()
{
    QTest::addColumn<QString>("filtro");
    QTest::addColumn<QString>("tecleado");
    QTest::addColumn<QString>("fichero");
    QTest::addColumn<QByteArray>("comienzo");
    const QString pdf = QStringLiteral("Fichero PDF (*.pdf)");
    QTest::newRow("pdf sin extension")
        << pdf << QStringLiteral("informe") << QStringLiteral("informe.pdf") << QByteArray("%PDF");
    QTest::newRow("pdf sobre la extension de otro formato")
        << pdf << QStringLiteral("informe.rtf") << QStringLiteral("informe.pdf")
        << QByteArray("%PDF");
    QTest::newRow("pdf tras una extension ajena")
        << pdf << QStringLiteral("informe.v2") << QStringLiteral("informe.v2.pdf")
        << QByteArray("%PDF");
    QTest::newRow("el filtro propuesto, rtf")
        << QString() << QStringLiteral("informe") << QStringLiteral("informe.rtf")
        << QByteArray("{\\rtf");
    QTest::newRow("formato propio")
        << QStringLiteral("Fichero QuickReport (*.QRP)") << QStringLiteral("informe")
        << QStringLiteral("informe.QRP") << QByteArray("LGJPREP1");
}

// The real dialog opens on the hand-off's format with a name of its
// extension; the filter the user picks decides the file's format and
// extension, whatever was typed.
void TestVistaPrevia::filtroElegidoDecideFormato()
{
    QFETCH(QString, filtro);
    QFETCH(QString, tecleado);
    QFETCH(QString, fichero);
    QFETCH(QByteArray, comienzo);
    // Dropping the recording presenter lets the real window presenter run the real Qt dialog. The
    // scope guard uninstalls it even when a QCOMPARE returns early.
    presentador_.reset();
    TPresentadorVentanas ventanas;
    EstablecerPresentador(&ventanas);
    const auto fin = qScopeGuard([] { EstablecerPresentador(nullptr); });
    auto informe = std::make_shared<report::PreparedReport>();
    informe->title = QStringLiteral("Facturas");
    informe->addPage();
    informe->setComplete(true);
    TAnfitrionVistaPrevia anfitrion;
    report::PreviewWindow ventana;
    ventana.setHost(&anfitrion);
    ventana.setReport(informe);
    // This default filter and the .rtf export name are why the dialog is expected to open on RTF
    // with Facturas.rtf.
    ventana.setDefaultSaveFilter(IndiceFiltroQRDefecto);
    ventana.setExportFileName(carpeta_->filePath(QStringLiteral("Facturas.rtf")));
    TDialogoVisto visto;
    // Queued before save(), whose dialog blocks in exec() while the timer's lambda works it.
    TrabajarDialogoGuardar(filtro, carpeta_->filePath(tecleado), visto);
    ventana.save();
    QCOMPARE(visto.filtro, QStringLiteral("Fichero RTF (*.rtf)"));
    QCOMPARE(visto.nombre, QStringLiteral("Facturas.rtf"));
    // Exactly one file in the folder, so nothing was also written under the typed name.
    QCOMPARE(QDir(carpeta_->path()).entryList(QDir::Files), QStringList{fichero});
    QFile escrito(carpeta_->filePath(fichero));
    QVERIFY(escrito.open(QIODevice::ReadOnly));
    // Reads only as many bytes as the expected start, so the formats can be compared by their
    // headers.
    QVERIFY2(escrito.read(comienzo.size()) == comienzo, qPrintable(fichero));
}

void TestVistaPrevia::permisosLeidosCadaVez()
{
    TAnfitrionVistaPrevia anfitrion;
    // With no ini file, both printing and saving are allowed.
    QVERIFY(anfitrion.permissions().canPrint);
    QVERIFY(anfitrion.permissions().canSave);
    // Writing the file after the first reads still changes the result, because each permissions()
    // call reads the file again.
    escribir(ini(), "[Configuracion]\r\nPuedeImprimir=0\r\nPuedeGuardar=0\r\n");
    QVERIFY(!anfitrion.permissions().canPrint);
    QVERIFY(!anfitrion.permissions().canSave);
    anfitrion.printRefused(nullptr);
    anfitrion.saveRefused(nullptr);
    // Each refusal gives one notice, in the order of the calls.
    const auto avisos = presentador_->De(Tipo::Aviso);
    QCOMPARE(avisos.size(), 2);
    QCOMPARE(avisos[0].aviso.Texto, QStringLiteral("No tiene permisos para imprimir el informe.\n"
                                                   "Consulte con su Administrador de Ovalo3 SQL"));
    QCOMPARE(avisos[1].aviso.Texto,
             QStringLiteral("No tiene permisos para guardar/enviar el informe.\n"
                            "Consulte con su Administrador de Ovalo3 SQL"));
}

void TestVistaPrevia::ordenCorreo_data()
{
    QTest::addColumn<QByteArray>("configuracion");
    QTest::addColumn<QString>("programa");
    QTest::addColumn<QStringList>("argumentos");
    const QStringList todos = {"--subject", "Listado", "--attach", "/tmp/L.rtf", "a@x", "b@x"};
    // An empty configuration means no Legajario.ini is written. A value of only spaces counts as
    // unset, so both fall back to xdg-email, which gets the subject, the attachment and the
    // addresses in order.
    QTest::newRow("sin configurar") << QByteArray() << QStringLiteral("xdg-email") << todos;
    QTest::newRow("clave vacia") << QByteArray("[Correo]\r\nProgramaCorreo= \r\n")
                                 << QStringLiteral("xdg-email") << todos;
    QTest::newRow("programa de la suite")
        << QByteArray("[Correo]\r\nProgramaCorreo=/opt/suite/gestor-correo\r\n")
        << QStringLiteral("/opt/suite/gestor-correo") << QStringList();
}

// The suite's program reads the hand-off file; xdg-email reads none and gets
// everything as arguments.
void TestVistaPrevia::ordenCorreo()
{
    QFETCH(QByteArray, configuracion);
    QFETCH(QString, programa);
    QFETCH(QStringList, argumentos);
    if (!configuracion.isEmpty())
        escribir(carpeta_->filePath(QStringLiteral("Legajario.ini")), configuracion);
    // Only the first string of each recipient, the address, reaches the xdg-email arguments.
    PrepararSalidaCorreo(QStringLiteral("/tmp/L.rtf"), QStringLiteral("Listado"),
                         {{QStringLiteral("a@x"), QStringLiteral("A"), QStringLiteral("1")},
                          {QStringLiteral("b@x"), QStringLiteral("B"), QStringLiteral("2")}});
    const TOrdenCorreo orden = OrdenProgramaCorreo(QStringLiteral("/tmp/L.rtf"));
    QCOMPARE(orden.Programa, programa);
    QCOMPARE(orden.Argumentos, argumentos);
    // The program runs in the LEGAJARIO_HOME folder, where the hand-off file is.
    QCOMPARE(orden.Carpeta, carpeta_->path());
}

void TestVistaPrevia::correoSinFicheroExportadoNoSeInicia_data()
{
    QTest::addColumn<QString>("exportar");
    // Extensions are matched case-sensitively, so .PDF has no format, just as .zip has none. The
    // empty row sets no export name, and the queued cancel below answers the file dialog.
    QTest::newRow("extension sin formato") << QStringLiteral("Listado.zip");
    QTest::newRow("mayusculas") << QStringLiteral("Listado.PDF");
    QTest::newRow("sin fichero, guardar cancelado") << QString();
}

// The e-mail program starts only for a file that was written; the
// attachment of an earlier hand-off is never left in the file.
void TestVistaPrevia::correoSinFicheroExportadoNoSeInicia()
{
    QFETCH(QString, exportar);
    // A stale attachment is seeded so the test can check it is cleared even when nothing starts.
    escribir(ini(), "[Configuracion]\r\nRutaAdjunto=/tmp/viejo.rtf\r\n");
    report::PreviewWindow ventana;
    if (!exportar.isEmpty())
        ventana.setExportFileName(carpeta_->filePath(exportar));
    presentador_->ResponderTexto(Tipo::Fichero, std::nullopt);
    TAnfitrionVistaPrevia anfitrion;
    anfitrion.sendEmail(ventana);
    QVERIFY(lanzadas_.isEmpty());
    QCOMPARE(files::IniFile(ini()).readString(QStringLiteral("Configuracion"),
                                              QStringLiteral("RutaAdjunto")),
             QString());
    // No file is left at the requested export path.
    if (!exportar.isEmpty())
        QVERIFY(!QFile::exists(carpeta_->filePath(exportar)));
}

void TestVistaPrevia::correoDeVariasPaginas_data()
{
    QTest::addColumn<QString>("exportar");
    QTest::addColumn<int>("paginas");
    QTest::addColumn<int>("ficheros");
    // An image export writes one file per page; pdf writes one file whatever the page count.
    QTest::newRow("jpg de dos páginas") << QStringLiteral("Listado.jpg") << 2 << 2;
    QTest::newRow("jpg de una página") << QStringLiteral("Listado.jpg") << 1 << 1;
    QTest::newRow("pdf de dos páginas") << QStringLiteral("Listado.pdf") << 2 << 1;
}

// An image export writes a file a page; the e-mail attaches the first and
// the user is told so.
void TestVistaPrevia::correoDeVariasPaginas()
{
    QFETCH(QString, exportar);
    QFETCH(int, paginas);
    QFETCH(int, ficheros);
    auto informe = std::make_shared<report::PreparedReport>();
    informe->pageWidth = 210;
    informe->pageHeight = 297;
    for (int i = 0; i < paginas; ++i)
        informe->addPage();
    informe->setComplete(true);
    report::PreviewWindow ventana;
    ventana.setReport(informe);
    const QString ruta = carpeta_->filePath(exportar);
    ventana.setExportFileName(ruta);
    TAnfitrionVistaPrevia anfitrion;
    anfitrion.sendEmail(ventana);
    // Counts every file whose name starts with Listado, which catches the extra files an image
    // export writes per page.
    QCOMPARE(QDir(carpeta_->path()).entryList({QStringLiteral("Listado*")}, QDir::Files).size(),
             ficheros);
    // The attachment recorded is the requested path itself.
    QCOMPARE(files::IniFile(ini()).readString(QStringLiteral("Configuracion"),
                                              QStringLiteral("RutaAdjunto")),
             ruta);
    QCOMPARE(lanzadas_.size(), 1);
    const QList<TPresentadorPrueba::Llamada> avisos = presentador_->De(Tipo::Aviso);
    // The notice about attaching only the first page appears only when more than one file was
    // written.
    QCOMPARE(avisos.size(), ficheros > 1 ? 1 : 0);
    if (ficheros > 1)
        QVERIFY(avisos.first().aviso.Texto.contains(QStringLiteral("primera página")));
}

void TestVistaPrevia::programaDeCorreoQueFalla_data()
{
    QTest::addColumn<QByteArray>("guion"); // the mail program's body; empty: none there
    QTest::addColumn<QString>("motivo");   // what the notice gives; empty: no notice
    QTest::addColumn<QString>("ruido");    // what only our standard error gets
    // A script that prints a reason must have that reason in the notice; a silent one must have
    // its exit code; a long output must leave only its last line and the code in the notice, with
    // the earlier lines going only to the warning log.
    QTest::newRow("ends with an error")
        << QByteArray("echo 'no hay cliente de correo' >&2\nexit 3\n")
        << QStringLiteral("no hay cliente de correo") << QString();
    QTest::newRow("ends with an error, silent")
        << QByteArray("exit 4\n") << QStringLiteral("código 4") << QString();
    // As xdg-email ends on a desktop with no mail client.
    QByteArray buscados = "echo \"grep: /usr/share/applications//: Is a directory\" >&2\n";
    for (const char* navegador : {"www-browser", "links2", "elinks", "links", "lynx", "w3m"})
        buscados +=
            QByteArray("echo \"/usr/bin/xdg-open: 882: ") + navegador + ": not found\" >&2\n";
    QTest::newRow("ends with an error after a long output")
        << buscados + "echo \"xdg-email: no method available for opening "
                      "'mailto:a@b.c?attach=/tmp/Listado.rtf'\" >&2\nexit 3\n"
        << QStringLiteral("xdg-email: no method available for opening "
                          "'mailto:a@b.c?attach=/tmp/Listado.rtf'\nEl programa ha terminado "
                          "con el código 3.")
        << QStringLiteral("www-browser: not found");
    QTest::newRow("hands the message over") << QByteArray("exit 0\n") << QString() << QString();
    // An empty script means no program exists at the path, and the notice names correo.sh.
    QTest::newRow("not there") << QByteArray() << QStringLiteral("correo.sh") << QString();
}

// The real mail program: when it ends with an error the user is told why;
// the exported file stays where it was written.
void TestVistaPrevia::programaDeCorreoQueFalla()
{
    QFETCH(QByteArray, guion);
    QFETCH(QString, motivo);
    QFETCH(QString, ruido);
    // The expected warning must actually arrive, or Qt Test fails the row; escaping makes the text
    // match literally.
    if (!ruido.isEmpty())
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QRegularExpression::escape(ruido)));
    // The real launcher is restored so the script actually runs.
    EstablecerLanzadorCorreo({});
    const QString programa = carpeta_->filePath(QStringLiteral("correo.sh"));
    const QString hecho = carpeta_->filePath(QStringLiteral("hecho"));
    if (!guion.isEmpty()) {
        // The script first creates the marker file `hecho`, which tells the test it started, then
        // runs the row's body.
        escribir(programa, "#!/bin/sh\n: > '" + QFile::encodeName(hecho) + "'\n" + guion);
        QFile::setPermissions(programa, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    escribir(carpeta_->filePath(QStringLiteral("Legajario.ini")),
             "[Correo]\r\nProgramaCorreo=" + QFile::encodeName(programa) + "\r\n");
    const auto informe = InformeDeUnaPagina();
    report::PreviewWindow ventana;
    ventana.setReport(informe);
    const QString ruta = carpeta_->filePath(QStringLiteral("Listado.rtf"));
    ventana.setExportFileName(ruta);
    TAnfitrionVistaPrevia anfitrion;
    anfitrion.sendEmail(ventana);
    if (!guion.isEmpty())
        QVERIFY(QTest::qWaitFor([&] { return QFile::exists(hecho); }, 30000));
    // The program's end reaches the event loop after it ran.
    QTest::qWaitFor([&] { return !presentador_->De(Tipo::Aviso).isEmpty(); },
                    motivo.isEmpty() ? 500 : 30000);
    const QList<TPresentadorPrueba::Llamada> avisos = presentador_->De(Tipo::Aviso);
    QCOMPARE(avisos.size(), motivo.isEmpty() ? 0 : 1);
    if (!motivo.isEmpty()) {
        QVERIFY2(avisos[0].aviso.Texto.startsWith(
                     QStringLiteral("No se puede iniciar el programa de correo ") + programa),
                 qPrintable(avisos[0].aviso.Texto));
        QVERIFY2(avisos[0].aviso.Texto.contains(motivo), qPrintable(avisos[0].aviso.Texto));
        // The program and its reason in a line or two, whatever it wrote.
        QVERIFY2(avisos[0].aviso.Texto.count(u'\n') <= 3, qPrintable(avisos[0].aviso.Texto));
        if (!ruido.isEmpty())
            QVERIFY2(!avisos[0].aviso.Texto.contains(ruido), qPrintable(avisos[0].aviso.Texto));
    }
    // A failed or missing mail program does not remove the exported file.
    QVERIFY(QFileInfo(ruta).isFile());
}

void TestVistaPrevia::correoConConfiguracionIlegible_data()
{
    QTest::addColumn<QString>("que"); // what stands where Legajario.ini should be
    // Something stands at the Legajario.ini path that cannot be read as a file: a FIFO, or a
    // folder.
    QTest::newRow("FIFO") << QStringLiteral("fifo");
    QTest::newRow("carpeta") << QStringLiteral("carpeta");
}

// The e-mail button with a Legajario.ini that cannot be read: the window
// says why and no program starts in place of the configured one.
void TestVistaPrevia::correoConConfiguracionIlegible()
{
    QFETCH(QString, que);
    const QString configuracion = carpeta_->filePath(QStringLiteral("Legajario.ini"));
    if (que == QLatin1String("fifo"))
        QCOMPARE(::mkfifo(QFile::encodeName(configuracion).constData(), 0600), 0);
    else
        QVERIFY(QDir().mkpath(configuracion + QStringLiteral("/dentro")));
    // The read failure is logged as a warning naming the path; the test requires that warning.
    QTest::ignoreMessage(QtWarningMsg,
                         QRegularExpression(QRegularExpression::escape(configuracion)));
    const auto informe = InformeDeUnaPagina();
    TAnfitrionVistaPrevia anfitrion;
    report::PreviewWindow ventana;
    ventana.setHost(&anfitrion);
    ventana.setReport(informe);
    const QString ruta = carpeta_->filePath(QStringLiteral("Listado.pdf"));
    ventana.setExportFileName(ruta);
    // The e-mail action is still enabled with unreadable configuration, and triggering it goes
    // through the host set on the window.
    QAction* correo = ventana.action(report::PreviewWindow::Action::Email);
    QVERIFY(correo && correo->isEnabled());
    correo->trigger();
    // Nothing is launched in place of the configured program, and exactly one notice names the
    // unreadable path.
    QVERIFY(lanzadas_.isEmpty());
    const QList<TPresentadorPrueba::Llamada> avisos = presentador_->De(Tipo::Aviso);
    QCOMPARE(avisos.size(), 1);
    QVERIFY2(avisos[0].aviso.Texto.startsWith(QStringLiteral("No se envía el correo")) &&
                 avisos[0].aviso.Texto.contains(configuracion),
             qPrintable(avisos[0].aviso.Texto));
    // The attachment is written all the same, for the clerk to send by hand.
    QVERIFY(QFileInfo(ruta).isFile());
}

QTEST_MAIN(TestVistaPrevia)
#include "tst_vistaprevia.moc"
