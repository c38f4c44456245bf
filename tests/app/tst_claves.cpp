// Folder keys: the stored hash, its marker, the comparison with hashes and
// with keys kept in clear, the replacement of a clear key once it was
// answered right, and the prompts that every window asks through.

#include <ArchivoPrueba.h>
#include <PresentadorPrueba.h>
#include <QSet>
#include <QTest>
#include <data/ClavesCarpeta.h>
#include <documents/ReglasNavegador.h>
#include <memory>

using namespace prueba;

namespace {

using Tipo = TPresentadorPrueba::Tipo;

// Marker in the data rows for a prompt the clerk cancels: a row whose answer equals it queues an
// empty optional instead of a text, so no row may use this text as a real answer.
const QString kSinRespuesta = QStringLiteral("<cancelada>");

} // namespace

// The environment is built once for the run; the module and the presenter are rebuilt for each
// test, so answers queued in one test never reach the next.
class TestClaves : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    // Runs after every test's cleanup, so the module that refers to the environment is already
    // gone when it is reset.
    void cleanupTestCase() { entorno_.reset(); }

    void formaDelHash_data();
    void formaDelHash();
    void comparacion_data();
    void comparacion();
    void claveEnClaroSeSustituye_data();
    void claveEnClaroSeSustituye();
    void claveSustituidaSoloSiSigueIgual();
    void avisosDeLaClave_data();
    void avisosDeLaClave();

private:
    // Reaches the database through the module, so it is only usable between init and cleanup.
    db::Database& base() { return modulo_->sesion.BaseDatos; }
    QVariant Guardada(const char* columna);

    std::unique_ptr<EntornoArchivo> entorno_;
    std::unique_ptr<ModuloArchivo> modulo_;
    std::unique_ptr<TPresentadorPrueba> presentador_;
};

// PrepararProceso comes before the skip so the process is ready even when the run is skipped; the
// environment is only built when a server answers.
void TestClaves::initTestCase()
{
    PrepararProceso();
    SALTAR_SIN_SERVIDOR();
    entorno_ = EntornoActualizado();
}

// One line 10 whose keys were stored in clear by an older version.
void TestClaves::init()
{
    // The session is reset before the presenter and the module are made, so neither starts from a
    // previous test's state.
    ReiniciarSesion();
    presentador_ = std::make_unique<TPresentadorPrueba>();
    modulo_ = std::make_unique<ModuloArchivo>(entorno_->modulo, entorno_->comercial,
                                              entorno_->administracion);
    // Documents go first, then lines, then types, so each test starts with only the line
    // CrearLinea makes.
    for (const char* tabla : {"DOCUMENTOS", "LINEASTIPODOCUMENTOS", "TIPOSDOCUMENTOS"})
        Ejecutar(base(), QStringLiteral("DELETE FROM ") + QLatin1String(tabla));
    CrearLinea(modulo_->datos, base(), QStringLiteral("/tmp/archivo"));
    Ejecutar(base(), QStringLiteral("UPDATE LINEASTIPODOCUMENTOS SET CLAVE_LECTURA = 'lee', "
                                    "CLAVE_ESCRITURA = 'esc' WHERE IDLINEASTIPODOCUMENTOS = 10"));
}

void TestClaves::cleanup()
{
    // The module goes before the presenter it may still ask through.
    modulo_.reset();
    presentador_.reset();
}

QVariant TestClaves::Guardada(const char* columna)
{
    // The column name is pasted into the SQL text, so only known column names are passed.
    return Valor(base(), QStringLiteral("SELECT %1 FROM LINEASTIPODOCUMENTOS WHERE "
                                        "IDLINEASTIPODOCUMENTOS = 10")
                             .arg(QLatin1String(columna)));
}

void TestClaves::formaDelHash_data()
{
    QTest::addColumn<QString>("clave");
    QTest::newRow("short") << "a";
    QTest::newRow("accents and blanks") << "Contraseña de año ";
    QTest::newRow("as long as the column") << QString(35, QLatin1Char('x'));
    QTest::newRow("longer than the column") << QString(200, QLatin1Char('k'));
    // 35 characters that begin like a hash: it must still be hashed, and must not be taken for a
    // hash itself.
    QTest::newRow("starts like a hash") << QStringLiteral("$L1") + QString(32, QLatin1Char('*'));
}

