/*
 * Implements the transaction and audit behaviour of the editable dataset through the before and
 * after hooks of db::EditableDataSet. The hooks set pendiente_ when a change may be waiting.
 * ConfirmarTransaccion and CancelarTransaccion act only when that flag is set, the transaction is
 * active and ControlTransacciones is on, and they clear the flag when they succeed. doBeforePost
 * records which operation is being posted and stamps the audit fields; doAfterPost commits and
 * rethrows a commit failure kept in errorCommit_, and a rollback discards or re-reads the row
 * according to that operation. The busy cursor set in doBeforeOpen is dropped by CursorPorDefecto
 * once an open, post, delete, commit or rollback ends.
 */
#include "kvIBDataSet.h"

#include <QDateTime>
#include <db/Database.h>
#include <db/UsageError.h>
#include <exception>

TkvIBDataSet::TkvIBDataSet(QObject* parent) : db::EditableDataSet(parent)
{
    setBufferChunks(100);
}

TkvIBDataSet::~TkvIBDataSet() = default;

// Commits with commitRetaining, so the transaction stays open for the next change. It returns true
// when there was nothing to commit (no active transaction, nothing pending or control off) or when
// the commit succeeded. It returns false when the user answered No, which rolls back without
// asking again, or when the commit threw; that error is kept for ErrorUltimoCommit.
bool TkvIBDataSet::ConfirmarTransaccion(bool Preguntar)
{
    // A failure is told by the call whose commit failed, never by a later one.
    errorCommit_.reset();
    db::Transaction* tr = transaction();
    if (!tr || !tr->isActive() || !pendiente_ || !ControlTransacciones)
        return true;
    // The question is asked only when Preguntar is set and a text is configured; otherwise si
    // stays true and the commit goes ahead.
    bool si = true;
    if (Preguntar && !TextoAvisoCommit.isEmpty())
        si = PreguntasComponentes().PreguntarSiNo(TextoAvisoCommit);
    if (!si) {
        CancelarTransaccion(false);
        return false;
    }
    try {
        tr->commitRetaining();
        CursorPorDefecto();
        pendiente_ = false;
        return true;
    } catch (const db::DatabaseError& e) {
        errorCommit_ = e;
        return false;
    }
}

// Undoes with rollbackRetaining. It returns false when there was nothing to undo or the user
// refused, and true once it set out to undo, even when the rollback or the re-read threw.
bool TkvIBDataSet::CancelarTransaccion(bool Preguntar)
{
    db::Transaction* tr = transaction();
    if (!tr || !tr->isActive() || !pendiente_ || !ControlTransacciones)
        return false;
    if (Preguntar && !TextoAvisoRollback.isEmpty() &&
        !PreguntasComponentes().PreguntarSiNo(TextoAvisoRollback))
        return false;
    try {
        tr->rollbackRetaining();
        CursorPorDefecto();
        pendiente_ = false;
        // Reached only when rollbackRetaining did not throw; a DatabaseError there skips the
        // cursor reset, leaves pendiente_ set and skips the re-read.
        ReleerTrasRollback();
    } catch (const db::DatabaseError&) {
        // The result stays True: the caller only learns that it was asked to undo.
    } catch (const db::UsageError&) {
        // Re-reading the rows shown is a courtesy; the rollback itself is done.
    }
    return true;
}

// Does nothing on a closed, editing or empty dataset. After an insert the current record is
// discarded. After any other operation the single row is re-read when a refresh statement exists,
// and otherwise the whole dataset is.
void TkvIBDataSet::ReleerTrasRollback()
{
    if (!isActive() || isEditing() || isEmpty())
        return;
    if (ultimaOperacion_ == OperacionInsertar) {
        // The rollback removed the new row from the database.
        discardCurrentRecord();
        return;
    }
    // Show what the database holds again, not the values rolled back.
    if (!refreshSql().isEmpty())
        refreshRecord();
    else
        refresh();
}

// Names are compared exactly against the upper-case forms, and either of the two fields is enough.
bool TkvIBDataSet::TieneCamposAuditoria() const
{
    for (db::Field* campo : fieldList()) {
        if (campo->fieldName() == QLatin1String("USUARIOALTA") ||
            campo->fieldName() == QLatin1String("USUARIOMODIFICACION"))
            return true;
    }
    return false;
}

// Writes the user and the current time into the Alta fields on insert, or into the Modificacion
// fields on edit; any other state writes nothing. Because it is called from doBeforePost, the
// values are posted with the row.
void TkvIBDataSet::SelloAuditoria(int idUsuario)
{
    if (!TieneCamposAuditoria())
        return;
    const QDateTime ahora = QDateTime::currentDateTime();
    if (state() == db::DataSetState::Insert) {
        fieldByName(QStringLiteral("UsuarioAlta")).setValue(idUsuario);
        fieldByName(QStringLiteral("FechaAlta")).setValue(ahora);
    } else if (state() == db::DataSetState::Edit) {
        fieldByName(QStringLiteral("UsuarioModificacion")).setValue(idUsuario);
        fieldByName(QStringLiteral("FechaModificacion")).setValue(ahora);
    }
}

