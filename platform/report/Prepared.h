#pragma once

#include "Template.h"

#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QRectF>
#include <QString>
#include <memory>
#include <vector>

class QPainter;

namespace report {

// One thing drawn on a prepared page, in millimetres from the sheet's top
// left corner.
struct Primitive
{
    enum class Kind
    {
        Text,
        Line,
        Box,
        Image
    };
    Kind kind = Kind::Text;
    QRectF rect;
    QString text;
    FontDef font;
    Alignment alignment = Alignment::Left;
    bool wordWrap = false;
    QColor color = Qt::black;
    double penWidth = 0.2;
    QColor fillColor;
    QByteArray image; // encoded image bytes
    bool operator==(const Primitive&) const = default;
};

struct PreparedPage
{
    std::vector<Primitive> primitives;
    bool operator==(const PreparedPage&) const = default;
};

class PreparedError : public core::Error
{
public:
    using core::Error::Error;
};

// The pages of a report once the engine has laid them out. The preview shows
// them, the printer and the export filters draw them, and they are saved and
// loaded in our own prepared-report format (".QRP").
class PreparedReport
{
public:
    QString title;
    double pageWidth = 210.0; // millimetres, the sheet as it lies
    double pageHeight = 297.0;
    QString printerName;
    int copies = 1;

    int pageCount() const { return static_cast<int>(pages_.size()); }
    const PreparedPage& page(int index) const { return pages_.at(static_cast<size_t>(index)); }
    PreparedPage& page(int index) { return pages_.at(static_cast<size_t>(index)); }
    PreparedPage& addPage();
    void clear() { pages_.clear(); }

    // Complete once the engine has laid out the last page; a cancelled run
    // stays incomplete.
    bool isComplete() const { return complete_; }
    void setComplete(bool complete) { complete_ = complete; }

    // Draws one page so that the sheet fills `target` (device units of the
    // painter).
    void render(QPainter& painter, int pageIndex, const QRectF& target) const;
    // The page as an image at `dpi`, on white.
    QImage image(int pageIndex, double dpi = 96.0) const;

    // The prepared-report format: magic word, version, then the pages.
    static inline constexpr char Magic[] = "LGJPREP1";
    QByteArray toBytes() const;
    static PreparedReport fromBytes(const QByteArray& bytes); // throws PreparedError
    void save(const QString& path) const;                     // throws PreparedError
    static PreparedReport load(const QString& path);          // throws PreparedError

    bool operator==(const PreparedReport&) const = default;

private:
    std::vector<PreparedPage> pages_;
    bool complete_ = false;
};

} // namespace report