void TestClaves::formaDelHash()
{
    QFETCH(QString, clave);
    const QString hash = HashClaveCarpeta(clave);
    // The length does not follow the key: a 1-character key and a 200-character key give the same
    // length.
    QCOMPARE(hash.size(), kLongitudClaveCarpeta);
    QVERIFY(EsHashClaveCarpeta(hash));
    // Only keys of 8 characters or more are checked, since a short key such as "a" may appear by
    // chance among the salt's characters.
    if (clave.size() >= 8) // a shorter one may turn up among random characters
        QVERIFY(!hash.contains(clave));
    QVERIFY(ClaveCarpetaCorrecta(clave, hash));
    // Salted: the same key never gives the same text twice.
    QVERIFY(HashClaveCarpeta(clave) != hash);
    // A key in clear is never mistaken for a hash, which is what lets a stored clear key be told
    // from a stored hash; the "starts like a hash" row tests this.
    QVERIFY(!EsHashClaveCarpeta(clave));
    // No key gives no hash, so a line without a key still stores an empty text.
    QCOMPARE(HashClaveCarpeta(QString()), QString());
}

void TestClaves::comparacion_data()
{
    QTest::addColumn<QString>("tecleada");
    QTest::addColumn<QString>("guardada");
    QTest::addColumn<bool>("correcta");
    // One hash serves every hash row, so each row compares against the same salt.
    const QString hash = HashClaveCarpeta(QStringLiteral("Secreta"));
    QTest::newRow("hash, right") << "Secreta" << hash << true;
    QTest::newRow("hash, wrong case") << "secreta" << hash << false;
    QTest::newRow("hash, prefix") << "Secret" << hash << false;
    QTest::newRow("hash, empty answer") << "" << hash << false;
    // Typing the stored hash back is refused: the stored text itself does not open the folder.
    QTest::newRow("hash typed back") << hash << hash << false;
    QTest::newRow("clear, right") << "Secreta"
                                  << "Secreta" << true;
    QTest::newRow("clear, wrong case") << "SECRETA"
                                       << "Secreta" << false;
    QTest::newRow("clear, longer") << "Secreta "
                                   << "Secreta" << false;
    // An empty stored key matches nothing, not even an empty answer.
    QTest::newRow("no key, empty answer") << ""
                                          << "" << false;
    QTest::newRow("no key, any answer") << "x"
                                        << "" << false;
    QString otroHash = hash;
    // Swaps in a letter that differs from the one at index 20 ('A' becomes 'B', anything else
    // becomes 'A'), so the hash is changed in exactly one place; this needs a hash longer than 20
    // characters.
    otroHash[20] = otroHash[20] == QLatin1Char('A') ? QLatin1Char('B') : QLatin1Char('A');
    QTest::newRow("hash with one character changed") << "Secreta" << otroHash << false;
}

void TestClaves::comparacion()
{
    QFETCH(QString, tecleada);
    QFETCH(QString, guardada);
    QFETCH(bool, correcta);
    // Both checks must agree on every row.
    QCOMPARE(ClaveCarpetaCorrecta(tecleada, guardada), correcta);
    QCOMPARE(ComprobarClaveCarpeta(tecleada, guardada), correcta);
}

// Every place asks through the two prompts; a right answer to a key still in
// clear leaves its hash on the line, a wrong or cancelled one leaves it alone.
void TestClaves::claveEnClaroSeSustituye_data()
{
    QTest::addColumn<bool>("ver");        // the viewing prompt, else editing
    QTest::addColumn<QString>("lectura"); // the keys the caller read
    QTest::addColumn<QString>("respuesta");
    QTest::addColumn<bool>("permitido");
    QTest::addColumn<QString>("columna"); // the column that gets a hash
    QTest::newRow("view, write key right") << true << "lee"
                                           << "esc" << true << "CLAVE_ESCRITURA";
    QTest::newRow("view, write key wrong") << true << "lee"
                                           << "ESC" << false << "";
    QTest::newRow("view, cancelled") << true << "lee" << kSinRespuesta << false << "";
    QTest::newRow("edit, write key right") << false << "lee"
                                           << "esc" << true << "CLAVE_ESCRITURA";
    QTest::newRow("edit, wrong") << false << "lee"
                                 << "es" << false << "";
}

