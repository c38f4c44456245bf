// The file copier: block copy with progress, the destination folder question,
// cancel, move, and the promise that no partial or replaced file is lost.

#include <CopyFile.h>
#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <RespuestasGuion.h>
#include <csignal>
#include <fcntl.h>
#include <stdexcept>
#include <sys/file.h>
#include <sys/resource.h>
#include <unistd.h>

namespace {

// Builds a deterministic byte pattern where byte i is (31·i + 7) mod 256. For example, byte 0 is 7
// and byte 1 is 38. Two calls with the same size always compare equal, so a copy can be checked
// byte for byte against a fresh call.
QByteArray contenido(qint64 tamano)
{
    // Left uninitialized because the loop below overwrites every byte.
    QByteArray datos(tamano, Qt::Uninitialized);
    for (qint64 i = 0; i < tamano; ++i)
        datos[i] = static_cast<char>((i * 31 + 7) & 0xFF);
    return datos;
}

// Creates the parent folders first, so callers can write straight into nested paths. A failing
// QVERIFY or QCOMPARE here records the failure and returns from this helper only; the calling test
// goes on.
void escribir(const QString& ruta, const QByteArray& datos)
{
    QDir().mkpath(QFileInfo(ruta).absolutePath());
    QFile f(ruta);
    QVERIFY(f.open(QIODevice::WriteOnly));
    QCOMPARE(f.write(datos), datos.size());
}

// An unreadable or missing file reads as an empty array. A missing destination therefore shows up
// as a mismatch against any non-empty expected content.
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
    // origenQueFalta expects this text as the message of EOrigenNoExiste, and a missing source to
    // be silent once it is cleared.
    c.OnNotExists = QStringLiteral("No existe el fichero");
    c.ShowFileNames = true;
    c.Movefile = false;
    c.TransferTimeDate = false;
    c.TransferFileAttributes = false;
    // Progress runs 0–100 per file; arbolComoBase switches to pkDirectory to measure against a
    // whole tree instead.
    c.ProgressKind = pkFile;
}

// QDir::Hidden is needed because the temporaries' names begin with a dot, as the expected listing
// in temporalesHuerfanosSeLimpian shows.
QStringList temporales(const QString& carpeta)
{
    return QDir(carpeta).entryList({TCustomCopyFile::PrefijoTemporal + QLatin1Char('*')},
                                   QDir::Files | QDir::Hidden);
}

// Sorted by name so that results can be compared with literal lists in alphabetical order. Hidden
// and System are included so that dot-files and dangling symbolic links are counted too.
QStringList todos(const QString& carpeta)
{
    return QDir(carpeta).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
}

// Runs the copy helper (ayudante_copia.cpp) in `modo` and kills it once it has
// created `marca`: a copy killed at that point.
void matarAyudanteEnSuMarca(const QString& modo, const QString& origen, const QString& destino,
                            const QString& marca, const QString& marcaTemporal = {})
{
    QProcess ayudante;
    // Forwards the helper's output into the test log, so its own failures are visible.
    ayudante.setProcessChannelMode(QProcess::ForwardedChannels);
    QStringList argumentos{modo, origen, destino, marca};
    if (!marcaTemporal.isEmpty())
        argumentos << marcaTemporal;
    // AYUDANTE_COPIA is the helper's path, given to the build as a macro.
    ayudante.start(QStringLiteral(AYUDANTE_COPIA), argumentos);
    QVERIFY(ayudante.waitForStarted());
    // Stops waiting early if the helper exits on its own, so a helper that dies before its mark
    // fails the next check instead of waiting out the 20 seconds.
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(marca) || ayudante.state() == QProcess::NotRunning,
                             20000);
    QVERIFY(QFileInfo::exists(marca));
    // On Unix, kill sends SIGKILL, so the copier in the helper gets no chance to tidy up; the kill
    // also releases any file lock it held.
    ayudante.kill();
    QVERIFY(ayudante.waitForFinished());
    // CrashExit shows the helper was killed at the mark and did not finish the copy.
    QCOMPARE(ayudante.exitStatus(), QProcess::CrashExit);
}

// A copy of `dir`/factura.pdf into `dir`/archivo killed once it has its final
// name ("factura_1") and its temporary twin, as a filing before its record is
// committed; `marcaTemporal`, its temporaries' mark.
void dejarCopiaMatada(const QTemporaryDir& dir, const QString& marcaTemporal = {})
{
    // The helper is given "factura" as its destination in "pendiente" mode; the listing check
    // below expects it to have produced the final name factura_1 plus one temporary.
    const QString carpeta = dir.filePath(QStringLiteral("archivo"));
    const QString origen = dir.filePath(QStringLiteral("factura.pdf"));
    escribir(origen, contenido(20000));
    QDir().mkpath(carpeta);
    matarAyudanteEnSuMarca(QStringLiteral("pendiente"), origen,
                           carpeta + QStringLiteral("/factura"),
                           dir.filePath(QStringLiteral("enlazada")), marcaTemporal);
    // Exactly two entries: the final name and its temporary twin, with nothing else left by the
    // helper.
    QCOMPARE(todos(carpeta).size(), 2);
}

// Counts the repaints a widget gets.
class ContadorPintadas : public QObject
{
public:
    // Counts Paint events only, and only once the filter is installed on a widget.
    int pintadas = 0;

protected:
    bool eventFilter(QObject*, QEvent* evento) override
    {
        if (evento->type() == QEvent::Paint)
            ++pintadas;
        // Returning false lets every paint go through; the filter only observes.
        return false;
    }
};

} // namespace

