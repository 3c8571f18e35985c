#include "system.h"
#include "x11/displayprobe.h"
#include "x11/inputfocus.h"
#include "x11/xconnection.h"

// The start on Linux. Qt 6.4 and 6.8 cannot tell a user why a start fails:
// an X or Wayland display that is missing, silent or refusing, and too low a
// resource limit, end in a qFatal paragraph on platform plugins and a core
// dump, or in a start that never ends. With no session bus their
// accessibility bridge has libdbus start one and leave it behind; with no
// runtime folder they make one. glibc (2.36, 2.41) gives each of Qt's threads
// an arena of 64 MiB of address space. So the limits and the displays are
// checked before Qt starts, and each failure said in one line by what the
// system reports, with what Qt said held back meanwhile. This can go once Qt
// says in a line why it reached no display, and makes no bus or folder that
// the session did not.

#include <QFileInfo>
#include <QLibraryInfo>
#include <QRegularExpression>
#include <QStringList>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <csignal>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <utility>

#if defined(__GLIBC__)
#include <malloc.h>
#include <pthread.h>
#endif
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

QByteArray ProgramName;
// The program as it was started, for a command line the user can copy.
QByteArray ProgramCommand;

// What Qt said on its way to the display, held back until it is known whether
// it got there.
QStringList StartupNotes;

QtMessageHandler PreviousHandler = nullptr;

// What Qt has said so far, as stderr would have shown it, for a signal that
// ends the process while the start is held back: nothing said is lost.
char HeldText[64 * 1024];
size_t HeldLength = 0;
constexpr int EndingSignals[] = {SIGABRT, SIGBUS,  SIGFPE,  SIGHUP,  SIGILL,
                                 SIGINT,  SIGQUIT, SIGSEGV, SIGTERM, SIGTRAP};
struct sigaction PreviousActions[std::size(EndingSignals)];

// Why a display that Qt would have tried does not answer, learnt before Qt starts.
QByteArray DisplayFailure;
// The X server's connection that answered, kept until Qt has its own, so that
// the server does not reset in between.
int XConnection = -1;

// Qt 6.4 makes the runtime folder that XDG_RUNTIME_DIR names when it is
// missing, and $TMPDIR/runtime-$USER when it is unset or unusable. In place of
// a missing one the program names a folder that can never be made, inside
// /dev/null, and while Qt starts (when it looks there) TMPDIR too: Qt finds no
// runtime folder and makes none.
const char *const NoFolder = "/dev/null";
const char *const NoRuntimeFolder = "/dev/null/no-runtime-folder";
QByteArray RuntimeNote;
std::optional<QByteArray> TmpDir;
// The desktop's session bus as libdbus finds it, in the runtime folder.
QByteArray RuntimeBus;

bool aboutNoRuntimeFolder(const QString &message)
{
    return message.contains(QLatin1StringView(NoFolder) + u'/');
}

const char *const NoDisplayHint =
    "%s: no display to show the window on. Start it inside a desktop session, or "
    "without a screen under a virtual one: xvfb-run -a %s (Debian package xvfb)\n";

const char *const WaylandHint =
    "Start the program inside a Wayland session, or on X11 with QT_QPA_PLATFORM=xcb";

const char *const ChoosePlatform = "set QT_QPA_PLATFORM to xcb or wayland, or unset it";

// The Debian packages of the platform plugins that do not come with Qt's GUI library.
struct PluginPackage
{
    std::string_view Plugin, Package;
};
constexpr PluginPackage PluginPackages[] = {
    {"wayland", "qt6-wayland"},
    {"wayland-egl", "qt6-wayland"},
    {"vnc", "qt6-qpa-plugins"},
};

QByteArray printed(const char *format, ...)
{
    va_list args;
    va_start(args, format);
    va_list again;
    va_copy(again, args);
    const int length = std::vsnprintf(nullptr, 0, format, args);
    va_end(args);
    QByteArray text(std::max(length, 0), '\0');
    std::vsnprintf(text.data(), size_t(text.size()) + 1, format, again);
    va_end(again);
    return text;
}

