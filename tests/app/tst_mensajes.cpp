// The program's messages: the functions and what they hand the presenter, the
// real dialogs driven by keys offscreen, the reporters' texts, the guard and
// the application's last catch.

#include <BaseDatosPrueba.h>
#include <PresentadorPrueba.h>
#include <QDialog>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QSpinBox>
#include <QStyle>
#include <QTemporaryDir>
#include <QTest>
#include <QTextEdit>
#include <QTimer>
#include <QWheelEvent>
#include <QWindow>
#include <db/DatabaseError.h>
#include <db/Statement.h>
#include <kvPreguntas.h>
#include <messages/DialogoAviso.h>
#include <messages/DialogoConfirmarProceso.h>
#include <messages/Excepciones.h>
#include <messages/Guardia.h>
#include <messages/Mensajes.h>
#include <messages/PresentadorVentanas.h>
#include <messages/TratamientoErrores.h>
#include <new>
#include <startup/AplicacionLegajario.h>
#include <startup/ValoresSesion.h>
#include <system_error>

using Tipo = TPresentadorPrueba::Tipo;
using Lanzador = std::function<void()>;
using Funcion = std::function<bool()>;

// One call as the presenter saw it.
struct Visto
{
    // The kind of call; Registro fills it from each recorded call, and CompararVistos compares
    // kinds through NombreTipo rather than as raw enum values.
    Tipo tipo = Tipo::Aviso;
    QString titulo;
    QString corto; // the error window's short text
    QString texto; // the notice's text, the error window's detail
};
using Vistos = QList<Visto>;

// Declaring these four types as metatypes lets them sit in QTest data columns and come back
// through QFETCH; initTestCase also registers the two std::function types at run time.
Q_DECLARE_METATYPE(Lanzador)
Q_DECLARE_METATYPE(Funcion)
Q_DECLARE_METATYPE(Vistos)
Q_DECLARE_METATYPE(Tipo)

namespace {

// Line breaks as the program's texts carry them: a lone carriage return and the CR LF pair, which
// the rows feed to the message functions and the dialogs.
const QString CR = QStringLiteral("\r");
const QString CRLF = QStringLiteral("\r\n");

// A run of n hyphens; Bloqueo uses 39 of them as the rule between the lock text and the engine's
// message.
QString Guiones(int n)
{
    return QString(n, QLatin1Char('-'));
}

// Expected notice: no short text, and a title that defaults to "Aviso", the title most reporters
// in these rows are expected to use.
Visto Aviso(const QString& texto, const QString& titulo = QStringLiteral("Aviso"))
{
    return {Tipo::Aviso, titulo, QString(), texto};
}

// Expected error window: short text, detail, and a title that also defaults to "Aviso".
Visto Error(const QString& corto, const QString& detalle,
            const QString& titulo = QStringLiteral("Aviso"))
{
    return {Tipo::AvisoError, titulo, corto, detalle};
}

// Expected beep: every text is empty, so the recorded beep must carry no plain text either for the
// comparison to pass.
Visto Pitido()
{
    return {Tipo::Pitido, {}, {}, {}};
}

// Flattens the test presenter's calls, in the order they were made, into Vistos: each kind's own
// fields are read into the same four slots so one list can be compared against the expected one.
Vistos Registro(const TPresentadorPrueba& p)
{
    Vistos vistos;
    for (const auto& l : p.llamadas) {
        switch (l.tipo) {
        case Tipo::Aviso:
            vistos.append({l.tipo, l.aviso.Titulo, QString(), l.aviso.Texto});
            break;
        case Tipo::AvisoError:
            vistos.append({l.tipo, l.error.Titulo, l.error.TextoCorto, l.error.TextoLargo});
            break;
        case Tipo::Confirmacion:
            vistos.append({l.tipo, l.confirmacion.Titulo, QString(), l.confirmacion.Texto});
            break;
        case Tipo::Entrada:
            // For an input prompt the label goes into the short slot and the initial text into the
            // text slot.
            vistos.append({l.tipo, l.entrada.Titulo, l.entrada.Etiqueta, l.entrada.TextoInicial});
            break;
        default:
            // Any other kind, such as the beep, keeps only its kind and the call's plain text.
            vistos.append({l.tipo, QString(), QString(), l.texto});
            break;
        }
    }
    return vistos;
}

// Compares position by position up to the shorter list first, so a wrong text is reported where it
// occurs before any count mismatch; the size check last still catches extra or missing calls. A
// failing QCOMPARE returns only from this helper, but the failure stays recorded for the running
// test.
void CompararVistos(const Vistos& reales, const Vistos& esperados)
{
    for (int i = 0; i < qMin(reales.size(), esperados.size()); ++i) {
        QCOMPARE(NombreTipo(reales[i].tipo), NombreTipo(esperados[i].tipo));
        QCOMPARE(reales[i].titulo, esperados[i].titulo);
        QCOMPARE(reales[i].corto, esperados[i].corto);
        QCOMPARE(reales[i].texto, esperados[i].texto);
    }
    QCOMPARE(reales.size(), esperados.size());
}

// The lock-conflict text up to its "Error InterBase: (".
QString Bloqueo(int guiones)
{
    // Example: Bloqueo(39) gives the three CR-ended lines, 39 hyphens, a CR and "Error InterBase:
    // (", after which the callers append the engine's message and a closing ")".
    return QStringLiteral("Coincidencia en el uso del registro.\rOtro usuario lo tiene en uso.\r"
                          "Inténtelo de nuevo.    -No es un error-\r") +
           Guiones(guiones) + QStringLiteral("\rError InterBase: (");
}

// An error of the data layer: with engine codes and an SQL code as the engine
// reported them, or without (the layer's own, such as a value too long).
Lanzador ErrorDatos(const QString& mensaje, QList<long> codigos = {}, int sqlCode = 0)
{
    // The lambda captures by value, so each data row keeps its own message and codes; the first
    // engine code, or 0 when the list is empty, becomes the error code, and the whole list travels
    // with the error.
    return [=] {
        throw db::DatabaseError(mensaje, QStringLiteral("Statement::execute"),
                                QStringLiteral("UPDATE T SET A = 1"),
                                codigos.isEmpty() ? 0 : codigos.first(), sqlCode, codigos);
    };
}

// Engine codes (ibase.h) of the cases below.
constexpr long kDsql = 335544569L;             // isc_dsql_error
constexpr long kTablaDesconocida = 335544580L; // isc_dsql_relation_err
constexpr long kBloqueo = 335544345L;          // isc_lock_conflict
constexpr long kInterbloqueo = 335544336L;     // isc_deadlock
constexpr long kConflicto = 335544451L;        // isc_update_conflict
constexpr long kEntradaSalida = 335544344L;    // isc_io_error
constexpr long kApertura = 335544734L;         // isc_io_open_err
constexpr long kLogin = 335544472L;            // isc_login

// Runs a statement that the engine refuses; the error as the data layer
// raised it.
db::DatabaseError Rechazo(db::Database& base, const QString& sql)
{
    // Returns the error exactly as the data layer raised it; if the statement succeeds, the test
    // is marked failed and an error with an empty message is returned only to satisfy the return
    // type.
    try {
        base.executeImmediate(sql);
    } catch (const db::DatabaseError& e) {
        return e;
    }
    QTest::qFail(qPrintable(QStringLiteral("el motor aceptó: ") + sql), __FILE__, __LINE__);
    return db::DatabaseError(QString());
}

// What TratarErrorBaseDatos does with an error: whether it ended the operation
// with the silent abort.
bool AbortaPorLaBase(const std::exception& e)
{
    // Only a silent abort counts: if the reporter returns normally the result is false, and any
    // other exception passes straight through to the caller.
    try {
        TratarErrorBaseDatos(e);
    } catch (const EAbort&) {
        return true;
    }
    return false;
}

// A presenter that shows the real dialogs while it lives.
struct ConVentanas
{
    // Installed as the program's presenter in the constructor and uninstalled in the destructor,
    // so real dialogs appear only within the scope of a ConVentanas object.
    TPresentadorVentanas ventanas;
    ConVentanas() { EstablecerPresentador(&ventanas); }
    ~ConVentanas() { EstablecerPresentador(nullptr); }
};

// Runs `accion` on the modal dialog once it is on screen. A dialog the action
// left open is closed after five seconds, so a faulty test fails instead of
// hanging.
void AlMostrarse(std::function<void(QDialog&)> accion)
{
    // The probe has no parent and deletes itself once it has found the dialog or has waited five
    // seconds without one.
    auto* sondeo = new QTimer;
    // Shared so that the clock lives on inside the timer's lambda after AlMostrarse has returned.
    auto reloj = std::make_shared<QElapsedTimer>();
    reloj->start();
    QObject::connect(sondeo, &QTimer::timeout, sondeo, [sondeo, reloj, accion] {
        // Polls for the active modal widget; while none is visible it keeps waiting, and after
        // 5000 ms without one the probe removes itself.
        auto* dialogo = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!dialogo || !dialogo->isVisible()) {
            if (reloj->elapsed() > 5000)
                sondeo->deleteLater();
            return;
        }
        // qWaitForWindowActive below spins the event loop, and a probe still running could fire
        // again there and run the action a second time.
        sondeo->stop();
        sondeo->deleteLater();
        // Key clicks go to the focused widget, so the dialog is given time to become active first;
        // if it does not, only a warning is logged and the action still runs.
        if (!QTest::qWaitForWindowActive(dialogo))
            qWarning("the dialog did not become active");
        // The QPointer turns null if the dialog is destroyed after the action closes it, so the
        // delayed check below never touches a deleted widget.
        QPointer<QDialog> abierto(dialogo);
        accion(*dialogo);
        // If the action left the dialog open, rejecting it five seconds later ends its modal loop,
        // so the test fails on its comparisons instead of hanging.
        QTimer::singleShot(5000, [abierto] {
            if (abierto && abierto->isVisible()) {
                qWarning("a dialog was left open");
                abierto->reject();
            }
        });
    });
    // AlMostrarse must be called before the code that opens the dialog: the probe then fires from
    // inside the dialog's modal loop, and the opening call returns only once the action has closed
    // it.
    sondeo->start(10);
}

