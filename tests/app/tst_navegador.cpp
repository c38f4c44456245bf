// The document browser: the folder tree built from the module database, what
// a click puts into the folder context, the folder keys, the post button that
// copies, posts and marks the caller's source document, and the insert, edit
// and delete guards of the window.

#include <ArchivoPrueba.h>
#include <CeldaRejilla.h>
#include <PresentadorPrueba.h>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <algorithm>
#include <documents/EntradaDocumentos.h>
#include <documents/GrabacionDocumento.h>
#include <documents/MantenimientoDocumentos.h>
#include <documents/ReglasNavegador.h>
#include <documents/SeleccionCarpetas.h>
#include <kvBoton.h>
#include <kvDBCheckBox.h>
#include <kvDBComboBox.h>
#include <kvDBEdit.h>
#include <kvDBGrid.h>
#include <kvIBQuery.h>
#include <kvModeloColumnas.h>
#include <memory>
#include <messages/Excepciones.h>
#include <messages/Guardia.h>

using namespace prueba;

namespace {

using Tipo = TPresentadorPrueba::Tipo;

// Marker used in the key rows for a cancelled prompt: responder() turns it into an empty optional
// instead of a typed answer, so it must differ from every key a row types, such as "lee", "esc",
// "ESC", "x" or "".
const QString kCancelada = QStringLiteral("<cancelada>");

} // namespace

// Qt Test case for the document browser; init() gives every test function a fresh module,
// temporary archive folder and folder tree, and cleanup() tears them down again, so no test sees
// another's rows, session values or chooser hook.
class TestNavegador : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Runs once before all tests: prepares the process, applies SALTAR_SIN_SERVIDOR, and only
    // after that builds the shared environment every module of the run connects to.
    void initTestCase();
    void init();
    void cleanup();
    // The environment outlives every per-test module, so it is released only after the last
    // cleanup() has reset the module that uses it.
    void cleanupTestCase() { entorno_.reset(); }

    void arbolDeCarpetas();
    void clicEnNodo_data();
    void clicEnNodo();
    void claves_data();
    void claves();
    void grabacion_data();
    void grabacion();
    void facturaElectronicaNombraLaCopia();
    void postFallidoNoMarcaNiCopia();
    void edicionNoCopiaNiMarca();
    void ventanaSeleccionaElUltimoNodo();
    void insertarSoloEnUnaLinea_data();
    void insertarSoloEnUnaLinea();
    void posicionarPorTextoInsertaEnSuLinea();
    void eliminarPideLaClaveDeEscritura();
    void ordenarConservaLaCarpeta();
    void codigosPorNombre();
    void nadaCortadoAlTamanoDeLaVentana();
    void insercionAlAbrirUnaVez();
    void abrirEnLinea_data();
    void abrirEnLinea();
    void verConClaveDeLectura_data();
    void verConClaveDeLectura();
    void verSinFicheroLoDice();
    void asociarDocumentoExterno_data();
    void asociarDocumentoExterno();
    void carpetaPorDefecto_data();
    void carpetaPorDefecto();
    void eleccionAlCerrar_data();
    void eleccionAlCerrar();
    void eleccionConTeclado_data();
    void eleccionConTeclado();
    void altaSinEleccionNoArchiva();
    void altaDesatendidaSinLista_data();
    void altaDesatendidaSinLista();
    void vueltaDeLaBusqueda_data();
    void vueltaDeLaBusqueda();
    void carpetaDeArranqueDelOrigen_data();
    void carpetaDeArranqueDelOrigen();
    void arbolSigueAlTeclado();
    void arranqueVisibleArchivaConSuOrigen();
    void asociacionAlArrancar_data();
    void asociacionAlArrancar();
    void marcaFallidaTrasArchivar_data();
    void marcaFallidaTrasArchivar();
    void ordenarPorCadaColumna();
    void ordenFallidoDevuelveLaLista();
    void origenBuscado_data();
    void origenBuscado();
    void combosSiguenAlArbol_data();
    void combosSiguenAlArbol();
    void navegadorSigueAlRegistro();
    void vistasDelAsociado();
    void tipoYVisibilidad_data();
    void tipoYVisibilidad();
    void extremoDeLaListaEsElActual_data();
    void extremoDeLaListaEsElActual();
    void cierreDeLaFichaSigueALaLista();
    void cierreDeLaFichaLeeLaListaUnaVez_data();
    void cierreDeLaFichaLeeLaListaUnaVez();

private:
    // The module's data; valid only while modulo_ is set, that is between abrirModulo() and
    // cleanup() or the explicit reset inside grabacion().
    TDatos& datos() { return modulo_->datos; }
    // Connection of the module's own session; every Ejecutar, Valor or Filas call below without a
    // named connection reads and writes the document tables through it.
    db::Database& base() { return modulo_->sesion.BaseDatos; }
    // Rebuilds the module on the commercial or the accounting database and sets the session's
    // ProgramaOrigen to match.
    void abrirModulo(bool comercial);
    // Writes the three types, seven lines and four documents every test starts from, and creates
    // on disk the two folders that hold documents.
    void crearArbol();
    // Inserts one document row whose registry number equals its id and whose file name is
    // f<id>.pdf; empresa 1 is the administrator company init() sets.
    void crearDocumento(int id, int linea, const QString& titulo, int empresa = 1);
    // Writes a source file under origen/ in the temporary dir, outside the archive root, and
    // returns its path for RutaFicheroOriginal.
    QString original(const QString& nombre, const QByteArray& contenido = "%PDF-1.4 prueba");
    QString raiz() const { return archivo_->filePath(QStringLiteral("archivo")); }
    // The LEGAJARIOSN flag of row id in tabla, read over a connection of its own to the database
    // at ruta.
    int marca(const QString& ruta, const QString& tabla, const QString& clave, int id);
    // Position in arbol_ of the node whose text is exactly this one, or -1 when no node has it.
    int indice(const QString& texto) const;
    // Replaces PREFERENCIAS with at most one row for company 1 and reopens the module's preference
    // set so it reads that row.
    void preferencia(const QString& programa, const QString& grupo, const QString& nombre,
                     const QString& contenedora, const QString& subcarpeta, int linea);
    // Start mode 2 from `origen`, the chooser double-clicking `nodo`.
    void arrancarEnModo2(const QString& origen, int idOrigen, const QString& nodo);
    // Ids of the rows the module's list query holds at the moment of the call.
    QList<int> idsListados();
    // The browser shown on ALBARANES, with `mas` more documents than the
    // first fetch of its list.
    void mostrarAlbaranes(TFormMantenimientoDocumentos& ventana, int mas = 0);
    // Id of the list query's current row.
    int idActual() const;

    // Built once in initTestCase() and shared by all tests; holds the paths of the module,
    // commercial, accounting and administration databases.
    std::unique_ptr<EntornoArchivo> entorno_;
    // Rebuilt by abrirModulo() in init() and again in tests that switch program; cleanup() resets
    // it before the presenter and the temporary dir.
    std::unique_ptr<ModuloArchivo> modulo_;
    // Records every prompt and notice the code under test shows and replies with the answers
    // queued by Responder and ResponderTexto.
    std::unique_ptr<TPresentadorPrueba> presentador_;
    // Temporary dir whose archivo subfolder is every type's shared folder and whose origen
    // subfolder holds the source files; removed in cleanup().
    std::unique_ptr<QTemporaryDir> archivo_;
    // The tree ConstruirArbolCarpetas reads right after crearArbol(); indice() looks nodes up in
    // it, and the windows are expected to build the same list.
    QList<TNodoCarpeta> arbol_;
};

void TestNavegador::initTestCase()
{
    PrepararProceso();
    SALTAR_SIN_SERVIDOR();
    entorno_ = EntornoActualizado();
}

void TestNavegador::abrirModulo(bool comercial)
{
    // The old module is destroyed before the new one is built, so at no point do two modules exist
    // at once.
    modulo_.reset();
    modulo_ = std::make_unique<ModuloArchivo>(
        entorno_->modulo, comercial ? entorno_->comercial : entorno_->contabilidad,
        entorno_->administracion);
    // "O" is also the PROGRAMAORIGEN that crearDocumento writes, which is why the accounting tests
    // rewrite that column to the session's program before listing.
    Sesion().ProgramaOrigen = comercial ? QStringLiteral("O") : QStringLiteral("R");
}

// Per-test setup: a fresh session for user ana with administrator company 1 and program company 3,
// a new presenter and archive dir, the commercial module, emptied document tables and the starting
// tree.
void TestNavegador::init()
{
    ReiniciarSesion();
    Sesion().NombreUsuario = QStringLiteral("ana");
    Sesion().IdEmpresaAdministrador = 1;
    Sesion().IdEmpresaPrograma = 3;
    presentador_ = std::make_unique<TPresentadorPrueba>();
    archivo_ = std::make_unique<QTemporaryDir>();
    QVERIFY(archivo_->isValid());
    abrirModulo(true);
    // Emptied on every run so that ids below 1000 can only be documents the test itself files; the
    // history goes too, so every history count starts at zero.
    for (const char* tabla : {"DOCUMENTOSASOCIADOS", "DOCUMENTOS", "LINEASTIPODOCUMENTOS",
                              "TIPOSDOCUMENTOS", "HISTORICODOCUMENTOS"})
        Ejecutar(base(), QStringLiteral("DELETE FROM ") + QLatin1String(tabla));
    // The callers' source documents start unmarked.
    {
        // Connections scoped to this block that reset, on the caller databases, the flags and the
        // electronic invoice path the posting tests later read.
        db::Database comercial;
        ConectarBase(comercial, entorno_->comercial);
        for (const char* tabla : {"FACTURASVENTA", "PRESUPUESTOSVENTA"})
            Ejecutar(comercial, QStringLiteral("UPDATE ") + QLatin1String(tabla) +
                                    QStringLiteral(" SET LEGAJARIOSN = 0"));
        Ejecutar(comercial,
                 QStringLiteral("UPDATE FACTURASVENTA SET EFACTURA_RUTA_FICHERO = NULL"));
        db::Database contable;
        ConectarBase(contable, entorno_->contabilidad);
        Ejecutar(contable, QStringLiteral("UPDATE DIARIO SET LEGAJARIOSN = 0"));
    }
    // The rows are written first so that the tree read right after, and the one each window
    // builds, come from the same data.
    crearArbol();
    arbol_ = ConstruirArbolCarpetas(base());
}

void TestNavegador::cleanup()
{
    // Drops any chooser hook a test installed, so the next test's chooser runs its own way unless
    // that test sets another hook.
    TFormSeleccionCarpetas::Ejecutor() = nullptr;
    // Puts every reference slot back to empty, because carpetaPorDefecto fills them with "viejo"
    // and the chooser writes documents into them.
    DatosDocumentoReferencia() = QStringList(kSlotsDocumentoReferencia);
    modulo_.reset();
    presentador_.reset();
    archivo_.reset();
}

// COMPRAS: FACTURAS (2023, 2024) and ALBARANES without subfolders; VENTAS,
// whose first line has no container; ARCHIVO: CAJA, a line without subfolder
// beside the subfolder A.
void TestNavegador::crearArbol()
{
    // Types 1 to 3 with their codes; the tree orders types by code, so COMPRAS, VENTAS and then
    // ARCHIVO.
    const struct
    {
        int id;
        const char* codigo;
        const char* nombre;
    } tipos[] = {{1, "0001", "COMPRAS"}, {2, "0002", "VENTAS"}, {3, "0003", "ARCHIVO"}};
    for (const auto& t : tipos)
        Ejecutar(base(),
                 QStringLiteral("INSERT INTO TIPOSDOCUMENTOS (IDTIPOSDOCUMENTOS, CODIGO, NOMBRE, "
                                "RUTACARPETACOMPARTIDA) VALUES (:ID, :CODIGO, :NOMBRE, :RUTA)"),
                 {t.id, QLatin1String(t.codigo), QLatin1String(t.nombre), raiz()});
    const struct
    {
        int id;
        int tipo;
        const char* contenedora;
        const char* subcarpeta;
    } lineas[] = {{11, 1, "FACTURAS", "2023"},   {12, 1, "FACTURAS", "2024"},
                  {13, 1, "ALBARANES", nullptr}, {21, 2, nullptr, nullptr},
                  {22, 2, "OTROS", nullptr},     {31, 3, "CAJA", nullptr},
                  {32, 3, "CAJA", "A"}};
    // nullptr maps to a null QVariant, so the column gets NULL rather than an empty string.
    auto texto = [](const char* t) { return t ? QVariant(QLatin1String(t)) : QVariant(); };
    for (const auto& l : lineas)
        Ejecutar(base(),
                 QStringLiteral("INSERT INTO LINEASTIPODOCUMENTOS (IDLINEASTIPODOCUMENTOS, "
                                "ID_TIPOSDOCUMENTOS, CARPETACONTENEDORA, SUBCARPETA) VALUES (:ID, "
                                ":TIPO, :CONTENEDORA, :SUBCARPETA)"),
                 {l.id, l.tipo, texto(l.contenedora), texto(l.subcarpeta)});
    // Only 2024 of FACTURAS holds documents; ALBARANES holds two of the
    // company and one of another.
    crearDocumento(1001, 12, QStringLiteral("Factura 2024"));
    // 1002 and 1003 are listed in ALBARANES for company 1; 1004 sits in the same line but belongs
    // to company 2 and is not listed.
    crearDocumento(1002, 13, QStringLiteral("Albarán A"));
    crearDocumento(1003, 13, QStringLiteral("Albarán B"));
    crearDocumento(1004, 13, QStringLiteral("De otra empresa"), 2);
    // Only the two folders holding documents exist on disk; tests that file elsewhere create their
    // folder themselves.
    for (const char* carpeta : {"COMPRAS/FACTURAS/2024", "COMPRAS/ALBARANES"})
        QDir().mkpath(raiz() + QLatin1Char('/') + QLatin1String(carpeta));
}

void TestNavegador::crearDocumento(int id, int linea, const QString& titulo, int empresa)
{
    // Every fixture document: registry number equal to its id, file f<id>.pdf of type P, filed at
    // 10:00 on the same day by ana from program O at version 1.
    Ejecutar(base(),
             QStringLiteral("INSERT INTO DOCUMENTOS (IDDOCUMENTOS, NUMERO_REGISTRO, "
                            "ID_LINEATIPODOCUMENTO, NOMBRE_FICHERO, TIPO_FICHERO, FECHAALTA, "
                            "USUARIOALTA, ID_EMPRESAADMINISTRADOR, PROGRAMAORIGEN, TITULO_FICHERO, "
                            "VERSION_DOCUMENTO) VALUES (:ID, :NUMERO, :LINEA, :NOMBRE, :TIPO, "
                            ":FECHA, :USUARIO, :EMPRESA, :PROGRAMA, :TITULO, :VERSION)"),
             {id, id, linea, QStringLiteral("f%1.pdf").arg(id), QStringLiteral("P"),
              QDateTime(QDate(2024, 5, 1), QTime(10, 0)), QStringLiteral("ana"), empresa,
              QStringLiteral("O"), titulo, 1});
}

QString TestNavegador::original(const QString& nombre, const QByteArray& contenido)
{
    // Kept outside raiz(), so copying into a folder never overwrites the source it copies from.
    const QString ruta = archivo_->filePath(QStringLiteral("origen/") + nombre);
    EscribirFichero(ruta, contenido);
    return ruta;
}

int TestNavegador::marca(const QString& ruta, const QString& tabla, const QString& clave, int id)
{
    // A second attachment sees only what was committed.
    db::Database otra;
    // A separate attachment opened just for this read, so writes the module's caller connection
    // has not committed do not show in the result.
    ConectarBase(otra, ruta);
    return Valor(otra,
                 QStringLiteral("SELECT LEGAJARIOSN FROM ") + tabla + QStringLiteral(" WHERE ") +
                     clave + QStringLiteral(" = :ID"),
                 {id})
        .toInt();
}

