#include "MantenimientoDocumentos.h"

#include "AsociarDocumentos.h"
#include "GrabacionDocumento.h"
#include "SeleccionCarpetas.h"
#include "data/ClavesCarpeta.h"
#include "data/ModuloDatos.h"
#include "data/ReglasArchivo.h"
#include "messages/Abridores.h"
#include "messages/Excepciones.h"
#include "messages/Guardia.h"
#include "messages/Mensajes.h"
#include "messages/Varios.h"
#include "startup/ModuloSesion.h"
#include "startup/ValoresSesion.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QScopeGuard>
#include <QSplitter>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <db/StatementHelpers.h>
#include <db/ZeroDate.h>
#include <files/PathRules.h>
#include <kvDBGrid.h>
#include <kvIBQuery.h>
#include <kvIconos.h>
#include <kvPreguntas.h>

namespace {

QString F(const char* nombre)
{
    return QLatin1String(nombre);
}

const QString kSinNivel =
    QStringLiteral("\t\n\t\nEn éste nivel no se pueden crear fichas de documentos.\t\n\t\n"
                   "Debe indicar Carpetas contenedoras y Subcarpetas en los Tipos de Documentos.");

QString CampoLista(const char* nombre)
{
    TkvIBQuery& q = *Datos().qDocumentos;
    if (!q.isActive() || q.isEmpty())
        return {};
    const db::Field* campo = q.findField(F(nombre));
    return campo ? campo->asString() : QString();
}

int EnteroLista(const char* nombre)
{
    return CampoLista(nombre).toInt();
}

// "TYPE / CONTAINER / SUBFOLDER" of the names given, the empty ones left out.
QString Direccion(const QStringList& nombres)
{
    QStringList partes;
    for (const QString& n : nombres)
        if (!n.isEmpty())
            partes << n;
    return partes.join(QStringLiteral(" / "));
}

// The folder a new document of the context is filed into.
QString DireccionDeContexto(const TCarpetaActual& c)
{
    return Direccion({c.NombreTipoActual, c.CarpetaContenedoraActual, c.SubcarpetaActual});
}

// The folder the list's current document is filed in.
QString DireccionDelDocumentoListado()
{
    return Direccion({CampoLista("NOMBRETIPODOCUMENTO"), CampoLista("CARPETACONTENEDORA"),
                      CampoLista("SUBCARPETA")});
}

void AbrirDocumentoActual(int idDocumento)
{
    TkvIBDataSet& t = *Datos().tDocumentos;
    t.close();
    t.setParam(F("ParIdDocumento"), idDocumento);
    t.setParam(F("ParIdEmpresaAdministrador"), Sesion().IdEmpresaAdministrador);
    t.setParam(F("ParOrigen"), Sesion().ProgramaOrigen);
    t.open();
}

} // namespace

TFormMantenimientoDocumentos::TFormMantenimientoDocumentos(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("FormMantenimientoDocumentos"));
    setWindowTitle(QStringLiteral("  Mantenimiento de Documentos"));
    // Opaque over the container's information text.
    setAutoFillBackground(true);
    CrearControles();
    ConectarControles();
    Datos().PulsarGrabarDocumento = [this] { wwDBNavigator1PostClick(); };
}

TFormMantenimientoDocumentos::~TFormMantenimientoDocumentos()
{
    // The controls go after this window's own members: a criterion that loses
    // the focus as it goes must reach none of its slots.
    for (QObject* hijo : findChildren<QObject*>())
        hijo->disconnect(this);
    if (ExisteDatos())
        Datos().PulsarGrabarDocumento = nullptr;
}

void TFormMantenimientoDocumentos::showEvent(QShowEvent* evento)
{
    QWidget::showEvent(evento);
    if (division_) {
        division_->setSizes({260, 900});
        division_ = nullptr;
    }
    // The container shows it on every opening.
    if (!evento->spontaneous())
        Proteger([this] { FormShow(); });
}

void TFormMantenimientoDocumentos::closeEvent(QCloseEvent* evento)
{
    qAsociados->close();
    Datos().qDocumentos->close();
    Datos().tDocumentos->close();
    Datos().qHistorico->close();
    QWidget::closeEvent(evento);
}

// ---- show and preparation --------------------------------------------------

void TFormMantenimientoDocumentos::FormShow()
{
    PrimerClic = true;
    const bool busquedaInicial = Sesion().ModoInicio == 3;
    InicializarFormulario();
    if (InsertarAlAbrir)
        Timer1->start();
    // Start mode 3 searches once the window is painted.
    if (busquedaInicial)
        QTimer::singleShot(0, this, [this] { Proteger([this] { BusquedaInicial(); }); });
}

