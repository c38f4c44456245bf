/*
 * Builds and runs the program's main window. On creation it reads the caller's command line into
 * the session and attaches, in a fixed order, the module database, the caller's company database
 * and an optional administration database. A start-up error is recorded rather than thrown. On its
 * first show it sets its title and dispatches the start mode. Side-bar and menu entries lead to
 * openers that embed child windows in the container through the shared AbrirFormulario steps. Each
 * window is held in a QPointer member, which empties when the container destroys it. In automatic
 * mode the document browser runs hidden, and a filing start ends the program with an exit status.
 */
#include "Principal.h"

#include "Navegacion.h"
#include "data/ModuloDatos.h"
#include "documents/BuscarIncidencias.h"
#include "documents/DatosDeCuentas.h"
#include "documents/MantenimientoDocumentos.h"
#include "documents/MantenimientoHistorico.h"
#include "maintenance/Configuracion.h"
#include "maintenance/CrearEstructuraCarpetas.h"
#include "maintenance/EjecucionDialogos.h"
#include "maintenance/PermisoAcceso.h"
#include "maintenance/TiposDocumentos.h"
#include "messages/Abridores.h"
#include "messages/Excepciones.h"
#include "messages/Fases.h"
#include "messages/Guardia.h"
#include "messages/Mensajes.h"
#include "messages/Presentador.h"
#include "messages/TratamientoErrores.h"
#include "messages/Varios.h"
#include "startup/DesenlaceAlta.h"
#include "startup/FinPrograma.h"
#include "startup/ModuloSesion.h"
#include "startup/SenalesTerminacion.h"
#include "startup/ValoresSesion.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QCursor>
#include <QLabel>
#include <QMenu>
#include <QScopeGuard>
#include <QTimer>
#include <QToolButton>
#include <db/DatabaseError.h>
#include <files/PathRules.h>
#include <files/ProgramFolder.h>
#include <kvDBDateTimePicker.h>
#include <kvPreguntas.h>
#include <screen/ScreenFit.h>
#include <stdexcept>
#include <sys/resource.h>

namespace {
// The live main window, returned by FormPrincipalLegajario(); null before the constructor runs and
// after the destructor clears it.
TFormPrincipalLegajario* instancia = nullptr;

void aviso(const QString& texto)
{
    MensajeAviso(texto);
}

QString NoSeAbre(const QString& base, const QString& ruta)
{
    return QStringLiteral("No se ha podido abrir la base de datos %1 «%2»").arg(base, ruta);
}

// An empty `tipo` yields "del tipo esperado"; a caller passing "una base de datos del programa
// comercial" gets that text in the third slot instead.
QString NoEsLaEsperada(const QString& base, const QString& ruta, const QString& tipo = {})
{
    return QStringLiteral("La base de datos %1 «%2» no es %3 o no se puede leer")
        .arg(base, ruta, tipo.isEmpty() ? QStringLiteral("del tipo esperado") : tipo);
}

// A database that start-up cannot use, named on the first line of the error.
class EBaseDeArranque : public ELegajario
{
public:
    using ELegajario::ELegajario;
};

// A step of the start-up on one database: its failure says first, in a line
// of its own, which database and why, then the engine's text. Only an
// unattended filing's caller reads there that nothing was filed.
void PasoDeBase(const QString& explicacion, const std::function<void()>& paso)
{
    // Only db::DatabaseError is rewritten; any other exception leaves unchanged. For an unattended
    // filing the first line becomes the explanation plus ": no se ha archivado ningún documento.",
    // otherwise the explanation plus "."; the engine's message follows after a newline.
    try {
        paso();
    } catch (const db::DatabaseError& e) {
        const QString fin = EsAltaDesatendida()
                                ? QStringLiteral(": no se ha archivado ningún documento.")
                                : QStringLiteral(".");
        throw EBaseDeArranque(explicacion + fin + QLatin1Char('\n') + e.message());
    }
}

// The embedded engine grows its lock file to 1 MiB at the first attachment
// and dies of SIGBUS when a file-size limit stops it: such a start ends
// before it, with its reason.
constexpr rlim_t kTamanoBloqueoMotor = rlim_t(1) << 20;

// A connection string the client library hands to a server: "host:/path",
// "host/port:/path" or a protocol's URL; any other path opens the engine here.
bool EsEmbebida(const QString& ruta)
{
    // Traced cases: "/data/x.fdb" starts with '/', so local; "x.fdb" has no ':' (index -1), so
    // local; "srv/3050:/x.fdb" has ':' at 8 and no leading '/', so a server; "" or anything with
    // "://" counts as a server.
    const QString r = ruta.trimmed();
    if (r.isEmpty() || r.contains(QStringLiteral("://")))
        return false;
    return r.indexOf(QLatin1Char(':')) <= 0 || r.startsWith(QLatin1Char('/'));
}

void ComprobarLimiteTamano(const TValoresSesion& s)
{
    rlimit limite{};
    // Nothing to check when the limit cannot be read, is unlimited, or is already at least 1 MiB
    // (1048576 bytes).
    if (::getrlimit(RLIMIT_FSIZE, &limite) != 0 || limite.rlim_cur == RLIM_INFINITY ||
        limite.rlim_cur >= kTamanoBloqueoMotor)
        return;
    // The limit matters only if one of the three paths opens the engine in-process. An empty
    // administration path counts as a server here, so it never triggers the error.
    if (!EsEmbebida(s.RutaBaseDatos) && !EsEmbebida(s.RutaBaseDatosPrograma) &&
        !EsEmbebida(s.RutaBaseDatosAdministracion))
        return;
    // The message quotes the current soft limit in bytes so the user knows how far to raise it.
    throw ELegajario(QStringLiteral("el límite de tamaño de fichero del proceso (%1 bytes) es "
                                    "menor que 1 MiB, el fichero de bloqueos que necesita el "
                                    "motor de base de datos local; amplíe el límite (ulimit -f) "
                                    "o use un servidor Firebird.")
                         .arg(qulonglong(limite.rlim_cur)));
}
} // namespace

