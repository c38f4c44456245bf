// The listing maintenance window on a real X display with a window manager,
// worked with real clicks and keys while its questions and dialogs run their
// own modal loops: a row picked in the list while a template is edited,
// "Nuevo" during an edit, and the busy cursor around the file dialog and the
// designer of a new listing and of a printed form.

#include "MotorPrueba.h"

#include <ArchivoPrueba.h>
#include <GuionUsuario.h>
#include <MantenimientoListados.h>
#include <ModuloDatosInformes.h>
#include <NuevoListado.h>
#include <PantallaX.h>
#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <kvDBEdit.h>
#include <kvDBGrid.h>
#include <kvIBDataSet.h>
#include <kvIBQuery.h>
#include <memory>
#include <messages/Impresoras.h>
#include <messages/Presentador.h>
#include <messages/PresentadorVentanas.h>

using namespace prueba;

namespace {

// The display the whole suite runs on, started before the application.
PantallaX* pantalla = nullptr;

// The template of the list's current row, of the table's, and the name the
// editor shows.
struct TVisto
{
    int lista = 0;
    int tabla = 0;
    QString nombre;
    bool editando = false;
};

TVisto Visto(TFormMantenimientoListados& v)
{
    TVisto visto;
    if (v.qPlantillas->isActive() && !v.qPlantillas->isEmpty())
        visto.lista = v.qPlantillas->fieldByName(QStringLiteral("IDLISTADOS")).asInteger();
    TkvIBDataSet& tabla = v.Tabla();
    if (tabla.isActive() && !tabla.isEmpty())
        visto.tabla = tabla.fieldByName(QStringLiteral("IDLISTADOS")).asInteger();
    visto.nombre = v.EditNombre->text();
    visto.editando = tabla.isEditing();
    return visto;
}

// The list's row that shows `nombre`, as a point on the screen.
QPoint FilaDe(TkvDBGrid& rejilla, const QString& nombre)
{
    QAbstractItemModel* modelo = rejilla.model();
    for (int fila = 0; fila < modelo->rowCount(); ++fila) {
        const QModelIndex celda = modelo->index(fila, 0);
        if (modelo->data(celda).toString().trimmed() == nombre)
            return rejilla.viewport()->mapToGlobal(rejilla.visualRect(celda).center());
    }
    return {-1, -1};
}

// The modal question in front whose text holds `texto`.
QPointer<QMessageBox> Pregunta(const QString& texto)
{
    auto* caja = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    return caja && caja->text().contains(texto) ? caja : nullptr;
}

// The visible button of the modal window in front that reads `texto`.
QPointer<QAbstractButton> BotonDelModal(const QString& texto)
{
    QWidget* modal = QApplication::activeModalWidget();
    if (!modal)
        return nullptr;
    for (QAbstractButton* b : modal->findChildren<QAbstractButton*>()) {
        if (b->isVisible() && b->text().remove(QLatin1Char('&')) == texto)
            return b;
    }
    return nullptr;
}

const QString kPreguntaCommit = QStringLiteral("¿Confirma los cambios para el Listado?");

// The busy cursor is up.
bool Reloj()
{
    const QCursor* cursor = QGuiApplication::overrideCursor();
    return cursor && cursor->shape() == Qt::WaitCursor;
}

// Whether the busy cursor was up just before and just after each dialog the
// program opened through these two, that is while it prepared the dialog and
// once the dialog was closed.
struct TRelojAlrededor
{
    QStringList antes;
    QStringList despues;
    void Anotar(QStringList& lista, const char* que) const
    {
        lista << QLatin1String(que) +
                     (Reloj() ? QStringLiteral(": busy") : QStringLiteral(": arrow"));
    }
};

// The real file dialogs, noting the cursor around them.
class TPresentadorAnotado : public TPresentadorVentanas
{
public:
    explicit TPresentadorAnotado(TRelojAlrededor& notas) : notas_(notas) {}
    std::optional<QString> Fichero(const TDatosDialogoFichero& datos) override
    {
        notas_.Anotar(notas_.antes, "file dialog");
        const std::optional<QString> elegido = TPresentadorVentanas::Fichero(datos);
        notas_.Anotar(notas_.despues, "file dialog");
        return elegido;
    }

private:
    TRelojAlrededor& notas_;
};

// The program's engine and its real designer, noting the cursor around the
// designer and while a printed form's pages are prepared.
class TMotorAnotado : public TMotorInformes
{
public:
    explicit TMotorAnotado(TRelojAlrededor& notas) : real_(MotorInformes()), notas_(notas)
    {
        EstablecerMotorInformes(this);
    }
    ~TMotorAnotado() override { EstablecerMotorInformes(nullptr); }
    TMotorAnotado(const TMotorAnotado&) = delete;
    TMotorAnotado& operator=(const TMotorAnotado&) = delete;

