#pragma once

// What a search window shows a user when it opens: the row the list stands
// on, whether it offers the other searches, and every row it lists (read after
// the first two, which the reading moves).

#include <QComboBox>
#include <QStringList>
#include <db/DataSet.h>
#include <kvScan.h>

namespace prueba {

struct LecturaScan
{
    QString actual;
    bool otras = false;
    QStringList listados;
};

inline LecturaScan LeerScan(TkvScan& scan)
{
    LecturaScan l;
    db::DataSet& lista = scan.Consulta();
    l.otras = scan.OtrasBusquedas()->isVisible();
    if (!lista.isActive())
        return l;
    if (!lista.isEmpty())
        l.actual = lista.field(0).asString();
    lista.fetchAll();
    for (lista.first(); !lista.eof(); lista.next())
        l.listados << lista.field(0).asString();
    return l;
}

} // namespace prueba
