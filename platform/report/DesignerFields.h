#pragma once

#include "Template.h"

#include <QString>
#include <QStringList>

namespace report {

class Engine;

// The names a SELECT's result columns get, read from its select list alone:
// the alias when there is one, else the column without its table. A "*" or an
// expression without an alias cannot be named without the database and is
// left out; so is anything that is not a SELECT.
QStringList selectListFieldNames(const QString& sql);

// The fields the designer offers for one data set of `report`. With an engine
// that has a connection (or holds the program data set of that name) the
// engine answers, preparing the template's SELECT without running it; with
// none the select list is read and the data set's calculated fields follow.
// Throws what the engine throws (a statement that is not a SELECT, a column
// the database does not have).
QStringList designerFieldNames(const Template& report, const QString& dataSetName, Engine* engine);

} // namespace report
