// The report data module on a real module database: the template actions of
// both families, the file choice, the data sets a loaded template gets, the
// printer and copies of a print, and the selection values.

#include "MotorPrueba.h"

#include <ArchivoPrueba.h>
#include <ModuloDatosInformes.h>
#include <PresentadorPrueba.h>
#include <QPrinter>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>
#include <RespuestasGuion.h>
#include <VistaPreviaInformes.h>
#include <kvIBDataSet.h>
#include <kvRxMemoryData.h>
#include <messages/Guardia.h>
#include <messages/Impresoras.h>
#include <messages/Varios.h>
#include <report/Prepared.h>
#include <report/TemplateFile.h>

using namespace prueba;

namespace {

using Tipo = TPresentadorPrueba::Tipo;

// Printer names fed to the printer source in init. The source reports entry 1, "Almacen", as the
// current printer, which is why impresoraYCopias expects "Almacen" for index 0 and for indexes
// outside the list.
const QStringList Impresoras = {QStringLiteral("Oficina"), QStringLiteral("Almacen"),
                                QStringLiteral("Contabilidad")};

} // namespace

// The tests use a real module database. entorno_ is built once for the whole run. Every other
// member is rebuilt by init and released by cleanup around each test, so no scripted answer,
// engine call or temporary file carries over from one test to the next.
class TestModuloDatosInformes : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Runs once before all tests. The environment it builds outlives every per-test module and is
    // released only by cleanupTestCase.
    void initTestCase();
    void init();
    void cleanup();
    // Runs after cleanup has released every per-test object, so nothing built on the environment
    // is still alive when it goes.
    void cleanupTestCase() { entorno_.reset(); }

    void importarEnPlantillaVacia();
    void editarPlantillaVaciaSoloAvisa();
    void dialogoCanceladoNoHaceNada_data();
    void dialogoCanceladoNoHaceNada();
    void exportarEscribeLaPlantillaTalCual();
    void nombrePropuestoPorTipo_data();
    void nombrePropuestoPorTipo();
    void crearDesdeFicheroPreguntaAntes();
    void plantillaGrandeIdaYVuelta();
    void preparacionPorTipo_data();
    void preparacionPorTipo();
    void tipoDesconocidoAvisa();
    void usuarioDeLaPrimeraAccion();
    void impresoraYCopias_data();
    void impresoraYCopias();
    void sinPermisoNoImprime();
    void sinPlantillaNoSeMuestra_data();
    void sinPlantillaNoSeMuestra();
    void motorQueNoCargaAvisa();
    void plantillaAjenaNoSePrevisualiza();
    void formularioGuardaFotocopia();
    void fotocopiaConElMotorDelPrograma();
    void plantillaSoloLee();
    void imprimirListadoDeTipos();
    void selloDePlantillaNombraAlUsuario();
    void copiarDesdeOtroListado_data();
    void copiarDesdeOtroListado();

private:
    // Tables and queries of the module under test. Tests reach tListados, tFormularios,
    // qDocumentos and the other data sets through it.
    TDatos& datos() { return modulo_->datos; }
    db::Database& base() { return modulo_->sesion.BaseDatos; }
    void crearListado(int id, const QString& nombre, int tipo, const QByteArray& plantilla);
    void abrirListados(int id);
    // LISTADO field of the current tListados row. It shows the template held in the row's buffer
    // before any post, while guardado shows what the database holds.
    db::Field& blob() { return datos().tListados->fieldByName(QStringLiteral("LISTADO")); }
    // Reads the stored LISTADO for id straight from the database, bypassing tListados. It
    // therefore tells whether a post actually wrote the bytes.
    QByteArray guardado(int id)
    {
        return Valor(base(), QStringLiteral("SELECT LISTADO FROM LISTADOS WHERE IDLISTADOS = :ID"),
                     {id})
            .toByteArray();
    }
    // Path inside the per-test temporary folder. init also points LEGAJARIO_HOME there, and
    // sinPermisoNoImprime relies on the code under test reading its ini file from this folder.
    QString fichero(const QString& nombre) const { return carpeta_->filePath(nombre); }

    std::unique_ptr<EntornoArchivo> entorno_;
    std::unique_ptr<ModuloArchivo> modulo_;
    std::unique_ptr<TPresentadorPrueba> presentador_;
    std::unique_ptr<RespuestasGuion> preguntas_;
    std::unique_ptr<TMotorPrueba> motor_;
    // Receives pointers to module data sets, for example DataSetListado in preparacionPorTipo.
    // cleanup therefore releases it before modulo_.
    std::unique_ptr<TDatosInformes> informes_;
    // Released last in cleanup, after every object that may still write into it.
    std::unique_ptr<QTemporaryDir> carpeta_;
};

void TestModuloDatosInformes::initTestCase()
{
    // Must run before the server check and before the environment is built.
    PrepararProceso();
    SALTAR_SIN_SERVIDOR();
    entorno_ = EntornoActualizado();
}

