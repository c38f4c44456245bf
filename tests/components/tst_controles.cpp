// The data-entry controls on a real window: Enter walks the controls, caption
// labels are highlighted and restored, number fields take only numbers, the
// two-digit-year pivot, and each control's binding to its field.

#include <BaseDatosPrueba.h>
#include <QAbstractItemView>
#include <QApplication>
#include <QCalendarWidget>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QScopeGuard>
#include <QScreen>
#include <QSignalSpy>
#include <QStyleOptionComboBox>
#include <QTableView>
#include <QTest>
#include <QVBoxLayout>
#include <QWindow>
#include <RespuestasGuion.h>
#include <db/DataSource.h>
#include <kvDBCheckBox.h>
#include <kvDBComboBox.h>
#include <kvDBDateTimePicker.h>
#include <kvDBEdit.h>
#include <kvDBLookupCombo.h>
#include <kvDBRadioGroup.h>
#include <kvFormContainer.h>
#include <kvIconos.h>
#include <kvRadioGroup.h>
#include <kvRxMemoryData.h>
#include <memory>

namespace {

// The keys a window sees pass through its filter before its controls.
class FiltroTeclas : public QObject
{
public:
    // Key codes of every KeyPress the filter sees, in arrival order. The list is never cleared, so
    // tests check it with contains.
    QList<int> teclas;

protected:
    // Always returns false, so each event still reaches its target; the filter only records.
    bool eventFilter(QObject*, QEvent* evento) override
    {
        if (evento->type() == QEvent::KeyPress)
            teclas.append(static_cast<QKeyEvent*>(evento)->key());
        return false;
    }
};

// A record window with every control bound to one row of a memory table, in
// tab order: nombre, importe, cantidad, tipo, grupo, fecha, activo, clase,
// notas.
struct Ficha
{
    // Declared before fuente and ventana. Members are destroyed in reverse order, so the data
    // source and the bound controls go first and these tables go last.
    TkvRxMemoryData datos;
    TkvRxMemoryData grupos;
    db::DataSource fuente;
    QWidget ventana;
    QLabel* lNombre = new QLabel(QStringLiteral("Nombre"), &ventana);
    QLabel* lNombre2 = new QLabel(QStringLiteral("(obligatorio)"), &ventana);
    QLabel* lImporte = new QLabel(QStringLiteral("Importe"), &ventana);
    QLabel* lTipo = new QLabel(QStringLiteral("Tipo"), &ventana);
    QLabel* lGrupo = new QLabel(QStringLiteral("Grupo"), &ventana);
    QLabel* lFecha = new QLabel(QStringLiteral("Fecha"), &ventana);
    // Member initializers run in declaration order, so the controls are created in this order and
    // enter Qt's default tab chain as nombre, importe, cantidad, tipo, grupo, fecha, activo,
    // clase, notas. Moving these lines changes where Enter and Tab lead.
    TkvDBEdit* nombre = new TkvDBEdit(&ventana);
    TkvDBEdit* importe = new TkvDBEdit(&ventana);
    TkvDBEdit* cantidad = new TkvDBEdit(&ventana);
    TkvDBComboBox* tipo = new TkvDBComboBox(&ventana);
    TkvDBLookupCombo* grupo = new TkvDBLookupCombo(&ventana);
    TkvDBDateTimePicker* fecha = new TkvDBDateTimePicker(&ventana);
    TkvDBCheckBox* activo = new TkvDBCheckBox(QStringLiteral("Activo"), &ventana);
    TkvDBRadioGroup* clase = new TkvDBRadioGroup(&ventana);
    TkvDBEdit* notas = new TkvDBEdit(&ventana);
    FiltroTeclas filtro;

    Ficha()
    {
        datos.addField(QStringLiteral("NOMBRE"), db::FieldType::String, 30);
        datos.addField(QStringLiteral("IMPORTE"), db::FieldType::Double);
        datos.addField(QStringLiteral("CANTIDAD"), db::FieldType::Integer);
        datos.addField(QStringLiteral("TIPO"), db::FieldType::String, 1);
        datos.addField(QStringLiteral("IDGRUPO"), db::FieldType::Integer);
        datos.addField(QStringLiteral("FECHA"), db::FieldType::DateTime);
        datos.addField(QStringLiteral("ACTIVO"), db::FieldType::String, 1);
        datos.addField(QStringLiteral("CLASE"), db::FieldType::String, 5);
        datos.addField(QStringLiteral("NOTAS"), db::FieldType::String, 50);
        datos.open();
        // One record is appended and posted: NOMBRE "Primero", TIPO "P", IDGRUPO 2, FECHA
        // 2020-01-02 10:11:12, ACTIVO "1", CLASE "Baja". The tests read these as the controls'
        // starting values, such as the picker's "02/01/2020".
        datos.append();
        datos.fieldByName(QStringLiteral("NOMBRE")).setValue(QStringLiteral("Primero"));
        datos.fieldByName(QStringLiteral("TIPO")).setValue(QStringLiteral("P"));
        datos.fieldByName(QStringLiteral("IDGRUPO")).setValue(2);
        datos.fieldByName(QStringLiteral("FECHA"))
            .setValue(QDateTime(QDate(2020, 1, 2), QTime(10, 11, 12)));
        datos.fieldByName(QStringLiteral("ACTIVO")).setValue(QStringLiteral("1"));
        datos.fieldByName(QStringLiteral("CLASE")).setValue(QStringLiteral("Baja"));
        // Posting leaves the table out of edit mode, so tests can check that only a change enters
        // it.
        datos.post();

        grupos.addField(QStringLiteral("ID"), db::FieldType::Integer);
        grupos.addField(QStringLiteral("NOMBRE"), db::FieldType::String, 20);
        grupos.open();
        // IDs 1 to 3 take the names at i - 1: 1 Clientes, 2 Proveedores, 3 Bancos. The record's
        // IDGRUPO 2 is then expected to show "Proveedores".
        for (int i = 1; i <= 3; ++i) {
            grupos.append();
            grupos.fieldByName(QStringLiteral("ID")).setValue(i);
            grupos.fieldByName(QStringLiteral("NOMBRE"))
                .setValue(QStringList{QStringLiteral("Clientes"), QStringLiteral("Proveedores"),
                                      QStringLiteral("Bancos")}
                              .at(i - 1));
            grupos.post();
        }
        // The cursor is left on the first row. busquedaEnLista expects binding to move it to recNo
        // 1 for ID 2.
        grupos.first();

        fuente.setDataSet(&datos);
        ventana.setObjectName(QStringLiteral("FormFicha"));
        auto* disposicion = new QVBoxLayout(&ventana);
        // The layout order only places the widgets. The tab order still comes from creation order.
        const QList<QWidget*> orden{lNombre,  lNombre2, nombre, lImporte, importe,
                                    cantidad, lTipo,    tipo,   lGrupo,   grupo,
                                    lFecha,   fecha,    activo, clase,    notas};
        for (QWidget* w : orden)
            disposicion->addWidget(w);
        // The four edits need only a name, a source and a field. The other controls are set up by
        // hand below because each needs more.
        enlazar(nombre, QStringLiteral("nombre"), QStringLiteral("NOMBRE"));
        enlazar(importe, QStringLiteral("importe"), QStringLiteral("IMPORTE"));
        enlazar(cantidad, QStringLiteral("cantidad"), QStringLiteral("CANTIDAD"));
        enlazar(notas, QStringLiteral("notas"), QStringLiteral("NOTAS"));
        // nombre has two labels and importe one. With Etiqueta on, focusing the control is
        // expected to turn its labels red.
        nombre->setEtiqueta1(lNombre);
        nombre->setEtiqueta2(lNombre2);
        nombre->setEtiqueta(true);
        importe->setEtiqueta1(lImporte);
        importe->setEtiqueta(true);

        tipo->setObjectName(QStringLiteral("tipo"));
        // With the map list on, each item is "text\tvalue". The record's "P" is expected to show
        // "Proveedor", and picking "Cliente" is expected to write "C".
        tipo->setMapList(true);
        tipo->setItems({QStringLiteral("Cliente\tC"), QStringLiteral("Proveedor\tP"),
                        QStringLiteral("Otro\tO")});
        tipo->setDataSource(&fuente);
        tipo->setDataField(QStringLiteral("TIPO"));
        tipo->setEtiqueta1(lTipo);
        tipo->setEtiqueta(true);

        grupo->setObjectName(QStringLiteral("grupo"));
        // The lookup reads grupos by ID. The text shown is expected to be grupos' NOMBRE for the
        // record's IDGRUPO.
        grupo->setLookupTable(&grupos);
        grupo->setLookupField(QStringLiteral("ID"));
        grupo->setSelected({QStringLiteral("NOMBRE\t20\tNombre del Grupo")});
        grupo->setDataSource(&fuente);
        grupo->setDataField(QStringLiteral("IDGRUPO"));
        grupo->setEtiqueta1(lGrupo);
        grupo->setEtiqueta(true);

        fecha->setObjectName(QStringLiteral("fecha"));
        fecha->setDataSource(&fuente);
        fecha->setDataField(QStringLiteral("FECHA"));
        fecha->setEtiqueta1(lFecha);
        fecha->setEtiqueta(true);

        activo->setObjectName(QStringLiteral("activo"));
        // The box writes "1" when checked and "0" when not. A field holding any other value shows
        // unchecked.
        activo->setValueChecked(QStringLiteral("1"));
        activo->setValueUnchecked(QStringLiteral("0"));
        activo->setDataSource(&fuente);
        activo->setDataField(QStringLiteral("ACTIVO"));

        clase->setObjectName(QStringLiteral("clase"));
        clase->setCaption(QStringLiteral("Clase"));
        clase->setItems({QStringLiteral("Alta"), QStringLiteral("Baja")});
        // Only the first item gets a value, "A". "Baja", the record's CLASE, is expected to select
        // item 1 by its text.
        clase->setValues({QStringLiteral("A")});
        clase->setDataSource(&fuente);
        clase->setDataField(QStringLiteral("CLASE"));

        // Installed on the window object itself, so only key events delivered to ventana are
        // recorded, not those its children take.
        ventana.installEventFilter(&filtro);
        ventana.resize(400, 600);
        ventana.show();
        // Activation is only requested here. Tests wait for it with qWaitForWindowActive before
        // moving the focus.
        QApplication::setActiveWindow(&ventana);
    }

