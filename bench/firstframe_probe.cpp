// Preloaded into a Qt program by bench_startup: notes when the program's window
// is up on the screen, framed by the window manager and painted, and when each
// step on the way there ended, without changing the program.
//
// Qt's xcb backing store hands each finished frame to the server with
// xcb_shm_put_image, straight into the window; the first call is the first
// painted frame. (Without MIT-SHM Qt takes another path, and the probe reports
// nothing: bench_startup then says so rather than measure something else.)
// After it the probe waits for a reply to a request sent behind it, so the
// server has drawn the frame into the window; then it asks the server whether
// the window is mapped and framed (its top-level ancestor is another window,
// where a window manager runs), and asks again until it is. The window is up
// then (at the frame when it was framed already: the asking is not counted).
// It writes one line to the file descriptor named in ZORVEL_FIRSTFRAME_FD:
// CLOCK_MONOTONIC times in nanoseconds, as NAME=TIME pairs, of the steps the
// program passed (0 for one not seen):
//   loaded   the libraries loaded and initialised, main about to run
//   qt0      Qt's application object begun (QApplication's constructor called)
//   qt       Qt's application object made (QApplication's constructor returned)
//   show     the window asked to show (QWidget::show)
//   map      the window handed to the window manager (xcb_map_window)
//   mapped   the window manager has framed and mapped it (MapNotify on Qt's connection)
//   frame    the first painted frame drawn into the window
//   up       the window mapped, framed and painted
// and the frame's centre off the screen's centre, in pixels (dx=, dy=). With
// ZORVEL_FIRSTFRAME_EXIT set it ends the program right there, so that a
// profiler sees exactly the start-up.
#include <xcb/xcb.h>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <dlfcn.h>
#include <unistd.h>

namespace {

std::atomic<bool> Reported{false};
std::atomic<std::int64_t> Loaded{0}, QtBegun{0}, QtMade{0}, ShowAsked{0}, MapAsked{0}, Mapped{0};
std::atomic<xcb_window_t> MappedWindow{XCB_NONE};

std::int64_t nowNs()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return std::int64_t(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

void noteOnce(std::atomic<std::int64_t> &at)
{
    std::int64_t none = 0;
    at.compare_exchange_strong(none, nowNs());
}

template <class Function>
Function next(const char *name)
{
    void *symbol = dlsym(RTLD_NEXT, name);
    if (!symbol) {
        std::fprintf(stderr, "firstframe_probe: %s not found\n", name);
        std::abort();
    }
    return reinterpret_cast<Function>(symbol);
}

// The window's top-level ancestor, the window itself when nothing framed it;
// XCB_NONE when the server does not know it.
xcb_window_t topLevel(xcb_connection_t *connection, xcb_window_t window)
{
    for (;;) {
        xcb_query_tree_reply_t *tree =
            xcb_query_tree_reply(connection, xcb_query_tree(connection, window), nullptr);
        if (!tree)
            return XCB_NONE;
        const bool top = tree->parent == tree->root || tree->parent == XCB_NONE;
        const xcb_window_t parent = tree->parent;
        std::free(tree);
        if (top)
            return window;
        window = parent;
    }
}

bool windowManagerRuns(xcb_connection_t *connection, xcb_window_t root)
{
    const char name[] = "_NET_SUPPORTING_WM_CHECK";
    xcb_intern_atom_reply_t *atom = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 1, sizeof name - 1, name), nullptr);
    if (!atom)
        return false;
    xcb_get_property_reply_t *property = xcb_get_property_reply(
        connection, xcb_get_property(connection, 0, root, atom->atom, XCB_ATOM_WINDOW, 0, 1),
        nullptr);
    const bool runs = property && xcb_get_property_value_length(property) == 4;
    std::free(property);
    std::free(atom);
    return runs;
}

// Waits until the window is mapped and, where a window manager runs, framed;
// the frame's centre off the screen's centre. The moment it was seen up, or 0
// when it already was.
std::int64_t waitUp(xcb_connection_t *connection, xcb_window_t window, double &dx, double &dy)
{
    const xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    const bool managed = windowManagerRuns(connection, screen->root);
    const std::int64_t deadline = nowNs() + 5'000'000'000LL;
    xcb_window_t top = window;
    std::int64_t upAt = 0;
    for (bool first = true; nowNs() < deadline; first = false) {
        xcb_get_window_attributes_reply_t *attributes = xcb_get_window_attributes_reply(
            connection, xcb_get_window_attributes(connection, window), nullptr);
        const bool viewable = attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
        std::free(attributes);
        top = topLevel(connection, window);
        if (top == XCB_NONE)
            return 0;
        if (viewable && (top != window || !managed)) {
            upAt = first ? 0 : nowNs();
            break;
        }
        usleep(200);
    }
    xcb_get_geometry_reply_t *frame =
        xcb_get_geometry_reply(connection, xcb_get_geometry(connection, top), nullptr);
    if (!frame)
        return upAt;
    dx = frame->x + (frame->width + 2.0 * frame->border_width) / 2 - screen->width_in_pixels / 2.0;
    dy =
        frame->y + (frame->height + 2.0 * frame->border_width) / 2 - screen->height_in_pixels / 2.0;
    std::free(frame);
    return upAt;
}

