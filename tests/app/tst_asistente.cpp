// The first-run wizard: its two pages, the protocol that creates the default
// structure only when both were accepted, and the first show of the main
// window on a module database without document types.

#include <BaseDatosPrueba.h>
#include <ModuloDatosInformes.h>
#include <PresentadorPrueba.h>
#include <QDir>
#include <QEventLoop>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryFile>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <cstdio>
#include <data/ModuloDatos.h>
#include <db/Statement.h>
#include <maintenance/CrearEstructuraCarpetas.h>
#include <maintenance/SeleccionSubCarpetasDeEjercicios.h>
#include <mainwindow/Principal.h>
#include <memory>
#include <startup/ModuloSesion.h>
#include <startup/ValoresSesion.h>
#include <unistd.h>

namespace {

using Tipo = TPresentadorPrueba::Tipo;
using Pagina1 = TFormCrearEstructuraCarpetas;
using Pagina2 = TFormSeleccionSubCarpetasDeEjercicios;

// The exact warning text the second page must give for a rejected folder. It is compared whole,
// leading tabs and line breaks included.
const QString kRutaNoValida =
    QStringLiteral("\t\n\t\nAviso: La ruta introducida no es válida, seleccione una ruta válida.");

// The path is built under the source tree's tests/fixtures folder; LEGAJARIO_SOURCE_DIR is a
// string literal joined to the rest at compile time.
QString fixture(const char* nombre)
{
    return QStringLiteral(LEGAJARIO_SOURCE_DIR "/tests/fixtures/") + QLatin1String(nombre);
}

// Runs a query that yields one value and returns the first column of its first row as an int. It
// returns -1 when no row comes back, so a failed fetch never reads as a count of zero.
int contar(db::Database& base, const QString& sql)
{
    db::Statement st(base);
    st.setSql(sql);
    st.execute();
    const int n = st.fetch() ? st.value(0).toInt() : -1;
    st.close();
    return n;
}

// The texts of the boxes a person would see.
QStringList visibles(const QList<QLabel*>& cajas)
{
    // Order is kept, and boxes hidden for the other program drop out, so the list matches exactly
    // what the page shows.
    QStringList textos;
    for (const QLabel* c : cajas) {
        if (c->isVisible())
            textos << c->text();
    }
    return textos;
}

// Flattens the drawing into each type followed by its containers, in the same order as the page's
// boxes, so it can be compared with the visible texts.
QStringList todas(const QList<Pagina1::TTipoDibujo>& dibujo)
{
    QStringList textos;
    for (const auto& t : dibujo)
        textos << t.tipo << t.contenedoras;
    return textos;
}

// What standard error receives while it lives.
class CapturaError
{
public:
    // Flushes stderr first so earlier buffered output does not land in the file, keeps a duplicate
    // of the original descriptor, and then points descriptor 2 at the temporary file.
    CapturaError()
    {
        fichero_.open();
        std::fflush(stderr);
        copia_ = ::dup(STDERR_FILENO);
        ::dup2(fichero_.handle(), STDERR_FILENO);
    }
    // Restores stderr even when Texto was never called.
    ~CapturaError() { Terminar(); }
    // Restores stderr before reading, so everything written so far has been flushed into the file.
    // After the first call copia_ is -1, so a later call only rereads the same file from the
    // start.
    QString Texto()
    {
        Terminar();
        fichero_.seek(0);
        return QString::fromLocal8Bit(fichero_.readAll());
    }

private:
    // Safe to call more than once: copia_ below zero means stderr is already back.
    void Terminar()
    {
        if (copia_ < 0)
            return;
        // Flushes before the descriptor is switched back, so buffered writes still go to the file
        // and not to the console.
        std::fflush(stderr);
        ::dup2(copia_, STDERR_FILENO);
        ::close(copia_);
        copia_ = -1;
    }
    // Holds the captured output for as long as the object lives.
    QTemporaryFile fichero_;
    // Duplicate of the original stderr descriptor, or -1 while nothing is redirected.
    int copia_ = -1;
};

// How the suite answers a page: the first page by a button, the second with
// folder texts typed one after the other before each "&Aceptar" (a null text
// presses "&Cancelar").
struct Guion
{
    // Which button the first page gets: "&Aceptar" when true, "&Cancelar" otherwise.
    bool aceptarPrimera = true;
    // Consumed in order, one text per "&Aceptar" press. The loop stops at the first null text,
    // which cancels, or as soon as an accepted folder closes the page.
    QStringList rutas;
    // Zero leaves the year box as the page set it; any other value is typed in before the folder
    // texts.
    int anio = 0;
    // Class names of the pages in the order they were shown, compared with the expected sequence.
    QStringList mostradas;

