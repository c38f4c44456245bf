/*
 * Shows and edits the folder structure used by document types as a three-level tree: the type, its
 * containers and their subfolders. CargarArbol reads the structure into arbol_, and each tree item
 * stores its index in arbol_, so every selection is resolved back to a node through that index.
 * MostrarSeleccion copies the selected node into the public *Seleccionado fields, which the add,
 * modify and delete actions then use. After an edit or delete, the structure is reread and the
 * affected node is found again by id or name so it can be reselected. When no structure exists, a
 * template wizard is offered to users with the administrator user name.
 */
#include "TiposDocumentos.h"

#include "CrearCarpetas.h"
#include "CrearEstructuraCarpetas.h"
#include "EjecucionDialogos.h"
#include "ModificarRutaLegajario.h"
#include "messages/Abridores.h"
#include "messages/Guardia.h"
#include "messages/Mensajes.h"
#include "messages/Presentador.h"
#include "startup/ModuloSesion.h"
#include "startup/ValoresSesion.h"

#include <QEnterEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QStyle>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <db/StatementHelpers.h>
#include <files/PathRules.h>
#include <functional>

namespace {

QString F(const char* texto)
{
    return QString::fromUtf8(texto);
}

// Item data roles: kRolIndice holds the node's position in arbol_, and kRolTexto holds the node's
// descriptive text from TextoNodoEstructura.
constexpr int kRolIndice = Qt::UserRole;
constexpr int kRolTexto = Qt::UserRole + 1;

const QString kUsuarioAdministrador = QStringLiteral("SYSDBA");

// A link label: blue, purple with a hand cursor while the mouse is over it.
class TEnlace : public QLabel
{
public:
    TEnlace(const QString& texto, QWidget* padre, std::function<void()> alPulsar)
        : QLabel(texto, padre), alPulsar_(std::move(alPulsar))
    {
        Colorear(false);
    }

protected:
    void enterEvent(QEnterEvent* evento) override
    {
        Colorear(true);
        QLabel::enterEvent(evento);
    }
    void leaveEvent(QEvent* evento) override
    {
        Colorear(false);
        QLabel::leaveEvent(evento);
    }
    // The action runs only when the left button is released inside the label, so pressing and then
    // dragging off the label cancels the click.
    void mouseReleaseEvent(QMouseEvent* evento) override
    {
        if (evento->button() == Qt::LeftButton && rect().contains(evento->position().toPoint()))
            Proteger(alPulsar_);
        QLabel::mouseReleaseEvent(evento);
    }

private:
    void Colorear(bool encima)
    {
        setStyleSheet(encima ? F("color: purple; text-decoration: underline;")
                             : F("color: blue; text-decoration: underline;"));
        setCursor(encima ? Qt::PointingHandCursor : Qt::ArrowCursor);
    }

    std::function<void()> alPulsar_;
};

QToolButton* BotonBarra(QWidget* padre, QStyle::StandardPixmap imagen, const QString& pista)
{
    auto* boton = new QToolButton(padre);
    boton->setIcon(padre->style()->standardIcon(imagen));
    boton->setIconSize(QSize(24, 24));
    boton->setToolTip(pista);
    boton->setAutoRaise(true);
    return boton;
}

bool Preguntar(const char* titulo, const char* texto)
{
    // The trailing 1 is passed on to MensajeAvisoError, and its boolean result is used as the
    // user's answer to a yes/no question.
    return MensajeAvisoError(QStringLiteral("\t\n") + F(titulo), QStringLiteral("\t\n") + F(texto),
                             1);
}

} // namespace

TFormTiposDocumentos::TFormTiposDocumentos(QWidget* parent) : QWidget(parent)
{
    setObjectName(F("FormTiposDocumentos"));
    setWindowTitle(F("  Estructura de Carpetas"));
    CrearControles();
    CargarArbol();
}

TFormTiposDocumentos::~TFormTiposDocumentos() = default;

