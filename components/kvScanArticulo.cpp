/*
 * Builds and runs a modal article search dialog with a tree of activities or groups and their
 * families, a family combo, a text box, a list of other search kinds, and a grid fed by a query
 * through a data source. The constructor builds the widgets, creates the result helper over the
 * query and the counter label, and installs itself as event filter on the child widgets so keys
 * drive the search. ConfigurarBusqueda must run before the first show, which loads the tree,
 * lists, grid layout and INI settings and runs the first search. Each user choice updates shared
 * state such as modo_, columnaBuscada_, familia_, nodo_, orden_ and parametros_, and
 * EjecutarBusqueda rebuilds the statement from that state. Closing goes through done, which writes
 * changed layout and ordering back to the INI file and, when asked, the grid configuration.
 */
#include "kvScanArticulo.h"

#include "AyudaRapidaScan.h"
#include "kvBoton.h"
#include "kvColores.h"
#include "kvDBGrid.h"
#include "kvPreguntas.h"
#include "kvResultadoScan.h"
#include "kvTextoBuscable.h"
#include <db/Latin1.h>

#include <QCheckBox>
#include <QComboBox>
#include <QCursor>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QSplitter>
#include <QStyle>
#include <QTabBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <db/Database.h>
#include <db/DatabaseError.h>
#include <db/SqlScanner.h>
#include <db/StatementHelpers.h>
#include <db/Transaction.h>
#include <exception>
#include <files/IniFile.h>

namespace {

const QString kErrorScan = QStringLiteral("Error en el Scan, detalles:\n");
const QString kSeccion = QStringLiteral("kvScanArticulos");
const QString kIndicacionCaja = QStringLiteral("Texto a Buscar   (F2, F4, F5)");
const QString kIndicacionFamilias = QStringLiteral("Familias");

// The house colours, in the original platform's numbers.
QColor ColorResalte()
{
    // Used for the current grid row, the focused text box and a chosen family.
    return ColorDeNumero(12615680);
}
QColor ColorIndicacion()
{
    // Used for the hint text of the empty text box and of the family combo when no family is
    // chosen.
    return ColorDeNumero(12040119);
}

// Flat button for the grey title band; the 52x38 minimum leaves room for a two-line caption, the
// key name on top and a field title or "Scan" below.
QToolButton* BotonModo(const QString& texto, QWidget* padre)
{
    auto* boton = new QToolButton(padre);
    boton->setText(texto);
    boton->setAutoRaise(true);
    boton->setMinimumSize(52, 38);
    return boton;
}

// A tree toggle: a box with a plus (expand all) or a minus (collapse all).
QIcon IconoArbol(bool desplegar)
{
    // The 11x11 pixmap matches the 11x11 icon size the tree buttons set, and the frame drawn from
    // 0 to 10 fits inside it.
    QPixmap imagen(11, 11);
    imagen.fill(Qt::white);
    QPainter pintor(&imagen);
    pintor.setPen(QColor(128, 128, 128));
    pintor.drawRect(0, 0, 10, 10);
    pintor.setPen(Qt::black);
    pintor.drawLine(2, 5, 8, 5);
    // The vertical stroke is what turns the minus into a plus.
    if (desplegar)
        pintor.drawLine(5, 2, 5, 8);
    return QIcon(imagen);
}

QString CampoDeLinea(const QString& linea)
{
    // Takes the text before the first tab of a grid column line, trimmed: "NOMBRE\tx\ty" gives
    // "NOMBRE", a line without tabs comes back whole, and an empty line gives an empty name.
    return linea.section(QLatin1Char('\t'), 0, 0).trimmed();
}

} // namespace

// The order matters: construir creates contador_, which TkvResultadoScan needs, so resultado_ is
// made after it; the event filter is installed last so it reaches every descendant widget that
// exists at this point, while widgets created later are not filtered.
TkvScanArticulo::TkvScanArticulo(QWidget* parent)
    : QDialog(parent), consulta_(new TkvIBQuery(this)), fuente_(new db::DataSource(this))
{
    setObjectName(QStringLiteral("kvScanArticulo"));
    setWindowTitle(QStringLiteral("Scan por Nombre"));
    // The dialog stays on top of other windows and can be maximized.
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                   Qt::WindowMaximizeButtonHint | Qt::WindowStaysOnTopHint);
    consulta_->setObjectName(QStringLiteral("QScan"));
    // The grid reads the query only through fuente_.
    fuente_->setDataSet(consulta_);
    construir();
    resultado_ = std::make_unique<TkvResultadoScan>(*consulta_, *contador_);
    for (QWidget* hijo : findChildren<QWidget*>())
        hijo->installEventFilter(this);
}

TkvScanArticulo::~TkvScanArticulo()
{
    // The grid goes before the query it shows.
    delete rejilla_;
}

// --- layout ----------------------------------------------------------------

void TkvScanArticulo::construir()
{
    // Lays out the horizontal splitter of the left and right panels above a row of buttons, then
    // builds the options menu and the ordering menu.
    auto* general = new QVBoxLayout(this);
    general->setContentsMargins(4, 4, 4, 4);
    divisor_ = new QSplitter(Qt::Horizontal, this);
    divisor_->setObjectName(QStringLiteral("SplitterIzquierda"));
    divisor_->addWidget(construirIzquierda());
    divisor_->addWidget(construirDerecha());
    // Only the right panel grows when the dialog is resized; 301 and 852 are starting widths that
    // leerIni replaces with the stored ones.
    divisor_->setStretchFactor(1, 1);
    divisor_->setSizes({301, 852});
    general->addWidget(divisor_, 1);
    // A drag of either splitter marks the layout as changed, so escribirIniAlCerrar writes it even
    // when row height and order are unchanged.
    connect(divisor_, &QSplitter::splitterMoved, this, [this] { disenoCambiado_ = true; });
    connect(divisorIzquierdo_, &QSplitter::splitterMoved, this, [this] { disenoCambiado_ = true; });

    auto* abajo = new QHBoxLayout;
    // Hidden until mostrarPorPrimeraVez finds a table kind that gives F6 a meaning.
    f6_ = new QPushButton(QStringLiteral("F6   Ver Stocks"), this);
    // Auto-default is off on these buttons so focusing one does not make it the target of Enter;
    // Enter is handled in tecla.
    f6_->setAutoDefault(false);
    f6_->hide();
    connect(f6_, &QPushButton::clicked, this, &TkvScanArticulo::pulsarF6);
    auto* ayuda = new QPushButton(QStringLiteral(" Ayuda Búsqueda Avanzada"), this);
    ayuda->setObjectName(QStringLiteral("BotonAyuda"));
    ayuda->setAutoDefault(false);
    connect(ayuda, &QPushButton::clicked, this, &TkvScanArticulo::MostrarAyuda);
    // Handed to TkvResultadoScan in the constructor, which is why it must exist before resultado_.
    contador_ = new QLabel(QStringLiteral("Nº Reg: "), this);
    contador_->setToolTip(QStringLiteral("Total de registros del scan."));
    contador_->setFrameShape(QFrame::Panel);
    contador_->setFrameShadow(QFrame::Sunken);
    contador_->setMinimumWidth(110);
    opciones_ = new QPushButton(QStringLiteral("+ Opciones"), this);
    opciones_->setAutoDefault(false);
    aceptar_ = new QPushButton(QStringLiteral("&Aceptar y Cerrar"), this);
    aceptar_->setToolTip(QStringLiteral("Acepta el valor de la lista."));
    aceptar_->setAutoDefault(false);
    // Accepting closes through done, which saves the settings.
    connect(aceptar_, &QPushButton::clicked, this, &QDialog::accept);
    abajo->addWidget(f6_);
    abajo->addWidget(ayuda);
    abajo->addStretch(1);
    abajo->addWidget(contador_);
    abajo->addWidget(opciones_);
    abajo->addWidget(aceptar_);
    general->addLayout(abajo);

    menuOpciones_ = new QMenu(this);
    connect(menuOpciones_->addAction(QStringLiteral("Restaurar altura de las Filas")),
            &QAction::triggered, this, &TkvScanArticulo::RestaurarAlturaFilas);
    // Two save targets: all three scan types at once, or only the current type, whose caption
    // mostrarPorPrimeraVez sets.
    QMenu* guardar = menuOpciones_->addMenu(QStringLiteral("Guardar En Preferencias de Usuario"));
    connect(guardar->addAction(QStringLiteral("Ficha / Compras / Ventas")), &QAction::triggered,
            this, [this] { GuardarEnPreferencias(true); });
    accionTipo_ = guardar->addAction(QStringLiteral("Ventas"));
    connect(accionTipo_, &QAction::triggered, this, [this] { GuardarEnPreferencias(false); });
    connect(opciones_, &QPushButton::clicked, this,
            [this] { menuOpciones_->popup(QCursor::pos()); });

    // The menu's callback only receives the direction; the field comes from campoOrden_, set when
    // a column title is clicked.
    menuOrden_ = NuevoMenuOrden(this, [this](bool ascendente) { OrdenarPorCampo(ascendente); });
}

