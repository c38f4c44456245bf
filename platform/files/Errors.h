#pragma once

#include <QString>
#include <stdexcept>

namespace files {

// Base of the file services' errors. The message is the Spanish text the user
// sees; what() gives it in UTF-8 for logs and test output.
class FileError : public std::runtime_error
{
public:
    explicit FileError(const QString& message);
    QString message() const { return message_; }

private:
    QString message_;
};

// A path part that would leave the intended folder or cannot name a file.
class PathError : public FileError
{
public:
    using FileError::FileError;
};

// An INI file that cannot be written, or a name or value it cannot hold.
class IniError : public FileError
{
public:
    using FileError::FileError;
};

} // namespace files
