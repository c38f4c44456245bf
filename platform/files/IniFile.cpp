#include "IniFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QSaveFile>
#include <QSet>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace files {

namespace {

bool sameName(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

bool hasLineBreak(const QString& text)
{
    return text.contains(u'\n') || text.contains(u'\r');
}

QString sectionText(const QString& section)
{
    return QStringLiteral("la sección \"%1\"").arg(section);
}

QString keyText(const QString& section, const QString& key)
{
    return QStringLiteral("la clave \"%1\" de la sección \"%2\"").arg(key, section);
}

const QByteArray kUtf8Mark("\xEF\xBB\xBF");

// A file the program cannot use is said once per run, not on every read of
// it (a grid reads its file at every show).
void reportOnce(const QString& fileName, const QString& problem)
{
    static QMutex mutex;
    static QSet<QString> reported;
    const QMutexLocker lock(&mutex);
    if (reported.contains(fileName))
        return;
    reported.insert(fileName);
    qWarning("legajario: %s", qPrintable(problem));
}

QString notRegularText(const QString& fileName)
{
    return QStringLiteral("El fichero \"%1\" no es un fichero normal (es una carpeta, una "
                          "tubería o un dispositivo); se lee como si no existiera y no se "
                          "reescribe.")
        .arg(fileName);
}

QString unreadableText(const QString& fileName)
{
    return QStringLiteral("No se puede leer el fichero \"%1\"; no se reescribe para no perder "
                          "lo que contiene.")
        .arg(fileName);
}

QString tooLargeText(const QString& fileName, qint64 size)
{
    return QStringLiteral("El fichero \"%1\" ocupa %2 bytes, más de los %3 que puede tener un "
                          "fichero INI; se lee como si no existiera y no se reescribe.")
        .arg(fileName)
        .arg(size)
        .arg(IniFile::kMaximumSize);
}

} // namespace

IniFile::IniFile(const QString& fileName) : fileName_(fileName)
{
    load();
}

bool IniFile::exists() const
{
    return QFileInfo::exists(fileName_);
}

IniFile::DiskState IniFile::diskState() const
{
    struct stat st = {};
    if (::stat(QFile::encodeName(fileName_).constData(), &st) != 0)
        return {};
    return {true, qint64(st.st_size), qint64(st.st_ino),
            qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec};
}

bool IniFile::readable() const
{
    refresh();
    return problem_.isEmpty();
}

QString IniFile::problem() const
{
    refresh();
    return problem_;
}

QByteArray IniFile::readBytes() const
{
    // Opened without blocking: a FIFO at the path would otherwise wait for a
    // writer for ever. What was opened is then checked, not the path again.
    const int fd = ::open(QFile::encodeName(fileName_).constData(),
                          O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        problem_ = errno == EISDIR ? notRegularText(fileName_) : unreadableText(fileName_);
        return {};
    }
    struct stat st = {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        problem_ = S_ISREG(st.st_mode) ? unreadableText(fileName_) : notRegularText(fileName_);
        ::close(fd);
        return {};
    }
    if (st.st_size > kMaximumSize) {
        problem_ = tooLargeText(fileName_, st.st_size);
        ::close(fd);
        return {};
    }
    QFile file;
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        problem_ = unreadableText(fileName_);
        return {};
    }
    // One byte more than allowed tells a file that grew since fstat.
    QByteArray bytes = file.read(kMaximumSize + 1);
    if (file.error() != QFileDevice::NoError)
        problem_ = unreadableText(fileName_);
    else if (bytes.size() > kMaximumSize)
        problem_ = tooLargeText(fileName_, bytes.size());
    return problem_.isEmpty() ? bytes : QByteArray();
}

void IniFile::load() const
{
    sections_ = {Section{}};
    problem_.clear();
    utf8_ = false;
    // Taken before reading: a change made while we read shows as a difference
    // on the next refresh and is read then.
    loadedState_ = diskState();
    if (!loadedState_.exists)
        return;

    const QByteArray bytes = readBytes();
    if (!problem_.isEmpty()) {
        reportOnce(fileName_, problem_);
        return;
    }
    utf8_ = bytes.startsWith(kUtf8Mark);
    parse(utf8_ ? QString::fromUtf8(bytes.mid(kUtf8Mark.size())) : QString::fromLatin1(bytes));
}

