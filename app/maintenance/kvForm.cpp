/*
 * A base maintenance window with two tabs: a list page, where a grid shows the query behind
 * FuenteLista, and a record page, where the record dataset of FuenteFicha is edited. A toolbar of
 * navigator buttons and a set of shortcut actions act on whichever page is current. The two
 * datasets are kept on the same row by the key field CampoClave: entering the list locates the
 * record's key in the query, and entering the record locates the list's key in the record dataset.
 * Stored search filters are read per query name into filas_ and a memory table behind the filter
 * combo. Choosing a filter rewrites the list query's conditions, sort and visible columns. The
 * filter id, the sort fields, the current order and the SQL-button switch are static, so every
 * open window shares them.
 */
#include "kvForm.h"

#include "DialogoFiltrar.h"
#include "EjecucionDialogos.h"
#include "FiltrosRejilla.h"
#include "SeleccionColumnas.h"

#include <QAction>
#include <QComboBox>
#include <QCompleter>
#include <QContextMenuEvent>
#include <QDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QHideEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QScopeGuard>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <data/ModuloDatos.h>
#include <db/DataSource.h>
#include <db/MemoryDataSet.h>
#include <db/SqlDataSet.h>
#include <kvColores.h>
#include <kvDBEdit.h>
#include <kvDBEditLookupSrc.h>
#include <kvDBGrid.h>
#include <kvDBLookupCombo.h>
#include <kvIBDataSet.h>
#include <kvIBQuery.h>
#include <kvPreguntas.h>
#include <messages/Abridores.h>
#include <messages/Excepciones.h>
#include <messages/ExportacionExcell.h>
#include <messages/Guardia.h>
#include <messages/Mensajes.h>
#include <messages/TratamientoErrores.h>
#include <messages/Varios.h>
#include <startup/ValoresSesion.h>

// Shared by every instance, so the reset in FormCreate also clears the filter that another open
// window was showing; 0 means no filter.
int TFormMantenimiento::IdFiltroActual = 0;
// Read on each show and activation: 0 shows the internal SQL button, and any other value hides it.
int TFormMantenimiento::OcultarBotonSQL = 0;
QStringList TFormMantenimiento::CamposOrden;
QString TFormMantenimiento::OrdenActual;

namespace {

// Small pictures drawn in code where the style has none that fits.
enum class Dibujo
{
    Ninguno,
    Mas,
    Menos,
    Lapiz,
    Impresora,
    Hoja,
    Ventanas
};

// One navigator button: an empty texto makes the button show ayuda as its text, and estandar equal
// to kSinEstandar makes dibujo supply the picture.
struct DatosBoton
{
    const char* texto;
    const char* ayuda;
    QStyle::StandardPixmap estandar;
    Dibujo dibujo;
};

// SP_CustomBase names no real standard pixmap, so it serves as the marker for "draw it in code
// instead".
constexpr auto kSinEstandar = QStyle::SP_CustomBase;

// CrearNavegador casts each index to BotonNavegador, so the entries must follow that enum's order;
// the SQL entry alone has neither a standard nor a drawn picture and stays a text button.
const DatosBoton kNavegador[] = {
    {"", "Primer Registro", QStyle::SP_MediaSkipBackward, Dibujo::Ninguno},
    {"", "Registro Anterior", QStyle::SP_MediaSeekBackward, Dibujo::Ninguno},
    {"", "Registro Siguiente", QStyle::SP_MediaSeekForward, Dibujo::Ninguno},
    {"", "Ultimo Registro", QStyle::SP_MediaSkipForward, Dibujo::Ninguno},
    {"", "Añadir Registro", kSinEstandar, Dibujo::Mas},
    {"", "Eliminar Registro", kSinEstandar, Dibujo::Menos},
    {"", "Modificar registro", kSinEstandar, Dibujo::Lapiz},
    {"", "Confirmar Cambios", QStyle::SP_DialogApplyButton, Dibujo::Ninguno},
    {"", "Cancelar Cambios", QStyle::SP_DialogCancelButton, Dibujo::Ninguno},
    {"", "Refrescar Datos", QStyle::SP_BrowserReload, Dibujo::Ninguno},
    {"", "Imprimir Listados/Documentos", kSinEstandar, Dibujo::Impresora},
    {"", "Ayuda", QStyle::SP_MessageBoxQuestion, Dibujo::Ninguno},
    {"", "Menú de Ventanas", kSinEstandar, Dibujo::Ventanas},
    {"", "Exportar datos del modo lista a Excel", kSinEstandar, Dibujo::Hoja},
    {"", "Cerrar Formulario", QStyle::SP_DialogCloseButton, Dibujo::Ninguno},
    {"SQL", "(INTERNO) Sentencia SQL", kSinEstandar, Dibujo::Ninguno}};

// Paints on a 20×20 transparent pixmap, the same size CrearNavegador gives the icons; the
// half-pixel coordinates place 1-pixel antialiased lines on whole pixels.
QIcon dibujar(Dibujo d)
{
    QPixmap p(20, 20);
    p.fill(Qt::transparent);
    QPainter g(&p);
    g.setRenderHint(QPainter::Antialiasing);
    switch (d) {
    case Dibujo::Mas:
        // Two 4-pixel bars crossing at the centre: the vertical one spans x 8–12 and y 3–17, and
        // the horizontal one is the same bar turned.
        g.fillRect(8, 3, 4, 14, QColor(0, 128, 0));
        g.fillRect(3, 8, 14, 4, QColor(0, 128, 0));
        break;
    case Dibujo::Menos:
        g.fillRect(3, 8, 14, 4, QColor(192, 0, 0));
        break;
    case Dibujo::Lapiz:
        g.setPen(QPen(QColor(200, 140, 0), 4, Qt::SolidLine, Qt::FlatCap));
        // A thick amber body from (5,15) to (15,5), then a short black tip continuing down to
        // (3,17).
        g.drawLine(QPointF(5, 15), QPointF(15, 5));
        g.setPen(QPen(Qt::black, 2));
        g.drawLine(QPointF(3, 17), QPointF(5, 15));
        break;
    case Dibujo::Impresora:
        g.setPen(QPen(Qt::black, 1));
        g.setBrush(Qt::white);
        // Paper in, a grey body below it, and paper out across the body's lower edge, drawn in
        // that order so that each covers the one before it.
        g.drawRect(QRectF(6.5, 2.5, 7, 6));
        g.setBrush(QColor(128, 128, 128));
        g.drawRect(QRectF(2.5, 8.5, 15, 6));
        g.setBrush(Qt::white);
        g.drawRect(QRectF(6.5, 12.5, 7, 5));
        break;
    case Dibujo::Hoja:
        g.setPen(QPen(QColor(0, 110, 50), 1));
        g.setBrush(Qt::white);
        g.drawRect(QRectF(2.5, 3.5, 15, 13));
        // Three horizontal rules and one vertical rule make the sheet look like a grid of cells.
        for (double y : {7.5, 10.5, 13.5})
            g.drawLine(QPointF(2.5, y), QPointF(17.5, y));
        g.drawLine(QPointF(8.5, 3.5), QPointF(8.5, 16.5));
        break;
    case Dibujo::Ventanas:
        g.setPen(QPen(Qt::black, 1));
        // Two 10×9 frames offset by 5 pixels; the second overlaps the first, and each gets a
        // 2.5-pixel dark title bar.
        for (const QPointF esquina : {QPointF(2.5, 2.5), QPointF(7.5, 7.5)}) {
            const QRectF marco(esquina, QSizeF(10, 9));
            g.setBrush(Qt::white);
            g.drawRect(marco);
            g.fillRect(QRectF(marco.left(), marco.top(), marco.width(), 2.5), QColor(0, 0, 128));
        }
        break;
    case Dibujo::Ninguno:
        break;
    }
    return QIcon(p);
}

// The style's standard icon wins; otherwise the drawn one is used. A null icon (Ninguno without a
// standard) tells CrearNavegador to leave the button as text only.
QIcon imagenBoton(const DatosBoton& datos, const QStyle& estilo)
{
    if (datos.estandar != kSinEstandar)
        return estilo.standardIcon(datos.estandar);
    return datos.dibujo == Dibujo::Ninguno ? QIcon() : dibujar(datos.dibujo);
}

// Public filters (Privado = 0) plus the session user's own private ones for one query name.
// PRIVADO DESC and FILTRODEFECTO DESC put private rows first and default rows first within them,
// so the default-filter search in IrALista meets them in that order.
const QStringList kSqlFiltros{
    QStringLiteral("SELECT *"), QStringLiteral("FROM FILTROSBUSQUEDAS"),
    QStringLiteral("WHERE (NombreQuery = :ParNombreQuery) And ( (Privado = 0) Or ( (Privado = 1) "
                   "And (UsuarioAlta = :ParUsuarioAlta) ) )"),
    QStringLiteral("ORDER BY PRIVADO DESC, FILTRODEFECTO DESC, NOMBREFILTRO;")};

// A step of the window's life whose failure shows its message under a
// caption of its own; the window stays.
template <typename Paso> bool conTitulo(const QString& titulo, Paso paso)
{
    try {
        paso();
        return true;
    } catch (const EAbort&) {
    } catch (const std::exception& e) {
        MensajeAvisoTitulo(titulo, MensajeExcepcion(e));
    }
    return false;
}

// Reads a named field of the dataset's current row as text.
QString texto(db::DataSet& d, const char* campo)
{
    return d.fieldByName(QLatin1String(campo)).asString();
}

} // namespace

