// The print-listing dialog on a real module database: the listings it
// offers, the listing's printer while it is open and the previous one after
// any close, each output with the keys it hands to the preview, the
// permissions, the title, and the browser's print button that opens it.

#include "MotorPrueba.h"
#include "VistaPrueba.h"

#include <AbridoresListados.h>
#include <ArchivoPrueba.h>
#include <ImprimirListado.h>
#include <ModuloDatosInformes.h>
#include <OpcionesImpresora.h>
#include <PresentadorPrueba.h>
#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QPointer>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <RespuestasGuion.h>
#include <VistaPreviaInformes.h>
#include <documents/MantenimientoDocumentos.h>
#include <files/IniFile.h>
#include <kvRadioGroup.h>
#include <kvRxMemoryData.h>
#include <maintenance/EjecucionDialogos.h>
#include <messages/Impresoras.h>
#include <optional>
#include <report/TemplateFile.h>

using namespace prueba;

namespace {

using Tipo = TPresentadorPrueba::Tipo;

// These are the installed printers that init's printer source reports. Index 1, "Almacen", is its
// default, and the tests expect it back as the current printer after every dialog.
const QStringList Impresoras = {QStringLiteral("Oficina"), QStringLiteral("Almacen"),
                                QStringLiteral("Contabilidad")};

} // namespace

class TestImprimirListado : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase() { entorno_.reset(); }

    void ofreceLosListadosDelRango();
    void sinListadosAvisaYNoSeMuestra();
    void reaperturaFallidaNoSeMuestra();
    void impresoraDelListado_data();
    void impresoraDelListado();
    void cambiarDeListadoCambiaLaImpresora();
    void opcionesEligeImpresoraYCopias();
    void salidaPantalla();
    void salidaImpresora();
    void salidaCorreo();
    void correoConNombreQueSaleDeLaCarpeta();
    void permisos_data();
    void permisos();
    void salidaExcel();
    void tituloDelListado();
    void tituloImpreso_data();
    void tituloImpreso();
    void botonImprimirDelNavegador();
    void exportacionSilenciosa_data();
    void exportacionSilenciosa();
    void correoDesdeLaVistaPrevia();
    void ajustarPantallaAlActivar();
    void cienPorCienSinAjustar();
    void vistaPreviaSinPermisos();
    void vistaPreviaDelanteDelDialogo_data();
    void vistaPreviaDelanteDelDialogo();

private:
    TDatos& datos() { return modulo_->datos; }
    db::Database& base() { return modulo_->sesion.BaseDatos; }
    // A listing of document types, a line per type and two lines to a page,
    // over five types: three pages.
    void crearListadoDeTipos();
    QString ini() const { return carpeta_->filePath(QStringLiteral("ListaDireccionesEMail.ini")); }
    void crearListado(int id, const QString& nombre, int tipo, const QString& impresora = {},
                      const QByteArray& plantilla = "plantilla");
    // Runs the dialog with `accion` as the user's hand; true when it was shown.
    bool ejecutar(TFormImprimirListado& ventana, const std::function<void()>& accion);

    std::unique_ptr<EntornoArchivo> entorno_;
    std::unique_ptr<ModuloArchivo> modulo_;
    std::unique_ptr<TPresentadorPrueba> presentador_;
    std::unique_ptr<RespuestasGuion> preguntas_;
    std::unique_ptr<TMotorPrueba> motor_;
    std::unique_ptr<TDatosInformes> informes_;
    std::unique_ptr<QTemporaryDir> carpeta_;
};

void TestImprimirListado::initTestCase()
{
    PrepararProceso();
    SALTAR_SIN_SERVIDOR();
    entorno_ = EntornoActualizado();
    RegistrarAbridoresListados();
}

void TestImprimirListado::init()
{
    ReiniciarSesion();
    Sesion().NombreUsuario = QStringLiteral("ana");
    Sesion().IdEmpresaAdministrador = 1;
    Sesion().ProgramaOrigen = QStringLiteral("O");
    carpeta_ = std::make_unique<QTemporaryDir>();
    QVERIFY(carpeta_->isValid());
    // Both variables point into a fresh temporary folder, so the ini file and the e-mail
    // attachments of one test never reach another. The attachment paths the tests check lie under
    // cache/legajario/correo inside it.
    qputenv("LEGAJARIO_HOME", QFile::encodeName(carpeta_->path()));
    qputenv("XDG_CACHE_HOME", QFile::encodeName(carpeta_->filePath(QStringLiteral("cache"))));
    // The source offers three printers, with "Almacen" as the default.
    EstablecerFuenteImpresoras({[] { return Impresoras; }, [] { return Impresoras.at(1); }});
    RestablecerImpresoraActual();
    presentador_ = std::make_unique<TPresentadorPrueba>();
    preguntas_ = std::make_unique<RespuestasGuion>();
    motor_ = std::make_unique<TMotorPrueba>();
    modulo_ = std::make_unique<ModuloArchivo>(entorno_->modulo, entorno_->comercial,
                                              entorno_->administracion);
    informes_ = std::make_unique<TDatosInformes>();
    // Every test starts from an empty LISTADOS table and inserts only the listings it needs.
    Ejecutar(base(), QStringLiteral("DELETE FROM LISTADOS"));
}

void TestImprimirListado::cleanup()
{
    // The dialog runner is cleared before anything is destroyed, and the printer source is cleared
    // last, so no hook of this test reaches the next one.
    EstablecerEjecutorDialogo({});
    informes_.reset();
    modulo_.reset();
    motor_.reset();
    preguntas_.reset();
    presentador_.reset();
    carpeta_.reset();
    EstablecerFuenteImpresoras({});
    RestablecerImpresoraActual();
}

