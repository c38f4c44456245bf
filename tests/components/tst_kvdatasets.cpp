// The program's dataset classes: transaction protocol, commit questions, audit
// stamps, new-record values and the open protocol.

#include <BaseDatosPrueba.h>
#include <QApplication>
#include <QTest>
#include <RespuestasGuion.h>
#include <db/Database.h>
#include <db/DatabaseError.h>
#include <db/Statement.h>
#include <db/UsageError.h>
#include <kvIBDataSet.h>
#include <kvIBQuery.h>
#include <kvRxMemoryData.h>
#include <memory>

namespace {

// Each statement is run and committed on its own by the Entorno constructor. FICHAS has the four
// audit columns that ControlAuditoria stamps. SINFECHA has USUARIOALTA but no FECHAALTA, and
// selloAuditoriaSinFechaAltaNoEscribe relies on that to make the stamp fail.
const char* kEsquema[] = {
    "CREATE TABLE FICHAS (ID INTEGER NOT NULL PRIMARY KEY, NOMBRE VARCHAR(50), "
    "IMPORTE DOUBLE PRECISION, USUARIOALTA INTEGER, FECHAALTA TIMESTAMP, "
    "USUARIOMODIFICACION INTEGER, FECHAMODIFICACION TIMESTAMP)",
    "CREATE GENERATOR GENIDFICHAS",
    "CREATE TABLE SINFECHA (ID INTEGER NOT NULL PRIMARY KEY, NOMBRE VARCHAR(50), "
    "USUARIOALTA INTEGER)",
};

// Two attachments to one database: the one the datasets use, and another that
// sees only what was committed.
struct Entorno
{
    // carpeta must be declared before ruta, because ruta's default initializer calls
    // carpeta.ruta() and members are built in declaration order.
    prueba::Carpeta carpeta;
    QString ruta = carpeta.ruta(QStringLiteral("prueba.fdb"));
    // base is the attachment that every dataset and query in these tests is given, so its
    // transaction holds whatever they have not yet committed.
    std::unique_ptr<db::Database> base;
    std::unique_ptr<db::Database> otra;

    Entorno()
    {
        prueba::CrearBaseVacia(ruta);
        base = prueba::Conectar(ruta);
        // Committing after each DDL statement means the tables and the generator already exist as
        // committed objects before the seed rows go in.
        for (const char* ddl : kEsquema) {
            base->executeImmediate(QString::fromLatin1(ddl));
            base->transaction().commit();
        }
        // Two seed rows, 100 "Primera" and 200 "Segunda", make 2 the committed baseline that the
        // counts below start from. Because the FICHAS select orders by ID, last() lands on
        // "Segunda".
        base->executeImmediate(QStringLiteral(
            "INSERT INTO FICHAS (ID, NOMBRE, IMPORTE) VALUES (100, \"Primera\", 1.5)"));
        base->executeImmediate(QStringLiteral(
            "INSERT INTO FICHAS (ID, NOMBRE, IMPORTE) VALUES (200, \"Segunda\", 2.5)"));
        // With the generator at 1000, the first value drawn for a new record is 1001, the ID that
        // valoresDeNuevoRegistro expects.
        base->executeImmediate(QStringLiteral("SET GENERATOR GENIDFICHAS TO 1000"));
        base->transaction().commit();
        // otra attaches only after the schema and seed rows are committed, so its first read
        // already sees them.
        otra = prueba::Conectar(ruta);
    }

    // What the other attachment sees, committed only.
    QVariant confirmado(const QString& sql)
    {
        // Commit-retaining on otra before each query keeps a read from running inside the
        // transaction of the read before it. The tests read again after each commit of base and
        // compare the result with what that commit should have stored.
        otra->transaction().commitRetaining();
        db::Statement st(*otra);
        st.setSql(sql);
        st.execute();
        // When no row is fetched the result is a null QVariant, which toInt() turns into 0 and
        // toString() into an empty string.
        return st.fetch() ? st.value(0) : QVariant();
    }
    int filasConfirmadas(const QString& where = QStringLiteral("1 = 1"))
    {
        // where is appended to the SQL text exactly as given, so it must be a valid condition. The
        // default counts every row: 2 right after setup, 3 once a new row has been committed.
        return confirmado(QStringLiteral("SELECT COUNT(*) FROM FICHAS WHERE ") + where).toInt();
    }

