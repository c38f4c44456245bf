// The datasets of the central data module: statements, parameters, fields and
// the events bound to them. Statements are kept line by line: the lists'
// WHERE and ORDER BY lines are rewritten in place by the filter and sort
// routines, and saved filters are stored against the datasets' names.

#include "ModuloDatos.h"

#include "ReglasArchivo.h"
#include "startup/SenalesTerminacion.h"
#include "startup/ValoresSesion.h"

namespace {

// Every column of DOCUMENTOS, in table order.
const QStringList kColumnasDocumentos{"IDDOCUMENTOS",
                                      "ID_LINEATIPODOCUMENTO",
                                      "NUMERO_REGISTRO",
                                      "VERSION_DOCUMENTO",
                                      "NOMBRE_FICHERO",
                                      "TITULO_FICHERO",
                                      "TIPO_FICHERO",
                                      "FECHAALTA",
                                      "FECHAMODIFICACION",
                                      "USUARIOALTA",
                                      "USUARIOMODIFICACION",
                                      "OBSERVACIONES",
                                      "ID_DOCUMENTO_O3",
                                      "ORIGEN_DOCUMENTO",
                                      "NUMERO_DOCUMENTO",
                                      "FECHA_DOCUMENTO",
                                      "CUENTA",
                                      "NOMBRECUENTA",
                                      "NIF",
                                      "TELEFONO",
                                      "FAX",
                                      "RUTAFICHERO_ORIGINAL",
                                      "RUTAFICHERO_SERVIDOR",
                                      "PALABRAS_CLAVE",
                                      "ID_EMPRESAADMINISTRADOR",
                                      "PROGRAMAORIGEN",
                                      "ID_EMPRESA",
                                      "PLATAFORMAWEB_VISIBLESN",
                                      "NUMEROASIENTO",
                                      "FAROL_VISIBLESN"};

// The folder line's columns read alongside each document. CLAVE_LECTURA and CLAVE_ESCRITURA are
// among them, which is why the lists that read them pass true to enlazarCamposDocumento and have
// those two fields masked.
const QStringList kColumnasLinea{"CARPETACONTENEDORA", "SUBCARPETA", "CLAVE_LECTURA",
                                 "CLAVE_ESCRITURA"};

// Every column of HISTORICODOCUMENTOS. The first entry is the key: the single-key
// sentenciasPorClave, the generator and the history's ORDER BY all use it.
const QStringList kColumnasHistorico{
    "IDHISTORICODOCUMENTOS", "ID_DOCUMENTO",         "FECHAMOVIMIENTO",  "USUARIO",
    "TIPOOPERACION",         "RUTADOCUMENTOVERSION", "VERSIONDOCUMENTO", "FECHACREACION",
    "FECHAMODIFICACION",     "FECHAULTIMOACCESO"};

// Every column of FILTROSBUSQUEDAS. The first entry, IDFILTROSBUSQUEDAS, is the key passed to
// sentenciasPorClave and to the generator.
const QStringList kColumnasFiltros{"IDFILTROSBUSQUEDAS",     "NOMBREFILTRO",     "NOMBREQUERY",
                                   "CAMPOSSELECCIONADOS",    "CLAUSULAWHERE",    "CAMPOSORDENACION",
                                   "COLUMNASGRIDVISUALIZAR", "PRIVADO",          "FILTRODEFECTO",
                                   "OBSERVACIONES",          "USUARIOALTA",      "FECHAALTA",
                                   "USUARIOMODIFICACION",    "FECHAMODIFICACION"};

// The cancel question that preguntarAlConfirmar sets on every filter and template table, so all of
// them ask it in the same words.
const QString kAvisoRollback = QStringLiteral("¿Confirma la cancelación?");

// Prefixes each column with the table and a dot, keeping the order: ("D", {"CUENTA", "NIF"}) gives
// "D.CUENTA", "D.NIF". An empty list gives an empty list.
QStringList calificadas(const QString& tabla, const QStringList& columnas)
{
    QStringList lista;
    for (const QString& c : columnas)
        lista << tabla + QLatin1Char('.') + c;
    return lista;
}

// "SELECT a," / "  b," / ... / "  z": one column a line.
QStringList lineasSeleccion(const QString& inicio, const QStringList& columnas)
{
    QStringList lineas;
    for (qsizetype i = 0; i < columnas.size(); ++i) {
        QString linea = (i == 0 ? inicio + QLatin1Char(' ') : QStringLiteral("  ")) + columnas[i];
        // Only the last column goes without a comma, so the FROM line appended after it by each
        // caller follows valid SQL. With {a, b, c} and "SELECT" the lines are "SELECT a,", "  b,"
        // and "  c". With no columns there are no lines at all, not even the SELECT.
        if (i + 1 < columnas.size())
            linea += QLatin1Char(',');
        lineas << linea;
    }
    return lineas;
}

// Each key c becomes "(c = :<prefijo>c)", since %1 is the column and %2 the prefix. For
// {ID_DOCUMENTO, ID_DOCUMENTOASOCIADO} with "OLD_" this gives "WHERE (ID_DOCUMENTO =
// :OLD_ID_DOCUMENTO) AND (ID_DOCUMENTOASOCIADO = :OLD_ID_DOCUMENTOASOCIADO)". With an empty prefix
// the parameter is the column's own name, which is what the refresh statement uses.
QString condicionClaves(const QStringList& claves, const QString& prefijo)
{
    QStringList partes;
    for (const QString& c : claves)
        partes << QStringLiteral("(%1 = :%2%1)").arg(c, prefijo);
    return QStringLiteral("WHERE ") + partes.join(QStringLiteral(" AND "));
}

// The row still carries the stamp it was read with. The engine keeps a tenth
// of a millisecond and the program reads milliseconds: a stamp written by
// another program matches the millisecond it was read as.
QString condicionSello(const QString& sello)
{
    // The condition starts with AND, so it only works after the WHERE line of condicionClaves.
    // Worked case: the row is read as 10:00:00.123 and the engine holds 10:00:00.1234. That falls
    // in [.123, .124) and matches. A later save stamped 10:05 falls outside and matches nothing.
    // When both values are NULL, the first branch matches.
    return QStringLiteral("AND ((%1 IS NULL AND CAST(:OLD_%1 AS TIMESTAMP) IS NULL) OR "
                          "(%1 >= CAST(:OLD_%1 AS TIMESTAMP) AND "
                          "%1 < DATEADD(1 MILLISECOND TO CAST(:OLD_%1 AS TIMESTAMP))))")
        .arg(sello);
}

// Insert, modify and delete of every column of `tabla` by its key, and a
// refresh that reads the row again with `seleccion` (columns and FROM lines).
// With a `sello`, the column every edit stamps, the modify and the delete
// also ask for the stamp the row was read with, so that neither overwrites
// another user's save.
void sentenciasPorClave(TkvIBDataSet& ds, const QString& tabla, const QStringList& columnas,
                        const QStringList& claves, QStringList seleccion, const QString& sello = {})
{
    QStringList valores;
    // The UPDATE sets every column, the key included. The WHERE below then finds the row by the
    // OLD_ values, so a row whose key is changed is still located by the key it was read with.
    QStringList modificar{QStringLiteral("UPDATE %1 SET").arg(tabla)};
    // Values and SET lines are built in one pass, so both follow the order of the column list. For
    // {A, B} the result is "INSERT INTO T (A, B)" / "VALUES (:A, :B)" and "UPDATE T SET" / "  A =
    // :A," / "  B = :B".
    for (qsizetype i = 0; i < columnas.size(); ++i) {
        valores << QLatin1Char(':') + columnas[i];
        modificar << QStringLiteral("  %1 = :%1").arg(columnas[i]) +
                         (i + 1 < columnas.size() ? QStringLiteral(",") : QString());
    }
    ds.setInsertSql({QStringLiteral("INSERT INTO %1 (").arg(tabla) + columnas.join(", ") + ')',
                     QStringLiteral("VALUES (") + valores.join(", ") + ')'});
    // The modify and the delete share these same WHERE lines. Each one therefore asks for the same
    // key, and for the stamp when a sello is given.
    QStringList donde{condicionClaves(claves, QStringLiteral("OLD_"))};
    if (!sello.isEmpty())
        donde << condicionSello(sello);
    modificar << donde;
    ds.setModifySql(modificar);
    ds.setDeleteSql(QStringList{QStringLiteral("DELETE FROM %1").arg(tabla)} + donde);
    // seleccion is taken by value, so appending the key condition leaves the caller's list
    // unchanged. The refresh binds the unprefixed key, the row's current value, where the modify
    // and delete bind OLD_ values.
    seleccion << condicionClaves(claves, QString());
    ds.setRefreshSql(seleccion);
}

// For a table with a single key whose refresh reads exactly the columns it writes, straight from
// that table, with no stamp check.
void sentenciasPorClave(TkvIBDataSet& ds, const QString& tabla, const QStringList& columnas,
                        const QString& clave)
{
    QStringList seleccion = lineasSeleccion(QStringLiteral("SELECT"), columnas);
    seleccion << QStringLiteral("FROM ") + tabla;
    sentenciasPorClave(ds, tabla, columnas, {clave}, seleccion);
}

// The filter and template tables ask before they commit a post and keep a
// delete for the connection's next commit.
void preguntarAlConfirmar(TkvIBDataSet& ds, const QString& pregunta)
{
    ds.AvisoCommit = true;
    ds.TextoAvisoCommit = pregunta;
    ds.TextoAvisoRollback = kAvisoRollback;
    ds.CommitOnDelete = false;
    ds.CommitOnScroll = false;
}

// A RIGHT OUTER JOIN from documents to lines, so every line appears. A line with no document
// yields one row whose DOCUMENTOS columns are NULL.
const QString kFromDocumentosLineas = QStringLiteral(
    "FROM DOCUMENTOS DOCUMENTOS RIGHT OUTER JOIN LINEASTIPODOCUMENTOS LINEASTIPODOCUMENTOS ON "
    "(DOCUMENTOS.ID_LINEATIPODOCUMENTO = LINEASTIPODOCUMENTOS.IDLINEASTIPODOCUMENTOS)");
// Follows either FROM clause. Being an inner join, it drops any row whose line has no matching
// type.
const QString kJoinTipos = QStringLiteral(
    "INNER JOIN TIPOSDOCUMENTOS TIPOSDOCUMENTOS ON (LINEASTIPODOCUMENTOS.ID_TIPOSDOCUMENTOS = "
    "TIPOSDOCUMENTOS.IDTIPOSDOCUMENTOS)");
// This line begins with AND, so it must come after a WHERE line. Here :ParOrigen is bound to
// PROGRAMAORIGEN, not to ORIGEN_DOCUMENTO.
const QString kEmpresaYPrograma =
    QStringLiteral("AND (DOCUMENTOS.ID_EMPRESAADMINISTRADOR = :ParIdEmpresaAdministrador) AND "
                   "(DOCUMENTOS.PROGRAMAORIGEN = :ParOrigen)");
// The statement's closing semicolon is part of this line, so nothing may be appended after it.
const QString kOrdenDocumentos =
    QStringLiteral("ORDER BY DOCUMENTOS.TIPO_FICHERO, DOCUMENTOS.NOMBRE_FICHERO;");

// The aliases give the type's code and name the same field names that qTipos and qMantHistorico
// produce from T.CODIGO and T.NOMBRE.
const QStringList kColumnasTipoDocumento{"TIPOSDOCUMENTOS.CODIGO AS CODIGOTIPODOCUMENTO",
                                         "TIPOSDOCUMENTOS.NOMBRE AS NOMBRETIPODOCUMENTO"};

// The folder list starts from the documents: the engine can then walk
// IDX_DOCUMENTOS_LINEA_ORDEN in the list's order and hand the first rows at
// once. Started from the lines, as the search statements are, the documents
// are the inner stream of the join and the whole line is sorted before the
// first row comes. The line and its type are joined as one, and the WHERE
// asks for the line's key on both sides: a document whose line or type is
// gone still does not show. The last key puts documents of the same type and
// name in filing order, where the sort left them as the engine read them.
const QString kFromDocumentosDeLinea = QStringLiteral(
    "FROM DOCUMENTOS DOCUMENTOS LEFT OUTER JOIN (LINEASTIPODOCUMENTOS LINEASTIPODOCUMENTOS "
    "INNER JOIN TIPOSDOCUMENTOS TIPOSDOCUMENTOS ON (LINEASTIPODOCUMENTOS.ID_TIPOSDOCUMENTOS = "
    "TIPOSDOCUMENTOS.IDTIPOSDOCUMENTOS)) ON (DOCUMENTOS.ID_LINEATIPODOCUMENTO = "
    "LINEASTIPODOCUMENTOS.IDLINEASTIPODOCUMENTOS)");
// Both conditions use the one parameter :ParIdLinea, so a single value binds both.
const QString kWhereLinea =
    QStringLiteral("WHERE (LINEASTIPODOCUMENTOS.IDLINEASTIPODOCUMENTOS = :ParIdLinea) AND "
                   "(DOCUMENTOS.ID_LINEATIPODOCUMENTO = :ParIdLinea)");
const QString kOrdenCarpeta = QStringLiteral(
    "ORDER BY DOCUMENTOS.TIPO_FICHERO, DOCUMENTOS.NOMBRE_FICHERO, DOCUMENTOS.IDDOCUMENTOS;");

// The columns of DOCUMENTOS a document list reads, then the document's
// association counts, read with the row: a statement per fetched row would
// cost a round trip each over a server, and both columns are indexed. The
// counts come before any column of the joined tables.
QStringList columnasDeDocumento(const QStringList& columnas)
{
    // Produces the qualified document columns, followed by the two counts. For {"CUENTA"} the
    // result is "DOCUMENTOS.CUENTA", then the outgoing count, then the incoming one. Outgoing
    // counts pairs where this document is ID_DOCUMENTO; incoming counts pairs where it is
    // ID_DOCUMENTOASOCIADO. The SALIENTES and ENTRANTES aliases keep each subquery's table apart
    // from the outer DOCUMENTOS.
    QStringList lista = calificadas(QStringLiteral("DOCUMENTOS"), columnas);
    lista << QStringLiteral("(SELECT COUNT(*) FROM DOCUMENTOSASOCIADOS SALIENTES WHERE "
                            "SALIENTES.ID_DOCUMENTO = DOCUMENTOS.IDDOCUMENTOS) AS ") +
                 QLatin1String(TDatos::kAsociadosSalientes)
          << QStringLiteral("(SELECT COUNT(*) FROM DOCUMENTOSASOCIADOS ENTRANTES WHERE "
                            "ENTRANTES.ID_DOCUMENTOASOCIADO = DOCUMENTOS.IDDOCUMENTOS) AS ") +
                 QLatin1String(TDatos::kAsociadosEntrantes);
    return lista;
}

// The full list columns in this order: document columns, counts, type code and name, shared
// folder, the line's folder, subfolder and keys, and last the line's key. The line's key comes
// from the line table, so it is still filled on a line row that has no document under the RIGHT
// OUTER JOIN of SeleccionDocumentos.
QStringList columnasListaDocumentos()
{
    QStringList columnas = columnasDeDocumento(kColumnasDocumentos);
    columnas << kColumnasTipoDocumento << QStringLiteral("TIPOSDOCUMENTOS.RUTACARPETACOMPARTIDA")
             << calificadas(QStringLiteral("LINEASTIPODOCUMENTOS"), kColumnasLinea)
             << QStringLiteral("LINEASTIPODOCUMENTOS.IDLINEASTIPODOCUMENTOS");
    return lineasSeleccion(QStringLiteral("SELECT"), columnas);
}

} // namespace

