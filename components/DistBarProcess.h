#pragma once

#include "DistBar.h"

#include <memory>

// One way of moving the lit bars of a busy bar. The bar creates it, runs
// Initialize and Reset, then Step on every process tick; Finalize runs before
// it is freed.
class TDistractBarAnimateProcess
{
public:
    explicit TDistractBarAnimateProcess(TDistractBar& bar) : Bar(bar) {}
    virtual ~TDistractBarAnimateProcess() = default;
    TDistractBarAnimateProcess(const TDistractBarAnimateProcess&) = delete;
    TDistractBarAnimateProcess& operator=(const TDistractBarAnimateProcess&) = delete;

    virtual void Initialize() {}
    virtual void Finalize() {}
    virtual void Reset() {}
    // One step inside an update of its own, so the bar draws it once.
    void Step();
    virtual void ClearBars();

protected:
    virtual void DoStep() {}

    TDistractBar& Bar;
};

// The process of each kind; none for apNone.
std::unique_ptr<TDistractBarAnimateProcess> CrearProcesoAnimacion(TDBAnimProcessType tipo,
                                                                  TDistractBar& bar);
