#pragma once

#include <QColor>
#include <cstdint>

// Colours written as numbers in the original platform's layout, 0x00BBGGRR:
// red in the low byte, blue in the third. Never read them as Qt's 0xRRGGBB.
namespace kvColor {

constexpr std::uint32_t clBlack = 0x000000;
constexpr std::uint32_t clWhite = 0xFFFFFF;
constexpr std::uint32_t clGray = 0x808080;
constexpr std::uint32_t clFuchsia = 0xFF00FF;
// "No colour": not a plain colour, see ColorDeNumero.
constexpr std::uint32_t clNone = 0x1FFFFFFF;

} // namespace kvColor

// The colour of a 0x00BBGGRR number. A number with its high byte set (no
// colour, the default colour, a system colour) names no plain colour and
// gives an invalid QColor.
QColor ColorDeNumero(std::uint32_t bbggrr);
