/*
 * Edits the single preferences row of the administrator company in `Datos().tPreferencias`,
 * through a modal window with a header and one tab per `TPestanaPreferencias`. Each group row
 * holds a type editor (always hidden), a container editor and, optionally, a subfolder editor and
 * a ">> Crear" button, all bound to fields of `dsPreferencias`. `FormShow` opens the row for
 * editing (or appends one), fills empty groups with defaults matched by exact name, and shows the
 * tabs for the kind of program. Confirming a type, a container or a subfolder passes the chosen
 * ids down the chain into the lookup parameters and the id columns. Aceptar confirms pending
 * input, writes with `Grabar` and rereads the row; Cancel, the close box and the destructor
 * discard the edit buffer. The members `filaAbierta_`, `aceptada_` and `cerrando_` keep these
 * paths from acting twice.
 */
#include "Configuracion.h"

#include "ConfiguracionReglas.h"
#include "data/ModuloDatos.h"
#include "maintenance/EjecucionDialogos.h"
#include "messages/Excepciones.h"
#include "messages/Guardia.h"
#include "messages/Mensajes.h"
#include "startup/ModuloSesion.h"
#include "startup/ValoresSesion.h"

#include <QCloseEvent>
#include <QDate>
#include <QFrame>
#include <QGraphicsDropShadowEffect>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <db/DatabaseError.h>
#include <db/Latin1.h>
#include <db/StatementHelpers.h>
#include <db/TransactionUnit.h>
#include <kvDBEditLookupSrc.h>
#include <kvIBDataSet.h>
#include <kvIBQuery.h>
#include <kvRxMemoryData.h>

namespace {

// Converts an 8-bit literal as Latin-1, byte for byte.
QString F(const char* texto)
{
    return QString::fromLatin1(texto);
}

// Fixed window width, used with the height for the commercial layout or the taller accounting
// layout.
constexpr int kAncho = 760;
constexpr int kAltoComercial = 581;
// The accounting layout is taller because `MostrarEjercicio` also shows the company rows of the
// header.
constexpr int kAltoContabilidad = 683;

const QString kSinAdministracion = QStringLiteral(
    "\t\n\t\nNo está conectada la base de datos de administración de contabilidad: no se pueden "
    "mostrar la empresa ni su ejercicio.\t\n\t\nSin ejercicio no se crean las subcarpetas del "
    "año.");

const QString kCreacionConservada = QStringLiteral(
    "\t\n\t\nLas subcarpetas del ejercicio creadas con \">> Crear\" y las preferencias grabadas "
    "con ellas se conservan.\t\n\t\nSólo se descartan los cambios hechos después.");

// A character the database cannot hold is taken out as it is typed and said,
// naming the editor by its place on the page: left in, the editor's own
// validation would fail naming only the statement and the control.
void RechazarFueraDeLatin1(TkvDBEditLookup& editor, const QString& etiqueta, const QString& texto)
{
    QString limpio = texto;
    int cursor = editor.cursorPosition();
    // Each pass finds the first character left that is not Latin-1 and removes it; the loop ends
    // when none is found.
    for (qsizetype i; (i = db::nonLatin1At(limpio)) >= 0;) {
        // The character's length can be more than one unit (for instance a surrogate pair), so the
        // whole character is removed.
        const qsizetype largo = db::nonLatin1Character(limpio.mid(i)).size();
        // Only characters before the cursor move it. For example, in "ab€c" with the cursor at 4,
        // the € at index 2 is removed and the cursor goes back to 3.
        if (i < cursor)
            cursor -= int(largo);
        limpio.remove(i, largo);
    }
    // Nothing was removed: the text stays as typed and nothing is said.
    if (limpio == texto)
        return;
    editor.setText(limpio);
    editor.setCursorPosition(cursor);
    // It receives the text as typed, so the offending characters are still in it, along with the
    // editor's label.
    db::checkLatin1(texto, etiqueta);
}

// The data module's preferences dataset: every read and write of the row in this window goes
// through it.
TkvIBDataSet& Preferencias()
{
    return *Datos().tPreferencias;
}

QLabel* NuevaEtiqueta(QWidget* padre, const QString& nombre, const QString& texto)
{
    auto* etiqueta = new QLabel(texto, padre);
    etiqueta->setObjectName(nombre);
    return etiqueta;
}

QLabel* NuevoValor(QWidget* padre, const QString& nombre)
{
    QLabel* valor = NuevaEtiqueta(padre, nombre, QString());
    // The value is shown bold in the palette's highlight colour.
    valor->setStyleSheet(QStringLiteral("font-weight: bold; color: %1;")
                             .arg(valor->palette().color(QPalette::Highlight).name()));
    return valor;
}

// "Clientes (Carpetas Contenedoras)"
QString Etiqueta(const QString& fila, const QString& columna)
{
    return QStringLiteral("%1 (%2)").arg(fila, columna);
}

QLabel* Encabezado(QWidget* padre, const QString& texto)
{
    auto* etiqueta = new QLabel(texto, padre);
    QFont letra = etiqueta->font();
    letra.setUnderline(true);
    letra.setBold(true);
    etiqueta->setFont(letra);
    return etiqueta;
}

} // namespace

