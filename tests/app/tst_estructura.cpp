// The default folder structure against a real module database: the template
// per calling program, the lines per fiscal year, the preferences, what it
// does with types that still have documents, and that a failure leaves the
// database as it was; the folder edit dialog's keys when its save is
// refused; and two clerks making the structure at the same moment.

#include <ArchivoPrueba.h>
#include <BaseDatosPrueba.h>
#include <PresentadorPrueba.h>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QSpinBox>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <atomic>
#include <data/BloqueoEstructura.h>
#include <data/ClavesCarpeta.h>
#include <data/ModuloDatos.h>
#include <db/DatabaseError.h>
#include <db/Statement.h>
#include <db/StatementHelpers.h>
#include <documents/ReglasNavegador.h>
#include <maintenance/CrearCarpetas.h>
#include <maintenance/CrearEstructuraCarpetas.h>
#include <maintenance/SeleccionSubCarpetasDeEjercicios.h>
#include <memory>
#include <messages/Excepciones.h>
#include <startup/ModuloSesion.h>
#include <startup/ValoresSesion.h>
#include <thread>

namespace {

// The root written into RUTACARPETACOMPARTIDA of every type the structure creates.
const QString kRaiz = QStringLiteral("/srv/archivo");
// Plain folder keys; they are stored only as HashClaveCarpeta hashes and checked with
// ClaveCarpetaCorrecta.
const QString kLectura = QStringLiteral("lee");
const QString kEscritura = QStringLiteral("escribe");

// A session and a data module bound to it, opened on the test database. sesion is declared before
// datos, so it is constructed first and datos receives a session that already exists.
struct Modulo
{
    TDatosSesion sesion;
    TDatos datos{sesion};

    explicit Modulo(const QString& ruta)
    {
        sesion.BaseDatos.setDatabaseName(prueba::Conexion(ruta));
        sesion.BaseDatos.setUserName(prueba::Usuario());
        sesion.BaseDatos.setPassword(prueba::Clave());
        sesion.BaseDatos.open();
    }
};

// The tabla text is pasted straight after FROM, so a WHERE clause can ride along, as
// tipoConDocumentosSeConserva does.
int contar(db::Database& base, const QString& tabla)
{
    return prueba::Valor(base, QStringLiteral("SELECT COUNT(*) FROM ") + tabla).toInt();
}

// Everything the structure may touch, to compare before and after.
QList<QVariantList> instantanea(db::Database& base)
{
    // Each list is ordered by key, so two snapshots compare equal only when the rows themselves
    // match.
    QList<QVariantList> todo;
    todo << prueba::Filas(
        base, QStringLiteral("SELECT IDTIPOSDOCUMENTOS, CODIGO, NOMBRE, "
                             "RUTACARPETACOMPARTIDA, OBSERVACIONES FROM TIPOSDOCUMENTOS "
                             "ORDER BY 1"));
    todo << prueba::Filas(base,
                          QStringLiteral("SELECT IDLINEASTIPODOCUMENTOS, ID_TIPOSDOCUMENTOS, "
                                         "CARPETACONTENEDORA, SUBCARPETA FROM LINEASTIPODOCUMENTOS "
                                         "ORDER BY 1"));
    todo << prueba::Filas(base,
                          QStringLiteral("SELECT * FROM PREFERENCIAS ORDER BY IDPREFERENCIAS"));
    return todo;
}

// The five columns of a preference group of the company's row.
struct Grupo
{
    QVariant idTipo, idLinea, nombre, carpeta, subcarpeta;
};

// Reads the five columns with the given prefix from the company-1 row of programa. When there is
// no such row, or more than one, it returns a Grupo of nulls, so the caller's comparisons fail
// instead of indexing out of range.
Grupo grupo(db::Database& base, const QString& prefijo, const QString& programa)
{
    const QList<QVariantList> f = prueba::Filas(
        base,
        QStringLiteral("SELECT %1_ID_TIPOSDOCUMENTOS, %1_ID_LINEASTIPODOCUMENTOS, %1_NOMBRE, "
                       "%1_CARPETACONTENEDORA, %1_SUBCARPETA FROM PREFERENCIAS WHERE "
                       "ID_EMPRESAADMINISTRADOR = 1 AND PROGRAMA_ORIGEN = :P")
            .arg(prefijo),
        {programa});
    if (f.size() != 1)
        return {};
    return {f[0][0], f[0][1], f[0][2], f[0][3], f[0][4]};
}

using Tipo = TPresentadorPrueba::Tipo;

// Nineteen commercial prefixes and six accounting ones, the same counts as the containers in
// plantillaPorPrograma.
const QStringList kGruposComerciales{"FCL",  "FPO",  "MAC",  "CPE",  "CAL", "CFA", "CLI",
                                     "CFE",  "VPR",  "VPE",  "VAL",  "VFA", "VLI", "VFE",
                                     "CORE", "COLI", "PARE", "PALI", "SAT"};
const QStringList kGruposContables{"CONFC", "CONFV", "CONRP", "CONRC", "CONAP", "CONOT"};

} // namespace

// Every case starts from empty tables in one database, made once in initTestCase and shared for
// the whole run.
class TestEstructura : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase() { carpeta_.reset(); }

    void plantillaPorPrograma_data();
    void plantillaPorPrograma();
    void ejercicios_data();
    void ejercicios();

    void estructuraComercial();
    void estructuraContable();
    void primerEjercicioPosteriorAlActual();
    void segundaVezNoDejaLineasSueltas();
    void tipoConDocumentosSeConserva();
    void ejerciciosJuntoALineaSinSubcarpeta();
    void falloDejaLaBaseComoEstaba_data();
    void falloDejaLaBaseComoEstaba();
    void datosNoValidos_data();
    void datosNoValidos();
    void guardadoFallidoConservaLasClaves_data();
    void guardadoFallidoConservaLasClaves();
    void asistenteTrasElDeOtroUsuario();
    void dosUsuariosALaVez_data();
    void dosUsuariosALaVez();