// The widget holding focus, or the dialog itself when none does, so a key click always has a
// target.
QWidget* Foco(QDialog& d)
{
    return d.focusWidget() ? d.focusWidget() : &d;
}

void Tecla(QDialog& d, Qt::Key tecla)
{
    // One press and release, delivered where the focus is, as a user's key would reach the dialog.
    QTest::keyClick(Foco(d), tecla);
}

// Finds a child by object name; a missing child logs a warning naming it and yields null.
template <typename T> T* Hijo(QDialog& d, const char* nombre)
{
    T* hijo = d.findChild<T*>(QLatin1String(nombre));
    if (!hijo)
        qWarning("no child %s", nombre);
    return hijo;
}

// The label's picture as an image, so pixels can be compared with the picture the program draws.
QImage Imagen(const QLabel* etiqueta)
{
    return etiqueta->pixmap().toImage();
}

class Lanzadora : public QObject
{
public:
    Lanzador lanzar;
    // On a User event the stored action runs inside event(), so its exception leaves through event
    // delivery and reaches the application's own catch; all other events go straight to QObject.
    bool event(QEvent* e) override
    {
        if (e->type() == QEvent::User)
            lanzar();
        return QObject::event(e);
    }
};

// For its lifetime LEGAJARIO_HOME points at a fresh temporary folder; the variable is unset on
// destruction and the folder goes with dir_.
class CarpetaPrograma
{
public:
    CarpetaPrograma() { qputenv("LEGAJARIO_HOME", QFile::encodeName(dir_.path())); }
    ~CarpetaPrograma() { qunsetenv("LEGAJARIO_HOME"); }
    // Writes a file of the given name into that folder; a failure to open it fails the running
    // test from inside this helper.
    void Escribir(const QString& nombre, const QByteArray& texto)
    {
        QFile f(dir_.filePath(nombre));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(texto);
    }

private:
    QTemporaryDir dir_;
};

} // namespace

// Each test drives the program's message functions either against TPresentadorPrueba, which
// records calls and answers from a script, or against the real dialogs through ConVentanas and
// AlMostrarse.
class TestMensajes : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanup();

    void funciones_data();
    void funciones();
    void carpetaInicialDeDialogos_data();
    void carpetaInicialDeDialogos();
    void abortoSilenciosoEnLosComponentes();
    void textoDeLosComponentes();
    void tipoDeAviso_data();
    void tipoDeAviso();
    void confirmarQueFallaNoConsiente();

    void presentadorPrueba();

    void textosDeLosInformes_data();
    void textosDeLosInformes();
    void bloqueoReal();
    void erroresRealesDelMotor_data();
    void erroresRealesDelMotor();
    void baseNoEncontrada();
    void servidorParadoTerminaElPrograma();

    void guardia_data();
    void guardia();
    void conectarProtegido();
    void ultimaCapturaDeLaAplicacion_data();
    void ultimaCapturaDeLaAplicacion();

    void ventanaAviso_data();
    void ventanaAviso();
    void avisoLineasRuedaYFoco();
    void ventanaErrorDetalles();
    void ventanaErrorIntro_data();
    void ventanaErrorIntro();
    void ventanaConfirmar_data();
    void ventanaConfirmar();
    void ventanaEntrada_data();
    void ventanaEntrada();
    void imagenesDistintas();
    void dialogoSobreLaVentanaActiva_data();
    void dialogoSobreLaVentanaActiva();
};

void TestMensajes::initTestCase()
{
    // Runs once before any test; registering the std::function types at run time lets the data
    // columns hold them.
    prueba::PrepararProceso();
    qRegisterMetaType<Lanzador>();
    qRegisterMetaType<Funcion>();
}

void TestMensajes::cleanup()
{
    // Runs after every test function: resets the session and removes any program-end hook and
    // presenter a test installed, so nothing set by one test reaches the next.
    ReiniciarSesion();
    EstablecerFinPrograma(nullptr);
    EstablecerPresentador(nullptr);
}

// ---------------------------------------------------------------------------
// The functions and what the presenter gets

void TestMensajes::funciones_data()
{
    // Each row gives the call to make, the kind of question to script, the scripted answer, what
    // the call must return, and the calls the presenter must have seen.
    QTest::addColumn<Funcion>("funcion");
    QTest::addColumn<Tipo>("respondeA");
    QTest::addColumn<bool>("respuesta");
    QTest::addColumn<bool>("resultado");
    QTest::addColumn<Vistos>("vistos");

    // Tabs, LF, CR LF and lone CR in one text; the expected Vistos show the notice text reaching
    // the presenter unchanged.
    const QString texto = QStringLiteral("\t\nLínea uno\r\nLínea dos\rtres");
    QTest::newRow("MensajeAviso") << Funcion([=] { return MensajeAviso(texto); }) << Tipo::Aviso
                                  << true << true << Vistos{Aviso(texto)};
    // With the scripted answer false, the notice counts as not closed with OK, and MensajeAviso
    // returns false.
    QTest::newRow("MensajeAviso cerrado sin OK")
        << Funcion([=] { return MensajeAviso(texto); }) << Tipo::Aviso << false << false
        << Vistos{Aviso(texto)};
    QTest::newRow("MensajeAvisoTitulo")
        << Funcion([=] {
               return MensajeAvisoTitulo(QStringLiteral("\t\n\t\nError en Ir atrás"), texto);
           })
        << Tipo::Aviso << true << true
        << Vistos{Aviso(texto, QStringLiteral("\t\n\t\nError en Ir atrás"))};
    // The beep follows the error window whatever the answer.
    QTest::newRow("MensajeAvisoError OK")
        << Funcion([] {
               // In these rows the last argument, 0 or 1, does not change what reaches the
               // presenter; the returned value follows the scripted answer.
               return MensajeAvisoError(QStringLiteral("Corto"), QStringLiteral("Largo"), 0);
           })
        << Tipo::AvisoError << true << true
        << Vistos{Error(QStringLiteral("Corto"), QStringLiteral("Largo")), Pitido()};
    QTest::newRow("MensajeAvisoError Cancelar")
        << Funcion([] {
               return MensajeAvisoError(QStringLiteral("¿Borrar?"), QStringLiteral("Detalle"), 1);
           })
        << Tipo::AvisoError << false << false
        << Vistos{Error(QStringLiteral("¿Borrar?"), QStringLiteral("Detalle")), Pitido()};
    QTest::newRow("MensajeAvisoErrorTitulo")
        << Funcion([] {
               return MensajeAvisoErrorTitulo(QStringLiteral("Borrado"), QStringLiteral("Corto"),
                                              QStringLiteral("Largo"), 1);
           })
        << Tipo::AvisoError << true << true
        << Vistos{
               Error(QStringLiteral("Corto"), QStringLiteral("Largo"), QStringLiteral("Borrado")),
               Pitido()};
    QTest::newRow("ConfirmarProceso")
        << Funcion([] {
               return ConfirmarProceso(QStringLiteral("Confirmar"), QStringLiteral("¿Seguir?"));
           })
        << Tipo::Confirmacion << true << true
        << Vistos{
               {Tipo::Confirmacion, QStringLiteral("Confirmar"), {}, QStringLiteral("¿Seguir?")}};
    QTest::newRow("ConfirmarProceso No")
        << Funcion([] {
               return ConfirmarProceso(QStringLiteral("Confirmar"), QStringLiteral("¿Seguir?"));
           })
        << Tipo::Confirmacion << false << false
        << Vistos{
               {Tipo::Confirmacion, QStringLiteral("Confirmar"), {}, QStringLiteral("¿Seguir?")}};
    const QString orden =
        QStringLiteral("\r\n¿Cómo desea ordenar los datos?\r\n\r\n\r\n- De MENOR a mayor "
                       "(Ascendente) \r\n\r\n- De MAYOR a menor (Descendente)");
    QTest::newRow("ConfirmarProcesoOpciones")
        << Funcion([=] {
               // The text handed over gains a leading CR LF, as the expected CRLF + orden shows,
               // while the title passes through unchanged.
               return ConfirmarProcesoOpciones(QStringLiteral("Ordenación de los datos"), orden,
                                               QStringLiteral("Ascendente"),
                                               QStringLiteral("Descendente"), 32514, false,
                                               QString(), TAlineacion::Centro, true);
           })
        << Tipo::Confirmacion << true << true
        << Vistos{
               {Tipo::Confirmacion, QStringLiteral("Ordenación de los datos"), {}, CRLF + orden}};
    // ErrorGeneral returns nothing, so the lambda returns true itself; the expected window carries
    // "Error General" as its short text and the exception's what() as its detail.
    QTest::newRow("ErrorGeneral") << Funcion([] {
        ErrorGeneral(std::runtime_error("no se pudo crear"), std::make_unique<QObject>());
        return true;
    }) << Tipo::AvisoError << true << true
                                  << Vistos{Error(QStringLiteral("Error General"),
                                                  QStringLiteral("no se pudo crear")),
                                            Pitido()};
}

void TestMensajes::funciones()
{
    QFETCH(Funcion, funcion);
    QFETCH(Tipo, respondeA);
    QFETCH(bool, respuesta);
    QFETCH(bool, resultado);
    QFETCH(Vistos, vistos);

    TPresentadorPrueba p;
    // The answer is queued for its kind before the call; afterwards Pendientes() of 0 shows it was
    // used, and an empty inesperadas shows no unscripted question was asked.
    p.Responder(respondeA, respuesta);
    QCOMPARE(funcion(), resultado);
    CompararVistos(Registro(p), vistos);
    QCOMPARE(p.Pendientes(), 0);
    QVERIFY(p.inesperadas.isEmpty());
}

