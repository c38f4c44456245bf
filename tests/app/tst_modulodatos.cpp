// The central data module against a fresh module database and the callers'
// fixture databases: statements, events, key mask, association counts, the
// transaction settings of its editable datasets and the texts a filing writes.

#include <ArchivoPrueba.h>
#include <BaseDatosPrueba.h>
#include <PresentadorPrueba.h>
#include <QDir>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTest>
#include <data/ClavesCarpeta.h>
#include <data/Codigos.h>
#include <data/ModuloDatos.h>
#include <db/DatabaseError.h>
#include <db/Statement.h>
#include <documents/ReglasBusqueda.h>
#include <linux/tcp.h>
#include <maintenance/FiltrosRejilla.h>
#include <memory>
#include <messages/Excepciones.h>
#include <netinet/in.h>
#include <startup/ModuloSesion.h>
#include <startup/ValoresSesion.h>
#include <sys/socket.h>

namespace {

using prueba::ConectarBase;
using Entorno = prueba::EntornoArchivo;

// The program's two data modules on the suite's databases, the commercial
// program's database as the caller's.
struct Modulo : prueba::ModuloArchivo
{
    // Each test builds a fresh instance in init and drops it first in cleanup. The accounting
    // fixture is not among these arguments: cadaDataSetAbre connects it itself when a row needs
    // it.
    explicit Modulo(const Entorno& e) : ModuloArchivo(e.modulo, e.comercial, e.administracion) {}
};

// Walks the dataset from its first row to eof and collects the named field as an integer, so the
// result keeps the dataset's row order and leaves the cursor at eof. An empty dataset gives an
// empty list. The default field is the document key, which is why the filter test passes
// IDFILTROSBUSQUEDAS explicitly.
QList<int> ids(db::DataSet& ds, const QString& campo = QStringLiteral("IDDOCUMENTOS"))
{
    QList<int> lista;
    for (ds.first(); !ds.eof(); ds.next())
        lista << ds.fieldByName(campo).asInteger();
    return lista;
}

using Tipo = TPresentadorPrueba::Tipo;

} // namespace

class TestModuloDatos : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase() { entorno_.reset(); }

    void cadaDataSetAbre_data();
    void cadaDataSetAbre();
    void origenesDeDatos_data();
    void origenesDeDatos();
    void ajustesDeTransaccion_data();
    void ajustesDeTransaccion();
    void incidenciasTienenLasColumnasDeLaLista();

    void iconosDeLasListas_data();
    void iconosDeLasListas();
    void asociadosDeCadaFila_data();
    void asociadosDeCadaFila();
    void asociadosTrasReescribirLaLista_data();
    void asociadosTrasReescribirLaLista();
    void filaRefrescadaTrasAsociar_data();
    void filaRefrescadaTrasAsociar();
    void listasFiltranEmpresaYPrograma_data();
    void listasFiltranEmpresaYPrograma();
    void carpetaVaciaNoDaFilas();
    void listaDeCarpetaComoLaDeLasLineas_data();
    void listaDeCarpetaComoLaDeLasLineas();
    void listasLeenElAsiento_data();
    void listasLeenElAsiento();

    void mascaraDeClave_data();
    void mascaraDeClave();
    void claveNoSeGuardaComoMascara_data();
    void claveNoSeGuardaComoMascara();

    void siguienteCodigoDeTipo_data();
    void siguienteCodigoDeTipo();
    void codigoDeTipoSinConsultaQuedaVacio_data();
    void codigoDeTipoSinConsultaQuedaVacio();
    void eventosDeTiposYLineas();
    void eventosDePreferencias();

    void filtrosVisiblesParaElUsuario();
    void nombreTablaActuacion_data();
    void nombreTablaActuacion();
    void preguntaAntesDeConfirmar_data();
    void preguntaAntesDeConfirmar();

    void reabrirInformaDelFallo_data();
    void reabrirInformaDelFallo();
    void abrirMantHistoricoReabreLaLista();

    void textosLargosSeCortanAlArchivar_data();
    void textosLargosSeCortanAlArchivar();

private:
    // Every fixture helper below writes through this connection, the session's module database,
    // not through the datasets. The datasets therefore see these rows only once they open or
    // refresh.
    db::Database& base() { return modulo_->sesion.BaseDatos; }
    TDatos& datos() { return modulo_->datos; }
    // The shared path given to every type is what eventosDeTiposYLineas expects RutaConCarpeta to
    // start with.
    void tipo(int id, const QString& codigo, const QString& nombre = QStringLiteral("VENTAS"));
    // One value fills both key columns, so the key tests check read and write keys against the
    // same expectation. The default empty QVariant leaves both columns null.
    void linea(int id, int idTipo, const QVariant& clave = {});
    // Defaults are company 1 and program "O", the same values init puts in the session and
    // abrirLista passes to the lists.
    void documento(int id, int idLinea, int empresa = 1, const QString& programa = "O",
                   const QString& tipoFichero = "P");
    // The first id counts as outgoing and the second as incoming, as Esperados counts them.
    // Neither id needs a document row.
    void asociar(int documento, int asociado);
    // Returns the opened dataset by reference, so callers can chain it straight into ids or
    // locate.
    db::DataSet& abrirLista(const QString& nombre, int idLinea = 10, int idDocumento = 1);

    // The environment lives for the whole test case. The module and the presenter are rebuilt for
    // every test function.
    std::unique_ptr<Entorno> entorno_;
    std::unique_ptr<Modulo> modulo_;
    std::unique_ptr<TPresentadorPrueba> presentador_;
};

void TestModuloDatos::initTestCase()
{
    prueba::PrepararProceso();
    SALTAR_SIN_SERVIDOR();
    // Created once, after the skip check, and released in cleanupTestCase.
    entorno_ = prueba::EntornoActualizado();
}

void TestModuloDatos::init()
{
    // The session values set here match the ones the fixtures write: user 'ana', program 'O' and
    // company 1. The list filters and the user checks only let those rows through.
    ReiniciarSesion();
    Sesion().NombreUsuario = QStringLiteral("ana");
    Sesion().ProgramaOrigen = QStringLiteral("O");
    Sesion().IdEmpresaAdministrador = 1;
    // The presenter is created before the module. cleanup later checks it for unexpected messages
    // and unconsumed answers.
    presentador_ = std::make_unique<TPresentadorPrueba>();
    modulo_ = std::make_unique<Modulo>(*entorno_);
    // Clears every listed table of the module database so each test starts from empty tables. The
    // callers' fixture databases are not cleared here, which is why textosLargosSeCortanAlArchivar
    // removes its own receipt with a scope guard.
    for (const char* tabla :
         {"DOCUMENTOS", "DOCUMENTOSASOCIADOS", "LINEASTIPODOCUMENTOS", "TIPOSDOCUMENTOS",
          "HISTORICODOCUMENTOS", "PREFERENCIAS", "FILTROSBUSQUEDAS", "LISTADOS", "FORMULARIOS"})
        prueba::Ejecutar(base(), QStringLiteral("DELETE FROM ") + QLatin1String(tabla));
}

void TestModuloDatos::cleanup()
{
    // The module is destroyed before the presenter is checked, so any message produced while it
    // shuts down is counted too.
    modulo_.reset();
    if (presentador_) {
        // Every message nobody expected is logged with its kind before the check fails, so the
        // failure report shows its text.
        for (const auto& l : presentador_->inesperadas)
            qWarning("unexpected %s: %s", NombreTipo(l.tipo), qPrintable(l.texto));
        QVERIFY(presentador_->inesperadas.isEmpty());
        // A queued answer that no question consumed also fails the test, so a Responder call must
        // match a question that really happens.
        QCOMPARE(presentador_->Pendientes(), 0);
    }
    // If a check above fails, the macro returns before this reset; the next init replaces the
    // presenter anyway.
    presentador_.reset();
}

void TestModuloDatos::tipo(int id, const QString& codigo, const QString& nombre)
{
    // The literal holds a UNC-style path with two leading backslashes.
    prueba::Ejecutar(
        base(),
        QStringLiteral("INSERT INTO TIPOSDOCUMENTOS (IDTIPOSDOCUMENTOS, CODIGO, NOMBRE, "
                       "RUTACARPETACOMPARTIDA) VALUES (:ID, :CODIGO, :NOMBRE, :RUTA)"),
        {id, codigo, nombre, QStringLiteral("\\\\srv\\archivo")});
}

void TestModuloDatos::linea(int id, int idTipo, const QVariant& clave)
{
    // Every line goes in folder 'FACTURAS', subfolder '2024'. The :CLAVE parameter appears twice
    // and is bound once.
    prueba::Ejecutar(
        base(),
        QStringLiteral("INSERT INTO LINEASTIPODOCUMENTOS (IDLINEASTIPODOCUMENTOS, "
                       "ID_TIPOSDOCUMENTOS, CARPETACONTENEDORA, SUBCARPETA, CLAVE_LECTURA, "
                       "CLAVE_ESCRITURA) VALUES (:ID, :TIPO, 'FACTURAS', '2024', :CLAVE, "
                       ":CLAVE)"),
        {id, idTipo, clave});
}

void TestModuloDatos::documento(int id, int idLinea, int empresa, const QString& programa,
                                const QString& tipoFichero)
{
    // NUMERO_REGISTRO reuses :ID, so register number equals id; the sort and filter rows of
    // asociadosTrasReescribirLaLista rely on this. Account '430001' and origin 'FV' are the values
    // abrirLista gives qDatosDeCuenta, so the account view sees these documents unless their
    // company or program differ.
    prueba::Ejecutar(
        base(),
        QStringLiteral(
            "INSERT INTO DOCUMENTOS (IDDOCUMENTOS, ID_LINEATIPODOCUMENTO, NOMBRE_FICHERO, "
            "TIPO_FICHERO, FECHAALTA, USUARIOALTA, CUENTA, ORIGEN_DOCUMENTO, "
            "ID_EMPRESAADMINISTRADOR, PROGRAMAORIGEN, NUMERO_REGISTRO) VALUES (:ID, :LINEA, "
            ":NOMBRE, :TIPO, '2024-03-01', 'ana', '430001', 'FV', :EMPRESA, :PROGRAMA, :ID)"),
        {id, idLinea, QStringLiteral("doc%1.pdf").arg(id), tipoFichero, empresa, programa});
}

void TestModuloDatos::asociar(int documento, int asociado)
{
    // The table is written directly, so an open list shows the association only after it is read
    // again.
    prueba::Ejecutar(base(),
                     QStringLiteral("INSERT INTO DOCUMENTOSASOCIADOS (ID_DOCUMENTO, "
                                    "ID_DOCUMENTOASOCIADO) VALUES (:A, :B)"),
                     {documento, asociado});
}

