// Opening and saving a label of 1,000 to 40,000 elements (lines, boxes and
// ellipses in turn) through the document, with its progress dialog, as
// File/Open and File/Save do; and a label of three elements for the fixed
// cost of a file. Reports elements per second, the file's size and, for
// opening, the ratio to saving the same label in the same run (saving is
// linear in the elements, so a ratio that grows with the count shows a cost
// that is not); and the two sizes opened in turns for the ratio of 40,000 to
// 10,000.
#include "bench/bench_printer.h"
#include "document/sign_data.h"
#include "model/box.h"
#include "model/element_list.h"
#include "model/line.h"
#include "platform/messages.h"
#include "printing/paper.h"
#include "printing/printer.h"
#include "support/fake_print_backend.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>

namespace {

// The program's objects as at start-up, a fake print system, and a label
// file of n elements written once.
class Label
{
public:
    explicit Label(int elements)
    {
        platform::setMessageSink(&m_sink);
        InitialiseLabelModel();
        platform::FakePrinter printer =
            platform::FakePrintBackend::makePrinter(QStringLiteral("Label printer"));
        printer.info.isDefault = true;
        m_backend.addPrinter(printer);
        thePrinter.SetBackend(&m_backend);
        ConnectPrinter();
        thePaper.SetStockFiles(
            {QStringLiteral(TAVELLE_RESOURCES "/Stock.qdx"), QString(), QString()});
        thePaper.Initialize(QStringLiteral("A4 8 per sheet 99.1 x 67.7 mm"));

        doc.OnNewDocument();
        doc.Title = QStringLiteral("Benchmark");
        for (int i = 0; i < elements; ++i) {
            const int x = (i * 7) % 900, y = (i * 13) % 600;
            switch (i % 3) {
            case 0: {
                auto* line = static_cast<CLine*>(theElementList.CreateElement("CLine"));
                line->Start = QPoint(x, y);
                line->End = QPoint(x + 80, y);
                break;
            }
            default: {
                auto* box = static_cast<CBox*>(
                    theElementList.CreateElement(i % 3 == 1 ? "CBox" : "CEllipse"));
                box->SetRect(nullptr, platform::Rect(x, y, x + 60, y + 40));
                break;
            }
            }
        }
        path = m_dir.filePath(QStringLiteral("bench.lab"));
        if (!doc.OnSaveDocument(path))
            std::fprintf(stderr, "the label could not be written\n");
    }
    ~Label()
    {
        doc.OnNewDocument();
        thePrinter.SetBackend(nullptr);
        platform::setMessageSink(nullptr);
    }

    CSignData doc;
    QString path;

private:
    ConsoleSink m_sink;
    platform::FakePrintBackend m_backend;
    QTemporaryDir m_dir;
};

void BM_OpenLabel(benchmark::State& state)
{
    const int n = int(state.range(0));
    Label label(n);
    double best = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        if (!label.doc.OnOpenDocument(label.path) || theElementList.GetCount() != n) {
            state.SkipWithError("the label did not open");
            break;
        }
        const double s = timer.nsecsElapsed() / 1e9;
        best = best == 0 ? s : std::min(best, s);
    }
    // The anchor: saving the label just opened.
    double save = 0;
    for (int i = 0; i < 3; ++i) {
        QElapsedTimer timer;
        timer.start();
        label.doc.OnSaveDocument(label.path);
        const double s = timer.nsecsElapsed() / 1e9;
        save = i == 0 ? s : std::min(save, s);
    }
    state.counters["elements_per_second"] =
        benchmark::Counter(double(n) * double(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["file_bytes"] = double(QFileInfo(label.path).size());
    state.counters["open_ms"] = best * 1e3;
    state.counters["save_ms"] = save * 1e3;
    state.counters["ratio_to_save"] = save > 0 ? best / save : 0;
}
BENCHMARK(BM_OpenLabel)
    ->Arg(1000)
    ->Arg(3)
    ->Arg(10000)
    ->Arg(20000)
    ->Arg(40000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// Opening 40,000 elements against opening 10,000, taken in turns within each
// iteration so both see the same machine: each label is opened twice in a row
// and the second open timed (the label it replaces is then of its own size).
// The best of each is kept; a linear open gives a ratio near 4.
void BM_OpenScaling(benchmark::State& state)
{
    QString small, large;
    QTemporaryDir dir;
    for (int n : {10000, 40000}) {
        Label label(n);
        const QString copy = dir.filePath(QStringLiteral("%1.lab").arg(n));
        if (!QFile::copy(label.path, copy)) {
            state.SkipWithError("the label could not be copied");
            return;
        }
        (n == 10000 ? small : large) = copy;
    }
    Label label(3);
    auto timedOpen = [&](const QString& path, int n) {
        label.doc.OnOpenDocument(path);
        QElapsedTimer timer;
        timer.start();
        const bool opened = label.doc.OnOpenDocument(path) && theElementList.GetCount() == n;
        return opened ? timer.nsecsElapsed() / 1e6 : -1.0;
    };
    double best10 = 0, best40 = 0;
    for (auto _ : state) {
        const double a = timedOpen(small, 10000);
        const double b = timedOpen(large, 40000);
        if (a < 0 || b < 0) {
            state.SkipWithError("a label did not open");
            return;
        }
        best10 = best10 == 0 ? a : std::min(best10, a);
        best40 = best40 == 0 ? b : std::min(best40, b);
    }
    state.counters["open_10k_ms"] = best10;
    state.counters["open_40k_ms"] = best40;
    state.counters["ratio_40k_to_10k"] = best10 > 0 ? best40 / best10 : 0;
}
BENCHMARK(BM_OpenScaling)->Iterations(20)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SaveLabel(benchmark::State& state)
{
    const int n = int(state.range(0));
    Label label(n);
    for (auto _ : state) {
        if (!label.doc.OnSaveDocument(label.path)) {
            state.SkipWithError("the label was not saved");
            break;
        }
    }
    state.counters["elements_per_second"] =
        benchmark::Counter(double(n) * double(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["file_bytes"] = double(QFileInfo(label.path).size());
}
BENCHMARK(BM_SaveLabel)
    ->Arg(1000)
    ->Arg(3)
    ->Arg(10000)
    ->Arg(40000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    platform::StringTable::load(QStringLiteral(TAVELLE_RESOURCES "/strings/tavelle.txt"));
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