private:
    // Valid only between init and cleanup, while modulo_ is set.
    db::Database& base() { return modulo_->sesion.BaseDatos; }
    TDatos& datos() { return modulo_->datos; }
    void tipo(int id, const QString& codigo, const QString& nombre);
    void linea(int id, int idTipo, const QString& carpeta, const QString& subcarpeta);
    void documento(int id, int idLinea);
    // Checks every line a group of the company's row points at.
    void comprobarGrupos(const QStringList& prefijos, const QString& programa,
                         const QString& subcarpeta);

    // Holds the database folder for the whole run; it is released in cleanupTestCase.
    std::unique_ptr<prueba::Carpeta> carpeta_;
    QString ruta_;
    std::unique_ptr<Modulo> modulo_;
    std::unique_ptr<TPresentadorPrueba> presentador_;
};

void TestEstructura::initTestCase()
{
    prueba::PrepararProceso();
    SALTAR_SIN_SERVIDOR();
    carpeta_ = std::make_unique<prueba::Carpeta>();
    ruta_ = carpeta_->ruta(QStringLiteral("modulo.fdb"));
    prueba::CrearBaseModulo(ruta_);
    // The fixtures' own keys stay below the generated ones.
    Modulo m(ruta_);
    // With the generators at 1000, fixture ids such as 500 or 900 never collide with generated
    // rows. The generators are never reset, so generated ids keep rising across cases, and the
    // cases pick created rows with conditions such as IDTIPOSDOCUMENTOS > 3.
    for (const char* g : {"GENIDTIPOSDOCUMENTOS", "GENIDLINEASTIPODOCUMENTOS", "GENIDPREFERENCIAS"})
        prueba::Ejecutar(m.sesion.BaseDatos,
                         QStringLiteral("SET GENERATOR %1 TO 1000").arg(QLatin1String(g)));
}

void TestEstructura::init()
{
    // Resets the global session, then sets the clerk, the calling program O and company 1, which
    // the structure code reads from Sesion().
    ReiniciarSesion();
    Sesion().NombreUsuario = QStringLiteral("ana");
    Sesion().ProgramaOrigen = QStringLiteral("O");
    Sesion().IdEmpresaAdministrador = 1;
    presentador_ = std::make_unique<TPresentadorPrueba>();
    modulo_ = std::make_unique<Modulo>(ruta_);
    // Deletes dependent tables first: documents, then lines, then types. Preferences go last.
    for (const char* tabla :
         {"DOCUMENTOS", "LINEASTIPODOCUMENTOS", "TIPOSDOCUMENTOS", "PREFERENCIAS"})
        prueba::Ejecutar(base(), QStringLiteral("DELETE FROM ") + QLatin1String(tabla));
    // A fixed 15 June 2009 makes 2009 the current year in every case, so a first year of 2007
    // yields 2007, 2008 and 2009.
    datos().FechaEstructura = [] { return QDate(2009, 6, 15); };
}

void TestEstructura::cleanup()
{
    // The module is released before the presenter is checked. Any message a case did not expect is
    // printed and fails that case, and no call may be left pending.
    modulo_.reset();
    for (const auto& l : presentador_->inesperadas)
        qWarning("unexpected %s: %s", NombreTipo(l.tipo), qPrintable(l.texto));
    QVERIFY(presentador_->inesperadas.isEmpty());
    QCOMPARE(presentador_->Pendientes(), 0);
    presentador_.reset();
}

// The marker root '/antes' and the text 'DE ANTES' let cases tell kept rows from template rows.
void TestEstructura::tipo(int id, const QString& codigo, const QString& nombre)
{
    prueba::Ejecutar(
        base(),
        QStringLiteral("INSERT INTO TIPOSDOCUMENTOS (IDTIPOSDOCUMENTOS, CODIGO, NOMBRE, "
                       "RUTACARPETACOMPARTIDA, OBSERVACIONES) VALUES (:ID, :CODIGO, :NOMBRE, "
                       "'/antes', 'DE ANTES')"),
        {id, codigo, nombre});
}

void TestEstructura::linea(int id, int idTipo, const QString& carpeta, const QString& subcarpeta)
{
    prueba::Ejecutar(
        base(),
        QStringLiteral("INSERT INTO LINEASTIPODOCUMENTOS (IDLINEASTIPODOCUMENTOS, "
                       "ID_TIPOSDOCUMENTOS, CARPETACONTENEDORA, SUBCARPETA) VALUES (:ID, "
                       ":TIPO, :CARPETA, :SUB)"),
        {id, idTipo, carpeta, subcarpeta});
}

// A minimal document on a line; it is enough for that line's type to count as having documents.
void TestEstructura::documento(int id, int idLinea)
{
    prueba::Ejecutar(
        base(),
        QStringLiteral("INSERT INTO DOCUMENTOS (IDDOCUMENTOS, ID_LINEATIPODOCUMENTO, "
                       "NOMBRE_FICHERO, TIPO_FICHERO, FECHAALTA, USUARIOALTA) VALUES (:ID, "
                       ":LINEA, 'f.pdf', 'P', '2009-03-01', 'ana')"),
        {id, idLinea});
}

// For each prefix, the group's line must exist. The group's type id, name and container must equal
// that line's type id, type name and container, and both the group and the line must carry the
// given subfolder.
void TestEstructura::comprobarGrupos(const QStringList& prefijos, const QString& programa,
                                     const QString& subcarpeta)
{
    for (const QString& p : prefijos) {
        const Grupo g = grupo(base(), p, programa);
        const QList<QVariantList> l = prueba::Filas(
            base(),
            QStringLiteral("SELECT L.ID_TIPOSDOCUMENTOS, T.NOMBRE, L.CARPETACONTENEDORA, "
                           "L.SUBCARPETA FROM LINEASTIPODOCUMENTOS L JOIN TIPOSDOCUMENTOS T "
                           "ON T.IDTIPOSDOCUMENTOS = L.ID_TIPOSDOCUMENTOS WHERE "
                           "L.IDLINEASTIPODOCUMENTOS = :ID"),
            {g.idLinea});
        QVERIFY2(l.size() == 1, qPrintable(p));
        QCOMPARE(g.idTipo, l[0][0]);
        QCOMPARE(g.nombre, l[0][1]);
        QCOMPARE(g.carpeta, l[0][2]);
        QCOMPARE(g.subcarpeta.toString(), subcarpeta);
        QCOMPARE(l[0][3].toString(), subcarpeta);
    }
}

