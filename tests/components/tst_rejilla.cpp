// The list grid: its column layout in "Rejillas.ini" (exact text, the count
// check on entering, saving on leaving), Enter and Tab walking the columns,
// the decimal separator in number columns, following the dataset, and rows
// fetched only as the grid scrolls, Ctrl+End and Ctrl+Home reaching the
// dataset's last and first records.

#include <BaseDatosPrueba.h>
#include <QApplication>
#include <QCursor>
#include <QDialog>
#include <QFile>
#include <QHeaderView>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>
#include <RespuestasGuion.h>
#include <db/DataSource.h>
#include <db/Database.h>
#include <db/Statement.h>
#include <kvDBEdit.h>
#include <kvDBGrid.h>
#include <kvFormContainer.h>
#include <kvIBQuery.h>
#include <kvRxMemoryData.h>
#include <memory>

namespace {

const QString kSeccion = QStringLiteral("FormPruebakvDBGridLista");

// Each designed column is one tab-separated line: field name, width counted in widths of the digit
// '0', title, and then optional further parts. The CODIGO line has only three parts; once the
// layout has passed through the file it comes back with "F" as a fourth part (see
// textoExactoTrasIdaYVuelta).
QStringList diseno()
{
    return {QStringLiteral("CODIGO\t7\tCódigo"), QStringLiteral("NOMBRE\t35\tNombre\tT"),
            QStringLiteral("IMPORTE\t10\tImporte\tF\tImportes")};
}

// A window with the grid over three rows and an edit to leave it for.
struct Lista
{
    // The in-memory dataset behind the grid; it holds the same three fields the design names. It
    // is declared before ventana, so it is destroyed after the window and its grid.
    TkvRxMemoryData datos;
    // Links the grid to datos. Like datos, it outlives the grid because members are destroyed in
    // reverse order.
    db::DataSource fuente;
    QWidget ventana;
    // Both widgets are children of ventana, which deletes them; they need no other owner.
    TkvDBGrid* rejilla = new TkvDBGrid(&ventana);
    TkvDBEdit* otro = new TkvDBEdit(&ventana);

    // With abrir false the fields are defined but the dataset stays closed, which lets tests check
    // how the grid behaves without records. The section name in Rejillas.ini is the window's
    // object name followed by the grid's ("FormPrueba" + "kvDBGridLista"), so both names must
    // match the sections the tests write.
    explicit Lista(const QStringList& lineas = diseno(), bool abrir = true)
    {
        datos.addField(QStringLiteral("CODIGO"), db::FieldType::String, 7);
        datos.addField(QStringLiteral("NOMBRE"), db::FieldType::String, 35);
        datos.addField(QStringLiteral("IMPORTE"), db::FieldType::Double);
        if (abrir)
            llenar();
        fuente.setDataSet(&datos);
        ventana.setObjectName(QStringLiteral("FormPrueba"));
        rejilla->setObjectName(QStringLiteral("kvDBGridLista"));
        // The design is set before the data source, so the grid builds its columns from these
        // lines.
        rejilla->setSelected(lineas);
        rejilla->setDataSource(&fuente);
        auto* disposicion = new QVBoxLayout(&ventana);
        disposicion->addWidget(rejilla);
        disposicion->addWidget(otro);
        // Wide enough to show all three designed columns.
        ventana.resize(700, 300);
        // The grid is entered when a test says so.
        otro->setFocus();
        // Showing and activating the window makes the focus changes in entrar and salir real
        // focus-in and focus-out events. Tests wait for qWaitForWindowActive before relying on
        // them.
        ventana.show();
        QApplication::setActiveWindow(&ventana);
    }

    // Opens the dataset and appends three posted records; for example, i = 2 gives CODIGO "C2",
    // NOMBRE "Fila 2" and IMPORTE 20.0. The final first() leaves record 0 current, so the grid's
    // current row starts at the top.
    void llenar()
    {
        datos.open();
        for (int i = 1; i <= 3; ++i) {
            datos.append();
            datos.fieldByName(QStringLiteral("CODIGO")).setValue(QStringLiteral("C%1").arg(i));
            datos.fieldByName(QStringLiteral("NOMBRE")).setValue(QStringLiteral("Fila %1").arg(i));
            datos.fieldByName(QStringLiteral("IMPORTE")).setValue(i * 10.0);
            datos.post();
        }
        datos.first();
    }

    // Focusing the grid is what loads a saved layout, and focusing the other edit is what saves
    // it, as the tests show. A Tab reason mimics a user tabbing between them.
    void entrar() { rejilla->setFocus(Qt::TabFocusReason); }
    void salir() { otro->setFocus(Qt::TabFocusReason); }
    // Processes events after moving the current cell, so the dataset has followed it before the
    // caller checks recNo.
    void celda(int fila, int columna)
    {
        rejilla->setCurrentIndex(rejilla->model()->index(fila, columna));
        QCoreApplication::processEvents();
    }
    QModelIndex actual() const { return rejilla->currentIndex(); }
};

// Points LEGAJARIO_HOME at a temporary folder for as long as the object lives, so Rejillas.ini is
// read and written there and nothing outside it is touched. The destructor unsets the variable,
// and QTemporaryDir then removes the folder.
class Carpeta
{
public:
    Carpeta() { qputenv("LEGAJARIO_HOME", QFile::encodeName(dir_.path())); }
    ~Carpeta() { qunsetenv("LEGAJARIO_HOME"); }
    QString fichero() const { return dir_.filePath(QStringLiteral("Rejillas.ini")); }
    // Returns an empty array when the file cannot be opened, so a file that was never written
    // compares as empty.
    QByteArray leer() const
    {
        QFile f(fichero());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // WriteOnly truncates any earlier content, and the bytes go in as given, "\r\n" line ends
    // included. A failed QVERIFY here only returns from escribir.
    void escribir(const QByteArray& texto) const
    {
        QFile f(fichero());
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(texto);
    }

private:
    QTemporaryDir dir_;
};

// A grid over a query of more rows than it fetches at a time, shown.
struct ListaLarga
{
    // With setBufferChunks(100), the query starts with 100 of these 3000 rows and fetches more in
    // blocks as the grid needs them.
    static constexpr int Filas = 3000;
    // Holds the database file; it is separate from the Carpeta below, which only redirects
    // Rejillas.ini.
    prueba::Carpeta carpeta;
    // Declared before consulta, so the query is destroyed before the connection it uses.
    std::unique_ptr<db::Database> base;
    Carpeta rejillas;
    TkvIBQuery consulta;
    db::DataSource fuente;
    QWidget ventana;
    TkvDBGrid* rejilla = new TkvDBGrid(&ventana);

