// One Run's logic without the window: the three field checks, the square and
// the nine cell readings, on the initial date and with a long day text.
#include "calc.h"
#include "catalogue.h"

#include <benchmark/benchmark.h>

using namespace Qt::StringLiterals;

namespace {

// Everything bnRunClick and a click on each cell ask of the logic.
void runOnce(const QString &day, const QString &month, const QString &year, TDigitCounts &counts)
{
    benchmark::DoNotOptimize(CheckDateField(DateField::Day, day));
    benchmark::DoNotOptimize(CheckDateField(DateField::Month, month));
    benchmark::DoNotOptimize(CheckDateField(DateField::Year, year));
    benchmark::DoNotOptimize(ComputeSquare(day, month, year, counts));
    for (std::uint8_t cell = 1; cell <= 9; ++cell)
        benchmark::DoNotOptimize(CellMessage(cell, counts[cell - 1]));
    benchmark::ClobberMemory();
}

void BM_Run(benchmark::State &state)
{
    const QString day = u"10"_s, month = u"12"_s, year = u"1978"_s;
    TDigitCounts counts{};
    for (auto _ : state)
        runOnce(day, month, year, counts);
}
BENCHMARK(BM_Run);

// The day "10" after n zeros: still day 10, so every step runs over the whole text.
void BM_RunLongDay(benchmark::State &state)
{
    const auto zeros = state.range(0);
    const QString day = QString(zeros, u'0') + u"10"_s;
    const QString month = u"12"_s, year = u"1978"_s;
    TDigitCounts counts{};
    if (CheckDateField(DateField::Day, day)) {
        state.SkipWithError("the long day is not accepted");
        return;
    }
    for (auto _ : state)
        runOnce(day, month, year, counts);
    state.SetComplexityN(zeros);
    state.SetItemsProcessed(state.iterations() * day.size());
}
BENCHMARK(BM_RunLongDay)
    ->RangeMultiplier(10)
    ->Range(1000, 1000000)
    ->Unit(benchmark::kMicrosecond)
    ->Complexity(benchmark::oN);

} // namespace

BENCHMARK_MAIN();
