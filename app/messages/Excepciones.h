#pragma once

#include <QString>
#include <stdexcept>

// The silent abort: ends the operation in progress; nobody shows anything for it.
class EAbort : public std::exception
{
public:
    const char* what() const noexcept override { return "Operación cancelada"; }
};

// An error of the program with a text for the user.
class ELegajario : public std::runtime_error
{
public:
    explicit ELegajario(const QString& mensaje)
        : std::runtime_error(mensaje.toStdString()), mensaje_(mensaje)
    {
    }
    const QString& Mensaje() const { return mensaje_; }

private:
    QString mensaje_;
};
