#include "DialogosDelante.h"

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QWindow>

void TDialogosDelante::Instalar(QApplication& aplicacion)
{
    aplicacion.installEventFilter(new TDialogosDelante(&aplicacion));
}

bool TDialogosDelante::eventFilter(QObject* objeto, QEvent* evento)
{
    // The show event comes before the window is mapped, so the window
    // manager learns whom the dialog stands over before it places it. Only
    // the window is linked, never owned: a dialog on the stack outlives
    // nothing it does not own.
    if (evento->type() != QEvent::Show)
        return false;
    auto* dialogo = qobject_cast<QDialog*>(objeto);
    if (!dialogo || !dialogo->isWindow() || dialogo->parentWidget())
        return false;
    QWindow* propia = dialogo->windowHandle();
    if (!propia || propia->transientParent())
        return false;
    QWidget* delante = QApplication::activeModalWidget();
    if (!delante || delante == dialogo)
        delante = QApplication::activeWindow();
    if (delante && delante != dialogo && delante->windowHandle())
        propia->setTransientParent(delante->windowHandle());
    return false;
}
