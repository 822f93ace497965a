#include "platform/ui/OnScreen.h"

#include <QApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <QWindow>

namespace qvn::ui {

namespace {

// The frame a window manager puts around a window whose frame is not known yet (an openbox title bar with
// its borders); only used until one window has been framed.
constexpr QMargins kUsualFrame(4, 28, 4, 4);

QMargins &lastKnownFrame()
{
    static QMargins margins = kUsualFrame;
    return margins;
}

bool framelessPlatform()
{
    const QString name = QGuiApplication::platformName();
    return name == QLatin1String("offscreen") || name == QLatin1String("minimal");
}

// The frame around the window when the window system has told it, else nothing.
QMargins knownFrame(const QWidget *window)
{
    const QRect frame = window->frameGeometry();
    const QRect client = window->geometry();
    const QMargins m(client.left() - frame.left(), client.top() - frame.top(), frame.right() - client.right(),
                     frame.bottom() - client.bottom());
    if (!m.isNull())
        lastKnownFrame() = m;
    return m;
}

// What the frame of a window not framed yet will be.
QMargins unframedMargins(const QWidget *window)
{
    if (framelessPlatform() || (window->windowFlags() & Qt::FramelessWindowHint))
        return QMargins();
    return lastKnownFrame();
}

// Set on a window's native window while its first exposure after a showing is awaited.
constexpr char kPendingCheck[] = "qvnOnScreenPending";

// Once the window manager has framed a window its frame is known for certain; where the estimate before the
// showing was wrong the window is moved once more, at its first exposure.
void keepFramedWindowOnScreen(QWindow *window)
{
    QScreen *screen = window->screen();
    if (!screen)
        return;
    const QRect frame = window->frameGeometry();
    const QRect kept = KeepFrameInArea(frame, screen->availableGeometry());
    if (kept != frame)
        window->setFramePosition(kept.topLeft());
}

class OnScreenFilter : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show && watched->isWidgetType()) {
            auto *w = static_cast<QWidget *>(watched);
            if (w->isWindow() && !(w->windowType() == Qt::Popup || w->windowType() == Qt::ToolTip ||
                                   w->windowType() == Qt::SplashScreen)) {
                KeepOnScreen(w);
                if (QWindow *handle = w->windowHandle())
                    handle->setProperty(kPendingCheck, true);
            }
        } else if (event->type() == QEvent::Expose && watched->isWindowType()) {
            auto *window = static_cast<QWindow *>(watched);
            // Only the exposure that follows a showing: a window the user drags part-way off stays where it is put.
            if (window->isExposed() && window->property(kPendingCheck).toBool()) {
                window->setProperty(kPendingCheck, false);
                keepFramedWindowOnScreen(window);
            }
        }
        return QObject::eventFilter(watched, event);
    }
};

} // namespace

QRect KeepFrameInArea(const QRect &frame, const QRect &area)
{
    if (!area.isValid())
        return frame;
    QRect out = frame;
    if (out.right() > area.right())
        out.moveRight(area.right());
    if (out.bottom() > area.bottom())
        out.moveBottom(area.bottom());
    if (out.left() < area.left())
        out.moveLeft(area.left());
    if (out.top() < area.top())
        out.moveTop(area.top());
    return out;
}

QRect ExpectedFrame(const QWidget *window)
{
    const QMargins known = knownFrame(window);
    if (!known.isNull())
        return window->frameGeometry();
    // Not framed yet: a position set before the first showing is where the frame's corner goes.
    return QRect(window->pos(), window->size().grownBy(unframedMargins(window)));
}

void KeepOnScreen(QWidget *window)
{
    if (!window)
        return;
    QScreen *screen = window->screen();
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect frame = ExpectedFrame(window);
    const QRect kept = KeepFrameInArea(frame, screen->availableGeometry());
    if (kept == frame)
        return;
    // A dialog not placed by its caller is centred on its owner at each showing; a correction keeps that so.
    const bool placed = window->testAttribute(Qt::WA_Moved);
    if (!knownFrame(window).isNull() || !window->testAttribute(Qt::WA_WState_Created)) {
        window->move(kept.topLeft()); // the frame's corner
    } else {
        // The native window exists but is not framed yet: a move now places the client area.
        const QRect client = kept - unframedMargins(window);
        window->move(client.topLeft());
    }
    window->setAttribute(Qt::WA_Moved, placed);
}

void KeepWindowsOnScreen(QObject *application)
{
    if (application)
        application->installEventFilter(new OnScreenFilter(application));
}

} // namespace qvn::ui
