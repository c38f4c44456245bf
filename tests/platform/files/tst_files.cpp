/*
 * Qt Test cases for the files library: INI reading and writing, path-part checks and path text
 * helpers, the program folder chosen by LEGAJARIO_HOME, file times, whole-file saves and the
 * executable's version. init makes a new QTemporaryDir for every test function and every data row,
 * and cleanup deletes it and clears LEGAJARIO_HOME, so no files or environment carry over from one
 * test to the next. Each data-driven test pairs a _data slot that adds rows with a slot that
 * fetches them by column name. readBytes and writeBytes compare and plant exact file bytes, which
 * lets the tests check line endings, encodings and the order of lines.
 */
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <chrono>
#include <fcntl.h>
#include <files/FileTimes.h>
#include <files/IniFile.h>
#include <files/PathRules.h>
#include <files/ProgramFolder.h>
#include <files/SaveFile.h>
#include <files/Version.h>
#include <future>
#include <memory>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

// Registers both enums as metatypes so QTest::addColumn and QVariant can carry them in the data
// tables.
Q_DECLARE_METATYPE(files::PathPart)
Q_DECLARE_METATYPE(files::EmptyPart)

namespace {

// A file that cannot be opened reads as an empty array, so a missing file compares equal to
// QByteArray().
QByteArray readBytes(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

// Truncates first, so the file holds exactly these bytes. A failed check here returns only from
// this helper, but the failure is still recorded for the running test.
void writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    QVERIFY2(file.open(QIODevice::WriteOnly | QIODevice::Truncate), qPrintable(path));
    QCOMPARE(file.write(bytes), bytes.size());
}

} // namespace

class TstFiles : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void iniNamesIgnoreCase();
    void iniValuesKeptAsIs_data();
    void iniValuesKeptAsIs();
    void iniLatin1Bytes();
    void iniRefusesWhatItCannotHold_data();
    void iniRefusesWhatItCannotHold();
    void iniRewriteKeepsOrderAndComments();
    void iniLineEndings_data();
    void iniLineEndings();
    void iniMissingFile();
    void iniNumbers_data();
    void iniNumbers();
    void iniEraseAndDelete();
    void iniSeesOtherWriters();
    void iniWithoutWriteThrough();
    void iniFailedSaveKeepsFile();
    void iniNotAFileToRead_data();
    void iniNotAFileToRead();
    void iniUtf8Mark_data();
    void iniUtf8Mark();

    void checkPathPart_data();
    void checkPathPart();
    void storedPaths_data();
    void storedPaths();
    void joinPath_data();
    void joinPath();
    void isInside_data();
    void isInside();
    void sameFile_data();
    void sameFile();

    void programFolderFromEnvironment();
    void programFolderDefault();
    void tempFolderCannotBeCreated();

    void fileTimes();
    void fileTimesUnreadable_data();
    void fileTimesUnreadable();

    void saveFileReplaces();
    void saveFileFailures_data();
    void saveFileFailures();

    void versionOfExecutable();
    void versionFromText_data();
    void versionFromText();

private:
    // Every name is resolved inside the current test's temporary folder.
    QString path(const QString& name) const { return dir_->filePath(name); }

    // Held by pointer so init can create a new folder for each test and cleanup can delete it,
    // together with everything the test left in it.
    std::unique_ptr<QTemporaryDir> dir_;
};

void TstFiles::init()
{
    dir_ = std::make_unique<QTemporaryDir>();
    QVERIFY(dir_->isValid());
}

void TstFiles::cleanup()
{
    // Tests that set the variable rely on this, so the next test sees the default program folder
    // again.
    qunsetenv("LEGAJARIO_HOME");
    dir_.reset();
}

void TstFiles::iniNamesIgnoreCase()
{
    const QString file = path(QStringLiteral("VersionLegajario.ini"));
    {
        files::IniFile ini(file);
        ini.writeString(QStringLiteral("Version"), QStringLiteral("VersionEjecutable"),
                        QStringLiteral("9.10.1.1"));
        // Another spelling finds the same key and keeps the first one in the file.
        ini.writeString(QStringLiteral("VERSION"), QStringLiteral("versionejecutable"),
                        QStringLiteral("9.10.2.1"));
    }
    // The second write changed only the value: the section and key keep the spelling first
    // written, and lines end in CRLF.
    QCOMPARE(readBytes(file), QByteArray("[Version]\r\nVersionEjecutable=9.10.2.1\r\n"));

    // A new object reads the file back, so the lookups below are checked against what was saved
    // and not only against memory.
    files::IniFile ini(file);
    QVERIFY(ini.sectionExists(QStringLiteral("vErSiOn")));
    QVERIFY(ini.valueExists(QStringLiteral("version"), QStringLiteral("VERSIONEJECUTABLE")));
    QVERIFY(!ini.valueExists(QStringLiteral("Version"), QStringLiteral("Otra")));
    QCOMPARE(ini.readString(QStringLiteral("VERSION"), QStringLiteral("VersionEjecutable")),
             QStringLiteral("9.10.2.1"));
    // Listings return the names as spelled in the file, not as spelled in the query.
    QCOMPARE(ini.readSections(), QStringList{QStringLiteral("Version")});
    QCOMPARE(ini.readSection(QStringLiteral("version")),
             QStringList{QStringLiteral("VersionEjecutable")});
}

// Each row pairs a value with the exact key line it must produce. Characters that look special in
// INI syntax ('=', a leading ';', quotes, blanks, backslashes) are written literally and must read
// back unchanged.
void TstFiles::iniValuesKeptAsIs_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<QByteArray>("line");

    // The accented letter is stored as a single Latin-1 byte, not as UTF-8.
    QTest::newRow("grid column") << QStringLiteral("120;;Título;;T")
                                 << QByteArray("Clave=120;;T\xEDtulo;;T\r\n");
    QTest::newRow("equals inside") << QStringLiteral("a=b=c") << QByteArray("Clave=a=b=c\r\n");
    QTest::newRow("semicolon first")
        << QStringLiteral(";no es comentario") << QByteArray("Clave=;no es comentario\r\n");
    QTest::newRow("quotes") << QStringLiteral("\"entre comillas\"")
                            << QByteArray("Clave=\"entre comillas\"\r\n");
    QTest::newRow("blanks") << QStringLiteral("  con blancos  ")
                            << QByteArray("Clave=  con blancos  \r\n");
    QTest::newRow("backslashes") << QStringLiteral("C:\\Archivo\\n\\t")
                                 << QByteArray("Clave=C:\\Archivo\\n\\t\r\n");
    // An empty value still writes the key with nothing after '='. Reading it back gives the empty
    // string, not the given default.
    QTest::newRow("empty") << QString() << QByteArray("Clave=\r\n");
}

void TstFiles::iniValuesKeptAsIs()
{
    QFETCH(QString, value);
    QFETCH(QByteArray, line);

    const QString file = path(QStringLiteral("Rejillas.ini"));
    files::IniFile(file).writeString(QStringLiteral("Seccion"), QStringLiteral("Clave"), value);
    // The file gets exactly one section header and the key line, with no extra blank line or
    // trailing text.
    QCOMPARE(readBytes(file), QByteArray("[Seccion]\r\n") + line);

    // A default is passed so that a lookup which missed the key would return "por defecto" and
    // fail the comparison.
    files::IniFile ini(file);
    QVERIFY(ini.valueExists(QStringLiteral("Seccion"), QStringLiteral("Clave")));
    QCOMPARE(ini.readString(QStringLiteral("Seccion"), QStringLiteral("Clave"),
                            QStringLiteral("por defecto")),
             value);
}

