/*
 * Implements the windowed presenter: each method first checks that the application object is a
 * QApplication, and otherwise declines or writes the text to standard error; then it opens the
 * matching program dialog or Qt dialog. The file and folder dialogs share a per-process memory of
 * the last folder used, keyed by title, filter and open or save mode. CarpetaInicialDialogo reads
 * it when the caller names no folder, and RecordarCarpetaDialogo writes it after each accepted
 * choice. TDialogoFichero also keeps a typed save name's extension in step with the selected
 * filter.
 */
#include "PresentadorVentanas.h"

#include "DialogoAviso.h"
#include "DialogoAvisoError.h"
#include "DialogoConfirmarProceso.h"
#include "EntradaDatos.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QHash>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QRegularExpression>
#include <algorithm>
#include <cstdio>

namespace {

bool HayVentanas()
{
    // A bare QCoreApplication, as in a console run, casts to null, as does a missing instance, so
    // nothing is shown.
    return qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr;
}

void Escribir(const QString& texto)
{
    // Unlike EscribirEnConsola, this writes the text unescaped and does not flush.
    std::fprintf(stderr, "%s\n", texto.toLocal8Bit().constData());
}

// Platform file dialogs may ignore the default suffix.
QString ConExtension(const QString& ruta, const QString& extension)
{
    // Example: ("informe", "xls") gives "informe.xls"; "informe.txt", or any path with an empty
    // extension argument, is returned unchanged.
    if (extension.isEmpty() || !QFileInfo(ruta).suffix().isEmpty())
        return ruta;
    return ruta + QLatin1Char('.') + extension;
}

QHash<QString, QString>& CarpetasUsadas()
{
    // Lives only for the process; nothing here writes it to disk.
    static QHash<QString, QString> carpetas;
    return carpetas;
}

QString ClaveDialogo(const TDatosDialogoFichero& datos)
{
    // An open dialog and a save dialog with the same title and filter get different keys, so each
    // remembers its own folder.
    return datos.Titulo + QLatin1Char('\n') + datos.Filtro + QLatin1Char('\n') +
           (datos.Guardar ? QLatin1Char('G') : QLatin1Char('A'));
}


// The one extension of a filter entry such as "Fichero PDF (*.pdf)"; empty
// for an entry of several patterns or of none.
QString ExtensionDeFiltro(const QString& filtro)
{
    static const QRegularExpression patron(QStringLiteral("\\(\\*\\.([^*.;() ]+)\\)$"));
    const QRegularExpressionMatch m = patron.match(filtro.trimmed());
    return m.hasMatch() ? m.captured(1) : QString();
}

// `nombre` ending in `extension`: an extension of another of the dialog's
// filters is replaced by it, any other is kept and followed by it.
QString ConExtensionDelFiltro(QString nombre, const QString& extension, const QStringList& filtros)
{
    if (extension.isEmpty() || nombre.isEmpty())
        return nombre;
    const QString actual = QFileInfo(nombre).suffix();
    // A match in any letter case keeps the name as typed, so "INFORME.PDF" stays as it is for
    // "pdf".
    if (actual.compare(extension, Qt::CaseInsensitive) == 0)
        return nombre;
    const bool deOtroFiltro =
        !actual.isEmpty() && std::any_of(filtros.cbegin(), filtros.cend(), [&](const QString& f) {
            return ExtensionDeFiltro(f).compare(actual, Qt::CaseInsensitive) == 0;
        });
    // Example with extension "pdf" and an "(*.xls)" filter among the others: "informe.xls" loses
    // ".xls" and becomes "informe.pdf", while "informe.v2" keeps its suffix and becomes
    // "informe.v2.pdf".
    if (deOtroFiltro)
        nombre.chop(actual.size() + 1);
    // Trailing dots go first, so "informe." gives "informe.pdf" and not "informe..pdf".
    while (nombre.endsWith(QLatin1Char('.')))
        nombre.chop(1);
    return nombre + QLatin1Char('.') + extension;
}

// The file dialog. When the filter decides the extension, the typed name
// follows each change of filter and gets the filter's extension before the
// dialog checks whether the file already exists.
class TDialogoFichero : public QFileDialog
{
public:
    explicit TDialogoFichero(const TDatosDialogoFichero& datos)
        : QFileDialog(nullptr, datos.Titulo, CarpetaInicialDialogo(datos), datos.Filtro),
          porFiltro_(datos.ExtensionDelFiltro), extension_(datos.ExtensionPorDefecto)
    {
        setAcceptMode(datos.Guardar ? AcceptSave : AcceptOpen);
        setFileMode(datos.Guardar ? AnyFile : ExistingFile);
        // The starting filter is selected before selectedNameFilter is read, so that filter
        // decides the extension, not the first one. When the filter decides, ExtensionPorDefecto
        // is overwritten and plays no further part.
        if (!datos.FiltroSeleccionado.isEmpty())
            selectNameFilter(datos.FiltroSeleccionado);
        if (porFiltro_) {
            extension_ = ExtensionDeFiltro(selectedNameFilter());
            // filterSelected fires on each change of filter by the user, so the typed name is
            // rewritten each time.
            connect(this, &QFileDialog::filterSelected, this, [this] { AjustarNombre(); });
        }
        setDefaultSuffix(extension_);
        if (!datos.Nombre.isEmpty())
            selectFile(datos.Nombre);
    }

