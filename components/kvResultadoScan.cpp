/*
 * Runs a search window's statement on the result query and keeps the record-count label in step,
 * reporting failures in message boxes that leave the query closed and the count unknown. Ejecutar
 * calls Preparar, then counts with a separate statement when asked, then opens the query and calls
 * the caller's formatting step after a successful open. The free functions build pieces the search
 * windows share: the mode keys, the read-only result grid, the sort menu on titles and the
 * check-box drawing of small-integer and Boolean cells. Before values reach the query or the count
 * they pass through ValoresUsadosPor, so each statement gets only the parameters it names.
 */
#include "kvResultadoScan.h"

#include "kvDBGrid.h"
#include "kvIBQuery.h"
#include "kvPreguntas.h"
#include "kvScan.h"

#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QStyle>
#include <QWidget>
#include <db/Database.h>
#include <db/DatabaseError.h>
#include <db/SqlScanner.h>
#include <db/StatementHelpers.h>
#include <db/Transaction.h>
#include <exception>

namespace {

const QString kErrorScan = QStringLiteral("Error en el Scan, detalles:\n");

} // namespace

QVariantMap ValoresUsadosPor(const QString& sql, const QVariantMap& valores)
{
    QVariantMap usados;
    // Only the key is uppercased before the lookup among the statement's names; a kept value keeps
    // its original key.
    const QStringList nombres = db::sqlParameterNames(sql);
    for (auto it = valores.cbegin(); it != valores.cend(); ++it)
        if (nombres.contains(it.key().toUpper()))
            usados.insert(it.key(), it.value());
    return usados;
}

TkvResultadoScan::TkvResultadoScan(TkvIBQuery& consulta, QLabel& contador)
    : consulta_(consulta), contador_(contador)
{
}

void TkvResultadoScan::MostrarError(const QString& texto)
{
    // Behind the box already, the list is empty and has no count of an
    // earlier search.
    consulta_.close();
    // The count becomes unknown, whatever it showed before.
    contador_.setText(QStringLiteral("Nº Reg: ¿?"));
    PreguntasComponentes().MostrarMensaje(kErrorScan + texto);
}

void TkvResultadoScan::Proteger(const std::function<void()>& paso)
{
    try {
        paso();
    } catch (const db::DatabaseError& e) {
        // A database error shows its message alone; any other exception is prefixed with "Error NO
        // base datos: ".
        MostrarError(e.message());
    } catch (const std::exception& e) {
        MostrarError(QStringLiteral("Error NO base datos: ") + TextoExcepcion(e));
    }
}

void TkvResultadoScan::Preparar(const SentenciaBusqueda& sentencia, const QVariantMap& valores)
{
    // The query is closed before its SQL is replaced.
    consulta_.close();
    consulta_.setSql(sentencia.sql);
    // The lines are joined, so parameter names are looked for in the whole statement.
    const QVariantMap usados = ValoresUsadosPor(sentencia.sql.join(QLatin1Char('\n')), valores);
    for (auto it = usados.cbegin(); it != usados.cend(); ++it)
        consulta_.setParam(it.key(), it.value());
    // Prepared here, so that a statement the engine refuses fails once, to
    // the caller, and not first in the query's own opening.
    consulta_.Preparar();
}

void TkvResultadoScan::Ejecutar(db::Database* base, const SentenciaBusqueda& sentencia,
                                const QVariantMap& valores, bool contar, bool abrir,
                                const std::function<void()>& formatear)
{
    // Preparar runs outside the try below, so a statement the engine refuses throws to the caller,
    // who can wrap the call in Proteger.
    Preparar(sentencia, valores);
    // Counting needs contar, abrir and a database; without any of them the label shows "¿?".
    if (contar && abrir && base) {
        // As the list's own query does on opening: what is pending is
        // committed, so both see the same rows.
        if (base->transaction().isActive())
            base->transaction().commitRetaining();
        const QVariant n =
            db::value(*base, sentencia.cuenta, ValoresUsadosPor(sentencia.cuenta, valores));
        contador_.setText(QStringLiteral("Nº Reg: ") + QString::number(n.toLongLong()));
    } else {
        contador_.setText(QStringLiteral("Nº Reg: ¿?"));
    }
    // Without abrir the query stays prepared but closed.
    if (!abrir)
        return;
    try {
        consulta_.open();
        // formatear runs only after a successful open; a throw from it is reported like a failed
        // open.
        formatear();
    } catch (const std::exception& e) {
        MostrarError(QStringLiteral("Error en SCAN: ") + TextoExcepcion(e));
    }
}

QString TkvResultadoScan::PrimerCampo() const
{
    if (consulta_.isActive() && !consulta_.isEmpty() && consulta_.fieldCount() > 0)
        return consulta_.field(0).asString();
    return {};
}

void TkvResultadoScan::Posicionar(const QString& campo, const QString& texto)
{
    // Nothing happens when the query is closed or the field name is empty or unknown to the query.
    if (!consulta_.isActive() || campo.isEmpty() || !consulta_.findField(campo))
        return;
    try {
        // Case-insensitive prefix match: "ABC" finds a row holding "abcd".
        consulta_.locate(campo, QVariantList{texto},
                         db::LocateCaseInsensitive | db::LocatePartialKey);
    } catch (const std::exception&) {
        // A text the field cannot hold positions nowhere.
    }
}

