/*
 * Shows an account's documents as a two-level tree: one bold row per origin group and, under it,
 * one row per document, with the document id, folder line, full text and origin kept in item roles
 * on column 0. A load runs in steps so the window stays responsive: the first show starts Timer1,
 * its timeout opens the query through IniciarCarga, and the zero-interval pasos_ timer reads
 * FilasPorPaso rows per tick until eof, when TerminarCarga groups the rows and builds the tree.
 * While cargando_ is set the tree is hidden, the progress panel is shown and FilaActual returns no
 * row, so the row actions do nothing; a throw in any step cancels the load before it goes on.
 * CargarDocumentosCuenta runs the same steps at once. Each action takes the selected id and reads
 * the record again from the database before it opens the file, its history record or the documents
 * browser.
 */
#include "DatosDeCuentas.h"

#include "SeleccionCarpetas.h"
#include "data/ModuloDatos.h"
#include "messages/Abridores.h"
#include "messages/Excepciones.h"
#include "messages/Guardia.h"
#include "messages/Mensajes.h"
#include "startup/ModuloSesion.h"
#include "startup/ValoresSesion.h"

#include <DistBar.h>
#include <QAction>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QScopeGuard>
#include <QShowEvent>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <files/PathRules.h>
#include <kvColores.h>
#include <kvIBQuery.h>

namespace {

// Field and parameter names as Latin-1 text; every name passed here is a plain ASCII literal.
QString F(const char* nombre)
{
    return QLatin1String(nombre);
}

// What each tree row carries besides its texts.
enum TDatoFila
{
    RolDocumento = Qt::UserRole, // IDDOCUMENTOS; 0 on a group row
    RolLinea,                    // the document's folder line
    RolTexto,                    // the row's whole text, columns joined by ";"
    RolOrigen,                   // the origin code of its group
};

// Shown, followed by the path of the last document opened from this window, while the data module
// is still waiting on a viewer.
const QString kEsperaVisor =
    QStringLiteral("\t\n\t\nAntes de visualizar otro documento debe cerrar el Documento: \t\n");
const QString kCargando = QStringLiteral("Cargando los Datos , espere ...");

struct TColumna
{
    const char* cabecera;
    int ancho;
};
// Headings and starting widths in column order; the sixth column, with an empty heading and 5
// pixels wide, is kColumnaLinea, whose text ConstruirArbol paints in the tree's base color.
const TColumna kColumnas[] = {
    {"     Origen del Dato                 Título del Documento", 370},
    {"  Tipo Fichero", 80},
    {"       Fecha", 80},
    {"          Referencia", 250},
    {"        Nombre fichero", 400},
    {"", 5},
};
constexpr int kColumnaLinea = 5;
// The height given to every group and document row through its size hint.
constexpr int kAltoFila = 18;

QPushButton* Boton(QWidget* padre, const char* nombre, const QString& texto,
                   const QString& ayuda = QString())
{
    // Parented to padre, so it is destroyed with it; the object name makes it findable by name.
    auto* boton = new QPushButton(texto, padre);
    boton->setObjectName(QLatin1String(nombre));
    boton->setToolTip(ayuda);
    return boton;
}

// The tree list's column lines: a line at the right of every cell.
class TDelegadoLineas : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* pintor, const QStyleOptionViewItem& opcion,
               const QModelIndex& indice) const override
    {
        // The standard cell is drawn first and the line goes on top of it in the palette's Mid
        // color; save and restore keep that pen out of any later painting with the same painter.
        QStyledItemDelegate::paint(pintor, opcion, indice);
        pintor->save();
        pintor->setPen(opcion.palette.color(QPalette::Mid));
        pintor->drawLine(opcion.rect.topRight(), opcion.rect.bottomRight());
        pintor->restore();
    }
};

// Throws when no opener is registered or the opener reports failure. The callers use mode 2 with
// no folder line for a search, and mode 1 with a folder line and insertar set for a new filing.
void AbrirNavegador(int modoApertura, int idLinea, bool insertar)
{
    const auto& abrir = Abridores().AbrirMantenimientoDocumentos;
    if (!abrir || !abrir(modoApertura, idLinea, insertar))
        throw ELegajario(QStringLiteral("No se puede abrir el mantenimiento de documentos: no "
                                        "hay ventana principal."));
}

} // namespace

