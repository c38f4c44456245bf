// The automatic road end to end: the real executable started with the
// caller's full command line files the file of argument 13 into the preferred
// folder line without a window and ends by itself; its exit status tells the
// caller whether the document was filed.

#include "EntornoArranque.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTest>
#include <db/Database.h>
#include <db/StatementHelpers.h>
#include <db/Transaction.h>

using prueba::Entorno;

namespace {

// A guard against a program that waits for ever, not a measure of speed.
constexpr int kGuarda = 60000;

struct Resultado
{
    int codigo = -1;
    QString error;
};

Resultado Ejecutar(const QStringList& argumentos)
{
    QProcess programa;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    programa.setProcessEnvironment(env);
    programa.start(QStringLiteral(LEGAJARIO_EXECUTABLE), argumentos);
    Resultado r;
    if (!programa.waitForFinished(kGuarda)) {
        programa.kill();
        programa.waitForFinished();
        r.error = QStringLiteral("still running");
        return r;
    }
    r.codigo = programa.exitStatus() == QProcess::NormalExit ? programa.exitCode() : -2;
    r.error = QString::fromLocal8Bit(programa.readAllStandardError());
    return r;
}

// One attachment at a time: the embedded engine opens a file for one process.
struct Conexion
{
    db::Database base;
    explicit Conexion(const QString& ruta)
    {
        base.setDatabaseName(prueba::Conexion(ruta));
        base.setUserName(prueba::Usuario());
        base.setPassword(prueba::Clave());
        base.open();
    }
    void ejecutar(const QString& sql, const QVariantMap& parametros = {})
    {
        db::execute(base, sql, parametros);
        base.transaction().commitRetaining();
    }
};

const QByteArray kPdf = "%PDF-1.4\n% factura de prueba\n" + QByteArray(30000, 'x') + "\n%%EOF\n";

} // namespace

class TestAutomatico : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup() { entorno_.reset(); }

    void archivaYTermina();
    void fallosTerminanConMotivo_data();
    void fallosTerminanConMotivo();

private:
    QStringList argumentos(const QString& origen, const QString& fichero) const;
    QString raiz() const { return entorno_->carpeta.ruta(QStringLiteral("archivo")); }
    QString carpetaLinea() const { return raiz() + QStringLiteral("/VENTAS/FACTURAS/2024"); }

    std::unique_ptr<Entorno> entorno_;
    QString pdf_;
};

void TestAutomatico::initTestCase()
{
    prueba::PrepararProceso();
    SALTAR_SIN_SERVIDOR();
}

// One type and line, and the company's preferences pointing sales invoices
// at it.
void TestAutomatico::init()
{
    entorno_ = std::make_unique<Entorno>();
    pdf_ = entorno_->carpeta.ruta(QStringLiteral("entrada/factura.pdf"));
    QDir().mkpath(QFileInfo(pdf_).absolutePath());
    QFile f(pdf_);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(kPdf);
    f.close();
    Conexion m(entorno_->modulo);
    // The ids the start-up's own additions take stay clear of these.
    for (const char* generador : {"GENIDTIPOSDOCUMENTOS", "GENIDLINEASTIPODOCUMENTOS"})
        db::value(m.base, QStringLiteral("SELECT GEN_ID(%1, 100) FROM RDB$DATABASE")
                              .arg(QLatin1String(generador)));
    m.ejecutar(QStringLiteral("INSERT INTO TIPOSDOCUMENTOS (IDTIPOSDOCUMENTOS, CODIGO, NOMBRE, "
                              "RUTACARPETACOMPARTIDA) VALUES (1, '0001', 'VENTAS', :RAIZ)"),
               {{QStringLiteral("RAIZ"), raiz()}});
    m.ejecutar(QStringLiteral("INSERT INTO LINEASTIPODOCUMENTOS (IDLINEASTIPODOCUMENTOS, "
                              "ID_TIPOSDOCUMENTOS, CARPETACONTENEDORA, SUBCARPETA) VALUES (12, 1, "
                              "'FACTURAS', '2024')"));
    m.ejecutar(QStringLiteral(
        "INSERT INTO PREFERENCIAS (IDPREFERENCIAS, ID_EMPRESAADMINISTRADOR, PROGRAMA_ORIGEN, "
        "VFA_ID_TIPOSDOCUMENTOS, VFA_NOMBRE, VFA_CARPETACONTENEDORA, VFA_SUBCARPETA, "
        "VFA_ID_LINEASTIPODOCUMENTOS) VALUES (1, 1, 'O', 1, 'VENTAS', 'FACTURAS', '2024', 12)"));
}

QStringList TestAutomatico::argumentos(const QString& origen, const QString& fichero) const
{
    return entorno_->argumentos({{10, QStringLiteral("2")},
                                 {11, QStringLiteral("101")},
                                 {12, origen},
                                 {13, fichero},
                                 {14, QStringLiteral("1")}});
}

