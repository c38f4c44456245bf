// The browser's search page: its criteria, the folder combos, the users
// combo, and the searches they run.

#include "MantenimientoDocumentos.h"
#include "data/ModuloDatos.h"
#include "messages/Excepciones.h"
#include "messages/Guardia.h"
#include "messages/Mensajes.h"
#include "startup/ModuloSesion.h"
#include "startup/ValoresSesion.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <db/Latin1.h>
#include <db/StatementHelpers.h>
#include <kvColores.h>
#include <kvDBComboBox.h>
#include <kvDBEdit.h>
#include <kvIBQuery.h>
#include <kvTextoBuscable.h>

namespace {

// First item of each folder combo. LlenarSubcarpetasBusqueda reads it as "no container chosen",
// and CriteriosBusqueda passes it as the combo's text.
const QString kTodos = QStringLiteral("TODOS");

// One line-edit criterion of the page. Its index matches the edits array in CrearPaginaBusqueda
// and the order of EditsCriterios. ComprobarCriterios pairs edits[i] with kCriterios[i].etiqueta,
// so all three lists must keep the same order.
struct Criterio
{
    const char* nombre;
    const char* etiqueta;
    // kvBotonTituloDocumentoClick finds its criterion by this number, and the button's object name
    // and "numero" property carry it. Every row here has a nonzero number, so every criterion gets
    // a button.
    int boton; // help number of its search-only-by button; 0: none
    const char* ayuda;
};

// Top to bottom, as the page shows them.
const Criterio kCriterios[] = {
    {"kvDBEditBuscarTituloDocumento", "Título del Documento", 1,
     "Buscar Sólo por Título del Documento"},
    {"kvDBEditBuscarNombreFichero", "Nombre del Fichero", 2, "Buscar Sólo por Nombre del Fichero"},
    {"kvDBEditBuscarCuenta", "Código / Cuenta", 5, "Buscar Sólo por Cuenta"},
    {"kvDBEditBuscarNombreCuenta", "Nombre Cuenta / Cliente", 8,
     "Buscar Sólo por Nombre de Cuenta"},
    {"kvDBEditBuscarNIF", "N.I.F.", 6, "Buscar Sólo por N.I.F."},
    {"kvDBEditBuscarNumeroDocumento", "Nº Documento", 4, "Buscar Sólo por Número Documento"},
    {"kvDBEditBuscarPalabrasClave", "Palabra Clave", 10, "Buscar Sólo por Palabra Clave"},
    {"kvDBEditObservaciones", "Observaciones", 11, ""}};

// Builds a search combo of class Clase, a QComboBox by default. The company combo uses
// TkvDBComboBox through the same path.
template <typename Clase = QComboBox>
Clase* Combo(QWidget* padre, const char* nombre, const QStringList& elementos,
             bool editable = false)
{
    auto* c = new Clase(padre);
    // Its first item is shown from the start, as in the other combos.
    c->setPlaceholderText(QString());
    c->setObjectName(QLatin1String(nombre));
    c->setEditable(editable);
    // As wide whatever the names of folders and companies it holds.
    c->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    // Sixteen characters of room, whatever the longest item.
    c->setMinimumContentsLength(16);
    c->addItems(elementos);
    return c;
}

// Styles a caption as restricting or plain. It also stores the state in the "resaltada" property,
// which is what EtiquetaResaltada reads back.
void Resaltar(QLabel* etiqueta, bool resaltada)
{
    etiqueta->setStyleSheet(
        resaltada
            ? QStringLiteral("font-weight: bold; color: %1;").arg(ColorDeNumero(1098236).name())
            : QStringLiteral("font-weight: normal; color: black;"));
    // The stylesheet is never parsed back, so this property is the only record of the state.
    etiqueta->setProperty("resaltada", resaltada);
}

// Where the panel is lower than the criteria, the page scrolls: no box is
// squeezed below its height. It keeps its width, so it never scrolls sideways.
QWidget* Desplazable(QWidget* pagina, QWidget* padre)
{
    auto* area = new QScrollArea(padre);
    area->setObjectName(QStringLiteral("ScrollBoxBusqueda"));
    area->setFrameShape(QFrame::NoFrame);
    area->setWidgetResizable(true);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The minimum width already reserves the vertical scrollbar's width. When the scrollbar
    // appears, the boxes lose no width and no horizontal scrolling is needed.
    area->setMinimumWidth(pagina->minimumSizeHint().width() +
                          area->verticalScrollBar()->sizeHint().width());
    area->setWidget(pagina);
    return area;
}

} // namespace

