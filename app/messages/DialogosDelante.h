#pragma once

#include <QObject>

class QApplication;

// Every dialog that opens without a parent window stands over the window the
// user is working in: the modal window in use, else the active window. The
// window manager then keeps the dialog above it, also above a window that
// stays on top (the search windows), instead of letting it open behind.
class TDialogosDelante : public QObject
{
    Q_OBJECT

public:
    // Watches the application's dialogs for as long as it lives.
    static void Instalar(QApplication& aplicacion);

protected:
    bool eventFilter(QObject* objeto, QEvent* evento) override;

private:
    using QObject::QObject;
};