// Names and values are written as Latin-1 bytes, with each non-ASCII letter taking one byte.
void TstFiles::iniLatin1Bytes()
{
    const QString file = path(QStringLiteral("UsuarioRTF.ini"));
    files::IniFile(file).writeString(QStringLiteral("Año"), QStringLiteral("Señal"),
                                     QStringLiteral("España ñ"));
    // The adjacent string literals keep each hex escape from swallowing the letters that follow
    // it.
    QCOMPARE(readBytes(file), QByteArray("[A\xF1o]\r\nSe\xF1"
                                         "al=Espa\xF1"
                                         "a \xF1\r\n"));
    QCOMPARE(files::IniFile(file).readString(QStringLiteral("AÑO"), QStringLiteral("SEÑAL")),
             QStringLiteral("España ñ"));

    // A file written by another program in the Windows code page.
    writeBytes(file, "[RTF]\r\nUsuario=Mu\xF1oz \xC1lvarez\r\n");
    // Bytes written by another program read back as Latin-1 letters.
    QCOMPARE(files::IniFile(file).readString(QStringLiteral("RTF"), QStringLiteral("Usuario")),
             QStringLiteral("Muñoz Álvarez"));
}

// Every row is a write the INI format cannot store. message is a fragment the refusal must
// contain, mostly the offending character or a word naming the problem.
void TstFiles::iniRefusesWhatItCannotHold_data()
{
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("message");

    const QString s = QStringLiteral("Configuracion");
    const QString k = QStringLiteral("Importe");
    // The euro sign has no Latin-1 byte, so it is refused wherever it appears: value, key or
    // section.
    QTest::newRow("euro in value") << s << k << QStringLiteral("10 €") << QStringLiteral("\"€\"");
    QTest::newRow("euro in key") << s << QStringLiteral("Precio€") << QStringLiteral("1")
                                 << QStringLiteral("\"€\"");
    QTest::newRow("euro in section")
        << QStringLiteral("Caja€") << k << QStringLiteral("1") << QStringLiteral("\"€\"");
    // Both CR and LF are refused because either would split the value into another line.
    QTest::newRow("line feed in value")
        << s << k << QStringLiteral("uno\ndos") << QStringLiteral("saltos de línea");
    QTest::newRow("carriage return in value")
        << s << k << QStringLiteral("uno\rdos") << QStringLiteral("saltos de línea");
    QTest::newRow("equals in key")
        << s << QStringLiteral("a=b") << QStringLiteral("1") << QStringLiteral("\"=\"");
    // An empty key and a key starting with ';' could not be read back as a key line, so both are
    // refused.
    QTest::newRow("empty key") << s << QString() << QStringLiteral("1") << QStringLiteral("vacío");
    QTest::newRow("comment key") << s << QStringLiteral(";a") << QStringLiteral("1")
                                 << QStringLiteral("\";\"");
    QTest::newRow("bracket in section")
        << QStringLiteral("a]b") << k << QStringLiteral("1") << QStringLiteral("\"]\"");
    QTest::newRow("empty section")
        << QString() << k << QStringLiteral("1") << QStringLiteral("vacío");
    // A key with a leading blank is refused; blanks around a key in the file are dropped when it
    // is read (see iniRewriteKeepsOrderAndComments).
    QTest::newRow("blank around key")
        << s << QStringLiteral(" Importe") << QStringLiteral("1") << QStringLiteral("espacios");
}

// A refused write must leave the file bytes, the value in memory and the modified flag as they
// were, and the error must name the file.
void TstFiles::iniRefusesWhatItCannotHold()
{
    QFETCH(QString, section);
    QFETCH(QString, key);
    QFETCH(QString, value);
    QFETCH(QString, message);

    const QString file = path(QStringLiteral("ListaDireccionesEMail.ini"));
    const QByteArray before("[Configuracion]\r\nImporte=5\r\n");
    writeBytes(file, before);

    files::IniFile ini(file);
    // A try block is used instead of QVERIFY_THROWS_EXCEPTION so the caught error's message can be
    // inspected.
    try {
        ini.writeString(section, key, value);
        QFAIL("the write was accepted");
    } catch (const files::IniError& error) {
        QVERIFY2(error.message().contains(message), qPrintable(error.message()));
        QVERIFY2(error.message().contains(file), qPrintable(error.message()));
    }
    // The file keeps its exact bytes, so a refusal never triggers a rewrite.
    QCOMPARE(readBytes(file), before);
    QCOMPARE(ini.readString(QStringLiteral("Configuracion"), QStringLiteral("Importe")),
             QStringLiteral("5"));
    // The refusal leaves nothing pending to save.
    QVERIFY(!ini.isModified());
}

// A rewrite changes only the lines it must. Comment lines, blank lines, a line without '=', and
// the blanks and spacing of untouched key lines all keep their bytes and order.
void TstFiles::iniRewriteKeepsOrderAndComments()
{
    const QString file = path(QStringLiteral("O3_BUSQUEDAS_SCAN.ini"));
    writeBytes(file, "; escrito a mano\r\n"
                     "\r\n"
                     "[kvScanArticulos]\r\n"
                     "AltoVenta=702\r\n"
                     "  AnchoVenta = 1153\r\n"
                     "; tama\xF1os del panel\r\n"
                     "linea sin igual\r\n"
                     "\r\n"
                     "[DatosEmpresa]\r\n"
                     "IdEmpresa=3\r\n"
                     "IdUsuario=7\r\n"
                     "; fin\r\n");

    // The file is hand-made, with a comment before the first section and a key written with blanks
    // around it.
    files::IniFile ini(file);
    // The key's blanks go, the value is everything after '='.
    QCOMPARE(ini.readString(QStringLiteral("kvScanArticulos"), QStringLiteral("AnchoVenta")),
             QStringLiteral(" 1153"));
    QCOMPARE(ini.readInteger(QStringLiteral("kvScanArticulos"), QStringLiteral("AnchoVenta"), 0),
             1153);

    // The section and key match despite the different case, so the existing AltoVenta line is
    // updated in place and keeps its spelling.
    ini.writeInteger(QStringLiteral("KVSCANARTICULOS"), QStringLiteral("altoventa"), 650);
    // A new key in an existing section goes right after that section's last key line, ahead of the
    // comment and the line without '=' that follow it.
    ini.writeInteger(QStringLiteral("kvScanArticulos"), QStringLiteral("AltoFila"), 18);
    ini.writeInteger(QStringLiteral("DatosEmpresa"), QStringLiteral("IdGrupoEmpresa"), 2);
    // A section not in the file is appended at the end, after the last line of the file.
    ini.writeString(QStringLiteral("Nueva"), QStringLiteral("Clave"), QStringLiteral("valor"));

    // AltoFila lands after the AnchoVenta line and IdGrupoEmpresa after IdUsuario, each before the
    // comment that followed. Nueva comes last.
    QCOMPARE(readBytes(file), QByteArray("; escrito a mano\r\n"
                                         "\r\n"
                                         "[kvScanArticulos]\r\n"
                                         "AltoVenta=650\r\n"
                                         "  AnchoVenta = 1153\r\n"
                                         "AltoFila=18\r\n"
                                         "; tama\xF1os del panel\r\n"
                                         "linea sin igual\r\n"
                                         "\r\n"
                                         "[DatosEmpresa]\r\n"
                                         "IdEmpresa=3\r\n"
                                         "IdUsuario=7\r\n"
                                         "IdGrupoEmpresa=2\r\n"
                                         "; fin\r\n"
                                         "[Nueva]\r\n"
                                         "Clave=valor\r\n"));
    // The line without '=' and the comment lines are not keys, so this section lists only three
    // names.
    QCOMPARE(ini.readSection(QStringLiteral("kvScanArticulos")),
             (QStringList{QStringLiteral("AltoVenta"), QStringLiteral("AnchoVenta"),
                          QStringLiteral("AltoFila")}));
    QCOMPARE(ini.readSections(),
             (QStringList{QStringLiteral("kvScanArticulos"), QStringLiteral("DatosEmpresa"),
                          QStringLiteral("Nueva")}));
}

