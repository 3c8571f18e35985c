// Centring with the frame the user sees. Qt's own placement centres a
// window's client area, so a window stands too high by half its title bar;
// and on Windows 10 and 11 the window's rectangle (GetWindowRect) includes
// resize borders that DWM does not draw, beside and below the frame. The
// visible frame is DWM's extended frame bounds. They are known for certain
// only once a window is on the screen: the borders last seen are used for the
// next window, and a window placed for other borders moves once, as soon as it
// shows. Under Wine the two rectangles are the same.

#include "system.h"

#include <QGuiApplication>
#include <QMargins>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QWidget>

#include <windows.h>

#include <dwmapi.h>

#include <algorithm>
#include <cmath>

namespace {

// The part of a window's rectangle that is not drawn, on each side, in device pixels.
QMargins LastInvisible;

QMargins invisibleBorders(HWND hwnd)
{
    RECT outer, visible;
    if (!::GetWindowRect(hwnd, &outer) ||
        FAILED(
            ::DwmGetWindowAttribute(hwnd, DWMWA_EXTENDED_FRAME_BOUNDS, &visible, sizeof visible)))
        return {};
    return QMargins(int(visible.left - outer.left), int(visible.top - outer.top),
                    int(outer.right - visible.right), int(outer.bottom - visible.bottom));
}

// Centres the visible frame of a window on its monitor, in device pixels, as
// Windows measures them, taken the invisible borders are as given.
void place(HWND hwnd, const QMargins &invisible)
{
    RECT outer;
    if (!::GetWindowRect(hwnd, &outer))
        return;
    MONITORINFO monitor = {};
    monitor.cbSize = sizeof monitor;
    if (!::GetMonitorInfoW(::MonitorFromWindow(hwnd, MONITOR_DEFAULTTOPRIMARY), &monitor))
        return;
    const RECT &screen = monitor.rcMonitor;
    const int width = int(outer.right - outer.left) - invisible.left() - invisible.right();
    const int height = int(outer.bottom - outer.top) - invisible.top() - invisible.bottom();
    const int left = int(screen.left) + std::max(0, (int(screen.right - screen.left) - width) / 2);
    const int top = int(screen.top) + std::max(0, (int(screen.bottom - screen.top) - height) / 2);
    ::SetWindowPos(hwnd, nullptr, left - invisible.left(), top - invisible.top(), 0, 0,
                   SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOOWNERZORDER);
}

} // namespace

void CentreOnScreen(QWidget *window)
{
    if (QGuiApplication::platformName() != u"windows") {
        // Qt's other platforms (offscreen, for the tests) have no frames and
        // no Windows windows to ask.
        if (const QScreen *screen = window->screen()) {
            const QRect area = screen->geometry();
            window->move(area.topLeft() +
                         QPoint(std::max(0, (area.width() - window->width()) / 2),
                                std::max(0, (area.height() - window->height()) / 2)));
        }
        return;
    }
    const auto hwnd = reinterpret_cast<HWND>(window->winId());
    // Qt keeps the place it knows and gives it to the window as it shows:
    // the window is placed by its own, then Qt learns the place from Windows.
    window->setAttribute(Qt::WA_Moved);
    place(hwnd, LastInvisible);
    const QPointer<QWidget> shown(window);
    QTimer::singleShot(0, window, [shown, hwnd] {
        if (!shown || !shown->isVisible())
            return;
        const QMargins invisible = invisibleBorders(hwnd);
        if (invisible != LastInvisible) {
            LastInvisible = invisible;
            place(hwnd, invisible);
        }
    });
}
