// The filter builder on a real grid and list query: building and applying a
// filter, the hand-edited mode, saved filters of two users, the save dialog's
// columns and the column choosers.

#include "EntornoFiltros.h"
#include <BusquedaGuionada.h>

#include <LecturaScan.h>
#include <QCheckBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QToolButton>
#include <kvDBEditLookupSrc.h>
#include <kvPreguntas.h>
#include <kvScan.h>
#include <maintenance/DialogoFiltrar.h>
#include <maintenance/InsertarFiltro.h>
#include <maintenance/SeleccionColumnas.h>
#include <messages/Excepciones.h>
#include <messages/Guardia.h>

using Tipo = TPresentadorPrueba::Tipo;
using prueba::Conductor;

namespace {

// Exercises the filter builder (TFormDialogoFiltrar), its save dialog (TFormInsertarFiltro) and
// the column choosers against a live database and the clients list. The test presenter records
// every message and answers questions from a queue. Modal dialogs are driven by a Conductor
// handler that gets each dialog as it opens and returns its result, so FiltrarRejilla and Guardar
// run unattended. init empties FILTROSBUSQUEDAS before each test, so ids and counts start from
// nothing. Helpers insert rows with fixed ids and read them back as a Fila through raw SQL, apart
// from the program's datasets. Concurrency cases use a second connection whose open transaction
// holds row locks.
struct Fila
{
    QString nombre, query, visuales, where, orden, columnas, usuarioAlta, usuarioMod;
    int privado = 0, defecto = 0;
    QDateTime alta, modificacion;
};

// Reads one saved filter by id straight from the table. An absent id gives a default Fila with
// empty strings, zero flags and invalid dates, so comparisons against it fail instead of crashing.
// Values come back in SELECT order, so the column list and the brace initialiser must stay
// aligned.
Fila leer(db::Database& base, int id)
{
    const auto f =
        db::row(base,
                QStringLiteral("SELECT NOMBREFILTRO, NOMBREQUERY, CAMPOSSELECCIONADOS, "
                               "CLAUSULAWHERE, CAMPOSORDENACION, COLUMNASGRIDVISUALIZAR, "
                               "USUARIOALTA, USUARIOMODIFICACION, PRIVADO, FILTRODEFECTO, "
                               "FECHAALTA, FECHAMODIFICACION FROM FILTROSBUSQUEDAS WHERE "
                               "IDFILTROSBUSQUEDAS = :Id"),
                {{"Id", id}});
    if (!f)
        return {};
    const QVariantList& v = *f;
    return {v[0].toString(), v[1].toString(), v[2].toString(),    v[3].toString(),
            v[4].toString(), v[5].toString(), v[6].toString(),    v[7].toString(),
            v[8].toInt(),    v[9].toInt(),    v[10].toDateTime(), v[11].toDateTime()};
}

// Highest stored id; filtroVacioNoSeGuarda expects 0 here when nothing was saved.
int ultimoId(db::Database& base)
{
    return db::value(base, QStringLiteral("SELECT MAX(IDFILTROSBUSQUEDAS) FROM FILTROSBUSQUEDAS"))
        .toInt();
}

// Drives the builder: the steps, then OK.
TEjecutorDialogo conBuilder(std::function<void(TFormDialogoFiltrar&)> pasos,
                            std::function<int(QDialog&)> otros = {})
{
    // Used as the Conductor's handler. The builder gets the steps and is then accepted. Any other
    // dialog opened from inside those steps, such as the save dialog, goes to otros, or is
    // rejected when otros is empty.
    return [pasos, otros](QDialog& d) {
        if (auto* f = qobject_cast<TFormDialogoFiltrar*>(&d)) {
            pasos(*f);
            return int(QDialog::Accepted);
        }
        return otros ? otros(d) : int(QDialog::Rejected);
    };
}

void insertarFiltro(db::Database& base, int id, const QString& nombre, const QString& usuario,
                    int privado, const QString& visual, const QString& where)
{
    // Each insert commits on its own, so the row is visible at once to the sessions and
    // connections opened by the test.
    db::TransactionUnit u(base);
    db::execute(
        base,
        QStringLiteral("INSERT INTO FILTROSBUSQUEDAS (IDFILTROSBUSQUEDAS, NOMBREFILTRO, "
                       "NOMBREQUERY, CAMPOSSELECCIONADOS, CLAUSULAWHERE, PRIVADO, "
                       "FILTRODEFECTO, USUARIOALTA) VALUES (:I, :N, 'qClientes', :V, :W, "
                       ":P, 0, :U)"),
        {{"I", id}, {"N", nombre}, {"V", visual}, {"W", where}, {"P", privado}, {"U", usuario}});
    u.commit();
}

// A private filter of ana's, a private one of luis's and a public one of his.
void insertarFiltrosDeNombre(db::Database& b)
{
    // Fixed ids 1 to 3, so tests can compare IdFiltroCargado with 1 for Toledanos.
    insertarFiltro(b, 1, QStringLiteral("Toledanos"), QStringLiteral("ana"), 1,
                   QStringLiteral("Nombre (Tol*) "),
                   QStringLiteral(R"( AND ( (C.NOMBRE like "Tol%" )  ) )"));
    insertarFiltro(b, 2, QStringLiteral("De Luis"), QStringLiteral("luis"), 1,
                   QStringLiteral("Nombre (Cuenca) "),
                   QStringLiteral(R"( AND ( (C.NOMBRE like "Cuenca" )  ) )"));
    insertarFiltro(b, 3, QStringLiteral("Madrileños"), QStringLiteral("luis"), 0,
                   QStringLiteral("Nombre (Madrid) "),
                   QStringLiteral(R"( AND ( (C.NOMBRE like "Madrid" )  ) )"));
}

} // namespace

class TestDialogoFiltrar : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();

    void filtrarAplicaYDevuelveLasLineas();
    void cancelarNoCambiaNada();
    void campoSinOrigenNoAbre();
    void valorQueLaBaseNoGuarda_data();
    void valorQueLaBaseNoGuarda();
    void numeroNoValidoSeRechaza();
    void modoExperto_data();
    void modoExperto();
    void guardarYCargar();
    void dosUsuarios();
    void cambioDelPropietarioTrasCargar_data();
    void cambioDelPropietarioTrasCargar();
    void cambiarTrasOtroUsuario_data();
    void cambiarTrasOtroUsuario();
    void rejillaConMenosColumnas();
    void nuevoNoPisaFilaEnEdicion();
    void filtroVacioNoSeGuarda();
    void selectorColumnas();
    void borradores_data();
    void borradores();
    void modificarObservaciones_data();
    void modificarObservaciones();
    void campoElegidoEsElDeLaRejilla();
    void filtroPorSuNombre_data();
    void filtroPorSuNombre();
    void busquedaDeUnNombreListaTodos();
    void atajoConNombreTecleado_data();
    void atajoConNombreTecleado();

private:
    // Built once in initTestCase and shared by every test; init only clears the filters table.
    std::unique_ptr<prueba::EntornoFiltros> entorno_;
};