// Builds the criteria column and returns the frame that holds it in a scroll area, with the search
// button below it. Each captioned control is recorded in etiquetas_ for highlighting. The three
// folder combos share the single "Carpeta" caption, which is not recorded, so they are never
// highlighted.
QWidget* TFormMantenimientoDocumentos::CrearPaginaBusqueda(QWidget* padre)
{
    auto* pagina = new QWidget(padre);
    auto* v = new QVBoxLayout(pagina);
    v->setContentsMargins(4, 4, 4, 4);
    auto* cabecera = new QLabel(QStringLiteral("Filtros de Búsqueda"), pagina);
    cabecera->setStyleSheet(QStringLiteral("font-weight: bold; padding: 3px;"));
    v->addWidget(cabecera);
    auto* filas = new QVBoxLayout;
    v->addLayout(filas);
    // Places the caption on its own row, then the control stretched beside its optional button.
    // The pair is recorded in etiquetas_.
    auto etiquetar = [&](QWidget* control, const QString& texto, QToolButton* boton = nullptr) {
        auto* etiqueta = new QLabel(texto, pagina);
        filas->addWidget(etiqueta);
        auto* h = new QHBoxLayout;
        h->addWidget(control, 1);
        if (boton)
            h->addWidget(boton);
        filas->addLayout(h);
        etiquetas_.append({control, etiqueta});
    };
    // Addresses of the member pointers, in kCriterios order, so that the loop can fill each one.
    QLineEdit** edits[] = {&kvDBEditBuscarTituloDocumento,
                           &kvDBEditBuscarNombreFichero,
                           &kvDBEditBuscarCuenta,
                           &kvDBEditBuscarNombreCuenta,
                           &kvDBEditBuscarNIF,
                           &kvDBEditBuscarNumeroDocumento,
                           &kvDBEditBuscarPalabrasClave,
                           &kvDBEditObservaciones};
    for (std::size_t i = 0; i < std::size(kCriterios); ++i) {
        const Criterio& c = kCriterios[i];
        // Stored through a QLineEdit pointer, so TkvDBEdit is used only as a line edit from here
        // on.
        auto* edit = new TkvDBEdit(pagina);
        edit->setObjectName(QLatin1String(c.nombre));
        *edits[i] = edit;
        auto* boton = new QToolButton(pagina);
        // For example, help number 5 gives "kvBotonSoloPor5". Observaciones's button gets an empty
        // tooltip.
        boton->setObjectName(QStringLiteral("kvBotonSoloPor%1").arg(c.boton));
        boton->setText(QStringLiteral("..."));
        boton->setToolTip(QString::fromUtf8(c.ayuda));
        boton->setProperty("numero", c.boton);
        // Only the document number's is there from the start; the others
        // keep their room, so that every box is as wide as that one.
        QSizePolicy sitio = boton->sizePolicy();
        sitio.setRetainSizeWhenHidden(true);
        boton->setSizePolicy(sitio);
        // Only help number 4, the document number, is visible. BusquedaPorCuenta later shows all
        // of them.
        boton->setVisible(c.boton == 4);
        BotonesSoloPor.append({c.boton, boton});
        etiquetar(edit, QString::fromUtf8(c.etiqueta), boton);
    }
    ComboBoxCarpetasPrincipal = Combo(pagina, "ComboBoxCarpetasPrincipal", {kTodos});
    ComboBoxCarpetasSecundaria = Combo(pagina, "ComboBoxCarpetasSecundaria", {kTodos});
    ComboBoxCarpetasTercera = Combo(pagina, "ComboBoxCarpetasTercera", {kTodos});
    auto* carpetas = new QWidget(pagina);
    auto* hc = new QVBoxLayout(carpetas);
    hc->setContentsMargins(0, 0, 0, 0);
    for (QComboBox* c :
         {ComboBoxCarpetasPrincipal, ComboBoxCarpetasSecundaria, ComboBoxCarpetasTercera})
        hc->addWidget(c);
    auto* etiquetaCarpeta = new QLabel(QStringLiteral("Carpeta"), pagina);
    filas->addWidget(etiquetaCarpeta);
    filas->addWidget(carpetas);
    // Editable, so a typed origin is possible. CodigoOrigenBusqueda turns whatever text is shown
    // into the origin code.
    ComboBoxOriDoc = Combo(pagina, "ComboBoxOriDoc", ElementosOrigenBusqueda(), true);
    etiquetar(ComboBoxOriDoc, QStringLiteral("Origen del Documento"));
    kvDBComboBoxEmpresas =
        Combo<TkvDBComboBox>(pagina, "kvDBComboBoxEmpresas", {QStringLiteral("Todas")});
    etiquetar(kvDBComboBoxEmpresas, QStringLiteral("Empresa"));
    const QStringList siNo{QStringLiteral("Todos"), QStringLiteral("SI"), QStringLiteral("NO")};
    ComboBoxVisiblePlataformaWEB = Combo(pagina, "ComboBoxVisiblePlataformaWEB", siNo);
    etiquetar(ComboBoxVisiblePlataformaWEB, QStringLiteral("Visible Plataforma WEB"));
    ComboBoxVisibleFarol8 = Combo(pagina, "ComboBoxVisibleFarol8", siNo);
    etiquetar(ComboBoxVisibleFarol8, QStringLiteral("Visible Farol8"));
    v->addStretch(1);
    // "Buscar" stays below the criteria, on screen however far they scroll.
    auto* marco = new QWidget(padre);
    auto* mv = new QVBoxLayout(marco);
    mv->setContentsMargins(0, 0, 0, 0);
    mv->setSpacing(0);
    mv->addWidget(Desplazable(pagina, marco), 1);
    BitBtnBuscar = new QToolButton(marco);
    BitBtnBuscar->setObjectName(QStringLiteral("BitBtnBuscar"));
    BitBtnBuscar->setText(QStringLiteral("    Buscar"));
    auto* pie = new QHBoxLayout;
    pie->setContentsMargins(4, 4, 4, 4);
    pie->addWidget(BitBtnBuscar);
    pie->addStretch(1);
    mv->addLayout(pie);
    return marco;
}

