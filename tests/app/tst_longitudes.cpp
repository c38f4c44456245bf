// Connection values too long for the client library, through the real program:
// refused with a message, never cut down to something that names another
// database.

#include <BaseDatosPrueba.h>
#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <db/Statement.h>

namespace {

QString fixture(const char* nombre)
{
    return QStringLiteral(LEGAJARIO_SOURCE_DIR "/tests/fixtures/") + QLatin1String(nombre);
}

// Whether the schema upgrade ran on a module database of the old schema.
bool actualizada(const QString& ruta)
{
    auto base = prueba::Conectar(ruta);
    db::Statement st(*base);
    st.setSql(QStringLiteral("SELECT COUNT(*) FROM RDB$RELATION_FIELDS WHERE RDB$RELATION_NAME = "
                             "'DOCUMENTOS' AND RDB$FIELD_NAME = 'PLATAFORMAWEB_VISIBLESN'"));
    st.execute();
    return st.fetch() && st.value(0).toInt() > 0;
}

} // namespace

class TestLongitudes : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        prueba::PrepararProceso();
        SALTAR_SIN_SERVIDOR();
    }

    void rutaDelModuloQueDariaLaVuelta();
};

// A module path 65,536 characters longer than the path of a database that
// exists: cut to the attach call's 16-bit length it would name that database.
// Automatic mode ends with the reason on standard error and status 1, and the
// other database is never opened (its schema is not upgraded).
void TestLongitudes::rutaDelModuloQueDariaLaVuelta()
{
    QTemporaryDir corta(QDir::tempPath() + QStringLiteral("/lgj-XXXXXX"));
    QVERIFY(corta.isValid());
    QFile::setPermissions(corta.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                            QFile::ReadOther | QFile::WriteOther | QFile::ExeOther);
    // 29 characters where the temporary folder allows it, so that the long
    // path has 65,565.
    const qsizetype relleno = qMax<qsizetype>(1, 29 - corta.path().size() - 5);
    const QString senuelo =
        corta.filePath(QString(relleno, QLatin1Char('m')) + QStringLiteral(".fdb"));
    prueba::CrearBaseVacia(senuelo);
    prueba::EjecutarGuion(fixture("modulo_antiguo.sql"), senuelo);

    prueba::Carpeta carpeta;
    const QString comercial = carpeta.ruta(QStringLiteral("comercial.fdb"));
    prueba::CrearBaseVacia(comercial);
    prueba::EjecutarGuion(fixture("comercial.sql"), comercial);

    const QString conexion = prueba::Conexion(senuelo);
    QString larga = conexion + QLatin1Char('/');
    larga += QString(65536 + conexion.size() - larga.size(), QLatin1Char('a'));
    if (!prueba::ModoServidor() && conexion.size() == 29)
        QCOMPARE(larga.size(), 65565);

    QProcess programa;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("LEGAJARIO_HOME"), carpeta.raiz());
    programa.setProcessEnvironment(env);
    const QStringList argumentos{QStringLiteral("1"),
                                 QStringLiteral("O"),
                                 larga,
                                 prueba::Conexion(comercial),
                                 prueba::Usuario(),
                                 prueba::Clave(),
                                 QStringLiteral("0"),
                                 QStringLiteral("X"),
                                 QStringLiteral("X"),
                                 QStringLiteral("2"),
                                 QStringLiteral("0"),
                                 QStringLiteral("XX"),
                                 QStringLiteral("XX"),
                                 QStringLiteral("True"),
                                 prueba::Clave(),
                                 QStringLiteral("1"),
                                 QString()};
    programa.start(QStringLiteral(LEGAJARIO_EXECUTABLE), argumentos);
    QVERIFY(programa.waitForFinished(60000));
    QCOMPARE(programa.exitStatus(), QProcess::NormalExit);
    QVERIFY(programa.exitCode() != 0);
    const QString error = QString::fromLocal8Bit(programa.readAllStandardError());
    QVERIFY2(error.contains(QStringLiteral("La ruta de la base de datos es demasiado larga")),
             qPrintable(error.left(2000)));
    QVERIFY(!actualizada(senuelo));
}

QTEST_MAIN(TestLongitudes)
#include "tst_longitudes.moc"
