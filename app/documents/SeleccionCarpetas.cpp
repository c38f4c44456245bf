/*
 * Lets the user pick the folder line a new document is filed into, from a tree built from the node
 * list `arbol_`. Each tree item stores its node's index, and `items_` keeps the items in the same
 * order as `arbol_`, so an index reaches both the node and its item. The constructor loads the
 * tree and then looks for a default folder; when one is found, `CarpetaPorDefecto` becomes 1 and
 * `ElegirCarpeta` returns it without showing the window. Otherwise the window runs modally, or
 * through the test executor, and `FormClose` reads the choice once, from `done` or after the run.
 * Every selection the window makes itself goes through `SeleccionarNodo` with the tree's signals
 * blocked, so `elegidoPorUsuario_` is set only by the user's own clicks, arrow keys or Enter.
 */
#include "SeleccionCarpetas.h"

#include "data/ModuloDatos.h"
#include "messages/Guardia.h"
#include "messages/Mensajes.h"
#include "startup/ModuloSesion.h"
#include "startup/ValoresSesion.h"

#include <QGuiApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QStyle>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <kvIconos.h>
#include <screen/ScreenFit.h>

namespace {

const QString kNoEsCarpeta =
    QStringLiteral("\t\n\t\nEn éste nivel no se pueden crear fichas de documentos.\t\n\t\n"
                   "Seleccione una Carpeta contenedora o una Subcarpeta.");

const QString kSinEstructura = QStringLiteral(
    "\t\n\t\nNo hay ninguna estructura de carpetas donde archivar el documento.\t\n\t\n"
    "Cree los Tipos de Documentos y sus carpetas en \"Ficheros / Estructura Carpetas\" (o con "
    "el botón \"Estructura Carpetas\") y vuelva a intentarlo.");

// A platform without a screen a person could look at: a modal window there
// would wait for ever.
bool SinPantalla()
{
    // Qt's "offscreen" and "minimal" platforms draw to no visible display.
    const QString plataforma = QGuiApplication::platformName();
    return plataforma == QLatin1String("offscreen") || plataforma == QLatin1String("minimal");
}

} // namespace

TFormSeleccionCarpetas::TFormSeleccionCarpetas(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FormSeleccionCarpetas"));
    setWindowTitle(QStringLiteral(" Selección Carpeta Contenedora"));
    setModal(true);
    screen::resizeToFit(*this, {420, 520});
    HTMLTreeListBalance = new QTreeWidget(this);
    HTMLTreeListBalance->setObjectName(QStringLiteral("HTMLTreeListBalance"));
    HTMLTreeListBalance->setHeaderLabels({QStringLiteral("Selección Tipo Documentos")});
    HTMLTreeListBalance->setToolTip(
        QStringLiteral("Realizar Doble Click sobre la Carpeta deseada"));
    auto* capa = new QVBoxLayout(this);
    capa->addWidget(HTMLTreeListBalance);
    // The item's `Qt::UserRole` data is its node's index in `arbol_`; a null item gives -1, which
    // every handler treats as no node.
    auto indiceDe = [](QTreeWidgetItem* item) {
        return item ? item->data(0, Qt::UserRole).toInt() : -1;
    };
    ConectarProtegido(
        HTMLTreeListBalance, &QTreeWidget::itemClicked, this,
        [this, indiceDe](QTreeWidgetItem* item, int) { HTMLTreeListBalanceClick(indiceDe(item)); });
    ConectarProtegido(HTMLTreeListBalance, &QTreeWidget::itemDoubleClicked, this,
                      [this, indiceDe](QTreeWidgetItem* item, int) {
                          HTMLTreeListBalanceDblClick(indiceDe(item));
                      });
    // The window's own selections block the signal: a change seen here is
    // the user's, with the arrow keys as with the mouse.
    ConectarProtegido(HTMLTreeListBalance, &QTreeWidget::currentItemChanged, this,
                      [this, indiceDe](QTreeWidgetItem* item, QTreeWidgetItem*) {
                          // The new current item can be null, for instance while the tree is
                          // cleared; that case is not passed on as a click.
                          if (item)
                              HTMLTreeListBalanceClick(indiceDe(item));
                      });
    // The filter sees Enter before the tree and the dialog do (see `eventFilter`).
    HTMLTreeListBalance->installEventFilter(this);
    CargarArbolTiposDocumentos();
    SeleccionarCarpetaPorDefecto();
}

void TFormSeleccionCarpetas::CargarArbolTiposDocumentos()
{
    HTMLTreeListBalance->setVisible(false);
    HTMLTreeListBalance->clear();
    // The cleared tree has deleted the items these pointers referred to, so the list is emptied
    // with it.
    items_.clear();
    arbol_ = ConstruirArbolCarpetas(DatosSesion().BaseDatos);
    // One of each for every node, read when the tree is first drawn.
    const QIcon iconos[] = {IconoEstandar(QStyle::SP_DriveHDIcon, this),
                            IconoEstandar(QStyle::SP_DirIcon, this),
                            IconoEstandar(QStyle::SP_DirOpenIcon, this)};
    for (qsizetype i = 0; i < arbol_.size(); ++i) {
        const TNodoCarpeta& n = arbol_[i];
        // A child's item is made under `items_.at(n.padre)`, so every node's parent must come
        // earlier in `arbol_` than the node itself.
        auto* item = n.padre < 0 ? new QTreeWidgetItem(HTMLTreeListBalance)
                                 : new QTreeWidgetItem(items_.at(n.padre));
        item->setText(0, n.nombre);
        item->setData(0, Qt::UserRole, int(i));
        // Level 1 gets the drive icon, level 2 the closed folder, and any other level the open
        // folder.
        item->setIcon(0, iconos[n.nivel == 1 ? 0 : n.nivel == 2 ? 1 : 2]);
        items_ << item;
    }
    HTMLTreeListBalance->expandAll();
    // The last node starts out selected. It goes through `SeleccionarNodo`, so it does not count
    // as the user's choice.
    if (!items_.isEmpty())
        SeleccionarNodo(int(items_.size()) - 1);
    HTMLTreeListBalance->setVisible(true);
}