// The rows use CRLF, LF, a mix of both, and a last line with no line end.
void TstFiles::iniLineEndings_data()
{
    QTest::addColumn<QByteArray>("bytes");

    QTest::newRow("CRLF") << QByteArray("[Version]\r\nVersionEjecutable=9.10.1.1\r\nB=2\r\n");
    QTest::newRow("LF") << QByteArray("[Version]\nVersionEjecutable=9.10.1.1\nB=2\n");
    QTest::newRow("mixed") << QByteArray("[Version]\r\nVersionEjecutable=9.10.1.1\nB=2\r\n");
    // Without a final line end, the last key B is still read.
    QTest::newRow("no final line end") << QByteArray("[Version]\nVersionEjecutable=9.10.1.1\nB=2");
}

void TstFiles::iniLineEndings()
{
    QFETCH(QByteArray, bytes);

    const QString file = path(QStringLiteral("VersionLegajario.ini"));
    writeBytes(file, bytes);
    files::IniFile ini(file);
    QCOMPARE(ini.readString(QStringLiteral("Version"), QStringLiteral("VersionEjecutable")),
             QStringLiteral("9.10.1.1"));
    QCOMPARE(ini.readString(QStringLiteral("Version"), QStringLiteral("B")), QStringLiteral("2"));

    // A rewrite gives a Windows file, whatever the input had.
    ini.writeString(QStringLiteral("Version"), QStringLiteral("B"), QStringLiteral("3"));
    // The rewrite turned every LF into CRLF and added a CRLF after the last line.
    QCOMPARE(readBytes(file), QByteArray("[Version]\r\nVersionEjecutable=9.10.1.1\r\nB=3\r\n"));
}

// Nothing exists at the path, not even its folders. Reads return their defaults, and erasing is a
// no-op that creates no file.
void TstFiles::iniMissingFile()
{
    // Two levels of missing folders check that a save creates the whole folder chain.
    const QString file = path(QStringLiteral("sin/crear/Rejillas.ini"));
    files::IniFile ini(file);
    QVERIFY(!ini.exists());
    QCOMPARE(ini.readString(QStringLiteral("S"), QStringLiteral("K"), QStringLiteral("def")),
             QStringLiteral("def"));
    QCOMPARE(ini.readInteger(QStringLiteral("S"), QStringLiteral("K"), 702), 702);
    QVERIFY(!ini.sectionExists(QStringLiteral("S")));
    QVERIFY(ini.readSections().isEmpty());
    QVERIFY(ini.readSectionValues(QStringLiteral("S")).isEmpty());

    // Erasing what is not there writes nothing.
    ini.eraseSection(QStringLiteral("S"));
    ini.deleteKey(QStringLiteral("S"), QStringLiteral("K"));
    // Neither eraseSection nor deleteKey created the file or its folders.
    QVERIFY(!QFileInfo::exists(file));

    // true is stored as 1. The write also creates the missing folders.
    ini.writeBool(QStringLiteral("S"), QStringLiteral("K"), true);
    QVERIFY(ini.exists());
    // The file holds just the new section and key, with CRLF endings.
    QCOMPARE(readBytes(file), QByteArray("[S]\r\nK=1\r\n"));
    // The atomic save leaves no scratch file beside it.
    QCOMPARE(QDir(QFileInfo(file).absolutePath()).entryList(QDir::Files | QDir::Hidden),
             QStringList{QStringLiteral("Rejillas.ini")});
}

// Each row gives stored text with the integer and boolean it must read as. readBool follows
// readInteger: 0 is false, any other number is true, and text that is no number gives the default.
void TstFiles::iniNumbers_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<int>("integer");
    QTest::addColumn<bool>("boolean");

    // The integer default is -1 and the boolean default true: a value that is
    // no number gives them.
    QTest::newRow("decimal") << QStringLiteral("42") << 42 << true;
    QTest::newRow("zero") << QStringLiteral("0") << 0 << false;
    QTest::newRow("one") << QStringLiteral("1") << 1 << true;
    QTest::newRow("negative") << QStringLiteral("-3") << -3 << true;
    QTest::newRow("blanks") << QStringLiteral(" 7 ") << 7 << true;
    // Hex is accepted with a 0x prefix (0x1F reads as 31) or a $ prefix ($10 reads as 16).
    QTest::newRow("hex 0x") << QStringLiteral("0x1F") << 31 << true;
    QTest::newRow("hex dollar") << QStringLiteral("$10") << 16 << true;
    QTest::newRow("text") << QStringLiteral("SI") << -1 << true;
    QTest::newRow("empty") << QString() << -1 << true;
    // A decimal point makes the whole value no integer, so the default -1 comes back rather than
    // 1.
    QTest::newRow("decimal point") << QStringLiteral("1.5") << -1 << true;
    // 99999999999 is beyond the range of int, so it reads as the default instead of a truncated
    // number.
    QTest::newRow("too large") << QStringLiteral("99999999999") << -1 << true;
}

// Besides the row's stored value, each row also checks that the smallest int and false are written
// and read back exactly.
void TstFiles::iniNumbers()
{
    QFETCH(QString, stored);
    QFETCH(int, integer);
    QFETCH(bool, boolean);

    const QString file = path(QStringLiteral("n.ini"));
    // The stored text is planted as Latin-1 bytes, matching how the INI file is read.
    writeBytes(file, "[S]\r\nK=" + stored.toLatin1() + "\r\n");
    files::IniFile ini(file);
    QCOMPARE(ini.readInteger(QStringLiteral("S"), QStringLiteral("K"), -1), integer);
    QCOMPARE(ini.readBool(QStringLiteral("S"), QStringLiteral("K"), true), boolean);

    // The smallest int is spelled -2147483647 - 1 because the literal 2147483648 does not fit in
    // an int.
    ini.writeInteger(QStringLiteral("S"), QStringLiteral("N"), -2147483647 - 1);
    ini.writeBool(QStringLiteral("S"), QStringLiteral("B"), false);
    // A second object reads from disk, which checks the saved text and not just the in-memory
    // value.
    files::IniFile again(file);
    QCOMPARE(again.readString(QStringLiteral("S"), QStringLiteral("N")),
             QStringLiteral("-2147483648"));
    QCOMPARE(again.readInteger(QStringLiteral("S"), QStringLiteral("N"), 0), -2147483647 - 1);
    QCOMPARE(again.readString(QStringLiteral("S"), QStringLiteral("B")), QStringLiteral("0"));
    QCOMPARE(again.readBool(QStringLiteral("S"), QStringLiteral("B"), true), false);
}

