// The entry sheet's search menu on the fixture caller databases: each item
// opens its lookup's search window on its table (driven without blocking),
// and a confirmed row fills the record's account data only while the record
// is being inserted or edited.

#include <ArchivoPrueba.h>
#include <PresentadorPrueba.h>
#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QTemporaryDir>
#include <QTest>
#include <documents/EntradaDocumentos.h>
#include <documents/EntradaDocumentosReglas.h>
#include <kvDBEdit.h>
#include <kvDBEditLookupSrc.h>
#include <kvPreguntas.h>
#include <kvRxMemoryData.h>
#include <kvScan.h>
#include <memory>
#include <messages/Excepciones.h>

using namespace prueba;

namespace {

using Tipo = TPresentadorPrueba::Tipo;

QString F(const char* nombre)
{
    return QLatin1String(nombre);
}

// The order here is shared: valoresCuenta, ponerValoresViejos and every expected list in the data
// rows pair values with these names by index, and filaGuardada selects the same five columns in
// the same order.
const QStringList kCamposCuenta = {F("CUENTA"), F("NOMBRECUENTA"), F("NIF"), F("TELEFONO"),
                                   F("FAX")};

// Drives the components' modal windows as a user would: notes what the search
// window lists and on which table, then accepts the row with the code in
// `elegir`, or cancels when there is none. Messages go to the program's
// presenter, so the suite sees them.
class Conductor : public TkvPreguntas
{
public:
    // The constructor registers this object to answer the components' questions and windows, and
    // the destructor clears that registration. Copying is deleted because a copy's destructor
    // would clear the registration while the original still expects to answer.
    Conductor() { EstablecerPreguntasComponentes(this); }
    ~Conductor() override { EstablecerPreguntasComponentes(nullptr); }
    Conductor(const Conductor&) = delete;
    Conductor& operator=(const Conductor&) = delete;

    // One entry per window handed to EjecutarVentana. clase is always filled; tabla and codigos
    // are filled only when the window is a TkvScan.
    struct Ventana
    {
        QString clase;
        QString tabla;
        QStringList codigos;
    };

    // Must be set before the item is triggered. When it is empty, the search window is always
    // closed as rejected.
    std::optional<QString> elegir;
    // Appended once per window, so the tests can prove that exactly one window was opened by
    // checking its size.
    QList<Ventana> ventanas;

    bool PreguntarSiNo(const QString& texto) override { return Presentador().PreguntaSiNo(texto); }
    void MostrarMensaje(const QString& texto) override { Presentador().Mensaje(texto); }

    // A window that is not a TkvScan is recorded by class only and rejected without being shown. A
    // search window is shown, its query is fetched whole and the first column of each row is
    // listed. The window is then closed through done() with the same result that is returned.
    int EjecutarVentana(QDialog& ventana) override
    {
        Ventana vista{QString::fromLatin1(ventana.metaObject()->className()), {}, {}};
        auto* scan = qobject_cast<TkvScan*>(&ventana);
        if (!scan) {
            ventanas.append(vista);
            return QDialog::Rejected;
        }
        ventana.show();
        db::DataSet& lista = scan->Consulta();
        vista.tabla = scan->Tabla();
        // An inactive query leaves codigos empty, and the window is rejected even when elegir is
        // set.
        if (lista.isActive()) {
            lista.fetchAll();
            for (lista.first(); !lista.eof(); lista.next())
                vista.codigos << lista.field(0).asString();
        }
        ventanas.append(vista);
        int resultado = QDialog::Rejected;
        // locate searches on the first column's own name. For example, elegir = "000001" on the
        // customers of group 1 finds its row, leaves the cursor there for the copy, and makes the
        // result Accepted.
        if (elegir && lista.isActive() &&
            lista.locate(lista.field(0).fieldName(), QVariantList{*elegir}))
            resultado = QDialog::Accepted;
        ventana.done(resultado);
        return resultado;
    }
};

// The menu item of that text.
QAction* Item(const TFormEntradaDocumentos& ficha, const QString& texto)
{
    // Returns nullptr when no action's text matches. Only itemAbreSuBusqueda checks for this; the
    // other tests dereference the result directly.
    for (QAction* a : ficha.PopupMenuBusqueda->actions())
        if (a->text() == texto)
            return a;
    return nullptr;
}

// Each text must equal the menu label exactly, including its double spaces. Cuentas, and any value
// outside the three cases, falls through to the last return.
QString TextoItem(TBusquedaCuenta b)
{
    switch (b) {
    case TBusquedaCuenta::Clientes:
        return QStringLiteral("Ovalo3 SQL  -  Buscar Clientes");
    case TBusquedaCuenta::Proveedores:
        return QStringLiteral("Ovalo3 SQL  -  Buscar Proveedores");
    case TBusquedaCuenta::Cuentas:
        break;
    }
    return QStringLiteral("Regla2 SQL  -  Buscar Clientes/Proveedores");
}

} // namespace

