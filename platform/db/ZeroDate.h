#pragma once

#include <QDateTime>
#include <QVariant>

namespace db {

// The zero date-time, 30/12/1899 00:00:00, stands for no date: grids and views
// show it blank, while the stored value, listings and exports keep it.
inline bool isZeroDate(const QVariant& value)
{
    const QDate zero(1899, 12, 30);
    if (value.typeId() == QMetaType::QDate)
        return value.toDate() == zero;
    if (value.typeId() != QMetaType::QDateTime)
        return false;
    const QDateTime moment = value.toDateTime();
    return moment.date() == zero && moment.time() == QTime(0, 0);
}

} // namespace db