TFormConfiguracion::TFormConfiguracion(QWidget* parent) : QDialog(parent)
{
    setObjectName(F("FormConfiguracion"));
    setWindowTitle(QStringLiteral("   Configuración General"));
    setModal(true);
    CrearControles();
    // The commercial size applies until `MostrarEjercicio` may enlarge it.
    setFixedSize(kAncho, kAltoComercial);
}

TFormConfiguracion::~TFormConfiguracion()
{
    // Whatever way the window goes, no half-edited row stays behind for a
    // later post to commit.
    try {
        // `aceptada_` is set only after a successful `Grabar`, so a window that is rejected, or
        // never runs, drops its buffer here.
        if (!aceptada_)
            DescartarEdicion();
    } catch (const std::exception&) {
        // The dataset is left as it is; its next open reads the stored row.
    }
}

int TFormConfiguracion::Ejecutar(QWidget* parent)
{
    TFormConfiguracion ventana(parent);
    // If `FormShow` fails before `AbrirFilaPreferencias` finishes, `filaAbierta_` stays false and
    // Aceptar only rejects.
    Proteger([&] { ventana.FormShow(); });
    return EjecutarDialogo(ventana);
}

// ---- layout -------------------------------------------------------------------

void TFormConfiguracion::CrearControles()
{
    auto* capa = new QVBoxLayout(this);
    capa->setContentsMargins(6, 0, 6, 6);
    capa->setSpacing(6);

    auto* banda = new QFrame(this);
    banda->setObjectName(F("PanelTitulo"));
    banda->setProperty("Tag", 9999);
    banda->setFixedHeight(33);
    banda->setAutoFillBackground(true);
    banda->setStyleSheet(F("QFrame#PanelTitulo { background-color: #808080; }"));
    auto* titulo = new QLabel(QStringLiteral("Configuración General de LEGAJARIO "), banda);
    titulo->setObjectName(F("LabelTitulo"));
    titulo->setProperty("Tag", 9999);
    titulo->setAlignment(Qt::AlignCenter);
    titulo->setStyleSheet(F("color: white; font-weight: bold; font-size: 11pt;"));
    auto* sombra = new QGraphicsDropShadowEffect(titulo);
    sombra->setColor(Qt::black);
    sombra->setOffset(1, 1);
    sombra->setBlurRadius(0);
    titulo->setGraphicsEffect(sombra);
    auto* capaBanda = new QHBoxLayout(banda);
    capaBanda->setContentsMargins(0, 0, 0, 0);
    capaBanda->addWidget(titulo);
    capa->addWidget(banda);

    capa->addWidget(CrearCabecera());

    PageControlConfiguracion = new QTabWidget(this);
    PageControlConfiguracion->setObjectName(F("PageControlConfiguracion"));
    PageControlConfiguracion->setStyleSheet(F("QTabBar::tab { height: 30px; }"));
    // One tab per entry of `PestanasPreferencias()`, in that order; `CrearPagina` also records
    // each page.
    for (TPestanaPreferencias pestana : PestanasPreferencias())
        PageControlConfiguracion->addTab(CrearPagina(pestana), TituloPestana(pestana));
    capa->addWidget(PageControlConfiguracion, 1);

    BotonAceptar = new QPushButton(F("&Aceptar"), this);
    BotonAceptar->setObjectName(F("BotonAceptar"));
    BotonCancelar = new QPushButton(F("&Cancelar"), this);
    BotonCancelar->setObjectName(F("BotonCancelar"));
    for (QPushButton* b : {BotonAceptar, BotonCancelar}) {
        b->setAutoDefault(false);
        b->setMinimumWidth(100);
    }
    auto* botones = new QHBoxLayout;
    botones->addStretch(1);
    botones->addWidget(BotonAceptar);
    botones->addWidget(BotonCancelar);
    capa->addLayout(botones);
    ConectarProtegido(BotonAceptar, &QPushButton::clicked, this, [this] { BotonAceptarClick(); });
    ConectarProtegido(BotonCancelar, &QPushButton::clicked, this, [this] { BotonCancelarClick(); });
    // `BitBtnCrearAnioTodos` exists only once `CrearCabecera` (called above) has run, so this
    // connection has to come after it.
    ConectarProtegido(BitBtnCrearAnioTodos, &QPushButton::clicked, this,
                      [this] { BitBtnCrearAnioTodosClick(); });
}

