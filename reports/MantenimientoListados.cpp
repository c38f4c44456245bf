/*
 * Runs the template maintenance window shared by listings and formularios. Each family supplies a
 * TDiferenciasPlantillas of names, SQL pieces and texts, and overrides three methods. The tab
 * picks which types qTipos loads, the current type fills the template list qPlantillas, and the
 * list's row moves the data module's table, to which the editors are bound. seleccionada_ records
 * whether that table sits on the listed template, and the editors and actions work only then or
 * during an edit. Moving in the list during an edit first posts it, and a floating panel copies
 * the whole table into memory for a selective export.
 */
#include "MantenimientoListados.h"

#include "MantenimientoListadosMemo.h"
#include "ModuloDatosInformes.h"
#include "NuevoListado.h"

#include <QComboBox>
#include <QFocusEvent>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QShowEvent>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <ShellTree.h>
#include <algorithm>
#include <data/ModuloDatos.h>
#include <db/DataSource.h>
#include <db/Field.h>
#include <db/StatementHelpers.h>
#include <kvDBComboBox.h>
#include <kvDBEdit.h>
#include <kvDBGrid.h>
#include <kvEtiquetas.h>
#include <kvIBDataSet.h>
#include <kvIBQuery.h>
#include <kvRxMemoryData.h>
#include <maintenance/EjecucionDialogos.h>
#include <maintenance/SeleccionarDirectorio.h>
#include <messages/Abridores.h>
#include <messages/Guardia.h>
#include <messages/Impresoras.h>
#include <messages/Mensajes.h>
#include <messages/Presentador.h>
#include <messages/Varios.h>
#include <startup/ModuloSesion.h>

namespace {

// With autoDefault off, none of these buttons becomes a default button when it takes focus.
QPushButton* Boton(QWidget* padre, const char* nombre, const QString& texto,
                   const QString& ayuda = QString())
{
    auto* boton = new QPushButton(texto, padre);
    boton->setObjectName(QLatin1String(nombre));
    boton->setToolTip(ayuda);
    boton->setAutoDefault(false);
    return boton;
}

// Builds one column line for setSelected: field, width and title separated by tabs. For example,
// NOMBRE, 50 and Nombre give NOMBRE\t50\tNombre.
QString Linea(const QString& campo, int ancho, const QString& titulo)
{
    return campo + QLatin1Char('\t') + QString::number(ancho) + QLatin1Char('\t') + titulo;
}

// Returns 0 for a closed or empty data set, a missing field or a null value. Callers treat any key
// of 0 or less as no template.
int Entero(const db::DataSet& ds, const QString& campo)
{
    if (!ds.isActive() || ds.isEmpty())
        return 0;
    const db::Field* f = ds.findField(campo);
    return f && !f->isNull() ? f->asInteger() : 0;
}

// Field names of the in-memory export table built by ExportacionGlobalClick.
const QString kSeleccion = QStringLiteral("Seleccion");
const QString kDataSet = QStringLiteral("NombreDataSetPrincipal");
const QString kMenu = QStringLiteral("NombreMenu");

} // namespace

// ---- construction --------------------------------------------------------------

TFormMantenimientoPlantillas::TFormMantenimientoPlantillas(const TDiferenciasPlantillas& d,
                                                           QWidget* parent)
    : QWidget(parent), d_(d)
{
    // The object name is the class name without its first character.
    setObjectName(d.nombreClase.mid(1));
    setWindowTitle(d.titulo);
    setAutoFillBackground(true);
    // The queries are created first because the grids and editors built next bind to their data
    // sources.
    CrearConsultas();
    CrearControles();
    // Connected only after the controls exist, since the handlers touch LabelTipo, PageControl and
    // the editors.
    ConectarSeleccion();
    InstalarDialogosCopia();
}

TFormMantenimientoPlantillas::~TFormMantenimientoPlantillas()
{
    // The scroll handlers are removed before each close so that closing cannot call back into a
    // window being destroyed.
    for (db::DataSet* ds :
         {static_cast<db::DataSet*>(qPlantillas), static_cast<db::DataSet*>(qTipos),
          static_cast<db::DataSet*>(ExportacionGlobal),
          static_cast<db::DataSet*>(RxExportacionGlobal)}) {
        ds->afterScroll = nullptr;
        if (ds->isActive())
            ds->close();
    }
}

void TFormMantenimientoPlantillas::CrearConsultas()
{
    db::Database* base = &DatosSesion().BaseDatos;
    qTipos = new TkvIBQuery(this);
    qTipos->setObjectName(d_.formulario ? QStringLiteral("qTiposFormularios")
                                        : QStringLiteral("qTiposListados"));
    qTipos->setDatabase(base);
    // A calculated column holds each type's display name, filled row by row through the family's
    // nombreDeTipo. A null type is shown as type 0.
    qTipos->addCalculatedField(d_.nombreTipo, db::FieldType::String, 50);
    qTipos->onCalcFields = [this](db::DataSet& ds) {
        const db::Field* tipo = ds.findField(d_.campoTipo);
        ds.fieldByName(d_.nombreTipo)
            .setValue(d_.nombreDeTipo(tipo && !tipo->isNull() ? tipo->asInteger() : 0));
    };
    dsTipos = new db::DataSource(this);
    dsTipos->setObjectName(d_.formulario ? QStringLiteral("dsTiposFormularios")
                                         : QStringLiteral("dsTiposListados"));
    // With autoEdit off, the read-only grids bound to these sources never put the query into edit.
    dsTipos->setAutoEdit(false);
    dsTipos->setDataSet(qTipos);

    qPlantillas = new TkvIBQuery(this);
    qPlantillas->setObjectName(d_.formulario ? QStringLiteral("qFormularios")
                                             : QStringLiteral("qListados"));
    qPlantillas->setDatabase(base);
    // Both families filter by a single type parameter, which CargarPlantillasTipo sets before each
    // open.
    if (d_.formulario)
        qPlantillas->setSql({QStringLiteral("SELECT nombre, IDFORMULARIOS, TipoFormulario"),
                             QStringLiteral("FROM FORMULARIOS"),
                             QStringLiteral("WHERE (tipoformulario = :ParTipoFormulario)"),
                             QStringLiteral("ORDER BY nombre")});
    else
        qPlantillas->setSql({QStringLiteral("SELECT DISTINCT NOMBRE, OBSERVACIONES, IdListados"),
                             QStringLiteral("FROM LISTADOS"),
                             QStringLiteral("WHERE (TipoListado = :ParTipoListado)"),
                             QStringLiteral("ORDER BY nombre")});
    dsPlantillas = new db::DataSource(this);
    dsPlantillas->setObjectName(d_.formulario ? QStringLiteral("dsFormularios")
                                              : QStringLiteral("dsListados"));
    dsPlantillas->setAutoEdit(false);
    dsPlantillas->setDataSet(qPlantillas);

    ExportacionGlobal = new TkvIBQuery(this);
    ExportacionGlobal->setObjectName(QStringLiteral("ExportacionGlobal"));
    ExportacionGlobal->setDatabase(base);
    // Reads every row of the family's table in key order. It is opened only while a global export
    // is being prepared.
    ExportacionGlobal->setSql(
        {QStringLiteral("SELECT * FROM ") + d_.tabla, QStringLiteral("ORDER BY ") + d_.clave});

    RxExportacionGlobal = new TkvRxMemoryData(this);
    RxExportacionGlobal->setObjectName(QStringLiteral("RxExportacionGlobal"));
    // Seleccion holds 1 for a ticked row and 0 otherwise. The painter and the toggle both test for
    // exactly 1.
    RxExportacionGlobal->addField(kSeleccion, db::FieldType::Integer);
    RxExportacionGlobal->addField(d_.nombreTipoExportacion, db::FieldType::String, 50);
    RxExportacionGlobal->addField(QStringLiteral("NOMBRE"), db::FieldType::String, 50);
    RxExportacionGlobal->addField(kDataSet, db::FieldType::String, 100);
    RxExportacionGlobal->addField(kMenu, db::FieldType::String, 50);
    RxExportacionGlobal->addField(QStringLiteral("OBSERVACIONES"), db::FieldType::String, 1024);
    RxExportacionGlobal->addField(d_.campoBlob, db::FieldType::Blob);
    RxExportacionGlobal->addField(d_.campoTipo, db::FieldType::SmallInt);
    dsRxExportacionGlobal = new db::DataSource(this);
    dsRxExportacionGlobal->setObjectName(QStringLiteral("dsRxExportacionGlobal"));
    dsRxExportacionGlobal->setDataSet(RxExportacionGlobal);
}

