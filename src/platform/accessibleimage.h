#pragma once

class QAccessibleInterface;
class QObject;
class QString;

// Qt's accessibility knows widgets only, and a region a widget paints has no
// interface of its own: screen readers see a picture (TImage) with its named
// regions as children:
// each with its name, its place on the screen and a press action that does
// what a click at the region does. Installed once with QAccessible::installFactory.
QAccessibleInterface *ImageAccessibleFactory(const QString &className, QObject *object);