void TestModuloDatosInformes::init()
{
    // Session values every test starts from. The user "ana" is the one crearListado writes as
    // USUARIOALTA, the one the selection table records, and the creator in the audit-stamp test.
    ReiniciarSesion();
    Sesion().NombreUsuario = QStringLiteral("ana");
    Sesion().IdEmpresaAdministrador = 1;
    Sesion().ProgramaOrigen = QStringLiteral("O");
    carpeta_ = std::make_unique<QTemporaryDir>();
    QVERIFY(carpeta_->isValid());
    // Per-user files go to the temporary folder, so a permissions ini written there by one test
    // cannot affect another.
    qputenv("LEGAJARIO_HOME", QFile::encodeName(carpeta_->path()));
    // The first function gives the printer list and the second gives the current printer,
    // "Almacen". The current printer is reset after the source changes so it is taken from this
    // source.
    EstablecerFuenteImpresoras({[] { return Impresoras; }, [] { return Impresoras.at(1); }});
    RestablecerImpresoraActual();
    presentador_ = std::make_unique<TPresentadorPrueba>();
    preguntas_ = std::make_unique<RespuestasGuion>();
    motor_ = std::make_unique<TMotorPrueba>();
    modulo_ = std::make_unique<ModuloArchivo>(entorno_->modulo, entorno_->comercial,
                                              entorno_->administracion);
    informes_ = std::make_unique<TDatosInformes>();
    // Tables the tests write are emptied before each test, so fixed ids such as 1, 2 and 7 never
    // collide with rows left by an earlier test.
    for (const char* tabla : {"LISTADOS", "FORMULARIOS", "DOCUMENTOSASOCIADOS", "DOCUMENTOS",
                              "LINEASTIPODOCUMENTOS", "TIPOSDOCUMENTOS"})
        Ejecutar(base(), QStringLiteral("DELETE FROM ") + QLatin1String(tabla));
}

// Objects are released in a fixed order: the report object, then the module, then the test
// doubles. The printer source is cleared and the current printer reset so the next init starts
// from nothing.
void TestModuloDatosInformes::cleanup()
{
    informes_.reset();
    modulo_.reset();
    motor_.reset();
    preguntas_.reset();
    presentador_.reset();
    carpeta_.reset();
    EstablecerFuenteImpresoras({});
    RestablecerImpresoraActual();
}

// Inserts straight through SQL, bypassing tListados, so the row is not visible in the table until
// abrirListados reopens it. Values bind in the order :ID, :NOMBRE, :LISTADO, :TIPO. An empty
// QByteArray is what the tests treat as a row without a template.
void TestModuloDatosInformes::crearListado(int id, const QString& nombre, int tipo,
                                           const QByteArray& plantilla)
{
    Ejecutar(base(),
             QStringLiteral("INSERT INTO LISTADOS (IDLISTADOS, NOMBRE, LISTADO, TIPOLISTADO, "
                            "USUARIOALTA) VALUES (:ID, :NOMBRE, :LISTADO, :TIPO, 'ana')"),
             {id, nombre, plantilla, tipo});
}

// Close and reopen so rows inserted by SQL become visible, then move to id. A failed QVERIFY here
// returns only from this helper, so the calling test carries on with whatever row is current.
void TestModuloDatosInformes::abrirListados(int id)
{
    datos().tListados->close();
    datos().tListados->open();
    QVERIFY(datos().tListados->locate(QStringLiteral("IDLISTADOS"), id));
}

// Import into a row whose template is empty: the designer opens on the
// imported template, which is the row's at once.
void TestModuloDatosInformes::importarEnPlantillaVacia()
{
    crearListado(1, QStringLiteral("Documentos"), 4000, QByteArray());
    abrirListados(1);
    // The explicit length of 29 keeps the embedded NUL and the nine bytes after it. A plain
    // literal would end at the NUL, and the test would then miss a template cut short at a zero
    // byte.
    const QByteArray plantilla("LGJR\x01 una plantilla\0con ceros", 29);
    EscribirFichero(fichero(QStringLiteral("doc.QR2")), plantilla);
    presentador_->ResponderTexto(Tipo::Fichero, fichero(QStringLiteral("doc.QR2")));
    informes_->EjecutarAccionListado(TDatosInformes::Importar, 4000);

    // One dialog is expected, an open dialog rather than a save dialog, and its proposed name
    // comes from type 4000.
    const auto dialogo = presentador_->De(Tipo::Fichero);
    QCOMPARE(dialogo.size(), 1);
    QCOMPARE(dialogo[0].fichero.Titulo, QStringLiteral("Importar un Listado"));
    QVERIFY(!dialogo[0].fichero.Guardar);
    QCOMPARE(dialogo[0].fichero.Nombre, QStringLiteral("ListadoDocumentos.QR2"));
    QCOMPARE(motor_->Tipos(), QStringList{"disenar"});
    // The designer receives the bytes exactly as read from the file, including the zero byte.
    QCOMPARE(motor_->llamadas[0].plantilla, plantilla);
    QCOMPARE(motor_->llamadas[0].titulo, QStringLiteral("Edición Listado"));
    QCOMPARE(motor_->llamadas[0].datos.DataSetInforme, datos().qDocumentos);
    // After import the row stays in edit state with the field already set, while the database
    // still holds the empty template.
    QVERIFY(datos().tListados->isEditing());
    QCOMPARE(blob().asBytes(), plantilla);

    // Each post in these tests is preceded by a queued "yes" in the scripted answers, and the post
    // consumes it.
    preguntas_->Responder(true);
    datos().tListados->post();
    QCOMPARE(guardado(1), plantilla);
}

void TestModuloDatosInformes::editarPlantillaVaciaSoloAvisa()
{
    crearListado(1, QStringLiteral("Documentos"), 4000, QByteArray());
    abrirListados(1);
    // An empty template with the edit action gives one notice and no engine call at all.
    informes_->EjecutarAccionListado(TDatosInformes::Editar, 4000);
    QVERIFY(motor_->llamadas.isEmpty());
    const auto avisos = presentador_->De(Tipo::Aviso);
    QCOMPARE(avisos.size(), 1);
    QCOMPARE(avisos[0].aviso.Texto, QStringLiteral("No existe plantilla asociada ..."));
}

