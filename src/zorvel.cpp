#include "main.h"
#include "platform/application.h"
#include "platform/commandline.h"

namespace {

// What --help says; %s is the program as it was started.
const char *const Usage =
    "Usage: %s\n"
    "Zorvel shows the digit square of a date of birth in a window of its own:\n"
    "type the day, month and year, press Пуск, click a cell to read about it.\n"
    "The program takes no command line; anything else given on it is ignored.\n"
    "  --help     print this text and exit\n"
    "  --version  print the version and exit\n";

const char *const Version = "Zorvel " ZORVEL_VERSION "\n";

} // namespace

int main(int argc, char *argv[])
{
    if (const auto status = AnswerCommandLine(argc, argv, Usage, Version))
        return *status;
    TApplication application(argc, argv);
    Application->Initialize();
    Application->CreateForm(fmZorvel);
    return Application->Run();
}