    // Builds an unopened dataset on base. FICHAS gets select, insert, modify, delete and refresh
    // statements plus the ID generator. Any other table gets only a select and a three-column
    // insert, which is enough for the insert-only tests.
    std::unique_ptr<TkvIBDataSet> fichas(const QString& tabla = QStringLiteral("FICHAS"))
    {
        auto ds = std::make_unique<TkvIBDataSet>();
        // The object name becomes, for example, "tFICHAS" or "tSINFECHA".
        ds->setObjectName(QStringLiteral("t") + tabla);
        ds->setDatabase(base.get());
        if (tabla == QLatin1String("FICHAS")) {
            // The select is passed as separate lines. ORDER BY ID fixes the order that first() and
            // last() rely on: first is ID 100 and last is ID 200.
            ds->setSelectSql(
                {QStringLiteral("SELECT * FROM FICHAS"), QStringLiteral("ORDER BY ID")});
            ds->setInsertSql({QStringLiteral(
                "INSERT INTO FICHAS (ID, NOMBRE, IMPORTE, USUARIOALTA, FECHAALTA, "
                "USUARIOMODIFICACION, FECHAMODIFICACION) VALUES (:ID, :NOMBRE, :IMPORTE, "
                ":USUARIOALTA, :FECHAALTA, :USUARIOMODIFICACION, :FECHAMODIFICACION)")});
            // The WHERE matches :OLD_ID, the stored key, so an edit that changes ID still updates
            // the original row. USUARIOALTA and FECHAALTA are not in the SET list, so an edit
            // never rewrites the insert stamp that selloAuditoria checks after its second post.
            ds->setModifySql(
                {QStringLiteral("UPDATE FICHAS SET ID = :ID, NOMBRE = :NOMBRE, IMPORTE = :IMPORTE, "
                                "USUARIOMODIFICACION = :USUARIOMODIFICACION, FECHAMODIFICACION = "
                                ":FECHAMODIFICACION WHERE ID = :OLD_ID")});
            ds->setDeleteSql({QStringLiteral("DELETE FROM FICHAS WHERE ID = :OLD_ID")});
            ds->setRefreshSql({QStringLiteral("SELECT * FROM FICHAS WHERE ID = :ID")});
            // ID is filled from GENIDFICHAS when a record is appended, so the tests that append
            // only need to set NOMBRE.
            ds->setGenerator(QStringLiteral("GENIDFICHAS"), QStringLiteral("ID"));
        } else {
            // Tables other than FICHAS get no modify, delete, refresh or generator settings, so
            // their datasets can only be opened and appended to, and the caller sets ID by hand.
            ds->setSelectSql({QStringLiteral("SELECT * FROM ") + tabla});
            ds->setInsertSql({QStringLiteral("INSERT INTO ") + tabla +
                              QStringLiteral(" (ID, NOMBRE, USUARIOALTA) VALUES (:ID, :NOMBRE, "
                                             ":USUARIOALTA)")});
        }
        return ds;
    }
};

} // namespace

// Every slot builds its own Entorno, and so its own database file, so each test and each data row
// starts from the two committed seed rows.
class TestKvDataSets : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        prueba::PrepararProceso();
        SALTAR_SIN_SERVIDOR();
    }

    void protocoloTransacciones_data();
    void protocoloTransacciones();
    void confirmarTrasInsercionCancelada();
    void borrarDuranteEdicionConfirmaUnaVez();
    void abrirConsultaConfirmaLoPendiente();
    void errorAlPrepararSeMuestraYRestauraCursor();
    void commitFallidoNoPareceGuardado();
    void errorDeCommitAnteriorNoVuelve_data();
    void errorDeCommitAnteriorNoVuelve();
    void conflictoDeBloqueo();
    void selloAuditoria();
    void selloAuditoriaSinFechaAltaNoEscribe();
    void valoresDeNuevoRegistro();
    void obligatoriosDeLaBaseModulo_data();
    void obligatoriosDeLaBaseModulo();
    void cancelarTransaccionPregunta();
    void memoriaErrorAlAbrir();
    void cerrarConfirma();
    void deshacerNoConfirma_data();
    void deshacerNoConfirma();
};

// Flags x operation x answer, checked through the second attachment and in
// the rows the dataset shows.
void TestKvDataSets::protocoloTransacciones_data()
{
    QTest::addColumn<bool>("control");
    QTest::addColumn<bool>("commitOnPost");
    QTest::addColumn<bool>("aviso");
    QTest::addColumn<QString>("operacion");
    QTest::addColumn<int>("respuesta"); // -1 none expected, 0 No, 1 Yes
    QTest::addColumn<bool>("confirmado");
    QTest::addColumn<int>("filasMostradas");
    QTest::addColumn<QString>("nombreMostrado");

    QTest::newRow("insert, commit on post")
        << true << true << false << "insert" << -1 << true << 3 << "Nueva";
    QTest::newRow("insert, no commit on post")
        << true << false << false << "insert" << -1 << false << 3 << "Nueva";
    QTest::newRow("insert, question Yes")
        << true << true << true << "insert" << 1 << true << 3 << "Nueva";
    // When the question is answered No, the insert is rolled back and the dataset drops the new
    // row. It then shows 2 rows, with the current row back on "Segunda", the last row before the
    // append.
    QTest::newRow("insert, question No")
        << true << true << true << "insert" << 0 << false << 2 << "Segunda";
    // The edit rows change ID 200, the row that last() stands on, so the count stays 2 whatever
    // the answer. A No restores "Segunda" in the dataset as well as in the database.
    QTest::newRow("edit, question Yes")
        << true << true << true << "edit" << 1 << true << 2 << "Cambiada";
    QTest::newRow("edit, question No")
        << true << true << true << "edit" << 0 << false << 2 << "Segunda";
    // With ControlTransacciones off, AvisoCommit and CommitOnPost have no effect. No question is
    // asked (answer -1) and nothing is committed, yet the dataset still shows the new row.
    QTest::newRow("control off") << false << true << true << "insert" << -1 << false << 3
                                 << "Nueva";
}