    ListaLarga()
    {
        const QString ruta = carpeta.ruta(QStringLiteral("rejilla.fdb"));
        prueba::CrearBaseVacia(ruta);
        base = prueba::Conectar(ruta);
        // The CREATE TABLE is committed before the block that fills the table runs.
        base->executeImmediate(
            QStringLiteral("CREATE TABLE DOCUMENTOS (ID INTEGER NOT NULL PRIMARY "
                           "KEY, TITULO VARCHAR(40), IMPORTE DOUBLE PRECISION)"));
        base->transaction().commit();
        {
            // The block inserts IDs 1 to Filas with TITULO "Documento n" and IMPORTE n / 4.0. For
            // example, ID 2 gets 0.5, which the grid shows as "0,5" under the Spanish default
            // locale. The statement lives in its own scope, so it is gone before the next commit.
            db::Statement relleno(*base);
            relleno.setParamCheck(false); // the block's own variables carry colons
            relleno.setSql(QStringLiteral("EXECUTE BLOCK AS DECLARE I INTEGER = 0; BEGIN WHILE "
                                          "(I < %1) DO BEGIN I = I + 1; INSERT INTO DOCUMENTOS "
                                          "(ID, TITULO, IMPORTE) VALUES (:I, 'Documento ' || "
                                          ":I, :I / 4.0); END END")
                               .arg(Filas));
            relleno.execute();
        }
        base->transaction().commit();
        consulta.setDatabase(base.get());
        // Ordering by ID makes row k hold ID k + 1, which filasAlDesplazar and ctrlFinYCtrlInicio
        // rely on: row 99 is "Documento 100" and the last row is ID 3000.
        consulta.setSql(QStringLiteral("SELECT ID, TITULO, IMPORTE FROM DOCUMENTOS ORDER BY ID"));
        consulta.setBufferChunks(100);
        fuente.setDataSet(&consulta);
        ventana.setObjectName(QStringLiteral("FormDocumentos"));
        rejilla->setObjectName(QStringLiteral("kvDBGridLista"));
        // ID is not shown, so column 0 is TITULO and column 1 is IMPORTE.
        rejilla->setSelected(
            {QStringLiteral("TITULO\t30\tTítulo"), QStringLiteral("IMPORTE\t10\tImporte")});
        rejilla->setDataSource(&fuente);
        rejilla->resize(500, 300);
        consulta.open();
        ventana.resize(520, 320);
        ventana.show();
        // Waiting for exposure gives the viewport its real size, which decides how many rows the
        // first screen asks the query for.
        QVERIFY(QTest::qWaitForWindowExposed(&ventana));
        QCoreApplication::processEvents();
    }
};

// Types into the grid as a user would: the first key opens the cell's
// editor, the rest go to it.
void teclearEnRejilla(TkvDBGrid* rejilla, const QString& texto)
{
    // The focus widget is looked up again for each character. After the first key, the grid's cell
    // editor has focus and receives the remaining keys. The grid is used when nothing has focus.
    for (QChar c : texto) {
        QWidget* foco = QApplication::focusWidget();
        QTest::keyClicks(foco ? foco : rejilla, QString(c));
    }
}

} // namespace

// Qt Test runs each private slot as one test, calling init before and cleanup after it. Each slot
// ending in _data supplies the rows its namesake runs once per row.
class TestRejilla : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { prueba::PrepararProceso(); }
    void init()
    {
        // Resetting before creating means the previous collector is destroyed before the next one
        // exists. Each test therefore starts with an empty mensajes list.
        respuestas_.reset();
        respuestas_ = std::make_unique<RespuestasGuion>();
    }
    // separadorEnColumnaDecimal changes the default locale. Restoring Spanish keeps the other
    // tests' expectations valid, such as "0,5" in filasAlDesplazar.
    void cleanup() { QLocale::setDefault(QLocale(QLocale::Spanish, QLocale::Spain)); }

    void textoExactoTrasIdaYVuelta();
    void seccion_data();
    void seccion();
    void entrarCargaOReemplaza_data();
    void entrarCargaOReemplaza();
    void columnaOcultaVuelveAlDiseno();
    void delimitadorAusente();
    void carpetaInexistente();
    void columnasNuevasSeAnaden();
    void salirGuarda_data();
    void salirGuarda();
    void arrastrarColumna();
    void teclasRecorrenColumnas_data();
    void teclasRecorrenColumnas();
    void separadorEnColumnaDecimal_data();
    void separadorEnColumnaDecimal();
    void rejillaYDatasetSeSiguen();
    void pintarCelda();
    void tituloNoSeCorta_data();
    void tituloNoSeCorta();
    void abajoEnLaUltimaFilaAnade();
    void filasAlDesplazar();
    void ctrlFinYCtrlInicio();
    void celdaAbiertaAlGrabarConAtajo();

private:
    // Collects the messages the grid shows; tests compare its mensajes list, where empty means
    // nothing was reported.
    std::unique_ptr<RespuestasGuion> respuestas_;
};