// Only the SELECT and FROM lines, with no WHERE or ORDER BY. A new list is built on each call, so
// the caller may append to it.
QStringList TDatos::SeleccionDocumentosDeLinea()
{
    QStringList lineas = columnasListaDocumentos();
    lineas << kFromDocumentosDeLinea;
    return lineas;
}

// The same WHERE line that SentenciaCarpeta places right after the FROM. Handing it out alone lets
// a statement be rebuilt around the folder condition.
QString TDatos::CondicionLinea()
{
    return kWhereLinea;
}

// Each clause is a separate entry. The result reads "WHERE (line) AND (document's line)", then
// "AND (administrator) AND (program)", then the ORDER BY. This puts the WHERE, its continuation
// and the ORDER BY on lines of their own.
QStringList TDatos::SentenciaCarpeta()
{
    QStringList lineas = SeleccionDocumentosDeLinea();
    lineas << kWhereLinea << kEmpresaYPrograma << kOrdenCarpeta;
    return lineas;
}

// Starts from the lines through the RIGHT OUTER JOIN and then requires a type. Every line that has
// a type shows at least once, with NULL document columns when it holds no document.
QStringList TDatos::SeleccionDocumentos()
{
    QStringList lineas = columnasListaDocumentos();
    lineas << kFromDocumentosLineas << kJoinTipos;
    return lineas;
}