// Each row pairs an action with a family, false for listings and true for printed forms. No row
// covers creating a printed form from a file.
void TestModuloDatosInformes::dialogoCanceladoNoHaceNada_data()
{
    QTest::addColumn<int>("accion");
    QTest::addColumn<bool>("formulario");
    QTest::newRow("importar listado") << int(TDatosInformes::Importar) << false;
    QTest::newRow("exportar listado") << int(TDatosInformes::Exportar) << false;
    QTest::newRow("crear listado") << int(TDatosInformes::CrearDesdeFichero) << false;
    QTest::newRow("importar formulario") << int(TDatosInformes::Importar) << true;
    QTest::newRow("exportar formulario") << int(TDatosInformes::Exportar) << true;
}

// A cancelled file dialog stops the action: no designer, no file written
// under a name nobody chose, the template as it was.
void TestModuloDatosInformes::dialogoCanceladoNoHaceNada()
{
    QFETCH(int, accion);
    QFETCH(bool, formulario);
    const QByteArray plantilla("LGJR plantilla");
    if (formulario) {
        Ejecutar(base(),
                 QStringLiteral("INSERT INTO FORMULARIOS (IDFORMULARIOS, NOMBRE, FORMULARIO, "
                                "TIPOFORMULARIO, USUARIOALTA) VALUES (1, 'F', :P, 0, 'ana')"),
                 {plantilla});
        datos().tFormularios->open();
    } else {
        crearListado(1, QStringLiteral("Libre"), 0, plantilla);
        abrirListados(1);
    }
    // std::nullopt is the scripted cancel of the file dialog.
    presentador_->ResponderTexto(Tipo::Fichero, std::nullopt);
    // Both scripted questions answer "yes", so if the action stops, the cancel caused it and not a
    // "no".
    preguntas_->Responder(true);
    presentador_->Responder(Tipo::Confirmacion, true);
    // With the temporary folder as the current directory, a file written under a relative name
    // nobody chose would show up in the listing checked below.
    QDir::setCurrent(carpeta_->path());
    if (formulario)
        informes_->EjecutarAccionFormulario(accion, 0);
    else
        informes_->EjecutarAccionListado(accion, 0);
    QCOMPARE(presentador_->De(Tipo::Fichero).size(), 1);
    // Type 0 proposes no file name, so the dialog opens with an empty name.
    QCOMPARE(presentador_->De(Tipo::Fichero)[0].fichero.Nombre, QString());
    QVERIFY(motor_->llamadas.isEmpty());
    QCOMPARE(QDir(carpeta_->path()).entryList(QDir::Files), QStringList());
    const db::Field& campo =
        formulario ? datos().tFormularios->fieldByName(QStringLiteral("FORMULARIO")) : blob();
    QCOMPARE(campo.asBytes(), plantilla);
    QVERIFY(presentador_->De(Tipo::Aviso).isEmpty());
}

void TestModuloDatosInformes::exportarEscribeLaPlantillaTalCual()
{
    // char(i * 7) wraps modulo 256. Because 7 and 256 share no factor, every byte value, zero
    // included, appears in the first 256 bytes; for example i = 37 gives 259, which is stored as
    // 3.
    QByteArray plantilla(3000, Qt::Uninitialized);
    for (int i = 0; i < plantilla.size(); ++i)
        plantilla[i] = char(i * 7);
    crearListado(1, QStringLiteral("Tipos"), 4010, plantilla);
    abrirListados(1);
    const QString destino = fichero(QStringLiteral("salida/tipos.QR2"));
    // The subfolder is created first because the export writes only to the path the dialog
    // returns.
    QDir().mkpath(QFileInfo(destino).absolutePath());
    presentador_->ResponderTexto(Tipo::Fichero, destino);
    informes_->EjecutarAccionListado(TDatosInformes::Exportar, 4010);
    const auto dialogo = presentador_->De(Tipo::Fichero);
    QCOMPARE(dialogo.size(), 1);
    QCOMPARE(dialogo[0].fichero.Titulo, QStringLiteral("Exportar un Listado"));
    QVERIFY(dialogo[0].fichero.Guardar);
    // Type 4010 proposes its own file name, different from the one for 4000.
    QCOMPARE(dialogo[0].fichero.Nombre, QStringLiteral("ListadoTipoDocumentos.QR2"));
    QCOMPARE(LeerFichero(destino), plantilla);
    // The designer opens once the file is written.
    QCOMPARE(motor_->Tipos(), QStringList{"disenar"});
    // The designer opened after an export of type 4010 walks qTiposDocumentos.
    QCOMPARE(motor_->llamadas[0].datos.DataSetInforme, datos().qTiposDocumentos);
}

// Types 77 and 9 have no name of their own. For them the expected proposal is the file name of the
// previous choice, "previo.QR2". Type 50 of the form family proposes a name with a lower-case
// extension.
void TestModuloDatosInformes::nombrePropuestoPorTipo_data()
{
    QTest::addColumn<bool>("formulario");
    QTest::addColumn<int>("tipo");
    QTest::addColumn<QString>("nombre");
    QTest::newRow("listado libre") << false << 0 << QString();
    QTest::newRow("documentos") << false << 4000 << QStringLiteral("ListadoDocumentos.QR2");
    QTest::newRow("tipos") << false << 4010 << QStringLiteral("ListadoTipoDocumentos.QR2");
    QTest::newRow("otro listado: el anterior") << false << 77 << QStringLiteral("previo.QR2");
    QTest::newRow("formulario libre") << true << 0 << QString();
    QTest::newRow("empresa") << true << 50 << QStringLiteral("Empresa.qr2");
    QTest::newRow("otro formulario: el anterior") << true << 9 << QStringLiteral("previo.QR2");
}

