#include "ModuloSesion.h"

#include "messages/Excepciones.h"
#include "messages/Mensajes.h"
#include "messages/Presentador.h"
#include "startup/SenalesTerminacion.h"

#include <QDate>
#include <QDeadlineTimer>
#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QThread>
#include <algorithm>
#include <cstdio>
#include <db/DatabaseError.h>
#include <db/Statement.h>
#include <db/StatementHelpers.h>
#include <db/TransactionUnit.h>
#include <files/IniFile.h>
#include <files/ProgramFolder.h>
#include <files/Version.h>
#include <kvIBDataSet.h>
#include <kvIBQuery.h>

namespace {

TDatosSesion* instancia = nullptr;

const char* const kGruposNuevos[] = {"CFE", "VFE", "FCL", "FPO", "MAC", "EXP", "SAT"};

struct ColumnaGrupo
{
    const char* nombre;
    const char* dominio;
};
const ColumnaGrupo kColumnasGrupo[] = {
    {"ID_LINEASTIPODOCUMENTOS", "TKVID"}, {"ID_TIPOSDOCUMENTOS", "TKVID"},
    {"NOMBRE", "TKVNOMBRE100"},           {"CARPETACONTENEDORA", "TKVCARPETA50"},
    {"SUBCARPETA", "TKVCARPETA50"},
};

void anadirGrupo(QStringList& lista, const char* prefijo)
{
    for (const ColumnaGrupo& c : kColumnasGrupo)
        lista << QStringLiteral("ALTER TABLE PREFERENCIAS ADD %1_%2 %3;")
                     .arg(QLatin1String(prefijo), QLatin1String(c.nombre),
                          QLatin1String(c.dominio));
}

void moverGrupo(QStringList& lista, const char* desde, const char* hasta)
{
    for (const ColumnaGrupo& c : kColumnasGrupo)
        lista << QStringLiteral("ALTER TABLE PREFERENCIAS ALTER %1_%3 TO %2_%3;")
                     .arg(QLatin1String(desde), QLatin1String(hasta), QLatin1String(c.nombre));
}

QString tercerNumero(const QString& version)
{
    const QStringList partes = version.split(QLatin1Char('.'));
    return partes.size() >= 3 ? partes.at(2) : QString();
}

} // namespace

TDatosSesion& DatosSesion()
{
    if (!instancia)
        throw ELegajario(QStringLiteral("El módulo de sesión no está creado."));
    return *instancia;
}

bool ExisteDatosSesion()
{
    return instancia != nullptr;
}

TDatosSesion::TDatosSesion(QObject* parent) : QObject(parent)
{
    setObjectName(QStringLiteral("DatosSesion"));
    IBSQLActualizacionInterna = std::make_unique<db::Statement>(BaseDatos);
    instancia = this;
}

TDatosSesion::~TDatosSesion()
{
    DataModuleDestroy();
    IBSQLActualizacionInterna.reset();
    if (instancia == this)
        instancia = nullptr;
}

void TDatosSesion::DataModuleDestroy()
{
    if (descartar_) {
        CerrarDescartando();
        return;
    }
    // The module and administration connections commit what is pending; the
    // caller's connection is left to its own commits.
    for (db::Database* base : {&BaseDatos, &IBDBAdministrador}) {
        if (base->isOpen() && base->transaction().isActive()) {
            try {
                base->transaction().commit();
            } catch (const db::DatabaseError& e) {
                Presentador().Mensaje(e.message());
            }
        }
        try {
            base->close();
        } catch (const db::DatabaseError& e) {
            Presentador().Mensaje(e.message());
        }
    }
    try {
        BaseDatos_OR3.close();
    } catch (const db::DatabaseError&) {
        // Nothing of the caller's was pending: its marks are committed at once.
    }
}

namespace {

// The work of the transaction is undone first with the retaining form, which
// leaves the cursors alone: a hard rollback closes its datasets before it
// ends, and an editable dataset commits as it closes.
void descartarPendiente(db::Database& base)
{
    try {
        if (base.isOpen() && base.transaction().isActive()) {
            base.transaction().rollbackRetaining();
            base.transaction().rollback();
        }
    } catch (const db::DatabaseError& e) {
        std::fprintf(stderr, "legajario: %s\n", e.message().toLocal8Bit().constData());
    }
}

} // namespace

void TDatosSesion::DescartarAlCerrar()
{
    descartar_ = true;
    for (db::Database* base : {&BaseDatos, &BaseDatos_OR3, &IBDBAdministrador})
        descartarPendiente(*base);
}

