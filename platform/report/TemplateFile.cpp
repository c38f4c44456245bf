/*
 * Converts a Template to and from bytes: a magic prefix, a 16-bit little-endian version, two
 * reserved bytes, then indented JSON. Writing sends each part of the template through a matching
 * ToJson helper. Reading checks the header, parses the JSON and rebuilds each part with the
 * matching FromJson helper, and absent keys keep the struct's defaults. Enum values pass through
 * fixed name lists by position. Malformed content throws TemplateError through damaged(), and
 * readFile and writeFile add file access around read and write.
 */
#include "TemplateFile.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtEndian>
#include <files/SaveFile.h>

namespace report::templatefile {

namespace {

// MagicSize bytes of magic, 2 bytes of version and 2 reserved bytes, so the JSON starts at
// HeaderSize.
constexpr int HeaderSize = MagicSize + 4; // magic, version (16 bits), reserved

// Enum values are stored by name, so a reordered enum never changes a file.
const QStringList& bandKinds()
{
    // A name's position in each list must equal its enumerator's value, because nameOf and valueOf
    // convert by index. A new enumerator needs its name at the same position.
    static const QStringList names{QStringLiteral("PageHeader"),   QStringLiteral("Title"),
                                   QStringLiteral("ColumnHeader"), QStringLiteral("GroupHeader"),
                                   QStringLiteral("Detail"),       QStringLiteral("GroupFooter"),
                                   QStringLiteral("Summary"),      QStringLiteral("PageFooter")};
    return names;
}

const QStringList& itemKinds()
{
    static const QStringList names{QStringLiteral("Text"),       QStringLiteral("Field"),
                                   QStringLiteral("Expression"), QStringLiteral("System"),
                                   QStringLiteral("Line"),       QStringLiteral("Box"),
                                   QStringLiteral("Image")};
    return names;
}

const QStringList& systemValues()
{
    static const QStringList names{QStringLiteral("Date"),         QStringLiteral("Time"),
                                   QStringLiteral("DateTime"),     QStringLiteral("PageNumber"),
                                   QStringLiteral("PageCount"),    QStringLiteral("PageOfPages"),
                                   QStringLiteral("RecordNumber"), QStringLiteral("RecordCount"),
                                   QStringLiteral("ReportTitle")};
    return names;
}

const QStringList& alignments()
{
    static const QStringList names{QStringLiteral("Left"), QStringLiteral("Center"),
                                   QStringLiteral("Right")};
    return names;
}

// [[noreturn]] lets callers use it in place of a throw, for example after an unknown name in
// valueOf.
[[noreturn]] void damaged(const QString& detail)
{
    throw TemplateError(QStringLiteral("La plantilla está dañada: %1.").arg(detail));
}

template <typename E> QString nameOf(E value, const QStringList& names)
{
    // QStringList::value gives an empty string for an index outside the list.
    return names.value(static_cast<int>(value));
}

template <typename E>
E valueOf(const QJsonValue& json, const QStringList& names, E fallback, const char* what)
{
    // An absent key keeps the fallback. A value that is present but names nothing in the list is
    // damage, and so is a non-string value, which reads as empty text.
    if (json.isUndefined())
        return fallback;
    const int index = names.indexOf(json.toString());
    if (index < 0)
        damaged(QStringLiteral("%1 desconocido \"%2\"").arg(QLatin1String(what), json.toString()));
    return static_cast<E>(index);
}

QJsonValue variantToJson(const QVariant& value)
{
    // A null value becomes JSON null. jsonToVariant reads that back as an invalid QVariant,
    // because it finds no tag.
    if (value.isNull())
        return QJsonValue::Null;
    // Each value is a one-key object tagged "n" for numbers, "d" for dates and "s" for everything
    // else as text, so the kind of value survives the round trip.
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::Double:
        return QJsonObject{{QStringLiteral("n"), value.toDouble()}};
    case QMetaType::QDate:
    case QMetaType::QDateTime:
        // A QDate is widened to a QDateTime, so it reads back as a QDateTime.
        return QJsonObject{{QStringLiteral("d"), value.toDateTime().toString(Qt::ISODate)}};
    default:
        return QJsonObject{{QStringLiteral("s"), value.toString()}};
    }
}

QVariant jsonToVariant(const QJsonValue& json)
{
    const QJsonObject o = json.toObject();
    if (o.contains(QStringLiteral("n"))) {
        const double n = o.value(QStringLiteral("n")).toDouble();
        // Whole numbers come back as qint64 and others as double. Example: 3.0 gives qint64 3, and
        // 2.5 stays a double. An Int parameter therefore reads back as a 64-bit integer.
        if (n == static_cast<double>(static_cast<qint64>(n)))
            return QVariant::fromValue(static_cast<qint64>(n));
        return n;
    }
    if (o.contains(QStringLiteral("d")))
        return QDateTime::fromString(o.value(QStringLiteral("d")).toString(), Qt::ISODate);
    if (o.contains(QStringLiteral("s")))
        return o.value(QStringLiteral("s")).toString();
    // An object with no known tag, or any non-object, gives an invalid QVariant.
    return {};
}

QString colorText(const QColor& color)
{
    // An invalid color is stored as an empty string. HexArgb keeps alpha, so opaque black is
    // stored as #ff000000.
    return color.isValid() ? color.name(QColor::HexArgb) : QString();
}

QColor textColor(const QJsonValue& json, const QColor& fallback)
{
    // A missing key keeps the struct default, but an empty string gives an invalid QColor. A
    // fillColor saved empty comes back with no fill, while a missing color stays black.
    if (json.isUndefined())
        return fallback;
    const QString text = json.toString();
    return text.isEmpty() ? QColor() : QColor(text);
}

QJsonObject fontToJson(const FontDef& font)
{
    return {{QStringLiteral("family"), font.family},
            {QStringLiteral("size"), font.pointSize},
            {QStringLiteral("bold"), font.bold},
            {QStringLiteral("italic"), font.italic},
            {QStringLiteral("underline"), font.underline}};
}

FontDef fontFromJson(const QJsonObject& o)
{
    FontDef font;
    // Family and size fall back to FontDef's defaults, and the style flags fall back to false.
    font.family = o.value(QStringLiteral("family")).toString(font.family);
    font.pointSize = o.value(QStringLiteral("size")).toDouble(font.pointSize);
    font.bold = o.value(QStringLiteral("bold")).toBool();
    font.italic = o.value(QStringLiteral("italic")).toBool();
    font.underline = o.value(QStringLiteral("underline")).toBool();
    return font;
}

QJsonObject itemToJson(const Item& item)
{
    QJsonObject o{{QStringLiteral("kind"), nameOf(item.kind, itemKinds())},
                  {QStringLiteral("name"), item.name},
                  {QStringLiteral("left"), item.left},
                  {QStringLiteral("top"), item.top},
                  {QStringLiteral("width"), item.width},
                  {QStringLiteral("height"), item.height},
                  {QStringLiteral("text"), item.text},
                  {QStringLiteral("dataSet"), item.dataSet},
                  {QStringLiteral("field"), item.field},
                  {QStringLiteral("expression"), item.expression},
                  {QStringLiteral("system"), nameOf(item.systemValue, systemValues())},
                  {QStringLiteral("format"), item.format},
                  {QStringLiteral("font"), fontToJson(item.font)},
                  {QStringLiteral("alignment"), nameOf(item.alignment, alignments())},
                  {QStringLiteral("wordWrap"), item.wordWrap},
                  {QStringLiteral("color"), colorText(item.color)},
                  {QStringLiteral("penWidth"), item.penWidth},
                  {QStringLiteral("fillColor"), colorText(item.fillColor)}};
    // The key is written only when there are image bytes. On reading, a missing key decodes as
    // empty text, which gives an empty QByteArray.
    if (!item.image.isEmpty())
        o.insert(QStringLiteral("image"), QString::fromLatin1(item.image.toBase64()));
    return o;
}

Item itemFromJson(const QJsonObject& o)
{
    Item item;
    // Passing the struct's own default as the fallback keeps it when the key is missing.
    item.kind = valueOf(o.value(QStringLiteral("kind")), itemKinds(), item.kind, "elemento");
    item.name = o.value(QStringLiteral("name")).toString();
    // Left and top fall back to 0, as in Item. Width and height pass their defaults explicitly,
    // because those are not 0.
    item.left = o.value(QStringLiteral("left")).toDouble();
    item.top = o.value(QStringLiteral("top")).toDouble();
    item.width = o.value(QStringLiteral("width")).toDouble(item.width);
    item.height = o.value(QStringLiteral("height")).toDouble(item.height);
    item.text = o.value(QStringLiteral("text")).toString();
    item.dataSet = o.value(QStringLiteral("dataSet")).toString();
    item.field = o.value(QStringLiteral("field")).toString();
    item.expression = o.value(QStringLiteral("expression")).toString();
    item.systemValue = valueOf(o.value(QStringLiteral("system")), systemValues(), item.systemValue,
                               "valor del sistema");
    item.format = o.value(QStringLiteral("format")).toString();
    item.font = fontFromJson(o.value(QStringLiteral("font")).toObject());
    item.alignment =
        valueOf(o.value(QStringLiteral("alignment")), alignments(), item.alignment, "alineación");
    item.wordWrap = o.value(QStringLiteral("wordWrap")).toBool();
    item.color = textColor(o.value(QStringLiteral("color")), item.color);
    item.penWidth = o.value(QStringLiteral("penWidth")).toDouble(item.penWidth);
    item.fillColor = textColor(o.value(QStringLiteral("fillColor")), item.fillColor);
    item.image = QByteArray::fromBase64(o.value(QStringLiteral("image")).toString().toLatin1());
    return item;
}

QJsonObject bandToJson(const Band& band)
{
    QJsonArray items;
    for (const Item& item : band.items)
        items.append(itemToJson(item));
    return {{QStringLiteral("kind"), nameOf(band.kind, bandKinds())},
            {QStringLiteral("name"), band.name},
            {QStringLiteral("height"), band.height},
            {QStringLiteral("group"), band.group},
            {QStringLiteral("groupExpression"), band.groupExpression},
            {QStringLiteral("startNewPage"), band.startNewPage},
            {QStringLiteral("items"), items}};
}

Band bandFromJson(const QJsonObject& o)
{
    Band band;
    band.kind = valueOf(o.value(QStringLiteral("kind")), bandKinds(), band.kind, "banda");
    band.name = o.value(QStringLiteral("name")).toString();
    band.height = o.value(QStringLiteral("height")).toDouble(band.height);
    // A missing group reads as 0, the outermost group.
    band.group = o.value(QStringLiteral("group")).toInt();
    band.groupExpression = o.value(QStringLiteral("groupExpression")).toString();
    band.startNewPage = o.value(QStringLiteral("startNewPage")).toBool();
    // Items keep their file order. An entry that is not an object becomes an item with all
    // defaults.
    for (const QJsonValue& item : o.value(QStringLiteral("items")).toArray())
        band.items.push_back(itemFromJson(item.toObject()));
    return band;
}

QJsonObject dataSetToJson(const DataSetDef& def)
{
    QJsonArray params, calculated;
    for (const ParameterDef& p : def.parameters)
        params.append(QJsonObject{{QStringLiteral("name"), p.name},
                                  {QStringLiteral("value"), variantToJson(p.value)},
                                  {QStringLiteral("source"), p.source}});
    for (const CalculatedFieldDef& c : def.calculatedFields)
        calculated.append(QJsonObject{{QStringLiteral("name"), c.name},
                                      {QStringLiteral("expression"), c.expression}});
    return {{QStringLiteral("name"), def.name},
            {QStringLiteral("sql"), def.sql},
            {QStringLiteral("parameters"), params},
            {QStringLiteral("calculatedFields"), calculated}};
}

DataSetDef dataSetFromJson(const QJsonObject& o)
{
    DataSetDef def;
    def.name = o.value(QStringLiteral("name")).toString();
    def.sql = o.value(QStringLiteral("sql")).toString();
    for (const QJsonValue& v : o.value(QStringLiteral("parameters")).toArray()) {
        const QJsonObject p = v.toObject();
        // Brace order follows ParameterDef: name, value, source.
        def.parameters.push_back({p.value(QStringLiteral("name")).toString(),
                                  jsonToVariant(p.value(QStringLiteral("value"))),
                                  p.value(QStringLiteral("source")).toString()});
    }
    for (const QJsonValue& v : o.value(QStringLiteral("calculatedFields")).toArray()) {
        const QJsonObject c = v.toObject();
        def.calculatedFields.push_back({c.value(QStringLiteral("name")).toString(),
                                        c.value(QStringLiteral("expression")).toString()});
    }
    return def;
}

QJsonObject pageToJson(const PageSetup& page)
{
    return {{QStringLiteral("paperWidth"), page.paperWidth},
            {QStringLiteral("paperHeight"), page.paperHeight},
            {QStringLiteral("landscape"), page.orientation == PageSetup::Orientation::Landscape},
            {QStringLiteral("marginLeft"), page.marginLeft},
            {QStringLiteral("marginTop"), page.marginTop},
            {QStringLiteral("marginRight"), page.marginRight},
            {QStringLiteral("marginBottom"), page.marginBottom}};
}

PageSetup pageFromJson(const QJsonObject& o)
{
    PageSetup page;
    page.paperWidth = o.value(QStringLiteral("paperWidth")).toDouble(page.paperWidth);
    page.paperHeight = o.value(QStringLiteral("paperHeight")).toDouble(page.paperHeight);
    page.orientation = o.value(QStringLiteral("landscape")).toBool()
                           ? PageSetup::Orientation::Landscape
                           : PageSetup::Orientation::Portrait;
    page.marginLeft = o.value(QStringLiteral("marginLeft")).toDouble(page.marginLeft);
    page.marginTop = o.value(QStringLiteral("marginTop")).toDouble(page.marginTop);
    page.marginRight = o.value(QStringLiteral("marginRight")).toDouble(page.marginRight);
    page.marginBottom = o.value(QStringLiteral("marginBottom")).toDouble(page.marginBottom);
    // Checked after every field is read, because the printable size depends on orientation and all
    // four margins. Example: 210 mm of width with margins of 110 and 100 leaves 0 mm and is
    // rejected.
    if (page.paperWidth <= 0 || page.paperHeight <= 0 || page.printableWidth() <= 0 ||
        page.printableHeight() <= 0)
        damaged(QStringLiteral("el tamaño de la página no deja sitio para imprimir"));
    return page;
}

} // namespace

