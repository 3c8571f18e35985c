#pragma once

#include <QPoint>
#include <QRect>

class QAccessibleEvent;
class QAccessibleInterface;
class QWindow;

// What screen readers reach of the program over the AT-SPI accessibility bus,
// beside Qt's own bridge:
// - places and sizes in the screen's device pixels, and points asked about in
//   them, for every object (Qt's bridge gives and takes the window's logical
//   pixels, half of the truth on a desktop at 200 %);
// - the program with its whole tree on the bus again after the bus has
//   restarted (its launcher or daemon ended and started anew), with the
//   events a screen reader follows the focus and the texts by.
// Started once, by the application, once Qt's application object exists;
// heard tells which accessibility events screen readers are to hear (an event
// it refuses is not sent).
void WatchAccessibilityBus(bool (*heard)(QAccessibleEvent *event));

// Where an accessible stands on the screen, in its device pixels, and the
// logical point of the screen that window is on for a device pixel. Edges fall
// on the nearest device pixel, halves up, from where the window system placed
// the window's client area, as Qt paints widgets; a part of a widget that is no
// widget itself (a cell of the picture) falls where the widget draws it in its
// own picture's pixels. A point belongs to the logical pixel its middle lies in.
QRect DeviceExtents(QAccessibleInterface *iface);
QPoint FromDevicePixels(const QPoint &device, QWindow *window);