void TFormTiposDocumentos::CrearControles()
{
    auto* raiz = new QVBoxLayout(this);
    auto* barra = new QHBoxLayout;
    BotonAnadir = BotonBarra(this, QStyle::SP_FileDialogNewFolder,
                             F("Añadir nuevo Nivel o SubNivel según Línea Seleccionada"));
    BotonEliminar = BotonBarra(this, QStyle::SP_TrashIcon, F("Eliminar Línea Seleccionada"));
    BotonModificar =
        BotonBarra(this, QStyle::SP_FileDialogDetailedView, F("Modificar Línea Seleccionada"));
    BotonRefrescar = BotonBarra(this, QStyle::SP_BrowserReload, F("Refrescar Tipos de Documentos"));
    for (QToolButton* b : {BotonAnadir, BotonEliminar, BotonModificar, BotonRefrescar})
        barra->addWidget(b);
    barra->addStretch();
    BotonPlantilla = new QPushButton(F("Crear Estructura según Plantilla"), this);
    barra->addWidget(BotonPlantilla);
    BotonCerrar =
        new QPushButton(style()->standardIcon(QStyle::SP_DialogCloseButton), F("Cerrar"), this);
    BotonCerrar->setToolTip(F("Cerrar la Ventana"));
    barra->addWidget(BotonCerrar);
    raiz->addLayout(barra);

    PanelTitulo = new QLabel(this);
    PanelTitulo->setAutoFillBackground(true);
    PanelTitulo->setStyleSheet(F("background-color: #1f4e79; color: white; padding: 4px;"));
    QFont titulo = PanelTitulo->font();
    titulo.setBold(true);
    titulo.setPointSizeF(titulo.pointSizeF() * 1.3);
    PanelTitulo->setFont(titulo);
    raiz->addWidget(PanelTitulo);

    ArbolCarpetas = new QTreeWidget(this);
    ArbolCarpetas->setHeaderHidden(true);
    ArbolCarpetas->setIconSize(QSize(18, 18));
    ArbolCarpetas->setToolTip(F("Realizar Doble Click sobre la Carpeta deseada"));
    raiz->addWidget(ArbolCarpetas, 1);

    LabelRuta = new QLabel(this);
    LabelRuta->setWordWrap(true);
    LabelRuta->setTextInteractionFlags(Qt::TextSelectableByMouse);
    raiz->addWidget(LabelRuta);

    auto* enlaces = new QHBoxLayout;
    LabelNuevaCarpeta =
        new TEnlace(F("Crear nueva Carpeta"), this, [this] { CrearNuevaCarpeta(); });
    LabelNuevaSubCarpeta =
        new TEnlace(F("Crear nueva SubCarpeta"), this, [this] { CrearNuevaSubCarpeta(); });
    LabelRutaGeneral = new TEnlace(F("Modificar Ruta General de \n        Legajario"), this,
                                   [this] { ModificarRutaGeneral(); });
    enlaces->addWidget(LabelNuevaCarpeta);
    enlaces->addSpacing(20);
    enlaces->addWidget(LabelNuevaSubCarpeta);
    enlaces->addStretch();
    enlaces->addWidget(LabelRutaGeneral);
    raiz->addLayout(enlaces);
    resize(640, 560);

    ConectarProtegido(BotonAnadir, &QToolButton::clicked, this, [this] { Anadir(); });
    ConectarProtegido(BotonEliminar, &QToolButton::clicked, this, [this] { Eliminar(); });
    ConectarProtegido(BotonModificar, &QToolButton::clicked, this, [this] { Modificar(); });
    ConectarProtegido(BotonRefrescar, &QToolButton::clicked, this,
                      [this] { CargarArbol(IndiceSeleccionado()); });
    ConectarProtegido(BotonPlantilla, &QPushButton::clicked, this,
                      [this] { CrearEstructuraPlantilla(); });
    ConectarProtegido(BotonCerrar, &QPushButton::clicked, this, [this] { Cerrar(); });
    ConectarProtegido(ArbolCarpetas, &QTreeWidget::currentItemChanged, this,
                      [this] { MostrarSeleccion(); });
}

// ---- the tree ----------------------------------------------------------------

