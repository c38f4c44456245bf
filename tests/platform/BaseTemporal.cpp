/*
 * Gives each database test its own database file in a scratch folder, built from a list of DDL
 * statements, plus helpers that run SQL with named parameters on an attachment. The constructor
 * passes the joined DDL text, the target path and a builder to prueba::CrearDesdePlantilla, then
 * attaches db_ to the file. Ejecutar leaves its change in the open transaction. Filas and Valor
 * commit after reading, so a second attachment sees what the first has done so far.
 */
#include "BaseTemporal.h"

#include <QTest>
#include <db/Statement.h>

// ruta_ is built from carpeta_, which works only because carpeta_ is declared before ruta_ in the
// class and so is constructed first.
BaseTemporal::BaseTemporal(const QStringList& ddl) : ruta_(carpeta_.ruta(QStringLiteral("a.fdb")))
{
    prueba::CrearDesdePlantilla(ddl.join(QLatin1Char('\n')), ruta_, [&ddl](const QString& ruta) {
        prueba::CrearBaseVacia(ruta);
        auto base = prueba::Conectar(ruta);
        for (const QString& sql : ddl)
            base->executeImmediate(sql);
        // Tables are usable only once their creation is committed.
        base->transaction().commit();
    });
    // The test's own attachment is opened only after the builder has committed the tables.
    db_ = prueba::Conectar(ruta_);
}

namespace {

// Binds every entry of the map to the statement's parameter of the same name; an empty map binds
// nothing.
void asignar(db::Statement& st, const QVariantMap& valores)
{
    for (auto it = valores.begin(); it != valores.end(); ++it)
        st.setParam(it.key(), it.value());
}

} // namespace

qint64 Ejecutar(db::Database& db, const QString& sql, const QVariantMap& valores)
{
    db::Statement st(db);
    st.setSql(sql);
    asignar(st, valores);
    st.execute();
    // Nothing is committed here, so the change stays visible only to this attachment until a later
    // commit, for example the one Filas makes.
    return st.rowsAffected();
}

QList<QVariantList> Filas(db::Database& db, const QString& sql, const QVariantMap& valores)
{
    QList<QVariantList> filas;
    {
        // The inner block ends the statement's life before the commit below, so no statement is
        // still open on the attachment when its transaction is committed.
        db::Statement st(db);
        st.setSql(sql);
        asignar(st, valores);
        st.execute();
        while (st.fetch()) {
            QVariantList fila;
            for (int i = 0; i < st.columnCount(); ++i)
                fila.append(st.value(i));
            filas.append(fila);
        }
    }
    db.transaction().commit();
    return filas;
}

QVariant Valor(db::Database& db, const QString& sql, const QVariantMap& valores)
{
    const QList<QVariantList> filas = Filas(db, sql, valores);
    // Gives a null QVariant both when no row matched and when the first row has no columns.
    return filas.isEmpty() || filas.first().isEmpty() ? QVariant() : filas.first().first();
}
