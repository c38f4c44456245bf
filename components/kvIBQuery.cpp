#include "kvIBQuery.h"

#include <db/Database.h>
#include <db/DatabaseError.h>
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
    if (primeraApertura_) {
        lista_ = std::make_unique<TkvListaCampos>();
        primeraApertura_ = false;
        CrearCompanerosCampos(*this, *lista_);
    }
    try {
        // Every change posted on this connection is committed here.
        if (transaction() && transaction()->isActive())
            transaction()->commitRetaining();
        Preparar();
        db::Query::doBeforeOpen();
    } catch (const std::exception& e) {
        // Nothing opens over a connection that broke: the program's reporter
        // tells it, not a box with the engine's text.
        if (db::isConnectionLost(e))
            throw;
        PreguntasComponentes().MostrarMensaje(TextoExcepcion(e));
    }
}

void TkvIBQuery::doAfterOpen()
{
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
