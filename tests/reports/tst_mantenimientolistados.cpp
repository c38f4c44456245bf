// The template maintenance windows and their dialogs on a real module
// database: the type lists of each tab with rows of other programs, what the
// editors and actions stand on, the last-form rule, the required template on
// every way out, the new-template flow with its copy, the global export and
// the opening on a given template.

#include "MotorPrueba.h"

#include <ArchivoPrueba.h>
#include <BusquedaGuionada.h>
#include <LecturaScan.h>
#include <MantenimientoListados.h>
#include <MantenimientoListadosMemo.h>
#include <ModuloDatosInformes.h>
#include <NuevoListado.h>
#include <PresentadorPrueba.h>
#include <QComboBox>
#include <QDir>
#include <QFrame>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <RespuestasGuion.h>
#include <ShellTree.h>
#include <kvDBEdit.h>
#include <kvDBEditLookupSrc.h>
#include <kvIBDataSet.h>
#include <kvIBQuery.h>
#include <kvRxMemoryData.h>
#include <maintenance/EjecucionDialogos.h>
#include <maintenance/SeleccionarDirectorio.h>
#include <messages/Impresoras.h>

using namespace prueba;

namespace {

using Tipo = TPresentadorPrueba::Tipo;

// One template row for crear. In these cases, rows belonging to other programs are the ones with
// negative ids.
struct Plantilla
{
    int id;
    const char* nombre;
    // Stored in TIPOLISTADO or TIPOFORMULARIO, depending on the table.
    int tipo;
    // Stored in the LISTADO or FORMULARIO column; it may contain NUL bytes.
    QByteArray bytes;
};

// Drives the modal dialogs: each kind of dialog its own step.
class Conductor
{
public:
    // Installs a replacement for running modal dialogs: the dialog's type decides which step runs,
    // and the int returned becomes the dialog's result. The folder selector is accepted with
    // carpeta, or rejected when carpeta is empty. New-template and copy dialogs go to their
    // callbacks, or are rejected when none is set, and any other dialog is rejected.
    Conductor()
    {
        EstablecerEjecutorDialogo([this](QDialog& d) -> int {
            if (auto* s = qobject_cast<TFormSeleccionarDirectorio*>(&d)) {
                if (carpeta.isEmpty())
                    return QDialog::Rejected;
                s->Direccion->SetPath(carpeta);
                return QDialog::Accepted;
            }
            if (auto* n = qobject_cast<TFormNuevo*>(&d))
                return nuevo ? nuevo(*n) : QDialog::Rejected;
            if (auto* c = qobject_cast<TFormCopiarPlantillaBase*>(&d))
                return copia ? copia(*c) : QDialog::Rejected;
            return QDialog::Rejected;
        });
    }
    // Removes the executor, so no later dialog calls a lambda that captured this destroyed object.
    ~Conductor() { EstablecerEjecutorDialogo(nullptr); }
    // Copying is deleted because the installed lambda captures this.
    Conductor(const Conductor&) = delete;
    Conductor& operator=(const Conductor&) = delete;

    // Folder that the directory selector returns; empty means the user cancelled.
    QString carpeta;
    std::function<int(TFormNuevo&)> nuevo;
    std::function<int(TFormCopiarPlantillaBase&)> copia;
};

// The dialog's result once the step ran.
int Resultado(QDialog& d)
{
    // Whatever the dialog's own buttons set, for example through AceptarClick, is passed back to
    // the executor as the step's result.
    return d.result();
}

} // namespace

class TestMantenimientoListados : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Without a database server the whole test class is skipped; the module environment is built
    // once for all cases.
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase() { entorno_.reset(); }

    void tiposPorPestana_data();
    void tiposPorPestana();
    void filaOcultaNoDejaActuarSobreOtra();
    void editarYBorrarActuanSobreLaElegida();
    void ultimoFormularioDeSuTipo_data();
    void ultimoFormularioDeSuTipo();
    void salirSinPlantillaNoGraba_data();
    void salirSinPlantillaNoGraba();
    void nuevoSinNombreAvisa_data();
    void nuevoSinNombreAvisa();
    void nuevoCopiandoOtro_data();
    void nuevoCopiandoOtro();
    void nuevoEnTipoDeFilasOcultas();
    void observacionesDelNuevo();
    void dialogoDeCopia_data();
    void dialogoDeCopia();
    void copiaBuscaEntreTodas();
    void impresoraElegida();
    void exportacionGlobal();
    void exportacionSinCarpeta();
    void abrirEnUnListadoDado();

private:
    TDatos& datos() { return modulo_->datos; }
    db::Database& base() { return modulo_->sesion.BaseDatos; }
    void crear(bool formulario, const QList<Plantilla>& filas);
    static QList<QPair<int, QString>> Tipos(TFormMantenimientoPlantillas& v);
    static QStringList Nombres(TFormMantenimientoPlantillas& v);
    int cuantos(const QString& tabla)
    {
        return Valor(base(), QStringLiteral("SELECT COUNT(*) FROM ") + tabla).toInt();
    }
    QByteArray guardado(const QString& nombre)
    {
        return Valor(base(), QStringLiteral("SELECT LISTADO FROM LISTADOS WHERE NOMBRE = :N"),
                     {nombre})
            .toByteArray();
    }

    std::unique_ptr<EntornoArchivo> entorno_;
    std::unique_ptr<ModuloArchivo> modulo_;
    std::unique_ptr<TPresentadorPrueba> presentador_;
    std::unique_ptr<RespuestasGuion> preguntas_;
    std::unique_ptr<TMotorPrueba> motor_;
    std::unique_ptr<TDatosInformes> informes_;
    std::unique_ptr<Conductor> conductor_;
    std::unique_ptr<QTemporaryDir> carpeta_;
};