    bool Disenar(QByteArray& plantilla, bool& guardada, const QString& titulo,
                 const TDatosInforme& datos) override
    {
        notas_.Anotar(notas_.antes, "designer");
        const bool abierta = real_.Disenar(plantilla, guardada, titulo, datos);
        notas_.Anotar(notas_.despues, "designer");
        return abierta;
    }
    bool Previsualizar(const QByteArray& plantilla, const TDatosInforme& datos) override
    {
        return real_.Previsualizar(plantilla, datos);
    }
    bool Imprimir(const QByteArray& plantilla, const TDatosInforme& datos, const QString& impresora,
                  int copias) override
    {
        return real_.Imprimir(plantilla, datos, impresora, copias);
    }
    void GuardarPaginas(const QByteArray& plantilla, const TDatosInforme& datos,
                        const QString& ruta) override
    {
        notas_.Anotar(notas_.antes, "pages");
        real_.GuardarPaginas(plantilla, datos, ruta);
    }

private:
    TMotorInformes& real_;
    TRelojAlrededor& notas_;
};

// A printed form of one line of text and no data set: the listing of
// types, its field turned into a text.
QByteArray PlantillaCarta()
{
    report::Template t = report::templatefile::read(PlantillaDeTipos());
    t.title = QStringLiteral("Carta");
    t.reportDataSet.clear();
    report::Item& texto = t.bands.front().items.front();
    texto.kind = report::Item::Kind::Text;
    texto.field.clear();
    texto.text = QStringLiteral("Estimado cliente");
    return report::templatefile::write(t);
}

// The modal window in front when it is a `T` whose title starts with `titulo`.
template <typename T> QPointer<T> ModalDe(const QString& titulo)
{
    auto* modal = qobject_cast<T*>(QApplication::activeModalWidget());
    return modal && modal->isActiveWindow() && modal->windowTitle().startsWith(titulo) ? modal
                                                                                       : nullptr;
}

} // namespace

class TestPantallaPlantillas : public QObject
{
    Q_OBJECT

public:
    // The suite's display, for the helpers of this file too.
    explicit TestPantallaPlantillas(PantallaX& x) { pantalla = &x; }
    ~TestPantallaPlantillas() override { pantalla = nullptr; }

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase() { entorno_.reset(); }

    void otraFilaDuranteLaEdicion_data();
    void otraFilaDuranteLaEdicion();
    void nuevoDuranteLaEdicion();
    void nuevoDesdeFicheroSinReloj();
    void disenadorDeFormularioSinReloj();

private:
    db::Database& base() { return modulo_->sesion.BaseDatos; }
    QString nombreGuardado(int id)
    {
        return Valor(base(), QStringLiteral("SELECT NOMBRE FROM LISTADOS WHERE IDLISTADOS = :ID"),
                     {id})
            .toString();
    }
    // Shows the window, clicks into "Nombre" and adds "2" to Alfa's name.
    void editarAlfa(GuionUsuario& u);
    QString captura(const char* nombre) const;
    // Waits for the designer captioned `titulo`, notes whether the busy
    // cursor is up, closes it with "Cerrar" and answers Yes to the commit
    // question `pregunta`, noting the cursor again there and once back.
    void cerrarDisenador(GuionUsuario& u, const QString& titulo, const QString& pregunta,
                         QList<bool>& reloj);