    // Returned to the wizard in place of what the page's exec() would give, with no event loop of
    // its own. The page is shown first so that isVisible tells whether a press closed it.
    int operator()(QDialog& pagina)
    {
        pagina.show();
        mostradas << QLatin1String(pagina.metaObject()->className());
        // The page is recognised by its type. A dialog of any other type is shown and hidden with
        // no button pressed.
        if (auto* primera = qobject_cast<Pagina1*>(&pagina)) {
            (aceptarPrimera ? primera->BotonAceptar : primera->BotonCancelar)->click();
        } else if (auto* segunda = qobject_cast<Pagina2*>(&pagina)) {
            if (anio)
                segunda->SpinEditEjercicio->setValue(anio);
            for (const QString& ruta : rutas) {
                if (ruta.isNull()) {
                    segunda->BotonCancelar->click();
                    break;
                }
                segunda->EditRutaCompartida->setText(ruta);
                segunda->BotonAceptar->click();
                // A valid folder closes the page, while an invalid one leaves it open with a
                // warning, so the next text is tried. For example {"/no/existe", "archivo/a"}
                // gives one warning and then an accepted page.
                if (!segunda->isVisible())
                    break;
            }
        }
        // The result is whatever the pressed buttons left on the page.
        const int resultado = pagina.result();
        pagina.hide();
        return resultado;
    }
};

} // namespace

// initTestCase builds the shared commercial database and folders once. init and cleanup give every
// test function a fresh session, its own module database and a presenter that must end with
// nothing unexpected or pending.
class TestAsistente : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void primeraPaginaMuestraSuPlantilla_data();
    void primeraPaginaMuestraSuPlantilla();
    void segundaPaginaAlMostrarse();
    void examinar_data();
    void examinar();
    void textoEscritoTrasExaminarGana();
    void rutaNoValidaMantieneLaPagina_data();
    void rutaNoValidaMantieneLaPagina();
    void cancelarSegundaPagina();
    void segundaPaginaConIntro_data();
    void segundaPaginaConIntro();

    void asistenteCreaSoloSiAmbasAceptan_data();
    void asistenteCreaSoloSiAmbasAceptan();

    void primerArranque_data();
    void primerArranque();

private:
    // Only valid between init and cleanup, since cleanup resets sesion_.
    db::Database& base() { return sesion_->BaseDatos; }

    // Temporary root for the whole case: commercial database, module databases and the archivo/a
    // and archivo/b folders.
    std::unique_ptr<prueba::Carpeta> carpeta_;
    QString comercial_;
    // Path of the current test's module database, renewed in each init.
    QString modulo_;
    // Records every dialog the code under test asks for and gives the answers queued by the tests.
    std::unique_ptr<TPresentadorPrueba> presentador_;
    std::unique_ptr<TDatosSesion> sesion_;
    // Built on *sesion_, so cleanup resets it first.
    std::unique_ptr<TDatos> datos_;
};

