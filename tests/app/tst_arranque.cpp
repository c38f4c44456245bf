// Start-up from the caller's command line: the session values, the schema
// upgrade of the module database and the caller's databases.

#include "EntornoArranque.h"
#include "EsquemaEsperado.h"

#include <BaseDatosPrueba.h>
#include <ModuloDatosInformes.h>
#include <PresentadorPrueba.h>
#include <QDir>
#include <QProcess>
#include <QSet>
#include <QTest>
#include <cerrno>
#include <csignal>
#include <data/ModuloDatos.h>
#include <db/Statement.h>
#include <files/IniFile.h>
#include <files/Version.h>
#include <mainwindow/Principal.h>
#include <memory>
#include <messages/Excepciones.h>
#include <startup/ModuloSesion.h>
#include <startup/SenalesTerminacion.h>
#include <startup/ValoresSesion.h>
#include <unistd.h>

namespace {

using prueba::Entorno;

// The program's objects, created in its order and destroyed in reverse.
struct Programa
{
    // Declared first because member initialisers run in declaration order and the next member is
    // built from *sesion.
    std::unique_ptr<TDatosSesion> sesion = std::make_unique<TDatosSesion>();
    // TDatos is handed the session object, so it has to be gone before sesion is, which the
    // destructor makes certain.
    std::unique_ptr<TDatos> datos = std::make_unique<TDatos>(*sesion);
    std::unique_ptr<TDatosInformes> informes = std::make_unique<TDatosInformes>();
    std::unique_ptr<TFormPrincipalLegajario> principal;

    // Resets the session values before the main window is built, so each Programa starts from the
    // same state. The tests read FalloArranque, ErrorArranque and the open databases right after
    // construction, so every start-up effect they check is in place by then.
    explicit Programa(const QStringList& argumentos)
    {
        ReiniciarSesion();
        principal = std::make_unique<TFormPrincipalLegajario>(argumentos);
    }
    // Resets in the reverse of the constructor's order: the window first, then informes, then
    // datos while the sesion it was built from still exists, and sesion last.
    ~Programa()
    {
        principal.reset();
        informes.reset();
        datos.reset();
        sesion.reset();
    }
};

// Runs the query and returns the first column of its first row, or a null QVariant when no row
// comes back; aggregate queries such as COUNT(*) always give one row. The statement is closed
// before returning.
QVariant valor(db::Database& base, const QString& sql)
{
    db::Statement st(base);
    st.setSql(sql);
    st.execute();
    const QVariant v = st.fetch() ? st.value(0) : QVariant();
    st.close();
    return v;
}

// Lists every column of the user tables as "TABLE.COLUMN". The names are trimmed because
// Firebird's system tables pad them with blanks, and a null system flag counts as 0 so that user
// relations are not dropped.
QSet<QString> columnas(db::Database& base)
{
    db::Statement st(base);
    st.setSql(
        QStringLiteral("SELECT TRIM(RF.RDB$RELATION_NAME) || '.' || TRIM(RF.RDB$FIELD_NAME) "
                       "FROM RDB$RELATION_FIELDS RF JOIN RDB$RELATIONS R ON R.RDB$RELATION_NAME = "
                       "RF.RDB$RELATION_NAME WHERE COALESCE(R.RDB$SYSTEM_FLAG, 0) = 0"));
    st.execute();
    // A set, so that comparisons ignore order and any repeated name counts once.
    QSet<QString> lista;
    while (st.fetch())
        lista.insert(st.value(0).toString());
    return lista;
}

} // namespace

class TestArranque : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        // Runs once, before the first test function.
        prueba::PrepararProceso();
        SALTAR_SIN_SERVIDOR();
    }
    // Qt calls this before each test function and before each data row, so session values left by
    // one row never reach the next.
    void init() { ReiniciarSesion(); }

    void reglasDeArgumentos_data();
    void reglasDeArgumentos();
    void modoAutomatico_data();
    void modoAutomatico();
    void argumentosInsuficientes_data();
    void argumentosInsuficientes();
    void enteroNoValidoNoAbreNada();
    void comparacionDeVersiones_data();
    void comparacionDeVersiones();
    void actualizacionDeBaseAntigua();
    void dosModulosDeUnaCarpeta();
    void sentenciaQueFallaNoDetieneElResto();
    void versionQueNoSePuedeGuardar();
    void arranqueContable();
    void carpetaDeEmpresaPeligrosa();
    void sinArgumentos();
    void cierreConfirmaODescarta_data();
    void cierreConfirmaODescarta();
    void escrituraSinLectorNoMata();
};