void TestKvDataSets::protocoloTransacciones()
{
    QFETCH(bool, control);
    QFETCH(bool, commitOnPost);
    QFETCH(bool, aviso);
    QFETCH(QString, operacion);
    QFETCH(int, respuesta);
    QFETCH(bool, confirmado);
    QFETCH(int, filasMostradas);
    QFETCH(QString, nombreMostrado);

    Entorno e;
    RespuestasGuion guion;
    // Only the rows that expect a question script an answer. The check further down requires
    // exactly one question for those rows and none for the rest.
    if (respuesta >= 0)
        guion.Responder(respuesta == 1);
    auto ds = e.fichas();
    ds->ControlTransacciones = control;
    ds->CommitOnPost = commitOnPost;
    ds->AvisoCommit = aviso;
    ds->TextoAvisoCommit = QStringLiteral("¿Confirma los cambios para el Filtro?");
    ds->open();
    // last() stands on ID 200, the row that the edit branch changes and then reads back by ID.
    ds->last();

    if (operacion == QLatin1String("insert")) {
        ds->append();
        ds->fieldByName(QStringLiteral("NOMBRE")).setValue(QStringLiteral("Nueva"));
        ds->post();
        // This reads through the other attachment right after the post, so it checks what the post
        // itself committed before any later call could commit.
        QCOMPARE(e.filasConfirmadas(QStringLiteral("NOMBRE = 'Nueva'")), confirmado ? 1 : 0);
    } else {
        ds->edit();
        ds->fieldByName(QStringLiteral("NOMBRE")).setValue(QStringLiteral("Cambiada"));
        ds->post();
        QCOMPARE(
            e.confirmado(QStringLiteral("SELECT NOMBRE FROM FICHAS WHERE ID = 200")).toString(),
            confirmado ? QStringLiteral("Cambiada") : QStringLiteral("Segunda"));
    }
    QCOMPARE(guion.preguntas.size(), respuesta >= 0 ? 1 : 0);
    QVERIFY2(guion.inesperadas.isEmpty(), qPrintable(guion.inesperadas.join(';')));
    // After an insert that was answered Yes or committed on post, the new row is current, so
    // NOMBRE reads "Nueva" and the count is 3.
    QCOMPARE(ds->recordCount(), filasMostradas);
    QCOMPARE(ds->fieldByName(QStringLiteral("NOMBRE")).asString(), nombreMostrado);

    if (!control) {
        // Nothing is committed by the protocol, and asking for it does nothing.
        QVERIFY(ds->ConfirmarTransaccion(true));
        QCOMPARE(e.filasConfirmadas(QStringLiteral("NOMBRE = 'Nueva'")), 0);
    }
    // With control on and CommitOnPost off, the post leaves the insert pending.
    // ConfirmarTransaccion(false) then commits it with no answer scripted, and only after that
    // does the row reach the other attachment.
    if (control && !commitOnPost) {
        QVERIFY(ds->Pendiente());
        QVERIFY(ds->ConfirmarTransaccion(false));
        QCOMPARE(e.filasConfirmadas(QStringLiteral("NOMBRE = 'Nueva'")), 1);
    }
}

// The rule checked here is that ConfirmarTransaccion commits only work the dataset itself still
// has pending. The cancelled insert leaves nothing pending, so the call returns true without
// committing the UPDATE that another statement ran in base's transaction.
void TestKvDataSets::confirmarTrasInsercionCancelada()
{
    Entorno e;
    auto ds = e.fichas();
    ds->ControlTransacciones = true;
    ds->CommitOnPost = true;
    ds->open();
    // Work of another statement on the same connection, not committed.
    e.base->executeImmediate(QStringLiteral("UPDATE FICHAS SET NOMBRE = 'Otra' WHERE ID = 100"));
    // insert() alone, before any field is set, already makes Pendiente() true, and cancel() must
    // clear it again.
    ds->insert();
    QVERIFY(ds->Pendiente());
    ds->cancel();
    QVERIFY(!ds->Pendiente());
    QVERIFY(ds->ConfirmarTransaccion(false));
    QCOMPARE(e.filasConfirmadas(QStringLiteral("NOMBRE = 'Otra'")), 0);
}

void TestKvDataSets::borrarDuranteEdicionConfirmaUnaVez()
{
    Entorno e;
    RespuestasGuion guion;
    auto ds = e.fichas();
    ds->ControlTransacciones = true;
    ds->CommitOnPost = true;
    ds->CommitOnDelete = true;
    ds->CommitOnScroll = true;
    ds->AvisoCommit = true;
    ds->TextoAvisoCommit = QStringLiteral("¿Confirma?");
    ds->open();
    ds->edit();
    ds->fieldByName(QStringLiteral("NOMBRE")).setValue(QStringLiteral("Descartada"));
    // remove() while the row is in Edit discards the unposted NOMBRE and deletes row 100, the
    // current row after open. CommitOnDelete commits that delete, and moving to the remaining row
    // must not raise the CommitOnScroll question.
    ds->remove();
    // The edit was discarded, the row deleted and committed, and the scroll of
    // the delete asked nothing (it would have committed a second time).
    QVERIFY2(guion.preguntas.isEmpty(), qPrintable(guion.preguntas.join(';')));
    // One of the two seed rows remains committed, and no committed row carries the discarded name.
    QCOMPARE(e.filasConfirmadas(), 1);
    QCOMPARE(e.filasConfirmadas(QStringLiteral("NOMBRE = 'Descartada'")), 0);
    QCOMPARE(ds->recordCount(), 1);
    QVERIFY(!ds->Borrando());
    // A plain scroll afterwards does ask.
    guion.Responder(true);
    // The remaining row is ID 200. Editing and posting it with CommitOnPost and AvisoCommit on
    // asks exactly once, answered by the Yes scripted just before.
    ds->edit();
    ds->fieldByName(QStringLiteral("NOMBRE")).setValue(QStringLiteral("X"));
    ds->post();
    QCOMPARE(guion.preguntas.size(), 1);
}