QWidget* TFormConfiguracion::CrearCabecera()
{
    auto* cabecera = new QWidget(this);
    auto* rejilla = new QGridLayout(cabecera);
    rejilla->setContentsMargins(8, 4, 8, 4);
    rejilla->setHorizontalSpacing(10);
    rejilla->setVerticalSpacing(4);
    // Places the label at (`fila`, `columna`) and its value at `columna` + 1, and stores both in
    // the members passed by reference.
    auto par = [&](QLabel*& etiqueta, const char* nombre, const QString& texto, QLabel*& valor,
                   const char* nombreValor, int fila, int columna) {
        etiqueta = NuevaEtiqueta(cabecera, QLatin1String(nombre), texto);
        valor = NuevoValor(cabecera, QLatin1String(nombreValor));
        rejilla->addWidget(etiqueta, fila, columna);
        rejilla->addWidget(valor, fila, columna + 1);
    };
    rejilla->addWidget(NuevaEtiqueta(cabecera, F("LabelCaptionRuta"), F("Ruta")), 0, 0);
    LabelRuta = NuevoValor(cabecera, F("LabelRuta"));
    // The path value spans the three columns to the right.
    rejilla->addWidget(LabelRuta, 0, 1, 1, 3);
    par(LabelCodigoEmpresa, "LabelCodigoEmpresa", QStringLiteral("Nº Empresa"),
        LabelValorCodigoEmpresa, "LabelValorCodigoEmpresa", 1, 0);
    par(LabelIdEmpresa, "LabelIdEmpresa", QStringLiteral("Nº Id"), LabelValorIdEmpresa,
        "LabelValorIdEmpresa", 1, 2);
    par(LabelNombreEmpresa, "LabelNombreEmpresa", F("Empresa"), LabelValorNombreEmpresa,
        "LabelValorNombreEmpresa", 2, 0);
    par(LabelNombreCarpeta, "LabelNombreCarpeta", F("Carpeta"), LabelValorNombreCarpeta,
        "LabelValorNombreCarpeta", 3, 0);
    LabelEjercicio = NuevaEtiqueta(cabecera, F("LabelEjercicio"), F("Ejercicio"));
    LabelValorEjercicioEmpresa = NuevoValor(cabecera, F("LabelValorEjercicioEmpresa"));
    LabelValorEjercicioEmpresa->setMinimumWidth(50);
    BitBtnCrearAnioTodos =
        new QPushButton(QStringLiteral(">> Crear Todos Automáticamente"), cabecera);
    BitBtnCrearAnioTodos->setObjectName(F("BitBtnCrearAnioTodos"));
    // Its Tag of -1 can never equal a group button's Tag, which is always ≥ 0 (see `g->tag`
    // below).
    BitBtnCrearAnioTodos->setProperty("Tag", -1);
    BitBtnCrearAnioTodos->setAutoDefault(false);
    auto* ejercicio = new QHBoxLayout;
    ejercicio->setSpacing(12);
    ejercicio->addWidget(LabelValorEjercicioEmpresa);
    ejercicio->addWidget(BitBtnCrearAnioTodos);
    ejercicio->addStretch(1);
    rejilla->addWidget(LabelEjercicio, 4, 0);
    rejilla->addLayout(ejercicio, 4, 1, 1, 3);
    rejilla->setColumnStretch(1, 1);
    rejilla->setColumnStretch(3, 1);
    return cabecera;
}

