// The browser once "Ver Documento" is over: the list's row, the record and the
// panel show the document as stored, with the version another clerk or the
// view itself raised, and the list still stands on the document viewed.

#include <ArchivoPrueba.h>
#include <PresentadorPrueba.h>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <documents/MantenimientoDocumentos.h>
#include <kvIBQuery.h>
#include <memory>

using namespace prueba;

namespace {

// Id of the document the test views: the second of the three rows init inserts, and the one
// almacenado reads, the list is moved to and the other clerk's UPDATE changes.
constexpr int kVisto = 2;

} // namespace

class TestVistaNavegador : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase() { entorno_.reset(); }

    void listaTrasLaVista_data();
    void listaTrasLaVista();

private:
    db::Database& base() { return modulo_->sesion.BaseDatos; }
    TDatos& datos() { return modulo_->datos; }
    QString marca(const char* nombre) const { return escritorio_.filePath(QLatin1String(nombre)); }
    // Reads one column of the viewed document straight from the database, apart from the list's
    // own rows, so the test can compare what the list shows with what is stored; the column name
    // goes into the SQL text, so only literal column names belong here.
    QVariant almacenado(const char* columna)
    {
        return Valor(base(),
                     QStringLiteral("SELECT %1 FROM DOCUMENTOS WHERE IDDOCUMENTOS = :ID")
                         .arg(QLatin1String(columna)),
                     {kVisto});
    }

    // Holds the XDG folders, the viewer script and the "cerrar" and "cambiar" marker files; it
    // must live for the whole case because the environment variables point into it.
    QTemporaryDir escritorio_;
    std::unique_ptr<EntornoArchivo> entorno_;
    std::unique_ptr<TPresentadorPrueba> presentador_;
    std::unique_ptr<ModuloArchivo> modulo_;
    // Made anew by each init, so each test's rows point at fresh PDF files.
    std::unique_ptr<QTemporaryDir> archivo_;
};

// A desktop of our own, set before GIO reads it: PDF files open in a viewer
// that stays open until the test creates "cerrar", and changes the file when
// "cambiar" is there too.
void TestVistaNavegador::initTestCase()
{
    PrepararProceso();
    SALTAR_SIN_SERVIDOR();
    QVERIFY(escritorio_.isValid());
    // The data, config and data-dirs variables point the desktop lookup into escritorio_, so only
    // the system folder and the visor entry written below are searched.
    qputenv("XDG_DATA_HOME", QFile::encodeName(escritorio_.filePath(QStringLiteral("datos"))));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(escritorio_.filePath(QStringLiteral("config"))));
    qputenv("XDG_DATA_DIRS", "/usr/share");
    QDir().mkpath(escritorio_.filePath(QStringLiteral("datos/applications")));
    QDir().mkpath(escritorio_.filePath(QStringLiteral("config")));
    const QString programa = escritorio_.filePath(QStringLiteral("visor.sh"));
    // The script polls every 0.05 s until "cerrar" exists, so the view cannot end before the test
    // allows it; if "cambiar" exists too, it appends a line to the file passed as $1, changing it
    // after the wait.
    EscribirFichero(programa,
                    QStringLiteral("#!/bin/sh\nwhile [ ! -f '%1' ]; do sleep 0.05; done\n"
                                   "if [ -f '%2' ]; then sleep 0.05; echo cambiado >> \"$1\"; fi\n")
                        .arg(marca("cerrar"), marca("cambiar"))
                        .toUtf8());
    // Owner read, write and execute: without the execute bit the desktop entry could not start the
    // script.
    QFile::setPermissions(programa, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // Exec with %f hands the document's path to the script as $1.
    EscribirFichero(escritorio_.filePath(QStringLiteral("datos/applications/visor.desktop")),
                    QStringLiteral("[Desktop Entry]\nType=Application\nName=Visor\nExec=%1 %f\n"
                                   "MimeType=application/pdf;\n")
                        .arg(programa)
                        .toUtf8());
    EscribirFichero(escritorio_.filePath(QStringLiteral("config/mimeapps.list")),
                    "[Default Applications]\napplication/pdf=visor.desktop\n");
    entorno_ = EntornoActualizado();
}

// Three documents in VENTAS / FACTURAS / 2024, each with its file.
void TestVistaNavegador::init()
{
    // User "ana", program "O" and company 1 match the USUARIOALTA, PROGRAMAORIGEN and
    // ID_EMPRESAADMINISTRADOR of the rows inserted below.
    ReiniciarSesion();
    Sesion().NombreUsuario = QStringLiteral("ana");
    Sesion().ProgramaOrigen = QStringLiteral("O");
    Sesion().IdEmpresaAdministrador = 1;
    presentador_ = std::make_unique<TPresentadorPrueba>();
    modulo_ = std::make_unique<ModuloArchivo>(entorno_->modulo, entorno_->comercial,
                                              entorno_->administracion);
    // Each test starts from empty document tables, so ids 1 to 3 are free for the inserts.
    for (const char* tabla : {"DOCUMENTOSASOCIADOS", "HISTORICODOCUMENTOS", "DOCUMENTOS",
                              "LINEASTIPODOCUMENTOS", "TIPOSDOCUMENTOS"})
        Ejecutar(base(), QStringLiteral("DELETE FROM ") + QLatin1String(tabla));
    archivo_ = std::make_unique<QTemporaryDir>();
    QVERIFY(archivo_->isValid());
    CrearLinea(datos(), base(), archivo_->path());
    for (int id = 1; id <= 3; ++id) {
        const QString ruta = archivo_->filePath(QStringLiteral("factura%1_1.pdf").arg(id));
        EscribirFichero(ruta, "%PDF-1.4 factura");
        Ejecutar(base(),
                 QStringLiteral("INSERT INTO DOCUMENTOS (IDDOCUMENTOS, ID_LINEATIPODOCUMENTO, "
                                "NOMBRE_FICHERO, TIPO_FICHERO, FECHAALTA, USUARIOALTA, "
                                "ID_EMPRESAADMINISTRADOR, PROGRAMAORIGEN, NUMERO_REGISTRO, "
                                "VERSION_DOCUMENTO, RUTAFICHERO_SERVIDOR) VALUES (:ID, 10, "
                                ":NOMBRE, 'P', '2024-03-01', 'ana', 1, 'O', :ID, 1, :RUTA)"),
                 {id, QFileInfo(ruta).fileName(), ruta});
    }
    // Committed so that both the form and the second connection in listaTrasLaVista see the three
    // rows.
    base().transaction().commit();
    // A marker left by the previous test would let this test's viewer end at once.
    QFile::remove(marca("cerrar"));
    QFile::remove(marca("cambiar"));
}

