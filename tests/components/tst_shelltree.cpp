// The folder tree: masks, name order, nearest folder, the places root, lazy
// reading, following the disk, renames that stay in their folder, and the
// folder menu's commands.

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWheelEvent>
#include <RespuestasGuion.h>
#include <ShellMenu.h>
#include <ShellNombres.h>
#include <ShellTree.h>
#include <optional>

namespace {

// Timeout in milliseconds for every QTRY_* wait below; those macros return as soon as their
// condition holds, so a passing run seldom waits the full 15 seconds.
constexpr int espera = 15000; // a guard against hanging, not a timing check

// The scripted presenter, answering names too.
class Guion : public RespuestasGuion
{
public:
    // Each request records its title and initial text, then hands out the next queued answer,
    // first in, first out. With textos = {"Nueva 1"}, the first call returns "Nueva 1" and every
    // later call returns nullopt, which callers treat as a cancelled prompt.
    std::optional<QString> PedirTexto(const QString& titulo, const QString&,
                                      const QString& inicial) override
    {
        pedidos.append(titulo);
        iniciales.append(inicial);
        if (textos.isEmpty())
            return std::nullopt;
        return textos.takeFirst();
    }
    // Answers consumed from the front; a queued std::nullopt also acts as a cancel, as the
    // "cancelada" row of menuNuevaCarpeta uses.
    QList<std::optional<QString>> textos;
    // Title of each prompt in call order, so a test can check that exactly one prompt was shown.
    QStringList pedidos;
    // Text each prompt was prefilled with, used to check that renaming proposes the current name.
    QStringList iniciales;
};

// An environment variable set for one test and put back after it.
class Entorno
{
public:
    // Whether the variable was set is recorded apart from its bytes, because qgetenv gives an
    // empty array both for an unset variable and for one set to empty; the destructor needs the
    // difference to restore either state.
    Entorno(const char* nombre, const QString& valor)
        : nombre_(nombre), habia_(qEnvironmentVariableIsSet(nombre)), antes_(qgetenv(nombre))
    {
        qputenv(nombre, valor.toLocal8Bit());
    }
    // Restores the earlier value, or removes the variable if it was unset. Declared after a
    // QTemporaryDir, it is destroyed first, so the environment is restored before the folder goes.
    ~Entorno()
    {
        if (habia_)
            qputenv(nombre_, antes_);
        else
            qunsetenv(nombre_);
    }

private:
    // Only the pointer is kept, so the name must outlive the object; every use here passes a
    // string literal.
    const char* nombre_;
    bool habia_;
    QByteArray antes_;
};

// Writes exactly tamano bytes of 'x', so file sizes are known, such as 100, 200 and 300 for the
// size order. QFile closes the file when f goes out of scope.
void crearFichero(const QString& ruta, qint64 tamano)
{
    QFile f(ruta);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(QByteArray(tamano, 'x'));
}

// <temporary>/raiz/ alfa/uno/hoja, beta/ (empty), .oculta/, enlace -> alfa, fichero.txt
struct Arbol
{
    // Removed with all its contents when the fixture is destroyed; it is declared first so it
    // exists before raiz is built from its path.
    QTemporaryDir dir;
    // Absolute, cleaned path of the raiz subfolder, so tree paths compare equal to it exactly.
    QString raiz;
    // Scripted answers and recorded prompts and messages for the tests that use this fixture.
    Guion guion;

    Arbol()
    {
        // One level down, so that what lies beside the root is ours too.
        raiz = QDir::cleanPath(dir.path()) + QStringLiteral("/raiz");
        // mkpath creates the intermediate folders, so alfa/uno/hoja gives three nested levels.
        // alfa then has a subfolder and beta has none, which the expander checks rely on.
        QDir d(raiz);
        d.mkpath(QStringLiteral("alfa/uno/hoja"));
        d.mkpath(QStringLiteral("beta"));
        d.mkpath(QStringLiteral(".oculta"));
        // A symbolic link to alfa, absolute target. The tree leaves it out, as
        // ocultasEnlacesYFicheros and the "por un enlace" row of ruta expect.
        QFile::link(d.filePath(QStringLiteral("alfa")), d.filePath(QStringLiteral("enlace")));
        // A 10-byte file at the root, listed only when TF_NONFOLDERS is set.
        crearFichero(d.filePath(QStringLiteral("fichero.txt")), 10);
    }
    // Joins with '/' and does no cleaning: "alfa/../beta" stays as typed, and ruta("..") names the
    // temporary folder that holds raiz.
    QString ruta(const QString& relativa) const { return raiz + QLatin1Char('/') + relativa; }
};

// A tree whose root is the fixture's folder.
std::unique_ptr<TShellTree> arbolSobre(const QString& raiz)
{
    // Without these two calls the tree starts at the places root, as raizDeLugares shows; here the
    // given folder becomes the root.
    auto arbol = std::make_unique<TShellTree>();
    arbol->SetRootUsePIDL(false);
    arbol->SetRootDir(raiz);
    return arbol;
}

// Column-0 texts of the direct children in display order, so one comparison checks both the set
// and the sort. Children not yet read are absent, so an unexpanded node gives an empty list.
QStringList nombres(const TShellnode* nodo)
{
    QStringList resultado;
    for (int i = 0; i < nodo->childCount(); ++i)
        resultado.append(nodo->child(i)->text(0));
    return resultado;
}

// Snapshot of a folder that includes hidden entries but not . and .., sorted by name. Comparing
// snapshots taken before and after shows that a refused operation left the disk untouched.
QStringList entradas(const QString& carpeta)
{
    return QDir(carpeta).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot,
                                   QDir::Name);
}

} // namespace

// QTest runs the private slots in declaration order. Each *_data slot supplies the rows for the
// slot of the same name without the suffix, and that slot runs once per row.
class TestShellTree : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void mascara_data();
    void mascara();
    void listaDeMascaras();
    void ordenDeNombres_data();
    void ordenDeNombres();
    void carpetaMasCercana_data();
    void carpetaMasCercana();
    void puntosDeMontaje_data();
    void puntosDeMontaje();

    void hijosLeidosAlExpandir();
    void ocultasEnlacesYFicheros();
    void ordenDelArbol();
    void mascarasDelArbol();
    void ruta_data();
    void ruta();
    void raizDeLugares();
    void ruedaPorPaginas();

    void sigueLosCambiosDelDisco();
    void vigilaSoloLoDesplegado();

    void renombrar_data();
    void renombrar();
    void renombrarEnSitio();

    void menuNuevaCarpeta_data();
    void menuNuevaCarpeta();
    void menuCambiarNombre();
    void menuPapelera();
    void menuCopiarRutaAbrirYPropiedades();
    void menuDeLugarFijo();
    void menuDesdeElArbol();
};