void TFormMantenimientoDocumentos::InicializarFormulario()
{
    TValoresSesion& s = Sesion();
    TDatos& datos = Datos();
    const bool alta = s.ModoInicioDeAlta();
    CargarArbolTiposDocumentos();
    int lineaElegida = 0;
    SinCarpetaElegida = false;
    if (alta) {
        // The default folder of the origin code, else the user's choice; no
        // choice files nothing.
        lineaElegida = TFormSeleccionCarpetas::ElegirCarpeta(this);
        SinCarpetaElegida = lineaElegida == 0;
        ModoApertura = lineaElegida > 0 ? 1 : 0;
        IdLineaApertura = lineaElegida;
    }
    Refrescando = true;
    CargarUsuarios();
    CargarEmpresas();
    LimpiarResaltado();
    if (s.ModoInicio == 3) {
        ::EscribirSentenciaBusqueda(*datos.qDocumentos,
                                    ::ConstruirSQLBusqueda(CriteriosBusqueda(), s, false));
        datos.qDocumentos->setParam(F("ParIdLinea"), 0);
        datos.qDocumentos->setParam(F("ParIdEmpresaAdministrador"), s.IdEmpresaAdministrador);
        datos.qDocumentos->setParam(F("ParOrigen"), s.ProgramaOrigen);
        datos.qDocumentos->open();
        AbrirDocumentoActual(0);
    }
    TCarpetaActual& c = datos.CarpetaActual;
    VaciarContexto(c);
    Refrescando = false;
    PosicionarEnCarpeta();
    // Start mode 3 lists no folder (folder line 0) until its search runs.
    if (ModoApertura != 1 && s.ModoInicio != 3) {
        RefrescarCarpetaSeleccionada();
        MostrarCarpetaSeleccionada();
    }
    // Also when no list opened (no folder structure): the navigator then
    // has no record to post, edit or delete.
    ActualizarBotones();
    if (alta && lineaElegida > 0 && c.IdLineaActual > 0) {
        // The sheet reads the start mode while it files (start mode 2 links
        // the companion of the same name); the browser is done with it after.
        auto usado = qScopeGuard([&s] { s.ModoInicio = 0; });
        PulsarInsertar();
    }
}

void TFormMantenimientoDocumentos::CargarArbolTiposDocumentos()
{
    esperaTeclado_->stop();
    nodoTecleado_ = -1;
    HTMLTreeListBalance->setVisible(false);
    HTMLTreeListBalance->clear();
    items_.clear();
    arbol_ = ConstruirArbolCarpetas(DatosSesion().BaseDatos);
    ArbolCargado = !arbol_.isEmpty();
    // One of each for every node, read when the tree is first drawn.
    const QIcon iconos[] = {IconoEstandar(QStyle::SP_DriveHDIcon, this),
                            IconoEstandar(QStyle::SP_DirIcon, this),
                            IconoEstandar(QStyle::SP_DirOpenIcon, this)};
    for (qsizetype i = 0; i < arbol_.size(); ++i) {
        const TNodoCarpeta& n = arbol_[i];
        auto* item = n.padre < 0 ? new QTreeWidgetItem(HTMLTreeListBalance)
                                 : new QTreeWidgetItem(items_.at(n.padre));
        const qsizetype punto = n.texto.indexOf(QLatin1Char(';'));
        item->setText(0, punto < 0 ? n.texto : n.texto.left(punto));
        item->setText(1, punto < 0 ? QString() : n.texto.mid(punto + 1));
        item->setData(0, Qt::UserRole, int(i));
        item->setData(0, Qt::UserRole + 1, n.idLinea);
        item->setData(0, Qt::UserRole + 2, n.texto);
        item->setIcon(0, iconos[n.nivel == 1 ? 0 : n.nivel == 2 ? 1 : 2]);
        items_ << item;
    }
    HTMLTreeListBalance->expandAll();
    // The last node is the current one, the first one at the top.
    if (!items_.isEmpty())
        SeleccionarNodo(int(items_.size()) - 1, false);
    HTMLTreeListBalance->setVisible(true);
    HTMLTreeListBalance->scrollToTop();
    LlenarTiposBusqueda();
}

int TFormMantenimientoDocumentos::NodoSeleccionado() const
{
    const QTreeWidgetItem* item = HTMLTreeListBalance->currentItem();
    return item ? item->data(0, Qt::UserRole).toInt() : -1;
}

