/*
 * Looks up backends' texts in the sane-backends gettext domain and maps option units to the
 * suffixes a dialog shows.
 */
#include "Options.h"

#include <libintl.h>

namespace scan {

QString translated(const QString& text)
{
    // The static binds the codeset once, on the first call, so that dgettext returns UTF-8 for
    // fromUtf8.
    static const bool utf8 = bind_textdomain_codeset("sane-backends", "UTF-8") != nullptr;
    Q_UNUSED(utf8);
    // gettext maps an empty key to the catalogue header, so empty text is returned unchanged.
    if (text.isEmpty())
        return text;
    const QByteArray key = text.toUtf8();
    return QString::fromUtf8(dgettext("sane-backends", key.constData()));
}

QString unitSuffix(OptionDescriptor::Unit unit)
{
    switch (unit) {
    case OptionDescriptor::Unit::Pixel:
        return QStringLiteral("px");
    case OptionDescriptor::Unit::Bit:
        return QStringLiteral("bits");
    case OptionDescriptor::Unit::Millimetre:
        return QStringLiteral("mm");
    case OptionDescriptor::Unit::Dpi:
        return QStringLiteral("ppp");
    case OptionDescriptor::Unit::Percent:
        return QStringLiteral("%");
    case OptionDescriptor::Unit::Microsecond:
        return QStringLiteral("µs");
    case OptionDescriptor::Unit::None:
        break;
    }
    return {};
}

} // namespace scan