void TestMantenimientoListados::initTestCase()
{
    PrepararProceso();
    SALTAR_SIN_SERVIDOR();
    entorno_ = EntornoActualizado();
}

void TestMantenimientoListados::init()
{
    // Each case starts from a fresh session with user "ana", the same user that crear writes as
    // USUARIOALTA.
    ReiniciarSesion();
    Sesion().NombreUsuario = QStringLiteral("ana");
    carpeta_ = std::make_unique<QTemporaryDir>();
    QVERIFY(carpeta_->isValid());
    qputenv("LEGAJARIO_HOME", QFile::encodeName(carpeta_->path()));
    // The printer source offers Oficina and Almacen, with Oficina as the default; impresoraElegida
    // picks from it.
    EstablecerFuenteImpresoras({[] {
                                    return QStringList{"Oficina", "Almacen"};
                                },
                                [] { return QStringLiteral("Oficina"); }});
    presentador_ = std::make_unique<TPresentadorPrueba>();
    preguntas_ = std::make_unique<RespuestasGuion>();
    motor_ = std::make_unique<TMotorPrueba>();
    // The dialog conductor is installed before the module and the forms exist, so every modal
    // dialog they open goes through it.
    conductor_ = std::make_unique<Conductor>();
    modulo_ = std::make_unique<ModuloArchivo>(entorno_->modulo, entorno_->comercial,
                                              entorno_->administracion);
    informes_ = std::make_unique<TDatosInformes>();
    // Both template tables are emptied, so each case sees only the rows it inserts itself.
    Ejecutar(base(), QStringLiteral("DELETE FROM LISTADOS"));
    Ejecutar(base(), QStringLiteral("DELETE FROM FORMULARIOS"));
    // New rows get keys above the ones the cases write.
    Ejecutar(base(), QStringLiteral("SET GENERATOR GENIDLISTADOS TO 100"));
    Ejecutar(base(), QStringLiteral("SET GENERATOR GENIDFORMULARIOS TO 100"));
}

// Tears down in roughly the reverse order of init, with the module data going first, then clears
// the printer source.
void TestMantenimientoListados::cleanup()
{
    informes_.reset();
    modulo_.reset();
    conductor_.reset();
    motor_.reset();
    preguntas_.reset();
    presentador_.reset();
    carpeta_.reset();
    EstablecerFuenteImpresoras({});
}

// One INSERT per row. The notes are "notas de" plus the name, for example {2, "Docs B", 4000, "b"}
// gives IDLISTADOS 2, LISTADO "b" and OBSERVACIONES "notas de Docs B".
void TestMantenimientoListados::crear(bool formulario, const QList<Plantilla>& filas)
{
    const QString sql =
        formulario ? QStringLiteral("INSERT INTO FORMULARIOS (IDFORMULARIOS, NOMBRE, FORMULARIO, "
                                    "TIPOFORMULARIO, OBSERVACIONES, USUARIOALTA) VALUES (:ID, "
                                    ":NOMBRE, :PLANTILLA, :TIPO, :OBS, 'ana')")
                   : QStringLiteral("INSERT INTO LISTADOS (IDLISTADOS, NOMBRE, LISTADO, "
                                    "TIPOLISTADO, OBSERVACIONES, USUARIOALTA) VALUES (:ID, "
                                    ":NOMBRE, :PLANTILLA, :TIPO, :OBS, 'ana')");
    for (const Plantilla& p : filas)
        Ejecutar(base(), sql,
                 {p.id, QString::fromUtf8(p.nombre), p.bytes, p.tipo,
                  QStringLiteral("notas de ") + QString::fromUtf8(p.nombre)});
}

// Walks qTipos from its first row and collects the numeric type from field 0 and its name through
// Diferencias().nombreTipo. It then returns to the saved bookmark, so the current type, and the
// templates shown for it, stay as they were.
QList<QPair<int, QString>> TestMantenimientoListados::Tipos(TFormMantenimientoPlantillas& v)
{
    QList<QPair<int, QString>> tipos;
    const db::Bookmark marca = v.qTipos->bookmark();
    for (v.qTipos->first(); !v.qTipos->eof(); v.qTipos->next())
        tipos.append({v.qTipos->field(0).asInteger(),
                      v.qTipos->fieldByName(v.Diferencias().nombreTipo).asString()});
    v.qTipos->gotoBookmark(marca);
    return tipos;
}

// Same walk over qPlantillas, collecting NOMBRE and restoring the current row afterwards.
QStringList TestMantenimientoListados::Nombres(TFormMantenimientoPlantillas& v)
{
    QStringList nombres;
    const db::Bookmark marca = v.qPlantillas->bookmark();
    for (v.qPlantillas->first(); !v.qPlantillas->eof(); v.qPlantillas->next())
        nombres << v.qPlantillas->fieldByName(QStringLiteral("NOMBRE")).asString();
    v.qPlantillas->gotoBookmark(marca);
    return nombres;
}