// The display fields of a document list, and the key mask where it reads the
// folder line's keys.
void TDatos::enlazarCamposDocumento(TkvIBQuery& lista, bool conClaves)
{
    // Only qDocumentos and qDatosDeCuenta pass true. qListaDocumentos reads no CLAVE_ columns, so
    // it has nothing to mask.
    if (conClaves)
        enmascararClaves(lista,
                         {QStringLiteral("CLAVE_LECTURA"), QStringLiteral("CLAVE_ESCRITURA")});
    // The counts the display fields are made of; no grid shows them.
    for (const char* cuenta : {kAsociadosSalientes, kAsociadosEntrantes})
        lista.addField(QLatin1String(cuenta), db::FieldType::Integer).setVisible(false);
    // The three calculated fields share one handler across all three lists. The handler receives
    // whichever list is being calculated, so it reads that list's own counts.
    lista.addCalculatedField(QStringLiteral("IconoTipo"), db::FieldType::Integer);
    lista.addCalculatedField(QStringLiteral("IconoAsociados"), db::FieldType::Integer);
    // A string field four characters wide.
    lista.addCalculatedField(QStringLiteral("TOTALDOCASOCIADOS"), db::FieldType::String, 4);
    lista.onCalcFields = [this](db::DataSet& ds) { qDocumentosCalcFields(ds); };
}

void TDatos::CrearDocumentos(db::Database& base)
{
    tDocumentos = nuevoDataSet(QStringLiteral("tDocumentos"), base);
    // The edited table reads only the DOCUMENTOS columns plus the type's code and name. It has no
    // counts and no line columns, so every field it writes is one of kColumnasDocumentos.
    QStringList columnas = calificadas(QStringLiteral("DOCUMENTOS"), kColumnasDocumentos);
    columnas << kColumnasTipoDocumento;
    QStringList desde = lineasSeleccion(QStringLiteral("SELECT"), columnas);
    // An inner join here, unlike the lists: a document with no line or no type is not read into
    // the edit table.
    desde << QStringLiteral("FROM DOCUMENTOS DOCUMENTOS INNER JOIN LINEASTIPODOCUMENTOS "
                            "LINEASTIPODOCUMENTOS ON (DOCUMENTOS.ID_LINEATIPODOCUMENTO = "
                            "LINEASTIPODOCUMENTOS.IDLINEASTIPODOCUMENTOS)")
          << kJoinTipos;
    // desde is copied before the WHERE is added, so the refresh below can append its own key
    // condition to the bare SELECT and FROM lines.
    QStringList seleccion = desde;
    // Reads one document by its key, and only if it belongs to the bound administrator company and
    // program.
    seleccion << QStringLiteral("WHERE (DOCUMENTOS.IDDOCUMENTOS = :ParIdDocumento)")
              << kEmpresaYPrograma << kOrdenDocumentos;
    tDocumentos->setSelectSql(seleccion);
    // The refresh reads the type's code and name too.
    sentenciasPorClave(*tDocumentos, QStringLiteral("DOCUMENTOS"), kColumnasDocumentos,
                       {QStringLiteral("IDDOCUMENTOS")}, desde,
                       QStringLiteral("FECHAMODIFICACION"));
    // GENIDDOCUMENTOS is named as the source of IDDOCUMENTOS, the same column the statements use
    // as key.
    tDocumentos->setGenerator(QStringLiteral("GENIDDOCUMENTOS"), QStringLiteral("IDDOCUMENTOS"));
    tDocumentos->onNewRecord = [this](db::DataSet& ds) { tDocumentosNewRecord(ds); };
    tDocumentos->afterEdit = [this](db::DataSet& ds) { tDocumentosAfterEdit(ds); };
    tDocumentos->beforePost = [this](db::DataSet& ds) { tDocumentosBeforePost(ds); };
    tDocumentos->afterPost = [this](db::DataSet& ds) { tDocumentosAfterPost(ds); };
    // The dataset argument is ignored; DeshacerAltaTrasError takes no parameter.
    tDocumentos->onPostError = [this](db::DataSet&) { DeshacerAltaTrasError(); };
    tDocumentos->afterDelete = [this](db::DataSet& ds) { tDocumentosAfterDelete(ds); };
    // A message about a field names it as the entry sheet labels it.
    tDocumentos->afterOpen = [](db::DataSet& ds) {
        for (const TEtiquetaDocumento& e : EtiquetasDocumento()) {
            if (db::Field* campo = ds.findField(QLatin1String(e.columna)))
                campo->setDisplayLabel(QString::fromUtf8(e.etiqueta));
        }
    };
    dsDocumentos = nuevoOrigen(QStringLiteral("dsDocumentos"), tDocumentos, false);
}