    QString Ruta() const
    {
        // Fichero calls this only after checking that selectedFiles is not empty.
        const QString ruta = selectedFiles().constFirst();
        if (!porFiltro_)
            return ConExtension(ruta, extension_);
        const QFileInfo elegido(ruta);
        // Only the file name is rewritten; the folder part is taken from the chosen path.
        return elegido.dir().filePath(
            ConExtensionDelFiltro(elegido.fileName(), extension_, nameFilters()));
    }

    void accept() override
    {
        // Done before QFileDialog::accept, where the dialog checks the name and closes, so that
        // check sees the final name.
        if (porFiltro_)
            AjustarNombre();
        QFileDialog::accept();
    }

private:
    void AjustarNombre()
    {
        extension_ = ExtensionDeFiltro(selectedNameFilter());
        setDefaultSuffix(extension_);
        // When no child of that name exists, only the default suffix changes.
        if (auto* nombre = findChild<QLineEdit*>(QStringLiteral("fileNameEdit")))
            nombre->setText(ConExtensionDelFiltro(nombre->text(), extension_, nameFilters()));
    }

    bool porFiltro_;
    QString extension_;
};

} // namespace

QString CarpetaInicialDialogo(const TDatosDialogoFichero& datos)
{
    if (!datos.Carpeta.isEmpty())
        return datos.Carpeta;
    const QString usada = CarpetasUsadas().value(ClaveDialogo(datos));
    // A remembered folder that no longer exists is passed over in favour of the home folder.
    if (!usada.isEmpty() && QFileInfo(usada).isDir())
        return usada;
    return QDir::homePath();
}

void RecordarCarpetaDialogo(const TDatosDialogoFichero& datos, const QString& elegido)
{
    const QFileInfo info(elegido);
    // For a file, its folder is stored; for a chosen folder, the folder itself. Both are made
    // absolute.
    CarpetasUsadas().insert(ClaveDialogo(datos),
                            info.isDir() ? info.absoluteFilePath() : info.absolutePath());
}

bool TPresentadorVentanas::Aviso(const TDatosAviso& datos)
{
    if (!HayVentanas()) {
        Escribir(datos.Titulo + QStringLiteral(": ") + datos.Texto);
        return false;
    }
    return TFormDialogoAviso::Mostrar(datos);
}