int TestNavegador::indice(const QString& texto) const
{
    // Linear search of the flat list; texts carry two leading spaces and the ";line" suffix, so
    // callers pass them as they stand, e.g. "  ALBARANES;13".
    for (qsizetype i = 0; i < arbol_.size(); ++i)
        if (arbol_[i].texto == texto)
            return int(i);
    return -1;
}

// ---- the tree --------------------------------------------------------------

void TestNavegador::arbolDeCarpetas()
{
    // Flattens the nodes into text, level and parent lists so the whole tree is compared in three
    // checks.
    QStringList textos;
    QList<int> niveles;
    QList<int> padres;
    for (const TNodoCarpeta& n : arbol_) {
        textos << n.texto;
        niveles << n.nivel;
        padres << n.padre;
    }
    // Types by code; containers by name, each with its smallest line; beside a
    // named container or subfolder, a line without one has a nameless node.
    const QStringList esperados{QStringLiteral("  COMPRAS"),     QStringLiteral("  ALBARANES;13"),
                                QStringLiteral("  FACTURAS;11"), QStringLiteral("  2023;11"),
                                QStringLiteral("  2024;12"),     QStringLiteral("  VENTAS"),
                                QStringLiteral("  ;21"),         QStringLiteral("  OTROS;22"),
                                QStringLiteral("  ARCHIVO"),     QStringLiteral("  CAJA;31"),
                                QStringLiteral("  ;31"),         QStringLiteral("  A;32")};
    QCOMPARE(textos, esperados);
    // Level 1 for types, 2 for containers and nameless lines under a type, 3 for subfolders and
    // the nameless line beside one; e.g. CAJA is 2, its ";31" and "A" are 3.
    QCOMPARE(niveles, (QList<int>{1, 2, 2, 3, 3, 1, 2, 2, 1, 2, 3, 3}));
    // Parents are indexes into the same list: 2023 (index 3) and 2024 (4) hang from FACTURAS at 2,
    // and both children of CAJA (9) point to 9.
    QCOMPARE(padres, (QList<int>{-1, 0, 0, 2, 2, -1, 5, 5, -1, 8, 9, 9}));
    QCOMPARE(arbol_[3].idLinea, 11);
    QCOMPARE(arbol_[2].nombre, QStringLiteral("FACTURAS"));
    // FACTURAS has subfolders, ALBARANES has none, and the type VENTAS has its two line nodes.
    QVERIFY(arbol_[2].conHijos);
    QVERIFY(!arbol_[1].conHijos);
    QVERIFY(arbol_[5].conHijos);
    QCOMPARE(arbol_[6].idLinea, 21);
    // The line without container under VENTAS is a nameless node with no children.
    QVERIFY(arbol_[6].nombre.isEmpty());
    QVERIFY(!arbol_[6].conHijos);
    QVERIFY(arbol_[9].conHijos);
    QCOMPARE(arbol_[10].idLinea, 31);
    QVERIFY(arbol_[10].nombre.isEmpty());
}

// ---- the click context -----------------------------------------------------

void TestNavegador::clicEnNodo_data()
{
    // Each row clicks one node and gives the expected line, number of listed rows, container,
    // subfolder and address text.
    QTest::addColumn<QString>("nodo");
    QTest::addColumn<int>("linea");
    QTest::addColumn<int>("filas");
    QTest::addColumn<QString>("contenedora");
    QTest::addColumn<QString>("subcarpeta");
    QTest::addColumn<QString>("direccion");

    // A type sets no line, lists nothing and keeps no container; its address is only the type's
    // name.
    QTest::newRow("type") << "  COMPRAS" << 0 << 0 << ""
                          << ""
                          << "COMPRAS";
    // ALBARANES lists 1002 and 1003 of company 1; 1004 of company 2 is left out, hence 2 rows.
    QTest::newRow("container without subfolders") << "  ALBARANES;13" << 13 << 2 << "ALBARANES"
                                                  << ""
                                                  << "COMPRAS / ALBARANES";
    // Its first subfolder (2023) holds nothing: still a container.
    QTest::newRow("container whose first subfolder is empty") << "  FACTURAS;11" << 0 << 0 << ""
                                                              << ""
                                                              << "COMPRAS / FACTURAS";
    QTest::newRow("empty subfolder") << "  2023;11" << 11 << 0 << "FACTURAS"
                                     << "2023"
                                     << "COMPRAS / FACTURAS / 2023";
    QTest::newRow("subfolder") << "  2024;12" << 12 << 1 << "FACTURAS"
                               << "2024"
                               << "COMPRAS / FACTURAS / 2024";
    // CAJA has children, so clicking it picks no line although its text carries 31.
    QTest::newRow("container with a line without subfolder") << "  CAJA;31" << 0 << 0 << ""
                                                             << ""
                                                             << "ARCHIVO / CAJA";
    // The nameless node's address is its container's; the empty subfolder is what tells it apart
    // from A.
    QTest::newRow("line without subfolder beside one") << "  ;31" << 31 << 0 << "CAJA"
                                                       << ""
                                                       << "ARCHIVO / CAJA";
    QTest::newRow("subfolder beside a line without one") << "  A;32" << 32 << 0 << "CAJA"
                                                         << "A"
                                                         << "ARCHIVO / CAJA / A";
    // A line without container is still a line: 21 is set and the address holds only the type.
    QTest::newRow("line without container beside one") << "  ;21" << 21 << 0 << ""
                                                       << ""
                                                       << "VENTAS";
    QTest::newRow("container beside a line without one") << "  OTROS;22" << 22 << 0 << "OTROS"
                                                         << ""
                                                         << "VENTAS / OTROS";
}

// Clicks one node and checks every part of the folder context, plus the reset of the start-up
// values the session held before the click.
void TestNavegador::clicEnNodo()
{
    QFETCH(QString, nodo);
    QFETCH(int, linea);
    QFETCH(int, filas);
    QFETCH(QString, contenedora);
    QFETCH(QString, subcarpeta);
    QFETCH(QString, direccion);
    TValoresSesion& s = Sesion();
    // Non-zero start-up values, so the three checks at the end prove the click clears them.
    s.IdDocumentoOrigen = 101;
    s.ModoInicio = 2;
    s.ModoInicioDocumentos = 2;
    // A context left by an earlier folder.
    ContextoLinea(datos(), raiz(), 12, QStringLiteral("COMPRAS"), QStringLiteral("FACTURAS"),
                  QStringLiteral("2024"));
    // A typo in a data row would give -1, so the test stops here instead of clicking some other
    // node.
    const int i = indice(nodo);
    QVERIFY(i >= 0);
    // ClicEnNodo returns the address text shown above the list.
    QCOMPARE(ClicEnNodo(datos(), s, arbol_, i), direccion);
    const TCarpetaActual& c = datos().CarpetaActual;
    QCOMPARE(c.IdLineaActual, linea);
    QCOMPARE(datos().qDocumentos->recordCount(), filas);
    QCOMPARE(c.CarpetaContenedoraActual, contenedora);
    QCOMPARE(c.SubcarpetaActual, subcarpeta);
    // The shared path is filled exactly when a line was picked, so a type or a container with
    // children leaves it empty.
    QCOMPARE(c.RutaCompartidaActual.isEmpty(), linea == 0);
    // A line without container is listed but is no complete filing context.
    QCOMPARE(ContextoCompleto(c), linea != 0 && !contenedora.isEmpty());
    // With rows listed, the editable table must stand on the same document as the list.
    if (filas > 0)
        QCOMPARE(datos().tDocumentos->fieldByName(QStringLiteral("IDDOCUMENTOS")).asInteger(),
                 datos().qDocumentos->fieldByName(QStringLiteral("IDDOCUMENTOS")).asInteger());
    QCOMPARE(s.IdDocumentoOrigen, 0);
    QCOMPARE(s.ModoInicio, 0);
    QCOMPARE(s.ModoInicioDocumentos, 0);
}

// ---- folder keys -----------------------------------------------------------

void TestNavegador::claves_data()
{
    // Each row: the folder's read and write keys, the answer typed, the expected access for
    // viewing, the prompt's title, and the result and prompt count for modifying.
    QTest::addColumn<QString>("lectura");
    QTest::addColumn<QString>("escritura");
    QTest::addColumn<QString>("respuesta");
    QTest::addColumn<int>("ver");
    QTest::addColumn<QString>("pregunta");
    QTest::addColumn<bool>("modificar");
    QTest::addColumn<int>("preguntasModificar");

    using A = TAccesoDocumento;
    // Prompt titles the code under test shows; they are compared with equality, so any change of
    // wording fails these rows.
    const QString e = QStringLiteral("Necesita Clave de Escritura");
    const QString l = QStringLiteral("Necesita Clave de Lectura");
    // With both keys, only the write key lets through, and it gives write access even when only
    // viewing.
    QTest::newRow("both, right") << "lee"
                                 << "esc"
                                 << "esc" << int(A::Escritura) << e << true << 1;
    // Typing the read key where a write key exists is refused, viewing included.
    QTest::newRow("both, the read key") << "lee"
                                        << "esc"
                                        << "lee" << int(A::Denegado) << e << false << 1;
    QTest::newRow("both, cancelled") << "lee"
                                     << "esc" << kCancelada << int(A::Denegado) << e << false << 1;
    QTest::newRow("write, right") << ""
                                  << "esc"
                                  << "esc" << int(A::Escritura) << e << true << 1;
    // "ESC" against "esc" is refused: the keys are compared case by case.
    QTest::newRow("write, wrong") << ""
                                  << "esc"
                                  << "ESC" << int(A::Denegado) << e << false << 1;
    QTest::newRow("write, cancelled") << ""
                                      << "esc" << kCancelada << int(A::Denegado) << e << false << 1;
    // A read key alone allows viewing but never modifying, and modifying is refused without asking
    // (0 prompts).
    QTest::newRow("read, right") << "lee"
                                 << ""
                                 << "lee" << int(A::Lectura) << l << false << 0;
    QTest::newRow("read, wrong") << "lee"
                                 << ""
                                 << "x" << int(A::Denegado) << l << false << 0;
    QTest::newRow("read, cancelled") << "lee"
                                     << "" << kCancelada << int(A::Denegado) << l << false << 0;
    // No keys at all: free viewing without a prompt, and modifying allowed.
    QTest::newRow("none") << ""
                          << ""
                          << "" << int(A::Libre) << "" << true << 0;
}

// Runs the view check and then the modify check with the same keys and answer, counting prompts
// and notices after each.
void TestNavegador::claves()
{
    QFETCH(QString, lectura);
    QFETCH(QString, escritura);
    QFETCH(QString, respuesta);
    QFETCH(int, ver);
    QFETCH(QString, pregunta);
    QFETCH(bool, modificar);
    QFETCH(int, preguntasModificar);
    // Clears the presenter and queues one answer before each check, so the counts of the second
    // check hold nothing of the first.
    auto responder = [&] {
        presentador_->Limpiar();
        presentador_->ResponderTexto(Tipo::Entrada, respuesta == kCancelada
                                                        ? std::optional<QString>()
                                                        : std::optional<QString>(respuesta));
    };
    responder();
    // The access is compared as int because the data column is int.
    QCOMPARE(int(PedirAccesoVer(lectura, escritura)), ver);
    const auto entradas = presentador_->De(Tipo::Entrada);
    // One prompt when the row names a title, none when the folder has no keys.
    QCOMPARE(entradas.size(), pregunta.isEmpty() ? 0 : 1);
    if (!pregunta.isEmpty())
        QCOMPARE(entradas[0].entrada.Titulo, pregunta);
    const bool cancelada = respuesta == kCancelada;
    // A cancelled prompt says nothing more; a wrong key is told.
    QCOMPARE(presentador_->De(Tipo::Aviso).size(),
             ver == int(TAccesoDocumento::Denegado) && !cancelada ? 1 : 0);

    responder();
    // Modifying needs write access: a read key alone gives false.
    QCOMPARE(PedirAccesoModificar(lectura, escritura), modificar);
    // No prompt where only a read key exists: the refusal comes without asking.
    QCOMPARE(presentador_->De(Tipo::Entrada).size(), preguntasModificar);
    // A refusal says why, unless the clerk cancelled the prompt.
    QCOMPARE(presentador_->De(Tipo::Aviso).size(),
             modificar || (cancelada && preguntasModificar > 0) ? 0 : 1);
}

// ---- posting ---------------------------------------------------------------

void TestNavegador::grabacion_data()
{
    // Each row: the program, the source code and start mode, the source document, and the table
    // and key column where its flag is read.
    QTest::addColumn<bool>("comercial");
    QTest::addColumn<QString>("origen");
    QTest::addColumn<int>("modo");
    QTest::addColumn<int>("idOrigen");
    QTest::addColumn<QString>("tabla");
    QTest::addColumn<QString>("clave");
    QTest::addColumn<bool>("marcado");

    // FV in start mode 2 marks invoice 101 in FACTURASVENTA.
    QTest::newRow("FV in mode 2") << true << "FV" << 2 << 101 << "FACTURASVENTA"
                                  << "IDFACTURASVENTA" << true;
    // FY names the same table and row, yet nothing is marked.
    QTest::newRow("FY in mode 2: no marking row") << true << "FY" << 2 << 101 << "FACTURASVENTA"
                                                  << "IDFACTURASVENTA" << false;
    // Start mode 0 after a tree click still marks budget 701.
    QTest::newRow("PR after a tree click") << true << "PR" << 0 << 701 << "PRESUPUESTOSVENTA"
                                           << "IDPRESUPUESTOSVENTA" << true;
    // CL marks nothing, whatever row the id names.
    QTest::newRow("CL after a tree click") << true << "CL" << 0 << 101 << "FACTURASVENTA"
                                           << "IDFACTURASVENTA" << false;
    // Mode 3 marks nothing, even for FV.
    QTest::newRow("FV in mode 3") << true << "FV" << 3 << 101 << "FACTURASVENTA"
                                  << "IDFACTURASVENTA" << false;
    // In accounting, FV in mode 2 and AP after a tree click both mark entry 1 of DIARIO, while CL
    // marks nothing there either.
    QTest::newRow("accounting FV in mode 2") << false << "FV" << 2 << 1 << "DIARIO"
                                             << "IDDIARIO_DIA" << true;
    QTest::newRow("accounting AP after a tree click") << false << "AP" << 0 << 1 << "DIARIO"
                                                      << "IDDIARIO_DIA" << true;
    QTest::newRow("accounting CL after a tree click") << false << "CL" << 0 << 1 << "DIARIO"
                                                      << "IDDIARIO_DIA" << false;
}

