// Two clerks on one module database: this process is one of them, with its
// real entry sheet driven by clicks and keys; the other is a second connection
// that changes rows as the other clerk's program would. No save overwrites the
// other's unseen, and nothing is written for a document that is gone.

#include "FichaEnArchivo.h"

#include <QApplication>
#include <QTimer>
#include <VisorPrueba.h>
#include <db/RecordChangedError.h>
#include <documents/GrabacionDocumento.h>
#include <kvBoton.h>
#include <kvDBEdit.h>
#include <memory>
#include <messages/Guardia.h>

using namespace prueba;

namespace {

using Tipo = TPresentadorPrueba::Tipo;

constexpr int kId = 9001;
const QString kTituloOriginal = QStringLiteral("TITULO ORIGINAL");
const QString kNotasOriginales = QStringLiteral("NOTAS ORIGINALES");
const QString kDeA = QStringLiteral("DE A");
const QString kTextoCambiado =
    QStringLiteral("Otro usuario ha modificado o borrado el registro mientras usted lo editaba.");

QString F(const char* nombre)
{
    return QLatin1String(nombre);
}

void Pulsar(QWidget* boton)
{
    QTest::mousePress(boton, Qt::LeftButton);
    QTest::mouseRelease(boton, Qt::LeftButton);
}

void Teclear(QWidget* editor, const QString& texto)
{
    QTest::mouseClick(editor, Qt::LeftButton);
    QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(editor, texto);
}

} // namespace

class TestConcurrencia : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase() { entorno_.reset(); }

    void guardadoTrasElOtro_data();
    void guardadoTrasElOtro();
    void guardadoSinCambioAjeno_data();
    void guardadoSinCambioAjeno();
    void versionTrasElOtro_data();
    void versionTrasElOtro();
    void asociacionConDocumentoQueSeVa_data();
    void asociacionConDocumentoQueSeVa();

private:
    db::Database& base() { return f_.base(); }
    TDatos& datos() { return f_.datos(); }
    QString carpetaLinea() const { return f_.carpetaLinea(); }
    QStringList enCarpeta() const
    {
        return QDir(carpetaLinea()).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    }
    QStringList operaciones() { return f_.operaciones(); }
    // Title and notes as stored; empty when the row is gone.
    QStringList almacenado()
    {
        const auto filas = Filas(base(),
                                 QStringLiteral("SELECT TITULO_FICHERO, OBSERVACIONES "
                                                "FROM DOCUMENTOS WHERE IDDOCUMENTOS = :ID"),
                                 {kId});
        if (filas.isEmpty())
            return {};
        return {filas[0][0].toString(), filas[0][1].toString()};
    }
    // A filed document with its file in the archive; `sello` is its
    // FECHAMODIFICACION as SQL text ("NULL" for none).
    QString documento(int id, const QString& nombre, const QString& sello = QStringLiteral("NULL"));
    // The other clerk's save of one column, stamped as the program stamps it;
    // an empty column deletes the document.
    void otroGuarda(const QString& columna);

    std::unique_ptr<EntornoArchivo> entorno_;
    std::unique_ptr<TPresentadorPrueba> presentador_;
    FichaEnArchivo f_;
    std::unique_ptr<db::Database> otro_;
    VisorQueCambiaPdf visor_;
};

void TestConcurrencia::initTestCase()
{
    PrepararProceso();
    SALTAR_SIN_SERVIDOR();
    visor_.instalar();
    entorno_ = EntornoActualizado();
}

void TestConcurrencia::init()
{
    presentador_ = std::make_unique<TPresentadorPrueba>();
    f_.preparar(*entorno_);
    otro_ = std::make_unique<db::Database>();
    ConectarBase(*otro_, entorno_->modulo);
}

void TestConcurrencia::cleanup()
{
    otro_.reset();
    f_.terminar(presentador_);
}

QString TestConcurrencia::documento(int id, const QString& nombre, const QString& sello)
{
    const QString ruta = carpetaLinea() + nombre;
    EscribirFichero(ruta, "%PDF-1.4 archivado");
    Ejecutar(base(),
             QStringLiteral("INSERT INTO DOCUMENTOS (IDDOCUMENTOS, ID_LINEATIPODOCUMENTO, "
                            "NOMBRE_FICHERO, TIPO_FICHERO, FECHAALTA, USUARIOALTA, "
                            "FECHAMODIFICACION, ID_EMPRESAADMINISTRADOR, PROGRAMAORIGEN, "
                            "NUMERO_REGISTRO, VERSION_DOCUMENTO, RUTAFICHERO_SERVIDOR, "
                            "TITULO_FICHERO, OBSERVACIONES) VALUES (:ID, 10, :NOMBRE, 'P', "
                            "'2024-03-01', 'ana', %1, 1, 'O', :NUMERO, 1, :RUTA, :TITULO, "
                            ":NOTAS)")
                 .arg(sello),
             {id, nombre, id, ruta, kTituloOriginal, kNotasOriginales});
    return ruta;
}

