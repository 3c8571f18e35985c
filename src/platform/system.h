#pragma once

#include <QByteArray>

class QAccessibleEvent;
class QString;
class QWidget;

// The seam between the portable platform and what one system alone needs.
// Each system's folder defines these (x11/, atspi/ and posix/ on Linux,
// windows/ on Windows) and CMake builds the folders of the target; no
// portable unit includes a system's folder.

// The start on this system, made just before Qt's application object and
// told once Qt has connected to the window system. On Linux it checks the
// limits, the display and the runtime folder, and says in one line why a
// start cannot succeed; on Windows there is nothing to check.
class TSystemStart
{
public:
    explicit TSystemStart(const char *argv0);
    TSystemStart(const TSystemStart &) = delete;
    TSystemStart &operator=(const TSystemStart &) = delete;

    void Connected();
};

// Writes a text the user asked for on the command line (UTF-8) where the
// user sees it: stdout or stderr, or on Windows the console the program was
// started from, or a box when it has none. False when it could not be said.
enum class TConsoleStream
{
    Output,
    Error
};
bool WriteToConsole(TConsoleStream stream, const QByteArray &text);

// The general error box as the system's own standard message box, with its
// stop icon, over owner; false where the system has none a program can call
// (X11 and Wayland: the platform's own box stands for it there).
bool ShowSystemErrorBox(const QString &caption, const QString &text, QWidget *owner);

// Centres a top-level window on its screen with the frame the user sees.
// Called while the window is being shown, before it is mapped.
void CentreOnScreen(QWidget *window);
// Lets the system learn what centring the window will need while the start
// goes on; called once the window's kind, size and title are set, before it
// is shown. CentreOnScreen works without it, after a wait of its own.
void PrepareCentring(QWidget *window);

// What screen readers need beyond Qt's own bridge on this system; heard tells
// which accessibility events screen readers are to hear. Started once, by the
// application, once Qt's application object exists.
void WatchAccessibilityBus(bool (*heard)(QAccessibleEvent *event));
