/*
 * Main window that builds its controls, then on creation reads the command line into the session
 * values and opens the session's databases with the company and preference datasets; on first show
 * it sets the title and the information text. Start-up errors of the caught kinds are kept as text
 * in errorArranque_ instead of propagating, and are shown unless the session runs in automatic
 * mode. An empty command line gives a notice and ends the application with exit code 1 once the
 * event loop runs. A file-level pointer makes the live window reachable through
 * FormPrincipalLegajario().
 */
#include "Principal.h"

#include "Excepciones.h"
#include "ModuloDatos.h"
#include "ModuloSesion.h"
#include "Presentador.h"
#include "ValoresSesion.h"
#include "Varios.h"

#include <QApplication>
#include <QTimer>
#include <QVBoxLayout>
#include <db/DatabaseError.h>
#include <files/PathRules.h>
#include <files/ProgramFolder.h>
#include <files/Version.h>
#include <kvPreguntas.h>

namespace {
// Set by the constructor and cleared by the destructor only while it still points at that window;
// FormPrincipalLegajario() returns null otherwise.
TFormPrincipalLegajario* instancia = nullptr;

void aviso(const QString& texto)
{
    MensajeAviso(texto);
}
} // namespace

TFormPrincipalLegajario* FormPrincipalLegajario()
{
    return instancia;
}

TFormPrincipalLegajario::TFormPrincipalLegajario(const QStringList& argumentos, QWidget* parent)
    : QMainWindow(parent), argumentos_(argumentos)
{
    setObjectName(QStringLiteral("FormPrincipalLegajario"));
    instancia = this;
    // Controls come first because FormCreate writes into the date picker.
    CrearControles();
    FormCreate();
}

TFormPrincipalLegajario::~TFormPrincipalLegajario()
{
    if (instancia == this)
        instancia = nullptr;
}

void TFormPrincipalLegajario::CrearControles()
{
    resize(1300, 900);
    auto* centro = new QWidget(this);
    auto* disposicion = new QVBoxLayout(centro);
    kvDBDateTimePickerFechaTrabajo = new QDateTimeEdit(centro);
    kvDBDateTimePickerFechaTrabajo->setObjectName(QStringLiteral("kvDBDateTimePickerFechaTrabajo"));
    kvDBDateTimePickerFechaTrabajo->setToolTip(
        QStringLiteral("Fecha de Trabajo por defecto para altas de documentos"));
    kvDBDateTimePickerFechaTrabajo->setCalendarPopup(true);
    kvDBDateTimePickerFechaTrabajo->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
    LabelInformacion = new QLabel(centro);
    LabelInformacion->setObjectName(QStringLiteral("LabelInformacion"));
    LabelInformacion->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    LabelInformacion->setWordWrap(true);
    disposicion->addWidget(kvDBDateTimePickerFechaTrabajo, 0, Qt::AlignLeft);
    disposicion->addWidget(LabelInformacion, 1);
    setCentralWidget(centro);
}

void TFormPrincipalLegajario::FormCreate()
{
    // Skipped when the data module is not created yet, instead of letting Datos() throw here.
    if (ExisteDatos())
        Datos().AltaSinDialogo = 0;
    kvDBDateTimePickerFechaTrabajo->setDateTime(QDateTime::currentDateTime());

    // A missing temporary folder is only a notice; start-up goes on.
    if (!files::ProgramFolder::ensureTempFolder()) {
        aviso(QStringLiteral("\t\n\t\nError: Se ha producido un error al intentar crear un "
                             "directorio en la carpeta: ") +
              files::ProgramFolder::tempFolder() +
              QStringLiteral("  compruebe que tiene espacio y derechos suficientes"));
    }

    if (argumentos_.isEmpty()) {
        sinParametros_ = true;
        aviso(QStringLiteral("Error, faltan parametros de entrada"));
        // Deferred with a zero-delay timer because QCoreApplication::exit does nothing while the
        // event loop is not yet running.
        QTimer::singleShot(0, qApp, [] { QCoreApplication::exit(1); });
        return;
    }

    // An error ends the handler at its step; the window is still shown.
    try {
        // Exceptions of other types than the four caught below are not handled here and leave the
        // handler.
        LeerArgumentosSesion(argumentos_, Sesion());
        AbrirBasesDeDatos();
    } catch (const db::DatabaseError& e) {
        errorArranque_ = e.message();
    } catch (const files::FileError& e) {
        errorArranque_ = e.message();
    } catch (const ELegajario& e) {
        errorArranque_ = e.Mensaje();
    } catch (const std::exception& e) {
        errorArranque_ = TextoExcepcion(e);
    }
    // In automatic mode nothing is shown; the text stays available through ErrorArranque.
    if (FalloArranque() && !Sesion().ModoAutomatico)
        Presentador().Mensaje(errorArranque_);
}

