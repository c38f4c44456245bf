// The missing-files window: which documents it lists, that it leaves the
// browser's list alone, the line that tells how far a scan got, and that its
// delete removes exactly the ticked records with their associations, a step
// at a time, without touching a file, and only those that are still missing
// and unchanged when they are deleted.

#include <ArchivoPrueba.h>
#include <CeldaRejilla.h>
#include <PresentadorPrueba.h>
#include <QApplication>
#include <QDirIterator>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QScopeGuard>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <data/ModuloDatos.h>
#include <db/Statement.h>
#include <documents/BuscarIncidencias.h>
#include <kvDBGrid.h>
#include <kvRxMemoryData.h>
#include <memory>

using namespace prueba;

namespace {

using Tipo = TPresentadorPrueba::Tipo;

} // namespace

// Qt Test fixture that runs each private slot as one test. The environment is built once in
// initTestCase and shared by every test. The module, presenter and temporary archive are rebuilt
// by init before each test and dropped by cleanup after it, so no window state or file carries
// from one test to the next.
class TestIncidencias : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase() { entorno_.reset(); }

    void listaLasQueFaltanMarcadas();
    void enOrdenDeTipoYNombre();
    void enOrdenConMuchasFilas();
    void noTocaLaListaDelNavegador();
    void raizInaccesibleNoLista();
    void soloUnFicheroEsSuFichero_data();
    void soloUnFicheroEsSuFichero();
    void clicEnLaCasillaLaCambia();
    void laCuentaAvanzaAlRevisar();
    void eliminarSoloLaMarcada_data();
    void eliminarSoloLaMarcada();
    void falloALaMitad_data();
    void falloALaMitad();
    void otroUsuarioEntreMedias_data();
    void otroUsuarioEntreMedias();
    void cambiadaEntreMuchas();

private:
    TDatos& datos() { return modulo_->datos; }
    db::Database& base() { return modulo_->sesion.BaseDatos; }
    QString raiz() const { return archivo_->filePath(QStringLiteral("archivo")); }
    QString ruta(int id) const
    {
        return raiz() + QStringLiteral("/COMPRAS/FACTURAS/f%1.pdf").arg(id);
    }
    void crearTipo(int id, const QString& nombre, const QString& raizTipo, int linea);
    void crearDocumento(int id, int linea, const QString& ficheroServidor,
                        const QString& programa = QStringLiteral("O"));
    void asociar(int id, int asociado);
    // `cuantos` documents of line 11 from id `desde` on, none with its file.
    void crearDocumentos(int desde, int cuantos);
    QList<int> Listadas() const;
    QList<int> Documentos();
    int Asociaciones();
    QStringList Ficheros() const;
    QList<int> Marcas();
    QVariantList FilaDe(int id);
    int Historia();
    // What the other user does between the scan and the delete; a step left
    // uncommitted holds its rows until the other rolls back.
    void ActuarOtro(db::Database& otra, const QString& accion);

    // Shared across the whole run; released only in cleanupTestCase.
    std::unique_ptr<EntornoArchivo> entorno_;
    std::unique_ptr<ModuloArchivo> modulo_;
    std::unique_ptr<TPresentadorPrueba> presentador_;
    std::unique_ptr<QTemporaryDir> archivo_;
};

void TestIncidencias::initTestCase()
{
    PrepararProceso();
    SALTAR_SIN_SERVIDOR();
    // The environment is made once for all tests, after the process is prepared and the server
    // check has run.
    entorno_ = EntornoActualizado();
}

// Three documents of the company and program in COMPRAS/FACTURAS, of which
// only 1002 keeps its file; one of the other program whose file is gone too;
// associations 1001-1002, 1003-1001 and 1002-1003.
void TestIncidencias::init()
{
    // The session is set before the presenter and module are made. Its user ana, company 1 and
    // program O match what crearDocumento stamps on 1001-1003. 1004 is given program R, and no
    // test here ever lists it.
    ReiniciarSesion();
    Sesion().NombreUsuario = QStringLiteral("ana");
    Sesion().IdEmpresaAdministrador = 1;
    Sesion().ProgramaOrigen = QStringLiteral("O");
    presentador_ = std::make_unique<TPresentadorPrueba>();
    // The archive root lives in a fresh temporary folder per test, so a file written in one test
    // never makes a record look present in another.
    archivo_ = std::make_unique<QTemporaryDir>();
    QVERIFY(archivo_->isValid());
    modulo_ = std::make_unique<ModuloArchivo>(entorno_->modulo, entorno_->comercial,
                                              entorno_->administracion);
    // Every test starts from the same rows. Associations go before the documents they name, and
    // lines before their types, so no row is removed while another still points at it.
    for (const char* tabla : {"DOCUMENTOSASOCIADOS", "DOCUMENTOS", "LINEASTIPODOCUMENTOS",
                              "TIPOSDOCUMENTOS", "HISTORICODOCUMENTOS"})
        Ejecutar(base(), QStringLiteral("DELETE FROM ") + QLatin1String(tabla));
    crearTipo(1, QStringLiteral("COMPRAS"), raiz(), 11);
    for (int id : {1001, 1002, 1003})
        crearDocumento(id, 11, ruta(id));
    crearDocumento(1004, 11, ruta(1004), QStringLiteral("R"));
    // Only 1002 gets a file on disk, so a scan should find 1001 and 1003 missing.
    EscribirFichero(ruta(1002), "%PDF-1.4 sigue");
    asociar(1001, 1002);
    asociar(1003, 1001);
    asociar(1002, 1003);
}

