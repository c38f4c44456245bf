#pragma once

#include <QString>
#include <stdexcept>

namespace scan {

// A scanner that cannot be reached or fails while it scans. The message is
// the Spanish text the user sees, ending with SANE's own status text when the
// device gave one; what() gives it in UTF-8 for logs and test output.
class Error : public std::runtime_error
{
public:
    // `status` is a SANE_Status; 0 (good) when the failure is not the device's.
    Error(const QString& message, int status);
    // "<what> (<SANE's status text>)".
    static Error fromStatus(const QString& what, int status);

    QString message() const { return message_; }
    int status() const { return status_; }
    // True when the scan was cancelled on purpose: nobody reports it.
    bool isCancelled() const;

private:
    QString message_;
    int status_ = 0;
};

// SANE's text for a status ("Document feeder jammed", "Error during device I/O").
QString statusText(int status);

} // namespace scan
