#pragma once

#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <core/Error.h>
#include <vector>

namespace report {

// An export that cannot be built or written.
class XlsError : public core::Error
{
public:
    using core::Error::Error;
};

// Builds one worksheet in memory and saves it as an Excel 97-2003 workbook
// (BIFF8 in an OLE2 compound file), readable by Excel, LibreOffice and xlrd.
//
// How values are stored:
// - QString and anything else convertible to text: a shared string. Empty text
//   is an empty cell; text longer than MaxTextLength is cut there, the most a
//   cell shows.
// - Integer and floating types: numbers. Values beyond 2^53 lose precision as
//   Excel keeps doubles only; NaN and infinities become the #NUM! error.
// - QDate, QDateTime and QTime: serial numbers (days since 1899-12-30) shown
//   as "dd/mm/yyyy", "dd/mm/yyyy hh:mm:ss" and "hh:mm:ss". A QDateTime is
//   taken as the wall-clock time it holds, without time zone conversion.
//   Dates before 1900-03-01 or after 9999-12-31 have no correct serial in
//   Excel, so they are written as text in the same layout.
// - bool: a BOOLERR boolean cell, not the numbers 1/0; Excel shows
//   VERDADERO/FALSO, LibreOffice 7.4 shows 1/0.
// - Null and invalid variants: nothing is written.
class XlsWriter
{
public:
    static constexpr int MaxRows = 65536;
    static constexpr int MaxColumns = 256;
    static constexpr int MaxTextLength = 32767;

    enum class Style
    {
        Plain,
        Bold
    };

    XlsWriter();

    // Throws XlsError when a sheet of `rows` rows is more than the format
    // holds: for a caller that knows its count before it has the rows.
    static void checkRowCount(int rows);

    // Excel refuses some characters and more than 31 of them in a sheet name;
    // those are replaced by '_' and the name is cut, so any caller's title
    // works. An empty name becomes "Hoja1".
    void setSheetName(const QString& name);
    QString sheetName() const { return sheetName_; }

    // The name the workbook records as its last writer (Excel's "last saved
    // by"); empty by default. A name longer than the record holds is cut.
    void setAuthor(const QString& author) { author_ = author; }
    QString author() const { return author_; }

    // Appends a row after the last one; a title row is just the first row,
    // usually in bold. Throws XlsError past MaxRows rows or MaxColumns values.
    void addRow(const QVariantList& values, Style style = Style::Plain);
    // Sets or, with a null value, clears one cell (zero-based).
    void setCell(int row, int column, const QVariant& value, Style style = Style::Plain);

    // Rows added so far, and one past the last column that ever held a value.
    int rowCount() const { return static_cast<int>(rows_.size()); }
    int columnCount() const { return columnCount_; }

    // Each column that holds a value is as wide as its widest value as shown
    // (bold text a little wider, a long text up to Excel's limit of 255
    // characters); an empty column keeps the default width.
    //
    // Writes the workbook through a temporary file in the destination folder
    // that replaces the destination only once complete: on failure the
    // previous file, if any, is untouched. Throws XlsError.
    void save(const QString& path) const;

private:
    enum class Kind : quint8
    {
        Text,
        Number,
        Date,
        DateTime,
        Time,
        Boolean,
        Error
    };

    struct Cell
    {
        double number = 0; // value, serial, 0/1 or error code
        quint32 text = 0;  // index into strings_ for Kind::Text
        quint16 column = 0;
        Kind kind = Kind::Number;
        bool bold = false;
    };

    static void checkPosition(int row, int column);
    bool toCell(const QVariant& value, Style style, Cell& cell);
    quint32 internString(const QString& text);
    void putCell(std::vector<Cell>& row, const Cell& cell);
    int shownChars(const Cell& cell) const;
    // In 1/256 of a character, 0 for a column without cells.
    std::vector<int> columnWidths() const;
    QByteArray workbookStream() const;

    QString sheetName_;
    QString author_;
    std::vector<std::vector<Cell>> rows_; // each sorted by column
    int columnCount_ = 0;
    QStringList strings_;
    QHash<QString, quint32> stringIndex_;
};

} // namespace report