void TestDialogoFiltrar::initTestCase()
{
    prueba::PrepararProceso();
    SALTAR_SIN_SERVIDOR();
    entorno_ = std::make_unique<prueba::EntornoFiltros>();
}

void TestDialogoFiltrar::init()
{
    // Filters left by an earlier test would shift ultimoId and the name lookups, so each test
    // starts with an empty table.
    auto base = prueba::Conectar(entorno_->modulo);
    db::TransactionUnit u(*base);
    db::execute(*base, QStringLiteral("DELETE FROM FILTROSBUSQUEDAS"));
    u.commit();
}

void TestDialogoFiltrar::filtrarAplicaYDevuelveLasLineas()
{
    TPresentadorPrueba presentador;
    prueba::Sesion s(*entorno_, QStringLiteral("ana"));
    // Column 1 is Nombre; the builder opens on it with the current row's value, Madrid.
    s.Columna(1);
    QString titulo;
    Conductor c(conBuilder([&](TFormDialogoFiltrar& d) {
        titulo = d.windowTitle();
        QCOMPARE(d.EditCampoSeleccionado->text(), QStringLiteral("Nombre"));
        QCOMPARE(d.EditTexto->text(), QStringLiteral("Madrid"));
        // The trailing * becomes a like pattern; the visible line keeps the text as typed.
        d.EditTexto->setText(QStringLiteral("Madri*"));
        d.AnadirAlFiltro();
        QVERIFY(d.ElegirCampo(2));
        // The range is typed with a comma decimal and dot thousands; the second SQL line shows it
        // converted to 1.5 and 1000.
        d.EditDesde->setText(QStringLiteral("1,5"));
        d.EditHasta->setText(QStringLiteral("1.000"));
        d.AnadirAlFiltro();
    }));
    QStringList sql, visual;
    // With empty first arguments, the accepted builder applies its lines to the list query and
    // hands them back in sql and visual.
    QVERIFY(FiltrarRejilla(*s.rejilla, {}, {}, sql, visual));
    QCOMPARE(titulo, QStringLiteral("Filtrar Información de: Clientes."));
    QCOMPARE(visual, (QStringList{"Nombre (Madri*) ", "Importe (>= 1,5 y <=1.000) "}));
    QCOMPARE(sql.size(), 2);
    QCOMPARE(sql[1], QStringLiteral(" AND ( (C.IMPORTE >= 1.5 )  AND (C.IMPORTE <= 1000 )  ) "));
    QVERIFY(s.consulta->isActive());
    // Only clients 1 and 2 match both conditions.
    QCOMPARE(s.Ids(), (QList<int>{1, 2}));
    // Each condition is appended to the list's SQL as one more line, so two conditions give two
    // extra lines.
    QCOMPARE(s.consulta->sql().size(), prueba::ListaClientes().size() + 2);
    // Removing the filter restores the original SQL and leaves the query closed, not reopened.
    QuitarFiltroRejilla(*s.rejilla, {}, {});
    QCOMPARE(s.consulta->sql(), prueba::ListaClientes());
    QVERIFY(!s.consulta->isActive());
    QVERIFY(presentador.inesperadas.isEmpty());
}

void TestDialogoFiltrar::cancelarNoCambiaNada()
{
    TPresentadorPrueba presentador;
    prueba::Sesion s(*entorno_, QStringLiteral("ana"));
    s.Columna(1);
    // A condition is added but the builder is rejected: nothing reaches sql, and the list keeps
    // its SQL and stays open.
    Conductor c([](QDialog& d) {
        if (auto* f = qobject_cast<TFormDialogoFiltrar*>(&d)) {
            f->AnadirAlFiltro();
        }
        return int(QDialog::Rejected);
    });
    QStringList sql, visual;
    QVERIFY(!FiltrarRejilla(*s.rejilla, {}, {}, sql, visual));
    QVERIFY(sql.isEmpty());
    QCOMPARE(s.consulta->sql(), prueba::ListaClientes());
    QVERIFY(s.consulta->isActive());
}

void TestDialogoFiltrar::campoSinOrigenNoAbre()
{
    TPresentadorPrueba presentador;
    prueba::Sesion s(*entorno_, QStringLiteral("ana"));
    s.consulta->close();
    // ETIQUETA is a computed expression with no table column behind it, so there is no field to
    // filter on.
    s.consulta->setSql(QStringList{"SELECT C.ID, C.NOMBRE || \"x\" AS ETIQUETA", "FROM CLIENTES C",
                                   "WHERE (C.ID <> -1)", "ORDER BY C.ID;"});
    s.consulta->open();
    s.rejilla->setSelected({prueba::LineaColumna("ETIQUETA", "Etiqueta")});
    s.Columna(0);
    bool abierto = false;
    Conductor c([&](QDialog&) {
        abierto = true;
        return int(QDialog::Accepted);
    });
    QStringList sql, visual;
    QVERIFY(!FiltrarRejilla(*s.rejilla, {}, {}, sql, visual));
    // The refusal comes before any dialog, so the handler never runs.
    QVERIFY(!abierto);
    QCOMPARE(presentador.De(Tipo::Aviso).size(), 1);
    QCOMPARE(presentador.De(Tipo::Aviso)[0].aviso.Texto,
             QStringLiteral("\t\n\t\nImposible Filtrar por este Campo"));
}

void TestDialogoFiltrar::valorQueLaBaseNoGuarda_data()
{
    QTest::addColumn<int>("columna");
    QTest::addColumn<QString>("valor");
    QTest::addColumn<QString>("caracter");
    QTest::addColumn<QString>("campo");
    // In a QString the emoji takes two code units; the message must name it whole, as one
    // character.
    QTest::newRow("letra griega") << 1 << QStringLiteral("λx") << QStringLiteral("λ") << "Nombre";
    QTest::newRow("emoji, un carácter y no dos")
        << 1 << QStringLiteral("a😀b") << QStringLiteral("😀") << "Nombre";
}

