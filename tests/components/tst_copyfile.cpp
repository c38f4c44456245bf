// The file copier: block copy with progress, the destination folder question,
// cancel, move, and the promise that no partial or replaced file is lost.

#include <CopyFile.h>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <RespuestasGuion.h>
#include <csignal>
#include <sys/resource.h>

namespace {

QByteArray contenido(qint64 tamano)
{
    QByteArray datos(tamano, Qt::Uninitialized);
    for (qint64 i = 0; i < tamano; ++i)
        datos[i] = static_cast<char>((i * 31 + 7) & 0xFF);
    return datos;
}

void escribir(const QString& ruta, const QByteArray& datos)
{
    QDir().mkpath(QFileInfo(ruta).absolutePath());
    QFile f(ruta);
    QVERIFY(f.open(QIODevice::WriteOnly));
    QCOMPARE(f.write(datos), datos.size());
}

QByteArray leer(const QString& ruta)
{
    QFile f(ruta);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The copier as the central data module sets it up.
void comoCopiador(TCopyFile& c)
{
    c.Filter = QStringLiteral("*.*");
    c.Progress = true;
    c.OnNotExists = QStringLiteral("No existe el fichero");
    c.ShowFileNames = true;
    c.Movefile = false;
    c.TransferTimeDate = false;
    c.TransferFileAttributes = false;
    c.ProgressKind = pkFile;
}

} // namespace

class TestCopyFile : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void copiaPorBloques_data();
    void copiaPorBloques();
    void reemplazaElDestino();
    void carpetaDeDestinoQueFalta_data();
    void carpetaDeDestinoQueFalta();
    void cancelarNoDejaNadaNiBorraLoQueHabia();
    void mover();
    void origenQueFalta();
    void mismoFicheroRechazado();
    void fallaAlEscribirNoDejaFichero();
    void dispositivoLlenoNoDejaFichero();
    void operacionesAnidadas();
    void sinVentanaYSinNombres();
    void arbolComoBase();
    void fechaConResolucionDeDosSegundos();
};

void TestCopyFile::copiaPorBloques_data()
{
    QTest::addColumn<qint64>("tamano");
    QTest::addColumn<int>("pasos");
    QTest::addColumn<int>("ultimo");
    QTest::newRow("empty") << qint64(0) << 1 << 0;
    QTest::newRow("one block") << qint64(8192) << 1 << 100;
    QTest::newRow("one byte more") << qint64(8193) << 2 << 100;
    QTest::newRow("many blocks") << qint64(100000) << 13 << 100;
}

void TestCopyFile::copiaPorBloques()
{
    QFETCH(qint64, tamano);
    QFETCH(int, pasos);
    QFETCH(int, ultimo);
    QTemporaryDir dir;
    const QString origen = dir.filePath(QStringLiteral("origen.pdf"));
    const QByteArray datos = contenido(tamano);
    escribir(origen, datos);
    TCopyFile c;
    comoCopiador(c);
    QList<int> progreso;
    c.OnOperationProgress = [&](TCustomCopyFile&, int valor, bool&) { progreso << valor; };
    c.CopyFrom = origen;
    c.CopyTo = dir.filePath(QStringLiteral("destino.pdf"));
    c.SetCaption(QStringLiteral("Copiando Fichero ..."));
    c.CopyNow();
    QCOMPARE(leer(c.CopyTo), datos);
    QCOMPARE(progreso.size(), pasos);
    QCOMPARE(progreso.last(), ultimo);
    QCOMPARE(c.Processed(), ultimo);
    QVERIFY(!c.VentanaProgreso());
    QVERIFY(QFile::exists(origen));
}

void TestCopyFile::reemplazaElDestino()
{
    QTemporaryDir dir;
    escribir(dir.filePath(QStringLiteral("a")), "nuevo");
    escribir(dir.filePath(QStringLiteral("b")), "viejo y más largo");
    TCopyFile c;
    comoCopiador(c);
    c.CopyFrom = dir.filePath(QStringLiteral("a"));
    c.CopyTo = dir.filePath(QStringLiteral("b"));
    c.CopyNow();
    QCOMPARE(leer(c.CopyTo), QByteArray("nuevo"));
    // No temporary file stays behind.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files).size(), 2);
}

