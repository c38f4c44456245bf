#include "FinPrograma.h"

#include <QCoreApplication>
#include <QMetaObject>

namespace {

struct TFin
{
    bool pedido = false;
    int codigo = 0;
    QString motivo;
};

TFin& Fin()
{
    static TFin fin;
    return fin;
}

} // namespace

void PedirFinPrograma(int codigo, const QString& motivo)
{
    TFin& fin = Fin();
    // The first reason is the one that counts.
    if (!fin.pedido) {
        fin.pedido = true;
        fin.codigo = codigo;
        fin.motivo = motivo;
    }
    // Queued: a loop that starts later still sees it.
    if (QCoreApplication* app = QCoreApplication::instance())
        QMetaObject::invokeMethod(
            app, [c = fin.codigo] { QCoreApplication::exit(c); }, Qt::QueuedConnection);
}

bool FinProgramaPedido()
{
    return Fin().pedido;
}

int CodigoFinPrograma()
{
    return Fin().codigo;
}

QString MotivoFinPrograma()
{
    return Fin().motivo;
}

void ReiniciarFinPrograma()
{
    Fin() = {};
}