// Posts a new document through the sheet and checks the copy, its name and content, the caller's
// flag, and the session values the post clears.
void TestNavegador::grabacion()
{
    QFETCH(bool, comercial);
    QFETCH(QString, origen);
    QFETCH(int, modo);
    QFETCH(int, idOrigen);
    QFETCH(QString, tabla);
    QFETCH(QString, clave);
    QFETCH(bool, marcado);
    // The accounting rows need the module on the accounting database, so the module built in
    // init() is replaced.
    abrirModulo(comercial);
    // Path of the database whose flag is read, the one matching the program.
    const QString llamante = comercial ? entorno_->comercial : entorno_->contabilidad;
    TValoresSesion& s = Sesion();
    // Current and initial values are set together; the checks below expect a successful post to
    // clear both.
    s.IdDocumentoOrigen = s.IdDocumentoOrigenInicial = idOrigen;
    s.CodigoOrigenDocumento = s.CodigoOrigenDocumentoInicial = origen;
    s.ModoInicioDocumentos = modo;
    // 5000 bytes of content, compared byte for byte with the copy, so the file must have been
    // copied and not only named.
    const QByteArray contenido(5000, 'p');
    s.RutaFicheroOriginal = original(QStringLiteral("doc.pdf"), contenido);
    if (!comercial)
        QDir().mkpath(raiz() + QStringLiteral("/COMPRAS/FACTURAS/2024"));
    ContextoLinea(datos(), raiz(), 12, QStringLiteral("COMPRAS"), QStringLiteral("FACTURAS"),
                  QStringLiteral("2024"));
    // Binds the sheet's post to the real GrabarDocumento, so the FichaPrueba's confirmation runs
    // the whole posting.
    datos().PulsarGrabarDocumento = [this] { GrabarDocumento(datos()); };
    FichaPrueba ficha(datos());
    AbrirDocumentos(datos());
    // insert() opens the sheet; the FichaPrueba counts that as one insert.
    datos().tDocumentos->insert();
    QCOMPARE(ficha.altas, 1);

    // Fixture ids start at 1001 and filed ids come out below 1000, so this selects only the
    // document just filed.
    const auto filas = Filas(base(), QStringLiteral("SELECT RUTAFICHERO_SERVIDOR, NOMBRE_FICHERO "
                                                    "FROM DOCUMENTOS WHERE IDDOCUMENTOS < 1000"));
    QCOMPARE(filas.size(), 1);
    // The source doc.pdf is stored as doc_1.pdf, its name with _1 added.
    QCOMPARE(filas[0][1].toString(), QStringLiteral("doc_1.pdf"));
    QCOMPARE(LeerFichero(filas[0][0].toString()), contenido);
    // Read over a separate attachment, so the flag shows only if the mark was committed.
    QCOMPARE(marca(llamante, tabla, clave, idOrigen), marcado ? 1 : 0);
    // Every source value is cleared after the post, so a later insert does not file against the
    // same source document.
    QCOMPARE(s.IdDocumentoOrigen, 0);
    QCOMPARE(s.IdDocumentoOrigenInicial, 0);
    QVERIFY(s.CodigoOrigenDocumento.isEmpty());
    QVERIFY(s.CodigoOrigenDocumentoInicial.isEmpty());
    QVERIFY(s.RutaFicheroOriginal.isEmpty());
    // IdDocumentoInsertado holds the id of the row just filed.
    QVERIFY(s.IdDocumentoInsertado > 0);
    // Closing the caller's connection keeps the marking.
    modulo_.reset();
    // Read again after the module and its connections are gone: the mark has persisted.
    QCOMPARE(marca(llamante, tabla, clave, idOrigen), marcado ? 1 : 0);
}

void TestNavegador::facturaElectronicaNombraLaCopia()
{
    // FX names an electronic invoice: its copy takes the next free name and its path goes into the
    // invoice row instead of a mark.
    TValoresSesion& s = Sesion();
    s.IdDocumentoOrigen = s.IdDocumentoOrigenInicial = 102;
    s.CodigoOrigenDocumento = s.CodigoOrigenDocumentoInicial = QStringLiteral("FX");
    s.ModoInicioDocumentos = 2;
    s.RutaFicheroOriginal = original(QStringLiteral("efactura.pdf"));
    ContextoLinea(datos(), raiz(), 12, QStringLiteral("COMPRAS"), QStringLiteral("FACTURAS"),
                  QStringLiteral("2024"));
    const QString carpeta = raiz() + QStringLiteral("/COMPRAS/FACTURAS/2024/");
    // efactura_1.pdf already exists in the folder, so the copy has to skip that name.
    EscribirFichero(carpeta + QStringLiteral("efactura_1.pdf"), "ocupado");
    datos().PulsarGrabarDocumento = [this] { GrabarDocumento(datos()); };
    FichaPrueba ficha(datos());
    AbrirDocumentos(datos());
    datos().tDocumentos->insert();
    const QString copia = carpeta + QStringLiteral("efactura_2.pdf");
    // The free name is efactura_2.pdf, one past the occupied one.
    QVERIFY(QFile::exists(copia));
    db::Database otra;
    ConectarBase(otra, entorno_->comercial);
    // Invoice row 102 holds the path of the copy made here.
    QCOMPARE(Valor(otra,
                   QStringLiteral("SELECT EFACTURA_RUTA_FICHERO FROM FACTURASVENTA WHERE "
                                  "IDFACTURASVENTA = :ID"),
                   {102})
                 .toString(),
             copia);
    // The electronic invoice gets its path but no LEGAJARIOSN mark.
    QCOMPARE(marca(entorno_->comercial, QStringLiteral("FACTURASVENTA"),
                   QStringLiteral("IDFACTURASVENTA"), 102),
             0);
    // The history's "DN" names the same copy.
    QCOMPARE(Valor(base(), QStringLiteral("SELECT RUTADOCUMENTOVERSION FROM HISTORICODOCUMENTOS "
                                          "WHERE TIPOOPERACION = 'DN'"))
                 .toString(),
             copia);
}

void TestNavegador::postFallidoNoMarcaNiCopia()
{
    // The same start values as a marking FV post, so a successful post would mark 101.
    TValoresSesion& s = Sesion();
    s.IdDocumentoOrigen = s.IdDocumentoOrigenInicial = 101;
    s.CodigoOrigenDocumento = s.CodigoOrigenDocumentoInicial = QStringLiteral("FV");
    s.ModoInicioDocumentos = 2;
    s.RutaFicheroOriginal = original(QStringLiteral("roto.pdf"));
    ContextoLinea(datos(), raiz(), 12, QStringLiteral("COMPRAS"), QStringLiteral("FACTURAS"),
                  QStringLiteral("2024"));
    datos().PulsarGrabarDocumento = [this] { GrabarDocumento(datos()); };
    FichaPrueba ficha(datos());
    // A required column emptied on the sheet: the post fails.
    ficha.alAbrir = [this] {
        // USUARIOALTA is cleared as the sheet opens, before the post, which then throws.
        datos().tDocumentos->fieldByName(QStringLiteral("USUARIOALTA")).clear();
    };
    AbrirDocumentos(datos());
    QVERIFY_THROWS_EXCEPTION(std::exception, datos().tDocumentos->insert());
    // Takes the table out of insert state so the selects below and cleanup() meet no pending row.
    if (datos().tDocumentos->isEditing())
        datos().tDocumentos->cancel();
    // No id below 1000: nothing was filed.
    QCOMPARE(Valor(base(), QStringLiteral("SELECT COUNT(*) FROM DOCUMENTOS WHERE IDDOCUMENTOS < "
                                          "1000"))
                 .toInt(),
             0);
    // No copy roto_1.pdf was left in the folder either.
    QVERIFY(!QFile::exists(raiz() + QStringLiteral("/COMPRAS/FACTURAS/2024/roto_1.pdf")));
    // Invoice 101 stays unmarked.
    QCOMPARE(marca(entorno_->comercial, QStringLiteral("FACTURASVENTA"),
                   QStringLiteral("IDFACTURASVENTA"), 101),
             0);
    // The source document is still the session's: a retry can mark it.
    QCOMPARE(s.IdDocumentoOrigenInicial, 101);
    QCOMPARE(s.CodigoOrigenDocumentoInicial, QStringLiteral("FV"));
}

void TestNavegador::edicionNoCopiaNiMarca()
{
    // Editing an existing document must neither copy a file nor write an invoice path, even with
    // source values still in the session.
    TValoresSesion& s = Sesion();
    // A cancelled filing left the electronic invoice in the session.
    s.IdDocumentoOrigen = s.IdDocumentoOrigenInicial = 102;
    s.CodigoOrigenDocumento = s.CodigoOrigenDocumentoInicial = QStringLiteral("FX");
    s.ModoInicioDocumentos = 2;
    // Opens the documents on 1001, the FACTURAS 2024 document.
    AbrirDocumentos(datos(), 1001);
    // EdicionInterna is true only around edit() and false again before the field is changed and
    // posted.
    datos().EdicionInterna = true;
    datos().tDocumentos->edit();
    datos().EdicionInterna = false;
    datos()
        .tDocumentos->fieldByName(QStringLiteral("TITULO_FICHERO"))
        .setValue(QStringLiteral("Otro"));
    // The post of an edit; only the title of 1001 changes.
    GrabarDocumento(datos());
    QCOMPARE(Valor(base(), QStringLiteral("SELECT TITULO_FICHERO FROM DOCUMENTOS WHERE "
                                          "IDDOCUMENTOS = 1001"))
                 .toString(),
             QStringLiteral("Otro"));
    db::Database otra;
    ConectarBase(otra, entorno_->comercial);
    // The FX source left in the session got no path.
    QVERIFY(Valor(otra, QStringLiteral("SELECT EFACTURA_RUTA_FICHERO FROM FACTURASVENTA WHERE "
                                       "IDFACTURASVENTA = 102"))
                .isNull());
    // The initial source stays in the session, since nothing was filed.
    QCOMPARE(s.IdDocumentoOrigenInicial, 102);
}

// ---- the window ------------------------------------------------------------

void TestNavegador::ventanaSeleccionaElUltimoNodo()
{
    // Constructing the window alone is expected to bind PulsarGrabarDocumento; the check runs
    // before InicializarFormulario.
    TFormMantenimientoDocumentos ventana;
    QVERIFY(datos().PulsarGrabarDocumento);
    ventana.InicializarFormulario();
    QVERIFY(ventana.ArbolCargado);
    // The window builds as many nodes as arbol_ holds.
    QCOMPARE(ventana.Arbol().size(), arbol_.size());
    // Index 11 is "  A;32", the last node added.
    QCOMPARE(ventana.NodoSeleccionado(), int(arbol_.size()) - 1);
    // Open mode 0 lists the folder of the node added last.
    QCOMPARE(datos().CarpetaActual.IdLineaActual, 32);
    // COMPRAS, VENTAS and ARCHIVO at the top; every other node hangs below one of them.
    QCOMPARE(ventana.HTMLTreeListBalance->topLevelItemCount(), 3);
    // Qt::UserRole + 2 holds the node's text as built, leading spaces included.
    QCOMPARE(ventana.HTMLTreeListBalance->topLevelItem(0)->data(0, Qt::UserRole + 2).toString(),
             QStringLiteral("  COMPRAS"));
}

void TestNavegador::insertarSoloEnUnaLinea_data()
{
    // Each row gives a node and whether an insert is allowed there: only on a node that is a line
    // and has no children.
    QTest::addColumn<QString>("nodo");
    QTest::addColumn<bool>("inserta");
    QTest::newRow("type") << "  COMPRAS" << false;
    QTest::newRow("container with subfolders") << "  FACTURAS;11" << false;
    QTest::newRow("container without subfolders") << "  ALBARANES;13" << true;
    QTest::newRow("subfolder") << "  2024;12" << true;
    QTest::newRow("container with a line without subfolder") << "  CAJA;31" << false;
    QTest::newRow("line without subfolder beside one") << "  ;31" << true;
    QTest::newRow("subfolder beside a line without one") << "  A;32" << true;
}

// Clicks the node, presses insert and expects either one sheet at the node's address or one
// refusal notice.
void TestNavegador::insertarSoloEnUnaLinea()
{
    QFETCH(QString, nodo);
    QFETCH(bool, inserta);
    TFormMantenimientoDocumentos ventana;
    ventana.InicializarFormulario();
    // A folder text left by an earlier opening lets nothing through.
    datos().CarpetaActual.CarpetaAPosicionar = QStringLiteral("   FACTURAS");
    FichaPrueba ficha(datos());
    // The sheet is left without filing, so an allowed insert writes nothing.
    ficha.confirmar = false;
    ventana.HTMLTreeListBalanceClick(indice(nodo));
    // Clears what opening and clicking showed, so only the insert's notices are counted.
    presentador_->Limpiar();
    ventana.PulsarInsertar();
    QCOMPARE(ficha.altas, inserta ? 1 : 0);
    const auto avisos = presentador_->De(Tipo::Aviso);
    QCOMPARE(avisos.size(), inserta ? 0 : 1);
    if (!inserta)
        QVERIFY(avisos[0].aviso.Texto.contains(QStringLiteral("En éste nivel no se pueden crear")));
    else
        QCOMPARE(ficha.direccion, ventana.TextoLabelDireccion());
}

void TestNavegador::posicionarPorTextoInsertaEnSuLinea()
{
    TFormMantenimientoDocumentos ventana;
    // Three leading spaces, unlike the node text "  ALBARANES;13", yet it still selects that node.
    datos().CarpetaActual.CarpetaAPosicionar = QStringLiteral("   ALBARANES");
    // Mode 1 with no line id: the text alone positions the tree.
    ventana.ModoApertura = 1;
    ventana.IdLineaApertura = 0;
    ventana.InicializarFormulario();
    QCOMPARE(ventana.NodoSeleccionado(), indice(QStringLiteral("  ALBARANES;13")));
    QCOMPARE(datos().CarpetaActual.IdLineaActual, 13);
    QCOMPARE(ventana.TextoLabelDireccion(), QStringLiteral("COMPRAS / ALBARANES"));
    // A source file, so the insert copies and files it.
    Sesion().RutaFicheroOriginal = original(QStringLiteral("albaran.pdf"));
    FichaPrueba ficha(datos());
    ventana.PulsarInsertar();
    QCOMPARE(ficha.altas, 1);
    const auto filas = Filas(base(), QStringLiteral("SELECT ID_LINEATIPODOCUMENTO, "
                                                    "RUTAFICHERO_SERVIDOR FROM DOCUMENTOS WHERE "
                                                    "IDDOCUMENTOS < 1000"));
    QCOMPARE(filas.size(), 1);
    QCOMPARE(filas[0][0].toInt(), 13);
    QVERIFY(QFile::exists(filas[0][1].toString()));
    // The list shows the new document.
    QCOMPARE(datos().qDocumentos->recordCount(), 3);
}

void TestNavegador::eliminarPideLaClaveDeEscritura()
{
    // A write key on ALBARANES; deleting there then needs it.
    Ejecutar(base(), QStringLiteral("UPDATE LINEASTIPODOCUMENTOS SET CLAVE_ESCRITURA = 'k' WHERE "
                                    "IDLINEASTIPODOCUMENTOS = 13"));
    TFormMantenimientoDocumentos ventana;
    ventana.InicializarFormulario();
    ventana.HTMLTreeListBalanceClick(indice(QStringLiteral("  ALBARANES;13")));
    auto cuantos = [this] {
        return Valor(base(), QStringLiteral("SELECT COUNT(*) FROM DOCUMENTOS WHERE "
                                            "ID_LINEATIPODOCUMENTO = 13"))
            .toInt();
    };
    // Wrong key: nothing deleted.
    presentador_->ResponderTexto(Tipo::Entrada, QStringLiteral("mal"));
    ventana.PulsarEliminar();
    QCOMPARE(cuantos(), 3);
    // Cancelled prompt: nothing deleted.
    presentador_->ResponderTexto(Tipo::Entrada, std::nullopt);
    ventana.PulsarEliminar();
    QCOMPARE(cuantos(), 3);
    // The right key, then yes to the AvisoError question: one document deleted.
    presentador_->ResponderTexto(Tipo::Entrada, QStringLiteral("k"));
    presentador_->Responder(Tipo::AvisoError, true);
    ventana.PulsarEliminar();
    QCOMPARE(cuantos(), 2);
    // Each press asked the key once: three presses, three prompts.
    QCOMPARE(presentador_->De(Tipo::Entrada).size(), 3);
}