// Builds the left column: a vertical splitter with the tab bar and tree above and the warehouse
// and tariff choices below.
QWidget* TkvScanArticulo::construirIzquierda()
{
    divisorIzquierdo_ = new QSplitter(Qt::Vertical, this);
    divisorIzquierdo_->setObjectName(QStringLiteral("PanelFondoIzquieda"));

    panelArbol_ = new QWidget(divisorIzquierdo_);
    panelArbol_->setObjectName(QStringLiteral("PanelFondoActFamilia"));
    auto* capasArbol = new QVBoxLayout(panelArbol_);
    capasArbol->setContentsMargins(0, 0, 0, 0);
    capasArbol->setSpacing(0);
    // Tab 0 shows activities and tab 1 groups; cargarArbol and peticion read the current index.
    pestanas_ = new QTabBar(panelArbol_);
    pestanas_->addTab(QStringLiteral("      Actividad      "));
    pestanas_->addTab(QStringLiteral("        Grupo         "));
    capasArbol->addWidget(pestanas_);
    arbol_ = new QTreeWidget(panelArbol_);
    arbol_->setObjectName(QStringLiteral("ArbolActividades"));
    arbol_->setHeaderHidden(true);
    capasArbol->addWidget(arbol_, 1);
    connect(pestanas_, &QTabBar::currentChanged, this, &TkvScanArticulo::ElegirPestana);
    connect(arbol_, &QTreeWidget::itemClicked, this,
            [this](QTreeWidgetItem* nodo) { ElegirNodo(nodo); });

    // The two pictures over the tabs: expand all, collapse all.
    plegar_ = new QToolButton(panelArbol_);
    // plegar_ carries the plus icon and expands the tree; desplegar_ carries the minus icon and
    // collapses it.
    plegar_->setObjectName(QStringLiteral("ImagePlegar"));
    plegar_->setIcon(IconoArbol(true));
    plegar_->setToolTip(QStringLiteral("Desplegar todo"));
    plegar_->setAutoRaise(true);
    // Neither button is in a layout: both are placed by hand with move at the same spot over the
    // tab bar, and only one is shown at a time.
    plegar_->setFixedSize(13, 13);
    plegar_->setIconSize(QSize(11, 11));
    desplegar_ = new QToolButton(panelArbol_);
    desplegar_->setObjectName(QStringLiteral("ImageDesplegar"));
    desplegar_->setIcon(IconoArbol(false));
    desplegar_->setToolTip(QStringLiteral("Plegar todo"));
    desplegar_->setAutoRaise(true);
    desplegar_->setFixedSize(13, 13);
    desplegar_->setIconSize(QSize(11, 11));
    // Expanding swaps to the other button; raise keeps it above the tab bar it overlaps.
    connect(plegar_, &QToolButton::clicked, this, [this] {
        arbol_->expandAll();
        plegar_->hide();
        desplegar_->show();
        desplegar_->raise();
    });
    connect(desplegar_, &QToolButton::clicked, this, [this] {
        arbol_->collapseAll();
        desplegar_->hide();
        plegar_->show();
        plegar_->raise();
    });

    // Shown only when the statement has stock columns; see CargarArbolYListas.
    panelAlmacenes_ = new QWidget(divisorIzquierdo_);
    panelAlmacenes_->setObjectName(QStringLiteral("PanelAlmacenesTarifas"));
    auto* capas = new QVBoxLayout(panelAlmacenes_);
    capas->setContentsMargins(0, 4, 0, 0);
    capas->addWidget(new QLabel(QStringLiteral("Almacenes"), panelAlmacenes_));
    almacenes_ = new QComboBox(panelAlmacenes_);
    almacenes_->setObjectName(QStringLiteral("ComboAlmacenes"));
    capas->addWidget(almacenes_);
    capas->addWidget(new QLabel(QStringLiteral("Tarifas"), panelAlmacenes_));
    tarifas_ = new QComboBox(panelAlmacenes_);
    tarifas_->setObjectName(QStringLiteral("ComboTarifas"));
    capas->addWidget(tarifas_);
    tarifaCliente_ = new QCheckBox(QStringLiteral("Ver Tarifa Cliente"), panelAlmacenes_);
    capas->addWidget(tarifaCliente_);
    capas->addStretch(1);
    // activated fires only on a user's choice, so filling these combos in code does not start a
    // search.
    connect(almacenes_, &QComboBox::activated, this, &TkvScanArticulo::ElegirAlmacen);
    connect(tarifas_, &QComboBox::activated, this, &TkvScanArticulo::ElegirTarifa);
    connect(tarifaCliente_, &QCheckBox::clicked, this, &TkvScanArticulo::VerTarifaCliente);
    divisorIzquierdo_->setStretchFactor(0, 1);
    divisorIzquierdo_->setSizes({391, 200});
    return divisorIzquierdo_;
}