void TestModuloDatosInformes::nombrePropuestoPorTipo()
{
    QFETCH(bool, formulario);
    QFETCH(int, tipo);
    QFETCH(QString, nombre);
    // Two answers are queued in order: the first choice returns the previo path, the second is
    // cancelled.
    presentador_->ResponderTexto(Tipo::Fichero, fichero(QStringLiteral("previo.QR2")));
    presentador_->ResponderTexto(Tipo::Fichero, std::nullopt);
    const auto elegir = [&](int t) {
        return formulario ? informes_->SeleccionarFicheroFormulario(t)
                          : informes_->SeleccionarFicheroListado(t);
    };
    // The first choice uses type 4000 in both families and succeeds. The second uses the row's
    // type and is cancelled. Entry 1 of the recorded dialogs is therefore the one whose proposed
    // name is checked.
    QVERIFY(elegir(4000));
    QVERIFY(!elegir(tipo));
    QCOMPARE(presentador_->De(Tipo::Fichero).at(1).fichero.Nombre, nombre);
    // The cancel kept the earlier choice.
    QCOMPARE(formulario ? informes_->FicheroElegidoFormulario()
                        : informes_->FicheroElegidoListado(),
             fichero(QStringLiteral("previo.QR2")));
}

// A template already there: the question first; "No" leaves the template and
// the row in edit state.
void TestModuloDatosInformes::crearDesdeFicheroPreguntaAntes()
{
    crearListado(1, QStringLiteral("Documentos"), 4000, "vieja");
    abrirListados(1);
    // The scripted "no" to the overwrite question.
    presentador_->Responder(Tipo::Confirmacion, false);
    informes_->EjecutarAccionListado(TDatosInformes::CrearDesdeFichero, 4000);
    const auto preguntas = presentador_->De(Tipo::Confirmacion);
    QCOMPARE(preguntas.size(), 1);
    QCOMPARE(preguntas[0].confirmacion.Titulo, QStringLiteral("Aviso"));
    QCOMPARE(preguntas[0].confirmacion.Texto,
             QStringLiteral("El listado ya tiene una plantilla asociada,\n\r¿ desea "
                            "sobreescribirla ?"));
    // No file dialog was shown, so the question comes before any file is chosen.
    QVERIFY(presentador_->De(Tipo::Fichero).isEmpty());
    QVERIFY(datos().tListados->isEditing());
    QCOMPARE(blob().asBytes(), QByteArray("vieja"));

    // Second run on the same row, which is still in edit state: "yes" to the question, then a file
    // whose contents replace the old template in the buffer.
    EscribirFichero(fichero(QStringLiteral("nueva.QR2")), "nueva");
    presentador_->Responder(Tipo::Confirmacion, true);
    presentador_->ResponderTexto(Tipo::Fichero, fichero(QStringLiteral("nueva.QR2")));
    informes_->EjecutarAccionListado(TDatosInformes::CrearDesdeFichero, 4000);
    QCOMPARE(blob().asBytes(), QByteArray("nueva"));
}

// Random bytes well over 64 KiB go through the file, the database and back.
void TestModuloDatosInformes::plantillaGrandeIdaYVuelta()
{
    // 200 * 1024 + 13 gives 204813 bytes, an odd size past any round block. The fixed seed makes
    // every run produce the same bytes, so a failure can be repeated.
    QByteArray plantilla(200 * 1024 + 13, Qt::Uninitialized);
    QRandomGenerator aleatorio(20261216);
    for (char& c : plantilla)
        c = char(aleatorio.bounded(256));
    EscribirFichero(fichero(QStringLiteral("grande.QR2")), plantilla);
    crearListado(1, QStringLiteral("Grande"), 0, QByteArray());
    abrirListados(1);
    presentador_->ResponderTexto(Tipo::Fichero, fichero(QStringLiteral("grande.QR2")));
    informes_->EjecutarAccionListado(TDatosInformes::Importar, 0);
    preguntas_->Responder(true);
    datos().tListados->post();
    QCOMPARE(guardado(1), plantilla);

    // Reopening rereads the row from the database, so the export writes what was stored and not
    // what was left in the buffer.
    abrirListados(1);
    presentador_->ResponderTexto(Tipo::Fichero, fichero(QStringLiteral("vuelta.QR2")));
    informes_->EjecutarAccionListado(TDatosInformes::Exportar, 0);
    QCOMPARE(LeerFichero(fichero(QStringLiteral("vuelta.QR2"))), plantilla);
}

void TestModuloDatosInformes::preparacionPorTipo_data()
{
    QTest::addColumn<int>("tipo");
    // nombres lists the data sets the preparation should register, in order. recorrido is the
    // objectName of the data set the engine should walk; it is empty for type 0, which has none.
    QTest::addColumn<QStringList>("nombres");
    QTest::addColumn<QString>("recorrido");
    QTest::newRow("libre") << 0 << QStringList{"tEmpresas"} << QString();
    QTest::newRow("documentos") << 4000 << QStringList{"tEmpresas", "qDocumentos"}
                                << QStringLiteral("qDocumentos");
    QTest::newRow("tipos") << 4010 << QStringList{"tEmpresas", "qTiposDocumentos"}
                           << QStringLiteral("qTiposDocumentos");
}

