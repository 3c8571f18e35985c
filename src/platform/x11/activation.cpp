#include "system.h"

// On a bare X server a window Qt 6.4 or 6.8 shows is never active: their xcb
// plugin leaves activating a mapped window to the window manager, and sees no
// FocusIn with none there (typing comes through the pointer's focus, which Qt
// does not count), so the window's shortcuts (Ctrl+1 to Ctrl+9, Alt+F4) do
// nothing until a click. So where no window manager announces itself (no
// owner of WM_S<n>, no _NET_SUPPORTING_WM_CHECK), the window asks for the
// focus as it shows, and Qt sets the X focus once it is mapped. This can go
// once Qt's xcb plugin activates the windows it maps where no window manager
// does.

#include <QGuiApplication>
#include <QWidget>

#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

template <typename T>
using TXcbReply = std::unique_ptr<T, decltype(&std::free)>;

template <typename T>
TXcbReply<T> reply(T *p)
{
    return TXcbReply<T>(p, &std::free);
}

} // namespace

void ActivateWhenShown(QWidget *window)
{
    const auto *x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!x11 || !x11->connection())
        return; // Wayland and offscreen: the compositor gives the focus
    xcb_connection_t *connection = x11->connection();
    // Two round trips on the way to the first frame: the window's root and
    // the atoms, then the selection's owner and the root's property.
    const auto treeCookie = xcb_query_tree(connection, xcb_window_t(window->winId()));
    const char checkName[] = "_NET_SUPPORTING_WM_CHECK";
    const auto checkCookie = xcb_intern_atom(connection, 1, sizeof checkName - 1, checkName);
    std::vector<xcb_window_t> roots;
    std::vector<xcb_intern_atom_cookie_t> selectionCookies;
    for (auto screens = xcb_setup_roots_iterator(xcb_get_setup(connection)); screens.rem;
         xcb_screen_next(&screens)) {
        const std::string name = "WM_S" + std::to_string(roots.size());
        roots.push_back(screens.data->root);
        selectionCookies.push_back(
            xcb_intern_atom(connection, 0, uint16_t(name.size()), name.c_str()));
    }
    const auto tree = reply(xcb_query_tree_reply(connection, treeCookie, nullptr));
    const auto check = reply(xcb_intern_atom_reply(connection, checkCookie, nullptr));
    xcb_atom_t selection = XCB_ATOM_NONE;
    for (std::size_t i = 0; i < roots.size(); ++i) {
        const auto atom = reply(xcb_intern_atom_reply(connection, selectionCookies[i], nullptr));
        if (atom && tree && roots[i] == tree->root)
            selection = atom->atom;
    }
    if (!tree || !check || selection == XCB_ATOM_NONE)
        return;

    // No such atom: no window manager has ever announced itself on this display.
    const bool announced = check->atom != XCB_ATOM_NONE;
    const auto ownerCookie = xcb_get_selection_owner(connection, selection);
    const auto propertyCookie = xcb_get_property(
        connection, 0, tree->root, announced ? check->atom : xcb_atom_t(XCB_ATOM_WM_NAME),
        XCB_ATOM_WINDOW, 0, 1);
    const auto owner = reply(xcb_get_selection_owner_reply(connection, ownerCookie, nullptr));
    const auto property = reply(xcb_get_property_reply(connection, propertyCookie, nullptr));
    const bool windowManager =
        (owner && owner->owner != XCB_WINDOW_NONE) ||
        (announced && property && xcb_get_property_value_length(property.get()) > 0);
    if (!windowManager)
        window->activateWindow();
}
