// The report preview on a real X display, its buttons clicked and Qt's print
// dialog worked with real keys while it runs its own exec(): printing on a
// machine with no printer installed goes to a PDF file the clerk chooses,
// also after a print that could not start.

#include <BaseDatosPrueba.h>
#include <GuionUsuario.h>
#include <PantallaX.h>
#include <PresentadorPrueba.h>
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QPrintDialog>
#include <QPrinterInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>
#include <VistaPreviaInformes.h>
#include <memory>
#include <report/Preview.h>
#include <startup/AplicacionLegajario.h>

using prueba::GuionUsuario;
using prueba::PantallaX;
using Accion = report::PreviewWindow::Action;
using Tipo = TPresentadorPrueba::Tipo;

namespace {

const QString kTexto = QStringLiteral("Listado de prueba 4711");

// The toolbar button of an action of the preview.
QPointer<QWidget> Boton(report::PreviewWindow& ventana, Accion accion)
{
    auto* barra = ventana.findChild<QToolBar*>();
    return barra ? barra->widgetForAction(ventana.action(accion)) : nullptr;
}

QPointer<QPrintDialog> DialogoImprimir()
{
    return qobject_cast<QPrintDialog*>(QApplication::activeModalWidget());
}

// The print dialog that the last click opened: waited for, with the focus.
QPointer<QPrintDialog> EsperarDialogo(GuionUsuario& u)
{
    QPointer<QPrintDialog> dialogo;
    u.esperarQue(
        [&] {
            dialogo = DialogoImprimir();
            return dialogo && dialogo->isVisible();
        },
        QStringLiteral("the print dialog"));
    u.enFrente(QPointer<QWidget>(dialogo.data()));
    return dialogo;
}

// Types `ruta` over the dialog's output file and presses Enter.
void ElegirFichero(GuionUsuario& u, const QPointer<QPrintDialog>& dialogo, const QString& ruta)
{
    const QPointer<QWidget> fichero = u.enVentanas([dialogo] {
        return QPointer<QWidget>(
            dialogo ? dialogo->findChild<QLineEdit*>(QStringLiteral("filename")) : nullptr);
    });
    u.comprobar(fichero != nullptr, QStringLiteral("no output file in the print dialog"));
    u.esperarQue([fichero] { return fichero && fichero->isEnabled(); },
                 QStringLiteral("the output file can be typed"));
    u.clic(fichero);
    u.teclas({QStringLiteral("ctrl+a")});
    u.teclear(ruta);
    u.teclas({QStringLiteral("Return")});
    u.esperarQue([dialogo] { return !dialogo || !dialogo->isVisible(); },
                 QStringLiteral("the print dialog closed"));
}

} // namespace

class TestPantallaVistaPrevia : public QObject
{
    Q_OBJECT

public:
    explicit TestPantallaVistaPrevia(const PantallaX& pantalla) : pantalla_(pantalla) {}

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void imprimirSinImpresoraPreguntaElFichero();
    void imprimirTrasUnArranqueFallido();

private:
    QString ruta(const QString& nombre) const { return carpeta_->filePath(nombre); }
    QString captura(const char* nombre) const
    {
        return pantalla_.capturarEn(QStringLiteral("%1-%2").arg(
            QLatin1String(QTest::currentTestFunction()), QLatin1String(nombre)));
    }
    QStringList mensajes() const
    {
        QStringList textos;
        for (const TPresentadorPrueba::Llamada& l : presentador_->llamadas)
            textos << l.texto + l.aviso.Texto;
        return textos;
    }

    const PantallaX& pantalla_;
    std::unique_ptr<QTemporaryDir> carpeta_;
    std::unique_ptr<TPresentadorPrueba> presentador_;
    std::unique_ptr<TAnfitrionVistaPrevia> anfitrion_;
    std::unique_ptr<report::PreviewWindow> ventana_;
};

void TestPantallaVistaPrevia::initTestCase()
{
    prueba::PrepararProceso();
    if (!QPrinterInfo::availablePrinters().isEmpty())
        QSKIP("a printer is installed: these rows are about a machine without one");
}

// A one-page listing in the program's preview, in front.
void TestPantallaVistaPrevia::init()
{
    carpeta_ = std::make_unique<QTemporaryDir>();
    QVERIFY(carpeta_->isValid());
    // Qt's print dialog proposes a file in the home folder.
    qputenv("HOME", QFile::encodeName(carpeta_->path()));
    qputenv("LEGAJARIO_HOME", QFile::encodeName(carpeta_->path()));
    presentador_ = std::make_unique<TPresentadorPrueba>();
    anfitrion_ = std::make_unique<TAnfitrionVistaPrevia>();
    auto informe = std::make_shared<report::PreparedReport>();
    informe->title = QStringLiteral("Listado");
    report::Primitive texto;
    texto.rect = QRectF(20, 20, 150, 10);
    texto.text = kTexto;
    informe->addPage().primitives.push_back(texto);
    informe->setComplete(true);
    ventana_ = std::make_unique<report::PreviewWindow>();
    ventana_->setHost(anfitrion_.get());
    ventana_->setReport(informe);
    ventana_->show();
    QVERIFY(QTest::qWaitForWindowExposed(ventana_.get()));
}

