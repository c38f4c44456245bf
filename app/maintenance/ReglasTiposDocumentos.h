#pragma once

#include "data/BloqueoEstructura.h"
#include "data/ClavesCarpeta.h"

#include <QList>
#include <QString>

namespace db {
class Database;
}

// The folder-structure editor's rules that need no window: the three-level
// tree of types, containers and subfolders, the deletes and the renames.
// Every change is committed at once (retaining: the lists open on the same
// connection keep their cursors).

// One node of the editor's tree, in tree order.
struct TNodoEstructura
{
    int nivel = 0;               // 0 type, 1 container, 2 subfolder
    QString nombre;              // NOMBRE, CARPETACONTENEDORA or SUBCARPETA
    int id = 0;                  // the type's id; a container's smallest line; a subfolder's line
    int idTipo = 0;              // IDTIPOSDOCUMENTOS of its type
    QString contenedora;         // the container of levels 1 and 2
    bool sinContenedora = false; // levels 1 and 2: the lines' container is NULL
    int padre = -1;              // index of the parent node
};

// "  NAME;ID", the node text of the editor's tree.
QString TextoNodoEstructura(const TNodoEstructura& nodo);

// Types by code, as the browser's tree shows them: a type shows no containers
// only when its last container row (nameless ones sort first) has no name,
// otherwise one node per container, a nameless one for lines without; a
// container shows no subfolders only when its last subfolder row has none,
// otherwise one node per line, a nameless one for a line without subfolder.
QList<TNodoEstructura> LeerEstructura(db::Database& base);

// The index of the node of that level and id (-1: none). A container is also
// found by its type and name, since its id is whichever line is smallest.
int BuscarNodoEstructura(const QList<TNodoEstructura>& arbol, int nivel, int id);
int BuscarContenedora(const QList<TNodoEstructura>& arbol, int idTipo, const QString& nombre);

// The documents of every company and calling program that a node's delete
// would leave without their folder.
int DocumentosDelNodo(db::Database& base, const TNodoEstructura& nodo);

// Deletes a node as the editor does: a type with all its lines; a container
// with all its lines; a subfolder's line, or only its name when it is the
// container's last one. Refused (nothing changed) while documents remain:
// the refusal's text, empty when deleted.
QString EliminarNodoEstructura(db::Database& base, const TNodoEstructura& nodo);

// A container's new name on every other line of its type that has the old
// one, and in the filing preferences that name it under that type.
void RenombrarContenedora(db::Database& base, int idTipo, const QString& anterior,
                          const QString& nuevo);
// The filing preferences that name a renamed type or subfolder.
void RenombrarTipoEnPreferencias(db::Database& base, int idTipo, const QString& nuevo);
void RenombrarSubCarpetaEnPreferencias(db::Database& base, int idLinea, const QString& anterior,
                                       const QString& nuevo);

// After a container's own line changed its keys: each of its other lines
// whose key equalled the old one takes the new one; committed at once.
void PropagarClavesContenedora(db::Database& base, int idTipo, const QString& contenedora,
                               const TClavesCarpeta& anteriores, const TClavesCarpeta& nuevas);

// ---- what two clerks may add at once: under the structure lock -------------

// A subfolder that the edit dialog adds to a container.
struct TSubcarpetaNueva
{
    int idTipo = 0;
    QString contenedora;
    QString subcarpeta;
    // The new line's keys, in their stored form.
    TClavesCarpeta claves;
    // The container's own line when it had no subfolder: the subfolder goes
    // into it, unless another clerk's got there first.
    int idLineaVacia = 0;
    // The key drawn for a new line (0: the generator's next).
    int idNueva = 0;
};
// Under the structure lock, committed: the line that holds the subfolder now.
// `yaEstaba`: the container had that subfolder already and nothing was written.
// A container that is gone is an ELegajario naming it.
THallado<int> AnadirSubcarpeta(db::Database& base, const TSubcarpetaNueva& nueva);
// The notice for a subfolder the container has already.
QString AvisoSubcarpetaExistente(const QString& subcarpeta, const QString& contenedora);

// A document type that the edit dialog adds.
struct TTipoNuevo
{
    int id = 0;
    // The code the dialog showed; another clerk's type may have taken it.
    QString codigo;
    QString nombre;
    QString raiz;
    QString observaciones;
};
// Under the structure lock, committed: the type with the code shown while no
// other type has it, otherwise with the next free one. The code it got.
QString AnadirTipo(db::Database& base, const TTipoNuevo& tipo);
// The notice for a type that got another code than the one shown.
QString AvisoCodigoCambiado(const QString& mostrado, const QString& dado);

// Whether a stored root can be used as it is: an absolute path once its
// separators are the system's, without blanks around it. A root that is not
// would put the archive below whatever folder the program runs in.
bool EsRaizAbsoluta(const QString& raiz);

// Why a typed folder name cannot be kept (empty: it can): it must not be
// empty nor leave its folder ("/", "\", "..", control characters).
QString MotivoNombreCarpeta(const QString& nombre);

// A root folder the archive can live under: an existing folder named by an
// absolute path (a bare separator names none). A relative path or a folder
// that is not there (an unmounted share) would put the archive elsewhere.
bool EsRaizValida(const QString& ruta);
// The notice for a root that is not valid.
QString AvisoRaizNoValida();
