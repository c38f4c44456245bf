#include "Varios.h"

#include "Excepciones.h"
#include "VisorAyuda.h"
#include "mainwindow/Principal.h"
#include "startup/ValoresSesion.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <cerrno>
#include <cstdlib>
#include <db/DatabaseError.h>
#include <db/Query.h>
#include <db/SqlScanner.h>
#include <files/Errors.h>
#include <files/IniFile.h>
#include <files/ProgramFolder.h>
#include <files/Version.h>
#include <new>
#include <report/XlsWriter.h>
#include <system_error>

namespace {

const QString CR = QStringLiteral("\r");
const QString CRLF = QStringLiteral("\r\n");

QString Guiones(int cuantos)
{
    return QString(cuantos, QLatin1Char('-'));
}

} // namespace

// ---------------------------------------------------------------------------
// Messages

bool MensajeAviso(const QString& texto)
{
    return MensajeAvisoTitulo(QStringLiteral("Aviso"), texto);
}

bool MensajeAvisoTitulo(const QString& titulo, const QString& texto)
{
    return Presentador().Aviso({titulo, texto, 0, false});
}

bool MensajeAvisoError(const QString& textoCorto, const QString& textoLargo, int tipo)
{
    return MensajeAvisoErrorTitulo(QStringLiteral("Aviso"), textoCorto, textoLargo, tipo);
}

bool MensajeAvisoErrorTitulo(const QString& titulo, const QString& textoCorto,
                             const QString& textoLargo, int tipo)
{
    const bool aceptado = Presentador().AvisoError({titulo, textoCorto, textoLargo, tipo});
    Presentador().Pitido();
    return aceptado;
}

namespace {

bool Confirmar(const TDatosConfirmacion& datos)
{
    try {
        return Presentador().Confirmacion(datos);
    } catch (const std::exception&) {
        // A window that could not be shown asked nobody: no consent.
        return false;
    }
}

} // namespace

bool ConfirmarProceso(const QString& titulo, const QString& pregunta)
{
    TDatosConfirmacion datos;
    datos.Titulo = titulo;
    datos.Texto = pregunta;
    return Confirmar(datos);
}

bool ConfirmarProcesoOpciones(const QString& titulo, const QString& texto,
                              const QString& textoAceptar, const QString& textoCancelar, int icono,
                              bool mostrarTextoExtra, const QString& textoExtra,
                              TAlineacion alineacion, bool imagenesOrdenacion)
{
    TDatosConfirmacion datos;
    datos.Titulo = titulo;
    datos.Texto = CRLF + texto;
    datos.TextoAceptar = textoAceptar;
    datos.TextoCancelar = textoCancelar;
    datos.Icono = icono;
    datos.MostrarTextoExtra = mostrarTextoExtra;
    datos.TextoExtra = textoExtra;
    datos.Alineacion = alineacion;
    datos.ImagenesOrdenacion = imagenesOrdenacion;
    return Confirmar(datos);
}

QString PedirTexto(const QString& titulo, const QString& etiqueta, const QString& textoInicial)
{
    return Presentador().Entrada({titulo, etiqueta, textoInicial}).value_or(QString());
}

bool MensajeTipo(const QString& titulo, const QString& texto, int tipo, int botones)
{
    int imagen = 0;
    if (tipo == 1)
        imagen = 4;
    else if (tipo == 2 || tipo == 4)
        imagen = 2;
    else if (tipo == 3)
        imagen = 1;
    // The memo gets an empty line first, then the text.
    return Presentador().Aviso({titulo, CRLF + texto, imagen, botones == 2});
}

void ErrorGeneral(const std::exception& e, std::unique_ptr<QObject> descartar)
{
    descartar.reset();
    MensajeAvisoError(QStringLiteral("Error General"), MensajeExcepcion(e), 0);
}

// ---------------------------------------------------------------------------
// Error reporting