// Needed so that QTest data columns and QFETCH can carry a TBusquedaCuenta.
Q_DECLARE_METATYPE(TBusquedaCuenta)

class TestEntradaBusquedas : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanup();
    void cleanupTestCase() { entorno_.reset(); }

    void itemAbreSuBusqueda_data();
    void itemAbreSuBusqueda();
    void filaConfirmadaRellenaLaFicha_data();
    void filaConfirmadaRellenaLaFicha();
    void nadaCambia_data();
    void nadaCambia();
    void busquedaSinSuTablaLoDice();
    void valorQueNoCabeNoCopiaNada();

private:
    // Valid only after preparar has created modulo_.
    db::Database& base() { return modulo_->sesion.BaseDatos; }
    TDatos& datos() { return modulo_->datos; }
    // Fresh data modules on the module database and the caller's database of
    // the searches' program, with a folder line and the company of `empresa`
    // current, as start-up leaves them.
    void preparar(TBusquedaCuenta busqueda, int empresa = 1);
    void documento(int id);
    QVariantList valoresCuenta(const db::DataSet& ds) const;
    void ponerValoresViejos();
    QVariantList filaGuardada(int id);

    // entorno_ lives for the whole run. The others are rebuilt by preparar for each row and
    // released by cleanup.
    std::unique_ptr<EntornoArchivo> entorno_;
    std::unique_ptr<TPresentadorPrueba> presentador_;
    std::unique_ptr<Conductor> conductor_;
    std::unique_ptr<ModuloArchivo> modulo_;
    std::unique_ptr<QTemporaryDir> archivo_;
    std::unique_ptr<TFichaEntradaVentana> ficha_;
};

// The environment is built once here and shared by every row of every test.
void TestEntradaBusquedas::initTestCase()
{
    PrepararProceso();
    SALTAR_SIN_SERVIDOR();
    entorno_ = EntornoActualizado();
}

// The sheet is released before the module its data lives on, and the conductor is released before
// the presenter. Each message or unexpected call is logged before the checks, so a failure shows
// its text. A test that expects a message has to call Limpiar, or the check for no messages fails.
void TestEntradaBusquedas::cleanup()
{
    ficha_.reset();
    modulo_.reset();
    conductor_.reset();
    if (presentador_) {
        for (const auto& l : presentador_->llamadas)
            if (l.tipo == Tipo::Mensaje || l.inesperada)
                qWarning("shown %s: %s %s", NombreTipo(l.tipo), qPrintable(l.texto),
                         qPrintable(l.aviso.Texto));
        QVERIFY(presentador_->inesperadas.isEmpty());
        QVERIFY(presentador_->De(Tipo::Mensaje).isEmpty());
        QCOMPARE(presentador_->Pendientes(), 0);
    }
    presentador_.reset();
}