void TFormPrincipalLegajario::AbrirBasesDeDatos()
{
    TValoresSesion& s = Sesion();
    TDatosSesion& sesion = DatosSesion();
    // The same user, password and character set serve both the module and the program database.
    const QStringList parametros{QStringLiteral("user_name=") + s.NombreUsuario,
                                 QStringLiteral("password=") + s.ClaveUsuario,
                                 QStringLiteral("lc_ctype=ISO8859_1")};
    // Closing first lets the call reconfigure a database that is already open.
    sesion.BaseDatos.close();
    sesion.BaseDatos.setParams(parametros);
    sesion.BaseDatos.setDatabaseName(s.RutaBaseDatos);
    sesion.BaseDatos.open();

    // Runs on the module database once it is open, before the program database is touched.
    sesion.ActualizarBaseDatos();

    sesion.BaseDatos_OR3.close();
    sesion.BaseDatos_OR3.setParams(parametros);
    sesion.BaseDatos_OR3.setDatabaseName(s.RutaBaseDatosPrograma);
    sesion.BaseDatos_OR3.open();

    // Without an administration path the accounting query is never run and NombreCarpetaEmpresa
    // keeps its value.
    if (!s.RutaBaseDatosAdministracion.isEmpty())
        AbrirAdministracion();

    // Throws ELegajario when the data module does not exist; FormCreate turns that into the
    // start-up error.
    TDatos& datos = Datos();
    // NombreEmpresa makes the same choice: qEmpresaR2 with NOMBRE_EMP for non-commercial programs,
    // tEmpresas with NOMBRE for commercial ones.
    if (!s.EsProgramaComercial()) {
        datos.qEmpresaR2->close();
        datos.qEmpresaR2->open();
    } else {
        datos.tEmpresas->close();
        datos.tEmpresas->open();
    }
    // With no positive company id the preferences are neither reopened nor given a parameter.
    if (s.IdEmpresaAdministrador > 0) {
        datos.tPreferencias->close();
        datos.tPreferencias->setParam(QStringLiteral("ParIdEmpresaAdministrador"),
                                      s.IdEmpresaAdministrador);
        datos.tPreferencias->open();
    }
}

void TFormPrincipalLegajario::AbrirAdministracion()
{
    TValoresSesion& s = Sesion();
    TDatosSesion& sesion = DatosSesion();
    // The administration database always opens as SYSDBA with the administrator's password, unlike
    // the user login of the other two.
    sesion.IBDBAdministrador.close();
    sesion.IBDBAdministrador.setParams({QStringLiteral("user_name=SYSDBA"),
                                        QStringLiteral("password=") + s.ClaveAdministrador,
                                        QStringLiteral("lc_ctype=ISO8859_1")});
    sesion.IBDBAdministrador.setDatabaseName(s.RutaBaseDatosAdministracion);
    sesion.IBDBAdministrador.open();
    // The commercial program stops after opening, so the company folder name is not read and
    // NombreCarpetaEmpresa is left unchanged.
    if (s.EsProgramaComercial())
        return;
    TkvIBQuery& q = *Datos().qAdministradorConta;
    q.close();
    // The company id of the session is the value passed as the fiscal-year key.
    q.setParam(QStringLiteral("IDEJERCICIOS"), s.IdEmpresaAdministrador);
    q.open();
    const QString carpeta = q.fieldByName(QStringLiteral("LEGAJARIO_NOMBRECARPETA")).asString();
    q.close();
    // The name becomes a level of every archive path of the company.
    if (!carpeta.isEmpty())
        files::checkPathPart(carpeta, files::PathPart::CompanyFolder);
    // Stored even when empty, replacing any earlier folder name.
    s.NombreCarpetaEmpresa = carpeta;
}

QString TFormPrincipalLegajario::NombreEmpresa() const
{
    if (!ExisteDatos())
        return {};
    TDatos& datos = Datos();
    db::DataSet* ds = Sesion().EsProgramaComercial() ? static_cast<db::DataSet*>(datos.tEmpresas)
                                                     : datos.qEmpresaR2;
    const QString campo =
        Sesion().EsProgramaComercial() ? QStringLiteral("NOMBRE") : QStringLiteral("NOMBRE_EMP");
    // Returns an empty name instead of failing when the dataset is closed, holds no rows or lacks
    // the column, so the title can be built after a failed start-up.
    if (!ds->isActive() || ds->isEmpty() || !ds->findField(campo))
        return {};
    return ds->fieldByName(campo).asString();
}

void TFormPrincipalLegajario::MostrarTitulo()
{
    const QString descripcion = files::Version::productInfo(QStringLiteral("FileDescription"));
    const QString version = files::Version::productInfo(QStringLiteral("FileVersion"));
    const QString comentarios = files::Version::productInfo(QStringLiteral("Comments"));
    // Example: description D, version V, company C and user U give "  D Ver_V  -  C  -   Usuario:
    // U".
    setWindowTitle(QStringLiteral("  ") + descripcion + QStringLiteral(" Ver_") + version +
                   QStringLiteral("  -  ") + NombreEmpresa() + QStringLiteral("  -   Usuario:  ") +
                   Sesion().NombreUsuario);
    LabelInformacion->setText(
        QStringLiteral("Informacion general de la aplicación:\t\n\t\nMódulo Legajario v") +
        version + QStringLiteral(" - ") + comentarios +
        QStringLiteral("\n\nArchivo de los documentos de la empresa: altas, consultas, versiones "
                       "y listados."));
}

void TFormPrincipalLegajario::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    // FormShow runs only on the first show; later show events only call the base handler.
    if (mostrada_)
        return;
    mostrada_ = true;
    FormShow();
}

void TFormPrincipalLegajario::FormShow()
{
    MostrarTitulo();
    Sesion().ModoInicioDocumentos = Sesion().ModoInicio;
    // The first-run wizard and the windows of the start modes are wired here
    // as they are built.
}