void TestConcurrencia::otroGuarda(const QString& columna)
{
    if (columna.isEmpty()) {
        db::execute(*otro_, QStringLiteral("DELETE FROM DOCUMENTOS WHERE IDDOCUMENTOS = :ID"),
                    {{QStringLiteral("ID"), kId}});
    } else {
        db::execute(*otro_,
                    QStringLiteral("UPDATE DOCUMENTOS SET %1 = :VALOR, FECHAMODIFICACION = "
                                   ":FECHA, USUARIOMODIFICACION = 'luis' WHERE IDDOCUMENTOS = :ID")
                        .arg(columna),
                    {{QStringLiteral("VALOR"), kDeA},
                     {QStringLiteral("FECHA"), QDateTime::currentDateTime()},
                     {QStringLiteral("ID"), kId}});
    }
    otro_->transaction().commitRetaining();
}

// ---- a save after the other clerk's ----------------------------------------

void TestConcurrencia::guardadoTrasElOtro_data()
{
    QTest::addColumn<QString>("columnaDelOtro");
    QTest::addColumn<bool>("ficheroNuevo");
    QTest::addColumn<bool>("cerrarConBoton");
    QTest::newRow("mismo campo") << "TITULO_FICHERO" << false << true;
    QTest::newRow("otro campo") << "OBSERVACIONES" << false << true;
    QTest::newRow("otro campo, fichero nuevo") << "OBSERVACIONES" << true << false;
    QTest::newRow("borrado, cerrar") << "" << false << true;
    QTest::newRow("borrado, no confirmar") << "" << true << false;
}

// B's save finds A's commit: nothing of B's is written (no row, no "FM", no
// archive copy), B is told, and B's sheet stays open with B's values until B
// leaves it, which writes no "FC" either.
void TestConcurrencia::guardadoTrasElOtro()
{
    QFETCH(QString, columnaDelOtro);
    QFETCH(bool, ficheroNuevo);
    QFETCH(bool, cerrarConBoton);
    documento(kId, QStringLiteral("viejo_1.pdf"));
    const QStringList archivados = enCarpeta();
    const QString nuevo = f_.archivo->filePath(QStringLiteral("escaneos/nuevo.pdf"));
    EscribirFichero(nuevo, "%PDF-1.4 nuevo");
    AbrirDocumentos(datos(), kId);
    if (ficheroNuevo)
        presentador_->ResponderTexto(Tipo::Fichero, nuevo);
    presentador_->Responder(Tipo::AvisoError, true); // "¿ Deseas Confirmar el Documento ?"
    presentador_->Responder(Tipo::AvisoError, true); // the refusal
    f_.ficha->Ejecutar = [&](TFormEntradaDocumentos& f) {
        Teclear(f.kvDBEditTitulo, QStringLiteral("TITULO DE B"));
        if (ficheroNuevo)
            f.SeleccionarUnFichero();
        otroGuarda(columnaDelOtro);
        Pulsar(f.kvBotonConfirmar);
        const auto avisos = presentador_->De(Tipo::AvisoError);
        QCOMPARE(avisos.size(), 2);
        QCOMPARE(avisos[1].error.TextoCorto, QStringLiteral("Error BDE"));
        QCOMPARE(avisos[1].error.TextoLargo, kTextoCambiado);
        QVERIFY(f.isVisible());
        QVERIFY(f.kvBotonConfirmar->isEnabled());
        QCOMPARE(f.kvDBEditTitulo->text(), QStringLiteral("TITULO DE B"));
        QCOMPARE(datos().tDocumentos->state(), db::DataSetState::Edit);
        QCOMPARE(enCarpeta(), archivados);
        if (QTest::currentDataTag() == QLatin1String("otro campo"))
            QVERIFY(f.grab().save(QStringLiteral("/tmp/h5_ficha_rechazada.png")));
        if (cerrarConBoton) {
            presentador_->Responder(Tipo::AvisoError, true); // "¿ Deseas Salir sin Grabar ?"
            Pulsar(f.kvBotonCerrar);
        } else {
            presentador_->Responder(Tipo::AvisoError, false);
            Pulsar(f.kvBotonConfirmar);
        }
        QVERIFY(!f.isVisible());
    };
    datos().tDocumentos->edit();
    QCOMPARE(datos().tDocumentos->state(), db::DataSetState::Browse);
    QCOMPARE(operaciones(), QStringList());
    QCOMPARE(enCarpeta(), archivados);
    QStringList esperado;
    if (!columnaDelOtro.isEmpty()) {
        esperado = QStringList{kTituloOriginal, kNotasOriginales};
        esperado[columnaDelOtro == QLatin1String("TITULO_FICHERO") ? 0 : 1] = kDeA;
    }
    QCOMPARE(almacenado(), esperado);
    // The list and the record show what is stored.
    QCOMPARE(IdsDocumentos(*datos().qDocumentos).contains(kId), !esperado.isEmpty());
    db::DataSet& t = *datos().tDocumentos;
    QCOMPARE(t.isEmpty(), esperado.isEmpty());
    if (!esperado.isEmpty())
        QCOMPARE(t.fieldByName(F("TITULO_FICHERO")).asString(), esperado[0]);
}