// Each slot ending in _data fills the table of rows for the slot of the same name, which QFETCH
// then reads once per row.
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
    void cancelarDetieneLosSiguientes_data();
    void cancelarDetieneLosSiguientes();
    void nombreLibre_data();
    void nombreLibre();
    void nombreRechazadoNoDejaNada();
    void temporalesHuerfanosSeLimpian();
    void copiaMatadaDejaSoloSuTemporal_data();
    void copiaMatadaDejaSoloSuTemporal();
    void copiaPendienteGuardaSuTemporal();
    void copiaMatadaAntesDeRegistrarse_data();
    void copiaMatadaAntesDeRegistrarse();
    void copiaMatadaDeOtraMarca_data();
    void copiaMatadaDeOtraMarca();
    void elFicheroQueSeArchivaNoSeBorra_data();
    void elFicheroQueSeArchivaNoSeBorra();
    void soloLosNombresDelCopiadorSonTemporales_data();
    void soloLosNombresDelCopiadorSonTemporales();
    void origenQueCambiaDuranteLaCopia_data();
    void origenQueCambiaDuranteLaCopia();
    void mover();
    void origenQueFalta();
    void mismoFicheroRechazado();
    void fallaAlEscribirNoDejaFichero();
    void dispositivoLlenoNoDejaFichero();
    void operacionesAnidadas();
    void sinVentanaYSinNombres();
    void arbolComoBase();
    void fechaConResolucionDeDosSegundos();
    void ventanaPintadaComoMucho30VecesPorSegundo();
    void cerrarLaVentanaCancela();
};

// Blocks are 8192 bytes, so the step count is the size divided by 8192, rounded up. For example,
// 100000 bytes is 12 full blocks plus 1696 bytes, giving 13 reports. An empty file still reports
// once, and its value stays 0.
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
    // Collects every progress value in order, so both the count of reports and the final one can
    // be checked.
    c.OnOperationProgress = [&](TCustomCopyFile&, int valor, bool&) { progreso << valor; };
    c.CopyFrom = origen;
    c.CopyTo = dir.filePath(QStringLiteral("destino.pdf"));
    c.SetCaption(QStringLiteral("Copiando Fichero ..."));
    c.CopyNow();
    QCOMPARE(leer(c.CopyTo), datos);
    QCOMPARE(progreso.size(), pasos);
    QCOMPARE(progreso.last(), ultimo);
    // Processed() is expected to hold the last reported percentage.
    QCOMPARE(c.Processed(), ultimo);
    // A lone CopyNow outside BeginOperation/EndOperation is expected to close its progress window
    // when it returns.
    QVERIFY(!c.VentanaProgreso());
    // With Movefile false the source must survive.
    QVERIFY(QFile::exists(origen));
}

void TestCopyFile::reemplazaElDestino()
{
    QTemporaryDir dir;
    // The destination is longer than the source, so any leftover bytes from the old file would
    // show in the content check.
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
    // The scripted answers reply to the copier's question with si; the questions asked are
    // collected in preguntas and the messages shown in mensajes.
    RespuestasGuion guion;
    guion.Responder(si);
    escribir(dir.filePath(QStringLiteral("origen.txt")), "texto");
    // Three levels are missing at once, so a "yes" must create the whole chain.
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
        // Answering "no" throws EDirectorioNoExiste and creates nothing, not even the top folder,
        // and the user is told the process was cancelled.
        QVERIFY_THROWS_EXCEPTION(EDirectorioNoExiste, c.CopyNow());
        QVERIFY(!QFileInfo::exists(dir.filePath(QStringLiteral("VENTAS"))));
        QCOMPARE(guion.mensajes, QStringList{QStringLiteral("Proceso Cancelado")});
    }
    // Only one question is expected even though three levels are missing; it quotes the deepest
    // folder with a trailing slash.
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
    // Movefile is on so that the check can also show a cancelled move keeps its source.
    c.Movefile = true;
    // With 50000 bytes, each 8192-byte block is roughly 16% of the file, so the second report
    // (about 32–33%) is the first one of at least 30 and triggers the cancel.
    c.OnOperationProgress = [](TCustomCopyFile&, int valor, bool& cancelar) {
        cancelar = valor >= 30;
    };
    c.CopyFrom = origen;
    c.CopyTo = destino;
    c.CopyNow(); // a cancel raises nothing, but says so
    QVERIFY(c.Cancelado());
    // Stopped part way: at least the cancelling report was reached, and 100 never was.
    QVERIFY(c.Processed() >= 30 && c.Processed() < 100);
    QCOMPARE(leer(destino), QByteArray("lo que había"));
    QVERIFY(QFile::exists(origen));
    // Only origen.bin and destino.bin: no temporary stays behind after a cancel.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files).size(), 2);

    // Without a file there before, nothing is left.
    c.CopyTo = dir.filePath(QStringLiteral("otro.bin"));
    // The cancelling callback is still set, so this copy is cancelled too; the check confirms that
    // no file appears at a fresh name.
    c.CopyNow();
    QVERIFY(!QFile::exists(c.CopyTo));
}

void TestCopyFile::cancelarDetieneLosSiguientes_data()
{
    QTest::addColumn<bool>("ventana");
    QTest::newRow("progress window") << true;
    QTest::newRow("no window") << false;
}

// One operation over several files: after a cancel, no later file is copied,
// an empty one included, and what was at their names stays.
void TestCopyFile::cancelarDetieneLosSiguientes()
{
    QFETCH(bool, ventana);
    QTemporaryDir dir;
    escribir(dir.filePath(QStringLiteral("a")), contenido(50000));
    escribir(dir.filePath(QStringLiteral("b")), QByteArray());
    escribir(dir.filePath(QStringLiteral("c")), "tercero");
    escribir(dir.filePath(QStringLiteral("destino/c")), "lo que había");
    TCopyFile c;
    comoCopiador(c);
    // Runs once with and once without a progress window, so the cancel must carry over to later
    // files either way.
    c.Progress = ventana;
    bool cancelado = false;
    // Asks for a cancel only at the very first report. Files b and c are skipped only if the
    // cancelled state lasts for the rest of the operation.
    c.OnOperationProgress = [&](TCustomCopyFile&, int, bool& cancelar) {
        if (!cancelado)
            cancelar = cancelado = true;
    };
    // Groups the three copies into one operation; the cancel applies to the whole group.
    c.BeginOperation();
    for (const char* nombre : {"a", "b", "c"}) {
        c.CopyFrom = dir.filePath(QLatin1String(nombre));
        c.CopyTo = dir.filePath(QStringLiteral("destino/") + QLatin1String(nombre));
        c.CopyNow();
        // Even the empty file b and the file c, whose copies never ask to cancel, must report
        // Cancelado within the operation.
        QVERIFY(c.Cancelado());
    }
    c.EndOperation();
    // Only the "c" that was there before: neither a, nor the empty b, nor any temporary was
    // written.
    QCOMPARE(todos(dir.filePath(QStringLiteral("destino"))), QStringList{QStringLiteral("c")});
    QCOMPARE(leer(dir.filePath(QStringLiteral("destino/c"))), QByteArray("lo que había"));

    // The next operation starts afresh.
    c.CopyFrom = dir.filePath(QStringLiteral("b"));
    // After EndOperation a lone copy starts uncancelled. Because b is empty, isFile also confirms
    // that an empty source gives an empty file rather than nothing.
    c.CopyTo = dir.filePath(QStringLiteral("destino/b"));
    c.CopyNow();
    QVERIFY(!c.Cancelado());
    QVERIFY(QFileInfo(c.CopyTo).isFile());
}