// Builds the right column: a grey title band with the F2, F4 and F5 mode buttons, a row with
// family combo, text box, other-searches combo, columns button and discontinued check, and the
// grid below.
QWidget* TkvScanArticulo::construirDerecha()
{
    auto* derecha = new QWidget(this);
    auto* capas = new QVBoxLayout(derecha);
    capas->setContentsMargins(0, 0, 0, 0);

    auto* banda = new QWidget(derecha);
    banda->setObjectName(QStringLiteral("PanelTitulo"));
    banda->setAutoFillBackground(true);
    QPalette colores = banda->palette();
    colores.setColor(QPalette::Window, QColor(128, 128, 128));
    colores.setColor(QPalette::WindowText, Qt::white);
    banda->setPalette(colores);
    auto* capasBanda = new QHBoxLayout(banda);
    auto* titulo = new QLabel(QStringLiteral("Búsqueda de Artículos"), banda);
    QFont letraTitulo = titulo->font();
    letraTitulo.setPixelSize(19);
    letraTitulo.setBold(true);
    titulo->setFont(letraTitulo);
    capasBanda->addWidget(titulo, 1);
    // F2 and F4 keep handles because ConfigurarBusqueda appends the first two column titles to
    // their captions; F5 keeps a fixed caption.
    botonF2_ = BotonModo(QStringLiteral("   F2\n"), banda);
    botonF2_->setToolTip(QStringLiteral("Scan por Código de Artículo"));
    botonF4_ = BotonModo(QStringLiteral("   F4\n"), banda);
    botonF4_->setToolTip(QStringLiteral("Scan por Nombre de Artículo"));
    QToolButton* f5 = BotonModo(QStringLiteral("  F5\nScan"), banda);
    f5->setToolTip(QStringLiteral("Scan por cualquier Campo ....."));
    for (QToolButton* b : {botonF2_, botonF4_, f5}) {
        b->setPalette(colores);
        capasBanda->addWidget(b);
    }
    // By the tooltips, mode 0 searches the code, 1 the name and 2 any field.
    connect(botonF2_, &QToolButton::clicked, this, [this] { CambiarModoBusqueda(0); });
    connect(botonF4_, &QToolButton::clicked, this, [this] { CambiarModoBusqueda(1); });
    connect(f5, &QToolButton::clicked, this, [this] { CambiarModoBusqueda(2); });
    capas->addWidget(banda);

    auto* fila = new QHBoxLayout;
    familias_ = new QComboBox(derecha);
    familias_->setObjectName(QStringLiteral("ComboFamilias"));
    familias_->setPlaceholderText(kIndicacionFamilias);
    familias_->setMinimumWidth(180);
    connect(familias_, &QComboBox::activated, this, &TkvScanArticulo::ElegirFamilia);
    fila->addWidget(familias_);
    caja_ = new QLineEdit(derecha);
    caja_->setObjectName(QStringLiteral("EditBuscar"));
    caja_->setToolTip(QStringLiteral("Anote texto a Buscar y F2-F4-F5 o INTRO"));
    connect(caja_, &QLineEdit::textChanged, this, [this](const QString& texto) {
        // In the large window with large behaviour typing is not tracked at all: neither
        // ultimoTexto_ nor an automatic scan follow the box.
        if (config_.ventanaGrande && config_.funcionamientoGrande)
            return;
        ultimoTexto_ = texto;
        if (autoScan_ && texto.size() > 4)
            CambiarModoBusqueda(modo_ <= ModoArticulo::Todo ? static_cast<int>(modo_) : 2);
    });
    fila->addWidget(caja_, 1);
    auto* otras = new QVBoxLayout;
    otras->setSpacing(0);
    etiquetaOtras_ = new QLabel(QStringLiteral("Otras Búsquedas por Scan"), derecha);
    otras->addWidget(etiquetaOtras_);
    otras_ = new QComboBox(derecha);
    otras_->setObjectName(QStringLiteral("ComboOtrasBusquedas"));
    otras_->setMaxVisibleItems(18);
    otras->addWidget(otras_);
    connect(otras_, &QComboBox::activated, this, &TkvScanArticulo::ElegirOtraBusqueda);
    fila->addLayout(otras);
    columnas_ = new TkvBoton(derecha);
    columnas_->setObjectName(QStringLiteral("BotonColumnas"));
    columnas_->setCaption(QStringLiteral("  Columnas"));
    columnas_->setStyle(bsModern);
    columnas_->setMinimumSize(90, 28);
    connect(columnas_, &TkvBoton::OnClick, this, &TkvScanArticulo::AbrirColumnas);
    fila->addWidget(columnas_);
    descatalogados_ = new QCheckBox(QStringLiteral("  Ver Descatalogados"), derecha);
    // Shown only for the articles table; its state goes into every request through peticion.
    descatalogados_->hide();
    fila->addWidget(descatalogados_);
    capas->addLayout(fila);

    // The layout is saved when the window closes, not each time the grid is left.
    rejilla_ = NuevaRejillaScan(derecha, fuente_, QStringLiteral("kvDBGridScan2"),
                                [this](QPainter& p, QStyleOptionViewItem& o, const QModelIndex& c,
                                       db::Field* f) { return pintarCelda(p, o, c, f); });
    // Double-click accepts the dialog directly; Enter goes through tecla, which also stores the
    // first field of the row.
    connect(rejilla_, &QTableView::doubleClicked, this, [this] { accept(); });
    // Clicking a column title records it as the ordering field and opens the ordering menu at the
    // cursor.
    connect(rejilla_, &TkvDBGrid::OnTitleButtonClick, this, [this](const QString& campo) {
        ElegirCampoOrden(campo);
        menuOrden_->popup(QCursor::pos());
    });
    capas->addWidget(rejilla_, 1);
    // 140 percent of the font height is the default row height; see setAlturaFilas.
    setAlturaFilas(140);
    return derecha;
}

// --- configuration and show --------------------------------------------------

void TkvScanArticulo::ConfigurarBusqueda(const TkvConfigScan& config, bool esFichaArticulo)
{
    // Copies the caller's settings and derives what later steps read: the scan type, the starting
    // text, the column lines and the query's database. Purchases wins over ficha, and ficha over
    // sales.
    config_ = config;
    esFicha_ = esFichaArticulo;
    tipo_ = config.opciones.testFlag(TOpcion::Es_Compras) ? TipoScanArticulo::Compras
            : esFichaArticulo                             ? TipoScanArticulo::Ficha
                                                          : TipoScanArticulo::Ventas;
    // The text starts with one underscore per ignored character, and a negative count counts as
    // zero: with caracteresIgnorar 3 and texto "ABC" the box gets "___ABC", and
    // mostrarPorPrimeraVez later selects from position 3 on.
    textoBusqueda_ =
        QString(std::max(0, config.caracteresIgnorar), QLatin1Char('_')) + config.texto;
    lineasColumnas_ = ::LineasRejilla(config.formatoCampos);
    // Each caption keeps the first seven characters of the title of format column 0 or 1; a
    // missing entry is read from an empty line.
    botonF2_->setText(QStringLiteral("   F2\n") +
                      LeerColumnaFormato(config.formatoCampos.value(0)).titulo.left(7));
    botonF4_->setText(QStringLiteral("   F4\n") +
                      LeerColumnaFormato(config.formatoCampos.value(1)).titulo.left(7));

    // The query is closed before its database changes.
    consulta_->close();
    consulta_->setDatabase(config.base);
    // partes_ provides the code and name fields, the articles alias and whether stock columns
    // exist, all read by later methods.
    partes_ = DescomponerSentenciaArticulo(config.sql);
    parametros_ = config.parametros;
    // Out-of-range modes are pulled into 0 to 2: 7 becomes 2 and -1 becomes 0.
    modo_ = static_cast<ModoArticulo>(std::clamp(config.modo, 0, 2));

    setWindowTitle(config.caption);
    etiquetaOtras_->setVisible(config.ventanaGrande);
    caja_->setFocus();
    // Tariff codes come from the config only with auxiliary data; otherwise both are cleared,
    // though cargarAlmacenesYTarifas may still set the sales one from ParCodigoTarifa.
    if (config.opciones.testFlag(TOpcion::Usar_Datos_Auxiliares)) {
        codigoTarifaVentas_ = config.codigoTarifaVentas;
        codigoTarifaCliente_ = config.codigoTarifaCliente;
    } else {
        codigoTarifaVentas_.clear();
        codigoTarifaCliente_.clear();
    }
    // ElegirOtraBusqueda rebuilds the same list from the same alias to map a combo index back to
    // its entry, so both must stay in step.
    otras_->clear();
    for (const BusquedaArticulo& b : OtrasBusquedasArticulo(partes_.aliasArticulos))
        otras_->addItem(b.titulo);
}

// The first-show setup runs once per dialog object; later shows only do the base work.
void TkvScanArticulo::showEvent(QShowEvent* evento)
{
    QDialog::showEvent(evento);
    if (mostrada_)
        return;
    mostrada_ = true;
    mostrarPorPrimeraVez();
}