    void enlazar(TkvDBEdit* edit, const QString& nombreControl, const QString& campo)
    {
        edit->setObjectName(nombreControl);
        edit->setDataSource(&fuente);
        edit->setDataField(campo);
    }

    QWidget* control(const QString& nombreControl)
    {
        // Searches all descendants by object name and returns the first match, or null.
        return ventana.findChild<QWidget*>(nombreControl);
    }

    // The widget that takes the keys of a control: a radio group's checked
    // button, the control itself otherwise.
    QWidget* receptor(const QString& nombreControl)
    {
        // With no button checked, ItemIndex is -1, and qMax falls back to button 0 so there is
        // always a receiver.
        if (nombreControl == QLatin1String("clase"))
            return clase->Boton(qMax(0, clase->ItemIndex()));
        return control(nombreControl);
    }

    // As a Tab would bring the focus in, also to the control that has it.
    void enfocar(const QString& nombreControl)
    {
        QWidget* w = receptor(nombreControl);
        // Calling setFocus on a widget that already has focus sends no new focus-in. Clearing
        // first makes the control run its entry handling again, such as selecting its text and
        // highlighting its label.
        if (w->hasFocus())
            w->clearFocus();
        w->setFocus(Qt::TabFocusReason);
    }

    // Which control holds the focus now, by name ("clase" for its buttons).
    QString conFoco() const
    {
        QWidget* foco = QApplication::focusWidget();
        // Walks up from the focus widget to the first named ancestor that sits directly under
        // ventana. A radio button inside clase, or the picker's inner edit, therefore reports its
        // control's name.
        for (QWidget* w = foco; w && w != &ventana; w = w->parentWidget()) {
            if (!w->objectName().isEmpty() && w->parentWidget() == &ventana)
                return w->objectName();
        }
        // Outside those controls it gives the focus widget's class name, for example for an open
        // popup. It gives an empty string when nothing has focus.
        return foco ? foco->metaObject()->className() : QString();
    }

    db::Field& campo(const QString& nombre) { return datos.fieldByName(nombre); }
};

// The same controls deeper down, as the windows place them: inside a group
// box inside a frame, followed by a plain edit outside both. The window is a
// window of its own, or one embedded in the main window's container; the key
// filter sits on it.
struct FichaAnidada
{
    QWidget principal;
    TkvFormContainer* contenedor = new TkvFormContainer(&principal);
    // Owns the window only when it is not embedded. When embedded, the container owns the window
    // and suelta stays empty.
    std::unique_ptr<QWidget> suelta;
    // Set in the constructor on either path, so it is never null after construction.
    QWidget* ventana;
    QFrame* marco;
    QGroupBox* caja;
    TkvDBEdit* primero;
    TkvDBComboBox* tipo;
    TkvDBLookupCombo* grupo;
    TkvDBDateTimePicker* fecha;
    TkvDBCheckBox* activo;
    TkvDBRadioGroup* clase;
    TkvDBEdit* ultimo;
    QLineEdit* fuera;
    FiltroTeclas filtro;

    explicit FichaAnidada(bool incrustada)
    {
        if (incrustada) {
            ventana = new QWidget(contenedor);
        } else {
            suelta = std::make_unique<QWidget>();
            ventana = suelta.get();
        }
        marco = new QFrame(ventana);
        caja = new QGroupBox(QStringLiteral("Datos"), marco);
        // Returns the same pointer with its own type, so each control is created, named and stored
        // in one statement.
        primero = nombrar(new TkvDBEdit(caja), "primero");
        tipo = nombrar(new TkvDBComboBox(caja), "tipo");
        tipo->setItems({QStringLiteral("Cliente"), QStringLiteral("Proveedor")});
        grupo = nombrar(new TkvDBLookupCombo(caja), "grupo");
        fecha = nombrar(new TkvDBDateTimePicker(caja), "fecha");
        activo = nombrar(new TkvDBCheckBox(QStringLiteral("Activo"), caja), "activo");
        clase = nombrar(new TkvDBRadioGroup(caja), "clase");
        clase->setItems({QStringLiteral("Alta"), QStringLiteral("Baja")});
        ultimo = nombrar(new TkvDBEdit(caja), "ultimo");
        // A direct child of ventana, created after everything in the group box, so it follows
        // ultimo in the tab chain.
        fuera = nombrar(new QLineEdit(ventana), "fuera");
        auto* enCaja = new QVBoxLayout(caja);
        for (QWidget* w : QList<QWidget*>{primero, tipo, grupo, fecha, activo, clase, ultimo})
            enCaja->addWidget(w);
        (new QVBoxLayout(marco))->addWidget(caja);
        auto* enVentana = new QVBoxLayout(ventana);
        enVentana->addWidget(marco);
        enVentana->addWidget(fuera);
        // Installed on ventana whichever path built it, so the filter sees the same events when
        // embedded and when standalone.
        ventana->installEventFilter(&filtro);

        // The top-level widget to size, show and activate: principal when embedded, the standalone
        // window otherwise.
        QWidget* arriba = incrustada ? &principal : ventana;
        arriba->resize(400, 600);
        contenedor->setGeometry(0, 0, 400, 600);
        arriba->show();
        // Shown through the container only after principal is visible.
        if (incrustada)
            contenedor->MostrarFormulario(ventana);
        QApplication::setActiveWindow(arriba);
    }

    template <typename Control> Control* nombrar(Control* control, const char* nombre)
    {
        control->setObjectName(QLatin1String(nombre));
        return control;
    }

    QWidget* receptor(const QString& nombreControl)
    {
        // Always button 0, since no field is bound to clase here and so no button is checked.
        if (nombreControl == QLatin1String("clase"))
            return clase->Boton(0);
        return ventana->findChild<QWidget*>(nombreControl);
    }

