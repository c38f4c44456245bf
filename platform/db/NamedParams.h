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

// Literals, comments and the "::" escape are read as SqlScanner reads them:
// a colon inside a literal or a comment starts no parameter, and "::" becomes
// one ":".
PositionalSql toPositional(const QString& sql);

} // namespace db
