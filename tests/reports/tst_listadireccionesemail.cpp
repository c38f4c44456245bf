// The hand-off file between the print dialog, the preview and the e-mail
// program: what each output writes, what stays from other programs, and where
// the attachment goes.

#include <ListaDireccionesEMail.h>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <files/Errors.h>
#include <files/IniFile.h>

class TestListaDireccionesEMail : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    // Destroying the temporary folder removes it with the ini file inside, so no case sees
    // another's file; the environment variables keep pointing at it until the next init sets them
    // again.
    void cleanup() { carpeta_.reset(); }

    void extensionPorIndice_data();
    void extensionPorIndice();
    void salidaCorreoComoSeEspera();
    void destinatariosAnterioresNoQuedan();
    void pantallaNoDejaClavesQueGuien_data();
    void pantallaNoDejaClavesQueGuien();
    void sinFicheroTodoPermitido();
    void permisosSeLeenCadaVez();
    void adjuntoEnCarpetaPropia();
    void nombreDeListadoQueSaleDeLaCarpeta_data();
    void nombreDeListadoQueSaleDeLaCarpeta();

private:
    // Every case reads and writes the hand-off file at this path inside the temporary folder,
    // which init names as LEGAJARIO_HOME.
    QString ini() const { return carpeta_->filePath(QStringLiteral("ListaDireccionesEMail.ini")); }
    // A file that does not exist, or cannot be opened, reads as an empty array, so comparing
    // against expected bytes fails instead of throwing.
    QByteArray leer() const
    {
        QFile f(ini());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // WriteOnly truncates, so the file holds exactly the given bytes afterwards; the QFile closes
    // and flushes when it leaves scope, before the code under test opens the file.
    void escribir(const QByteArray& texto)
    {
        QFile f(ini());
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(texto);
    }

    // Held by pointer so that each case gets a brand new folder in init and loses it in cleanup.
    std::unique_ptr<QTemporaryDir> carpeta_;
};

void TestListaDireccionesEMail::init()
{
    // Each case gets its own empty folder. LEGAJARIO_HOME points at it, and XDG_CACHE_HOME points
    // at its "cache" subfolder, so the attachment path checked in adjuntoEnCarpetaPropia lands
    // under this folder too.
    carpeta_ = std::make_unique<QTemporaryDir>();
    QVERIFY(carpeta_->isValid());
    qputenv("LEGAJARIO_HOME", QFile::encodeName(carpeta_->path()));
    qputenv("XDG_CACHE_HOME", QFile::encodeName(carpeta_->filePath(QStringLiteral("cache"))));
}

// One row per filter index, 0 to 10, with its extension in that order. The two rows outside that
// range, -1 and 11, both expect the ".pdf" fallback.
void TestListaDireccionesEMail::extensionPorIndice_data()
{
    QTest::addColumn<int>("indice");
    QTest::addColumn<QString>("extension");
    const char* const esperadas[] = {".QRP", ".htm", ".pdf", ".rtf", ".xls", ".txt",
                                     ".gif", ".jpg", ".bmp", ".emf", ".wmf"};
    // The bound 11 is the length of esperadas, so each entry yields exactly one row.
    for (int i = 0; i < 11; ++i)
        QTest::addRow("%d", i) << i << QString::fromLatin1(esperadas[i]);
    QTest::newRow("negativo") << -1 << QStringLiteral(".pdf");
    QTest::newRow("pasado") << 11 << QStringLiteral(".pdf");
}

void TestListaDireccionesEMail::extensionPorIndice()
{
    QFETCH(int, indice);
    QFETCH(QString, extension);
    QCOMPARE(ExtensionFiltroQR(indice), extension);
}

