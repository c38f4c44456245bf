// The folder-structure editor on a real module database: operations on two
// types that both hold "FACTURAS", refusals that keep filed documents in
// their folders, names that cannot break the tree, renames carried into the
// filing preferences, the root shown after the root-folder dialog and the
// stored root a new type is given; and a subfolder or a type that another
// clerk adds at the same moment.

#include "DosUsuarios.h"

#include <ArchivoPrueba.h>
#include <PresentadorPrueba.h>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>
#include <data/ClavesCarpeta.h>
#include <documents/ReglasNavegador.h>
#include <maintenance/CrearCarpetas.h>
#include <maintenance/CrearEstructuraCarpetas.h>
#include <maintenance/EjecucionDialogos.h>
#include <maintenance/ModificarRutaLegajario.h>
#include <maintenance/SubcarpetasEjercicio.h>
#include <maintenance/TiposDocumentos.h>
#include <memory>

using namespace prueba;

namespace {

using Tipo = TPresentadorPrueba::Tipo;

// The actions operaciones drives, kept as int in the data rows. Anadir, Modificar and Eliminar are
// called on the window directly; NuevaCarpeta and NuevaSubCarpeta are reached by clicking their
// labels. Anadir adds beside the selected node: a type beside a type, a subfolder line beside a
// subfolder.
enum class Operacion
{
    Anadir,
    Modificar,
    Eliminar,
    NuevaCarpeta,
    NuevaSubCarpeta
};

} // namespace

// Each test function starts from the same fixture that init writes. Window, module and presenter
// are rebuilt for each test, while the server environment is built once for the whole run.
class TestTiposDocumentos : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void arbol();
    void lineaSinSubcarpetaJuntoAOtras_data();
    void lineaSinSubcarpetaJuntoAOtras();
    void lineaSinContenedoraJuntoAOtras_data();
    void lineaSinContenedoraJuntoAOtras();
    void contenedoraNulaJuntoAOtras_data();
    void contenedoraNulaJuntoAOtras();
    void operaciones_data();
    void operaciones();
    void documentosImpidenBorrar_data();
    void documentosImpidenBorrar();
    void nombresQueNoRompenElArbol();
    void cancelarNoCambiaNada();
    void claveDeCarpetaGuardadaComoHash();
    void claveDeContenedoraProtegeSusLineas_data();
    void claveDeContenedoraProtegeSusLineas();
    void raizMostradaEsLaGuardada();
    void plantillaSoloParaSysdba();
    void sinTiposOfrecePlantilla();
    void otroUsuarioAntesDeAceptar_data();
    void otroUsuarioAntesDeAceptar();
    void subcarpetaDeDosUsuariosALaVez_data();
    void subcarpetaDeDosUsuariosALaVez();
    void raizGuardadaNoAbsolutaSePide_data();
    void raizGuardadaNoAbsolutaSePide();

private:
    // The session database of the current module, used for every fixture write and most checks. It
    // is only valid between init and cleanup, because cleanup resets modulo_.
    db::Database& base() { return modulo_->sesion.BaseDatos; }
    TDatos& datos() { return modulo_->datos; }
    // The node "TYPE", "TYPE/CONTAINER" or "TYPE/CONTAINER/SUB" of the window.
    int Nodo(const QString& ruta) const;
    QStringList Lineas();
    QStringList Lineas(db::Database& base);
    QStringList Preferencias();
    void Tipo(int id, const QString& codigo, const QString& nombre, const QString& raiz);
    void Linea(int id, int tipo, const QString& contenedora, const QVariant& subcarpeta);
    // The edit dialog's answer: the name typed and whether OK is pressed.
    void Dialogo(const QString& nombre, bool aceptar = true);

    // Built once in initTestCase and kept until cleanupTestCase, so each test's module attaches to
    // the same prepared databases.
    std::unique_ptr<EntornoArchivo> entorno_;
    // Rebuilt in every init from the environment's module, commercial and administration
    // databases.
    std::unique_ptr<ModuloArchivo> modulo_;
    // Scripted answers for the window's questions. Tests queue answers with Responder or
    // ResponderTexto and read the recorded calls back with De, filtered by kind. A Pendientes of
    // zero afterwards shows that every queued answer was asked for.
    std::unique_ptr<TPresentadorPrueba> presentador_;
    // Created at the end of init, after the fixture rows are written, so its tree loads them.
    // cleanup destroys it first, before the module.
    std::unique_ptr<TFormTiposDocumentos> ventana_;
    // Filled by the executor that Dialogo installs and emptied in init. cancelarNoCambiaNada
    // counts these captions to know how many edit dialogs actually opened.
    QStringList dialogos_; // the captions of the dialogs shown
};

// The process is prepared before the server check, and the environment is built only once that
// check has passed.
void TestTiposDocumentos::initTestCase()
{
    PrepararProceso();
    SALTAR_SIN_SERVIDOR();
    entorno_ = EntornoActualizado();
}

// Both dialog hooks are reset to empty functions, so no lambda that captured a test's locals or
// this object can run after the tests end.
void TestTiposDocumentos::cleanupTestCase()
{
    EstablecerEjecutorDialogo({});
    EstablecerMostrarPaginaAsistente({});
    entorno_.reset();
}

// COMPRAS: FACTURAS 2023 (11) and 2024 (12), PEDIDOS without subfolders (13).
// VENTAS: FACTURAS 2023 (21) and 2024 (22), ALBARANES 2023 (23). The
// preferences point CFA at COMPRAS/FACTURAS/2024 and VFA at VENTAS's.
void TestTiposDocumentos::init()
{
    // Session values that the window reads: user SYSDBA, calling program "O", administrator
    // company 1. Tests that change them (arbol, plantillaSoloParaSysdba) get them back here in the
    // next init.
    ReiniciarSesion();
    Sesion().NombreUsuario = QStringLiteral("SYSDBA");
    Sesion().ProgramaOrigen = QStringLiteral("O");
    Sesion().IdEmpresaAdministrador = 1;
    presentador_ = std::make_unique<TPresentadorPrueba>();
    modulo_ = std::make_unique<ModuloArchivo>(entorno_->modulo, entorno_->comercial,
                                              entorno_->administracion);
    // Tables are emptied children first: documents point at lines, and lines point at types. This
    // removes rows left by earlier tests before the fixed ids are inserted again.
    for (const char* tabla :
         {"DOCUMENTOS", "LINEASTIPODOCUMENTOS", "TIPOSDOCUMENTOS", "PREFERENCIAS"})
        Ejecutar(base(), QStringLiteral("DELETE FROM ") + QLatin1String(tabla));
    Tipo(1, QStringLiteral("0001"), QStringLiteral("COMPRAS"), QStringLiteral("/archivo/a"));
    Tipo(2, QStringLiteral("0002"), QStringLiteral("VENTAS"), QStringLiteral("/archivo/b"));
    Linea(11, 1, QStringLiteral("FACTURAS"), QStringLiteral("2023"));
    Linea(12, 1, QStringLiteral("FACTURAS"), QStringLiteral("2024"));
    Linea(13, 1, QStringLiteral("PEDIDOS"), QVariant());
    Linea(21, 2, QStringLiteral("FACTURAS"), QStringLiteral("2023"));
    Linea(22, 2, QStringLiteral("FACTURAS"), QStringLiteral("2024"));
    Linea(23, 2, QStringLiteral("ALBARANES"), QStringLiteral("2023"));
    // New rows get ids apart from the fixture's.
    Ejecutar(base(), QStringLiteral("SET GENERATOR GENIDLINEASTIPODOCUMENTOS TO 1000"));
    // Gives new types ids away from 1 and 2. The code a new type gets ("0003") is checked on its
    // own in operaciones.
    Ejecutar(base(), QStringLiteral("SET GENERATOR GENIDTIPOSDOCUMENTOS TO 1000"));
    Ejecutar(base(),
             QStringLiteral("INSERT INTO PREFERENCIAS (IDPREFERENCIAS, ID_EMPRESAADMINISTRADOR, "
                            "PROGRAMA_ORIGEN, CFA_ID_TIPOSDOCUMENTOS, CFA_NOMBRE, "
                            "CFA_CARPETACONTENEDORA, CFA_SUBCARPETA, CFA_ID_LINEASTIPODOCUMENTOS, "
                            "VFA_ID_TIPOSDOCUMENTOS, VFA_NOMBRE, VFA_CARPETACONTENEDORA, "
                            "VFA_SUBCARPETA, VFA_ID_LINEASTIPODOCUMENTOS) VALUES (1, 1, 'O', 1, "
                            "'COMPRAS', 'FACTURAS', '2024', 12, 2, 'VENTAS', 'FACTURAS', '2024', "
                            "22)"));
    // Cleared here because dialogos_ is a member and survives from one test to the next.
    dialogos_.clear();
    ventana_ = std::make_unique<TFormTiposDocumentos>();
    // Cleared after the window exists, so calls made while the window was being built are not
    // counted by the test. sinTiposOfrecePlantilla relies on the opposite order to see the
    // question asked at construction.
    presentador_->Limpiar();
}