// --- names and paths ---

void TestShellTree::mascara_data()
{
    // The rows fix the mask rules. Case and accents are ignored; '*' matches any run of
    // characters, including none; '?' matches exactly one character; the whole name must match.
    // "*.*" requires a dot, while "*" alone does not. In "abcdefdef" against "abc*def", the star
    // takes the first "def" so that the last literal ends the name.
    QTest::addColumn<QString>("nombre");
    QTest::addColumn<QString>("mascara");
    QTest::addColumn<bool>("coincide");
    QTest::newRow("extension tras un punto anterior") << "a.config.c"
                                                      << "*.c" << true;
    QTest::newRow("extension en otra letra") << "A.CONFIG.C"
                                             << "*.c" << true;
    QTest::newRow("extension que no es") << "a.config"
                                         << "*.c" << false;
    QTest::newRow("estrella punto estrella con punto") << "informe.txt"
                                                       << "*.*" << true;
    QTest::newRow("estrella punto estrella sin punto") << "LEEME"
                                                       << "*.*" << false;
    QTest::newRow("estrella sola") << "LEEME"
                                   << "*" << true;
    QTest::newRow("literal igual sin caso") << "Leeme.TXT"
                                            << "leeme.txt" << true;
    QTest::newRow("literal mas corto") << "leeme.txt2"
                                       << "leeme.txt" << false;
    QTest::newRow("literal estrella literal") << "abcXYZdef"
                                              << "ABC*DEF" << true;
    QTest::newRow("literal estrella literal juntos") << "abcdef"
                                                     << "abc*def" << true;
    QTest::newRow("segundo literal repetido") << "abcdefdef"
                                              << "abc*def" << true;
    QTest::newRow("resto tras el literal") << "abcdefx"
                                           << "abc*def" << false;
    QTest::newRow("interrogantes") << "a.b"
                                   << "?.?" << true;
    QTest::newRow("interrogante es uno") << "ab.b"
                                         << "?.?" << false;
    QTest::newRow("varias estrellas") << "aXbYc"
                                      << "a*b*c" << true;
    QTest::newRow("falta el ultimo") << "abc"
                                     << "a*b*c*d" << false;
    QTest::newRow("estrella final") << "datos2023.xls"
                                    << "datos*" << true;
    QTest::newRow("prefijo que falta") << "xdatos.xls"
                                       << "datos*" << false;
    QTest::newRow("acento sin caso") << "ÁRBOL.pdf"
                                     << "árbol.*" << true;
}

void TestShellTree::mascara()
{
    QFETCH(QString, nombre);
    QFETCH(QString, mascara);
    QFETCH(bool, coincide);
    // Each row makes exactly one call, so a row name points to a single rule.
    QCOMPARE(CoincideMascara(nombre, mascara), coincide);
}

void TestShellTree::listaDeMascaras()
{
    // Each piece is trimmed, empty pieces between semicolons are dropped, and case is kept. A
    // blank string yields the single mask "*.*".
    QCOMPARE(PartirMascaras(QStringLiteral(" *.pdf ; ;*.JPG ")),
             QStringList({QStringLiteral("*.pdf"), QStringLiteral("*.JPG")}));
    QCOMPARE(PartirMascaras(QStringLiteral("  ")), QStringList({QStringLiteral("*.*")}));
    const QStringList lista = PartirMascaras(QStringLiteral("*.pdf;*.jpg"));
    // A name passes when any mask in the list matches: "foto.JPG" passes through "*.jpg"
    // regardless of case.
    QVERIFY(CoincideMascaras(QStringLiteral("foto.JPG"), lista));
    QVERIFY(!CoincideMascaras(QStringLiteral("foto.png"), lista));
}

void TestShellTree::ordenDeNombres_data()
{
    // CompararNombres gives -1, 0 or 1. Runs of digits order by value: "carpeta 2" comes before
    // "carpeta 10". A run of twenty nines still comes before 10^20, past what a 64-bit integer
    // holds. Letters ignore case, an accented letter sorts beside its base letter, and digits come
    // before letters. Case, or a leading zero as in "f01" against "f1", separates names that
    // otherwise tie, so only identical names give 0.
    QTest::addColumn<QString>("a");
    QTest::addColumn<QString>("b");
    QTest::addColumn<int>("esperado");
    QTest::newRow("numeros por valor") << "carpeta 2"
                                       << "carpeta 10" << -1;
    QTest::newRow("numeros largos") << "x99999999999999999999"
                                    << "x100000000000000000000" << -1;
    QTest::newRow("sin caso") << "alfa"
                              << "Beta" << -1;
    QTest::newRow("acentos junto a su letra") << "árbol"
                                              << "Banco" << -1;
    QTest::newRow("cifras antes que letras") << "2024"
                                             << "abc" << -1;
    QTest::newRow("prefijo antes") << "abc"
                                   << "abcd" << -1;
    QTest::newRow("iguales") << "Docs"
                             << "Docs" << 0;
    // Only equal names are equal: siblings never tie.
    QTest::newRow("solo el caso distinto") << "docs"
                                           << "Docs" << 1;
    QTest::newRow("ceros delante") << "f01"
                                   << "f1" << -1;
}

void TestShellTree::ordenDeNombres()
{
    QFETCH(QString, a);
    QFETCH(QString, b);
    QFETCH(int, esperado);
    QCOMPARE(CompararNombres(a, b), esperado);
    // Swapping the arguments must negate the result; for "iguales", -0 is still 0.
    QCOMPARE(CompararNombres(b, a), -esperado);
}

void TestShellTree::carpetaMasCercana_data()
{
    // A path here climbs up to its nearest existing folder. A file is not a folder, so
    // "fichero.txt/x" gives the fixture root. An absolute path with nothing existing ends at "/",
    // and an empty path gives an empty result.
    QTest::addColumn<QString>("ruta");     // relative to the fixture unless absolute
    QTest::addColumn<QString>("esperada"); // ditto; "-" for empty
    QTest::newRow("existe") << "alfa/uno"
                            << "alfa/uno";
    QTest::newRow("falta el final") << "alfa/uno/no/existe"
                                    << "alfa/uno";
    QTest::newRow("un fichero") << "fichero.txt/x"
                                << ".";
    QTest::newRow("con puntos") << "alfa/../beta/./nada"
                                << "beta";
    QTest::newRow("nada existe") << "/no/existe/en/ningun/sitio"
                                 << "/";
    QTest::newRow("vacia") << ""
                           << "-";
    // The '@' is stripped and "alfa/nada" is passed as a relative path. Resolved against the
    // current folder (the fixture), it yields the absolute path of alfa.
    QTest::newRow("relativa") << "@alfa/nada"
                              << "alfa";
}