// A section that already exists is kept byte for byte, and the grid's section is appended after it
// with CRLF line ends. In the file, tabs become ";;" and the width follows "=":
// "NOMBRE\t35\tNombre\tT" is written as "NOMBRE=35;;Nombre;;T".
void TestRejilla::textoExactoTrasIdaYVuelta()
{
    Carpeta carpeta;
    carpeta.escribir("[Otra]\r\nA=1\r\n");
    {
        // The Lista is scoped so it is destroyed before the file is read.
        Lista lista;
        lista.rejilla->GuardarConfiguracionRejilla();
    }
    // The literal is split after each "\xf3" because a hex escape goes on through every following
    // hex digit. Written together, "\xf3d" would swallow the 'd'. The same split appears in every
    // expected file below.
    const QByteArray esperado = "[Otra]\r\nA=1\r\n"
                                "[FormPruebakvDBGridLista]\r\n"
                                "CODIGO=7;;C\xf3"
                                "digo;;F\r\n"
                                "NOMBRE=35;;Nombre;;T\r\n"
                                "IMPORTE=10;;Importe;;F;;Importes\r\n";
    QCOMPARE(carpeta.leer(), esperado);

    // Another start with another design of the same columns takes the saved one.
    Lista otra({QStringLiteral("IMPORTE\t12\tTotal"), QStringLiteral("CODIGO\t9\tCod."),
                QStringLiteral("NOMBRE\t20\tNom.")});
    QVERIFY(QTest::qWaitForWindowActive(&otra.ventana));
    otra.entrar();
    // The saved layout replaces the new design's order, widths and titles, and CODIGO now carries
    // its "F" part.
    QCOMPARE(otra.rejilla->Selected(),
             QStringList({QStringLiteral("CODIGO\t7\tCódigo\tF"),
                          QStringLiteral("NOMBRE\t35\tNombre\tT"),
                          QStringLiteral("IMPORTE\t10\tImporte\tF\tImportes")}));
    QCOMPARE(otra.rejilla->model()->headerData(0, Qt::Horizontal).toString(),
             QStringLiteral("Código"));
    otra.salir();
    // Leaving writes the same bytes again, so a load followed by a save changes nothing.
    QCOMPARE(carpeta.leer(), esperado);
}

// Wherever the grid sits, its section is named after the window that holds it plus the grid's own
// name. An intermediate panel, the form container and a dialog owned by the main window all give
// the same result.
void TestRejilla::seccion_data()
{
    QTest::addColumn<QString>("donde");
    QTest::addColumn<QString>("seccion");

    QTest::newRow("ventana propia") << "ventana"
                                    << "FormPruebakvDBGridLista";
    QTest::newRow("dentro de un panel") << "panel"
                                        << "FormPruebakvDBGridLista";
    QTest::newRow("ventana en el contenedor") << "contenedor"
                                              << "FormPruebakvDBGridLista";
    QTest::newRow("diálogo de la ventana principal") << "dialogo"
                                                     << "FormPruebakvDBGridLista";
}

void TestRejilla::seccion()
{
    QFETCH(QString, donde);
    QFETCH(QString, seccion);
    QWidget principal;
    principal.setObjectName(QStringLiteral("FormPrincipalLegajario"));
    auto* contenedor = new TkvFormContainer(&principal);
    std::unique_ptr<QWidget> suelta;
    QWidget* ventana = nullptr;
    if (donde == QLatin1String("dialogo"))
        ventana = new QDialog(&principal);
    else if (donde == QLatin1String("contenedor"))
        ventana = new QWidget(contenedor);
    else
        suelta = std::make_unique<QWidget>(), ventana = suelta.get();
    ventana->setObjectName(QStringLiteral("FormPrueba"));
    QWidget* padre = ventana;
    // Every placement except "ventana" puts the grid inside a panel named "PanelLista". The
    // expected section still uses "FormPrueba", so the panel's name is skipped.
    if (donde != QLatin1String("ventana")) {
        padre = new QWidget(ventana);
        padre->setObjectName(QStringLiteral("PanelLista"));
    }
    auto* rejilla = new TkvDBGrid(padre);
    rejilla->setObjectName(QStringLiteral("kvDBGridLista"));
    if (donde == QLatin1String("contenedor"))
        contenedor->MostrarFormulario(ventana);

    QCOMPARE(rejilla->Seccion(), seccion);
}

// filtrar and guardar drive setFiltrarRejillas and setGuardarColumnas, and abierto opens the
// dataset. trasEntrar is the layout expected after entering the grid, and fichero is the file
// expected afterwards.
void TestRejilla::entrarCargaOReemplaza_data()
{
    QTest::addColumn<QByteArray>("guardado");
    QTest::addColumn<bool>("filtrar");
    QTest::addColumn<bool>("guardar");
    QTest::addColumn<bool>("abierto");
    QTest::addColumn<QStringList>("trasEntrar");
    QTest::addColumn<QByteArray>("fichero");

    // "tres" saves the same three columns as the design in another order. "dos" saves only two of
    // them, so its count differs from the design's three.
    const QByteArray tres = "[FormPruebakvDBGridLista]\r\n"
                            "NOMBRE=20;;Nombre corto;;T\r\n"
                            "CODIGO=9;;C\xf3"
                            "d.;;F\r\n"
                            "IMPORTE=8;;Total;;F\r\n";
    const QStringList tresCargadas{QStringLiteral("NOMBRE\t20\tNombre corto\tT"),
                                   QStringLiteral("CODIGO\t9\tCód.\tF"),
                                   QStringLiteral("IMPORTE\t8\tTotal\tF")};
    const QByteArray dos = "[FormPruebakvDBGridLista]\r\n"
                           "NOMBRE=20;;Nombre corto;;T\r\n"
                           "CODIGO=9;;C\xf3"
                           "d.;;F\r\n";
    const QByteArray disenoGuardado = "[FormPruebakvDBGridLista]\r\n"
                                      "CODIGO=7;;C\xf3"
                                      "digo;;F\r\n"
                                      "NOMBRE=35;;Nombre;;T\r\n"
                                      "IMPORTE=10;;Importe;;F;;Importes\r\n";
    const QStringList disenoCargado{QStringLiteral("CODIGO\t7\tCódigo\tF"),
                                    QStringLiteral("NOMBRE\t35\tNombre\tT"),
                                    QStringLiteral("IMPORTE\t10\tImporte\tF\tImportes")};

    QTest::newRow("las mismas columnas: se carga lo guardado")
        << tres << true << true << true << tresCargadas << tres;
    // With filtering on, the two saved columns do not match the three designed ones, so the design
    // is loaded and written over the section.
    QTest::newRow("el diseño ganó una columna: el diseño reemplaza lo guardado")
        << dos << true << true << true << disenoCargado << disenoGuardado;
    QTest::newRow("sin sección: se guarda el diseño")
        << QByteArray() << true << true << true << disenoCargado << disenoGuardado;
    // With filtering off, the two saved columns are loaded as they are and the file is left alone.
    QTest::newRow("sin FiltrarRejillas se carga aunque falte una")
        << dos << false << true << true
        << QStringList{QStringLiteral("NOMBRE\t20\tNombre corto\tT"),
                       QStringLiteral("CODIGO\t9\tCód.\tF")}
        << dos;
    QTest::newRow("sin GuardarColumnas no se toca nada")
        << dos << true << false << true << diseno() << dos;
    // With the dataset closed, entering neither loads nor rewrites, even though the section
    // matches.
    QTest::newRow("dataset cerrado: no se carga")
        << tres << true << true << false << diseno() << tres;
}