// Cuentas runs as the accounting program ("R") on the accounting database. The other searches run
// as "O" on the commercial database, with the company row of `empresa` made current.
void TestEntradaBusquedas::preparar(TBusquedaCuenta busqueda, int empresa)
{
    const bool contable = busqueda == TBusquedaCuenta::Cuentas;
    ReiniciarSesion();
    Sesion().NombreUsuario = QStringLiteral("ana");
    Sesion().ProgramaOrigen = contable ? QStringLiteral("R") : QStringLiteral("O");
    Sesion().IdEmpresaAdministrador = 1;
    Sesion().IdEmpresaPrograma = empresa;
    presentador_ = std::make_unique<TPresentadorPrueba>();
    conductor_ = std::make_unique<Conductor>();
    modulo_ = std::make_unique<ModuloArchivo>(
        entorno_->modulo, contable ? entorno_->contabilidad : entorno_->comercial,
        entorno_->administracion);
    // Emptied for each row, so that id 9001 and MAX(IDDOCUMENTOS) refer only to documents created
    // by this row.
    for (const char* tabla : {"DOCUMENTOSASOCIADOS", "DOCUMENTOS", "LINEASTIPODOCUMENTOS",
                              "TIPOSDOCUMENTOS", "HISTORICODOCUMENTOS"})
        Ejecutar(base(), QStringLiteral("DELETE FROM ") + QLatin1String(tabla));
    if (!contable) {
        datos().tEmpresas->open();
        // The company chosen here decides which customers or suppliers are listed. For example,
        // empresa = 2 lists only 000003.
        QVERIFY(datos().tEmpresas->locate(F("IDEMPRESAS"), empresa));
    }
    // The folder line points into this temporary directory. A fresh one per row keeps files from
    // earlier rows out of the archive.
    archivo_ = std::make_unique<QTemporaryDir>();
    QVERIFY(archivo_->isValid());
    CrearLinea(datos(), base(), archivo_->filePath(QStringLiteral("archivo")));
    QDir().mkpath(archivo_->filePath(QStringLiteral("archivo/VENTAS/FACTURAS/2024")));
    datos().Copiador->Progress = false;
    ficha_ = std::make_unique<TFichaEntradaVentana>(datos());
}

// Stores a document that already holds the same account values that ponerValoresViejos writes. It
// uses the session's program, and its register number equals its id, so documento(9001) stores id
// 9001 with number 9001.
void TestEntradaBusquedas::documento(int id)
{
    Ejecutar(base(),
             QStringLiteral("INSERT INTO DOCUMENTOS (IDDOCUMENTOS, ID_LINEATIPODOCUMENTO, "
                            "NOMBRE_FICHERO, TIPO_FICHERO, TITULO_FICHERO, FECHAALTA, "
                            "USUARIOALTA, ID_EMPRESAADMINISTRADOR, PROGRAMAORIGEN, "
                            "NUMERO_REGISTRO, VERSION_DOCUMENTO, CUENTA, NOMBRECUENTA, NIF, "
                            "TELEFONO, FAX) VALUES (:ID, 10, 'viejo_1.pdf', 'P', 'Título', "
                            "'2024-03-01', 'ana', 1, :PROGRAMA, :NUMERO, 1, 'VIEJA', 'Viejo', "
                            "'N0', 'T0', 'F0')"),
             {id, Sesion().ProgramaOrigen, id});
}

// Reads the values in kCamposCuenta order and keeps nulls as null QVariants, so they compare equal
// to the data rows' `nulo`.
QVariantList TestEntradaBusquedas::valoresCuenta(const db::DataSet& ds) const
{
    QVariantList v;
    for (const QString& c : kCamposCuenta)
        v << ds.fieldByName(c).value();
    return v;
}

