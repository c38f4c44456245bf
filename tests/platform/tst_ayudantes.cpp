// The statement helpers and the transaction unit on a real database.

#include "BaseTemporal.h"

#include <QTest>
#include <db/DatabaseError.h>
#include <db/Statement.h>
#include <db/StatementHelpers.h>
#include <db/Transaction.h>
#include <db/TransactionUnit.h>

namespace {

// Exercises the db helper functions execute, value, row and rows, both on the connection and on a
// prepared db::Statement, together with db::TransactionUnit and its hard and retaining endings.
// base() builds a BaseTemporal holding the FILAS table on first use and cleanup drops it, so each
// test function starts with an empty table. Comprometidas counts rows through a second connection,
// which sees only committed work; the tests compare it after commits, rollbacks and failed
// commits. Parameter names in the maps differ in case from the :names in the SQL, and the tests
// expect them to match anyway.
const QStringList kTablas = {
    QStringLiteral("CREATE TABLE FILAS (ID INTEGER NOT NULL PRIMARY KEY, GRUPO INTEGER, "
                   "NOMBRE VARCHAR(40))"),
};

const QString kInsertar =
    QStringLiteral("INSERT INTO FILAS (ID, GRUPO, NOMBRE) VALUES (:Id, :Grupo, :Nombre)");

// Its keys differ in case from the :Id, :Grupo and :Nombre of kInsertar, so every insert made
// through it relies on names matching regardless of case. nombre defaults to a null QString.
QVariantMap Fila(int id, const QVariant& grupo, const QVariant& nombre = QString())
{
    return {{QStringLiteral("ID"), id},
            {QStringLiteral("grupo"), grupo},
            {QStringLiteral("Nombre"), nombre}};
}

} // namespace

class TstAyudantes : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanup();

    void ejecutarYLeer();
    void valoresLigados();
    void sinFilas();
    void parametroDesconocido();
    void parametroOmitidoEsNulo();
    void sentenciaPreparada();
    void ningunoConfirma();
    void unidadSinConfirmar_data();
    void unidadSinConfirmar();
    void unidadConfirmada();
    void unidadRetenida_data();
    void unidadRetenida();
    void errorAlConfirmar();

private:
    BaseTemporal& base()
    {
        // Built on first use; once cleanup has reset base_, the next call creates a new database.
        if (!base_)
            base_ = std::make_unique<BaseTemporal>(kTablas);
        return *base_;
    }
    db::Database& db() { return base().db(); }
    // What a second attachment sees: only what is committed.
    QVariant Comprometidas()
    {
        // The extra connection is released when the function returns.
        auto otra = base().otraConexion();
        return db::value(*otra, QStringLiteral("SELECT COUNT(*) FROM FILAS"));
    }

    std::unique_ptr<BaseTemporal> base_;
};

void TstAyudantes::initTestCase()
{
    SALTAR_SIN_SERVIDOR();
    prueba::PrepararProceso();
}

void TstAyudantes::cleanup()
{
    base_.reset();
}

void TstAyudantes::ejecutarYLeer()
{
    for (int id = 1; id <= 3; ++id)
        QCOMPARE(db::execute(db(), kInsertar, Fila(id, id == 3 ? 2 : 1)), 1);
    // The key "G" binds :g, and the UPDATE touches rows 1 and 2, hence a count of 2.
    QCOMPARE(db::execute(db(), QStringLiteral("UPDATE FILAS SET NOMBRE = 'x' WHERE GRUPO = :g"),
                         {{QStringLiteral("G"), 1}}),
             2);

    QCOMPARE(db::value(db(), QStringLiteral("SELECT MAX(ID) FROM FILAS WHERE GRUPO = :g"),
                       {{QStringLiteral("g"), 1}}),
             QVariant(2));
    const auto primera =
        db::row(db(), QStringLiteral("SELECT ID, GRUPO, NOMBRE FROM FILAS ORDER BY ID DESC"));
    QVERIFY(primera);
    // Row 3's NOMBRE was inserted as a null QString and never updated, so it reads back as
    // QString().
    QCOMPARE(*primera, (QVariantList{3, 2, QString()}));
    QCOMPARE(
        db::rows(db(), QStringLiteral("SELECT ID, NOMBRE FROM FILAS WHERE ID < 3 ORDER BY ID")),
        (QList<QVariantList>{{1, QStringLiteral("x")}, {2, QStringLiteral("x")}}));
}

// Typed text reaches the engine bound: quotes, colons and comment marks are
// just characters of the value.
void TstAyudantes::valoresLigados()
{
    const QString nombre = QStringLiteral("O'Brien \"x\" :y -- /* ñ");
    db::execute(db(), kInsertar, Fila(1, 1, nombre));
    QCOMPARE(db::value(db(), QStringLiteral("SELECT NOMBRE FROM FILAS WHERE NOMBRE = :n"),
                       {{QStringLiteral("N"), nombre}}),
             QVariant(nombre));
}