void TestImprimirListado::crearListado(int id, const QString& nombre, int tipo,
                                       const QString& impresora, const QByteArray& plantilla)
{
    Ejecutar(base(),
             QStringLiteral("INSERT INTO LISTADOS (IDLISTADOS, NOMBRE, LISTADO, TIPOLISTADO, "
                            "IMPRESORADEFECTO, USUARIOALTA) VALUES (:ID, :NOMBRE, :LISTADO, :TIPO, "
                            ":IMPRESORA, 'ana')"),
             {id, nombre, plantilla, tipo, impresora.isEmpty() ? QVariant() : impresora});
}

void TestImprimirListado::crearListadoDeTipos()
{
    // The tables that may refer to document types are emptied before TIPOSDOCUMENTOS itself.
    for (const char* tabla :
         {"DOCUMENTOSASOCIADOS", "DOCUMENTOS", "LINEASTIPODOCUMENTOS", "TIPOSDOCUMENTOS"})
        Ejecutar(base(), QStringLiteral("DELETE FROM ") + QLatin1String(tabla));
    for (int i = 1; i <= 5; ++i)
        Ejecutar(base(),
                 QStringLiteral("INSERT INTO TIPOSDOCUMENTOS (IDTIPOSDOCUMENTOS, CODIGO, NOMBRE) "
                                "VALUES (:ID, :CODIGO, :NOMBRE)"),
                 {i, QStringLiteral("000%1").arg(i), QStringLiteral("TIPO %1").arg(i)});
    crearListado(1, QStringLiteral("Tipos"), 4010, {}, PlantillaDeTipos());
    // tListados is reopened so it sees the listing just inserted.
    datos().tListados->close();
    datos().tListados->open();
    informes_->PrepararAccionListado(4010);
    // motor_ is null from here on. Tests built on this listing never read motor_->llamadas; they
    // check real previews, PDFs and files instead.
    motor_.reset();
}

bool TestImprimirListado::ejecutar(TFormImprimirListado& ventana,
                                   const std::function<void()>& accion)
{
    bool mostrada = false;
    // Any other dialog opened meanwhile, such as a message, is rejected at once, and only the
    // dialog under test runs accion. A test that must accept a nested dialog installs its own
    // runner instead.
    EstablecerEjecutorDialogo([&](QDialog& dialogo) {
        if (&dialogo != &ventana)
            return int(QDialog::Rejected);
        mostrada = true;
        accion();
        // If accion left the dialog open, it is rejected here so that Mostrar can return.
        if (ventana.isVisible())
            ventana.reject();
        return ventana.result();
    });
    ventana.Mostrar();
    // The runner captures this frame's locals by reference, so it is removed before they go out of
    // scope.
    EstablecerEjecutorDialogo({});
    // False means Mostrar returned without ever running the dialog, as happens when there are no
    // listings or they cannot be read.
    return mostrada;
}

// The listings of the type range, hidden rows included, by type and name;
// the first one selected unless one is named.
void TestImprimirListado::ofreceLosListadosDelRango()
{
    crearListado(1, QStringLiteral("Zeta"), 4000);
    crearListado(2, QStringLiteral("Alfa"), 4000);
    // The negative id is the hidden row, and it is still offered.
    crearListado(-3, QStringLiteral("Oculto"), 4000);
    crearListado(4, QStringLiteral("Tipos"), 4010);
    crearListado(5, QStringLiteral("Libre"), 0);
    crearListado(6, QStringLiteral("Beta"), 4005);
    TFormImprimirListado ventana;
    // With only TipoListadoDesde set, only type 4000 is offered; the listings of types 4005, 4010
    // and 0 are left out.
    ventana.TipoListadoDesde = 4000;
    QStringList nombres;
    QString elegido;
    QVERIFY(ejecutar(ventana, [&] {
        for (int i = 0; i < ventana.ComboListados->count(); ++i)
            nombres << ventana.ComboListados->itemText(i);
        elegido = ventana.ComboListados->currentText();
    }));
    QCOMPARE(nombres, (QStringList{"Alfa", "Oculto", "Zeta"}));
    QCOMPARE(elegido, QStringLiteral("Alfa"));

    TFormImprimirListado rango;
    rango.TipoListadoDesde = 4000;
    rango.TipoListadoHasta = 4010;
    // ListadoInicial selects the named listing instead of the first, and CopiasIniciales fills the
    // copies box.
    rango.ListadoInicial = QStringLiteral("Tipos");
    rango.CopiasIniciales = 3;
    nombres.clear();
    int copias = 0;
    QVERIFY(ejecutar(rango, [&] {
        for (int i = 0; i < rango.ComboListados->count(); ++i)
            nombres << rango.ComboListados->itemText(i);
        elegido = rango.ComboListados->currentText();
        copias = rango.EditCopias->value();
        QCOMPARE(rango.GrupoSalida->ItemIndex(), int(TFormImprimirListado::Impresora));
        QVERIFY(rango.BotonEditarFormulario->isEnabled());
    }));
    // The listings are ordered by type first, then by name: the three of 4000, then Beta at 4005,
    // then Tipos at 4010.
    QCOMPARE(nombres, (QStringList{"Alfa", "Oculto", "Zeta", "Beta", "Tipos"}));
    QCOMPARE(elegido, QStringLiteral("Tipos"));
    QCOMPARE(copias, 3);
}

void TestImprimirListado::sinListadosAvisaYNoSeMuestra()
{
    // The only listing is of type 0, outside a range that starts at 4000, so the dialog warns once
    // and returns without showing.
    crearListado(1, QStringLiteral("Libre"), 0);
    TFormImprimirListado ventana;
    ventana.TipoListadoDesde = 4000;
    QVERIFY(!ejecutar(ventana, [] {}));
    QCOMPARE(presentador_->De(Tipo::Aviso).size(), 1);
    QCOMPARE(presentador_->De(Tipo::Aviso)[0].aviso.Texto,
             QStringLiteral("No existen listados definidos ..."));
}