void TestTiposDocumentos::cleanup()
{
    // The executor is cleared before the window is destroyed, so nothing shown during teardown
    // reaches a lambda that captured this test's state.
    EstablecerEjecutorDialogo({});
    ventana_.reset();
    modulo_.reset();
    presentador_.reset();
}

// Inserts a type row. The list values bind in the order the named parameters appear: id, code,
// name, root.
void TestTiposDocumentos::Tipo(int id, const QString& codigo, const QString& nombre,
                               const QString& raiz)
{
    Ejecutar(base(),
             QStringLiteral("INSERT INTO TIPOSDOCUMENTOS (IDTIPOSDOCUMENTOS, CODIGO, NOMBRE, "
                            "RUTACARPETACOMPARTIDA) VALUES (:ID, :CODIGO, :NOMBRE, :RUTA)"),
             {id, codigo, nombre, raiz});
}

void TestTiposDocumentos::Linea(int id, int tipo, const QString& contenedora,
                                const QVariant& subcarpeta)
{
    Ejecutar(base(),
             QStringLiteral("INSERT INTO LINEASTIPODOCUMENTOS (IDLINEASTIPODOCUMENTOS, "
                            "ID_TIPOSDOCUMENTOS, CARPETACONTENEDORA, SUBCARPETA) VALUES (:ID, "
                            ":TIPO, :CONTENEDORA, :SUBCARPETA)"),
             {id, tipo, contenedora, subcarpeta});
}

// Splits the path on '/' and, for each node, walks the padre links up to a top node, putting names
// in front. The first node whose whole chain equals the parts wins, and -1 is returned when none
// does. "COMPRAS/" becomes {"COMPRAS", ""} and so finds the nameless container. "A;22" is a single
// part, but a name holding '/' could never be found.
int TestTiposDocumentos::Nodo(const QString& ruta) const
{
    const QStringList partes = ruta.split(QLatin1Char('/'));
    const QList<TNodoEstructura>& arbol = ventana_->Arbol();
    for (qsizetype i = 0; i < arbol.size(); ++i) {
        QStringList nombres;
        // The walk ends when padre is negative, so a top-level node must hold a negative parent
        // for this loop to stop.
        for (int j = int(i); j >= 0; j = arbol[j].padre)
            nombres.prepend(arbol[j].nombre);
        if (nombres == partes)
            return int(i);
    }
    return -1;
}

// "type id:container/subfolder" of every line (new lines as "new").
QStringList TestTiposDocumentos::Lineas()
{
    // Reads through the test's own attachment, so it also sees that attachment's uncommitted
    // writes. Lineas(otra) is used wherever a commit has to be proved.
    return Lineas(base());
}

QStringList TestTiposDocumentos::Lineas(db::Database& base)
{
    QStringList lineas;
    for (const QVariantList& f :
         Filas(base, QStringLiteral("SELECT IDLINEASTIPODOCUMENTOS, "
                                    "ID_TIPOSDOCUMENTOS, CARPETACONTENEDORA, "
                                    "SUBCARPETA FROM LINEASTIPODOCUMENTOS ORDER BY "
                                    "ID_TIPOSDOCUMENTOS, CARPETACONTENEDORA, "
                                    "SUBCARPETA")))
        lineas << QStringLiteral("%1 %2:%3/%4")
                      .arg(f[0].toInt() > 100 ? QStringLiteral("new") : f[0].toString(),
                           f[1].toString(), f[2].toString(),
                           f[3].isNull() ? QStringLiteral("-") : f[3].toString());
    return lineas;
}

// Reads the single preferences row as six strings, with nulls turned into empty strings by
// toString. When the row is missing, the result is an empty list.
QStringList TestTiposDocumentos::Preferencias()
{
    const std::optional<QVariantList> f =
        db::row(base(), QStringLiteral("SELECT CFA_NOMBRE, CFA_CARPETACONTENEDORA, "
                                       "CFA_SUBCARPETA, VFA_NOMBRE, VFA_CARPETACONTENEDORA, "
                                       "VFA_SUBCARPETA FROM PREFERENCIAS"));
    QStringList textos;
    for (const QVariant& v : f.value_or(QVariantList()))
        textos << v.toString();
    return textos;
}

// Installs the dialog executor used by the window's edit dialogs. The lambda copies nombre and
// aceptar, so it outlives this call. Every caption is recorded. A dialog that is not
// TFormCrearCarpetas is rejected untouched.
void TestTiposDocumentos::Dialogo(const QString& nombre, bool aceptar)
{
    EstablecerEjecutorDialogo([this, nombre, aceptar](QDialog& dialogo) {
        dialogos_ << dialogo.windowTitle();
        auto* crear = qobject_cast<TFormCrearCarpetas*>(&dialogo);
        if (!crear)
            return int(QDialog::Rejected);
        crear->EditCarpeta->setText(nombre);
        (aceptar ? crear->BotonAceptar : crear->BotonCancelar)->click();
        // A refusal keeps the dialog open; the user then cancels it.
        if (crear->result() != QDialog::Accepted)
            crear->BotonCancelar->click();
        // Accepted only when OK passed the dialog's own checks. A refused name has already been
        // cancelled just above.
        return crear->result();
    });
}

// Each node's text is its level followed by TextoNodoEstructura: two spaces, the name, ';' and an
// id. Type nodes hold the type id, subfolder nodes their line id, and container nodes the id of
// one of their lines. Containers sort by name, so ALBARANES comes before FACTURAS. PEDIDOS has no
// subfolder and gets no child.
void TestTiposDocumentos::arbol()
{
    QCOMPARE(ventana_->windowTitle(), QStringLiteral("  Estructura de Carpetas"));
    QStringList textos;
    for (const TNodoEstructura& n : ventana_->Arbol())
        textos << QString::number(n.nivel) + TextoNodoEstructura(n);
    QCOMPARE(textos, QStringList({"0  COMPRAS;1", "1  FACTURAS;11", "2  2023;11", "2  2024;12",
                                  "1  PEDIDOS;13", "0  VENTAS;2", "1  ALBARANES;23", "2  2023;23",
                                  "1  FACTURAS;21", "2  2023;21", "2  2024;22"}));
    // The first node is selected on opening, and the title panel and root label show its type.
    QCOMPARE(ventana_->IndiceSeleccionado(), 0);
    QCOMPARE(ventana_->PanelTitulo->text(), QStringLiteral("     COMPRAS"));
    QCOMPARE(ventana_->LabelRuta->text(),
             QStringLiteral("Ruta Ficheros Documentos (Word, Excell, Pdf, ...):  /archivo/a"));
    // Selecting a subfolder node loads its line, its type id, name and root into the window's
    // public fields.
    ventana_->Seleccionar(Nodo(QStringLiteral("VENTAS/FACTURAS/2024")));
    QCOMPARE(ventana_->NivelSeleccionado, 2);
    QCOMPARE(ventana_->IdLineaSeleccionada, 22);
    QCOMPARE(ventana_->IdTipoSeleccionado, 2);
    QCOMPARE(ventana_->NombreTipoSeleccionado, QStringLiteral("VENTAS"));
    QCOMPARE(ventana_->RutaTipoSeleccionado, QStringLiteral("/archivo/b"));
    // The accounting program files under the company's folder.
    Sesion().ProgramaOrigen = QStringLiteral("R");
    Sesion().NombreCarpetaEmpresa = QStringLiteral("EMPRESA 1");
    // With program "R", TextoRuta puts the company folder after the given root: "/r" becomes
    // "/r/EMPRESA 1".
    QCOMPARE(TFormTiposDocumentos::TextoRuta(QStringLiteral("/r")),
             QStringLiteral("Ruta Ficheros Documentos (Word, Excell, Pdf, ...):  /r/EMPRESA 1"));
}