    std::unique_ptr<EntornoArchivo> entorno_;
    std::unique_ptr<ModuloArchivo> modulo_;
    std::unique_ptr<TPresentadorVentanas> presentador_;
    std::unique_ptr<TDatosInformes> informes_;
    std::unique_ptr<QTemporaryDir> carpeta_;
    std::unique_ptr<TFormMantenimientoListados> ventana_;
};

void TestPantallaPlantillas::initTestCase()
{
    PrepararProceso();
    SALTAR_SIN_SERVIDOR();
    entorno_ = EntornoActualizado();
}

// Two document listings, Alfa (1) and Beta (2), each with its template.
void TestPantallaPlantillas::init()
{
    ReiniciarSesion();
    Sesion().NombreUsuario = QStringLiteral("ana");
    carpeta_ = std::make_unique<QTemporaryDir>();
    QVERIFY(carpeta_->isValid());
    qputenv("LEGAJARIO_HOME", QFile::encodeName(carpeta_->path()));
    qputenv("XDG_CACHE_HOME", QFile::encodeName(carpeta_->filePath(QStringLiteral("cache"))));
    EstablecerFuenteImpresoras({[] { return QStringList{QStringLiteral("Oficina")}; },
                                [] { return QStringLiteral("Oficina"); }});
    presentador_ = std::make_unique<TPresentadorVentanas>();
    EstablecerPresentador(presentador_.get());
    modulo_ = std::make_unique<ModuloArchivo>(entorno_->modulo, entorno_->comercial,
                                              entorno_->administracion);
    informes_ = std::make_unique<TDatosInformes>();
    Ejecutar(base(), QStringLiteral("DELETE FROM LISTADOS"));
    Ejecutar(base(), QStringLiteral("SET GENERATOR GENIDLISTADOS TO 100"));
    for (const auto& [id, nombre] : {std::pair{1, "Alfa"}, std::pair{2, "Beta"}})
        Ejecutar(base(),
                 QStringLiteral("INSERT INTO LISTADOS (IDLISTADOS, NOMBRE, LISTADO, TIPOLISTADO, "
                                "USUARIOALTA) VALUES (:ID, :NOMBRE, :LISTADO, 4000, 'ana')"),
                 {id, QLatin1String(nombre), PlantillaDeTipos()});
    ventana_ = std::make_unique<TFormMantenimientoListados>();
    ventana_->resize(900, 620);
}

void TestPantallaPlantillas::cleanup()
{
    if (QTest::currentTestFailed())
        qInfo("screen: %s", qPrintable(captura("fallo")));
    ventana_.reset();
    informes_.reset();
    modulo_.reset();
    EstablecerPresentador(nullptr);
    presentador_.reset();
    carpeta_.reset();
    EstablecerFuenteImpresoras({});
}

QString TestPantallaPlantillas::captura(const char* nombre) const
{
    const QString ruta =
        QDir(QStringLiteral(CARPETA_CAPTURAS))
            .filePath(QStringLiteral("plantillas-%1-%2.png")
                          .arg(QLatin1String(QTest::currentTestFunction()), QLatin1String(nombre)));
    QDir().mkpath(QFileInfo(ruta).absolutePath());
    return pantalla->capturar(ruta) ? ruta : QString();
}