void TestConcurrencia::guardadoSinCambioAjeno_data()
{
    QTest::addColumn<QString>("sello");
    QTest::newRow("nunca modificado") << "NULL";
    QTest::newRow("milisegundos") << "'2024-03-01 12:00:00.123'";
    // Written by another program: the engine keeps a tenth of a millisecond.
    QTest::newRow("décimas de milisegundo") << "'2024-03-01 12:00:00.1234'";
}

// Nobody else saved: the save goes through, whatever stamp the row carried.
void TestConcurrencia::guardadoSinCambioAjeno()
{
    QFETCH(QString, sello);
    documento(kId, QStringLiteral("viejo_1.pdf"), sello);
    AbrirDocumentos(datos(), kId);
    presentador_->Responder(Tipo::AvisoError, true);
    f_.ficha->Ejecutar = [&](TFormEntradaDocumentos& f) {
        Teclear(f.kvDBEditTitulo, QStringLiteral("TITULO DE B"));
        Pulsar(f.kvBotonConfirmar);
        QVERIFY(!f.isVisible());
    };
    datos().tDocumentos->edit();
    QCOMPARE(presentador_->De(Tipo::AvisoError).size(), 1);
    QCOMPARE(almacenado(), (QStringList{QStringLiteral("TITULO DE B"), kNotasOriginales}));
    QCOMPARE(operaciones(), QStringList{QStringLiteral("FM")});
}

// ---- the version raised after a view -------------------------------------

void TestConcurrencia::versionTrasElOtro_data()
{
    QTest::addColumn<QString>("delOtro"); // what the other clerk did while B viewed D
    QTest::newRow("cambiado") << "notes";
    QTest::newRow("versión subida") << "version";
    QTest::newRow("borrado") << "delete";
}