void TestTiposDocumentos::lineaSinSubcarpetaJuntoAOtras_data()
{
    QTest::addColumn<QVariant>("propia");   // PEDIDOS's own line 13
    QTest::addColumn<QVariant>("nueva");    // its new line 14, as a fiscal year adds it
    QTest::addColumn<QStringList>("nodos"); // PEDIDOS and what is below it
    QTest::newRow("year line beside a line without subfolder")
        << QVariant() << QVariant(QStringLiteral("2026"))
        << QStringList{"1  PEDIDOS;13", "2  ;13", "2  2026;14"};
    QTest::newRow("year line beside an empty subfolder")
        << QVariant(QString()) << QVariant(QStringLiteral("2026"))
        << QStringList{"1  PEDIDOS;13", "2  ;13", "2  2026;14"};
    // Two lines with no subfolder at all give only the container node, with no children.
    QTest::newRow("two lines without subfolder")
        << QVariant() << QVariant() << QStringList{"1  PEDIDOS;13"};
}

void TestTiposDocumentos::lineaSinSubcarpetaJuntoAOtras()
{
    QFETCH(QVariant, propia);
    QFETCH(QVariant, nueva);
    QFETCH(QStringList, nodos);
    // Written on another attachment, as the filing preferences window would.
    db::Database otra;
    ConectarBase(otra, entorno_->modulo);
    Ejecutar(otra,
             QStringLiteral("UPDATE LINEASTIPODOCUMENTOS SET SUBCARPETA = :S WHERE "
                            "IDLINEASTIPODOCUMENTOS = 13"),
             {propia});
    Linea(14, 1, QStringLiteral("PEDIDOS"), nueva);
    // Reloads the tree so it picks up both writes made after the window was opened.
    ventana_->CargarArbol();
    QStringList textos;
    const QList<TNodoEstructura>& arbol = ventana_->Arbol();
    // Keeps only the PEDIDOS nodes of type 1 below the type level, so the other fixture nodes do
    // not affect the comparison.
    for (const TNodoEstructura& n : arbol)
        if (n.nivel > 0 && n.idTipo == 1 && n.contenedora == QLatin1String("PEDIDOS"))
            textos << QString::number(n.nivel) + TextoNodoEstructura(n);
    QCOMPARE(textos, nodos);
    // Below the container, each line's node shows that line.
    for (const TNodoEstructura& n : arbol) {
        if (n.nivel != 2 || n.contenedora != QLatin1String("PEDIDOS"))
            continue;
        // Found by level and line id rather than by path, because a nameless subfolder node has no
        // name that Nodo could match uniquely.
        ventana_->Seleccionar(BuscarNodoEstructura(arbol, 2, n.id));
        QCOMPARE(ventana_->IdLineaSeleccionada, n.id);
        QCOMPARE(ventana_->NombreTipoSeleccionado, QStringLiteral("COMPRAS"));
    }
}

void TestTiposDocumentos::lineaSinContenedoraJuntoAOtras_data()
{
    QTest::addColumn<int>("tipo");             // the type of the new line 14
    QTest::addColumn<QVariant>("contenedora"); // its container
    QTest::addColumn<QStringList>("nodos");    // the containers of that type
    // A line with a null or empty container gets a nameless container node of its own, sorted
    // before the named ones and carrying that line's id.
    QTest::newRow("line without container beside named ones")
        << 1 << QVariant() << QStringList{"  ;14", "  FACTURAS;11", "  PEDIDOS;13"};
    QTest::newRow("empty container beside named ones")
        << 1 << QVariant(QString()) << QStringList{"  ;14", "  FACTURAS;11", "  PEDIDOS;13"};
    QTest::newRow("named container")
        << 1 << QVariant(QStringLiteral("ALBARANES"))
        << QStringList{"  ALBARANES;14", "  FACTURAS;11", "  PEDIDOS;13"};
    // Type 3, whose only line has no container, shows no container node at all, so there is
    // nothing to select.
    QTest::newRow("only a line without container") << 3 << QVariant() << QStringList{};
}

void TestTiposDocumentos::lineaSinContenedoraJuntoAOtras()
{
    QFETCH(int, tipo);
    QFETCH(QVariant, contenedora);
    QFETCH(QStringList, nodos);
    Tipo(3, QStringLiteral("0003"), QStringLiteral("ARCHIVO"), QStringLiteral("/archivo/c"));
    Ejecutar(base(),
             QStringLiteral("INSERT INTO LINEASTIPODOCUMENTOS (IDLINEASTIPODOCUMENTOS, "
                            "ID_TIPOSDOCUMENTOS, CARPETACONTENEDORA) VALUES (14, :T, :C)"),
             {tipo, contenedora});
    ventana_->CargarArbol();
    QStringList textos;
    const QList<TNodoEstructura>& arbol = ventana_->Arbol();
    for (const TNodoEstructura& n : arbol)
        if (n.nivel == 1 && n.idTipo == tipo)
            textos << TextoNodoEstructura(n);
    QCOMPARE(textos, nodos);
    // The line's own node shows that line, so its documents stay reachable.
    if (!nodos.isEmpty()) {
        ventana_->Seleccionar(BuscarNodoEstructura(arbol, 1, 14));
        QCOMPARE(ventana_->IdLineaSeleccionada, 14);
        QCOMPARE(ventana_->NombreTipoSeleccionado, QStringLiteral("COMPRAS"));
    }
}

// Lines without container beside named containers, each with a subfolder:
// the nameless container shows its subfolders, and its deletes act on those
// lines, refused like any other while they hold documents.
void TestTiposDocumentos::contenedoraNulaJuntoAOtras_data()
{
    QTest::addColumn<QString>("nodo");       // the node deleted, empty: none
    QTest::addColumn<int>("documento");      // the line of a document, 0: none
    QTest::addColumn<QStringList>("quedan"); // the lines without container left
    QTest::newRow("subfolders shown") << QString() << 0 << QStringList{"14 1:/X", "15 1:/Y"};
    QTest::newRow("empty container deleted") << QStringLiteral("COMPRAS/") << 0 << QStringList{};
    QTest::newRow("container holding documents refused")
        << QStringLiteral("COMPRAS/") << 15 << QStringList{"14 1:/X", "15 1:/Y"};
    QTest::newRow("one of its subfolders deleted")
        << QStringLiteral("COMPRAS//X") << 0 << QStringList{"15 1:/Y"};
    QTest::newRow("subfolder holding documents refused")
        << QStringLiteral("COMPRAS//X") << 14 << QStringList{"14 1:/X", "15 1:/Y"};
}

