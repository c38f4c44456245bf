#include "ScreenFit.h"

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QStyle>
#include <QWidget>
#include <limits>

namespace screen {

namespace {

QMargins frameOf(const QWidget& shown)
{
    const QRect frame = shown.frameGeometry();
    const QRect client = shown.geometry();
    return {client.left() - frame.left(), client.top() - frame.top(),
            frame.right() - client.right(), frame.bottom() - client.bottom()};
}

bool hasFrame(const QMargins& m)
{
    return m.top() > 0 || m.left() > 0 || m.right() > 0 || m.bottom() > 0;
}

QMargins largest(const QMargins& a, const QMargins& b)
{
    return {qMax(a.left(), b.left()), qMax(a.top(), b.top()), qMax(a.right(), b.right()),
            qMax(a.bottom(), b.bottom())};
}

const QScreen* screenOf(const QWidget& window)
{
    if (const QScreen* own = window.screen())
        return own;
    return QGuiApplication::primaryScreen();
}

} // namespace

QMargins windowFrame(const QWidget& window)
{
    if (window.isVisible()) {
        const QMargins own = frameOf(window);
        if (hasFrame(own))
            return own;
    }
    // Every window of the program gets the same frame from the window manager.
    QMargins seen;
    for (const QWidget* other : QApplication::topLevelWidgets()) {
        if (other->isVisible() && other->windowType() != Qt::Popup &&
            other->windowType() != Qt::ToolTip && other->windowType() != Qt::SplashScreen)
            seen = largest(seen, frameOf(*other));
    }
    if (hasFrame(seen))
        return seen;
    const QStyle* style = window.style();
    const int border = style->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, &window);
    const int title = style->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, &window);
    return {border, title + border, border, border};
}

QSize room(const QWidget& window)
{
    const QScreen* where = screenOf(window);
    if (!where)
        return {std::numeric_limits<int>::max(), std::numeric_limits<int>::max()};
    const QMargins frame = windowFrame(window);
    const QSize available = where->availableGeometry().size();
    return available.shrunkBy(frame).expandedTo(QSize(1, 1));
}

QSize fitted(const QWidget& window, QSize size)
{
    return size.boundedTo(room(window));
}

void resizeToFit(QWidget& window, QSize size)
{
    window.resize(fitted(window, size));
}

} // namespace screen