TFormPrincipalLegajario* FormPrincipalLegajario()
{
    return instancia;
}

// The order matters: `instancia` is set before RegistrarNavegacion so the registered functions
// find this window. CrearControles runs before FormCreate, which writes to the date picker. The
// application-wide filter lets eventFilter see every widget's Show event.
TFormPrincipalLegajario::TFormPrincipalLegajario(const QStringList& argumentos, QWidget* parent)
    : QMainWindow(parent), argumentos_(argumentos)
{
    setObjectName(QStringLiteral("FormPrincipalLegajario"));
    instancia = this;
    RegistrarNavegacion();
    OcultarClavesSesion();
    CrearControles();
    qApp->installEventFilter(this);
    FormCreate();
}

TFormPrincipalLegajario::~TFormPrincipalLegajario()
{
    // The pointer is cleared only if it still names this window.
    qApp->removeEventFilter(this);
    if (instancia == this)
        instancia = nullptr;
}

void TFormPrincipalLegajario::FormCreate()
{
    if (ExisteDatos())
        Datos().AltaSinDialogo = false;
    // The work date starts at the current date and time.
    kvDBDateTimePickerFechaTrabajo->setDateTime(QDateTime::currentDateTime());
    // Known before anything can fail: an unattended run that cannot go on
    // ends with its reason and never waits on a window nobody will answer.
    LeerModoAutomatico(argumentos_, Sesion());

    // If the temporary folder cannot be created, the user only gets a notice.
    if (!files::ProgramFolder::ensureTempFolder()) {
        const QString texto =
            QStringLiteral("\t\n\t\nError: Se ha producido un error al intentar crear un "
                           "directorio en la carpeta: ") +
            files::ProgramFolder::tempFolder() +
            QStringLiteral("  compruebe que tiene espacio y derechos suficientes");
        // Start-up goes on without it; unattended, the notice goes to
        // standard error.
        aviso(texto);
    }

    // With no arguments, start-up stops before any database is touched and the process exits with
    // status 1. The exit is queued on qApp, so it happens once the event loop runs.
    if (argumentos_.isEmpty()) {
        sinParametros_ = true;
        aviso(QStringLiteral("Error, faltan parametros de entrada"));
        QTimer::singleShot(0, qApp, [] { QCoreApplication::exit(1); });
        return;
    }

    // An error ends the handler at its step; the window is still shown.
    try {
        LeerArgumentosSesion(argumentos_, Sesion());
        AbrirBasesDeDatos();
    } catch (const EBaseDeArranque& e) {
        // EBaseDeArranque derives from ELegajario, so it must be caught first. Only this handler
        // sets falloDeBase_, which marks the error as naming a database.
        errorArranque_ = e.Mensaje();
        falloDeBase_ = true;
    } catch (const db::DatabaseError& e) {
        errorArranque_ = e.message();
    } catch (const files::FileError& e) {
        errorArranque_ = e.message();
    } catch (const ELegajario& e) {
        errorArranque_ = e.Mensaje();
    } catch (const std::exception& e) {
        errorArranque_ = TextoExcepcion(e);
    }
    // Also when an attachment failed: the client library's handlers went in.
    TSenalesTerminacion::Reinstalar();
    // Only an unattended filing ends on its error (main() says it); any other
    // start shows it and goes on to the main window.
    if (FalloArranque() && !EsAltaDesatendida())
        Presentador().Mensaje(errorArranque_);
}

