#pragma once

#include "kvSentenciasBusqueda.h"

#include <QString>
#include <QStringList>
#include <QVariantMap>

// The item search's statements, derived from the lookup editor's SELECT over
// the items table. Pure functions over statement text, read through the one
// SQL scanner; what the user typed or picked in the tree reaches the engine
// only as bound parameters.

// The order the item search starts with, and the one any unusable stored
// order falls back to.
extern const QString kOrdenArticulosPorDefecto; // "A.CODIGO ASC;"

// What the handed-over statement is made of, for the item search.
struct PartesArticulo
{
    PartesSentencia sentencia;
    QString campoCodigo;    // the first select item, without its alias
    QString campoNombre;    // the second one
    QString aliasDesde;     // the alias of the first FROM table, or the table
    QString aliasArticulos; // the alias of the items table, "A" when none is found
    bool stock = false;     // the statement reads the per-warehouse stock
};
PartesArticulo DescomponerSentenciaArticulo(const QStringList& sql);

// The search modes.
enum class ModoArticulo
{
    Codigo = 0,
    Nombre = 1, // the name field or a chosen column
    Todo = 2,   // any of the item's main text columns
    Nodo = 3,   // an activity or a family group of the tree
    Familia = 4
};

// The family that stands for every family.
extern const QString kTodasLasFamilias; // "Todas"

struct PeticionArticulo
{
    ModoArticulo modo = ModoArticulo::Codigo;
    QString columna;           // mode 1: the column searched (empty: the name field)
    QString texto;             // modes 0-2
    QString nodo;              // mode 3: the activity or group name
    bool pestanaGrupo = false; // mode 3: the node is a family group
    QString familia;           // mode 4
    TOpciones opciones;
    int valorGrupoEmpresas = 0;
    bool verDescatalogados = false;
    QString orden = kOrdenArticulosPorDefecto; // as stored, with its final ";"
};

// The search statement, its count ("contador": the rows the search lists)
// and the values of both.
SentenciaBusqueda ConstruirSentenciaArticulo(const QStringList& sql,
                                             const PeticionArticulo& peticion);

// A stored order when it is one the statement can take: names of its select
// items (their expressions or aliases), each optionally followed by ASC or
// DESC, separated by commas, with or without a final ";". Anything else gives
// the default. The result always ends with ";".
QString OrdenValido(const QString& orden, const QStringList& sql);

// The order the title menu writes: each field with ASC or DESC, and ";".
QString OrdenPorCampos(const QString& campos, bool ascendente);

// The entries of "Otras Búsquedas por Scan", in their order: the title shown,
// the mode and the column searched (empty: the code or name field).
struct BusquedaArticulo
{
    QString titulo;
    ModoArticulo modo;
    QString columna;
};
QList<BusquedaArticulo> OtrasBusquedasArticulo(const QString& aliasArticulos);
