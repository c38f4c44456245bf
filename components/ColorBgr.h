#pragma once

#include <QColor>
#include <QString>
#include <core/Error.h>
#include <cstdint>

// Colours that the program's forms give as numbers are stored blue in the high
// byte: 0x00BBGGRR, so 7321599 (0x006FB7FF) is an orange, not a light blue.
// Every such number reaches Qt through this function, never as 0xRRGGBB. A
// value with its top byte set (a system colour index there) has no fixed
// colour and is refused.
inline QColor colorBgr(std::uint32_t valor)
{
    if (valor > 0x00FFFFFFu)
        throw core::Error(
            QStringLiteral("Color no válido: 0x%1").arg(valor, 8, 16, QLatin1Char('0')));
    return QColor(static_cast<int>(valor & 0xFFu), static_cast<int>((valor >> 8) & 0xFFu),
                  static_cast<int>((valor >> 16) & 0xFFu));
}
