/*
 * Builds the statements behind the window's type, container and subfolder editors, finds the
 * folder line a container or subfolder stands for, and writes the edited preference row group by
 * group. GrabarPreferencias first settles which row to write (FilaExistente), then which groups to
 * write (GruposAEscribir, built on GruposCambiados). It then binds each chosen column as a
 * numbered parameter of one UPDATE or INSERT. UnificarPreferencias merges the rows of one company
 * and program into the lowest key. Comparisons go through MismoValorPreferencia and written values
 * through ValorEscrito, and both treat an id of 0 like null.
 */
#include "ConfiguracionReglas.h"

#include "ConfiguracionTabla.h"

#include <algorithm>
#include <db/StatementHelpers.h>

namespace {

QString F(const char* texto)
{
    return QString::fromLatin1(texto);
}

// Matches by suffix, so it is true for the two id columns of every group (type and line) and false
// for its three text columns.
bool EsColumnaId(const QString& columna)
{
    return columna.endsWith(QLatin1String("_ID_TIPOSDOCUMENTOS")) ||
           columna.endsWith(QLatin1String("_ID_LINEASTIPODOCUMENTOS"));
}

// What a column value is written as: ids as integers, nothing as null.
QVariant ValorEscrito(const QString& columna, const QVariant& valor)
{
    if (valor.isNull())
        return {};
    if (EsColumnaId(columna)) {
        bool ok = false;
        const int id = valor.toInt(&ok);
        // An id that does not convert, or converts to 0, is written as null: "abc" and "0" become
        // null, "12" becomes the integer 12.
        return ok && id != 0 ? QVariant(id) : QVariant();
    }
    // Every other non-null value is written as text, whatever type it was read as.
    return valor.toString();
}

std::optional<int> EnteroOpcional(const QVariant& valor)
{
    // A MIN over no matching lines yields null, so no line comes back as nullopt rather than 0.
    if (valor.isNull())
        return std::nullopt;
    return valor.toInt();
}

// The row to write onto: the read row while its key still exists, else the lowest key of the same
// company and program, else 0, which makes GrabarPreferencias insert.
int FilaExistente(db::Database& base, const TEscrituraPreferencias& e)
{
    // An idFila of 0 skips this lookup and goes straight to the company and program search.
    if (e.idFila > 0 &&
        !db::value(base, F("SELECT IDPREFERENCIAS FROM PREFERENCIAS WHERE IDPREFERENCIAS = :ParId"),
                   {{F("ParId"), e.idFila}})
             .isNull())
        return e.idFila;
    // The row read is gone, or there was none: another user's row of the
    // same company and program takes the changes instead of a second row.
    const QVariant otra =
        db::value(base,
                  F("SELECT MIN(IDPREFERENCIAS) FROM PREFERENCIAS WHERE (ID_EMPRESAADMINISTRADOR = "
                    ":ParIdEmpresa) AND (PROGRAMA_ORIGEN = :ParPrograma)"),
                  {{F("ParIdEmpresa"), e.idEmpresa}, {F("ParPrograma"), e.programa}});
    return otra.isNull() ? 0 : otra.toInt();
}

// Appends the five columns of each group in the given order, so positions in this list line up
// with the SELECT or SET built from it.
QStringList ColumnasDe(const QStringList& grupos)
{
    QStringList columnas;
    for (const QString& g : grupos)
        columnas << ColumnasGrupo(g);
    return columnas;
}

} // namespace

// ---- the editors' statements -------------------------------------------------

QStringList SentenciaEditorTipos()
{
    return {F("SELECT NOMBRE,"), F("IDTIPOSDOCUMENTOS"), F("FROM TIPOSDOCUMENTOS")};
}

QStringList SentenciaEditorContenedoras()
{
    // Grouping by container gives one row per container; MIN makes its id the same line
    // LineaDeContenedora returns.
    return {F("SELECT CARPETACONTENEDORA,"),
            F("MIN(IDLINEASTIPODOCUMENTOS) AS IDLINEASTIPODOCUMENTOS"),
            F("FROM LINEASTIPODOCUMENTOS"),
            F("WHERE (ID_TIPOSDOCUMENTOS = :ParIdTipo)"),
            F("GROUP BY CARPETACONTENEDORA"),
            F("ORDER BY CARPETACONTENEDORA;")};
}