void TestMensajes::tipoDeAviso_data()
{
    // Columns: the message kind and button count passed to MensajeTipo, then the picture number
    // and Cancel flag the presenter must receive.
    QTest::addColumn<int>("tipo");
    QTest::addColumn<int>("botones");
    QTest::addColumn<int>("imagen");
    QTest::addColumn<bool>("cancelar");

    // Traced from the rows: kind 3 with two buttons gives picture 1 and Cancel; kind 4 gives the
    // same picture as kind 2; kinds 0 and 7 give picture 0; Cancel appears only in the rows with
    // two buttons.
    QTest::newRow("1 pregunta") << 1 << 1 << 4 << false;
    QTest::newRow("2 advertencia") << 2 << 1 << 2 << false;
    QTest::newRow("3 error") << 3 << 2 << 1 << true;
    QTest::newRow("4 como 2") << 4 << 2 << 2 << true;
    QTest::newRow("7 nota") << 7 << 1 << 0 << false;
    QTest::newRow("0 nota") << 0 << 3 << 0 << false;
}

void TestMensajes::tipoDeAviso()
{
    QFETCH(int, tipo);
    QFETCH(int, botones);
    QFETCH(int, imagen);
    QFETCH(bool, cancelar);

    TPresentadorPrueba p;
    p.Responder(Tipo::Aviso, true);
    // With true scripted, MensajeTipo returns true whatever the kind.
    QVERIFY(MensajeTipo(QStringLiteral("Título"), QStringLiteral("Texto"), tipo, botones));
    QCOMPARE(p.llamadas.size(), 1);
    const TDatosAviso& d = p.llamadas[0].aviso;
    QCOMPARE(d.Titulo, QStringLiteral("Título"));
    // An empty line comes first.
    QCOMPARE(d.Texto, QStringLiteral("\r\nTexto"));
    QCOMPARE(d.Imagen, imagen);
    QCOMPARE(d.ConCancelar, cancelar);
}

void TestMensajes::confirmarQueFallaNoConsiente()
{
    TPresentadorPrueba p;
    p.Responder(Tipo::Confirmacion, true);
    // alLlamar runs on each call; throwing on a confirmation makes the presenter itself fail, and
    // both confirmation functions must then answer false rather than let the exception out.
    p.alLlamar = [](const TPresentadorPrueba::Llamada& l) {
        if (l.tipo == Tipo::Confirmacion)
            throw std::runtime_error("no hay pantalla");
    };
    QCOMPARE(ConfirmarProceso(QStringLiteral("T"), QStringLiteral("¿Seguir?")), false);
    QCOMPARE(ConfirmarProcesoOpciones(QStringLiteral("T"), QStringLiteral("x"),
                                      QStringLiteral("Sí"), QString(), 32514, false, QString(),
                                      TAlineacion::Izquierda, false),
             false);
}

void TestMensajes::presentadorPrueba()
{
    {
        // Constructing the test presenter installs it, as the address comparison shows.
        TPresentadorPrueba p;
        QCOMPARE(&Presentador(), static_cast<TPresentador*>(&p));
        // Unscripted questions are refused and noted.
        QCOMPARE(ConfirmarProceso(QStringLiteral("T"), QStringLiteral("¿?")), false);
        QCOMPARE(PedirTexto(QStringLiteral("Clave"), QStringLiteral("Clave:"), QStringLiteral("x")),
                 QString());
        QCOMPARE(MensajeTipo(QStringLiteral("T"), QStringLiteral("¿?"), 1, 2), false);
        // Two confirmations and one text prompt, all unscripted, give three unexpected entries;
        // the notice and the error window that follow add none.
        QCOMPARE(p.inesperadas.size(), 3);
        // A notice has only OK; the error window unscripted is refused unnoted.
        QCOMPARE(MensajeAviso(QStringLiteral("hola")), true);
        QCOMPARE(MensajeAvisoError(QStringLiteral("a"), QStringLiteral("b"), 0), false);
        QCOMPARE(p.inesperadas.size(), 3);
        // Scripted answers go in order, per kind.
        p.Responder(Tipo::Confirmacion, true);
        p.Responder(Tipo::Confirmacion, false);
        p.ResponderTexto(Tipo::Entrada, QStringLiteral("secreto"));
        QCOMPARE(ConfirmarProceso(QStringLiteral("T"), QStringLiteral("1")), true);
        QCOMPARE(PedirTexto(QStringLiteral("T"), QStringLiteral("E"), QString()),
                 QStringLiteral("secreto"));
        QCOMPARE(ConfirmarProceso(QStringLiteral("T"), QStringLiteral("2")), false);
        QCOMPARE(p.Pendientes(), 0);
        QCOMPARE(p.inesperadas.size(), 3);
        // The count of three includes the first, unscripted confirmation, so De lists every call
        // of that kind, answered or not.
        QCOMPARE(p.De(Tipo::Confirmacion).size(), 3);
    }
    // Gone: the default presenter, which consents to nothing.
    QCOMPARE(ConfirmarProceso(QStringLiteral("T"), QStringLiteral("¿?")), false);
}

// ---------------------------------------------------------------------------
// The reporters

void TestMensajes::textosDeLosInformes_data()
{
    // baseDatos picks the reporter; ini, when not empty, is written as Legajario.ini into the
    // program folder; claveAdministrador is the session password to mask; aborta says whether the
    // reporter must end with the silent abort.
    QTest::addColumn<Lanzador>("lanzar");
    QTest::addColumn<bool>("baseDatos"); // TratarErrorBaseDatos, else TratarExcepcion
    QTest::addColumn<QByteArray>("ini");
    QTest::addColumn<QString>("claveAdministrador");
    QTest::addColumn<bool>("aborta");
    QTest::addColumn<Vistos>("vistos");

    const QByteArray sinIni;
    const QString sinClave;
    const QString m = QStringLiteral("mensaje del motor");

    QTest::newRow("error del programa")
        << Lanzador([] { throw ELegajario(QStringLiteral("No se encuentra «X»")); }) << false
        << sinIni << sinClave << true
        << Vistos{Aviso(QStringLiteral("Aviso\r\nNo se encuentra «X»"))};
    QTest::newRow("excepción estándar")
        << Lanzador([] { throw std::runtime_error("algo falló"); }) << false << sinIni << sinClave
        << true << Vistos{Aviso(QStringLiteral("Aviso\r\nalgo falló"))};
    // Kept only for its what(), which the expected detail appends after "No hay memoria
    // suficiente" and two CRs.
    const std::bad_alloc memoria;
    QTest::newRow("sin memoria") << Lanzador([] { throw std::bad_alloc(); }) << false << sinIni
                                 << sinClave << true
                                 << Vistos{Error(QStringLiteral("Error de sistema"),
                                                 QStringLiteral("No hay memoria suficiente\r\r") +
                                                     QString::fromUtf8(memoria.what())),
                                           Pitido()};
    // A system_error for too many open files; the expected detail appends its what() after "No hay
    // recursos suficientes" and two CRs.
    const std::system_error ficheros(std::make_error_code(std::errc::too_many_files_open), "abrir");
    QTest::newRow("sin recursos") << Lanzador([=] { throw ficheros; }) << false << sinIni
                                  << sinClave << true
                                  << Vistos{
                                         Error(QStringLiteral("Error de sistema"),
                                               QStringLiteral("No hay recursos suficientes\r\r") +
                                                   QString::fromUtf8(ficheros.what())),
                                         Pitido()};
    // A silent abort reaches no presenter, whichever reporter gets it.
    QTest::newRow("aborto silencioso")
        << Lanzador([] { throw EAbort(); }) << false << sinIni << sinClave << true << Vistos{};
    QTest::newRow("aborto silencioso por la base")
        << Lanzador([] { throw EAbort(); }) << true << sinIni << sinClave << true << Vistos{};

    // The data layer's own errors carry no engine code: the general notice.
    const QString largo =
        QStringLiteral("El valor de \"NOMBRE\" es demasiado largo (30 caracteres).");
    QTest::newRow("error propio de la capa de datos")
        << ErrorDatos(largo) << true << sinIni << sinClave << true
        << Vistos{Aviso(QStringLiteral("Aviso\r\n") + largo)};
    // TratarExcepcion on a lock conflict: its own window, then the notice.
    for (const auto& [nombre, codigos] :
         {std::pair{"bloqueo de servidores antiguos", QList<long>{kBloqueo}},
          std::pair{"bloqueo de Firebird 3", QList<long>{kInterbloqueo, kConflicto}}}) {
        // For both code lists the error window comes first, holding the lock text, the engine
        // message and a closing ")", then its beep, then the general notice; both rows pass SQL
        // code -913.
        QTest::newRow(nombre) << ErrorDatos(m, codigos, -913) << false << sinIni << sinClave << true
                              << Vistos{Error(QStringLiteral("Aviso"), Bloqueo(39) + m + ")"),
                                        Pitido(), Aviso(QStringLiteral("Aviso\r\n") + m)};
    }

    // No report shows a password.
    QTest::newRow("parámetro con clave")
        << ErrorDatos(QStringLiteral("bad parameters: user_name=SYSDBA;password=abc123;role=R"))
        << true << sinIni << sinClave << true
        << Vistos{Aviso(
               QStringLiteral("Aviso\r\nbad parameters: user_name=SYSDBA;password=****;role=R"))};
    // A quoted password that holds a doubled quote is replaced whole, with its surrounding quotes
    // kept.
    QTest::newRow("sentencia con clave")
        << ErrorDatos(QStringLiteral("CREATE DATABASE 'x.fdb' USER 'A' PASSWORD 'it''s me'"))
        << true << sinIni << sinClave << true
        << Vistos{
               Aviso(QStringLiteral("Aviso\r\nCREATE DATABASE 'x.fdb' USER 'A' PASSWORD '****'"))};
    // A password is masked where it is carried, never inside ordinary text:
    // a path that holds it is shown as it is.
    const QString ruta = QStringLiteral("No se puede abrir «/datos/escaneos2026/fac.PDF».");
    // The session password "2026" occurs inside the path, and the expected notice still shows the
    // path whole.
    QTest::newRow("clave de la sesión dentro de una ruta")
        << Lanzador([=] { throw ELegajario(ruta); }) << false << sinIni << QStringLiteral("2026")
        << true << Vistos{Aviso(QStringLiteral("Aviso\r\n") + ruta)};
    // The session's password is masked whole where a parameter carries it,
    // even when it holds what would end a value.
    QTest::newRow("parámetro con la clave de la sesión")
        << ErrorDatos(QStringLiteral("user_name=SYSDBA;password=ab;cd ef;role=R")) << true << sinIni
        << QStringLiteral("ab;cd ef") << true
        << Vistos{Aviso(QStringLiteral("Aviso\r\nuser_name=SYSDBA;password=****;role=R"))};

    // The database client's errors, whatever engine codes they carry, go to
    // TratarExcepcion: the general notice, then the silent abort.
    for (const auto& [nombre, codigos, sql] :
         {std::tuple{"base no encontrada", QList<long>{kEntradaSalida, kApertura}, -902},
          std::tuple{"usuario o clave", QList<long>{kLogin}, -902},
          std::tuple{"cero", QList<long>{kDsql}, 0},
          std::tuple{"otro código SQL", QList<long>{kDsql, kTablaDesconocida}, -204}}) {
        // One row builder serves all four lists; the row with SQL code 0 shows that a missing SQL
        // code changes nothing in what is shown.
        QTest::newRow(nombre) << ErrorDatos(m, codigos, sql) << true << sinIni << sinClave << true
                              << Vistos{Aviso(QStringLiteral("Aviso\r\n") + m)};
    }
    // A lock conflict: its own text first.
    QTest::newRow("bloqueo de servidores antiguos por la base")
        << ErrorDatos(m, {kBloqueo}, -901) << true << sinIni << sinClave << true
        << Vistos{Error(QStringLiteral("Aviso"), Bloqueo(39) + m + ")"), Pitido(),
                  Aviso(QStringLiteral("Aviso\r\n") + m)};
    // The engine's own message is masked too when it carries a password parameter.
    QTest::newRow("motor con clave en el mensaje")
        << ErrorDatos(QStringLiteral("login password=abc123"), {kDsql}, -104) << true << sinIni
        << sinClave << true << Vistos{Aviso(QStringLiteral("Aviso\r\nlogin password=****"))};
    // An engine error handed to TratarExcepcion is just another exception.
    QTest::newRow("motor por TratarExcepcion")
        << ErrorDatos(m, {kDsql}, -803) << false << sinIni << sinClave << true
        << Vistos{Aviso(QStringLiteral("Aviso\r\n") + m)};
}

