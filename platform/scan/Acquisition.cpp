/*
 * Runs Device::acquire on a thread created by start and brings the result back through
 * workerFinished to finish, which runs on this object's thread. There it clears running_ and emits
 * acquired or failed. cancel sets the atomic flag the worker hands to the device and also
 * interrupts the device directly.
 */
#include "Acquisition.h"

#include "Device.h"
#include "Error.h"

#include <QThread>

namespace scan {

Acquisition::Acquisition(Device& device, QObject* parent) : QObject(parent), device_(device)
{
    connect(this, &Acquisition::workerFinished, this, &Acquisition::finish, Qt::QueuedConnection);
}

Acquisition::~Acquisition()
{
    cancel();
    if (thread_)
        thread_->wait();
}

void Acquisition::start()
{
    // thread_ stays set after the scan ends, so any later start returns here and an acquisition
    // scans once.
    if (thread_)
        return;
    running_ = true;
    thread_.reset(QThread::create([this] { run(); }));
    thread_->start();
}

void Acquisition::cancel()
{
    if (!running_)
        return;
    // The flag holds even when the worker has not reached the device yet.
    cancelled_ = true;
    device_.cancel();
}

// On the worker thread: no exception may leave it.
void Acquisition::run()
{
    QImage image;
    QString error;
    bool cancelled = false;
    try {
        // Passing cancelled_ lets the device notice a cancel made before it reached acquire.
        image = device_.acquire(&cancelled_);
    } catch (const Error& e) {
        cancelled = e.isCancelled();
        error = e.message();
    } catch (const std::bad_alloc&) {
        // Caught before std::exception so an allocation failure gets its own message.
        error = QStringLiteral("No hay memoria suficiente para la imagen escaneada");
    } catch (const std::exception& e) {
        error = QString::fromUtf8(e.what());
    }
    emit workerFinished(image, error, cancelled, QPrivateSignal());
}

void Acquisition::finish(const QImage& image, const QString& error, bool cancelled)
{
    running_ = false;
    // The result is dropped both when the worker ended by cancellation and when cancel() came
    // after the worker had already queued its result.
    if (cancelled || cancelled_)
        return;
    if (error.isEmpty())
        emit acquired(image);
    else
        emit failed(error);
}

} // namespace scan