// A document list of company 1 and the commercial program.
db::DataSet& TestModuloDatos::abrirLista(const QString& nombre, int idLinea, int idDocumento)
{
    // Only direct children of the module are searched. A missing name throws instead of using
    // QVERIFY, because QVERIFY returns void and this function returns a reference.
    auto* lista = datos().findChild<db::SqlDataSet*>(nombre, Qt::FindDirectChildrenOnly);
    if (!lista)
        throw std::runtime_error("no such dataset");
    // The dataset is closed first so the parameters below take effect on the next open. A list
    // left open by an earlier call is read again.
    lista->close();
    // The account view takes account, origin, company and program parameters instead of line and
    // document. For it, idLinea and idDocumento are ignored.
    if (nombre == QLatin1String("qDatosDeCuenta")) {
        lista->setParam(QStringLiteral("ParCuenta"), QStringLiteral("430001"));
        lista->setParam(QStringLiteral("ParOrigen"), QStringLiteral("FV"));
        lista->setParam(QStringLiteral("ParIdAdministrador"), 1);
        lista->setParam(QStringLiteral("ParProgramaOrigen"), QStringLiteral("O"));
    } else {
        // Line and document are both set whatever the dataset declares: tDocumentos and
        // qListaDocumentos declare the document, qDocumentos the line, as cadaDataSetAbre checks.
        // The list tests pass -1 as the document.
        lista->setParam(QStringLiteral("ParIdLinea"), idLinea);
        lista->setParam(QStringLiteral("ParIdDocumento"), idDocumento);
        lista->setParam(QStringLiteral("ParIdEmpresaAdministrador"), 1);
        lista->setParam(QStringLiteral("ParOrigen"), QStringLiteral("O"));
    }
    lista->open();
    return *lista;
}

// ---- definitions -------------------------------------------------------------

void TestModuloDatos::cadaDataSetAbre_data()
{
    QTest::addColumn<QString>("nombre");
    QTest::addColumn<QString>("llamante"); // empty: the module database
    QTest::addColumn<QStringList>("parametros");

    // The company and program pair that every document list declares besides its own key.
    const QStringList empresa{"PARIDEMPRESAADMINISTRADOR", "PARORIGEN"};
    // Parameter names are upper case, the form in which paramNames reports them. Empty lists mean
    // the dataset declares none.
    QTest::newRow("tDocumentos") << "tDocumentos"
                                 << "" << (QStringList{"PARIDDOCUMENTO"} + empresa);
    QTest::newRow("qDocumentos") << "qDocumentos"
                                 << "" << (QStringList{"PARIDLINEA"} + empresa);
    QTest::newRow("qListaDocumentos") << "qListaDocumentos"
                                      << "" << (QStringList{"PARIDDOCUMENTO"} + empresa);
    QTest::newRow("qDatosDeCuenta")
        << "qDatosDeCuenta"
        << "" << QStringList{"PARCUENTA", "PARORIGEN", "PARIDADMINISTRADOR", "PARPROGRAMAORIGEN"};
    QTest::newRow("tTiposDocumentos") << "tTiposDocumentos"
                                      << "" << QStringList();
    QTest::newRow("qTiposDocumentos") << "qTiposDocumentos"
                                      << "" << QStringList();
    QTest::newRow("tLineasTipoDocumentos") << "tLineasTipoDocumentos"
                                           << "" << QStringList{"PARIDTIPODOCUMENTO"};
    QTest::newRow("qTipos") << "qTipos"
                            << "" << QStringList{"PARIDLINEATIPO"};
    QTest::newRow("tAsociados") << "tAsociados"
                                << "" << QStringList{"PARIDDOCUMENTO"};
    QTest::newRow("tHistorico") << "tHistorico"
                                << "" << QStringList{"PARIDDOCUMENTO"};
    QTest::newRow("qHistorico") << "qHistorico"
                                << "" << QStringList{"PARIDDOCUMENTO"};
    QTest::newRow("qMantHistorico") << "qMantHistorico"
                                    << "" << QStringList();
    QTest::newRow("tPreferencias")
        << "tPreferencias"
        << "" << QStringList{"PARIDEMPRESAADMINISTRADOR", "PROGRAMA_ORIGEN"};
    QTest::newRow("tFiltrosBusquedas") << "tFiltrosBusquedas"
                                       << "" << QStringList{"USUARIO"};
    QTest::newRow("tListados") << "tListados"
                               << "" << QStringList();
    QTest::newRow("qListados") << "qListados"
                               << "" << QStringList();
    QTest::newRow("tFormularios") << "tFormularios"
                                  << "" << QStringList();
    QTest::newRow("qFormularios") << "qFormularios"
                                  << "" << QStringList();
    QTest::newRow("qDatosClientesPlataforma") << "qDatosClientesPlataforma"
                                              << "" << QStringList{"PARCODIGOCLIENTE"};
    QTest::newRow("tGruposEmpresas") << "tGruposEmpresas"
                                     << "" << QStringList{"PARIDGRUPOEMPRESAS"};
    // The rows naming "comercial" or "contabilidad" read the callers' fixture databases, so
    // cadaDataSetAbre also expects rows from them.
    QTest::newRow("tEmpresas") << "tEmpresas"
                               << "comercial" << QStringList();
    QTest::newRow("qEmpresaR2") << "qEmpresaR2"
                                << "contabilidad" << QStringList();
    // The administration row is opened and compared but not checked for rows.
    QTest::newRow("qAdministradorConta") << "qAdministradorConta"
                                         << "administracion" << QStringList{"IDEJERCICIOS"};
}

// Opens every dataset by its name and prepares its write statements, so that
// a wrong name, column or parameter fails here.
void TestModuloDatos::cadaDataSetAbre()
{
    QFETCH(QString, nombre);
    QFETCH(QString, llamante);
    QFETCH(QStringList, parametros);

    // For the accounting row, the session's BaseDatos_OR3 connection is pointed at the accounting
    // fixture before the open.
    if (llamante == QLatin1String("contabilidad"))
        ConectarBase(modulo_->sesion.BaseDatos_OR3, entorno_->contabilidad);
    auto* ds = datos().findChild<db::SqlDataSet*>(nombre, Qt::FindDirectChildrenOnly);
    QVERIFY(ds);
    // Both lists are sorted, so the comparison ignores the order in which the parameters were
    // declared.
    QStringList reales = ds->paramNames();
    reales.sort();
    parametros.sort();
    QCOMPARE(reales, parametros);
    // The open runs with the parameters left unset. The module's own tables were emptied in init,
    // so only the callers' rows are required to be there.
    ds->open();
    QVERIFY(ds->isActive());
    if (llamante == QLatin1String("comercial") || llamante == QLatin1String("contabilidad"))
        QVERIFY(!ds->isEmpty());

    // Only editable datasets carry write statements. Insert, modify and delete must all exist;
    // refresh may be empty and is then skipped.
    if (auto* editable = qobject_cast<TkvIBDataSet*>(ds)) {
        const QList<QStringList> escritura{editable->insertSql(), editable->modifySql(),
                                           editable->deleteSql(), editable->refreshSql()};
        for (const QStringList& lineas : escritura.mid(0, 3))
            QVERIFY(!lineas.isEmpty());
        for (const QStringList& lineas : escritura) {
            if (lineas.isEmpty())
                continue;
            // Each statement is prepared on the dataset's own database without being executed. An
            // unknown table, column or parameter fails the test here, and no row is changed.
            db::Statement st(*editable->database());
            st.setSql(lineas.join(QLatin1Char('\n')));
            st.prepare();
        }
    }
    ds->close();
}

void TestModuloDatos::origenesDeDatos_data()
{
    QTest::addColumn<QString>("origen");
    QTest::addColumn<QString>("dataSet");
    QTest::addColumn<bool>("autoEdicion");

    // Each row gives a data source, the dataset it must be bound to, and whether editing starts on
    // its own. Only the listing and form tables and the memory row of missing files have it on.
    const std::tuple<const char*, const char*, bool> filas[] = {
        {"dsDocumentos", "tDocumentos", false},
        {"dsDocumentosQuery", "qDocumentos", false},
        {"dsTiposDocumentos", "tTiposDocumentos", false},
        {"dsTiposDocumentosQuery", "qTiposDocumentos", false},
        {"dsLineasTipoDocumentos", "tLineasTipoDocumentos", false},
        {"dsListaDocumentos", "qListaDocumentos", false},
        {"dsHistorico", "qHistorico", false},
        {"dsMantHistorico", "qMantHistorico", false},
        {"dsDatosDeCuenta", "qDatosDeCuenta", false},
        {"dsPreferencias", "tPreferencias", false},
        {"dsEmpresas", "tEmpresas", false},
        {"dsGruposEmpresas", "tGruposEmpresas", false},
        {"dsFiltrosBusquedas", "tFiltrosBusquedas", false},
        {"dsListados", "tListados", true},
        {"dsListadosQuery", "qListados", false},
        {"dsFormularios", "tFormularios", true},
        {"dsFormulariosQuery", "qFormularios", false},
        {"dsDatosClientesPlataforma", "qDatosClientesPlataforma", false},
        {"dsIncidencias", "RxIncidencias", true},
    };
    // The third binding is named auto_ because auto is a keyword.
    for (const auto& [origen, dataSet, auto_] : filas)
        QTest::newRow(origen) << origen << dataSet << auto_;
}

void TestModuloDatos::origenesDeDatos()
{
    QFETCH(QString, origen);
    QFETCH(QString, dataSet);
    QFETCH(bool, autoEdicion);
    // Data sources are direct children of the module, like the datasets.
    auto* ds = datos().findChild<db::DataSource*>(origen, Qt::FindDirectChildrenOnly);
    QVERIFY(ds);
    QVERIFY(ds->dataSet());
    QCOMPARE(ds->dataSet()->objectName(), dataSet);
    QCOMPARE(ds->autoEdit(), autoEdicion);
}

