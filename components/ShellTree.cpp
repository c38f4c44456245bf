/*
 * A folder tree widget whose root is either a fixed folder or a virtual "Escritorio" node; the
 * virtual root is used when the chosen special folder resolves to nothing, and its children are
 * the places from Lugares. Children are read lazily. Llenar lists a folder and matches entries to
 * existing nodes through the Visto flag, by name, or by path under the virtual root. It then
 * deletes the nodes not seen and sorts the rest through CompararNodos. Only folders visible with
 * all their ancestors expanded are watched. QFileSystemWatcher changes collect in pendientes_ and
 * are refilled on the next event-loop pass, and mount table changes refill the places. In-place
 * renames go from the delegate to RenombrarNodo, and user callbacks run inside EjecutarPaso.
 */
#include "ShellTree.h"

#include "ShellMenu.h"
#include "ShellNombres.h"
#include "kvControles.h"
#include "kvPreguntas.h"

#include <QContextMenuEvent>
#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFileIconProvider>
#include <QFileSystemWatcher>
#include <QLineEdit>
#include <QMenu>
#include <QScrollBar>
#include <QShowEvent>
#include <QSocketNotifier>
#include <QStandardPaths>
#include <QStyledItemDelegate>
#include <QWheelEvent>
#include <algorithm>

namespace {

// This file is read for the list of mount points and is also kept open in montajes_ to receive
// change notices.
const QString rutaMontajes = QStringLiteral("/proc/self/mountinfo");

// The in-place editor hands the typed name to the tree instead of writing it
// into the node: only a rename that worked changes the text.
class EditorNombres : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // Set by the tree; while empty, the delegate writes the text into the model as usual.
    std::function<void(const QModelIndex&, const QString&)> alEditar;

    void setModelData(QWidget* editor, QAbstractItemModel* modelo,
                      const QModelIndex& indice) const override
    {
        const auto* linea = qobject_cast<QLineEdit*>(editor);
        if (!linea || !alEditar) {
            QStyledItemDelegate::setModelData(editor, modelo, indice);
            return;
        }
        // The model is not written: RenameItem sets the text itself on success, so a failed rename
        // leaves the old name on screen.
        alEditar(indice, linea->text());
    }
};

int signo(qint64 v)
{
    return v < 0 ? -1 : (v > 0 ? 1 : 0);
}

// Maps a special-folder id to a folder on this system. Ids without a mapping, or a location that
// is not an existing folder, give empty, which makes InitRoot build the virtual root.
QString carpetaEspecial(TPidls pidl)
{
    QStandardPaths::StandardLocation lugar;
    switch (pidl) {
    case PIDL_PERSONAL:
        lugar = QStandardPaths::DocumentsLocation;
        break;
    case PIDL_DESKTOPDIRECTORY:
        lugar = QStandardPaths::DesktopLocation;
        break;
    case PIDL_PROGRAMS:
    case PIDL_STARTMENU:
        lugar = QStandardPaths::ApplicationsLocation;
        break;
    case PIDL_FONTS:
        lugar = QStandardPaths::FontsLocation;
        break;
    case PIDL_DRIVES:
        return QStringLiteral("/");
    default:
        return QString();
    }
    const QString ruta = QStandardPaths::writableLocation(lugar);
    return QFileInfo(ruta).isDir() ? QDir::cleanPath(ruta) : QString();
}

bool dentroDe(const QString& base, const QString& ruta)
{
    // Every absolute path lies within "/", and appending "/" to it would give "//".
    if (base == u"/")
        return ruta.startsWith(QLatin1Char('/'));
    // The separator check keeps "/data2" out of "/data".
    return ruta == base || ruta.startsWith(base + QLatin1Char('/'));
}

// The node and all its ancestors are expanded: its children are on show.
bool desplegado(const QTreeWidgetItem* item)
{
    for (; item; item = item->parent()) {
        if (!item->isExpanded())
            return false;
    }
    return true;
}

// Pre-order: the node, then each child's subtree in turn.
void recorrer(TShellnode* nodo, const std::function<void(TShellnode*)>& paso)
{
    paso(nodo);
    for (int i = 0; i < nodo->childCount(); ++i)
        recorrer(nodo->Hijo(i), paso);
}

} // namespace

