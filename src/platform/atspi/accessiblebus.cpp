#include "accessiblebus.h"

#include "devicepixels.h"
#include "system.h"

#include <QAccessible>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusServiceWatcher>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QDateTime>
#include <QEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLocale>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QWindow>

#include <xcb/xcb.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <iterator>
#include <list>
#include <memory>
#include <utility>

namespace {

// Qt's AT-SPI bridge hands screen readers QAccessibleInterface::rect() and
// takes their points as they are, in logical pixels (AtSpiAdaptor::getExtents,
// translateToScreenCoordinates and getCharacterExtents in qtbase's
// src/gui/accessible/linux/atspiadaptor.cpp): so in the Qt 6.6 revision and in
// the newest revision of its history read, which already has 6.9's accessible
// ids, and so measured with Qt 6.4.2 and 6.8.2. No Qt 6 bridge converts; a
// Qt whose bridge does is to be named here and left alone.
constexpr bool BridgeSpeaksLogicalPixels = QT_VERSION < QT_VERSION_CHECK(7, 0, 0);

// The object paths of AT-SPI, under which Qt's bridge answers for every
// accessible of the program, and the name Qt gives its connection to the bus
// (QAtSpiDBusConnection::connectA11yBus).
const QString AccessiblePath = QStringLiteral("/org/a11y/atspi/accessible");
const QString RootPath = QStringLiteral("/org/a11y/atspi/accessible/root");
const QString NullPath = QStringLiteral("/org/a11y/atspi/null");
const QString QtConnectionName = QStringLiteral("a11y");

const QString AccessibleInterface = QStringLiteral("org.a11y.atspi.Accessible");
const QString PropertiesInterface = QStringLiteral("org.freedesktop.DBus.Properties");
const QString ComponentInterface = QStringLiteral("org.a11y.atspi.Component");
const QString TextInterface = QStringLiteral("org.a11y.atspi.Text");
const QString ObjectEvents = QStringLiteral("org.a11y.atspi.Event.Object");
const QString WindowEvents = QStringLiteral("org.a11y.atspi.Event.Window");
const QString FocusEvents = QStringLiteral("org.a11y.atspi.Event.Focus");

// AT-SPI's coordinate kinds: the screen, the top-level window, the parent.
enum TCoordType : uint
{
    ctScreen = 0,
    ctWindow = 1,
    ctParent = 2
};

struct TSpiRect
{
    int X = 0, Y = 0, Width = 0, Height = 0;
};

struct TSpiReference
{
    QString Service;
    QDBusObjectPath Path;
};

// A key as the registry's device event controller takes it.
struct TSpiDeviceEvent
{
    uint Type = 0; // 0 pressed, 1 released
    int Id = 0;    // the keysym
    int HardwareCode = 0;
    int Modifiers = 0;
    int Timestamp = 0;
    QString Text;
    bool IsText = false;
};

QDBusArgument &operator<<(QDBusArgument &argument, const TSpiRect &rect)
{
    argument.beginStructure();
    argument << rect.X << rect.Y << rect.Width << rect.Height;
    argument.endStructure();
    return argument;
}

const QDBusArgument &operator>>(const QDBusArgument &argument, TSpiRect &rect)
{
    argument.beginStructure();
    argument >> rect.X >> rect.Y >> rect.Width >> rect.Height;
    argument.endStructure();
    return argument;
}

QDBusArgument &operator<<(QDBusArgument &argument, const TSpiReference &reference)
{
    argument.beginStructure();
    argument << reference.Service << reference.Path;
    argument.endStructure();
    return argument;
}

const QDBusArgument &operator>>(const QDBusArgument &argument, TSpiReference &reference)
{
    argument.beginStructure();
    argument >> reference.Service >> reference.Path;
    argument.endStructure();
    return argument;
}

QDBusArgument &operator<<(QDBusArgument &argument, const TSpiDeviceEvent &event)
{
    argument.beginStructure();
    argument << event.Type << event.Id << event.HardwareCode << event.Modifiers << event.Timestamp
             << event.Text << event.IsText;
    argument.endStructure();
    return argument;
}

const QDBusArgument &operator>>(const QDBusArgument &argument, TSpiDeviceEvent &event)
{
    argument.beginStructure();
    argument >> event.Type >> event.Id >> event.HardwareCode >> event.Modifiers >>
        event.Timestamp >> event.Text >> event.IsText;
    argument.endStructure();
    return argument;
}

} // namespace