void TestCopyFile::nombreLibre_data()
{
    // A leading '@' marks a name to be created as a dangling symbolic link rather than a file.
    QTest::addColumn<QStringList>("ocupados");
    QTest::addColumn<QStringList>("tomados"); // taken with no file (a record names them)
    QTest::addColumn<int>("tomado");
    QTest::newRow("first free") << QStringList() << QStringList() << 1;
    QTest::newRow("taken ones kept") << QStringList{"n_1", "n_2"} << QStringList() << 3;
    QTest::newRow("a gap is used") << QStringList{"n_1", "n_3"} << QStringList() << 2;
    QTest::newRow("a dangling link holds its name") << QStringList{"@n_1"} << QStringList() << 2;
    // A name reported as taken by NombreTomado is skipped even though no file holds it.
    QTest::newRow("a name taken with no file") << QStringList() << QStringList{"n_1"} << 2;
    // n_1 and n_3 are files and n_2 is reported as taken, so the first free number is 4.
    QTest::newRow("a gap taken with no file")
        << QStringList{"n_1", "n_3"} << QStringList{"n_2"} << 4;
}

void TestCopyFile::nombreLibre()
{
    QFETCH(QStringList, ocupados);
    QFETCH(QStringList, tomados);
    QFETCH(int, tomado);
    QTemporaryDir dir;
    const QString carpeta = dir.filePath(QStringLiteral("archivo"));
    QDir().mkpath(carpeta);
    for (QString nombre : ocupados) {
        if (nombre.startsWith(QLatin1Char('@'))) {
            nombre.remove(0, 1);
            // The link points at "nada", which never exists, so it is dangling; it must still
            // block its name.
            QVERIFY(QFile::link(dir.filePath(QStringLiteral("nada")), carpeta + '/' + nombre));
        } else {
            escribir(carpeta + '/' + nombre, "previo " + nombre.toUtf8());
        }
    }
    escribir(dir.filePath(QStringLiteral("origen")), contenido(20000));
    TCopyFile c;
    comoCopiador(c);
    c.CopyFrom = dir.filePath(QStringLiteral("origen"));
    // NombreTomado receives full paths; only the file name is compared against the table.
    c.NombreTomado = [&](const QString& ruta) {
        return tomados.contains(QFileInfo(ruta).fileName());
    };
    // CopyNowToFreeName asks the callback for candidate paths by number, returns the number it
    // used, and leaves that path in CopyTo.
    QCOMPARE(c.CopyNowToFreeName([&](int n) { return carpeta + QStringLiteral("/n_%1").arg(n); }),
             tomado);
    QCOMPARE(c.CopyTo, carpeta + QStringLiteral("/n_%1").arg(tomado));
    QCOMPARE(leer(c.CopyTo), contenido(20000));
    // Every pre-existing file keeps its content: no candidate that was taken is overwritten.
    for (const QString& nombre : ocupados) {
        if (!nombre.startsWith(QLatin1Char('@')))
            QCOMPARE(leer(carpeta + '/' + nombre), "previo " + nombre.toUtf8());
    }
    QCOMPARE(todos(carpeta).size(), ocupados.size() + 1);
}

// A name the caller refuses (too long for its record, say) leaves nothing.
void TestCopyFile::nombreRechazadoNoDejaNada()
{
    QTemporaryDir dir;
    escribir(dir.filePath(QStringLiteral("origen")), contenido(20000));
    escribir(dir.filePath(QStringLiteral("archivo/n_1")), "previo");
    TCopyFile c;
    comoCopiador(c);
    c.CopyFrom = dir.filePath(QStringLiteral("origen"));
    // Number 1 is occupied, so the copier must ask for 2, and the exception thrown for it has to
    // propagate out of CopyNowToFreeName.
    auto candidato = [&](int n) {
        if (n > 1)
            throw std::runtime_error("no cabe");
        return dir.filePath(QStringLiteral("archivo/n_1"));
    };
    QVERIFY_THROWS_EXCEPTION(std::runtime_error, c.CopyNowToFreeName(candidato));
    // Only the pre-existing n_1 remains: the refused attempt left no temporary or partial copy.
    QCOMPARE(todos(dir.filePath(QStringLiteral("archivo"))), QStringList{QStringLiteral("n_1")});
    // The operation is closed even though it ended by an exception.
    QVERIFY(!c.EnOperacion());
}

