#pragma once

// The filing suites' harness: the module and caller databases of a run, the
// two data modules on them, a folder line, and an entry sheet that confirms or
// cancels as the real one would (history "DN", archive copy, post).

#include "BaseDatosPrueba.h"

#include <QDir>
#include <QFile>
#include <QVariantList>
#include <algorithm>
#include <data/FichaEntrada.h>
#include <data/ModuloDatos.h>
#include <db/SqlScanner.h>
#include <db/StatementHelpers.h>
#include <db/Transaction.h>
#include <functional>
#include <memory>
#include <startup/ModuloSesion.h>
#include <startup/ValoresSesion.h>

namespace prueba {

inline QString Fixture(const char* nombre)
{
    return QStringLiteral(LEGAJARIO_SOURCE_DIR "/tests/fixtures/") + QLatin1String(nombre);
}

// The databases, made once per suite.
struct EntornoArchivo
{
    Carpeta carpeta;
    QString modulo = carpeta.ruta(QStringLiteral("modulo.fdb"));
    QString comercial = carpeta.ruta(QStringLiteral("comercial.fdb"));
    QString contabilidad = carpeta.ruta(QStringLiteral("contabilidad.fdb"));
    QString administracion = carpeta.ruta(QStringLiteral("administracion.fdb"));

    EntornoArchivo()
    {
        qputenv("LEGAJARIO_HOME", QFile::encodeName(carpeta.raiz()));
        CrearBaseModulo(modulo);
        const std::pair<QString, const char*> llamantes[] = {
            {comercial, "comercial.sql"},
            {contabilidad, "contabilidad.sql"},
            {administracion, "administracion.sql"}};
        for (const auto& [ruta, guion] : llamantes)
            CrearDesdeGuion(Fixture(guion), ruta);
    }
};

inline void ConectarBase(db::Database& base, const QString& ruta)
{
    base.close();
    base.setDatabaseName(Conexion(ruta));
    base.setUserName(Usuario());
    base.setPassword(Clave());
    base.open();
}

// The program's two data modules; the caller's database by program.
struct ModuloArchivo
{
    TDatosSesion sesion;
    TDatos datos{sesion};

