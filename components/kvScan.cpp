/*
 * Builds and runs the search window of the lookup editor: a search box, mode buttons, a combo of
 * other columns, a grid over a query and a floating panel for a free search text.
 * ConfigurarBusqueda stores the configuration, and the first show sizes the window, applies the
 * mode and runs the first search. Each search builds a statement from the configured SQL, mode,
 * column and text, and runs it through TkvResultadoScan, which also positions the list. Keys from
 * every child reach one event filter, and done keeps the first field of the current row as the
 * chosen value.
 */
#include "kvScan.h"

#include "kvDBGrid.h"
#include "kvPreguntas.h"
#include "kvResultadoScan.h"
#include "kvTextoBuscable.h"
#include <db/Latin1.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCursor>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QStyle>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>
#include <db/Database.h>
#include <db/DatabaseError.h>
#include <db/SqlScanner.h>
#include <db/StatementHelpers.h>
#include <exception>
#include <screen/ScreenFit.h>

namespace {

const QString kErrorScan = QStringLiteral("Error en el Scan, detalles:\n");

// The combo of other searches names the mode, whether or not a column has
// that title: the item with that text, else the text over no item.
void MostrarModo(QComboBox& otras, const QString& texto)
{
    otras.setPlaceholderText(texto);
    otras.setCurrentIndex(otras.findText(texto));
}

QToolButton* BotonModo(const QString& texto, QWidget* padre)
{
    auto* boton = new QToolButton(padre);
    boton->setText(texto);
    boton->setAutoRaise(true);
    boton->setMinimumSize(44, 36);
    return boton;
}

} // namespace

QString TextoNumeroBusqueda(const QVariant& valor)
{
    if (valor.isNull())
        return {};
    const QLocale local;
    // Rounded to hundredths, then the integer part grouped by thousands.
    const double x = valor.toDouble();
    // Works on the magnitude so grouping never meets a minus sign; the sign is put back only if
    // the value does not round to zero, so -0.004 gives 0, not -0.
    const qint64 centesimas = qRound64(std::abs(x) * 100.0);
    QString entero = QString::number(centesimas / 100);
    // Separators go in from the right end leftwards, so earlier insert positions stay valid; for
    // 1234567 the inserts land at 4 and then at 1.
    for (qsizetype i = entero.size() - 3; i > 0; i -= 3)
        entero.insert(i, local.groupSeparator());
    QString texto = (x < 0 && centesimas != 0 ? QStringLiteral("-") : QString()) + entero;
    const int resto = static_cast<int>(centesimas % 100);
    if (resto != 0) {
        QString decimales = QStringLiteral("%1").arg(resto, 2, 10, QLatin1Char('0'));
        // The remainder is not zero here, so at most one trailing zero can go: 50 becomes 5, 05
        // stays.
        if (decimales.endsWith(QLatin1Char('0')))
            decimales.chop(1);
        texto += local.decimalPoint() + decimales;
    }
    return texto;
}

