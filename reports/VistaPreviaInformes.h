#pragma once

#include "ListaDireccionesEMail.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <report/Preview.h>

namespace report {
class Engine;
struct Template;
} // namespace report

// The program's side of the report preview: the permissions and the keys of
// "ListaDireccionesEMail.ini", the program's messages and file dialogs, and
// the e-mail program.
class TAnfitrionVistaPrevia : public report::PreviewHost
{
public:
    Permissions permissions() override;
    void printRefused(QWidget* parent) override;
    void saveRefused(QWidget* parent) override;
    // The program's save dialog "Guardar Informe": our own format, then every
    // export filter; it opens on `filter` (the hand-off's default) with a
    // proposed name of that extension, and the filter selected when it closes
    // decides the format and the file's extension.
    std::optional<SaveChoice> chooseSaveFile(QWidget* parent, const QString& proposedName,
                                             int filter) override;
    QString chooseLoadFile(QWidget* parent) override;
    void showError(QWidget* parent, const QString& text) override;
    // Exports to the window's export file (or lets the user save one), writes
    // the attachment into the hand-off file and starts the e-mail program, only
    // when a file was written.
    void sendEmail(report::PreviewWindow& window) override;
};

// The save dialog's filter: "Fichero QuickReport (*.QRP)" and one entry per
// export filter, in the filters' order.
QString FiltroGuardarInforme();
// The format of a chosen file by its extension: 0 our own ".QRP", k the export
// filter k - 1; -1 when none has that extension.
int FiltroDeFichero(const QString& ruta);

// How the e-mail program is started for an attachment: the suite's program
// named by "Legajario.ini", section "Correo", key "ProgramaCorreo", without
// arguments in the program folder (it reads the hand-off file); without one,
// xdg-email with the subject, the attachment and the recipients as arguments.
struct TOrdenCorreo
{
    QString Programa;
    QStringList Argumentos;
    QString Carpeta;
};
TOrdenCorreo OrdenProgramaCorreo(const QString& adjunto);
// Starts it detached; false, after a notice, when it cannot start.
bool IniciarProgramaCorreo(const QString& adjunto);
// Tests start nothing: they see the order instead. Null goes back to
// starting the program.
void EstablecerLanzadorCorreo(std::function<bool(const TOrdenCorreo&)> lanzador);

// The preview start: the window "Previsualización de la impresión" with the
// hand-off's settings (export file, silent export, fit to the page 150 ms
// after each activation, the progress window), the template prepared into it;
// returns once the window has closed. False when the preparation was
// cancelled.
bool PrevisualizarPlantilla(report::Engine& motor, const report::Template& plantilla);
// Tests work the window while it is open and close it; null goes back to
// waiting for the user.
void EstablecerConductorVista(std::function<void(report::PreviewWindow&)> conductor);
