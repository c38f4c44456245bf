/*
 * Tests report::XlsWriter by building workbooks in memory, saving them to a temporary folder and
 * reading them back through an external Python script that uses xlrd and prints a JSON report.
 * LibreOffice, where installed, converts the same kind of workbook to CSV as a second check. Each
 * test fills a writer with setCell or addRow and then calls guardarYLeer, which saves the file and
 * hands it to leer. leer turns any structural problem the script reports into a test failure and
 * returns an empty object, and the LEER macro then ends the test. initTestCase must run first
 * because it picks the Python interpreter that leer starts, and dir_ holds every saved workbook
 * for the whole run.
 */
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <cmath>
#include <csignal>
#include <report/XlsWriter.h>
#include <sys/resource.h>

using report::XlsError;
using report::XlsWriter;

namespace {

// xlrd's cell types.
enum
{
    // These numbers are compared with the "t" field the script gives each cell; Vacia also marks
    // cells whose formatting tituloEnNegritaYFilas does not compare.
    Vacia = 0,
    Texto = 1,
    Numero = 2,
    Fecha = 3,
    Logico = 4,
    Error = 5
};

// The path is fixed at compile time from LEGAJARIO_SOURCE_DIR; leer passes the script a mode
// ("cells" or "summary") and then the workbook path.
const QString kLector = QStringLiteral(LEGAJARIO_SOURCE_DIR "/tests/platform/report/lector_xls.py");

QStringList contenidoDe(const QString& carpeta)
{
    // Hidden entries are included and the list is sorted by name, so a leftover dot-file from a
    // failed save shows up when two listings are compared.
    return QDir(carpeta).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden,
                                   QDir::Name);
}

QByteArray leerFichero(const QString& ruta)
{
    QFile f(ruta);
    // An unreadable file yields a fixed marker instead of an empty array, so comparing it with the
    // expected contents fails visibly rather than matching an empty expectation.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<no se puede leer>");
}

void escribirFichero(const QString& ruta, const QByteArray& datos)
{
    QFile f(ruta);
    // QVERIFY and QCOMPARE here return only from this helper; the calling test goes on after a
    // recorded failure.
    QVERIFY(f.open(QIODevice::WriteOnly));
    QCOMPARE(f.write(datos), datos.size());
}

QJsonArray fecha(int a, int m, int d, int h = 0, int mi = 0, int s = 0)
{
    // Builds the [year, month, day, hour, minute, second] array the script reports for date cells;
    // a time on its own is expected with zeros in the first three places.
    return QJsonArray{a, m, d, h, mi, s};
}

// A text that never repeats a short pattern, so a misplaced split shows.
QString textoVariado(int longitud, QChar extra = QChar())
{
    // Each letter is 'a' plus (i*7 + i/26) % 26, so i = 0, 1, 2, 3 give a, h, o, v; with extra
    // set, every position where i % 7 == 3 (3, 10, 17, ...) holds that character, one in seven.
    QString s;
    s.reserve(longitud);
    for (int i = 0; i < longitud; ++i)
        s.append(!extra.isNull() && i % 7 == 3 ? extra : QChar(u'a' + (i * 7 + i / 26) % 26));
    return s;
}

} // namespace

// Every slot with a _data twin is run by QtTest once per row that the twin adds, reading that row
// through QFETCH.
class TestXls : public QObject
{
    Q_OBJECT

private slots:
    // Runs once before every other slot: checks the temporary folder and the reader script, and
    // chooses python_.
    void initTestCase();

    void tiposDeCelda_data();
    void tiposDeCelda();
    void tituloEnNegritaYFilas();
    void reemplazarYBorrarCeldas();
    void anchoDeLasColumnas_data();
    void anchoDeLasColumnas();
    void columnaVaciaConAnchoPorDefecto();
    void extensionDeLaHoja_data();
    void extensionDeLaHoja();
    void hojasGrandes_data();
    void hojasGrandes();
    void tablaDeCadenasEnVariosRegistros_data();
    void tablaDeCadenasEnVariosRegistros();
    void limitesRechazados_data();
    void limitesRechazados();
    void limitesAdmitidos();
    void nombreDeHoja_data();
    void nombreDeHoja();
    void autor_data();
    void autor();
    void destinoNoEscribible_data();
    void destinoNoEscribible();
    void falloAMitadDeEscrituraConservaElAnterior();
    void libreOfficeLoLee_data();
    void libreOfficeLoLee();

private:
    // Runs the reader script on a saved workbook and checks the file's structure; on any failure
    // it records it and returns an empty object.
    QJsonObject leer(const QString& ruta, const QString& modo = QStringLiteral("cells"));
    // Saves libro as nombre inside dir_ and reads it back with leer; an XlsError from save becomes
    // a test failure and an empty result.
    QJsonObject guardarYLeer(const XlsWriter& libro, const QString& nombre,
                             const QString& modo = QStringLiteral("cells"));

    // One folder for the whole run; tests reuse file names, so each save overwrites what an
    // earlier test left there.
    QTemporaryDir dir_;
    // Empty until initTestCase finds an interpreter that can import xlrd.
    QString python_;
};

// QTest::qFail inside a helper cannot leave the calling test, so this macro checks the failure
// flag after the call and returns from the test slot before the empty result is used.
#define LEER(var, ...)                                                                             \
    const QJsonObject var = __VA_ARGS__;                                                           \
    if (QTest::currentTestFailed())                                                                \
    return

void TestXls::initTestCase()
{
    // A temporary folder that could not be created would make every later save fail.
    QVERIFY(dir_.isValid());
    QVERIFY2(QFile::exists(kLector), qPrintable(kLector));
    // The pyenv python3 on PATH may lack Debian's python3-xlrd.
    for (const QString& candidato :
         {QStringLiteral("python3"), QStringLiteral("/usr/bin/python3")}) {
        // The candidates are tried in order; the first one whose "import xlrd" exits normally with
        // code 0 within 30 seconds is kept.
        QProcess p;
        p.start(candidato, {QStringLiteral("-c"), QStringLiteral("import xlrd")});
        if (p.waitForFinished(30000) && p.exitStatus() == QProcess::NormalExit &&
            p.exitCode() == 0) {
            python_ = candidato;
            break;
        }
    }
    // With no candidate left, every later test would fail inside leer, so the run stops here with
    // the package name.
    QVERIFY2(!python_.isEmpty(), "Falta xlrd para leer los libros (paquete python3-xlrd)");
}

