// The lookup field editor on a real window over a real table: validation on
// leaving, the search window driven without blocking, the row copied into
// DataSetResultado and the confirmation event.

#include <BaseDatosPrueba.h>
#include <LecturaScan.h>
#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>
#include <RespuestasGuion.h>
#include <core/Error.h>
#include <db/DataSource.h>
#include <db/StatementHelpers.h>
#include <db/UsageError.h>
#include <kvDBEditLookupSrc.h>
#include <kvScan.h>
#include <kvTextoBuscable.h>
#include <memory>
#include <stdexcept>

namespace {

// Answers like the scripted presenter and drives the search window: `elegir`
// runs on the shown window and gives its result.
// The program's silent abort, as the test's presenter knows it.
struct Aborto : std::exception
{
};

class Guion : public RespuestasGuion
{
public:
    // Only an Aborto counts as the silent abort. That is why errorEnElEvento sees no message for
    // Aborto, while a std::runtime_error is shown.
    bool EsAbortoSilencioso(const std::exception& e) override
    {
        return dynamic_cast<const Aborto*>(&e) != nullptr;
    }

    // A test sets this to act on the shown search window: it receives the TkvScan and returns the
    // dialog result that closes it.
    std::function<int(TkvScan&)> elegir;
    // Counts every window passed in, whether chosen or not, so tests can check how many search
    // windows were opened.
    int ventanas = 0;

    // Runs a window without blocking. A window that is not a TkvScan, or any window while elegir
    // is unset, returns Rejected without being shown. Otherwise the window is shown, elegir acts
    // on it, and done() closes it with the same result that is returned.
    int EjecutarVentana(QDialog& ventana) override
    {
        ++ventanas;
        auto* scan = qobject_cast<TkvScan*>(&ventana);
        if (!scan || !elegir)
            return QDialog::Rejected;
        ventana.show();
        const int resultado = elegir(*scan);
        ventana.done(resultado);
        return resultado;
    }
};

// A record window: the lookup editor bound to CARPETA of a memory table, and
// another edit to leave it for.
struct Ficha
{
    // carpeta must precede ruta, because ruta's initializer uses it.
    prueba::Carpeta carpeta;
    QString ruta = carpeta.ruta(QStringLiteral("lookup.fdb"));
    std::unique_ptr<db::Database> base;
    // guion lives as long as the window, so its scripted answers cover every message and window
    // the editor raises during a test.
    Guion guion;
    TkvRxMemoryData datos;
    db::DataSource fuente;
    // ventana is declared after datos and fuente, so it is destroyed first. With it go the editor
    // it owns, before the data source the editor is bound to.
    QWidget ventana;
    // The editor and the second edit are children of ventana, which deletes them; nothing else
    // deletes them.
    TkvDBEditLookup* editor = new TkvDBEditLookup(&ventana);
    QLineEdit* otro = new QLineEdit(&ventana);
    // The OnConfirmarCambios handler appends one NOMBRE per confirmation, so the list length
    // counts how often the event fired.
    QStringList nombresEnEvento;
    // Stays -1 until the event fires. After that it holds the length of NOTAS, and tamanoNotas the
    // field size, as seen in the result dataset.
    int notasEnEvento = -1;
    int tamanoNotas = -1;