void TestModuloDatos::ajustesDeTransaccion_data()
{
    QTest::addColumn<QString>("nombre");
    QTest::addColumn<QString>("generador");
    QTest::addColumn<QString>("pregunta"); // empty: commits without asking
    QTest::addColumn<bool>("auditoria");

    // The three prompt texts are the same strings preguntaAntesDeConfirmar expects the presenter
    // to receive.
    const QString filtro = QStringLiteral("¿Confirma los cambios para el Filtro?");
    const QString listado = QStringLiteral("¿Confirma los cambios para el Listado?");
    const QString formulario = QStringLiteral("¿Confirma los cambios para el Formulario?");
    QTest::newRow("tDocumentos") << "tDocumentos"
                                 << "GENIDDOCUMENTOS" << QString() << false;
    QTest::newRow("tTiposDocumentos") << "tTiposDocumentos"
                                      << "GENIDTIPOSDOCUMENTOS" << QString() << false;
    QTest::newRow("tLineasTipoDocumentos") << "tLineasTipoDocumentos"
                                           << "GENIDLINEASTIPODOCUMENTOS" << QString() << false;
    // An empty generator name means the test expects none set on that dataset.
    QTest::newRow("tAsociados") << "tAsociados" << QString() << QString() << false;
    QTest::newRow("tHistorico") << "tHistorico"
                                << "GENIDHISTORICODOCUMENTOS" << QString() << false;
    QTest::newRow("tPreferencias") << "tPreferencias"
                                   << "GENIDPREFERENCIAS" << QString() << false;
    QTest::newRow("tGruposEmpresas") << "tGruposEmpresas" << QString() << QString() << false;
    QTest::newRow("tEmpresas") << "tEmpresas" << QString() << QString() << false;
    // Only the filter and template tables have a prompt; every other row commits without asking.
    QTest::newRow("tFiltrosBusquedas") << "tFiltrosBusquedas"
                                       << "GENIDFILTROSBUSQUEDAS" << filtro << false;
    // The template tables stamp the user's name themselves, not the
    // component's integer id.
    QTest::newRow("tListados") << "tListados"
                               << "GENIDLISTADOS" << listado << false;
    QTest::newRow("tFormularios") << "tFormularios"
                                  << "GENIDFORMULARIOS" << formulario << false;
}

void TestModuloDatos::ajustesDeTransaccion()
{
    QFETCH(QString, nombre);
    QFETCH(QString, generador);
    QFETCH(QString, pregunta);
    QFETCH(bool, auditoria);
    auto* ds = datos().findChild<TkvIBDataSet*>(nombre, Qt::FindDirectChildrenOnly);
    QVERIFY(ds);
    // Compared as text, so a generator set on a row that expects none fails as well.
    QCOMPARE(ds->generator(), generador);
    // Every editable dataset controls its own transaction, commits on post, and does not commit on
    // scroll.
    QVERIFY(ds->ControlTransacciones);
    QVERIFY(ds->CommitOnPost);
    QVERIFY(!ds->CommitOnScroll);
    // The prompt flag must follow the text. A non-empty text turns prompting on and brings the
    // fixed cancellation question with it; an empty one leaves both texts empty.
    const bool pregunta_ = !pregunta.isEmpty();
    QCOMPARE(ds->AvisoCommit, pregunta_);
    QCOMPARE(ds->TextoAvisoCommit, pregunta);
    QCOMPARE(ds->TextoAvisoRollback,
             pregunta_ ? QStringLiteral("¿Confirma la cancelación?") : QString());
    // The asking tables leave a delete for the connection's next commit.
    QCOMPARE(ds->CommitOnDelete, !pregunta_);
    // No row expects auditing, and every row expects the active user id left at -1.
    QCOMPARE(ds->ControlAuditoria, auditoria);
    QCOMPARE(ds->IdUsuarioActivo, -1);
}

// The missing-files window copies a list row into the memory row by name.
void TestModuloDatos::incidenciasTienenLasColumnasDeLaLista()
{
    // A type and a line are enough for qDocumentos to open with its full field list. The list may
    // be empty; only its fields are compared.
    tipo(1, QStringLiteral("01"));
    linea(10, 1);
    db::DataSet& lista = abrirLista(QStringLiteral("qDocumentos"));
    TkvRxMemoryData& rx = *datos().RxIncidencias;
    // The first column is the memory row's own selection flag and has no counterpart in the list.
    // Every other column must exist in the list as a data field, with the same type; strings also
    // need the same size, so copying a row by name cannot cut a value.
    QCOMPARE(rx.fieldList().first()->fieldName(), QStringLiteral("Seleccionar"));
    for (db::Field* campo : rx.fieldList().mid(1)) {
        const db::Field* deLista = lista.findField(campo->fieldName());
        QVERIFY2(deLista && deLista->kind() == db::FieldKind::Data, qPrintable(campo->fieldName()));
        QCOMPARE(campo->dataType(), deLista->dataType());
        if (campo->dataType() == db::FieldType::String)
            QCOMPARE(campo->size(), deLista->size());
    }
    // Appending and posting a row with the flag set shows that the memory dataset opens and
    // accepts rows with this structure.
    rx.open();
    rx.append();
    rx.fieldByName(QStringLiteral("Seleccionar")).setValue(1);
    rx.post();
    QCOMPARE(rx.recordCount(), 1);
}

// ---- document lists ------------------------------------------------------------

void TestModuloDatos::iconosDeLasListas_data()
{
    QTest::addColumn<QString>("lista");
    QTest::addColumn<int>("salientes");
    QTest::addColumn<int>("entrantes");
    QTest::addColumn<QString>("tipoFichero");
    QTest::addColumn<int>("iconoTipo");
    QTest::addColumn<int>("iconoAsociados");
    QTest::addColumn<QString>("total");

    // The association icon follows the three cases of ComprobarAsociados. No incoming association
    // gives 13 even with outgoing ones, incoming only gives 14, and both give 15. The total shows
    // "+N" only for outgoing ones, for example "+12". The type icon is pinned per file-type
    // letter, and is -1 for Z.
    QTest::newRow("none") << "qDocumentos" << 0 << 0 << "P" << 0 << 13 << "";
    QTest::newRow("incoming only") << "qDocumentos" << 0 << 1 << "W" << 1 << 14 << "";
    QTest::newRow("outgoing only") << "qDocumentos" << 2 << 0 << "H" << 12 << 13 << "+2";
    QTest::newRow("both") << "qDocumentos" << 12 << 1 << "Z" << -1 << 15 << "+12";
    QTest::newRow("associate list") << "qListaDocumentos" << 12 << 1 << "X" << 9 << 15 << "+12";
    QTest::newRow("account view") << "qDatosDeCuenta" << 0 << 3 << "E" << 2 << 14 << "";
}

void TestModuloDatos::iconosDeLasListas()
{
    QFETCH(QString, lista);
    QFETCH(int, salientes);
    QFETCH(int, entrantes);
    QFETCH(QString, tipoFichero);
    QFETCH(int, iconoTipo);
    QFETCH(int, iconoAsociados);
    QFETCH(QString, total);

    tipo(1, QStringLiteral("01"));
    linea(10, 1);
    // The associated ids 1000+ and 2000+ have no document rows, so the counts come from the
    // association table alone.
    documento(1, 10, 1, QStringLiteral("O"), tipoFichero);
    for (int i = 0; i < salientes; ++i)
        asociar(1, 1000 + i);
    for (int i = 0; i < entrantes; ++i)
        asociar(2000 + i, 1);

    db::DataSet& ds = abrirLista(lista, 10, -1);
    QVERIFY(ds.locate(QStringLiteral("IDDOCUMENTOS"), 1));
    QCOMPARE(ds.fieldByName(QStringLiteral("IconoTipo")).asInteger(), iconoTipo);
    QCOMPARE(ds.fieldByName(QStringLiteral("IconoAsociados")).asInteger(), iconoAsociados);
    QCOMPARE(ds.fieldByName(QStringLiteral("TOTALDOCASOCIADOS")).displayText(), total);
}

namespace {

// Data segments this process has sent over TCP, on every socket it holds:
// each request to a server takes one at least, so the difference over a piece
// of work counts its round trips. Embedded there is no socket: it stays 0.
quint64 SegmentosEnviados()
{
    // Lists the process's open descriptors through /proc/self/fd. QDir::System is included so that
    // the entries for sockets, which are not regular files, are listed too.
    quint64 total = 0;
    const QStringList fds = QDir(QStringLiteral("/proc/self/fd"))
                                .entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot);
    for (const QString& fd : fds) {
        tcp_info info{};
        socklen_t largo = sizeof info;
        // The call fails for any descriptor that is not a TCP socket, and those are skipped.
        // tcpi_data_segs_out counts from the socket's creation, so two calls subtracted give what
        // was sent between them, provided no socket closed in between.
        if (getsockopt(fd.toInt(), IPPROTO_TCP, TCP_INFO, &info, &largo) == 0)
            total += info.tcpi_data_segs_out;
    }
    return total;
}

// What each document has, outgoing and incoming.
struct TAsociadosEsperados
{
    // Both hashes are keyed by document id. An id that is absent reads as zero through value().
    QHash<int, int> salientes, entrantes;
};

TAsociadosEsperados Esperados(const QList<std::pair<int, int>>& asociaciones)
{
    TAsociadosEsperados e;
    // operator[] inserts a zero and then increments it, so a pair listed twice counts twice.
    for (const auto& [de, a] : asociaciones) {
        ++e.salientes[de];
        ++e.entrantes[a];
    }
    return e;
}

// The associations the large list holds: every 7th document points at the
// next one, every 10th at the 3rd and 5th before it.
TAsociadosEsperados AsociacionesDeLista(int documentos)
{
    QList<std::pair<int, int>> asociaciones;
    for (int i = 1; i <= documentos; ++i) {
        // The bound keeps the target inside the seeded range: with 3000 documents, 2996 points at
        // 2997, and no multiple of 7 reaches 3001. For example, 10 points at 7 and 5, and 70 gets
        // all three associations. The result matches exactly what SembrarLista's block inserts.
        if (i % 7 == 0 && i < documentos)
            asociaciones.append({i, i + 1});
        if (i % 10 == 0)
            asociaciones << std::pair{i, i - 3} << std::pair{i, i - 5};
    }
    return Esperados(asociaciones);
}

