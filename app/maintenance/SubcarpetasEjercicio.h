#pragma once

#include <QString>

namespace db {
class Database;
}

// The folder lines of a fiscal year, which the preferences window's
// ">> Crear" buttons make for its groups. Nothing is created on disk.

// The line of the type, container and fiscal year: the one there is (the
// lowest when repeated) or a new one. Runs in the connection's transaction
// and does not commit.
int LineaEjercicio(db::Database& base, int idTipo, const QString& contenedora,
                   const QString& ejercicio);

// The question of ">> Crear Todos Automáticamente" for a fiscal year.
QString TituloCrearEjercicio(const QString& ejercicio);
QString PreguntaCrearEjercicio(const QString& ejercicio);
