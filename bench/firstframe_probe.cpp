// Preloaded into a Qt program by bench_startup: notes when the program's first
// painted frame has reached the X server, without changing the program.
//
// Qt's xcb backing store hands each finished frame to the server with
// xcb_shm_put_image, straight into the window; the first call is the first
// painted frame. (Without MIT-SHM Qt takes another path, and the probe reports
// nothing: bench_startup then says so rather than measure something else.) After it the probe waits
// for a reply to a request sent behind it, so the server has drawn the frame into the window, and
// then writes the CLOCK_MONOTONIC time in nanoseconds, as text, to the file descriptor named in
// ZORVEL_FIRSTFRAME_FD. With ZORVEL_FIRSTFRAME_EXIT set it ends the program right there, so that a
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

std::int64_t nowNs()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return std::int64_t(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

void frameSent(xcb_connection_t *connection)
{
    if (Reported.exchange(true))
        return;
    std::free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
    const std::int64_t at = nowNs();
    if (const char *fd = std::getenv("ZORVEL_FIRSTFRAME_FD")) {
        char line[32];
        const int length = std::snprintf(line, sizeof line, "%lld\n", static_cast<long long>(at));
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

} // namespace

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
    frameSent(c);
    return cookie;
}
