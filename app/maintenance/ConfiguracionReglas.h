#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>
#include <optional>

namespace db {
class Database;
}

// The filing preferences' rules that need no window: the statements of the
// editor chain, which folder line stands for a container, and how the
// window's edited row reaches the database.

// ---- the editors' statements -------------------------------------------------

QStringList SentenciaEditorTipos();
// One row per container of the type `:ParIdTipo`, carrying the container's
// line: the lowest line id, the same one the folder chooser's tree gives the
// container node, so that a destination stopping at the container is found.
QStringList SentenciaEditorContenedoras();
// One row per line of the type `:ParIdTipo` and container `:ParCarpeta`,
// the latest fiscal year first.
QStringList SentenciaEditorSubcarpetas();
QStringList FormatoEditorTipos();
QStringList FormatoEditorContenedoras();
QStringList FormatoEditorSubcarpetas();

// The line list of the default fills: container and line of every line of
// `:ParIdTipo`, lowest line first, so that the first one of a container is
// the container's line.
QStringList SentenciaLineasPorDefecto();

// ---- folder lines ------------------------------------------------------------

// The line of a container: its lowest line id; nothing when the type has no
// such container.
std::optional<int> LineaDeContenedora(db::Database& base, int idTipo, const QString& contenedora);
// The line of a container and subfolder (the lowest when repeated).
std::optional<int> LineaDeSubcarpeta(db::Database& base, int idTipo, const QString& contenedora,
                                     const QString& subcarpeta);

// ---- writing the row ---------------------------------------------------------

// Whether two values of a column mean the same: null and empty text mean
// "nothing", and so does a type or line id of 0.
bool MismoValorPreferencia(const QString& columna, const QVariant& a, const QVariant& b);
// The groups (prefixes) whose columns differ between the row as it was read
// and as it is now; a group is written as a whole, so that its five columns
// always come from one user.
QStringList GruposCambiados(const QVariantMap& original, const QVariantMap& actual);

struct TEscrituraPreferencias
{
    int idFila = 0;    // the row read; 0: the window started a new one
    int idNueva = 0;   // the key drawn for a new row; 0: draw one when needed
    int idEmpresa = 0; // ID_EMPRESAADMINISTRADOR
    QString programa;  // PROGRAMA_ORIGEN
    QString nombreEmpresa;
    QVariantMap original; // the row's columns as they were read (empty for a new one)
    QVariantMap actual;   // as the window leaves them
    // Groups only the default fill changed: they fill what was empty, so
    // they are written only while the stored group is still as it was read.
    QStringList condicionales;
};
// Writes the changed groups over what is stored now: onto the row read when
// it is still there, else onto the company and program's row that another
// user created meanwhile, else into a new row. Other users' changes of the
// other groups stay, and so do their changes of a group the window only
// filled by default. Runs in the connection's transaction and does not
// commit. Returns the key of the row written.
struct TResultadoEscritura
{
    int id = 0;             // the key of the row written
    bool insertada = false; // a new row
};
TResultadoEscritura GrabarPreferencias(db::Database& base, const TEscrituraPreferencias& escritura);

// Two first openings of the same company and program confirmed at the same
// moment may each have inserted a row before seeing the other's. Run after
// committing an insert: the rows of the company and program become the one
// with the lowest key, each of its empty groups taken from the first other
// row that has it, and the others are deleted. Does not commit. The key of
// the row that stays; 0 when there is none.
int UnificarPreferencias(db::Database& base, int idEmpresa, const QString& programa);
