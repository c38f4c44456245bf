// Filing a new document, its archive copy, its history and viewing it.

#include "Codigos.h"
#include "FichaEntrada.h"
#include "ModuloDatos.h"
#include "ReglasArchivo.h"
#include "messages/Excepciones.h"
#include "messages/Fases.h"
#include "messages/Mensajes.h"
#include "startup/DesenlaceAlta.h"
#include "startup/ModuloSesion.h"
#include "startup/SenalesTerminacion.h"
#include "startup/ValoresSesion.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSysInfo>
#include <QThread>
#include <algorithm>
#include <db/DatabaseError.h>
#include <db/RecordChangedError.h>
#include <db/Statement.h>
#include <db/StatementHelpers.h>
#include <db/Transaction.h>
#include <exception>
#include <files/PathRules.h>
#include <optional>
#include <shell/Viewer.h>

namespace {

QString F(const char* nombre)
{
    return QLatin1String(nombre);
}

void exigirLongitud(const QString& valor, const db::Field& campo)
{
    if (campo.size() > 0 && valor.size() > campo.size())
        throw ELegajario(QStringLiteral("El valor %1 no cabe en el campo %2 (%3 caracteres; "
                                        "caben %4).")
                             .arg(valor, campo.fieldName())
                             .arg(valor.size())
                             .arg(campo.size()));
}

// The texts taken from the caller's database or command line, and those
// composed of them, are cut by their columns when they are set: a caller
// whose column is wider than ours must not make the document impossible to
// file.
void asignarCortado(db::Field& campo, const QVariant& valor)
{
    if (valor.isNull() || campo.dataType() != db::FieldType::String || campo.size() <= 0) {
        campo.setValue(valor);
        return;
    }
    campo.setValue(valor.toString().left(campo.size()));
}

// A history row that stands for nothing any more, committed gone; the
// history dataset is read again.
void quitarHistorico(db::Database& base, TkvIBDataSet& historico, const QVariant& idHistorico)
{
    db::execute(base,
                QStringLiteral("DELETE FROM HISTORICODOCUMENTOS WHERE IDHISTORICODOCUMENTOS = "
                               ":ParIdHistorico"),
                {{QStringLiteral("ParIdHistorico"), idHistorico}});
    base.transaction().commitRetaining();
    if (historico.isActive()) {
        historico.close();
        historico.open();
    }
}

// Runs `paso` after the history's current row was written; when it fails,
// the row goes and the error goes on.
void conHistoricoRetirable(db::Database& base, TkvIBDataSet& historico,
                           const std::function<void()>& paso)
{
    const QVariant fila = historico.fieldByName(F("IDHISTORICODOCUMENTOS")).value();
    try {
        paso();
    } catch (...) {
        try {
            quitarHistorico(base, historico, fila);
        } catch (const std::exception& e) {
            qWarning("%s", e.what());
        }
        throw;
    }
}

// A column of the source document's row into a field of the new document.
void copiarCortado(db::DataSet& ds, const char* destino, db::DataSet& fila, const char* columna)
{
    asignarCortado(ds.fieldByName(F(destino)), fila.fieldByName(F(columna)).value());
}

// A name is taken when anything holds it, a dangling link included.
bool ocupado(const QString& ruta)
{
    const QFileInfo info(ruta);
    return info.exists() || info.isSymLink();
}

// The folder of a path as it is written, without the separator that ends it.
QString carpetaDe(const QString& ruta)
{
    const qsizetype barra = ruta.lastIndexOf(QLatin1Char('/'));
    if (barra < 0)
        return QStringLiteral(".");
    return barra == 0 ? QStringLiteral("/") : ruta.left(barra);
}

// One folder, written alike or found to be the same one on disk; when the
// disk cannot tell, it counts as the same.
bool mismaCarpeta(const QString& a, const QString& b)
{
    if (QDir::cleanPath(a) == QDir::cleanPath(b))
        return true;
    const std::optional<bool> misma = files::sameFile(a, b);
    return !misma || *misma;
}

// The server's host as the connection names it, or this machine for the
// embedded engine: "host:/path" or "host/port:/path" (a one-letter drive is
// no host).
QString anfitrionDe(const QString& conexion)
{
    static const QRegularExpression servidor(QStringLiteral("^([^/\\\\:]{2,})(?:/[^:]*)?:"));
    const QRegularExpressionMatch m = servidor.match(conexion);
    return (m.hasMatch() ? m.captured(1) : QSysInfo::machineHostName()).toLower();
}

const QString kEsperaVisor =
    QStringLiteral("\t\n\t\nAntes de visualizar otro documento debe cerrar el Documento: \t\n");

// More than this many clashes in a row means something else is wrong.
constexpr int kIntentosNumero = 50;

// How long a filing waits for another one's numbering lock, and about how
// long between two tries.
constexpr int kEsperaNumeroMs = 15000;
constexpr int kPausaNumeroMs = 20;

// The numbering lock: a no-op update of the type with the lowest id (every
// folder line belongs to a type, so it is there whenever a document is filed).
const QString kBloqueoNumeracion =
    QStringLiteral("UPDATE TIPOSDOCUMENTOS SET NOMBRE = NOMBRE WHERE IDTIPOSDOCUMENTOS = (SELECT "
                   "MIN(IDTIPOSDOCUMENTOS) FROM TIPOSDOCUMENTOS)");

// A document's version as stored; nothing when its row is gone.
std::optional<int> versionAlmacenada(db::Database& base, int idDocumento)
{
    const std::optional<QVariantList> fila =
        db::row(base,
                QStringLiteral("SELECT VERSION_DOCUMENTO FROM DOCUMENTOS WHERE IDDOCUMENTOS = "
                               ":ParIdDocumento"),
                {{QStringLiteral("ParIdDocumento"), idDocumento}});
    if (!fila)
        return std::nullopt;
    return fila->at(0).toInt();
}

// The refusal of a version raise whose document another user deleted.
db::RecordChangedError documentoBorrado(const QString& sql = {})
{
    return db::RecordChangedError(
        QStringLiteral("El documento ya no existe: otro usuario lo ha borrado."),
        QStringLiteral("DOCUMENTOS"), sql);
}

// The start mode whose new documents the entry sheet shows as "XX".
constexpr int kModoInicioComoOtros = 21;

} // namespace

// ---- the source document ---------------------------------------------------

void TDatos::PrepararConsultaDocumentoOrigen()
{
    qConsultasO3->close();
    qConsultasO3->setSql(
        SentenciaDocumentoOrigen(Sesion().EsProgramaComercial(), Sesion().CodigoOrigenDocumento));
}

// ---- the filing event ------------------------------------------------------

