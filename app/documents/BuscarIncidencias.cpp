#include "BuscarIncidencias.h"

#include "data/ModuloDatos.h"
#include "messages/Abridores.h"
#include "messages/Guardia.h"
#include "messages/Mensajes.h"
#include "startup/ModuloSesion.h"
#include "startup/ValoresSesion.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScopeGuard>
#include <QSet>
#include <QShowEvent>
#include <QVBoxLayout>
#include <algorithm>
#include <db/Field.h>
#include <db/Query.h>
#include <db/Statement.h>
#include <db/StatementHelpers.h>
#include <db/TransactionUnit.h>
#include <files/PathRules.h>
#include <kvDBGrid.h>
#include <kvRxMemoryData.h>

// A long step over the memory table: the grid is detached from it and shows
// the rows once at the end; the wait cursor is up and the program's events,
// other than the user's input, are served every 50 ms, so the window is
// drawn and nothing starts meanwhile (a step of a delete runs in one
// transaction that another window's query would commit half done). A window closed meanwhile
// is deleted only once the step is over.
class TTrabajoLargo
{
public:
    explicit TTrabajoLargo(TkvDBGrid& rejilla) : rejilla_(rejilla), memoria_(*Datos().RxIncidencias)
    {
        memoria_.disableControls();
        rejilla_.setDataSource(nullptr);
        QApplication::setOverrideCursor(Qt::WaitCursor);
        reloj_.start();
    }
    ~TTrabajoLargo()
    {
        QApplication::restoreOverrideCursor();
        memoria_.enableControls();
        rejilla_.setDataSource(Datos().dsIncidencias);
    }
    TTrabajoLargo(const TTrabajoLargo&) = delete;
    TTrabajoLargo& operator=(const TTrabajoLargo&) = delete;

    void Servir()
    {
        if (reloj_.elapsed() < 50)
            return;
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        reloj_.restart();
    }

private:
    TkvDBGrid& rejilla_;
    TkvRxMemoryData& memoria_;
    QElapsedTimer reloj_;
};

