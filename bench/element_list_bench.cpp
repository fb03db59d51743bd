// Building a label element by element as the designer does (each new element
// named by the first free number of its type), beside the same elements
// appended with names already given; and removing every element again.
#include "model/box.h"
#include "model/element_list.h"
#include "model/line.h"
#include "model/model_classes.h"

#include <QGuiApplication>

#include <benchmark/benchmark.h>

namespace {

const char* const kClasses[] = {"CLine", "CBox", "CEllipse"};

// Every element through CreateElement: appended, then given a unique name.
void BM_CreateElements(benchmark::State& state)
{
    const int n = int(state.range(0));
    for (auto _ : state) {
        CElementList list;
        for (int i = 0; i < n; ++i)
            benchmark::DoNotOptimize(list.CreateElement(kClasses[i % 3]));
        state.PauseTiming();
        list.DeleteAll();
        state.ResumeTiming();
    }
    state.counters["elements_per_second"] =
        benchmark::Counter(double(n) * double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_CreateElements)->Arg(1000)->Arg(4000)->Arg(10000)->Unit(benchmark::kMillisecond);

// The anchor: the same elements appended with their names set by hand.
void BM_AppendNamedElements(benchmark::State& state)
{
    const int n = int(state.range(0));
    for (auto _ : state) {
        CElementList list;
        for (int i = 0; i < n; ++i) {
            std::unique_ptr<CElement> e = ElementFactory::create(kClasses[i % 3]);
            e->Name = QStringLiteral("E%1").arg(i);
            benchmark::DoNotOptimize(list.Append(std::move(e)));
        }
        state.PauseTiming();
        list.DeleteAll();
        state.ResumeTiming();
    }
    state.counters["elements_per_second"] =
        benchmark::Counter(double(n) * double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_AppendNamedElements)->Arg(1000)->Arg(4000)->Arg(10000)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    RegisterModelElementClasses();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
