// The program's file dialogs on a real display, switched to their detail view
// with a real click: type names, dates and sizes in Spanish under the
// locales that have no conventions of their own (C, C.UTF-8, POSIX), where
// the program uses its Spanish default. The suite runs once per locale.

#include <GuionUsuario.h>
#include <PantallaX.h>
#include <QAbstractItemView>
#include <QDateTime>
#include <QDir>
#include <QFileDialog>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QTreeView>
#include <messages/Presentador.h>
#include <startup/AplicacionLegajario.h>

using prueba::GuionUsuario;
using prueba::PantallaX;

namespace {

// Name of the environment variable that carries the locale of a run: main hands it to
// CorrerPorVariantes with the locale list, and the test reads it back to name its screenshot.
const char* const kVariableIdioma = "LEGAJARIO_PRUEBA_IDIOMA";

// The row `nombre` of the dialog's detail view: the texts of its columns.
QStringList Fila(const QTreeView& vista, const QString& nombre)
{
    // Only the rows under the view's root index are searched, and column 0 must equal `nombre`
    // exactly; the first match gives the texts of all its columns, and no model or no match gives
    // an empty list, which the waits below poll on.
    const QAbstractItemModel* modelo = vista.model();
    const QModelIndex raiz = vista.rootIndex();
    for (int fila = 0; modelo && fila < modelo->rowCount(raiz); ++fila) {
        if (modelo->index(fila, 0, raiz).data().toString() != nombre)
            continue;
        QStringList textos;
        for (int columna = 0; columna < modelo->columnCount(raiz); ++columna)
            textos << modelo->index(fila, columna, raiz).data().toString();
        return textos;
    }
    return {};
}

} // namespace

class TestPantallaDialogos : public QObject
{
    Q_OBJECT

public:
    explicit TestPantallaDialogos(const PantallaX& pantalla) : pantalla_(pantalla) {}

private Q_SLOTS:
    void enEspanol_data();
    void enEspanol();

private:
    // Held by reference, so the PantallaX passed in must outlive this test object.
    const PantallaX& pantalla_;
};

// The value picks which Presentador call opens the dialog and whether the file's row is looked
// for; "carpeta" is checked on the folder row alone.
void TestPantallaDialogos::enEspanol_data()
{
    QTest::addColumn<QString>("dialogo");
    QTest::newRow("open") << "abrir";
    QTest::newRow("save") << "guardar";
    QTest::newRow("several files") << "varios";
    QTest::newRow("folder") << "carpeta";
}