// Timer1 is a one-second single shot that delays the first load after the window is shown. pasos_
// is a zero-interval single shot that is restarted after each load step, so every step runs on a
// later pass of the event loop. Both timers must exist before ConectarControles connects them.
TFormDatosDeCuentas::TFormDatosDeCuentas(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("FormDatosDeCuentas"));
    setWindowTitle(QStringLiteral("  Datos de Cuentas"));
    setAutoFillBackground(true);
    resize(1214, 620);
    qDocumentosCuenta = new TkvIBQuery(this);
    qDocumentosCuenta->setObjectName(QStringLiteral("qDocumentosCuenta"));
    qDocumentosCuenta->setDatabase(&DatosSesion().BaseDatos);
    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setSingleShot(true);
    Timer1->setInterval(1000);
    pasos_ = new QTimer(this);
    pasos_->setSingleShot(true);
    pasos_->setInterval(0);
    CrearControles();
    ConectarControles();
}

// Closing the window (its button, the container or the program) in the middle
// of a load ends it: the timers die with the window, the cursor is closed.
TFormDatosDeCuentas::~TFormDatosDeCuentas()
{
    // Closing the query in CancelarCarga may throw, and a destructor must not let an exception
    // escape, so it is only logged.
    try {
        CancelarCarga();
    } catch (const std::exception& e) {
        qWarning("Datos de Cuentas: %s", e.what());
    }
}

// ---- layout ----------------------------------------------------------------

void TFormDatosDeCuentas::CrearControles()
{
    auto* columna = new QVBoxLayout(this);
    columna->setContentsMargins(0, 0, 0, 0);
    columna->setSpacing(0);
    // The title band and the top bar keep their height; only the tree area, added with stretch 1,
    // grows with the window.
    for (QWidget* banda : {CrearBandaTitulo(), CrearBarraSuperior()}) {
        banda->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
        columna->addWidget(banda);
    }
    // The tree's place stays while it is hidden for a load.
    auto* area = new QWidget(this);
    auto* capa = new QVBoxLayout(area);
    capa->setContentsMargins(0, 0, 0, 0);
    CrearArbol();
    capa->addWidget(HTMLTreeListBalance);
    columna->addWidget(area, 1);
    QWidget* inferior = CrearBarraInferior();
    inferior->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    columna->addWidget(inferior);
}

QWidget* TFormDatosDeCuentas::CrearBandaTitulo()
{
    auto* banda = new QWidget(this);
    banda->setObjectName(QStringLiteral("PanelTitulo"));
    banda->setAutoFillBackground(true);
    QPalette paleta = banda->palette();
    paleta.setColor(QPalette::Window, QColor(0xC0, 0xC0, 0xC0));
    banda->setPalette(paleta);
    auto* fila = new QHBoxLayout(banda);
    fcLabelTitulo = new QLabel(QStringLiteral("CUENTA: "), banda);
    fcLabelTitulo->setObjectName(QStringLiteral("fcLabelTitulo"));
    QFont negrita = fcLabelTitulo->font();
    negrita.setBold(true);
    // The title is bold and three points larger than the label's default font.
    negrita.setPointSize(negrita.pointSize() + 3);
    fcLabelTitulo->setFont(negrita);
    fila->addWidget(fcLabelTitulo, 1);
    LabelUsuarioPlataforma = new QLabel(banda);
    LabelUsuarioPlataforma->setObjectName(QStringLiteral("LabelUsuarioPlataforma"));
    LabelContraseniaPlataforma = new QLabel(banda);
    LabelContraseniaPlataforma->setObjectName(QStringLiteral("LabelContraseniaPlataforma"));
    fila->addWidget(new QLabel(QStringLiteral("Usuario Plataforma:"), banda));
    fila->addWidget(LabelUsuarioPlataforma);
    fila->addSpacing(16);
    fila->addWidget(new QLabel(QStringLiteral("Contraseña:"), banda));
    fila->addWidget(LabelContraseniaPlataforma);
    return banda;
}

