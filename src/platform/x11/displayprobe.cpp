#include "displayprobe.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <cstring>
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

// Address families of the authority file, as the X protocol numbers them.
constexpr quint16 FamilyInternet = 0;
constexpr quint16 FamilyInternet6 = 6;
constexpr quint16 FamilyLocal = 256;
constexpr quint16 FamilyWild = 65535;

const QByteArray CookieName = "MIT-MAGIC-COOKIE-1";

struct TDisplayName
{
    QByteArray Host; // empty for a local display
    int Number = 0;
};

std::optional<TDisplayName> parseDisplay(const QByteArray &display)
{
    QByteArray name = display;
    if (const qsizetype slash = name.indexOf('/'); slash >= 0) {
        const QByteArray protocol = name.left(slash);
        if (protocol != "unix" && protocol != "tcp" && protocol != "inet" && protocol != "inet6")
            return std::nullopt;
        name = name.mid(slash + 1);
    }
    const qsizetype colon = name.lastIndexOf(':');
    if (colon < 0)
        return std::nullopt;
    TDisplayName parsed;
    parsed.Host = name.left(colon);
    if (parsed.Host == "unix")
        parsed.Host.clear();
    if (parsed.Host.startsWith('[') && parsed.Host.endsWith(']'))
        parsed.Host = parsed.Host.mid(1, parsed.Host.size() - 2);
    QByteArray number = name.mid(colon + 1);
    if (const qsizetype dot = number.indexOf('.'); dot >= 0)
        number.truncate(dot);
    bool ok = false;
    parsed.Number = number.toInt(&ok);
    if (!ok || parsed.Number < 0 || parsed.Number > 59535 || number.startsWith('+'))
        return std::nullopt;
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

int connectLocal(TSocket &socket, int number, qint64 deadline)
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
    return connectSocket(socket, AF_UNIX, reinterpret_cast<sockaddr *>(&address), sizeof address,
                         deadline);
}

int connectTcp(TSocket &socket, const TDisplayName &name, qint64 deadline, QByteArray &peerAddress,
               quint16 &peerFamily)
{
    addrinfo hints = {};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo *found = nullptr;
    const QByteArray port = QByteArray::number(6000 + name.Number);
    if (const int status = ::getaddrinfo(name.Host.constData(), port.constData(), &hints, &found))
        return status == EAI_SYSTEM ? errno : EHOSTUNREACH;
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
        }
        break;
    }
    ::freeaddrinfo(found);
    return error;
}

struct TCookie
{
    QByteArray Data;
    // The file has an entry for the display of another kind than the cookie
    // (XDM-AUTHORIZATION-1, say), which Xlib may offer where this does not.
    bool OtherKinds = false;
};

// The cookie for the display from the authority file, found as Xlib finds it.
TCookie cookieFor(quint16 family, const QByteArray &address, int number)
{
    QByteArray path = qgetenv("XAUTHORITY");
    if (path.isEmpty()) {
        const QByteArray home = qgetenv("HOME");
        if (home.isEmpty())
            return {};
        path = home + "/.Xauthority";
    }
    QFile file(QString::fromLocal8Bit(path));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray wanted = QByteArray::number(number);
    const auto readCounted = [&file](QByteArray &into) {
        uchar size[2];
        if (file.read(reinterpret_cast<char *>(size), 2) != 2)
            return false;
        const int length = size[0] << 8 | size[1];
        into = file.read(length);
        return into.size() == length;
    };
    TCookie found;
    for (;;) {
        uchar familyBytes[2];
        if (file.read(reinterpret_cast<char *>(familyBytes), 2) != 2)
            return found;
        const quint16 entryFamily = quint16(familyBytes[0] << 8 | familyBytes[1]);
        QByteArray entryAddress, entryNumber, entryName, entryData;
        if (!readCounted(entryAddress) || !readCounted(entryNumber) || !readCounted(entryName) ||
            !readCounted(entryData))
            return found;
        const bool place =
            entryFamily == FamilyWild || (entryFamily == family && entryAddress == address);
        const bool display = entryNumber.isEmpty() || entryNumber == wanted;
        if (!place || !display)
            continue;
        if (entryName != CookieName)
            found.OtherKinds = true;
        else if (found.Data.isEmpty())
            found.Data = entryData;
    }
}

// This machine's name, under which the authority file holds its local displays.
QByteArray hostName()
{
    char host[256] = {};
    ::gethostname(host, sizeof host - 1);
    return host;
}

// A display reached over TCP on this machine itself (ssh -X forwards to one)
// is looked up as a local one, as Xlib does.
bool loopback(quint16 family, const QByteArray &address)
{
    if (family == FamilyInternet)
        return address.size() == 4 && uchar(address[0]) == 127;
    static const QByteArray any6(15, '\0');
    return family == FamilyInternet6 && address == any6 + '\1';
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

TDisplayAnswer failure(int error)
{
    TDisplayAnswer answer;
    answer.Error = error;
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
    const qint64 deadline = nowMs() + timeoutMs;
    TSocket socket;
    quint16 family = FamilyLocal;
    QByteArray address;
    int error = 0;
    if (name->Host.isEmpty()) {
        error = connectLocal(socket, name->Number, deadline);
        address = hostName();
    } else {
        error = connectTcp(socket, *name, deadline, address, family);
        if (loopback(family, address)) {
            family = FamilyLocal;
            address = hostName();
        }
    }
    if (error != 0)
        return failure(error);

    const TCookie found = cookieFor(family, address, name->Number);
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
    if (status == 1) {
        TDisplayAnswer accepted{TDisplayAnswer::Accepted, 0, {}};
        std::swap(accepted.Connection, socket.Fd);
        return accepted;
    }
    // Refused what this could offer, which is not all that Xlib may offer.
    if (found.OtherKinds)
        return std::nullopt;
    quint16 words = 0;
    std::memcpy(&words, head.constData() + 6, 2);
    QByteArray rest;
    receive(socket.Fd, rest, qsizetype(words) * 4, deadline, silent);
    // A refusal gives the reason's length in its second byte; a demand for
    // further authentication pads its reason to the whole additional data.
    const qsizetype length = status == 0 ? qsizetype(uchar(head[1])) : rest.size();
    QByteArray reason = rest.left(length);
    while (!reason.isEmpty() && (reason.back() == '\0' || reason.back() == '\n' ||
                                 reason.back() == '\r' || reason.back() == ' '))
        reason.chop(1);
    return TDisplayAnswer{TDisplayAnswer::Refused, 0, reason};
}

TDisplayAnswer AskWaylandServer(const QByteArray &socketPath)
{
    sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    if (size_t(socketPath.size()) >= sizeof address.sun_path)
        return failure(ENAMETOOLONG);
    std::memcpy(address.sun_path, socketPath.constData(), size_t(socketPath.size()));
    TSocket socket;
    const int error = connectSocket(socket, AF_UNIX, reinterpret_cast<sockaddr *>(&address),
                                    sizeof address, nowMs() + 3000);
    if (error != 0)
        return failure(error);
    return TDisplayAnswer{TDisplayAnswer::Accepted, 0, {}};
}