void TestAsistente::initTestCase()
{
    prueba::PrepararProceso();
    carpeta_ = std::make_unique<prueba::Carpeta>();
    // LEGAJARIO_HOME is set to the temporary root before any test code runs.
    qputenv("LEGAJARIO_HOME", QFile::encodeName(carpeta_->raiz()));
    comercial_ = carpeta_->ruta(QStringLiteral("comercial.fdb"));
    prueba::CrearBaseVacia(comercial_);
    prueba::EjecutarGuion(fixture("comercial.sql"), comercial_);
    // Two real folders that the second page accepts as shared routes.
    QDir(carpeta_->raiz()).mkpath(QStringLiteral("archivo/a"));
    QDir(carpeta_->raiz()).mkpath(QStringLiteral("archivo/b"));
}

void TestAsistente::init()
{
    // The session is reset before each test; "O" selects the commercial program unless a test
    // overrides it.
    ReiniciarSesion();
    Sesion().NombreUsuario = QStringLiteral("ana");
    Sesion().ProgramaOrigen = QStringLiteral("O");
    Sesion().IdEmpresaAdministrador = 1;
    presentador_ = std::make_unique<TPresentadorPrueba>();
    // A module database without types for every test.
    modulo_ = carpeta_->ruta(QStringLiteral("modulo_%1.fdb").arg(QTest::currentTestFunction()) +
                             QString::fromLatin1(QTest::currentDataTag()).remove(' '));
    // The function name and the data tag with its spaces removed both go into the file name, so
    // each row gets its own fresh database with no document types.
    prueba::CrearBaseModulo(modulo_);
    sesion_ = std::make_unique<TDatosSesion>();
    datos_ = std::make_unique<TDatos>(*sesion_);
    base().setDatabaseName(prueba::Conexion(modulo_));
    base().setUserName(prueba::Usuario());
    base().setPassword(prueba::Clave());
    base().open();
    // A fixed date makes the current exercise 2009. The second page's year box and the count of
    // exercise lines both depend on this.
    datos_->FechaEstructura = [] { return QDate(2009, 6, 15); };
}

void TestAsistente::cleanup()
{
    // Removes any scripted page handler a test installed, so it does not carry into the next test.
    EstablecerMostrarPaginaAsistente({});
    // Destroys the data module before the session it refers to.
    datos_.reset();
    sesion_.reset();
    // Each unexpected dialog is logged before the check, so a failure shows what appeared.
    for (const auto& l : presentador_->inesperadas)
        qWarning("unexpected %s: %s", NombreTipo(l.tipo), qPrintable(l.texto));
    QVERIFY(presentador_->inesperadas.isEmpty());
    // Every answer a test queued must have been used.
    QCOMPARE(presentador_->Pendientes(), 0);
    presentador_.reset();
}

void TestAsistente::cleanupTestCase()
{
    carpeta_.reset();
}

// ---- first page ------------------------------------------------------------

void TestAsistente::primeraPaginaMuestraSuPlantilla_data()
{
    QTest::addColumn<QString>("programa");
    QTest::addColumn<QStringList>("cajas");

    // For program "O" the commercial boxes are expected in drawing order. The repeated names
    // belong to different branches.
    QTest::newRow("commercial") << "O" << QStringList{"FICHEROS",       "CLIENTES",  "PROVEEDORES",
                                                      "MANDATOS COBRO", "COMPRAS",   "PEDIDOS",
                                                      "ALBARANES",      "FACTURAS",  "FACTURAS-E",
                                                      "LISTADOS",       "VENTAS",    "PRESUPUESTOS",
                                                      "PEDIDOS",        "ALBARANES", "FACTURAS",
                                                      "FACTURAS-E",     "LISTADOS",  "COBROS",
                                                      "RECIBOS",        "LISTADOS",  "PAGOS",
                                                      "RECIBOS",        "LISTADOS",  "SAT",
                                                      "FORMULARIOS"};
    // For program "R" only the accounting boxes show; the double space in "FACTURAS  VENTA" is
    // part of the expected text.
    QTest::newRow("accounting") << "R"
                                << QStringList{"CONTABILIDAD", "FACTURAS COMPRA", "FACTURAS  VENTA",
                                               "PAGOS",        "COBROS",          "APUNTES",
                                               "OTROS"};
}

