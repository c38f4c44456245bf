#pragma once

// What the entry-sheet suites share: each test starts with clerk "ana" of
// company 1 filing for the commercial program, a module database with no
// documents, types or history, an archive with the folder line
// VENTAS/FACTURAS/2024 and the real sheet installed on the data module.

#include <ArchivoPrueba.h>
#include <PresentadorPrueba.h>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <documents/EntradaDocumentos.h>
#include <memory>

namespace prueba {

struct FichaEnArchivo
{
    std::unique_ptr<ModuloArchivo> modulo;
    std::unique_ptr<QTemporaryDir> archivo;
    std::unique_ptr<TFichaEntradaVentana> ficha;

    db::Database& base() { return modulo->sesion.BaseDatos; }
    TDatos& datos() { return modulo->datos; }
    QString carpetaLinea() const
    {
        return archivo->filePath(QStringLiteral("archivo/VENTAS/FACTURAS/2024/"));
    }

    // In init(), after the suite has made its presenter.
    void preparar(const EntornoArchivo& entorno)
    {
        ReiniciarSesion();
        Sesion().NombreUsuario = QStringLiteral("ana");
        Sesion().ProgramaOrigen = QStringLiteral("O");
        Sesion().IdEmpresaAdministrador = 1;
        Sesion().IdEmpresaPrograma = 1;
        ficha.reset();
        modulo.reset();
        modulo = std::make_unique<ModuloArchivo>(entorno.modulo, entorno.comercial,
                                                 entorno.administracion);
        for (const char* tabla : {"DOCUMENTOSASOCIADOS", "DOCUMENTOS", "LINEASTIPODOCUMENTOS",
                                  "TIPOSDOCUMENTOS", "HISTORICODOCUMENTOS"})
            Ejecutar(base(), QStringLiteral("DELETE FROM ") + QLatin1String(tabla));
        archivo = std::make_unique<QTemporaryDir>();
        QVERIFY(archivo->isValid());
        CrearLinea(datos(), base(), archivo->filePath(QStringLiteral("archivo")));
        QDir().mkpath(carpetaLinea());
        datos().Copiador->Progress = false;
        ficha = std::make_unique<TFichaEntradaVentana>(datos());
    }

    // In cleanup(): the sheet and the module go, and the presenter was asked
    // nothing unscripted and used every scripted answer.
    template <typename Presentador> void terminar(std::unique_ptr<Presentador>& presentador)
    {
        ficha.reset();
        modulo.reset();
        auto fin = qScopeGuard([&presentador] { presentador.reset(); });
        if (!presentador)
            return;
        for (const auto& l : presentador->inesperadas)
            qWarning("unexpected %s: %s %s", NombreTipo(l.tipo), qPrintable(l.texto),
                     qPrintable(l.aviso.Texto));
        QVERIFY(presentador->inesperadas.isEmpty());
        QCOMPARE(presentador->Pendientes(), 0);
    }

    // The history's operation codes, oldest first.
    QStringList operaciones()
    {
        QStringList ops;
        for (const auto& f : Filas(base(), QStringLiteral("SELECT TIPOOPERACION FROM "
                                                          "HISTORICODOCUMENTOS ORDER BY "
                                                          "IDHISTORICODOCUMENTOS")))
            ops << f[0].toString();
        return ops;
    }

    // A new record on the real sheet; `conducir` runs while it is open.
    void alta(const std::function<void(TFormEntradaDocumentos&)>& conducir)
    {
        ficha->Ejecutar = conducir;
        AbrirDocumentos(datos());
        datos().tDocumentos->insert();
    }
};

} // namespace prueba
