// The default folder structure: the template's document types of the calling
// program, their lines per fiscal year and the filing preferences that point
// at them.

#include "BloqueoEstructura.h"
#include "ClavesCarpeta.h"
#include "ModuloDatos.h"
#include "messages/Excepciones.h"
#include "messages/Mensajes.h"
#include "messages/TratamientoErrores.h"
#include "startup/ModuloSesion.h"
#include "startup/ValoresSesion.h"

#include <QDate>
#include <db/Statement.h>

namespace {

// Stored in OBSERVACIONES of each type that crearTipo inserts; kept types never receive it.
const QString kObservacionesPlantilla = QStringLiteral("CREADO DESDE PLANTILLA");
// The years the first-run wizard offers.
constexpr int kPrimerEjercicioMinimo = 1990;
// CrearEstructuraEn rejects a first year outside this range with ELegajario before it opens any
// transaction.
constexpr int kPrimerEjercicioMaximo = 2999;

using TTipo = TDatos::TTipoPlantilla;

// Entries come in step order. Each gives a step, a type name, a code and its containers. A
// container is a folder paired with the preference group that will point at its line: for example,
// CLIENTES goes with FCL. A step with an empty code, like step 7, is skipped by crearTipos. Step 6
// is the only one PlantillaEstructura keeps for the non-commercial program.
QList<TTipo> plantillaCompleta()
{
    return {
        {1,
         QStringLiteral("FICHEROS"),
         QStringLiteral("01"),
         {{QStringLiteral("CLIENTES"), QStringLiteral("FCL")},
          {QStringLiteral("PROVEEDORES"), QStringLiteral("FPO")},
          {QStringLiteral("MANDATOS_COBRO"), QStringLiteral("MAC")}}},
        {2,
         QStringLiteral("COMPRAS"),
         QStringLiteral("02"),
         {{QStringLiteral("PEDIDOS"), QStringLiteral("CPE")},
          {QStringLiteral("ALBARANES"), QStringLiteral("CAL")},
          {QStringLiteral("FACTURAS"), QStringLiteral("CFA")},
          {QStringLiteral("LISTADOS"), QStringLiteral("CLI")},
          {QStringLiteral("FACTURAS_E"), QStringLiteral("CFE")}}},
        {3,
         QStringLiteral("VENTAS"),
         QStringLiteral("03"),
         {{QStringLiteral("PRESUPUESTOS"), QStringLiteral("VPR")},
          {QStringLiteral("PEDIDOS"), QStringLiteral("VPE")},
          {QStringLiteral("ALBARANES"), QStringLiteral("VAL")},
          {QStringLiteral("FACTURAS"), QStringLiteral("VFA")},
          {QStringLiteral("LISTADOS"), QStringLiteral("VLI")},
          {QStringLiteral("FACTURAS_E"), QStringLiteral("VFE")}}},
        {4,
         QStringLiteral("COBROS"),
         QStringLiteral("04"),
         {{QStringLiteral("RECIBOS"), QStringLiteral("CORE")},
          {QStringLiteral("LISTADOS"), QStringLiteral("COLI")}}},
        {5,
         QStringLiteral("PAGOS"),
         QStringLiteral("05"),
         {{QStringLiteral("RECIBOS"), QStringLiteral("PARE")},
          {QStringLiteral("LISTADOS"), QStringLiteral("PALI")}}},
        {6,
         QStringLiteral("CONTABILIDAD"),
         QStringLiteral("06"),
         {{QStringLiteral("1-FACTURAS COMPRA"), QStringLiteral("CONFC")},
          {QStringLiteral("2-FACTURAS VENTA"), QStringLiteral("CONFV")},
          {QStringLiteral("3-PAGOS"), QStringLiteral("CONRP")},
          {QStringLiteral("4-COBROS"), QStringLiteral("CONRC")},
          {QStringLiteral("5-APUNTES"), QStringLiteral("CONAP")},
          {QStringLiteral("6-OTROS"), QStringLiteral("CONOT")}}},
        // The case files have a step of their own that creates nothing.
        {7, QStringLiteral("EXPEDIENTES_ASUNTOS"), QString(), {}},
        {8,
         QStringLiteral("SAT"),
         QStringLiteral("08"),
         {{QStringLiteral("FORMULARIOS"), QStringLiteral("SAT")}}},
    };
}

// ---- statements ------------------------------------------------------------

void enlazar(db::Statement& st, const QVariantMap& parametros)
{
    // Binds each entry under its own key, so every key must match a :Par name in the SQL text.
    // Entries that the SQL does not use are still passed to setParam.
    for (auto it = parametros.cbegin(); it != parametros.cend(); ++it)
        st.setParam(it.key(), it.value());
}

// For statements that return no rows. Defaulting parametros lets fixed SQL be run without an empty
// map at each call.
void ejecutar(db::Database& base, const QString& sql, const QVariantMap& parametros = {})
{
    db::Statement st(base);
    st.setSql(sql);
    enlazar(st, parametros);
    st.execute();
    st.close();
}

// The first column of every row.
QVariantList columna(db::Database& base, const QString& sql, const QVariantMap& parametros = {})
{
    db::Statement st(base);
    st.setSql(sql);
    enlazar(st, parametros);
    st.execute();
    QVariantList valores;
    // Reads until fetch reports no more rows; an empty result gives an empty list.
    while (st.fetch())
        valores << st.value(0);
    st.close();
    return valores;
}

// Returns the first column of the first row, or a null QVariant when there are no rows. COUNT(*)
// and MIN() always give one row, and MIN over no rows gives SQL NULL, which also arrives as a null
// QVariant.
QVariant valor(db::Database& base, const QString& sql, const QVariantMap& parametros = {})
{
    const QVariantList valores = columna(base, sql, parametros);
    return valores.isEmpty() ? QVariant() : valores.first();
}

// Advances the named generator by one and returns the new value. The name is spliced into the SQL
// text, and both callers pass literal names. Firebird generators sit outside transactions, so a
// unit that rolls back still uses up the ids it took.
int siguienteId(db::Database& base, const QString& generador)
{
    return valor(base, QStringLiteral("SELECT GEN_ID(%1, 1) FROM RDB$DATABASE").arg(generador))
        .toInt();
}

// What the structure writes is one unit on the module connection: committed
// at its end, rolled back on any failure. The retaining forms keep the cursors
// of the datasets that share the transaction open.
class TUnidadEstructura
{
public:
    // Committing first keeps a later rollback of the structure from discarding work that was
    // already pending. startIfNeeded then makes sure a transaction is active for the writes.
    explicit TUnidadEstructura(db::Transaction& transaccion) : transaccion_(transaccion)
    {
        // What others left pending is theirs to keep, as before any query.
        transaccion_.commitRetaining();
        transaccion_.startIfNeeded();
    }
    // Rolls back unless Confirmar completed. Errors from the rollback are logged rather than
    // thrown, because an exception leaving a destructor during unwinding would terminate the
    // program.
    ~TUnidadEstructura()
    {
        if (confirmada_)
            return;
        try {
            transaccion_.rollbackRetaining();
        } catch (const std::exception& e) {
            // The error that brought us here is the one to report; an
            // unfinished transaction is never committed anyway.
            qWarning("rollback of the folder structure failed: %s", e.what());
        }
    }
    // A copy would commit or roll back the same transaction a second time.
    TUnidadEstructura(const TUnidadEstructura&) = delete;
    TUnidadEstructura& operator=(const TUnidadEstructura&) = delete;

