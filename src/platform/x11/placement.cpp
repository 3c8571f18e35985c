#include "system.h"

// Qt places a window's client area, and learns the frame only after the window
// manager has framed the mapped window; a move made then races the window
// manager's own placement. On X11 the frame is asked of the window manager
// before mapping (EWMH _NET_REQUEST_FRAME_EXTENTS). Where the window manager
// gives no answer (KWin, fluxbox 1.3.5) the frame last seen on one of the
// program's windows is used; where the frame it then draws differs (mutter 48,
// fluxbox 1.3.7 estimate another) the window is moved once, when it is framed.
// twm tells no frame at all: there the client area is centred.

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QHash>
#include <QPointer>
#include <QScreen>
#include <QWidget>

#include <xcb/xcb.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>

namespace {

// The frame's width on each side of the client area, in device pixels.
struct TFrameExtents
{
    int Left = 0;
    int Right = 0;
    int Top = 0;
    int Bottom = 0;

    bool operator==(const TFrameExtents &) const = default;
};

// Where the client area of a window of the given size, in logical pixels,
// stands when its frame is in the middle of the screen: in device pixels.
QPoint centredDevicePosition(const QWidget *window, QSize size, const TFrameExtents &frame)
{
    // The screen's top-left corner is the same point in logical and device pixels.
    const qreal ratio = window->devicePixelRatio();
    const QRect area = window->screen()->geometry();
    const auto device = [ratio](int logical) { return int(std::lround(logical * ratio)); };
    const int outerWidth = device(size.width()) + frame.Left + frame.Right;
    const int outerHeight = device(size.height()) + frame.Top + frame.Bottom;
    return area.topLeft() +
           QPoint(std::max(0, (device(area.width()) - outerWidth) / 2) + frame.Left,
                  std::max(0, (device(area.height()) - outerHeight) / 2) + frame.Top);
}

// The same in logical pixels.
QPoint centredClientPosition(const QWidget *window, QSize size, const TFrameExtents &frame)
{
    if (!window->screen())
        return window->pos();
    const qreal ratio = window->devicePixelRatio();
    const QPoint origin = window->screen()->geometry().topLeft();
    const QPoint offset = centredDevicePosition(window, size, frame) - origin;
    return origin +
           QPoint(int(std::lround(offset.x() / ratio)), int(std::lround(offset.y() / ratio)));
}

template <typename T>
using TXcbReply = std::unique_ptr<T, decltype(&std::free)>;

template <typename T>
TXcbReply<T> reply(T *p)
{
    return TXcbReply<T>(p, &std::free);
}

// The window manager's frames, asked for and watched on a connection of our
// own to the X server: Qt reads its own connection's events on a thread of its
// own, so a wait for one particular event can only be done on another. Each
// connection chooses its own events on a window, so Qt's are left alone.
class TX11Frames : public QAbstractNativeEventFilter
{
public:
    static TX11Frames *instance()
    {
        static std::unique_ptr<TX11Frames> frames = [] {
            std::unique_ptr<TX11Frames> made;
            if (QGuiApplication::platformName() == u"xcb") {
                made.reset(new TX11Frames);
                if (!made->FConnection)
                    made.reset();
            }
            return made;
        }();
        return frames.get();
    }

    ~TX11Frames() override
    {
        if (QCoreApplication *app = QCoreApplication::instance())
            app->removeNativeEventFilter(this);
        if (FConnection)
            xcb_disconnect(FConnection);
    }

    // The frame that the window manager will give the unmapped window, as it
    // estimates it, or the one last seen when it gives no estimate.
    TFrameExtents frameFor(xcb_window_t window)
    {
        if (std::optional<TFrameExtents> asked = askFrame(window))
            FLastSeen = *asked;
        return FLastSeen;
    }