QWidget* TFormConfiguracion::CrearPagina(TPestanaPreferencias pestana)
{
    static const QHash<int, const char*> nombres{
        {int(TPestanaPreferencias::Ficheros), "TabSheetFicheros"},
        {int(TPestanaPreferencias::Compras), "TabSheetCompras"},
        {int(TPestanaPreferencias::Ventas), "TabSheetVentas"},
        {int(TPestanaPreferencias::Cobros), "TabSheetCobros"},
        {int(TPestanaPreferencias::Pagos), "TabSheetPagos"},
        {int(TPestanaPreferencias::Contabilidad), "TabSheetContabilidad"},
        {int(TPestanaPreferencias::SAT), "TabSheetSAT"},
        {int(TPestanaPreferencias::Expedientes), "TabSheetExpedientes"}};
    auto* pagina = new QWidget(this);
    // An enum value missing from the table would give a null name.
    pagina->setObjectName(QLatin1String(nombres.value(int(pestana))));
    paginas_.insert(int(pestana), pagina);
    // Indexed by `int(pestana)`: the enum values must run from 0 to 7 in exactly this order, or
    // the page is stored in the wrong member.
    QWidget** miembro[] = {&TabSheetFicheros, &TabSheetCompras,    &TabSheetVentas,
                           &TabSheetCobros,   &TabSheetPagos,      &TabSheetContabilidad,
                           &TabSheetSAT,      &TabSheetExpedientes};
    *miembro[int(pestana)] = pagina;

    auto* rejilla = new QGridLayout(pagina);
    rejilla->setContentsMargins(12, 12, 12, 12);
    rejilla->setHorizontalSpacing(10);
    rejilla->setVerticalSpacing(8);
    const bool expedientes = pestana == TPestanaPreferencias::Expedientes;
    QLabel* cabeceraTipos = Encabezado(pagina, F("Tipo de Documentos"));
    cabeceraTipos->setVisible(false); // the types are never chosen here
    rejilla->addWidget(cabeceraTipos, 0, 1);
    rejilla->addWidget(Encabezado(pagina, F("Carpetas Contenedoras")), 0, 2);
    // The Expedientes tab has no SubCarpetas column heading.
    if (!expedientes)
        rejilla->addWidget(Encabezado(pagina, F("SubCarpetas")), 0, 3);

    int fila = 1;
    // One grid row per group, starting at row 1 below the headings.
    for (const TGrupoPreferencia* g : GruposDePestana(pestana)) {
        QLabel* titulo = NuevaEtiqueta(pagina, F("Label") + g->prefijo, g->titulo);
        if (g->resaltado)
            titulo->setStyleSheet(F("color: green;"));
        rejilla->addWidget(titulo, fila, 0);
        TEditoresGrupo editores;
        if (!g->editorTipo.isEmpty()) {
            editores.tipo = CrearEditor(
                pagina, g->editorTipo, Etiqueta(g->titulo, F("Tipo de Documentos")),
                ColumnaNombre(g->prefijo), SentenciaEditorTipos(), FormatoEditorTipos());
            editores.tipo->setVisible(false);
            rejilla->addWidget(editores.tipo, fila, 1);
        }
        editores.contenedora = CrearEditor(
            pagina, g->editorContenedora, Etiqueta(g->titulo, F("Carpetas Contenedoras")),
            ColumnaContenedora(g->prefijo), SentenciaEditorContenedoras(),
            FormatoEditorContenedoras());
        // The container list filters on type 0 until `RellenarPorDefecto` or `TipoConfirmado` sets
        // the real type.
        editores.contenedora->ParametrosSQL().Add(F("ParIdTipo")).valor = 0;
        rejilla->addWidget(editores.contenedora, fila, 2);
        if (!g->editorSubcarpeta.isEmpty()) {
            editores.subcarpeta =
                CrearEditor(pagina, g->editorSubcarpeta, Etiqueta(g->titulo, F("SubCarpetas")),
                            ColumnaSubcarpeta(g->prefijo), SentenciaEditorSubcarpetas(),
                            FormatoEditorSubcarpetas());
            editores.subcarpeta->ParametrosSQL().Add(F("ParIdTipo")).valor = 0;
            editores.subcarpeta->ParametrosSQL().Add(F("ParCarpeta")).valor = QString();
            rejilla->addWidget(editores.subcarpeta, fila, 3);
        }
        if (g->tag >= 0) {
            editores.crear = new QPushButton(F(">> Crear"), pagina);
            // Named `BitBtn<tag+1>`: tag 0 gives "BitBtn1".
            editores.crear->setObjectName(QStringLiteral("BitBtn%1").arg(g->tag + 1));
            editores.crear->setProperty("Tag", g->tag);
            editores.crear->setAutoDefault(false);
            QPushButton* boton = editores.crear;
            ConectarProtegido(boton, &QPushButton::clicked, this,
                              [this, boton] { BitBtn1Click(boton); });
            rejilla->addWidget(editores.crear, fila, 4);
        }
        // `ConectarCadena` reads the group back from `grupos_`, so it must be inserted first.
        grupos_.insert(g->prefijo, editores);
        ConectarCadena(*g);
        ++fila;
    }
    // The empty row after the last group takes the spare height, keeping the groups at the top.
    rejilla->setRowStretch(fila, 1);
    rejilla->setColumnStretch(2, 1);
    rejilla->setColumnStretch(3, 1);
    return pagina;
}

TkvDBEditLookup* TFormConfiguracion::CrearEditor(QWidget* padre, const QString& nombre,
                                                 const QString& etiqueta, const QString& campo,
                                                 const QStringList& sql, const QStringList& formato)
{
    auto* editor = new TkvDBEditLookup(padre);
    editor->setObjectName(nombre);
    // `textEdited` fires only for user input, not for `setText`, so the cleaned text written back
    // does not run the check again.
    ConectarProtegido(editor, &QLineEdit::textEdited, this,
                      [editor, etiqueta](const QString& texto) {
                          RechazarFueraDeLatin1(*editor, etiqueta, texto);
                      });
    editor->setDataBase(&DatosSesion().BaseDatos);
    editor->setSQL(sql);
    editor->setFormatoCampos(formato);
    editor->setAutoScan(false);
    editor->setOpcionesBusqueda({});
    editor->setVentana_Scan_Grande(false);
    editor->setWidthButton(16);
    editor->setSide(TSide::sbRight);
    editor->setVisibleButton(true);
    // Bound to a field of `dsPreferencias`: what is entered goes into the row buffer that `Grabar`
    // later writes.
    editor->setDataSource(Datos().dsPreferencias);
    editor->setDataField(campo);
    // Keyed by object name: `Editor()` looks editors up here, and `BotonAceptarClick` confirms
    // pending input in every editor listed.
    editores_.insert(nombre, editor);
    return editor;
}

void TFormConfiguracion::ConectarCadena(const TGrupoPreferencia& grupo)
{
    const TEditoresGrupo& e = grupos_[grupo.prefijo];
    // Copied, so each lambda keeps its own prefix string.
    const QString prefijo = grupo.prefijo;
    if (e.tipo)
        ConectarProtegido(e.tipo, &TkvDBEditLookup::OnConfirmarCambios, this,
                          [this, prefijo] { TipoConfirmado(prefijo); });
    ConectarProtegido(e.contenedora, &TkvDBEditLookup::OnConfirmarCambios, this,
                      [this, prefijo] { ContenedoraConfirmada(prefijo); });
    if (e.subcarpeta)
        ConectarProtegido(e.subcarpeta, &TkvDBEditLookup::OnConfirmarCambios, this,
                          [this, prefijo] { SubcarpetaConfirmada(prefijo); });
}

