/*
 * Database rules of the folder-structure editor over TIPOSDOCUMENTOS, LINEASTIPODOCUMENTOS,
 * DOCUMENTOS and PREFERENCIAS. LeerEstructura builds a flat list in tree order where each node
 * keeps its parent's index; the finders, the document count and the delete all take nodes from
 * that list. Containers are matched by name within a type, with an IS NULL condition for lines
 * whose container is NULL. Every writing function opens a retaining transaction unit and reaches
 * commit only after all its statements ran. Renames also update the PREFERENCIAS column groups,
 * which are discovered from the table's own columns.
 */
#include "ReglasTiposDocumentos.h"

#include "data/ReglasArchivo.h"
#include "messages/Excepciones.h"

#include <QDir>
#include <QFileInfo>
#include <db/StatementHelpers.h>
#include <db/TransactionUnit.h>
#include <files/Errors.h>
#include <files/PathRules.h>

namespace {

// Builds the bound parameter names as QStrings.
QString F(const char* texto)
{
    return QString::fromUtf8(texto);
}

using Unidad = db::TransactionUnit;

// The preference groups, from the columns the table has (the schema upgrade
// adds groups; no list to keep in step).
QStringList GruposPreferencias(db::Database& base)
{
    // A column named X_ID_LINEASTIPODOCUMENTOS yields the group X; columns without this suffix add
    // nothing.
    const QString sufijo = QStringLiteral("_ID_LINEASTIPODOCUMENTOS");
    QStringList grupos;
    for (const QVariantList& fila :
         db::rows(base, QStringLiteral("SELECT RDB$FIELD_NAME FROM RDB$RELATION_FIELDS WHERE "
                                       "RDB$RELATION_NAME = 'PREFERENCIAS'"))) {
        // Firebird pads RDB$FIELD_NAME with blanks, so the name is trimmed before the suffix test.
        const QString columna = fila.at(0).toString().trimmed();
        if (columna.endsWith(sufijo))
            grupos << columna.left(columna.size() - sufijo.size());
    }
    return grupos;
}

// One UPDATE per group; `plantilla` names the group's columns with %1.
void ActualizarPreferencias(db::Database& base, const QString& plantilla,
                            const QVariantMap& parametros)
{
    // Every %1 in the template becomes the group, so with group X "%1_NOMBRE" becomes "X_NOMBRE";
    // each group's UPDATE gets the same parameters.
    for (const QString& grupo : GruposPreferencias(base))
        db::execute(base, plantilla.arg(grupo), parametros);
}

// The lines of a container node. Old lines may have a NULL container, which
// "= :ParCarpeta" never matches: their nameless node matches NULL.
QString CondicionContenedora(const TNodoEstructura& nodo, const QString& columna)
{
    // Only the column name is spliced into the SQL; the container's value always travels as the
    // bound :ParCarpeta.
    return nodo.sinContenedora ? QStringLiteral("(") + columna + QStringLiteral(" IS NULL)")
                               : QStringLiteral("(") + columna + QStringLiteral(" = :ParCarpeta)");
}

QVariantMap ParametrosContenedora(const TNodoEstructura& nodo, const QString& contenedora)
{
    // The IS NULL form names no :ParCarpeta, so no value is bound for it in that case.
    QVariantMap parametros{{F("ParIdTipo"), nodo.idTipo}};
    if (!nodo.sinContenedora)
        parametros.insert(F("ParCarpeta"), contenedora);
    return parametros;
}

QString TextoRechazo(int documentos)
{
    // With 3 documents the text reads "contiene 3 documento(s)".
    return QStringLiteral("\t\nNo se puede eliminar la carpeta seleccionada: contiene %1 "
                          "documento(s).\t\n\t\nLos documentos archivados no pueden quedarse sin "
                          "carpeta.")
        .arg(documentos);
}

} // namespace

QString TextoNodoEstructura(const TNodoEstructura& nodo)
{
    // A node named FACTURAS with id 7 gives "  FACTURAS;7".
    return QStringLiteral("  ") + nodo.nombre + QLatin1Char(';') + QString::number(nodo.id);
}