void TFormMantenimientoPlantillas::CrearControles()
{
    auto* columna = new QVBoxLayout(this);
    LabelTitulo = new QLabel(d_.tituloEditor, this);
    LabelTitulo->setObjectName(QStringLiteral("LabelTitulo"));
    QFont grande = LabelTitulo->font();
    grande.setPointSize(grande.pointSize() + 4);
    grande.setBold(true);
    LabelTitulo->setFont(grande);
    columna->addWidget(LabelTitulo);

    auto* cuerpo = new QHBoxLayout;
    columna->addLayout(cuerpo, 1);
    PageControl = new QTabWidget(this);
    PageControl->setObjectName(QStringLiteral("PageControl"));
    // Both tabs show the same types source. Only the tab index, through condicionTab, changes
    // which types qTipos loads.
    for (int tab = 0; tab < 2; ++tab) {
        GridTipos[tab] = new TkvDBGrid(PageControl);
        GridTipos[tab]->setObjectName(QStringLiteral("GridTipos%1").arg(tab));
        GridTipos[tab]->setAllowInsert(false);
        GridTipos[tab]->setReadOnly(true);
        GridTipos[tab]->setDataSource(dsTipos);
        GridTipos[tab]->setSelected({Linea(d_.nombreTipo, 30, d_.tituloColumnaTipos)});
        PageControl->addTab(GridTipos[tab], tab == 0 ? d_.pestana0 : d_.pestana1);
    }
    PageControl->setUsesScrollButtons(false);
    // Scroll buttons are off and the minimum width comes from the tab bar so both tab titles stay
    // visible. The maximum width is never below 320.
    PageControl->setMinimumWidth(PageControl->tabBar()->sizeHint().width() + 8);
    PageControl->setMaximumWidth(qMax(320, PageControl->minimumWidth()));
    cuerpo->addWidget(PageControl);

    auto* centro = new QVBoxLayout;
    cuerpo->addLayout(centro, 1);
    LabelTipo = new QLabel(d_.etiquetaTipo, this);
    LabelTipo->setObjectName(QStringLiteral("LabelTipo"));
    centro->addWidget(LabelTipo);
    GridPlantillas = new TkvDBGrid(this);
    GridPlantillas->setObjectName(QStringLiteral("GridPlantillas"));
    GridPlantillas->setAllowInsert(false);
    GridPlantillas->setReadOnly(true);
    GridPlantillas->setDataSource(dsPlantillas);
    GridPlantillas->setSelected(
        {Linea(d_.formulario ? QStringLiteral("NOMBRE") : QStringLiteral("NOMBRE"), 50,
               d_.tituloColumnaPlantillas)});
    centro->addWidget(GridPlantillas, 1);
    centro->addWidget(CrearEditores());
    columna->addWidget(CrearBotones());
    CrearPanelExportacion();
}

QWidget* TFormMantenimientoPlantillas::CrearEditores()
{
    auto* caja = new QWidget(this);
    auto* rejilla = new QGridLayout(caja);
    rejilla->setContentsMargins(0, 0, 0, 0);
    LabelNombre = new QLabel(QStringLiteral("Nombre"), caja);
    EditNombre = new TkvDBEdit(caja);
    EditNombre->setObjectName(QStringLiteral("EditNombre"));
    // The editors are bound to the data module's table, not to the list query, so edits go
    // straight to that table.
    EditNombre->setDataSource(FuenteTabla());
    EditNombre->setDataField(QStringLiteral("NOMBRE"));
    EditNombre->setEtiqueta1(LabelNombre);
    EditNombre->setEtiqueta(true);
    EditNombre->setMaxLength(50);
    if (!d_.ayudaNombre.isEmpty())
        EditNombre->setToolTip(d_.ayudaNombre);
    rejilla->addWidget(LabelNombre, 0, 0);
    rejilla->addWidget(EditNombre, 0, 1);
    LabelObservaciones = new QLabel(QStringLiteral("Observaciones"), caja);
    MemoObservaciones = new TMemoPlantilla(caja);
    MemoObservaciones->setObjectName(QStringLiteral("MemoObservaciones"));
    MemoObservaciones->Enlazar(FuenteTabla(), QStringLiteral("OBSERVACIONES"));
    MemoObservaciones->Etiquetas().setEtiqueta1(LabelObservaciones);
    MemoObservaciones->Etiquetas().setEtiqueta(true);
    MemoObservaciones->setMaximumHeight(90);
    rejilla->addWidget(LabelObservaciones, 1, 0, Qt::AlignTop);
    rejilla->addWidget(MemoObservaciones, 1, 1);
    LabelImpresora = new QLabel(QStringLiteral("Impresora"), caja);
    ComboImpresora = new TkvDBComboBox(caja);
    ComboImpresora->setPlaceholderText(QString());
    ComboImpresora->setObjectName(QStringLiteral("ComboImpresora"));
    ComboImpresora->setToolTip(
        QStringLiteral("Asigna a un formulario, una impresora concreta, en vez de la "
                       "predeterminada.\nSi no se pone nada, se tomará la impresora de cada "
                       "usuario."));
    rejilla->addWidget(LabelImpresora, 2, 0);
    rejilla->addWidget(ComboImpresora, 2, 1);
    rejilla->setColumnStretch(1, 1);
    // activated fires only on a user's pick. The fills and selections made in FormShow and
    // MostrarImpresora never write the field.
    connect(ComboImpresora, &QComboBox::activated, this,
            [this](int i) { Proteger([&] { ImpresoraElegida(i); }); });
    return caja;
}