void TestIncidencias::cleanup()
{
    // The list is closed while the module that owns it still exists, since modulo_ is destroyed on
    // the next line.
    if (datos().RxIncidencias->isActive())
        datos().RxIncidencias->close();
    modulo_.reset();
    presentador_.reset();
    archivo_.reset();
}

void TestIncidencias::crearTipo(int id, const QString& nombre, const QString& raizTipo, int linea)
{
    // CODIGO is the id padded to four digits. For example, id 1 is stored as "0001".
    Ejecutar(base(),
             QStringLiteral("INSERT INTO TIPOSDOCUMENTOS (IDTIPOSDOCUMENTOS, CODIGO, NOMBRE, "
                            "RUTACARPETACOMPARTIDA) VALUES (:ID, :CODIGO, :NOMBRE, :RUTA)"),
             {id, QStringLiteral("%1").arg(id, 4, 10, QLatin1Char('0')), nombre, raizTipo});
    Ejecutar(base(),
             QStringLiteral("INSERT INTO LINEASTIPODOCUMENTOS (IDLINEASTIPODOCUMENTOS, "
                            "ID_TIPOSDOCUMENTOS, CARPETACONTENEDORA) VALUES (:ID, :TIPO, "
                            ":CONTENEDORA)"),
             {linea, id, QStringLiteral("FACTURAS")});
}

void TestIncidencias::crearDocumento(int id, int linea, const QString& ficheroServidor,
                                     const QString& programa)
{
    // Every record gets the same fixed date, user ana, company 1, file type P and version 1. The
    // name is f<id>.pdf and the title is "Documento <id>", which is what enOrdenDeTipoYNombre
    // reads back for 1005.
    Ejecutar(base(),
             QStringLiteral("INSERT INTO DOCUMENTOS (IDDOCUMENTOS, NUMERO_REGISTRO, "
                            "ID_LINEATIPODOCUMENTO, NOMBRE_FICHERO, TIPO_FICHERO, FECHAALTA, "
                            "USUARIOALTA, ID_EMPRESAADMINISTRADOR, PROGRAMAORIGEN, TITULO_FICHERO, "
                            "VERSION_DOCUMENTO, RUTAFICHERO_SERVIDOR) VALUES (:ID, :NUMERO, "
                            ":LINEA, :NOMBRE, :TIPO, :FECHA, :USUARIO, :EMPRESA, :PROGRAMA, "
                            ":TITULO, :VERSION, :RUTA)"),
             {id, id, linea, QStringLiteral("f%1.pdf").arg(id), QStringLiteral("P"),
              QDateTime(QDate(2024, 5, 1), QTime(10, 0)), QStringLiteral("ana"), 1, programa,
              QStringLiteral("Documento %1").arg(id), 1, ficheroServidor});
}

void TestIncidencias::asociar(int id, int asociado)
{
    // One directed row per call, from id to asociado. Deleting either end is expected to remove
    // it.
    Ejecutar(base(),
             QStringLiteral("INSERT INTO DOCUMENTOSASOCIADOS (ID_DOCUMENTO, "
                            "ID_DOCUMENTOASOCIADO) VALUES (:ID, :ASOCIADO)"),
             {id, asociado});
}

void TestIncidencias::crearDocumentos(int desde, int cuantos)
{
    // A single server-side loop inserts ids desde to desde + cuantos - 1. For example, (5000,
    // 3000) gives 5000..7999. Each record is given a path under the archive but no file is
    // written, so all of them are missing. None of them gets a title.
    db::Statement bloque(base());
    bloque.setParamCheck(false); // the block's own variables carry colons
    bloque.setSql(
        QStringLiteral("EXECUTE BLOCK AS DECLARE I INTEGER = %1; BEGIN WHILE (I < %2) DO BEGIN "
                       "INSERT INTO DOCUMENTOS (IDDOCUMENTOS, NUMERO_REGISTRO, "
                       "ID_LINEATIPODOCUMENTO, NOMBRE_FICHERO, TIPO_FICHERO, FECHAALTA, "
                       "USUARIOALTA, ID_EMPRESAADMINISTRADOR, PROGRAMAORIGEN, VERSION_DOCUMENTO, "
                       "RUTAFICHERO_SERVIDOR) VALUES (:I, :I, 11, 'f' || :I || '.pdf', 'P', "
                       "'NOW', 'ana', 1, 'O', 1, '%3/f' || :I || '.pdf'); I = I + 1; END END")
            .arg(desde)
            .arg(desde + cuantos)
            .arg(raiz() + QStringLiteral("/COMPRAS/FACTURAS")));
    bloque.execute();
    // Commits so that other attachments, such as those opened by ConectarBase, see the new rows,
    // while this attachment keeps its transaction context.
    base().transaction().commitRetaining();
}