void TestPantallaPlantillas::cerrarDisenador(GuionUsuario& u, const QString& titulo,
                                             const QString& pregunta, QList<bool>& reloj)
{
    u.esperarQue([&] { return ModalDe<QDialog>(titulo) != nullptr; },
                 QStringLiteral("the designer"));
    reloj << u.enVentanas([] { return Reloj(); });
    captura("disenador");
    QPointer<QAbstractButton> cerrar;
    u.esperarQue([&] { return (cerrar = BotonDelModal(QStringLiteral("Cerrar"))); },
                 QStringLiteral("the designer's Cerrar"));
    u.clic(QPointer<QWidget>(cerrar.data()));
    QPointer<QMessageBox> caja;
    u.esperarQue([&] { return (caja = Pregunta(pregunta)) != nullptr; },
                 QStringLiteral("the commit question"));
    reloj << u.enVentanas([] { return Reloj(); });
    u.clic(u.enVentanas([&] { return QPointer<QWidget>(caja->button(QMessageBox::Yes)); }));
    u.esperarQue([] { return !QApplication::activeModalWidget(); },
                 QStringLiteral("back on the window"));
    reloj << u.enVentanas([] { return Reloj(); });
}

void TestPantallaPlantillas::editarAlfa(GuionUsuario& u)
{
    TFormMantenimientoListados* v = ventana_.get();
    u.esperarQue([v] { return v->isActiveWindow() && Visto(*v).nombre == QLatin1String("Alfa"); },
                 QStringLiteral("the window on Alfa"));
    u.clic(QPointer<QWidget>(v->EditNombre));
    u.esperarQue([v] { return v->EditNombre->hasFocus(); }, QStringLiteral("Nombre focused"));
    u.teclas({QStringLiteral("End")});
    u.teclear(QStringLiteral("2"));
    u.esperarQue([v] { return Visto(*v).editando; }, QStringLiteral("Alfa being edited"));
}

void TestPantallaPlantillas::otraFilaDuranteLaEdicion_data()
{
    QTest::addColumn<bool>("confirma"); // the answer to the commit question
    QTest::newRow("Yes commits") << true;
    QTest::newRow("No rolls back") << false;
}

// Alfa edited, then a click on Beta: the edit is posted and its commit
// question asked; either answer leaves the list, the table and the editors on
// Beta, and only Yes keeps Alfa's new name.
void TestPantallaPlantillas::otraFilaDuranteLaEdicion()
{
    QFETCH(bool, confirma);
    TFormMantenimientoListados* v = ventana_.get();
    GuionUsuario usuario(*pantalla);
    TVisto visto;
    usuario.iniciar([&](GuionUsuario& u) {
        editarAlfa(u);
        const QPoint beta = u.enVentanas([v] { return FilaDe(*v->GridPlantillas, "Beta"); });
        u.comprobar(beta.x() >= 0, QStringLiteral("Beta in the list"));
        u.clicEn(beta);
        QPointer<QMessageBox> pregunta;
        u.esperarQue([&] { return (pregunta = Pregunta(kPreguntaCommit)) != nullptr; },
                     QStringLiteral("the commit question"));
        captura("pregunta");
        u.clic(u.enVentanas([&] {
            return QPointer<QWidget>(
                pregunta->button(confirma ? QMessageBox::Yes : QMessageBox::No));
        }));
        u.esperarQue(
            [v] {
                const TVisto ahora = Visto(*v);
                return !QApplication::activeModalWidget() && ahora.lista == 2 && ahora.tabla == 2;
            },
            QStringLiteral("list and table on Beta"));
        // The list's names are read again once the move is done.
        u.esperarQue(
            [&] { return FilaDe(*v->GridPlantillas, confirma ? "Alfa2" : "Alfa").x() >= 0; },
            QStringLiteral("Alfa's name in the list"));
        captura("beta");
        visto = u.enVentanas([v] { return Visto(*v); });
    });
    ventana_->show();
    QVERIFY2(usuario.esperar(), "the user's script is still running");
    QVERIFY2(usuario.fallo().isEmpty(), qPrintable(usuario.fallo()));
    QCOMPARE(visto.lista, 2);
    QCOMPARE(visto.tabla, 2);
    QCOMPARE(visto.nombre, QStringLiteral("Beta"));
    QVERIFY(!visto.editando);
    QVERIFY(ventana_->PlantillaSeleccionada());
    QCOMPARE(nombreGuardado(1), confirma ? QStringLiteral("Alfa2") : QStringLiteral("Alfa"));
    QCOMPARE(nombreGuardado(2), QStringLiteral("Beta"));
}