void TestNavegador::ordenarConservaLaCarpeta()
{
    TFormMantenimientoDocumentos ventana;
    ventana.InicializarFormulario();
    ventana.HTMLTreeListBalanceClick(indice(QStringLiteral("  ALBARANES;13")));
    // The title click only sets the sort field; OrdenarLista then reads the list again.
    ventana.kvDBGridListaTitleButtonClick(QStringLiteral("TITULO_FICHERO"));
    // false sorts descending: "Albarán B" first of the folder's two rows.
    ventana.OrdenarLista(false);
    TkvIBQuery& q = *datos().qDocumentos;
    QCOMPARE(q.recordCount(), 2);
    q.first();
    QCOMPARE(q.fieldByName(QStringLiteral("TITULO_FICHERO")).asString(),
             QStringLiteral("Albarán B"));
    // true sorts ascending: "Albarán A" first, still two rows of the same folder.
    ventana.OrdenarLista(true);
    QCOMPARE(q.recordCount(), 2);
    q.first();
    QCOMPARE(q.fieldByName(QStringLiteral("TITULO_FICHERO")).asString(),
             QStringLiteral("Albarán A"));
    // An image column is refused.
    presentador_->Limpiar();
    // IconoTipo is a picture column; sorting by it is refused with one notice.
    ventana.kvDBGridListaTitleButtonClick(QStringLiteral("IconoTipo"));
    QCOMPARE(presentador_->De(Tipo::Aviso).size(), 1);
    // The refused click keeps the earlier sort field.
    QCOMPARE(ventana.CampoOrdenacion, QStringLiteral("TITULO_FICHERO"));
}

// The list and the tabs show names where the table holds codes, a picture
// per file type, the web flag as a check box; the sort menu names the
// column's title.
void TestNavegador::codigosPorNombre()
{
    // 1002 is marked as from FV and visible on the web; 1003 becomes from PR, file type T, hidden.
    Ejecutar(base(), QStringLiteral("UPDATE DOCUMENTOS SET ORIGEN_DOCUMENTO = 'FV', "
                                    "PLATAFORMAWEB_VISIBLESN = 1 WHERE IDDOCUMENTOS = 1002"));
    Ejecutar(base(), QStringLiteral("UPDATE DOCUMENTOS SET ORIGEN_DOCUMENTO = 'PR', TIPO_FICHERO = "
                                    "'T', PLATAFORMAWEB_VISIBLESN = 0 WHERE IDDOCUMENTOS = 1003"));
    // 1003 becomes an associated document of 1002.
    Ejecutar(base(), QStringLiteral("INSERT INTO DOCUMENTOSASOCIADOS VALUES (1002, 1003)"));
    // One 'DN' history line for 1002, the current row after the click.
    Ejecutar(base(),
             QStringLiteral("INSERT INTO HISTORICODOCUMENTOS (IDHISTORICODOCUMENTOS, "
                            "ID_DOCUMENTO, FECHAMOVIMIENTO, USUARIO, TIPOOPERACION, "
                            "RUTADOCUMENTOVERSION, FECHACREACION, FECHAMODIFICACION, "
                            "FECHAULTIMOACCESO) VALUES (1, 1002, '2024-05-01', 'ana', 'DN', "
                            "'', '2024-05-01', '2024-05-01', '2024-05-01')"));
    TFormMantenimientoDocumentos ventana;
    ventana.InicializarFormulario();
    ventana.HTMLTreeListBalanceClick(indice(QStringLiteral("  ALBARANES;13")));
    TkvDBGrid& lista = *ventana.kvDBGridLista;
    QCOMPARE(lista.model()->rowCount(), 2); // 1002 (P), then 1003 (T)
    QCOMPARE(Celda(lista, 0, QStringLiteral("ORIGEN_DOCUMENTO")).texto,
             QStringLiteral("Facturas de Venta"));
    QCOMPARE(Celda(lista, 1, QStringLiteral("ORIGEN_DOCUMENTO")).texto,
             QStringLiteral("Presupuestos"));
    // The picture cells are drawn by the grid itself and differ between the P and the T file.
    const TCelda pdf = Celda(lista, 0, QStringLiteral("IconoTipo"));
    const TCelda texto = Celda(lista, 1, QStringLiteral("IconoTipo"));
    QVERIFY(pdf.propia && texto.propia);
    QVERIFY(pdf.imagen != texto.imagen);
    // The web flag cells are drawn as check boxes and differ between 1 and 0.
    const TCelda visible = Celda(lista, 0, QStringLiteral("PLATAFORMAWEB_VISIBLESN"));
    const TCelda oculto = Celda(lista, 1, QStringLiteral("PLATAFORMAWEB_VISIBLESN"));
    QVERIFY(visible.propia && oculto.propia);
    QVERIFY(visible.imagen != oculto.imagen);
    // The associated grid follows the current row, 1002, and shows 1003's origin by name.
    QCOMPARE(Celda(*ventana.kvDBGridAsociados, 0, QStringLiteral("ORIGEN_DOCUMENTO")).texto,
             QStringLiteral("Presupuestos"));
    // 'DN' reads "Alta Documento".
    QCOMPARE(Celda(*ventana.kvDBGridHistorico, 0, QStringLiteral("TIPOOPERACION")).texto,
             QStringLiteral("Alta Documento"));

    // Emits the title click so the sort menu is built for FECHA_DOCUMENTO.
    emit lista.OnTitleButtonClick(QStringLiteral("FECHA_DOCUMENTO"));
    auto* menu = ventana.findChild<QMenu*>(QStringLiteral("PopupMenuOrdenar"));
    QVERIFY(menu);
    // Hidden at once so no popup is left open; its actions stay readable.
    menu->hide();
    // The menu names the column by its title, "Fecha Documento", not by the field name.
    QCOMPARE(menu->actions().first()->text(),
             QStringLiteral("Ordenar Ascendente por el Campo:   Fecha Documento"));
    QCOMPARE(menu->actions().last()->text(),
             QStringLiteral("Ordenar Descendente por el Campo:   Fecha Documento"));
}

// At the room the main window gives it (1300 x 900 less its side bar), the
// browser shows both tabs and the folder's whole path, and the search page's
// boxes stand in line.
void TestNavegador::nadaCortadoAlTamanoDeLaVentana()
{
    TFormMantenimientoDocumentos ventana;
    ventana.resize(1080, 850);
    ventana.InicializarFormulario();
    ventana.show();
    // Waits until the window is exposed, so the widths measured below are laid out ones.
    QVERIFY(QTest::qWaitForWindowExposed(&ventana));
    ventana.HTMLTreeListBalanceClick(indice(QStringLiteral("  2024;12")));
    // Lets the label's new text and the layout settle before measuring.
    QApplication::processEvents();
    QCOMPARE(ventana.LabelDireccion->text(), QStringLiteral("COMPRAS / FACTURAS / 2024"));
    // The label is at least as wide as its size hint, so the address is not cut.
    QVERIFY(ventana.LabelDireccion->width() >= ventana.LabelDireccion->sizeHint().width());
    const QTabBar* pestanas = ventana.PageControlPrincipal->tabBar();
    // Each tab's rect lies inside the tab bar's rect; the tab's name is printed on failure.
    for (int i = 0; i < pestanas->count(); ++i)
        QVERIFY2(pestanas->rect().contains(pestanas->tabRect(i)), qPrintable(pestanas->tabText(i)));
    // Tab 1 is the search page.
    ventana.PageControlPrincipal->setCurrentIndex(1);
    QApplication::processEvents();
    // Equal widths for the two search boxes.
    QCOMPARE(ventana.kvDBEditBuscarNumeroDocumento->width(),
             ventana.kvDBEditBuscarTituloDocumento->width());
}

void TestNavegador::insercionAlAbrirUnaVez()
{
    TFormMantenimientoDocumentos ventana;
    ventana.ModoApertura = 1;
    ventana.IdLineaApertura = 12;
    ventana.InsertarAlAbrir = true;
    FichaPrueba ficha(datos());
    ficha.confirmar = false;
    // FormShow, not InicializarFormulario, runs the opening here.
    ventana.FormShow();
    QCOMPARE(datos().CarpetaActual.IdLineaActual, 12);
    QCOMPARE(ventana.TextoLabelDireccion(), QStringLiteral("COMPRAS / FACTURAS / 2024"));
    // Not before the timer: the window is painted first.
    QCOMPARE(ficha.altas, 0);
    // Armed with a 500 ms interval.
    QVERIFY(ventana.Timer1->isActive());
    QCOMPARE(ventana.Timer1->interval(), 500);
    // Two ticks yet one sheet: only the first tick inserts and the timer is stopped after it.
    ventana.Timer1Timer();
    ventana.Timer1Timer();
    QCOMPARE(ficha.altas, 1);
    QVERIFY(!ventana.Timer1->isActive());
}

void TestNavegador::abrirEnLinea_data()
{
    // Nodes that are a line of their own: opening on that line must select exactly that node.
    QTest::addColumn<int>("linea");
    QTest::addColumn<QString>("nodo");
    QTest::newRow("container without subfolders") << 13 << "  ALBARANES;13";
    QTest::newRow("line without subfolder beside one") << 31 << "  ;31";
    QTest::newRow("line without container beside one") << 21 << "  ;21";
    QTest::newRow("container beside a line without one") << 22 << "  OTROS;22";
}

void TestNavegador::abrirEnLinea()
{
    QFETCH(int, linea);
    QFETCH(QString, nodo);
    TFormMantenimientoDocumentos ventana;
    ventana.ModoApertura = 1;
    // Mode 1 with a line id: the line, not a text, picks the node.
    ventana.IdLineaApertura = linea;
    ventana.FormShow();
    QCOMPARE(ventana.NodoSeleccionado(), indice(nodo));
    QCOMPARE(datos().CarpetaActual.IdLineaActual, linea);
}

void TestNavegador::verConClaveDeLectura_data()
{
    QTest::addColumn<QString>("respuesta");
    QTest::addColumn<bool>("abre");
    QTest::newRow("right") << "r" << true;
    QTest::newRow("wrong") << "x" << false;
}

// No desktop association here: the viewer cannot start, so nothing waits and
// nothing is recorded; the right key still readies the file read-only.
void TestNavegador::verConClaveDeLectura()
{
    // The row's answer to the read key prompt and whether the file ends up readied read-only.
    QFETCH(QString, respuesta);
    QFETCH(bool, abre);
    // An empty dir for every XDG variable, so no desktop association can be found.
    QTemporaryDir xdg;
    const char* const variables[] = {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_DATA_DIRS",
                                     "XDG_CONFIG_DIRS"};
    // Keeps each variable's earlier value, or the fact it had none, before pointing it at the
    // empty dir.
    QList<std::optional<QByteArray>> antes;
    for (const char* variable : variables) {
        antes << (qEnvironmentVariableIsSet(variable) ? std::optional(qgetenv(variable))
                                                      : std::nullopt);
        qputenv(variable, QFile::encodeName(xdg.path()));
    }
    // Puts the environment back when the test ends, also on a failed check: variables that had a
    // value get it back, the others are unset.
    auto restaurar = qScopeGuard([&] {
        for (qsizetype i = 0; i < antes.size(); ++i) {
            if (antes[i])
                qputenv(variables[i], *antes[i]);
            else
                qunsetenv(variables[i]);
        }
    });
    // A real file in the ALBARANES folder, linked to 1002 below.
    const QString fichero = raiz() + QStringLiteral("/COMPRAS/ALBARANES/f1002_1.pdf");
    EscribirFichero(fichero, "%PDF-1.4 albaran");
    Ejecutar(base(),
             QStringLiteral("UPDATE DOCUMENTOS SET RUTAFICHERO_SERVIDOR = :RUTA WHERE "
                            "IDDOCUMENTOS = 1002"),
             {fichero});
    Ejecutar(base(), QStringLiteral("UPDATE LINEASTIPODOCUMENTOS SET CLAVE_LECTURA = 'r' WHERE "
                                    "IDLINEASTIPODOCUMENTOS = 13"));
    TFormMantenimientoDocumentos ventana;
    ventana.InicializarFormulario();
    ventana.HTMLTreeListBalanceClick(indice(QStringLiteral("  ALBARANES;13")));
    // 1002 must be current for the view button to act on it.
    QVERIFY(datos().qDocumentos->locate(QStringLiteral("IDDOCUMENTOS"), 1002));
    presentador_->ResponderTexto(Tipo::Entrada, respuesta);
    // Refused, or let through to a viewer that cannot start: either way the
    // viewing ends there.
    QVERIFY_THROWS_EXCEPTION(EAbort, ventana.BitBtnVerDocumentoClick());
    // The attribute, not what this user may do (root writes anything).
    QCOMPARE(bool(QFile::permissions(fichero) & QFile::WriteOwner), !abre);
    // History lines of 1002 after the attempt.
    const int vistas = Valor(base(), QStringLiteral("SELECT COUNT(*) FROM HISTORICODOCUMENTOS "
                                                    "WHERE ID_DOCUMENTO = 1002"))
                           .toInt();
    // Nothing was viewed, so nothing is in the history.
    QCOMPARE(vistas, 0);
    // One prompt only, titled for the read key.
    QCOMPARE(presentador_->De(Tipo::Entrada).size(), 1);
    QCOMPARE(presentador_->De(Tipo::Entrada)[0].entrada.Titulo,
             QStringLiteral("Necesita Clave de Lectura"));
}

// A record whose file is gone: the view says so, asks no key and records
// nothing.
void TestNavegador::verSinFicheroLoDice()
{
    // Never written, so the path exists only in the row.
    const QString fichero = raiz() + QStringLiteral("/COMPRAS/ALBARANES/borrado.pdf");
    Ejecutar(base(),
             QStringLiteral("UPDATE DOCUMENTOS SET RUTAFICHERO_SERVIDOR = :RUTA WHERE "
                            "IDDOCUMENTOS = 1002"),
             {fichero});
    // A read key as well, to show the missing file is told before any key is asked.
    Ejecutar(base(), QStringLiteral("UPDATE LINEASTIPODOCUMENTOS SET CLAVE_LECTURA = 'r' WHERE "
                                    "IDLINEASTIPODOCUMENTOS = 13"));
    TFormMantenimientoDocumentos ventana;
    ventana.InicializarFormulario();
    ventana.HTMLTreeListBalanceClick(indice(QStringLiteral("  ALBARANES;13")));
    QVERIFY(datos().qDocumentos->locate(QStringLiteral("IDDOCUMENTOS"), 1002));
    // The click must throw ELegajario; returning normally fails the test.
    try {
        ventana.BitBtnVerDocumentoClick();
        QFAIL("a missing file was viewed without a word");
    } catch (const ELegajario& e) {
        // The message names the missing path.
        QVERIFY2(e.message().contains(fichero), qPrintable(e.message()));
    }
    // No prompt was shown.
    QVERIFY(presentador_->De(Tipo::Entrada).isEmpty());
    QCOMPARE(Valor(base(), QStringLiteral("SELECT COUNT(*) FROM HISTORICODOCUMENTOS WHERE "
                                          "ID_DOCUMENTO = 1002"))
                 .toInt(),
             0);
}

void TestNavegador::asociarDocumentoExterno_data()
{
    // Whether the sheet files the linked document or is left without filing.
    QTest::addColumn<bool>("confirmar");
    QTest::newRow("filed") << true;
    QTest::newRow("cancelled") << false;
}

void TestNavegador::asociarDocumentoExterno()
{
    QFETCH(bool, confirmar);
    TFormMantenimientoDocumentos ventana;
    ventana.InicializarFormulario();
    ventana.HTMLTreeListBalanceClick(indice(QStringLiteral("  ALBARANES;13")));
    TkvIBQuery& q = *datos().qDocumentos;
    // 1003 is the document the new one gets linked to.
    QVERIFY(q.locate(QStringLiteral("IDDOCUMENTOS"), 1003));
    // The external file to link.
    Sesion().RutaFicheroOriginal = original(QStringLiteral("anexo.pdf"));
    FichaPrueba ficha(datos());
    ficha.confirmar = confirmar;
    // The sheet clears the flag when it is left without filing.
    if (!confirmar)
        ficha.alAbrir = [] { Sesion().AsociandoDocumento = false; };
    // Linking opens the sheet once in both rows.
    ventana.LabelEnlazarFicheroExternoClick();
    QCOMPARE(ficha.altas, 1);
    const auto asociados = Filas(base(), QStringLiteral("SELECT ID_DOCUMENTO, ID_DOCUMENTOASOCIADO "
                                                        "FROM DOCUMENTOSASOCIADOS"));
    const auto da = Filas(base(), QStringLiteral("SELECT ID_DOCUMENTO FROM HISTORICODOCUMENTOS "
                                                 "WHERE TIPOOPERACION = 'DA'"));
    QCOMPARE(asociados.size(), confirmar ? 1 : 0);
    QCOMPARE(da.size(), confirmar ? 1 : 0);
    if (confirmar) {
        // 1003 is the document and the new one its associated, with one 'DA' history line for
        // 1003.
        QCOMPARE(asociados[0][0].toInt(), 1003);
        QCOMPARE(asociados[0][1].toInt(), Sesion().IdDocumentoInsertado);
        QCOMPARE(da[0][0].toInt(), 1003);
    }
    // The source code and the linking flag are cleared in both rows.
    QVERIFY(Sesion().CodigoOrigenDocumento.isEmpty());
    QVERIFY(!Sesion().AsociandoDocumento);
}

