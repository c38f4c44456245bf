/*
 * Builds the Firebird databases the benchmarks time against. CrearModulo creates a module
 * database, runs its schema script through isql-fb, fills document types, folder lines and
 * documents with server-side EXECUTE BLOCKs, sets the preferences row and the generators past the
 * inserted ids, then runs the program's own upgrade. CrearComercial copies one existing invoice
 * many times into a commercial database. Every connection and script uses SYSDBA with the password
 * from ISC_PASSWORD or a fixed default. SentenciaCarpeta and SentenciaLiteral give the program's
 * folder query and turn it into a literal statement a script can run.
 */
#include "SembradoArchivo.h"

#include <data/ModuloDatos.h>
#include <db/Database.h>
#include <db/Statement.h>
#include <db/StatementHelpers.h>
#include <startup/ModuloSesion.h>

#include <QProcess>
#include <QRegularExpression>
#include <stdexcept>

namespace bench {

namespace {

QString Clave()
{
    const QString clave = qEnvironmentVariable("ISC_PASSWORD");
    // An unset or empty ISC_PASSWORD gives the built-in default, so Abrir and EjecutarGuion always
    // use the same password.
    return clave.isEmpty() ? QStringLiteral("masterkey") : clave;
}

// One block does the whole fill on the engine's side: a client loop would
// measure round trips, not the data.
void EjecutarBloque(db::Database& base, const QString& bloque)
{
    db::Statement s(base);
    s.setParamCheck(false); // the block's variables are its own
    s.setSql(bloque);
    s.execute();
    base.transaction().commit();
}

QString BloqueTiposYLineas(int lineas, const QString& raiz)
{
    return QStringLiteral(
               "EXECUTE BLOCK AS\n"
               "  DECLARE I INTEGER = 0;\n"
               "  DECLARE C INTEGER;\n"
               "  DECLARE S INTEGER;\n"
               "BEGIN\n"
               "  WHILE (I < 10) DO BEGIN\n"
               "    I = I + 1;\n"
               "    INSERT INTO TIPOSDOCUMENTOS (IDTIPOSDOCUMENTOS, CODIGO, NOMBRE, "
               "RUTACARPETACOMPARTIDA)\n"
               "    VALUES (:I, LPAD(CAST(:I AS VARCHAR(4)), 4, '0'), 'TIPO ' || :I, '%2');\n"
               "  END\n"
               "  I = 0;\n"
               "  WHILE (I < %1) DO BEGIN\n"
               "    I = I + 1;\n"
               // Integer variables: dialect 1 would write 2015.000000000000 and
               // round a division.
               "    C = (:I - 1 - MOD(:I - 1, 10)) / 10;\n"
               "    S = 2015 + MOD(:I - 1, 10);\n"
               "    INSERT INTO LINEASTIPODOCUMENTOS (IDLINEASTIPODOCUMENTOS, ID_TIPOSDOCUMENTOS, "
               "CARPETACONTENEDORA, SUBCARPETA)\n"
               "    VALUES (:I, 1 + MOD(:I - 1, 10), 'CARPETA ' || :C, :S);\n"
               "  END\n"
               "END")
        .arg(lineas)
        .arg(QString(raiz).replace(QLatin1Char('\''), QStringLiteral("''")));
}

QString BloqueDocumentos(int documentos, int lineas)
{
    return QStringLiteral(
               "EXECUTE BLOCK AS\n"
               "  DECLARE I INTEGER = 0;\n"
               "  DECLARE L INTEGER;\n"
               "BEGIN\n"
               "  WHILE (I < %1) DO BEGIN\n"
               "    I = I + 1;\n"
               "    L = 1 + MOD(:I - 1, %2);\n"
               "    INSERT INTO DOCUMENTOS (IDDOCUMENTOS, ID_LINEATIPODOCUMENTO, NUMERO_REGISTRO,\n"
               "      VERSION_DOCUMENTO, NOMBRE_FICHERO, TITULO_FICHERO, TIPO_FICHERO, FECHAALTA,\n"
               "      USUARIOALTA, OBSERVACIONES, ID_DOCUMENTO_O3, ORIGEN_DOCUMENTO,\n"
               "      NUMERO_DOCUMENTO, FECHA_DOCUMENTO, CUENTA, NOMBRECUENTA, NIF, TELEFONO,\n"
               "      RUTAFICHERO_SERVIDOR, PALABRAS_CLAVE, ID_EMPRESAADMINISTRADOR, "
               "PROGRAMAORIGEN)\n"
               "    VALUES (:I, :L, :I, 1,\n"
               "      'Factura ' || :I || '.pdf',\n"
               "      DECODE(MOD(:I, 100), 0, 'Factura URGENTE de suministros nº ' || :I,\n"
               "        'Factura de suministros y servicios nº ' || :I),\n"
               "      DECODE(MOD(:I, 4), 0, 'W', 'P'),\n"
               "      CAST('2015-01-01 08:00:00' AS TIMESTAMP) + MOD(:I, 3650),\n"
               "      DECODE(MOD(:I, 5), 0, 'ANA', 1, 'LUIS', 2, 'MARTA', 3, 'PEDRO', "
               "'SYSDBA'),\n"
               "      DECODE(MOD(:I, 3), 0, NULL, 'Revisada por administración'),\n"
               "      :I, DECODE(MOD(:I, 6), 0, 'FC', 1, 'AV', 2, 'PR', 'FV'),\n"
               "      'A/' || :I, CAST('2015-01-01' AS TIMESTAMP) + MOD(:I, 3650),\n"
               "      LPAD(CAST(MOD(:I, 5000) AS VARCHAR(12)), 6, '0'),\n"
               "      DECODE(MOD(:I, 3), 0, 'Suministros Industriales del Norte, S.L.',\n"
               "        1, 'José Muñoz Pérez', 'Talleres Hermanos García, S.A.'),\n"
               "      'B' || LPAD(CAST(MOD(:I, 99999999) AS VARCHAR(8)), 8, '0'),\n"
               "      '983 ' || LPAD(CAST(MOD(:I, 999999) AS VARCHAR(6)), 6, '0'),\n"
               "      '/archivo/TIPO/CARPETA/' || :L || '/Factura ' || :I || '.pdf',\n"
               "      DECODE(MOD(:I, 2), 0, 'suministros;servicios', NULL),\n"
               "      1 + MOD(:L - 1, 3), DECODE(MOD(:L, 7), 0, 'C', 'O'));\n"
               "  END\n"
               "END")
        .arg(documentos)
        .arg(lineas);
}

// Every origin group of the commercial program of company 1 at line 1.
void Preferencias(db::Database& base)
{
    // Column names come from the catalogue, so every origin group the schema has is covered; the
    // text before the first underscore names the group.
    const QList<QVariantList> columnas =
        db::rows(base, QStringLiteral("SELECT TRIM(RDB$FIELD_NAME) FROM RDB$RELATION_FIELDS WHERE "
                                      "RDB$RELATION_NAME = 'PREFERENCIAS' AND RDB$FIELD_NAME LIKE "
                                      "'%_ID_LINEASTIPODOCUMENTOS%'"));
    QStringList asignaciones;
    for (const QVariantList& c : columnas) {
        const QString grupo = c[0].toString().section(QLatin1Char('_'), 0, 0);
        asignaciones << QStringLiteral("%1_ID_TIPOSDOCUMENTOS = 1").arg(grupo)
                     << QStringLiteral("%1_NOMBRE = 'TIPO 1'").arg(grupo)
                     << QStringLiteral("%1_CARPETACONTENEDORA = 'CARPETA 0'").arg(grupo)
                     << QStringLiteral("%1_SUBCARPETA = '2015'").arg(grupo)
                     << QStringLiteral("%1_ID_LINEASTIPODOCUMENTOS = 1").arg(grupo);
    }
    db::execute(base, QStringLiteral("INSERT INTO PREFERENCIAS (IDPREFERENCIAS, "
                                     "ID_EMPRESAADMINISTRADOR, PROGRAMA_ORIGEN) VALUES (1, 1, "
                                     "'O')"));
    db::execute(base, QStringLiteral("UPDATE PREFERENCIAS SET ") +
                          asignaciones.join(QStringLiteral(", ")) +
                          QStringLiteral(" WHERE IDPREFERENCIAS = 1"));
    base.transaction().commit();
}

} // namespace

void Abrir(db::Database& base, const QString& ruta)
{
    base.setDatabaseName(ruta);
    base.setUserName(QStringLiteral("SYSDBA"));
    base.setPassword(Clave());
    base.open();
}

void EjecutarGuion(const QString& guion, const QString& base)
{
    QProcess isql;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("ISC_USER"), QStringLiteral("SYSDBA"));
    env.insert(QStringLiteral("ISC_PASSWORD"), Clave());
    isql.setProcessEnvironment(env);
    // Credentials go through ISC_USER and ISC_PASSWORD in the child's environment; -bail stops the
    // script at its first error.
    isql.start(QStringLiteral("isql-fb"),
               {QStringLiteral("-q"), QStringLiteral("-bail"), QStringLiteral("-i"), guion, base});
    const bool fin = isql.waitForFinished(-1);
    const QByteArray errores = isql.readAllStandardError().trimmed();
    // Any text on standard error counts as failure even with exit code 0; the wait has no time
    // limit.
    if (!fin || isql.exitCode() != 0 || !errores.isEmpty())
        throw std::runtime_error(("isql-fb failed on " + guion + ": ").toStdString() +
                                 errores.toStdString());
}

