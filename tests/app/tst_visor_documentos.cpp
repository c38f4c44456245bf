// Viewing an archived document with the desktop's program for its type and
// recording it: "DM" with a version copy when the viewer changed the file, "DC"
// when it did not, and no second view while one is waited for.

#include <ArchivoPrueba.h>
#include <PresentadorPrueba.h>
#include <QApplication>
#include <QProcess>
#include <QTest>
#include <QTimer>
#include <memory>
#include <messages/Excepciones.h>

using namespace prueba;
using Tipo = TPresentadorPrueba::Tipo;

// Each test gets a fresh session, module, emptied tables and archive folder; the desktop set up in
// initTestCase is shared by all of them.
class TestVisorDocumentos : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    // Released after every test has run.
    void cleanupTestCase() { entorno_.reset(); }

    void visorQueCambiaElFichero();
    void visorQueNoLoCambia_data();
    void visorQueNoLoCambia();
    void copiaDeVersionAjenaSeRespeta();
    void rutaDeVersionQueNoCabe_data();
    void rutaDeVersionQueNoCabe();
    void copiaDeVersionMatada();
    void segundaVisionMientrasSeEspera();
    void vistaDelDocumentoDado();
    void ficheroInexistenteNoAbreNada();
    void sinAplicacionNoQuedaEnElHistorico();

private:
    // base and datos go through modulo_, so they are only usable while it exists;
    // copiaDeVersionMatada resets and rebuilds it.
    db::Database& base() { return modulo_->sesion.BaseDatos; }
    TDatos& datos() { return modulo_->datos; }
    void asociar(const QString& tipo, const QString& escritorio, const QString& guion);
    QString documento(int id, const QString& nombre, const QByteArray& contenido = "original");
    // Reads the stored version straight from the table, not from the open dataset.
    int version(int id)
    {
        return Valor(base(),
                     QStringLiteral("SELECT VERSION_DOCUMENTO FROM DOCUMENTOS WHERE "
                                    "IDDOCUMENTOS = :ID"),
                     {id})
            .toInt();
    }
    // Lists files only, hidden and system ones included, sorted by name, so a leftover temporary
    // copy is seen as well.
    QStringList enCarpeta(const QString& carpeta)
    {
        return QDir(carpeta).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    }
    // Columns 0 to 3 are the document id, the operation code, the version path and the version
    // number, in insertion order.
    QList<QVariantList> historia()
    {
        return Filas(base(), QStringLiteral("SELECT ID_DOCUMENTO, TIPOOPERACION, "
                                            "RUTADOCUMENTOVERSION, VERSIONDOCUMENTO FROM "
                                            "HISTORICODOCUMENTOS ORDER BY IDHISTORICODOCUMENTOS"));
    }

    // Lives for the whole test case: scripts, desktop entries, configuration and the "cerrar"
    // marker are all kept here.
    QTemporaryDir escritorio_;
    std::unique_ptr<EntornoArchivo> entorno_;
    std::unique_ptr<TPresentadorPrueba> presentador_;
    std::unique_ptr<ModuloArchivo> modulo_;
    // Recreated in init, so every test starts with an empty archive folder.
    std::unique_ptr<QTemporaryDir> archivo_;
};