QList<TNodoEstructura> LeerEstructura(db::Database& base)
{
    QList<TNodoEstructura> arbol;
    // Of each row, only the name (index 1) and the id (index 3) are read here.
    const QList<QVariantList> tipos = db::rows(
        base, QStringLiteral("SELECT CODIGO, NOMBRE, RUTACARPETACOMPARTIDA, IDTIPOSDOCUMENTOS "
                             "FROM TIPOSDOCUMENTOS ORDER BY CODIGO"));
    for (const QVariantList& tipo : tipos) {
        TNodoEstructura nodoTipo;
        nodoTipo.nivel = 0;
        nodoTipo.nombre = tipo.at(1).toString();
        nodoTipo.id = tipo.at(3).toInt();
        nodoTipo.idTipo = nodoTipo.id;
        // Taken before the append, so it is the index the type node lands at; its containers store
        // it as padre.
        const int indiceTipo = int(arbol.size());
        arbol << nodoTipo;
        // One row per distinct container value, NULL included as one group, with the smallest line
        // id that becomes the container node's id.
        const QList<QVariantList> contenedoras = db::rows(
            base,
            QStringLiteral("SELECT CARPETACONTENEDORA, MIN(IDLINEASTIPODOCUMENTOS) FROM "
                           "LINEASTIPODOCUMENTOS WHERE (ID_TIPOSDOCUMENTOS = :ParIdTipo) GROUP BY "
                           "CARPETACONTENEDORA ORDER BY CARPETACONTENEDORA"),
            {{F("ParIdTipo"), nodoTipo.id}});
        // Nameless containers sort first: none has a name when the last has
        // none. Beside named ones, lines without one are a nameless node.
        if (contenedoras.isEmpty() || contenedoras.constLast().at(0).toString().isEmpty())
            continue;
        for (const QVariantList& contenedora : contenedoras) {
            TNodoEstructura nodo;
            nodo.nivel = 1;
            nodo.nombre = contenedora.at(0).toString();
            nodo.id = contenedora.at(1).toInt();
            nodo.idTipo = nodoTipo.id;
            nodo.contenedora = nodo.nombre;
            // Tells a NULL container from an empty-string one: both give an empty name, but only
            // NULL needs the IS NULL condition.
            nodo.sinContenedora = contenedora.at(0).isNull();
            nodo.padre = indiceTipo;
            const int indiceContenedora = int(arbol.size());
            arbol << nodo;
            // Rows pair a subfolder with a line, so a subfolder name on two lines gives two nodes,
            // one per line id.
            const QList<QVariantList> subcarpetas =
                db::rows(base,
                         QStringLiteral("SELECT DISTINCT SUBCARPETA, IDLINEASTIPODOCUMENTOS FROM "
                                        "LINEASTIPODOCUMENTOS WHERE (ID_TIPOSDOCUMENTOS = "
                                        ":ParIdTipo) AND ") +
                             CondicionContenedora(nodo, F("CARPETACONTENEDORA")) +
                             QStringLiteral(" ORDER BY SUBCARPETA, IDLINEASTIPODOCUMENTOS"),
                         ParametrosContenedora(nodo, nodo.nombre));
            // Nameless subfolders sort first: none has a name when the last has
            // none. Beside named ones, a line without one is a nameless node.
            if (subcarpetas.isEmpty() || subcarpetas.constLast().at(0).toString().isEmpty())
                continue;
            for (const QVariantList& subcarpeta : subcarpetas) {
                TNodoEstructura hijo;
                hijo.nivel = 2;
                hijo.nombre = subcarpeta.at(0).toString();
                hijo.id = subcarpeta.at(1).toInt();
                hijo.idTipo = nodoTipo.id;
                // The subfolder keeps its container's name and NULL flag so that deleting it can
                // count the container's other lines.
                hijo.contenedora = nodo.nombre;
                hijo.sinContenedora = nodo.sinContenedora;
                hijo.padre = indiceContenedora;
                arbol << hijo;
            }
        }
    }
    return arbol;
}

int BuscarNodoEstructura(const QList<TNodoEstructura>& arbol, int nivel, int id)
{
    for (qsizetype i = 0; i < arbol.size(); ++i)
        if (arbol[i].nivel == nivel && arbol[i].id == id)
            return int(i);
    return -1;
}

int BuscarContenedora(const QList<TNodoEstructura>& arbol, int idTipo, const QString& nombre)
{
    // First container of that type with that exact name; -1 when none.
    for (qsizetype i = 0; i < arbol.size(); ++i)
        if (arbol[i].nivel == 1 && arbol[i].idTipo == idTipo && arbol[i].nombre == nombre)
            return int(i);
    return -1;
}