QWidget* TFormDatosDeCuentas::CrearBarraSuperior()
{
    auto* barra = new QWidget(this);
    auto* fila = new QHBoxLayout(barra);
    fila->setContentsMargins(4, 4, 4, 4);
    BotonBusquedaTotal = Boton(barra, "BotonBusquedaTotal", QStringLiteral(" Búsqueda Total"),
                               QStringLiteral("Busca en el mantenimiento de documentos los "
                                              "documentos de la cuenta"));
    BotonAnadirDocumento = Boton(barra, "BotonAnadirDocumento", QStringLiteral(" Añadir Documento"),
                                 QStringLiteral("Archiva un documento nuevo en la carpeta del "
                                                "documento o del grupo seleccionado"));
    BotonBusquedaTotal->setIcon(style()->standardIcon(QStyle::SP_FileDialogContentsView));
    BotonAnadirDocumento->setIcon(style()->standardIcon(QStyle::SP_FileDialogNewFolder));
    fila->addWidget(BotonBusquedaTotal);
    fila->addWidget(BotonAnadirDocumento);
    fila->addStretch(1);
    return barra;
}

void TFormDatosDeCuentas::CrearArbol()
{
    HTMLTreeListBalance = new QTreeWidget(this);
    QTreeWidget& arbol = *HTMLTreeListBalance;
    arbol.setObjectName(QStringLiteral("HTMLTreeListBalance"));
    arbol.setEditTriggers(QAbstractItemView::NoEditTriggers);
    arbol.setSelectionMode(QAbstractItemView::SingleSelection);
    arbol.setUniformRowHeights(true);
    arbol.setAlternatingRowColors(false);
    arbol.setRootIsDecorated(true);
    arbol.setToolTip(QStringLiteral("Pulsando Doble Click, muestra el Documento seleccionado"));
    arbol.setItemDelegate(new TDelegadoLineas(&arbol));
    QStringList cabeceras;
    for (const TColumna& c : kColumnas)
        cabeceras << QString::fromUtf8(c.cabecera);
    arbol.setColumnCount(int(cabeceras.size()));
    arbol.setHeaderLabels(cabeceras);
    // No heading is cut: a column is at least as wide as its heading.
    for (int i = 0; i < int(std::size(kColumnas)); ++i)
        arbol.setColumnWidth(i, qMax(kColumnas[i].ancho, arbol.header()->sectionSizeHint(i)));
    // With the last section not stretched, every column keeps its width and a wide enough set of
    // columns scrolls sideways.
    arbol.header()->setStretchLastSection(false);
    // The request is answered in ConectarControles by popping up PopupMenu at the clicked point.
    arbol.setContextMenuPolicy(Qt::CustomContextMenu);

    PopupMenu = new QMenu(this);
    PopupMenu->setObjectName(QStringLiteral("PopupMenu1"));
    MenuVerFicha = PopupMenu->addAction(QStringLiteral("Ver Ficha del Documento"));
    PopupMenu->addSeparator();
    MenuAbrirDocumento = PopupMenu->addAction(QStringLiteral("Abrir Documento"));
}

QWidget* TFormDatosDeCuentas::CrearBarraInferior()
{
    auto* barra = new QWidget(this);
    auto* fila = new QHBoxLayout(barra);
    fila->setContentsMargins(4, 4, 4, 4);
    BotonCerrar = Boton(barra, "BotonCerrar", QStringLiteral("Cerrar"));
    BotonCerrar->setIcon(style()->standardIcon(QStyle::SP_DialogCloseButton));
    BotonVerFicha =
        Boton(barra, "BotonVerFicha", QStringLiteral(" F5  -  Ver Ficha del Documento"));
    BotonAbrirDocumento =
        Boton(barra, "BotonAbrirDocumento", QStringLiteral("  F6  -  Abrir Documento"),
              QStringLiteral("Muestra el Documento seleccionado de la lista"));
    fila->addWidget(BotonCerrar);
    fila->addWidget(BotonVerFicha);
    fila->addWidget(BotonAbrirDocumento);
    fila->addSpacing(16);

    // Hidden until MostrarCarga(true); it holds only the progress bar.
    PanelBarra = new QWidget(barra);
    PanelBarra->setObjectName(QStringLiteral("PanelBarra"));
    auto* capa = new QHBoxLayout(PanelBarra);
    capa->setContentsMargins(0, 0, 0, 0);
    BarraDeProgreso = new TDistractBar(PanelBarra);
    BarraDeProgreso->setObjectName(QStringLiteral("BarraDeProgreso"));
    BarraDeProgreso->setFixedSize(360, 22);
    capa->addWidget(BarraDeProgreso);
    PanelBarra->setVisible(false);
    fila->addWidget(PanelBarra);
    fila->addStretch(1);
    PrepararBarra();
    return barra;
}