// A desktop of our own, set before GIO reads it: PDF files open in a viewer
// that changes them, text files in one that only reads them, web pages in one
// that stays open until the test creates "cerrar".
void TestVisorDocumentos::initTestCase()
{
    PrepararProceso();
    QVERIFY(escritorio_.isValid());
    // User data and configuration point into the temporary desktop; system data is limited to
    // /usr/share.
    qputenv("XDG_DATA_HOME", QFile::encodeName(escritorio_.filePath(QStringLiteral("datos"))));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(escritorio_.filePath(QStringLiteral("config"))));
    qputenv("XDG_DATA_DIRS", "/usr/share");
    // The desktop entries go under applications inside the user data folder.
    QDir().mkpath(escritorio_.filePath(QStringLiteral("datos/applications")));
    QDir().mkpath(escritorio_.filePath(QStringLiteral("config")));
    // The PDF viewer waits briefly, then appends a line, so the file changes; the text viewer only
    // reads; the HTML viewer loops until "cerrar" exists.
    asociar(QStringLiteral("application/pdf"), QStringLiteral("visor-cambia.desktop"),
            QStringLiteral("#!/bin/sh\nsleep 0.05\necho cambiado >> \"$1\"\n"));
    asociar(QStringLiteral("text/plain"), QStringLiteral("visor-lee.desktop"),
            QStringLiteral("#!/bin/sh\ncat \"$1\" > /dev/null\n"));
    asociar(QStringLiteral("text/html"), QStringLiteral("visor-espera.desktop"),
            QStringLiteral("#!/bin/sh\nwhile [ ! -f '%1' ]; do sleep 0.05; done\n")
                .arg(escritorio_.filePath(QStringLiteral("cerrar"))));
    // Makes each of the three entries the default for its type.
    EscribirFichero(escritorio_.filePath(QStringLiteral("config/mimeapps.list")),
                    "[Default Applications]\napplication/pdf=visor-cambia.desktop\n"
                    "text/plain=visor-lee.desktop\ntext/html=visor-espera.desktop\n");
    // Built only after the variables and files above are in place.
    entorno_ = EntornoActualizado();
}