void TestTiposDocumentos::contenedoraNulaJuntoAOtras()
{
    QFETCH(QString, nodo);
    QFETCH(int, documento);
    QFETCH(QStringList, quedan);
    // Both lines go under type 1 with a NULL container, so they share a single nameless container
    // node.
    for (const auto& [id, subcarpeta] : {std::pair{14, "X"}, std::pair{15, "Y"}})
        Ejecutar(base(),
                 QStringLiteral("INSERT INTO LINEASTIPODOCUMENTOS (IDLINEASTIPODOCUMENTOS, "
                                "ID_TIPOSDOCUMENTOS, CARPETACONTENEDORA, SUBCARPETA) VALUES (:ID, "
                                "1, NULL, :S)"),
                 {id, QLatin1String(subcarpeta)});
    // The document's company 7 and program "R" differ from the session's, so the refusal does not
    // depend on who filed the document.
    if (documento != 0)
        Ejecutar(base(),
                 QStringLiteral("INSERT INTO DOCUMENTOS (IDDOCUMENTOS, NUMERO_REGISTRO, "
                                "ID_LINEATIPODOCUMENTO, NOMBRE_FICHERO, TIPO_FICHERO, FECHAALTA, "
                                "USUARIOALTA, ID_EMPRESAADMINISTRADOR, PROGRAMAORIGEN, "
                                "TITULO_FICHERO, VERSION_DOCUMENTO, RUTAFICHERO_SERVIDOR) VALUES "
                                "(1, 1, :LINEA, 'f.pdf', 'P', :FECHA, 'ana', 7, 'R', 'f', 1, "
                                "'/f.pdf')"),
                 {documento, QDateTime(QDate(2024, 5, 1), QTime(10, 0))});
    ventana_->CargarArbol();
    const QList<TNodoEstructura>& arbol = ventana_->Arbol();
    // The nameless container must exist for the checks below to mean anything.
    const int sinNombre = Nodo(QStringLiteral("COMPRAS/"));
    QVERIFY(sinNombre >= 0);
    QStringList hijos;
    for (const TNodoEstructura& n : arbol)
        if (n.padre == sinNombre)
            hijos << TextoNodoEstructura(n);
    QCOMPARE(hijos, (QStringList{"  X;14", "  Y;15"}));
    const QStringList otras = Lineas().filter(QRegularExpression(QStringLiteral("^1[1-3] ")));
    if (!nodo.isEmpty()) {
        QVERIFY(Nodo(nodo) >= 0);
        ventana_->Seleccionar(Nodo(nodo));
        // The delete's confirmation is answered yes. Only the document refusal should then produce
        // a notice.
        presentador_->Responder(Tipo::AvisoError, true);
        ventana_->Eliminar();
        QCOMPARE(presentador_->De(Tipo::Aviso).size(), documento != 0 ? 1 : 0);
    }
    QCOMPARE(Lineas().filter(QRegularExpression(QStringLiteral("^1[45] "))), quedan);
    QCOMPARE(Lineas().filter(QRegularExpression(QStringLiteral("^1[1-3] "))), otras);
}

void TestTiposDocumentos::operaciones_data()
{
    QTest::addColumn<int>("operacion");
    QTest::addColumn<QString>("nodo");
    QTest::addColumn<QString>("nombre");
    QTest::addColumn<QStringList>("lineas");
    QTest::addColumn<QStringList>("preferencias");
    QTest::addColumn<QString>("seleccionado"); // the node selected afterwards

    // The fixture lines in the order Lineas() prints them: sorted by type, then container, so
    // VENTAS's ALBARANES (23) comes before its FACTURAS.
    const QStringList antes{"11 1:FACTURAS/2023",  "12 1:FACTURAS/2024", "13 1:PEDIDOS/-",
                            "23 2:ALBARANES/2023", "21 2:FACTURAS/2023", "22 2:FACTURAS/2024"};
    const QStringList prefs{"COMPRAS", "FACTURAS", "2024", "VENTAS", "FACTURAS", "2024"};
    // con and sin take the list by value and return a changed copy, so antes and prefs stay intact
    // for the later rows.
    auto con = [](QStringList lista, int i, const QString& valor) {
        lista[i] = valor;
        return lista;
    };
    auto sin = [](QStringList lista, int i) {
        lista.removeAt(i);
        return lista;
    };

    // Both COMPRAS FACTURAS lines are renamed, and RECIBIDAS now sorts after PEDIDOS. VENTAS's
    // FACTURAS keeps its name, and only CFA's container copy follows the change.
    QTest::newRow("rename FACTURAS of COMPRAS")
        << int(Operacion::Modificar) << "COMPRAS/FACTURAS"
        << "RECIBIDAS"
        << QStringList{"13 1:PEDIDOS/-",      "11 1:RECIBIDAS/2023", "12 1:RECIBIDAS/2024",
                       "23 2:ALBARANES/2023", "21 2:FACTURAS/2023",  "22 2:FACTURAS/2024"}
        << con(prefs, 1, "RECIBIDAS") << "COMPRAS/RECIBIDAS";
    QTest::newRow("delete FACTURAS of COMPRAS")
        << int(Operacion::Eliminar) << "COMPRAS/FACTURAS" << QString() << sin(sin(antes, 0), 0)
        << prefs << "COMPRAS";
    QTest::newRow("delete one of two subfolders")
        << int(Operacion::Eliminar) << "COMPRAS/FACTURAS/2024" << QString() << sin(antes, 1)
        << prefs << "COMPRAS/FACTURAS/2023";
    QTest::newRow("delete the only subfolder keeps the container")
        << int(Operacion::Eliminar) << "VENTAS/ALBARANES/2023" << QString()
        << con(antes, 3, "23 2:ALBARANES/-") << prefs << "VENTAS/ALBARANES";
    // antes.mid(0, 3) keeps only COMPRAS's three lines. Selection moves to COMPRAS/PEDIDOS.
    QTest::newRow("delete a type") << int(Operacion::Eliminar) << "VENTAS" << QString()
                                   << antes.mid(0, 3) << prefs << "COMPRAS/PEDIDOS";
    QTest::newRow("first subfolder fills the container's line")
        << int(Operacion::NuevaSubCarpeta) << "COMPRAS/PEDIDOS"
        << "2025" << con(antes, 2, "13 1:PEDIDOS/2025") << prefs << "COMPRAS/PEDIDOS/2025";
    QTest::newRow("a subfolder beside others is a new line")
        << int(Operacion::Anadir) << "COMPRAS/FACTURAS/2023"
        << "2025" << QStringList{"11 1:FACTURAS/2023", "12 1:FACTURAS/2024",  "new 1:FACTURAS/2025",
                                 "13 1:PEDIDOS/-",     "23 2:ALBARANES/2023", "21 2:FACTURAS/2023",
                                 "22 2:FACTURAS/2024"}
        << prefs << "COMPRAS/FACTURAS/2025";
    QTest::newRow("new container")
        << int(Operacion::NuevaCarpeta) << "VENTAS/FACTURAS/2023"
        << "ABONOS"
        << QStringList{"11 1:FACTURAS/2023", "12 1:FACTURAS/2024",  "13 1:PEDIDOS/-",
                       "new 2:ABONOS/-",     "23 2:ALBARANES/2023", "21 2:FACTURAS/2023",
                       "22 2:FACTURAS/2024"}
        << prefs << "VENTAS/ABONOS";
    QTest::newRow("rename a subfolder") << int(Operacion::Modificar) << "VENTAS/FACTURAS/2024"
                                        << "2024-B" << con(antes, 5, "22 2:FACTURAS/2024-B")
                                        << con(prefs, 5, "2024-B") << "VENTAS/FACTURAS/2024-B";
    // Renaming a type asks for a folder as well (answered in operaciones), and only CFA's type
    // name follows.
    QTest::newRow("rename a type") << int(Operacion::Modificar) << "COMPRAS"
                                   << "GASTOS" << antes << con(prefs, 0, "GASTOS") << "GASTOS";
    // A type selected with Anadir creates a new type. No line is added for it.
    QTest::newRow("new type") << int(Operacion::Anadir) << "VENTAS"
                              << "NOMINAS" << antes << prefs << "NOMINAS";
}

