#pragma once

#include <QString>
#include <QStringList>

namespace db {

// A statement with its ":Name" parameters turned into positional markers.
// `names` holds one upper-cased name per marker, in order; a name that repeats
// appears once per use and all uses share one value.
struct PositionalSql
{
    QString sql;
    QStringList names;
};

// Skips string literals ("..." and '...', with doubled quotes inside) and
// comments (-- to the end of the line, /* ... */).
PositionalSql toPositional(const QString& sql);

} // namespace db