// ---- pure rules ------------------------------------------------------------

void TestEstructura::plantillaPorPrograma_data()
{
    QTest::addColumn<bool>("comercial");
    QTest::addColumn<QStringList>("nombres");
    QTest::addColumn<QStringList>("codigos");
    QTest::addColumn<int>("contenedoras");

    // Names and codes are in template order. EXPEDIENTES_ASUNTOS is the one entry with an empty
    // code.
    QTest::newRow("commercial") << true << QStringList{"FICHEROS", "COMPRAS", "VENTAS",
                                                       "COBROS",   "PAGOS",   "EXPEDIENTES_ASUNTOS",
                                                       "SAT"}
                                << QStringList{"01", "02", "03", "04", "05", "", "08"} << 19;
    QTest::newRow("accounting") << false << QStringList{"CONTABILIDAD"} << QStringList{"06"} << 6;
}

void TestEstructura::plantillaPorPrograma()
{
    QFETCH(bool, comercial);
    QFETCH(QStringList, nombres);
    QFETCH(QStringList, codigos);
    QFETCH(int, contenedoras);

    QStringList n, c;
    int total = 0;
    // Sums the containers over the template's types: 19 for the commercial template, 6 for the
    // accounting one.
    for (const TDatos::TTipoPlantilla& t : TDatos::PlantillaEstructura(comercial)) {
        n << t.nombre;
        c << t.codigo;
        total += int(t.contenedoras.size());
        // Every container files one preference group.
        for (const TDatos::TContenedoraPlantilla& k : t.contenedoras)
            QVERIFY(!k.grupo.isEmpty());
    }
    QCOMPARE(n, nombres);
    QCOMPARE(c, codigos);
    QCOMPARE(total, contenedoras);
}

void TestEstructura::ejercicios_data()
{
    QTest::addColumn<int>("primero");
    QTest::addColumn<int>("actual");
    QTest::addColumn<QList<int>>("esperados");

    // Every year from the first to the current one, inclusive; a first year after the current one
    // yields only itself.
    QTest::newRow("two years back") << 2007 << 2009 << QList<int>{2007, 2008, 2009};
    QTest::newRow("this year") << 2009 << 2009 << QList<int>{2009};
    QTest::newRow("after this year") << 2011 << 2009 << QList<int>{2011};
}

void TestEstructura::ejercicios()
{
    QFETCH(int, primero);
    QFETCH(int, actual);
    QFETCH(QList<int>, esperados);
    QCOMPARE(TDatos::EjerciciosEstructura(primero, actual), esperados);
}

// ---- the structure ---------------------------------------------------------

void TestEstructura::estructuraComercial()
{
    // The accounting type stays; a user type shares code "03" with VENTAS.
    tipo(1, QStringLiteral("0006"), QStringLiteral("CONTABILIDAD"));
    // This 2008 line under the kept accounting type must survive; it is the one old line left
    // after the run.
    linea(1, 1, QStringLiteral("1-FACTURAS COMPRA"), QStringLiteral("2008"));
    tipo(2, QStringLiteral("03"), QStringLiteral("MIS COSAS"));
    // A default type without documents is replaced, lines and all.
    tipo(3, QStringLiteral("0009"), QStringLiteral("VENTAS"));
    linea(3, 3, QStringLiteral("FACTURAS"), QStringLiteral("2009"));
    // The company's row exists: it is completed, EXP and the accounting
    // groups stay as they were.
    prueba::Ejecutar(
        base(), QStringLiteral("INSERT INTO PREFERENCIAS (IDPREFERENCIAS, ID_EMPRESAADMINISTRADOR, "
                               "PROGRAMA_ORIGEN, EXP_NOMBRE, EXP_ID_LINEASTIPODOCUMENTOS, "
                               "CONFC_NOMBRE, VFA_ID_LINEASTIPODOCUMENTOS) VALUES (1, 1, 'O', 'EXP "
                               "PROPIO', 77, 'CONTA PROPIA', 3)"));

    // An empty list means no type had to be kept because it had documents.
    QCOMPARE(datos().CrearEstructuraPorDefecto(kRaiz, 2007), QStringList());

    const QList<QVariantList> tipos = prueba::Filas(
        base(), QStringLiteral("SELECT CODIGO, NOMBRE, RUTACARPETACOMPARTIDA, OBSERVACIONES "
                               "FROM TIPOSDOCUMENTOS WHERE IDTIPOSDOCUMENTOS > 3 ORDER BY "
                               "CODIGO"));
    QStringList codigos, nombres;
    for (const QVariantList& t : tipos) {
        codigos << t[0].toString();
        nombres << t[1].toString();
        QCOMPARE(t[2].toString(), kRaiz);
        QCOMPARE(t[3].toString(), QStringLiteral("CREADO DESDE PLANTILLA"));
    }
    // Six codes for seven template entries: EXPEDIENTES_ASUNTOS, with its empty code, produces no
    // type row. The new VENTAS takes code "03" beside the user's type 2.
    QCOMPARE(codigos, QStringList({"01", "02", "03", "04", "05", "08"}));
    QCOMPARE(nombres, QStringList({"FICHEROS", "COMPRAS", "VENTAS", "COBROS", "PAGOS", "SAT"}));
    QCOMPARE(prueba::Valor(base(), QStringLiteral("SELECT COUNT(*) FROM TIPOSDOCUMENTOS WHERE "
                                                  "IDTIPOSDOCUMENTOS IN (1, 2)"))
                 .toInt(),
             2);
    QCOMPARE(prueba::Valor(base(), QStringLiteral("SELECT COUNT(*) FROM TIPOSDOCUMENTOS WHERE "
                                                  "IDTIPOSDOCUMENTOS = 3"))
                 .toInt(),
             0);

    // 19 containers, three years each; the replaced type's line went with it.
    const QVariant nuevas =
        prueba::Valor(base(), QStringLiteral("SELECT COUNT(*) FROM LINEASTIPODOCUMENTOS "
                                             "WHERE ID_TIPOSDOCUMENTOS > 3"));
    // 19 containers times three years (2007 to 2009) gives 57 lines.
    QCOMPARE(nuevas.toInt(), 57);
    QCOMPARE(
        prueba::Valor(base(), QStringLiteral("SELECT COUNT(DISTINCT ID_TIPOSDOCUMENTOS || '/' || "
                                             "CARPETACONTENEDORA) FROM LINEASTIPODOCUMENTOS WHERE "
                                             "ID_TIPOSDOCUMENTOS > 3"))
            .toInt(),
        19);
    for (const char* anio : {"2007", "2008", "2009"})
        QCOMPARE(prueba::Valor(base(),
                               QStringLiteral("SELECT COUNT(*) FROM LINEASTIPODOCUMENTOS WHERE "
                                              "ID_TIPOSDOCUMENTOS > 3 AND SUBCARPETA = :S"),
                               {QLatin1String(anio)})
                     .toInt(),
                 19);
    // The 57 new lines plus the kept 2008 accounting line make 58. Type 2 had no lines, and type
    // 3's line was removed with it.
    QCOMPARE(contar(base(), QStringLiteral("LINEASTIPODOCUMENTOS")), 58);

    // One row, every commercial group on its 2009 line.
    QCOMPARE(contar(base(), QStringLiteral("PREFERENCIAS")), 1);
    comprobarGrupos(kGruposComerciales, QStringLiteral("O"), QStringLiteral("2009"));
    // The preset EXP and CONFC values stay as inserted. CONFV, never set, stays null, because the
    // commercial run fills only the commercial groups.
    QCOMPARE(grupo(base(), QStringLiteral("EXP"), QStringLiteral("O")).nombre.toString(),
             QStringLiteral("EXP PROPIO"));
    QCOMPARE(grupo(base(), QStringLiteral("EXP"), QStringLiteral("O")).idLinea.toInt(), 77);
    QCOMPARE(grupo(base(), QStringLiteral("CONFC"), QStringLiteral("O")).nombre.toString(),
             QStringLiteral("CONTA PROPIA"));
    QVERIFY(grupo(base(), QStringLiteral("CONFV"), QStringLiteral("O")).idLinea.isNull());

    // The module's datasets show the new structure.
    QVERIFY(datos().tTiposDocumentos->isActive());
    // Eight types: the two kept ones (1 and 2) plus the six new ones.
    QCOMPARE(datos().tTiposDocumentos->recordCount(), 8);
    QVERIFY(datos().tPreferencias->isActive());
    QCOMPARE(datos().tPreferencias->fieldByName(QStringLiteral("CFA_SUBCARPETA")).asString(),
             QStringLiteral("2009"));
    // Nothing had documents, so the presenter was never called.
    QVERIFY(presentador_->llamadas.isEmpty());
}