    Ficha()
    {
        prueba::CrearBaseVacia(ruta);
        base = prueba::Conectar(ruta);
        // NOTAS is 9000 wide and each row gets 8500 characters, more than the 8190 that the result
        // dataset keeps (checked in codigoValido).
        base->executeImmediate(QStringLiteral(
            "CREATE TABLE CARPETAS (CODIGO VARCHAR(10), NOMBRE VARCHAR(40), NOTAS VARCHAR(9000))"));
        base->transaction().commit();
        // A1 and A10 share a prefix, so an exact "a1" must not pick A10. CODIGO0010 fills all 10
        // characters of the column.
        const char* filas[][2] = {
            {"A1", "Uno"}, {"A10", "Diez"}, {"B2", "Dos"}, {"CODIGO0010", "Largo"}};
        // Every row is inserted with named parameters, and one commit at the end stores all four.
        for (const auto& f : filas)
            db::execute(*base,
                        QStringLiteral("INSERT INTO CARPETAS (CODIGO, NOMBRE, NOTAS) VALUES (:C, "
                                       ":N, :T)"),
                        {{QStringLiteral("C"), QString::fromLatin1(f[0])},
                         {QStringLiteral("N"), QString::fromLatin1(f[1])},
                         {QStringLiteral("T"), QString(8500, QLatin1Char('n'))}});
        base->transaction().commit();

        // The bound field is as wide as the CODIGO column: 10 characters.
        datos.addField(QStringLiteral("CARPETA"), db::FieldType::String, 10);
        datos.open();
        // One row holding A1 is posted, so the table starts in Browse. Tests compare against this
        // value after a refusal.
        datos.append();
        datos.fieldByName(QStringLiteral("CARPETA")).setValue(QStringLiteral("A1"));
        datos.post();
        fuente.setDataSet(&datos);

        editor->setObjectName(QStringLiteral("eCarpeta"));
        editor->setDataBase(base.get());
        editor->setSQL({QStringLiteral("SELECT CODIGO,"), QStringLiteral("NOMBRE, NOTAS"),
                        QStringLiteral("FROM CARPETAS")});
        // The third part of each entry is the title the user sees; "Código" appears in refusals
        // and in the window caption.
        editor->setFormatoCampos(
            {QStringLiteral("CODIGO@10@Código"), QStringLiteral("NOMBRE@40@Nombre")});
        editor->setDataSource(&fuente);
        editor->setDataField(QStringLiteral("CARPETA"));
        // The handler reads the result dataset while the event runs. The tests later find that
        // dataset closed, so its row can be read only here.
        QObject::connect(editor, &TkvDBEditLookup::OnConfirmarCambios, editor, [this] {
            TkvRxMemoryData* r = editor->DataSetResultado();
            nombresEnEvento.append(r->fieldByName(QStringLiteral("NOMBRE")).asString());
            notasEnEvento = int(r->fieldByName(QStringLiteral("NOTAS")).asString().size());
            tamanoNotas = r->fieldByName(QStringLiteral("NOTAS")).size();
        });
        auto* capas = new QVBoxLayout(&ventana);
        capas->addWidget(editor);
        capas->addWidget(otro);
        // The window is shown and activated so that focus changes produce the enter and leave the
        // editor validates on. Each test waits for activation before typing.
        ventana.show();
        ventana.activateWindow();
    }

    // Reads the bound field's stored value, as opposed to the editor's text.
    QString campo() const { return datos.fieldByName(QStringLiteral("CARPETA")).asString(); }

    // Types into the editor as a user would and leaves it.
    void teclearYSalir(const QString& texto)
    {
        editor->setFocus(Qt::TabFocusReason);
        // selectAll followed by Delete empties the box first, so the typed text replaces the old
        // code instead of being added to it.
        editor->selectAll();
        QTest::keyClick(editor, Qt::Key_Delete);
        QTest::keyClicks(editor, texto);
        // Moving the focus to the other edit is the leave that triggers validation.
        otro->setFocus(Qt::TabFocusReason);
    }
};

} // namespace