void TDatos::NumerarDocumento(db::DataSet& ds)
{
    qConsultas->close();
    qConsultas->setSql(QStringList{QStringLiteral("SELECT MAX(NUMERO_REGISTRO) AS CONTADOR"),
                                   QStringLiteral("FROM DOCUMENTOS")});
    qConsultas->open();
    const int contador = qConsultas->field(0).asInteger();
    qConsultas->close();
    ds.fieldByName(F("NUMERO_REGISTRO")).setValue(contador + 1);
}

void TDatos::SellarDocumento(db::DataSet& ds)
{
    const TValoresSesion& s = Sesion();
    ds.fieldByName(F("ID_EMPRESA")).setValue(s.IdEmpresaPrograma);
    ds.fieldByName(F("PLATAFORMAWEB_VISIBLESN")).setValue(1);
    ds.fieldByName(F("ID_LINEATIPODOCUMENTO")).setValue(CarpetaActual.IdLineaActual);
    ds.fieldByName(F("CODIGOTIPODOCUMENTO")).setValue(CarpetaActual.CodigoTipoActual);
    ds.fieldByName(F("NOMBRETIPODOCUMENTO")).setValue(CarpetaActual.NombreTipoActual);
    ds.fieldByName(F("VERSION_DOCUMENTO")).setValue(1);
    ds.fieldByName(F("FECHAALTA")).setValue(QDateTime::currentDateTime());
    ds.fieldByName(F("USUARIOALTA")).setValue(s.NombreUsuario);
    asignarCortado(ds.fieldByName(F("NUMEROASIENTO")), s.NumeroAsientoOrigen);
    ds.fieldByName(F("FAROL_VISIBLESN")).setValue(1);
    if (s.IdEmpresaAdministrador > 0) {
        ds.fieldByName(F("ID_EMPRESAADMINISTRADOR")).setValue(s.IdEmpresaAdministrador);
        ds.fieldByName(F("PROGRAMAORIGEN")).setValue(s.ProgramaOrigen);
    }
}

// Too long a name or path is refused here: cutting it would file the copy
// under another name or in another folder than the record says.
void TDatos::AsignarFichero(db::DataSet& ds)
{
    TValoresSesion& s = Sesion();
    if (s.RutaFicheroOriginal.isEmpty()) {
        ds.fieldByName(F("TIPO_FICHERO")).setValue(QStringLiteral("P"));
        return;
    }
    const TFicheroAlta fichero = FicheroAlta(s.RutaFicheroOriginal);
    exigirLongitud(fichero.nombre, ds.fieldByName(F("NOMBRE_FICHERO")));
    exigirLongitud(fichero.ruta, ds.fieldByName(F("RUTAFICHERO_ORIGINAL")));
    const QString ruta = RutaArchivo(CarpetaActual.RutaCompartidaActual, s.EsProgramaComercial(),
                                     s.NombreCarpetaEmpresa, CarpetaActual.NombreTipoActual,
                                     CarpetaActual.CarpetaContenedoraActual,
                                     CarpetaActual.SubcarpetaActual, fichero.nombre);
    exigirLongitud(ruta, ds.fieldByName(F("RUTAFICHERO_SERVIDOR")));
    s.RutaFicheroOriginal = fichero.ruta;
    ds.fieldByName(F("NOMBRE_FICHERO")).setValue(fichero.nombre);
    ds.fieldByName(F("TIPO_FICHERO")).setValue(fichero.letra);
    ds.fieldByName(F("RUTAFICHERO_ORIGINAL")).setValue(fichero.ruta);
    ds.fieldByName(F("RUTAFICHERO_SERVIDOR")).setValue(ruta);
    RutaFicheroActual = ruta;
}

// Writes the statement, binds it and opens it; true with the row current, false
// (closed) when the code has no statement or the row does not exist.
bool TDatos::AbrirDocumentoOrigen(const QString& parametro, const QVariant& valor)
{
    PrepararConsultaDocumentoOrigen();
    if (qConsultasO3->sql().isEmpty())
        return false;
    qConsultasO3->setParam(parametro, valor);
    qConsultasO3->open();
    if (qConsultasO3->eof()) {
        qConsultasO3->close();
        return false;
    }
    return true;
}

TDatos::TDatosOrigen TDatos::LeerOrigenContable(db::DataSet& ds)
{
    const TValoresSesion& s = Sesion();
    TDatosOrigen origen;
    asignarCortado(ds.fieldByName(F("CUENTA")), s.CodigoCuenta);
    ds.fieldByName(F("FAX")).setValue(QString());
    if (!AbrirDocumentoOrigen(QStringLiteral("PARIDDOCUMENTO"), s.IdDocumentoOrigen))
        return origen;
    auto campo = [this](const char* nombre) { return qConsultasO3->fieldByName(F(nombre)); };
    const QString serie = campo("SERIE_LIVA").asString();
    const QString numero = campo("NUMERO_LIVA").asString();
    origen.documentoDiario = campo("DOCUMENTO_DIA").asString();
    origen.concepto = campo("CONCEPTONOMBRE_DIA").asString();
    QString documento;
    if (serie.isEmpty() && numero.isEmpty())
        documento = origen.documentoDiario;
    else if (!serie.isEmpty())
        documento = serie + QLatin1Char('/') + numero;
    else
        documento = numero;
    auto copiar = [&](const char* destino, const char* columna) {
        copiarCortado(ds, destino, *qConsultasO3, columna);
    };
    asignarCortado(ds.fieldByName(F("NUMERO_DOCUMENTO")), documento);
    copiar("FECHA_DOCUMENTO", "FECHAASIENTO_DIA");
    copiar("NOMBRECUENTA", "NOMBRE_DAT");
    copiar("NIF", "NIF_DAT");
    copiar("TELEFONO", "TELEFONO1_DAT");
    qConsultasO3->close();
    return origen;
}