void TestRejilla::entrarCargaOReemplaza()
{
    QFETCH(QByteArray, guardado);
    QFETCH(bool, filtrar);
    QFETCH(bool, guardar);
    QFETCH(bool, abierto);
    QFETCH(QStringList, trasEntrar);
    QFETCH(QByteArray, fichero);
    Carpeta carpeta;
    if (!guardado.isEmpty())
        carpeta.escribir(guardado);
    Lista lista(diseno(), abierto);
    QVERIFY(QTest::qWaitForWindowActive(&lista.ventana));
    lista.rejilla->setFiltrarRejillas(filtrar);
    lista.rejilla->setGuardarColumnas(guardar);

    lista.entrar();

    QCOMPARE(lista.rejilla->Selected(), trasEntrar);
    QCOMPARE(carpeta.leer(), fichero);
    QCOMPARE(respuestas_->mensajes, QStringList());
    if (abierto) {
        // What shows is what was loaded: order, titles and widths.
        const int shown = lista.rejilla->model()->columnCount();
        // Every loaded line must be a shown column, in the loaded order.
        QCOMPARE(shown, trasEntrar.size());
        for (int c = 0; c < shown; ++c) {
            const QStringList partes = trasEntrar.at(c).split(QLatin1Char('\t'));
            QCOMPARE(lista.rejilla->model()->headerData(c, Qt::Horizontal).toString(),
                     partes.at(2));
            // The loaded width, or the title's when that is wider ("Código"
            // in bold needs a pixel or two more than seven digits).
            const int cero = lista.rejilla->fontMetrics().horizontalAdvance(QLatin1Char('0'));
            const int titulo = QFontMetrics(lista.rejilla->horizontalHeader()->font())
                                   .horizontalAdvance(partes.at(2)) +
                               8;
            QCOMPARE(lista.rejilla->columnWidth(c), qMax(partes.at(1).toInt() * cero + 4, titulo));
        }
    }
}

// Two saved columns against three designed ones is a count mismatch on the next start. The grid
// therefore shows the design again instead of keeping a column hidden.
void TestRejilla::columnaOcultaVuelveAlDiseno()
{
    Carpeta carpeta;
    {
        // The user keeps two of the three columns and leaves the grid.
        Lista lista;
        QVERIFY(QTest::qWaitForWindowActive(&lista.ventana));
        lista.entrar();
        // Setting the selection directly stands in for the user dropping IMPORTE from the grid.
        lista.rejilla->setSelected(diseno().mid(0, 2));
        lista.salir();
        QCOMPARE(carpeta.leer(), QByteArray("[FormPruebakvDBGridLista]\r\n"
                                            "CODIGO=7;;C\xf3"
                                            "digo;;F\r\n"
                                            "NOMBRE=35;;Nombre;;T\r\n"));
    }
    // On the next start the counts differ and the designed layout is back.
    Lista lista;
    QVERIFY(QTest::qWaitForWindowActive(&lista.ventana));
    lista.entrar();
    QCOMPARE(lista.rejilla->model()->columnCount(), 3);
    QCOMPARE(lista.rejilla->Selected().at(2), QStringLiteral("IMPORTE\t10\tImporte\tF\tImportes"));
}

// The NOMBRE line has no ";;" parts at all. The grid reports it with one message and keeps the
// designed layout unchanged.
void TestRejilla::delimitadorAusente()
{
    Carpeta carpeta;
    carpeta.escribir(
        "[FormPruebakvDBGridLista]\r\nCODIGO=7;;X;;F\r\nNOMBRE=35\r\nIMPORTE=10;;I;;F\r\n");
    Lista lista;
    QVERIFY(QTest::qWaitForWindowActive(&lista.ventana));

    lista.entrar();

    QCOMPARE(respuestas_->mensajes, QStringList{QStringLiteral("Key Delimiter Not Found")});
    QCOMPARE(lista.rejilla->Selected(), diseno());
}

void TestRejilla::carpetaInexistente()
{
    Carpeta carpeta;
    // A path under the ini file's own name plus ".no/sub" cannot exist, because its parent is not
    // a folder. Carpeta's destructor still unsets the variable afterwards.
    const QString falta = carpeta.fichero() + QStringLiteral(".no/sub");
    qputenv("LEGAJARIO_HOME", QFile::encodeName(falta));
    Lista lista;

    lista.rejilla->GuardarConfiguracionRejilla();

    QCOMPARE(respuestas_->mensajes, QStringList{QStringLiteral("Directory does not exist")});
    // Saving reports the missing folder and creates nothing along the way.
    QVERIFY(!QFile::exists(falta));
}

void TestRejilla::columnasNuevasSeAnaden()
{
    Carpeta carpeta;
    carpeta.escribir("[FormPruebakvDBGridLista]\r\nNOMBRE=20;;N;;T\r\nCODIGO=9;;C;;F\r\n");
    Lista lista;
    lista.rejilla->setFiltrarRejillas(false);
    // The design is recorded as the initial columns before loading. The load then starts from the
    // two saved columns and appends the designed one they lack (IMPORTE) at the end.
    lista.rejilla->GuardarColumnasIniciales();

    lista.rejilla->CargarConfiguracionRejilla();

    // The loaded layout lacked a designed column: it comes at the end.
    QCOMPARE(lista.rejilla->Selected(),
             QStringList({QStringLiteral("NOMBRE\t20\tN\tT"), QStringLiteral("CODIGO\t9\tC\tF"),
                          QStringLiteral("IMPORTE\t10\tImporte\tF\tImportes")}));
    QCOMPARE(lista.rejilla->ColumnasIniciales(), diseno());
    // Calling GuardarColumnasIniciales after the load does not replace the recorded design with
    // the loaded layout.
    lista.rejilla->GuardarColumnasIniciales();
    QCOMPARE(lista.rejilla->ColumnasIniciales(), diseno());
}