// Only the copier's own temporaries that no copy holds go; a copy under way
// (here one whose lock is held) and every other file stay.
void TestCopyFile::temporalesHuerfanosSeLimpian()
{
    QTemporaryDir dir;
    const QString carpeta = dir.filePath(QStringLiteral("archivo"));
    // Both suffixes are lowercase hexadecimal, which soloLosNombresDelCopiadorSonTemporales shows
    // is the form the cleaning accepts; they differ only in whether a lock is held.
    const QString huerfano = carpeta + '/' + TCustomCopyFile::PrefijoTemporal + "dead";
    const QString vivo = carpeta + '/' + TCustomCopyFile::PrefijoTemporal + "cafe";
    escribir(huerfano, "a medias");
    escribir(vivo, "copiando");
    // Look-alike names that do not carry the prefix exactly must never be touched.
    for (const char* ajeno : {".oculto", "factura_1.pdf.tmp", "legajario-tmp-x"})
        escribir(carpeta + '/' + QLatin1String(ajeno), "ajeno");
    const int fd = ::open(QFile::encodeName(vivo).constData(), O_RDONLY);
    QVERIFY(fd >= 0);
    // An exclusive flock on the second temporary stands for a copy still running; it is released
    // only after the copy below.
    QCOMPARE(::flock(fd, LOCK_EX), 0);
    escribir(dir.filePath(QStringLiteral("origen")), "nuevo");
    TCopyFile c;
    comoCopiador(c);
    c.CopyFrom = dir.filePath(QStringLiteral("origen"));
    c.CopyTo = carpeta + QStringLiteral("/copia");
    // Copying into the folder triggers the cleaning of its temporaries.
    c.CopyNow();
    ::close(fd);
    // Sorted listing: the orphan is gone, while the locked temporary, the foreign files and the
    // new copy remain.
    QCOMPARE(todos(carpeta),
             (QStringList{QStringLiteral(".legajario-tmp-cafe"), QStringLiteral(".oculto"),
                          QStringLiteral("copia"), QStringLiteral("factura_1.pdf.tmp"),
                          QStringLiteral("legajario-tmp-x")}));
    // The locked temporary's content is also untouched, not merely its name.
    QCOMPARE(leer(vivo), QByteArray("copiando"));
}

void TestCopyFile::copiaMatadaDejaSoloSuTemporal_data()
{
    QTest::addColumn<QString>("modo");
    QTest::addColumn<QString>("previo"); // the file at the destination's name
    // In "reemplazar" the helper copies over an existing "grande"; in "libre" it looks for a free
    // name, with "grande_1" already taken.
    QTest::newRow("replacing a file") << "reemplazar"
                                      << "grande";
    QTest::newRow("under a free name") << "libre"
                                       << "grande_1";
}

// A copy killed mid-way leaves neither a partial file at its name nor a
// changed one; its temporary goes with the next copy into that folder.
void TestCopyFile::copiaMatadaDejaSoloSuTemporal()
{
    QFETCH(QString, modo);
    QFETCH(QString, previo);
    QTemporaryDir dir;
    const QString carpeta = dir.filePath(QStringLiteral("archivo"));
    const QString origen = dir.filePath(QStringLiteral("grande.bin"));
    const QString marca = dir.filePath(QStringLiteral("copiando"));
    escribir(origen, contenido(100000));
    escribir(carpeta + '/' + previo, "lo que había");

    // The helper is killed once it reaches the "copiando" mark, mid-way through the copy.
    matarAyudanteEnSuMarca(modo, origen, carpeta + QStringLiteral("/grande"), marca);

    const QStringList quedan = temporales(carpeta);
    QCOMPARE(quedan.size(), 1);
    // 8192 bytes, one block: the data written so far lives only in the temporary.
    QCOMPARE(QFileInfo(carpeta + '/' + quedan[0]).size(), qint64(8192));
    // The temporary's name starts with a dot, so it sorts before previo. No partial file exists
    // under any final name.
    QCOMPARE(todos(carpeta), QStringList{quedan[0]} << previo);
    QCOMPARE(leer(carpeta + '/' + previo), QByteArray("lo que había"));

    TCopyFile c;
    comoCopiador(c);
    c.CopyFrom = origen;
    c.CopyTo = carpeta + QStringLiteral("/otro");
    // This copy's cleaning removes the killed copy's temporary, since its holder is gone.
    c.CopyNow();
    QCOMPARE(todos(carpeta), (QStringList{previo, QStringLiteral("otro")}));
}

// A copy whose record is still to be written keeps its locked temporary as a
// second name of its file, and only that, until the caller drops it.
void TestCopyFile::copiaPendienteGuardaSuTemporal()
{
    QTemporaryDir dir;
    const QString carpeta = dir.filePath(QStringLiteral("archivo"));
    escribir(dir.filePath(QStringLiteral("origen")), "factura");
    QDir().mkpath(carpeta);
    TCopyFile c;
    comoCopiador(c);
    // No window is needed; the point is what stays on disk.
    c.Progress = false;
    // Keeps the temporary after the copy, so the caller can hold it until its record is written.
    c.ConservarTemporal = true;
    c.CopyFrom = dir.filePath(QStringLiteral("origen"));
    QCOMPARE(c.CopyNowToFreeName([&](int n) { return carpeta + "/factura_" + QString::number(n); }),
             1);
    // The caller takes ownership of the kept temporary; destroying this object drops it.
    std::unique_ptr<TEnlaceTemporal> enlace = c.TomarEnlaceTemporal();
    QVERIFY(enlace);
    QCOMPARE(temporales(carpeta).size(), 1);
    QCOMPARE(QFileInfo(enlace->Ruta()).fileName(), temporales(carpeta).at(0));
    // The temporary holds the same data as factura_1, which makes it a second name for the copy.
    QCOMPARE(leer(enlace->Ruta()), QByteArray("factura"));
    // Alive, it is left alone by the cleaning of another copy.
    TCustomCopyFile::LimpiarTemporales(carpeta, [](const QString&) { return false; });
    QCOMPARE(todos(carpeta).size(), 2);
    // Dropping the link removes the temporary and leaves the final name.
    enlace.reset();
    QCOMPARE(todos(carpeta), QStringList{QStringLiteral("factura_1")});
    QCOMPARE(leer(carpeta + QStringLiteral("/factura_1")), QByteArray("factura"));
}

void TestCopyFile::copiaMatadaAntesDeRegistrarse_data()
{
    // 0 nobody records it, 1 a record names it, 2 cannot tell, 3 a record
    // names the temporary itself
    QTest::addColumn<int>("registro");
    QTest::addColumn<bool>("quedaCopia");
    // 0 no turn to decide in, 1 the turn given, 2 the turn refused (its
    // record may still be committed)
    QTest::addColumn<int>("turno");
    QTest::newRow("no record names it") << 0 << false << 0;
    QTest::newRow("committed before the kill") << 1 << true << 0;
    // NombreRegistrado is left unset in this case, so the copier cannot ask, and the copy is
    // expected to be kept.
    QTest::newRow("no way to ask") << 2 << true << 0;
    QTest::newRow("a record names the temporary") << 3 << true << 0;
    QTest::newRow("no record names it, decided in its turn") << 0 << false << 1;
    QTest::newRow("committed before the kill, decided in its turn") << 1 << true << 1;
    // The turn is refused, so nothing is decided: both the final name and the temporary stay.
    QTest::newRow("no record names it, the turn refused") << 0 << true << 2;
}