// A value the database cannot hold (a character outside its character set):
// "Aceptar" refuses it by the column's title and the character as typed, the
// builder stays open, and the list keeps its query and its rows.
void TestDialogoFiltrar::valorQueLaBaseNoGuarda()
{
    QFETCH(int, columna);
    QFETCH(QString, valor);
    QFETCH(QString, caracter);
    QFETCH(QString, campo);
    TPresentadorPrueba presentador;
    prueba::Sesion s(*entorno_, QStringLiteral("ana"));
    s.Columna(columna);
    bool aceptado = true;
    // "Aceptar", then, the builder still open, "Cancelar".
    Conductor c([&](QDialog& dialogo) {
        auto* d = qobject_cast<TFormDialogoFiltrar*>(&dialogo);
        if (!d)
            return int(QDialog::Rejected);
        d->EditTexto->setText(valor);
        d->AnadirAlFiltro();
        // Aceptar is clicked while the builder is still open, so its own check runs. When the
        // check refuses, result() is not Accepted and the handler then cancels.
        d->BotonAceptar->click();
        aceptado = d->result() == QDialog::Accepted;
        return int(QDialog::Rejected);
    });
    QStringList sql, visual;
    bool filtrado = true;
    // An exception escaping FiltrarRejilla would end the run uncaught, so it is turned into a test
    // failure carrying its text.
    try {
        filtrado = FiltrarRejilla(*s.rejilla, {}, {}, sql, visual);
    } catch (const std::exception& e) {
        QFAIL(qPrintable(QStringLiteral("FiltrarRejilla raised: ") + QString::fromUtf8(e.what())));
    }
    QVERIFY(!aceptado);
    const auto avisos = presentador.De(Tipo::Aviso);
    // Exactly one presenter call: the refusal notice and nothing else.
    QCOMPARE(presentador.llamadas.size(), 1);
    QCOMPARE(avisos.size(), 1);
    QCOMPARE(avisos[0].aviso.Texto,
             QStringLiteral("\t\n\t\nEl valor de \"%1\" contiene el carácter \"%2\", que no se "
                            "puede guardar en la base de datos (juego de caracteres ISO8859_1).")
                 .arg(campo, caracter));
    QVERIFY(!filtrado);
    QCOMPARE(s.consulta->sql(), prueba::ListaClientes());
    QVERIFY(s.consulta->isActive());
    // All five clients are still listed.
    QCOMPARE(s.Ids().size(), 5);
}

void TestDialogoFiltrar::numeroNoValidoSeRechaza()
{
    TPresentadorPrueba presentador;
    prueba::Sesion s(*entorno_, QStringLiteral("ana"));
    s.Columna(2);
    // Column 2 is Importe, a number field, so the range boxes are the ones used.
    TFormDialogoFiltrar d(*s.rejilla);
    QCOMPARE(d.TipoCampo(), TTipoValorFiltro::Numero);
    d.EditDesde->setText(QStringLiteral("1) OR (1=1"));
    // The text is not a number. AnadirAlFiltro throws ELegajario and adds neither an SQL line nor
    // a visible line.
    QVERIFY_THROWS_EXCEPTION(ELegajario, d.AnadirAlFiltro());
    QVERIFY(d.LineasSQL().isEmpty());
    QVERIFY(d.LineasFiltro().isEmpty());
}

void TestDialogoFiltrar::modoExperto_data()
{
    QTest::addColumn<bool>("cancelar");
    QTest::addColumn<QString>("texto");
    QTest::addColumn<bool>("aceptado");
    // Accepted rows replace the WHERE lines with the typed text. Refused rows must throw and leave
    // the lines unchanged. A subquery, a second statement and a text that closes the WHERE early
    // are all refused.
    QTest::newRow("cancelar") << true << " AND (C.ID = 1)" << false;
    QTest::newRow("condición") << false << " AND (C.ID = 1)" << true;
    QTest::newRow("nombre de tabla") << false << " AND (CLIENTES.ID = 1)" << true;
    QTest::newRow("subconsulta") << false
                                 << " AND (C.ID IN (SELECT IDFILTROSBUSQUEDAS FROM "
                                    "FILTROSBUSQUEDAS))"
                                 << false;
    QTest::newRow("otra sentencia") << false << " AND (1=1); DELETE FROM CLIENTES" << false;
    QTest::newRow("rompe el where") << false << " AND (1=1)) OR ((1=1)" << false;
}

void TestDialogoFiltrar::modoExperto()
{
    QFETCH(bool, cancelar);
    QFETCH(QString, texto);
    QFETCH(bool, aceptado);
    TPresentadorPrueba presentador;
    prueba::Sesion s(*entorno_, QStringLiteral("ana"));
    s.Columna(1);
    TFormDialogoFiltrar d(*s.rejilla);
    d.AnadirAlFiltro(); // "Madrid"
    const QStringList antes = d.LineasSQL();
    // EditarTexto is a static hook shared by every builder. The guard restores the previous editor
    // even when a check fails, so later tests keep the normal one.
    const auto anterior = TFormDialogoFiltrar::EditarTexto;
    const auto fin = qScopeGuard([&] { TFormDialogoFiltrar::EditarTexto = anterior; });
    TFormDialogoFiltrar::EditarTexto =
        [&](const QStringList& lineas) -> std::optional<QStringList> {
        // The hook also checks what ModoExperto passes in: any other lines give nullopt, which
        // makes an accepted row fail its comparison.
        if (lineas != antes)
            return std::nullopt;
        if (cancelar)
            return std::nullopt;
        return QStringList{texto};
    };
    if (aceptado) {
        d.ModoExperto();
        QCOMPARE(d.LineasSQL(), QStringList{QStringLiteral(" AND (C.ID = 1)")});
        // The hand-written text becomes a single visible line.
        QCOMPARE(d.LineasFiltro().size(), 1);
    } else if (cancelar) {
        d.ModoExperto();
        QCOMPARE(d.LineasSQL(), antes);
    } else {
        QVERIFY_THROWS_EXCEPTION(ELegajario, d.ModoExperto());
        QCOMPARE(d.LineasSQL(), antes);
    }
    // The client count stays at 5 in every row, including the one that carries a DELETE.
    QCOMPARE(db::value(s.sesion.BaseDatos, QStringLiteral("SELECT COUNT(*) FROM CLIENTES")).toInt(),
             5);
}

void TestDialogoFiltrar::guardarYCargar()
{
    TPresentadorPrueba presentador;
    prueba::Sesion s(*entorno_, QStringLiteral("ana"));
    s.Columna(1);
    // Queued answer to the Yes/No question of the save. Pendientes() of 0 afterwards shows the
    // question was asked.
    presentador.Responder(Tipo::PreguntaSiNo, true);
    Conductor c([&](QDialog& d) {
        auto* i = qobject_cast<TFormInsertarFiltro*>(&d);
        if (!i)
            return int(QDialog::Rejected);
        i->EditNombre->setText(QStringLiteral("Madrileños"));
        // Row 1 of the available list is moved to the chosen sort columns; it is stored as NOMBRE.
        i->Orden->ListaDisponibles->setCurrentRow(1);
        i->Orden->Llevar();
        return int(QDialog::Accepted);
    });
    {
        TFormDialogoFiltrar d(*s.rejilla);
        d.AnadirAlFiltro();
        d.ElegirCampo(1);
        d.EditTexto->setText(QStringLiteral("Tol*"));
        d.AnadirAlFiltro();
        d.Guardar();
        QCOMPARE(presentador.Pendientes(), 0);
        const Fila f = leer(s.sesion.BaseDatos, ultimoId(s.sesion.BaseDatos));
        QCOMPARE(f.nombre, QStringLiteral("Madrileños"));
        QCOMPARE(f.query, QStringLiteral("qClientes"));
        // Visible lines are stored joined with CR LF, in the order they were added.
        QCOMPARE(f.visuales, QStringLiteral("Nombre (Madrid) \r\nNombre (Tol*) "));
        QCOMPARE(f.where, d.LineasSQL().join("\r\n"));
        QCOMPARE(f.orden, QStringLiteral("NOMBRE"));
        // The columns to show default to every column of the list.
        QCOMPARE(f.columnas, prueba::ColumnasClientes().join("\r\n"));
        QCOMPARE(f.usuarioAlta, QStringLiteral("ana"));
        QVERIFY(f.alta.isValid());
    }
    TFormDialogoFiltrar d(*s.rejilla);
    // Loading an existing filter clears FiltroNuevo and turns the save button into Cambiar.
    d.CargarFiltro(ultimoId(s.sesion.BaseDatos));
    QVERIFY(!d.FiltroNuevo);
    QCOMPARE(d.BotonGuardar->text(), QStringLiteral("Cambiar"));
    QCOMPARE(d.LineasFiltro(), (QStringList{"Nombre (Madrid) ", "Nombre (Tol*) "}));
    QCOMPARE(d.OrdenFiltro, QStringList{"NOMBRE"});
    // The merged value is deleted as its block: nothing is left half.
    d.BorrarCampo(1);
    QVERIFY(d.LineasSQL().isEmpty());
}