// Walks the window's in-memory list from the first row and collects the ids in list order. It
// leaves the cursor at the end.
QList<int> TestIncidencias::Listadas() const
{
    QList<int> ids;
    TkvRxMemoryData& memoria = *modulo_->datos.RxIncidencias;
    for (memoria.first(); !memoria.eof(); memoria.next())
        ids << memoria.fieldByName(QStringLiteral("IDDOCUMENTOS")).asInteger();
    return ids;
}

// Ids stored in DOCUMENTOS, read through the test's own attachment and sorted ascending.
QList<int> TestIncidencias::Documentos()
{
    QList<int> ids;
    for (const QVariantList& fila :
         Filas(base(), QStringLiteral("SELECT IDDOCUMENTOS FROM DOCUMENTOS ORDER BY 1")))
        ids << fila.at(0).toInt();
    return ids;
}

// Counts every association row; init leaves three.
int TestIncidencias::Asociaciones()
{
    return Valor(base(), QStringLiteral("SELECT COUNT(*) FROM DOCUMENTOSASOCIADOS")).toInt();
}

// Every file and folder under the temporary folder, at any depth, sorted. Comparing two snapshots
// shows whether anything on disk was added, removed or renamed.
QStringList TestIncidencias::Ficheros() const
{
    QStringList lista;
    QDirIterator it(archivo_->path(), QDir::AllEntries | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        lista << it.next();
    lista.sort();
    return lista;
}

void TestIncidencias::listaLasQueFaltanMarcadas()
{
    TFormBuscarIncidencias ventana;
    ventana.FormShow();
    // 1002 has its file and 1004 belongs to program R, so the list holds only 1001 and 1003.
    QCOMPARE(Listadas(), (QList<int>{1001, 1003}));
    TkvRxMemoryData& memoria = *datos().RxIncidencias;
    for (memoria.first(); !memoria.eof(); memoria.next()) {
        // Every row arrives already ticked and carries its type's shared root.
        QCOMPARE(memoria.fieldByName(QStringLiteral("Seleccionar")).asInteger(), 1);
        QCOMPARE(memoria.fieldByName(QStringLiteral("RUTACARPETACOMPARTIDA")).asString(), raiz());
    }
    // No warning is shown because the one root exists.
    QVERIFY(presentador_->De(Tipo::Aviso).isEmpty());

    // Each show scans again: a file put back leaves the list.
    EscribirFichero(ruta(1001), "%PDF-1.4 vuelve");
    ventana.FormShow();
    QCOMPARE(Listadas(), (QList<int>{1003}));
}

// The list follows the file type, then the file name, whatever order the
// records were filed in.
void TestIncidencias::enOrdenDeTipoYNombre()
{
    // 1001 becomes type W named a.doc, 1003 stays type P named z.pdf, and the new 1005 is type P
    // named b.pdf. Sorting by type and then name gives 1005 (P, b.pdf), 1003 (P, z.pdf), 1001 (W,
    // a.doc).
    Ejecutar(base(), QStringLiteral("UPDATE DOCUMENTOS SET TIPO_FICHERO = 'W', NOMBRE_FICHERO = "
                                    "'a.doc' WHERE IDDOCUMENTOS = 1001"));
    Ejecutar(base(), QStringLiteral("UPDATE DOCUMENTOS SET NOMBRE_FICHERO = 'z.pdf' WHERE "
                                    "IDDOCUMENTOS = 1003"));
    crearDocumento(1005, 11, ruta(1005));
    Ejecutar(base(), QStringLiteral("UPDATE DOCUMENTOS SET NOMBRE_FICHERO = 'b.pdf' WHERE "
                                    "IDDOCUMENTOS = 1005"));
    TFormBuscarIncidencias ventana;
    ventana.FormShow();
    QList<int> orden;
    TkvRxMemoryData& memoria = *datos().RxIncidencias;
    for (memoria.first(); !memoria.eof(); memoria.next())
        orden << memoria.fieldByName(QStringLiteral("IDDOCUMENTOS")).asInteger();
    QCOMPARE(orden, (QList<int>{1005, 1003, 1001}));
    memoria.first();
    QCOMPARE(memoria.fieldByName(QStringLiteral("NOMBRE_FICHERO")).asString(),
             QStringLiteral("b.pdf"));
    QCOMPARE(memoria.fieldByName(QStringLiteral("TITULO_FICHERO")).asString(),
             QStringLiteral("Documento 1005"));
}

// More rows than the sort takes at a time, of three file types and with
// names against the order of the ids: the list is in the engine's own order.
void TestIncidencias::enOrdenConMuchasFilas()
{
    // 5000 more missing records, ids 5000..9999.
    crearDocumentos(5000, 5000);
    // The type cycles on id mod 3: 0 gives W, 1 gives P, and any other value gives X. The name is
    // f(20000 - id), so names run opposite to ids; for example, 5000 becomes f15000.pdf and 9999
    // becomes f10001.pdf. These names are compared as strings.
    Ejecutar(base(), QStringLiteral("UPDATE DOCUMENTOS SET TIPO_FICHERO = DECODE(MOD(IDDOCUMENTOS, "
                                    "3), 0, 'W', 1, 'P', 'X'), NOMBRE_FICHERO = 'f' || (20000 - "
                                    "IDDOCUMENTOS) || '.pdf' WHERE IDDOCUMENTOS >= 5000"));
    TFormBuscarIncidencias ventana;
    ventana.FormShow();
    const QList<int> listadas = Listadas();
    // Two missing records from init plus the 5000 new ones.
    QCOMPARE(listadas.size(), 2 + 5000);
    const QSet<int> faltan(listadas.cbegin(), listadas.cend());
    QList<int> esperadas;
    // The expected order comes from the database's own ORDER BY, filtered down to the listed ids.
    // Any client-side sort that collates differently would fail this.
    for (const QVariantList& fila :
         Filas(base(), QStringLiteral("SELECT IDDOCUMENTOS FROM DOCUMENTOS ORDER BY "
                                      "TIPO_FICHERO, NOMBRE_FICHERO"))) {
        if (faltan.contains(fila.at(0).toInt()))
            esperadas << fila.at(0).toInt();
    }
    QCOMPARE(listadas, esperadas);
}

void TestIncidencias::noTocaLaListaDelNavegador()
{
    db::Query& lista = *datos().qDocumentos;
    QStringList sql = TDatos::SeleccionDocumentos();
    sql << QStringLiteral("WHERE (LINEASTIPODOCUMENTOS.IDLINEASTIPODOCUMENTOS = 11) AND "
                          "(DOCUMENTOS.IDDOCUMENTOS IS NOT NULL) ORDER BY DOCUMENTOS.IDDOCUMENTOS");
    lista.setSql(sql);
    lista.open();
    lista.next();
    const QStringList sentencia = lista.selectSql();
    TFormBuscarIncidencias ventana;
    ventana.FormShow();
    QCOMPARE(Listadas(), (QList<int>{1001, 1003}));
    QVERIFY(lista.isActive());
    QCOMPARE(lista.selectSql(), sentencia);
    QCOMPARE(lista.fieldByName(QStringLiteral("IDDOCUMENTOS")).asInteger(), 1002);
    lista.close();
}

void TestIncidencias::raizInaccesibleNoLista()
{
    // This folder is never created, so type 2's root does not exist.
    const QString ausente = archivo_->filePath(QStringLiteral("recurso_sin_montar"));
    crearTipo(2, QStringLiteral("VENTAS"), ausente, 21);
    crearDocumento(2001, 21, ausente + QStringLiteral("/FACTURAS/f2001.pdf"));
    TFormBuscarIncidencias ventana;
    ventana.FormShow();
    // 2001's file cannot be reached, but it is not listed as missing, because its root cannot be
    // read at all.
    QCOMPARE(Listadas(), (QList<int>{1001, 1003}));
    // The unreachable root is reported, and exactly one warning names it.
    QCOMPARE(ventana.RaicesInaccesibles(), QStringList{ausente});
    const auto avisos = presentador_->De(Tipo::Aviso);
    QCOMPARE(avisos.size(), 1);
    QVERIFY2(avisos.first().aviso.Texto.contains(ausente), qPrintable(avisos.first().aviso.Texto));
}

void TestIncidencias::soloUnFicheroEsSuFichero_data()
{
    // Four cases. Only a link that leads to an existing regular file counts as the document's
    // file.
    QTest::addColumn<QString>("enSuRuta"); // what stands at 1001's archive path
    QTest::addColumn<bool>("listada");
    QTest::newRow("a folder") << "folder" << true;
    QTest::newRow("a link to a folder") << "link to folder" << true;
    QTest::newRow("a dangling link") << "dangling link" << true;
    QTest::newRow("a link to a file") << "link to file" << false;
}

// A folder left where the file was is not the document's file.
void TestIncidencias::soloUnFicheroEsSuFichero()
{
    QFETCH(QString, enSuRuta);
    QFETCH(bool, listada);
    // A real folder to serve as the target for the "link to folder" case.
    const QString carpeta = archivo_->filePath(QStringLiteral("otra"));
    QVERIFY(QDir().mkpath(carpeta));
    // mkpath turns 1001's path into a folder. In the link cases the parent folder already exists,
    // because init wrote 1002's file there.
    if (enSuRuta == QLatin1String("folder"))
        QVERIFY(QDir().mkpath(ruta(1001)));
    else if (enSuRuta == QLatin1String("link to folder"))
        QVERIFY(QFile::link(carpeta, ruta(1001)));
    else if (enSuRuta == QLatin1String("dangling link"))
        QVERIFY(QFile::link(carpeta + QStringLiteral("/nada.pdf"), ruta(1001)));
    else
        QVERIFY(QFile::link(ruta(1002), ruta(1001)));
    TFormBuscarIncidencias ventana;
    ventana.FormShow();
    QCOMPARE(Listadas(), listada ? (QList<int>{1001, 1003}) : (QList<int>{1003}));
}

void TestIncidencias::clicEnLaCasillaLaCambia()
{
    TFormBuscarIncidencias ventana;
    ventana.resize(900, 500);
    ventana.show();
    // Waits until the window is on screen, so visualRect gives real positions for the clicks.
    QVERIFY(QTest::qWaitForWindowExposed(&ventana));
    QCOMPARE(Listadas(), (QList<int>{1001, 1003}));
    TkvDBGrid& rejilla = *ventana.kvDBGridLista;
    auto marcas = [this] {
        QList<int> valores;
        TkvRxMemoryData& memoria = *datos().RxIncidencias;
        for (memoria.first(); !memoria.eof(); memoria.next())
            valores << memoria.fieldByName(QStringLiteral("Seleccionar")).asInteger();
        return valores;
    };
    // Row 1, column 0 is 1003's tick box. The first click clears it, because both rows start
    // ticked.
    const QPoint casilla = rejilla.visualRect(rejilla.model()->index(1, 0)).center();
    QTest::mouseClick(rejilla.viewport(), Qt::LeftButton, {}, casilla);
    QCOMPARE(marcas(), (QList<int>{1, 0}));
    // Another column of the row leaves the tick alone.
    const QPoint titulo = rejilla.visualRect(rejilla.model()->index(1, 1)).center();
    QTest::mouseClick(rejilla.viewport(), Qt::LeftButton, {}, titulo);
    QCOMPARE(marcas(), (QList<int>{1, 0}));
    QTest::mouseClick(rejilla.viewport(), Qt::LeftButton, {}, casilla);
    QCOMPARE(marcas(), (QList<int>{1, 1}));
    // Each row's box shows that row's tick, whichever row is current.
    const QImage marcada = Celda(rejilla, 0, QStringLiteral("Seleccionar")).imagen;
    QTest::mouseClick(rejilla.viewport(), Qt::LeftButton, {}, casilla);
    QCOMPARE(marcas(), (QList<int>{1, 0}));
    QVERIFY(Celda(rejilla, 0, QStringLiteral("Seleccionar")).imagen == marcada);
    QVERIFY(Celda(rejilla, 1, QStringLiteral("Seleccionar")).imagen != marcada);
}

// A long scan tells how far it got in a line under the grid, which moves
// as the rows go into the list and is gone once the list is shown.
void TestIncidencias::laCuentaAvanzaAlRevisar()
{
    // 3000 more missing records, ids 5000..7999.
    crearDocumentos(5000, 3000);
    // Two missing records from init plus the 3000 new ones, 3002 in all.
    const qsizetype faltan = 2 + 3000;
    TFormBuscarIncidencias ventana;
    QStringList vistas;
    bool siempreVisible = true;
    // Runs after each row is posted into the list. It records whether the label was visible every
    // time, and each distinct label text in the order it first appeared.
    datos().RxIncidencias->afterPost = [&](db::DataSet&) {
        siempreVisible = siempreVisible && ventana.EtiquetaRevision->isVisibleTo(&ventana);
        if (!vistas.contains(ventana.EtiquetaRevision->text()))
            vistas << ventana.EtiquetaRevision->text();
    };
    // Clears the hook even when a failed check leaves the test early, so the lambda's captured
    // locals are never called after they are gone.
    const auto sinGancho = qScopeGuard([this] { datos().RxIncidencias->afterPost = nullptr; });
    ventana.FormShow();
    QCOMPARE(Listadas().size(), faltan);
    QVERIFY(siempreVisible);
    QStringList esperadas;
    // One text per 500 rows, counting from 0. With 3002 rows that gives 0, 500, ..., 3000: seven
    // texts.
    for (qsizetype i = 0; i < faltan; i += 500)
        esperadas << TFormBuscarIncidencias::TextoPreparando(i, faltan);
    QCOMPARE(vistas, esperadas);
    QCOMPARE(vistas.value(1), QStringLiteral("Preparando la lista: 500 de 3002 documentos sin "
                                             "fichero."));
    // Hidden once the scan has finished.
    QVERIFY(!ventana.EtiquetaRevision->isVisibleTo(&ventana));
}

void TestIncidencias::eliminarSoloLaMarcada_data()
{
    QTest::addColumn<bool>("confirma");
    QTest::newRow("confirmada") << true;
    QTest::newRow("rechazada") << false;
}

void TestIncidencias::eliminarSoloLaMarcada()
{
    QFETCH(bool, confirma);
    TFormBuscarIncidencias ventana;
    ventana.FormShow();
    // Snapshot of the disk before the delete, compared at the end.
    const QStringList ficheros = Ficheros();
    ventana.Seleccionar(false);
    TkvRxMemoryData& memoria = *datos().RxIncidencias;
    // Only 1003 is ticked here, through the same edit and post steps the grid uses.
    QVERIFY(memoria.locate(QStringLiteral("IDDOCUMENTOS"), 1003));
    memoria.edit();
    memoria.fieldByName(QStringLiteral("Seleccionar")).setValue(1);
    memoria.post();
    // The presenter answers the coming confirmation with confirma, without a dialog.
    presentador_->Responder(Tipo::Confirmacion, confirma);
    ventana.EliminarSeleccionados();
    QCOMPARE(presentador_->De(Tipo::Confirmacion).size(), 1);
    // With one record ticked, the question uses the singular wording.
    QCOMPARE(presentador_->De(Tipo::Confirmacion)[0].confirmacion.Texto,
             QStringLiteral("¿Desea eliminar la ficha de documento seleccionada? El fichero no "
                            "se toca."));
    if (confirma) {
        QCOMPARE(Documentos(), (QList<int>{1001, 1002, 1004}));
        // Deleting 1003 removed both associations that named it, 1003-1001 and 1002-1003.
        QCOMPARE(Asociaciones(), 1); // 1001-1002 only
        QCOMPARE(Listadas(), (QList<int>{1001}));
    } else {
        QCOMPARE(Documentos(), (QList<int>{1001, 1002, 1003, 1004}));
        QCOMPARE(Asociaciones(), 3);
        QCOMPARE(Listadas(), (QList<int>{1001, 1003}));
    }
    // What another attachment sees is what was committed.
    db::Database otra;
    // A separate attachment sees only committed data, so this count shows the delete was
    // committed, or was never made.
    ConectarBase(otra, entorno_->modulo);
    QCOMPARE(Valor(otra, QStringLiteral("SELECT COUNT(*) FROM DOCUMENTOS")).toInt(),
             confirma ? 3 : 4);
    QCOMPARE(Ficheros(), ficheros);
    // 1002's file keeps its exact contents.
    QCOMPARE(LeerFichero(ruta(1002)), QByteArray("%PDF-1.4 sigue"));
}

void TestIncidencias::falloALaMitad_data()
{
    QTest::addColumn<int>("mas");   // documents beyond the three of init()
    QTest::addColumn<int>("fallo"); // list position whose delete fails
    // Steps are sized by how long the commits take, so that the exact count
    // done before the failure is not known beforehand.
    QTest::addColumn<bool>("algoHecho");

    // Sizes the data rows in units of the window's step size.
    constexpr int paso = int(TFormBuscarIncidencias::kFichasPorPaso);
    // No extra records: the failing position 1 is 1003, inside the first step, so nothing is
    // expected to commit.
    QTest::newRow("en el primer paso") << 0 << 1 << false;
    // 2 + 2 * paso rows are listed and the failing one sits at position paso + 500, so at least
    // one step before it is expected to commit.
    QTest::newRow("en un paso posterior") << 2 * paso << paso + 500 << true;
}

// A delete that fails midway, through the window's button: the steps
// committed before the failure stay deleted and leave the list; the failed
// step is undone, and the list shows exactly the records still there.
void TestIncidencias::falloALaMitad()
{
    QFETCH(int, mas);
    QFETCH(int, fallo);
    QFETCH(bool, algoHecho);
    crearDocumentos(5000, mas);
    // Created after the extra records. A row here that names a document makes that document's
    // delete break the reference and fail.
    Ejecutar(base(), QStringLiteral("CREATE TABLE BLOQUEOPRUEBA (ID_DOCUMENTO INTEGER "
                                    "REFERENCES DOCUMENTOS (IDDOCUMENTOS))"));
    {
        TFormBuscarIncidencias ventana;
        ventana.FormShow();
        const QList<int> listadas = Listadas();
        QCOMPARE(listadas.size(), 2 + mas);
        // A record that still names it makes that one's delete fail.
        Ejecutar(base(), QStringLiteral("INSERT INTO BLOQUEOPRUEBA VALUES (:ID)"),
                 {listadas.at(fallo)});
        const QList<int> antes = Documentos();
        presentador_->Responder(Tipo::Confirmacion, true);
        // Clicks the button so the whole path from the button runs, confirmation included.
        ventana.BitBtnVerDocumento->click();
        QCOMPARE(presentador_->De(Tipo::Confirmacion).size(), 1);
        // With several records ticked, the question gives their count and uses the plural wording.
        QCOMPARE(presentador_->De(Tipo::Confirmacion)[0].confirmacion.Texto,
                 QStringLiteral("¿Desea eliminar las %1 fichas de documentos seleccionadas? Los "
                                "ficheros no se tocan.")
                     .arg(listadas.size()));
        // The failure is reported, not swallowed.
        QCOMPARE(presentador_->De(Tipo::Aviso).size() + presentador_->De(Tipo::AvisoError).size(),
                 1);

        // Whole steps before the failing one left the list; the failing
        // record and the rest of its step are still listed.
        const qsizetype hechas = listadas.size() - Listadas().size();
        // Something was deleted only when algoHecho says so, and never as far as the failing
        // position.
        QVERIFY2((hechas > 0) == algoHecho && hechas <= fallo, qPrintable(QString::number(hechas)));
        // Deleted records are a prefix of the list; everything from the first undeleted one on
        // stays, in the same order.
        QCOMPARE(Listadas(), listadas.mid(hechas));
        // Expected stored ids: those from before the delete, less the prefix that left the list.
        QList<int> quedan = antes;
        for (int id : listadas.first(hechas))
            quedan.removeOne(id);
        // What another attachment sees is what was committed.
        db::Database otra;
        ConectarBase(otra, entorno_->modulo);
        QList<int> vistas;
        for (const QVariantList& fila : Filas(otra, QStringLiteral("SELECT IDDOCUMENTOS FROM "
                                                                   "DOCUMENTOS ORDER BY 1")))
            vistas << fila.at(0).toInt();
        QCOMPARE(vistas, quedan);
        // When no step committed, the failed step's association deletes were undone as well.
        if (hechas == 0)
            QCOMPARE(Asociaciones(), 3);
    }
    // Runs after the inner block, so the window and the second attachment are closed before the
    // table is dropped.
    Ejecutar(base(), QStringLiteral("DROP TABLE BLOQUEOPRUEBA"));
}

// Tick values of the list, in list order.
QList<int> TestIncidencias::Marcas()
{
    QList<int> valores;
    TkvRxMemoryData& memoria = *datos().RxIncidencias;
    for (memoria.first(); !memoria.eof(); memoria.next())
        valores << memoria.fieldByName(QStringLiteral("Seleccionar")).asInteger();
    return valores;
}

// The whole stored row of one document. It is an empty list when the record no longer exists.
QVariantList TestIncidencias::FilaDe(int id)
{
    return Filas(base(), QStringLiteral("SELECT * FROM DOCUMENTOS WHERE IDDOCUMENTOS = :ID"), {id})
        .value(0);
}

// Counts every history row, used to show the delete adds or removes none.
int TestIncidencias::Historia()
{
    return Valor(base(), QStringLiteral("SELECT COUNT(*) FROM HISTORICODOCUMENTOS")).toInt();
}

void TestIncidencias::ActuarOtro(db::Database& otra, const QString& accion)
{
    // A current timestamp, so the record's modification stamp no longer matches the one the scan
    // read.
    const QDateTime ahora = QDateTime::currentDateTime();
    // Only the title changes. The file is still missing, so a new scan lists the record again.
    if (accion == QLatin1String("title")) {
        Ejecutar(otra,
                 QStringLiteral("UPDATE DOCUMENTOS SET TITULO_FICHERO = 'Retitulada', "
                                "USUARIOMODIFICACION = 'pepe', FECHAMODIFICACION = :FECHA WHERE "
                                "IDDOCUMENTOS = 1001"),
                 {ahora});
    } else if (accion == QLatin1String("new file")) {
        // The file is written first, and then the record is pointed at it. After that the record
        // is no longer missing.
        const QString nueva = raiz() + QStringLiteral("/COMPRAS/FACTURAS/nueva1001.pdf");
        EscribirFichero(nueva, "%PDF-1.4 nueva");
        Ejecutar(otra,
                 QStringLiteral("UPDATE DOCUMENTOS SET NOMBRE_FICHERO = 'nueva1001.pdf', "
                                "RUTAFICHERO_SERVIDOR = :RUTA, USUARIOMODIFICACION = 'pepe', "
                                "FECHAMODIFICACION = :FECHA WHERE IDDOCUMENTOS = 1001"),
                 {nueva, ahora});
    } else if (accion == QLatin1String("file back")) {
        // Only the disk changes. The stored row is exactly what the scan read.
        EscribirFichero(ruta(1001), "%PDF-1.4 vuelve");
    } else if (accion == QLatin1String("deleted")) {
        // Associations go before the document itself, through the other attachment.
        Ejecutar(otra, QStringLiteral("DELETE FROM DOCUMENTOSASOCIADOS WHERE ID_DOCUMENTO = 1001 "
                                      "OR ID_DOCUMENTOASOCIADO = 1001"));
        Ejecutar(otra, QStringLiteral("DELETE FROM DOCUMENTOS WHERE IDDOCUMENTOS = 1001"));
    } else if (accion == QLatin1String("held")) {
        // Unlike the other cases, this and the next go through db::execute, and the rollback after
        // the click undoes them.
        db::execute(otra, QStringLiteral("UPDATE DOCUMENTOS SET TITULO_FICHERO = 'A medias' "
                                         "WHERE IDDOCUMENTOS = 1001"));
    } else if (accion == QLatin1String("held association")) {
        // Holds the one association that both ticked records share, 1003 to 1001.
        db::execute(otra, QStringLiteral("DELETE FROM DOCUMENTOSASOCIADOS WHERE ID_DOCUMENTO = "
                                         "1003 AND ID_DOCUMENTOASOCIADO = 1001"));
    }
}

void TestIncidencias::otroUsuarioEntreMedias_data()
{
    QTest::addColumn<QString>("accion");      // the other user's, on 1001 (1003 is left alone)
    QTest::addColumn<QList<int>>("siguen");   // of the two ticked, the records still stored
    QTest::addColumn<QList<int>>("listadas"); // still listed, unticked
    QTest::addColumn<int>("avisadas");        // the count told; 0: nothing told
    QTest::addColumn<QList<int>>("deNuevo");  // what a new scan lists

    const QList<int> ninguna;
    const QList<int> una{1001};
    // Edited but still missing: 1001 is kept and the user is told of one; a new scan lists it
    // again.
    QTest::newRow("edited meanwhile, title only") << "title" << una << una << 1 << una;
    // Kept this time; a new scan drops it because its new file exists.
    QTest::newRow("given a new file meanwhile") << "new file" << una << una << 1 << ninguna;
    QTest::newRow("its file put back meanwhile") << "file back" << una << una << 1 << ninguna;
    // Already gone when the delete runs, so nothing is kept and nothing is told.
    QTest::newRow("deleted meanwhile") << "deleted" << ninguna << ninguna << 0 << ninguna;
    // No action at all: both ticked records are deleted.
    QTest::newRow("untouched") << "" << ninguna << ninguna << 0 << ninguna;
    // The held row keeps 1001 from being deleted. After the rollback it is still missing, so a new
    // scan lists it.
    QTest::newRow("held uncommitted") << "held" << una << una << 1 << una;
    // Both ticked records name the association the other user is removing.
    const QList<int> dos{1001, 1003};
    QTest::newRow("association held uncommitted") << "held association" << dos << dos << 2 << dos;
}

// Another user acts on a listed record between the scan and the delete: a
// record is deleted only if it is the one the scan listed and its file is
// still missing; the others keep their rows, files and history, stay listed
// unticked, and the user is told once how many stayed.
void TestIncidencias::otroUsuarioEntreMedias()
{
    QFETCH(QString, accion);
    QFETCH(QList<int>, siguen);
    QFETCH(QList<int>, listadas);
    QFETCH(int, avisadas);
    QFETCH(QList<int>, deNuevo);
    // Stamps finer than the millisecond the program reads: an untouched
    // record still matches.
    Ejecutar(base(), QStringLiteral("UPDATE DOCUMENTOS SET FECHAMODIFICACION = '2024-05-02 "
                                    "09:30:00.1237' WHERE IDDOCUMENTOS IN (1001, 1003)"));
    // One history row for 1001. The history count must be the same after the delete in every case.
    Ejecutar(base(),
             QStringLiteral("INSERT INTO HISTORICODOCUMENTOS (IDHISTORICODOCUMENTOS, ID_DOCUMENTO, "
                            "FECHAMOVIMIENTO, USUARIO, TIPOOPERACION, RUTADOCUMENTOVERSION, "
                            "VERSIONDOCUMENTO, FECHACREACION, FECHAMODIFICACION, "
                            "FECHAULTIMOACCESO) VALUES (1, 1001, 'NOW', 'ana', 'DN', :RUTA, 1, "
                            "'NOW', 'NOW', 'NOW')"),
             {ruta(1001)});
    TFormBuscarIncidencias ventana;
    ventana.FormShow();
    QCOMPARE(Listadas(), (QList<int>{1001, 1003}));

    db::Database otra;
    ConectarBase(otra, entorno_->modulo);
    ActuarOtro(otra, accion);
    // The rows expected to survive, read after the other user acted, so the check shows the window
    // left them exactly as they were.
    QHash<int, QVariantList> filas;
    for (int id : siguen)
        filas.insert(id, FilaDe(id));
    const QStringList ficheros = Ficheros();
    const int historia = Historia();

    presentador_->Responder(Tipo::Confirmacion, true);
    ventana.BitBtnVerDocumento->click();
    // Releases whatever the other attachment still holds, so later reads are not blocked by it.
    if (otra.transaction().isActive())
        otra.transaction().rollback();

    // 1002 and 1004 are never listed, so they stay in every case.
    QList<int> esperados{1002, 1004};
    esperados << siguen;
    std::sort(esperados.begin(), esperados.end());
    QCOMPARE(Documentos(), esperados);
    for (int id : siguen)
        QCOMPARE(FilaDe(id), filas.value(id));
    QCOMPARE(Listadas(), listadas);
    // Every row left in the list is unticked.
    QCOMPARE(Marcas(), QList<int>(listadas.size(), 0));
    QCOMPARE(Ficheros(), ficheros);
    QCOMPARE(Historia(), historia);
    const auto avisos = presentador_->De(Tipo::Aviso);
    QCOMPARE(presentador_->De(Tipo::AvisoError).size(), 0);
    if (avisadas == 0) {
        QCOMPARE(avisos.size(), 0);
    } else {
        QCOMPARE(avisos.size(), 1);
        // The exact wording comes from TextoNoEliminadas for that count.
        QCOMPARE(avisos.first().aviso.Texto, TFormBuscarIncidencias::TextoNoEliminadas(avisadas));
    }
    // A new scan lists them as they are stored now.
    ventana.FormShow();
    QCOMPARE(Listadas(), deNuevo);
}

// Among thousands of ticked records, deleted many at a time, only the one
// another user changed stays.
void TestIncidencias::cambiadaEntreMuchas()
{
    // 3000 more missing records, ids 5000..7999; 7500 is among them.
    crearDocumentos(5000, 3000);
    TFormBuscarIncidencias ventana;
    ventana.FormShow();
    QCOMPARE(Listadas().size(), 2 + 3000);
    db::Database otra;
    ConectarBase(otra, entorno_->modulo);
    // Committed through the other attachment after the scan, so only 7500's stored row differs
    // from what was listed.
    Ejecutar(otra,
             QStringLiteral("UPDATE DOCUMENTOS SET TITULO_FICHERO = 'Retitulada', "
                            "FECHAMODIFICACION = :FECHA WHERE IDDOCUMENTOS = 7500"),
             {QDateTime::currentDateTime()});
    presentador_->Responder(Tipo::Confirmacion, true);
    ventana.BitBtnVerDocumento->click();
    // Of the 3002 ticked records, only 7500 is still stored.
    QCOMPARE(Documentos(), (QList<int>{1002, 1004, 7500}));
    QCOMPARE(Listadas(), QList<int>{7500});
    QCOMPARE(Marcas(), QList<int>{0});
    QCOMPARE(presentador_->De(Tipo::Aviso).size(), 1);
    QCOMPARE(presentador_->De(Tipo::Aviso).first().aviso.Texto,
             TFormBuscarIncidencias::TextoNoEliminadas(1));
}

// Creates the application and runs every slot of the class in declared order.
QTEST_MAIN(TestIncidencias)
#include "tst_incidencias.moc"
