// A copy into the archive that never ends by itself, for the suites to kill
// mid-copy. Arguments: "alta" or "version", the module, commercial and
// administration databases, the archive root, a file, a marker, and for
// "version" the document's id. "alta" files the file as a new document of line
// 10 through the test entry sheet; "version" records a view that changed the
// document's archive file (the file). Once the copy has written its first
// block, the marker is created and the helper waits to be killed.

#include <ArchivoPrueba.h>
#include <QApplication>
#include <cstdio>
#include <data/ReglasArchivo.h>
#include <unistd.h>

using namespace prueba;

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const QStringList a = app.arguments().mid(1);
    if (a.size() < 7) {
        std::fprintf(stderr, "usage: ayudante_archivo alta|version module commercial "
                             "administration root file marker [id]\n");
        return 2;
    }
    try {
        // The engine's lock folder is the suite's, inherited.
        ReiniciarSesion();
        Sesion().NombreUsuario = QStringLiteral("ayudante");
        Sesion().ProgramaOrigen = QStringLiteral("O");
        Sesion().IdEmpresaAdministrador = 1;
        ModuloArchivo m(a.at(1), a.at(2), a.at(3));
        m.datos.Copiador->Progress = false;
        const QString marca = a.at(6);
        m.datos.Copiador->OnOperationProgress = [marca](TCustomCopyFile&, int, bool&) {
            QFile f(marca);
            if (!f.open(QIODevice::WriteOnly))
                std::_Exit(3);
            f.close();
            for (;;)
                ::pause();
        };
        ContextoLinea(m.datos, a.at(4));
        if (a.at(0) == QLatin1String("alta")) {
            FichaPrueba ficha(m.datos);
            AbrirDocumentos(m.datos);
            Sesion().RutaFicheroOriginal = a.at(5);
            m.datos.tDocumentos->insert();
        } else {
            const int id = a.value(7).toInt();
            AbrirDocumentos(m.datos, id);
            m.datos.RutaFicheroActual = a.at(5);
            m.datos.FechaAntesVisor = FechaCero();
            m.datos.RegistrarHistorico(id, 0, TOperacionHistorico::FicheroVisto);
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
