#pragma once

#include <QByteArray>

class QAccessibleEvent;
class QString;
class QWidget;

// What one system alone needs, defined in that system's folders (x11/, atspi/
// and posix/ on Linux, windows/ on Windows); no portable unit includes them.

// The start on this system, made just before Qt's application object and
// told once Qt has connected to the window system. On Linux it checks the
// limits, the display and the runtime folder, and says in one line why a
// start cannot succeed; once connected to X11 it keeps Qt's active window in
// step with the X server's focus. On Windows there is nothing to check.
class TSystemStart
{
public:
    explicit TSystemStart(const char *argv0);
    TSystemStart(const TSystemStart &) = delete;
    TSystemStart &operator=(const TSystemStart &) = delete;

    void Connected();
};

// Writes a text (UTF-8) the command line asked for where the user sees it:
// stdout or stderr, on Windows the console the program was started from or a
// box; false when it could not be said.
enum class TConsoleStream
{
    Output,
    Error
};
bool WriteToConsole(TConsoleStream stream, const QByteArray &text);

// The program as the user started it (argv[0]), in UTF-8. On Windows it comes
// from the wide command line: argv holds it in the ANSI code page, which has
// no letters for most names (a Cyrillic name under code page 1252).
QByteArray ProgramAsStarted(int argc, char **argv);

// The general error box as the system's own message box with its stop icon;
// false where there is none (X11, Wayland: the platform's box stands in).
bool ShowSystemErrorBox(const QString &caption, const QString &text, QWidget *owner);

// Centres a top-level window, frame included, on its screen; called while it
// is being shown, before it is mapped.
void CentreOnScreen(QWidget *window);
// Lets the system learn what centring the window will need while the start
// goes on; called once the window's kind, size and title are set, before it
// is shown. CentreOnScreen works without it, after a wait of its own.
void PrepareCentring(QWidget *window);

// Makes a top-level window active as it is shown where nothing else would (a
// bare X server has no window manager to do it), so that its shortcuts work
// from the start. Called while the window is being shown.
void ActivateWhenShown(QWidget *window);

// Whether this system's screen readers take a control's hint from its help
// text as well as from its description. Narrator reads UI Automation's
// HelpText, which Qt fills from a What's This text alone; Orca reads the
// description, and a help text after it again (Where Am I).
extern const bool SystemReadsHelpText;

// What screen readers need beyond Qt's bridge on this system; heard picks the
// events they are to hear. Started once, after Qt's application object.
void WatchAccessibilityBus(bool (*heard)(QAccessibleEvent *event));

// Hands memory the program has freed back to the system where its allocator
// keeps it (glibc keeps freed large blocks resident). Called after a long text
// or a box that showed one has gone.
void GiveBackFreedMemory();