// Steps run in this order, each with a phase mark: the file-size check, the module attach,
// reinstalling the signal handlers, the schema update, the caller's company database, the optional
// administration database, the company table and the preferences. A failing step throws, so the
// later ones never run.
void TFormPrincipalLegajario::AbrirBasesDeDatos()
{
    MarcarFase("main window and data modules");
    TValoresSesion& s = Sesion();
    TDatosSesion& sesion = DatosSesion();
    // The module and the caller's database share the user's credentials and the ISO8859_1
    // character set.
    const QStringList parametros{QStringLiteral("user_name=") + s.NombreUsuario,
                                 QStringLiteral("password=") + s.ClaveUsuario,
                                 QStringLiteral("lc_ctype=ISO8859_1")};
    const QString modulo = QStringLiteral("del módulo");
    const QString empresa = QStringLiteral("de la empresa del programa que llama");
    // Checked before the first attachment, so the engine never starts growing its lock file under
    // a too-small limit.
    ComprobarLimiteTamano(s);
    // Each connection is closed before its parameters and path are set, so a second start-up
    // attaches afresh.
    sesion.BaseDatos.close();
    sesion.BaseDatos.setParams(parametros);
    sesion.BaseDatos.setDatabaseName(s.RutaBaseDatos);
    PasoDeBase(NoSeAbre(modulo, s.RutaBaseDatos), [&] { sesion.BaseDatos.open(); });
    // The first attachment put the client library's signal handlers in.
    TSenalesTerminacion::Reinstalar();
    MarcarFase("engine load and module attach");

    // A failed schema update is reported as the module database not being of the expected type.
    PasoDeBase(NoEsLaEsperada(modulo, s.RutaBaseDatos), [&] { sesion.ActualizarBaseDatos(); });
    MarcarFase("schema check");

    sesion.BaseDatos_OR3.close();
    sesion.BaseDatos_OR3.setParams(parametros);
    sesion.BaseDatos_OR3.setDatabaseName(s.RutaBaseDatosPrograma);
    PasoDeBase(NoSeAbre(empresa, s.RutaBaseDatosPrograma), [&] { sesion.BaseDatos_OR3.open(); });

    // The administration database is attached only when the command line gave its path.
    if (!s.RutaBaseDatosAdministracion.isEmpty())
        AbrirAdministracion();
    MarcarFase("caller's databases attach");

    TDatos& datos = Datos();
    const QString tipoEmpresa =
        s.EsProgramaComercial() ? QStringLiteral("una base de datos del programa comercial")
                                : QStringLiteral("una base de datos del programa de contabilidad");
    // The company dataset depends on the caller: the commercial program uses tEmpresas, the
    // accounting program qEmpresaR2. Closing and then opening re-runs the query on the new
    // connection.
    PasoDeBase(NoEsLaEsperada(empresa, s.RutaBaseDatosPrograma, tipoEmpresa), [&] {
        if (!s.EsProgramaComercial()) {
            datos.qEmpresaR2->close();
            datos.qEmpresaR2->open();
        } else {
            datos.tEmpresas->close();
            datos.tEmpresas->open();
        }
    });
    // Preferences are read only for a positive administrator company id, which is bound as the
    // query parameter before opening.
    if (s.IdEmpresaAdministrador > 0) {
        PasoDeBase(NoEsLaEsperada(modulo, s.RutaBaseDatos), [&] {
            datos.tPreferencias->close();
            datos.tPreferencias->setParam(QStringLiteral("ParIdEmpresaAdministrador"),
                                          s.IdEmpresaAdministrador);
            datos.tPreferencias->open();
        });
    }
    MarcarFase("companies and preferences");
}