// The widgets must exist before TkvResultadoScan, which is handed the counter label, and before
// the loop that installs this dialog as key filter on every child; widgets created later are not
// filtered.
TkvScan::TkvScan(QWidget* parent)
    : QDialog(parent), consulta_(new TkvIBQuery(this)), fuente_(new db::DataSource(this))
{
    setObjectName(QStringLiteral("kvScan"));
    setWindowTitle(QStringLiteral("Scan por Nombre"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowStaysOnTopHint);
    consulta_->setObjectName(QStringLiteral("QScan"));
    fuente_->setDataSet(consulta_);
    construir();
    construirPanel();
    resultado_ = std::make_unique<TkvResultadoScan>(*consulta_, *contador_);
    for (QWidget* hijo : findChildren<QWidget*>())
        hijo->installEventFilter(this);
}

TkvScan::~TkvScan()
{
    // The grid goes before the query it shows.
    delete rejilla_;
}

void TkvScan::construir()
{
    auto* general = new QVBoxLayout(this);
    // The width comes from the columns, not from what the panels would like.
    general->setSizeConstraint(QLayout::SetNoConstraint);
    auto* arriba = new QHBoxLayout;
    auto* busqueda = new QVBoxLayout;
    busqueda->addWidget(new QLabel(QStringLiteral("Cadena a Buscar"), this));
    caja_ = new QLineEdit(this);
    caja_->setObjectName(QStringLiteral("wwIncrementalSearchScan"));
    caja_->setToolTip(QStringLiteral("Posiciona palabra en la lista de abajo."));
    busqueda->addWidget(caja_);
    arriba->addLayout(busqueda, 1);

    QToolButton* f2 = BotonModo(QStringLiteral("   F2\n"), this);
    QToolButton* f4 = BotonModo(QStringLiteral("   F4\n"), this);
    QToolButton* f5 = BotonModo(QStringLiteral("  F5\nScan"), this);
    botonF2_ = f2;
    botonF4_ = f4;
    for (QToolButton* b : {f2, f4, f5})
        arriba->addWidget(b);
    // The three buttons map to modes 0, 1 and 2, as in TkvConfigScan::modo.
    connect(f2, &QToolButton::clicked, this, [this] { CambiarModoBusqueda(0); });
    connect(f4, &QToolButton::clicked, this, [this] { CambiarModoBusqueda(1); });
    connect(f5, &QToolButton::clicked, this, [this] { CambiarModoBusqueda(2); });

    auto* casillas = new QVBoxLayout;
    descatalogados_ = new QCheckBox(QStringLiteral("Ver Descatalogados"), this);
    descatalogados_->hide();
    autoscanCaja_ = new QCheckBox(QStringLiteral("Desactivar autoscan"), this);
    autoscanCaja_->setToolTip(QStringLiteral(
        "Desactiva la búsqueda automática de la información al teclear para bsucar."));
    // A ticked box means autoscan is off, matching autoScan_ starting false; the click handler
    // below keeps the two inverted.
    autoscanCaja_->setChecked(true);
    casillas->addWidget(descatalogados_);
    casillas->addWidget(autoscanCaja_);
    almacen_ = new QLabel(QStringLiteral("Almacén: "), this);
    casillas->addWidget(almacen_);
    general->addLayout(arriba);
    auto* segunda = new QHBoxLayout;
    segunda->addLayout(casillas);
    connect(autoscanCaja_, &QCheckBox::clicked, this,
            [this](bool marcada) { autoScan_ = !marcada; });
    connect(descatalogados_, &QCheckBox::clicked, this, [this] { EjecutarBusqueda(); });

    tarifas_ = new QGroupBox(QStringLiteral(" Tarifa Ventas "), this);
    auto* tarifas = new QVBoxLayout(tarifas_);
    tarifaDefecto_ = new QRadioButton(tarifas_);
    tarifaCliente_ = new QRadioButton(tarifas_);
    tarifas->addWidget(tarifaDefecto_);
    tarifas->addWidget(tarifaCliente_);
    segunda->addWidget(tarifas_);
    connect(tarifaDefecto_, &QRadioButton::clicked, this, [this] { elegirTarifa(false); });
    connect(tarifaCliente_, &QRadioButton::clicked, this, [this] { elegirTarifa(true); });

    marcoOtras_ = new QFrame(this);
    marcoOtras_->setFrameShape(QFrame::StyledPanel);
    auto* otras = new QVBoxLayout(marcoOtras_);
    otras->addWidget(new QLabel(QStringLiteral("Otras Búsquedas por Scan"), marcoOtras_));
    otras_ = new QComboBox(marcoOtras_);
    // The mode's name over no item reads as a value, not as a hint.
    QPalette paleta = otras_->palette();
    paleta.setColor(QPalette::PlaceholderText, paleta.color(QPalette::ButtonText));
    otras_->setPalette(paleta);
    otras->addWidget(otras_);
    segunda->addWidget(marcoOtras_, 1);
    connect(otras_, &QComboBox::activated, this, &TkvScan::alElegirOtra);
    general->addLayout(segunda);

    rejilla_ = NuevaRejillaScan(this, fuente_, QStringLiteral("Rejilla"),
                                [this](QPainter& p, QStyleOptionViewItem& o, const QModelIndex& c,
                                       db::Field* f) { return pintarCelda(p, o, c, f); });
    // Row height is 130% of the font height plus 4 pixels: a 16-pixel font gives 16*13/10 = 20, so
    // 24.
    rejilla_->verticalHeader()->setDefaultSectionSize(rejilla_->fontMetrics().height() * 13 / 10 +
                                                      4);
    general->addWidget(rejilla_, 1);
    // A double click goes through the Aceptar button, so it takes the same accept path as the
    // button.
    connect(rejilla_, &QTableView::doubleClicked, this, [this] { aceptar_->click(); });
    // A title click first records the column to sort by and relabels the menu, then opens the sort
    // menu at the cursor.
    connect(rejilla_, &TkvDBGrid::OnTitleButtonClick, this, [this](const QString& campo) {
        ElegirCampoOrden(campo);
        menuOrden_->popup(QCursor::pos());
    });

    auto* abajo = new QHBoxLayout;
    contador_ = new QLabel(QStringLiteral("Nº Reg: "), this);
    contador_->setToolTip(QStringLiteral("Total de registros del scan."));
    contador_->setFrameShape(QFrame::Panel);
    contador_->setFrameShadow(QFrame::Sunken);
    abajo->addWidget(contador_);
    f6_ = new QPushButton(QStringLiteral("F6   Alta Rápida"), this);
    f6_->hide();
    abajo->addWidget(f6_);
    connect(f6_, &QPushButton::clicked, this, &TkvScan::pulsarF6);
    comodin_ = new QLabel(
        QStringLiteral("El carácter comodín es % (similar a *)\nEjemplo: %Castellana%10%ofic"),
        this);
    QFont pequena = comodin_->font();
    pequena.setPointSizeF(pequena.pointSizeF() * 0.85);
    comodin_->setFont(pequena);
    comodin_->setMinimumWidth(0);
    comodin_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    abajo->addWidget(comodin_, 1);
    aceptar_ = new QPushButton(QStringLiteral("&Aceptar"), this);
    aceptar_->setToolTip(QStringLiteral("Acepta el valor de la lista."));
    cancelar_ = new QPushButton(QStringLiteral("&Cancelar"), this);
    cancelar_->setToolTip(QStringLiteral("Sale del Scan sin efecto."));
    abajo->addWidget(aceptar_);
    abajo->addWidget(cancelar_);
    general->addLayout(abajo);
    connect(aceptar_, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancelar_, &QPushButton::clicked, this, &QDialog::reject);

    connect(caja_, &QLineEdit::textChanged, this, &TkvScan::alCambiarCaja);

    menuOrden_ = NuevoMenuOrden(this, [this](bool ascendente) { OrdenarPorCampo(ascendente); });

    temporizador_ = new QTimer(this);
    temporizador_->setInterval(200);
    temporizador_->setSingleShot(true);
    // Single shot, 200 ms after each start, it widens the window by 2 pixels, which makes Qt lay
    // it out again once it is on screen; it is started on the first show and stopped in done.
    connect(temporizador_, &QTimer::timeout, this, [this] { resize(width() + 2, height()); });
}

// The panel floats over the dialog, outside any layout, and stays hidden until a column beyond the
// first two is chosen in the combo; the first show centres it.
void TkvScan::construirPanel()
{
    panel_ = new QFrame(this);
    panel_->setFrameShape(QFrame::Box);
    panel_->setAutoFillBackground(true);
    auto* capas = new QVBoxLayout(panel_);
    auto* cabecera = new QHBoxLayout;
    panelEtiqueta_ = new QLabel(panel_);
    auto* cerrar = new QToolButton(panel_);
    cerrar->setText(QStringLiteral("×"));
    cerrar->setAutoRaise(true);
    cabecera->addWidget(panelEtiqueta_, 1);
    cabecera->addWidget(cerrar);
    capas->addLayout(cabecera);
    panelEdicion_ = new QLineEdit(panel_);
    capas->addWidget(panelEdicion_);
    auto* botones = new QHBoxLayout;
    panelAceptar_ = new QPushButton(QStringLiteral("Aceptar"), panel_);
    auto* panelCancelar = new QPushButton(QStringLiteral("Cancelar"), panel_);
    botones->addWidget(panelAceptar_);
    botones->addWidget(panelCancelar);
    capas->addLayout(botones);
    panel_->resize(320, 110);
    panel_->hide();
    connect(panelAceptar_, &QPushButton::clicked, this, &TkvScan::aceptarPanel);
    connect(panelCancelar, &QPushButton::clicked, this, &TkvScan::ocultarPanel);
    connect(cerrar, &QToolButton::clicked, this, &TkvScan::ocultarPanel);
}

// Must run before the first show, which reads config_, the mode and the texts set here. The search
// text is the given text after caracteresIgnorar underscores: 2 and ABC give __ABC; a negative
// count gives none.
void TkvScan::ConfigurarBusqueda(const TkvConfigScan& config)
{
    config_ = config;
    textoBusqueda_ =
        QString(std::max(0, config.caracteresIgnorar), QLatin1Char('_')) + config.texto;
    anchoTotal_ = AnchoTotalColumnas(config.formatoCampos);
    lineasRejilla_ = ::LineasRejilla(config.formatoCampos);
    // One combo item per grid line, in the same order, so a combo index also indexes
    // lineasRejilla_ and camposBusqueda_.
    otras_->clear();
    for (const QString& linea : config.formatoCampos)
        otras_->addItem(LeerColumnaFormato(linea).titulo);
    hayOrigenes_ = !config.origenFormatoCampos.isEmpty();
    // Search fields come from the origin lines when any are given, else from the grid lines
    // themselves.
    camposBusqueda_ = hayOrigenes_ ? config.origenFormatoCampos : lineasRejilla_;

    consulta_->close();
    consulta_->setDatabase(config.base);
    partes_ = DescomponerSentencia(config.sql);
    modo_ = config.modo;

    // Button labels carry the first 7 characters of the first and second column titles; F4 gets
    // none with a single column.
    botonF2_->setText(QStringLiteral("   F2\n") + otras_->itemText(0).left(7));
    botonF4_->setText(QStringLiteral("   F4\n") +
                      (otras_->count() > 1 ? otras_->itemText(1).left(7) : QString()));

    const bool grande = config.ventanaGrande;
    otras_->setVisible(grande);
    marcoOtras_->setVisible(grande);
    comodin_->setVisible(grande);
    // In a large window nothing is kept for positioning. In a small one the box starts empty and,
    // unless funcionamientoGrande, the text moves from search to position: the first search runs
    // without it and the list is then placed at that text.
    if (grande) {
        textoPosicion_.clear();
    } else {
        if (!config.funcionamientoGrande) {
            textoPosicion_ = textoBusqueda_;
            textoBusqueda_.clear();
        }
        caja_->clear();
    }
    setWindowTitle(config.caption);

    const bool auxiliares = config.opciones.testFlag(TOpcion::Usar_Datos_Auxiliares);
    almacen_->setVisible(auxiliares);
    tarifas_->setVisible(auxiliares);
    if (auxiliares) {
        almacen_->setText(QStringLiteral("Almacén: ") + config.codigoAlmacen + QLatin1Char(' ') +
                          config.nombreAlmacen);
        tarifaDefecto_->setText(QStringLiteral("   Defecto ") + config.codigoTarifaVentas +
                                QLatin1Char(' ') + config.nombreTarifaVentas);
        tarifaCliente_->setText(QStringLiteral("   Cliente   ") + config.codigoTarifaCliente +
                                QLatin1Char(' ') + config.nombreTarifaCliente);
        // setChecked emits no clicked signal, so choosing the default tariff here runs no search.
        tarifaDefecto_->setChecked(true);
    }
}

QString TkvScan::EtiquetaF2() const
{
    return botonF2_->text();
}

QString TkvScan::EtiquetaF4() const
{
    return botonF4_->text();
}

QString TkvScan::TextoContador() const
{
    return contador_->text();
}

// Returns the field of a grid line: its first tab-separated part, trimmed; an index outside the
// lines gives an empty text.
QString TkvScan::campoLinea(int indice) const
{
    if (indice < 0 || indice >= lineasRejilla_.size())
        return {};
    return lineasRejilla_[indice].section(QLatin1Char('\t'), 0, 0).trimmed();
}

// Prefers the origin line's first tab-separated part up to any '@', trimmed, so an origin starting
// A.NOMBRE@ gives A.NOMBRE; with no origin at that index, or an empty one, the grid line's field
// is used.
QString TkvScan::campoBusquedaDe(int indice) const
{
    const QString origen = indice < camposBusqueda_.size() ? camposBusqueda_[indice]
                                                                 .section(QLatin1Char('\t'), 0, 0)
                                                                 .section(QLatin1Char('@'), 0, 0)
                                                                 .trimmed()
                                                           : QString();
    return origen.isEmpty() ? campoLinea(indice) : origen;
}

// Qualifies a bare field with the statement's qualifier: NOMBRE with qualifier A gives A.NOMBRE; a
// name with a dot, or an empty qualifier, is returned as is.
QString TkvScan::columnaDe(const QString& campo) const
{
    if (campo.contains(QLatin1Char('.')) || partes_.calificador.isEmpty())
        return campo;
    return partes_.calificador + QLatin1Char('.') + campo;
}

// Sets mode, combo text, title, highlighted column and the field the box positions on; it runs no
// search. Mode 0 uses the statement's first column and leaves no search column; any other mode
// uses the second column, and the second grid line for positioning when there is one.
void TkvScan::aplicarModo(int modo)
{
    modo_ = modo;
    const QString tabla = partes_.tabla;
    if (modo == 0) {
        MostrarModo(*otras_, QStringLiteral("Código"));
        setWindowTitle(config_.caption + QStringLiteral(" Búsqueda por Código de ") + tabla);
        resaltado_ = partes_.primeraColumna;
        campoCaja_ = campoLinea(0);
        columnaBusqueda_.clear();
    } else {
        MostrarModo(*otras_,
                    modo == 1 ? QStringLiteral("Nombre") : QStringLiteral("Scan por Nombre"));
        setWindowTitle(config_.caption +
                       (modo == 1 ? QStringLiteral(" Búsqueda por Nombre de ")
                                  : QStringLiteral(" Scan por Nombre de ")) +
                       tabla);
        resaltado_ = partes_.segundaColumna;
        campoCaja_ = campoLinea(lineasRejilla_.size() > 1 ? 1 : 0);
        columnaBusqueda_ = partes_.segundaColumna;
    }
}

void TkvScan::showEvent(QShowEvent* evento)
{
    QDialog::showEvent(evento);
    if (mostrada_)
        return;
    mostrada_ = true;
    mostrarPorPrimeraVez();
}

// Order matters: size and optional parts, then the mode and the first search, then the box text
// with its signals blocked so setting it neither positions nor searches again, then fitting to the
// screen, focus and the delayed selection.
void TkvScan::mostrarPorPrimeraVez()
{
    // A height below 300 is raised to 450; the article table then makes it 600.
    resize(AnchoVentanaBusqueda(anchoTotal_, tarifas_->isVisible()),
           height() < 300 ? 450 : height());
    const bool articulos = config_.opciones.testFlag(TOpcion::Es_Tabla_Articulos);
    if (articulos) {
        descatalogados_->show();
        f6_->show();
        f6_->setText(config_.opciones.testFlag(TOpcion::Es_Compras)
                         ? QStringLiteral("F6   Alta Rápida")
                         : QStringLiteral("F6   Ver Stocks"));
        resize(width(), 600);
    } else if (config_.opciones.testFlag(TOpcion::Es_Tabla_Clientes)) {
        descatalogados_->hide();
        f6_->show();
        f6_->setText(QStringLiteral("F6   Alta Rápida"));
    }
    aplicarModo(modo_);
    EjecutarBusqueda();
    {
        const QSignalBlocker bloqueo(caja_);
        caja_->setText(textoBusqueda_);
    }
    // Centres the panel horizontally with its middle 20 pixels above the window's middle: a 700 by
    // 450 window puts a 320 by 110 panel at 190, 150.
    panel_->move((width() - panel_->width()) / 2, height() / 2 - 20 - panel_->height() / 2);
    panel_->hide();
    if (QScreen* pantalla = screen()) {
        QRect zona = pantalla->availableGeometry();
        int alto = height();
        // The caption TPV makes the window 40 pixels shorter and, below, 80 pixels lower than
        // centred.
        if (config_.caption == QLatin1String("TPV"))
            alto -= 40;
        // The caller's height may come from a larger screen.
        const QSize tam = screen::fitted(*this, QSize(width(), alto));
        resize(tam);
        QPoint centro = zona.center() - QPoint(tam.width() / 2, tam.height() / 2);
        if (config_.caption == QLatin1String("TPV"))
            centro.ry() += 80;
        move(centro);
    }
    aceptar_->setDefault(true);
    temporizador_->start();
    (config_.controlEnRejilla ? static_cast<QWidget*>(rejilla_) : caja_)->setFocus();
    // Queued so it runs after the focus change has been handled: with 2 ignored characters and
    // __ABC in the box, ABC is selected and the underscores are not.
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (config_.caracteresIgnorar > 0)
                caja_->setSelection(config_.caracteresIgnorar,
                                    caja_->text().size() - config_.caracteresIgnorar);
        },
        Qt::QueuedConnection);
}