void TestShellTree::carpetaMasCercana()
{
    QFETCH(QString, ruta);
    QFETCH(QString, esperada);
    Arbol f;
    // The current folder moves into the fixture so relative rows resolve there. It is restored
    // before the QCOMPARE, because a failing comparison returns at once and would leave the
    // process inside a folder about to be deleted.
    const QString antes = QDir::currentPath();
    QDir::setCurrent(f.raiz);
    // Empty and absolute strings pass through unchanged; others become cleaned fixture paths. For
    // example, "alfa/../beta/./nada" becomes <raiz>/beta/nada, and "." becomes the root itself.
    const auto absoluta = [&](const QString& r) {
        if (r.isEmpty() || r.startsWith(QLatin1Char('/')))
            return r;
        return QDir::cleanPath(f.ruta(r));
    };
    QString pedida = ruta.startsWith(QLatin1Char('@')) ? ruta.mid(1) : absoluta(ruta);
    const QString resultado = CarpetaExistenteMasCercana(pedida);
    QDir::setCurrent(antes);
    // "-" in the data stands for an empty QString.
    QCOMPARE(resultado, esperada == u"-" ? QString() : absoluta(esperada));
}

void TestShellTree::puntosDeMontaje_data()
{
    // The input uses the mountinfo line format, where the fifth field is the mount point and a
    // space is escaped as \040. The expected list keeps the decoded points under /media,
    // /run/media and below /mnt, each once and in file order. It drops "/", /proc, /mnt itself,
    // the mount in the home folder and the short line.
    QTest::addColumn<QByteArray>("mountinfo");
    QTest::addColumn<QStringList>("puntos");
    const QByteArray tipico = "22 1 8:1 / / rw,relatime shared:1 - ext4 /dev/sda1 rw\n"
                              "23 22 0:5 / /proc rw shared:2 - proc proc rw\n"
                              "40 22 8:17 / /media/ana/MI\\040DISCO rw - vfat /dev/sdb1 rw\n"
                              "41 22 8:33 / /run/media/ana/usb rw - ext4 /dev/sdc1 rw\n"
                              "42 22 8:49 / /mnt rw - ext4 /dev/sdd1 rw\n"
                              "43 22 8:50 / /mnt/copias rw - ext4 /dev/sdd2 rw\n"
                              "44 22 8:50 / /mnt/copias rw - ext4 /dev/sdd2 rw\n"
                              "45 22 0:30 / /home/ana/media rw - tmpfs tmpfs rw\n"
                              "corta\n";
    QTest::newRow("tipico") << tipico
                            << QStringList({QStringLiteral("/media/ana/MI DISCO"),
                                            QStringLiteral("/run/media/ana/usb"),
                                            QStringLiteral("/mnt/copias")});
    // Empty input gives an empty list, not an error.
    QTest::newRow("vacio") << QByteArray() << QStringList();
}

void TestShellTree::puntosDeMontaje()
{
    QFETCH(QByteArray, mountinfo);
    QFETCH(QStringList, puntos);
    QCOMPARE(PuntosDeMontajeVisibles(mountinfo), puntos);
}

// --- the tree ---

void TestShellTree::hijosLeidosAlExpandir()
{
    Arbol f;
    auto arbol = arbolSobre(f.raiz);
    TShellnode* raiz = arbol->Raiz();
    // Equal as strings because the fixture path was cleaned.
    QCOMPARE(raiz->Ruta(), f.raiz);
    QCOMPARE(arbol->RootDir(), f.raiz);
    // The root starts expanded, so its children are read at once. Under the default options,
    // .oculta, the link and the file are not listed.
    QVERIFY(raiz->isExpanded());
    QCOMPARE(nombres(raiz), QStringList({QStringLiteral("alfa"), QStringLiteral("beta")}));

    TShellnode* alfa = arbol->BuscarNodo(f.ruta(QStringLiteral("alfa")));
    TShellnode* beta = arbol->BuscarNodo(f.ruta(QStringLiteral("beta")));
    QVERIFY(alfa && beta);
    // Known to hold something, but not read.
    QCOMPARE(alfa->childCount(), 0);
    // The expander reflects whether a subfolder exists without creating any children: alfa shows
    // one, and the empty beta does not.
    QCOMPARE(alfa->childIndicatorPolicy(), QTreeWidgetItem::ShowIndicator);
    QCOMPARE(beta->childIndicatorPolicy(), QTreeWidgetItem::DontShowIndicator);
    // BuscarNodo finds only nodes already read and does not read the disk, so alfa/uno stays
    // unknown until alfa expands.
    QVERIFY(!arbol->BuscarNodo(f.ruta(QStringLiteral("alfa/uno"))));

    // Expanding reads exactly one level: uno appears, but hoja stays unread until uno itself
    // expands.
    alfa->setExpanded(true);
    QCOMPARE(nombres(alfa), QStringList({QStringLiteral("uno")}));
    TShellnode* uno = alfa->Hijo(0);
    QCOMPARE(uno->Ruta(), f.ruta(QStringLiteral("alfa/uno")));
    QCOMPARE(uno->childCount(), 0);
    QVERIFY(!arbol->BuscarNodo(f.ruta(QStringLiteral("alfa/uno/hoja"))));
}

