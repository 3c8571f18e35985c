#pragma once

class QWidget;

// Centres a top-level window on its screen, the window manager's frame and
// title bar included. Called while the window is being shown, before it is
// mapped.
//
// Qt places a window's client area, and learns the frame only after the window
// manager has framed the mapped window; a move made then races the window
// manager's own placement. On X11 the frame is asked of the window manager
// before mapping (EWMH _NET_REQUEST_FRAME_EXTENTS). Where the window manager
// gives no answer (KWin, fluxbox 1.3.5) the frame last seen on one of the
// program's windows is used; where the frame it then draws differs (mutter 48,
// fluxbox 1.3.7 estimate another) the window is moved once, when it is framed.
// twm tells no frame at all: there the client area is centred.
void CentreOnScreen(QWidget *window);