EErrorMotorBaseDatos::EErrorMotorBaseDatos(QList<TEntradaErrorMotor> errores)
    : std::runtime_error(errores.isEmpty() ? std::string("Error de base de datos")
                                           : errores.constLast().Mensaje.toStdString()),
      errores_(std::move(errores))
{
}

QString MensajeExcepcion(const std::exception& e)
{
    if (const auto* propio = dynamic_cast<const ELegajario*>(&e))
        return propio->Mensaje();
    if (const auto* datos = dynamic_cast<const db::DatabaseError*>(&e))
        return datos->message();
    if (const auto* fichero = dynamic_cast<const files::FileError*>(&e))
        return fichero->message();
    if (const auto* excel = dynamic_cast<const report::XlsError*>(&e))
        return excel->message();
    if (const auto* motor = dynamic_cast<const EErrorMotorBaseDatos*>(&e);
        motor && !motor->Errores().isEmpty())
        return motor->Errores().constLast().Mensaje;
    return QString::fromUtf8(e.what());
}

namespace {

QString Asteriscos(const QString& clave)
{
    return QString(clave.size(), QLatin1Char('*'));
}

// No report shows a password: neither the session's keys, should a message
// ever quote them, nor the connection parameters or statements that carry one.
// Keys shorter than four characters would mask ordinary words instead.
QString OcultarClaves(QString texto)
{
    static const QRegularExpression parametro(QStringLiteral("(password\\s*=\\s*)[^\\s;,]+"),
                                              QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression sentencia(QStringLiteral("(password\\s+)'(?:[^']|'')*'"),
                                              QRegularExpression::CaseInsensitiveOption);
    texto.replace(parametro, QStringLiteral("\\1****"));
    texto.replace(sentencia, QStringLiteral("\\1'****'"));
    for (const QString& clave : {Sesion().ClaveUsuario, Sesion().ClaveAdministrador}) {
        if (clave.size() >= 4)
            texto.replace(clave, Asteriscos(clave));
    }
    return texto;
}

// The lock-conflict text up to its "Error InterBase: (".
QString TextoBloqueo(int guiones)
{
    return QStringLiteral("Coincidencia en el uso del registro.") + CR +
           QStringLiteral("Otro usuario lo tiene en uso.") + CR +
           QStringLiteral("Inténtelo de nuevo.    -No es un error-") + CR + Guiones(guiones) + CR +
           QStringLiteral("Error InterBase: (");
}

bool EsFaltaDeRecursos(const std::system_error& e)
{
    const std::error_code codigo = e.code();
    return codigo == std::errc::too_many_files_open ||
           codigo == std::errc::too_many_files_open_in_system ||
           codigo == std::errc::resource_unavailable_try_again ||
           codigo == std::errc::no_buffer_space;
}

void ErrorDeSistema(const QString& explicacion, const QString& mensaje)
{
    MensajeAvisoError(QStringLiteral("Error de sistema"), explicacion + CR + CR + mensaje, 0);
}

void InformarExcepcion(const std::exception& e)
{
    const QString mensaje = OcultarClaves(MensajeExcepcion(e));
    // Firebird 3 reports a no-wait update conflict as deadlock / update
    // conflict, not as the lock conflict 335544345 of older servers: ask the
    // error, not one code.
    const auto* datos = dynamic_cast<const db::DatabaseError*>(&e);
    if (datos && datos->isLockConflict()) {
        MensajeAvisoError(QStringLiteral("Aviso"), TextoBloqueo(39) + mensaje + QStringLiteral(")"),
                          0);
    }

    if (dynamic_cast<const EAbort*>(&e))
        return;
    if (dynamic_cast<const std::bad_alloc*>(&e)) {
        ErrorDeSistema(QStringLiteral("No hay memoria suficiente"), mensaje);
        return;
    }
    if (const auto* sistema = dynamic_cast<const std::system_error*>(&e)) {
        if (sistema->code() == std::errc::not_enough_memory) {
            ErrorDeSistema(QStringLiteral("No hay memoria suficiente"), mensaje);
            return;
        }
        if (EsFaltaDeRecursos(*sistema)) {
            ErrorDeSistema(QStringLiteral("No hay recursos suficientes"), mensaje);
            return;
        }
    }
    MensajeAviso(QStringLiteral("Aviso") + CRLF + mensaje);
}

std::function<void(int)>& FinPrograma()
{
    static std::function<void(int)> fin;
    return fin;
}

void TerminarPrograma()
{
    if (FinPrograma())
        FinPrograma()(1);
    else
        std::exit(EXIT_FAILURE);
}

struct TTextoMotor
{
    QString Corto;
    QString Largo;
};

// The sample password is never shown in clear: one "*" per character, as
// every key of the program.
QString SugerenciaCuenta()
{
    const files::IniFile ini(RutaConfiguracionPrograma());
    const QString seccion = QStringLiteral("Conexion");
    const QString usuario = ini.readString(seccion, QStringLiteral("UsuarioEjemplo")).trimmed();
    if (usuario.isEmpty())
        return QString();
    const QString clave = ini.readString(seccion, QStringLiteral("ClaveEjemplo"));
    return QStringLiteral("Pruebe a entrar como Usuario: ") + usuario + CRLF +
           QString(21, QLatin1Char(' ')) + QStringLiteral("Clave  : ") + Asteriscos(clave) + CRLF;
}

TTextoMotor TextoServidor(int nativo, const QString& mensaje)
{
    const QString interbase =
        QStringLiteral("Error InterBase: (") + QString::number(nativo) + QStringLiteral(")") + CR;
    switch (nativo) {
    case -901:
        return {QStringLiteral("Error InterBase"),
                QStringLiteral("Registro bloqueado por otro usuario.") + CR + CR +
                    QStringLiteral("Espere mientras se libera o consulte a otros usuarios") + CR +
                    CR + Guiones(53) + CR + CR + interbase + mensaje};
    case -803:
        return {QStringLiteral("Clave duplicada"),
                QStringLiteral("Ya hay un registro igual al selecionado.") + CRLF + CRLF +
                    interbase + mensaje};
    case -530:
        return {QStringLiteral("Error al eliminar clave externa"),
                interbase + mensaje + CR +
                    QStringLiteral("Es posible que el registro que intenta borrar esté enlazado "
                                   "en otra tabla,") +
                    CRLF +
                    QStringLiteral("debe asegurarse antes de eliminarlo que no se utiliza en "
                                   "otras tablas")};
    case 0:
        return {QStringLiteral("Aviso"),
                TextoBloqueo(40) + QString::number(nativo) + QStringLiteral(")") + CR + mensaje};
    default:
        return {QStringLiteral("Error InterBase"), interbase + mensaje};
    }
}

TTextoMotor TextoMotor(const TEntradaErrorMotor& error)
{
    const QString mensaje = OcultarClaves(error.Mensaje);
    const QString bde =
        QStringLiteral("Error BDE: (") + QString::number(error.Codigo) + QStringLiteral(")") + CR;
    switch (error.Codigo) {
    case 9729:
        return {QStringLiteral("Error BDE: Clave duplicada"),
                QStringLiteral("Error BDE: Clave duplicada") + CRLF +
                    QStringLiteral("Ya hay un registro igual al selecionado.")};
    case 10014:
        return {QStringLiteral("Error de conexión. No se encuentra la Base de Datos"),
                QStringLiteral("Revise el equipo Servidor, el Tipo de Motor, el Nombre de "
                               "Usuario,Password y la Base de Datos que quiere utilizar.") +
                    CRLF + SugerenciaCuenta() + bde + mensaje};
    case 10015:
        return {QStringLiteral("Error de conexión."),
                QStringLiteral("El Nombre de Usuario o el Password no son correctos") + CRLF +
                    SugerenciaCuenta() + bde + mensaje};
    case 10036:
        return {QStringLiteral("No es posible establecer conexión con el servidor InterBase"),
                QStringLiteral("Compruebe que el servidor de InterBase está activado") + CRLF +
                    bde + mensaje};
    case 10259:
        return {QStringLiteral("Error BDE"),
                QStringLiteral("Otro usuario ha modificado o borrado el registro mientras usted "
                               "lo editaba.")};
    case 13059:
        return TextoServidor(error.CodigoNativo, mensaje);
    default:
        return {QStringLiteral("Error genérico de Base de Datos"),
                QStringLiteral("Codigo Error BDE: (") + QString::number(error.Codigo) +
                    QStringLiteral(")") + CR + QStringLiteral("Código Error Nativo: (") +
                    QString::number(error.CodigoNativo) + QStringLiteral(")") + CR + mensaje};
    }
}

} // namespace

void TratarExcepcion(const std::exception& e)
{
    try {
        InformarExcepcion(e);
    } catch (const std::exception& fallo) {
        // The report itself failed; the operation still ends silently.
        qWarning("TratarExcepcion: %s", fallo.what());
    }
    throw EAbort();
}

void TratarErrorBaseDatos(const std::exception& e)
{
    const auto* motor = dynamic_cast<const EErrorMotorBaseDatos*>(&e);
    if (!motor || motor->Errores().isEmpty())
        TratarExcepcion(e);
    const TEntradaErrorMotor& ultimo = motor->Errores().constLast();
    const TTextoMotor texto = TextoMotor(ultimo);
    MensajeAvisoError(texto.Corto, texto.Largo, 0);
    if (ultimo.Codigo == 10036) {
        TerminarPrograma();
        throw EAbort(); // only when a test kept the program alive
    }
}

void EstablecerFinPrograma(std::function<void(int)> fin)
{
    FinPrograma() = std::move(fin);
}

QString RutaConfiguracionPrograma()
{
    return files::ProgramFolder::filePath(QStringLiteral("Legajario.ini"));
}

// ---------------------------------------------------------------------------
// Shared utilities

QString LeerInfoVersion(const QString& ejecutable, const QString& nombre)
{
    // Only the program's own executable carries version strings on Linux; the
    // error numbers are errno's for what Windows reported.
    if (files::Version::fileVersion(ejecutable).isEmpty()) {
        const int error = QFileInfo::exists(ejecutable) ? ENODATA : ENOENT;
        Presentador().Mensaje(
            QStringLiteral("Lo siento, no hay VersionInfo disponible en este ejecutable. ") +
            QString::number(error));
        return QString();
    }
    const QString valor = files::Version::productInfo(nombre);
    if (valor.isEmpty()) {
        Presentador().Mensaje(QStringLiteral("No existe esa información en este ejecutable ") +
                              QString::number(ENODATA));
    }
    return valor;
}

QString VersionFichero(const QString& ejecutable)
{
    return files::Version::fileVersion(ejecutable);
}

QString RutaManual()
{
    return files::ProgramFolder::filePath(QStringLiteral("Manuales\\M54_MANUAL_LEGAJARIO.pdf"));
}

void MostrarAyuda(const QString& pagina)
{
    bool numero = false;
    const int n = pagina.trimmed().toInt(&numero);
    try {
        TFormVisorAyuda::Mostrar(RutaManual(), numero && n > 0 ? n : 1);
    } catch (const std::exception&) {
        MensajeAvisoError(QStringLiteral("Error"),
                          QStringLiteral("No es posible visualizar el fichero de Ayuda ..."), 0);
    }
}

void LiberarMemoria()
{
    // The Windows build trimmed the working set after closing windows and
    // datasets; Linux gives pages back on its own, so there is nothing to do.
}

namespace {

// A clause that starts its line takes the whole line, as it was written.
qsizetype InicioDeLinea(const QString& t, qsizetype pos)
{
    const qsizetype linea = t.lastIndexOf(QLatin1Char('\n'), pos - 1) + 1;
    return t.mid(linea, pos - linea).trimmed().isEmpty() ? linea : pos;
}

} // namespace

QStringList SentenciaCuenta(const QStringList& lineas)
{
    QStringList resultado{QStringLiteral("SELECT COUNT(*) AS CUENTA")};
    const QString texto = lineas.join(QLatin1Char('\n'));
    // The statement's own FROM and ORDER BY, not a subselect's.
    const db::SqlClauses clausulas = db::findSqlClauses(texto);
    const db::SqlClauseSpan& from = clausulas[db::SqlClause::From];
    const db::SqlClauseSpan& orderBy = clausulas[db::SqlClause::OrderBy];
    if (!from.isFound())
        return resultado; // nothing to count from: the engine says why
    const qsizetype desde = InicioDeLinea(texto, from.start);
    qsizetype hasta = texto.size();
    if (orderBy.isFound()) {
        hasta = InicioDeLinea(texto, orderBy.start);
        if (hasta > desde && texto.at(hasta - 1) == QLatin1Char('\n'))
            --hasta;
    }
    QStringList clausula = texto.mid(desde, hasta - desde).split(QLatin1Char('\n'));
    // An ORDER BY in the middle of a line leaves the blanks before it.
    while (!clausula.last().isEmpty() && clausula.last().back().isSpace())
        clausula.last().chop(1);
    resultado += clausula;
    return resultado;
}

bool ComprobarConsulta(db::Query& consulta)
{
    try {
        // A plain query: the program's query would show a failed prepare in a
        // message box of its own before this report.
        db::Query cuenta;
        cuenta.setDatabase(consulta.database());
        cuenta.setSql(SentenciaCuenta(consulta.sql()));
        for (const QString& nombre : cuenta.paramNames()) {
            if (consulta.hasParamValue(nombre))
                cuenta.setParam(nombre, consulta.param(nombre));
        }
        cuenta.open();
        cuenta.close();
    } catch (const std::exception& e) {
        TratarExcepcion(e);
    }
    return true;
}

QString RutaFotocopiaTemporal()
{
    return files::ProgramFolder::filePath(QStringLiteral("FotocopiaTemporal.qrp"));
}

// ---------------------------------------------------------------------------
// Window navigation

void IrAtras(QWidget* ventana)
{
    TFormPrincipalLegajario* principal = FormPrincipalLegajario();
    if (!principal)
        return;
    try {
        TkvFormContainer& contenedor = *principal->kvFormContainer;
        contenedor.QuitarFormulario(ventana);
        try {
            if (QWidget* anterior = contenedor.FormularioActivo())
                contenedor.MostrarFormulario(anterior, 0,
                                             TFormPrincipalLegajario::AlineacionPropia(anterior));
        } catch (const std::exception&) {
            // The window below stays hidden; the user reaches it from the menu.
        }
        LiberarMemoria();
    } catch (const std::exception& e) {
        MensajeAvisoTitulo(QStringLiteral("\t\n\t\nError en Ir atrás"), MensajeExcepcion(e));
    }
}

bool CerrarVentanasHijas(bool puedeCerrar)
{
    if (!puedeCerrar)
        return true;
    TFormPrincipalLegajario* principal = FormPrincipalLegajario();
    if (!principal)
        return true;
    try {
        if (!principal->kvFormContainer->Formularios().isEmpty())
            principal->kvFormContainer->QuitarTodos();
    } catch (const std::exception&) {
        return false;
    }
    return true;
}

void CerrarAplicacion()
{
    if (TFormPrincipalLegajario* principal = FormPrincipalLegajario())
        QMetaObject::invokeMethod(principal, &QWidget::close, Qt::QueuedConnection);
}

void MostrarMenuVentanas()
{
    if (TFormPrincipalLegajario* principal = FormPrincipalLegajario())
        principal->MostrarMenuVentanasEnCursor();
}
