#pragma once

#include "kvListaCampos.h"
#include "kvPreguntas.h"

#include <db/Query.h>
#include <memory>
#include <optional>

// The query of every window and data module. Before each open it commits what
// is pending on its connection and prepares; after a close it unprepares.
class TkvIBQuery : public db::Query
{
    Q_OBJECT

public:
    explicit TkvIBQuery(QObject* parent = nullptr);
    ~TkvIBQuery() override;

    void Preparar();
    TkvListaCampos* ListaCampos() const { return lista_.get(); }

protected:
    void doBeforeOpen() override;
    void doAfterOpen() override;
    void doAfterClose() override;
    void doOpenFailed() override;

private:
    bool primeraApertura_ = true;
    std::unique_ptr<TkvListaCampos> lista_;
    std::optional<TkvCursorEspera> cursor_;
};