using ListaTipos = QList<QPair<int, QString>>;

// For each kind of window and tab: the types expected, one type to stand on, and the template
// names expected under that type.
void TestMantenimientoListados::tiposPorPestana_data()
{
    QTest::addColumn<bool>("formulario");
    QTest::addColumn<int>("tab");
    QTest::addColumn<ListaTipos>("tipos");
    QTest::addColumn<int>("tipoElegido");
    QTest::addColumn<QStringList>("plantillas");
    QTest::newRow("listados libres")
        << false << 0 << ListaTipos{{0, "Libre"}} << 0 << QStringList{"Libre A"};
    // Type 4010 is held only by the row with id -3, yet it is listed; type 4200 of "Fuera" is not.
    QTest::newRow("listados de documentos")
        << false << 1 << ListaTipos{{4000, "Documentos"}, {4010, "Tipo Documentos"}} << 4010
        << QStringList{"Oculto"};
    QTest::newRow("formularios libres")
        << true << 0 << ListaTipos{{0, "Libre"}} << 0 << QStringList{"F libre"};
    // Type 60 is held only by the row with id -5, yet it is listed next to 50.
    QTest::newRow("tipos de formularios") << true << 1 << ListaTipos{{50, "Empresa"}, {60, "Libre"}}
                                          << 50 << QStringList{"Empresa", "Oculto F"};
}

// A type that only rows of other programs hold is listed, and so are those
// rows among the templates of their type.
void TestMantenimientoListados::tiposPorPestana()
{
    QFETCH(bool, formulario);
    QFETCH(int, tab);
    QFETCH(ListaTipos, tipos);
    QFETCH(int, tipoElegido);
    QFETCH(QStringList, plantillas);
    crear(false, {{1, "Libre A", 0, "a"},
                  {2, "Docs B", 4000, "b"},
                  {-3, "Oculto", 4010, "c"},
                  {4, "Fuera", 4200, "d"}});
    crear(true, {{1, "F libre", 0, "a"},
                 {2, "Empresa", 50, "b"},
                 {-4, "Oculto F", 50, "c"},
                 {-5, "Otro", 60, "d"}});
    std::unique_ptr<TFormMantenimientoPlantillas> v;
    if (formulario)
        v = std::make_unique<TFormMantenimientoFormularios>();
    else
        v = std::make_unique<TFormMantenimientoListados>();
    v->FormShow();
    // FormShow opens on the second tab, and CargarTipos is what switches to the requested one.
    QCOMPARE(v->PageControl->currentIndex(), 1);
    v->CargarTipos(tab);
    QCOMPARE(v->PageControl->currentIndex(), tab);
    QCOMPARE(Tipos(*v), tipos);
    // Standing on the type fills qPlantillas with that type's templates, which Nombres then reads.
    QVERIFY(v->qTipos->locate(v->Diferencias().campoTipo, tipoElegido));
    QCOMPARE(Nombres(*v), plantillas);
}

// Rows of other programs are listed, but the editors never stand on another
// template while one of them is current: nothing acts, nothing is deleted.
void TestMantenimientoListados::filaOcultaNoDejaActuarSobreOtra()
{
    crear(false, {{2, "Docs B", 4000, "b"}, {-3, "Oculto", 4010, "c"}});
    TFormMantenimientoListados v;
    v.FormShow();
    // On type 4000 a visible template is current, so the editors are enabled.
    QVERIFY(v.qTipos->locate(QStringLiteral("TIPOLISTADO"), 4000));
    QVERIFY(v.PlantillaSeleccionada());
    QVERIFY(v.EditNombre->isEnabled());
    // Type 4010 holds only the other program's row: it is listed, but nothing counts as selected,
    // and the editors are cleared and disabled.
    QVERIFY(v.qTipos->locate(QStringLiteral("TIPOLISTADO"), 4010));
    QCOMPARE(Nombres(v), QStringList{"Oculto"});
    QVERIFY(!v.PlantillaSeleccionada());
    QCOMPARE(v.EditNombre->text(), QString());
    QCOMPARE(v.MemoObservaciones->toPlainText(), QString());
    for (QWidget* w : std::initializer_list<QWidget*>{v.EditNombre, v.BotonEditar, v.BotonVer,
                                                      v.BotonExportar, v.BotonBorrar})
        QVERIFY2(!w->isEnabled(), qPrintable(w->objectName()));

    // Deleting is confirmed in advance, so only the hidden-row rule can stop the delete and the
    // actions.
    presentador_->Responder(Tipo::Confirmacion, true);
    v.BorrarClick();
    v.BotonAccionClick(TDatosInformes::Editar);
    v.BotonAccionClick(TDatosInformes::Exportar);
    // Both rows are still there, the designer was never called and no file dialog opened.
    QCOMPARE(cuantos(QStringLiteral("LISTADOS")), 2);
    QVERIFY(motor_->llamadas.isEmpty());
    QVERIFY(presentador_->De(Tipo::Fichero).isEmpty());
    // Moving back to type 4000 fills the editors with Docs B again.
    QVERIFY(v.qTipos->locate(QStringLiteral("TIPOLISTADO"), 4000));
    QCOMPARE(v.EditNombre->text(), QStringLiteral("Docs B"));
    QCOMPARE(v.MemoObservaciones->toPlainText(), QStringLiteral("notas de Docs B"));
}