void TFormMantenimientoDocumentos::SeleccionarNodo(int indice, bool aLaVista)
{
    const QSignalBlocker bloqueo(HTMLTreeListBalance);
    // Without auto-scroll the view neither scrolls to the node now nor when
    // it is next shown.
    HTMLTreeListBalance->setAutoScroll(aLaVista);
    HTMLTreeListBalance->setCurrentItem(indice >= 0 && indice < items_.size() ? items_[indice]
                                                                              : nullptr);
    HTMLTreeListBalance->setAutoScroll(true);
}

void TFormMantenimientoDocumentos::NodoMovidoConTeclado()
{
    // Holding an arrow down passes many nodes: only the last one is listed.
    nodoTecleado_ = NodoSeleccionado();
    esperaTeclado_->start();
}

void TFormMantenimientoDocumentos::NodoElegidoConTeclado()
{
    esperaTeclado_->stop();
    if (const int nodo = NodoSeleccionado(); nodo >= 0)
        HTMLTreeListBalanceClick(nodo);
}

QString TFormMantenimientoDocumentos::TextoLabelDireccion() const
{
    return LabelDireccion->text();
}

// The picked path and the path label of the node the list shows.
void TFormMantenimientoDocumentos::MostrarCarpetaSeleccionada()
{
    TCarpetaActual& c = Datos().CarpetaActual;
    c.TipoSeleccionado.clear();
    c.CarpetaSeleccionada.clear();
    c.SubcarpetaSeleccionada.clear();
    for (int i = NodoSeleccionado(); i >= 0 && i < arbol_.size(); i = arbol_[i].padre) {
        const TNodoCarpeta& n = arbol_[i];
        (n.nivel == 1   ? c.TipoSeleccionado
         : n.nivel == 2 ? c.CarpetaSeleccionada
                        : c.SubcarpetaSeleccionada) = n.nombre;
    }
    FijarDireccion(TextoDireccionCarpeta(c));
}

void TFormMantenimientoDocumentos::FijarDireccion(const QString& texto)
{
    LabelDireccion->setText(texto);
    LabelDireccion->setToolTip(texto);
}

void TFormMantenimientoDocumentos::RefrescarCarpetaSeleccionada()
{
    if (!ArbolCargado)
        return;
    Refrescando = true;
    try {
        RefrescarCarpeta(Datos(), arbol_, NodoSeleccionado(),
                         PageControlPrincipal->currentIndex() == 1);
    } catch (const std::exception& e) {
        // The list shows what could be opened.
        qWarning("%s", e.what());
    }
    Refrescando = false;
    SeguirArbolEnBusqueda();
    kvDBEditIdDocumentoChange();
}

void TFormMantenimientoDocumentos::PosicionarEnCarpeta()
{
    if (ModoApertura == 2)
        BusquedaPorCuenta();
    if (ModoApertura != 1)
        return;
    TDatos& datos = Datos();
    TCarpetaActual& c = datos.CarpetaActual;
    db::Database& base = DatosSesion().BaseDatos;
    int nodo = -1;
    if (IdLineaApertura != 0) {
        nodo = NodoDeLinea(base, arbol_, IdLineaApertura);
    } else {
        QString carpeta = c.CarpetaAPosicionar;
        if (carpeta.startsWith(QStringLiteral("   ")))
            carpeta = carpeta.mid(3);
        const std::optional<QVariantList> fila = db::row(
            base,
            QStringLiteral("SELECT L.CARPETACONTENEDORA, T.NOMBRE FROM LINEASTIPODOCUMENTOS L "
                           "INNER JOIN TIPOSDOCUMENTOS T ON (L.ID_TIPOSDOCUMENTOS = "
                           "T.IDTIPOSDOCUMENTOS) WHERE ((L.CARPETACONTENEDORA = :ParCarpeta) OR "
                           "(L.SUBCARPETA = :ParCarpeta)) ORDER BY T.CODIGO"),
            {{QStringLiteral("ParCarpeta"), carpeta}});
        QString buscado = carpeta;
        if (fila)
            buscado =
                QStringLiteral("  ") + (fila->at(0).toString().isEmpty() ? fila->at(1).toString()
                                                                         : fila->at(0).toString());
        for (qsizetype i = 0; i < arbol_.size() && !buscado.isEmpty(); ++i)
            if (arbol_[i].texto.contains(buscado)) {
                nodo = int(i);
                break;
            }
    }
    if (nodo < 0)
        return;
    SeleccionarNodo(nodo);
    // The selected node's own line is where an insert files: never line 0,
    // never a container that shows subfolders.
    const TNodoCarpeta& n = arbol_[nodo];
    const bool linea = n.idLinea > 0 && !(n.nivel == 2 && n.conHijos);
    c.IdLineaActual = linea ? n.idLinea : 0;
    // An unattended filing shows no list: the folder's context is all its
    // insert needs, and reading the folder's rows would cost more than the
    // filing itself.
    const bool sinLista = Sesion().AltaDesatendida();
    Refrescando = true;
    if (!sinLista) {
        // The folder as the start-up context sees it: a filing from a source
        // document lists that document's files. The values are bound now, so
        // the list keeps them until a statement is written again.
        datos.qDocumentos->close();
        ConstruirSQLBusqueda(false);
        RefrescarCarpeta(datos, arbol_, linea ? nodo : -1);
    } else if (!linea || !CargarContextoLinea(datos, c.IdLineaActual))
        VaciarContexto(c);
    Refrescando = false;
    c.TipoSeleccionado = c.NombreTipoActual;
    c.CarpetaSeleccionada = c.CarpetaContenedoraActual;
    c.SubcarpetaSeleccionada = c.SubcarpetaActual;
    FijarDireccion(TextoDireccionCarpeta(c));
    if (!sinLista)
        kvDBEditIdDocumentoChange();
}

