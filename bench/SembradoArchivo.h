#pragma once

// The data of the filing benchmarks: module databases of office size, a
// commercial database with as many source invoices as the runs need, and the
// statements the benchmarks time, written as the program writes them.

#include <QString>
#include <QStringList>

namespace db {
class Database;
}

namespace bench {

// A module database with `documentos` documents spread evenly over `lineas`
// folder lines of ten types. Line n belongs to company 1 + (n - 1) mod 3 and to
// the accounting program when n is a multiple of 7 (line 1: company 1,
// commercial program). One title in a hundred holds "URGENTE". The filing
// preferences of company 1 and the commercial program point every origin at
// line 1. Types are rooted under `raizArchivo`.
void CrearModulo(const QString& ruta, int documentos, int lineas, const QString& raizArchivo,
                 const QString& guionModulo);
// The commercial company database of the fixtures, with `facturas` more sales
// invoices (ids from kPrimeraFactura on), each a copy of the fixture's 101.
void CrearComercial(const QString& ruta, const QString& guionComercial, int facturas);
constexpr int kPrimeraFactura = 1000001;

// Attaches as SYSDBA with the password of ISC_PASSWORD (masterkey without it).
void Abrir(db::Database& base, const QString& ruta);

// Runs an isql-fb script against a database; throws with its errors.
void EjecutarGuion(const QString& guion, const QString& base);

// The browser's list statement for a folder line, and the same with its values
// written as literals and FIRST n, for isql-fb.
QStringList SentenciaCarpeta();
QString SentenciaLiteral(const QStringList& lineas,
                         const QList<std::pair<QString, QString>>& valores, int primeras);

} // namespace bench
