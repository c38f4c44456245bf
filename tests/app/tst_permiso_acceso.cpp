// The administrator password prompts (the access prompt and the root-folder
// dialog's " Confirmar"), the change of every type's root folder and the
// folder picker's ways to close.

#include <ArchivoPrueba.h>
#include <PresentadorPrueba.h>
#include <QApplication>
#include <QFileInfo>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <ShellTree.h>
#include <maintenance/EjecucionDialogos.h>
#include <maintenance/ModificarRutaLegajario.h>
#include <maintenance/PermisoAcceso.h>
#include <maintenance/SeleccionarDirectorio.h>
#include <memory>

using namespace prueba;

namespace {

using Tipo = TPresentadorPrueba::Tipo;

} // namespace

// Each test starts from a fresh session with two document types whose roots differ, so the
// `Raices()` of an untouched database is always `{"/archivo/a", "/otro/b"}`; the archive
// environment itself is built once for the whole case.
class TestPermisoAcceso : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void clave_data();
    void clave();
    void entradaPasaAAceptar();
    void cancelarYSalir();
    void confirmar_data();
    void confirmar();
    void nadaSeGuardaSinConfirmar();
    void guardarCambiaTodasLasRaices();
    void guardarRechazaRaizNoValida_data();
    void guardarRechazaRaizNoValida();
    void selectorDeCarpetas();
    void selectorNoCambiaCarpetasDelArchivo_data();
    void selectorNoCambiaCarpetasDelArchivo();
    void examinarTomaLaCarpetaElegida_data();
    void examinarTomaLaCarpetaElegida();

private:
    // Valid only between `init` and `cleanup`, since `modulo_` is reset after every test.
    db::Database& base() { return modulo_->sesion.BaseDatos; }
    // Every type's shared root, in id order, so comparisons read type 1 first and type 2 second.
    QStringList Raices();
    // Unlocks a root-folder dialog with the secret that `init` sets, leaving the path panel usable
    // for the tests that save or browse.
    void Confirmar(TFormModificarRutaLegajario& dialogo);

    // Lives for the whole case; `modulo_` and `presentador_` are rebuilt for each test on top of
    // it.
    std::unique_ptr<EntornoArchivo> entorno_;
    std::unique_ptr<ModuloArchivo> modulo_;
    std::unique_ptr<TPresentadorPrueba> presentador_;
};

void TestPermisoAcceso::initTestCase()
{
    PrepararProceso();
    SALTAR_SIN_SERVIDOR();
    // Built once here and shared by every test through `entorno_`.
    entorno_ = EntornoActualizado();
}

void TestPermisoAcceso::cleanupTestCase()
{
    // Puts an empty runner in place of any runner a test left behind, so that no lambda capturing
    // a finished test's locals is kept.
    EstablecerEjecutorDialogo({});
    entorno_.reset();
}

// Two types with different roots.
void TestPermisoAcceso::init()
{
    // The session is reset first, so the secret and database path set next are the only values the
    // tests see.
    ReiniciarSesion();
    // The secret that `Confirmar` types.
    Sesion().ClaveAdministrador = QStringLiteral("Maestra");
    // Shown back in `EditBaseDatos` once the root-folder dialog is confirmed.
    Sesion().RutaBaseDatosCopia = QStringLiteral("/datos/legajario.fdb");
    presentador_ = std::make_unique<TPresentadorPrueba>();
    modulo_ = std::make_unique<ModuloArchivo>(entorno_->modulo, entorno_->comercial,
                                              entorno_->administracion);
    // Rows that point at others through their `ID_` columns are deleted first: documents, then
    // type lines, then types.
    for (const char* tabla : {"DOCUMENTOS", "LINEASTIPODOCUMENTOS", "TIPOSDOCUMENTOS"})
        Ejecutar(base(), QStringLiteral("DELETE FROM ") + QLatin1String(tabla));
    // Type 1 gets code "0001", name "T1" and root "/archivo/a"; type 2 gets "0002", "T2" and
    // "/otro/b".
    const char* raices[] = {"/archivo/a", "/otro/b"};
    for (int i = 0; i < 2; ++i)
        Ejecutar(base(),
                 QStringLiteral("INSERT INTO TIPOSDOCUMENTOS (IDTIPOSDOCUMENTOS, CODIGO, NOMBRE, "
                                "RUTACARPETACOMPARTIDA) VALUES (:ID, :CODIGO, :NOMBRE, :RUTA)"),
                 {i + 1, QStringLiteral("000%1").arg(i + 1), QStringLiteral("T%1").arg(i + 1),
                  QLatin1String(raices[i])});
}