namespace {

QString F(const char* nombre)
{
    return QString::fromLatin1(nombre);
}

const QString kNota = QStringLiteral("Esta opción eliminará las fichas de los documentos "
                                     "seleccionadas que no se encuentren enlazadas a ningún "
                                     "fichero externo.");

const char* const kColumnas[][3] = {
    {"Seleccionar", "10", "Seleccionar"},
    {"TITULO_FICHERO", "50", "Título Fichero"},
    {"NOMBRE_FICHERO", "50", "Nombre Fichero"},
    {"RUTACARPETACOMPARTIDA", "50", "Ruta carpeta Compartida"},
    {"CARPETACONTENEDORA", "50", "Carpeta Contenedora"},
    {"SUBCARPETA", "50", "SubCarpeta"},
    {"NUMERO_REGISTRO", "10", "Nº Registro"},
    {"ORIGEN_DOCUMENTO", "35", "Origen del Documento"},
    {"VERSION_DOCUMENTO", "4", "Versión"},
    {"USUARIOALTA", "35", "Usuario Alta"},
    {"FECHAALTA", "10", "Fecha Alta"},
    {"USUARIOMODIFICACION", "35", "Usuario Modificación"},
    {"FECHAMODIFICACION", "10", "Fecha Modificación"},
    {"RUTAFICHERO_SERVIDOR", "100", "Ruta Fichero Servidor"},
    {"RUTAFICHERO_ORIGINAL", "100", "Ruta Fichero Original"},
    {"NUMERO_DOCUMENTO", "35", "Número Documento"},
    {"FECHA_DOCUMENTO", "10", "Fecha Documento"},
    {"CUENTA", "12", "Cuenta"},
    {"NOMBRECUENTA", "50", "Nombre Cuenta"},
    {"NIF", "20", "N.I.F."},
    {"TELEFONO", "15", "Teléfono"},
    {"FAX", "15", "Fax."},
    {"PALABRAS_CLAVE", "50", "Palabras Clave"},
    {"OBSERVACIONES", "50", "Observaciones"},
    {"NOMBRETIPODOCUMENTO", "50", "Tipo Documento"},
};

QPushButton* Boton(QWidget* padre, const char* nombre, const QString& texto, const QString& ayuda)
{
    auto* boton = new QPushButton(texto, padre);
    boton->setObjectName(QLatin1String(nombre));
    boton->setToolTip(ayuda);
    return boton;
}

// Only what is gone from the database leaves the list.
void QuitarDeLaLista(const QSet<int>& borradas, TTrabajoLargo& trabajo)
{
    TkvRxMemoryData& memoria = *Datos().RxIncidencias;
    memoria.first();
    while (!memoria.eof()) {
        trabajo.Servir();
        if (borradas.contains(memoria.fieldByName(F("IDDOCUMENTOS")).asInteger()))
            memoria.remove();
        else
            memoria.next();
    }
    memoria.first();
}

// Sorted a run at a time, then the runs merged pairwise, the window served
// between them: one sort of tens of thousands of rows would hold it for as
// long as it takes. Stable, as one std::stable_sort would be.
template <typename Fila, typename Menor>
void OrdenarSirviendo(QList<Fila>& filas, Menor menor, TTrabajoLargo& trabajo)
{
    constexpr qsizetype kTramo = 2048;
    const qsizetype n = filas.size();
    const auto en = [&filas](qsizetype i) { return filas.begin() + i; };
    for (qsizetype i = 0; i < n; i += kTramo) {
        std::stable_sort(en(i), en(std::min(n, i + kTramo)), menor);
        trabajo.Servir();
    }
    for (qsizetype ancho = kTramo; ancho < n; ancho *= 2) {
        for (qsizetype i = 0; i + ancho < n; i += 2 * ancho) {
            std::inplace_merge(en(i), en(i + ancho), en(std::min(n, i + 2 * ancho)), menor);
            trabajo.Servir();
        }
    }
}

// A forced-write commit costs about in proportion to the records it
// deletes, and a loaded disk makes it several times dearer: each step is
// sized from the last one's commit, so that no commit holds the window for
// much longer than kMsPorCommit, whatever the disk. The first step is a
// small one and a step at most doubles the last: a commit also has a fixed
// cost, which a small fast step would make look cheaper per record.
constexpr qint64 kMsPorCommit = 100;
constexpr qsizetype kFichasMinimas = 50;
constexpr qsizetype kFichasPrimerPaso = 250;

// The scan's line is written again every so many documents; it is drawn
// whenever the window is served.
constexpr qsizetype kAvisoCada = 500;

qsizetype FichasDelPasoSiguiente(qsizetype fichas, qint64 msCommit)
{
    const qsizetype tope = std::min(2 * fichas, TFormBuscarIncidencias::kFichasPorPaso);
    if (msCommit <= 0)
        return tope;
    return std::clamp(qsizetype(fichas * kMsPorCommit / msCommit), kFichasMinimas, tope);
}

} // namespace

TFormBuscarIncidencias::TFormBuscarIncidencias(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("FormBuscarIncidencias"));
    setWindowTitle(QStringLiteral("  Buscar Incidencias"));
    setAutoFillBackground(true);
    CrearControles();
}

TFormBuscarIncidencias::~TFormBuscarIncidencias() = default;

