#pragma once

class QWidget;

// Centres a top-level window on its screen, the window manager's frame and
// title bar included. Called while the window is being shown, before it is
// mapped.
//
// Qt places a window's client area, and learns the frame only after the window
// manager has framed the mapped window; a move made then races the window
// manager's own placement. On X11 the frame is asked of the window manager
// before mapping (EWMH _NET_REQUEST_FRAME_EXTENTS), and a window manager that
// does not answer (KWin, fluxbox, twm) gets the frame last seen on one of the
// program's windows, corrected once when it frames this one.
void CentreOnScreen(QWidget *window);