void TestRejilla::salirGuarda_data()
{
    QTest::addColumn<bool>("abierto");
    QTest::newRow("dataset abierto") << true;
    QTest::newRow("dataset cerrado") << false;
}

// Leaving saves the layout whether the dataset is open or not. Only the open case has columns to
// resize.
void TestRejilla::salirGuarda()
{
    QFETCH(bool, abierto);
    Carpeta carpeta;
    Lista lista(diseno(), abierto);
    QVERIFY(QTest::qWaitForWindowActive(&lista.ventana));
    lista.entrar();
    if (abierto) {
        // The user widens the name column to 40 characters.
        const int cero = lista.rejilla->fontMetrics().horizontalAdvance(QLatin1Char('0'));
        // A section of 40 × '0' + 4 pixels is saved as width 40, the inverse of the width formula
        // used when loading.
        lista.rejilla->horizontalHeader()->resizeSection(1, 40 * cero + 4);
    }

    lista.salir();

    QCOMPARE(carpeta.leer(),
             QByteArray("[FormPruebakvDBGridLista]\r\n"
                        "CODIGO=7;;C\xf3"
                        "digo;;F\r\n") +
                 (abierto ? "NOMBRE=40;;Nombre;;T\r\n" : "NOMBRE=35;;Nombre;;T\r\n") +
                 "IMPORTE=10;;Importe;;F;;Importes\r\n");
}

void TestRejilla::arrastrarColumna()
{
    Carpeta carpeta;
    Lista lista;
    QVERIFY(QTest::qWaitForWindowActive(&lista.ventana));
    QHeaderView* titulos = lista.rejilla->horizontalHeader();
    lista.celda(1, 0);

    // Dragging the first title to the end changes Selected at once, before any event is processed.
    titulos->moveSection(0, 2);
    QCOMPARE(lista.rejilla->Selected().at(2), QStringLiteral("CODIGO\t7\tCódigo"));
    QCoreApplication::processEvents();

    // After events, the columns are rebuilt in the dragged order. Each header section's visual
    // index then equals its logical one, and CODIGO becomes model column 2.
    QCOMPARE(lista.rejilla->Selected(),
             QStringList({QStringLiteral("NOMBRE\t35\tNombre\tT"),
                          QStringLiteral("IMPORTE\t10\tImporte\tF\tImportes"),
                          QStringLiteral("CODIGO\t7\tCódigo")}));
    for (int l = 0; l < titulos->count(); ++l)
        QCOMPARE(titulos->visualIndex(l), l);
    QCOMPARE(lista.rejilla->model()->headerData(2, Qt::Horizontal).toString(),
             QStringLiteral("Código"));
    // The current cell stays on its field and row.
    QCOMPARE(lista.actual().row(), 1);
    QCOMPARE(lista.rejilla->CampoActual()->fieldName(), QStringLiteral("CODIGO"));
}

// avisada tells whether OnKeyDown reported the pressed key. In the cases below, the moves that
// stay within a row report nothing, while moves onto another row, Down and PageUp are reported.
void TestRejilla::teclasRecorrenColumnas_data()
{
    QTest::addColumn<bool>("moveByRow");
    QTest::addColumn<bool>("enterToTab");
    QTest::addColumn<int>("fila");
    QTest::addColumn<int>("columna");
    QTest::addColumn<int>("tecla");
    QTest::addColumn<int>("filaFinal");
    QTest::addColumn<int>("columnaFinal");
    QTest::addColumn<bool>("avisada");

    const int enter = Qt::Key_Return;
    const int tab = Qt::Key_Tab;
    const int atras = Qt::Key_Backtab;
    QTest::newRow("Enter: columna siguiente") << true << true << 0 << 0 << enter << 0 << 1 << false;
    QTest::newRow("Tab: columna siguiente") << true << true << 0 << 1 << tab << 0 << 2 << false;
    QTest::newRow("Mayús+Tab: columna anterior")
        << true << true << 0 << 1 << atras << 0 << 0 << false;
    QTest::newRow("Enter en la última: fila siguiente")
        << true << true << 0 << 2 << enter << 1 << 0 << true;
    QTest::newRow("Tab en la última: fila siguiente")
        << true << true << 1 << 2 << tab << 2 << 0 << true;
    QTest::newRow("Enter en la última sin MoveByRow: se queda")
        << false << true << 0 << 2 << enter << 0 << 2 << true;
    QTest::newRow("Mayús+Tab en la primera: fila anterior")
        << true << true << 1 << 0 << atras << 0 << 2 << true;
    QTest::newRow("Mayús+Tab en la primera sin MoveByRow")
        << false << true << 1 << 0 << atras << 1 << 0 << true;
    QTest::newRow("Abajo") << true << true << 0 << 1 << int(Qt::Key_Down) << 1 << 1 << true;
    QTest::newRow("Abajo sin MoveByRow no mueve")
        << false << true << 0 << 1 << int(Qt::Key_Down) << 0 << 1 << true;
    QTest::newRow("RePág sin MoveByRow no mueve")
        << false << true << 2 << 1 << int(Qt::Key_PageUp) << 2 << 1 << true;
    QTest::newRow("sin EnterToTab, Enter es de la rejilla")
        << true << false << 0 << 2 << enter << 1 << 0 << true;
    // Enter in the last cell of the last row stays put instead of adding a row, unlike Down in
    // abajoEnLaUltimaFilaAnade.
    QTest::newRow("Enter en la última celda se queda")
        << true << true << 2 << 2 << enter << 2 << 2 << true;
}