// The customer ("CL") and the supplier ("PO") are read by account: their
// statements take no document id, so an id passed with them is not stored.
TDatos::TDatosOrigen TDatos::LeerOrigenComercial(db::DataSet& ds)
{
    const TValoresSesion& s = Sesion();
    const QString& codigo = s.CodigoOrigenDocumento;
    const TOrigenDocumento* fila = BuscarOrigen(codigo);
    const TLecturaOrigen lectura = fila ? fila->lectura : TLecturaOrigen::Ninguna;
    const bool porCuenta = lectura == TLecturaOrigen::PorCuenta;
    auto campo = [this](const char* nombre) { return qConsultasO3->fieldByName(F(nombre)); };
    auto copiar = [&](const char* destino, const char* columna) {
        copiarCortado(ds, destino, *qConsultasO3, columna);
    };
    TDatosOrigen origen;
    if (s.IdDocumentoOrigen != 0 && !codigo.isEmpty() && !porCuenta) {
        ds.fieldByName(F("ID_DOCUMENTO_O3")).setValue(s.IdDocumentoOrigen);
        if (lectura != TLecturaOrigen::PorDocumento ||
            !AbrirDocumentoOrigen(QStringLiteral("ParIdDocumento"), s.IdDocumentoOrigen))
            return origen;
        asignarCortado(ds.fieldByName(F("NUMERO_DOCUMENTO")),
                       codigo == QLatin1String("FC")
                           ? campo("NUMEROFACTURAPROVEEDOR").asString()
                           : campo("SERIE").asString() + QLatin1Char('/') +
                                 campo("NUMERO").asString());
        copiar("FECHA_DOCUMENTO", "FECHA");
        copiar("CUENTA", "CODIGO");
        copiar("NOMBRECUENTA", "NOMBRE");
        copiar("NIF", "NIF");
        copiar("TELEFONO", "TELEFONO1");
        copiar("FAX", "FAX");
        origen.referencia = campo("REFERENCIA").asString();
        qConsultasO3->close();
        return origen;
    }
    ds.fieldByName(F("ID_DOCUMENTO_O3")).clear();
    if (!porCuenta || s.CodigoCuenta.isEmpty())
        return origen;
    ds.fieldByName(F("FECHA_DOCUMENTO")).setValue(QDateTime::currentDateTime());
    if (!AbrirDocumentoOrigen(QStringLiteral("PARCUENTA"), s.CodigoCuenta))
        return origen;
    copiar("CUENTA", "CODIGO");
    copiar("NOMBRECUENTA", "NOMBRE");
    copiar("NIF", "NIF");
    copiar("TELEFONO", "TELEFONO1");
    copiar("FAX", "FAX");
    qConsultasO3->close();
    return origen;
}

void TDatos::ComponerTextos(db::DataSet& ds, const TDatosOrigen& origen)
{
    const TValoresSesion& s = Sesion();
    const QString cuenta = ds.fieldByName(F("CUENTA")).asString();
    const QString nombre = ds.fieldByName(F("NOMBRECUENTA")).asString();
    const QString numero = ds.fieldByName(F("NUMERO_DOCUMENTO")).asString();
    const QString corta = EtiquetaCortaOrigen(s.CodigoOrigenDocumento);
    const QString titulo = corta.trimmed().isEmpty()
                               ? cuenta + '-' + nombre + '-' + numero
                               : cuenta + '-' + nombre + '-' + corta + ' ' + numero;
    asignarCortado(ds.fieldByName(F("TITULO_FICHERO")), titulo);
    asignarCortado(ds.fieldByName(F("OBSERVACIONES")),
                   QStringLiteral("Referencia: ") + origen.referencia);

    QStringList partes;
    if (!s.EsProgramaComercial()) {
        partes << origen.concepto << origen.documentoDiario << numero << cuenta << nombre;
    } else {
        const QString larga = EtiquetaLargaOrigen(s.CodigoOrigenDocumento);
        if (!larga.trimmed().isEmpty())
            partes << larga;
        partes << numero << nombre << origen.referencia;
    }
    const QString claves = partes.join(QLatin1Char(' '));
    asignarCortado(ds.fieldByName(F("PALABRAS_CLAVE")),
                   claves.startsWith(QLatin1Char(' ')) ? QString() : claves);
}

void TDatos::MostrarFichaAlta(db::DataSet& ds)
{
    if (AltaSinDialogo)
        return;
    if (!ficha_)
        throw ELegajario(QStringLiteral("No hay ficha de entrada para el documento nuevo."));
    // What an abandoned filing left goes before this one starts.
    DeshacerAlta();
    try {
        if (Sesion().ModoAutomatico) {
            ficha_->ConfirmarAlta();
        } else {
            if (Sesion().ModoInicioDocumentos == kModoInicioComoOtros)
                ds.fieldByName(F("ORIGEN_DOCUMENTO")).setValue(QStringLiteral("XX"));
            ficha_->MostrarAlta(CarpetaActual.TextoDireccion);
        }
    } catch (const std::exception&) {
        DeshacerAltaTrasError();
        throw;
    }
    // A sheet closed without its record posted keeps nothing of it.
    DeshacerAlta();
}

// The older filing of the same source document goes, one per run: only a
// document of the same company, program, origin, source and type letter
// committed before this one, and nothing when this one was not filed or has no
// source. Registry numbers are taken under the numbering lock, so they give
// the order of the commits: each run deletes the record committed right before
// its own, never a later one, and filings made at the same moment leave the
// last one alone, whichever order they get here in. A record already deleted
// by another run, or held by another run or user, gives way to the next older
// one; when every older one is held, the first conflict is reported.
void TDatos::DepurarDuplicadosAutomatico(int idDocumento)
{
    if (idDocumento == 0 || comprometida_.idDocumento != idDocumento)
        return;
    const QVariantMap& claves = comprometida_.claves;
    const QString tipo = claves.value(QStringLiteral("ParTipo")).toString();
    if (claves.value(QStringLiteral("ParIdOrigen")).toInt() == 0 ||
        (tipo != QLatin1String("P") && tipo != QLatin1String("X")))
        return;
    db::Database& base = sesion_.BaseDatos;
    const auto anteriores = db::rows(
        base,
        QStringLiteral("SELECT IDDOCUMENTOS FROM DOCUMENTOS WHERE ID_DOCUMENTO_O3 = :ParIdOrigen "
                       "AND TIPO_FICHERO = :ParTipo AND ID_EMPRESAADMINISTRADOR = :ParEmpresa AND "
                       "PROGRAMAORIGEN = :ParPrograma AND ORIGEN_DOCUMENTO = :ParOrigen AND "
                       "IDDOCUMENTOS <> :ParIdDocumento AND NUMERO_REGISTRO < :ParNumero ORDER "
                       "BY NUMERO_REGISTRO DESC, IDDOCUMENTOS DESC"),
        claves);
    std::exception_ptr retenido;
    for (const QVariantList& anterior : anteriores) {
        try {
            if (db::execute(base,
                            QStringLiteral("DELETE FROM DOCUMENTOS WHERE IDDOCUMENTOS = "
                                           ":ParIdDocumento"),
                            {{QStringLiteral("ParIdDocumento"), anterior.at(0)}}) == 0)
                continue;
        } catch (const db::DatabaseError& e) {
            if (!e.isLockConflict())
                throw;
            if (!retenido)
                retenido = std::current_exception();
            continue;
        }
        // The program ends next, and closing a connection rolls back.
        base.transaction().commitRetaining();
        return;
    }
    if (retenido)
        std::rethrow_exception(retenido);
}