Q_DECLARE_METATYPE(TSpiRect)
Q_DECLARE_METATYPE(TSpiReference)
Q_DECLARE_METATYPE(TSpiDeviceEvent)

namespace {

// Where a top-level window's client area lies in device pixels. On X11 the X
// server knows; Qt's own place and size of the window are rounded to logical
// pixels (a box 134 device pixels high at 1.5 is 90 of them, not 89.33).
QRect nativeGeometry(QWindow *window)
{
    const qreal ratio = window->devicePixelRatio();
    // Only on X11 itself: the offscreen platform has an X11 interface without
    // a connection.
    auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t *connection =
        x11 && QGuiApplication::platformName() == u"xcb" ? x11->connection() : nullptr;
    if (connection && !xcb_connection_has_error(connection) && window->isVisible()) {
        const auto id = xcb_window_t(window->winId());
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
        const auto placeCookie = xcb_translate_coordinates(connection, id, root, 0, 0);
        const auto sizeCookie = xcb_get_geometry(connection, id);
        auto *place = xcb_translate_coordinates_reply(connection, placeCookie, nullptr);
        auto *size = xcb_get_geometry_reply(connection, sizeCookie, nullptr);
        QRect geometry;
        if (place && size)
            geometry = QRect(place->dst_x, place->dst_y, size->width, size->height);
        std::free(place);
        std::free(size);
        if (!geometry.isNull())
            return geometry;
    }
    // Elsewhere as Qt maps: a screen's corner is the same in both units.
    const QPoint screen = window->screen() ? window->screen()->geometry().topLeft() : QPoint();
    const QPointF scaled = QPointF(window->position() - screen) * ratio;
    return {screen + scaled.toPoint(), window->size() * ratio};
}

QRect toDevicePixels(const QRect &logical, QWindow *window)
{
    if (!window || logical.isEmpty())
        return logical;
    const qreal ratio = window->devicePixelRatio();
    const QRect native = nativeGeometry(window);
    const QRect local = logical.translated(-window->position());
    // What reaches the window's far edge ends where its client area ends (Qt
    // may hold a widget a logical pixel larger than its window).
    const auto end = [ratio](int offset, int size, int nativeSize) {
        return offset >= size ? nativeSize : DeviceEdge(offset, ratio);
    };
    const int left = DeviceEdge(local.left(), ratio);
    const int top = DeviceEdge(local.top(), ratio);
    const int right = end(local.left() + local.width(), window->width(), native.width());
    const int bottom = end(local.top() + local.height(), window->height(), native.height());
    return {native.x() + left, native.y() + top, right - left, bottom - top};
}

} // namespace

QPoint FromDevicePixels(const QPoint &device, QWindow *window)
{
    if (!window)
        return device;
    const qreal ratio = window->devicePixelRatio();
    const QPoint local = device - nativeGeometry(window).topLeft();
    return window->position() +
           QPoint(LogicalPixel(local.x(), ratio), LogicalPixel(local.y(), ratio));
}

namespace {

QAccessibleInterface *application()
{
    return QAccessible::queryAccessibleInterface(qApp);
}

QAccessibleInterface *interfaceAt(const QString &path)
{
    if (path == RootPath)
        return application();
    if (!path.startsWith(AccessiblePath + u'/'))
        return nullptr;
    bool ok = false;
    const QAccessible::Id id = path.mid(AccessiblePath.size() + 1).toUInt(&ok);
    QAccessibleInterface *iface = ok ? QAccessible::accessibleInterface(id) : nullptr;
    return iface && iface->isValid() ? iface : nullptr;
}

QString pathOf(QAccessibleInterface *iface)
{
    if (!iface || !iface->isValid())
        return NullPath;
    if (iface->role() == QAccessible::Application)
        return RootPath;
    return AccessiblePath + u'/' + QString::number(QAccessible::uniqueId(iface));
}

// The top-level window an accessible belongs to, as the bridge finds it.
QAccessibleInterface *topLevel(QAccessibleInterface *iface)
{
    QAccessibleInterface *app = application();
    while (iface && iface->role() != QAccessible::Dialog && iface->role() != QAccessible::Window &&
           iface->parent() != app)
        iface = iface->parent();
    return iface;
}

} // namespace