void TFormMantenimientoDocumentos::HTMLTreeListBalanceClick(int indice)
{
    esperaTeclado_->stop();
    SeleccionarNodo(indice);
    if (PrimerClic) {
        // The first click after a show writes the statement again, so the
        // users combo restricts the folder too; the start-up context ends here.
        TValoresSesion& s = Sesion();
        s.IdDocumentoOrigen = 0;
        s.ModoInicioDocumentos = 0;
        s.ModoInicio = 0;
        ConstruirSQLBusqueda();
    }
    PrimerClic = false;
    Refrescando = true;
    QString direccion;
    try {
        direccion = ClicEnNodo(Datos(), Sesion(), arbol_, indice);
    } catch (const std::exception& e) {
        qWarning("%s", e.what());
    }
    Refrescando = false;
    FijarDireccion(direccion);
    SeguirArbolEnBusqueda();
    kvDBEditIdDocumentoChange();
}

// ---- the navigator ---------------------------------------------------------

bool TFormMantenimientoDocumentos::wwDBNavigator1InsertClick()
{
    TValoresSesion& s = Sesion();
    TCarpetaActual& c = Datos().CarpetaActual;
    s.AsociandoDocumento = false;
    // The sheet names the folder the document goes to, whatever the path
    // label was last given by the search page's combos.
    c.TextoDireccion = DireccionDeContexto(c);
    if (c.IdLineaActual > 0)
        return true;
    c.TextoDireccion.clear();
    MensajeAviso(kSinNivel);
    return false;
}

void TFormMantenimientoDocumentos::PulsarInsertar()
{
    if (!wwDBNavigator1InsertClick())
        return;
    TkvIBDataSet& t = *Datos().tDocumentos;
    if (!t.isActive())
        AbrirDocumentoActual(-1);
    Sesion().IdDocumentoInsertado = 0;
    const int lecturas = Datos().qDocumentos->Aperturas();
    t.insert();
    if (!Sesion().ModoAutomatico)
        ListaTrasLaFicha(lecturas, Sesion().IdDocumentoInsertado);
}

bool TFormMantenimientoDocumentos::wwDBNavigator1EditClick()
{
    TCarpetaActual& c = Datos().CarpetaActual;
    // The sheet names the folder the document is filed in.
    c.TextoDireccion = DireccionDelDocumentoListado();
    const int linea = c.IdLineaActual != 0 ? c.IdLineaActual : EnteroLista("ID_LINEATIPODOCUMENTO");
    const int id = EnteroLista("IDDOCUMENTOS");
    if (linea == 0 || id <= 0)
        return false;
    const TDocumentoAbrir documento = DocumentoListado(id);
    return PedirAccesoModificar(documento.claveLectura, documento.claveEscritura,
                                documento.idLinea);
}

void TFormMantenimientoDocumentos::PulsarModificar()
{
    if (!wwDBNavigator1EditClick())
        return;
    const int id = EnteroLista("IDDOCUMENTOS");
    ReleerDocumento(id);
    const int lecturas = Datos().qDocumentos->Aperturas();
    Datos().tDocumentos->edit();
    ListaTrasLaFicha(lecturas, id);
}

// The sheet starts from the row as stored now, not as it was read when the
// list reached it; a row gone stops here, before an edit of nothing could
// start a filing.
void TFormMantenimientoDocumentos::ReleerDocumento(int idDocumento)
{
    TkvIBDataSet& t = *Datos().tDocumentos;
    if (t.isEditing())
        return;
    AbrirDocumentoActual(idDocumento);
    if (t.isEmpty())
        DocumentoDesaparecido();
}