void TstAyudantes::sinFilas()
{
    const QString sql = QStringLiteral("SELECT ID, GRUPO FROM FILAS WHERE ID = :Id");
    const QVariantMap id{{QStringLiteral("Id"), 7}};
    // With no row, value gives a null QVariant, row gives an empty result and rows gives an empty
    // list.
    QVERIFY(db::value(db(), sql, id).isNull());
    QVERIFY(!db::row(db(), sql, id));
    QVERIFY(db::rows(db(), sql, id).isEmpty());
}

void TstAyudantes::parametroDesconocido()
{
    const auto error = ErrorDeUso([&] {
        db::execute(db(), kInsertar, {{QStringLiteral("ID"), 1}, {QStringLiteral("NOEXISTE"), 2}});
    });
    QVERIFY(error);
    QVERIFY2(error->message().contains(QLatin1String("NOEXISTE")), qPrintable(error->message()));
    // The refused call inserted nothing: an unknown name stops it before the statement runs.
    QCOMPARE(db::value(db(), QStringLiteral("SELECT COUNT(*) FROM FILAS")), QVariant(0));
}

void TstAyudantes::parametroOmitidoEsNulo()
{
    db::execute(db(), kInsertar, {{QStringLiteral("Id"), 1}});
    // Only Id was given, so GRUPO and NOMBRE were bound as null.
    QCOMPARE(*db::row(db(), QStringLiteral("SELECT GRUPO, NOMBRE FROM FILAS")),
             (QVariantList{QVariant(), QVariant()}));
}

// A statement prepared once and run again: each run takes only its own
// values, and no cursor stays open after it.
void TstAyudantes::sentenciaPreparada()
{
    db::Statement insertar(db());
    insertar.setSql(kInsertar);
    db::execute(insertar, Fila(1, 5, QStringLiteral("uno")));
    // The second run gives only ID, and the test expects null GRUPO and NOMBRE for it, not 5 and
    // "uno" left over from the first run.
    db::execute(insertar, {{QStringLiteral("ID"), 2}});

    db::Statement leer(db());
    leer.setSql(QStringLiteral("SELECT GRUPO, NOMBRE FROM FILAS WHERE ID = :ID"));
    QCOMPARE(*db::row(leer, {{QStringLiteral("ID"), 1}}), (QVariantList{5, QStringLiteral("uno")}));
    // row reads its one row and closes the cursor, so the same statement can run again with the
    // next values.
    QVERIFY(!leer.isOpen());
    QCOMPARE(*db::row(leer, {{QStringLiteral("ID"), 2}}), (QVariantList{QVariant(), QVariant()}));
    QCOMPARE(db::rows(leer, {{QStringLiteral("ID"), 1}}).size(), 1);
    QVERIFY(!leer.isOpen());
    QVERIFY(db::value(leer, {{QStringLiteral("ID"), 3}}).isNull());
    QVERIFY(!leer.isOpen());
}

void TstAyudantes::ningunoConfirma()
{
    db::execute(db(), kInsertar, Fila(1, 1));
    // The helpers do not commit; the insert stays invisible to the second connection until the
    // commit on the next line.
    QCOMPARE(Comprometidas(), QVariant(0));
    db().transaction().commit();
    QCOMPARE(Comprometidas(), QVariant(1));
}

void TstAyudantes::unidadSinConfirmar_data()
{
    QTest::addColumn<bool>("excepcion");
    QTest::addColumn<bool>("retenida");
    QTest::newRow("fin del bloque") << false << false;
    QTest::newRow("excepción") << true << false;
    QTest::newRow("fin del bloque, retenida") << false << true;
    QTest::newRow("excepción, retenida") << true << true;
}

void TstAyudantes::unidadSinConfirmar()
{
    QFETCH(bool, excepcion);
    QFETCH(bool, retenida);
    const auto fin =
        retenida ? db::TransactionUnit::Ending::Retaining : db::TransactionUnit::Ending::Hard;
    db::execute(db(), kInsertar, Fila(1, 1));
    db().transaction().commit();

    try {
        // The unit is destroyed without a commit, either at the end of the block or while the
        // exception unwinds. The test expects the insert of row 2 and the delete of row 1 to be
        // undone, leaving only {1}.
        db::TransactionUnit unidad(db(), fin);
        db::execute(db(), kInsertar, Fila(2, 1));
        db::execute(db(), QStringLiteral("DELETE FROM FILAS WHERE ID = 1"));
        if (excepcion)
            throw std::runtime_error("a mitad");
    } catch (const std::runtime_error&) {
        QVERIFY(excepcion);
    }
    // A retaining ending leaves the connection's transaction active; a hard ending leaves none.
    QCOMPARE(db().transaction().isActive(), retenida);
    QCOMPARE(db::rows(db(), QStringLiteral("SELECT ID FROM FILAS")), (QList<QVariantList>{{1}}));
}

