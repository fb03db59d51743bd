// Printing 10,000 labels of one box each on a 3 across, 8 down A4 sheet to the
// PDF backend (print to file): the whole print loop, page by page, with the
// labels placed and drawn. Reports labels per second and the file's size.
#include "model/box.h"
#include "model/element_list.h"
#include "model/model_classes.h"
#include "platform/messages.h"
#include "platform/pdf_print_backend.h"
#include "printing/page_labels.h"
#include "printing/paper.h"
#include "printing/printer.h"

#include <QFileInfo>
#include <QGuiApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>

namespace {

constexpr int kLabels = 10000;

// Messages go to the console: there are no message boxes here.
class ConsoleSink : public platform::MessageSink
{
public:
    int show(const platform::Message& m) override
    {
        std::fprintf(stderr, "message %d: %s\n", m.id, qPrintable(m.text));
        return platform::IDOK;
    }
};

tagPAPERINFO sheet3x8()
{
    tagPAPERINFO s;
    s.Category = QStringLiteral("Bench");
    s.Name = QStringLiteral("3x8");
    s.PageWidth = 2100;
    s.PageHeight = 2970;
    s.TopMargin = 100;
    s.LeftMargin = 50;
    s.LabelWidth = 700;
    s.LabelHeight = 350;
    s.Columns = 3;
    s.HorzPitch = 7000;
    s.Rows = 8;
    s.VertPitch = 3500;
    s.SelectionWidth = 2100;
    s.SelectionHeight = 2970;
    return s;
}

void BM_PrintLabelsToPdf(benchmark::State& state)
{
    ConsoleSink sink;
    platform::setMessageSink(&sink);
    RegisterModelElementClasses();

    platform::PdfPrintBackend backend;
    CPaper paper;
    CPrinter printer;
    CElementList elements;
    CPageLabels pageLabels;
    paper.SetStockFiles({QString(), QString(), QString()});
    paper.SetPrinter(&printer);
    printer.SetBackend(&backend);
    printer.SetPaper(&paper);
    printer.SetElementList(&elements);
    printer.SetPageLabels(&pageLabels);
    paper.AddStock(sheet3x8());
    paper.SelectStock(QStringLiteral("3x8"));

    // One box: 60 x 25 mm, 0.5 mm outline, light grey fill.
    auto* box = static_cast<CBox*>(elements.CreateElement("CBox"));
    box->SetRect(nullptr, platform::Rect(50, 50, 650, 300));
    box->Thickness = 5;
    box->SetFill(nullptr, 1, RGB(220, 220, 220));
    box->UpdateBounds(nullptr);

    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("labels.pdf"));
    const PrintDocument doc{QStringLiteral("Bench label"), QString()};
    qint64 bytes = 0;
    for (auto _ : state) {
        if (!printer.PrintLabels(doc, kLabels, file) || !printer.EndJob()) {
            state.SkipWithError("printing failed");
            break;
        }
        bytes = QFileInfo(file).size();
    }
    state.counters["labels_per_second"] = benchmark::Counter(
        double(kLabels) * double(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["file_bytes"] = double(bytes);
    state.counters["pages"] = double((kLabels + 23) / 24);
    platform::setMessageSink(nullptr);
}
BENCHMARK(BM_PrintLabelsToPdf)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