void TFormBuscarIncidencias::CrearControles()
{
    auto* columna = new QVBoxLayout(this);
    auto* titulo = new QLabel(QStringLiteral("Búsqueda de Documentos inexistentes"), this);
    titulo->setObjectName(QStringLiteral("LabelTitulo"));
    columna->addWidget(titulo);
    auto* arriba = new QHBoxLayout;
    BitBtnVerDocumento =
        Boton(this, "BitBtnVerDocumento",
              QStringLiteral("  Eliminar Fichas de Documentos sin fichero enlazado"), kNota);
    arriba->addWidget(BitBtnVerDocumento);
    auto* nota = new QLabel(QStringLiteral("  Esta opción eliminará las fichas de los documentos "
                                           "seleccionadas que no se \n  encuentren enlazadas a "
                                           "ningún fichero externo."),
                            this);
    arriba->addWidget(nota, 1);
    columna->addLayout(arriba);

    kvDBGridLista = new TkvDBGrid(this);
    kvDBGridLista->setObjectName(QStringLiteral("kvDBGridLista"));
    kvDBGridLista->setFiltrarRejillas(true);
    kvDBGridLista->setAllowInsert(false);
    kvDBGridLista->setDataSource(Datos().dsIncidencias);
    QStringList lineas;
    for (const auto& c : kColumnas)
        lineas << QString::fromUtf8(c[0]) + QLatin1Char('\t') + QLatin1String(c[1]) +
                      QLatin1Char('\t') + QString::fromUtf8(c[2]);
    kvDBGridLista->setSelected(lineas);
    ConectarRejilla();
    columna->addWidget(kvDBGridLista, 1);
    BarraProgreso = new QProgressBar(this);
    BarraProgreso->setObjectName(QStringLiteral("BarraProgreso"));
    BarraProgreso->setFormat(QStringLiteral("%v de %m fichas eliminadas"));
    BarraProgreso->hide();
    columna->addWidget(BarraProgreso);
    EtiquetaRevision = new QLabel(this);
    EtiquetaRevision->setObjectName(QStringLiteral("EtiquetaRevision"));
    EtiquetaRevision->hide();
    columna->addWidget(EtiquetaRevision);

    auto* abajo = new QHBoxLayout;
    kvBotonEliminarSeleccion =
        Boton(this, "kvBotonEliminarSeleccion", QStringLiteral("Eliminar Selección"),
              QStringLiteral("Eliminar la selección de todos los registros"));
    kvBotonSeleccionarTodos =
        Boton(this, "kvBotonSeleccionarTodos", QStringLiteral("Seleccionar Todos"),
              QStringLiteral("Seleccionar todos los registros"));
    kvBoton1 = Boton(this, "kvBoton1", QStringLiteral("Cerrar"), QString());
    abajo->addWidget(kvBotonEliminarSeleccion);
    abajo->addWidget(kvBotonSeleccionarTodos);
    abajo->addStretch(1);
    abajo->addWidget(kvBoton1);
    columna->addLayout(abajo);

    ConectarProtegido(kvBotonSeleccionarTodos, &QPushButton::clicked, this,
                      [this] { Seleccionar(true); });
    ConectarProtegido(kvBotonEliminarSeleccion, &QPushButton::clicked, this,
                      [this] { Seleccionar(false); });
    ConectarProtegido(BitBtnVerDocumento, &QPushButton::clicked, this,
                      [this] { EliminarSeleccionados(); });
    ConectarProtegido(kvBoton1, &QPushButton::clicked, this, [this] { Cerrar(); });
}

// The tick column shows a check box; a click on it flips it.
void TFormBuscarIncidencias::ConectarRejilla()
{
    // The cell's own row: the field holds the current row's value.
    kvDBGridLista->OnDrawColumnCell = [](QPainter& pintor, QStyleOptionViewItem& opcion,
                                         const QModelIndex& celda, db::Field* campo) {
        if (!campo || campo->fieldName() != F("Seleccionar"))
            return false;
        PintarCasillaCelda(pintor, opcion, celda.data(Qt::DisplayRole).toInt() == 1);
        return true;
    };
    ConectarProtegido(kvDBGridLista, &QTableView::clicked, this, [this](const QModelIndex&) {
        const db::Field* campo = kvDBGridLista->CampoActual();
        if (campo && campo->fieldName() == F("Seleccionar"))
            CambiarSeleccionActual();
    });
}