void TestArranque::reglasDeArgumentos_data()
{
    QTest::addColumn<QString>("origen");   // argument 12
    QTest::addColumn<QString>("cuenta");   // argument 8
    QTest::addColumn<QString>("programa"); // argument 2
    QTest::addColumn<bool>("con18");
    QTest::addColumn<QString>("codigoOrigen");
    QTest::addColumn<QString>("codigoCuenta");

    // Expected results: account "X" on program O leaves both codes empty; C1 on O turns origin XX
    // into CL; C1 on R keeps the account but no origin code; FV with 18 arguments is kept as it
    // is.
    QTest::newRow("no account") << "XX"
                                << "X"
                                << "O" << false << ""
                                << "";
    QTest::newRow("commercial with account") << "XX"
                                             << "C1"
                                             << "O" << false << "CL"
                                             << "C1";
    QTest::newRow("accounting with account") << "XX"
                                             << "C1"
                                             << "R" << false << ""
                                             << "C1";
    QTest::newRow("real code kept") << "FV"
                                    << "C1"
                                    << "O" << true << "FV"
                                    << "C1";
}

void TestArranque::reglasDeArgumentos()
{
    QFETCH(QString, origen);
    QFETCH(QString, cuenta);
    QFETCH(QString, programa);
    QFETCH(bool, con18);
    QFETCH(QString, codigoOrigen);
    QFETCH(QString, codigoCuenta);

    // Seventeen arguments, one per position. From the checks below: "7" gives
    // IdEmpresaAdministrador, "m.fdb" gives RutaBaseDatosCopia, "secreta" the user password, "2"
    // ModoInicio, "44" the source document, "admin" the administrator password, "3"
    // IdEmpresaPrograma and "A-12" the entry number.
    QStringList a{"7",         programa, "m.fdb",      "c.fdb", "ana", "secreta",
                  "reservado", cuenta,   "JOSE#PEREZ", "2",     "44",  origen,
                  "XX",        "1",      "admin",      "3",     "A-12"};
    // An 18th argument fills RutaBaseDatosAdministracion; with 17 it stays empty.
    if (con18)
        a << QStringLiteral("adm.fdb");
    TValoresSesion v;
    LeerArgumentosSesion(a, v);
    QCOMPARE(v.IdEmpresaAdministrador, 7);
    QCOMPARE(v.CodigoOrigenDocumento, codigoOrigen);
    // The initial copy keeps what was passed even when the working code is replaced, e.g. XX
    // becomes CL while this copy stays XX.
    QCOMPARE(v.CodigoOrigenDocumentoInicial, origen); // the raw copy
    QCOMPARE(v.CodigoCuenta, codigoCuenta);
    // The account name is taken only when an account code survives the rules.
    QCOMPARE(v.NombreCuenta, codigoCuenta.isEmpty() ? QString() : QStringLiteral("JOSE#PEREZ"));
    QCOMPARE(v.RutaFicheroOriginal, QString());
    QCOMPARE(v.ModoInicio, 2);
    QCOMPARE(v.IdDocumentoOrigen, 44);
    // Both the working and the initial document id come from the same argument, 44.
    QCOMPARE(v.IdDocumentoOrigenInicial, 44);
    QCOMPARE(v.ClaveUsuario, QStringLiteral("secreta"));
    QCOMPARE(v.ClaveAdministrador, QStringLiteral("admin"));
    QCOMPARE(v.IdEmpresaPrograma, 3);
    QCOMPARE(v.NumeroAsientoOrigen, QStringLiteral("A-12"));
    QCOMPARE(v.RutaBaseDatosAdministracion, con18 ? QStringLiteral("adm.fdb") : QString());
    QCOMPARE(v.RutaBaseDatosCopia, QStringLiteral("m.fdb"));
}

void TestArranque::modoAutomatico_data()
{
    QTest::addColumn<QString>("texto");
    QTest::addColumn<bool>("automatico");
    QTest::newRow("1") << "1" << true;
    QTest::newRow("TRUE") << "TRUE" << true;
    QTest::newRow("true") << "true" << true;
    QTest::newRow("-1") << "-1" << true;
    QTest::newRow("0") << "0" << false;
    QTest::newRow("false") << "false" << false;
    QTest::newRow("si") << "si" << false;
    QTest::newRow("empty") << "" << false;
}