QJsonObject TestXls::leer(const QString& ruta, const QString& modo)
{
    QProcess p;
    p.start(python_, {kLector, modo, ruta});
    // Up to 300 seconds are allowed because the largest workbooks hold 60,000 rows; a timeout,
    // crash or non-zero exit all count as the script failing to read the file, and its stderr goes
    // into the message.
    if (!p.waitForFinished(300000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        QTest::qFail(qPrintable(QStringLiteral("xlrd no lee %1: %2")
                                    .arg(ruta, QString::fromUtf8(p.readAllStandardError()))),
                     __FILE__, __LINE__);
        return {};
    }
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(p.readAllStandardOutput(), &error);
    // Output that is not a JSON object fails with the parser's error text.
    if (!doc.isObject()) {
        QTest::qFail(qPrintable(error.errorString()), __FILE__, __LINE__);
        return {};
    }
    const QJsonObject r = doc.object();
    // What Excel holds against a file even where xlrd is lenient.
    const QJsonArray problemas = r.value(QStringLiteral("problems")).toArray();
    if (!problemas.isEmpty()) {
        QTest::qFail(QJsonDocument(problemas).toJson(QJsonDocument::Compact).constData(), __FILE__,
                     __LINE__);
        return {};
    }
    // Records a failure when the condition is false and returns the condition, so each check in
    // the chain below stops the chain at its first failure.
    auto exigir = [](bool condicion, const char* texto) {
        if (!condicion)
            QTest::qFail(texto, __FILE__, __LINE__);
        return condicion;
    };
    const QJsonObject ole = r.value(QStringLiteral("ole")).toObject();
    // The checks run in order and the first one that fails ends the read: the file's size lands on
    // a sector boundary, the Workbook stream is at least 4096 bytes, there are at least 16 XF
    // records, the 1900 date system is used, and xlrd and the strict reading agree on the strings.
    if (!exigir(ole.value(QStringLiteral("sectors")).toBool(), "el fichero no cierra en sector") ||
        !exigir(r.value(QStringLiteral("stream")).toInt() >= 4096,
                "el flujo Workbook iría al mini stream") ||
        !exigir(r.value(QStringLiteral("xf")).toInt() >= 16, "faltan registros XF") ||
        !exigir(r.value(QStringLiteral("datemode")).toInt() == 0, "sistema de fechas 1904") ||
        !exigir(r.value(QStringLiteral("strings_match")).toBool(),
                "xlrd y la lectura estricta no ven las mismas cadenas"))
        return {};
    // These checks apply only when the report carries an "olefile" object; otherwise they are
    // skipped.
    const QJsonValue olefile = r.value(QStringLiteral("olefile"));
    if (olefile.isObject()) {
        const QJsonObject o = olefile.toObject();
        if (!exigir(o.value(QStringLiteral("entries")).toArray() ==
                        QJsonArray{QJsonArray{QStringLiteral("Workbook")}},
                    "olefile no ve solo el flujo Workbook") ||
            !exigir(o.value(QStringLiteral("same")).toBool(),
                    "olefile y xlrd leen flujos distintos"))
            return {};
    }
    // Only "cells" mode lists every cell; each must point at a cell XF, never at a style XF.
    if (modo == QLatin1String("cells")) {
        for (const QJsonValue& fila : r.value(QStringLiteral("cells")).toArray())
            for (const QJsonValue& celda : fila.toArray())
                if (!exigir(!celda.toObject().value(QStringLiteral("style")).toBool(),
                            "una celda usa un XF de estilo"))
                    return {};
    }
    return r;
}

QJsonObject TestXls::guardarYLeer(const XlsWriter& libro, const QString& nombre,
                                  const QString& modo)
{
    // The file goes into the shared dir_, so later tests can overwrite it.
    const QString ruta = dir_.filePath(nombre);
    try {
        libro.save(ruta);
    } catch (const XlsError& e) {
        QTest::qFail(e.what(), __FILE__, __LINE__);
        return {};
    }
    return leer(ruta, modo);
}

// ---------------------------------------------------------------------------

void TestXls::tiposDeCelda_data()
{
    // valor goes into the cell, tipo and esperado are what the script must report for it, and
    // formato is the number format it must show.
    QTest::addColumn<QVariant>("valor");
    QTest::addColumn<int>("tipo");
    QTest::addColumn<QJsonValue>("esperado");
    QTest::addColumn<QString>("formato");

    const QString general = QStringLiteral("General");
    const QString dia = QStringLiteral("dd/mm/yyyy");
    const QString momento = QStringLiteral("dd/mm/yyyy hh:mm:ss");

    QTest::newRow("texto Latin-1") << QVariant(QStringLiteral("Año Nº ñ ü ¿?")) << int(Texto)
                                   << QJsonValue(QStringLiteral("Año Nº ñ ü ¿?")) << general;
    QTest::newRow("texto con euro") << QVariant(QStringLiteral("Importe: 12 €")) << int(Texto)
                                    << QJsonValue(QStringLiteral("Importe: 12 €")) << general;
    QTest::newRow("texto fuera del plano básico")
        << QVariant(QStringLiteral("中文 😀 ok")) << int(Texto)
        << QJsonValue(QStringLiteral("中文 😀 ok")) << general;
    QTest::newRow("texto de varias líneas") << QVariant(QStringLiteral("uno\ndos")) << int(Texto)
                                            << QJsonValue(QStringLiteral("uno\ndos")) << general;
    QTest::newRow("bytes como texto") << QVariant(QByteArray("abc")) << int(Texto)
                                      << QJsonValue(QStringLiteral("abc")) << general;
    // 40,000 characters are cut to XlsWriter::MaxTextLength rather than rejected.
    QTest::newRow("texto recortado al máximo de Excel")
        << QVariant(QString(40000, u'x')) << int(Texto)
        << QJsonValue(QString(XlsWriter::MaxTextLength, u'x')) << general;

    QTest::newRow("int") << QVariant(42) << int(Numero) << QJsonValue(42.0) << general;
    QTest::newRow("int negativo") << QVariant(-7) << int(Numero) << QJsonValue(-7.0) << general;
    QTest::newRow("cero") << QVariant(0) << int(Numero) << QJsonValue(0.0) << general;
    // These rows sit on both edges of a signed 30-bit range and one past its top, then move on to
    // unsigned, 64-bit and fractional values, all of which must read back as the same number.
    QTest::newRow("mayor entero de 30 bits")
        << QVariant(536870911) << int(Numero) << QJsonValue(536870911.0) << general;
    QTest::newRow("menor entero de 30 bits")
        << QVariant(-536870912) << int(Numero) << QJsonValue(-536870912.0) << general;
    QTest::newRow("entero de 31 bits")
        << QVariant(536870912) << int(Numero) << QJsonValue(536870912.0) << general;
    QTest::newRow("uint grande") << QVariant(4000000000u) << int(Numero) << QJsonValue(4000000000.0)
                                 << general;
    QTest::newRow("qlonglong") << QVariant(qlonglong(-1099511627776LL)) << int(Numero)
                               << QJsonValue(-1099511627776.0) << general;
    QTest::newRow("double negativo")
        << QVariant(-1234.5678) << int(Numero) << QJsonValue(-1234.5678) << general;
    QTest::newRow("double entero") << QVariant(3.0) << int(Numero) << QJsonValue(3.0) << general;
    QTest::newRow("double diminuto")
        << QVariant(1e-300) << int(Numero) << QJsonValue(1e-300) << general;
    QTest::newRow("float") << QVariant(2.5f) << int(Numero) << QJsonValue(2.5) << general;
    // NaN and infinity are not stored as numbers: they come back as error cells carrying this
    // code.
    QTest::newRow("NaN") << QVariant(std::nan("")) << int(Error) << QJsonValue(0x24) << general;
    QTest::newRow("infinito") << QVariant(HUGE_VAL) << int(Error) << QJsonValue(0x24) << general;

    // Dates from 1 March 1900 to 31 December 9999 become date cells with a day format, and values
    // with a time get the day-and-time format.
    QTest::newRow("fecha bisiesta")
        << QVariant(QDate(2024, 2, 29)) << int(Fecha) << QJsonValue(fecha(2024, 2, 29)) << dia;
    QTest::newRow("primera fecha exacta en Excel")
        << QVariant(QDate(1900, 3, 1)) << int(Fecha) << QJsonValue(fecha(1900, 3, 1)) << dia;
    QTest::newRow("última fecha de Excel")
        << QVariant(QDate(9999, 12, 31)) << int(Fecha) << QJsonValue(fecha(9999, 12, 31)) << dia;
    QTest::newRow("fecha y hora") << QVariant(QDateTime(QDate(2023, 12, 31), QTime(23, 59, 59)))
                                  << int(Fecha) << QJsonValue(fecha(2023, 12, 31, 23, 59, 59))
                                  << momento;
    // A UTC date-time is written with its own wall-clock fields, not shifted to local time.
    QTest::newRow("fecha y hora UTC sin convertir")
        << QVariant(QDateTime(QDate(2024, 6, 1), QTime(8, 5, 0), Qt::UTC)) << int(Fecha)
        << QJsonValue(fecha(2024, 6, 1, 8, 5, 0)) << momento;
    QTest::newRow("hora") << QVariant(QTime(8, 30, 15)) << int(Fecha)
                          << QJsonValue(fecha(0, 0, 0, 8, 30, 15)) << QStringLiteral("hh:mm:ss");
    // Dates outside the range a date cell can hold are written as text in the same dd/mm/yyyy
    // form, with the time appended when there is one.
    QTest::newRow("fecha anterior a marzo de 1900")
        << QVariant(QDate(1850, 5, 1)) << int(Texto) << QJsonValue(QStringLiteral("01/05/1850"))
        << general;
    QTest::newRow("fecha y hora de 1899")
        << QVariant(QDateTime(QDate(1899, 12, 31), QTime(10, 0))) << int(Texto)
        << QJsonValue(QStringLiteral("31/12/1899 10:00:00")) << general;
    QTest::newRow("fecha posterior a 9999") << QVariant(QDate(10000, 1, 1)) << int(Texto)
                                            << QJsonValue(QStringLiteral("01/01/10000")) << general;

    // Booleans come back as logical cells holding 1 or 0.
    QTest::newRow("verdadero") << QVariant(true) << int(Logico) << QJsonValue(1) << general;
    QTest::newRow("falso") << QVariant(false) << int(Logico) << QJsonValue(0) << general;

    // Every null or invalid value, including a typed null int like a database driver returns, a
    // null string and invalid dates, leaves the cell empty, which the script reports with an empty
    // string.
    const QJsonValue vacio(QString{});
    QTest::newRow("nulo") << QVariant() << int(Vacia) << vacio << general;
    QTest::newRow("int nulo de la base de datos")
        << QVariant(QMetaType::fromType<int>()) << int(Vacia) << vacio << general;
    QTest::newRow("texto vacío") << QVariant(QString()) << int(Vacia) << vacio << general;
    QTest::newRow("fecha inválida") << QVariant(QDate()) << int(Vacia) << vacio << general;
    QTest::newRow("fecha y hora inválida")
        << QVariant(QDateTime()) << int(Vacia) << vacio << general;
}

void TestXls::tiposDeCelda()
{
    QFETCH(QVariant, valor);
    QFETCH(int, tipo);
    QFETCH(QJsonValue, esperado);
    QFETCH(QString, formato);

    // The value sits between two markers so that an empty one still has a place.
    XlsWriter libro;
    // Markers at A1 and C3 fix the sheet at 3 by 3 whatever the middle value is, so the nrows and
    // ncols checks also catch an empty value that added or removed a row or column.
    libro.setCell(0, 0, QStringLiteral("antes"));
    libro.setCell(1, 1, valor);
    libro.setCell(2, 2, QStringLiteral("después"));
    LEER(r, guardarYLeer(libro, QStringLiteral("tipos.xls")));

    QCOMPARE(r.value(QStringLiteral("nrows")).toInt(), 3);
    QCOMPARE(r.value(QStringLiteral("ncols")).toInt(), 3);
    const QJsonArray celdas = r.value(QStringLiteral("cells")).toArray();
    QCOMPARE(celdas[0].toArray()[0].toObject().value(QStringLiteral("v")).toString(),
             QStringLiteral("antes"));
    QCOMPARE(celdas[2].toArray()[2].toObject().value(QStringLiteral("v")).toString(),
             QStringLiteral("después"));
    const QJsonObject celda = celdas[1].toArray()[1].toObject();
    QCOMPARE(celda.value(QStringLiteral("t")).toInt(), tipo);
    const QJsonValue leido = celda.value(QStringLiteral("v"));
    // Numbers are compared exactly as doubles, and the message prints 17 significant digits so any
    // difference in the last bit is visible; every other type is compared as a JSON value.
    if (tipo == Numero)
        QVERIFY2(leido.toDouble() == esperado.toDouble(),
                 qPrintable(QString::number(leido.toDouble(), 'g', 17)));
    else
        QCOMPARE(leido, esperado);
    QCOMPARE(celda.value(QStringLiteral("fmt")).toString(), formato);
    // Cells written with setCell are never bold.
    QCOMPARE(celda.value(QStringLiteral("bold")).toBool(), false);
}

void TestXls::tituloEnNegritaYFilas()
{
    XlsWriter libro;
    libro.setSheetName(QStringLiteral("Expedientes"));
    libro.addRow({QStringLiteral("Nº"), QStringLiteral("Titular"), QStringLiteral("Alta"),
                  QStringLiteral("Importe (€)")},
                 XlsWriter::Style::Bold);
    // Each data row mixes int, text, date and double in the same column order as the header;
    // QVariant() leaves a gap.
    libro.addRow({1, QStringLiteral("Íñigo Muñoz"), QDate(2024, 1, 15), 1250.75});
    libro.addRow({2, QStringLiteral("Zoë Martín"), QDate(2023, 11, 2), -30});
    libro.addRow({3, QVariant(), QDate(2022, 5, 31), 0});
    libro.addRow({QStringLiteral("Total"), QVariant(), QDate(2024, 12, 31), 1220.75},
                 XlsWriter::Style::Bold);
    // The counts are right before saving: five rows added and four values in the widest row.
    QCOMPARE(libro.rowCount(), 5);
    QCOMPARE(libro.columnCount(), 4);
    LEER(r, guardarYLeer(libro, QStringLiteral("titulo.xls")));

    QCOMPARE(r.value(QStringLiteral("sheets")).toArray(),
             QJsonArray{QStringLiteral("Expedientes")});
    QCOMPARE(r.value(QStringLiteral("nrows")).toInt(), 5);
    QCOMPARE(r.value(QStringLiteral("ncols")).toInt(), 4);
    // The workbook must carry at least 15 style XFs besides the cell XFs that leer checks.
    QVERIFY(r.value(QStringLiteral("style_xfs")).toInt() >= 15);

    // [type, value, format, bold] per cell.
    const QJsonArray esperado = {
        QJsonArray{
            QJsonArray{Texto, QStringLiteral("Nº"), QStringLiteral("General"), true},
            QJsonArray{Texto, QStringLiteral("Titular"), QStringLiteral("General"), true},
            QJsonArray{Texto, QStringLiteral("Alta"), QStringLiteral("General"), true},
            QJsonArray{Texto, QStringLiteral("Importe (€)"), QStringLiteral("General"), true}},
        QJsonArray{
            QJsonArray{Numero, 1.0, QStringLiteral("General"), false},
            QJsonArray{Texto, QStringLiteral("Íñigo Muñoz"), QStringLiteral("General"), false},
            QJsonArray{Fecha, fecha(2024, 1, 15), QStringLiteral("dd/mm/yyyy"), false},
            QJsonArray{Numero, 1250.75, QStringLiteral("General"), false}},
        QJsonArray{
            QJsonArray{Numero, 2.0, QStringLiteral("General"), false},
            QJsonArray{Texto, QStringLiteral("Zoë Martín"), QStringLiteral("General"), false},
            QJsonArray{Fecha, fecha(2023, 11, 2), QStringLiteral("dd/mm/yyyy"), false},
            QJsonArray{Numero, -30.0, QStringLiteral("General"), false}},
        QJsonArray{QJsonArray{Numero, 3.0, QStringLiteral("General"), false},
                   QJsonArray{Vacia, QString(), QStringLiteral("General"), false},
                   QJsonArray{Fecha, fecha(2022, 5, 31), QStringLiteral("dd/mm/yyyy"), false},
                   QJsonArray{Numero, 0.0, QStringLiteral("General"), false}},
        QJsonArray{QJsonArray{Texto, QStringLiteral("Total"), QStringLiteral("General"), true},
                   QJsonArray{Vacia, QString(), QStringLiteral("General"), false},
                   QJsonArray{Fecha, fecha(2024, 12, 31), QStringLiteral("dd/mm/yyyy"), true},
                   QJsonArray{Numero, 1220.75, QStringLiteral("General"), true}},
    };
    // Each cell is compared field by field against its [type, value, format, bold] entry, and a
    // mismatch reports the row, the column and everything that was read.
    const QJsonArray celdas = r.value(QStringLiteral("cells")).toArray();
    for (int f = 0; f < 5; ++f) {
        for (int c = 0; c < 4; ++c) {
            const QJsonObject celda = celdas[f].toArray()[c].toObject();
            const QJsonArray visto = {
                celda.value(QStringLiteral("t")), celda.value(QStringLiteral("v")),
                celda.value(QStringLiteral("fmt")), celda.value(QStringLiteral("bold"))};
            const QJsonArray quiero = esperado[f].toArray()[c].toArray();
            // An empty cell has no formatting of its own to compare.
            const int hasta = quiero[0].toInt() == Vacia ? 2 : 4;
            for (int i = 0; i < hasta; ++i)
                QVERIFY2(visto[i] == quiero[i],
                         qPrintable(QStringLiteral("fila %1, columna %2: %3")
                                        .arg(f)
                                        .arg(c)
                                        .arg(QString::fromUtf8(
                                            QJsonDocument(visto).toJson(QJsonDocument::Compact)))));
        }
    }
}

void TestXls::reemplazarYBorrarCeldas()
{
    // Traced through: A1 ends as "cero", B1 as "uno", D1 is written then cleared, E3 is cleared
    // without ever existing, and C3 is "uno"; the highest filled row is 3 and the highest filled
    // column is C.
    XlsWriter libro;
    libro.setCell(0, 0, QStringLiteral("descartada"));
    libro.setCell(0, 3, 7);
    libro.setCell(0, 1, QStringLiteral("uno"));
    libro.setCell(0, 0, QStringLiteral("cero")); // replaces the text, the old one unused
    libro.setCell(0, 3, QVariant());             // clears
    // Clearing a cell beyond the last row must not extend rowCount, which stays 3 instead of 5.
    libro.setCell(4, 2, QVariant());             // clears nothing, adds no row
    libro.setCell(2, 2, QStringLiteral("uno"));
    // rowCount already reflects the clears before any save.
    QCOMPARE(libro.rowCount(), 3);
    LEER(r, guardarYLeer(libro, QStringLiteral("reemplazar.xls")));

    QCOMPARE(r.value(QStringLiteral("nrows")).toInt(), 3);
    // Three columns, not four, because D1 was cleared.
    QCOMPARE(r.value(QStringLiteral("ncols")).toInt(), 3);
    // Only strings still in use reach the table, each once.
    QCOMPARE(r.value(QStringLiteral("sst")).toObject().value(QStringLiteral("strings")).toInt(), 2);
    const QJsonArray celdas = r.value(QStringLiteral("cells")).toArray();
    auto valor = [&](int f, int c) {
        return celdas[f].toArray()[c].toObject().value(QStringLiteral("v")).toString();
    };
    QCOMPARE(valor(0, 0), QStringLiteral("cero"));
    QCOMPARE(valor(0, 1), QStringLiteral("uno"));
    QCOMPARE(valor(2, 2), QStringLiteral("uno"));
}

// A column as wide as its widest value as shown, so that a long title is not
// cut on screen; bounds in characters.
void TestXls::anchoDeLasColumnas_data()
{
    QTest::addColumn<QString>("titulo");
    QTest::addColumn<QVariantList>("valores");
    QTest::addColumn<double>("minimo");
    QTest::addColumn<double>("maximo");

    // Bold text is measured wider than plain: a 35-character bold title must get at least 38.5
    // characters (35 × 1.1).
    const QString largo = QStringLiteral("Descripción del documento archivado"); // 35
    QTest::newRow("título largo en negrita")
        << largo << QVariantList{QStringLiteral("a"), QStringLiteral("bb")} << 35.0 * 1.1 << 42.0;
    const QString observacion = QStringLiteral("una observación bastante más larga que su título");
    QTest::newRow("dato más largo que el título")
        << QStringLiteral("Obs") << QVariantList{QStringLiteral("x"), observacion}
        << double(observacion.size()) << observacion.size() + 3.0;
    // Numbers are sized by their shown text: 123456789 has 9 digits and -1234.5 has 7 characters,
    // each with a few characters of slack above.
    QTest::newRow("número") << QStringLiteral("N") << QVariantList{7, 123456789} << 9.0 << 12.0;
    QTest::newRow("decimales") << QStringLiteral("N") << QVariantList{-1234.5} << 7.0 << 10.0;
    // A date shows as dd/mm/yyyy (10 characters) and a date with a time as dd/mm/yyyy hh:mm:ss
    // (19).
    QTest::newRow("fecha") << QStringLiteral("F") << QVariantList{QDate(2024, 2, 29)} << 10.0
                           << 13.0;
    QTest::newRow("fecha y hora") << QStringLiteral("F")
                                  << QVariantList{QDateTime(QDate(2024, 2, 29), QTime(13, 45))}
                                  << 19.0 << 22.0;
    // Only the longest line of a multi-line text counts: "una línea algo más larga" is 24
    // characters.
    QTest::newRow("varias líneas: la más larga")
        << QStringLiteral("T") << QVariantList{QStringLiteral("corta\nuna línea algo más larga")}
        << 24.0 << 27.0;
    // However long the text, the width stops at 255 characters.
    QTest::newRow("texto enorme: el límite de Excel")
        << QStringLiteral("T") << QVariantList{QString(1000, QLatin1Char('x'))} << 255.0 << 255.0;
}

void TestXls::anchoDeLasColumnas()
{
    QFETCH(QString, titulo);
    QFETCH(QVariantList, valores);
    QFETCH(double, minimo);
    QFETCH(double, maximo);

    XlsWriter libro;
    // The title is bold in the first row and each value gets its own row below it, all in column
    // A.
    libro.addRow({titulo}, XlsWriter::Style::Bold);
    for (const QVariant& valor : valores)
        libro.addRow({valor});
    LEER(r, guardarYLeer(libro, QStringLiteral("anchos.xls")));
    const QJsonArray anchos = r.value(QStringLiteral("widths")).toArray();
    QCOMPARE(anchos.size(), 1);
    QVERIFY2(anchos[0].isDouble(), "la columna no tiene ancho propio");
    // The script reports widths in 1/256 of a character, so 9,984 would be 39 characters.
    const double caracteres = anchos[0].toDouble() / 256;
    QVERIFY2(caracteres >= minimo && caracteres <= maximo,
             qPrintable(QStringLiteral("%1 caracteres").arg(caracteres)));
}

void TestXls::columnaVaciaConAnchoPorDefecto()
{
    XlsWriter libro;
    libro.addRow({QStringLiteral("Código"), QVariant(), QStringLiteral("Nombre")},
                 XlsWriter::Style::Bold);
    libro.addRow({1, QVariant(), QStringLiteral("Muñoz Ibáñez, José")});
    LEER(r, guardarYLeer(libro, QStringLiteral("vacia.xls")));
    const QJsonArray anchos = r.value(QStringLiteral("widths")).toArray();
    // All three columns are reported even though the middle one never holds a value.
    QCOMPARE(anchos.size(), 3);
    QVERIFY(anchos[0].isDouble());
    // A column with no values gets no width of its own (null) and falls back on the sheet default,
    // which must be 10.
    QVERIFY(anchos[1].isNull());
    QCOMPARE(r.value(QStringLiteral("defcolwidth")).toInt(), 10);
    // The longer name gives the wider column.
    QVERIFY(anchos[2].toDouble() > anchos[0].toDouble());
}

void TestXls::extensionDeLaHoja_data()
{
    // primeraFila and primeraColumna place the first cell and filas says how many cells are
    // written.
    QTest::addColumn<int>("primeraFila");
    QTest::addColumn<int>("primeraColumna");
    QTest::addColumn<int>("filas");

    QTest::newRow("hoja vacía") << 0 << 0 << 0;
    QTest::newRow("filas vacías al principio") << 5 << 0 << 2;
    QTest::newRow("celdas desde D6") << 5 << 3 << 3;
}

void TestXls::extensionDeLaHoja()
{
    QFETCH(int, primeraFila);
    QFETCH(int, primeraColumna);
    QFETCH(int, filas);

    // The reader checks DIMENSIONS against the cells; xlrd counts from A1.
    XlsWriter libro;
    // These rows hold only a null and an empty string, which count as empty, so they move the
    // first cell down without adding content.
    for (int f = 0; f < primeraFila; ++f)
        libro.addRow({QVariant(), QString()});
    for (int f = 0; f < filas; ++f)
        libro.setCell(primeraFila + f, primeraColumna + f % 2, f);
    LEER(r, guardarYLeer(libro, QStringLiteral("extension.xls")));
    // xlrd counts rows and columns from A1, so leading empty rows and columns are included; a
    // sheet with no cells must report 0 and 0.
    QCOMPARE(r.value(QStringLiteral("nrows")).toInt(), filas ? primeraFila + filas : 0);
    QCOMPARE(r.value(QStringLiteral("ncols")).toInt(), filas ? primeraColumna + 2 : 0);
    // The writer's own column count agrees with the reader, and the empty leading rows add no
    // columns to it.
    QCOMPARE(libro.columnCount(), filas ? primeraColumna + 2 : 0);
}

void TestXls::hojasGrandes_data()
{
    QTest::addColumn<int>("filas");
    QTest::addColumn<bool>("conTexto");
    QTest::addColumn<bool>("difat");

    // 20,000 rows of text fill the string table across many CONTINUE records without needing a
    // DIFAT.
    QTest::newRow("20.000 filas con texto, enteros y decimales") << 20000 << true << false;
    // ~11 MB: more FAT sectors than the header's 109 slots can list.
    QTest::newRow("60.000 filas de decimales") << 60000 << false << true;
}

void TestXls::hojasGrandes()
{
    QFETCH(int, filas);
    QFETCH(bool, conTexto);
    QFETCH(bool, difat);
    const int columnas = 10;

    // The values are a function of row and column, so the same lambda rebuilds any row when the
    // first and last rows are checked after the read.
    auto valor = [&](int f, int c) -> QVariant {
        if (conTexto && c == 0)
            return f;
        if (conTexto && c == 1)
            return QStringLiteral("Expediente %1 · año %2").arg(f).arg(1990 + f % 35);
        // (2c + 1)/32 is an odd number of 32nds, so every value is exact in binary: row 5, column
        // 2 is 5.15625, and the sums add up without rounding.
        return f + (2 * c + 1) / 32.0; // exact in binary, so sums compare exactly
    };
    XlsWriter libro;
    std::vector<double> sumas(columnas, 0.0);
    for (int f = 0; f < filas; ++f) {
        QVariantList fila;
        for (int c = 0; c < columnas; ++c) {
            fila.append(valor(f, c));
            // The text column adds nothing, so its expected sum stays 0, which is what the
            // reader's sum for that column is compared against.
            if (!(conTexto && c == 1))
                sumas[size_t(c)] += fila.last().toDouble();
        }
        libro.addRow(fila);
    }
    // "summary" mode returns counts, sums and the first and last rows instead of every cell, which
    // keeps the output of tens of thousands of rows small.
    LEER(r, guardarYLeer(libro, QStringLiteral("grande.xls"), QStringLiteral("summary")));

    QCOMPARE(r.value(QStringLiteral("nrows")).toInt(), filas);
    QCOMPARE(r.value(QStringLiteral("ncols")).toInt(), columnas);
    const QJsonObject tipos = r.value(QStringLiteral("types")).toObject();
    // Type "1" is text and "2" is number: with text there are one string and nine numbers per row
    // (column 0 holds the int), otherwise ten numbers.
    QCOMPARE(tipos.value(QStringLiteral("1")).toInt(), conTexto ? filas : 0);
    QCOMPARE(tipos.value(QStringLiteral("2")).toInt(), filas * (conTexto ? 9 : 10));
    const QJsonArray leidas = r.value(QStringLiteral("sums")).toArray();
    for (int c = 0; c < columnas; ++c)
        QVERIFY2(leidas[c].toDouble() == sumas[size_t(c)], qPrintable(QString::number(c)));
    for (const auto& [clave, f] :
         {std::pair{QStringLiteral("first"), 0}, std::pair{QStringLiteral("last"), filas - 1}}) {
        // Each entry of the first and last rows is a [type, value] pair, so index 1 is the value.
        const QJsonArray fila = r.value(clave).toArray();
        for (int c = 0; c < columnas; ++c) {
            const QVariant v = valor(f, c);
            const QJsonValue leido = fila[c].toArray()[1];
            if (v.typeId() == QMetaType::QString)
                QCOMPARE(leido.toString(), v.toString());
            else
                QVERIFY(leido.toDouble() == v.toDouble());
        }
    }
    if (conTexto) {
        const QJsonObject sst = r.value(QStringLiteral("sst")).toObject();
        QCOMPARE(sst.value(QStringLiteral("strings")).toInt(), filas);
        // Twenty thousand distinct strings do not fit in one record, so the table must spill into
        // more than ten CONTINUE records.
        QVERIFY(sst.value(QStringLiteral("continues")).toInt() > 10);
    }
    const QJsonObject ole = r.value(QStringLiteral("ole")).toObject();
    // The DIFAT is used exactly when there are more than 109 FAT sectors, for the 60,000-row sheet
    // and not for the 20,000-row one.
    QCOMPARE(ole.value(QStringLiteral("difat")).toInt() > 0, difat);
    QCOMPARE(ole.value(QStringLiteral("fat")).toInt() > 109, difat);
}

void TestXls::tablaDeCadenasEnVariosRegistros_data()
{
    QTest::addColumn<QStringList>("cadenas");
    QTest::addColumn<int>("continuaciones");

    // Each row gives the minimum number of CONTINUE records the string table must use; 20,000
    // one-byte characters need at least two beyond the first record.
    QTest::newRow("una cadena de 20.000 caracteres de un byte")
        << QStringList{textoVariado(20000)} << 2;
    QTest::newRow("una cadena de 9.000 caracteres con euros")
        << QStringList{textoVariado(9000, u'€')} << 2;
    // A long two-byte string followed by a one-byte one checks that the encoding flag restarts
    // correctly for each string across the record break.
    QTest::newRow("cadena de un byte que sigue a una de dos")
        << QStringList{textoVariado(5000, u'€'), textoVariado(12000, u'ñ')} << 2;
    QStringList muchas;
    // Two of every three strings are plain Latin-1 text and one contains an em dash and a euro
    // sign, so the table mixes one-byte and two-byte strings.
    for (int i = 0; i < 3000; ++i)
        muchas.append(i % 3 ? QStringLiteral("Expediente nº %1 del año").arg(i)
                            : QStringLiteral("Recibo %1 — %2 €").arg(i).arg(i * 3));
    QTest::newRow("3.000 cadenas cortas, de uno y de dos bytes") << muchas << 5;

    // The first SST record holds 8 bytes of counts and then the filler: the next
    // string starts with 0 to 6 bytes left, around where its header and first
    // character no longer fit.
    for (int libres = 0; libres <= 6; ++libres) {
        for (const QString& siguiente : {QStringLiteral("ñandú"), QStringLiteral("€uro")}) {
            // 8224 is the largest BIFF record body: taking away the 8 count bytes and the filler's
            // own 3-byte header leaves libres bytes after it, for example 8213 characters for 0
            // bytes free and 8207 for 6.
            const QString relleno = textoVariado(8224 - 8 - 3 - libres);
            // Each free-byte count is tried with a next string whose first character is one byte
            // (ñ) and with one whose first character is two bytes (€), followed by a third string
            // that must still be read back whole.
            QTest::addRow("%d bytes libres antes de «%s»", libres, qPrintable(siguiente))
                << QStringList{relleno, siguiente, QStringLiteral("detrás")} << 1;
        }
    }
}

void TestXls::tablaDeCadenasEnVariosRegistros()
{
    QFETCH(QStringList, cadenas);
    QFETCH(int, continuaciones);

    XlsWriter libro;
    // Each string sits in column A beside its index in column B, so a string cut or shifted at a
    // record break shows up as a mismatch against its neighbour.
    for (int i = 0; i < cadenas.size(); ++i)
        libro.addRow({cadenas[i], i});
    LEER(r, guardarYLeer(libro, QStringLiteral("cadenas.xls")));

    const QJsonObject sst = r.value(QStringLiteral("sst")).toObject();
    QCOMPARE(sst.value(QStringLiteral("strings")).toInt(), cadenas.size());
    QVERIFY2(sst.value(QStringLiteral("continues")).toInt() >= continuaciones,
             qPrintable(QString::number(sst.value(QStringLiteral("continues")).toInt())));
    const QJsonArray celdas = r.value(QStringLiteral("cells")).toArray();
    QCOMPARE(celdas.size(), cadenas.size());
    for (int i = 0; i < cadenas.size(); ++i) {
        const QJsonArray fila = celdas[i].toArray();
        const QString leida = fila[0].toObject().value(QStringLiteral("v")).toString();
        // The message gives the read length against the expected length, which shows where a split
        // went wrong.
        QVERIFY2(leida == cadenas[i], qPrintable(QStringLiteral("cadena %1: %2 caracteres de %3")
                                                     .arg(i)
                                                     .arg(leida.size())
                                                     .arg(cadenas[i].size())));
        QCOMPARE(fila[1].toObject().value(QStringLiteral("v")).toDouble(), double(i));
    }
}

void TestXls::limitesRechazados_data()
{
    QTest::addColumn<int>("fila");
    QTest::addColumn<int>("columna");
    QTest::addColumn<QString>("mensaje");

    // A row of -1 stands for addRow after the last admitted row.
    QTest::newRow("addRow tras la fila 65.536") << -1 << 0 << QStringLiteral("65536 filas");
    QTest::newRow("addRow con 257 valores") << 0 << 257 << QStringLiteral("256 columnas");
    QTest::newRow("setCell en la fila 65.537") << 65536 << 0 << QStringLiteral("65536 filas");
    QTest::newRow("setCell en la columna 257") << 0 << 256 << QStringLiteral("256 columnas");
    QTest::newRow("setCell en una fila negativa") << -2 << 0 << QStringLiteral("no es válida");
    QTest::newRow("setCell en una columna negativa") << 0 << -1 << QStringLiteral("no es válida");
}

void TestXls::limitesRechazados()
{
    QFETCH(int, fila);
    QFETCH(int, columna);
    QFETCH(QString, mensaje);

    XlsWriter libro;
    libro.addRow({QStringLiteral("dato")});
    // After this loop the writer holds exactly XlsWriter::MaxRows rows: the "dato" row plus
    // MaxRows − 1 empty ones.
    if (fila == -1) {
        for (int f = 1; f < XlsWriter::MaxRows; ++f)
            libro.addRow({});
    }
    const int filasAntes = libro.rowCount();
    try {
        if (fila == -1)
            libro.addRow({1});
        else if (columna == 257)
            libro.addRow(QVariantList(257, 1));
        else
            libro.setCell(fila, columna, 1);
        // Reached only if the call did not throw.
        QFAIL("se esperaba XlsError");
    } catch (const XlsError& e) {
        QVERIFY2(e.message().contains(mensaje), e.what());
        // Only positions past the format's limits, not negative ones, must mention the 97-2003
        // format in the message.
        QVERIFY2(fila < 0 || columna < 0 || e.message().contains(QStringLiteral("97-2003")),
                 e.what());
    }
    // A rejected call must leave the writer as it was: the same rows, and the single column from
    // "dato".
    QCOMPARE(libro.rowCount(), filasAntes);
    QCOMPARE(libro.columnCount(), 1);
}

void TestXls::limitesAdmitidos()
{
    XlsWriter libro;
    libro.setCell(0, 0, QStringLiteral("primera"));
    // Writing the bottom-right cell already makes the sheet MaxRows rows tall, so any addRow after
    // it must throw.
    libro.setCell(XlsWriter::MaxRows - 1, XlsWriter::MaxColumns - 1, QStringLiteral("última"));
    QVERIFY_THROWS_EXCEPTION(XlsError, libro.addRow({})); // no row past the last one
    LEER(r, guardarYLeer(libro, QStringLiteral("extremos.xls"), QStringLiteral("summary")));
    QCOMPARE(r.value(QStringLiteral("nrows")).toInt(), XlsWriter::MaxRows);
    QCOMPARE(r.value(QStringLiteral("ncols")).toInt(), XlsWriter::MaxColumns);
    QCOMPARE(r.value(QStringLiteral("first")).toArray()[0].toArray()[1].toString(),
             QStringLiteral("primera"));
    // The last row is read in summary mode, and index 255 is its last column.
    QCOMPARE(r.value(QStringLiteral("last")).toArray()[255].toArray()[1].toString(),
             QStringLiteral("última"));
}

void TestXls::nombreDeHoja_data()
{
    QTest::addColumn<QString>("nombre");
    QTest::addColumn<QString>("esperado");

    // A null name means setSheetName is never called and the default "Hoja1" stays.
    QTest::newRow("sin cambiar") << QString() << QStringLiteral("Hoja1");
    QTest::newRow("sencillo") << QStringLiteral("Expedientes") << QStringLiteral("Expedientes");
    QTest::newRow("con euro y eñe") << QStringLiteral("Año € 2024") << QStringLiteral("Año € 2024");
    QTest::newRow("caracteres prohibidos") << QStringLiteral("Ventas 1/2024: [total]*?\\")
                                           << QStringLiteral("Ventas 1_2024_ _total____");
    // Longer names are cut to their first 31 characters.
    QTest::newRow("más de 31 caracteres")
        << QStringLiteral("Relación completa de expedientes del año 2024")
        << QStringLiteral("Relación completa de expediente");
    // A leading or trailing apostrophe is replaced by an underscore.
    QTest::newRow("apóstrofos en los extremos")
        << QStringLiteral("'Año'") << QStringLiteral("_Año_");
    // A name that is only spaces falls back on the default.
    QTest::newRow("vacío") << QStringLiteral("   ") << QStringLiteral("Hoja1");
}

void TestXls::nombreDeHoja()
{
    QFETCH(QString, nombre);
    QFETCH(QString, esperado);

    XlsWriter libro;
    if (!nombre.isNull())
        libro.setSheetName(nombre);
    // sheetName() already returns the cleaned name before anything is saved.
    QCOMPARE(libro.sheetName(), esperado);
    libro.addRow({1});
    LEER(r, guardarYLeer(libro, QStringLiteral("nombre.xls")));
    QCOMPARE(r.value(QStringLiteral("sheets")).toArray(), QJsonArray{esperado});
}

// The workbook's last writer is the caller's, never a built-in name.
void TestXls::autor_data()
{
    QTest::addColumn<QString>("autor");
    QTest::addColumn<QString>("leido");
    // With no author set, the reader sees an empty name, not a default.
    QTest::newRow("sin autor") << QString() << QString();
    QTest::newRow("latino") << QStringLiteral("Muñoz") << QStringLiteral("Muñoz");
    QTest::newRow("ancho") << QStringLiteral("Ana €") << QStringLiteral("Ana €");
    // The expected lengths show that the cut depends on the characters' width: 109 one-byte
    // characters but only 54 euro signs.
    QTest::newRow("largo: se corta")
        << QString(200, QLatin1Char('a')) << QString(109, QLatin1Char('a'));
    QTest::newRow("largo y ancho: se corta")
        << QString(200, QChar(0x20AC)) << QString(54, QChar(0x20AC));
}

void TestXls::autor()
{
    QFETCH(QString, autor);
    QFETCH(QString, leido);

    XlsWriter libro;
    // A null author means setAuthor is never called.
    if (!autor.isNull())
        libro.setAuthor(autor);
    libro.addRow({1});
    LEER(r, guardarYLeer(libro, QStringLiteral("autor.xls")));
    QCOMPARE(r.value(QStringLiteral("user")).toString(), leido);
}

void TestXls::destinoNoEscribible_data()
{
    QTest::addColumn<QString>("caso");
    QTest::newRow("carpeta inexistente") << QStringLiteral("inexistente");
    QTest::newRow("el destino es una carpeta") << QStringLiteral("carpeta");
    QTest::newRow("carpeta de solo lectura con un libro anterior") << QStringLiteral("soloLectura");
}

void TestXls::destinoNoEscribible()
{
    QFETCH(QString, caso);

    // Each case gets its own folder, so changing its permissions affects nothing else.
    QTemporaryDir base;
    QVERIFY(base.isValid());
    const QByteArray anterior("libro anterior, que debe quedar intacto");
    QString carpeta = base.path();
    QString ruta;
    if (caso == QLatin1String("inexistente")) {
        // The parent folders do not exist, so the file cannot be created.
        ruta = base.filePath(QStringLiteral("no/existe/libro.xls"));
    } else if (caso == QLatin1String("carpeta")) {
        ruta = base.filePath(QStringLiteral("libro.xls"));
        // The target path is a folder holding a file, which must survive the failed save.
        QVERIFY(QDir(base.path()).mkdir(QStringLiteral("libro.xls")));
        escribirFichero(ruta + QStringLiteral("/dentro.txt"), anterior);
    } else {
        ruta = base.filePath(QStringLiteral("libro.xls"));
        escribirFichero(ruta, anterior);
        // With the owner's write permission removed, no file can be created or replaced in the
        // folder, but the existing one can still be read.
        QVERIFY(QFile::setPermissions(base.path(), QFile::ReadOwner | QFile::ExeOwner));
        QFile prueba(base.filePath(QStringLiteral("prueba")));
        // If a probe file can still be created, the user ignores permissions; the folder is made
        // writable again before skipping so QTemporaryDir can delete it.
        if (prueba.open(QIODevice::WriteOnly)) {
            prueba.close();
            prueba.remove();
            QFile::setPermissions(base.path(),
                                  QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
            QSKIP("Este usuario escribe en carpetas de solo lectura (root)");
        }
    }
    // The listing before saving is compared afterwards to prove that no temporary file was left
    // behind.
    const QStringList antes = contenidoDe(carpeta);

    XlsWriter libro;
    libro.addRow({QStringLiteral("dato")});
    bool fallo = false;
    try {
        libro.save(ruta);
    } catch (const XlsError& e) {
        fallo = true;
        // The message starts with the path in native separators, so it can be shown to the user as
        // it stands.
        QVERIFY2(e.message().startsWith(QStringLiteral("No se puede escribir el fichero «%1»")
                                            .arg(QDir::toNativeSeparators(ruta))),
                 e.what());
    }
    // Permissions are restored before any check that could end the test, so the folder can always
    // be deleted.
    QFile::setPermissions(base.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QVERIFY(fallo);
    QCOMPARE(contenidoDe(carpeta), antes); // no temporary file left behind
    if (caso == QLatin1String("carpeta")) {
        QVERIFY(QFileInfo(ruta).isDir());
        QCOMPARE(leerFichero(ruta + QStringLiteral("/dentro.txt")), anterior);
    } else if (caso == QLatin1String("soloLectura")) {
        QCOMPARE(leerFichero(ruta), anterior);
    }
}

void TestXls::falloAMitadDeEscrituraConservaElAnterior()
{
    // A file size limit makes the write fail part-way, even for root.
    QTemporaryDir base;
    QVERIFY(base.isValid());
    const QString ruta = base.filePath(QStringLiteral("libro.xls"));
    const QByteArray anterior("libro anterior, que debe quedar intacto");
    escribirFichero(ruta, anterior);

    XlsWriter libro;
    // 5,000 rows make a workbook larger than the 16 KiB limit set below.
    for (int f = 0; f < 5000; ++f)
        libro.addRow({f, QStringLiteral("Fila %1").arg(f), f / 3.0});

    rlimit original{};
    QCOMPARE(getrlimit(RLIMIT_FSIZE, &original), 0);
    // With SIGXFSZ ignored, a write past RLIMIT_FSIZE fails with an error instead of ending the
    // process.
    const auto previo = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limitado = original;
    // Only the soft limit is lowered, so setrlimit can later put the original back.
    limitado.rlim_cur = 16 * 1024;
    QCOMPARE(setrlimit(RLIMIT_FSIZE, &limitado), 0);
    QString mensaje;
    try {
        libro.save(ruta);
    } catch (const XlsError& e) {
        mensaje = e.message();
    }
    // Limit and signal handler are restored before any check, so a failed check cannot leave them
    // in place for later tests.
    setrlimit(RLIMIT_FSIZE, &original);
    std::signal(SIGXFSZ, previo);

    QVERIFY2(mensaje.startsWith(QStringLiteral("No se puede escribir el fichero")),
             qPrintable(mensaje));
    QCOMPARE(leerFichero(ruta), anterior);
    // The failed save must leave only the old file, with no partial temporary beside it.
    QCOMPARE(contenidoDe(base.path()), QStringList{QStringLiteral("libro.xls")});

    // Without the limit the same writer replaces the old file.
    libro.save(ruta);
    QCOMPARE(contenidoDe(base.path()), QStringList{QStringLiteral("libro.xls")});
    LEER(r, leer(ruta, QStringLiteral("summary")));
    QCOMPARE(r.value(QStringLiteral("nrows")).toInt(), 5000);
    // In summary mode the last row's index 1 is column B, which holds "Fila 4999".
    QCOMPARE(r.value(QStringLiteral("last")).toArray()[1].toArray()[1].toString(),
             QStringLiteral("Fila 4999"));
}

void TestXls::libreOfficeLoLee_data()
{
    QTest::addColumn<QString>("caso");
    QTest::newRow("título, fechas y texto con euro") << QStringLiteral("tipos");
    QTest::newRow("cadenas en varios registros") << QStringLiteral("cadenas");
    QTest::newRow("60.000 filas con DIFAT") << QStringLiteral("difat");
}

// A second, independent reader where it is installed: LibreOffice converts the
// workbook to UTF-8 CSV.
void TestXls::libreOfficeLoLee()
{
    QFETCH(QString, caso);
    // Either launcher name is accepted; with neither on PATH the test is skipped rather than
    // failed.
    QString soffice = QStandardPaths::findExecutable(QStringLiteral("libreoffice"));
    if (soffice.isEmpty())
        soffice = QStandardPaths::findExecutable(QStringLiteral("soffice"));
    if (soffice.isEmpty())
        QSKIP("LibreOffice no está instalado");

    XlsWriter libro;
    // Lines are indexed by CSV line; only the lines filled in here are checked, while lineas
    // checks the total count.
    QStringList esperadas; // by line number; an empty one is not compared
    int lineas = 0;
    if (caso == QLatin1String("tipos")) {
        libro.addRow({QStringLiteral("Nº"), QStringLiteral("Titular"), QStringLiteral("Alta"),
                      QStringLiteral("Importe")},
                     XlsWriter::Style::Bold);
        libro.addRow({1, QStringLiteral("Íñigo, año 2024 €"), QDate(2024, 1, 15), 1250.5});
        libro.addRow(
            {2, QStringLiteral("Zoë"), QDateTime(QDate(2023, 11, 2), QTime(9, 5, 7)), -0.25});
        // The comma inside the name makes LibreOffice quote that field, and dates come out in the
        // same formats the cells carry.
        esperadas = {QStringLiteral("Nº,Titular,Alta,Importe"),
                     QStringLiteral("1,\"Íñigo, año 2024 €\",15/01/2024,1250.5"),
                     QStringLiteral("2,Zoë,02/11/2023 09:05:07,-0.25")};
        lineas = 3;
    } else if (caso == QLatin1String("cadenas")) {
        const QString larga = textoVariado(20000, u'€');
        libro.addRow({larga});
        for (int i = 0; i < 3000; ++i)
            libro.addRow({QStringLiteral("Recibo %1 — año").arg(i), i});
        // The long string's row has no second value, but the sheet has two columns, so its line
        // ends with an empty field.
        esperadas = {larga + QLatin1Char(','), QStringLiteral("Recibo 0 — año,0")};
        // Only the first, second and last of the 3,001 lines are compared; the rest stay empty.
        esperadas.resize(3001);
        esperadas[3000] = QStringLiteral("Recibo 2999 — año,2999");
        lineas = 3001;
    } else {
        for (int f = 0; f < 60000; ++f) {
            QVariantList fila;
            for (int c = 0; c < 10; ++c)
                fila.append(f + (2 * c + 1) / 32.0);
            libro.addRow(fila);
        }
        esperadas.resize(60000);
        esperadas[59999] = QStringLiteral("59999.03125,59999.09375,59999.15625,59999.21875,"
                                          "59999.28125,59999.34375,59999.40625,59999.46875,"
                                          "59999.53125,59999.59375");
        lineas = 60000;
    }
    const QString carpeta = dir_.filePath(QStringLiteral("lo"));
    QVERIFY(QDir().mkpath(carpeta));
    // An old CSV is removed first so that a failed conversion cannot pass on a result from an
    // earlier run.
    QFile::remove(carpeta + QStringLiteral("/libro.csv"));
    libro.save(carpeta + QStringLiteral("/libro.xls"));

    QProcess p;
    p.setWorkingDirectory(carpeta);
    // Comma-separated, double quotes, UTF-8 (76).
    p.start(soffice,
            {QStringLiteral("-env:UserInstallation=file://") + carpeta + QStringLiteral("/perfil"),
             QStringLiteral("--headless"), QStringLiteral("--convert-to"),
             QStringLiteral("csv:Text - txt - csv (StarCalc):44,34,76"), QStringLiteral("--outdir"),
             carpeta, QStringLiteral("libro.xls")});
    QVERIFY(p.waitForFinished(300000));
    const QString csv = QString::fromUtf8(leerFichero(carpeta + QStringLiteral("/libro.csv")));
    // Empty lines are dropped, and trimmed() below removes any carriage return left at the end of
    // a line.
    const QStringList leidas = csv.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // A wrong count also prints LibreOffice's stderr, which usually says why the conversion
    // failed.
    QVERIFY2(leidas.size() == lineas, qPrintable(QString::number(leidas.size()) +
                                                 QString::fromUtf8(p.readAllStandardError())));
    for (int i = 0; i < esperadas.size(); ++i)
        if (!esperadas[i].isEmpty())
            QCOMPARE(leidas[i].trimmed(), esperadas[i]);
}

// Runs the tests without a GUI application object.
QTEST_GUILESS_MAIN(TestXls)
#include "tst_xls.moc"
