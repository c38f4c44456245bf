#include "TratamientoErrores.h"

#include "Excepciones.h"
#include "Mensajes.h"

#include <QRegularExpression>
#include <cstdlib>
#include <db/DatabaseError.h>
#include <files/IniFile.h>
#include <files/ProgramFolder.h>
#include <new>
#include <system_error>

namespace {

const QString CR = QStringLiteral("\r");
const QString CRLF = QStringLiteral("\r\n");

QString Guiones(int cuantos)
{
    return QString(cuantos, QLatin1Char('-'));
}

} // namespace

QString MensajeExcepcion(const std::exception& e)
{
    if (const auto* propio = dynamic_cast<const core::Error*>(&e))
        return propio->message();
    return QString::fromUtf8(e.what());
}

namespace {

std::function<QStringList()>& TextosOcultos()
{
    static std::function<QStringList()> textos;
    return textos;
}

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
    if (const auto& textos = TextosOcultos()) {
        for (const QString& clave : textos()) {
            if (clave.size() >= 4)
                texto.replace(clave, Asteriscos(clave));
        }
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

// `fila` chooses the text, `nativo` is the SQL code it shows.
TTextoMotor TextoServidor(int fila, int nativo, const QString& mensaje)
{
    const QString interbase =
        QStringLiteral("Error InterBase: (") + QString::number(nativo) + QStringLiteral(")") + CR;
    switch (fila) {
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

// The engine's error codes (ibase.h) that choose a connection text.
constexpr long kErrorEntradaSalida = 335544344L; // isc_io_error
constexpr long kFormatoNoValido = 335544323L;    // isc_bad_db_format
constexpr long kUsuarioOClave = 335544472L;      // isc_login
constexpr long kErrorDeRed = 335544721L;         // isc_network_error
constexpr long kConexionFallida = 335544722L;    // isc_net_connect_err
constexpr long kAperturaFallida = 335544734L;    // isc_io_open_err

// The reporter's cases, named after the codes its texts were written for.
enum class TCasoMotor
{
    BaseNoEncontrada = 10014,
    UsuarioOClave = 10015,
    ServidorParado = 10036,
    Servidor = 13059,
};

TCasoMotor CasoMotor(const db::DatabaseError& e)
{
    if (e.hasCode(kErrorDeRed) && e.hasCode(kConexionFallida))
        return TCasoMotor::ServidorParado;
    if (e.hasCode(kUsuarioOClave))
        return TCasoMotor::UsuarioOClave;
    if ((e.hasCode(kErrorEntradaSalida) && e.hasCode(kAperturaFallida)) ||
        e.hasCode(kFormatoNoValido))
        return TCasoMotor::BaseNoEncontrada;
    return TCasoMotor::Servidor;
}

// The row of the server's texts: its SQL code, except that a no-wait update
// conflict reads as the lock conflict whatever the server calls it (-913
// deadlock on Firebird 3, -901 on older servers).
int FilaServidor(const db::DatabaseError& e)
{
    return e.isLockConflict() ? -901 : e.sqlCode();
}

TTextoMotor TextoMotor(const db::DatabaseError& e)
{
    const QString mensaje = OcultarClaves(e.message());
    const QString bde =
        QStringLiteral("Error BDE: (") + QString::number(e.errorCode()) + QStringLiteral(")") + CR;
    switch (CasoMotor(e)) {
    case TCasoMotor::BaseNoEncontrada:
        return {QStringLiteral("Error de conexión. No se encuentra la Base de Datos"),
                QStringLiteral("Revise el equipo Servidor, el Tipo de Motor, el Nombre de "
                               "Usuario,Password y la Base de Datos que quiere utilizar.") +
                    CRLF + SugerenciaCuenta() + bde + mensaje};
    case TCasoMotor::UsuarioOClave:
        return {QStringLiteral("Error de conexión."),
                QStringLiteral("El Nombre de Usuario o el Password no son correctos") + CRLF +
                    SugerenciaCuenta() + bde + mensaje};
    case TCasoMotor::ServidorParado:
        return {QStringLiteral("No es posible establecer conexión con el servidor InterBase"),
                QStringLiteral("Compruebe que el servidor de InterBase está activado") + CRLF +
                    bde + mensaje};
    case TCasoMotor::Servidor:
        break;
    }
    return TextoServidor(FilaServidor(e), e.sqlCode(), mensaje);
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
    // The data layer's own errors (a value that does not fit, a closed
    // dataset) carry no engine code: the general notice.
    const auto* motor = dynamic_cast<const db::DatabaseError*>(&e);
    if (!motor || motor->codes().isEmpty())
        TratarExcepcion(e);
    const TTextoMotor texto = TextoMotor(*motor);
    MensajeAvisoError(texto.Corto, texto.Largo, 0);
    if (CasoMotor(*motor) == TCasoMotor::ServidorParado) {
        TerminarPrograma();
        throw EAbort(); // only when a test kept the program alive
    }
}

void EstablecerTextosOcultos(std::function<QStringList()> textos)
{
    TextosOcultos() = std::move(textos);
}

void EstablecerFinPrograma(std::function<void(int)> fin)
{
    FinPrograma() = std::move(fin);
}

QString RutaConfiguracionPrograma()
{
    return files::ProgramFolder::filePath(QStringLiteral("Legajario.ini"));
}