void TestShellTree::ocultasEnlacesYFicheros()
{
    Arbol f;
    auto arbol = arbolSobre(f.raiz);
    // SetOptions replaces the whole option set and rebuilds the listing at once; the next line
    // reads the root without expanding again. ".oculta" sorts first.
    arbol->SetOptions(TF_FOLDERS | TF_HIDDEN);
    QCOMPARE(nombres(arbol->Raiz()), QStringList({QStringLiteral(".oculta"), QStringLiteral("alfa"),
                                                  QStringLiteral("beta")}));
    // TF_HIDDEN is not in this set, so .oculta disappears again.
    arbol->SetOptions(TF_FOLDERS | TF_NONFOLDERS);
    // The link to a folder is left out, as shortcuts are; files come last.
    QCOMPARE(nombres(arbol->Raiz()), QStringList({QStringLiteral("alfa"), QStringLiteral("beta"),
                                                  QStringLiteral("fichero.txt")}));
    // Files are listed as nodes of type Fichero, and BuscarNodo finds them like folders.
    QCOMPARE(arbol->BuscarNodo(f.ruta(QStringLiteral("fichero.txt")))->Tipo(), TTipoNodo::Fichero);
    // beta is empty, but with files listed its indicator is still right.
    QCOMPARE(arbol->BuscarNodo(f.ruta(QStringLiteral("beta")))->childIndicatorPolicy(),
             QTreeWidgetItem::DontShowIndicator);
}

void TestShellTree::ordenDelArbol()
{
    // A separate temporary folder, so these are the only entries.
    QTemporaryDir dir;
    QDir d(dir.path());
    // Created out of order, so the test cannot pass merely because the disk lists names in
    // creation order.
    for (const char* nombre : {"10", "Beta", "2", "árbol", "alfa"})
        d.mkdir(QString::fromUtf8(nombre));
    // Sizes 300, 100 and 200 give the descending size order b.txt, c.doc, a.pdf.
    crearFichero(d.filePath(QStringLiteral("b.txt")), 300);
    crearFichero(d.filePath(QStringLiteral("a.pdf")), 100);
    crearFichero(d.filePath(QStringLiteral("c.doc")), 200);
    auto arbol = arbolSobre(dir.path());
    arbol->SetOptions(TF_FOLDERS | TF_NONFOLDERS);
    // Folder order from the name rules: "2" before "10" by value, digits before letters, "alfa"
    // before "árbol" (l before r once á counts as a), and "árbol" before "Beta".
    const QStringList carpetas{QStringLiteral("2"), QStringLiteral("10"), QStringLiteral("alfa"),
                               QStringLiteral("árbol"), QStringLiteral("Beta")};
    // Files come after all folders, by name ascending by default.
    QCOMPARE(nombres(arbol->Raiz()),
             carpetas + QStringList({QStringLiteral("a.pdf"), QStringLiteral("b.txt"),
                                     QStringLiteral("c.doc")}));
    // Each setter reorders straight away; sizes 300, 200 and 100 give b.txt, c.doc, a.pdf.
    arbol->SetFileSortType(so_Size);
    arbol->SetFileSortOrder(so_Descending);
    // Folders stay first and by name: the order applies to files.
    QCOMPARE(nombres(arbol->Raiz()),
             carpetas + QStringList({QStringLiteral("b.txt"), QStringLiteral("c.doc"),
                                     QStringLiteral("a.pdf")}));
    // The expected order follows the extensions doc, pdf, txt.
    arbol->SetFileSortType(so_Type);
    arbol->SetFileSortOrder(so_Ascending);
    QCOMPARE(nombres(arbol->Raiz()),
             carpetas + QStringList({QStringLiteral("c.doc"), QStringLiteral("a.pdf"),
                                     QStringLiteral("b.txt")}));
}

void TestShellTree::mascarasDelArbol()
{
    QTemporaryDir dir;
    QDir d(dir.path());
    // A folder whose name matches "*.c", to show that masks leave folders alone.
    d.mkdir(QStringLiteral("sub.c"));
    for (const char* nombre : {"a.config.c", "b.C", "c.cpp", "d.txt"})
        crearFichero(d.filePath(QString::fromUtf8(nombre)), 1);
    auto arbol = arbolSobre(dir.path());
    arbol->SetOptions(TF_FOLDERS | TF_NONFOLDERS);
    // The mask text is stored normalized: pieces trimmed and joined with ';' with no spaces.
    arbol->SetFileMask(QStringLiteral(" *.c ; *.txt"));
    QCOMPARE(arbol->FileMask(), QStringLiteral("*.c;*.txt"));
    // Setting a mask alone filters nothing: 1 folder plus 4 files gives 5 until
    // SetFileMaskUse(true).
    QCOMPARE(nombres(arbol->Raiz()).size(), 5); // masks off: every file
    QStringList ofrecidos;
    // Assigned after the first listing, so only the rebuild caused by SetFileMaskUse offers files
    // here. Setting permitir to false keeps a file out. c.cpp never reaches the handler because
    // "*.c" must match the whole name; b.C passes regardless of case.
    arbol->OnFileAdd = [&](TShellTree&, const QFileInfo& info, bool& permitir) {
        ofrecidos.append(info.fileName());
        permitir = info.fileName() != u"d.txt";
    };
    arbol->SetFileMaskUse(true);
    // Folders are never masked; what passes the masks is offered to OnFileAdd.
    QCOMPARE(nombres(arbol->Raiz()),
             QStringList(
                 {QStringLiteral("sub.c"), QStringLiteral("a.config.c"), QStringLiteral("b.C")}));
    // Sorted so the check does not depend on the order in which files are offered.
    ofrecidos.sort();
    QCOMPARE(ofrecidos, QStringList({QStringLiteral("a.config.c"), QStringLiteral("b.C"),
                                     QStringLiteral("d.txt")}));
}

void TestShellTree::ruta_data()
{
    // A missing path selects its nearest listed ancestor. A hidden folder, a path through the
    // link, an empty path and "/" (outside the root) all fall back to the root, because none of
    // them leads through listed nodes.
    QTest::addColumn<QString>("pedida");   // relative to the fixture; "/..." absolute
    QTest::addColumn<QString>("esperada"); // relative to the fixture; "." the root
    QTest::newRow("existe") << "alfa/uno/hoja"
                            << "alfa/uno/hoja";
    QTest::newRow("no existe") << "alfa/uno/falta/mas"
                               << "alfa/uno";
    QTest::newRow("vacia") << ""
                           << ".";
    QTest::newRow("fuera de la raiz") << "/"
                                      << ".";
    QTest::newRow("oculta no listada") << ".oculta/nada"
                                       << ".";
    QTest::newRow("por un enlace") << "enlace/uno"
                                   << ".";
}

