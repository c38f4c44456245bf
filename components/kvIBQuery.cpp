/*
 * Implements the query around the open and refresh hooks of db::Query. Each open shows a busy
 * cursor, builds the field companions on the first open, commits the connection's active
 * transaction and prepares the statement; doAfterOpen then counts the open. RefrescarFila places a
 * statement in refresco_ for the length of one refreshRecord call, and internalRefresh reads the
 * row through that statement instead of the base's own refresh.
 */
#include "kvIBQuery.h"

#include <QScopeGuard>
#include <db/Database.h>
#include <db/DatabaseError.h>
#include <db/Field.h>
#include <db/Statement.h>
#include <exception>

TkvIBQuery::TkvIBQuery(QObject* parent) : db::Query(parent)
{
    setBufferChunks(100);
}

TkvIBQuery::~TkvIBQuery() = default;

void TkvIBQuery::Preparar()
{
    if (!isPrepared())
        prepare();
}

void TkvIBQuery::doBeforeOpen()
{
    cursor_.emplace();
    // This runs outside the try, so a failure while making companions or reopening a lookup
    // propagates to the caller.
    if (primeraApertura_) {
        lista_ = std::make_unique<TkvListaCampos>();
        primeraApertura_ = false;
        CrearCompanerosCampos(*this, *lista_);
    }
    try {
        // Every change posted on this connection is committed here.
        if (transaction() && transaction()->isActive())
            transaction()->commitRetaining();
        // The statement is prepared only when it is not prepared already; doAfterClose unprepares
        // it, so every reopen prepares again.
        Preparar();
        db::Query::doBeforeOpen();
    } catch (const std::exception& e) {
        // Nothing opens over a connection that broke: the program's reporter
        // tells it, not a box with the engine's text.
        if (db::isConnectionLost(e))
            throw;
        // Any other failure is shown as a message and is not rethrown.
        PreguntasComponentes().MostrarMensaje(TextoExcepcion(e));
    }
}

void TkvIBQuery::doAfterOpen()
{
    ++aperturas_;
    cursor_.reset();
    db::Query::doAfterOpen();
}

void TkvIBQuery::doOpenFailed()
{
    cursor_.reset();
}

void TkvIBQuery::doAfterClose()
{
    unprepare();
    db::Query::doAfterClose();
}

bool TkvIBQuery::ReabrirEn(const QString& campo, const QVariant& valor)
{
    const TkvCursorEspera espera;
    close();
    open();
    return locate(campo, valor);
}

bool TkvIBQuery::Localizar(const QString& campo, const QVariant& valor)
{
    const TkvCursorEspera espera;
    return locate(campo, valor);
}

void TkvIBQuery::RefrescarFila(const QString& sentencia, const QVariantMap& valores)
{
    if (!isActive() || isEmpty() || isEditing() || !database())
        return;
    refresco_.emplace(sentencia, valores);
    // The guard clears refresco_ even when refreshRecord throws, so later refreshes go back to the
    // base's statement.
    auto fin = qScopeGuard([this] { refresco_.reset(); });
    refreshRecord();
}

void TkvIBQuery::internalRefresh(db::Record& registro)
{
    if (!refresco_) {
        db::Query::internalRefresh(registro);
        return;
    }
    db::Statement st(*database());
    st.setSql(refresco_->first);
    for (auto it = refresco_->second.cbegin(); it != refresco_->second.cend(); ++it)
        st.setParam(it.key(), it.value());
    st.execute();
    // Only the first fetched row is used, and the guard closes the statement on every exit after a
    // successful execute.
    auto cerrar = qScopeGuard([&st] { st.close(); });
    if (!st.fetch())
        return;
    // Columns are matched to fields by name; columns with no field, and fields that are not data
    // fields, are skipped.
    for (int c = 0; c < st.columnCount(); ++c)
        if (db::Field* campo = findField(st.column(c).name);
            campo && campo->kind() == db::FieldKind::Data)
            registro.set(campo->index(), st.value(c));
}