void TDatos::tDocumentosNewRecord(db::DataSet& ds)
{
    NumerarDocumento(ds);
    SellarDocumento(ds);
    AsignarFichero(ds);
    QString origen =
        OrigenPorCarpetas(CarpetaActual.TipoSeleccionado, CarpetaActual.CarpetaSeleccionada);
    if (origen.isEmpty())
        origen = Sesion().CodigoOrigenDocumento;
    ds.fieldByName(F("ORIGEN_DOCUMENTO")).setValue(origen);
    if (Sesion().ProgramaOrigen == CodigoProgramaContable)
        ds.fieldByName(F("ID_DOCUMENTO_O3")).setValue(Sesion().IdDocumentoOrigen);
    const TDatosOrigen datosOrigen =
        Sesion().EsProgramaComercial() ? LeerOrigenComercial(ds) : LeerOrigenContable(ds);
    ComponerTextos(ds, datosOrigen);

    if (!Sesion().ModoAutomatico) {
        MostrarFichaAlta(ds);
        return;
    }
    const int id = ds.fieldByName(F("IDDOCUMENTOS")).asInteger();
    auto terminar = [this] {
        if (TerminarModoAutomatico)
            TerminarModoAutomatico();
        else if (QCoreApplication* app = QCoreApplication::instance())
            // Queued: a quit asked before the event loop runs is not lost.
            QMetaObject::invokeMethod(app, &QCoreApplication::quit, Qt::QueuedConnection);
    };
    try {
        MostrarFichaAlta(ds);
        DepurarDuplicadosAutomatico(id);
    } catch (...) {
        // A failed confirmation still ends an automatic run.
        terminar();
        throw;
    }
    terminar();
}

void TDatos::tDocumentosAfterEdit(db::DataSet& ds)
{
    ds.fieldByName(F("FECHAMODIFICACION")).setValue(QDateTime::currentDateTime());
    ds.fieldByName(F("USUARIOMODIFICACION")).setValue(Sesion().NombreUsuario);
    if (EdicionInterna)
        return;
    if (!ficha_) {
        ds.cancel();
        throw ELegajario(QStringLiteral("No hay ficha de entrada para el documento."));
    }
    try {
        ficha_->MostrarEdicion();
    } catch (const std::exception&) {
        DeshacerAltaTrasError();
        throw;
    }
    DeshacerAlta();
}

// The number is taken under the numbering lock right before the insert; a
// program that takes no lock (an older version) may still have posted the
// same number. Whoever finds a clash after its own commit takes a new number,
// so of two equal numbers the later check always moves one.
void TDatos::AsegurarNumeroUnico(db::DataSet& ds)
{
    db::Database& base = sesion_.BaseDatos;
    const QVariant id = ds.fieldByName(F("IDDOCUMENTOS")).value();
    QVariant numero = ds.fieldByName(F("NUMERO_REGISTRO")).value();
    if (numero.isNull() || id.isNull())
        return;
    bool cambiado = false;
    for (int intento = 0;; ++intento) {
        const QVariantMap parametros{{QStringLiteral("ParNumero"), numero},
                                     {QStringLiteral("ParIdDocumento"), id}};
        const int iguales =
            db::value(base,
                      QStringLiteral("SELECT COUNT(*) FROM DOCUMENTOS WHERE NUMERO_REGISTRO = "
                                     ":ParNumero AND IDDOCUMENTOS <> :ParIdDocumento"),
                      parametros)
                .toInt();
        if (iguales == 0)
            break;
        if (intento == kIntentosNumero)
            throw ELegajario(
                QStringLiteral("No se ha podido dar un número de registro único al documento."));
        numero = db::value(base, QStringLiteral("SELECT MAX(NUMERO_REGISTRO) FROM DOCUMENTOS"), {})
                     .toInt() +
                 1;
        db::execute(
            base,
            QStringLiteral("UPDATE DOCUMENTOS SET NUMERO_REGISTRO = :ParNumero WHERE "
                           "IDDOCUMENTOS = :ParIdDocumento"),
            {{QStringLiteral("ParNumero"), numero}, {QStringLiteral("ParIdDocumento"), id}});
        base.transaction().commitRetaining();
        cambiado = true;
    }
    if (cambiado)
        ds.refreshRecord();
}

// The registry number again, in the insert's own transaction and under a
// lock that every filing takes first (kBloqueoNumeracion). The lock lasts until the insert is
// committed or rolled back, so no two filings can commit one number, whatever ends them; the number
// shown while the record was filled is only a forecast. The transactions do not wait, so a filing
// that meets the lock tries again for a while.
void TDatos::ReservarNumeroRegistro(db::DataSet& ds)
{
    db::Database& base = sesion_.BaseDatos;
    const QDeadlineTimer plazo(kEsperaNumeroMs);
    for (;;) {
        try {
            db::execute(base, kBloqueoNumeracion);
            break;
        } catch (const db::DatabaseError& e) {
            if (!e.isLockConflict())
                throw;
            if (plazo.hasExpired())
                throw ELegajario(QStringLiteral("No se ha podido dar un número de registro al "
                                                "documento: otro documento se está archivando y "
                                                "no termina."));
        }
        if (Sesion().ModoAutomatico && TSenalesTerminacion::SenalPendiente() != 0)
            throw EAbort();
        QThread::msleep(kPausaNumeroMs + QRandomGenerator::global()->bounded(kPausaNumeroMs));
    }
    const int maximo =
        db::value(base, QStringLiteral("SELECT MAX(NUMERO_REGISTRO) FROM DOCUMENTOS")).toInt();
    ds.fieldByName(F("NUMERO_REGISTRO")).setValue(maximo + 1);
}

// A signal that arrived while an automatic filing copied its file ends the
// filing here, before anything is committed.
void TDatos::tDocumentosBeforePost(db::DataSet& ds)
{
    if (ds.state() != db::DataSetState::Insert)
        return;
    if (Sesion().ModoAutomatico && TSenalesTerminacion::SenalPendiente() != 0)
        throw EAbort();
    comprometida_ = {};
    ReservarNumeroRegistro(ds);
    FijarEstadoAlta(TEstadoAlta::SinEnviar);
    VigilarCommitAlta(true);
}

// Any commit of the module connection once the row is written carries it: the
// field checks and the insert itself send none.
void TDatos::VigilarCommitAlta(bool vigilar)
{
    db::Transaction& transaccion = sesion_.BaseDatos.transaction();
    if (!vigilar) {
        transaccion.setCommitWatcher({});
        return;
    }
    transaccion.setCommitWatcher([this](db::Transaction::CommitPhase fase) {
        if (tDocumentos->state() == db::DataSetState::Insert)
            return;
        FijarEstadoAlta(fase == db::Transaction::CommitPhase::Sending ? TEstadoAlta::CommitEnviado
                                                                      : TEstadoAlta::Comprometida);
    });
}

