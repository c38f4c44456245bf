#pragma once

#include <QByteArray>
#include <QString>

// The display the windows go to. Chosen before the application object, from
// the environment only: an unattended filing shows no window and always runs
// on the offscreen platform, whatever the caller's QT_QPA_PLATFORM names (a
// platform that cannot start would abort it); otherwise a caller's
// QT_QPA_PLATFORM, or a reachable Wayland display, is left to Qt; a named X
// display gets the offscreen platform as its fallback, so that one that
// cannot be reached does not abort the program; no display at all gives the
// offscreen platform.
class TEleccionPantalla
{
public:
    explicit TEleccionPantalla(bool desatendido);

    // Once the application object exists: gives the programs started from
    // here the caller's environment back, and says, in words, why the
    // windows have no display; empty when they have one, the caller chose
    // the platform, or the run is unattended.
    QString Comprobar();

private:
    bool elegida_ = false;
    bool desatendido_ = false;
    // The caller's own value, given back to the programs started from here.
    bool habiaPlataforma_ = false;
    QByteArray plataforma_;
    QString pantalla_;
};