void TestCopyFile::carpetaDeDestinoQueFalta_data()
{
    QTest::addColumn<bool>("si");
    QTest::newRow("yes") << true;
    QTest::newRow("no") << false;
}

void TestCopyFile::carpetaDeDestinoQueFalta()
{
    QFETCH(bool, si);
    QTemporaryDir dir;
    RespuestasGuion guion;
    guion.Responder(si);
    escribir(dir.filePath(QStringLiteral("origen.txt")), "texto");
    const QString carpeta = dir.filePath(QStringLiteral("VENTAS/FACTURAS/2024"));
    TCopyFile c;
    comoCopiador(c);
    c.CopyFrom = dir.filePath(QStringLiteral("origen.txt"));
    c.CopyTo = carpeta + QStringLiteral("/origen_1.txt");
    if (si) {
        c.CopyNow();
        QCOMPARE(leer(c.CopyTo), QByteArray("texto"));
        QVERIFY(guion.mensajes.isEmpty());
    } else {
        QVERIFY_THROWS_EXCEPTION(EDirectorioNoExiste, c.CopyNow());
        QVERIFY(!QFileInfo::exists(dir.filePath(QStringLiteral("VENTAS"))));
        QCOMPARE(guion.mensajes, QStringList{QStringLiteral("Proceso Cancelado")});
    }
    QCOMPARE(guion.preguntas,
             QStringList{QStringLiteral("El directorio de destino ") + carpeta +
                         QStringLiteral("/ no existe ...\r\r¿ Quiere crear el directorio ?")});
}

void TestCopyFile::cancelarNoDejaNadaNiBorraLoQueHabia()
{
    QTemporaryDir dir;
    const QString origen = dir.filePath(QStringLiteral("origen.bin"));
    escribir(origen, contenido(50000));
    const QString destino = dir.filePath(QStringLiteral("destino.bin"));
    escribir(destino, "lo que había");
    TCopyFile c;
    comoCopiador(c);
    c.Movefile = true;
    c.OnOperationProgress = [](TCustomCopyFile&, int valor, bool& cancelar) {
        cancelar = valor >= 30;
    };
    c.CopyFrom = origen;
    c.CopyTo = destino;
    c.CopyNow(); // a cancel raises nothing, but says so
    QVERIFY(c.Cancelado());
    QVERIFY(c.Processed() >= 30 && c.Processed() < 100);
    QCOMPARE(leer(destino), QByteArray("lo que había"));
    QVERIFY(QFile::exists(origen));
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files).size(), 2);

    // Without a file there before, nothing is left.
    c.CopyTo = dir.filePath(QStringLiteral("otro.bin"));
    c.CopyNow();
    QVERIFY(!QFile::exists(c.CopyTo));
}

void TestCopyFile::mover()
{
    QTemporaryDir dir;
    escribir(dir.filePath(QStringLiteral("a")), "mover");
    TCopyFile c;
    comoCopiador(c);
    c.Movefile = true;
    c.CopyFrom = dir.filePath(QStringLiteral("a"));
    c.CopyTo = dir.filePath(QStringLiteral("b"));
    c.CopyNow();
    QVERIFY(!QFile::exists(c.CopyFrom));
    QCOMPARE(leer(c.CopyTo), QByteArray("mover"));
}

void TestCopyFile::origenQueFalta()
{
    QTemporaryDir dir;
    TCopyFile c;
    comoCopiador(c);
    c.CopyFrom = dir.filePath(QStringLiteral("no-existe"));
    c.CopyTo = dir.filePath(QStringLiteral("b"));
    try {
        c.CopyNow();
        QFAIL("a missing source must be an error");
    } catch (const EOrigenNoExiste& e) {
        QCOMPARE(e.Mensaje(), QStringLiteral("No existe el fichero"));
    }
    c.OnNotExists.clear();
    c.CopyNow(); // silent
    QVERIFY(!QFile::exists(c.CopyTo));
}

