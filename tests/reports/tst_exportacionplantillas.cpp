// The global export of the template maintenance windows without a window: the
// bytes of the index records, the code page of their strings, the file names
// taken from template names, and the writing into a folder that holds an
// earlier export.

#include <MantenimientoListadosExportacion.h>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <files/Errors.h>

namespace {

// A zero buffer with the bytes placed at their offsets.
QByteArray Colocado(int tamano, const QList<QPair<int, QByteArray>>& piezas)
{
    // Every byte not named in piezas stays zero, so an expected record needs to list only its
    // non-empty fields. Each replacement swaps exactly bytes.size() bytes, so the buffer keeps its
    // size.
    QByteArray b(tamano, '\0');
    for (const auto& [offset, bytes] : piezas)
        b.replace(offset, bytes.size(), bytes);
    return b;
}

// Builds a length-prefixed string: one length byte, then the characters. For example,
// Corta("Libre") is 05 followed by the five letters. The strings in these tests are at most 100
// bytes, well within what one length byte can hold.
QByteArray Corta(const QByteArray& caracteres)
{
    return char(caracteres.size()) + caracteres;
}

// A missing file reads as a marker text instead of failing, so a QCOMPARE against the expected
// content shows the absence in its message.
QByteArray Leer(const QString& ruta)
{
    QFile f(ruta);
    if (!f.open(QIODevice::ReadOnly))
        return QByteArray("<no existe>");
    return f.readAll();
}

// QVERIFY returns from this helper only, not from the calling test. If the open fails, the failure
// is recorded but the caller carries on.
void Escribir(const QString& ruta, const QByteArray& bytes)
{
    QFile f(ruta);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// The type-derived fields come from NombresExportacionListado, the same mapping the index records
// use. A row built here therefore differs from a real one only in name, selection, template bytes
// and type.
TFilaExportacion Fila(const QString& nombre, int seleccion, const QByteArray& plantilla,
                      int tipo = 0)
{
    TFilaExportacion f;
    f.nombre = nombre;
    f.seleccion = seleccion;
    f.plantilla = plantilla;
    f.tipo = tipo;
    const TNombresExportacion n = NombresExportacionListado(tipo);
    f.nombreTipo = n.tipo;
    f.dataSet = n.dataSet;
    f.menu = n.menu;
    return f;
}

} // namespace

class TestExportacionPlantillas : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void registroDorado_data();
    void registroDorado();
    void cadenaCorta_data();
    void cadenaCorta();
    void nombresDeFichero_data();
    void nombresDeFichero();
    void nombresRepetidosNoSePisan();
    void exportarSobreOtraAnterior();
    void falloAMitadDejaLaAnteriorEntera();
};

// A record is 464 bytes. Its length-prefixed strings start at offsets 0, 51, 102, 203, 254 and
// 355, so they hold 50 or 100 characters. The selection byte is at 456 and the type at 460.
void TestExportacionPlantillas::registroDorado_data()
{
    QTest::addColumn<int>("tipo");
    QTest::addColumn<QString>("nombre");
    QTest::addColumn<bool>("seleccion");
    QTest::addColumn<QString>("observaciones");
    QTest::addColumn<QByteArray>("esperado");

    // Notes of 150 characters are expected back cut to 100, since the field from 355 to 456 has
    // room for one length byte and 100 characters.
    const QString notas150 = QString(150, QLatin1Char('n'));
    // Type 0 with the selection set: the slash becomes "-" in both name and file, the field at 203
    // stays empty, and the four type bytes at 460 stay zero.
    QTest::newRow("libre con barra")
        << 0 << QStringLiteral("Caja/Bancos") << true << QStringLiteral("notas")
        << Colocado(464, {{0, Corta("Libre")},
                          {51, Corta("Caja-Bancos")},
                          {102, Corta("Caja-Bancos.QR2")},
                          {254, Corta("Libre")},
                          {355, Corta("notas")},
                          {456, "\x01"}});
    // The type is four bytes, low byte first: 4000 is 0x0FA0, hence A0 0F 00 00. A 50-character
    // name fills its field exactly, while the file field holds 54 characters with the extension. A
    // false selection leaves byte 456 at zero.
    QTest::newRow("documentos, 50 caracteres, notas de 150")
        << 4000 << QString(50, QLatin1Char('D')) << false << notas150
        << Colocado(464, {{0, Corta("Listado Documentos")},
                          {51, Corta(QByteArray(50, 'D'))},
                          {102, Corta(QByteArray(50, 'D') + ".QR2")},
                          {203, Corta("qDocumentos")},
                          {254, Corta("Ficheros / Mto. Documentos")},
                          {355, Corta(QByteArray(100, 'n'))},
                          {460, QByteArray("\xA0\x0F\x00\x00", 4)}});
    // Each character becomes one byte, with ñ as 0xF1, so the length byte of "Año ñ" is 5. Type
    // 4010 is 0x0FAA. Empty notes leave the field at 355 all zero.
    QTest::newRow("tipo documentos con eñe")
        << 4010 << QStringLiteral("Año ñ") << true << QString()
        << Colocado(464, {{0, Corta("Listado Tipo Documentos")},
                          {51, Corta("A\xF1o \xF1")},
                          {102, Corta("A\xF1o \xF1.QR2")},
                          {203, Corta("qTiposDocumentos")},
                          {254, Corta("Ficheros / Tipos Documentos")},
                          {456, "\x01"},
                          {460, QByteArray("\xAA\x0F\x00\x00", 4)}});
}