QRect DeviceExtents(QAccessibleInterface *iface)
{
    // A part of a widget that is no widget itself (a cell of the picture) is
    // drawn by that widget, in its picture's pixels.
    QAccessibleInterface *owner = iface->object() ? nullptr : iface->parent();
    if (!owner || !owner->object() || !owner->object()->isWidgetType())
        return toDevicePixels(iface->rect(), iface->window());
    const QRect outer = owner->rect();
    const QRect outerOnDevice = toDevicePixels(outer, iface->window());
    const QRect inner = iface->rect().translated(-outer.topLeft());
    if (inner.isEmpty() || outerOnDevice.isEmpty())
        return {};
    const qreal ratio = iface->window() ? iface->window()->devicePixelRatio() : 1;
    // What reaches the widget's far edge ends where the widget ends.
    const auto edge = [ratio](int offset, int size, int deviceSize) {
        return offset >= size ? deviceSize : std::clamp(DevicePixel(offset, ratio), 0, deviceSize);
    };
    const int left = edge(inner.left(), outer.width(), outerOnDevice.width());
    const int top = edge(inner.top(), outer.height(), outerOnDevice.height());
    const int right = edge(inner.left() + inner.width(), outer.width(), outerOnDevice.width());
    const int bottom = edge(inner.top() + inner.height(), outer.height(), outerOnDevice.height());
    return QRect(outerOnDevice.topLeft() + QPoint(left, top), QSize(right - left, bottom - top));
}

namespace {

// The accessible that screen readers measure coordinates of the kind from.
QAccessibleInterface *reference(QAccessibleInterface *iface, uint coordType)
{
    if (coordType == ctWindow)
        return topLevel(iface);
    if (coordType == ctParent)
        return iface->parent();
    return nullptr;
}

QPoint referenceCorner(QAccessibleInterface *iface, uint coordType)
{
    QAccessibleInterface *upper = reference(iface, coordType);
    return upper ? DeviceExtents(upper).topLeft() : QPoint();
}

QRect extents(QAccessibleInterface *iface, uint coordType)
{
    return DeviceExtents(iface).translated(-referenceCorner(iface, coordType));
}

// The deepest accessible at a point on the screen in device pixels.
QAccessibleInterface *accessibleAt(QAccessibleInterface *iface, QPoint device)
{
    if (iface->role() == QAccessible::Application) {
        QAccessibleInterface *window = nullptr;
        for (int i = 0; i < iface->childCount() && !window; ++i) {
            QAccessibleInterface *child = iface->child(i);
            if (child && !child->state().invisible && DeviceExtents(child).contains(device))
                window = child;
        }
        if (!window)
            return nullptr;
        QAccessibleInterface *inside = accessibleAt(window, device);
        return inside ? inside : window;
    }
    const QPoint at = FromDevicePixels(device, iface->window());
    QAccessibleInterface *found = nullptr;
    for (QAccessibleInterface *child = iface->childAt(at.x(), at.y()); child;
         child = child->childAt(at.x(), at.y()))
        found = child;
    return found;
}

QRect characterExtents(QAccessibleInterface *iface, int start, int end)
{
    QAccessibleTextInterface *text = iface->textInterface();
    if (end == -1)
        end = text->characterCount();
    QRect box = text->characterRect(start);
    for (int i = start + 1; i < end; ++i)
        box |= text->characterRect(i);
    return toDevicePixels(box, iface->window());
}

// The language an accessible speaks: its widget's, or that of the widget it is
// part of (a cell of the picture); the application's default elsewhere.
QLocale localeOf(QAccessibleInterface *iface)
{
    for (; iface; iface = iface->parent()) {
        const QVariant locale = iface->object() ? iface->object()->property("locale") : QVariant();
        if (locale.metaType() == QMetaType::fromType<QLocale>())
            return locale.value<QLocale>();
    }
    return {};
}

QVariantList fourInts(const QRect &rect)
{
    return {rect.x(), rect.y(), rect.width(), rect.height()};
}

// Answers the questions about places and sizes in device pixels; hands every
// other message to Qt's bridge.
class TDevicePixelAdaptor : public QDBusVirtualObject
{
public:
    explicit TDevicePixelAdaptor(QDBusVirtualObject *bridge, QObject *parent)
        : QDBusVirtualObject(parent), FBridge(bridge)
    {
    }

    QString introspect(const QString &path) const override
    {
        return FBridge ? FBridge->introspect(path) : QString();
    }

