#pragma once

#include <QString>
#include <stdexcept>

namespace db {

// A call the data layer cannot serve because of how it was made, not because
// of the engine: a step in the wrong state, a field or parameter that does not
// exist, a dataset without its statement. what() is the message alone (UTF-8),
// as the program's reporters show it; context() says where it happened.
class UsageError : public std::logic_error
{
public:
    explicit UsageError(const QString& message, const QString& context = {},
                        const QString& sql = {});

    QString message() const { return message_; }
    QString context() const { return context_; }
    QString sql() const { return sql_; }

private:
    QString message_;
    QString context_;
    QString sql_;
};

} // namespace db