void TestDialogoFiltrar::dosUsuarios()
{
    TPresentadorPrueba presentador;
    int privado = 0, publico = 0;
    QDateTime alta;
    bool activoMarcaPrivado = true;
    {
        prueba::Sesion ana(*entorno_, QStringLiteral("ana"));
        ana.Columna(1);
        // Ana saves a private filter and then a public one; each id is kept through ultimoId right
        // after its save.
        for (bool esPrivado : {true, false}) {
            presentador.Responder(Tipo::PreguntaSiNo, true);
            Conductor c([&](QDialog& d) {
                auto* i = qobject_cast<TFormInsertarFiltro*>(&d);
                if (!i)
                    return int(QDialog::Rejected);
                i->EditNombre->setText(esPrivado ? QStringLiteral("Mío") : QStringLiteral("Todos"));
                // Ticking Activo and leaving it must also tick Privado. activoMarcaPrivado stays
                // true only if that happened both times, before the test sets Privado as wanted.
                i->CheckActivo->setChecked(true);
                i->SalirDeActivo();
                activoMarcaPrivado = activoMarcaPrivado && i->CheckPrivado->isChecked();
                i->CheckPrivado->setChecked(esPrivado);
                return int(QDialog::Accepted);
            });
            TFormDialogoFiltrar d(*ana.rejilla);
            d.AnadirAlFiltro();
            d.Guardar();
            (esPrivado ? privado : publico) = ultimoId(ana.sesion.BaseDatos);
        }
        // Creation date of the public filter, to check later that luis's change leaves it as it
        // was.
        alta = leer(ana.sesion.BaseDatos, publico).alta;
    }
    QVERIFY(activoMarcaPrivado);
    prueba::Sesion luis(*entorno_, QStringLiteral("luis"));
    {
        TFormDialogoFiltrar d(*luis.rejilla);
        // Luis may not load ana's private filter. The builder reports the format message, stays on
        // a new filter and shows no lines.
        d.CargarFiltro(privado);
        QVERIFY(d.FiltroNuevo);
        QCOMPARE(presentador.De(Tipo::Mensaje).last().texto,
                 QStringLiteral("El formato no era el esperado"));
        QVERIFY(d.LineasFiltro().isEmpty());
    }
    presentador.Responder(Tipo::PreguntaSiNo, true);
    bool bloqueados = false;
    bool flagsComoEstaban = false;
    Conductor c([&](QDialog& d) {
        auto* i = qobject_cast<TFormInsertarFiltro*>(&d);
        if (!i)
            return int(QDialog::Rejected);
        // On someone else's filter the flags are shown as they were but cannot be changed.
        bloqueados = !i->CheckPrivado->isEnabled() && !i->CheckActivo->isEnabled();
        flagsComoEstaban = i->CheckActivo->isChecked() && !i->CheckPrivado->isChecked();
        i->SalirDeActivo();
        i->EditNombre->setText(QStringLiteral("Todos bis"));
        return int(QDialog::Accepted);
    });
    TFormDialogoFiltrar d(*luis.rejilla);
    d.CargarFiltro(publico);
    QVERIFY(!d.FiltroNuevo);
    d.Guardar();
    QVERIFY(bloqueados);
    QVERIFY(flagsComoEstaban);
    const Fila f = leer(luis.sesion.BaseDatos, publico);
    QCOMPARE(f.nombre, QStringLiteral("Todos bis"));
    QCOMPARE(f.privado, 0);
    // Ana ticked Activo when she saved, and the row still holds FILTRODEFECTO 1 after luis's
    // change.
    QCOMPARE(f.defecto, 1);
    QCOMPARE(f.usuarioAlta, QStringLiteral("ana"));
    QCOMPARE(f.alta, alta);
    QCOMPARE(f.usuarioMod, QStringLiteral("luis"));
    QVERIFY(f.modificacion.isValid());
    // The private filter is left private.
    QCOMPARE(leer(luis.sesion.BaseDatos, privado).privado, 1);
}

void TestDialogoFiltrar::cambioDelPropietarioTrasCargar_data()
{
    QTest::addColumn<int>("privado");
    QTest::addColumn<int>("defecto");
    QTest::addColumn<bool>("conDialogoAbierto");
    // The owner's change, on an attachment of her own, after the other user
    // loaded her public default filter: before "Cambiar", or while its
    // dialog is open.
    QTest::newRow("hecho privado antes de cambiar") << 1 << 1 << false;
    QTest::newRow("hecho privado con el diálogo abierto") << 1 << 1 << true;
    QTest::newRow("deja de ser por defecto antes de cambiar") << 0 << 0 << false;
    QTest::newRow("deja de ser por defecto con el diálogo abierto") << 0 << 0 << true;
}