// Killed after its copy took the final name and before the temporary twin was
// dropped: the next copy into the folder removes the twin, and the final name
// too unless a record names it. With a turn, that is decided only inside it;
// refused, both names stay.
void TestCopyFile::copiaMatadaAntesDeRegistrarse()
{
    QFETCH(int, registro);
    QFETCH(bool, quedaCopia);
    QFETCH(int, turno);
    QTemporaryDir dir;
    const QString carpeta = dir.filePath(QStringLiteral("archivo"));
    const QString origen = dir.filePath(QStringLiteral("factura.pdf"));
    dejarCopiaMatada(dir);
    const QString copia = carpeta + QStringLiteral("/factura_1");
    // value(0) gives an empty name if no temporary is found, and the listing checks below then
    // fail.
    const QString temporal = carpeta + QLatin1Char('/') + temporales(carpeta).value(0);

    QStringList preguntadas;
    bool enTurno = false;
    QStringList fueraDeTurno;
    TCopyFile c;
    comoCopiador(c);
    // For code 2 no callback is set, which stands for "cannot tell".
    if (registro != 2)
        c.NombreRegistrado = [&](const QString& ruta) {
            preguntadas << ruta;
            // Records any question asked outside the turn, which must stay empty.
            if (turno != 0 && !enTurno)
                fueraDeTurno << ruta;
            // Code 1 answers yes only for the final name, code 3 only for the temporary, and code
            // 0 never.
            return registro == 1 ? ruta == copia : registro == 3 && ruta == temporal;
        };
    if (turno != 0)
        c.TurnoRegistro = [&](const std::function<void()>& decidir) {
            if (turno == 2)
                return false;
            enTurno = true;
            decidir();
            enTurno = false;
            return true;
        };
    c.CopyFrom = origen;
    c.CopyTo = carpeta + QStringLiteral("/otra");
    c.CopyNow();
    QCOMPARE(fueraDeTurno, QStringList());
    // Once the temporary itself is named by a record, the final name is not asked about. Otherwise
    // the temporary is asked about before the final name.
    if (registro == 3)
        QCOMPARE(preguntadas, QStringList{temporal});
    else if (turno == 2)
        QCOMPARE(preguntadas, QStringList());
    else if (registro != 2)
        QCOMPARE(preguntadas, (QStringList{temporal, copia}));
    // Expected sorted listing: the dot-prefixed temporary first, then factura_1, then otra.
    QStringList esperados{QStringLiteral("otra")};
    if (quedaCopia)
        esperados.prepend(QStringLiteral("factura_1"));
    if (registro == 3 || turno == 2)
        esperados.prepend(QFileInfo(temporal).fileName());
    QCOMPARE(todos(carpeta), esperados);
    if (quedaCopia)
        QCOMPARE(leer(copia), contenido(20000));
}

void TestCopyFile::copiaMatadaDeOtraMarca_data()
{
    QTest::addColumn<QString>("marcaMatada");   // of the killed copy's temporary
    QTest::addColumn<QString>("marcaLimpieza"); // of the cleaning
    QTest::addColumn<bool>("porElCopiador");    // the copier's own cleaning, else the static one
    QTest::addColumn<bool>("limpiado");
    // Each of the four mark cases runs twice, once through a copy's own cleaning and once through
    // the static call.
    for (const bool copiador : {true, false}) {
        const char* quien = copiador ? "the copier's cleaning" : "a cleaning before the copy";
        QTest::addRow("its own mark, %s", quien) << "a1b2c3"
                                                 << "a1b2c3" << copiador << true;
        QTest::addRow("another mark, %s", quien) << "0f0f0f"
                                                 << "a1b2c3" << copiador << false;
        // A temporary with no mark is decided on by any cleaning.
        QTest::addRow("no mark, %s", quien) << ""
                                            << "a1b2c3" << copiador << true;
        // A marked temporary survives a cleaning that has no mark of its own.
        QTest::addRow("a mark, cleaned without one, %s", quien) << "0f0f0f"
                                                                << "" << copiador << false;
    }
}

// Killed with its final name and its temporary twin in place, by a maker
// (a module database) whose records this cleaning cannot ask: both names
// stay, whatever the cleaning's records say. A temporary with no mark, or
// with the cleaning's, is decided on as before.
void TestCopyFile::copiaMatadaDeOtraMarca()
{
    QFETCH(QString, marcaMatada);
    QFETCH(QString, marcaLimpieza);
    QFETCH(bool, porElCopiador);
    QFETCH(bool, limpiado);
    QTemporaryDir dir;
    const QString carpeta = dir.filePath(QStringLiteral("archivo"));
    const QString origen = dir.filePath(QStringLiteral("factura.pdf"));
    // A non-empty mark is placed after the prefix and followed by a dash; an empty mark adds
    // nothing.
    dejarCopiaMatada(dir, marcaMatada);
    const QStringList dejados = todos(carpeta);
    const QString temporal = temporales(carpeta).value(0);
    QVERIFY2(temporal.startsWith(TCustomCopyFile::PrefijoTemporal +
                                 (marcaMatada.isEmpty() ? QString() : marcaMatada + '-')),
             qPrintable(temporal));
    // Nobody records anything, so a temporary that is decided on takes its final name factura_1
    // with it.
    auto nadieLoRegistra = [](const QString&) { return false; };
    QStringList quedan;
    if (porElCopiador) {
        TCopyFile c;
        comoCopiador(c);
        c.Progress = false;
        c.NombreRegistrado = nadieLoRegistra;
        c.MarcaTemporal = marcaLimpieza;
        c.CopyFrom = origen;
        c.CopyTo = carpeta + QStringLiteral("/otra");
        c.CopyNow();
        quedan << QStringLiteral("otra");
    } else {
        // The mark is passed as the fifth argument; the two empty arguments before it are left at
        // their empty values.
        TCustomCopyFile::LimpiarTemporales(carpeta, nadieLoRegistra, {}, {}, marcaLimpieza);
    }
    // Not cleaned means both names the killed copy left stay; cleaned means neither does, not even
    // factura_1.
    if (!limpiado)
        quedan << dejados;
    quedan.sort();
    QCOMPARE(todos(carpeta), quedan);
    if (!limpiado)
        QCOMPARE(leer(carpeta + QStringLiteral("/factura_1")), contenido(20000));
}