void TDatos::CrearListasDocumentos(db::Database& base)
{
    qDocumentos = nuevaConsulta(QStringLiteral("qDocumentos"), base);
    // The statement comes from SentenciaCarpeta, so its lines are laid out as that method lists
    // them.
    qDocumentos->setSql(SentenciaCarpeta());
    // The parameter already holds a value, 0, before the first line is chosen.
    qDocumentos->setParam(QStringLiteral("ParIdLinea"), 0);
    enlazarCamposDocumento(*qDocumentos, true);
    dsDocumentosQuery = nuevoOrigen(QStringLiteral("dsDocumentosQuery"), qDocumentos, false);

    qListaDocumentos = nuevaConsulta(QStringLiteral("qListaDocumentos"), base);
    // Lists every document of the same administrator company and program except the one bound to
    // :ParIdDocumento, with its counts. It has no join, so there are no line or type columns and
    // no keys to mask.
    QStringList asociables = lineasSeleccion(
        QStringLiteral("SELECT"),
        columnasDeDocumento(
            {"TITULO_FICHERO", "NOMBRE_FICHERO", "VERSION_DOCUMENTO", "TIPO_FICHERO", "USUARIOALTA",
             "FECHAALTA", "RUTAFICHERO_ORIGINAL", "RUTAFICHERO_SERVIDOR", "CUENTA", "NOMBRECUENTA",
             "ID_LINEATIPODOCUMENTO", "NUMERO_REGISTRO", "NUMERO_DOCUMENTO", "FECHA_DOCUMENTO",
             "NIF", "TELEFONO", "FAX", "ORIGEN_DOCUMENTO", "IDDOCUMENTOS"}));
    asociables << QStringLiteral("FROM DOCUMENTOS DOCUMENTOS")
               << QStringLiteral("WHERE (DOCUMENTOS.IDDOCUMENTOS <> :ParIdDocumento)")
               << kEmpresaYPrograma
               << QStringLiteral("ORDER BY DOCUMENTOS.CUENTA, DOCUMENTOS.ORIGEN_DOCUMENTO, "
                                 "DOCUMENTOS.FECHA_DOCUMENTO;");
    qListaDocumentos->setSql(asociables);
    enlazarCamposDocumento(*qListaDocumentos, false);
    dsListaDocumentos = nuevoOrigen(QStringLiteral("dsListaDocumentos"), qListaDocumentos, false);

    qDatosDeCuenta = nuevaConsulta(QStringLiteral("qDatosDeCuenta"), base);
    // Starts from every document column and removes three. removeOne drops the first match, and
    // each of those three names appears once.
    QStringList columnas = kColumnasDocumentos;
    for (const char* fuera : {"ID_EMPRESA", "PLATAFORMAWEB_VISIBLESN", "FAROL_VISIBLESN"})
        columnas.removeOne(QLatin1String(fuera));
    QStringList deCuenta = columnasDeDocumento(columnas);
    // Like columnasListaDocumentos but without the line's key column.
    deCuenta << kColumnasTipoDocumento << QStringLiteral("TIPOSDOCUMENTOS.RUTACARPETACOMPARTIDA")
             << calificadas(QStringLiteral("LINEASTIPODOCUMENTOS"), kColumnasLinea);
    QStringList cuenta = lineasSeleccion(QStringLiteral("SELECT"), deCuenta);
    // :ParOrigen is taken here by ORIGEN_DOCUMENTO, so the company and program line is written out
    // with its own parameter names instead of kEmpresaYPrograma. Within each origin the newest
    // document date comes first. The WHERE on DOCUMENTOS.CUENTA rejects the NULL document rows
    // that the RIGHT OUTER JOIN would add for empty lines.
    cuenta << kFromDocumentosLineas << kJoinTipos
           << QStringLiteral("WHERE (DOCUMENTOS.CUENTA = :ParCuenta) AND "
                             "(DOCUMENTOS.ORIGEN_DOCUMENTO = :ParOrigen)")
           << QStringLiteral("AND (DOCUMENTOS.ID_EMPRESAADMINISTRADOR = :ParIdAdministrador) AND "
                             "(DOCUMENTOS.PROGRAMAORIGEN = :ParProgramaOrigen)")
           << QStringLiteral(
                  "ORDER BY DOCUMENTOS.ORIGEN_DOCUMENTO, DOCUMENTOS.FECHA_DOCUMENTO DESC;");
    qDatosDeCuenta->setSql(cuenta);
    enlazarCamposDocumento(*qDatosDeCuenta, true);
    dsDatosDeCuenta = nuevoOrigen(QStringLiteral("dsDatosDeCuenta"), qDatosDeCuenta, false);
}

void TDatos::CrearTiposDocumentos(db::Database& base)
{
    tTiposDocumentos = nuevoDataSet(QStringLiteral("tTiposDocumentos"), base);
    tTiposDocumentos->setSelectSql(
        {QStringLiteral("SELECT IDTIPOSDOCUMENTOS, CODIGO, NOMBRE, RUTACARPETACOMPARTIDA, "
                        "OBSERVACIONES"),
         QStringLiteral("FROM TIPOSDOCUMENTOS"), QStringLiteral("ORDER BY CODIGO")});
    tTiposDocumentos->setInsertSql(
        {QStringLiteral("INSERT INTO TIPOSDOCUMENTOS (IDTIPOSDOCUMENTOS, CODIGO, NOMBRE, "
                        "RUTACARPETACOMPARTIDA, OBSERVACIONES)"),
         QStringLiteral("VALUES (:IDTIPOSDOCUMENTOS, :CODIGO, :NOMBRE, :RUTACARPETACOMPARTIDA, "
                        ":OBSERVACIONES)")});
    // The modify also rewrites the key, locating the row by the OLD_ key. No stamp is checked, so
    // the last save wins.
    tTiposDocumentos->setModifySql(
        {QStringLiteral("UPDATE TIPOSDOCUMENTOS SET IDTIPOSDOCUMENTOS = :IDTIPOSDOCUMENTOS, "
                        "CODIGO = :CODIGO, NOMBRE = :NOMBRE,"),
         QStringLiteral("  RUTACARPETACOMPARTIDA = :RUTACARPETACOMPARTIDA, OBSERVACIONES = "
                        ":OBSERVACIONES"),
         QStringLiteral("WHERE IDTIPOSDOCUMENTOS = :OLD_IDTIPOSDOCUMENTOS")});
    tTiposDocumentos->setDeleteSql(
        {QStringLiteral("DELETE FROM TIPOSDOCUMENTOS WHERE IDTIPOSDOCUMENTOS = "
                        ":OLD_IDTIPOSDOCUMENTOS")});
    // The refresh binds the current key, unlike the modify and delete, which bind the old one.
    tTiposDocumentos->setRefreshSql(
        {QStringLiteral("SELECT IDTIPOSDOCUMENTOS, CODIGO, NOMBRE, RUTACARPETACOMPARTIDA, "
                        "OBSERVACIONES FROM TIPOSDOCUMENTOS"),
         QStringLiteral("WHERE IDTIPOSDOCUMENTOS = :IDTIPOSDOCUMENTOS")});
    tTiposDocumentos->setGenerator(QStringLiteral("GENIDTIPOSDOCUMENTOS"),
                                   QStringLiteral("IDTIPOSDOCUMENTOS"));
    // A calculated string of up to 300 characters, filled by tTiposDocumentosCalcFields.
    tTiposDocumentos->addCalculatedField(QStringLiteral("RutaConCarpeta"), db::FieldType::String,
                                         300);
    tTiposDocumentos->onNewRecord = [this](db::DataSet& ds) { tTiposDocumentosNewRecord(ds); };
    tTiposDocumentos->onCalcFields = [this](db::DataSet& ds) { tTiposDocumentosCalcFields(ds); };
    dsTiposDocumentos = nuevoOrigen(QStringLiteral("dsTiposDocumentos"), tTiposDocumentos, false);

    qTiposDocumentos = nuevaConsulta(QStringLiteral("qTiposDocumentos"), base);
    // The same columns and order as tTiposDocumentos, leaving out the one type whose key is -100,
    // which the table still lists.
    qTiposDocumentos->setSql(QStringList{
        QStringLiteral("SELECT IDTIPOSDOCUMENTOS, CODIGO, NOMBRE, RUTACARPETACOMPARTIDA, "
                       "OBSERVACIONES"),
        QStringLiteral("FROM TIPOSDOCUMENTOS"), QStringLiteral("WHERE (IDTIPOSDOCUMENTOS <> -100)"),
        QStringLiteral("ORDER BY CODIGO")});
    dsTiposDocumentosQuery =
        nuevoOrigen(QStringLiteral("dsTiposDocumentosQuery"), qTiposDocumentos, false);
}