    // Call only after the last write. The flag is set after the commit returns, so a commit that
    // throws still leads to a rollback in the destructor.
    void Confirmar()
    {
        transaccion_.commitRetaining();
        confirmada_ = true;
    }

private:
    // Held by reference: the transaction must outlive the unit.
    db::Transaction& transaccion_;
    bool confirmada_ = false;
};

// ---- one type --------------------------------------------------------------

struct TDestino
{
    // The type, the line of the last year, the type name and the container folder that one
    // preference group is set to.
    int idTipo = 0;
    int idLinea = 0;
    QString nombre;
    QString carpeta;
};

// The types of that name still filed in: their documents are reached through
// their lines. The other types of the name are deleted with their lines, so no
// line is left without a type.
QList<int> retirarTiposSinDocumentos(db::Database& base, const QString& nombre)
{
    // Ascending ids, so the first id of the returned list is the lowest kept type of that name.
    const QVariantList ids = columna(base,
                                     QStringLiteral("SELECT IDTIPOSDOCUMENTOS FROM TIPOSDOCUMENTOS "
                                                    "WHERE NOMBRE = :ParNombre ORDER BY "
                                                    "IDTIPOSDOCUMENTOS"),
                                     {{QStringLiteral("ParNombre"), nombre}});
    QList<int> conDocumentos;
    for (const QVariant& id : ids) {
        const QVariantMap p{{QStringLiteral("ParIdTipo"), id}};
        // Counts documents of the type through its lines, since documents refer to a line, not to
        // the type.
        const int documentos =
            valor(
                base,
                QStringLiteral("SELECT COUNT(*) FROM DOCUMENTOS D INNER JOIN "
                               "LINEASTIPODOCUMENTOS L ON (D.ID_LINEATIPODOCUMENTO = "
                               "L.IDLINEASTIPODOCUMENTOS) WHERE L.ID_TIPOSDOCUMENTOS = :ParIdTipo"),
                p)
                .toInt();
        // A type with documents is kept as it is, with all its lines.
        if (documentos > 0) {
            conDocumentos << id.toInt();
            continue;
        }
        // Lines are deleted before their type so that no line ever refers to a deleted type.
        ejecutar(base,
                 QStringLiteral(
                     "DELETE FROM LINEASTIPODOCUMENTOS WHERE ID_TIPOSDOCUMENTOS = :ParIdTipo"),
                 p);
        ejecutar(base,
                 QStringLiteral("DELETE FROM TIPOSDOCUMENTOS WHERE IDTIPOSDOCUMENTOS = :ParIdTipo"),
                 p);
    }
    // Empty when every type of that name had no documents and was deleted, or when none existed.
    return conDocumentos;
}

int crearTipo(db::Database& base, const TTipo& tipo, const QString& raiz)
{
    // The id comes from the generator before the insert, so it can be returned without reading it
    // back.
    const int id = siguienteId(base, QStringLiteral("GENIDTIPOSDOCUMENTOS"));
    ejecutar(base,
             QStringLiteral("INSERT INTO TIPOSDOCUMENTOS (IDTIPOSDOCUMENTOS, CODIGO, NOMBRE, "
                            "RUTACARPETACOMPARTIDA, OBSERVACIONES) VALUES (:ParId, :ParCodigo, "
                            ":ParNombre, :ParRaiz, :ParObservaciones)"),
             {{QStringLiteral("ParId"), id},
              {QStringLiteral("ParCodigo"), tipo.codigo},
              {QStringLiteral("ParNombre"), tipo.nombre},
              {QStringLiteral("ParRaiz"), raiz},
              {QStringLiteral("ParObservaciones"), kObservacionesPlantilla}});
    return id;
}

// The line of a container and year: the one a kept type already has, or a
// new one.
int lineaDe(db::Database& base, int idTipo, const QString& carpeta, int ejercicio, bool buscar)
{
    // The subfolder is the year as text: ejercicio 2024 is looked up and stored as "2024".
    const QVariantMap p{{QStringLiteral("ParIdTipo"), idTipo},
                        {QStringLiteral("ParCarpeta"), carpeta},
                        {QStringLiteral("ParSubcarpeta"), QString::number(ejercicio)}};
    // Only a kept type can already have lines, so new types skip the query. MIN picks the lowest
    // line when several match. When none match, MIN yields NULL and a new line is inserted.
    if (buscar) {
        const QVariant existente =
            valor(base,
                  QStringLiteral("SELECT MIN(IDLINEASTIPODOCUMENTOS) FROM LINEASTIPODOCUMENTOS "
                                 "WHERE ID_TIPOSDOCUMENTOS = :ParIdTipo AND CARPETACONTENEDORA = "
                                 ":ParCarpeta AND SUBCARPETA = :ParSubcarpeta"),
                  p);
        if (!existente.isNull())
            return existente.toInt();
    }
    // A kept type's container keeps protecting its new year lines.
    return InsertarLineaConClaves(base, idTipo, carpeta, QString::number(ejercicio));
}

// ---- preferences -----------------------------------------------------------

// Every row of the company and program gets the groups: whichever of them a
// window reads then points at the new lines. A company without a row gets one.
void escribirPreferencias(db::Database& base, const TDatos::TPeticionEstructura& p,
                          const QHash<QString, TDestino>& grupos, const QString& subcarpeta)
{
    // Together with donde, these select the rows of one company and program.
    const QVariantMap fila{{QStringLiteral("ParIdEmpresa"), p.idEmpresa},
                           {QStringLiteral("ParPrograma"), p.programa}};
    const QString donde = QStringLiteral(
        " WHERE ID_EMPRESAADMINISTRADOR = :ParIdEmpresa AND PROGRAMA_ORIGEN = :ParPrograma");
    // COUNT(*) always returns a row, so the result is 0 rather than null when the company has no
    // row.
    if (valor(base, QStringLiteral("SELECT COUNT(*) FROM PREFERENCIAS") + donde, fila).toInt() ==
        0) {
        QVariantMap nueva = fila;
        nueva.insert(QStringLiteral("ParId"),
                     siguienteId(base, QStringLiteral("GENIDPREFERENCIAS")));
        ejecutar(base,
                 QStringLiteral("INSERT INTO PREFERENCIAS (IDPREFERENCIAS, "
                                "ID_EMPRESAADMINISTRADOR, PROGRAMA_ORIGEN) VALUES (:ParId, "
                                ":ParIdEmpresa, :ParPrograma)"),
                 nueva);
    }
    // NOMBRE_EMPRESA is set even when grupos is empty, so the UPDATE is never left without
    // assignments.
    QStringList asignaciones{QStringLiteral("NOMBRE_EMPRESA = :ParNombreEmpresa")};
    QVariantMap valores = fila;
    valores.insert(QStringLiteral("ParNombreEmpresa"), p.nombreEmpresa);
    valores.insert(QStringLiteral("ParSubcarpeta"), subcarpeta);
    for (auto it = grupos.cbegin(); it != grupos.cend(); ++it) {
        const QString& g = it.key();
        // Column and parameter names are built from the group. Group FCL gives
        // FCL_ID_TIPOSDOCUMENTOS = :FCLTipo, FCL_ID_LINEASTIPODOCUMENTOS = :FCLLinea, and so on.
        // All groups share the single year parameter :ParSubcarpeta.
        asignaciones << QStringLiteral("%1_ID_TIPOSDOCUMENTOS = :%1Tipo").arg(g)
                     << QStringLiteral("%1_ID_LINEASTIPODOCUMENTOS = :%1Linea").arg(g)
                     << QStringLiteral("%1_NOMBRE = :%1Nombre").arg(g)
                     << QStringLiteral("%1_CARPETACONTENEDORA = :%1Carpeta").arg(g)
                     << QStringLiteral("%1_SUBCARPETA = :ParSubcarpeta").arg(g);
        valores.insert(g + QStringLiteral("Tipo"), it->idTipo);
        valores.insert(g + QStringLiteral("Linea"), it->idLinea);
        valores.insert(g + QStringLiteral("Nombre"), it->nombre);
        valores.insert(g + QStringLiteral("Carpeta"), it->carpeta);
    }
    // One UPDATE covers every matching row, including one inserted just above.
    ejecutar(base,
             QStringLiteral("UPDATE PREFERENCIAS SET ") + asignaciones.join(QStringLiteral(", ")) +
                 donde,
             valores);
}

// Names are the type names kept by crearTipos, joined with commas.
QString avisoTiposConservados(const QStringList& nombres)
{
    return QStringLiteral("\t\n\t\nAviso: Los siguientes tipos de documentos tienen documentos "
                          "archivados y no se han eliminado: ") +
           nombres.join(QStringLiteral(", ")) +
           QStringLiteral(".\nSe conservan con su carpeta compartida, sus carpetas y sus "
                          "documentos, y se les han añadido las carpetas de la plantilla que les "
                          "faltaban.");
}

} // namespace