// Every row's association icon and count as its document's associations give
// them; the rows with any association.
int ComprobarAsociados(db::DataSet& ds, const TAsociadosEsperados& esperados)
{
    int conAsociados = 0;
    for (ds.first(); !ds.eof(); ds.next()) {
        const int id = ds.fieldByName(QStringLiteral("IDDOCUMENTOS")).asInteger();
        const int salientes = esperados.salientes.value(id);
        const int entrantes = esperados.entrantes.value(id);
        // Example: document 4 of asociadosTrasReescribirLaLista has two outgoing and no incoming
        // associations, so it expects the no-incoming icon and "+2".
        const int icono = entrantes == 0   ? IconoSinAsociadosEntrantes
                          : salientes == 0 ? IconoAsociadosEntrantes
                                           : IconoAsociadosEntrantesYSalientes;
        const QString total = salientes ? QStringLiteral("+%1").arg(salientes) : QString();
        const int iconoVisto = ds.fieldByName(QStringLiteral("IconoAsociados")).asInteger();
        const QString totalVisto =
            ds.fieldByName(QStringLiteral("TOTALDOCASOCIADOS")).displayText();
        // The first mismatch is reported through qFail, with this file and line, and the walk
        // stops with -1. qFail does not leave the calling test, so callers check
        // QTest::currentTestFailed.
        if (iconoVisto != icono || totalVisto != total) {
            QTest::qFail(
                qPrintable(QStringLiteral("document %1: icon %2 \"%3\", expected %4 \"%5\"")
                               .arg(id)
                               .arg(iconoVisto)
                               .arg(totalVisto)
                               .arg(icono)
                               .arg(total)),
                __FILE__, __LINE__);
            return -1;
        }
        // The bool adds as 0 or 1, counting rows with any association in either direction.
        conAsociados += salientes + entrantes > 0;
    }
    return conAsociados;
}

// `documentos` documents of line 10 with the associations above.
void SembrarLista(db::Database& base, int documentos)
{
    // A single EXECUTE BLOCK inserts every document and association on the server in one request,
    // instead of thousands of statements from the client.
    db::Statement bloque(base);
    bloque.setParamCheck(false); // the block's own variables carry colons
    // The count is substituted as text for %1. Documents get the same fixed values as the
    // documento helper, with register number equal to the id.
    bloque.setSql(
        QStringLiteral(
            "EXECUTE BLOCK AS\n"
            "  DECLARE I INTEGER = 1;\n"
            "BEGIN\n"
            "  WHILE (I <= %1) DO BEGIN\n"
            "    INSERT INTO DOCUMENTOS (IDDOCUMENTOS, ID_LINEATIPODOCUMENTO, NOMBRE_FICHERO,\n"
            "      TIPO_FICHERO, FECHAALTA, USUARIOALTA, CUENTA, ORIGEN_DOCUMENTO,\n"
            "      ID_EMPRESAADMINISTRADOR, PROGRAMAORIGEN, NUMERO_REGISTRO)\n"
            "    VALUES (:I, 10, 'doc' || :I || '.pdf', 'P', '2024-03-01', 'ana', '430001',\n"
            "      'FV', 1, 'O', :I);\n"
            "    IF (MOD(I, 7) = 0 AND I < %1) THEN\n"
            "      INSERT INTO DOCUMENTOSASOCIADOS (ID_DOCUMENTO, ID_DOCUMENTOASOCIADO)\n"
            "      VALUES (:I, :I + 1);\n"
            "    IF (MOD(I, 10) = 0) THEN BEGIN\n"
            "      INSERT INTO DOCUMENTOSASOCIADOS (ID_DOCUMENTO, ID_DOCUMENTOASOCIADO)\n"
            "      VALUES (:I, :I - 3);\n"
            "      INSERT INTO DOCUMENTOSASOCIADOS (ID_DOCUMENTO, ID_DOCUMENTOASOCIADO)\n"
            "      VALUES (:I, :I - 5);\n"
            "    END\n"
            "    I = I + 1;\n"
            "  END\n"
            "END")
            .arg(documentos));
    bloque.execute();
    // commitRetaining commits while keeping the transaction open, so the lists opened next read
    // the seeded rows.
    base.transaction().commitRetaining();
}

} // namespace

void TestModuloDatos::asociadosDeCadaFila_data()
{
    QTest::addColumn<QString>("lista");
    QTest::newRow("folder list") << "qDocumentos";
    QTest::newRow("associate list") << "qListaDocumentos";
    QTest::newRow("account view") << "qDatosDeCuenta";
}

// Every row of a large list shows its own associations, and reading the list
// whole costs a handful of round trips per thousand rows, not one per row;
// scrolling and painting it cost none.
void TestModuloDatos::asociadosDeCadaFila()
{
    QFETCH(QString, lista);
    constexpr int kDocumentos = 3000;
    tipo(1, QStringLiteral("01"));
    linea(10, 1);
    // Seeding happens before the measurement starts, so its traffic is not counted.
    SembrarLista(base(), kDocumentos);
    const TAsociadosEsperados esperados = AsociacionesDeLista(kDocumentos);

    // The measurement covers the open, reading every row, walking back to the start and the
    // display text of every field of every row.
    const quint64 antes = SegmentosEnviados();
    db::DataSet& ds = abrirLista(lista, 10, -1);
    ds.fetchAll();
    // The empty loop only moves the cursor backwards. Any request this or the painting loop caused
    // would show up in the segment count.
    for (ds.last(); !ds.bof(); ds.prior()) {
    }
    for (int fila = 0; fila < ds.recordCount(); ++fila) {
        for (db::Field* campo : ds.fieldList())
            ds.displayText(fila, *campo);
    }
    const quint64 segmentos = SegmentosEnviados() - antes;
    QCOMPARE(ds.recordCount(), kDocumentos);

    const int conAsociados = ComprobarAsociados(ds, esperados);
    // ComprobarAsociados reports its own mismatch, and this line ends the test on it.
    QVERIFY(!QTest::currentTestFailed());
    // With 3000 documents, more than 750 rows must carry an association, which shows the seeding
    // really produced them.
    QVERIFY(conAsociados > kDocumentos / 4);
    // Integer arithmetic, for example 45 segments over 3000 rows gives 45 * 1000 / 3000 = 15,
    // which passes; 60 segments gives 20, which fails.
    const quint64 porMil = segmentos * 1000 / kDocumentos;
    qInfo("%s: %llu data segments sent for %d rows", qPrintable(lista),
          static_cast<unsigned long long>(segmentos), kDocumentos);
    QVERIFY2(porMil < 20, qPrintable(QStringLiteral("%1 round trips per 1,000 rows").arg(porMil)));
}

void TestModuloDatos::asociadosTrasReescribirLaLista_data()
{
    QTest::addColumn<QString>("lista");
    QTest::addColumn<QString>("reescritura");
    QTest::addColumn<QList<int>>("vistos");
    // Six documents come back in key order. Sorting by register number, which equals the id, gives
    // 6 down to 1, and the filter on register number <= 3 keeps 1, 2 and 3.
    const QList<int> todos{1, 2, 3, 4, 5, 6};
    QTest::newRow("search page") << "qDocumentos"
                                 << "search page" << todos;
    QTest::newRow("folder search") << "qDocumentos"
                                   << "folder search" << todos;
    QTest::newRow("filter taken off") << "qDocumentos"
                                      << "filter taken off" << todos;
    // Only qDocumentos gets the search rows, because the search statement is written into
    // qDocumentos.
    for (const char* lista : {"qDocumentos", "qListaDocumentos", "qDatosDeCuenta"}) {
        QTest::addRow("%s, sorted", lista) << lista << "sorted" << QList<int>{6, 5, 4, 3, 2, 1};
        QTest::addRow("%s, filtered", lista) << lista << "filtered" << QList<int>{1, 2, 3};
    }
}

// The statements the search, the sorts and the grid and saved filters write
// over a list keep its association counts, and their clauses act on the list,
// not on the counts' own.
void TestModuloDatos::asociadosTrasReescribirLaLista()
{
    QFETCH(QString, lista);
    QFETCH(QString, reescritura);
    QFETCH(QList<int>, vistos);
    tipo(1, QStringLiteral("01"));
    linea(10, 1);
    for (int id = 1; id <= 6; ++id)
        documento(id, 10);
    // Document 1 has one association each way, 4 has two outgoing, 3 one outgoing, and 2, 5 and 6
    // one incoming each.
    const QList<std::pair<int, int>> asociaciones{{1, 2}, {3, 1}, {4, 5}, {4, 6}};
    for (const auto& [de, a] : asociaciones)
        asociar(de, a);
    // The cast takes all three lists to be db::Query, since the sort and filter functions work on
    // the query's statement. The list is closed before its statement is rewritten.
    auto& q = static_cast<db::Query&>(abrirLista(lista, 10, -1));
    q.close();
    if (reescritura.contains(QLatin1String("search"))) {
        TCriteriosBusqueda c;
        const bool pagina = reescritura == QLatin1String("search page");
        EscribirSentenciaBusqueda(*datos().qDocumentos, ConstruirSQLBusqueda(c, Sesion(), pagina));
        q.setParam(QStringLiteral("ParIdLinea"), pagina ? 0 : 10);
    } else if (reescritura == QLatin1String("sorted")) {
        // With false the expected order is descending, 6 down to 1.
        QVERIFY(CambiarOrden(q.sql(), QStringLiteral("DOCUMENTOS.NUMERO_REGISTRO"), false));
    } else {
        PonerLineasFiltro(q, {QStringLiteral("AND (DOCUMENTOS.NUMERO_REGISTRO <= 3)")});
        // After the filter is added and taken off again, all six documents come back.
        if (reescritura == QLatin1String("filter taken off"))
            QVERIFY(QuitarLineasFiltro(q.sql()));
    }
    q.open();
    QCOMPARE(ids(q), vistos);
    // The return value is not needed here; a mismatch fails the test through qFail.
    ComprobarAsociados(q, Esperados(asociaciones));
}

void TestModuloDatos::filaRefrescadaTrasAsociar_data()
{
    QTest::addColumn<QString>("lista");
    QTest::addColumn<bool>("reabrir");
    for (const char* lista : {"qDocumentos", "qListaDocumentos", "qDatosDeCuenta"}) {
        QTest::addRow("%s, refreshed", lista) << lista << false;
        QTest::addRow("%s, reopened", lista) << lista << true;
    }
}

// The list read again after an association shows it on both documents.
void TestModuloDatos::filaRefrescadaTrasAsociar()
{
    QFETCH(QString, lista);
    QFETCH(bool, reabrir);
    tipo(1, QStringLiteral("01"));
    linea(10, 1);
    documento(1, 10);
    documento(2, 10);
    db::DataSet& ds = abrirLista(lista, 10, -1);
    // Before the association exists, document 1 shows the no-incoming icon.
    QVERIFY(ds.locate(QStringLiteral("IDDOCUMENTOS"), 1));
    QCOMPARE(ds.fieldByName(QStringLiteral("IconoAsociados")).asInteger(),
             IconoSinAsociadosEntrantes);
    // The association is inserted behind the open list, so only a refresh or a reopen can show it.
    asociar(1, 2);
    if (reabrir) {
        ds.close();
        ds.open();
    } else {
        ds.refresh();
    }
    const auto ver = [&ds](int id, int icono, const QString& total) {
        QVERIFY(ds.locate(QStringLiteral("IDDOCUMENTOS"), id));
        QCOMPARE(ds.fieldByName(QStringLiteral("IconoAsociados")).asInteger(), icono);
        QCOMPARE(ds.fieldByName(QStringLiteral("TOTALDOCASOCIADOS")).displayText(), total);
    };
    // Document 1 now has one outgoing association, so it keeps the no-incoming icon and shows
    // "+1"; document 2 has only an incoming one and no total.
    ver(1, IconoSinAsociadosEntrantes, QStringLiteral("+1"));
    ver(2, IconoAsociadosEntrantes, QString());
}