QWidget* TFormMantenimientoPlantillas::CrearBotones()
{
    auto* caja = new QWidget(this);
    auto* filas = new QVBoxLayout(caja);
    filas->setContentsMargins(0, 0, 0, 0);
    auto* arriba = new QHBoxLayout;
    auto* abajo = new QHBoxLayout;
    filas->addLayout(arriba);
    filas->addLayout(abajo);
    BotonEditar = Boton(caja, "BotonEditar", QStringLiteral("Editar plantilla"));
    BotonVer = Boton(caja, "BotonVer", QStringLiteral("Ver Plantilla"));
    BotonExportar = Boton(caja, "BotonExportar", QStringLiteral("Exportar"));
    BotonImportar = Boton(caja, "BotonImportar", QStringLiteral("Importar"));
    BotonNuevo =
        Boton(caja, "BotonNuevo", QStringLiteral("Nuevo"), QStringLiteral("Nuevo formulario"));
    BotonBorrar = Boton(caja, "BotonBorrar", QStringLiteral("Borrar"),
                        QStringLiteral("Elimina el formulario actual"));
    BotonExportacionGlobal = Boton(caja, "BotonExportacionGlobal", d_.botonExportacion);
    BotonAyuda = Boton(caja, "BotonAyuda", QStringLiteral("Ayuda"));
    BotonCerrar = Boton(caja, "BotonCerrar", QStringLiteral("&Cerrar"));
    BotonCancelar = Boton(caja, "BotonCancelar", QStringLiteral("&Cancelar"));
    BotonAceptar = Boton(caja, "BotonAceptar", QStringLiteral("&Aceptar"));
    for (QPushButton* b : {BotonEditar, BotonVer, BotonExportar, BotonImportar})
        arriba->addWidget(b);
    arriba->addStretch(1);
    arriba->addWidget(BotonExportacionGlobal);
    for (QPushButton* b : {BotonNuevo, BotonBorrar})
        abajo->addWidget(b);
    abajo->addStretch(1);
    for (QPushButton* b : {BotonAyuda, BotonAceptar, BotonCancelar, BotonCerrar})
        abajo->addWidget(b);

    // The four template actions share BotonAccionClick, each keyed by the report module's action
    // code.
    const struct
    {
        QPushButton* boton;
        int accion;
    } acciones[] = {{BotonEditar, TDatosInformes::Editar},
                    {BotonVer, TDatosInformes::Previsualizar},
                    {BotonExportar, TDatosInformes::Exportar},
                    {BotonImportar, TDatosInformes::Importar}};
    for (const auto& a : acciones) {
        const int accion = a.accion;
        // accion is copied into the lambda, because a reference to the loop variable would dangle
        // after the loop ends.
        ConectarProtegido(a.boton, &QPushButton::clicked, this,
                          [this, accion] { BotonAccionClick(accion); });
    }
    ConectarProtegido(BotonNuevo, &QPushButton::clicked, this, [this] { NuevoClick(); });
    ConectarProtegido(BotonBorrar, &QPushButton::clicked, this, [this] { BorrarClick(); });
    ConectarProtegido(BotonAceptar, &QPushButton::clicked, this, [this] { AceptarClick(); });
    ConectarProtegido(BotonCancelar, &QPushButton::clicked, this, [this] { CancelarClick(); });
    ConectarProtegido(BotonCerrar, &QPushButton::clicked, this, [this] { CerrarClick(); });
    ConectarProtegido(BotonExportacionGlobal, &QPushButton::clicked, this,
                      [this] { ExportacionGlobalClick(); });
    ConectarProtegido(BotonAyuda, &QPushButton::clicked, this,
                      [] { MostrarAyuda(QStringLiteral("17")); });
    return caja;
}

void TFormMantenimientoPlantillas::CrearPanelExportacion()
{
    PanelExportacion = new QFrame(this);
    PanelExportacion->setObjectName(QStringLiteral("PanelExportacion"));
    PanelExportacion->setFrameShape(QFrame::Panel);
    PanelExportacion->setFrameShadow(QFrame::Raised);
    PanelExportacion->setAutoFillBackground(true);
    auto* columna = new QVBoxLayout(PanelExportacion);
    auto* cabecera = new QLabel(d_.cabeceraExportacion, PanelExportacion);
    cabecera->setObjectName(QStringLiteral("LabelCabeceraExportacion"));
    QFont negrita = cabecera->font();
    negrita.setBold(true);
    cabecera->setFont(negrita);
    columna->addWidget(cabecera);
    GridExportacion = new TkvDBGrid(PanelExportacion);
    GridExportacion->setObjectName(QStringLiteral("GridExportacion"));
    GridExportacion->setAllowInsert(false);
    GridExportacion->setReadOnly(true);
    GridExportacion->setDataSource(dsRxExportacionGlobal);
    GridExportacion->setSelected(
        {Linea(kSeleccion, 11, QStringLiteral("Seleccion")),
         Linea(d_.nombreTipoExportacion, 30, d_.columnaTipoExportacion),
         Linea(QStringLiteral("NOMBRE"), 50, d_.columnaNombreExportacion)});
    columna->addWidget(GridExportacion, 1);
    auto* botones = new QHBoxLayout;
    columna->addLayout(botones);
    const QString validar = QStringLiteral("Validar cambios");
    BotonExportacionAceptar =
        Boton(PanelExportacion, "BotonExportacionAceptar", QStringLiteral("Aceptar"), validar);
    BotonSeleccionarTodos = Boton(PanelExportacion, "BotonSeleccionarTodos",
                                  QStringLiteral("Seleccionar Todos"), validar);
    BotonDesmarcar =
        Boton(PanelExportacion, "BotonDesmarcar", QStringLiteral("Desmarcar"), validar);
    BotonSalirExportacion =
        Boton(PanelExportacion, "BotonSalirExportacion", QStringLiteral("Salir"), validar);
    for (QPushButton* b :
         {BotonExportacionAceptar, BotonSeleccionarTodos, BotonDesmarcar, BotonSalirExportacion})
        botones->addWidget(b);
    ConectarProtegido(BotonExportacionAceptar, &QPushButton::clicked, this,
                      [this] { ExportarAceptarClick(); });
    ConectarProtegido(BotonSeleccionarTodos, &QPushButton::clicked, this,
                      [this] { SeleccionarTodos(true); });
    ConectarProtegido(BotonDesmarcar, &QPushButton::clicked, this,
                      [this] { SeleccionarTodos(false); });
    ConectarProtegido(BotonSalirExportacion, &QPushButton::clicked, this,
                      [this] { SalirExportacionClick(); });
    PintarExportacion();
    // The panel is a child laid over the window at a fixed place, outside the layout, and stays
    // hidden until a global export is prepared.
    PanelExportacion->setGeometry(24, 72, 750, 430);
    PanelExportacion->hide();
}