void TDatos::CrearLineasTipoDocumentos(db::Database& base)
{
    tLineasTipoDocumentos = nuevoDataSet(QStringLiteral("tLineasTipoDocumentos"), base);
    // One column string shared by the select, the insert and the refresh. The VALUES line of the
    // insert must keep this same order.
    const QString columnas = QStringLiteral(
        "IDLINEASTIPODOCUMENTOS, ID_TIPOSDOCUMENTOS, CLAVE_ESCRITURA, CLAVE_LECTURA, "
        "CARPETACONTENEDORA, SUBCARPETA");
    // Reads the lines of one type. There is no ORDER BY, so the row order is whatever the engine
    // returns.
    tLineasTipoDocumentos->setSelectSql({QStringLiteral("SELECT ") + columnas,
                                         QStringLiteral("FROM LINEASTIPODOCUMENTOS"),
                                         QStringLiteral("WHERE ID_TIPOSDOCUMENTOS = "
                                                        ":ParIdTipoDocumento")});
    tLineasTipoDocumentos->setInsertSql(
        {QStringLiteral("INSERT INTO LINEASTIPODOCUMENTOS (") + columnas + QLatin1Char(')'),
         QStringLiteral("VALUES (:IDLINEASTIPODOCUMENTOS, :ID_TIPOSDOCUMENTOS, :CLAVE_ESCRITURA, "
                        ":CLAVE_LECTURA, :CARPETACONTENEDORA, :SUBCARPETA)")});
    tLineasTipoDocumentos->setModifySql(
        {QStringLiteral("UPDATE LINEASTIPODOCUMENTOS SET IDLINEASTIPODOCUMENTOS = "
                        ":IDLINEASTIPODOCUMENTOS, ID_TIPOSDOCUMENTOS = :ID_TIPOSDOCUMENTOS,"),
         QStringLiteral("  CLAVE_ESCRITURA = :CLAVE_ESCRITURA, CLAVE_LECTURA = :CLAVE_LECTURA, "
                        "CARPETACONTENEDORA = :CARPETACONTENEDORA, SUBCARPETA = :SUBCARPETA"),
         QStringLiteral("WHERE IDLINEASTIPODOCUMENTOS = :OLD_IDLINEASTIPODOCUMENTOS")});
    tLineasTipoDocumentos->setDeleteSql(
        {QStringLiteral("DELETE FROM LINEASTIPODOCUMENTOS WHERE IDLINEASTIPODOCUMENTOS = "
                        ":OLD_IDLINEASTIPODOCUMENTOS")});
    tLineasTipoDocumentos->setRefreshSql(
        {QStringLiteral("SELECT ") + columnas + QStringLiteral(" FROM LINEASTIPODOCUMENTOS"),
         QStringLiteral("WHERE IDLINEASTIPODOCUMENTOS = :IDLINEASTIPODOCUMENTOS")});
    tLineasTipoDocumentos->setGenerator(QStringLiteral("GENIDLINEASTIPODOCUMENTOS"),
                                        QStringLiteral("IDLINEASTIPODOCUMENTOS"));
    // The same two key columns that the document lists mask when they read a line.
    enmascararClaves(*tLineasTipoDocumentos,
                     {QStringLiteral("CLAVE_ESCRITURA"), QStringLiteral("CLAVE_LECTURA")});
    tLineasTipoDocumentos->onNewRecord = [this](db::DataSet& ds) {
        tLineasTipoDocumentosNewRecord(ds);
    };
    dsLineasTipoDocumentos =
        nuevoOrigen(QStringLiteral("dsLineasTipoDocumentos"), tLineasTipoDocumentos, false);

    qTipos = nuevaConsulta(QStringLiteral("qTipos"), base);
    // Reads one line with its type by the line's key. Because of the inner join, a line without a
    // type gives no row. The type's code and name carry the same aliases as in the document lists.
    qTipos->setSql(QStringList{
        QStringLiteral("SELECT L.CARPETACONTENEDORA, L.SUBCARPETA, L.CLAVE_ESCRITURA, "
                       "L.CLAVE_LECTURA, T.IDTIPOSDOCUMENTOS,"),
        QStringLiteral("  T.CODIGO AS CODIGOTIPODOCUMENTO, T.NOMBRE AS NOMBRETIPODOCUMENTO, "
                       "T.RUTACARPETACOMPARTIDA"),
        QStringLiteral("FROM LINEASTIPODOCUMENTOS L"),
        QStringLiteral("INNER JOIN TIPOSDOCUMENTOS T ON (L.ID_TIPOSDOCUMENTOS = "
                       "T.IDTIPOSDOCUMENTOS)"),
        QStringLiteral("WHERE (L.IDLINEASTIPODOCUMENTOS = :ParIdLineaTipo)")});
}