void TestModuloDatos::listasFiltranEmpresaYPrograma_data()
{
    QTest::addColumn<QString>("lista");
    QTest::newRow("tDocumentos") << "tDocumentos";
    QTest::newRow("qDocumentos") << "qDocumentos";
    QTest::newRow("qListaDocumentos") << "qListaDocumentos";
    QTest::newRow("qDatosDeCuenta") << "qDatosDeCuenta";
}

// A document of another company or of the other calling program never shows.
void TestModuloDatos::listasFiltranEmpresaYPrograma()
{
    QFETCH(QString, lista);
    tipo(1, QStringLiteral("01"));
    linea(10, 1);
    documento(1, 10);
    // Document 2 belongs to company 2, and document 3 to program "R".
    documento(2, 10, 2, QStringLiteral("O"));
    documento(3, 10, 1, QStringLiteral("R"));
    QList<int> vistos;
    // tDocumentos selects a single document by id, so each id is opened in turn. Only document 1
    // may come back.
    if (lista == QLatin1String("tDocumentos")) {
        for (int id : {1, 2, 3})
            vistos << ids(abrirLista(lista, 10, id));
    } else {
        vistos = ids(abrirLista(lista, 10, -1));
    }
    QCOMPARE(vistos, QList<int>{1});
}

// The outer join's empty row of a folder without documents is dropped, and a
// document whose line is gone is not reached through the lines.
void TestModuloDatos::carpetaVaciaNoDaFilas()
{
    tipo(1, QStringLiteral("01"));
    linea(10, 1);
    linea(11, 1);
    documento(1, 10);
    documento(2, 99);
    QVERIFY(abrirLista(QStringLiteral("qDocumentos"), 11).isEmpty());
    QCOMPARE(ids(abrirLista(QStringLiteral("qDocumentos"), 10)), QList<int>{1});
    // The account view does not go through a folder, yet it too leaves out the document whose line
    // is gone.
    QCOMPARE(ids(abrirLista(QStringLiteral("qDatosDeCuenta"))), QList<int>{1});
}

void TestModuloDatos::listaDeCarpetaComoLaDeLasLineas_data()
{
    QTest::addColumn<int>("idLinea");
    // The folder's documents of the company and program alone in the archive.
    QTest::addColumn<bool>("sola");
    // Each of the three folders is tried once within the whole archive and once with only its own
    // company's and program's documents filed.
    for (const bool sola : {false, true}) {
        const char* archivo = sola ? ", alone" : "";
        QTest::addRow("folder with ties%s", archivo) << 10 << sola;
        QTest::addRow("other folder%s", archivo) << 11 << sola;
        QTest::addRow("line of a deleted type%s", archivo) << 12 << sola;
    }
    QTest::newRow("deleted line") << 99 << false;
    QTest::newRow("empty folder") << 13 << false;
}

// The folder list gives the rows, and in the order, of the statement from the
// lines sorted after the join, which it replaced: documents of the same file
// type and name included, whichever way the engine takes. It walks the
// folder's index where the statistics favour it, and sorts where they do not:
// a folder that is the whole archive, measured on that index alone, as after
// an upgrade adds it to an archive whose other indexes were measured empty.
void TestModuloDatos::listaDeCarpetaComoLaDeLasLineas()
{
    QFETCH(int, idLinea);
    QFETCH(bool, sola);
    tipo(1, QStringLiteral("01"));
    for (int l : {10, 11, 13})
        linea(l, 1);
    linea(12, 9);
    const QString alta = QStringLiteral(
        "INSERT INTO DOCUMENTOS (IDDOCUMENTOS, ID_LINEATIPODOCUMENTO, NOMBRE_FICHERO, "
        "TIPO_FICHERO, FECHAALTA, USUARIOALTA, ID_EMPRESAADMINISTRADOR, PROGRAMAORIGEN, "
        "NUMERO_REGISTRO) VALUES (:ParId, :ParLinea, :ParNombre, :ParTipo, '2024-03-01', 'ana', "
        ":ParEmpresa, :ParOrigen, :ParNumero)");
    // Filed in key order, as the key generator gives them, and the folders'
    // documents interleaved over the whole table.
    for (int id = 1; id <= 1000; ++id) {
        const int linea = id == 500     ? 99
                          : id % 9 == 0 ? 10
                          : id % 9 == 1 ? 11
                          : id % 9 == 2 ? 12
                                        : 20 + id % 40;
        const int empresa = id % 11 == 0 ? 2 : 1;
        const QString origen = id % 13 == 0 ? QStringLiteral("R") : QStringLiteral("O");
        // With sola, every document outside the folder, its company or its program is skipped, so
        // the archive holds the folder alone.
        if (sola && (linea != idLinea || empresa != 1 || origen != QLatin1String("O")))
            continue;
        db::execute(base(), alta,
                    {{QStringLiteral("ParId"), id},
                     {QStringLiteral("ParLinea"), linea},
                     {QStringLiteral("ParNombre"), QStringLiteral("Factura %1.pdf").arg(id % 4)},
                     {QStringLiteral("ParTipo"), id % 7 < 3 ? QStringLiteral("W") : "P"},
                     {QStringLiteral("ParEmpresa"), empresa},
                     {QStringLiteral("ParOrigen"), origen},
                     // Numbers repeat, and some documents have none.
                     {QStringLiteral("ParNumero"), id % 17 == 0 ? QVariant() : QVariant(id % 50)}});
    }
    // Committed, so the statistics, the reference statement and the list all see the filed rows.
    base().transaction().commitRetaining();
    // The reference is the module's document SELECT joined through the lines. The final id in the
    // sort fixes the order of ties.
    QStringList deLasLineas = TDatos::SeleccionDocumentos();
    deLasLineas << QStringLiteral(
                       "WHERE (LINEASTIPODOCUMENTOS.IDLINEASTIPODOCUMENTOS = :ParIdLinea)")
                << QStringLiteral("AND (DOCUMENTOS.ID_EMPRESAADMINISTRADOR = "
                                  ":ParIdEmpresaAdministrador) AND (DOCUMENTOS.PROGRAMAORIGEN = "
                                  ":ParOrigen)")
                // Ties were left as the sort happened to leave them: the list
                // puts them in filing order.
                << QStringLiteral("ORDER BY DOCUMENTOS.TIPO_FICHERO, DOCUMENTOS.NOMBRE_FICHERO, "
                                  "DOCUMENTOS.IDDOCUMENTOS");
    // The reference is run again at each call, so it can be compared once more after the
    // statistics change. Its parameters are positional: line, company 1, program "O".
    const auto esperados = [&] {
        QList<int> r;
        for (const QVariantList& fila : prueba::Filas(base(), deLasLineas.join(QLatin1Char('\n')),
                                                      {idLinea, 1, QStringLiteral("O")}))
            r << fila.value(0).toInt();
        return r;
    };
    const QList<int> antes = esperados();
    if (idLinea == 10 || idLinea == 11)
        QVERIFY(antes.size() > 80);
    QCOMPARE(ids(abrirLista(QStringLiteral("qDocumentos"), idLinea)), antes);

    // The folder statement the browser writes after a click or a search: the
    // same rows in number order as from the lines, ties in filing order.
    const QVariantMap claves{{QStringLiteral("ParIdLinea"), idLinea},
                             {QStringLiteral("ParIdEmpresaAdministrador"), 1},
                             {QStringLiteral("ParOrigen"), QStringLiteral("O")}};
    // insert with a map copies every entry, overwriting names already present.
    const auto idsDe = [&](const QStringList& lineas, QVariantMap parametros) {
        parametros.insert(claves);
        QList<int> r;
        for (const QVariantList& fila :
             db::rows(base(), lineas.join(QLatin1Char('\n')), parametros))
            r << fila.value(0).toInt();
        return r;
    };
    // The same reference, ordered by register number first. This includes the documents without a
    // number.
    QStringList porNumeroDeLasLineas = deLasLineas;
    porNumeroDeLasLineas.last() =
        QStringLiteral("ORDER BY DOCUMENTOS.NUMERO_REGISTRO, DOCUMENTOS.TIPO_FICHERO, "
                       "DOCUMENTOS.NOMBRE_FICHERO, DOCUMENTOS.IDDOCUMENTOS");
    // Empty criteria without the page flag give the folder statement; its parameter pairs are
    // copied into a map.
    const TSentenciaBusqueda carpeta = ConstruirSQLBusqueda(TCriteriosBusqueda{}, Sesion(), false);
    QVariantMap deCarpeta;
    for (const auto& [nombre, valor] : carpeta.parametros)
        deCarpeta.insert(nombre, valor);
    const QList<int> porNumero = idsDe(porNumeroDeLasLineas, {});
    // Reordering must not change the number of rows.
    QCOMPARE(porNumero.size(), antes.size());
    QCOMPARE(idsDe(carpeta.lineas, deCarpeta), porNumero);

    // Closes the list, then refreshes the selectivity of every DOCUMENTS index whose name matches
    // the LIKE pattern, which changes the plans the engine picks. The first pass measures the
    // single named index by its exact name, the second measures all of them with "%".
    const auto medir = [&](const QString& indices) {
        datos().qDocumentos->close();
        for (const QVariantList& indice :
             prueba::Filas(base(),
                           QStringLiteral("SELECT TRIM(RDB$INDEX_NAME) FROM RDB$INDICES "
                                          "WHERE RDB$RELATION_NAME = 'DOCUMENTOS' AND "
                                          "TRIM(RDB$INDEX_NAME) LIKE :ParIndices"),
                           {indices}))
            base().executeImmediate(QStringLiteral("SET STATISTICS INDEX ") +
                                    indice.value(0).toString());
        base().transaction().commitRetaining();
    };
    // After each measurement the reference, the list and the folder statement must still give the
    // rows they gave before.
    for (const char* indices : {"IDX_DOCUMENTOS_LINEA_ORDEN", "%"}) {
        medir(QLatin1String(indices));
        QCOMPARE(esperados(), antes);
        QCOMPARE(ids(abrirLista(QStringLiteral("qDocumentos"), idLinea)), antes);
        QCOMPARE(idsDe(carpeta.lineas, deCarpeta), porNumero);
    }
}

