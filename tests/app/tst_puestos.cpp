// The document browser of one clerk beside another clerk on the same module
// database (a second connection changing rows as that clerk's program
// would): every action reads the document and its folder's keys as stored at
// that moment, a document deleted meanwhile is told and left alone, and
// "Refrescar Datos" reads again the list it shows. Also what the browser's
// views show of a zero date, and the busy cursor over a whole re-sorting.

#include "OrdenPorTitulo.h"

#include <ArchivoPrueba.h>
#include <PresentadorPrueba.h>
#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QScopeGuard>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>
#include <db/TransactionUnit.h>
#include <documents/AsociarDocumentos.h>
#include <documents/MantenimientoDocumentos.h>
#include <kvDBGrid.h>
#include <kvIBQuery.h>
#include <kvModeloColumnas.h>
#include <maintenance/EjecucionDialogos.h>
#include <memory>

using namespace prueba;

namespace {

using Tipo = TPresentadorPrueba::Tipo;

const QString kInexistente = QStringLiteral(
    "\t\n\t\nEl documento ya no existe: se ha eliminado después de cargar la lista.");
const QString kCaptura = QStringLiteral("/tmp/tst_puestos_fecha_cero.png");

struct Conductor
{
    explicit Conductor(TEjecutorDialogo e) { EstablecerEjecutorDialogo(std::move(e)); }
    ~Conductor() { EstablecerEjecutorDialogo(nullptr); }
};

} // namespace

class TestPuestos : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase() { entorno_.reset(); }

    void modificarLeeLaFichaGuardada();
    void documentoEliminadoPorOtro_data();
    void documentoEliminadoPorOtro();
    void asociadoEliminadoConElDialogoAbierto_data();
    void asociadoEliminadoConElDialogoAbierto();
    void asociarConElBorradoSinConfirmar();
    void externoEliminadoConLaFichaAbierta();
    void clavesLeidasAlComprobar_data();
    void clavesLeidasAlComprobar();
    void refrescarEnLaBusqueda();
    void fechaCeroEnLasVistas_data();
    void fechaCeroEnLasVistas();
    void ordenarConCursorDeEspera();

private:
    db::Database& base() { return modulo_->sesion.BaseDatos; }
    TDatos& datos() { return modulo_->datos; }
    QString raiz() const { return archivo_->filePath(QStringLiteral("archivo")); }
    void crearDocumento(int id, const QString& cuenta, const QDateTime& fecha);
    // The browser shown, the folder clicked and the list's row of `id` clicked.
    void abrirEnDocumento(int id);
    void clicEnFila(int id);
    void pulsar(QToolButton* boton);
    // One of the browser's actions on the current document, as the clerk
    // starts it: modificar, eliminar, ver, doble (a double click in the list),
    // asociado (a double click on the associated document), asociar, externo.
    void actuar(const QString& accion);
    // The file an external association files.
    void anexo();
    // The one notice shown is that the document is gone.
    void avisadoInexistente() const;
    // What the other clerk commits.
    void otro(const QString& sql, const QVariantList& valores = {});
    QList<int> listados() { return IdsDocumentos(*datos().qDocumentos); }
    int cuenta(const QString& sql) { return Valor(base(), sql).toInt(); }
    QList<QVariantList> escritos();
    QStringList avisos() const;

    QTemporaryDir escritorio_;
    std::unique_ptr<EntornoArchivo> entorno_;
    std::unique_ptr<ModuloArchivo> modulo_;
    std::unique_ptr<db::Database> otro_;
    std::unique_ptr<TPresentadorPrueba> presentador_;
    std::unique_ptr<QTemporaryDir> archivo_;
    std::unique_ptr<TFormMantenimientoDocumentos> ventana_;
};