void TestRejilla::teclasRecorrenColumnas()
{
    QFETCH(bool, moveByRow);
    QFETCH(bool, enterToTab);
    QFETCH(int, fila);
    QFETCH(int, columna);
    QFETCH(int, tecla);
    QFETCH(int, filaFinal);
    QFETCH(int, columnaFinal);
    QFETCH(bool, avisada);
    Carpeta carpeta;
    Lista lista;
    QVERIFY(QTest::qWaitForWindowActive(&lista.ventana));
    lista.rejilla->setMoveByRow(moveByRow);
    lista.rejilla->setEnterToTab(enterToTab);
    lista.entrar();
    lista.celda(fila, columna);
    // The spy starts after the cell is placed, so it records only the key sent next.
    QSignalSpy teclas(lista.rejilla, &TkvDBGrid::OnKeyDown);

    // Backtab is sent with Shift held, as a keyboard produces it.
    QTest::keyClick(lista.rejilla, Qt::Key(tecla),
                    tecla == Qt::Key_Backtab ? Qt::ShiftModifier : Qt::NoModifier);
    QCoreApplication::processEvents();

    QCOMPARE(lista.actual().row(), filaFinal);
    QCOMPARE(lista.actual().column(), columnaFinal);
    // The dataset's record follows every row change the key made.
    QCOMPARE(lista.datos.recNo(), filaFinal);
    // Shift itself is a key the grid tells too.
    bool dicha = false;
    for (const QList<QVariant>& t : teclas)
        dicha = dicha || t.at(0).toInt() == tecla;
    QCOMPARE(dicha, avisada);
    // Moving between cells or rows keeps focus in the grid and not in an editor.
    QVERIFY(lista.rejilla->hasFocus());
}

// In a number column, '.' and ',' both type the locale's decimal separator, a second separator is
// dropped, and letters are refused. For example, "2,5,1" becomes "2,51" and is posted as 2.51.
void TestRejilla::separadorEnColumnaDecimal_data()
{
    QTest::addColumn<QLocale>("local");
    QTest::addColumn<QString>("tecleado");
    QTest::addColumn<QString>("enEditor");
    QTest::addColumn<double>("valor");

    const QLocale es(QLocale::Spanish, QLocale::Spain);
    const QLocale en(QLocale::English, QLocale::UnitedStates);
    QTest::newRow("es: el punto es la coma") << es << "1.5"
                                             << "1,5" << 1.5;
    QTest::newRow("es: una sola coma") << es << "2,5,1"
                                       << "2,51" << 2.51;
    QTest::newRow("es: letras fuera") << es << "3x.2"
                                      << "3,2" << 3.2;
    QTest::newRow("en: la coma es el punto") << en << "1,5"
                                             << "1.5" << 1.5;
    QTest::newRow("en: un solo punto") << en << "2.5.1"
                                       << "2.51" << 2.51;
}

void TestRejilla::separadorEnColumnaDecimal()
{
    QFETCH(QLocale, local);
    QFETCH(QString, tecleado);
    QFETCH(QString, enEditor);
    QFETCH(double, valor);
    QLocale::setDefault(local);
    Carpeta carpeta;
    Lista lista;
    QVERIFY(QTest::qWaitForWindowActive(&lista.ventana));
    lista.entrar();
    // Row 0, column 2 is IMPORTE, which holds 10 before the edit.
    lista.celda(0, 2);

    teclearEnRejilla(lista.rejilla, tecleado);
    auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    QVERIFY(editor);
    QCOMPARE(editor->text(), enEditor);
    // Enter in the last column walks to column 0 of the next row, which posts the edited record.
    QTest::keyClick(editor, Qt::Key_Return);
    QCoreApplication::processEvents();

    // The edit is posted on leaving the row, and the grid walked on.
    QCOMPARE(lista.actual().row(), 1);
    QCOMPARE(lista.actual().column(), 0);
    QVERIFY(!lista.datos.isEditing());
    QCOMPARE(lista.rejilla->model()->index(0, 2).data().toString(), enEditor);
    lista.datos.first();
    QCOMPARE(lista.datos.fieldByName(QStringLiteral("IMPORTE")).asFloat(), valor);
    QCOMPARE(respuestas_->mensajes, QStringList());
}

void TestRejilla::rejillaYDatasetSeSiguen()
{
    Carpeta carpeta;
    Lista lista;
    QVERIFY(QTest::qWaitForWindowActive(&lista.ventana));
    lista.entrar();

    // Clicking row 2 of NOMBRE moves the dataset to record 2, and the vertical header marks that
    // row.
    const QRect celda = lista.rejilla->visualRect(lista.rejilla->model()->index(2, 1));
    QTest::mouseClick(lista.rejilla->viewport(), Qt::LeftButton, {}, celda.center());
    QCOMPARE(lista.datos.recNo(), 2);
    QCOMPARE(lista.rejilla->model()->headerData(2, Qt::Vertical).toString(),
             QStringLiteral("\u25B8"));
    // Moving the dataset moves the grid to row 0 while keeping the column it was in.
    lista.datos.first();
    QCOMPARE(lista.actual().row(), 0);
    QCOMPARE(lista.actual().column(), 1);

    // The read-only column refuses, the code column edits the record.
    QTest::keyClick(lista.rejilla, Qt::Key_F2);
    QVERIFY(!qobject_cast<QLineEdit*>(QApplication::focusWidget()));
    lista.celda(0, 0);
    QTest::keyClick(lista.rejilla, Qt::Key_F2);
    auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    QVERIFY(editor);
    // An edit inside the grid comes in with all its text chosen.
    QCOMPARE(editor->selectedText(), QStringLiteral("C1"));
    QTest::keyClicks(editor, QStringLiteral("Z9"));
    QTest::keyClick(editor, Qt::Key_Return);
    // Enter closes the editor, but the record stays in edit state until the grid leaves the row.
    QVERIFY(lista.datos.isEditing());
    // Down leaves the row, which posts "Z9" and moves to record 1.
    QTest::keyClick(lista.rejilla, Qt::Key_Down);
    QCoreApplication::processEvents();
    QVERIFY(!lista.datos.isEditing());
    QCOMPARE(lista.datos.recNo(), 1);
    QCOMPARE(lista.actual().row(), 1);
    QCOMPARE(lista.rejilla->model()->index(0, 0).data().toString(), QStringLiteral("Z9"));

    // A title is a button: it tells its field and leaves the record alone,
    // also in a grid that chooses several rows.
    lista.rejilla->setSelectionMode(QAbstractItemView::ExtendedSelection);
    QSignalSpy titulo(lista.rejilla, &TkvDBGrid::OnTitleButtonClick);
    QHeaderView* titulos = lista.rejilla->horizontalHeader();
    // Clicking 5 pixels into section 2 hits the IMPORTE title.
    QTest::mouseClick(titulos->viewport(), Qt::LeftButton, {},
                      QPoint(titulos->sectionViewportPosition(2) + 5, titulos->height() / 2));
    QCOMPARE(titulo.size(), 1);
    QCOMPARE(titulo.at(0).at(0).toString(), QStringLiteral("IMPORTE"));
    QCOMPARE(lista.datos.recNo(), 1);
    QCOMPARE(lista.actual().row(), 1);
}