// Attaches as SYSDBA with the administrator password. For the commercial program it stops there.
// For the accounting program it reads the company's folder name for the exercise
// `IdEmpresaAdministrador`.
void TFormPrincipalLegajario::AbrirAdministracion()
{
    TValoresSesion& s = Sesion();
    TDatosSesion& sesion = DatosSesion();
    sesion.IBDBAdministrador.close();
    sesion.IBDBAdministrador.setParams({QStringLiteral("user_name=SYSDBA"),
                                        QStringLiteral("password=") + s.ClaveAdministrador,
                                        QStringLiteral("lc_ctype=ISO8859_1")});
    sesion.IBDBAdministrador.setDatabaseName(s.RutaBaseDatosAdministracion);
    const QString administracion = QStringLiteral("de administración");
    PasoDeBase(NoSeAbre(administracion, s.RutaBaseDatosAdministracion),
               [&] { sesion.IBDBAdministrador.open(); });
    if (s.EsProgramaComercial())
        return;
    TkvIBQuery& q = *Datos().qAdministradorConta;
    QString carpeta;
    PasoDeBase(NoEsLaEsperada(administracion, s.RutaBaseDatosAdministracion), [&] {
        q.close();
        q.setParam(QStringLiteral("IDEJERCICIOS"), s.IdEmpresaAdministrador);
        q.open();
        // The query is closed again inside the step once the single field is read.
        carpeta = q.fieldByName(QStringLiteral("LEGAJARIO_NOMBRECARPETA")).asString();
        q.close();
    });
    // The name becomes a level of every archive path of the company.
    if (!carpeta.isEmpty())
        files::checkPathPart(carpeta, QStringLiteral("carpeta de empresa"));
    // Stored even when empty, replacing the session's previous folder name.
    s.NombreCarpetaEmpresa = carpeta;
}

// Returns empty when there is no data module, or when the company dataset is closed, empty or
// lacks the name field ("NOMBRE" for the commercial program, "NOMBRE_EMP" otherwise).
QString TFormPrincipalLegajario::NombreEmpresa() const
{
    if (!ExisteDatos())
        return {};
    TDatos& datos = Datos();
    // The cast gives both branches of the conditional the common type db::DataSet*.
    db::DataSet* ds = Sesion().EsProgramaComercial() ? static_cast<db::DataSet*>(datos.tEmpresas)
                                                     : datos.qEmpresaR2;
    const QString campo =
        Sesion().EsProgramaComercial() ? QStringLiteral("NOMBRE") : QStringLiteral("NOMBRE_EMP");
    if (!ds->isActive() || ds->isEmpty() || !ds->findField(campo))
        return {};
    return ds->fieldByName(campo).asString();
}

void TFormPrincipalLegajario::MostrarTitulo()
{
    // The title reads as two spaces, the description, " Ver_", the version, the company name and
    // the user; the information label repeats the version with the version-info comments.
    const QString descripcion = InfoVersionPrograma(QStringLiteral("FileDescription"));
    const QString version = InfoVersionPrograma(QStringLiteral("FileVersion"));
    const QString comentarios = InfoVersionPrograma(QStringLiteral("Comments"));
    setWindowTitle(QStringLiteral("  ") + descripcion + QStringLiteral(" Ver_") + version +
                   QStringLiteral("  -  ") + NombreEmpresa() + QStringLiteral("  -   Usuario:  ") +
                   Sesion().NombreUsuario);
    LabelInformacion->setText(
        QStringLiteral("Informacion general de la aplicación:\t\n\t\nMódulo Legajario v") +
        version + QStringLiteral(" - ") + comentarios +
        QStringLiteral("\n\nArchivo de los documentos de la empresa: altas, consultas, versiones "
                       "y listados."));
    // Resizes the label to fit the new text.
    LabelInformacion->adjustSize();
}

// FormShow runs on the first show only; later shows after hiding or minimising skip it.
void TFormPrincipalLegajario::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    if (mostrada_)
        return;
    mostrada_ = true;
    FormShow();
}

// The title is set first, so it shows even if the initial structure cannot be prepared; in that
// case no start window opens. Start mode 1 opens the account documents and modes 2, 3 and 21 open
// the plain browser; any other mode opens nothing.
void TFormPrincipalLegajario::FormShow()
{
    MostrarTitulo();
    if (!PrepararEstructuraInicial(this))
        return;
    Sesion().ModoInicioDocumentos = Sesion().ModoInicio;
    switch (Sesion().ModoInicio) {
    case 1:
        AbrirDatosDeCuentas();
        break;
    case 2:
    case 3:
    case 21:
        AbrirMantenimientoDocumentos(0, 0, false);
        break;
    default:
        break;
    }
}