QStringList SentenciaEditorSubcarpetas()
{
    // Sorted by subfolder name descending; unlike the container query, each line is its own row.
    return {F("SELECT SUBCARPETA,"), F("IDLINEASTIPODOCUMENTOS"), F("FROM LINEASTIPODOCUMENTOS"),
            F("WHERE (ID_TIPOSDOCUMENTOS = :ParIdTipo) AND (CARPETACONTENEDORA = :ParCarpeta)"),
            F("ORDER BY SUBCARPETA DESC;")};
}

QStringList FormatoEditorTipos()
{
    return {F("NOMBRE@50@Tipo Documento")};
}

QStringList FormatoEditorContenedoras()
{
    return {F("CARPETACONTENEDORA@50@Carpeta Contenedora")};
}

QStringList FormatoEditorSubcarpetas()
{
    return {F("SUBCARPETA@50@SubCarpeta")};
}

QStringList SentenciaLineasPorDefecto()
{
    return {F("SELECT CARPETACONTENEDORA, IDLINEASTIPODOCUMENTOS"), F("FROM LINEASTIPODOCUMENTOS"),
            F("WHERE (ID_TIPOSDOCUMENTOS = :ParIdTipo)"), F("ORDER BY IDLINEASTIPODOCUMENTOS")};
}

// ---- folder lines ------------------------------------------------------------

std::optional<int> LineaDeContenedora(db::Database& base, int idTipo, const QString& contenedora)
{
    // Both type and container must match; null from MIN becomes nullopt.
    return EnteroOpcional(
        db::value(base,
                  F("SELECT MIN(IDLINEASTIPODOCUMENTOS) FROM LINEASTIPODOCUMENTOS WHERE "
                    "(ID_TIPOSDOCUMENTOS = :ParIdTipo) AND (CARPETACONTENEDORA = :ParCarpeta)"),
                  {{F("ParIdTipo"), idTipo}, {F("ParCarpeta"), contenedora}}));
}

std::optional<int> LineaDeSubcarpeta(db::Database& base, int idTipo, const QString& contenedora,
                                     const QString& subcarpeta)
{
    return EnteroOpcional(db::value(
        base,
        F("SELECT MIN(IDLINEASTIPODOCUMENTOS) FROM LINEASTIPODOCUMENTOS WHERE (ID_TIPOSDOCUMENTOS "
          "= :ParIdTipo) AND (CARPETACONTENEDORA = :ParCarpeta) AND (SUBCARPETA = :ParSubcarpeta)"),
        {{F("ParIdTipo"), idTipo},
         {F("ParCarpeta"), contenedora},
         {F("ParSubcarpeta"), subcarpeta}}));
}

// ---- writing the row ---------------------------------------------------------

bool MismoValorPreferencia(const QString& columna, const QVariant& a, const QVariant& b)
{
    // Both values are turned into text, null as empty, and on an id column "0" also as empty. On
    // FCL_ID_TIPOSDOCUMENTOS, null and 0 are equal. On FCL_NOMBRE, null and "0" differ.
    const bool id = EsColumnaId(columna);
    auto normal = [id](const QVariant& v) {
        const QString texto = v.isNull() ? QString() : v.toString();
        return id && texto == QLatin1String("0") ? QString() : texto;
    };
    return normal(a) == normal(b);
}

QStringList GruposCambiados(const QVariantMap& original, const QVariantMap& actual)
{
    QStringList grupos;
    for (const TGrupoPreferencia& g : GruposPreferencias())
        for (const QString& columna : ColumnasGrupo(g.prefijo))
            if (!MismoValorPreferencia(columna, original.value(columna), actual.value(columna))) {
                grupos << g.prefijo;
                break;
            }
    return grupos;
}