void TestModuloDatos::listasLeenElAsiento_data()
{
    QTest::addColumn<QString>("lista");
    QTest::newRow("qDocumentos") << "qDocumentos";
    QTest::newRow("qDatosDeCuenta") << "qDatosDeCuenta";
}

// The listing templates of the document family print the entry number.
void TestModuloDatos::listasLeenElAsiento()
{
    QFETCH(QString, lista);
    tipo(1, QStringLiteral("01"));
    linea(10, 1);
    documento(1, 10);
    // The UPDATE has no WHERE and reaches the only document.
    prueba::Ejecutar(base(), QStringLiteral("UPDATE DOCUMENTOS SET NUMEROASIENTO = 'AS-2024/17'"));
    db::DataSet& ds = abrirLista(lista);
    QVERIFY(!ds.isEmpty());
    // findField returns null for a missing field, where fieldByName would not, so its absence
    // fails here as a clear check.
    const db::Field* asiento = ds.findField(QStringLiteral("NUMEROASIENTO"));
    QVERIFY(asiento);
    QCOMPARE(asiento->asString(), QStringLiteral("AS-2024/17"));
}

// ---- keys ----------------------------------------------------------------------

void TestModuloDatos::mascaraDeClave_data()
{
    QTest::addColumn<QVariant>("clave");
    QTest::addColumn<QString>("texto");
    // One mask for every key: neither its text nor its length shows.
    QTest::newRow("three characters") << QVariant(QStringLiteral("abc")) << "********";
    // A null key and an empty one both show nothing.
    QTest::newRow("null") << QVariant() << "";
    QTest::newRow("empty") << QVariant(QString(QLatin1String(""))) << "";
    QTest::newRow("with blanks") << QVariant(QStringLiteral("a b c ")) << "********";
    // A stored hash masks the same as a plain key.
    QTest::newRow("hash") << QVariant(HashClaveCarpeta(QStringLiteral("abc"))) << "********";
}

void TestModuloDatos::mascaraDeClave()
{
    QFETCH(QVariant, clave);
    QFETCH(QString, texto);
    tipo(1, QStringLiteral("01"));
    linea(10, 1, clave);
    documento(1, 10);
    // The lines dataset filtered by type 1, plus the folder list and the account view, must each
    // mask both key columns.
    datos().tLineasTipoDocumentos->setParam(QStringLiteral("ParIdTipoDocumento"), 1);
    datos().tLineasTipoDocumentos->open();
    QList<db::DataSet*> conjuntos{datos().tLineasTipoDocumentos};
    conjuntos << &abrirLista(QStringLiteral("qDocumentos")) << &abrirLista("qDatosDeCuenta");
    for (db::DataSet* ds : conjuntos) {
        QVERIFY(!ds->isEmpty());
        for (const char* nombre : {"CLAVE_ESCRITURA", "CLAVE_LECTURA"}) {
            const db::Field& campo = ds->fieldByName(QLatin1String(nombre));
            QCOMPARE(campo.displayText(), texto);
            QCOMPARE(campo.text(), texto);
            // The stored key stays readable for the key prompts, never for a grid.
            QCOMPARE(campo.asString(), clave.toString());
            // Both key columns stay hidden in every one of the three datasets.
            QVERIFY(!campo.isVisible());
        }
    }
}

void TestModuloDatos::claveNoSeGuardaComoMascara_data()
{
    QTest::addColumn<QVariant>("inicial");
    QTest::addColumn<bool>("reescribirMascara"); // the editor writes back what it shows
    QTest::addColumn<QString>("escrito");
    QTest::addColumn<QVariant>("guardado"); // a key to be found behind a hash, or the value

    const QVariant abc(QStringLiteral("abc"));
    // The key is plain "abc" as inserted. Writing back the displayed mask must leave it untouched,
    // while typing anything, even asterisks, counts as a new key. Clearing the key stores an empty
    // string, not null.
    QTest::newRow("mask written back") << abc << true << QString() << abc;
    QTest::newRow("new key") << abc << false << "xyz" << QVariant(QStringLiteral("xyz"));
    QTest::newRow("new key of asterisks, other length")
        << abc << false << "****" << QVariant(QStringLiteral("****"));
    // With no previous key, eight typed asterisks, the mask's own length, are taken as a key.
    QTest::newRow("new key of asterisks, mask's length")
        << QVariant() << false << "********" << QVariant(QStringLiteral("********"));
    QTest::newRow("no key, nothing typed") << QVariant() << true << QString() << QVariant();
    QTest::newRow("key removed") << abc << false << "" << QVariant(QString(QLatin1String("")));
}

void TestModuloDatos::claveNoSeGuardaComoMascara()
{
    QFETCH(QVariant, inicial);
    QFETCH(bool, reescribirMascara);
    QFETCH(QString, escrito);
    QFETCH(QVariant, guardado);
    tipo(1, QStringLiteral("01"));
    linea(10, 1, inicial);
    TkvIBDataSet& lineas = *datos().tLineasTipoDocumentos;
    lineas.setParam(QStringLiteral("ParIdTipoDocumento"), 1);
    lineas.open();
    lineas.edit();
    for (const char* nombre : {"CLAVE_ESCRITURA", "CLAVE_LECTURA"}) {
        db::Field& campo = lineas.fieldByName(QLatin1String(nombre));
        // The editor case sets the field's own text, the mask or empty, back into it. The other
        // rows set what the user typed.
        campo.setText(reescribirMascara ? campo.text() : escrito);
    }
    lineas.post();
    for (const char* nombre : {"CLAVE_ESCRITURA", "CLAVE_LECTURA"}) {
        // The table holds a single line, so the single value read is that line's column.
        const QVariant real = prueba::Valor(
            base(), QStringLiteral("SELECT %1 FROM LINEASTIPODOCUMENTOS").arg(nombre));
        // Nullness must match. "no key, nothing typed" stays null, while "key removed" is empty
        // but not null.
        QCOMPARE(real.isNull(), guardado.isNull());
        // A written-back mask or an empty value is compared exactly; "abc" stays as it was
        // inserted, unhashed.
        if (reescribirMascara || guardado.toString().isEmpty()) {
            QCOMPARE(real.toString(), guardado.toString());
            continue;
        }
        // A typed key is kept only as its hash, which that key opens.
        QVERIFY(EsHashClaveCarpeta(real.toString()));
        QVERIFY(real.toString() != guardado.toString());
        QVERIFY(ClaveCarpetaCorrecta(guardado.toString(), real.toString()));
    }
}

// ---- types, lines and preferences ----------------------------------------------

void TestModuloDatos::siguienteCodigoDeTipo_data()
{
    QTest::addColumn<QStringList>("codigos");
    QTest::addColumn<QString>("siguiente");
    // Each row is the existing codes and the code the next new type receives. The next code is one
    // more than the highest numeric code, in four zero-padded digits. Codes that are not numbers
    // are passed over. For example, "01", "ABC" and "0007" give "0008", and "0999" gives "1000".
    QTest::newRow("no types") << QStringList() << "0001";
    QTest::newRow("default types")
        << QStringList{"01", "02", "03", "04", "05", "06", "07", "08"} << "0009";
    QTest::newRow("to four digits") << QStringList{"0999"} << "1000";
    QTest::newRow("not a number") << QStringList{"01", "ABC", "0007"} << "0008";
    QTest::newRow("only text") << QStringList{"X"} << "0001";
}

void TestModuloDatos::siguienteCodigoDeTipo()
{
    QFETCH(QStringList, codigos);
    QFETCH(QString, siguiente);
    // Type ids are numbered from 1 in list order.
    for (qsizetype i = 0; i < codigos.size(); ++i)
        tipo(static_cast<int>(i) + 1, codigos[i]);
    TkvIBDataSet& tipos = *datos().tTiposDocumentos;
    tipos.open();
    tipos.append();
    // The code is filled in on append. cancel then leaves no new row behind.
    QCOMPARE(tipos.fieldByName(QStringLiteral("CODIGO")).asString(), siguiente);
    tipos.cancel();
}

void TestModuloDatos::codigoDeTipoSinConsultaQuedaVacio_data()
{
    QTest::addColumn<bool>("deBaseDatos");
    QTest::newRow("database error") << true;
    QTest::newRow("other error") << false;
}

// The code is a convenience: a failure to read the existing codes must not
// cost the user the new type.
void TestModuloDatos::codigoDeTipoSinConsultaQuedaVacio()
{
    QFETCH(bool, deBaseDatos);
    // The existing type means a successful read of the codes would have proposed a code, so an
    // empty code shows the failure was swallowed.
    tipo(1, QStringLiteral("01"));
    TkvIBDataSet& tipos = *datos().tTiposDocumentos;
    tipos.open();
    // The scratch query reports errors of its own preparation itself; what
    // reaches the handler is an error of the open.
    datos().Query->afterOpen = [deBaseDatos](db::DataSet&) {
        if (deBaseDatos)
            throw db::DatabaseError(QStringLiteral("connection lost"), QStringLiteral("Query"));
        throw std::runtime_error("fallo");
    };
    // Despite the failure, the append must reach insert state with an empty code, and the post
    // must store the type.
    tipos.append();
    QCOMPARE(tipos.state(), db::DataSetState::Insert);
    QVERIFY(tipos.fieldByName(QStringLiteral("CODIGO")).asString().isEmpty());
    tipos.fieldByName(QStringLiteral("CODIGO")).setValue(QStringLiteral("0002"));
    tipos.fieldByName(QStringLiteral("NOMBRE")).setValue(QStringLiteral("COMPRAS"));
    tipos.post();
    // The count of 2 is the fixture type plus the new one.
    QCOMPARE(prueba::Valor(base(), QStringLiteral("SELECT COUNT(*) FROM TIPOSDOCUMENTOS")).toInt(),
             2);
    // The presenter received no call at all, so neither kind of failure reached the user.
    QVERIFY(presentador_->llamadas.isEmpty());
}

