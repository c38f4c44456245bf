#pragma once

#include <QDate>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <optional>

namespace db {
class DataSet;
}

// The rewriting of a list query's lines and the conditions the filter builder
// writes. Everything here is pure text work over the statement's lines, so the
// windows only wire controls to it.

// "*" -> "%", "?" -> "_", a double quote -> "_": a typed value can never hold
// its literal's delimiter.
QString ConvertirComodines(const QString& texto);
// A bound typed in the number boxes' mask (digits in optional groups of three
// separated by ".", a decimal part after ",", an optional exponent, a leading
// "-" or enclosing parentheses for a negative) written as the engine reads
// it: "1.234,50" gives "1234.50", "(12)" gives "-12". Nothing for any other
// text, so only a number the program read reaches the statement.
std::optional<QString> NormalizarNumero(const QString& texto);
// A date as the statements write it, month/day/year without leading zeros,
// whatever the locale.
QString FechaSql(const QDate& fecha);

enum class TTipoValorFiltro
{
    Texto,
    Numero,
    Fecha,
    Logico,
    Otro // a column type without a value page
};

// What the builder's value page holds when a value is added.
struct TValorFiltro
{
    TTipoValorFiltro tipo = TTipoValorFiltro::Texto;
    bool distinto = false; // text: "Distinto"
    QString texto;
    QString desde, hasta; // numbers, as typed
    QDate fechaDesde, fechaHasta;
    QString logico = QStringLiteral("1");
};

// The condition as a line of its own. Throws ELegajario for a bound that is
// not a number. Empty for a column type without a value page.
QString FragmentoNuevo(const QString& columna, const TValorFiltro& valor);
// The alternative ORed into an existing line of the same column; empty when
// the value is always a line of its own (check boxes, other types).
QString AlternativaFusion(const QString& columna, const TValorFiltro& valor);
// The existing line with the alternative inside its outer group. A line that
// is a NOT group gets an outer group first, so the alternative never lands
// inside the negation.
QString FusionarLinea(const QString& linea, const QString& alternativa);
// The display line: title + " (" + value text + ") ".
QString TextoVisual(const QString& titulo, const TValorFiltro& valor);

// The display lines and their statement lines, paired: every display line
// belongs to exactly one condition, so deleting it removes exactly what it
// shows. Values of one column are ORed into one line, as the builder writes.
class TComposicionFiltro
{
public:
    // Lines from outside (seeded, loaded, edited by hand): paired one to one
    // when the counts agree; otherwise they form one block that is deleted
    // as a whole.
    void Asignar(const QStringList& lineasFiltro, const QStringList& lineasSql);
    // Adds a condition on the column (its statement name). Throws as
    // FragmentoNuevo does, adding nothing.
    void Anadir(const QString& columna, const QString& titulo, const TValorFiltro& valor);
    void Borrar(int indice);
    void BorrarTodo() { entradas_.clear(); }

    QStringList LineasFiltro() const;
    QStringList LineasSql() const;
    int Cuenta() const { return static_cast<int>(entradas_.size()); }

private:
    struct Entrada
    {
        QString visual;
        QString columna;
        std::optional<TValorFiltro> valor; // built here
        QString sqlFija;                   // from outside: the whole line
        int bloque = -1;                   // from outside: entries deleted together
    };
    QList<Entrada> entradas_;
    int siguienteBloque_ = 0;
};

// Tables of the statement's FROM clause and their aliases, upper case:
// "DOCUMENTOS" -> "D". A table without an alias is not in it.
QHash<QString, QString> AliasTablas(const QStringList& sql);
// The name a condition uses for a field's origin "TABLE.COLUMN": the alias
// when the statement declares one, else the origin itself.
QString ColumnaSql(const QString& origen, const QHash<QString, QString>& alias);
// A stored condition with its table-qualified names written with the
// statement's aliases; literals and the rest untouched.
QString TraducirCondicion(const QString& texto, const QHash<QString, QString>& alias);
QStringList TraducirCondiciones(const QStringList& lineas, const QHash<QString, QString>& alias);

// The names a condition may use for the dataset's columns, upper case: the
// field names, the origins' columns, the origins and their alias-qualified
// forms.
QSet<QString> ColumnasPermitidas(const db::DataSet& datos, const QHash<QString, QString>& alias);
// Throws ELegajario unless the lines are conditions over those columns that
// only extend the fixed condition: each top-level part starts with AND, and
// there are only literals, column names, comparisons, LIKE, IS NULL,
// BETWEEN, IN lists and AND/OR/NOT in balanced parentheses.
void ComprobarCondicion(const QStringList& lineas, const QSet<QString>& columnas);

// The first character of the lines that the database's character set
// (ISO8859_1) cannot hold, whole as it was typed (an emoji is one character,
// not two UTF-16 units), with the column of the condition it stands in: the
// last of `columnas` written before it, empty when none is.
struct TCaracterNoGuardable
{
    QString caracter;
    QString columna;
};
std::optional<TCaracterNoGuardable> CaracterNoGuardable(const QStringList& lineas,
                                                        const QStringList& columnas);

// The index, in the list of statement lines, of the line holding the
// statement's own WHERE / ORDER BY; -1 when it has none.
int LineaWhere(const QStringList& sql);
int LineaOrderBy(const QStringList& sql);
// Deletes the lines between the WHERE line and the last line. False, with
// nothing deleted, for a statement without a WHERE.
bool QuitarLineasFiltro(QStringList& sql);
// Inserts the lines before the last line.
void InsertarLineasFiltro(QStringList& sql, const QStringList& lineas);
// Replaces the ORDER BY line with "ORDER BY fields ASC;" (or DESC). False,
// with nothing changed, without one.
bool CambiarOrden(QStringList& sql, const QString& campos, bool ascendente);

// The grid-level routines of the list windows.

class TkvDBGrid;
class TkvIBQuery;
namespace db {
class Database;
class Query;
} // namespace db

// The names a condition may use for the columns of the statement's result.
QSet<QString> ColumnasDeSentencia(db::Database& base, const QStringList& sql);
// Binds the integer master value when the parameter is named.
void EnlazarMaestro(db::Query& consulta, const QString& parametro, const QVariant& valor);
// The query's SQL with `lineas` as its filter: checked as conditions over its
// columns, with table names written in its aliases, and proved to be still
// nothing but a SELECT. Throws ELegajario and leaves the SQL as it was when
// any of that fails. The query must be closed.
void PonerLineasFiltro(db::Query& consulta, const QStringList& lineas);
// The grid's query without filter lines, closed. Without a WHERE line:
// "Imposible Inicializar el Filtro" and nothing deleted.
void QuitarFiltroRejilla(TkvDBGrid& rejilla, const QString& parametro, const QVariant& valor);
// The same on the query itself.
void QuitarFiltroConsulta(db::Query& consulta, const QString& parametro, const QVariant& valor);
// Replaces the ORDER BY line and reopens; the field names are written with
// the statement's aliases.
void OrdenarRejilla(bool ascendente, const QString& campos, db::DataSet* datos,
                    const QVariant& valor, const QString& parametro);
