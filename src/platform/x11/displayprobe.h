#pragma once

#include <QByteArray>

#include <optional>

// Qt 6.4 and 6.8 say of a display they cannot use only "could not connect to
// display", then abort: neither the socket's error nor the X server's reason
// for a refusal. So what a display server says to a client that knocks is
// learnt from the system itself: the socket's errno, the X server's setup
// reply. This can go once Qt's xcb and Wayland plugins report those.
struct TDisplayAnswer
{
    enum TKind
    {
        Accepted,    // the server let the client in
        NoServer,    // nothing listens where the display's socket should be
        Refused,     // the X server answered the setup with a refusal
        Silent,      // connected, but no reply within the time allowed
        Unreachable, // any other failure: Error holds the errno
        Malformed,   // not a display name at all, as libxcb reads names
        NoScreen     // the X server let the client in, but has no such screen
    };
    TKind Kind = NoServer;
    int Error = 0;     // errno of the failed call, for NoServer and Unreachable
    QByteArray Reason; // the X server's own words, for Refused
    // For NoScreen: the screen the display names, and how many the server has.
    int Screen = 0;
    int Screens = 0;
    // Where the failed call knocked and the system's words for its errno:
    // "/tmp/.X11-unix/X1: No such file or directory".
    QByteArray Failure;
    // For an X server that accepted: the connection, left open for the caller
    // to close. An X server resets when its last client leaves, and a client
    // that knocks during the reset is turned away (Xvfb under xvfb-run).
    int Connection = -1;
};

// Connects to the X display named as in DISPLAY ([host]:number[.screen]),
// offers the MIT-MAGIC-COOKIE-1 entry for it from the authority file (XAUTHORITY,
// or ~/.Xauthority) as Xlib would and reads the setup reply; hangs up unless
// the server accepted. Returns nothing when the name is one libxcb reads but
// this does not knock at, or when Xlib would offer another kind of entry.
std::optional<TDisplayAnswer> AskXServer(const QByteArray &display, int timeoutMs);

// Connects to a Wayland compositor's socket at the given path and hangs up.
TDisplayAnswer AskWaylandServer(const QByteArray &socketPath);