TDocumentoAbrir TFormMantenimientoDocumentos::DocumentoListado(int idDocumento)
{
    std::optional<TDocumentoAbrir> documento =
        LeerDocumentoAbrir(DatosSesion().BaseDatos, Sesion(), idDocumento);
    if (!documento)
        DocumentoDesaparecido();
    return *documento;
}

void TFormMantenimientoDocumentos::DocumentoDesaparecido()
{
    ReabrirLista(EnteroLista("IDDOCUMENTOS"));
    throw ELegajario(TextoDocumentoInexistente());
}

bool TFormMantenimientoDocumentos::wwDBNavigator1DeleteClick()
{
    const TCarpetaActual& c = Datos().CarpetaActual;
    const int linea =
        c.IdLineaActual != 0 ? c.IdLineaActual : EnteroLista("IDLINEASTIPODOCUMENTOS");
    const int id = EnteroLista("IDDOCUMENTOS");
    if (linea == 0 || id <= 0)
        return false;
    const TDocumentoAbrir documento = DocumentoListado(id);
    if (!PedirAccesoEliminar(documento.claveLectura, documento.claveEscritura, documento.idLinea))
        return false;
    MensajeAviso(QStringLiteral("\t\n\t\nEsta opción, solamente elimina la ficha y el enlace al "
                                "fichero, en ningún momento se eliminará el fichero externo "
                                "enlazado."));
    return true;
}

void TFormMantenimientoDocumentos::PulsarEliminar()
{
    if (!wwDBNavigator1DeleteClick())
        return;
    if (!MensajeAvisoError(QStringLiteral("¿ Desea eliminar el registro ?"), QString(), 1))
        return;
    ReleerDocumento(EnteroLista("IDDOCUMENTOS"));
    Datos().tDocumentos->remove();
    kvDBEditIdDocumentoChange();
}

void TFormMantenimientoDocumentos::wwDBNavigator1PostClick()
{
    GrabarDocumento(Datos());
}

void TFormMantenimientoDocumentos::PulsarCancelar()
{
    TkvIBDataSet& t = *Datos().tDocumentos;
    if (t.isEditing())
        t.cancel();
}

// The search page's list was built by its own statement and values, which
// the folder refresh would replace by the folder statement.
void TFormMantenimientoDocumentos::PulsarRefrescar()
{
    if (PageControlPrincipal->currentIndex() == 1)
        ReabrirLista(EnteroLista("IDDOCUMENTOS"));
    else
        RefrescarCarpetaSeleccionada();
}

// After the entry sheet: it reads the list as it closes, on its own document;
// a sheet that did not leaves the read to the browser. Either way the list is
// read once and stands on `idDocumento` when it holds it.
void TFormMantenimientoDocumentos::ListaTrasLaFicha(int lecturas, int idDocumento)
{
    if (Datos().qDocumentos->Aperturas() == lecturas) {
        ReabrirLista(idDocumento);
        return;
    }
    IrAlDocumento(idDocumento);
    kvDBEditIdDocumentoChange();
}

// The list's rows as they are, the cursor walked to the document; who calls
// follows it.
void TFormMantenimientoDocumentos::IrAlDocumento(int idDocumento)
{
    TkvIBQuery& q = *Datos().qDocumentos;
    if (!q.isActive() || idDocumento <= 0 || EnteroLista("IDDOCUMENTOS") == idDocumento)
        return;
    Refrescando = true;
    auto fin = qScopeGuard([this] { Refrescando = false; });
    q.Localizar(F("IDDOCUMENTOS"), idDocumento);
}

// The list again on its statement and values, on the given document when it
// is there. One busy cursor covers the read and the walk to the document: over
// a long list the walk is most of the wait.
void TFormMantenimientoDocumentos::ReabrirLista(int idDocumento)
{
    TkvIBQuery& q = *Datos().qDocumentos;
    if (!q.isActive())
        return;
    const TkvCursorEspera espera;
    {
        // The first row the open stands on is no document to follow.
        Refrescando = true;
        auto fin = qScopeGuard([this] { Refrescando = false; });
        q.close();
        q.open();
    }
    // Found, the move is followed as any other.
    if (idDocumento <= 0 || !q.locate(F("IDDOCUMENTOS"), idDocumento))
        kvDBEditIdDocumentoChange();
}