void CrearModulo(const QString& ruta, int documentos, int lineas, const QString& raizArchivo,
                 const QString& guionModulo)
{
    db::Database::create(ruta, QStringLiteral("SYSDBA"), Clave());
    EjecutarGuion(guionModulo, ruta);
    db::Database base;
    Abrir(base, ruta);
    EjecutarBloque(base, BloqueTiposYLineas(lineas, raizArchivo));
    EjecutarBloque(base, BloqueDocumentos(documentos, lineas));
    Preferencias(base);
    // Each generator is set to the highest id inserted: ten types, lineas lines, documentos
    // documents, one preferences row, so the next generated id follows the seeded rows.
    for (const auto& [generador, valor] :
         {std::pair{"GENIDTIPOSDOCUMENTOS", 10}, std::pair{"GENIDLINEASTIPODOCUMENTOS", lineas},
          std::pair{"GENIDDOCUMENTOS", documentos}, std::pair{"GENIDPREFERENCIAS", 1}})
        base.executeImmediate(
            QStringLiteral("SET GENERATOR %1 TO %2").arg(QLatin1String(generador)).arg(valor));
    base.transaction().commit();
    // The program's own upgrade, so that no timed start runs it.
    TDatosSesion sesion;
    // A second connection to the same file; everything seeded was committed above, so the upgrade
    // sees it.
    Abrir(sesion.BaseDatos, ruta);
    TDatos datos(sesion);
    sesion.ActualizarBaseDatos();
}