TShellTree::TShellTree(QWidget* parent)
    : QTreeWidget(parent), vigilante_(new QFileSystemWatcher(this))
{
    setHeaderHidden(true);
    setColumnCount(1);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::SelectedClicked);
    resize(170, 270);

    auto* editor = new EditorNombres(this);
    editor->alEditar = [this](const QModelIndex& indice, const QString& texto) {
        if (TShellnode* nodo = NodoDeIndice(indice))
            RenombrarNodo(nodo, texto);
    };
    setItemDelegate(editor);

    connect(this, &QTreeWidget::itemExpanded, this, &TShellTree::AlExpandir);
    connect(this, &QTreeWidget::itemCollapsed, this, &TShellTree::AlContraer);
    // clear() in Reconstruir empties the current item, and OnChange then receives a null node.
    connect(this, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* actual) {
        if (OnChange)
            EjecutarPaso(QStringLiteral("el cambio de carpeta"),
                         [&] { OnChange(*this, static_cast<TShellnode*>(actual)); });
    });
    connect(vigilante_, &QFileSystemWatcher::directoryChanged, this, &TShellTree::AlCambiarCarpeta);
    // A single-shot timer with interval 0 lets several directoryChanged signals in one event-loop
    // pass collapse into one RefrescarPendientes.
    refresco_.setSingleShot(true);
    refresco_.setInterval(0);
    connect(&refresco_, &QTimer::timeout, this, &TShellTree::RefrescarPendientes);

    // Mount points must be known before Reconstruir, because the virtual root's places include
    // them. The icon provider must exist before InitRoot applies the first icons.
    AbrirMontajes();
    LoadSystemImages();
    Reconstruir();
}

TShellTree::~TShellTree() = default;

// --- properties ---

void TShellTree::SetRootUsePIDL(bool valor)
{
    if (valor == rootUsePIDL_)
        return;
    rootUsePIDL_ = valor;
    Reconstruir();
}

void TShellTree::SetRootPIDL(TPidls valor)
{
    if (valor == rootPIDL_)
        return;
    rootPIDL_ = valor;
    // The special folder only matters while rootUsePIDL_ is set, just as rootDir_ only matters
    // while it is clear.
    if (rootUsePIDL_)
        Reconstruir();
}

void TShellTree::SetRootDir(const QString& valor)
{
    if (valor == rootDir_)
        return;
    rootDir_ = valor;
    if (!rootUsePIDL_)
        Reconstruir();
}

void TShellTree::SetOptions(TShellOptions valor)
{
    if (valor == options_)
        return;
    options_ = valor;
    Refrescar();
}

void TShellTree::SetShowIcons(bool valor)
{
    if (valor == showIcons_)
        return;
    showIcons_ = valor;
    // Nodes keep the icon they were given, so the whole existing tree is redone.
    if (TShellnode* raiz = Raiz())
        AplicarIconos(raiz, true);
}

void TShellTree::SetToolTips(bool valor)
{
    if (valor == toolTips_)
        return;
    toolTips_ = valor;
    if (TShellnode* raiz = Raiz()) {
        recorrer(raiz, [this](TShellnode* nodo) {
            nodo->setToolTip(0, toolTips_ ? QDir::toNativeSeparators(nodo->Ruta()) : QString());
        });
    }
}

void TShellTree::SetFileMask(const QString& valor)
{
    // The texts are compared as split lists, so "*.c; *.h" and "*.c;*.h" count as the same mask
    // and trigger no refill.
    const QStringList mascaras = PartirMascaras(valor.trimmed());
    if (mascaras == mascaras_)
        return;
    mascaras_ = mascaras;
    // Masks only filter files, so when files are not listed there is nothing to refill.
    if (options_ & TF_NONFOLDERS)
        Refrescar();
}

void TShellTree::SetFileMaskUse(bool valor)
{
    if (valor == fileMaskUse_)
        return;
    fileMaskUse_ = valor;
    if (options_ & TF_NONFOLDERS)
        Refrescar();
}

void TShellTree::SetFileSortType(TFileSortType valor)
{
    if (valor == sortType_)
        return;
    sortType_ = valor;
    // Only the order changes, so nodes are re-sorted in place without reading the disk.
    if (TShellnode* raiz = Raiz())
        ReordenarTodo(raiz);
}

void TShellTree::SetFileSortOrder(TFileSortOrder valor)
{
    if (valor == sortOrder_)
        return;
    sortOrder_ = valor;
    if (TShellnode* raiz = Raiz())
        ReordenarTodo(raiz);
}

void TShellTree::SetReadOnly(bool valor)
{
    // Edit triggers are the only switch for in-place rename; MostrarMenu reads readOnly_ for the
    // menu.
    readOnly_ = valor;
    setEditTriggers(valor ? QAbstractItemView::NoEditTriggers
                          : QAbstractItemView::EditKeyPressed | QAbstractItemView::SelectedClicked);
}