void TestRejilla::pintarCelda()
{
    Carpeta carpeta;
    Lista lista;
    QVERIFY(QTest::qWaitForWindowExposed(&lista.ventana));
    // Amounts over 20 on green; the code column painted by the window itself.
    lista.rejilla->OnDrawColumnCell = [](QPainter& pintor, QStyleOptionViewItem& opcion,
                                         const QModelIndex& celda, db::Field* campo) {
        if (campo->fieldName() == QLatin1String("CODIGO")) {
            pintor.fillRect(opcion.rect, QColor(0, 0, 200));
            return true;
        }
        if (campo->fieldName() == QLatin1String("IMPORTE") &&
            celda.data().toString() != QLatin1String("10"))
            opcion.backgroundBrush = QColor(0, 200, 0);
        return false;
    };
    // The current cell goes to NOMBRE, so none of the sampled cells is the current one.
    lista.celda(0, 1);
    lista.rejilla->viewport()->update();
    QCoreApplication::processEvents();
    const QImage imagen = lista.rejilla->viewport()->grab().toImage();
    auto color = [&](int fila, int columna) {
        const QRect r = lista.rejilla->visualRect(lista.rejilla->model()->index(fila, columna));
        // Each cell is sampled two pixels in from its left edge at its vertical middle.
        return imagen.pixelColor(r.left() + 2, r.center().y()).name();
    };
    // Row 2 holds 30, so it is painted green; row 0 holds "10", so it is not; row 1 of CODIGO is
    // filled blue by the callback.
    QCOMPARE(color(2, 2), QColor(0, 200, 0).name());
    QVERIFY(color(0, 2) != QColor(0, 200, 0).name());
    QCOMPARE(color(1, 0), QColor(0, 0, 200).name());
}

// Each row names a designed column too narrow for one word of its title. A '~' separates words
// just as a space does.
void TestRejilla::tituloNoSeCorta_data()
{
    QTest::addColumn<QString>("linea");
    QTest::addColumn<QString>("palabra");
    QTest::newRow("una palabra") << QStringLiteral("CODIGO\t3\tVers.") << QStringLiteral("Vers.");
    QTest::newRow("la mayor de dos")
        << QStringLiteral("CODIGO\t4\tNº Seleccionar") << QStringLiteral("Seleccionar");
    QTest::newRow("partido por ~")
        << QStringLiteral("CODIGO\t2\tFecha~Modificación") << QStringLiteral("Modificación");
}

// A column narrower than a word of its title is widened to show it whole:
// the title wraps between words, never inside one.
void TestRejilla::tituloNoSeCorta()
{
    QFETCH(QString, linea);
    QFETCH(QString, palabra);
    Carpeta carpeta;
    Lista lista({linea, QStringLiteral("NOMBRE\t20\tNombre")});
    QVERIFY(QTest::qWaitForWindowExposed(&lista.ventana));
    const QHeaderView* titulos = lista.rejilla->horizontalHeader();
    const int palabraEntera = QFontMetrics(titulos->font()).horizontalAdvance(palabra);
    // The widened section must leave more than 4 pixels beyond the widest word.
    QVERIFY2(
        titulos->sectionSize(0) > palabraEntera + 4,
        qPrintable(QStringLiteral("%1 <= %2").arg(titulos->sectionSize(0)).arg(palabraEntera)));
    // A wide enough column keeps its own width.
    QCOMPARE(titulos->sectionSize(1),
             20 * QFontMetrics(lista.rejilla->font()).horizontalAdvance(QLatin1Char('0')) + 4);
}

void TestRejilla::abajoEnLaUltimaFilaAnade()
{
    Carpeta carpeta;
    Lista lista;
    QVERIFY(QTest::qWaitForWindowActive(&lista.ventana));
    lista.entrar();
    lista.celda(2, 0);

    // Down on the last row starts an insert: a fourth row appears, becomes current and is marked
    // "*" in the vertical header.
    QTest::keyClick(lista.rejilla, Qt::Key_Down);
    QCOMPARE(lista.datos.state(), db::DataSetState::Insert);
    QCOMPARE(lista.rejilla->model()->rowCount(), 4);
    QCOMPARE(lista.actual().row(), 3);
    QCOMPARE(lista.rejilla->model()->headerData(3, Qt::Vertical).toString(), QStringLiteral("*"));
    // A new row left untouched is not followed by another, and goes away.
    QTest::keyClick(lista.rejilla, Qt::Key_Down);
    QCOMPARE(lista.rejilla->model()->rowCount(), 4);
    // Leaving an untouched new row cancels it. The dataset returns to Browse and the grid shrinks
    // back to three rows on record 2.
    QTest::keyClick(lista.rejilla, Qt::Key_Up);
    QCoreApplication::processEvents();
    QCOMPARE(lista.datos.state(), db::DataSetState::Browse);
    QCOMPARE(lista.rejilla->model()->rowCount(), 3);
    QCOMPARE(lista.actual().row(), 2);
    QCOMPARE(lista.datos.recNo(), 2);

    // A read-only grid adds nothing.
    lista.rejilla->setReadOnly(true);
    QTest::keyClick(lista.rejilla, Qt::Key_Down);
    QCOMPARE(lista.datos.state(), db::DataSetState::Browse);
}

