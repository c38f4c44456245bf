/*
 * Holds the folder browser's rules. It builds the folder tree, opens the list and current document
 * for a picked node, and keeps the folder context in TDatos::CarpetaActual. It also finds the node
 * of a folder line or of the preferences' default folder, fills the shared reference record, asks
 * for folder keys before a document is viewed, changed or deleted, adds associations and builds
 * the source-document marking statement. The tree is a flat list in display order, in which each
 * node holds its parent's index and a text that carries its folder-line id after ";". A click runs
 * ClicEnNodo, which sets the path fields with ElegirCaminoDeNodo and then calls RefrescarCarpeta,
 * which reopens the list and the first document and reloads the line's context.
 */
#include "ReglasNavegador.h"

#include "data/ClavesCarpeta.h"
#include "data/ModuloDatos.h"
#include "data/ReglasArchivo.h"
#include "messages/Excepciones.h"
#include "messages/Mensajes.h"
#include "startup/ModuloSesion.h"
#include "startup/ValoresSesion.h"

#include <QFile>
#include <QHash>
#include <db/StatementHelpers.h>
#include <db/TransactionUnit.h>
#include <db/ZeroDate.h>
#include <initializer_list>

namespace {

// Turns a field or parameter name literal into a QString.
QString F(const char* nombre)
{
    return QLatin1String(nombre);
}

// The prefix of every node text. NombreDeTexto strips it again.
const QString kBlancos = QStringLiteral("  ");

// Folder names as the path label joins them; a level without a name is left out.
QString UnirCarpetas(std::initializer_list<QString> partes)
{
    QStringList nombres;
    for (const QString& parte : partes)
        if (!parte.isEmpty())
            nombres << parte;
    return nombres.join(QStringLiteral(" / "));
}

// Example: "  Ventas;12" gives "Ventas". A name that itself contains ";" is cut there.
QString NombreDeTexto(const QString& texto)
{
    QString nombre = texto.startsWith(kBlancos) ? texto.mid(2) : texto;
    const qsizetype punto = nombre.indexOf(QLatin1Char(';'));
    return punto < 0 ? nombre : nombre.left(punto);
}

// The line id is read back from the text, so a type node's text, which has no ";", gives idLinea
// 0.
TNodoCarpeta Nodo(int nivel, const QString& texto, int idTipo, int padre)
{
    TNodoCarpeta n;
    n.nivel = nivel;
    n.texto = texto;
    n.nombre = NombreDeTexto(texto);
    n.idTipo = idTipo;
    n.idLinea = IdLineaDeTexto(texto);
    n.padre = padre;
    return n;
}

// idLinea 0 is passed for anything that is not a folder line.
void AbrirLista(TDatos& datos, int idLinea)
{
    TkvIBQuery& q = *datos.qDocumentos;
    q.close();
    // The search statement may not take every parameter: what it lacks is
    // simply not bound.
    const std::pair<const char*, QVariant> parametros[] = {
        {"ParIdLinea", idLinea},
        {"ParIdEmpresaAdministrador", Sesion().IdEmpresaAdministrador},
        {"ParOrigen", Sesion().ProgramaOrigen}};
    for (const auto& [nombre, valor] : parametros) {
        try {
            q.setParam(F(nombre), valor);
        } catch (const std::exception&) {
        }
    }
    q.open();
}

// Leaves the list's cursor on its first row. A closed or empty list gives 0, and that 0 is then
// passed to AbrirDocumento.
int PrimerDocumento(TDatos& datos)
{
    TkvIBQuery& q = *datos.qDocumentos;
    if (!q.isActive() || q.isEmpty())
        return 0;
    q.first();
    return q.fieldByName(F("IDDOCUMENTOS")).asInteger();
}

// The current document is reopened by id, within the session's company and calling program only.
void AbrirDocumento(TDatos& datos, int idDocumento)
{
    TkvIBDataSet& t = *datos.tDocumentos;
    t.close();
    t.setParam(F("ParIdDocumento"), idDocumento);
    t.setParam(F("ParIdEmpresaAdministrador"), Sesion().IdEmpresaAdministrador);
    t.setParam(F("ParOrigen"), Sesion().ProgramaOrigen);
    t.open();
}

} // namespace

// ---- the folder tree -------------------------------------------------------

QString TextoNodoTipo(const QString& nombre)
{
    // A type node's text has no ";", so IdLineaDeTexto gives 0 for it.
    return kBlancos + nombre;
}

QString TextoNodoCarpeta(const QString& nombre, int idLinea)
{
    return kBlancos + nombre + QLatin1Char(';') + QString::number(idLinea);
}