// The widgets are built before FormCreate runs. The tab signal is connected only after the record
// page has been made current, so construction itself never runs IrALista or IrAFicha.
TFormMantenimiento::TFormMantenimiento(QWidget* parent) : QWidget(parent)
{
    auto* todo = new QVBoxLayout(this);
    auto* barra = new QWidget(this);
    CrearNavegador(barra);
    todo->addWidget(barra);
    PageControl = new QTabWidget(this);
    // Fixed tab sizes of 125×30 pixels for both pages.
    PageControl->setStyleSheet(QStringLiteral("QTabBar::tab { width: 125px; height: 30px; }"));
    PaginaLista = CrearPaginaLista();
    PageControl->addTab(PaginaLista, QStringLiteral("   &Lista"));
    PaginaFicha = new QWidget(PageControl);
    auto* ficha = new QVBoxLayout(PaginaFicha);
    ficha->addWidget(CrearTitulo(PaginaFicha));
    PanelFicha = new QWidget(PaginaFicha);
    ficha->addWidget(PanelFicha, 1);
    // Hidden and read-only, this edit is bound to the key field by EnlazarIDFicha; its textChanged
    // then fires whenever the record's key changes, which drives kvDBEditIDFichaChange.
    kvDBEditIDFicha = new TkvDBEdit(PaginaFicha);
    kvDBEditIDFicha->setObjectName(QStringLiteral("kvDBEditIDFicha"));
    kvDBEditIDFicha->setReadOnly(true);
    kvDBEditIDFicha->setFocusPolicy(Qt::NoFocus);
    kvDBEditIDFicha->hide();
    connect(kvDBEditIDFicha, &QLineEdit::textChanged, this,
            [this] { Proteger([this] { kvDBEditIDFichaChange(); }); });
    PageControl->addTab(PaginaFicha, QStringLiteral("   &Ficha"));
    // The record page is current at first; FormShow picks the real page from ModoLista with the
    // tab signal blocked.
    PageControl->setCurrentIndex(1);
    todo->addWidget(PageControl, 1);
    auto* pie = new QHBoxLayout;
    // Five disabled buttons with no text or connection fill the footer row.
    for (int i = 0; i < 5; ++i) {
        auto* b = new QPushButton(this);
        b->setEnabled(false);
        pie->addWidget(b);
    }
    todo->addLayout(pie);
    connect(PageControl, &QTabWidget::currentChanged, this, &TFormMantenimiento::PageControlChange);
    qFiltros = new TkvIBQuery(this);
    qFiltros->setObjectName(QStringLiteral("qFiltros"));
    qFiltros->setSql(kSqlFiltros);
    // CrearAcciones needs PageControl already built, because ActualizarAcciones reads its current
    // index.
    CrearAcciones();
    FormCreate();
}

// With informar false nothing is posted: an edit in progress is not saved, and only the
// transaction commit of a TkvIBDataSet is attempted.
TFormMantenimiento::~TFormMantenimiento()
{
    GrabarFicha(false);
}

// Mostrada = 0 marks the window as never shown, so the first showEvent runs FormShow rather than
// FormActivate.
void TFormMantenimiento::FormCreate()
{
    conTitulo(QStringLiteral("Error en Create"), [this] {
        MenuVentana = new QMenu(this);
        // A disabled entry with the window title heads the window menu.
        QAction* cabecera = MenuVentana->addAction(windowTitle());
        cabecera->setEnabled(false);
        MenuVentana->addSeparator();
        CamposOrden.clear();
        IdFiltroActual = 0;
        Mostrada = 0;
    });
}

void TFormMantenimiento::CrearNavegador(QWidget* padre)
{
    auto* fila = new QHBoxLayout(padre);
    fila->setContentsMargins(0, 0, 0, 0);
    for (int i = 0; i < NavCuenta; ++i) {
        auto* b = new QToolButton(padre);
        // Pictured buttons keep their hint as text, for readers of the screen.
        b->setText(
            QString::fromUtf8(*kNavegador[i].texto ? kNavegador[i].texto : kNavegador[i].ayuda));
        b->setToolTip(QString::fromUtf8(kNavegador[i].ayuda));
        const QIcon imagen = imagenBoton(kNavegador[i], *style());
        if (!imagen.isNull()) {
            b->setIcon(imagen);
            b->setIconSize(QSize(20, 20));
            b->setToolButtonStyle(Qt::ToolButtonIconOnly);
        }
        const auto boton = static_cast<BotonNavegador>(i);
        ConectarProtegido(b, &QToolButton::clicked, this,
                          [this, boton] { PulsarNavegador(boton); });
        fila->addWidget(b);
        BotonesNavegador[i] = b;
    }
    // Hidden until FormShow or FormActivate decides from OcultarBotonSQL.
    BotonesNavegador[NavSql]->setVisible(false);
    fila->addStretch();
}

