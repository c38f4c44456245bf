#pragma once

#include <QString>

// The display the windows go to. Chosen before the application object, from
// the environment only: a caller's QT_QPA_PLATFORM, or a reachable Wayland
// display, is left to Qt; a named X display gets the offscreen platform as
// its fallback, so that one that cannot be reached does not abort the
// program; no display at all gives the offscreen platform.
class TEleccionPantalla
{
public:
    TEleccionPantalla();

    // Once the application object exists: gives the programs started from
    // here the caller's environment back, and says, in words, why the
    // windows have no display; empty when they have one or the caller chose
    // the platform.
    QString Comprobar();

private:
    bool elegida_ = false;
    QString pantalla_;
};
