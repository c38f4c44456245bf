#include "kvControles.h"

#include "kvFormContainer.h"
#include "kvPreguntas.h"

#include <QApplication>
#include <QDialog>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QWidget>
#include <exception>

bool EjecutarPaso(const QString& operacion, const std::function<void()>& paso)
{
    try {
        paso();
        return true;
    } catch (const std::exception& e) {
        PreguntasComponentes().MostrarMensaje(QStringLiteral("Error en ") + operacion +
                                              QLatin1Char('\n') + TextoExcepcion(e));
    } catch (...) {
        PreguntasComponentes().MostrarMensaje(QStringLiteral("Error en ") + operacion);
    }
    return false;
}

namespace {

bool dentroDe(const QWidget& control, const QWidget* w)
{
    return w && (w == &control || control.isAncestorOf(w));
}

bool EsIntro(const QEvent& evento)
{
    if (evento.type() != QEvent::KeyPress)
        return false;
    const int tecla = static_cast<const QKeyEvent&>(evento).key();
    return tecla == Qt::Key_Return || tecla == Qt::Key_Enter;
}

// Takes the Enter that reaches the dialog itself: its children had no use for it.
class TSinBotonPorDefecto : public QObject
{
public:
    explicit TSinBotonPorDefecto(QDialog& dialogo) : QObject(&dialogo), dialogo_(dialogo) {}

protected:
    bool eventFilter(QObject* objeto, QEvent* evento) override
    {
        return objeto == &dialogo_ && EsIntro(*evento);
    }

private:
    QDialog& dialogo_;
};

} // namespace

QWidget& VentanaDe(QWidget& control)
{
    QWidget* w = &control;
    while (!w->isWindow() && !qobject_cast<TkvFormContainer*>(w->parentWidget()))
        w = w->parentWidget();
    return *w;
}

void EnviarTabulador(QWidget& control, bool adelante)
{
    // Not to the parent: a panel or group box in between would be the only
    // one to see the key. The window moves the focus on from its focused
    // control, as for a typed Tab.
    QWidget* destino = &VentanaDe(control);
    QWidget* ventana = control.window();
    QWidget* anterior = ventana->focusWidget();
    // A group may hand the focus from one of its own buttons to another: go
    // on until it is out, or until a Tab moves nothing.
    for (int vuelta = 0; vuelta < 64; ++vuelta) {
        QKeyEvent tab(QEvent::KeyPress, adelante ? Qt::Key_Tab : Qt::Key_Backtab,
                      adelante ? Qt::NoModifier : Qt::ShiftModifier);
        QCoreApplication::sendEvent(destino, &tab);
        QWidget* foco = ventana->focusWidget();
        if (!dentroDe(control, foco) || foco == anterior)
            return;
        anterior = foco;
    }
}

bool SalidaReal(const QFocusEvent& evento)
{
    if (evento.reason() == Qt::PopupFocusReason || evento.reason() == Qt::ActiveWindowFocusReason)
        return false;
    // Inside an open pop-up the focus moves on to the pop-up's own list.
    return !QApplication::activePopupWidget();
}

bool TeclaModificaTexto(const QKeyEvent& evento)
{
    if (evento.matches(QKeySequence::Paste) || evento.matches(QKeySequence::Cut) ||
        evento.matches(QKeySequence::Undo) || evento.matches(QKeySequence::Redo) ||
        evento.matches(QKeySequence::DeleteEndOfWord) ||
        evento.matches(QKeySequence::DeleteStartOfWord) ||
        evento.matches(QKeySequence::DeleteEndOfLine))
        return true;
    switch (evento.key()) {
    case Qt::Key_Backspace:
    case Qt::Key_Delete:
        return true;
    default:
        break;
    }
    if (evento.modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
        return false;
    const QString texto = evento.text();
    return !texto.isEmpty() && texto.at(0).isPrint();
}

void MostrarComoClave(QLineEdit& edit)
{
    static const QString kAsterisco = QStringLiteral("lineedit-password-character: 42;");
    edit.setEchoMode(QLineEdit::Password);
    if (!edit.styleSheet().contains(kAsterisco))
        edit.setStyleSheet(edit.styleSheet() + kAsterisco);
}

void SinBotonPorDefecto(QDialog& dialogo)
{
    dialogo.installEventFilter(new TSinBotonPorDefecto(dialogo));
}