void TDatos::CrearAsociadosEHistorico(db::Database& base)
{
    tAsociados = nuevoDataSet(QStringLiteral("tAsociados"), base);
    // The pair is both the column list and the key. The modify can change either half and still
    // finds the row by the old pair. There is no generator: both values come from the row itself.
    const QStringList pareja{QStringLiteral("ID_DOCUMENTO"),
                             QStringLiteral("ID_DOCUMENTOASOCIADO")};
    // Reads the pairs where the document is the ID_DOCUMENTO side, the same side the outgoing
    // count of the lists counts.
    tAsociados->setSelectSql({QStringLiteral("SELECT ID_DOCUMENTO, ID_DOCUMENTOASOCIADO"),
                              QStringLiteral("FROM DOCUMENTOSASOCIADOS"),
                              QStringLiteral("WHERE (ID_DOCUMENTO = :ParIdDocumento)")});
    // The refresh reads both columns back with "WHERE (ID_DOCUMENTO = :ID_DOCUMENTO) AND
    // (ID_DOCUMENTOASOCIADO = :ID_DOCUMENTOASOCIADO)".
    sentenciasPorClave(*tAsociados, QStringLiteral("DOCUMENTOSASOCIADOS"), pareja, pareja,
                       {QStringLiteral("SELECT ID_DOCUMENTO, ID_DOCUMENTOASOCIADO"),
                        QStringLiteral("FROM DOCUMENTOSASOCIADOS")});

    QStringList historico = lineasSeleccion(QStringLiteral("SELECT"), kColumnasHistorico);
    historico << QStringLiteral("FROM HISTORICODOCUMENTOS")
              << QStringLiteral("WHERE (ID_DOCUMENTO = :ParIdDocumento)");
    // A document's rows in the order they were written: the last one is its
    // latest event.
    QStringList historicoOrdenado = historico;
    historicoOrdenado << QStringLiteral("ORDER BY IDHISTORICODOCUMENTOS");
    tHistorico = nuevoDataSet(QStringLiteral("tHistorico"), base);
    tHistorico->setSelectSql(historicoOrdenado);
    // The single-key overload: insert, modify and delete by IDHISTORICODOCUMENTOS, and a refresh
    // of every history column from the table itself.
    sentenciasPorClave(*tHistorico, QStringLiteral("HISTORICODOCUMENTOS"), kColumnasHistorico,
                       QStringLiteral("IDHISTORICODOCUMENTOS"));
    tHistorico->setGenerator(QStringLiteral("GENIDHISTORICODOCUMENTOS"),
                             QStringLiteral("IDHISTORICODOCUMENTOS"));

    qHistorico = nuevaConsulta(QStringLiteral("qHistorico"), base);
    // The query reads the same ordered statement as tHistorico.
    qHistorico->setSql(historicoOrdenado);
    // The parameter already holds a value, 0, before a document is chosen.
    qHistorico->setParam(QStringLiteral("ParIdDocumento"), 0);
    dsHistorico = nuevoOrigen(QStringLiteral("dsHistorico"), qHistorico, false);

    // One row per document that has history. Every selected column other than H.ID_DOCUMENTO comes
    // from that document or its type, so DISTINCT collapses its history rows: a document with
    // three history rows gives one.
    QStringList mant{QStringLiteral("SELECT DISTINCT H.ID_DOCUMENTO,")};
    const QStringList delDocumento = calificadas(QStringLiteral("D"), {"IDDOCUMENTOS",
                                                                       "NUMERO_REGISTRO",
                                                                       "VERSION_DOCUMENTO",
                                                                       "NOMBRE_FICHERO",
                                                                       "TIPO_FICHERO",
                                                                       "FECHAALTA",
                                                                       "FECHAMODIFICACION",
                                                                       "USUARIOALTA",
                                                                       "USUARIOMODIFICACION",
                                                                       "OBSERVACIONES",
                                                                       "ID_DOCUMENTO_O3",
                                                                       "ORIGEN_DOCUMENTO",
                                                                       "NUMERO_DOCUMENTO",
                                                                       "FECHA_DOCUMENTO",
                                                                       "CUENTA",
                                                                       "NOMBRECUENTA",
                                                                       "NIF",
                                                                       "TELEFONO",
                                                                       "FAX",
                                                                       "RUTAFICHERO_ORIGINAL",
                                                                       "RUTAFICHERO_SERVIDOR",
                                                                       "PALABRAS_CLAVE",
                                                                       "TITULO_FICHERO",
                                                                       "ID_EMPRESA",
                                                                       "PLATAFORMAWEB_VISIBLESN"});
    // Each document column ends in a comma because the type's two columns follow. Only T.NOMBRE,
    // the last one, ends without one.
    for (const QString& c : delDocumento)
        mant << QStringLiteral("  ") + c + QLatin1Char(',');
    // D and L are outer joins, but the inner join to T compares L's column. A history row whose
    // document or line is gone has that column NULL and is dropped. A NULL D.IDDOCUMENTOS also
    // fails the WHERE.
    mant << QStringLiteral("  T.CODIGO AS CODIGOTIPODOCUMENTO,")
         << QStringLiteral("  T.NOMBRE AS NOMBRETIPODOCUMENTO")
         << QStringLiteral("FROM HISTORICODOCUMENTOS H")
         << QStringLiteral("LEFT OUTER JOIN DOCUMENTOS D ON (H.ID_DOCUMENTO = D.IDDOCUMENTOS)")
         << QStringLiteral("LEFT OUTER JOIN LINEASTIPODOCUMENTOS L ON (D.ID_LINEATIPODOCUMENTO = "
                           "L.IDLINEASTIPODOCUMENTOS)")
         << QStringLiteral("INNER JOIN TIPOSDOCUMENTOS T ON (L.ID_TIPOSDOCUMENTOS = "
                           "T.IDTIPOSDOCUMENTOS)")
         << QStringLiteral("WHERE (D.IDDOCUMENTOS <> -1)")
         << QStringLiteral("ORDER BY D.NUMERO_REGISTRO;");
    qMantHistorico = nuevaConsulta(QStringLiteral("qMantHistorico"), base);
    qMantHistorico->setSql(mant);
    dsMantHistorico = nuevoOrigen(QStringLiteral("dsMantHistorico"), qMantHistorico, false);
}

void TDatos::CrearPreferencias(db::Database& base)
{
    tPreferencias = nuevoDataSet(QStringLiteral("tPreferencias"), base);
    // SELECT * reads whatever columns the table has. PROGRAMA_ORIGEN is bound under a parameter of
    // the same name.
    tPreferencias->setSelectSql(
        {QStringLiteral("SELECT * FROM PREFERENCIAS"),
         QStringLiteral("WHERE (ID_EMPRESAADMINISTRADOR = :ParIdEmpresaAdministrador) and "
                        "(PROGRAMA_ORIGEN =:PROGRAMA_ORIGEN)")});
    tPreferencias->setGenerator(QStringLiteral("GENIDPREFERENCIAS"),
                                QStringLiteral("IDPREFERENCIAS"));
    tPreferencias->beforeOpen = [this](db::DataSet& ds) { tPreferenciasBeforeOpen(ds); };
    // After each open, the open table is handed to CompletarSentenciasTabla with its table and key
    // column. The cast holds because this handler is set only on tPreferencias, created by
    // nuevoDataSet as a TkvIBDataSet.
    tPreferencias->afterOpen = [](db::DataSet& ds) {
        CompletarSentenciasTabla(static_cast<TkvIBDataSet&>(ds), QStringLiteral("PREFERENCIAS"),
                                 QStringLiteral("IDPREFERENCIAS"));
    };
    tPreferencias->onNewRecord = [this](db::DataSet& ds) { tPreferenciasNewRecord(ds); };
    tPreferencias->beforePost = [this](db::DataSet& ds) { tPreferenciasBeforePost(ds); };
    dsPreferencias = nuevoOrigen(QStringLiteral("dsPreferencias"), tPreferencias, false);
}