// Relies on ConfigurarBusqueda having set tipo_, partes_, config_ and textoBusqueda_.
void TkvScanArticulo::mostrarPorPrimeraVez()
{
    // The enum value of tipo_ indexes this array, so the grid's name, and with it the layout
    // section from seccionDiseno, differs per scan type.
    const char* rejillas[] = {"kvDBGridScan1", "kvDBGridScan2", "kvDBGridScan"};
    rejilla_->setObjectName(QLatin1String(rejillas[static_cast<int>(tipo_)]));
    accionTipo_->setText(NombreTipoScan(tipo_));
    tarifaCliente_->setVisible(tipo_ == TipoScanArticulo::Ventas);

    f6_->hide();
    // Articles tables get F6 and the discontinued check; clients tables get F6 only; other tables
    // keep F6 hidden.
    if (config_.opciones.testFlag(TOpcion::Es_Tabla_Articulos)) {
        f6_->setText(tipo_ == TipoScanArticulo::Compras ? QStringLiteral("F6   Alta Rápida")
                                                        : QStringLiteral("F6   Ver Stocks"));
        f6_->show();
        descatalogados_->show();
    } else if (config_.opciones.testFlag(TOpcion::Es_Tabla_Clientes)) {
        f6_->setText(QStringLiteral("F6   Alta Rápida"));
        f6_->show();
        descatalogados_->hide();
    }
    // Sets the title, the other-searches entry and the highlighted and positioning columns before
    // the first search.
    aplicarModo(modo_);

    // primeraBusqueda_ is true only during this call, so EjecutarBusqueda can skip running when
    // the large window opens with no text.
    primeraBusqueda_ = true;
    EjecutarBusqueda();
    primeraBusqueda_ = false;
    {
        // Blocking signals keeps textChanged from recording ultimoTexto_ or starting an automatic
        // scan.
        const QSignalBlocker bloqueo(caja_);
        caja_->setText(textoBusqueda_);
    }
    // Queued so the selection is made after pending events, once the box holds its text and focus:
    // with 3 ignored characters and "___ABC" it selects "ABC" and leaves the prefix unselected.
    QMetaObject::invokeMethod(
        this,
        [this] {
            const int n = config_.caracteresIgnorar;
            if (n > 0 && caja_->text().size() >= n)
                caja_->setSelection(n, caja_->text().size() - n);
        },
        Qt::QueuedConnection);

    // Loads the tree, the families and, for stock statements, the warehouses and tariffs.
    CargarArbolYListas();
    // Copies the grid's columns at show into the INI before any change, so AbrirColumnas can start
    // from them.
    guardarDisenoEnIni();
    // The grid configuration and field labels are applied only when the first search left the
    // query open.
    if (consulta_->isActive()) {
        rejilla_->CargarConfiguracionRejilla();
        resultado_->RotularCampos(rejilla_->Selected());
    }
    indicacionCaja(false);
    indicacionFamilias(true);
    // Reading the INI last resets disenoCambiado_ and the comparison values, so changes made
    // during setup are not counted as the user's.
    leerIni();

    // Centres the dialog on its screen's available area.
    if (QScreen* pantalla = screen())
        move(pantalla->availableGeometry().center() - QPoint(width() / 2, height() / 2));
    caja_->setFocus();
    // The tree buttons start at the Actividad tab's position with the expand button showing;
    // ElegirPestana moves them for Grupo.
    plegar_->move(8, 11);
    desplegar_->move(8, 11);
    plegar_->show();
    plegar_->raise();
    desplegar_->hide();
}

// Restores splitter sizes, row height and ordering from the search INI, keeping each splitter's
// total: with sizes 391 and 200 and a stored height of 450 the result is 450 and 141.
void TkvScanArticulo::leerIni()
{
    ids_ = LeerIdsPreferencias();
    const files::IniFile ini(FicheroBusquedasScan());
    const int alto = ini.readInteger(kSeccion, QStringLiteral("PanelFondoActFamiliaHeight"), 391);
    const int ancho = ini.readInteger(kSeccion, QStringLiteral("PanelFondoIzquiedaWidth"), 301);
    const QList<int> alturas = divisorIzquierdo_->sizes();
    const int total = alturas.value(0) + alturas.value(1);
    // A stored size larger than the total leaves the other pane at zero.
    divisorIzquierdo_->setSizes({alto, std::max(0, total - alto)});
    const QList<int> anchos = divisor_->sizes();
    divisor_->setSizes({ancho, std::max(0, anchos.value(0) + anchos.value(1) - ancho)});
    setAlturaFilas(ini.readInteger(kSeccion, QStringLiteral("TablaAlturaRejilla"), 140));
    // These copies, with disenoCambiado_, are what escribirIniAlCerrar compares against.
    alturaAlMostrar_ = alturaFilas_;
    // The stored order goes through OrdenValido together with the statement before use.
    orden_ = OrdenValido(ini.readString(kSeccion, QStringLiteral("CampoOrdenacionPorDefecto"),
                                        kOrdenArticulosPorDefecto),
                         config_.sql);
    ordenAlMostrar_ = orden_;
    disenoCambiado_ = false;
}

// Writes only when the row height, the order or a splitter changed since leerIni.
void TkvScanArticulo::escribirIniAlCerrar()
{
    if (alturaFilas_ == alturaAlMostrar_ && orden_ == ordenAlMostrar_ && !disenoCambiado_)
        return;
    try {
        files::IniFile ini(FicheroBusquedasScan());
        ini.setWriteThrough(false);
        ini.writeInteger(kSeccion, QStringLiteral("PanelFondoActFamiliaHeight"),
                         divisorIzquierdo_->sizes().value(0));
        ini.writeInteger(kSeccion, QStringLiteral("PanelFondoIzquiedaWidth"),
                         divisor_->sizes().value(0));
        ini.writeInteger(kSeccion, QStringLiteral("TablaAlturaRejilla"), alturaFilas_);
        ini.writeString(kSeccion, QStringLiteral("CampoOrdenacionPorDefecto"), orden_);
        ini.save();
    } catch (const std::exception& e) {
        // A failed write is reported and the dialog still closes.
        PreguntasComponentes().MostrarMensaje(
            QStringLiteral("No se ha podido guardar la configuración de la búsqueda.\n") +
            TextoExcepcion(e));
    }
}

// The dialog's name followed by the grid's name, which depends on the scan type, so each type
// keeps its own layout section.
QString TkvScanArticulo::seccionDiseno() const
{
    return objectName() + rejilla_->objectName();
}

// The grid's layout at show, kept in the search's own INI file in the layout
// format of the grids' file.
void TkvScanArticulo::guardarDisenoEnIni()
{
    // Kept in memory first so disenoGuardadoEnIni still has the lines if the file fails.
    disenoAlMostrar_ = rejilla_->Selected();
    try {
        files::IniFile ini(FicheroBusquedasScan());
        ini.setWriteThrough(false);
        const QString seccion = seccionDiseno();
        // The section is erased first so columns no longer shown do not linger.
        ini.eraseSection(seccion);
        for (const QString& linea : disenoAlMostrar_) {
            // Each line is a field, a tab, then values; the field becomes the key and the rest are
            // joined with ";;", padded to three values with "F" third: "CODIGO\t10" is stored as
            // CODIGO=10;;;;F.
            QStringList partes = linea.split(QLatin1Char('\t'));
            const QString campo = partes.takeFirst().trimmed();
            if (campo.isEmpty())
                continue;
            while (partes.size() < 3)
                partes.append(partes.size() == 2 ? QStringLiteral("F") : QString());
            ini.writeString(seccion, campo, partes.join(QStringLiteral(";;")));
        }
        ini.save();
    } catch (const std::exception&) {
        // The copy in memory serves this window all the same.
    }
}

// Rebuilds grid lines from the section by turning ";;" back into tabs, so CODIGO=10;;;;F becomes
// "CODIGO\t10\t\tF"; an empty or missing section falls back to the copy taken at show.
QStringList TkvScanArticulo::disenoGuardadoEnIni() const
{
    const files::IniFile ini(FicheroBusquedasScan());
    QStringList lineas;
    for (const auto& [campo, valor] : ini.readSectionValues(seccionDiseno()))
        lineas.append(campo + QLatin1Char('\t') +
                      QString(valor).replace(QStringLiteral(";;"), QStringLiteral("\t")));
    return lineas.isEmpty() ? disenoAlMostrar_ : lineas;
}