    bool handleMessage(const QDBusMessage &message, const QDBusConnection &connection) override
    {
        if (message.type() == QDBusMessage::MethodCallMessage) {
            if (QAccessibleInterface *iface = interfaceAt(message.path())) {
                QVariantList reply;
                if (answer(iface, message, connection, reply)) {
                    connection.send(message.createReply(reply));
                    return true;
                }
            }
        }
        return FBridge && FBridge->handleMessage(message, connection);
    }

private:
    static bool validCoordType(uint coordType) { return coordType <= ctParent; }

    static QPoint pointOnScreen(QAccessibleInterface *iface, const QVariantList &args)
    {
        return QPoint(args.value(0).toInt(), args.value(1).toInt()) +
               referenceCorner(iface, args.value(2).toUInt());
    }

    static bool answer(QAccessibleInterface *iface, const QDBusMessage &message,
                       const QDBusConnection &connection, QVariantList &reply)
    {
        const QString member = message.member();
        const QVariantList args = message.arguments();
        const QString signature = message.signature();
        // Qt's bridge tells the application's locale (Application.GetLocale),
        // not an accessible's (the property Accessible.Locale).
        if (message.interface() == PropertiesInterface && member == u"Get" && signature == u"ss" &&
            args[0].toString() == AccessibleInterface && args[1].toString() == u"Locale") {
            reply << QVariant::fromValue(QDBusVariant(localeOf(iface).name()));
            return true;
        }
        if (message.interface() == ComponentInterface) {
            if (member == u"GetExtents" && signature == u"u" && validCoordType(args[0].toUInt())) {
                const QRect r = extents(iface, args[0].toUInt());
                reply << QVariant::fromValue(TSpiRect{r.x(), r.y(), r.width(), r.height()});
                return true;
            }
            if (member == u"GetPosition" && signature == u"u" && validCoordType(args[0].toUInt())) {
                const QRect r = extents(iface, args[0].toUInt());
                reply << r.x() << r.y();
                return true;
            }
            if (member == u"GetSize" && signature.isEmpty()) {
                const QRect r = DeviceExtents(iface);
                reply << r.width() << r.height();
                return true;
            }
            if (member == u"Contains" && signature == u"iiu" && validCoordType(args[2].toUInt())) {
                reply << DeviceExtents(iface).contains(pointOnScreen(iface, args));
                return true;
            }
            if (member == u"GetAccessibleAtPoint" && signature == u"iiu" &&
                validCoordType(args[2].toUInt())) {
                QAccessibleInterface *found = accessibleAt(iface, pointOnScreen(iface, args));
                reply << QVariant::fromValue(
                    TSpiReference{connection.baseService(), QDBusObjectPath(pathOf(found))});
                return true;
            }
            return false;
        }
        if (message.interface() == TextInterface && iface->textInterface()) {
            if (member == u"GetCharacterExtents" && signature == u"iu" &&
                validCoordType(args[1].toUInt())) {
                const int offset = args[0].toInt();
                const QRect box = characterExtents(iface, offset, offset + 1);
                reply = fourInts(box.translated(-referenceCorner(iface, args[1].toUInt())));
                return true;
            }
            if (member == u"GetRangeExtents" && signature == u"iiu" &&
                validCoordType(args[2].toUInt())) {
                const int start = args[0].toInt();
                const int end = args[1].toInt();
                if (end != -1 && end <= start) {
                    reply = {-1, -1, 0, 0};
                    return true;
                }
                const QRect box = characterExtents(iface, start, end);
                reply = fourInts(box.translated(-referenceCorner(iface, args[2].toUInt())));
                return true;
            }
            if (member == u"GetOffsetAtPoint" && signature == u"iiu" &&
                validCoordType(args[2].toUInt())) {
                const QPoint at = FromDevicePixels(pointOnScreen(iface, args), iface->window());
                reply << iface->textInterface()->offsetAtPoint(at);
                return true;
            }
        }
        return false;
    }

