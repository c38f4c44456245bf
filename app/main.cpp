#include "data/ModuloDatos.h"
#include "mainwindow/Principal.h"
#include "startup/AplicacionLegajario.h"
#include "startup/ModuloSesion.h"
#include "startup/ValoresSesion.h"

#include <ModuloDatosInformes.h>
#include <QApplication>
#include <cstdio>
#include <cstring>
#include <memory>

namespace {

// The passwords of arguments 6 and 15 must not stay readable in the process
// list: overwrite them in the process's own argument memory once read.
void BorrarClaves(int argc, char** argv)
{
    for (int n : {6, 15}) {
        if (n < argc)
            std::memset(argv[n], '*', std::strlen(argv[n]));
    }
}

} // namespace

int main(int argc, char** argv)
{
    TAplicacionLegajario aplicacion(argc, argv);
    QStringList argumentos = QCoreApplication::arguments();
    argumentos.removeFirst();
    BorrarClaves(argc, argv);

    auto sesion = std::make_unique<TDatosSesion>();
    auto datos = std::make_unique<TDatos>(*sesion);
    auto informes = std::make_unique<TDatosInformes>();
    auto principal = std::make_unique<TFormPrincipalLegajario>(argumentos);

    int resultado = 0;
    if (principal->SinParametros()) {
        resultado = 1;
    } else if (principal->FalloArranque() && Sesion().ModoAutomatico) {
        // Unattended: nobody would see a window; say why and end.
        std::fprintf(stderr, "legajario: %s\n",
                     principal->ErrorArranque().toLocal8Bit().constData());
        resultado = 1;
    } else {
        principal->show();
        resultado = TAplicacionLegajario::exec();
    }
    principal.reset();
    informes.reset();
    datos.reset();
    sesion.reset();
    return resultado;
}