namespace {

// The changed groups less the default fills that another user overtook.
QStringList GruposAEscribir(db::Database& base, const TEscrituraPreferencias& e, int id)
{
    QStringList grupos = GruposCambiados(e.original, e.actual);
    QStringList dudosos;
    for (const QString& g : grupos)
        if (e.condicionales.contains(g))
            dudosos << g;
    // With no doubtful group the stored row is not read at all.
    if (dudosos.isEmpty())
        return grupos;
    QVariantMap guardado;
    // For a new row (id 0), or a read row that is gone, guardado stays empty. A doubtful group is
    // then kept only if it was also empty when read.
    if (id > 0) {
        // Only the doubtful groups' columns are selected, and fila->at(i) pairs with columnas[i]
        // by position.
        const QStringList columnas = ColumnasDe(dudosos);
        const std::optional<QVariantList> fila =
            db::row(base,
                    F("SELECT ") + columnas.join(F(", ")) +
                        F(" FROM PREFERENCIAS WHERE IDPREFERENCIAS = :ParId"),
                    {{F("ParId"), id}});
        for (qsizetype i = 0; fila && i < columnas.size(); ++i)
            guardado.insert(columnas[i], fila->at(i));
    }
    for (const QString& g : dudosos)
        for (const QString& columna : ColumnasGrupo(g))
            if (!MismoValorPreferencia(columna, guardado.value(columna),
                                       e.original.value(columna))) {
                // The group is dropped as soon as one stored column differs from what was read;
                // the other doubtful groups are still checked.
                grupos.removeAll(g);
                break;
            }
    return grupos;
}

} // namespace

TResultadoEscritura GrabarPreferencias(db::Database& base, const TEscrituraPreferencias& e)
{
    int id = FilaExistente(base, e);
    const QStringList columnas = ColumnasDe(GruposAEscribir(base, e, id));
    // ParPrograma and ParNombreEmpresa are bound on both paths. The group columns are bound as V0,
    // V1 and so on in columnas order, so two groups give V0 to V9.
    QVariantMap valores{{F("ParPrograma"), e.programa}, {F("ParNombreEmpresa"), e.nombreEmpresa}};
    QStringList nombres;
    for (qsizetype i = 0; i < columnas.size(); ++i) {
        const QString parametro = QStringLiteral("V%1").arg(i);
        nombres << parametro;
        valores.insert(parametro, ValorEscrito(columnas[i], e.actual.value(columnas[i])));
    }

    // The UPDATE always sets program and company name, so even with no changed group the row is
    // still written.
    if (id > 0) {
        QStringList asignaciones{F("PROGRAMA_ORIGEN = :ParPrograma"),
                                 F("NOMBRE_EMPRESA = :ParNombreEmpresa")};
        for (qsizetype i = 0; i < columnas.size(); ++i)
            asignaciones << columnas[i] + F(" = :") + nombres[i];
        valores.insert(F("ParId"), id);
        db::execute(base,
                    F("UPDATE PREFERENCIAS SET ") + asignaciones.join(F(", ")) +
                        F(" WHERE IDPREFERENCIAS = :ParId"),
                    valores);
        return {id, false};
    }

    // A key drawn beforehand (idNueva) is reused; otherwise GEN_ID advances the GENIDPREFERENCIAS
    // generator by one for this row.
    id = e.idNueva > 0
             ? e.idNueva
             : db::value(base, F("SELECT GEN_ID(GENIDPREFERENCIAS, 1) FROM RDB$DATABASE")).toInt();
    valores.insert(F("ParId"), id);
    valores.insert(F("ParIdEmpresa"), e.idEmpresa);
    QStringList lista{F("IDPREFERENCIAS"), F("ID_EMPRESAADMINISTRADOR"), F("PROGRAMA_ORIGEN"),
                      F("NOMBRE_EMPRESA")};
    QStringList marcas{F(":ParId"), F(":ParIdEmpresa"), F(":ParPrograma"), F(":ParNombreEmpresa")};
    // Column names and placeholders grow in step, so the i-th group column meets :Vi.
    lista << columnas;
    for (const QString& n : nombres)
        marcas << F(":") + n;
    db::execute(base,
                F("INSERT INTO PREFERENCIAS (") + lista.join(F(", ")) + F(") VALUES (") +
                    marcas.join(F(", ")) + F(")"),
                valores);
    return {id, true};
}