void TestKvDataSets::abrirConsultaConfirmaLoPendiente()
{
    Entorno e;
    auto ds = e.fichas();
    // No transaction flags are set on this dataset, and its post leaves the new row uncommitted,
    // as the 0 below shows.
    ds->open();
    ds->append();
    ds->fieldByName(QStringLiteral("NOMBRE")).setValue(QStringLiteral("Sin confirmar"));
    ds->post();
    QCOMPARE(e.filasConfirmadas(QStringLiteral("NOMBRE = 'Sin confirmar'")), 0);

    TkvIBQuery q;
    q.setDatabase(e.base.get());
    q.setSql(QStringLiteral("SELECT COUNT(*) FROM FICHAS"));
    // Opening a query on the same attachment commits the dataset's pending insert first. The other
    // attachment then sees the row, and the query counts 3 rows: the 2 seed rows plus the new one.
    q.open();
    QCOMPARE(e.filasConfirmadas(QStringLiteral("NOMBRE = 'Sin confirmar'")), 1);
    QCOMPARE(q.field(0).asInteger(), 3);
    // The query stays prepared while it is open, and close() unprepares it.
    QVERIFY(q.isPrepared());
    q.close();
    QVERIFY(!q.isPrepared());
}

void TestKvDataSets::errorAlPrepararSeMuestraYRestauraCursor()
{
    Entorno e;
    RespuestasGuion guion;
    TkvIBQuery q;
    q.setDatabase(e.base.get());
    // NOEXISTE is not a column of FICHAS, so preparing this statement fails.
    q.setSql(QStringLiteral("SELECT NOEXISTE FROM FICHAS"));
    QVERIFY_THROWS_EXCEPTION(db::DatabaseError, q.open());
    // The prepare error was shown and the open still went ahead (and failed).
    QCOMPARE(guion.mensajes.size(), 1);
    QVERIFY(guion.mensajes.first().contains(QLatin1String("NOEXISTE")));
    QVERIFY(!q.isActive());
    // The override cursor set during open() is removed even though open() threw, so none is left
    // set.
    QCOMPARE(QGuiApplication::overrideCursor(), nullptr);

    // The editable dataset's before-open event is outside the guard.
    auto ds = e.fichas();
    // A throwing beforeOpen escapes open() of TkvIBDataSet, unlike TkvRxMemoryData in
    // memoriaErrorAlAbrir, which shows the error and still opens. In both cases no override cursor
    // remains.
    ds->beforeOpen = [](db::DataSet&) { throw db::DatabaseError(QStringLiteral("falla")); };
    QVERIFY_THROWS_EXCEPTION(db::DatabaseError, ds->open());
    QCOMPARE(QGuiApplication::overrideCursor(), nullptr);
}

void TestKvDataSets::commitFallidoNoPareceGuardado()
{
    // The rule checked here is that a commit which fails after its statement ran must not look
    // saved. post() throws, the dataset still reports pending work, and the other attachment sees
    // no row.
    Entorno e;
    RespuestasGuion guion;
    auto ds = e.fichas();
    ds->ControlTransacciones = true;
    ds->CommitOnPost = true;
    ds->AvisoCommit = true;
    ds->TextoAvisoCommit = QStringLiteral("¿Confirma?");
    ds->open();
    // While the question is shown, the connection is cut from outside: the
    // statement of the post ran, its commit fails.
    guion.alPreguntar = [&](const QString&) {
        // The statement runs on otra and removes every non-system attachment except otra's own
        // (CURRENT_CONNECTION), which includes base. otra commits so that the removal takes effect
        // before the question returns.
        db::Statement st(*e.otra);
        st.setSql(QStringLiteral("DELETE FROM MON$ATTACHMENTS WHERE MON$ATTACHMENT_ID <> "
                                 "CURRENT_CONNECTION AND MON$SYSTEM_FLAG = 0"));
        st.execute();
        e.otra->transaction().commit();
    };
    // The Yes makes the post commit, and that commit runs on the cut connection.
    guion.Responder(true);
    ds->append();
    ds->fieldByName(QStringLiteral("NOMBRE")).setValue(QStringLiteral("Perdida"));
    QVERIFY_THROWS_EXCEPTION(db::DatabaseError, ds->post());
    QVERIFY(ds->Pendiente());
    QCOMPARE(e.filasConfirmadas(QStringLiteral("NOMBRE = 'Perdida'")), 0);
}

void TestKvDataSets::errorDeCommitAnteriorNoVuelve_data()
{
    QTest::addColumn<QString>("paso");
    // "editar" swallows one failed commit before the edit. "borrar" swallows the two failed
    // commits around a delete and then edits another row.
    QTest::newRow("antes de editar") << "editar";
    QTest::newRow("alrededor de un borrado") << "borrar";
}

