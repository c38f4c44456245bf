#pragma once

#include "messages/PresentadorVentanas.h"
#include "startup/DialogosFichero.h"

#include <QApplication>
#include <QTranslator>

// The program's application object. It installs the presenter that shows the
// program's dialogs, and its notify() is the last catch: whatever an event
// handler lets escape is reported as the guard reports it and never crosses
// Qt's event dispatch. Qt's own texts (standard buttons, file dialogs,
// calendars) are in Spanish whatever the machine's language, and a window
// without a caption of its own carries the program's title.
class TAplicacionLegajario : public QApplication
{
    Q_OBJECT

public:
    TAplicacionLegajario(int& argc, char** argv);
    ~TAplicacionLegajario() override;

    bool notify(QObject* receptor, QEvent* evento) override;

    // The program's title, on every message box.
    static QString Titulo();

private:
    void CargarTraducciones();

    QTranslator traduccionQt_;
    TTextosDialogosFichero textosDialogos_;
    TPresentadorVentanas presentador_;
};