// Ticked rows in blue, the current row navy with white text; the tick column
// is a check box that a click flips.
void TFormMantenimientoPlantillas::PintarExportacion()
{
    GridExportacion->OnDrawColumnCell = [this](QPainter& pintor, QStyleOptionViewItem& opcion,
                                               const QModelIndex& celda, db::Field* campo) {
        // The tick is read from the painted row's own record, since every row is painted while
        // only one of them is current.
        const db::Record* fila = RxExportacionGlobal->recordAt(celda.row());
        const db::Field& seleccion = RxExportacionGlobal->fieldByName(kSeleccion);
        const bool marcada = fila && fila->value(seleccion.index()).toInt() == 1;
        const bool actual = celda.row() == RxExportacionGlobal->recNo();
        opcion.palette.setColor(QPalette::Text, actual    ? QColor(Qt::white)
                                                : marcada ? QColor(Qt::blue)
                                                          : QColor(Qt::black));
        opcion.palette.setColor(QPalette::HighlightedText, QColor(Qt::white));
        opcion.palette.setColor(QPalette::Highlight, QColor(0, 0, 128));
        if (actual) {
            opcion.backgroundBrush = QColor(0, 0, 128);
            opcion.state |= QStyle::State_Selected;
        }
        // For every column except Seleccion, returning false lets the grid paint the cell itself
        // with the colours set above.
        if (!campo || campo->fieldName() != kSeleccion)
            return false;
        QStyle* estilo = GridExportacion->style();
        estilo->drawPrimitive(QStyle::PE_PanelItemViewItem, &opcion, &pintor, GridExportacion);
        QStyleOptionButton casilla;
        casilla.state = QStyle::State_Enabled | (marcada ? QStyle::State_On : QStyle::State_Off);
        const QRect caja =
            estilo->subElementRect(QStyle::SE_CheckBoxIndicator, &casilla, GridExportacion);
        // The check box keeps the style's own indicator size and is centred in the cell.
        casilla.rect =
            QStyle::alignedRect(opcion.direction, Qt::AlignCenter, caja.size(), opcion.rect);
        estilo->drawPrimitive(QStyle::PE_IndicatorCheckBox, &casilla, &pintor, GridExportacion);
        return true;
    };
    // clicked fires for any cell, but only a click in the Seleccion column flips the mark of the
    // grid's current row.
    ConectarProtegido(GridExportacion, &QTableView::clicked, this, [this](const QModelIndex&) {
        const db::Field* campo = GridExportacion->CampoActual();
        if (campo && campo->fieldName() == kSeleccion)
            CambiarSeleccionActual();
    });
}

void TFormMantenimientoPlantillas::ConectarSeleccion()
{
    qTipos->afterScroll = [this](db::DataSet&) {
        // During CargarTipos the template reload waits for its scope guard, so a rebuild loads the
        // templates once instead of at every scroll.
        if (!reconstruyendo_)
            CargarPlantillasTipo(TipoActual());
        // The type label follows every scroll, even during a rebuild. An empty type list shows the
        // bare label.
        LabelTipo->setText(d_.etiquetaTipo + (qTipos->isEmpty()
                                                  ? QString()
                                                  : qTipos->fieldByName(d_.nombreTipo).asString()));
    };
    // Every scroll of the list runs the edit-aware follow, whether the user caused it or a
    // reload's locate did.
    qPlantillas->afterScroll = [this](db::DataSet&) { SeguirPlantillaElegida(); };
    // CargarTipos blocks PageControl's signals while it sets the tab, so this connection does not
    // fire again from inside it.
    connect(PageControl, &QTabWidget::currentChanged, this,
            [this](int tab) { Proteger([&] { CargarTipos(tab); }); });
    db::DataSource* fuente = FuenteTabla();
    // A change of data set, row or state rebinds or enables the editors and rereads the printer. A
    // change to a field's value only rereads the printer.
    for (auto senal : {&db::DataSource::dataSetChanged, &db::DataSource::scrolled,
                       &db::DataSource::stateChanged}) {
        connect(fuente, senal, this, [this] {
            ActualizarEditores();
            MostrarImpresora();
        });
    }
    connect(fuente, &db::DataSource::recordChanged, this, [this] { MostrarImpresora(); });
}

// ---- the data module's table -------------------------------------------------

TkvIBDataSet& TFormMantenimientoPlantillas::Tabla() const
{
    return d_.formulario ? *Datos().tFormularios : *Datos().tListados;
}

db::DataSource* TFormMantenimientoPlantillas::FuenteTabla() const
{
    return d_.formulario ? Datos().dsFormularios : Datos().dsListados;
}

bool TFormMantenimientoPlantillas::Editando() const
{
    return Tabla().isEditing();
}

int TFormMantenimientoPlantillas::TabActivo() const
{
    // With no current tab, -1 is read as tab 0.
    return PageControl->currentIndex() < 0 ? 0 : PageControl->currentIndex();
}

int TFormMantenimientoPlantillas::TipoActual() const
{
    // Returns 0 when qTipos is empty or its type field is null.
    return Entero(*qTipos, d_.campoTipo);
}

