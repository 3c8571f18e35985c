#include "system.h"

// Qt 6.4 and 6.8 centre a window's client area, and their xcb plugin learns
// the frame (_NET_FRAME_EXTENTS) only once the window manager has framed the
// mapped window; a move made then races the window manager's own placement.
// So the frame is asked for before mapping (_NET_REQUEST_FRAME_EXTENTS), as
// soon as the window exists. KWin and fluxbox 1.3.5 give no answer: there the
// frame last seen on one of the program's windows is used; mutter 48 and
// fluxbox 1.3.7 answer with another frame than they draw: there the window
// moves once, when it is framed; twm tells no frame, and its client area is
// centred. This can go once Qt asks for the frame before it maps a window and
// centres with it.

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
#include <utility>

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

// The window manager's frames, asked for and watched. The question goes out on
// Qt's own connection as soon as the window's kind, size and title are set,
// and the answer is read there when the window is shown: by then the window
// manager has mostly answered, and the start has not waited for it. Only a
// window manager that has not answered yet is waited for, on a connection of
// our own: Qt reads its own connection's events on a thread of its own, so a
// wait for one particular event can only be done on another. Each connection
// chooses its own events on a window, so Qt's are left alone.
class TX11Frames : public QAbstractNativeEventFilter
{
public:
    static TX11Frames *instance()
    {
        static std::unique_ptr<TX11Frames> frames = [] {
            std::unique_ptr<TX11Frames> made;
            auto *x11 =
                qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
            // Only on X11 itself: the offscreen platform has an X11 interface
            // without a connection.
            if (x11 && QGuiApplication::platformName() == u"xcb" && x11->connection() &&
                !xcb_connection_has_error(x11->connection()))
                made.reset(new TX11Frames(x11->connection()));
            return made;
        }();
        return frames.get();
    }

    ~TX11Frames() override
    {
        if (QCoreApplication *app = QCoreApplication::instance())
            app->removeNativeEventFilter(this);
        if (FWaiter)
            xcb_disconnect(FWaiter);
    }

    // Asks the window manager for the frame it will give the unmapped window;
    // the answer is read by frameFor.
    void ask(xcb_window_t window)
    {
        if (FAsked != XCB_NONE && FAsked != window)
            frameFor(FAsked);
        if (FAsked == window || FRequestFrameExtents == XCB_ATOM_NONE)
            return;
        xcb_client_message_event_t request = {};
        request.response_type = XCB_CLIENT_MESSAGE;
        request.format = 32;
        request.window = window;
        request.type = FRequestFrameExtents;
        xcb_send_event(FQt, 0, FRoot,
                       XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                       reinterpret_cast<const char *>(&request));
        FMarkerMoved = !FMarkerMoved;
        const uint32_t position = uint32_t(int32_t(markerX()));
        xcb_configure_window(FQt, FMarker, XCB_CONFIG_WINDOW_X, &position);
        xcb_flush(FQt);
        FAsked = window;
    }