// --- nodes ---

TShellnode* TShellTree::Raiz() const
{
    return static_cast<TShellnode*>(topLevelItem(0));
}

TShellnode* TShellTree::Seleccionado() const
{
    return static_cast<TShellnode*>(currentItem());
}

TShellnode* TShellTree::NodoDeIndice(const QModelIndex& indice) const
{
    return static_cast<TShellnode*>(itemFromIndex(indice));
}

TShellnode* TShellTree::BuscarNodo(const QString& ruta) const
{
    const QString buscada = QDir::cleanPath(ruta);
    TShellnode* hallado = nullptr;
    if (TShellnode* raiz = Raiz()) {
        recorrer(raiz, [&](TShellnode* nodo) {
            // The first match in pre-order wins, though the walk still visits the rest of the
            // tree. The virtual root is skipped because its empty path could otherwise match.
            if (!hallado && nodo->Tipo() != TTipoNodo::Virtual && nodo->Ruta() == buscada)
                hallado = nodo;
        });
    }
    return hallado;
}

QStringList TShellTree::RutasVigiladas() const
{
    QStringList rutas = vigilante_->directories();
    rutas.sort();
    return rutas;
}

QString TShellTree::Path() const
{
    const TShellnode* nodo = Seleccionado();
    return nodo ? nodo->Ruta() : QString();
}

void TShellTree::SetPath(const QString& ruta)
{
    TShellnode* nodo = Raiz();
    if (!nodo)
        return;
    // A missing folder is replaced by its nearest existing ancestor, so "/srv/gone/sub" selects
    // "/srv".
    const QString objetivo = CarpetaExistenteMasCercana(ruta);
    if (!objetivo.isEmpty() && objetivo == Path())
        return;
    // Under the virtual root the descent starts at the listed place with the longest path holding
    // the target. If "/srv" and "/srv/data" are both places, "/srv/data/a" starts at the latter.
    if (nodo->Tipo() == TTipoNodo::Virtual && !objetivo.isEmpty()) {
        if (!nodo->Lleno)
            Llenar(nodo, false);
        // The place nearest to the folder: ~/Documentos rather than home.
        TShellnode* lugar = nullptr;
        for (int i = 0; i < nodo->childCount(); ++i) {
            TShellnode* hijo = nodo->Hijo(i);
            if (dentroDe(hijo->Ruta(), objetivo) &&
                (!lugar || hijo->Ruta().size() > lugar->Ruta().size()))
                lugar = hijo;
        }
        if (lugar)
            nodo = lugar;
    }
    if (!objetivo.isEmpty() && nodo->Tipo() != TTipoNodo::Virtual &&
        dentroDe(nodo->Ruta(), objetivo)) {
        // The rest of the path below the start node: start "/srv" with target "/srv/a/b" gives
        // ["a", "b"]. Under "/", SkipEmptyParts drops the leading slash.
        const QStringList partes =
            objetivo.mid(nodo->Ruta().size()).split(QLatin1Char('/'), Qt::SkipEmptyParts);
        for (const QString& parte : partes) {
            // Expanding a collapsed node lets AlExpandir fill it. Llenar below covers a node that
            // was already expanded or that AlExpandir ignored.
            nodo->setExpanded(true);
            if (!nodo->Lleno)
                Llenar(nodo, false);
            TShellnode* siguiente = nullptr;
            for (int i = 0; i < nodo->childCount() && !siguiente; ++i) {
                if (nodo->Hijo(i)->EsCarpeta() && nodo->Hijo(i)->NombreFichero() == parte)
                    siguiente = nodo->Hijo(i);
            }
            // A part not found among the child folders (hidden, filtered out or not a folder)
            // stops the descent at the deepest node reached.
            if (!siguiente)
                break;
            nodo = siguiente;
        }
    }
    // With an empty target, the root is selected.
    setCurrentItem(nodo);
    nodo->setExpanded(true);
    scrollToItem(nodo);
}

// --- building and filling ---

void TShellTree::LoadSystemImages()
{
    iconos_ = std::make_unique<QFileIconProvider>();
    iconos_->setOptions(QFileIconProvider::DontUseCustomDirectoryIcons);
}

