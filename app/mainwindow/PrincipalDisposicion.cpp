// The main window's layout: side bar, menus, work date and work area.

#include "Principal.h"

#include <ClickSplitter.h>
#include <QAction>
#include <QApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QScrollArea>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>
#include <kvDBDateTimePicker.h>
#include <kvIconos.h>

namespace {

// Same values as #e9eff7 and #2f5b8c in EstiloBarra below; the style sheet does not read these
// constants, so the two places have to be kept in step by hand.
const QColor ColorBarra(0xe9, 0xef, 0xf7);
const QColor ColorCabecera(0x2f, 0x5b, 0x8c);

// Set only on PanelMenuBotones, so it reaches that panel's children: the date frame, the weekday
// label and the task buttons. Rules match by object name and by the dynamic property tarea that
// NuevaTarea sets, so renaming an object or dropping the property loses its styling.
const char* const EstiloBarra = R"(
#PanelMenuBotones { background: #e9eff7; }
#PanelFechaTrabajo { background: white; border: 1px solid #b8c7da; border-radius: 5px; }
#PanelDiaSemana { color: white; background: #2f5b8c; font-weight: bold; padding: 4px 8px;
                  border-top-left-radius: 5px; border-top-right-radius: 5px; }
QToolButton[tarea="true"] { text-align: left; font-weight: bold; color: #1f3d5e;
                            background: white; border: 1px solid #b8c7da; border-radius: 5px;
                            padding: 7px 8px; }