void TestVistaNavegador::cleanup()
{
    // Released in the reverse order of creation in init.
    modulo_.reset();
    presentador_.reset();
}

void TestVistaNavegador::listaTrasLaVista_data()
{
    QTest::addColumn<bool>("otroSube");      // another clerk raises the version meanwhile
    QTest::addColumn<bool>("cambiaFichero"); // the viewer changes the file
    QTest::addColumn<int>("version");
    // The other clerk's UPDATE sets 7, and the file is unchanged, so 7 must survive the view.
    QTest::newRow("another clerk raised the version") << true << false << 7;
    // Only the viewer's change to the file, which raises version 1 to 2.
    QTest::newRow("the view changed the file") << false << true << 2;
}

void TestVistaNavegador::listaTrasLaVista()
{
    QFETCH(bool, otroSube);
    QFETCH(bool, cambiaFichero);
    QFETCH(int, version);
    TFormMantenimientoDocumentos ventana;
    ventana.InicializarFormulario();
    int nodo = -1;
    // Looks for the tree node "  2024;10"; clicking it fills the list with that node's documents.
    for (qsizetype i = 0; i < ventana.Arbol().size(); ++i)
        if (ventana.Arbol()[i].texto == QLatin1String("  2024;10"))
            nodo = int(i);
    QVERIFY(nodo >= 0);
    ventana.HTMLTreeListBalanceClick(nodo);
    TkvIBQuery& lista = *datos().qDocumentos;
    // Moves the list onto kVisto, and the next line keeps its row number, to check that the view
    // leaves the list on the same row.
    QVERIFY(lista.locate(QStringLiteral("IDDOCUMENTOS"), kVisto));
    const int fila = lista.recNo();
    QVERIFY(fila > 0);
    // Before the view the panel shows the version the row was inserted with.
    QCOMPARE(ventana.TextoVista(QStringLiteral("VERSION_DOCUMENTO")), QStringLiteral("1"));

    // While the viewer is open: the other clerk's change, then the viewer ends.
    db::Database otro;
    // A second connection plays the other clerk, with a commit apart from the form's.
    ConectarBase(otro, entorno_->modulo);
    const QDateTime sello(QDate(2026, 3, 2), QTime(9, 30));
    // The timer must fire while BitBtnVerDocumentoClick waits for the viewer; the view call has to
    // keep the event loop running, or "cerrar" is never written and the script never ends.
    QTimer::singleShot(300, this, [&] {
        // The clerk's change is committed before "cerrar" exists, so the row has changed before
        // the viewer returns.
        if (otroSube) {
            Ejecutar(otro,
                     QStringLiteral("UPDATE DOCUMENTOS SET VERSION_DOCUMENTO = 7, "
                                    "FECHAMODIFICACION = :F, USUARIOMODIFICACION = 'luis' WHERE "
                                    "IDDOCUMENTOS = :ID"),
                     {sello, kVisto});
            otro.transaction().commit();
        }
        // "cambiar" is written before "cerrar", so the script finds it as soon as its loop ends.
        if (cambiaFichero)
            EscribirFichero(marca("cambiar"), "");
        EscribirFichero(marca("cerrar"), "");
    });
    ventana.BitBtnVerDocumentoClick();
    // The stored version is the expected one from the data row, whatever the list shows.
    QCOMPARE(almacenado("VERSION_DOCUMENTO").toInt(), version);

    // The list stands where it stood and shows the row as stored.
    QCOMPARE(lista.recNo(), fila);
    // Still the viewed document, re-read with the stored version and modification time.
    QCOMPARE(lista.fieldByName(QStringLiteral("IDDOCUMENTOS")).asInteger(), kVisto);
    QCOMPARE(lista.fieldByName(QStringLiteral("VERSION_DOCUMENTO")).asInteger(), version);
    QCOMPARE(lista.fieldByName(QStringLiteral("FECHAMODIFICACION")).value(),
             almacenado("FECHAMODIFICACION"));
    QCOMPARE(ventana.TextoVista(QStringLiteral("VERSION_DOCUMENTO")), QString::number(version));
    // The table behind the record must agree with the list and the panel.
    QCOMPARE(datos().tDocumentos->fieldByName(QStringLiteral("VERSION_DOCUMENTO")).asInteger(),
             version);
    // Only the first data row has a modifying user to show.
    if (otroSube)
        QCOMPARE(ventana.TextoVista(QStringLiteral("USUARIOMODIFICACION")), QStringLiteral("luis"));
}

QTEST_MAIN(TestVistaNavegador)
#include "tst_vista_navegador.moc"
