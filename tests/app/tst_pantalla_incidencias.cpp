// The missing-files window on a real X display with a window manager: its
// delete confirmed with real clicks after another user retitled one of the
// two listed records. The notice of the record left comes up in front of the
// window; the other record is deleted, the retitled one stays unticked.

#include <ArchivoPrueba.h>
#include <GuionUsuario.h>
#include <PantallaX.h>
#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QPointer>
#include <QPushButton>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QTextEdit>
#include <data/ModuloDatos.h>
#include <documents/BuscarIncidencias.h>
#include <kvRxMemoryData.h>
#include <memory>
#include <messages/DialogoAviso.h>
#include <messages/DialogoConfirmarProceso.h>
#include <messages/Presentador.h>
#include <messages/PresentadorVentanas.h>

using namespace prueba;

namespace {

// The visible button of the modal window in front that reads `texto`.
QPointer<QAbstractButton> BotonDelModal(const QString& texto)
{
    // The modal must also be the active window, so a dialog still opening, or one left behind
    // another window, does not yet count as the one in front.
    QWidget* modal = QApplication::activeModalWidget();
    if (!modal || !modal->isActiveWindow())
        return nullptr;
    // Ampersands are stripped before comparing, so a button reading "&Aceptar" matches "Aceptar";
    // hidden buttons are skipped, and the first visible match wins.
    for (QAbstractButton* b : modal->findChildren<QAbstractButton*>()) {
        if (b->isVisible() && b->text().remove(QLatin1Char('&')) == texto)
            return b;
    }
    // Null when no visible button of the front modal has that text; callers poll until one does.
    return nullptr;
}

// The text of the notice in front, empty when there is none.
QString TextoDelAviso()
{
    // Only a TFormDialogoAviso counts as a notice: while the confirmation question is still in
    // front this gives an empty string, which the script reads as "not yet".
    auto* aviso = qobject_cast<TFormDialogoAviso*>(QApplication::activeModalWidget());
    if (!aviso)
        return {};
    // The notice's text is taken from its first QTextEdit; a notice without one also gives an
    // empty string.
    const auto* memo = aviso->findChild<QTextEdit*>();
    return memo ? memo->toPlainText() : QString();
}

} // namespace

// main builds this with the display to drive; entorno_ lives across the whole case, modulo_ only
// inside the test function.
class TestPantallaIncidencias : public QObject
{
    Q_OBJECT

public:
    // Keeps a reference, so the PantallaX must outlive the test object.
    explicit TestPantallaIncidencias(PantallaX& x) : pantalla_(x) {}

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase() { entorno_.reset(); }

    void laCambiadaSeQueda();

private:
    // Valid only while modulo_ is set, which is inside laCambiadaSeQueda between its creation and
    // the scope guard.
    db::Database& base() { return modulo_->sesion.BaseDatos; }
    // (id, ticked) of the list's rows.
    QList<QPair<int, int>> Lista();

    PantallaX& pantalla_;
    std::unique_ptr<EntornoArchivo> entorno_;
    std::unique_ptr<ModuloArchivo> modulo_;
};

void TestPantallaIncidencias::initTestCase()
{
    PrepararProceso();
    SALTAR_SIN_SERVIDOR();
    entorno_ = EntornoActualizado();
}

QList<QPair<int, int>> TestPantallaIncidencias::Lista()
{
    // Walks the incidences dataset from first to eof, so its cursor is left past the last row;
    // ticks are read as integers, 0 meaning unticked.
    QList<QPair<int, int>> filas;
    TkvRxMemoryData& memoria = *modulo_->datos.RxIncidencias;
    for (memoria.first(); !memoria.eof(); memoria.next())
        filas.append({memoria.fieldByName(QStringLiteral("IDDOCUMENTOS")).asInteger(),
                      memoria.fieldByName(QStringLiteral("Seleccionar")).asInteger()});
    return filas;
}

