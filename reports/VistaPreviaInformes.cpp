#include "VistaPreviaInformes.h"

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QEventLoop>
#include <QFileInfo>
#include <QPointer>
#include <QProcess>
#include <QTimer>
#include <files/IniFile.h>
#include <files/PathRules.h>
#include <files/ProgramFolder.h>
#include <memory>
#include <messages/Guardia.h>
#include <messages/Mensajes.h>
#include <messages/Presentador.h>
#include <messages/TratamientoErrores.h>
#include <report/Engine.h>
#include <report/Export.h>
#include <report/Template.h>
#include <screen/ScreenFit.h>
#include <vector>

namespace {

const QString ConsulteAdministrador = QStringLiteral("Consulte con su Administrador de Ovalo3 SQL");

// The export formats as the save dialog names them, in the filters' order
// (the extensions are those of ExtensionFiltroQR 1 to 10).
const char* const NombresFiltros[] = {
    "Fichero HTML", "Fichero PDF", "Fichero RTF", "Fichero Excel",  "Fichero de texto",
    "Imagen GIF",   "Imagen JPEG", "Imagen BMP",  "Metarchivo EMF", "Metarchivo WMF"};

std::function<bool(const TOrdenCorreo&)>& Lanzador()
{
    static std::function<bool(const TOrdenCorreo&)> lanzador;
    return lanzador;
}

std::function<void(report::PreviewWindow&)>& Conductor()
{
    static std::function<void(report::PreviewWindow&)> conductor;
    return conductor;
}

QString SinPunto(const QString& extension)
{
    return extension.mid(1);
}

// An image format writes one file a page, and the e-mail takes one file.
void AvisarSoloPrimeraPagina(const QString& adjunto, int paginas)
{
    const int filtro = report::findExportFilter(QFileInfo(adjunto).suffix());
    const qsizetype ficheros =
        filtro < 0 ? 0 : report::exportedFileNames(filtro, adjunto, paginas).size();
    if (ficheros < 2)
        return;
    MensajeAviso(QStringLiteral("El informe se ha exportado en %1 ficheros, uno por página; al "
                                "correo sólo se adjunta el de la primera página:\n%2")
                     .arg(ficheros)
                     .arg(adjunto));
}

} // namespace

QString FiltroGuardarInforme()
{
    QStringList filtros{QStringLiteral("Fichero QuickReport (*.QRP)")};
    for (int i = 0; i < static_cast<int>(std::size(NombresFiltros)); ++i) {
        const QString ext = SinPunto(ExtensionFiltroQR(i + 1));
        filtros << QStringLiteral("%1 (*.%2)").arg(QLatin1String(NombresFiltros[i]), ext);
    }
    return filtros.join(QStringLiteral(";;"));
}

int FiltroDeFichero(const QString& ruta)
{
    const QString ext = QFileInfo(ruta).suffix();
    if (ext.compare(QLatin1String("QRP"), Qt::CaseInsensitive) == 0)
        return 0;
    const int filtro = report::findExportFilter(ext.toLower());
    return filtro < 0 ? -1 : filtro + 1;
}

// ---- the host ------------------------------------------------------------------

report::PreviewHost::Permissions TAnfitrionVistaPrevia::permissions()
{
    const TPermisosInforme leidos = LeerPermisosInforme();
    return {leidos.PuedeImprimir, leidos.PuedeGuardar};
}

void TAnfitrionVistaPrevia::printRefused(QWidget*)
{
    MensajeAvisoTitulo(QStringLiteral("Aviso"),
                       QStringLiteral("No tiene permisos para imprimir el informe.\n") +
                           ConsulteAdministrador);
}

void TAnfitrionVistaPrevia::saveRefused(QWidget*)
{
    MensajeAvisoTitulo(QStringLiteral("Aviso"),
                       QStringLiteral("No tiene permisos para guardar/enviar el informe.\n") +
                           ConsulteAdministrador);
}