void TestExportacionPlantillas::registroDorado()
{
    QFETCH(int, tipo);
    QFETCH(QString, nombre);
    QFETCH(bool, seleccion);
    QFETCH(QString, observaciones);
    QFETCH(QByteArray, esperado);

    // The record is assembled as the export does it: the name passes through
    // NombreBaseExportacion, the file name is that name plus ".QR2", and the rest comes from the
    // type.
    const TNombresExportacion n = NombresExportacionListado(tipo);
    TRegistroExportacion r;
    r.nombreTipo = n.tipo;
    r.nombre = NombreBaseExportacion(nombre);
    r.fichero = r.nombre + QStringLiteral(".QR2");
    r.dataSet = n.dataSet;
    r.menu = n.menu;
    r.observaciones = observaciones;
    r.seleccion = seleccion;
    r.tipo = tipo;
    const QByteArray bytes = CodificarRegistro(r);
    QCOMPARE(bytes.size(), 464);
    // Comparing spaced hex dumps makes a failure show where in the 464 bytes the records part.
    QCOMPARE(bytes.toHex(' '), esperado.toHex(' '));
}

void TestExportacionPlantillas::cadenaCorta_data()
{
    QTest::addColumn<QString>("texto");
    QTest::addColumn<QByteArray>("esperado");
    // An empty text still takes the full 51 bytes: a zero length byte and 50 zero bytes.
    QTest::newRow("vacía") << QString() << Colocado(51, {});
    // Longer text is cut to 50 characters and the length byte says 50. The rows at 51 and 60 check
    // the cut just past the limit and well beyond it.
    QTest::newRow("51 caracteres se cortan a 50")
        << QString(51, QLatin1Char('x')) << Colocado(51, {{0, Corta(QByteArray(50, 'x'))}});
    QTest::newRow("60 caracteres se cortan a 50")
        << QString(60, QLatin1Char('y')) << Colocado(51, {{0, Corta(QByteArray(50, 'y'))}});
    // In code page 1252, € is 0x80, the curly quotes are 0x93 and 0x94, and ñ is 0xF1. The string
    // has seven characters, each one byte.
    QTest::newRow("euro y comillas de 1252")
        << QStringLiteral("€ “x” ñ") << Colocado(51, {{0, Corta("\x80 \x93x\x94 \xF1")}});
    // U+0100 has no 1252 byte. The emoji is two UTF-16 units in the QString yet yields a single
    // "?", so the length byte is 4.
    QTest::newRow("lo que 1252 no tiene es ?")
        << QStringLiteral("a\u0100b\U0001F600") << Colocado(51, {{0, Corta("a?b?")}});
}

void TestExportacionPlantillas::cadenaCorta()
{
    QFETCH(QString, texto);
    QFETCH(QByteArray, esperado);
    QCOMPARE(CadenaCorta(texto, 50).toHex(' '), esperado.toHex(' '));
}

void TestExportacionPlantillas::nombresDeFichero_data()
{
    QTest::addColumn<QString>("nombre");
    QTest::addColumn<QString>("esperado");
    // Only forward slashes, backslashes and control characters become "-". Once the slashes are
    // replaced, ".." no longer separates folders, so it is left as it stands.
    QTest::newRow("barra") << QStringLiteral("a/b") << QStringLiteral("a-b");
    QTest::newRow("barra invertida") << QStringLiteral("a\\b") << QStringLiteral("a-b");
    QTest::newRow("subir de carpeta") << QStringLiteral("../../x") << QStringLiteral("..-..-x");
    QTest::newRow("control") << QStringLiteral("a\nb\tc") << QStringLiteral("a-b-c");
    // Characters such as ":", "*" and "?" pass through untouched.
    QTest::newRow("el resto queda") << QStringLiteral("a:b*c?") << QStringLiteral("a:b*c?");
}

void TestExportacionPlantillas::nombresDeFichero()
{
    QFETCH(QString, nombre);
    QFETCH(QString, esperado);
    QCOMPARE(NombreBaseExportacion(nombre), esperado);
}

// Names that collide after sanitising get "_2", "_3" in the order they come. "A-B" collides with
// "a-b" too, so the comparison ignores case while each result keeps its own spelling. A second
// 50-character name is cut to 48 characters, so that with "_2" it is back at 50.
void TestExportacionPlantillas::nombresRepetidosNoSePisan()
{
    const QString largo(50, QLatin1Char('L'));
    const QStringList unicos = NombresBaseUnicos(
        {QStringLiteral("a/b"), QStringLiteral("a-b"), QStringLiteral("A-B"), largo, largo});
    QCOMPARE(unicos,
             (QStringList{QStringLiteral("a-b"), QStringLiteral("a-b_2"), QStringLiteral("A-B_3"),
                          largo, QString(48, QLatin1Char('L')) + QStringLiteral("_2")}));
}