// Needs CrearPaginaBusqueda to have run, and ComboBoxUsuario to exist, because both are
// dereferenced here.
void TFormMantenimientoDocumentos::ConectarBusqueda()
{
    ConectarProtegido(BitBtnBuscar, &QToolButton::clicked, this, [this] { BitBtnBuscarClick(); });
    for (const auto& [numero, boton] : BotonesSoloPor)
        ConectarProtegido(boton, &QToolButton::clicked, this,
                          [this, n = numero] { kvBotonTituloDocumentoClick(n); });
    for (QLineEdit* e : EditsCriterios())
        ConectarProtegido(e, &QLineEdit::editingFinished, this, [this, e] { CriterioExit(e); });
    for (QComboBox* c : {kvDBComboBoxEmpresas, ComboBoxVisiblePlataformaWEB, ComboBoxVisibleFarol8})
        ConectarProtegido(c, &QComboBox::activated, this, [this, c] { CriterioExit(c); });
    // A pick from the list arrives as activated. Text typed into the editable combo arrives only
    // through its line edit's editingFinished, so both are connected.
    ConectarProtegido(ComboBoxOriDoc, &QComboBox::activated, this,
                      [this] { ComboBoxOriDocExit(); });
    ConectarProtegido(ComboBoxOriDoc->lineEdit(), &QLineEdit::editingFinished, this,
                      [this] { ComboBoxOriDocExit(); });
    ConectarProtegido(ComboBoxCarpetasPrincipal, &QComboBox::activated, this,
                      [this] { ComboBoxCarpetasPrincipalChange(); });
    ConectarProtegido(ComboBoxCarpetasSecundaria, &QComboBox::activated, this,
                      [this] { ComboBoxCarpetasSecundariaChange(); });
    ConectarProtegido(ComboBoxCarpetasTercera, &QComboBox::activated, this,
                      [this] { ComboBoxCarpetasTerceraChange(); });
    // Choosing a user reruns the search at once, unlike the other criteria, which wait for
    // "Buscar".
    ConectarProtegido(ComboBoxUsuario, &QComboBox::activated, this,
                      [this] { ComboBoxUsuarioCloseUp(); });
}