void TestShellTree::ruta()
{
    QFETCH(QString, pedida);
    QFETCH(QString, esperada);
    Arbol f;
    auto arbol = arbolSobre(f.raiz);
    // Moving to beta first makes every row show that SetPath moves away from a previous selection,
    // not that it keeps a default.
    arbol->SetPath(f.ruta(QStringLiteral("beta")));
    QCOMPARE(arbol->Path(), f.ruta(QStringLiteral("beta")));
    // Empty and absolute rows are passed unchanged; relative ones are placed under the fixture.
    arbol->SetPath(pedida.isEmpty() || pedida.startsWith(QLatin1Char('/')) ? pedida
                                                                           : f.ruta(pedida));
    const QString esperadaAbs = esperada == u"." ? f.raiz : f.ruta(esperada);
    QCOMPARE(arbol->Path(), esperadaAbs);
    // The selected node and every ancestor must be expanded, so the selection is visible. When the
    // root itself is selected, the loop runs zero times.
    TShellnode* nodo = arbol->Seleccionado();
    QVERIFY(nodo->isExpanded());
    for (const QTreeWidgetItem* a = nodo->parent(); a; a = a->parent())
        QVERIFY(a->isExpanded());
}

void TestShellTree::raizDeLugares()
{
    QTemporaryDir dir;
    // A fake home with Desktop and Documents. HOME and XDG_CONFIG_HOME both point into the
    // temporary folder for the life of this test.
    const QString casa = QDir::cleanPath(dir.path()) + QStringLiteral("/casa");
    QDir().mkpath(casa + QStringLiteral("/Desktop"));
    QDir().mkpath(casa + QStringLiteral("/Documents/facturas"));
    Entorno home("HOME", casa);
    Entorno config("XDG_CONFIG_HOME", dir.path() + QStringLiteral("/config"));

    // Default-constructed, with no SetRootDir: the root is a virtual node without a path, so
    // Path() is empty.
    TShellTree arbol;
    TShellnode* raiz = arbol.Raiz();
    QCOMPARE(raiz->Tipo(), TTipoNodo::Virtual);
    QCOMPARE(raiz->text(0), QStringLiteral("Escritorio"));
    QCOMPARE(arbol.Path(), QString());
    // Only the first four places are checked, in this order: home, Desktop, Documents, then the
    // file system at "/".
    QCOMPARE(nombres(raiz).mid(0, 4),
             QStringList({QStringLiteral("Carpeta personal"), QStringLiteral("Desktop"),
                          QStringLiteral("Documents"), QStringLiteral("Sistema de archivos")}));
    QCOMPARE(raiz->Hijo(0)->Ruta(), casa);
    QCOMPARE(raiz->Hijo(3)->Ruta(), QStringLiteral("/"));

    // The nearest place leads: Documents, not home then Documents.
    arbol.SetPath(casa + QStringLiteral("/Documents/facturas"));
    // facturas hangs under the Documents place (child 2), not under the node reached through home.
    QCOMPARE(arbol.Path(), casa + QStringLiteral("/Documents/facturas"));
    QCOMPARE(arbol.Seleccionado()->Padre(), raiz->Hijo(2));
    // casa/.config was never created, so the nearest existing folder is casa itself, which is
    // selected as the home place.
    arbol.SetPath(casa + QStringLiteral("/.config"));
    QCOMPARE(arbol.Seleccionado(), raiz->Hijo(0));
}