void TDatos::tDocumentosAfterPost(db::DataSet& ds)
{
    // Posted and committed: the copy and the "DN" row are the record's now.
    alta_ = {};
    if (tDocumentos->UltimaOperacion() != TkvIBDataSet::OperacionInsertar)
        return;
    MarcarFase("insert and commit");
    VigilarCommitAlta(false);
    FijarEstadoAlta(TEstadoAlta::Comprometida);
    AsegurarNumeroUnico(ds);
    auto valor = [&ds](const char* nombre) { return ds.fieldByName(F(nombre)).value(); };
    comprometida_.idDocumento = valor("IDDOCUMENTOS").toInt();
    comprometida_.claves = {{QStringLiteral("ParEmpresa"), valor("ID_EMPRESAADMINISTRADOR")},
                            {QStringLiteral("ParPrograma"), valor("PROGRAMAORIGEN")},
                            {QStringLiteral("ParOrigen"), valor("ORIGEN_DOCUMENTO")},
                            {QStringLiteral("ParIdOrigen"), valor("ID_DOCUMENTO_O3")},
                            {QStringLiteral("ParTipo"), valor("TIPO_FICHERO")},
                            {QStringLiteral("ParNumero"), valor("NUMERO_REGISTRO")},
                            {QStringLiteral("ParIdDocumento"), valor("IDDOCUMENTOS")}};
}

void TDatos::tDocumentosAfterDelete(db::DataSet&)
{
    qDocumentos->close();
    qDocumentos->setParam(QStringLiteral("ParIdLinea"), CarpetaActual.IdLineaActual);
    qDocumentos->setParam(QStringLiteral("ParIdEmpresaAdministrador"),
                          Sesion().IdEmpresaAdministrador);
    qDocumentos->setParam(QStringLiteral("ParOrigen"), Sesion().ProgramaOrigen);
    qDocumentos->open();
}

// ---- archive copy ----------------------------------------------------------

// A filing whose copy fails keeps nothing either, its "DN" row included.
void TDatos::CopiarFicheroServidor(const QString& origen, const QString& destino, bool nombreLlano)
{
    try {
        CopiarAlArchivo(origen, destino, nombreLlano);
    } catch (const std::exception&) {
        DeshacerAltaTrasError();
        throw;
    }
}

// Whether a document's row names the file at `ruta`. Stored paths keep their
// root as it was written ("//", "/./", ".."), so the rows are compared by the
// file they name on disk, not by their text. When it cannot be told, the file
// counts as named and is kept. (The "DN" row of the filing under way names
// its planned path, so history rows do not count.)
bool TDatos::ArchivoRegistrado(const QString& ruta)
{
    try {
        const auto filas =
            db::rows(sesion_.BaseDatos,
                     QStringLiteral("SELECT RUTAFICHERO_SERVIDOR FROM DOCUMENTOS WHERE "
                                    "RUTAFICHERO_SERVIDOR CONTAINING :ParNombre"),
                     {{QStringLiteral("ParNombre"), files::fileName(ruta)}});
        for (const QVariantList& fila : filas) {
            const std::optional<bool> mismo =
                files::sameFile(files::toNative(fila.at(0).toString()), ruta);
            if (!mismo || *mismo)
                return true;
        }
        return false;
    } catch (const std::exception& e) {
        qWarning("%s", e.what());
        return true;
    }
}

// A name longer than its column is no record's: the filing then refuses it
// by its length.
bool TDatos::NombreArchivado(const QString& ruta)
{
    const QString nombre = files::fileName(ruta);
    const int cabe = tDocumentos->fieldByName(F("NOMBRE_FICHERO")).size();
    if (cabe > 0 && nombre.size() > cabe)
        return false;
    const QString carpeta = carpetaDe(ruta);
    const auto filas =
        db::rows(sesion_.BaseDatos,
                 QStringLiteral("SELECT RUTAFICHERO_SERVIDOR FROM DOCUMENTOS WHERE NOMBRE_FICHERO "
                                "= :ParNombre"),
                 {{QStringLiteral("ParNombre"), nombre}});
    return std::any_of(filas.cbegin(), filas.cend(), [&](const QVariantList& fila) {
        return mismaCarpeta(carpetaDe(files::toNative(fila.at(0).toString())), carpeta);
    });
}

// Read in a transaction of its own: the monitoring snapshot it takes is not
// kept by the connection's long one.
QString TDatos::MarcaBaseDatos()
{
    db::Database& base = sesion_.BaseDatos;
    if (!marcaBase_.isEmpty() && marcaLeidaEn_ == base.databaseName())
        return marcaBase_;
    db::Transaction lectura(base);
    lectura.start();
    db::Statement consulta(base, lectura);
    consulta.setSql(QStringLiteral("SELECT MON$DATABASE_NAME FROM MON$DATABASE"));
    const QString nombre = db::value(consulta).toString().trimmed();
    lectura.commit();
    const QByteArray identidad =
        (anfitrionDe(base.databaseName()) + QLatin1Char('\n') + nombre).toUtf8();
    marcaBase_ = QString::fromLatin1(
        QCryptographicHash::hash(identidad, QCryptographicHash::Sha1).toHex().left(16));
    marcaLeidaEn_ = base.databaseName();
    return marcaBase_;
}

// Every copy into the archive names its temporaries for this database, so
// that another database's filings on the same share leave them alone.
void TDatos::PrepararCopiador()
{
    Copiador->MarcaTemporal = MarcaBaseDatos();
}

// A copy that no committed row names may still be a filing's whose commit
// is on its way: that filing's transaction holds the numbering lock until it
// ends on the server. Taken here, the lock says that no such commit can land
// while the rows are read and the files removed; it is never held across a
// copy, so that filings do not queue behind one.
bool TDatos::EnTurnoDeNumeracion(const std::function<void()>& decidir)
{
    db::Database& base = sesion_.BaseDatos;
    db::Transaction turno(base);
    try {
        turno.start();
        db::Statement bloqueo(base, turno);
        bloqueo.setSql(kBloqueoNumeracion);
        db::execute(bloqueo);
    } catch (const db::DatabaseError& e) {
        if (!e.isLockConflict())
            qWarning("%s", e.what());
        return false;
    } catch (const std::exception& e) {
        qWarning("%s", e.what());
        return false;
    }
    decidir();
    // The transaction changed nothing: its rollback, when it goes, frees the
    // lock.
    return true;
}

