#pragma once

#include <QString>
#include <stdexcept>
#include <string>

namespace core {

// Base of the errors that carry a text for the user. message() is that text,
// in Spanish; what() gives it in UTF-8 for logs and test output, or a longer
// text of the thrower's choice (where it came from, for instance).
class Error : public std::runtime_error
{
public:
    explicit Error(const QString& message)
        : std::runtime_error(message.toStdString()), message_(message)
    {
    }
    Error(const QString& message, const QString& whatText)
        : std::runtime_error(whatText.toStdString()), message_(message)
    {
    }

    QString message() const { return message_; }

private:
    QString message_;
};

} // namespace core