    QPointer<QDBusVirtualObject> FBridge;
};

QVariant dbusVariant(const QVariant &value)
{
    return QVariant::fromValue(QDBusVariant(value));
}

// The names screen readers know keys by where the key gives no text, as Qt's
// bridge names them (QSpiApplicationAdaptor::eventFilter); a keypad key has a
// name of its own.
struct TKeyName
{
    int Key;
    const char *Name;
    const char *KeypadName;
};

constexpr TKeyName KeyNames[] = {
    {Qt::Key_Tab, "Tab", nullptr},
    {Qt::Key_Backtab, "Backtab", nullptr},
    {Qt::Key_Control, "Control_L", nullptr},
    {Qt::Key_Left, "Left", "KP_Left"},
    {Qt::Key_Right, "Right", "KP_Right"},
    {Qt::Key_Up, "Up", "KP_Up"},
    {Qt::Key_Down, "Down", "KP_Down"},
    {Qt::Key_Enter, "Return", nullptr},
    {Qt::Key_Return, "Return", nullptr},
    {Qt::Key_Backspace, "BackSpace", nullptr},
    {Qt::Key_Delete, "Delete", nullptr},
    {Qt::Key_PageUp, "Page_Up", "KP_Page_Up"},
    {Qt::Key_PageDown, "Page_Down", "KP_Page_Down"},
    {Qt::Key_Home, "Home", "KP_Home"},
    {Qt::Key_End, "End", "KP_End"},
    {Qt::Key_Clear, nullptr, "KP_Begin"},
    {Qt::Key_Escape, "Escape", nullptr},
    {Qt::Key_Space, "space", nullptr},
    {Qt::Key_CapsLock, "Caps_Lock", nullptr},
    {Qt::Key_NumLock, "Num_Lock", nullptr},
    {Qt::Key_Insert, "Insert", nullptr},
};

// AT-SPI's modifier bits.
enum TSpiModifier : int
{
    smShift = 1 << 0,
    smShiftLock = 1 << 1,
    smControl = 1 << 2,
    smAlt = 1 << 3,
    smMeta = 1 << 4
};

TSpiDeviceEvent deviceEvent(const QKeyEvent *key)
{
    TSpiDeviceEvent event;
    event.Type = key->type() == QEvent::KeyPress ? 0 : 1;
    event.Id = int(key->nativeVirtualKey());
    event.HardwareCode = int(key->nativeScanCode());
    event.Timestamp = int(QDateTime::currentMSecsSinceEpoch());
    const bool keypad = key->modifiers() & Qt::KeypadModifier;
    event.Text = key->text();
    for (const TKeyName &name : KeyNames) {
        const char *named = keypad && name.KeypadName ? name.KeypadName : name.Name;
        if (name.Key == key->key() && named)
            event.Text = QString::fromLatin1(named);
    }
    event.IsText = !event.Text.isEmpty();
    // A modifier key itself is not held with its own modifier.
    const std::pair<Qt::KeyboardModifier, std::pair<int, int>> modifiers[] = {
        {Qt::ShiftModifier, {Qt::Key_Shift, smShift}},
        {Qt::ControlModifier, {Qt::Key_Control, smControl}},
        {Qt::AltModifier, {Qt::Key_Alt, smAlt}},
        {Qt::MetaModifier, {Qt::Key_Meta, smMeta}},
    };
    for (const auto &[modifier, keyAndBit] : modifiers) {
        if ((key->modifiers() & modifier) && key->key() != keyAndBit.first)
            event.Modifiers |= keyAndBit.second;
    }
    // Caps Lock is no modifier of Qt's; X11 has it in the key's state.
    constexpr quint32 X11LockMask = 1 << 1;
    if (QGuiApplication::platformName() == u"xcb" && (key->nativeModifiers() & X11LockMask))
        event.Modifiers |= smShiftLock;
    return event;
}

// Keeps the program on the accessibility bus: puts the device-pixel answers in
// front of Qt's bridge once the bridge is there, and after the bus has
// restarted, joins the new bus itself with the same answers and the events.
class TAccessibilityBusWatch : public QObject, public QAccessible::ActivationObserver
{
public:
    TAccessibilityBusWatch() : QObject(qApp)
    {
        qDBusRegisterMetaType<TSpiRect>();
        qDBusRegisterMetaType<TSpiReference>();
        qDBusRegisterMetaType<TSpiDeviceEvent>();
        QAccessible::installActivationObserver(this);
        QAccessible::installUpdateHandler(&TAccessibilityBusWatch::notify);
        if (QAccessible::isActive())
            findBridgeSoon();

        QDBusConnection session = QDBusConnection::sessionBus();
        if (!session.isConnected())
            return;
        auto *watcher = new QDBusServiceWatcher(QStringLiteral("org.a11y.Bus"), session,
                                                QDBusServiceWatcher::WatchForOwnerChange, this);
        connect(watcher, &QDBusServiceWatcher::serviceOwnerChanged, this,
                [this](const QString &, const QString &, const QString &owner) {
                    if (!owner.isEmpty())
                        busStarted();
                });
    }