std::optional<report::PreviewHost::SaveChoice>
TAnfitrionVistaPrevia::chooseSaveFile(QWidget*, const QString& proposedName, int filter)
{
    const QString extension = filter == 0 ? QStringLiteral(".QRP") : ExtensionFiltroQR(filter);
    TDatosDialogoFichero dialogo;
    dialogo.Titulo = QStringLiteral("Guardar Informe");
    dialogo.Filtro = FiltroGuardarInforme();
    // The filter offered first is the one of the proposed name's extension,
    // and the filter selected at the end decides the format.
    dialogo.FiltroSeleccionado = dialogo.Filtro.split(QStringLiteral(";;"))
                                     .value(FiltroDeFichero(QLatin1Char('x') + extension));
    dialogo.ExtensionDelFiltro = true;
    dialogo.Nombre =
        proposedName.isEmpty() ? QString() : QFileInfo(proposedName).completeBaseName() + extension;
    dialogo.Guardar = true;
    dialogo.ExtensionPorDefecto = SinPunto(extension);
    std::optional<QString> ruta = Presentador().Fichero(dialogo);
    if (!ruta || ruta->isEmpty())
        return std::nullopt;
    const int filtro = FiltroDeFichero(*ruta);
    if (filtro < 0) {
        MensajeAviso(QStringLiteral("No se puede guardar el informe como ") +
                     files::fileName(*ruta) +
                     QStringLiteral(": la extensión no corresponde a ningún formato."));
        return std::nullopt;
    }
    return SaveChoice{*ruta, filtro};
}

QString TAnfitrionVistaPrevia::chooseLoadFile(QWidget*)
{
    TDatosDialogoFichero dialogo;
    dialogo.Titulo = QStringLiteral("Cargar Informe");
    dialogo.Filtro = QStringLiteral("Fichero QuickReport (*.QRP)");
    return Presentador().Fichero(dialogo).value_or(QString());
}

void TAnfitrionVistaPrevia::showError(QWidget*, const QString& text)
{
    Presentador().Mensaje(text);
}

void TAnfitrionVistaPrevia::sendEmail(report::PreviewWindow& window)
{
    QString adjunto;
    if (!window.exportFileName().isEmpty()) {
        try {
            if (window.exportByExtension())
                adjunto = window.exportFileName();
            else
                MensajeAviso(QStringLiteral("No hay ningún formato para el fichero ") +
                             window.exportFileName() + QStringLiteral(": no se envía nada."));
        } catch (const std::exception& e) {
            showError(&window, QStringLiteral("Error en QRPrinter.ExportToFilter: \nFichero : ") +
                                   window.exportFileName() + QStringLiteral("\nError: ") +
                                   MensajeExcepcion(e));
        }
    } else {
        window.save();
        // Only an export names the file; our own format is not sent.
        if (!window.exportFileName().isEmpty() && QFileInfo::exists(window.exportFileName()))
            adjunto = window.exportFileName();
    }
    EscribirRutaAdjunto(adjunto);
    if (!adjunto.isEmpty() && QFileInfo(adjunto).isFile()) {
        AvisarSoloPrimeraPagina(adjunto, window.pageCount());
        IniciarProgramaCorreo(adjunto);
    }
}

// ---- the e-mail program ----------------------------------------------------------

TOrdenCorreo OrdenProgramaCorreo(const QString& adjunto)
{
    const QString programa =
        files::IniFile(RutaConfiguracionPrograma())
            .readString(QStringLiteral("Correo"), QStringLiteral("ProgramaCorreo"))
            .trimmed();
    TOrdenCorreo orden;
    orden.Carpeta = files::ProgramFolder::path();
    if (!programa.isEmpty()) {
        orden.Programa = programa;
        return orden;
    }
    orden.Programa = QStringLiteral("xdg-email");
    const QString asunto = LeerAsuntoCorreo();
    if (!asunto.isEmpty())
        orden.Argumentos << QStringLiteral("--subject") << asunto;
    orden.Argumentos << QStringLiteral("--attach") << adjunto;
    for (const TDestinatarioCorreo& d : LeerDestinatariosCorreo()) {
        if (!d.Direccion.isEmpty())
            orden.Argumentos << d.Direccion;
    }
    return orden;
}

