/*
 * A tree node keeps its kind, its QFileInfo, an optional fixed display name and a place order. It
 * shows the fixed name when there is one and the file name otherwise. Its icon follows from its
 * kind, and places numbered from TShellTree::OrdenMontajes upward get a drive icon. RenameItem
 * checks the new name and refuses a clash, then renames on disk and walks the subtree through
 * CambiarRuta so that every descendant's QFileInfo follows the new path. Sorting is handed to the
 * TShellTree holding the node, with plain text order when the node sits in no such tree.
 */
#include "ShellNode.h"

#include "ShellTree.h"

#include <QAbstractFileIconProvider>
#include <QDir>
#include <files/PathRules.h>

TShellnode::TShellnode(TTipoNodo tipo, const QFileInfo& info, const QString& nombre, int orden)
    : tipo_(tipo), info_(info), nombre_(nombre), orden_(orden)
{
    setText(0, GetDisplayName());
}

QString TShellnode::GetDisplayName() const
{
    if (!nombre_.isEmpty())
        return nombre_;
    // A root path such as "/" has an empty fileName(), so the whole path is shown instead.
    return info_.fileName().isEmpty() ? info_.filePath() : info_.fileName();
}

void TShellnode::UpdateIcons(QAbstractFileIconProvider* iconos)
{
    if (!iconos) {
        // A null provider means icons are off, so any icon set earlier is cleared.
        setIcon(0, QIcon());
        return;
    }
    switch (tipo_) {
    case TTipoNodo::Virtual:
        setIcon(0, iconos->icon(QAbstractFileIconProvider::Desktop));
        break;
    case TTipoNodo::Lugar:
        // Lugares in the tree numbers mount points from OrdenMontajes upward, which is what
        // separates them from the home and standard folders here.
        if (info_.isRoot())
            setIcon(0, iconos->icon(QAbstractFileIconProvider::Computer));
        else if (orden_ >= TShellTree::OrdenMontajes)
            setIcon(0, iconos->icon(QAbstractFileIconProvider::Drive));
        else
            setIcon(0, iconos->icon(info_));
        break;
    case TTipoNodo::Carpeta:
    case TTipoNodo::Fichero:
        setIcon(0, iconos->icon(info_));
        break;
    }
}

void TShellnode::Actualizar(const QFileInfo& info)
{
    info_ = info;
    setText(0, GetDisplayName());
}

void TShellnode::CambiarRuta(const QString& ruta)
{
    info_ = QFileInfo(ruta);
    // Each child's name is read from its own old QFileInfo before the recursive call replaces it,
    // so paths are rebuilt level by level. Renaming /a to /b turns /a/c into /b/c, then /a/c/d
    // into /b/c/d.
    for (int i = 0; i < childCount(); ++i)
        Hijo(i)->CambiarRuta(ruta + QLatin1Char('/') + Hijo(i)->NombreFichero());
}

void TShellnode::RenameItem(const QString& nombre)
{
    if (!PuedeRenombrar())
        throw EShellItem(QStringLiteral("No se puede cambiar el nombre de \"%1\".").arg(text(0)));
    files::checkPathPart(nombre, EsCarpeta() ? files::PathPart::Folder : files::PathPart::File);
    if (nombre == NombreFichero())
        return;
    const QString origen = info_.filePath();
    const QString destino = info_.dir().filePath(nombre);
    // rename() would quietly replace an empty folder of that name; the same
    // item under another letter case (a FAT stick) is no clash.
    const QFileInfo existente(destino);
    // A destination that is the same item under another letter case resolves to the same canonical
    // path and is let through. A dangling symlink counts as taken: exists() is false for it, but
    // isSymLink() is true.
    if ((existente.exists() || existente.isSymLink()) &&
        existente.canonicalFilePath() != QFileInfo(origen).canonicalFilePath())
        throw EShellItem(QStringLiteral("Ya existe \"%1\" en la carpeta \"%2\".")
                             .arg(nombre, QDir::toNativeSeparators(info_.path())));
    if (!QDir().rename(origen, destino))
        throw EShellItem(QStringLiteral("No se ha podido cambiar el nombre de \"%1\" a \"%2\": "
                                        "compruebe que tiene derechos suficientes.")
                             .arg(NombreFichero(), nombre));
    // Paths change only after the disk rename worked, so any throw above leaves the node and its
    // descendants as they were.
    CambiarRuta(destino);
    setText(0, GetDisplayName());
    // The tooltip is only refreshed, never added, so a tree with tooltips off stays without them.
    if (!toolTip(0).isEmpty())
        setToolTip(0, destino);
}

bool TShellnode::operator<(const QTreeWidgetItem& otro) const
{
    const auto* arbol = qobject_cast<const TShellTree*>(treeWidget());
    // The static_cast assumes that every item passed in is a TShellnode.
    const auto& nodo = static_cast<const TShellnode&>(otro);
    return arbol ? arbol->CompararNodos(*this, nodo) < 0 : QTreeWidgetItem::operator<(otro);
}