    ~TAccessibilityBusWatch() override
    {
        QAccessible::removeActivationObserver(this);
        QAccessible::installUpdateHandler(nullptr);
        if (OnOwnBus == this)
            OnOwnBus = nullptr;
    }

    void accessibilityActiveChanged(bool active) override
    {
        if (active)
            findBridgeSoon();
    }

    // Set once the program has joined a restarted bus itself: the events go
    // out through it from then on.
    static inline TAccessibilityBusWatch *OnOwnBus = nullptr;
    static inline bool (*Heard)(QAccessibleEvent *) = nullptr;

private:
    // Qt's bridge registers itself on the bus right after it turns accessibility
    // on, in the same call.
    void findBridgeSoon()
    {
        FTries = 0;
        QTimer::singleShot(0, this, [this] { findBridge(); });
    }

    void findBridge()
    {
        QDBusConnection connection(QtConnectionName);
        auto *bridge = qobject_cast<QDBusVirtualObject *>(
            connection.isConnected() ? connection.objectRegisteredAt(AccessiblePath) : nullptr);
        if (bridge && bridge != FAdaptor) {
            FBridge = bridge;
            if (BridgeSpeaksLogicalPixels) {
                FAdaptor = new TDevicePixelAdaptor(bridge, this);
                connection.unregisterObject(AccessiblePath);
                connection.registerVirtualObject(AccessiblePath, FAdaptor,
                                                 QDBusConnection::SubPath);
            }
            return;
        }
        if (!bridge && ++FTries < 100)
            QTimer::singleShot(50, this, [this] { findBridge(); });
    }