void TestPermisoAcceso::cleanup()
{
    // Cleared here as well as in `cleanupTestCase`, because `examinarTomaLaCarpetaElegida`
    // installs a runner that captures its locals by reference.
    EstablecerEjecutorDialogo({});
    // The module goes before the presenter, the reverse of the order in which `init` built them.
    modulo_.reset();
    presentador_.reset();
}

QStringList TestPermisoAcceso::Raices()
{
    QStringList raices;
    for (const QVariantList& f :
         Filas(base(), QStringLiteral("SELECT RUTACARPETACOMPARTIDA FROM TIPOSDOCUMENTOS ORDER "
                                      "BY IDTIPOSDOCUMENTOS")))
        raices << f[0].toString();
    return raices;
}

void TestPermisoAcceso::Confirmar(TFormModificarRutaLegajario& dialogo)
{
    // Must match the `ClaveAdministrador` that `init` set, or the dialog stays locked.
    dialogo.EditContrasena->setText(QStringLiteral("Maestra"));
    dialogo.BotonConfirmar->click();
}

// An empty secret never grants access, not even to an empty answer, and the comparison is
// case-sensitive and requires the whole word.
void TestPermisoAcceso::clave_data()
{
    QTest::addColumn<QString>("secreto");
    QTest::addColumn<QString>("tecleada");
    QTest::addColumn<bool>("concedido");
    QTest::newRow("right") << "Maestra"
                           << "Maestra" << true;
    QTest::newRow("wrong") << "Maestra"
                           << "Otra" << false;
    QTest::newRow("wrong case") << "Maestra"
                                << "maestra" << false;
    QTest::newRow("prefix") << "Maestra"
                            << "Maestr" << false;
    QTest::newRow("empty answer") << "Maestra"
                                  << "" << false;
    QTest::newRow("empty with an empty secret") << ""
                                                << "" << false;
    QTest::newRow("anything with an empty secret") << ""
                                                   << "x" << false;
}

// One attempt per opening: the prompt closes whatever the answer, and the
// typed text does not stay in its edit.
void TestPermisoAcceso::clave()
{
    QFETCH(QString, secreto);
    QFETCH(QString, tecleada);
    QFETCH(bool, concedido);
    Sesion().ClaveAdministrador = secreto;
    // The check is made directly first, so a failure here points at the comparison itself and not
    // at the form.
    QCOMPARE(ClaveAdministradorCorrecta(tecleada), concedido);

    TFormPermisoAcceso permiso;
    QCOMPARE(permiso.windowTitle(), QStringLiteral("Permiso Acceso"));
    QCOMPARE(permiso.EditClave->echoMode(), QLineEdit::Password);
    permiso.EditClave->setText(tecleada);
    // One click makes the whole attempt: the outcome goes to `Permiso`, 1 or 0, while the dialog
    // is accepted either way.
    permiso.BotonAceptar->click();
    QCOMPARE(int(permiso.Permiso), concedido ? 1 : 0);
    QCOMPARE(permiso.result(), int(QDialog::Accepted));
    QVERIFY(permiso.EditClave->text().isEmpty());
    // A wrong answer yields exactly one warning, with title "Aviso" and image 2; a right one
    // yields none.
    const auto avisos = presentador_->De(Tipo::Aviso);
    QCOMPARE(avisos.size(), concedido ? 0 : 1);
    if (!concedido) {
        QCOMPARE(avisos[0].aviso.Titulo, QStringLiteral("Aviso"));
        QVERIFY(avisos[0].aviso.Texto.endsWith(QStringLiteral("\n\rContraseña Incorrecta")));
        QCOMPARE(avisos[0].aviso.Imagen, 2);
    }
}

