// Measuring strings with the font record, as the text layout's inner loops do.
#include "model/log_font.h"

#include <benchmark/benchmark.h>

static void TextWidth20(benchmark::State& state)
{
    CLogFont font;
    font.SetHeight(47);
    QStringList texts;
    for (int i = 0; i < 100; ++i)
        texts << QStringLiteral("AVery Label Text %1").arg(i, 3, 10, QLatin1Char('0')).left(20);
    font.LoadKerningPairs();
    for (auto _ : state) {
        qint64 sum = 0;
        for (int i = 0; i < 100000; ++i)
            sum += font.GetTextWidth(texts[i % 100]);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * 100000);
}
BENCHMARK(TextWidth20)->Unit(benchmark::kMillisecond);