void TDatosSesion::CerrarDescartando() noexcept
{
    descartar_ = true;
    for (db::Database* base : {&BaseDatos, &BaseDatos_OR3, &IBDBAdministrador}) {
        descartarPendiente(*base);
        try {
            base->close();
        } catch (const std::exception& e) {
            std::fprintf(stderr, "legajario: %s\n", e.what());
        }
    }
}

QString TDatosSesion::RutaVersionIni()
{
    return files::ProgramFolder::filePath(QStringLiteral("VersionLegajario.ini"));
}

QStringList TDatosSesion::SentenciasActualizacion()
{
    QStringList s;
    for (const char* prefijo : kGruposNuevos)
        anadirGrupo(s, prefijo);
    s << QStringLiteral("ALTER TABLE DOCUMENTOS ADD ID_EMPRESA TKVID;")
      << QStringLiteral("ALTER TABLE DOCUMENTOS ADD PLATAFORMAWEB_VISIBLESN TKVLOGICO DEFAULT 1 "
                        "NOT NULL;")
      << QStringLiteral("CREATE TABLE DATOSPLATAFORMACLIENTES (\n"
                        "IDCLIENTE TKVID NOT NULL,\n"
                        "CODIGOCLIENTE TKVCUENTA,\n"
                        "NOMBRECLIENTE TKVNOMBRE,\n"
                        "USUARIOPLATAFORMA TKVNOMBRE,\n"
                        "CONTRASENIAPLATAFORMA TKVNOMBRE);")
      << QStringLiteral("ALTER TABLE DATOSPLATAFORMACLIENTES ADD CONSTRAINT "
                        "PK_DATOSPLATAFORMACLIENTES PRIMARY KEY (IDCLIENTE);")
      << QStringLiteral("GRANT ALL ON DATOSPLATAFORMACLIENTES TO PUBLIC WITH GRANT OPTION;")
      << QStringLiteral("ALTER TABLE DOCUMENTOS ADD NUMEROASIENTO TKVNOMBRE;")
      << QStringLiteral("ALTER TABLE DOCUMENTOS ADD FAROL_VISIBLESN TKVLOGICO DEFAULT 1 NOT "
                        "NULL;");
    moverGrupo(s, "CONIA", "CONFC");
    moverGrupo(s, "CONRC", "CONFV");
    moverGrupo(s, "CONRP", "CONAP");
    moverGrupo(s, "CONLI", "CONOT");
    s << QStringLiteral("ALTER TABLE PREFERENCIAS ADD PROGRAMA_ORIGEN TKVESTADO1;")
      << QStringLiteral("ALTER TABLE PREFERENCIAS ADD NOMBRE_EMPRESA TKVDESCRIPCION;");
    anadirGrupo(s, "CONRC");
    anadirGrupo(s, "CONRP");
    s << QStringLiteral("CREATE INDEX IDX_DOCUMENTOS_LINEA_EMPRESA ON DOCUMENTOS "
                        "(ID_LINEATIPODOCUMENTO, ID_EMPRESAADMINISTRADOR, PROGRAMAORIGEN);")
      << QStringLiteral("CREATE INDEX IDX_DOCUMENTOS_LINEA_ORDEN ON DOCUMENTOS "
                        "(ID_LINEATIPODOCUMENTO, ID_EMPRESAADMINISTRADOR, PROGRAMAORIGEN, "
                        "TIPO_FICHERO, NOMBRE_FICHERO, IDDOCUMENTOS);")
      << QStringLiteral("CREATE INDEX IDX_DOCUMENTOS_LINEA_NUMERO ON DOCUMENTOS "
                        "(ID_LINEATIPODOCUMENTO, ID_EMPRESAADMINISTRADOR, PROGRAMAORIGEN, "
                        "NUMERO_REGISTRO, TIPO_FICHERO, NOMBRE_FICHERO, IDDOCUMENTOS);")
      << QStringLiteral("CREATE INDEX IDX_DOCUMENTOS_NOMBRE ON DOCUMENTOS (NOMBRE_FICHERO);");
    return s;
}

QStringList TDatosSesion::IndicesActualizacion()
{
    static const QRegularExpression creado(QStringLiteral("^CREATE INDEX (\\w+) ON "));
    QStringList indices;
    for (const QString& sentencia : SentenciasActualizacion()) {
        const QRegularExpressionMatch m = creado.match(sentencia);
        if (m.hasMatch())
            indices << m.captured(1);
    }
    return indices;
}

QStringList TDatosSesion::ColumnasActualizacion()
{
    static const QRegularExpression anadida(
        QStringLiteral("^ALTER TABLE (\\w+) (?:ADD (?!CONSTRAINT )|ALTER \\w+ TO )(\\w+)"));
    QStringList columnas;
    for (const QString& sentencia : SentenciasActualizacion()) {
        const QRegularExpressionMatch m = anadida.match(sentencia);
        if (m.hasMatch())
            columnas << m.captured(1) + QLatin1Char('.') + m.captured(2);
    }
    return columnas;
}

bool TDatosSesion::EsquemaAlDia()
{
    TkvIBQuery& q = *DatosActualizacion().Consultas;
    q.close();
    q.setSql(QStringLiteral("SELECT RDB$RELATION_NAME, RDB$FIELD_NAME FROM RDB$RELATION_FIELDS "
                            "WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0"));
    q.open();
    QSet<QString> reales;
    while (!q.eof()) {
        reales.insert(q.fieldByName(QStringLiteral("RDB$RELATION_NAME")).asString().trimmed() +
                      QLatin1Char('.') +
                      q.fieldByName(QStringLiteral("RDB$FIELD_NAME")).asString().trimmed());
        q.next();
    }
    q.close();
    q.setSql(QStringLiteral("SELECT RDB$INDEX_NAME FROM RDB$INDICES "
                            "WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0"));
    q.open();
    QSet<QString> indices;
    while (!q.eof()) {
        indices.insert(q.fieldByName(QStringLiteral("RDB$INDEX_NAME")).asString().trimmed());
        q.next();
    }
    q.close();
    const QStringList esperadas = ColumnasActualizacion();
    const QStringList indicesEsperados = IndicesActualizacion();
    return std::all_of(esperadas.cbegin(), esperadas.cend(),
                       [&](const QString& c) { return reales.contains(c); }) &&
           std::all_of(indicesEsperados.cbegin(), indicesEsperados.cend(),
                       [&](const QString& i) { return indices.contains(i); });
}

void TDatosSesion::ComprobarVersionIni()
{
    const files::IniFile ini(RutaVersionIni());
    const QString registrada =
        ini.readString(QStringLiteral("Version"), QStringLiteral("VersionEjecutable"));
    // A record without a third number never matches: the upgrade runs, which
    // is harmless (its statements are idempotent).
    const QString propia = files::Version::current().text();
    const QString registrado = tercerNumero(registrada);
    actualizar_ = registrado.isEmpty() || registrado != tercerNumero(propia);
}

void TDatosSesion::GuardarVersionIni()
{
    files::IniFile ini(RutaVersionIni());
    ini.writeString(QStringLiteral("Version"), QStringLiteral("VersionEjecutable"),
                    files::Version::current().text());
}

bool TDatosSesion::EjecutarSentenciaInterna(const QString& sentencia)
{
    db::Transaction& tr = IBTransaccion();
    try {
        {
            // Schema changes are done at commit: a failed one would fail every
            // later commit of the same transaction, so the unit rolls it back.
            db::TransactionUnit unidad(tr);
            IBSQLActualizacionInterna->close();
            IBSQLActualizacionInterna->setParamCheck(false);
            IBSQLActualizacionInterna->setSql(sentencia);
            IBSQLActualizacionInterna->execute();
            unidad.commit();
        }
        tr.startIfNeeded();
        return true;
    } catch (const std::exception&) {
        try {
            tr.startIfNeeded();
        } catch (const std::exception&) {
            // The next statement tries again to start a transaction.
        }
        return false;
    }
}

TDatosActualizacion& TDatosSesion::DatosActualizacion()
{
    if (!datos_.Consultas || !datos_.Query || !datos_.TiposDocumentos ||
        !datos_.LineasTipoDocumentos)
        throw ELegajario(QStringLiteral("El módulo de datos no está creado."));
    return datos_;
}

namespace {

// How long a start waits for another one's upgrade before it upgrades all the
// same, and how often it looks.
constexpr int kEsperaTurnoMs = 120000;
constexpr int kIntervaloTurnoMs = 100;

// The upgrade's turn among starts of a new version at once: a lock on the
// first document type, taken by a transaction of its own that changes nothing
// and ends with a rollback, so the next start in line gets the row free.
// Without types there is no SAT step and every statement is idempotent on its
// own: no turn is needed.
class TTurnoActualizacion
{
public:
    explicit TTurnoActualizacion(db::Database& base) : bloqueo_(base)
    {
        const QVariant primero =
            db::value(base, QStringLiteral("SELECT MIN(IDTIPOSDOCUMENTOS) FROM TIPOSDOCUMENTOS"));
        if (primero.isNull())
            return;
        const QDeadlineTimer guarda(kEsperaTurnoMs);
        while (!Tomar(base, primero)) {
            // A start asked to end does not wait; one that waited long enough
            // upgrades as if alone.
            if (guarda.hasExpired() || TSenalesTerminacion::SenalPendiente() != 0)
                return;
            QThread::msleep(kIntervaloTurnoMs);
        }
    }
    ~TTurnoActualizacion()
    {
        try {
            if (bloqueo_.isActive())
                bloqueo_.rollback();
        } catch (const std::exception&) {
            // The lock goes with the connection.
        }
    }
    TTurnoActualizacion(const TTurnoActualizacion&) = delete;
    TTurnoActualizacion& operator=(const TTurnoActualizacion&) = delete;

private:
    bool Tomar(db::Database& base, const QVariant& id)
    {
        bloqueo_.startIfNeeded();
        try {
            db::Statement fila(base, bloqueo_);
            fila.setSql(QStringLiteral("SELECT IDTIPOSDOCUMENTOS FROM TIPOSDOCUMENTOS WHERE "
                                       "IDTIPOSDOCUMENTOS = :ID WITH LOCK"));
            db::row(fila, {{QStringLiteral("ID"), id}});
            return true;
        } catch (const db::DatabaseError& e) {
            bloqueo_.rollback();
            if (!e.isLockConflict())
                throw;
            return false;
        }
    }

    db::Transaction bloqueo_;
};

} // namespace

void TDatosSesion::ActualizarBaseDatos()
{
    actualizar_ = false;
    if (QFile::exists(RutaVersionIni()))
        ComprobarVersionIni();
    else
        actualizar_ = true;
    if (!actualizar_)
        actualizar_ = !EsquemaAlDia();
    if (!actualizar_)
        return;
    // One start upgrades; the others wait for it and then find every step
    // done (each statement fails and is ignored, the SAT type is there).
    const TTurnoActualizacion turno(BaseDatos);
    for (const QString& sentencia : SentenciasActualizacion())
        EjecutarSentenciaInterna(sentencia);
    MedirIndicesDocumentos();
    CrearTipoSAT();
    RellenarProgramaOrigen();
    // Recorded only now: a start that fails part-way upgrades again next time.
    // A record that cannot be written leaves the database upgraded all the
    // same: it is said, as a Temp folder that cannot be created is, and the
    // next start upgrades again.
    try {
        GuardarVersionIni();
    } catch (const files::FileError& e) {
        MensajeAviso(e.message() + QStringLiteral(" El arranque sigue; sin ese fichero, el "
                                                  "próximo volverá a actualizar la base de "
                                                  "datos."));
    }
}

// An index made by the creation script on an empty table keeps the figures of
// an empty table; one the upgrade adds to a full archive has its real ones.
// Judged by those, the engine would sort whole folders instead of walking the
// list's index: every index of the documents is measured again.
void TDatosSesion::MedirIndicesDocumentos()
{
    static const QRegularExpression nombreSimple(QStringLiteral("^[A-Z][A-Z0-9_$]*$"));
    TkvIBQuery& q = *DatosActualizacion().Consultas;
    q.close();
    q.setSql(QStringLiteral("SELECT RDB$INDEX_NAME FROM RDB$INDICES WHERE RDB$RELATION_NAME = "
                            "'DOCUMENTOS' ORDER BY RDB$INDEX_NAME"));
    q.open();
    QStringList indices;
    for (; !q.eof(); q.next())
        indices << q.fieldByName(QStringLiteral("RDB$INDEX_NAME")).asString().trimmed();
    q.close();
    for (const QString& indice : std::as_const(indices)) {
        // A name that would need quoting is not one of the program's.
        if (nombreSimple.match(indice).hasMatch())
            EjecutarSentenciaInterna(QStringLiteral("SET STATISTICS INDEX ") + indice + u';');
    }
}