// The data sets a loaded listing gets; a listing of types finds its list
// open even when it was closed.
void TestModuloDatosInformes::preparacionPorTipo()
{
    QFETCH(int, tipo);
    QFETCH(QStringList, nombres);
    QFETCH(QString, recorrido);
    crearListado(1, QStringLiteral("L"), tipo, "plantilla");
    abrirListados(1);
    // qTiposDocumentos is closed first, so the final check shows that type 4010 reopens it and the
    // other types leave it closed.
    datos().qTiposDocumentos->close();
    // DataSetListado is set beforehand. The expected lists below do not include qListados, so this
    // preset does not add to DataSetsListados.
    informes_->DataSetListado = datos().qListados;
    informes_->EjecutarAccionListado(TDatosInformes::Previsualizar, tipo);
    QCOMPARE(informes_->DataSetsListados, nombres);
    QCOMPARE(motor_->Tipos(), QStringList{"previsualizar"});
    const TDatosInforme& cargado = motor_->llamadas[0].datos;
    QStringList ofrecidos;
    for (const auto& [nombre, ds] : cargado.DataSets) {
        ofrecidos << nombre;
        QVERIFY(ds);
    }
    // The engine receives every prepared data set with a non-null pointer, plus RxDatosSeleccion
    // appended last.
    QCOMPARE(ofrecidos, nombres + QStringList{"RxDatosSeleccion"});
    QCOMPARE(cargado.DataSetInforme ? cargado.DataSetInforme->objectName() : QString(), recorrido);
    QCOMPARE(datos().qTiposDocumentos->isActive(), tipo == 4010);
}

// A type without data sets of its own: the notice, and the last preparation's
// data sets.
void TestModuloDatosInformes::tipoDesconocidoAvisa()
{
    crearListado(1, QStringLiteral("L"), 77, "plantilla");
    abrirListados(1);
    // Preparing type 4000 first makes documents the last preparation. Type 77 then gives its
    // notice, yet the preview still runs, with qDocumentos as its walked data set.
    informes_->PrepararAccionListado(4000);
    informes_->EjecutarAccionListado(TDatosInformes::Previsualizar, 77);
    QCOMPARE(presentador_->De(Tipo::Aviso).size(), 1);
    QCOMPARE(presentador_->De(Tipo::Aviso)[0].aviso.Texto,
             QStringLiteral("Debe seleccionar un tipo de Listado ..."));
    QCOMPARE(motor_->llamadas[0].datos.DataSetInforme, datos().qDocumentos);
}

void TestModuloDatosInformes::usuarioDeLaPrimeraAccion()
{
    // Only the first preparation writes the selection row. After the user changes to luis, a
    // second preparation still leaves one row naming ana.
    informes_->PrepararAccionListado(0);
    Sesion().NombreUsuario = QStringLiteral("luis");
    informes_->PrepararAccionListado(4000);
    QCOMPARE(informes_->RxDatosSeleccion->recordCount(), 1);
    QCOMPARE(informes_->RxDatosSeleccion->fieldByName(QStringLiteral("Usuario")).asString(),
             QStringLiteral("ana"));
    // The printed-form preparation leaves the table alone.
    TDatosInformes otro;
    // A fresh object that only prepares a printed form leaves RxDatosSeleccion inactive.
    otro.PrepararAccionFormulario(0);
    QVERIFY(!otro.RxDatosSeleccion->isActive());
}

void TestModuloDatosInformes::impresoraYCopias_data()
{
    QTest::addColumn<int>("indice");
    QTest::addColumn<int>("copias");
    QTest::addColumn<QString>("impresora");
    QTest::addColumn<int>("copiasImpresas");
    // Worked cases: index 2 is "Contabilidad". Index 0, 7 and -1 fall back to the current printer,
    // "Almacen". Zero or negative copies become 1. Index 1 is itself "Almacen".
    QTest::newRow("elegida") << 2 << 3 << QStringLiteral("Contabilidad") << 3;
    QTest::newRow("indice 0: la actual") << 0 << 1 << QStringLiteral("Almacen") << 1;
    QTest::newRow("fuera de rango") << 7 << 2 << QStringLiteral("Almacen") << 2;
    QTest::newRow("negativo") << -1 << 2 << QStringLiteral("Almacen") << 2;
    QTest::newRow("sin copias") << 1 << 0 << QStringLiteral("Almacen") << 1;
    QTest::newRow("copias negativas") << 2 << -4 << QStringLiteral("Contabilidad") << 1;
}

// A print goes to a printer that exists with at least one copy, and neither
// carries over to the next print.
void TestModuloDatosInformes::impresoraYCopias()
{
    QFETCH(int, indice);
    QFETCH(int, copias);
    QFETCH(QString, impresora);
    QFETCH(int, copiasImpresas);
    crearListado(1, QStringLiteral("L"), 0, "plantilla");
    abrirListados(1);
    informes_->IndiceImpresora = indice;
    informes_->CopiasImpresion = copias;
    // Two prints in a row. The second shows that printer and copies were cleared by the first,
    // which is why it goes to "Almacen" with one copy.
    informes_->ImprimirPlantillaListado(blob());
    informes_->ImprimirPlantillaListado(blob());
    QCOMPARE(motor_->Tipos(), (QStringList{"imprimir", "imprimir"}));
    QCOMPARE(motor_->llamadas[0].impresora, impresora);
    QCOMPARE(motor_->llamadas[0].copias, copiasImpresas);
    QCOMPARE(motor_->llamadas[1].impresora, QStringLiteral("Almacen"));
    QCOMPARE(motor_->llamadas[1].copias, 1);
    // After a print both settings are back to 0.
    QCOMPARE(informes_->IndiceImpresora, 0);
    QCOMPARE(informes_->CopiasImpresion, 0);
}