int IdLineaDeTexto(const QString& texto)
{
    // Everything after the first ";" must be a number. Example: "  Ventas;12" gives 12, "  a;b;3"
    // gives 0, and no ";" gives 0.
    const qsizetype punto = texto.indexOf(QLatin1Char(';'));
    if (punto < 0)
        return 0;
    bool ok = false;
    const int id = texto.mid(punto + 1).trimmed().toInt(&ok);
    return ok ? id : 0;
}

namespace {

// The engine compares texts without their trailing blanks: so do the groups.
QString SinBlancosFinales(const QVariant& valor)
{
    // Only blanks are chopped, not tabs. Example: "Caja  " and "Caja" fall into the same
    // container.
    QString texto = valor.toString();
    while (texto.endsWith(QLatin1Char(' ')))
        texto.chop(1);
    return texto;
}

bool MismaCarpeta(const QVariant& a, const QVariant& b)
{
    // Null matches only null, so a null container and an empty one make separate nodes.
    if (a.isNull() || b.isNull())
        return a.isNull() && b.isNull();
    return SinBlancosFinales(a) == SinBlancosFinales(b);
}

// The containers and subfolders of one type from its lines, sorted by
// container, subfolder and id as the engine sorts them (no name first).
void AnadirCarpetasDeTipo(QList<TNodoCarpeta>& arbol, const QList<QVariantList>& lineas,
                          qsizetype desde, qsizetype hasta, int idTipo, int nodoTipo)
{
    // Nameless containers sort first: the last line tells whether any line
    // has one. Beside named ones, a line without one gets a nameless node so
    // that its documents stay reachable.
    if (desde == hasta || lineas.at(hasta - 1).at(1).toString().isEmpty())
        return;
    // The type node gets children only when at least one line names a container.
    arbol[nodoTipo].conHijos = true;
    // Each pass takes one run of lines with the same container. The indices are the SELECT's
    // columns: 1 container, 2 subfolder, 3 line id.
    for (qsizetype inicio = desde; inicio < hasta;) {
        qsizetype fin = inicio + 1;
        int menor = lineas.at(inicio).at(3).toInt();
        while (fin < hasta && MismaCarpeta(lineas.at(fin).at(1), lineas.at(inicio).at(1))) {
            menor = qMin(menor, lineas.at(fin).at(3).toInt());
            ++fin;
        }
        // The new node's position in the list is its index, and its subfolder nodes point to it as
        // their parent.
        const int nodoContenedora = int(arbol.size());
        arbol << Nodo(2, TextoNodoCarpeta(lineas.at(inicio).at(1).toString(), menor), idTipo,
                      nodoTipo);
        // Nameless subfolders sort first: the last line tells whether any line
        // has one. Beside year lines, a line without one gets a nameless node
        // so that its documents stay reachable.
        if (!lineas.at(fin - 1).at(2).toString().isEmpty()) {
            arbol[nodoContenedora].conHijos = true;
            // One level-3 node per line, nameless subfolders included, each with its own line id.
            for (qsizetype k = inicio; k < fin; ++k)
                arbol << Nodo(
                    3, TextoNodoCarpeta(lineas.at(k).at(2).toString(), lineas.at(k).at(3).toInt()),
                    idTipo, nodoContenedora);
        }
        inicio = fin;
    }
}

} // namespace

// Two statements for the whole tree, whatever its size: the types, and every
// line in the order the tree shows them.
QList<TNodoCarpeta> ConstruirArbolCarpetas(db::Database& base)
{
    QList<TNodoCarpeta> arbol;
    // Types come in code order. Their node order is the order the tree shows them.
    const QList<QVariantList> tipos = db::rows(
        base, QStringLiteral("SELECT CODIGO, NOMBRE, RUTACARPETACOMPARTIDA, IDTIPOSDOCUMENTOS "
                             "FROM TIPOSDOCUMENTOS ORDER BY CODIGO"));
    const QList<QVariantList> lineas =
        db::rows(base, QStringLiteral("SELECT ID_TIPOSDOCUMENTOS, CARPETACONTENEDORA, SUBCARPETA, "
                                      "IDLINEASTIPODOCUMENTOS FROM LINEASTIPODOCUMENTOS ORDER BY "
                                      "ID_TIPOSDOCUMENTOS, CARPETACONTENEDORA, SUBCARPETA, "
                                      "IDLINEASTIPODOCUMENTOS"));
    // For each type, the range [first, last + 1) of its lines. This relies on the lines being
    // sorted by type id. Example: type ids 5, 5, 8 give 5 → {0, 2} and 8 → {2, 3}.
    QHash<int, std::pair<qsizetype, qsizetype>> deTipo;
    for (qsizetype i = 0; i < lineas.size(); ++i) {
        const int idTipo = lineas.at(i).at(0).toInt();
        const auto it = deTipo.find(idTipo);
        if (it == deTipo.end())
            deTipo.insert(idTipo, {i, i + 1});
        else
            it->second = i + 1;
    }
    // A type without lines gets the range {0, 0}, so its node has no children. Type nodes are
    // roots, with parent -1.
    for (const QVariantList& tipo : tipos) {
        const int idTipo = tipo.at(3).toInt();
        const int nodoTipo = int(arbol.size());
        arbol << Nodo(1, TextoNodoTipo(tipo.at(1).toString()), idTipo, -1);
        const auto rango = deTipo.value(idTipo, {0, 0});
        AnadirCarpetasDeTipo(arbol, lineas, rango.first, rango.second, idTipo, nodoTipo);
    }
    return arbol;
}

