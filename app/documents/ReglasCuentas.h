#pragma once

#include "data/ClavesCarpeta.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <optional>

struct TValoresSesion;

namespace db {
class Database;
}

// The account view's rules that need no window: the group and row texts of
// its tree, the masked web-platform password, the title and the documents it
// acts on.

// ---- the tree's texts ------------------------------------------------------

// The caption of the group of an origin code, three blanks first; any code
// without one of its own, or none, is "   SIN ESPECIFICAR".
QString TituloGrupoOrigen(const QString& codigo);
// A group row: caption + " - [" + count + "]".
QString TextoGrupo(const QString& codigo, int total);
// The name of a file-type letter; empty for a letter without one.
QString NombreTipoFichero(const QString& letra);
// A value put in a row: its ";" would start another column, so it becomes
// ". "; a line break would split the row, so it becomes a blank.
QString ValorFila(const QString& valor);
// A document date as the row shows it: the day, and the time when it has one.
QString TextoFechaDocumento(const QVariant& fecha);

// One document of the account as its row needs it.
struct TDocumentoCuenta
{
    int idDocumento = 0;
    int idLinea = 0;
    QString origen; // empty: none
    QString titulo;
    QString tipo;
    QVariant fecha;
    QString observaciones;
    QString nombreFichero;
};

// Characters of the notes a row shows.
constexpr int kLargoObservacionesFila = 100;

// A document row: two blanks + title; type name; date; the first 100
// characters of the notes; file name; folder-line id.
QString TextoDocumento(const TDocumentoCuenta& documento);

// The documents of one origin in list order, and the group row's text.
struct TGrupoCuenta
{
    QString origen;
    QString texto;
    QList<TDocumentoCuenta> documentos;
};
// The groups of documents listed by origin: a new group wherever the origin
// changes, so that codes sharing a caption still make groups of their own.
// No document at all gives one empty group without origin.
QList<TGrupoCuenta> AgruparDocumentos(const QList<TDocumentoCuenta>& documentos);

// ---- the title band --------------------------------------------------------

// The account name as the window shows it: upper case, every "#" a blank.
QString NombreCuentaMostrado(const QString& nombre);
// "CUENTA:  " + code + " - " + name.
QString TituloCuenta(const QString& codigo, const QString& nombre);
// A stored password as shown: a fixed mask whatever its length; nothing when
// there is none.
QString MascaraContrasenia(const QString& clave);

// ---- the documents the view acts on ----------------------------------------

// The statement of the account's documents, by origin and newest date first.
QString SentenciaDocumentosCuenta();

// Fills the shared reference record from the document with this id of the
// session's company and calling program; false, and the record untouched,
// when it is not there.
bool CargarReferenciaDocumento(db::Database& base, const TValoresSesion& sesion, int idDocumento);
