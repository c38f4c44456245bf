#include "GrabacionDocumento.h"

#include "EntradaDocumentos.h"
#include "ReglasNavegador.h"
#include "data/ModuloDatos.h"
#include "messages/Excepciones.h"
#include "messages/Mensajes.h"
#include "messages/TratamientoErrores.h"
#include "startup/DesenlaceAlta.h"
#include "startup/ModuloSesion.h"
#include "startup/ValoresSesion.h"

#include <QApplication>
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

bool EsFacturaElectronica(const TValoresSesion& s)
{
    return s.EsProgramaComercial() && s.CodigoOrigenDocumento == QLatin1String("FX") &&
           s.IdDocumentoOrigen != 0;
}

// What the caller's database learns of a document filed from it.
void InformarLlamante(const QString& rutaArchivo)
{
    TValoresSesion& s = Sesion();
    db::Database& llamante = DatosSesion().BaseDatos_OR3;
    bool escrito = false;
    if (EsFacturaElectronica(s)) {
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

// The sheet the clerk confirmed, shown modally or not; none in automatic
// mode.
TFormEntradaDocumentos* HojaEnPantalla()
{
    for (QWidget* ventana : QApplication::topLevelWidgets()) {
        auto* hoja = qobject_cast<TFormEntradaDocumentos*>(ventana);
        if (hoja && hoja->isVisible())
            return hoja;
    }
    return nullptr;
}

// A new document posted and committed: the source values go as after any
// filing, whatever the caller's database says; automatic filings leave the
// caller's database alone.
void TerminarAlta(TkvIBDataSet& t, int id)
{
    TValoresSesion& s = Sesion();
    s.IdDocumentoInsertado = id;
    auto olvidar = qScopeGuard([&s] { OlvidarDocumentoOrigen(s); });
    if (!s.ModoAutomatico) {
        const QString ruta = t.fieldByName(F("RUTAFICHERO_SERVIDOR")).asString();
        MarcarTrasArchivar([&ruta] { InformarLlamante(ruta); });
    }
}

} // namespace

void SeguirAltaEnPantalla(bool conMarca, const QStringList& ficheros)
{
    AbrirAltaEnPantalla(conMarca, ficheros);
    // What the sheet still does after the commit (its association, the list
    // read again on closing) is part of the filing too.
    if (TFormEntradaDocumentos* hoja = HojaEnPantalla())
        QObject::connect(hoja, &QObject::destroyed, &CerrarAltaEnPantalla);
}

void GrabarDocumento(TDatos& datos)
{
    TkvIBDataSet& t = *datos.tDocumentos;
    if (t.state() != db::DataSetState::Insert) {
        t.post();
        return;
    }
    TValoresSesion& s = Sesion();
    const bool conMarca =
        !s.ModoAutomatico && (EsFacturaElectronica(s) || !SentenciaMarcaPosteo(s).isEmpty());
    SeguirAltaEnPantalla(conMarca);
    auto sinHoja = qScopeGuard([] {
        if (!HojaEnPantalla())
            CerrarAltaEnPantalla();
    });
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
    try {
        t.post();
    } catch (...) {
        // Committed is filed, whatever failed after the commit (the clean-up
        // of older filings, the connection): the source document is marked
        // all the same before the error goes on.
        if (EstadoAltaEnPantalla() == TEstadoAlta::Comprometida)
            TerminarAlta(t, id);
        throw;
    }
    TerminarAlta(t, id);
}

namespace {

// How far the marking's commit on the caller's connection got.
void VigilarCommitMarca(db::Database& llamante, bool vigilar)
{
    if (!vigilar) {
        llamante.transaction().setCommitWatcher({});
        return;
    }
    llamante.transaction().setCommitWatcher([](db::Transaction::CommitPhase fase) {
        FijarMarcaOrigen(fase == db::Transaction::CommitPhase::Sending ? TMarcaOrigen::Enviada
                                                                       : TMarcaOrigen::Hecha);
    });
}

} // namespace

void MarcarTrasArchivar(const std::function<void()>& marcar)
{
    db::Database& llamante = DatosSesion().BaseDatos_OR3;
    const bool debida = MarcaOrigen() != TMarcaOrigen::NoDebida;
    if (debida)
        FijarMarcaOrigen(TMarcaOrigen::EnCurso);
    VigilarCommitMarca(llamante, debida);
    auto sinVigilar = qScopeGuard([&llamante] { VigilarCommitMarca(llamante, false); });
    try {
        marcar();
        // Nothing was committed: there was nothing to mark after all.
        if (MarcaOrigen() == TMarcaOrigen::EnCurso)
            FijarMarcaOrigen(TMarcaOrigen::NoDebida);
    } catch (const std::exception& e) {
        // A commit sent over a connection that broke may have marked it.
        if (!(MarcaOrigen() == TMarcaOrigen::Enviada && db::isConnectionLost(e)))
            FijarMarcaOrigen(debida ? TMarcaOrigen::Fallida : TMarcaOrigen::NoDebida);
        try {
            if (llamante.isOpen() && llamante.transaction().isActive())
                llamante.transaction().rollbackRetaining();
        } catch (const std::exception& r) {
            qWarning("%s", r.what());
        }
        // The end that follows a lost connection says it with the filing's
        // outcome, after the server's window.
        if (ConexionPerdidaAnotada())
            return;
        const auto* error = dynamic_cast<const core::Error*>(&e);
        MensajeAvisoError(
            QStringLiteral("\t\nEl documento se ha archivado, pero no se ha podido marcar el "
                           "documento de origen en la base de datos del programa."),
            error ? error->message() : QString::fromUtf8(e.what()), 0);
    }
}

void AnotarFicheroDeVariosArchivado()
{
    AnotarFicheroArchivado();
}

bool FinPorConexionPerdida()
{
    return ConexionPerdidaAnotada();
}

bool FicheroDeVariosComprometido()
{
    return EstadoAltaEnPantalla() == TEstadoAlta::Comprometida;
}