void TestModuloDatos::eventosDeTiposYLineas()
{
    tipo(1, QStringLiteral("01"), QStringLiteral("COMPRAS"));
    tipo(2, QStringLiteral("02"), QStringLiteral("VENTAS"));
    TkvIBDataSet& tipos = *datos().tTiposDocumentos;
    tipos.open();
    // RutaConCarpeta joins the type's shared path and its name with a backslash, here the fixture
    // path followed by VENTAS.
    QVERIFY(tipos.locate(QStringLiteral("IDTIPOSDOCUMENTOS"), 2));
    QCOMPARE(tipos.fieldByName(QStringLiteral("RutaConCarpeta")).asString(),
             QStringLiteral("\\\\srv\\archivo\\VENTAS"));

    TkvIBDataSet& lineas = *datos().tLineasTipoDocumentos;
    lineas.setParam(QStringLiteral("ParIdTipoDocumento"), 2);
    lineas.open();
    // A new line takes its type id from the dataset's parameter, here 2.
    lineas.append();
    QCOMPARE(lineas.fieldByName(QStringLiteral("ID_TIPOSDOCUMENTOS")).asInteger(), 2);
    lineas.fieldByName(QStringLiteral("CARPETACONTENEDORA")).setValue(QStringLiteral("FACTURAS"));
    lineas.post();
    // Exactly one line is stored under type 2.
    QCOMPARE(prueba::Valor(base(), QStringLiteral("SELECT COUNT(*) FROM LINEASTIPODOCUMENTOS WHERE "
                                                  "ID_TIPOSDOCUMENTOS = 2"))
                 .toInt(),
             1);
}

void TestModuloDatos::eventosDePreferencias()
{
    // The session belongs to program "R" and company 7. The row inserted next belongs to company 7
    // but program "O".
    Sesion().ProgramaOrigen = QStringLiteral("R");
    Sesion().IdEmpresaAdministrador = 7;
    Sesion().NombreCarpetaEmpresa = QStringLiteral("EMPRESA SIETE");
    prueba::Ejecutar(
        base(), QStringLiteral("INSERT INTO PREFERENCIAS (IDPREFERENCIAS, "
                               "ID_EMPRESAADMINISTRADOR, PROGRAMA_ORIGEN) VALUES (90, 7, 'O')"));
    TkvIBDataSet& pref = *datos().tPreferencias;
    pref.setParam(QStringLiteral("ParIdEmpresaAdministrador"), 7);
    pref.open();
    QVERIFY(pref.isEmpty()); // the other program's row
    pref.append();
    // The new row gets its company from the session on append. After post and reopen, it is the
    // only row visible, with program "R" and the company name taken from NombreCarpetaEmpresa.
    QCOMPARE(pref.fieldByName(QStringLiteral("ID_EMPRESAADMINISTRADOR")).asInteger(), 7);
    pref.post();
    pref.close();
    pref.open();
    QCOMPARE(pref.recordCount(), 1);
    QCOMPARE(pref.fieldByName(QStringLiteral("PROGRAMA_ORIGEN")).asString(), QStringLiteral("R"));
    QCOMPARE(pref.fieldByName(QStringLiteral("NOMBRE_EMPRESA")).asString(),
             QStringLiteral("EMPRESA SIETE"));
}

// ---- saved filters and templates -----------------------------------------------

void TestModuloDatos::filtrosVisiblesParaElUsuario()
{
    // Every filter names the same query. Only PRIVADO and the creating user differ between them.
    const QString alta = QStringLiteral(
        "INSERT INTO FILTROSBUSQUEDAS (IDFILTROSBUSQUEDAS, NOMBREFILTRO, NOMBREQUERY, PRIVADO, "
        "USUARIOALTA) VALUES (:ID, :NOMBRE, 'qMantHistorico', :PRIVADO, :USUARIO)");
    // User 'ana' must see her own private filter and another user's public one, but not another
    // user's private filter.
    prueba::Ejecutar(base(), alta,
                     {1, QStringLiteral("publico de otro"), 0, QStringLiteral("otro")});
    prueba::Ejecutar(base(), alta, {2, QStringLiteral("privado propio"), 1, QStringLiteral("ana")});
    prueba::Ejecutar(base(), alta,
                     {3, QStringLiteral("privado de otro"), 1, QStringLiteral("otro")});
    datos().tFiltrosBusquedas->open();
    // The expected order puts 2 before 1, which is not key order.
    QCOMPARE(ids(*datos().tFiltrosBusquedas, QStringLiteral("IDFILTROSBUSQUEDAS")),
             (QList<int>{2, 1}));
}

void TestModuloDatos::nombreTablaActuacion_data()
{
    QTest::addColumn<QString>("consulta");
    QTest::addColumn<QString>("actua");
    // The displayed value drops the first character of the query name: "qDocumentos" gives
    // "Documentos", "q" gives an empty text, and "qM" gives "M".
    QTest::newRow("qDocumentos") << "qDocumentos"
                                 << "Documentos";
    QTest::newRow("one character") << "q"
                                   << "";
    QTest::newRow("two characters") << "qM"
                                    << "M";
}

void TestModuloDatos::nombreTablaActuacion()
{
    QFETCH(QString, consulta);
    QFETCH(QString, actua);
    // Public and created by another user, so the row is visible to 'ana'. NOMBREFILTRO is left
    // null.
    prueba::Ejecutar(
        base(),
        QStringLiteral("INSERT INTO FILTROSBUSQUEDAS (IDFILTROSBUSQUEDAS, NOMBREQUERY, "
                       "PRIVADO, USUARIOALTA) VALUES (1, :Q, 0, 'otro')"),
        {consulta});
    TkvIBDataSet& filtros = *datos().tFiltrosBusquedas;
    filtros.open();
    const db::Field& campo = filtros.fieldByName(QStringLiteral("NombreTablaActuacion"));
    // The label is checked as well as the value.
    QCOMPARE(campo.displayLabel(), QStringLiteral("Actua Sobre"));
    QCOMPARE(campo.asString(), actua);
}

void TestModuloDatos::preguntaAntesDeConfirmar_data()
{
    QTest::addColumn<QString>("tabla");
    QTest::addColumn<bool>("editar"); // false: a new row
    QTest::addColumn<bool>("respuesta");
    QTest::addColumn<QString>("pregunta");
    QTest::addColumn<QString>("nombreGuardado"); // empty: no row
    QTest::addColumn<QString>("usuarioAlta");

    const QString filtro = QStringLiteral("¿Confirma los cambios para el Filtro?");
    const QString listado = QStringLiteral("¿Confirma los cambios para el Listado?");
    const QString formulario = QStringLiteral("¿Confirma los cambios para el Formulario?");
    // An empty stored name means no row is left. A new row answered No disappears, and a changed
    // row answered No keeps 'Viejo'.
    QTest::newRow("new filter, No") << "FILTROSBUSQUEDAS" << false << false << filtro << ""
                                    << "";
    QTest::newRow("new filter, Yes") << "FILTROSBUSQUEDAS" << false << true << filtro << "Nuevo"
                                     << "ana";
    QTest::newRow("changed filter, No") << "FILTROSBUSQUEDAS" << true << false << filtro << "Viejo"
                                        << "ana";
    QTest::newRow("new listing, No") << "LISTADOS" << false << false << listado << ""
                                     << "";
    QTest::newRow("new listing, Yes") << "LISTADOS" << false << true << listado << "Nuevo"
                                      << "ana";
    QTest::newRow("changed listing, No") << "LISTADOS" << true << false << listado << "Viejo"
                                         << "ana";
    QTest::newRow("new form, Yes") << "FORMULARIOS" << false << true << formulario << "Nuevo"
                                   << "ana";
    QTest::newRow("changed form, No") << "FORMULARIOS" << true << false << formulario << "Viejo"
                                      << "ana";
}

// A post asks first; "No" rolls the change back and drops a new row.
void TestModuloDatos::preguntaAntesDeConfirmar()
{
    QFETCH(QString, tabla);
    QFETCH(bool, editar);
    QFETCH(bool, respuesta);
    QFETCH(QString, pregunta);
    QFETCH(QString, nombreGuardado);
    QFETCH(QString, usuarioAlta);

    // Filters keep their name in NOMBREFILTRO; listings and forms keep it in NOMBRE.
    const bool esFiltro = tabla == QLatin1String("FILTROSBUSQUEDAS");
    const QString campoNombre =
        esFiltro ? QStringLiteral("NOMBREFILTRO") : QStringLiteral("NOMBRE");
    TkvIBDataSet& ds = esFiltro                             ? *datos().tFiltrosBusquedas
                       : tabla == QLatin1String("LISTADOS") ? *datos().tListados
                                                            : *datos().tFormularios;
    if (editar) {
        // The key column is "ID" plus the table, for example IDLISTADOS.
        const QString clave = QStringLiteral("ID") + tabla;
        // For a filter the existing row also needs a query and a public flag. For example it
        // becomes INSERT INTO FILTROSBUSQUEDAS (IDFILTROSBUSQUEDAS, NOMBREFILTRO, USUARIOALTA,
        // NOMBREQUERY, PRIVADO) VALUES (5, 'Viejo', 'ana', 'qMantHistorico', 0).
        prueba::Ejecutar(
            base(), QStringLiteral("INSERT INTO %1 (%2, %3, USUARIOALTA%4) VALUES (5, 'Viejo', "
                                   "'ana'%5)")
                        .arg(tabla, clave, campoNombre,
                             esFiltro ? QStringLiteral(", NOMBREQUERY, PRIVADO") : QString(),
                             esFiltro ? QStringLiteral(", 'qMantHistorico', 0") : QString()));
    }
    ds.open();
    if (editar) {
        // The table holds one row at most, so edit acts on it.
        ds.edit();
    } else {
        ds.append();
        // A new filter needs its query, public flag and user set by hand; the template tables
        // stamp USUARIOALTA themselves, as the Yes rows check.
        if (esFiltro) {
            ds.fieldByName(QStringLiteral("NOMBREQUERY"))
                .setValue(QStringLiteral("qMantHistorico"));
            ds.fieldByName(QStringLiteral("PRIVADO")).setValue(0);
            ds.fieldByName(QStringLiteral("USUARIOALTA")).setValue(QStringLiteral("ana"));
        }
    }
    ds.fieldByName(campoNombre)
        .setValue(editar ? QStringLiteral("Cambiado") : QStringLiteral("Nuevo"));
    // The answer is queued before the post that asks; cleanup fails if it is never consumed.
    presentador_->Responder(Tipo::PreguntaSiNo, respuesta);
    ds.post();

    // Exactly one question is asked, carrying the table's own text.
    const auto preguntas = presentador_->De(Tipo::PreguntaSiNo);
    QCOMPARE(preguntas.size(), 1);
    QCOMPARE(preguntas.first().texto, pregunta);
    // Compared with an empty name in the rows that expect no row.
    QCOMPARE(prueba::Valor(base(), QStringLiteral("SELECT %1 FROM %2").arg(campoNombre, tabla))
                 .toString(),
             nombreGuardado);
    // The dataset's own count must also drop a new row that was answered No.
    QCOMPARE(ds.recordCount(), nombreGuardado.isEmpty() ? 0 : 1);
    if (nombreGuardado.isEmpty())
        return;
    QCOMPARE(prueba::Valor(base(), QStringLiteral("SELECT USUARIOALTA FROM ") + tabla).toString(),
             usuarioAlta);
    // Only the template tables stamp the creation date.
    const bool sellada = !editar && !esFiltro;
    // A stored creation date is expected only for new listings and forms.
    QCOMPARE(!prueba::Valor(base(), QStringLiteral("SELECT FECHAALTA FROM ") + tabla).isNull(),
             sellada);
}