// ---- the folder chooser and the default folder ------------------------------

void TestNavegador::preferencia(const QString& programa, const QString& grupo,
                                const QString& nombre, const QString& contenedora,
                                const QString& subcarpeta, int linea)
{
    // Emptied every time, so an empty grupo leaves no preference at all.
    Ejecutar(base(), QStringLiteral("DELETE FROM PREFERENCIAS"));
    if (!grupo.isEmpty()) {
        // Empty text is written as NULL.
        auto texto = [](const QString& t) { return t.isEmpty() ? QVariant() : QVariant(t); };
        Ejecutar(base(),
                 QStringLiteral("INSERT INTO PREFERENCIAS (IDPREFERENCIAS, "
                                "ID_EMPRESAADMINISTRADOR, PROGRAMA_ORIGEN, %1_NOMBRE, "
                                "%1_CARPETACONTENEDORA, %1_SUBCARPETA, %1_ID_LINEASTIPODOCUMENTOS) "
                                "VALUES (1, 1, :PROGRAMA, :NOMBRE, :CONTENEDORA, :SUBCARPETA, "
                                ":LINEA)")
                     .arg(grupo),
                 {programa, texto(nombre), texto(contenedora), texto(subcarpeta),
                  linea ? QVariant(linea) : QVariant()});
    }
    // Reopened on company 1 so the module sees the row just written.
    TkvIBDataSet& p = *datos().tPreferencias;
    p.close();
    p.setParam(QStringLiteral("ParIdEmpresaAdministrador"), 1);
    p.open();
}

void TestNavegador::carpetaPorDefecto_data()
{
    // Per row: source code, program, preference group and folder, then the expected default flag,
    // line and reference slots.
    QTest::addColumn<QString>("origen");
    QTest::addColumn<bool>("comercial");
    QTest::addColumn<QString>("grupo");
    QTest::addColumn<QString>("contenedora");
    QTest::addColumn<QString>("subcarpeta");
    QTest::addColumn<int>("linea");
    QTest::addColumn<int>("porDefecto");
    QTest::addColumn<QString>("idLinea");
    QTest::addColumn<QString>("documento"); // slot 10
    QTest::addColumn<QString>("titulo");    // slot 0
    // FACTURAS/2024 (line 12) holds 1001; ALBARANES (13) 1002 and 1003 of the
    // company, 1000 and 1004 of another; CAJA (31) holds none.
    QTest::newRow("FV commercial, subfolder") << "FV" << true << "VFA"
                                              << "FACTURAS"
                                              << "2024" << 12 << 1 << "12"
                                              << "1001"
                                              << "Factura 2024";
    // In accounting, FV reads the CONFV group.
    QTest::newRow("FV accounting takes CONFV") << "FV" << false << "CONFV"
                                               << "FACTURAS"
                                               << "2024" << 12 << 1 << "12"
                                               << "1001"
                                               << "Factura 2024";
    // In accounting, a VFA row is not read, so there is no default.
    QTest::newRow("FV accounting ignores VFA") << "FV" << false << "VFA"
                                               << "FACTURAS"
                                               << "2024" << 12 << 0 << "0"
                                               << ""
                                               << "";
    // LV reads CLI; the first document of ALBARANES for company 1 is 1002, not 1000 or 1004 of
    // company 2.
    QTest::newRow("LV takes CLI, own company only") << "LV" << true << "CLI"
                                                    << "ALBARANES"
                                                    << "" << 13 << 1 << "13"
                                                    << "1002"
                                                    << "Albarán A";
    // A line that holds nothing is still the default, with empty slots.
    QTest::newRow("empty line") << "AC" << true << "CAL"
                                << "CAJA"
                                << "" << 31 << 1 << "31"
                                << ""
                                << "";
    QTest::newRow("year line beside a line without subfolder") << "AC" << true << "CAL"
                                                               << "CAJA"
                                                               << "A" << 32 << 1 << "32"
                                                               << ""
                                                               << "";
    QTest::newRow("container with subfolders") << "FV" << true << "VFA"
                                               << "FACTURAS"
                                               << "" << 11 << 0 << "0"
                                               << ""
                                               << "";
    QTest::newRow("type only") << "FV" << true << "VFA"
                               << ""
                               << "" << 0 << 0 << "0"
                               << ""
                               << "";
    // A subfolder name that is not in the tree: no default.
    QTest::newRow("renamed subfolder") << "FV" << true << "VFA"
                                       << "FACTURAS"
                                       << "2025" << 12 << 0 << "0"
                                       << ""
                                       << "";
    QTest::newRow("line of another subfolder") << "FV" << true << "VFA"
                                               << "FACTURAS"
                                               << "2024" << 11 << 0 << "0"
                                               << ""
                                               << "";
    // XX has no group, so nothing is read.
    QTest::newRow("XX has no group") << "XX" << true << "VFA"
                                     << "FACTURAS"
                                     << "2024" << 12 << 0 << "0"
                                     << ""
                                     << "";
    QTest::newRow("no preference row") << "FV" << true << ""
                                       << ""
                                       << "" << 0 << 0 << "0"
                                       << ""
                                       << "";
}

// Builds the chooser with a preference and checks its default line, the node it selects and the
// reference slots it fills.
void TestNavegador::carpetaPorDefecto()
{
    QFETCH(QString, origen);
    QFETCH(bool, comercial);
    QFETCH(QString, grupo);
    QFETCH(QString, contenedora);
    QFETCH(QString, subcarpeta);
    QFETCH(int, linea);
    QFETCH(int, porDefecto);
    QFETCH(QString, idLinea);
    QFETCH(QString, documento);
    QFETCH(QString, titulo);
    abrirModulo(comercial);
    // Documents of another company, one older than the company's own.
    crearDocumento(1000, 13, QStringLiteral("De otra empresa"), 2);
    // Every document gets the session's program, so the accounting rows list them too.
    Ejecutar(base(), QStringLiteral("UPDATE DOCUMENTOS SET PROGRAMAORIGEN = :P"),
             {Sesion().ProgramaOrigen});
    Sesion().CodigoOrigenDocumento = origen;
    preferencia(Sesion().ProgramaOrigen, grupo, QStringLiteral("COMPRAS"), contenedora, subcarpeta,
                linea);
    // Every slot set to "viejo" so an untouched slot shows as such.
    DatosDocumentoReferencia() = QStringList(kSlotsDocumentoReferencia, QStringLiteral("viejo"));
    TFormSeleccionCarpetas ventana;
    // The title, leading space included.
    QCOMPARE(ventana.windowTitle(), QStringLiteral(" Selección Carpeta Contenedora"));
    QCOMPARE(ventana.CarpetaPorDefecto, porDefecto);
    // Compared as text: "0" for no default.
    QCOMPARE(ventana.IdLineaSeleccionada, idLinea);
    const QStringList& referencia = DatosDocumentoReferencia();
    QCOMPARE(referencia.size(), kSlotsDocumentoReferencia);
    if (porDefecto == 0) {
        // Untouched, and the window selects the node added last.
        QCOMPARE(referencia[10], QStringLiteral("viejo"));
        QCOMPARE(ventana.NodoSeleccionado(), int(ventana.Arbol().size()) - 1);
        return;
    }
    // The selected node carries the default line.
    QCOMPARE(ventana.Arbol()[ventana.NodoSeleccionado()].idLinea, linea);
    QCOMPARE(referencia[10], documento);
    QCOMPARE(referencia[0], titulo);
    // Slot 1 is the file name f<id>.pdf that crearDocumento gives, empty for a line without
    // documents.
    QCOMPARE(referencia[1],
             documento.isEmpty() ? QString() : QStringLiteral("f%1.pdf").arg(documento));
    // Slot 2 also reads the id; crearDocumento gives the same value as id and registry number, so
    // this check cannot tell those two apart.
    QCOMPARE(referencia[2], documento);
    // Shown or not, the default stands as the choice.
    ventana.reject();
    QCOMPARE(ventana.IdLineaSeleccionada, idLinea);
}

void TestNavegador::eleccionAlCerrar_data()
{
    QTest::addColumn<QString>("clic"); // the node clicked, empty: none
    QTest::addColumn<bool>("doble");   // a double click, then no close box
    QTest::addColumn<int>("linea");    // the choice, 0: none
    QTest::addColumn<bool>("abierta"); // the double click left it open
    // No click, then the close box: no choice.
    QTest::newRow("close box, no click") << "" << false << 0 << false;
    QTest::newRow("click, close box") << "  ALBARANES;13" << false << 13 << false;
    QTest::newRow("double click on a subfolder") << "  2024;12" << true << 12 << false;
    // A double click on a type shows a notice and keeps the window open.
    QTest::newRow("double click on a type") << "  COMPRAS" << true << 0 << true;
    QTest::newRow("double click on a container with subfolders")
        << "  FACTURAS;11" << true << 0 << true;
    // A click on a type, then the close box: still no choice.
    QTest::newRow("click on a type, close box") << "  VENTAS" << false << 0 << false;
}

// Runs the chooser through its hook, clicking or double-clicking one node, closes it if still
// open, and checks the line returned.
void TestNavegador::eleccionAlCerrar()
{
    QFETCH(QString, clic);
    QFETCH(bool, doble);
    QFETCH(int, linea);
    QFETCH(bool, abierta);
    // XX has no preference group, so the chooser starts without a default.
    Sesion().CodigoOrigenDocumento = QStringLiteral("XX");
    bool quedoAbierta = false;
    // The hook runs in place of the modal run, on the already built window.
    TFormSeleccionCarpetas::Ejecutor() = [&](TFormSeleccionCarpetas& v) {
        QCOMPARE(v.CarpetaPorDefecto, 0);
        QCOMPARE(v.IdLineaSeleccionada, QStringLiteral("0"));
        v.show();
        if (!clic.isEmpty() && doble)
            v.HTMLTreeListBalanceDblClick(indice(clic));
        else if (!clic.isEmpty())
            v.HTMLTreeListBalanceClick(indice(clic));
        // Still visible means no choice was taken; reject closes it as the close box would.
        quedoAbierta = v.isVisible();
        if (quedoAbierta)
            v.reject();
    };
    // nullptr: the chooser gets no parent widget.
    QCOMPARE(TFormSeleccionCarpetas::ElegirCarpeta(nullptr), linea);
    // Only a valid double click closes the window by itself.
    QCOMPARE(quedoAbierta, abierta || !doble);
    // One notice for each refused double click, none otherwise.
    QCOMPARE(presentador_->De(Tipo::Aviso).size(), abierta ? 1 : 0);
    // Slot 10 holds the first document of the chosen line: 1002 for 13, 1001 for 12, empty
    // otherwise.
    QCOMPARE(DatosDocumentoReferencia()[10], linea == 13   ? QStringLiteral("1002")
                                             : linea == 12 ? QStringLiteral("1001")
                                                           : QString());
}

void TestNavegador::eleccionConTeclado_data()
{
    QTest::addColumn<QStringList>("teclas"); // on the tree, from the node added last
    QTest::addColumn<bool>("archiva");       // the node picked is the choice
    QTest::addColumn<bool>("abierta");       // still open after the keys
    // Up from CAJA's "A" passes over its nameless line, CAJA and the types
    // ARCHIVO and VENTAS to 2024.
    const QStringList hasta2024{"Up", "Up", "Up", "Up", "Up"};
    // Esc after the arrows closes, keeping the arrowed node as the choice.
    QTest::newRow("arrows, Esc keeps the pick")
        << hasta2024 + QStringList{"Escape"} << true << false;
    QTest::newRow("arrows, Enter files there")
        << hasta2024 + QStringList{"Return"} << true << false;
    QTest::newRow("Enter on the node added last") << QStringList{"Return"} << true << false;
    // Home goes to the first type; Enter there keeps the window open with a notice.
    QTest::newRow("Enter on a type: the notice, still open")
        << QStringList{"Home", "Return"} << false << true;
    // Esc with no key before closes without a choice.
    QTest::newRow("Esc alone chooses nothing") << QStringList{"Escape"} << false << false;
}

// The keyboard picks as the mouse does: an arrow is a click, Enter a double
// click, and Esc closes with the node picked.
void TestNavegador::eleccionConTeclado()
{
    QFETCH(QStringList, teclas);
    QFETCH(bool, archiva);
    QFETCH(bool, abierta);
    Sesion().CodigoOrigenDocumento = QStringLiteral("XX");
    // Maps the names in the rows to Qt keys.
    const QMap<QString, Qt::Key> nombres{{"Up", Qt::Key_Up},
                                         {"Home", Qt::Key_Home},
                                         {"Return", Qt::Key_Return},
                                         {"Escape", Qt::Key_Escape}};
    // Stays default-constructed unless Return or Escape comes.
    TNodoCarpeta picado;
    bool quedoAbierta = false;
    TFormSeleccionCarpetas::Ejecutor() = [&](TFormSeleccionCarpetas& v) {
        v.show();
        // Key events reach the tree only once its window is active.
        QVERIFY(QTest::qWaitForWindowActive(&v));
        v.HTMLTreeListBalance->setFocus();
        for (const QString& tecla : teclas) {
            // Reads the node before the key, because Return or Escape may close the window.
            if (tecla == QLatin1String("Return") || tecla == QLatin1String("Escape"))
                picado = v.Arbol().value(v.NodoSeleccionado());
            QTest::keyClick(v.HTMLTreeListBalance, nombres.value(tecla));
        }
        quedoAbierta = v.isVisible();
        if (quedoAbierta)
            v.reject();
    };
    const int linea = TFormSeleccionCarpetas::ElegirCarpeta(nullptr);
    QCOMPARE(quedoAbierta, abierta);
    QCOMPARE(presentador_->De(Tipo::Aviso).size(), abierta ? 1 : 0);
    // Esc alone leaves the node added last, "  A;32", picked, which is a line node though nothing
    // is chosen.
    QCOMPARE(EsNodoDeLinea(picado), archiva || teclas == QStringList{"Escape"});
    // Zero when nothing was filed.
    QCOMPARE(linea, archiva ? picado.idLinea : 0);
}

// Start mode 2 without a default folder: a choice inserts into its line, no
// choice inserts nothing.
void TestNavegador::altaSinEleccionNoArchiva()
{
    // PO with no preference row: no default folder, so the chooser decides.
    Sesion().CodigoOrigenDocumento = QStringLiteral("PO");
    for (const bool elige : {false, true}) {
        // Set again on each pass because a start clears ModoInicio.
        Sesion().ModoInicio = 2;
        // Captures elige by reference, so each pass's hook sees that pass's value.
        TFormSeleccionCarpetas::Ejecutor() = [&](TFormSeleccionCarpetas& v) {
            if (elige)
                v.HTMLTreeListBalanceDblClick(indice(QStringLiteral("  2024;12")));
        };
        TFormMantenimientoDocumentos ventana;
        FichaPrueba ficha(datos());
        ficha.confirmar = false;
        ventana.InicializarFormulario();
        // A choice: one sheet; no choice: none.
        QCOMPARE(ficha.altas, elige ? 1 : 0);
        // The window records that no folder was chosen.
        QCOMPARE(ventana.SinCarpetaElegida, !elige);
        if (elige)
            QCOMPARE(datos().CarpetaActual.IdLineaActual, 12);
    }
}

