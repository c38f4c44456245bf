#pragma once

#include <QFileInfo>
#include <QMenu>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <functional>
#include <memory>

class QAction;
class QWidget;

// What the menu's commands may touch.
enum class TCambiosMenu
{
    Permitidos,
    // A fixed place (home, "/", a mount, a tree's root): it is opened,
    // inspected and may get new folders, but is never renamed or trashed.
    Fijo,
};

// The context menu of one folder or file: the commands a desktop file
// manager offers for it, as Linux has no shell menu to borrow. Every question
// and name goes through PreguntasComponentes(), so nothing blocks a test.
class TShellMenu : public QObject
{
    Q_OBJECT

public:
    TShellMenu(const QString& ruta, TCambiosMenu cambios, QWidget* propietario = nullptr);
    ~TShellMenu() override;

    QMenu& Menu() { return *menu_; }
    QAction* AccionAbrir() const { return abrir_; }
    QAction* AccionNuevaCarpeta() const { return nuevaCarpeta_; }
    QAction* AccionCambiarNombre() const { return cambiarNombre_; }
    QAction* AccionPapelera() const { return papelera_; }
    QAction* AccionCopiarRuta() const { return copiarRuta_; }
    QAction* AccionPropiedades() const { return propiedades_; }

    // Shows the menu at a point of the screen and runs the command chosen;
    // true when it was shown, chosen command or not.
    bool Mostrar(const QPoint& punto);

    // Where the command left things: the new folder, the renamed item, the
    // folder of a trashed one; empty when nothing changed.
    QString RutaResultado() const { return resultado_; }
    // The folder whose contents a command changed; empty when none.
    QString CarpetaCambiada() const { return carpetaCambiada_; }

    // Opens a location with the desktop's program for it; the desktop's by
    // default.
    std::function<bool(const QUrl&)> AbrirUrl;

    void Abrir();
    void NuevaCarpeta();
    void CambiarNombre();
    void MoverAPapelera();
    void CopiarRuta();
    void Propiedades();

    // The text the properties command shows.
    static QString TextoPropiedades(const QFileInfo& info);

private:
    QAction* Agregar(const QString& texto, const QString& nombre, void (TShellMenu::*paso)());
    QString Nombre() const;

    QFileInfo info_;
    TCambiosMenu cambios_;
    QPointer<QWidget> propietario_;
    // No Qt parent: the owner window may close while the menu is open.
    std::unique_ptr<QMenu> menu_;
    QAction* abrir_ = nullptr;
    QAction* nuevaCarpeta_ = nullptr;
    QAction* cambiarNombre_ = nullptr;
    QAction* papelera_ = nullptr;
    QAction* copiarRuta_ = nullptr;
    QAction* propiedades_ = nullptr;
    QString resultado_;
    QString carpetaCambiada_;
};

// Shows the menu of one item and runs the command chosen; true when the menu
// was shown. False when the item does not exist.
bool MostrarMenuContextual(const QString& ruta, const QPoint& punto, QWidget* propietario,
                           TCambiosMenu cambios = TCambiosMenu::Permitidos);