void TestMensajes::textosDeLosInformes()
{
    QFETCH(Lanzador, lanzar);
    QFETCH(bool, baseDatos);
    QFETCH(QByteArray, ini);
    QFETCH(QString, claveAdministrador);
    QFETCH(bool, aborta);
    QFETCH(Vistos, vistos);

    // The folder lasts only until the row ends, so any ini written and LEGAJARIO_HOME both vanish
    // afterwards.
    CarpetaPrograma carpeta;
    if (!ini.isEmpty())
        carpeta.Escribir(QStringLiteral("Legajario.ini"), ini);
    // Set before OcultarClavesSesion is called, so the row's session password is the one that call
    // takes in.
    Sesion().ClaveAdministrador = claveAdministrador;
    OcultarClavesSesion();
    TPresentadorPrueba p;

    bool abortado = false;
    bool siguio = false;
    // The inner catch hands the error to the chosen reporter; siguio is set only if the reporter
    // returns, and an EAbort it raises is caught by the outer try, so a reporter that either
    // returns or aborts leaves exactly one of the two flags true.
    try {
        try {
            lanzar();
        } catch (const std::exception& e) {
            if (baseDatos)
                TratarErrorBaseDatos(e);
            else
                TratarExcepcion(e);
            siguio = true;
        }
    } catch (const EAbort&) {
        abortado = true;
    }
    QCOMPARE(abortado, aborta);
    QCOMPARE(siguio, !aborta);
    CompararVistos(Registro(p), vistos);
}

// Two attachments, a no-wait update conflict handed to TratarExcepcion: the
// lock text, the general notice, then the silent abort.
void TestMensajes::bloqueoReal()
{
    // Each attachment is a separate connection; the table and row are committed before the second
    // attachment connects, and the first attachment's uncommitted update leaves row 1 locked
    // against the second.
    prueba::Carpeta carpeta;
    const QString ruta = carpeta.ruta(QStringLiteral("bloqueo.fdb"));
    prueba::CrearBaseVacia(ruta);
    auto una = prueba::Conectar(ruta);
    una->executeImmediate(QStringLiteral("CREATE TABLE FILAS (ID INTEGER NOT NULL PRIMARY KEY, "
                                         "NOMBRE VARCHAR(20))"));
    una->transaction().commit();
    una->executeImmediate(QStringLiteral("INSERT INTO FILAS VALUES (1, \"uno\")"));
    una->transaction().commit();
    auto otra = prueba::Conectar(ruta);
    una->executeImmediate(QStringLiteral("UPDATE FILAS SET NOMBRE = \"mía\" WHERE ID = 1"));

    TPresentadorPrueba p;
    QString mensaje;
    bool siguio = false;
    // Proteger returns false when the action ended by an exception; TratarExcepcion must raise the
    // silent abort, so siguio stays false, and the message captured before the report is what the
    // expected texts are built from.
    const bool terminada = Proteger([&] {
        try {
            otra->executeImmediate(
                QStringLiteral("UPDATE FILAS SET NOMBRE = \"tuya\" WHERE ID = 1"));
        } catch (const db::DatabaseError& e) {
            mensaje = e.message();
            TratarExcepcion(e);
            siguio = true;
        }
    });
    QVERIFY(!terminada);
    QVERIFY(!siguio);
    QVERIFY(!mensaje.isEmpty());
    CompararVistos(Registro(p), {Error(QStringLiteral("Aviso"), Bloqueo(39) + mensaje + ")"),
                                 Pitido(), Aviso(QStringLiteral("Aviso\r\n") + mensaje)});
    // Rolling back both attachments releases the row and drops the pending update before the
    // folder is removed.
    otra->transaction().rollback();
    una->transaction().rollback();
}

namespace {

// Two attachments to a database of a parent table and a child table whose
// foreign key refers to it, with one parent and one child.
struct BaseConClaves
{
    // Declared first, so it is destroyed after both attachments.
    prueba::Carpeta carpeta;
    std::unique_ptr<db::Database> una;
    std::unique_ptr<db::Database> otra;

    // Each statement is committed on its own, so the tables exist before the inserts run and the
    // second attachment, connected last, sees the committed parent and child.
    BaseConClaves()
    {
        const QString ruta = carpeta.ruta(QStringLiteral("claves.fdb"));
        prueba::CrearBaseVacia(ruta);
        una = prueba::Conectar(ruta);
        for (const char* sql :
             {"CREATE TABLE PADRES (ID INTEGER NOT NULL PRIMARY KEY, NOMBRE VARCHAR(20))",
              "CREATE TABLE HIJOS (ID INTEGER NOT NULL PRIMARY KEY, PADRE INTEGER NOT NULL "
              "REFERENCES PADRES (ID))",
              "INSERT INTO PADRES VALUES (1, \"uno\")", "INSERT INTO HIJOS VALUES (10, 1)"}) {
            una->executeImmediate(QString::fromUtf8(sql));
            una->transaction().commit();
        }
        otra = prueba::Conectar(ruta);
    }
    // Both attachments roll back, dropping whatever a row left pending, before the members
    // themselves are destroyed.
    ~BaseConClaves()
    {
        otra->transaction().rollback();
        una->transaction().rollback();
    }
};

using Provocar = std::function<db::DatabaseError(BaseConClaves&)>;

} // namespace

Q_DECLARE_METATYPE(Provocar)

// Errors the engine really raises reach TratarErrorBaseDatos as the client's
// errors: a lock conflict gets its own text, every other the general notice,
// and the operation ends.
void TestMensajes::erroresRealesDelMotor_data()
{
    // Each row provokes a refusal on a fresh BaseConClaves and returns the engine's error; sqlCode
    // is the code that error must carry, bloqueo whether the lock window must come first.
    QTest::addColumn<Provocar>("provocar");
    QTest::addColumn<int>("sqlCode");
    QTest::addColumn<bool>("bloqueo");

    QTest::newRow("clave duplicada") << Provocar([](BaseConClaves& b) {
        // Parent 1 already exists, so the insert is refused.
        return Rechazo(*b.una, QStringLiteral("INSERT INTO PADRES VALUES (1, \"otro\")"));
    }) << -803 << false;
    QTest::newRow("clave externa") << Provocar([](BaseConClaves& b) {
        // Child 10 still refers to parent 1, so the delete is refused.
        return Rechazo(*b.una, QStringLiteral("DELETE FROM PADRES WHERE ID = 1"));
    }) << -530 << false;
    // Firebird 3 reports the no-wait conflict as a deadlock (-913).
    QTest::newRow("registro bloqueado") << Provocar([](BaseConClaves& b) {
        // The first attachment's update is left pending, so the second attachment's update of the
        // same row is refused.
        b.una->executeImmediate(QStringLiteral("UPDATE PADRES SET NOMBRE = \"mía\" WHERE ID = 1"));
        return Rechazo(*b.otra, QStringLiteral("UPDATE PADRES SET NOMBRE = \"tuya\" WHERE ID = 1"));
    }) << -913 << true;
}