// The values a new record would bring from its source document, so that what
// a search leaves alone can be seen.
void TestEntradaBusquedas::ponerValoresViejos()
{
    // Paired by index with kCamposCuenta; both lists hold five entries.
    const QStringList viejos = {F("VIEJA"), F("Viejo"), F("N0"), F("T0"), F("F0")};
    for (qsizetype i = 0; i < kCamposCuenta.size(); ++i)
        datos().tDocumentos->fieldByName(kCamposCuenta[i]).setValue(viejos[i]);
}

// Reads what was saved in the database rather than what the dataset holds. If no row matches,
// value(0) yields an empty list, so the comparison fails instead of crashing.
QVariantList TestEntradaBusquedas::filaGuardada(int id)
{
    return Filas(base(),
                 QStringLiteral("SELECT CUENTA, NOMBRECUENTA, NIF, TELEFONO, FAX FROM DOCUMENTOS "
                                "WHERE IDDOCUMENTOS = :ID"),
                 {id})
        .value(0);
}

// ---- each item opens its search -------------------------------------------------

void TestEntradaBusquedas::itemAbreSuBusqueda_data()
{
    // The codes are listed in sorted order because the test sorts what the window showed before
    // comparing.
    QTest::addColumn<TBusquedaCuenta>("busqueda");
    QTest::addColumn<int>("empresa");
    QTest::addColumn<QString>("tabla");
    QTest::addColumn<QStringList>("codigos");
    QTest::newRow("clientes del grupo 1")
        << TBusquedaCuenta::Clientes << 1 << "Clientes" << QStringList{"000001", "000002"};
    QTest::newRow("clientes del grupo 2")
        << TBusquedaCuenta::Clientes << 2 << "Clientes" << QStringList{"000003"};
    QTest::newRow("proveedores del grupo 1")
        << TBusquedaCuenta::Proveedores << 1 << "Proveedores" << QStringList{"400001", "400002"};
    QTest::newRow("proveedores del grupo 2")
        << TBusquedaCuenta::Proveedores << 2 << "Proveedores" << QStringList{"400003"};
    QTest::newRow("cuentas, sin grupo") << TBusquedaCuenta::Cuentas << 1 << "CUENTASAUXILIARES"
                                        << QStringList{"4000001", "4300001", "4300002", "5720001"};
}

// The item is triggered from the sheet's Ejecutar callback while the record is in insert.
// Afterwards, exactly one window, a TkvScan on the expected table, must have been recorded.
void TestEntradaBusquedas::itemAbreSuBusqueda()
{
    QFETCH(TBusquedaCuenta, busqueda);
    QFETCH(int, empresa);
    QFETCH(QString, tabla);
    QFETCH(QStringList, codigos);
    preparar(busqueda, empresa);
    ficha_->Ejecutar = [&](TFormEntradaDocumentos& f) {
        QAction* item = Item(f, TextoItem(busqueda));
        QVERIFY(item);
        item->trigger();
    };
    AbrirDocumentos(datos());
    datos().tDocumentos->insert();
    QCOMPARE(conductor_->ventanas.size(), 1);
    const Conductor::Ventana& v = conductor_->ventanas.first();
    QCOMPARE(v.clase, QStringLiteral("TkvScan"));
    QCOMPARE(v.tabla, tabla);
    QStringList listados = v.codigos;
    // Sorted so that only which rows are listed is checked, not the order the search lists them
    // in.
    listados.sort();
    QCOMPARE(listados, codigos);
    // Cancelled so that the insert leaves no document behind.
    datos().tDocumentos->cancel();
}

// ---- a confirmed row fills the record ----------------------------------------------