QWidget* TFormMantenimiento::CrearPaginaLista()
{
    auto* p = new QWidget(PageControl);
    auto* caja = new QVBoxLayout(p);
    caja->addWidget(CrearTitulo(p));
    auto* arriba = new QHBoxLayout;
    arriba->addWidget(new QLabel(QStringLiteral("Ordenado Por:"), p));
    LabelOrdenacion = new TkvEtiquetaRecortada(p);
    LabelOrdenacion->setObjectName(QStringLiteral("LabelOrdenacion"));
    arriba->addWidget(LabelOrdenacion, 1);
    auto* filtrado = new QLabel(QStringLiteral("Fil&trado Por:"), p);
    arriba->addWidget(filtrado);
    CrearComboFiltros(p);
    // The "t" mnemonic of the label moves the focus to the filter combo.
    filtrado->setBuddy(kvDBLookupComboFiltro);
    arriba->addWidget(kvDBLookupComboFiltro);
    const auto boton = [&](const char* t, const char* ayuda, auto accion) {
        auto* b = new QPushButton(QString::fromUtf8(t), p);
        b->setToolTip(QString::fromUtf8(ayuda));
        ConectarProtegido(b, &QPushButton::clicked, this, accion);
        arriba->addWidget(b);
    };
    boton("  &Asc.", "Orden ASCENDENTE por la columna seleccionada",
          [this] { OrdenarPorColumna(true); });
    boton("  &Desc.", "Orden DESCENDENTE por la columna seleccionada",
          [this] { OrdenarPorColumna(false); });
    boton("  &Buscar", "Filtro de Búsqueda", [this] { Buscar(); });
    boton("  &Ficha", "Ir a modo FICHA para la fila seleccionada",
          [this] { IrAFichaDesdeLista(); });
    boton("  &Colum.", "Selección de columnas a visualizar", [this] { Columnas(); });
    boton("  &Inicial", "Valores iniciales de las columnas de la lista", [this] { Inicial(); });
    caja->addLayout(arriba);
    kvDBGridLista = new TkvDBGrid(p);
    kvDBGridLista->setObjectName(QStringLiteral("kvDBGridLista"));
    kvDBGridLista->setSelectionMode(QAbstractItemView::ExtendedSelection);
    kvDBGridLista->setCornerButtonEnabled(true);
    kvDBGridLista->setToolTip(QString());
    AspectoLista(*kvDBGridLista);
    // The current row stands out while the grid has the focus.
    kvDBGridLista->OnDrawColumnCell = [this](QPainter&, QStyleOptionViewItem& opcion,
                                             const QModelIndex& celda, db::Field*) {
        if (kvDBGridLista->hasFocus() && celda.row() == kvDBGridLista->currentIndex().row()) {
            opcion.font.setBold(true);
            opcion.palette.setColor(QPalette::Text, Qt::white);
            opcion.palette.setColor(QPalette::HighlightedText, Qt::white);
            opcion.backgroundBrush = QBrush(QColor(0, 0, 128));
        }
        return false;
    };
    // Moving to another column repaints the grid's viewport so the current-row drawing is
    // refreshed.
    connect(kvDBGridLista, &TkvDBGrid::OnColEnter, kvDBGridLista->viewport(),
            qOverload<>(&QWidget::update));
    caja->addWidget(kvDBGridLista, 1);
    // A column title click asks to sort by that field (ClickTitulo); a double click opens the
    // record.
    connect(kvDBGridLista, &TkvDBGrid::OnTitleButtonClick, this,
            [this](const QString& campo) { Proteger([&] { ClickTitulo(campo); }); });
    connect(kvDBGridLista, &QAbstractItemView::doubleClicked, this,
            [this] { Proteger([this] { IrAFichaDesdeLista(); }); });
    // The first button child found is taken as the grid's corner button. Its own connections to
    // the grid are cut, so a click runs ClickEsquina instead of the grid's default handling.
    if (auto* esquina = kvDBGridLista->findChild<QAbstractButton*>()) {
        esquina->setToolTip(QStringLiteral("Selección de columnas a Ordenar"));
        disconnect(esquina, nullptr, kvDBGridLista, nullptr);
        ConectarProtegido(esquina, &QAbstractButton::clicked, this, [this] { ClickEsquina(); });
    }
    return p;
}

// Example: with a font 15 pixels high, the rows get qRound(19.5) = 20 pixels as both their minimum
// and default height.
void TFormMantenimiento::AspectoLista(TkvDBGrid& rejilla)
{
    // Every other row tinted, rows 30 % taller than the text.
    rejilla.setAlternatingRowColors(true);
    QPalette paleta = rejilla.palette();
    // The tint of every other row, given as a number for ColorDeNumero.
    paleta.setColor(QPalette::AlternateBase, ColorDeNumero(16774126));
    rejilla.setPalette(paleta);
    const int alto = qRound(rejilla.fontMetrics().height() * 1.3);
    rejilla.verticalHeader()->setMinimumSectionSize(alto);
    rejilla.verticalHeader()->setDefaultSectionSize(alto);
}

// Null when there is no list source, or when its dataset is not a TkvIBQuery; every list operation
// below checks this.
TkvIBQuery* TFormMantenimiento::ConsultaLista() const
{
    return FuenteLista ? qobject_cast<TkvIBQuery*>(FuenteLista->dataSet()) : nullptr;
}

db::DataSet* TFormMantenimiento::DataSetFicha() const
{
    return FuenteFicha ? FuenteFicha->dataSet() : nullptr;
}

// The master row's key, read as an integer and passed as the value of ParametroMaestro when
// filtering and sorting. It is null when the master dataset is absent or closed, CampoMaestro is
// empty, or the field is missing.
QVariant TFormMantenimiento::ValorMaestro() const
{
    if (!DataSetMaestro || !DataSetMaestro->isActive() || CampoMaestro.isEmpty())
        return {};
    db::Field* f = DataSetMaestro->findField(CampoMaestro);
    return f ? QVariant(f->asInteger()) : QVariant();
}

// The key of the record dataset's current row; null when the dataset is absent, closed or empty,
// or the key field is missing. IrALista and IrAFicha compare it with the list's key.
QVariant TFormMantenimiento::ClaveFicha() const
{
    db::DataSet* d = DataSetFicha();
    if (!d || !d->isActive() || d->isEmpty())
        return {};
    db::Field* f = d->findField(CampoClave);
    return f ? f->value() : QVariant();
}

// The first show runs the full set-up in FormShow; later shows only put the window back on the
// page that ModoLista names.
void TFormMantenimiento::showEvent(QShowEvent* evento)
{
    QWidget::showEvent(evento);
    if (!Mostrada)
        FormShow();
    else
        FormActivate();
}

// Spontaneous hides, such as those the window system sends on minimizing, are skipped. A hide made
// by the program on a shown window runs FormDeactivate.
void TFormMantenimiento::hideEvent(QHideEvent* evento)
{
    QWidget::hideEvent(evento);
    if (Mostrada && !evento->spontaneous())
        FormDeactivate();
}

// The page is switched with the tab signal blocked, and IrALista or IrAFicha is called directly,
// so each runs once, not again through PageControlChange.
void TFormMantenimiento::FormActivate()
{
    BotonesNavegador[NavSql]->setVisible(OcultarBotonSQL == 0);
    conTitulo(QStringLiteral("Error en Activate"), [this] {
        if (ModoLista == 1) {
            if (PageControl->currentIndex() != 0) {
                const QSignalBlocker bloqueo(PageControl);
                PageControl->setCurrentIndex(0);
                IrALista();
            }
            // On the list page the focus goes to ControlLista when it exists and is enabled; the
            // record page is handled by EntrarEnFicha.
            if (ControlLista && ControlLista->isEnabled())
                ControlLista->setFocus();
            return;
        }
        if (PageControl->currentIndex() != 1) {
            const QSignalBlocker bloqueo(PageControl);
            PageControl->setCurrentIndex(1);
            IrAFicha();
        }
        EntrarEnFicha();
    });
}