// Same order as kCriterios. ComprobarCriterios and kvBotonTituloDocumentoClick index this list
// with kCriterios indices.
QList<QLineEdit*> TFormMantenimientoDocumentos::EditsCriterios() const
{
    return {
        kvDBEditBuscarTituloDocumento, kvDBEditBuscarNombreFichero, kvDBEditBuscarCuenta,
        kvDBEditBuscarNombreCuenta,    kvDBEditBuscarNIF,           kvDBEditBuscarNumeroDocumento,
        kvDBEditBuscarPalabrasClave,   kvDBEditObservaciones};
}

TCriteriosBusqueda TFormMantenimientoDocumentos::CriteriosBusqueda() const
{
    TCriteriosBusqueda c;
    c.Titulo = kvDBEditBuscarTituloDocumento->text();
    c.NombreFichero = kvDBEditBuscarNombreFichero->text();
    c.NumeroDocumento = kvDBEditBuscarNumeroDocumento->text();
    c.Cuenta = kvDBEditBuscarCuenta->text();
    c.Nif = kvDBEditBuscarNIF->text();
    c.NombreCuenta = kvDBEditBuscarNombreCuenta->text();
    c.PalabrasClave = kvDBEditBuscarPalabrasClave->text();
    c.Observaciones = kvDBEditObservaciones->text();
    c.Tipo = ComboBoxCarpetasPrincipal->currentText();
    c.Contenedora = ComboBoxCarpetasSecundaria->currentText();
    c.Subcarpeta = ComboBoxCarpetasTercera->currentText();
    c.Usuario = ComboBoxUsuario->currentText();
    c.TextoOrigen = ComboBoxOriDoc->currentText();
    // What the combo shows now: a text typed and searched without leaving
    // the combo counts too.
    c.OrigenBusqueda = CodigoOrigenBusqueda(c.TextoOrigen);
    c.TextoEmpresa = kvDBComboBoxEmpresas->currentText();
    // Index 0 is "Todas", so it leaves IdEmpresa at its default.
    const int empresa = kvDBComboBoxEmpresas->currentIndex();
    // A typed company that is no item restricts nothing.
    if (empresa > 0 && kvDBComboBoxEmpresas->itemText(empresa) == c.TextoEmpresa)
        c.IdEmpresa = kvDBComboBoxEmpresas->itemData(empresa).toInt();
    c.VisiblePlataformaWeb = ComboBoxVisiblePlataformaWEB->currentText();
    c.VisibleFarol8 = ComboBoxVisibleFarol8->currentText();
    return c;
}

// Tab 1 is the search page; any other tab builds the folder form of the statement.
void TFormMantenimientoDocumentos::ConstruirSQLBusqueda()
{
    ConstruirSQLBusqueda(PageControlPrincipal->currentIndex() == 1);
}

