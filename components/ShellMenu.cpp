/*
 * Builds a file manager style context menu for one file or folder and runs the command chosen from
 * it. The constructor creates six actions and decides once which are enabled. Each action
 * refreshes the item's QFileInfo and then calls its member command through EjecutarPaso under a
 * lower-case operation name. Commands report failure by throwing EMenuCarpeta. A change is
 * recorded in `resultado_` and `carpetaCambiada_` for the caller to read after Mostrar returns.
 */
#include "ShellMenu.h"

#include "kvControles.h"
#include "kvPreguntas.h"

#include <QAction>
#include <QClipboard>
#include <QDateTime>
#include <QDesktopServices>
#include <QDir>
#include <QGuiApplication>
#include <QLocale>
#include <files/PathRules.h>
#include <memory>

namespace {

class EMenuCarpeta : public core::Error
{
public:
    using core::Error::Error;
};

QString nativa(const QString& ruta)
{
    return QDir::toNativeSeparators(ruta);
}

// True only for an existing directory that is writable; a file or a missing path gives false.
bool carpetaEscribible(const QString& carpeta)
{
    const QFileInfo info(carpeta);
    return info.isDir() && info.isWritable();
}

// Nine letters for owner, group and others in that order, a '-' for each right missing, e.g.
// "rwxr-x---".
QString permisos(const QFileInfo& info)
{
    QString texto;
    const auto poner = [&](QFile::Permission p, char letra) {
        texto += info.permission(p) ? QLatin1Char(letra) : QLatin1Char('-');
    };
    poner(QFile::ReadOwner, 'r');
    poner(QFile::WriteOwner, 'w');
    poner(QFile::ExeOwner, 'x');
    poner(QFile::ReadGroup, 'r');
    poner(QFile::WriteGroup, 'w');
    poner(QFile::ExeGroup, 'x');
    poner(QFile::ReadOther, 'r');
    poner(QFile::WriteOther, 'w');
    poner(QFile::ExeOther, 'x');
    return texto;
}

} // namespace

TShellMenu::TShellMenu(const QString& ruta, TCambiosMenu cambios, QWidget* propietario)
    : info_(ruta), cambios_(cambios), propietario_(propietario), menu_(std::make_unique<QMenu>())
{
    // Replaceable after construction, so Abrir can run without a desktop.
    AbrirUrl = [](const QUrl& url) { return QDesktopServices::openUrl(url); };
    const bool carpeta = info_.isDir();
    // Renaming and trashing change the parent folder, so they need that folder writable, and
    // neither is offered for a fixed place or the root.
    const bool cambiable =
        cambios_ == TCambiosMenu::Permitidos && !info_.isRoot() && carpetaEscribible(info_.path());

    abrir_ = Agregar(QStringLiteral("Abrir"), QStringLiteral("abrir"), &TShellMenu::Abrir);
    menu_->setDefaultAction(abrir_);
    menu_->addSeparator();
    nuevaCarpeta_ = Agregar(QStringLiteral("Nueva carpeta..."), QStringLiteral("nuevaCarpeta"),
                            &TShellMenu::NuevaCarpeta);
    // A new folder goes inside the item, so the item itself must be a writable folder. This stays
    // possible for a fixed place.
    nuevaCarpeta_->setEnabled(carpeta && carpetaEscribible(info_.filePath()));
    cambiarNombre_ = Agregar(QStringLiteral("Cambiar nombre..."), QStringLiteral("cambiarNombre"),
                             &TShellMenu::CambiarNombre);
    cambiarNombre_->setEnabled(cambiable);
    papelera_ = Agregar(QStringLiteral("Mover a la papelera"), QStringLiteral("papelera"),
                        &TShellMenu::MoverAPapelera);
    papelera_->setEnabled(cambiable);
    menu_->addSeparator();
    copiarRuta_ = Agregar(QStringLiteral("Copiar ruta"), QStringLiteral("copiarRuta"),
                          &TShellMenu::CopiarRuta);
    menu_->addSeparator();
    propiedades_ = Agregar(QStringLiteral("Propiedades"), QStringLiteral("propiedades"),
                           &TShellMenu::Propiedades);
}

TShellMenu::~TShellMenu() = default;

QAction* TShellMenu::Agregar(const QString& texto, const QString& nombre,
                             void (TShellMenu::*paso)())
{
    QAction* accion = menu_->addAction(texto);
    accion->setObjectName(nombre);
    // The text and the member pointer are captured by value, so the handler does not depend on
    // this call's arguments.
    connect(accion, &QAction::triggered, this, [this, texto, paso] {
        // "Error en nueva carpeta", "Error en mover a la papelera" ...
        QString operacion = texto.toLower();
        operacion.remove(QStringLiteral("..."));
        // The item may have changed since the menu was built.
        info_.refresh();
        // The command runs inside EjecutarPaso with the operation name; its exceptions are not
        // caught here.
        EjecutarPaso(operacion, [&] { (this->*paso)(); });
    });
    return accion;
}

// An empty file name happens for "/", which is then named by its full native path.
QString TShellMenu::Nombre() const
{
    return info_.fileName().isEmpty() ? nativa(info_.filePath()) : info_.fileName();
}

bool TShellMenu::Mostrar(const QPoint& punto)
{
    // Blocks until a command is chosen and run or the menu is dismissed.
    menu_->exec(punto);
    return true;
}

void TShellMenu::Abrir()
{
    if (!info_.exists())
        throw EMenuCarpeta(QStringLiteral("\"%1\" ya no existe.").arg(nativa(info_.filePath())));
    // A false result from AbrirUrl is reported as no program being able to open the item.
    if (!AbrirUrl(QUrl::fromLocalFile(info_.filePath())))
        throw EMenuCarpeta(QStringLiteral("No hay ningún programa para abrir \"%1\".")
                               .arg(nativa(info_.filePath())));
}