// A row of the list moves the data module's table onto the same template.
// Rows whose key is 0 or below belong to other programs: the table never
// shows them, so while one is current nothing may act on the table's row.
void TFormMantenimientoPlantillas::SeguirPlantilla()
{
    // While an edit is pending the table must not move, so only the editors' state is refreshed.
    if (Editando()) {
        ActualizarEditores();
        return;
    }
    const int id = Entero(*qPlantillas, d_.clave);
    bool encontrada = false;
    // For example, id 12 found in the table sets seleccionada_. Id 0, from an empty list or
    // another program's row, leaves it false and blanks the editors.
    if (id > 0) {
        TkvIBDataSet& tabla = Tabla();
        // A closed table is first reopened through the family's RefrescarTabla so that locate has
        // rows to search.
        if (!tabla.isActive())
            RefrescarTabla();
        encontrada = tabla.locate(d_.clave, id);
    }
    seleccionada_ = encontrada;
    // idSeguido_ keeps the last followed key, so VolverAPlantillaEditada can return to it when the
    // edited row is a new one.
    idSeguido_ = id;
    ActualizarEditores();
    MostrarImpresora();
}

// Another row of the list while a template is edited: the edit is posted,
// with its commit question ("No" rolls it back), and the table follows, so
// the list and the editors show one template. An edit that cannot be posted
// keeps the list on the edited template.
void TFormMantenimientoPlantillas::SeguirPlantillaElegida()
{
    // volviendo_ stops the scroll caused by VolverAPlantillaEditada from starting another post.
    if (volviendo_)
        return;
    if (Editando()) {
        const int id = qPlantillas->isEmpty() ? 0 : Entero(*qPlantillas, d_.clave);
        if (id == Entero(Tabla(), d_.clave)) {
            // The list came back to the edited template (a reload).
            ActualizarEditores();
            return;
        }
        bool grabada = false;
        try {
            // If the post throws, for example on a database error, the list goes back to the
            // edited template before the exception reaches the guard.
            grabada = GrabarEdicionPendiente();
        } catch (const std::exception&) {
            if (Editando())
                VolverAPlantillaEditada();
            throw;
        }
        // The template was refused, and ComprobarPlantilla has already shown its notice. The edit
        // stays and the list returns to it.
        if (!grabada) {
            VolverAPlantillaEditada();
            return;
        }
        // Its name may have changed in the list: rebuilt once the move is done.
        QTimer::singleShot(0, this, [this] {
            if (!Editando())
                Proteger([this] { CargarTipos(TabActivo()); });
        });
    }
    // The table now follows the row the user chose.
    SeguirPlantilla();
}

// The pending edit posted, as "&Aceptar" checks and posts it, without moving
// the list; false when the template is refused (the edit stays).
bool TFormMantenimientoPlantillas::GrabarEdicionPendiente()
{
    if (!ComprobarPlantilla())
        return false;
    PublicarEdicion();
    return true;
}

void TFormMantenimientoPlantillas::VolverAPlantillaEditada()
{
    volviendo_ = true;
    // The guard resets the flag even if a locate throws.
    auto fin = qScopeGuard([this] { volviendo_ = false; });
    // A new template is not in the list: the list goes back to its row before.
    if (!qPlantillas->locate(d_.clave, Entero(Tabla(), d_.clave)) && idSeguido_ > 0)
        qPlantillas->locate(d_.clave, idSeguido_);
    ActualizarEditores();
}

void TFormMantenimientoPlantillas::ActualizarEditores()
{
    const bool activa = seleccionada_ || Editando();
    // Without a template of its own the window shows none: the table's row is
    // another template than the one chosen in the list.
    db::DataSource* fuente = activa ? FuenteTabla() : nullptr;
    // Rebinding only when the source changes keeps the editors from resetting at every scroll.
    // With no source, the name box is cleared explicitly.
    if (EditNombre->DataSource() != fuente) {
        EditNombre->setDataSource(fuente);
        MemoObservaciones->Enlazar(fuente, QStringLiteral("OBSERVACIONES"));
        if (!fuente)
            EditNombre->clear();
    }
    for (QWidget* w :
         std::initializer_list<QWidget*>{EditNombre, MemoObservaciones, ComboImpresora, BotonEditar,
                                         BotonVer, BotonExportar, BotonImportar, BotonBorrar})
        w->setEnabled(activa);
}

void TFormMantenimientoPlantillas::MostrarImpresora()
{
    // Signals are blocked so that filling and selecting the combo never reach ImpresoraElegida.
    const QSignalBlocker bloqueo(ComboImpresora);
    const TkvIBDataSet& tabla = Tabla();
    // Without a template of the window's own, the name stays empty and selects the empty first
    // item added in FormShow.
    const db::Field* campo = tabla.isActive() && (seleccionada_ || Editando())
                                 ? tabla.findField(QStringLiteral("IMPRESORADEFECTO"))
                                 : nullptr;
    const QString nombre = campo ? campo->asString() : QString();
    int indice = ComboImpresora->findText(nombre);
    // For example, a stored printer not installed here is appended once. Later rows naming it find
    // that item through findText.
    if (indice < 0) {
        // A printer that is not installed here stays visible as stored.
        ComboImpresora->addItem(nombre);
        indice = ComboImpresora->count() - 1;
    }
    ComboImpresora->setCurrentIndex(indice);
}

void TFormMantenimientoPlantillas::PosicionarTabla()
{
    SeguirPlantilla();
}

// ---- showing -------------------------------------------------------------------

void TFormMantenimientoPlantillas::showEvent(QShowEvent* evento)
{
    QWidget::showEvent(evento);
    BotonImportar->setVisible(true);
    BotonExportar->setVisible(true);
    // Spontaneous shows come from the window system, such as a restore. Only shows requested by
    // the program reload the data.
    if (!evento->spontaneous())
        Proteger([this] { FormShow(); });
}

void TFormMantenimientoPlantillas::closeEvent(QCloseEvent* evento)
{
    // Both queries are closed here. The next FormShow reopens them through CargarTipos and its
    // guard.
    qPlantillas->close();
    qTipos->close();
    QWidget::closeEvent(evento);
}

