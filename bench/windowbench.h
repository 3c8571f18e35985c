#pragma once

// What the window benchmarks share: the program's window brought up, a watch
// for a widget's paint, and a wait for the X server to have handled
// everything sent so far.

#include "main.h"
#include "platform/application.h"

#include <QApplication>
#include <QEvent>
#include <QObject>
#include <QTest>
#include <xcb/xcb.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>

// Creates the program's window and shows it, as the program starts; false,
// after a line on stderr, when it never comes up on the screen.
inline bool showMainWindow(const char *bench)
{
    Application->Initialize();
    Application->CreateForm(fmZorvel);
    fmZorvel->show();
    if (QTest::qWaitForWindowExposed(fmZorvel))
        return true;
    std::fprintf(stderr, "%s: the window did not show\n", bench);
    return false;
}

class PaintWatch : public QObject
{
public:
    bool Painted = false;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            Painted = true;
        return false;
    }
};

inline void waitForServer()
{
    const auto *x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!x11)
        return;
    xcb_connection_t *connection = x11->connection();
    std::free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
}

// Microseconds from the start of act until the watched widget has been painted
// and the X server has handled what the paint sent: the new picture is in the
// window.
inline double microsUntilPainted(PaintWatch &watch, const std::function<void()> &act)
{
    using Clock = std::chrono::steady_clock;
    watch.Painted = false;
    const auto start = Clock::now();
    act();
    while (!watch.Painted)
        QApplication::processEvents(QEventLoop::AllEvents);
    waitForServer();
    return std::chrono::duration<double, std::micro>(Clock::now() - start).count();
}