void TestClaves::claveEnClaroSeSustituye()
{
    QFETCH(bool, ver);
    QFETCH(QString, lectura);
    QFETCH(QString, respuesta);
    QFETCH(bool, permitido);
    QFETCH(QString, columna);
    // Queues the single answer the entry prompt will get; a cancelled row queues no text at all.
    presentador_->ResponderTexto(Tipo::Entrada, respuesta == kSinRespuesta
                                                    ? std::optional<QString>()
                                                    : std::optional<QString>(respuesta));
    // Read before the call, so the caller passes the key still in clear, 'esc', just as a browser
    // would have read it.
    const QString escritura = Guardada("CLAVE_ESCRITURA").toString();
    const bool resultado =
        ver ? PedirAccesoVer(lectura, escritura, 10) != TAccesoDocumento::Denegado
            : PedirAccesoModificar(lectura, escritura, 10);
    QCOMPARE(resultado, permitido);
    const QString nueva = Guardada("CLAVE_ESCRITURA").toString();
    // An empty column means the wrong or cancelled answer left 'esc' untouched; otherwise the
    // stored value must be a hash that 'esc' still opens.
    if (columna.isEmpty()) {
        QCOMPARE(nueva, QStringLiteral("esc"));
    } else {
        QVERIFY(EsHashClaveCarpeta(nueva));
        QVERIFY(ClaveCarpetaCorrecta(QStringLiteral("esc"), nueva));
    }
    // The read key was not asked, so it stays as it was.
    QCOMPARE(Guardada("CLAVE_LECTURA").toString(), QStringLiteral("lee"));
    // The prompt never proposes the key.
    for (const auto& llamada : presentador_->De(Tipo::Entrada))
        QVERIFY(!llamada.entrada.TextoInicial.contains(QStringLiteral("esc")));

    // The next answer is checked against the hash.
    presentador_->Limpiar();
    presentador_->ResponderTexto(Tipo::Entrada, QStringLiteral("esc"));
    // The stored value is now the hash, and the same answer still gives access.
    QVERIFY(PedirAccesoModificar(lectura, nueva, 10));
}

// The read key alone is asked by the viewing prompt; a line whose key was
// changed meanwhile is not overwritten with the hash of the old one.
void TestClaves::claveSustituidaSoloSiSigueIgual()
{
    // With no write key, only the read key is asked, so 'lee' is the one answer queued.
    presentador_->ResponderTexto(Tipo::Entrada, QStringLiteral("lee"));
    QCOMPARE(int(PedirAccesoVer(QStringLiteral("lee"), QString(), 10)),
             int(TAccesoDocumento::Lectura));
    const QString hash = Guardada("CLAVE_LECTURA").toString();
    QVERIFY(EsHashClaveCarpeta(hash));
    QVERIFY(ClaveCarpetaCorrecta(QStringLiteral("lee"), hash));

    Ejecutar(base(), QStringLiteral("UPDATE LINEASTIPODOCUMENTOS SET CLAVE_ESCRITURA = 'nueva' "
                                    "WHERE IDLINEASTIPODOCUMENTOS = 10"));
    // The replacement names the old clear key 'esc', but the line now holds 'nueva', so it returns
    // false and writes nothing.
    QVERIFY(!SustituirClaveEnClaro(base(), 10, TColumnaClave::Escritura, QStringLiteral("esc")));
    QCOMPARE(Guardada("CLAVE_ESCRITURA").toString(), QStringLiteral("nueva"));
    // Without a line nothing is written, and access is still given.
    presentador_->ResponderTexto(Tipo::Entrada, QStringLiteral("nueva"));
    // No line id is passed, so there is no row to update, yet the right answer still gives access.
    QVERIFY(PedirAccesoModificar(QString(), QStringLiteral("nueva")));
    QCOMPARE(Guardada("CLAVE_ESCRITURA").toString(), QStringLiteral("nueva"));
}

