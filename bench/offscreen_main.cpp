// The main of the benchmarks that draw or measure text: a Qt application on
// the offscreen platform (a widget application for those that make widgets),
// then Google Benchmark, with the heap set up as the programs set it.
#ifdef TAVELLE_BENCH_WIDGETS
#include <QApplication>
using BenchApplication = QApplication;
#else
#include <QGuiApplication>
using BenchApplication = QGuiApplication;
#endif

#include "platform/heap.h"

#include <benchmark/benchmark.h>

int main(int argc, char** argv)
{
    // As the programs do: the PDF writer's large buffers stay in the heap.
    platform::KeepLargeBlocksForReuse();
    qputenv("QT_QPA_PLATFORM", "offscreen");
    BenchApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
