// Decoding and encoding archive strings in the legacy code page.
#include "platform/codepage.h"

#include <benchmark/benchmark.h>

static void DecodeEncode(benchmark::State& state)
{
    QByteArray bytes;
    for (int i = 0; i < state.range(0); ++i)
        bytes.append(char(i & 0xFF));
    for (auto _ : state) {
        const QString text = platform::CodePage::decode(bytes);
        benchmark::DoNotOptimize(platform::CodePage::encode(text));
    }
    state.SetBytesProcessed(state.iterations() * bytes.size());
}
BENCHMARK(DecodeEncode)->Arg(16)->Arg(4096);