void TestTiposDocumentos::operaciones()
{
    QFETCH(int, operacion);
    QFETCH(QString, nodo);
    QFETCH(QString, nombre);
    QFETCH(QStringList, lineas);
    QFETCH(QStringList, preferencias);
    QFETCH(QString, seleccionado);
    // The dialog is scripted for every operation. Deletes do not use the name.
    Dialogo(nombre);
    ventana_->Seleccionar(Nodo(nodo));
    // Guards against a path that matches no node, which would leave nothing selected.
    QVERIFY(ventana_->IndiceSeleccionado() >= 0);
    switch (Operacion(operacion)) {
    case Operacion::Anadir:
        // Anadir, Modificar and Eliminar ask a question first, answered yes here. The label clicks
        // below ask nothing.
        presentador_->Responder(Tipo::AvisoError, true);
        ventana_->Anadir();
        break;
    case Operacion::Modificar:
        presentador_->Responder(Tipo::AvisoError, true);
        // Renaming a type also asks for its folder, answered here with a path that is checked
        // after the rename.
        if (ventana_->NivelSeleccionado == 0)
            presentador_->ResponderTexto(Tipo::Carpeta, QStringLiteral("/archivo/nueva"));
        ventana_->Modificar();
        break;
    case Operacion::Eliminar:
        presentador_->Responder(Tipo::AvisoError, true);
        ventana_->Eliminar();
        break;
    case Operacion::NuevaCarpeta:
        QTest::mouseClick(ventana_->LabelNuevaCarpeta, Qt::LeftButton);
        break;
    case Operacion::NuevaSubCarpeta:
        QTest::mouseClick(ventana_->LabelNuevaSubCarpeta, Qt::LeftButton);
        break;
    }
    // Every queued answer was used, and no call the script did not foresee was recorded.
    QCOMPARE(presentador_->Pendientes(), 0);
    QVERIFY(presentador_->inesperadas.isEmpty());
    QCOMPARE(Lineas(), lineas);
    QCOMPARE(Preferencias(), preferencias);
    // Committed: another attachment sees the same.
    db::Database otra;
    ConectarBase(otra, entorno_->modulo);
    QCOMPARE(Lineas(otra), lineas);
    // LIST(NOMBRE) read on both attachments must match, so type inserts and renames were committed
    // too, not only line changes.
    QCOMPARE(Valor(otra, QStringLiteral("SELECT LIST(NOMBRE) FROM TIPOSDOCUMENTOS")).toString(),
             Valor(base(), QStringLiteral("SELECT LIST(NOMBRE) FROM TIPOSDOCUMENTOS")).toString());
    QCOMPARE(ventana_->IndiceSeleccionado(), Nodo(seleccionado));
    // An Anadir on a node without '/' is a type. The new type takes "0003" after 0001 and 0002,
    // and VENTAS's root because VENTAS was selected.
    if (Operacion(operacion) == Operacion::Anadir && !nodo.contains(QLatin1Char('/')))
        // The new type takes the selected type's root and the next code.
        QCOMPARE(Filas(base(), QStringLiteral("SELECT CODIGO, RUTACARPETACOMPARTIDA FROM "
                                              "TIPOSDOCUMENTOS WHERE NOMBRE = 'NOMINAS'")),
                 QList<QVariantList>({{QStringLiteral("0003"), QStringLiteral("/archivo/b")}}));
    // The folder answered for the type rename is stored as COMPRAS's root.
    if (Operacion(operacion) == Operacion::Modificar && !nodo.contains(QLatin1Char('/')))
        QCOMPARE(Valor(base(), QStringLiteral("SELECT RUTACARPETACOMPARTIDA FROM "
                                              "TIPOSDOCUMENTOS WHERE IDTIPOSDOCUMENTOS = 1"))
                     .toString(),
                 QStringLiteral("/archivo/nueva"));
}

void TestTiposDocumentos::documentosImpidenBorrar_data()
{
    QTest::addColumn<QString>("nodo");
    QTest::addColumn<bool>("refusado");
    QTest::newRow("its type") << "COMPRAS" << true;
    QTest::newRow("its container") << "COMPRAS/FACTURAS" << true;
    QTest::newRow("its subfolder") << "COMPRAS/FACTURAS/2023" << true;
    QTest::newRow("another subfolder") << "COMPRAS/FACTURAS/2024" << false;
    QTest::newRow("the same name under another type") << "VENTAS/FACTURAS" << false;
}

// A document of another company and calling program in COMPRAS/FACTURAS/2023.
void TestTiposDocumentos::documentosImpidenBorrar()
{
    QFETCH(QString, nodo);
    QFETCH(bool, refusado);
    // The document's company and program differ from the session's, so the count covers documents
    // of every company.
    Ejecutar(base(),
             QStringLiteral("INSERT INTO DOCUMENTOS (IDDOCUMENTOS, NUMERO_REGISTRO, "
                            "ID_LINEATIPODOCUMENTO, NOMBRE_FICHERO, TIPO_FICHERO, FECHAALTA, "
                            "USUARIOALTA, ID_EMPRESAADMINISTRADOR, PROGRAMAORIGEN, "
                            "TITULO_FICHERO, VERSION_DOCUMENTO, RUTAFICHERO_SERVIDOR) VALUES (1, "
                            "1, 11, 'f.pdf', 'P', :FECHA, 'ana', 7, 'R', 'f', 1, '/f.pdf')"),
             {QDateTime(QDate(2024, 5, 1), QTime(10, 0))});
    const QStringList antes = Lineas();
    ventana_->Seleccionar(Nodo(nodo));
    presentador_->Responder(Tipo::AvisoError, true);
    ventana_->Eliminar();
    const auto avisos = presentador_->De(Tipo::Aviso);
    QCOMPARE(avisos.size(), refusado ? 1 : 0);
    if (refusado) {
        // The notice states how many documents block the delete.
        QVERIFY(avisos[0].aviso.Texto.contains(QStringLiteral("1 documento")));
        QCOMPARE(Lineas(), antes);
        QCOMPARE(Valor(base(), QStringLiteral("SELECT COUNT(*) FROM TIPOSDOCUMENTOS")).toInt(), 2);
        // A refused delete also leaves the selection on the node.
        QCOMPARE(ventana_->IndiceSeleccionado(), Nodo(nodo));
    } else {
        QVERIFY(Lineas() != antes);
    }
    // The document is never removed, whether the delete was refused or not.
    QCOMPARE(Valor(base(), QStringLiteral("SELECT COUNT(*) FROM DOCUMENTOS")).toInt(), 1);
}

// The ids live in the node data: a name with ";" and digits is only a name.
// An empty or unsafe name is refused and nothing changes.
void TestTiposDocumentos::nombresQueNoRompenElArbol()
{
    ventana_->Seleccionar(Nodo(QStringLiteral("COMPRAS/FACTURAS")));
    Dialogo(QStringLiteral("A;22"));
    presentador_->Responder(Tipo::AvisoError, true);
    ventana_->Modificar();
    QCOMPARE(ventana_->IndiceSeleccionado(), Nodo(QStringLiteral("COMPRAS/A;22")));
    QCOMPARE(ventana_->IdLineaSeleccionada, 11);
    ventana_->Seleccionar(Nodo(QStringLiteral("COMPRAS/A;22/2024")));
    QCOMPARE(ventana_->IdLineaSeleccionada, 12);
    QCOMPARE(ventana_->IdTipoSeleccionado, 1);

    const QStringList antes = Lineas();
    // Empty, blank-only, a slash, "..", and a tab. Each is refused with one notice, after which
    // Dialogo cancels the dialog it kept open.
    for (const QString& malo : {QString(), QStringLiteral("   "), QStringLiteral("a/b"),
                                QStringLiteral(".."), QStringLiteral("x\ty")}) {
        presentador_->Limpiar();
        ventana_->Seleccionar(Nodo(QStringLiteral("COMPRAS/A;22")));
        Dialogo(malo);
        presentador_->Responder(Tipo::AvisoError, true);
        ventana_->Modificar();
        QCOMPARE(presentador_->De(Tipo::Aviso).size(), 1);
        QCOMPARE(Lineas(), antes);
    }
    // CFA's container copy followed the first rename, and none of the refused ones.
    QCOMPARE(Preferencias().at(1), QStringLiteral("A;22"));
}

void TestTiposDocumentos::cancelarNoCambiaNada()
{
    const QStringList antes = Lineas();
    // The same checks run at each level: type, container and subfolder.
    for (const char* nodo : {"COMPRAS", "COMPRAS/FACTURAS", "COMPRAS/FACTURAS/2023"}) {
        ventana_->Seleccionar(Nodo(QLatin1String(nodo)));
        // Anadir opens the dialog and it is cancelled. This happens for each of the three nodes,
        // giving the three captions checked below.
        Dialogo(QStringLiteral("OTRO"), false);
        presentador_->Responder(Tipo::AvisoError, true);
        ventana_->Anadir();
        presentador_->Limpiar();
        // A question answered no opens nothing.
        presentador_->Responder(Tipo::AvisoError, false);
        ventana_->Modificar();
        presentador_->Limpiar();
    }
    QCOMPARE(Lineas(), antes);
    QCOMPARE(Valor(base(), QStringLiteral("SELECT COUNT(*) FROM TIPOSDOCUMENTOS")).toInt(), 2);
    QCOMPARE(dialogos_, QStringList(3, QStringLiteral("  Crear Carpeta")));
    // The window leaves no buffered edit open on either table after a cancel.
    QVERIFY(!datos().tLineasTipoDocumentos->isEditing());
    QVERIFY(!datos().tTiposDocumentos->isEditing());
}