// A text the statement would bind that the database cannot hold stops the
// search before the list is touched (the statement is written into the closed
// list): the clerk is told which character of which field, the list stays as
// it was and the focus goes back to that field.
void TFormMantenimientoDocumentos::ComprobarCriterios(bool paginaBusqueda)
{
    // The users combo is checked in both forms, because both forms take it.
    QList<std::pair<QWidget*, QString>> campos{
        {ComboBoxUsuario, QStringLiteral("Vista por Usuario")}};
    // Where the statement takes the search page's criteria.
    if (paginaBusqueda || Sesion().ModoInicioDocumentos == 3) {
        const QList<QLineEdit*> edits = EditsCriterios();
        for (qsizetype i = 0; i < edits.size(); ++i)
            campos.append({edits[i], QString::fromUtf8(kCriterios[i].etiqueta)});
        campos.append({ComboBoxOriDoc, QStringLiteral("Origen del Documento")});
    }
    for (const auto& [control, etiqueta] : campos) {
        auto* edit = qobject_cast<QLineEdit*>(control);
        // Every entry in campos is either a QLineEdit or a QComboBox, so the cast is sound for the
        // entries added here.
        const QString texto = edit ? edit->text() : static_cast<QComboBox*>(control)->currentText();
        // Empty when every character fits. Fields are checked in list order, so only the first
        // offending field is reported.
        const QString caracter = db::nonLatin1Character(texto);
        if (caracter.isEmpty())
            continue;
        MensajeAviso(TextoCaracterNoBuscable(etiqueta, caracter));
        control->setFocus();
        // EAbort unwinds the caller. In BitBtnBuscarClick, for example, the refresh and the
        // session reset never run, and qDocumentos keeps its old statement.
        throw EAbort();
    }
}

// The check must come before the write, because the statement goes into the closed list.
// ::ConstruirSQLBusqueda is the free function that builds the text from the criteria and the
// session.
void TFormMantenimientoDocumentos::ConstruirSQLBusqueda(bool paginaBusqueda)
{
    ComprobarCriterios(paginaBusqueda);
    const TCriteriosBusqueda criterios = CriteriosBusqueda();
    // Kept in step with the statement just written, for whatever reads OrigenBusqueda afterwards.
    OrigenBusqueda = criterios.OrigenBusqueda;
    EscribirSentenciaBusqueda(*Datos().qDocumentos,
                              ::ConstruirSQLBusqueda(criterios, Sesion(), paginaBusqueda));
}

// Runs the search in the form chosen by the current tab, then reads the list again.
void TFormMantenimientoDocumentos::BitBtnBuscarClick()
{
    ConstruirSQLBusqueda();
    RefrescarCarpetaSeleccionada();
    // The source document restricts the first search after start-up only.
    TValoresSesion& s = Sesion();
    // Clearing these modes ends the start-up special cases. After the first search,
    // ComprobarCriterios no longer checks the page's criteria under start mode 3.
    s.IdDocumentoOrigen = 0;
    s.ModoInicioDocumentos = 0;
    s.ModoInicio = 0;
    BotonInsertar->setEnabled(false);
    LabelEnlazarFicheroExterno->setEnabled(false);
}

void TFormMantenimientoDocumentos::LimpiarResaltado()
{
    for (const auto& [control, etiqueta] : etiquetas_)
        Resaltar(etiqueta, false);
}

void TFormMantenimientoDocumentos::LimpiarCriterios()
{
    for (QLineEdit* e : EditsCriterios())
        e->clear();
}