// Case-insensitive sections and repeated keys. The file has two sections whose names differ only
// in case, and a key FECHA that appears twice.
void TstFiles::iniEraseAndDelete()
{
    const QString file = path(QStringLiteral("Rejillas.ini"));
    writeBytes(file, "[FormAkvDBGrid1]\r\n"
                     "; columnas\r\n"
                     "CODIGO=10;;C\xF3"
                     "digo;;F\r\n"
                     "NOMBRE=40;;Nombre;;T\r\n"
                     "[FormBkvDBGrid1]\r\n"
                     "FECHA=12;;Fecha;;F\r\n"
                     "FECHA=99;;Repetida;;F\r\n"
                     "IMPORTE=10;;Importe;;F\r\n"
                     "[formakvdbgrid1]\r\n"
                     "OTRA=1;;Otra;;F\r\n");

    // Only the first FECHA line counts, so the listing has two entries rather than three.
    files::IniFile ini(file);
    // A repeated key reads as its first line.
    QCOMPARE(ini.readSectionValues(QStringLiteral("FormBkvDBGrid1")),
             (QList<QPair<QString, QString>>{
                 {QStringLiteral("FECHA"), QStringLiteral("12;;Fecha;;F")},
                 {QStringLiteral("IMPORTE"), QStringLiteral("10;;Importe;;F")}}));

    // Saving a grid layout: the section goes with its comment, then one key per column.
    ini.eraseSection(QStringLiteral("FORMAKVDBGRID1"));
    // Both sections whose names differ only in case are gone, together with the comment line
    // inside the first.
    QVERIFY(!ini.sectionExists(QStringLiteral("FormAkvDBGrid1")));
    ini.writeString(QStringLiteral("FormAkvDBGrid1"), QStringLiteral("NOMBRE"),
                    QStringLiteral("30;;Nombre;;T"));
    // Deleting FECHA removes both of its lines, since neither remains in the saved bytes below.
    ini.deleteKey(QStringLiteral("formbkvdbgrid1"), QStringLiteral("fecha"));
    QVERIFY(!ini.valueExists(QStringLiteral("FormBkvDBGrid1"), QStringLiteral("FECHA")));

    // The rewritten NOMBRE ends up in a section appended after the one left in place, not where
    // the erased section stood.
    QCOMPARE(readBytes(file), QByteArray("[FormBkvDBGrid1]\r\n"
                                         "IMPORTE=10;;Importe;;F\r\n"
                                         "[FormAkvDBGrid1]\r\n"
                                         "NOMBRE=30;;Nombre;;T\r\n"));
}

// Each read reflects the file as it is on disk at that moment, and each write is applied to the
// current file contents.
void TstFiles::iniSeesOtherWriters()
{
    const QString file = path(QStringLiteral("ListaDireccionesEMail.ini"));
    // The file does not exist yet, so the first read gives the default 1.
    files::IniFile ours(file);
    QCOMPARE(
        ours.readInteger(QStringLiteral("Configuracion"), QStringLiteral("MostrarImprimir"), 1), 1);

    // The e-mail program writes the file while ours is open.
    writeBytes(file, "[Configuracion]\r\nMostrarImprimir=0\r\n");
    // The file was changed after ours was constructed, and ours reads the new value.
    QCOMPARE(
        ours.readInteger(QStringLiteral("Configuracion"), QStringLiteral("MostrarImprimir"), 1), 0);

    // Our next write adds to its file rather than putting back what we had read.
    files::IniFile(file).writeString(QStringLiteral("Direcciones"),
                                     QStringLiteral("DireccionEMail0"),
                                     QStringLiteral("ana@example.com"));
    ours.writeString(QStringLiteral("Nombres"), QStringLiteral("Nombre0"), QStringLiteral("Ana"));
    // All three sections are present: the one planted by hand, the one from the other object, and
    // ours.
    QCOMPARE(readBytes(file), QByteArray("[Configuracion]\r\nMostrarImprimir=0\r\n"
                                         "[Direcciones]\r\nDireccionEMail0=ana@example.com\r\n"
                                         "[Nombres]\r\nNombre0=Ana\r\n"));
}

// With write-through off, writes stay in memory until save. reload drops unsaved changes by
// reading the file again.
void TstFiles::iniWithoutWriteThrough()
{
    const QString file = path(QStringLiteral("Rejillas.ini"));
    writeBytes(file, "[G]\r\nA=1\r\n");

    files::IniFile ini(file);
    // This must come before the writes; with the default, each write would be saved at once.
    ini.setWriteThrough(false);
    ini.writeString(QStringLiteral("G"), QStringLiteral("A"), QStringLiteral("2"));
    ini.writeString(QStringLiteral("G"), QStringLiteral("B"), QStringLiteral("3"));
    QVERIFY(ini.isModified());
    // The file still holds only its original bytes while the object reports pending changes.
    QCOMPARE(readBytes(file), QByteArray("[G]\r\nA=1\r\n"));
    QCOMPARE(ini.readString(QStringLiteral("G"), QStringLiteral("A")), QStringLiteral("2"));

    // save writes both pending changes in one go and clears the modified flag.
    ini.save();
    QVERIFY(!ini.isModified());
    QCOMPARE(readBytes(file), QByteArray("[G]\r\nA=2\r\nB=3\r\n"));

    ini.writeString(QStringLiteral("G"), QStringLiteral("A"), QStringLiteral("9"));
    ini.reload();
    // The unsaved 9 was discarded, and the value comes from the file again.
    QCOMPARE(ini.readString(QStringLiteral("G"), QStringLiteral("A")), QStringLiteral("2"));
}

// Two kinds of failed save: a folder standing at the file's path, and a regular file standing
// where a parent folder must be created.
void TstFiles::iniFailedSaveKeepsFile()
{
    // A folder where the file should be: it can be neither read nor replaced,
    // also for root.
    const QString blocked = path(QStringLiteral("carpeta.ini"));
    // mkpath also creates carpeta.ini itself as a folder, which then stands at the INI path.
    QVERIFY(QDir().mkpath(blocked + QStringLiteral("/dentro")));
    files::IniFile ini(blocked);
    QVERIFY_THROWS_EXCEPTION(
        files::IniError,
        ini.writeString(QStringLiteral("S"), QStringLiteral("K"), QStringLiteral("v")));
    // The folder at the path was neither removed nor replaced by a file.
    QVERIFY(QFileInfo(blocked).isDir());
    // The refused write is not kept in memory either.
    QVERIFY(!ini.valueExists(QStringLiteral("S"), QStringLiteral("K")));
    // No scratch or partial file was left in the test folder.
    QCOMPARE(QDir(dir_->path()).entryList(QDir::Files | QDir::Hidden), QStringList());

    // A regular file where the folder should be.
    writeBytes(path(QStringLiteral("fichero")), "x");
    // Saving needs the folder fichero/sub, but fichero is a regular file, so creating the folder
    // fails.
    files::IniFile nested(path(QStringLiteral("fichero/sub/a.ini")));
    try {
        nested.writeInteger(QStringLiteral("S"), QStringLiteral("K"), 1);
        QFAIL("the save was accepted");
    } catch (const files::IniError& error) {
        // The error names the step that failed, creating the folder, rather than the write itself.
        QVERIFY2(error.message().startsWith(QStringLiteral("No se puede crear la carpeta")),
                 qPrintable(error.message()));
    }
}

// what names what gets planted at the INI path: a FIFO, a folder, a file over the size limit, or a
// symlink to a file that cannot be read.
void TstFiles::iniNotAFileToRead_data()
{
    QTest::addColumn<QString>("what");
    QTest::addColumn<QString>("said"); // what the refusal says of it
    QTest::newRow("FIFO") << QStringLiteral("fifo") << QStringLiteral("no es un fichero normal");
    QTest::newRow("folder") << QStringLiteral("folder")
                            << QStringLiteral("no es un fichero normal");
    // Matched as a fragment: the message gives the file's size in bytes and the limit it exceeds.
    QTest::newRow("far too large") << QStringLiteral("large") << QStringLiteral("bytes, más de");
    // Opened and a regular file, but every read fails (also for root).
    QTest::newRow("unreadable") << QStringLiteral("unreadable")
                                << QStringLiteral("No se puede leer el fichero");
}

