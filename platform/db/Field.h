#pragma once

#include "Types.h"

#include <QDateTime>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <functional>

namespace db {

class DataSet;

enum class FieldKind
{
    Data,
    Calculated,
    Lookup
};

// One field of a dataset. It holds the field's definition; its value lives in
// the dataset's current record buffer. Fields are owned by their dataset.
class Field
{
public:
    Field(DataSet& dataSet, const QString& name, FieldType type, FieldKind kind, int size);

    DataSet& dataSet() const { return dataSet_; }
    const QString& fieldName() const { return name_; }
    FieldType dataType() const { return type_; }
    FieldKind kind() const { return kind_; }
    bool isCalculated() const { return kind_ != FieldKind::Data; }
    int size() const { return size_; }
    void setSize(int size) { size_ = size; }
    int index() const { return index_; } // position among the dataset's fields, from 0

    QString displayLabel() const { return label_.isEmpty() ? name_ : label_; }
    void setDisplayLabel(const QString& label) { label_ = label; }
    bool isVisible() const { return visible_; }
    void setVisible(bool visible) { visible_ = visible; }
    int displayWidth() const;
    void setDisplayWidth(int width) { displayWidth_ = width; }
    bool isReadOnly() const { return readOnly_; }
    void setReadOnly(bool readOnly) { readOnly_ = readOnly; }
    bool isRequired() const { return required_; }
    void setRequired(bool required) { required_ = required; }
    int tag() const { return tag_; }
    void setTag(int tag) { tag_ = tag; }
    QString origin() const { return origin_; }
    void setOrigin(const QString& origin) { origin_ = origin; }
    QString displayFormat() const { return displayFormat_; }
    void setDisplayFormat(const QString& format) { displayFormat_ = format; }

    // Lookup fields: the value of `lookupResultField` in the row of
    // `lookupDataSet` whose `lookupKeyFields` equal this dataset's `keyFields`
    // (lists separated by ';').
    void setLookup(DataSet* lookupDataSet, const QString& keyFields, const QString& lookupKeyFields,
                   const QString& lookupResultField);
    DataSet* lookupDataSet() const { return lookupDataSet_; }
    QString keyFields() const { return keyFields_; }
    QString lookupKeyFields() const { return lookupKeyFields_; }
    QString lookupResultField() const { return lookupResultField_; }

    // Value of the current record.
    QVariant value() const;
    void setValue(const QVariant& value);
    bool isNull() const { return value().isNull(); }
    void clear() { setValue(QVariant()); }
    QString asString() const;
    int asInteger() const;
    qint64 asLargeInt() const { return value().toLongLong(); }
    double asFloat() const;
    bool asBoolean() const;
    QDateTime asDateTime() const { return value().toDateTime(); }
    QByteArray asBytes() const;
    void setAsString(const QString& text) { setValue(text); }

    // The value as a control or a grid shows it (displayText) or as an editor
    // edits it; onGetText replaces the default.
    QString displayText() const { return text(true); }
    QString text() const { return text(false); }
    std::function<QString(const Field&, bool displayText)> onGetText;
    std::function<void(Field&, const QString&)> onSetText;
    std::function<void(Field&)> onChange;
    std::function<void(Field&)> onValidate;
    void setText(const QString& text);

    // The dataset calls these.
    void setColumnIndex(int column) { column_ = column; }
    void setIndex(int index) { index_ = index; }
    int columnIndex() const { return column_; }
    bool autoCreated() const { return autoCreated_; }
    void setAutoCreated(bool on) { autoCreated_ = on; }
    QString defaultText(bool displayText) const;

private:
    QString text(bool displayText) const;

    DataSet& dataSet_;
    QString name_;
    FieldType type_;
    FieldKind kind_;
    int size_;
    QString label_;
    bool visible_ = true;
    int displayWidth_ = 0;
    bool readOnly_ = false;
    bool required_ = false;
    int tag_ = 0;
    QString origin_;
    QString displayFormat_;
    QPointer<DataSet> lookupDataSet_;
    QString keyFields_;
    QString lookupKeyFields_;
    QString lookupResultField_;
    int column_ = -1;
    int index_ = -1;
    bool autoCreated_ = false;
};

} // namespace db
