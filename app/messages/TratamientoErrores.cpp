#include "TratamientoErrores.h"

#include "DialogoAviso.h"
#include "DialogoAvisoError.h"
#include "Excepciones.h"
#include "Mensajes.h"

#include <QApplication>
#include <QCoreApplication>
#include <QEventLoop>
#include <QMetaObject>
#include <QRegularExpression>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <db/DatabaseError.h>
#include <db/RecordChangedError.h>
#include <files/IniFile.h>
#include <files/ProgramFolder.h>
#include <new>
#include <optional>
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

// A connection parameter's value runs to the next blank, ';' or ',' unless
// it is one of the session's passwords, which may hold them: those are masked
// whole, the longest first.
QRegularExpression ParametroConClave()
{
    QStringList claves = TextosOcultos() ? TextosOcultos()() : QStringList();
    claves.removeAll(QString());
    std::sort(claves.begin(), claves.end(),
              [](const QString& a, const QString& b) { return a.size() > b.size(); });
    QStringList valores;
    for (const QString& clave : claves)
        valores << QRegularExpression::escape(clave) + QStringLiteral("(?![^\\s;,])");
    valores << QStringLiteral("[^\\s;,]+");
    return QRegularExpression(QStringLiteral("(password\\s*=\\s*)(?:") +
                                  valores.join(QLatin1Char('|')) + QStringLiteral(")"),
                              QRegularExpression::CaseInsensitiveOption);
}

// No report shows a password where one is carried: the connection parameters
// and the statements that hold one. Elsewhere the text is shown as it is: a
// password may well be part of a path or a word, and masking it there would
// give it away.
QString OcultarClaves(QString texto)
{
    static const QRegularExpression sentencia(QStringLiteral("(password\\s+)'(?:[^']|'')*'"),
                                              QRegularExpression::CaseInsensitiveOption);
    texto.replace(ParametroConClave(), QStringLiteral("\\1****"));
    texto.replace(sentencia, QStringLiteral("\\1'****'"));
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
    // A save that met another user's change: the engine's "record changed
    // meanwhile".
    if (dynamic_cast<const db::RecordChangedError*>(&e)) {
        MensajeAvisoError(QStringLiteral("Error BDE"),
                          QStringLiteral("Otro usuario ha modificado o borrado el registro "
                                         "mientras usted lo editaba."),
                          0);
        return;
    }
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

// What the windows of the end said, for the caller's log.
QStringList& TextosDelFin()
{
    static QStringList textos;
    return textos;
}

// A notice the clerk had on screen, as opposed to a question the end
// answers by itself.
bool EsAvisoEnPantalla(const QWidget* ventana)
{
    if (!ventana->isVisible())
        return false;
    if (const auto* aviso = qobject_cast<const TFormDialogoAviso*>(ventana))
        return !aviso->ConCancelar();
    if (const auto* error = qobject_cast<const TFormDialogoAvisoError*>(ventana))
        return !error->EsPregunta();
    return false;
}

bool HayAvisoEnPantalla()
{
    const QWidgetList ventanas = QApplication::topLevelWidgets();
    return std::any_of(ventanas.cbegin(), ventanas.cend(), EsAvisoEnPantalla);
}

// A notice that was on screen when the connection was lost stays until the
// clerk has read it. Meanwhile nothing opens a window any more: what is left
// to say goes to standard error.
void EsperarAvisosEnPantalla()
{
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()) || !HayAvisoEnPantalla())
        return;
    EstablecerPresentador(nullptr);
    QEventLoop bucle;
    QTimer mirar;
    mirar.setInterval(50);
    QObject::connect(&mirar, &QTimer::timeout, &bucle, [&bucle] {
        if (!HayAvisoEnPantalla())
            bucle.quit();
    });
    mirar.start();
    bucle.exec();
}

// Not through exit(): the windows, the data modules and their attachments
// are still alive, some of them in the middle of a call below us, and exit()
// would shut the client library down under them. Nor back through the event
// loops: the code after each exec() would go on with the dead connection.
// Nothing is lost by it: the grids' layouts are written to Rejillas.ini as
// each grid is left, and the server drops the work of the broken attachment.
[[noreturn]] void TerminarSinVolver()
{
    EsperarAvisosEnPantalla();
    for (const QString& texto : TextosDelFin())
        EscribirEnConsola(QStringLiteral("legajario: ") + texto.trimmed());
    std::fflush(stdout);
    std::fflush(stderr);
    std::_Exit(EXIT_FAILURE);
}

void TerminarPrograma()
{
    if (FinPrograma())
        FinPrograma()(1);
    else
        TerminarSinVolver();
}