// Writes an owner-executable script named after the entry, then the entry itself, whose Exec runs
// that script with the file's path (%f) for the given type.
void TestVisorDocumentos::asociar(const QString& tipo, const QString& escritorio,
                                  const QString& guion)
{
    const QString programa = escritorio_.filePath(escritorio + QStringLiteral(".sh"));
    EscribirFichero(programa, guion.toUtf8());
    QFile::setPermissions(programa, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    EscribirFichero(escritorio_.filePath(QStringLiteral("datos/applications/") + escritorio),
                    QStringLiteral("[Desktop Entry]\nType=Application\nName=Visor\nExec=%1 %f\n"
                                   "MimeType=%2;\n")
                        .arg(programa, tipo)
                        .toUtf8());
}

// The session values set here match the user, company and origin that documento writes into each
// row.
void TestVisorDocumentos::init()
{
    ReiniciarSesion();
    Sesion().NombreUsuario = QStringLiteral("ana");
    Sesion().ProgramaOrigen = QStringLiteral("O");
    Sesion().IdEmpresaAdministrador = 1;
    presentador_ = std::make_unique<TPresentadorPrueba>();
    // A new module per test, built on the shared environment's three databases.
    modulo_ = std::make_unique<ModuloArchivo>(entorno_->modulo, entorno_->comercial,
                                              entorno_->administracion);
    for (const char* tabla :
         {"DOCUMENTOS", "LINEASTIPODOCUMENTOS", "TIPOSDOCUMENTOS", "HISTORICODOCUMENTOS"})
        Ejecutar(base(), QStringLiteral("DELETE FROM ") + QLatin1String(tabla));
    archivo_ = std::make_unique<QTemporaryDir>();
    QVERIFY(archivo_->isValid());
    CrearLinea(datos(), base(), archivo_->path());
    // Removing the marker makes the HTML viewer of this test wait again.
    QFile::remove(escritorio_.filePath(QStringLiteral("cerrar")));
}

// The module is dropped first; then the presenter must have had no unexpected calls and no
// expected ones left unmet.
void TestVisorDocumentos::cleanup()
{
    modulo_.reset();
    // presentador_ is null when init failed before creating it.
    if (presentador_) {
        QVERIFY(presentador_->inesperadas.isEmpty());
        QCOMPARE(presentador_->Pendientes(), 0);
    }
    presentador_.reset();
}

// Writes the file, then inserts its row at version 1 with the record number equal to the id;
// NOMBRE_FICHERO takes only the file name, even for a name with folders.
QString TestVisorDocumentos::documento(int id, const QString& nombre, const QByteArray& contenido)
{
    const QString ruta = archivo_->filePath(nombre);
    EscribirFichero(ruta, contenido);
    Ejecutar(base(),
             QStringLiteral(
                 "INSERT INTO DOCUMENTOS (IDDOCUMENTOS, ID_LINEATIPODOCUMENTO, NOMBRE_FICHERO, "
                 "TIPO_FICHERO, FECHAALTA, USUARIOALTA, ID_EMPRESAADMINISTRADOR, PROGRAMAORIGEN, "
                 "NUMERO_REGISTRO, VERSION_DOCUMENTO, RUTAFICHERO_SERVIDOR) VALUES (:ID, 10, "
                 ":NOMBRE, 'P', '2024-03-01', 'ana', 1, 'O', :ID, 1, :RUTA)"),
             {id, QFileInfo(nombre).fileName(), id, ruta});
    return ruta;
}

// Each changing view copies the file to ruta.N, where N is the version before the view, records DM
// with that path and number, and raises the version: first .1 and version 2, then .2 and version
// 3.
void TestVisorDocumentos::visorQueCambiaElFichero()
{
    const QString ruta = documento(1, QStringLiteral("factura_1.pdf"));
    AbrirDocumentos(datos(), 1);
    for (int vez = 1; vez <= 2; ++vez) {
        datos().AbrirFichero(1, ruta, QString(), true);
        // AbrirFichero returns only after the viewer ends, so it is no longer waiting.
        QCOMPARE(datos().EsperandoVisor, false);
        datos().RegistrarHistorico(1, 0, TOperacionHistorico::FicheroVisto);
        const QString copia = ruta + QLatin1Char('.') + QString::number(vez);
        // The copy holds the contents after the viewer's change.
        QCOMPARE(LeerFichero(copia), LeerFichero(ruta));
        const auto filas = historia();
        QCOMPARE(filas.size(), vez);
        QCOMPARE(filas.last()[1].toString(), QStringLiteral("DM"));
        QCOMPARE(filas.last()[2].toString(), copia);
        QCOMPARE(filas.last()[3].toInt(), vez);
        // The current file becomes the copy just made.
        QCOMPARE(datos().RutaFicheroActual, copia);
        QCOMPARE(version(1), vez + 1);
        QCOMPARE(datos().tDocumentos->fieldByName(QStringLiteral("VERSION_DOCUMENTO")).asInteger(),
                 vez + 1);
    }
    // The dataset is left browsing, not in edit.
    QCOMPARE(datos().tDocumentos->state(), db::DataSetState::Browse);
}

void TestVisorDocumentos::visorQueNoLoCambia_data()
{
    QTest::addColumn<bool>("barrasInvertidas");
    // The path can be stored with backslashes; the history must still record the native form.
    QTest::newRow("native path") << false;
    QTest::newRow("stored with backslashes") << true;
}

void TestVisorDocumentos::visorQueNoLoCambia()
{
    QFETCH(bool, barrasInvertidas);
    const QString ruta = documento(1, QStringLiteral("nota_1.txt"));
    AbrirDocumentos(datos(), 1);
    QString guardada = ruta;
    if (barrasInvertidas)
        guardada.replace(QLatin1Char('/'), QLatin1Char('\\'));
    datos().AbrirFichero(1, guardada, QString(), true);
    datos().RegistrarHistorico(1, 0, TOperacionHistorico::FicheroVisto);
    const auto filas = historia();
    QCOMPARE(filas.size(), 1);
    // Unchanged file: DC with the file's own path, no copy, same version, same contents.
    QCOMPARE(filas[0][1].toString(), QStringLiteral("DC"));
    QCOMPARE(filas[0][2].toString(), ruta);
    QVERIFY(!QFileInfo::exists(ruta + QStringLiteral(".1")));
    QCOMPARE(version(1), 1);
    QCOMPARE(LeerFichero(ruta), QByteArray("original"));
}

// A file at the version's name is another one: it stays as it is, and the
// copy takes the next free version, which the row and the record follow.
void TestVisorDocumentos::copiaDeVersionAjenaSeRespeta()
{
    const QString ruta = documento(1, QStringLiteral("factura_1.pdf"));
    EscribirFichero(ruta + QStringLiteral(".1"), "de otro");
    AbrirDocumentos(datos(), 1);
    datos().AbrirFichero(1, ruta, QString(), true);
    datos().RegistrarHistorico(1, 0, TOperacionHistorico::FicheroVisto);
    QCOMPARE(LeerFichero(ruta + QStringLiteral(".1")), QByteArray("de otro"));
    QCOMPARE(LeerFichero(ruta + QStringLiteral(".2")), LeerFichero(ruta));
    const auto filas = historia();
    QCOMPARE(filas.size(), 1);
    QCOMPARE(filas[0][1].toString(), QStringLiteral("DM"));
    QCOMPARE(filas[0][2].toString(), ruta + QStringLiteral(".2"));
    QCOMPARE(filas[0][3].toInt(), 2);
    QCOMPARE(version(1), 3);
    // Exactly the original, the other file and the new copy; nothing else is left behind.
    QCOMPARE(enCarpeta(archivo_->path()),
             (QStringList{QStringLiteral("factura_1.pdf"), QStringLiteral("factura_1.pdf.1"),
                          QStringLiteral("factura_1.pdf.2")}));
}

void TestVisorDocumentos::rutaDeVersionQueNoCabe_data()
{
    QTest::addColumn<int>("largo"); // of the archive path
    QTest::addColumn<bool>("cabe");
    // The version path is the document's path plus ".1": 198 + 2 = 200 fits, 199 + 2 = 201 does
    // not.
    QTest::newRow("198: the version path fills the column") << 198 << true;
    QTest::newRow("199") << 199 << false;
    QTest::newRow("200") << 200 << false;
}

// The history keeps 200 characters of the version's path: one that will not
// fit is refused before anything is copied, the user told, nothing written.
void TestVisorDocumentos::rutaDeVersionQueNoCabe()
{
    QFETCH(int, largo);
    QFETCH(bool, cabe);
    const QString nombre = QStringLiteral("factura_1.pdf");
    // largo = archive path + "/" + folder + "/" + name; for an archive path of 20 and the
    // 13-character name, 198 gives a folder of 163 characters.
    const int carpeta = largo - archivo_->path().size() - 2 - nombre.size();
    // Guards against an archive path too long or too short for the requested length.
    QVERIFY(carpeta > 0 && carpeta < 200);
    const QString ruta = documento(1, QString(carpeta, QLatin1Char('c')) + '/' + nombre);
    QCOMPARE(ruta.size(), largo);
    AbrirDocumentos(datos(), 1);
    datos().AbrirFichero(1, ruta, QString(), true);
    // The version path fits: recorded as usual.
    if (cabe) {
        datos().RegistrarHistorico(1, 0, TOperacionHistorico::FicheroVisto);
        QCOMPARE(historia().size(), 1);
        QCOMPARE(historia()[0][2].toString(), ruta + QStringLiteral(".1"));
        QCOMPARE(version(1), 2);
        return;
    }
    try {
        datos().RegistrarHistorico(1, 0, TOperacionHistorico::FicheroVisto);
        QFAIL("a version path too long for the history must be refused");
    } catch (const ELegajario& e) {
        // The refusal is an ELegajario naming the version path.
        QVERIFY2(e.Mensaje().contains(ruta + QStringLiteral(".1")), qPrintable(e.Mensaje()));
    }
    // Only the original remains in its folder: no copy was started.
    QCOMPARE(enCarpeta(QFileInfo(ruta).absolutePath()), QStringList{nombre});
    QVERIFY(historia().isEmpty());
    QCOMPARE(version(1), 1);
}

// A kill while the version copy is written leaves no copy at its name, no row
// and the version where it was; the next copy into the folder removes what
// the killed one left.
void TestVisorDocumentos::copiaDeVersionMatada()
{
    // A 100000-byte file for the helper to copy.
    const QString ruta = documento(1, QStringLiteral("factura_1.pdf"), QByteArray(100000, 'v'));
    const QString marca = escritorio_.filePath(QStringLiteral("copiando"));
    QFile::remove(marca);
    modulo_.reset(); // the helper attaches to the module database
    QProcess ayudante;
    ayudante.setProcessChannelMode(QProcess::ForwardedChannels);
    // The helper gets the three databases, the archive folder, the file, the marker path and
    // version 1.
    ayudante.start(QStringLiteral(AYUDANTE_ARCHIVO),
                   {QStringLiteral("version"), entorno_->modulo, entorno_->comercial,
                    entorno_->administracion, archivo_->path(), ruta, marca, QStringLiteral("1")});
    QVERIFY(ayudante.waitForStarted());
    // Waits up to 120 seconds for the marker or for the helper to exit; the next line fails if it
    // exited without making the marker.
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(marca) || ayudante.state() == QProcess::NotRunning,
                             120000);
    QVERIFY(QFileInfo::exists(marca));
    ayudante.kill();
    QVERIFY(ayudante.waitForFinished());
    // Rebuilt after the helper is gone, for the checks and the next view.
    modulo_ = std::make_unique<ModuloArchivo>(entorno_->modulo, entorno_->comercial,
                                              entorno_->administracion);

    // Two entries: the original and the killed copy's temporary file, which sorts first by name.
    const QStringList quedan = enCarpeta(archivo_->path());
    QCOMPARE(quedan.size(), 2);
    QCOMPARE(quedan[1], QStringLiteral("factura_1.pdf"));
    QVERIFY(quedan[0].startsWith(TCustomCopyFile::PrefijoTemporal));
    QVERIFY(historia().isEmpty());
    QCOMPARE(version(1), 1);

    // The next view copies into the same folder: afterwards only the original and its .1 copy
    // remain.
    AbrirDocumentos(datos(), 1);
    datos().AbrirFichero(1, ruta, QString(), true);
    datos().RegistrarHistorico(1, 0, TOperacionHistorico::FicheroVisto);
    QCOMPARE(enCarpeta(archivo_->path()),
             (QStringList{QStringLiteral("factura_1.pdf"), QStringLiteral("factura_1.pdf.1")}));
    QCOMPARE(historia().size(), 1);
    QCOMPARE(version(1), 2);
}