// The whole file of a first e-mail hand-off with two recipients.
void TestListaDireccionesEMail::salidaCorreoComoSeEspera()
{
    // Each recipient is given as address, display name and origin, and the file writes them under
    // three parallel sections with the same index.
    PrepararSalidaCorreo(
        QStringLiteral("/home/u/.cache/legajario/correo/Facturas.rtf"),
        QStringLiteral("Listado de facturas"),
        {{QStringLiteral("ana@example.com"), QStringLiteral("Ana Pérez"), QStringLiteral("CL")},
         {QStringLiteral("luis@example.com"), QStringLiteral("Luis"), QStringLiteral("PV")}});
    // Byte-exact expectation: CRLF line endings, the sections in this order, keys numbered from 0
    // in list order, and the é of the name written as the single Latin-1 byte \xe9 rather than two
    // UTF-8 bytes. The Configuracion section clears RutaAdjunto and sets Legajario=0.
    const QByteArray esperado = QByteArray("[Direcciones]\r\n"
                                           "DireccionEMail0=ana@example.com\r\n"
                                           "DireccionEMail1=luis@example.com\r\n"
                                           "[Nombres]\r\n"
                                           "Nombre0=Ana P\xe9rez\r\n"
                                           "Nombre1=Luis\r\n"
                                           "[Origenes]\r\n"
                                           "Origen0=CL\r\n"
                                           "Origen1=PV\r\n"
                                           "[Configuracion]\r\n"
                                           "NombreArchivo=/home/u/.cache/legajario/correo/"
                                           "Facturas.rtf\r\n"
                                           "Legajario=0\r\n"
                                           "IndiceFiltroQRDefecto=3\r\n"
                                           "RutaAdjunto=\r\n"
                                           "AsuntoEMail=Listado de facturas\r\n");
    QCOMPARE(leer(), esperado);
    // Reading back must decode the Latin-1 name to the same QString that went in, so the write and
    // the read form a round trip.
    const QList<TDestinatarioCorreo> leidos = LeerDestinatariosCorreo();
    QCOMPARE(leidos.size(), 2);
    QCOMPARE(leidos[0].Nombre, QStringLiteral("Ana Pérez"));
    QCOMPARE(leidos[1].Origen, QStringLiteral("PV"));
    QCOMPARE(LeerAsuntoCorreo(), QStringLiteral("Listado de facturas"));
}

// Three recipients of an earlier hand-off, then one: only the new one is
// left, and what the suite's other programs wrote stays.
void TestListaDireccionesEMail::destinatariosAnterioresNoQuedan()
{
    // A file as left by an earlier three-recipient hand-off, plus permission keys, an unrelated
    // key and a whole foreign section, all of which must survive the rewrite.
    escribir("[Configuracion]\r\nPuedeImprimir=0\r\nPuedeGuardar=1\r\nMostrarImprimir=0\r\n"
             "OtraClave=valor\r\n[Direcciones]\r\nDireccionEMail0=a@x\r\nDireccionEMail1=b@x\r\n"
             "DireccionEMail2=c@x\r\n[Nombres]\r\nNombre0=A\r\nNombre1=B\r\nNombre2=C\r\n"
             "[Origenes]\r\nOrigen0=1\r\nOrigen1=2\r\nOrigen2=3\r\n[Otra]\r\nClave=1\r\n");
    PrepararSalidaCorreo(QStringLiteral("/tmp/x.rtf"), QString(),
                         {{QStringLiteral("z@x"), QStringLiteral("Z"), QStringLiteral("9")}});
    const files::IniFile f(ini());
    // Only index 0 is left, which means the stale keys 1 and 2 are removed, not merely
    // overwritten.
    QCOMPARE(f.readSection(QStringLiteral("Direcciones")), QStringList{"DireccionEMail0"});
    QCOMPARE(f.readSection(QStringLiteral("Nombres")), QStringList{"Nombre0"});
    QCOMPARE(f.readSection(QStringLiteral("Origenes")), QStringList{"Origen0"});
    QCOMPARE(f.readString("Direcciones", "DireccionEMail0"), QStringLiteral("z@x"));
    // The permission keys belong to other programs; preparing a mail hand-off must leave them as
    // they were.
    QCOMPARE(f.readString("Configuracion", "PuedeImprimir"), QStringLiteral("0"));
    QCOMPARE(f.readString("Configuracion", "MostrarImprimir"), QStringLiteral("0"));
    QCOMPARE(f.readString("Configuracion", "OtraClave"), QStringLiteral("valor"));
    QCOMPARE(f.readString("Otra", "Clave"), QStringLiteral("1"));
    QCOMPARE(LeerDestinatariosCorreo().size(), 1);

    // No recipients at all: no key under the three sections.
    PrepararSalidaCorreo(QStringLiteral("/tmp/x.rtf"), QString(), {});
    // A new reader is needed here, because f loaded the file before the second write.
    const files::IniFile g(ini());
    for (const char* seccion : {"Direcciones", "Nombres", "Origenes"})
        QVERIFY(g.readSection(QLatin1String(seccion)).isEmpty());
}

// Three starting states for the preview: a silent-export request from another program, an earlier
// mail hand-off, and no file at all.
void TestListaDireccionesEMail::pantallaNoDejaClavesQueGuien_data()
{
    QTest::addColumn<QByteArray>("anterior");
    QTest::newRow("otro programa: exportar en silencio")
        << QByteArray("[Configuracion]\r\nNombreArchivo=/home/u/importante.pdf\r\nLegajario=1\r\n"
                      "IndiceFiltroQRDefecto=7\r\nRutaAdjunto=/home/u/viejo.pdf\r\n");
    QTest::newRow("correo anterior")
        << QByteArray("[Configuracion]\r\nNombreArchivo=/tmp/Listado.rtf\r\nLegajario=0\r\n");
    QTest::newRow("sin fichero") << QByteArray();
}