void TestCopyFile::elFicheroQueSeArchivaNoSeBorra_data()
{
    QTest::addColumn<bool>("esTemporal");     // the source has a temporary's name itself
    QTest::addColumn<bool>("limpiezaPrevia"); // the data module's cleaning before the copy
    QTest::newRow("beside a dead twin") << false << false;
    QTest::newRow("beside a dead twin, cleaned first") << false << true;
    QTest::newRow("a dead temporary itself") << true << false;
    QTest::newRow("a dead temporary itself, cleaned first") << true << true;
}

// A caller files a file that stands unrecorded in the target folder, where a
// killed filing left a temporary of the same data: whatever the cleaning
// removes, it is never the file being filed, which is then filed whole.
void TestCopyFile::elFicheroQueSeArchivaNoSeBorra()
{
    QFETCH(bool, esTemporal);
    QFETCH(bool, limpiezaPrevia);
    QTemporaryDir dir;
    const QString carpeta = dir.filePath(QStringLiteral("archivo"));
    // A dead temporary with an unmarked lowercase-hexadecimal suffix, the form the cleaning
    // removes.
    const QString muerto = carpeta + QLatin1Char('/') + TCustomCopyFile::PrefijoTemporal + "ab12";
    // The file being filed is either that temporary itself or an ordinary file beside it.
    const QString origen = esTemporal ? muerto : carpeta + QStringLiteral("/factura.pdf");
    escribir(origen, contenido(20000));
    if (!esTemporal)
        QCOMPARE(
            ::link(QFile::encodeName(origen).constData(), QFile::encodeName(muerto).constData()),
            0);
    auto nadieLoRegistra = [](const QString&) { return false; };
    if (limpiezaPrevia)
        TCustomCopyFile::LimpiarTemporales(carpeta, nadieLoRegistra, {}, origen);
    // The file being filed is still whole after the cleaning.
    QCOMPARE(leer(origen), contenido(20000));

    TCopyFile c;
    comoCopiador(c);
    c.Progress = false;
    c.NombreRegistrado = nadieLoRegistra;
    c.CopyFrom = origen;
    // factura_1.pdf is free, so the first candidate is taken.
    QCOMPARE(c.CopyNowToFreeName(
                 [&](int n) { return carpeta + QStringLiteral("/factura_%1.pdf").arg(n); }),
             1);
    QCOMPARE(leer(origen), contenido(20000));
    QCOMPARE(leer(carpeta + QStringLiteral("/factura_1.pdf")), contenido(20000));
}

void TestCopyFile::soloLosNombresDelCopiadorSonTemporales_data()
{
    // Each suffix follows the prefix; the rows expect one to sixteen lowercase hexadecimal digits,
    // optionally preceded by the cleaning's own mark and a dash.
    QTest::addColumn<QString>("sufijo"); // after the prefix
    QTest::addColumn<bool>("registrado");
    QTest::addColumn<bool>("limpiado");
    QTest::newRow("the copier's own") << "0123456789abcdef" << false << true;
    QTest::newRow("one digit") << "7" << false << true;
    QTest::newRow("the copier's own, but a record names it") << "7e57" << true << false;
    QTest::newRow("a filed document") << "abc.pdf" << false << false;
    QTest::newRow("a filed document's copy") << "abc_1.pdf" << false << false;
    QTest::newRow("not hexadecimal") << "muerto" << false << false;
    // Seventeen digits is one over the limit, so the name is not the copier's.
    QTest::newRow("seventeen digits") << "0123456789abcdef0" << false << false;
    QTest::newRow("upper case") << "ABC" << false << false;
    QTest::newRow("the prefix alone") << "" << false << false;
    // a1b2c3 is the MarcaTemporal set below, so the name counts as the copier's own.
    QTest::newRow("the cleaning's own mark") << "a1b2c3-7" << false << true;
    QTest::newRow("another maker's mark") << "0f0f0f-7" << false << false;
    QTest::newRow("a mark without digits") << "a1b2c3-" << false << false;
    QTest::newRow("a dash without a mark") << "-7" << false << false;
    QTest::newRow("a mark with a dash in it") << "a1-b2c3-7" << false << false;
}

// The cleaning takes only the names the copier gives its temporaries, and
// never one that a record names: a document whose name begins like a
// temporary stays, however dead it looks.
void TestCopyFile::soloLosNombresDelCopiadorSonTemporales()
{
    QFETCH(QString, sufijo);
    QFETCH(bool, registrado);
    QFETCH(bool, limpiado);
    QTemporaryDir dir;
    const QString carpeta = dir.filePath(QStringLiteral("archivo"));
    const QString nombre = TCustomCopyFile::PrefijoTemporal + sufijo;
    escribir(carpeta + QLatin1Char('/') + nombre, "un documento");
    escribir(dir.filePath(QStringLiteral("origen")), "nuevo");
    TCopyFile c;
    comoCopiador(c);
    // Answers yes only for this one name, and only in the row marked registrado.
    c.NombreRegistrado = [&](const QString& ruta) {
        return registrado && QFileInfo(ruta).fileName() == nombre;
    };
    c.MarcaTemporal = QStringLiteral("a1b2c3");
    c.CopyFrom = dir.filePath(QStringLiteral("origen"));
    c.CopyTo = carpeta + QStringLiteral("/otro");
    // Copying into the folder triggers the cleaning that the rows are checked against.
    c.CopyNow();
    // The kept name begins with a dot, so it sorts before "otro".
    QStringList quedan{QStringLiteral("otro")};
    if (!limpiado)
        quedan.prepend(nombre);
    QCOMPARE(todos(carpeta), quedan);
    if (!limpiado)
        QCOMPARE(leer(carpeta + QLatin1Char('/') + nombre), QByteArray("un documento"));
}

