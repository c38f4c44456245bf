/*
 * Implements a dataset field that keeps only its definition and reaches its value through the
 * owning DataSet's current record, so every read and write goes through currentValue and
 * setCurrentValue. The typed getters map NULL to an empty or zero result. text() and setText()
 * convert between the value and the text a grid shows or an editor takes. onGetText and onSetText
 * replace that conversion whole.
 */
#include "Field.h"

#include "DataSet.h"
#include "DatabaseError.h"

#include <QLocale>

namespace db {

Field::Field(DataSet& dataSet, const QString& name, FieldType type, FieldKind kind, int size)
    : dataSet_(dataSet), name_(name), type_(type), kind_(kind), size_(size)
{
}

int Field::displayWidth() const
{
    if (displayWidth_ > 0)
        return displayWidth_;
    switch (type_) {
    case FieldType::String:
        // A string is as wide as its size or its label, whichever is longer: size 5 with label
        // "Código" gives 6.
        return qMax(size_, static_cast<int>(displayLabel().size()));
    case FieldType::DateTime:
        return 18;
    case FieldType::SmallInt:
        return 6;
    case FieldType::Integer:
        return 10;
    default:
        return 10;
    }
}

void Field::setLookup(DataSet* lookupDataSet, const QString& keyFields,
                      const QString& lookupKeyFields, const QString& lookupResultField)
{
    lookupDataSet_ = lookupDataSet;
    keyFields_ = keyFields;
    lookupKeyFields_ = lookupKeyFields;
    lookupResultField_ = lookupResultField;
}

QVariant Field::value() const
{
    return dataSet_.currentValue(index());
}

void Field::setValue(const QVariant& value)
{
    dataSet_.setCurrentValue(*this, value);
}

QString Field::asString() const
{
    const QVariant v = value();
    if (v.isNull())
        return {};
    if (v.typeId() == QMetaType::QByteArray)
        return QString::fromLatin1(v.toByteArray());
    return defaultText(false);
}

int Field::asInteger() const
{
    const QVariant v = value();
    if (v.isNull())
        return 0;
    bool ok = false;
    const int x = v.toInt(&ok);
    // Only a string that does not parse is an error; other values that do not convert give
    // whatever toInt returns.
    if (!ok && v.typeId() == QMetaType::QString) {
        throw DatabaseError(
            QStringLiteral("\"%1\" no es un valor entero válido.").arg(v.toString()), name_);
    }
    return x;
}

double Field::asFloat() const
{
    const QVariant v = value();
    if (v.isNull())
        return 0.0;
    return v.toDouble();
}

bool Field::asBoolean() const
{
    const QVariant v = value();
    return !v.isNull() && v.toInt() != 0;
}

QByteArray Field::asBytes() const
{
    const QVariant v = value();
    if (v.typeId() == QMetaType::QString)
        return v.toString().toLatin1();
    return v.toByteArray();
}

QString Field::defaultText(bool displayText) const
{
    const QVariant v = value();
    if (v.isNull())
        return {};
    switch (type_) {
    case FieldType::DateTime: {
        const QDateTime dt = v.toDateTime();
        // A DateTime's displayFormat applies to edit and display text alike; without one, a value
        // at midnight shows only its date.
        if (!displayFormat_.isEmpty())
            return dt.toString(displayFormat_);
        if (dt.time() == QTime(0, 0))
            return dt.toString(QStringLiteral("dd/MM/yyyy"));
        return dt.toString(QStringLiteral("dd/MM/yyyy hh:mm:ss"));
    }
    case FieldType::Double: {
        const double x = v.toDouble();
        // For a Double, displayFormat is read as a number of decimals and used only for display:
        // "2" shows 3.14159 as 3.14 in the locale's separators. Edit text keeps 15 significant
        // digits.
        if (!displayFormat_.isEmpty() && displayText)
            return QLocale().toString(x, 'f', displayFormat_.toInt());
        return QLocale().toString(x, 'g', 15);
    }
    case FieldType::Blob:
        return displayText ? QStringLiteral("(BLOB)") : QString::fromLatin1(v.toByteArray());
    case FieldType::Memo:
        return displayText ? QStringLiteral("(MEMO)") : v.toString();
    default:
        return v.toString();
    }
}

QString Field::text(bool displayText) const
{
    if (onGetText)
        return onGetText(*this, displayText);
    return defaultText(displayText);
}

void Field::setText(const QString& text)
{
    if (onSetText) {
        onSetText(*this, text);
        return;
    }
    // Empty text clears a non-text field to NULL; a String or Memo field stores the empty string
    // instead.
    if (text.isEmpty() && type_ != FieldType::String && type_ != FieldType::Memo) {
        clear();
        return;
    }
    switch (type_) {
    case FieldType::SmallInt:
    case FieldType::Integer:
    case FieldType::Int64: {
        bool ok = false;
        const qlonglong x = text.trimmed().toLongLong(&ok);
        if (!ok)
            throw DatabaseError(QStringLiteral("\"%1\" no es un valor entero válido.").arg(text),
                                name_);
        setValue(x);
        break;
    }
    case FieldType::Double: {
        QString t = text.trimmed();
        // A comma is taken as the decimal separator, so "1,5" becomes 1.5.
        t.replace(QLatin1Char(','), QLatin1Char('.'));
        bool ok = false;
        const double x = t.toDouble(&ok);
        if (!ok)
            throw DatabaseError(QStringLiteral("\"%1\" no es un valor numérico válido.").arg(text),
                                name_);
        setValue(x);
        break;
    }
    case FieldType::DateTime: {
        QDateTime dt = QDateTime::fromString(text.trimmed(), QStringLiteral("dd/MM/yyyy hh:mm:ss"));
        if (!dt.isValid())
            dt = QDateTime(QDate::fromString(text.trimmed(), QStringLiteral("dd/MM/yyyy")),
                           QTime(0, 0));
        if (!dt.isValid())
            throw DatabaseError(QStringLiteral("\"%1\" no es una fecha válida.").arg(text), name_);
        setValue(dt);
        break;
    }
    default:
        setValue(text);
        break;
    }
}

} // namespace db