// The listings cannot be read: the database client's error in the general
// notice (no engine-code text), and the window is not shown.
void TestImprimirListado::reaperturaFallidaNoSeMuestra()
{
    TFormImprimirListado ventana;
    ventana.TipoListadoDesde = 4000;
    // The query keeps both parameters the dialog binds, so the failure comes from the unknown
    // column when the server runs it.
    ventana.qListados->setSql(QStringLiteral("SELECT * FROM LISTADOS WHERE NO_EXISTE = "
                                             ":ParTipoDesde AND 1 = :ParTipoHasta"));
    QVERIFY(!ejecutar(ventana, [] {}));
    // The failure arrives as a plain notice, not an error notice. Its text starts with "Aviso" and
    // a CRLF, and it names the column.
    QCOMPARE(presentador_->De(Tipo::AvisoError).size(), 0);
    const auto avisos = presentador_->De(Tipo::Aviso);
    QCOMPARE(avisos.size(), 1);
    QVERIFY2(avisos[0].aviso.Texto.startsWith(QStringLiteral("Aviso\r\n")) &&
                 avisos[0].aviso.Texto.contains(QStringLiteral("NO_EXISTE")),
             qPrintable(avisos[0].aviso.Texto));
}

void TestImprimirListado::impresoraDelListado_data()
{
    QTest::addColumn<QString>("impresora");
    QTest::addColumn<QString>("enUso");
    QTest::addColumn<bool>("aceptar");
    QTest::newRow("instalada") << QStringLiteral("Contabilidad") << QStringLiteral("Contabilidad")
                               << false;
    // Printer names match regardless of case, and the installed spelling is the one used and
    // shown.
    QTest::newRow("otras mayusculas")
        << QStringLiteral("OFICINA") << QStringLiteral("Oficina") << false;
    // An unknown or empty printer falls back to the source's default, Almacen.
    QTest::newRow("no instalada") << QStringLiteral("Vieja") << QStringLiteral("Almacen") << false;
    QTest::newRow("vacia") << QString() << QStringLiteral("Almacen") << false;
    QTest::newRow("instalada, aceptar")
        << QStringLiteral("Contabilidad") << QStringLiteral("Contabilidad") << true;
}

// While the dialog is open the listing's printer is the program's current
// one; Cancel or Aceptar put back the one in use before.
void TestImprimirListado::impresoraDelListado()
{
    QFETCH(QString, impresora);
    QFETCH(QString, enUso);
    QFETCH(bool, aceptar);
    crearListado(1, QStringLiteral("Documentos"), 4000, impresora);
    TFormImprimirListado ventana;
    ventana.TipoListadoDesde = 4000;
    QString actual, mostrada;
    QVERIFY(ejecutar(ventana, [&] {
        actual = ImpresoraActual();
        mostrada = ventana.LabelImpresora->text();
        // ImpresoraElegida is the index into Impresoras, for example 2 for "Contabilidad".
        QCOMPARE(ventana.ImpresoraElegida, Impresoras.indexOf(enUso));
        if (aceptar)
            ventana.BotonAceptar->click();
        else
            ventana.BotonCancelar->click();
    }));
    QCOMPARE(actual, enUso);
    QCOMPARE(mostrada, enUso);
    // Whichever button closes the dialog, the program's current printer is the default again.
    QCOMPARE(ImpresoraActual(), QStringLiteral("Almacen"));
    // Cancel reaches no engine; Aceptar makes exactly one call, and that call carries the
    // listing's printer.
    QCOMPARE(motor_->llamadas.size(), aceptar ? 1 : 0);
    if (aceptar)
        QCOMPARE(motor_->llamadas[0].impresora, enUso);
}

void TestImprimirListado::cambiarDeListadoCambiaLaImpresora()
{
    crearListado(1, QStringLiteral("A"), 4000, QStringLiteral("Oficina"));
    crearListado(2, QStringLiteral("B"), 4000, QStringLiteral("Contabilidad"));
    TFormImprimirListado ventana;
    ventana.TipoListadoDesde = 4000;
    QVERIFY(ejecutar(ventana, [&] {
        QCOMPARE(ImpresoraActual(), QStringLiteral("Oficina"));
        ventana.ComboListados->setCurrentIndex(1);
        // QComboBox emits activated only on user interaction, not on setCurrentIndex. The signal
        // is therefore emitted by hand to run the dialog's reaction to a pick.
        emit ventana.ComboListados->activated(1);
        QCOMPARE(ImpresoraActual(), QStringLiteral("Contabilidad"));
        // The query's current record follows the pick, so the template sent is listing 2's.
        QCOMPARE(ventana.qListados->fieldByName(QStringLiteral("IDLISTADOS")).asInteger(), 2);
        ventana.BotonAceptar->click();
    }));
    QCOMPARE(motor_->llamadas.size(), 1);
    QCOMPARE(motor_->llamadas[0].plantilla, QByteArray("plantilla"));
    QCOMPARE(motor_->llamadas[0].impresora, QStringLiteral("Contabilidad"));
}