void TestDialogoFiltrar::cambioDelPropietarioTrasCargar()
{
    QFETCH(int, privado);
    QFETCH(int, defecto);
    QFETCH(bool, conDialogoAbierto);
    TPresentadorPrueba presentador;
    // A bare connection, not a session: ana's changes come from outside the program's datasets.
    auto ana = prueba::Conectar(entorno_->modulo);
    {
        db::TransactionUnit u(*ana);
        // GEN_ID takes the next id from the generator, so ultimoId finds this row. It is public
        // and the default filter.
        db::execute(
            *ana,
            QStringLiteral("INSERT INTO FILTROSBUSQUEDAS (IDFILTROSBUSQUEDAS, NOMBREFILTRO, "
                           "NOMBREQUERY, CAMPOSSELECCIONADOS, CLAUSULAWHERE, PRIVADO, "
                           "FILTRODEFECTO, USUARIOALTA, FECHAALTA) VALUES "
                           "(GEN_ID(GENIDFILTROSBUSQUEDAS, 1), :N, :Q, :V, :W, 0, 1, :U, "
                           "CURRENT_TIMESTAMP)"),
            {{"N", QStringLiteral("Todos")},
             {"Q", QStringLiteral("qClientes")},
             {"V", QStringLiteral("Código (>= 2) ")},
             {"W", QStringLiteral(" AND ( (C.ID >= 2 )  ) ")},
             {"U", QStringLiteral("ana")}});
        u.commit();
    }
    const int id = ultimoId(*ana);
    // Commits the owner's change. It runs either before Guardar or from inside the save dialog, as
    // the row chooses.
    const auto cambiarAna = [&] {
        db::TransactionUnit u(*ana);
        db::execute(*ana,
                    QStringLiteral("UPDATE FILTROSBUSQUEDAS SET PRIVADO = :P, FILTRODEFECTO = :D, "
                                   "NOMBREFILTRO = :N WHERE IDFILTROSBUSQUEDAS = :Id"),
                    {{"P", privado}, {"D", defecto}, {"N", QStringLiteral("De Ana")}, {"Id", id}});
        u.commit();
    };
    prueba::Sesion luis(*entorno_, QStringLiteral("luis"));
    TFormDialogoFiltrar d(*luis.rejilla);
    d.CargarFiltro(id);
    QVERIFY(!d.FiltroNuevo);
    if (!conDialogoAbierto)
        cambiarAna();
    // Only while the filter stays public does luis's save go ahead and ask its question.
    const bool visible = privado == 0;
    if (visible)
        presentador.Responder(Tipo::PreguntaSiNo, true);
    bool mostrado = false;
    prueba::Conductor c([&](QDialog& dialogo) {
        auto* i = qobject_cast<TFormInsertarFiltro*>(&dialogo);
        if (!i)
            return int(QDialog::Rejected);
        mostrado = true;
        if (conDialogoAbierto)
            cambiarAna();
        i->EditNombre->setText(QStringLiteral("De Luis"));
        return int(QDialog::Accepted);
    });
    d.Guardar();
    // A filter made private before Cambiar is refused before the dialog opens. Changed with the
    // dialog already open, the dialog has been shown.
    QCOMPARE(mostrado, visible || conDialogoAbierto);
    QCOMPARE(presentador.Pendientes(), 0);
    const Fila f = leer(*ana, id);
    QCOMPARE(f.privado, privado);
    QCOMPARE(f.defecto, defecto);
    QCOMPARE(f.usuarioAlta, QStringLiteral("ana"));
    if (visible) {
        QCOMPARE(f.nombre, QStringLiteral("De Luis"));
        QCOMPARE(f.usuarioMod, QStringLiteral("luis"));
    } else {
        // Refused: the lookup notice is shown, and ana's row keeps her name with no modifier
        // recorded.
        QVERIFY(!presentador.De(Tipo::Aviso).isEmpty());
        QCOMPARE(presentador.De(Tipo::Aviso).last().aviso.Texto,
                 QStringLiteral("\t\n\t\nError al localizar el filtro."));
        QCOMPARE(f.nombre, QStringLiteral("De Ana"));
        QVERIFY(f.usuarioMod.isEmpty());
    }
}

void TestDialogoFiltrar::cambiarTrasOtroUsuario_data()
{
    QTest::addColumn<QString>("otro");  // when the other user saves the filter
    QTest::addColumn<bool>("guardado"); // this user's change stored
    QTest::addColumn<bool>("dialogo");  // the save dialog shown
    QTest::addColumn<QString>("aviso"); // the refusal: "cambio", "bloqueo" or none
    QTest::newRow("el otro lo cambió antes de pulsar Cambiar")
        << "antes" << false << false << "cambio";
    QTest::newRow("el otro lo cambió con el diálogo abierto")
        << "dialogo" << false << true << "cambio";
    QTest::newRow("el otro tiene su cambio sin confirmar")
        << "sin confirmar" << false << true << "bloqueo";
    QTest::newRow("a la vez: el otro guarda mientras se confirma")
        << "a la vez" << true << true << "";
    QTest::newRow("nadie más: dos cambios seguidos") << "nadie" << true << true << "";
}

// Two users on one saved filter: ana loaded it into her builder, luis saves
// his change of it on his own attachment, stamped as the program stamps it.
// Ana's "Cambiar" never overwrites what she did not see; her own second
// change is not refused by her first.
void TestDialogoFiltrar::cambiarTrasOtroUsuario()
{
    QFETCH(QString, otro);
    QFETCH(bool, guardado);
    QFETCH(bool, dialogo);
    QFETCH(QString, aviso);
    TPresentadorPrueba presentador;
    prueba::Sesion ana(*entorno_, QStringLiteral("ana"));
    auto luis = prueba::Conectar(entorno_->modulo);
    insertarFiltro(*luis, 7, QStringLiteral("MIFILTRO"), QStringLiteral("ana"), 0,
                   QStringLiteral("Nombre (DOC*) "),
                   QStringLiteral(R"( AND ( (C.NOMBRE like "DOC%" )  ) )"));
    // luis's save; uncommitted, it holds the row until `confirmar`.
    bool luisGuardo = false;
    // Updates as the program would, stamping date and user. A lock conflict is expected when the
    // row is held and is rolled back; any other error fails the test.
    const auto guardaLuis = [&](bool confirmar) {
        try {
            db::execute(*luis,
                        QStringLiteral("UPDATE FILTROSBUSQUEDAS SET NOMBREFILTRO = 'DE LUIS', "
                                       "CLAUSULAWHERE = :W, FECHAMODIFICACION = :F, "
                                       "USUARIOMODIFICACION = 'luis' WHERE IDFILTROSBUSQUEDAS = 7"),
                        {{"W", QStringLiteral(R"( AND ( (C.NOMBRE like "A LA%" )  ) )")},
                         {"F", QDateTime::currentDateTime()}});
            if (confirmar)
                luis->transaction().commit();
            luisGuardo = true;
        } catch (const db::DatabaseError& e) {
            QVERIFY2(e.isLockConflict(), qPrintable(e.message()));
            luis->transaction().rollback();
        }
    };
    TFormDialogoFiltrar d(*ana.rejilla);
    d.CargarFiltro(7);
    QVERIFY(!d.FiltroNuevo);
    // antes: luis commits after ana loaded the filter but before she presses Cambiar.
    if (otro == QLatin1String("antes"))
        guardaLuis(true);
    int dialogos = 0;
    Conductor c([&](QDialog& dialogo) {
        auto* i = qobject_cast<TFormInsertarFiltro*>(&dialogo);
        if (!i)
            return int(QDialog::Rejected);
        ++dialogos;
        if (otro == QLatin1String("dialogo"))
            guardaLuis(true);
        else if (otro == QLatin1String("sin confirmar"))
            guardaLuis(false);
        // The name carries the dialog count, so the stored name tells which of ana's saves was
        // kept.
        i->EditNombre->setText(QStringLiteral("DE ANA %1").arg(dialogos));
        return int(QDialog::Accepted);
    });
    // Both at once: luis saves while ana's change waits for her confirmation.
    presentador.alLlamar = [&](const TPresentadorPrueba::Llamada& llamada) {
        if (llamada.tipo == Tipo::PreguntaSiNo && otro == QLatin1String("a la vez"))
            guardaLuis(true);
    };
    // Only rows where ana's change is stored queue a Yes answer, so in refused rows no answer is
    // left pending.
    if (guardado)
        presentador.Responder(Tipo::PreguntaSiNo, true);
    // As the button runs it: a refusal is reported and ends the action.
    Proteger([&] { d.Guardar(); });
    // Luis's held change is committed only after ana's attempt was refused, so his version is the
    // one stored.
    if (otro == QLatin1String("sin confirmar"))
        luis->transaction().commit();
    // Ana saves a second time with no one else involved; her first save must not count as someone
    // else's change.
    if (otro == QLatin1String("nadie")) {
        presentador.Responder(Tipo::PreguntaSiNo, true);
        Proteger([&] { d.Guardar(); });
    }
    QCOMPARE(dialogos > 0, dialogo);
    QCOMPARE(presentador.Pendientes(), 0);
    // Read through luis's connection, after all the commits.
    const Fila f = leer(*luis, 7);
    const QString nombreAna = QStringLiteral("DE ANA %1").arg(dialogos);
    QCOMPARE(f.nombre, guardado ? nombreAna : QStringLiteral("DE LUIS"));
    QCOMPARE(f.usuarioMod, guardado ? QStringLiteral("ana") : QStringLiteral("luis"));
    // Luis's WHERE is kept only in the refused rows.
    QCOMPARE(f.where.contains(QLatin1String("A LA%")), !guardado);
    QCOMPARE(luisGuardo, !guardado);
    const auto errores = presentador.De(Tipo::AvisoError);
    if (aviso.isEmpty()) {
        QVERIFY(errores.isEmpty());
    } else {
        QVERIFY(!errores.isEmpty());
        // A row changed since it was loaded is refused with the record-changed text; a row still
        // locked by luis with the in-use text.
        if (aviso == QLatin1String("cambio")) {
            QCOMPARE(errores.last().error.TextoCorto, QStringLiteral("Error BDE"));
            QCOMPARE(errores.last().error.TextoLargo,
                     QStringLiteral("Otro usuario ha modificado o borrado el registro mientras "
                                    "usted lo editaba."));
        } else {
            QVERIFY2(errores.last().error.TextoLargo.contains(
                         QLatin1String("Otro usuario lo tiene en uso.")),
                     qPrintable(errores.last().error.TextoLargo));
        }
    }
    // The refusal leaves nothing half done in ana's connection.
    QVERIFY(!Datos().tFiltrosBusquedas->isEditing());
}