// ---- the folder context ----------------------------------------------------

void VaciarContexto(TCarpetaActual& c)
{
    // The Seleccionado fields are left as they are: they belong to the path label that
    // ElegirCaminoDeNodo fills.
    c.IdLineaActual = 0;
    c.CodigoTipoActual.clear();
    c.NombreTipoActual.clear();
    c.CarpetaContenedoraActual.clear();
    c.SubcarpetaActual.clear();
    c.RutaCompartidaActual.clear();
}

// Fills the context only when the line is found, and leaves it untouched otherwise. The query is
// closed again either way.
bool CargarContextoLinea(TDatos& datos, int idLinea)
{
    TkvIBQuery& q = *datos.qTipos;
    q.close();
    q.setParam(F("ParIdLineaTipo"), idLinea);
    q.open();
    const bool hay = !q.isEmpty();
    if (hay) {
        TCarpetaActual& c = datos.CarpetaActual;
        c.CodigoTipoActual = q.fieldByName(F("CODIGOTIPODOCUMENTO")).asString();
        c.NombreTipoActual = q.fieldByName(F("NOMBRETIPODOCUMENTO")).asString();
        c.CarpetaContenedoraActual = q.fieldByName(F("CARPETACONTENEDORA")).asString();
        c.SubcarpetaActual = q.fieldByName(F("SUBCARPETA")).asString();
        c.RutaCompartidaActual = q.fieldByName(F("RUTACARPETACOMPARTIDA")).asString();
    }
    q.close();
    return hay;
}

void RefrescarCarpeta(TDatos& datos, const QList<TNodoCarpeta>& arbol, int indice,
                      bool paginaBusqueda)
{
    TCarpetaActual& c = datos.CarpetaActual;
    // An index outside the tree counts as no node.
    const TNodoCarpeta* nodo = indice >= 0 && indice < arbol.size() ? &arbol[indice] : nullptr;
    // A type node, no node or a container that shows subfolders: no folder line.
    if (!nodo || nodo->idLinea == 0 || paginaBusqueda || (nodo->nivel == 2 && nodo->conHijos)) {
        AbrirLista(datos, 0);
        AbrirDocumento(datos, PrimerDocumento(datos));
        VaciarContexto(c);
        // Outside the search page, a container node that shows subfolders leaves its own name in
        // NombreTipoActual, even though the rest of the context is emptied.
        if (nodo && nodo->nivel == 2 && !paginaBusqueda)
            c.NombreTipoActual = nodo->nombre;
        return;
    }
    // The line is set before the list opens, and the context is emptied if the line cannot be
    // read.
    c.IdLineaActual = nodo->idLinea;
    AbrirLista(datos, c.IdLineaActual);
    AbrirDocumento(datos, PrimerDocumento(datos));
    if (!CargarContextoLinea(datos, c.IdLineaActual))
        VaciarContexto(c);
}

// Example: type "Ventas", container "Clientes" and no subfolder give "Ventas / Clientes".
QString TextoDireccionCarpeta(const TCarpetaActual& carpeta)
{
    return UnirCarpetas(
        {carpeta.TipoSeleccionado, carpeta.CarpetaSeleccionada, carpeta.SubcarpetaSeleccionada});
}