void TFormMantenimiento::EntrarEnFicha()
{
    if (PrimerControlFicha && PrimerControlFicha->isEnabled())
        PrimerControlFicha->setFocus();
    // The record shows what is stored now, also when another user changed it.
    // A closed record or one being edited has nothing to refresh, as a
    // navigator bound to it would show with its button off.
    const db::DataSet* ficha = DataSetFicha();
    QToolButton* refrescar = BotonesNavegador[NavRefrescar];
    // The click goes through the button's own connection, so the refresh runs as
    // PulsarNavegador(NavRefrescar), with the same handling as a user's click.
    if (refrescar->isEnabled() && ficha && ficha->state() == db::DataSetState::Browse)
        refrescar->click();
}

// Leaving from the list page switches to the record page; IrAFicha sets ModoLista to 0, so the
// next activation opens on the record. Example: hidden while on the list, the window comes back
// showing the record of the row that was selected.
void TFormMantenimiento::FormDeactivate()
{
    if (PageControl->currentIndex() == 1)
        return;
    const QSignalBlocker bloqueo(PageControl);
    PageControl->setCurrentIndex(1);
    IrAFicha();
}

// Builds the title bar used by both pages. The label follows windowTitleChanged, and the "?"
// button opens the help at PaginaAyuda.
QWidget* TFormMantenimiento::CrearTitulo(QWidget* padre)
{
    auto* barra = new QWidget(padre);
    auto* fila = new QHBoxLayout(barra);
    fila->setContentsMargins(4, 2, 4, 2);
    auto* titulo = new QLabel(barra);
    titulo->setStyleSheet(QStringLiteral("font-weight: bold;"));
    connect(this, &QWidget::windowTitleChanged, titulo, &QLabel::setText);
    fila->addWidget(titulo, 1);
    auto* ayuda = new QToolButton(barra);
    ayuda->setText(QStringLiteral("?"));
    ayuda->setToolTip(QStringLiteral("Ayuda"));
    ConectarProtegido(ayuda, &QToolButton::clicked, this, [this] { MostrarAyuda(PaginaAyuda); });
    fila->addWidget(ayuda);
    return barra;
}

// Set-up runs once. The page is chosen with signals blocked, and the grid saves its initial
// columns before it is bound to FuenteLista. Mostrada becomes 1 only when every step succeeds;
// after a failure, the next show runs FormShow again.
void TFormMantenimiento::FormShow()
{
    const bool ok = conTitulo(QStringLiteral("Error en Show"), [this] {
        {
            const QSignalBlocker bloqueo(PageControl);
            PageControl->setCurrentIndex(ModoLista == 1 ? 0 : 1);
        }
        kvDBGridLista->GuardarColumnasIniciales();
        kvDBGridLista->setDataSource(FuenteLista);
        AsignarEmpresaBusquedas();
        Mostrada = 1;
    });
    if (!ok)
        return;
    BotonesNavegador[NavSql]->setVisible(OcultarBotonSQL == 0);
    // On the first show the page is entered unconditionally, because no tab change has run
    // IrALista or IrAFicha yet.
    conTitulo(QStringLiteral("Error en Activate"), [this] {
        if (ModoLista == 1) {
            IrALista();
            if (ControlLista && ControlLista->isEnabled())
                ControlLista->setFocus();
        } else {
            IrAFicha();
            EntrarEnFicha();
        }
    });
}

// Mostrada returns to 0, so showing the window again runs FormShow. The filter query and the list
// dataset are closed; the record dataset is left as it is.
void TFormMantenimiento::closeEvent(QCloseEvent* evento)
{
    Mostrada = 0;
    qFiltros->close();
    if (FuenteLista && FuenteLista->dataSet())
        FuenteLista->dataSet()->close();
    QWidget::closeEvent(evento);
}

void TFormMantenimiento::CrearAcciones()
{
    // WidgetWithChildrenShortcut limits each shortcut to when the focus is inside this window;
    // every action runs through Proteger.
    const auto accion = [this](const QString& t, QKeySequence tecla, auto hacer) {
        auto* a = new QAction(t, this);
        a->setShortcut(tecla);
        a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        connect(a, &QAction::triggered, this, [hacer] { Proteger(hacer); });
        addAction(a);
        return a;
    };
    AccionAnadir =
        accion(QStringLiteral("Añadir registro"), QKeySequence(Qt::CTRL | Qt::Key_A), [this] {
            if (db::DataSet* d = DataSetFicha())
                d->insert();
        });
    AccionModificar =
        accion(QStringLiteral("Modificar registro"), QKeySequence(Qt::CTRL | Qt::Key_M), [this] {
            if (db::DataSet* d = DataSetFicha())
                d->edit();
        });
    AccionEliminar = accion(QStringLiteral("Eliminar registro"), QKeySequence(Qt::CTRL | Qt::Key_E),
                            [this] { PulsarNavegador(NavEliminar); });
    AccionImprimir = accion(QStringLiteral("Imprimir"), QKeySequence(Qt::Key_F10),
                            [this] { PulsarNavegador(NavImprimir); });
    // Export has no shortcut; it reaches the grid's selected rows through the menu or the toolbar
    // button.
    AccionExportar = accion(QStringLiteral("Exportar lista a Excell"), QKeySequence(),
                            [this] { ExportarExcel(FuenteLista, kvDBGridLista->Selected()); });
    ActualizarAcciones();
}

// On the record page the add, modify, delete and print actions are on and export is off; on the
// list page it is the other way round.
void TFormMantenimiento::ActualizarAcciones()
{
    const bool ficha = PageControl->currentIndex() == 1;
    for (QAction* a : {AccionAnadir, AccionModificar, AccionEliminar, AccionImprimir})
        a->setEnabled(ficha);
    AccionExportar->setEnabled(!ficha);
}

void TFormMantenimiento::contextMenuEvent(QContextMenuEvent* evento)
{
    // The page may have changed since the last update, so the actions are refreshed before the
    // menu shows them.
    ActualizarAcciones();
    QMenu menu(this);
    QAction* cabecera = menu.addAction(windowTitle());
    cabecera->setEnabled(false);
    menu.addSeparator();
    menu.addActions(
        {AccionAnadir, AccionModificar, AccionEliminar, AccionImprimir, AccionExportar});
    menu.exec(evento->globalPos());
}

// Each property is set only when it differs, so a repeated call leaves the current binding
// untouched.
void TFormMantenimiento::EnlazarIDFicha()
{
    if (kvDBEditIDFicha->DataSource() != FuenteFicha)
        kvDBEditIDFicha->setDataSource(FuenteFicha);
    if (kvDBEditIDFicha->DataField() != CampoClave)
        kvDBEditIDFicha->setDataField(CampoClave);
}

// Only the moving and editing buttons and refresh are switched on. Confirm, cancel, print, help,
// windows, Excel, close and SQL are left as they are.
void TFormMantenimiento::HabilitarNavegador()
{
    for (BotonNavegador b : {NavPrimero, NavAnterior, NavSiguiente, NavUltimo, NavInsertar,
                             NavEliminar, NavModificar, NavRefrescar})
        BotonesNavegador[b]->setEnabled(true);
}

// Page 0 is the list and page 1 the record. DespuesIrALista runs only when the switch and the
// focus step did not throw, and its own failures are swallowed. The Excel button follows the page
// in both branches.
void TFormMantenimiento::PageControlChange(int pagina)
{
    if (pagina == 0) {
        const bool ok = Proteger([this] {
            IrALista();
            if (ControlLista)
                ControlLista->setFocus();
        });
        if (ok) {
            try {
                DespuesIrALista(PageControl);
            } catch (...) {
                // Entering the list never fails because of the subclass's step.
            }
        }
        BotonesNavegador[NavExcel]->setEnabled(true);
        return;
    }
    Proteger([this] {
        IrAFicha();
        if (PrimerControlFicha)
            PrimerControlFicha->setFocus();
    });
    BotonesNavegador[NavExcel]->setEnabled(false);
}