bool isTemplate(const QByteArray& bytes)
{
    // fromRawData compares against the magic without copying it. Only the prefix is tested.
    return bytes.startsWith(QByteArray::fromRawData(Magic, MagicSize));
}

bool isForeign(const QByteArray& bytes)
{
    // Empty bytes count as neither a template nor a foreign file.
    return !bytes.isEmpty() && !isTemplate(bytes);
}

QByteArray write(const Template& report)
{
    QJsonArray dataSets, bands;
    for (const DataSetDef& def : report.dataSets)
        dataSets.append(dataSetToJson(def));
    for (const Band& band : report.bands)
        bands.append(bandToJson(band));
    const QJsonObject body{{QStringLiteral("title"), report.title},
                           {QStringLiteral("page"), pageToJson(report.page)},
                           {QStringLiteral("reportDataSet"), report.reportDataSet},
                           {QStringLiteral("dataSets"), dataSets},
                           {QStringLiteral("bands"), bands},
                           {QStringLiteral("printIfEmpty"), report.printIfEmpty},
                           {QStringLiteral("printerName"), report.printerName},
                           {QStringLiteral("copies"), report.copies}};
    // The length is given, so exactly MagicSize bytes are copied and no terminator follows.
    QByteArray bytes(Magic, MagicSize);
    char header[4];
    // The version fills bytes 0–1 of the header little-endian, and bytes 2–3 are written as zero.
    qToLittleEndian<quint16>(Version, header);
    qToLittleEndian<quint16>(0, header + 2);
    bytes.append(header, 4);
    bytes.append(QJsonDocument(body).toJson(QJsonDocument::Indented));
    return bytes;
}

