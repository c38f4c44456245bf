#include "ScreenFit.h"

#include <QApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QStyle>
#include <QTimer>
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

// The frame guessed before the first show can be smaller than the one the
// window manager then puts around the window (a maximised window's frame,
// the one most often seen, has no bottom edge). Once the real frame is known,
// a window that overflows the screen is brought back whole.
class FitWhenFramed : public QObject
{
public:
    explicit FitWhenFramed(QWidget& window) : QObject(&window), window_(window)
    {
        window.installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == &window_ && event->type() == QEvent::Show)
            QTimer::singleShot(0, this, [this] { check(0); });
        return false;
    }

private:
    // The window manager frames a window a little after it is shown.
    static constexpr int kAttempts = 40;
    static constexpr int kPauseMs = 25;

    void check(int attempt)
    {
        if (!window_.isVisible() || window_.isMaximized() || window_.isFullScreen())
            return;
        const QMargins frame = frameOf(window_);
        if (!hasFrame(frame)) {
            if (attempt < kAttempts)
                QTimer::singleShot(kPauseMs, this, [this, attempt] { check(attempt + 1); });
            return;
        }
        const QScreen* where = screenOf(window_);
        if (!where)
            return;
        const QRect area = where->availableGeometry();
        if (area.contains(window_.frameGeometry()))
            return;
        const QSize client = window_.size().boundedTo(area.size().shrunkBy(frame));
        window_.resize(client);
        const QSize outer = client.grownBy(frame);
        const QPoint corner = window_.frameGeometry().topLeft();
        // A top-level window's position is its frame's.
        window_.move(qBound(area.left(), corner.x(), area.right() + 1 - outer.width()),
                     qBound(area.top(), corner.y(), area.bottom() + 1 - outer.height()));
    }

    QWidget& window_;
};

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
    if (!window.findChild<FitWhenFramed*>(QString(), Qt::FindDirectChildrenOnly))
        new FitWhenFramed(window); // owned by the window
}

void coverScreen(QWidget& window)
{
    const QScreen* where = screenOf(window);
    if (!where)
        return;
    window.move(where->availableGeometry().topLeft()); // the frame's corner
    window.resize(room(window));
}

} // namespace screen
