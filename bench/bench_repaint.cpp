// The time from pressing Run to the repainted picture: bnRun is clicked with the
// mouse, and the clock stops when the event loop has painted Image1, flushed the
// frame and, on X, the server has answered a request sent behind it, so the new
// picture is in the window. Run it on the real display (xcb).
// Prints "<median µs> <90th percentile µs> <first µs> <repetitions>".
#include "main.h"
#include "platform/application.h"
#include "platform/graphics.h"
#include "windowbench.h"

#include <QApplication>
#include <QEvent>
#include <QTest>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

int main(int argc, char *argv[])
{
    const int repetitions = argc > 1 ? std::max(1, std::atoi(argv[1])) : 1000;

    TApplication application(argc, argv);
    if (!showMainWindow("bench_repaint"))
        return 1;
    QApplication::processEvents();

    auto *image = fmZorvel->findChild<TImage *>(QStringLiteral("Image1"));
    auto *run = fmZorvel->findChild<QPushButton *>(QStringLiteral("bnRun"));
    if (!image || !run) {
        std::fputs("bench_repaint: Image1 or bnRun is missing\n", stderr);
        return 1;
    }
    PaintWatch watch;
    image->installEventFilter(&watch);

    std::vector<double> micros;
    micros.reserve(repetitions);
    for (int i = 0; i < repetitions; ++i)
        micros.push_back(
            microsUntilPainted(watch, [run] { QTest::mouseClick(run, Qt::LeftButton); }));
    const double first = micros.front();
    std::sort(micros.begin(), micros.end());
    std::printf("%.1f %.1f %.1f %d\n", micros[micros.size() / 2], micros[micros.size() * 9 / 10],
                first, repetitions);
    return 0;
}