// Whatever stands at the path, reading it never waits: what is not a regular
// file of a sensible size reads as empty, is said once on standard error, and
// is never replaced.
void TstFiles::iniNotAFileToRead()
{
    QFETCH(QString, what);
    QFETCH(QString, said);
    const QString file = path(QStringLiteral("Legajario.ini"));
    // A FIFO is used because a plain blocking open of it would wait until a writer arrives.
    if (what == QLatin1String("fifo")) {
        QCOMPARE(::mkfifo(QFile::encodeName(file).constData(), 0600), 0);
    } else if (what == QLatin1String("folder")) {
        QVERIFY(QDir().mkpath(file + QStringLiteral("/dentro")));
    } else if (what == QLatin1String("large")) {
        QFile big(file);
        QVERIFY(big.open(QIODevice::WriteOnly));
        QVERIFY(big.write("[Correo]\r\nProgramaCorreo=gestor\r\n") > 0);
        // Growing the file to one byte past the maximum puts it over the limit even though it
        // starts with valid INI text.
        QVERIFY(big.resize(files::IniFile::kMaximumSize + 1));
    } else {
        // /proc/self/mem opens as a regular file, but reads from it fail, as the row's comment
        // says.
        QVERIFY(QFile::link(QStringLiteral("/proc/self/mem"), file));
    }
    // The two lookaheads require both the file path and the expected fragment somewhere in the
    // warning, in either order. escape keeps characters in the path from acting as regex syntax.
    const QRegularExpression note(
        QStringLiteral("^(?=.*%1)(?=.*%2)")
            .arg(QRegularExpression::escape(file), QRegularExpression::escape(said)));
    // The warning is expected exactly once. If it is missing, the test fails.
    QTest::ignoreMessage(QtWarningMsg, note);

    // Read on a thread of its own, so a read that waits fails the row instead
    // of hanging the suite; a writer that comes and goes then lets it end.
    std::promise<QString> result;
    std::future<QString> read = result.get_future();
    // The lambda captures by reference; this is valid because reader is joined before any of the
    // captured locals go out of scope.
    std::thread reader([&] {
        files::IniFile ini(file);
        result.set_value(ini.readString(QStringLiteral("Correo"), QStringLiteral("ProgramaCorreo"),
                                        QStringLiteral("ninguno")));
    });
    // Ten seconds is the limit after which the read is treated as one that waited.
    const bool ended = read.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
    if (!ended) {
        // If the reader is stuck opening the FIFO, a non-blocking open for writing lets that open
        // return, and the close then gives it end of file.
        const int fd = ::open(QFile::encodeName(file).constData(), O_WRONLY | O_NONBLOCK);
        if (fd >= 0)
            ::close(fd);
    }
    // The join comes before any check that could return, because destroying a std::thread that is
    // still joinable calls std::terminate.
    reader.join();
    // A read that had to be unblocked fails the row even though the thread did end.
    QVERIFY2(ended, "reading the file waited");
    QCOMPARE(read.get(), QStringLiteral("ninguno"));

    // Said once per run, however often it is read.
    QTest::failOnWarning(note);
    // A second object on the same path must not warn again; failOnWarning above turns any repeat
    // into a failure.
    files::IniFile ini(file);
    QVERIFY(!ini.readable());
    QVERIFY2(ini.problem().contains(file) && ini.problem().contains(said),
             qPrintable(ini.problem()));
    QVERIFY(ini.readSections().isEmpty());
    try {
        ini.writeString(QStringLiteral("Correo"), QStringLiteral("ProgramaCorreo"),
                        QStringLiteral("otro"));
        QFAIL("the file was replaced");
    } catch (const files::IniError& error) {
        // A write is refused with the same text that problem() reports, so nothing is written over
        // what stands at the path.
        QCOMPARE(error.message(), ini.problem());
    }
    // Whatever was planted is still there and unchanged: the FIFO, the folder, the oversized file
    // and the symlink.
    const QFileInfo left(file);
    if (what == QLatin1String("fifo")) {
        struct stat st = {};
        QCOMPARE(::lstat(QFile::encodeName(file).constData(), &st), 0);
        QVERIFY(S_ISFIFO(st.st_mode));
    } else if (what == QLatin1String("folder")) {
        QVERIFY(left.isDir());
    } else if (what == QLatin1String("large")) {
        QCOMPARE(left.size(), files::IniFile::kMaximumSize + 1);
    } else {
        QVERIFY(left.isSymLink());
    }
}

// With the UTF-8 mark at the start, the file is read and written as UTF-8 and the mark is kept.
// Without it, the bytes are Latin-1 as usual.
void TstFiles::iniUtf8Mark_data()
{
    QTest::addColumn<QByteArray>("stored");
    QTest::addColumn<QString>("value");    // of Correo/ProgramaCorreo as read
    QTest::addColumn<QString>("written");  // then written to Version/Version
    QTest::addColumn<QByteArray>("saved"); // the file after the write
    // The three bytes of the UTF-8 mark, put before the text in the first two rows.
    const QByteArray mark("\xEF\xBB\xBF");
    QTest::newRow("mark before the first section")
        << mark + "[Correo]\r\nProgramaCorreo=/opt/gestor\r\n[Version]\r\nVersion=1\r\n"
        << QStringLiteral("/opt/gestor") << QStringLiteral("2")
        << mark + "[Correo]\r\nProgramaCorreo=/opt/gestor\r\n[Version]\r\nVersion=2\r\n";
    QTest::newRow("UTF-8 text, a character Latin-1 lacks")
        << mark + "[Correo]\r\nProgramaCorreo=/opt/Gestión\r\n"
        << QStringLiteral("/opt/Gestión") << QStringLiteral("5 €")
        << mark + "[Correo]\r\nProgramaCorreo=/opt/Gesti\xC3\xB3n\r\n[Version]\r\nVersion=5 "
                  "\xE2\x82\xAC\r\n";
    // Without the mark, the two bytes of the UTF-8 sequence read as two separate Latin-1
    // characters, and the written letter is saved as a single byte.
    QTest::newRow("without the mark, Latin-1 as ever")
        << QByteArray("[Correo]\r\nProgramaCorreo=/opt/Gesti\xC3\xB3n\r\n")
        << QStringLiteral("/opt/GestiÃ³n") << QStringLiteral("ñ")
        << QByteArray("[Correo]\r\nProgramaCorreo=/opt/Gesti\xC3\xB3n\r\n[Version]\r\n"
                      "Version=\xF1\r\n");
}

// A file saved by an editor with the UTF-8 mark keeps its first section, its
// characters and its mark.
void TstFiles::iniUtf8Mark()
{
    // saved is the whole expected file after the write, mark included.
    QFETCH(QByteArray, stored);
    QFETCH(QString, value);
    QFETCH(QString, written);
    QFETCH(QByteArray, saved);
    const QString file = path(QStringLiteral("Legajario.ini"));
    writeBytes(file, stored);
    files::IniFile ini(file);
    // A file that starts with the mark is still readable, not refused.
    QVERIFY(ini.readable());
    QCOMPARE(ini.readString(QStringLiteral("correo"), QStringLiteral("ProgramaCorreo")), value);
    // The first section's name does not carry the mark bytes, so [Correo] is found by name.
    QCOMPARE(ini.readSections().first(), QStringLiteral("Correo"));
    ini.writeString(QStringLiteral("Version"), QStringLiteral("Version"), written);
    // The mark stays in front, and in the first two rows the new value is stored as UTF-8, so a
    // character Latin-1 lacks can be saved.
    QCOMPARE(readBytes(file), saved);
    QCOMPARE(files::IniFile(file).readString(QStringLiteral("Version"), QStringLiteral("Version")),
             written);
}