    // Centres the window once more as soon as the window manager has framed
    // it, should its frame differ from the one it was placed for.
    void watch(xcb_window_t window, QWidget *widget, const TFrameExtents &placedFor)
    {
        FWatched.insert(window, {widget, widget->size(), placedFor, false});
    }

    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *) override
    {
        if (eventType != "xcb_generic_event_t" || FWatched.isEmpty())
            return false;
        const auto *event = static_cast<const xcb_generic_event_t *>(message);
        switch (event->response_type & 0x7f) {
        case XCB_PROPERTY_NOTIFY: {
            const auto *notify = reinterpret_cast<const xcb_property_notify_event_t *>(event);
            if (notify->atom == FFrameExtents)
                framed(notify->window, true);
            break;
        }
        case XCB_MAP_NOTIFY:
            framed(reinterpret_cast<const xcb_map_notify_event_t *>(event)->window, false);
            break;
        case XCB_REPARENT_NOTIFY:
            framed(reinterpret_cast<const xcb_reparent_notify_event_t *>(event)->window, false);
            break;
        default:
            break;
        }
        return false;
    }

private:
    TX11Frames()
    {
        int screenNumber = 0;
        xcb_connection_t *connection = xcb_connect(nullptr, &screenNumber);
        if (xcb_connection_has_error(connection)) {
            xcb_disconnect(connection);
            return;
        }
        xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
        for (int i = 0; i < screenNumber && screens.rem; ++i)
            xcb_screen_next(&screens);
        if (!screens.rem) {
            xcb_disconnect(connection);
            return;
        }
        FConnection = connection;
        FRoot = screens.data->root;

        const char *names[] = {"_NET_SUPPORTED", "_NET_REQUEST_FRAME_EXTENTS",
                               "_NET_FRAME_EXTENTS"};
        xcb_intern_atom_cookie_t cookies[3];
        for (int i = 0; i < 3; ++i)
            cookies[i] = xcb_intern_atom(FConnection, 0, uint16_t(std::strlen(names[i])), names[i]);
        xcb_atom_t *atoms[] = {&FSupported, &FRequestFrameExtents, &FFrameExtents};
        for (int i = 0; i < 3; ++i) {
            auto answer = reply(xcb_intern_atom_reply(FConnection, cookies[i], nullptr));
            *atoms[i] = answer ? answer->atom : xcb_atom_t(XCB_ATOM_NONE);
        }

        // A window that is never mapped; moving it is how we learn that the
        // window manager has handled everything we sent before the move.
        FMarker = xcb_generate_id(FConnection);
        const uint32_t events = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
        xcb_create_window(FConnection, XCB_COPY_FROM_PARENT, FMarker, FRoot, MarkerX, MarkerX, 1, 1,
                          0, XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK,
                          &events);
        xcb_flush(FConnection);

        QCoreApplication::instance()->installNativeEventFilter(this);
    }

    bool windowManagerEstimates()
    {
        auto supported = reply(xcb_get_property_reply(
            FConnection,
            xcb_get_property(FConnection, 0, FRoot, FSupported, XCB_ATOM_ATOM, 0, 1024), nullptr));
        if (!supported || supported->format != 32)
            return false;
        const auto *atoms =
            static_cast<const xcb_atom_t *>(xcb_get_property_value(supported.get()));
        const int count = xcb_get_property_value_length(supported.get()) / 4;
        return std::find(atoms, atoms + count, FRequestFrameExtents) != atoms + count;
    }

    std::optional<TFrameExtents> readFrame(xcb_window_t window)
    {
        auto property = reply(xcb_get_property_reply(
            FConnection,
            xcb_get_property(FConnection, 0, window, FFrameExtents, XCB_ATOM_CARDINAL, 0, 4),
            nullptr));
        if (!property || property->format != 32 ||
            xcb_get_property_value_length(property.get()) != 16)
            return std::nullopt;
        const auto *sides = static_cast<const uint32_t *>(xcb_get_property_value(property.get()));
        // Left, right, top, bottom; a frame wider than the screen is no frame.
        for (int i = 0; i < 4; ++i) {
            if (sides[i] > 0x7fff)
                return std::nullopt;
        }
        return TFrameExtents{int(sides[0]), int(sides[1]), int(sides[2]), int(sides[3])};
    }