QString ElegirCaminoDeNodo(TCarpetaActual& carpeta, const QList<TNodoCarpeta>& arbol, int indice)
{
    carpeta.TipoSeleccionado.clear();
    carpeta.CarpetaSeleccionada.clear();
    carpeta.SubcarpetaSeleccionada.clear();
    // Walks up from the node through padre until a root's -1. Fields are cleared first, so a type
    // node leaves the container and subfolder empty.
    for (int i = indice; i >= 0 && i < arbol.size(); i = arbol[i].padre) {
        const TNodoCarpeta& n = arbol[i];
        QString& destino = n.nivel == 1   ? carpeta.TipoSeleccionado
                           : n.nivel == 2 ? carpeta.CarpetaSeleccionada
                                          : carpeta.SubcarpetaSeleccionada;
        destino = n.nombre;
    }
    return TextoDireccionCarpeta(carpeta);
}

QString ClicEnNodo(TDatos& datos, TValoresSesion& sesion, const QList<TNodoCarpeta>& arbol,
                   int indice)
{
    // A folder picked by hand ends the start-up context.
    sesion.IdDocumentoOrigen = 0;
    // All three values are zeroed before the refresh, so no start-up restriction survives the
    // click.
    sesion.ModoInicioDocumentos = 0;
    sesion.ModoInicio = 0;
    const QString direccion = ElegirCaminoDeNodo(datos.CarpetaActual, arbol, indice);
    RefrescarCarpeta(datos, arbol, indice);
    return direccion;
}

bool ContextoCompleto(const TCarpetaActual& carpeta)
{
    // A subfolder is not required: containers without subfolders are complete too.
    return carpeta.IdLineaActual > 0 && !carpeta.NombreTipoActual.isEmpty() &&
           !carpeta.RutaCompartidaActual.isEmpty() && !carpeta.CarpetaContenedoraActual.isEmpty();
}

bool LineaComoSeLeyo(db::Database& base, const TCarpetaActual& carpeta)
{
    const std::optional<QVariantList> linea =
        db::row(base,
                QStringLiteral("SELECT T.NOMBRE, L.CARPETACONTENEDORA, L.SUBCARPETA, "
                               "T.RUTACARPETACOMPARTIDA FROM LINEASTIPODOCUMENTOS L INNER JOIN "
                               "TIPOSDOCUMENTOS T ON (L.ID_TIPOSDOCUMENTOS = T.IDTIPOSDOCUMENTOS) "
                               "WHERE (L.IDLINEASTIPODOCUMENTOS = :ParIdLinea)"),
                {{QStringLiteral("ParIdLinea"), carpeta.IdLineaActual}});
    // A vanished line gives false. Texts are compared exactly, trailing blanks included.
    return linea && linea->at(0).toString() == carpeta.NombreTipoActual &&
           linea->at(1).toString() == carpeta.CarpetaContenedoraActual &&
           linea->at(2).toString() == carpeta.SubcarpetaActual &&
           linea->at(3).toString() == carpeta.RutaCompartidaActual;
}

// Locks the line, then its type, then compares them with the context. The locks last until the
// caller's transaction ends.
bool BloquearLineaComoSeLeyo(db::Database& base, const TCarpetaActual& carpeta)
{
    const QVariantMap linea{{QStringLiteral("ParIdLinea"), carpeta.IdLineaActual}};
    const QList<QVariantList> tipo =
        db::rows(base,
                 QStringLiteral("SELECT ID_TIPOSDOCUMENTOS FROM LINEASTIPODOCUMENTOS WHERE "
                                "(IDLINEASTIPODOCUMENTOS = :ParIdLinea) WITH LOCK"),
                 linea);
    // A missing line returns false before anything else is locked.
    if (tipo.isEmpty())
        return false;
    db::rows(base,
             QStringLiteral("SELECT IDTIPOSDOCUMENTOS FROM TIPOSDOCUMENTOS WHERE "
                            "(IDTIPOSDOCUMENTOS = :ParIdTipo) WITH LOCK"),
             {{QStringLiteral("ParIdTipo"), tipo.first().value(0)}});
    return LineaComoSeLeyo(base, carpeta);
}

QString TextoCarpetaDesaparecida(const TCarpetaActual& carpeta)
{
    // Example: "Ventas", "Clientes" and "" give "La carpeta Ventas / Clientes ya no existe."
    return QStringLiteral("La carpeta %1 ya no existe.")
        .arg(UnirCarpetas({carpeta.NombreTipoActual, carpeta.CarpetaContenedoraActual,
                           carpeta.SubcarpetaActual}));
}

