// Printing 10,000 labels of one box each on a 3 across, 8 down A4 sheet to the
// PDF backend (print to file): the whole print loop, page by page, with the
// labels placed and drawn. Beside it, in the same run, the anchor: the same
// boxes drawn straight into a QPdfWriter at the same places. Reports labels
// per second, the file's size, the ratio to the anchor and the peak memory.
#include "bench/bench_printer.h"
#include "model/box.h"
#include "platform/pdf_print_backend.h"
#include "tests/support/paper_stocks.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <algorithm>

namespace {

constexpr int kLabels = 10000;

// The process's peak resident size so far, in MB.
double peakResidentMb()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) / 1024.0;
}

// The anchor: n boxes 60 x 25 mm with a 0.5 mm outline and a light grey
// fill, 3 across and 8 down an A4 sheet at 600 dpi, drawn with a plain
// QPdfWriter and QPainter; seconds taken.
double rawPdfSeconds(const QString& file, int n)
{
    QElapsedTimer timer;
    timer.start();
    QPdfWriter writer(file);
    writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(),
                                     QPageLayout::Millimeter));
    writer.setResolution(600);
    QPainter painter(&writer);
    const double scale = 600 / 254.0;
    const QPen pen(QColor(0, 0, 0), 5, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin);
    const QBrush brush(QColor(220, 220, 220));
    for (int i = 0; i < n; ++i) {
        if (i > 0 && i % 24 == 0)
            writer.newPage();
        const int slot = i % 24;
        const double x = (50 + (slot % 3) * 700) * scale, y = (100 + (slot / 3) * 350) * scale;
        painter.setTransform(QTransform(scale, 0, 0, scale, qRound(x), qRound(y)));
        painter.setPen(pen);
        painter.setBrush(brush);
        painter.drawRect(QRectF(52.5, 52.5, 596, 246));
    }
    painter.end();
    return timer.nsecsElapsed() / 1e9;
}

void BM_PrintLabelsToPdf(benchmark::State& state)
{
    const int labels = int(state.range(0));
    PrintRig<platform::PdfPrintBackend> rig;
    rig.UseStock(sheet3x8());
    CPrinter& printer = rig.printer;

    // One box: 60 x 25 mm, 0.5 mm outline, light grey fill.
    auto* box = static_cast<CBox*>(rig.elements.CreateElement("CBox"));
    box->SetRect(nullptr, platform::Rect(50, 50, 650, 300));
    box->Thickness = 5;
    box->SetFill(nullptr, 1, RGB(220, 220, 220));
    box->UpdateBounds(nullptr);

    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("labels.pdf"));
    const PrintDocument doc{QStringLiteral("Bench label"), QString()};
    qint64 bytes = 0;
    const double rssBefore = peakResidentMb();
    double best = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        if (!printer.PrintLabels(doc, labels, file) || !printer.EndJob()) {
            state.SkipWithError("printing failed");
            break;
        }
        const double s = timer.nsecsElapsed() / 1e9;
        best = best == 0 ? s : std::min(best, s);
        bytes = QFileInfo(file).size();
    }
    double anchor = 0;
    for (int i = 0; i < 3; ++i) {
        const double s = rawPdfSeconds(dir.filePath(QStringLiteral("raw.pdf")), labels);
        anchor = i == 0 ? s : std::min(anchor, s);
    }
    state.counters["labels_per_second"] = benchmark::Counter(
        double(labels) * double(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["us_per_label"] = best * 1e6 / labels;
    state.counters["raw_us_per_label"] = anchor * 1e6 / labels;
    state.counters["ratio_to_raw"] = anchor > 0 ? best / anchor : 0;
    state.counters["file_bytes"] = double(bytes);
    state.counters["pages"] = double((labels + 23) / 24);
    state.counters["peak_rss_growth_mb"] = peakResidentMb() - rssBefore;
}
BENCHMARK(BM_PrintLabelsToPdf)
    ->Arg(kLabels)
    ->Arg(10 * kLabels)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

} // namespace