void TestArranque::modoAutomatico()
{
    QFETCH(QString, texto);
    QFETCH(bool, automatico);
    // Every argument is "0", so each integer parses and only argument 14 varies. The rows show
    // that "1", "TRUE", "true" and "-1" mean automatic, while "0", "false", "si" and empty do not.
    QStringList a(17, QStringLiteral("0"));
    a[13] = texto;
    TValoresSesion v;
    LeerArgumentosSesion(a, v);
    QCOMPARE(v.ModoAutomatico, automatico);
    QCOMPARE(v.ModoAutomaticoEntrada, automatico);
    // The flag is read before anything can fail, so that an unattended run
    // that stops says why instead of waiting on a window.
    TValoresSesion malo;
    QStringList conMalo = a;
    // A non-integer first argument makes the read throw ELegajario.
    conMalo[0] = QStringLiteral("uno");
    QVERIFY_THROWS_EXCEPTION(ELegajario, LeerArgumentosSesion(conMalo, malo));
    // Although the read threw, malo already holds the flag: values are written into the target as
    // they are read, not only when the whole read succeeds.
    QCOMPARE(malo.ModoAutomatico, automatico);
    QCOMPARE(malo.ModoAutomaticoEntrada, automatico);
}

void TestArranque::argumentosInsuficientes_data()
{
    QTest::addColumn<int>("cuantos");
    QTest::addColumn<int>("falta"); // the integer argument missing first; 0 none
    // The first integer missing is 10 with 1 or 5 arguments, 11 with 10, and 16 with 14 or 15. So
    // the integer arguments are 1, 10, 11 and 16, and 16 given arguments lack only argument 17.
    QTest::newRow("1") << 1 << 10;
    QTest::newRow("5") << 5 << 10;
    QTest::newRow("10") << 10 << 11;
    QTest::newRow("14") << 14 << 16;
    QTest::newRow("15") << 15 << 16;
    // Only the accounting entry is left out: it reads as empty text.
    QTest::newRow("16") << 16 << 0;
}

// A missing argument reads as empty text: an integer that is missing says
// which it is, the others start as if the caller had passed them empty.
void TestArranque::argumentosInsuficientes()
{
    QFETCH(int, cuantos);
    QFETCH(int, falta);
    Entorno entorno;
    // The map keys are argument positions counted from 1; position 17 gets a value so that the
    // full list is complete.
    const QStringList todos = entorno.argumentos({{17, QStringLiteral("AS-9")}});
    TValoresSesion v;
    try {
        // Keeps only the first cuantos arguments, as a caller that passed fewer would.
        LeerArgumentosSesion(todos.mid(0, cuantos), v);
        QVERIFY2(!falta, "a missing integer was read");
    } catch (const ELegajario& e) {
        QVERIFY2(falta, qPrintable(e.Mensaje()));
        QVERIFY2(e.Mensaje().startsWith(QLatin1String("Error, faltan parametros de entrada")),
                 qPrintable(e.Mensaje()));
        // The message names the missing position as an ordinal, e.g. "falta el 10.º", and also
        // gives how many arguments came.
        QVERIFY2(e.Mensaje().contains(QStringLiteral("falta el %1.º").arg(falta)),
                 qPrintable(e.Mensaje()));
        QVERIFY2(e.Mensaje().contains(QString::number(cuantos)), qPrintable(e.Mensaje()));
    }
    // This is checked after a throw as well: with 14 or 15 arguments the read fails on argument
    // 16, but argument 14 has already been stored in v.
    if (cuantos >= 14)
        QCOMPARE(v.ModoAutomatico, false); // argument 14 of the line is 0
    // With 16 arguments only argument 17 is absent: the entry number reads as empty and no
    // administration path is set.
    if (!falta) {
        QCOMPARE(v.NumeroAsientoOrigen, QString());
        QCOMPARE(v.IdEmpresaPrograma, 1);
        QCOMPARE(v.RutaBaseDatosAdministracion, QString());
    }

    // Interactive: the program's dialog shows the error, as it shows every
    // start-up error; a start without one opens its databases.
    TPresentadorPrueba presentador;
    Programa p(todos.mid(0, cuantos));
    // Start-up fails exactly when an integer is missing, and the module database is open exactly
    // when it does not fail.
    QCOMPARE(p.principal->FalloArranque(), falta != 0);
    QCOMPARE(p.sesion->BaseDatos.isOpen(), falta == 0);
    if (falta) {
        const auto mensajes = presentador.De(TPresentadorPrueba::Tipo::Mensaje);
        // The start-up error is shown once, and the shown text is the one the window keeps in
        // ErrorArranque.
        QCOMPARE(mensajes.size(), 1);
        QCOMPARE(mensajes.first().texto, p.principal->ErrorArranque());
    }
}