void TestEstructura::estructuraContable()
{
    // Program R selects the accounting template. The company folder name must end up in
    // NOMBRE_EMPRESA of the new preferences row.
    Sesion().ProgramaOrigen = QStringLiteral("R");
    Sesion().NombreCarpetaEmpresa = QStringLiteral("EMPRESA_7");
    // FICHEROS is not in the accounting template, so it is left exactly as it was, '/antes' root
    // included.
    tipo(1, QStringLiteral("01"), QStringLiteral("FICHEROS"));
    linea(1, 1, QStringLiteral("CLIENTES"), QStringLiteral("2009"));
    // This CONTABILIDAD has no documents, so it is replaced; the new type gets an id above 2.
    tipo(2, QStringLiteral("06"), QStringLiteral("CONTABILIDAD"));
    // The commercial program's row of the same company is not touched.
    prueba::Ejecutar(base(),
                     QStringLiteral("INSERT INTO PREFERENCIAS (IDPREFERENCIAS, "
                                    "ID_EMPRESAADMINISTRADOR, PROGRAMA_ORIGEN, FCL_NOMBRE) VALUES "
                                    "(1, 1, 'O', 'FICHEROS')"));

    datos().CrearEstructuraPorDefecto(kRaiz, 2007);

    const QList<QVariantList> tipos = prueba::Filas(
        base(), QStringLiteral("SELECT IDTIPOSDOCUMENTOS, CODIGO, NOMBRE, RUTACARPETACOMPARTIDA "
                               "FROM TIPOSDOCUMENTOS ORDER BY IDTIPOSDOCUMENTOS"));
    QCOMPARE(tipos.size(), 2);
    QCOMPARE(tipos[0], QVariantList({1, "01", "FICHEROS", "/antes"}));
    QVERIFY(tipos[1][0].toInt() > 2);
    QCOMPARE(tipos[1][1].toString(), QStringLiteral("06"));
    QCOMPARE(tipos[1][2].toString(), QStringLiteral("CONTABILIDAD"));
    // 6 containers times three years gives 18 lines. Adding the FICHEROS line makes 19 in all.
    QCOMPARE(prueba::Valor(base(),
                           QStringLiteral("SELECT COUNT(*) FROM LINEASTIPODOCUMENTOS WHERE "
                                          "ID_TIPOSDOCUMENTOS = :T"),
                           {tipos[1][0]})
                 .toInt(),
             18);
    QCOMPARE(contar(base(), QStringLiteral("LINEASTIPODOCUMENTOS")), 19);

    // A row of its own, appended with the company folder.
    QCOMPARE(contar(base(), QStringLiteral("PREFERENCIAS")), 2);
    // Two rows: the untouched O row and the new R row.
    QCOMPARE(prueba::Valor(base(),
                           QStringLiteral("SELECT NOMBRE_EMPRESA FROM PREFERENCIAS WHERE "
                                          "PROGRAMA_ORIGEN = 'R' AND ID_EMPRESAADMINISTRADOR = 1"))
                 .toString(),
             QStringLiteral("EMPRESA_7"));
    comprobarGrupos(kGruposContables, QStringLiteral("R"), QStringLiteral("2009"));
    // The R row leaves the commercial groups null, while the O row's FCL_NOMBRE keeps its value.
    QVERIFY(grupo(base(), QStringLiteral("FCL"), QStringLiteral("R")).idLinea.isNull());
    QCOMPARE(grupo(base(), QStringLiteral("FCL"), QStringLiteral("O")).nombre.toString(),
             QStringLiteral("FICHEROS"));
}

