// A date field with texts of 10^3 to 10^7 characters, on the real display
// (xcb): the text is pasted into edDay with Ctrl+V, then keys are typed at its
// end one at a time, each timed until the field has been painted and the X
// server has answered a request sent behind it; then the field is left with
// the focus and its cursor blinking, and the process's CPU time is measured.
// Memory (resident) is read before the paste, with the text in the field, and
// after the field has been cleared with Ctrl+A and Delete.
// Prints one line per length:
//   <chars> <median µs a key> <90th percentile µs> <idle % of a core> <paste ms>
//   <KiB before> <KiB with> <KiB after>
#include "main.h"
#include "platform/application.h"
#include "platform/controls.h"
#include "windowbench.h"

#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QTest>

#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

long residentKib()
{
    long pages = 0, resident = 0;
    if (FILE *statm = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(statm, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        std::fclose(statm);
    }
    return resident * 4;
}

double cpuSeconds()
{
    rusage usage = {};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

void settle()
{
    for (int i = 0; i < 5; ++i) {
        QApplication::processEvents(QEventLoop::AllEvents);
        waitForServer();
    }
}

} // namespace

int main(int argc, char *argv[])
{
    const int keys = argc > 1 ? std::max(10, std::atoi(argv[1])) : 200;
    const int idleMs = argc > 2 ? std::max(500, std::atoi(argv[2])) : 3000;

    TApplication application(argc, argv);
    if (!showMainWindow("bench_longfield"))
        return 1;
    auto *day = fmZorvel->findChild<TEdit *>(QStringLiteral("edDay"));
    if (!day) {
        std::fputs("bench_longfield: edDay is missing\n", stderr);
        return 1;
    }
    PaintWatch watch;
    day->installEventFilter(&watch);
    day->activateWindow();
    day->setFocus();
    settle();

    const QString piece = QStringLiteral("Пример 12 текста ");
    for (qsizetype length = 1000; length <= 10000000; length *= 10) {
        day->selectAll();
        QTest::keyClick(day, Qt::Key_Delete);
        settle();
        const long before = residentKib();

        QElapsedTimer pasting;
        {
            QString text;
            text.reserve(length);
            while (text.size() < length)
                text += piece;
            text.truncate(length);
            QGuiApplication::clipboard()->setText(text);
        }
        pasting.start();
        QTest::keyClick(day, Qt::Key_V, Qt::ControlModifier);
        settle();
        const double pasteMs = double(pasting.nsecsElapsed()) / 1e6;
        QGuiApplication::clipboard()->clear();
        settle();

        std::vector<double> micros;
        for (int i = 0; i < keys; ++i)
            micros.push_back(microsUntilPainted(watch, [day] { QTest::keyClick(day, Qt::Key_5); }));
        std::sort(micros.begin(), micros.end());
        const long with = residentKib();

        const double cpuBefore = cpuSeconds();
        QElapsedTimer idle;
        idle.start();
        QTest::qWait(idleMs);
        const double idlePercent =
            (cpuSeconds() - cpuBefore) / (double(idle.nsecsElapsed()) / 1e9) * 100;

        day->selectAll();
        QTest::keyClick(day, Qt::Key_Delete);
        settle();
        const long after = residentKib();
        std::printf("%lld %.1f %.1f %.2f %.1f %ld %ld %ld\n", static_cast<long long>(length),
                    micros[micros.size() / 2], micros[micros.size() * 9 / 10], idlePercent, pasteMs,
                    before, with, after);
        std::fflush(stdout);
    }
    return 0;
}