    // Asks the window manager for its estimate and waits for the answer. The
    // window manager handles its events in order, so once it has passed on a
    // move of the marker sent after the question, an answer would have come:
    // a window manager that names the request as supported but ignores it
    // (fluxbox) holds nothing up, and the wait needs no deadline.
    std::optional<TFrameExtents> askFrame(xcb_window_t window)
    {
        if (FRequestFrameExtents == XCB_ATOM_NONE || !windowManagerEstimates())
            return std::nullopt;

        uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
        xcb_change_window_attributes(FConnection, window, XCB_CW_EVENT_MASK, &mask);

        xcb_client_message_event_t request = {};
        request.response_type = XCB_CLIENT_MESSAGE;
        request.format = 32;
        request.window = window;
        request.type = FRequestFrameExtents;
        xcb_send_event(FConnection, 0, FRoot,
                       XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                       reinterpret_cast<const char *>(&request));
        FMarkerMoved = !FMarkerMoved;
        const int16_t markerX = FMarkerMoved ? MarkerX + 1 : MarkerX;
        const uint32_t position = uint32_t(int32_t(markerX));
        xcb_configure_window(FConnection, FMarker, XCB_CONFIG_WINDOW_X, &position);
        xcb_flush(FConnection);

        bool answered = false;
        while (auto event = reply(xcb_wait_for_event(FConnection))) {
            const uint8_t type = event->response_type & 0x7f;
            if (type == XCB_PROPERTY_NOTIFY) {
                const auto *notify =
                    reinterpret_cast<const xcb_property_notify_event_t *>(event.get());
                if (notify->window == window && notify->atom == FFrameExtents) {
                    answered = true;
                    break;
                }
            } else if (type == XCB_CONFIGURE_NOTIFY) {
                const auto *notify =
                    reinterpret_cast<const xcb_configure_notify_event_t *>(event.get());
                if (notify->window == FMarker && notify->x == markerX)
                    break;
            }
        }

        mask = XCB_EVENT_MASK_NO_EVENT;
        xcb_change_window_attributes(FConnection, window, XCB_CW_EVENT_MASK, &mask);
        xcb_flush(FConnection);
        return answered ? readFrame(window) : std::nullopt;
    }

    // The window manager has set the frame of, reparented or mapped a watched
    // window. Qt's connection brings these in the X server's order: a frame
    // set before the window was taken on is the estimate; once it is, each
    // frame set is the real one. Some window managers (KWin) set it before
    // they reparent, some (mutter 48) after, with a wrong estimate before.
    void framed(xcb_window_t window, bool frameSet)
    {
        const auto watched = FWatched.find(window);
        if (watched == FWatched.end())
            return;
        const QPointer<QWidget> widget = watched->Widget;
        if (!widget) {
            FWatched.erase(watched);
            return;
        }
        if (!frameSet)
            watched->TakenOn = true;
        else if (!watched->TakenOn)
            return;
        const std::optional<TFrameExtents> frame = readFrame(window);
        if (!frame)
            return;
        FLastSeen = *frame;
        const QSize size = watched->Size;
        if (*frame == watched->PlacedFor) {
            // Right already; a frame set from now on would still move it.
            if (frameSet)
                FWatched.erase(watched);
            return;
        }
        FWatched.erase(watched);
        if (!widget->screen())
            return;
        // Moved on our own connection, as any client asks for a move: Qt's
        // idea of the window's place may still be the one it asked for, and a
        // move to there would be no move to Qt. With the size it was placed
        // with: while the window manager takes it on, Qt can for a moment
        // report the size the window was created with.
        const QPoint place = centredDevicePosition(widget, size, *frame);
        const uint32_t position[] = {uint32_t(int32_t(place.x())), uint32_t(int32_t(place.y()))};
        xcb_configure_window(FConnection, window, XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y,
                             position);
        xcb_flush(FConnection);
    }

    static constexpr int16_t MarkerX = -100;

    xcb_connection_t *FConnection = nullptr;
    xcb_window_t FRoot = XCB_NONE;
    xcb_window_t FMarker = XCB_NONE;
    bool FMarkerMoved = false;
    xcb_atom_t FSupported = XCB_ATOM_NONE;
    xcb_atom_t FRequestFrameExtents = XCB_ATOM_NONE;
    xcb_atom_t FFrameExtents = XCB_ATOM_NONE;
    TFrameExtents FLastSeen;
    struct TWatched
    {
        QPointer<QWidget> Widget;
        QSize Size;
        TFrameExtents PlacedFor;
        bool TakenOn = false; // reparented or mapped by the window manager
    };
    QHash<xcb_window_t, TWatched> FWatched;
};

} // namespace

void CentreOnScreen(QWidget *window)
{
    TX11Frames *frames = TX11Frames::instance();
    if (!frames) {
        // Elsewhere the window has no frame (offscreen), or the compositor
        // places windows itself and ignores a position (Wayland).
        window->move(centredClientPosition(window, window->size(), {}));
        return;
    }
    const auto id = xcb_window_t(window->winId());
    const TFrameExtents frame = frames->frameFor(id);
    // A client position: Qt gives it to the window manager with static
    // gravity, so the client area stands exactly there.
    window->setGeometry(
        QRect(centredClientPosition(window, window->size(), frame), window->size()));
    frames->watch(id, window, frame);
}