void TestAsistente::primeraPaginaMuestraSuPlantilla()
{
    QFETCH(QString, programa);
    QFETCH(QStringList, cajas);
    // Set before the page is built and shown.
    Sesion().ProgramaOrigen = programa;

    Pagina1 pagina;
    pagina.show();
    QCOMPARE(pagina.windowTitle(), QStringLiteral("  Asistente Creación Estructura"));
    QCOMPARE(pagina.LabelTitulo->text(),
             QStringLiteral("Creación Estructura de Carpetas según Plantilla"));
    QVERIFY(pagina.MemoExplicacion->isReadOnly());
    QCOMPARE(pagina.MemoExplicacion->toPlainText().split(QLatin1Char('\n')),
             Pagina1::TextoExplicacion());
    QVERIFY(pagina.MemoExplicacion->toPlainText().contains(QStringLiteral("ELIMINARÁ")));
    // Commercial boxes come first, then accounting ones; those of the program not in use are
    // hidden and so left out.
    QStringList mostradas = visibles(pagina.CajasComercial);
    mostradas << visibles(pagina.CajasContabilidad);
    QCOMPARE(mostradas, cajas);
    QVERIFY(pagina.CajaSubCarpetas->isVisible());
    QCOMPARE(pagina.CajaSubCarpetas->text(), QStringLiteral("2008 - 2009 - 2010 ..."));
    QCOMPARE(pagina.BotonAceptar->text(), QStringLiteral("&Aceptar"));
    QCOMPARE(pagina.BotonCancelar->text(), QStringLiteral("&Cancelar"));
    // The drawing keeps its own spellings, apart from the names created.
    QCOMPARE(todas(Pagina1::DibujoPlantilla(programa == QLatin1String("O"))), cajas);
}

// ---- second page -----------------------------------------------------------

void TestAsistente::segundaPaginaAlMostrarse()
{
    Pagina2 pagina;
    // Values set before show, to prove that showing overrides them: the year becomes 2009 and the
    // folder box is emptied.
    pagina.EditRutaCompartida->setText(QStringLiteral("/de/antes"));
    pagina.SpinEditEjercicio->setValue(2001);
    pagina.show();
    QCOMPARE(pagina.windowTitle(), QStringLiteral("  Selección SubCarpetas de Ejercicios"));
    QCOMPARE(pagina.LabelTitulo->text(), QStringLiteral("Seleccionar SubCarpetas de Ejercicios"));
    QCOMPARE(pagina.MemoExplicacion->toPlainText().split(QLatin1Char('\n')),
             Pagina2::TextoExplicacion());
    QCOMPARE(pagina.SpinEditEjercicio->value(), 2009);
    QCOMPARE(pagina.SpinEditEjercicio->minimum(), 1990);
    QCOMPARE(pagina.SpinEditEjercicio->maximum(), 2999);
    QVERIFY(pagina.EditRutaCompartida->text().isEmpty());
    // Nothing counts as accepted before a button is pressed.
    QVERIFY(!pagina.Aceptado());
    QStringList etiquetas;
    // All label texts are gathered from the page's children and looked up by text.
    for (const QLabel* l : pagina.findChildren<QLabel*>())
        etiquetas << l->text();
    for (const char* texto : {"Crear Carpetas de Ejercicios a partir del Ejercicio",
                              "Hasta el Ejercicio Actual", "Ruta Carpeta Compartida"})
        QVERIFY2(etiquetas.contains(QString::fromUtf8(texto)), texto);
}