// Each row gives a name part, the noun used in the message, the empty-name policy, and the
// expected error text; an empty message means the part must be accepted.
void TstFiles::checkPathPart_data()
{
    QTest::addColumn<QString>("part");
    // A QVariant carries either a files::PathPart or a QString, so both checkPathPart overloads
    // are exercised from one table.
    QTest::addColumn<QVariant>("what"); // a files::PathPart, or the caller's own noun
    QTest::addColumn<files::EmptyPart>("empty");
    QTest::addColumn<QString>("message"); // empty: accepted

    using files::EmptyPart;
    // The PathPart values are worded "carpeta" and "fichero" in messages; a QString noun is used
    // as given.
    const QVariant folder = QVariant::fromValue(files::PathPart::Folder);
    const QVariant file = QVariant::fromValue(files::PathPart::File);
    const QVariant company = QStringLiteral("carpeta de empresa");
    QTest::newRow("plain") << QStringLiteral("FACTURAS 2024") << folder << EmptyPart::Refused
                           << QString();
    QTest::newRow("latin letters")
        << QStringLiteral("Año") << folder << EmptyPart::Refused << QString();
    QTest::newRow("file with dots")
        << QStringLiteral("..nota.pdf") << file << EmptyPart::Refused << QString();
    QTest::newRow("empty allowed") << QString() << company << EmptyPart::Allowed << QString();
    QTest::newRow("slash") << QStringLiteral("a/b") << folder << EmptyPart::Refused
                           << QStringLiteral("El nombre de carpeta \"a/b\" no es válido: no "
                                             "puede contener los caracteres \"/\" ni \"\\\".");
    QTest::newRow("backslash")
        << QStringLiteral("a\\b") << file << EmptyPart::Refused
        << QStringLiteral("El nombre de fichero \"a\\b\" no es válido: no puede contener los "
                          "caracteres \"/\" ni \"\\\".");
    // Allowed covers only the empty name, so ".." is still refused.
    QTest::newRow("dot dot") << QStringLiteral("..") << folder << EmptyPart::Allowed
                             << QStringLiteral("El nombre de carpeta \"..\" no es válido: no "
                                               "puede ser \".\" ni \"..\".");
    QTest::newRow("dot") << QStringLiteral(".") << company << EmptyPart::Refused
                         << QStringLiteral("El nombre de carpeta de empresa \".\" no es válido: "
                                           "no puede ser \".\" ni \"..\".");
    // Control characters are shown in the message as \xNN escapes with two hex digits, which is
    // how the tab below appears as \x09.
    QTest::newRow("control") << QStringLiteral("x\u0001") << folder << EmptyPart::Refused
                             << QStringLiteral("El nombre de carpeta \"x\\x01\" no es válido: "
                                               "contiene caracteres de control.");
    QTest::newRow("tab") << QStringLiteral("a\tb") << file << EmptyPart::Refused
                         << QStringLiteral("El nombre de fichero \"a\\x09b\" no es válido: "
                                           "contiene caracteres de control.");
    QTest::newRow("empty refused") << QString() << folder << EmptyPart::Refused
                                   << QStringLiteral("El nombre de carpeta no puede estar vacío.");
}

// The part is accepted when it comes back unchanged and no message was expected. A refusal must
// carry the expected message both in message() and in what() as UTF-8.
void TstFiles::checkPathPart()
{
    QFETCH(QString, part);
    QFETCH(QVariant, what);
    QFETCH(files::EmptyPart, empty);
    QFETCH(QString, message);

    try {
        // The dispatch follows the variant's stored type: a string goes to the overload that takes
        // a caller's noun, anything else is read as a PathPart.
        const QString& checked =
            what.typeId() == QMetaType::QString
                ? files::checkPathPart(part, what.toString(), empty)
                : files::checkPathPart(part, what.value<files::PathPart>(), empty);
        QCOMPARE(checked, part);
        QVERIFY2(message.isEmpty(), "the part was accepted");
    } catch (const files::PathError& error) {
        QCOMPARE(error.message(), message);
        // what() gives the same text as message(), encoded as UTF-8.
        QCOMPARE(QString::fromUtf8(error.what()), message);
    }
}

// A stored path may use backslashes, slashes or both. Each row gives the parts it splits into, its
// file name, and its form with forward slashes.
void TstFiles::storedPaths_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QStringList>("parts");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("native");

    // The leading double backslash produces no empty parts in the split, yet it is kept as a
    // leading // in the native form.
    QTest::newRow("windows archive")
        << QStringLiteral("\\\\servidor\\Archivo\\FACTURAS\\2024\\nota_1.pdf")
        << QStringList{QStringLiteral("servidor"), QStringLiteral("Archivo"),
                       QStringLiteral("FACTURAS"), QStringLiteral("2024"),
                       QStringLiteral("nota_1.pdf")}
        << QStringLiteral("nota_1.pdf")
        << QStringLiteral("//servidor/Archivo/FACTURAS/2024/nota_1.pdf");
    QTest::newRow("linux archive")
        << QStringLiteral("/srv/archivo/Año/acta_1")
        << QStringList{QStringLiteral("srv"), QStringLiteral("archivo"), QStringLiteral("Año"),
                       QStringLiteral("acta_1")}
        << QStringLiteral("acta_1") << QStringLiteral("/srv/archivo/Año/acta_1");
    QTest::newRow("mixed") << QStringLiteral("Temp\\sub/Fichero.pdf")
                           << QStringList{QStringLiteral("Temp"), QStringLiteral("sub"),
                                          QStringLiteral("Fichero.pdf")}
                           << QStringLiteral("Fichero.pdf")
                           << QStringLiteral("Temp/sub/Fichero.pdf");
    QTest::newRow("bare name") << QStringLiteral("factura.pdf")
                               << QStringList{QStringLiteral("factura.pdf")}
                               << QStringLiteral("factura.pdf") << QStringLiteral("factura.pdf");
    // A trailing separator leaves an empty file name, and the drive prefix C: stays as an ordinary
    // part.
    QTest::newRow("trailing separator")
        << QStringLiteral("C:\\Archivo\\")
        << QStringList{QStringLiteral("C:"), QStringLiteral("Archivo")} << QString()
        << QStringLiteral("C:/Archivo/");
    QTest::newRow("empty") << QString() << QStringList() << QString() << QString();
}

// The three helpers are checked on the same stored text.
void TstFiles::storedPaths()
{
    QFETCH(QString, stored);
    QFETCH(QStringList, parts);
    QFETCH(QString, name);
    QFETCH(QString, native);

    QCOMPARE(files::splitPath(stored), parts);
    QCOMPARE(files::fileName(stored), name);
    QCOMPARE(files::toNative(stored), native);
}

// Parts are joined with one slash. Empty parts are skipped, and a separator already at a joint is
// not doubled.
void TstFiles::joinPath_data()
{
    QTest::addColumn<QStringList>("parts");
    QTest::addColumn<QString>("joined");

    QTest::newRow("archive path") << QStringList{QStringLiteral("/srv/archivo"),
                                                 QStringLiteral("EMPRESA"),
                                                 QStringLiteral("FACTURAS"), QStringLiteral("2024"),
                                                 QStringLiteral("nota.pdf")}
                                  << QStringLiteral("/srv/archivo/EMPRESA/FACTURAS/2024/nota.pdf");
    // The empty parts in second and fourth place are dropped, not written as empty path levels.
    QTest::newRow("no company level")
        << QStringList{QStringLiteral("/srv/archivo"), QString(), QStringLiteral("FACTURAS"),
                       QString(), QStringLiteral("nota.pdf")}
        << QStringLiteral("/srv/archivo/FACTURAS/nota.pdf");
    QTest::newRow("root with separator")
        << QStringList{QStringLiteral("/srv/archivo/"), QStringLiteral("FACTURAS")}
        << QStringLiteral("/srv/archivo/FACTURAS");
    // Trailing and leading separators at the same joint collapse to a single slash.
    QTest::newRow("both with separator")
        << QStringList{QStringLiteral("/srv/"), QStringLiteral("/archivo")}
        << QStringLiteral("/srv/archivo");
    QTest::newRow("filesystem root")
        << QStringList{QStringLiteral("/"), QStringLiteral("Temp")} << QStringLiteral("/Temp");
    QTest::newRow("one part") << QStringList{QStringLiteral("nota.pdf")}
                              << QStringLiteral("nota.pdf");
    // Joining nothing gives the empty string.
    QTest::newRow("nothing") << QStringList() << QString();
}