void TestImprimirListado::opcionesEligeImpresoraYCopias()
{
    crearListado(1, QStringLiteral("Documentos"), 4000);
    TFormImprimirListado ventana;
    ventana.TipoListadoDesde = 4000;
    int propuesta = -1, indiceInformes = -1, copias = 0;
    QString mostrada;
    // This test uses its own runner instead of ejecutar. The options dialog opens inside the print
    // dialog's run and must be accepted, whereas ejecutar would reject it.
    EstablecerEjecutorDialogo([&](QDialog& dialogo) {
        if (auto* opciones = qobject_cast<TFormOpcionesImpresora*>(&dialogo)) {
            // The listing names no printer, so the options dialog is offered the current one,
            // index 1.
            propuesta = opciones->IndiceImpresora();
            // Index 2 is "Contabilidad", and four copies are set.
            opciones->ComboImpresoras->setCurrentIndex(2);
            opciones->EditCopias->setValue(4);
            return int(QDialog::Accepted);
        }
        ventana.BotonOpciones->click();
        mostrada = ventana.LabelImpresora->text();
        copias = ventana.EditCopias->value();
        // The chosen index also reaches the report data, not only the label.
        indiceInformes = informes_->IndiceImpresora;
        ventana.BotonAceptar->click();
        return ventana.result();
    });
    ventana.Mostrar();
    QCOMPARE(propuesta, 1);
    QCOMPARE(mostrada, QStringLiteral("Contabilidad"));
    QCOMPARE(copias, 4);
    QCOMPARE(indiceInformes, 2);
    QCOMPARE(motor_->llamadas.size(), 1);
    QCOMPARE(motor_->llamadas[0].impresora, QStringLiteral("Contabilidad"));
    QCOMPARE(motor_->llamadas[0].copias, 4);
    QCOMPARE(ImpresoraActual(), QStringLiteral("Almacen"));
}

// A screen preview, whatever keys an earlier hand-off left, names no file and
// asks no silent export.
void TestImprimirListado::salidaPantalla()
{
    // The ini starts with a leftover file name, Legajario=1 and PuedeImprimir=0, as an earlier
    // hand-off would have left them.
    EscribirFichero(ini(), "[Configuracion]\r\nNombreArchivo=/home/u/importante.pdf\r\n"
                           "Legajario=1\r\nPuedeImprimir=0\r\n");
    crearListado(1, QStringLiteral("Documentos"), 4000);
    informes_->PrepararAccionListado(4000);
    TFormImprimirListado ventana;
    ventana.TipoListadoDesde = 4000;
    QVERIFY(ejecutar(ventana, [&] {
        ventana.GrupoSalida->setItemIndex(TFormImprimirListado::Pantalla);
        ventana.BotonAceptar->click();
    }));
    QCOMPARE(motor_->Tipos(), QStringList{"previsualizar"});
    QCOMPARE(motor_->llamadas[0].datos.DataSetInforme, datos().qDocumentos);
    const files::IniFile f(ini());
    // A screen preview empties the file name, sets Legajario to 0 and IndiceFiltroQRDefecto to 3,
    // and leaves PuedeImprimir as it was.
    QCOMPARE(f.readString("Configuracion", "NombreArchivo"), QString());
    QCOMPARE(f.readString("Configuracion", "Legajario"), QStringLiteral("0"));
    QCOMPARE(f.readString("Configuracion", "IndiceFiltroQRDefecto"), QStringLiteral("3"));
    QCOMPARE(f.readString("Configuracion", "PuedeImprimir"), QStringLiteral("0"));
}

void TestImprimirListado::salidaImpresora()
{
    crearListado(1, QStringLiteral("Documentos"), 4000, QStringLiteral("Oficina"));
    TFormImprimirListado ventana;
    ventana.TipoListadoDesde = 4000;
    QVERIFY(ejecutar(ventana, [&] {
        ventana.EditCopias->setValue(2);
        ventana.BotonAceptar->click();
    }));
    QCOMPARE(motor_->Tipos(), QStringList{"imprimir"});
    QCOMPARE(motor_->llamadas[0].impresora, QStringLiteral("Oficina"));
    QCOMPARE(motor_->llamadas[0].copias, 2);
    // Nothing carries over to the next print.
    QCOMPARE(informes_->CopiasImpresion, 0);
    // The printer index goes back to 0 as well.
    QCOMPARE(informes_->IndiceImpresora, 0);
}

// The e-mail output: the listing's file in the user's own folder, the
// recipients of this hand-off only, then the preview.
void TestImprimirListado::salidaCorreo()
{
    // The ini already holds two recipients in each section. After the e-mail output, each section
    // holds only the dialog's one recipient, under index 0.
    EscribirFichero(ini(),
                    "[Configuracion]\r\nPuedeImprimir=1\r\n[Direcciones]\r\n"
                    "DireccionEMail0=a@x\r\nDireccionEMail1=b@x\r\n[Nombres]\r\nNombre0=A\r\n"
                    "Nombre1=B\r\n[Origenes]\r\nOrigen0=1\r\nOrigen1=2\r\n");
    crearListado(1, QStringLiteral("Facturas"), 4000);
    TFormImprimirListado ventana;
    ventana.TipoListadoDesde = 4000;
    ventana.AsuntoCorreo = QStringLiteral("Asunto");
    ventana.DireccionesCorreo = {QStringLiteral("z@x")};
    ventana.NombresCorreo = {QStringLiteral("Z")};
    ventana.OrigenesCorreo = {QStringLiteral("CL")};
    QVERIFY(ejecutar(ventana, [&] {
        ventana.GrupoSalida->setItemIndex(TFormImprimirListado::EMail);
        ventana.BotonAceptar->click();
    }));
    // The attachment path is built from XDG_CACHE_HOME, set in init, and the listing name followed
    // by ".rtf".
    const QString esperado =
        carpeta_->filePath(QStringLiteral("cache/legajario/correo/Facturas.rtf"));
    QCOMPARE(ventana.NombreFicheroCorreo, esperado);
    const files::IniFile f(ini());
    QCOMPARE(f.readString("Configuracion", "NombreArchivo"), esperado);
    QCOMPARE(f.readString("Configuracion", "AsuntoEMail"), QStringLiteral("Asunto"));
    QCOMPARE(f.readString("Configuracion", "IndiceFiltroQRDefecto"), QStringLiteral("3"));
    QCOMPARE(f.readString("Configuracion", "PuedeImprimir"), QStringLiteral("1"));
    QCOMPARE(f.readSection("Direcciones"), QStringList{"DireccionEMail0"});
    QCOMPARE(f.readString("Direcciones", "DireccionEMail0"), QStringLiteral("z@x"));
    QCOMPARE(f.readSection("Nombres"), QStringList{"Nombre0"});
    QCOMPARE(f.readSection("Origenes"), QStringList{"Origen0"});
    QCOMPARE(motor_->Tipos(), QStringList{"previsualizar"});
}