void TFormMantenimientoDocumentos::Timer1Timer()
{
    Timer1->stop();
    const bool insertar = InsertarAlAbrir;
    InsertarAlAbrir = false;
    if (insertar)
        PulsarInsertar();
}

void TFormMantenimientoDocumentos::PageControlPrincipalChange(int pagina)
{
    ActualizarBotones();
    if (pagina == 0) {
        // The folder page lists its folder by what it shows: the text
        // criteria go, the users combo restricts, the search page's combos
        // do not; the path label names the tree's folder again.
        LimpiarCriterios();
        ComprobarCriterios(false);
        EscribirSentenciaBusqueda(*Datos().qDocumentos,
                                  SentenciaCarpetaUsuario(ComboBoxUsuario->currentText()));
        RefrescarCarpetaSeleccionada();
        MostrarCarpetaSeleccionada();
    }
}

// The navigator follows tDocumentos as a data navigator does; inserting and
// the external association belong to the folder page.
void TFormMantenimientoDocumentos::ActualizarBotones()
{
    const bool carpetas = PageControlPrincipal->currentIndex() == 0;
    const TkvIBDataSet& t = *Datos().tDocumentos;
    const bool editando = t.isActive() && t.isEditing();
    const bool registro = t.isActive() && !t.isEmpty() && !editando;
    BotonInsertar->setEnabled(carpetas && !editando);
    BotonEliminar->setEnabled(registro);
    BotonModificar->setEnabled(registro);
    BotonGrabar->setEnabled(editando);
    BotonCancelar->setEnabled(editando);
    BotonRefrescar->setEnabled(!editando);
    LabelEnlazarFicheroExterno->setEnabled(carpetas);
}

// ---- following the list ----------------------------------------------------

void TFormMantenimientoDocumentos::kvDBEditIdDocumentoChange()
{
    if (Refrescando)
        return;
    TDatos& datos = Datos();
    const int id = EnteroLista("IDDOCUMENTOS");
    if (!datos.tDocumentos->isEditing())
        AbrirDocumentoActual(id);
    qAsociados->close();
    qAsociados->setParam(F("IdAsociado"), id);
    qAsociados->open();
    datos.qHistorico->close();
    datos.qHistorico->setParam(F("ParIdDocumento"), id);
    datos.qHistorico->open();
    MostrarPropiedades();
}

// A value of the document the property views follow: the list's current
// row, or the current associated document.
QString TFormMantenimientoDocumentos::CampoVista(const QString& campo, bool deLaLista) const
{
    const db::DataSet& ds = deLaLista || fuenteVistas_ == 1
                                ? static_cast<const db::DataSet&>(*Datos().qDocumentos)
                                : *qAsociados;
    if (!ds.isActive() || ds.isEmpty())
        return {};
    const db::Field* f = ds.findField(campo);
    // A zero date stands for none.
    return f && !db::isZeroDate(f->value()) ? f->asString() : QString();
}

void TFormMantenimientoDocumentos::EnlazarFuenteDatos(int fuente)
{
    fuenteVistas_ = fuente == 2 ? 2 : 1;
    MostrarPropiedades();
}

QString TFormMantenimientoDocumentos::TextoVista(const QString& campo) const
{
    for (const auto& [nombre, vista] : vistas_)
        if (nombre == campo)
            return vista->text();
    return {};
}

void TFormMantenimientoDocumentos::MostrarPropiedades()
{
    for (const auto& [campo, vista] : vistas_) {
        QString texto;
        if (campo == QLatin1String("ORIGEN_DOCUMENTO"))
            texto = NombreOrigenDocumento(CampoVista(campo));
        else if (campo == QLatin1String("EMPRESA"))
            texto = NombreEmpresaDocumento();
        else
            texto = CampoVista(campo);
        vista->setText(texto);
        vista->setCursorPosition(0);
        // What an elided value does not show.
        vista->setToolTip(texto);
    }
    MostrarIconoTipoFichero();
}

// The caller's company of the current document (commercial program only).
QString TFormMantenimientoDocumentos::NombreEmpresaDocumento() const
{
    const QString empresa = CampoVista(QStringLiteral("ID_EMPRESA"));
    if (empresa.isEmpty())
        return QStringLiteral("SIN EMPRESA");
    db::Database& llamante = DatosSesion().BaseDatos_OR3;
    if (!Sesion().EsProgramaComercial() || !llamante.isOpen())
        return {};
    try {
        return db::value(llamante,
                         QStringLiteral("SELECT NOMBRE FROM EMPRESAS WHERE IDEMPRESAS = :ParId"),
                         {{QStringLiteral("ParId"), empresa.toInt()}})
            .toString();
    } catch (const std::exception& e) {
        qWarning("%s", e.what());
        return {};
    }
}