// An unattended filing reads no rows of the folder it files into: nobody sees
// the list. The folder's context, which the insert needs, is loaded all the
// same.
void TestNavegador::altaDesatendidaSinLista_data()
{
    QTest::addColumn<bool>("desatendida");
    QTest::newRow("unattended") << true;
    QTest::newRow("with a window") << false;
}

void TestNavegador::altaDesatendidaSinLista()
{
    QFETCH(bool, desatendida);
    TValoresSesion& s = Sesion();
    s.CodigoOrigenDocumento = QStringLiteral("PO");
    s.ModoInicio = 2;
    // Unattended only in the first row.
    s.ModoAutomatico = desatendida;
    // Restores the unattended flag, the ending hook and the chooser hook, also when a check fails.
    auto restaurar = qScopeGuard([&] {
        s.ModoAutomatico = false;
        datos().TerminarModoAutomatico = nullptr;
        TFormSeleccionCarpetas::Ejecutor() = nullptr;
    });
    // An ending that does nothing, for the unattended run.
    datos().TerminarModoAutomatico = [] {};
    TFormSeleccionCarpetas::Ejecutor() = [&](TFormSeleccionCarpetas& v) {
        v.HTMLTreeListBalanceDblClick(indice(QStringLiteral("  2024;12")));
    };
    TFormMantenimientoDocumentos ventana;
    FichaPrueba ficha(datos());
    ficha.confirmar = false;
    ventana.InicializarFormulario();
    // Unattended, the sheet is confirmed without being shown; with a window it is shown once.
    QCOMPARE(desatendida ? ficha.confirmadasSinVer : ficha.altas, 1);
    // Unattended, the list query is never opened.
    QCOMPARE(datos().qDocumentos->isActive(), !desatendida);
    const TCarpetaActual& c = datos().CarpetaActual;
    QCOMPARE(c.IdLineaActual, 12);
    QCOMPARE(c.CarpetaContenedoraActual, QStringLiteral("FACTURAS"));
    QCOMPARE(c.SubcarpetaActual, QStringLiteral("2024"));
    QVERIFY(!c.RutaCompartidaActual.isEmpty());
}

// ---- roads across pages and start modes ------------------------------------

void TestNavegador::arrancarEnModo2(const QString& origen, int idOrigen, const QString& nodo)
{
    TValoresSesion& s = Sesion();
    // Current and initial start values are set together for mode 2.
    s.ModoInicio = s.ModoInicioDocumentos = 2;
    s.CodigoOrigenDocumento = s.CodigoOrigenDocumentoInicial = origen;
    s.IdDocumentoOrigen = s.IdDocumentoOrigenInicial = idOrigen;
    // nodo is captured by value because the hook runs after this call has returned.
    TFormSeleccionCarpetas::Ejecutor() = [this, nodo](TFormSeleccionCarpetas& v) {
        v.HTMLTreeListBalanceDblClick(indice(nodo));
    };
    // The copier runs without its progress display.
    datos().Copiador->Progress = false;
}

QList<int> TestNavegador::idsListados()
{
    // Read off the module's list query at the moment of the call.
    return IdsDocumentos(*datos().qDocumentos);
}

// Back on the folder page the list is the folder's, whatever the start-up
// context still holds.
void TestNavegador::vueltaDeLaBusqueda_data()
{
    QTest::addColumn<bool>("comercial");
    QTest::addColumn<int>("modo");
    QTest::addColumn<bool>("confirmar");
    QTest::addColumn<int>("filas");
    // Rows: program, start mode, whether the sheet files, and the rows expected back on the folder
    // page.
    QTest::newRow("plain opening") << true << 0 << false << 2;
    QTest::newRow("commercial, mode 2, insert cancelled") << true << 2 << false << 2;
    QTest::newRow("commercial, mode 21, insert cancelled") << true << 21 << false << 2;
    // The post adds the new document to the folder's two.
    QTest::newRow("accounting, mode 2, after a post") << false << 2 << true << 3;
}

void TestNavegador::vueltaDeLaBusqueda()
{
    QFETCH(bool, comercial);
    QFETCH(int, modo);
    QFETCH(bool, confirmar);
    QFETCH(int, filas);
    abrirModulo(comercial);
    // Same program for every document, so the accounting row lists them.
    Ejecutar(base(), QStringLiteral("UPDATE DOCUMENTOS SET PROGRAMAORIGEN = :P"),
             {Sesion().ProgramaOrigen});
    TFormMantenimientoDocumentos ventana;
    if (modo != 0) {
        // Source document 7 of PO, filing into ALBARANES.
        arrancarEnModo2(QStringLiteral("PO"), 7, QStringLiteral("  ALBARANES;13"));
        // Replaces the mode arrancarEnModo2 set with the row's mode.
        Sesion().ModoInicio = Sesion().ModoInicioDocumentos = modo;
        // Nothing in the caller's database to mark.
        Sesion().IdDocumentoOrigenInicial = 0;
    } else {
        ventana.ModoApertura = 1;
        ventana.IdLineaApertura = 13;
    }
    Sesion().RutaFicheroOriginal = original(QStringLiteral("nuevo.pdf"));
    FichaPrueba ficha(datos());
    ficha.confirmar = confirmar;
    ventana.InicializarFormulario();
    // A start files once; a plain opening does not.
    QCOMPARE(ficha.altas, modo != 0 ? 1 : 0);
    QCOMPARE(datos().CarpetaActual.IdLineaActual, 13);
    // To the search page and back.
    ventana.PageControlPrincipal->setCurrentIndex(1);
    ventana.PageControlPrincipal->setCurrentIndex(0);
    QCOMPARE(datos().qDocumentos->recordCount(), filas);
    // Both 1002 and 1003 are listed.
    QVERIFY(idsListados().contains(1002) && idsListados().contains(1003));
}

// A filing from a source document opens on its folder listing that source
// document's files only; the list keeps it through the filing and its
// refreshes, and a folder picked by hand lists the whole folder.
void TestNavegador::carpetaDeArranqueDelOrigen_data()
{
    // Per row: program, start mode, source code and document, and whether the sheet files.
    QTest::addColumn<bool>("comercial");
    QTest::addColumn<int>("modo");
    QTest::addColumn<QString>("origen");
    QTest::addColumn<int>("idOrigen");
    QTest::addColumn<bool>("archivar");
    // 0 stands for the document filed by the start.
    QTest::addColumn<QList<int>>("listados");

    // 1002 came from source 7 and 1003 from 8.
    QTest::newRow("commercial, mode 2") << true << 2 << "FV" << 7 << false << QList<int>{1002};
    QTest::newRow("commercial, mode 21") << true << 21 << "FV" << 8 << false << QList<int>{1003};
    QTest::newRow("commercial, after the filing")
        << true << 2 << "FV" << 7 << true << QList<int>{0, 1002};
    // CL lists by account: 1003 holds 430001.
    QTest::newRow("commercial, customer card")
        << true << 2 << "CL" << 7 << false << QList<int>{1003};
    // No source document: the whole folder.
    QTest::newRow("commercial, no source document")
        << true << 2 << "FV" << 0 << false << QList<int>{1002, 1003};
    QTest::newRow("accounting, mode 2") << false << 2 << "FC" << 8 << false << QList<int>{1003};
    // Accounting with no source document lists nothing.
    QTest::newRow("accounting, no source document")
        << false << 2 << "FC" << 0 << false << QList<int>{};
}

void TestNavegador::carpetaDeArranqueDelOrigen()
{
    QFETCH(bool, comercial);
    QFETCH(int, modo);
    QFETCH(QString, origen);
    QFETCH(int, idOrigen);
    QFETCH(bool, archivar);
    QFETCH(QList<int>, listados);
    abrirModulo(comercial);
    Ejecutar(base(), QStringLiteral("UPDATE DOCUMENTOS SET PROGRAMAORIGEN = :P"),
             {Sesion().ProgramaOrigen});
    // 1002 was filed from source document 7, 1003 from 8 (the customer 430001).
    Ejecutar(base(), QStringLiteral("UPDATE DOCUMENTOS SET ID_DOCUMENTO_O3 = IDDOCUMENTOS - 995"));
    // 1003 carries account 430001.
    Ejecutar(base(), QStringLiteral("UPDATE DOCUMENTOS SET CUENTA = '430001' WHERE IDDOCUMENTOS = "
                                    "1003"));
    TFormMantenimientoDocumentos ventana;
    // The window is built before the start values are set.
    arrancarEnModo2(origen, idOrigen, QStringLiteral("  ALBARANES;13"));
    TValoresSesion& s = Sesion();
    s.ModoInicio = s.ModoInicioDocumentos = modo;
    // The account CL filters by.
    s.CodigoCuenta = QStringLiteral("430001");
    // Nothing in the caller's database to mark.
    s.IdDocumentoOrigenInicial = 0;
    // A source file to copy.
    s.RutaFicheroOriginal = original(QStringLiteral("nuevo.pdf"));
    FichaPrueba ficha(datos());
    ficha.confirmar = archivar;
    ventana.InicializarFormulario();
    QCOMPARE(ficha.altas, 1);
    QCOMPARE(datos().CarpetaActual.IdLineaActual, 13);
    QVERIFY(datos().qDocumentos->isActive());
    // 0 in the data stands for the new id, known only now.
    const int nuevo = archivar ? s.IdDocumentoInsertado : 0;
    QVERIFY(!archivar || nuevo > 0);
    for (int& id : listados)
        if (id == 0)
            id = nuevo;
    // Sorted ascending, as the list is compared.
    std::sort(listados.begin(), listados.end());
    QCOMPARE(idsListados(), listados);
    // A refresh keeps the source filter.
    ventana.BotonRefrescar->click();
    QCOMPARE(idsListados(), listados);
    // A hand click lists the whole folder, the new document included.
    ventana.HTMLTreeListBalanceClick(indice(QStringLiteral("  ALBARANES;13")));
    QList<int> carpeta{1002, 1003};
    if (archivar)
        carpeta << nuevo;
    std::sort(carpeta.begin(), carpeta.end());
    QCOMPARE(idsListados(), carpeta);
}

// A key move lists the folder it lands on once no key follows for a moment,
// so that an arrow held down lists only the last folder; Enter lists it at
// once.
void TestNavegador::arbolSigueAlTeclado()
{
    TFormMantenimientoDocumentos ventana;
    ventana.resize(1100, 700);
    ventana.show();
    QVERIFY(QTest::qWaitForWindowExposed(&ventana));
    QTreeWidget& arbol = *ventana.HTMLTreeListBalance;
    ventana.HTMLTreeListBalanceClick(indice(QStringLiteral("  2024;12")));
    arbol.setFocus();
    const TCarpetaActual& c = datos().CarpetaActual;
    QCOMPARE(c.IdLineaActual, 12);
    // Down to VENTAS: the label does not change at once.
    QTest::keyClick(&arbol, Qt::Key_Down);
    QCOMPARE(ventana.TextoLabelDireccion(), QStringLiteral("COMPRAS / FACTURAS / 2024"));
    // Within 2 s the listing follows.
    QTRY_COMPARE_WITH_TIMEOUT(ventana.TextoLabelDireccion(), QStringLiteral("VENTAS"), 2000);
    // VENTAS is a type: no line.
    QCOMPARE(c.IdLineaActual, 0);
    // Two quick presses in a row; only the node they end on is listed.
    QTest::keyClick(&arbol, Qt::Key_Down);
    QTest::keyClick(&arbol, Qt::Key_Down);
    QCOMPARE(ventana.TextoLabelDireccion(), QStringLiteral("VENTAS"));
    QTRY_COMPARE_WITH_TIMEOUT(c.IdLineaActual, 22, 2000);
    QCOMPARE(ventana.TextoLabelDireccion(), QStringLiteral("VENTAS / OTROS"));
    // Up to ";21", then Return lists it at once.
    QTest::keyClick(&arbol, Qt::Key_Up);
    QTest::keyClick(&arbol, Qt::Key_Return);
    QCOMPARE(c.IdLineaActual, 21);
    QCOMPARE(ventana.Arbol().value(ventana.NodoSeleccionado()).texto, QStringLiteral("  ;21"));
    // 500 ms later no delayed listing has changed it.
    QTest::qWait(500);
    QCOMPARE(c.IdLineaActual, 21);
}

// Shown on screen, a start in mode 2 files with its source document: the
// tree's own selections while it is built and positioned end nothing, however
// long the sheet stays open, and the list after the filing is still the
// source document's.
void TestNavegador::arranqueVisibleArchivaConSuOrigen()
{
    // 1002 from source 7, 1003 from 8.
    Ejecutar(base(), QStringLiteral("UPDATE DOCUMENTOS SET ID_DOCUMENTO_O3 = IDDOCUMENTOS - 995"));
    arrancarEnModo2(QStringLiteral("FV"), 7, QStringLiteral("  ALBARANES;13"));
    TValoresSesion& s = Sesion();
    // Nothing in the caller's database to mark.
    s.IdDocumentoOrigenInicial = 0;
    s.RutaFicheroOriginal = original(QStringLiteral("nuevo.pdf"));
    FichaPrueba ficha(datos());
    int origenAlArchivar = -1;
    // The sheet waits 700 ms before reading the source.
    ficha.alAbrir = [&] {
        QTest::qWait(700);
        origenAlArchivar = Sesion().IdDocumentoOrigen;
    };
    TFormMantenimientoDocumentos ventana;
    ventana.resize(1100, 700);
    ventana.show();
    QVERIFY(QTest::qWaitForWindowExposed(&ventana));
    // Focus on the tree.
    ventana.HTMLTreeListBalance->setFocus();
    // Lets the start run.
    QTest::qWait(700);
    QCOMPARE(ficha.altas, 1);
    // Source 7 still held at filing time.
    QCOMPARE(origenAlArchivar, 7);
    const int nuevo = s.IdDocumentoInsertado;
    QVERIFY(nuevo > 0);
    // The new row names 7 as its source.
    QCOMPARE(Valor(base(),
                   QStringLiteral("SELECT ID_DOCUMENTO_O3 FROM DOCUMENTOS WHERE "
                                  "IDDOCUMENTOS = :ID"),
                   {nuevo})
                 .toInt(),
             7);
    // Only the new document and 1002, the files of source 7.
    QList<int> esperados{nuevo, 1002};
    std::sort(esperados.begin(), esperados.end());
    QCOMPARE(idsListados(), esperados);
}

// Start mode 2 links the new document to an earlier one of the same name in
// the same folder: the browser opened by the preparation, the chooser and the
// real sheet.
void TestNavegador::asociacionAlArrancar_data()
{
    QTest::addColumn<bool>("companero");
    QTest::newRow("companion filed there") << true;
    QTest::newRow("no companion") << false;
}

void TestNavegador::asociacionAlArrancar()
{
    QFETCH(bool, companero);
    // 1002 renamed so its name matches the copy of F0001.pdf.
    if (companero)
        Ejecutar(base(), QStringLiteral("UPDATE DOCUMENTOS SET NOMBRE_FICHERO = 'F0001_1.pdf' "
                                        "WHERE IDDOCUMENTOS = 1002"));
    // No source id: nothing to mark.
    arrancarEnModo2(QStringLiteral("PO"), 0, QStringLiteral("  ALBARANES;13"));
    Sesion().RutaFicheroOriginal = original(QStringLiteral("F0001.pdf"));
    // Yes to the confirmation question.
    presentador_->Responder(Tipo::AvisoError, true);
    // The real sheet, run by the hook below instead of modally.
    TFichaEntradaVentana ficha(datos());
    int mostradas = 0;
    ficha.Ejecutar = [&](TFormEntradaDocumentos& f) {
        ++mostradas;
        // Proteger catches what Confirmar throws.
        Proteger([&] { f.Confirmar(); });
    };
    TFormMantenimientoDocumentos ventana;
    ventana.InicializarFormulario();
    // One sheet only.
    QCOMPARE(mostradas, 1);
    // The start cleared its mode.
    QCOMPARE(Sesion().ModoInicio, 0);
    const int nuevo = Sesion().IdDocumentoInsertado;
    // A new row below the fixture ids.
    QVERIFY(nuevo > 0 && nuevo < 1000);
    const auto pares = Filas(base(), QStringLiteral("SELECT ID_DOCUMENTO, ID_DOCUMENTOASOCIADO "
                                                    "FROM DOCUMENTOSASOCIADOS"));
    // One pair only with a companion.
    QCOMPARE(pares.size(), companero ? 1 : 0);
    if (companero) {
        // 1002 is the document and the new one its associated.
        QCOMPARE(pares[0][0].toInt(), 1002);
        QCOMPARE(pares[0][1].toInt(), nuevo);
    }
}

