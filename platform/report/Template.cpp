/*
 * Works out a page's size as it lies from its portrait paper size and orientation, finds data sets
 * by name without regard to case, and lists every data set name a template uses.
 */
#include "Template.h"

namespace report {

double PageSetup::pageWidth() const
{
    // Example: A4 (210 × 297) in landscape gives width 297 and height 210.
    return orientation == Orientation::Portrait ? paperWidth : paperHeight;
}

double PageSetup::pageHeight() const
{
    return orientation == Orientation::Portrait ? paperHeight : paperWidth;
}

const DataSetDef* Template::findDataSet(const QString& name) const
{
    for (const DataSetDef& def : dataSets)
        if (def.name.compare(name, Qt::CaseInsensitive) == 0)
            return &def;
    return nullptr;
}

QStringList Template::referencedDataSets() const
{
    QStringList names;
    // Empty names are skipped. Names that differ only in case count once and keep the first
    // spelling.
    auto add = [&names](const QString& name) {
        if (!name.isEmpty() && !names.contains(name, Qt::CaseInsensitive))
            names.append(name);
    };
    // The order is the report data set, then the template's own sets, then those named by field
    // items.
    add(reportDataSet);
    for (const DataSetDef& def : dataSets)
        add(def.name);
    for (const Band& band : bands)
        for (const Item& item : band.items)
            if (item.kind == Item::Kind::Field)
                add(item.dataSet);
    return names;
}

} // namespace report