    ModuloArchivo(const QString& modulo, const QString& llamante, const QString& administracion)
    {
        ConectarBase(sesion.BaseDatos, modulo);
        ConectarBase(sesion.BaseDatos_OR3, llamante);
        ConectarBase(sesion.IBDBAdministrador, administracion);
    }
};

// The suite's databases with the module database upgraded once, as the
// program's start-up does.
inline std::unique_ptr<EntornoArchivo> EntornoActualizado()
{
    auto entorno = std::make_unique<EntornoArchivo>();
    ModuloArchivo primero(entorno->modulo, entorno->comercial, entorno->administracion);
    primero.sesion.ActualizarBaseDatos();
    return entorno;
}

// The values in the order the statement's parameter names first appear.
inline QVariantMap ParametrosEnOrden(const QString& sql, const QVariantList& valores)
{
    QVariantMap parametros;
    const QStringList nombres = db::sqlParameterNames(sql);
    for (qsizetype i = 0; i < nombres.size(); ++i)
        parametros.insert(nombres[i], valores.value(i));
    return parametros;
}

inline void Ejecutar(db::Database& base, const QString& sql, const QVariantList& valores = {})
{
    db::execute(base, sql, ParametrosEnOrden(sql, valores));
    base.transaction().commitRetaining();
}

inline QVariant Valor(db::Database& base, const QString& sql, const QVariantList& valores = {})
{
    return db::value(base, sql, ParametrosEnOrden(sql, valores));
}

inline QList<QVariantList> Filas(db::Database& base, const QString& sql,
                                 const QVariantList& valores = {})
{
    return db::rows(base, sql, ParametrosEnOrden(sql, valores));
}

// The IDDOCUMENTOS of every row of a document list, in ascending order.
inline QList<int> IdsDocumentos(db::DataSet& lista)
{
    QList<int> ids;
    if (!lista.isActive())
        return ids;
    for (lista.first(); !lista.eof(); lista.next())
        ids << lista.fieldByName(QStringLiteral("IDDOCUMENTOS")).asInteger();
    std::sort(ids.begin(), ids.end());
    return ids;
}

inline void EscribirFichero(const QString& ruta, const QByteArray& contenido)
{
    QDir().mkpath(QFileInfo(ruta).absolutePath());
    QFile f(ruta);
    if (!f.open(QIODevice::WriteOnly) || f.write(contenido) != contenido.size())
        throw std::runtime_error("cannot write a test file");
}

inline QByteArray LeerFichero(const QString& ruta)
{
    QFile f(ruta);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A type "VENTAS" rooted at `raiz` with the line FACTURAS/2024 (or the given
// folders), and the folder context the browser would hand to the filing.
inline void ContextoLinea(TDatos& datos, const QString& raiz, int idLinea = 10,
                          const QString& tipo = QStringLiteral("VENTAS"),
                          const QString& contenedora = QStringLiteral("FACTURAS"),
                          const QString& subcarpeta = QStringLiteral("2024"))
{
    datos.CarpetaActual.IdLineaActual = idLinea;
    datos.CarpetaActual.CodigoTipoActual =
        QStringLiteral("%1").arg(idLinea, 4, 10, QLatin1Char('0'));
    datos.CarpetaActual.NombreTipoActual = tipo;
    datos.CarpetaActual.RutaCompartidaActual = raiz;
    datos.CarpetaActual.CarpetaContenedoraActual = contenedora;
    datos.CarpetaActual.SubcarpetaActual = subcarpeta;
    datos.CarpetaActual.TipoSeleccionado = tipo;
    datos.CarpetaActual.CarpetaSeleccionada = contenedora;
    datos.CarpetaActual.SubcarpetaSeleccionada = subcarpeta;
}

inline void CrearLinea(TDatos& datos, db::Database& base, const QString& raiz, int idLinea = 10,
                       const QString& tipo = QStringLiteral("VENTAS"),
                       const QString& contenedora = QStringLiteral("FACTURAS"),
                       const QString& subcarpeta = QStringLiteral("2024"))
{
    Ejecutar(base,
             QStringLiteral("INSERT INTO TIPOSDOCUMENTOS (IDTIPOSDOCUMENTOS, CODIGO, NOMBRE, "
                            "RUTACARPETACOMPARTIDA) VALUES (:ID, :CODIGO, :NOMBRE, :RUTA)"),
             {idLinea, QStringLiteral("%1").arg(idLinea, 4, 10, QLatin1Char('0')), tipo, raiz});
    Ejecutar(base,
             QStringLiteral("INSERT INTO LINEASTIPODOCUMENTOS (IDLINEASTIPODOCUMENTOS, "
                            "ID_TIPOSDOCUMENTOS, CARPETACONTENEDORA, SUBCARPETA) VALUES (:ID, "
                            ":TIPO, :CONTENEDORA, :SUBCARPETA)"),
             {idLinea, idLinea, contenedora, subcarpeta});
    ContextoLinea(datos, raiz, idLinea, tipo, contenedora, subcarpeta);
}

// tDocumentos open on no document, ready for an insert.
inline void AbrirDocumentos(TDatos& datos, int idDocumento = -1)
{
    datos.tDocumentos->close();
    datos.tDocumentos->setParam(QStringLiteral("ParIdDocumento"), idDocumento);
    datos.tDocumentos->setParam(QStringLiteral("ParIdEmpresaAdministrador"),
                                Sesion().IdEmpresaAdministrador);
    datos.tDocumentos->setParam(QStringLiteral("ParOrigen"), Sesion().ProgramaOrigen);
    datos.tDocumentos->open();
}

// Confirms as the entry sheet does: history "DN", then the browser's post
// button, or without a browser what it does for a new document (archive copy,
// then the post); or cancels.
class FichaPrueba : public TFichaEntradaDocumentos
{
public:
    explicit FichaPrueba(TDatos& datos) : datos_(datos) { datos_.EstablecerFichaEntrada(this); }
    ~FichaPrueba() override { datos_.EstablecerFichaEntrada(nullptr); }
    FichaPrueba(const FichaPrueba&) = delete;
    FichaPrueba& operator=(const FichaPrueba&) = delete;

    bool confirmar = true;
    int altas = 0;
    int confirmadasSinVer = 0;
    int ediciones = 0;
    QString direccion;
    // Runs while the sheet is "open", before it confirms or cancels.
    std::function<void()> alAbrir;

    void MostrarAlta(const QString& textoDireccion) override
    {
        ++altas;
        direccion = textoDireccion;
        Cerrar();
    }
    void ConfirmarAlta() override
    {
        ++confirmadasSinVer;
        Cerrar();
    }
    void MostrarEdicion() override { ++ediciones; }

private:
    void Cerrar()
    {
        if (alAbrir)
            alAbrir();
        db::DataSet& ds = *datos_.tDocumentos;
        if (!confirmar) {
            ds.cancel();
            return;
        }
        datos_.RegistrarHistorico(ds.fieldByName(QStringLiteral("IDDOCUMENTOS")).asInteger(), 0,
                                  TOperacionHistorico::DocumentoNuevo);
        // With a browser, its post button copies, posts and marks.
        if (datos_.PulsarGrabarDocumento) {
            datos_.PulsarGrabarDocumento();
            return;
        }
        datos_.CopiarFicheroServidor(
            ds.fieldByName(QStringLiteral("RUTAFICHERO_ORIGINAL")).asString(),
            ds.fieldByName(QStringLiteral("RUTAFICHERO_SERVIDOR")).asString());
        ds.post();
    }

    TDatos& datos_;
};

} // namespace prueba