void TstFiles::joinPath()
{
    QFETCH(QStringList, parts);
    QFETCH(QString, joined);

    QCOMPARE(files::joinPath(parts), joined);
}

// Each row asks whether path lies at or below root. "." and ".." are resolved in the text, and
// backslashes count as separators.
void TstFiles::isInside_data()
{
    QTest::addColumn<QString>("root");
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("inside");

    const QString root = QStringLiteral("/srv/archivo");
    QTest::newRow("below") << root << QStringLiteral("/srv/archivo/FACTURAS/nota_1.pdf") << true;
    QTest::newRow("the root") << root << QStringLiteral("/srv/archivo/") << true;
    QTest::newRow("dot") << root << QStringLiteral("/srv/archivo/./a") << true;
    QTest::newRow("up and back") << root << QStringLiteral("/srv/archivo/a/../b") << true;
    QTest::newRow("up and out") << root << QStringLiteral("/srv/archivo/../otro/x") << false;
    // A shared prefix is not enough: archivo2 is a different name from archivo.
    QTest::newRow("same prefix") << root << QStringLiteral("/srv/archivo2/x") << false;
    QTest::newRow("parent") << root << QStringLiteral("/srv") << false;
    QTest::newRow("stored backslashes")
        << root << QStringLiteral("\\srv\\archivo\\a\\b.pdf") << true;
    // Read as separators, the backslashes give two ".." steps that climb above the root, so the
    // path is outside.
    QTest::newRow("backslash escape")
        << root << QStringLiteral("/srv/archivo/a\\..\\..\\x") << false;
    // With the filesystem root as root, every absolute path is inside.
    QTest::newRow("filesystem root") << QStringLiteral("/") << QStringLiteral("/etc/x") << true;
}

void TstFiles::isInside()
{
    QFETCH(QString, root);
    QFETCH(QString, path);
    QFETCH(bool, inside);

    QCOMPARE(files::isInside(root, path), inside);
}

// Each row's path is compared with a/file. The answer is yes, no, or cannot tell, given as 1, 0 or
// -1 in same.
void TstFiles::sameFile_data()
{
    QTest::addColumn<QString>("other"); // "%1" is the test's folder
    QTest::addColumn<int>("same");      // 1 yes, 0 no, -1 cannot tell
    QTest::newRow("as written") << "%1/a/file" << 1;
    QTest::newRow("doubled separator") << "%1//a//file" << 1;
    QTest::newRow("dot") << "%1/./a/./file" << 1;
    QTest::newRow("dot dot") << "%1/b/../a/file" << 1;
    // Putting / before the folder path gives a leading //, which still names the same file.
    QTest::newRow("leading double separator") << "/%1/a/file" << 1;
    QTest::newRow("a second hard link") << "%1/b/link" << 1;
    QTest::newRow("another file, same content") << "%1/b/file" << 0;
    QTest::newRow("nothing there") << "%1/a/missing" << 0;
    // b/loop is a symlink to itself, so the path cannot be resolved and sameFile gives no answer
    // instead of false.
    QTest::newRow("a link that loops") << "%1/b/loop/file" << -1;
}

// One file, however each path is written; "cannot tell" is not "no".
void TstFiles::sameFile()
{
    QFETCH(QString, other);
    QFETCH(int, same);
    QVERIFY(QDir().mkpath(path(QStringLiteral("a"))));
    QVERIFY(QDir().mkpath(path(QStringLiteral("b"))));
    writeBytes(path(QStringLiteral("a/file")), "content");
    writeBytes(path(QStringLiteral("b/file")), "content");
    // The link target is the relative name loop, which resolves to b/loop itself.
    QVERIFY(QFile::link(QStringLiteral("loop"), path(QStringLiteral("b/loop"))));
    // A hard link shares the inode with a/file, so it is the same file even though the path
    // differs.
    QCOMPARE(::link(QFile::encodeName(path(QStringLiteral("a/file"))).constData(),
                    QFile::encodeName(path(QStringLiteral("b/link"))).constData()),
             0);
    // The other path is built by putting the test folder in place of %1.
    const std::optional<bool> result =
        files::sameFile(path(QStringLiteral("a/file")), other.arg(dir_->path()));
    // A missing result must happen only in the -1 row. A missing file gives false, not an empty
    // result.
    QCOMPARE(result.has_value(), same >= 0);
    if (result)
        QCOMPARE(*result, same == 1);
}

// LEGAJARIO_HOME sets the program folder. Its trailing slash is dropped, file paths are made
// inside it, and Temp is created on demand.
void TstFiles::programFolderFromEnvironment()
{
    const QString home = dir_->path();
    // The trailing slash is added on purpose, to check that path() strips it.
    qputenv("LEGAJARIO_HOME", QFile::encodeName(home + QStringLiteral("/")));

    QCOMPARE(files::ProgramFolder::path(), home);
    QCOMPARE(files::ProgramFolder::filePath(QStringLiteral("Rejillas.ini")),
             home + QStringLiteral("/Rejillas.ini"));
    QCOMPARE(files::ProgramFolder::filePath(QStringLiteral("Temp\\Fichero.pdf")),
             home + QStringLiteral("/Temp/Fichero.pdf"));
    // tempFolder only names the folder; the next check confirms it does not exist yet.
    QCOMPARE(files::ProgramFolder::tempFolder(), home + QStringLiteral("/Temp"));

    QVERIFY(!QFileInfo::exists(home + QStringLiteral("/Temp")));
    // ensureTempFolder creates the Temp folder and reports success.
    QVERIFY(files::ProgramFolder::ensureTempFolder());
    QVERIFY(QFileInfo(home + QStringLiteral("/Temp")).isDir());
    // A second call succeeds when the folder already exists.
    QVERIFY(files::ProgramFolder::ensureTempFolder());
}

// An empty LEGAJARIO_HOME counts as unset; both fall back to the executable's folder.
void TstFiles::programFolderDefault()
{
    // qputenv with an empty value sets the variable to the empty string, which is a different case
    // from removing it.
    qputenv("LEGAJARIO_HOME", QByteArray());
    QCOMPARE(files::ProgramFolder::path(), QCoreApplication::applicationDirPath());
    qunsetenv("LEGAJARIO_HOME");
    QCOMPARE(files::ProgramFolder::path(), QCoreApplication::applicationDirPath());
    QCOMPARE(files::ProgramFolder::filePath(QStringLiteral("VersionLegajario.ini")),
             QCoreApplication::applicationDirPath() + QStringLiteral("/VersionLegajario.ini"));
}

// ensureTempFolder reports failure rather than throwing when a file named Temp blocks the folder.
// cleanup unsets the variable afterwards.
void TstFiles::tempFolderCannotBeCreated()
{
    // A file named Temp stands where the folder should go.
    qputenv("LEGAJARIO_HOME", QFile::encodeName(dir_->path()));
    writeBytes(path(QStringLiteral("Temp")), "no soy una carpeta");
    QVERIFY(!files::ProgramFolder::ensureTempFolder());
}