// ---- re-sorting ------------------------------------------------------------

void TFormMantenimientoDocumentos::kvDBGridListaTitleButtonClick(const QString& campo)
{
    if (campo == QLatin1String("IconoTipo") || campo == QLatin1String("IconoAsociados")) {
        MensajeAviso(QStringLiteral("\t\n\t\nCampo asociado a una Imagen.\t\n\t\nNo puede "
                                    "ordenarse por este tipo de Campo."));
        return;
    }
    // A value worked out per row is no column the engine can sort by.
    const db::Field* f = Datos().qDocumentos->findField(campo);
    if (f && f->isCalculated()) {
        MensajeAviso(QStringLiteral("\t\n\t\nNo puede ordenarse por este tipo de Campo."));
        return;
    }
    kvDBGridLista->setCampoResaltado(campo);
    CampoOrdenacion = campo;
}

void TFormMantenimientoDocumentos::OrdenarLista(bool ascendente)
{
    if (CampoOrdenacion.isEmpty()) {
        MensajeAviso(QStringLiteral("\t\n\t\nDebe seleccionar antes el campo por el que ordenar."));
        return;
    }
    // Until the window answers again: the list is reopened, read up to the
    // document and followed.
    const TkvCursorEspera espera;
    TkvIBQuery& q = *Datos().qDocumentos;
    const int id = EnteroLista("IDDOCUMENTOS");
    // Every value bound now is bound again: the sorted list holds the same rows.
    QVariantMap valores;
    for (const QString& nombre : q.paramNames())
        if (q.hasParamValue(nombre))
            valores.insert(nombre, q.param(nombre));
    const bool documento =
        TDatos::SeleccionDocumentos()
            .join(QLatin1Char(' '))
            .contains(QStringLiteral("DOCUMENTOS.") + CampoOrdenacion + QLatin1Char(','));
    const QString orden =
        QStringLiteral("ORDER BY ") + (documento ? QStringLiteral("DOCUMENTOS.") : QString()) +
        CampoOrdenacion + (ascendente ? QStringLiteral(" ASC") : QStringLiteral(" DESC"));
    QStringList lineas = q.selectSql();
    qsizetype i = 0;
    while (i < lineas.size() && !lineas[i].trimmed().startsWith(QStringLiteral("ORDER BY")))
        ++i;
    if (i < lineas.size())
        lineas[i] = orden;
    else
        lineas << orden;
    const QStringList anteriores = q.selectSql();
    auto abrir = [&q, &valores](const QStringList& sentencia) {
        q.close();
        q.setSql(sentencia);
        for (auto it = valores.cbegin(); it != valores.cend(); ++it)
            q.setParam(it.key(), it.value());
        q.open();
    };
    {
        Refrescando = true;
        auto fin = qScopeGuard([this] { Refrescando = false; });
        try {
            abrir(lineas);
        } catch (const std::exception&) {
            // The list keeps the statement it could open: the next refresh
            // must not meet the one that failed.
            abrir(anteriores);
            throw;
        }
        if (id > 0)
            q.locate(F("IDDOCUMENTOS"), id);
    }
    kvDBEditIdDocumentoChange();
    kvDBGridLista->setFocus();
}

// ---- viewing and associating -----------------------------------------------

void TFormMantenimientoDocumentos::BitBtnVerDocumentoClick()
{
    TDatos& datos = Datos();
    if (datos.EsperandoVisor) {
        MensajeAviso(
            QStringLiteral("\t\n\t\nAntes de visualizar otro documento debe cerrar el Documento: "
                           "\t\n") +
            RutaFicheroVisor);
        return;
    }
    const int id = EnteroLista("IDDOCUMENTOS");
    if (id <= 0)
        return;
    const TDocumentoAbrir documento = DocumentoListado(id);
    RutaFicheroVisor = documento.rutaServidor;
    const QString fichero = files::toNative(RutaFicheroVisor);
    // A record whose file is gone says so: a double click that does nothing
    // looks like a program that froze.
    if (!QFileInfo(fichero).isFile())
        throw ELegajario(TDatos::TextoFicheroNoEncontrado(RutaFicheroVisor));
    PrepararFicheroParaVer(fichero, documento.claveLectura, documento.claveEscritura,
                           documento.idLinea);
    datos.AbrirFichero(id, RutaFicheroVisor, QString(), true);
    datos.RegistrarHistorico(id, 0, TOperacionHistorico::FicheroVisto);
    // A view can raise the version, and another clerk may have changed the
    // document meanwhile: its row, its record and the panel show it as
    // stored, where the list stands; so does the history tab.
    RefrescarDocumentoListado(id);
    kvDBEditIdDocumentoChange();
}