void TkvResultadoScan::FormatearCampos()
{
    if (!consulta_.isActive())
        return;
    for (db::Field* f : consulta_.fieldList()) {
        switch (f->dataType()) {
        case db::FieldType::Integer:
        case db::FieldType::Int64:
        case db::FieldType::Double:
            // Only the displayed text goes through TextoNumeroBusqueda; editing text is the
            // field's default text.
            f->onGetText = [](const db::Field& campo, bool mostrar) {
                return mostrar ? TextoNumeroBusqueda(campo.value()) : campo.defaultText(false);
            };
            break;
        case db::FieldType::DateTime:
            f->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
            break;
        default:
            break;
        }
    }
}

void TkvResultadoScan::RotularCampos(const QStringList& lineasRejilla)
{
    if (!consulta_.isActive())
        return;
    for (const QString& linea : lineasRejilla) {
        // Column lines are "field<Tab>width<Tab>title": section 2 is the title and section 0 the
        // field name, trimmed.
        const QString titulo = linea.section(QLatin1Char('\t'), 2, 2);
        db::Field* f = consulta_.findField(linea.section(QLatin1Char('\t'), 0, 0).trimmed());
        // Lines naming fields the query lacks, or with empty titles, change nothing.
        if (f && !titulo.isEmpty())
            f->setDisplayLabel(titulo);
    }
}

bool TeclaModoScan(int codigo, const std::function<void(int)>& cambiarModo,
                   const std::function<void()>& f6)
{
    switch (codigo) {
    case Qt::Key_F2:
        cambiarModo(0);
        return true;
    case Qt::Key_F4:
        cambiarModo(1);
        return true;
    case Qt::Key_F5:
        cambiarModo(2);
        return true;
    case Qt::Key_F6:
        f6();
        return true;
    default:
        // Any other key is left to the caller.
        return false;
    }
}

TkvDBGrid* NuevaRejillaScan(
    QWidget* padre, db::DataSource* fuente, const QString& nombre,
    std::function<bool(QPainter&, QStyleOptionViewItem&, const QModelIndex&, db::Field*)> pintar)
{
    auto* rejilla = new TkvDBGrid(padre);
    rejilla->setObjectName(nombre);
    rejilla->setToolTip(QStringLiteral("Pulse Return o Doble-click\npara seleccionar elemento."));
    // A search window saves its layout itself, if at all.
    rejilla->setGuardarColumnas(false);
    rejilla->setFiltrarRejillas(false);
    rejilla->setReadOnly(true);
    rejilla->setAllowInsert(false);
    rejilla->setEnterToTab(false);
    rejilla->setDataSource(fuente);
    // The drawing callback is moved into the grid.
    rejilla->OnDrawColumnCell = std::move(pintar);
    return rejilla;
}

QMenu* NuevoMenuOrden(QWidget* padre, const std::function<void(bool ascendente)>& ordenar)
{
    auto* menu = new QMenu(padre);
    // Both entries start untitled; RotularMenuOrden names them by position, the first ascending
    // and the second descending.
    QAction* ascendente = menu->addAction(QString());
    QAction* descendente = menu->addAction(QString());
    // The menu is the context of both connections, so they end with the menu.
    QObject::connect(ascendente, &QAction::triggered, menu, [ordenar] { ordenar(true); });
    QObject::connect(descendente, &QAction::triggered, menu, [ordenar] { ordenar(false); });
    return menu;
}

void RotularMenuOrden(QMenu& menu, const QString& etiqueta)
{
    const QList<QAction*> entradas = menu.actions();
    // Expects the menu NuevoMenuOrden builds, with its two entries in that order.
    entradas[0]->setText(QStringLiteral("Ordenar Ascendente por el Campo:   ") + etiqueta);
    entradas[1]->setText(QStringLiteral("Ordenar Descendente por el Campo:   ") + etiqueta);
}

bool PintarCasillaScan(QPainter& pintor, const QStyleOptionViewItem& opcion,
                       const QModelIndex& celda, const db::Field* campo, QWidget& rejilla,
                       bool actual, const QColor& fondoActual)
{
    if (!campo || (campo->dataType() != db::FieldType::SmallInt &&
                   campo->dataType() != db::FieldType::Boolean))
        return false;
    // A small integer is a check box, 1 ticked, anything else not; a Boolean
    // is ticked when true.
    const QVariant valor = celda.data(Qt::DisplayRole);
    // A Boolean is ticked for "true" in any case; a small integer only for exactly "1", so "0",
    // "2" or an empty value are unticked.
    const bool marcada =
        campo->dataType() == db::FieldType::Boolean
            ? valor.toString().compare(QLatin1String("true"), Qt::CaseInsensitive) == 0
            : valor.toString() == QLatin1String("1");
    const bool elegida = opcion.state & QStyle::State_Selected;
    // The current row takes fondoActual even when it is also selected.
    pintor.fillRect(opcion.rect, actual    ? QBrush(fondoActual)
                                 : elegida ? opcion.palette.highlight()
                                           : opcion.palette.base());
    QStyleOptionViewItem casilla = opcion;
    casilla.features |= QStyleOptionViewItem::HasCheckIndicator;
    // Only the enabled flag survives from the cell's state, with On or Off taken from the value;
    // selection and focus are not passed to the indicator.
    casilla.state =
        (opcion.state & QStyle::State_Enabled) | (marcada ? QStyle::State_On : QStyle::State_Off);
    const int lado = rejilla.style()->pixelMetric(QStyle::PM_IndicatorWidth);
    // A 16-pixel indicator in a cell centred at (50, 20) is drawn at (42, 12), 16 by 16.
    casilla.rect =
        QRect(opcion.rect.center().x() - lado / 2, opcion.rect.center().y() - lado / 2, lado, lado);
    rejilla.style()->drawPrimitive(QStyle::PE_IndicatorItemViewItemCheck, &casilla, &pintor,
                                   &rejilla);
    // True tells the grid that the cell is already drawn.
    return true;
}