// B views D in the viewer, which changes the file, while the other clerk
// saves D's notes, or raises D's version by a view of its own, or deletes D.
// The raise is recorded on the row as stored, whatever B's browser read:
// "DM", the version copy and the stored version + 1, with no message, the
// other clerk's change kept, and the held row showing the new version. Only
// a deleted D refuses it, and then neither the "DM" row nor the version
// copy stays.
void TestConcurrencia::versionTrasElOtro()
{
    QFETCH(QString, delOtro);
    const QString ruta = documento(kId, QStringLiteral("factura_1.pdf"));
    AbrirDocumentos(datos(), kId);
    QTimer::singleShot(0, [&] {
        if (delOtro == QLatin1String("notes")) {
            otroGuarda(QStringLiteral("OBSERVACIONES"));
        } else if (delOtro == QLatin1String("delete")) {
            otroGuarda(QString());
        } else {
            EscribirFichero(ruta + QStringLiteral(".1"), "%PDF-1.4 archivado");
            db::execute(*otro_,
                        QStringLiteral("UPDATE DOCUMENTOS SET VERSION_DOCUMENTO = 2, "
                                       "FECHAMODIFICACION = :FECHA, USUARIOMODIFICACION = 'luis' "
                                       "WHERE IDDOCUMENTOS = :ID"),
                        {{QStringLiteral("FECHA"), QDateTime::currentDateTime()},
                         {QStringLiteral("ID"), kId}});
            otro_->transaction().commitRetaining();
        }
    });
    datos().AbrirFichero(kId, ruta, QString(), true);
    QVERIFY(LeerFichero(ruta).endsWith("cambiado\n"));
    if (delOtro == QLatin1String("delete")) {
        QVERIFY_THROWS_EXCEPTION(
            db::RecordChangedError,
            datos().RegistrarHistorico(kId, 0, TOperacionHistorico::FicheroVisto));
        QCOMPARE(operaciones(), QStringList());
        QCOMPARE(enCarpeta(), QStringList{QStringLiteral("factura_1.pdf")});
        QCOMPARE(almacenado(), QStringList());
        QVERIFY(!datos().tDocumentos->isEditing());
        return;
    }
    datos().RegistrarHistorico(kId, 0, TOperacionHistorico::FicheroVisto);
    const int antes = delOtro == QLatin1String("version") ? 2 : 1;
    const QString copia = ruta + QLatin1Char('.') + QString::number(antes);
    QCOMPARE(operaciones(), QStringList{QStringLiteral("DM")});
    const auto dm = Filas(base(), QStringLiteral("SELECT RUTADOCUMENTOVERSION, VERSIONDOCUMENTO "
                                                 "FROM HISTORICODOCUMENTOS"));
    QCOMPARE(dm[0][0].toString(), copia);
    QCOMPARE(dm[0][1].toInt(), antes);
    QCOMPARE(LeerFichero(copia), LeerFichero(ruta));
    QCOMPARE(enCarpeta().size(), antes + 1);
    const auto fila = Filas(base(),
                            QStringLiteral("SELECT VERSION_DOCUMENTO, FECHAMODIFICACION, "
                                           "USUARIOMODIFICACION FROM DOCUMENTOS WHERE "
                                           "IDDOCUMENTOS = :ID"),
                            {kId});
    QCOMPARE(fila[0][0].toInt(), antes + 1);
    QCOMPARE(fila[0][2].toString(), QStringLiteral("ana"));
    QCOMPARE(almacenado(),
             (QStringList{kTituloOriginal,
                          delOtro == QLatin1String("notes") ? kDeA : kNotasOriginales}));
    // The row B's browser holds is the stored one now.
    db::DataSet& t = *datos().tDocumentos;
    QCOMPARE(t.state(), db::DataSetState::Browse);
    QCOMPARE(t.fieldByName(F("VERSION_DOCUMENTO")).asInteger(), antes + 1);
    QCOMPARE(t.fieldByName(F("FECHAMODIFICACION")).value().toDateTime(), fila[0][1].toDateTime());
    QCOMPARE(t.fieldByName(F("OBSERVACIONES")).asString(), almacenado().value(1));
}

// ---- the association by name -----------------------------------------------

void TestConcurrencia::asociacionConDocumentoQueSeVa_data()
{
    QTest::addColumn<bool>("seVaElNuevo");
    QTest::newRow("el compañero") << false;
    QTest::newRow("el nuevo") << true;
}

// The other clerk is deleting one end of the pair when the sheet links them:
// no association row and no "DA" for a document that will be gone.
void TestConcurrencia::asociacionConDocumentoQueSeVa()
{
    QFETCH(bool, seVaElNuevo);
    const QString fuente = f_.archivo->filePath(QStringLiteral("escaneos/F0001.pdf"));
    EscribirFichero(fuente, "%PDF-1.4 F0001");
    Sesion().RutaFicheroOriginal = fuente;
    Sesion().ModoInicio = 2;
    documento(kId, QStringLiteral("F0001_1.pdf"));
    int nuevo = 0;
    auto borrar = [&](int id) {
        db::execute(*otro_, QStringLiteral("DELETE FROM DOCUMENTOS WHERE IDDOCUMENTOS = :ID"),
                    {{QStringLiteral("ID"), id}});
    };
    datos().PulsarGrabarDocumento = [&] {
        GrabarDocumento(datos());
        nuevo = datos().tDocumentos->fieldByName(F("IDDOCUMENTOS")).asInteger();
        borrar(seVaElNuevo ? nuevo : kId);
    };
    presentador_->Responder(Tipo::AvisoError, true);
    f_.alta([](TFormEntradaDocumentos& f) { Pulsar(f.kvBotonConfirmar); });
    otro_->transaction().commitRetaining();
    QVERIFY(nuevo != 0);
    QCOMPARE(Valor(base(), QStringLiteral("SELECT COUNT(*) FROM DOCUMENTOSASOCIADOS")).toInt(), 0);
    QCOMPARE(operaciones(), QStringList{QStringLiteral("DN")});
}

QTEST_MAIN(TestConcurrencia)
#include "tst_concurrencia.moc"
