// The embedded-window container: the stack ordered by last show, removing and
// destroying windows, windows destroyed or closed elsewhere, placement and
// focus.

#include <QApplication>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>
#include <kvFormContainer.h>
#include <memory>

namespace {

// The main window's work area with three child windows, each with an edit.
struct Principal
{
    // Declared before contenedor, so it is already built when contenedor's initializer passes its
    // address. As parent it owns the container and, through it, every child window, so nothing
    // here is deleted by hand.
    QWidget ventana;
    // The container gets no layout. Its geometry is set by hand in the constructor, and only
    // alineacion resizes it afterwards.
    TkvFormContainer* contenedor = new TkvFormContainer(&ventana);
    // A QPointer entry turns null when its window is destroyed by any path, which is how the tests
    // detect destructions. QMap iterates by key, so names read back in the order A, B, C.
    QMap<QString, QPointer<QWidget>> hijas;

    Principal()
    {
        ventana.resize(800, 600);
        // Matches the window's 800x600, which is the area the alineacion rows start from.
        contenedor->setGeometry(0, 0, 800, 600);
        // The windows are only created and parented to the container here. None is shown through
        // it, so every test starts with an empty stack.
        for (const QString& nombre :
             {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")})
            hijas.insert(nombre, crear(nombre));
        ventana.show();
        // Activation is only requested here. Tests that depend on focus still wait with
        // qWaitForWindowActive.
        QApplication::setActiveWindow(&ventana);
    }

    QWidget* crear(const QString& nombre)
    {
        // Parented to the container, so a window that is never shown still belongs to it.
        auto* hija = new QWidget(contenedor);
        hija->setObjectName(nombre);
        hija->setWindowTitle(QStringLiteral("Ventana ") + nombre);
        auto* disposicion = new QVBoxLayout(hija);
        auto* edit = new QLineEdit(hija);
        // Gives names such as "Aedit", which focoAlMostrar compares against the focus widget.
        edit->setObjectName(nombre + QStringLiteral("edit"));
        disposicion->addWidget(edit);
        return hija;
    }

    // Returns null for an unknown name or for a destroyed window. The '!' step in secuencia then
    // deletes null, which does nothing.
    QWidget* hija(const QString& nombre) { return hijas.value(nombre); }

    QString pila() const
    {
        QStringList nombres;
        // Names come in the order Pila() returns them, and the expected strings use that order.
        // For example, "+A +B +A" is expected to give "B A".
        for (QWidget* w : contenedor->Pila())
            nombres.append(w->objectName());
        return nombres.join(QLatin1Char(' '));
    }

    // A null window gives an empty string, so an empty expected value in the rows means no window
    // at all.
    static QString nombre(const QWidget* w) { return w ? w->objectName() : QString(); }

    // Runs the deletions queued by deleteLater at once. Without it, a window removed in one step
    // would still be alive, with a non-null QPointer, when the next step or check runs.
    void borrarPendientes() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }
};

} // namespace

class TestContenedor : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void secuencia_data();
    void secuencia();
    void alineacion_data();
    void alineacion();
    void focoAlMostrar();
    void cerrarDesdeLaPropiaVentana();
    void quitarTodos();
};

