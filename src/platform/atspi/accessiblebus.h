#pragma once

#include <QPoint>
#include <QRect>

class QAccessibleInterface;
class QWindow;

// What screen readers get beside Qt's AT-SPI bridge (qtbase's
// src/gui/accessible/linux/), which in Qt 6.4.2 and 6.8.2:
// - gives and takes places in logical pixels, half the truth at 200 %: here
//   every object's extents are in the screen's device pixels;
// - joins the accessibility bus once (QAtSpiDBusConnection::checkEnabledState),
//   so a restarted bus never hears from it: here the program joins the new bus
//   with its tree, its events and its keys;
// - answers no accessible's locale (Accessible.Locale): here each has its
//   widget's, the language its texts are spoken in.
// It relies on the bridge's connection name "a11y", its one QDBusVirtualObject
// under /org/a11y/atspi/accessible, and its taking every event while no update
// handler is installed; a Qt that changes these is to be read again. Can go
// once Qt's bridge speaks device pixels, rejoins a bus and tells locales.
// Started by WatchAccessibilityBus (system.h).

// Where an accessible stands on the screen, in its device pixels, and the
// logical point of the screen that window is on for a device pixel. Edges fall
// on the nearest device pixel, halves up, from where the window system placed
// the window's client area, as Qt paints widgets; a part of a widget that is no
// widget itself (a cell of the picture) falls where the widget draws it in its
// own picture's pixels. A point belongs to the logical pixel its middle lies in.
QRect DeviceExtents(QAccessibleInterface *iface);
QPoint FromDevicePixels(const QPoint &device, QWindow *window);
