// The creation script makes the module database the program expects.

#include "EsquemaEsperado.h"

#include <BaseDatosPrueba.h>
#include <QSet>
#include <QTest>
#include <db/Statement.h>

class TestEsquema : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { prueba::PrepararProceso(); }
    void columnasComoLasEspera();
    void generadores();
};

namespace {

QString tipoDe(int codigo)
{
    switch (codigo) {
    case 7:
        return QStringLiteral("SMALLINT");
    case 8:
        return QStringLiteral("INTEGER");
    case 27:
        return QStringLiteral("DOUBLE");
    case 35:
        return QStringLiteral("TIMESTAMP");
    case 37:
        return QStringLiteral("VARCHAR");
    case 261:
        return QStringLiteral("BLOB");
    default:
        return QStringLiteral("?%1").arg(codigo);
    }
}

// The table the program's own upgrade creates, not the script.
const QString kTablaDeLaActualizacion = QStringLiteral("DATOSPLATAFORMACLIENTES");

} // namespace

void TestEsquema::columnasComoLasEspera()
{
    prueba::Carpeta carpeta;
    const QString ruta = carpeta.ruta(QStringLiteral("modulo.fdb"));
    prueba::CrearBaseModulo(ruta);
    auto base = prueba::Conectar(ruta);

    db::Statement st(*base);
    st.setSql(QStringLiteral(
        "SELECT TRIM(RF.RDB$RELATION_NAME), TRIM(RF.RDB$FIELD_NAME), F.RDB$FIELD_TYPE, "
        "F.RDB$CHARACTER_LENGTH, COALESCE(RF.RDB$NULL_FLAG, F.RDB$NULL_FLAG, 0) "
        "FROM RDB$RELATION_FIELDS RF JOIN RDB$FIELDS F ON F.RDB$FIELD_NAME = RF.RDB$FIELD_SOURCE "
        "JOIN RDB$RELATIONS R ON R.RDB$RELATION_NAME = RF.RDB$RELATION_NAME "
        "WHERE COALESCE(R.RDB$SYSTEM_FLAG, 0) = 0"));
    st.execute();
    QHash<QString, QString> reales;
    QSet<QString> tablas;
    while (st.fetch()) {
        const QString clave = st.value(0).toString() + QLatin1Char('.') + st.value(1).toString();
        const QString tipo = tipoDe(st.value(2).toInt());
        const int longitud = tipo == QLatin1String("VARCHAR") ? st.value(3).toInt() : 0;
        reales.insert(clave, QStringLiteral("%1 %2 %3")
                                 .arg(tipo)
                                 .arg(longitud)
                                 .arg(st.value(4).toInt() != 0 ? "NOT NULL" : "NULL"));
        tablas.insert(st.value(0).toString());
    }

    QVERIFY2(!tablas.contains(kTablaDeLaActualizacion),
             "the upgrade, not the creation script, makes this table");
    QStringList diferencias;
    QSet<QString> esperadas;
    for (const auto& c : esquema::columnas) {
        if (kTablaDeLaActualizacion == QLatin1String(c.tabla))
            continue;
        const QString clave = QLatin1String(c.tabla) + QLatin1Char('.') + QLatin1String(c.columna);
        esperadas.insert(clave);
        const QString esperado = QStringLiteral("%1 %2 %3")
                                     .arg(QLatin1String(c.tipo))
                                     .arg(c.longitud)
                                     .arg(c.requerida ? "NOT NULL" : "NULL");
        if (!reales.contains(clave))
            diferencias << clave + QStringLiteral(": missing");
        else if (reales.value(clave) != esperado)
            diferencias << clave + QStringLiteral(": ") + reales.value(clave) +
                               QStringLiteral(" instead of ") + esperado;
    }
    for (auto it = reales.cbegin(); it != reales.cend(); ++it) {
        if (!esperadas.contains(it.key()))
            diferencias << it.key() + QStringLiteral(": not expected");
    }
    QVERIFY2(diferencias.isEmpty(), qPrintable(diferencias.join(QLatin1Char('\n'))));
}

void TestEsquema::generadores()
{
    prueba::Carpeta carpeta;
    const QString ruta = carpeta.ruta(QStringLiteral("modulo.fdb"));
    prueba::CrearBaseModulo(ruta);
    auto base = prueba::Conectar(ruta);
    db::Statement st(*base);
    st.setSql(QStringLiteral("SELECT TRIM(RDB$GENERATOR_NAME) FROM RDB$GENERATORS "
                             "WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0"));
    st.execute();
    QSet<QString> reales;
    while (st.fetch())
        reales.insert(st.value(0).toString());
    for (const char* nombre : esquema::generadores)
        QVERIFY2(reales.contains(QLatin1String(nombre)), nombre);
    // Each key generator gives the new rows their ids from 1.
    st.setSql(QStringLiteral("SELECT GEN_ID(GENIDDOCUMENTOS, 1) FROM RDB$DATABASE"));
    st.execute();
    QVERIFY(st.fetch());
    QCOMPARE(st.value(0).toInt(), 1);
}

QTEST_GUILESS_MAIN(TestEsquema)
#include "tst_esquema.moc"