// While the viewer is open the event loop runs: a second view is refused, its
// history call writes nothing, and the browser moving to another document
// does not move the first view's row or version.
void TestVisorDocumentos::segundaVisionMientrasSeEspera()
{
    const QString ruta = documento(1, QStringLiteral("pagina_1.html"));
    const QString otra = documento(2, QStringLiteral("otra_1.txt"));
    AbrirDocumentos(datos(), 1);
    bool esperando = false;
    // Runs from the event loop that AbrirFichero spins while the HTML viewer waits, so it sees the
    // wait and tries a second view during it.
    QTimer::singleShot(0, this, [&] {
        esperando = datos().EsperandoVisor;
        datos().AbrirFichero(2, otra, QString(), true);
        datos().RegistrarHistorico(2, 0, TOperacionHistorico::FicheroVisto);
        AbrirDocumentos(datos(), 2);
        // Creating the marker lets the first viewer end, so AbrirFichero below returns.
        EscribirFichero(escritorio_.filePath(QStringLiteral("cerrar")), "");
    });
    datos().AbrirFichero(1, ruta, QString(), true);
    // The timer ran during the wait.
    QCOMPARE(esperando, true);
    QCOMPARE(datos().EsperandoVisor, false);
    const auto avisos = presentador_->De(Tipo::Aviso);
    QCOMPARE(avisos.size(), 1);
    // The refusal notice ends with the path of the document being waited for.
    QCOMPARE(avisos[0].aviso.Texto,
             QStringLiteral("\t\n\t\nAntes de visualizar otro documento debe cerrar el "
                            "Documento: \t\n") +
                 ruta);
    // Neither the waited view nor the refused one is recorded yet.
    QVERIFY(historia().isEmpty());

    // The browser records on its current document, which is now another one.
    datos().RegistrarHistorico(2, 0, TOperacionHistorico::FicheroVisto);
    const auto filas = historia();
    QCOMPARE(filas.size(), 1);
    // The row goes to document 1, the one viewed, though the call passed 2; the HTML file was not
    // changed, so DC and no new version.
    QCOMPARE(filas[0][0].toInt(), 1);
    QCOMPARE(filas[0][1].toString(), QStringLiteral("DC"));
    QCOMPARE(filas[0][2].toString(), ruta);
    QCOMPARE(version(1), 1);
    QCOMPARE(version(2), 1);
}