void TestEntradaBusquedas::filaConfirmadaRellenaLaFicha_data()
{
    // alta chooses between inserting a new document and editing stored document 9001. `nulo`
    // stands for a column the chosen row leaves empty.
    QTest::addColumn<TBusquedaCuenta>("busqueda");
    QTest::addColumn<bool>("alta");
    QTest::addColumn<QString>("codigo");
    QTest::addColumn<QVariantList>("esperado");
    const QVariant nulo;
    QTest::newRow("cliente, alta")
        << TBusquedaCuenta::Clientes << true << "000001"
        << QVariantList{"000001", "José Muñoz Pérez", "12345678Z", "941123456", "941123457"};
    QTest::newRow("cliente sin fax, edición")
        << TBusquedaCuenta::Clientes << false << "000002"
        << QVariantList{"000002", "Talleres Álvarez", "A26000001", "941260070", nulo};
    QTest::newRow("proveedor, alta")
        << TBusquedaCuenta::Proveedores << true << "400002"
        << QVariantList{"400002", "Papelería Güemes", "B39222333", "942333444", "942333445"};
    QTest::newRow("proveedor, edición") << TBusquedaCuenta::Proveedores << false << "400001"
                                        << QVariantList{"400001", "Suministros Eléctricos Ortiz",
                                                        "B26111222", "941555111", "941555112"};
    // The account's own name, not its party's; the fax is left as it was.
    QTest::newRow("cuenta, alta") << TBusquedaCuenta::Cuentas << true << "4300001"
                                  << QVariantList{"4300001", "Hermanos Peña Calzados", "J09111222",
                                                  "947111222", "F0"};
    QTest::newRow("cuenta sin datos auxiliares, edición")
        << TBusquedaCuenta::Cuentas << false << "5720001"
        << QVariantList{"5720001", "Banco Cantábrico c/c", nulo, nulo, "F0"};
}

// The title is set before the search so the test can see that the copy leaves other columns alone.
// The code, name fit and title are read before Confirmar, which must return the dataset to Browse.
// Both the saved account columns and the saved title are checked afterwards.
void TestEntradaBusquedas::filaConfirmadaRellenaLaFicha()
{
    QFETCH(TBusquedaCuenta, busqueda);
    QFETCH(bool, alta);
    QFETCH(QString, codigo);
    QFETCH(QVariantList, esperado);
    preparar(busqueda);
    conductor_->elegir = codigo;
    // Queues the answer the presenter gives to its AvisoError call.
    presentador_->Responder(Tipo::AvisoError, true);
    QString titulo;
    QString textoCuenta;
    bool nombreCabe = false;
    ficha_->Ejecutar = [&](TFormEntradaDocumentos& f) {
        if (alta)
            ponerValoresViejos();
        datos().tDocumentos->fieldByName(F("TITULO_FICHERO")).setValue(F("Con cuenta"));
        Item(f, TextoItem(busqueda))->trigger();
        textoCuenta = f.kvDBEditCuenta->text();
        // The chosen name is readable whole, with or without the company box.
        QLineEdit* nombre = f.kvDBEditNombreCuenta;
        // The width must exceed the text's advance by more than 8 pixels. For example, a 200-pixel
        // name needs a field at least 209 pixels wide.
        nombreCabe = nombre->width() > nombre->fontMetrics().horizontalAdvance(nombre->text()) + 8;
        titulo = datos().tDocumentos->fieldByName(F("TITULO_FICHERO")).asString();
        f.Confirmar();
    };
    int id = 9001;
    if (alta) {
        // The new record needs an original file, so a small PDF is written in the temporary
        // directory first.
        Sesion().RutaFicheroOriginal = archivo_->filePath(QStringLiteral("f.pdf"));
        EscribirFichero(Sesion().RutaFicheroOriginal, "%PDF-1.4\n");
        AbrirDocumentos(datos());
        datos().tDocumentos->insert();
        // The new id is not known until it is saved. Because preparar emptied DOCUMENTOS, the
        // maximum id is the one this row just saved.
        id = Valor(base(), QStringLiteral("SELECT MAX(IDDOCUMENTOS) FROM DOCUMENTOS")).toInt();
    } else {
        documento(id);
        AbrirDocumentos(datos(), id);
        datos().tDocumentos->edit();
    }
    QCOMPARE(conductor_->ventanas.size(), 1);
    // The sheet shows the chosen code at once; what was typed before stays.
    QCOMPARE(textoCuenta, codigo);
    QVERIFY(nombreCabe);
    QCOMPARE(titulo, QStringLiteral("Con cuenta"));
    QCOMPARE(datos().tDocumentos->state(), db::DataSetState::Browse);
    // For accounts the fax keeps "F0". On alta that value comes from ponerValoresViejos; on edit
    // it comes from the row stored by documento.
    QCOMPARE(filaGuardada(id), esperado);
    QCOMPARE(Valor(base(),
                   QStringLiteral("SELECT TITULO_FICHERO FROM DOCUMENTOS WHERE "
                                  "IDDOCUMENTOS = :ID"),
                   {id})
                 .toString(),
             QStringLiteral("Con cuenta"));
}

