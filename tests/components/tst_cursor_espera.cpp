// The busy cursor is shown while the program works: a modal dialog that
// waits for the user puts it aside until it closes, work done from the
// dialog shows it, and a progress window, which is the program at work,
// keeps it.

#include <QApplication>
#include <QDialog>
#include <QProgressDialog>
#include <QTest>
#include <QTimer>
#include <kvPreguntas.h>

namespace {

// The override cursor's shape; -1 when there is none.
int Forma()
{
    const QCursor* cursor = QGuiApplication::overrideCursor();
    return cursor ? int(cursor->shape()) : -1;
}

} // namespace

class TestCursorEspera : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void cleanup() { QCOMPARE(Forma(), -1); }

    void dialogoModalSinEspera();
    void dialogosAnidados();
    void ventanaDeProgresoLaConserva();
};

void TestCursorEspera::dialogoModalSinEspera()
{
    QList<int> formas;
    {
        TkvCursorEspera espera;
        QDialog dialogo;
        QTimer::singleShot(0, &dialogo, [&] {
            formas << Forma();
            {
                TkvCursorEspera trabajo;
                formas << Forma();
            }
            formas << Forma();
            dialogo.accept();
        });
        dialogo.exec();
        formas << Forma();
    }
    QCOMPARE(formas, (QList<int>{-1, Qt::WaitCursor, -1, Qt::WaitCursor}));
}

// Each dialog puts aside only the waits begun before it; they come back as
// it closes, in order.
void TestCursorEspera::dialogosAnidados()
{
    QList<int> formas;
    {
        TkvCursorEspera fuera;
        QDialog primero;
        QTimer::singleShot(0, &primero, [&] {
            {
                TkvCursorEspera enElPrimero;
                QDialog segundo;
                QTimer::singleShot(0, &segundo, [&] {
                    formas << Forma();
                    segundo.reject();
                });
                segundo.exec();
                formas << Forma();
            }
            formas << Forma();
            primero.accept();
        });
        primero.exec();
        formas << Forma();
    }
    QCOMPARE(formas, (QList<int>{-1, Qt::WaitCursor, -1, Qt::WaitCursor}));
}

void TestCursorEspera::ventanaDeProgresoLaConserva()
{
    TkvCursorEspera espera;
    QProgressDialog progreso;
    progreso.setWindowModality(Qt::ApplicationModal);
    progreso.setMinimumDuration(0);
    progreso.show();
    QCoreApplication::processEvents();
    QCOMPARE(Forma(), int(Qt::WaitCursor));
    progreso.hide();
    QCOMPARE(Forma(), int(Qt::WaitCursor));
}

QTEST_MAIN(TestCursorEspera)
#include "tst_cursor_espera.moc"