bool TPresentadorVentanas::AvisoError(const TDatosAvisoError& datos)
{
    if (!HayVentanas()) {
        Escribir(datos.Titulo + QStringLiteral(": ") + datos.TextoCorto + QLatin1Char('\n') +
                 datos.TextoLargo);
        return false;
    }
    return TFormDialogoAvisoError::Mostrar(datos);
}

bool TPresentadorVentanas::Confirmacion(const TDatosConfirmacion& datos)
{
    // Unlike the notices, a confirmation without windows writes nothing and answers false.
    if (!HayVentanas())
        return false;
    return TFormConfirmarProceso::Mostrar(datos);
}

std::optional<QString> TPresentadorVentanas::Entrada(const TDatosEntrada& datos)
{
    if (!HayVentanas())
        return std::nullopt;
    // Masked input goes to the program's own dialog, visible input to Qt's plain text dialog.
    if (!datos.Visible)
        return TFormEntradaDatos::Mostrar(datos);
    bool aceptado = false;
    const QString texto = QInputDialog::getText(nullptr, datos.Titulo, datos.Etiqueta,
                                                QLineEdit::Normal, datos.TextoInicial, &aceptado);
    // An accepted empty field returns an empty string, not nothing.
    if (!aceptado)
        return std::nullopt;
    return texto;
}

void TPresentadorVentanas::Mensaje(const QString& texto)
{
    if (!HayVentanas()) {
        Escribir(texto);
        return;
    }
    QMessageBox::information(nullptr, QApplication::applicationDisplayName(),
                             ConSaltosDeLinea(texto));
}

bool TPresentadorVentanas::PreguntaSiNo(const QString& texto)
{
    if (!HayVentanas())
        return false;
    return QMessageBox::question(nullptr, QApplication::applicationDisplayName(),
                                 ConSaltosDeLinea(texto),
                                 QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
}

std::optional<QString> TPresentadorVentanas::Fichero(const TDatosDialogoFichero& datos)
{
    if (!HayVentanas())
        return std::nullopt;
    TDialogoFichero dialogo(datos);
    // A rejected dialog and an empty selection both count as a cancel, and the folder is
    // remembered only when a file was chosen.
    if (dialogo.exec() != QDialog::Accepted || dialogo.selectedFiles().isEmpty())
        return std::nullopt;
    const QString elegido = dialogo.Ruta();
    RecordarCarpetaDialogo(datos, elegido);
    return elegido;
}

std::optional<QStringList> TPresentadorVentanas::Ficheros(const TDatosDialogoFichero& datos)
{
    if (!HayVentanas())
        return std::nullopt;
    // A plain QFileDialog: no default suffix and no extension driven by the filter.
    QFileDialog dialogo(nullptr, datos.Titulo, CarpetaInicialDialogo(datos), datos.Filtro);
    dialogo.setAcceptMode(QFileDialog::AcceptOpen);
    dialogo.setFileMode(QFileDialog::ExistingFiles);
    if (dialogo.exec() != QDialog::Accepted || dialogo.selectedFiles().isEmpty())
        return std::nullopt;
    // The folder of the first selected file is the one remembered.
    RecordarCarpetaDialogo(datos, dialogo.selectedFiles().constFirst());
    return dialogo.selectedFiles();
}

std::optional<QString> TPresentadorVentanas::Carpeta(const TDatosDialogoFichero& datos)
{
    if (!HayVentanas())
        return std::nullopt;
    const QString carpeta =
        QFileDialog::getExistingDirectory(nullptr, datos.Titulo, CarpetaInicialDialogo(datos));
    // An empty result is how getExistingDirectory reports a cancel.
    if (carpeta.isEmpty())
        return std::nullopt;
    RecordarCarpetaDialogo(datos, carpeta);
    return carpeta;
}

void TPresentadorVentanas::Pitido()
{
    // Without a QApplication there is no beep.
    if (HayVentanas())
        QApplication::beep();
}