void TFormBuscarIncidencias::CambiarSeleccionActual()
{
    TkvRxMemoryData& memoria = *Datos().RxIncidencias;
    if (!memoria.isActive() || memoria.isEmpty())
        return;
    if (!memoria.isEditing())
        memoria.edit();
    db::Field& marca = memoria.fieldByName(F("Seleccionar"));
    marca.setValue(marca.asInteger() == 1 ? 0 : 1);
    memoria.post();
}

void TFormBuscarIncidencias::showEvent(QShowEvent* evento)
{
    QWidget::showEvent(evento);
    if (!evento->spontaneous())
        Proteger([this] { FormShow(); });
}

void TFormBuscarIncidencias::FormShow()
{
    TkvRxMemoryData& memoria = *Datos().RxIncidencias;
    raicesInaccesibles_.clear();
    if (!memoria.isActive())
        memoria.open();
    Revisar();
    memoria.first();
    if (!raicesInaccesibles_.isEmpty())
        MensajeAviso(QStringLiteral("No se puede acceder a la carpeta compartida:\r\n") +
                     raicesInaccesibles_.join(QStringLiteral("\r\n")) +
                     QStringLiteral("\r\nSus documentos no se han revisado."));
}

QString TFormBuscarIncidencias::TextoRevisados(qsizetype revisados, qsizetype faltan)
{
    return QStringLiteral("Documentos revisados: %L1. Sin fichero: %L2.")
        .arg(revisados)
        .arg(faltan);
}

QString TFormBuscarIncidencias::TextoPreparando(qsizetype listados, qsizetype faltan)
{
    return QStringLiteral("Preparando la lista: %L1 de %L2 documentos sin fichero.")
        .arg(listados)
        .arg(faltan);
}

// Every listed document whose file is gone goes into the memory table, in
// the order of file type and file name; a line under the grid tells how far
// it got. The list is read unsorted and the missing ones sorted here: the
// engine's sort of the whole list would hold the window for as long as it
// takes, before the first row.
void TFormBuscarIncidencias::Revisar()
{
    TTrabajoLargo trabajo(*kvDBGridLista);
    Datos().RxIncidencias->emptyTable();
    EtiquetaRevision->setText(TextoRevisados(0, 0));
    EtiquetaRevision->show();
    const auto ocultar = qScopeGuard([this] { EtiquetaRevision->hide(); });
    QList<TFilaIncidencia> faltan = LeerFaltan(trabajo);
    // Nulls first, then by character code, as the engine orders these columns.
    OrdenarSirviendo(
        faltan,
        [](const TFilaIncidencia& a, const TFilaIncidencia& b) { return a.orden < b.orden; },
        trabajo);
    // Each row's values go as soon as the memory table has them: the list
    // and the table are not held whole at once.
    for (qsizetype i = 0; i < faltan.size(); ++i) {
        if (i % kAvisoCada == 0)
            EtiquetaRevision->setText(TextoPreparando(i, faltan.size()));
        trabajo.Servir();
        CopiarFila(faltan.at(i));
        faltan[i] = {};
    }
}