void TestAsistente::examinar_data()
{
    QTest::addColumn<std::optional<QString>>("elegida");
    QTest::addColumn<QString>("caja");

    // A chosen folder replaces the typed text.
    QTest::newRow("a folder") << std::optional<QString>(QStringLiteral("/srv/archivo"))
                              << "/srv/archivo";
    // A bare root separator, either kind, leaves the box empty.
    QTest::newRow("bare backslash") << std::optional<QString>(QStringLiteral("\\")) << "";
    QTest::newRow("bare slash") << std::optional<QString>(QStringLiteral("/")) << "";
    // An empty optional means the dialog was cancelled, so the typed text stays.
    QTest::newRow("cancelled") << std::optional<QString>() << "/escrita";
}

void TestAsistente::examinar()
{
    QFETCH(std::optional<QString>, elegida);
    QFETCH(QString, caja);
    Pagina2 pagina;
    pagina.show();
    pagina.EditRutaCompartida->setText(QStringLiteral("/escrita"));
    // The answer is queued before the click, since the folder dialog is requested during it.
    presentador_->ResponderTexto(Tipo::Carpeta, elegida);
    pagina.BotonExaminar->click();
    // Exactly one folder dialog per click.
    QCOMPARE(presentador_->De(Tipo::Carpeta).size(), 1);
    // The dialog starts where the box points.
    QCOMPARE(presentador_->De(Tipo::Carpeta).at(0).fichero.Carpeta, QStringLiteral("/escrita"));
    QCOMPARE(pagina.EditRutaCompartida->text(), caja);
}

// Before, the folder picked in the dialog was used even after the box was
// edited by hand.
void TestAsistente::textoEscritoTrasExaminarGana()
{
    const QString a = carpeta_->ruta(QStringLiteral("archivo/a"));
    const QString b = carpeta_->ruta(QStringLiteral("archivo/b"));
    Pagina2 pagina;
    pagina.show();
    presentador_->ResponderTexto(Tipo::Carpeta, a);
    pagina.BotonExaminar->click();
    // Edited by hand after the dialog had filled the box.
    pagina.EditRutaCompartida->setText(b);
    pagina.BotonAceptar->click();
    QVERIFY(pagina.Aceptado());
    // The accepted route is what the box holds at the moment of "&Aceptar".
    QCOMPARE(pagina.RutaCompartida(), b);
    QCOMPARE(pagina.result(), int(QDialog::Accepted));
}

void TestAsistente::rutaNoValidaMantieneLaPagina_data()
{
    QTest::addColumn<QString>("ruta");
    // An empty box, a folder that does not exist, a relative path and an existing file are all
    // rejected.
    QTest::newRow("empty") << "";
    QTest::newRow("missing") << "/no/existe/en/ninguna/parte";
    QTest::newRow("relative") << ".";
    QTest::newRow("a file") << QStringLiteral(LEGAJARIO_SOURCE_DIR "/README.md");
}

void TestAsistente::rutaNoValidaMantieneLaPagina()
{
    QFETCH(QString, ruta);
    Pagina2 pagina;
    pagina.show();
    pagina.EditRutaCompartida->setText(ruta);
    pagina.BotonAceptar->click();
    // Each rejected press gives exactly one warning.
    const QList<TPresentadorPrueba::Llamada> avisos = presentador_->De(Tipo::Aviso);
    QCOMPARE(avisos.size(), 1);
    QCOMPARE(avisos[0].aviso.Titulo, QStringLiteral("Aviso"));
    QCOMPARE(avisos[0].aviso.Texto, kRutaNoValida);
    QVERIFY(pagina.isVisible());
    QVERIFY(!pagina.Aceptado());

    // Corrected, the same page closes accepted.
    const QString buena = carpeta_->ruta(QStringLiteral("archivo/a"));
    // The trailing separator is dropped: RutaCompartida must equal the folder without it.
    pagina.EditRutaCompartida->setText(buena + QLatin1Char('/'));
    pagina.BotonAceptar->click();
    QVERIFY(pagina.Aceptado());
    QVERIFY(!pagina.isVisible());
    QCOMPARE(pagina.RutaCompartida(), buena);
}