void TShellTree::Reconstruir()
{
    // The selected path is saved before clear() deletes the nodes, then sought again in the new
    // tree.
    const QString ruta = Path();
    // While false, AlExpandir ignores expansions, so clear() and the building of the new root read
    // nothing.
    raizLista_ = false;
    // Watches are dropped before the nodes are deleted so that the counts in vigilancias_ and the
    // watcher's paths go with them.
    if (TShellnode* raiz = Raiz())
        DejarDeVigilar(raiz);
    clear();
    InitRoot();
    if (!ruta.isEmpty())
        SetPath(ruta);
}

QString TShellTree::CarpetaRaiz() const
{
    if (rootUsePIDL_)
        return carpetaEspecial(rootPIDL_);
    const QString carpeta = CarpetaExistenteMasCercana(rootDir_);
    // A rootDir_ with no existing folder at or above it falls back to "/".
    return carpeta.isEmpty() ? QStringLiteral("/") : carpeta;
}

void TShellTree::InitRoot()
{
    const QString carpeta = CarpetaRaiz();
    TShellnode* raiz = nullptr;
    if (carpeta.isEmpty()) {
        raiz = new TShellnode(TTipoNodo::Virtual, QFileInfo(), QStringLiteral("Escritorio"));
    } else {
        raiz =
            new TShellnode(TTipoNodo::Lugar, QFileInfo(carpeta), QDir::toNativeSeparators(carpeta));
        // The resolved folder is written back, so a rootDir_ naming a missing folder becomes its
        // nearest existing ancestor.
        if (!rootUsePIDL_)
            rootDir_ = carpeta;
    }
    addTopLevelItem(raiz);
    // The arrow is shown before anything is read, so the root can be expanded.
    raiz->setChildIndicatorPolicy(QTreeWidgetItem::ShowIndicator);
    if (toolTips_)
        raiz->setToolTip(0, QDir::toNativeSeparators(raiz->Ruta()));
    AplicarIconos(raiz, false);
    // Set before expanding, so the AlExpandir that follows fills the root's first level.
    raizLista_ = true;
    raiz->setExpanded(true);
    setCurrentItem(raiz);
}

QList<TShellTree::Entrada> TShellTree::Lugares() const
{
    QList<Entrada> lugares;
    const QString casa = QDir::cleanPath(QDir::homePath());
    lugares.append({TTipoNodo::Lugar, QFileInfo(casa), QStringLiteral("Carpeta personal"), 0});
    // Orden fixes the place order: home is 0, and the standard folders take 1 to 6 by their slot
    // even when some are skipped. "/" takes OrdenMontajes - 1 and mount points take OrdenMontajes
    // upward, which UpdateIcons uses for the drive icon.
    int orden = 1;
    for (const auto lugar : {QStandardPaths::DesktopLocation, QStandardPaths::DocumentsLocation,
                             QStandardPaths::DownloadLocation, QStandardPaths::MusicLocation,
                             QStandardPaths::PicturesLocation, QStandardPaths::MoviesLocation}) {
        const QString ruta = QDir::cleanPath(QStandardPaths::writableLocation(lugar));
        const QFileInfo info(ruta);
        // A location equal to home would repeat the first place, and one reached through a symlink
        // is left out too.
        if (ruta != casa && info.isDir() && !info.isSymLink())
            lugares.append({TTipoNodo::Lugar, info, QString(), orden});
        ++orden;
    }
    lugares.append({TTipoNodo::Lugar, QFileInfo(QStringLiteral("/")),
                    QStringLiteral("Sistema de archivos"), OrdenMontajes - 1});
    orden = OrdenMontajes;
    for (const QString& punto : puntosMontaje_) {
        if (QFileInfo(punto).isDir())
            lugares.append({TTipoNodo::Lugar, QFileInfo(punto), QString(), orden++});
    }
    return lugares;
}

bool TShellTree::Admitir(const QFileInfo& info) const
{
    // Folders are never filtered by mask or by OnFileAdd.
    if (info.isDir())
        return true;
    if (fileMaskUse_ && !CoincideMascaras(info.fileName(), mascaras_))
        return false;
    bool permitir = true;
    if (OnFileAdd)
        OnFileAdd(const_cast<TShellTree&>(*this), info, permitir);
    return permitir;
}