void frameSent(xcb_connection_t *connection, xcb_drawable_t drawable)
{
    if (Reported.exchange(true))
        return;
    std::free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
    const std::int64_t frame = nowNs();
    double dx = 0, dy = 0;
    // The checks themselves are not counted when the window was up already.
    const std::int64_t seenUp = waitUp(connection, drawable, dx, dy);
    const std::int64_t up = seenUp ? seenUp : frame;
    if (const char *fd = std::getenv("ZORVEL_FIRSTFRAME_FD")) {
        char line[512];
        const int length = std::snprintf(
            line, sizeof line,
            "loaded=%lld qt0=%lld qt=%lld show=%lld map=%lld mapped=%lld frame=%lld up=%lld dx=%.1f "
            "dy=%.1f\n",
            static_cast<long long>(Loaded.load()), static_cast<long long>(QtBegun.load()),
            static_cast<long long>(QtMade.load()), static_cast<long long>(ShowAsked.load()),
            static_cast<long long>(MapAsked.load()), static_cast<long long>(Mapped.load()),
            static_cast<long long>(frame), static_cast<long long>(up), dx, dy);
        if (write(std::atoi(fd), line, std::size_t(length)) < 0)
            std::perror("firstframe_probe");
        close(std::atoi(fd));
    }
    if (std::getenv("ZORVEL_FIRSTFRAME_EXIT"))
        _exit(0);
}

// The xcb plugin loads libxcb-shm privately, out of RTLD_NEXT's reach: ask the
// library itself, which is loaded by the time the plugin calls into it.
template <class Function>
Function fromLibrary(const char *library, const char *name)
{
    void *handle = dlopen(library, RTLD_NOW | RTLD_NOLOAD);
    void *symbol = handle ? dlsym(handle, name) : nullptr;
    if (!symbol) {
        std::fprintf(stderr, "firstframe_probe: %s not found in %s\n", name, library);
        std::abort();
    }
    return reinterpret_cast<Function>(symbol);
}

// The window manager has mapped the window Qt asked to map, in its frame.
xcb_generic_event_t *seen(xcb_generic_event_t *event)
{
    if (event && (event->response_type & 0x7f) == XCB_MAP_NOTIFY &&
        reinterpret_cast<const xcb_map_notify_event_t *>(event)->window == MappedWindow.load())
        noteOnce(Mapped);
    return event;
}

} // namespace

// The steps, from the calls the program and Qt make into the libraries.
extern "C" {

int __libc_start_main(int (*main)(int, char **, char **), int argc, char **argv, void (*init)(),
                      void (*fini)(), void (*rtldFini)(), void *stackEnd)
{
    using Real = decltype(&__libc_start_main);
    static const Real real = next<Real>("__libc_start_main");
    noteOnce(Loaded);
    return real(main, argc, argv, init, fini, rtldFini, stackEnd);
}

// QApplication::QApplication(int &, char **, int), as a complete object (a
// plain QApplication) and as a base (a class of the program's own).
void _ZN12QApplicationC1ERiPPci(void *self, int &argc, char **argv, int flags)
{
    using Real = void (*)(void *, int &, char **, int);
    static const Real real = next<Real>("_ZN12QApplicationC1ERiPPci");
    noteOnce(QtBegun);
    real(self, argc, argv, flags);
    noteOnce(QtMade);
}

void _ZN12QApplicationC2ERiPPci(void *self, int &argc, char **argv, int flags)
{
    using Real = void (*)(void *, int &, char **, int);
    static const Real real = next<Real>("_ZN12QApplicationC2ERiPPci");
    noteOnce(QtBegun);
    real(self, argc, argv, flags);
    noteOnce(QtMade);
}

// QWidget::show()
void _ZN7QWidget4showEv(void *self)
{
    using Real = void (*)(void *);
    static const Real real = next<Real>("_ZN7QWidget4showEv");
    noteOnce(ShowAsked);
    real(self);
}

xcb_void_cookie_t xcb_map_window(xcb_connection_t *c, xcb_window_t window)
{
    using Real = decltype(&xcb_map_window);
    static const Real real = next<Real>("xcb_map_window");
    xcb_window_t none = XCB_NONE;
    if (MappedWindow.compare_exchange_strong(none, window))
        noteOnce(MapAsked);
    return real(c, window);
}

xcb_generic_event_t *xcb_wait_for_event(xcb_connection_t *c)
{
    using Real = decltype(&xcb_wait_for_event);
    static const Real real = next<Real>("xcb_wait_for_event");
    return seen(real(c));
}

xcb_generic_event_t *xcb_poll_for_event(xcb_connection_t *c)
{
    using Real = decltype(&xcb_poll_for_event);
    static const Real real = next<Real>("xcb_poll_for_event");
    return seen(real(c));
}

xcb_generic_event_t *xcb_poll_for_queued_event(xcb_connection_t *c)
{
    using Real = decltype(&xcb_poll_for_queued_event);
    static const Real real = next<Real>("xcb_poll_for_queued_event");
    return seen(real(c));
}

} // extern "C"

// From xcb/shm.h, which the build does not otherwise need.
extern "C" xcb_void_cookie_t
xcb_shm_put_image(xcb_connection_t *c, xcb_drawable_t drawable, xcb_gcontext_t gc,
                  std::uint16_t total_width, std::uint16_t total_height, std::uint16_t src_x,
                  std::uint16_t src_y, std::uint16_t src_width, std::uint16_t src_height,
                  std::int16_t dst_x, std::int16_t dst_y, std::uint8_t depth, std::uint8_t format,
                  std::uint8_t send_event, std::uint32_t shmseg, std::uint32_t offset)
{
    using Real = decltype(&xcb_shm_put_image);
    static const Real real = fromLibrary<Real>("libxcb-shm.so.0", "xcb_shm_put_image");
    const xcb_void_cookie_t cookie =
        real(c, drawable, gc, total_width, total_height, src_x, src_y, src_width, src_height, dst_x,
             dst_y, depth, format, send_event, shmseg, offset);
    frameSent(c, drawable);
    return cookie;
}