void TestAsistente::cancelarSegundaPagina()
{
    Pagina2 pagina;
    pagina.show();
    pagina.EditRutaCompartida->setText(carpeta_->ruta(QStringLiteral("archivo/a")));
    pagina.BotonCancelar->click();
    QVERIFY(!pagina.Aceptado());
    QCOMPARE(pagina.result(), int(QDialog::Rejected));
    // Cancelling asks for no dialog at all, even with a valid folder typed.
    QVERIFY(presentador_->llamadas.isEmpty());
}

void TestAsistente::segundaPaginaConIntro_data()
{
    // The box with the focus: year, folder or button; "shown": where the page
    // puts it itself, which must be the year.
    QTest::addColumn<QString>("desde");
    QTest::addColumn<bool>("teclado"); // keypad Enter, else Return
    // Eight rows: four starting points, each with Return and with keypad Enter.
    for (const char* desde : {"shown", "year", "folder", "button"}) {
        QTest::addRow("%s, Return", desde) << desde << false;
        QTest::addRow("%s, keypad Enter", desde) << desde << true;
    }
}

// Enter goes from the year to the folder box and on to "&Aceptar", which
// takes it, in the page's own exec().
void TestAsistente::segundaPaginaConIntro()
{
    QFETCH(QString, desde);
    QFETCH(bool, teclado);
    const QString buena = carpeta_->ruta(QStringLiteral("archivo/a"));
    Pagina2 pagina;
    QStringList focos;
    // A zero-delay timer runs once the page's exec() loop is running, so the key presses reach the
    // modal page.
    QTimer::singleShot(0, &pagina, [&] {
        pagina.EditRutaCompartida->setText(buena);
        // Starts on the button unless the row says year or folder.
        QWidget* primero = pagina.BotonAceptar;
        if (desde == QLatin1String("year"))
            primero = pagina.SpinEditEjercicio;
        else if (desde == QLatin1String("folder"))
            primero = pagina.EditRutaCompartida;
        if (desde != QLatin1String("shown"))
            primero->setFocus(Qt::OtherFocusReason);
        else if (!QTest::qWaitForWindowActive(&pagina))
            return pagina.reject();
        // At most four presses. The path has three stops, and a fourth happens only if the page
        // stays open.
        for (int vez = 0; vez < 4 && pagina.isVisible(); ++vez) {
            QWidget* foco = pagina.focusWidget();
            if (!foco)
                break;
            // The focused box is recorded before each press.
            focos << (foco == pagina.SpinEditEjercicio    ? QStringLiteral("year")
                      : foco == pagina.EditRutaCompartida ? QStringLiteral("folder")
                      : foco == pagina.BotonAceptar       ? QStringLiteral("button")
                                                          : QStringLiteral("other"));
            QTest::keyClick(foco, teclado ? Qt::Key_Enter : Qt::Key_Return,
                            teclado ? Qt::KeypadModifier : Qt::NoModifier);
        }
        // Rejected if still open, so exec() always returns.
        if (pagina.isVisible())
            pagina.reject();
    });
    const int resultado = pagina.exec();
    const QStringList camino{"year", "folder", "button"};
    // The expected path is the tail of camino from the starting point. "shown" is not in it, so
    // indexOf gives -1, max makes it 0 and the whole path is expected; "folder" gives index 1 and
    // {"folder", "button"}.
    QCOMPARE(focos, camino.mid(std::max(0, int(camino.indexOf(desde)))));
    QCOMPARE(resultado, int(QDialog::Accepted));
    QVERIFY(pagina.Aceptado());
    QCOMPARE(pagina.RutaCompartida(), buena);
}

// ---- the protocol ----------------------------------------------------------