int DocumentosDelNodo(db::Database& base, const TNodoEstructura& nodo)
{
    // Counts documents through their line, so only lines that still exist are counted.
    const QString desde =
        QStringLiteral("SELECT COUNT(*) FROM DOCUMENTOS D INNER JOIN LINEASTIPODOCUMENTOS L ON "
                       "(D.ID_LINEATIPODOCUMENTO = L.IDLINEASTIPODOCUMENTOS) WHERE ");
    switch (nodo.nivel) {
    case 0:
        return db::value(base, desde + QStringLiteral("(L.ID_TIPOSDOCUMENTOS = :ParIdTipo)"),
                         {{F("ParIdTipo"), nodo.idTipo}})
            .toInt();
    case 1:
        return db::value(base,
                         desde + QStringLiteral("(L.ID_TIPOSDOCUMENTOS = :ParIdTipo) AND ") +
                             CondicionContenedora(nodo, F("L.CARPETACONTENEDORA")),
                         ParametrosContenedora(nodo, nodo.nombre))
            .toInt();
    default:
        // Level 2, or any level above it, counts only the documents of the node's own line.
        return db::value(base, desde + QStringLiteral("(L.IDLINEASTIPODOCUMENTOS = :ParIdLinea)"),
                         {{F("ParIdLinea"), nodo.id}})
            .toInt();
    }
}

QString EliminarNodoEstructura(db::Database& base, const TNodoEstructura& nodo)
{
    // A refusal returns before the transaction unit is created, so nothing is written.
    if (const int documentos = DocumentosDelNodo(base, nodo); documentos > 0)
        return TextoRechazo(documentos);
    // Retaining keeps the cursors of lists open on the same connection; commit is reached only
    // after the chosen case ran.
    Unidad unidad(base, Unidad::Ending::Retaining);
    switch (nodo.nivel) {
    case 0:
        // The lines go first and the type after, so no line is left pointing to a type that is
        // already deleted.
        db::execute(base,
                    QStringLiteral("DELETE FROM LINEASTIPODOCUMENTOS WHERE (ID_TIPOSDOCUMENTOS = "
                                   ":ParIdTipo);"),
                    {{F("ParIdTipo"), nodo.idTipo}});
        db::execute(base,
                    QStringLiteral("DELETE FROM TIPOSDOCUMENTOS WHERE (IDTIPOSDOCUMENTOS = "
                                   ":ParIdTipo)"),
                    {{F("ParIdTipo"), nodo.idTipo}});
        break;
    case 1:
        db::execute(base,
                    QStringLiteral("DELETE FROM LINEASTIPODOCUMENTOS WHERE (ID_TIPOSDOCUMENTOS = "
                                   ":ParIdTipo) AND ") +
                        CondicionContenedora(nodo, F("CARPETACONTENEDORA")),
                    ParametrosContenedora(nodo, nodo.nombre));
        break;
    default: {
        // Counts the lines of the subfolder's container, bound with the container's name and not
        // the subfolder's own.
        const int lineas =
            db::value(base,
                      QStringLiteral("SELECT COUNT(*) AS CONTADOR FROM LINEASTIPODOCUMENTOS WHERE "
                                     "(ID_TIPOSDOCUMENTOS = :ParIdTipo) AND ") +
                          CondicionContenedora(nodo, F("CARPETACONTENEDORA")),
                      ParametrosContenedora(nodo, nodo.contenedora))
                .toInt();
        if (lineas == 1)
            db::execute(base,
                        QStringLiteral("UPDATE LINEASTIPODOCUMENTOS SET SUBCARPETA = NULL WHERE "
                                       "(IDLINEASTIPODOCUMENTOS = :ParIdLinea)"),
                        {{F("ParIdLinea"), nodo.id}});
        else
            db::execute(base,
                        QStringLiteral("DELETE FROM LINEASTIPODOCUMENTOS WHERE "
                                       "(IDLINEASTIPODOCUMENTOS = :ParIdLinea)"),
                        {{F("ParIdLinea"), nodo.id}});
        break;
    }
    }
    unidad.commit();
    return {};
}