// A screen preview names no file and asks no silent export, whatever was
// there; the permissions are other programs' and stay.
void TestListaDireccionesEMail::pantallaNoDejaClavesQueGuien()
{
    QFETCH(QByteArray, anterior);
    // Each non-empty row ends inside [Configuracion], so the appended PuedeGuardar=0 lands in that
    // section; the empty row writes no file at all.
    if (!anterior.isEmpty())
        escribir(anterior + "PuedeGuardar=0\r\n");
    PrepararSalidaPantalla();
    const TConfiguracionVista vista = LeerConfiguracionVista();
    QVERIFY(vista.NombreArchivo.isEmpty());
    QVERIFY(!vista.Legajario);
    QCOMPARE(vista.IndiceFiltro, IndiceFiltroQRDefecto);
    // PuedeGuardar is expected true only for the no-file row; in the other rows the 0 written
    // beforehand must still be read back after the preview resets its own keys.
    QCOMPARE(vista.Permisos.PuedeGuardar, anterior.isEmpty());
    QVERIFY(files::IniFile(ini()).readString("Configuracion", "RutaAdjunto").isEmpty());
}

void TestListaDireccionesEMail::sinFicheroTodoPermitido()
{
    // With no file, reading gives these defaults, and the read must not create the file.
    const TConfiguracionVista vista = LeerConfiguracionVista();
    QVERIFY(vista.NombreArchivo.isEmpty());
    QVERIFY(vista.Permisos.PuedeImprimir);
    QVERIFY(vista.Permisos.PuedeGuardar);
    QVERIFY(!vista.Legajario);
    QVERIFY(!vista.AjustarPantalla);
    QVERIFY(vista.MostrarImprimir);
    QCOMPARE(vista.IndiceFiltro, 1);
    QVERIFY(!QFile::exists(ini()));
}

// Each call must read the file again: the second write flips both permissions, and a missing
// PuedeGuardar key reads as allowed.
void TestListaDireccionesEMail::permisosSeLeenCadaVez()
{
    escribir("[Configuracion]\r\nPuedeImprimir=0\r\n");
    QVERIFY(!LeerPermisosInforme().PuedeImprimir);
    QVERIFY(LeerPermisosInforme().PuedeGuardar);
    escribir("[Configuracion]\r\nPuedeImprimir=1\r\nPuedeGuardar=0\r\n");
    QVERIFY(LeerPermisosInforme().PuedeImprimir);
    QVERIFY(!LeerPermisosInforme().PuedeGuardar);
}

void TestListaDireccionesEMail::adjuntoEnCarpetaPropia()
{
    // The attachment goes to cache/legajario/correo under XDG_CACHE_HOME, named after the listing
    // with spaces kept and ".rtf" by default.
    const QString ruta = RutaFicheroCorreo(QStringLiteral("Facturas de mayo"));
    QCOMPARE(ruta,
             carpeta_->filePath(QStringLiteral("cache/legajario/correo/Facturas de mayo.rtf")));
    // The call alone has to create the folder.
    const QFileInfo carpeta(QFileInfo(ruta).absolutePath());
    QVERIFY(carpeta.isDir());
    // Only the group and others read bits are masked, and both must be clear, so the folder is not
    // readable by other users.
    QCOMPARE(carpeta.permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther),
             QFileDevice::Permissions());
    // Index 2 gives ".pdf", the same as ExtensionFiltroQR(2).
    QCOMPARE(QFileInfo(RutaFicheroCorreo(QStringLiteral("L"), 2)).fileName(),
             QStringLiteral("L.pdf"));
}

// Each name would leave the mail folder or carry a control character.
void TestListaDireccionesEMail::nombreDeListadoQueSaleDeLaCarpeta_data()
{
    QTest::addColumn<QString>("nombre");
    QTest::newRow("barra") << QStringLiteral("../../.bashrc");
    QTest::newRow("contrabarra") << QStringLiteral("a\\b");
    QTest::newRow("control") << QStringLiteral("a\nb");
}

void TestListaDireccionesEMail::nombreDeListadoQueSaleDeLaCarpeta()
{
    QFETCH(QString, nombre);
    // Every such name must throw files::PathError instead of returning a path.
    QVERIFY_THROWS_EXCEPTION(files::PathError, RutaFicheroCorreo(nombre));
}

// No GUI application is needed, because these cases only touch files and environment variables.
QTEST_GUILESS_MAIN(TestListaDireccionesEMail)
#include "tst_listadireccionesemail.moc"
