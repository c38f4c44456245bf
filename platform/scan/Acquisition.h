#pragma once

#include <QImage>
#include <QObject>
#include <QString>
#include <atomic>
#include <memory>

class QThread;

namespace scan {

class Device;

// Scans one page on a worker thread, so that the window stays responsive, and
// hands the result to the thread that created it through a queued signal. The
// worker touches nothing but the device. Destroying a running acquisition
// cancels the scan and waits for the worker; nothing is signalled then.
class Acquisition : public QObject
{
    Q_OBJECT

public:
    // The device must outlive the acquisition and stay unused while it runs.
    explicit Acquisition(Device& device, QObject* parent = nullptr);
    ~Acquisition() override;

    // Starts the scan; once per acquisition.
    void start();
    bool isRunning() const { return running_; }
    // Stops the scan; no signal follows.
    void cancel();

signals:
    void acquired(const QImage& image);
    void failed(const QString& message);
    // Emitted by the worker; delivered queued to this object's thread.
    void workerFinished(const QImage& image, const QString& error, bool cancelled, QPrivateSignal);

private:
    void finish(const QImage& image, const QString& error, bool cancelled);
    void run();

    Device& device_;
    std::unique_ptr<QThread> thread_;
    bool running_ = false;
    std::atomic<bool> cancelled_{false}; // read by the worker
};

} // namespace scan