// The documents of the company and calling program, read forward with a
// statement of its own: the browser's list, open or not, keeps its statement
// and its rows, and no row read is kept but the missing ones.
QList<TFormBuscarIncidencias::TFilaIncidencia>
TFormBuscarIncidencias::LeerFaltan(TTrabajoLargo& trabajo)
{
    const TValoresSesion& s = Sesion();
    QStringList sentencia = TDatos::SeleccionDocumentos();
    sentencia << QStringLiteral("WHERE (LINEASTIPODOCUMENTOS.IDLINEASTIPODOCUMENTOS <> -1) AND "
                                "(DOCUMENTOS.IDDOCUMENTOS IS NOT NULL)")
              << QStringLiteral("AND (DOCUMENTOS.ID_EMPRESAADMINISTRADOR = "
                                ":ParIdEmpresaAdministrador) AND (DOCUMENTOS.PROGRAMAORIGEN = "
                                ":ParOrigen)");
    db::Statement lista(DatosSesion().BaseDatos);
    lista.setSql(sentencia.join(QLatin1Char('\n')));
    lista.setParam(F("ParIdEmpresaAdministrador"), s.IdEmpresaAdministrador);
    lista.setParam(F("ParOrigen"), s.ProgramaOrigen);
    lista.execute();
    const auto cerrar = qScopeGuard([&lista] { lista.close(); });
    const TColumnasLista columnas = ColumnasLista(lista);
    QList<TFilaIncidencia> faltan;
    QStringList alcanzables;
    qsizetype revisados = 0;
    while (lista.fetch()) {
        if (revisados % kAvisoCada == 0)
            EtiquetaRevision->setText(TextoRevisados(revisados, faltan.size()));
        trabajo.Servir();
        ++revisados;
        const QString raiz = lista.value(columnas.raiz).toString();
        if (raicesInaccesibles_.contains(raiz))
            continue;
        if (!alcanzables.contains(raiz)) {
            // An unmounted share would make every file of it look missing.
            if (raiz.isEmpty() || !QDir(files::toNative(raiz)).exists()) {
                raicesInaccesibles_ << raiz;
                continue;
            }
            alcanzables << raiz;
        }
        const QString ruta = lista.value(columnas.ruta).toString();
        // A folder standing at the path is not the document's file.
        if (!ruta.isEmpty() && QFileInfo(files::toNative(ruta)).isFile())
            continue;
        faltan.append(LeerFila(lista, columnas));
    }
    EtiquetaRevision->setText(TextoRevisados(revisados, faltan.size()));
    return faltan;
}

// Where the list has each value the scan reads: the first column of a name,
// as a dataset's field of that name would be.
TFormBuscarIncidencias::TColumnasLista TFormBuscarIncidencias::ColumnasLista(db::Statement& lista)
{
    QHash<QString, int> porNombre;
    for (int i = lista.columnCount() - 1; i >= 0; --i)
        porNombre.insert(lista.column(i).name.toUpper(), i);
    TColumnasLista c;
    c.raiz = porNombre.value(F("RUTACARPETACOMPARTIDA"), -1);
    c.ruta = porNombre.value(F("RUTAFICHERO_SERVIDOR"), -1);
    for (const char* clave : {"TIPO_FICHERO", "NOMBRE_FICHERO"})
        c.orden.append(porNombre.value(F(clave), -1));
    for (db::Field* campo : Datos().RxIncidencias->fieldList())
        c.valores.append(porNombre.value(campo->fieldName().toUpper(), -1));
    return c;
}

// The values of the memory row's columns that the list has.
TFormBuscarIncidencias::TFilaIncidencia
TFormBuscarIncidencias::LeerFila(const db::Statement& lista, const TColumnasLista& columnas)
{
    TFilaIncidencia fila;
    for (int i : columnas.orden) {
        const QVariant valor = lista.value(i);
        fila.orden.append({!valor.isNull(), valor.toString()});
    }
    fila.valores.reserve(columnas.valores.size());
    for (int i : columnas.valores)
        fila.valores.append(i >= 0 ? lista.value(i) : QVariant());
    return fila;
}

void TFormBuscarIncidencias::CopiarFila(const TFilaIncidencia& fila)
{
    TkvRxMemoryData& memoria = *Datos().RxIncidencias;
    memoria.append();
    const QList<db::Field*> campos = memoria.fieldList();
    for (qsizetype i = 0; i < campos.size(); ++i)
        if (fila.valores.at(i).isValid())
            campos.at(i)->setValue(fila.valores.at(i));
    memoria.fieldByName(F("Seleccionar")).setValue(1);
    memoria.post();
}

void TFormBuscarIncidencias::Seleccionar(bool marcar)
{
    TkvRxMemoryData& memoria = *Datos().RxIncidencias;
    if (!memoria.isActive())
        return;
    memoria.checkBrowseMode();
    TTrabajoLargo trabajo(*kvDBGridLista);
    for (memoria.first(); !memoria.eof(); memoria.next()) {
        trabajo.Servir();
        memoria.edit();
        memoria.fieldByName(F("Seleccionar")).setValue(marcar ? 1 : 0);
        memoria.post();
    }
    memoria.first();
}