void TestMensajes::erroresRealesDelMotor()
{
    QFETCH(Provocar, provocar);
    QFETCH(int, sqlCode);
    QFETCH(bool, bloqueo);

    BaseConClaves base;
    // The error is provoked before the test presenter exists, so only the reporter's calls are
    // recorded.
    const db::DatabaseError error = provocar(base);
    QCOMPARE(error.sqlCode(), sqlCode);
    TPresentadorPrueba p;
    QVERIFY(AbortaPorLaBase(error));
    Vistos vistos;
    // Expected: for a lock, the window with the lock text and the message plus its beep; then, in
    // every case, the notice.
    if (bloqueo)
        vistos << Error(QStringLiteral("Aviso"), Bloqueo(39) + error.message() + ")") << Pitido();
    vistos << Aviso(QStringLiteral("Aviso\r\n") + error.message());
    CompararVistos(Registro(p), vistos);
}

// A database file that is not there: the client's error, the general notice,
// and the operation ends.
void TestMensajes::baseNoEncontrada()
{
    prueba::Carpeta carpeta;
    db::Database base;
    // The path names a file in a fresh folder that is never created, so open() must throw.
    base.setDatabaseName(prueba::Conexion(carpeta.ruta(QStringLiteral("no-existe.fdb"))));
    base.setUserName(prueba::Usuario());
    base.setPassword(prueba::Clave());
    QString mensaje;
    TPresentadorPrueba p;
    bool abortado = false;
    try {
        base.open();
        // Reaching this line means the open succeeded, which fails the test.
        QFAIL("se abrió una base que no existe");
    } catch (const db::DatabaseError& e) {
        mensaje = e.message();
        // Expected afterwards: only the notice with the client's message, with no error window and
        // no beep.
        abortado = AbortaPorLaBase(e);
    }
    QVERIFY(abortado);
    CompararVistos(Registro(p), {Aviso(QStringLiteral("Aviso\r\n") + mensaje)});
}

// A server that does not answer (nothing listens on port 1 of loopback): the
// window, its beep, then the program ends.
void TestMensajes::servidorParadoTerminaElPrograma()
{
    TPresentadorPrueba p;
    QList<int> finales;
    int vistosAlTerminar = -1;
    // The hook stands in for ending the program: it records each exit code and how many calls the
    // presenter had seen at that moment, so the test can check that the window and beep came first
    // and that the program was ended once, with code 1.
    EstablecerFinPrograma([&](int codigo) {
        finales.append(codigo);
        vistosAlTerminar = static_cast<int>(p.llamadas.size());
    });
    db::Database base;
    base.setDatabaseName(QStringLiteral("127.0.0.1/1:/tmp/no-existe.fdb"));
    base.setUserName(QStringLiteral("SYSDBA"));
    base.setPassword(QStringLiteral("masterkey"));
    QString mensaje;
    QString codigo;
    bool abortado = false;
    try {
        base.open();
        QFAIL("se abrió una base en un servidor que no existe");
    } catch (const db::DatabaseError& e) {
        mensaje = e.message();
        // The client's error code goes into the expected detail between "Error BDE: (" and ")\r",
        // followed by the message.
        codigo = QString::number(e.errorCode());
        abortado = AbortaPorLaBase(e);
    }
    QVERIFY(abortado);
    QCOMPARE(finales, QList<int>{1});
    QCOMPARE(vistosAlTerminar, 2);
    CompararVistos(Registro(p),
                   {Error(QStringLiteral("No es posible establecer conexión con el servidor "
                                         "InterBase"),
                          QStringLiteral("Compruebe que el servidor de InterBase está "
                                         "activado\r\nError BDE: (") +
                              codigo + QStringLiteral(")\r") + mensaje),
                    Pitido()});
}

// ---------------------------------------------------------------------------
// The guard and the application's last catch

void TestMensajes::guardia_data()
{
    // Each row gives the action Proteger runs, whether it must report completion, and the
    // presenter calls expected.
    QTest::addColumn<Lanzador>("accion");
    QTest::addColumn<bool>("terminada");
    QTest::addColumn<Vistos>("vistos");

    QTest::newRow("sin error") << Lanzador([] {}) << true << Vistos{};
    QTest::newRow("aborto") << Lanzador([] { throw EAbort(); }) << false << Vistos{};
    QTest::newRow("programa") << Lanzador([] { throw ELegajario(QStringLiteral("Falta algo")); })
                              << false << Vistos{Aviso(QStringLiteral("Aviso\r\nFalta algo"))};
    QTest::newRow("datos") << ErrorDatos(QStringLiteral("violation")) << false
                           << Vistos{Aviso(QStringLiteral("Aviso\r\nviolation"))};
    QTest::newRow("motor") << ErrorDatos(QStringLiteral("dup"), {kDsql}, -803) << false
                           << Vistos{Aviso(QStringLiteral("Aviso\r\ndup"))};
    // A thrown int is not a std::exception; the guard must still catch it and show "Error
    // desconocido.".
    QTest::newRow("no estándar") << Lanzador([] { throw 42; }) << false
                                 << Vistos{Aviso(QStringLiteral("Aviso\r\nError desconocido."))};
}

void TestMensajes::guardia()
{
    QFETCH(Lanzador, accion);
    QFETCH(bool, terminada);
    QFETCH(Vistos, vistos);

    TPresentadorPrueba p;
    // Proteger returns true only when the action finishes without throwing.
    QCOMPARE(Proteger(accion), terminada);
    CompararVistos(Registro(p), vistos);

    // A report that fails itself does not escape either.
    p.Limpiar();
    // In the second run every presenter call throws; Proteger must still return the same value and
    // let nothing escape.
    p.alLlamar = [](const TPresentadorPrueba::Llamada&) {
        throw std::runtime_error("sin pantalla");
    };
    QCOMPARE(Proteger(accion), terminada);
}

void TestMensajes::conectarProtegido()
{
    TPresentadorPrueba p;
    QPushButton boton;
    QSpinBox caja;
    QList<int> valores;
    // The wrapped slot's exceptions are reported instead of leaving the signal emission, so the
    // button's throw becomes a notice.
    ConectarProtegido(&boton, &QPushButton::clicked, &boton,
                      [] { throw ELegajario(QStringLiteral("desde el botón")); });
    ConectarProtegido(&caja, &QSpinBox::valueChanged, &caja, [&](int valor) {
        valores.append(valor);
        if (valor == 3)
            throw EAbort();
        if (valor == 4)
            throw std::runtime_error("cuatro");
    });
    // Each emission runs its slot even after an earlier one threw: the value 3 aborts silently, so
    // only the button's notice and the "cuatro" notice are expected.
    boton.click();
    caja.setValue(3);
    caja.setValue(4);
    QCOMPARE(valores, (QList<int>{3, 4}));
    CompararVistos(Registro(p), {Aviso(QStringLiteral("Aviso\r\ndesde el botón")),
                                 Aviso(QStringLiteral("Aviso\r\ncuatro"))});
}

void TestMensajes::ultimaCapturaDeLaAplicacion_data()
{
    QTest::addColumn<Lanzador>("lanzar");
    QTest::addColumn<Vistos>("vistos");

    QTest::newRow("programa") << Lanzador([] { throw ELegajario(QStringLiteral("en un evento")); })
                              << Vistos{Aviso(QStringLiteral("Aviso\r\nen un evento"))};
    QTest::newRow("datos") << ErrorDatos(QStringLiteral("violation"))
                           << Vistos{Aviso(QStringLiteral("Aviso\r\nviolation"))};
    QTest::newRow("aborto") << Lanzador([] { throw EAbort(); }) << Vistos{};
}

void TestMensajes::ultimaCapturaDeLaAplicacion()
{
    QFETCH(Lanzador, lanzar);
    QFETCH(Vistos, vistos);
    // The catch under test belongs to the application object, so main must have created a
    // TAplicacionLegajario.
    QVERIFY(qobject_cast<TAplicacionLegajario*>(QCoreApplication::instance()));

    TPresentadorPrueba p;
    Lanzadora receptor;
    receptor.lanzar = lanzar;
    QEvent evento(QEvent::User);
    // sendEvent delivers at once; the exception from Lanzadora::event is caught by the
    // application, and the delivery is expected to report false.
    QCOMPARE(QCoreApplication::sendEvent(&receptor, &evento), false);
    CompararVistos(Registro(p), vistos);

    // Posted events and timers go through the same catch; the loop goes on.
    p.Limpiar();
    // Both the posted event and the zero timer run lanzar, so vistos is expected twice; the 1 ms
    // timer sets a flag, and QTRY_VERIFY spins the loop until it is set, showing the loop went on.
    QCoreApplication::postEvent(&receptor, new QEvent(QEvent::User));
    bool despues = false;
    QTimer::singleShot(0, &receptor, [lanzar] { lanzar(); });
    QTimer::singleShot(1, &receptor, [&] { despues = true; });
    QTRY_VERIFY(despues);
    CompararVistos(Registro(p), vistos + vistos);
}

// ---------------------------------------------------------------------------
// The real dialogs, offscreen

