#pragma once

#include "messages/PresentadorVentanas.h"

#include <QApplication>

// The program's application object. It installs the presenter that shows the
// program's dialogs, and its notify() is the last catch: whatever an event
// handler lets escape is reported as the guard reports it and never crosses
// Qt's event dispatch.
class TAplicacionLegajario : public QApplication
{
    Q_OBJECT

public:
    TAplicacionLegajario(int& argc, char** argv);
    ~TAplicacionLegajario() override;

    bool notify(QObject* receptor, QEvent* evento) override;

private:
    TPresentadorVentanas presentador_;
};
