#pragma once

#include <QObject>
#include <QStringList>
#include <db/Database.h>
#include <db/Statement.h>
#include <memory>

class TkvIBDataSet;
class TkvIBQuery;

// The data module's datasets through which the upgrade's data steps work (the
// types and lines with their generators and audit stamps, and two scratch
// queries). The data module lives in an area above this one and hands them in
// when it is created.
struct TDatosActualizacion
{
    TkvIBQuery* Consultas = nullptr;
    TkvIBQuery* Query = nullptr;
    TkvIBDataSet* TiposDocumentos = nullptr;
    TkvIBDataSet* LineasTipoDocumentos = nullptr;
};

// The session data module: the program's three connections, each with its one
// transaction, and the schema upgrade of the module database. Created first,
// destroyed last among the data modules.
class TDatosSesion : public QObject
{
    Q_OBJECT

public:
    explicit TDatosSesion(QObject* parent = nullptr);
    ~TDatosSesion() override;

    db::Database BaseDatos;         // module database
    db::Database BaseDatos_OR3;     // the caller's company database
    db::Database IBDBAdministrador; // the accounting administration database
    db::Transaction& IBTransaccion() { return BaseDatos.transaction(); }
    db::Transaction& IBTransaccion_OR3() { return BaseDatos_OR3.transaction(); }
    db::Transaction& IBTAdministrador() { return IBDBAdministrador.transaction(); }

    // Once per start, right after the module database is opened; needs the
    // data module's datasets handed in first.
    void ActualizarBaseDatos();
    void EstablecerDatosActualizacion(const TDatosActualizacion& datos) { datos_ = datos; }
    void ComprobarVersionIni();
    void GuardarVersionIni();
    // Runs one statement on the module database and commits it; never raises.
    // False when the statement or its commit failed (it was rolled back).
    bool EjecutarSentenciaInterna(const QString& sentencia);

    bool Actualizar() const { return actualizar_; }
    // False when the module database lacks a column that the upgrade adds or
    // renames to, or an index it creates: the INI speaks for the program folder, not for each
    // database opened from it.
    bool EsquemaAlDia();

    // The program ends on a signal: what no one confirmed is rolled back now
    // and at destruction, instead of committed.
    void DescartarAlCerrar();
    // Rolls back and detaches the three connections; reports on standard
    // error only, since nobody may be there to close a dialog.
    void CerrarDescartando() noexcept;

    // The schema statements of the upgrade, in their order.
    static QStringList SentenciasActualizacion();
    // "TABLE.COLUMN" of every column those statements add to a table that
    // exists or rename to; the table they create is not among them (the
    // creation script leaves it to the upgrade).
    static QStringList ColumnasActualizacion();
    // The indexes those statements create.
    static QStringList IndicesActualizacion();
    static QString RutaVersionIni();

private:
    void DataModuleDestroy();
    void MedirIndicesDocumentos();
    void CrearTipoSAT();
    void RellenarProgramaOrigen();

    TDatosActualizacion& DatosActualizacion();

    std::unique_ptr<db::Statement> IBSQLActualizacionInterna;
    TDatosActualizacion datos_;
    bool actualizar_ = false;
    bool descartar_ = false;
};

// The one instance of the process.
TDatosSesion& DatosSesion();
bool ExisteDatosSesion();