// The row and the version go to the document the viewer was opened for, not
// to the one tDocumentos happens to hold.
void TestVisorDocumentos::vistaDelDocumentoDado()
{
    const QString ruta = documento(1, QStringLiteral("factura_1.pdf"));
    documento(2, QStringLiteral("otra_1.pdf"));
    // The dataset is positioned on document 2 while document 1 is viewed.
    AbrirDocumentos(datos(), 2);
    datos().AbrirFichero(1, ruta, QString(), true);
    datos().RegistrarHistorico(1, 0, TOperacionHistorico::FicheroVisto);
    const auto filas = historia();
    QCOMPARE(filas.size(), 1);
    QCOMPARE(filas[0][0].toInt(), 1);
    QCOMPARE(filas[0][1].toString(), QStringLiteral("DM"));
    QCOMPARE(filas[0][2].toString(), ruta + QStringLiteral(".1"));
    QCOMPARE(version(1), 2);
    QCOMPARE(version(2), 1);
}

// A missing file says which one; nothing is started or waited for.
void TestVisorDocumentos::ficheroInexistenteNoAbreNada()
{
    AbrirDocumentos(datos());
    // Set beforehand to prove a failed open leaves the current path as it was.
    datos().RutaFicheroActual = QStringLiteral("/antes");
    const QString ruta = archivo_->filePath(QStringLiteral("no-existe.pdf"));
    try {
        datos().AbrirFichero(1, ruta, QString(), true);
        QFAIL("a missing file must be reported");
    } catch (const ELegajario& e) {
        // The message contains the missing path.
        QVERIFY2(e.Mensaje().contains(ruta), qPrintable(e.Mensaje()));
    }
    QCOMPARE(datos().EsperandoVisor, false);
    QCOMPARE(datos().RutaFicheroActual, QStringLiteral("/antes"));
    // The failure is reported only by the exception, with no presenter call.
    QVERIFY(presentador_->llamadas.isEmpty());
}