void TestModuloDatosInformes::sinPermisoNoImprime()
{
    // Written into the LEGAJARIO_HOME folder, where the print looks for the permission to print.
    EscribirFichero(fichero(QStringLiteral("ListaDireccionesEMail.ini")),
                    "[Configuracion]\r\nPuedeImprimir=0\r\n");
    crearListado(1, QStringLiteral("L"), 0, "plantilla");
    abrirListados(1);
    informes_->ImprimirPlantillaListado(blob());
    QVERIFY(motor_->llamadas.isEmpty());
    QCOMPARE(presentador_->De(Tipo::Aviso).size(), 1);
    // Only the start of the notice is checked, so any text after it is free.
    QVERIFY(presentador_->De(Tipo::Aviso)[0].aviso.Texto.startsWith(
        QStringLiteral("No tiene permisos para imprimir el informe.")));
}

void TestModuloDatosInformes::sinPlantillaNoSeMuestra_data()
{
    // Every action here needs a template. With an empty one each gives the same single notice,
    // with no engine call and no file dialog, not even for export.
    QTest::addColumn<int>("accion");
    QTest::newRow("previsualizar") << int(TDatosInformes::Previsualizar);
    QTest::newRow("imprimir") << int(TDatosInformes::Imprimir);
    QTest::newRow("exportar") << int(TDatosInformes::Exportar);
    QTest::newRow("editar") << int(TDatosInformes::Editar);
}

void TestModuloDatosInformes::sinPlantillaNoSeMuestra()
{
    QFETCH(int, accion);
    crearListado(1, QStringLiteral("L"), 0, QByteArray());
    abrirListados(1);
    informes_->EjecutarAccionListado(accion, 0);
    QVERIFY(motor_->llamadas.isEmpty());
    QVERIFY(presentador_->De(Tipo::Fichero).isEmpty());
    QCOMPARE(presentador_->De(Tipo::Aviso).size(), 1);
    QCOMPARE(presentador_->De(Tipo::Aviso)[0].aviso.Texto,
             QStringLiteral("No existe plantilla asociada ..."));
}

void TestModuloDatosInformes::motorQueNoCargaAvisa()
{
    crearListado(1, QStringLiteral("L"), 0, "plantilla");
    abrirListados(1);
    // With carga false the test engine reports a failed load. Each of the three actions then adds
    // its own notice, in call order, and every text ends in a space.
    motor_->carga = false;
    informes_->EjecutarAccionListado(TDatosInformes::Previsualizar, 0);
    informes_->EjecutarAccionListado(TDatosInformes::Imprimir, 0);
    informes_->EjecutarAccionListado(TDatosInformes::Editar, 0);
    QStringList textos;
    for (const auto& l : presentador_->De(Tipo::Aviso))
        textos << l.aviso.Texto;
    QCOMPARE(textos,
             (QStringList{"Error al previsualizar el Listado ... ",
                          "Error al imprimir el Listado ... ", "Error al editar el Listado ... "}));
}

// Bytes that are no template of this program are kept, but the program's
// engine runs none of them.
void TestModuloDatosInformes::plantillaAjenaNoSePrevisualiza()
{
    // The explicit length of 28 keeps the embedded \x00 and the bytes that follow it.
    const QByteArray ajena("TPF0\x0bTQuickRep\x00otro programa", 28);
    crearListado(1, QStringLiteral("L"), 0, ajena);
    abrirListados(1);
    // With the test engine released, the calls reach the program's own engine.
    motor_.reset();
    // Each ends with the silent abort after its notice.
    QVERIFY(!Proteger([&] { informes_->EjecutarAccionListado(TDatosInformes::Previsualizar, 0); }));
    QVERIFY(!Proteger([&] { informes_->EjecutarAccionListado(TDatosInformes::Imprimir, 0); }));
    const auto avisos = presentador_->De(Tipo::Aviso);
    QCOMPARE(avisos.size(), 2);
    QVERIFY(avisos[0].aviso.Texto.startsWith(
        QStringLiteral("Error en la previsualización del listado ...\nLa plantilla no es de este "
                       "programa")));
    QVERIFY(avisos[1].aviso.Texto.startsWith(
        QStringLiteral("Error en la impresión del listado ...\nLa plantilla no es de este")));
    // The refused template is neither overwritten in the database nor cleared in the row.
    QCOMPARE(guardado(1), ajena);
    QCOMPARE(blob().asBytes(), ajena);
}

// Previewing a printed form replaces the copy file with its prepared pages.
void TestModuloDatosInformes::formularioGuardaFotocopia()
{
    // The form's template is the text 'factura', which only the test engine accepts.
    Ejecutar(base(),
             QStringLiteral("INSERT INTO FORMULARIOS (IDFORMULARIOS, NOMBRE, FORMULARIO, "
                            "TIPOFORMULARIO, USUARIOALTA) VALUES (1, 'F', 'factura', 0, 'ana')"));
    datos().tFormularios->open();
    // The earlier contents of the copy file, which the preview must replace.
    EscribirFichero(RutaFotocopiaTemporal(), "anterior");
    // Before any preview, GuardarFotocopia reports false.
    QVERIFY(!informes_->GuardarFotocopia());
    informes_->EjecutarAccionFormulario(TDatosInformes::Previsualizar, 0);
    QVERIFY(informes_->GuardarFotocopia());
    // The engine is asked for the pages first and for the preview second. The copy file then holds
    // what the test engine's pages call produced for 'factura'.
    QCOMPARE(motor_->Tipos(), (QStringList{"paginas", "previsualizar"}));
    QCOMPARE(LeerFichero(RutaFotocopiaTemporal()), QByteArray("PAGINAS factura"));
}

