#pragma once

#include "Options.h"

#include <QImage>
#include <QString>
#include <QVariant>
#include <atomic>
#include <optional>

namespace scan {

// What the scanner will deliver with its current options (an estimate until
// the scan starts; height -1 when the device cannot tell, as hand scanners).
struct ScanParameters
{
    int width = 0;
    int height = 0;
    int depth = 0;
    bool color = false;
};

// What a change of an option did besides setting it.
struct SetResult
{
    bool inexact = false;          // the device rounded the value
    bool reloadOptions = false;    // other options changed: read them again
    bool reloadParameters = false; // the image size or format changed
};

// One open scanner. Opened and configured on the GUI thread; acquire() may run
// on a worker thread, as long as nothing else uses the device meanwhile.
// cancel() may be called from any thread. A Session must outlive the device.
class Device
{
public:
    // Throws Error with SANE's status text.
    explicit Device(const QString& name);
    ~Device();
    Device(const Device&) = delete;
    Device& operator=(const Device&) = delete;

    QString name() const { return name_; }

    // Every option but the option count (SANE's option 0).
    QList<OptionDescriptor> options() const;
    std::optional<OptionDescriptor> option(const QString& name) const;

    // bool, int, double or QString; a QVariantList for an array. Throws Error.
    QVariant value(int index) const;
    // Converts the value to the option's type. Throws Error (SANE's status
    // text), also for an option that cannot take a value.
    SetResult setValue(int index, const QVariant& value);
    SetResult setValue(const QString& name, const QVariant& value);
    SetResult setAutomatic(int index);
    SetResult press(int index);

    ScanParameters parameters() const;

    // Scans one page and ends the transfer there: any further pages of a
    // feeder stay unread. Stops as soon as the device allows once cancel() is
    // called or `stop` is set. Throws Error; a cancelled scan throws an Error
    // whose isCancelled() is true.
    QImage acquire(const std::atomic<bool>* stop = nullptr);
    // Stops a running acquire(); no effect on a later one.
    void cancel();

private:
    QString name_;
    void* handle_ = nullptr;
    std::atomic<bool> cancelled_{false};
};

} // namespace scan