void TestAsistente::asistenteCreaSoloSiAmbasAceptan_data()
{
    QTest::addColumn<bool>("aceptarPrimera");
    QTest::addColumn<QStringList>("rutas");
    QTest::addColumn<QStringList>("mostradas");
    // Document types expected afterwards: six when both pages accept, zero otherwise.
    QTest::addColumn<int>("tipos");
    // Warnings expected from invalid folders typed on the second page.
    QTest::addColumn<int>("avisos");

    const QStringList ambas{"TFormCrearEstructuraCarpetas",
                            "TFormSeleccionSubCarpetasDeEjercicios"};
    QTest::newRow("first page cancelled")
        << false << QStringList() << QStringList{"TFormCrearEstructuraCarpetas"} << 0 << 0;
    // A single null text cancels the second page.
    QTest::newRow("second page cancelled") << true << QStringList{QString()} << ambas << 0 << 0;
    QTest::newRow("missing folder, then cancelled")
        << true << QStringList{"/no/existe", QString()} << ambas << 0 << 1;
    // "archivo/a" is turned into the real folder by the test before use.
    QTest::newRow("both accepted") << true << QStringList{"archivo/a"} << ambas << 6 << 0;
    QTest::newRow("missing folder, then a good one")
        << true << QStringList{"/no/existe", "archivo/a"} << ambas << 6 << 1;
}

void TestAsistente::asistenteCreaSoloSiAmbasAceptan()
{
    QFETCH(bool, aceptarPrimera);
    QFETCH(QStringList, rutas);
    QFETCH(QStringList, mostradas);
    QFETCH(int, tipos);
    QFETCH(int, avisos);

    // Only the "archivo/a" placeholder becomes an absolute path; "/no/existe" stays as it is.
    for (QString& r : rutas) {
        if (r == QLatin1String("archivo/a"))
            r = carpeta_->ruta(r);
    }
    // Shared, so the installed lambda and the test see the same mostradas.
    auto guion = std::make_shared<Guion>();
    guion->aceptarPrimera = aceptarPrimera;
    guion->rutas = rutas;
    // Starting at 2008 with the exercise fixed at 2009 gives two exercises per container.
    guion->anio = 2008;
    EstablecerMostrarPaginaAsistente([guion](QDialog& p) { return (*guion)(p); });

    // The wizard reports true only in rows where types were created.
    QCOMPARE(AsistenteCrearEstructura(nullptr), tipos > 0);
    QCOMPARE(guion->mostradas, mostradas);
    QCOMPARE(presentador_->De(Tipo::Aviso).size(), avisos);
    QCOMPARE(contar(base(), QStringLiteral("SELECT COUNT(*) FROM TIPOSDOCUMENTOS")), tipos);
    if (tipos > 0) {
        const QString raiz = carpeta_->ruta(QStringLiteral("archivo/a"));
        // All six types carry the folder accepted on the second page.
        QCOMPARE(contar(base(), QStringLiteral("SELECT COUNT(*) FROM TIPOSDOCUMENTOS WHERE "
                                               "RUTACARPETACOMPARTIDA = '%1'")
                                    .arg(raiz)),
                 6);
        // 2008 and 2009 for each of the 19 containers.
        QCOMPARE(contar(base(), QStringLiteral("SELECT COUNT(*) FROM LINEASTIPODOCUMENTOS")), 38);
    }
}

// ---- first start -----------------------------------------------------------

void TestAsistente::primerArranque_data()
{
    QTest::addColumn<bool>("conTipos");
    QTest::addColumn<bool>("automatico");
    QTest::addColumn<int>("modo"); // argument 10
    // Pages shown: only the first, since every row declines it.
    QTest::addColumn<int>("paginas");
    // Whether the run ends, with status 1.
    QTest::addColumn<bool>("termina");

    // With a type already present the wizard shows no page.
    QTest::newRow("types already there") << true << true << 5 << 0 << false;
    QTest::newRow("declined by a person") << false << false << 5 << 1 << false;
    // Automatic mode changes only the filing modes: a person may be there to
    // decline, and the program stays open.
    QTest::newRow("declined in automatic mode") << false << true << 5 << 1 << false;
    QTest::newRow("declined in automatic mode 1") << false << true << 1 << 1 << false;
    QTest::newRow("declined in automatic mode 3") << false << true << 3 << 1 << false;
    // An unattended filing has nobody to answer: declined unseen, and it ends.
    QTest::newRow("unattended filing") << false << true << 2 << 0 << true;
}