void IniFile::parse(const QString& text) const
{
    QStringList lines = text.split(u'\n');
    if (lines.last().isEmpty())
        lines.removeLast();
    for (QString& line : lines) {
        if (line.endsWith(u'\r'))
            line.chop(1);
        const QString trimmed = line.trimmed();
        if (trimmed.startsWith(u'[')) {
            const qsizetype close = trimmed.indexOf(u']');
            if (close > 0) {
                sections_.append(Section{trimmed.mid(1, close - 1).trimmed(), line, {}});
                continue;
            }
        }
        Line entry{line, {}, {}};
        // Lines before the first section belong to no section, as on Windows.
        if (sections_.size() > 1 && !trimmed.startsWith(u';')) {
            const qsizetype equals = line.indexOf(u'=');
            if (equals > 0) {
                entry.key = line.left(equals).trimmed();
                if (!entry.key.isEmpty())
                    entry.value = line.mid(equals + 1);
            }
        }
        sections_.last().lines.append(entry);
    }
}

void IniFile::refresh() const
{
    if (!modified_ && diskState() != loadedState_)
        load();
}

void IniFile::reload()
{
    modified_ = false;
    load();
}

void IniFile::changed()
{
    modified_ = true;
    if (!writeThrough_)
        return;
    try {
        save();
    } catch (...) {
        // What is in memory must match the file the next reader sees.
        reload();
        throw;
    }
}

IniFile::Section* IniFile::findSection(const QString& name) const
{
    for (qsizetype i = 1; i < sections_.size(); ++i) {
        if (sameName(sections_[i].name, name))
            return &sections_[i];
    }
    return nullptr;
}

qsizetype IniFile::findKey(const Section& section, const QString& key)
{
    for (qsizetype i = 0; i < section.lines.size(); ++i) {
        const Line& line = section.lines.at(i);
        if (!line.key.isEmpty() && sameName(line.key, key))
            return i;
    }
    return -1;
}

void IniFile::checkLatin1(const QString& text, const QString& what) const
{
    if (utf8_)
        return; // a UTF-8 file holds any character
    for (const QChar c : text) {
        if (c.unicode() > 0xFF) {
            throw IniError(QStringLiteral("No se puede guardar %1 en el fichero \"%2\": el "
                                          "carácter \"%3\" no existe en el juego de caracteres "
                                          "Latin-1 (ISO 8859-1).")
                               .arg(what, fileName_, QString(c)));
        }
    }
}

void IniFile::checkNames(const QString& section, const QString& key) const
{
    const auto refuse = [&](const QString& what, const QString& reason) {
        throw IniError(QStringLiteral("No se puede guardar %1 en el fichero \"%2\": %3")
                           .arg(what, fileName_, reason));
    };
    const QString sectionWhat = sectionText(section);
    if (section.isEmpty())
        refuse(sectionWhat, QStringLiteral("el nombre de la sección está vacío."));
    if (hasLineBreak(section) || section.contains(u']') || section.trimmed() != section)
        refuse(sectionWhat, QStringLiteral("el nombre de una sección no puede contener "
                                           "\"]\" ni saltos de línea, ni empezar o terminar "
                                           "con espacios."));
    checkLatin1(section, sectionWhat);

    const QString keyWhat = keyText(section, key);
    if (key.isEmpty())
        refuse(keyWhat, QStringLiteral("el nombre de la clave está vacío."));
    if (hasLineBreak(key) || key.contains(u'=') || key.startsWith(u';') || key.startsWith(u'[') ||
        key.trimmed() != key)
        refuse(keyWhat, QStringLiteral("el nombre de una clave no puede contener \"=\" ni "
                                       "saltos de línea, empezar por \";\" o \"[\", ni empezar o "
                                       "terminar con espacios."));
    checkLatin1(key, keyWhat);
}

void IniFile::checkValue(const QString& section, const QString& key, const QString& value) const
{
    const QString what = QStringLiteral("el valor de ") + keyText(section, key);
    if (hasLineBreak(value)) {
        throw IniError(QStringLiteral("No se puede guardar %1 en el fichero \"%2\": un valor no "
                                      "puede contener saltos de línea.")
                           .arg(what, fileName_));
    }
    checkLatin1(value, what);
}

const IniFile::Line* IniFile::findLine(const QString& section, const QString& key) const
{
    refresh();
    const Section* found = findSection(section);
    if (!found)
        return nullptr;
    const qsizetype index = findKey(*found, key);
    return index < 0 ? nullptr : &found->lines.at(index);
}

QString IniFile::readString(const QString& section, const QString& key,
                            const QString& defaultValue) const
{
    const Line* line = findLine(section, key);
    return line ? line->value : defaultValue;
}

int IniFile::readInteger(const QString& section, const QString& key, int defaultValue) const
{
    const Line* line = findLine(section, key);
    if (!line)
        return defaultValue;
    const QString text = line->value.trimmed();
    bool ok = false;
    int number = text.toInt(&ok, 10);
    if (!ok) {
        if (text.startsWith(QLatin1String("0x"), Qt::CaseInsensitive))
            number = text.mid(2).toInt(&ok, 16);
        else if (text.startsWith(u'$'))
            number = text.mid(1).toInt(&ok, 16);
    }
    return ok ? number : defaultValue;
}