QToolButton[tarea="true"]:hover { background: #fdf0c4; border-color: #e0b850; }
QToolButton[tarea="true"]:pressed { background: #f6d98a; }
QToolButton[tarea="true"]:disabled { color: #8a97a8; background: #f3f6fa; }
)";

// A picture of the side bar, drawn so that the program needs no image files.
QIcon IconoTarea(QStyle::StandardPixmap figura)
{
    return IconoEstandar(figura);
}

// Picture 10 of the small menu pictures: a red prohibition sign.
QIcon IconoProhibido()
{
    // A 16 x 16 transparent square. The 12 px circle at offset 2 leaves a 2 px margin, so the 2.2
    // px antialiased pen is not clipped at the edge. The diagonal from 4.5 to 11.5 stays inside
    // the circle.
    QPixmap imagen(16, 16);
    imagen.fill(Qt::transparent);
    QPainter pintor(&imagen);
    pintor.setRenderHint(QPainter::Antialiasing);
    pintor.setPen(QPen(QColor(0xc8, 0x10, 0x10), 2.2));
    pintor.drawEllipse(QRectF(2, 2, 12, 12));
    pintor.drawLine(QPointF(4.5, 4.5), QPointF(11.5, 11.5));
    return QIcon(imagen);
}

// The container's background: a quiet gradient with the product's name.
QPixmap FondoContenedor()
{
    // No transparent fill is needed because fillRect below covers all 1200 x 800 pixels with the
    // gradient, which runs top to bottom from y 0 to y 800.
    QPixmap fondo(1200, 800);
    QPainter pintor(&fondo);
    QLinearGradient degradado(0, 0, 0, fondo.height());
    degradado.setColorAt(0, QColor(0xf7, 0xf9, 0xfc));
    degradado.setColorAt(1, QColor(0xdc, 0xe5, 0xf0));
    pintor.fillRect(fondo.rect(), degradado);
    QFont fuente(QStringLiteral("Verdana"));
    fuente.setPixelSize(96);
    fuente.setBold(true);
    pintor.setFont(fuente);
    // Alpha 28 of 255 leaves the name about 11% opaque, a faint mark over the gradient.
    pintor.setPen(QColor(0x2f, 0x5b, 0x8c, 28));
    // The rectangle shrinks to 1160 x 760, so text aligned to the bottom right sits 40 px in from
    // the right and bottom edges.
    pintor.drawText(fondo.rect().adjusted(0, 0, -40, -40), Qt::AlignRight | Qt::AlignBottom,
                    QStringLiteral("Legajario"));
    return fondo;
}

// Builds one side bar button owned by padre. Expanding width fills the bar less its margins.
// NoFocus keeps a click from taking keyboard focus away from the work area.
QToolButton* NuevaTarea(QWidget* padre, const QString& nombre, const QString& texto,
                        QStyle::StandardPixmap figura)
{
    auto* boton = new QToolButton(padre);
    boton->setObjectName(nombre);
    boton->setText(texto);
    boton->setIcon(IconoTarea(figura));
    boton->setIconSize(QSize(22, 22));
    boton->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    boton->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // The property is set before the button is first polished, so the style sheet's [tarea="true"]
    // rules apply when it appears.
    boton->setProperty("tarea", true);
    boton->setFocusPolicy(Qt::NoFocus);
    boton->setCursor(Qt::PointingHandCursor);
    return boton;
}

// Appends an action to menu, which becomes its parent, and names it so it can be found by object
// name.
QAction* NuevaAccion(QMenu* menu, const QString& nombre, const QString& texto)
{
    QAction* accion = menu->addAction(texto);
    accion->setObjectName(nombre);
    return accion;
}

} // namespace

// Runs AjustarAPantalla first, then builds the row. CrearBarraLateral must run before
// TClickSplitter is built, because the splitter is handed the bar. ConectarEntradas runs last,
// once every widget and action member set here exists.
void TFormPrincipalLegajario::CrearControles()
{
    AjustarAPantalla();
    auto* centro = new QWidget(this);
    auto* disposicion = new QHBoxLayout(centro);
    // Zero margins and spacing make the bar, splitter and work area touch edge to edge.
    disposicion->setContentsMargins(0, 0, 0, 0);
    disposicion->setSpacing(0);
    QWidget* barra = CrearBarraLateral();
    // The splitter receives the bar it sits beside; its tooltip says a click shows or hides that
    // bar.
    SplitterMenuBotones = new TClickSplitter(barra, centro);
    SplitterMenuBotones->setObjectName(QStringLiteral("SplitterMenuBotones"));
    SplitterMenuBotones->setToolTip(QStringLiteral("Muestra / Oculta el Menú de  Botones"));
    disposicion->addWidget(barra);
    disposicion->addWidget(SplitterMenuBotones);
    // Only the work area has stretch 1, so resizing the window changes its width alone while the
    // fixed-width bar and the splitter keep theirs.
    disposicion->addWidget(CrearAreaTrabajo(), 1);
    setCentralWidget(centro);
    CrearMenus();
    ConectarEntradas();
}

// The design size, centred, where the screen less its panels holds it with the
// window's title bar; on a smaller screen the window is maximized, so that the
// window manager fits it, title bar included, to what the screen has. Its
// normal size then fits there too, for when the user restores it.
void TFormPrincipalLegajario::AjustarAPantalla()
{
    const QSize diseno(1300, 900);
    // Resized before the screen check, so the window keeps the design size even when there is no
    // primary screen and the method returns early.
    resize(diseno);
    const QScreen* pantalla = QGuiApplication::primaryScreen();
    if (!pantalla)
        return;
    const QRect disponible = pantalla->availableGeometry();
    // The title bar height is added to the height only: with a 30 px title, 1300 x 900 needs 1300
    // x 930 available.
    const int titulo = style()->pixelMetric(QStyle::PM_TitleBarHeight);
    const QSize conMarco = diseno + QSize(0, titulo);
    if (disponible.width() >= conMarco.width() && disponible.height() >= conMarco.height()) {
        QRect zona(QPoint(), diseno);
        // On a 1920 x 1040 area at the origin, the area's centre is (959, 519) and the rectangle's
        // is (649, 449), so the window goes to (310, 70).
        zona.moveCenter(disponible.center());
        move(zona.topLeft());
        return;
    }
    // boundedTo takes each dimension's minimum: on 1366 x 728 available with a 30 px title, the
    // normal size becomes 1300 x 698.
    resize(diseno.boundedTo(disponible.size() - QSize(0, titulo)));
    move(disponible.topLeft());
    // OR-ing keeps any other state flags already set on the window.
    setWindowState(windowState() | Qt::WindowMaximized);
}

QWidget* TFormPrincipalLegajario::CrearBarraLateral()
{
    // Parented to the window here; adding it to the layout in CrearControles reparents it to the
    // central widget.
    PanelMenuBotones = new QWidget(this);
    PanelMenuBotones->setObjectName(QStringLiteral("PanelMenuBotones"));
    // A plain QWidget ignores a style sheet background unless this attribute is set, so without it
    // the #PanelMenuBotones background would not paint.
    PanelMenuBotones->setAttribute(Qt::WA_StyledBackground);
    // With the 10 px side margins below, each Expanding button gets 209 - 20 = 189 px.
    PanelMenuBotones->setFixedWidth(209);
    PanelMenuBotones->setStyleSheet(QString::fromUtf8(EstiloBarra));

    auto* fecha = new QFrame(PanelMenuBotones);
    fecha->setObjectName(QStringLiteral("PanelFechaTrabajo"));
    auto* cajaFecha = new QVBoxLayout(fecha);
    // No top margin, so the weekday label sits flush with the frame and its rounded top corners
    // meet the frame's border.
    cajaFecha->setContentsMargins(0, 0, 0, 8);
    PanelDiaSemana = new QLabel(fecha);
    PanelDiaSemana->setObjectName(QStringLiteral("PanelDiaSemana"));
    PanelDiaSemana->setAlignment(Qt::AlignCenter);
    kvDBDateTimePickerFechaTrabajo = new TkvDBDateTimePicker(fecha);
    kvDBDateTimePickerFechaTrabajo->setObjectName(QStringLiteral("kvDBDateTimePickerFechaTrabajo"));
    kvDBDateTimePickerFechaTrabajo->setToolTip(
        QStringLiteral("Fecha de Trabajo por defecto para altas de documentos"));
    kvDBDateTimePickerFechaTrabajo->setEpoch(1950);
    kvDBDateTimePickerFechaTrabajo->setMinimumHeight(26);
    // The lambda drops the new date and calls the handler without arguments. With this as the
    // context, the connection ends when the window is destroyed.
    connect(kvDBDateTimePickerFechaTrabajo, &QDateTimeEdit::dateChanged, this,
            [this] { kvDBDateTimePickerFechaTrabajoChange(); });
    cajaFecha->addWidget(PanelDiaSemana);
    auto* filaFecha = new QHBoxLayout;
    // The side margins inset only the picker; the weekday label above still spans the frame's full
    // width.
    filaFecha->setContentsMargins(10, 0, 10, 0);
    filaFecha->addWidget(kvDBDateTimePickerFechaTrabajo);
    cajaFecha->addLayout(filaFecha);

    auto* caja = new QVBoxLayout(PanelMenuBotones);
    caja->setContentsMargins(10, 10, 10, 10);
    caja->setSpacing(8);
    caja->addWidget(fecha);
    // Gaps of 14 px separate the groups: date, structure and preferences, document tasks, and
    // search.
    caja->addSpacing(14);
    // Assigns the member through the reference and adds the button to caja, so call order is
    // top-to-bottom order in the bar.
    auto tarea = [&](QToolButton*& boton, const char* nombre, const QString& texto,
                     QStyle::StandardPixmap figura) {
        boton = NuevaTarea(PanelMenuBotones, QLatin1String(nombre), texto, figura);
        caja->addWidget(boton);
    };
    tarea(dxWinXPBarArticulos, "dxWinXPBarArticulos", QStringLiteral("Estructura Carpetas"),
          QStyle::SP_DirIcon);
    tarea(dxWinXPBarPreferencias, "dxWinXPBarPreferencias", QStringLiteral("Config. Preferencias"),
          QStyle::SP_FileDialogDetailedView);
    caja->addSpacing(14);
    tarea(dxWinXPBarDocumentos, "dxWinXPBarDocumentos", QStringLiteral("Mto. Documentos"),
          QStyle::SP_DirOpenIcon);
    tarea(dxWinXPBarFicha, "dxWinXPBarFicha", QStringLiteral("Ficha  Documento"),
          QStyle::SP_FileDialogInfoView);
    tarea(dxWinXPBarIncidencias, "dxWinXPBarIncidencias", QStringLiteral("Buscar  Incidencias"),
          QStyle::SP_MessageBoxWarning);
    caja->addSpacing(14);
    tarea(dxWinXPBarBuscar, "dxWinXPBarBuscar", QStringLiteral("Buscar  Documentos"),
          QStyle::SP_FileDialogContentsView);
    // The stretch takes all extra height, pushing Ayuda, Ventanas and Salir to the bottom of the
    // bar.
    caja->addStretch(1);
    tarea(BotonAyuda, "BotonAyuda", QStringLiteral("Ayuda"), QStyle::SP_DialogHelpButton);
    tarea(BotonVentanas, "BotonVentanas", QStringLiteral("Ventanas"),
          QStyle::SP_FileDialogListView);
    tarea(BotonSalir, "BotonSalir", QStringLiteral("Salir"), QStyle::SP_DialogCloseButton);
    return PanelMenuBotones;
}

QWidget* TFormPrincipalLegajario::CrearAreaTrabajo()
{
    ScrollBoxContenedor = new QScrollArea(this);
    ScrollBoxContenedor->setObjectName(QStringLiteral("ScrollBoxContenedor"));
    ScrollBoxContenedor->setFrameShape(QFrame::NoFrame);
    // With a resizable widget, the scroll area sizes the container to its viewport. Scroll bars
    // appear only when the container's minimum size exceeds the viewport.
    ScrollBoxContenedor->setWidgetResizable(true);
    kvFormContainer = new TkvFormContainer(ScrollBoxContenedor);
    kvFormContainer->setObjectName(QStringLiteral("kvFormContainer"));
    // The function FondoContenedor itself is handed over, not a drawn pixmap.
    kvFormContainer->setFondo(FondoContenedor);
    ScrollBoxContenedor->setWidget(kvFormContainer);

    // Fixed at 420 px with word wrap, so a long text takes more lines instead of widening. The 16
    // px top and 20 px right margins keep it off the top-right corner where it is aligned.
    LabelInformacion = new QLabel;
    LabelInformacion->setObjectName(QStringLiteral("LabelInformacion"));
    LabelInformacion->setAlignment(Qt::AlignTop | Qt::AlignRight);
    LabelInformacion->setWordWrap(true);
    LabelInformacion->setFixedWidth(420);
    LabelInformacion->setStyleSheet(QStringLiteral("color: #1f3d5e;"));
    LabelInformacion->setContentsMargins(0, 16, 20, 0);
    kvFormContainer->setInformacion(LabelInformacion);
    return ScrollBoxContenedor;
}

void TFormPrincipalLegajario::CrearMenus()
{
    // QMainWindow::menuBar creates the bar on first call.
    QMenuBar* MenuPrincipal = menuBar();
    MenuPrincipal->setObjectName(QStringLiteral("MenuPrincipal"));

    QMenu* ficheros = MenuPrincipal->addMenu(QStringLiteral("&Ficheros"));
    MenuEstructuraCarpetas = NuevaAccion(ficheros, QStringLiteral("EstructuraCarpetas1"),
                                         QStringLiteral("Estructura Carpetas"));
    MenuMantenimientoDocumentos =
        NuevaAccion(ficheros, QStringLiteral("MtoDocumentos1"), QStringLiteral("Mto. Documentos"));
    MenuHistoricoDocumentos = NuevaAccion(ficheros, QStringLiteral("HistoricoDocumentos1"),
                                          QStringLiteral("Histórico Documentos"));
    ficheros->addSeparator();
    // Salir1 here and Salir2 on the bar are two separate actions with the same text; their object
    // names must stay distinct.
    MenuSalirFicheros = NuevaAccion(ficheros, QStringLiteral("Salir1"), QStringLiteral("&Salir"));

    QMenu* utilidades = MenuPrincipal->addMenu(QStringLiteral("&Utilidades"));
    MenuMantenimientoFormularios =
        NuevaAccion(utilidades, QStringLiteral("MantenimientoFormularios1"),
                    QStringLiteral("Mantenimiento Formularios"));
    // Hidden, not removed: the action stays in Utilidades and reappears if made visible.
    MenuMantenimientoFormularios->setVisible(false);
    MenuMantenimientoListados = NuevaAccion(utilidades, QStringLiteral("MantenimientoListados1"),
                                            QStringLiteral("Mantenimiento Listados"));

    // Ventanas and Salir are actions placed directly on the bar, not submenus, so a click triggers
    // them at once.
    MenuVentanas = MenuPrincipal->addAction(QStringLiteral("&Ventanas"));
    MenuVentanas->setObjectName(QStringLiteral("Ventanas1"));

    QMenu* ver = MenuPrincipal->addMenu(QStringLiteral("Ver"));
    MenuAyuda = NuevaAccion(ver, QStringLiteral("Ayuda1"), QStringLiteral("Ayuda"));
    MenuAyuda->setShortcut(QKeySequence(Qt::Key_F1));
    // ApplicationShortcut makes F1 fire from any window of the application, not only while the
    // main window is active.
    MenuAyuda->setShortcutContext(Qt::ApplicationShortcut);

    MenuSalir = MenuPrincipal->addAction(QStringLiteral("&Salir"));
    MenuSalir->setObjectName(QStringLiteral("Salir2"));

    // Never added to the bar. Each time it is about to pop up, it is rebuilt by
    // ConstruirMenuVentanas, so it lists the windows of that moment.
    RxVentanas = new QMenu(this);
    RxVentanas->setObjectName(QStringLiteral("RxVentanas"));
    connect(RxVentanas, &QMenu::aboutToShow, this, [this] { ConstruirMenuVentanas(); });
}

QIcon TFormPrincipalLegajario::IconoMenuPeque(int numero)
{
    // Only 10 gives the prohibition sign; every other number, zero and negatives included, gives
    // the folder picture.
    return numero == 10 ? IconoProhibido() : IconoTarea(QStyle::SP_DirIcon);
}
