#pragma once

#include <QFileInfo>
#include <QString>
#include <QTreeWidgetItem>
#include <core/Error.h>

class QAbstractFileIconProvider;

// A folder or file that cannot be renamed, created or moved as asked.
class EShellItem : public core::Error
{
public:
    using core::Error::Error;
};

// What a node of the folder tree stands for.
enum class TTipoNodo
{
    Virtual, // the root of places: no folder of its own
    Lugar,   // a fixed place (a root folder, home, "/", a mount): never renamed
    Carpeta,
    Fichero,
};

// One node of the folder tree: a place, folder or file given by its absolute
// path. The node keeps what the tree needs to refill it without losing the
// nodes that are still there.
class TShellnode : public QTreeWidgetItem
{
public:
    TShellnode(TTipoNodo tipo, const QFileInfo& info, const QString& nombre, int orden = 0);

    TTipoNodo Tipo() const { return tipo_; }
    bool EsCarpeta() const { return tipo_ != TTipoNodo::Fichero; }
    // The absolute path; empty for the root of places.
    QString Ruta() const { return tipo_ == TTipoNodo::Virtual ? QString() : info_.filePath(); }
    // The name inside its folder, which identifies the node among its siblings.
    QString NombreFichero() const { return info_.fileName(); }
    const QFileInfo& Info() const { return info_; }
    // Places keep the order they are listed in.
    int Orden() const { return orden_; }
    bool PuedeRenombrar() const
    {
        return tipo_ == TTipoNodo::Carpeta || tipo_ == TTipoNodo::Fichero;
    }

    TShellnode* Hijo(int i) const { return static_cast<TShellnode*>(child(i)); }
    TShellnode* Padre() const { return static_cast<TShellnode*>(parent()); }

    virtual void UpdateIcons(QAbstractFileIconProvider* iconos);
    virtual QString GetDisplayName() const;
    // Renames the item in its folder and takes the new name, its descendants
    // their new paths. The name must stay one level inside the folder and must
    // not be taken; raises files::PathError or EShellItem otherwise, and the
    // node keeps its name.
    virtual void RenameItem(const QString& nombre);

    // Takes the item's fresh details (after a refill) without a new node.
    void Actualizar(const QFileInfo& info);

    // Sorting among siblings, by the tree's sort settings.
    bool operator<(const QTreeWidgetItem& otro) const override;

    bool Lleno = false;    // children read at least once
    bool Visto = false;    // still there in the refill under way
    bool Vigilado = false; // its folder is being watched

private:
    void CambiarRuta(const QString& ruta);

    TTipoNodo tipo_;
    QFileInfo info_;
    QString nombre_;
    int orden_;
};