    // The frame that the window manager will give the unmapped window, as it
    // estimates it, or the one last seen when it gives no estimate.
    TFrameExtents frameFor(xcb_window_t window)
    {
        ask(window);
        if (FAsked == window) {
            FAsked = XCB_NONE;
            if (std::optional<TFrameExtents> asked = answer(window))
                FLastSeen = *asked;
        }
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
    explicit TX11Frames(xcb_connection_t *qt) : FQt(qt)
    {
        // The screen DISPLAY names, as Qt takes it.
        int screenNumber = 0;
        char *host = nullptr;
        int display = 0;
        if (xcb_parse_display(nullptr, &host, &display, &screenNumber))
            std::free(host);
        xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(FQt));
        for (int i = 0; i < screenNumber && screens.rem > 1; ++i)
            xcb_screen_next(&screens);
        FRoot = screens.data->root;
        const char *names[] = {"_NET_SUPPORTED", "_NET_REQUEST_FRAME_EXTENTS",
                               "_NET_FRAME_EXTENTS"};
        xcb_intern_atom_cookie_t cookies[3];
        for (int i = 0; i < 3; ++i)
            cookies[i] = xcb_intern_atom(FQt, 0, uint16_t(std::strlen(names[i])), names[i]);
        xcb_atom_t *atoms[] = {&FSupported, &FRequestFrameExtents, &FFrameExtents};
        for (int i = 0; i < 3; ++i) {
            auto answer = reply(xcb_intern_atom_reply(FQt, cookies[i], nullptr));
            *atoms[i] = answer ? answer->atom : xcb_atom_t(XCB_ATOM_NONE);
        }

        // A window that is never mapped; moving it is how we learn that the
        // window manager has handled everything we sent before the move: a
        // move of a window on the root goes through the window manager, which
        // handles its events in order. So a window manager that names the
        // request as supported but ignores it (fluxbox), or does not know it,
        // holds nothing up, and the wait needs no deadline.
        FMarker = xcb_generate_id(FQt);
        xcb_create_window(FQt, XCB_COPY_FROM_PARENT, FMarker, FRoot, MarkerX, MarkerX, 1, 1, 0,
                          XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
        xcb_flush(FQt);

        QCoreApplication::instance()->installNativeEventFilter(this);
    }

    bool windowManagerEstimates()
    {
        auto supported = reply(xcb_get_property_reply(
            FQt, xcb_get_property(FQt, 0, FRoot, FSupported, XCB_ATOM_ATOM, 0, 1024), nullptr));
        if (!supported || supported->format != 32)
            return false;
        const auto *atoms =
            static_cast<const xcb_atom_t *>(xcb_get_property_value(supported.get()));
        const int count = xcb_get_property_value_length(supported.get()) / 4;
        return std::find(atoms, atoms + count, FRequestFrameExtents) != atoms + count;
    }

    int16_t markerX() const { return FMarkerMoved ? MarkerX + 1 : MarkerX; }

    std::optional<TFrameExtents> readFrame(xcb_connection_t *connection, xcb_window_t window)
    {
        return frameIn(reply(xcb_get_property_reply(
            connection,
            xcb_get_property(connection, 0, window, FFrameExtents, XCB_ATOM_CARDINAL, 0, 4),
            nullptr)));
    }

    static std::optional<TFrameExtents> frameIn(const TXcbReply<xcb_get_property_reply_t> &property)
    {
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

    // Whether the window manager has passed the marker's move, and the frame
    // set on the window by then: one round trip.
    std::pair<bool, std::optional<TFrameExtents>> look(xcb_connection_t *connection,
                                                       xcb_window_t window)
    {
        const auto marker = xcb_get_geometry(connection, FMarker);
        const auto frame =
            xcb_get_property(connection, 0, window, FFrameExtents, XCB_ATOM_CARDINAL, 0, 4);
        auto geometry = reply(xcb_get_geometry_reply(connection, marker, nullptr));
        auto property = reply(xcb_get_property_reply(connection, frame, nullptr));
        return {!geometry || geometry->x == markerX(), frameIn(property)};
    }

    // The window manager's answer to the question asked; waited for when it
    // has not come yet.
    std::optional<TFrameExtents> answer(xcb_window_t window)
    {
        if (auto [passed, frame] = look(FQt, window); passed)
            return frame;
        // Only a window manager that estimates frames is waited for: one that
        // does not may take its time over the marker.
        if (!windowManagerEstimates())
            return std::nullopt;
        if (!FWaiter) {
            xcb_connection_t *waiter = xcb_connect(nullptr, nullptr);
            if (xcb_connection_has_error(waiter)) {
                xcb_disconnect(waiter);
                return std::nullopt;
            }
            FWaiter = waiter;
        }
        // The events are chosen first and looked for after: whatever the
        // window manager does from then on comes as an event.
        uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
        xcb_change_window_attributes(FWaiter, FMarker, XCB_CW_EVENT_MASK, &mask);
        mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
        xcb_change_window_attributes(FWaiter, window, XCB_CW_EVENT_MASK, &mask);
        auto [passed, frame] = look(FWaiter, window);
        while (!passed && !frame) {
            auto event = reply(xcb_wait_for_event(FWaiter));
            if (!event)
                break;
            const uint8_t type = event->response_type & 0x7f;
            if (type == XCB_PROPERTY_NOTIFY) {
                const auto *notify =
                    reinterpret_cast<const xcb_property_notify_event_t *>(event.get());
                if (notify->window == window && notify->atom == FFrameExtents)
                    frame = readFrame(FWaiter, window);
            } else if (type == XCB_CONFIGURE_NOTIFY) {
                const auto *notify =
                    reinterpret_cast<const xcb_configure_notify_event_t *>(event.get());
                if (notify->window == FMarker && notify->x == markerX())
                    passed = true;
            }
        }
        mask = XCB_EVENT_MASK_NO_EVENT;
        xcb_change_window_attributes(FWaiter, window, XCB_CW_EVENT_MASK, &mask);
        xcb_change_window_attributes(FWaiter, FMarker, XCB_CW_EVENT_MASK, &mask);
        xcb_flush(FWaiter);
        // What is still queued is of no use to the next wait.
        while (auto left = reply(xcb_poll_for_event(FWaiter))) {
        }
        return frame;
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
        const std::optional<TFrameExtents> frame = readFrame(FQt, window);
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
        // Moved as any client asks for a move, past Qt: Qt's idea of the
        // window's place may still be the one it asked for, and a move to
        // there would be no move to Qt. With the size it was placed with:
        // while the window manager takes it on, Qt can for a moment report
        // the size the window was created with.
        const QPoint place = centredDevicePosition(widget, size, *frame);
        const uint32_t position[] = {uint32_t(int32_t(place.x())), uint32_t(int32_t(place.y()))};
        xcb_configure_window(FQt, window, XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y, position);
        xcb_flush(FQt);
    }

    static constexpr int16_t MarkerX = -100;

    xcb_connection_t *FQt = nullptr;     // Qt's own
    xcb_connection_t *FWaiter = nullptr; // ours, made for the first wait
    xcb_window_t FRoot = XCB_NONE;
    xcb_window_t FMarker = XCB_NONE;
    bool FMarkerMoved = false;
    xcb_window_t FAsked = XCB_NONE; // asked about, the answer not read yet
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

void PrepareCentring(QWidget *window)
{
    if (TX11Frames *frames = TX11Frames::instance())
        frames->ask(xcb_window_t(window->winId()));
}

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
