// One advance of an incrementing number by a large amount: the counter steps
// in bulk, so a print run with any By value advances at once. Also the price
// calculation and the date/time stamp as each label recomputes them.
#include "variables/date_time.h"
#include "variables/inc_number.h"
#include "variables/price_calc.h"
#include "variables/script_environment.h"

#include <QTimeZone>

#include <benchmark/benchmark.h>

namespace {

void AdvanceByTwoBillion(benchmark::State& state, int style, const char* start, const char* limit)
{
    const QString from = QString::fromLatin1(start);
    const QString stop = limit ? QString::fromLatin1(limit) : QString();
    for (auto _ : state) {
        QString v = CIncNumber::StepWithLimit(from, style, QString(), 2000000000u, true,
                                              limit ? &stop : nullptr);
        benchmark::DoNotOptimize(v);
    }
}
BENCHMARK_CAPTURE(AdvanceByTwoBillion, decimal, CIncNumber::styleDecimal, "1", nullptr);
BENCHMARK_CAPTURE(AdvanceByTwoBillion, decimalWithLimit, CIncNumber::styleDecimal, "1",
                  "3000000000");
BENCHMARK_CAPTURE(AdvanceByTwoBillion, alphanumeric, CIncNumber::styleAlphanumeric, "A-1", nullptr);

// A custom sequence that repeats a character, with a limit never met: up and
// down by two billion.
void RepeatedSequenceWithLimit(benchmark::State& state, bool up)
{
    const QString from(40, QLatin1Char('C'));
    const QString stop = QString(39, QLatin1Char('A')) + QStringLiteral("D");
    for (auto _ : state) {
        QString v = CIncNumber::StepWithLimit(from, CIncNumber::styleCustom,
                                              QStringLiteral("ABCBD"), 2000000000u, up, &stop);
        benchmark::DoNotOptimize(v);
    }
}
BENCHMARK_CAPTURE(RepeatedSequenceWithLimit, up, true);
BENCHMARK_CAPTURE(RepeatedSequenceWithLimit, down, false);

void PriceRecalculate(benchmark::State& state)
{
    CPriceCalculation p;
    p.type = CPriceCalculation::typeDiscountedPrice;
    p.sourceData[0] = QStringLiteral("1,234.50");
    p.sourceData[1] = QStringLiteral("12.5");
    p.roundUp = 1;
    for (auto _ : state) {
        p.Recalculate();
        benchmark::DoNotOptimize(p.result);
    }
}
BENCHMARK(PriceRecalculate);

void DateTimeFormat(benchmark::State& state)
{
    ScriptEnvironment env;
    env.setCurrentTime(1735646400);
    env.setTimeZone(QTimeZone::utc());
    env.setLocale(QLocale(QStringLiteral("en_US")));
    CDateTime::SetEnvironment(&env);
    QString out;
    for (auto _ : state) {
        CDateTime::FormatTime(out, QStringLiteral("%A %d %B %Y %H:%M week %W"), 1735646400);
        benchmark::DoNotOptimize(out);
    }
    CDateTime::SetEnvironment(nullptr);
}
BENCHMARK(DateTimeFormat);

} // namespace