void TestShellTree::ruedaPorPaginas()
{
    QTemporaryDir dir;
    // 80 zero-padded names (carpeta00 to carpeta79) fill a 300x200 view more than two pages deep;
    // the check below confirms this before relying on it.
    for (int i = 0; i < 80; ++i)
        QDir(dir.path()).mkdir(QStringLiteral("carpeta%1").arg(i, 2, 10, QLatin1Char('0')));
    auto arbol = arbolSobre(dir.path());
    arbol->resize(300, 200);
    arbol->show();
    // The scroll bar's page step and range are only meaningful once the widget is shown and
    // exposed.
    QVERIFY(QTest::qWaitForWindowExposed(arbol.get()));
    QScrollBar* barra = arbol->verticalScrollBar();
    const int pagina = barra->pageStep();
    QVERIFY(pagina > 1);
    QVERIFY(barra->maximum() > 2 * pagina);
    // Sends a wheel event with angle delta (0, delta) straight to the viewport. 120 is one notch,
    // and a negative delta scrolls down.
    const auto girar = [&](int delta) {
        const QPointF punto(50, 50);
        QWheelEvent rueda(punto, arbol->viewport()->mapToGlobal(punto), QPoint(), QPoint(0, delta),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(arbol->viewport(), &rueda);
    };
    // One notch moves exactly one pageStep, not a few lines.
    girar(-120);
    QCOMPARE(barra->value(), pagina);
    girar(-120);
    QCOMPARE(barra->value(), 2 * pagina);
    girar(120);
    QCOMPARE(barra->value(), pagina);
    // Half notches, as a touchpad sends them, add up to one page.
    girar(-60);
    QCOMPARE(barra->value(), pagina);
    girar(-60);
    QCOMPARE(barra->value(), 2 * pagina);
}

void TestShellTree::sigueLosCambiosDelDisco()
{
    Arbol f;
    auto arbol = arbolSobre(f.raiz);
    QDir d(f.raiz);
    // Expanding alfa makes it watched (see vigilaSoloLoDesplegado); without this, alfa/dos would
    // not be noticed.
    arbol->BuscarNodo(f.ruta(QStringLiteral("alfa")))->setExpanded(true);

    QVERIFY(d.mkdir(QStringLiteral("gamma")));
    // QTRY polls while running the event loop, since the tree changes only in response to events;
    // espera caps the wait.
    QTRY_VERIFY_WITH_TIMEOUT(arbol->BuscarNodo(f.ruta(QStringLiteral("gamma"))), espera);
    // The new folder is inserted in its sorted place, not appended.
    QCOMPARE(nombres(arbol->Raiz()), QStringList({QStringLiteral("alfa"), QStringLiteral("beta"),
                                                  QStringLiteral("gamma")}));

    QVERIFY(d.mkdir(QStringLiteral("alfa/dos")));
    QTRY_VERIFY_WITH_TIMEOUT(arbol->BuscarNodo(f.ruta(QStringLiteral("alfa/dos"))), espera);

    QVERIFY(d.rmdir(QStringLiteral("gamma")));
    QTRY_VERIFY_WITH_TIMEOUT(!arbol->BuscarNodo(f.ruta(QStringLiteral("gamma"))), espera);

    // Renamed behind the tree's back: the expanded node goes, the new one comes.
    QVERIFY(d.rename(QStringLiteral("alfa"), QStringLiteral("delta")));
    // Two separate waits, because the new node may appear before the old one is removed.
    QTRY_VERIFY_WITH_TIMEOUT(arbol->BuscarNodo(f.ruta(QStringLiteral("delta"))), espera);
    QTRY_VERIFY_WITH_TIMEOUT(!arbol->BuscarNodo(f.ruta(QStringLiteral("alfa"))), espera);

    // A first subfolder in an empty folder gives it its expander.
    QVERIFY(d.mkdir(QStringLiteral("beta/interior")));
    // beta is not expanded, so not watched: its parent is touched to notice.
    QVERIFY(d.mkdir(QStringLiteral("toque")));
    QTRY_VERIFY_WITH_TIMEOUT(arbol->BuscarNodo(f.ruta(QStringLiteral("toque"))), espera);
    // By the time toque shows up, the root has been reread, and beta's expander has been
    // recomputed in the same pass.
    QCOMPARE(arbol->BuscarNodo(f.ruta(QStringLiteral("beta")))->childIndicatorPolicy(),
             QTreeWidgetItem::ShowIndicator);
}

void TestShellTree::vigilaSoloLoDesplegado()
{
    Arbol f;
    auto arbol = arbolSobre(f.raiz);
    // Only the root is watched at first, even though alfa and beta are already read.
    QCOMPARE(arbol->RutasVigiladas(), QStringList({f.raiz}));
    TShellnode* alfa = arbol->BuscarNodo(f.ruta(QStringLiteral("alfa")));
    alfa->setExpanded(true);
    // Expanding uno adds its watch; the list runs root, parent, child.
    alfa->Hijo(0)->setExpanded(true);
    QCOMPARE(arbol->RutasVigiladas(), QStringList({f.raiz, f.ruta(QStringLiteral("alfa")),
                                                   f.ruta(QStringLiteral("alfa/uno"))}));
    // Collapsing alfa drops both alfa's and uno's watches, although uno itself is still marked
    // expanded.
    alfa->setExpanded(false);
    QCOMPARE(arbol->RutasVigiladas(), QStringList({f.raiz}));

    // Changed while collapsed: read again on expanding, the expanded child too.
    QDir d(f.raiz);
    QVERIFY(d.mkdir(QStringLiteral("alfa/nueva")));
    QVERIFY(d.mkdir(QStringLiteral("alfa/uno/otra")));
    // Re-expanding rereads alfa and the still-expanded uno. This picks up the folders made while
    // nothing was watched, and both watches return.
    alfa->setExpanded(true);
    QVERIFY(arbol->BuscarNodo(f.ruta(QStringLiteral("alfa/nueva"))));
    QVERIFY(arbol->BuscarNodo(f.ruta(QStringLiteral("alfa/uno/otra"))));
    QCOMPARE(arbol->RutasVigiladas(), QStringList({f.raiz, f.ruta(QStringLiteral("alfa")),
                                                   f.ruta(QStringLiteral("alfa/uno"))}));
}

void TestShellTree::renombrar_data()
{
    // Valid rows are an ordinary name and the unchanged name. Each invalid row would leave the
    // folder, reach a parent, hold a backslash, NUL or control character, be empty, or clash with
    // an existing sibling.
    QTest::addColumn<QString>("nombre");
    QTest::addColumn<bool>("valido");
    QTest::newRow("bueno") << "alfa nueva" << true;
    QTest::newRow("mismo nombre") << "alfa" << true;
    QTest::newRow("otra carpeta") << "beta/alfa" << false;
    QTest::newRow("subir") << "../alfa" << false;
    QTest::newRow("punto punto") << ".." << false;
    QTest::newRow("barra inversa") << "a\\b" << false;
    QTest::newRow("nulo") << QString(QStringLiteral("a") + QChar(0) + QStringLiteral("b")) << false;
    QTest::newRow("control") << "a\tb" << false;
    QTest::newRow("vacio") << "" << false;
    QTest::newRow("ya existe") << "beta" << false;
}

void TestShellTree::renombrar()
{
    QFETCH(QString, nombre);
    QFETCH(bool, valido);
    Arbol f;
    auto arbol = arbolSobre(f.raiz);
    TShellnode* alfa = arbol->BuscarNodo(f.ruta(QStringLiteral("alfa")));
    // With alfa expanded, it and the root are watched, so the test can see the watch follow the
    // rename.
    alfa->setExpanded(true);
    // Snapshots of the root, of beta (target of "beta/alfa") and of the folder above the root
    // (target of "../alfa"). They show that a refused name moved nothing anywhere.
    const QStringList antes = entradas(f.raiz);
    const QStringList antesBeta = entradas(f.ruta(QStringLiteral("beta")));
    const QStringList antesArriba = entradas(f.ruta(QStringLiteral("..")));
    int cambios = 0;
    // Counts OnChange so that refused and unchanged renames can be shown not to fire it.
    arbol->OnChange = [&](TShellTree&, TShellnode*) { ++cambios; };

    QCOMPARE(arbol->RenombrarNodo(alfa, nombre), valido);
    if (!valido) {
        // Each refusal shows exactly one message, and the node keeps its label and path.
        QCOMPARE(f.guion.mensajes.size(), 1);
        QCOMPARE(alfa->text(0), QStringLiteral("alfa"));
        QCOMPARE(alfa->Ruta(), f.ruta(QStringLiteral("alfa")));
        QCOMPARE(entradas(f.raiz), antes);
        QCOMPARE(entradas(f.ruta(QStringLiteral("beta"))), antesBeta);
        QCOMPARE(entradas(f.ruta(QStringLiteral(".."))), antesArriba);
        QCOMPARE(cambios, 0);
        return;
    }
    // A successful rename shows no message.
    QVERIFY(f.guion.mensajes.isEmpty());
    QCOMPARE(alfa->text(0), nombre);
    QVERIFY(QFileInfo(f.ruta(nombre + QStringLiteral("/uno/hoja"))).isDir());
    // The children follow, and so do the watches.
    QCOMPARE(alfa->Hijo(0)->Ruta(), f.ruta(nombre + QStringLiteral("/uno")));
    // Only the root and the renamed folder are watched; uno is not expanded.
    QCOMPARE(arbol->RutasVigiladas(), QStringList({f.raiz, f.ruta(nombre)}));
    // Renaming to the same name succeeds without firing OnChange; a real change fires it once.
    QCOMPARE(cambios, nombre == u"alfa" ? 0 : 1);
    // "alfa nueva" still sorts before "beta".
    QCOMPARE(nombres(arbol->Raiz()), nombre == u"alfa" ? QStringList({"alfa", "beta"})
                                                       : QStringList({"alfa nueva", "beta"}));
}

void TestShellTree::renombrarEnSitio()
{
    Arbol f;
    auto arbol = arbolSobre(f.raiz);
    arbol->show();
    QVERIFY(QTest::qWaitForWindowExposed(arbol.get()));
    // Opens the item's editor (a QLineEdit inside the viewport), sets the text and presses Return.
    const auto editar = [&](TShellnode* nodo, const QString& texto) {
        arbol->editItem(nodo);
        auto* linea = arbol->viewport()->findChild<QLineEdit*>();
        QVERIFY(linea);
        linea->setText(texto);
        QTest::keyClick(linea, Qt::Key_Return);
    };
    // The editor commits through the event loop.
    editar(arbol->BuscarNodo(f.ruta(QStringLiteral("beta"))), QStringLiteral("../fuera"));
    QTRY_COMPARE_WITH_TIMEOUT(f.guion.mensajes.size(), 1, espera);
    QVERIFY(QFileInfo(f.ruta(QStringLiteral("beta"))).isDir());
    QCOMPARE(arbol->BuscarNodo(f.ruta(QStringLiteral("beta")))->text(0), QStringLiteral("beta"));

    // Waits until the first editor is gone, so findChild cannot return it for the second edit.
    QTRY_VERIFY_WITH_TIMEOUT(!arbol->viewport()->findChild<QLineEdit*>(), espera);
    // The valid rename succeeds, and the message count stays at 1.
    editar(arbol->BuscarNodo(f.ruta(QStringLiteral("beta"))), QStringLiteral("Zeta"));
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(f.ruta(QStringLiteral("Zeta"))).isDir(), espera);
    QCOMPARE(f.guion.mensajes.size(), 1);
    QVERIFY(arbol->BuscarNodo(f.ruta(QStringLiteral("Zeta"))));

    // A place (here the root) is not renamed.
    QVERIFY(!(arbol->Raiz()->flags() & Qt::ItemIsEditable));
}