// A cancelled prompt says nothing; a wrong key and a read-only folder say
// what the clerk cannot do.
void TestClaves::avisosDeLaClave_data()
{
    QTest::addColumn<int>("operacion"); // 0 view, 1 edit, 2 delete
    QTest::addColumn<QString>("lectura");
    QTest::addColumn<QString>("escritura");
    QTest::addColumn<QString>("respuesta");
    QTest::addColumn<bool>("permitido");
    QTest::addColumn<QString>("aviso");
    // Each expected warning ends with this contact line, and the texts are compared whole, tabs
    // and line breaks included.
    const QString contacto = QStringLiteral("\t\nPonerse en contacto con su Administrador.");
    const QString ver = QStringLiteral("\t\n\t\nClave incorrecta, No puede visualizar este "
                                       "documento.") +
                        contacto;
    const QString modificar = QStringLiteral("\t\n\t\nClave incorrecta, No puede modificar este "
                                             "documento.") +
                              contacto;
    const QString eliminar = QStringLiteral("\t\n\t\nClave incorrecta, No puede eliminar este "
                                            "documento.") +
                             contacto;
    const QString soloLectura = QStringLiteral("\t\n\t\nNo puede eliminar la ficha de este "
                                               "documento\t\n\t\nDocumento de SOLO LECTURA."
                                               "\t\n\t\nPonerse en contacto con su "
                                               "Administrador.");
    // Viewing with a write key, cancelled: refused with no warning.
    QTest::newRow("view, write key cancelled") << 0 << "lee"
                                               << "esc" << kSinRespuesta << false << "";
    QTest::newRow("view, read key cancelled") << 0 << "lee"
                                              << "" << kSinRespuesta << false << "";
    QTest::newRow("view, read key wrong") << 0 << "lee"
                                          << ""
                                          << "LEE" << false << ver;
    QTest::newRow("edit, cancelled") << 1 << ""
                                     << "esc" << kSinRespuesta << false << "";
    QTest::newRow("edit, wrong") << 1 << ""
                                 << "esc"
                                 << "x" << false << modificar;
    QTest::newRow("delete, cancelled") << 2 << ""
                                       << "esc" << kSinRespuesta << false << "";
    QTest::newRow("delete, wrong") << 2 << ""
                                   << "esc"
                                   << "x" << false << eliminar;
    // Deleting with a read key and no write key: refused with the read-only text, and no prompt is
    // queued for it.
    QTest::newRow("delete, read-only folder") << 2 << "lee"
                                              << ""
                                              << "" << false << soloLectura;
    QTest::newRow("delete, right") << 2 << ""
                                   << "esc"
                                   << "esc" << true << "";
}

void TestClaves::avisosDeLaClave()
{
    QFETCH(int, operacion);
    QFETCH(QString, lectura);
    QFETCH(QString, escritura);
    QFETCH(QString, respuesta);
    QFETCH(bool, permitido);
    QFETCH(QString, aviso);
    // The read-only folder asks nothing.
    if (!escritura.isEmpty() || operacion == 0)
        presentador_->ResponderTexto(Tipo::Entrada, respuesta == kSinRespuesta
                                                        ? std::optional<QString>()
                                                        : std::optional<QString>(respuesta));
    bool resultado = false;
    // Operation 0 views, 1 edits, any other value deletes; none of these calls name a line, so no
    // key is replaced here.
    if (operacion == 0)
        resultado = PedirAccesoVer(lectura, escritura) != TAccesoDocumento::Denegado;
    else if (operacion == 1)
        resultado = PedirAccesoModificar(lectura, escritura);
    else
        resultado = PedirAccesoEliminar(lectura, escritura);
    QCOMPARE(resultado, permitido);
    QStringList avisos;
    // Every warning shown is collected, so the test also fails on an extra or repeated one; an
    // empty expected text means none at all.
    for (const auto& llamada : presentador_->De(Tipo::Aviso))
        avisos << llamada.aviso.Texto;
    QCOMPARE(avisos, aviso.isEmpty() ? QStringList() : QStringList{aviso});
}

QTEST_MAIN(TestClaves)
#include "tst_claves.moc"