// A commit that an earlier step swallowed belongs to that step: a later post
// whose question is answered "No" rolls back and reports nothing; a later
// commit that fails reports its own error once.
void TestKvDataSets::errorDeCommitAnteriorNoVuelve()
{
    QFETCH(QString, paso);

    Entorno e;
    // Any commit fails while a row named "Rechazada" is pending.
    e.base->executeImmediate(QStringLiteral("CREATE EXCEPTION RECHAZO 'Compromiso rechazado'"));
    e.base->transaction().commit();
    // The trigger runs on every commit and raises RECHAZO when the committing transaction sees a
    // row named "Rechazada". So every commit of base fails until that UPDATE is rolled back.
    e.base->executeImmediate(
        QStringLiteral("CREATE TRIGGER RECHAZAR ON TRANSACTION COMMIT AS BEGIN "
                       "IF (EXISTS (SELECT 1 FROM FICHAS WHERE NOMBRE = 'Rechazada')) THEN "
                       "EXCEPTION RECHAZO; END"));
    e.base->transaction().commit();

    RespuestasGuion guion;
    auto ds = e.fichas();
    ds->ControlTransacciones = true;
    ds->CommitOnPost = true;
    ds->CommitOnDelete = true;
    ds->AvisoCommit = true;
    ds->TextoAvisoCommit = QStringLiteral("¿Confirma los cambios para el Filtro?");
    ds->open();
    // This update runs in base's transaction, the same one the dataset commits, and is never
    // committed on its own.
    e.base->executeImmediate(
        QStringLiteral("UPDATE FICHAS SET NOMBRE = 'Rechazada' WHERE ID = 100"));
    if (paso == QLatin1String("editar")) {
        ds->last();
        ds->edit(); // its commit fails and is swallowed
    } else {
        // In the delete case, the last row (ID 200) is deleted inside the still-uncommitted
        // transaction, and first() plus edit() then work on ID 100.
        ds->last();
        ds->remove(); // both commits fail and are swallowed
        ds->first();
        ds->edit();
    }
    // The swallowed failure is kept in ErrorUltimoCommit(). The post below must neither rethrow it
    // nor leave it behind.
    QVERIFY(ds->ErrorUltimoCommit().has_value());
    ds->fieldByName(QStringLiteral("NOMBRE")).setValue(QStringLiteral("Descartada"));
    guion.Responder(false);
    // The No rolls back the whole transaction of base: the "Rechazada" mark, the discarded NOMBRE
    // and, in the delete case, the delete. That is why 2 rows stay committed and neither name
    // appears.
    QVERIFY_THROWS_NO_EXCEPTION(ds->post()); // "No": all rolled back, nothing to report
    QCOMPARE(guion.preguntas.size(), 1);
    QCOMPARE(ds->state(), db::DataSetState::Browse);
    QVERIFY(!ds->Pendiente());
    QVERIFY(!ds->ErrorUltimoCommit().has_value());
    QCOMPARE(e.filasConfirmadas(), 2);
    QCOMPARE(e.filasConfirmadas(QStringLiteral("NOMBRE IN ('Rechazada', 'Descartada')")), 0);

    // A commit that fails now reports its own error, once.
    e.base->executeImmediate(
        QStringLiteral("UPDATE FICHAS SET NOMBRE = 'Rechazada' WHERE ID = 200"));
    // Row 200 is marked this time, so the next commit fails for a new reason. first() puts the
    // edit on ID 100.
    ds->first();
    ds->edit();
    ds->fieldByName(QStringLiteral("IMPORTE")).setValue(9.0);
    guion.Responder(true);
    try {
        ds->post();
        QFAIL("the failed commit should be reported");
    } catch (const db::DatabaseError& error) {
        QVERIFY2(error.message().contains(QLatin1String("Compromiso rechazado")),
                 qPrintable(error.message()));
    }
    QVERIFY(!ds->ErrorUltimoCommit().has_value());
    // CancelarTransaccion(false) rolls back with no question scripted, undoing both the mark on
    // row 200 and the 9.0. The next Yes therefore commits 8.0 on ID 100.
    ds->CancelarTransaccion(false);
    ds->edit();
    ds->fieldByName(QStringLiteral("IMPORTE")).setValue(8.0);
    guion.Responder(true);
    ds->post();
    QVERIFY(!ds->Pendiente());
    QCOMPARE(e.confirmado(QStringLiteral("SELECT IMPORTE FROM FICHAS WHERE ID = 100")).toDouble(),
             8.0);
    QVERIFY2(guion.inesperadas.isEmpty(), qPrintable(guion.inesperadas.join(';')));
}

void TestKvDataSets::conflictoDeBloqueo()
{
    Entorno e;
    auto ds = e.fichas();
    ds->ControlTransacciones = true;
    ds->CommitOnPost = true;
    ds->open();
    // The other attachment changes the row and keeps its transaction open.
    e.otra->executeImmediate(QStringLiteral("UPDATE FICHAS SET NOMBRE = 'Ajena' WHERE ID = 100"));
    ds->edit();
    ds->fieldByName(QStringLiteral("NOMBRE")).setValue(QStringLiteral("Propia"));
    try {
        ds->post();
        QFAIL("the post should meet the other transaction's change");
    } catch (const db::DatabaseError& error) {
        // Firebird 3 reports a no-wait update conflict as "deadlock" / "update
        // conflicts with concurrent update"; older servers as "lock conflict".
        QVERIFY(error.isLockConflict());
        QVERIFY(error.codes().contains(335544451L) || error.codes().contains(335544345L));
    }
    // The failed post leaves the dataset in Edit. cancel() and otra's rollback then undo both
    // sides before the attachments close.
    QCOMPARE(ds->state(), db::DataSetState::Edit);
    ds->cancel();
    e.otra->transaction().rollback();
}