void TestAutomatico::archivaYTermina()
{
    const QStringList linea = argumentos(QStringLiteral("FV"), pdf_);
    QCOMPARE(linea.size(), 17);

    const Resultado r = Ejecutar(linea);
    QVERIFY2(r.codigo == 0, qPrintable(r.error));
    const QString copia = carpetaLinea() + QStringLiteral("/factura.pdf");
    {
        Conexion m(entorno_->modulo);
        const auto filas =
            db::rows(m.base, QStringLiteral("SELECT NUMERO_DOCUMENTO, FECHA_DOCUMENTO, CUENTA, "
                                            "NOMBRECUENTA, RUTAFICHERO_SERVIDOR, TIPO_FICHERO, "
                                            "ID_LINEATIPODOCUMENTO, IDDOCUMENTOS FROM DOCUMENTOS"));
        QCOMPARE(filas.size(), 1);
        QCOMPARE(filas[0][0].toString(), QStringLiteral("A/125"));
        QCOMPARE(filas[0][1].toDate(), QDate(2024, 3, 15));
        QCOMPARE(filas[0][2].toString(), QStringLiteral("000001"));
        QCOMPARE(filas[0][3].toString(), QStringLiteral("José Muñoz Pérez"));
        QCOMPARE(filas[0][4].toString(), copia);
        QCOMPARE(filas[0][6].toInt(), 12);
        const auto historia =
            db::rows(m.base, QStringLiteral("SELECT TIPOOPERACION, RUTADOCUMENTOVERSION, "
                                            "ID_DOCUMENTO FROM HISTORICODOCUMENTOS"));
        QCOMPARE(historia.size(), 1);
        QCOMPARE(historia[0][0].toString(), QStringLiteral("DN"));
        QCOMPARE(historia[0][1].toString(), copia);
        QCOMPARE(historia[0][2], filas[0][7]);
    }
    QFile archivado(copia);
    QVERIFY(archivado.open(QIODevice::ReadOnly));
    QCOMPARE(archivado.readAll(), kPdf);
    // Automatic filings leave the caller's database alone.
    {
        Conexion c(entorno_->comercial);
        QCOMPARE(db::value(c.base, QStringLiteral("SELECT LEGAJARIOSN FROM FACTURASVENTA WHERE "
                                                  "IDFACTURASVENTA = 101"))
                     .toInt(),
                 0);
    }

    // The same source document again: its plain name is taken, and the older
    // filing goes.
    const Resultado otra = Ejecutar(linea);
    QVERIFY2(otra.codigo == 0, qPrintable(otra.error));
    Conexion m(entorno_->modulo);
    const auto filas =
        db::rows(m.base, QStringLiteral("SELECT RUTAFICHERO_SERVIDOR FROM DOCUMENTOS WHERE "
                                        "ID_DOCUMENTO_O3 = 101 AND TIPO_FICHERO = 'P'"));
    QCOMPARE(filas.size(), 1);
    QCOMPARE(filas[0][0].toString(), carpetaLinea() + QStringLiteral("/factura_1.pdf"));
    QVERIFY(QFile::exists(carpetaLinea() + QStringLiteral("/factura_1.pdf")));
}

void TestAutomatico::fallosTerminanConMotivo_data()
{
    QTest::addColumn<QString>("origen");
    QTest::addColumn<bool>("conFichero");
    QTest::addColumn<bool>("carpetaRota");
    QTest::addColumn<bool>("soloTipo");
    QTest::addColumn<QString>("motivo");
    QTest::newRow("missing file") << "FV" << false << false << false << "No existe el fichero";
    QTest::newRow("no preferred folder line") << "FY" << true << false << false << "carpeta";
    // A type is no folder line: the chooser would be shown, and nobody chose.
    QTest::newRow("preferred type only") << "FV" << true << false << true << "carpeta";
    QTest::newRow("failed copy") << "FV" << true << true << false << "No se ha archivado";
}

void TestAutomatico::fallosTerminanConMotivo()
{
    QFETCH(QString, origen);
    QFETCH(bool, conFichero);
    QFETCH(bool, carpetaRota);
    QFETCH(bool, soloTipo);
    QFETCH(QString, motivo);
    if (soloTipo) {
        Conexion m(entorno_->modulo);
        m.ejecutar(QStringLiteral("UPDATE PREFERENCIAS SET VFA_CARPETACONTENEDORA = NULL, "
                                  "VFA_SUBCARPETA = NULL, VFA_ID_LINEASTIPODOCUMENTOS = NULL"));
    }
    if (carpetaRota) {
        // A file where the line's folder should be: nothing can be copied there.
        QDir().mkpath(raiz() + QStringLiteral("/VENTAS"));
        QFile bloqueo(raiz() + QStringLiteral("/VENTAS/FACTURAS"));
        QVERIFY(bloqueo.open(QIODevice::WriteOnly));
    }
    const QString fichero =
        conFichero ? pdf_ : entorno_->carpeta.ruta(QStringLiteral("entrada/no_existe.pdf"));
    const Resultado r = Ejecutar(argumentos(origen, fichero));
    QVERIFY2(r.codigo > 0, qPrintable(QString::number(r.codigo) + QLatin1Char(' ') + r.error));
    QVERIFY2(r.error.contains(motivo), qPrintable(r.error));
    Conexion m(entorno_->modulo);
    QCOMPARE(db::value(m.base, QStringLiteral("SELECT COUNT(*) FROM DOCUMENTOS")).toInt(), 0);
    QCOMPARE(db::value(m.base, QStringLiteral("SELECT COUNT(*) FROM HISTORICODOCUMENTOS")).toInt(),
             0);
}

QTEST_MAIN(TestAutomatico)
#include "tst_automatico.moc"
