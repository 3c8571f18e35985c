#pragma once

#include <optional>

// The program's answer to its command line, before anything else starts. Qt's
// parser reads it; but Qt answers --help and --version itself only once an
// application object exists, and that needs a display. --help prints usage
// (each %s in it stands for the program as it was started) and --version
// prints version, both on stdout, and the returned status ends the program.
// Anything else is ignored, after one line on stderr that says so; then
// nothing is returned and the program starts as usual.
std::optional<int> AnswerCommandLine(int argc, char **argv, const char *usage, const char *version);

// Qt's start on a display. What Qt does not do: say in one line why it cannot
// start (Qt 6.4 and 6.8 abort with a core dump and a paragraph on platform
// plugins, whatever the cause), and leave the session bus and the runtime
// folder alone when there are none (Qt's accessibility has D-Bus autolaunch a
// bus; Qt makes the folder).
//
// Made just before Qt's application object: ends the program with one line on
// stderr when a resource limit is below what a start needs, when there is no
// display at all, or when no display Qt would try answers (each said by what
// the system reports: the limit, the socket's errno, the X server's own
// reason); keeps the session bus from being started on the program's behalf
// when there is none, and Qt from making a runtime folder when there is none.
// stderr itself is never redirected. While it lives, what Qt says is held
// back, and written out should a signal end the process; when Qt cannot start
// its platform plugin the program ends with one line that says so (the
// plugin is named by Qt's own message, the one place Qt's words are read).
class TDisplayStart
{
public:
    explicit TDisplayStart(const char *argv0);
    TDisplayStart(const TDisplayStart &) = delete;
    TDisplayStart &operator=(const TDisplayStart &) = delete;

    // Qt is connected: what was held back goes out as usual.
    void Connected();
};
