// A message box with a very long text, from ShowMessage to the box painted and
// up, on Qt's offscreen platform: the day field's message for a day of n sevens,
// as a pasted day gives it.
#include "platform/application.h"
#include "platform/msgbox.h"

#include <QApplication>
#include <QImage>
#include <QTimer>

#include <benchmark/benchmark.h>

using namespace Qt::StringLiterals;

namespace {

void BM_LongMessageBox(benchmark::State &state)
{
    const QString text =
        u'\'' + QString(state.range(0), u'7') + u"' is not a valid integer value .Попробуй ещё."_s;
    for (auto _ : state) {
        // Painted once whole while it is up, then closed.
        QTimer::singleShot(0, [] {
            auto *box = qobject_cast<TMessageForm *>(QApplication::activeModalWidget());
            if (!box)
                return;
            QImage frame(box->size(), QImage::Format_RGB32);
            box->render(&frame);
            benchmark::DoNotOptimize(frame.constBits());
            box->accept();
        });
        ShowMessage(text);
    }
}
BENCHMARK(BM_LongMessageBox)->Arg(200'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char *argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    TApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