void TFormMantenimientoPlantillas::FormShow()
{
    // The table is refreshed only with no pending edit, so a window shown again keeps the user's
    // unsaved changes.
    if (!Editando())
        RefrescarTabla();
    {
        const QSignalBlocker bloqueo(ComboImpresora);
        ComboImpresora->clear();
        // The empty choice: each user's own printer.
        ComboImpresora->addItem(QString());
        ComboImpresora->addItems(ImpresorasInstaladas());
    }
    const int id = IdInicial;
    const int tipo = TipoInicial;
    // The opener's template is for the first show only: a window shown again
    // keeps its place and opens no designer.
    IdInicial = 0;
    TipoInicial = 0;
    // With no template requested, the window opens on tab 1 and its types.
    if (id <= 0) {
        CargarTipos(1);
        return;
    }
    // Type 0 is looked for on tab 0 and any other type on tab 1. For example, type 4 with id 9
    // loads tab 1, locates type 4 and then template 9.
    CargarTipos(tipo == 0 ? 0 : 1);
    qTipos->locate(d_.campoTipo, tipo);
    qPlantillas->locate(d_.clave, id);
    // The types are rebuilt while keeping the located type. The listados list also keeps the
    // located template through its remembered key.
    CargarTipos(TabActivo());
    // The designer opens only when the table really sits on the requested template. Otherwise the
    // window just shows the list.
    if (!seleccionada_ || Entero(Tabla(), d_.clave) != id)
        return;
    BotonAccionClick(TDatosInformes::Editar);
}

void TFormMantenimientoPlantillas::CargarTipos(int tab)
{
    // reconstruyendo_ holds back the per-scroll template loads while qTipos reopens. The guard
    // then loads the templates of the type left current exactly once, even if the open throws.
    reconstruyendo_ = true;
    auto fin = qScopeGuard([this] {
        reconstruyendo_ = false;
        CargarPlantillasTipo(TipoActual());
    });
    std::optional<int> recordado;
    // The current type is remembered so that a rebuild, for example after a save, stays on it when
    // it is still present.
    if (qTipos->isActive() && !qTipos->isEmpty())
        recordado = TipoActual();
    qTipos->close();
    qTipos->setSql({QStringLiteral("SELECT DISTINCT ") + d_.campoTipo,
                    QStringLiteral("FROM ") + d_.tabla, d_.condicionTab(tab)});
    {
        // Blocked so that setting the tab does not call CargarTipos again through currentChanged.
        const QSignalBlocker bloqueo(PageControl);
        PageControl->setCurrentIndex(tab);
    }
    qTipos->open();
    if (recordado)
        qTipos->locate(d_.campoTipo, *recordado);
}

void TFormMantenimientoPlantillas::CargarPlantillasTipo(int tipo)
{
    std::optional<int> recordado;
    // Only the listados list keeps its row across a reload. The formularios list reopens wherever
    // the open leaves it.
    if (!d_.formulario && qPlantillas->isActive() && !qPlantillas->isEmpty())
        recordado = Entero(*qPlantillas, d_.clave);
    qPlantillas->close();
    qPlantillas->setParam(d_.formulario ? QStringLiteral("ParTipoFormulario")
                                        : QStringLiteral("ParTipoListado"),
                          tipo);
    qPlantillas->open();
    if (recordado)
        qPlantillas->locate(d_.clave, *recordado);
}

// ---- the template actions ------------------------------------------------------

void TFormMantenimientoPlantillas::EjecutarAccion(int accion, int tipo)
{
    // Never on a row the user did not choose.
    if (!seleccionada_ && !Editando())
        return;
    AccionDatosInformes(accion, tipo);
}

void TFormMantenimientoPlantillas::BotonAccionClick(int accion)
{
    if (!seleccionada_ && !Editando())
        return;
    // The type sent to the report module is read from the table, so it matches the template being
    // acted on rather than the type selected in qTipos.
    const int tipo = Entero(Tabla(), d_.campoTipo);
    EjecutarAccion(accion, tipo);
    // After Editar, and after Exportar or Importar for listados, AceptarClick posts any edit that
    // resulted or resynchronises the list.
    const bool acepta = accion == TDatosInformes::Editar ||
                        (!d_.formulario && (accion == TDatosInformes::Exportar ||
                                            accion == TDatosInformes::Importar));
    if (acepta)
        AceptarClick();
}

void TFormMantenimientoPlantillas::NuevoClick()
{
    // The new row's insert posts a pending edit: as a move to another row does.
    if (Editando() && !GrabarEdicionPendiente())
        return;
    const int resultado = EjecutarNuevo(TipoActual());
    // If the dialog is rejected, any edit it left is cancelled (with a question for listados) and
    // the table follows the list again.
    if (resultado == QDialog::Rejected) {
        CancelarClick();
        return;
    }
    // An accepted dialog that left the table in edit has that edit checked and posted through
    // AceptarClick.
    if (Editando()) {
        AceptarClick();
        return;
    }
    // A copy posts the new row itself: the list then shows it as current.
    const int id = Entero(Tabla(), d_.clave);
    // The id is read before the rebuild, because the rebuild's scroll moves the table to the
    // list's row.
    CargarTipos(TabActivo());
    if (id > 0)
        qPlantillas->locate(d_.clave, id);
}

void TFormMantenimientoPlantillas::BorrarClick()
{
    if (!ConfirmarProceso(d_.preguntaBorrarTitulo, d_.preguntaBorrar))
        return;
    // Formularios pass their own checks in BorrarFormulario. Listados are deleted only with no
    // edit pending and a chosen row.
    if (d_.formulario)
        BorrarFormulario();
    else if (!Editando() && seleccionada_)
        Borrar();
    // The list is rebuilt after a refusal too, and then reloads unchanged.
    CargarTipos(TabActivo());
}

void TFormMantenimientoPlantillas::Borrar()
{
    TkvIBDataSet& tabla = Tabla();
    // remove deletes the table's current row. While seleccionada_ is true, that row is the listed
    // template.
    tabla.remove();
    tabla.refresh();
    // Stays false until a rebuild's scroll follows a row again.
    seleccionada_ = false;
}

void TFormMantenimientoPlantillas::BorrarFormulario()
{
    // Counts the formularios of the type selected in qTipos. For example, with 2 of type 3 one may
    // be deleted, but with 1 none may.
    const int cuantos =
        db::value(DatosSesion().BaseDatos,
                  QStringLiteral("SELECT COUNT(*) AS NumeroFormularios FROM Formularios WHERE "
                                 "TipoFormulario = :ParTipoFormulario"),
                  {{QStringLiteral("ParTipoFormulario"), TipoActual()}})
            .toInt();
    if (cuantos < 2) {
        MensajeAvisoTitulo(QStringLiteral("Aviso"),
                           QStringLiteral("No se puede eliminar el formulario,\nporque es el "
                                          "último formulario de su tipo."));
        return;
    }
    if (Editando()) {
        MensajeAviso(QStringLiteral("Confirme los cambios antes de eliminar el Formulario."));
        return;
    }
    if (seleccionada_)
        Borrar();
}

