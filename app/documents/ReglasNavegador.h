#pragma once

#include <QList>
#include <QString>

class TDatos;
struct TCarpetaActual;
struct TValoresSesion;

namespace db {
class Database;
}

// The document browser's rules that need no window: the folder tree, what a
// click on one of its nodes puts into the folder context, the folder keys and
// the statement that marks the caller's source document as filed.

// ---- the folder tree -------------------------------------------------------

// One node of the three-level tree, in the order the tree shows them.
struct TNodoCarpeta
{
    int nivel = 1;   // 1 type, 2 container, 3 subfolder
    QString texto;   // "  NAME" or "  NAME;ID"
    QString nombre;  // the name without its two leading blanks
    int idTipo = 0;  // IDTIPOSDOCUMENTOS of its type
    int idLinea = 0; // the line id of the text; 0 on a type node
    int padre = -1;  // index of the parent node
    bool conHijos = false;
};

QString TextoNodoTipo(const QString& nombre);
QString TextoNodoCarpeta(const QString& nombre, int idLinea);
// The line id after the first ";" of a node text; 0 when there is none or it
// is not a number.
int IdLineaDeTexto(const QString& texto);

// The tree of the module database's types, containers and subfolders. A type
// shows no containers only when its last line (nameless ones sort first) has
// none; otherwise one node per container, "  ;ID" for lines without. A container
// shows no subfolders only when its last line (nameless ones sort first) has
// none; otherwise one node per line, "  ;ID" for a line without subfolder.
QList<TNodoCarpeta> ConstruirArbolCarpetas(db::Database& base);

// ---- the folder context ----------------------------------------------------

// Leaves the folder context without a line (type, container, subfolder and
// root cleared).
void VaciarContexto(TCarpetaActual& c);

// Reloads qDocumentos and tDocumentos for the node `indice` of `arbol` (-1:
// none, the empty list) and writes its folder line into datos.CarpetaActual.
// A container that shows subfolders is never a folder line, whatever its
// lines hold: documents are filed only into folders without subfolders. On
// the search page the list keeps the search statement and no line is current.
void RefrescarCarpeta(TDatos& datos, const QList<TNodoCarpeta>& arbol, int indice,
                      bool paginaBusqueda = false);
// A click on a node: ends the start-up context (source document and start
// mode), sets the picked path from the node and its ancestors and refreshes.
// Returns the path label's text.
QString ClicEnNodo(TDatos& datos, TValoresSesion& sesion, const QList<TNodoCarpeta>& arbol,
                   int indice);
// The path label for the picked path of a context.
QString TextoDireccionCarpeta(const TCarpetaActual& carpeta);
// Sets the picked path of a context from the node `indice` and its ancestors
// (none for -1) and returns the path label's text.
QString ElegirCaminoDeNodo(TCarpetaActual& carpeta, const QList<TNodoCarpeta>& arbol, int indice);
// Copies the five context values of a folder line from qTipos; false when the
// line does not exist (the context is then left as it was).
bool CargarContextoLinea(TDatos& datos, int idLinea);
// A context a new archive path can be built from: a line with its type, its
// root and its container.
bool ContextoCompleto(const TCarpetaActual& carpeta);
// Whether the folder line of a context is stored now as the context holds it:
// the same type name, container, subfolder and root, so a path built from the
// context names the line's folder. False when the line is gone.
bool LineaComoSeLeyo(db::Database& base, const TCarpetaActual& carpeta);
// The same, with the line and its type locked by the connection's transaction
// until it ends: another clerk can neither delete nor change them before the
// filing that checked them is committed. A lock another clerk holds is the
// engine's lock conflict.
bool BloquearLineaComoSeLeyo(db::Database& base, const TCarpetaActual& carpeta);
// The refusal of a filing whose folder line is gone or names another folder,
// naming the folder as the tree showed it.
QString TextoCarpetaDesaparecida(const TCarpetaActual& carpeta);

// The node a folder line is shown by: its subfolder node, else its container
// node, else its type node; -1 when none.
int NodoDeLinea(db::Database& base, const QList<TNodoCarpeta>& arbol, int idLinea);
// A node a document can be filed into: it carries a line and shows no
// subfolders below it.
bool EsNodoDeLinea(const TNodoCarpeta& nodo);
// The tree node of the default folder of the session's origin code in the
// company's preferences (tPreferencias): the first node whose text is the
// preference's destination. -1 when there is none, or when it is not a folder
// line (a default given at type level only).
int NodoPorDefecto(TDatos& datos, const TValoresSesion& sesion, const QList<TNodoCarpeta>& arbol);
// The preference group of an origin code for a calling program; empty: none.
QString GrupoPreferenciaOrigen(const QString& codigo, bool comercial);

// ---- the reference document ----------------------------------------------

// The text of twelve columns of a reference document, process-wide: title,
// file name, register number, document number, account, tax id, telephone,
// account name, document date, key words, document id and remarks.
constexpr int kSlotsDocumentoReferencia = 12;
QStringList& DatosDocumentoReferencia();
// Fills every slot from the first document of the folder line filed by the
// session's company and calling program; all empty when it holds none.
void CargarDocumentoReferencia(db::Database& base, const TValoresSesion& sesion, int idLinea);

// ---- folder keys -----------------------------------------------------------

// The one comparison of a typed key with the stored one (a hash, or a key kept
// in clear by an older version), in constant time. An empty answer (a
// cancelled prompt included) never matches a key.
bool ComprobarClaveCarpeta(const QString& tecleada, const QString& guardada);

enum class TAccesoDocumento
{
    Libre,     // no key: the file's attributes stay as they are
    Escritura, // the write key was given: writable
    Lectura,   // the read key was given: read-only
    Denegado,  // a wrong answer (the notice was shown) or a cancelled prompt
};
// Viewing a document of a folder with these keys: the write key is asked when
// there is one, else the read key. Asks through PedirTextoCancelable and shows
// the refusal notice for a wrong key; a cancelled prompt says nothing. With the folder line's id, a
// right answer to a key still kept in clear replaces it by its hash on that line.
TAccesoDocumento PedirAccesoVer(const QString& claveLectura, const QString& claveEscritura,
                                int idLinea = 0);
// Clears or sets the file's write permission (the read-only attribute the
// viewing keys give).
void FijarSoloLectura(const QString& ruta, bool soloLectura);
// Viewing `fichero`: asks its folder's keys and gives the file the attribute
// the answer allows; a refusal ends with EAbort (its notice was shown).
void PrepararFicheroParaVer(const QString& fichero, const QString& claveLectura,
                            const QString& claveEscritura, int idLinea = 0);
// Editing: the write key when there is one; a read key alone forbids it. True
// when allowed; a wrong key or a read-only folder is told, a cancel is not.
bool PedirAccesoModificar(const QString& claveLectura, const QString& claveEscritura,
                          int idLinea = 0);
// Deleting: the same, its refusals speaking of deleting.
bool PedirAccesoEliminar(const QString& claveLectura, const QString& claveEscritura,
                         int idLinea = 0);

// ---- associations ----------------------------------------------------------

// Writes the association (idDocumento, idAsociado) and the document's history
// row "DA". Both documents' rows are locked first, in the transaction of the
// insert, so that another clerk's delete can neither pass unseen nor come in
// between. False, and nothing written, when either is no longer stored.
bool AnadirAsociacion(TDatos& datos, int idDocumento, int idAsociado);

// ---- marking of the source document ----------------------------------------

// The statement that marks the caller's source document after a new document
// was posted from the browser, from the start copies of the session; empty
// when nothing is to be marked.
QString SentenciaMarcaPosteo(const TValoresSesion& sesion);