void TestKvDataSets::selloAuditoria()
{
    Entorno e;
    auto ds = e.fichas();
    ds->ControlTransacciones = true;
    ds->CommitOnPost = true;
    ds->ControlAuditoria = true;
    ds->open();
    // antes is taken one second before the append, so the check only needs a FECHAALTA that is no
    // earlier than that moment.
    const QDateTime antes = QDateTime::currentDateTime().addSecs(-1);
    ds->append();
    ds->fieldByName(QStringLiteral("NOMBRE")).setValue(QStringLiteral("Sellada"));
    ds->post();
    // With ControlAuditoria on and IdUsuarioActivo never set, the insert stamps USUARIOALTA with
    // -1 and FECHAALTA with the current time, and leaves USUARIOMODIFICACION null.
    QCOMPARE(e.confirmado(QStringLiteral("SELECT USUARIOALTA FROM FICHAS WHERE NOMBRE = "
                                         "'Sellada'"))
                 .toInt(),
             -1);
    QVERIFY(e.confirmado(QStringLiteral("SELECT FECHAALTA FROM FICHAS WHERE NOMBRE = 'Sellada'"))
                .toDateTime() >= antes);
    QVERIFY(e.confirmado(QStringLiteral("SELECT USUARIOMODIFICACION FROM FICHAS WHERE NOMBRE = "
                                        "'Sellada'"))
                .isNull());

    // Once IdUsuarioActivo is 7, an edit stamps USUARIOMODIFICACION with 7. USUARIOALTA keeps the
    // -1 written at insert, because the modify statement does not set it.
    ds->IdUsuarioActivo = 7;
    ds->edit();
    ds->fieldByName(QStringLiteral("NOMBRE")).setValue(QStringLiteral("Resellada"));
    ds->post();
    QCOMPARE(e.confirmado(QStringLiteral("SELECT USUARIOMODIFICACION FROM FICHAS WHERE NOMBRE = "
                                         "'Resellada'"))
                 .toInt(),
             7);
    QCOMPARE(e.confirmado(QStringLiteral("SELECT USUARIOALTA FROM FICHAS WHERE NOMBRE = "
                                         "'Resellada'"))
                 .toInt(),
             -1);
}

void TestKvDataSets::selloAuditoriaSinFechaAltaNoEscribe()
{
    Entorno e;
    auto ds = e.fichas(QStringLiteral("SINFECHA"));
    ds->ControlTransacciones = true;
    ds->CommitOnPost = true;
    ds->ControlAuditoria = true;
    ds->open();
    ds->append();
    // The SINFECHA dataset has no generator, so ID is set by hand to fill the primary key.
    ds->fieldByName(QStringLiteral("ID")).setValue(1);
    // The missing "FechaAlta" is the dataset's field-not-found error.
    QVERIFY_THROWS_EXCEPTION(db::UsageError, ds->post());
    // The failed stamp leaves the record in Insert and writes nothing. After cancel(), neither the
    // table nor the dataset holds a row.
    QCOMPARE(ds->state(), db::DataSetState::Insert);
    ds->cancel();
    QCOMPARE(e.confirmado(QStringLiteral("SELECT COUNT(*) FROM SINFECHA")).toInt(), 0);
    QCOMPARE(ds->recordCount(), 0);
}

void TestKvDataSets::valoresDeNuevoRegistro()
{
    Entorno e;
    auto ds = e.fichas();
    QVariant importeEnEvento;
    // The handler records IMPORTE as it stands when onNewRecord runs.
    ds->onNewRecord = [&](db::DataSet& d) {
        importeEnEvento = d.fieldByName(QStringLiteral("IMPORTE")).value();
    };
    ds->open();
    ds->append();
    // The editable dataset has already set the numeric IMPORTE to 0.0 before the event runs, and
    // the generator has supplied ID 1001.
    QCOMPARE(importeEnEvento, QVariant(0.0));
    QCOMPARE(ds->fieldByName(QStringLiteral("ID")).asInteger(), 1001); // generator
    ds->cancel();

    TkvRxMemoryData m;
    m.addField(QStringLiteral("CANTIDAD"), db::FieldType::Double);
    m.addField(QStringLiteral("MARCA"), db::FieldType::SmallInt);
    m.addField(QStringLiteral("TEXTO"), db::FieldType::String, 10);
    // All three fields are set during onNewRecord; the checks after append() show which of these
    // values survive.
    m.onNewRecord = [](db::DataSet& d) {
        d.fieldByName(QStringLiteral("CANTIDAD")).setValue(5.0);
        d.fieldByName(QStringLiteral("MARCA")).setValue(1);
        d.fieldByName(QStringLiteral("TEXTO")).setValue(QStringLiteral("queda"));
    };
    m.open();
    m.append();
    // After append() the numeric fields read 0 even though the event set 5.0 and 1, while the
    // string set in the event stays. The memory dataset zeroes its numeric fields after the event.
    QCOMPARE(m.fieldByName(QStringLiteral("CANTIDAD")).asFloat(), 0.0);
    QCOMPARE(m.fieldByName(QStringLiteral("MARCA")).asInteger(), 0);
    QCOMPARE(m.fieldByName(QStringLiteral("TEXTO")).asString(), QStringLiteral("queda"));
    // UltimaOperacion() reports an insert as soon as append() returns, before the post.
    QCOMPARE(m.UltimaOperacion(), TkvRxMemoryData::OperacionInsertar);
    m.post();
    QCOMPARE(m.recordCount(), 1);
}