void RenombrarContenedora(db::Database& base, int idTipo, const QString& anterior,
                          const QString& nuevo)
{
    // An empty name on either side, or no change, returns before any transaction is opened.
    if (anterior.isEmpty() || nuevo.isEmpty() || anterior == nuevo)
        return;
    Unidad unidad(base, Unidad::Ending::Retaining);
    // One map serves both statements; lines whose container is NULL never match "= :ParAnterior".
    const QVariantMap parametros{
        {F("ParCarpeta"), nuevo}, {F("ParIdTipo"), idTipo}, {F("ParAnterior"), anterior}};
    db::execute(base,
                QStringLiteral("UPDATE LINEASTIPODOCUMENTOS SET CARPETACONTENEDORA = :ParCarpeta "
                               "WHERE (ID_TIPOSDOCUMENTOS = :ParIdTipo) AND (CARPETACONTENEDORA = "
                               ":ParAnterior)"),
                parametros);
    // In every preference group, only entries of this type that still name the old container
    // change.
    ActualizarPreferencias(base,
                           QStringLiteral("UPDATE PREFERENCIAS SET %1_CARPETACONTENEDORA = "
                                          ":ParCarpeta WHERE (%1_ID_TIPOSDOCUMENTOS = :ParIdTipo) "
                                          "AND (%1_CARPETACONTENEDORA = :ParAnterior)"),
                           parametros);
    unidad.commit();
}

void RenombrarTipoEnPreferencias(db::Database& base, int idTipo, const QString& nuevo)
{
    // Only an empty new name is skipped; the old name is not compared, so an unchanged name still
    // rewrites the same value.
    if (nuevo.isEmpty())
        return;
    Unidad unidad(base, Unidad::Ending::Retaining);
    ActualizarPreferencias(base,
                           QStringLiteral("UPDATE PREFERENCIAS SET %1_NOMBRE = :ParNombre WHERE "
                                          "(%1_ID_TIPOSDOCUMENTOS = :ParIdTipo)"),
                           {{F("ParNombre"), nuevo}, {F("ParIdTipo"), idTipo}});
    unidad.commit();
}

void RenombrarSubCarpetaEnPreferencias(db::Database& base, int idLinea, const QString& anterior,
                                       const QString& nuevo)
{
    if (anterior.isEmpty() || nuevo.isEmpty() || anterior == nuevo)
        return;
    Unidad unidad(base, Unidad::Ending::Retaining);
    // Preferences are matched by the subfolder's line and its old name, so an entry naming another
    // subfolder of that line is left alone.
    ActualizarPreferencias(
        base,
        QStringLiteral("UPDATE PREFERENCIAS SET %1_SUBCARPETA = :ParNombre "
                       "WHERE (%1_ID_LINEASTIPODOCUMENTOS = :ParIdLinea) AND "
                       "(%1_SUBCARPETA = :ParAnterior)"),
        {{F("ParNombre"), nuevo}, {F("ParIdLinea"), idLinea}, {F("ParAnterior"), anterior}});
    unidad.commit();
}

void PropagarClavesContenedora(db::Database& base, int idTipo, const QString& contenedora,
                               const TClavesCarpeta& anteriores, const TClavesCarpeta& nuevas)
{
    Unidad unidad(base, Unidad::Ending::Retaining);
    // Read and write keys change within one transaction and are committed together.
    PropagarClaveContenedora(base, idTipo, contenedora, TColumnaClave::Lectura, anteriores.lectura,
                             nuevas.lectura);
    PropagarClaveContenedora(base, idTipo, contenedora, TColumnaClave::Escritura,
                             anteriores.escritura, nuevas.escritura);
    unidad.commit();
}

// ---- under the structure lock ---------------------------------------------------