Template read(const QByteArray& bytes)
{
    // Empty input gets its own message, ahead of the format check.
    if (bytes.isEmpty())
        throw TemplateError(QStringLiteral("No hay plantilla."));
    // The size check catches bytes that carry the magic but end before the version.
    if (!isTemplate(bytes) || bytes.size() < HeaderSize)
        throw TemplateError(
            QStringLiteral("La plantilla no tiene un formato que este programa pueda leer."));
    // The version sits straight after the magic. Any version up to Version is read, and a newer
    // one is refused with both numbers in the message.
    const int version = qFromLittleEndian<quint16>(bytes.constData() + MagicSize);
    if (version > Version)
        throw TemplateError(QStringLiteral("La plantilla es de una versión %1 del formato, "
                                           "posterior a la que lee este programa (%2).")
                                .arg(version)
                                .arg(Version));
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(bytes.mid(HeaderSize), &error);
    // Both a JSON syntax error and a top-level array count as damage.
    if (error.error != QJsonParseError::NoError || !document.isObject())
        damaged(error.errorString());
    const QJsonObject body = document.object();

    Template report;
    report.title = body.value(QStringLiteral("title")).toString();
    report.page = pageFromJson(body.value(QStringLiteral("page")).toObject());
    report.reportDataSet = body.value(QStringLiteral("reportDataSet")).toString();
    for (const QJsonValue& v : body.value(QStringLiteral("dataSets")).toArray())
        report.dataSets.push_back(dataSetFromJson(v.toObject()));
    for (const QJsonValue& v : body.value(QStringLiteral("bands")).toArray())
        report.bands.push_back(bandFromJson(v.toObject()));
    // printIfEmpty is true when absent, as in Template.
    report.printIfEmpty = body.value(QStringLiteral("printIfEmpty")).toBool(true);
    report.printerName = body.value(QStringLiteral("printerName")).toString();
    // A missing copy count reads as 1, and 0 or a negative count is raised to 1.
    report.copies = qMax(1, body.value(QStringLiteral("copies")).toInt(1));
    return report;
}

Template readFile(const QString& path)
{
    QFile file(path);
    // The message names the path and carries QFile's error text.
    if (!file.open(QIODevice::ReadOnly))
        throw TemplateError(QStringLiteral("No se puede leer la plantilla \"%1\": %2")
                                .arg(path, file.errorString()));
    return read(file.readAll());
}

void writeFile(const Template& report, const QString& path)
{
    try {
        // A core::Error from saving is thrown again as TemplateError with the same text, so
        // callers catch a single type.
        files::saveFile(path, write(report));
    } catch (const core::Error& error) {
        throw TemplateError(error.message());
    }
}

} // namespace report::templatefile
