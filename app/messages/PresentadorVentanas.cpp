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
#include <cstdio>

namespace {

bool HayVentanas()
{
    return qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr;
}

void Escribir(const QString& texto)
{
    std::fprintf(stderr, "%s\n", texto.toLocal8Bit().constData());
}

// Platform file dialogs may ignore the default suffix.
QString ConExtension(const QString& ruta, const QString& extension)
{
    if (extension.isEmpty() || !QFileInfo(ruta).suffix().isEmpty())
        return ruta;
    return ruta + QLatin1Char('.') + extension;
}

QHash<QString, QString>& CarpetasUsadas()
{
    static QHash<QString, QString> carpetas;
    return carpetas;
}

QString ClaveDialogo(const TDatosDialogoFichero& datos)
{
    return datos.Titulo + QLatin1Char('\n') + datos.Filtro + QLatin1Char('\n') +
           (datos.Guardar ? QLatin1Char('G') : QLatin1Char('A'));
}

} // namespace

QString CarpetaInicialDialogo(const TDatosDialogoFichero& datos)
{
    if (!datos.Carpeta.isEmpty())
        return datos.Carpeta;
    const QString usada = CarpetasUsadas().value(ClaveDialogo(datos));
    if (!usada.isEmpty() && QFileInfo(usada).isDir())
        return usada;
    return QDir::homePath();
}

void RecordarCarpetaDialogo(const TDatosDialogoFichero& datos, const QString& elegido)
{
    const QFileInfo info(elegido);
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
    if (!HayVentanas())
        return false;
    return TFormConfirmarProceso::Mostrar(datos);
}

std::optional<QString> TPresentadorVentanas::Entrada(const TDatosEntrada& datos)
{
    if (!HayVentanas())
        return std::nullopt;
    if (!datos.Visible)
        return TFormEntradaDatos::Mostrar(datos);
    bool aceptado = false;
    const QString texto = QInputDialog::getText(nullptr, datos.Titulo, datos.Etiqueta,
                                                QLineEdit::Normal, datos.TextoInicial, &aceptado);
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
    QFileDialog dialogo(nullptr, datos.Titulo, CarpetaInicialDialogo(datos), datos.Filtro);
    dialogo.setAcceptMode(datos.Guardar ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialogo.setFileMode(datos.Guardar ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    dialogo.setDefaultSuffix(datos.ExtensionPorDefecto);
    if (!datos.Nombre.isEmpty())
        dialogo.selectFile(datos.Nombre);
    if (dialogo.exec() != QDialog::Accepted || dialogo.selectedFiles().isEmpty())
        return std::nullopt;
    const QString elegido =
        ConExtension(dialogo.selectedFiles().constFirst(), datos.ExtensionPorDefecto);
    RecordarCarpetaDialogo(datos, elegido);
    return elegido;
}

std::optional<QStringList> TPresentadorVentanas::Ficheros(const TDatosDialogoFichero& datos)
{
    if (!HayVentanas())
        return std::nullopt;
    QFileDialog dialogo(nullptr, datos.Titulo, CarpetaInicialDialogo(datos), datos.Filtro);
    dialogo.setAcceptMode(QFileDialog::AcceptOpen);
    dialogo.setFileMode(QFileDialog::ExistingFiles);
    if (dialogo.exec() != QDialog::Accepted || dialogo.selectedFiles().isEmpty())
        return std::nullopt;
    RecordarCarpetaDialogo(datos, dialogo.selectedFiles().constFirst());
    return dialogo.selectedFiles();
}

std::optional<QString> TPresentadorVentanas::Carpeta(const TDatosDialogoFichero& datos)
{
    if (!HayVentanas())
        return std::nullopt;
    const QString carpeta =
        QFileDialog::getExistingDirectory(nullptr, datos.Titulo, CarpetaInicialDialogo(datos));
    if (carpeta.isEmpty())
        return std::nullopt;
    RecordarCarpetaDialogo(datos, carpeta);
    return carpeta;
}

void TPresentadorVentanas::Pitido()
{
    if (HayVentanas())
        QApplication::beep();
}
