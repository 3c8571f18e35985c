#pragma once

#include <optional>

// The program's answer to its command line, before anything else starts: --help
// prints usage (each %s in it stands for the program as it was started) and
// --version prints version, both on stdout, and the returned status ends the
// program. Anything else is ignored, after one line on stderr that says so;
// then nothing is returned and the program starts as usual.
std::optional<int> AnswerCommandLine(int argc, char **argv, const char *usage, const char *version);

// Qt's start on a display. Made just before Qt's application object: ends the
// program with one line on stderr when there is no display at all, and keeps
// the session bus from being started on the program's behalf when there is
// none. While it lives, whatever Qt and the libraries below it say is held
// back; when Qt cannot reach a display the program ends with one line that
// says what failed and what to do.
class TDisplayStart
{
public:
    explicit TDisplayStart(const char *argv0);
    TDisplayStart(const TDisplayStart &) = delete;
    TDisplayStart &operator=(const TDisplayStart &) = delete;

    // Qt is connected: what was held back goes out as usual.
    void Connected();
};