// A new filter's save dialog starts with every column to be shown, also the
// ones the grid does not show now; the user takes away what is not wanted.
void TestDialogoFiltrar::rejillaConMenosColumnas()
{
    TPresentadorPrueba presentador;
    prueba::Sesion s(*entorno_, QStringLiteral("ana"));
    // Records the full column set before the grid is narrowed to two columns.
    s.rejilla->GuardarColumnasIniciales();
    const QStringList todas = prueba::ColumnasClientes();
    s.rejilla->setSelected({todas[3], todas[1]}); // Alta, Nombre
    s.Columna(1);
    presentador.Responder(Tipo::PreguntaSiNo, true);
    QStringList izquierda, derecha;
    // Through the builder as the grid opens it, with the grid's columns.
    Conductor c(conBuilder(
        [](TFormDialogoFiltrar& f) {
            f.AnadirAlFiltro();
            f.Guardar();
        },
        [&](QDialog& d) {
            auto* i = qobject_cast<TFormInsertarFiltro*>(&d);
            if (!i)
                return int(QDialog::Rejected);
            // Collects what the column chooser of the save dialog offers as available and as
            // chosen.
            for (int k = 0; k < i->Columnas->ListaDisponibles->count(); ++k)
                izquierda << i->Columnas->ListaDisponibles->item(k)->text();
            derecha = i->Columnas->TitulosElegidos();
            i->Orden->ListaDisponibles->setCurrentRow(2); // Importe
            i->Orden->Llevar();
            return int(QDialog::Accepted);
        }));
    QStringList sql, visual;
    QVERIFY(FiltrarRejilla(*s.rejilla, {}, {}, sql, visual));
    // All four columns are chosen and none is left available, although the grid shows only two.
    QCOMPARE(derecha, (QStringList{"Código", "Nombre", "Importe", "Alta"}));
    QCOMPARE(izquierda, QStringList());
    const Fila f = leer(s.sesion.BaseDatos, ultimoId(s.sesion.BaseDatos));
    // The stored column list is every column, in the list's order.
    QCOMPARE(f.columnas, todas.join("\r\n"));
    QCOMPARE(f.orden, QStringLiteral("IMPORTE"));
}

void TestDialogoFiltrar::nuevoNoPisaFilaEnEdicion()
{
    TPresentadorPrueba presentador;
    prueba::Sesion s(*entorno_, QStringLiteral("ana"));
    s.Columna(1);
    Conductor c([&](QDialog& d) {
        auto* i = qobject_cast<TFormInsertarFiltro*>(&d);
        if (!i)
            return int(QDialog::Rejected);
        i->EditNombre->setText(QStringLiteral("Segundo"));
        return int(QDialog::Accepted);
    });
    presentador.Responder(Tipo::PreguntaSiNo, true);
    TFormDialogoFiltrar d(*s.rejilla);
    d.AnadirAlFiltro();
    d.Guardar();
    const int primero = ultimoId(s.sesion.BaseDatos);
    // The program's filters dataset is left editing the first row with a half-typed name. The next
    // Guardar must insert a new row and not post that edit.
    TkvIBDataSet& t = *s.datos->tFiltrosBusquedas;
    QVERIFY(t.locate(QStringLiteral("IDFILTROSBUSQUEDAS"), primero));
    t.edit();
    t.fieldByName(QStringLiteral("NOMBREFILTRO")).setValue(QStringLiteral("a medias"));
    presentador.Responder(Tipo::PreguntaSiNo, true);
    d.Guardar();
    QVERIFY(ultimoId(s.sesion.BaseDatos) > primero);
    // The first row keeps Segundo, not the unposted text, and the table holds exactly the two
    // saves.
    QCOMPARE(leer(s.sesion.BaseDatos, primero).nombre, QStringLiteral("Segundo"));
    QCOMPARE(db::value(s.sesion.BaseDatos, QStringLiteral("SELECT COUNT(*) FROM FILTROSBUSQUEDAS"))
                 .toInt(),
             2);
}

void TestDialogoFiltrar::filtroVacioNoSeGuarda()
{
    TPresentadorPrueba presentador;
    prueba::Sesion s(*entorno_, QStringLiteral("ana"));
    TFormDialogoFiltrar d(*s.rejilla);
    // With no condition, Guardar refuses before any dialog.
    d.Guardar();
    QCOMPARE(presentador.De(Tipo::Aviso)[0].aviso.Texto,
             QStringLiteral("\t\n\t\nNo se puede almacenar el filtro vacio."));
    // The save dialog is rejected: Guardar reports that nothing was saved, and no row exists.
    Conductor c([](QDialog&) { return int(QDialog::Rejected); });
    s.Columna(1);
    TFormDialogoFiltrar otro(*s.rejilla);
    otro.AnadirAlFiltro();
    otro.Guardar();
    QCOMPARE(presentador.De(Tipo::Aviso).last().aviso.Texto,
             QStringLiteral("\t\n\t\nNo se guardó el filtro de busqueda."));
    QCOMPARE(ultimoId(s.sesion.BaseDatos), 0);
}

