#pragma once

// Keeps Qt's active window in step with the X server's input focus where Qt's
// xcb plugin loses it (x11/inputfocus.cpp says when). Started once Qt has
// connected; nothing happens on any platform but xcb.
void WatchInputFocus();
