#pragma once

class QAccessibleInterface;
class QObject;
class QString;

// Qt 6.4 and 6.8 make accessible interfaces for objects only, so the cells the
// picture paints would reach screen readers as one image. So screen readers
// see the picture (TImage) with its named regions as children, each with its
// name, its place on the screen and a press action that does what a click at
// the region does. Installed once with QAccessible::installFactory. It stays
// while the cells are painted rather than widgets of their own.
QAccessibleInterface *ImageAccessibleFactory(const QString &className, QObject *object);