void TFormPrincipalLegajario::AbrirMantenimientoDocumentos(int modoApertura, int idLinea,
                                                           bool insertar)
{
    // In automatic mode the browser never enters the container.
    if (Sesion().ModoAutomatico) {
        PrepararNavegadorAutomatico(modoApertura, idLinea, insertar);
        return;
    }
    AbrirFormulario(FormMantenimientoDocumentos, TkvFormContainer::AlineacionCliente,
                    [&](TFormMantenimientoDocumentos& ventana, bool) {
                        ventana.ModoApertura = modoApertura;
                        ventana.IdLineaApertura = idLinea;
                        ventana.InsertarAlAbrir = insertar;
                    });
}

// The browser is never shown; only the folder chooser may be, when there is
// no default folder (a person may be at the screen). A filing start mode
// always ends the program from here, whatever happened.
void TFormPrincipalLegajario::PrepararNavegadorAutomatico(int modoApertura, int idLinea,
                                                          bool insertar)
{
    // Runs the browser's initialisation hidden and, for a filing start mode, turns the outcome
    // into one exit status and message.
    TDatos& datos = Datos();
    TValoresSesion& s = Sesion();
    const bool alta = s.ModoInicioDeAlta();
    // Created once with the main window as parent and kept hidden, outside the container.
    if (!FormMantenimientoDocumentos) {
        FormMantenimientoDocumentos = new TFormMantenimientoDocumentos(this);
        FormMantenimientoDocumentos->hide();
    }
    TFormMantenimientoDocumentos& ventana = *FormMantenimientoDocumentos;
    ventana.ModoApertura = modoApertura;
    ventana.IdLineaApertura = idLinea;
    ventana.InsertarAlAbrir = insertar;
    MarcarFase("hidden browser");

    // Clears the termination hook on every way out: the early return for non-filing modes, and
    // after the exit status is requested.
    auto alTerminar = qScopeGuard([&] { datos.TerminarModoAutomatico = nullptr; });
    // The new-record handler's end of the road: the outcome is decided below.
    datos.TerminarModoAutomatico = [] {};
    const QString origen = s.CodigoOrigenDocumento;
    // Resetting the inserted id and the filing state means the verdict below reflects only this
    // run.
    s.IdDocumentoInsertado = 0;
    FijarEstadoAlta(TEstadoAlta::SinEnviar);
    QString error;
    // Exceptions become the error text instead of propagating, so the exit decision below is
    // always reached; a cancel becomes a fixed "not filed" message.
    try {
        ventana.InicializarFormulario();
    } catch (const EAbort&) {
        error = QStringLiteral("Archivo cancelado: no se ha archivado el documento.");
    } catch (const db::DatabaseError& e) {
        error = e.message();
    } catch (const std::exception& e) {
        error = TextoExcepcion(e);
    }
    MarcarFase("after the commit: older filings");
    // For a non-filing start the hidden browser stays alive and no exit is requested.
    if (!alta)
        return; // mode 3 stays open on the main window
    // The inserted id and the folder flag are read before the window is deleted.
    const int archivado = s.IdDocumentoInsertado;
    const bool sinEleccion = ventana.SinCarpetaElegida;
    delete FormMantenimientoDocumentos.data();
    // Committed is filed, whatever failed after it (the clean-up of older
    // filings, the connection): a caller that retries on failure would file
    // the document twice but never lose it.
    const TEstadoAlta estado = EstadoAlta();
    // A confirmed commit gives status 0, with text only if something failed afterwards. A sent but
    // unconfirmed commit gives 1. Any other error gives 1. A positive inserted id gives 0. No
    // folder gives 2. Anything else gives 1. Example: the commit is confirmed, then clearing older
    // filings throws, so the result is status 0 plus the "filed, but afterwards" text and that
    // error.
    if (estado == TEstadoAlta::Comprometida)
        PedirFinPrograma(
            0, error.isEmpty() ? QString() : QString::fromUtf8(kTextoArchivadoPeroDespues) + error);
    else if (estado == TEstadoAlta::CommitEnviado)
        PedirFinPrograma(1, QString::fromUtf8(kTextoAltaDudosa) + error);
    else if (!error.isEmpty())
        PedirFinPrograma(1, QString::fromUtf8(kTextoNoArchivado) + error);
    else if (archivado > 0)
        PedirFinPrograma(0);
    else if (sinEleccion || datos.CarpetaActual.IdLineaActual == 0)
        PedirFinPrograma(2, QStringLiteral("No se ha archivado el documento: no hay carpeta por "
                                           "defecto en las preferencias para el origen \"%1\" "
                                           "y no se ha elegido ninguna carpeta.")
                                .arg(origen));
    else
        PedirFinPrograma(1, QString::fromUtf8(kTextoNoArchivado) +
                                QStringLiteral("el alta no ha llegado a confirmarse."));
}

