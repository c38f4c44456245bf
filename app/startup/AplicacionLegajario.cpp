#include "AplicacionLegajario.h"
#include "DialogosFichero.h"

#include "messages/DialogosDelante.h"
#include "messages/Guardia.h"

#include <QLibraryInfo>
#include <QLocale>
#include <kvDBDateTimePicker.h>
#include <kvRuedaRaton.h>

TAplicacionLegajario::TAplicacionLegajario(int& argc, char** argv) : QApplication(argc, argv)
{
    // Not the executable's name: what a titleless window shows.
    setApplicationName(Titulo());
    CargarTraducciones();
    TDialogosDelante::Instalar(*this);
    TkvRuedaRaton::Instalar(*this);
    EstablecerPresentador(&presentador_);
}

QString TAplicacionLegajario::Titulo()
{
    return QStringLiteral("Legajario");
}

void TAplicacionLegajario::CargarTraducciones()
{
    // Dates and numbers follow the system's conventions; a system that has
    // none (C, POSIX) gets the Spanish ones.
    const QLocale sistema = QLocale::system();
    if (sistema.language() == QLocale::C)
        QLocale::setDefault(QLocale(QLocale::Spanish, QLocale::Spain));
    const QString carpeta = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    // Qt's texts and the calendars' month and day names are Spanish on every
    // machine, as the program's own texts are.
    TkvDBDateTimePicker::setIdiomaCalendario(QLocale(QLocale::Spanish, QLocale::Spain));
    if (traduccionQt_.load(QLocale(QLocale::Spanish, QLocale::Spain), QStringLiteral("qtbase"),
                           QStringLiteral("_"), carpeta))
        installTranslator(&traduccionQt_);
    else
        qWarning("legajario: Qt's Spanish texts (qtbase_es.qm) are not in %s", qPrintable(carpeta));
    // Installed last, asked first: it answers only what Qt's translation lacks.
    installTranslator(&textosDialogos_);
    TFechasDialogosFichero::Instalar(*this);
}

TAplicacionLegajario::~TAplicacionLegajario()
{
    if (&Presentador() == &presentador_)
        EstablecerPresentador(nullptr);
}

bool TAplicacionLegajario::notify(QObject* receptor, QEvent* evento)
{
    try {
        return QApplication::notify(receptor, evento);
    } catch (...) {
        InformarExcepcionEnCurso();
        return false;
    }
}
