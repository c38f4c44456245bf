#include "ExportacionExcell.h"

#include "Excepciones.h"
#include "Presentador.h"
#include "Varios.h"

#include <QCoreApplication>
#include <QProgressDialog>
#include <db/DataSet.h>
#include <db/DataSource.h>
#include <db/Field.h>
#include <db/SqlDataSet.h>
#include <db/SqlScanner.h>
#include <db/StatementHelpers.h>
#include <kvPreguntas.h>
#include <optional>
#include <report/XlsWriter.h>

QList<db::Field*> CamposExportados(const db::DataSet& datos)
{
    QList<db::Field*> campos;
    for (db::Field* campo : datos.fieldList()) {
        if (campo->isVisible())
            campos.append(campo);
    }
    return campos;
}

QList<TColumnaExportada> ColumnasExportadas(const db::DataSet& datos, const QStringList& lineas)
{
    QList<TColumnaExportada> columnas;
    if (lineas.isEmpty()) {
        for (db::Field* campo : CamposExportados(datos))
            columnas.append({campo, campo->displayLabel()});
        return columnas;
    }
    for (const QString& linea : lineas) {
        const QStringList partes = linea.split(QLatin1Char('\t'));
        if (db::Field* campo = datos.findField(partes.value(0).trimmed()))
            columnas.append({campo, partes.value(2, campo->displayLabel())});
    }
    return columnas;
}

QVariant ValorExportado(const db::Field& campo)
{
    if (campo.isNull())
        return {};
    switch (campo.dataType()) {
    case db::FieldType::SmallInt:
    case db::FieldType::Integer:
    case db::FieldType::Int64:
        return campo.asLargeInt();
    case db::FieldType::Double:
        return campo.asFloat();
    case db::FieldType::DateTime: {
        // Dialect 1 keeps dates as timestamps: a midnight is a plain date.
        const QDateTime momento = campo.asDateTime();
        if (momento.time() == QTime(0, 0))
            return momento.date();
        return momento;
    }
    case db::FieldType::Boolean:
        return campo.asBoolean();
    case db::FieldType::Blob:
        return {};
    case db::FieldType::Memo:
        return campo.text();
    default:
        return campo.displayText();
    }
}

void EscribirExcel(db::DataSet& datos, const QString& ruta, const std::function<void(int)>& avance,
                   const QList<TColumnaExportada>& columnas)
{
    const QList<TColumnaExportada> hojaColumnas =
        columnas.isEmpty() ? ColumnasExportadas(datos) : columnas;
    report::XlsWriter hoja;
    hoja.setAuthor(QStringLiteral("Legajario"));
    QVariantList fila;
    for (const TColumnaExportada& columna : hojaColumnas)
        fila.append(columna.titulo);
    hoja.addRow(fila, report::XlsWriter::Style::Bold);

    int escritas = 0;
    for (datos.first(); !datos.eof(); datos.next()) {
        fila.clear();
        for (const TColumnaExportada& columna : hojaColumnas)
            fila.append(ValorExportado(*columna.campo));
        hoja.addRow(fila);
        ++escritas;
        if (avance)
            avance(escritas);
    }
    hoja.save(ruta);
}

TFormExportacionExcell::TFormExportacionExcell(QObject* parent)
    : QObject(parent), progreso_(std::make_unique<QProgressDialog>())
{
    setObjectName(QStringLiteral("FormExportacionExcell"));
    progreso_->setObjectName(QStringLiteral("ProgresoExportacion"));
    progreso_->setWindowTitle(QStringLiteral("Exportación a Excel"));
    // Wide enough for the window manager to show the caption whole.
    progreso_->setMinimumWidth(360);
    progreso_->setLabelText(QStringLiteral("Exportando a MS Excel..."));
    progreso_->setCancelButton(nullptr);
    progreso_->setWindowModality(Qt::ApplicationModal);
    progreso_->setAutoClose(false);
    progreso_->setAutoReset(false);
    progreso_->setMinimumDuration(0);
    // The dialog's own timer would show it by itself, over the file dialog
    // that comes first: it shows only when the export runs.
    progreso_->reset();
    progreso_->hide();
}

TFormExportacionExcell::~TFormExportacionExcell() = default;