QList<TShellTree::Entrada> TShellTree::Listar(const QString& carpeta, int limite) const
{
    // Symbolic links are left out, as shortcuts were; so are devices and
    // sockets (no QDir::System).
    QDir::Filters filtro = QDir::NoDotAndDotDot | QDir::NoSymLinks;
    if (options_ & TF_FOLDERS)
        filtro |= QDir::Dirs;
    if (options_ & TF_NONFOLDERS)
        filtro |= QDir::Files;
    if (options_ & TF_HIDDEN)
        filtro |= QDir::Hidden;
    QList<Entrada> entradas;
    // Entries come in directory order; Llenar sorts the nodes afterwards.
    QDirIterator it(carpeta, filtro);
    while (it.hasNext()) {
        it.next();
        const QFileInfo info = it.fileInfo();
        if (!Admitir(info))
            continue;
        entradas.append({info.isDir() ? TTipoNodo::Carpeta : TTipoNodo::Fichero, info, QString()});
        // A limit above zero stops at that many admitted entries, and 0 lists all of them.
        if (limite > 0 && entradas.size() >= limite)
            break;
    }
    return entradas;
}

bool TShellTree::TieneHijos(const QString& carpeta) const
{
    // One admitted entry is enough to decide the expand arrow, so a large folder is not read in
    // full.
    return !Listar(carpeta, 1).isEmpty();
}

void TShellTree::Llenar(TShellnode* nodo, bool recursivo)
{
    // Under the virtual root the children are the places, not a folder's contents.
    const QList<Entrada> entradas =
        nodo->Tipo() == TTipoNodo::Virtual ? Lugares() : Listar(nodo->Ruta(), 0);
    // Mark and sweep: every child starts unseen, Colocar marks the ones still listed, and the rest
    // are deleted below. Surviving nodes keep their expansion and children.
    for (int i = 0; i < nodo->childCount(); ++i)
        nodo->Hijo(i)->Visto = false;
    for (const Entrada& entrada : entradas)
        Colocar(nodo, entrada);
    // The loop runs backwards so deleting a child does not shift the children still to be checked.
    for (int i = nodo->childCount() - 1; i >= 0; --i) {
        TShellnode* hijo = nodo->Hijo(i);
        if (!hijo->Visto) {
            DejarDeVigilar(hijo);
            delete hijo;
        }
    }
    nodo->Lleno = true;
    nodo->setChildIndicatorPolicy(nodo->childCount() > 0 ? QTreeWidgetItem::ShowIndicator
                                                         : QTreeWidgetItem::DontShowIndicator);
    nodo->sortChildren(0, Qt::AscendingOrder);
    // A node is watched only when visible; a collapsed node, or one under a collapsed ancestor,
    // gets no watch.
    if (desplegado(nodo))
        Vigilar(nodo);
    if (!recursivo)
        return;
    // Recursion follows only expanded children that have nodes. Collapsed children are marked
    // unread, so their next expansion reads them fresh.
    for (int i = 0; i < nodo->childCount(); ++i) {
        TShellnode* hijo = nodo->Hijo(i);
        if (hijo->isExpanded() && hijo->childCount() > 0)
            Llenar(hijo, true);
        else if (!hijo->isExpanded())
            hijo->Lleno = false;
    }
}

TShellnode* TShellTree::Colocar(TShellnode* padre, const Entrada& entrada)
{
    const bool porRuta = padre->Tipo() == TTipoNodo::Virtual;
    TShellnode* hijo = nullptr;
    // Children already claimed in this pass are skipped, so two entries never share a node. The
    // kind must also match, so a file replaced by a folder of the same name gets a new node.
    for (int i = 0; i < padre->childCount() && !hijo; ++i) {
        TShellnode* candidato = padre->Hijo(i);
        if (!candidato->Visto && candidato->Tipo() == entrada.tipo &&
            (porRuta ? candidato->Ruta() == entrada.info.filePath()
                     : candidato->NombreFichero() == entrada.info.fileName()))
            hijo = candidato;
    }
    if (hijo) {
        hijo->Actualizar(entrada.info);
    } else {
        hijo = new TShellnode(entrada.tipo, entrada.info, entrada.nombre, entrada.orden);
        padre->addChild(hijo);
    }
    hijo->Visto = true;
    // Places and the virtual root never become editable.
    if (hijo->PuedeRenombrar())
        hijo->setFlags(hijo->flags() | Qt::ItemIsEditable);
    if (toolTips_)
        hijo->setToolTip(0, QDir::toNativeSeparators(hijo->Ruta()));
    AplicarIconos(hijo, false);
    // Each child's arrow is checked against the disk, which costs one short listing per child
    // folder.
    PonerIndicador(hijo);
    return hijo;
}

