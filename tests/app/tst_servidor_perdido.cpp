// A server lost during work: the module database reached through a relay
// that cuts the connection at a chosen answer. Whichever road meets the
// broken connection, the clerk gets the server-not-running window and the
// program ends; an entry sheet in the middle of its filing first says how far
// the filing got.

#include <ArchivoPrueba.h>
#include <PresentadorPrueba.h>
#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <RelevoServidor.h>
#include <atomic>
#include <data/VigilanciaConexion.h>
#include <db/DatabaseError.h>
#include <documents/EntradaDocumentos.h>
#include <documents/MantenimientoDocumentos.h>
#include <kvBoton.h>
#include <memory>
#include <messages/Excepciones.h>
#include <messages/TratamientoErrores.h>
#include <startup/DesenlaceAlta.h>

using namespace prueba;

namespace {

using Tipo = TPresentadorPrueba::Tipo;

const QString kServidorParado =
    QStringLiteral("No es posible establecer conexión con el servidor InterBase");

// When the relay cuts: the first answer of the server once the condition
// holds.
enum class Corte : int
{
    Nunca,
    Ya,
    TrasLaCopia,
    TrasElCommit
};

} // namespace

class TestServidorPerdido : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase() { entorno_.reset(); }

    void codigosDeLaConexionCortada_data();
    void codigosDeLaConexionCortada();
    void corteMientrasLaListaSeMuestra_data();
    void corteMientrasLaListaSeMuestra();
    void corteAlConfirmarLaFicha_data();
    void corteAlConfirmarLaFicha();

private:
    db::Database& base() { return modulo_->sesion.BaseDatos; }
    TDatos& datos() { return modulo_->datos; }
    QString raiz() const { return archivo_->filePath(QStringLiteral("archivo")); }
    QString carpetaLinea() const { return raiz() + QStringLiteral("/VENTAS/FACTURAS/2024"); }
    QString porRelevo() const
    {
        return QStringLiteral("127.0.0.1/%1:").arg(relevo_->puerto()) + entorno_->modulo;
    }
    // Asked by the relay before each answer it passes on.
    bool cortar();
    void crearDocumento(int id, int linea);
    // The notices with the server-not-running window's text, and the rest.
    int ventanasServidorParado() const;
    QStringList avisos() const;

    std::unique_ptr<EntornoArchivo> entorno_;
    std::unique_ptr<TPresentadorPrueba> presentador_;
    std::unique_ptr<QTemporaryDir> archivo_;
    std::unique_ptr<Relevo> relevo_;
    std::unique_ptr<ModuloArchivo> modulo_;
    std::unique_ptr<db::Database> vigia_;
    std::atomic<Corte> corte_{Corte::Nunca};
    QList<int> fines_;
};

void TestServidorPerdido::initTestCase()
{
    PrepararProceso();
    SALTAR_SIN_SERVIDOR();
    if (!ModoServidor())
        QSKIP("needs the Firebird server");
    entorno_ = EntornoActualizado();
}

void TestServidorPerdido::init()
{
    ReiniciarSesion();
    Sesion().NombreUsuario = QStringLiteral("ana");
    Sesion().ProgramaOrigen = QStringLiteral("O");
    Sesion().IdEmpresaAdministrador = 1;
    Sesion().IdEmpresaPrograma = 1;
    presentador_ = std::make_unique<TPresentadorPrueba>();
    archivo_ = std::make_unique<QTemporaryDir>();
    QVERIFY(archivo_->isValid());
    corte_ = Corte::Nunca;
    relevo_ = std::make_unique<Relevo>(PuertoServidor(), Relevo::Modo::Cortar,
                                       [this] { return cortar(); });
    modulo_ = std::make_unique<ModuloArchivo>(entorno_->modulo, entorno_->comercial,
                                              entorno_->administracion);
    modulo_->sesion.BaseDatos.close();
    modulo_->sesion.BaseDatos.setDatabaseName(porRelevo());
    modulo_->sesion.BaseDatos.open();
    for (const char* tabla : {"DOCUMENTOSASOCIADOS", "DOCUMENTOS", "LINEASTIPODOCUMENTOS",
                              "TIPOSDOCUMENTOS", "HISTORICODOCUMENTOS"})
        Ejecutar(base(), QStringLiteral("DELETE FROM ") + QLatin1String(tabla));
    CrearLinea(datos(), base(), raiz());
    QDir().mkpath(carpetaLinea());
    datos().Copiador->Progress = false;
    fines_.clear();
    EstablecerFinPrograma([this](int codigo) { fines_ << codigo; });
    VigilarConexionDeLaSesion(datos());
}

void TestServidorPerdido::cleanup()
{
    // The connection is gone: what the data module still tries fails unseen.
    db::setConnectionLostHandler({});
    modulo_.reset();
    vigia_.reset();
    relevo_.reset();
    EstablecerFinPrograma(nullptr);
    presentador_.reset();
    archivo_.reset();
}