// An empty hook that runs after the list page is entered; it receives the tab widget.
void TFormMantenimiento::DespuesIrALista(QObject*) {}

// With informar true, a pending edit is posted and a failed post is reported through
// TratarExcepcion. In both cases the TkvIBDataSet commit is then tried, even after a failed post,
// and its errors are ignored.
void TFormMantenimiento::GrabarFicha(bool informar)
{
    db::DataSet* d = DataSetFicha();
    if (!d || !d->isActive())
        return;
    try {
        if (d->isEditing() && informar)
            d->post();
    } catch (const std::exception& e) {
        if (informar) {
            try {
                TratarExcepcion(e);
            } catch (...) {
                // The report ends in the silent abort; nothing else stops here.
            }
        }
    }
    try {
        if (auto* t = qobject_cast<TkvIBDataSet*>(d))
            t->ConfirmarTransaccion(false);
    } catch (...) {
        // Committing pending work is best effort while leaving the record.
    }
}

// Reopens the filter query for this list query's name and the session user, then copies each row
// into filas_ in query order. The combo's memory table is refilled with id and name, with the
// combo's signals blocked so refilling selects nothing. The combo's previous text picks the id to
// show: the first row of that name. Example: the combo showed "Clientes" and row 7 has that name,
// so 7 is reselected; without a match the combo is cleared.
void TFormMantenimiento::AbrirListaFiltros()
{
    qFiltros->close();
    qFiltros->setDatabase(Datos().tFiltrosBusquedas->database());
    qFiltros->setParam(QStringLiteral("ParNombreQuery"),
                       ConsultaLista() ? ConsultaLista()->objectName() : QString());
    qFiltros->setParam(QStringLiteral("ParUsuarioAlta"), Sesion().NombreUsuario);
    qFiltros->open();
    filas_.clear();
    const auto entero = [this](const char* campo) {
        return qFiltros->fieldByName(QLatin1String(campo)).asInteger();
    };
    for (qFiltros->first(); !qFiltros->eof(); qFiltros->next())
        filas_ << FilaFiltro{entero("IDFILTROSBUSQUEDAS"),
                             texto(*qFiltros, "NOMBREFILTRO"),
                             texto(*qFiltros, "NOMBREQUERY"),
                             texto(*qFiltros, "CLAUSULAWHERE"),
                             texto(*qFiltros, "CAMPOSORDENACION"),
                             texto(*qFiltros, "COLUMNASGRIDVISUALIZAR"),
                             texto(*qFiltros, "USUARIOALTA"),
                             entero("PRIVADO"),
                             entero("FILTRODEFECTO")};
    // Leaves the filter query on its first row after the copy loop.
    qFiltros->first();
    const QSignalBlocker bloqueo(kvDBLookupComboFiltro);
    const QString actual = kvDBLookupComboFiltro->currentText();
    ListaFiltros_->disableControls();
    ListaFiltros_->emptyTable();
    QVariant id;
    for (const FilaFiltro& f : filas_) {
        ListaFiltros_->append();
        ListaFiltros_->fieldByName(QStringLiteral("IDFILTROSBUSQUEDAS")).setValue(f.id);
        ListaFiltros_->fieldByName(QStringLiteral("NOMBREFILTRO")).setValue(f.nombre);
        ListaFiltros_->post();
        if (id.isNull() && f.nombre == actual)
            id = f.id;
    }
    ListaFiltros_->enableControls();
    MostrarFiltro(id);
}

// Sets the combo without emitting signals, so showing a filter never applies it. A null id empties
// the combo with index -1.
void TFormMantenimiento::MostrarFiltro(const QVariant& id)
{
    const QSignalBlocker bloqueo(kvDBLookupComboFiltro);
    kvDBLookupComboFiltro->setLookupValue(id);
    if (id.isNull())
        kvDBLookupComboFiltro->setCurrentIndex(-1);
}

// The memory table with id and name is the combo's lookup source: the name is shown and the id is
// the value.
void TFormMantenimiento::CrearComboFiltros(QWidget* padre)
{
    ListaFiltros_ = std::make_unique<db::MemoryDataSet>();
    ListaFiltros_->addField(QStringLiteral("IDFILTROSBUSQUEDAS"), db::FieldType::Integer);
    ListaFiltros_->addField(QStringLiteral("NOMBREFILTRO"), db::FieldType::String, 50);
    ListaFiltros_->open();
    kvDBLookupComboFiltro = new TkvDBLookupCombo(padre);
    kvDBLookupComboFiltro->setObjectName(QStringLiteral("kvDBLookupComboFiltro"));
    kvDBLookupComboFiltro->setToolTip(QStringLiteral("Seleccione un Filtro"));
    // The list drops down 30 characters wide; the box itself asks for less
    // and may give more up, so that the sort label beside it keeps its room.
    kvDBLookupComboFiltro->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    kvDBLookupComboFiltro->setMinimumContentsLength(15);
    const QFontMetrics medida = kvDBLookupComboFiltro->fontMetrics();
    // Example: with an 'x' 7 pixels wide, the box is at least 84 pixels wide and its dropped list
    // at least 210.
    kvDBLookupComboFiltro->setMinimumWidth(medida.horizontalAdvance(QLatin1Char('x')) * 12);
    kvDBLookupComboFiltro->view()->setMinimumWidth(medida.horizontalAdvance(QLatin1Char('x')) * 30);
    kvDBLookupComboFiltro->setLookupTable(ListaFiltros_.get());
    kvDBLookupComboFiltro->setSelected({QStringLiteral("NOMBREFILTRO\t30\tNombre del Filtro")});
    kvDBLookupComboFiltro->setLookupField(QStringLiteral("IDFILTROSBUSQUEDAS"));
    // A name is typed as well as chosen, matched letter case included.
    kvDBLookupComboFiltro->setEditable(true);
    kvDBLookupComboFiltro->setInsertPolicy(QComboBox::NoInsert);
    if (QCompleter* c = kvDBLookupComboFiltro->completer()) {
        c->setCaseSensitivity(Qt::CaseSensitive);
        c->setCompletionMode(QCompleter::InlineCompletion);
    }
    // The filter on the line edit makes a double click open the list (see eventFilter).
    kvDBLookupComboFiltro->lineEdit()->installEventFilter(this);
    // Dropped down, the list takes the hint colour (the combo gives its own
    // palette to the list each time); its hint is the column's title.
    kvDBLookupComboFiltro->view()->installEventFilter(this);
    kvDBLookupComboFiltro->view()->setToolTip(QStringLiteral("Nombre del Filtro"));
    connect(kvDBLookupComboFiltro, &QComboBox::activated, this,
            [this](int fila) { Proteger([&] { CerrarListaFiltros(fila); }); });
    connect(kvDBLookupComboFiltro->lineEdit(), &QLineEdit::editingFinished, this,
            [this] { Proteger([this] { NombreFiltroTecleado(); }); });
}