void TestMantenimientoListados::editarYBorrarActuanSobreLaElegida()
{
    crear(false, {{2, "Alfa", 4000, "alfa"}, {3, "Beta", 4000, "beta"}, {4, "Gamma", 4000, "g"}});
    TFormMantenimientoListados v;
    v.FormShow();
    // Standing on Beta by id must put its name in the editor.
    QVERIFY(v.qPlantillas->locate(QStringLiteral("IDLISTADOS"), 3));
    QCOMPARE(v.EditNombre->text(), QStringLiteral("Beta"));
    v.BotonAccionClick(TDatosInformes::Editar);
    // Editing opens the designer with exactly the bytes of the current row.
    QCOMPARE(motor_->Tipos(), QStringList{"disenar"});
    QCOMPARE(motor_->llamadas[0].plantilla, QByteArray("beta"));

    // The delete must remove the located row, id 4, and leave the others listed.
    QVERIFY(v.qPlantillas->locate(QStringLiteral("IDLISTADOS"), 4));
    presentador_->Responder(Tipo::Confirmacion, true);
    v.BorrarClick();
    QCOMPARE(
        Valor(base(), QStringLiteral("SELECT COUNT(*) FROM LISTADOS WHERE IDLISTADOS = 4")).toInt(),
        0);
    QCOMPARE(Nombres(v), (QStringList{"Alfa", "Beta"}));
}

// Whether an other-program form of the same type exists, and whether the delete is then expected
// to go through.
void TestMantenimientoListados::ultimoFormularioDeSuTipo_data()
{
    QTest::addColumn<bool>("otroOculto");
    QTest::addColumn<bool>("borrado");
    QTest::newRow("el único del tipo") << false << false;
    QTest::newRow("con otro de otro programa") << true << true;
}

// The count behind the rule includes rows of other programs; a listing has no
// such rule.
void TestMantenimientoListados::ultimoFormularioDeSuTipo()
{
    QFETCH(bool, otroOculto);
    QFETCH(bool, borrado);
    // With a single form of type 50, the delete is refused with a notice. An extra row with id -4
    // of that type counts, so the delete is allowed.
    crear(true, {{2, "Empresa", 50, "b"}});
    if (otroOculto)
        crear(true, {{-4, "Oculto F", 50, "c"}});
    TFormMantenimientoFormularios v;
    v.FormShow();
    QVERIFY(v.qPlantillas->locate(QStringLiteral("IDFORMULARIOS"), 2));
    presentador_->Responder(Tipo::Confirmacion, true);
    v.BorrarClick();
    const int queda =
        Valor(base(), QStringLiteral("SELECT COUNT(*) FROM FORMULARIOS WHERE IDFORMULARIOS = 2"))
            .toInt();
    QCOMPARE(queda, borrado ? 0 : 1);
    const auto avisos = presentador_->De(Tipo::Aviso);
    QCOMPARE(avisos.size(), borrado ? 0 : 1);
    if (!borrado)
        QCOMPARE(avisos[0].aviso.Texto, QStringLiteral("No se puede eliminar el formulario,\n"
                                                       "porque es el último formulario de su "
                                                       "tipo."));

    // A listing that is the only one of its type is still deleted, and the whole LISTADOS table
    // ends up empty.
    crear(false, {{7, "Único", 4000, "u"}});
    TFormMantenimientoListados l;
    l.FormShow();
    presentador_->Responder(Tipo::Confirmacion, true);
    l.BorrarClick();
    QCOMPARE(cuantos(QStringLiteral("LISTADOS")), 0);
}

// Both ways that post, Accept and Close answered yes, are tried with a missing template or with a
// name of blanks; each row gives the message expected.
void TestMantenimientoListados::salirSinPlantillaNoGraba_data()
{
    QTest::addColumn<bool>("cerrar");
    QTest::addColumn<QString>("nombre");
    QTest::addColumn<QByteArray>("plantilla");
    QTest::addColumn<QString>("aviso");
    const QString sinPlantilla = QStringLiteral("No hay un listado definido");
    const QString sinNombre = QStringLiteral("Este valor no puede ser nulo");
    QTest::newRow("Aceptar sin plantilla") << false << "Otro" << QByteArray() << sinPlantilla;
    QTest::newRow("Cerrar respondiendo sí, sin plantilla")
        << true << "Otro" << QByteArray() << sinPlantilla;
    QTest::newRow("Aceptar, nombre de blancos") << false << "   " << QByteArray("p") << sinNombre;
    QTest::newRow("Cerrar respondiendo sí, nombre de blancos")
        << true << "  " << QByteArray("p") << sinNombre;
}