namespace {

// Returns the first node whose text matches, or -1.
int BuscarTexto(const QList<TNodoCarpeta>& arbol, const QString& texto)
{
    for (qsizetype i = 0; i < arbol.size(); ++i)
        if (arbol[i].texto == texto)
            return int(i);
    return -1;
}

// The nameless node of a line without container beside named ones: its
// subfolder node when its nameless container shows subfolders (that container
// node may carry the same text), else its container node.
int NodoSinNombre(const QList<TNodoCarpeta>& arbol, int idLinea)
{
    // When a nameless container and its nameless subfolder both read "  ;9", the deeper node
    // (level 3) wins.
    const QString texto = TextoNodoCarpeta(QString(), idLinea);
    int encontrado = -1;
    for (qsizetype i = 0; i < arbol.size(); ++i)
        if (arbol[i].texto == texto && (encontrado < 0 || arbol[i].nivel > arbol[encontrado].nivel))
            encontrado = int(i);
    return encontrado;
}

// The node of a line by its container and subfolder: its subfolder node, or,
// for a line without one, its nameless node beside year lines, else its
// container node.
int NodoDeCarpeta(const QList<TNodoCarpeta>& arbol, const QString& contenedora,
                  const QString& subcarpeta, int idLinea)
{
    if (!subcarpeta.isEmpty())
        return BuscarTexto(arbol, TextoNodoCarpeta(subcarpeta, idLinea));
    if (contenedora.isEmpty())
        return -1;
    // A nameless node for the same line wins over the named container node.
    const int sinNombre = BuscarTexto(arbol, TextoNodoCarpeta(QString(), idLinea));
    return sinNombre >= 0 ? sinNombre : BuscarTexto(arbol, TextoNodoCarpeta(contenedora, idLinea));
}

} // namespace

int NodoDeLinea(db::Database& base, const QList<TNodoCarpeta>& arbol, int idLinea)
{
    const std::optional<QVariantList> linea =
        db::row(base,
                QStringLiteral("SELECT L.SUBCARPETA, L.CARPETACONTENEDORA, T.NOMBRE FROM "
                               "LINEASTIPODOCUMENTOS L INNER JOIN TIPOSDOCUMENTOS T ON "
                               "(L.ID_TIPOSDOCUMENTOS = T.IDTIPOSDOCUMENTOS) WHERE "
                               "(L.IDLINEASTIPODOCUMENTOS = :ParIdLinea)"),
                {{QStringLiteral("ParIdLinea"), idLinea}});
    if (!linea)
        return -1;
    // A line with neither container nor subfolder maps to its nameless node if there is one, else
    // to its type node.
    if (linea->at(0).toString().isEmpty() && linea->at(1).toString().isEmpty()) {
        const int sinNombre = NodoSinNombre(arbol, idLinea);
        return sinNombre >= 0 ? sinNombre
                              : BuscarTexto(arbol, TextoNodoTipo(linea->at(2).toString()));
    }
    return NodoDeCarpeta(arbol, linea->at(1).toString(), linea->at(0).toString(), idLinea);
}

// Returns the group of the first row whose code matches and whose program is 0 or the current one.
// Example: "FV" gives "VFA" in the commercial program and "CONFV" in the accounting one, and an
// unknown code gives empty.
QString GrupoPreferenciaOrigen(const QString& codigo, bool comercial)
{
    struct Fila
    {
        const char* codigo;
        int programa; // 0 any, 1 commercial, 2 accounting
        const char* grupo;
    };
    static const Fila tabla[] = {{"CL", 0, "FCL"},   {"PC", 0, "CPE"},   {"AC", 0, "CAL"},
                                 {"FC", 1, "CFA"},   {"FY", 0, "CFE"},   {"LV", 0, "CLI"},
                                 {"PR", 0, "VPR"},   {"PV", 0, "VPE"},   {"AV", 0, "VAL"},
                                 {"FV", 1, "VFA"},   {"FX", 0, "VFE"},   {"RC", 1, "CORE"},
                                 {"RP", 1, "PARE"},  {"FC", 2, "CONFC"}, {"FV", 2, "CONFV"},
                                 {"RP", 2, "CONRP"}, {"RC", 2, "CONRC"}, {"AP", 2, "CONAP"},
                                 {"OT", 2, "CONOT"}, {"ST", 0, "SAT"},   {"MA", 0, "MAC"}};
    const int programa = comercial ? 1 : 2;
    for (const Fila& f : tabla)
        if (codigo == QLatin1String(f.codigo) && (f.programa == 0 || f.programa == programa))
            return QLatin1String(f.grupo);
    return {};
}

bool EsNodoDeLinea(const TNodoCarpeta& nodo)
{
    // A node with a line that opens a folder. A container that shows subfolders does not.
    return nodo.idLinea > 0 && !(nodo.nivel == 2 && nodo.conHijos);
}