void TestCopyFile::origenQueCambiaDuranteLaCopia_data()
{
    QTest::addColumn<QString>("cambio");
    QTest::addColumn<bool>("libre"); // to the first free name, else replacing a file
    // Four kinds of change times two destination modes make eight rows.
    for (const bool libre : {false, true}) {
        const char* como = libre ? ", free name" : ", replacing";
        for (const char* cambio :
             {"grows", "grows after the last block", "rewritten, same size", "shrinks"})
            QTest::addRow("%s%s", cambio, como) << QString::fromLatin1(cambio) << libre;
    }
}

// A source written to while it is copied (a file still being written by the
// program that makes it) is refused: the copy fails with its reason and
// leaves nothing, and what was at the destination stays.
void TestCopyFile::origenQueCambiaDuranteLaCopia()
{
    QFETCH(QString, cambio);
    QFETCH(bool, libre);
    QTemporaryDir dir;
    const QString origen = dir.filePath(QStringLiteral("origen.pdf"));
    const QString carpeta = dir.filePath(QStringLiteral("archivo"));
    escribir(origen, contenido(20000));
    if (!libre)
        escribir(carpeta + QStringLiteral("/destino.pdf"), "lo que había");
    QDir().mkpath(carpeta);
    auto cambiar = [&] {
        QFile f(origen);
        // Both "grows" rows append 5000 bytes to the 20000.
        if (cambio.startsWith(QLatin1String("grows"))) {
            QVERIFY(f.open(QIODevice::Append));
            QCOMPARE(f.write(contenido(5000)), qint64(5000));
        } else if (cambio == QLatin1String("shrinks")) {
            // Truncates the source to 10000 bytes, half its size.
            QVERIFY(f.resize(10000));
        } else {
            const QDateTime antes = QFileInfo(origen).lastModified();
            QVERIFY(f.open(QIODevice::ReadWrite));
            // Same size, different bytes: only the content and the timestamp differ.
            QCOMPARE(f.write(QByteArray(20000, 'z')), qint64(20000));
            // Set apart, so that a write in the same clock tick shows too.
            QVERIFY(f.setFileTime(antes.addSecs(10), QFileDevice::FileModificationTime));
        }
    };
    // In this row the change comes at the report of 100, after the last block has been read. A
    // size check made before the end of the read would miss it.
    const bool alFinal = cambio == QLatin1String("grows after the last block");
    TCopyFile c;
    comoCopiador(c);
    c.Progress = false;
    bool cambiado = false;
    c.OnOperationProgress = [&](TCustomCopyFile&, int valor, bool&) {
        // The source changes exactly once: at the first report, or at the report of 100 for
        // alFinal.
        if (!cambiado && (!alFinal || valor == 100)) {
            cambiado = true;
            cambiar();
        }
    };
    c.CopyFrom = origen;
    QString error;
    // Both paths are expected to throw ECopiaFichero; its message is kept for the check below.
    try {
        if (libre) {
            c.CopyNowToFreeName(
                [&](int n) { return carpeta + QStringLiteral("/origen_%1.pdf").arg(n); });
        } else {
            c.CopyTo = carpeta + QStringLiteral("/destino.pdf");
            c.CopyNow();
        }
    } catch (const ECopiaFichero& e) {
        error = e.Mensaje();
    }
    QVERIFY(cambiado);
    QVERIFY2(error.contains(QStringLiteral("el fichero ha cambiado durante la copia")),
             qPrintable(error));
    // The operation is closed even though the copy failed.
    QVERIFY(!c.EnOperacion());
    if (libre) {
        // With a free name the folder ends empty: no origen_1.pdf and no temporary.
        QCOMPARE(todos(carpeta), QStringList());
    } else {
        QCOMPARE(todos(carpeta), QStringList{QStringLiteral("destino.pdf")});
        QCOMPARE(leer(carpeta + QStringLiteral("/destino.pdf")), QByteArray("lo que había"));
    }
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
    // A move leaves nothing at the source.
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
        // Reached only if no exception was thrown.
        QFAIL("a missing source must be an error");
    } catch (const EOrigenNoExiste& e) {
        // The exception carries the OnNotExists text as its message.
        QCOMPARE(e.Mensaje(), QStringLiteral("No existe el fichero"));
    }
    c.OnNotExists.clear();
    // With OnNotExists cleared, a missing source raises nothing and creates nothing.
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
    // "./a" names the same file by another path; the copy must be refused before it can truncate
    // its own source.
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
    // The destination is an existing folder, so writing there fails.
    c.CopyTo = dir.filePath(QStringLiteral("es-una-carpeta"));
    QVERIFY_THROWS_EXCEPTION(ECopiaFichero, c.CopyNow());
    // The folder is still a folder, and the failure has ended the operation and closed its window.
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

    // The current limit is saved so it can be restored once the copy is done.
    rlimit antes{};
    QCOMPARE(getrlimit(RLIMIT_FSIZE, &antes), 0);
    // With SIGXFSZ ignored, a write past the limit fails with an error instead of killing the test
    // process.
    const auto senal = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limite = antes;
    // 20000 bytes lets about two and a half of the source's eight 8192-byte blocks through. The
    // limit applies to this whole process.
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
    // Restored before any check, because a failing QCOMPARE returns at once and would leave the
    // limit in place for later tests.
    setrlimit(RLIMIT_FSIZE, &antes);
    std::signal(SIGXFSZ, senal);

    QVERIFY(fallo);
    QCOMPARE(leer(destino), QByteArray("lo que había"));
    // Only the original file: the failed copy left no temporary.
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
    // The start and finish callbacks count operations; nesting must fire each only once.
    c.OnStartOperation = [&](TCustomCopyFile&) { ++inicios; };
    c.OnFinishOperation = [&](TCustomCopyFile&) { ++finales; };
    c.OnEachFile = [&](TCustomCopyFile& copiador, const QString&) {
        // Records the window each file sees, to show both copies share one window.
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
    // The inner EndOperation keeps the window, because the outer operation is still open.
    QVERIFY(c.VentanaProgreso());
    c.EndOperation();
    QCOMPARE(inicios, 1);
    QCOMPARE(finales, 1);
    QCOMPARE(ventanas.size(), 2);
    QVERIFY(ventanas.at(0) && ventanas.at(0) == ventanas.at(1));
    // The outermost EndOperation closes the window.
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
    // 20000 bytes is three blocks, so there are three reports, each with an empty label.
    QCOMPARE(etiquetas, QStringList(3, QString()));

    // Without a window, progress is still reported for every block.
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
    // Counts the bytes under the tree, 1000 + 3000, as the total for directory progress.
    c.CalcTotalSize(arbol);
    QCOMPARE(c.SizeOfTree(arbol), qint64(4000));
    // A second call must leave the total at 4000 rather than adding to it; otherwise the first
    // copy would read 1000/8000, about 12 instead of 25.
    c.CalcTotalSize(arbol);
    c.BeginOperation();
    c.CopyFrom = arbol + QStringLiteral("/uno.txt");
    c.CopyTo = dir.filePath(QStringLiteral("uno.txt"));
    c.CopyNow();
    // 1000 of 4000 bytes is 25%.
    QCOMPARE(c.Processed(), 25);
    c.CopyFrom = arbol + QStringLiteral("/sub/dos.txt");
    c.CopyTo = dir.filePath(QStringLiteral("dos.txt"));
    c.CopyNow();
    // 1000 + 3000 of 4000 bytes is 100%.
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
        // 31.5 seconds, odd and with a fraction, to exercise the rounding.
        QVERIFY(f.setFileTime(QDateTime(QDate(2024, 3, 5), QTime(10, 20, 31, 500)),
                              QFileDevice::FileModificationTime));
    }
    TCopyFile c;
    comoCopiador(c);
    c.TransferTimeDate = true;
    c.CopyFrom = origen;
    c.CopyTo = dir.filePath(QStringLiteral("b"));
    c.CopyNow();
    // The copy is expected to carry 10:20:30, the time rounded down to an even second.
    QCOMPARE(QFileInfo(c.CopyTo).lastModified(), QDateTime(QDate(2024, 3, 5), QTime(10, 20, 30)));
}