// Step 6 is kept only when comercial is false, and every other step only when it is true. With
// comercial true the steps are 1 to 5, 7 and 8; with false, step 6 alone.
QList<TDatos::TTipoPlantilla> TDatos::PlantillaEstructura(bool comercial)
{
    QList<TTipoPlantilla> tipos;
    for (const TTipoPlantilla& t : plantillaCompleta()) {
        if ((t.paso == 6) != comercial)
            tipos << t;
    }
    return tipos;
}

// Primero 2021 and actual 2024 give 2021, 2022, 2023 and 2024. When primero is after actual, the
// list holds primero alone, so it is never empty.
QList<int> TDatos::EjerciciosEstructura(int primero, int actual)
{
    QList<int> ejercicios{primero};
    for (int e = primero + 1; e <= actual; ++e)
        ejercicios << e;
    return ejercicios;
}

namespace {

// Shown by CrearEstructura when the result is not creada.
const QString kYaCreada =
    QStringLiteral("\t\n\t\nOtro usuario ya ha creado la estructura de carpetas mientras tanto: "
                   "no se ha creado otra.");

// The template's types under the lock: with a line per container and year
// and the company's preferences pointing at the last year's lines. The types
// of a kept name that still have documents are completed instead.
QStringList crearTipos(db::Database& base, const TDatos::TPeticionEstructura& p)
{
    // Lines span the years from the first year up to the year of p.hoy.
    const QList<int> ejercicios = TDatos::EjerciciosEstructura(p.primerEjercicio, p.hoy.year());
    QStringList conservados;
    QHash<QString, TDestino> grupos;
    for (const TTipo& tipo : TDatos::PlantillaEstructura(p.comercial)) {
        // Types without a code, such as step 7, create no type, no lines and no group.
        if (tipo.codigo.isEmpty())
            continue;
        const QList<int> enUso = retirarTiposSinDocumentos(base, tipo.nombre);
        const bool reutilizado = !enUso.isEmpty();
        if (reutilizado)
            conservados << tipo.nombre;
        // The lowest kept id takes the new lines. Any other kept type of the same name is left
        // untouched.
        const int idTipo = reutilizado ? enUso.first() : crearTipo(base, tipo, p.raiz);
        for (const TDatos::TContenedoraPlantilla& c : tipo.contenedoras) {
            // After the loop, ultima holds the line of the last year. Ejercicios is never empty,
            // so ultima is always set.
            int ultima = 0;
            for (int ejercicio : ejercicios)
                ultima = lineaDe(base, idTipo, c.carpeta, ejercicio, reutilizado);
            // Containers without a group get lines but no preference columns.
            if (!c.grupo.isEmpty())
                grupos.insert(c.grupo, {idTipo, ultima, tipo.nombre, c.carpeta});
        }
    }
    // The preferences' subfolder is the last year, the same year as the lines stored in grupos.
    escribirPreferencias(base, p, grupos, QString::number(ejercicios.last()));
    return conservados;
}

bool hayTipos(db::Database& base)
{
    // Any type row at all counts, whatever its name or origin.
    return valor(base, QStringLiteral("SELECT COUNT(*) FROM TIPOSDOCUMENTOS")).toInt() > 0;
}

} // namespace

