// Price elements: laying out 1,000 prices (format rules, widths, ink
// alignment of the parts), upright and copy-fitted into a frame.
#include "variables/price_field.h"
#include "variables/price_format.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

constexpr int kPrices = 1000;

// Times RecalcLayout alone: the format, the prices and their sample data are made before the loop,
// and the prices share one format pointer. The argument, 0 or 1, goes into copyFit and is the only
// difference between the two runs.
void BM_RecalcLayout(benchmark::State& state)
{
    tagPRICEFORMAT f;
    f.name = QStringLiteral("Bench");
    f.partText[0] = QStringLiteral("£");
    f.partText[2] = QStringLiteral(".");
    f.digitSeparator = QStringLiteral(",");
    f.partSize[2] = f.partSize[3] = 0.5;
    f.partAlignment[2] = f.partAlignment[3] = 0; // top: ink measured
    const tagPRICEFORMAT* format = thePriceFormatList.Add(f);
    std::vector<CPriceField> prices(kPrices);
    for (int i = 0; i < kPrices; ++i) {
        CPriceField& p = prices[size_t(i)];
        p.priceFormat = format;
        p.copyFit = int(state.range(0));
        p.formatRect = platform::Rect(0, 0, 400, 100);
        // Gives each price its own number, from 1000 for i = 0 to 37963 for i = 999, so both four
        // and five digits are laid out.
        p.samplePrimary = QString::number(1000 + i * 37);
        p.sampleSecondary = QStringLiteral("99");
        p.ShowSampleData(nullptr);
    }
    for (auto _ : state)
        for (CPriceField& p : prices)
            p.RecalcLayout(nullptr);
    state.SetItemsProcessed(state.iterations() * kPrices);
}
BENCHMARK(BM_RecalcLayout)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace
