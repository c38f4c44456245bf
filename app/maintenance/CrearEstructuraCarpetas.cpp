/*
 * A two-page wizard that replaces the whole folder configuration with a fixed template. The first
 * page explains the step and draws the template for the running program, commercial or accounting.
 * The second page asks for the shared root path and the first year of the yearly subfolders. The
 * data module then builds the structure. Pages are shown through an optional hook, or else
 * modally. PrepararEstructuraInicial runs the wizard at start-up when the types table is empty; an
 * unattended filing instead ends the run with a message on standard error.
 */
#include "CrearEstructuraCarpetas.h"

#include "SeleccionSubCarpetasDeEjercicios.h"
#include "data/ModuloDatos.h"
#include "messages/Excepciones.h"
#include "messages/Guardia.h"
#include "messages/Mensajes.h"
#include "messages/TratamientoErrores.h"
#include "startup/DesenlaceAlta.h"
#include "startup/FinPrograma.h"
#include "startup/ModuloSesion.h"
#include "startup/ValoresSesion.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>
#include <cstdio>
#include <db/Statement.h>
#include <memory>

namespace {

// Set through EstablecerMostrarPaginaAsistente; while it is empty every page runs with exec.
TMostrarPaginaAsistente mostrarPagina;

int mostrar(QDialog& pagina)
{
    // The hook's return value stands in for exec's, so it decides whether the first page counts as
    // accepted.
    return mostrarPagina ? mostrarPagina(pagina) : pagina.exec();
}

enum class TNivel
{
    Tipo,
    Contenedora,
    SubCarpeta
};

QLabel* caja(const QString& texto, TNivel nivel, QWidget* padre)
{
    auto* c = new QLabel(texto, padre);
    c->setAlignment(Qt::AlignCenter);
    c->setMargin(3);
    // Indexed by the level's enum value (Tipo 0, Contenedora 1, SubCarpeta 2), so this array must
    // keep the enum's order.
    static const char* const fondos[] = {"#fff2b3", "#d6e6ff", "#d9f2d0"};
    c->setStyleSheet(QStringLiteral("QLabel { border: 1px solid #404040; background: %1; }")
                         .arg(QLatin1String(fondos[int(nivel)])));
    if (nivel == TNivel::Tipo) {
        QFont negrita = c->font();
        negrita.setBold(true);
        c->setFont(negrita);
    }
    return c;
}

QLabel* cabecera(const QString& texto, QWidget* padre)
{
    auto* c = new QLabel(texto, padre);
    QFont negrita = c->font();
    negrita.setBold(true);
    negrita.setUnderline(true);
    c->setFont(negrita);
    c->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    return c;
}

int contarTipos()
{
    db::Statement st(DatosSesion().BaseDatos);
    st.setSql(QStringLiteral("SELECT COUNT(*) AS EXISTE FROM TIPOSDOCUMENTOS"));
    st.execute();
    // An empty result set counts as 0 types, the same as an empty table.
    const int total = st.fetch() ? st.value(0).toInt() : 0;
    st.close();
    return total;
}

// Unattended, nobody would see a window: say on standard error that nothing
// was filed and why, and end with a failure once the event loop runs.
void terminarArranque(const QString& motivo)
{
    // The fixed kTextoNoArchivado prefix comes first, then the reason in the local encoding; the
    // flush makes it appear before the exit that PedirFinPrograma(1) requests.
    std::fprintf(stderr, "legajario: %s%s\n", kTextoNoArchivado, motivo.toLocal8Bit().constData());
    std::fflush(stderr);
    PedirFinPrograma(1);
}

} // namespace

// ---- first page ------------------------------------------------------------

TFormCrearEstructuraCarpetas::TFormCrearEstructuraCarpetas(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FormCrearEstructuraCarpetas"));
    setWindowTitle(QStringLiteral("  Asistente Creación Estructura"));
    CrearControles();
}

TFormCrearEstructuraCarpetas::~TFormCrearEstructuraCarpetas() = default;

QList<TFormCrearEstructuraCarpetas::TTipoDibujo>
TFormCrearEstructuraCarpetas::DibujoPlantilla(bool comercial)
{
    // The accounting program gets one type with six containers; the commercial program gets six
    // types.
    if (!comercial) {
        return {{QStringLiteral("CONTABILIDAD"),
                 {QStringLiteral("FACTURAS COMPRA"), QStringLiteral("FACTURAS  VENTA"),
                  QStringLiteral("PAGOS"), QStringLiteral("COBROS"), QStringLiteral("APUNTES"),
                  QStringLiteral("OTROS")}}};
    }
    return {
        {QStringLiteral("FICHEROS"),
         {QStringLiteral("CLIENTES"), QStringLiteral("PROVEEDORES"),
          QStringLiteral("MANDATOS COBRO")}},
        {QStringLiteral("COMPRAS"),
         {QStringLiteral("PEDIDOS"), QStringLiteral("ALBARANES"), QStringLiteral("FACTURAS"),
          QStringLiteral("FACTURAS-E"), QStringLiteral("LISTADOS")}},
        {QStringLiteral("VENTAS"),
         {QStringLiteral("PRESUPUESTOS"), QStringLiteral("PEDIDOS"), QStringLiteral("ALBARANES"),
          QStringLiteral("FACTURAS"), QStringLiteral("FACTURAS-E"), QStringLiteral("LISTADOS")}},
        {QStringLiteral("COBROS"), {QStringLiteral("RECIBOS"), QStringLiteral("LISTADOS")}},
        {QStringLiteral("PAGOS"), {QStringLiteral("RECIBOS"), QStringLiteral("LISTADOS")}},
        {QStringLiteral("SAT"), {QStringLiteral("FORMULARIOS")}}};
}

QStringList TFormCrearEstructuraCarpetas::TextoExplicacion()
{
    return {QString(),
            QStringLiteral("  Esta opción nos permitirá crear de forma sencilla la estructura de "
                           "carpetas según la plantilla que se detalla,"),
            QStringLiteral("  pudiendo elegir dentro de cada carpeta contenedora la creación de "
                           "tantas carpetas por ejercicio como se desee. "),
            QString(),
            QStringLiteral("  Este proceso ELIMINARÁ toda la configuración de Carpetas existente "
                           "dejando la estructura según la Plantilla.")};
}

QString TFormCrearEstructuraCarpetas::TextoSubCarpetas()
{
    // Only sample text for the drawing; the real years come from the second page.
    return QStringLiteral("2008 - 2009 - 2010 ...");
}

void TFormCrearEstructuraCarpetas::CrearControles()
{
    auto* principal = new QVBoxLayout(this);

    LabelTitulo =
        new QLabel(QStringLiteral("Creación Estructura de Carpetas según Plantilla"), this);
    QFont grande = LabelTitulo->font();
    grande.setBold(true);
    grande.setPointSizeF(grande.pointSizeF() * 1.4);
    LabelTitulo->setFont(grande);
    LabelTitulo->setAlignment(Qt::AlignCenter);
    principal->addWidget(LabelTitulo);

    MemoExplicacion = new QPlainTextEdit(this);
    MemoExplicacion->setReadOnly(true);
    MemoExplicacion->setLineWrapMode(QPlainTextEdit::NoWrap);
    MemoExplicacion->setPlainText(TextoExplicacion().join(QLatin1Char('\n')));
    // Fixed at seven line heights, enough for the five lines of TextoExplicacion.
    MemoExplicacion->setFixedHeight(MemoExplicacion->fontMetrics().lineSpacing() * 7);
    principal->addWidget(MemoExplicacion);

    principal->addWidget(CrearDibujo(), 1);

    auto* botones = new QHBoxLayout;
    botones->addStretch();
    BotonAceptar = new QPushButton(QStringLiteral("&Aceptar"), this);
    BotonCancelar = new QPushButton(QStringLiteral("&Cancelar"), this);
    botones->addWidget(BotonAceptar);
    botones->addWidget(BotonCancelar);
    principal->addLayout(botones);

    // Accept and reject alone decide the page's result that AsistenteCrearEstructura checks.
    connect(BotonAceptar, &QPushButton::clicked, this, &QDialog::accept);
    connect(BotonCancelar, &QPushButton::clicked, this, &QDialog::reject);
}

// Three rows: the types, their containers below each, and one subfolder box
// under all of them. Both variants are built; the show hides one.
QWidget* TFormCrearEstructuraCarpetas::CrearDibujo()
{
    PanelPlantilla = new QWidget(this);
    PanelPlantilla->setObjectName(QStringLiteral("PanelPlantilla"));
    auto* rejilla = new QGridLayout(PanelPlantilla);
    rejilla->setHorizontalSpacing(8);
    rejilla->setVerticalSpacing(12);
    rejilla->addWidget(cabecera(QStringLiteral("Tipos de Documentos"), PanelPlantilla), 0, 0);
    rejilla->addWidget(cabecera(QStringLiteral("Carpetas Contenedoras"), PanelPlantilla), 1, 0);
    rejilla->addWidget(cabecera(QStringLiteral("SubCarpetas"), PanelPlantilla), 2, 0);
    // Column 0 holds the row headings, so the commercial boxes start at column 1 and the
    // accounting ones follow them. With 6 commercial types and 1 accounting type, columns 1 to 7
    // are used and columna ends at 8.
    int columna = AnadirVariante(*rejilla, 1, true, CajasComercial);
    columna = AnadirVariante(*rejilla, columna, false, CajasContabilidad);
    CajaSubCarpetas = caja(TextoSubCarpetas(), TNivel::SubCarpeta, PanelPlantilla);
    // The subfolder box spans columna - 1 columns from column 1, so it lies under both variants;
    // in the example that is 7 columns.
    rejilla->addWidget(CajaSubCarpetas, 2, 1, 1, columna - 1);
    rejilla->setRowStretch(1, 1);
    return PanelPlantilla;
}

int TFormCrearEstructuraCarpetas::AnadirVariante(QGridLayout& rejilla, int columna, bool comercial,
                                                 QList<QLabel*>& cajas)
{
    // Each type takes one column, with its containers stacked below it in row 1; every box also
    // goes into cajas so FormShow can hide that variant.
    for (const TTipoDibujo& t : DibujoPlantilla(comercial)) {
        QLabel* tipo = caja(t.tipo, TNivel::Tipo, PanelPlantilla);
        cajas << tipo;
        rejilla.addWidget(tipo, 0, columna);
        auto* pila = new QVBoxLayout;
        pila->setSpacing(4);
        for (const QString& c : t.contenedoras) {
            QLabel* contenedora = caja(c, TNivel::Contenedora, PanelPlantilla);
            cajas << contenedora;
            pila->addWidget(contenedora);
        }
        pila->addStretch();
        rejilla.addLayout(pila, 1, columna);
        ++columna;
    }
    // Returns the first column after this variant, where the next one starts.
    return columna;
}

void TFormCrearEstructuraCarpetas::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Spontaneous show events come from the window system, for example a restore after minimizing;
    // only the program's own show reapplies the variant.
    if (!event->spontaneous())
        FormShow();
}

void TFormCrearEstructuraCarpetas::FormShow()
{
    const bool comercial = Sesion().EsProgramaComercial();
    // Only one variant stays visible, chosen by the running program, and adjustSize shrinks the
    // window to it.
    for (QLabel* c : CajasComercial)
        c->setVisible(comercial);
    for (QLabel* c : CajasContabilidad)
        c->setVisible(!comercial);
    adjustSize();
}

// ---- the wizard ------------------------------------------------------------

void EstablecerMostrarPaginaAsistente(TMostrarPaginaAsistente mostrar)
{
    mostrarPagina = std::move(mostrar);
}

bool AsistenteCrearEstructura(QWidget* padre, TUsoAsistente uso)
{
    {
        // The first page lives in its own block, so it is destroyed before the second page opens.
        auto primera = std::make_unique<TFormCrearEstructuraCarpetas>(padre);
        if (mostrar(*primera) != QDialog::Accepted)
            return false;
    }
    auto segunda = std::make_unique<TFormSeleccionSubCarpetasDeEjercicios>(padre);
    mostrar(*segunda);
    // The second page is judged by Aceptado() and not by its exec result.
    if (!segunda->Aceptado())
        return false;
    // Both answers are copied out before the page is destroyed.
    const QString raiz = segunda->RutaCompartida();
    const int primerEjercicio = segunda->PrimerEjercicio();
    segunda.reset();
    // A first start returns CrearEstructuraInicial's own result. A later run builds the default
    // structure and always reports true.
    if (uso == TUsoAsistente::PrimerArranque)
        return Datos().CrearEstructuraInicial(raiz, primerEjercicio);
    Datos().CrearEstructuraPorDefecto(raiz, primerEjercicio);
    return true;
}

bool PrepararEstructuraInicial(QWidget* padre)
{
    // A start-up that could not open the module database has said so already.
    if (!ExisteDatosSesion() || !ExisteDatos() || !DatosSesion().BaseDatos.isOpen())
        return true;
    // Only an unattended filing has nobody to answer the wizard: declined,
    // and the run ends. Any other start shows it and goes on, with or
    // without a structure.
    const bool desatendida = Sesion().AltaDesatendida();
    QString motivo;
    try {
        // Any existing type means a structure is already there, and the wizard is not offered.
        if (contarTipos() > 0)
            return true;
        if (!desatendida) {
            // The wizard's outcome is ignored here: an interactive start goes on even without a
            // structure.
            AsistenteCrearEstructura(padre, TUsoAsistente::PrimerArranque);
            return true;
        }
        motivo = QStringLiteral("no se ha creado la estructura de carpetas (asistente "
                                "cancelado): no hay ninguna carpeta donde archivar el documento.");
    } catch (const std::exception& e) {
        if (!desatendida) {
            // Reported as any action's error; the program goes on without a
            // folder structure and offers the wizard again on the next start.
            InformarExcepcionEnCurso();
            return true;
        }
        motivo = QStringLiteral("no se ha podido crear la estructura de carpetas: ") +
                 MensajeExcepcion(e);
    }
    // Reached only for an unattended filing, whether the structure was missing or failed to build;
    // false tells the caller the run cannot file.
    terminarArranque(motivo);
    return false;
}