TDatos::TResultadoEstructura TDatos::CrearEstructuraEn(db::Database& base,
                                                       const TPeticionEstructura& peticion)
{
    // Both checks run before the unit opens, so an invalid request leaves the database as it was.
    if (peticion.primerEjercicio < kPrimerEjercicioMinimo ||
        peticion.primerEjercicio > kPrimerEjercicioMaximo)
        throw ELegajario(QStringLiteral("El ejercicio inicial debe estar entre %1 y %2.")
                             .arg(kPrimerEjercicioMinimo)
                             .arg(kPrimerEjercicioMaximo));
    if (peticion.raiz.trimmed().isEmpty())
        throw ELegajario(QStringLiteral("Falta la ruta de la carpeta compartida."));
    // From here on, any exception leaves through the unit's destructor, which rolls back.
    TUnidadEstructura unidad(base.transaction());
    // The first-run wizard was offered on a database without types: another
    // clerk's structure may be there by now. The editor's replaces it.
    std::function<std::optional<QStringList>()> buscar;
    // Without soloSinTipos, buscar stays an empty std::function. With it, existing types are
    // reported as found, with an empty list of kept names.
    if (peticion.soloSinTipos)
        buscar = [&base]() -> std::optional<QStringList> {
            return hayTipos(base) ? std::optional<QStringList>(QStringList()) : std::nullopt;
        };
    const THallado<QStringList> hecho = BuscarOCrear<QStringList>(
        base, buscar, [&base, &peticion] { return crearTipos(base, peticion); });
    // Reached only if BuscarOCrear returns; a throw skips the commit.
    unidad.Confirmar();
    // creada is true unless the structure was found already there.
    return {!hecho.yaEstaba, hecho.valor};
}