// The name and the template are required on every way that posts.
void TestMantenimientoListados::salirSinPlantillaNoGraba()
{
    QFETCH(bool, cerrar);
    QFETCH(QString, nombre);
    QFETCH(QByteArray, plantilla);
    QFETCH(QString, aviso);
    crear(false, {{2, "Vacío", 4000, plantilla}});
    TFormMantenimientoListados v;
    v.FormShow();
    // Puts the row into edit with the new name, so leaving the window has to post it.
    datos().tListados->edit();
    datos().tListados->fieldByName(QStringLiteral("NOMBRE")).setValue(nombre);
    // An answer is queued for the error notice, so it does not block.
    presentador_->Responder(Tipo::AvisoError, true);
    if (cerrar) {
        presentador_->Responder(Tipo::Confirmacion, true);
        v.CerrarClick();
    } else {
        v.AceptarClick();
    }
    const auto errores = presentador_->De(Tipo::AvisoError);
    const auto avisos = presentador_->De(Tipo::Aviso);
    // The case accepts one message of either kind: an error notice, checked by its short text, or
    // a plain notice, checked by its title.
    QCOMPARE(errores.size() + avisos.size(), 1);
    if (!errores.isEmpty()) {
        QCOMPARE(errores[0].error.Titulo, QStringLiteral("Aviso"));
        QCOMPARE(errores[0].error.TextoCorto, aviso);
    } else {
        QCOMPARE(avisos[0].aviso.Titulo, aviso);
    }
    // The row stays in edit, the stored name is still "Vacío", and no commit question was ever
    // asked.
    QVERIFY(datos().tListados->isEditing());
    QCOMPARE(Valor(base(), QStringLiteral("SELECT NOMBRE FROM LISTADOS")).toString(),
             QStringLiteral("Vacío"));
    QVERIFY(preguntas_->preguntas.isEmpty());
}

// The last column is the action number passed to CrearClick, with an empty or blank name in each
// row.
void TestMantenimientoListados::nuevoSinNombreAvisa_data()
{
    QTest::addColumn<bool>("formulario");
    QTest::addColumn<QString>("nombre");
    QTest::addColumn<int>("accion");
    QTest::newRow("listado vacío, fichero") << false << QString() << 1;
    QTest::newRow("listado de blancos, copia") << false << QStringLiteral("   ") << 7;
    QTest::newRow("formulario vacío, copia") << true << QString() << 7;
}

void TestMantenimientoListados::nuevoSinNombreAvisa()
{
    QFETCH(bool, formulario);
    QFETCH(QString, nombre);
    QFETCH(int, accion);
    crear(formulario, {{2, "Uno", formulario ? 50 : 4000, "uno"}});
    std::unique_ptr<TFormMantenimientoPlantillas> v;
    if (formulario)
        v = std::make_unique<TFormMantenimientoFormularios>();
    else
        v = std::make_unique<TFormMantenimientoListados>();
    v->FormShow();
    int resultado = -1;
    // The step fills the name, presses create, and records the dialog's result right away. It then
    // returns Rejected, so NuevoClick sees a cancel and asks whether to drop the new row.
    conductor_->nuevo = [&](TFormNuevo& n) {
        n.FuentePlantilla->dataSet()->fieldByName(QStringLiteral("NOMBRE")).setValue(nombre);
        n.CrearClick(accion);
        resultado = Resultado(n);
        return QDialog::Rejected;
    };
    presentador_->Responder(Tipo::Confirmacion, true); // cancel the new row
    v->NuevoClick();
    const auto avisos = presentador_->De(Tipo::Aviso);
    QCOMPARE(avisos.size(), 1);
    QCOMPARE(avisos[0].aviso.Titulo, QStringLiteral("Este valor no puede ser nulo"));
    QCOMPARE(avisos[0].aviso.Texto,
             formulario ? QStringLiteral("Teclee un nombre para el formulario y pulse INTRO")
                        : QStringLiteral("Teclee un nombre para el listado y pulse INTRO"));
    // The empty name must not accept the dialog, so its result stays Rejected.
    QCOMPARE(resultado, int(QDialog::Rejected));
    QVERIFY(presentador_->De(Tipo::Fichero).isEmpty());
    QVERIFY(!v->Tabla().isEditing());
    // Cancelling left the table out of edit, with only the row crear wrote.
    QCOMPARE(cuantos(v->Diferencias().tabla), 1);
}

void TestMantenimientoListados::nuevoCopiandoOtro_data()
{
    QTest::addColumn<QString>("elegido");
    QTest::addColumn<QByteArray>("copiado");
    // Beta's bytes include a NUL, so a copy cut short at the first NUL would not compare equal.
    QTest::newRow("elegido Beta") << QStringLiteral("beta") << QByteArray("BETA\0bytes", 10);
    QTest::newRow("sin elegir") << QString() << QByteArray();
}

