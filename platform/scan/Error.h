#pragma once

#include <QString>
#include <core/Error.h>

namespace scan {

// A scanner that cannot be reached or fails while it scans. The message ends
// with SANE's own status text when the device gave one.
class Error : public core::Error
{
public:
    // `status` is a SANE_Status; 0 (good) when the failure is not the device's.
    Error(const QString& message, int status);
    // "<what> (<SANE's status text>)".
    static Error fromStatus(const QString& what, int status);

    int status() const { return status_; }
    // True when the scan was cancelled on purpose: nobody reports it.
    bool isCancelled() const;

private:
    int status_ = 0;
};

// SANE's text for a status ("Document feeder jammed", "Error during device I/O").
QString statusText(int status);

} // namespace scan