void TestPantallaVistaPrevia::cleanup()
{
    if (QTest::currentTestFailed())
        qInfo("screen: %s", qPrintable(captura("fallo")));
    ventana_.reset();
    anfitrion_.reset();
    presentador_.reset();
    carpeta_.reset();
}

// "Imprimir" with no printer and no file chosen opens the print dialog
// instead of failing; cancelled, it prints nothing and says nothing.
void TestPantallaVistaPrevia::imprimirSinImpresoraPreguntaElFichero()
{
    GuionUsuario u(pantalla_);
    report::PreviewWindow* ventana = ventana_.get();
    u.iniciar([&](GuionUsuario& u) {
        u.clic(u.enVentanas([ventana] { return Boton(*ventana, Accion::Print); }));
        EsperarDialogo(u);
        u.pantalla().capturarEn(QStringLiteral("imprimirSinImpresora-dialogo"));
        u.teclas({QStringLiteral("Escape")});
        u.esperarQue([] { return !DialogoImprimir(); }, QStringLiteral("the dialog closed"));
    });
    QVERIFY2(u.esperar(), "the user's script is still running");
    QVERIFY2(u.fallo().isEmpty(), qPrintable(u.fallo()));
    QVERIFY2(mensajes().isEmpty(), qPrintable(mensajes().join(QLatin1Char('\n'))));
    QCOMPARE(QDir(carpeta_->path()).entryList({QStringLiteral("*.pdf")}, QDir::Files),
             QStringList());
}

// In one window: "Imprimir" with no printer (the dialog, cancelled; a print
// that could not start, before), then a print whose file cannot be written
// (its folder went away after it was chosen), is said; then "Opciones",
// another file and "Imprimir" write the PDF, whose first page reads the
// listing's text.
void TestPantallaVistaPrevia::imprimirTrasUnArranqueFallido()
{
    const QString perdida = ruta(QStringLiteral("perdida"));
    QVERIFY(QDir().mkpath(perdida));
    const QString primero = perdida + QStringLiteral("/listado.pdf");
    const QString segundo = ruta(QStringLiteral("listado.pdf"));
    GuionUsuario u(pantalla_);
    report::PreviewWindow* ventana = ventana_.get();
    TPresentadorPrueba* presentador = presentador_.get();
    u.iniciar([&](GuionUsuario& u) {
        const auto boton = [&](Accion a) {
            return u.enVentanas([ventana, a] { return Boton(*ventana, a); });
        };
        u.clic(boton(Accion::Print));
        u.esperarQue(
            [presentador] { return DialogoImprimir() || !presentador->llamadas.isEmpty(); },
            QStringLiteral("the print dialog or a failure"));
        if (u.enVentanas([] { return bool(DialogoImprimir()); })) {
            EsperarDialogo(u);
            u.teclas({QStringLiteral("Escape")});
            u.esperarQue([] { return !DialogoImprimir(); }, QStringLiteral("the dialog closed"));
        }
        const int antes = u.enVentanas([presentador] { return int(presentador->llamadas.size()); });
        u.clic(boton(Accion::PrinterSetup));
        ElegirFichero(u, EsperarDialogo(u), primero);
        u.comprobar(QDir(perdida).removeRecursively(), QStringLiteral("folder not removed"));
        u.clic(boton(Accion::Print));
        u.esperarQue([presentador, antes] { return presentador->llamadas.size() > antes; },
                     QStringLiteral("the failure said"));
        u.clic(boton(Accion::PrinterSetup));
        const QPointer<QPrintDialog> dialogo = EsperarDialogo(u);
        u.pantalla().capturarEn(QStringLiteral("imprimirTrasFallo-opciones"));
        ElegirFichero(u, dialogo, segundo);
        u.clic(boton(Accion::Print));
        u.esperarQue([&] { return QFileInfo(segundo).size() > 0; },
                     QStringLiteral("the PDF written"));
    });
    QVERIFY2(u.esperar(), "the user's script is still running");
    QVERIFY2(u.fallo().isEmpty(), qPrintable(u.fallo()));
    // Only the file that went away was said.
    const QStringList dichos = mensajes();
    QCOMPARE(dichos.size(), 1);
    QVERIFY2(dichos[0].startsWith(QStringLiteral("No se puede imprimir en \"") + primero),
             qPrintable(dichos.join(QLatin1Char('\n'))));

    QProcess lector;
    lector.start(QStringLiteral("pdftotext"),
                 {QStringLiteral("-f"), QStringLiteral("1"), QStringLiteral("-l"),
                  QStringLiteral("1"), segundo, QStringLiteral("-")});
    QVERIFY(lector.waitForFinished(30000));
    QCOMPARE(lector.exitCode(), 0);
    const QString leido = QString::fromUtf8(lector.readAllStandardOutput());
    QVERIFY2(leido.contains(kTexto), qPrintable(leido));
}

int main(int argc, char** argv)
{
    return prueba::CorrerEnPantalla<TAplicacionLegajario, TestPantallaVistaPrevia>(argc, argv);
}

#include "tst_pantalla_vista_previa.moc"