void TDatos::CrearFiltrosBusquedas(db::Database& base)
{
    tFiltrosBusquedas = nuevoDataSet(QStringLiteral("tFiltrosBusquedas"), base);
    // Reads public filters and the current user's private ones. A filter with PRIVADO = 1 saved by
    // another user is not read.
    QStringList seleccion = lineasSeleccion(QStringLiteral("SELECT"), kColumnasFiltros);
    seleccion << QStringLiteral("FROM FILTROSBUSQUEDAS")
              << QStringLiteral("WHERE (PRIVADO = 0) OR ((PRIVADO = 1) AND (USUARIOALTA = "
                                ":Usuario))")
              << QStringLiteral("ORDER BY NOMBREFILTRO, NOMBREQUERY");
    tFiltrosBusquedas->setSelectSql(seleccion);
    sentenciasPorClave(*tFiltrosBusquedas, QStringLiteral("FILTROSBUSQUEDAS"), kColumnasFiltros,
                       QStringLiteral("IDFILTROSBUSQUEDAS"));
    tFiltrosBusquedas->setGenerator(QStringLiteral("GENIDFILTROSBUSQUEDAS"),
                                    QStringLiteral("IDFILTROSBUSQUEDAS"));
    // The saved-filter windows write the user name and dates themselves: the
    // component's stamp would write an integer user id.
    preguntarAlConfirmar(*tFiltrosBusquedas,
                         QStringLiteral("¿Confirma los cambios para el Filtro?"));
    // A calculated string of up to 127 characters, filled by tFiltrosBusquedasCalcFields. It is
    // labelled "Actua Sobre" and shown 20 characters wide.
    db::Field& actua = tFiltrosBusquedas->addCalculatedField(QStringLiteral("NombreTablaActuacion"),
                                                             db::FieldType::String, 127);
    actua.setDisplayLabel(QStringLiteral("Actua Sobre"));
    actua.setDisplayWidth(20);
    tFiltrosBusquedas->beforeOpen = [this](db::DataSet& ds) { tFiltrosBusquedasBeforeOpen(ds); };
    tFiltrosBusquedas->onCalcFields = [this](db::DataSet& ds) { tFiltrosBusquedasCalcFields(ds); };
    dsFiltrosBusquedas =
        nuevoOrigen(QStringLiteral("dsFiltrosBusquedas"), tFiltrosBusquedas, false);
}

namespace {

// The columns of a template table: key, name, template blob and type differ
// between listings and printed forms.
QStringList columnasPlantilla(const QString& clave, const QString& plantilla, const QString& tipo)
{
    // Position matters to the callers: the key is first and the type is at index 5. For listings
    // the key is IDLISTADOS and the type TIPOLISTADO, so the listings sort by TIPOLISTADO, then
    // NOMBRE.
    return {clave,
            QStringLiteral("NOMBRE"),
            plantilla,
            QStringLiteral("OBSERVACIONES"),
            QStringLiteral("GENERADOR"),
            tipo,
            QStringLiteral("IMPRESORADEFECTO"),
            QStringLiteral("FECHAALTA"),
            QStringLiteral("FECHAMODIFICACION"),
            QStringLiteral("USUARIOALTA"),
            QStringLiteral("USUARIOMODIFICACION")};
}

// Rows whose key is 0 or below are hidden.
QStringList seleccionPlantillas(const QString& tabla, const QStringList& columnas)
{
    // Needs at least six columns, with the key first and the type at index 5, as columnasPlantilla
    // builds them. The key must be above 0, so a row keyed 0 or -1 is not read.
    QStringList lineas = lineasSeleccion(QStringLiteral("SELECT"), columnas);
    lineas << QStringLiteral("FROM ") + tabla
           << QStringLiteral("WHERE (%1 > 0)").arg(columnas.first())
           << QStringLiteral("ORDER BY %1, NOMBRE").arg(columnas.at(5));
    return lineas;
}

void prepararPlantillas(TkvIBDataSet& ds, const QString& tabla, const QStringList& columnas,
                        const QString& pregunta)
{
    // The table uses the same select as its companion query, and the single-key statements with no
    // stamp check.
    ds.setSelectSql(seleccionPlantillas(tabla, columnas));
    sentenciasPorClave(ds, tabla, columnas, columnas.first());
    // The generator name is built from the table: "LISTADOS" gives GENIDLISTADOS and "FORMULARIOS"
    // gives GENIDFORMULARIOS.
    ds.setGenerator(QStringLiteral("GENID") + tabla, columnas.first());
    preguntarAlConfirmar(ds, pregunta);
    // The component's stamp writes an integer user id; a template's stamp
    // names the session's user.
    ds.ControlAuditoria = false;
    // An insert fills USUARIOALTA and FECHAALTA. Any other post fills USUARIOMODIFICACION and
    // FECHAMODIFICACION, leaving the creation stamp as it was read.
    ds.beforePost = [](db::DataSet& d) {
        const bool alta = d.state() == db::DataSetState::Insert;
        d.fieldByName(alta ? QStringLiteral("USUARIOALTA") : QStringLiteral("USUARIOMODIFICACION"))
            .setValue(Sesion().NombreUsuario);
        d.fieldByName(alta ? QStringLiteral("FECHAALTA") : QStringLiteral("FECHAMODIFICACION"))
            .setValue(QDateTime::currentDateTime());
    };
}

} // namespace

void TDatos::CrearListados(db::Database& base)
{
    const QStringList columnas = columnasPlantilla(
        QStringLiteral("IDLISTADOS"), QStringLiteral("LISTADO"), QStringLiteral("TIPOLISTADO"));
    tListados = nuevoDataSet(QStringLiteral("tListados"), base);
    prepararPlantillas(*tListados, QStringLiteral("LISTADOS"), columnas,
                       QStringLiteral("¿Confirma los cambios para el Listado?"));
    // The table and the query below read the same statement, built by seleccionPlantillas from the
    // same column list.
    dsListados = nuevoOrigen(QStringLiteral("dsListados"), tListados, true);
    qListados = nuevaConsulta(QStringLiteral("qListados"), base);
    // A separate reader of the same rows, with no write statements.
    qListados->setSql(seleccionPlantillas(QStringLiteral("LISTADOS"), columnas));
    dsListadosQuery = nuevoOrigen(QStringLiteral("dsListadosQuery"), qListados, false);
}

void TDatos::CrearFormularios(db::Database& base)
{
    const QStringList columnas =
        columnasPlantilla(QStringLiteral("IDFORMULARIOS"), QStringLiteral("FORMULARIO"),
                          QStringLiteral("TIPOFORMULARIO"));
    tFormularios = nuevoDataSet(QStringLiteral("tFormularios"), base);
    prepararPlantillas(*tFormularios, QStringLiteral("FORMULARIOS"), columnas,
                       QStringLiteral("¿Confirma los cambios para el Formulario?"));
    // As with the listings, the table and this query share one select built from the same columns.
    dsFormularios = nuevoOrigen(QStringLiteral("dsFormularios"), tFormularios, true);
    qFormularios = nuevaConsulta(QStringLiteral("qFormularios"), base);
    qFormularios->setSql(seleccionPlantillas(QStringLiteral("FORMULARIOS"), columnas));
    dsFormulariosQuery = nuevoOrigen(QStringLiteral("dsFormulariosQuery"), qFormularios, false);
}

void TDatos::CrearVarios(db::Database& base)
{
    qDatosClientesPlataforma = nuevaConsulta(QStringLiteral("qDatosClientesPlataforma"), base);
    // Reads the platform data of one client by :PARCODIGOCLIENTE.
    qDatosClientesPlataforma->setSql(
        QStringList{QStringLiteral("SELECT * FROM DATOSPLATAFORMACLIENTES WHERE "
                                   "DATOSPLATAFORMACLIENTES.CODIGOCLIENTE = :PARCODIGOCLIENTE;")});
    dsDatosClientesPlataforma =
        nuevoOrigen(QStringLiteral("dsDatosClientesPlataforma"), qDatosClientesPlataforma, false);

    tGruposEmpresas = nuevoDataSet(QStringLiteral("tGruposEmpresas"), base);
    // Reads one company group by its key. SELECT * leaves the column set to the table.
    tGruposEmpresas->setSelectSql(
        {QStringLiteral("SELECT * FROM GRUPOSEMPRESAS"),
         QStringLiteral("WHERE (IDGRUPOSEMPRESAS = :ParIdGrupoEmpresas)")});
    // Like tPreferencias, the open table is handed to CompletarSentenciasTabla with its table and
    // key. The cast holds because only tGruposEmpresas carries this handler.
    tGruposEmpresas->afterOpen = [](db::DataSet& ds) {
        CompletarSentenciasTabla(static_cast<TkvIBDataSet&>(ds), QStringLiteral("GRUPOSEMPRESAS"),
                                 QStringLiteral("IDGRUPOSEMPRESAS"));
    };
    dsGruposEmpresas = nuevoOrigen(QStringLiteral("dsGruposEmpresas"), tGruposEmpresas, false);

    // These four queries are created with no statement set here.
    qConsultas = nuevaConsulta(QStringLiteral("qConsultas"), base);
    Query = nuevaConsulta(QStringLiteral("Query"), base);
    Query_1 = nuevaConsulta(QStringLiteral("Query_1"), base);
    qConsultasLJ = nuevaConsulta(QStringLiteral("qConsultasLJ"), base);
}