// FileTimes::of reads back the write and access times set on the file, in local time and to the
// millisecond. created falls within the test's run, and what it reflects depends on
// createdIsBirthTime.
void TstFiles::fileTimes()
{
    const QString file = path(QStringLiteral("factura.pdf"));
    // Two seconds of slack allow for clock granularity between this reading and the file's
    // creation.
    const QDateTime before = QDateTime::currentDateTime().addSecs(-2);
    writeBytes(file, "%PDF-1.4\n");

    // Both times carry milliseconds, so the comparisons check that sub-second precision is kept.
    const QDateTime written(QDate(2023, 3, 14), QTime(9, 26, 53, 589));
    const QDateTime accessed(QDate(2024, 1, 2), QTime(23, 59, 58, 7));
    {
        QFile handle(file);
        QVERIFY(handle.open(QIODevice::ReadWrite));
        QVERIFY(handle.setFileTime(written, QFileDevice::FileModificationTime));
        QVERIFY(handle.setFileTime(accessed, QFileDevice::FileAccessTime));
    }

    const files::FileTimes times = files::FileTimes::of(file);
    QVERIFY(times.isValid());
    QCOMPARE(times.lastWrite, written);
    QCOMPARE(times.lastAccess, accessed);
    // The times come back in local time, not UTC.
    QCOMPARE(times.lastWrite.timeSpec(), Qt::LocalTime);
    // Birth time and metadata change time both fall within this test, never
    // on the time we set.
    QVERIFY2(times.created >= before, qPrintable(times.created.toString(Qt::ISODateWithMs)));
    QVERIFY(times.created <= QDateTime::currentDateTime().addSecs(2));

    // A change of rights moves the metadata change time but not the birth time.
    QTest::qWait(20);
    QVERIFY(QFile::setPermissions(file, QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    // The 20 ms wait before the permission change gives the change time room to move forward.
    const files::FileTimes later = files::FileTimes::of(file);
    QCOMPARE(later.createdIsBirthTime, times.createdIsBirthTime);
    // With a real birth time, created must not move. Otherwise created reflects the metadata
    // change time, which the permission change moved later.
    if (times.createdIsBirthTime)
        QCOMPARE(later.created, times.created);
    else
        QVERIFY(later.created > times.created);
    QCOMPARE(later.lastWrite, written);
}

// A missing file and a folder both give FileTimes with every time invalid.
void TstFiles::fileTimesUnreadable_data()
{
    QTest::addColumn<QString>("name");

    QTest::newRow("missing") << QStringLiteral("no-existe.pdf");
    // The empty name stands for the test folder itself.
    QTest::newRow("folder") << QString();
}

// isValid is false and each of the three times is an invalid QDateTime.
void TstFiles::fileTimesUnreadable()
{
    QFETCH(QString, name);

    // An empty name selects the test folder as the path, and any other name a path inside it.
    const files::FileTimes times = files::FileTimes::of(name.isEmpty() ? dir_->path() : path(name));
    QVERIFY(!times.isValid());
    QVERIFY(!times.created.isValid());
    QVERIFY(!times.lastWrite.isValid());
    QVERIFY(!times.lastAccess.isValid());
}

// A second save replaces the content completely and leaves no temporary file beside the target.
void TstFiles::saveFileReplaces()
{
    const QString target = path(QStringLiteral("Fichero.bmp"));
    files::saveFile(target, "anterior");
    // The shorter new content leaves no trailing bytes of the old one.
    files::saveFile(target, "nuevo");
    QFile file(target);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), QByteArray("nuevo"));
    // No temporary file stays behind.
    QCOMPARE(QDir(dir_->path()).entryList(QDir::Files), QStringList{"Fichero.bmp"});
}

// Saving fails when the parent folder is missing or when a folder already has the target's name.
void TstFiles::saveFileFailures_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("folder missing") << QStringLiteral("falta/Fichero.bmp");
    // carpeta is created by the test slot for every row, so this row hits a folder with that name.
    QTest::newRow("name taken by a folder") << QStringLiteral("carpeta");
}

// The error message starts with the target path in native separators and matches what(). No file
// is left behind.
void TstFiles::saveFileFailures()
{
    QFETCH(QString, name);
    // Made for both rows; in the first row it simply plays no part.
    QVERIFY(QDir(dir_->path()).mkdir(QStringLiteral("carpeta")));
    const QString target = path(name);
    try {
        files::saveFile(target, "datos");
        QFAIL("the write did not fail");
    } catch (const files::WriteError& e) {
        // The message begins with the target path written with native separators, followed by the
        // cause.
        const QString start = QStringLiteral("No se puede grabar el fichero \"") +
                              QDir::toNativeSeparators(target) + QStringLiteral("\": ");
        QVERIFY2(e.message().startsWith(start), qPrintable(e.message()));
        QCOMPARE(QString::fromUtf8(e.what()), e.message());
    }
    // Only the folder remains: no partial or temporary file was written.
    QCOMPARE(QDir(dir_->path()).entryList(QDir::Files), QStringList());
}

// The version compiled into the binary through LEGAJARIO_VERSION, compared with its four numbers,
// and fileVersion on the running executable, a symlink to it, a copy of it and a missing path.
void TstFiles::versionOfExecutable()
{
    const files::Version version = files::Version::current();
    // The version text must match the macro the test is built with, and the next line expects that
    // to be 9.10.1.1.
    QCOMPARE(version.text(), QStringLiteral(LEGAJARIO_VERSION));
    QCOMPARE(version, files::Version(9, 10, 1, 1));
    QCOMPARE(version.major(), 9);
    QCOMPARE(version.minor(), 10);
    QCOMPARE(version.release(), 1);
    QCOMPARE(version.build(), 1);

    // fileVersion of the running executable gives the same text as Version::current.
    QCOMPARE(files::Version::fileVersion(QCoreApplication::applicationFilePath()), version.text());
    // Through a link the file is still ours.
    const QString link = path(QStringLiteral("enlace"));
    QVERIFY(QFile::link(QCoreApplication::applicationFilePath(), link));
    QCOMPARE(files::Version::fileVersion(link), version.text());

    // A byte-for-byte copy gives the empty string, so the answer depends on the path reaching this
    // executable, not on the file's content.
    const QString other = path(QStringLiteral("otro"));
    QVERIFY(QFile::copy(QCoreApplication::applicationFilePath(), other));
    // Both the copy and the missing path give an empty string rather than throwing.
    QCOMPARE(files::Version::fileVersion(other), QString());
    QCOMPARE(files::Version::fileVersion(path(QStringLiteral("no-existe"))), QString());
}

// Only exactly four dot-separated numbers with no sign, no blank and no empty part form a version.
// release is the third number and is checked only for valid rows.
void TstFiles::versionFromText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<int>("release");

    QTest::newRow("recorded") << QStringLiteral("9.10.2.1") << true << 2;
    QTest::newRow("zeros") << QStringLiteral("0.0.0.0") << true << 0;
    // Both too few and too many parts are refused.
    QTest::newRow("three parts") << QStringLiteral("9.10.1") << false << 0;
    QTest::newRow("five parts") << QStringLiteral("9.10.1.1.1") << false << 0;
    QTest::newRow("empty part") << QStringLiteral("9..1.1") << false << 0;
    QTest::newRow("sign") << QStringLiteral("9.-1.1.1") << false << 0;
    // A single trailing blank is enough to refuse the text.
    QTest::newRow("blank") << QStringLiteral("9.10.1.1 ") << false << 0;
    QTest::newRow("empty") << QString() << false << 0;
}

// A valid text must give back the same text, and its third number must match release.
void TstFiles::versionFromText()
{
    QFETCH(QString, text);
    QFETCH(bool, valid);
    QFETCH(int, release);

    // fromText gives an empty optional, not an exception, for text that is not a version.
    const std::optional<files::Version> version = files::Version::fromText(text);
    QCOMPARE(version.has_value(), valid);
    if (valid) {
        QCOMPARE(version->release(), release);
        QCOMPARE(version->text(), text);
    }
}

// Starts the suite with a QCoreApplication, which the applicationDirPath and applicationFilePath
// calls above need.
QTEST_GUILESS_MAIN(TstFiles)
#include "tst_files.moc"