// The document is filed and committed before the caller's database is
// marked: a failure there leaves it filed, says so once, closes the sheet as
// after a filing and leaves nothing of this filing on the caller's
// connection.
void TestNavegador::marcaFallidaTrasArchivar_data()
{
    QTest::addColumn<bool>("cerrada");
    QTest::newRow("caller's connection closed") << true;
    QTest::newRow("source row locked by another attachment") << false;
}

void TestNavegador::marcaFallidaTrasArchivar()
{
    QFETCH(bool, cerrada);
    // Invoice 102 is the initial source, the one to be marked.
    arrancarEnModo2(QStringLiteral("FV"), 102, QStringLiteral("  ALBARANES;13"));
    // An electronic invoice's path is written first, then the invoice marked.
    Sesion().CodigoOrigenDocumento = QStringLiteral("FX");
    // 101 is the invoice whose path is written.
    Sesion().IdDocumentoOrigen = 101;
    Sesion().RutaFicheroOriginal = original(QStringLiteral("factura.pdf"));
    // A second attachment updates 102 without committing and keeps its lock.
    db::Database bloqueo;
    if (!cerrada) {
        ConectarBase(bloqueo, entorno_->comercial);
        db::execute(bloqueo, QStringLiteral("UPDATE FACTURASVENTA SET NOTASFACTURA = 'x' WHERE "
                                            "IDFACTURASVENTA = 102"));
    }
    // Yes to the question.
    presentador_->Responder(Tipo::AvisoError, true);
    TFichaEntradaVentana ficha(datos());
    bool abierta = true;
    ficha.Ejecutar = [&](TFormEntradaDocumentos& f) {
        // The caller's connection is closed inside the sheet, before confirming.
        if (cerrada)
            modulo_->sesion.BaseDatos_OR3.close();
        Proteger([&] { f.Confirmar(); });
        // Hidden after the first confirm.
        abierta = f.isVisible();
        // A second confirmation, had the sheet stayed, would edit the record.
        if (abierta) {
            // Yes again, a second confirm, then hidden.
            presentador_->Responder(Tipo::AvisoError, true);
            Proteger([&] { f.Confirmar(); });
            f.hide();
        }
    };
    TFormMantenimientoDocumentos ventana;
    ventana.InicializarFormulario();
    QVERIFY(!abierta);
    // One document filed.
    QCOMPARE(Valor(base(), QStringLiteral("SELECT COUNT(*) FROM DOCUMENTOS WHERE IDDOCUMENTOS < "
                                          "1000"))
                 .toInt(),
             1);
    // No 'FM' line.
    QCOMPARE(Valor(base(), QStringLiteral("SELECT COUNT(*) FROM HISTORICODOCUMENTOS WHERE "
                                          "TIPOOPERACION = 'FM'"))
                 .toInt(),
             0);
    const auto errores = presentador_->De(Tipo::AvisoError);
    QCOMPARE(errores.size(), 2); // the question, then the one notice
    QVERIFY2(errores[1].error.TextoCorto.contains(QStringLiteral("se ha archivado")),
             qPrintable(errores[1].error.TextoCorto));
    // The long text is not empty.
    QVERIFY(!errores[1].error.TextoLargo.isEmpty());
    // No plain notice.
    QVERIFY(presentador_->De(Tipo::Aviso).isEmpty());
    const TValoresSesion& s = Sesion();
    // All source values cleared.
    QCOMPARE(s.IdDocumentoOrigen, 0);
    QCOMPARE(s.IdDocumentoOrigenInicial, 0);
    QVERIFY(s.CodigoOrigenDocumento.isEmpty());
    // Whatever the caller's connection commits next holds nothing of it.
    if (bloqueo.isOpen())
        bloqueo.transaction().rollback();
    // The caller's own connection.
    db::Database& llamante = modulo_->sesion.BaseDatos_OR3;
    // Commits what the caller's connection has pending, so any write of this filing would show
    // below.
    if (llamante.isOpen() && llamante.transaction().isActive())
        llamante.transaction().commitRetaining();
    db::Database otra;
    ConectarBase(otra, entorno_->comercial);
    // 101 has no path.
    QVERIFY(Valor(otra, QStringLiteral("SELECT EFACTURA_RUTA_FICHERO FROM FACTURASVENTA WHERE "
                                       "IDFACTURASVENTA = 101"))
                .isNull());
    // 102 is not marked.
    QCOMPARE(marca(entorno_->comercial, QStringLiteral("FACTURASVENTA"),
                   QStringLiteral("IDFACTURASVENTA"), 102),
             0);
}

// A title click on each column of the list: sorted, or refused with a notice;
// the list stays open on the same folder either way.
void TestNavegador::ordenarPorCadaColumna()
{
    TFormMantenimientoDocumentos ventana;
    ventana.InicializarFormulario();
    // Index of ALBARANES.
    const int albaranes = indice(QStringLiteral("  ALBARANES;13"));
    ventana.HTMLTreeListBalanceClick(albaranes);
    TkvIBQuery& q = *datos().qDocumentos;
    QStringList campos;
    // The grid's model maps columns to fields.
    const auto* columnas = qobject_cast<const TkvModeloColumnas*>(ventana.kvDBGridLista->model());
    QVERIFY(columnas);
    // Every column's field name.
    for (int i = 0; i < columnas->columnCount(); ++i)
        campos << columnas->Campo(i)->fieldName();
    // The count column is a calculated field.
    QVERIFY(campos.contains(QStringLiteral("TOTALDOCASOCIADOS")));
    for (const QString& campo : campos) {
        presentador_->Limpiar();
        // Cleared so a refused field shows as empty.
        ventana.CampoOrdenacion.clear();
        ventana.kvDBGridListaTitleButtonClick(campo);
        // Calculated fields are refused.
        const bool calculado = q.findField(campo)->isCalculated();
        QCOMPARE(ventana.CampoOrdenacion.isEmpty(), calculado);
        if (calculado) {
            QCOMPARE(presentador_->De(Tipo::Aviso).size(), 1);
            QVERIFY(presentador_->De(Tipo::Aviso)[0].aviso.Texto.contains(
                QStringLiteral("No puede ordenarse por este tipo de Campo.")));
            continue;
        }
        // The sorted column is highlighted.
        QCOMPARE(columnas->CampoResaltado(), campo);
        // The menu names the column by its title.
        Q_EMIT ventana.kvDBGridLista->OnTitleButtonClick(campo);
        // The column's title, trimmed.
        const QString titulo =
            columnas->headerData(campos.indexOf(campo), Qt::Horizontal).toString().trimmed();
        // Actions 0 and 2.
        QCOMPARE(ventana.PopupMenuOrdenar->actions().at(0)->text(),
                 QStringLiteral("Ordenar Ascendente por el Campo:   ") + titulo);
        QCOMPARE(ventana.PopupMenuOrdenar->actions().at(2)->text(),
                 QStringLiteral("Ordenar Descendente por el Campo:   ") + titulo);
        // Hidden.
        ventana.PopupMenuOrdenar->hide();
        // Proteger returns true when nothing was thrown, the field named on failure.
        QVERIFY2(Proteger([&] { ventana.OrdenarLista(false); }), qPrintable(campo));
        // Sorting keeps the two rows.
        QCOMPARE(idsListados(), (QList<int>{1002, 1003}));
    }
    // A click on the folder after all the sorts.
    ventana.HTMLTreeListBalanceClick(albaranes);
    QVERIFY(!ventana.Refrescando);
    QCOMPARE(idsListados(), (QList<int>{1002, 1003}));
}

// A re-sort whose open fails puts the list back as it was.
void TestNavegador::ordenFallidoDevuelveLaLista()
{
    TFormMantenimientoDocumentos ventana;
    ventana.InicializarFormulario();
    const int albaranes = indice(QStringLiteral("  ALBARANES;13"));
    ventana.HTMLTreeListBalanceClick(albaranes);
    // The SQL before the failed sort.
    const QStringList sentencia = datos().qDocumentos->selectSql();
    // A calculated field set directly.
    ventana.CampoOrdenacion = QStringLiteral("TOTALDOCASOCIADOS");
    // The reread throws.
    QVERIFY_THROWS_EXCEPTION(std::exception, ventana.OrdenarLista(true));
    QVERIFY(!ventana.Refrescando);
    // The SQL before is back.
    QCOMPARE(datos().qDocumentos->selectSql(), sentencia);
    QCOMPARE(idsListados(), (QList<int>{1002, 1003}));
    // Another folder still lists.
    ventana.HTMLTreeListBalanceClick(indice(QStringLiteral("  2024;12")));
    QCOMPARE(idsListados(), QList<int>{1001});
}

void TestNavegador::origenBuscado_data()
{
    QTest::addColumn<QString>("elegido");  // chosen and left
    QTest::addColumn<QString>("tecleado"); // typed then, not left; empty: none
    QTest::addColumn<QList<int>>("ids");
    // "Facturas de Venta" chosen and left: 1003.
    QTest::newRow("chosen") << "Facturas de Venta"
                            << "" << QList<int>{1003};
    // Typed over a chosen one: 1002.
    QTest::newRow("typed over a chosen one") << "Facturas de Venta"
                                             << "Presupuestos" << QList<int>{1002};
    // A typed code, PR: 1002.
    QTest::newRow("typed code") << "Todos"
                                << "PR" << QList<int>{1002};
}

void TestNavegador::origenBuscado()
{
    QFETCH(QString, elegido);
    QFETCH(QString, tecleado);
    QFETCH(QList<int>, ids);
    Ejecutar(base(), QStringLiteral("UPDATE DOCUMENTOS SET ORIGEN_DOCUMENTO = 'PR' WHERE "
                                    "IDDOCUMENTOS = 1002"));
    Ejecutar(base(), QStringLiteral("UPDATE DOCUMENTOS SET ORIGEN_DOCUMENTO = 'FV' WHERE "
                                    "IDDOCUMENTOS = 1003"));
    TFormMantenimientoDocumentos ventana;
    ventana.InicializarFormulario();
    ventana.HTMLTreeListBalanceClick(indice(QStringLiteral("  ALBARANES;13")));
    // The search page.
    ventana.PageControlPrincipal->setCurrentIndex(1);
    QComboBox* origen = ventana.ComboBoxOriDoc;
    origen->setCurrentIndex(origen->findText(elegido));
    // The leave handler, run for the chosen text only.
    ventana.ComboBoxOriDocExit();
    // Typed after leaving; the search must read it.
    if (!tecleado.isEmpty())
        origen->setEditText(tecleado);
    // Search.
    ventana.BitBtnBuscarClick();
    QCOMPARE(idsListados(), ids);
}

// The search page's folder combos show the clicked folder, so a search from
// there without criteria lists that folder.
void TestNavegador::combosSiguenAlArbol_data()
{
    QTest::addColumn<QString>("nodo");
    QTest::addColumn<QStringList>("combos");
    QTest::addColumn<QList<int>>("ids");
    QTest::newRow("container") << "  ALBARANES;13" << QStringList{"COMPRAS", "ALBARANES", "TODOS"}
                               << QList<int>{1002, 1003};
    QTest::newRow("subfolder") << "  2024;12" << QStringList{"COMPRAS", "FACTURAS", "2024"}
                               << QList<int>{1001};
    // FACTURAS lists 1001 only, that of 2024.
    QTest::newRow("container with subfolders")
        << "  FACTURAS;11" << QStringList{"COMPRAS", "FACTURAS", "TODOS"} << QList<int>{1001};
    // A type lists all three of COMPRAS; 1004 and 1005 are in ARCHIVO.
    QTest::newRow("type") << "  COMPRAS" << QStringList{"COMPRAS", "TODOS", "TODOS"}
                          << QList<int>{1001, 1002, 1003};
}

void TestNavegador::combosSiguenAlArbol()
{
    QFETCH(QString, nodo);
    QFETCH(QStringList, combos);
    QFETCH(QList<int>, ids);
    // 1004 moved to CAJA.
    Ejecutar(base(), QStringLiteral("UPDATE DOCUMENTOS SET ID_LINEATIPODOCUMENTO = 31 WHERE "
                                    "IDDOCUMENTOS = 1004"));
    // 1005 of company 1 in CAJA, so a search ignoring the type would list it.
    crearDocumento(1005, 31, QStringLiteral("Caja"));
    TFormMantenimientoDocumentos ventana;
    ventana.InicializarFormulario();
    ventana.HTMLTreeListBalanceClick(indice(nodo));
    // The three combos.
    const QStringList mostrados{ventana.ComboBoxCarpetasPrincipal->currentText(),
                                ventana.ComboBoxCarpetasSecundaria->currentText(),
                                ventana.ComboBoxCarpetasTercera->currentText()};
    QCOMPARE(mostrados, combos);
    ventana.PageControlPrincipal->setCurrentIndex(1);
    // A search without criteria.
    ventana.BitBtnBuscarClick();
    QCOMPARE(idsListados(), ids);
}

// ---- the window's widgets ---------------------------------------------------

// Post and cancel only while the record is being entered or edited.
void TestNavegador::navegadorSigueAlRegistro()
{
    TFormMantenimientoDocumentos ventana;
    ventana.InicializarFormulario();
    ventana.HTMLTreeListBalanceClick(indice(QStringLiteral("  ALBARANES;13")));
    // Order: insert, modify, delete, post, cancel.
    auto estado = [&] {
        return QList<bool>{ventana.BotonInsertar->isEnabled(), ventana.BotonModificar->isEnabled(),
                           ventana.BotonEliminar->isEnabled(), ventana.BotonGrabar->isEnabled(),
                           ventana.BotonCancelar->isEnabled()};
    };
    // Browsing.
    QCOMPARE(estado(), (QList<bool>{true, true, true, false, false}));
    QList<bool> durante;
    FichaPrueba ficha(datos());
    ficha.confirmar = false;
    // Read while the sheet is open.
    ficha.alAbrir = [&] { durante = estado(); };
    Sesion().RutaFicheroOriginal = original(QStringLiteral("nuevo.pdf"));
    ventana.PulsarInsertar();
    QCOMPARE(ficha.altas, 1);
    // During the insert.
    QCOMPARE(durante, (QList<bool>{false, false, false, true, true}));
    // After the sheet.
    QCOMPARE(estado(), (QList<bool>{true, true, true, false, false}));
    // The search page disables insert.
    ventana.PageControlPrincipal->setCurrentIndex(1);
    QVERIFY(!ventana.BotonInsertar->isEnabled());
}

