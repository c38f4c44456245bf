#pragma once

// What the display suites look up on a real screen, shared by them.

#include <GuionUsuario.h>
#include <PantallaX.h>
#include <QApplication>
#include <QMargins>
#include <QPointer>
#include <QProcess>
#include <QRect>
#include <QRegularExpression>
#include <QStringList>
#include <QTest>
#include <QToolButton>
#include <QWidget>
#include <mainwindow/Principal.h>

namespace prueba {

// The frame the window manager put around the X window (left, top, right,
// bottom); -1 each when it says none.
inline QMargins Marco(const PantallaX& pantalla, WId ventana)
{
    QProcess xprop;
    xprop.setProcessEnvironment(pantalla.entorno());
    xprop.start(QStringLiteral("xprop"), {QStringLiteral("-id"), QString::number(ventana),
                                          QStringLiteral("_NET_FRAME_EXTENTS")});
    xprop.waitForFinished(30000);
    const QStringList n = QString::fromLatin1(xprop.readAllStandardOutput())
                              .section(QLatin1Char('='), 1)
                              .split(QLatin1Char(','));
    if (n.size() != 4)
        return {-1, -1, -1, -1};
    return {n[0].trimmed().toInt(), n[2].trimmed().toInt(), n[1].trimmed().toInt(),
            n[3].trimmed().toInt()};
}

// The side bar's task of that text.
inline QPointer<QWidget> Tarea(TFormPrincipalLegajario& principal, const QString& texto)
{
    for (QToolButton* b : principal.PanelMenuBotones->findChildren<QToolButton*>()) {
        if (b->text() == texto)
            return b;
    }
    return nullptr;
}

// Whether the whole widget is shown inside the screen's rectangle `zona`.
inline bool Dentro(const QWidget* w, const QRect& zona)
{
    return w && w->isVisible() && zona.contains(QRect(w->mapToGlobal(QPoint()), w->size()));
}

// A screenshot's name for the running test: its function, its row when it
// has one, then `nombre`.
inline QString NombreCaptura(const QString& nombre)
{
    QString fila = QString::fromUtf8(QTest::currentDataTag());
    fila.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9]+")), QStringLiteral("_"));
    return QStringLiteral("%1%2-%3").arg(QLatin1String(QTest::currentTestFunction()),
                                         fila.isEmpty() ? QString() : QLatin1Char('-') + fila,
                                         nombre);
}

// The modal window of that class in front, once it has the focus.
template <typename Ventana> QPointer<Ventana> EsperarModal(GuionUsuario& u, const QString& que)
{
    QPointer<Ventana> ventana;
    u.esperarQue(
        [&] {
            ventana = qobject_cast<Ventana*>(QApplication::activeModalWidget());
            return ventana && ventana->isActiveWindow();
        },
        que);
    return ventana;
}

} // namespace prueba
