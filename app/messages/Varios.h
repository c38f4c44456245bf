#pragma once

#include <QString>
#include <QStringList>

namespace db {
class Query;
}

// Shared utilities.

// A value of the executable's version strings ("FileVersion", "Comments",
// "FileDescription"); empty, after a plain message, when the file carries none.
QString LeerInfoVersion(const QString& ejecutable, const QString& nombre);
// A string of the program's own version resource, as the Windows build carried
// them ("FileVersion", "FileDescription", "Comments", "CompanyName",
// "ProductName", "ProductVersion"; names ignore letter case); empty for any
// other name.
QString InfoVersionPrograma(const QString& nombre);
// "a.b.c.d" for the program's executable; empty for any other file.
QString VersionFichero(const QString& ejecutable);
// The manual "Manuales/M54_MANUAL_LEGAJARIO.pdf" of the program folder at a
// page (from 1, as text) in the program's own viewer window.
void MostrarAyuda(const QString& pagina);
QString RutaManual();
// Linux has no working-set trim to ask for; kept so callers read as before.
void LiberarMemoria();
// The count statement that proves a rewritten query runs: "SELECT COUNT(*) AS
// CUENTA", then the query's lines from its FROM clause, without its ORDER BY.
QStringList SentenciaCuenta(const QStringList& lineas);
// Runs that count with the query's parameter values on the query's connection;
// true, or a report and the silent abort.
bool ComprobarConsulta(db::Query& consulta);
// The printed-form copy file of the program folder.
QString RutaFotocopiaTemporal();