void TDatosSesion::CrearTipoSAT()
{
    TDatosActualizacion& datos = DatosActualizacion();
    TkvIBQuery& q = *datos.Consultas;
    q.close();
    q.setSql(QStringLiteral("SELECT COUNT(*) AS TOTAL FROM TIPOSDOCUMENTOS"));
    q.open();
    const int tipos = q.fieldByName(QStringLiteral("TOTAL")).asInteger();
    q.close();
    if (tipos == 0)
        return;
    q.setSql(
        QStringLiteral("SELECT COUNT(*) AS TOTAL FROM TIPOSDOCUMENTOS WHERE NOMBRE = \"SAT\""));
    q.open();
    const int sat = q.fieldByName(QStringLiteral("TOTAL")).asInteger();
    q.close();
    if (sat > 0)
        return;

    q.setSql(QStringLiteral(
        "SELECT FIRST 1 CODIGO, RUTACARPETACOMPARTIDA FROM TIPOSDOCUMENTOS ORDER BY CODIGO DESC"));
    q.open();
    const QString raiz = q.fieldByName(QStringLiteral("RUTACARPETACOMPARTIDA")).asString();
    q.close();

    TkvIBDataSet& tipos_ = *datos.TiposDocumentos;
    tipos_.close();
    tipos_.open();
    tipos_.append();
    tipos_.fieldByName(QStringLiteral("NOMBRE")).setValue(QStringLiteral("SAT"));
    tipos_.fieldByName(QStringLiteral("RUTACARPETACOMPARTIDA")).setValue(raiz);
    tipos_.fieldByName(QStringLiteral("OBSERVACIONES"))
        .setValue(QStringLiteral("CREADO DESDE PLANTILLA"));
    tipos_.post();
    const int idTipo = tipos_.fieldByName(QStringLiteral("IDTIPOSDOCUMENTOS")).asInteger();

    const QString anio = QString::number(QDate::currentDate().year());
    TkvIBDataSet& lineas = *datos.LineasTipoDocumentos;
    lineas.close();
    lineas.setParam(QStringLiteral("ParIdTipoDocumento"), idTipo);
    lineas.open();
    lineas.append();
    lineas.fieldByName(QStringLiteral("CARPETACONTENEDORA"))
        .setValue(QStringLiteral("FORMULARIOS"));
    lineas.fieldByName(QStringLiteral("SUBCARPETA")).setValue(anio);
    lineas.post();
    const int idLinea = lineas.fieldByName(QStringLiteral("IDLINEASTIPODOCUMENTOS")).asInteger();

    TkvIBQuery& u = *datos.Query;
    u.close();
    u.setSql(QStringList{
        QStringLiteral(
            "UPDATE PREFERENCIAS SET SAT_ID_TIPOSDOCUMENTOS = :ParSAT_ID_TIPOSDOCUMENTOS, "),
        QStringLiteral(
            "  SAT_ID_LINEASTIPODOCUMENTOS = :ParSAT_ID_LINEASTIPODOCUMENTOS, SAT_NOMBRE = "
            ":ParSAT_NOMBRE, "),
        QStringLiteral("  SAT_CARPETACONTENEDORA = :ParSAT_CARPETACONTENEDORA, SAT_SUBCARPETA = "
                       ":ParSAT_SUBCARPETA;")});
    u.setParam(QStringLiteral("ParSAT_ID_TIPOSDOCUMENTOS"), idTipo);
    u.setParam(QStringLiteral("ParSAT_ID_LINEASTIPODOCUMENTOS"), idLinea);
    u.setParam(QStringLiteral("ParSAT_NOMBRE"), QStringLiteral("SAT"));
    u.setParam(QStringLiteral("ParSAT_CARPETACONTENEDORA"), QStringLiteral("FORMULARIOS"));
    u.setParam(QStringLiteral("ParSAT_SUBCARPETA"), anio);
    u.execSql();
    u.transaction()->commitRetaining();
    u.close();
}

void TDatosSesion::RellenarProgramaOrigen()
{
    TDatosActualizacion& datos = DatosActualizacion();
    TkvIBQuery& lista = *datos.Consultas;
    lista.close();
    lista.setSql(
        QStringLiteral("SELECT DISTINCT ID_EMPRESAADMINISTRADOR, PROGRAMAORIGEN FROM DOCUMENTOS"));
    lista.open();
    TkvIBQuery& u = *datos.Query;
    while (!lista.eof()) {
        u.close();
        u.setSql(QStringList{
            QStringLiteral("UPDATE PREFERENCIAS SET PROGRAMA_ORIGEN = :PROGRAMA_ORIGEN"),
            QStringLiteral("WHERE ID_EMPRESAADMINISTRADOR = :ID_EMPRESAADMINISTRADOR"),
            QStringLiteral("AND (PROGRAMA_ORIGEN IS NULL OR PROGRAMA_ORIGEN = '')")});
        u.setParam(QStringLiteral("PROGRAMA_ORIGEN"),
                   lista.fieldByName(QStringLiteral("PROGRAMAORIGEN")).value());
        u.setParam(QStringLiteral("ID_EMPRESAADMINISTRADOR"),
                   lista.fieldByName(QStringLiteral("ID_EMPRESAADMINISTRADOR")).value());
        u.execSql();
        u.transaction()->commitRetaining();
        u.close();
        lista.next();
    }
    lista.close();
}