// A type that no application of the desktop opens: the notice says so, the
// viewing ends there, and the history records no viewing that never was.
void TestVisorDocumentos::sinAplicacionNoQuedaEnElHistorico()
{
    // A .bin file with binary content, a type none of the three entries is set for.
    const QString ruta =
        documento(1, QStringLiteral("datos_1.bin"), QByteArray("\x00\x01\x02\xff\xfe", 5));
    AbrirDocumentos(datos(), 1);
    bool terminada = false;
    // Either call may throw EAbort; once thrown, the history call does not run.
    try {
        // What the browser and the account view do.
        datos().AbrirFichero(1, ruta, QString(), true);
        datos().RegistrarHistorico(1, 0, TOperacionHistorico::FicheroVisto);
    } catch (const EAbort&) {
        terminada = true;
    }
    QVERIFY(terminada);
    // One notice tells the user no application opens it.
    QCOMPARE(presentador_->De(TPresentadorPrueba::Tipo::Aviso).size(), 1);
    QCOMPARE(historia(), QList<QVariantList>());
    QCOMPARE(datos().EsperandoVisor, false);
    QCOMPARE(version(1), 1);
}

// A QApplication is needed for the widgets and the event loop the viewer wait uses; the test
// object is made after it.
int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    TestVisorDocumentos prueba;
    return QTest::qExec(&prueba, argc, argv);
}

#include "tst_visor_documentos.moc"
