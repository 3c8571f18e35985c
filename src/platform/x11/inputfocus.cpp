#include "x11/inputfocus.h"

// Qt's xcb plugin (6.4 and 6.8) can end up with no active window while the X
// server's input focus is in one of the program's windows, and then waits in
// vain for a FocusIn: no control shows the focus, screen readers are told of
// none, Tab and the shortcuts do nothing, typing goes unseen into the last
// field. KWin brings that about: a click on the main window while a modal box
// is up makes the main window active and gives it the X focus.
// QXcbWindow::doFocusIn() finds the main window blocked and asks the window
// manager to activate the box instead (relayFocusToModalWindow); KWin refuses,
// but the _NET_ACTIVE_WINDOW request, sent to the root window, reaches Qt
// itself too (it watches the root's structure events), and Qt takes it for the
// box's activation (handleClientMessageEvent calls doFocusIn()). When the box
// closes, QXcbWindow::destroy() runs doFocusOut(), whose 100 ms timer sets
// Qt's active window to none unless a FocusIn comes first; an activation by a
// ClientMessage (Qt's echo of our activateWindow() after the box) does not
// stop it, and the X server sends no FocusIn, as its focus never left the
// main window. No Qt bug report names it.
//
// So whenever a window of ours is hidden, and whenever Qt is left with no
// active window, the X server is asked where its focus is: a shown window of
// ours that holds it, that no modal window blocks and that Qt does not take
// for active, is sent the FocusIn that the server will not send again. Sent
// as the box hides, it takes Qt straight from the box to the window: handled
// before the box is destroyed, it leaves destroy() no focus to give up;
// after, it stops that timer. This can go once Qt's xcb plugin asks the
// server for the focus when its wait for a FocusIn ends, or no longer takes
// its own requests for activations.

#include <QEvent>
#include <QGuiApplication>
#include <QWindow>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>

namespace {

// Qt's own connection to the X server: events sent on it reach Qt in order.
xcb_connection_t *qtConnection()
{
    // The offscreen platform has an X11 interface without a connection.
    if (QGuiApplication::platformName() != u"xcb")
        return nullptr;
    auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t *connection = x11 ? x11->connection() : nullptr;
    return connection && !xcb_connection_has_error(connection) ? connection : nullptr;
}

// The shown top-level window of ours that has the X server's input focus,
// unless a modal window other than it blocks it; else null.
QWindow *windowWithServerFocus(xcb_connection_t *connection)
{
    auto *reply = xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr);
    if (!reply)
        return nullptr;
    const xcb_window_t focus = reply->focus;
    std::free(reply);
    const QWindow *modal = QGuiApplication::modalWindow();
    for (QWindow *window : QGuiApplication::topLevelWindows()) {
        if (window->handle() && window->isVisible() && xcb_window_t(window->winId()) == focus)
            return !modal || modal == window ? window : nullptr;
    }
    return nullptr;
}

// Sends the window the FocusIn that the X server sends when the focus comes
// to it from elsewhere.
void sendFocusIn(xcb_connection_t *connection, xcb_window_t window)
{
    xcb_focus_in_event_t event = {};
    event.response_type = XCB_FOCUS_IN;
    event.detail = XCB_NOTIFY_DETAIL_NONLINEAR;
    event.event = window;
    event.mode = XCB_NOTIFY_MODE_NORMAL;
    // An event on the wire is 32 bytes, whatever its structure's size.
    char wire[32] = {};
    static_assert(sizeof event <= sizeof wire);
    std::memcpy(wire, &event, sizeof event);
    xcb_send_event(connection, 0, window, XCB_EVENT_MASK_FOCUS_CHANGE, wire);
    xcb_flush(connection);
}

// Hands Qt the focus where the X server has it and Qt has lost it.
void catchUp()
{
    xcb_connection_t *connection = qtConnection();
    if (!connection)
        return;
    QWindow *window = windowWithServerFocus(connection);
    if (window && window != QGuiApplication::focusWindow())
        sendFocusIn(connection, xcb_window_t(window->winId()));
}

class TInputFocus : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Qt sends a window its Hide once it is unmapped and blocks no other.
        if (event->type() == QEvent::Hide && watched->isWindowType())
            catchUp();
        return QObject::eventFilter(watched, event);
    }
};

} // namespace

void WatchInputFocus()
{
    if (!qtConnection())
        return;
    qGuiApp->installEventFilter(new TInputFocus(qGuiApp));
    QObject::connect(qGuiApp, &QGuiApplication::focusWindowChanged, qGuiApp,
                     [](const QWindow *now) {
                         if (!now)
                             catchUp();
                     });
}
