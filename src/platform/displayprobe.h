#pragma once

#include <QByteArray>

#include <optional>

// What a display server says to a client that knocks, learnt from the system
// itself: the socket's errno, the X server's own setup reply. Qt reports a
// failed connection only in words of its own, which change between versions.
struct TDisplayAnswer
{
    enum TKind
    {
        Accepted,   // the server let the client in
        NoServer,   // nothing listens where the display's socket should be
        Refused,    // the X server answered the setup with a refusal
        Silent,     // connected, but no reply within the time allowed
        Unreachable // any other failure: Error holds the errno
    };
    TKind Kind = NoServer;
    int Error = 0;     // errno of the failed call, for NoServer and Unreachable
    QByteArray Reason; // the X server's own words, for Refused
};

// Connects to the X display named as in DISPLAY ([host]:number[.screen]),
// offers the MIT-MAGIC-COOKIE-1 entry for it from the authority file (XAUTHORITY,
// or ~/.Xauthority) as Xlib would, reads the setup reply and hangs up.
// Returns nothing when the name is not one this understands.
std::optional<TDisplayAnswer> AskXServer(const QByteArray &display, int timeoutMs);

// Connects to a Wayland compositor's socket at the given path and hangs up.
TDisplayAnswer AskWaylandServer(const QByteArray &socketPath);