void TestArranque::enteroNoValidoNoAbreNada()
{
    Entorno e;
    // Argument 10 is text where an integer is read.
    Programa p(e.argumentos({{10, QStringLiteral("dos")}}));
    QVERIFY(p.principal->FalloArranque());
    QVERIFY(p.principal->ErrorArranque().contains(QLatin1String("'dos'")));
    // Argument 1 was parsed and stored before argument 10 failed, so the global session holds its
    // value.
    QCOMPARE(Sesion().IdEmpresaAdministrador, 1); // read before the failing one
    // A failed read stops start-up before either database is opened.
    QVERIFY(!p.sesion->BaseDatos.isOpen());
    QVERIFY(!p.sesion->BaseDatos_OR3.isOpen());
}

void TestArranque::comparacionDeVersiones_data()
{
    QTest::addColumn<QString>("registrada"); // "-" = no INI
    QTest::addColumn<bool>("actualiza");
    // Two versions are derived from the running one: the same three leading parts with the build
    // raised by 6, and the release raised by 1.
    const files::Version propia = files::Version::current();
    const QString mismaTercera = QStringLiteral("%1.%2.%3.%4")
                                     .arg(propia.major())
                                     .arg(propia.minor())
                                     .arg(propia.release())
                                     .arg(propia.build() + 6);
    const QString otraTercera = QStringLiteral("%1.%2.%3.%4")
                                    .arg(propia.major())
                                    .arg(propia.minor())
                                    .arg(propia.release() + 1)
                                    .arg(propia.build());
    // The expected results show that only the first three parts are compared: a build difference
    // alone does not upgrade, while a missing INI, another release or a two-part text does.
    QTest::newRow("no INI") << "-" << true;
    QTest::newRow("same release, other build") << mismaTercera << false;
    QTest::newRow("other release") << otraTercera << true;
    QTest::newRow("two parts") << "9.10" << true;
}

void TestArranque::comparacionDeVersiones()
{
    QFETCH(QString, registrada);
    QFETCH(bool, actualiza);
    Entorno e;
    const QString ini = TDatosSesion::RutaVersionIni();
    // "-" writes nothing, so the INI does not exist when the program starts.
    if (registrada != QLatin1String("-"))
        files::IniFile(ini).writeString(QStringLiteral("Version"),
                                        QStringLiteral("VersionEjecutable"), registrada);
    Programa p(e.argumentos());
    QVERIFY2(!p.principal->FalloArranque(), qPrintable(p.principal->ErrorArranque()));
    // Actualizar reports whether this start ran the upgrade.
    QCOMPARE(p.sesion->Actualizar(), actualiza);
    // The upgrade shows in the schema: the table it creates exists or not.
    QCOMPARE(valor(p.sesion->BaseDatos,
                   QStringLiteral("SELECT COUNT(*) FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = "
                                  "'DATOSPLATAFORMACLIENTES'"))
                 .toInt(),
             actualiza ? 1 : 0);
    // The record is rewritten with the current version only when the upgrade ran; otherwise it
    // keeps the text that was there, build difference included.
    QCOMPARE(files::IniFile(ini).readString(QStringLiteral("Version"),
                                            QStringLiteral("VersionEjecutable")),
             actualiza ? files::Version::current().text() : registrada);
}