// "Nuevo" while Alfa is edited: the edit is posted with its question, then the
// new-listing dialog comes up; closed with "Cerrar", the window asks whether
// to drop the new row, and nothing new is kept.
void TestPantallaPlantillas::nuevoDuranteLaEdicion()
{
    TFormMantenimientoListados* v = ventana_.get();
    GuionUsuario usuario(*pantalla);
    bool dialogo = false;
    usuario.iniciar([&](GuionUsuario& u) {
        editarAlfa(u);
        u.clic(QPointer<QWidget>(v->BotonNuevo));
        QPointer<QMessageBox> pregunta;
        u.esperarQue([&] { return (pregunta = Pregunta(kPreguntaCommit)) != nullptr; },
                     QStringLiteral("the commit question"));
        u.clic(u.enVentanas([&] { return QPointer<QWidget>(pregunta->button(QMessageBox::Yes)); }));
        QPointer<TFormNuevoListado> nuevo;
        u.esperarQue(
            [&] {
                nuevo = qobject_cast<TFormNuevoListado*>(QApplication::activeModalWidget());
                return nuevo && nuevo->isActiveWindow();
            },
            QStringLiteral("the new-listing dialog"));
        dialogo = true;
        captura("nuevo");
        u.clic(u.enVentanas([&] { return QPointer<QWidget>(nuevo->BotonCerrar); }));
        // "¿Desea cancelar los cambios?"
        QPointer<QAbstractButton> aceptar;
        u.esperarQue(
            [&] {
                aceptar = QApplication::activeModalWidget() != nuevo
                              ? BotonDelModal(QStringLiteral("Aceptar"))
                              : nullptr;
                return aceptar != nullptr;
            },
            QStringLiteral("the cancel question"));
        u.clic(QPointer<QWidget>(aceptar.data()));
        u.esperarQue([v] { return !QApplication::activeModalWidget() && !Visto(*v).editando; },
                     QStringLiteral("back on the window"));
    });
    ventana_->show();
    QVERIFY2(usuario.esperar(), "the user's script is still running");
    QVERIFY2(usuario.fallo().isEmpty(), qPrintable(usuario.fallo()));
    QVERIFY(dialogo);
    QCOMPARE(nombreGuardado(1), QStringLiteral("Alfa2"));
    QCOMPARE(Valor(base(), QStringLiteral("SELECT COUNT(*) FROM LISTADOS")).toInt(), 2);
}

