#pragma once

#include "ShellNode.h"

#include <QFile>
#include <QFileInfo>
#include <QFlags>
#include <QHash>
#include <QPointer>
#include <QSet>
#include <QStringList>
#include <QTimer>
#include <QTreeWidget>
#include <functional>
#include <memory>

class QFileIconProvider;
class QFileSystemWatcher;
class QMenu;
class QSocketNotifier;

enum TShellOption
{
    TF_FOLDERS = 0x1,
    TF_NONFOLDERS = 0x2,
    TF_HIDDEN = 0x4,
};
Q_DECLARE_FLAGS(TShellOptions, TShellOption)
Q_DECLARE_OPERATORS_FOR_FLAGS(TShellOptions)

// The special folders a root can be. Those with a folder of their own on this
// system map to it; the others (printers, fonts ...) fall back to the desktop.
enum TPidls
{
    PIDL_DESKTOP,
    PIDL_PROGRAMS,
    PIDL_CONTROLS,
    PIDL_PRINTERS,
    PIDL_PERSONAL,
    PIDL_FAVORITES,
    PIDL_STARTUP,
    PIDL_RECENT,
    PIDL_SENDTO,
    PIDL_BITBUCKET,
    PIDL_STARTMENU,
    PIDL_DESKTOPDIRECTORY,
    PIDL_DRIVES,
    PIDL_NETWORK,
    PIDL_NETHOOD,
    PIDL_FONTS,
    PIDL_TEMPLATES,
    PIDL_USERDEFINED,
};

enum TFileSortType
{
    so_Name,
    so_Size,
    so_Type,
    so_Date,
};

enum TFileSortOrder
{
    so_Ascending,
    so_Descending,
};

enum TPopupMenuMode
{
    pmm_System, // the tree's own menu of folder commands (TShellMenu)
    pmm_PopupMenu,
};

// A lazily filled tree of folders (and, optionally, files). The desktop root
// lists the places of this machine: home, the desktop and the other user
// folders, "/" and the mounted media; a folder root lists that folder. Hidden
// (dot) items are left out unless TF_HIDDEN, symbolic links always, as the
// desktop program left out shortcuts.
//
// A node's children are read when it is first expanded (again at every
// expansion with UpdAuto). The folders of expanded nodes are watched through
// QFileSystemWatcher (inotify: one watch per folder, no subtrees, and a
// per-user limit on watches, hence only expanded folders and never a whole
// subtree); a change refills that node on the GUI thread, through the event
// loop, keeping the nodes still there. Mounts and unmounts are seen through
// POLLPRI on /proc/self/mountinfo, which QFileSystemWatcher does not report.
class TShellTree : public QTreeWidget
{
    Q_OBJECT

public:
    // Places from this order on are mounted media.
    static constexpr int OrdenMontajes = 100;

    explicit TShellTree(QWidget* parent = nullptr);
    ~TShellTree() override;

    bool RootUsePIDL() const { return rootUsePIDL_; }
    void SetRootUsePIDL(bool valor);
    TPidls RootPIDL() const { return rootPIDL_; }
    void SetRootPIDL(TPidls valor);
    // The root folder when !RootUsePIDL: its nearest existing folder is used,
    // "/" when there is none.
    QString RootDir() const { return rootDir_; }
    void SetRootDir(const QString& valor);

    TShellOptions Options() const { return options_; }
    void SetOptions(TShellOptions valor);

    // The selected node's path; empty when nothing or the root of places is
    // selected. Setting it selects and expands the node of the nearest existing
    // folder, or the deepest node on the way to it (the root when the folder
    // is not under it).
    QString Path() const;
    void SetPath(const QString& ruta);

    bool ShowIcons() const { return showIcons_; }
    void SetShowIcons(bool valor);
    bool ToolTips() const { return toolTips_; }
    void SetToolTips(bool valor);

    QString FileMask() const { return mascaras_.join(QLatin1Char(';')); }
    void SetFileMask(const QString& valor);
    bool FileMaskUse() const { return fileMaskUse_; }
    void SetFileMaskUse(bool valor);
    TFileSortType FileSortType() const { return sortType_; }
    void SetFileSortType(TFileSortType valor);
    TFileSortOrder FileSortOrder() const { return sortOrder_; }
    void SetFileSortOrder(TFileSortOrder valor);

    bool ReadOnly() const { return readOnly_; }
    void SetReadOnly(bool valor);