// The key typed in the dialog is stored as a hash; the dialog shows only that
// a key exists.
void TestTiposDocumentos::claveDeCarpetaGuardadaComoHash()
{
    ventana_->Seleccionar(Nodo(QStringLiteral("COMPRAS/FACTURAS/2023")));
    QString mostrada;
    bool oculta = false;
    // On the first open the field is empty and a key is typed in. On the second, the shown text is
    // accepted unchanged.
    EstablecerEjecutorDialogo([&](QDialog& dialogo) {
        auto* crear = qobject_cast<TFormCrearCarpetas*>(&dialogo);
        mostrada = crear->EditClaveEscritura->text();
        oculta = crear->EditClaveEscritura->echoMode() == QLineEdit::Password &&
                 crear->EditClaveLectura->echoMode() == QLineEdit::Password;
        if (mostrada.isEmpty())
            crear->EditClaveEscritura->setText(QStringLiteral("secreto"));
        crear->BotonAceptar->click();
        return crear->result();
    });
    auto guardada = [this] {
        return Valor(base(), QStringLiteral("SELECT CLAVE_ESCRITURA FROM LINEASTIPODOCUMENTOS "
                                            "WHERE IDLINEASTIPODOCUMENTOS = 11"))
            .toString();
    };
    presentador_->Responder(Tipo::AvisoError, true);
    ventana_->Modificar();
    QVERIFY(oculta);
    // The stored value is not the clear key, but ComprobarClaveCarpeta still matches the two.
    const QString hash = guardada();
    QVERIFY(hash != QStringLiteral("secreto"));
    QVERIFY(ComprobarClaveCarpeta(QStringLiteral("secreto"), hash));

    // Opened again it shows only that a key exists, and writing back what it
    // showed keeps the key.
    presentador_->Responder(Tipo::AvisoError, true);
    ventana_->Modificar();
    // The second open showed the eight-asterisk placeholder, and saving it kept the stored hash
    // rather than hashing the asterisks.
    QCOMPARE(mostrada, QStringLiteral("********"));
    QCOMPARE(guardada(), hash);
}

// The three ways a FACTURAS line gets keys in the keys test.
enum class AltaClave
{
    ModificarContenedora, // "Modificar" on COMPRAS/FACTURAS, the key typed
    NuevaSubcarpeta,      // a subfolder added beside 2023, keys left as shown
    Ejercicio,            // the fiscal year's line of the filing preferences
};

void TestTiposDocumentos::claveDeContenedoraProtegeSusLineas_data()
{
    QTest::addColumn<int>("alta");
    // Each entry is a clear key: "" for none, "=vieja" for a hash shared by both lines, anything
    // else hashed on its own.
    QTest::addColumn<QStringList>("antes"); // clear keys of lines 11 and 12 ("" none)
    QTest::addColumn<QString>("tecleada");
    QTest::addColumn<QStringList>("despues"); // clear keys of FACTURAS's lines by id
    const QString h = QStringLiteral("secreto");
    QTest::newRow("container key reaches its year lines")
        << int(AltaClave::ModificarContenedora) << QStringList{"", ""} << h << QStringList{h, h};
    QTest::newRow("a year line's own key stays")
        << int(AltaClave::ModificarContenedora) << QStringList{"", "propia"} << h
        << QStringList{h, "propia"};
    // Both lines held the same stored hash of "vieja", so both take the newly typed key.
    QTest::newRow("a changed container key follows on the lines that shared it")
        << int(AltaClave::ModificarContenedora) << QStringList{"=vieja", "=vieja"} << h
        << QStringList{h, h};
    QTest::newRow("new subfolder takes the container's key")
        << int(AltaClave::NuevaSubcarpeta) << QStringList{h, ""} << QString()
        << QStringList{h, "", h};
    QTest::newRow("fiscal-year line takes the container's key")
        << int(AltaClave::Ejercicio) << QStringList{h, ""} << QString() << QStringList{h, "", h};
    QTest::newRow("no key, none taken") << int(AltaClave::Ejercicio) << QStringList{"", "propia"}
                                        << QString() << QStringList{"", "propia", ""};
}

void TestTiposDocumentos::claveDeContenedoraProtegeSusLineas()
{
    QFETCH(int, alta);
    QFETCH(QStringList, antes);
    QFETCH(QString, tecleada);
    QFETCH(QStringList, despues);
    // "=k": the same stored key on both lines, as a container's key is kept.
    const QString compartida = HashClaveCarpeta(QStringLiteral("vieja"));
    for (int i = 0; i < 2; ++i) {
        const QString clave = antes[i];
        // An empty entry gives SQL NULL, "=" gives the shared hash, and any other entry gets its
        // own hash.
        const QVariant guardada = clave.isEmpty()          ? QVariant()
                                  : clave.startsWith(u'=') ? QVariant(compartida)
                                                           : QVariant(HashClaveCarpeta(clave));
        // Read and write keys receive the same value. Lines are 11 for index 0 and 12 for index 1.
        Ejecutar(base(),
                 QStringLiteral("UPDATE LINEASTIPODOCUMENTOS SET CLAVE_LECTURA = :L, "
                                "CLAVE_ESCRITURA = :E WHERE IDLINEASTIPODOCUMENTOS = :ID"),
                 {guardada, guardada, 11 + i});
    }
    EstablecerEjecutorDialogo([&](QDialog& dialogo) {
        auto* crear = qobject_cast<TFormCrearCarpetas*>(&dialogo);
        if (!crear)
            return int(QDialog::Rejected);
        // Only the subfolder case types a name. Keys are typed only when the row gives one;
        // otherwise the fields stay as the dialog filled them.
        if (alta == int(AltaClave::NuevaSubcarpeta))
            crear->EditCarpeta->setText(QStringLiteral("2025"));
        if (!tecleada.isEmpty()) {
            crear->EditClaveEscritura->setText(tecleada);
            crear->EditClaveLectura->setText(tecleada);
        }
        crear->BotonAceptar->click();
        return crear->result();
    });
    switch (AltaClave(alta)) {
    case AltaClave::ModificarContenedora:
        ventana_->Seleccionar(Nodo(QStringLiteral("COMPRAS/FACTURAS")));
        presentador_->Responder(Tipo::AvisoError, true);
        ventana_->Modificar();
        break;
    case AltaClave::NuevaSubcarpeta:
        ventana_->Seleccionar(Nodo(QStringLiteral("COMPRAS/FACTURAS/2023")));
        presentador_->Responder(Tipo::AvisoError, true);
        ventana_->Anadir();
        break;
    case AltaClave::Ejercicio:
        // The fiscal-year line is made without the window. commitRetaining lets the other
        // attachment read it.
        LineaEjercicio(base(), 1, QStringLiteral("FACTURAS"), QStringLiteral("2026"));
        base().transaction().commitRetaining();
        break;
    }
    QCOMPARE(presentador_->Pendientes(), 0);
    // Committed: another attachment reads the keys.
    db::Database otra;
    ConectarBase(otra, entorno_->modulo);
    // FACTURAS lines of type 1 in id order: 11, 12, then any new line, whose generator id is above
    // 1000.
    const auto filas = Filas(otra, QStringLiteral("SELECT CLAVE_LECTURA, CLAVE_ESCRITURA FROM "
                                                  "LINEASTIPODOCUMENTOS WHERE ID_TIPOSDOCUMENTOS = "
                                                  "1 AND CARPETACONTENEDORA = 'FACTURAS' ORDER BY "
                                                  "IDLINEASTIPODOCUMENTOS"));
    QCOMPARE(filas.size(), despues.size());
    for (qsizetype i = 0; i < filas.size(); ++i)
        for (const QVariant& guardada : filas[i]) {
            if (despues[i].isEmpty())
                QVERIFY2(guardada.toString().isEmpty(), qPrintable(QString::number(i)));
            else
                QVERIFY2(ComprobarClaveCarpeta(despues[i], guardada.toString()),
                         qPrintable(QString::number(i)));
        }
}