bool TestServidorPerdido::cortar()
{
    switch (corte_.load()) {
    case Corte::Nunca:
        return false;
    case Corte::Ya:
        return true;
    case Corte::TrasLaCopia:
        return !QDir(carpetaLinea()).entryList(QDir::Files | QDir::Hidden | QDir::System).isEmpty();
    case Corte::TrasElCommit: {
        if (!vigia_)
            vigia_ = Conectar(entorno_->modulo);
        vigia_->transaction().commitRetaining();
        return Valor(*vigia_, QStringLiteral("SELECT COUNT(*) FROM DOCUMENTOS")).toInt() > 0;
    }
    }
    return false;
}

void TestServidorPerdido::crearDocumento(int id, int linea)
{
    Ejecutar(base(),
             QStringLiteral("INSERT INTO DOCUMENTOS (IDDOCUMENTOS, NUMERO_REGISTRO, "
                            "ID_LINEATIPODOCUMENTO, NOMBRE_FICHERO, TIPO_FICHERO, FECHAALTA, "
                            "USUARIOALTA, ID_EMPRESAADMINISTRADOR, PROGRAMAORIGEN, "
                            "VERSION_DOCUMENTO) VALUES (:ID, :NUMERO, :LINEA, :NOMBRE, 'P', "
                            "'2024-05-01', 'ana', 1, 'O', 1)"),
             {id, id, linea, QStringLiteral("f%1.pdf").arg(id)});
}

int TestServidorPerdido::ventanasServidorParado() const
{
    int ventanas = 0;
    for (const auto& l : presentador_->De(Tipo::AvisoError)) {
        if (l.error.TextoCorto == kServidorParado) {
            [&] {
                QVERIFY2(l.error.TextoLargo.startsWith(QStringLiteral(
                             "Compruebe que el servidor de InterBase está activado\r\n"
                             "Error BDE: (")),
                         qPrintable(l.error.TextoLargo));
            }();
            ++ventanas;
        }
    }
    return ventanas;
}

QStringList TestServidorPerdido::avisos() const
{
    QStringList textos;
    for (const auto& l : presentador_->llamadas) {
        if (l.tipo == Tipo::Aviso)
            textos << l.aviso.Texto;
        else if (l.tipo == Tipo::Mensaje)
            textos << l.texto;
    }
    return textos;
}

// ---- what the engine says ----------------------------------------------------

void TestServidorPerdido::codigosDeLaConexionCortada_data()
{
    QTest::addColumn<bool>("enElCommit");
    QTest::newRow("a statement") << false;
    QTest::newRow("a commit") << true;
}

// The codes of a connection cut under a call, recorded in the log; the
// reporter tells it as a server that is not running and ends the program.
void TestServidorPerdido::codigosDeLaConexionCortada()
{
    QFETCH(bool, enElCommit);
    std::optional<db::DatabaseError> error;
    try {
        if (enElCommit)
            db::execute(base(), QStringLiteral("UPDATE TIPOSDOCUMENTOS SET NOMBRE = 'OTRO'"));
        corte_ = Corte::Ya;
        if (enElCommit)
            base().transaction().commitRetaining();
        else
            Valor(base(), QStringLiteral("SELECT COUNT(*) FROM DOCUMENTOS"));
    } catch (const db::DatabaseError& e) {
        error = e;
    }
    QVERIFY(error);
    QStringList codigos;
    for (long codigo : error->codes())
        codigos << QString::number(codigo);
    qInfo("status codes: %s; message: %s", qPrintable(codigos.join(QLatin1Char(' '))),
          qPrintable(error->message()));
    QVERIFY2(error->hasCode(335544726L) || error->hasCode(335544727L),
             qPrintable(codigos.join(' ')));

    presentador_->Limpiar();
    QVERIFY_THROWS_EXCEPTION(EAbort, TratarErrorBaseDatos(*error));
    QCOMPARE(ventanasServidorParado(), 1);
    QCOMPARE(avisos(), QStringList());
    QCOMPARE(fines_, QList<int>{1});
}

// ---- the browser ---------------------------------------------------------

void TestServidorPerdido::corteMientrasLaListaSeMuestra_data()
{
    QTest::addColumn<bool>("refrescar"); // else a click on another folder
    QTest::newRow("click on a folder") << false;
    QTest::newRow("Refrescar Datos") << true;
}

