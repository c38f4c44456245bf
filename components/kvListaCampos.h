#pragma once

#include "kvCampo.h"

#include <memory>
#include <vector>

class TkvListaCampos
{
public:
    TkvListaCampos() = default;
    ~TkvListaCampos();
    TkvListaCampos(const TkvListaCampos&) = delete;
    TkvListaCampos& operator=(const TkvListaCampos&) = delete;

    TkvCampo& Add(db::Field* campo);
    int Count() const { return static_cast<int>(items_.size()); }
    TkvCampo& Item(int index) const { return *items_.at(static_cast<size_t>(index)); }
    void Clear();

private:
    std::vector<std::unique_ptr<TkvCampo>> items_;
};

namespace db {
class DataSet;
}

// The first-open step the three dataset classes share: a companion for each
// field the dataset holds now, and closed lookup datasets opened again.
void CrearCompanerosCampos(db::DataSet& dataSet, TkvListaCampos& lista);
