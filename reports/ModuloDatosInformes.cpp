#include "ModuloDatosInformes.h"

#include <stdexcept>

namespace {
TDatosInformes* instancia = nullptr;
}

TDatosInformes& DatosInformes()
{
    if (!instancia)
        throw std::logic_error("the report data module is not created");
    return *instancia;
}

TDatosInformes::TDatosInformes(QObject* parent) : QObject(parent)
{
    setObjectName(QStringLiteral("DatosInformes"));
    instancia = this;
}

TDatosInformes::~TDatosInformes()
{
    if (instancia == this)
        instancia = nullptr;
}
