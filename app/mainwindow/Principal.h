#pragma once

#include "messages/Mensajes.h"

#include <QDate>
#include <QMainWindow>
#include <QPointer>
#include <QStringList>
#include <functional>
#include <kvFormContainer.h>
#include <kvPreguntas.h>

class QAction;
class QIcon;
class QLabel;
class QMenu;
class QScrollArea;
class QToolButton;
class TClickSplitter;
class TkvDBDateTimePicker;
class TFormBuscarIncidencias;
class TFormDatosDeCuentas;
class TFormMantenimientoDocumentos;
class TFormMantenimientoHistorico;
class TFormTiposDocumentos;
class TFichaEntradaDocumentos;

// The program's only top-level window: the side bar of tasks, the main menu,
// the work date and the container in which every child window is embedded.
// Its creation handler takes the caller's command line into the session
// values and opens the databases; its first show dispatches the start mode.
class TFormPrincipalLegajario : public QMainWindow
{
    Q_OBJECT

public:
    // `argumentos`: the caller's arguments, without the program name.
    explicit TFormPrincipalLegajario(const QStringList& argumentos, QWidget* parent = nullptr);
    ~TFormPrincipalLegajario() override;

    void FormCreate();
    void FormShow();
    void MostrarTitulo();

    // Start-up stopped with an error (its text), or the command line was empty.
    bool FalloArranque() const { return !errorArranque_.isEmpty(); }
    QString ErrorArranque() const { return errorArranque_; }
    bool SinParametros() const { return sinParametros_; }
    // The error names a database that start-up could not use.
    bool FalloDeBase() const { return falloDeBase_; }

    // The common steps of every opener: a window already in front is left as
    // it is; otherwise the class's window (its process-wide `variable`) is
    // created in the container when it is not there, `preparar(window,
    // created)` hands over the opener's values, and it is shown on top of the
    // stack. A window that cannot be created is reported as "Error General"
    // and leaves the container as it was; the result is then none.
    template <class T, class Preparar>
    T* AbrirFormulario(QPointer<T>& variable, int alineacion, Preparar&& preparar)
    {
        return AbrirFormularioCreado(
            variable, alineacion, [this] { return new T(kvFormContainer); }, preparar);
    }
    template <class T>
    T* AbrirFormulario(QPointer<T>& variable, int alineacion = TkvFormContainer::AlineacionCliente)
    {
        return AbrirFormulario(variable, alineacion, [](T&, bool) {});
    }

    // The document browser with its open mode (0 plain, 1 on the folder line
    // `idLinea`, 2 search page) and whether it inserts once shown. In
    // automatic mode it is prepared hidden instead, and a filing start mode
    // ends the program: status 0 only when the document was filed, otherwise
    // a non-zero status with the reason on standard error.
    void AbrirMantenimientoDocumentos(int modoApertura, int idLinea, bool insertar);
    QPointer<TFormMantenimientoDocumentos> FormMantenimientoDocumentos;

    // The document history window positioned on `idDocumento` (0: the first
    // document). A document without history is refused with a notice.
    void AbrirMantenimientoHistorico(int idDocumento);
    QPointer<TFormMantenimientoHistorico> FormMantenimientoHistorico;
    // The documents of the session's account, filling the container. The
    // account name is stored back upper-cased with its "#" as blanks, and the
    // window's title shows the account every time.
    void AbrirDatosDeCuentas();
    QPointer<TFormDatosDeCuentas> FormDatosDeCuentas;

    // The missing-files window, filling the container; it scans on each show.
    void AbrirBuscarIncidencias();
    QPointer<TFormBuscarIncidencias> FormBuscarIncidencias;

    // The folder-structure editor, centred at its own size. Any user but
    // "SYSDBA" must first give the administrator password.
    void AbrirTiposDocumentos();
    QPointer<TFormTiposDocumentos> FormTiposDocumentos;
    // The filing preferences window: modal, without owner, freed when it
    // closes. Its result (accepted or not).
    int AbrirConfiguracion();

    // The template maintenance windows, filling the container, on the data
    // module's table reopened first. The type and id are handed over only
    // when the window is created: the designer then opens on that template.
    // The listings register how they are created (Abridores.h).
    void AbrirMantenimientoListados(int tipoListado, int idListado);
    QPointer<QWidget> FormMantenimientoListados;
    void AbrirMantenimientoFormularios(int tipoFormulario, int idFormulario);
    QPointer<QWidget> FormMantenimientoFormularios;

    // The open-windows menu at the cursor, rebuilt from the container's stack.
    void MostrarMenuVentanasEnCursor();
    void ConstruirMenuVentanas();
    // An item of the open-windows menu: a window of the stack by its index, or
    // -1 to close them all.
    void ElegirVentana(int indice);