void TestRejilla::filasAlDesplazar()
{
    ListaLarga lista;
    TkvIBQuery& consulta = lista.consulta;
    TkvDBGrid* rejilla = lista.rejilla;

    // The first screen needs the first rows only.
    QCOMPARE(consulta.recordCount(), 100);
    QCOMPARE(rejilla->model()->index(99, 0).data().toString(), QStringLiteral("Documento 100"));
    QCOMPARE(rejilla->model()->index(1, 1).data().toString(), QStringLiteral("0,5"));

    rejilla->setFocus();
    rejilla->setCurrentIndex(rejilla->model()->index(99, 0));
    // Moving past the last fetched row fetches the next chunk of 100 and lands on record 100.
    QTest::keyClick(rejilla, Qt::Key_Down);
    QCOMPARE(consulta.recordCount(), 200);
    QCOMPARE(consulta.recNo(), 100);
    QCOMPARE(rejilla->currentIndex().row(), 100);

    // Scrolling to the bottom fetches more rows, but fewer than all 3000, so rows are fetched only
    // as the grid shows them.
    rejilla->verticalScrollBar()->setValue(rejilla->verticalScrollBar()->maximum());
    QCoreApplication::processEvents();
    QVERIFY2(consulta.recordCount() > 200 && consulta.recordCount() < 3000,
             qPrintable(QString::number(consulta.recordCount())));
}

// Ctrl+End is the dataset's last record, not the last row fetched so far,
// and Ctrl+Home its first; the rest is fetched under the busy cursor and
// the current row shown, in the column it was in.
void TestRejilla::ctrlFinYCtrlInicio()
{
    ListaLarga lista;
    TkvIBQuery& consulta = lista.consulta;
    TkvDBGrid* rejilla = lista.rejilla;
    bool esperaAlLlegar = false;
    // Records whether the wait cursor was set when the dataset arrived at a record. It is reset
    // before Ctrl+Home, so each key is checked on its own.
    consulta.afterScroll = [&](db::DataSet&) {
        esperaAlLlegar = QGuiApplication::overrideCursor() &&
                         QGuiApplication::overrideCursor()->shape() == Qt::WaitCursor;
    };
    rejilla->setFocus();
    // Row 5 in column 1 (IMPORTE) sets both the starting record and the column that Ctrl+End and
    // Ctrl+Home must keep.
    rejilla->setCurrentIndex(rejilla->model()->index(5, 1));
    QCoreApplication::processEvents();
    QCOMPARE(consulta.recNo(), 5);

    QTest::keyClick(rejilla, Qt::Key_End, Qt::ControlModifier);
    QCoreApplication::processEvents();
    // Ctrl+End fetches every remaining row and lands on record 2999, which is ID 3000, in IMPORTE.
    QVERIFY(consulta.allFetched());
    QCOMPARE(consulta.recordCount(), ListaLarga::Filas);
    QCOMPARE(consulta.recNo(), ListaLarga::Filas - 1);
    QCOMPARE(consulta.fieldByName(QStringLiteral("ID")).asInteger(), ListaLarga::Filas);
    QVERIFY(esperaAlLlegar);
    // The wait cursor is gone again once the key has been handled.
    QVERIFY(!QGuiApplication::overrideCursor());
    QCOMPARE(rejilla->currentIndex().row(), ListaLarga::Filas - 1);
    QCOMPARE(rejilla->currentIndex().column(), 1);
    QVERIFY(rejilla->viewport()->rect().intersects(rejilla->visualRect(rejilla->currentIndex())));

    esperaAlLlegar = false;
    // Ctrl+Home also runs under the wait cursor, even though every row is already fetched.
    QTest::keyClick(rejilla, Qt::Key_Home, Qt::ControlModifier);
    QCoreApplication::processEvents();
    QCOMPARE(consulta.recNo(), 0);
    QCOMPARE(consulta.fieldByName(QStringLiteral("ID")).asInteger(), 1);
    QVERIFY(esperaAlLlegar);
    QCOMPARE(rejilla->currentIndex().row(), 0);
    QCOMPARE(rejilla->currentIndex().column(), 1);
    QVERIFY(rejilla->viewport()->rect().intersects(rejilla->visualRect(rejilla->currentIndex())));
}

// A post from a button's shortcut leaves the focus in the open cell: what the
// cell shows is what is posted.
void TestRejilla::celdaAbiertaAlGrabarConAtajo()
{
    Carpeta carpeta;
    Lista lista;
    // The "&" in "&Grabar" gives the button the Alt+G shortcut. The click is connected with datos
    // as context, so it posts the dataset.
    auto* grabar = new QPushButton(QStringLiteral("&Grabar"), &lista.ventana);
    lista.ventana.layout()->addWidget(grabar);
    QObject::connect(grabar, &QPushButton::clicked, &lista.datos, [&lista] { lista.datos.post(); });
    QVERIFY(QTest::qWaitForWindowActive(&lista.ventana));
    lista.entrar();
    lista.celda(1, 0);
    // Typing into row 1 of CODIGO opens a TkvDBEdit as the cell's editor, which then has focus.
    teclearEnRejilla(lista.rejilla, QStringLiteral("C9"));
    QWidget* celda = QApplication::focusWidget();
    QVERIFY(qobject_cast<TkvDBEdit*>(celda));
    // Alt+G is pressed while the cell editor still has focus and shows "C9".
    QTest::keyClick(celda, Qt::Key_G, Qt::AltModifier);
    // A shortcut's click is an animated one: it ends once the button is up.
    QTRY_VERIFY(!grabar->isDown());
    QCOMPARE(lista.datos.state(), db::DataSetState::Browse);
    QCOMPARE(lista.datos.recNo(), 1);
    // The post takes the text the open cell showed: the record is back in Browse, still on record
    // 1, with CODIGO "C9".
    QCOMPARE(lista.datos.fieldByName(QStringLiteral("CODIGO")).asString(), QStringLiteral("C9"));
}

// QTEST_MAIN creates the application and runs TestRejilla. The moc include that follows supplies
// the meta-object code for the Q_OBJECT class declared in this source.
QTEST_MAIN(TestRejilla)
#include "tst_rejilla.moc"