    QString conFoco() const
    {
        // Returns the first non-empty object name found going up from the focus widget to the top
        // level, such as "fecha" for the picker's inner edit. It returns an empty string when
        // nothing has focus.
        for (QWidget* w = QApplication::focusWidget(); w; w = w->parentWidget()) {
            if (!w->objectName().isEmpty())
                return w->objectName();
        }
        return QString();
    }
};

void teclear(QWidget* w, const QString& texto)
{
    // Each U+001B is sent as the Escape key and every other character as typed text, so data rows
    // can mix both. For example, esc + "3" sends Escape, then 3.
    for (QChar c : texto) {
        if (c == QChar(0x1b))
            QTest::keyClick(w, Qt::Key_Escape);
        else
            QTest::keyClicks(w, QString(c));
    }
}

QString rgb(const QColor& c)
{
    // Compares colours by their "#rrggbb" name, which drops alpha and colour-spec differences and
    // keeps failure messages readable.
    return c.name();
}

} // namespace

class TestControles : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { prueba::PrepararProceso(); }
    void calendarioConRaton();
    void iconoEstandar_data();
    void iconoEstandar();
    // Runs before every test function and data row, so each one sees only the messages it caused.
    void init() { respuestas_.mensajes.clear(); }
    // Restores the Spanish default after every test, since separadorDecimal changes the default
    // locale.
    void cleanup() { QLocale::setDefault(QLocale(QLocale::Spanish, QLocale::Spain)); }

    void enterRecorreLosControles_data();
    void enterRecorreLosControles();
    void tabuladorDesdeDentro_data();
    void tabuladorDesdeDentro();
    void flechaArribaEnCasilla_data();
    void flechaArribaEnCasilla();
    void etiquetasResaltadasYRestauradas_data();
    void etiquetasResaltadasYRestauradas();
    void etiquetaDestruidaSeOlvida();
    void separadorDecimal_data();
    void separadorDecimal();
    void edicionEnlazada_data();
    void edicionEnlazada();
    void pivoteDelAno_data();
    void pivoteDelAno();
    void textoDeFecha_data();
    void textoDeFecha();
    void fechaTecleada_data();
    void fechaTecleada();
    void fechaNula();
    void calendarioConF3_data();
    void calendarioConF3();
    void calendarioEnSuIdioma();
    void comboGuardaElValor();
    void busquedaEnLista();
    void casillaEscribeSusValores_data();
    void casillaEscribeSusValores();
    void grupoEnlazado();
    void marcoDelGrupo();

private:
    RespuestasGuion respuestas_;
};

void TestControles::enterRecorreLosControles_data()
{
    QTest::addColumn<QString>("desde");
    QTest::addColumn<int>("tecla");
    QTest::addColumn<QString>("hasta");

    QTest::newRow("edit Enter") << "nombre" << int(Qt::Key_Return) << "importe";
    QTest::newRow("edit Enter del teclado numérico") << "nombre" << int(Qt::Key_Enter) << "importe";
    QTest::newRow("edit Abajo") << "nombre" << int(Qt::Key_Down) << "importe";
    QTest::newRow("edit Arriba") << "importe" << int(Qt::Key_Up) << "nombre";
    QTest::newRow("combo Enter") << "tipo" << int(Qt::Key_Return) << "grupo";
    QTest::newRow("lookup Enter") << "grupo" << int(Qt::Key_Return) << "fecha";
    QTest::newRow("fecha Enter") << "fecha" << int(Qt::Key_Return) << "activo";
    QTest::newRow("fecha Abajo") << "fecha" << int(Qt::Key_Down) << "activo";
    QTest::newRow("fecha Arriba") << "fecha" << int(Qt::Key_Up) << "grupo";
    QTest::newRow("casilla Enter") << "activo" << int(Qt::Key_Return) << "clase";
    QTest::newRow("casilla Abajo") << "activo" << int(Qt::Key_Down) << "clase";
    // Up on the box is expected to leave the focus where it is.
    QTest::newRow("casilla Arriba no hace nada") << "activo" << int(Qt::Key_Up) << "activo";
    // Enter on the radio group is expected to leave the whole group, not move to its next button.
    QTest::newRow("grupo Enter sale del grupo") << "clase" << int(Qt::Key_Return) << "notas";
    // From the last control, Enter is expected to wrap round to the first.
    QTest::newRow("el último vuelve al primero") << "notas" << int(Qt::Key_Return) << "nombre";
}

void TestControles::enterRecorreLosControles()
{
    QFETCH(QString, desde);
    QFETCH(int, tecla);
    QFETCH(QString, hasta);
    Ficha ficha;
    QVERIFY(QTest::qWaitForWindowActive(&ficha.ventana));
    // Focused with the Tab reason, which the controls' own focus handling expects. conFoco must
    // then report desde.
    ficha.enfocar(desde);
    QCOMPARE(ficha.conFoco(), desde);
    // The spy watches the control found by name, through its string signal. The keys go to the
    // receiver, which for clase is one of its buttons.
    QSignalSpy pulsadas(ficha.control(desde), SIGNAL(OnKeyDown(int, Qt::KeyboardModifiers)));

    // Qt::Key(tecla) turns the row's int back into a key: Return, Enter, Down or Up.
    QTest::keyClick(ficha.receptor(desde), Qt::Key(tecla));

    QCOMPARE(ficha.conFoco(), hasta);
    // The control still tells the key, and the window saw the Tab it became.
    QCOMPARE(pulsadas.size(), 1);
    QCOMPARE(pulsadas.at(0).at(0).toInt(), tecla);
    // Checked only when the focus moved. Up is expected to become a Backtab and every other key a
    // Tab, so Down on fecha should put Key_Tab in teclas.
    if (hasta != desde)
        QVERIFY(ficha.filtro.teclas.contains(tecla == Qt::Key_Up ? Qt::Key_Backtab : Qt::Key_Tab));
}

void TestControles::tabuladorDesdeDentro_data()
{
    QTest::addColumn<bool>("incrustada");
    QTest::addColumn<QString>("desde");
    QTest::addColumn<int>("tecla");
    QTest::addColumn<QString>("hasta");

    const struct
    {
        const char* nombre;
        const char* desde;
        Qt::Key tecla;
        const char* hasta;
    } casos[] = {
        {"edit Enter", "primero", Qt::Key_Return, "tipo"},
        {"combo Enter", "tipo", Qt::Key_Return, "grupo"},
        {"lookup Enter", "grupo", Qt::Key_Return, "fecha"},
        {"fecha Arriba", "fecha", Qt::Key_Up, "grupo"},
        {"fecha Abajo", "fecha", Qt::Key_Down, "activo"},
        {"casilla Enter", "activo", Qt::Key_Return, "clase"},
        {"grupo Enter", "clase", Qt::Key_Return, "ultimo"},
        {"edit Arriba", "ultimo", Qt::Key_Up, "clase"},
        {"edit Enter sale de la caja y del marco", "ultimo", Qt::Key_Return, "fuera"},
    };
    // Each case runs twice, standalone and embedded, giving rows named like "ventana, edit Enter"
    // and "ventana incrustada, edit Enter".
    for (bool incrustada : {false, true}) {
        for (const auto& c : casos) {
            QTest::addRow("%s, %s", incrustada ? "ventana incrustada" : "ventana", c.nombre)
                << incrustada << QString::fromLatin1(c.desde) << int(c.tecla)
                << QString::fromLatin1(c.hasta);
        }
    }
}

void TestControles::tabuladorDesdeDentro()
{
    QFETCH(bool, incrustada);
    QFETCH(QString, desde);
    QFETCH(int, tecla);
    QFETCH(QString, hasta);
    FichaAnidada ficha(incrustada);
    // For an embedded ventana, window() is principal, so the wait is on whichever top-level widget
    // was shown.
    QVERIFY(QTest::qWaitForWindowActive(ficha.ventana->window()));
    QWidget* receptor = ficha.receptor(desde);
    receptor->setFocus(Qt::TabFocusReason);
    QCOMPARE(ficha.conFoco(), desde);
    // The spy is on the control itself, even when receptor is one of clase's buttons.
    QSignalSpy pulsadas(ficha.ventana->findChild<QWidget*>(desde),
                        SIGNAL(OnKeyDown(int, Qt::KeyboardModifiers)));

    QTest::keyClick(receptor, Qt::Key(tecla));

    QCOMPARE(ficha.conFoco(), hasta);
    QCOMPARE(pulsadas.size(), 1);
    // The window's own key filter saw the Tab, though the control is not
    // its child.
    QVERIFY(ficha.filtro.teclas.contains(tecla == Qt::Key_Up ? Qt::Key_Backtab : Qt::Key_Tab));
}