void TestKvDataSets::obligatoriosDeLaBaseModulo_data()
{
    QTest::addColumn<QString>("tabla");
    QTest::addColumn<QVariantMap>("valores");
    QTest::addColumn<QString>("error");

    // These are the fields every DOCUMENTOS row gets. The two maps differ only in USUARIOALTA, so
    // the pair of rows isolates that one NOT NULL column.
    const QVariantMap documento{{"ID_LINEATIPODOCUMENTO", 1},
                                {"NOMBRE_FICHERO", "a_1.pdf"},
                                {"TIPO_FICHERO", "P"},
                                {"FECHAALTA", QDateTime(QDate(2024, 3, 1), QTime(9, 30))}};
    QVariantMap documentoConUsuario = documento;
    documentoConUsuario.insert(QStringLiteral("USUARIOALTA"), QStringLiteral("ANA"));

    // A refused row carries the dataset's exact message text. An empty error string means the post
    // must succeed.
    QTest::newRow("tipo sin nombre") << "TIPOSDOCUMENTOS" << QVariantMap{{"CODIGO", "01"}}
                                     << "El campo 'NOMBRE' debe tener un valor.";
    QTest::newRow("tipo completo")
        << "TIPOSDOCUMENTOS" << QVariantMap{{"CODIGO", "01"}, {"NOMBRE", "COMPRAS"}} << "";
    QTest::newRow("línea sin tipo")
        << "LINEASTIPODOCUMENTOS" << QVariantMap{{"CARPETACONTENEDORA", "FACTURAS"}}
        << "El campo 'ID_TIPOSDOCUMENTOS' debe tener un valor.";
    // Only ID_TIPOSDOCUMENTOS is given, and the post succeeds. The joined NOMBRETIPO column and
    // the other line columns are not demanded.
    QTest::newRow("línea: la columna unida no se exige")
        << "LINEASTIPODOCUMENTOS" << QVariantMap{{"ID_TIPOSDOCUMENTOS", 7}} << "";
    QTest::newRow("documento sin usuario")
        << "DOCUMENTOS" << documento << "El campo 'USUARIOALTA' debe tener un valor.";
    // The visibility flags are left out of the insert, so their column defaults apply; the test
    // later reads both as 1.
    QTest::newRow("documento: lo que se deja al valor por defecto no se exige")
        << "DOCUMENTOS" << documentoConUsuario << "";
}

// NOT NULL columns of the module database are required fields of the datasets
// that write them: the dataset's own text, not the engine's, and nothing stored.
void TestKvDataSets::obligatoriosDeLaBaseModulo()
{
    QFETCH(QString, tabla);
    QFETCH(QVariantMap, valores);
    QFETCH(QString, error);

    prueba::Carpeta carpeta;
    const QString ruta = carpeta.ruta(QStringLiteral("modulo.fdb"));
    // Each data row builds its own module database with two attachments: base for the dataset, and
    // otra to count what was committed.
    prueba::CrearBaseModulo(ruta);
    auto base = prueba::Conectar(ruta);
    auto otra = prueba::Conectar(ruta);

    // Insert statements name the columns the program writes; the document's
    // visibility flags are left to their defaults.
    const QMap<QString, QStringList> escritas{
        {"TIPOSDOCUMENTOS", {"IDTIPOSDOCUMENTOS", "CODIGO", "NOMBRE", "RUTACARPETACOMPARTIDA"}},
        {"LINEASTIPODOCUMENTOS",
         {"IDLINEASTIPODOCUMENTOS", "ID_TIPOSDOCUMENTOS", "CARPETACONTENEDORA", "SUBCARPETA"}},
        {"DOCUMENTOS",
         {"IDDOCUMENTOS", "ID_LINEATIPODOCUMENTO", "NOMBRE_FICHERO", "TIPO_FICHERO", "FECHAALTA",
          "USUARIOALTA"}},
    };
    // For each table the first listed column is the key, and the generator fills it.
    const QStringList columnas = escritas.value(tabla);
    TkvIBDataSet ds;
    ds.setObjectName(QStringLiteral("t") + tabla);
    ds.setDatabase(base.get());
    ds.ControlTransacciones = true;
    ds.CommitOnPost = true;
    if (tabla == QLatin1String("LINEASTIPODOCUMENTOS"))
        ds.setSelectSql({QStringLiteral("SELECT L.*, T.NOMBRE AS NOMBRETIPO"),
                         QStringLiteral("FROM LINEASTIPODOCUMENTOS L LEFT JOIN TIPOSDOCUMENTOS T "
                                        "ON T.IDTIPOSDOCUMENTOS = L.ID_TIPOSDOCUMENTOS")});
    else
        ds.setSelectSql({QStringLiteral("SELECT * FROM ") + tabla});
    // Builds the insert from the list. For TIPOSDOCUMENTOS it gives "INSERT INTO TIPOSDOCUMENTOS
    // (IDTIPOSDOCUMENTOS, CODIGO, NOMBRE, RUTACARPETACOMPARTIDA)" and "VALUES (:IDTIPOSDOCUMENTOS,
    // :CODIGO, :NOMBRE, :RUTACARPETACOMPARTIDA)". The leading ':' plus the ", :" separator puts a
    // colon before every name.
    ds.setInsertSql({QStringLiteral("INSERT INTO %1 (%2)").arg(tabla, columnas.join(", ")),
                     QStringLiteral("VALUES (:%1)").arg(columnas.join(", :"))});
    // The generator name is GENID plus the table name, for example GENIDDOCUMENTOS, which fills
    // IDDOCUMENTOS.
    ds.setGenerator(QStringLiteral("GENID") + tabla, columnas.first());
    ds.open();
    ds.append();
    // Only this row's values are set. Every other field keeps what append() gave it, and that is
    // what the required-field check sees.
    for (auto it = valores.begin(); it != valores.end(); ++it)
        ds.fieldByName(it.key()).setValue(it.value());

    // Counts through otra after a commit-retaining, the same way Entorno::confirmado does. A
    // result of -1 means the count returned no row.
    auto guardadas = [&] {
        otra->transaction().commitRetaining();
        db::Statement st(*otra);
        st.setSql(QStringLiteral("SELECT COUNT(*) FROM ") + tabla);
        st.execute();
        return st.fetch() ? st.value(0).toInt() : -1;
    };
    if (!error.isEmpty()) {
        try {
            // The refusal is a DatabaseError whose message is compared whole, so an engine message
            // in place of the dataset's own text would not match.
            ds.post();
            QFAIL("the post should be refused");
        } catch (const db::DatabaseError& e) {
            QCOMPARE(e.message(), error);
        }
        // A refused post leaves the record in Insert and stores nothing.
        QCOMPARE(ds.state(), db::DataSetState::Insert);
        QCOMPARE(guardadas(), 0);
        ds.cancel();
        return;
    }
    ds.post();
    QCOMPARE(guardadas(), 1);
    if (tabla == QLatin1String("DOCUMENTOS")) {
        db::Statement st(*otra);
        st.setSql(
            QStringLiteral("SELECT PLATAFORMAWEB_VISIBLESN, FAROL_VISIBLESN FROM DOCUMENTOS"));
        st.execute();
        QVERIFY(st.fetch());
        QCOMPARE(st.value(0), QVariant(1));
        QCOMPARE(st.value(1), QVariant(1));
    }
}