// Runs when typing ends. Nothing happens when the text is empty or is still the current filter's
// name. Otherwise the first filter with exactly that name, letter case included, is applied; with
// no match the combo goes back to the current filter and a warning names the text. Example:
// "ventas" typed while only "Ventas" exists gets the warning.
void TFormMantenimiento::NombreFiltroTecleado()
{
    const QString nombre = kvDBLookupComboFiltro->currentText();
    const FilaFiltro* actual = BuscarFiltro(IdFiltroActual);
    if (actual && actual->nombre == nombre)
        return;
    if (nombre.isEmpty())
        return;
    for (qsizetype fila = 0; fila < filas_.size(); ++fila) {
        if (filas_[fila].nombre == nombre) {
            CerrarListaFiltros(static_cast<int>(fila));
            return;
        }
    }
    MostrarFiltro(actual ? QVariant(actual->id) : QVariant());
    MensajeAviso(QStringLiteral("Filtro: ") + nombre + QStringLiteral("\n     ¡No Existe!"));
}

// A double click on the combo's text is consumed and opens the list. A Show of the list recolours
// it every time, because the combo hands its own palette to the list again; that event then
// continues to the base handler.
bool TFormMantenimiento::eventFilter(QObject* objeto, QEvent* evento)
{
    if (kvDBLookupComboFiltro && objeto == kvDBLookupComboFiltro->lineEdit() &&
        evento->type() == QEvent::MouseButtonDblClick) {
        kvDBLookupComboFiltro->showPopup();
        return true;
    }
    if (kvDBLookupComboFiltro && objeto == kvDBLookupComboFiltro->view() &&
        evento->type() == QEvent::Show) {
        auto* lista = static_cast<QWidget*>(objeto);
        QPalette paleta = lista->palette();
        paleta.setColor(QPalette::Base, paleta.color(QPalette::ToolTipBase));
        paleta.setColor(QPalette::Text, paleta.color(QPalette::ToolTipText));
        lista->setPalette(paleta);
    }
    return QWidget::eventFilter(objeto, evento);
}

// Returns a pointer into filas_, which AbrirListaFiltros clears. Callers therefore copy the row
// before rereading the filters.
const TFormMantenimiento::FilaFiltro* TFormMantenimiento::BuscarFiltro(int id) const
{
    for (const FilaFiltro& f : filas_)
        if (f.id == id)
            return &f;
    return nullptr;
}

// Order matters: bind the grid, forget the sort, save the record, reread the filters, choose a
// filter, apply it, then locate the record's key in the list. With no current filter, a default
// filter created by this user is taken first, and then any public default. Example: rows [id 4,
// user's own, default; id 2, public, default] → 4. ModoLista becomes 1 only on success and is
// otherwise restored.
void TFormMantenimiento::IrALista()
{
    const int antes = ModoLista;
    try {
        HabilitarNavegador();
        if (kvDBGridLista->DataSource() != FuenteLista)
            kvDBGridLista->setDataSource(FuenteLista);
        CamposOrden.clear();
        GrabarFicha(true);
        // The filters are read now: another user may have changed them.
        AbrirListaFiltros();
        if (IdFiltroActual == 0) {
            int elegido = 0;
            for (const FilaFiltro& f : filas_)
                if (!elegido && f.usuarioAlta == Sesion().NombreUsuario && f.defecto == 1)
                    elegido = f.id;
            for (const FilaFiltro& f : filas_)
                if (!elegido && f.defecto == 1 && f.privado == 0)
                    elegido = f.id;
            IdFiltroActual = elegido;
        }
        // With no filter at all, the AlReabrirLista hook, when set, opens the list its own way.
        if (IdFiltroActual != 0)
            AplicarFiltroLeido();
        else if (AlReabrirLista)
            AlReabrirLista(*this);
        TkvIBQuery* q = ConsultaLista();
        if (q && q->isActive()) {
            const QVariant clave = ClaveFicha();
            if (!clave.isNull())
                q->locate(CampoClave, clave);
            MostrarOrdenacion();
        }
        ModoLista = 1;
    } catch (const EAbort&) {
        ModoLista = antes;
    } catch (const std::exception& e) {
        ModoLista = antes;
        MensajeAvisoTitulo(QStringLiteral("Error en Ir a Lista"), MensajeExcepcion(e));
    }
    ActualizarAcciones();
}

// When the list query is open and differs from the record dataset, the record moves to the list's
// key. Controls are disabled during the locate, and the guard re-enables them even if locate
// throws. ModoLista becomes 0 only on success.
void TFormMantenimiento::IrAFicha()
{
    try {
        HabilitarNavegador();
        TkvIBQuery* q = ConsultaLista();
        db::DataSet* ficha = DataSetFicha();
        if (q && q->isActive() && !q->isEmpty() && ficha && ficha->isActive() && ficha != q) {
            const QVariant clave = q->fieldByName(CampoClave).value();
            if (clave != ClaveFicha()) {
                ficha->disableControls();
                const auto fin = qScopeGuard([ficha] { ficha->enableControls(); });
                ficha->locate(CampoClave, clave);
            }
        }
        EnlazarIDFicha();
        ModoLista = 0;
    } catch (const EAbort&) {
    } catch (const std::exception& e) {
        MensajeAvisoTitulo(QStringLiteral("Error en Ir a Ficha"), MensajeExcepcion(e));
    }
    ActualizarAcciones();
}

// Maps grid field names to their SQL origins; names that are missing or have no origin are
// skipped. Example: ["NOMBRE","X"], where NOMBRE comes from C.NOMBRE and X does not exist, gives
// "C.NOMBRE".
QString TFormMantenimiento::OrigenesDe(const QStringList& campos) const
{
    TkvIBQuery* q = ConsultaLista();
    QStringList r;
    for (const QString& c : campos) {
        db::Field* f = q ? q->findField(c) : nullptr;
        if (f && !f->origin().isEmpty())
            r << f->origin();
    }
    return r.join(QStringLiteral(", "));
}

// Callers check the query before calling. Its current key is kept, and the query is closed and
// cleared of its old filter and master link before the filter's WHERE lines and the master link go
// in. With sort fields, OrdenarRejilla reopens the query sorted and the key is located again;
// otherwise it is prepared and opened, and with comprobarCuenta ComprobarConsulta can stop the
// open. The filter's columns, or the initial ones when it stores none, become the grid's columns.
void TFormMantenimiento::AplicarFilaFiltro(const FilaFiltro& fila, bool comprobarCuenta)
{
    TkvIBQuery* q = ConsultaLista();
    const QVariant clave =
        q && q->isActive() && !q->isEmpty() ? q->fieldByName(CampoClave).value() : QVariant();
    q->disableControls();
    const auto fin = qScopeGuard([q] { q->enableControls(); });
    q->close();
    QuitarFiltroConsulta(*q, ParametroMaestro, ValorMaestro());
    const QStringList columnas = PartirLineas(fila.columnas);
    try {
        PonerLineasFiltro(*q, PartirLineas(fila.where));
        EnlazarMaestro(*q, ParametroMaestro, ValorMaestro());
        bool ordenada = false;
        if (!CamposOrden.isEmpty()) {
            const TkvCursorEspera espera;
            OrdenActual = OrigenesDe(CamposOrden);
            OrdenarRejilla(true, OrdenActual, q, ValorMaestro(), ParametroMaestro);
            ordenada = true;
            if (q->isActive() && !clave.isNull())
                q->locate(CampoClave, clave);
        }
        if (!q->isPrepared())
            q->prepare();
        if (!ordenada && (!comprobarCuenta || ComprobarConsulta(*q)))
            q->open();
        kvDBGridLista->setSelected(!columnas.isEmpty() ? columnas
                                                       : kvDBGridLista->ColumnasIniciales());
    } catch (const std::exception& e) {
        Presentador().Mensaje(QStringLiteral("ERROR al hacer el FILTRO"));
        QuitarFiltroConsulta(*q, ParametroMaestro, ValorMaestro());
        if (!dynamic_cast<const EAbort*>(&e))
            qWarning("%s", qPrintable(MensajeExcepcion(e)));
    }
}