// ---- members -------------------------------------------------------------------

TkvDBEditLookup* TFormConfiguracion::Editor(const QString& nombre) const
{
    return editores_.value(nombre);
}

TkvDBEditLookup* TFormConfiguracion::EditorTipo(const QString& prefijo) const
{
    return grupos_.value(prefijo).tipo;
}

TkvDBEditLookup* TFormConfiguracion::EditorContenedora(const QString& prefijo) const
{
    return grupos_.value(prefijo).contenedora;
}

TkvDBEditLookup* TFormConfiguracion::EditorSubcarpeta(const QString& prefijo) const
{
    return grupos_.value(prefijo).subcarpeta;
}

QPushButton* TFormConfiguracion::BotonCrear(int tag) const
{
    // A tag that belongs to no group gives null.
    const TGrupoPreferencia* g = GrupoPorTag(tag);
    return g ? grupos_.value(g->prefijo).crear : nullptr;
}

QWidget* TFormConfiguracion::Pagina(TPestanaPreferencias pestana) const
{
    return paginas_.value(int(pestana));
}

bool TFormConfiguracion::PestanaVisible(TPestanaPreferencias pestana) const
{
    return PageControlConfiguracion->isTabVisible(
        PageControlConfiguracion->indexOf(Pagina(pestana)));
}

// ---- the row -------------------------------------------------------------------

QVariantMap TFormConfiguracion::FilaActual() const
{
    QVariantMap fila;
    const TkvIBDataSet& p = Preferencias();
    // An inactive dataset gives an empty map.
    if (!p.isActive())
        return fila;
    for (const db::Field* campo : p.fieldList())
        fila.insert(campo->fieldName(), campo->value());
    return fila;
}

QString TFormConfiguracion::Texto(const QString& columna) const
{
    const db::Field* campo = Preferencias().findField(columna);
    return campo ? campo->asString() : QString();
}

int TFormConfiguracion::Entero(const QString& columna) const
{
    const db::Field* campo = Preferencias().findField(columna);
    // A missing or null field reads as 0.
    return campo && !campo->isNull() ? campo->asInteger() : 0;
}

void TFormConfiguracion::Poner(const QString& columna, const QVariant& valor)
{
    TkvIBDataSet& p = Preferencias();
    // Ignored unless the row is in edit or insert mode.
    if (p.isEditing())
        p.fieldByName(columna).setValue(valor);
}

int TFormConfiguracion::Grabar(const std::function<QVariantMap()>& antes)
{
    db::Database& base = DatosSesion().BaseDatos;
    TEscrituraPreferencias e;
    e.idFila = idFila_;
    // `idFila_` 0 means the row was appended in this window, so the write is a new row that takes
    // the buffer's `IDPREFERENCIAS`.
    if (idFila_ == 0)
        e.idNueva = Entero(F("IDPREFERENCIAS"));
    e.idEmpresa =
        idFila_ == 0 ? Sesion().IdEmpresaAdministrador : Entero(F("ID_EMPRESAADMINISTRADOR"));
    e.programa = Sesion().ProgramaOrigen;
    e.nombreEmpresa = Sesion().NombreCarpetaEmpresa;
    e.original = original_;
    e.actual = FilaActual();
    TResultadoEscritura escrita;
    {
        db::TransactionUnit unidad(base, db::TransactionUnit::Ending::Retaining);
        // `antes` runs inside the same unit as the write, and its values replace those of the
        // buffer's row.
        const QVariantMap cambios = antes ? antes() : QVariantMap();
        for (auto it = cambios.cbegin(); it != cambios.cend(); ++it)
            e.actual.insert(it.key(), it.value());
        // A group filled by `RellenarPorDefecto` that the user never confirmed goes into
        // `condicionales`.
        for (const QString& g : rellenados_)
            if (!elegidos_.contains(g))
                e.condicionales << g;
        escrita = GrabarPreferencias(base, e);
        unidad.commit();
    }
    // Only an inserted row needs joining with rows that other windows may have inserted.
    if (!escrita.insertada)
        return escrita.id;
    // Another first opening may have inserted its row at the same moment.
    try {
        db::TransactionUnit unidad(base, db::TransactionUnit::Ending::Retaining);
        const int id = UnificarPreferencias(base, e.idEmpresa, e.programa);
        unidad.commit();
        // A positive id from the join wins; otherwise the id of the row written here is returned.
        return id > 0 ? id : escrita.id;
    } catch (const db::DatabaseError& error) {
        // The other window is joining the rows itself: this one's row is
        // written all the same.
        qWarning("Preferencias: no se han unido las filas: %s", qPrintable(error.message()));
        return escrita.id;
    }
}

