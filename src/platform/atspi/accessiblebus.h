#pragma once

#include <QPoint>
#include <QRect>

class QAccessibleInterface;
class QWindow;

// What Qt's AT-SPI bridge does not do (qtbase's src/gui/accessible/linux/):
// - it gives places and sizes in logical pixels (AtSpiAdaptor), in every Qt 6;
// - it joins the accessibility bus once: QAtSpiDBusConnection asks for the
//   bus's address again only when accessibility is turned on or off
//   (checkEnabledState), so a restarted bus never hears from it;
// - it answers an accessible's locale (the property Accessible.Locale) with an
//   error, in 6.4.2 and 6.8.2 alike; only the application's (GetLocale) is told.
// This relies on three internals of the bridge, read in its sources (the Qt
// 6.6 revision and a later one with 6.9's accessible ids) and run with Qt 6.4.2
// and 6.8.2: its D-Bus connection is named "a11y" (connectA11yBus); it answers
// under /org/a11y/atspi/accessible as one QDBusVirtualObject registered with
// SubPath (QSpiAccessibleBridge::updateStatus); and it takes every event from
// QAccessible::updateAccessibility while no update handler is installed. A Qt
// that changes one of them is to be read again before this is trusted there.
//
// What screen readers reach of the program over the AT-SPI accessibility bus,
// beside Qt's own bridge:
// - places and sizes in the screen's device pixels, and points asked about in
//   them, for every object (Qt's bridge gives and takes the window's logical
//   pixels, half of the truth on a desktop at 200 %);
// - the program with its whole tree on the bus again after the bus has
//   restarted (its launcher or daemon ended and started anew), with the
//   events a screen reader follows the focus, the windows and the texts by,
//   and the keys, which a screen reader may take from the registry alone;
// - each object's locale: its widget's, which gives the language screen
//   readers are to speak its texts in.
// Started by WatchAccessibilityBus (system.h); an event that heard refuses is
// not sent.

// Where an accessible stands on the screen, in its device pixels, and the
// logical point of the screen that window is on for a device pixel. Edges fall
// on the nearest device pixel, halves up, from where the window system placed
// the window's client area, as Qt paints widgets; a part of a widget that is no
// widget itself (a cell of the picture) falls where the widget draws it in its
// own picture's pixels. A point belongs to the logical pixel its middle lies in.
QRect DeviceExtents(QAccessibleInterface *iface);
QPoint FromDevicePixels(const QPoint &device, QWindow *window);