// Keeps only the criterion whose button carries `numero` and empties the other line edits. The
// combos are left as they are. For example, number 5 keeps the account (index 2). A number
// matching no row empties every line edit.
void TFormMantenimientoDocumentos::kvBotonTituloDocumentoClick(int numero)
{
    LimpiarResaltado();
    QLineEdit* propio = nullptr;
    for (std::size_t i = 0; i < std::size(kCriterios); ++i)
        if (kCriterios[i].boton == numero)
            propio = EditsCriterios().at(qsizetype(i));
    for (QLineEdit* e : EditsCriterios())
        if (e != propio)
            e->clear();
    BitBtnBuscarClick();
}

// False for any control not recorded in etiquetas_, such as the folder combos.
bool TFormMantenimientoDocumentos::EtiquetaResaltada(QWidget* control) const
{
    for (const auto& [c, etiqueta] : etiquetas_)
        if (c == control)
            return etiqueta->property("resaltada").toBool();
    return false;
}

// A line edit restricts when it is non-empty. A combo restricts when it shows an item past the
// first, or, if editable, a text other than its first item. For example, "abc" typed into
// ComboBoxOriDoc counts even with index 0.
void TFormMantenimientoDocumentos::CriterioExit(QWidget* control)
{
    bool restringe = false;
    if (auto* edit = qobject_cast<QLineEdit*>(control))
        restringe = !edit->text().isEmpty();
    else if (auto* combo = qobject_cast<QComboBox*>(control))
        restringe = combo->currentIndex() > 0 ||
                    (combo->isEditable() && combo->currentText() != combo->itemText(0));
    // Emptying a criterion leaves the highlight until the next show or
    // search-only-by button.
    if (!restringe)
        return;
    // Each control appears once in etiquetas_, so at most one caption changes.
    for (const auto& [c, etiqueta] : etiquetas_)
        if (c == control)
            Resaltar(etiqueta, true);
}

void TFormMantenimientoDocumentos::ComboBoxOriDocExit()
{
    CriterioExit(ComboBoxOriDoc);
    // ConstruirSQLBusqueda recomputes the origin from the shown text at search time anyway.
    OrigenBusqueda = CodigoOrigenBusqueda(ComboBoxOriDoc->currentText());
}

void TFormMantenimientoDocumentos::CargarUsuarios()
{
    // Refilling fires no change signals while items come and go.
    const QSignalBlocker bloqueo(ComboBoxUsuario);
    ComboBoxUsuario->clear();
    ComboBoxUsuario->addItem(QStringLiteral("Todos"));
    // An unattended filing ends without showing the browser: the list, which
    // reads the whole archive, would be read for nobody.
    for (const QVariantList& fila :
         Sesion().AltaDesatendida()
             ? QList<QVariantList>()
             : db::rows(DatosSesion().BaseDatos,
                        QStringLiteral("SELECT DISTINCT USUARIOALTA FROM DOCUMENTOS")))
        ComboBoxUsuario->addItem(fila.value(0).toString());
    ComboBoxUsuario->setCurrentIndex(0);
}

void TFormMantenimientoDocumentos::CargarEmpresas()
{
    // Outside the commercial program, the company, web and Farol8 rows are hidden along with their
    // captions. Their combos still hold their first item, which restricts nothing.
    const bool comercial = Sesion().EsProgramaComercial();
    for (const auto& [control, etiqueta] : etiquetas_)
        if (control == kvDBComboBoxEmpresas || control == ComboBoxVisiblePlataformaWEB ||
            control == ComboBoxVisibleFarol8) {
            control->setVisible(comercial);
            etiqueta->setVisible(comercial);
        }
    const QSignalBlocker bloqueo(kvDBComboBoxEmpresas);
    kvDBComboBoxEmpresas->clear();
    kvDBComboBoxEmpresas->addItem(QStringLiteral("Todas"));
    db::Database& llamante = DatosSesion().BaseDatos_OR3;
    // Without the commercial program or an open connection, only "Todas" remains.
    if (!comercial || !llamante.isOpen())
        return;
    for (const QVariantList& fila :
         db::rows(llamante, QStringLiteral("SELECT IDEMPRESAS, NOMBRE FROM EMPRESAS ORDER BY "
                                           "NOMBRE")))
        kvDBComboBoxEmpresas->addItem(fila.value(1).toString(), fila.value(0));
}