void TestControles::flechaArribaEnCasilla_data()
{
    QTest::addColumn<bool>("enterToTab");
    QTest::addColumn<bool>("seQueda");

    QTest::newRow("EnterToTab: se traga la tecla") << true << true;
    QTest::newRow("sin EnterToTab: la casilla la trata como siempre") << false << false;
}

void TestControles::flechaArribaEnCasilla()
{
    QFETCH(bool, enterToTab);
    QFETCH(bool, seQueda);
    Ficha ficha;
    QVERIFY(QTest::qWaitForWindowActive(&ficha.ventana));
    // Both rows start with the box checked, from ACTIVO "1", and expect Up not to change that.
    ficha.activo->setEnterToTab(enterToTab);
    ficha.enfocar(QStringLiteral("activo"));

    QTest::keyClick(ficha.activo, Qt::Key_Up);

    // With EnterToTab the key is expected to be swallowed, so the focus stays. Without it the
    // focus is expected to leave.
    QCOMPARE(ficha.activo->hasFocus(), seQueda);
    QCOMPARE(ficha.activo->isChecked(), true);
}

void TestControles::etiquetasResaltadasYRestauradas_data()
{
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("etiqueta");
    // negritaDeDiseno means the label is designed bold, resalta means highlighting is on for the
    // control, and negritaQueda says whether a designed bold survives leaving.
    QTest::addColumn<bool>("negritaDeDiseno");
    QTest::addColumn<bool>("resalta");
    QTest::addColumn<bool>("negritaQueda");

    QTest::newRow("edit") << "nombre"
                          << "lNombre" << false << true << true;
    QTest::newRow("edit, su segunda etiqueta") << "nombre"
                                               << "lNombre2" << false << true << true;
    QTest::newRow("edit con etiqueta en negrita") << "importe"
                                                  << "lImporte" << true << true << true;
    QTest::newRow("combo") << "tipo"
                           << "lTipo" << false << true << true;
    QTest::newRow("combo con etiqueta en negrita") << "tipo"
                                                   << "lTipo" << true << true << true;
    QTest::newRow("lookup") << "grupo"
                            << "lGrupo" << false << true << true;
    QTest::newRow("fecha") << "fecha"
                           << "lFecha" << false << true << true;
    // The picker gives back only the colour: leaving it takes the bold away,
    // also a bold the label was designed with.
    QTest::newRow("fecha con etiqueta en negrita") << "fecha"
                                                   << "lFecha" << true << true << false;
    // importe with Etiqueta off: its label keeps its colour and its font.
    QTest::newRow("sin Etiqueta no cambia") << "importe"
                                            << "lImporte" << false << false << true;
}

void TestControles::etiquetasResaltadasYRestauradas()
{
    QFETCH(QString, control);
    QFETCH(QString, etiqueta);
    QFETCH(bool, negritaDeDiseno);
    QFETCH(bool, resalta);
    QFETCH(bool, negritaQueda);
    Ficha ficha;
    QVERIFY(QTest::qWaitForWindowActive(&ficha.ventana));
    const QMap<QString, QLabel*> etiquetas{
        {"lNombre", ficha.lNombre}, {"lNombre2", ficha.lNombre2}, {"lImporte", ficha.lImporte},
        {"lTipo", ficha.lTipo},     {"lGrupo", ficha.lGrupo},     {"lFecha", ficha.lFecha}};
    QLabel* l = etiquetas.value(etiqueta);
    // The focus is moved away first, so the design colour and font below are set on a label that
    // is not highlighted.
    ficha.enfocar(QStringLiteral("notas"));
    QPalette azul = l->palette();
    // A dark blue design colour, distinct from the red highlight, so a restore can be told apart
    // from a reset.
    azul.setColor(QPalette::WindowText, QColor(0, 0, 160));
    l->setPalette(azul);
    if (negritaDeDiseno) {
        QFont f = l->font();
        f.setBold(true);
        l->setFont(f);
    }
    // Applied to importe only. The other controls keep the Etiqueta set in Ficha, which is why
    // only importe rows use resalta false.
    ficha.importe->setEtiqueta(resalta);
    // The font expected after leaving is the design font, bold only when the label was designed
    // bold and the control gives the bold back. For the bold fecha row this is not bold.
    QFont fuenteTrasSalir = l->font();
    fuenteTrasSalir.setBold(negritaDeDiseno && negritaQueda);
    // Records whether the label had an explicit font before. Restoring must neither add nor drop
    // it.
    const bool fuentePropia = l->testAttribute(Qt::WA_SetFont);

    // Two visits show that restoring works more than once. The second visit starts from the font
    // left by the first.
    for (int visita = 0; visita < 2; ++visita) {
        const bool negritaAntes = visita == 0 ? negritaDeDiseno : fuenteTrasSalir.bold();
        ficha.enfocar(control);
        QCOMPARE(rgb(l->palette().color(QPalette::WindowText)),
                 resalta ? rgb(Qt::red) : rgb(QColor(0, 0, 160)));
        // Expected bold while highlighted, or whenever the font was already bold before entering.
        QCOMPARE(l->font().bold(), resalta || negritaAntes);

        ficha.enfocar(QStringLiteral("notas"));
        QCOMPARE(rgb(l->palette().color(QPalette::WindowText)), rgb(QColor(0, 0, 160)));
        QCOMPARE(l->font(), fuenteTrasSalir);
        QCOMPARE(l->font().bold(), fuenteTrasSalir.bold());
        QCOMPARE(l->testAttribute(Qt::WA_SetFont), fuentePropia);
    }
}

void TestControles::etiquetaDestruidaSeOlvida()
{
    Ficha ficha;
    QVERIFY(QTest::qWaitForWindowActive(&ficha.ventana));
    delete ficha.lNombre;
    // lNombre2 still exists, so Etiqueta stays on. It turns off only when both labels are gone.
    QVERIFY(ficha.nombre->Etiqueta());
    QCOMPARE(ficha.nombre->Etiqueta1(), nullptr);
    delete ficha.lNombre2;
    QCOMPARE(ficha.nombre->Etiqueta2(), nullptr);
    QVERIFY(!ficha.nombre->Etiqueta());

    // Entering and leaving nombre with both labels deleted must not touch them. Reaching notas
    // shows the focus moved normally.
    ficha.enfocar(QStringLiteral("nombre"));
    ficha.enfocar(QStringLiteral("notas"));
    QCOMPARE(ficha.conFoco(), QStringLiteral("notas"));
}

