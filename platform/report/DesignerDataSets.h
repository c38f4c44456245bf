#pragma once

#include "DesignerDocument.h"

#include <QStringList>
#include <QWidget>
#include <functional>

class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QTableWidget;

namespace report {

// A field dragged from the field list onto the page: its data set and name.
inline const QString DesignerFieldMimeType = QStringLiteral("application/x-legajario-campo");
QByteArray encodeDesignerField(const QString& dataSet, const QString& field);
bool decodeDesignerField(const QByteArray& bytes, QString& dataSet, QString& field);

// The template's own data sets (name, SELECT, parameters, calculated fields)
// and the program's ones the designer was given, with the field list of the
// chosen one. A double click on a field asks for a field item of it.
class DesignerDataSets : public QWidget
{
    Q_OBJECT

public:
    explicit DesignerDataSets(DesignerDocument& document, QWidget* parent = nullptr);

    // The program's data sets: offered, not edited.
    void setProgramDataSets(const QStringList& names);
    // The fields of a data set by name; may throw (a statement that does not
    // prepare), and the panel then shows why.
    void setFieldLister(std::function<QStringList(const QString&)> lister);

    // Every data set name a template may use: its own, then the program's.
    QStringList dataSetNames() const;

    // The chosen data set; selects the one of that name.
    QString current() const;
    void setCurrent(const QString& name);

    // Stores the name and SELECT typed but not yet applied.
    void applyPending();

    QStringList fields() const;
    QString fieldError() const;

    QLineEdit* nameEdit() const { return name_; }
    QPlainTextEdit* sqlEdit() const { return sql_; }
    QTableWidget* parameters() const { return parameters_; }
    QTableWidget* calculatedFields() const { return calculated_; }
    QListWidget* fieldList() const { return fieldList_; }

    void addDataSet();
    void removeDataSet();
    // A row for the chosen data set, with a name to edit.
    void addParameter();
    void addCalculated();

signals:
    void fieldActivated(const QString& dataSet, const QString& field);
    // The names changed: a data set added, removed or renamed.
    void namesChanged();

private:
    void refresh();
    void showCurrent();
    void refreshFields();
    int currentOwn() const; // index into the template's data sets, -1 for a program one
    void storeTables();
    void removeRow(QTableWidget* table);

    DesignerDocument& document_;
    QStringList program_;
    std::function<QStringList(const QString&)> lister_;
    QListWidget* list_;
    QLineEdit* name_;
    QPlainTextEdit* sql_;
    QTableWidget* parameters_;
    QTableWidget* calculated_;
    QListWidget* fieldList_;
    QLabel* fieldError_;
    QWidget* editor_;
    QStringList lastNames_;
    bool updating_ = false;
};

} // namespace report
