// A copy that never ends by itself, for the copier suite to kill mid-copy.
// Arguments: "reemplazar", "libre" or "pendiente", source, destination,
// marker, and the mark of its temporaries when they have one. It copies the source to the
// destination (or to the first free "_n" of it) and, once the first block is written, creates the
// marker and waits to be killed. "pendiente" copies to the first free "_n" keeping its temporary,
// and waits once the copy has its final name, as a filing does before its record is committed.

#include <CopyFile.h>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <cstdio>
#include <unistd.h>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList a = app.arguments().mid(1);
    if (a.size() != 4 && a.size() != 5) {
        std::fprintf(stderr, "usage: ayudante_copia reemplazar|libre|pendiente source destination "
                             "marker [mark]\n");
        return 2;
    }
    TCopyFile c;
    c.Progress = false;
    c.TransferTimeDate = false;
    c.TransferFileAttributes = false;
    c.ProgressKind = pkFile;
    c.MarcaTemporal = a.value(4);
    auto esperarMuerte = [&] {
        QFile marca(a.at(3));
        if (!marca.open(QIODevice::WriteOnly))
            std::_Exit(3);
        marca.close();
        for (;;)
            ::pause();
    };
    const bool pendiente = a.at(0) == QLatin1String("pendiente");
    if (!pendiente)
        c.OnOperationProgress = [&](TCustomCopyFile&, int, bool&) { esperarMuerte(); };
    c.ConservarTemporal = pendiente;
    c.CopyFrom = a.at(1);
    try {
        if (a.at(0) == QLatin1String("libre") || pendiente) {
            const QString destino = a.at(2);
            c.CopyNowToFreeName(
                [&](int n) { return destino + QLatin1Char('_') + QString::number(n); });
            if (pendiente) {
                const auto enlace = c.TomarEnlaceTemporal();
                esperarMuerte();
            }
        } else {
            c.CopyTo = a.at(2);
            c.CopyNow();
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