void CrearComercial(const QString& ruta, const QString& guionComercial, int facturas)
{
    db::Database::create(ruta, QStringLiteral("SYSDBA"), Clave());
    EjecutarGuion(guionComercial, ruta);
    db::Database base;
    Abrir(base, ruta);
    EjecutarBloque(
        base,
        QStringLiteral("EXECUTE BLOCK AS\n"
                       "  DECLARE I INTEGER = 0;\n"
                       "BEGIN\n"
                       "  WHILE (I < %1) DO BEGIN\n"
                       "    INSERT INTO FACTURASVENTA (IDFACTURASVENTA, EMPRESA, SERIEFACTURA,\n"
                       "      NUMERO, FECHAALTAFACTURA, CLIENTE, NOMBRECLIENTE,\n"
                       "      RAZONSOCIALCLIENTE, NIFCLIENTE, NOTASFACTURA, BASEIMPONIBLE,\n"
                       "      TOTALFACTURA, LEGAJARIOSN)\n"
                       "    SELECT %2 + :I, EMPRESA, SERIEFACTURA, 100000 + :I,\n"
                       "      FECHAALTAFACTURA, CLIENTE, NOMBRECLIENTE, RAZONSOCIALCLIENTE,\n"
                       "      NIFCLIENTE, NOTASFACTURA, BASEIMPONIBLE, TOTALFACTURA, 0\n"
                       "    FROM FACTURASVENTA WHERE IDFACTURASVENTA = 101;\n"
                       "    I = I + 1;\n"
                       "  END\n"
                       "END")
            .arg(facturas)
            .arg(kPrimeraFactura));
}

QStringList SentenciaCarpeta()
{
    // A fresh session and data module, with no database opened here, only to read the SQL text
    // qDocumentos carries.
    TDatosSesion sesion;
    TDatos datos(sesion);
    return datos.qDocumentos->selectSql();
}

QString SentenciaLiteral(const QStringList& lineas,
                         const QList<std::pair<QString, QString>>& valores, int primeras)
{
    // Each :name is replaced by its value as raw text, so a string value must bring its own
    // quotes; \b keeps :ID from matching inside :IDX.
    QString sql = lineas.join(QLatin1Char('\n'));
    for (const auto& [nombre, valor] : valores)
        sql.replace(QRegularExpression(QStringLiteral(":%1\\b").arg(nombre)), valor);
    // Without multiline mode ^ matches only the start of the text, so only a leading SELECT
    // becomes, for primeras = 100, "SELECT FIRST 100".
    if (primeras > 0)
        sql.replace(QRegularExpression(QStringLiteral("^\\s*SELECT\\b")),
                    QStringLiteral("SELECT FIRST %1").arg(primeras));
    sql = sql.trimmed();
    // A trailing semicolon is added only when missing, so the result can go straight into an isql
    // script.
    if (!sql.endsWith(QLatin1Char(';')))
        sql += QLatin1Char(';');
    return sql;
}

} // namespace bench