void TDatos::CopiarAlArchivo(const QString& origen, const QString& destino, bool nombreLlano)
{
    // A name that holds a backslash itself is read as it is written.
    const QString fuente = QFileInfo(origen).isFile() ? origen : files::toNative(origen);
    if (!QFileInfo(fuente).isFile())
        throw ELegajario(QStringLiteral("No existe el fichero ") + origen);
    if (!tDocumentos->isActive())
        throw ELegajario(QStringLiteral("No hay documento al que copiar el fichero ") + origen);
    QString objetivo = files::toNative(destino);
    db::Field& ruta = tDocumentos->fieldByName(F("RUTAFICHERO_SERVIDOR"));
    db::Field& nombre = tDocumentos->fieldByName(F("NOMBRE_FICHERO"));
    db::Field& version = tDocumentos->fieldByName(F("VERSION_DOCUMENTO"));
    // A retry after a failed post: that attempt's copy goes, and the record
    // gets back the name it is filed under.
    if (!alta_.copia.isEmpty()) {
        const bool reintento = objetivo == alta_.copia;
        DeshacerCopiaAlta();
        if (reintento)
            objetivo = files::toNative(ruta.asString());
    }
    // The plain name is candidate 1 and "_n" candidate n + 1 when it comes first.
    auto nombreCandidato = [&](int n) {
        if (!nombreLlano)
            return NombreVersionArchivo(objetivo, n);
        return n == 1 ? objetivo : NombreVersionArchivo(objetivo, n - 1);
    };
    auto candidato = [&](int n) {
        const QString c = nombreCandidato(n);
        exigirLongitud(c, ruta);
        exigirLongitud(QuitarRuta(c), nombre);
        return c;
    };
    // What a filing of this database killed before its commit left goes
    // first, and its name is free again.
    PrepararCopiador();
    TCustomCopyFile::LimpiarTemporales(QFileInfo(objetivo).absolutePath(),
                                       Copiador->NombreRegistrado, Copiador->TurnoRegistro, fuente,
                                       Copiador->MarcaTemporal);
    // A name a record keeps is not free, though its file be lost: the copy
    // would become that record's file too.
    auto tomado = [this](const QString& c) { return ocupado(c) || NombreArchivado(c); };
    // A name that will not fit its column is refused before anything is copied.
    int libre = 1;
    while (tomado(nombreCandidato(libre)))
        ++libre;
    candidato(libre);

    Copiador->CopyFrom = fuente;
    // Nobody watches an automatic filing: no progress window, which a close
    // box could otherwise cancel.
    Copiador->Progress = !Sesion().ModoAutomatico;
    Copiador->SetCaption(QStringLiteral("Copiando Fichero ..."));
    // Its locked temporary stays a second name of the copy until the record
    // is committed: a kill in between leaves a name the cleaner can tell.
    Copiador->ConservarTemporal = true;
    Copiador->NombreTomado = [this](const QString& c) { return NombreArchivado(c); };
    int n = 0;
    MarcarFase("entry sheet and statements");
    {
        auto fin = qScopeGuard([this] {
            Copiador->ConservarTemporal = false;
            Copiador->NombreTomado = {};
        });
        n = Copiador->CopyNowToFreeName(candidato);
    }
    MarcarFase("copy and flush");
    std::shared_ptr<TEnlaceTemporal> enlace = Copiador->TomarEnlaceTemporal();
    // The copier ends a cancel quietly: no copy means no record either.
    if (n == 0 || Copiador->Cancelado())
        throw EAbort();
    const QString elegido = Copiador->CopyTo;
    // Until the record names it, the copy is ours to remove.
    auto liberar = qScopeGuard([&] { QFile::remove(elegido); });

    if (!tDocumentos->isEditing()) {
        // Part of a confirmation already under way: no second entry sheet.
        EdicionInterna = true;
        auto fin = qScopeGuard([this] { EdicionInterna = false; });
        tDocumentos->edit();
    }
    alta_.idDocumento = tDocumentos->fieldByName(F("IDDOCUMENTOS")).asInteger();
    alta_.campos = {ruta.value(), nombre.value(), version.value()};
    ruta.setValue(elegido);
    nombre.setValue(QuitarRuta(elegido));
    const int numero = nombreLlano ? n - 1 : n;
    if (numero > 1)
        version.setValue(numero);
    EdicionInterna = false;
    alta_.copia = elegido;
    alta_.enlace = std::move(enlace);
    RutaFicheroActual = elegido;
    NombrarCopiaEnHistorico(elegido);
    liberar.dismiss();
}

// The "DN" row written before the copy named the planned file: it names the
// file actually written.
void TDatos::NombrarCopiaEnHistorico(const QString& copia)
{
    if (alta_.idHistorico.isNull())
        return;
    db::execute(sesion_.BaseDatos,
                QStringLiteral("UPDATE HISTORICODOCUMENTOS SET RUTADOCUMENTOVERSION = :ParRuta, "
                               "FECHACREACION = :ParCreacion, FECHAMODIFICACION = :ParEscritura "
                               "WHERE IDHISTORICODOCUMENTOS = :ParIdHistorico"),
                {{QStringLiteral("ParRuta"), copia},
                 {QStringLiteral("ParCreacion"), FechaFichero(copia, TFechaFichero::Creacion)},
                 {QStringLiteral("ParEscritura"), FechaFichero(copia, TFechaFichero::Escritura)},
                 {QStringLiteral("ParIdHistorico"), alta_.idHistorico}});
}

void TDatos::DeshacerCopiaAlta()
{
    if (alta_.copia.isEmpty())
        return;
    QFile::remove(alta_.copia);
    alta_.enlace.reset();
    if (tDocumentos->isEditing() && alta_.campos.size() == 3 &&
        tDocumentos->fieldByName(F("IDDOCUMENTOS")).asInteger() == alta_.idDocumento) {
        tDocumentos->fieldByName(F("RUTAFICHERO_SERVIDOR")).setValue(alta_.campos[0]);
        tDocumentos->fieldByName(F("NOMBRE_FICHERO")).setValue(alta_.campos[1]);
        tDocumentos->fieldByName(F("VERSION_DOCUMENTO")).setValue(alta_.campos[2]);
    }
    alta_.copia.clear();
    alta_.campos.clear();
}

// The error that stopped the filing is what the user must see; a failure to
// take its copy back only joins the log.
void TDatos::DeshacerAltaTrasError() noexcept
{
    try {
        DeshacerAlta();
    } catch (const std::exception& e) {
        qWarning("%s", e.what());
    }
}

// Takes back what a filing that was not posted wrote: its copy, its "DN" row
// and, when the post ran but its commit failed, the row itself.
void TDatos::DeshacerAlta()
{
    VigilarCommitAlta(false);
    if (EstadoAlta() == TEstadoAlta::CommitEnviado) {
        ConservarAltaDudosa();
        return;
    }
    if (alta_.copia.isEmpty() && alta_.idHistorico.isNull())
        return;
    const TAltaPendiente alta = alta_;
    DeshacerCopiaAlta();
    alta_ = {};
    if (tDocumentos->isActive() && !tDocumentos->isEditing() && !tDocumentos->isEmpty() &&
        tDocumentos->Pendiente() &&
        tDocumentos->fieldByName(F("IDDOCUMENTOS")).asInteger() == alta.idDocumento)
        tDocumentos->CancelarTransaccion(false);
    if (alta.idHistorico.isNull())
        return;
    quitarHistorico(sesion_.BaseDatos, *tHistorico, alta.idHistorico);
}