void TestArranque::actualizacionDeBaseAntigua()
{
    Entorno e(true);
    {
        // This scope closes the first program's connections before the second start opens the same
        // database.
        Programa p(e.argumentos());
        QVERIFY2(!p.principal->FalloArranque(), qPrintable(p.principal->ErrorArranque()));
        db::Database& base = p.sesion->BaseDatos;

        QSet<QString> esperadas;
        for (const auto& c : esquema::columnas)
            esperadas.insert(QLatin1String(c.tabla) + QLatin1Char('.') + QLatin1String(c.columna));
        const QSet<QString> reales = columnas(base);
        // Comparing both differences separately lets a failure show the extra columns apart from
        // the missing ones.
        QCOMPARE(reales - esperadas, QSet<QString>());
        QCOMPARE(esperadas - reales, QSet<QString>());

        // Renamed columns keep their values; the groups added again are empty.
        QCOMPARE(valor(base, QStringLiteral("SELECT CONFV_CARPETACONTENEDORA FROM PREFERENCIAS "
                                            "WHERE IDPREFERENCIAS = 3"))
                     .toString(),
                 QStringLiteral("2-FACTURAS VENTA"));
        QCOMPARE(valor(base, QStringLiteral("SELECT CONFC_ID_LINEASTIPODOCUMENTOS FROM "
                                            "PREFERENCIAS WHERE IDPREFERENCIAS = 3"))
                     .toInt(),
                 3);
        QVERIFY(valor(base, QStringLiteral("SELECT CONRC_NOMBRE FROM PREFERENCIAS WHERE "
                                           "IDPREFERENCIAS = 3"))
                    .isNull());
        // Rows that existed are visible on both platforms.
        QCOMPARE(valor(base, QStringLiteral("SELECT COUNT(*) FROM DOCUMENTOS WHERE "
                                            "PLATAFORMAWEB_VISIBLESN = 1 AND FAROL_VISIBLESN = 1"))
                     .toInt(),
                 valor(base, QStringLiteral("SELECT COUNT(*) FROM DOCUMENTOS")).toInt());

        // The SAT type, with the root of the type whose code sorts last, and its line.
        const int idSat = valor(base, QStringLiteral("SELECT IDTIPOSDOCUMENTOS FROM "
                                                     "TIPOSDOCUMENTOS WHERE NOMBRE = 'SAT'"))
                              .toInt();
        QVERIFY(idSat > 0);
        QCOMPARE(valor(base, QStringLiteral("SELECT CODIGO FROM TIPOSDOCUMENTOS WHERE NOMBRE = "
                                            "'SAT'"))
                     .toString(),
                 QStringLiteral("0003"));
        QCOMPARE(valor(base, QStringLiteral("SELECT RUTACARPETACOMPARTIDA FROM TIPOSDOCUMENTOS "
                                            "WHERE NOMBRE = 'SAT'")),
                 valor(base, QStringLiteral("SELECT RUTACARPETACOMPARTIDA FROM TIPOSDOCUMENTOS "
                                            "WHERE CODIGO = '02'")));
        // The expected subfolder is the current year at run time.
        const QString anio = QString::number(QDate::currentDate().year());
        QCOMPARE(valor(base, QStringLiteral("SELECT COUNT(*) FROM LINEASTIPODOCUMENTOS WHERE "
                                            "ID_TIPOSDOCUMENTOS = %1 AND CARPETACONTENEDORA = "
                                            "'FORMULARIOS' AND SUBCARPETA = '%2'")
                                 .arg(idSat)
                                 .arg(anio))
                     .toInt(),
                 1);
        // Three preference rows are expected to point at the SAT type.
        QCOMPARE(valor(base, QStringLiteral("SELECT COUNT(*) FROM PREFERENCIAS WHERE "
                                            "SAT_ID_TIPOSDOCUMENTOS = %1")
                                 .arg(idSat))
                     .toInt(),
                 3);
        // The program code comes from the company's documents.
        QCOMPARE(valor(base, QStringLiteral("SELECT PROGRAMA_ORIGEN FROM PREFERENCIAS WHERE "
                                            "IDPREFERENCIAS = 1"))
                     .toString(),
                 QStringLiteral("O"));
        QCOMPARE(valor(base, QStringLiteral("SELECT PROGRAMA_ORIGEN FROM PREFERENCIAS WHERE "
                                            "IDPREFERENCIAS = 3"))
                     .toString(),
                 QStringLiteral("R"));
        // The company's preference row is open.
        QVERIFY(p.datos->tPreferencias->isActive());
        // Before MostrarTitulo the title is either empty or already carries the user part.
        QVERIFY(p.principal->windowTitle().isEmpty() ||
                p.principal->windowTitle().contains(QLatin1String("Usuario")));
        p.principal->MostrarTitulo();
        QVERIFY(p.principal->windowTitle().contains(QStringLiteral("  -   Usuario:  ") +
                                                    prueba::Usuario()));
        // Something that only an upgrade would bring back: the back-fill of
        // the program code.
        base.executeImmediate(QStringLiteral(
            "UPDATE PREFERENCIAS SET PROGRAMA_ORIGEN = NULL WHERE IDPREFERENCIAS = 1"));
        // Committed so that the next start sees the NULL; only a rerun of the upgrade would fill
        // it again.
        base.transaction().commit();
    }
    // These queries are shared by the two starts that follow.
    const QString programaFila1 =
        QStringLiteral("SELECT PROGRAMA_ORIGEN FROM PREFERENCIAS WHERE IDPREFERENCIAS = 1");
    const QString columnaDeLaActualizacion =
        QStringLiteral("SELECT COUNT(*) FROM RDB$RELATION_FIELDS WHERE RDB$RELATION_NAME = "
                       "'DOCUMENTOS' AND RDB$FIELD_NAME = 'FAROL_VISIBLESN'");
    {
        // A second start with the same version on a current database sends no statement.
        Programa p(e.argumentos());
        // Same version and a current schema: Actualizar is false, and the NULL written earlier is
        // still there.
        QVERIFY(!p.sesion->Actualizar());
        QVERIFY(valor(p.sesion->BaseDatos, programaFila1).isNull());
        QCOMPARE(valor(p.sesion->BaseDatos,
                       QStringLiteral("SELECT COUNT(*) FROM TIPOSDOCUMENTOS WHERE NOMBRE = 'SAT'"))
                     .toInt(),
                 1);
        // A column of the upgrade gone: this database is older than the record.
        p.sesion->BaseDatos.executeImmediate(
            QStringLiteral("ALTER TABLE DOCUMENTOS DROP FAROL_VISIBLESN"));
        p.sesion->BaseDatos.transaction().commit();
    }
    Programa p(e.argumentos());
    // The upgrade runs despite the matching record: the column is back, row 1 gets "O" again, and
    // there is still only one SAT type.
    QVERIFY(p.sesion->Actualizar());
    QCOMPARE(valor(p.sesion->BaseDatos, columnaDeLaActualizacion).toInt(), 1);
    QCOMPARE(valor(p.sesion->BaseDatos, programaFila1).toString(), QStringLiteral("O"));
    QCOMPARE(valor(p.sesion->BaseDatos,
                   QStringLiteral("SELECT COUNT(*) FROM TIPOSDOCUMENTOS WHERE NOMBRE = 'SAT'"))
                 .toInt(),
             1);
}