void TFormPrincipalLegajario::AbrirDatosDeCuentas()
{
    TValoresSesion& s = Sesion();
    // The account name is normalised and stored back before the window uses it.
    s.NombreCuenta = NombreCuentaMostrado(s.NombreCuenta);
    AbrirFormulario(FormDatosDeCuentas, TkvFormContainer::AlineacionCliente,
                    [&s](TFormDatosDeCuentas& ventana, bool) {
                        // The lambda runs on every opening, not only at creation, so the title
                        // always shows the current account.
                        ventana.fcLabelTitulo->setText(
                            TituloCuenta(s.CodigoCuenta, s.NombreCuenta));
                    });
}

void TFormPrincipalLegajario::AbrirBuscarIncidencias()
{
    AbrirFormulario(FormBuscarIncidencias);
}

void TFormPrincipalLegajario::AbrirMantenimientoHistorico(int idDocumento)
{
    // Id 0 skips the history check and opens on the first document.
    if (idDocumento > 0 && !TFormMantenimientoHistorico::TieneHistorico(idDocumento)) {
        MensajeAviso(TFormMantenimientoHistorico::AvisoSinHistorico());
        return;
    }
    AbrirFormulario(FormMantenimientoHistorico, TkvFormContainer::AlineacionCliente,
                    [idDocumento](TFormMantenimientoHistorico& ventana, bool) {
                        ventana.IdDocumentoPosicionar = idDocumento;
                    });
}

void TFormPrincipalLegajario::AbrirTiposDocumentos()
{
    // The permission is preset to 0, so any other user who closes the dialog without granting
    // access gets nothing opened.
    if (Sesion().NombreUsuario != QLatin1String("SYSDBA")) {
        TFormPermisoAcceso permiso(this);
        permiso.Permiso = 0;
        EjecutarDialogo(permiso);
        if (permiso.Permiso != 1)
            return;
    }
    AbrirFormulario(FormTiposDocumentos, TkvFormContainer::AlineacionCentrada);
}

int TFormPrincipalLegajario::AbrirConfiguracion()
{
    // No owner: the dialog is modal and not tied to the main window.
    return TFormConfiguracion::Ejecutar(nullptr);
}

void TFormPrincipalLegajario::AbrirMantenimientoListados(int tipoListado, int idListado)
{
    // The table is refreshed on every call, even when the window is already in front.
    Datos().RefrescarListados();
    AbrirPlantillas(FormMantenimientoListados, Abridores().MantenimientoListados, tipoListado,
                    idListado);
}

void TFormPrincipalLegajario::AbrirMantenimientoFormularios(int tipoFormulario, int idFormulario)
{
    Datos().RefrescarFormularios();
    AbrirPlantillas(FormMantenimientoFormularios, Abridores().MantenimientoFormularios,
                    tipoFormulario, idFormulario);
}

void TFormPrincipalLegajario::AbrirPlantillas(
    QPointer<QWidget>& variable, const std::function<QWidget*(QWidget*, int, int)>& crear, int tipo,
    int id)
{
    // A missing opener throws std::logic_error before the container is touched.
    if (!crear)
        throw std::logic_error("the listings registered no opener for this window");
    AbrirFormularioCreado(
        variable, TkvFormContainer::AlineacionCliente,
        [&] { return crear(kvFormContainer, tipo, id); }, [](QWidget&, bool) {});
}

