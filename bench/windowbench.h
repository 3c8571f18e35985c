#pragma once

// What the window benchmarks share: a watch for a widget's paint, and a wait
// for the X server to have handled everything sent so far.

#include <QApplication>
#include <QEvent>
#include <QObject>
#include <xcb/xcb.h>

#include <cstdlib>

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