// Return typed in the password edit only moves the focus to Aceptar, so the prompt stays open with
// `Permiso` at 0; a second Return on the button grants access. The window is shown and activated
// because focus changes need an active window.
void TestPermisoAcceso::entradaPasaAAceptar()
{
    TFormPermisoAcceso permiso;
    permiso.show();
    QApplication::setActiveWindow(&permiso);
    QVERIFY(QTest::qWaitForWindowActive(&permiso));
    permiso.EditClave->setFocus();
    permiso.EditClave->setText(QStringLiteral("Maestra"));
    QTest::keyClick(permiso.EditClave, Qt::Key_Return);
    QVERIFY(permiso.isVisible());
    QVERIFY(permiso.BotonAceptar->hasFocus());
    QCOMPARE(int(permiso.Permiso), 0);
    QTest::keyClick(permiso.BotonAceptar, Qt::Key_Return);
    QVERIFY(!permiso.isVisible());
    QCOMPARE(int(permiso.Permiso), 1);
}

void TestPermisoAcceso::cancelarYSalir()
{
    TFormPermisoAcceso permiso;
    // `Permiso` is preset to 0, so the check below proves that Cancelar grants nothing even when
    // the right password has already been typed.
    permiso.Permiso = 0;
    permiso.EditClave->setText(QStringLiteral("Maestra"));
    permiso.BotonCancelar->click();
    QCOMPARE(int(permiso.Permiso), 0);
    QCOMPARE(permiso.result(), int(QDialog::Rejected));
    QVERIFY(presentador_->llamadas.isEmpty());
}

void TestPermisoAcceso::confirmar_data()
{
    QTest::addColumn<QString>("secreto");
    QTest::addColumn<QString>("tecleada");
    QTest::addColumn<bool>("confirmado");
    QTest::newRow("right") << "Maestra"
                           << "Maestra" << true;
    QTest::newRow("wrong case") << "Maestra"
                                << "MAESTRA" << false;
    QTest::newRow("empty with an empty secret") << ""
                                                << "" << false;
}

// The dialog opens locked, with the user fixed to SYSDBA and the path panel hidden; only the right
// secret reveals the panel. In every case the typed password is cleared.
void TestPermisoAcceso::confirmar()
{
    QFETCH(QString, secreto);
    QFETCH(QString, tecleada);
    QFETCH(bool, confirmado);
    Sesion().ClaveAdministrador = secreto;
    TFormModificarRutaLegajario dialogo;
    QCOMPARE(dialogo.windowTitle(), QStringLiteral("Ruta de Ubicación de Ficheros LEGAJARIO"));
    QVERIFY(!dialogo.EditUsuario->isEnabled());
    QCOMPARE(dialogo.EditUsuario->text(), QStringLiteral("SYSDBA"));
    QVERIFY(dialogo.PanelRuta->isHidden());
    dialogo.EditContrasena->setText(tecleada);
    dialogo.BotonConfirmar->click();
    QCOMPARE(dialogo.Confirmado(), confirmado);
    QCOMPARE(dialogo.PanelRuta->isHidden(), !confirmado);
    QVERIFY(dialogo.EditContrasena->text().isEmpty());
    const auto errores = presentador_->De(Tipo::AvisoError);
    QCOMPARE(errores.size(), confirmado ? 0 : 1);
    if (!confirmado) {
        // A wrong password gives one error with these exact short and long texts.
        QCOMPARE(errores[0].error.TextoCorto, QStringLiteral("\t\nAviso"));
        QCOMPARE(errores[0].error.TextoLargo,
                 QStringLiteral(" Introduzca la Clave de SYSDBA correcta"));
    } else {
        QCOMPARE(dialogo.EditBaseDatos->text(), QStringLiteral("/datos/legajario.fdb"));
    }
}

// A "yes" is queued before any question is asked. Save on the locked dialog writes nothing and
// asks nothing, so the answer is still pending afterwards; a wrong password keeps Save locked too.
void TestPermisoAcceso::nadaSeGuardaSinConfirmar()
{
    TFormModificarRutaLegajario dialogo;
    dialogo.EditRutaUbicacionActual->setText(QStringLiteral("/nueva"));
    presentador_->Responder(Tipo::Confirmacion, true);
    dialogo.BotonGuardar->click();
    QCOMPARE(Raices(), QStringList({"/archivo/a", "/otro/b"}));
    QCOMPARE(presentador_->Pendientes(), 1);
    dialogo.EditContrasena->setText(QStringLiteral("Otra"));
    dialogo.BotonConfirmar->click();
    dialogo.BotonGuardar->click();
    QCOMPARE(Raices(), QStringList({"/archivo/a", "/otro/b"}));
    QCOMPARE(presentador_->De(Tipo::Confirmacion).size(), 0);
}