// A folder and a file of known date and size, in the dialog's detail view.
void TestPantallaDialogos::enEspanol()
{
    QFETCH(QString, dialogo);
    QTemporaryDir carpeta;
    QVERIFY(carpeta.isValid());
    const QString sub = carpeta.filePath(QStringLiteral("Facturas"));
    const QString fichero = carpeta.filePath(QStringLiteral("factura.pdf"));
    QVERIFY(QDir().mkpath(sub));
    {
        QFile f(fichero);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(2000, 'x'));
    }
    // touch -d gets "2026-03-05 09:07" from this format and stamps both the folder and the file,
    // so column 3 is known in advance; each touch must exit with 0.
    const QDateTime fecha(QDate(2026, 3, 5), QTime(9, 7));
    for (const QString& ruta : {sub, fichero})
        QCOMPARE(QProcess::execute(QStringLiteral("touch"),
                                   {QStringLiteral("-d"),
                                    fecha.toString(QStringLiteral("yyyy-MM-dd HH:mm")), ruta}),
                 0);
    // Expected texts come from an explicit Spanish locale, not the process locale, because the
    // runs are under C, C.UTF-8 or POSIX, where the program falls back to Spanish.
    const QLocale espanol(QLocale::Spanish, QLocale::Spain);
    const QString fechaEsperada = espanol.toString(fecha, QLocale::ShortFormat);

    QStringList carpetaVista, ficheroVista;
    GuionUsuario usuario(pantalla_);
    // The script is started before the dialog call below, since that call waits on the dialog,
    // which only the script's Escape closes.
    usuario.iniciar([&](GuionUsuario& u) {
        QPointer<QFileDialog> abierto;
        u.esperarQue(
            [&] {
                // Input is sent only once the front modal widget is a QFileDialog that also has
                // the focus as active window.
                abierto = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
                return abierto && abierto->isActiveWindow();
            },
            QStringLiteral("the file dialog"));
        // A real click on the display on the button the dialog names "detailModeButton", which
        // switches it to the detail view.
        u.clic(u.enVentanas([&] {
            return QPointer<QWidget>(
                abierto->findChild<QToolButton*>(QStringLiteral("detailModeButton")));
        }));
        QPointer<QTreeView> vista;
        // The view is looked up again on each poll, and the wait lasts until the folder's row is
        // listed, not just until the view shows.
        u.esperarQue(
            [&] {
                vista = abierto->findChild<QTreeView*>(QStringLiteral("treeView"));
                return vista && vista->isVisible() &&
                       !Fila(*vista, QStringLiteral("Facturas")).isEmpty();
            },
            QStringLiteral("the detail view with the folder"));
        carpetaVista = u.enVentanas([&] { return Fila(*vista, QStringLiteral("Facturas")); });
        if (dialogo != QLatin1String("carpeta")) {
            u.esperarQue([&] { return !Fila(*vista, QStringLiteral("factura.pdf")).isEmpty(); },
                         QStringLiteral("the file in the list"));
            ficheroVista =
                u.enVentanas([&] { return Fila(*vista, QStringLiteral("factura.pdf")); });
        }
        // For example, locale "C.UTF-8" and dialog "abrir" give "C_UTF-8-abrir".
        u.pantalla().capturarEn(QStringLiteral("%1-%2").arg(
            qEnvironmentVariable(kVariableIdioma).replace(QLatin1Char('.'), QLatin1Char('_')),
            dialogo));
        u.teclas({QStringLiteral("Escape")});
        // The dialog must be gone before the script ends, so the call below can return.
        u.esperarQue([] { return !QApplication::activeModalWidget(); },
                     QStringLiteral("the dialog closed"));
    });
    TDatosDialogoFichero datos;
    datos.Titulo = QStringLiteral("Seleccionar");
    datos.Carpeta = carpeta.path();
    datos.Filtro = QStringLiteral("Todos (*)");
    // Only the "guardar" row asks for a save dialog.
    datos.Guardar = dialogo == QLatin1String("guardar");
    // After Escape each call is expected to report nothing chosen.
    if (dialogo == QLatin1String("varios"))
        QVERIFY(!Presentador().Ficheros(datos));
    else if (dialogo == QLatin1String("carpeta"))
        QVERIFY(!Presentador().Carpeta(datos));
    else
        QVERIFY(!Presentador().Fichero(datos));
    // False from esperar means the script never finished; a non-empty fallo names the step that
    // failed.
    QVERIFY2(usuario.esperar(), "the user's script is still running");
    QVERIFY2(usuario.fallo().isEmpty(), qPrintable(usuario.fallo()));

    // value() yields an empty string for a missing column, so a row that was never read fails the
    // comparison instead of going out of range.
    QCOMPARE(carpetaVista.value(2), QStringLiteral("Carpeta"));
    QCOMPARE(carpetaVista.value(3), fechaEsperada);
    if (dialogo != QLatin1String("carpeta")) {
        // The size is 2000 bytes as the Spanish locale formats it.
        QCOMPARE(ficheroVista.value(1), espanol.formattedDataSize(2000));
        QCOMPARE(ficheroVista.value(3), fechaEsperada);
    }
}

// One run per locale; a run is the suite under that locale on a display of
// its own.
int main(int argc, char** argv)
{
    const QStringList idiomas{QStringLiteral("C"), QStringLiteral("C.UTF-8"),
                              QStringLiteral("POSIX")};
    // A count of zero or more is returned as the result of the per-locale runs; each run gets LANG
    // and LC_ALL set to its locale and LANGUAGE removed so it cannot override the locale's
    // language.
    if (const int corridas =
            prueba::CorrerPorVariantes(kVariableIdioma, idiomas, argc, argv,
                                       [](QProcessEnvironment& entorno, const QString& idioma) {
                                           entorno.remove(QStringLiteral("LANGUAGE"));
                                           entorno.insert(QStringLiteral("LANG"), idioma);
                                           entorno.insert(QStringLiteral("LC_ALL"), idioma);
                                       });
        corridas >= 0)
        return corridas;
    // A negative count means this process runs the suite itself on a display.
    return prueba::CorrerEnPantalla<TAplicacionLegajario, TestPantallaDialogos>(argc, argv);
}

#include "tst_pantalla_dialogos.moc"