void TestControles::separadorDecimal_data()
{
    QTest::addColumn<QLocale>("local");
    QTest::addColumn<QString>("control");
    QTest::addColumn<QVariant>("inicial");
    QTest::addColumn<QString>("tecleado");
    QTest::addColumn<QString>("texto");
    QTest::addColumn<QVariant>("valor");

    const QLocale es(QLocale::Spanish, QLocale::Spain);
    const QLocale en(QLocale::English, QLocale::UnitedStates);
    const QVariant nulo;
    const QString esc(QChar(0x1b));
    // In the Spanish locale a typed dot is expected to become the decimal comma.
    QTest::newRow("es: el punto es la coma") << es << "importe" << nulo << "1.5"
                                             << "1,5" << QVariant(1.5);
    QTest::newRow("es: la coma") << es << "importe" << nulo << "1,5"
                                 << "1,5" << QVariant(1.5);
    // Only one separator is accepted, so the second dot is dropped: "1.5.2" gives "1,52", read as
    // 1.52.
    QTest::newRow("es: un segundo punto no entra") << es << "importe" << nulo << "1.5.2"
                                                   << "1,52" << QVariant(1.52);
    QTest::newRow("es: una segunda coma no entra") << es << "importe" << nulo << "1,5,2"
                                                   << "1,52" << QVariant(1.52);
    QTest::newRow("es: coma tras punto") << es << "importe" << nulo << "1.5,2"
                                         << "1,52" << QVariant(1.52);
    // Letters are dropped rather than turned into a separator, so "12a3" gives "123".
    QTest::newRow("es: una letra no entra ni se vuelve coma") << es << "importe" << nulo << "12a3"
                                                              << "123" << QVariant(123.0);
    QTest::newRow("es: Escape no escribe separador") << es << "importe" << nulo << esc + "3"
                                                     << "3" << QVariant(3.0);
    QTest::newRow("es: signo delante") << es << "importe" << nulo << "-1.5"
                                       << "-1,5" << QVariant(-1.5);
    // A minus sign is accepted only at the start, so "1-5" gives "15".
    QTest::newRow("es: signo en medio no entra") << es << "importe" << nulo << "1-5"
                                                 << "15" << QVariant(15.0);
    // The initial 1.5 is selected whole by the Tab focus and replaced by what is typed.
    QTest::newRow("es: sobre el texto elegido") << es << "importe" << QVariant(1.5) << "2.5"
                                                << "2,5" << QVariant(2.5);
    // An integer field takes no separator at all, so "1.5" gives 15.
    QTest::newRow("es: entero sin separador") << es << "cantidad" << nulo << "1.5"
                                              << "15" << QVariant(15);
    // A string field takes the text as typed, dot and letter included.
    QTest::newRow("es: texto libre") << es << "nombre" << QVariant("") << "1.5a"
                                     << "1.5a" << QVariant("1.5a");
    // In the US locale a typed comma becomes the dot.
    QTest::newRow("en: la coma es el punto") << en << "importe" << nulo << "1,5"
                                             << "1.5" << QVariant(1.5);
    QTest::newRow("en: el punto") << en << "importe" << nulo << "1.5"
                                  << "1.5" << QVariant(1.5);
    QTest::newRow("en: un segundo separador no entra") << en << "importe" << nulo << "1.5,2"
                                                       << "1.52" << QVariant(1.52);
    QTest::newRow("en: sobre el texto elegido") << en << "importe" << QVariant(1234.5) << "7,25"
                                                << "7.25" << QVariant(7.25);
}

void TestControles::separadorDecimal()
{
    QFETCH(QLocale, local);
    QFETCH(QString, control);
    QFETCH(QVariant, inicial);
    QFETCH(QString, tecleado);
    QFETCH(QString, texto);
    QFETCH(QVariant, valor);
    // Set before Ficha is built, so the controls are created under this locale. cleanup restores
    // the Spanish default.
    QLocale::setDefault(local);
    Ficha ficha;
    QVERIFY(QTest::qWaitForWindowActive(&ficha.ventana));
    auto* edit = static_cast<TkvDBEdit*>(ficha.control(control));
    // Edit mode is needed for the initial value to be written. A null QVariant clears the field.
    ficha.datos.edit();
    edit->Field()->setValue(inicial);
    ficha.enfocar(control); // by Tab: all its text is chosen

    teclear(edit, tecleado);
    QCOMPARE(edit->text(), texto);

    // Leaving the control is what writes to the field, and no message is expected on the way.
    ficha.enfocar(QStringLiteral("notas"));
    QCOMPARE(respuestas_.mensajes, QStringList());
    QCOMPARE(edit->Field()->value(), valor);
}

void TestControles::edicionEnlazada_data()
{
    QTest::addColumn<bool>("autoEdit");
    QTest::addColumn<bool>("soloLectura");
    QTest::addColumn<QString>("tecleado");
    QTest::addColumn<bool>("editando");
    QTest::addColumn<QString>("valor");

    QTest::newRow("teclear pone en edición y escribe al salir")
        << true << false << "Otro" << true << "Otro";
    // Without autoEdit, typing is expected to change neither the text nor the record.
    QTest::newRow("sin autoEdit no se teclea") << false << false << "Otro" << false << "Primero";
    QTest::newRow("campo de solo lectura") << true << true << "Otro" << false << "Primero";
    // Escape after typing brings back the field's text, while the table stays in edit mode from
    // the first key.
    QTest::newRow("Escape devuelve lo del campo")
        << true << false << QStringLiteral("Otro\x1b") << true << "Primero";
}

void TestControles::edicionEnlazada()
{
    QFETCH(bool, autoEdit);
    QFETCH(bool, soloLectura);
    QFETCH(QString, tecleado);
    QFETCH(bool, editando);
    QFETCH(QString, valor);
    Ficha ficha;
    QVERIFY(QTest::qWaitForWindowActive(&ficha.ventana));
    ficha.fuente.setAutoEdit(autoEdit);
    // A read-only field keeps the control from editing, even with autoEdit on.
    ficha.campo(QStringLiteral("NOMBRE")).setReadOnly(soloLectura);
    QCOMPARE(ficha.nombre->text(), QStringLiteral("Primero"));
    ficha.enfocar(QStringLiteral("nombre"));

    teclear(ficha.nombre, tecleado);
    ficha.enfocar(QStringLiteral("notas"));

    // editando tells whether the typing put the table into edit mode.
    QCOMPARE(ficha.datos.isEditing(), editando);
    QCOMPARE(ficha.campo(QStringLiteral("NOMBRE")).asString(), valor);
    QCOMPARE(ficha.nombre->text(), valor);
    QCOMPARE(respuestas_.mensajes, QStringList());
}

void TestControles::pivoteDelAno_data()
{
    QTest::addColumn<int>("epoca");
    QTest::addColumn<QString>("ano");
    QTest::addColumn<bool>("conEnter");
    QTest::addColumn<int>("esperado");

    // 0: the pivot the picker is created with.
    QTest::newRow("1950: 49 es 2049") << 1950 << "49" << false << 2049;
    // With epoch 1950, two-digit years fall in 1950 to 2049: 50 gives 1950 and 49 gives 2049. With
    // 2015 they fall in 2015 to 2114, so 14 gives 2114.
    QTest::newRow("1950: 50 es 1950") << 1950 << "50" << false << 1950;
    QTest::newRow("1950: 99 es 1999") << 1950 << "99" << true << 1999;
    QTest::newRow("1950: 00 es 2000") << 1950 << "00" << true << 2000;
    QTest::newRow("1950: 7 es 2007") << 1950 << "7" << false << 2007;
    QTest::newRow("de creación, 2015: 15 es 2015") << 0 << "15" << false << 2015;
    QTest::newRow("de creación, 2015: 14 es 2114") << 0 << "14" << true << 2114;
    // A four-digit year is taken as it is, whatever the epoch.
    QTest::newRow("cuatro cifras quedan") << 1950 << "2031" << false << 2031;
}

void TestControles::pivoteDelAno()
{
    QFETCH(int, epoca);
    QFETCH(QString, ano);
    QFETCH(bool, conEnter);
    QFETCH(int, esperado);
    Ficha ficha;
    QVERIFY(QTest::qWaitForWindowActive(&ficha.ventana));
    QCOMPARE(ficha.fecha->Epoch(), 2015);
    if (epoca)
        ficha.fecha->setEpoch(epoca);
    ficha.enfocar(QStringLiteral("fecha"));

    // Lets the focus-in selection settle, so the typing replaces the whole date.
    QCoreApplication::processEvents();
    // Typed as dd/MM/ plus the row's year, for example "15/03/49".
    QTest::keyClicks(ficha.fecha, QStringLiteral("15/03/") + ano);
    // Enter and leaving by focus are both expected to commit the date.
    if (conEnter)
        QTest::keyClick(ficha.fecha, Qt::Key_Return);
    else
        ficha.enfocar(QStringLiteral("notas"));

    QCOMPARE(ficha.fecha->date(), QDate(esperado, 3, 15));
    // The time the field had is kept.
    QCOMPARE(ficha.campo(QStringLiteral("FECHA")).asDateTime(),
             QDateTime(QDate(esperado, 3, 15), QTime(10, 11, 12)));
}