// No desktop program for any file: a view let through ends unseen at the
// viewer that cannot start.
void TestPuestos::initTestCase()
{
    PrepararProceso();
    SALTAR_SIN_SERVIDOR();
    QVERIFY(escritorio_.isValid());
    for (const char* variable :
         {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_DATA_DIRS", "XDG_CONFIG_DIRS"})
        qputenv(variable, QFile::encodeName(escritorio_.path()));
    entorno_ = EntornoActualizado();
}

// VENTAS / FACTURAS / 2026 (line 11) of company 1 and the commercial program:
// 101, 102 and 103, each with its file; 101 shows 102 as associated.
void TestPuestos::init()
{
    ReiniciarSesion();
    Sesion().NombreUsuario = QStringLiteral("ana");
    Sesion().IdEmpresaAdministrador = 1;
    Sesion().ProgramaOrigen = QStringLiteral("O");
    presentador_ = std::make_unique<TPresentadorPrueba>();
    archivo_ = std::make_unique<QTemporaryDir>();
    QVERIFY(archivo_->isValid());
    modulo_ = std::make_unique<ModuloArchivo>(entorno_->modulo, entorno_->comercial,
                                              entorno_->administracion);
    for (const char* tabla : {"DOCUMENTOSASOCIADOS", "HISTORICODOCUMENTOS", "DOCUMENTOS",
                              "LINEASTIPODOCUMENTOS", "TIPOSDOCUMENTOS"})
        Ejecutar(base(), QStringLiteral("DELETE FROM ") + QLatin1String(tabla));
    CrearLinea(datos(), base(), raiz(), 11, QStringLiteral("VENTAS"), QStringLiteral("FACTURAS"),
               QStringLiteral("2026"));
    const QDateTime fecha(QDate(2026, 3, 15), QTime(0, 0));
    crearDocumento(101, QStringLiteral("430001"), fecha);
    crearDocumento(102, QStringLiteral("430002"), fecha);
    crearDocumento(103, QStringLiteral("430003"), fecha);
    Ejecutar(base(), QStringLiteral("INSERT INTO DOCUMENTOSASOCIADOS (ID_DOCUMENTO, "
                                    "ID_DOCUMENTOASOCIADO) VALUES (101, 102)"));
    otro_ = std::make_unique<db::Database>();
    ConectarBase(*otro_, entorno_->modulo);
}

void TestPuestos::cleanup()
{
    EstablecerEjecutorDialogo(nullptr);
    if (ventana_ && datos().tDocumentos->isEditing())
        datos().tDocumentos->cancel();
    ventana_.reset();
    otro_.reset();
    modulo_.reset();
    presentador_.reset();
    archivo_.reset();
}

void TestPuestos::crearDocumento(int id, const QString& cuenta, const QDateTime& fecha)
{
    const QString ruta = raiz() + QStringLiteral("/VENTAS/FACTURAS/2026/f%1.txt").arg(id);
    EscribirFichero(ruta, "factura");
    Ejecutar(base(),
             QStringLiteral("INSERT INTO DOCUMENTOS (IDDOCUMENTOS, NUMERO_REGISTRO, "
                            "ID_LINEATIPODOCUMENTO, NOMBRE_FICHERO, TIPO_FICHERO, FECHAALTA, "
                            "USUARIOALTA, ID_EMPRESAADMINISTRADOR, PROGRAMAORIGEN, TITULO_FICHERO, "
                            "VERSION_DOCUMENTO, RUTAFICHERO_SERVIDOR, CUENTA, NOMBRECUENTA, "
                            "ORIGEN_DOCUMENTO, FECHA_DOCUMENTO) VALUES (:ID, :NUMERO, 11, :NOMBRE, "
                            "'T', :ALTA, 'ana', 1, 'O', :TITULO, 1, :RUTA, :CUENTA, :NOMBRECUENTA, "
                            "'FV', :FECHA)"),
             {id, id, QStringLiteral("f%1.txt").arg(id), QDateTime(QDate(2026, 1, 2), QTime(9, 0)),
              QStringLiteral("FACTURA %1").arg(id), ruta, cuenta,
              QStringLiteral("CLIENTE %1").arg(200 - id), fecha});
}

void TestPuestos::abrirEnDocumento(int id)
{
    ventana_ = std::make_unique<TFormMantenimientoDocumentos>();
    ventana_->resize(1200, 800);
    ventana_->show();
    QVERIFY(QTest::qWaitForWindowExposed(ventana_.get()));
    QTreeWidget& arbol = *ventana_->HTMLTreeListBalance;
    QTreeWidgetItem* nodo = nullptr;
    for (QTreeWidgetItemIterator it(&arbol); *it; ++it)
        if ((*it)->text(0) == QStringLiteral("  2026"))
            nodo = *it;
    QVERIFY(nodo);
    QTest::mouseClick(arbol.viewport(), Qt::LeftButton, {}, arbol.visualItemRect(nodo).center());
    QCOMPARE(listados(), (QList<int>{101, 102, 103}));
    clicEnFila(id);
}

void TestPuestos::clicEnFila(int id)
{
    TkvDBGrid& lista = *ventana_->kvDBGridLista;
    TkvIBQuery& q = *datos().qDocumentos;
    int fila = 0;
    for (q.first(); !q.eof() && q.fieldByName(QStringLiteral("IDDOCUMENTOS")).asInteger() != id;
         q.next())
        ++fila;
    const QRect celda = lista.visualRect(lista.model()->index(fila, 0));
    QVERIFY(celda.isValid());
    QTest::mouseClick(lista.viewport(), Qt::LeftButton, {}, celda.center());
    QCOMPARE(q.fieldByName(QStringLiteral("IDDOCUMENTOS")).asInteger(), id);
}

void TestPuestos::pulsar(QToolButton* boton)
{
    QVERIFY(boton->isEnabled());
    QTest::mouseClick(boton, Qt::LeftButton);
}

void TestPuestos::actuar(const QString& accion)
{
    TFormMantenimientoDocumentos& v = *ventana_;
    if (accion == QLatin1String("modificar")) {
        pulsar(v.BotonModificar);
    } else if (accion == QLatin1String("eliminar")) {
        pulsar(v.BotonEliminar);
    } else if (accion == QLatin1String("ver")) {
        pulsar(v.BitBtnVerDocumento);
    } else if (accion == QLatin1String("doble")) {
        TkvDBGrid& lista = *v.kvDBGridLista;
        QTest::mouseDClick(lista.viewport(), Qt::LeftButton, {},
                           lista.visualRect(lista.currentIndex()).center());
    } else if (accion == QLatin1String("asociado")) {
        v.PageControlDatos->setCurrentIndex(2);
        TkvDBGrid& g = *v.kvDBGridAsociados;
        const QRect celda = g.visualRect(g.model()->index(0, 1));
        QVERIFY(celda.isValid());
        QTest::mouseClick(g.viewport(), Qt::LeftButton, {}, celda.center());
        QTest::mouseDClick(g.viewport(), Qt::LeftButton, {}, celda.center());
    } else if (accion == QLatin1String("asociar")) {
        Q_EMIT v.LabelAsociarDocumentos->linkActivated(QStringLiteral("#"));
    } else {
        Q_EMIT v.LabelEnlazarFicheroExterno->linkActivated(QStringLiteral("#"));
    }
}

void TestPuestos::anexo()
{
    Sesion().RutaFicheroOriginal = archivo_->filePath(QStringLiteral("origen/anexo.pdf"));
    EscribirFichero(Sesion().RutaFicheroOriginal, "%PDF-1.4 anexo");
}

void TestPuestos::avisadoInexistente() const
{
    const QStringList textos = avisos();
    QCOMPARE(textos.size(), 1);
    QVERIFY2(textos[0].endsWith(kInexistente), qPrintable(textos[0]));
}

void TestPuestos::otro(const QString& sql, const QVariantList& valores)
{
    Ejecutar(*otro_, sql, valores);
}

// Every association and history row: what the browser's actions write.
QList<QVariantList> TestPuestos::escritos()
{
    QList<QVariantList> filas = Filas(base(), QStringLiteral("SELECT ID_DOCUMENTO, "
                                                             "ID_DOCUMENTOASOCIADO FROM "
                                                             "DOCUMENTOSASOCIADOS ORDER BY 1, 2"));
    filas << Filas(base(), QStringLiteral("SELECT ID_DOCUMENTO, TIPOOPERACION FROM "
                                          "HISTORICODOCUMENTOS ORDER BY 1, 2"));
    return filas;
}

QStringList TestPuestos::avisos() const
{
    QStringList textos;
    for (const auto& llamada : presentador_->De(Tipo::Aviso))
        textos << llamada.aviso.Texto;
    return textos;
}

// Another clerk saved the title after this clerk's list reached the row: the
// sheet starts from the stored title, and saving the notes keeps it.
void TestPuestos::modificarLeeLaFichaGuardada()
{
    FichaPrueba ficha(datos());
    abrirEnDocumento(101);
    otro(QStringLiteral("UPDATE DOCUMENTOS SET TITULO_FICHERO = 'TITULO DE A', "
                        "FECHAMODIFICACION = CURRENT_TIMESTAMP WHERE IDDOCUMENTOS = 101"));
    pulsar(ventana_->BotonModificar);
    QCOMPARE(ficha.ediciones, 1);
    TkvIBDataSet& t = *datos().tDocumentos;
    QVERIFY(t.isEditing());
    QCOMPARE(t.fieldByName(QStringLiteral("TITULO_FICHERO")).asString(),
             QStringLiteral("TITULO DE A"));
    t.fieldByName(QStringLiteral("OBSERVACIONES")).setValue(QStringLiteral("NOTAS DE B"));
    pulsar(ventana_->BotonGrabar);
    QVERIFY(!t.isEditing());
    const auto fila = Filas(*otro_, QStringLiteral("SELECT TITULO_FICHERO, OBSERVACIONES FROM "
                                                   "DOCUMENTOS WHERE IDDOCUMENTOS = 101"));
    QCOMPARE(fila,
             (QList<QVariantList>{{QStringLiteral("TITULO DE A"), QStringLiteral("NOTAS DE B")}}));
    QVERIFY(presentador_->llamadas.isEmpty());
}

void TestPuestos::documentoEliminadoPorOtro_data()
{
    QTest::addColumn<QString>("accion");
    QTest::newRow("edit from the list") << "modificar";
    QTest::newRow("delete") << "eliminar";
    QTest::newRow("view") << "ver";
    QTest::newRow("view by a double click") << "doble";
    QTest::newRow("associate") << "asociar";
    QTest::newRow("external association") << "externo";
}

// The other clerk deleted 101 after this clerk's list reached it: nothing is
// written, no sheet, dialog or viewer opens, the clerk is told and the list
// drops the row.
void TestPuestos::documentoEliminadoPorOtro()
{
    QFETCH(QString, accion);
    FichaPrueba ficha(datos());
    anexo();
    bool dialogo = false;
    Conductor conductor([&](QDialog&) {
        dialogo = true;
        return int(QDialog::Rejected);
    });
    abrirEnDocumento(101);
    const auto antes = escritos();
    otro(QStringLiteral("DELETE FROM DOCUMENTOS WHERE IDDOCUMENTOS = 101"));
    actuar(accion);
    avisadoInexistente();
    QVERIFY(presentador_->De(Tipo::AvisoError).isEmpty());
    QVERIFY(presentador_->De(Tipo::Entrada).isEmpty());
    QCOMPARE(ficha.ediciones + ficha.altas, 0);
    QVERIFY(!dialogo);
    QVERIFY(!datos().tDocumentos->isEditing());
    QCOMPARE(escritos(), antes);
    QCOMPARE(cuenta(QStringLiteral("SELECT COUNT(*) FROM DOCUMENTOS")), 2);
    QCOMPARE(listados(), (QList<int>{102, 103}));
}

void TestPuestos::asociadoEliminadoConElDialogoAbierto_data()
{
    QTest::addColumn<int>("eliminado");
    QTest::newRow("the candidate") << 103;
    QTest::newRow("the document associated to") << 101;
}

// Either end of the pair deleted by the other clerk while the dialog is open:
// "&Aceptar" writes no pair and no "DA" row, and says so.
void TestPuestos::asociadoEliminadoConElDialogoAbierto()
{
    QFETCH(int, eliminado);
    abrirEnDocumento(101);
    const auto antes = escritos();
    QList<int> candidatos;
    Conductor conductor([&](QDialog& d) {
        auto& dialogo = static_cast<TFormAsociarDocumentos&>(d);
        TkvIBQuery& q = *datos().qListaDocumentos;
        if (!q.locate(QStringLiteral("IDDOCUMENTOS"), 103))
            return int(QDialog::Rejected);
        otro(QStringLiteral("DELETE FROM DOCUMENTOS WHERE IDDOCUMENTOS = :ID"), {eliminado});
        presentador_->Responder(Tipo::AvisoError, true);
        dialogo.kvBotonAceptar->click();
        candidatos = IdsDocumentos(q);
        return dialogo.result();
    });
    Q_EMIT ventana_->LabelAsociarDocumentos->linkActivated(QStringLiteral("#"));
    QCOMPARE(presentador_->Pendientes(), 0);
    avisadoInexistente();
    QCOMPARE(escritos(), antes);
    if (eliminado == 103)
        QCOMPARE(candidatos, (QList<int>{102}));
    QVERIFY(!listados().contains(eliminado));
}

// The other clerk's delete of the candidate is not committed yet when
// "&Aceptar" is pressed: the pair waits for no one and is not written beside
// it; the clerk is told the row is in use, and the delete then commits.
void TestPuestos::asociarConElBorradoSinConfirmar()
{
    abrirEnDocumento(101);
    const auto antes = escritos();
    db::TransactionUnit borrado(*otro_);
    Conductor conductor([&](QDialog& d) {
        auto& dialogo = static_cast<TFormAsociarDocumentos&>(d);
        if (!datos().qListaDocumentos->locate(QStringLiteral("IDDOCUMENTOS"), 103))
            return int(QDialog::Rejected);
        db::execute(*otro_, QStringLiteral("DELETE FROM DOCUMENTOS WHERE IDDOCUMENTOS = 103"));
        presentador_->Responder(Tipo::AvisoError, true);
        dialogo.kvBotonAceptar->click();
        return dialogo.result();
    });
    Q_EMIT ventana_->LabelAsociarDocumentos->linkActivated(QStringLiteral("#"));
    const auto errores = presentador_->De(Tipo::AvisoError);
    QCOMPARE(errores.size(), 2);
    QVERIFY2((errores[1].error.TextoCorto + errores[1].error.TextoLargo)
                 .contains(QStringLiteral("Coincidencia en el uso del registro")),
             qPrintable(errores[1].error.TextoLargo));
    borrado.commit();
    QCOMPARE(escritos(), antes);
}

// The document to join deleted while the entry sheet files the new one: the
// new one stays filed, alone, and the clerk is told.
void TestPuestos::externoEliminadoConLaFichaAbierta()
{
    FichaPrueba ficha(datos());
    anexo();
    ficha.alAbrir = [this] {
        otro(QStringLiteral("DELETE FROM DOCUMENTOS WHERE IDDOCUMENTOS = 101"));
    };
    abrirEnDocumento(101);
    Q_EMIT ventana_->LabelEnlazarFicheroExterno->linkActivated(QStringLiteral("#"));
    QCOMPARE(ficha.altas, 1);
    const int nuevo = Sesion().IdDocumentoInsertado;
    QVERIFY(nuevo > 0);
    avisadoInexistente();
    QCOMPARE(Filas(base(), QStringLiteral("SELECT ID_DOCUMENTO, ID_DOCUMENTOASOCIADO FROM "
                                          "DOCUMENTOSASOCIADOS")),
             (QList<QVariantList>{{101, 102}}));
    QCOMPARE(cuenta(QStringLiteral("SELECT COUNT(*) FROM HISTORICODOCUMENTOS WHERE "
                                   "TIPOOPERACION = 'DA'")),
             0);
    const QList<int> ids = listados();
    QCOMPARE(ids.size(), 3);
    QVERIFY(ids.contains(nuevo) && !ids.contains(101));
    QVERIFY(!Sesion().AsociandoDocumento);
}

void TestPuestos::clavesLeidasAlComprobar_data()
{
    QTest::addColumn<QString>("accion");
    QTest::addColumn<QString>("columna");
    QTest::addColumn<bool>("puesta");
    QTest::addColumn<QString>("titulo");
    const QString escritura = QStringLiteral("Necesita Clave de Escritura");
    const QString lectura = QStringLiteral("Necesita Clave de Lectura");
    const struct
    {
        const char* nombre;
        const char* accion;
        const char* columna;
        QString titulo;
    } acciones[] = {{"edit", "modificar", "CLAVE_ESCRITURA", escritura},
                    {"delete", "eliminar", "CLAVE_ESCRITURA", escritura},
                    {"view", "ver", "CLAVE_LECTURA", lectura},
                    {"associated view", "asociado", "CLAVE_LECTURA", lectura}};
    for (const auto& a : acciones) {
        QTest::addRow("%s, key set meanwhile", a.nombre)
            << QString::fromLatin1(a.accion) << QString::fromLatin1(a.columna) << true << a.titulo;
        QTest::addRow("%s, key removed meanwhile", a.nombre)
            << QString::fromLatin1(a.accion) << QString::fromLatin1(a.columna) << false << a.titulo;
    }
}

// The other clerk sets or removes the folder's key after this clerk's list
// was read: the check asks for the key as stored.
void TestPuestos::clavesLeidasAlComprobar()
{
    QFETCH(QString, accion);
    QFETCH(QString, columna);
    QFETCH(bool, puesta);
    QFETCH(QString, titulo);
    const QString fijar = QStringLiteral("UPDATE LINEASTIPODOCUMENTOS SET %1 = :CLAVE WHERE "
                                         "IDLINEASTIPODOCUMENTOS = 11")
                              .arg(columna);
    if (!puesta)
        Ejecutar(base(), fijar, {QStringLiteral("secreta")});
    FichaPrueba ficha(datos());
    abrirEnDocumento(101);
    otro(fijar, {puesta ? QVariant(QStringLiteral("secreta")) : QVariant()});
    // A wrong answer where a key is asked; the delete's question answered no.
    if (puesta)
        presentador_->ResponderTexto(Tipo::Entrada, QStringLiteral("mala"));
    else if (accion == QLatin1String("eliminar"))
        presentador_->Responder(Tipo::AvisoError, false);
    actuar(accion);
    QCOMPARE(presentador_->Pendientes(), 0);
    const auto preguntas = presentador_->De(Tipo::Entrada);
    QCOMPARE(preguntas.size(), puesta ? 1 : 0);
    if (puesta)
        QCOMPARE(preguntas[0].entrada.Titulo, titulo);
    QCOMPARE(ficha.ediciones, accion == QLatin1String("modificar") && !puesta ? 1 : 0);
    QCOMPARE(cuenta(QStringLiteral("SELECT COUNT(*) FROM DOCUMENTOS")), 3);
}

// Switched to the search page without "Buscar", the button reads again the
// folder's list it shows: the same documents and the one the other clerk
// filed meanwhile.
void TestPuestos::refrescarEnLaBusqueda()
{
    abrirEnDocumento(102);
    ventana_->PageControlPrincipal->setCurrentIndex(1);
    QCOMPARE(listados(), (QList<int>{101, 102, 103}));
    otro(QStringLiteral("INSERT INTO DOCUMENTOS (IDDOCUMENTOS, NUMERO_REGISTRO, "
                        "ID_LINEATIPODOCUMENTO, NOMBRE_FICHERO, TIPO_FICHERO, FECHAALTA, "
                        "USUARIOALTA, ID_EMPRESAADMINISTRADOR, PROGRAMAORIGEN, TITULO_FICHERO, "
                        "VERSION_DOCUMENTO) VALUES (104, 104, 11, 'f104.txt', 'T', "
                        "CURRENT_TIMESTAMP, 'luis', 1, 'O', 'FACTURA 104', 1)"));
    TkvIBQuery& q = *datos().qDocumentos;
    QVERIFY(q.locate(QStringLiteral("IDDOCUMENTOS"), 102));
    pulsar(ventana_->BotonRefrescar);
    QCOMPARE(q.fieldByName(QStringLiteral("IDDOCUMENTOS")).asInteger(), 102);
    QCOMPARE(listados(), (QList<int>{101, 102, 103, 104}));
    QVERIFY(presentador_->llamadas.isEmpty());
}

void TestPuestos::fechaCeroEnLasVistas_data()
{
    QTest::addColumn<bool>("cero");
    QTest::addColumn<bool>("asociado");
    QTest::newRow("the list's document, zero date") << true << false;
    QTest::newRow("the list's document, a real date") << false << false;
    QTest::newRow("an associated document, zero date") << true << true;
    QTest::newRow("an associated document, a real date") << false << true;
}

// "Fecha Documento" of "&2 Datos Adicionales": a zero date stands for none,
// for the list's document and for the associated one the small grid shows.
void TestPuestos::fechaCeroEnLasVistas()
{
    QFETCH(bool, cero);
    QFETCH(bool, asociado);
    const QDateTime fecha = cero ? QDateTime(QDate(1899, 12, 30), QTime(0, 0))
                                 : QDateTime(QDate(2026, 3, 15), QTime(0, 0));
    Ejecutar(base(),
             QStringLiteral("UPDATE DOCUMENTOS SET FECHA_DOCUMENTO = :FECHA WHERE IDDOCUMENTOS = "
                            ":ID"),
             {fecha, asociado ? 102 : 101});
    abrirEnDocumento(101);
    TFormMantenimientoDocumentos& v = *ventana_;
    v.PageControlDatos->setCurrentIndex(1);
    QApplication::processEvents();
    if (asociado) {
        TkvDBGrid& g = *v.kvDBGridDocAso2;
        QTest::mouseClick(g.viewport(), Qt::LeftButton, {},
                          g.visualRect(g.model()->index(0, 0)).center());
        QCOMPARE(v.FuenteDatosEnlazada(), 2);
    }
    QCOMPARE(v.TextoVista(QStringLiteral("FECHA_DOCUMENTO")),
             cero ? QString() : QStringLiteral("15/03/2026"));
    if (cero && !asociado)
        QVERIFY(v.PageControlDatos->grab().save(kCaptura));
}

// Re-sorting by a column from its title's menu: the busy cursor stays on
// while the list is read up to the document it stood on.
void TestPuestos::ordenarConCursorDeEspera()
{
    abrirEnDocumento(101);
    TFormMantenimientoDocumentos& v = *ventana_;
    TkvIBQuery& q = *datos().qDocumentos;
    QList<bool> ocupado;
    q.afterScroll = [&ocupado](db::DataSet&) {
        ocupado << (QGuiApplication::overrideCursor() != nullptr);
    };
    auto restaurar = qScopeGuard([&q] { q.afterScroll = nullptr; });
    QVERIFY(
        OrdenarPorTitulo(*v.kvDBGridLista, QStringLiteral("NOMBRECUENTA"), *v.PopupMenuOrdenar, 0));
    QCOMPARE(v.PopupMenuOrdenar->actions().at(0)->text(),
             QStringLiteral("Ordenar Ascendente por el Campo:   Nombre Cuenta"));
    QVERIFY(!ocupado.isEmpty());
    QVERIFY(!ocupado.contains(false));
    QCOMPARE(QGuiApplication::overrideCursor(), nullptr);
    QCOMPARE(q.fieldByName(QStringLiteral("IDDOCUMENTOS")).asInteger(), 101);
    restaurar.dismiss();
    q.afterScroll = nullptr;
    // By name: CLIENTE 97 (103), 98 (102), 99 (101).
    QList<int> orden;
    for (q.first(); !q.eof(); q.next())
        orden << q.fieldByName(QStringLiteral("IDDOCUMENTOS")).asInteger();
    QCOMPARE(orden, (QList<int>{103, 102, 101}));
}

QTEST_MAIN(TestPuestos)
#include "tst_puestos.moc"
