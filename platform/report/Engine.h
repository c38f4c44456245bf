#pragma once

#include "Prepared.h"
#include "Template.h"

#include <QHash>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <db/DataSet.h>
#include <functional>

namespace db {
class Database;
} // namespace db

namespace report {

// Lays a template out into prepared pages.
//
// Data sets come by name (matched without regard to case):
// - the program's, handed over with addDataSet(): any platform/db data set, a
//   query or a memory table. The report's data set is walked row by row from
//   its first row, and its cursor goes back where it was afterwards; any other
//   program data set prints its current row.
// - the template's own: each SELECT runs on setDatabase()'s connection, in a
//   read-only transaction of its own that ends with the preparation, so a
//   template can neither change data nor see work the program has not yet
//   committed. Any statement but a SELECT is refused.
// A name both have is the program's.
class Engine
{
public:
    Engine();
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    void addDataSet(const QString& name, db::DataSet* dataSet);
    void removeDataSet(const QString& name);
    void clearDataSets();
    QStringList dataSetNames() const;
    db::DataSet* dataSet(const QString& name) const;

    void setDatabase(db::Database* database) { database_ = database; }
    db::Database* database() const { return database_; }

    // The rows the detail band prints, in place of the template's own choice;
    // nullptr gives the choice back to the template.
    void setReportDataSet(db::DataSet* dataSet) { reportDataSet_ = dataSet; }
    db::DataSet* reportDataSet() const { return reportDataSet_; }

    // Told after every finished page, and after every chunk read while the
    // report's rows are counted before the first page; asked after every row
    // and every chunk whether to stop. All optional.
    struct Progress
    {
        std::function<void(const PreparedReport& report, int records)> pageReady;
        std::function<bool()> cancelled;
        std::function<void(int records)> counting;
    };

    // Fills `into` page by page. The result is complete unless cancelled;
    // a cancelled run returns false and keeps the pages made so far. Throws
    // TemplateError for a template that cannot run and db errors of its SELECTs.
    bool prepare(const Template& report, PreparedReport& into, const Progress& progress = {});
    PreparedReport prepare(const Template& report);

    // The fields a designer can offer for a data set: a program data set's
    // fields, or the columns of a template SELECT (prepared, not run) followed
    // by its calculated fields.
    QStringList fieldNames(const Template& report, const QString& dataSetName);

    // Empty when the expression is well formed, else what is wrong with it.
    static QString checkExpression(const QString& expression);

private:
    struct Run;
    QString nameOf(const db::DataSet* dataSet) const;
    QList<QPair<QString, QPointer<db::DataSet>>> dataSets_;
    db::Database* database_ = nullptr;
    QPointer<db::DataSet> reportDataSet_;
};

} // namespace report