// Before, the preferences named the current year although no line had it.
void TestEstructura::primerEjercicioPosteriorAlActual()
{
    // The first year, 2011, comes after the fixed current year 2009, so only 2011 is made: one
    // line per container, and every group points at it.
    datos().CrearEstructuraPorDefecto(kRaiz, 2011);

    QCOMPARE(contar(base(), QStringLiteral("LINEASTIPODOCUMENTOS")), 19);
    QCOMPARE(prueba::Valor(base(), QStringLiteral("SELECT COUNT(*) FROM LINEASTIPODOCUMENTOS WHERE "
                                                  "SUBCARPETA = '2011'"))
                 .toInt(),
             19);
    comprobarGrupos(kGruposComerciales, QStringLiteral("O"), QStringLiteral("2011"));
}

void TestEstructura::segundaVezNoDejaLineasSueltas()
{
    // The first run makes 19 × 2 lines. None of its types has documents, so the second run
    // replaces all six. That leaves only the 19 lines of 2009, none orphaned, all under types with
    // the second root.
    datos().CrearEstructuraPorDefecto(kRaiz, 2008);
    datos().CrearEstructuraPorDefecto(QStringLiteral("/otra/raiz"), 2009);

    QCOMPARE(contar(base(), QStringLiteral("TIPOSDOCUMENTOS")), 6);
    QCOMPARE(contar(base(), QStringLiteral("LINEASTIPODOCUMENTOS")), 19);
    QCOMPARE(prueba::Valor(base(),
                           QStringLiteral("SELECT COUNT(*) FROM LINEASTIPODOCUMENTOS L WHERE NOT "
                                          "EXISTS (SELECT 1 FROM TIPOSDOCUMENTOS T WHERE "
                                          "T.IDTIPOSDOCUMENTOS = L.ID_TIPOSDOCUMENTOS)"))
                 .toInt(),
             0);
    QCOMPARE(prueba::Valor(base(), QStringLiteral("SELECT COUNT(*) FROM TIPOSDOCUMENTOS WHERE "
                                                  "RUTACARPETACOMPARTIDA = '/otra/raiz'"))
                 .toInt(),
             6);
    comprobarGrupos(kGruposComerciales, QStringLiteral("O"), QStringLiteral("2009"));
}

// Before, the type was deleted by name and its documents pointed at lines of
// a type that no longer existed.
void TestEstructura::tipoConDocumentosSeConserva()
{
    tipo(500, QStringLiteral("0010"), QStringLiteral("VENTAS"));
    linea(900, 500, QStringLiteral("FACTURAS"), QStringLiteral("2008"));
    linea(901, 500, QStringLiteral("VARIOS"), QString());
    documento(1, 900);
    // A second type of the name without documents goes.
    tipo(501, QStringLiteral("0011"), QStringLiteral("VENTAS"));
    linea(902, 501, QStringLiteral("FACTURAS"), QStringLiteral("2009"));

    const QStringList conservados = datos().CrearEstructuraPorDefecto(kRaiz, 2008);

    // Only the name of the kept type is returned.
    QCOMPARE(conservados, QStringList{QStringLiteral("VENTAS")});
    QCOMPARE(
        prueba::Valor(base(), QStringLiteral("SELECT COUNT(*) FROM TIPOSDOCUMENTOS WHERE NOMBRE = "
                                             "'VENTAS'"))
            .toInt(),
        1);
    // Kept as it was, with its lines; what the template lacks is added.
    QCOMPARE(prueba::Filas(base(), QStringLiteral("SELECT CODIGO, RUTACARPETACOMPARTIDA FROM "
                                                  "TIPOSDOCUMENTOS WHERE IDTIPOSDOCUMENTOS = 500")),
             QList<QVariantList>{QVariantList({"0010", "/antes"})});
    QCOMPARE(prueba::Valor(base(), QStringLiteral("SELECT COUNT(*) FROM LINEASTIPODOCUMENTOS WHERE "
                                                  "ID_TIPOSDOCUMENTOS = 500"))
                 .toInt(),
             6 * 2 + 1);
    // The existing FACTURAS 2008 line is reused, not duplicated.
    QCOMPARE(
        prueba::Valor(base(), QStringLiteral("SELECT COUNT(*) FROM LINEASTIPODOCUMENTOS WHERE "
                                             "ID_TIPOSDOCUMENTOS = 500 AND CARPETACONTENEDORA = "
                                             "'FACTURAS' AND SUBCARPETA = '2008'"))
            .toInt(),
        1);
    // contar with a WHERE clause appended to the table name.
    QCOMPARE(contar(base(), QStringLiteral("LINEASTIPODOCUMENTOS WHERE ID_TIPOSDOCUMENTOS = 501")),
             0);
    // No document points at nothing.
    QCOMPARE(
        prueba::Valor(base(), QStringLiteral("SELECT COUNT(*) FROM DOCUMENTOS D JOIN "
                                             "LINEASTIPODOCUMENTOS L ON L.IDLINEASTIPODOCUMENTOS = "
                                             "D.ID_LINEATIPODOCUMENTO JOIN TIPOSDOCUMENTOS T ON "
                                             "T.IDTIPOSDOCUMENTOS = L.ID_TIPOSDOCUMENTOS"))
            .toInt(),
        1);
    // The sales groups file into the kept type.
    const Grupo facturas = grupo(base(), QStringLiteral("VFA"), QStringLiteral("O"));
    // The kept id 500 replaces a new VENTAS, so the sales groups point into it.
    QCOMPARE(facturas.idTipo.toInt(), 500);
    comprobarGrupos(kGruposComerciales, QStringLiteral("O"), QStringLiteral("2009"));
    // The user is told.
    const QList<TPresentadorPrueba::Llamada> avisos = presentador_->De(Tipo::Aviso);
    // Exactly one notice, and its text names the kept type.
    QCOMPARE(avisos.size(), 1);
    QVERIFY2(avisos[0].aviso.Texto.contains(QLatin1String("VENTAS")),
             qPrintable(avisos[0].aviso.Texto));
}

