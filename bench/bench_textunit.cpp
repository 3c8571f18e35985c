// What a screen reader's text questions cost on a long field: the word at the
// end of the text (Ctrl+Left at the end of a field) and the character at the
// start, on texts of words and on one word as long as the text.
#include "platform/accessibletext.h"

#include <benchmark/benchmark.h>

using namespace Qt::StringLiterals;

namespace {

QString wordsOf(qsizetype length)
{
    return u"1978 "_s.repeated(length / 5);
}

void BM_WordAtEnd(benchmark::State &state)
{
    const QString text = wordsOf(state.range(0));
    const int end = int(text.size());
    for (auto _ : state)
        benchmark::DoNotOptimize(TextUnit(text, end, QAccessible::WordBoundary, TTextSide::At));
}
BENCHMARK(BM_WordAtEnd)->Arg(100'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond);

void BM_OneLongWordAtEnd(benchmark::State &state)
{
    const QString text(state.range(0), u'7');
    const int end = int(text.size());
    for (auto _ : state)
        benchmark::DoNotOptimize(TextUnit(text, end, QAccessible::WordBoundary, TTextSide::At));
}
BENCHMARK(BM_OneLongWordAtEnd)->Arg(100'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond);

void BM_CharacterAtStart(benchmark::State &state)
{
    const QString text = wordsOf(state.range(0));
    for (auto _ : state)
        benchmark::DoNotOptimize(TextUnit(text, 0, QAccessible::CharBoundary, TTextSide::At));
}
BENCHMARK(BM_CharacterAtStart)->Arg(100'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
