// Building a label element by element as the designer does (each new element
// named by the first free number of its type), beside the same elements
// appended with names already given (timed again inside each creation run, so
// the ratio between the two comes from the same run).
#include "model/box.h"
#include "model/element_list.h"
#include "model/line.h"
#include "model/model_classes.h"

#include <QElapsedTimer>
#include <QGuiApplication>

#include <benchmark/benchmark.h>

#include <algorithm>

namespace {

const char* const kClasses[] = {"CLine", "CBox", "CEllipse"};

// Seconds to append n elements named by hand (the anchor), best of three.
double appendNamedSeconds(int n)
{
    double best = 0;
    for (int round = 0; round < 3; ++round) {
        CElementList list;
        QElapsedTimer timer;
        timer.start();
        for (int i = 0; i < n; ++i) {
            std::unique_ptr<CElement> e = ElementFactory::create(kClasses[i % 3]);
            e->Name = QStringLiteral("E%1").arg(i);
            list.Append(std::move(e));
        }
        const double s = timer.nsecsElapsed() / 1e9;
        best = round == 0 ? s : std::min(best, s);
    }
    return best;
}

// Every element through CreateElement: appended, then given a unique name.
void BM_CreateElements(benchmark::State& state)
{
    const int n = int(state.range(0));
    double best = 0;
    for (auto _ : state) {
        CElementList list;
        QElapsedTimer timer;
        timer.start();
        for (int i = 0; i < n; ++i)
            benchmark::DoNotOptimize(list.CreateElement(kClasses[i % 3]));
        const double s = timer.nsecsElapsed() / 1e9;
        best = best == 0 ? s : std::min(best, s);
        state.PauseTiming();
        list.DeleteAll();
        state.ResumeTiming();
    }
    const double anchor = appendNamedSeconds(n);
    state.counters["elements_per_second"] =
        benchmark::Counter(double(n) * double(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["ratio_to_named"] = anchor > 0 ? best / anchor : 0;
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
