#pragma once

// Re-sorting a grid as the user does it: a click on the column's title, then
// a click on an item of the menu that pops up.

#include <QHeaderView>
#include <QMenu>
#include <QTest>
#include <db/Field.h>
#include <kvDBGrid.h>
#include <kvModeloColumnas.h>

namespace prueba {

// The column that shows `campo`; -1 when none does.
inline int ColumnaDeCampo(const TkvDBGrid& rejilla, const QString& campo)
{
    const auto* modelo = qobject_cast<const TkvModeloColumnas*>(rejilla.model());
    for (int i = 0; modelo && i < modelo->columnCount(); ++i)
        if (modelo->Campo(i) && modelo->Campo(i)->fieldName() == campo)
            return i;
    return -1;
}

// Clicks the title of `campo` and then the menu's item `accion` (0
// ascending, 2 descending); false when the menu never showed.
inline bool OrdenarPorTitulo(TkvDBGrid& rejilla, const QString& campo, QMenu& menu, int accion)
{
    const int columna = ColumnaDeCampo(rejilla, campo);
    if (columna < 0)
        return false;
    QHeaderView& cabecera = *rejilla.horizontalHeader();
    QTest::mouseClick(cabecera.viewport(), Qt::LeftButton, {},
                      QPoint(cabecera.sectionViewportPosition(columna) + 5, cabecera.height() / 2));
    if (!QTest::qWaitFor([&menu] { return menu.isVisible(); }))
        return false;
    QTest::mouseClick(&menu, Qt::LeftButton, {},
                      menu.actionGeometry(menu.actions().at(accion)).center());
    return QTest::qWaitFor([&menu] { return !menu.isVisible(); });
}

} // namespace prueba
