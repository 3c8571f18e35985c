#include "startup.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QStringList>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

QByteArray ProgramName;
// The program as it was started, for a command line the user can copy.
QByteArray ProgramCommand;

// stderr itself while Qt's start is held back.
int RealStderr = STDERR_FILENO;
int HeldStderr = -1;

// What Qt said on its way to the display, held back until it is known whether
// it got there.
QStringList StartupNotes;

QtMessageHandler PreviousHandler = nullptr;

const char *const NoDisplayHint =
    "%s: no display to show the window on. Start it inside a desktop session, or "
    "without a screen under a virtual one: xvfb-run -a %s (Debian package xvfb)\n";

const char *const WaylandHint = "%s: the Wayland display %s does not answer. Start the program "
                                "inside a Wayland session, or on X11 with QT_QPA_PLATFORM=xcb\n";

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

bool noted(const QString &what)
{
    for (const QString &note : std::as_const(StartupNotes)) {
        if (note.contains(what))
            return true;
    }
    return false;
}

// One line for a failure to reach any display, or nothing when Qt failed for
// another reason.
QByteArray displayFailure(const QString &fatal)
{
    const QByteArray name = ProgramName;
    if (noted(u"could not connect to display"_s))
        return printed(NoDisplayHint, name.constData(), ProgramCommand.constData());
    if (noted(u"Failed to create wl_display"_s)) {
        QByteArray display = qgetenv("WAYLAND_DISPLAY");
        if (display.isEmpty())
            display = "wayland-0";
        return printed(WaylandHint, name.constData(), display.constData());
    }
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

void writeAll(int fd, const QByteArray &bytes)
{
    const char *at = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t written = ::write(fd, at, size_t(left));
        if (written <= 0)
            return;
        at += written;
        left -= written;
    }
}

// Qt ends the process with a long message of several lines when it cannot reach
// a display; say it in one line instead. Any other start-up failure is shown as
// Qt reports it.
void startupMessages(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    if (type != QtFatalMsg) {
        StartupNotes.append(message);
        return;
    }
    QByteArray said = displayFailure(message);
    if (said.isEmpty()) {
        for (const QString &note : std::as_const(StartupNotes))
            said += note.toLocal8Bit() + '\n';
        said += message.toLocal8Bit() + '\n';
    }
    writeAll(RealStderr, said);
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
        S_ISSOCK(bus.st_mode) && bus.st_uid == ::getuid())
        return;
    qputenv("DBUS_SESSION_BUS_ADDRESS", "disabled:");
}

// Libraries below Qt write some of their complaints straight to stderr; hold
// those back too.
void holdStderr()
{
    HeldStderr = ::memfd_create("zorvel-startup", MFD_CLOEXEC);
    if (HeldStderr < 0)
        return;
    std::fflush(stderr);
    RealStderr = ::fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 3);
    if (RealStderr < 0 || ::dup2(HeldStderr, STDERR_FILENO) < 0) {
        if (RealStderr >= 0)
            ::close(RealStderr);
        RealStderr = STDERR_FILENO;
        ::close(HeldStderr);
        HeldStderr = -1;
    }
}

void releaseStderr()
{
    if (HeldStderr < 0)
        return;
    std::fflush(stderr);
    ::dup2(RealStderr, STDERR_FILENO);
    ::close(RealStderr);
    RealStderr = STDERR_FILENO;
    QByteArray held;
    char chunk[4096];
    ssize_t got = 0;
    ::lseek(HeldStderr, 0, SEEK_SET);
    while ((got = ::read(HeldStderr, chunk, sizeof chunk)) > 0)
        held.append(chunk, got);
    ::close(HeldStderr);
    HeldStderr = -1;
    writeAll(STDERR_FILENO, held);
}

} // namespace

std::optional<int> AnswerCommandLine(int argc, char **argv, const char *usage, const char *version)
{
    const QByteArray command = argc > 0 ? argv[0] : "Zorvel";
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0) {
            const QByteArray text = QByteArray(usage).replace("%s", command);
            std::fputs(text.constData(), stdout);
            return std::fflush(stdout) == 0 ? 0 : 1;
        }
        if (std::strcmp(argv[i], "--version") == 0) {
            std::fputs(version, stdout);
            return std::fflush(stdout) == 0 ? 0 : 1;
        }
    }
    if (argc > 1)
        std::fprintf(
            stderr,
            "%s: the program takes no command line and ignores what was given; see %s --help\n",
            programName(command.constData()).constData(), command.constData());
    return std::nullopt;
}

TDisplayStart::TDisplayStart(const char *argv0)
{
    ProgramCommand = argv0 ? argv0 : "Zorvel";
    ProgramName = programName(ProgramCommand.constData());
    if (displayMissing()) {
        std::fprintf(stderr, NoDisplayHint, ProgramName.constData(), ProgramCommand.constData());
        std::exit(1);
    }
    keepSessionBusAway();
    holdStderr();
    PreviousHandler = qInstallMessageHandler(startupMessages);
}

void TDisplayStart::Connected()
{
    qInstallMessageHandler(PreviousHandler);
    releaseStderr();
    for (const QString &note : std::as_const(StartupNotes))
        qInfo("%s", qPrintable(note));
    StartupNotes.clear();
}