void TFormDatosDeCuentas::PrepararBarra()
{
    TDistractBar& barra = *BarraDeProgreso;
    // BeginUpdate and EndUpdate bracket all the settings; the scope guard calls EndUpdate even
    // when a setter throws.
    barra.BeginUpdate();
    auto fin = qScopeGuard([&barra] { barra.EndUpdate(); });
    barra.setBarCount(28);
    barra.setInterval(200);
    barra.setProcess(apFillLeft);
    barra.setBarSpacing(0);
    barra.setBackGroundColor(QColor(0xF0, 0xF0, 0xF0));
    barra.setOptions(TDBShowOptions(doDrawText) | doColorOnUseEnd | doColorOffUseEnd |
                     doLineUseEnd | doFontUseEnd);
    // Tahoma where installed, else the nearest sans face at the same size.
    QFont fuente(QStringLiteral("Tahoma"));
    fuente.setStyleHint(QFont::SansSerif);
    fuente.setPixelSize(13);
    fuente.setBold(true);
    barra.setFont(fuente);
    const QColor naranja = ColorDeNumero(7321599);
    barra.setBarColorOn(naranja);
    barra.setBarColorOnEnd(naranja);
    barra.setBarColorOff(naranja);
    barra.setBarColorOffEnd(Qt::blue);
    barra.setFontColor(Qt::black);
    barra.setFontColorEnd(Qt::red);
    barra.setCaption(kCargando);
}

void TFormDatosDeCuentas::ConectarControles()
{
    // A double click, the menu's open item, BotonAbrirDocumento and F6 all lead to AbrirDocumento;
    // the menu's record item, BotonVerFicha and F5 lead to VerFicha.
    ConectarProtegido(HTMLTreeListBalance, &QTreeWidget::itemDoubleClicked, this,
                      [this] { AbrirDocumento(); });
    ConectarProtegido(HTMLTreeListBalance, &QWidget::customContextMenuRequested, this,
                      [this](const QPoint& punto) {
                          PopupMenu->popup(HTMLTreeListBalance->viewport()->mapToGlobal(punto));
                      });
    ConectarProtegido(MenuAbrirDocumento, &QAction::triggered, this, [this] { AbrirDocumento(); });
    ConectarProtegido(MenuVerFicha, &QAction::triggered, this, [this] { VerFicha(); });
    ConectarProtegido(BotonVerFicha, &QPushButton::clicked, this, [this] { VerFicha(); });
    ConectarProtegido(BotonAbrirDocumento, &QPushButton::clicked, this,
                      [this] { AbrirDocumento(); });
    ConectarProtegido(BotonBusquedaTotal, &QPushButton::clicked, this, [this] { BusquedaTotal(); });
    ConectarProtegido(BotonAnadirDocumento, &QPushButton::clicked, this,
                      [this] { AnadirDocumento(); });
    ConectarProtegido(BotonCerrar, &QPushButton::clicked, this, [this] { Cerrar(); });

    auto* f6 = new QAction(this);
    f6->setShortcut(QKeySequence(Qt::Key_F6));
    // WidgetWithChildrenShortcut: F6 and F5 fire only while the focus is inside this window, so
    // the keys are not taken from other windows.
    f6->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    addAction(f6);
    ConectarProtegido(f6, &QAction::triggered, this, [this] { AbrirDocumento(); });
    auto* f5 = new QAction(this);
    f5->setShortcut(QKeySequence(Qt::Key_F5));
    f5->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    addAction(f5);
    ConectarProtegido(f5, &QAction::triggered, this, [this] { VerFicha(); });

    ConectarProtegido(Timer1, &QTimer::timeout, this, [this] { Timer1Timer(); });
    ConectarProtegido(pasos_, &QTimer::timeout, this, [this] { SiguientePaso(); });
}

