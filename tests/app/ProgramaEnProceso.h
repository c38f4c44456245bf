#pragma once

// The program inside the test process, as main() builds it: its windows are on
// the suite's display and its modal dialogs run their own exec().

#include <ModuloDatosInformes.h>
#include <data/ModuloDatos.h>
#include <db/StatementHelpers.h>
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

// One type, VENTAS, archived under `raiz`, with the folder line 12
// FACTURAS/2024: the first-run wizard stays away. The ids the start-up's own
// additions take stay clear of these.
template <typename Modulo> void TipoVentas(Modulo& modulo, const QString& raiz)
{
    for (const char* generador : {"GENIDTIPOSDOCUMENTOS", "GENIDLINEASTIPODOCUMENTOS"})
        db::value(modulo, QStringLiteral("SELECT GEN_ID(%1, 100) FROM RDB$DATABASE")
                              .arg(QLatin1String(generador)));
    db::execute(modulo,
                QStringLiteral("INSERT INTO TIPOSDOCUMENTOS (IDTIPOSDOCUMENTOS, CODIGO, NOMBRE, "
                               "RUTACARPETACOMPARTIDA) VALUES (1, '0001', 'VENTAS', :RAIZ)"),
                {{QStringLiteral("RAIZ"), raiz}});
    db::execute(modulo, QStringLiteral("INSERT INTO LINEASTIPODOCUMENTOS (IDLINEASTIPODOCUMENTOS, "
                                       "ID_TIPOSDOCUMENTOS, CARPETACONTENEDORA, SUBCARPETA) "
                                       "VALUES (12, 1, 'FACTURAS', '2024')"));
}

// Beside TipoVentas: the folder line 13 ALBARANES, and the filing preferences
// that send the commercial program's sales invoices to FACTURAS/2024 without
// a question.
template <typename Modulo> void AlbaranesYFacturasPorDefecto(Modulo& modulo)
{
    db::execute(modulo, QStringLiteral("INSERT INTO LINEASTIPODOCUMENTOS (IDLINEASTIPODOCUMENTOS, "
                                       "ID_TIPOSDOCUMENTOS, CARPETACONTENEDORA) VALUES (13, 1, "
                                       "'ALBARANES')"));
    db::execute(modulo,
                QStringLiteral("INSERT INTO PREFERENCIAS (IDPREFERENCIAS, ID_EMPRESAADMINISTRADOR, "
                               "PROGRAMA_ORIGEN, VFA_ID_TIPOSDOCUMENTOS, VFA_NOMBRE, "
                               "VFA_CARPETACONTENEDORA, VFA_SUBCARPETA, "
                               "VFA_ID_LINEASTIPODOCUMENTOS) VALUES (1, 1, 'O', 1, 'VENTAS', "
                               "'FACTURAS', '2024', 12)"));
}

} // namespace prueba
