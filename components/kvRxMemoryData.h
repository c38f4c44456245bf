/*
 * Declares the in-memory table that keeps its field list, built on its first open, and the kind of
 * its last begun or posted change, read through UltimaOperacion.
 */
#pragma once

#include "kvListaCampos.h"

#include <db/MemoryDataSet.h>
#include <memory>

// The in-memory table of the program.
class TkvRxMemoryData : public db::MemoryDataSet
{
    Q_OBJECT

public:
    enum Operacion
    {
        OperacionNinguna = 0,
        OperacionInsertar = 1,
        OperacionEditar = 2
    };

    explicit TkvRxMemoryData(QObject* parent = nullptr);
    ~TkvRxMemoryData() override;

    Operacion UltimaOperacion() const { return ultimaOperacion_; }
    TkvListaCampos* ListaCampos() const { return lista_.get(); }

protected:
    void doAfterEdit() override;
    void doAfterInsert() override;
    void doBeforeDelete() override;
    void doBeforeOpen() override;
    void doBeforePost() override;
    void doOnNewRecord() override;

private:
    // Cleared by the first open, which builds lista_.
    bool primeraApertura_ = true;
    std::unique_ptr<TkvListaCampos> lista_;
    Operacion ultimaOperacion_ = OperacionNinguna;
};
