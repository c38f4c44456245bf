// The floor any Qt Widgets program pays before it does anything: the
// application object and one main window shown, one turn of the event loop,
// the exit. Built with the same build type as the program it is compared with.
#include <QApplication>
#include <QMainWindow>
#include <QTimer>

int main(int argc, char** argv)
{
    QApplication aplicacion(argc, argv);
    QMainWindow ventana;
    ventana.show();
    QTimer::singleShot(0, &aplicacion, &QCoreApplication::quit);
    return QApplication::exec();
}
