/*
 * Takes red, green and blue from the number's three low bytes, lowest first.
 */
#include "kvColores.h"

QColor ColorDeNumero(std::uint32_t bbggrr)
{
    if (bbggrr & 0xFF000000u)
        return {};
    return QColor(int(bbggrr & 0xFF), int((bbggrr >> 8) & 0xFF), int((bbggrr >> 16) & 0xFF));
}
