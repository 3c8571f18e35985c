#pragma once

// The key of the keyboard that is down, for a box that a key opens: the box
// shows once the key is up again, so that a screen reader has handled the
// press before the box takes the activation from the window (keyhold.cpp).

// Watches the keys from now on; once, as the application starts.
void WatchHeldKeys();

// Returns once the key that is down, if any, is up again, or a moment later
// at most. Meanwhile the window takes no other input.
void WaitForHeldKey();
