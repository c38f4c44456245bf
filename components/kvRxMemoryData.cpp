/*
 * Extends the in-memory data set through its event hooks. The first open builds a field list and
 * its companions. Inserts and edits record the last operation. A delete first cancels any pending
 * edit. New records start their double and small integer data fields at zero.
 */
#include "kvRxMemoryData.h"

#include "kvPreguntas.h"

#include <db/DatabaseError.h>
#include <exception>

TkvRxMemoryData::TkvRxMemoryData(QObject* parent) : db::MemoryDataSet(parent) {}

TkvRxMemoryData::~TkvRxMemoryData()
{
    lista_.reset();
}

void TkvRxMemoryData::doBeforeOpen()
{
    try {
        // Built on the first open only; later opens keep the same list.
        if (primeraApertura_) {
            lista_ = std::make_unique<TkvListaCampos>();
            primeraApertura_ = false;
            CrearCompanerosCampos(*this, *lista_);
        }
        db::MemoryDataSet::doBeforeOpen();
    } catch (const std::exception& e) {
        PreguntasComponentes().MostrarMensaje(QStringLiteral("Error en DoBeforeOpen: ") +
                                              TextoExcepcion(e));
    }
}

void TkvRxMemoryData::doAfterEdit()
{
    ultimaOperacion_ = OperacionEditar;
    db::MemoryDataSet::doAfterEdit();
}

void TkvRxMemoryData::doAfterInsert()
{
    ultimaOperacion_ = OperacionInsertar;
    db::MemoryDataSet::doAfterInsert();
}

void TkvRxMemoryData::doBeforeDelete()
{
    // With no rows the base hook is skipped too.
    if (recordCount() == 0)
        return;
    if (isEditing() || state() == db::DataSetState::SetKey)
        cancel();
    db::MemoryDataSet::doBeforeDelete();
}

void TkvRxMemoryData::doBeforePost()
{
    // Read from the state at post time: posting from any other state sets OperacionNinguna.
    if (state() == db::DataSetState::Insert)
        ultimaOperacion_ = OperacionInsertar;
    else if (state() == db::DataSetState::Edit)
        ultimaOperacion_ = OperacionEditar;
    else
        ultimaOperacion_ = OperacionNinguna;
    db::MemoryDataSet::doBeforePost();
}

void TkvRxMemoryData::doOnNewRecord()
{
    db::MemoryDataSet::doOnNewRecord();
    for (db::Field* campo : fieldList()) {
        if (campo->kind() != db::FieldKind::Data)
            continue;
        if (campo->dataType() == db::FieldType::Double)
            setBufferValue(*campo, 0.0);
        else if (campo->dataType() == db::FieldType::SmallInt)
            setBufferValue(*campo, 0);
    }
}