QByteArray programName(const char *argv0)
{
    return QFileInfo(QString::fromLocal8Bit(argv0)).fileName().toLocal8Bit();
}

bool displayMissing()
{
    return qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") &&
           qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
}

// The platform plugins a kind of Qt message names, in the order they came.
QStringList pluginsNamed(const QString &pattern)
{
    const QRegularExpression named(pattern + uR"re( the Qt platform plugin "([^"]*)")re"_s);
    QStringList plugins;
    for (const QString &note : std::as_const(StartupNotes)) {
        if (const QRegularExpressionMatch match = named.match(note); match.hasMatch())
            plugins.append(match.captured(1));
    }
    return plugins;
}

// One line for a platform plugin that is missing or could not start, or
// nothing when Qt failed for another reason.
QByteArray pluginFailure(const QString &fatal)
{
    const QByteArray name = ProgramName;
    if (!fatal.contains(u"no Qt platform plugin could be initialized"_s))
        return {};

    if (const QStringList missing = pluginsNamed(u"Could not find"_s); !missing.isEmpty()) {
        const QByteArray plugin = missing.front().toLocal8Bit();
        for (const PluginPackage &known : PluginPackages) {
            if (known.Plugin == std::string_view(plugin.constData(), size_t(plugin.size())))
                return printed(
                    "%s: Qt's platform plugin \"%s\" is not installed; install the Debian "
                    "package %s, or %s\n",
                    name.constData(), plugin.constData(), known.Package.data(), ChoosePlatform);
        }
        return printed("%s: there is no Qt platform plugin \"%s\"; %s\n", name.constData(),
                       plugin.constData(), ChoosePlatform);
    }
    const QStringList failed = pluginsNamed(u"Could not load"_s);
    const QByteArray plugin = failed.isEmpty() ? QByteArray() : failed.front().toLocal8Bit();
    return printed("%s: Qt's platform plugin \"%s\" could not start; %s\n", name.constData(),
                   plugin.constData(), ChoosePlatform);
}

// Nothing but write(2), so that a signal handler may call it too.
void writeAll(int fd, const char *at, size_t left)
{
    while (left > 0) {
        const ssize_t written = ::write(fd, at, left);
        if (written <= 0)
            return;
        at += written;
        left -= size_t(written);
    }
}

void writeAll(int fd, const QByteArray &bytes)
{
    writeAll(fd, bytes.constData(), size_t(bytes.size()));
}

// A signal that ends the process while the start is held back: what Qt has
// said so far goes out first, then the signal takes its course.
void sayHeldAndEnd(int signal)
{
    writeAll(STDERR_FILENO, HeldText, HeldLength);
    for (size_t i = 0; i < std::size(EndingSignals); ++i) {
        if (EndingSignals[i] == signal)
            ::sigaction(signal, &PreviousActions[i], nullptr);
    }
    ::raise(signal);
}

void holdUntilEnd(bool holding)
{
    for (size_t i = 0; i < std::size(EndingSignals); ++i) {
        if (holding) {
            struct sigaction action = {};
            action.sa_handler = sayHeldAndEnd;
            action.sa_flags = SA_NODEFER;
            ::sigemptyset(&action.sa_mask);
            ::sigaction(EndingSignals[i], &action, &PreviousActions[i]);
            // A signal that is ignored (SIGHUP under nohup) stays ignored.
            if (PreviousActions[i].sa_handler == SIG_IGN)
                ::sigaction(EndingSignals[i], &PreviousActions[i], nullptr);
        } else {
            ::sigaction(EndingSignals[i], &PreviousActions[i], nullptr);
        }
    }
}

// Qt ends the process with a long message of several lines when it cannot reach
// a display; say it in one line instead. Any other start-up failure is shown as
// Qt reports it.
void startupMessages(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    if (type != QtFatalMsg) {
        if (aboutNoRuntimeFolder(message))
            return;
        StartupNotes.append(message);
        const QByteArray line = message.toLocal8Bit() + '\n';
        const size_t fits = std::min(sizeof HeldText - HeldLength, size_t(line.size()));
        std::memcpy(HeldText + HeldLength, line.constData(), fits);
        HeldLength += fits;
        return;
    }
    // A display known not to answer is the cause; Qt failed with what was left.
    QByteArray said = DisplayFailure.isEmpty() ? pluginFailure(message) : DisplayFailure;
    if (said.isEmpty()) {
        for (const QString &note : std::as_const(StartupNotes))
            said += note.toLocal8Bit() + '\n';
        said += message.toLocal8Bit() + '\n';
    }
    writeAll(STDERR_FILENO, said);
    std::_Exit(1);
}

// Without a session bus, libdbus would start one for the first program that
// asks (Qt's accessibility bridge does), and leave it and its files behind.
// The desktop's bus in the runtime folder is found as usual. Qt's bridge finds
// a screen reader only through a session bus, so none is lost by this.
void keepSessionBusAway()
{
    if (!qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
        return;
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    struct stat bus = {};
    if (!runtime.isEmpty() && ::lstat((runtime + "/bus").constData(), &bus) == 0 &&
        S_ISSOCK(bus.st_mode) && bus.st_uid == ::getuid()) {
        RuntimeBus = runtime + "/bus";
        return;
    }
    qputenv("DBUS_SESSION_BUS_ADDRESS", "disabled:");
}

// Too few file descriptors or too little memory and Qt's start fails in ways
// that say nothing of the cause, or never ends: a GLib wake-up pipe or a thread
// that cannot be made leaves the session bus waiting for ever. The figures are
// what a start on a desktop with a screen reader uses (11 files, about 110 MiB
// of address space on Debian 12), with room to spare; the data limit is what a
// ten-megabyte paste, a key typed in it and Run's box quoting it use (60 MiB at
// their peak, as a screen reader reads the box, on Debian 12 and 13 with 15
// cores), with room for Qt's pool of drawing threads, one a core.
struct TNeededLimit
{
    int Resource;
    rlim_t Need;
    const char *Line;
};
constexpr rlim_t Kib = 1024;
const TNeededLimit NeededLimits[] = {
    {RLIMIT_NOFILE, 32,
     "%s: too few open files allowed: ulimit -n is %llu, and the program needs %llu to start. "
     "Raise the limit with ulimit -n %llu or more\n"},
    {RLIMIT_AS, 256 * 1024 * Kib,
     "%s: too little address space allowed: ulimit -v is %llu, and the program needs %llu to "
     "start. Raise the limit with ulimit -v %llu or more, or lift it with ulimit -v unlimited\n"},
    {RLIMIT_DATA, 96 * 1024 * Kib,
     "%s: too little data memory allowed: ulimit -d is %llu, and the program needs %llu to "
     "start. Raise the limit with ulimit -d %llu or more, or lift it with ulimit -d unlimited\n"},
};

// glibc gives each thread that allocates an arena of its own and reserves 64
// MiB of address space for each: two of Qt's threads (the X event reader,
// D-Bus) took 128 MiB of a 256 MiB ulimit -v, so that a ten-megabyte paste
// found no room. The program's threads allocate little: one arena for all.
// And a block of a megabyte or more is mapped on its own, as glibc maps such
// blocks until one has been freed (then it raises the threshold to the freed
// block's size and serves the next from its heap, where a slightly larger one
// no longer fits the hole: a long text's copies, Run's message with it, left
// the heap 100 MB larger than what was in use at once). A mapped block goes
// back to the system whole as it is freed, and grows in place.
//
// A thread's stack is as large as ulimit -s (8 MiB) unless its maker says
// otherwise, and the kernel counts it in ulimit -d as well as ulimit -v. Qt
// says otherwise for none of its threads: the X event reader, D-Bus, and the
// pool that QPainter's fills and QImage's conversions run on, which starts up
// to a thread per core as a box with a long text is drawn (eight threads took
// 64 MiB of a 64 MiB ulimit -d). None of them goes deep: 256 KiB each.
void shareOneArena()
{
#if defined(__GLIBC__)
    mallopt(M_ARENA_MAX, 1);
    mallopt(M_MMAP_THRESHOLD, 1024 * 1024);
    constexpr std::size_t threadStack = 256 * 1024;
    pthread_attr_t threads;
    if (pthread_getattr_default_np(&threads) == 0) {
        pthread_attr_setstacksize(&threads, threadStack);
        pthread_setattr_default_np(&threads);
        pthread_attr_destroy(&threads);
    }
#endif
}

// Ends the program with one line when a resource limit is below what a start needs.
void checkLimits()
{
    for (const TNeededLimit &limit : NeededLimits) {
        rlimit now = {};
        if (::getrlimit(limit.Resource, &now) != 0 || now.rlim_cur == RLIM_INFINITY ||
            now.rlim_cur >= limit.Need)
            continue;
        // ulimit counts memory in KiB.
        const rlim_t unit = limit.Resource == RLIMIT_NOFILE ? 1 : Kib;
        const auto need = static_cast<unsigned long long>(limit.Need / unit);
        std::fprintf(stderr, limit.Line, ProgramName.constData(),
                     static_cast<unsigned long long>(now.rlim_cur / unit), need, need);
        std::exit(1);
    }
}

// The platforms Qt tries, in its own order: those QT_QPA_PLATFORM names, or
// else Wayland where a Wayland display or session is named, then xcb.
QList<QByteArray> platformsToTry()
{
    if (const QByteArray chosen = qgetenv("QT_QPA_PLATFORM"); !chosen.isEmpty())
        return chosen.split(';');
    if (qEnvironmentVariableIsSet("WAYLAND_DISPLAY") || qgetenv("XDG_SESSION_TYPE") == "wayland")
        return {"wayland", "xcb"};
    return {"xcb"};
}

// Why a runtime folder that is there is not one Qt takes, or nothing when it
// is. Qt 6.4 and 6.8 take only an absolute path (6.8 ignores a relative one as
// unset), and only a folder, not a symbolic link, of the user's own with mode
// 0700; for any other they warn and make $TMPDIR/runtime-$USER instead.
QByteArray unsuitableRuntimeFolder(const struct stat &folder)
{
    if (S_ISLNK(folder.st_mode))
        return "is a symbolic link, not a folder";
    if (!S_ISDIR(folder.st_mode))
        return S_ISREG(folder.st_mode) ? "is a file, not a folder" : "is not a folder";
    if (folder.st_uid != ::geteuid())
        return printed("belongs to another user (UID %u, not %u)", unsigned(folder.st_uid),
                       unsigned(::geteuid()));
    if ((folder.st_mode & 0777) != 0700)
        return printed("has mode %04o, where only its owner may use it (0700)",
                       unsigned(folder.st_mode & 0777));
    return {};
}

// With the runtime folder set aside, what the desktop has in it is still found
// where it is: its session bus (libdbus looks for it there alone) and its
// Wayland display, named by WAYLAND_DISPLAY relative to the folder.
void keepDesktopInFolder(const QByteArray &runtime)
{
    if (!RuntimeBus.isEmpty() && qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS")) {
        // A D-Bus address escapes every byte outside its few plain ones.
        QByteArray address = "unix:path=";
        for (const char c : std::as_const(RuntimeBus)) {
            if (std::isalnum(uchar(c)) || std::strchr("-_/.\\*", c))
                address += c;
            else
                address += '%' + QByteArray::number(uchar(c), 16).rightJustified(2, '0');
        }
        qputenv("DBUS_SESSION_BUS_ADDRESS", address);
    }
    const QList<QByteArray> platforms = platformsToTry();
    const bool wayland = std::any_of(platforms.begin(), platforms.end(),
                                     [](const QByteArray &p) { return p.startsWith("wayland"); });
    QByteArray display = qgetenv("WAYLAND_DISPLAY");
    if (wayland && !display.startsWith('/'))
        qputenv("WAYLAND_DISPLAY",
                runtime + '/' + (display.isEmpty() ? QByteArray("wayland-0") : display));
}

// Qt's complaints about the stand-ins are kept back: the program says in a
// line of its own why there is no runtime folder, and leaves one that is there
// as it is (Qt 6.4 and 6.8 warn about a folder they do not take, and make
// another).
void keepRuntimeFolderAway()
{
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    const char *name = ProgramName.constData();
    struct stat folder = {};
    QByteArray unsuitable;
    if (runtime.isEmpty()) {
        RuntimeNote = printed("%s: XDG_RUNTIME_DIR is not set, so the program runs without a "
                              "runtime folder and makes none; a desktop session sets it\n",
                              name);
    } else if (!runtime.startsWith('/')) {
        RuntimeNote = printed("%s: the runtime folder %s (XDG_RUNTIME_DIR) is not an absolute "
                              "path, so the program runs without one and makes none; a desktop "
                              "session sets it\n",
                              name, runtime.constData());
    } else if (::lstat(runtime.constData(), &folder) != 0) {
        if (errno == ENOENT || errno == ENOTDIR)
            RuntimeNote =
                printed("%s: the runtime folder %s (XDG_RUNTIME_DIR) does not exist, so the "
                        "program runs without one and makes none; a desktop session makes it\n",
                        name, runtime.constData());
        else
            RuntimeNote = printed("%s: the runtime folder %s (XDG_RUNTIME_DIR) cannot be "
                                  "looked at (%s), so the program runs without one and makes "
                                  "none; a desktop session makes it the user's own\n",
                                  name, runtime.constData(), std::strerror(errno));
    } else if (unsuitable = unsuitableRuntimeFolder(folder); !unsuitable.isEmpty()) {
        RuntimeNote = printed("%s: the runtime folder %s (XDG_RUNTIME_DIR) %s, so the program "
                              "runs without one, makes none and leaves it as it is; a desktop "
                              "session makes it a folder of the user's own with mode 0700\n",
                              name, runtime.constData(), unsuitable.constData());
        keepDesktopInFolder(runtime);
    } else {
        return;
    }
    qputenv("XDG_RUNTIME_DIR", NoRuntimeFolder);
    TmpDir = qEnvironmentVariableIsSet("TMPDIR") ? qgetenv("TMPDIR") : QByteArray();
    qputenv("TMPDIR", NoFolder);
}

void restoreTmpDir()
{
    if (!TmpDir)
        return;
    if (TmpDir->isNull())
        qunsetenv("TMPDIR");
    else
        qputenv("TMPDIR", *TmpDir);
    TmpDir.reset();
}

bool pluginInstalled(const char *file)
{
    const QString folder = QLibraryInfo::path(QLibraryInfo::PluginsPath) + u"/platforms/"_s;
    return QFileInfo::exists(folder + QLatin1StringView(file));
}

QByteArray xFailure(const TDisplayAnswer &answer, const QByteArray &display)
{
    const char *name = ProgramName.constData();
    switch (answer.Kind) {
    case TDisplayAnswer::Accepted:
        return {};
    case TDisplayAnswer::NoServer:
        return printed("%s: there is no X server on display %s (%s). Check that DISPLAY names a "
                       "display that runs, or start the program without a screen under a virtual "
                       "one: xvfb-run -a %s (Debian package xvfb)\n",
                       name, display.constData(), answer.Failure.constData(),
                       ProgramCommand.constData());
    case TDisplayAnswer::Malformed:
        return printed("%s: DISPLAY is malformed: \"%s\" is not a display name of the form "
                       "[host]:number[.screen], such as :0 or localhost:10.0. Set DISPLAY to the "
                       "display to show the window on\n",
                       name, display.constData());
    case TDisplayAnswer::Refused:
        return printed("%s: the X server of display %s refused the connection: %s. Start the "
                       "program as the user who owns the display, or set XAUTHORITY to that "
                       "user's authority file\n",
                       name, display.constData(),
                       answer.Reason.isEmpty() ? "no reason given" : answer.Reason.constData());
    case TDisplayAnswer::Silent:
        return printed("%s: the X server of display %s does not answer. Check that it runs and is "
                       "not stopped, or start the program on another display\n",
                       name, display.constData());
    case TDisplayAnswer::NoScreen: {
        // The display without its screen, as the screen that is there is named.
        const qsizetype colon = display.lastIndexOf(':');
        const qsizetype dot = display.indexOf('.', colon);
        const QByteArray server = dot < 0 ? display : display.left(dot);
        return printed("%s: the X server of display %s has no screen %d: %s. Set DISPLAY to a "
                       "screen it has, such as %s.0\n",
                       name, server.constData(), answer.Screen,
                       answer.Screens == 1 ? "it has one, screen 0"
                                           : printed("it has %d, screens 0 to %d", answer.Screens,
                                                     answer.Screens - 1)
                                                 .constData(),
                       server.constData());
    }
    case TDisplayAnswer::Unreachable:
        break;
    }
    return printed(
        "%s: cannot connect to the X server of display %s (%s). Check that DISPLAY names "
        "a display that runs\n",
        name, display.constData(), answer.Failure.constData());
}

QByteArray waylandFailure(const TDisplayAnswer &answer, const QByteArray &display)
{
    const char *name = ProgramName.constData();
    switch (answer.Kind) {
    case TDisplayAnswer::Accepted:
        return {};
    case TDisplayAnswer::NoServer:
        // No socket there at all, or a socket that no compositor listens on.
        return printed(answer.Error == ENOENT
                           ? "%s: there is no Wayland display %s (%s). %s\n"
                           : "%s: the Wayland display %s does not answer (%s). %s\n",
                       name, display.constData(), answer.Failure.constData(), WaylandHint);
    default:
        break;
    }
    return printed("%s: cannot connect to the Wayland display %s (%s). %s\n", name,
                   display.constData(), answer.Failure.constData(), WaylandHint);
}

// How long a display server may take to answer a knock.
constexpr int KnockTimeoutMs = 3000;

// One line for why a display cannot be used, or nothing when it answers or is
// not one the program knows how to ask.
QByteArray displayFailure(const QByteArray &platform)
{
    if (platform == "xcb") {
        if (!pluginInstalled("libqxcb.so"))
            return {};
        const QByteArray display = qgetenv("DISPLAY");
        if (display.isEmpty())
            return printed(NoDisplayHint, ProgramName.constData(), ProgramCommand.constData());
        const std::optional<TDisplayAnswer> answer = AskXServer(display, KnockTimeoutMs);
        if (answer && answer->Connection >= 0)
            XConnection = answer->Connection;
        return answer ? xFailure(*answer, display) : QByteArray();
    }
    if (platform == "wayland" || platform == "wayland-egl") {
        if (!pluginInstalled(platform == "wayland" ? "libqwayland-generic.so"
                                                   : "libqwayland-egl.so"))
            return {};
        QByteArray display = qgetenv("WAYLAND_DISPLAY");
        if (display.isEmpty())
            display = "wayland-0";
        if (display.startsWith('/'))
            return waylandFailure(AskWaylandServer(display), display);
        const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
        if (runtime.isEmpty())
            return printed(
                "%s: the Wayland display %s cannot be found: XDG_RUNTIME_DIR is not set. "
                "%s\n",
                ProgramName.constData(), display.constData(), WaylandHint);
        return waylandFailure(AskWaylandServer(runtime + '/' + display), display);
    }
    return {};
}

// Asks each display Qt would try. Qt is given only those that may answer, so
// that it never knocks where the program already knows the answer (and the
// libraries below it never print their own lines about it); when none is
// left, the program ends with the line for the last one.
void knockOnDisplays()
{
    QList<QByteArray> left;
    const QList<QByteArray> platforms = platformsToTry();
    for (const QByteArray &entry : platforms) {
        const qsizetype options = entry.indexOf(':');
        const QByteArray platform = options < 0 ? entry : entry.left(options);
        if (QByteArray failure = displayFailure(platform); !failure.isEmpty())
            DisplayFailure = std::move(failure);
        else
            left.append(entry);
    }
    if (left.size() == platforms.size())
        return;
    if (left.isEmpty()) {
        writeAll(STDERR_FILENO, DisplayFailure);
        std::exit(1);
    }
    qputenv("QT_QPA_PLATFORM", left.join(';'));
}

// The display Qt connected to, for the line about losing it.
QByteArray XDisplay;
std::atomic_flag XLossSaid = ATOMIC_FLAG_INIT;

// The X server gone under the window: one line, said once, by whichever of
// Qt's event loop and Xlib finds it first; what Qt says then is left unsaid.
void sayXConnectionLost()
{
    if (XLossSaid.test_and_set())
        return;
    const int error = XConnectionError();
    const char *name = ProgramName.constData();
    writeAll(STDERR_FILENO,
             error <= 1 ? printed("%s: the connection to the X server of display %s was closed, so "
                                  "the window is gone: the server has ended, or ended the "
                                  "connection. Start the program again on a display that runs\n",
                                  name, XDisplay.constData())
                        : printed("%s: the connection to the X server of display %s broke "
                                  "(libxcb's error %d), so the window is gone. Start the program "
                                  "again\n",
                                  name, XDisplay.constData(), error));
}

// After the start, only Qt's complaints about the runtime folder that stands
// in for a missing one are kept back, and whatever Qt says once the X server
// has gone (Qt then ends the program).
void laterMessages(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (aboutNoRuntimeFolder(message))
        return;
    if (XConnectionError() != 0) {
        sayXConnectionLost();
        return;
    }
    if (PreviousHandler) {
        PreviousHandler(type, context, message);
        return;
    }
    const QByteArray line = qFormatLogMessage(type, context, message).toLocal8Bit() + '\n';
    writeAll(STDERR_FILENO, line);
    if (type == QtFatalMsg)
        std::abort();
}
} // namespace

bool ShowSystemErrorBox(const QString &, const QString &, QWidget *)
{
    return false;
}

bool WriteToConsole(TConsoleStream stream, const QByteArray &text)
{
    std::FILE *to = stream == TConsoleStream::Output ? stdout : stderr;
    std::fputs(text.constData(), to);
    return std::fflush(to) == 0;
}

QByteArray ProgramAsStarted(int argc, char **argv)
{
    return argc > 0 && argv[0] ? QByteArray(argv[0]) : QByteArrayLiteral("Zorvel");
}

TSystemStart::TSystemStart(const char *argv0)
{
    ProgramCommand = argv0 ? argv0 : "Zorvel";
    ProgramName = programName(ProgramCommand.constData());
    if (displayMissing()) {
        std::fprintf(stderr, NoDisplayHint, ProgramName.constData(), ProgramCommand.constData());
        std::exit(1);
    }
    checkLimits();
    shareOneArena();
    keepSessionBusAway();
    knockOnDisplays();
    keepRuntimeFolderAway();
    holdUntilEnd(true);
    PreviousHandler = qInstallMessageHandler(startupMessages);
}

void TSystemStart::Connected()
{
    qInstallMessageHandler(laterMessages);
    XDisplay = qgetenv("DISPLAY");
    OnXConnectionLost(sayXConnectionLost);
    if (XConnection >= 0)
        ::close(std::exchange(XConnection, -1));
    holdUntilEnd(false);
    HeldLength = 0;
    restoreTmpDir();
    writeAll(STDERR_FILENO, RuntimeNote);
    for (const QString &note : std::as_const(StartupNotes))
        qInfo("%s", qPrintable(note));
    StartupNotes.clear();
    WatchInputFocus();
}