// Every test builds its own Ficha, with its own database file, window and script, so no state
// carries between tests or data rows.
class TestLookup : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        prueba::PrepararProceso();
        SALTAR_SIN_SERVIDOR();
    }

    // A code typed in lower case is written as the table holds it, and the
    // event sees the rest of the row; a code as long as its column is found.
    void codigoValido_data()
    {
        QTest::addColumn<QString>("tecleado");
        QTest::addColumn<QString>("guardado");
        QTest::addColumn<QString>("nombre");
        QTest::newRow("minúsculas") << "b2"
                                    << "B2"
                                    << "Dos";
        QTest::newRow("exacto entre prefijos") << "a1"
                                               << "A1"
                                               << "Uno";
        QTest::newRow("tan largo como la columna") << "codigo0010"
                                                   << "CODIGO0010"
                                                   << "Largo";
    }

    void codigoValido()
    {
        QFETCH(QString, tecleado);
        QFETCH(QString, guardado);
        QFETCH(QString, nombre);
        Ficha f;
        QVERIFY(QTest::qWaitForWindowActive(&f.ventana));
        f.teclearYSalir(tecleado);
        QCOMPARE(f.guion.mensajes, QStringList());
        QCOMPARE(f.nombresEnEvento, QStringList{nombre});
        QCOMPARE(f.campo(), guardado);
        QCOMPARE(f.editor->text(), guardado);
        // Writing the found code puts the table into Edit without posting it.
        QVERIFY(f.datos.isEditing());
        // Cut to 8190 characters, the field too.
        QCOMPARE(f.notasEnEvento, 8190);
        QCOMPARE(f.tamanoNotas, 8190);
        // The result dataset is closed once the event is over.
        QVERIFY(!f.editor->DataSetResultado()->isActive());
    }

    // A code that is no row is refused in any state: the field keeps its value.
    // The refusal names the list's first column as the user sees it, or the
    // table when the editor gives no columns.
    void codigoInexistente_data()
    {
        QTest::addColumn<int>("estado");
        QTest::addColumn<QStringList>("formato");
        QTest::addColumn<QString>("mensaje");
        const QStringList formato{QStringLiteral("CODIGO@10@Código"),
                                  QStringLiteral("NOMBRE@40@Nombre")};
        const QString porTitulo = QStringLiteral("No existe \"zz9\" en Código.");
        QTest::newRow("consultando") << int(db::DataSetState::Browse) << formato << porTitulo;
        QTest::newRow("editando") << int(db::DataSetState::Edit) << formato << porTitulo;
        QTest::newRow("insertando") << int(db::DataSetState::Insert) << formato << porTitulo;
        QTest::newRow("título con blancos")
            << int(db::DataSetState::Browse)
            << QStringList{QStringLiteral("CODIGO@10@Carpeta Contenedora")}
            << QStringLiteral("No existe \"zz9\" en Carpeta Contenedora.");
        QTest::newRow("sin columnas") << int(db::DataSetState::Browse) << QStringList()
                                      << QStringLiteral("No existe \"zz9\" en CARPETAS.");
    }

    void codigoInexistente()
    {
        QFETCH(int, estado);
        QFETCH(QStringList, formato);
        QFETCH(QString, mensaje);
        Ficha f;
        f.editor->setFormatoCampos(formato);
        QVERIFY(QTest::qWaitForWindowActive(&f.ventana));
        // Edit and Insert are entered by hand. In Insert the new row's CARPETA is empty, so antes
        // is empty, and the refusal keeps it empty.
        if (estado == int(db::DataSetState::Edit))
            f.datos.edit();
        if (estado == int(db::DataSetState::Insert))
            f.datos.insert();
        const QString antes = f.campo();
        f.teclearYSalir(QStringLiteral("zz9"));
        // Exactly one message is shown, the refusal. It names the first column's title, or
        // CARPETAS when the format list is empty.
        QCOMPARE(f.guion.mensajes, QStringList{mensaje});
        QCOMPARE(f.nombresEnEvento, QStringList());
        QCOMPARE(f.campo(), antes);
        QCOMPARE(f.editor->text(), antes);
        // The refusal changes neither the value nor the table's state.
        QCOMPARE(int(f.datos.state()), estado);
    }

    // An unbound editor is a free name box: a new name stays, and nothing fires.
    void libreSinEnlace()
    {
        Ficha f;
        f.editor->setDataSource(nullptr);
        QVERIFY(QTest::qWaitForWindowActive(&f.ventana));
        f.teclearYSalir(QStringLiteral("Nuevo filtro"));
        // With no data source the typed text is simply kept. A text that is a code is still looked
        // up, written as stored (A10) and confirmed.
        QCOMPARE(f.editor->text(), QStringLiteral("Nuevo filtro"));
        QCOMPARE(f.guion.mensajes, QStringList());
        QCOMPARE(f.nombresEnEvento, QStringList());

        f.teclearYSalir(QStringLiteral("a10"));
        QCOMPARE(f.editor->text(), QStringLiteral("A10"));
        QCOMPARE(f.nombresEnEvento, QStringList{QStringLiteral("Diez")});
    }

    void vacioNoValida()
    {
        Ficha f;
        QVERIFY(QTest::qWaitForWindowActive(&f.ventana));
        // An empty text is not looked up: no message, no event, and the table is not put into
        // Edit.
        f.teclearYSalir(QString());
        QCOMPARE(f.campo(), QStringLiteral("A1"));
        QCOMPARE(f.nombresEnEvento, QStringList());
        QCOMPARE(f.guion.mensajes, QStringList());
        QVERIFY(!f.datos.isEditing());
    }

    // An error in the window's handler is shown, an abort is not.
    void errorEnElEvento_data()
    {
        QTest::addColumn<bool>("aborto");
        QTest::newRow("error") << false;
        QTest::newRow("aborto") << true;
    }

    void errorEnElEvento()
    {
        QFETCH(bool, aborto);
        Ficha f;
        // This handler is connected after the fixture's own and throws on every confirmation.
        QObject::connect(f.editor, &TkvDBEditLookup::OnConfirmarCambios, f.editor, [aborto] {
            if (aborto)
                throw Aborto();
            throw std::runtime_error("sin cliente");
        });
        QVERIFY(QTest::qWaitForWindowActive(&f.ventana));
        f.teclearYSalir(QStringLiteral("b2"));
        // A plain error is shown with the "Error en ConfirmarCambios\n" prefix; the Aborto passes
        // without a message.
        QCOMPARE(f.guion.mensajes,
                 aborto ? QStringList()
                        : QStringList{QStringLiteral("Error en ConfirmarCambios\nsin cliente")});
        // The code was written before the event ran, so it stays B2 after the handler throws, and
        // the result dataset is closed anyway.
        QCOMPARE(f.campo(), QStringLiteral("B2"));
        QVERIFY(!f.editor->DataSetResultado()->isActive());
    }

    // A typed code the database cannot hold is not looked up: the clerk is
    // told the character and the field by its label; the field keeps its value.
    void caracterQueNoSeBusca()
    {
        Ficha f;
        f.datos.fieldByName(QStringLiteral("CARPETA")).setDisplayLabel(QStringLiteral("Carpeta"));
        QVERIFY(QTest::qWaitForWindowActive(&f.ventana));
        f.datos.edit();
        f.editor->setFocus(Qt::TabFocusReason);
        f.editor->selectAll();
        QTest::keyClick(f.editor, Qt::Key_Delete);
        QTest::keyClicks(f.editor, QStringLiteral("B"));
        // QTest types Latin-1 only; an input method inserts the rest.
        f.editor->insert(QStringLiteral("λ"));
        f.otro->setFocus(Qt::TabFocusReason);
        // The expected text is built by TextoCaracterNoBuscable from the field's display label and
        // the offending character. No lookup runs, so no event fires and A1 stays.
        QCOMPARE(f.guion.mensajes, QStringList{TextoCaracterNoBuscable(QStringLiteral("Carpeta"),
                                                                       QStringLiteral("λ"))});
        QCOMPARE(f.nombresEnEvento, QStringList());
        QCOMPARE(f.campo(), QStringLiteral("A1"));
    }

    // A statement the database refuses: its error is all that is told, and
    // the field and the editor keep the stored value.
    void errorDeLaConsulta()
    {
        Ficha f;
        // NO_HAY_TAL is not a column of CARPETAS, so the lookup statement is refused.
        f.editor->setSQL({QStringLiteral("SELECT CODIGO,"), QStringLiteral("NOMBRE, NO_HAY_TAL"),
                          QStringLiteral("FROM CARPETAS")});
        QVERIFY(QTest::qWaitForWindowActive(&f.ventana));
        f.datos.edit();
        f.teclearYSalir(QStringLiteral("b2"));
        QCOMPARE(f.guion.mensajes.size(), 1);
        // The single message starts with a fixed line quoting "Sin Ventana", then the editor's
        // object name eCarpeta on its own line, followed by the database's error.
        QVERIFY2(f.guion.mensajes.first().startsWith(QStringLiteral(
                     "Error al Cargar el DataSet Resultado \"Sin Ventana\":\neCarpeta\n")),
                 qPrintable(f.guion.mensajes.first()));
        QCOMPARE(f.nombresEnEvento, QStringList());
        QCOMPARE(f.campo(), QStringLiteral("A1"));
        QCOMPARE(f.editor->text(), QStringLiteral("A1"));
    }

    // A post while the focus is still in the editor (a button's shortcut)
    // reads the typed code first: a known one is posted, an unknown one stops
    // the post with the refusal for the poster to tell.
    void grabarConTextoSinLeer_data()
    {
        QTest::addColumn<QString>("tecleado");
        QTest::addColumn<QString>("guardado");
        QTest::addColumn<QStringList>("eventos");
        QTest::addColumn<QString>("rechazo");
        QTest::newRow("conocido") << "b2"
                                  << "B2" << QStringList{"Dos"} << QString();
        // The unknown code's refusal is the same "No existe" text that leaving would show, but
        // here the post throws it back to its caller.
        QTest::newRow("desconocido")
            << "zz9"
            << "A1" << QStringList() << QStringLiteral("No existe \"zz9\" en Código.");
    }

    void grabarConTextoSinLeer()
    {
        QFETCH(QString, tecleado);
        QFETCH(QString, guardado);
        QFETCH(QStringList, eventos);
        QFETCH(QString, rechazo);
        Ficha f;
        QVERIFY(QTest::qWaitForWindowActive(&f.ventana));
        f.datos.edit();
        f.editor->setFocus(Qt::TabFocusReason);
        // The wait matters because the post below relies on the editor holding the focus while the
        // typed text is still unread.
        QTRY_VERIFY(f.editor->hasFocus());
        f.editor->selectAll();
        // The text is typed without leaving the editor, so no validation has run yet when the post
        // starts.
        QTest::keyClicks(f.editor, tecleado);
        QString error;
        try {
            // The post reads the typed code first. A known code is written and posted; an unknown
            // one throws a core::Error carrying the refusal, which the editor does not show
            // itself.
            f.datos.post();
        } catch (const core::Error& e) {
            error = e.message();
        }
        QCOMPARE(error, rechazo);
        // A refused post leaves the table in Edit, while an accepted one returns it to Browse; in
        // both cases the focus stays in the editor.
        QCOMPARE(f.datos.isEditing(), !rechazo.isEmpty());
        QCOMPARE(f.campo(), guardado);
        QCOMPARE(f.editor->text(), guardado);
        QCOMPARE(f.nombresEnEvento, eventos);
        QCOMPARE(f.guion.mensajes, QStringList());
        QVERIFY(f.editor->hasFocus());
    }

    void paramByName()
    {
        Ficha f;
        f.editor->ParametrosSQL().Add(QStringLiteral("ParEmpresa")).valor = 1;
        // Parameter names match regardless of case: "ParEmpresa" is added and "PAREMPRESA" finds
        // it.
        QCOMPARE(f.editor->ParamByName(QStringLiteral("PAREMPRESA")).valor.toInt(), 1);
        try {
            // An unknown name throws a UsageError whose text starts with "Error en ParamByName\n"
            // and names the parameter.
            f.editor->ParamByName(QStringLiteral("ParOtro"));
            QFAIL("an unknown parameter must be an error");
        } catch (const db::UsageError& e) {
            QVERIFY(e.message().contains(QStringLiteral("ParOtro")));
            QVERIFY(e.message().startsWith(QStringLiteral("Error en ParamByName\n")));
        }
    }

    // The editor's parameters reach its statement bound.
    void parametrosDelEditor()
    {
        Ficha f;
        f.editor->setSQL({QStringLiteral("SELECT CODIGO, NOMBRE FROM CARPETAS"),
                          QStringLiteral("WHERE NOMBRE <> :ParExcluido")});
        // The parameter excludes "Dos", so b2 finds no row and is refused with one message, while
        // a10 passes.
        f.editor->ParametrosSQL().Add(QStringLiteral("ParExcluido")).valor = QStringLiteral("Dos");
        QVERIFY(QTest::qWaitForWindowActive(&f.ventana));
        f.teclearYSalir(QStringLiteral("b2"));
        QCOMPARE(f.guion.mensajes.size(), 1);
        QCOMPARE(f.campo(), QStringLiteral("A1"));
        f.teclearYSalir(QStringLiteral("a10"));
        QCOMPARE(f.campo(), QStringLiteral("A10"));
    }

    // F2 opens the window on the typed text; accepting copies the chosen row.
    void ventanaElige()
    {
        Ficha f;
        QVERIFY(QTest::qWaitForWindowActive(&f.ventana));
        QString caption;
        int filas = -1;
        // Runs on the open window: it reads the caption, fetches every row to count them, and
        // moves to A10 before accepting.
        f.guion.elegir = [&](TkvScan& scan) {
            caption = scan.windowTitle();
            scan.Consulta().fetchAll();
            filas = scan.Consulta().recordCount();
            scan.Consulta().locate(QStringLiteral("CODIGO"), QVariantList{QStringLiteral("A10")});
            return int(QDialog::Accepted);
        };
        f.editor->setCaption_Ventana(QStringLiteral("Carpetas"));
        f.editor->setFocus(Qt::TabFocusReason);
        // The window opens on "a" and lists the 2 codes that begin with it in either case: A1 and
        // A10.
        f.editor->setText(QStringLiteral("a"));
        QTest::keyClick(f.editor, Qt::Key_F2);
        QCOMPARE(f.guion.ventanas, 1);
        // The caption joins Caption_Ventana with the search's title and the table name.
        QCOMPARE(caption, QStringLiteral("Carpetas Búsqueda por Código de CARPETAS"));
        QCOMPARE(filas, 2);
        QCOMPARE(f.campo(), QStringLiteral("A10"));
        QCOMPARE(f.nombresEnEvento, QStringList{QStringLiteral("Diez")});
        // FilaElegida() keeps the code of the accepted row.
        QCOMPARE(f.editor->FilaElegida(), std::optional<QString>(QStringLiteral("A10")));

        // Leaving does not validate again; a later exact code is not replaced
        // by that earlier choice.
        f.otro->setFocus(Qt::TabFocusReason);
        // Leaving after the pick fires no second event.
        QCOMPARE(f.nombresEnEvento.size(), 1);
        f.teclearYSalir(QStringLiteral("a1"));
        // Typing "a1" later is validated on its own and stores A1, not the A10 picked earlier.
        QCOMPARE(f.campo(), QStringLiteral("A1"));
        QCOMPARE(f.nombresEnEvento.last(), QStringLiteral("Uno"));
    }

    // A code changed by hand after a pick is the one validated on leaving,
    // whatever the change: a valid one is stored and confirmed, an unknown
    // one refused with the picked value kept.
    void cambioTrasElegir_data()
    {
        QTest::addColumn<QString>("cambio");
        QTest::addColumn<QString>("guardado");
        QTest::addColumn<QStringList>("eventos");
        QTest::addColumn<QStringList>("mensajes");
        const QStringList ninguno;
        QTest::newRow("tecleado") << "teclear b2"
                                  << "B2" << QStringList{"Diez", "Dos"} << ninguno;
        // End followed by Backspace removes the last "0" of "A10", which leaves "A1".
        QTest::newRow("borrado") << "borrar"
                                 << "A1" << QStringList{"Diez", "Uno"} << ninguno;
        QTest::newRow("pegado") << "pegar b2"
                                << "B2" << QStringList{"Diez", "Dos"} << ninguno;
        // setSelection(2, 1) selects the "0" of "A10", and cutting it leaves "A1".
        QTest::newRow("cortado") << "cortar"
                                 << "A1" << QStringList{"Diez", "Uno"} << ninguno;
        // Typing "9" and undoing it returns the text to "A10", yet it still counts as a hand
        // change: it is validated again and the event fires a second time with "Diez".
        QTest::newRow("deshecho") << "deshacer"
                                  << "A10" << QStringList{"Diez", "Diez"} << ninguno;
        QTest::newRow("inexistente") << "teclear zz9"
                                     << "A10" << QStringList{"Diez"}
                                     << QStringList{QStringLiteral("No existe \"zz9\" en Código.")};
        // Left as picked, it is not validated again.
        QTest::newRow("sin cambio") << ""
                                    << "A10" << QStringList{"Diez"} << ninguno;
    }

    void cambioTrasElegir()
    {
        QFETCH(QString, cambio);
        QFETCH(QString, guardado);
        QFETCH(QStringList, eventos);
        QFETCH(QStringList, mensajes);
        Ficha f;
        QVERIFY(QTest::qWaitForWindowActive(&f.ventana));
        f.guion.elegir = [](TkvScan& scan) {
            scan.Consulta().locate(QStringLiteral("CODIGO"), QVariantList{QStringLiteral("A10")});
            return int(QDialog::Accepted);
        };
        f.editor->setFocus(Qt::TabFocusReason);
        QTest::keyClick(f.editor, Qt::Key_F2);
        QCOMPARE(f.campo(), QStringLiteral("A10"));
        QTRY_VERIFY(f.editor->hasFocus());
        // FilaEscogida() is true right after the pick. The "sin cambio" row shows that leaving
        // with the text untouched confirms nothing more.
        QVERIFY(f.editor->FilaEscogida());

        // cambio holds an action and an optional text. For example, "teclear b2" splits into
        // "teclear" and "b2", and "borrar" has no text.
        const QString accion = cambio.section(QLatin1Char(' '), 0, 0);
        const QString texto = cambio.section(QLatin1Char(' '), 1);
        if (accion == QLatin1String("teclear")) {
            f.editor->selectAll();
            QTest::keyClicks(f.editor, texto);
        } else if (accion == QLatin1String("borrar")) {
            QTest::keyClick(f.editor, Qt::Key_End);
            QTest::keyClick(f.editor, Qt::Key_Backspace);
        } else if (accion == QLatin1String("pegar")) {
            // The paste goes through the clipboard and replaces the selected "A10" with b2.
            QApplication::clipboard()->setText(texto);
            f.editor->selectAll();
            QTest::keyClick(f.editor, Qt::Key_V, Qt::ControlModifier);
        } else if (accion == QLatin1String("cortar")) {
            f.editor->setSelection(2, 1);
            QTest::keyClick(f.editor, Qt::Key_X, Qt::ControlModifier);
        } else if (accion == QLatin1String("deshacer")) {
            QTest::keyClick(f.editor, Qt::Key_End);
            QTest::keyClicks(f.editor, QStringLiteral("9"));
            QTest::keyClick(f.editor, Qt::Key_Z, Qt::ControlModifier);
        }
        f.otro->setFocus(Qt::TabFocusReason);
        QCOMPARE(f.guion.mensajes, mensajes);
        QCOMPARE(f.nombresEnEvento, eventos);
        QCOMPARE(f.campo(), guardado);
        QCOMPARE(f.editor->text(), guardado);
    }

    // F2 on a filled box: the small window lists every row and stands on the
    // text, unless the editor asks it to filter; the large one filters and
    // offers the other searches.
    void ventanaGrandeOPequena_data()
    {
        QTest::addColumn<bool>("grande");
        QTest::addColumn<bool>("funcionamientoGrande");
        QTest::addColumn<QStringList>("listados");
        QTest::addColumn<QString>("actual");
        const QStringList todos{"A1", "A10", "B2", "CODIGO0010"};
        // With the text b2, the small window lists all four codes and stands on B2, and
        // Funcionamiento_Grande makes it list only B2. The large window lists only B2 and offers
        // the other searches.
        QTest::newRow("pequeña") << false << false << todos << "B2";
        QTest::newRow("pequeña que filtra") << false << true << QStringList{"B2"} << "B2";
        QTest::newRow("grande") << true << false << QStringList{"B2"} << "B2";
    }

    void ventanaGrandeOPequena()
    {
        QFETCH(bool, grande);
        QFETCH(bool, funcionamientoGrande);
        QFETCH(QStringList, listados);
        QFETCH(QString, actual);
        Ficha f;
        QVERIFY(QTest::qWaitForWindowActive(&f.ventana));
        prueba::LecturaScan vista;
        f.guion.elegir = [&](TkvScan& scan) {
            vista = prueba::LeerScan(scan);
            // Rejecting leaves the field untouched, so only what the window showed is checked.
            return int(QDialog::Rejected);
        };
        f.editor->setVentana_Scan_Grande(grande);
        f.editor->setFuncionamiento_Grande(funcionamientoGrande);
        f.editor->setFocus(Qt::TabFocusReason);
        f.editor->setText(QStringLiteral("b2"));
        QTest::keyClick(f.editor, Qt::Key_F2);
        QCOMPARE(f.guion.ventanas, 1);
        QCOMPARE(vista.listados, listados);
        QCOMPARE(vista.actual, actual);
        QCOMPARE(vista.otras, grande);
    }

    // Accepting an empty list or cancelling changes nothing and fires nothing.
    void ventanaSinEleccion_data()
    {
        QTest::addColumn<QString>("texto");
        QTest::addColumn<int>("resultado");
        // "zz" matches no code, so Accepted comes back with no current row. "a" has rows, but its
        // window is Rejected.
        QTest::newRow("lista vacía aceptada") << "zz" << int(QDialog::Accepted);
        QTest::newRow("cancelada") << "a" << int(QDialog::Rejected);
    }

    void ventanaSinEleccion()
    {
        QFETCH(QString, texto);
        QFETCH(int, resultado);
        Ficha f;
        QVERIFY(QTest::qWaitForWindowActive(&f.ventana));
        f.guion.elegir = [&](TkvScan&) { return resultado; };
        f.editor->setFocus(Qt::TabFocusReason);
        f.editor->setText(texto);
        // AbrirVentanaBusqueda opens the window directly, with no key press.
        f.editor->AbrirVentanaBusqueda(0);
        QCOMPARE(f.guion.ventanas, 1);
        QCOMPARE(f.nombresEnEvento, QStringList());
        QCOMPARE(f.campo(), QStringLiteral("A1"));
        // Neither case puts the table into Edit.
        QVERIFY(!f.datos.isEditing());
    }

    void teclas()
    {
        Ficha f;
        QVERIFY(QTest::qWaitForWindowActive(&f.ventana));
        QList<int> vistas;
        QObject::connect(f.editor, &TkvDBEditLookup::OnKeyDown, f.editor,
                         [&](int tecla, Qt::KeyboardModifiers) { vistas.append(tecla); });
        f.editor->setFocus(Qt::TabFocusReason);
        QTest::keyClick(f.editor, Qt::Key_Escape);
        // Escape does not reach OnKeyDown with its own code; eventoDeTeclaConectada shows that it
        // arrives as 0.
        QVERIFY(!vistas.contains(Qt::Key_Escape));

        // Without a database Enter stays in the editor.
        f.editor->setDataBase(nullptr);
        f.editor->setFocus(Qt::TabFocusReason);
        QTest::keyClick(f.editor, Qt::Key_Return);
        QVERIFY(f.editor->hasFocus());
        QVERIFY(vistas.contains(Qt::Key_Return));

        f.editor->setDataBase(f.base.get());
        // With the database back, Return leaves the editor for the next widget, and QTRY_VERIFY
        // waits until the focus has moved.
        QTest::keyClick(f.editor, Qt::Key_Return);
        QTRY_VERIFY(f.otro->hasFocus());
    }

    // Connected, every key but Tab reaches the event once, after the
    // editor's own action; the keys handed to the window arrive as 0.
    void eventoDeTeclaConectada_data()
    {
        QTest::addColumn<int>("tecla");
        QTest::addColumn<QList<int>>("vistas");
        QTest::newRow("Enter") << int(Qt::Key_Return) << QList<int>{Qt::Key_Return};
        QTest::newRow("F2") << int(Qt::Key_F2) << QList<int>{Qt::Key_F2};
        QTest::newRow("F4") << int(Qt::Key_F4) << QList<int>{Qt::Key_F4};
        QTest::newRow("F5") << int(Qt::Key_F5) << QList<int>{Qt::Key_F5};
        // Escape, Up and Down reach the event as 0, while Enter, the function keys and letters
        // arrive with their own codes.
        QTest::newRow("Escape") << int(Qt::Key_Escape) << QList<int>{0};
        QTest::newRow("Arriba") << int(Qt::Key_Up) << QList<int>{0};
        QTest::newRow("Abajo") << int(Qt::Key_Down) << QList<int>{0};
        QTest::newRow("letra") << int(Qt::Key_A) << QList<int>{Qt::Key_A};
        // Tab never reaches the event.
        QTest::newRow("Tab") << int(Qt::Key_Tab) << QList<int>{};
    }

    void eventoDeTeclaConectada()
    {
        QFETCH(int, tecla);
        QFETCH(QList<int>, vistas);
        Ficha f;
        QVERIFY(QTest::qWaitForWindowActive(&f.ventana));
        // Any window opened by F2, F4 or F5 is rejected at once, so only the window count is
        // checked.
        f.guion.elegir = [](TkvScan&) { return int(QDialog::Rejected); };
        QList<int> recibidas;
        QObject::connect(f.editor, &TkvDBEditLookup::OnKeyDown, f.editor,
                         [&](int t, Qt::KeyboardModifiers) { recibidas.append(t); });
        f.editor->setFocus(Qt::TabFocusReason);
        QTest::keyClick(f.editor, Qt::Key(tecla));
        QCOMPARE(recibidas, vistas);
        // F2, F4 and F5 each open one search window, and every other key opens none.
        const bool busca = tecla == Qt::Key_F2 || tecla == Qt::Key_F4 || tecla == Qt::Key_F5;
        QCOMPARE(f.guion.ventanas, busca ? 1 : 0);
    }

    void opcionesYBoton()
    {
        Ficha f;
        f.editor->setOpcionesBusqueda(TOpcion::Filtrar_por_Empresa |
                                      TOpcion::Filtrar_por_Grupo_de_Empresas |
                                      TOpcion::Es_Tabla_Clientes);
        // Of the three options set, only Es_Tabla_Clientes is kept.
        QCOMPARE(f.editor->OpcionesBusqueda(), TOpciones(TOpcion::Es_Tabla_Clientes));
        f.editor->setWidthButton(80);
        // A width of 80 is not taken, and the button keeps 16.
        QCOMPARE(f.editor->WidthButton(), 16);
        f.editor->setWidthButton(20);
        QCOMPARE(f.editor->Boton()->width(), 20);
        // On the default side the button's right edge sits 3 pixels inside the editor's width. On
        // the left side it starts at x = 2.
        QCOMPARE(f.editor->Boton()->geometry().right(), f.editor->width() - 3);
        f.editor->setSide(TSide::sbLeft);
        QCOMPARE(f.editor->Boton()->x(), 2);
    }

    // Autocomplete fills in the rest of the first code that begins with the text.
    void autocompletar()
    {
        Ficha f;
        f.editor->setDataSource(nullptr);
        // AutoScan is turned on for an unbound editor whose text has been cleared.
        f.editor->setAutoScan(true);
        f.editor->clear();
        QVERIFY(QTest::qWaitForWindowActive(&f.ventana));
        f.editor->setFocus(Qt::TabFocusReason);
        QTest::keyClicks(f.editor, QStringLiteral("co"));
        // "co" is completed to the first matching code, CODIGO0010. The typed characters keep
        // their case, and the added "DIGO0010" is selected, so the next key replaces it.
        QCOMPARE(f.editor->text(), QStringLiteral("coDIGO0010"));
        QCOMPARE(f.editor->selectedText(), QStringLiteral("DIGO0010"));
        // A completion does not count as a pick.
        QVERIFY(!f.editor->FilaEscogida());
    }
};

QTEST_MAIN(TestLookup)
#include "tst_lookup.moc"
