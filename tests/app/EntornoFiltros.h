/*
 * Sets up the shared fixture for the filter tests. EntornoFiltros makes a module database in a
 * temporary program folder and fills CLIENTES with five rows. Each Sesion then opens its own
 * connection and data modules on that database. It also builds a query named "qClientes" over
 * ListaClientes and a grid showing ColumnasClientes. Conductor keeps a dialog driver installed
 * while it is in scope.
 */
#pragma once

// A module database with a small list table, the two data modules on it and
// a grid over an aliased list query of that table: what the filter builder,
// the saved filters and the maintenance window work on in tests.

#include <BaseDatosPrueba.h>
#include <PresentadorPrueba.h>
#include <QDialog>
#include <QTest>
#include <data/ModuloDatos.h>
#include <db/DataSource.h>
#include <db/StatementHelpers.h>
#include <db/TransactionUnit.h>
#include <kvDBGrid.h>
#include <kvIBQuery.h>
#include <maintenance/EjecucionDialogos.h>
#include <memory>
#include <startup/ModuloSesion.h>
#include <startup/ValoresSesion.h>

namespace prueba {

inline const QStringList& ListaClientes()
{
    // Built once and shared by every caller. The alias C and the WHERE and ORDER BY clauses are
    // part of the statement the grid lists.
    static const QStringList sql{QStringLiteral("SELECT C.ID, C.NOMBRE, C.IMPORTE, C.ALTA"),
                                 QStringLiteral("FROM CLIENTES C"),
                                 QStringLiteral("WHERE (C.ID <> -1)"),
                                 QStringLiteral("ORDER BY C.ID;")};
    return sql;
}

inline QString LineaColumna(const char* campo, const char* titulo)
{
    // Joins the field, 10 and the title with tabs, for example "NOMBRE\t10\tNombre".
    return QLatin1String(campo) + QStringLiteral("\t10\t") + QString::fromUtf8(titulo);
}

inline QStringList ColumnasClientes()
{
    return {LineaColumna("ID", "Código"), LineaColumna("NOMBRE", "Nombre"),
            LineaColumna("IMPORTE", "Importe"), LineaColumna("ALTA", "Alta")};
}

struct EntornoFiltros
{
    Carpeta carpeta;
    QString modulo = carpeta.ruta(QStringLiteral("modulo.fdb"));

    EntornoFiltros()
    {
        // Set before the database is created, so the program folder the code looks up is this
        // temporary one.
        qputenv("LEGAJARIO_HOME", QFile::encodeName(carpeta.raiz()));
        CrearBaseModulo(modulo);
        auto base = Conectar(modulo);
        {
            db::TransactionUnit u(*base);
            // The table is created and committed in a transaction of its own; the rows then go in
            // through a second one.
            base->executeImmediate(QStringLiteral(
                "CREATE TABLE CLIENTES (ID INTEGER NOT NULL PRIMARY KEY, NOMBRE VARCHAR(40), "
                "IMPORTE DOUBLE PRECISION, ALTA TIMESTAMP)"));
            u.commit();
        }
        db::TransactionUnit u(*base);
        // The fifth name is null, and two names differ only in case and a suffix. Row i gets id
        // i+1, amount (i+1)*100 and a timestamp at noon on day i+1 of one month. For example, i=4
        // gives id 5, no name and 500.0.
        const char* nombres[] = {"Madrid", "MADRID centro", "Toledo", "Cuenca", nullptr};
        for (int i = 0; i < 5; ++i)
            db::execute(*base, QStringLiteral("INSERT INTO CLIENTES VALUES (:I, :N, :M, :A)"),
                        {{"I", i + 1},
                         {"N", nombres[i] ? QVariant(QString::fromLatin1(nombres[i])) : QVariant()},
                         {"M", (i + 1) * 100.0},
                         {"A", QDateTime(QDate(2024, 3, i + 1), QTime(12, 0))}});
        u.commit();
    }
};

// The data modules, a list query "qClientes" and its grid, for one user.
struct Sesion
{
    TDatosSesion sesion;
    std::unique_ptr<TDatos> datos;
    TkvIBQuery* consulta = nullptr;
    db::DataSource* fuente = nullptr;
    std::unique_ptr<QWidget> ventana = std::make_unique<QWidget>();
    TkvDBGrid* rejilla = nullptr;

    Sesion(const EntornoFiltros& e, const QString& usuario)
    {
        // The global session is reset and renamed for this user. The qualified ::Sesion() call is
        // needed because plain Sesion here names this struct.
        ReiniciarSesion();
        ::Sesion().NombreUsuario = usuario;
        sesion.BaseDatos.setDatabaseName(Conexion(e.modulo));
        sesion.BaseDatos.setUserName(Usuario());
        sesion.BaseDatos.setPassword(Clave());
        sesion.BaseDatos.open();
        datos = std::make_unique<TDatos>(sesion);
        consulta = new TkvIBQuery(ventana.get());
        consulta->setObjectName(QStringLiteral("qClientes"));
        consulta->setDatabase(&sesion.BaseDatos);
        consulta->setSql(ListaClientes());
        fuente = new db::DataSource(ventana.get());
        fuente->setDataSet(consulta);
        ventana->setObjectName(QStringLiteral("FormPrueba"));
        rejilla = new TkvDBGrid(ventana.get());
        rejilla->setObjectName(QStringLiteral("kvDBGridLista"));
        rejilla->setGuardarColumnas(false);
        rejilla->setDataSource(fuente);
        rejilla->setSelected(ColumnasClientes());
        // Opened last, once the data source and grid are wired to it.
        consulta->open();
    }
    ~Sesion()
    {
        // The window goes first, taking the query, data source and grid it parents, and only then
        // the data modules.
        ventana.reset();
        datos.reset();
    }

    // The current column of the grid.
    void Columna(int indice) { rejilla->setCurrentIndex(rejilla->model()->index(0, indice)); }
    QList<int> Ids()
    {
        QList<int> r;
        // Walks the whole query from its first row, so the cursor is left at its end.
        for (consulta->first(); !consulta->eof(); consulta->next())
            r << consulta->fieldByName(QStringLiteral("ID")).asInteger();
        return r;
    }
};

// Installs a dialog driver for the test's length.
struct Conductor
{
    // Installs the driver when constructed; the destructor installs null again.
    explicit Conductor(TEjecutorDialogo e) { EstablecerEjecutorDialogo(std::move(e)); }
    ~Conductor() { EstablecerEjecutorDialogo(nullptr); }
};

} // namespace prueba