    // Refill a watched folder's node when the folder changes.
    bool UpdAutoThread = true;
    // Refill a node at every expansion, not only the first.
    bool UpdAuto = true;
    // ... and its expanded descendants with it.
    bool UpdAutoRec = false;
    // Errors of the menu's commands and of renames are shown to the user.
    bool ShowMessages = true;
    TPopupMenuMode PopupMenuMode = pmm_System;
    QPointer<QMenu> PopupMenu;

    std::function<void(TShellTree&, const QFileInfo& fichero, bool& permitir)> OnFileAdd;
    std::function<void(TShellTree&, TShellnode* nodo, bool& permitir)> OnPopupMenu;
    std::function<void(TShellTree&, TShellnode* nodo, bool& permitir)> OnExpanding;
    std::function<void(TShellTree&, TShellnode* nodo, QString& texto)> OnEdited;
    std::function<void(TShellTree&, TShellnode* nodo)> OnChange;

    TShellnode* Raiz() const;
    TShellnode* Seleccionado() const;
    // The node of a path among the nodes already read; nothing is read.
    TShellnode* BuscarNodo(const QString& ruta) const;
    // Rereads the children of the root and of every expanded node.
    void Refrescar();
    // Rereads a node's children (and its expanded descendants' with
    // `recursivo`), keeping the nodes that are still there.
    void RefrescarNodo(TShellnode* nodo, bool recursivo = false);
    // Renames a node's item as an in-place edit ending with `texto` does. An
    // error is shown (ShowMessages) and the node keeps its name; false then.
    bool RenombrarNodo(TShellnode* nodo, QString texto);
    // Opens the node's menu at a point of the screen, as a right click does.
    void MostrarMenu(TShellnode* nodo, const QPoint& global);
    // The folders watched now.
    QStringList RutasVigiladas() const;

    // Sorting of siblings: places in their order, folders before files,
    // folders by name, files by FileSortType in FileSortOrder. -1, 0 or 1.
    int CompararNodos(const TShellnode& a, const TShellnode& b) const;

protected:
    virtual void LoadSystemImages();
    virtual bool CanShowPopupMenu(TShellnode* nodo);
    virtual void InitRoot();

    void contextMenuEvent(QContextMenuEvent* evento) override;
    void showEvent(QShowEvent* evento) override;
    // One page per notch of the wheel, down for a turn towards the user.
    void wheelEvent(QWheelEvent* evento) override;

private:
    // Wheel turns smaller than a notch (touchpads) add up to one.
    int restoRueda_ = 0;

    struct Entrada
    {
        TTipoNodo tipo;
        QFileInfo info;
        QString nombre;
        int orden = 0;
    };

    void Reconstruir();
    QString CarpetaRaiz() const;
    QList<Entrada> Lugares() const;
    QList<Entrada> Listar(const QString& carpeta, int limite) const;
    bool Admitir(const QFileInfo& info) const;
    bool TieneHijos(const QString& carpeta) const;
    void Llenar(TShellnode* nodo, bool recursivo);
    TShellnode* Colocar(TShellnode* padre, const Entrada& entrada);
    void PonerIndicador(TShellnode* nodo);
    void Vigilar(TShellnode* nodo);
    void DejarDeVigilar(TShellnode* nodo);
    void ReordenarTodo(TShellnode* nodo);
    void AplicarIconos(TShellnode* nodo, bool recursivo);
    void AlExpandir(QTreeWidgetItem* item);
    void AlContraer(QTreeWidgetItem* item);
    void AlCambiarCarpeta(const QString& ruta);
    void RefrescarPendientes();
    void AbrirMontajes();
    void AlCambiarMontajes();
    TShellnode* NodoDeIndice(const QModelIndex& indice) const;

    bool rootUsePIDL_ = true;
    TPidls rootPIDL_ = PIDL_DESKTOP;
    QString rootDir_ = QStringLiteral("/");
    TShellOptions options_ = TF_FOLDERS;
    bool showIcons_ = true;
    bool toolTips_ = true;
    QStringList mascaras_{QStringLiteral("*.*")};
    bool fileMaskUse_ = false;
    TFileSortType sortType_ = so_Name;
    TFileSortOrder sortOrder_ = so_Ascending;
    bool readOnly_ = false;
    bool raizLista_ = false;

    std::unique_ptr<QFileIconProvider> iconos_;
    QFileSystemWatcher* vigilante_;
    // Nodes per watched folder: a folder may show twice (home, ~/Documentos).
    QHash<QString, int> vigilancias_;
    QSet<QString> pendientes_;
    QTimer refresco_;
    QFile montajes_;
    QPointer<QSocketNotifier> avisoMontajes_;
    QStringList puntosMontaje_;
};