namespace {

const QString kSinProgramaCorreo = QStringLiteral("No se puede iniciar el programa de correo ");

// The mail programs still running. One that is still running when this
// program ends keeps running: it is let go then, never killed (a QProcess
// destroyed while its program runs kills it).
std::vector<std::unique_ptr<QProcess>>& ProgramasCorreo()
{
    static std::vector<std::unique_ptr<QProcess>> programas;
    static const bool soltarAlSalir = [] {
        if (QCoreApplication* aplicacion = QCoreApplication::instance())
            QObject::connect(aplicacion, &QCoreApplication::aboutToQuit, [] {
                for (std::unique_ptr<QProcess>& p : programas)
                    (void)p.release();
                programas.clear();
            });
        return true;
    }();
    (void)soltarAlSalir;
    return programas;
}

void OlvidarProgramaCorreo(QProcess* proceso)
{
    auto& programas = ProgramasCorreo();
    for (auto it = programas.begin(); it != programas.end(); ++it) {
        if (it->get() == proceso) {
            it->release()->deleteLater();
            programas.erase(it);
            return;
        }
    }
}

// Why the mail program ended without handing the message over, in a line or
// two: its last word on its standard error, then how it ended. What it wrote
// before (xdg-email lists every browser it looked for) goes to our own
// standard error.
QString MotivoFinCorreo(QProcess& proceso, int codigo, QProcess::ExitStatus estado)
{
    const QString errores = QString::fromLocal8Bit(proceso.readAllStandardError()).trimmed();
    const QString fin =
        estado == QProcess::CrashExit
            ? QStringLiteral("El programa se ha interrumpido.")
            : QStringLiteral("El programa ha terminado con el código %1.").arg(codigo);
    if (errores.isEmpty())
        return fin;
    qWarning("%s: %s", qPrintable(proceso.program()), qPrintable(errores));
    constexpr qsizetype kLargoMotivo = 200;
    QString ultima = errores.section(QLatin1Char('\n'), -1).trimmed();
    if (ultima.size() > kLargoMotivo)
        ultima = ultima.left(kLargoMotivo - 1) + QChar(0x2026);
    return ultima + QLatin1Char('\n') + fin;
}

} // namespace

// The mail program hands the message to the user's mail client and ends;
// an end with an error is the only sign that nothing was handed over.
bool IniciarProgramaCorreo(const QString& adjunto)
{
    // The file names the mail program: one that cannot be read must not start
    // another program in its place without a word.
    const files::IniFile configuracion(RutaConfiguracionPrograma());
    if (!configuracion.readable()) {
        MensajeAviso(QStringLiteral("No se envía el correo: no se sabe qué programa de correo "
                                    "usar.\n\n") +
                     configuracion.problem());
        return false;
    }
    const TOrdenCorreo orden = OrdenProgramaCorreo(adjunto);
    if (Lanzador())
        return Lanzador()(orden);
    auto proceso = std::make_unique<QProcess>();
    proceso->setWorkingDirectory(orden.Carpeta);
    proceso->setStandardInputFile(QProcess::nullDevice());
    proceso->setStandardOutputFile(QProcess::nullDevice());
    proceso->start(orden.Programa, orden.Argumentos);
    if (!proceso->waitForStarted()) {
        MensajeAviso(kSinProgramaCorreo + orden.Programa + QStringLiteral("\n\n") +
                     proceso->errorString());
        return false;
    }
    QProcess* vigilado = proceso.get();
    const QString programa = orden.Programa;
    ConectarProtegido(vigilado, &QProcess::finished, vigilado,
                      [vigilado, programa](int codigo, QProcess::ExitStatus estado) {
                          const QString motivo = estado == QProcess::NormalExit && codigo == 0
                                                     ? QString()
                                                     : MotivoFinCorreo(*vigilado, codigo, estado);
                          OlvidarProgramaCorreo(vigilado);
                          if (!motivo.isEmpty())
                              MensajeAviso(kSinProgramaCorreo + programa + QStringLiteral("\n\n") +
                                           motivo);
                      });
    ProgramasCorreo().push_back(std::move(proceso));
    return true;
}