// The small grids of the first two tabs list the current document's
// associated documents; bound to them, the property views show the
// associated document.
void TestNavegador::vistasDelAsociado()
{
    Ejecutar(base(), QStringLiteral("UPDATE DOCUMENTOS SET OBSERVACIONES = 'Notas A' WHERE "
                                    "IDDOCUMENTOS = 1002"));
    // 1002 associated to 1003.
    Ejecutar(base(), QStringLiteral("INSERT INTO DOCUMENTOSASOCIADOS (ID_DOCUMENTO, "
                                    "ID_DOCUMENTOASOCIADO) VALUES (1003, 1002)"));
    // Missing file of 1002.
    const QString fichero = raiz() + QStringLiteral("/COMPRAS/ALBARANES/borrado.pdf");
    Ejecutar(base(),
             QStringLiteral("UPDATE DOCUMENTOS SET RUTAFICHERO_SERVIDOR = :RUTA WHERE "
                            "IDDOCUMENTOS = 1002"),
             {fichero});
    TFormMantenimientoDocumentos ventana;
    ventana.InicializarFormulario();
    ventana.HTMLTreeListBalanceClick(indice(QStringLiteral("  ALBARANES;13")));
    // 1003 current.
    QVERIFY(datos().qDocumentos->locate(QStringLiteral("IDDOCUMENTOS"), 1003));
    // One associated each.
    for (TkvDBGrid* g : {ventana.kvDBGridDocAso1, ventana.kvDBGridDocAso2}) {
        QVERIFY(g);
        QCOMPARE(g->model()->rowCount(), 1);
    }
    // The panel shows the list's document.
    QCOMPARE(ventana.TextoVista(QStringLiteral("TITULO_FICHERO")), QStringLiteral("Albarán B"));
    // Data source 2: the associated one.
    ventana.EnlazarFuenteDatos(2);
    QCOMPARE(ventana.TextoVista(QStringLiteral("TITULO_FICHERO")), QStringLiteral("Albarán A"));
    QCOMPARE(ventana.TextoVista(QStringLiteral("OBSERVACIONES")), QStringLiteral("Notas A"));
    // Registry number 1002.
    QCOMPARE(ventana.TextoVista(QStringLiteral("NUMERO_REGISTRO")), QStringLiteral("1002"));
    // Back to source 1.
    ventana.EnlazarFuenteDatos(1);
    QCOMPARE(ventana.TextoVista(QStringLiteral("TITULO_FICHERO")), QStringLiteral("Albarán B"));
    // A double click on any of the three associated grids opens the associated
    // document: here its file is gone, and it says so.
    // Shown, the browser is prepared again.
    ventana.resize(1200, 800);
    ventana.show();
    QVERIFY(QTest::qWaitForWindowExposed(&ventana));
    // Clicked again after showing.
    ventana.HTMLTreeListBalanceClick(indice(QStringLiteral("  ALBARANES;13")));
    QVERIFY(datos().qDocumentos->locate(QStringLiteral("IDDOCUMENTOS"), 1003));
    // Tab index and grid.
    const std::pair<int, TkvDBGrid*> rejillas[] = {
        {0, ventana.kvDBGridDocAso1}, {1, ventana.kvDBGridDocAso2}, {2, ventana.kvDBGridAsociados}};
    for (const auto& [pestana, g] : rejillas) {
        // Tab shown.
        ventana.PageControlDatos->setCurrentIndex(pestana);
        QCoreApplication::processEvents();
        presentador_->Limpiar();
        // Cell of row 0, column 1.
        const QRect celda = g->visualRect(g->model()->index(0, 1));
        QVERIFY(celda.isValid());
        // A click, then the double click.
        QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, celda.center());
        QTest::mouseDClick(g->viewport(), Qt::LeftButton, {}, celda.center());
        const auto avisos = presentador_->De(Tipo::Aviso);
        QCOMPARE(avisos.size(), 1);
        // The notice names the missing path.
        QVERIFY2(avisos[0].aviso.Texto.contains(fichero), qPrintable(avisos[0].aviso.Texto));
    }
}

void TestNavegador::tipoYVisibilidad_data()
{
    QTest::addColumn<bool>("comercial");
    QTest::addColumn<int>("web");
    QTest::addColumn<int>("farol");
    QTest::newRow("commercial, web only") << true << 1 << 0;
    QTest::newRow("commercial, Farol8 only") << true << 0 << 1;
    QTest::newRow("accounting") << false << 1 << 1;
}

// Tab 2's file type and visibility flags show the list's document,
// read-only; the flags only for the commercial program.
void TestNavegador::tipoYVisibilidad()
{
    QFETCH(bool, comercial);
    QFETCH(int, web);
    QFETCH(int, farol);
    abrirModulo(comercial);
    // Type W for every document.
    Ejecutar(base(),
             QStringLiteral("UPDATE DOCUMENTOS SET PROGRAMAORIGEN = :P, TIPO_FICHERO = 'W', "
                            "PLATAFORMAWEB_VISIBLESN = :W, FAROL_VISIBLESN = :F"),
             {Sesion().ProgramaOrigen, web, farol});
    TFormMantenimientoDocumentos ventana;
    ventana.InicializarFormulario();
    ventana.HTMLTreeListBalanceClick(indice(QStringLiteral("  ALBARANES;13")));
    // Index 1 for W.
    QCOMPARE(ventana.kvDBComboBoxTipoFichero->currentIndex(), 1);
    // A picture is shown.
    QVERIFY(!ventana.JvImageSquare1->pixmap().isNull());
    QCOMPARE(ventana.kvDBCheckBoxPlataformaWeb->isChecked(), web == 1);
    QCOMPARE(ventana.kvDBCheckBoxFarol->isChecked(), farol == 1);
    // Hidden in accounting.
    QCOMPARE(!ventana.kvDBCheckBoxPlataformaWeb->isHidden(), comercial);
    QCOMPARE(!ventana.kvDBCheckBoxFarol->isHidden(), comercial);
    // A click changes nothing: the tab only shows.
    QTest::mouseClick(ventana.kvDBCheckBoxFarol, Qt::LeftButton);
    // Unchanged after the click.
    QCOMPARE(ventana.kvDBCheckBoxFarol->isChecked(), farol == 1);
    // Still browsing.
    QCOMPARE(datos().qDocumentos->state(), db::DataSetState::Browse);
}

// ---- the highlighted row is the one acted on ------------------------------------

void TestNavegador::mostrarAlbaranes(TFormMantenimientoDocumentos& ventana, int mas)
{
    // Size of the first fetch.
    const int primera = datos().qDocumentos->bufferChunks();
    for (int i = 1; i <= primera + mas; ++i)
        crearDocumento(5000 + i, 13, QStringLiteral("Albarán %1").arg(i));
    ventana.InicializarFormulario();
    ventana.resize(1200, 800);
    ventana.show();
    QVERIFY(QTest::qWaitForWindowExposed(&ventana));
    ventana.HTMLTreeListBalanceClick(indice(QStringLiteral("  ALBARANES;13")));
    QVERIFY(!datos().qDocumentos->isEmpty());
}

int TestNavegador::idActual() const
{
    // modulo_ directly since this method is const.
    return modulo_->datos.qDocumentos->fieldByName(QStringLiteral("IDDOCUMENTOS")).asInteger();
}

void TestNavegador::extremoDeLaListaEsElActual_data()
{
    QTest::addColumn<QList<int>>("teclas"); // with Ctrl, into the list
    QTest::addColumn<bool>("ultimo");
    QTest::addColumn<QString>("accion"); // what then acts on the document
    const QList<int> fin{Qt::Key_End};
    const QList<int> inicio{Qt::Key_End, Qt::Key_Home};
    // Three actions, two key sequences each: six rows.
    for (const char* accion : {"panel", "Modificar registro", "Eliminar Registro"}) {
        QTest::addRow("Ctrl+End, %s", accion) << fin << true << QString::fromUtf8(accion);
        QTest::addRow("Ctrl+End, Ctrl+Home, %s", accion)
            << inicio << false << QString::fromUtf8(accion);
    }
}

// Past the rows fetched first, Ctrl+End and Ctrl+Home move the whole browser
// with the highlight: the panel shows, "Modificar registro" edits and
// "Eliminar Registro" deletes the highlighted document.
void TestNavegador::extremoDeLaListaEsElActual()
{
    QFETCH(QList<int>, teclas);
    QFETCH(bool, ultimo);
    QFETCH(QString, accion);
    TFormMantenimientoDocumentos ventana;
    // 50 more than the first fetch.
    mostrarAlbaranes(ventana, 50);
    TkvIBQuery& q = *datos().qDocumentos;
    QVERIFY(!q.allFetched());
    TkvDBGrid& lista = *ventana.kvDBGridLista;
    // The third row.
    const QModelIndex tercera = lista.model()->index(2, 1);
    QTest::mouseClick(lista.viewport(), Qt::LeftButton, {}, lista.visualRect(tercera).center());
    // recNo 2.
    QCOMPARE(q.recNo(), 2);
    // Panel.
    QCOMPARE(ventana.TextoVista(QStringLiteral("NUMERO_REGISTRO")), QString::number(idActual()));
    // Each key with Ctrl.
    for (const int tecla : teclas)
        QTest::keyClick(&lista, Qt::Key(tecla), Qt::ControlModifier);
    QCOMPARE(q.recNo(), ultimo ? q.recordCount() - 1 : 0);
    // Ctrl+End fetched the rest.
    QVERIFY(q.allFetched());
    // Grid and query agree.
    QCOMPARE(lista.currentIndex().row(), q.recNo());
    const int marcado = idActual();

    if (accion == QLatin1String("panel")) {
        // A screenshot; no check depends on it.
        ventana.grab().save(QStringLiteral("/tmp/extremoDeLaLista-%1.png").arg(ultimo));
        QCOMPARE(ventana.TextoVista(QStringLiteral("NUMERO_REGISTRO")), QString::number(marcado));
    } else if (accion == QLatin1String("Modificar registro")) {
        TFichaEntradaVentana ficha(datos());
        QString editado;
        ficha.Ejecutar = [&](TFormEntradaDocumentos& f) {
            editado = f.kvDBEditNumeroRegistro->text();
            presentador_->Responder(Tipo::AvisoError, true);
            // Escape with yes queued.
            QTest::keyClick(&f, Qt::Key_Escape);
        };
        QTest::mouseClick(ventana.BotonModificar, Qt::LeftButton);
        // The edited one is the highlighted one.
        QCOMPARE(editado, QString::number(marcado));
        QCOMPARE(idActual(), marcado);
    } else {
        const auto cuantos = [this](const QString& donde, int valor) {
            return Valor(base(), QStringLiteral("SELECT COUNT(*) FROM DOCUMENTOS WHERE ") + donde,
                         {valor})
                .toInt();
        };
        const QString deLaLinea = QStringLiteral("ID_LINEATIPODOCUMENTO = :V");
        const int enLaCarpeta = cuantos(deLaLinea, 13);
        // Yes to the deletion.
        presentador_->Responder(Tipo::AvisoError, true);
        QTest::mouseClick(ventana.BotonEliminar, Qt::LeftButton);
        QCOMPARE(cuantos(QStringLiteral("IDDOCUMENTOS = :V"), marcado), 0);
        QCOMPARE(cuantos(deLaLinea, 13), enLaCarpeta - 1);
    }
}

// The sheet's close reads the list again and stands on the document filed:
// the browser is told of it as the sheet closes, not at a later move.
void TestNavegador::cierreDeLaFichaSigueALaLista()
{
    TFormMantenimientoDocumentos ventana;
    mostrarAlbaranes(ventana);
    // Current before.
    const int antes = idActual();
    bool cerrando = false;
    QList<QPair<int, QString>> seguidos; // the list's document, the panel's
    // The scroll signal.
    connect(datos().dsDocumentosQuery, &db::DataSource::scrolled, this, [&] {
        if (cerrando)
            seguidos.append({idActual(), ventana.TextoVista(QStringLiteral("NUMERO_REGISTRO"))});
    });
    TFichaEntradaVentana ficha(datos());
    // Confirm, then set the flag.
    ficha.Ejecutar = [&](TFormEntradaDocumentos& f) {
        Proteger([&] { f.Confirmar(); });
        cerrando = true;
    };
    Sesion().RutaFicheroOriginal = original(QStringLiteral("nuevo.pdf"));
    presentador_->Responder(Tipo::AvisoError, true);
    // Insert.
    QTest::mouseClick(ventana.BotonInsertar, Qt::LeftButton);
    const int nuevo = Sesion().IdDocumentoInsertado;
    QVERIFY(nuevo > 0 && nuevo != antes);
    QVERIFY(!seguidos.isEmpty());
    // The first recorded scroll is the new one.
    QCOMPARE(seguidos.constFirst().first, nuevo);
    // The panel shows its registry number.
    QCOMPARE(seguidos.constFirst().second,
             Valor(base(),
                   QStringLiteral("SELECT NUMERO_REGISTRO FROM DOCUMENTOS WHERE "
                                  "IDDOCUMENTOS = :ID"),
                   {nuevo})
                 .toString());
    QCOMPARE(idActual(), nuevo);
}

void TestNavegador::cierreDeLaFichaLeeLaListaUnaVez_data()
{
    QTest::addColumn<QString>("camino");
    QTest::newRow("insert") << "insert";
    QTest::newRow("edit left without saving") << "edit";
    QTest::newRow("external association") << "association";
}

// Closing the sheet reads the list once, whichever road opened it, with the
// busy cursor over the read and over the walk to the document it stands on.
void TestNavegador::cierreDeLaFichaLeeLaListaUnaVez()
{
    QFETCH(QString, camino);
    TFormMantenimientoDocumentos ventana;
    mostrarAlbaranes(ventana, 50);
    TkvIBQuery& q = *datos().qDocumentos;
    // The last row: the walk goes past the first fetch.
    q.last();
    // The last row's id.
    const int ultimo = idActual();
    bool cerrada = false;
    int lecturas = 0;
    // ANDed over every read.
    bool esperaEnLectura = true;
    QList<std::pair<int, bool>> movimientos; // the document moved to, the busy cursor
    // Counted only after closing.
    q.afterOpen = [&](db::DataSet&) {
        if (!cerrada)
            return;
        ++lecturas;
        esperaEnLectura = esperaEnLectura && QGuiApplication::overrideCursor();
    };
    // Moves after closing, with the cursor.
    q.afterScroll = [&](db::DataSet&) {
        if (cerrada)
            movimientos.append({idActual(), QGuiApplication::overrideCursor() != nullptr});
    };
    // Removes hooks that capture locals.
    auto quitar = qScopeGuard([&q] { q.afterOpen = q.afterScroll = nullptr; });
    TFichaEntradaVentana ficha(datos());
    ficha.Ejecutar = [&](TFormEntradaDocumentos& f) {
        // Edit leaves; the others confirm.
        Proteger([&] { camino == QLatin1String("edit") ? f.Cerrar() : f.Confirmar(); });
        cerrada = true;
    };
    Sesion().RutaFicheroOriginal = original(QStringLiteral("nuevo.pdf"));
    // "¿ Deseas Confirmar el Documento ?" or "¿ Deseas Salir sin Grabar ?".
    presentador_->Responder(Tipo::AvisoError, true);
    // Edit and association stay on the last row.
    int esperado = ultimo;
    if (camino == QLatin1String("insert")) {
        QTest::mouseClick(ventana.BotonInsertar, Qt::LeftButton);
        esperado = Sesion().IdDocumentoInsertado;
    } else if (camino == QLatin1String("edit")) {
        QTest::mouseClick(ventana.BotonModificar, Qt::LeftButton);
    } else {
        // Link.
        ventana.LabelEnlazarFicheroExternoClick();
        QVERIFY(Sesion().IdDocumentoInsertado > 0);
    }
    QVERIFY(cerrada);
    QVERIFY2(esperaEnLectura, "the list was read without the busy cursor");
    QVERIFY(!movimientos.isEmpty());
    // The last move.
    QCOMPARE(movimientos.constLast().first, esperado);
    QVERIFY2(movimientos.constLast().second, "the walk to the document had no busy cursor");
    // Read once.
    QCOMPARE(lecturas, 1);
    QCOMPARE(idActual(), esperado);
    // No cursor left.
    QVERIFY(!QGuiApplication::overrideCursor());
    // The row read once still shows the association written after the sheet.
    if (camino == QLatin1String("association"))
        QVERIFY(!q.fieldByName(QStringLiteral("TOTALDOCASOCIADOS")).asString().isEmpty());
}

// Runs the tests.
QTEST_MAIN(TestNavegador)
#include "tst_navegador.moc"