void TestArranque::dosModulosDeUnaCarpeta()
{
    Entorno e(true);
    const QString segundo = e.carpeta.ruta(QStringLiteral("segundo.fdb"));
    // A second module database, in the same folder, that has not been upgraded.
    prueba::CrearModuloAntiguo(segundo);
    QSet<QString> esperadas;
    for (const auto& c : esquema::columnas)
        esperadas.insert(QLatin1String(c.tabla) + QLatin1Char('.') + QLatin1String(c.columna));
    {
        Programa p(e.argumentos());
        QVERIFY2(!p.principal->FalloArranque(), qPrintable(p.principal->ErrorArranque()));
        // The first start upgrades the main module and records the version in the folder.
        QVERIFY(p.sesion->Actualizar());
    }
    // The program folder records the version now; the second database has
    // never been upgraded and must be, or the start fails on its columns.
    {
        // Argument 3 is the module database, so this start uses the second file.
        Programa p(e.argumentos({{3, prueba::Conexion(segundo)}}));
        QVERIFY2(!p.principal->FalloArranque(), qPrintable(p.principal->ErrorArranque()));
        // The folder's record already matches, yet Actualizar is true here: the record alone does
        // not skip this database's upgrade.
        QVERIFY(p.sesion->Actualizar());
        QCOMPARE(columnas(p.sesion->BaseDatos), esperadas);
        QVERIFY(p.datos->tPreferencias->isActive());
    }
    // Both current: neither runs the upgrade again.
    for (const QString& ruta : {e.modulo, segundo}) {
        // Each of the two databases is started once more, with a fresh Programa.
        Programa p(e.argumentos({{3, prueba::Conexion(ruta)}}));
        QVERIFY2(!p.principal->FalloArranque(), qPrintable(p.principal->ErrorArranque()));
        QVERIFY2(!p.sesion->Actualizar(), qPrintable(ruta));
    }
}

