#include "AplicacionLegajario.h"

#include "messages/Guardia.h"

TAplicacionLegajario::TAplicacionLegajario(int& argc, char** argv) : QApplication(argc, argv)
{
    EstablecerPresentador(&presentador_);
}

TAplicacionLegajario::~TAplicacionLegajario()
{
    if (&Presentador() == &presentador_)
        EstablecerPresentador(nullptr);
}

bool TAplicacionLegajario::notify(QObject* receptor, QEvent* evento)
{
    try {
        return QApplication::notify(receptor, evento);
    } catch (...) {
        InformarExcepcionEnCurso();
        return false;
    }
}