void TkvScan::EjecutarBusqueda()
{
    // A text the database cannot hold would fail the whole statement: the
    // clerk is told what to change, and the list stays as it was.
    if (const QString caracter = db::nonLatin1Character(textoBusqueda_); !caracter.isEmpty()) {
        PreguntasComponentes().MostrarMensaje(
            TextoCaracterNoBuscable(TituloDeCampo(lineasRejilla_, campoCaja_), caracter));
        caja_->setFocus();
        return;
    }
    // In the first search of a large article or client window with an empty text, puedeAbrir goes
    // to Ejecutar as false; primeraBusqueda_ is cleared on every call, so only that first call can
    // do so.
    const bool grandeEspecial =
        config_.ventanaGrande && (config_.opciones.testFlag(TOpcion::Es_Tabla_Articulos) ||
                                  config_.opciones.testFlag(TOpcion::Es_Tabla_Clientes));
    const bool puedeAbrir = !(primeraBusqueda_ && grandeEspecial && textoBusqueda_.isEmpty());
    primeraBusqueda_ = false;
    resultado_->Proteger([&] {
        PeticionBusqueda peticion;
        peticion.modo = modo_;
        peticion.columnaBusqueda = columnaBusqueda_;
        peticion.texto = textoBusqueda_;
        peticion.opciones = config_.opciones;
        peticion.valorGrupoEmpresas = config_.valorGrupoEmpresas;
        peticion.verDescatalogados = descatalogados_->isChecked();
        const SentenciaBusqueda s = ConstruirSentenciaBusqueda(config_.sql, peticion);
        // Configured parameters come first; the statement's own parameters replace any with the
        // same name.
        QVariantMap valores = config_.parametros.Valores();
        for (auto it = s.parametros.cbegin(); it != s.parametros.cend(); ++it)
            valores.insert(it.key(), it.value());
        resultado_->Ejecutar(config_.base, s, valores, config_.contarRegistros, puedeAbrir, [this] {
            aplicarColumnas();
            resultado_->FormatearCampos();
        });
        // A pending position text also becomes the search text, is shown in the box without firing
        // alCambiarCaja, and places the list on the matching row.
        if (!textoPosicion_.isEmpty()) {
            textoBusqueda_ = textoPosicion_;
            const QSignalBlocker bloqueo(caja_);
            caja_->setText(textoPosicion_);
            posicionar(textoPosicion_);
        }
    });
}