void TestCopyFile::mismoFicheroRechazado()
{
    QTemporaryDir dir;
    escribir(dir.filePath(QStringLiteral("a")), "único");
    TCopyFile c;
    comoCopiador(c);
    c.CopyFrom = dir.filePath(QStringLiteral("a"));
    c.CopyTo = dir.filePath(QStringLiteral("./a"));
    QVERIFY_THROWS_EXCEPTION(ECopiaFichero, c.CopyNow());
    QCOMPARE(leer(c.CopyFrom), QByteArray("único"));
}

void TestCopyFile::fallaAlEscribirNoDejaFichero()
{
    QTemporaryDir dir;
    escribir(dir.filePath(QStringLiteral("a")), "datos");
    QDir().mkpath(dir.filePath(QStringLiteral("es-una-carpeta")));
    TCopyFile c;
    comoCopiador(c);
    c.CopyFrom = dir.filePath(QStringLiteral("a"));
    c.CopyTo = dir.filePath(QStringLiteral("es-una-carpeta"));
    QVERIFY_THROWS_EXCEPTION(ECopiaFichero, c.CopyNow());
    QVERIFY(QFileInfo(c.CopyTo).isDir());
    QVERIFY(!c.EnOperacion());
    QVERIFY(!c.VentanaProgreso());
}

// A full disk: the file-size limit makes every write past it fail as ENOSPC
// would, without needing a device of our own.
void TestCopyFile::dispositivoLlenoNoDejaFichero()
{
    QTemporaryDir dir;
    const QString origen = dir.filePath(QStringLiteral("grande.bin"));
    escribir(origen, contenido(65536));
    const QString destino = dir.filePath(QStringLiteral("archivo/grande.bin"));
    escribir(destino, "lo que había");

    rlimit antes{};
    QCOMPARE(getrlimit(RLIMIT_FSIZE, &antes), 0);
    const auto senal = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limite = antes;
    limite.rlim_cur = 20000;
    QCOMPARE(setrlimit(RLIMIT_FSIZE, &limite), 0);
    TCopyFile c;
    comoCopiador(c);
    c.CopyFrom = origen;
    c.CopyTo = destino;
    bool fallo = false;
    try {
        c.CopyNow();
    } catch (const ECopiaFichero&) {
        fallo = true;
    }
    setrlimit(RLIMIT_FSIZE, &antes);
    std::signal(SIGXFSZ, senal);

    QVERIFY(fallo);
    QCOMPARE(leer(destino), QByteArray("lo que había"));
    QCOMPARE(QDir(dir.filePath(QStringLiteral("archivo"))).entryList(QDir::Files),
             QStringList{QStringLiteral("grande.bin")});
    QCOMPARE(leer(origen).size(), 65536);
    QVERIFY(!c.EnOperacion());
}

void TestCopyFile::operacionesAnidadas()
{
    QTemporaryDir dir;
    escribir(dir.filePath(QStringLiteral("a")), "1");
    escribir(dir.filePath(QStringLiteral("b")), "2");
    TCopyFile c;
    comoCopiador(c);
    int inicios = 0, finales = 0;
    QList<TProgForm*> ventanas;
    c.OnStartOperation = [&](TCustomCopyFile&) { ++inicios; };
    c.OnFinishOperation = [&](TCustomCopyFile&) { ++finales; };
    c.OnEachFile = [&](TCustomCopyFile& copiador, const QString&) {
        ventanas << copiador.VentanaProgreso();
    };
    c.BeginOperation();
    c.BeginOperation();
    for (const char* nombre : {"a", "b"}) {
        c.CopyFrom = dir.filePath(QLatin1String(nombre));
        c.CopyTo = dir.filePath(QLatin1String(nombre) + QStringLiteral(".copia"));
        c.CopyNow();
    }
    c.EndOperation();
    QVERIFY(c.VentanaProgreso());
    c.EndOperation();
    QCOMPARE(inicios, 1);
    QCOMPARE(finales, 1);
    QCOMPARE(ventanas.size(), 2);
    QVERIFY(ventanas.at(0) && ventanas.at(0) == ventanas.at(1));
    QVERIFY(!c.VentanaProgreso());
}