// ---- show and load ---------------------------------------------------------

void TFormDatosDeCuentas::showEvent(QShowEvent* evento)
{
    QWidget::showEvent(evento);
    // Spontaneous show events come from the window system, such as restoring a minimized window;
    // only a show made by the program runs FormShow.
    if (!evento->spontaneous())
        Proteger([this] { FormShow(); });
}

void TFormDatosDeCuentas::FormShow()
{
    // Set on every show, before the first-time check.
    Sesion().ModoInicioDocumentos = 1;
    // Only the first show starts a load; later shows keep the tree as it is.
    if (!primeraVez_)
        return;
    primeraVez_ = false;
    // The load itself starts from Timer1's timeout one second later, in the event loop.
    Timer1->start();
}

void TFormDatosDeCuentas::Timer1Timer()
{
    Timer1->stop();
    // A load still running is left to finish; a second one is not started on top of it.
    if (cargando_)
        return;
    // When opening fails, the half-started load is cancelled so the panel is hidden and the
    // buttons are enabled again, then the error goes on to the caller.
    try {
        IniciarCarga();
    } catch (...) {
        CancelarCarga();
        throw;
    }
    // The first step is scheduled only after the query opened without error.
    pasos_->start();
}

void TFormDatosDeCuentas::SiguientePaso()
{
    // A load cancelled between ticks leaves any late timeout with nothing to do.
    if (!cargando_)
        return;
    try {
        // PasoCarga returns true while rows remain, and the timer is restarted only then, so the
        // chain stops by itself after the last step.
        if (PasoCarga())
            pasos_->start();
    } catch (...) {
        CancelarCarga();
        throw;
    }
}

// Synchronous reload: both timers are stopped so no pending tick starts a second load, then every
// step runs inside this call and the tree is built before it returns.
void TFormDatosDeCuentas::CargarDocumentosCuenta()
{
    Timer1->stop();
    pasos_->stop();
    try {
        IniciarCarga();
        while (PasoCarga()) {
        }
    } catch (...) {
        CancelarCarga();
        throw;
    }
}

void TFormDatosDeCuentas::IniciarCarga()
{
    // Any earlier load is cancelled first, closing its cursor and dropping the rows it read, so
    // two loads never mix in leidos_.
    CancelarCarga();
    HTMLTreeListBalance->clear();
    grupos_.clear();
    MostrarCarga(true);
    cargando_ = true;
    // The platform user and masked password labels are filled at the start of every load, before
    // the documents query is opened.
    CargarDatosPlataforma();
    TValoresSesion& s = Sesion();
    TkvIBQuery& q = *qDocumentosCuenta;
    // The list is limited to the session's account, administrator company and calling program.
    q.setSql(SentenciaDocumentosCuenta());
    q.setParam(F("ParCuenta"), s.CodigoCuenta);
    q.setParam(F("ParIdAdministrador"), s.IdEmpresaAdministrador);
    q.setParam(F("ParProgramaOrigen"), s.ProgramaOrigen);
    q.open();
}

bool TFormDatosDeCuentas::PasoCarga()
{
    if (!cargando_)
        return false;
    TkvIBQuery& q = *qDocumentosCuenta;
    // At least one row is read per step even when FilasPorPaso is zero or negative. With
    // FilasPorPaso 200 and 450 rows, the steps read 200, 200 and 50 rows, and the third one sees
    // eof and finishes the load.
    for (int n = 0; n < qMax(1, FilasPorPaso) && !q.eof(); ++n, q.next()) {
        TDocumentoCuenta d;
        d.idDocumento = q.fieldByName(F("IDDOCUMENTOS")).asInteger();
        d.idLinea = q.fieldByName(F("ID_LINEATIPODOCUMENTO")).asInteger();
        d.origen = q.fieldByName(F("ORIGEN_DOCUMENTO")).asString();
        d.titulo = q.fieldByName(F("TITULO_FICHERO")).asString();
        d.tipo = q.fieldByName(F("TIPO_FICHERO")).asString();
        // Kept as a variant, so a missing date stays null instead of becoming a date.
        d.fecha = q.fieldByName(F("FECHA_DOCUMENTO")).value();
        d.observaciones = q.fieldByName(F("OBSERVACIONES")).asString();
        d.nombreFichero = q.fieldByName(F("NOMBRE_FICHERO")).asString();
        leidos_ << d;
    }
    // True tells the caller to call again; false means the load is over and the tree is built.
    if (!q.eof())
        return true;
    TerminarCarga();
    return false;
}