// The browser lists a folder; the connection breaks and the clerk clicks
// another folder or refreshes: one server-not-running window, no box of the
// engine's text, the end.
void TestServidorPerdido::corteMientrasLaListaSeMuestra()
{
    QFETCH(bool, refrescar);
    Ejecutar(base(), QStringLiteral("INSERT INTO LINEASTIPODOCUMENTOS (IDLINEASTIPODOCUMENTOS, "
                                    "ID_TIPOSDOCUMENTOS, CARPETACONTENEDORA) VALUES (13, 10, "
                                    "'ALBARANES')"));
    crearDocumento(1001, 10);
    crearDocumento(1002, 13);
    TFormMantenimientoDocumentos ventana;
    ventana.InicializarFormulario();
    ventana.resize(900, 600);
    ventana.show();
    QVERIFY(QTest::qWaitForWindowExposed(&ventana));
    QTreeWidget& arbol = *ventana.HTMLTreeListBalance;
    arbol.expandAll();
    auto clic = [&arbol](const QString& texto) {
        for (QTreeWidgetItemIterator it(&arbol); *it; ++it) {
            if ((*it)->text(0).trimmed() == texto) {
                arbol.scrollToItem(*it);
                QTest::mouseClick(arbol.viewport(), Qt::LeftButton, {},
                                  arbol.visualItemRect(*it).center());
                return true;
            }
        }
        return false;
    };
    QVERIFY(clic(QStringLiteral("2024")));
    QCOMPARE(IdsDocumentos(*datos().qDocumentos), QList<int>{1001});
    presentador_->Limpiar();

    corte_ = Corte::Ya;
    if (refrescar)
        QTest::mouseClick(ventana.BotonRefrescar, Qt::LeftButton);
    else
        QVERIFY(clic(QStringLiteral("ALBARANES")));
    QTRY_COMPARE(fines_, QList<int>{1});
    ventana.grab().save(QStringLiteral("/tmp/tst_servidor_perdido_lista.png"));
    QCOMPARE(ventanasServidorParado(), 1);
    // No notice at all: neither the engine's text nor a filing's outcome.
    QCOMPARE(avisos(), QStringList());
    // Later failures of the broken connection are not told again.
    QTest::mouseClick(ventana.BotonRefrescar, Qt::LeftButton);
    QTest::qWait(50);
    QCOMPARE(ventanasServidorParado(), 1);
    QCOMPARE(fines_, QList<int>{1});
}

// ---- the entry sheet -----------------------------------------------------

void TestServidorPerdido::corteAlConfirmarLaFicha_data()
{
    QTest::addColumn<int>("corte");
    QTest::addColumn<QString>("desenlace");
    QTest::addColumn<bool>("archivado");
    QTest::newRow("before the commit")
        << int(Corte::TrasLaCopia) << QString::fromUtf8(kTextoNoArchivado) << false;
    QTest::newRow("commit sent, no answer")
        << int(Corte::TrasElCommit) << QString::fromUtf8(kTextoAltaDudosa) << true;
}

// A new document's sheet, confirmed with a click; the connection breaks
// under the filing: the server-not-running window, then the sheet's outcome
// in the program's words, then the end. Nothing is left of a filing that
// did not reach its commit; one whose commit got no answer keeps its copy.
void TestServidorPerdido::corteAlConfirmarLaFicha()
{
    QFETCH(int, corte);
    QFETCH(QString, desenlace);
    QFETCH(bool, archivado);
    const QString origen = archivo_->filePath(QStringLiteral("escaneos/factura.pdf"));
    EscribirFichero(origen, "%PDF-1.4\n% factura\n");
    Sesion().RutaFicheroOriginal = origen;
    TFichaEntradaVentana ficha(datos());
    presentador_->Responder(Tipo::AvisoError, true); // "¿ Deseas Confirmar el Documento ?"
    presentador_->Responder(Tipo::AvisoError, true); // the server-not-running window
    presentador_->Responder(Tipo::AvisoError, true); // "¿ Deseas Salir sin Grabar ?"
    bool conducida = false;
    QTimer::singleShot(0, [&] {
        auto* hoja = qobject_cast<TFormEntradaDocumentos*>(QApplication::activeModalWidget());
        if (!hoja)
            return;
        conducida = true;
        corte_ = Corte(corte);
        QTest::mouseClick(hoja->kvBotonConfirmar, Qt::LeftButton);
        hoja->grab().save(QStringLiteral("/tmp/tst_servidor_perdido_ficha.png"));
        QTest::keyClick(hoja, Qt::Key_Escape);
    });
    AbrirDocumentos(datos());
    try {
        datos().tDocumentos->insert();
    } catch (const std::exception& e) {
        // What the sheet's close still tries over the broken connection.
        qInfo("after the end: %s", e.what());
    }
    QVERIFY(conducida);
    QCOMPARE(fines_, QList<int>{1});
    QCOMPARE(ventanasServidorParado(), 1);
    const QStringList textos = avisos();
    QCOMPARE(textos.size(), 1);
    QCOMPARE(textos[0], desenlace + QString::fromUtf8(kTextoConexionPerdida));
    const auto directa = Conectar(entorno_->modulo);
    const auto filas =
        Filas(*directa, QStringLiteral("SELECT RUTAFICHERO_SERVIDOR FROM DOCUMENTOS"));
    QCOMPARE(filas.size(), archivado ? 1 : 0);
    const QStringList ficheros =
        QDir(carpetaLinea()).entryList(QDir::Files | QDir::Hidden | QDir::System);
    if (archivado)
        QVERIFY2(QFile::exists(filas[0][0].toString()), qPrintable(ficheros.join(' ')));
    else
        QCOMPARE(ficheros, QStringList());
    QVERIFY(QFile::exists(origen));
}

QTEST_MAIN(TestServidorPerdido)
#include "tst_servidor_perdido.moc"
