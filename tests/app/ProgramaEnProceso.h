#pragma once

// The program inside the test process, as main() builds it: its windows are on
// the suite's display and its modal dialogs run their own exec().

#include <ModuloDatosInformes.h>
#include <data/ModuloDatos.h>
#include <documents/EntradaDocumentos.h>
#include <mainwindow/Principal.h>
#include <memory>
#include <startup/ModuloSesion.h>
#include <startup/ValoresSesion.h>

namespace prueba {

struct ProgramaEnProceso
{
    std::unique_ptr<TDatosSesion> sesion;
    std::unique_ptr<TDatos> datos;
    std::unique_ptr<TFichaEntradaVentana> ficha;
    std::unique_ptr<TDatosInformes> informes;
    std::unique_ptr<TFormPrincipalLegajario> principal;

    explicit ProgramaEnProceso(const QStringList& argumentos)
    {
        ReiniciarSesion();
        sesion = std::make_unique<TDatosSesion>();
        datos = std::make_unique<TDatos>(*sesion);
        ficha = std::make_unique<TFichaEntradaVentana>(*datos);
        informes = std::make_unique<TDatosInformes>();
        principal = std::make_unique<TFormPrincipalLegajario>(argumentos);
    }
    ~ProgramaEnProceso()
    {
        principal.reset();
        informes.reset();
        ficha.reset();
        datos.reset();
        sesion.reset();
        ReiniciarSesion();
    }
};

} // namespace prueba