// --- the menu ---

void TestShellTree::menuNuevaCarpeta_data()
{
    QTest::addColumn<std::optional<QString>>("nombre");
    QTest::addColumn<QString>("creada"); // empty: nothing created
    QTest::addColumn<int>("mensajes");
    // A cancel passes quietly with no message. Each invalid name, and the existing "uno", gives
    // one message and creates nothing.
    QTest::newRow("buena") << std::optional<QString>(QStringLiteral("Nueva 1")) << "Nueva 1" << 0;
    QTest::newRow("cancelada") << std::optional<QString>() << "" << 0;
    QTest::newRow("con barra") << std::optional<QString>(QStringLiteral("x/y")) << "" << 1;
    QTest::newRow("subir") << std::optional<QString>(QStringLiteral("..")) << "" << 1;
    QTest::newRow("ya existe") << std::optional<QString>(QStringLiteral("uno")) << "" << 1;
}

void TestShellTree::menuNuevaCarpeta()
{
    QFETCH(std::optional<QString>, nombre);
    QFETCH(QString, creada);
    QFETCH(int, mensajes);
    Arbol f;
    const QString alfa = f.ruta(QStringLiteral("alfa"));
    const QStringList antes = entradas(alfa);
    const QStringList antesRaiz = entradas(f.raiz);
    // A menu built for a path without any tree; Permitidos enables the changing commands.
    TShellMenu menu(alfa, TCambiosMenu::Permitidos);
    QVERIFY(menu.AccionNuevaCarpeta()->isEnabled());
    // The answer is queued before trigger, because the results are checked right after trigger
    // returns.
    f.guion.textos.append(nombre);
    menu.AccionNuevaCarpeta()->trigger();
    // The prompt is shown once, even when cancelled.
    QCOMPARE(f.guion.pedidos, QStringList({QStringLiteral("Nueva carpeta")}));
    QCOMPARE(f.guion.mensajes.size(), mensajes);
    if (creada.isEmpty()) {
        QCOMPARE(entradas(alfa), antes);
        QCOMPARE(entradas(f.raiz), antesRaiz);
        // RutaResultado stays empty when nothing was created.
        QVERIFY(menu.RutaResultado().isEmpty());
        return;
    }
    QVERIFY(QFileInfo(alfa + QLatin1Char('/') + creada).isDir());
    // RutaResultado names the new folder, and CarpetaCambiada names its parent, alfa.
    QCOMPARE(menu.RutaResultado(), alfa + QLatin1Char('/') + creada);
    QCOMPARE(menu.CarpetaCambiada(), alfa);
}

void TestShellTree::menuCambiarNombre()
{
    Arbol f;
    {
        // The first menu lives in its own scope and is destroyed before the second is built. The
        // fixture's guion is shared, so later counts are cumulative: mensajes stays at 1 after the
        // valid rename.
        TShellMenu menu(f.ruta(QStringLiteral("beta")), TCambiosMenu::Permitidos);
        f.guion.textos.append(QStringLiteral("../fuera"));
        menu.AccionCambiarNombre()->trigger();
        // The prompt is prefilled with the current name.
        QCOMPARE(f.guion.iniciales, QStringList({QStringLiteral("beta")}));
        QCOMPARE(f.guion.mensajes.size(), 1);
        QVERIFY(QFileInfo(f.ruta(QStringLiteral("beta"))).isDir());
        // "../fuera" would land beside raiz inside the temporary folder; it must not exist.
        QVERIFY(!QFileInfo::exists(f.ruta(QStringLiteral("../fuera"))));
    }
    TShellMenu menu(f.ruta(QStringLiteral("beta")), TCambiosMenu::Permitidos);
    f.guion.textos.append(QStringLiteral("gamma"));
    menu.AccionCambiarNombre()->trigger();
    QCOMPARE(f.guion.mensajes.size(), 1);
    QVERIFY(QFileInfo(f.ruta(QStringLiteral("gamma"))).isDir());
    QVERIFY(!QFileInfo::exists(f.ruta(QStringLiteral("beta"))));
    // RutaResultado points at the renamed folder.
    QCOMPARE(menu.RutaResultado(), f.ruta(QStringLiteral("gamma")));
}