void TestContenedor::secuencia_data()
{
    // Each row's expected values are space-separated names. destruidas lists, in key order, the
    // windows whose pointer ended null.
    QTest::addColumn<QString>("pasos");
    QTest::addColumn<QString>("pila");
    QTest::addColumn<QString>("activa");
    QTest::addColumn<QString>("visible");
    QTest::addColumn<QString>("destruidas");

    // +X shows X, -X removes it, !X destroys it elsewhere, ~X closes it.
    QTest::newRow("A B A") << "+A +B +A"
                           << "B A"
                           << "A"
                           << "A"
                           << "";
    QTest::newRow("quitar A deja B activa") << "+A +B +A -A"
                                            << "B"
                                            << "B"
                                            << ""
                                            << "A";
    QTest::newRow("quitar la que está debajo") << "+A +B -A"
                                               << "B"
                                               << "B"
                                               << "B"
                                               << "A";
    // C was never shown. Removing it is expected to destroy it while the stack A B stays
    // untouched.
    QTest::newRow("nunca mostrada: se destruye, la pila queda") << "+A +B -C"
                                                                << "A B"
                                                                << "B"
                                                                << "B"
                                                                << "C";
    QTest::newRow("pila vacía") << ""
                                << ""
                                << ""
                                << ""
                                << "";
    // After the first -A destroys A, the second -A passes a null pointer, which must leave the
    // empty stack as it is.
    QTest::newRow("todas quitadas") << "+A -A -A"
                                    << ""
                                    << ""
                                    << ""
                                    << "A";
    QTest::newRow("la de arriba destruida fuera") << "+A +B !B"
                                                  << "A"
                                                  << "A"
                                                  << ""
                                                  << "B";
    QTest::newRow("la de abajo destruida fuera") << "+A +B !A"
                                                 << "B"
                                                 << "B"
                                                 << "B"
                                                 << "A";
    QTest::newRow("cerrada fuera") << "+A +B ~B"
                                   << "A"
                                   << "A"
                                   << ""
                                   << "B";
    // By the time -B runs, B is already destroyed, so QuitarFormulario receives a null QPointer.
    QTest::newRow("destruida y quitada después") << "+A +B !B -B"
                                                 << "A"
                                                 << "A"
                                                 << ""
                                                 << "B";
}

void TestContenedor::secuencia()
{
    QFETCH(QString, pasos);
    QFETCH(QString, pila);
    QFETCH(QString, activa);
    QFETCH(QString, visible);
    QFETCH(QString, destruidas);
    Principal p;
    QPointer<QWidget> retenida;
    // SkipEmptyParts makes the empty "pila vacía" row run no step at all, so that row checks the
    // fresh container.
    for (const QString& paso : pasos.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        // The window name follows the one-character prefix, so "-A" gives "A". Any other prefix
        // falls through the switch and does nothing.
        const QString n = paso.mid(1);
        switch (paso.at(0).toLatin1()) {
        case '+':
            p.contenedor->MostrarFormulario(p.hija(n), 0, TkvFormContainer::AlineacionCliente);
            break;
        case '-':
            retenida = p.hija(n); // may already be gone
            p.contenedor->QuitarFormulario(retenida);
            break;
        case '!':
            // Deletes the window directly, without telling the container. The rows expect the
            // stack to drop it anyway.
            delete p.hija(n);
            break;
        case '~':
            // The rows expect a window closed this way to end up destroyed and off the stack, like
            // one that was removed.
            p.hija(n)->close();
            break;
        }
        // Flushing after every step keeps each step's view of destroyed windows exact.
        p.borrarPendientes();
    }

    QCOMPARE(p.pila(), pila);
    QCOMPARE(Principal::nombre(p.contenedor->FormularioActivo()), activa);
    QCOMPARE(Principal::nombre(p.contenedor->FormularioVisible()), visible);
    QStringList idas;
    // Collects the keys whose pointer went null. QMap order makes the joined string deterministic,
    // such as "A" or "B".
    for (auto i = p.hijas.cbegin(); i != p.hijas.cend(); ++i) {
        if (!i.value())
            idas.append(i.key());
    }
    QCOMPARE(idas.join(QLatin1Char(' ')), destruidas);
    // Only the window on top shows; the others stay alive, hidden.
    for (QWidget* w : p.contenedor->Formularios())
        QCOMPARE(w->isVisible(), w->objectName() == visible);
}

void TestContenedor::alineacion_data()
{
    QTest::addColumn<int>("alineacion");
    QTest::addColumn<QRect>("antes");
    QTest::addColumn<QRect>("despues");

    // With 3 the window is expected to take the container's whole area, following it from 800x600
    // to 1000x700.
    QTest::newRow("3 llena el área") << 3 << QRect(0, 0, 800, 600) << QRect(0, 0, 1000, 700);
    // With 2 the 300x200 window is expected to be centred: x = (800 - 300) / 2 = 250 and y = (600
    // - 200) / 2 = 200. After the resize, x = (1000 - 300) / 2 = 350 and y = (700 - 200) / 2 =
    // 250.
    QTest::newRow("2 centrada con su tamaño")
        << 2 << QRect(250, 200, 300, 200) << QRect(350, 250, 300, 200);
}