namespace {

// A printed form of the program's format: a title and one line per row of
// its own SELECT.
QByteArray FormularioPropio(const QString& sql, const QString& recorrido = {})
{
    // With no recorrido, the template carries its own data set, qPropio, built from sql, and walks
    // it. With a recorrido, sql is unused and the template walks the named data set, which the
    // program has to supply. Either way the template has a title band with a fixed text and a
    // detail band printing NOMBRE.
    report::Template t;
    t.title = QStringLiteral("Tipos");
    report::DataSetDef propio;
    propio.name = QStringLiteral("qPropio");
    propio.sql = sql;
    if (recorrido.isEmpty()) {
        t.dataSets.push_back(propio);
        t.reportDataSet = QStringLiteral("qPropio");
    } else {
        t.reportDataSet = recorrido;
    }
    report::Item titulo;
    titulo.kind = report::Item::Kind::Text;
    titulo.text = QStringLiteral("Tipos de documento");
    report::Band cabecera;
    cabecera.kind = report::Band::Kind::Title;
    cabecera.items = {titulo};
    report::Item nombre;
    nombre.kind = report::Item::Kind::Field;
    nombre.field = QStringLiteral("NOMBRE");
    report::Band detalle;
    detalle.kind = report::Band::Kind::Detail;
    detalle.height = 100; // two rows to a page
    detalle.items = {nombre};
    t.bands = {cabecera, detalle};
    return report::templatefile::write(t);
}

} // namespace

// The program's engine prepares the form from its own statement and keeps
// the prepared pages as the copy file.
void TestModuloDatosInformes::fotocopiaConElMotorDelPrograma()
{
    // Five types with codes 0001 to 0005 and names TIPO 1 to TIPO 5.
    for (int i = 1; i <= 5; ++i)
        Ejecutar(base(),
                 QStringLiteral("INSERT INTO TIPOSDOCUMENTOS (IDTIPOSDOCUMENTOS, CODIGO, NOMBRE) "
                                "VALUES (:ID, :CODIGO, :NOMBRE)"),
                 {i, QStringLiteral("000%1").arg(i), QStringLiteral("TIPO %1").arg(i)});
    Ejecutar(base(),
             QStringLiteral("INSERT INTO FORMULARIOS (IDFORMULARIOS, NOMBRE, FORMULARIO, "
                            "TIPOFORMULARIO, USUARIOALTA) VALUES (1, 'F', :P, 0, 'ana')"),
             {FormularioPropio(QStringLiteral("SELECT NOMBRE FROM TIPOSDOCUMENTOS ORDER BY 1"))});
    datos().tFormularios->open();
    motor_.reset();
    db::Field& formulario = datos().tFormularios->fieldByName(QStringLiteral("FORMULARIO"));
    // The preview driver closes the window at once so the test does not block on it. It is cleared
    // right after so later tests get no driver.
    EstablecerConductorVista([](report::PreviewWindow& ventana) { ventana.close(); });
    const bool hecho = Proteger([&] { informes_->PrevisualizarFormulario(formulario); });
    EstablecerConductorVista({});
    QVERIFY(hecho);
    QVERIFY(presentador_->De(Tipo::Aviso).isEmpty());
    const report::PreparedReport paginas = report::PreparedReport::load(RutaFotocopiaTemporal());
    // Five rows at two per page need 2 + 2 + 1 = 3 pages.
    QCOMPARE(paginas.pageCount(), 3);
}

// A template's own statement that would change data is refused, and nothing
// is changed.
void TestModuloDatosInformes::plantillaSoloLee()
{
    // Row 7 is the only listing, and it is the target of the template's DELETE.
    crearListado(7, QStringLiteral("Intacto"), 0, "x");
    Ejecutar(base(),
             QStringLiteral("INSERT INTO FORMULARIOS (IDFORMULARIOS, NOMBRE, FORMULARIO, "
                            "TIPOFORMULARIO, USUARIOALTA) VALUES (1, 'F', :P, 0, 'ana')"),
             {FormularioPropio(QStringLiteral("DELETE FROM LISTADOS"))});
    datos().tFormularios->open();
    motor_.reset();
    db::Field& formulario = datos().tFormularios->fieldByName(QStringLiteral("FORMULARIO"));
    // The form fails to load, ending in the silent abort after one notice. LISTADOS still has its
    // single row afterwards.
    QVERIFY(!Proteger([&] { informes_->PrevisualizarFormulario(formulario); }));
    QCOMPARE(presentador_->De(Tipo::Aviso).size(), 1);
    QVERIFY(presentador_->De(Tipo::Aviso)[0].aviso.Texto.startsWith(
        QStringLiteral("Error en la carga del formulario ...\n")));
    QCOMPARE(Valor(base(), QStringLiteral("SELECT COUNT(*) FROM LISTADOS")).toInt(), 1);
}

// Page count read from the external pdfinfo tool. It returns -1 when the tool cannot run, does not
// finish within QProcess's default wait of 30 seconds, exits with a non-zero code, or prints no
// "Pages:" line. mid(6) skips the six characters of "Pages:", so "Pages:   3" gives 3.
int PaginasPdf(const QString& ruta)
{
    QProcess pdfinfo;
    pdfinfo.start(QStringLiteral("pdfinfo"), {ruta});
    if (!pdfinfo.waitForFinished() || pdfinfo.exitCode() != 0)
        return -1;
    for (const QByteArray& linea : pdfinfo.readAllStandardOutput().split('\n'))
        if (linea.startsWith("Pages:"))
            return linea.mid(6).trimmed().toInt();
    return -1;
}

