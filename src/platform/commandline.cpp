#include "commandline.h"

#include "system.h"

#include <QCommandLineParser>
#include <QFileInfo>
#include <QStringList>

using namespace Qt::StringLiterals;

std::optional<int> AnswerCommandLine(int argc, char **argv, const char *usage, const char *version)
{
    const QByteArray command = ProgramAsStarted(argc, argv);
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    QCommandLineParser parser;
    const QCommandLineOption help(u"help"_s), shown(u"version"_s);
    parser.addOptions({help, shown});
    // What the parser does not know it reports and leaves alone; so do we.
    parser.parse(arguments);
    // The first of the two on the line is answered.
    for (const QString &name : parser.optionNames()) {
        if (help.names().contains(name))
            return WriteToConsole(TConsoleStream::Output, QByteArray(usage).replace("%s", command))
                       ? 0
                       : 1;
        if (shown.names().contains(name))
            return WriteToConsole(TConsoleStream::Output, version) ? 0 : 1;
    }
    if (argc > 1) {
        const QByteArray name = QFileInfo(QString::fromUtf8(command)).fileName().toUtf8();
        WriteToConsole(TConsoleStream::Error,
                       name +
                           ": the program takes no command line and ignores what was given; see " +
                           command + " --help\n");
    }
    return std::nullopt;
}