void TFormConfiguracion::ReleerFila(int id, bool editar)
{
    TkvIBDataSet& p = Preferencias();
    // Any pending edit is cancelled before close and open, which reread the stored rows.
    if (p.isEditing())
        p.cancel();
    p.close();
    p.open();
    if (!editar)
        return;
    // `filaAbierta_` is cleared before the throw, so the window no longer treats a row as open.
    if (!p.locate(F("IDPREFERENCIAS"), id)) {
        filaAbierta_ = false;
        throw ELegajario(QStringLiteral("No se encuentra la fila de preferencias grabada."));
    }
    p.edit();
    idFila_ = id;
    // The reread row becomes the new baseline, and the record of which groups were filled or
    // chosen starts empty.
    original_ = FilaActual();
    rellenados_.clear();
    elegidos_.clear();
}

void TFormConfiguracion::DescartarEdicion()
{
    if (!filaAbierta_)
        return;
    // Cleared first, so a second call does nothing even if the cancel throws.
    filaAbierta_ = false;
    TkvIBDataSet& p = Preferencias();
    if (p.isActive() && p.isEditing())
        p.cancel();
}

// ---- show ----------------------------------------------------------------------

void TFormConfiguracion::FormShow()
{
    MostrarRuta();
    // Reset to the commercial size; `MostrarEjercicio` enlarges the window again for the
    // accounting program.
    setFixedSize(kAncho, kAltoComercial);
    for (QLabel* l :
         {LabelCodigoEmpresa, LabelValorCodigoEmpresa, LabelNombreEmpresa, LabelValorNombreEmpresa,
          LabelIdEmpresa, LabelValorIdEmpresa, LabelNombreCarpeta, LabelValorNombreCarpeta})
        l->setVisible(false);
    MostrarEjercicio();
    // The row must be in edit or insert mode before the defaults are filled, since `Poner` writes
    // only to an editing row.
    AbrirFilaPreferencias();
    // Rows of (NOMBRE, IDTIPOSDOCUMENTOS), used only by step 1 of `RellenarPorDefecto` and cleared
    // again below.
    tipos_ = db::rows(DatosSesion().BaseDatos,
                      F("SELECT NOMBRE, IDTIPOSDOCUMENTOS FROM TIPOSDOCUMENTOS ORDER BY "
                        "IDTIPOSDOCUMENTOS"));
    ValoresPorDefectoFicheros();
    ValoresPorDefectoCompras();
    ValoresPorDefectoVentas();
    ValoresPorDefectoCobros();
    ValoresPorDefectoPagos();
    ValoresPorDefectoContabilidad();
    PageControlConfiguracion->setTabVisible(PageControlConfiguracion->indexOf(TabSheetExpedientes),
                                            false);
    ValoresPorDefectoSAT();
    tipos_.clear();
    MostrarPestanas();
}

void TFormConfiguracion::MostrarRuta()
{
    const QVariant raiz = db::value(DatosSesion().BaseDatos,
                                    F("SELECT FIRST 1 RUTACARPETACOMPARTIDA FROM TIPOSDOCUMENTOS"));
    // A null path, or no row at all, shows as empty.
    const QString ruta = raiz.isNull() ? QString() : raiz.toString();
    if (Sesion().EsProgramaComercial())
        LabelRuta->setText(ruta);
    else
        LabelRuta->setText(ruta + QLatin1Char('/') + Sesion().NombreCarpetaEmpresa);
}

void TFormConfiguracion::MostrarEjercicio()
{
    // Any program code other than "R" shows only the current year.
    if (Sesion().ProgramaOrigen != QLatin1String("R")) {
        LabelValorEjercicioEmpresa->setText(QString::number(QDate::currentDate().year()));
        return;
    }
    setFixedSize(kAncho, kAltoContabilidad);
    for (QLabel* l :
         {LabelCodigoEmpresa, LabelValorCodigoEmpresa, LabelNombreEmpresa, LabelValorNombreEmpresa,
          LabelIdEmpresa, LabelValorIdEmpresa, LabelNombreCarpeta, LabelValorNombreCarpeta})
        l->setVisible(true);
    // Cleared first, so an empty query or a closed administration database leaves no old values on
    // screen.
    for (QLabel* l : {LabelValorCodigoEmpresa, LabelValorNombreEmpresa, LabelValorIdEmpresa,
                      LabelValorNombreCarpeta, LabelValorEjercicioEmpresa})
        l->clear();
    // Without the administration database the rest of the window still
    // works; only the year's subfolders cannot be made.
    if (!DatosSesion().IBDBAdministrador.isOpen()) {
        MensajeAviso(kSinAdministracion);
        return;
    }
    TkvIBQuery& q = *Datos().qAdministradorConta;
    q.close();
    // The query's `IDEJERCICIOS` parameter takes the session's `IdEmpresaAdministrador`.
    q.setParam(F("IDEJERCICIOS"), Sesion().IdEmpresaAdministrador);
    q.open();
    if (!q.isEmpty()) {
        LabelValorCodigoEmpresa->setText(q.fieldByName(F("CODIGO")).asString());
        LabelValorNombreEmpresa->setText(q.fieldByName(F("NOMBRE")).asString());
        LabelValorEjercicioEmpresa->setText(q.fieldByName(F("EJERCICIO")).asString());
        LabelValorIdEmpresa->setText(q.fieldByName(F("IDEJERCICIOS")).asString());
        LabelValorNombreCarpeta->setText(q.fieldByName(F("LEGAJARIO_NOMBRECARPETA")).asString());
    }
    q.close();
}

