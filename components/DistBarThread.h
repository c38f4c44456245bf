#pragma once

#include <QMutex>
#include <QThread>
#include <QWaitCondition>
#include <atomic>

class TDistractBar;

// The busy bar's worker: ticks the bar, then sleeps for its interval, until
// told to end or until a tick fails. Its sleep ends at once when told to end,
// so stopping it never waits for a whole interval.
class TDistractBarThread : public QThread
{
public:
    explicit TDistractBarThread(TDistractBar& bar);
    // Tells the worker to end and waits for it.
    ~TDistractBarThread() override;

    // Used from the next sleep on.
    void setInterval(int milisegundos) { intervalo_ = milisegundos; }
    int Interval() const { return intervalo_; }
    void Terminar();

protected:
    void run() override;

private:
    bool dormir();

    TDistractBar& bar_;
    std::atomic<int> intervalo_{100};
    QMutex espera_;
    QWaitCondition despertar_;
    bool terminar_ = false;
};
