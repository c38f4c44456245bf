#pragma once

#include <QObject>

class QApplication;

// The mouse wheel over a combo box or a spin box (the date pickers among
// them) changes its value only once the user has chosen the control: it never
// gives them the focus, and over one without the focus it scrolls whatever
// holds the control, so that scrolling a page never changes a criterion on
// the way. Installed once on the application, before any window exists.
class TkvRuedaRaton : public QObject
{
    Q_OBJECT

public:
    static void Instalar(QApplication& aplicacion);

protected:
    bool eventFilter(QObject* objeto, QEvent* evento) override;

private:
    explicit TkvRuedaRaton(QObject* parent) : QObject(parent) {}
};
