#include "DistBarThread.h"

#include "DistBar.h"

#include <QDeadlineTimer>
#include <exception>

TDistractBarThread::TDistractBarThread(TDistractBar& bar) : bar_(bar) {}

TDistractBarThread::~TDistractBarThread()
{
    Terminar();
    wait();
}

void TDistractBarThread::Terminar()
{
    QMutexLocker bloqueo(&espera_);
    terminar_ = true;
    despertar_.wakeAll();
}

// False when told to end.
bool TDistractBarThread::dormir()
{
    QMutexLocker bloqueo(&espera_);
    QDeadlineTimer plazo(intervalo_.load());
    while (!terminar_) {
        if (!despertar_.wait(&espera_, plazo))
            break;
    }
    return !terminar_;
}

void TDistractBarThread::run()
{
    // Nothing may escape a thread; a failed tick stops the animation, which
    // stays still until it is switched off and on again.
    try {
        do {
            bar_.Tick();
        } while (dormir());
    } catch (const std::exception& error) {
        qWarning("La barra de espera se ha detenido: %s", error.what());
    } catch (...) {
        qWarning("La barra de espera se ha detenido por un error desconocido");
    }
}
