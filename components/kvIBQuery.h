#pragma once

#include "kvListaCampos.h"
#include "kvPreguntas.h"

#include <QVariantMap>
#include <db/Query.h>
#include <memory>
#include <optional>
#include <utility>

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
    // Reads the query again and stands on the first row whose `campo` holds
    // `valor`. One busy cursor covers the read and the walk to that row, which
    // over a long list is most of the wait. False when no row holds it.
    bool ReabrirEn(const QString& campo, const QVariant& valor);
    // The walk alone, under the busy cursor.
    bool Localizar(const QString& campo, const QVariant& valor);
    // How many times it was opened: a caller tells by it whether somebody
    // read it meanwhile.
    int Aperturas() const { return aperturas_; }
    // Reads the current row again through `sentencia`, a SELECT of that one
    // row that names its columns as the query does; the other rows and the
    // cursor stay where they are. A row it no longer finds is left as shown.
    void RefrescarFila(const QString& sentencia, const QVariantMap& valores);

protected:
    void doBeforeOpen() override;
    void doAfterOpen() override;
    void doAfterClose() override;
    void doOpenFailed() override;
    void internalRefresh(db::Record& registro) override;

private:
    bool primeraApertura_ = true;
    int aperturas_ = 0;
    std::unique_ptr<TkvListaCampos> lista_;
    std::optional<TkvCursorEspera> cursor_;
    // The statement of the row RefrescarFila reads, while it reads it.
    std::optional<std::pair<QString, QVariantMap>> refresco_;
};