// "Nuevo", a name and Enter, "Crear desde fichero externo": the busy cursor
// is up while the program prepares the file dialog and the designer and again
// once each is closed, never while either waits for the user.
void TestPantallaPlantillas::nuevoDesdeFicheroSinReloj()
{
    const QString fichero = carpeta_->filePath(QStringLiteral("Importado.QR2"));
    EscribirFichero(fichero, PlantillaDeTipos());
    TRelojAlrededor notas;
    TPresentadorAnotado presentador(notas);
    EstablecerPresentador(&presentador);
    const auto devolver = qScopeGuard([this] { EstablecerPresentador(presentador_.get()); });
    TMotorAnotado motor(notas);
    TFormMantenimientoListados* v = ventana_.get();
    GuionUsuario usuario(*pantalla);
    QList<bool> relojEsperando;
    usuario.iniciar([&](GuionUsuario& u) {
        u.esperarQue([v] { return v->isActiveWindow(); }, QStringLiteral("the window"));
        u.clic(QPointer<QWidget>(v->BotonNuevo));
        QPointer<TFormNuevoListado> nuevo;
        u.esperarQue(
            [&] {
                nuevo = qobject_cast<TFormNuevoListado*>(QApplication::activeModalWidget());
                return nuevo && nuevo->isActiveWindow() && nuevo->EditNombre->hasFocus();
            },
            QStringLiteral("the new-listing dialog, on its name"));
        u.teclear(QStringLiteral("Nuevo de fichero"));
        u.teclas({QStringLiteral("Return")});
        u.esperarQue([&] { return !nuevo->EditNombre->hasFocus(); },
                     QStringLiteral("Enter moved on"));
        u.clic(u.enVentanas([&] { return QPointer<QWidget>(nuevo->BotonFichero); }));
        QPointer<QFileDialog> dialogo;
        u.esperarQue(
            [&] { return (dialogo = ModalDe<QFileDialog>(QStringLiteral("Importar un Listado"))); },
            QStringLiteral("the file dialog"));
        relojEsperando << u.enVentanas([] { return Reloj(); });
        captura("fichero");
        u.esperarQue(
            [&] {
                auto* nombre = dialogo->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
                return nombre && nombre->hasFocus();
            },
            QStringLiteral("the file name focused"));
        u.teclear(fichero);
        u.teclas({QStringLiteral("Return")});
        cerrarDisenador(u, QStringLiteral("Edición Listado"), kPreguntaCommit, relojEsperando);
        captura("guardado");
    });
    ventana_->show();
    QVERIFY2(usuario.esperar(), "the user's script is still running");
    QVERIFY2(usuario.fallo().isEmpty(), qPrintable(usuario.fallo()));
    // The file dialog, the designer, the commit question and the window
    // afterwards: never the busy cursor.
    QCOMPARE(relojEsperando, (QList<bool>{false, false, false, false}));
    QCOMPARE(notas.antes, (QStringList{"file dialog: busy", "designer: busy"}));
    QCOMPARE(notas.despues, (QStringList{"file dialog: busy", "designer: busy"}));
    QCOMPARE(Valor(base(), QStringLiteral("SELECT LISTADO FROM LISTADOS WHERE NOMBRE = 'Nuevo de "
                                          "fichero'"))
                 .toByteArray(),
             PlantillaDeTipos());
}

// "Editar plantilla" of a printed form: the busy cursor while its pages are
// prepared and again once the designer is closed, never while it waits for
// the user.
void TestPantallaPlantillas::disenadorDeFormularioSinReloj()
{
    Ejecutar(base(), QStringLiteral("DELETE FROM FORMULARIOS"));
    Ejecutar(base(),
             QStringLiteral("INSERT INTO FORMULARIOS (IDFORMULARIOS, NOMBRE, FORMULARIO, "
                            "TIPOFORMULARIO, USUARIOALTA) VALUES (1, 'Carta', :PLANTILLA, 0, "
                            "'ana')"),
             {PlantillaCarta()});
    TRelojAlrededor notas;
    TMotorAnotado motor(notas);
    auto formularios = std::make_unique<TFormMantenimientoFormularios>();
    formularios->resize(900, 620);
    TFormMantenimientoFormularios* v = formularios.get();
    GuionUsuario usuario(*pantalla);
    QList<bool> relojEsperando;
    usuario.iniciar([&](GuionUsuario& u) {
        u.esperarQue([v] { return v->isActiveWindow() && v->EditNombre->text() == "Carta"; },
                     QStringLiteral("the window on Carta"));
        u.clic(QPointer<QWidget>(v->BotonEditar));
        cerrarDisenador(u, QStringLiteral("Edición Formulario"),
                        QStringLiteral("¿Confirma los cambios para el Formulario?"),
                        relojEsperando);
    });
    formularios->show();
    QVERIFY2(usuario.esperar(), "the user's script is still running");
    QVERIFY2(usuario.fallo().isEmpty(), qPrintable(usuario.fallo()));
    // The designer, the commit question and the window afterwards.
    QCOMPARE(relojEsperando, (QList<bool>{false, false, false}));
    QCOMPARE(notas.antes, (QStringList{"pages: busy", "designer: busy"}));
    QCOMPARE(notas.despues, QStringList{"designer: busy"});
}

int main(int argc, char** argv)
{
    return prueba::CorrerEnPantalla<QApplication, TestPantallaPlantillas>(argc, argv);
}

#include "tst_pantalla_plantillas.moc"