void TestControles::textoDeFecha_data()
{
    QTest::addColumn<QString>("texto");
    QTest::addColumn<int>("epoca");
    QTest::addColumn<int>("tipo"); // TkvDBDateTimePicker::TTexto::Tipo
    QTest::addColumn<QDate>("fecha");

    // The enum values are carried as int so QTest can store them in a column.
    const int vacio = int(TkvDBDateTimePicker::TTexto::Tipo::Vacio);
    const int valida = int(TkvDBDateTimePicker::TTexto::Tipo::Fecha);
    const int erroneo = int(TkvDBDateTimePicker::TTexto::Tipo::Erroneo);
    const QDate diez(2026, 12, 10);
    QTest::newRow("barras") << "10/12/2026" << 1950 << valida << diez;
    QTest::newRow("guiones") << "10-12-2026" << 1950 << valida << diez;
    QTest::newRow("puntos") << "10.12.2026" << 1950 << valida << diez;
    // Six digits are read as ddMMyy and eight as ddMMyyyy, so "101226" and "10122026" both give 10
    // December 2026.
    QTest::newRow("seis cifras") << "101226" << 1950 << valida << diez;
    QTest::newRow("ocho cifras") << "10122026" << 1950 << valida << diez;
    QTest::newRow("año corto") << "10/12/26" << 1950 << valida << diez;
    // Spaces around the text are accepted, as are a one-digit day and month.
    QTest::newRow("día y mes de una cifra") << " 1/2/26 " << 1950 << valida << QDate(2026, 2, 1);
    QTest::newRow("1950: 49 es 2049") << "01/01/49" << 1950 << valida << QDate(2049, 1, 1);
    QTest::newRow("1950: 50 es 1950") << "01/01/50" << 1950 << valida << QDate(1950, 1, 1);
    QTest::newRow("2015: 14 es 2114") << "010114" << 2015 << valida << QDate(2114, 1, 1);
    QTest::newRow("29 de febrero bisiesto") << "29/02/2028" << 1950 << valida << QDate(2028, 2, 29);
    QTest::newRow("31 de febrero") << "31/02/2026" << 1950 << erroneo << QDate();
    QTest::newRow("29 de febrero no bisiesto") << "290226" << 1950 << erroneo << QDate();
    QTest::newRow("mes 13") << "10/13/2026" << 1950 << erroneo << QDate();
    QTest::newRow("día 0") << "00/12/2026" << 1950 << erroneo << QDate();
    // Seven digits match neither form, so the text is refused.
    QTest::newRow("separadores perdidos") << "1012202" << 1950 << erroneo << QDate();
    QTest::newRow("año de tres cifras") << "10/12/202" << 1950 << erroneo << QDate();
    QTest::newRow("sin año") << "10/12" << 1950 << erroneo << QDate();
    QTest::newRow("la fecha del blanco") << "14/09/1752" << 1950 << erroneo << QDate();
    QTest::newRow("letras") << "10/dic/2026" << 1950 << erroneo << QDate();
    // Text made only of blanks reads as empty, not as an error.
    QTest::newRow("en blanco") << "   " << 1950 << vacio << QDate();
}

void TestControles::textoDeFecha()
{
    QFETCH(QString, texto);
    QFETCH(int, epoca);
    QFETCH(int, tipo);
    QFETCH(QDate, fecha);
    // A static function, so it is checked without a window.
    const TkvDBDateTimePicker::TTexto leido = TkvDBDateTimePicker::InterpretarTexto(texto, epoca);
    QCOMPARE(int(leido.tipo), tipo);
    QCOMPARE(leido.fecha, fecha);
}

void TestControles::fechaTecleada_data()
{
    QTest::addColumn<QString>("texto");
    QTest::addColumn<bool>("conEnter");  // else the picker is left by a Tab
    QTest::addColumn<QDate>("esperada"); // null: the field is null
    QTest::addColumn<bool>("rechazada"); // a message, and the field as it was

    const QDate diez(2026, 12, 10);
    const QDate antes(2020, 1, 2);
    QTest::newRow("barras, Enter") << "10/12/2026" << true << diez << false;
    QTest::newRow("guiones, al salir") << "10-12-2026" << false << diez << false;
    QTest::newRow("seis cifras, Enter") << "101226" << true << diez << false;
    QTest::newRow("año corto, al salir") << "10/12/26" << false << diez << false;
    QTest::newRow("imposible, Enter") << "31/02/2026" << true << antes << true;
    QTest::newRow("imposible, al salir") << "31/02/2026" << false << antes << true;
    // Deleting the selected date leaves an empty text, which is expected to clear the field.
    QTest::newRow("vaciada: nula") << "" << false << QDate() << false;
}

// Typed over the date the picker holds, as the focus coming in by keyboard
// selects it whole.
void TestControles::fechaTecleada()
{
    QFETCH(QString, texto);
    QFETCH(bool, conEnter);
    QFETCH(QDate, esperada);
    QFETCH(bool, rechazada);
    Ficha ficha;
    QVERIFY(QTest::qWaitForWindowActive(&ficha.ventana));
    // With epoch 1950, "26" reads as 2026.
    ficha.fecha->setEpoch(1950);
    ficha.enfocar(QStringLiteral("fecha"));
    QCoreApplication::processEvents();
    // Keyboard focus is expected to select the whole date, shown as dd/MM/yyyy from the record.
    QCOMPARE(ficha.fecha->findChild<QLineEdit*>()->selectedText(), QStringLiteral("02/01/2020"));

    // Delete on the selection empties the text. Otherwise the typing replaces it.
    if (texto.isEmpty())
        QTest::keyClick(ficha.fecha, Qt::Key_Delete);
    else
        QTest::keyClicks(ficha.fecha, texto);
    QCOMPARE(ficha.fecha->findChild<QLineEdit*>()->text(), texto);
    if (conEnter)
        QTest::keyClick(ficha.fecha, Qt::Key_Return);
    else
        QTest::keyClick(ficha.fecha, Qt::Key_Tab);

    if (rechazada) {
        // QTRY polls while processing events, since the message may arrive after the key has been
        // handled.
        QTRY_COMPARE(respuestas_.mensajes.size(), 1);
        // The message must quote the refused text. On failure the check prints the message.
        QVERIFY2(respuestas_.mensajes[0].contains(texto), qPrintable(respuestas_.mensajes[0]));
        // The refused text is replaced by the date the field still holds.
        QCOMPARE(ficha.fecha->findChild<QLineEdit*>()->text(), QStringLiteral("02/01/2020"));
        // Refused on Enter, the date is to be typed again where it was.
        QCOMPARE(ficha.conFoco() == QLatin1String("fecha"), conEnter);
    } else {
        QCOMPARE(respuestas_.mensajes, QStringList());
        // An accepted date lets Enter or Tab move the focus on.
        QVERIFY(ficha.conFoco() != QLatin1String("fecha"));
    }
    // Leaving for notas makes sure any pending value has been written before the field is read.
    ficha.enfocar(QStringLiteral("notas"));
    const db::Field& campo = ficha.campo(QStringLiteral("FECHA"));
    if (esperada.isNull()) {
        QVERIFY(campo.isNull());
    } else {
        QCOMPARE(campo.asDateTime().date(), esperada);
        // The time the field had is kept.
        QCOMPARE(campo.asDateTime().time(), QTime(10, 11, 12));
    }
}