// Focused means bold text in the highlight colour with no placeholder; unfocused and empty shows
// the italic hint. Unfocused with text leaves the font and text colour as they were.
void TkvScanArticulo::indicacionCaja(bool activa)
{
    QFont letra = caja_->font();
    QPalette colores = caja_->palette();
    // The hint colour is set in every case, so the placeholder always uses it.
    colores.setColor(QPalette::PlaceholderText, ColorIndicacion());
    if (activa) {
        caja_->setPlaceholderText(QString());
        letra.setItalic(false);
        letra.setBold(true);
        colores.setColor(QPalette::Text, ColorResalte());
    } else if (caja_->text().isEmpty()) {
        caja_->setPlaceholderText(kIndicacionCaja);
        letra.setItalic(true);
        letra.setBold(false);
    }
    caja_->setFont(letra);
    caja_->setPalette(colores);
}

// With todas, the selection is cleared without signals so the "Familias" placeholder shows in the
// italic hint colour; otherwise the choice is shown upright in the highlight colour.
void TkvScanArticulo::indicacionFamilias(bool todas)
{
    QFont letra = familias_->font();
    QPalette colores = familias_->palette();
    if (todas) {
        const QSignalBlocker bloqueo(familias_);
        familias_->setCurrentIndex(-1);
        letra.setItalic(true);
        colores.setColor(QPalette::PlaceholderText, ColorIndicacion());
        colores.setColor(QPalette::ButtonText, ColorIndicacion());
    } else {
        letra.setItalic(false);
        colores.setColor(QPalette::ButtonText, ColorResalte());
        colores.setColor(QPalette::Text, ColorResalte());
    }
    familias_->setFont(letra);
    familias_->setPalette(colores);
}

// Takes a percentage of the font height, clamped to 50 to 500: with a 15-pixel font and 140 the
// rows are 15*140/100+2 = 23 pixels.
void TkvScanArticulo::setAlturaFilas(int porcentaje)
{
    alturaFilas_ = std::clamp(porcentaje, 50, 500);
    rejilla_->verticalHeader()->setDefaultSectionSize(
        rejilla_->fontMetrics().height() * alturaFilas_ / 100 + 2);
}

void TkvScanArticulo::RestaurarAlturaFilas()
{
    setAlturaFilas(140);
}

QStringList TkvScanArticulo::LineasRejilla() const
{
    return rejilla_->Selected();
}

QString TkvScanArticulo::TextoContador() const
{
    return contador_->text();
}

// --- searching ---------------------------------------------------------------

void TkvScanArticulo::aplicarModo(ModoArticulo modo)
{
    // Code mode highlights the code field and positions on grid column 0; every other mode
    // highlights the name field and positions on column 1, or 0 when the grid has one column.
    modo_ = modo;
    const QSignalBlocker bloqueo(otras_);
    if (modo == ModoArticulo::Codigo) {
        otras_->setCurrentText(QStringLiteral("Código"));
        setWindowTitle(config_.caption + QStringLiteral(" Scan por Código"));
        columnaActual_ = partes_.campoCodigo;
        columnaLocalizar_ = CampoDeLinea(lineasColumnas_.value(0));
        return;
    }
    if (modo == ModoArticulo::Nombre) {
        otras_->setCurrentText(QStringLiteral("Nombre"));
        setWindowTitle(config_.caption + QStringLiteral(" Scan por Nombre"));
    } else {
        otras_->setCurrentText(QStringLiteral("Todo"));
        setWindowTitle(config_.caption + QStringLiteral(" Scan por Todo"));
    }
    columnaActual_ = partes_.campoNombre;
    columnaLocalizar_ = CampoDeLinea(lineasColumnas_.value(lineasColumnas_.size() > 1 ? 1 : 0));
}

// Starts from the dialog's parameters and lets the statement's own parameters overwrite any with
// the same name.
QVariantMap TkvScanArticulo::valoresDe(const SentenciaBusqueda& s) const
{
    QVariantMap valores = parametros_.Valores();
    for (auto it = s.parametros.cbegin(); it != s.parametros.cend(); ++it)
        valores.insert(it.key(), it.value());
    return valores;
}

// Gathers every input of a search from the dialog's state in one value; the tree tab, the
// discontinued check and the ordering are read at call time.
PeticionArticulo TkvScanArticulo::peticion() const
{
    PeticionArticulo p;
    p.modo = modo_;
    p.columna = columnaBuscada_;
    p.texto = textoBusqueda_;
    p.nodo = nodo_;
    p.pestanaGrupo = pestanas_->currentIndex() == 1;
    p.familia = familia_;
    p.opciones = config_.opciones;
    p.valorGrupoEmpresas = config_.valorGrupoEmpresas;
    p.verDescatalogados = descatalogados_->isChecked();
    p.orden = orden_;
    return p;
}

void TkvScanArticulo::EjecutarBusqueda()
{
    // A text the database cannot hold would fail the whole statement: the
    // clerk is told what to change, and the list stays as it was.
    if (const QString caracter = db::nonLatin1Character(textoBusqueda_); !caracter.isEmpty()) {
        // The message names the column chosen in other searches, or the mode's column when none
        // was chosen.
        const QString campo = columnaBuscada_.isEmpty() ? columnaActual_ : columnaBuscada_;
        PreguntasComponentes().MostrarMensaje(
            TextoCaracterNoBuscable(TituloDeCampo(lineasColumnas_, campo), caracter));
        caja_->setFocus();
        return;
    }
    // The large window for articles or clients does not run the first search when it opens with no
    // text; correr false is handed on to Ejecutar, and every later search runs.
    const bool especial =
        config_.ventanaGrande && (config_.opciones.testFlag(TOpcion::Es_Tabla_Articulos) ||
                                  config_.opciones.testFlag(TOpcion::Es_Tabla_Clientes));
    const bool correr = !(primeraBusqueda_ && especial && textoBusqueda_.isEmpty());
    // The statement, its parameter values and the post-open formatting are all built inside the
    // Proteger callback.
    resultado_->Proteger([&] {
        const SentenciaBusqueda s = ConstruirSentenciaArticulo(config_.sql, peticion());
        resultado_->Ejecutar(config_.base, s, valoresDe(s), config_.contarRegistros, correr,
                             [this] { formatearColumnas(); });
        // After the search the last typed text replaces textoBusqueda_, the box is updated with
        // signals blocked so textChanged does not rescan, and the grid is positioned on that text.
        if (!ultimoTexto_.isEmpty()) {
            textoBusqueda_ = ultimoTexto_;
            if (caja_->text() != ultimoTexto_) {
                const QSignalBlocker bloqueo(caja_);
                caja_->setText(ultimoTexto_);
            }
            posicionar(ultimoTexto_);
        }
    });
}

// A failure to apply the set is reported without stopping, and fields are relabelled from whatever
// the grid ends up showing.
void TkvScanArticulo::aplicarColumnas(const QStringList& lineas)
{
    try {
        rejilla_->setSelected(lineas);
    } catch (const std::exception& e) {
        PreguntasComponentes().MostrarMensaje(QStringLiteral("Error formateando Campos\n") +
                                              TextoExcepcion(e));
    }
    resultado_->RotularCampos(rejilla_->Selected());
}