void TestArranque::sentenciaQueFallaNoDetieneElResto()
{
    Entorno e(true);
    {
        // A column the upgrade will try to add again: its statement fails.
        auto base = prueba::Conectar(e.modulo);
        // The added column is committed before start-up, so the upgrade's own ADD of it fails.
        base->executeImmediate(QStringLiteral("ALTER TABLE DOCUMENTOS ADD ID_EMPRESA INTEGER"));
        base->transaction().commit();
    }
    Programa p(e.argumentos());
    QVERIFY2(!p.principal->FalloArranque(), qPrintable(p.principal->ErrorArranque()));
    const QSet<QString> reales = columnas(p.sesion->BaseDatos);
    // These columns come from statements in the upgrade, which must still have run after the one
    // that failed.
    for (const char* c : {"DOCUMENTOS.PLATAFORMAWEB_VISIBLESN", "DOCUMENTOS.FAROL_VISIBLESN",
                          "PREFERENCIAS.CONRP_SUBCARPETA", "DATOSPLATAFORMACLIENTES.IDCLIENTE"})
        QVERIFY2(reales.contains(QLatin1String(c)), c);
}

// A version record that cannot be written (here its name leads into a file)
// is said in a notice; start-up goes on with the upgraded database, and the
// next start upgrades again.
void TestArranque::versionQueNoSePuedeGuardar()
{
    Entorno e(true);
    const QString estorbo = e.carpeta.ruta(QStringLiteral("estorbo"));
    // A plain file; a path "estorbo/..." below it cannot be created.
    QFile(estorbo).open(QIODevice::WriteOnly);
    // The INI path becomes a link to a file below that plain file, so writing the record through
    // the link fails.
    QVERIFY(QFile::link(estorbo + QStringLiteral("/VersionLegajario.ini"),
                        TDatosSesion::RutaVersionIni()));
    TPresentadorPrueba presentador;
    Programa p(e.argumentos());
    QVERIFY2(!p.principal->FalloArranque(), qPrintable(p.principal->ErrorArranque()));
    QVERIFY(p.sesion->BaseDatos_OR3.isOpen());
    // The failed write does not undo or stop the upgrade of the database.
    QVERIFY(p.sesion->Actualizar());
    const auto avisos = presentador.De(TPresentadorPrueba::Tipo::Aviso);
    // Exactly one notice, and it names the INI path.
    QCOMPARE(avisos.size(), 1);
    QVERIFY2(avisos.first().aviso.Texto.contains(TDatosSesion::RutaVersionIni()),
             qPrintable(avisos.first().aviso.Texto));
    // QFile::exists follows the link, and its target was never created.
    QVERIFY(!QFile::exists(TDatosSesion::RutaVersionIni()));
}

void TestArranque::arranqueContable()
{
    Entorno e;
    // Adds the accounting database at e.contabilidad.
    e.conContabilidad();
    // Fiscal year 1 belongs to the company whose folder is "EMPRESA UNO".
    Programa p(
        e.argumentos({{2, QStringLiteral("R")}, {4, prueba::Conexion(e.contabilidad)}}, true));
    QVERIFY2(!p.principal->FalloArranque(), qPrintable(p.principal->ErrorArranque()));
    QCOMPARE(Sesion().NombreCarpetaEmpresa, QStringLiteral("EMPRESA UNO"));
    // With the administration database open, qEmpresaR2 is used for the company and tEmpresas
    // stays closed.
    QVERIFY(p.sesion->IBDBAdministrador.isOpen());
    QVERIFY(p.datos->qEmpresaR2->isActive());
    QVERIFY(!p.datos->tEmpresas->isActive());
    p.principal->MostrarTitulo();
    // The title takes the company name from qEmpresaR2.
    QVERIFY(p.principal->windowTitle().contains(
        p.datos->qEmpresaR2->fieldByName(QStringLiteral("NOMBRE_EMP")).asString()));

    // With 17 arguments the administration database stays closed.
    Programa q(e.argumentos({{2, QStringLiteral("R")}, {4, prueba::Conexion(e.contabilidad)}}));
    QVERIFY(!q.sesion->IBDBAdministrador.isOpen());
    QVERIFY(Sesion().NombreCarpetaEmpresa.isEmpty());
}

