#pragma once

#include <QString>
#include <QVariant>
#include <optional>

struct TValoresSesion;

namespace db {
class Database;
}

// Folder keys are stored as salted, slowly derived hashes that fit the
// 35-character key columns: a 3-character marker, an 8-character salt and a
// 24-character digest, both base64url. Keys written before hashing are kept in
// clear until the first right answer replaces them.

constexpr int kLongitudClaveCarpeta = 35;

// The stored form of a typed key; empty for an empty key.
QString HashClaveCarpeta(const QString& clave);
// Whether a stored key is one of our hashes (anything else is a clear key).
bool EsHashClaveCarpeta(const QString& guardada);
// Whether a typed key opens a stored one (hash or clear), in time that does
// not depend on where they differ. An empty stored or typed key never matches.
bool ClaveCarpetaCorrecta(const QString& tecleada, const QString& guardada);
// Whether two texts are equal, in time that depends on neither content.
bool IgualesTiempoConstante(const QString& a, const QString& b);

// The key columns of a folder line.
enum class TColumnaClave
{
    Lectura,
    Escritura
};
// After a right answer to a clear key: the line's column gets the hash of
// that key, only while it still holds the same clear text; committed at once.
// True when a row was changed.
bool SustituirClaveEnClaro(db::Database& base, int idLinea, TColumnaClave columna,
                           const QString& clave);

// A key set on a container protects every line of it. The stored keys of a
// container: those of its smallest line; null for a container not there yet.
struct TClavesCarpeta
{
    QVariant lectura;
    QVariant escritura;
};
TClavesCarpeta ClavesDeContenedora(db::Database& base, int idTipo, const QString& contenedora);
// After a container's own line changed its stored key from `anterior` to
// `nueva`: every other line of the container whose key was `anterior` (a line
// given a key of its own keeps it). Not committed here.
void PropagarClaveContenedora(db::Database& base, int idTipo, const QString& contenedora,
                              TColumnaClave columna, const QVariant& anterior,
                              const QVariant& nueva);
// A new line of a container, its id drawn from the generator, with the
// container's keys. Not committed here. Its id.
int InsertarLineaConClaves(db::Database& base, int idTipo, const QString& contenedora,
                           const QString& subcarpeta);

// What opening or changing a document needs of its row and of its folder
// line, read at the moment it is needed: another clerk may have changed the
// folder's keys, or deleted the document, since a list showed it.
struct TDocumentoAbrir
{
    int idDocumento = 0;
    int idLinea = 0;
    QString rutaServidor;
    QString claveLectura;
    QString claveEscritura;
};
// The document of the session's company and calling program with this id, as
// stored now; none when it is not there (deleted since the list was read).
std::optional<TDocumentoAbrir> LeerDocumentoAbrir(db::Database& base, const TValoresSesion& sesion,
                                                  int idDocumento);
// What the user is told when a listed document is no longer stored.
QString TextoDocumentoInexistente();