// Builds with the form of the current tab. Unlike BitBtnBuscarClick, it leaves the start-up modes
// as they are.
void TFormMantenimientoDocumentos::ComboBoxUsuarioCloseUp()
{
    ConstruirSQLBusqueda();
    RefrescarCarpetaSeleccionada();
}

// ---- the folder combos -------------------------------------------------------

void TFormMantenimientoDocumentos::LlenarTiposBusqueda()
{
    const QSignalBlocker bloqueo(ComboBoxCarpetasPrincipal);
    ComboBoxCarpetasPrincipal->clear();
    ComboBoxCarpetasPrincipal->addItem(kTodos);
    for (const TNodoCarpeta& n : arbol_)
        if (n.nivel == 1)
            ComboBoxCarpetasPrincipal->addItem(n.nombre, n.idTipo);
    for (QComboBox* c : {ComboBoxCarpetasSecundaria, ComboBoxCarpetasTercera}) {
        const QSignalBlocker b(c);
        c->clear();
        c->addItem(kTodos);
    }
}

// The combos narrow a search only: the path label shows what they hold, and
// no folder context is left behind for a filing to build a path from.
void TFormMantenimientoDocumentos::FijarDireccionBusqueda(const QStringList& partes)
{
    // The path text is kept in CarpetaActual.TextoDireccion before the rest of the folder context
    // is emptied.
    TCarpetaActual& c = Datos().CarpetaActual;
    const QString texto = partes.join(QStringLiteral(" / "));
    FijarDireccion(texto);
    c.TextoDireccion = texto;
    VaciarContexto(c);
}

void TFormMantenimientoDocumentos::LlenarContenedorasBusqueda(int idTipo)
{
    const QSignalBlocker bloqueo(ComboBoxCarpetasSecundaria);
    ComboBoxCarpetasSecundaria->clear();
    ComboBoxCarpetasSecundaria->addItem(kTodos);
    if (idTipo > 0)
        for (const QVariantList& fila :
             db::rows(DatosSesion().BaseDatos,
                      QStringLiteral("SELECT DISTINCT CARPETACONTENEDORA FROM "
                                     "LINEASTIPODOCUMENTOS WHERE (ID_TIPOSDOCUMENTOS = "
                                     ":ParIdTipo) AND (CARPETACONTENEDORA IS NOT NULL)"),
                      {{QStringLiteral("ParIdTipo"), idTipo}}))
            ComboBoxCarpetasSecundaria->addItem(fila.value(0).toString());
}

void TFormMantenimientoDocumentos::LlenarSubcarpetasBusqueda(int idTipo, const QString& contenedora)
{
    const QSignalBlocker bloqueo(ComboBoxCarpetasTercera);
    ComboBoxCarpetasTercera->clear();
    ComboBoxCarpetasTercera->addItem(kTodos);
    if (idTipo <= 0 || contenedora.isEmpty() || contenedora == kTodos)
        return;
    for (const QVariantList& fila :
         db::rows(DatosSesion().BaseDatos,
                  QStringLiteral("SELECT SUBCARPETA, IDLINEASTIPODOCUMENTOS FROM "
                                 "LINEASTIPODOCUMENTOS WHERE (ID_TIPOSDOCUMENTOS = :ParIdTipo) AND "
                                 "(CARPETACONTENEDORA = :ParContenedora) AND (SUBCARPETA IS NOT "
                                 "NULL) ORDER BY SUBCARPETA"),
                  {{QStringLiteral("ParIdTipo"), idTipo},
                   {QStringLiteral("ParContenedora"), contenedora}}))
        ComboBoxCarpetasTercera->addItem(fila.value(0).toString(), fila.value(1));
}