// A failure in choosing the grid's columns is reported and the rest still runs; origins and labels
// need an open query.
void TkvScan::aplicarColumnas()
{
    try {
        rejilla_->setSelected(lineasRejilla_);
    } catch (const std::exception& e) {
        PreguntasComponentes().MostrarMensaje(QStringLiteral("Error formateando Campos\n") +
                                              TextoExcepcion(e));
    }
    if (!consulta_->isActive())
        return;
    for (const auto& [campo, origen] : OrigenesColumnas(config_.sql, config_.formatoCampos))
        if (db::Field* f = consulta_->findField(campo))
            f->setOrigin(origen);
    resultado_->RotularCampos(rejilla_->Selected());
}

void TkvScan::posicionar(const QString& texto)
{
    resultado_->Posicionar(campoCaja_, texto);
}

// When both big flags are set, typing only moves the list. Otherwise the text is kept for
// positioning and, with autoscan on and more than four characters, becomes the search: ABCD only
// positions, ABCDE also searches.
void TkvScan::alCambiarCaja(const QString& texto)
{
    if (config_.ventanaGrande && config_.funcionamientoGrande) {
        posicionar(texto);
        return;
    }
    textoPosicion_ = texto;
    posicionar(texto);
    if (autoScan_ && texto.size() > 4) {
        textoBusqueda_ = texto;
        EjecutarBusqueda();
    }
}

