#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace scan {

// One option of an open scanner, as its backend describes it; enough to build
// an options dialog of our own.
struct OptionDescriptor
{
    enum class Type
    {
        Bool,
        Int,
        Fixed, // a real number
        String,
        Button,
        Group // a heading for the options that follow
    };
    enum class Unit
    {
        None,
        Pixel,
        Bit,
        Millimetre,
        Dpi,
        Percent,
        Microsecond
    };
    enum class Constraint
    {
        None,
        Range,
        NumberList,
        StringList
    };

    int index = 0;
    QString name; // SANE's well-known name, e.g. "mode", "resolution"
    QString title;
    QString description;
    Type type = Type::Group;
    Unit unit = Unit::None;
    int valueCount = 1; // more than 1: an array (gamma tables and the like)
    bool active = true;
    bool settable = false; // software can set it
    bool readable = false; // software can read it
    bool advanced = false;
    bool automatic = false; // the backend can choose the value itself
    Constraint constraint = Constraint::None;
    double minimum = 0;
    double maximum = 0;
    double step = 0; // 0: any value in the range
    QList<double> numbers;
    QStringList strings;

    // A single value that the user may change now.
    bool editable() const { return active && settable && valueCount == 1; }
};

// A backend's text (option title, description, group, list entry) in the
// user's language, from the translations SANE's backends ship; the text itself
// where there is none. Values still go to the device untranslated.
QString translated(const QString& text);

// Unit suffix as a dialog shows it ("mm", "ppp", "%"); empty for none.
QString unitSuffix(OptionDescriptor::Unit unit);

} // namespace scan