void TestDialogoFiltrar::selectorColumnas()
{
    TPresentadorPrueba presentador;
    prueba::Sesion s(*entorno_, QStringLiteral("ana"));
    s.rejilla->GuardarColumnasIniciales();
    const QStringList todas = prueba::ColumnasClientes();
    int paso = 0;
    Conductor c([&](QDialog& d) {
        // Every dialog in this test is a column chooser, so the static cast takes that for
        // granted.
        auto& sel = static_cast<TFormSeleccionColumnas&>(d);
        // paso counts the four calls in order: two picks of visible columns, then two sort picks.
        switch (paso++) {
        case 0:
            sel.ListaDisponibles->setCurrentRow(2);
            sel.Llevar();
            sel.ListaDisponibles->setCurrentRow(0);
            sel.Llevar();
            return int(QDialog::Accepted);
        case 1:
            return int(QDialog::Accepted); // none chosen: the given ones
        case 2:
            return int(QDialog::Rejected);
        default:
            sel.ListaDisponibles->setCurrentRow(3);
            sel.Llevar();
            return int(QDialog::Accepted);
        }
    });
    SeleccionarColumnasVisibles(todas, *s.rejilla);
    // The chosen order is the order of taking: column 2, then column 0.
    QCOMPARE(s.rejilla->Selected(), (QStringList{todas[2], todas[0]}));
    SeleccionarColumnasVisibles(todas, *s.rejilla);
    // Accepting with nothing chosen gives every column.
    QCOMPARE(s.rejilla->Selected(), todas);
    QStringList orden{"ID"};
    SeleccionarOrdenColumnas(todas, orden, *s.rejilla);
    // Rejected: the sort list keeps ID.
    QCOMPARE(orden, QStringList{"ID"});
    SeleccionarOrdenColumnas(todas, orden, *s.rejilla);
    // Row 3, Alta, replaces the previous sort column.
    QCOMPARE(orden, QStringList{"ALTA"});
}

void TestDialogoFiltrar::borradores_data()
{
    // caja indexes both the three boxes and their clear buttons; the range boxes exist only for
    // the number column 2.
    QTest::addColumn<int>("caja");
    QTest::addColumn<int>("columna");
    QTest::newRow("Información a Buscar") << 0 << 1;
    QTest::newRow("Desde Valor:") << 1 << 2;
    QTest::newRow("Hasta Valor:") << 2 << 2;
}

void TestDialogoFiltrar::borradores()
{
    QFETCH(int, caja);
    QFETCH(int, columna);
    TPresentadorPrueba presentador;
    prueba::Sesion s(*entorno_, QStringLiteral("ana"));
    s.Columna(columna);
    TFormDialogoFiltrar d(*s.rejilla);
    // Shown and active, because the mouse click and focus checks below need a real window.
    d.show();
    d.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&d));
    QVERIFY(d.ElegirCampo(columna));
    QLineEdit* edits[] = {d.EditTexto, d.EditDesde, d.EditHasta};
    QToolButton* borradores[] = {d.BorradorTexto, d.BorradorDesde, d.BorradorHasta};
    QVERIFY(!edits[caja]->text().isEmpty());
    // Focus is moved elsewhere first, so that the cleared box taking the focus is a real change.
    d.ListaCampos->setFocus();
    QTest::mouseClick(borradores[caja], Qt::LeftButton);
    QCOMPARE(edits[caja]->text(), QString());
    QCOMPARE(QApplication::focusWidget(), edits[caja]);
    // Only its own box.
    for (int i = 1; i < 3; ++i)
        if (columna == 2 && i != caja)
            QVERIFY(!edits[i]->text().isEmpty());
}

void TestDialogoFiltrar::modificarObservaciones_data()
{
    QTest::addColumn<bool>("aceptar");
    QTest::addColumn<QString>("notas");
    QTest::newRow("aceptado") << true << QStringLiteral("Línea uno\nLínea dos");
    QTest::newRow("cancelado") << false << QStringLiteral("Antes");
}

void TestDialogoFiltrar::modificarObservaciones()
{
    QFETCH(bool, aceptar);
    QFETCH(QString, notas);
    TPresentadorPrueba presentador;
    TFormInsertarFiltro i;
    // Starting notes, which the notes dialog must show and a cancel must keep.
    i.MemoObservaciones->setPlainText(QStringLiteral("Antes"));
    QString titulo, vistas;
    Conductor c([&](QDialog& d) {
        titulo = d.windowTitle();
        // The notes dialog is found by its plain-text editor; any other dialog is rejected.
        auto* memo = d.findChild<QPlainTextEdit*>();
        if (!memo)
            return int(QDialog::Rejected);
        vistas = memo->toPlainText();
        memo->setPlainText(QStringLiteral("Línea uno\nLínea dos"));
        return int(aceptar ? QDialog::Accepted : QDialog::Rejected);
    });
    i.BotonObservaciones->click();
    QCOMPARE(titulo, QStringLiteral("Modifique las observaciones"));
    QCOMPARE(vistas, QStringLiteral("Antes"));
    // Accepted gives the editor's new text; cancelled leaves Antes.
    QCOMPARE(i.Observaciones(), notas);
    QVERIFY(presentador.inesperadas.isEmpty());
}

// A column chosen in the builder becomes the grid's current column.
void TestDialogoFiltrar::campoElegidoEsElDeLaRejilla()
{
    TPresentadorPrueba presentador;
    prueba::Sesion s(*entorno_, QStringLiteral("ana"));
    s.Columna(1);
    TFormDialogoFiltrar d(*s.rejilla);
    // Choosing a field in the builder also moves the grid's current field.
    QVERIFY(d.ElegirCampo(2));
    QVERIFY(s.rejilla->CampoActual());
    QCOMPARE(s.rejilla->CampoActual()->fieldName(), QStringLiteral("IMPORTE"));
    QVERIFY(d.ElegirCampo(3));
    QCOMPARE(s.rejilla->CampoActual()->fieldName(), QStringLiteral("ALTA"));
}

// The name box finds the saved filters this user may see: a name typed and
// left, or one chosen through "Seleccionar &Filtro", loads it; another name
// stays as the name of a new filter.
void TestDialogoFiltrar::filtroPorSuNombre_data()
{
    QTest::addColumn<QString>("tecleado");
    QTest::addColumn<bool>("boton");
    QTest::addColumn<bool>("cargado");
    QTest::newRow("tecleado y salir") << "Toledanos" << false << true;
    QTest::newRow("en minúsculas") << "toledanos" << false << true;
    QTest::newRow("desde el botón") << "Toledanos" << true << true;
    QTest::newRow("un nombre nuevo") << "Conquenses" << false << false;
    QTest::newRow("privado de otro") << "De Luis" << false << false;
}

