#pragma once

#include <QMargins>
#include <QSize>

class QWidget;

namespace screen {

// The window manager's frame around a top-level window: as it put it around
// a window already shown (the window itself, else the largest of the shown
// ones); before any window was shown, the style's title bar and frame.
QMargins windowFrame(const QWidget& window);

// The largest size of the window's client area whose frame still fits the
// available area of the screen the window shows on (no limit without one).
QSize room(const QWidget& window);

// `size` bounded to room(window).
QSize fitted(const QWidget& window, QSize size);

// Resizes the window to `size`, bounded to what the screen holds with its
// title bar; a size read back from a settings file goes through here too.
// Whenever the window is shown, once the window manager has framed it, a
// window whose real frame overflows the screen is shrunk and moved back whole.
void resizeToFit(QWidget& window, QSize size);

// Lays the window over the whole available area of its screen, its frame and
// title bar included (for a window that does so also where no window manager
// maximises it).
void coverScreen(QWidget& window);

} // namespace screen