// The copy stores the other template's bytes in the new row; OK without a
// choice copies nothing, and the row without a template is not posted.
void TestMantenimientoListados::nuevoCopiandoOtro()
{
    QFETCH(QString, elegido);
    QFETCH(QByteArray, copiado);
    crear(false, {{2, "Alfa", 4000, "ALFA"},
                  {3, "Beta", 4000, QByteArray("BETA\0bytes", 10)},
                  {4, "Libre", 0, "LIBRE"}});
    TFormMantenimientoListados v;
    v.FormShow();
    // Standing on type 4000 gives the new row that type, and the copy dialog is offered it.
    QVERIFY(v.qTipos->locate(QStringLiteral("TIPOLISTADO"), 4000));
    int ofrecidoTipo = -1;
    // The copy step records the type it was offered. It enters the chosen name only when there is
    // one, then confirms and accepts, and returns the dialog's own result.
    conductor_->copia = [&](TFormCopiarPlantillaBase& c) {
        ofrecidoTipo = c.TipoPlantilla;
        if (!elegido.isEmpty()) {
            c.EditPlantilla->setText(elegido);
            c.EditPlantilla->ConfirmarCambios();
        }
        presentador_->Responder(Tipo::Confirmacion, true);
        c.AceptarClick();
        return Resultado(c);
    };
    conductor_->nuevo = [&](TFormNuevo& n) {
        db::DataSet& tabla = *n.FuentePlantilla->dataSet();
        // QVERIFY and QCOMPARE expand to a plain return, which does not compile inside a lambda
        // returning int, so each check is wrapped in a void lambda called on the spot.
        [&] { QVERIFY(tabla.state() == db::DataSetState::Insert); }();
        [&] { QCOMPARE(tabla.fieldByName(QStringLiteral("TIPOLISTADO")).asInteger(), 4000); }();
        tabla.fieldByName(QStringLiteral("NOMBRE")).setValue(QStringLiteral("Nuevo"));
        n.CrearClick(TDatosInformes::CopiarDesdeOtro);
        return Resultado(n);
    };
    // Answers the commit question that posting the new row asks.
    preguntas_->Responder(true); // the commit question of the post
    if (copiado.isEmpty())
        presentador_->Responder(Tipo::AvisoError, true);
    v.NuevoClick();
    QCOMPARE(ofrecidoTipo, 4000);
    // Without a copied template the post is refused: one error notice, the row still in edit, and
    // only the three original rows stored.
    if (copiado.isEmpty()) {
        QCOMPARE(presentador_->De(Tipo::AvisoError).size(), 1);
        QVERIFY(datos().tListados->isEditing());
        QCOMPARE(cuantos(QStringLiteral("LISTADOS")), 3);
        return;
    }
    QVERIFY(!datos().tListados->isEditing());
    QCOMPARE(guardado(QStringLiteral("Nuevo")), copiado);
    QCOMPARE(Valor(base(), QStringLiteral("SELECT TIPOLISTADO FROM LISTADOS WHERE NOMBRE = "
                                          "'Nuevo'"))
                 .toInt(),
             4000);
    // The source row must be unchanged after the copy.
    QCOMPARE(guardado(QStringLiteral("Beta")), copiado);
    QCOMPARE(Nombres(v), (QStringList{"Alfa", "Beta", "Nuevo"}));
    QCOMPARE(v.EditNombre->text(), QStringLiteral("Nuevo"));
}

void TestMantenimientoListados::nuevoEnTipoDeFilasOcultas()
{
    // The only row of type 4010 belongs to another program, yet a new template can still be
    // started on that type.
    crear(false, {{-3, "Oculto", 4010, "OCULTO"}});
    TFormMantenimientoListados v;
    v.FormShow();
    QVERIFY(v.qTipos->locate(QStringLiteral("TIPOLISTADO"), 4010));
    int tipo = -1;
    conductor_->nuevo = [&](TFormNuevo& n) {
        // The step only records the type the new row got, then cancels, and the cancel is
        // confirmed.
        tipo = n.FuentePlantilla->dataSet()->fieldByName(QStringLiteral("TIPOLISTADO")).asInteger();
        return QDialog::Rejected;
    };
    presentador_->Responder(Tipo::Confirmacion, true);
    v.NuevoClick();
    QCOMPARE(tipo, 4010);
    QVERIFY(!datos().tListados->isEditing());
}

// The new template's notes as a user types them: a box of several lines on
// OBSERVACIONES whose long text wraps at words with a vertical scroll bar,
// its caption highlighted while it has the focus, Enter moving on.
void TestMantenimientoListados::observacionesDelNuevo()
{
    crear(false, {{2, "Uno", 4000, "uno"}});
    TFormMantenimientoListados v;
    v.FormShow();
    const QString texto =
        QStringLiteral("Listado mensual de facturas de compra, agrupado por proveedor y ordenado "
                       "por fecha de entrada, para la revision del departamento de contabilidad");
    bool multilinea = false, barra = false, resaltada = false, sigue = false;
    int lineas = 0;
    QString enCaja, enCampo;
    // The dialog is really shown: the name is typed and Return pressed, which must move focus to
    // the notes box. Then the long text is typed there, and Return is pressed again to move on. If
    // the window never becomes active, or the box does not get focus, the step returns early and
    // the flags left false make the checks below fail.
    conductor_->nuevo = [&](TFormNuevo& n) {
        n.show();
        if (!QTest::qWaitForWindowActive(&n))
            return int(QDialog::Rejected);
        QTest::keyClicks(n.EditNombre, QStringLiteral("Mensual"));
        QTest::keyClick(n.EditNombre, Qt::Key_Return);
        auto* notas = qobject_cast<QPlainTextEdit*>(
            n.findChild<QWidget*>(QStringLiteral("EditObservaciones")));
        multilinea = notas && notas->hasFocus();
        if (!multilinea)
            return int(QDialog::Rejected);
        QTest::keyClicks(notas, texto);
        resaltada = n.LabelObservaciones->font().bold();
        barra = notas->verticalScrollBar()->isVisible();
        // The whole text is one paragraph, so more than one line in the first block means it
        // wrapped.
        lineas = notas->document()->firstBlock().layout()->lineCount();
        n.grab().save(QStringLiteral("/tmp/h2_nuevo_listado_observaciones.png"));
        QTest::keyClick(notas, Qt::Key_Return);
        // Return must move focus on rather than add a line break, which the equal texts below also
        // confirm.
        sigue = !notas->hasFocus();
        enCaja = notas->toPlainText();
        enCampo =
            n.FuentePlantilla->dataSet()->fieldByName(QStringLiteral("OBSERVACIONES")).asString();
        return int(QDialog::Rejected);
    };
    presentador_->Responder(Tipo::Confirmacion, true); // cancel the new row
    v.NuevoClick();
    QVERIFY(multilinea);
    QVERIFY(resaltada);
    QVERIFY(barra);
    QVERIFY2(lineas > 1, qPrintable(QString::number(lineas)));
    QVERIFY(sigue);
    QCOMPARE(enCaja, texto);
    QCOMPARE(enCampo, texto);
}

