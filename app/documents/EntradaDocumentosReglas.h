#pragma once

#include <QColor>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <optional>

namespace db {
class Database;
class DataSet;
} // namespace db

// The entry sheet's rules that do not need its window: the file type of a
// chosen file, the names a user types, the association by file name after a
// filing and the marking of the caller's source document after a
// several-files filing.

// The type letter and picture of a chosen file, by its extension compared
// exactly (".PDF" is not ".pdf"); anything unlisted is an image.
struct TTipoElegido
{
    QString letra;
    int icono = 4;
};
TTipoElegido TipoPorExtension(const QString& ruta);

// A file or scan name typed on the sheet names one file inside the archive
// folder: a separator, "." or "..", or a control character is refused with
// files::PathError.
void ComprobarNombreFichero(const QString& nombre);

// The colour of the origin label for the origin's shown name.
QColor ColorOrigen(const QString& nombreOrigen);
// The account caption for the origin combo's position.
QString TextoTipoCuenta(int indiceOrigen);

// ---- association by file name -----------------------------------------------------

// The archive name of the companion document of a filed file: its name
// without the extension (of any length), "_1", and ".pdf" for type "P" or
// ".doc" for any other. Empty for an empty name.
QString NombreAsociable(const QString& nombreFichero, const QString& tipo);

// Where the new document was filed: only a document of the same company,
// calling program and folder line is a companion, and never the document
// itself.
struct TDocumentoAsociable
{
    int idDocumento = 0;
    QVariant idEmpresaAdministrador;
    QVariant programaOrigen;
    QVariant idLinea;
};
// The filing place of a stored document; nothing when it does not exist.
std::optional<TDocumentoAsociable> LeerDocumentoAsociable(db::Database& base, int idDocumento);
// Locks a document's row in the connection's transaction until it ends, so
// that another user's delete cannot land before what is written for it is
// committed; false when the row is gone. Another user's uncommitted change of
// the row is a lock conflict.
bool BloquearDocumento(db::Database& base, int idDocumento);
// The statement that finds the companion; a null value of the document is
// matched as null.
QString SentenciaBuscarAsociable(const TDocumentoAsociable& nuevo);
// The id of the first companion named `nombre`; nothing when there is none.
std::optional<int> BuscarDocumentoAsociable(db::Database& base, const QString& nombre,
                                            const TDocumentoAsociable& nuevo);

// ---- marking after a several-files filing -----------------------------------------------

// The statement that marks the source document handed over at start as filed,
// as single-file posting marks it; empty when nothing is to be marked.
QString SentenciaMarcaVariosFicheros(bool comercial, int idDocumentoOrigen,
                                     const QString& codigoOrigen, int modoInicioDocumentos);

// ---- searches of the caller's parties and accounts ----------------------------------------

// The searches of the search menu, each through a hidden lookup editor on the
// caller's database.
enum class TBusquedaCuenta
{
    Clientes,
    Proveedores,
    Cuentas
};

// A column of the chosen row and the field of the record it goes into.
struct TCampoCopiado
{
    QString origen;
    QString destino;
};

// What the lookup editor of a search is made of: its name, its statement,
// the columns of its search window (field@width@title), whether the company
// group restricts it, and which columns of the chosen row fill the record.
struct TDefinicionBusqueda
{
    QString editor;
    QStringList sql;
    QStringList formato;
    bool porGrupoEmpresas = false;
    QList<TCampoCopiado> copias;
};
const TDefinicionBusqueda& DefinicionBusqueda(TBusquedaCuenta busqueda);

// Copies the columns of `fila` named by `copias` into the current record of
// `registro`, all or none: a value longer than its field is refused with
// ELegajario before anything is written. A null column leaves the field null.
void CopiarFilaElegida(const db::DataSet& fila, db::DataSet& registro,
                       const QList<TCampoCopiado>& copias);