void TestMensajes::ventanaAviso_data()
{
    // Rows give the call, the key to press, the expected return, the window title, the picture
    // number and whether Cancel shows.
    QTest::addColumn<Funcion>("funcion");
    QTest::addColumn<int>("tecla");
    QTest::addColumn<bool>("resultado");
    QTest::addColumn<QString>("titulo");
    QTest::addColumn<int>("imagen");
    QTest::addColumn<bool>("cancelar");

    const Funcion aviso = [] { return MensajeAviso(QStringLiteral("Hola")); };
    QTest::newRow("Intro acepta") << aviso << int(Qt::Key_Return) << true << "Aviso" << 0 << false;
    QTest::newRow("Esc cancela") << aviso << int(Qt::Key_Escape) << false << "Aviso" << 0 << false;
    QTest::newRow("título") << Funcion([] {
        return MensajeAvisoTitulo(QStringLiteral("Mi título"), QStringLiteral("x"));
    }) << int(Qt::Key_Return)
                            << true << "Mi título" << 0 << false;
    QTest::newRow("tipo 4, un botón")
        << Funcion([] { return MensajeTipo(QStringLiteral("T"), QStringLiteral("x"), 4, 1); })
        << int(Qt::Key_Return) << true << "T" << 2 << false;
    QTest::newRow("tipo 7, dos botones")
        << Funcion([] { return MensajeTipo(QStringLiteral("T"), QStringLiteral("x"), 7, 2); })
        << int(Qt::Key_Return) << true << "T" << 0 << true;
    QTest::newRow("tipo 3, Esc") << Funcion([] {
        return MensajeTipo(QStringLiteral("T"), QStringLiteral("x"), 3, 2);
    }) << int(Qt::Key_Escape) << false
                                 << "T" << 1 << true;
}

void TestMensajes::ventanaAviso()
{
    QFETCH(Funcion, funcion);
    QFETCH(int, tecla);
    QFETCH(bool, resultado);
    QFETCH(QString, titulo);
    QFETCH(int, imagen);
    QFETCH(bool, cancelar);

    ConVentanas ventanas;
    QSize tamano, minimo;
    QString tituloVisto;
    // Starts opposite to the expected value, so the comparison fails if the dialog never appears.
    bool cancelarVisible = !cancelar;
    int okDerecha = 0, okIzquierda = 0, cancelarIzquierda = 0, panelDerecha = 0;
    QImage dibujo;
    AlMostrarse([&](QDialog& d) {
        tamano = d.size();
        minimo = d.minimumSize();
        tituloVisto = d.windowTitle();
        auto* ok = Hijo<QPushButton>(d, "BotonAceptar");
        auto* cancel = Hijo<QPushButton>(d, "BotonCancelar");
        auto* panel = Hijo<QWidget>(d, "PanelBotones");
        cancelarVisible = cancel->isVisible();
        okDerecha = ok->geometry().right();
        okIzquierda = ok->geometry().left();
        cancelarIzquierda = cancel->geometry().left();
        // The right edge of the panel's usable area: its contents rectangle less the layout's
        // right margin, where the rightmost button sits.
        panelDerecha = panel->contentsRect().right() - panel->layout()->contentsMargins().right();
        dibujo = Imagen(Hijo<QLabel>(d, "Imagen"));
        Tecla(d, Qt::Key(tecla));
    });
    QCOMPARE(funcion(), resultado);
    // The notice opens at a fixed 640 by 388 with a minimum of 150 by 29, whatever the row.
    QCOMPARE(tamano, QSize(640, 388));
    QCOMPARE(minimo, QSize(150, 29));
    QCOMPARE(tituloVisto, titulo);
    QCOMPARE(cancelarVisible, cancelar);
    QCOMPARE(dibujo, ImagenAviso(imagen, 48).toImage());
    if (cancelar) {
        QVERIFY(okIzquierda < cancelarIzquierda); // OK on the left
    } else {
        QCOMPARE(okDerecha, panelDerecha); // OK in Cancel's place
    }
}