void EstablecerLanzadorCorreo(std::function<bool(const TOrdenCorreo&)> lanzador)
{
    Lanzador() = std::move(lanzador);
}

// ---- the preview start -----------------------------------------------------------

void EstablecerConductorVista(std::function<void(report::PreviewWindow&)> conductor)
{
    Conductor() = std::move(conductor);
}

bool PrevisualizarPlantilla(report::Engine& motor, const report::Template& plantilla)
{
    const TConfiguracionVista vista = LeerConfiguracionVista();
    TAnfitrionVistaPrevia anfitrion;
    // Asked for from a modal dialog (the print dialog's "Aceptar"), the
    // preview would sit behind it without input: it stands over the dialog,
    // transient for it, and modal itself while the dialog waits for it.
    QWidget* const llamante = QApplication::activeModalWidget();
    auto ventana = std::make_unique<report::PreviewWindow>(llamante);
    if (llamante)
        ventana->setWindowModality(Qt::ApplicationModal);
    ventana->setHost(&anfitrion);
    ventana->setDefaultSaveFilter(vista.IndiceFiltro);
    ventana->setWindowTitle(QStringLiteral("Previsualización de la impresión"));
    ventana->setExportFileName(vista.NombreArchivo);
    ventana->setSilentExport(vista.Legajario && !vista.NombreArchivo.isEmpty());
    QPointer<report::PreviewWindow> abierta = ventana.get();
    bool cerrada = false;
    QObject::connect(ventana.get(), &report::PreviewWindow::closed, ventana.get(),
                     [&cerrada] { cerrada = true; });
    if (vista.AjustarPantalla) {
        auto* temporizador = new QTimer(ventana.get());
        temporizador->setSingleShot(true);
        temporizador->setInterval(150);
        QObject::connect(ventana.get(), &report::PreviewWindow::activated, temporizador,
                         qOverload<>(&QTimer::start));
        QObject::connect(temporizador, &QTimer::timeout, ventana.get(), [abierta] {
            if (!abierta)
                return;
            if (QAction* encuadre = abierta->action(report::PreviewWindow::Action::FitPage))
                encuadre->setChecked(true);
            abierta->setZoomMode(report::PreviewWindow::ZoomMode::FitPage);
        });
    } else {
        // Without the fit the page starts at its own size.
        ventana->setZoomMode(report::PreviewWindow::ZoomMode::Actual);
    }
    // Over the whole screen, title bar included, also where no window manager
    // maximises it.
    screen::coverScreen(*ventana);
    ventana->showMaximized();
    ventana->raise();
    ventana->activateWindow();
    const bool completo = ventana->run(motor, plantilla, vista.MostrarImprimir);
    if (!completo) {
        ventana->close();
        return false;
    }
    // The progress window that closed gave the input away.
    if (ventana->isVisible())
        ventana->activateWindow();
    if (Conductor())
        Conductor()(*ventana);
    if (!cerrada && ventana->isVisible()) {
        QEventLoop espera;
        QObject::connect(ventana.get(), &report::PreviewWindow::closed, &espera, &QEventLoop::quit);
        QObject::connect(qApp, &QCoreApplication::aboutToQuit, &espera, &QEventLoop::quit);
        espera.exec();
    }
    return true;
}