void TFormTiposDocumentos::CargarArbol(int indice)
{
    db::Database& base = DatosSesion().BaseDatos;
    {
        // The tree is cleared under a signal blocker, so MostrarSeleccion is not run for each item
        // that disappears.
        const QSignalBlocker bloqueo(ArbolCarpetas);
        ArbolCarpetas->clear();
    }
    arbol_ = LeerEstructura(base);
    // With an empty structure the selection fields are reset to "nothing selected" before the
    // offer to create one from the template.
    if (arbol_.isEmpty()) {
        MostrarSeleccion();
        if (MensajeAvisoError(F("\t\nAviso Crear Estructura"),
                              F("\t\n  No existe estructura de carpetas para la Legajario,\t\n\t\n"
                                "    ¿Desea Crear Estructura según Plantilla predeterminada ?"),
                              1))
            CrearEstructuraPlantilla();
        return;
    }
    // The icon follows the level clamped to 0..2: level 0 gets a drive, level 1 a closed folder,
    // and level 2 or deeper an open folder.
    const QIcon iconos[] = {style()->standardIcon(QStyle::SP_DriveHDIcon),
                            style()->standardIcon(QStyle::SP_DirIcon),
                            style()->standardIcon(QStyle::SP_DirOpenIcon)};
    QSignalBlocker bloqueo(ArbolCarpetas);
    QList<QTreeWidgetItem*> items;
    for (qsizetype i = 0; i < arbol_.size(); ++i) {
        const TNodoEstructura& nodo = arbol_[i];
        // items[nodo.padre] only works if every node's parent comes earlier in arbol_ than the
        // node itself, because items holds only the nodes already built.
        QTreeWidgetItem* item = nodo.padre < 0 ? new QTreeWidgetItem(ArbolCarpetas)
                                               : new QTreeWidgetItem(items[nodo.padre]);
        item->setText(0, QStringLiteral("  ") + nodo.nombre);
        item->setIcon(0, iconos[qBound(0, nodo.nivel, 2)]);
        item->setData(0, kRolIndice, int(i));
        item->setData(0, kRolTexto, TextoNodoEstructura(nodo));
        items << item;
    }
    ArbolCarpetas->expandAll();
    // Signals are turned back on before Seleccionar, which calls MostrarSeleccion itself after
    // setting the current item.
    bloqueo.unblock();
    Seleccionar(indice);
}

void TFormTiposDocumentos::Seleccionar(int indice)
{
    if (arbol_.isEmpty())
        return;
    // An index that is negative or out of range falls back to the first node. For example,
    // CargarArbol() with its default index, or a lookup that found nothing, selects the root of
    // the first type.
    if (indice < 0 || indice >= arbol_.size())
        indice = 0;
    QTreeWidgetItemIterator it(ArbolCarpetas);
    for (; *it; ++it)
        if ((*it)->data(0, kRolIndice).toInt() == indice)
            break;
    ArbolCarpetas->setCurrentItem(*it);
    ArbolCarpetas->scrollToItem(*it);
    MostrarSeleccion();
}

int TFormTiposDocumentos::IndiceSeleccionado() const
{
    const QTreeWidgetItem* item = ArbolCarpetas->currentItem();
    return item ? item->data(0, kRolIndice).toInt() : -1;
}

const TNodoEstructura* TFormTiposDocumentos::NodoSeleccionado() const
{
    const int indice = IndiceSeleccionado();
    return indice >= 0 && indice < arbol_.size() ? &arbol_[indice] : nullptr;
}

QString TFormTiposDocumentos::RaizDeTipo(int idTipo) const
{
    return db::value(DatosSesion().BaseDatos,
                     F("SELECT RUTACARPETACOMPARTIDA FROM TIPOSDOCUMENTOS WHERE "
                       "(IDTIPOSDOCUMENTOS = :ParIdTipo)"),
                     {{F("ParIdTipo"), idTipo}})
        .toString();
}