    // Whether the window has been closed (its close accepted).
    bool Cerrada() const { return cerrada_; }

    // The first window whose class name is exactly `clase`: top-level windows
    // first, then those embedded in the container.
    QWidget* BuscarFormularioPorClase(const QString& clase) const;

    // The weekday caption of the work date (Monday first, fixed names).
    static QString NombreDiaSemana(const QDate& fecha);
    // The placement a window is re-shown with: its own `OpcionMostrar` when it
    // has one, else filling the container.
    static int AlineacionPropia(const QWidget* ventana);
    // The small menu pictures: 9 a folder, 10 a red prohibition sign.
    static QIcon IconoMenuPeque(int numero);

    QWidget* PanelMenuBotones = nullptr;
    TClickSplitter* SplitterMenuBotones = nullptr;
    QLabel* PanelDiaSemana = nullptr;
    TkvDBDateTimePicker* kvDBDateTimePickerFechaTrabajo = nullptr;
    QScrollArea* ScrollBoxContenedor = nullptr;
    TkvFormContainer* kvFormContainer = nullptr;
    QLabel* LabelInformacion = nullptr;
    QMenu* RxVentanas = nullptr;

    // Side bar.
    QToolButton* dxWinXPBarArticulos = nullptr; // "Estructura Carpetas"
    QToolButton* dxWinXPBarPreferencias = nullptr;
    QToolButton* dxWinXPBarDocumentos = nullptr;
    QToolButton* dxWinXPBarFicha = nullptr;
    QToolButton* dxWinXPBarIncidencias = nullptr;
    QToolButton* dxWinXPBarBuscar = nullptr;
    QToolButton* BotonAyuda = nullptr;
    QToolButton* BotonVentanas = nullptr;
    QToolButton* BotonSalir = nullptr;

    // Main menu.
    QAction* MenuEstructuraCarpetas = nullptr;
    QAction* MenuMantenimientoDocumentos = nullptr;
    QAction* MenuHistoricoDocumentos = nullptr;
    QAction* MenuSalirFicheros = nullptr;
    QAction* MenuMantenimientoFormularios = nullptr;
    QAction* MenuMantenimientoListados = nullptr;
    QAction* MenuVentanas = nullptr;
    QAction* MenuAyuda = nullptr;
    QAction* MenuSalir = nullptr;

signals:
    // The close was accepted: the program's loop ends, whatever other window
    // is still open, and a close before the loop runs keeps it from starting.
    void Cerrandose();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* objeto, QEvent* evento) override;

private:
    // AbrirFormulario's steps with the window made by `crear()`.
    template <class T, class Crear, class Preparar>
    T* AbrirFormularioCreado(QPointer<T>& variable, int alineacion, Crear&& crear,
                             Preparar&& preparar);
    void AbrirPlantillas(QPointer<QWidget>& variable,
                         const std::function<QWidget*(QWidget*, int, int)>& crear, int tipo,
                         int id);
    void CrearControles();
    void AjustarAPantalla();
    QWidget* CrearBarraLateral();
    QWidget* CrearAreaTrabajo();
    void CrearMenus();
    void ConectarEntradas();
    void kvDBDateTimePickerFechaTrabajoChange();
    void ColocarVistaPrevia(QWidget& ventana);
    void AbrirBasesDeDatos();
    void AbrirAdministracion();
    void PrepararNavegadorAutomatico(int modoApertura, int idLinea, bool insertar);
    QString NombreEmpresa() const;

    QStringList argumentos_;
    QString errorArranque_;
    bool sinParametros_ = false;
    bool falloDeBase_ = false;
    bool mostrada_ = false;
    bool cerrada_ = false;
};

TFormPrincipalLegajario* FormPrincipalLegajario();

template <class T, class Crear, class Preparar>
T* TFormPrincipalLegajario::AbrirFormularioCreado(QPointer<T>& variable, int alineacion,
                                                  Crear&& crear, Preparar&& preparar)
{
    TkvCursorEspera espera;
    if (variable && kvFormContainer->FormularioActivo() == variable.data())
        return variable.data();
    bool creada = false;
    if (!variable || !kvFormContainer->ContieneFormulario(variable.data())) {
        try {
            // The container owns it; the variable forgets it when it goes.
            variable = crear();
            creada = true;
        } catch (const std::exception& e) {
            ErrorGeneral(e);
            return nullptr;
        }
    }
    preparar(*variable, creada);
    kvFormContainer->MostrarFormulario(variable.data(), 0, alineacion);
    return variable.data();
}
