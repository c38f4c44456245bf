#pragma once

#include "data/BloqueoEstructura.h"

#include <QString>
#include <QStringList>

namespace db {
class Database;
}

// The folder lines of a fiscal year, which the preferences window's
// ">> Crear" buttons make for its groups. Nothing is created on disk.

// The line of the type, container and fiscal year: the one there is (the
// lowest when repeated) or a new one, under the structure lock, so that two
// clerks make one. Runs in the connection's transaction and does not commit:
// the caller's commit or rollback ends the lock.
THallado<int> LineaEjercicio(db::Database& base, int idTipo, const QString& contenedora,
                             const QString& ejercicio);

// What the user is told of the groups whose line was there already.
QString AvisoSubcarpetasExistentes(const QString& ejercicio, const QStringList& grupos);

// The question of ">> Crear Todos Automáticamente" for a fiscal year.
QString TituloCrearEjercicio(const QString& ejercicio);
QString PreguntaCrearEjercicio(const QString& ejercicio);