void TestArranque::carpetaDeEmpresaPeligrosa()
{
    Entorno e;
    e.conContabilidad();
    // Fiscal year 3's company folder is "../fuera".
    Programa p(e.argumentos(
        {{1, QStringLiteral("3")}, {2, QStringLiteral("R")}, {4, prueba::Conexion(e.contabilidad)}},
        true));
    // Argument 1 "3" picks the fiscal year whose folder leaves the program folder; start-up
    // rejects it, names it in the error, and stores no folder.
    QVERIFY(p.principal->FalloArranque());
    QVERIFY2(p.principal->ErrorArranque().contains(QLatin1String("../fuera")),
             qPrintable(p.principal->ErrorArranque()));
    QVERIFY(Sesion().NombreCarpetaEmpresa.isEmpty());
}

void TestArranque::sinArgumentos()
{
    Entorno e;
    // With an empty argument list, SinParametros is set and no database is opened.
    Programa p({});
    QVERIFY(p.principal->SinParametros());
    QVERIFY(!p.sesion->BaseDatos.isOpen());
    // The Temp folder of the program folder exists anyway.
    QVERIFY(QDir(e.carpeta.ruta(QStringLiteral("Temp"))).exists());
}

void TestArranque::cierreConfirmaODescarta_data()
{
    QTest::addColumn<bool>("porSenal");
    QTest::addColumn<int>("filas");
    // The ordinary end commits what is pending on the module connection; an
    // end asked by a signal rolls it back.
    QTest::newRow("closing the program") << false << 1;
    QTest::newRow("ended by a signal") << true << 0;
}

void TestArranque::cierreConfirmaODescarta()
{
    QFETCH(bool, porSenal);
    QFETCH(int, filas);
    Entorno e;
    {
        Programa p(e.argumentos());
        QVERIFY2(!p.principal->FalloArranque(), qPrintable(p.principal->ErrorArranque()));
        // The insert is left uncommitted, so whether the row survives depends only on how the
        // session closes.
        p.sesion->BaseDatos.executeImmediate(QStringLiteral(
            "INSERT INTO USUARIOS (IDUSUARIOS_USU, USUARIO_USU) VALUES (77, 'ANA')"));
        // When the destructor runs, the pending work is rolled back instead of committed.
        if (porSenal)
            p.sesion->DescartarAlCerrar();
    }
    // A fresh connection, opened after the program is gone, sees only committed rows: 1 or 0.
    auto base = prueba::Conectar(e.modulo);
    QCOMPARE(valor(*base, QStringLiteral("SELECT COUNT(*) FROM USUARIOS WHERE IDUSUARIOS_USU = 77"))
                 .toInt(),
             filas);
}

// A write nobody reads fails with EPIPE instead of ending the process, and
// the programs started from here get the default disposition back (a
// SIGPIPE ignored here would be ignored by them too).
void TestArranque::escrituraSinLectorNoMata()
{
    // Both calls run, in this order, before the two checks that follow.
    TSenalesTerminacion::Instalar();
    TSenalesTerminacion::Reinstalar();
    int tubo[2];
    // With the read end closed, POSIX raises SIGPIPE on a write; unless that signal is ignored or
    // handled, the process would end here.
    QCOMPARE(::pipe(tubo), 0);
    ::close(tubo[0]);
    const char byte = 'x';
    // Cleared first, so that an EPIPE left over from earlier cannot make the check pass.
    errno = 0;
    QCOMPARE(::write(tubo[1], &byte, 1), ssize_t(-1));
    QCOMPARE(errno, EPIPE);
    ::close(tubo[1]);

    QProcess hijo;
    // grep reads its own /proc status, so SigIgn shows the ignored-signal mask it inherited
    // through the shell.
    hijo.start(QStringLiteral("/bin/sh"),
               {QStringLiteral("-c"), QStringLiteral("grep '^SigIgn:' /proc/self/status")});
    QVERIFY(hijo.waitForFinished());
    const QString linea = QString::fromLatin1(hijo.readAllStandardOutput()).trimmed();
    bool ok = false;
    // The mask follows a tab and is hexadecimal; signal n is bit n−1, e.g. SIGPIPE 13 on Linux is
    // 0x1000.
    const qulonglong ignoradas = linea.section(QLatin1Char('\t'), 1).toULongLong(&ok, 16);
    QVERIFY2(ok, qPrintable(linea));
    QCOMPARE(ignoradas & (1ULL << (SIGPIPE - 1)), 0ULL);
}

// QTEST_MAIN creates an application object able to host the main window widget, then runs each
// private slot as a test.
QTEST_MAIN(TestArranque)
#include "tst_arranque.moc"