namespace {

// The lines of a container; a nameless one matches the lines without a name.
const QString kDeContenedora =
    QStringLiteral("(ID_TIPOSDOCUMENTOS = :ParIdTipo) AND (COALESCE(CARPETACONTENEDORA, '') = "
                   ":ParCarpeta)");

QVariantMap ParametrosNueva(const TSubcarpetaNueva& nueva)
{
    // The map for the fill and the insert; the subfolder lookup binds its own three values.
    return {{F("ParIdTipo"), nueva.idTipo},
            {F("ParCarpeta"), nueva.contenedora},
            {F("ParSubcarpeta"), nueva.subcarpeta},
            {F("ParLectura"), nueva.claves.lectura},
            {F("ParEscritura"), nueva.claves.escritura}};
}

std::optional<int> SubcarpetaGuardada(db::Database& base, const TSubcarpetaNueva& nueva)
{
    // MIN yields NULL when no line of the container has that subfolder, and the smallest line when
    // several have it.
    const QVariant id =
        db::value(base,
                  QStringLiteral("SELECT MIN(IDLINEASTIPODOCUMENTOS) FROM "
                                 "LINEASTIPODOCUMENTOS WHERE ") +
                      kDeContenedora + QStringLiteral(" AND (SUBCARPETA = :ParSubcarpeta)"),
                  {{F("ParIdTipo"), nueva.idTipo},
                   {F("ParCarpeta"), nueva.contenedora},
                   {F("ParSubcarpeta"), nueva.subcarpeta}});
    // A NULL result means "not there yet"; otherwise the id of the line that already holds it.
    return id.isNull() ? std::nullopt : std::optional<int>(id.toInt());
}

// Into the container's own line while it still has no subfolder.
bool RellenarLineaVacia(db::Database& base, const TSubcarpetaNueva& nueva)
{
    // Zero or below means the container already had a subfolder when the dialog opened, so there
    // is no empty line to fill.
    if (nueva.idLineaVacia <= 0)
        return false;
    QVariantMap parametros = ParametrosNueva(nueva);
    parametros.insert(F("ParIdLinea"), nueva.idLineaVacia);
    // The extra conditions let the UPDATE take effect only while that line is still in the
    // container with no subfolder; true only when execute reports more than zero.
    return db::execute(base,
                       QStringLiteral("UPDATE LINEASTIPODOCUMENTOS SET SUBCARPETA = "
                                      ":ParSubcarpeta, CLAVE_LECTURA = :ParLectura, "
                                      "CLAVE_ESCRITURA = :ParEscritura WHERE "
                                      "(IDLINEASTIPODOCUMENTOS = :ParIdLinea) AND ") +
                           kDeContenedora +
                           QStringLiteral(" AND ((SUBCARPETA IS NULL) OR (SUBCARPETA = ''))"),
                       parametros) > 0;
}

int LineaAlLado(db::Database& base, const TSubcarpetaNueva& nueva)
{
    const int lineas =
        db::value(base,
                  QStringLiteral("SELECT COUNT(*) FROM LINEASTIPODOCUMENTOS WHERE ") +
                      kDeContenedora,
                  {{F("ParIdTipo"), nueva.idTipo}, {F("ParCarpeta"), nueva.contenedora}})
            .toInt();
    // No line left under that name means the container was deleted meanwhile, and the add is
    // refused with its name.
    if (lineas == 0)
        throw ELegajario(QStringLiteral("La carpeta %1 ya no existe.").arg(nueva.contenedora));
    // A preset key is used as drawn; otherwise the generator is advanced by one for a fresh key.
    const int id = nueva.idNueva > 0
                       ? nueva.idNueva
                       : db::value(base, QStringLiteral("SELECT GEN_ID(GENIDLINEASTIPODOCUMENTOS, "
                                                        "1) FROM RDB$DATABASE"))
                             .toInt();
    QVariantMap parametros = ParametrosNueva(nueva);
    parametros.insert(F("ParId"), id);
    // Type and container are copied from the container's lowest line, so the new line keeps the
    // stored value, NULL included, that the COALESCE match treated as empty.
    db::execute(base,
                QStringLiteral("INSERT INTO LINEASTIPODOCUMENTOS (IDLINEASTIPODOCUMENTOS, "
                               "ID_TIPOSDOCUMENTOS, CARPETACONTENEDORA, SUBCARPETA, CLAVE_LECTURA, "
                               "CLAVE_ESCRITURA) SELECT FIRST 1 :ParId, ID_TIPOSDOCUMENTOS, "
                               "CARPETACONTENEDORA, :ParSubcarpeta, :ParLectura, :ParEscritura "
                               "FROM LINEASTIPODOCUMENTOS WHERE ") +
                    kDeContenedora + QStringLiteral(" ORDER BY IDLINEASTIPODOCUMENTOS"),
                parametros);
    return id;
}

} // namespace

THallado<int> AnadirSubcarpeta(db::Database& base, const TSubcarpetaNueva& nueva)
{
    // BuscarOCrear gets the lookup of an existing subfolder and the step that writes a new one;
    // the unit is committed after it returns.
    Unidad unidad(base, Unidad::Ending::Retaining);
    const THallado<int> hallado = BuscarOCrear<int>(
        base, [&] { return SubcarpetaGuardada(base, nueva); },
        [&] {
            // Another clerk's subfolder may have filled the empty line since
            // the dialog opened: this one goes beside it.
            return RellenarLineaVacia(base, nueva) ? nueva.idLineaVacia : LineaAlLado(base, nueva);
        });
    unidad.commit();
    return hallado;
}

