#pragma once

#include <optional>

// The program's answer to its command line, before anything else starts. Qt's
// parser reads it; but Qt answers --help and --version itself only once an
// application object exists, and that needs a display. --help prints usage
// (each %s in it stands for the program as it was started) and --version
// prints version, and the returned status ends the program. Anything else is
// ignored, after one line on the error stream that says so; then nothing is
// returned and the program starts as usual.
std::optional<int> AnswerCommandLine(int argc, char **argv, const char *usage, const char *version);