void TstAyudantes::unidadConfirmada()
{
    {
        db::TransactionUnit unidad(db());
        // Constructing a unit starts a transaction.
        QVERIFY(db().transaction().isActive());
        db::execute(db(), kInsertar, Fila(1, 1));
        unidad.commit();
        QVERIFY(unidad.isCommitted());
        // Ended: a second ending is a mistake of the caller.
        QVERIFY_THROWS_EXCEPTION(std::logic_error, unidad.commit());
        QVERIFY_THROWS_EXCEPTION(std::logic_error, unidad.rollback());
    }
    QCOMPARE(Comprometidas(), QVariant(1));
}

// The retaining ending keeps other cursors of the connection open; the hard
// one closes them.
void TstAyudantes::unidadRetenida_data()
{
    QTest::addColumn<bool>("retenida");
    QTest::addColumn<bool>("confirmar");
    QTest::newRow("retenida, confirma") << true << true;
    QTest::newRow("retenida, deshace") << true << false;
    QTest::newRow("dura, confirma") << false << true;
    QTest::newRow("dura, deshace") << false << false;
}

void TstAyudantes::unidadRetenida()
{
    QFETCH(bool, retenida);
    QFETCH(bool, confirmar);
    for (int id = 1; id <= 3; ++id)
        db::execute(db(), kInsertar, Fila(id, 1));
    db().transaction().commit();

    db::Statement cursor(db());
    cursor.setSql(QStringLiteral("SELECT ID FROM FILAS ORDER BY ID"));
    cursor.execute();
    // The cursor has read row 1 of the committed data before the unit begins.
    QVERIFY(cursor.fetch());
    {
        db::TransactionUnit unidad(db(), retenida ? db::TransactionUnit::Ending::Retaining
                                                  : db::TransactionUnit::Ending::Hard);
        db::execute(db(), kInsertar, Fila(4, 2));
        if (confirmar)
            unidad.commit();
    }
    // With a retaining ending the cursor stays open whether the unit commits or rolls back, and
    // its next fetch gives ID 2; a hard ending closes it.
    QCOMPARE(cursor.isOpen(), retenida);
    if (retenida) {
        QVERIFY(cursor.fetch());
        QCOMPARE(cursor.value(0), QVariant(2));
    }
    // The 3 committed rows, plus row 4 only when the unit committed.
    QCOMPARE(Comprometidas(), QVariant(confirmar ? 4 : 3));
}

// An index is built when its creation is committed: duplicate values make the
// commit itself fail. The caller hears of it once; the unit then rolls back
// quietly and the connection works on.
void TstAyudantes::errorAlConfirmar()
{
    db::execute(db(), kInsertar, Fila(1, 7));
    // Two rows share GRUPO 7, so the unique index cannot be built at commit.
    db::execute(db(), kInsertar, Fila(2, 7));
    db().transaction().commit();

    int errores = 0;
    try {
        db::TransactionUnit unidad(db());
        db().executeImmediate(QStringLiteral("CREATE UNIQUE INDEX FILAS_GRUPO ON FILAS (GRUPO)"));
        try {
            // The commit throws DatabaseError. The outer catch must not fire as well, so errores
            // ends at 1, which shows the unit's destructor does not throw again.
            unidad.commit();
        } catch (const db::DatabaseError& e) {
            ++errores;
            QVERIFY(e.errorCode() != 0);
            QVERIFY(!unidad.isCommitted());
        }
    } catch (const std::exception&) {
        ++errores;
    }
    QCOMPARE(errores, 1);
    // After the failed commit no transaction is left active.
    QVERIFY(!db().transaction().isActive());

    {
        // The connection still works: a new unit commits row 3, giving 3 committed rows.
        db::TransactionUnit unidad(db());
        db::execute(db(), kInsertar, Fila(3, 8));
        unidad.commit();
    }
    QCOMPARE(Comprometidas(), QVariant(3));
    // The index creation was rolled back with the failed commit, so the system table has no entry
    // for it.
    QVERIFY(db::value(db(), QStringLiteral("SELECT COUNT(*) FROM RDB$INDICES WHERE "
                                           "RDB$INDEX_NAME = 'FILAS_GRUPO'"))
                .toInt() == 0);
}

QTEST_GUILESS_MAIN(TstAyudantes)
#include "tst_ayudantes.moc"
