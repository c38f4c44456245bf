#pragma once

#include <QString>
#include <cstdint>
#include <optional>

// The platform's colour notation for stored colours: the identifier of a named
// colour ("clBlack", "clMaroon"), otherwise "$" and eight hexadecimal digits of
// the 0x00BBGGRR number.
QString TextoDeColor(std::uint32_t bbggrr);
// The number a colour text stands for; nothing for a text that is neither an
// identifier nor "$"/hexadecimal/decimal digits. Identifiers ignore letter case.
std::optional<std::uint32_t> ColorDeTexto(const QString& texto);