void TFormMantenimientoDocumentos::RefrescarDocumentoListado(int idDocumento)
{
    if (idDocumento <= 0 || EnteroLista("IDDOCUMENTOS") != idDocumento)
        return;
    QStringList fila = TDatos::SeleccionDocumentos();
    fila << QStringLiteral("WHERE (DOCUMENTOS.IDDOCUMENTOS = :ParIdDocumentoFila)");
    Datos().qDocumentos->RefrescarFila(fila.join(QLatin1Char('\n')),
                                       {{QStringLiteral("ParIdDocumentoFila"), idDocumento}});
}

void TFormMantenimientoDocumentos::kvDBGridAsociadosDblClick()
{
    if (!qAsociados->isActive() || qAsociados->isEmpty())
        return;
    // The history and the version belong to the associated document viewed.
    const int id = qAsociados->fieldByName(F("IDDOCUMENTOS")).asInteger();
    const TDocumentoAbrir documento = DocumentoListado(id);
    const QString fichero = files::toNative(documento.rutaServidor);
    if (!QFileInfo(fichero).isFile())
        throw ELegajario(TDatos::TextoFicheroNoEncontrado(documento.rutaServidor));
    FijarSoloLectura(fichero, true);
    const QString& lectura = documento.claveLectura;
    if (!lectura.isEmpty() && PedirAccesoVer(lectura, QString()) == TAccesoDocumento::Denegado)
        throw EAbort();
    Datos().AbrirFichero(id, fichero, QString(), true);
    Datos().RegistrarHistorico(id, 0, TOperacionHistorico::FicheroVisto);
}

void TFormMantenimientoDocumentos::LabelEnlazarFicheroExternoClick()
{
    TValoresSesion& s = Sesion();
    TDatos& datos = Datos();
    s.ModoInicio = 0;
    const int documento = EnteroLista("IDDOCUMENTOS");
    const int idOrigen = s.IdDocumentoOrigen;
    const QString codigoOrigen = s.CodigoOrigenDocumento;
    auto fin = qScopeGuard([&s] { s.CodigoOrigenDocumento.clear(); });
    if (documento == 0 || datos.CarpetaActual.IdLineaActual == 0) {
        MensajeAviso(kSinNivel);
        return;
    }
    DocumentoListado(documento);
    if (s.CodigoOrigenDocumento.isEmpty()) {
        s.CodigoOrigenDocumento = QStringLiteral("CL");
        s.CodigoCuenta = CampoLista("CUENTA");
    }
    s.AsociandoDocumento = true;
    s.IdDocumentoInsertado = 0;
    datos.CarpetaActual.TextoDireccion = DireccionDeContexto(datos.CarpetaActual);
    TkvIBDataSet& t = *datos.tDocumentos;
    if (!t.isActive())
        AbrirDocumentoActual(-1);
    const int lecturas = datos.qDocumentos->Aperturas();
    t.insert();
    const bool asociar = s.AsociandoDocumento && s.IdDocumentoInsertado > 0;
    s.AsociandoDocumento = false;
    // The new document stays filed even when the one it was to join is gone.
    const bool asociado = asociar && AnadirAsociacion(datos, documento, s.IdDocumentoInsertado);
    if (asociado) {
        s.IdDocumentoOrigen = idOrigen;
        s.CodigoOrigenDocumento = codigoOrigen;
    }
    if (datos.qDocumentos->Aperturas() == lecturas) {
        ReabrirLista(documento);
    } else {
        // The sheet read the list before the association was written: the
        // two rows it joins are read again, not the whole list.
        if (asociado)
            RefrescarDocumentoListado(s.IdDocumentoInsertado);
        IrAlDocumento(documento);
        if (asociado)
            RefrescarDocumentoListado(documento);
        kvDBEditIdDocumentoChange();
    }
    if (asociar && !asociado)
        throw ELegajario(TextoDocumentoInexistente());
}

void TFormMantenimientoDocumentos::Label16Click()
{
    if (const int id = EnteroLista("IDDOCUMENTOS"); id > 0)
        DocumentoListado(id);
    TFormAsociarDocumentos::Asociar(this);
    ReabrirLista(EnteroLista("IDDOCUMENTOS"));
}

void TFormMantenimientoDocumentos::LabelIrAlHistoricoClick()
{
    if (const auto& abrir = Abridores().AbrirMantenimientoHistorico)
        abrir(EnteroLista("IDDOCUMENTOS"));
}
