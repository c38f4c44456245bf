/*
 * Runs each modal dialog through one driver held in a function-local static, or through exec()
 * while none is set, and converts between tab-separated column lines and CRLF-joined text.
 */
#include "EjecucionDialogos.h"

#include <QDialog>

namespace {

TEjecutorDialogo& ejecutor()
{
    static TEjecutorDialogo e;
    return e;
}

} // namespace

int EjecutarDialogo(QDialog& dialogo)
{
    if (ejecutor())
        return ejecutor()(dialogo);
    return dialogo.exec();
}

void EstablecerEjecutorDialogo(TEjecutorDialogo e)
{
    ejecutor() = std::move(e);
}

QString ElementoColumna(const QString& linea, int indice)
{
    return linea.section(QLatin1Char('\t'), indice, indice);
}

QString UnirLineas(const QStringList& lineas)
{
    return lineas.join(QStringLiteral("\r\n"));
}

QStringList PartirLineas(const QString& texto)
{
    // An empty text reads back as no lines, not as one empty line.
    if (texto.isEmpty())
        return {};
    QStringList r = texto.split(QLatin1Char('\n'));
    for (QString& l : r)
        if (l.endsWith(QLatin1Char('\r')))
            l.chop(1);
    return r;
}