int UnificarPreferencias(db::Database& base, int idEmpresa, const QString& programa)
{
    QStringList columnas;
    for (const TGrupoPreferencia& g : GruposPreferencias())
        columnas << ColumnasGrupo(g.prefijo);
    const QList<QVariantList> filas =
        db::rows(base,
                 F("SELECT IDPREFERENCIAS, ") + columnas.join(F(", ")) +
                     F(" FROM PREFERENCIAS WHERE (ID_EMPRESAADMINISTRADOR = :ParIdEmpresa) AND "
                       "(PROGRAMA_ORIGEN = :ParPrograma) ORDER BY IDPREFERENCIAS"),
                 {{F("ParIdEmpresa"), idEmpresa}, {F("ParPrograma"), programa}});
    // With no row this returns 0; with one it returns that key and writes nothing.
    if (filas.size() < 2)
        return filas.isEmpty() ? 0 : filas.first().at(0).toInt();
    // Position 0 of each fetched row is IDPREFERENCIAS, hence the i + 1 offset into the group
    // columns.
    auto valores = [&](const QVariantList& fila) {
        QVariantMap mapa;
        for (qsizetype i = 0; i < columnas.size(); ++i)
            mapa.insert(columnas[i], fila.at(i + 1));
        return mapa;
    };
    // The ORDER BY makes the first row the lowest key, the one that stays.
    const int id = filas.first().at(0).toInt();
    const QVariantMap queda = valores(filas.first());
    QVariantMap unida = queda;
    // Later rows are visited in key order, and a group is taken only while it is still empty in
    // the merge. With rows 5, 9 and 12 where FCL is empty in 5 and set in 9 and 12, it comes from
    // 9.
    for (qsizetype f = 1; f < filas.size(); ++f) {
        const QVariantMap otra = valores(filas[f]);
        for (const TGrupoPreferencia& g : GruposPreferencias()) {
            const QStringList grupo = ColumnasGrupo(g.prefijo);
            auto vacio = [&](const QVariantMap& m) {
                return std::all_of(grupo.cbegin(), grupo.cend(), [&](const QString& c) {
                    return MismoValorPreferencia(c, m.value(c), QVariant());
                });
            };
            if (vacio(unida) && !vacio(otra))
                for (const QString& c : grupo)
                    unida.insert(c, otra.value(c));
        }
    }
    // Only the groups that the merge changed relative to the kept row are updated.
    const QStringList cambiadas = ColumnasDe(GruposCambiados(queda, unida));
    if (!cambiadas.isEmpty()) {
        QStringList asignaciones;
        QVariantMap parametros{{F("ParId"), id}};
        for (qsizetype i = 0; i < cambiadas.size(); ++i) {
            asignaciones << cambiadas[i] + QStringLiteral(" = :V%1").arg(i);
            parametros.insert(QStringLiteral("V%1").arg(i),
                              ValorEscrito(cambiadas[i], unida.value(cambiadas[i])));
        }
        db::execute(base,
                    F("UPDATE PREFERENCIAS SET ") + asignaciones.join(F(", ")) +
                        F(" WHERE IDPREFERENCIAS = :ParId"),
                    parametros);
    }
    // Runs even when nothing was merged, deleting every row of the company and program except the
    // kept key.
    db::execute(base,
                F("DELETE FROM PREFERENCIAS WHERE (ID_EMPRESAADMINISTRADOR = :ParIdEmpresa) AND "
                  "(PROGRAMA_ORIGEN = :ParPrograma) AND (IDPREFERENCIAS <> :ParId)"),
                {{F("ParIdEmpresa"), idEmpresa}, {F("ParPrograma"), programa}, {F("ParId"), id}});
    return id;
}