void TFormDatosDeCuentas::TerminarCarga()
{
    // Rows are grouped only once all of them are read; cargando_ is cleared only after the tree is
    // built, so FilaActual returns a row again only when the tree is complete.
    qDocumentosCuenta->close();
    grupos_ = AgruparDocumentos(leidos_);
    leidos_.clear();
    ConstruirArbol();
    cargando_ = false;
    MostrarCarga(false);
}

void TFormDatosDeCuentas::CancelarCarga()
{
    // Can be called with no load running: it then stops the timers, closes any open query and
    // leaves the panels as they are.
    Timer1->stop();
    pasos_->stop();
    leidos_.clear();
    const bool estaba = cargando_;
    cargando_ = false;
    if (qDocumentosCuenta->isActive())
        qDocumentosCuenta->close();
    // The tree and the buttons come back only if a load had hidden them.
    if (estaba)
        MostrarCarga(false);
}

void TFormDatosDeCuentas::MostrarCarga(bool cargando)
{
    // Only the search, add and open actions are disabled. VerFicha and Cerrar stay enabled, but
    // during a load FilaActual returns no row, so VerFicha returns without doing anything.
    PanelBarra->setVisible(cargando);
    BarraDeProgreso->setAnimated(cargando);
    HTMLTreeListBalance->setVisible(!cargando);
    for (QPushButton* control : {BotonBusquedaTotal, BotonAnadirDocumento, BotonAbrirDocumento})
        control->setEnabled(!cargando);
    MenuAbrirDocumento->setEnabled(!cargando);
}

void TFormDatosDeCuentas::CargarDatosPlataforma()
{
    // The shared data module's query is closed and reopened with the session's account; an empty
    // result clears both labels.
    TkvIBQuery& q = *Datos().qDatosClientesPlataforma;
    q.close();
    q.setParam(F("PARCODIGOCLIENTE"), Sesion().CodigoCuenta);
    q.open();
    const bool hay = !q.isEmpty();
    LabelUsuarioPlataforma->setText(hay ? q.fieldByName(F("USUARIOPLATAFORMA")).asString()
                                        : QString());
    LabelContraseniaPlataforma->setText(
        MascaraContrasenia(hay ? q.fieldByName(F("CONTRASENIAPLATAFORMA")).asString() : QString()));
}

