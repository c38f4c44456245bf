#pragma once

// The report preview as the suites find it on screen.

#include <QAction>
#include <QApplication>
#include <QToolButton>
#include <report/Preview.h>

// The preview window showing now; none when none is.
inline report::PreviewWindow* VistaAbierta()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* vista = qobject_cast<report::PreviewWindow*>(w); vista && vista->isVisible())
            return vista;
    return nullptr;
}

// The tool bar button of an action of the preview.
inline QToolButton* BotonDe(report::PreviewWindow& vista, report::PreviewWindow::Action accion)
{
    for (auto* boton : vista.findChildren<QToolButton*>())
        if (boton->defaultAction() == vista.action(accion))
            return boton;
    return nullptr;
}