void TDatos::CrearEmpresas(db::Database& base, db::Database& administracion)
{
    tEmpresas = nuevoDataSet(QStringLiteral("tEmpresas"), base);
    // Reads every company, with no condition. After open it is handed to CompletarSentenciasTabla
    // with EMPRESAS and IDEMPRESAS.
    tEmpresas->setSelectSql({QStringLiteral("SELECT * FROM EMPRESAS")});
    tEmpresas->afterOpen = [](db::DataSet& ds) {
        CompletarSentenciasTabla(static_cast<TkvIBDataSet&>(ds), QStringLiteral("EMPRESAS"),
                                 QStringLiteral("IDEMPRESAS"));
    };
    dsEmpresas = nuevoOrigen(QStringLiteral("dsEmpresas"), tEmpresas, false);
    qEmpresaR2 = nuevaConsulta(QStringLiteral("qEmpresaR2"), base);
    // Every company, sorted by NOMBRE_EMP.
    qEmpresaR2->setSql(QStringList{QStringLiteral("SELECT * FROM EMPRESAS"),
                                   QStringLiteral("ORDER BY NOMBRE_EMP")});
    qConsultasO3 = nuevaConsulta(QStringLiteral("qConsultasO3"), base);
    // The only query here on the second database, `administracion`. It reads one exercise with its
    // company by :IDEJERCICIOS.
    qAdministradorConta = nuevaConsulta(QStringLiteral("qAdministradorConta"), administracion);
    qAdministradorConta->setSql(QStringList{
        QStringLiteral("SELECT EJERCICIOS.IDEJERCICIOS, EMPRESAS.CODIGO, EMPRESAS.NOMBRE,"),
        QStringLiteral("  EMPRESAS.LEGAJARIO_NOMBRECARPETA, EJERCICIOS.EJERCICIO"),
        QStringLiteral("FROM EJERCICIOS"),
        QStringLiteral("INNER JOIN EMPRESAS ON EJERCICIOS.ID_EMPRESAS = EMPRESAS.IDEMPRESAS"),
        QStringLiteral("WHERE IDEJERCICIOS = :IDEJERCICIOS")});
}

void TDatos::CrearCopiador()
{
    Copiador = new TCopyFile(this);
    Copiador->setObjectName(QStringLiteral("Copiador"));
    Copiador->Filter = QStringLiteral("*.*");
    Copiador->Progress = true;
    Copiador->OnNotExists = QStringLiteral("No existe el fichero");
    Copiador->ShowFileNames = true;
    Copiador->Movefile = false;
    Copiador->TransferTimeDate = false;
    Copiador->TransferFileAttributes = false;
    Copiador->ProgressKind = pkFile;
    // An automatic run asked to end stops its copy at once: nothing is filed,
    // and the caller retries.
    Copiador->Parar = [] {
        return Sesion().ModoAutomatico && TSenalesTerminacion::SenalPendiente() != 0;
    };
    // The copier asks whether a path is already registered by way of ArchivoRegistrado, and
    // returns its answer.
    Copiador->NombreRegistrado = [this](const QString& ruta) { return ArchivoRegistrado(ruta); };
    // The copier hands its decision callback to EnTurnoDeNumeracion, and gets back what that
    // returns.
    Copiador->TurnoRegistro = [this](const std::function<void()>& decidir) {
        return EnTurnoDeNumeracion(decidir);
    };
}

// The columns of a document row the missing-files window copies by name, with
// the widths of the list's columns.
void TDatos::CrearIncidencias()
{
    RxIncidencias = new TkvRxMemoryData(this);
    RxIncidencias->setObjectName(QStringLiteral("RxIncidencias"));
    struct Columna
    {
        const char* nombre;
        db::FieldType tipo;
        int ancho;
    };
    using T = db::FieldType;
    // The fields in this order. Width 0 goes with the non-string types. Every name but Seleccionar
    // is also a column or alias that the folder statement of SentenciaCarpeta reads.
    const Columna columnas[] = {
        {"Seleccionar", T::Integer, 0},
        {"TITULO_FICHERO", T::String, 100},
        {"NOMBRE_FICHERO", T::String, 100},
        {"RUTACARPETACOMPARTIDA", T::String, 200},
        {"CARPETACONTENEDORA", T::String, 50},
        {"SUBCARPETA", T::String, 50},
        {"NUMERO_REGISTRO", T::Integer, 0},
        {"ORIGEN_DOCUMENTO", T::String, 2},
        {"VERSION_DOCUMENTO", T::Integer, 0},
        {"USUARIOALTA", T::String, 35},
        {"FECHAALTA", T::DateTime, 0},
        {"USUARIOMODIFICACION", T::String, 35},
        {"FECHAMODIFICACION", T::DateTime, 0},
        {"RUTAFICHERO_SERVIDOR", T::String, 200},
        {"RUTAFICHERO_ORIGINAL", T::String, 200},
        {"NUMERO_DOCUMENTO", T::String, 35},
        {"FECHA_DOCUMENTO", T::DateTime, 0},
        {"CUENTA", T::String, 12},
        {"NOMBRECUENTA", T::String, 100},
        {"NIF", T::String, 20},
        {"TELEFONO", T::String, 15},
        {"FAX", T::String, 15},
        {"PALABRAS_CLAVE", T::String, 1024},
        {"OBSERVACIONES", T::String, 1024},
        {"NOMBRETIPODOCUMENTO", T::String, 100},
        {"CLAVE_LECTURA", T::String, 35},
        {"CLAVE_ESCRITURA", T::String, 35},
        {"ID_DOCUMENTO_O3", T::Integer, 0},
        {"TIPO_FICHERO", T::String, 2},
        {"IDDOCUMENTOS", T::Integer, 0},
        {"ID_LINEATIPODOCUMENTO", T::Integer, 0},
        {"CODIGOTIPODOCUMENTO", T::String, 4},
        {"ID_EMPRESAADMINISTRADOR", T::Integer, 0},
        {"PROGRAMAORIGEN", T::String, 1},
        {"ID_EMPRESA", T::Integer, 0},
        {"PLATAFORMAWEB_VISIBLESN", T::SmallInt, 0},
    };
    // Each entry becomes one field of the memory table, with the name, type and width given in the
    // entry.
    for (const Columna& c : columnas)
        RxIncidencias->addField(QLatin1String(c.nombre), c.tipo, c.ancho);
    dsIncidencias = nuevoOrigen(QStringLiteral("dsIncidencias"), RxIncidencias, true);
}
