#pragma once

#include <QString>
#include <core/Error.h>
#include <exception>

// The silent abort: ends the operation in progress; nobody shows anything for it.
class EAbort : public std::exception
{
public:
    const char* what() const noexcept override { return "Operación cancelada"; }
};

// An error of the program with a text for the user.
class ELegajario : public core::Error
{
public:
    using core::Error::Error;
    QString Mensaje() const { return message(); }
};