// A kept type whose FACTURAS is one keyed line without subfolder: the years
// added beside it show in the tree, take its key, and the default is found.
void TestEstructura::ejerciciosJuntoALineaSinSubcarpeta()
{
    tipo(500, QStringLiteral("0010"), QStringLiteral("VENTAS"));
    // A FACTURAS line with no subfolder and a write key hash; the years 2008 and 2009 are added
    // beside it as separate lines.
    linea(900, 500, QStringLiteral("FACTURAS"), QString());
    const QString clave = HashClaveCarpeta(QStringLiteral("secreto"));
    prueba::Ejecutar(base(),
                     QStringLiteral("UPDATE LINEASTIPODOCUMENTOS SET CLAVE_ESCRITURA = :C WHERE "
                                    "IDLINEASTIPODOCUMENTOS = 900"),
                     {clave});
    documento(1, 900);

    datos().CrearEstructuraPorDefecto(kRaiz, 2008);
    // Clears the expected notice, so the presenter checks in cleanup start from nothing.
    presentador_->Limpiar(); // the notice of the kept type

    const Grupo facturas = grupo(base(), QStringLiteral("VFA"), QStringLiteral("O"));
    QCOMPARE(facturas.idTipo.toInt(), 500);
    const QList<QVariantList> anios = prueba::Filas(
        base(), QStringLiteral("SELECT SUBCARPETA, IDLINEASTIPODOCUMENTOS, CLAVE_ESCRITURA FROM "
                               "LINEASTIPODOCUMENTOS WHERE ID_TIPOSDOCUMENTOS = 500 AND "
                               "CARPETACONTENEDORA = 'FACTURAS' AND SUBCARPETA > '' ORDER "
                               "BY SUBCARPETA"));
    QStringList esperados{TextoNodoCarpeta(QString(), 900)};
    for (const QVariantList& a : anios) {
        QCOMPARE(a[2].toString(), clave);
        esperados << TextoNodoCarpeta(a[0].toString(), a[1].toInt());
    }
    QCOMPARE(anios.size(), 2);
    const QList<TNodoCarpeta> arbol = ConstruirArbolCarpetas(base());
    QStringList bajoFacturas;
    // The level-3 nodes of type 500 whose parent node is FACTURAS.
    for (const TNodoCarpeta& n : arbol)
        if (n.nivel == 3 && n.idTipo == 500 && arbol[n.padre].nombre == QLatin1String("FACTURAS"))
            bajoFacturas << n.texto;
    QCOMPARE(bajoFacturas, esperados);
    // Sets origin code FV and reopens tPreferencias for company 1, so NodoPorDefecto can resolve
    // the default node; it must be the VFA group's line.
    Sesion().CodigoOrigenDocumento = QStringLiteral("FV");
    datos().tPreferencias->close();
    datos().tPreferencias->setParam(QStringLiteral("ParIdEmpresaAdministrador"), 1);
    datos().tPreferencias->open();
    const int nodo = NodoPorDefecto(datos(), Sesion(), arbol);
    QVERIFY(nodo >= 0);
    QCOMPARE(arbol[nodo].idLinea, facturas.idLinea.toInt());
}

void TestEstructura::falloDejaLaBaseComoEstaba_data()
{
    QTest::addColumn<bool>("conAnterior");
    QTest::newRow("empty database") << false;
    QTest::newRow("earlier structure") << true;
}

// Before, every post committed at once: a failure at the last type left the
// first ones behind (and the wizard never came back).
void TestEstructura::falloDejaLaBaseComoEstaba()
{
    QFETCH(bool, conAnterior);
    if (conAnterior) {
        tipo(3, QStringLiteral("03"), QStringLiteral("VENTAS"));
        linea(3, 3, QStringLiteral("FACTURAS"), QStringLiteral("2009"));
        prueba::Ejecutar(base(),
                         QStringLiteral("INSERT INTO PREFERENCIAS (IDPREFERENCIAS, "
                                        "ID_EMPRESAADMINISTRADOR, PROGRAMA_ORIGEN, "
                                        "VFA_ID_LINEASTIPODOCUMENTOS) VALUES (1, 1, 'O', 3)"));
    }
    // The snapshot is taken before the trigger exists, so it holds only the rows.
    const QList<QVariantList> antes = instantanea(base());
    {
        // The last type of the template cannot get its line.
        prueba::Ejecutar(base(),
                         QStringLiteral("CREATE EXCEPTION E_ESTRUCTURA_PRUEBA 'sin formularios'"));
        // The trigger raises on any insert whose container is FORMULARIOS, so the run fails
        // partway through.
        prueba::Ejecutar(
            base(), QStringLiteral("CREATE TRIGGER T_ESTRUCTURA_PRUEBA FOR LINEASTIPODOCUMENTOS "
                                   "BEFORE INSERT AS BEGIN IF (NEW.CARPETACONTENEDORA = "
                                   "'FORMULARIOS') THEN EXCEPTION E_ESTRUCTURA_PRUEBA; END"));
        // Drops the trigger and then the exception when the block ends, even when a check returns
        // early.
        auto quitar = qScopeGuard([this] {
            prueba::Ejecutar(base(), QStringLiteral("DROP TRIGGER T_ESTRUCTURA_PRUEBA"));
            prueba::Ejecutar(base(), QStringLiteral("DROP EXCEPTION E_ESTRUCTURA_PRUEBA"));
        });

        // The database error reaches the caller.
        QVERIFY_THROWS_EXCEPTION(db::DatabaseError, datos().CrearEstructuraPorDefecto(kRaiz, 2008));

        // The same connection sees the rows unchanged, so the run's writes were rolled back, not
        // merely left uncommitted.
        QCOMPARE(instantanea(base()), antes);
        // Another connection sees the same: nothing was committed.
        QCOMPARE(instantanea(*prueba::Conectar(ruta_)), antes);
    }
    // Without the fault the same call goes through on the same connection.
    datos().CrearEstructuraPorDefecto(kRaiz, 2008);
    // Six types on the same connection shows it is still usable after the failure.
    QCOMPARE(contar(base(), QStringLiteral("TIPOSDOCUMENTOS")), 6);
}