int NodoPorDefecto(TDatos& datos, const TValoresSesion& sesion, const QList<TNodoCarpeta>& arbol)
{
    const QString grupo =
        GrupoPreferenciaOrigen(sesion.CodigoOrigenDocumento, sesion.EsProgramaComercial());
    TkvIBDataSet& p = *datos.tPreferencias;
    // An unknown origin, or preferences that are closed or empty, give no default node (-1).
    if (grupo.isEmpty() || !p.isActive() || p.isEmpty())
        return -1;
    auto valor = [&](const char* sufijo) {
        // Field names are the group plus a suffix. A missing field reads as empty, and an empty id
        // becomes 0 through toInt.
        const db::Field* campo = p.findField(grupo + QLatin1String(sufijo));
        return campo ? campo->asString() : QString();
    };
    // Nothing, or a type name alone, finds no node: a type is no folder line.
    const int nodo = NodoDeCarpeta(arbol, valor("_CARPETACONTENEDORA"), valor("_SUBCARPETA"),
                                   valor("_ID_LINEASTIPODOCUMENTOS").toInt());
    return nodo >= 0 && EsNodoDeLinea(arbol[nodo]) ? nodo : -1;
}

// ---- the reference document ----------------------------------------------

QStringList& DatosDocumentoReferencia()
{
    // One record for the whole program, sized kSlotsDocumentoReferencia. Both reference loaders
    // replace it whole.
    static QStringList datos(kSlotsDocumentoReferencia);
    return datos;
}

namespace {

QString TextoReferencia(const QVariant& valor)
{
    // Zero dates are tested first, so they never reach the date formatting.
    if (valor.isNull() || db::isZeroDate(valor))
        return {};
    if (valor.metaType().id() == QMetaType::QDateTime) {
        const QDateTime momento = valor.toDateTime();
        return momento.time() == QTime(0, 0)
                   ? momento.toString(QStringLiteral("dd/MM/yyyy"))
                   : momento.toString(QStringLiteral("dd/MM/yyyy hh:mm:ss"));
    }
    return valor.toString();
}

} // namespace

void CargarDocumentoReferencia(db::Database& base, const TValoresSesion& sesion, int idLinea)
{
    // Only the company and calling program in use: another company's document
    // never lends its account or name. The folder's first document straight
    // from its own table, so that the engine walks the ids in order and stops
    // at the first one instead of sorting the whole folder; a folder without
    // documents gives blanks, as a row of nulls did.
    const std::optional<QVariantList> fila = db::row(
        base,
        QStringLiteral(
            "SELECT FIRST 1 D.TITULO_FICHERO, D.NOMBRE_FICHERO, D.NUMERO_REGISTRO, "
            "D.NUMERO_DOCUMENTO, D.CUENTA, D.NIF, D.TELEFONO, D.NOMBRECUENTA, D.FECHA_DOCUMENTO, "
            "D.PALABRAS_CLAVE, D.IDDOCUMENTOS, D.OBSERVACIONES FROM DOCUMENTOS D WHERE "
            "(D.ID_LINEATIPODOCUMENTO = :ParIdLinea) AND (D.ID_EMPRESAADMINISTRADOR = "
            ":ParIdEmpresaAdministrador) AND (D.PROGRAMAORIGEN = :ParOrigen) ORDER BY "
            "D.IDDOCUMENTOS"),
        {{QStringLiteral("ParIdEmpresaAdministrador"), sesion.IdEmpresaAdministrador},
         {QStringLiteral("ParOrigen"), sesion.ProgramaOrigen},
         {QStringLiteral("ParIdLinea"), idLinea}});
    QStringList datos(kSlotsDocumentoReferencia);
    // Without a row, every slot stays empty.
    for (int i = 0; fila && i < kSlotsDocumentoReferencia && i < fila->size(); ++i)
        datos[i] = TextoReferencia(fila->at(i));
    DatosDocumentoReferencia() = datos;
}

// ---- folder keys -----------------------------------------------------------

bool ComprobarClaveCarpeta(const QString& tecleada, const QString& guardada)
{
    // The comparison itself is done by ClaveCarpetaCorrecta.
    return ClaveCarpetaCorrecta(tecleada, guardada);
}