void TFormSeleccionCarpetas::SeleccionarCarpetaPorDefecto()
{
    // 0 until a default node is found; `FormClose` and `ElegirCarpeta` test this for 1.
    CarpetaPorDefecto = 0;
    const int nodo = NodoPorDefecto(Datos(), Sesion(), arbol_);
    if (nodo < 0)
        return;
    SeleccionarNodo(nodo);
    // The choice is stored here, and `CarpetaPorDefecto` = 1 then makes `FormClose` return at once
    // and leave it as it is.
    IdLineaSeleccionada = QString::number(arbol_[nodo].idLinea);
    CarpetaPorDefecto = 1;
    CargarDocumentoReferencia(DatosSesion().BaseDatos, Sesion(), arbol_[nodo].idLinea);
}

int TFormSeleccionCarpetas::NodoSeleccionado() const
{
    const QTreeWidgetItem* item = HTMLTreeListBalance->currentItem();
    return item ? item->data(0, Qt::UserRole).toInt() : -1;
}

void TFormSeleccionCarpetas::SeleccionarNodo(int indice)
{
    // With the signals blocked, `currentItemChanged` does not fire, so the lambda that reports
    // user moves is not reached. An index out of range clears the current item.
    const QSignalBlocker bloqueo(HTMLTreeListBalance);
    HTMLTreeListBalance->setCurrentItem(indice >= 0 && indice < items_.size() ? items_[indice]
                                                                              : nullptr);
}

void TFormSeleccionCarpetas::HTMLTreeListBalanceClick(int indice)
{
    SeleccionarNodo(indice);
    // The flag becomes false when the index selects nothing, so a click on no node withdraws an
    // earlier choice.
    elegidoPorUsuario_ = NodoSeleccionado() >= 0;
}

void TFormSeleccionCarpetas::HTMLTreeListBalanceDblClick(int indice)
{
    // The node is selected first, as for a single click, so a refused double click still leaves it
    // current and marked as the user's.
    HTMLTreeListBalanceClick(indice);
    const int nodo = NodoSeleccionado();
    if (nodo < 0)
        return;
    if (!EsNodoDeLinea(arbol_[nodo])) {
        MensajeAviso(kNoEsCarpeta);
        return;
    }
    accept();
}

bool TFormSeleccionCarpetas::eventFilter(QObject* objeto, QEvent* evento)
{
    if (objeto == HTMLTreeListBalance && evento->type() == QEvent::KeyPress) {
        const int tecla = static_cast<QKeyEvent*>(evento)->key();
        if (tecla == Qt::Key_Return || tecla == Qt::Key_Enter) {
            // Enter acts on the current node. Returning true consumes the key, so the dialog does
            // not also act on it, for instance through a default button.
            Proteger([this] { HTMLTreeListBalanceDblClick(NodoSeleccionado()); });
            return true;
        }
    }
    return QDialog::eventFilter(objeto, evento);
}

void TFormSeleccionCarpetas::done(int resultado)
{
    // The choice is taken before the window closes, whichever way it closes. `cerrado_` turns the
    // later call in `ElegirCarpeta` into a no-op.
    FormClose();
    QDialog::done(resultado);
}

void TFormSeleccionCarpetas::FormClose()
{
    if (cerrado_ || CarpetaPorDefecto == 1)
        return;
    cerrado_ = true;
    // Cleared first, so any node that does not qualify leaves no choice, and `LineaElegida` then
    // returns 0.
    IdLineaSeleccionada.clear();
    const int nodo = NodoSeleccionado();
    if (!elegidoPorUsuario_ || nodo < 0 || !EsNodoDeLinea(arbol_[nodo]))
        return;
    IdLineaSeleccionada = QString::number(arbol_[nodo].idLinea);
    CargarDocumentoReferencia(DatosSesion().BaseDatos, Sesion(), arbol_[nodo].idLinea);
}

int TFormSeleccionCarpetas::LineaElegida() const
{
    // `toInt` gives 0 for the empty string, and also for the initial "0".
    return IdLineaSeleccionada.toInt();
}

TFormSeleccionCarpetas::TEjecutor& TFormSeleccionCarpetas::Ejecutor()
{
    // One function-local static is shared by every window. It stays empty unless a test assigns
    // it.
    static TEjecutor ejecutor;
    return ejecutor;
}

int TFormSeleccionCarpetas::ElegirCarpeta(QWidget* parent)
{
    TFormSeleccionCarpetas ventana(parent);
    // The default folder was found in the constructor, so there is nothing to ask.
    if (ventana.CarpetaPorDefecto == 1)
        return ventana.LineaElegida();
    if (ventana.arbol_.isEmpty()) {
        // An empty tree offers nothing to choose: say where folders are made.
        if (!Sesion().AltaDesatendida())
            MensajeAviso(kSinEstructura);
        return 0;
    }
    if (Ejecutor())
        Ejecutor()(ventana);
    else if (!SinPantalla() && !Sesion().AltaDesatendida())
        ventana.exec(); // an unattended filing has nobody to choose
    // Needed when the executor ran the window or nothing ran at all; after `exec` it is a no-op,
    // because `done` already called it.
    ventana.FormClose();
    return ventana.LineaElegida();
}
