#pragma once

#include <QList>
#include <QObject>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <memory>

class QProgressDialog;

namespace db {
class DataSet;
class DataSource;
class Field;
} // namespace db

// The fields a list shows, in field order: what the export writes.
QList<db::Field*> CamposExportados(const db::DataSet& datos);

// One column of the sheet: a field under its title.
struct TColumnaExportada
{
    db::Field* campo = nullptr;
    QString titulo;
};
// The columns of a list grid, given by its column lines
// ("field<Tab>width<Tab>title..."), in their order and under their titles;
// lines of fields the dataset lacks are left out. Without lines, the exported
// fields under their display labels.
QList<TColumnaExportada> ColumnasExportadas(const db::DataSet& datos,
                                            const QStringList& lineas = {});
// The cell of a field's current value: numbers and dates typed, text as the
// list shows it, nothing for null and binary data.
QVariant ValorExportado(const db::Field& campo);
// Writes the dataset, from its first row to its last, as one sheet: a bold
// title row of the exported fields' labels, then a row per record. Calls
// `avance` with the rows written so far after each one. Throws
// report::XlsError; the cursor is left where the rows ended.
void EscribirExcel(db::DataSet& datos, const QString& ruta,
                   const std::function<void(int)>& avance = {},
                   const QList<TColumnaExportada>& columnas = {});

// The Excel export of a data source: refuses at once a result whose count
// (from its statement) a sheet cannot hold, else asks for the ".xls" file,
// then writes the dataset with a progress window, which shows only once the file is chosen
// and from then on, under the busy cursor, while the rows are read and while
// they are written.
// Never shown itself.
class TFormExportacionExcell : public QObject
{
    Q_OBJECT

public:
    explicit TFormExportacionExcell(QObject* parent = nullptr);
    ~TFormExportacionExcell() override;

    // Cancelling the file dialog does nothing. Errors of the dialog, the
    // dataset and the writer reach the caller; the dataset's controls are
    // enabled again and its cursor put back in every case.
    // `lineas`: the column lines of the grid that shows the list; the sheet
    // takes its columns (see ColumnasExportadas).
    void ExportarDataSource(db::DataSource* origen, const QStringList& lineas = {});

    QProgressDialog* VentanaProgreso() const { return progreso_.get(); }

Q_SIGNALS:
    // After each row, once the pending events have run.
    void Avanzado(int posicion);

private:
    void Exportar(db::DataSet& datos, const QString& ruta, const QStringList& lineas);
    static void LeerTodas(db::DataSet& datos);

    std::unique_ptr<QProgressDialog> progreso_;
};

// Creates the export window, runs ExportarDataSource and frees it.
void ExportarExcel(db::DataSource* origen, const QStringList& lineas = {});