// The first Save is answered "no": nothing is written and the dialog stays open with result 0. The
// second is answered "yes": both types take the new root and the dialog is accepted. That makes
// two questions, and the second one ends with the new path.
void TestPermisoAcceso::guardarCambiaTodasLasRaices()
{
    QTemporaryDir carpeta;
    const QString nueva = carpeta.filePath(QStringLiteral("raiz"));
    QVERIFY(QDir().mkpath(nueva));
    TFormModificarRutaLegajario dialogo;
    Confirmar(dialogo);
    dialogo.EditRutaUbicacionActual->setText(nueva);
    presentador_->Responder(Tipo::Confirmacion, false);
    dialogo.BotonGuardar->click();
    QCOMPARE(Raices(), QStringList({"/archivo/a", "/otro/b"}));
    QCOMPARE(dialogo.result(), 0);

    presentador_->Responder(Tipo::Confirmacion, true);
    dialogo.BotonGuardar->click();
    QCOMPARE(Raices(), QStringList({nueva, nueva}));
    QCOMPARE(dialogo.result(), int(QDialog::Accepted));
    const auto preguntas = presentador_->De(Tipo::Confirmacion);
    QCOMPARE(preguntas.size(), 2);
    QCOMPARE(preguntas[1].confirmacion.Titulo,
             QStringLiteral("Cambiar Ruta de Ubicación de Ficheros LEGAJARIO"));
    QVERIFY(preguntas[1].confirmacion.Texto.endsWith(QStringLiteral(" Nueva Ruta: ") + nueva));
    // Committed: another attachment sees it.
    db::Database otra;
    // A separate connection to the module database. Counting 2 rows there proves the change was
    // committed, not just left visible inside the session's own transaction.
    ConectarBase(otra, entorno_->modulo);
    QCOMPARE(Valor(otra,
                   QStringLiteral("SELECT COUNT(*) FROM TIPOSDOCUMENTOS WHERE "
                                  "RUTACARPETACOMPARTIDA = :R"),
                   {nueva})
                 .toInt(),
             2);
}

// An empty expected warning means the path is accepted and saved.
void TestPermisoAcceso::guardarRechazaRaizNoValida_data()
{
    QTest::addColumn<QString>("ruta"); // "@" stands for an existing temporary folder
    QTest::addColumn<QString>("aviso");
    const QString indique =
        QStringLiteral("\t\n\t\nIndique la nueva Ruta de Ubicación de Ficheros.");
    const QString noValida = QStringLiteral(
        "\t\n\t\nAviso: La ruta introducida no es válida, seleccione una ruta válida.");
    QTest::newRow("empty") << QString() << indique;
    QTest::newRow("blanks") << "   " << indique;
    QTest::newRow("missing folder") << "/no/existe/en/ningun/sitio" << noValida;
    QTest::newRow("relative") << "archivo" << noValida;
    // The temporary folder's parent: an absolute path to a folder that exists, so it is taken as
    // typed.
    QTest::newRow("absolute through ..") << "@/.." << QString();
    QTest::newRow("dot") << "." << noValida;
    QTest::newRow("a file") << "@/fichero.pdf" << noValida;
    QTest::newRow("missing below an existing folder") << "@/falta" << noValida;
    // A lone backslash.
    QTest::newRow("a bare separator") << "\\" << noValida;
}