// Before, a declined wizard in automatic mode left the program open with
// nowhere to file and nobody to tell; only an unattended filing ends for it.
void TestAsistente::primerArranque()
{
    QFETCH(bool, conTipos);
    QFETCH(bool, automatico);
    QFETCH(int, modo);
    QFETCH(int, paginas);
    QFETCH(bool, termina);

    // The type is inserted and committed so it is there when the main window opens the same
    // database.
    if (conTipos) {
        db::Statement st(base());
        st.setSql(QStringLiteral("INSERT INTO TIPOSDOCUMENTOS (IDTIPOSDOCUMENTOS, CODIGO, NOMBRE) "
                                 "VALUES (900, '0001', 'PROPIO')"));
        st.execute();
        base().transaction().commitRetaining();
    }
    // The test's connection is closed before the main window starts on the module database.
    base().close();
    auto guion = std::make_shared<Guion>();
    // Every wizard page shown in this test declines at the first page.
    guion->aceptarPrimera = false;
    EstablecerMostrarPaginaAsistente([guion](QDialog& p) { return (*guion)(p); });

    TDatosInformes informes;
    // Mode 2 would file at once: the wizard comes before the dispatch.
    TFormPrincipalLegajario principal(
        QStringList{QStringLiteral("1"), QStringLiteral("O"), prueba::Conexion(modulo_),
                    prueba::Conexion(comercial_), prueba::Usuario(), prueba::Clave(),
                    QStringLiteral("0"), QStringLiteral("X"), QStringLiteral("X"),
                    QString::number(modo), QStringLiteral("0"), QStringLiteral("XX"),
                    QStringLiteral("XX"), automatico ? QStringLiteral("1") : QStringLiteral("0"),
                    prueba::Clave(), QStringLiteral("1"), QString()});
    // Construction must not fail; on failure its error text is printed.
    QVERIFY2(!principal.FalloArranque(), qPrintable(principal.ErrorArranque()));
    // Standard error is captured only around show, where the first start happens.
    CapturaError error;
    principal.show();
    // Reading restores standard error before the checks below.
    const QString salida = error.Texto();

    QCOMPARE(guion->mostradas.size(), paginas);
    // Every row declines, so nothing is created from the template.
    QCOMPARE(contar(base(), QStringLiteral("SELECT COUNT(*) FROM TIPOSDOCUMENTOS WHERE "
                                           "OBSERVACIONES = 'CREADO DESDE PLANTILLA' AND NOMBRE <> "
                                           "'SAT'")),
             0);
    // The start goes on (the start mode is taken) unless the run ends.
    QCOMPARE(Sesion().ModoInicioDocumentos, termina ? 0 : modo);
    // Messages with the "legajario: " prefix appear only when the run ends.
    QCOMPARE(salida.contains(QLatin1String("legajario: ")), termina);
    if (termina)
        QVERIFY2(salida.contains(QLatin1String("estructura de carpetas")), qPrintable(salida));

    // The ending waits for the program's event loop, and ends it with status
    // 1. Otherwise the loop only ends by the suite's own stop.
    QObject parada;
    // After half a second the suite ends the loop with status 0; a program that ended the loop
    // with status 1 has already returned by then.
    QTimer::singleShot(500, &parada, [] { QCoreApplication::exit(0); });
    QCOMPARE(QCoreApplication::exec(), termina ? 1 : 0);
    // The first start asked the presenter for no dialog at all.
    QVERIFY(presentador_->llamadas.isEmpty());
}

// Creates the application object and runs every private slot in order.
QTEST_MAIN(TestAsistente)
#include "tst_asistente.moc"