void TestKvDataSets::cancelarTransaccionPregunta()
{
    Entorno e;
    RespuestasGuion guion;
    auto ds = e.fichas();
    ds->ControlTransacciones = true;
    ds->TextoAvisoRollback = QStringLiteral("¿Confirma la cancelación?");
    ds->open();
    ds->last();
    ds->edit();
    ds->fieldByName(QStringLiteral("NOMBRE")).setValue(QStringLiteral("Deshacer"));
    ds->post();
    guion.Responder(false);
    // The No answers the TextoAvisoRollback question: CancelarTransaccion returns false and the
    // edited row stays pending.
    QVERIFY(!ds->CancelarTransaccion(true));
    QCOMPARE(guion.preguntas, QStringList{QStringLiteral("¿Confirma la cancelación?")});
    guion.Responder(true);
    // The Yes rolls back: the call returns true and the current row shows the stored "Segunda"
    // again.
    QVERIFY(ds->CancelarTransaccion(true));
    QCOMPARE(ds->fieldByName(QStringLiteral("NOMBRE")).asString(), QStringLiteral("Segunda"));
    QVERIFY(!ds->CancelarTransaccion(true)); // nothing pending any more
}

void TestKvDataSets::memoriaErrorAlAbrir()
{
    RespuestasGuion guion;
    TkvRxMemoryData m;
    m.addField(QStringLiteral("A"), db::FieldType::Integer);
    m.beforeOpen = [](db::DataSet&) { throw db::DatabaseError(QStringLiteral("sin datos")); };
    // For TkvRxMemoryData the beforeOpen error does not escape open(). It is shown once with the
    // "Error en DoBeforeOpen: " prefix, and the dataset still becomes active.
    m.open();
    QVERIFY(m.isActive());
    QCOMPARE(guion.mensajes, QStringList{QStringLiteral("Error en DoBeforeOpen: sin datos")});
}

void TestKvDataSets::cerrarConfirma()
{
    Entorno e;
    auto ds = e.fichas();
    ds->ControlTransacciones = true;
    ds->open();
    ds->append();
    ds->fieldByName(QStringLiteral("NOMBRE")).setValue(QStringLiteral("Al cerrar"));
    ds->post();
    QCOMPARE(e.filasConfirmadas(QStringLiteral("NOMBRE = 'Al cerrar'")), 0);
    // With ControlTransacciones on and no commit on post, close() commits the pending insert.
    ds->close();
    QCOMPARE(e.filasConfirmadas(QStringLiteral("NOMBRE = 'Al cerrar'")), 1);
}

void TestKvDataSets::deshacerNoConfirma_data()
{
    QTest::addColumn<bool>("cerrarConexion");
    QTest::newRow("rollback") << false;
    QTest::newRow("closing the connection") << true;
}

// A rollback closes the datasets whose cursors it ends; their commit on close
// must not save what the rollback was asked to throw away.
void TestKvDataSets::deshacerNoConfirma()
{
    QFETCH(bool, cerrarConexion);
    Entorno e;
    auto ds = e.fichas();
    ds->ControlTransacciones = true;
    ds->open();
    ds->append();
    ds->fieldByName(QStringLiteral("NOMBRE")).setValue(QStringLiteral("Descartada"));
    ds->post();
    // Both paths end the cursor of ds: closing the connection or rolling back its transaction.
    if (cerrarConexion)
        e.base->close();
    else
        e.base->transaction().rollback();
    // The rollback itself closed the dataset, and the commit made on that close did not store the
    // discarded row.
    QVERIFY(!ds->isActive());
    QCOMPARE(e.filasConfirmadas(QStringLiteral("NOMBRE = 'Descartada'")), 0);
}

QTEST_MAIN(TestKvDataSets)
#include "tst_kvdatasets.moc"