void TFormDatosDeCuentas::ConstruirArbol()
{
    QTreeWidget& arbol = *HTMLTreeListBalance;
    arbol.clear();
    const QIcon grupo = style()->standardIcon(QStyle::SP_DirIcon);
    const QIcon documento = style()->standardIcon(QStyle::SP_FileIcon);
    // The base brush of the tree's palette, used to paint the folder-line column in the background
    // color.
    const QBrush fondo = arbol.palette().base();
    for (const TGrupoCuenta& g : grupos_) {
        auto* filaGrupo = new QTreeWidgetItem(&arbol);
        filaGrupo->setText(0, g.texto);
        filaGrupo->setIcon(0, grupo);
        // A group row carries id 0, so the actions that need a document ignore it, while
        // AnadirDocumento uses its origin instead.
        filaGrupo->setData(0, RolDocumento, 0);
        filaGrupo->setData(0, RolTexto, g.texto);
        filaGrupo->setData(0, RolOrigen, g.origen);
        filaGrupo->setSizeHint(0, QSize(0, kAltoFila));
        QFont negrita = filaGrupo->font(0);
        negrita.setBold(true);
        filaGrupo->setFont(0, negrita);
        for (const TDocumentoCuenta& d : g.documentos) {
            const QString texto = TextoDocumento(d);
            // One part per column, in order; the whole text is also kept in RolTexto.
            const QStringList columnas = texto.split(QLatin1Char(';'));
            auto* fila = new QTreeWidgetItem(filaGrupo);
            for (int i = 0; i < int(columnas.size()); ++i)
                fila->setText(i, columnas[i]);
            // The folder-line column's text is present in the row but painted in the base color,
            // so it is not seen.
            fila->setForeground(kColumnaLinea, fondo);
            fila->setIcon(0, documento);
            fila->setData(0, RolDocumento, d.idDocumento);
            fila->setData(0, RolLinea, d.idLinea);
            fila->setData(0, RolTexto, texto);
            fila->setData(0, RolOrigen, g.origen);
            fila->setSizeHint(0, QSize(0, kAltoFila));
        }
    }
    // Each row added became the selected one: the last document row is, and
    // stays so inside its collapsed group. The tree is hidden now; scrolled to
    // when shown, the row would open its group again.
    if (const int grupos = arbol.topLevelItemCount(); grupos > 0) {
        QTreeWidgetItem* ultimo = arbol.topLevelItem(grupos - 1);
        if (ultimo->childCount() > 0)
            ultimo = ultimo->child(ultimo->childCount() - 1);
        const bool desplazar = arbol.hasAutoScroll();
        arbol.setAutoScroll(false);
        arbol.setCurrentItem(ultimo);
        arbol.setAutoScroll(desplazar);
    }
    // Every group starts closed.
    arbol.collapseAll();
}

// ---- the current row -------------------------------------------------------

QTreeWidgetItem* TFormDatosDeCuentas::FilaActual() const
{
    // During a load no row counts as current, so every action that goes through here finds
    // nothing.
    if (cargando_)
        return nullptr;
    return HTMLTreeListBalance->currentItem();
}

int TFormDatosDeCuentas::IdDocumentoSeleccionado() const
{
    const QTreeWidgetItem* fila = FilaActual();
    // Returns 0 for a group row or for no row, and every caller treats 0 as nothing to do.
    return fila ? fila->data(0, RolDocumento).toInt() : 0;
}

QString TFormDatosDeCuentas::OrigenSeleccionado() const
{
    const QTreeWidgetItem* fila = FilaActual();
    return fila ? fila->data(0, RolOrigen).toString() : QString();
}

// Looks only at document rows under the groups and takes the first match; returns false when no
// row has that id and leaves the current row as it was.
bool TFormDatosDeCuentas::SeleccionarDocumento(int idDocumento)
{
    QTreeWidget& arbol = *HTMLTreeListBalance;
    for (int g = 0; g < arbol.topLevelItemCount(); ++g) {
        QTreeWidgetItem* grupo = arbol.topLevelItem(g);
        for (int i = 0; i < grupo->childCount(); ++i)
            if (grupo->child(i)->data(0, RolDocumento).toInt() == idDocumento) {
                arbol.setCurrentItem(grupo->child(i));
                return true;
            }
    }
    return false;
}

bool TFormDatosDeCuentas::SeleccionarGrupo(int indice)
{
    // topLevelItem returns null for an index out of range, and the call then returns false.
    QTreeWidgetItem* grupo = HTMLTreeListBalance->topLevelItem(indice);
    if (!grupo)
        return false;
    HTMLTreeListBalance->setCurrentItem(grupo);
    return true;
}

// ---- actions ---------------------------------------------------------------