void TestTiposDocumentos::raizMostradaEsLaGuardada()
{
    const QString prefijo = QStringLiteral("Ruta Ficheros Documentos (Word, Excell, Pdf, ...):  ");
    // Typed, then closed unsaved: the root stays.
    QString propuesta;
    // The dialog proposes the selected type's root. The root is overwritten and the dialog closed
    // without saving, so the label must keep /archivo/a.
    EstablecerEjecutorDialogo([&propuesta](QDialog& dialogo) {
        auto* ruta = qobject_cast<TFormModificarRutaLegajario*>(&dialogo);
        propuesta = ruta->EditRutaUbicacionActual->text();
        ruta->EditRutaUbicacionActual->setText(QStringLiteral("/escrita"));
        ruta->BotonCerrar->click();
        return ruta->result();
    });
    QTest::mouseClick(ventana_->LabelRutaGeneral, Qt::LeftButton);
    QCOMPARE(propuesta, QStringLiteral("/archivo/a"));
    QCOMPARE(ventana_->LabelRuta->text(), prefijo + QStringLiteral("/archivo/a"));

    // The administrator password the dialog compares with EditContrasena before it allows saving.
    Sesion().ClaveAdministrador = QStringLiteral("masterkey");
    presentador_->Responder(Tipo::Confirmacion, true);
    // A real temporary folder, so the new root exists. It is removed when the test ends.
    QTemporaryDir nueva;
    EstablecerEjecutorDialogo([&nueva](QDialog& dialogo) {
        auto* ruta = qobject_cast<TFormModificarRutaLegajario*>(&dialogo);
        ruta->EditContrasena->setText(QStringLiteral("masterkey"));
        ruta->BotonConfirmar->click();
        // The blanks around the path are trimmed, since the label shows the path without them.
        ruta->EditRutaUbicacionActual->setText(QStringLiteral("  ") + nueva.path() +
                                               QStringLiteral(" "));
        ruta->BotonGuardar->click();
        return ruta->result();
    });
    QTest::mouseClick(ventana_->LabelRutaGeneral, Qt::LeftButton);
    QCOMPARE(ventana_->LabelRuta->text(), prefijo + nueva.path());
    QCOMPARE(presentador_->Pendientes(), 0);
}

void TestTiposDocumentos::plantillaSoloParaSysdba()
{
    int paginas = 0;
    // Counts wizard pages shown and rejects each one, so the template adds nothing.
    EstablecerMostrarPaginaAsistente([&paginas](QDialog&) {
        ++paginas;
        return int(QDialog::Rejected);
    });
    // For any user other than SYSDBA, the template is refused with a notice and no page opens.
    Sesion().NombreUsuario = QStringLiteral("ana");
    ventana_->BotonPlantilla->click();
    QCOMPARE(paginas, 0);
    const auto avisos = presentador_->De(Tipo::Aviso);
    QCOMPARE(avisos.size(), 1);
    QVERIFY(avisos[0].aviso.Texto.contains(
        QStringLiteral("Esta opción solo puede realizarla el Usuario SYSDBA")));

    presentador_->Limpiar();
    Sesion().NombreUsuario = QStringLiteral("SYSDBA");
    ventana_->BotonPlantilla->click();
    QCOMPARE(paginas, 1);
    QVERIFY(presentador_->De(Tipo::Aviso).isEmpty());
    // The rejected page leaves the six fixture lines.
    QCOMPARE(Lineas().size(), 6);
}

void TestTiposDocumentos::sinTiposOfrecePlantilla()
{
    // The window is destroyed before the tables are emptied, so the one built next opens on no
    // types.
    ventana_.reset();
    Ejecutar(base(), QStringLiteral("DELETE FROM LINEASTIPODOCUMENTOS"));
    Ejecutar(base(), QStringLiteral("DELETE FROM TIPOSDOCUMENTOS"));
    int paginas = 0;
    EstablecerMostrarPaginaAsistente([&paginas](QDialog&) {
        ++paginas;
        return int(QDialog::Rejected);
    });
    // The question asked while the window is being built is answered yes, which opens the template
    // wizard.
    presentador_->Responder(Tipo::AvisoError, true);
    ventana_ = std::make_unique<TFormTiposDocumentos>();
    const auto preguntas = presentador_->De(Tipo::AvisoError);
    QCOMPARE(preguntas.size(), 1);
    QCOMPARE(preguntas[0].error.TextoCorto, QStringLiteral("\t\nAviso Crear Estructura"));
    QCOMPARE(paginas, 1);
    QVERIFY(ventana_->Arbol().isEmpty());
    // With no tree, nothing is selected, and Anadir and Eliminar make no presenter calls.
    QCOMPARE(ventana_->IndiceSeleccionado(), -1);
    // Nothing selected: the buttons do nothing.
    presentador_->Limpiar();
    ventana_->Anadir();
    ventana_->Eliminar();
    QVERIFY(presentador_->llamadas.isEmpty());
}

void TestTiposDocumentos::otroUsuarioAntesDeAceptar_data()
{
    QTest::addColumn<int>("operacion");
    QTest::addColumn<QString>("nodo");
    // SQL run on a second attachment from inside the dialog, between its opening and OK.
    QTest::addColumn<QString>("otro"); // committed by another clerk while the dialog is open
    QTest::addColumn<QString>("nombre");
    QTest::addColumn<QStringList>("lineas");
    QTest::addColumn<QString>("aviso"); // part of the notice; empty: none

    const QStringList antes{"11 1:FACTURAS/2023",  "12 1:FACTURAS/2024", "13 1:PEDIDOS/-",
                            "23 2:ALBARANES/2023", "21 2:FACTURAS/2023", "22 2:FACTURAS/2024"};
    // Replaces entry i with several entries, keeping their order.
    auto con = [](QStringList lista, int i, const QStringList& valores) {
        lista.removeAt(i);
        for (qsizetype j = 0; j < valores.size(); ++j)
            lista.insert(i + j, valores[j]);
        return lista;
    };
    const QString llenar = QStringLiteral("UPDATE LINEASTIPODOCUMENTOS SET SUBCARPETA = '%1' WHERE "
                                          "IDLINEASTIPODOCUMENTOS = 13");
    // Before, the dialog's save wrote the container's line by its key: the
    // other clerk's subfolder was overwritten.
    QTest::newRow("another subfolder filled the empty line")
        << int(Operacion::NuevaSubCarpeta) << "COMPRAS/PEDIDOS" << llenar.arg(2025) << "2026"
        << con(antes, 2, {"13 1:PEDIDOS/2025", "new 1:PEDIDOS/2026"}) << "";
    QTest::newRow("the same subfolder filled the empty line")
        << int(Operacion::NuevaSubCarpeta) << "COMPRAS/PEDIDOS" << llenar.arg(2026) << "2026"
        << con(antes, 2, {"13 1:PEDIDOS/2026"}) << "ya tiene la subcarpeta 2026";
    // Before, a second line with the same subfolder.
    QTest::newRow("the same subfolder beside others")
        << int(Operacion::Anadir) << "COMPRAS/FACTURAS/2023"
        << "INSERT INTO LINEASTIPODOCUMENTOS (IDLINEASTIPODOCUMENTOS, ID_TIPOSDOCUMENTOS, "
           "CARPETACONTENEDORA, SUBCARPETA) VALUES (500, 1, 'FACTURAS', '2025')"
        << "2025" << con(antes, 2, {"new 1:FACTURAS/2025", "13 1:PEDIDOS/-"})
        << "ya tiene la subcarpeta 2025";
    // Before, both types got code "0003".
    QTest::newRow("the code shown taken by another type")
        << int(Operacion::Anadir) << "VENTAS"
        << "INSERT INTO TIPOSDOCUMENTOS (IDTIPOSDOCUMENTOS, CODIGO, NOMBRE, "
           "RUTACARPETACOMPARTIDA) VALUES (3, '0003', 'OTRO', '/archivo/c')"
        << "NOMINAS" << antes << "ha tomado el código 0003";
}

