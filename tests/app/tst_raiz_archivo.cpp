// A type's shared root that the archive cannot use: the real executable
// started unattended refuses the filing, with status 1 and the reason, before
// anything is copied or recorded; a root written with backslashes still files.

#include "EntornoArranque.h"
#include "ProgramaEnProceso.h"
#include "RaicesQueNoSirven.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <db/Database.h>
#include <db/StatementHelpers.h>
#include <db/Transaction.h>
#include <memory>

using prueba::Entorno;

namespace {

// A guard against a program that waits for ever, not a measure of speed.
constexpr int kGuarda = 60000;

// What the program left: the module database read while the program is not
// running (the embedded engine opens a file for one process).
int Contar(const QString& modulo, const char* tabla)
{
    const std::unique_ptr<db::Database> m = prueba::Conectar(modulo);
    return db::value(*m, QStringLiteral("SELECT COUNT(*) FROM ") + QLatin1String(tabla)).toInt();
}

struct Resultado
{
    int codigo = -1; // -2: ended by a signal or still running at the guard
    QString error;
};

// The program run from `carpeta`, where a relative root would file.
Resultado Ejecutar(const QStringList& argumentos, const QString& carpeta)
{
    QProcess proceso;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    proceso.setProcessEnvironment(env);
    proceso.setWorkingDirectory(carpeta);
    proceso.start(QStringLiteral(LEGAJARIO_EXECUTABLE), argumentos);
    const bool terminado = proceso.waitForFinished(kGuarda);
    if (!terminado) {
        proceso.kill();
        proceso.waitForFinished();
    }
    const bool normal = terminado && proceso.exitStatus() == QProcess::NormalExit;
    return {normal ? proceso.exitCode() : -2,
            QString::fromLocal8Bit(proceso.readAllStandardError())};
}

// Every file below `carpeta`, relative to it.
QStringList Ficheros(const QString& carpeta)
{
    QStringList ficheros;
    const QDir raiz(carpeta);
    QDirIterator it(carpeta, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        ficheros << raiz.relativeFilePath(it.next());
    return ficheros;
}

} // namespace

class TestRaizArchivo : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { prueba::PrepararProceso(); }
    void init();
    void cleanup() { entorno_.reset(); }

    void raizQueNoSirve_data();
    void raizQueNoSirve();
    void raizConBarrasInvertidasArchiva();

private:
    void raizDelTipo(const QVariant& raiz);
    QStringList argumentos() const;

    std::unique_ptr<Entorno> entorno_;
    std::unique_ptr<QTemporaryDir> inicio_;
    QString pdf_;
};

// Sales invoices go to VENTAS/FACTURAS/2024 by the company's preferences.
void TestRaizArchivo::init()
{
    entorno_ = std::make_unique<Entorno>();
    inicio_ = std::make_unique<QTemporaryDir>();
    QVERIFY(inicio_->isValid());
    pdf_ = entorno_->carpeta.ruta(QStringLiteral("entrada/factura.pdf"));
    QDir().mkpath(QFileInfo(pdf_).absolutePath());
    QFile f(pdf_);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("%PDF-1.4\n% factura\n%%EOF\n");
    f.close();
    const std::unique_ptr<db::Database> m = prueba::Conectar(entorno_->modulo);
    prueba::TipoVentas(*m, entorno_->carpeta.ruta(QStringLiteral("archivo")));
    db::execute(*m, QStringLiteral("INSERT INTO PREFERENCIAS (IDPREFERENCIAS, "
                                   "ID_EMPRESAADMINISTRADOR, PROGRAMA_ORIGEN, "
                                   "VFA_ID_TIPOSDOCUMENTOS, VFA_NOMBRE, VFA_CARPETACONTENEDORA, "
                                   "VFA_SUBCARPETA, VFA_ID_LINEASTIPODOCUMENTOS) VALUES (1, 1, "
                                   "'O', 1, 'VENTAS', 'FACTURAS', '2024', 12)"));
    m->transaction().commit();
}

void TestRaizArchivo::raizDelTipo(const QVariant& raiz)
{
    const std::unique_ptr<db::Database> m = prueba::Conectar(entorno_->modulo);
    db::execute(*m, QStringLiteral("UPDATE TIPOSDOCUMENTOS SET RUTACARPETACOMPARTIDA = :RAIZ"),
                {{QStringLiteral("RAIZ"), raiz}});
    m->transaction().commit();
}

QStringList TestRaizArchivo::argumentos() const
{
    return entorno_->argumentos({{10, QStringLiteral("2")},
                                 {11, QStringLiteral("101")},
                                 {12, QStringLiteral("FV")},
                                 {13, pdf_},
                                 {14, QStringLiteral("1")}});
}

void TestRaizArchivo::raizQueNoSirve_data()
{
    prueba::FilasRaicesQueNoSirven();
}

void TestRaizArchivo::raizQueNoSirve()
{
    QFETCH(QVariant, raiz);
    QFETCH(QString, motivo);
    const QString archivo = entorno_->carpeta.ruta(QStringLiteral("archivo"));
    raizDelTipo(prueba::RaizDeLaFila(raiz, archivo));
    const Resultado r = Ejecutar(argumentos(), inicio_->path());
    QVERIFY2(r.codigo == 1, qPrintable(QString::number(r.codigo) + QLatin1Char(' ') + r.error));
    QVERIFY2(r.error.contains(QStringLiteral("No se ha archivado el documento: ")),
             qPrintable(r.error));
    QVERIFY2(r.error.contains(QStringLiteral("tipo de documento VENTAS")), qPrintable(r.error));
    QVERIFY2(r.error.contains(motivo), qPrintable(r.error));
    // Nothing copied anywhere, nothing recorded.
    QCOMPARE(Ficheros(inicio_->path()), QStringList());
    QVERIFY(!QFileInfo::exists(archivo));
    QVERIFY(!QFileInfo::exists(archivo + QStringLiteral("  ")));
    QCOMPARE(Contar(entorno_->modulo, "DOCUMENTOS"), 0);
    QCOMPARE(Contar(entorno_->modulo, "HISTORICODOCUMENTOS"), 0);
}

// A root stored the Windows way is an absolute path once its backslashes are
// read as separators.
void TestRaizArchivo::raizConBarrasInvertidasArchiva()
{
    const QString archivo = entorno_->carpeta.ruta(QStringLiteral("archivo"));
    QString escrita = archivo;
    escrita.replace(QLatin1Char('/'), QLatin1Char('\\'));
    raizDelTipo(escrita + QLatin1Char('\\'));
    const Resultado r = Ejecutar(argumentos(), inicio_->path());
    QVERIFY2(r.codigo == 0, qPrintable(QString::number(r.codigo) + QLatin1Char(' ') + r.error));
    QVERIFY(QFileInfo::exists(archivo + QStringLiteral("/VENTAS/FACTURAS/2024/factura.pdf")));
    QCOMPARE(Ficheros(inicio_->path()), QStringList());
    QCOMPARE(Contar(entorno_->modulo, "DOCUMENTOS"), 1);
}

QTEST_MAIN(TestRaizArchivo)
#include "tst_raiz_archivo.moc"