// The expected id is 0 whenever nothing is chosen. "oculto" in lower case still finds the row
// named Oculto.
void TestMantenimientoListados::dialogoDeCopia_data()
{
    QTest::addColumn<bool>("formulario");
    QTest::addColumn<QString>("texto");
    QTest::addColumn<bool>("confirma");
    QTest::addColumn<int>("id");
    QTest::newRow("listado elegido") << false << "Beta" << true << 3;
    QTest::newRow("listado de otro programa") << false << "oculto" << true << -4;
    QTest::newRow("el actual no se ofrece") << false << "Alfa" << true << 0;
    QTest::newRow("otro tipo no se ofrece") << false << "Libre" << true << 0;
    QTest::newRow("no confirmado") << false << "Beta" << false << 0;
    QTest::newRow("formulario elegido") << true << "Beta" << true << 3;
    QTest::newRow("formulario actual") << true << "Alfa" << true << 0;
}

// The other templates of the type, rows of other programs included; the id
// chosen only when the choice is confirmed.
void TestMantenimientoListados::dialogoDeCopia()
{
    QFETCH(bool, formulario);
    QFETCH(QString, texto);
    QFETCH(bool, confirma);
    QFETCH(int, id);
    const int tipo = formulario ? 50 : 4000;
    crear(formulario, {{2, "Alfa", tipo, "a"},
                       {3, "Beta", tipo, "b"},
                       {-4, "Oculto", tipo, "o"},
                       {5, "Libre", 0, "l"}});
    QString titulo;
    conductor_->copia = [&](TFormCopiarPlantillaBase& c) {
        titulo = c.windowTitle();
        c.EditPlantilla->setText(texto);
        c.EditPlantilla->ConfirmarCambios();
        presentador_->Responder(Tipo::Confirmacion, confirma);
        c.AceptarClick();
        return Resultado(c);
    };
    // The last argument, 2, is the current template, Alfa, which is not offered. Libre has another
    // type and is not offered either.
    QCOMPARE(ElegirOtraPlantilla(formulario, tipo, 2), id);
    QCOMPARE(titulo, QStringLiteral("Copiar Plantilla"));
    // Every row asks exactly one confirmation, with this wording.
    const auto preguntas = presentador_->De(Tipo::Confirmacion);
    QCOMPARE(preguntas.size(), 1);
    QCOMPARE(preguntas[0].confirmacion.Texto, QStringLiteral("¿ Confirma los cambios ?"));
}

// F2 on the copy dialog's box holding part of a name opens the small window:
// every other template of the type, the list standing on the one so named.
void TestMantenimientoListados::copiaBuscaEntreTodas()
{
    crear(false, {{2, "Alfa", 4000, "a"},
                  {3, "Beta", 4000, "b"},
                  {-4, "Oculto", 4000, "o"},
                  {5, "Libre", 0, "l"}});
    // Nothing is chosen: the window is only looked at.
    prueba::BusquedaGuionada b;
    conductor_->copia = [](TFormCopiarPlantillaBase& c) {
        c.EditPlantilla->setText(QStringLiteral("oc"));
        // F2 with "oc" typed opens the search window; the step then cancels.
        QTest::keyClick(c.EditPlantilla, Qt::Key_F2);
        return int(QDialog::Rejected);
    };
    ElegirOtraPlantilla(false, 4000, 2);
    QCOMPARE(b.ventanas, 1);
    // Listed: Beta and the other program's row. Not listed: Alfa, the current one, and Libre, of
    // another type.
    QCOMPARE(b.vista.listados, (QStringList{"Beta", "Oculto"}));
    QCOMPARE(b.vista.actual, QStringLiteral("Oculto"));
    QVERIFY(!b.vista.otras);
}

void TestMantenimientoListados::impresoraElegida()
{
    crear(false, {{2, "Alfa", 4000, "ALFA"}});
    TFormMantenimientoListados v;
    v.FormShow();
    // findText gives -1 when the name is absent, so a result above 0 means Almacen is listed and
    // is not the first entry.
    const int almacen = v.ComboImpresora->findText(QStringLiteral("Almacen"));
    QVERIFY(almacen > 0);
    v.ImpresoraElegida(almacen);
    // Answers the commit question of the post, so the chosen printer is stored in
    // IMPRESORADEFECTO.
    preguntas_->Responder(true);
    v.AceptarClick();
    QCOMPARE(Valor(base(), QStringLiteral("SELECT IMPRESORADEFECTO FROM LISTADOS")).toString(),
             QStringLiteral("Almacen"));
    QCOMPARE(v.ComboImpresora->currentText(), QStringLiteral("Almacen"));
}