// The engine's error codes (ibase.h) of a server that is not running.
constexpr long kErrorDeRed = 335544721L;      // isc_network_error
constexpr long kConexionFallida = 335544722L; // isc_net_connect_err

// A server that cannot be reached, or one whose connection broke under a
// call: nothing that needs it can go on.
bool ServidorParado(const db::DatabaseError& e)
{
    return (e.hasCode(kErrorDeRed) && e.hasCode(kConexionFallida)) || e.isConnectionLost();
}

void InformarServidorParado(const db::DatabaseError& e)
{
    const QString titulo =
        QStringLiteral("No es posible establecer conexión con el servidor InterBase");
    TextosDelFin() << titulo;
    MensajeAvisoError(titulo,
                      QStringLiteral("Compruebe que el servidor de InterBase está activado") +
                          CRLF + QStringLiteral("Error BDE: (") + QString::number(e.errorCode()) +
                          QStringLiteral(")") + CR + OcultarClaves(e.message()),
                      0);
}

// The first connection lost in this run: every later failure follows from it.
struct TConexionPerdida
{
    std::function<std::function<QString()>()> alPerder;
    std::optional<db::DatabaseError> error;
    std::function<QString()> aviso;
    bool informada = false;
};

TConexionPerdida& Perdida()
{
    static TConexionPerdida perdida;
    return perdida;
}

// Taken when the loss happens: by the time it is reported, the work it broke
// may have been undone.
bool AnotarConexionPerdida(const db::DatabaseError& e) noexcept
{
    TConexionPerdida& p = Perdida();
    if (p.error)
        return false;
    p.error = e;
    try {
        if (p.alPerder)
            p.aviso = p.alPerder();
    } catch (const std::exception& fallo) {
        qWarning("%s", fallo.what());
    }
    return true;
}

// Once per run, whoever gets here first.
void InformarConexionPerdida()
{
    TConexionPerdida& p = Perdida();
    if (p.informada || !p.error)
        return;
    p.informada = true;
    InformarServidorParado(*p.error);
    // Asked now: a marking that ran on after the loss has its own outcome.
    QString aviso;
    try {
        aviso = p.aviso ? p.aviso() : QString();
    } catch (const std::exception& fallo) {
        qWarning("%s", fallo.what());
    }
    if (!aviso.isEmpty()) {
        TextosDelFin() << aviso;
        MensajeAviso(aviso);
    }
    TerminarPrograma();
}

// In the event loop, not inside the call that failed: that call may be
// painting, or undoing what it did.
void InformarConexionPerdidaEnElBucle() noexcept
{
    try {
        InformarConexionPerdida();
    } catch (const std::exception& fallo) {
        qWarning("%s", fallo.what());
    }
}

void AlPerderLaConexion(const db::DatabaseError& e) noexcept
{
    if (!AnotarConexionPerdida(e))
        return;
    if (QCoreApplication* aplicacion = QCoreApplication::instance())
        QMetaObject::invokeMethod(aplicacion, &InformarConexionPerdidaEnElBucle,
                                  Qt::QueuedConnection);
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
    // The data layer's errors are the database client's, not the engine
    // errors of the code tables: a lock conflict gets its own text, every
    // other one the general notice, and the operation ends. Only a server
    // that is not running still ends the program, as nothing can go on.
    const auto* datos = dynamic_cast<const db::DatabaseError*>(&e);
    if (!datos || !ServidorParado(*datos))
        TratarExcepcion(e);
    if (datos->isConnectionLost()) {
        AnotarConexionPerdida(*datos);
        InformarConexionPerdida();
    } else {
        InformarServidorParado(*datos);
        TerminarPrograma();
    }
    throw EAbort(); // only when a test kept the program alive
}

void EstablecerTextosOcultos(std::function<QStringList()> textos)
{
    TextosOcultos() = std::move(textos);
}

void EstablecerFinPrograma(std::function<void(int)> fin)
{
    FinPrograma() = std::move(fin);
    // A test that keeps the program alive starts another run with it.
    Perdida().error.reset();
    Perdida().aviso = nullptr;
    Perdida().informada = false;
    TextosDelFin().clear();
}

void VigilarConexionPerdida(std::function<std::function<QString()>()> alPerder)
{
    Perdida() = {};
    Perdida().alPerder = std::move(alPerder);
    TextosDelFin().clear();
    db::setConnectionLostHandler(&AlPerderLaConexion);
}

bool ConexionPerdidaAnotada()
{
    return Perdida().error.has_value();
}

QString RutaConfiguracionPrograma()
{
    return files::ProgramFolder::filePath(QStringLiteral("Legajario.ini"));
}