bool IniFile::readBool(const QString& section, const QString& key, bool defaultValue) const
{
    return readInteger(section, key, defaultValue ? 1 : 0) != 0;
}

void IniFile::writeString(const QString& section, const QString& key, const QString& value)
{
    // First: whether the file is UTF-8 decides what it can hold.
    refresh();
    checkNames(section, key);
    checkValue(section, key, value);

    Section* found = findSection(section);
    if (!found) {
        sections_.append(Section{section, {}, {Line{{}, key, value}}});
        changed();
        return;
    }
    const qsizetype index = findKey(*found, key);
    if (index >= 0) {
        Line& line = found->lines[index];
        if (line.value == value)
            return;
        line.value = value;
        line.text.clear();
        changed();
        return;
    }
    // After the section's last key, so comments and blank lines that end the
    // section stay in front of the next one.
    qsizetype position = 0;
    for (qsizetype i = 0; i < found->lines.size(); ++i) {
        if (!found->lines.at(i).key.isEmpty())
            position = i + 1;
    }
    found->lines.insert(position, Line{{}, key, value});
    changed();
}

void IniFile::writeInteger(const QString& section, const QString& key, int value)
{
    writeString(section, key, QString::number(value));
}

void IniFile::writeBool(const QString& section, const QString& key, bool value)
{
    writeString(section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}

bool IniFile::sectionExists(const QString& section) const
{
    refresh();
    return findSection(section) != nullptr;
}

bool IniFile::valueExists(const QString& section, const QString& key) const
{
    return findLine(section, key) != nullptr;
}

QStringList IniFile::readSections() const
{
    refresh();
    QStringList names;
    for (qsizetype i = 1; i < sections_.size(); ++i) {
        if (!names.contains(sections_.at(i).name, Qt::CaseInsensitive))
            names.append(sections_.at(i).name);
    }
    return names;
}

QStringList IniFile::readSection(const QString& section) const
{
    QStringList keys;
    for (const auto& entry : readSectionValues(section))
        keys.append(entry.first);
    return keys;
}

QList<QPair<QString, QString>> IniFile::readSectionValues(const QString& section) const
{
    refresh();
    QList<QPair<QString, QString>> values;
    const Section* found = findSection(section);
    if (!found)
        return values;
    QStringList seen;
    // A repeated key reads as its first occurrence, as readString() does.
    for (const Line& line : found->lines) {
        if (line.key.isEmpty() || seen.contains(line.key, Qt::CaseInsensitive))
            continue;
        seen.append(line.key);
        values.append({line.key, line.value});
    }
    return values;
}

void IniFile::eraseSection(const QString& section)
{
    refresh();
    bool removed = false;
    // A section written twice by hand goes entirely, so it no longer exists.
    for (qsizetype i = sections_.size() - 1; i >= 1; --i) {
        if (sameName(sections_.at(i).name, section)) {
            sections_.removeAt(i);
            removed = true;
        }
    }
    if (removed)
        changed();
}

void IniFile::deleteKey(const QString& section, const QString& key)
{
    refresh();
    Section* found = findSection(section);
    if (!found)
        return;
    const qsizetype removed = found->lines.removeIf(
        [&](const Line& line) { return !line.key.isEmpty() && sameName(line.key, key); });
    if (removed > 0)
        changed();
}

QByteArray IniFile::serialize() const
{
    QString text;
    for (qsizetype i = 0; i < sections_.size(); ++i) {
        const Section& section = sections_.at(i);
        if (i > 0) {
            text += section.header.isEmpty() ? QChar(u'[') + section.name + QChar(u']')
                                             : section.header;
            text += QLatin1String("\r\n");
        }
        for (const Line& line : section.lines) {
            text += line.text.isEmpty() && !line.key.isEmpty() ? line.key + QChar(u'=') + line.value
                                                               : line.text;
            text += QLatin1String("\r\n");
        }
    }
    if (utf8_)
        return kUtf8Mark + text.toUtf8();
    // Everything in the model was read as Latin-1 or checked on write.
    return text.toLatin1();
}

void IniFile::save()
{
    if (!problem_.isEmpty())
        throw IniError(problem_);
    const QString folder = QFileInfo(fileName_).absolutePath();
    if (!QDir().mkpath(folder)) {
        throw IniError(QStringLiteral("No se puede crear la carpeta \"%1\" para el fichero \"%2\".")
                           .arg(folder, fileName_));
    }
    QSaveFile file(fileName_);
    if (!file.open(QIODevice::WriteOnly) || file.write(serialize()) < 0 || !file.commit()) {
        throw IniError(QStringLiteral("No se puede guardar el fichero \"%1\": %2")
                           .arg(fileName_, file.errorString()));
    }
    modified_ = false;
    loadedState_ = diskState();
}

} // namespace files