// Only the entries whose window exists are live; the others stay disabled
// until their window is built, so that none pretends to work.
void TFormPrincipalLegajario::ConectarEntradas()
{
    // Every entry is disabled first, then enabled as it is connected below.
    for (QToolButton* boton : {dxWinXPBarArticulos, dxWinXPBarPreferencias, dxWinXPBarDocumentos,
                               dxWinXPBarFicha, dxWinXPBarIncidencias, dxWinXPBarBuscar})
        boton->setEnabled(false);
    for (QAction* accion : {MenuEstructuraCarpetas, MenuMantenimientoDocumentos,
                            MenuMantenimientoFormularios, MenuMantenimientoListados})
        accion->setEnabled(false);
    // One lambda serves both the side-bar button and the menu entry.
    auto documentos = [this] { AbrirMantenimientoDocumentos(0, 0, false); };
    dxWinXPBarDocumentos->setEnabled(true);
    MenuMantenimientoDocumentos->setEnabled(true);
    ConectarProtegido(dxWinXPBarDocumentos, &QToolButton::clicked, this, documentos);
    ConectarProtegido(MenuMantenimientoDocumentos, &QAction::triggered, this, documentos);
    dxWinXPBarPreferencias->setEnabled(true);
    ConectarProtegido(dxWinXPBarPreferencias, &QToolButton::clicked, this,
                      [this] { AbrirConfiguracion(); });
    dxWinXPBarIncidencias->setEnabled(true);
    ConectarProtegido(dxWinXPBarIncidencias, &QToolButton::clicked, this,
                      [this] { AbrirBuscarIncidencias(); });
    dxWinXPBarBuscar->setEnabled(true);
    // Opens the browser in mode 2, its search page.
    ConectarProtegido(dxWinXPBarBuscar, &QToolButton::clicked, this,
                      [this] { AbrirMantenimientoDocumentos(2, 0, false); });
    dxWinXPBarFicha->setEnabled(true);
    ConectarProtegido(dxWinXPBarFicha, &QToolButton::clicked, this,
                      [this] { AbrirMantenimientoHistorico(0); });
    auto estructura = [this] { AbrirTiposDocumentos(); };
    dxWinXPBarArticulos->setEnabled(true);
    MenuEstructuraCarpetas->setEnabled(true);
    ConectarProtegido(dxWinXPBarArticulos, &QToolButton::clicked, this, estructura);
    ConectarProtegido(MenuEstructuraCarpetas, &QAction::triggered, this, estructura);

    // The template entries stay disabled unless the listings registered an opener; they are
    // connected either way.
    MenuMantenimientoListados->setEnabled(bool(Abridores().MantenimientoListados));
    ConectarProtegido(MenuMantenimientoListados, &QAction::triggered, this,
                      [this] { AbrirMantenimientoListados(0, 0); });
    MenuMantenimientoFormularios->setEnabled(bool(Abridores().MantenimientoFormularios));
    ConectarProtegido(MenuMantenimientoFormularios, &QAction::triggered, this,
                      [this] { AbrirMantenimientoFormularios(0, 0); });

    // Help opens on topic "3".
    auto ayuda = [] { MostrarAyuda(QStringLiteral("3")); };
    ConectarProtegido(BotonAyuda, &QToolButton::clicked, this, ayuda);
    ConectarProtegido(MenuAyuda, &QAction::triggered, this, ayuda);
    auto ventanas = [this] { MostrarMenuVentanasEnCursor(); };
    ConectarProtegido(BotonVentanas, &QToolButton::clicked, this, ventanas);
    ConectarProtegido(MenuVentanas, &QAction::triggered, this, ventanas);
    // Both exit menu entries and the exit button queue the close through CerrarAplicacion, so it
    // runs the close query.
    for (QAction* salir : {MenuSalirFicheros, MenuSalir})
        ConectarProtegido(salir, &QAction::triggered, this, [] { CerrarAplicacion(); });
    ConectarProtegido(BotonSalir, &QToolButton::clicked, this, [] { CerrarAplicacion(); });
}

QString TFormPrincipalLegajario::NombreDiaSemana(const QDate& fecha)
{
    static const QStringList nombres{QStringLiteral("Lunes"),     QStringLiteral("Martes"),
                                     QStringLiteral("Miércoles"), QStringLiteral("Jueves"),
                                     QStringLiteral("Viernes"),   QStringLiteral("Sabado"),
                                     QStringLiteral("Domingo")};
    // dayOfWeek gives 1 for Monday up to 7 for Sunday, so subtracting one indexes the list; a
    // Wednesday gives 3, that is index 2, "Miércoles". An invalid date gives an empty string.
    return fecha.isValid() ? nombres.at(fecha.dayOfWeek() - 1) : QString();
}

void TFormPrincipalLegajario::kvDBDateTimePickerFechaTrabajoChange()
{
    PanelDiaSemana->setText(NombreDiaSemana(kvDBDateTimePickerFechaTrabajo->date()));
}

