#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// The filing preferences: which groups of origins one preference row holds,
// on which page of the preferences window each is edited, which type and
// container names the window proposes for it and what its editors are
// called. Everything the window, its editor chain and the year-subfolder
// creation know about the groups comes from these tables.

enum class TPestanaPreferencias
{
    Ficheros,
    Compras,
    Ventas,
    Cobros,
    Pagos,
    Contabilidad,
    SAT,
    Expedientes
};

struct TGrupoPreferencia
{
    QString prefijo; // "CPE": the columns CPE_NOMBRE, CPE_SUBCARPETA ...
    TPestanaPreferencias pestana;
    QString titulo;            // the row's caption
    bool comercial;            // shown for the commercial program; else for the others
    QString tipo;              // the type name the default fill looks for; empty: none
    QString contenedora;       // the container name the default fill looks for
    int tag;                   // the ">> Crear" button's tag; -1: the row has none
    QString editorTipo;        // base name of the editors; empty: no type editor
    QString editorContenedora; // empty: none
    QString editorSubcarpeta;  // empty: none
    bool resaltado;            // the caption drawn in green
};

// The 26 groups in the order of their rows.
const QList<TGrupoPreferencia>& GruposPreferencias();
// The group with that prefix, or with that button tag; nullptr when none.
const TGrupoPreferencia* GrupoPreferencia(const QString& prefijo);
const TGrupoPreferencia* GrupoPorTag(int tag);
// The groups of a page in row order.
QList<const TGrupoPreferencia*> GruposDePestana(TPestanaPreferencias pestana);

// The pages in the order of their tabs, with their captions.
QList<TPestanaPreferencias> PestanasPreferencias();
QString TituloPestana(TPestanaPreferencias pestana);

// One default fill: the page, the type name it looks for and its groups in
// the order it fills them (not always the order of the rows).
struct TValoresPorDefecto
{
    TPestanaPreferencias pestana;
    QString tipo;
    QStringList grupos;
};
// The seven fills in the order the window runs them.
const QList<TValoresPorDefecto>& RellenosPorDefecto();

// The five columns of a group: type id, line id, type name, container and
// subfolder.
QString ColumnaIdTipo(const QString& prefijo);
QString ColumnaIdLinea(const QString& prefijo);
QString ColumnaNombre(const QString& prefijo);
QString ColumnaContenedora(const QString& prefijo);
QString ColumnaSubcarpeta(const QString& prefijo);
QStringList ColumnasGrupo(const QString& prefijo);

// The groups whose year subfolder a creation with `tag` makes for a calling
// program ("O" commercial, "R" accounting; any other code makes none), in
// tag order; -1 is every group of the program.
QList<const TGrupoPreferencia*> GruposDeCreacion(const QString& programa, int tag);
