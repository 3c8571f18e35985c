// Qt 6.4 and 6.8 centre a window's client area, so that it stands too high by
// half its title bar, and take the frame from GetWindowRect, which on Windows
// 10 and 11 includes resize borders DWM does not draw. So a window is placed
// before it shows by Qt's frame less the invisible borders last seen, and
// once it shows by DWM's extended frame bounds: one placed for another frame
// moves once. Under Wine the two rectangles are the same. The place is given
// through Qt, which would otherwise give its own again as it shows the
// window. This can go once Qt centres with DWMWA_EXTENDED_FRAME_BOUNDS.

#include "system.h"

#include <QGuiApplication>
#include <QMargins>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <windows.h>

#include <dwmapi.h>

#include <algorithm>
#include <cmath>
#include <optional>

namespace {

// The part of a window's rectangle that is not drawn, on each side, in
// device pixels, as last seen.
QMargins LastInvisible;

int toDevice(int logical, qreal ratio)
{
    return int(std::lround(logical * ratio));
}

// Where the client area goes, in Qt's logical pixels, for the frame (in
// device pixels) around it to stand centred on the window's screen.
QPoint centredClient(const QWidget *window, const QMargins &frame)
{
    // The screen's top-left corner is the same point in logical and device pixels.
    const QRect area = window->screen()->geometry();
    const qreal ratio = window->devicePixelRatio();
    const int outerWidth = toDevice(window->width(), ratio) + frame.left() + frame.right();
    const int outerHeight = toDevice(window->height(), ratio) + frame.top() + frame.bottom();
    const int x = std::max(0, (toDevice(area.width(), ratio) - outerWidth) / 2) + frame.left();
    const int y = std::max(0, (toDevice(area.height(), ratio) - outerHeight) / 2) + frame.top();
    return area.topLeft() + QPoint(int(std::lround(x / ratio)), int(std::lround(y / ratio)));
}

// The frame that Qt reckons from the window's style, in device pixels, less
// the borders not drawn.
QMargins expectedFrame(const QWidget *window)
{
    const QMargins frame = window->windowHandle()->frameMargins();
    const qreal ratio = window->devicePixelRatio();
    return QMargins(toDevice(frame.left(), ratio), toDevice(frame.top(), ratio),
                    toDevice(frame.right(), ratio), toDevice(frame.bottom(), ratio)) -
           LastInvisible;
}

// The frame as Windows draws it around the client area of a shown window,
// in device pixels; the invisible borders are noted for the next window.
std::optional<QMargins> drawnFrame(HWND hwnd)
{
    RECT outer, visible, client;
    POINT origin = {0, 0};
    if (!::GetWindowRect(hwnd, &outer) || !::GetClientRect(hwnd, &client) ||
        !::ClientToScreen(hwnd, &origin))
        return std::nullopt;
    if (FAILED(
            ::DwmGetWindowAttribute(hwnd, DWMWA_EXTENDED_FRAME_BOUNDS, &visible, sizeof visible)))
        visible = outer;
    LastInvisible = QMargins(int(visible.left - outer.left), int(visible.top - outer.top),
                             int(outer.right - visible.right), int(outer.bottom - visible.bottom));
    return QMargins(int(origin.x - visible.left), int(origin.y - visible.top),
                    int(visible.right - (origin.x + client.right)),
                    int(visible.bottom - (origin.y + client.bottom)));
}

} // namespace

// Nothing to learn ahead: the invisible borders are those last seen, and
// the frame Windows reports once the window shows.
void PrepareCentring(QWidget *) {}

void CentreOnScreen(QWidget *window)
{
    if (!window->screen())
        return;
    // Qt's other platforms (offscreen, for the tests) have no frames and no
    // Windows windows to ask.
    const bool framed = QGuiApplication::platformName() == u"windows" && window->windowHandle();
    window->setGeometry(
        QRect(centredClient(window, framed ? expectedFrame(window) : QMargins()), window->size()));
    if (!framed)
        return;
    const QPointer<QWidget> shown(window);
    QTimer::singleShot(0, window, [shown] {
        if (!shown || !shown->isVisible())
            return;
        const std::optional<QMargins> frame = drawnFrame(reinterpret_cast<HWND>(shown->winId()));
        if (!frame)
            return;
        const QPoint place = centredClient(shown, *frame);
        if (place != shown->geometry().topLeft())
            shown->setGeometry(QRect(place, shown->size()));
    });
}

// Windows activates a window as it shows it.
void ActivateWhenShown(QWidget *) {}