TDatos::TPeticionEstructura TDatos::PeticionEstructura(const QString& raiz,
                                                       int primerEjercicio) const
{
    const TValoresSesion& s = Sesion();
    TPeticionEstructura p;
    p.raiz = raiz;
    p.primerEjercicio = primerEjercicio;
    // When FechaEstructura is set, its date fixes the current year in place of the system date.
    p.hoy = FechaEstructura ? FechaEstructura() : QDate::currentDate();
    p.comercial = s.EsProgramaComercial();
    p.programa = s.ProgramaOrigen;
    p.idEmpresa = s.IdEmpresaAdministrador;
    p.nombreEmpresa = s.NombreCarpetaEmpresa;
    return p;
}

TDatos::TResultadoEstructura TDatos::CrearEstructura(const TPeticionEstructura& peticion)
{
    // Both datasets are reopened after the commit so they show the new rows. Preferences are
    // reopened with the session's company parameter.
    const TResultadoEstructura r = CrearEstructuraEn(sesion_.BaseDatos, peticion);
    tTiposDocumentos->close();
    tTiposDocumentos->open();
    tPreferencias->close();
    tPreferencias->setParam(QStringLiteral("ParIdEmpresaAdministrador"),
                            Sesion().IdEmpresaAdministrador);
    tPreferencias->open();
    // The "already created" notice takes precedence; the kept-types notice is shown only when this
    // call created the structure.
    if (!r.creada)
        MensajeAviso(kYaCreada);
    else if (!r.conservados.isEmpty())
        MensajeAviso(avisoTiposConservados(r.conservados));
    return r;
}

QStringList TDatos::CrearEstructuraPorDefecto(const QString& raiz, int primerEjercicio)
{
    // The editor's path: soloSinTipos stays false, so the structure is always written.
    return CrearEstructura(PeticionEstructura(raiz, primerEjercicio)).conservados;
}

bool TDatos::CrearEstructuraInicial(const QString& raiz, int primerEjercicio)
{
    TPeticionEstructura p = PeticionEstructura(raiz, primerEjercicio);
    p.soloSinTipos = true;
    // The wizard's path: it creates nothing when the database already has any type.
    return CrearEstructura(p).creada;
}