namespace {

// Controls disabled and the cursor kept for as long as the export runs.
class TCursorGuardado
{
public:
    explicit TCursorGuardado(db::DataSet& datos) : datos_(datos), marca_(datos.bookmark())
    {
        datos_.disableControls();
    }
    ~TCursorGuardado()
    {
        try {
            if (datos_.isActive() && datos_.bookmarkValid(marca_))
                datos_.gotoBookmark(marca_);
        } catch (const std::exception& e) {
            qWarning("ExportarDataSource: %s", e.what());
        }
        datos_.enableControls();
    }
    TCursorGuardado(const TCursorGuardado&) = delete;
    TCursorGuardado& operator=(const TCursorGuardado&) = delete;

private:
    db::DataSet& datos_;
    db::Bookmark marca_;
};

// The rows of the result before they are read: all fetched already, or a
// count of the dataset's own statement. Nothing when a count cannot tell
// (not a statement, or one whose rows are not those of its FROM and WHERE).
std::optional<int> FilasSinLeer(db::DataSet& datos)
{
    if (datos.allFetched())
        return datos.recordCount();
    auto* consulta = qobject_cast<db::SqlDataSet*>(&datos);
    if (!consulta || !consulta->database())
        return std::nullopt;
    const db::SqlClauses clausulas = db::findSqlClauses(consulta->selectSql().join(u'\n'));
    for (db::SqlClause c : {db::SqlClause::First, db::SqlClause::Skip, db::SqlClause::Distinct,
                            db::SqlClause::GroupBy, db::SqlClause::Having, db::SqlClause::Union,
                            db::SqlClause::Rows}) {
        if (clausulas.has(c))
            return std::nullopt;
    }
    const QString cuenta = SentenciaCuenta(consulta->selectSql()).join(u'\n');
    QVariantMap valores;
    for (const QString& nombre : db::sqlParameterNames(cuenta)) {
        if (consulta->hasParamValue(nombre))
            valores.insert(nombre, consulta->param(nombre));
    }
    return db::value(*consulta->database(), cuenta, valores).toInt();
}

} // namespace

void TFormExportacionExcell::ExportarDataSource(db::DataSource* origen, const QStringList& lineas)
{
    // A result the sheet cannot hold is refused before the clerk is asked
    // for a file, when its statement can count it; the title row is one of
    // the sheet's. Otherwise the rows read tell, after the dialog.
    if (db::DataSet* contados = origen ? origen->dataSet() : nullptr) {
        TkvCursorEspera espera;
        if (const std::optional<int> filas = FilasSinLeer(*contados))
            report::XlsWriter::checkRowCount(*filas + 1);
    }
    TDatosDialogoFichero dialogo;
    dialogo.Filtro = QStringLiteral("Ficheros Excel (*.xls)");
    dialogo.ExtensionPorDefecto = QStringLiteral("xls");
    dialogo.Guardar = true;
    const std::optional<QString> ruta = Presentador().Fichero(dialogo);
    if (!ruta)
        return;
    db::DataSet* datos = origen ? origen->dataSet() : nullptr;
    if (!datos)
        throw ELegajario(QStringLiteral("No hay datos que exportar."));
    Exportar(*datos, *ruta, lineas);
}

void TFormExportacionExcell::Exportar(db::DataSet& datos, const QString& ruta,
                                      const QStringList& lineas)
{
    TkvCursorEspera espera;
    TCursorGuardado cursor(datos);
    // Up before the rows are read, which on a long list takes a while; the
    // range follows once the count is known.
    progreso_->setRange(0, 0);
    progreso_->setValue(0);
    progreso_->show();
    struct Cerrar
    {
        QProgressDialog& ventana;
        ~Cerrar() { ventana.hide(); }
    } cerrar{*progreso_};
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    LeerTodas(datos);
    progreso_->setRange(0, datos.recordCount());

    EscribirExcel(
        datos, ruta,
        [this](int posicion) {
            QCoreApplication::processEvents();
            progreso_->setValue(posicion);
            Q_EMIT Avanzado(posicion);
        },
        ColumnasExportadas(datos, lineas));
}

// The whole result, a chunk at a time with the windows drawn between chunks,
// then to the last record and back to the first, so that the count is real.
void TFormExportacionExcell::LeerTodas(db::DataSet& datos)
{
    while (!datos.allFetched()) {
        datos.fetchMore();
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    }
    datos.last();
    datos.first();
}

void ExportarExcel(db::DataSource* origen, const QStringList& lineas)
{
    TFormExportacionExcell exportacion;
    exportacion.ExportarDataSource(origen, lineas);
}