void TestPermisoAcceso::guardarRechazaRaizNoValida()
{
    QFETCH(QString, ruta);
    QFETCH(QString, aviso);
    QTemporaryDir carpeta;
    // An empty file that exists, so "@/fichero.pdf" names a file rather than a folder.
    QFile fichero(carpeta.filePath(QStringLiteral("fichero.pdf")));
    QVERIFY(fichero.open(QIODevice::WriteOnly));
    fichero.close();
    ruta.replace(QLatin1Char('@'), carpeta.path());
    TFormModificarRutaLegajario dialogo;
    Confirmar(dialogo);
    dialogo.EditRutaUbicacionActual->setText(ruta);
    // Only the accepted row queues a "yes"; the rejected rows must ask no question at all.
    if (aviso.isEmpty())
        presentador_->Responder(Tipo::Confirmacion, true);
    dialogo.BotonGuardar->click();
    if (aviso.isEmpty()) {
        // An absolute path through ".." names an existing folder: it is taken.
        QCOMPARE(Raices(), QStringList({ruta, ruta}));
        return;
    }
    // A rejected path gives one warning with the expected text, asks no question, writes nothing
    // and leaves the dialog open.
    QCOMPARE(presentador_->De(Tipo::Aviso).size(), 1);
    QCOMPARE(presentador_->De(Tipo::Aviso)[0].aviso.Texto, aviso);
    QCOMPARE(presentador_->De(Tipo::Confirmacion).size(), 0);
    QCOMPARE(Raices(), QStringList({"/archivo/a", "/otro/b"}));
    QCOMPARE(dialogo.result(), 0);
}

void TestPermisoAcceso::selectorDeCarpetas()
{
    QTemporaryDir carpeta;
    QVERIFY(QDir(carpeta.path()).mkpath(QStringLiteral("uno")));
    TFormSeleccionarDirectorio selector;
    QCOMPARE(selector.windowTitle(), QStringLiteral("Seleccionar Directorio"));
    // The picker lists folders only.
    QCOMPARE(selector.Direccion->Options(), TShellOptions(TF_FOLDERS));
    QVERIFY(selector.Direccion->RootUsePIDL());
    const QString uno = carpeta.filePath(QStringLiteral("uno"));
    selector.Direccion->SetPath(uno);
    QCOMPARE(selector.Direccion->Path(), uno);
    // The chosen path is mirrored in the edit.
    QCOMPARE(selector.EditDirectorio->text(), uno);

    // Each way out leaves with OK, so that the caller takes the folder.
    for (const char* salida : {"Escape", "Salir", "Aceptar"}) {
        // Queued with a zero delay so that it runs inside `exec()`'s own event loop, once the
        // dialog is modal; each pass queues a new one.
        QTimer::singleShot(0, &selector, [&selector, salida] {
            if (qstrcmp(salida, "Escape") == 0)
                QTest::keyClick(selector.focusWidget() ? selector.focusWidget() : &selector,
                                Qt::Key_Escape);
            else
                QTest::mouseClick(qstrcmp(salida, "Salir") == 0 ? selector.BotonSalir
                                                                : selector.BotonAceptar,
                                  Qt::LeftButton);
        });
        // Escape, Salir and Aceptar all return Accepted and leave the chosen path as it was.
        QVERIFY2(selector.exec() == QDialog::Accepted, salida);
        QCOMPARE(selector.Direccion->Path(), uno);
    }
}

void TestPermisoAcceso::selectorNoCambiaCarpetasDelArchivo_data()
{
    QTest::addColumn<QString>("como");
    QTest::newRow("F2") << "F2";
    QTest::newRow("menu") << "menu";
}

