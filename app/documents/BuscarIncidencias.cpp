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
#include <kvPreguntas.h>
#include <kvRxMemoryData.h>

// A long step over the memory table: the grid is detached from it and shows
// the rows once at the end; the wait cursor is up and the program's events,
// other than the user's input, are served every 50 ms, so the window is
// drawn and nothing starts meanwhile (a step of a delete runs in one
// transaction that another window's query would commit half done). A window
// closed meanwhile is deleted only once the step is over. The cursor is the
// program's managed one: a message shown meanwhile gets the plain arrow.
class TTrabajoLargo
{
public:
    explicit TTrabajoLargo(TkvDBGrid& rejilla) : rejilla_(rejilla), memoria_(*Datos().RxIncidencias)
    {
        memoria_.disableControls();
        rejilla_.setDataSource(nullptr);
        reloj_.start();
    }
    ~TTrabajoLargo()
    {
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
    TkvCursorEspera espera_;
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

// What the committed steps of a delete did: the records gone from the
// database leave the list, those left in it are unticked.
void AplicarALaLista(const QSet<int>& fuera, const QSet<int>& quedan, TTrabajoLargo& trabajo)
{
    TkvRxMemoryData& memoria = *Datos().RxIncidencias;
    memoria.first();
    while (!memoria.eof()) {
        trabajo.Servir();
        const int id = memoria.fieldByName(F("IDDOCUMENTOS")).asInteger();
        if (fuera.contains(id)) {
            memoria.remove();
            continue;
        }
        if (quedan.contains(id)) {
            memoria.edit();
            memoria.fieldByName(F("Seleccionar")).setValue(0);
            memoria.post();
        }
        memoria.next();
    }
    memoria.first();
}

// The text for one record, or the other with the count.
QString SegunFichas(qsizetype fichas, const QString& una, const QString& varias)
{
    return fichas == 1 ? una : varias.arg(fichas);
}

// Each record of the list is deleted with its associations only when it
// still carries the stamp the scan read, to the millisecond as the program
// reads stamps: the check is the delete's own condition, so no other user's
// save comes between them, and the associations go only once the record has.
// A record changed or held by another user comes back with state 1, one
// already gone with state 2; a handled error undoes only the statement it
// broke, hence each record's work in an inner block. The list holds
// "id,days,ms;" per record, its stamp in days and milliseconds from
// 2000-01-01, both empty for none: the dialect has no 64-bit integer, and
// one text of fixed form is prepared once for every step.
const QString kBorrarSinCambios = QStringLiteral(
    "EXECUTE BLOCK (LISTA VARCHAR(32000) = :ParLista) RETURNS (ID INTEGER, ESTADO SMALLINT) AS\n"
    "DECLARE P INTEGER = 1;\n"
    "DECLARE Q INTEGER;\n"
    "DECLARE R INTEGER;\n"
    "DECLARE S INTEGER;\n"
    "DECLARE SELLO TIMESTAMP;\n"
    "BEGIN\n"
    "  WHILE (P < CHAR_LENGTH(LISTA)) DO\n"
    "  BEGIN\n"
    "    Q = POSITION(',', LISTA, P);\n"
    "    R = POSITION(',', LISTA, Q + 1);\n"
    "    S = POSITION(';', LISTA, R + 1);\n"
    "    ID = CAST(SUBSTRING(LISTA FROM P FOR Q - P) AS INTEGER);\n"
    "    SELLO = NULL;\n"
    "    IF (R > Q + 1) THEN\n"
    "      SELLO = DATEADD(CAST(SUBSTRING(LISTA FROM R + 1 FOR S - R - 1) AS INTEGER) MILLISECOND\n"
    "        TO DATEADD(CAST(SUBSTRING(LISTA FROM Q + 1 FOR R - Q - 1) AS INTEGER) DAY\n"
    "        TO CAST('2000-01-01 00:00:00' AS TIMESTAMP)));\n"
    "    P = S + 1;\n"
    "    ESTADO = 0;\n"
    "    BEGIN\n"
    "      BEGIN\n"
    "        DELETE FROM DOCUMENTOS WHERE (IDDOCUMENTOS = ::ID) AND\n"
    "          ((FECHAMODIFICACION IS NULL AND ::SELLO IS NULL) OR\n"
    "           (FECHAMODIFICACION >= ::SELLO AND\n"
    "            FECHAMODIFICACION < DATEADD(1 MILLISECOND TO ::SELLO)));\n"
    "        IF (ROW_COUNT = 1) THEN\n"
    "          DELETE FROM DOCUMENTOSASOCIADOS\n"
    "            WHERE (ID_DOCUMENTO = ::ID) OR (ID_DOCUMENTOASOCIADO = ::ID);\n"
    "        ELSE IF (EXISTS (SELECT 1 FROM DOCUMENTOS WHERE IDDOCUMENTOS = ::ID)) THEN\n"
    "          ESTADO = 1;\n"
    "        ELSE\n"
    "          ESTADO = 2;\n"
    "      END\n"
    "      WHEN GDSCODE lock_conflict, GDSCODE update_conflict, GDSCODE deadlock DO\n"
    "        ESTADO = 1;\n"
    "    END\n"
    "    IF (ESTADO <> 0) THEN SUSPEND;\n"
    "  END\n"
    "END");

// The record's entry in the statement's list.
QString EntradaDeLista(int id, const QDateTime& momento)
{
    if (!momento.isValid())
        return QStringLiteral("%1,,;").arg(id);
    return QStringLiteral("%1,%2,%3;")
        .arg(id)
        .arg(QDate(2000, 1, 1).daysTo(momento.date()))
        .arg(momento.time().msecsSinceStartOfDay());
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

// A step's statements and its forced-write commit cost about in proportion
// to the records it deletes, and a loaded disk or a slow network makes them
// several times dearer: each step is sized from the longest wait of the last
// one, so that no statement or commit holds the window for much longer than
// kMsPorEspera, whatever the disk. The first step is a small one and a step
// at most doubles the last: each wait also has a fixed cost, which a small
// fast step would make look cheaper per record.
constexpr qint64 kMsPorEspera = 100;
constexpr qsizetype kFichasMinimas = 50;
constexpr qsizetype kFichasPrimerPaso = 250;

// The scan's line is written again every so many documents; it is drawn
// whenever the window is served.
constexpr qsizetype kAvisoCada = 500;

qsizetype FichasDelPasoSiguiente(qsizetype fichas, qint64 msEspera)
{
    const qsizetype tope = std::min(2 * fichas, TFormBuscarIncidencias::kFichasPorPaso);
    if (msEspera <= 0)
        return tope;
    return std::clamp(qsizetype(fichas * kMsPorEspera / msEspera), kFichasMinimas, tope);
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
    listadas_.clear();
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
        faltan.last().huella = qHash(ruta);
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
    c.id = porNombre.value(F("IDDOCUMENTOS"), -1);
    c.sello = porNombre.value(F("FECHAMODIFICACION"), -1);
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
    fila.id = lista.value(columnas.id).toInt();
    fila.sello = lista.value(columnas.sello).toDateTime();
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
    listadas_.insert(fila.id, {fila.sello, fila.huella});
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
    const QList<TMarcada> ids = Marcadas();
    if (ids.isEmpty())
        return;
    if (!ConfirmarProceso(QStringLiteral("Eliminar Fichas de Documentos"),
                          PreguntaEliminar(ids.size())))
        return;
    if (const qsizetype quedan = EliminarFichas(ids))
        MensajeAviso(TextoNoEliminadas(quedan));
}

QString TFormBuscarIncidencias::TextoNoEliminadas(qsizetype fichas)
{
    return SegunFichas(
        fichas,
        QStringLiteral("\t\n1 ficha de documento no se ha eliminado: otro usuario la "
                       "ha modificado o su fichero ha vuelto."),
        QStringLiteral("\t\n%L1 fichas de documentos no se han eliminado: otro "
                       "usuario las ha modificado o su fichero ha vuelto."));
}

QString TFormBuscarIncidencias::PreguntaEliminar(qsizetype fichas)
{
    return SegunFichas(fichas,
                       QStringLiteral("¿Desea eliminar la ficha de documento seleccionada? El "
                                      "fichero no se toca."),
                       QStringLiteral("¿Desea eliminar las %1 fichas de documentos seleccionadas? "
                                      "Los ficheros no se tocan."));
}

QList<TFormBuscarIncidencias::TMarcada> TFormBuscarIncidencias::Marcadas()
{
    TkvRxMemoryData& memoria = *Datos().RxIncidencias;
    TTrabajoLargo trabajo(*kvDBGridLista);
    QList<TMarcada> ids;
    for (memoria.first(); !memoria.eof(); memoria.next()) {
        trabajo.Servir();
        if (memoria.fieldByName(F("Seleccionar")).asInteger() == 1)
            ids.append({memoria.fieldByName(F("IDDOCUMENTOS")).asInteger(),
                        memoria.fieldByName(F("RUTAFICHERO_SERVIDOR")).asString()});
    }
    memoria.first();
    return ids;
}

// In steps of at most kFichasPorPaso records, each one statement committed on
// its own and sized so that no wait holds the window for long; between steps
// the window is drawn and its bar shows how far the delete got. A record is
// deleted only when its file is still missing and, at its delete, it is
// still the one the scan listed; a record another user holds counts as
// changed. A failure undoes its own step only: what the steps committed
// before it did is shown in the list, the rest stays. The records left,
// unticked.
qsizetype TFormBuscarIncidencias::EliminarFichas(const QList<TMarcada>& ids)
{
    TTrabajoLargo trabajo(*kvDBGridLista);
    BarraProgreso->setRange(0, int(ids.size()));
    BarraProgreso->setValue(0);
    BarraProgreso->show();
    const auto ocultar = qScopeGuard([this] { BarraProgreso->hide(); });
    db::Statement sentencia(DatosSesion().BaseDatos);
    // The block's own variables are written with "::".
    sentencia.setSql(kBorrarSinCambios);
    TResultadoBorrado hecho;
    // In the order of their keys, so that a step's records lie together in
    // the database and its commit writes few pages.
    QList<TMarcada> porClave = ids;
    std::sort(porClave.begin(), porClave.end(),
              [](const TMarcada& a, const TMarcada& b) { return a.id < b.id; });
    try {
        EliminarPorPasos(porClave, sentencia, hecho, trabajo);
    } catch (...) {
        AplicarALaLista(hecho.fuera, hecho.quedan, trabajo);
        throw;
    }
    AplicarALaLista(hecho.fuera, hecho.quedan, trabajo);
    return hecho.quedan.size();
}

void TFormBuscarIncidencias::EliminarPorPasos(const QList<TMarcada>& ids, db::Statement& sentencia,
                                              TResultadoBorrado& hecho, TTrabajoLargo& trabajo)
{
    db::Database& base = sentencia.database();
    qsizetype fichas = kFichasPrimerPaso;
    for (qsizetype desde = 0; desde < ids.size();) {
        const QList<TMarcada> paso = ids.mid(desde, fichas);
        desde += paso.size();
        TResultadoBorrado delPaso;
        const QList<int> sinFichero = SinFichero(paso, delPaso);
        qint64 espera = 0;
        if (!sinFichero.isEmpty()) {
            // A step all or none; the retaining end keeps the browser's
            // cursors open.
            db::TransactionUnit unidad(base, db::TransactionUnit::Ending::Retaining);
            espera = BorrarSinCambios(sentencia, sinFichero, delPaso);
            QElapsedTimer commit;
            commit.start();
            unidad.commit();
            espera = std::max(espera, commit.elapsed());
        }
        fichas = FichasDelPasoSiguiente(fichas, espera);
        hecho.fuera.unite(delPaso.fuera);
        hecho.quedan.unite(delPaso.quedan);
        BarraProgreso->setValue(int(desde));
        trabajo.Servir();
    }
}

// A file found now at the path the scan read is the document's file again:
// its record stays; so does one whose row in the list no longer names that
// path. (A record changed since the scan stays too, whatever its path.)
QList<int> TFormBuscarIncidencias::SinFichero(const QList<TMarcada>& marcadas,
                                              TResultadoBorrado& resultado)
{
    QList<int> faltan;
    for (const TMarcada& m : marcadas) {
        const bool comoListada = qHash(m.ruta) == listadas_.value(m.id).huella;
        if (!comoListada || (!m.ruta.isEmpty() && QFileInfo(files::toNative(m.ruta)).isFile()))
            resultado.quedan.insert(m.id);
        else
            faltan << m.id;
    }
    return faltan;
}

// The step's records still as the scan listed them, deleted; how long the
// statement held the window.
qint64 TFormBuscarIncidencias::BorrarSinCambios(db::Statement& sentencia, const QList<int>& ids,
                                                TResultadoBorrado& resultado)
{
    QElapsedTimer reloj;
    reloj.start();
    QString lista;
    for (int id : ids)
        lista += EntradaDeLista(id, listadas_.value(id).sello);
    sentencia.setParam(QStringLiteral("ParLista"), lista);
    sentencia.execute();
    QSet<int> noBorradas;
    while (sentencia.fetch()) {
        const int id = sentencia.value(0).toInt();
        noBorradas.insert(id);
        (sentencia.value(1).toInt() == 1 ? resultado.quedan : resultado.fuera).insert(id);
    }
    sentencia.close();
    for (int id : ids)
        if (!noBorradas.contains(id))
            resultado.fuera.insert(id);
    return reloj.elapsed();
}

void TFormBuscarIncidencias::Cerrar()
{
    listadas_.clear();
    Datos().RxIncidencias->close();
    IrAtras(this);
}