void TestShellTree::menuPapelera()
{
    Arbol f;
    // XDG_DATA_HOME points at .datos inside the fixture, so the trash is expected at .datos/Trash,
    // in the files and info layout that the freedesktop trash format uses.
    const QString datos = f.ruta(QStringLiteral(".datos"));
    QVERIFY(QDir().mkpath(datos));
    Entorno xdg("XDG_DATA_HOME", datos);
    const QString beta = f.ruta(QStringLiteral("beta"));

    TShellMenu menu(beta, TCambiosMenu::Permitidos);
    // The next yes/no question is answered no, and the folder must stay.
    f.guion.Responder(false);
    menu.AccionPapelera()->trigger();
    // The question quotes the folder's name.
    QCOMPARE(f.guion.preguntas, QStringList({QStringLiteral("¿Mover \"beta\" a la papelera?")}));
    QVERIFY(QFileInfo(beta).isDir());

    f.guion.Responder(true);
    menu.AccionPapelera()->trigger();
    QVERIFY2(f.guion.mensajes.isEmpty(), qPrintable(f.guion.mensajes.join('\n')));
    QVERIFY(!QFileInfo::exists(beta));
    QVERIFY(QFileInfo(datos + QStringLiteral("/Trash/files/beta")).isDir());
    QVERIFY(QFileInfo::exists(datos + QStringLiteral("/Trash/info/beta.trashinfo")));
    // CarpetaCambiada is the parent of the trashed folder.
    QCOMPARE(menu.CarpetaCambiada(), f.raiz);
}

void TestShellTree::menuCopiarRutaAbrirYPropiedades()
{
    Arbol f;
    const QString alfa = f.ruta(QStringLiteral("alfa"));
    TShellMenu menu(alfa, TCambiosMenu::Permitidos);
    menu.AccionCopiarRuta()->trigger();
    // The clipboard holds the plain path, not a URL.
    QCOMPARE(QGuiApplication::clipboard()->text(), alfa);

    QList<QUrl> abiertas;
    // The hook records URLs and reports success, so nothing is opened outside the test.
    menu.AbrirUrl = [&](const QUrl& url) {
        abiertas.append(url);
        return true;
    };
    menu.AccionAbrir()->trigger();
    QCOMPARE(abiertas, QList<QUrl>({QUrl::fromLocalFile(alfa)}));
    // Open is the menu's default action.
    QCOMPARE(menu.Menu().defaultAction(), menu.AccionAbrir());

    menu.AccionPropiedades()->trigger();
    QCOMPARE(f.guion.mensajes.size(), 1);
    const QString texto = f.guion.mensajes.first();
    QVERIFY2(texto.contains(QStringLiteral("Nombre: alfa")), qPrintable(texto));
    QVERIFY(texto.contains(QStringLiteral("Tipo: Carpeta")));
    // alfa holds only uno, hence 1 item.
    QVERIFY(texto.contains(QStringLiteral("Contenido: 1 elementos")));

    // Gone in the meantime: a clear message, nothing opened.
    QVERIFY(QDir(alfa).removeRecursively());
    menu.AccionAbrir()->trigger();
    // The hook is not called again; instead a second message says the folder no longer exists.
    QCOMPARE(abiertas.size(), 1);
    QCOMPARE(f.guion.mensajes.size(), 2);
    QVERIFY(f.guion.mensajes.last().contains(QStringLiteral("ya no existe")));
}

void TestShellTree::menuDeLugarFijo()
{
    Arbol f;
    // With Fijo, the folder can get subfolders but cannot be renamed or trashed.
    TShellMenu fijo(f.raiz, TCambiosMenu::Fijo);
    QVERIFY(fijo.AccionNuevaCarpeta()->isEnabled());
    QVERIFY(!fijo.AccionCambiarNombre()->isEnabled());
    QVERIFY(!fijo.AccionPapelera()->isEnabled());
    // Even with Permitidos, "/" cannot be renamed or trashed.
    TShellMenu sistema(QStringLiteral("/"), TCambiosMenu::Permitidos);
    QVERIFY(!sistema.AccionCambiarNombre()->isEnabled());
    QVERIFY(!sistema.AccionPapelera()->isEnabled());
    // For a file, renaming is enabled and creating a folder is not.
    TShellMenu fichero(f.ruta(QStringLiteral("fichero.txt")), TCambiosMenu::Permitidos);
    QVERIFY(!fichero.AccionNuevaCarpeta()->isEnabled());
    QVERIFY(fichero.AccionCambiarNombre()->isEnabled());
    // A path that does not exist returns false, with no menu shown.
    QVERIFY(!MostrarMenuContextual(f.ruta(QStringLiteral("no existe")), QPoint(), nullptr));
}

void TestShellTree::menuDesdeElArbol()
{
    Arbol f;
    auto arbol = arbolSobre(f.raiz);
    arbol->show();
    QVERIFY(QTest::qWaitForWindowExposed(arbol.get()));
    TShellnode* beta = arbol->BuscarNodo(f.ruta(QStringLiteral("beta")));

    // Refused by OnPopupMenu: nothing pops up, nothing is selected.
    arbol->OnPopupMenu = [&](TShellTree&, TShellnode*, bool& permitir) { permitir = false; };
    // With permitir set to false, MostrarMenu returns without a popup, and the selection stays at
    // the root.
    arbol->MostrarMenu(beta, arbol->mapToGlobal(QPoint(5, 5)));
    QVERIFY(!QApplication::activePopupWidget());
    QCOMPARE(arbol->Path(), f.raiz);

    // The menu's new folder is shown and selected at once, without waiting
    // for the watch.
    arbol->OnPopupMenu = nullptr;
    // UpdAutoThread is off here, so the new node checked below must come from the menu command
    // itself.
    arbol->UpdAutoThread = false;
    f.guion.textos.append(QStringLiteral("hija"));
    // MostrarMenu does not return until the popup closes, so the command is triggered from this
    // callback, which runs once the popup is open.
    QTimer::singleShot(0, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        QVERIFY(menu);
        // Found by object name; the queued text "hija" answers its prompt.
        menu->findChild<QAction*>(QStringLiteral("nuevaCarpeta"))->trigger();
        // Closing the popup lets MostrarMenu return.
        menu->close();
    });
    arbol->MostrarMenu(beta, arbol->mapToGlobal(QPoint(5, 5)));
    // Right after MostrarMenu returns, the new folder is already selected and findable.
    QCOMPARE(arbol->Path(), f.ruta(QStringLiteral("beta/hija")));
    QVERIFY(arbol->BuscarNodo(f.ruta(QStringLiteral("beta/hija"))));
}

// Builds the application object that the widgets, the clipboard and the wheel events need, then
// runs every slot of TestShellTree.
QTEST_MAIN(TestShellTree)
#include "tst_shelltree.moc"