void TkvScan::CambiarModoBusqueda(int modo)
{
    aplicarModo(modo);
    textoBusqueda_ = caja_->text();
    posicionar(textoBusqueda_);
    EjecutarBusqueda();
    caja_->setFocus();
}

// Indexes 0 and 1 act like the code and name modes but on the search field of that line, and
// search only with a non-empty box. Any later index sets mode 2 and opens the panel for a text;
// the default button moves to the panel.
void TkvScan::alElegirOtra(int indice)
{
    if (indice < 0)
        return;
    const QString campo = campoBusquedaDe(indice);
    campoCaja_ = campoLinea(indice);
    const QString item = otras_->itemText(indice);
    if (indice <= 1) {
        modo_ = indice;
        setWindowTitle(config_.caption + QStringLiteral(" Búsqueda por ") + item);
        columnaBusqueda_ = columnaDe(campo);
        // What the box shows is what is searched, as with F2 and F4.
        textoBusqueda_ = caja_->text();
        if (!textoBusqueda_.isEmpty()) {
            EjecutarBusqueda();
            caja_->setFocus();
        }
        return;
    }
    modo_ = 2;
    indicePanel_ = indice;
    setWindowTitle(config_.caption + QStringLiteral(" Scan por ") + item);
    panelEtiqueta_->setText(QStringLiteral("Scan por ") + item.toUpper());
    panelEdicion_->clear();
    panel_->show();
    panel_->raise();
    panelEdicion_->setFocus();
    aceptar_->setDefault(false);
    panelAceptar_->setDefault(true);
}

