#include "system.h"

// A window shown on a bare X server is never active: Qt leaves activating a
// newly mapped window to the window manager, and with none there Qt's xcb
// plugin sees no FocusIn of its own (typing reaches the window through the
// pointer's focus, which Qt does not count), so that shortcuts of the window's
// context, Ctrl+1 to Ctrl+9, Alt+F4, do nothing until the window is clicked.
// Where no window manager announces itself (no owner of the screen's WM_S
// selection, no _NET_SUPPORTING_WM_CHECK), the window asks for the focus as it
// shows; Qt gives it once the window is mapped (XSetInputFocus where no
// _NET_ACTIVE_WINDOW is supported). A window manager that is there gives the
// focus itself, and is left to.

#include <QGuiApplication>
#include <QWidget>

#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>
#include <string>

namespace {

template <typename T>
using TXcbReply = std::unique_ptr<T, decltype(&std::free)>;

template <typename T>
TXcbReply<T> reply(T *p)
{
    return TXcbReply<T>(p, &std::free);
}

xcb_atom_t atomNamed(xcb_connection_t *connection, const std::string &name)
{
    const auto answer = reply(xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 1, uint16_t(name.size()), name.c_str()), nullptr));
    return answer ? answer->atom : xcb_atom_t(XCB_ATOM_NONE);
}

bool windowManagerRuns(xcb_connection_t *connection, int screenNumber, xcb_window_t root)
{
    if (const xcb_atom_t selection = atomNamed(connection, "WM_S" + std::to_string(screenNumber))) {
        const auto owner = reply(xcb_get_selection_owner_reply(
            connection, xcb_get_selection_owner(connection, selection), nullptr));
        if (owner && owner->owner != XCB_WINDOW_NONE)
            return true;
    }
    if (const xcb_atom_t check = atomNamed(connection, "_NET_SUPPORTING_WM_CHECK")) {
        const auto property = reply(xcb_get_property_reply(
            connection, xcb_get_property(connection, 0, root, check, XCB_ATOM_WINDOW, 0, 1),
            nullptr));
        if (property && xcb_get_property_value_length(property.get()) > 0)
            return true;
    }
    return false;
}

} // namespace

void ActivateWhenShown(QWidget *window)
{
    const auto *x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!x11 || !x11->connection())
        return; // Wayland and offscreen: the compositor gives the focus
    xcb_connection_t *connection = x11->connection();
    // The screen the window is on, by its root window's place among the display's.
    const auto tree = reply(xcb_query_tree_reply(
        connection, xcb_query_tree(connection, xcb_window_t(window->winId())), nullptr));
    if (!tree)
        return;
    int screenNumber = 0;
    for (auto screens = xcb_setup_roots_iterator(xcb_get_setup(connection)); screens.rem;
         xcb_screen_next(&screens), ++screenNumber) {
        if (screens.data->root != tree->root)
            continue;
        if (!windowManagerRuns(connection, screenNumber, tree->root))
            window->activateWindow();
        return;
    }
}