void TShellTree::PonerIndicador(TShellnode* nodo)
{
    // An expanded node shows what it holds and is refilled by its own watch.
    if (nodo->isExpanded() && nodo->Lleno)
        return;
    const bool tiene = nodo->EsCarpeta() && TieneHijos(nodo->Ruta());
    if (!tiene) {
        // A folder that turned empty loses its stale children and their watches, and is marked
        // unread.
        for (QTreeWidgetItem* hijo : nodo->takeChildren()) {
            DejarDeVigilar(static_cast<TShellnode*>(hijo));
            delete hijo;
        }
        nodo->Lleno = false;
    }
    nodo->setChildIndicatorPolicy(tiene ? QTreeWidgetItem::ShowIndicator
                                        : QTreeWidgetItem::DontShowIndicator);
}

void TShellTree::AplicarIconos(TShellnode* nodo, bool recursivo)
{
    // A null provider makes UpdateIcons clear the icon.
    nodo->UpdateIcons(showIcons_ ? iconos_.get() : nullptr);
    if (recursivo) {
        for (int i = 0; i < nodo->childCount(); ++i)
            AplicarIconos(nodo->Hijo(i), true);
    }
}

void TShellTree::ReordenarTodo(TShellnode* nodo)
{
    nodo->sortChildren(0, Qt::AscendingOrder);
    for (int i = 0; i < nodo->childCount(); ++i)
        ReordenarTodo(nodo->Hijo(i));
}

int TShellTree::CompararNodos(const TShellnode& a, const TShellnode& b) const
{
    // Places keep their listed order whatever the sort settings, and folders come before files.
    if (a.Tipo() == TTipoNodo::Lugar && b.Tipo() == TTipoNodo::Lugar)
        return signo(a.Orden() - b.Orden());
    if (a.EsCarpeta() != b.EsCarpeta())
        return a.EsCarpeta() ? -1 : 1;
    // Folders sort by shown name, ignoring sort type and order; only files follow those settings.
    if (a.EsCarpeta())
        return CompararNombres(a.text(0), b.text(0));
    int resultado = 0;
    switch (sortType_) {
    case so_Name:
        break;
    case so_Size:
        // The qint64 difference is reduced to its sign, so large size gaps cannot overflow an int.
        resultado = signo(a.Info().size() - b.Info().size());
        break;
    case so_Type:
        resultado = CompararNombres(a.Info().suffix(), b.Info().suffix());
        break;
    case so_Date:
        resultado = signo(a.Info().lastModified().toMSecsSinceEpoch() -
                          b.Info().lastModified().toMSecsSinceEpoch());
        break;
    }
    // Ties on size, type or date fall back to the name, so the order is total.
    if (resultado == 0)
        resultado = CompararNombres(a.NombreFichero(), b.NombreFichero());
    // Descending reverses the whole file order, name tie-break included.
    return sortOrder_ == so_Descending ? -resultado : resultado;
}

void TShellTree::Refrescar()
{
    if (TShellnode* raiz = Raiz())
        RefrescarNodo(raiz, true);
}

void TShellTree::RefrescarNodo(TShellnode* nodo, bool recursivo)
{
    Llenar(nodo, recursivo);
}

// --- expansion and watching ---

void TShellTree::AlExpandir(QTreeWidgetItem* item)
{
    // Expansions while the root is being rebuilt are ignored.
    if (!raizLista_)
        return;
    auto* nodo = static_cast<TShellnode*>(item);
    EjecutarPaso(QStringLiteral("la apertura de la carpeta"), [&] {
        bool permitir = true;
        if (OnExpanding)
            OnExpanding(*this, nodo, permitir);
        if (!permitir) {
            // The refused node is collapsed again, which also runs AlContraer.
            nodo->setExpanded(false);
            return;
        }
        TkvCursorEspera espera;
        // A collapsed node was not watched: what it holds may have changed.
        if (UpdAuto || !nodo->Lleno || !nodo->Vigilado)
            Llenar(nodo, UpdAutoRec);
        // Descendants left expanded show again: watch and refresh them too.
        recorrer(nodo, [this, nodo](TShellnode* n) {
            // Descendants expanded before the collapse become visible again without a watch. Each
            // is refilled, which also restarts its watch.
            if (n != nodo && desplegado(n) && !n->Vigilado)
                Llenar(n, false);
        });
    });
}

void TShellTree::AlContraer(QTreeWidgetItem* item)
{
    DejarDeVigilar(static_cast<TShellnode*>(item));
}