// Every row, hidden ones too, sorted by type name downwards; a second press
// does not add the rows again; the index names the files written.
void TestMantenimientoListados::exportacionGlobal()
{
    // The slash of "Libre/Uno" cannot stay in a file name, and the result clashes with
    // "Libre-Uno", so one of the two files gets the "_2" suffix.
    crear(false, {{1, "Libre/Uno", 0, "L1"},
                  {2, "Docs", 4000, "D"},
                  {-3, "Tipos", 4010, "T"},
                  {4, "Libre-Uno", 0, "L2"}});
    QTemporaryDir destino;
    QVERIFY(destino.isValid());
    // The folder selector will be accepted with this folder.
    conductor_->carpeta = destino.path();
    TFormMantenimientoListados v;
    v.FormShow();
    v.ExportacionGlobalClick();
    // The second press must not add the rows again: there are still 4 records, not 8.
    v.ExportacionGlobalClick();
    QCOMPARE(v.CarpetaExportacion, destino.path());
    QVERIFY(!v.PanelExportacion->isHidden());
    QCOMPARE(v.RxExportacionGlobal->recordCount(), 4);
    // After sorting by type name downwards, the first record is that of type 4010.
    QCOMPARE(v.RxExportacionGlobal->fieldByName(QStringLiteral("NombreTipoListado")).asString(),
             QStringLiteral("Listado Tipo Documentos"));
    // Every row is marked before exporting.
    v.SeleccionarTodos(true);
    v.ExportarAceptarClick();
    QCOMPARE(presentador_->De(Tipo::Mensaje).size(), 1);
    QCOMPARE(presentador_->De(Tipo::Mensaje)[0].texto,
             QStringLiteral("El Proceso de Exportación se ha realizado correctamente"));
    // A finished export hides the panel and closes the in-memory list.
    QVERIFY(v.PanelExportacion->isHidden());
    QVERIFY(!v.RxExportacionGlobal->isActive());
    QStringList ficheros = QDir(destino.path()).entryList(QDir::Files, QDir::Name);
    QCOMPARE(ficheros, (QStringList{"Docs.QR2", "Libre-Uno.QR2", "Libre-Uno_2.QR2", "Listados.QRX",
                                    "Tipos.QR2"}));
    QFile indice(QDir(destino.path()).filePath(QStringLiteral("Listados.QRX")));
    QVERIFY(indice.open(QIODevice::ReadOnly));
    const QByteArray bytes = indice.readAll();
    // The index holds one 464-byte record per template, in the sorted order, with the type name
    // starting at offset 1 of each record.
    QCOMPARE(bytes.size(), 4 * 464);
    QCOMPARE(bytes.mid(1, 23), QByteArray("Listado Tipo Documentos"));
    QCOMPARE(bytes.mid(464 + 1, 18), QByteArray("Listado Documentos"));
    QCOMPARE(bytes.mid(2 * 464 + 1, 5), QByteArray("Libre"));
    // Offset 102 of each record holds the length of the file name that starts at 103. The fourth
    // record starts at 3 * 464 = 1392, so its length is at 1494 and its name at 1495.
    QCOMPARE(bytes.mid(3 * 464 + 103, bytes.at(3 * 464 + 102)), QByteArray("Libre-Uno_2.QR2"));
}

void TestMantenimientoListados::exportacionSinCarpeta()
{
    // The conductor's folder is left empty, so the directory selector is rejected.
    crear(false, {{2, "Docs", 4000, "D"}});
    TFormMantenimientoListados v;
    v.FormShow();
    v.ExportacionGlobalClick();
    QVERIFY(!v.PanelExportacion->isHidden());
    v.ExportarAceptarClick();
    QCOMPARE(presentador_->De(Tipo::Mensaje).size(), 1);
    QCOMPARE(presentador_->De(Tipo::Mensaje)[0].texto,
             QStringLiteral("Debe de seleccionar un directorio para Exportar los Listados"));
    // Without a folder, the notice is shown and the panel stays open for another try.
    QVERIFY(!v.PanelExportacion->isHidden());
}

// Opened on the third listing of a type, the designer opens on that one, once.
void TestMantenimientoListados::abrirEnUnListadoDado()
{
    crear(false,
          {{2, "A", 4010, "a"}, {3, "B", 4010, "b"}, {5, "C", 4010, "c"}, {6, "D", 4000, "d"}});
    TFormMantenimientoListados v;
    // The starting type and id are set before FormShow, which uses them.
    v.TipoListadoInicial = 4010;
    v.IdListadoInicial = 5;
    v.FormShow();
    // Opening on id 5 of type 4010 starts the designer once, with C's bytes, and puts the editors
    // on C.
    QCOMPARE(motor_->Tipos(), QStringList{"disenar"});
    QCOMPARE(motor_->llamadas[0].plantilla, QByteArray("c"));
    QCOMPARE(v.qTipos->fieldByName(QStringLiteral("TIPOLISTADO")).asInteger(), 4010);
    QCOMPARE(v.EditNombre->text(), QStringLiteral("C"));
    // A second FormShow must not open the designer again.
    v.FormShow();
    QCOMPARE(motor_->llamadas.size(), 1);
}

// A full application is needed, because the cases create windows and one of them is shown and
// typed into.
QTEST_MAIN(TestMantenimientoListados)
#include "tst_mantenimientolistados.moc"