void TFormTiposDocumentos::MostrarSeleccion()
{
    const TNodoEstructura* nodo = NodoSeleccionado();
    if (!nodo) {
        NivelSeleccionado = -1;
        IdTipoSeleccionado = IdLineaSeleccionada = 0;
        NombreTipoSeleccionado.clear();
        RutaTipoSeleccionado.clear();
    } else {
        NivelSeleccionado = nodo->nivel;
        IdTipoSeleccionado = nodo->idTipo;
        // A level-0 node is a type and not a line, so it carries line id 0.
        IdLineaSeleccionada = nodo->nivel == 0 ? 0 : nodo->id;
        const TNodoEstructura* tipo = nodo;
        // Walks the parents up to the level-0 ancestor, whose name is the type title shown in the
        // panel.
        while (tipo->padre >= 0)
            tipo = &arbol_[tipo->padre];
        NombreTipoSeleccionado = tipo->nombre;
        RutaTipoSeleccionado = RaizDeTipo(nodo->idTipo);
    }
    PanelTitulo->setText(QStringLiteral("     ") + NombreTipoSeleccionado);
    LabelRuta->setText(TextoRuta(RutaTipoSeleccionado));
}

QString TFormTiposDocumentos::TextoRuta(const QString& raiz)
{
    QString ruta = raiz;
    // Outside the commercial program the company folder name is joined under the root, so the
    // label shows the real documents folder.
    if (!Sesion().EsProgramaComercial())
        ruta = files::joinPath({raiz, Sesion().NombreCarpetaEmpresa});
    return F("Ruta Ficheros Documentos (Word, Excell, Pdf, ...):  ") + ruta;
}

// ---- editing -----------------------------------------------------------------

std::optional<QString> TFormTiposDocumentos::ElegirRaiz(const QString& inicial) const
{
    TDatosDialogoFichero datos;
    datos.Titulo = F("Ruta Inicial: ") + inicial;
    datos.Carpeta = inicial;
    return Presentador().Carpeta(datos);
}

bool TFormTiposDocumentos::EditarNodo(int nivel, bool nuevo, const QString& raiz)
{
    TFormCrearCarpetas dialogo(this);
    dialogo.IdTipo = IdTipoSeleccionado;
    dialogo.IdLinea = IdLineaSeleccionada;
    // Only a level-1 edit takes the root passed in, which was chosen or checked by the caller.
    // Deeper levels keep the selected type's stored root.
    dialogo.RutaTipo = nivel == 1 ? raiz : RutaTipoSeleccionado;
    dialogo.Nuevo = nuevo;
    dialogo.TextoRuta = TextoRuta(dialogo.RutaTipo);
    dialogo.ConfigurarNivel(nivel);
    if (EjecutarDialogo(dialogo) != QDialog::Accepted)
        return false;
    SeleccionarEditado(dialogo);
    return true;
}

void TFormTiposDocumentos::SeleccionarEditado(const TFormCrearCarpetas& dialogo)
{
    // The structure is reread so the edited node can be found by id or name. CargarArbol then
    // rebuilds the tree and selects that index.
    arbol_ = LeerEstructura(DatosSesion().BaseDatos);
    int indice = -1;
    switch (dialogo.Nivel()) {
    case 1:
        indice = BuscarNodoEstructura(arbol_, 0, dialogo.IdTipo);
        break;
    case 2:
        indice = BuscarContenedora(arbol_, dialogo.IdTipo, dialogo.EditCarpeta->text());
        break;
    default:
        indice = BuscarNodoEstructura(arbol_, 2, dialogo.IdLinea);
        if (indice < 0) // a container's own line that got its first subfolder
            indice = BuscarNodoEstructura(arbol_, 1, dialogo.IdLinea);
        break;
    }
    CargarArbol(indice);
}

void TFormTiposDocumentos::Anadir()
{
    if (!NodoSeleccionado())
        return;
    if (!Preguntar("Aviso Crear nueva Carpeta",
                   "¿ Desea añadir nueva carpeta al Nivel de la seleccionada. ?"))
        return;
    // Adding at a type, level 0, edits a new level-1 entry under a root folder. Any other level
    // adds one level below the selected node.
    if (NivelSeleccionado == 0) {
        // A stored root that is not absolute would file below whatever folder
        // the program runs in: the new type gets one asked for instead.
        QString raiz = RutaTipoSeleccionado;
        if (!EsRaizAbsoluta(raiz))
            raiz = ElegirRaiz(QString()).value_or(QString());
        // Cancelling the folder choice, or choosing nothing, leaves without creating anything.
        if (raiz.isEmpty())
            return;
        if (!EsRaizAbsoluta(raiz)) {
            MensajeAviso(AvisoRaizNoValida());
            return;
        }
        EditarNodo(1, true, raiz);
        return;
    }
    EditarNodo(NivelSeleccionado + 1, true);
}