void TShellTree::Vigilar(TShellnode* nodo)
{
    const QString ruta = nodo->Ruta();
    // The virtual root has no path and is never watched, and an already watched node adds no
    // second count.
    if (nodo->Vigilado || ruta.isEmpty())
        return;
    nodo->Vigilado = true;
    // Counted per path because one folder can appear under two nodes, such as a place and the same
    // folder reached from "/". The watcher holds each path once and drops it when the last node
    // lets go.
    int& cuenta = vigilancias_[ruta];
    if (cuenta++ == 0)
        vigilante_->addPath(ruta);
}

void TShellTree::DejarDeVigilar(TShellnode* nodo)
{
    // The whole subtree is walked, so a collapsed node's descendants lose their watches too;
    // AlExpandir restores them on reopening.
    recorrer(nodo, [this](TShellnode* n) {
        if (!n->Vigilado)
            return;
        n->Vigilado = false;
        const QString ruta = n->Ruta();
        auto cuenta = vigilancias_.find(ruta);
        // A path missing from the map does nothing to the watcher.
        if (cuenta != vigilancias_.end() && --cuenta.value() <= 0) {
            vigilancias_.erase(cuenta);
            vigilante_->removePath(ruta);
        }
    });
}

void TShellTree::AlCambiarCarpeta(const QString& ruta)
{
    // With UpdAutoThread off, change notices are dropped.
    if (!UpdAutoThread)
        return;
    pendientes_.insert(ruta);
    refresco_.start();
}

void TShellTree::RefrescarPendientes()
{
    // The set is taken and cleared before refilling, so notices arriving during the refill queue
    // for the next pass.
    QStringList rutas(pendientes_.begin(), pendientes_.end());
    pendientes_.clear();
    // Outer folders first: refilling one deletes only nodes below it.
    std::sort(rutas.begin(), rutas.end());
    EjecutarPaso(QStringLiteral("la actualización de las carpetas"), [&] {
        for (const QString& ruta : rutas) {
            // Nodes are collected afresh for each path, because refilling an earlier path may have
            // deleted nodes found before.
            TShellnode* raiz = Raiz();
            if (!raiz)
                return;
            QList<TShellnode*> nodos;
            recorrer(raiz, [&](TShellnode* n) {
                // Every watched node with that path is refilled, so two nodes for one folder stay
                // in step.
                if (n->Vigilado && n->Ruta() == ruta)
                    nodos.append(n);
            });
            for (TShellnode* n : nodos)
                Llenar(n, false);
        }
    });
}

void TShellTree::AbrirMontajes()
{
    QFile lista(rutaMontajes);
    // Without a readable mount table there are simply no mount places.
    if (lista.open(QIODevice::ReadOnly))
        puntosMontaje_ = PuntosDeMontajeVisibles(lista.readAll());
    // The kernel flags a changed mount table as an exceptional condition
    // (POLLPRI) on an open mountinfo; no polling needed.
    montajes_.setFileName(rutaMontajes);
    if (!montajes_.open(QIODevice::ReadOnly))
        return;
    // montajes_ stays open for the notifier's whole life, since its descriptor is the one the
    // kernel flags.
    avisoMontajes_ = new QSocketNotifier(montajes_.handle(), QSocketNotifier::Exception, this);
    connect(avisoMontajes_, &QSocketNotifier::activated, this, &TShellTree::AlCambiarMontajes);
}

void TShellTree::AlCambiarMontajes()
{
    QFile lista(rutaMontajes);
    if (!lista.open(QIODevice::ReadOnly))
        return;
    const QStringList puntos = PuntosDeMontajeVisibles(lista.readAll());
    // Mount changes outside the browsable bases leave the list equal and cause no refill.
    if (puntos == puntosMontaje_)
        return;
    puntosMontaje_ = puntos;
    EjecutarPaso(QStringLiteral("la actualización de las unidades"), [&] {
        TShellnode* raiz = Raiz();
        // Under the virtual root only the places change. A folder root may hold a changed mount
        // point, so the whole tree is refilled.
        if (raiz && raiz->Tipo() == TTipoNodo::Virtual)
            Llenar(raiz, false);
        else
            Refrescar();
    });
}

// --- rename and menu ---