void TFormBuscarIncidencias::EliminarSeleccionados()
{
    TkvRxMemoryData& memoria = *Datos().RxIncidencias;
    if (!memoria.isActive())
        return;
    memoria.checkBrowseMode();
    const QList<int> ids = Marcadas();
    if (ids.isEmpty())
        return;
    if (!ConfirmarProceso(QStringLiteral("Eliminar Fichas de Documentos"),
                          PreguntaEliminar(ids.size())))
        return;
    EliminarFichas(ids);
}

QString TFormBuscarIncidencias::PreguntaEliminar(qsizetype fichas)
{
    if (fichas == 1)
        return QStringLiteral("¿Desea eliminar la ficha de documento seleccionada? El fichero no "
                              "se toca.");
    return QStringLiteral("¿Desea eliminar las %1 fichas de documentos seleccionadas? Los "
                          "ficheros no se tocan.")
        .arg(fichas);
}

QList<int> TFormBuscarIncidencias::Marcadas()
{
    TkvRxMemoryData& memoria = *Datos().RxIncidencias;
    TTrabajoLargo trabajo(*kvDBGridLista);
    QList<int> ids;
    for (memoria.first(); !memoria.eof(); memoria.next()) {
        trabajo.Servir();
        if (memoria.fieldByName(F("Seleccionar")).asInteger() == 1)
            ids << memoria.fieldByName(F("IDDOCUMENTOS")).asInteger();
    }
    memoria.first();
    return ids;
}

// In steps of at most kFichasPorPaso records, each committed on its own and
// sized so that no commit holds the window for long; between steps the
// window is drawn and its bar shows how far the delete got. A failure undoes
// its own step only: the steps committed before it are gone from the list,
// the rest stays.
void TFormBuscarIncidencias::EliminarFichas(const QList<int>& ids)
{
    TTrabajoLargo trabajo(*kvDBGridLista);
    BarraProgreso->setRange(0, int(ids.size()));
    BarraProgreso->setValue(0);
    BarraProgreso->show();
    const auto ocultar = qScopeGuard([this] { BarraProgreso->hide(); });
    db::Database& base = DatosSesion().BaseDatos;
    db::Statement asociados(base);
    asociados.setSql(QStringLiteral("DELETE FROM DOCUMENTOSASOCIADOS WHERE (ID_DOCUMENTO = "
                                    ":ParId) OR (ID_DOCUMENTOASOCIADO = :ParId);"));
    db::Statement documento(base);
    documento.setSql(QStringLiteral("DELETE FROM DOCUMENTOS WHERE (IDDOCUMENTOS = :ParId);"));
    QSet<int> borradas;
    try {
        qsizetype fichas = kFichasPrimerPaso;
        for (qsizetype desde = 0; desde < ids.size();) {
            const QList<int> paso = ids.mid(desde, fichas);
            desde += paso.size();
            {
                // A step all or none; the retaining end keeps the browser's
                // cursors open.
                db::TransactionUnit unidad(base, db::TransactionUnit::Ending::Retaining);
                for (int id : paso) {
                    trabajo.Servir();
                    const QVariantMap parametros{{F("ParId"), id}};
                    db::execute(asociados, parametros);
                    db::execute(documento, parametros);
                }
                QElapsedTimer commit;
                commit.start();
                unidad.commit();
                fichas = FichasDelPasoSiguiente(fichas, commit.elapsed());
            }
            borradas.unite(QSet<int>(paso.cbegin(), paso.cend()));
            BarraProgreso->setValue(int(borradas.size()));
            trabajo.Servir();
        }
    } catch (...) {
        QuitarDeLaLista(borradas, trabajo);
        throw;
    }
    QuitarDeLaLista(borradas, trabajo);
}

void TFormBuscarIncidencias::Cerrar()
{
    Datos().RxIncidencias->close();
    IrAtras(this);
}