void TFormTiposDocumentos::CrearNuevaCarpeta()
{
    if (NodoSeleccionado())
        EditarNodo(2, true);
}

void TFormTiposDocumentos::CrearNuevaSubCarpeta()
{
    // A subfolder goes beside a line of the container: the container's own
    // or the selected subfolder's.
    if (NivelSeleccionado >= 1)
        EditarNodo(3, true);
}

void TFormTiposDocumentos::Modificar()
{
    if (!NodoSeleccionado())
        return;
    if (!Preguntar("Aviso Modificar Carpeta",
                   "¿ Desea Modificar datos de la carpeta seleccionada. ?"))
        return;
    // Modifying a type first asks for its root, starting from the stored one, and a cancel or
    // empty choice stops there.
    if (NivelSeleccionado == 0) {
        const std::optional<QString> raiz = ElegirRaiz(RutaTipoSeleccionado);
        if (!raiz || raiz->isEmpty())
            return;
        EditarNodo(1, false, *raiz);
        return;
    }
    EditarNodo(NivelSeleccionado + 1, false);
}

void TFormTiposDocumentos::Eliminar()
{
    const TNodoEstructura* nodo = NodoSeleccionado();
    if (!nodo)
        return;
    if (!Preguntar("Aviso Borrado Tipo de Documento",
                   "¿ Estas seguro de Eliminar la carpeta seleccionada?"))
        return;
    // The node just before the selected one is copied before deleting, because arbol_ is replaced
    // by the reread. Deleting node 0 copies node 0 itself, and if it can no longer be found the
    // tree falls back to its first node.
    const int anterior = qMax(0, IndiceSeleccionado() - 1);
    const TNodoEstructura previo = arbol_[anterior];
    // A non-empty string from EliminarNodoEstructura is the reason the node could not be deleted.
    // It is shown to the user, and the tree is left as it was.
    if (const QString rechazo = EliminarNodoEstructura(DatosSesion().BaseDatos, *nodo);
        !rechazo.isEmpty()) {
        MensajeAviso(rechazo);
        return;
    }
    arbol_ = LeerEstructura(DatosSesion().BaseDatos);
    // Level-1 nodes are found again by type and name, and the other levels by level and id.
    CargarArbol(previo.nivel == 1 ? BuscarContenedora(arbol_, previo.idTipo, previo.nombre)
                                  : BuscarNodoEstructura(arbol_, previo.nivel, previo.id));
}

void TFormTiposDocumentos::CrearEstructuraPlantilla()
{
    // The template wizard is only offered to the user whose name equals kUsuarioAdministrador.
    if (Sesion().NombreUsuario != kUsuarioAdministrador) {
        MensajeAviso(F("\t\n\t\nEsta opción solo puede realizarla el Usuario SYSDBA\t\n\t\n"
                       "Ponerse en contaco con su Administrador para poder realizar\t\n"
                       "este proceso."));
        return;
    }
    // The tree is reloaded only when the wizard reports success.
    if (AsistenteCrearEstructura(this))
        CargarArbol();
}

void TFormTiposDocumentos::ModificarRutaGeneral()
{
    TFormModificarRutaLegajario dialogo(this);
    dialogo.EditRutaUbicacionActual->setText(RutaTipoSeleccionado);
    EjecutarDialogo(dialogo);
    // What was saved, not what was typed: the dialog may close unsaved.
    if (IdTipoSeleccionado != 0)
        RutaTipoSeleccionado = RaizDeTipo(IdTipoSeleccionado);
    LabelRuta->setText(TextoRuta(RutaTipoSeleccionado));
}

void TFormTiposDocumentos::Cerrar()
{
    IrAtras(this);
}