void TFormConfiguracion::AbrirFilaPreferencias()
{
    TkvIBDataSet& p = Preferencias();
    // A buffer some earlier failure left behind is never carried into this one.
    if (p.isActive() && p.isEditing())
        p.cancel();
    // An already open dataset is reused as it stands, and its parameter is not set again.
    if (!p.isActive()) {
        p.setParam(F("ParIdEmpresaAdministrador"), Sesion().IdEmpresaAdministrador);
        p.open();
    }
    // When there are several rows, the last one is edited.
    p.last();
    if (p.isEmpty()) {
        p.append();
        idFila_ = 0;
        // A new row has no stored values to compare with.
        original_.clear();
    } else {
        p.edit();
        idFila_ = Entero(F("IDPREFERENCIAS"));
        original_ = FilaActual();
    }
    rellenados_.clear();
    elegidos_.clear();
    // Set only at the end, so a failure anywhere above leaves Aceptar with nothing to write.
    filaAbierta_ = true;
}

void TFormConfiguracion::RellenarPorDefecto(TPestanaPreferencias pestana)
{
    const TValoresPorDefecto* relleno = nullptr;
    // When several entries name the same tab, the last one is used.
    for (const TValoresPorDefecto& r : RellenosPorDefecto())
        if (r.pestana == pestana)
            relleno = &r;
    if (!relleno)
        return;
    const QStringList& grupos = relleno->grupos;
    // True when every group of the entry already has a value in that column; the fill step is then
    // skipped entirely.
    auto todos = [&](QString (*columna)(const QString&)) {
        return std::all_of(grupos.cbegin(), grupos.cend(),
                           [&](const QString& g) { return !Texto(columna(g)).isEmpty(); });
    };
    // When the row is not editing, steps 1 and 3 are skipped, but the lists are still set to the
    // stored values in steps 2 and 4.
    const bool editable = Preferencias().isEditing();

    // 1. The type by its exact name.
    if (editable && !todos(ColumnaNombre))
        for (const QString& g : grupos) {
            if (!Texto(ColumnaNombre(g)).isEmpty())
                continue;
            for (const QVariantList& tipo : tipos_)
                if (tipo.at(0).toString() == relleno->tipo) {
                    rellenados_.insert(g);
                    Poner(ColumnaNombre(g), tipo.at(0));
                    Poner(ColumnaIdTipo(g), tipo.at(1));
                    break;
                }
        }
    // 2. The container lists follow the stored type.
    for (const QString& g : grupos)
        EditorContenedora(g)->ParamByName(F("ParIdTipo")).valor = Entero(ColumnaIdTipo(g));
    // 3. The container by its exact name, with the container's line.
    if (editable && !todos(ColumnaContenedora))
        for (const QString& g : grupos) {
            if (!Texto(ColumnaContenedora(g)).isEmpty())
                continue;
            const QString buscada = GrupoPreferencia(g)->contenedora;
            const QList<QVariantList> lineas = db::rows(
                DatosSesion().BaseDatos, SentenciaLineasPorDefecto().join(QLatin1Char('\n')),
                {{F("ParIdTipo"), Entero(ColumnaIdTipo(g))}});
            for (const QVariantList& linea : lineas)
                if (linea.at(0).toString() == buscada) {
                    rellenados_.insert(g);
                    Poner(ColumnaContenedora(g), linea.at(0));
                    Poner(ColumnaIdLinea(g), linea.at(1));
                    break;
                }
        }
    // 4. The subfolder lists follow the stored type and container.
    for (const QString& g : grupos) {
        // Every group listed in a fill entry must have a subfolder editor, since the pointer is
        // used without a check.
        TkvDBEditLookup* sub = EditorSubcarpeta(g);
        sub->ParamByName(F("ParIdTipo")).valor = Entero(ColumnaIdTipo(g));
        sub->ParamByName(F("ParCarpeta")).valor = Texto(ColumnaContenedora(g));
    }
}

void TFormConfiguracion::ValoresPorDefectoFicheros()
{
    RellenarPorDefecto(TPestanaPreferencias::Ficheros);
}

void TFormConfiguracion::ValoresPorDefectoCompras()
{
    RellenarPorDefecto(TPestanaPreferencias::Compras);
}

void TFormConfiguracion::ValoresPorDefectoVentas()
{
    RellenarPorDefecto(TPestanaPreferencias::Ventas);
}

void TFormConfiguracion::ValoresPorDefectoCobros()
{
    RellenarPorDefecto(TPestanaPreferencias::Cobros);
}

void TFormConfiguracion::ValoresPorDefectoPagos()
{
    RellenarPorDefecto(TPestanaPreferencias::Pagos);
}

void TFormConfiguracion::ValoresPorDefectoContabilidad()
{
    RellenarPorDefecto(TPestanaPreferencias::Contabilidad);
}

void TFormConfiguracion::ValoresPorDefectoSAT()
{
    RellenarPorDefecto(TPestanaPreferencias::SAT);
}