void TestCopyFile::sinVentanaYSinNombres()
{
    QTemporaryDir dir;
    escribir(dir.filePath(QStringLiteral("a")), contenido(20000));
    TCopyFile c;
    comoCopiador(c);
    c.ShowFileNames = false;
    QStringList etiquetas;
    c.OnOperationProgress = [&](TCustomCopyFile& copiador, int, bool&) {
        if (copiador.VentanaProgreso())
            etiquetas << copiador.VentanaProgreso()->LFileName->text();
    };
    c.CopyFrom = dir.filePath(QStringLiteral("a"));
    c.CopyTo = dir.filePath(QStringLiteral("b"));
    c.CopyNow();
    QCOMPARE(etiquetas, QStringList(3, QString()));

    c.Progress = false;
    int eventos = 0;
    c.OnOperationProgress = [&](TCustomCopyFile& copiador, int, bool&) {
        QVERIFY(!copiador.VentanaProgreso());
        ++eventos;
    };
    c.CopyNow();
    QCOMPARE(eventos, 3);
}

void TestCopyFile::arbolComoBase()
{
    QTemporaryDir dir;
    const QString arbol = dir.filePath(QStringLiteral("arbol"));
    escribir(arbol + QStringLiteral("/uno.txt"), contenido(1000));
    escribir(arbol + QStringLiteral("/sub/dos.txt"), contenido(3000));
    TCopyFile c;
    comoCopiador(c);
    c.ProgressKind = pkDirectory;
    c.CalcTotalSize(arbol);
    QCOMPARE(c.SizeOfTree(arbol), qint64(4000));
    c.CalcTotalSize(arbol);
    c.BeginOperation();
    c.CopyFrom = arbol + QStringLiteral("/uno.txt");
    c.CopyTo = dir.filePath(QStringLiteral("uno.txt"));
    c.CopyNow();
    QCOMPARE(c.Processed(), 25);
    c.CopyFrom = arbol + QStringLiteral("/sub/dos.txt");
    c.CopyTo = dir.filePath(QStringLiteral("dos.txt"));
    c.CopyNow();
    QCOMPARE(c.Processed(), 100);
    c.EndOperation();

    // Without a count the directory kind works per file.
    TCopyFile d;
    comoCopiador(d);
    d.ProgressKind = pkDirectory;
    d.CopyFrom = arbol + QStringLiteral("/uno.txt");
    d.CopyTo = dir.filePath(QStringLiteral("otra.txt"));
    d.CopyNow();
    QCOMPARE(d.Processed(), 100);
}

void TestCopyFile::fechaConResolucionDeDosSegundos()
{
    QTemporaryDir dir;
    const QString origen = dir.filePath(QStringLiteral("a"));
    escribir(origen, "fecha");
    {
        QFile f(origen);
        QVERIFY(f.open(QIODevice::ReadWrite));
        QVERIFY(f.setFileTime(QDateTime(QDate(2024, 3, 5), QTime(10, 20, 31, 500)),
                              QFileDevice::FileModificationTime));
    }
    TCopyFile c;
    comoCopiador(c);
    c.TransferTimeDate = true;
    c.CopyFrom = origen;
    c.CopyTo = dir.filePath(QStringLiteral("b"));
    c.CopyNow();
    QCOMPARE(QFileInfo(c.CopyTo).lastModified(), QDateTime(QDate(2024, 3, 5), QTime(10, 20, 30)));
}

QTEST_MAIN(TestCopyFile)
#include "tst_copyfile.moc"