void TestEstructura::datosNoValidos_data()
{
    QTest::addColumn<QString>("raiz");
    QTest::addColumn<int>("ejercicio");
    // The years 1989 and 3000 lie outside the accepted range, and a root of spaces counts as no
    // root.
    QTest::newRow("year before the range") << kRaiz << 1989;
    QTest::newRow("year after the range") << kRaiz << 3000;
    QTest::newRow("no root folder") << QStringLiteral("  ") << 2009;
}

void TestEstructura::datosNoValidos()
{
    QFETCH(QString, raiz);
    QFETCH(int, ejercicio);
    // Rejected with ELegajario, and nothing is written to types or preferences.
    QVERIFY_THROWS_EXCEPTION(ELegajario, datos().CrearEstructuraPorDefecto(raiz, ejercicio));
    QCOMPARE(contar(base(), QStringLiteral("TIPOSDOCUMENTOS")), 0);
    QCOMPARE(contar(base(), QStringLiteral("PREFERENCIAS")), 0);
}

void TestEstructura::guardadoFallidoConservaLasClaves_data()
{
    QTest::addColumn<int>("nivel");     // 2 the container, 3 its subfolder 2023
    QTest::addColumn<QString>("nueva"); // typed into both key boxes; empty: untouched
    QTest::newRow("container, keys untouched") << 2 << "";
    QTest::newRow("container, new keys") << 2 << "otra";
    QTest::newRow("subfolder, keys untouched") << 3 << "";
    QTest::newRow("subfolder, new keys") << 3 << "otra";
}

