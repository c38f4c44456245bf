#pragma once

#include <QFlags>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>

// The statements the lookup editor and its search window derive from the
// editor's own SELECT. Pure functions over statement text, read through the
// one SQL scanner, so a WHERE in a subselect or a literal is never taken for
// the statement's own. What the user typed reaches the engine only as bound
// parameters.

enum class TOpcion
{
    Filtrar_por_Grupo_de_Empresas = 0x01,
    Filtrar_por_Empresa = 0x02,
    Incluir_Valores_Repetidos = 0x04,
    Es_Compras = 0x08,
    Es_Tabla_Articulos = 0x10,
    Es_Tabla_Clientes = 0x20,
    Usar_Datos_Auxiliares = 0x40
};
Q_DECLARE_FLAGS(TOpciones, TOpcion)
Q_DECLARE_OPERATORS_FOR_FLAGS(TOpciones)

// The options as stored: of each pair that exclude each other (company group
// or company, items or customers table) one alone is kept, both are dropped.
TOpciones OpcionesExclusivas(TOpciones opciones);

// What the statement is made of, for building on it.
struct PartesSentencia
{
    QString primeraColumna;     // the first select item, without its alias
    QString segundaColumna;     // the second one, empty when there is none
    QString tabla;              // the first table of FROM
    QString calificador;        // its alias, or the table name
    QString cabeza;             // up to the statement's WHERE, or to its end when it has none
    QString condicion;          // what the statement's own WHERE asks, or empty
    QString resto;              // GROUP BY, HAVING, PLAN: what follows the conditions
    QString orden;              // ORDER BY (and ROWS), or empty
    qsizetype inicioLista = -1; // where the select list starts in `cabeza`
    bool distinct = false;
    int columnas = 0; // select items; 0 when one of them is a "*"
};
PartesSentencia DescomponerSentencia(const QStringList& sql);

// Whether the column is an aggregate the search condition cannot filter.
bool EsAgregado(const QString& columna);

// The three (or four) prefix tests on `columna` that match `texto` as typed,
// upper-cased or lower-cased; `contiene` also lets the text start anywhere.
// Each pattern is its own parameter, cast wide enough for the pattern so that
// a code as long as its column is no truncation error.
QString CondicionTexto(const QString& columna, const QString& texto, bool contiene, bool esNulo,
                       QVariantMap& parametros);

// The statement and its values.
struct SentenciaBusqueda
{
    QStringList sql;
    QVariantMap parametros;
    QString cuenta; // the count of the rows `sql` lists (search window only)
};

// The lookup editor's validation without a window: the editor's statement
// filtered by the typed text on its first column, ordered by it.
struct OpcionesValidacion
{
    TOpciones opciones;
    int valorGrupoEmpresas = 0;
};
SentenciaBusqueda SentenciaValidacion(const QStringList& sql, const QString& texto,
                                      const OpcionesValidacion& opciones);

// The search window's statement and count.
struct PeticionBusqueda
{
    int modo = 0;            // 0 code, 1 name, 2 containing
    QString columnaBusqueda; // modes 1 and 2: the column searched
    QString texto;
    TOpciones opciones;
    int valorGrupoEmpresas = 0;
    bool verDescatalogados = false;
};
SentenciaBusqueda ConstruirSentenciaBusqueda(const QStringList& sql,
                                             const PeticionBusqueda& peticion);

// Column layout lines of a search grid: "field@width@title".
struct ColumnaFormato
{
    QString campo;
    QString titulo;
    int ancho = 0;
    bool anchoValido = false;
};
ColumnaFormato LeerColumnaFormato(const QString& linea);
// The sum of the widths in characters, a title wider than its column counting
// for its length plus 6.
int AnchoTotalColumnas(const QStringList& formato);
// The window's width in pixels for a width total.
int AnchoVentanaBusqueda(int anchoTotal, bool tarifaVisible);
// The grid's column lines ("field<Tab>width<Tab>title").
QStringList LineasRejilla(const QStringList& formato);

// For each column of `formato` that the statement names, its field and the
// expression it comes from, as written in the statement: what the grid
// filter searches on.
QList<QPair<QString, QString>> OrigenesColumnas(const QStringList& sql, const QStringList& formato);

// An ORDER BY on the given comma-separated fields, each ascending or
// descending, in place of the statement's own order.
QStringList OrdenarSentencia(const QStringList& sql, const QString& campos, bool ascendente);

// The named parameters of a lookup editor's statement.
class TkvParametrosSQL
{
public:
    struct Parametro
    {
        QString nombre;
        QVariant valor;
    };

    // The parameter of that name (any letter case), added when missing.
    Parametro& Add(const QString& nombre);
    // The parameter of that name; an unknown name is an error that names it.
    Parametro& ParamByName(const QString& nombre);
    const Parametro* Buscar(const QString& nombre) const;
    int Count() const { return static_cast<int>(items_.size()); }
    const Parametro& Item(int indice) const { return items_.at(indice); }
    void Clear() { items_.clear(); }
    // Every value by name, as the statement helpers bind them.
    QVariantMap Valores() const;

private:
    QList<Parametro> items_;
};