// Uses the line saved in indicePanel_ when the panel opened; an empty text closes the panel
// without searching.
void TkvScan::aceptarPanel()
{
    columnaBusqueda_ = columnaDe(campoBusquedaDe(indicePanel_));
    textoBusqueda_ = panelEdicion_->text();
    // The box shows the new text: it is also where the list stands.
    if (!(config_.ventanaGrande && config_.funcionamientoGrande))
        textoPosicion_ = textoBusqueda_;
    {
        const QSignalBlocker bloqueo(caja_);
        caja_->setText(textoBusqueda_);
    }
    if (!textoBusqueda_.isEmpty())
        EjecutarBusqueda();
    ocultarPanel();
}

void TkvScan::ocultarPanel()
{
    panel_->hide();
    panelAceptar_->setDefault(false);
    aceptar_->setDefault(true);
}

// The ParCodigoTarifa parameter takes the client's or the default tariff code, and the list is
// searched again with it.
void TkvScan::elegirTarifa(bool cliente)
{
    config_.parametros.Add(QStringLiteral("ParCodigoTarifa")).valor =
        cliente ? config_.codigoTarifaCliente : config_.codigoTarifaVentas;
    EjecutarBusqueda();
}

void TkvScan::pulsarF6()
{
    if (!OnBotonF6Click)
        return;
    OnBotonF6Click(caja_, resultado_->PrimerCampo());
}