int TFormPrincipalLegajario::AlineacionPropia(const QWidget* ventana)
{
    // A null window or one without the property gets AlineacionCliente.
    const QVariant propia = ventana ? ventana->property("OpcionMostrar") : QVariant();
    return propia.isValid() ? propia.toInt() : TkvFormContainer::AlineacionCliente;
}

void TFormPrincipalLegajario::MostrarMenuVentanasEnCursor()
{
    // Pops the menu up at the current cursor position.
    RxVentanas->popup(QCursor::pos());
}

void TFormPrincipalLegajario::ConstruirMenuVentanas()
{
    // Cleared first so items never pile up. Each stack window gets "&" plus its index plus its
    // title, so the digit is its accelerator; for example index 2 titled "Historico" becomes "&2
    // Historico". The separator and the close item carry -1 as data.
    RxVentanas->clear();
    const QList<QWidget*> pila = kvFormContainer->Pila();
    for (qsizetype i = 0; i < pila.size(); ++i) {
        const int indice = int(i);
        QAction* item =
            RxVentanas->addAction(IconoMenuPeque(9), QStringLiteral("&") + QString::number(indice) +
                                                         QLatin1Char(' ') + pila[i]->windowTitle());
        item->setData(indice);
        // The index is captured by value, so each item keeps its own.
        ConectarProtegido(item, &QAction::triggered, this,
                          [this, indice] { ElegirVentana(indice); });
    }
    RxVentanas->addSeparator()->setData(-1);
    QAction* cerrar =
        RxVentanas->addAction(IconoMenuPeque(10), QStringLiteral("Cerrar Ventanas Abiertas"));
    cerrar->setData(-1);
    ConectarProtegido(cerrar, &QAction::triggered, this, [this] { ElegirVentana(-1); });
}

void TFormPrincipalLegajario::ElegirVentana(int indice)
{
    try {
        // Any negative index closes every window; nothing happens when the container is already
        // empty.
        if (indice < 0) {
            if (!kvFormContainer->Formularios().isEmpty())
                kvFormContainer->QuitarTodos();
            return;
        }
        const QList<QWidget*> pila = kvFormContainer->Pila();
        // An index past the stack, for example after windows closed since the menu was built, is
        // ignored.
        if (indice >= pila.size())
            return;
        QWidget* ventana = pila.at(indice);
        // The window already in front is not shown again.
        if (ventana != kvFormContainer->FormularioActivo())
            kvFormContainer->MostrarFormulario(ventana, 0, AlineacionPropia(ventana));
    } catch (const std::exception& e) {
        MensajeAviso(QStringLiteral("Error con los formularios:\r\n") + MensajeExcepcion(e));
    }
}

QWidget* TFormPrincipalLegajario::BuscarFormularioPorClase(const QString& clase) const
{
    // The name is compared as Latin-1 bytes with each meta-object's class name.
    const QByteArray nombre = clase.toLatin1();
    for (QWidget* ventana : QApplication::topLevelWidgets()) {
        if (nombre == ventana->metaObject()->className())
            return ventana;
    }
    for (QWidget* ventana : kvFormContainer->Formularios()) {
        if (nombre == ventana->metaObject()->className())
            return ventana;
    }
    return nullptr;
}

// The report preview comes up over the whole screen, wherever it was opened.
void TFormPrincipalLegajario::ColocarVistaPrevia(QWidget& ventana)
{
    screen::coverScreen(ventana);
}

// When a top-level TQRStandardPreview is shown, the first window of that class is looked up and
// made to cover the screen. The event is always passed on to the base filter and never consumed
// here.
bool TFormPrincipalLegajario::eventFilter(QObject* objeto, QEvent* evento)
{
    if (evento->type() == QEvent::Show && objeto->isWidgetType()) {
        auto* ventana = static_cast<QWidget*>(objeto);
        if (ventana->isWindow() &&
            qstrcmp(ventana->metaObject()->className(), "TQRStandardPreview") == 0) {
            if (QWidget* vista = BuscarFormularioPorClase(QStringLiteral("TQRStandardPreview")))
                ColocarVistaPrevia(*vista);
        }
    }
    return QMainWindow::eventFilter(objeto, evento);
}

// The close is refused when the embedded windows could not be removed. Otherwise it is accepted,
// marked done, and Cerrandose is emitted.
void TFormPrincipalLegajario::closeEvent(QCloseEvent* event)
{
    if (!CerrarVentanasHijas(true)) {
        event->ignore();
        return;
    }
    event->accept();
    cerrada_ = true;
    emit Cerrandose();
}