bool TShellTree::RenombrarNodo(TShellnode* nodo, QString texto)
{
    bool hecho = false;
    const auto paso = [&] {
        // OnEdited runs before the text is compared or checked.
        if (OnEdited)
            OnEdited(*this, nodo, texto);
        // An unchanged name counts as done and touches nothing.
        if (texto == nodo->NombreFichero()) {
            hecho = true;
            return;
        }
        // Watches are keyed by path, which the rename changes. The watched nodes are remembered,
        // their watches dropped under the old paths and restored under the new ones. On failure
        // the paths are unchanged and the same watches come back.
        QList<TShellnode*> vigilados;
        recorrer(nodo, [&](TShellnode* n) {
            if (n->Vigilado)
                vigilados.append(n);
        });
        DejarDeVigilar(nodo);
        try {
            nodo->RenameItem(texto);
        } catch (...) {
            for (TShellnode* n : vigilados)
                Vigilar(n);
            throw;
        }
        for (TShellnode* n : vigilados)
            Vigilar(n);
        if (TShellnode* padre = nodo->Padre())
            padre->sortChildren(0, Qt::AscendingOrder);
        hecho = true;
        if (OnChange)
            OnChange(*this, nodo);
    };
    if (ShowMessages) {
        EjecutarPaso(QStringLiteral("el cambio de nombre"), paso);
    } else {
        try {
            paso();
        } catch (const std::exception&) {
            // Told to keep quiet: the node simply keeps its name.
        }
    }
    // True when the name was kept or changed; false after a refused or failed rename.
    return hecho;
}

bool TShellTree::CanShowPopupMenu(TShellnode* nodo)
{
    bool permitir = true;
    if (OnPopupMenu)
        OnPopupMenu(*this, nodo, permitir);
    return permitir;
}

void TShellTree::MostrarMenu(TShellnode* nodo, const QPoint& global)
{
    if (!nodo || !CanShowPopupMenu(nodo))
        return;
    setCurrentItem(nodo);
    // In popup-menu mode the assigned menu is shown for any node, and no path handling follows.
    if (PopupMenuMode == pmm_PopupMenu) {
        if (PopupMenu)
            PopupMenu->popup(global);
        return;
    }
    // The file menu needs a path, so the virtual root gets none.
    if (nodo->Ruta().isEmpty())
        return;
    // The QPointer tells whether the tree was destroyed while the menu ran.
    const QPointer<TShellTree> vivo(this);
    // A read-only tree renames and trashes nothing, from its menu either.
    const bool cambiable = !readOnly_ && nodo->PuedeRenombrar();
    TShellMenu menu(nodo->Ruta(), cambiable ? TCambiosMenu::Permitidos : TCambiosMenu::Fijo, this);
    // The node may go while the menu is open (a refill): only paths from here.
    menu.Mostrar(global);
    if (!vivo)
        return;
    if (!menu.CarpetaCambiada().isEmpty()) {
        // The folder the menu changed is refilled at once rather than waiting for the watcher.
        pendientes_.insert(menu.CarpetaCambiada());
        RefrescarPendientes();
    }
    if (!menu.RutaResultado().isEmpty())
        SetPath(menu.RutaResultado());
}

void TShellTree::wheelEvent(QWheelEvent* evento)
{
    // 120 angleDelta units are one wheel notch, and each notch scrolls a whole page. Smaller
    // amounts from fine-grained wheels add up in restoRueda_ across events.
    constexpr int kMuesca = 120;
    restoRueda_ += evento->angleDelta().y();
    evento->accept();
    QScrollBar* barra = verticalScrollBar();
    // A negative delta, the wheel turned toward the user, pages down.
    for (; restoRueda_ <= -kMuesca; restoRueda_ += kMuesca)
        barra->triggerAction(QAbstractSlider::SliderPageStepAdd);
    for (; restoRueda_ >= kMuesca; restoRueda_ -= kMuesca)
        barra->triggerAction(QAbstractSlider::SliderPageStepSub);
}

void TShellTree::contextMenuEvent(QContextMenuEvent* evento)
{
    TShellnode* nodo = nullptr;
    QPoint punto;
    // From the keyboard the menu opens at the centre of the selected node. From the mouse it opens
    // on the node under the pointer, if there is one.
    if (evento->reason() == QContextMenuEvent::Keyboard) {
        nodo = Seleccionado();
        if (nodo)
            punto = viewport()->mapToGlobal(visualItemRect(nodo).center());
    } else {
        nodo = static_cast<TShellnode*>(itemAt(evento->pos()));
        punto = evento->globalPos();
    }
    evento->accept();
    if (nodo)
        EjecutarPaso(QStringLiteral("el menú de la carpeta"), [&] { MostrarMenu(nodo, punto); });
}

void TShellTree::showEvent(QShowEvent* evento)
{
    QTreeWidget::showEvent(evento);
    // Spontaneous shows come from the window system; each show caused by the application rereads
    // the whole tree.
    if (!evento->spontaneous())
        EjecutarPaso(QStringLiteral("la actualización de las carpetas"), [&] { Refrescar(); });
}