// Used when the stored filter must be applied again, for example after it was edited.
void TFormMantenimiento::ProcedureAplicarFiltro()
{
    // Applied as stored now, not as this window read it before.
    AbrirListaFiltros();
    AplicarFiltroLeido();
}

// The sort fields are set first, so that AplicarFilaFiltro sorts by them. A filter saved for
// another query name is not applied, but it still becomes the combo's choice and the current id.
void TFormMantenimiento::AplicarFiltroLeido()
{
    const FilaFiltro* encontrada = BuscarFiltro(IdFiltroActual);
    if (!encontrada) {
        FiltroDesaparecido();
        return;
    }
    const FilaFiltro fila = *encontrada;
    CamposOrden = PartirLineas(fila.orden);
    TkvIBQuery* q = ConsultaLista();
    if (q && fila.query == q->objectName())
        AplicarFilaFiltro(fila, true);
    MostrarFiltro(fila.id);
    IdFiltroActual = fila.id;
}

// Deleted, or made private by its owner: the list goes back to its own rows.
void TFormMantenimiento::FiltroDesaparecido()
{
    IdFiltroActual = 0;
    MostrarFiltro({});
    if (TkvIBQuery* q = ConsultaLista())
        QuitarFiltroConsulta(*q, ParametroMaestro, ValorMaestro());
    MensajeAviso(QStringLiteral("El filtro aplicado ya no existe: se muestra la lista sin "
                                "filtrar."));
    if (AlReabrirLista)
        AlReabrirLista(*this);
    else if (TkvIBQuery* q = ConsultaLista())
        q->open();
}

void TFormMantenimiento::CerrarListaFiltros(int fila)
{
    // Closing the list without choosing applies nothing.
    if (fila < 0 || fila >= filas_.size())
        return;
    // The combo's rows were read when its list was filled; the filter is
    // applied as stored now.
    const int id = filas_[fila].id;
    AbrirListaFiltros();
    const FilaFiltro* leida = BuscarFiltro(id);
    if (!leida) {
        FiltroDesaparecido();
        return;
    }
    const FilaFiltro elegida = *leida;
    TkvIBQuery* q = ConsultaLista();
    if (q && elegida.query == q->objectName()) {
        CamposOrden.clear(); // the sort runs below, once
        AplicarFilaFiltro(elegida, false);
        CamposOrden = PartirLineas(elegida.orden);
    }
    // Sorts once by CamposOrden. When the filter belongs to another query, the earlier sort fields
    // stay and are used again.
    Reordenar();
    kvDBGridLista->GuardarConfiguracionRejilla();
    IdFiltroActual = elegida.id;
    MostrarFiltro(elegida.id);
    MostrarOrdenacion();
}

void TFormMantenimiento::Reordenar()
{
    TkvIBQuery* q = ConsultaLista();
    if (CamposOrden.isEmpty() || !q)
        return;
    // A re-sort reopens the list and reads it up to the record again.
    const TkvCursorEspera espera;
    const QVariant clave =
        q->isActive() && !q->isEmpty() ? q->fieldByName(CampoClave).value() : QVariant();
    OrdenActual = OrigenesDe(CamposOrden);
    OrdenarRejilla(true, OrdenActual, q, ValorMaestro(), ParametroMaestro);
    if (!clave.isNull())
        q->locate(CampoClave, clave);
}

// Sorts by the origin of the grid's current column; when no field is current, the last OrdenActual
// is used again. The row with the same key is then located.
void TFormMantenimiento::OrdenarPorColumna(bool ascendente)
{
    TkvIBQuery* q = ConsultaLista();
    if (!q || !q->isActive())
        return;
    const TkvCursorEspera espera;
    if (db::Field* f = kvDBGridLista->CampoActual())
        OrdenActual = f->origin();
    const QVariant clave = q->isEmpty() ? QVariant() : q->fieldByName(CampoClave).value();
    OrdenarRejilla(ascendente, OrdenActual, q, ValorMaestro(), ParametroMaestro);
    if (!clave.isNull())
        q->locate(CampoClave, clave);
    kvDBGridLista->setFocus();
    MostrarOrdenacion();
}

// A title click sorts only ascending, after confirmation; a field not in the query is ignored.
void TFormMantenimiento::ClickTitulo(const QString& campo)
{
    TkvIBQuery* q = ConsultaLista();
    db::Field* f = q ? q->findField(campo) : nullptr;
    if (!f)
        return;
    if (!ConfirmarProceso(QStringLiteral("Confirmar Ordenación"),
                          QStringLiteral("\n\r¿ Desea Ordenar por el campo: ") + f->displayLabel() +
                              QStringLiteral(" Ascendentemente ?")))
        return;
    const TkvCursorEspera espera;
    OrdenActual = f->origin();
    const QVariant clave = q->isEmpty() ? QVariant() : q->fieldByName(CampoClave).value();
    OrdenarRejilla(true, OrdenActual, q, ValorMaestro(), ParametroMaestro);
    if (!clave.isNull())
        q->locate(CampoClave, clave);
    MostrarOrdenacion();
}

// The user picks sort columns into CamposOrden and then the direction. Leaving the choice empty
// ends here without sorting. The key of the current row is located again afterwards.
void TFormMantenimiento::ClickEsquina()
{
    kvDBGridLista->GuardarColumnasIniciales();
    SeleccionarOrdenColumnas(kvDBGridLista->ColumnasIniciales(), CamposOrden, *kvDBGridLista);
    TkvIBQuery* q = ConsultaLista();
    if (CamposOrden.isEmpty() || !q)
        return;
    OrdenActual = OrigenesDe(CamposOrden);
    const bool ascendente = ConfirmarProcesoOpciones(
        QStringLiteral("Ordenación de los datos"),
        QStringLiteral("\n¿Cómo desea ordenar los datos?\n\n\n- De MENOR a mayor (Ascendente) "
                       "\n\n- De MAYOR a menor (Descendente)"),
        QStringLiteral("Ascendente"), QStringLiteral("Descendente"), 32514, false, QString(),
        TAlineacion::Centro, true);
    const TkvCursorEspera espera;
    const QVariant clave =
        q->isActive() && !q->isEmpty() ? q->fieldByName(CampoClave).value() : QVariant();
    OrdenarRejilla(ascendente, OrdenActual, q, ValorMaestro(), ParametroMaestro);
    if (!clave.isNull())
        q->locate(CampoClave, clave);
    kvDBGridLista->setFocus();
    MostrarOrdenacion();
}