// A listing of types walks the program's list of types row by row; the
// print takes the chosen copies (a PDF file gets each copy as pages).
void TestModuloDatosInformes::imprimirListadoDeTipos()
{
    for (int i = 1; i <= 5; ++i)
        Ejecutar(base(),
                 QStringLiteral("INSERT INTO TIPOSDOCUMENTOS (IDTIPOSDOCUMENTOS, CODIGO, NOMBRE) "
                                "VALUES (:ID, :CODIGO, :NOMBRE)"),
                 {i, QStringLiteral("000%1").arg(i), QStringLiteral("TIPO %1").arg(i)});
    // The template has no statement of its own and walks qTiposDocumentos.
    // PrepararAccionListado(4010) below registers that data set before the print.
    crearListado(1, QStringLiteral("Tipos"), 4010,
                 FormularioPropio({}, QStringLiteral("qTiposDocumentos")));
    abrirListados(1);
    motor_.reset();
    const QString pdf = fichero(QStringLiteral("impreso.pdf"));
    // The print is redirected to a PDF file in the temporary folder, so its page count can be
    // measured. The destination is cleared right after the print.
    EstablecerDestinoImpresion([&](QPrinter& impresora) {
        impresora.setOutputFormat(QPrinter::PdfFormat);
        impresora.setOutputFileName(pdf);
    });
    informes_->PrepararAccionListado(4010);
    informes_->IndiceImpresora = 2;
    informes_->CopiasImpresion = 2;
    const bool hecho = Proteger([&] { informes_->ImprimirPlantillaListado(blob()); });
    EstablecerDestinoImpresion({});
    QVERIFY(hecho);
    QVERIFY(presentador_->De(Tipo::Aviso).isEmpty());
    // Three pages per copy, as in fotocopiaConElMotorDelPrograma, times two copies gives 6.
    QCOMPARE(PaginasPdf(pdf), 6);
}

// A template's audit stamp names who created and who last changed it.
void TestModuloDatosInformes::selloDePlantillaNombraAlUsuario()
{
    // The row is added through tListados rather than SQL, so the audit stamp comes from the
    // table's own post. The id is read only after the post because the test never sets it.
    TkvIBDataSet& listados = *datos().tListados;
    listados.open();
    listados.append();
    listados.fieldByName(QStringLiteral("NOMBRE")).setValue(QStringLiteral("Nuevo"));
    listados.fieldByName(QStringLiteral("LISTADO")).setValue(QByteArray("plantilla"));
    listados.fieldByName(QStringLiteral("TIPOLISTADO")).setValue(0);
    preguntas_->Responder(true);
    listados.post();
    const int id = listados.fieldByName(QStringLiteral("IDLISTADOS")).asInteger();
    // The edit is posted under luis, so only the modification stamp should change.
    Sesion().NombreUsuario = QStringLiteral("luis");
    listados.edit();
    listados.fieldByName(QStringLiteral("NOMBRE")).setValue(QStringLiteral("Cambiado"));
    preguntas_->Responder(true);
    listados.post();
    const QList<QVariantList> filas = Filas(
        base(),
        QStringLiteral("SELECT USUARIOALTA, USUARIOMODIFICACION, FECHAALTA, FECHAMODIFICACION "
                       "FROM LISTADOS WHERE IDLISTADOS = :ID"),
        {id});
    QCOMPARE(filas.size(), 1);
    QCOMPARE(filas[0][0].toString(), QStringLiteral("ana"));
    QCOMPARE(filas[0][1].toString(), QStringLiteral("luis"));
    QVERIFY(!filas[0][2].isNull());
    QVERIFY(!filas[0][3].isNull());
}

void TestModuloDatosInformes::copiarDesdeOtroListado_data()
{
    QTest::addColumn<QByteArray>("actual");
    QTest::addColumn<int>("elegido");
    QTest::addColumn<bool>("confirma");
    QTest::addColumn<QByteArray>("resultado");
    // Worked cases: an empty current template takes "otra" without any question. "Yes" overwrites
    // and "no" keeps "mia". Choosing 0 keeps "mia". Choosing the missing id 99 leaves an empty
    // stored template.
    QTest::newRow("vacia") << QByteArray() << 2 << false << QByteArray("otra");
    QTest::newRow("sobreescribe") << QByteArray("mia") << 2 << true << QByteArray("otra");
    QTest::newRow("no sobreescribe") << QByteArray("mia") << 2 << false << QByteArray("mia");
    QTest::newRow("ninguna elegida") << QByteArray("mia") << 0 << true << QByteArray("mia");
    QTest::newRow("inexistente") << QByteArray("mia") << 99 << true << QByteArray();
}

void TestModuloDatosInformes::copiarDesdeOtroListado()
{
    QFETCH(QByteArray, actual);
    QFETCH(int, elegido);
    QFETCH(bool, confirma);
    QFETCH(QByteArray, resultado);
    crearListado(1, QStringLiteral("Mio"), 4000, actual);
    crearListado(2, QStringLiteral("Otro"), 4000, "otra");
    abrirListados(1);
    int tipoVisto = -1, idVisto = -1;
    // The chooser receives the type and the current row's id, and returns the id picked. The test
    // records both arguments to check them afterwards.
    informes_->ElegirOtroListado = [&](int tipo, int id) {
        tipoVisto = tipo;
        idVisto = id;
        return elegido;
    };
    // A confirmation is queued only in the cases that ask one: a current template exists and some
    // listing was chosen. A queued but unasked answer would be left over.
    if (!actual.isEmpty() && elegido != 0)
        presentador_->Responder(Tipo::Confirmacion, confirma);
    preguntas_->Responder(true);
    informes_->EjecutarAccionListado(TDatosInformes::CopiarDesdeOtro, 4000);
    QCOMPARE(tipoVisto, 4000);
    QCOMPARE(idVisto, 1);
    QCOMPARE(guardado(1), resultado);
    // In every row the action ends with the row out of edit state.
    QVERIFY(!datos().tListados->isEditing());
}

// The class is declared in this file with Q_OBJECT, so the moc output has to be included here.
QTEST_MAIN(TestModuloDatosInformes)
#include "tst_modulodatosinformes.moc"