void TestControles::fechaNula()
{
    Ficha ficha;
    QVERIFY(QTest::qWaitForWindowActive(&ficha.ventana));
    // Edit mode lets the field be cleared, and the picker is expected to follow.
    ficha.datos.edit();
    ficha.campo(QStringLiteral("FECHA")).clear();
    QVERIFY(ficha.fecha->EsNula());
    QCOMPARE(ficha.fecha->text().trimmed(), QString());

    // Its calendar opens on today, and choosing there gives a date.
    ficha.enfocar(QStringLiteral("fecha"));
    QTest::keyClick(ficha.fecha, Qt::Key_F3);
    QCalendarWidget* calendario = ficha.fecha->calendarWidget();
    // QTRY is used because the popup may show only after events are processed.
    QTRY_VERIFY(calendario->isVisible());
    QCOMPARE(calendario->selectedDate(), QDate::currentDate());
    // Opening the calendar alone is expected to write nothing.
    QVERIFY(ficha.fecha->EsNula());
    // Return in the calendar's day table picks the selected date and closes the popup.
    QTest::keyClick(calendario->findChild<QTableView*>(), Qt::Key_Return);
    QTRY_VERIFY(!calendario->isVisible());
    QCOMPARE(ficha.fecha->date(), QDate::currentDate());
    ficha.enfocar(QStringLiteral("notas"));
    QCOMPARE(ficha.campo(QStringLiteral("FECHA")).asDateTime().date(), QDate::currentDate());

    // Everything deleted is no date again.
    ficha.enfocar(QStringLiteral("fecha"));
    // Ctrl+A selects the whole text, which Delete then empties.
    QTest::keyClick(ficha.fecha, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(ficha.fecha, Qt::Key_Delete);
    ficha.enfocar(QStringLiteral("notas"));
    QVERIFY(ficha.campo(QStringLiteral("FECHA")).isNull());
}

// A press on the arrow of a blank picker opens its calendar on today too.
void TestControles::calendarioConRaton()
{
    Ficha ficha;
    QVERIFY(QTest::qWaitForWindowActive(&ficha.ventana));
    ficha.datos.edit();
    ficha.campo(QStringLiteral("FECHA")).clear();
    QVERIFY(ficha.fecha->EsNula());
    // The option is filled as for an editable, framed combo box so the style returns its arrow
    // rectangle. The click point therefore comes from the style rather than from fixed pixels.
    QStyleOptionComboBox opcion;
    opcion.initFrom(ficha.fecha);
    opcion.editable = true;
    opcion.frame = true;
    opcion.subControls = QStyle::SC_All;
    const QPoint flecha =
        ficha.fecha->style()
            ->subControlRect(QStyle::CC_ComboBox, &opcion, QStyle::SC_ComboBoxArrow, ficha.fecha)
            .center();
    QTest::mouseClick(ficha.fecha, Qt::LeftButton, Qt::NoModifier, flecha);
    QCalendarWidget* calendario = ficha.fecha->calendarWidget();
    QTRY_VERIFY(calendario->isVisible());
    QCOMPARE(calendario->selectedDate(), QDate::currentDate());
    // Escape closes the popup without choosing a date.
    QTest::keyClick(calendario->findChild<QTableView*>(), Qt::Key_Escape);
    QTRY_VERIFY(!calendario->isVisible());
}

void TestControles::iconoEstandar_data()
{
    QTest::addColumn<int>("figura");
    QTest::addColumn<bool>("conOrigen");
    QTest::newRow("folder, the application's style") << int(QStyle::SP_DirIcon) << false;
    QTest::newRow("bin, a widget's style") << int(QStyle::SP_TrashIcon) << true;
}

// The picture read when first drawn is the style's own, also once the widget
// whose style draws it is gone.
void TestControles::iconoEstandar()
{
    QFETCH(int, figura);
    QFETCH(bool, conOrigen);
    const auto f = QStyle::StandardPixmap(figura);
    // A plain widget whose style supplies the expected icon. In the second row it is also passed
    // as the source.
    auto origen = std::make_unique<QWidget>();
    const QIcon esperado = origen->style()->standardIcon(f);
    const QIcon icono = IconoEstandar(f, conOrigen ? origen.get() : nullptr);
    // The copy is taken before the widget goes, to check that copies keep the picture too.
    const QIcon copia = icono;
    // Destroyed before any pixmap is drawn, so the icon must not need the widget when it is first
    // drawn.
    origen.reset();
    QVERIFY(!icono.isNull());
    QCOMPARE(icono.availableSizes(), esperado.availableSizes());
    // Compared at 16, 22 and 48 pixels, in normal and in disabled mode.
    for (const int lado : {16, 22, 48}) {
        QCOMPARE(icono.actualSize(QSize(lado, lado)), esperado.actualSize(QSize(lado, lado)));
        QCOMPARE(copia.pixmap(lado).toImage(), esperado.pixmap(lado).toImage());
        QCOMPARE(icono.pixmap(lado, QIcon::Disabled).toImage(),
                 esperado.pixmap(lado, QIcon::Disabled).toImage());
    }
}

void TestControles::calendarioConF3_data()
{
    QTest::addColumn<bool>("enterToTab");
    QTest::newRow("EnterToTab") << true;
    QTest::newRow("sin EnterToTab") << false;
}

void TestControles::calendarioConF3()
{
    QFETCH(bool, enterToTab);
    Ficha ficha;
    QVERIFY(QTest::qWaitForWindowActive(&ficha.ventana));
    ficha.fecha->setEnterToTab(enterToTab);
    ficha.enfocar(QStringLiteral("fecha"));
    QVERIFY(!ficha.fecha->calendarWidget()->isVisible());

    QTest::keyClick(ficha.fecha, Qt::Key_F3);

    QTRY_VERIFY(ficha.fecha->calendarWidget()->isVisible());
    // The calendar opens on the field's date, 2020-01-02.
    QCOMPARE(ficha.fecha->calendarWidget()->selectedDate(), QDate(2020, 1, 2));
    // While the calendar is open the label stays red, since the focus still counts as being in the
    // control.
    QCOMPARE(rgb(ficha.lFecha->palette().color(QPalette::WindowText)), rgb(Qt::red));
    QTest::keyClick(ficha.fecha->calendarWidget()->findChild<QTableView*>(), Qt::Key_Escape);
    QTRY_VERIFY(!ficha.fecha->calendarWidget()->isVisible());
    // Closing with Escape is expected to leave the table out of edit mode.
    QVERIFY(!ficha.datos.isEditing());
    QCOMPARE(rgb(ficha.lFecha->palette().color(QPalette::WindowText)), rgb(Qt::red));
}

// The calendar names months and days in the program's language on a
// machine set to another one; the picker's date keeps the machine's form.
void TestControles::calendarioEnSuIdioma()
{
    // Saves the default locale as it was, for the guard below.
    const QLocale antes;
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    TkvDBDateTimePicker::setIdiomaCalendario(QLocale(QLocale::Spanish, QLocale::Spain));
    // The guard restores both settings on every exit, including a failed check that returns early.
    const auto fin = qScopeGuard([&] {
        QLocale::setDefault(antes);
        TkvDBDateTimePicker::setIdiomaCalendario(antes);
    });
    Ficha ficha;
    QVERIFY(QTest::qWaitForWindowActive(&ficha.ventana));
    ficha.enfocar(QStringLiteral("fecha"));
    QTest::keyClick(ficha.fecha, Qt::Key_F3);
    QCalendarWidget* calendario = ficha.fecha->calendarWidget();
    QTRY_VERIFY(calendario->isVisible());
    // The calendar follows the language set for it, Spanish, with month 1 named "enero".
    QCOMPARE(calendario->locale().language(), QLocale::Spanish);
    QCOMPARE(calendario->locale().monthName(1), QStringLiteral("enero"));
    // The picker itself keeps the default English locale.
    QCOMPARE(ficha.fecha->locale().language(), QLocale::English);
    QTest::keyClick(calendario->findChild<QTableView*>(), Qt::Key_Escape);
    QTRY_VERIFY(!calendario->isVisible());
}

void TestControles::comboGuardaElValor()
{
    Ficha ficha;
    QVERIFY(QTest::qWaitForWindowActive(&ficha.ventana));
    // The record's "P" maps to the item "Proveedor".
    QCOMPARE(ficha.tipo->currentText(), QStringLiteral("Proveedor"));
    ficha.enfocar(QStringLiteral("tipo"));

    // Up selects the previous item, which is expected to put the table in edit mode and write that
    // item's value, "C".
    QTest::keyClick(ficha.tipo, Qt::Key_Up);
    QCOMPARE(ficha.tipo->currentText(), QStringLiteral("Cliente"));
    QVERIFY(ficha.datos.isEditing());
    QCOMPARE(ficha.campo(QStringLiteral("TIPO")).asString(), QStringLiteral("C"));

    // A value with no item shows nothing; a read-only field refuses.
    ficha.campo(QStringLiteral("TIPO")).setValue(QStringLiteral("X"));
    // "X" matches no item, so nothing is selected.
    QCOMPARE(ficha.tipo->currentIndex(), -1);
    // Posting ends edit mode before the field is made read-only.
    ficha.datos.post();
    ficha.campo(QStringLiteral("TIPO")).setReadOnly(true);
    // On a read-only field the key is refused: no item is selected, edit mode is not entered, and
    // "X" stays.
    QTest::keyClick(ficha.tipo, Qt::Key_Down);
    QCOMPARE(ficha.tipo->currentIndex(), -1);
    QVERIFY(!ficha.datos.isEditing());
    QCOMPARE(ficha.campo(QStringLiteral("TIPO")).asString(), QStringLiteral("X"));
}

void TestControles::busquedaEnLista()
{
    Ficha ficha;
    QVERIFY(QTest::qWaitForWindowActive(&ficha.ventana));
    QCOMPARE(ficha.grupo->currentText(), QStringLiteral("Proveedores"));
    // Binding to IDGRUPO 2 is expected to move grupos to its second row, recNo 1.
    QCOMPARE(ficha.grupos.recNo(), 1);
    QCOMPARE(ficha.grupo->LookupValue(), QVariant(2));

    ficha.enfocar(QStringLiteral("grupo"));
    // OnCloseUp's first argument is expected to be true when the list closes on a choice.
    QSignalSpy cerrada(ficha.grupo, &TkvDBLookupCombo::OnCloseUp);
    ficha.grupo->showPopup();
    QAbstractItemView* lista = ficha.grupo->view();
    QTRY_VERIFY(lista->isVisible());
    // The open list is still the control: its label stays highlighted.
    QCOMPARE(rgb(ficha.lGrupo->palette().color(QPalette::WindowText)), rgb(Qt::red));
    // Down moves from "Proveedores" to "Bancos", and Return chooses it.
    QTest::keyClick(lista, Qt::Key_Down);
    QTest::keyClick(lista, Qt::Key_Return);

    QTRY_COMPARE(cerrada.size(), 1);
    QCOMPARE(cerrada.at(0).at(0).toBool(), true);
    QCOMPARE(ficha.grupo->currentText(), QStringLiteral("Bancos"));
    QCOMPARE(ficha.grupos.recNo(), 2);
    // The chosen row's ID, 3, is written to IDGRUPO.
    QCOMPARE(ficha.campo(QStringLiteral("IDGRUPO")).asInteger(), 3);

    // The box follows the field.
    ficha.campo(QStringLiteral("IDGRUPO")).setValue(1);
    // Writing the field moves the box to the matching row.
    QCOMPARE(ficha.grupo->currentText(), QStringLiteral("Clientes"));
    ficha.campo(QStringLiteral("IDGRUPO")).clear();
    // A null field clears the selection and the lookup value.
    QCOMPARE(ficha.grupo->currentIndex(), -1);
    QCOMPARE(ficha.grupo->LookupValue(), QVariant());
}

void TestControles::casillaEscribeSusValores_data()
{
    QTest::addColumn<QVariant>("inicial");
    QTest::addColumn<bool>("marcada");
    QTest::addColumn<QString>("trasPulsar");

    QTest::newRow("1 marcada, pasa a 0") << QVariant("1") << true << "0";
    QTest::newRow("0 sin marcar, pasa a 1") << QVariant("0") << false << "1";
    QTest::newRow("nulo sin marcar, pasa a 1") << QVariant() << false << "1";
    // A value that is neither "1" nor "0" shows unchecked, so pressing the box writes "1".
    QTest::newRow("otro valor sin marcar") << QVariant("S") << false << "1";
}

void TestControles::casillaEscribeSusValores()
{
    QFETCH(QVariant, inicial);
    QFETCH(bool, marcada);
    QFETCH(QString, trasPulsar);
    Ficha ficha;
    QVERIFY(QTest::qWaitForWindowActive(&ficha.ventana));
    // The value is set and posted, so the test starts out of edit mode.
    ficha.datos.edit();
    ficha.campo(QStringLiteral("ACTIVO")).setValue(inicial);
    ficha.datos.post();
    QCOMPARE(ficha.activo->isChecked(), marcada);
    ficha.enfocar(QStringLiteral("activo"));

    // Space toggles the box, which is expected to enter edit mode and write the opposite value.
    QTest::keyClick(ficha.activo, Qt::Key_Space);

    QCOMPARE(ficha.activo->isChecked(), !marcada);
    QVERIFY(ficha.datos.isEditing());
    QCOMPARE(ficha.campo(QStringLiteral("ACTIVO")).asString(), trasPulsar);

    // Without edit mode there is no change at all.
    ficha.datos.cancel();
    // cancel puts back the posted value. With autoEdit off, the next press is refused.
    ficha.fuente.setAutoEdit(false);
    QTest::keyClick(ficha.activo, Qt::Key_Space);
    QCOMPARE(ficha.activo->isChecked(), marcada);
    QVERIFY(!ficha.datos.isEditing());
}

void TestControles::grupoEnlazado()
{
    Ficha ficha;
    QVERIFY(QTest::qWaitForWindowActive(&ficha.ventana));
    // "Baja" has no value of its own: its text is its value.
    QCOMPARE(ficha.clase->ItemIndex(), 1);
    QCOMPARE(ficha.clase->Tag(), 0);

    // Clicks 6 pixels from the left at half the button's height, a point inside the button
    // whatever its size.
    QTest::mouseClick(ficha.clase->Boton(0), Qt::LeftButton, {},
                      QPoint(6, ficha.clase->Boton(0)->height() / 2));
    QCOMPARE(ficha.clase->ItemIndex(), 0);
    // Item 0 writes its value "A", not its text.
    QCOMPARE(ficha.campo(QStringLiteral("CLASE")).asString(), QStringLiteral("A"));

    ficha.campo(QStringLiteral("CLASE")).setValue(QStringLiteral("?"));
    // "?" matches neither item, so no button stays checked.
    QCOMPARE(ficha.clase->ItemIndex(), -1);
    QVERIFY(!ficha.clase->Boton(0)->isChecked());
    QVERIFY(!ficha.clase->Boton(1)->isChecked());

    // Without edit mode a click is refused and the field keeps its value.
    ficha.datos.cancel();
    // cancel brings back "Baja". With autoEdit off, the click on button 0 is refused and button 1
    // stays checked.
    ficha.fuente.setAutoEdit(false);
    QTest::mouseClick(ficha.clase->Boton(0), Qt::LeftButton, {},
                      QPoint(6, ficha.clase->Boton(0)->height() / 2));
    QCOMPARE(ficha.clase->ItemIndex(), 1);
    QVERIFY(ficha.clase->Boton(1)->isChecked());
    QCOMPARE(ficha.campo(QStringLiteral("CLASE")).asString(), QStringLiteral("Baja"));
}

void TestControles::marcoDelGrupo()
{
    QWidget ventana;
    ventana.resize(300, 200);
    auto* grupo = new TkvRadioGroup(&ventana);
    grupo->setGeometry(10, 10, 200, 120);
    grupo->setCaption(QStringLiteral("Orden"));
    grupo->setItems({QStringLiteral("Código"), QStringLiteral("Nombre"), QStringLiteral("Fecha")});
    // Two columns for three items: the first column holds two rows and the third item goes to the
    // second column.
    grupo->setColumns(2);
    ventana.show();
    QVERIFY(QTest::qWaitForWindowExposed(&ventana));
    QCOMPARE(grupo->Tag(), 9999);
    // The Tag is also expected to read the same through the property system.
    QCOMPARE(grupo->property("Tag").toInt(), 9999);
    // The border is expected to default to the palette's Dark colour.
    QCOMPARE(grupo->BorderColor(), grupo->palette().color(QPalette::Dark));
    QCOMPARE(grupo->ItemIndex(), -1);
    // Column by column: two rows in the first.
    QVERIFY(grupo->Boton(1)->y() > grupo->Boton(0)->y());
    QVERIFY(grupo->Boton(2)->x() > grupo->Boton(0)->x());

    // Half the group's height. The pixel read is on the group's left edge at that height.
    const int medio = grupo->height() / 2;
    auto pintado = [&] {
        // Grabs what the screen shows for the window, so the check sees what was actually painted,
        // not a property.
        const QImage imagen =
            ventana.windowHandle()->screen()->grabWindow(ventana.winId()).toImage();
        return imagen.pixelColor(grupo->x(), grupo->y() + medio).name();
    };
    // QTRY is used because painting happens only once events are processed.
    QTRY_COMPARE(pintado(), grupo->BorderColor().name());

    // A new colour shows at once, without anything else asking for a paint.
    grupo->setBorderColor(QColor(200, 0, 0));
    // The new colour is expected on screen without any other repaint request.
    QTRY_COMPARE(pintado(), QColor(200, 0, 0).name());
}

QTEST_MAIN(TestControles)
#include "tst_controles.moc"
