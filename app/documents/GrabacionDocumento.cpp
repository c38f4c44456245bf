#include "GrabacionDocumento.h"

#include "ReglasNavegador.h"
#include "data/ModuloDatos.h"
#include "messages/Excepciones.h"
#include "messages/Mensajes.h"
#include "startup/ModuloSesion.h"
#include "startup/ValoresSesion.h"

#include <QDir>
#include <QFileInfo>
#include <QScopeGuard>
#include <core/Error.h>
#include <db/StatementHelpers.h>
#include <db/Transaction.h>
#include <files/PathRules.h>

namespace {

QString F(const char* nombre)
{
    return QLatin1String(nombre);
}

// What the caller's database learns of a document filed from it.
void InformarLlamante(const QString& rutaArchivo)
{
    TValoresSesion& s = Sesion();
    db::Database& llamante = DatosSesion().BaseDatos_OR3;
    bool escrito = false;
    if (s.EsProgramaComercial() && s.CodigoOrigenDocumento == QLatin1String("FX") &&
        s.IdDocumentoOrigen != 0) {
        db::execute(llamante,
                    QStringLiteral("UPDATE FACTURASVENTA SET EFACTURA_RUTA_FICHERO = :ParRuta "
                                   "WHERE IDFACTURASVENTA = :ParIdFactura"),
                    {{QStringLiteral("ParRuta"), rutaArchivo},
                     {QStringLiteral("ParIdFactura"), s.IdDocumentoOrigen}});
        escrito = true;
    }
    const QString marca = SentenciaMarcaPosteo(s);
    if (!marca.isEmpty()) {
        db::execute(llamante, marca);
        escrito = true;
    }
    // Committed at once: the caller's connection is closed without a commit.
    if (escrito)
        llamante.transaction().commitRetaining();
}

void OlvidarDocumentoOrigen(TValoresSesion& s)
{
    s.RutaFicheroOriginal.clear();
    s.IdDocumentoOrigen = 0;
    s.CodigoOrigenDocumento.clear();
    s.IdDocumentoOrigenInicial = 0;
    s.CodigoOrigenDocumentoInicial.clear();
}

} // namespace

void GrabarDocumento(TDatos& datos)
{
    TkvIBDataSet& t = *datos.tDocumentos;
    if (t.state() != db::DataSetState::Insert) {
        t.post();
        return;
    }
    TValoresSesion& s = Sesion();
    const QString original = t.fieldByName(F("RUTAFICHERO_ORIGINAL")).asString();
    const QString destino = t.fieldByName(F("RUTAFICHERO_SERVIDOR")).asString();
    // Nobody is there to be asked whether the folder may be created.
    if (s.ModoAutomatico && !destino.isEmpty()) {
        const QString carpeta = QFileInfo(files::toNative(destino)).absolutePath();
        if (!QDir().mkpath(carpeta))
            throw ELegajario(QStringLiteral("No se puede crear la carpeta del archivo ") + carpeta);
    }
    if (!original.isEmpty())
        datos.CopiarFicheroServidor(original, destino, s.ModoAutomatico);
    const int id = t.fieldByName(F("IDDOCUMENTOS")).asInteger();
    t.post();
    s.IdDocumentoInsertado = id;
    // Automatic filings leave the caller's database alone.
    // Whatever the caller's database says, this filing is done: the source
    // values go as after any filing.
    auto olvidar = qScopeGuard([&s] { OlvidarDocumentoOrigen(s); });
    if (!s.ModoAutomatico) {
        const QString ruta = t.fieldByName(F("RUTAFICHERO_SERVIDOR")).asString();
        MarcarTrasArchivar([&ruta] { InformarLlamante(ruta); });
    }
}

void MarcarTrasArchivar(const std::function<void()>& marcar)
{
    try {
        marcar();
    } catch (const std::exception& e) {
        db::Database& llamante = DatosSesion().BaseDatos_OR3;
        try {
            if (llamante.isOpen() && llamante.transaction().isActive())
                llamante.transaction().rollbackRetaining();
        } catch (const std::exception& r) {
            qWarning("%s", r.what());
        }
        const auto* error = dynamic_cast<const core::Error*>(&e);
        MensajeAvisoError(
            QStringLiteral("\t\nEl documento se ha archivado, pero no se ha podido marcar el "
                           "documento de origen en la base de datos del programa."),
            error ? error->message() : QString::fromUtf8(e.what()), 0);
    }
}