void TkvScan::ElegirCampoOrden(const QString& campo)
{
    campoOrden_ = campo;
    const db::Field* f = consulta_->isActive() ? consulta_->findField(campo) : nullptr;
    etiquetaOrden_ = f ? f->displayLabel() : campo;
    RotularMenuOrden(*menuOrden_, etiquetaOrden_);
}

// Sorts by the column chosen with ElegirCampoOrden by rewriting the query's current statement;
// controls are disabled during the swap and enabled again on success or error, and columns and
// formats are reapplied after reopening.
void TkvScan::OrdenarPorCampo(bool ascendente)
{
    if (campoOrden_.isEmpty()) {
        PreguntasComponentes().MostrarMensaje(
            QStringLiteral("Error, Imposible Ordenar por este Campo"));
        return;
    }
    try {
        consulta_->disableControls();
        consulta_->close();
        consulta_->setSql(OrdenarSentencia(consulta_->sql(), campoOrden_, ascendente));
        consulta_->open();
        consulta_->enableControls();
        aplicarColumnas();
        resultado_->FormatearCampos();
    } catch (const std::exception& e) {
        consulta_->enableControls();
        PreguntasComponentes().MostrarMensaje(kErrorScan + TextoExcepcion(e));
    }
}

bool TkvScan::pintarCelda(QPainter& pintor, QStyleOptionViewItem& opcion, const QModelIndex& celda,
                          db::Field* campo)
{
    const bool actual = rejilla_->hasFocus() && rejilla_->currentIndex().row() == celda.row();
    if (actual) {
        opcion.palette.setColor(QPalette::Highlight, QColor(0, 128, 192));
        opcion.palette.setColor(QPalette::Base, QColor(0, 128, 192));
        opcion.palette.setColor(QPalette::Text, Qt::white);
        opcion.palette.setColor(QPalette::HighlightedText, Qt::white);
        opcion.font.setBold(true);
        opcion.backgroundBrush = QColor(0, 128, 192);
    } else if (campo && !resaltado_.isEmpty() &&
               resaltado_.endsWith(campo->fieldName(), Qt::CaseInsensitive)) {
        opcion.palette.setColor(QPalette::Text, QColor(0, 0, 128));
        opcion.palette.setColor(QPalette::HighlightedText, Qt::white);
    }
    return PintarCasillaScan(pintor, opcion, celda, campo, *rejilla_, actual, QColor(0, 128, 192));
}

