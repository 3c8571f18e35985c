#pragma once

// When the X server goes away under the window, Qt 6.4 and 6.8 end the
// program with "The X11 connection broke (error 1). Did the X11 server die?",
// and Xlib adds two lines when it sees the loss first (Qt's handler of Xlib's
// I/O errors passes on to Xlib's own). So Qt's X connection is watched once
// Qt has made it, and the start says the loss in one line of the program's.
// This can go once Qt lets a program say it, or says it in words a user can
// act on.

// libxcb's code for why Qt's X connection broke (1, XCB_CONN_ERROR: the
// socket failed or closed), or 0 while it holds or off X11.
int XConnectionError();

// Calls lost in place of Qt's and Xlib's lines when Xlib finds the X
// connection broken; Xlib then ends the program with status 1, as before.
// Nothing off X11.
void OnXConnectionLost(void (*lost)());
