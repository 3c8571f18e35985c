// A date field with texts of 10^3 to 10^7 characters, on the real display
// (xcb): the text is pasted into edDay with Ctrl+V, then keys are typed at its
// end one at a time, each timed until the field has been painted and the X
// server has answered a request sent behind it; then the field is left with
// the focus and its cursor blinking, and the process's CPU time is measured.
// Memory (resident) is read before the paste, with the text in the field, and
// after the field has been cleared with Ctrl+A and Delete, once the deletion
// can no longer be undone.
// Prints one line per length:
//   <chars> <median µs a key> <90th percentile µs> <idle % of a core> <paste ms>
//   <KiB before> <KiB with> <KiB after>
// Then, at 10^7 characters, Ctrl+Z and Ctrl+Shift+Z after a run of typing,
// each timed until painted as the keys are:
//   undo <median µs> <90th percentile µs> <slowest µs>
//   redo <median µs> <90th percentile µs> <slowest µs>
// and the whole text deleted (Ctrl+A, Delete), brought back with Ctrl+Z and
// deleted again with Ctrl+Shift+Z, each timed the same way:
//   delete-all, undo-all, redo-all <median µs> <90th percentile µs> <slowest µs>
// and the resident memory after each step of a user's session with that text
// (pasted, keys typed, undone and redone, Run pressed and its box closed, the
// field cleared, undo and redo pressed again):
//   rss <step> <KiB>
#include "main.h"
#include "platform/application.h"
#include "platform/controls.h"
#include "platform/longtext.h"
#include "windowbench.h"

#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QPushButton>
#include <QTest>
#include <QTimer>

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

QString textOf(qsizetype length)
{
    const QString piece = QStringLiteral("Пример 12 текста ");
    QString text;
    text.reserve(length);
    while (text.size() < length)
        text += piece;
    text.truncate(length);
    return text;
}

void printTimes(const char *name, std::vector<double> micros)
{
    std::sort(micros.begin(), micros.end());
    std::printf("%s %.1f %.1f %.1f\n", name, micros[micros.size() / 2],
                micros[micros.size() * 9 / 10], micros.back());
}

// The resident memory once the program has been idle long enough to have
// given freed memory back (it waits 200 ms after a long text's last edit); after
// a big edit, such as clearing a long text, once that can no longer be undone.
long restingKib(bool afterBigEdit = false)
{
    settle();
    QTest::qWait(400 + (afterBigEdit ? TLongText::KeepBigEditFor : 0));
    return residentKib();
}

void printResident(const char *step, bool afterBigEdit = false)
{
    std::printf("rss %s %ld\n", step, restingKib(afterBigEdit));
    std::fflush(stdout);
}

// Ten million characters through a user's session: paste, keys, undo and
// redo, a Run with its box, clearing, undo and redo again.
void session(TEdit *day, PaintWatch &watch, int keys)
{
    day->selectAll();
    QTest::keyClick(day, Qt::Key_Delete);
    printResident("start");
    QGuiApplication::clipboard()->setText(textOf(10000000));
    QTest::keyClick(day, Qt::Key_V, Qt::ControlModifier);
    QGuiApplication::clipboard()->clear();
    printResident("pasted");
    for (int i = 0; i < keys; ++i)
        QTest::keyClick(day, Qt::Key_5);
    printResident("keys");

    std::vector<double> undo, redo;
    for (int i = 0; i < 20; ++i) {
        undo.push_back(microsUntilPainted(
            watch, [day] { QTest::keyClick(day, Qt::Key_Z, Qt::ControlModifier); }));
        redo.push_back(microsUntilPainted(watch, [day] {
            QTest::keyClick(day, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
        }));
    }
    printTimes("undo", undo);
    printTimes("redo", redo);
    printResident("undone-redone");

    // All of it deleted, brought back, deleted again and brought back, each
    // key timed until painted as the others are.
    std::vector<double> deleteAll, undoAll, redoAll;
    for (int i = 0; i < 10; ++i) {
        day->selectAll();
        deleteAll.push_back(
            microsUntilPainted(watch, [day] { QTest::keyClick(day, Qt::Key_Delete); }));
        undoAll.push_back(microsUntilPainted(
            watch, [day] { QTest::keyClick(day, Qt::Key_Z, Qt::ControlModifier); }));
        redoAll.push_back(microsUntilPainted(watch, [day] {
            QTest::keyClick(day, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
        }));
        QTest::keyClick(day, Qt::Key_Z, Qt::ControlModifier);
    }
    printTimes("delete-all", deleteAll);
    printTimes("undo-all", undoAll);
    printTimes("redo-all", redoAll);

    // Run: the day is out of range, and its box quotes it; closed once up.
    auto *run = fmZorvel->findChild<QPushButton *>(QStringLiteral("bnRun"));
    QTimer closer;
    closer.setInterval(50);
    closer.callOnTimeout([&closer] {
        if (QWidget *box = QApplication::activeModalWidget(); box && box->isVisible()) {
            closer.stop();
            box->close();
        }
    });
    closer.start();
    if (run)
        run->click();
    printResident("run-box");

    day->setFocus();
    day->selectAll();
    QTest::keyClick(day, Qt::Key_Delete);
    printResident("cleared", true);
    for (int i = 0; i < 3; ++i) {
        QTest::keyClick(day, Qt::Key_Z, Qt::ControlModifier);
        QTest::keyClick(day, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    }
    printResident("undo-redo-after");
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

    for (qsizetype length = 1000; length <= 10000000; length *= 10) {
        day->selectAll();
        QTest::keyClick(day, Qt::Key_Delete);
        const long before = restingKib();

        QElapsedTimer pasting;
        QGuiApplication::clipboard()->setText(textOf(length));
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
        const long after = restingKib(true);
        std::printf("%lld %.1f %.1f %.2f %.1f %ld %ld %ld\n", static_cast<long long>(length),
                    micros[micros.size() / 2], micros[micros.size() * 9 / 10], idlePercent, pasteMs,
                    before, with, after);
        std::fflush(stdout);
    }
    session(day, watch, keys);
    return 0;
}
