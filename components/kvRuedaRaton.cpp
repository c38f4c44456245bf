#include "kvRuedaRaton.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QEvent>

namespace {

// The controls whose value the wheel turns.
QWidget* ControlConValor(QObject* objeto)
{
    if (qobject_cast<QComboBox*>(objeto) || qobject_cast<QAbstractSpinBox*>(objeto))
        return static_cast<QWidget*>(objeto);
    return nullptr;
}

} // namespace

void TkvRuedaRaton::Instalar(QApplication& aplicacion)
{
    if (aplicacion.findChild<TkvRuedaRaton*>(QString(), Qt::FindDirectChildrenOnly))
        return;
    aplicacion.installEventFilter(new TkvRuedaRaton(&aplicacion));
}

bool TkvRuedaRaton::eventFilter(QObject* objeto, QEvent* evento)
{
    const QEvent::Type tipo = evento->type();
    if (tipo != QEvent::Polish && tipo != QEvent::Wheel)
        return false;
    QWidget* control = ControlConValor(objeto);
    if (!control)
        return false;
    if (tipo == QEvent::Polish) {
        // Qt hands a wheel focus before any filter sees the turn: the policy
        // is the only place to stop it (Qt's own advice for scroll areas).
        if (control->focusPolicy() == Qt::WheelFocus)
            control->setFocusPolicy(Qt::StrongFocus);
        return false;
    }
    if (control->hasFocus())
        return false;
    // Refused here, the turn goes on to the parents, up to the scroll area
    // that holds the control.
    evento->ignore();
    return true;
}
