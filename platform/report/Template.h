#pragma once

#include <QByteArray>
#include <QColor>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <core/Error.h>
#include <vector>

namespace report {

// A template that cannot be read, written or run: the text says why.
class TemplateError : public core::Error
{
public:
    using core::Error::Error;
};

// Every length of a template is in millimetres, measured from the top left
// corner of the printable area (inside the margins) or of the band.

struct PageSetup
{
    enum class Orientation
    {
        Portrait,
        Landscape
    };
    // Sheet size as printed in portrait; a landscape page swaps them.
    double paperWidth = 210.0;
    double paperHeight = 297.0;
    Orientation orientation = Orientation::Portrait;
    double marginLeft = 10.0;
    double marginTop = 10.0;
    double marginRight = 10.0;
    double marginBottom = 10.0;

    double pageWidth() const; // the sheet as it lies
    double pageHeight() const;
    double printableWidth() const { return pageWidth() - marginLeft - marginRight; }
    double printableHeight() const { return pageHeight() - marginTop - marginBottom; }
    bool operator==(const PageSetup&) const = default;
};

// A value a template's SELECT receives: a fixed value, or the value of a field
// of another data set ("DataSet.FIELD") at the moment the statement runs.
struct ParameterDef
{
    QString name;   // without the colon
    QVariant value; // used when source is empty or finds no value
    QString source;
    bool operator==(const ParameterDef&) const = default;
};

// A field computed per row from an expression over the row's own fields.
struct CalculatedFieldDef
{
    QString name;
    QString expression;
    bool operator==(const CalculatedFieldDef&) const = default;
};

// A data set of the template's own: one SELECT on the module database, run
// read-only. Only SELECT statements are accepted.
struct DataSetDef
{
    QString name;
    QString sql;
    std::vector<ParameterDef> parameters;
    std::vector<CalculatedFieldDef> calculatedFields;
    bool operator==(const DataSetDef&) const = default;
};

struct FontDef
{
    QString family = QStringLiteral("Arial");
    double pointSize = 10.0;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool operator==(const FontDef&) const = default;
};

enum class Alignment
{
    Left,
    Center,
    Right
};

// What a system value item prints.
enum class SystemValue
{
    Date,        // the day the report is prepared, dd/MM/yyyy
    Time,        // hh:mm:ss
    DateTime,    // dd/MM/yyyy hh:mm:ss
    PageNumber,  // from 1
    PageCount,   // pages of the whole report
    PageOfPages, // "Página n de m"
    RecordNumber,
    RecordCount,
    ReportTitle
};

struct Item
{
    enum class Kind
    {
        Text,       // text: fixed text
        Field,      // dataSet + field (an empty dataSet means the report's data set)
        Expression, // expression; may hold SUM, COUNT, AVG, MIN and MAX in footers
        System,     // systemValue
        Line,       // from the top left to the bottom right corner of the rect
        Box,
        Image // image: PNG, JPEG or BMP bytes, stretched into the rect
    };

    Kind kind = Kind::Text;
    QString name;
    double left = 0, top = 0, width = 30, height = 5;

    QString text;
    QString dataSet;
    QString field;
    QString expression;
    SystemValue systemValue = SystemValue::Date;
    QByteArray image;

    // Numbers: "0", "0.00", "#,##0.00"; dates: Qt's date format ("dd/MM/yyyy").
    // Empty prints the value as the field shows it.
    QString format;
    FontDef font;
    Alignment alignment = Alignment::Left;
    bool wordWrap = false;
    QColor color = Qt::black;

    double penWidth = 0.2; // lines and boxes
    QColor fillColor;      // boxes; invalid is no fill
    bool operator==(const Item&) const = default;
};

struct Band
{
    enum class Kind
    {
        PageHeader,
        Title,        // once, on the first page
        ColumnHeader, // at the top of every page, under the page header
        GroupHeader,  // when groupExpression changes, and at the start
        Detail,       // once per row of the report's data set
        GroupFooter,  // closes the group header of the same group number
        Summary,      // once, after the last row
        PageFooter    // at the bottom of every page
    };

    Kind kind = Kind::Detail;
    QString name;
    double height = 6.0;
    int group = 0; // group bands: which group, 0 the outermost
    QString groupExpression;
    bool startNewPage = false; // group headers: each group on a page of its own
    std::vector<Item> items;
    bool operator==(const Band&) const = default;
};

// The whole template as the engine runs and the designer edits it.
struct Template
{
    QString title;
    PageSetup page;
    // The data set whose rows the detail band prints: one of the template's
    // own, or a name the program hands to the engine. The program may
    // override it at run time. Empty: the detail band prints once.
    QString reportDataSet;
    std::vector<DataSetDef> dataSets;
    std::vector<Band> bands;
    // With no row, still print the title, headers, summary and footers.
    bool printIfEmpty = true;
    // Empty: the program's current printer.
    QString printerName;
    int copies = 1;

    // Data set names the template refers to (its own and the program's).
    QStringList referencedDataSets() const;
    const DataSetDef* findDataSet(const QString& name) const;
    bool operator==(const Template&) const = default;
};

} // namespace report