void TestTiposDocumentos::otroUsuarioAntesDeAceptar()
{
    QFETCH(int, operacion);
    QFETCH(QString, nodo);
    QFETCH(QString, otro);
    QFETCH(QString, nombre);
    QFETCH(QStringList, lineas);
    QFETCH(QString, aviso);
    db::Database otra;
    ConectarBase(otra, entorno_->modulo);
    // The other clerk's SQL runs while the dialog is open, just before OK is clicked.
    EstablecerEjecutorDialogo([&](QDialog& dialogo) {
        auto* crear = qobject_cast<TFormCrearCarpetas*>(&dialogo);
        if (!crear)
            return int(QDialog::Rejected);
        Ejecutar(otra, otro);
        crear->EditCarpeta->setText(nombre);
        crear->BotonAceptar->click();
        // Refused, the dialog stays open for another name; the user cancels.
        if (crear->result() != QDialog::Accepted)
            crear->BotonCancelar->click();
        return crear->result();
    });
    ventana_->Seleccionar(Nodo(nodo));
    if (Operacion(operacion) == Operacion::Anadir) {
        presentador_->Responder(Tipo::AvisoError, true);
        ventana_->Anadir();
    } else {
        QTest::mouseClick(ventana_->LabelNuevaSubCarpeta, Qt::LeftButton);
    }
    QCOMPARE(presentador_->Pendientes(), 0);
    const QList<TPresentadorPrueba::Llamada> avisos = presentador_->De(Tipo::Aviso);
    QCOMPARE(avisos.size(), aviso.isEmpty() ? 0 : 1);
    if (!aviso.isEmpty())
        QVERIFY2(avisos.first().aviso.Texto.contains(aviso),
                 qPrintable(avisos.first().aviso.Texto));
    // Read on the other attachment, so only committed lines count.
    QCOMPARE(Lineas(otra), lineas);
    // No two types share a code; the new one has the next free one.
    QCOMPARE(Valor(otra, QStringLiteral("SELECT COUNT(DISTINCT CODIGO) - COUNT(*) FROM "
                                        "TIPOSDOCUMENTOS"))
                 .toInt(),
             0);
    // The new type skipped the code the other clerk took.
    if (nombre == QLatin1String("NOMINAS"))
        QCOMPARE(Valor(otra, QStringLiteral("SELECT CODIGO FROM TIPOSDOCUMENTOS WHERE NOMBRE = "
                                            "'NOMINAS'"))
                     .toString(),
                 QStringLiteral("0004"));
}

void TestTiposDocumentos::subcarpetaDeDosUsuariosALaVez_data()
{
    QTest::addColumn<QStringList>("nombres"); // each clerk's new subfolder of PEDIDOS
    QTest::addColumn<QStringList>("quedan");  // PEDIDOS's subfolders afterwards
    QTest::addColumn<int>("yaEstaban");
    QTest::newRow("two subfolders")
        << QStringList{"2025", "2026"} << QStringList{"2025", "2026"} << 0;
    QTest::newRow("the same subfolder") << QStringList{"2026", "2026"} << QStringList{"2026"} << 1;
}

// Both dialogs found PEDIDOS without subfolders and fill its line: the second
// finds the first's subfolder there and goes beside it.
void TestTiposDocumentos::subcarpetaDeDosUsuariosALaVez()
{
    QFETCH(QStringList, nombres);
    QFETCH(QStringList, quedan);
    QFETCH(int, yaEstaban);
    // ALaVez runs the lambda for two users on separate attachments, passing user index 0 and 1,
    // and returns both results in that order.
    const std::array<THallado<int>, 2> hechas =
        ALaVez<THallado<int>>(entorno_->modulo, [&](db::Database& base, int usuario) {
            TSubcarpetaNueva nueva;
            nueva.idTipo = 1;
            nueva.contenedora = QStringLiteral("PEDIDOS");
            nueva.subcarpeta = nombres[usuario];
            nueva.idLineaVacia = 13;
            return AnadirSubcarpeta(base, nueva);
        });
    QStringList subcarpetas;
    for (const QVariantList& f :
         Filas(base(), QStringLiteral("SELECT SUBCARPETA FROM LINEASTIPODOCUMENTOS WHERE "
                                      "CARPETACONTENEDORA = 'PEDIDOS' ORDER BY SUBCARPETA")))
        subcarpetas << f[0].toString();
    QCOMPARE(subcarpetas, quedan);
    // Two different names find nothing already there. With the same name, exactly one result
    // reports that it was already there.
    QCOMPARE(int(hechas[0].yaEstaba) + int(hechas[1].yaEstaba), yaEstaban);
    // The container's own line holds one of them.
    QVERIFY(hechas[0].valor == 13 || hechas[1].valor == 13);
}

void TestTiposDocumentos::raizGuardadaNoAbsolutaSePide_data()
{
    QTest::addColumn<QVariant>("guardada"); // VENTAS's stored root
    QTest::addColumn<bool>("pedida");
    QTest::addColumn<QString>("respuesta"); // the folder chosen when asked
    QTest::addColumn<QString>("raiz");      // the new type's; empty: no type made

    const QString nueva = QStringLiteral("/archivo/nueva");
    // A null or empty root makes Anadir ask for a folder, and the answer becomes the new type's
    // root.
    QTest::newRow("null") << QVariant() << true << nueva << nueva;
    QTest::newRow("empty") << QVariant(QString()) << true << nueva << nueva;
    // Before, these were taken as they were: files below the current folder.
    QTest::newRow("relative") << QVariant(QStringLiteral("archivo_rel")) << true << nueva << nueva;
    // A root with a blank at either end is not taken as stored; the folder is asked for.
    QTest::newRow("trailing blank")
        << QVariant(QStringLiteral("/archivo/b ")) << true << nueva << nueva;
    QTest::newRow("leading blank")
        << QVariant(QStringLiteral(" /archivo/b")) << true << nueva << nueva;
    // A relative folder given in answer is refused: no type is made, and AvisoRaizNoValida is
    // shown.
    QTest::newRow("a relative folder chosen")
        << QVariant(QStringLiteral("archivo_rel")) << true << "otra_rel"
        << "";
    QTest::newRow("absolute") << QVariant(QStringLiteral("/archivo/b")) << false << ""
                              << "/archivo/b";
    // A backslash path is taken as stored, without asking.
    QTest::newRow("backslashes") << QVariant(QStringLiteral("\\srv\\archivo")) << false << ""
                                 << "\\srv\\archivo";
}

void TestTiposDocumentos::raizGuardadaNoAbsolutaSePide()
{
    QFETCH(QVariant, guardada);
    QFETCH(bool, pedida);
    QFETCH(QString, respuesta);
    QFETCH(QString, raiz);
    // Only VENTAS's root changes. VENTAS is the type selected below, whose root the new type would
    // take.
    Ejecutar(base(),
             QStringLiteral("UPDATE TIPOSDOCUMENTOS SET RUTACARPETACOMPARTIDA = :R WHERE "
                            "IDTIPOSDOCUMENTOS = 2"),
             {guardada});
    Dialogo(QStringLiteral("NOMINAS"));
    ventana_->Seleccionar(Nodo(QStringLiteral("VENTAS")));
    presentador_->Responder(Tipo::AvisoError, true);
    // A folder answer is queued only when the row expects the question. Pendientes then proves it
    // was asked.
    if (pedida)
        presentador_->ResponderTexto(Tipo::Carpeta, respuesta);
    ventana_->Anadir();
    QCOMPARE(presentador_->Pendientes(), 0);
    // The folder is asked for exactly once, and only for roots that are not taken as they are.
    QCOMPARE(presentador_->De(Tipo::Carpeta).size(), pedida ? 1 : 0);
    const QList<QVariantList> hecho = Filas(
        base(), QStringLiteral("SELECT RUTACARPETACOMPARTIDA FROM TIPOSDOCUMENTOS WHERE NOMBRE = "
                               "'NOMINAS'"));
    // An empty expected root means no NOMINAS row and one notice with the invalid-root text.
    if (raiz.isEmpty()) {
        QVERIFY(hecho.isEmpty());
        QCOMPARE(presentador_->De(Tipo::Aviso).size(), 1);
        QCOMPARE(presentador_->De(Tipo::Aviso).first().aviso.Texto, AvisoRaizNoValida());
    } else {
        QCOMPARE(hecho, QList<QVariantList>({{raiz}}));
    }
}

// The main for this class. The moc include is needed because a Q_OBJECT class is declared in this
// .cpp.
QTEST_MAIN(TestTiposDocumentos)
#include "tst_tipos_documentos.moc"
