/*
 * Animation processes move the lit bars of a TDistractBar through its public BarCount, SetBar and
 * setEnableMask calls, each keeping its own position between steps. The bar calls Reset after
 * creating a process and whenever the bar count changes, and Step on its ticks. Step wraps the
 * subclass's DoStep in BeginUpdate/EndUpdate, so a step's several bar changes become one frame.
 * CrearProcesoAnimacion maps each process kind to its class, with none for apNone.
 */
#include "DistBarProcess.h"

#include <QRandomGenerator>

void TDistractBarAnimateProcess::Step()
{
    Bar.BeginUpdate();
    try {
        DoStep();
    } catch (...) {
        // Closing the update on failure keeps the bar's update counter from staying open, which
        // would stop every later frame.
        Bar.EndUpdate();
        throw;
    }
    Bar.EndUpdate();
}

void TDistractBarAnimateProcess::ClearBars()
{
    Bar.setEnableMask(0);
}

namespace {

class TDBAProcessToLeft : public TDistractBarAnimateProcess
{
public:
    using TDistractBarAnimateProcess::TDistractBarAnimateProcess;
    void Reset() override { posicion_ = 0; }

protected:
    void DoStep() override
    {
        // Checked against the current count at the start of each step, so a smaller count wraps at
        // once.
        if (posicion_ > Bar.BarCount() - 1)
            posicion_ = 0;
        ClearBars();
        Bar.SetBar(posicion_, true);
        ++posicion_;
    }

private:
    int posicion_ = 0;
};

// Wraps to n, not n - 1: one frame of each cycle shows no lit bar.
class TDBAProcessToRight : public TDistractBarAnimateProcess
{
public:
    using TDistractBarAnimateProcess::TDistractBarAnimateProcess;
    void Reset() override { posicion_ = Bar.BarCount() - 1; }

protected:
    void DoStep() override
    {
        if (posicion_ < 0)
            posicion_ = Bar.BarCount();
        ClearBars();
        Bar.SetBar(posicion_, true);
        --posicion_;
    }

private:
    int posicion_ = 0;
};

class TDBAProcessBounce : public TDistractBarAnimateProcess
{
public:
    using TDistractBarAnimateProcess::TDistractBarAnimateProcess;
    void Reset() override
    {
        posicion_ = 0;
        adelante_ = true;
    }

protected:
    void DoStep() override
    {
        // With 5 bars the lit bar runs 0 to 4, jumps from 5 to 3 and runs back to 0, then jumps
        // from -1 to 1 and runs forward, so each end lights once per pass.
        if (adelante_ && posicion_ > Bar.BarCount() - 1) {
            posicion_ = Bar.BarCount() - 2;
            adelante_ = false;
        } else if (!adelante_ && posicion_ < 0) {
            posicion_ = 1;
            adelante_ = true;
        }
        ClearBars();
        Bar.SetBar(posicion_, true);
        posicion_ += adelante_ ? 1 : -1;
    }

private:
    int posicion_ = 0;
    bool adelante_ = true;
};

class TDBAProcessDouble : public TDistractBarAnimateProcess
{
public:
    using TDistractBarAnimateProcess::TDistractBarAnimateProcess;
    void Reset() override
    {
        a_ = 0;
        b_ = Bar.BarCount() - 1;
    }

protected:
    void DoStep() override
    {
        // Two lit bars start at opposite ends and move towards and past each other, each wrapping
        // on its own.
        if (a_ > Bar.BarCount() - 1)
            a_ = 0;
        if (b_ < 0)
            b_ = Bar.BarCount() - 1;
        ClearBars();
        Bar.SetBar(a_, true);
        Bar.SetBar(b_, true);
        ++a_;
        --b_;
    }

private:
    int a_ = 0;
    int b_ = 0;
};

// Only the first 32 bars have a bit of the mask.
class TDBAProcessRandom : public TDistractBarAnimateProcess
{
public:
    using TDistractBarAnimateProcess::TDistractBarAnimateProcess;
    // Reseeded from the system generator on each Reset.
    void Reset() override { azar_.seed(QRandomGenerator::system()->generate()); }

protected:
    void DoStep() override
    {
        ClearBars();
        const int n = Bar.BarCount();
        // A value below 2^n sets a random subset of the first n bits; from 32 bars on a full
        // 32-bit value is used, as 1 << 32 does not fit the type.
        Bar.setEnableMask(n >= 32 ? azar_.generate() : azar_.bounded(std::uint32_t{1} << n));
    }

private:
    QRandomGenerator azar_;
};

class TDBAProcessFillLeft : public TDistractBarAnimateProcess
{
public:
    using TDistractBarAnimateProcess::TDistractBarAnimateProcess;
    void Reset() override
    {
        relleno_ = true;
        posicion_ = 0;
        // Starts from an empty row, lights bars 0 to n - 1 one per step, then darkens them in the
        // same order.
        ClearBars();
    }

protected:
    void DoStep() override
    {
        Bar.SetBar(posicion_, relleno_);
        if (++posicion_ > Bar.BarCount() - 1) {
            posicion_ = 0;
            relleno_ = !relleno_;
        }
    }

private:
    int posicion_ = 0;
    bool relleno_ = true;
};

class TDBAProcessFillRight : public TDistractBarAnimateProcess
{
public:
    using TDistractBarAnimateProcess::TDistractBarAnimateProcess;
    void Reset() override
    {
        relleno_ = true;
        posicion_ = Bar.BarCount() - 1;
        // Mirror of the left fill: starts empty, lights from n - 1 down to 0, then darkens in the
        // same order.
        ClearBars();
    }

protected:
    void DoStep() override
    {
        Bar.SetBar(posicion_, relleno_);
        if (--posicion_ < 0) {
            posicion_ = Bar.BarCount() - 1;
            relleno_ = !relleno_;
        }
    }

private:
    int posicion_ = 0;
    bool relleno_ = true;
};

// Fills towards one end, empties back from it, then fills from the other end.
class TDBAProcessFillBounce : public TDistractBarAnimateProcess
{
public:
    using TDistractBarAnimateProcess::TDistractBarAnimateProcess;
    void Reset() override
    {
        relleno_ = true;
        posicion_ = 0;
        adelante_ = true;
        ClearBars();
    }

protected:
    void DoStep() override
    {
        const int n = Bar.BarCount();
        // With 3 bars: fill 0, 1, 2; turn at 2 and empty 2, 1, 0; turn at 2 and fill 2, 1, 0; turn
        // at 0 and empty 0, 1, 2; then fill from 0 again.
        Bar.SetBar(posicion_, relleno_);
        if (adelante_) {
            if (++posicion_ > n - 1)
                girar(relleno_ ? n - 1 : 0, !relleno_);
        } else {
            if (--posicion_ < 0)
                girar(relleno_ ? 0 : n - 1, relleno_);
        }
    }

private:
    void girar(int posicion, bool adelante)
    {
        posicion_ = posicion;
        adelante_ = adelante;
        relleno_ = !relleno_;
    }

    int posicion_ = 0;
    bool relleno_ = true;
    bool adelante_ = true;
};

} // namespace

std::unique_ptr<TDistractBarAnimateProcess> CrearProcesoAnimacion(TDBAnimProcessType tipo,
                                                                  TDistractBar& bar)
{
    switch (tipo) {
    case apNone:
        return nullptr;
    case apToLeft:
        return std::make_unique<TDBAProcessToLeft>(bar);
    case apToRight:
        return std::make_unique<TDBAProcessToRight>(bar);
    case apBounce:
        return std::make_unique<TDBAProcessBounce>(bar);
    case apDouble:
        return std::make_unique<TDBAProcessDouble>(bar);
    case apRandom:
        return std::make_unique<TDBAProcessRandom>(bar);
    case apFillLeft:
        return std::make_unique<TDBAProcessFillLeft>(bar);
    case apFillRight:
        return std::make_unique<TDBAProcessFillRight>(bar);
    case apFillBounce:
        return std::make_unique<TDBAProcessFillBounce>(bar);
    }
    // An out-of-range enum value also yields none.
    return nullptr;
}
