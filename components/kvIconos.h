#pragma once

#include <QIcon>
#include <QStyle>

class QWidget;

// A picture of the style's own set, read when it is first drawn or measured
// rather than when it is made: a window builds many buttons, and a style reads
// and decodes every size of a picture the moment it is asked for it. A window
// that is never shown (an unattended filing) reads none. `origen` is the widget
// whose style draws it (its style sheet included); none: the application's.
QIcon IconoEstandar(QStyle::StandardPixmap figura, const QWidget* origen = nullptr);