// Called after a search opens the query; a column reapply requested by OrdenarPorCampo happens
// once here and the flag is then cleared.
void TkvScanArticulo::formatearColumnas()
{
    if (reaplicarColumnas_) {
        aplicarColumnas(lineasColumnas_);
        reaplicarColumnas_ = false;
    }
    if (!consulta_->isActive())
        return;
    // Each field found in the open query gets its origin from the format, and pintarCelda compares
    // that origin with the highlighted column.
    for (const auto& [campo, origen] : OrigenesColumnas(config_.sql, config_.formatoCampos))
        if (db::Field* f = consulta_->findField(campo))
            f->setOrigin(origen);
    resultado_->RotularCampos(rejilla_->Selected());
    resultado_->FormatearCampos();
}

// Always positions on columnaLocalizar_, which can differ from the searched column.
void TkvScanArticulo::posicionar(const QString& texto)
{
    resultado_->Posicionar(columnaLocalizar_, texto);
}

// Shared entry of the mode buttons, the F keys, typing and the tree: clamps the mode to 0 to 4,
// applies it, takes the text from the box, positions, searches and returns focus to the box.
void TkvScanArticulo::CambiarModoBusqueda(int modo)
{
    try {
        const auto m = static_cast<ModoArticulo>(std::clamp(modo, 0, 4));
        // F4 is the name field's search, whatever entry was chosen before.
        columnaBuscada_.clear();
        aplicarModo(m);
        textoBusqueda_ = caja_->text();
        posicionar(textoBusqueda_);
        EjecutarBusqueda();
        caja_->setFocus();
    } catch (const std::exception&) {
        // A mode change that fails leaves the list as it was.
    }
}

// Maps the index to an entry of the list ConfigurarBusqueda filled, then sets mode and columns by
// its kind: all, code, name, or a named column. The search runs only when the box has text.
void TkvScanArticulo::ElegirOtraBusqueda(int indice)
{
    const QList<BusquedaArticulo> entradas = OtrasBusquedasArticulo(partes_.aliasArticulos);
    if (indice < 0 || indice >= entradas.size())
        return;
    const BusquedaArticulo& b = entradas[indice];
    textoBusqueda_ = caja_->text();
    modo_ = b.modo;
    // The all case keeps the previous positioning column.
    if (b.modo == ModoArticulo::Todo) {
        columnaBuscada_.clear();
        columnaActual_ = partes_.campoNombre;
    } else if (b.modo == ModoArticulo::Codigo) {
        columnaBuscada_.clear();
        columnaActual_ = partes_.campoCodigo;
        columnaLocalizar_ = CampoDeLinea(lineasColumnas_.value(0));
    } else if (b.columna.isEmpty()) {
        columnaBuscada_.clear();
        columnaActual_ = partes_.campoNombre;
        // The bool converts to index 1 or 0, the same choice aplicarModo makes.
        columnaLocalizar_ = CampoDeLinea(lineasColumnas_.value(lineasColumnas_.size() > 1));
    } else {
        columnaBuscada_ = b.columna;
        columnaActual_ = b.columna;
        // Only the part after the last dot is looked up: "A.REFERENCIA" gives "REFERENCIA"; when
        // the query is closed or lacks it, the positioning column stays as before.
        const QString campo = b.columna.section(QLatin1Char('.'), -1);
        if (consulta_->isActive() && consulta_->findField(campo))
            columnaLocalizar_ = campo;
    }
    {
        const QSignalBlocker bloqueo(otras_);
        otras_->setCurrentIndex(indice);
    }
    setWindowTitle(config_.caption + QStringLiteral(" Scan por ") + b.titulo);
    if (!textoBusqueda_.isEmpty()) {
        EjecutarBusqueda();
        caja_->setFocus();
    }
}

// --- tree and lists ----------------------------------------------------------

void TkvScanArticulo::CargarArbolYListas()
{
    // Rebuilds the tree, then the family combo with the all-families entry first and one
    // upper-case "code - name" entry per family carrying the name as data.
    cargarArbol();
    familias_->clear();
    familias_->addItem(kTodasLasFamilias, kTodasLasFamilias);
    // Without a database only the all-families entry remains.
    if (config_.base) {
        try {
            for (const QVariantList& f :
                 db::rows(*config_.base,
                          QStringLiteral("SELECT FAMILIASARTICULOS.CODIGO AS CODIGOFAMILIA,\n"
                                         "FAMILIASARTICULOS.NOMBRE AS NOMBREFAMILIA\n"
                                         "FROM FAMILIASARTICULOS\n"
                                         "ORDER BY FAMILIASARTICULOS.CODIGO ASC")))
                familias_->addItem(
                    (f.value(0).toString() + QStringLiteral(" - ") + f.value(1).toString())
                        .toUpper(),
                    f.value(1).toString());
        } catch (const std::exception& e) {
            PreguntasComponentes().MostrarMensaje(kErrorScan + TextoExcepcion(e));
        }
    }
    indicacionFamilias(true);
    // The warehouse and tariff panel follows whether the statement has stock columns.
    panelAlmacenes_->setVisible(partes_.stock);
    if (partes_.stock)
        cargarAlmacenesYTarifas();
}

// Fills two levels from a join ordered by parent code then family code; consecutive rows with the
// same parent text share one top node, so that ordering is what groups them.
void TkvScanArticulo::cargarArbol()
{
    arbol_->clear();
    if (!config_.base)
        return;
    const bool grupo = pestanas_->currentIndex() == 1;
    const QString sql =
        grupo ? QStringLiteral("SELECT GRUPOSFAMILIAS.CODIGO AS CODIGOGRUPO,\n"
                               "GRUPOSFAMILIAS.NOMBRE AS NOMBREGRUPO,\n"
                               "FAMILIASARTICULOS.CODIGO AS CODIGOFAMILIA,\n"
                               "FAMILIASARTICULOS.NOMBRE AS NOMBREFAMILIA\n"
                               "FROM GRUPOSFAMILIAS\n"
                               "INNER JOIN FAMILIASARTICULOS ON (GRUPOSFAMILIAS.IDGRUPOSFAMILIAS = "
                               "FAMILIASARTICULOS.GRUPOFAMILIA)\n"
                               "ORDER BY GRUPOSFAMILIAS.CODIGO, FAMILIASARTICULOS.CODIGO ASC")
              : QStringLiteral(
                    "SELECT ACTIVIDADESARTICULOS.CODIGO AS CODIGOACTIVIDAD,\n"
                    "ACTIVIDADESARTICULOS.NOMBRE AS NOMBREACTIVIDAD,\n"
                    "FAMILIASARTICULOS.CODIGO AS CODIGOFAMILIA,\n"
                    "FAMILIASARTICULOS.NOMBRE AS NOMBREFAMILIA\n"
                    "FROM ACTIVIDADESARTICULOS\n"
                    "INNER JOIN FAMILIASARTICULOS ON (ACTIVIDADESARTICULOS.IDACTIVIDADESARTICULOS "
                    "= FAMILIASARTICULOS.ACTIVIDAD)\n"
                    "ORDER BY ACTIVIDADESARTICULOS.CODIGO, FAMILIASARTICULOS.CODIGO ASC");
    try {
        QTreeWidgetItem* padre = nullptr;
        QString anterior;
        for (const QVariantList& f : db::rows(*config_.base, sql)) {
            const QString texto =
                f.value(0).toString() + QStringLiteral(" - ") + f.value(1).toString();
            if (!padre || texto != anterior) {
                padre = new QTreeWidgetItem(arbol_, QStringList{texto});
                // The name itself, not read back from the text: a "-" in a
                // code or a name would cut it.
                padre->setData(0, Qt::UserRole, f.value(1).toString());
                anterior = texto;
            }
            // Children hold the family name as data, which ElegirNodo copies into familia_.
            auto* hijo =
                new QTreeWidgetItem(padre, QStringList{QLatin1Char(' ') + f.value(3).toString()});
            hijo->setData(0, Qt::UserRole, f.value(3).toString());
        }
    } catch (const std::exception& e) {
        PreguntasComponentes().MostrarMensaje(kErrorScan + TextoExcepcion(e));
    }
    // The tree always starts collapsed, matching the expand button shown over it.
    arbol_->collapseAll();
}