void TkvIBDataSet::doBeforeOpen()
{
    // The busy cursor stays up until doAfterOpen, doOpenFailed or the failure branch below resets
    // it.
    cursor_.emplace();
    try {
        // Companions are made only on the first open, and later opens reuse lista_. The flag is
        // cleared before the call, so a failure inside it is not retried on the next open.
        if (primeraApertura_) {
            lista_ = std::make_unique<TkvListaCampos>();
            primeraApertura_ = false;
            CrearCompanerosCampos(*this, *lista_);
        }
    } catch (const std::exception& e) {
        CursorPorDefecto();
        // A lookup reopened over a connection that broke.
        if (db::isConnectionLost(e))
            throw;
        // Any other failure is shown as a message, and the open still goes on to the base.
        PreguntasComponentes().MostrarMensaje(TextoExcepcion(e));
    }
    db::EditableDataSet::doBeforeOpen();
}

void TkvIBDataSet::doOpenFailed()
{
    CursorPorDefecto();
}

void TkvIBDataSet::doAfterOpen()
{
    db::EditableDataSet::doAfterOpen();
    CursorPorDefecto();
    // A freshly opened dataset has nothing pending.
    pendiente_ = false;
}

void TkvIBDataSet::doAfterClose()
{
    // The statement is unprepared first, and then whatever is still open in the transaction is
    // committed, unless a rollback is the reason for the close.
    unprepare();
    db::EditableDataSet::doAfterClose();
    db::Transaction* tr = transaction();
    // Closed by a rollback: what was pending is being thrown away, not saved.
    if (tr && tr->isActive() && !tr->isRollingBack() && ControlTransacciones)
        tr->commitRetaining();
}

void TkvIBDataSet::doBeforeInsert()
{
    // An insert is marked pending only when its post will commit; the commit itself waits for
    // doAfterPost.
    if (ControlTransacciones && CommitOnPost)
        pendiente_ = true;
    db::EditableDataSet::doBeforeInsert();
}

void TkvIBDataSet::doAfterInsert()
{
    ultimaOperacion_ = OperacionInsertar;
    db::EditableDataSet::doAfterInsert();
}

void TkvIBDataSet::doBeforeEdit()
{
    // The flag is set first because ConfirmarTransaccion does nothing without it; with
    // CommitOnPost, anything left from before is committed, so the edit starts a fresh unit of
    // work.
    pendiente_ = true;
    if (ControlTransacciones && CommitOnPost)
        ConfirmarTransaccion(false);
    db::EditableDataSet::doBeforeEdit();
}

void TkvIBDataSet::doAfterEdit()
{
    ultimaOperacion_ = OperacionEditar;
    db::EditableDataSet::doAfterEdit();
}

void TkvIBDataSet::doBeforePost()
{
    pendiente_ = true;
    // The operation is read from the state, so a later rollback knows whether to discard the row
    // or re-read it.
    if (state() == db::DataSetState::Insert)
        ultimaOperacion_ = OperacionInsertar;
    else if (state() == db::DataSetState::Edit)
        ultimaOperacion_ = OperacionEditar;
    else
        ultimaOperacion_ = OperacionNinguna;
    if (ControlAuditoria)
        SelloAuditoria(IdUsuarioActivo);
    db::EditableDataSet::doBeforePost();
}

void TkvIBDataSet::doAfterPost()
{
    CursorPorDefecto();
    // ConfirmarTransaccion returns false both for a No answer and for a commit that threw, but
    // only the second leaves errorCommit_ set, so only that case is rethrown. The stored copy is
    // cleared before throwing, so it is not reported twice.
    if (ControlTransacciones && CommitOnPost && !ConfirmarTransaccion(AvisoCommit) &&
        errorCommit_) {
        // A commit that failed must not look like a saved change.
        const db::DatabaseError error = *errorCommit_;
        errorCommit_.reset();
        throw error;
    }
    db::EditableDataSet::doAfterPost();
}

void TkvIBDataSet::doBeforeCancel()
{
    // A cancelled edit leaves nothing pending.
    pendiente_ = false;
    db::EditableDataSet::doBeforeCancel();
}

void TkvIBDataSet::doBeforeDelete()
{
    // An edit or key search in progress is cancelled first, and then what was pending is committed
    // before the delete. borrando_ stays set until doAfterDelete, so scrolls made by the delete
    // commit nothing.
    if (isEditing() || state() == db::DataSetState::SetKey)
        cancel();
    borrando_ = true;
    pendiente_ = true;
    if (ControlTransacciones)
        ConfirmarTransaccion(false);
    db::EditableDataSet::doBeforeDelete();
}

void TkvIBDataSet::doAfterDelete()
{
    CursorPorDefecto();
    pendiente_ = true;
    // The delete itself is committed only with CommitOnDelete; otherwise it stays pending.
    if (CommitOnDelete && ControlTransacciones)
        ConfirmarTransaccion(false);
    borrando_ = false;
    db::EditableDataSet::doAfterDelete();
}

void TkvIBDataSet::doBeforeScroll()
{
    db::EditableDataSet::doBeforeScroll();
    // The base runs first. A scroll then commits the pending change, asking first when AvisoCommit
    // is on, except while a delete is moving the cursor.
    if (CommitOnScroll && ControlTransacciones && !borrando_)
        ConfirmarTransaccion(AvisoCommit);
}

void TkvIBDataSet::doOnNewRecord()
{
    // Double fields of a new row that are still null start at 0.0, before the base's new-record
    // handling runs.
    for (db::Field* campo : fieldList()) {
        if (campo->dataType() == db::FieldType::Double && campo->isNull())
            setBufferValue(*campo, 0.0);
    }
    db::EditableDataSet::doOnNewRecord();
}