void TShellMenu::NuevaCarpeta()
{
    const std::optional<QString> nombre = PreguntasComponentes().PedirTexto(
        QStringLiteral("Nueva carpeta"),
        QStringLiteral("Nombre de la carpeta nueva dentro de \"%1\":").arg(Nombre()),
        QStringLiteral("Nueva carpeta"));
    // Cancelling the question ends here with no change recorded.
    if (!nombre)
        return;
    files::checkPathPart(*nombre, files::PathPart::Folder);
    const QDir carpeta(info_.filePath());
    const QString ruta = carpeta.filePath(*nombre);
    // QFileInfo::exists is false for a dangling symbolic link, so the isSymLink check also refuses
    // the name of a broken link.
    if (QFileInfo::exists(ruta) || QFileInfo(ruta).isSymLink())
        throw EMenuCarpeta(
            QStringLiteral("Ya existe \"%1\" en la carpeta \"%2\".").arg(*nombre, Nombre()));
    if (!carpeta.mkdir(*nombre))
        throw EMenuCarpeta(QStringLiteral("No se ha podido crear la carpeta \"%1\": compruebe que "
                                          "tiene espacio y derechos suficientes.")
                               .arg(nativa(ruta)));
    // The new folder is the result; the item itself is the folder whose contents changed.
    resultado_ = ruta;
    carpetaCambiada_ = info_.filePath();
}

void TShellMenu::CambiarNombre()
{
    const std::optional<QString> nombre = PreguntasComponentes().PedirTexto(
        QStringLiteral("Cambiar nombre"), QStringLiteral("Nombre nuevo de \"%1\":").arg(Nombre()),
        info_.fileName());
    // Cancelling or keeping the same name changes nothing.
    if (!nombre || *nombre == info_.fileName())
        return;
    files::checkPathPart(*nombre, info_.isDir() ? files::PathPart::Folder : files::PathPart::File);
    const QString destino = info_.dir().filePath(*nombre);
    const QFileInfo existente(destino);
    // A name already taken is refused, unless it resolves to this very item.
    if ((existente.exists() || existente.isSymLink()) &&
        existente.canonicalFilePath() != info_.canonicalFilePath())
        throw EMenuCarpeta(QStringLiteral("Ya existe \"%1\" en la carpeta \"%2\".")
                               .arg(*nombre, nativa(info_.path())));
    if (!QDir().rename(info_.filePath(), destino))
        throw EMenuCarpeta(QStringLiteral("No se ha podido cambiar el nombre de \"%1\" a \"%2\": "
                                          "compruebe que tiene derechos suficientes.")
                               .arg(info_.fileName(), *nombre));
    resultado_ = destino;
    carpetaCambiada_ = info_.path();
    // Later commands and Nombre now see the new name.
    info_ = QFileInfo(destino);
}

void TShellMenu::MoverAPapelera()
{
    if (!PreguntasComponentes().PreguntarSiNo(
            QStringLiteral("¿Mover \"%1\" a la papelera?").arg(Nombre())))
        return;
    QFile elemento(info_.filePath());
    if (!elemento.moveToTrash())
        throw EMenuCarpeta(QStringLiteral("No se ha podido mover \"%1\" a la papelera: %2")
                               .arg(nativa(info_.filePath()), elemento.errorString()));
    // The item is gone, so its parent folder is both the result and the changed folder.
    resultado_ = info_.path();
    carpetaCambiada_ = info_.path();
}

void TShellMenu::CopiarRuta()
{
    QGuiApplication::clipboard()->setText(nativa(info_.filePath()));
}

void TShellMenu::Propiedades()
{
    if (!info_.exists())
        throw EMenuCarpeta(QStringLiteral("\"%1\" ya no existe.").arg(nativa(info_.filePath())));
    PreguntasComponentes().MostrarMensaje(TextoPropiedades(info_));
}

QString TShellMenu::TextoPropiedades(const QFileInfo& info)
{
    const QLocale local;
    QStringList lineas;
    lineas << QStringLiteral("Nombre: ") +
                  (info.fileName().isEmpty() ? nativa(info.filePath()) : info.fileName());
    lineas << QStringLiteral("Ubicación: ") + nativa(info.absolutePath());
    if (info.isDir()) {
        // Counts hidden and system entries too, but not "." and "..".
        const qsizetype elementos =
            QDir(info.filePath())
                .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)
                .size();
        lineas << QStringLiteral("Tipo: Carpeta");
        lineas << QStringLiteral("Contenido: %1 elementos").arg(elementos);
    } else {
        lineas << QStringLiteral("Tipo: Fichero");
        // The size appears twice: once in the locale's readable units and once as the exact byte
        // count.
        lineas << QStringLiteral("Tamaño: %1 (%2 bytes)")
                      .arg(local.formattedDataSize(info.size()), local.toString(info.size()));
    }
    lineas << QStringLiteral("Modificado: ") +
                  local.toString(info.lastModified(), QLocale::ShortFormat);
    lineas << QStringLiteral("Propietario: %1 (%2)").arg(info.owner(), info.group());
    lineas << QStringLiteral("Permisos: ") + permisos(info);
    return lineas.join(QLatin1Char('\n'));
}

bool MostrarMenuContextual(const QString& ruta, const QPoint& punto, QWidget* propietario,
                           TCambiosMenu cambios)
{
    // No menu is built for an empty path or one that does not exist, including a broken link.
    if (ruta.isEmpty() || !QFileInfo::exists(ruta))
        return false;
    // The menu lives only for this call, so its result paths are not passed on.
    TShellMenu menu(ruta, cambios, propietario);
    return menu.Mostrar(punto);
}
