// The program's life from start to end, one way of ending it per run:
//   tst_lifecycle <scenario>
// Starts the application exactly as the program does, ends it the scenario's
// way once the window is up, and exits with what Application->Run() returned;
// any other outcome (the window not closing, a box left open, Run returning
// before the window was closed) exits non-zero with a line on stderr.

#include "guitest.h"
#include "main.h"

#include <QAbstractButton>
#include <QCloseEvent>
#include <QLineEdit>

#include <cstdio>
#include <cstdlib>
#include <map>

using namespace Qt::StringLiterals;

namespace {

template <class T>
T *Control(const char *name)
{
    auto *control = fmZorvel->findChild<T *>(QString::fromLatin1(name));
    if (!control) {
        std::fprintf(stderr, "tst_lifecycle: no control %s\n", name);
        std::exit(3);
    }
    return control;
}

void ClickClose()
{
    QTest::mouseClick(Control<QAbstractButton>("bbClose"), Qt::LeftButton);
}

// The window manager's close request (the title bar's close box, Alt+F4).
void CloseRequest()
{
    QCloseEvent close;
    QApplication::sendEvent(fmZorvel, &close);
    if (close.isAccepted())
        fmZorvel->close();
}

const std::map<std::string, std::function<void()>> Scenarios = {
    {"close-button", ClickClose},
    // Tab from the year field reaches bbClose after Run and About; Space presses it.
    {"close-keyboard",
     [] {
         auto *year = Control<QLineEdit>("edYear");
         year->setFocus();
         for (int i = 0; i < 3; ++i)
             QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
         if (QApplication::focusWidget() != Control<QAbstractButton>("bbClose")) {
             std::fprintf(stderr, "tst_lifecycle: Tab did not reach bbClose\n");
             std::exit(3);
         }
         QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
     }},
    {"close-request", CloseRequest},
    // A failed Run and its error box first: the program goes on and still ends cleanly.
    {"close-after-error",
     [] {
         Control<TEdit>("edDay")->setText(u"x"_s);
         const auto boxes = AnswerBoxes([] { Control<QAbstractButton>("bnRun")->click(); });
         if (boxes.size() != 1) {
             std::fprintf(stderr, "tst_lifecycle: %d boxes after a failed Run\n",
                          int(boxes.size()));
             std::exit(3);
         }
         ClickClose();
     }},
};

} // namespace

int main(int argc, char *argv[])
{
    const auto scenario = argc == 2 ? Scenarios.find(argv[1]) : Scenarios.end();
    if (scenario == Scenarios.end()) {
        std::fprintf(stderr, "usage: tst_lifecycle <scenario>\n");
        return 2;
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");

    TApplication application(argc, argv);
    Application->Initialize();
    Application->CreateForm(fmZorvel);

    bool ended = false;
    QTimer::singleShot(0, [&] {
        if (!QTest::qWaitForWindowActive(fmZorvel)) {
            std::fprintf(stderr, "tst_lifecycle: the window did not become active\n");
            std::exit(3);
        }
        scenario->second();
        ended = true;
    });
    // A window that does not close would leave Run() waiting for ever.
    QTimer::singleShot(10000, [] {
        std::fprintf(stderr, "tst_lifecycle: the program did not end\n");
        std::exit(4);
    });

    const int status = Application->Run();
    if (!ended || fmZorvel->isVisible()) {
        std::fprintf(stderr, "tst_lifecycle: Run() returned while the window was still open\n");
        return 5;
    }
    return status;
}