// The row's own document, by its id: never another one of the same name, of
// another folder line, company or calling program.
void TFormDatosDeCuentas::AbrirDocumento()
{
    TDatos& datos = Datos();
    // While the data module is waiting on a viewer, no other document is opened; the message names
    // the last path opened from this window.
    if (datos.EsperandoVisor) {
        MensajeAviso(kEsperaVisor + RutaUltimoDocumento);
        return;
    }
    const int id = IdDocumentoSeleccionado();
    if (id <= 0)
        return;
    // The record is read again by id with the session values, so a document deleted since the load
    // raises the not-found error and no old path is opened.
    const std::optional<TDocumentoAbrir> documento =
        LeerDocumentoAbrir(DatosSesion().BaseDatos, Sesion(), id);
    if (!documento)
        throw ELegajario(TextoDocumentoInexistente());
    // Stored before the file check, so even when the file is missing this is the path the wait
    // message shows later.
    RutaUltimoDocumento = documento->rutaServidor;
    const QString fichero = files::toNative(documento->rutaServidor);
    // An empty path or a path that is not a regular file raises an error that names the stored
    // path.
    if (documento->rutaServidor.isEmpty() || !QFileInfo(fichero).isFile())
        throw ELegajario(TDatos::TextoFicheroNoEncontrado(documento->rutaServidor));
    PrepararFicheroParaVer(fichero, documento->claveLectura, documento->claveEscritura);
    // The window may be closed while the viewer is waited for: from here on
    // only the data module is used.
    datos.AbrirFichero(id, documento->rutaServidor, QString(), true);
    // Logged only after AbrirFichero returns, so a throw from it leaves no FicheroVisto entry.
    datos.RegistrarHistorico(id, 0, TOperacionHistorico::FicheroVisto);
}

// The row's own document's record, in the history window.
void TFormDatosDeCuentas::VerFicha()
{
    const int id = IdDocumentoSeleccionado();
    if (id <= 0)
        return;
    // Only checks that the record still exists; the history window is then opened with the id
    // alone.
    if (!LeerDocumentoAbrir(DatosSesion().BaseDatos, Sesion(), id))
        throw ELegajario(TextoDocumentoInexistente());
    const auto& abrir = Abridores().AbrirMantenimientoHistorico;
    if (!abrir || !abrir(id))
        throw ELegajario(QStringLiteral("No se puede abrir la ficha del documento: no hay "
                                        "ventana principal."));
}

void TFormDatosDeCuentas::BusquedaTotal()
{
    const int id = IdDocumentoSeleccionado();
    if (id <= 0)
        return;
    // Fails when the record is no longer there; otherwise the browser opens in mode 2 with no
    // folder line.
    if (!CargarReferenciaDocumento(DatosSesion().BaseDatos, Sesion(), id))
        throw ELegajario(TextoDocumentoInexistente());
    AbrirNavegador(2, 0, false);
}

// A document row files beside its document; a group row into the default
// folder of its origin, or where the user picks when there is none.
void TFormDatosDeCuentas::AnadirDocumento()
{
    // No row while a load runs or when nothing is selected; then nothing is filed.
    const QTreeWidgetItem* fila = FilaActual();
    if (!fila)
        return;
    const int id = fila->data(0, RolDocumento).toInt();
    int linea = 0;
    if (id > 0) {
        if (!CargarReferenciaDocumento(DatosSesion().BaseDatos, Sesion(), id))
            throw ELegajario(TextoDocumentoInexistente());
        // A document row uses its own document's folder line.
        linea = fila->data(0, RolLinea).toInt();
    } else {
        // A group row asks the folder chooser for its origin's default folder.
        linea = LineaPorDefectoDeOrigen(fila->data(0, RolOrigen).toString());
        if (linea <= 0)
            return; // the chooser was left without a folder
    }
    AbrirNavegador(1, linea, true);
}

// The folder chooser looks for the default folder of the session's origin
// code: it is given the group's for the look-up only, so that the filing
// itself keeps the session's.
int TFormDatosDeCuentas::LineaPorDefectoDeOrigen(const QString& origen)
{
    TValoresSesion& s = Sesion();
    const QString antes = s.CodigoOrigenDocumento;
    s.CodigoOrigenDocumento = origen;
    // The scope guard puts the session's origin back even when ElegirCarpeta throws.
    auto restaurar = qScopeGuard([&] { s.CodigoOrigenDocumento = antes; });
    return TFormSeleccionCarpetas::ElegirCarpeta(this);
}

void TFormDatosDeCuentas::Cerrar()
{
    // Any running load is ended first, then the data module's account query is closed and the
    // window is left through IrAtras.
    CancelarCarga();
    Datos().qDatosDeCuenta->close();
    IrAtras(this);
}