void TestMensajes::avisoLineasRuedaYFoco()
{
    ConVentanas ventanas;
    QStringList lineas;
    for (int i = 1; i <= 120; ++i)
        lineas.append(QStringLiteral("línea %1").arg(i));
    // CR LF pairs and lone CRs both break lines.
    const QString texto = lineas.mid(0, 60).join(CRLF) + CR + lineas.mid(60).join(CR);
    int bloques = 0;
    QString visto;
    int paso = 0, trasBajar = -1, trasSubir = -1;
    QString focoTrasMemo;
    AlMostrarse([&](QDialog& d) {
        auto* memo = Hijo<QTextEdit>(d, "MemoMensaje");
        bloques = memo->document()->blockCount();
        visto = memo->toPlainText();
        QScrollBar* barra = memo->verticalScrollBar();
        // The wheel over the buttons' panel scrolls the message one line.
        QWidget* panel = Hijo<QWidget>(d, "PanelBotones");
        const QPointF punto(5, 5);
        // A wheel event of delta -120, one notch down, sent to the buttons' panel rather than to
        // the memo.
        QWheelEvent abajo(punto, panel->mapToGlobal(punto), QPoint(), QPoint(0, -120), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(panel, &abajo);
        // One notch must move the bar by exactly one single step, and the notch up sent to the
        // memo's viewport must bring it back to the top.
        paso = barra->singleStep();
        trasBajar = barra->value();
        QWheelEvent arriba(punto, panel->mapToGlobal(punto), QPoint(), QPoint(0, 120), Qt::NoButton,
                           Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(memo->viewport(), &arriba);
        trasSubir = barra->value();
        // Giving the memo focus must not keep it there: the focus is expected on the OK button
        // afterwards.
        memo->setFocus(Qt::MouseFocusReason);
        focoTrasMemo = Foco(d)->objectName();
        Tecla(d, Qt::Key_Escape);
    });
    // Esc closes the notice, so MensajeAviso reports false.
    QCOMPARE(MensajeAviso(texto), false);
    QCOMPARE(bloques, 120);
    QCOMPARE(visto, lineas.join(QLatin1Char('\n')));
    QVERIFY(paso > 0);
    QCOMPARE(trasBajar, paso);
    QCOMPARE(trasSubir, 0);
    QCOMPARE(focoTrasMemo, QStringLiteral("BotonAceptar"));
}

void TestMensajes::ventanaErrorDetalles()
{
    ConVentanas ventanas;
    QList<int> altos;
    QStringList rotulos;
    QList<bool> memoVisible;
    int ancho = 0;
    QString corto, largo, titulo;
    AlMostrarse([&](QDialog& d) {
        auto* detalles = Hijo<QPushButton>(d, "BotonDetalles");
        auto* memo = Hijo<QTextEdit>(d, "MemoMensajeLargo");
        // Records the height, the Details button's label and whether the detail memo is visible,
        // before and after each click.
        auto anotar = [&] {
            altos.append(d.height());
            rotulos.append(detalles->text());
            memoVisible.append(memo->isVisible());
        };
        ancho = d.width();
        titulo = d.windowTitle();
        corto = Hijo<QLabel>(d, "LabelMensajeCorto")->text();
        largo = memo->toPlainText();
        anotar();
        detalles->click();
        anotar();
        detalles->click();
        anotar();
        Tecla(d, Qt::Key_Return);
    });
    // The detail's CR LF and lone CR both become newlines in the memo.
    QCOMPARE(MensajeAvisoError(QStringLiteral("Corto"), QStringLiteral("Uno\r\nDos\rTres"), 0),
             true);
    QCOMPARE(titulo, QStringLiteral("Aviso"));
    QCOMPARE(ancho, 436);
    QCOMPARE(corto, QStringLiteral("Corto"));
    QCOMPARE(largo, QStringLiteral("Uno\nDos\nTres"));
    // The window opens expanded at 300 pixels with the detail shown; the first click folds it to
    // 140 and hides the detail, the second restores both, and the label's arrows flip each time.
    QCOMPARE(altos, (QList<int>{300, 140, 300}));
    QCOMPARE(rotulos, (QStringList{QStringLiteral("<< D&etalles"), QStringLiteral(">> D&etalles"),
                                   QStringLiteral("<< D&etalles")}));
    QCOMPARE(memoVisible, (QList<bool>{true, false, true}));
}

void TestMensajes::ventanaErrorIntro_data()
{
    QTest::addColumn<int>("tipo");
    QTest::addColumn<int>("tecla");
    QTest::addColumn<bool>("resultado");
    QTest::addColumn<QString>("foco");

    // Kind 0 puts the focus on OK, so Enter accepts; kinds 1 and 2 put it on Cancel, so even Enter
    // gives false; Esc gives false.
    QTest::newRow("tipo 0, Intro") << 0 << int(Qt::Key_Return) << true << "BotonAceptar";
    QTest::newRow("tipo 1, Intro") << 1 << int(Qt::Key_Return) << false << "BitBtnCancelar";
    QTest::newRow("tipo 2, Intro") << 2 << int(Qt::Key_Enter) << false << "BitBtnCancelar";
    QTest::newRow("tipo 0, Esc") << 0 << int(Qt::Key_Escape) << false << "BotonAceptar";
}

void TestMensajes::ventanaErrorIntro()
{
    QFETCH(int, tipo);
    QFETCH(int, tecla);
    QFETCH(bool, resultado);
    QFETCH(QString, foco);

    ConVentanas ventanas;
    QString focoVisto;
    AlMostrarse([&](QDialog& d) {
        // The focus is read before the key, since the button that holds it decides what Enter
        // does.
        focoVisto = Foco(d)->objectName();
        Tecla(d, Qt::Key(tecla));
    });
    QCOMPARE(MensajeAvisoError(QStringLiteral("¿Borrar?"), QStringLiteral("detalle"), tipo),
             resultado);
    QCOMPARE(focoVisto, foco);
}

void TestMensajes::ventanaConfirmar_data()
{
    QTest::addColumn<Funcion>("funcion");
    QTest::addColumn<int>("tecla");
    QTest::addColumn<bool>("resultado");
    QTest::addColumn<QSize>("tamano");
    QTest::addColumn<QString>("etiqueta");
    // The horizontal alignment as a Qt::Alignment value; imagenArriba is the picture's top in
    // dialog coordinates; icono is the number passed both to the call and to IconoSistema.
    QTest::addColumn<int>("alineacion");
    QTest::addColumn<QString>("aceptar");
    QTest::addColumn<QString>("cancelar"); // empty: hidden
    QTest::addColumn<QString>("extra");    // empty: no extra text
    QTest::addColumn<int>("imagenArriba");
    QTest::addColumn<int>("icono");
    QTest::addColumn<bool>("ordenacion");

    const Funcion simple = [] {
        return ConfirmarProceso(QStringLiteral("Confirmar"), QStringLiteral("¿Seguir?\rSeguro"));
    };
    // ConfirmarProceso turns the CR into a newline without adding a leading one, while every
    // ConfirmarProcesoOpciones row expects the label to start with a newline.
    QTest::newRow("Intro") << simple << int(Qt::Key_Return) << true << QSize(443, 200)
                           << "¿Seguir?\nSeguro" << int(Qt::AlignHCenter) << "&Aceptar"
                           << "&Cancelar" << QString() << 8 << 32514 << false;
    QTest::newRow("Esc") << simple << int(Qt::Key_Escape) << false << QSize(443, 200)
                         << "¿Seguir?\nSeguro" << int(Qt::AlignHCenter) << "&Aceptar"
                         << "&Cancelar" << QString() << 8 << 32514 << false;
    QTest::newRow("ordenación") << Funcion([] {
        return ConfirmarProcesoOpciones(QStringLiteral("Ordenación de los datos"),
                                        QStringLiteral("¿Cómo?"), QStringLiteral("Ascendente"),
                                        QStringLiteral("Descendente"), 32514, false, QString(),
                                        TAlineacion::Centro, true);
    }) << int(Qt::Key_Escape) << false
                                << QSize(443, 200) << "\n¿Cómo?" << int(Qt::AlignHCenter)
                                << "Ascendente"
                                << "Descendente" << QString() << 8 << 32514 << true;
    QTest::newRow("sin Cancelar, a la izquierda") << Funcion([] {
        return ConfirmarProcesoOpciones(QStringLiteral("T"), QStringLiteral("Texto"),
                                        QStringLiteral("Vale"), QString(), 32515, false, QString(),
                                        TAlineacion::Izquierda, false);
    }) << int(Qt::Key_Return) << true << QSize(443, 200)
                                                  << "\nTexto" << int(Qt::AlignLeft) << "Vale"
                                                  << QString() << QString() << 8 << 32515 << false;
    // Extra text shows a memo 75 pixels high, grows the window to 455 by 246 and moves the
    // picture's top from 8 to 80.
    QTest::newRow("texto extra, a la derecha") << Funcion([] {
        return ConfirmarProcesoOpciones(QStringLiteral("T"), QStringLiteral("Texto"),
                                        QStringLiteral("Sí"), QStringLiteral("No"), 32516, true,
                                        QStringLiteral("Más\r\ndatos"), TAlineacion::Derecha,
                                        false);
    }) << int(Qt::Key_Return) << true << QSize(455, 246)
                                               << "\nTexto" << int(Qt::AlignRight) << "Sí"
                                               << "No"
                                               << "Más\ndatos" << 80 << 32516 << false;
}

void TestMensajes::ventanaConfirmar()
{
    QFETCH(Funcion, funcion);
    QFETCH(int, tecla);
    QFETCH(bool, resultado);
    QFETCH(QSize, tamano);
    QFETCH(QString, etiqueta);
    QFETCH(int, alineacion);
    QFETCH(QString, aceptar);
    QFETCH(QString, cancelar);
    QFETCH(QString, extra);
    QFETCH(int, imagenArriba);
    QFETCH(int, icono);
    QFETCH(bool, ordenacion);

    ConVentanas ventanas;
    QSize tamanoVisto;
    QString etiquetaVista, aceptarVisto, cancelarVisto, extraVisto;
    Qt::Alignment alineacionVista;
    bool cancelarVisible = false, memoVisible = false;
    int arriba = -1, altoMemo = -1;
    QImage dibujo, dibujoAceptar, dibujoCancelar;
    AlMostrarse([&](QDialog& d) {
        tamanoVisto = d.size();
        auto* label = Hijo<QLabel>(d, "LabelMensaje");
        etiquetaVista = label->text();
        // Only the horizontal part is kept, so vertical flags do not affect the comparison.
        alineacionVista = label->alignment() & Qt::AlignHorizontal_Mask;
        auto* ok = Hijo<QPushButton>(d, "BotonAceptar");
        auto* cancel = Hijo<QPushButton>(d, "BotonCancelar");
        aceptarVisto = ok->text();
        cancelarVisto = cancel->text();
        cancelarVisible = cancel->isVisible();
        dibujoAceptar = ok->icon().pixmap(16, 16).toImage();
        dibujoCancelar = cancel->icon().pixmap(16, 16).toImage();
        auto* memo = Hijo<QTextEdit>(d, "Memo");
        memoVisible = memo->isVisible();
        extraVisto = memo->toPlainText();
        altoMemo = memo->height();
        auto* imagen = Hijo<QLabel>(d, "Imagen");
        // The picture's top measured in the dialog's own coordinates, not its parent's.
        arriba = imagen->mapTo(&d, QPoint(0, 0)).y();
        dibujo = Imagen(imagen);
        Tecla(d, Qt::Key(tecla));
    });
    QCOMPARE(funcion(), resultado);
    QCOMPARE(tamanoVisto, tamano);
    QCOMPARE(etiquetaVista, etiqueta);
    QCOMPARE(int(alineacionVista), alineacion);
    QCOMPARE(aceptarVisto, aceptar);
    // Cancel's text is checked only when it shows, since a hidden Cancel's text is not part of the
    // row.
    QCOMPARE(cancelarVisible, !cancelar.isEmpty());
    if (!cancelar.isEmpty())
        QCOMPARE(cancelarVisto, cancelar);
    QCOMPARE(memoVisible, !extra.isEmpty());
    if (!extra.isEmpty()) {
        QCOMPARE(extraVisto, extra);
        QCOMPARE(altoMemo, 75);
    }
    QCOMPARE(arriba, imagenArriba);
    QCOMPARE(dibujo, IconoSistema(icono, 32).toImage());
    // Sort rows put the ascending and descending pictures on the buttons; the others the OK and
    // Cancel pictures.
    const QString okPic = ordenacion ? QStringLiteral("ICN_ASCENDENTE") : QStringLiteral("ACEPTAR");
    const QString noPic =
        ordenacion ? QStringLiteral("ICN_DESCENDENTE") : QStringLiteral("CANCELAR");
    QCOMPARE(dibujoAceptar, ImagenBoton(okPic).pixmap(16, 16).toImage());
    QCOMPARE(dibujoCancelar, ImagenBoton(noPic).pixmap(16, 16).toImage());
}

void TestMensajes::ventanaEntrada_data()
{
    QTest::addColumn<QString>("inicial");
    QTest::addColumn<QString>("escribir");
    QTest::addColumn<QList<int>>("teclas");
    QTest::addColumn<QString>("resultado");
    QTest::addColumn<bool>("cancelada");

    const int intro = Qt::Key_Return;
    // Enter in the text field passes the focus to OK rather than accepting; the second Enter then
    // accepts.
    QTest::newRow("Intro pasa al OK, Intro acepta")
        << QString() << "secreto" << QList<int>{intro, intro} << "secreto" << false;
    QTest::newRow("flecha abajo pasa al OK")
        << "abc"
        << "d" << QList<int>{int(Qt::Key_Down), int(Qt::Key_Enter)} << "abcd" << false;
    QTest::newRow("Esc tras escribir da vacío")
        << "abc"
        << "secreto" << QList<int>{int(Qt::Key_Escape)} << QString() << true;
    // Two Tabs reach Cancel from the text field, and Enter on it cancels, giving no value.
    QTest::newRow("Cancelar tras Tab da vacío")
        << QString() << "secreto" << QList<int>{int(Qt::Key_Tab), int(Qt::Key_Tab), intro}
        << QString() << true;
    // An empty answer is an answer, not a cancel.
    QTest::newRow("OK sin escribir no es cancelar")
        << QString() << QString() << QList<int>{intro, intro} << QString() << false;
}

void TestMensajes::ventanaEntrada()
{
    QFETCH(QString, inicial);
    QFETCH(QString, escribir);
    QFETCH(QList<int>, teclas);
    QFETCH(QString, resultado);
    QFETCH(bool, cancelada);

    ConVentanas ventanas;
    QSize tamano;
    QString etiqueta, focoInicial, focoTrasIntro, titulo;
    QLineEdit::EchoMode eco = QLineEdit::Normal;
    int mascara = 0;
    AlMostrarse([&](QDialog& d) {
        tamano = d.size();
        titulo = d.windowTitle();
        etiqueta = Hijo<QLabel>(d, "LabelCaption")->text();
        auto* edit = Hijo<QLineEdit>(d, "kvDBEditTexto");
        eco = edit->echoMode();
        mascara = edit->style()->styleHint(QStyle::SH_LineEdit_PasswordCharacter, nullptr, edit);
        focoInicial = Foco(d)->objectName();
        // Moves the cursor to the end without selecting, so typing appends to the initial text:
        // "abc" plus "d" gives "abcd".
        edit->end(false);
        QTest::keyClicks(edit, escribir);
        for (int i = 0; i < teclas.size(); ++i) {
            Tecla(d, Qt::Key(teclas[i]));
            // The focus after the first key is what the row checks: Enter or Down must move it to
            // OK.
            if (i == 0)
                focoTrasIntro = Foco(d)->objectName();
        }
    });
    // A cancelled prompt gives no value, which value_or turns into an empty string for the
    // comparison, while has_value tells it apart from an empty answer.
    const std::optional<QString> respuesta =
        PedirTextoCancelable(QStringLiteral("Clave"), QStringLiteral("Clave de lectura:"), inicial);
    QCOMPARE(respuesta.value_or(QString()), resultado);
    QCOMPARE(!respuesta.has_value(), cancelada);
    QCOMPARE(tamano, QSize(409, 139));
    QCOMPARE(titulo, QStringLiteral("Clave"));
    QCOMPARE(etiqueta, QStringLiteral("Clave de lectura:"));
    QCOMPARE(eco, QLineEdit::Password);
    QCOMPARE(mascara, int('*'));
    QCOMPARE(focoInicial, QStringLiteral("kvDBEditTexto"));
    // An Esc row closes the dialog with its first key, so the focus after it is not checked.
    if (teclas.first() != Qt::Key_Escape)
        QCOMPARE(focoTrasIntro, QStringLiteral("BitBtnAceptar"));
}

void TestMensajes::imagenesDistintas()
{
    QList<QImage> vistas;
    for (int i = 0; i <= 5; ++i) {
        // Called without a size, ImagenAviso gives 48 by 48, and pictures 0 to 5 must all differ.
        const QImage imagen = ImagenAviso(i).toImage();
        QCOMPARE(imagen.size(), QSize(48, 48));
        QVERIFY2(!vistas.contains(imagen), qPrintable(QStringLiteral("picture %1").arg(i)));
        vistas.append(imagen);
    }
    // A number outside that range, such as 9, gives picture 0.
    QCOMPARE(ImagenAviso(9).toImage(), vistas.first());
    for (const char* nombre : {"ICN_ASCENDENTE", "ICN_DESCENDENTE", "ACEPTAR", "CANCELAR"})
        QVERIFY2(!ImagenBoton(QLatin1String(nombre)).isNull(), nombre);
    // OK and Cancel carry a disabled picture of their own, the sort pictures one only.
    const QIcon ok = ImagenBoton(QStringLiteral("ACEPTAR"));
    // OK's disabled picture must differ from its normal one.
    QVERIFY(ok.pixmap(16, QIcon::Disabled).toImage() != ok.pixmap(16).toImage());
}

// The components ask the program which errors end an operation unseen.
void TestMensajes::abortoSilenciosoEnLosComponentes()
{
    TPresentadorPrueba p;
    // Only EAbort counts; a standard error and the program's own error do not.
    QVERIFY(PreguntasComponentes().EsAbortoSilencioso(EAbort()));
    QVERIFY(!PreguntasComponentes().EsAbortoSilencioso(std::runtime_error("otro")));
    QVERIFY(!PreguntasComponentes().EsAbortoSilencioso(ELegajario(QStringLiteral("aviso"))));
}

// The components' text question (a folder name) reaches the presenter as an
// unmasked input; the real presenter shows what is typed.
void TestMensajes::textoDeLosComponentes()
{
    {
        TPresentadorPrueba p;
        p.ResponderTexto(Tipo::Entrada, QStringLiteral("Nueva carpeta 2"));
        // A scripted nullopt answers the next prompt as cancelled.
        p.ResponderTexto(Tipo::Entrada, std::nullopt);
        QCOMPARE(PreguntasComponentes().PedirTexto(QStringLiteral("Nueva carpeta"),
                                                   QStringLiteral("Nombre:"),
                                                   QStringLiteral("Nueva carpeta")),
                 std::optional<QString>(QStringLiteral("Nueva carpeta 2")));
        QCOMPARE(
            PreguntasComponentes().PedirTexto(QStringLiteral("T"), QStringLiteral("E"), QString()),
            std::optional<QString>());
        const auto entradas = p.De(Tipo::Entrada);
        QCOMPARE(entradas.size(), 2);
        QCOMPARE(entradas[0].entrada.Titulo, QStringLiteral("Nueva carpeta"));
        QCOMPARE(entradas[0].entrada.Etiqueta, QStringLiteral("Nombre:"));
        QCOMPARE(entradas[0].entrada.TextoInicial, QStringLiteral("Nueva carpeta"));
        // Visible marks an unmasked entry; the components' prompt sets it and PedirTexto does not,
        // as the check below shows.
        QVERIFY(entradas[0].entrada.Visible);
        // The program's own prompts stay masked.
        p.ResponderTexto(Tipo::Entrada, QStringLiteral("k"));
        PedirTexto(QStringLiteral("Clave"), QStringLiteral("Clave:"), QString());
        QVERIFY(!p.De(Tipo::Entrada).constLast().entrada.Visible);
    }
    ConVentanas ventanas;
    QLineEdit::EchoMode eco = QLineEdit::Password;
    AlMostrarse([&](QDialog& d) {
        // The real dialog is driven directly: the first line edit found is read for its echo mode,
        // filled and accepted, so the returned text is the one set here.
        auto* edit = d.findChild<QLineEdit*>();
        eco = edit->echoMode();
        edit->setText(QStringLiteral("Facturas 2025"));
        d.accept();
    });
    QCOMPARE(PreguntasComponentes().PedirTexto(QStringLiteral("Cambiar nombre"),
                                               QStringLiteral("Nombre:"), QStringLiteral("x")),
             std::optional<QString>(QStringLiteral("Facturas 2025")));
    QCOMPARE(eco, QLineEdit::Normal);
}

void TestMensajes::carpetaInicialDeDialogos_data()
{
    QTest::addColumn<QString>("nombrada");    // the caller's folder, or empty
    QTest::addColumn<QString>("usadaAntes");  // chosen earlier in that dialog, or empty
    QTest::addColumn<QString>("otroDialogo"); // chosen earlier in another dialog, or empty
    QTest::addColumn<QString>("esperada");    // "home", "nombrada" or "usada"

    QTest::newRow("never used: home") << ""
                                      << ""
                                      << ""
                                      << "home";
    QTest::newRow("the caller's folder first") << "nombrada"
                                               << "usada"
                                               << ""
                                               << "nombrada";
    QTest::newRow("the folder last used in that dialog") << ""
                                                         << "usada"
                                                         << ""
                                                         << "usada";
    QTest::newRow("another dialog's folder is not this one's") << ""
                                                               << ""
                                                               << "usada"
                                                               << "home";
}

// Never the program's working folder: the caller's folder, the folder last
// used in that dialog, or home.
void TestMensajes::carpetaInicialDeDialogos()
{
    QFETCH(QString, nombrada);
    QFETCH(QString, usadaAntes);
    QFETCH(QString, otroDialogo);
    QFETCH(QString, esperada);
    QTemporaryDir dir;
    // Maps the row's keywords to real paths: two folders under a temporary folder, and home to the
    // user's home folder.
    const QMap<QString, QString> carpetas{{"nombrada", dir.filePath(QStringLiteral("nombrada"))},
                                          {"usada", dir.filePath(QStringLiteral("usada"))},
                                          {"home", QDir::homePath()}};
    for (const QString& c : {carpetas["nombrada"], carpetas["usada"]})
        QVERIFY(QDir().mkpath(c));
    // Each row its own dialog, so that rows do not see each other's folders.
    TDatosDialogoFichero dialogo;
    // The data tag as the title keeps each row a dialog of its own.
    dialogo.Titulo = QString::fromLatin1(QTest::currentDataTag());
    dialogo.Filtro = QStringLiteral("Ficheros Excel (*.xls)");
    dialogo.Guardar = true;
    // Remembers the folder of a file chosen earlier in this dialog, a file inside the folder the
    // row names.
    if (!usadaAntes.isEmpty())
        RecordarCarpetaDialogo(dialogo, carpetas[usadaAntes] + QStringLiteral("/libro.xls"));
    if (!otroDialogo.isEmpty()) {
        // A copy that differs only in its filter; the last row expects it to count as another
        // dialog, whose folder this one does not use.
        TDatosDialogoFichero otro = dialogo;
        otro.Filtro = QStringLiteral("Fichero PDF (*.pdf)");
        RecordarCarpetaDialogo(otro, carpetas[otroDialogo] + QStringLiteral("/listado.pdf"));
    }
    // The caller's folder is set after any remembering, and the second row expects it to win over
    // the remembered one.
    if (!nombrada.isEmpty())
        dialogo.Carpeta = carpetas[nombrada];
    QCOMPARE(CarpetaInicialDialogo(dialogo), carpetas[esperada]);
}

// A dialog opened from a window that stays on top (a search window) stands
// over it, so that the window manager never shows it behind.
void TestMensajes::dialogoSobreLaVentanaActiva_data()
{
    QTest::addColumn<Funcion>("funcion");
    QTest::newRow("Mensaje") << Funcion([] {
        Presentador().Mensaje(QStringLiteral("Hola"));
        return true;
    });
    QTest::newRow("PreguntaSiNo") << Funcion(
        [] { return Presentador().PreguntaSiNo(QStringLiteral("¿Seguro?")); });
    QTest::newRow("MensajeAviso") << Funcion([] {
        MensajeAviso(QStringLiteral("Aviso de prueba"));
        return true;
    });
    QTest::newRow("ConfirmarProceso") << Funcion(
        [] { return ConfirmarProceso(QStringLiteral("Confirmar"), QStringLiteral("¿Sigo?")); });
}

void TestMensajes::dialogoSobreLaVentanaActiva()
{
    QFETCH(Funcion, funcion);
    ConVentanas ventanas;
    // A top-level window that stays on top, made active before the dialog opens; the dialog is
    // expected to stand transient over it.
    QWidget arriba(nullptr, Qt::Window | Qt::WindowStaysOnTopHint);
    arriba.resize(300, 200);
    arriba.show();
    arriba.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&arriba));
    const QWindow* sobre = nullptr;
    AlMostrarse([&](QDialog& d) {
        // The dialog's transient parent, read from its native window; null if it has none.
        sobre = d.windowHandle() ? d.windowHandle()->transientParent() : nullptr;
        // Rejecting closes the dialog at once, whatever the call then returns; only the parent
        // matters here.
        d.reject();
    });
    funcion();
    QCOMPARE(sobre, arriba.windowHandle());
}

int main(int argc, char** argv)
{
    // The program's own application class, so the application-wide catch tested in
    // ultimaCapturaDeLaAplicacion is the one in use.
    TAplicacionLegajario aplicacion(argc, argv);
    TestMensajes prueba;
    return QTest::qExec(&prueba, argc, argv);
}

#include "tst_mensajes.moc"