// Return or Enter accepts and Escape cancels, except while the panel is visible: false then lets
// the key reach the panel's widgets. Other keys go to TeclaModoScan with the mode and F6 actions.
bool TkvScan::tecla(int codigo)
{
    switch (codigo) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (panel_->isVisible())
            return false;
        aceptar_->click();
        return true;
    case Qt::Key_Escape:
        if (panel_->isVisible())
            return false;
        reject();
        return true;
    default:
        return TeclaModoScan(
            codigo, [this](int modo) { CambiarModoBusqueda(modo); }, [this] { pulsarF6(); });
    }
}

bool TkvScan::eventFilter(QObject* objeto, QEvent* evento)
{
    if (evento->type() != QEvent::KeyPress)
        return QDialog::eventFilter(objeto, evento);
    // The panel's edit box takes Enter and Escape first, then the search box its keys, then the
    // keys common to the whole window.
    auto* teclaPulsada = static_cast<QKeyEvent*>(evento);
    const int codigo = teclaPulsada->key();
    if (objeto == panelEdicion_) {
        if (codigo == Qt::Key_Return || codigo == Qt::Key_Enter) {
            aceptarPanel();
            return true;
        }
        if (codigo == Qt::Key_Escape) {
            ocultarPanel();
            return true;
        }
    }
    if (objeto == caja_) {
        // Backspace turns autoscan off; setChecked emits no clicked, so the flag is set here as
        // well.
        if (codigo == Qt::Key_Backspace) {
            autoScan_ = false;
            autoscanCaja_->setChecked(true);
        }
        if (codigo == Qt::Key_Down) {
            rejilla_->setFocus();
            return true;
        }
    }
    // Any other key on a widget of this window goes to tecla, whose false lets the widget handle
    // it.
    if (objeto->isWidgetType() && static_cast<QWidget*>(objeto)->window() == this)
        return tecla(codigo);
    return QDialog::eventFilter(objeto, evento);
}

// Keeps the first field of the current row on accept and on reject alike; with an empty or closed
// query, or on error, the earlier value stays.
void TkvScan::done(int resultado)
{
    try {
        if (consulta_->isActive() && !consulta_->isEmpty() && consulta_->fieldCount() > 0)
            valorElegido_ = resultado_->PrimerCampo();
    } catch (const std::exception&) {
        // The choice stays as it was.
    }
    temporizador_->stop();
    QDialog::done(resultado);
}