void TestDialogoFiltrar::filtroPorSuNombre()
{
    QFETCH(QString, tecleado);
    QFETCH(bool, boton);
    QFETCH(bool, cargado);
    TPresentadorPrueba presentador;
    prueba::Sesion s(*entorno_, QStringLiteral("ana"));
    // The three fixed filters: ana may see Toledanos and the public Madrileños, but not luis's
    // private De Luis.
    insertarFiltrosDeNombre(s.sesion.BaseDatos);
    prueba::BusquedaGuionada busqueda;
    // The name that is picked if the search window opens.
    busqueda.elegir = tecleado;
    TFormDialogoFiltrar d(*s.rejilla);
    d.show();
    QVERIFY(QTest::qWaitForWindowActive(&d));
    // Focus must start in the name box, since leaving it is what triggers the lookup.
    d.EditNombreFiltro->setFocus();
    QTRY_VERIFY(d.EditNombreFiltro->hasFocus());
    if (boton) {
        // The button is found by its caption among all push buttons.
        for (QPushButton* p : d.findChildren<QPushButton*>())
            if (p->text() == QStringLiteral("Seleccionar &Filtro"))
                p->click();
        QCOMPARE(busqueda.ventanas, 1);
        // The search lists only the filters ana may see, sorted by name.
        QCOMPARE(busqueda.vista.listados, (QStringList{"Madrileños", "Toledanos"}));
    } else {
        // Typing replaces the box's text, and moving focus to the save button is the leave that
        // looks the name up; the match ignores case.
        d.EditNombreFiltro->selectAll();
        QTest::keyClicks(d.EditNombreFiltro, tecleado);
        d.BotonGuardar->setFocus();
        QTRY_VERIFY(!d.EditNombreFiltro->hasFocus());
    }
    QCOMPARE(!d.FiltroNuevo, cargado);
    // Id 1 is Toledanos; -1 means no filter loaded.
    QCOMPARE(d.IdFiltroCargado, cargado ? 1 : -1);
    QCOMPARE(d.LineasFiltro(), cargado ? QStringList{"Nombre (Tol*) "} : QStringList{});
    QCOMPARE(d.BotonGuardar->text(),
             cargado ? QStringLiteral("Cambiar") : QStringLiteral("&Guardar"));
    if (!cargado)
        QCOMPARE(d.EditNombreFiltro->text(), tecleado);
    QVERIFY(presentador.inesperadas.isEmpty());
}

// F2 on a name box that holds part of a name opens the small window: every
// filter the user may see, the list standing on the first that begins so.
void TestDialogoFiltrar::busquedaDeUnNombreListaTodos()
{
    TPresentadorPrueba presentador;
    prueba::Sesion s(*entorno_, QStringLiteral("ana"));
    insertarFiltrosDeNombre(s.sesion.BaseDatos);
    prueba::BusquedaGuionada busqueda;
    TFormDialogoFiltrar d(*s.rejilla);
    d.show();
    QVERIFY(QTest::qWaitForWindowActive(&d));
    d.EditNombreFiltro->setFocus();
    QTRY_VERIFY(d.EditNombreFiltro->hasFocus());
    QTest::keyClicks(d.EditNombreFiltro, QStringLiteral("tol"));
    QTest::keyClick(d.EditNombreFiltro, Qt::Key_F2);
    QCOMPARE(busqueda.ventanas, 1);
    QCOMPARE(busqueda.vista.listados, (QStringList{"Madrileños", "Toledanos"}));
    // The lowercase text still places the list on Toledanos.
    QCOMPARE(busqueda.vista.actual, QStringLiteral("Toledanos"));
    QVERIFY(!busqueda.vista.otras);
    QVERIFY(presentador.inesperadas.isEmpty());
}

// "&Aceptar" or "&Guardar" by their shortcut leave the focus in the name
// box: a saved filter's name typed there is loaded before the button acts,
// a new name is the one saved.
void TestDialogoFiltrar::atajoConNombreTecleado_data()
{
    QTest::addColumn<int>("tecla");
    QTest::addColumn<QString>("tecleado");
    QTest::addColumn<bool>("cargado");
    QTest::addColumn<QString>("nombreAlGuardar"); // empty: no save dialog
    QTest::newRow("Aceptar, un filtro guardado")
        << int(Qt::Key_A) << "toledanos" << true << QString();
    QTest::newRow("Guardar, un filtro guardado")
        << int(Qt::Key_G) << "Toledanos" << true << "Toledanos";
    QTest::newRow("Guardar, un nombre nuevo")
        << int(Qt::Key_G) << "Conquenses" << false << "Conquenses";
}

void TestDialogoFiltrar::atajoConNombreTecleado()
{
    QFETCH(int, tecla);
    QFETCH(QString, tecleado);
    QFETCH(bool, cargado);
    QFETCH(QString, nombreAlGuardar);
    TPresentadorPrueba presentador;
    prueba::Sesion s(*entorno_, QStringLiteral("ana"));
    insertarFiltrosDeNombre(s.sesion.BaseDatos);
    // The inserts' commit closed the list.
    s.consulta->open();
    s.Columna(1);
    prueba::BusquedaGuionada busqueda;
    QString nombreVisto;
    // Every save dialog is rejected; only the name it opened with is recorded.
    Conductor c([&](QDialog& d) {
        if (auto* i = qobject_cast<TFormInsertarFiltro*>(&d))
            nombreVisto = i->EditNombre->text();
        return int(QDialog::Rejected);
    });
    TFormDialogoFiltrar d(*s.rejilla);
    // A Madrid condition is added first; it stays when the typed name is new.
    d.AnadirAlFiltro();
    d.show();
    QVERIFY(QTest::qWaitForWindowActive(&d));
    d.EditNombreFiltro->setFocus();
    QTRY_VERIFY(d.EditNombreFiltro->hasFocus());
    d.EditNombreFiltro->selectAll();
    QTest::keyClicks(d.EditNombreFiltro, tecleado);
    // Alt plus the letter fires the button's shortcut while focus is still in the name box.
    QTest::keyClick(d.EditNombreFiltro, Qt::Key(tecla), Qt::AltModifier);
    // A shortcut's click is an animated one: it ends once the button is up.
    QPushButton* boton = tecla == Qt::Key_A ? d.BotonAceptar : d.BotonGuardar;
    QTRY_VERIFY(!boton->isDown());
    // A known name replaces the condition with Toledanos's own; a new name keeps Madrid.
    QCOMPARE(d.IdFiltroCargado, cargado ? 1 : -1);
    QCOMPARE(d.LineasFiltro(),
             cargado ? QStringList{"Nombre (Tol*) "} : QStringList{"Nombre (Madrid) "});
    QCOMPARE(nombreVisto, nombreAlGuardar);
    if (tecla == Qt::Key_A) {
        // Aceptar closes the builder as accepted.
        QVERIFY(!d.isVisible());
        QCOMPARE(d.result(), int(QDialog::Accepted));
    }
    // No search window opens: an exact name is loaded without one.
    QCOMPARE(busqueda.ventanas, 0);
    QVERIFY(presentador.inesperadas.isEmpty());
}

QTEST_MAIN(TestDialogoFiltrar)
#include "tst_dialogofiltrar.moc"
