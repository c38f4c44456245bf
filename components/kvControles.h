#pragma once

#include <QString>
#include <functional>

class QDialog;
class QFocusEvent;
class QKeyEvent;
class QLineEdit;
class QWidget;

// Runs one step of a control. An error is shown as "Error en " + operacion, a
// line break and its message, and goes no further: nothing may be thrown
// through Qt's event dispatch. True when the step ran without error.
bool EjecutarPaso(const QString& operacion, const std::function<void()>& paso);

// The window a control is placed on: its top-level window, or the child
// window of the main window's container that holds it.
QWidget& VentanaDe(QWidget& control);

// Moves the focus on from `control` as a typed Tab (Shift+Tab when !adelante)
// would: the key is sent to the control's window, however deep the control
// sits in panels and group boxes, so the window's own key filters see it, and
// the focus leaves the control and everything inside it.
void EnviarTabulador(QWidget& control, bool adelante);

// Whether losing the focus is really leaving a control, and not its own pop-up
// (a list, a calendar) taking the keys, or another window or application
// taking the screen for a while.
bool SalidaReal(const QFocusEvent& evento);

// Whether a key changes the text of an edit box (typing, deleting, pasting).
bool TeclaModificaTexto(const QKeyEvent& evento);

// A key or password box: what is typed shows as one "*" per character, as the
// program shows every key, whatever the style's own mask.
void MostrarComoClave(QLineEdit& edit);

// Enter does in the dialog what its focused control makes of it, and nothing
// more: a key that the control lets through no longer presses the dialog's
// default button. A focused push button still takes its own Enter.
void SinBotonPorDefecto(QDialog& dialogo);