namespace {

const QString kTituloEscritura = QStringLiteral("Necesita Clave de Escritura");
const QString kEtiquetaEscritura = QStringLiteral("Introduzca la clave de escritura.");
const QString kContacto = QStringLiteral("Ponerse en contacto con su Administrador.");

// What a key or a read-only folder keeps the clerk from doing.
enum class TOperacionClave
{
    Modificar,
    Eliminar,
};

// Example: Eliminar gives the text with "No puede eliminar este documento.", followed by the
// contact line.
QString TextoClaveIncorrecta(TOperacionClave operacion)
{
    const QString verbo = operacion == TOperacionClave::Eliminar ? QStringLiteral("eliminar")
                                                                 : QStringLiteral("modificar");
    return QStringLiteral("\t\n\t\nClave incorrecta, No puede %1 este documento.\t\n").arg(verbo) +
           kContacto;
}

QString TextoSoloLectura(TOperacionClave operacion)
{
    const QString verbo = operacion == TOperacionClave::Eliminar ? QStringLiteral("eliminar")
                                                                 : QStringLiteral("modificar");
    return QStringLiteral("\t\n\t\nNo puede %1 la ficha de este documento\t\n\t\nDocumento de SOLO "
                          "LECTURA.\t\n\t\n")
               .arg(verbo) +
           kContacto;
}

// A key still in clear is replaced once it was answered right. The access was
// given either way: a failure is only logged and the next answer tries again.
void ProtegerClave(const QString& guardada, int idLinea, TColumnaClave columna)
{
    // Skipped when there is no line, the key is already a hash, there is no session data or the
    // database is closed.
    if (idLinea <= 0 || EsHashClaveCarpeta(guardada) || !ExisteDatosSesion())
        return;
    db::Database& base = DatosSesion().BaseDatos;
    if (!base.isOpen())
        return;
    try {
        SustituirClaveEnClaro(base, idLinea, columna, guardada);
    } catch (const std::exception& e) {
        qWarning("No se ha podido proteger la clave de la carpeta %d: %s", idLinea, e.what());
    }
}

enum class TRespuestaClave
{
    Correcta,
    Incorrecta,
    Cancelada,
};

// Asks for a key and compares; the typed text does not outlive the check.
TRespuestaClave PedirClave(const QString& titulo, const QString& etiqueta, const QString& guardada,
                           int idLinea, TColumnaClave columna)
{
    // nullopt means cancelled. An empty typed text is still an answer and is compared.
    std::optional<QString> tecleada = PedirTextoCancelable(titulo, etiqueta, QString());
    if (!tecleada)
        return TRespuestaClave::Cancelada;
    const bool correcta = ComprobarClaveCarpeta(*tecleada, guardada);
    // The typed characters are overwritten with zeros before the optional is reset.
    tecleada->fill(QChar(0));
    tecleada.reset();
    if (!correcta)
        return TRespuestaClave::Incorrecta;
    // The stored key is protected only after a right answer.
    ProtegerClave(guardada, idLinea, columna);
    return TRespuestaClave::Correcta;
}

// A wrong key is told; a cancelled prompt says nothing more.
bool PedirClaveEscritura(const QString& clave, int idLinea, TOperacionClave operacion)
{
    const TRespuestaClave respuesta =
        PedirClave(kTituloEscritura, kEtiquetaEscritura, clave, idLinea, TColumnaClave::Escritura);
    if (respuesta == TRespuestaClave::Incorrecta)
        MensajeAviso(TextoClaveIncorrecta(operacion));
    return respuesta == TRespuestaClave::Correcta;
}

bool PedirAccesoCambiar(const QString& claveLectura, const QString& claveEscritura, int idLinea,
                        TOperacionClave operacion)
{
    // A write key takes precedence. With only a read key the change is refused with a notice, and
    // with no key it is allowed.
    if (!claveEscritura.isEmpty())
        return PedirClaveEscritura(claveEscritura, idLinea, operacion);
    if (claveLectura.isEmpty())
        return true;
    MensajeAviso(TextoSoloLectura(operacion));
    return false;
}

} // namespace

TAccesoDocumento PedirAccesoVer(const QString& claveLectura, const QString& claveEscritura,
                                int idLinea)
{
    // A write key takes precedence: the right answer gives Escritura. Without a write key, a read
    // key is asked for instead.
    if (!claveEscritura.isEmpty())
        return PedirClaveEscritura(claveEscritura, idLinea, TOperacionClave::Modificar)
                   ? TAccesoDocumento::Escritura
                   : TAccesoDocumento::Denegado;
    if (claveLectura.isEmpty())
        return TAccesoDocumento::Libre;
    const TRespuestaClave respuesta = PedirClave(QStringLiteral("Necesita Clave de Lectura"),
                                                 QStringLiteral("Introduzca la clave de Lectura."),
                                                 claveLectura, idLinea, TColumnaClave::Lectura);
    if (respuesta == TRespuestaClave::Correcta)
        return TAccesoDocumento::Lectura;
    if (respuesta == TRespuestaClave::Incorrecta)
        MensajeAviso(QStringLiteral("\t\n\t\nClave incorrecta, No puede visualizar este documento."
                                    "\t\n") +
                     kContacto);
    return TAccesoDocumento::Denegado;
}