// Reads the last SQL line, expected as "ORDER BY <origin> <direction>;". Example: "ORDER BY
// C.NOMBRE DESC;" splits into origin "C.NOMBRE" and direction "DESC", so the label shows the
// field's title and " Descendente". The origin is matched directly or through the table aliases,
// and the last field that matches wins. With "ORDER BY NOMBRE;" the direction is empty and no
// sense is added.
void TFormMantenimiento::MostrarOrdenacion()
{
    TkvIBQuery* q = ConsultaLista();
    if (!q)
        return;
    const QString ultima = q->sql().isEmpty() ? QString() : q->sql().last();
    if (!ultima.contains(QStringLiteral("ORDER BY "))) {
        LabelOrdenacion->PonerTexto(QStringLiteral("Información no Disponible"));
        return;
    }
    const QStringList palabras = ultima.split(QLatin1Char(' '));
    QString origen = palabras.value(2);
    QString direccion = palabras.value(3);
    origen.remove(QLatin1Char(';'));
    direccion.remove(QLatin1Char(';'));
    const QHash<QString, QString> alias = AliasTablas(q->sql());
    QString etiqueta;
    for (db::Field* f : q->fieldList()) {
        const QString o = f->origin();
        if (!o.isEmpty() && (o.compare(origen, Qt::CaseInsensitive) == 0 ||
                             ColumnaSql(o, alias).compare(origen, Qt::CaseInsensitive) == 0))
            etiqueta = f->displayLabel();
    }
    QString sentido;
    if (direccion == QLatin1String("ASC"))
        sentido = QStringLiteral(" Ascendente");
    else if (direccion == QLatin1String("DESC"))
        sentido = QStringLiteral(" Descendente");
    // Where the row is short, the column's name is cut, never the direction.
    LabelOrdenacion->PonerTexto(etiqueta, sentido);
}

// The user's conditions are kept as SQL and visible lines, and the combo is cleared. When a stored
// filter whose WHERE, translated through the same aliases, equals these conditions is found, that
// filter is chosen instead.
void TFormMantenimiento::Buscar()
{
    TkvIBQuery* q = ConsultaLista();
    if (!q || !q->isActive())
        return;
    kvDBGridLista->GuardarColumnasIniciales();
    QStringList sql, visual;
    if (!FiltrarRejilla(*kvDBGridLista, ParametroMaestro, ValorMaestro(), sql, visual))
        return;
    LineasSqlFiltro = sql;
    LineasVisualesFiltro = visual;
    MostrarFiltro({});
    AbrirListaFiltros();
    const QHash<QString, QString> alias = AliasTablas(q->sql());
    for (qsizetype fila = 0; fila < filas_.size(); ++fila) {
        if (TraducirCondiciones(PartirLineas(filas_[fila].where), alias) == sql) {
            CerrarListaFiltros(static_cast<int>(fila));
            return;
        }
    }
    MostrarOrdenacion();
}

// Restores the initial columns, saving the grid settings when GuardarColumnas allows it, removes
// the filter and clears the combo. The guard runs even on exceptions: it reopens a query left
// closed, through the hook or a plain open, and then re-enables the controls.
void TFormMantenimiento::Inicial()
{
    TkvIBQuery* q = ConsultaLista();
    if (!q)
        return;
    q->disableControls();
    const auto fin = qScopeGuard([this, q] {
        Proteger([this, q] {
            if (!q->isActive()) {
                if (AlReabrirLista)
                    AlReabrirLista(*this);
                else
                    q->open();
            }
        });
        q->enableControls();
    });
    kvDBGridLista->GuardarColumnasIniciales();
    kvDBGridLista->setSelected(kvDBGridLista->ColumnasIniciales());
    if (kvDBGridLista->GuardarColumnas())
        kvDBGridLista->GuardarConfiguracionRejilla();
    QuitarFiltroConsulta(*q, ParametroMaestro, ValorMaestro());
    MostrarFiltro({});
    AbrirListaFiltros();
}

// The initial columns are saved first, so the column dialog can offer them.
void TFormMantenimiento::Columnas()
{
    kvDBGridLista->GuardarColumnasIniciales();
    SeleccionarColumnasVisibles(kvDBGridLista->ColumnasIniciales(), *kvDBGridLista);
}

// Changing the tab fires PageControlChange, which runs IrAFicha on the grid's current row.
void TFormMantenimiento::IrAFichaDesdeLista()
{
    kvDBGridLista->setFocus();
    PageControl->setCurrentIndex(1);
}

// The switch to the record page runs IrAFicha first. A record still being edited then blocks
// closing with a warning; otherwise IrAtras leaves the window.
void TFormMantenimiento::Cerrar()
{
    PageControl->setCurrentIndex(1);
    db::DataSet* d = DataSetFicha();
    if (d && d->isEditing()) {
        MensajeAvisoTitulo(QStringLiteral("Aviso"),
                           QStringLiteral("El formulario no puede cerrarse sin confirmar o "
                                          "rechazar los cambios ..."));
        return;
    }
    IrAtras(this);
}

// Each lookup edit in the window is limited to the current company group or to the current
// company, as its options ask. A missing value leaves that edit's limit unchanged.
void TFormMantenimiento::AsignarEmpresaBusquedas()
{
    const QVariant grupo = ValorActual(Datos().dsGruposEmpresas, "IDGRUPOSEMPRESAS");
    const QVariant empresa = ValorActual(Datos().dsEmpresas, "IDEMPRESAS");
    for (TkvDBEditLookup* busqueda : findChildren<TkvDBEditLookup*>()) {
        const bool porGrupo =
            busqueda->OpcionesBusqueda().testFlag(TOpcion::Filtrar_por_Grupo_de_Empresas);
        const QVariant& valor = porGrupo ? grupo : empresa;
        if (valor.isValid())
            busqueda->setValorGrupoEmpresas(valor.toInt());
    }
}

// Null when the source is absent or its dataset is closed or empty.
QVariant TFormMantenimiento::ValorActual(db::DataSource* fuente, const char* campo)
{
    const db::DataSet* d = fuente ? fuente->dataSet() : nullptr;
    if (!d || !d->isActive() || d->isEmpty())
        return {};
    return d->fieldByName(QLatin1String(campo)).value();
}

// Acts on the list's dataset on page 0 and on the record's dataset otherwise. After an insert, the
// first record control gets the focus only on the record page of a window already shown.
void TFormMantenimiento::PulsarNavegador(BotonNavegador boton)
{
    const bool lista = PageControl->currentIndex() == 0;
    db::DataSet* d = lista ? (FuenteLista ? FuenteLista->dataSet() : nullptr) : DataSetFicha();
    switch (boton) {
    case NavPrimero:
        d->first();
        break;
    case NavAnterior:
        d->prior();
        break;
    case NavSiguiente:
        d->next();
        break;
    case NavUltimo:
        d->last();
        break;
    case NavInsertar:
        d->insert();
        if (PrimerControlFicha && !lista && Mostrada == 1)
            PrimerControlFicha->setFocus();
        break;
    case NavEliminar:
        if (ConfirmarProceso(QStringLiteral("Confirmación"), QStringLiteral("¿Borrar registro?")))
            d->remove();
        break;
    case NavModificar:
        d->edit();
        break;
    case NavConfirmar:
        d->post();
        break;
    case NavCancelar:
        d->cancel();
        break;
    case NavRefrescar:
        d->refresh();
        break;
    case NavImprimir:
        // Printing here only refreshes the data, and only when the refresh button is enabled.
        if (BotonesNavegador[NavRefrescar]->isEnabled())
            PulsarNavegador(NavRefrescar);
        break;
    case NavAyuda:
        // Opens help page "3", whatever page is current.
        MostrarAyuda(QStringLiteral("3"));
        break;
    case NavVentanas:
        MostrarMenuVentanas();
        break;
    case NavExcel:
        ExportarExcel(FuenteLista, kvDBGridLista->Selected());
        break;
    case NavCerrar:
        Cerrar();
        break;
    case NavSql: // internal, without an action
    case NavCuenta:
        break;
    }
}