// An archive folder holding a filed document: the picker renames nothing and
// trashes nothing, so the record still finds its file.
void TestPermisoAcceso::selectorNoCambiaCarpetasDelArchivo()
{
    QFETCH(QString, como);
    QTemporaryDir raiz;
    const QString carpeta = raiz.filePath(QStringLiteral("T1/FACTURAS/2026"));
    QVERIFY(QDir().mkpath(carpeta));
    const QString archivado = carpeta + QStringLiteral("/factura_1.pdf");
    QFile fichero(archivado);
    QVERIFY(fichero.open(QIODevice::WriteOnly));
    fichero.write("%PDF-1.4\n");
    fichero.close();
    Ejecutar(base(),
             QStringLiteral("INSERT INTO LINEASTIPODOCUMENTOS (IDLINEASTIPODOCUMENTOS, "
                            "ID_TIPOSDOCUMENTOS, CARPETACONTENEDORA, SUBCARPETA) VALUES (1, 1, "
                            "'FACTURAS', '2026')"));
    Ejecutar(base(),
             QStringLiteral("INSERT INTO DOCUMENTOS (IDDOCUMENTOS, ID_LINEATIPODOCUMENTO, "
                            "NOMBRE_FICHERO, TIPO_FICHERO, FECHAALTA, USUARIOALTA, "
                            "RUTAFICHERO_SERVIDOR) VALUES (1, 1, 'factura.pdf', 'P', "
                            "CURRENT_TIMESTAMP, 'ana', :RUTA)"),
             {archivado});

    TFormSeleccionarDirectorio selector;
    selector.Direccion->UpdAutoThread = false;
    selector.Direccion->SetPath(carpeta);
    selector.show();
    QVERIFY(QTest::qWaitForWindowExposed(&selector));
    selector.Direccion->setFocus();
    QCOMPARE(selector.Direccion->Path(), carpeta);
    // F2 must open no name editor, so the focus stays on the tree and the typed name plus Return
    // land there and change nothing.
    if (como == QLatin1String("F2")) {
        QTest::keyClick(selector.Direccion, Qt::Key_F2);
        // No name editor took the focus.
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(selector.Direccion));
        // Typed as if an editor had opened: it goes nowhere.
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("renombrada"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    } else {
        // Both flags start true, so if the queued check never runs, the asserts below fail. The
        // check runs from the event loop while the context menu is the active popup; it reads the
        // rename and trash actions and then closes the menu.
        bool renombrar = true, papelera = true;
        QTimer::singleShot(0, [&] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            QVERIFY(menu);
            renombrar = menu->findChild<QAction*>(QStringLiteral("cambiarNombre"))->isEnabled();
            papelera = menu->findChild<QAction*>(QStringLiteral("papelera"))->isEnabled();
            menu->close();
        });
        selector.Direccion->MostrarMenu(selector.Direccion->Seleccionado(),
                                        selector.Direccion->mapToGlobal(QPoint(5, 5)));
        QVERIFY(!renombrar);
        QVERIFY(!papelera);
    }
    // After either way of trying, the record still holds its path, the file still exists, and
    // FACTURAS still holds only "2026": nothing was renamed or added.
    const QString guardada =
        Valor(base(), QStringLiteral("SELECT RUTAFICHERO_SERVIDOR FROM DOCUMENTOS WHERE "
                                     "IDDOCUMENTOS = 1"))
            .toString();
    QCOMPARE(guardada, archivado);
    QVERIFY(QFileInfo::exists(guardada));
    QCOMPARE(QDir(raiz.filePath(QStringLiteral("T1/FACTURAS")))
                 .entryList(QDir::Dirs | QDir::NoDotAndDotDot),
             QStringList{"2026"});
}

// Salir also takes the folder, because the picker always leaves accepted. With nothing chosen,
// even an accepted picker leaves the old text.
void TestPermisoAcceso::examinarTomaLaCarpetaElegida_data()
{
    QTest::addColumn<bool>("aceptar");
    QTest::addColumn<bool>("elegir");
    QTest::addColumn<bool>("cambia");
    QTest::newRow("accepted with a folder") << true << true << true;
    QTest::newRow("Salir") << false << true << true;
    QTest::newRow("accepted with nothing chosen") << true << false << false;
}

void TestPermisoAcceso::examinarTomaLaCarpetaElegida()
{
    QFETCH(bool, aceptar);
    QFETCH(bool, elegir);
    QFETCH(bool, cambia);
    QTemporaryDir carpeta;
    const QString elegida = carpeta.path();
    TFormModificarRutaLegajario dialogo;
    Confirmar(dialogo);
    dialogo.EditRutaUbicacionActual->setText(QStringLiteral("/archivo/a"));
    // Stands in for running the picker. It sets the folder, or clears both the path and the
    // current item, then clicks the chosen button and returns the result the dialog would have
    // returned.
    EstablecerEjecutorDialogo([&](QDialog& d) {
        auto* selector = qobject_cast<TFormSeleccionarDirectorio*>(&d);
        selector->Direccion->SetPath(elegir ? elegida : QString());
        if (!elegir)
            selector->Direccion->setCurrentItem(nullptr);
        (aceptar ? selector->BotonAceptar : selector->BotonSalir)->click();
        return selector->result();
    });
    dialogo.BotonExaminar->click();
    QCOMPARE(dialogo.EditRutaUbicacionActual->text(),
             cambia ? elegida : QStringLiteral("/archivo/a"));
    // Nothing is written until Save.
    QCOMPARE(Raices(), QStringList({"/archivo/a", "/otro/b"}));
}

QTEST_MAIN(TestPermisoAcceso)
#include "tst_permiso_acceso.moc"