QString AvisoSubcarpetaExistente(const QString& subcarpeta, const QString& contenedora)
{
    // %1 is the container and %2 the subfolder: container A and subfolder B read "La carpeta A ya
    // tiene la subcarpeta B".
    return QStringLiteral("\t\nLa carpeta %1 ya tiene la subcarpeta %2: no se ha creado otra.")
        .arg(contenedora, subcarpeta);
}

QString AnadirTipo(db::Database& base, const TTipoNuevo& tipo)
{
    Unidad unidad(base, Unidad::Ending::Retaining);
    // Only the creation step is passed; no lookup function is given for types.
    const THallado<QString> dado = BuscarOCrear<QString>(base, {}, [&] {
        // The codes are read inside the transaction; the code shown is kept unless it is empty or
        // one of them, in which case SiguienteCodigoTipo chooses from this list.
        QStringList codigos;
        for (const QVariantList& fila :
             db::rows(base, QStringLiteral("SELECT CODIGO FROM TIPOSDOCUMENTOS")))
            codigos << fila.at(0).toString();
        // The code shown was the next free one when the dialog opened.
        const QString codigo = !tipo.codigo.isEmpty() && !codigos.contains(tipo.codigo)
                                   ? tipo.codigo
                                   : SiguienteCodigoTipo(codigos);
        db::execute(
            base,
            QStringLiteral("INSERT INTO TIPOSDOCUMENTOS (IDTIPOSDOCUMENTOS, CODIGO, NOMBRE, "
                           "RUTACARPETACOMPARTIDA, OBSERVACIONES) VALUES (:ParId, "
                           ":ParCodigo, :ParNombre, :ParRaiz, :ParObservaciones)"),
            {{F("ParId"), tipo.id},
             {F("ParCodigo"), codigo},
             {F("ParNombre"), tipo.nombre},
             {F("ParRaiz"), tipo.raiz},
             {F("ParObservaciones"), tipo.observaciones}});
        // The code actually stored, which may differ from tipo.codigo.
        return codigo;
    });
    unidad.commit();
    // The caller can compare this with the code it showed to decide on AvisoCodigoCambiado.
    return dado.valor;
}

QString AvisoCodigoCambiado(const QString& mostrado, const QString& dado)
{
    // %1 is the code shown and %2 the code given.
    return QStringLiteral("\t\n\t\nOtro tipo de documento ha tomado el código %1 mientras tanto: "
                          "el nuevo tiene el código %2.")
        .arg(mostrado, dado);
}

bool EsRaizAbsoluta(const QString& raiz)
{
    // Leading or trailing blanks disqualify the root rather than being trimmed: " /datos" is
    // refused while "/datos" passes on to the path test.
    if (raiz.isEmpty() || raiz.trimmed() != raiz)
        return false;
    // A relative root such as "datos" gives false.
    return QDir::isAbsolutePath(files::toNative(raiz));
}

QString MotivoNombreCarpeta(const QString& nombre)
{
    // A name of blanks only is refused with its own message before the path rules run.
    if (nombre.trimmed().isEmpty())
        return QStringLiteral("\t\nIndique el nombre de la carpeta.");
    try {
        // A rule broken raises files::PathError, whose message becomes the reason, with the same
        // tab-newline prefix as the other notices.
        files::checkPathPart(nombre, files::PathPart::Folder);
    } catch (const files::PathError& e) {
        return QStringLiteral("\t\n") + e.message();
    }
    return {};
}

bool EsRaizValida(const QString& ruta)
{
    // Blanks around the path are trimmed here and tolerated, unlike in EsRaizAbsoluta.
    const QString texto = ruta.trimmed();
    // "/" is absolute and an existing folder on Unix, so it would pass the test below; bare
    // separators are refused first.
    if (texto.isEmpty() || texto == QLatin1String("\\") || texto == QLatin1String("/"))
        return false;
    const QFileInfo carpeta(texto);
    // isDir looks at the disk now, so a folder that is missing or unreachable at this moment gives
    // false.
    return carpeta.isAbsolute() && carpeta.isDir();
}

QString AvisoRaizNoValida()
{
    // Fixed text with no parameters.
    return QStringLiteral(
        "\t\n\t\nAviso: La ruta introducida no es válida, seleccione una ruta válida.");
}