// ---- what changes nothing ---------------------------------------------------------

void TestEntradaBusquedas::nadaCambia_data()
{
    // estado chooses the path: "alta" inserts, "edicion" edits document 9001, and "consulta" only
    // browses it. acepta is true only on the "consulta" rows.
    QTest::addColumn<TBusquedaCuenta>("busqueda");
    QTest::addColumn<QString>("estado");
    QTest::addColumn<bool>("acepta");
    QTest::newRow("cliente cancelado en alta") << TBusquedaCuenta::Clientes << "alta" << false;
    QTest::newRow("proveedor cancelado en edición")
        << TBusquedaCuenta::Proveedores << "edicion" << false;
    QTest::newRow("cuenta cancelada en alta") << TBusquedaCuenta::Cuentas << "alta" << false;
    QTest::newRow("cliente elegido sin editar") << TBusquedaCuenta::Clientes << "consulta" << true;
    QTest::newRow("cuenta elegida sin editar") << TBusquedaCuenta::Cuentas << "consulta" << true;
}

void TestEntradaBusquedas::nadaCambia()
{
    QFETCH(TBusquedaCuenta, busqueda);
    QFETCH(QString, estado);
    QFETCH(bool, acepta);
    preparar(busqueda);
    // Both codes are rows the matching search lists on company 1, so the window is accepted rather
    // than simply finding nothing.
    if (acepta)
        conductor_->elegir =
            busqueda == TBusquedaCuenta::Cuentas ? QStringLiteral("4300001") : F("000001");
    db::DataSet& ds = *datos().tDocumentos;
    const QVariantList viejos{"VIEJA", "Viejo", "N0", "T0", "F0"};
    QVariantList vistos;
    db::DataSetState estadoVisto = db::DataSetState::Inactive;
    // Values and state are read right after the trigger, before any cancel, so they show what the
    // search itself left in the record.
    auto buscar = [&](TFormEntradaDocumentos& f) {
        if (estado == QLatin1String("alta"))
            ponerValoresViejos();
        Item(f, TextoItem(busqueda))->trigger();
        vistos = valoresCuenta(ds);
        estadoVisto = ds.state();
    };
    if (estado == QLatin1String("consulta")) {
        // A browsed record: the search opens, the choice goes nowhere and the
        // record is not put into edit (which would open another sheet).
        documento(9001);
        AbrirDocumentos(datos(), 9001);
        // A local sheet on the browsed record, prepared and shown by hand, since neither insert
        // nor edit is called on this path.
        TFormEntradaDocumentos f(datos());
        f.Preparar(QString());
        f.show();
        buscar(f);
        QCOMPARE(estadoVisto, db::DataSetState::Browse);
    } else if (estado == QLatin1String("alta")) {
        ficha_->Ejecutar = buscar;
        AbrirDocumentos(datos());
        ds.insert();
        QCOMPARE(estadoVisto, db::DataSetState::Insert);
        ds.cancel();
    } else {
        documento(9001);
        AbrirDocumentos(datos(), 9001);
        ficha_->Ejecutar = buscar;
        ds.edit();
        QCOMPARE(estadoVisto, db::DataSetState::Edit);
        ds.cancel();
    }
    QCOMPARE(conductor_->ventanas.size(), 1);
    QCOMPARE(vistos, viejos);
    // Insert rows are cancelled, so they leave no stored row to compare.
    if (estado != QLatin1String("alta"))
        QCOMPARE(filaGuardada(9001), viejos);
}