// A folder that holds an earlier, longer export: the stale ".QR2" files of
// templates not selected now stay as they were, the index holds exactly the
// new records, and the two names equal after "/" -> "-" get a file each that
// the index names.
void TestExportacionPlantillas::exportarSobreOtraAnterior()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString carpeta = dir.path();
    Escribir(dir.filePath(QStringLiteral("No marcado.QR2")), "viejo no marcado");
    Escribir(dir.filePath(QStringLiteral("a-b.QR2")), "viejo a-b");
    Escribir(dir.filePath(QStringLiteral("Otro.QR2")), "de otra exportación");
    // The old index holds five records of filler, more than the three about to be written. A final
    // size of exactly 3 * 464 shows that no tail of the old index survives.
    Escribir(dir.filePath(QStringLiteral("Listados.QRX")), QByteArray(464 * 5, '\x7F'));

    // The first two rows become equal once "/" turns into "-", which brings in the "_2" suffix.
    // The unselected row still gets an index record, but its template file is left as it was.
    const QList<TFilaExportacion> filas = {
        Fila(QStringLiteral("a/b"), 1, "plantilla a/b", 4000),
        Fila(QStringLiteral("a-b"), 1, "plantilla a-b", 4000),
        Fila(QStringLiteral("No marcado"), 0, "nueva no marcada"),
    };
    EscribirExportacion(carpeta, QStringLiteral("Listados.QRX"), filas);

    // The first of the colliding rows keeps the plain name and overwrites the old a-b.QR2.
    QCOMPARE(Leer(dir.filePath(QStringLiteral("a-b.QR2"))), QByteArray("plantilla a/b"));
    QCOMPARE(Leer(dir.filePath(QStringLiteral("a-b_2.QR2"))), QByteArray("plantilla a-b"));
    QCOMPARE(Leer(dir.filePath(QStringLiteral("No marcado.QR2"))), QByteArray("viejo no marcado"));
    QCOMPARE(Leer(dir.filePath(QStringLiteral("Otro.QR2"))), QByteArray("de otra exportación"));
    const QByteArray indice = Leer(dir.filePath(QStringLiteral("Listados.QRX")));
    QCOMPARE(indice.size(), 3 * 464);
    // Offsets 464 + 51 and 464 + 102 are the name and file fields of the second record.
    QCOMPARE(indice.mid(464 + 51, 51), Colocado(51, {{0, Corta("a-b_2")}}));
    QCOMPARE(indice.mid(464 + 102, 101), Colocado(101, {{0, Corta("a-b_2.QR2")}}));
    QCOMPARE(int(indice.at(464 + 456)), 1);
    // The unselected row is the third record, and its selection byte is 0.
    QCOMPARE(indice.mid(2 * 464 + 51, 51), Colocado(51, {{0, Corta("No marcado")}}));
    QCOMPARE(int(indice.at(2 * 464 + 456)), 0);
    // Any file in the folder that is neither a template nor the index would be a leftover of the
    // write, and none may remain.
    QStringList temporales = QDir(carpeta).entryList(QDir::Files);
    temporales.removeIf([](const QString& n) {
        return n.endsWith(QLatin1String(".QR2")) || n.endsWith(QLatin1String(".QRX"));
    });
    QCOMPARE(temporales, QStringList());
}

// A file that cannot be written stops the export there: what the folder held
// before, the index above all, is whole.
void TestExportacionPlantillas::falloAMitadDejaLaAnteriorEntera()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QByteArray indiceViejo(464 * 2, '\x11');
    Escribir(dir.filePath(QStringLiteral("Listados.QRX")), indiceViejo);
    Escribir(dir.filePath(QStringLiteral("Primero.QR2")), "primero viejo");
    // A folder where the second file should go cannot be replaced by a file.
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("Segundo.QR2")));
    const QList<TFilaExportacion> filas = {
        Fila(QStringLiteral("Primero"), 1, "primero nuevo"),
        Fila(QStringLiteral("Segundo"), 1, "segundo nuevo"),
    };
    // The test passes only if the call throws files::WriteError. Returning normally, or throwing
    // another type, fails it.
    QVERIFY_THROWS_EXCEPTION(
        files::WriteError, EscribirExportacion(dir.path(), QStringLiteral("Listados.QRX"), filas));
    // The old index is still there byte for byte. Primero.QR2, however, was written before the
    // failure and already holds the new template, so files written before the failing one are not
    // put back.
    QCOMPARE(Leer(dir.filePath(QStringLiteral("Listados.QRX"))), indiceViejo);
    QCOMPARE(Leer(dir.filePath(QStringLiteral("Primero.QR2"))), QByteArray("primero nuevo"));
}

// QTEST_GUILESS_MAIN runs the suite with no QApplication, since these tests create no widgets.
QTEST_GUILESS_MAIN(TestExportacionPlantillas)
#include "tst_exportacionplantillas.moc"