// The name and the template are required: a row without them is never
// posted, and a name of blanks is no name.
bool TFormMantenimientoPlantillas::ComprobarPlantilla()
{
    TkvIBDataSet& tabla = Tabla();
    // Asks the bound editors to push their pending text into the table, so a name typed but not
    // yet left is the one checked.
    Q_EMIT FuenteTabla()->updateRecordRequested();
    // For example, a name of three spaces trims to empty and is refused.
    if (tabla.fieldByName(QStringLiteral("NOMBRE")).asString().trimmed().isEmpty()) {
        MensajeAvisoTitulo(QStringLiteral("Este valor no puede ser nulo"),
                           d_.formulario
                               ? QStringLiteral("Teclee un nombre para el formulario y pulse INTRO")
                               : QStringLiteral("Teclee un nombre para el listado y pulse INTRO"));
        EditNombre->setFocus();
        return false;
    }
    const db::Field& blob = tabla.fieldByName(d_.campoBlob);
    // A template blob that is null or zero bytes long is refused.
    if (!blob.isNull() && !blob.asBytes().isEmpty())
        return true;
    MensajeAvisoErrorTitulo(QStringLiteral("Aviso"), d_.sinPlantillaTitulo, d_.sinPlantillaTexto,
                            0);
    return false;
}

// Posts the table's edit with the controls off and rereads the table: the
// posted template's key.
int TFormMantenimientoPlantillas::PublicarEdicion()
{
    TkvIBDataSet& tabla = Tabla();
    // Bound controls are switched off during the post. The guard switches them back on even if
    // post throws.
    tabla.disableControls();
    {
        auto fin = qScopeGuard([&tabla] { tabla.enableControls(); });
        tabla.post();
    }
    // The key is taken before refresh and returned, so callers can locate the posted row
    // afterwards.
    const int id = Entero(tabla, d_.clave);
    tabla.refresh();
    return id;
}

void TFormMantenimientoPlantillas::Grabar()
{
    const int id = PublicarEdicion();
    // The template just written becomes the list's current one.
    CargarTipos(TabActivo());
    // A key of 0 or less leaves the list wherever the rebuild put it.
    if (id > 0)
        qPlantillas->locate(d_.clave, id);
}

void TFormMantenimientoPlantillas::AceptarClick()
{
    if (Editando()) {
        if (!ComprobarPlantilla())
            return;
        Grabar();
        return;
    }
    // With no edit pending, Aceptar only re-follows the list and rebuilds it.
    PosicionarTabla();
    CargarTipos(TabActivo());
}

void TFormMantenimientoPlantillas::CancelarClick()
{
    TkvIBDataSet& tabla = Tabla();
    // Formularios cancel without asking. Listados ask first, and answering No keeps the edit.
    if (Editando() &&
        (d_.formulario || ConfirmarProceso(QStringLiteral("Cancelar cambios"),
                                           QStringLiteral("¿Desea cancelar los cambios?")))) {
        tabla.cancel();
        tabla.refresh();
    }
    PosicionarTabla();
}

void TFormMantenimientoPlantillas::CerrarClick()
{
    if (Editando()) {
        // Closing with an edit: Yes checks and posts, and a refused template keeps the window
        // open. No discards the edit.
        if (ConfirmarProceso(QStringLiteral("Confirmar cambios"),
                             QStringLiteral("¿Desea confirmar los cambios?"))) {
            if (!ComprobarPlantilla())
                return;
            Grabar();
        } else {
            Tabla().cancel();
        }
    }
    IrAtras(this);
}

void TFormMantenimientoPlantillas::ImpresoraElegida(int indice)
{
    // A pick puts the table into edit. It is then saved like any other change, by Aceptar, Cerrar
    // or a move in the list.
    if (indice < 0 || (!seleccionada_ && !Editando()))
        return;
    TkvIBDataSet& tabla = Tabla();
    if (!Editando())
        tabla.edit();
    // Picking the empty first item stores an empty name.
    tabla.fieldByName(QStringLiteral("IMPRESORADEFECTO"))
        .setValue(ComboImpresora->itemText(indice));
}

// ---- the global export -------------------------------------------------------

void TFormMantenimientoPlantillas::ExportacionGlobalClick()
{
    // Cleared first so that a cancelled folder choice leaves no old folder, and
    // ExportarAceptarClick then refuses to write.
    CarpetaExportacion.clear();
    {
        // Scoped so that the selector is destroyed before the panel is shown.
        TFormSeleccionarDirectorio selector(this);
        if (EjecutarDialogo(selector) == QDialog::Accepted)
            CarpetaExportacion = selector.Direccion->Path();
    }
    if (!CarpetaExportacion.isEmpty()) {
        QList<TFilaExportacion> filas;
        ExportacionGlobal->close();
        ExportacionGlobal->open();
        for (ExportacionGlobal->first(); !ExportacionGlobal->eof(); ExportacionGlobal->next()) {
            TFilaExportacion f;
            f.tipo = Entero(*ExportacionGlobal, d_.campoTipo);
            // The type name, data set and menu come from the family's export names for each type.
            const TNombresExportacion nombres = d_.formulario ? NombresExportacionFormulario(f.tipo)
                                                              : NombresExportacionListado(f.tipo);
            f.nombreTipo = nombres.tipo;
            f.dataSet = nombres.dataSet;
            f.menu = nombres.menu;
            f.nombre = ExportacionGlobal->fieldByName(QStringLiteral("NOMBRE")).asString();
            f.observaciones =
                ExportacionGlobal->fieldByName(QStringLiteral("OBSERVACIONES")).asString();
            f.plantilla = ExportacionGlobal->fieldByName(d_.campoBlob).asBytes();
            filas << f;
        }
        ExportacionGlobal->close();
        // Sorted by type name, descending and case-insensitive. The sort is stable, so rows keep
        // key order within a type. For example, types named Alfa and beta list beta first.
        std::stable_sort(filas.begin(), filas.end(), [](const auto& a, const auto& b) {
            return a.nombreTipo.compare(b.nombreTipo, Qt::CaseInsensitive) > 0;
        });
        // The list is built afresh: a second press does not add the rows again.
        VaciarExportacion();
        RxExportacionGlobal->open();
        for (const TFilaExportacion& f : filas) {
            RxExportacionGlobal->append();
            // Every row starts unticked.
            RxExportacionGlobal->fieldByName(kSeleccion).setValue(0);
            RxExportacionGlobal->fieldByName(d_.nombreTipoExportacion).setValue(f.nombreTipo);
            RxExportacionGlobal->fieldByName(QStringLiteral("NOMBRE")).setValue(f.nombre);
            RxExportacionGlobal->fieldByName(kDataSet).setValue(f.dataSet);
            RxExportacionGlobal->fieldByName(kMenu).setValue(f.menu);
            RxExportacionGlobal->fieldByName(QStringLiteral("OBSERVACIONES"))
                .setValue(f.observaciones);
            RxExportacionGlobal->fieldByName(d_.campoBlob).setValue(f.plantilla);
            RxExportacionGlobal->fieldByName(d_.campoTipo).setValue(f.tipo);
            RxExportacionGlobal->post();
        }
        RxExportacionGlobal->first();
    }
    // The panel is shown even when no folder was chosen. Its Aceptar then only reports the missing
    // folder.
    MostrarPanelExportacion();
}