// A listing whose name would put its attachment outside the user's folder
// is refused before anything is written or shown.
void TestImprimirListado::correoConNombreQueSaleDeLaCarpeta()
{
    // Joined to the attachment folder, this name would climb two levels out of it.
    crearListado(1, QStringLiteral("../../.profile"), 4000);
    TFormImprimirListado ventana;
    ventana.TipoListadoDesde = 4000;
    ventana.DireccionesCorreo = {QStringLiteral("z@x")};
    ventana.NombresCorreo = {QStringLiteral("Z")};
    ventana.OrigenesCorreo = {QStringLiteral("CL")};
    QVERIFY(ejecutar(ventana, [&] {
        ventana.GrupoSalida->setItemIndex(TFormImprimirListado::EMail);
        ventana.BotonAceptar->click();
    }));
    QVERIFY(motor_->llamadas.isEmpty());
    // The ini is not even created, and Aceptar stays enabled so another output can still be
    // chosen.
    QVERIFY(!QFile::exists(ini()));
    QVERIFY(ventana.NombreFicheroCorreo.isEmpty());
    QCOMPARE(presentador_->De(Tipo::Aviso).size(), 1);
    QVERIFY(ventana.BotonAceptar->isEnabled());
}

void TestImprimirListado::permisos_data()
{
    QTest::addColumn<int>("salida");
    QTest::addColumn<QByteArray>("permisos");
    QTest::addColumn<QString>("aviso");
    QTest::newRow("impresora") << int(TFormImprimirListado::Impresora)
                               << QByteArray("PuedeImprimir=0")
                               << QStringLiteral("No tiene permisos para imprimir el informe.");
    // The e-mail and Excel outputs both depend on PuedeGuardar, and both give the same notice.
    QTest::newRow("correo") << int(TFormImprimirListado::EMail) << QByteArray("PuedeGuardar=0")
                            << QStringLiteral("No tiene permisos para guardar/enviar el informe.");
    QTest::newRow("excel") << int(TFormImprimirListado::Excel) << QByteArray("PuedeGuardar=0")
                           << QStringLiteral("No tiene permisos para guardar/enviar el informe.");
}

// The permissions hold on every output, not only inside the preview.
void TestImprimirListado::permisos()
{
    QFETCH(int, salida);
    QFETCH(QByteArray, permisos);
    QFETCH(QString, aviso);
    const QByteArray contenido = "[Configuracion]\r\n" + permisos + "\r\n";
    EscribirFichero(ini(), contenido);
    crearListado(1, QStringLiteral("Documentos"), 4000);
    TFormImprimirListado ventana;
    ventana.TipoListadoDesde = 4000;
    // FuenteExcel is set so the Excel row has data to export, and the refusal has to come from
    // PuedeGuardar.
    ventana.FuenteExcel = datos().dsDocumentosQuery;
    QVERIFY(ejecutar(ventana, [&] {
        ventana.GrupoSalida->setItemIndex(salida);
        ventana.BotonAceptar->click();
    }));
    QVERIFY(motor_->llamadas.isEmpty());
    // No save-file question is asked.
    QVERIFY(presentador_->De(Tipo::Fichero).isEmpty());
    QCOMPARE(presentador_->De(Tipo::Aviso).size(), 1);
    QVERIFY(presentador_->De(Tipo::Aviso)[0].aviso.Texto.startsWith(aviso));
    // For the e-mail and Excel outputs, the ini is still exactly as written; the printer row does
    // not check it.
    if (salida != TFormImprimirListado::Impresora)
        QCOMPARE(LeerFichero(ini()), contenido);
}

void TestImprimirListado::salidaExcel()
{
    crearListado(1, QStringLiteral("Documentos"), 4000);
    datos().qTiposDocumentos->close();
    datos().qTiposDocumentos->open();
    db::DataSource fuente;
    fuente.setDataSet(datos().qTiposDocumentos);
    TFormImprimirListado ventana;
    ventana.TipoListadoDesde = 4000;
    ventana.FuenteExcel = &fuente;
    const QString destino = carpeta_->filePath(QStringLiteral("lista.xls"));
    // The scripted answer to the save-file question is the destination path.
    presentador_->ResponderTexto(Tipo::Fichero, destino);
    QVERIFY(ejecutar(ventana, [&] {
        ventana.GrupoSalida->setItemIndex(TFormImprimirListado::Excel);
        ventana.BotonAceptar->click();
    }));
    // Only the first four bytes of the written file are checked, and the report engine is never
    // called.
    QVERIFY(LeerFichero(destino).startsWith(QByteArray("\xD0\xCF\x11\xE0", 4)));
    QVERIFY(motor_->llamadas.isEmpty());
}

void TestImprimirListado::tituloDelListado()
{
    crearListado(1, QStringLiteral("Documentos"), 4000);
    TFormImprimirListado ventana;
    ventana.TipoListadoDesde = 4000;
    presentador_->ResponderTexto(Tipo::Entrada, QStringLiteral("Facturas de mayo"));
    // The second press of the title button is cancelled, so the title typed the first time stays.
    presentador_->ResponderTexto(Tipo::Entrada, std::nullopt);
    QVERIFY(ejecutar(ventana, [&] {
        ventana.BotonTitulo->click();
        ventana.BotonTitulo->click();
        ventana.GrupoSalida->setItemIndex(TFormImprimirListado::Pantalla);
        ventana.BotonAceptar->click();
    }));
    const auto entradas = presentador_->De(Tipo::Entrada);
    QCOMPARE(entradas.size(), 2);
    QCOMPARE(entradas[0].entrada.Titulo, QStringLiteral("Título Listado"));
    QCOMPARE(entradas[0].entrada.Etiqueta, QStringLiteral("Introducir Título del Listado"));
    TkvRxMemoryData& seleccion = *informes_->RxDatosSeleccion;
    // RxDatosSeleccion holds one row, carrying the title and the user name set in init.
    QCOMPARE(seleccion.recordCount(), 1);
    QCOMPARE(seleccion.fieldByName(QStringLiteral("Titulo")).asString(),
             QStringLiteral("Facturas de mayo"));
    QCOMPARE(seleccion.fieldByName(QStringLiteral("Usuario")).asString(), QStringLiteral("ana"));
    QCOMPARE(motor_->llamadas[0].datos.Titulo, QStringLiteral("Facturas de mayo"));
}

