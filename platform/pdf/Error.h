#pragma once

#include <QString>
#include <stdexcept>

namespace pdf {

// An image that cannot be encoded or a file that cannot be written. The
// message is the Spanish text the user sees; what() gives it in UTF-8 for logs
// and test output.
class Error : public std::runtime_error
{
public:
    explicit Error(const QString& message);
    QString message() const { return message_; }

private:
    QString message_;
};

} // namespace pdf
