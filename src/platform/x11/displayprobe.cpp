#include "displayprobe.h"

#include <X11/X.h>
#include <X11/Xauth.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <utility>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <time.h>
#include <unistd.h>

namespace {

const QByteArray CookieName = "MIT-MAGIC-COOKIE-1";

struct TDisplayName
{
    QByteArray Host; // empty for a local display
    int Number = 0;
    int Screen = 0;
    bool Malformed = false; // no display name at all
};

// The display's host and number as libxcb reads them for Qt, or Malformed
// where it cannot; nothing where this does not knock as libxcb would: at a
// socket's own path (libxcb 1.17 takes one), or by another protocol than unix
// or TCP.
std::optional<TDisplayName> parseDisplay(const QByteArray &display)
{
    TDisplayName parsed;
    char *host = nullptr;
    if (!xcb_parse_display(display.constData(), &host, &parsed.Number, &parsed.Screen)) {
        parsed.Malformed = true;
        return parsed;
    }
    parsed.Host = host;
    std::free(host);
    const qsizetype slash = display.lastIndexOf('/');
    const QByteArray protocol = slash < 0 ? QByteArray() : display.left(slash);
    const bool tcp = protocol == "tcp" || protocol == "inet" || protocol == "inet6";
    if (!(protocol.isEmpty() || protocol == "unix" || tcp) || parsed.Host.startsWith('/') ||
        parsed.Number < 0 || parsed.Screen < 0)
        return std::nullopt;
    if (protocol == "unix" || parsed.Host == "unix")
        parsed.Host.clear();
    if (tcp && parsed.Host.isEmpty())
        return std::nullopt;
    // A display over TCP listens on port 6000 plus its number; a local one has
    // a socket of that number, whatever the number (Xvfb :70000).
    if (!parsed.Host.isEmpty() && parsed.Number > 65535 - 6000)
        return std::nullopt;
    if (parsed.Host.startsWith('[') && parsed.Host.endsWith(']'))
        parsed.Host = parsed.Host.mid(1, parsed.Host.size() - 2);
    return parsed;
}

qint64 nowMs()
{
    timespec now = {};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return qint64(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

// Waits for the socket to become ready for the given events until the deadline.
bool awaitSocket(int fd, short events, qint64 deadline)
{
    for (;;) {
        const qint64 left = deadline - nowMs();
        if (left <= 0)
            return false;
        pollfd waiting = {fd, events, 0};
        const int ready = ::poll(&waiting, 1, int(left));
        if (ready > 0)
            return true;
        if (ready < 0 && errno != EINTR)
            return false;
    }
}

struct TSocket
{
    int Fd = -1;
    ~TSocket()
    {
        if (Fd >= 0)
            ::close(Fd);
    }
};

// Connects without blocking past the deadline; returns 0 or the errno.
int connectSocket(TSocket &socket, int family, const sockaddr *address, socklen_t length,
                  qint64 deadline)
{
    socket.Fd = ::socket(family, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (socket.Fd < 0)
        return errno;
    if (::connect(socket.Fd, address, length) == 0)
        return 0;
    if (errno != EINPROGRESS)
        return errno;
    if (!awaitSocket(socket.Fd, POLLOUT, deadline))
        return ETIMEDOUT;
    int error = 0;
    socklen_t size = sizeof error;
    ::getsockopt(socket.Fd, SOL_SOCKET, SO_ERROR, &error, &size);
    return error;
}

// The socket's place and the system's words for why it could not be reached,
// as in "/tmp/.X11-unix/X0: No such file or directory".
QByteArray failureAt(const QByteArray &where, int error)
{
    return where + ": " + std::strerror(error);
}

int connectLocal(TSocket &socket, int number, qint64 deadline, QByteArray &failure)
{
    const QByteArray path = "/tmp/.X11-unix/X" + QByteArray::number(number);
    // The abstract name first, as Xlib does on Linux, then the file.
    sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path + 1, path.constData(), size_t(path.size()));
    const auto abstractLength = socklen_t(offsetof(sockaddr_un, sun_path) + 1 + path.size());
    if (connectSocket(socket, AF_UNIX, reinterpret_cast<sockaddr *>(&address), abstractLength,
                      deadline) == 0)
        return 0;
    ::close(socket.Fd);
    socket.Fd = -1;
    address = {};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
    // The file's error is the one reported; the abstract name's is not telling.
    const int error = connectSocket(socket, AF_UNIX, reinterpret_cast<sockaddr *>(&address),
                                    sizeof address, deadline);
    if (error != 0)
        failure = failureAt(path, error);
    return error;
}

int connectTcp(TSocket &socket, const TDisplayName &name, qint64 deadline, QByteArray &peerAddress,
               quint16 &peerFamily, QByteArray &failure)
{
    addrinfo hints = {};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo *found = nullptr;
    const QByteArray port = QByteArray::number(6000 + name.Number);
    if (const int status = ::getaddrinfo(name.Host.constData(), port.constData(), &hints, &found)) {
        const int error = status == EAI_SYSTEM ? errno : EHOSTUNREACH;
        failure = status == EAI_SYSTEM ? failureAt(name.Host, error)
                                       : name.Host + ": " + ::gai_strerror(status);
        return error;
    }
    int error = EHOSTUNREACH;
    for (addrinfo *at = found; at; at = at->ai_next) {
        if (socket.Fd >= 0)
            ::close(socket.Fd);
        socket.Fd = -1;
        error = connectSocket(socket, at->ai_family, at->ai_addr, at->ai_addrlen, deadline);
        if (error != 0)
            continue;
        if (at->ai_family == AF_INET) {
            const auto *in = reinterpret_cast<const sockaddr_in *>(at->ai_addr);
            peerAddress = QByteArray(reinterpret_cast<const char *>(&in->sin_addr), 4);
            peerFamily = FamilyInternet;
        } else if (at->ai_family == AF_INET6) {
            const auto *in6 = reinterpret_cast<const sockaddr_in6 *>(at->ai_addr);
            peerAddress = QByteArray(reinterpret_cast<const char *>(&in6->sin6_addr), 16);
            peerFamily = FamilyInternet6;
            // An IPv4 address written as IPv6 is filed as the IPv4 one.
            if (IN6_IS_ADDR_V4MAPPED(&in6->sin6_addr)) {
                peerAddress = peerAddress.right(4);
                peerFamily = FamilyInternet;
            }
        }
        break;
    }
    ::freeaddrinfo(found);
    if (error != 0)
        failure = failureAt(name.Host + " port " + port, error);
    return error;
}

struct TCookie
{
    QByteArray Data;
    // The file's best entry for the display is of another kind than the
    // cookie (XDM-AUTHORIZATION-1), which Xlib offers where this cannot.
    bool OtherKind = false;
};

// The authorisation Xlib offers the display, chosen by libXau from the
// authority file (XAUTHORITY, or ~/.Xauthority) as libxcb chooses it: of the
// entries for this address and display, or for any, the best of libxcb's kinds.
TCookie cookieFor(quint16 family, const QByteArray &address, int number)
{
    static char xdmKind[] = "XDM-AUTHORIZATION-1";
    static char cookieKind[] = "MIT-MAGIC-COOKIE-1";
    char *kinds[] = {xdmKind, cookieKind};
    const int kindLengths[] = {int(sizeof xdmKind - 1), int(sizeof cookieKind - 1)};
    const QByteArray wanted = QByteArray::number(number);
    const std::unique_ptr<Xauth, decltype(&XauDisposeAuth)> best(
        XauGetBestAuthByAddr(family, quint16(address.size()), address.constData(),
                             quint16(wanted.size()), wanted.constData(), 2, kinds, kindLengths),
        XauDisposeAuth);
    if (!best)
        return {};
    if (QByteArrayView(best->name, best->name_length) != CookieName)
        return {{}, true};
    return {QByteArray(best->data, best->data_length), false};
}

// This machine's name, under which the authority file holds its local displays.
QByteArray hostName()
{
    char host[256] = {};
    ::gethostname(host, sizeof host - 1);
    return host;
}

// A display reached over TCP on this machine itself (ssh -X forwards to one)
// is looked up as a local one, as libxcb does: at 127.0.0.1 or ::1 alone.
bool loopback(quint16 family, const QByteArray &address)
{
    static const QByteArray v4 = QByteArray::fromHex("7f000001");
    static const QByteArray v6 = QByteArray(15, '\0') + '\1';
    return (family == FamilyInternet && address == v4) ||
           (family == FamilyInternet6 && address == v6);
}

QByteArray padded(QByteArray bytes)
{
    bytes.append((4 - bytes.size() % 4) % 4, '\0');
    return bytes;
}

bool sendAll(int fd, const QByteArray &bytes, qint64 deadline)
{
    qsizetype sent = 0;
    while (sent < bytes.size()) {
        const ssize_t now =
            ::send(fd, bytes.constData() + sent, size_t(bytes.size() - sent), MSG_NOSIGNAL);
        if (now > 0) {
            sent += now;
            continue;
        }
        if (now < 0 && errno != EAGAIN && errno != EINTR)
            return false;
        if (!awaitSocket(fd, POLLOUT, deadline))
            return false;
    }
    return true;
}

// Reads exactly the given count; fewer bytes when the peer hangs up, or
// nothing past the deadline (Silent).
bool receive(int fd, QByteArray &into, qsizetype count, qint64 deadline, bool &silent)
{
    into.clear();
    while (into.size() < count) {
        if (!awaitSocket(fd, POLLIN, deadline)) {
            silent = true;
            return false;
        }
        char chunk[512];
        const ssize_t got =
            ::recv(fd, chunk, size_t(std::min<qsizetype>(count - into.size(), sizeof chunk)), 0);
        if (got == 0)
            return false;
        if (got < 0) {
            if (errno == EAGAIN || errno == EINTR)
                continue;
            return false;
        }
        into.append(chunk, got);
    }
    return true;
}

TDisplayAnswer answerOf(TDisplayAnswer::TKind kind)
{
    TDisplayAnswer answer;
    answer.Kind = kind;
    return answer;
}

TDisplayAnswer failure(int error, const QByteArray &words = {})
{
    TDisplayAnswer answer;
    answer.Error = error;
    answer.Failure = words.isEmpty() ? QByteArray(std::strerror(error)) : words;
    if (error == ETIMEDOUT)
        answer.Kind = TDisplayAnswer::Silent;
    else if (error == ENOENT || error == ECONNREFUSED)
        answer.Kind = TDisplayAnswer::NoServer;
    else
        answer.Kind = TDisplayAnswer::Unreachable;
    return answer;
}

} // namespace

std::optional<TDisplayAnswer> AskXServer(const QByteArray &display, int timeoutMs)
{
    const std::optional<TDisplayName> name = parseDisplay(display);
    if (!name)
        return std::nullopt;
    if (name->Malformed)
        return answerOf(TDisplayAnswer::Malformed);
    const qint64 deadline = nowMs() + timeoutMs;
    TSocket socket;
    quint16 family = FamilyLocal;
    QByteArray address;
    int error = 0;
    QByteArray failed;
    if (name->Host.isEmpty()) {
        error = connectLocal(socket, name->Number, deadline, failed);
        address = hostName();
    } else {
        error = connectTcp(socket, *name, deadline, address, family, failed);
        if (loopback(family, address)) {
            family = FamilyLocal;
            address = hostName();
        }
    }
    if (error != 0)
        return failure(error, failed);

    const TCookie found = cookieFor(family, address, name->Number);
    if (found.OtherKind)
        return std::nullopt;
    const QByteArray &cookie = found.Data;
    const QByteArray authName = cookie.isEmpty() ? QByteArray() : CookieName;
    QByteArray request;
    const auto put16 = [&request](int value) {
        const quint16 little = quint16(value);
        request.append(reinterpret_cast<const char *>(&little), 2);
    };
    request.append('l'); // little-endian: the byte order of this machine's requests below
    request.append('\0');
    if constexpr (Q_BYTE_ORDER == Q_BIG_ENDIAN)
        request[0] = 'B';
    put16(11);
    put16(0);
    put16(int(authName.size()));
    put16(int(cookie.size()));
    put16(0);
    request += padded(authName) + padded(cookie);
    if (!sendAll(socket.Fd, request, deadline))
        return failure(errno == 0 ? EPIPE : errno);

    bool silent = false;
    QByteArray head;
    if (!receive(socket.Fd, head, 8, deadline, silent)) {
        TDisplayAnswer answer = failure(silent ? ETIMEDOUT : ECONNRESET);
        return answer;
    }
    const auto status = uchar(head[0]);
    quint16 words = 0;
    std::memcpy(&words, head.constData() + 6, 2);
    QByteArray rest;
    const bool whole = receive(socket.Fd, rest, qsizetype(words) * 4, deadline, silent);
    if (status == 1) {
        // The setup tells how many screens the server has, at byte 20 of its
        // data; Xlib opens no display whose screen is not among them. A reply
        // cut short is left for Qt to judge.
        constexpr qsizetype ScreenCount = 20;
        if (const int screens = whole && rest.size() > ScreenCount ? uchar(rest[ScreenCount]) : -1;
            screens >= 0 && name->Screen >= screens) {
            TDisplayAnswer noScreen = answerOf(TDisplayAnswer::NoScreen);
            noScreen.Screen = name->Screen;
            noScreen.Screens = screens;
            return noScreen;
        }
        TDisplayAnswer accepted = answerOf(TDisplayAnswer::Accepted);
        std::swap(accepted.Connection, socket.Fd);
        return accepted;
    }
    // A refusal gives the reason's length in its second byte; a demand for
    // further authentication pads its reason to the whole additional data.
    const qsizetype length = status == 0 ? qsizetype(uchar(head[1])) : rest.size();
    QByteArray reason = rest.left(length);
    while (!reason.isEmpty() && (reason.back() == '\0' || reason.back() == '\n' ||
                                 reason.back() == '\r' || reason.back() == ' '))
        reason.chop(1);
    TDisplayAnswer refused = answerOf(TDisplayAnswer::Refused);
    refused.Reason = reason;
    return refused;
}

TDisplayAnswer AskWaylandServer(const QByteArray &socketPath)
{
    sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    if (size_t(socketPath.size()) >= sizeof address.sun_path)
        return failure(ENAMETOOLONG, failureAt(socketPath, ENAMETOOLONG));
    std::memcpy(address.sun_path, socketPath.constData(), size_t(socketPath.size()));
    TSocket socket;
    const int error = connectSocket(socket, AF_UNIX, reinterpret_cast<sockaddr *>(&address),
                                    sizeof address, nowMs() + 3000);
    if (error != 0)
        return failure(error, failureAt(socketPath, error));
    return answerOf(TDisplayAnswer::Accepted);
}