void TestImprimirListado::tituloImpreso_data()
{
    QTest::addColumn<QString>("titulo");
    QTest::addColumn<QString>("impreso");
    QTest::addColumn<QString>("ausente");
    QTest::newRow("título tecleado")
        << QStringLiteral("Tipos de mayo") << QStringLiteral("Tipos de mayo")
        << QStringLiteral("Listado de Tipos de Documentos");
    QTest::newRow("sin título") << QString() << QStringLiteral("Listado de Tipos de Documentos")
                                << QStringLiteral("Tipos de mayo");
}

// The shipped listing prints the title typed in the dialog, or its own.
void TestImprimirListado::tituloImpreso()
{
    QFETCH(QString, titulo);
    QFETCH(QString, impreso);
    QFETCH(QString, ausente);
    crearListadoDeTipos();
    // The template shipped in the source tree is stored as a second listing of type 4010 and
    // selected by name.
    QFile estandar(
        QStringLiteral(LEGAJARIO_SOURCE_DIR "/reports/plantillas/ListadoTipoDocumentos.QR2"));
    QVERIFY(estandar.open(QIODevice::ReadOnly));
    crearListado(2, QStringLiteral("Estándar"), 4010, {}, estandar.readAll());
    const QString pdf = carpeta_->filePath(QStringLiteral("impreso.pdf"));
    // The print goes to a PDF file instead of a printer. The scope guard clears this hook even
    // when a check fails early.
    EstablecerDestinoImpresion([&](QPrinter& impresora) {
        impresora.setOutputFormat(QPrinter::PdfFormat);
        impresora.setOutputFileName(pdf);
    });
    const auto fin = qScopeGuard([] { EstablecerDestinoImpresion({}); });
    TFormImprimirListado ventana;
    ventana.TipoListadoDesde = 4010;
    ventana.ListadoInicial = QStringLiteral("Estándar");
    if (!titulo.isEmpty())
        presentador_->ResponderTexto(Tipo::Entrada, titulo);
    QVERIFY(ejecutar(ventana, [&] {
        if (!titulo.isEmpty())
            ventana.BotonTitulo->click();
        ventana.GrupoSalida->setItemIndex(TFormImprimirListado::Impresora);
        ventana.BotonAceptar->click();
    }));
    QProcess texto;
    // The test needs the pdftotext tool installed; "-" makes it write the text to standard output.
    texto.start(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
    QVERIFY(texto.waitForFinished());
    const QString leido = QString::fromUtf8(texto.readAllStandardOutput());
    QVERIFY2(leido.contains(impreso), qPrintable(leido));
    QVERIFY2(!leido.contains(ausente), qPrintable(leido));
    // "TIPO 5", the last of the five types, shows that every type reached the PDF across its
    // pages.
    QVERIFY(leido.contains(QStringLiteral("TIPO 5")));
}

// The browser's print button: the document listings, the list as it stands
// for the template and for Excel.
void TestImprimirListado::botonImprimirDelNavegador()
{
    crearListado(1, QStringLiteral("Documentos"), 4000);
    crearListado(2, QStringLiteral("Tipos"), 4010);
    TFormMantenimientoDocumentos navegador;
    // The browser window is built directly, and its print button is pressed without the window
    // being shown.
    QVERIFY(navegador.BotonImprimir->isEnabled());
    QStringList nombres;
    db::DataSource* excel = nullptr;
    EstablecerEjecutorDialogo([&](QDialog& dialogo) {
        auto* ventana = qobject_cast<TFormImprimirListado*>(&dialogo);
        if (!ventana)
            return int(QDialog::Rejected);
        for (int i = 0; i < ventana->ComboListados->count(); ++i)
            nombres << ventana->ComboListados->itemText(i);
        excel = ventana->FuenteExcel;
        ventana->GrupoSalida->setItemIndex(TFormImprimirListado::Pantalla);
        ventana->BotonAceptar->click();
        return ventana->result();
    });
    navegador.BotonImprimir->click();
    // From the document maintenance window, only the 4000 listing is offered.
    QCOMPARE(nombres, QStringList{"Documentos"});
    QCOMPARE(excel, datos().dsDocumentosQuery);
    QCOMPARE(informes_->DataSetsListados, (QStringList{"tEmpresas", "qDocumentos"}));
    QCOMPARE(motor_->Tipos(), QStringList{"previsualizar"});
    QCOMPARE(motor_->llamadas[0].datos.DataSetInforme, datos().dsDocumentosQuery->dataSet());
    QStringList ofrecidos;
    for (const auto& par : motor_->llamadas[0].datos.DataSets)
        ofrecidos << par.first;
    // The engine receives the browser's datasets followed by RxDatosSeleccion, in that order. The
    // report's main dataset is the one behind the browser's source.
    QCOMPARE(ofrecidos, (QStringList{"tEmpresas", "qDocumentos", "RxDatosSeleccion"}));
}

void TestImprimirListado::exportacionSilenciosa_data()
{
    QTest::addColumn<QString>("nombre");
    QTest::addColumn<bool>("escribe");
    QTest::newRow("pdf") << QStringLiteral("x.pdf") << true;
    // The format is chosen by a lowercase extension only, so "x.PDF" fits no format and nothing is
    // written.
    QTest::newRow("PDF: ningun formato") << QStringLiteral("x.PDF") << false;
}

// Another program of the suite asks for the silent export: the file is
// written without the user and the preview closes; a name no format fits
// writes nothing, and the preview closes all the same.
void TestImprimirListado::exportacionSilenciosa()
{
    QFETCH(QString, nombre);
    QFETCH(bool, escribe);
    const QString destino = carpeta_->filePath(nombre);
    // Legajario=1 together with a file name is the hand-off that asks for the silent export.
    EscribirFichero(ini(), "[Configuracion]\r\nLegajario=1\r\nNombreArchivo=" +
                               QFile::encodeName(destino) + "\r\n");
    crearListadoDeTipos();
    bool abierta = false;
    int paginas = 0;
    // The hook runs once the preview's report has all its pages. In silent mode the preview is
    // never visible, and it closes afterwards.
    EstablecerConductorVista([&](report::PreviewWindow& ventana) {
        abierta = ventana.isVisible();
        paginas = ventana.pageCount();
        ventana.close();
    });
    informes_->PrevisualizarListado(datos().tListados->fieldByName(QStringLiteral("LISTADO")));
    EstablecerConductorVista({});
    QVERIFY(!abierta);
    QCOMPARE(paginas, 3);
    QCOMPARE(QFile::exists(destino), escribe);
    // No message is shown, whether or not a file was written.
    QVERIFY(presentador_->De(Tipo::Mensaje).isEmpty());
    if (escribe) {
        QProcess pdfinfo;
        pdfinfo.start(QStringLiteral("pdfinfo"), {destino});
        QVERIFY(pdfinfo.waitForFinished());
        const QByteArray info = pdfinfo.readAllStandardOutput();
        // simplified collapses pdfinfo's padding to single spaces. The trailing space keeps a
        // count such as 30 from passing as 3.
        QVERIFY2(info.simplified().contains("Pages: 3 "), info.constData());
    }
}

// The e-mail output, then the preview's e-mail button: the listing is
// exported to its file in the user's folder, the attachment is written and
// the e-mail program gets subject, file and recipients.
void TestImprimirListado::correoDesdeLaVistaPrevia()
{
    crearListadoDeTipos();
    QList<TOrdenCorreo> lanzadas;
    // The launcher records each order instead of starting a program, and reports success.
    EstablecerLanzadorCorreo([&](const TOrdenCorreo& orden) {
        lanzadas.append(orden);
        return true;
    });
    EstablecerConductorVista([](report::PreviewWindow& ventana) {
        // sendEmail runs the preview's e-mail action directly, without a button.
        ventana.sendEmail();
        ventana.close();
    });
    TFormImprimirListado ventana;
    ventana.TipoListadoDesde = 4010;
    ventana.AsuntoCorreo = QStringLiteral("Tipos");
    ventana.DireccionesCorreo = {QStringLiteral("ana@example.com")};
    ventana.NombresCorreo = {QStringLiteral("Ana")};
    ventana.OrigenesCorreo = {QStringLiteral("CL")};
    QVERIFY(ejecutar(ventana, [&] {
        ventana.GrupoSalida->setItemIndex(TFormImprimirListado::EMail);
        ventana.BotonAceptar->click();
    }));
    EstablecerConductorVista({});
    EstablecerLanzadorCorreo({});
    const QString fichero = carpeta_->filePath(QStringLiteral("cache/legajario/correo/Tipos.rtf"));
    QVERIFY(LeerFichero(fichero).startsWith("{\\rtf"));
    QCOMPARE(files::IniFile(ini()).readString("Configuracion", "RutaAdjunto"), fichero);
    QCOMPARE(lanzadas.size(), 1);
    QCOMPARE(lanzadas[0].Programa, QStringLiteral("xdg-email"));
    // The arguments are the subject, then the attachment, then each address.
    QCOMPARE(lanzadas[0].Argumentos,
             (QStringList{"--subject", "Tipos", "--attach", fichero, "ana@example.com"}));
}

void TestImprimirListado::ajustarPantallaAlActivar()
{
    EscribirFichero(ini(), "[Configuracion]\r\nAjustarPantalla=1\r\n");
    crearListadoDeTipos();
    bool ajustada = false;
    EstablecerConductorVista([&](report::PreviewWindow& ventana) {
        // The preview starts at 100%, so reaching FitPage can only come from the activation.
        ventana.setZoomMode(report::PreviewWindow::ZoomMode::Actual);
        emit ventana.activated();
        // qWaitFor spins the event loop for up to five seconds, so a fit done later in the loop is
        // still seen.
        ajustada = QTest::qWaitFor(
            [&] { return ventana.zoomMode() == report::PreviewWindow::ZoomMode::FitPage; }, 5000);
        ventana.close();
    });
    informes_->PrevisualizarListado(datos().tListados->fieldByName(QStringLiteral("LISTADO")));
    EstablecerConductorVista({});
    QVERIFY(ajustada);
}

void TestImprimirListado::cienPorCienSinAjustar()
{
    EscribirFichero(ini(), "[Configuracion]\r\nAjustarPantalla=0\r\n");
    crearListadoDeTipos();
    std::optional<report::PreviewWindow::ZoomMode> modo;
    bool botonAbajo = false;
    EstablecerConductorVista([&](report::PreviewWindow& ventana) {
        modo = ventana.zoomMode();
        QAction* cien = ventana.action(report::PreviewWindow::Action::Actual);
        // The 100% action must also be checked, so the tool bar shows the mode in use.
        botonAbajo = cien && cien->isChecked();
        ventana.close();
    });
    informes_->PrevisualizarListado(datos().tListados->fieldByName(QStringLiteral("LISTADO")));
    EstablecerConductorVista({});
    QCOMPARE(modo, std::optional(report::PreviewWindow::ZoomMode::Actual));
    QVERIFY(botonAbajo);
}

void TestImprimirListado::vistaPreviaSinPermisos()
{
    EscribirFichero(ini(), "[Configuracion]\r\nPuedeImprimir=0\r\nPuedeGuardar=0\r\n");
    crearListadoDeTipos();
    EstablecerConductorVista([](report::PreviewWindow& ventana) {
        ventana.print();
        ventana.save();
        ventana.sendEmail();
        ventana.close();
    });
    informes_->PrevisualizarListado(datos().tListados->fieldByName(QStringLiteral("LISTADO")));
    EstablecerConductorVista({});
    QStringList avisos;
    for (const auto& l : presentador_->De(Tipo::Aviso))
        avisos << l.aviso.Texto.section(QLatin1Char('\n'), 0, 0);
    // Print, save and e-mail each give one notice, in that order; save and e-mail give the same
    // text.
    QCOMPARE(avisos, (QStringList{"No tiene permisos para imprimir el informe.",
                                  "No tiene permisos para guardar/enviar el informe.",
                                  "No tiene permisos para guardar/enviar el informe."}));
    QVERIFY(presentador_->De(Tipo::Fichero).isEmpty());
}

namespace {

// What the user saw of the preview the dialog opened.
struct TVistaVista
{
    // True when the preview became the active window within two seconds.
    bool activa = false;
    int paginas = 0;
    // The preview's current page after the click on Next, or -1 if the preview never appeared.
    int pagina = -1;
};

// Works the preview with the mouse once its report is complete, from a
// timer of the preview's own loop: "Página siguiente", then, for the e-mail
// output, "Enviar por e-mail", then "Cerrar". A preview that takes no input
// is closed all the same after ten seconds, so a fault fails the test
// instead of hanging it.
void TrabajarVista(bool enviar, TVistaVista& visto)
{
    // The timer has no parent, and it deletes itself with deleteLater once it has acted or given
    // up.
    auto* sondeo = new QTimer;
    // The clock is shared so that the lambda's copy keeps it alive after this function returns,
    // before the first tick.
    auto reloj = std::make_shared<QElapsedTimer>();
    reloj->start();
    QObject::connect(sondeo, &QTimer::timeout, sondeo, [sondeo, reloj, enviar, &visto] {
        QPointer<report::PreviewWindow> vista = VistaAbierta();
        // An enabled Print action is the sign that the report is complete.
        const bool lista =
            vista && vista->action(report::PreviewWindow::Action::Print)->isEnabled();
        // The timer polls every 20 ms, for up to ten seconds.
        if (!lista && reloj->elapsed() < 10000)
            return;
        sondeo->stop();
        sondeo->deleteLater();
        // If no preview appeared within ten seconds, visto keeps its defaults and the test fails
        // on them.
        if (!vista)
            return;
        visto.activa = QTest::qWaitForWindowActive(vista, 2000);
        visto.paginas = vista->pageCount();
        // The preview starts on page 0, so after Next the current page should be 1.
        QTest::mouseClick(BotonDe(*vista, report::PreviewWindow::Action::Next), Qt::LeftButton);
        visto.pagina = vista->currentPage();
        if (enviar)
            QTest::mouseClick(BotonDe(*vista, report::PreviewWindow::Action::Email),
                              Qt::LeftButton);
        // The QPointer becomes null if the e-mail click closed and deleted the preview, so each
        // later step checks it.
        if (vista)
            QTest::mouseClick(BotonDe(*vista, report::PreviewWindow::Action::Close),
                              Qt::LeftButton);
        if (vista && vista->isVisible())
            vista->close();
    });
    sondeo->start(20);
}

} // namespace

void TestImprimirListado::vistaPreviaDelanteDelDialogo_data()
{
    QTest::addColumn<int>("salida");
    QTest::newRow("pantalla") << int(TFormImprimirListado::Pantalla);
    QTest::newRow("correo") << int(TFormImprimirListado::EMail);
}

// The dialog in its own modal loop, worked with the mouse: the preview that
// "Aceptar" opens is the active window at once and takes the clicks, and its
// e-mail button hands the exported listing to the e-mail program.
void TestImprimirListado::vistaPreviaDelanteDelDialogo()
{
    QFETCH(int, salida);
    crearListadoDeTipos();
    QList<TOrdenCorreo> lanzadas;
    EstablecerLanzadorCorreo([&](const TOrdenCorreo& orden) {
        lanzadas.append(orden);
        return true;
    });
    const auto fin = qScopeGuard([] { EstablecerLanzadorCorreo({}); });
    TFormImprimirListado ventana;
    ventana.TipoListadoDesde = 4010;
    TVistaVista visto;
    // The single shot fires inside Mostrar's modal loop, once the dialog is running.
    QTimer::singleShot(0, &ventana, [&] {
        if (!QTest::qWaitForWindowActive(&ventana, 5000))
            return ventana.reject();
        QTest::mouseClick(ventana.GrupoSalida->Boton(salida), Qt::LeftButton);
        // The poller is armed before Aceptar, because that click does not return until the preview
        // it opens has closed.
        TrabajarVista(salida == TFormImprimirListado::EMail, visto);
        QTest::mouseClick(ventana.BotonAceptar, Qt::LeftButton);
        if (ventana.isVisible())
            ventana.reject();
    });
    ventana.Mostrar();
    QVERIFY(visto.activa);
    QCOMPARE(visto.paginas, 3);
    QCOMPARE(visto.pagina, 1);
    QCOMPARE(lanzadas.size(), salida == TFormImprimirListado::EMail ? 1 : 0);
    // No preview window is left visible afterwards.
    QVERIFY(!VistaAbierta());
}

// QTEST_MAIN creates a full QApplication, which the dialogs and preview windows need.
QTEST_MAIN(TestImprimirListado)
#include "tst_imprimirlistado.moc"