    // A (new) accessibility bus: unless the program is on it, it joins it.
    void busStarted()
    {
        QDBusMessage ask = QDBusMessage::createMethodCall(
            QStringLiteral("org.a11y.Bus"), QStringLiteral("/org/a11y/bus"),
            QStringLiteral("org.a11y.Bus"), QStringLiteral("GetAddress"));
        auto *call =
            new QDBusPendingCallWatcher(QDBusConnection::sessionBus().asyncCall(ask), this);
        connect(call, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher *w) {
            w->deleteLater();
            const QDBusMessage reply = w->reply();
            if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty())
                join(reply.arguments().constFirst().toString());
        });
    }

    // Qt's bridge comes onto the first bus by itself; the program joins a later
    // one once the connection to the bus before has gone.
    void join(const QString &address, int tries = 0)
    {
        if (address.isEmpty() || !FBridge)
            return;
        if (FConnection.isConnected() && FAddress == address)
            return;
        if (!FConnection.isConnected() && QDBusConnection(QtConnectionName).isConnected()) {
            // Qt has not yet seen its bus go; a bus that stays is the same bus.
            if (tries < 50)
                QTimer::singleShot(100, this, [this, address, tries] { join(address, tries + 1); });
            return;
        }
        if (!FConnectionName.isEmpty())
            QDBusConnection::disconnectFromBus(FConnectionName);
        FConnectionName = QStringLiteral("zorvel-a11y-%1").arg(++FJoins);
        FConnection = QDBusConnection::connectToBus(address, FConnectionName);
        FAddress = address;
        if (!FConnection.isConnected())
            return;
        if (!FAdaptor)
            FAdaptor = new TDevicePixelAdaptor(FBridge, this);
        FConnection.registerVirtualObject(AccessiblePath, FAdaptor, QDBusConnection::SubPath);

        QDBusMessage embed = QDBusMessage::createMethodCall(
            QStringLiteral("org.a11y.atspi.Registry"), RootPath,
            QStringLiteral("org.a11y.atspi.Socket"), QStringLiteral("Embed"));
        embed << QVariant::fromValue(
            TSpiReference{FConnection.baseService(), QDBusObjectPath(RootPath)});
        FConnection.asyncCall(embed);

        // Qt's bridge sends its events on the bus that has gone; from now on
        // they go out here.
        if (!OnOwnBus) {
            OnOwnBus = this;
            qApp->installEventFilter(this);
        }
    }

    // The windows the application activates and leaves, told as Qt's bridge
    // tells them (QSpiApplicationAdaptor::eventFilter): by the spontaneous
    // events QApplication sends, the window it activates before the one it
    // leaves. A screen reader that hears the old window leave first forgets
    // where the focus was; Orca 48 then reads a box that comes up as the focus
    // it had already, without the box's text.
    //
    // And the keys, as Qt's bridge hands them over: a screen reader that takes
    // keys from the registry (Orca 43; Orca 48 reads the keyboard itself) hears
    // them only from the program, and keeps those it consumes (flat review's
    // keypad). Each key waits for the registry's answer, briefly, and goes on to
    // the program unless it was consumed, in the order the keys came.
    bool eventFilter(QObject *target, QEvent *event) override
    {
        const QEvent::Type type = event->type();
        if (!event->spontaneous())
            return false;
        if (type == QEvent::WindowActivate || type == QEvent::WindowDeactivate)
            windowActivated(target, type == QEvent::WindowActivate);
        if (type == QEvent::KeyPress || type == QEvent::KeyRelease)
            return holdKey(target, static_cast<QKeyEvent *>(event));
        return false;
    }

    struct THeldKey
    {
        QPointer<QObject> Target;
        std::unique_ptr<QKeyEvent> Event;
        bool Answered = false;
        bool Consumed = false;
    };

    bool holdKey(QObject *target, const QKeyEvent *key)
    {
        if (!FConnection.isConnected())
            return false;
        QDBusMessage notify = QDBusMessage::createMethodCall(
            QStringLiteral("org.a11y.atspi.Registry"),
            QStringLiteral("/org/a11y/atspi/registry/deviceeventcontroller"),
            QStringLiteral("org.a11y.atspi.DeviceEventController"),
            QStringLiteral("NotifyListenersSync"));
        notify << QVariant::fromValue(deviceEvent(key));
        // Qt's bridge waits as long.
        constexpr int KeyTimeout = 100;
        // Posted, not sent: a key that goes on is no spontaneous one, and
        // neither this nor Qt's bridge holds it again.
        FHeldKeys.push_back(
            {target, std::make_unique<QKeyEvent>(key->type(), key->key(), key->modifiers(),
                                                 key->nativeScanCode(), key->nativeVirtualKey(),
                                                 key->nativeModifiers(), key->text(),
                                                 key->isAutoRepeat(), key->count())});
        auto held = std::prev(FHeldKeys.end());
        auto *call = new QDBusPendingCallWatcher(FConnection.asyncCall(notify, KeyTimeout), this);
        connect(call, &QDBusPendingCallWatcher::finished, this,
                [this, held](QDBusPendingCallWatcher *w) {
                    w->deleteLater();
                    const QDBusMessage reply = w->reply();
                    held->Answered = true;
                    held->Consumed = reply.type() == QDBusMessage::ReplyMessage &&
                                     !reply.arguments().isEmpty() &&
                                     reply.arguments().constFirst().toBool();
                    releaseKeys();
                });
        return true;
    }

    void releaseKeys()
    {
        while (!FHeldKeys.empty() && FHeldKeys.front().Answered) {
            THeldKey &first = FHeldKeys.front();
            if (!first.Consumed && first.Target)
                QCoreApplication::postEvent(first.Target, first.Event.release());
            FHeldKeys.pop_front();
        }
    }

    void send(const QString &path, const QString &interface, const QString &name,
              const QString &detail, int detail1, int detail2, const QVariant &data) const
    {
        if (!FConnection.isConnected())
            return;
        QDBusMessage signal = QDBusMessage::createSignal(path, interface, name);
        signal << detail << detail1 << detail2 << dbusVariant(data)
               << QVariant::fromValue(
                      TSpiReference{FConnection.baseService(), QDBusObjectPath(RootPath)});
        FConnection.send(signal);
    }

    void windowActivated(QObject *window, bool active) const
    {
        QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(window);
        if (!iface || !iface->isValid())
            return;
        const QString path = pathOf(iface);
        send(path, WindowEvents, active ? QStringLiteral("Activate") : QStringLiteral("Deactivate"),
             QString(), 0, 0, iface->text(QAccessible::Name));
        send(path, ObjectEvents, QStringLiteral("StateChanged"), QStringLiteral("active"),
             active ? 1 : 0, 0, 0);
    }

    void textChanged(const QString &path, bool inserted, int position, const QString &text) const
    {
        send(path, ObjectEvents, QStringLiteral("TextChanged"),
             inserted ? QStringLiteral("insert") : QStringLiteral("delete"), position,
             int(text.size()), text);
    }

    // Every accessibility event of the program comes here first: those that
    // are to be heard go to Qt's bridge, or out here once the program has
    // joined a bus of its own.
    static void notify(QAccessibleEvent *event)
    {
        if (Heard && !Heard(event))
            return;
        if (OnOwnBus) {
            OnOwnBus->forward(event);
            return;
        }
        // Qt hands an event to its bridge while no handler is installed.
        QAccessible::installUpdateHandler(nullptr);
        QAccessible::updateAccessibility(event);
        QAccessible::installUpdateHandler(&TAccessibilityBusWatch::notify);
    }

    // The events screen readers follow the program by, as Qt's bridge sends them.
    void forward(QAccessibleEvent *event)
    {
        QAccessibleInterface *iface = event->accessibleInterface();
        if (!iface || !iface->isValid())
            return;
        const QString path = pathOf(iface);
        switch (event->type()) {
        case QAccessible::Focus:
            if (!FFocusPath.isEmpty())
                send(FFocusPath, ObjectEvents, QStringLiteral("StateChanged"),
                     QStringLiteral("focused"), 0, 0, 0);
            send(path, ObjectEvents, QStringLiteral("StateChanged"), QStringLiteral("focused"), 1,
                 0, 0);
            send(path, FocusEvents, QStringLiteral("Focus"), QString(), 0, 0, 0);
            FFocusPath = path;
            break;
        case QAccessible::TextCaretMoved: {
            const int caret = static_cast<QAccessibleTextCursorEvent *>(event)->cursorPosition();
            send(path, ObjectEvents, QStringLiteral("TextCaretMoved"), QString(), caret, 0, caret);
            break;
        }
        case QAccessible::TextSelectionChanged:
            send(path, ObjectEvents, QStringLiteral("TextSelectionChanged"), QString(), 0, 0,
                 QString());
            break;
        case QAccessible::TextInserted: {
            auto *inserted = static_cast<QAccessibleTextInsertEvent *>(event);
            textChanged(path, true, inserted->changePosition(), inserted->textInserted());
            break;
        }
        case QAccessible::TextRemoved: {
            auto *removed = static_cast<QAccessibleTextRemoveEvent *>(event);
            textChanged(path, false, removed->changePosition(), removed->textRemoved());
            break;
        }
        case QAccessible::TextUpdated: {
            auto *updated = static_cast<QAccessibleTextUpdateEvent *>(event);
            textChanged(path, false, updated->changePosition(), updated->textRemoved());
            textChanged(path, true, updated->changePosition(), updated->textInserted());
            break;
        }
        case QAccessible::NameChanged:
            send(path, ObjectEvents, QStringLiteral("PropertyChange"),
                 QStringLiteral("accessible-name"), 0, 0, iface->text(QAccessible::Name));
            break;
        case QAccessible::DescriptionChanged:
            send(path, ObjectEvents, QStringLiteral("PropertyChange"),
                 QStringLiteral("accessible-description"), 0, 0,
                 iface->text(QAccessible::Description));
            break;
        case QAccessible::ObjectShow:
        case QAccessible::ObjectHide:
            send(path, ObjectEvents, QStringLiteral("StateChanged"), QStringLiteral("showing"),
                 event->type() == QAccessible::ObjectShow ? 1 : 0, 0, 0);
            break;
#if QT_VERSION >= QT_VERSION_CHECK(6, 8, 0)
        // Qt 6.8's announcements; detail1 is AT-SPI's politeness (1 polite, 2 assertive).
        case QAccessible::Announcement: {
            auto *announced = static_cast<QAccessibleAnnouncementEvent *>(event);
            const bool assertive =
                announced->politeness() == QAccessible::AnnouncementPoliteness::Assertive;
            send(path, ObjectEvents, QStringLiteral("Announcement"), QString(), assertive ? 2 : 1,
                 0, announced->message());
            break;
        }
#endif
        default:
            break;
        }
    }

    QPointer<QDBusVirtualObject> FBridge;
    TDevicePixelAdaptor *FAdaptor = nullptr;
    int FTries = 0;
    QDBusConnection FConnection{QString()};
    QString FConnectionName;
    QString FAddress;
    int FJoins = 0;
    std::list<THeldKey> FHeldKeys;
    QString FFocusPath;
};

} // namespace

const bool SystemReadsHelpText = false;

void WatchAccessibilityBus(bool (*heard)(QAccessibleEvent *event))
{
    static QPointer<TAccessibilityBusWatch> watch;
    TAccessibilityBusWatch::Heard = heard;
    if (!watch && qApp)
        watch = new TAccessibilityBusWatch;
}