void TFormMantenimientoDocumentos::ComboBoxCarpetasPrincipalChange()
{
    LlenarContenedorasBusqueda(ComboBoxCarpetasPrincipal->currentData().toInt());
    LlenarSubcarpetasBusqueda(0, QString());
    FijarDireccionBusqueda({ComboBoxCarpetasPrincipal->currentText()});
}

// The subfolders come from the type still shown in the first combo.
void TFormMantenimientoDocumentos::ComboBoxCarpetasSecundariaChange()
{
    LlenarSubcarpetasBusqueda(ComboBoxCarpetasPrincipal->currentData().toInt(),
                              ComboBoxCarpetasSecundaria->currentText());
    FijarDireccionBusqueda(
        {ComboBoxCarpetasPrincipal->currentText(), ComboBoxCarpetasSecundaria->currentText()});
}

// The folder combos show the tree's selected folder, so that a search from
// there narrows to it; a type shows its containers, all of them.
void TFormMantenimientoDocumentos::SeguirArbolEnBusqueda()
{
    // Applies only on the folder tab, and never in start mode 3.
    if (PageControlPrincipal->currentIndex() != 0 || Sesion().ModoInicioDocumentos == 3)
        return;
    const int nodo = NodoSeleccionado();
    if (nodo < 0 || nodo >= arbol_.size())
        return;
    QString nombres[3];
    for (int i = nodo; i >= 0 && i < arbol_.size(); i = arbol_[i].padre)
        nombres[arbol_[i].nivel - 1] = arbol_[i].nombre;
    const int idTipo = arbol_[nodo].idTipo;
    auto mostrar = [](QComboBox* combo, const QString& texto) {
        const QSignalBlocker bloqueo(combo);
        const int i = texto.isEmpty() ? 0 : combo->findText(texto);
        combo->setCurrentIndex(i < 0 ? 0 : i);
    };
    mostrar(ComboBoxCarpetasPrincipal, nombres[0]);
    // Containers are refilled before one is shown, because findText searches the items present.
    // The subfolders follow the same order.
    LlenarContenedorasBusqueda(idTipo);
    mostrar(ComboBoxCarpetasSecundaria, nombres[1]);
    LlenarSubcarpetasBusqueda(idTipo, nombres[1]);
    mostrar(ComboBoxCarpetasTercera, nombres[2]);
}

void TFormMantenimientoDocumentos::ComboBoxCarpetasTerceraChange()
{
    FijarDireccionBusqueda({ComboBoxCarpetasPrincipal->currentText(),
                            ComboBoxCarpetasSecundaria->currentText(),
                            ComboBoxCarpetasTercera->currentText()});
}

// ---- the searches the browser opens with -------------------------------------

void TFormMantenimientoDocumentos::BusquedaPorCuenta()
{
    // QStringList::value gives an empty string for a missing position, so a short reference leaves
    // the two boxes empty.
    const QStringList& referencia = DatosDocumentoReferencia();
    kvDBEditBuscarCuenta->setText(referencia.value(4));
    kvDBEditBuscarNombreCuenta->setText(referencia.value(7));
    for (QLineEdit* e : {kvDBEditBuscarTituloDocumento, kvDBEditBuscarNombreFichero,
                         kvDBEditBuscarNIF, kvDBEditBuscarPalabrasClave, kvDBEditObservaciones})
        e->setFixedWidth(184);
    kvDBEditBuscarNumeroDocumento->setFixedWidth(104);
    // Every search-only-by button becomes visible, including those hidden at creation.
    for (const auto& [numero, boton] : BotonesSoloPor)
        boton->setVisible(true);
    // Only switches to the search page; the search itself runs when the user asks for it.
    PageControlPrincipal->setCurrentIndex(1);
}

void TFormMantenimientoDocumentos::BusquedaInicial()
{
    // The tab is set first, so BitBtnBuscarClick builds the search form of the statement and then
    // clears the start-up modes.
    PageControlPrincipal->setCurrentIndex(1);
    BitBtnBuscarClick();
}