void FijarSoloLectura(const QString& ruta, bool soloLectura)
{
    const QFile::Permissions p = QFile::permissions(ruta);
    const QFile::Permissions escritura =
        QFile::WriteOwner | QFile::WriteUser | QFile::WriteGroup | QFile::WriteOther;
    // Read-only clears every write bit. Writable adds only the owner and user write bits.
    QFile::setPermissions(ruta, soloLectura ? (p & ~escritura)
                                            : (p | QFile::WriteOwner | QFile::WriteUser));
}

void PrepararFicheroParaVer(const QString& fichero, const QString& claveLectura,
                            const QString& claveEscritura, int idLinea)
{
    switch (PedirAccesoVer(claveLectura, claveEscritura, idLinea)) {
    case TAccesoDocumento::Denegado:
        // Denial throws EAbort to stop the calling action. Libre leaves the file's permissions as
        // they are.
        throw EAbort();
    case TAccesoDocumento::Escritura:
        FijarSoloLectura(fichero, false);
        break;
    case TAccesoDocumento::Lectura:
        FijarSoloLectura(fichero, true);
        break;
    case TAccesoDocumento::Libre:
        break;
    }
}

bool PedirAccesoModificar(const QString& claveLectura, const QString& claveEscritura, int idLinea)
{
    return PedirAccesoCambiar(claveLectura, claveEscritura, idLinea, TOperacionClave::Modificar);
}

bool PedirAccesoEliminar(const QString& claveLectura, const QString& claveEscritura, int idLinea)
{
    return PedirAccesoCambiar(claveLectura, claveEscritura, idLinea, TOperacionClave::Eliminar);
}

// ---- associations ----------------------------------------------------------

bool AnadirAsociacion(TDatos& datos, int idDocumento, int idAsociado)
{
    // The association set is reopened on this document before the new row is appended.
    TkvIBDataSet& a = *datos.tAsociados;
    a.close();
    a.setParam(F("ParIdDocumento"), idDocumento);
    a.open();
    db::Database& base = DatosSesion().BaseDatos;
    // Unless the post commits, the rollback lets the locks go.
    db::TransactionUnit unidad(base, db::TransactionUnit::Ending::Retaining);
    const QList<QVariantList> guardados =
        db::rows(base,
                 QStringLiteral("SELECT IDDOCUMENTOS FROM DOCUMENTOS WHERE (IDDOCUMENTOS = "
                                ":ParIdDocumento) OR (IDDOCUMENTOS = :ParIdAsociado) WITH LOCK"),
                 {{QStringLiteral("ParIdDocumento"), idDocumento},
                  {QStringLiteral("ParIdAsociado"), idAsociado}});
    // Fewer than two locked rows adds nothing: one document is missing, or both ids are the same
    // and one row is returned.
    if (guardados.size() < 2)
        return false;
    a.append();
    a.fieldByName(F("ID_DOCUMENTO")).setValue(idDocumento);
    a.fieldByName(F("ID_DOCUMENTOASOCIADO")).setValue(idAsociado);
    a.post();
    // The history row is recorded only after the commit.
    unidad.commit();
    datos.RegistrarHistorico(idDocumento, idAsociado, TOperacionHistorico::DocumentoAsociado);
    return true;
}

// ---- marking of the source document ----------------------------------------

QString SentenciaMarcaPosteo(const TValoresSesion& s)
{
    // An empty statement means nothing to mark: there is no initial source document, or the start
    // mode is 3.
    if (s.IdDocumentoOrigenInicial == 0 || s.ModoInicioDocumentos == 3)
        return {};
    const bool modoAlta = s.ModoInicioDocumentos == 2 || s.ModoInicioDocumentos == 21;
    const QString& codigo = s.CodigoOrigenDocumentoInicial;
    const QStringList marcables =
        s.EsProgramaComercial() ? QStringList{"PR", "PV", "PC", "AV", "AC", "FV", "FC", "ST", "MA"}
                                : QStringList{"FV", "FC", "AP"};
    // Start modes 2 and 21 mark any code. Other modes mark only the program's listed codes.
    if (!modoAlta && !marcables.contains(codigo))
        return {};
    return SentenciaMarcaArchivado(s.EsProgramaComercial(), codigo, s.IdDocumentoOrigenInicial);
}