// ---- reopening -----------------------------------------------------------------

void TestModuloDatos::reabrirInformaDelFallo_data()
{
    QTest::addColumn<QString>("operacion");
    QTest::addColumn<QString>("dataSet");
    QTest::addColumn<bool>("deBaseDatos"); // false: an error of another kind
    QTest::addColumn<QString>("aviso");    // empty: the general notice with the engine's text

    // Database failures come from an open against a table that does not exist; "other" failures
    // come from a hook that throws a standard exception. An empty notice means the general
    // database notice is expected.
    QTest::newRow("history, database") << "MantHistorico"
                                       << "qMantHistorico" << true << "";
    QTest::newRow("types, database") << "TiposDocumentos"
                                     << "qTiposDocumentos" << true << "";
    QTest::newRow("listings, database") << "Listados"
                                        << "tListados" << true << "";
    QTest::newRow("listings, other")
        << "Listados"
        << "tListados" << false << "Error al abrir el DataSet en modo Ficha";
    QTest::newRow("forms, other") << "Formularios"
                                  << "tFormularios" << false
                                  << "Error al abrir el DataSet en modo Ficha";
}

void TestModuloDatos::reabrirInformaDelFallo()
{
    QFETCH(QString, operacion);
    QFETCH(QString, dataSet);
    QFETCH(bool, deBaseDatos);
    QFETCH(QString, aviso);

    auto* ds = datos().findChild<db::SqlDataSet*>(dataSet, Qt::FindDirectChildrenOnly);
    QVERIFY(ds);
    if (deBaseDatos) {
        // Lines are edited in place. The table after FROM is replaced, so the engine rejects the
        // open with a message that names TABLA_QUE_NO_EXISTE.
        for (QString& linea : ds->selectSql()) {
            if (linea.startsWith(QLatin1String("FROM ")))
                linea.replace(QRegularExpression(QStringLiteral("^FROM \\w+")),
                              QStringLiteral("FROM TABLA_QUE_NO_EXISTE"));
        }
    } else {
        // The hook runs before the open, so the engine is never asked.
        ds->beforeOpen = [](db::DataSet&) { throw std::runtime_error("fallo"); };
    }
    // Maps each operation name to the module member that reopens it; the call is made through the
    // member pointer.
    const QHash<QString, void (TDatos::*)()> operaciones{
        {QStringLiteral("MantHistorico"), &TDatos::RefrescarMantHistorico},
        {QStringLiteral("TiposDocumentos"), &TDatos::RefrescarTiposDocumentos},
        {QStringLiteral("Listados"), &TDatos::RefrescarListados},
        {QStringLiteral("Formularios"), &TDatos::RefrescarFormularios}};
    // value() gives a null pointer for an unknown name; every row uses a known one.
    const auto refrescar = operaciones.value(operacion);

    // A database error gets the general notice with the engine's text and
    // ends the operation silently; another error its own notice, and the
    // refresh returns.
    if (deBaseDatos)
        QVERIFY_THROWS_EXCEPTION(EAbort, (datos().*refrescar)());
    else
        (datos().*refrescar)();
    // Either way the dataset stays closed and exactly one notice is shown.
    QVERIFY(!ds->isActive());
    const auto avisos = presentador_->De(Tipo::Aviso);
    QCOMPARE(avisos.size(), 1);
    if (!aviso.isEmpty()) {
        QCOMPARE(avisos.first().aviso.Texto, aviso);
    } else {
        // The general notice begins with "Aviso" and carries the engine's text. No separate error
        // notice is shown alongside it.
        QVERIFY(avisos.first().aviso.Texto.startsWith(QStringLiteral("Aviso")));
        QVERIFY(avisos.first().aviso.Texto.contains(QStringLiteral("TABLA_QUE_NO_EXISTE")));
        QVERIFY(presentador_->De(Tipo::AvisoError).isEmpty());
    }
}

void TestModuloDatos::abrirMantHistoricoReabreLaLista()
{
    tipo(1, QStringLiteral("01"));
    linea(10, 1);
    documento(1, 10);
    documento(2, 10);
    const QString historia = QStringLiteral(
        "INSERT INTO HISTORICODOCUMENTOS (IDHISTORICODOCUMENTOS, ID_DOCUMENTO, FECHAMOVIMIENTO, "
        "USUARIO, TIPOOPERACION, RUTADOCUMENTOVERSION, FECHACREACION, FECHAMODIFICACION, "
        "FECHAULTIMOACCESO) VALUES (:ID, :DOC, '2024-03-01', 'ana', 'DN', 'x', '2024-03-01', "
        "'2024-03-01', '2024-03-01')");
    // Document 2 gets two history rows, document 1 none, and one row points at the missing
    // document 77.
    prueba::Ejecutar(base(), historia, {1, 2});
    prueba::Ejecutar(base(), historia, {2, 2});
    prueba::Ejecutar(base(), historia, {3, 77}); // its document is gone
    AbrirMantHistorico();
    QVERIFY(datos().qMantHistorico->isActive());
    // The maintenance list shows a single row for document 2. It shows nothing for document 1,
    // which has no history, or for the missing document.
    QCOMPARE(ids(*datos().qMantHistorico), QList<int>{2});
    // Opening and reopening the list must not call the presenter at all.
    QVERIFY(presentador_->llamadas.isEmpty());
}

// ---- texts of a filing ---------------------------------------------------------

void TestModuloDatos::textosLargosSeCortanAlArchivar_data()
{
    QTest::addColumn<int>("largoNotas"); // of the receipt's notes in the caller's database
    // "Referencia: " adds 12 characters. So 1012 characters of notes fill the 1024-character
    // column exactly, and 1013 overflow it by one.
    QTest::newRow("notes fill the caller's column") << 1024;
    QTest::newRow("notes fit with their prefix") << 1012;
    QTest::newRow("one character too many") << 1013;
}

// A receipt's notes become the document's reference: the notes and the
// keywords built from it are cut by their columns, and the filing goes on.
void TestModuloDatos::textosLargosSeCortanAlArchivar()
{
    QFETCH(int, largoNotas);
    db::Database& llamante = modulo_->sesion.BaseDatos_OR3;
    // The 18-character prefix is padded with "ñ" until the text reaches the requested length, so
    // each row starts from exactly that many characters.
    QString referencia = QStringLiteral("Vencimiento único ");
    while (referencia.size() < largoNotas)
        referencia += QStringLiteral("ñ");
    // The receipt, key 890, goes into the caller's database, from which the filing reads its
    // notes.
    prueba::Ejecutar(
        llamante,
        QStringLiteral("INSERT INTO DOCUMENTOSCOBRO (IDDOCUMENTOSCOBRO, EMPRESA, "
                       "SERIEFACTURA, NUMERODOCUMENTO, FECHAVTOREAL, CLIENTEORIGEN, "
                       "OBSERVACIONES, IMPORTE) VALUES (890, 1, 1, '890-1', '2024-05-01', 1, "
                       ":NOTAS, 10)"),
        {referencia});
    // Removes the receipt even when a check fails, since init never clears the callers' databases.
    auto quitar = qScopeGuard([&] {
        prueba::Ejecutar(llamante,
                         QStringLiteral("DELETE FROM DOCUMENTOSCOBRO WHERE IDDOCUMENTOSCOBRO "
                                        "= 890"));
    });

    // The session names the receipt as the origin of the document being filed, and a small PDF in
    // a temporary folder as the file to copy.
    Sesion().CodigoOrigenDocumento = QStringLiteral("RC");
    Sesion().IdDocumentoOrigen = 890;
    prueba::Carpeta archivo;
    const QString fuente = archivo.ruta(QStringLiteral("recibo.pdf"));
    prueba::EscribirFichero(fuente, "%PDF-1.4\n");
    Sesion().RutaFicheroOriginal = fuente;
    // The line's archive path is created on disk, so the copy has somewhere to land.
    prueba::CrearLinea(datos(), base(), archivo.ruta(QStringLiteral("archivo")), 10,
                       QStringLiteral("COBROS"), QStringLiteral("RECIBOS"), QString());
    QDir().mkpath(archivo.ruta(QStringLiteral("archivo/COBROS/RECIBOS")));
    datos().Copiador->Progress = false;
    prueba::FichaPrueba ficha(datos());
    prueba::AbrirDocumentos(datos());
    // insert runs the whole filing; the form counts one registration.
    datos().tDocumentos->insert();

    QCOMPARE(ficha.altas, 1);
    const auto filas = prueba::Filas(
        base(), QStringLiteral("SELECT OBSERVACIONES, PALABRAS_CLAVE, ORIGEN_DOCUMENTO, "
                               "RUTAFICHERO_SERVIDOR FROM DOCUMENTOS"));
    QCOMPARE(filas.size(), 1);
    // Both expected texts are longer than 1024 characters in every row except the notes at 1012,
    // so the cut is to the first 1024. For example, 1013 characters of notes become 1025 with the
    // prefix and are stored as 1024.
    const QString notas = QStringLiteral("Referencia: ") + referencia;
    const QString claves = QStringLiteral("Recibo Cobro A/890-1 José Muñoz Pérez ") + referencia;
    QCOMPARE(filas[0][0].toString(), notas.left(1024));
    QCOMPARE(filas[0][1].toString(), claves.left(1024));
    QCOMPARE(filas[0][2].toString(), QStringLiteral("RC"));
    // The copied file must exist at the server path the filing recorded.
    QVERIFY(QFileInfo::exists(filas[0][3].toString()));
}

// Generates main for the test class.
QTEST_MAIN(TestModuloDatos)
#include "tst_modulodatos.moc"