void TFormMantenimientoPlantillas::MostrarPanelExportacion()
{
    PanelExportacion->setGeometry(24, 72, 750, 430);
    PanelExportacion->show();
    // Raised so the panel stays above the window's other children.
    PanelExportacion->raise();
}

void TFormMantenimientoPlantillas::VaciarExportacion()
{
    if (RxExportacionGlobal->isActive()) {
        RxExportacionGlobal->emptyTable();
        RxExportacionGlobal->close();
    }
}

QList<TFilaExportacion> TFormMantenimientoPlantillas::FilasExportacion() const
{
    QList<TFilaExportacion> filas;
    // A closed export table yields no rows.
    if (!RxExportacionGlobal->isActive())
        return filas;
    TkvRxMemoryData& rx = *RxExportacionGlobal;
    for (rx.first(); !rx.eof(); rx.next()) {
        TFilaExportacion f;
        // Ticked and unticked rows alike are returned, each with its mark, for
        // EscribirExportacion.
        f.seleccion = rx.fieldByName(kSeleccion).asInteger();
        f.nombreTipo = rx.fieldByName(d_.nombreTipoExportacion).asString();
        f.nombre = rx.fieldByName(QStringLiteral("NOMBRE")).asString();
        f.dataSet = rx.fieldByName(kDataSet).asString();
        f.menu = rx.fieldByName(kMenu).asString();
        f.observaciones = rx.fieldByName(QStringLiteral("OBSERVACIONES")).asString();
        f.plantilla = rx.fieldByName(d_.campoBlob).asBytes();
        f.tipo = rx.fieldByName(d_.campoTipo).asInteger();
        filas << f;
    }
    // Returns to the first row, because the walk leaves the cursor past the end.
    rx.first();
    return filas;
}

void TFormMantenimientoPlantillas::ExportarAceptarClick()
{
    if (CarpetaExportacion.isEmpty()) {
        Presentador().Mensaje(d_.sinCarpeta);
        return;
    }
    // All rows and the family's index file name go to EscribirExportacion, which writes them into
    // the chosen folder.
    EscribirExportacion(CarpetaExportacion, d_.ficheroIndice, FilasExportacion());
    Presentador().Mensaje(
        QStringLiteral("El Proceso de Exportación se ha realizado correctamente"));
    // The panel is hidden and emptied only after the write succeeds. If the write throws, the
    // panel stays open for another try.
    PanelExportacion->hide();
    VaciarExportacion();
}

void TFormMantenimientoPlantillas::SeleccionarTodos(bool marcar)
{
    TkvRxMemoryData& rx = *RxExportacionGlobal;
    if (!rx.isActive())
        return;
    // Controls are off while every row is edited, and the guard restores them even if a post
    // throws.
    rx.disableControls();
    {
        auto fin = qScopeGuard([&rx] { rx.enableControls(); });
        for (rx.first(); !rx.eof(); rx.next()) {
            rx.edit();
            rx.fieldByName(kSeleccion).setValue(marcar ? 1 : 0);
            rx.post();
        }
    }
    rx.first();
}

void TFormMantenimientoPlantillas::SalirExportacionClick()
{
    PanelExportacion->hide();
    VaciarExportacion();
}

void TFormMantenimientoPlantillas::CambiarSeleccionActual()
{
    TkvRxMemoryData& rx = *RxExportacionGlobal;
    if (!rx.isActive() || rx.isEmpty())
        return;
    // A row already in edit is toggled in place.
    if (!rx.isEditing())
        rx.edit();
    db::Field& marca = rx.fieldByName(kSeleccion);
    // Any value other than 1, including 0 or null, becomes 1, and 1 becomes 0.
    marca.setValue(marca.asInteger() == 1 ? 0 : 1);
    rx.post();
}

// ---- the two families ----------------------------------------------------------

TFormMantenimientoListados::TFormMantenimientoListados(QWidget* parent)
    : TFormMantenimientoPlantillas(DiferenciasListados(), parent)
{
}

int TFormMantenimientoListados::EjecutarNuevo(int tipo)
{
    // The new-template dialog receives this window and the current type. Its result decides what
    // NuevoClick does next.
    TFormNuevoListado dialogo(*this, this);
    dialogo.TipoNuevo = tipo;
    dialogo.Preparar();
    return EjecutarDialogo(dialogo);
}

void TFormMantenimientoListados::AccionDatosInformes(int accion, int tipo)
{
    DatosInformes().EjecutarAccionListado(accion, tipo);
}

void TFormMantenimientoListados::RefrescarTabla()
{
    // SeguirPlantilla calls this when the table is closed, and FormShow calls it when no edit is
    // pending.
    Datos().RefrescarListados();
}

TFormMantenimientoFormularios::TFormMantenimientoFormularios(QWidget* parent)
    : TFormMantenimientoPlantillas(DiferenciasFormularios(), parent)
{
}

int TFormMantenimientoFormularios::EjecutarNuevo(int tipo)
{
    TFormNuevoFormulario dialogo(*this, this);
    dialogo.TipoNuevo = tipo;
    dialogo.Preparar();
    return EjecutarDialogo(dialogo);
}

void TFormMantenimientoFormularios::AccionDatosInformes(int accion, int tipo)
{
    DatosInformes().EjecutarAccionFormulario(accion, tipo);
}

void TFormMantenimientoFormularios::RefrescarTabla()
{
    Datos().RefrescarFormularios();
}