void TestPantallaIncidencias::laCambiadaSeQueda()
{
    // The session's user, company and origin are the values the inserted rows carry ('ana', 1,
    // 'O'), so both records belong to this session.
    ReiniciarSesion();
    Sesion().NombreUsuario = QStringLiteral("ana");
    Sesion().IdEmpresaAdministrador = 1;
    Sesion().ProgramaOrigen = QStringLiteral("O");
    TPresentadorVentanas presentador;
    // The window's notices go through this presenter; the scope guard below sets it back to null.
    EstablecerPresentador(&presentador);
    // The temporary folder is the shared root of the document type; nothing is written under it,
    // so both records point at files that do not exist.
    QTemporaryDir archivo;
    QVERIFY(archivo.isValid());
    modulo_ = std::make_unique<ModuloArchivo>(entorno_->modulo, entorno_->comercial,
                                              entorno_->administracion);
    // Runs on every exit, including the early returns of a failed QVERIFY: the module is destroyed
    // before the presenter is cleared.
    const auto limpiar = qScopeGuard([this] {
        modulo_.reset();
        EstablecerPresentador(nullptr);
    });
    // Dependent tables are emptied before the ones they refer to, so the deletes do not trip over
    // references.
    for (const char* tabla :
         {"DOCUMENTOSASOCIADOS", "DOCUMENTOS", "LINEASTIPODOCUMENTOS", "TIPOSDOCUMENTOS"})
        Ejecutar(base(), QStringLiteral("DELETE FROM ") + QLatin1String(tabla));
    Ejecutar(base(),
             QStringLiteral("INSERT INTO TIPOSDOCUMENTOS (IDTIPOSDOCUMENTOS, CODIGO, "
                            "NOMBRE, RUTACARPETACOMPARTIDA) VALUES (1, '0001', 'VENTAS', "
                            ":RAIZ)"),
             {archivo.path()});
    Ejecutar(base(), QStringLiteral("INSERT INTO LINEASTIPODOCUMENTOS (IDLINEASTIPODOCUMENTOS, "
                                    "ID_TIPOSDOCUMENTOS, CARPETACONTENEDORA) VALUES (11, 1, "
                                    "'FACTURAS')"));
    // Two invoices whose files are gone.
    for (int id : {1001, 1003})
        Ejecutar(base(),
                 QStringLiteral("INSERT INTO DOCUMENTOS (IDDOCUMENTOS, ID_LINEATIPODOCUMENTO, "
                                "NOMBRE_FICHERO, TIPO_FICHERO, FECHAALTA, USUARIOALTA, "
                                "ID_EMPRESAADMINISTRADOR, PROGRAMAORIGEN, TITULO_FICHERO, "
                                "RUTAFICHERO_SERVIDOR) VALUES (:ID, 11, :NOMBRE, 'P', 'NOW', "
                                "'ana', 1, 'O', :TITULO, :RUTA)"),
                 {id, QStringLiteral("f%1.pdf").arg(id), QStringLiteral("Factura %1").arg(id),
                  archivo.filePath(QStringLiteral("FACTURAS/f%1.pdf").arg(id))});
    // A second connection on the same module database plays the other user, so its change is made
    // outside this session's connection.
    db::Database otra;
    ConectarBase(otra, entorno_->modulo);

    auto ventana = std::make_unique<TFormBuscarIncidencias>();
    ventana->resize(1100, 560);
    TFormBuscarIncidencias* v = ventana.get();
    QString aviso;
    GuionUsuario usuario(pantalla_);
    usuario.iniciar([&](GuionUsuario& u) {
        // The retitling must come after the list is loaded, so the script waits for the active
        // window with both rows before changing anything.
        u.esperarQue([&] { return v->isActiveWindow() && Lista().size() == 2; },
                     QStringLiteral("the two missing invoices listed"));
        // Another user retitles 1001 meanwhile.
        u.enVentanas([&] {
            // Sets FECHAMODIFICACION to now along with the title, so 1001 no longer matches what
            // the window listed when the delete runs.
            Ejecutar(otra,
                     QStringLiteral("UPDATE DOCUMENTOS SET TITULO_FICHERO = 'Retitulada', "
                                    "FECHAMODIFICACION = :FECHA WHERE IDDOCUMENTOS = 1001"),
                     {QDateTime::currentDateTime()});
        });
        // The click on BitBtnVerDocumento must bring up the delete's TFormConfirmarProceso
        // question, which the next wait looks for.
        u.clic(QPointer<QWidget>(v->BitBtnVerDocumento));
        QPointer<QAbstractButton> boton;
        u.esperarQue(
            [&] {
                // Only the "Aceptar" of a confirmation counts; any other modal in front leaves the
                // pointer null and the wait goes on.
                boton = qobject_cast<TFormConfirmarProceso*>(QApplication::activeModalWidget())
                            ? BotonDelModal(QStringLiteral("Aceptar"))
                            : nullptr;
                return boton != nullptr;
            },
            QStringLiteral("the delete's question"));
        u.clic(QPointer<QWidget>(boton.data()));
        u.esperarQue(
            [&] {
                // Both the notice's text and its button are re-read on each poll, so the text kept
                // in aviso is the one of the notice whose button is clicked.
                aviso = TextoDelAviso();
                boton = aviso.isEmpty() ? nullptr : BotonDelModal(QStringLiteral("Aceptar"));
                return boton != nullptr;
            },
            QStringLiteral("the notice of the record left"));
        u.pantalla().capturarEn(QStringLiteral("incidencias-aviso"));
        u.clic(QPointer<QWidget>(boton.data()));
        u.esperarQue([] { return !QApplication::activeModalWidget(); },
                     QStringLiteral("back on the window"));
        u.pantalla().capturarEn(QStringLiteral("incidencias-lista"));
    });
    // The window is shown only after the script is started; the script's first wait holds until it
    // is active.
    ventana->show();
    QVERIFY2(usuario.esperar(), "the user's script is still running");
    QVERIFY2(usuario.fallo().isEmpty(), qPrintable(usuario.fallo()));
    // With one record left the notice must read TextoNoEliminadas(1): carriage returns are removed
    // from the expected text and both sides are trimmed before comparing.
    QCOMPARE(aviso.trimmed(),
             TFormBuscarIncidencias::TextoNoEliminadas(1).remove(QLatin1Char('\r')).trimmed());
    // Only 1001 remains in the list, with Seleccionar 0; 1003 has left it.
    QCOMPARE(Lista(), (QList<QPair<int, int>>{{1001, 0}}));
    // The other user's title is still in the database, so the delete did not touch the retitled
    // record.
    QCOMPARE(Valor(base(), QStringLiteral("SELECT TITULO_FICHERO FROM DOCUMENTOS WHERE "
                                          "IDDOCUMENTOS = 1001"))
                 .toString(),
             QStringLiteral("Retitulada"));
    // 1003 is gone from the database, not only from the list.
    QCOMPARE(Valor(base(), QStringLiteral("SELECT COUNT(*) FROM DOCUMENTOS WHERE IDDOCUMENTOS = "
                                          "1003"))
                 .toInt(),
             0);
}

int main(int argc, char** argv)
{
    return prueba::CorrerEnPantalla<QApplication, TestPantallaIncidencias>(argc, argv);
}

#include "tst_pantalla_incidencias.moc"
