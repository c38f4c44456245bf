/*
 * Converts colours to and from text by scanning one table of twenty named colours and falling back
 * to hexadecimal, so ColorDeTexto also reads every text TextoDeColor writes.
 */
#include "kvColoresTexto.h"

#include <array>

namespace {

struct ColorConNombre
{
    std::uint32_t valor;
    const char* nombre;
};

// The platform's named colours, in its own order (the first name of a value
// is the one written).
constexpr std::array<ColorConNombre, 20> kColores{{
    {0x000000, "clBlack"}, {0x000080, "clMaroon"},     {0x008000, "clGreen"},
    {0x008080, "clOlive"}, {0x800000, "clNavy"},       {0x800080, "clPurple"},
    {0x808000, "clTeal"},  {0x808080, "clGray"},       {0xC0C0C0, "clSilver"},
    {0x0000FF, "clRed"},   {0x00FF00, "clLime"},       {0x00FFFF, "clYellow"},
    {0xFF0000, "clBlue"},  {0xFF00FF, "clFuchsia"},    {0xFFFF00, "clAqua"},
    {0xFFFFFF, "clWhite"}, {0xC0DCC0, "clMoneyGreen"}, {0xF0CAA6, "clSkyBlue"},
    {0xF0FBFF, "clCream"}, {0xA4A0A0, "clMedGray"},
}};

} // namespace

QString TextoDeColor(std::uint32_t bbggrr)
{
    for (const ColorConNombre& c : kColores)
        if (c.valor == bbggrr)
            return QString::fromLatin1(c.nombre);
    // An unnamed value is padded to eight uppercase digits: 0xABC gives "$00000ABC".
    return QStringLiteral("$") +
           QStringLiteral("%1").arg(bbggrr, 8, 16, QLatin1Char('0')).toUpper();
}

std::optional<std::uint32_t> ColorDeTexto(const QString& texto)
{
    const QString t = texto.trimmed();
    for (const ColorConNombre& c : kColores)
        if (t.compare(QLatin1String(c.nombre), Qt::CaseInsensitive) == 0)
            return c.valor;
    bool ok = false;
    std::uint32_t valor = 0;
    // A lone "$" is refused, and "$1G" fails the hexadecimal read and gives nothing.
    if (t.startsWith(QLatin1Char('$')) && t.size() > 1)
        valor = t.mid(1).toUInt(&ok, 16);
    else if (!t.isEmpty() && (t[0].isDigit() || t[0] == QLatin1Char('-')))
        valor = std::uint32_t(t.toInt(&ok, 10));
    if (!ok)
        return std::nullopt;
    return valor;
}
