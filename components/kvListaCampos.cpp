/*
 * Keeps the field companions in the order they were made, each owned through a unique_ptr, and
 * builds them for a dataset.
 */
#include "kvListaCampos.h"

TkvListaCampos::~TkvListaCampos()
{
    Clear();
}

TkvCampo& TkvListaCampos::Add(db::Field* campo)
{
    items_.push_back(std::make_unique<TkvCampo>(campo));
    // The reference stays valid while the list holds the item, since growing the vector moves only
    // the pointers.
    return *items_.back();
}

void TkvListaCampos::Clear()
{
    // First to last, as the companions were made.
    for (auto& item : items_)
        item.reset();
    items_.clear();
}

#include <db/DataSet.h>

void CrearCompanerosCampos(db::DataSet& dataSet, TkvListaCampos& lista)
{
    for (db::Field* campo : dataSet.fieldList()) {
        lista.Add(campo);
        db::DataSet* busqueda = campo->lookupDataSet();
        // Lookup datasets that are already open are left as they are.
        if (campo->kind() == db::FieldKind::Lookup && busqueda && !busqueda->isActive()) {
            busqueda->close();
            busqueda->open();
        }
    }
}
