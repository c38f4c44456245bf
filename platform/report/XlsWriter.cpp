/*
 * Builds an Excel 97-2003 workbook file with one worksheet. It writes a BIFF8 Workbook stream and
 * wraps it in an OLE2 compound file. addRow and setCell turn QVariant values into Cells through
 * toCell, which classifies each value and interns text in strings_; each row keeps its cells
 * sorted by column. workbookStream writes the global records (fonts, formats, XFs, shared strings)
 * and then the worksheet, patching the sheet's offset into BOUNDSHEET once it is known. save
 * builds the header, directory and FAT around that stream and writes every part through QSaveFile,
 * committing only after all writes succeed.
 */
#include "XlsWriter.h"

#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QSaveFile>
#include <QTime>
#include <QtEndian>
#include <algorithm>
#include <cmath>
#include <cstring>

namespace report {

namespace {

// ---------------------------------------------------------------------------
// Little-endian building blocks.

void put8(QByteArray& out, quint8 value)
{
    out.append(static_cast<char>(value));
}

void put16(QByteArray& out, quint16 value)
{
    char bytes[2];
    qToLittleEndian(value, bytes);
    out.append(bytes, 2);
}

void put32(QByteArray& out, quint32 value)
{
    char bytes[4];
    qToLittleEndian(value, bytes);
    out.append(bytes, 4);
}

// The double's IEEE bits are copied into an integer so their byte order can be swapped; for
// example, 1.0 is written as 00 00 00 00 00 00 F0 3F.
void putDouble(QByteArray& out, double value)
{
    quint64 bits;
    std::memcpy(&bits, &value, sizeof bits);
    char bytes[8];
    qToLittleEndian(bits, bytes);
    out.append(bytes, 8);
}

// Overwrites four bytes already in out, so at + 4 must not pass out.size(); it fills in values
// known only after later records are written.
void patch32(QByteArray& out, qsizetype at, quint32 value)
{
    qToLittleEndian(value, out.data() + at);
}

// Characters up to U+00FF go in "compressed" form, one byte each.
bool needsWide(QStringView text)
{
    // A single code unit above 0xFF makes the whole string wide; for example, "€" (U+20AC) forces
    // two bytes for every character. Surrogate halves are above 0xFF too, so text outside the BMP
    // is always wide.
    return std::any_of(text.begin(), text.end(), [](QChar c) { return c.unicode() > 0xFF; });
}

// In compressed mode only the low byte of each UTF-16 unit is kept, which is exact only because
// callers choose wide from needsWide on the same text.
void putChars(QByteArray& out, QStringView text, bool wide)
{
    for (QChar c : text) {
        if (wide)
            put16(out, c.unicode());
        else
            put8(out, static_cast<quint8>(c.unicode()));
    }
}

// ShortXLUnicodeString: 8-bit length, as sheet and font names use.
void putShortString(QByteArray& out, const QString& text)
{
    // The length counts UTF-16 code units and is cast to 8 bits; the callers pass a sheet name
    // limited to 31 units or the fixed font name.
    const bool wide = needsWide(text);
    put8(out, static_cast<quint8>(text.size()));
    // The flag byte 1 marks two bytes per character, and 0 marks one.
    put8(out, wide ? 1 : 0);
    putChars(out, text, wide);
}

// XLUnicodeString: 16-bit length, as number formats use.
void putString(QByteArray& out, const QString& text)
{
    const bool wide = needsWide(text);
    put16(out, static_cast<quint16>(text.size()));
    put8(out, wide ? 1 : 0);
    putChars(out, text, wide);
}

// ---------------------------------------------------------------------------
// BIFF8 records.

constexpr int kMaxRecordData = 8224;

// BIFF8 record type codes, written in each record's 4-byte header.
enum : quint16
{
    kBof = 0x0809,
    kEof = 0x000A,
    kInterfaceHdr = 0x00E1,
    kMms = 0x00C1,
    kInterfaceEnd = 0x00E2,
    kWriteAccess = 0x005C,
    kCodePage = 0x0042,
    kDsf = 0x0161,
    kTabId = 0x013D,
    kWindowProtect = 0x0019,
    kProtect = 0x0012,
    kPassword = 0x0013,
    kProt4Rev = 0x01AF,
    kProt4RevPass = 0x01BC,
    kWindow1 = 0x003D,
    kBackup = 0x0040,
    kHideObj = 0x008D,
    kDateMode = 0x0022,
    kPrecision = 0x000E,
    kRefreshAll = 0x01B7,
    kBookBool = 0x00DA,
    kFont = 0x0031,
    kFormat = 0x041E,
    kXf = 0x00E0,
    kStyle = 0x0293,
    kBoundSheet = 0x0085,
    kCountry = 0x008C,
    kSst = 0x00FC,
    kContinue = 0x003C,
    kExtSst = 0x00FF,
    kDefColWidth = 0x0055,
    kColInfo = 0x007D,
    kWsBool = 0x0081,
    kDimensions = 0x0200,
    kWindow2 = 0x023E,
    kLabelSst = 0x00FD,
    kNumber = 0x0203,
    kRk = 0x027E,
    kBoolErr = 0x0205,
};

// Each record is a 16-bit type, a 16-bit body length and the body; the 8224-byte limit is checked
// only by Q_ASSERT, in debug builds.
void record(QByteArray& out, quint16 type, const QByteArray& body)
{
    Q_ASSERT(body.size() <= kMaxRecordData);
    put16(out, type);
    put16(out, static_cast<quint16>(body.size()));
    out.append(body);
}

// Shorthand for the many records whose body is one 16-bit value.
void record16(QByteArray& out, quint16 type, quint16 value)
{
    QByteArray body;
    put16(body, value);
    record(out, type, body);
}

// workbookStream passes 0x0005 for the workbook globals and 0x0010 for the worksheet.
void bof(QByteArray& out, quint16 substream)
{
    QByteArray body;
    put16(body, 0x0600); // BIFF8
    put16(body, substream);
    put16(body, 0x0DBB); // build and year of the Excel 97 that defined BIFF8
    put16(body, 0x07CC);
    put32(body, 0);      // file history flags
    put32(body, 0x0006); // lowest BIFF version needed to read every record
    record(out, kBof, body);
}

// Font indexes skip 4 (a legacy of BIFF4), so the fifth FONT record is font 5.
constexpr quint16 kPlainFont = 0;
// workbookStream writes four plain FONT records and then one bold one, which lands on index 5
// after the skipped 4.
constexpr quint16 kBoldFont = 5;

void font(QByteArray& out, bool bold)
{
    QByteArray body;
    put16(body, 200); // 10 pt in twips
    // Not italic, struck out, outlined or shadowed. Bit 0 repeats the weight
    // for readers that still take it from there, as xlrd does.
    put16(body, bold ? 0x0001 : 0x0000);
    put16(body, 0x7FFF); // automatic colour
    // The weight is 700 for bold and 400 for normal.
    put16(body, bold ? 700 : 400);
    put16(body, 0); // no super- or subscript
    put8(body, 0);  // no underline
    put8(body, 2);  // swiss family
    put8(body, 0);  // ANSI charset
    // Reserved byte.
    put8(body, 0);
    putShortString(body, QStringLiteral("Arial"));
    record(out, kFont, body);
}

void format(QByteArray& out, quint16 index, const QString& code)
{
    QByteArray body;
    put16(body, index);
    putString(body, code);
    record(out, kFormat, body);
}

// Custom number formats start at 164.
constexpr quint16 kDateFormat = 164;
constexpr quint16 kDateTimeFormat = 165;
constexpr quint16 kTimeFormat = 166;

// Excel expects the currency and accounting built-ins as FORMAT records (in
// their Spanish form here), then come ours.
void formats(QByteArray& out)
{
    format(out, 5, QStringLiteral("#,##0\\ \"€\";\\-#,##0\\ \"€\""));
    format(out, 6, QStringLiteral("#,##0\\ \"€\";[Red]\\-#,##0\\ \"€\""));
    format(out, 7, QStringLiteral("#,##0.00\\ \"€\";\\-#,##0.00\\ \"€\""));
    format(out, 8, QStringLiteral("#,##0.00\\ \"€\";[Red]\\-#,##0.00\\ \"€\""));
    format(out, 42,
           QStringLiteral("_-* #,##0\\ \"€\"_-;\\-* #,##0\\ \"€\"_-;_-* \"-\"\\ \"€\"_-;_-@_-"));
    format(out, 41, QStringLiteral("_-* #,##0_-;\\-* #,##0_-;_-* \"-\"_-;_-@_-"));
    format(out, 44,
           QStringLiteral(
               "_-* #,##0.00\\ \"€\"_-;\\-* #,##0.00\\ \"€\"_-;_-* \"-\"??\\ \"€\"_-;_-@_-"));
    format(out, 43, QStringLiteral("_-* #,##0.00_-;\\-* #,##0.00_-;_-* \"-\"??_-;_-@_-"));
    // These day/month/year codes match the fixed widths that shownChars gives dates (10),
    // date-times (19) and times (8).
    format(out, kDateFormat, QStringLiteral("dd/mm/yyyy"));
    format(out, kDateTimeFormat, QStringLiteral("dd/mm/yyyy hh:mm:ss"));
    format(out, kTimeFormat, QStringLiteral("hh:mm:ss"));
}

// attributes is the byte that flags which attribute groups this XF sets itself rather than
// inheriting.
void xf(QByteArray& out, quint16 fontIndex, quint16 formatIndex, bool style, quint8 attributes)
{
    QByteArray body;
    put16(body, fontIndex);
    put16(body, formatIndex);
    // Locked; a style has parent 0xFFF, a cell inherits from the Normal style.
    put16(body, style ? 0xFFF5 : 0x0001);
    put8(body, 0x20); // general alignment, bottom
    put8(body, 0);    // no rotation
    put8(body, 0);    // no indent or shrink
    put8(body, attributes);
    put32(body, 0); // no borders
    put32(body, 0);
    put16(body, 0x20C0); // default pattern colours
    record(out, kXf, body);
}

// Cell XFs follow the 15 style XFs Excel requires, one per number format and
// weight; every attribute is flagged as the cell's own so no reader has to
// resolve inheritance.
constexpr quint16 kFirstCellXf = 15;
// The number of formats in the inner loop of xfs, so the bold XFs start four after the plain ones.
constexpr quint16 kBoldXfOffset = 4;

// XF 0 is Normal and XFs 1–14 are the other styles. The cell XFs follow: 15–18 are plain General,
// date, date-time and time, and 19–22 are the same in bold. The cell loop in workbookStream
// depends on this order; a bold date cell gets 15 + 4 + 1 = 20.
void xfs(QByteArray& out)
{
    xf(out, kPlainFont, 0, true, 0x00); // Normal
    for (int i = 1; i < kFirstCellXf; ++i)
        xf(out, kPlainFont, 0, true, 0xF4); // only the font belongs to these styles
    for (quint16 fontIndex : {kPlainFont, kBoldFont})
        for (quint16 formatIndex : {quint16(0), kDateFormat, kDateTimeFormat, kTimeFormat})
            xf(out, fontIndex, formatIndex, false, 0xFC);
}

// Shared string table, split into CONTINUE records at the record limit, and
// the EXTSST index of it that Excel needs for copying to other workbooks.
void sharedStrings(QByteArray& out, const QStringList& strings, const std::vector<quint32>& order,
                   quint32 references)
{
    // count is the number of distinct strings written, which is fewer than the cells referring to
    // them.
    const int count = static_cast<int>(order.size());
    // EXTSST has one bucket per perBucket strings, with at least 8 strings per bucket and about
    // 128 buckets at most. For example, 2000 strings give (2000 + 127) / 128 = 16 per bucket, or
    // 125 buckets.
    const int perBucket = std::max(8, (count + 127) / 128);
    QList<QPair<quint32, quint16>> buckets;

    // begin writes a record header with length 0, used counts the body bytes since that header,
    // and end patches the real length in.
    qsizetype recordStart = 0;
    auto begin = [&](quint16 type) {
        recordStart = out.size();
        put16(out, type);
        put16(out, 0);
    };
    auto used = [&] { return static_cast<int>(out.size() - recordStart - 4); };
    auto end = [&] { qToLittleEndian(static_cast<quint16>(used()), out.data() + recordStart + 2); };

    begin(kSst);
    // references is the total number of text cells; count is the number of entries that follow.
    put32(out, references);
    put32(out, static_cast<quint32>(count));
    for (int i = 0; i < count; ++i) {
        const QString& text = strings.at(order[i]);
        const bool wide = needsWide(text);
        const int charSize = wide ? 2 : 1;
        // The string header may not be split from its first character.
        if (kMaxRecordData - used() < 3 + charSize) {
            end();
            begin(kContinue);
        }
        // A bucket records both the absolute offset in the stream and the offset within the
        // current record.
        if (i % perBucket == 0)
            buckets.append(
                {static_cast<quint32>(out.size()), static_cast<quint16>(out.size() - recordStart)});
        put16(out, static_cast<quint16>(text.size()));
        put8(out, wide ? 1 : 0);
        qsizetype done = 0;
        // Characters that do not fit are carried into CONTINUE records, so a long string may span
        // several records.
        while (done < text.size()) {
            int room = kMaxRecordData - used();
            if (room < charSize) {
                end();
                begin(kContinue);
                put8(out, wide ? 1 : 0); // a continued string repeats its width flag
                room = kMaxRecordData - used();
            }
            // Only whole characters are taken; with 7 bytes of room, a wide string takes 3.
            const qsizetype take = std::min<qsizetype>(text.size() - done, room / charSize);
            putChars(out, QStringView(text).mid(done, take), wide);
            done += take;
        }
    }
    // Closes the last SST or CONTINUE record so that its length is patched.
    end();

    // The EXTSST body is the strings per bucket, then 8 bytes per bucket: the stream offset, the
    // in-record offset and two reserved zero bytes.
    QByteArray body;
    put16(body, static_cast<quint16>(perBucket));
    for (const auto& [position, offset] : buckets) {
        put32(body, position);
        put16(body, offset);
        put16(body, 0);
    }
    record(out, kExtSst, body);
}

// ---------------------------------------------------------------------------
// OLE2 compound file, version 3: 512-byte sectors, the Workbook stream first,
// then the directory, the FAT and, for large files, the DIFAT.

constexpr int kSector = 512;
constexpr quint32 kFreeSect = 0xFFFFFFFF;
constexpr quint32 kEndOfChain = 0xFFFFFFFE;
constexpr quint32 kFatSect = 0xFFFFFFFD;
constexpr quint32 kDifSect = 0xFFFFFFFC;
constexpr quint32 kNoStream = 0xFFFFFFFF;
// The header itself lists the first 109 FAT sector numbers.
constexpr quint32 kHeaderDifat = 109;
// 512 / 4 = 128 sector entries per FAT sector.
constexpr quint32 kPerFatSector = kSector / 4;
constexpr quint32 kPerDifatSector = kPerFatSector - 1; // the last entry chains

// Streams under this size belong in the mini stream, which the writer avoids.
constexpr int kMiniStreamCutoff = 4096;

// Fills one 128-byte directory entry. The UTF-16 name goes in the first 64 bytes, and its byte
// length includes the terminator, so "Workbook" gives 18. The type (5 root, 2 stream, 0 unused) is
// at 66, there are no left or right siblings, and child, start sector and size are at 76, 116 and
// 120.
void directoryEntry(QByteArray& out, const QString& name, quint8 type, quint32 child, quint32 start,
                    quint32 size)
{
    QByteArray entry(128, '\0');
    for (int i = 0; i < name.size(); ++i)
        qToLittleEndian(name.at(i).unicode(), entry.data() + 2 * i);
    const bool used = type != 0;
    qToLittleEndian(static_cast<quint16>(used ? 2 * (name.size() + 1) : 0), entry.data() + 64);
    entry[66] = static_cast<char>(type);
    entry[67] = used ? 1 : 0; // black: a tree of one node
    qToLittleEndian(kNoStream, entry.data() + 68);
    qToLittleEndian(kNoStream, entry.data() + 72);
    qToLittleEndian(child, entry.data() + 76);
    qToLittleEndian(start, entry.data() + 116);
    qToLittleEndian(size, entry.data() + 120);
    out.append(entry);
}

// The compound-file parts that save writes around the padded stream: the header, then the
// directory, FAT and DIFAT sectors.
struct Container
{
    QByteArray header;
    QByteArray directory;
    QByteArray fat;
    QByteArray difat;
};

// The layout is: the stream in sectors 0 to streamSectors-1, then one directory sector, then the
// FAT sectors, then the DIFAT sectors. Each chain is a run of consecutive sectors.
Container container(quint32 streamSize)
{
    // A 4096-byte stream takes 8 sectors.
    const quint32 streamSectors = (streamSize + kSector - 1) / kSector;
    // FAT and DIFAT sectors are themselves mapped by the FAT: grow both until
    // they cover everything.
    quint32 fatSectors = 1;
    quint32 difatSectors = 0;
    // This finds a fixed point. With 127 stream sectors, the total is 127 + 1 + 1 = 129, which
    // needs 2 FAT sectors; recounting gives 130 sectors, which still needs 2, so the loop stops.
    for (;;) {
        // The 1 is the directory sector.
        const quint32 total = streamSectors + 1 + fatSectors + difatSectors;
        const quint32 fatNeeded = (total + kPerFatSector - 1) / kPerFatSector;
        const quint32 difatNeeded =
            fatNeeded > kHeaderDifat
                ? (fatNeeded - kHeaderDifat + kPerDifatSector - 1) / kPerDifatSector
                : 0;
        if (fatNeeded == fatSectors && difatNeeded == difatSectors)
            break;
        // The counts only grow, so the loop ends.
        fatSectors = std::max(fatSectors, fatNeeded);
        difatSectors = std::max(difatSectors, difatNeeded);
    }
    const quint32 directorySector = streamSectors;
    const quint32 firstFat = directorySector + 1;
    const quint32 firstDifat = firstFat + fatSectors;

    Container c;
    QByteArray& fat = c.fat;
    fat.reserve(qsizetype(fatSectors) * kSector);
    // The stream chain runs s to s + 1 and ends at the last stream sector; the stream is at least
    // 4096 bytes, so it has at least 8 sectors.
    for (quint32 s = 0; s < streamSectors; ++s)
        put32(fat, s + 1 == streamSectors ? kEndOfChain : s + 1);
    put32(fat, kEndOfChain); // the directory
    for (quint32 s = 0; s < fatSectors; ++s)
        put32(fat, kFatSect);
    for (quint32 s = 0; s < difatSectors; ++s)
        put32(fat, kDifSect);
    // Fills the rest of the last FAT sector with free entries.
    while (fat.size() < qsizetype(fatSectors) * kSector)
        put32(fat, kFreeSect);

    // Each DIFAT sector lists 127 FAT sector numbers beyond the 109 in the header, and its last
    // entry points to the next DIFAT sector or ends the chain.
    for (quint32 d = 0; d < difatSectors; ++d) {
        for (quint32 i = 0; i < kPerDifatSector; ++i) {
            const quint32 fatIndex = kHeaderDifat + d * kPerDifatSector + i;
            put32(c.difat, fatIndex < fatSectors ? firstFat + fatIndex : kFreeSect);
        }
        put32(c.difat, d + 1 < difatSectors ? firstDifat + d + 1 : kEndOfChain);
    }

    // The root's child is entry 1, the Workbook stream. The root has no mini stream, so its start
    // is end of chain. The two empty entries fill the directory sector to 512 bytes.
    directoryEntry(c.directory, QStringLiteral("Root Entry"), 5, 1, kEndOfChain, 0);
    directoryEntry(c.directory, QStringLiteral("Workbook"), 2, kNoStream, 0, streamSize);
    directoryEntry(c.directory, QString(), 0, kNoStream, 0, 0);
    directoryEntry(c.directory, QString(), 0, kNoStream, 0, 0);

    QByteArray& h = c.header;
    h.append("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);
    h.append(16, '\0'); // class id
    put16(h, 0x003E);   // minor version
    put16(h, 0x0003);   // major version 3: 512-byte sectors
    put16(h, 0xFFFE);   // little-endian
    // 2^9 = 512-byte sectors and 2^6 = 64-byte mini sectors.
    put16(h, 9);        // sector shift
    put16(h, 6);        // mini sector shift
    h.append(6, '\0');
    put32(h, 0); // directory sectors: always 0 in version 3
    put32(h, fatSectors);
    put32(h, directorySector);
    put32(h, 0); // transactions unused
    // workbookStream pads the stream to at least this cutoff, so it never goes to the mini stream
    // and no mini FAT is needed.
    put32(h, kMiniStreamCutoff);
    put32(h, kEndOfChain); // no mini FAT
    put32(h, 0);
    // The first DIFAT sector, or end of chain when the header's 109 entries are enough.
    put32(h, difatSectors ? firstDifat : kEndOfChain);
    put32(h, difatSectors);
    // Header entries past the FAT sector count are marked free.
    for (quint32 i = 0; i < kHeaderDifat; ++i)
        put32(h, i < fatSectors ? firstFat + i : kFreeSect);
    // The fixed header fields plus 109 entries fill exactly one sector.
    Q_ASSERT(h.size() == kSector);
    return c;
}

// ---------------------------------------------------------------------------
// Values.

const QDate kEpoch(1899, 12, 30);
// Excel counts 1900 as a leap year, so serials before March 1900 are off by
// one day; and it shows no year past 9999.
const QDate kFirstExactDate(1900, 3, 1);
const QDate kLastDate(9999, 12, 31);

constexpr double kMsecsPerDay = 86400000.0;
// Written as the value of a BOOLERR record with its error flag set.
constexpr double kErrorNum = 0x24; // #NUM!

// Dates outside this range are not given a serial; toCell writes them as text instead.
bool hasSerial(const QDate& date)
{
    return date >= kFirstExactDate && date <= kLastDate;
}

// Control characters and :\/?*[] become underscores. The name is cut to 31 UTF-16 units, or to 30
// when unit 31 would split a surrogate pair. A name that is blank after trimming becomes "Hoja1",
// the constructor's default.
QString sanitizedSheetName(const QString& name)
{
    static const QString forbidden = QStringLiteral(":\\/?*[]");
    QString clean = name;
    for (QChar& c : clean) {
        if (c.unicode() < 0x20 || forbidden.contains(c))
            c = QLatin1Char('_');
    }
    if (clean.size() > 31)
        clean.truncate(clean.at(30).isHighSurrogate() ? 30 : 31);
    // Excel reserves the apostrophe at either end for quoting in formulas.
    if (clean.startsWith(QLatin1Char('\'')))
        clean[0] = QLatin1Char('_');
    if (clean.endsWith(QLatin1Char('\'')))
        clean[clean.size() - 1] = QLatin1Char('_');
    if (clean.trimmed().isEmpty())
        clean = QStringLiteral("Hoja1");
    return clean;
}

// Column widths are in 1/256 of the width of the default font's "0".
constexpr quint16 kDefaultWidth = 10;
// Caps a column at 255 characters.
constexpr int kMaxWidth = 255 * 256;
// Bold glyphs are wider; a little room keeps the text off the grid line.
constexpr double kBoldFactor = 1.1;
constexpr double kPadding = 1.5;

// The characters of the longest line of a text.
int longestLine(const QString& text)
{
    // Counts UTF-16 units per '\n'-separated line; a single-line text counts whole.
    int longest = 0;
    for (const QStringView line : QStringView(text).split(u'\n'))
        longest = std::max(longest, static_cast<int>(line.size()));
    return longest;
}

// The characters a number shows with the General format: up to ten
// significant digits.
int numberChars(double x)
{
    // For example, 1234.5 gives "1234.5" (6 characters) and 1e20 gives "1e+20" (5).
    return static_cast<int>(QString::number(x, 'g', 10).size());
}

// The path is shown with the platform's separators inside the Spanish message.
QString fileError(const QString& path, const QString& reason)
{
    return QStringLiteral("No se puede escribir el fichero «%1»: %2")
        .arg(QDir::toNativeSeparators(path), reason);
}

} // namespace

// ---------------------------------------------------------------------------

XlsWriter::XlsWriter() : sheetName_(QStringLiteral("Hoja1")) {}

// The cleaned name is what BOUNDSHEET receives.
void XlsWriter::setSheetName(const QString& name)
{
    sheetName_ = sanitizedSheetName(name);
}

void XlsWriter::checkRowCount(int rows)
{
    // rows is a count, not an index.
    if (rows > MaxRows)
        throw XlsError(QStringLiteral("La hoja no admite más de %1 filas, el máximo de un fichero "
                                      "de Excel 97-2003 (.xls).")
                           .arg(MaxRows));
}

void XlsWriter::checkPosition(int row, int column)
{
    // Positions are zero-based; row + 1 is the row count needed to reach row.
    if (row < 0 || column < 0)
        throw XlsError(
            QStringLiteral("La posición de celda (%1, %2) no es válida.").arg(row).arg(column));
    checkRowCount(row + 1);
    if (column >= MaxColumns)
        throw XlsError(QStringLiteral("La hoja no admite más de %1 columnas, el máximo de un "
                                      "fichero de Excel 97-2003 (.xls).")
                           .arg(MaxColumns));
}

// Equal texts share one index into strings_. Entries are never removed, even when their cells are
// overwritten, so workbookStream skips strings that no cell uses.
quint32 XlsWriter::internString(const QString& text)
{
    const auto found = stringIndex_.constFind(text);
    if (found != stringIndex_.constEnd())
        return found.value();
    const auto index = static_cast<quint32>(strings_.size());
    strings_.append(text);
    stringIndex_.insert(text, index);
    return index;
}

// Returns false when the value should leave the cell empty: null, invalid, an invalid date or
// time, or empty text. cell.bold is set even then.
bool XlsWriter::toCell(const QVariant& value, Style style, Cell& cell)
{
    cell.bold = style == Style::Bold;
    if (!value.isValid() || value.isNull())
        return false;

    QString text;
    switch (value.typeId()) {
    case QMetaType::Bool:
        cell.kind = Kind::Boolean;
        cell.number = value.toBool() ? 1 : 0;
        return true;
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::SChar:
    case QMetaType::UChar:
    // All numeric types go through double; infinities and NaN become a #NUM! error cell.
    case QMetaType::Double:
    case QMetaType::Float:
        cell.number = value.toDouble();
        cell.kind = std::isfinite(cell.number) ? Kind::Number : Kind::Error;
        if (cell.kind == Kind::Error)
            cell.number = kErrorNum;
        return true;
    case QMetaType::QDate: {
        const QDate date = value.toDate();
        if (!date.isValid())
            return false;
        if (hasSerial(date)) {
            cell.kind = Kind::Date;
            // Days since 1899-12-30; for example, 2000-01-01 gives 36526.
            cell.number = static_cast<double>(kEpoch.daysTo(date));
            return true;
        }
        text = date.toString(QStringLiteral("dd/MM/yyyy"));
        break;
    }
    case QMetaType::QDateTime: {
        const QDateTime moment = value.toDateTime();
        if (!moment.isValid())
            return false;
        if (hasSerial(moment.date())) {
            cell.kind = Kind::DateTime;
            // The time of day is added as a fraction of a day, so 12:00 adds 0.5.
            cell.number = static_cast<double>(kEpoch.daysTo(moment.date())) +
                          moment.time().msecsSinceStartOfDay() / kMsecsPerDay;
            return true;
        }
        // Date-times outside the serial range are written as text.
        text = moment.toString(QStringLiteral("dd/MM/yyyy HH:mm:ss"));
        break;
    }
    case QMetaType::QTime: {
        const QTime time = value.toTime();
        if (!time.isValid())
            return false;
        cell.kind = Kind::Time;
        // A bare time is only the fraction; 06:00 gives 0.25.
        cell.number = time.msecsSinceStartOfDay() / kMsecsPerDay;
        return true;
    }
    default:
        // Any other type uses its string conversion; one that yields empty text leaves no cell.
        text = value.toString();
        break;
    }

    if (text.isEmpty())
        return false;
    // Text is cut to MaxTextLength units without splitting a surrogate pair.
    if (text.size() > MaxTextLength)
        text.truncate(text.at(MaxTextLength - 1).isHighSurrogate() ? MaxTextLength - 1
                                                                   : MaxTextLength);
    cell.kind = Kind::Text;
    cell.text = internString(text);
    return true;
}

// Keeps the row sorted by column and replaces a cell already at that column. DIMENSIONS relies on
// this sorted order through front() and back().
void XlsWriter::putCell(std::vector<Cell>& row, const Cell& cell)
{
    auto at = std::lower_bound(row.begin(), row.end(), cell.column,
                               [](const Cell& c, quint16 column) { return c.column < column; });
    if (at != row.end() && at->column == cell.column)
        *at = cell;
    else
        row.insert(at, cell);
}

void XlsWriter::addRow(const QVariantList& values, Style style)
{
    // Always checks the next row; the column limit is checked only when there are more values than
    // columns.
    checkPosition(rowCount(), 0);
    if (values.size() > MaxColumns)
        checkPosition(rowCount(), static_cast<int>(values.size()) - 1);
    std::vector<Cell> row;
    row.reserve(static_cast<size_t>(values.size()));
    // A null value skips its column but keeps the later values at their own index, so rows can
    // have gaps.
    for (qsizetype column = 0; column < values.size(); ++column) {
        Cell cell;
        if (!toCell(values.at(column), style, cell))
            continue;
        cell.column = static_cast<quint16>(column);
        row.push_back(cell);
        columnCount_ = std::max(columnCount_, static_cast<int>(column) + 1);
    }
    rows_.push_back(std::move(row));
}

void XlsWriter::setCell(int row, int column, const QVariant& value, Style style)
{
    checkPosition(row, column);
    Cell cell;
    // An empty value erases any cell already at that position instead of storing one.
    if (!toCell(value, style, cell)) {
        if (row < rowCount()) {
            auto& cells = rows_[static_cast<size_t>(row)];
            std::erase_if(cells, [column](const Cell& c) { return c.column == column; });
        }
        return;
    }
    cell.column = static_cast<quint16>(column);
    if (row >= rowCount())
        rows_.resize(static_cast<size_t>(row) + 1);
    putCell(rows_[static_cast<size_t>(row)], cell);
    columnCount_ = std::max(columnCount_, column + 1);
}

// An estimate of the characters the cell shows; non-text kinds use the widths of their fixed
// formats or, for booleans, of the Spanish "VERDADERO".
int XlsWriter::shownChars(const Cell& cell) const
{
    switch (cell.kind) {
    case Kind::Text:
        return longestLine(strings_.at(static_cast<qsizetype>(cell.text)));
    case Kind::Number:
        return numberChars(cell.number);
    case Kind::Date:
        return 10; // dd/mm/yyyy
    case Kind::DateTime:
        return 19; // dd/mm/yyyy hh:mm:ss
    case Kind::Time:
        return 8; // hh:mm:ss
    case Kind::Boolean:
        return 9; // VERDADERO
    case Kind::Error:
        return 5; // #NUM!
    }
    return 0;
}

std::vector<int> XlsWriter::columnWidths() const
{
    // -1 marks columns with no cell; those get width 0, and the worksheet skips their COLINFO.
    std::vector<double> widest(static_cast<size_t>(columnCount_), -1);
    for (const auto& row : rows_) {
        for (const Cell& cell : row) {
            double& w = widest[cell.column];
            w = std::max(w, shownChars(cell) * (cell.bold ? kBoldFactor : 1.0));
        }
    }
    std::vector<int> widths(widest.size(), 0);
    for (size_t column = 0; column < widest.size(); ++column) {
        if (widest[column] >= 0) {
            // For example, a bold text of 10 characters gives (10 × 1.1 + 1.5) × 256 = 3200.
            const long units = std::lround((widest[column] + kPadding) * 256);
            widths[column] = static_cast<int>(std::min<long>(kMaxWidth, units));
        }
    }
    return widths;
}

QByteArray XlsWriter::workbookStream() const
{
    // Only strings some cell still uses go to the table, in order of use.
    std::vector<qint64> sstIndex(static_cast<size_t>(strings_.size()), -1);
    std::vector<quint32> order;
    quint32 references = 0;
    size_t cellCount = 0;
    for (const auto& row : rows_) {
        cellCount += row.size();
        for (const Cell& cell : row) {
            if (cell.kind != Kind::Text)
                continue;
            ++references;
            if (sstIndex[cell.text] < 0) {
                sstIndex[cell.text] = static_cast<qint64>(order.size());
                order.push_back(cell.text);
            }
        }
    }

    QByteArray out;
    // The reserve is only a size estimate for the buffer.
    out.reserve(static_cast<qsizetype>(4096 + cellCount * 18));

    // Workbook globals, in the order Excel writes them.
    bof(out, 0x0005);
    record16(out, kInterfaceHdr, 1200);
    record(out, kMms, QByteArray(2, '\0'));
    record(out, kInterfaceEnd, {});
    {
        QByteArray body;
        // The record has a fixed size: 3 bytes of header, then the name.
        const qsizetype room = needsWide(author_) ? 54 : 109;
        putString(body, author_.left(room));
        body.append(112 - body.size(), ' ');
        record(out, kWriteAccess, body);
    }
    record16(out, kCodePage, 1200); // UTF-16
    record16(out, kDsf, 0);
    record16(out, kTabId, 1);
    record16(out, kWindowProtect, 0);
    record16(out, kProtect, 0);
    record16(out, kPassword, 0);
    record16(out, kProt4Rev, 0);
    record16(out, kProt4RevPass, 0);
    {
        QByteArray body;
        put16(body, 240); // window position and size, in twips
        put16(body, 120);
        put16(body, 16000);
        put16(body, 9000);
        put16(body, 0x0038); // scroll bars and sheet tabs shown
        put16(body, 0);      // active sheet
        put16(body, 0);      // first visible tab
        put16(body, 1);      // selected sheets
        put16(body, 600);    // tab bar width ratio
        record(out, kWindow1, body);
    }
    record16(out, kBackup, 0);
    record16(out, kHideObj, 0);
    record16(out, kDateMode, 0); // 1900 date system
    // Values are kept at full precision, not as displayed.
    record16(out, kPrecision, 1);
    record16(out, kRefreshAll, 0);
    record16(out, kBookBool, 0);
    // Fonts 0–3 are plain, and the bold one that follows is index 5 (kBoldFont).
    for (int i = 0; i < 4; ++i)
        font(out, false);
    font(out, true);
    formats(out);
    xfs(out);
    {
        QByteArray body;
        put16(body, 0x8000); // built-in style on XF 0
        put8(body, 0);       // Normal
        put8(body, 0xFF);
        record(out, kStyle, body);
    }
    qsizetype sheetOffsetAt = 0;
    {
        QByteArray body;
        put32(body, 0); // patched once the sheet's place is known
        put8(body, 0);  // visible
        put8(body, 0);  // worksheet
        putShortString(body, sheetName_);
        // The offset field lies 4 bytes into the output, after the record header; it is patched
        // with the worksheet BOF position.
        sheetOffsetAt = out.size() + 4;
        record(out, kBoundSheet, body);
    }
    {
        QByteArray body;
        put16(body, 34); // Spain, for the user interface and the system
        put16(body, 34);
        record(out, kCountry, body);
    }
    sharedStrings(out, strings_, order, references);
    record(out, kEof, {});

    // The worksheet.
    patch32(out, sheetOffsetAt, static_cast<quint32>(out.size()));
    bof(out, 0x0010);
    record16(out, kWsBool, 0x04C1); // Excel's defaults: page breaks shown, totals below
    record16(out, kDefColWidth, kDefaultWidth);
    const std::vector<int> widths = columnWidths();
    for (size_t column = 0; column < widths.size(); ++column) {
        if (widths[column] == 0)
            continue; // no cell: the default width
        QByteArray body;
        put16(body, static_cast<quint16>(column));
        put16(body, static_cast<quint16>(column));
        put16(body, static_cast<quint16>(widths[column]));
        // Cells without their own XF in these columns use XF 15, plain General.
        put16(body, kFirstCellXf);
        put16(body, 0x0006); // set by the writer, fitted to the contents
        put16(body, 0);
        record(out, kColInfo, body);
    }
    {
        // lastRow and lastColumn are one past the last used row and column; a sheet with no cells
        // writes all zeros.
        quint32 firstRow = 0, lastRow = 0;
        quint16 firstColumn = 0, lastColumn = 0;
        bool any = false;
        for (size_t r = 0; r < rows_.size(); ++r) {
            const auto& row = rows_[r];
            if (row.empty())
                continue;
            if (!any) {
                firstRow = static_cast<quint32>(r);
                firstColumn = row.front().column;
                any = true;
            }
            lastRow = static_cast<quint32>(r) + 1;
            firstColumn = std::min(firstColumn, row.front().column);
            lastColumn = std::max<quint16>(lastColumn, row.back().column + 1);
        }
        QByteArray body;
        put32(body, firstRow);
        put32(body, lastRow);
        put16(body, firstColumn);
        put16(body, lastColumn);
        put16(body, 0);
        record(out, kDimensions, body);
    }
    QByteArray body;
    for (size_t r = 0; r < rows_.size(); ++r) {
        for (const Cell& cell : rows_[r]) {
            body.clear();
            put16(body, static_cast<quint16>(r));
            put16(body, cell.column);
            // This relies on the XF order in xfs; for example, a plain time cell gets 15 + 3 = 18.
            quint16 xf = kFirstCellXf + (cell.bold ? kBoldXfOffset : 0);
            if (cell.kind == Kind::Date)
                xf += 1;
            else if (cell.kind == Kind::DateTime)
                xf += 2;
            else if (cell.kind == Kind::Time)
                xf += 3;
            put16(body, xf);
            switch (cell.kind) {
            case Kind::Text:
                put32(body, static_cast<quint32>(sstIndex[cell.text]));
                record(out, kLabelSst, body);
                break;
            case Kind::Boolean:
            case Kind::Error:
                // The value is 0 or 1 for a boolean, or the #NUM! code for an error.
                put8(body, static_cast<quint8>(cell.number));
                put8(body, cell.kind == Kind::Error ? 1 : 0);
                record(out, kBoolErr, body);
                break;
            default: {
                // Integers of 30 bits fit an RK value, 4 bytes shorter.
                const double x = cell.number;
                // RK holds signed 30-bit integers from -2^29 to 2^29-1: the value goes in the top
                // 30 bits, bit 1 marks an integer and bit 0 clear means it is not scaled by 100.
                // For example, 5 becomes 5 << 2 | 2 = 22. Negative zero is excluded because RK
                // would lose its sign.
                if (x == std::floor(x) && x >= -536870912.0 && x <= 536870911.0 &&
                    !(x == 0 && std::signbit(x))) {
                    const auto rk = static_cast<quint32>(static_cast<qint32>(x)) << 2 | 0x2;
                    put32(body, rk);
                    record(out, kRk, body);
                } else {
                    putDouble(body, x);
                    record(out, kNumber, body);
                }
                break;
            }
            }
        }
    }
    {
        QByteArray window;
        put16(window, 0x06B6); // grid, headers, zeros, outline; selected and shown
        put16(window, 0);      // top row
        put16(window, 0);      // left column
        put16(window, 64);     // automatic grid colour
        put16(window, 0);
        put16(window, 0); // zoom: default
        put16(window, 0);
        put16(window, 0);
        put16(window, 0);
        record(out, kWindow2, window);
    }
    record(out, kEof, {});

    // Padding to 4096 bytes keeps the Workbook stream out of the mini stream; the zeros come after
    // the worksheet EOF.
    if (out.size() < kMiniStreamCutoff)
        out.append(kMiniStreamCutoff - out.size(), '\0');
    return out;
}

void XlsWriter::save(const QString& path) const
{
    const QByteArray stream = workbookStream();
    // The stream size must fit the 32-bit directory size field with room left to round up to a
    // sector.
    if (stream.size() > qsizetype(0xFFFFFFFF) - kSector)
        throw XlsError(fileError(path, QStringLiteral("el libro es demasiado grande.")));
    const Container parts = container(static_cast<quint32>(stream.size()));

    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw XlsError(fileError(path, file.errorString()));
    // Rounds the stream up to a whole sector; for example, 5000 bytes need 5000 % 512 = 392, so
    // 120 zero bytes.
    const qsizetype padding = (kSector - stream.size() % kSector) % kSector;
    const QByteArray zeros(padding, '\0');
    // The write order follows the sector layout that container assumes.
    for (const QByteArray* part :
         {&parts.header, &stream, &zeros, &parts.directory, &parts.fat, &parts.difat}) {
        if (file.write(*part) != part->size()) {
            const QString reason = file.errorString();
            // After a short write the temporary file is discarded, so any existing file at path
            // stays as it was.
            file.cancelWriting();
            throw XlsError(fileError(path, reason));
        }
    }
    // Only commit replaces the target file.
    if (!file.commit())
        throw XlsError(fileError(path, file.errorString()));
}

} // namespace report