// The commit of the filing went out and no answer came: the row may be
// committed. Its copy, the temporary twin (held locked until the process ends)
// and its "DN" row stay as they are; the next filing's cleaner decides by the
// rows once this filing's transaction has ended on the server (it holds the
// numbering lock until then), and a retry takes a free name.
void TDatos::ConservarAltaDudosa()
{
    if (alta_.enlace)
        alta_.enlace->Conservar();
    alta_ = {};
}

// ---- history ---------------------------------------------------------------

// Whether tDocumentos is filing or editing the document `idDocumento`: its
// buffer, not yet posted, is then that document's record.
bool TDatos::EditandoDocumento(int idDocumento)
{
    return tDocumentos->isActive() && tDocumentos->isEditing() &&
           tDocumentos->fieldByName(F("IDDOCUMENTOS")).asInteger() == idDocumento;
}

// The version of a document as stored, or as the record being filed or
// edited holds it when it is that document. A row held for browsing may be
// older than what another user has stored since.
int TDatos::VersionDocumento(int idDocumento)
{
    if (EditandoDocumento(idDocumento))
        return tDocumentos->fieldByName(F("VERSION_DOCUMENTO")).asInteger();
    return versionAlmacenada(sesion_.BaseDatos, idDocumento).value_or(0);
}

// A new record is only raised in its buffer: it is posted when the sheet
// confirms it, never by a viewer. A record edited on the sheet is raised in
// its buffer too. Otherwise the raise is one statement on the stored row, by
// its key: another user's change of the document since the list read it is
// no conflict with a new version of its file; a document deleted meanwhile
// is.
void TDatos::SubirVersion(int idDocumento, int version)
{
    if (!EditandoDocumento(idDocumento)) {
        SubirVersionAlmacenada(idDocumento, version);
        return;
    }
    tDocumentos->fieldByName(F("VERSION_DOCUMENTO")).setValue(version + 1);
    if (tDocumentos->state() == db::DataSetState::Insert)
        return;
    EdicionInterna = true;
    auto fin = qScopeGuard([this] { EdicionInterna = false; });
    tDocumentos->post();
}

void TDatos::SubirVersionAlmacenada(int idDocumento, int version)
{
    const QString sql =
        QStringLiteral("UPDATE DOCUMENTOS SET VERSION_DOCUMENTO = :ParVersion, "
                       "FECHAMODIFICACION = :ParFecha, USUARIOMODIFICACION = :ParUsuario "
                       "WHERE IDDOCUMENTOS = :ParIdDocumento");
    const qint64 filas = db::execute(sesion_.BaseDatos, sql,
                                     {{QStringLiteral("ParVersion"), version + 1},
                                      {QStringLiteral("ParFecha"), QDateTime::currentDateTime()},
                                      {QStringLiteral("ParUsuario"), Sesion().NombreUsuario},
                                      {QStringLiteral("ParIdDocumento"), idDocumento}});
    if (filas == 0)
        throw documentoBorrado(sql);
    sesion_.BaseDatos.transaction().commitRetaining();
    // The row the browser holds shows the version and the stamp just stored.
    if (tDocumentos->isActive() && !tDocumentos->isEmpty() &&
        tDocumentos->fieldByName(F("IDDOCUMENTOS")).asInteger() == idDocumento)
        tDocumentos->refreshRecord();
}

void TDatos::AnadirHistorico(int idDocumento, const QString& operacion, const QString& ruta,
                             int version, const QDateTime& ultimoAcceso, const QDateTime& escritura)
{
    tHistorico->append();
    auto campo = [this](const char* nombre) -> db::Field& {
        return tHistorico->fieldByName(F(nombre));
    };
    campo("ID_DOCUMENTO").setValue(idDocumento);
    campo("FECHAMOVIMIENTO").setValue(QDateTime::currentDateTime());
    campo("TIPOOPERACION").setValue(operacion);
    campo("RUTADOCUMENTOVERSION").setValue(ruta);
    campo("VERSIONDOCUMENTO").setValue(version);
    campo("FECHACREACION").setValue(FechaFichero(ruta, TFechaFichero::Creacion));
    campo("FECHAMODIFICACION").setValue(escritura);
    campo("FECHAULTIMOACCESO").setValue(ultimoAcceso);
    campo("USUARIO").setValue(Sesion().NombreUsuario);
    tHistorico->post();
}

namespace {

// The associated document's own file: its latest history path, or, while it
// has no history, the archive path of its record (the record being filed when
// it is that one). Empty for no document.
QString rutaDocumentoAsociado(TkvIBDataSet& documentos, db::Database& base, int idAsociado)
{
    if (idAsociado <= 0)
        return {};
    const QVariantMap parametro{{QStringLiteral("ParIdDocumento"), idAsociado}};
    const QString ultima =
        db::value(base,
                  QStringLiteral("SELECT FIRST 1 RUTADOCUMENTOVERSION FROM HISTORICODOCUMENTOS "
                                 "WHERE ID_DOCUMENTO = :ParIdDocumento ORDER BY "
                                 "IDHISTORICODOCUMENTOS DESC"),
                  parametro)
            .toString();
    if (!ultima.isEmpty())
        return ultima;
    if (documentos.isActive() && (documentos.isEditing() || !documentos.isEmpty()) &&
        documentos.fieldByName(F("IDDOCUMENTOS")).asInteger() == idAsociado)
        return documentos.fieldByName(F("RUTAFICHERO_SERVIDOR")).asString();
    return db::value(base,
                     QStringLiteral("SELECT RUTAFICHERO_SERVIDOR FROM DOCUMENTOS WHERE "
                                    "IDDOCUMENTOS = :ParIdDocumento"),
                     parametro)
        .toString();
}

} // namespace

