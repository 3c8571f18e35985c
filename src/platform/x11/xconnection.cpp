#include "xconnection.h"

#include <QGuiApplication>

#include <X11/Xlib.h>
#include <xcb/xcb.h>

#include <atomic>
#include <csignal>

namespace {

std::atomic<xcb_connection_t *> Connection = nullptr;
void (*Lost)() = nullptr;

xcb_connection_t *qtConnection()
{
    // The offscreen platform has an X11 interface without a connection.
    auto *x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 && QGuiApplication::platformName() == u"xcb" ? x11->connection() : nullptr;
}

// Returning lets Xlib's exit handler end the program with status 1.
int lostConnection(Display *)
{
    Lost();
    return 0;
}

} // namespace

int XConnectionError()
{
    xcb_connection_t *connection = Connection.load();
    return connection ? xcb_connection_has_error(connection) : 0;
}

void OnXConnectionLost(void (*lost)())
{
    xcb_connection_t *connection = qtConnection();
    if (!connection)
        return;
    Connection = connection;
    Lost = lost;
    XSetIOErrorHandler(lostConnection);
    // A request written to a server that has gone raises SIGPIPE, which would
    // end the program before Qt or Xlib see the loss, with nothing said and
    // status 141. libdbus ignores it already once there is a session bus.
    std::signal(SIGPIPE, SIG_IGN);
}