// The folder edit dialog: the first "&Aceptar" meets the line held by another attachment's
// uncommitted update; once that one rolls back, "&Aceptar" again saves.
void TestEstructura::guardadoFallidoConservaLasClaves()
{
    QFETCH(int, nivel);
    QFETCH(QString, nueva);
    tipo(1, QStringLiteral("0001"), QStringLiteral("COMPRAS"));
    linea(11, 1, QStringLiteral("FACTURAS"), QStringLiteral("2023"));
    linea(12, 1, QStringLiteral("FACTURAS"), QStringLiteral("2024"));
    // Both lines get the same read and write hashes, so an untouched box must keep exactly these
    // keys.
    prueba::Ejecutar(base(),
                     QStringLiteral("UPDATE LINEASTIPODOCUMENTOS SET CLAVE_LECTURA = :L, "
                                    "CLAVE_ESCRITURA = :E"),
                     {HashClaveCarpeta(kLectura), HashClaveCarpeta(kEscritura)});
    db::Database otra;
    prueba::ConectarBase(otra, ruta_);
    TFormCrearCarpetas dialogo;
    dialogo.IdTipo = 1;
    dialogo.IdLinea = 11;
    dialogo.Nuevo = false;
    dialogo.ConfigurarNivel(nivel);

    QStringList antes, trasElFallo;
    bool abiertaTrasElFallo = false;
    // The dialog's exec blocks, so the script runs once as a zero-delay timer inside exec's event
    // loop.
    QTimer::singleShot(0, &dialogo, [&] {
        // Skipped when nueva is empty; otherwise Ctrl+A selects the box's text and typing replaces
        // it.
        for (QLineEdit* caja : {dialogo.EditClaveEscritura, dialogo.EditClaveLectura}) {
            if (nueva.isEmpty())
                continue;
            caja->setFocus(Qt::OtherFocusReason);
            QTest::keyClick(caja, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClicks(caja, nueva);
        }
        antes = QStringList{dialogo.EditClaveEscritura->text(), dialogo.EditClaveLectura->text()};
        db::execute(otra, QStringLiteral("UPDATE LINEASTIPODOCUMENTOS SET SUBCARPETA = "
                                         "SUBCARPETA WHERE IDLINEASTIPODOCUMENTOS = 11"));
        QTest::mouseClick(dialogo.BotonAceptar, Qt::LeftButton);
        // After the failed save, the dialog must still be open and the boxes must show what was
        // typed.
        abiertaTrasElFallo = dialogo.isVisible();
        trasElFallo =
            QStringList{dialogo.EditClaveEscritura->text(), dialogo.EditClaveLectura->text()};
        otra.transaction().rollback();
        QTest::mouseClick(dialogo.BotonAceptar, Qt::LeftButton);
        // Cancel only if the dialog is still open, so that exec always returns.
        if (dialogo.isVisible())
            QTest::mouseClick(dialogo.BotonCancelar, Qt::LeftButton);
    });
    const int resultado = dialogo.exec();

    QVERIFY(abiertaTrasElFallo);
    QCOMPARE(presentador_->De(Tipo::AvisoError).size(), 1);
    QCOMPARE(trasElFallo, antes);
    QCOMPARE(resultado, int(QDialog::Accepted));
    const QString lectura = nueva.isEmpty() ? kLectura : nueva;
    const QString escritura = nueva.isEmpty() ? kEscritura : nueva;
    // Read through otra, whose transaction was rolled back. Stored values are hashes, so they are
    // checked with ClaveCarpetaCorrecta; with nueva empty, the original plain keys must still
    // match.
    const auto claves = prueba::Filas(
        otra, QStringLiteral("SELECT CLAVE_LECTURA, CLAVE_ESCRITURA FROM "
                             "LINEASTIPODOCUMENTOS WHERE IDLINEASTIPODOCUMENTOS = 11"));
    QCOMPARE(claves.size(), 1);
    QVERIFY2(ClaveCarpetaCorrecta(lectura, claves[0][0].toString()), "read key");
    QVERIFY2(ClaveCarpetaCorrecta(escritura, claves[0][1].toString()), "write key");
}

namespace {

// Another clerk's request: the same company and program, in 2009 from 2008.
TDatos::TPeticionEstructura peticionDeOtro(bool primerArranque)
{
    TDatos::TPeticionEstructura p;
    // A root different from kRaiz, so RUTACARPETACOMPARTIDA shows whose types survived.
    p.raiz = QStringLiteral("/srv/otro");
    p.primerEjercicio = 2008;
    p.hoy = QDate(2009, 6, 15);
    p.comercial = true;
    p.programa = QStringLiteral("O");
    p.idEmpresa = 1;
    p.soloSinTipos = primerArranque;
    return p;
}

// One structure: six types, two years of each of the 19 containers, one row
// of preferences; and nothing of the lock left behind.
void comprobarUnaEstructura(db::Database& base)
{
    QCOMPARE(contar(base, QStringLiteral("TIPOSDOCUMENTOS")), 6);
    QCOMPARE(prueba::Valor(base, QStringLiteral("SELECT COUNT(DISTINCT CODIGO) FROM "
                                                "TIPOSDOCUMENTOS"))
                 .toInt(),
             6);
    // 19 containers times two years (2008 and 2009) gives 38 lines.
    QCOMPARE(contar(base, QStringLiteral("LINEASTIPODOCUMENTOS")), 38);
    QCOMPARE(contar(base, QStringLiteral("PREFERENCIAS")), 1);
}

} // namespace

// Both first starts found no types and offered the wizard; the other clerk
// finished first. Before, this one's "Aceptar" replaced the other's types
// without a word, and whatever the other had pointed at them was lost.
void TestEstructura::asistenteTrasElDeOtroUsuario()
{
    const QString raiz = carpeta_->raiz();
    std::unique_ptr<db::Database> otro = prueba::Conectar(ruta_);
    QList<QVariantList> suya;
    bool suyaCreada = false;
    // Replaces how the wizard shows its pages. The first page is accepted at once. On the second,
    // the year and root are filled in, and the other connection makes its whole structure before
    // this clerk's Aceptar is clicked.
    EstablecerMostrarPaginaAsistente([&](QDialog& pagina) -> int {
        pagina.show();
        if (auto* primera = qobject_cast<TFormCrearEstructuraCarpetas*>(&pagina)) {
            primera->BotonAceptar->click();
        } else if (auto* segunda = qobject_cast<TFormSeleccionSubCarpetasDeEjercicios*>(&pagina)) {
            segunda->SpinEditEjercicio->setValue(2008);
            segunda->EditRutaCompartida->setText(raiz);
            suyaCreada = TDatos::CrearEstructuraEn(*otro, peticionDeOtro(true)).creada;
            suya = instantanea(*otro);
            segunda->BotonAceptar->click();
        }
        pagina.hide();
        return pagina.result();
    });
    // Restores normal page display for later cases, even on an early return.
    const auto fin = qScopeGuard([] { EstablecerMostrarPaginaAsistente({}); });
    // A false result means this clerk's wizard created nothing.
    QVERIFY(!AsistenteCrearEstructura(nullptr, TUsoAsistente::PrimerArranque));
    QVERIFY(suyaCreada);
    // The database must equal the other clerk's snapshot exactly: none of this clerk's rows were
    // written.
    QCOMPARE(instantanea(base()), suya);
    comprobarUnaEstructura(base());
    const QList<TPresentadorPrueba::Llamada> avisos = presentador_->De(Tipo::Aviso);
    QCOMPARE(avisos.size(), 1);
    // Exactly one notice, saying that someone has already created the structure.
    QVERIFY(avisos.first().aviso.Texto.contains(QStringLiteral("ya ha creado la estructura")));
}

void TestEstructura::dosUsuariosALaVez_data()
{
    QTest::addColumn<bool>("primerArranque");
    QTest::addColumn<bool>("otroCrea"); // whether the other clerk's run makes it again
    // Before, the other made a structure of its own while this one was
    // paused between its look and its making.
    QTest::newRow("first starts") << true << false;
    // The editor's replaces the one there is, one after the other.
    QTest::newRow("editors") << false << true;
}

// This clerk pauses under the lock between its look and its making; the
// other starts then and waits for the lock.
void TestEstructura::dosUsuariosALaVez()
{
    QFETCH(bool, primerArranque);
    QFETCH(bool, otroCrea);
    std::unique_ptr<db::Database> otro = prueba::Conectar(ruta_);
    std::thread hilo;
    std::atomic<bool> otroTermino{false};
    TDatos::TResultadoEstructura suyo;
    // The hook runs between the look and the making, while this clerk holds the lock. It acts only
    // on the main thread and only while no thread has been started, so the other thread's own pass
    // through the hook returns at once.
    EstablecerPausaAntesDeCrear([&] {
        if (QThread::currentThread() != QCoreApplication::instance()->thread() || hilo.joinable())
            return;
        hilo = std::thread([&] {
            try {
                // Exceptions are caught inside the thread so it always ends, and otroTermino is
                // set either way.
                suyo = TDatos::CrearEstructuraEn(*otro, peticionDeOtro(primerArranque));
            } catch (const std::exception& e) {
                qWarning("the other clerk: %s", e.what());
            }
            otroTermino = true;
        });
        // Waits up to 150 × 10 ms, that is 1.5 s. This gives the other clerk time to start and
        // reach the lock before this clerk goes on.
        for (int i = 0; i < 150 && !otroTermino; ++i)
            QThread::msleep(10);
    });
    // Clears the hook and joins the thread, so no thread outlives these locals if a check returns
    // early.
    const auto fin = qScopeGuard([&] {
        EstablecerPausaAntesDeCrear({});
        if (hilo.joinable())
            hilo.join();
    });
    // A first start must report that CrearEstructuraInicial created the structure; the editor path
    // calls CrearEstructuraPorDefecto instead.
    if (primerArranque)
        QVERIFY(datos().CrearEstructuraInicial(kRaiz, 2008));
    else
        datos().CrearEstructuraPorDefecto(kRaiz, 2008);
    QVERIFY(hilo.joinable());
    hilo.join();
    QVERIFY(otroTermino);
    // On first starts, the other clerk finds types and makes nothing; as editors, it replaces the
    // structure afterwards.
    QCOMPARE(suyo.creada, otroCrea);
    comprobarUnaEstructura(base());
    // The lowest root tells whose types remain: "/srv/otro" only when the other clerk made them
    // again.
    QCOMPARE(prueba::Valor(base(), QStringLiteral("SELECT MIN(RUTACARPETACOMPARTIDA) FROM "
                                                  "TIPOSDOCUMENTOS"))
                 .toString(),
             otroCrea ? QStringLiteral("/srv/otro") : kRaiz);
    // Neither path may produce a notice.
    QVERIFY(presentador_->llamadas.isEmpty());
}

QTEST_MAIN(TestEstructura)
#include "tst_estructura.moc"
