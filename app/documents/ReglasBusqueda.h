#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <utility>

class TkvIBQuery;
struct TValoresSesion;

// The one statement of the browser's document list: the folder page, the
// search page, start mode 3 and the account search all build it here.

// What the search page's controls hold.
struct TCriteriosBusqueda
{
    QString Titulo;
    QString NombreFichero;
    QString NumeroDocumento;
    QString Cuenta;
    QString Nif;
    QString NombreCuenta;
    QString PalabrasClave;
    QString Observaciones;
    // The folder combos' texts; empty or "TODOS": any.
    QString Tipo;
    QString Contenedora;
    QString Subcarpeta;
    // The users combo's text; empty or "Todos": every user. A typed text that
    // is no item restricts to that text.
    QString Usuario;
    // The origin combo's text and the code it stands for.
    QString TextoOrigen;
    QString OrigenBusqueda;
    // The company combo's text and the id of its selected item (0: none is
    // selected, no restriction).
    QString TextoEmpresa;
    int IdEmpresa = 0;
    // "Todos", "SI" or "NO".
    QString VisiblePlataformaWeb;
    QString VisibleFarol8;
};

struct TSentenciaBusqueda
{
    QStringList lineas;
    // Every value a user typed, in the order the conditions take them.
    QList<std::pair<QString, QVariant>> parametros;
};

// The list statement for the session's start mode and calling program. The
// search page's criteria count only on the search page (and in start mode
// 3): a folder is restricted by the users combo alone, which both pages show,
// and by the start-up's source document.
TSentenciaBusqueda ConstruirSQLBusqueda(const TCriteriosBusqueda& criterios,
                                        const TValoresSesion& sesion, bool paginaBusqueda);
// The folder page's own statement, in the folder's order, restricted to the
// user the users combo shows ("Todos" or empty: every user).
TSentenciaBusqueda SentenciaCarpetaUsuario(const QString& usuario);
// Writes the statement into the closed list query and binds its values; the
// folder line, company and program are bound by who opens it.
void EscribirSentenciaBusqueda(TkvIBQuery& lista, const TSentenciaBusqueda& sentencia);

// The variants a text criterion is searched in: as typed, upper case, lower
// case, capitalised; only A to Z change case. `capitalizada` false leaves the
// last one out.
QStringList VariantesBusqueda(const QString& texto, bool capitalizada = true);

// The origin code of an origin combo item; a text that is no item is its own
// code, "Todos" stays "Todos".
QString CodigoOrigenBusqueda(const QString& texto);
// The origin combo's items in their order, "Todos" first.
QStringList ElementosOrigenBusqueda();
