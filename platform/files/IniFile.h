#pragma once

#include "Errors.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

namespace files {

// A Windows INI file, read and written as the Windows profile functions did,
// so the files stay interchangeable with the suite's other programs:
// - section and key names ignore letter case; a name keeps the spelling it was
//   first written with;
// - a value is the text after the first '=' up to the end of the line, as is:
//   no quotes, no escapes, no trimming (";;" and '=' inside a value are data);
// - the file is Latin-1; a name or value with a character Latin-1 cannot hold
//   is refused with IniError, never written as '?'. A file that starts with
//   the UTF-8 byte-order mark (as some editors save it) is read as UTF-8 and
//   saved as UTF-8 with its mark;
// - sections and keys keep their order; comments (';') and lines that are
//   neither sections nor keys are kept on rewrite; lines are written with CRLF
//   and read with CRLF or LF;
// - a missing file reads as empty and is created, with its folder, on save.
//
// Writes go through at once, as with the classic TIniFile: every write,
// eraseSection() and deleteKey() that changes something saves the file (one
// atomic replace through QSaveFile, so a crash leaves the old file or the new
// one, never half of it). A caller that writes many keys in a row may turn
// write-through off and call save() itself.
//
// Another program may change the file while an IniFile is open: when nothing is pending, every read
// and write first reloads the file if it changed on disk, so reads see the file's current text and
// writes do not undo the other program's changes.
//
// Reads never throw. Only a regular file of at most kMaximumSize bytes is
// read: anything else at the path (a FIFO, a folder, a device, a file that
// cannot be opened or is far too large) reads as empty, is said once per run
// on standard error, and save() then refuses to replace it.
class IniFile
{
public:
    // Far more than any of the program's INI files holds.
    static constexpr qint64 kMaximumSize = 16 * 1024 * 1024;

    // Reads the file at once. Unsaved changes (write-through off) are dropped
    // when the object goes away.
    explicit IniFile(const QString& fileName);
    IniFile(const IniFile&) = delete;
    IniFile& operator=(const IniFile&) = delete;

    QString fileName() const { return fileName_; }
    bool exists() const;
    // False when something stands at the path that cannot be read as an INI
    // file; problem() then says what, in the program's words.
    bool readable() const;
    QString problem() const;

    QString readString(const QString& section, const QString& key,
                       const QString& defaultValue = {}) const;
    // A decimal number (surrounding blanks allowed), or hexadecimal written
    // "0x1F" or "$1F"; anything else gives the default.
    int readInteger(const QString& section, const QString& key, int defaultValue) const;
    // An integer other than 0 is true; a value that is no integer gives the
    // default.
    bool readBool(const QString& section, const QString& key, bool defaultValue) const;

    // Throw IniError for a name or value the file cannot hold (a character
    // outside Latin-1, a line break, a key with '=' or a section with ']'), or
    // when write-through fails to save. A refused value changes nothing.
    void writeString(const QString& section, const QString& key, const QString& value);
    void writeInteger(const QString& section, const QString& key, int value);
    // Writes "1" or "0".
    void writeBool(const QString& section, const QString& key, bool value);

    bool sectionExists(const QString& section) const;
    bool valueExists(const QString& section, const QString& key) const;
    // Section names in file order.
    QStringList readSections() const;
    // Key names of a section in file order.
    QStringList readSection(const QString& section) const;
    // Keys and values of a section in file order.
    QList<QPair<QString, QString>> readSectionValues(const QString& section) const;

    // Removes the section with its keys and the comments inside it.
    void eraseSection(const QString& section);
    void deleteKey(const QString& section, const QString& key);

    bool writeThrough() const { return writeThrough_; }
    void setWriteThrough(bool on) { writeThrough_ = on; }
    // True when changes are waiting for save() (write-through off).
    bool isModified() const { return modified_; }

    // Writes the file atomically; throws IniError when it cannot.
    void save();
    // Drops unsaved changes and reads the file again.
    void reload();

private:
    struct Line
    {
        QString text; // the line as read; empty once a key line is changed
        QString key;  // empty for lines that are not keys
        QString value;
    };
    struct Section
    {
        QString name;
        QString header; // the header line as read; empty for a new section
        QList<Line> lines;
    };
    struct DiskState
    {
        bool exists = false;
        qint64 size = 0;
        qint64 inode = 0;
        qint64 modifiedNs = 0;
        friend bool operator==(const DiskState&, const DiskState&) = default;
    };

    DiskState diskState() const;
    void load() const;
    void refresh() const;
    void changed();
    Section* findSection(const QString& name) const;
    static qsizetype findKey(const Section& section, const QString& key);
    // Refreshes first.
    const Line* findLine(const QString& section, const QString& key) const;
    void checkNames(const QString& section, const QString& key) const;
    void checkValue(const QString& section, const QString& key, const QString& value) const;
    void checkLatin1(const QString& text, const QString& what) const;
    // The file's bytes, or nothing with problem_ set.
    QByteArray readBytes() const;
    void parse(const QString& text) const;
    QByteArray serialize() const;

    QString fileName_;
    bool writeThrough_ = true;
    bool modified_ = false;
    // The parsed file is a cache of the disk; reads refresh it.
    mutable QList<Section> sections_; // sections_[0]: lines before the first section
    mutable DiskState loadedState_;
    mutable QString problem_;   // why the file was not read; empty when it was
    mutable bool utf8_ = false; // read with the UTF-8 mark, saved with it
};

} // namespace files