// Both combos are refilled with signals blocked; the entry whose id or code equals ParAlmacen or
// ParCodigoTarifa becomes current.
void TkvScanArticulo::cargarAlmacenesYTarifas()
{
    const QSignalBlocker a(almacenes_);
    const QSignalBlocker t(tarifas_);
    almacenes_->clear();
    tarifas_->clear();
    try {
        // When the parameter is missing or matches nothing, the combo stays on its first entry,
        // which adding to an empty combo selects.
        const TkvParametrosSQL::Parametro* almacen =
            parametros_.Buscar(QStringLiteral("ParAlmacen"));
        for (const QVariantList& f :
             db::rows(*config_.base,
                      QStringLiteral("SELECT IDALMACENES, CODIGO, NOMBRE FROM ALMACENES ORDER BY "
                                     "NOMBRE ASC"))) {
            almacenes_->addItem(f.value(2).toString(), f.value(0));
            if (almacen && almacen->valor.toString() == f.value(0).toString())
                almacenes_->setCurrentIndex(almacenes_->count() - 1);
        }
        const TkvParametrosSQL::Parametro* tarifa =
            parametros_.Buscar(QStringLiteral("ParCodigoTarifa"));
        for (const QVariantList& f :
             db::rows(*config_.base,
                      QStringLiteral("SELECT CODIGO, NOMBRE FROM TARIFAS ORDER BY CODIGO ASC"))) {
            tarifas_->addItem(QLatin1Char('(') + f.value(0).toString() + QStringLiteral(")  ") +
                                  f.value(1).toString(),
                              f.value(0).toString());
            // A matching tariff also becomes the sales tariff code, replacing the one taken from
            // the config.
            if (tarifa && tarifa->valor.toString() == f.value(0).toString()) {
                tarifas_->setCurrentIndex(tarifas_->count() - 1);
                codigoTarifaVentas_ = f.value(0).toString();
            }
        }
    } catch (const std::exception& e) {
        PreguntasComponentes().MostrarMensaje(kErrorScan + TextoExcepcion(e));
    }
}

// Sets the tab silently, reloads the tree for it and puts the expand button over that tab: x 104
// for Grupo, 8 for Actividad.
void TkvScanArticulo::ElegirPestana(int pestana)
{
    {
        const QSignalBlocker bloqueo(pestanas_);
        pestanas_->setCurrentIndex(pestana);
    }
    arbol_->hide();
    cargarArbol();
    arbol_->show();
    const int izquierda = pestana == 1 ? 104 : 8;
    plegar_->move(izquierda, 11);
    desplegar_->move(izquierda, 11);
    plegar_->show();
    plegar_->raise();
    desplegar_->hide();
}

// A child node is a family and searches with mode 4; a top node is an activity or group and
// searches with mode 3, both with the name stored in the item. familia_ and nodo_ stay set
// afterwards and go into every later request.
void TkvScanArticulo::ElegirNodo(QTreeWidgetItem* nodo)
{
    if (!nodo)
        return;
    if (nodo->parent()) {
        familia_ = nodo->data(0, Qt::UserRole).toString();
        CambiarModoBusqueda(4);
    } else {
        nodo_ = nodo->data(0, Qt::UserRole).toString();
        CambiarModoBusqueda(3);
    }
}

// Index 0 is the all-families entry: it stores kTodasLasFamilias and brings back the hint style.
void TkvScanArticulo::ElegirFamilia(int indice)
{
    if (indice < 0)
        return;
    familia_ = indice == 0 ? kTodasLasFamilias : familias_->itemData(indice).toString();
    if (indice == 0)
        indicacionFamilias(true);
    CambiarModoBusqueda(4);
}

// Stores the warehouse id in ParAlmacen, which valoresDe passes to every search, and searches
// again.
void TkvScanArticulo::ElegirAlmacen(int indice)
{
    if (indice < 0)
        return;
    parametros_.Add(QStringLiteral("ParAlmacen")).valor = almacenes_->itemData(indice);
    EjecutarBusqueda();
}

void TkvScanArticulo::ElegirTarifa(int indice)
{
    if (indice < 0)
        return;
    // Kept in codigoTarifaVentas_ so VerTarifaCliente can switch back to it.
    codigoTarifaVentas_ = tarifas_->itemData(indice).toString();
    parametros_.Add(QStringLiteral("ParCodigoTarifa")).valor = codigoTarifaVentas_;
    EjecutarBusqueda();
}

// Switches ParCodigoTarifa between the client and sales codes and shows the matching tariff.
void TkvScanArticulo::VerTarifaCliente(bool ver)
{
    {
        const QSignalBlocker bloqueo(tarifaCliente_);
        tarifaCliente_->setChecked(ver);
    }
    const QString codigo = ver ? codigoTarifaCliente_ : codigoTarifaVentas_;
    parametros_.Add(QStringLiteral("ParCodigoTarifa")).valor = codigo;
    const int indice = tarifas_->findData(codigo);
    {
        const QSignalBlocker bloqueo(tarifas_);
        // When the client code is not listed the combo shows nothing (-1); when the sales code is
        // not listed the first tariff shows, or nothing in an empty combo.
        tarifas_->setCurrentIndex(indice >= 0 || ver ? indice : (tarifas_->count() ? 0 : -1));
    }
    EjecutarBusqueda();
}

// --- ordering ---------------------------------------------------------------

void TkvScanArticulo::ElegirCampoOrden(const QString& campo)
{
    // Records the field, highlights it in the grid and labels the menu with the field's display
    // label, or the raw name when the query is closed or lacks the field.
    campoOrden_ = campo;
    rejilla_->setCampoResaltado(campo);
    const db::Field* f = consulta_->isActive() ? consulta_->findField(campo) : nullptr;
    const QString etiqueta = f ? f->displayLabel() : campo;
    RotularMenuOrden(*menuOrden_, etiqueta);
}

// Rebuilds the statement with the new order and reopens the query directly, not through
// EjecutarBusqueda; on failure the previous order is restored and the error shown.
void TkvScanArticulo::OrdenarPorCampo(bool ascendente)
{
    if (campoOrden_.isEmpty()) {
        PreguntasComponentes().MostrarMensaje(
            QStringLiteral("Error, Imposible Ordenar por este Campo"));
        return;
    }
    // Makes formatearColumnas reapply the column lines once the query is reopened.
    reaplicarColumnas_ = true;
    const QString anterior = orden_;
    orden_ = OrdenPorCampos(campoOrden_, ascendente);
    try {
        const SentenciaBusqueda s = ConstruirSentenciaArticulo(config_.sql, peticion());
        resultado_->Preparar(s, valoresDe(s));
        consulta_->open();
        formatearColumnas();
    } catch (const std::exception& e) {
        orden_ = anterior;
        resultado_->MostrarError(TextoExcepcion(e));
    }
}

// --- column sets ------------------------------------------------------------

void TkvScanArticulo::AbrirColumnas()
{
    // Reset so the grid configuration is saved at close only if the chooser or
    // GuardarEnPreferencias asks for it.
    guardarDiseno_ = false;
    TFormPrevColsScan elegir(NombreTipoScan(tipo_), this);
    // The chooser is loaded from the layout saved at show, then the grid is emptied while it is
    // open; cancelling restores the copy taken here.
    const QStringList copia = rejilla_->Selected();
    aplicarColumnas(disenoGuardadoEnIni());
    elegir.CargarColumnas(rejilla_->Selected());
    elegir.setBase(config_.base);
    aplicarColumnas({});
    const int resultado = PreguntasComponentes().EjecutarVentana(elegir);
    if (elegir.Guardado())
        guardarDiseno_ = true;
    if (resultado == QDialog::Accepted) {
        titulosElegidos_ = elegir.TitulosMarcados();
        lineasColumnas_ = elegir.NuevasLineas();
        aplicarColumnas(lineasColumnas_);
    } else {
        aplicarColumnas(copia);
    }
}