void TDatos::RegistrarHistorico(int idDocumento, int idSegundo, TOperacionHistorico operacion)
{
    using Op = TOperacionHistorico;
    if (operacion < Op::DocumentoNuevo || operacion > Op::DocumentoAsociado)
        return;
    // Recorded right after a view: while a viewer is still waited for, this
    // can only follow a refused second view.
    if (operacion == Op::FicheroVisto && EsperandoVisor)
        return;
    int id = idDocumento;
    if (operacion == Op::FicheroVisto && visor_.activo && visor_.idDocumento > 0)
        id = visor_.idDocumento;
    // "DN" of the record being filed: it stands or falls with that record.
    const bool alta = operacion == Op::DocumentoNuevo && tDocumentos->isActive() &&
                      tDocumentos->state() == db::DataSetState::Insert &&
                      tDocumentos->fieldByName(F("IDDOCUMENTOS")).asInteger() == id;
    if (alta)
        DeshacerAlta(); // what a failed attempt of this filing left
    tHistorico->close();
    tHistorico->setParam(QStringLiteral("ParIdDocumento"), id);
    tHistorico->open();
    const int version = VersionDocumento(id);

    switch (operacion) {
    case Op::DocumentoNuevo: {
        // Left to the record's own commit, so that a filing killed before its
        // post leaves no row; a failed post deletes it.
        const bool comprometer = tHistorico->CommitOnPost;
        tHistorico->CommitOnPost = comprometer && !alta;
        auto restaurar = qScopeGuard([&] { tHistorico->CommitOnPost = comprometer; });
        AnadirHistorico(id, OperacionDocumentoNuevo, RutaFicheroActual, version,
                        QDateTime::currentDateTime(),
                        FechaFichero(RutaFicheroActual, TFechaFichero::Escritura));
        if (alta) {
            alta_.idDocumento = id;
            alta_.idHistorico = tHistorico->fieldByName(F("IDHISTORICODOCUMENTOS")).value();
        }
        return;
    }
    case Op::FichaModificada:
    case Op::FichaConsultada:
    case Op::DocumentoAsociado: {
        if (operacion == Op::DocumentoAsociado) {
            // The file of the document associated, never one of this document.
            RutaFicheroActual = rutaDocumentoAsociado(*tDocumentos, sesion_.BaseDatos, idSegundo);
        } else {
            tHistorico->last();
            RutaFicheroActual = tHistorico->fieldByName(F("RUTADOCUMENTOVERSION")).asString();
        }
        const QString codigo = operacion == Op::FichaModificada ? QString(OperacionFichaModificada)
                               : operacion == Op::FichaConsultada
                                   ? QString(OperacionFichaConsultada)
                                   : QString(OperacionDocumentoAsociado);
        AnadirHistorico(id, codigo, RutaFicheroActual, version,
                        FechaFichero(RutaFicheroActual, TFechaFichero::UltimoAcceso),
                        FechaFichero(RutaFicheroActual, TFechaFichero::Escritura));
        return;
    }
    case Op::FicheroVisto:
        break;
    }

    const QString ruta = visor_.activo ? visor_.ruta : RutaFicheroActual;
    const QDateTime antes = visor_.activo ? visor_.antes : FechaAntesVisor;
    visor_ = {};
    FechaDespuesVisor = FechaFichero(ruta, TFechaFichero::Escritura);
    RutaFicheroActual = ruta;
    const bool cambiado = antes != FechaDespuesVisor;
    // Its version cannot be raised: nothing of the change is kept.
    if (cambiado && !EditandoDocumento(id) && !versionAlmacenada(sesion_.BaseDatos, id))
        throw documentoBorrado();
    int versionCopia = version;
    QString copia;
    if (cambiado) {
        versionCopia = CopiarVersion(ruta, version);
        copia = ruta + QLatin1Char('.') + QString::number(versionCopia);
        RutaFicheroActual = copia;
    }
    // A copy that no history row names is not kept.
    auto quitar = qScopeGuard([&] {
        if (!copia.isEmpty())
            QFile::remove(copia);
    });
    AnadirHistorico(
        id, cambiado ? QString(OperacionFicheroModificado) : QString(OperacionFicheroConsultado),
        RutaFicheroActual, versionCopia,
        FechaFichero(RutaFicheroActual, TFechaFichero::UltimoAcceso), FechaDespuesVisor);
    // The "DM" row and its copy stand only with the raised version: a raise
    // that another user's change or deletion refuses takes both back.
    if (cambiado)
        conHistoricoRetirable(sesion_.BaseDatos, *tHistorico,
                              [&] { SubirVersion(id, versionCopia); });
    quitar.dismiss();
}

// The version copy: the archive path + "." + the version, or the next free
// version when another file holds that name (never recorded as this one).
// Written through the copier, so that a kill leaves no truncated copy; a path
// too long for the history is refused before anything is copied. Returns the
// version the copy took.
int TDatos::CopiarVersion(const QString& ruta, int version)
{
    const db::Field& campo = tHistorico->fieldByName(F("RUTADOCUMENTOVERSION"));
    auto candidato = [&](int n) {
        const QString copia = ruta + QLatin1Char('.') + QString::number(n);
        if (campo.size() > 0 && copia.size() > campo.size())
            throw ELegajario(QStringLiteral("No se puede guardar la versión modificada del "
                                            "documento: la ruta %1 tiene %2 caracteres y el "
                                            "histórico admite %3.")
                                 .arg(copia)
                                 .arg(copia.size())
                                 .arg(campo.size()));
        return copia;
    };
    int libre = version;
    while (ocupado(ruta + QLatin1Char('.') + QString::number(libre)))
        ++libre;
    candidato(libre);
    PrepararCopiador();
    Copiador->CopyFrom = ruta;
    Copiador->SetCaption(QStringLiteral("Copiando Fichero ..."));
    const int tomada = Copiador->CopyNowToFreeName(candidato, version);
    if (tomada == 0 || Copiador->Cancelado())
        throw EAbort();
    return tomada;
}

// ---- viewing ---------------------------------------------------------------

QString TDatos::TextoFicheroNoEncontrado(const QString& ruta)
{
    return QStringLiteral("\t\n\t\nNo se encuentra el fichero del documento:\t\n") + ruta;
}

// The parameters are the classic shell's: the desktop's launcher takes none.
void TDatos::AbrirFichero(int idDocumento, const QString& ruta, const QString& parametros,
                          bool esperar)
{
    Q_UNUSED(parametros);
    const QString fichero = files::toNative(ruta);
    if (!QFileInfo(fichero).isFile())
        throw ELegajario(TextoFicheroNoEncontrado(ruta));
    if (EsperandoVisor) {
        MensajeAviso(kEsperaVisor + visor_.ruta);
        return;
    }
    // Taken before the viewer starts and before the wait, so that neither the
    // viewer nor a list that moves meanwhile changes what is recorded.
    TVisor visor;
    visor.activo = esperar;
    visor.ruta = fichero;
    visor.antes = FechaFichero(fichero, TFechaFichero::Escritura);
    visor.idDocumento = idDocumento;

    QString error;
    const std::optional<qint64> pid = shell::Viewer::open(fichero, &error);
    if (!pid) {
        MensajeAviso(error);
        // Nothing was opened: the caller's viewing ends here, with no
        // history of it.
        if (esperar)
            throw EAbort();
        return;
    }
    if (!esperar)
        return;
    visor_ = visor;
    FechaAntesVisor = visor.antes;
    RutaFicheroActual = fichero;
    EsperandoVisor = true;
    auto fin = qScopeGuard([this] { EsperandoVisor = false; });
    shell::Viewer::waitFor(*pid, 500);
}