void TFormConfiguracion::MostrarPestanas()
{
    const bool comercial = Sesion().EsProgramaComercial();
    for (TPestanaPreferencias pestana : PestanasPreferencias()) {
        if (pestana == TPestanaPreferencias::Expedientes)
            continue;
        const bool contabilidad = pestana == TPestanaPreferencias::Contabilidad;
        // The commercial program shows every tab except Contabilidad; any other program shows only
        // Contabilidad. Expedientes stays as `FormShow` left it, hidden.
        PageControlConfiguracion->setTabVisible(PageControlConfiguracion->indexOf(Pagina(pestana)),
                                                comercial != contabilidad);
    }
    PageControlConfiguracion->setCurrentWidget(comercial ? TabSheetFicheros : TabSheetContabilidad);
}

// ---- the chain -----------------------------------------------------------------

void TFormConfiguracion::TipoConfirmado(const QString& prefijo)
{
    // The row the user picked in the lookup.
    const TkvRxMemoryData* fila = EditorTipo(prefijo)->DataSetResultado();
    const int id = fila->fieldByName(F("IDTIPOSDOCUMENTOS")).asInteger();
    // Marks the group as the user's choice, so `Grabar` does not list it in `condicionales`.
    elegidos_.insert(prefijo);
    EditorContenedora(prefijo)->ParamByName(F("ParIdTipo")).valor = id;
    Poner(ColumnaIdTipo(prefijo), id);
}

void TFormConfiguracion::ContenedoraConfirmada(const QString& prefijo)
{
    TkvDBEditLookup* editor = EditorContenedora(prefijo);
    const TkvRxMemoryData* fila = editor->DataSetResultado();
    const QString carpeta = fila->fieldByName(F("CARPETACONTENEDORA")).asString();
    const int linea = fila->fieldByName(F("IDLINEASTIPODOCUMENTOS")).asInteger();
    // The type comes from the container editor's parameter, as set by `TipoConfirmado` or
    // `RellenarPorDefecto`.
    const int idTipo = editor->ParamByName(F("ParIdTipo")).valor.toInt();
    elegidos_.insert(prefijo);
    if (TkvDBEditLookup* sub = EditorSubcarpeta(prefijo)) {
        sub->ParamByName(F("ParIdTipo")).valor = idTipo;
        sub->ParamByName(F("ParCarpeta")).valor = carpeta;
        // A subfolder keeps its place only when the new container has it.
        const QString subcarpeta = Texto(ColumnaSubcarpeta(prefijo));
        if (!subcarpeta.isEmpty()) {
            // For example, if subfolder "S" exists under the new container, the group's line
            // becomes the line of "S" and the subfolder stays. If it does not exist, "S" is
            // cleared and the container's own line is stored.
            if (const std::optional<int> propia =
                    LineaDeSubcarpeta(DatosSesion().BaseDatos, idTipo, carpeta, subcarpeta)) {
                Poner(ColumnaIdLinea(prefijo), *propia);
                return;
            }
            Poner(ColumnaSubcarpeta(prefijo), QVariant());
        }
    }
    // Reached with no subfolder editor, an empty subfolder, or a subfolder the new container does
    // not have.
    Poner(ColumnaIdLinea(prefijo), linea);
}

void TFormConfiguracion::SubcarpetaConfirmada(const QString& prefijo)
{
    const TkvRxMemoryData* fila = EditorSubcarpeta(prefijo)->DataSetResultado();
    elegidos_.insert(prefijo);
    // A subfolder's own line replaces the container's line as the group's folder line.
    Poner(ColumnaIdLinea(prefijo), fila->fieldByName(F("IDLINEASTIPODOCUMENTOS")).asInteger());
}

// ---- OK and Cancel -------------------------------------------------------------

void TFormConfiguracion::BotonAceptarClick()
{
    if (!filaAbierta_) {
        // The preparation failed before the row was opened: nothing to write.
        reject();
        return;
    }
    // A shortcut leaves the focus in its editor: a code typed there is read
    // first, and a refused one keeps the window open on it.
    for (TkvDBEditLookup* editor : std::as_const(editores_))
        if (!editor->ConfirmarPendiente())
            return;
    const int id = Grabar();
    // From here the stored row is the data module's; the buffer is done.
    aceptada_ = true;
    filaAbierta_ = false;
    // Reread without editing, so the data module holds the stored row and no buffer is left open.
    ReleerFila(id, false);
    accept();
}

void TFormConfiguracion::BotonCancelarClick()
{
    reject();
}

void TFormConfiguracion::closeEvent(QCloseEvent* evento)
{
    // The title bar's close box is a Cancel, shown or not.
    if (!cerrando_)
        reject();
    QDialog::closeEvent(evento);
}

void TFormConfiguracion::done(int resultado)
{
    if (!cerrando_) {
        cerrando_ = true;
        if (!aceptada_) {
            // Read before `DescartarEdicion` clears `filaAbierta_`.
            const bool habiaFila = filaAbierta_;
            try {
                DescartarEdicion();
            } catch (const std::exception& e) {
                ErrorGeneral(e);
            }
            // Shown only when a row was open and `creacionGrabada_` is set.
            if (habiaFila && creacionGrabada_)
                MensajeAviso(kCreacionConservada);
        }
    }
    QDialog::done(resultado);
}