// The accounting program's database has no customers: the search says why it
// lists nothing, and the record keeps its values.
void TestEntradaBusquedas::busquedaSinSuTablaLoDice()
{
    // Prepares the accounting database but triggers the customers item. Whatever the conductor
    // would choose, the record must keep its old values.
    preparar(TBusquedaCuenta::Cuentas);
    conductor_->elegir = F("000001");
    QVariantList vistos;
    ficha_->Ejecutar = [&](TFormEntradaDocumentos& f) {
        ponerValoresViejos();
        Item(f, TextoItem(TBusquedaCuenta::Clientes))->trigger();
        vistos = valoresCuenta(*datos().tDocumentos);
    };
    AbrirDocumentos(datos());
    datos().tDocumentos->insert();
    datos().tDocumentos->cancel();
    QCOMPARE(vistos, (QVariantList{"VIEJA", "Viejo", "N0", "T0", "F0"}));
    const auto mensajes = presentador_->De(Tipo::Mensaje);
    QVERIFY(!mensajes.isEmpty());
    QVERIFY(mensajes.first().texto.contains(F("CLIENTES"), Qt::CaseInsensitive));
    // Clears the expected message so that cleanup's check that no message was shown still passes.
    presentador_->Limpiar();
}

// A name longer than the record's column: the row is refused whole, with a
// message naming the column, and the record keeps every value it had.
void TestEntradaBusquedas::valorQueNoCabeNoCopiaNada()
{
    // NOMBRECUENTA is 10 characters wide, and the chosen name is 11 'N's, one too long. The other
    // columns are 20 wide and would fit.
    TkvRxMemoryData registro;
    for (const QString& c : kCamposCuenta)
        registro.addField(c, db::FieldType::String, c == QLatin1String("NOMBRECUENTA") ? 10 : 20);
    registro.open();
    registro.append();
    const QVariantList viejos{"VIEJA", "Viejo", "N0", "T0", "F0"};
    for (qsizetype i = 0; i < kCamposCuenta.size(); ++i)
        registro.fieldByName(kCamposCuenta[i]).setValue(viejos[i]);
    TkvRxMemoryData fila;
    // The row uses the search's own column names. Only CODIGO, NOMBRE and NIF get values, so
    // TELEFONO1 and FAX stay null.
    for (const char* c : {"CODIGO", "NOMBRE", "NIF", "TELEFONO1", "FAX"})
        fila.addField(F(c), db::FieldType::String, 100);
    fila.open();
    fila.append();
    fila.fieldByName(F("CODIGO")).setValue(F("000001"));
    fila.fieldByName(F("NOMBRE")).setValue(QString(11, QLatin1Char('N')));
    fila.fieldByName(F("NIF")).setValue(F("12345678Z"));
    // The row is posted so its values are current, while the record is left appended and unposted,
    // like a record being inserted.
    fila.post();
    QString mensaje;
    try {
        // If no ELegajario is thrown, mensaje stays empty, and the QVERIFY2 below fails and prints
        // it.
        CopiarFilaElegida(fila, registro, DefinicionBusqueda(TBusquedaCuenta::Clientes).copias);
    } catch (const ELegajario& e) {
        mensaje = e.Mensaje();
    }
    QVERIFY2(mensaje.contains(F("NOMBRECUENTA")), qPrintable(mensaje));
    QCOMPARE(valoresCuenta(registro), viejos);
}

// QTEST_MAIN supplies main(); the moc include is needed because the test class declares Q_OBJECT
// in this .cpp file.
QTEST_MAIN(TestEntradaBusquedas)
#include "tst_entrada_busquedas.moc"