void TkvScanArticulo::GuardarEnPreferencias(bool todosLosTipos)
{
    if (!config_.base)
        return;
    // Titles picked in the chooser take precedence.
    QStringList titulos = titulosElegidos_;
    if (titulos.isEmpty()) {
        // Not chosen in this window yet: what the grid shows is the set.
        for (const QString& linea : rejilla_->Selected()) {
            // Otherwise the third tab-separated value of each grid line is its title; only
            // standard titles are kept, rearranged in the standard columns' order.
            const QString titulo = linea.section(QLatin1Char('\t'), 2, 2);
            if (IndiceColumnaEstandar(titulo) >= 0)
                titulos.append(titulo);
        }
        QStringList ordenados;
        for (const ColumnaEstandar& c : ColumnasEstandar())
            if (titulos.contains(c.titulo))
                ordenados.append(c.titulo);
        titulos = ordenados;
    }
    if (titulos.isEmpty()) {
        PreguntasComponentes().MostrarMensaje(
            QStringLiteral("\t\nElija antes las columnas a visualizar con el botón Columnas."));
        return;
    }
    try {
        // Either all three scan types or only the current one get the same set.
        const QList<TipoScanArticulo> tipos =
            todosLosTipos
                ? QList<TipoScanArticulo>{TipoScanArticulo::Compras, TipoScanArticulo::Ventas,
                                          TipoScanArticulo::Ficha}
                : QList<TipoScanArticulo>{tipo_};
        GuardarConjuntoColumnas(*config_.base, ConjuntoDeTitulos(titulos), tipos, ids_, true);
        guardarDiseno_ = true;
    } catch (const std::exception& e) {
        PreguntasComponentes().MostrarMensaje(QStringLiteral("Error en GuardarPreferencia\n") +
                                              TextoExcepcion(e));
    }
}

void TkvScanArticulo::MostrarAyuda()
{
    // The help window is prepared for article searches before it runs.
    TFormAyudaRapidaScan ayuda(this);
    ayuda.PrepararAyudaArticulos();
    PreguntasComponentes().EjecutarVentana(ayuda);
}

// --- painting, keys, close -------------------------------------------------

bool TkvScanArticulo::pintarCelda(QPainter& pintor, QStyleOptionViewItem& opcion,
                                  const QModelIndex& celda, db::Field* campo)
{
    // Only the focused grid's current row counts as current.
    const bool actual = rejilla_->hasFocus() && rejilla_->currentIndex().row() == celda.row();
    bool negativo = false;
    // With stock columns, rows whose STOCKACTUAL1 is negative turn red; a null value, a missing
    // field or a row beyond the record leaves the row normal.
    if (partes_.stock && consulta_->isActive()) {
        const db::Field* stock = consulta_->findField(QStringLiteral("STOCKACTUAL1"));
        const db::Record* fila = stock ? consulta_->recordAt(celda.row()) : nullptr;
        if (fila && stock->index() < fila->size()) {
            const QVariant v = fila->value(stock->index());
            negativo = !v.isNull() && v.toDouble() < 0;
        }
    }
    // The current row uses the highlight colour with white bold text, which overrides both the red
    // and the column highlight.
    if (actual) {
        opcion.palette.setColor(QPalette::Highlight, ColorResalte());
        opcion.palette.setColor(QPalette::Base, ColorResalte());
        opcion.palette.setColor(QPalette::Text, Qt::white);
        opcion.palette.setColor(QPalette::HighlightedText, Qt::white);
        opcion.font.setBold(true);
        opcion.backgroundBrush = ColorResalte();
    } else {
        if (negativo)
            opcion.palette.setColor(QPalette::Text, Qt::red);
        // The highlighted column is dark blue in other rows when it equals the field name, ends
        // with "." plus it ("A.NOMBRE" matches NOMBRE) or equals the field's origin, ignoring
        // case.
        if (campo && !columnaActual_.isEmpty() &&
            (columnaActual_.compare(campo->fieldName(), Qt::CaseInsensitive) == 0 ||
             columnaActual_.endsWith(QLatin1Char('.') + campo->fieldName(), Qt::CaseInsensitive) ||
             campo->origin().compare(columnaActual_, Qt::CaseInsensitive) == 0)) {
            opcion.palette.setColor(QPalette::Text, QColor(0, 0, 128));
            opcion.palette.setColor(QPalette::HighlightedText, Qt::white);
        }
    }
    return PintarCasillaScan(pintor, opcion, celda, campo, *rejilla_, actual, ColorResalte());
}

// Does nothing without a handler; otherwise passes the text box and the first field of the result.
void TkvScanArticulo::pulsarF6()
{
    if (!OnBotonF6Click)
        return;
    OnBotonF6Click(caja_, resultado_->PrimerCampo());
}

// Enter in the text box runs the other-searches entry shown and moves to the grid; in a combo it
// is left to the combo; elsewhere it stores the first field of a non-empty result and accepts.
// Escape rejects, and other keys go to TeclaModoScan with callbacks for modes and F6.
bool TkvScanArticulo::tecla(int codigo, QObject* objeto)
{
    switch (codigo) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (objeto == caja_) {
            ElegirOtraBusqueda(otras_->currentIndex());
            rejilla_->setFocus();
            return true;
        }
        if (qobject_cast<QComboBox*>(objeto))
            return false;
        if (consulta_->isActive() && !consulta_->isEmpty() && consulta_->fieldCount() > 0)
            valorElegido_ = resultado_->PrimerCampo();
        accept();
        return true;
    case Qt::Key_Escape:
        reject();
        return true;
    default:
        return TeclaModoScan(
            codigo, [this](int modo) { CambiarModoBusqueda(modo); }, [this] { pulsarF6(); });
    }
}

// Handles focus changes of the box and the family combo for their hint styles, then key presses
// only from widgets of this window.
bool TkvScanArticulo::eventFilter(QObject* objeto, QEvent* evento)
{
    if (objeto == caja_ && evento->type() == QEvent::FocusIn)
        indicacionCaja(true);
    else if (objeto == caja_ && evento->type() == QEvent::FocusOut && caja_->text().isEmpty())
        indicacionCaja(false);
    else if (objeto == familias_ && evento->type() == QEvent::FocusIn)
        indicacionFamilias(false);
    else if (objeto == familias_ && evento->type() == QEvent::FocusOut &&
             familias_->currentIndex() <= 0)
        indicacionFamilias(true);
    if (evento->type() != QEvent::KeyPress)
        return QDialog::eventFilter(objeto, evento);
    const int codigo = static_cast<QKeyEvent*>(evento)->key();
    if (!objeto->isWidgetType() || static_cast<QWidget*>(objeto)->window() != this)
        return QDialog::eventFilter(objeto, evento);
    // Each key press here copies the box text into textoBusqueda_ before it is handled.
    textoBusqueda_ = caja_->text();
    if (objeto == caja_) {
        // Backspace in the box turns the automatic scan off.
        if (codigo == Qt::Key_Backspace)
            autoScan_ = false;
        // Down arrow moves from the box into the grid.
        if (codigo == Qt::Key_Down) {
            rejilla_->setFocus();
            return true;
        }
    }
    return tecla(codigo, objeto);
}

// Every close passes here: the INI settings are written when they changed, and the grid
// configuration only when asked and the query is open, before the dialog finishes.
void TkvScanArticulo::done(int resultado)
{
    escribirIniAlCerrar();
    if (guardarDiseno_ && consulta_->isActive())
        rejilla_->GuardarConfiguracionRejilla();
    QDialog::done(resultado);
}
