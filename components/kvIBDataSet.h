#pragma once

#include "kvListaCampos.h"
#include "kvPreguntas.h"

#include <db/DatabaseError.h>
#include <db/EditableDataSet.h>
#include <memory>
#include <optional>

// The editable table of the program: the editable dataset plus transaction
// control (commit after a post, a delete, before an edit, on a scroll; an
// optional question before the commit whose "No" rolls back) and audit stamps.
class TkvIBDataSet : public db::EditableDataSet
{
    Q_OBJECT

public:
    enum Operacion
    {
        OperacionNinguna = 0,
        OperacionInsertar = 1,
        OperacionEditar = 2
    };

    explicit TkvIBDataSet(QObject* parent = nullptr);
    ~TkvIBDataSet() override;

    QString TextoAvisoCommit;
    bool AvisoCommit = false;
    bool CommitOnScroll = false;
    QString TextoAvisoRollback;
    bool ControlTransacciones = false;
    bool CommitOnDelete = false;
    bool CommitOnPost = false;
    bool ControlAuditoria = false;
    int IdUsuarioActivo = -1;

    bool ConfirmarTransaccion(bool Preguntar);
    bool CancelarTransaccion(bool Preguntar);

    bool Pendiente() const { return pendiente_; }
    Operacion UltimaOperacion() const { return ultimaOperacion_; }
    bool Borrando() const { return borrando_; }
    TkvListaCampos* ListaCampos() const { return lista_.get(); }
    // Why the last ConfirmarTransaccion could not commit; empty when it did, when
    // there was nothing to commit or when its question was answered "No".
    const std::optional<db::DatabaseError>& ErrorUltimoCommit() const { return errorCommit_; }

protected:
    void doAfterClose() override;
    void doAfterDelete() override;
    void doAfterEdit() override;
    void doAfterInsert() override;
    void doAfterOpen() override;
    void doAfterPost() override;
    void doBeforeCancel() override;
    void doBeforeDelete() override;
    void doBeforeEdit() override;
    void doBeforeInsert() override;
    void doBeforeOpen() override;
    void doBeforePost() override;
    void doBeforeScroll() override;
    void doOnNewRecord() override;
    void doOpenFailed() override;

private:
    bool TieneCamposAuditoria() const;
    void SelloAuditoria(int idUsuario);
    void CursorPorDefecto() { cursor_.reset(); }
    void ReleerTrasRollback();

    bool pendiente_ = false;
    Operacion ultimaOperacion_ = OperacionNinguna;
    bool borrando_ = false;
    bool primeraApertura_ = true;
    std::unique_ptr<TkvListaCampos> lista_;
    std::optional<TkvCursorEspera> cursor_;
    std::optional<db::DatabaseError> errorCommit_;
};