// A scripted clock: each block takes one millisecond, so 1,280 blocks take
// 1.28 s and the bar is repainted at most 30 times a second of them, its last
// value included.
void TestCopyFile::ventanaPintadaComoMucho30VecesPorSegundo()
{
    QTemporaryDir dir;
    const qint64 bloques = 1280;
    const QByteArray datos = contenido(bloques * 8192);
    escribir(dir.filePath(QStringLiteral("a")), datos);
    TCopyFile c;
    comoCopiador(c);
    qint64 ms = 0;
    // The copier reads this clock instead of real time, so the test controls how much time passes
    // per block.
    c.Reloj = [&] { return ms; };
    ContadorPintadas contador;
    QList<int> progreso;
    int ultimoPintado = -1;
    c.OnOperationProgress = [&](TCustomCopyFile& copiador, int valor, bool&) {
        // Each report advances the clock by one millisecond.
        ++ms;
        progreso << valor;
        QProgressBar* barra = copiador.VentanaProgreso()->ProgressBar1;
        // The filter is installed at the first report, because the window only exists once the
        // copy has started.
        if (progreso.size() == 1)
            barra->installEventFilter(&contador);
        ultimoPintado = barra->value();
    };
    c.CopyFrom = dir.filePath(QStringLiteral("a"));
    c.CopyTo = dir.filePath(QStringLiteral("b"));
    c.CopyNow();
    QCOMPARE(leer(c.CopyTo), datos);
    // Every block still reports its progress; the window shows the end.
    QCOMPARE(progreso.size(), int(bloques));
    // The bar's last value must be 100, so the final repaint is not skipped.
    QCOMPARE(ultimoPintado, 100);
    // A repaint may paint the bar twice: its new value, then the repaint.
    QVERIFY2(contador.pintadas >= 30 && contador.pintadas <= 2 * (30 * 1.28 + 2),
             qPrintable(QString::number(contador.pintadas)));
}

// Closing the progress window stops the copy at its next repaint, however
// seldom the repaints come.
void TestCopyFile::cerrarLaVentanaCancela()
{
    QTemporaryDir dir;
    // 1000 blocks, so at one millisecond per block the copy lasts one second of scripted time.
    escribir(dir.filePath(QStringLiteral("a")), contenido(1000 * 8192));
    const QString destino = dir.filePath(QStringLiteral("b"));
    escribir(destino, "lo que había");
    TCopyFile c;
    comoCopiador(c);
    qint64 ms = 0;
    c.Reloj = [&] { return ms; };
    int bloques = 0;
    c.OnOperationProgress = [&](TCustomCopyFile& copiador, int, bool&) {
        ++ms;
        // The close is posted at the second block. It is handled only when the window next
        // processes events, at a repaint.
        if (++bloques == 2)
            QCoreApplication::postEvent(copiador.VentanaProgreso(), new QCloseEvent);
    };
    c.CopyFrom = dir.filePath(QStringLiteral("a"));
    c.CopyTo = destino;
    c.CopyNow();
    QVERIFY(c.Cancelado());
    // At 30 repaints a second, one comes every 33 milliseconds or so, meaning about 33 blocks; 40
    // leaves some margin.
    QVERIFY2(bloques <= 40, qPrintable(QString::number(bloques)));
    QCOMPARE(leer(destino), QByteArray("lo que había"));
    // Only the source and the untouched old destination remain: no temporary.
    QCOMPARE(todos(dir.path()), (QStringList{QStringLiteral("a"), QStringLiteral("b")}));
}

// The progress window is a widget, so the test's main must create a QApplication.
QTEST_MAIN(TestCopyFile)
#include "tst_copyfile.moc"