void TestContenedor::alineacion()
{
    QFETCH(int, alineacion);
    QFETCH(QRect, antes);
    QFETCH(QRect, despues);
    Principal p;
    // Sized before it is shown, so the centred case has its own size to keep.
    p.hija(QStringLiteral("A"))->resize(300, 200);

    p.contenedor->MostrarFormulario(p.hija(QStringLiteral("A")), 0, alineacion);
    QCOMPARE(p.hija(QStringLiteral("A"))->geometry(), antes);

    // Only the container changes size. The window around it stays 800x600.
    p.contenedor->resize(1000, 700);
    QCOMPARE(p.hija(QStringLiteral("A"))->geometry(), despues);
}

void TestContenedor::focoAlMostrar()
{
    Principal p;
    // Focus checks only mean something once the top-level window is active.
    QVERIFY(QTest::qWaitForWindowActive(&p.ventana));
    // Added after Aedit, so it comes second in A's tab order.
    auto* segundo = new QLineEdit(p.hija(QStringLiteral("A")));
    p.hija(QStringLiteral("A"))->layout()->addWidget(segundo);

    // The first control in tab order at first, the last one used after.
    p.contenedor->MostrarFormulario(p.hija(QStringLiteral("A")));
    QCOMPARE(Principal::nombre(QApplication::focusWidget()), QStringLiteral("Aedit"));
    // Marks segundo as the last control used in A before B is shown.
    segundo->setFocus();
    p.contenedor->MostrarFormulario(p.hija(QStringLiteral("B")));
    QCOMPARE(Principal::nombre(QApplication::focusWidget()), QStringLiteral("Bedit"));
    p.contenedor->MostrarFormulario(p.hija(QStringLiteral("A")));
    // Showing A again is expected to give the focus back to segundo, not to Aedit.
    QCOMPARE(QApplication::focusWidget(), segundo);
}

void TestContenedor::cerrarDesdeLaPropiaVentana()
{
    Principal p;
    QVERIFY(QTest::qWaitForWindowActive(&p.ventana));
    QWidget* b = p.hija(QStringLiteral("B"));
    auto* cerrar = new QPushButton(QStringLiteral("Cerrar"), b);
    b->layout()->addWidget(cerrar);
    // Going back as the program's close buttons do: out, then the one below.
    QObject::connect(cerrar, &QPushButton::clicked, p.contenedor, [&p, b] {
        p.contenedor->QuitarFormulario(b);
        // After B is removed, FormularioActivo is expected to be A, which the slot then shows
        // again.
        if (QWidget* debajo = p.contenedor->FormularioActivo())
            p.contenedor->MostrarFormulario(debajo);
    });
    p.contenedor->MostrarFormulario(p.hija(QStringLiteral("A")));
    p.contenedor->MostrarFormulario(b);

    QTest::mouseClick(cerrar, Qt::LeftButton);
    // B's destruction is checked only after the queued deletions have run.
    p.borrarPendientes();

    QVERIFY(!p.hija(QStringLiteral("B")));
    QCOMPARE(p.pila(), QStringLiteral("A"));
    QCOMPARE(Principal::nombre(p.contenedor->FormularioVisible()), QStringLiteral("A"));
    QVERIFY(p.hija(QStringLiteral("A"))->isVisible());
}

void TestContenedor::quitarTodos()
{
    Principal p;
    p.contenedor->MostrarFormulario(p.hija(QStringLiteral("A")));
    p.contenedor->MostrarFormulario(p.hija(QStringLiteral("B")));

    p.contenedor->QuitarTodos();
    // Flushes the deletions so that every QPointer in hijas reads null below.
    p.borrarPendientes();

    QCOMPARE(p.pila(), QString());
    QCOMPARE(p.contenedor->FormularioActivo(), nullptr);
    // No window at all is expected to stay registered in the container.
    QCOMPARE(p.contenedor->Formularios(), QList<QWidget*>());
    // The window never shown went too.
    for (const QPointer<QWidget>& w : std::as_const(p.hijas))
        QVERIFY(!w);
}

QTEST_MAIN(TestContenedor)
#include "tst_contenedor.moc"
