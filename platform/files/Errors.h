#pragma once

#include <QString>
#include <core/Error.h>

namespace files {

// Base of the file services' errors.
class FileError : public core::Error
{
public:
    using core::Error::Error;
};

// A path part that would leave the intended folder or cannot name a file.
class PathError : public FileError
{
public:
    using FileError::FileError;
};

// A file that cannot be written.
class WriteError : public FileError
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
