// Text elements: 10,000 layouts of a three-line copy-fit text (the height
// search included), and redrawing a label of 500 text elements in the
// design view at the whole-label zoom, as bench_design_view does for shapes.
#include "bench/bench_view.h"

#include "model/box.h"
#include "model/helpers.h"
#include "platform/font_catalogue.h"
#include "text/bullet_array.h"
#include "text/text.h"
#include "text/text_classes.h"

#include <QElapsedTimer>
#include <QTextLayout>

#include <algorithm>

namespace {

constexpr int kLayouts = 10000;
constexpr int kTexts = 500;

// Three paragraphs that wrap to about three lines in a 40 x 20 mm frame.
const char* const kData[] = {
    "Organic whole milk\nKeep refrigerated\nBest before 12/03",
    "Sea salt crisps\nNo artificial colours\n150 g",
    "Wholemeal loaf\nBaked today\nContains wheat gluten",
};

// The anchor: the same fit done with Qt alone, a binary search over the
// height (0.1 mm a pixel, 3 to 3527) whose every step lays the paragraphs
// out with QTextLayout in the 40 mm width and checks they stay within
// 20 mm; seconds for n layouts.
double qtLayoutSearchSeconds(int n)
{
    const QFont base = platform::FontCatalogue::font(QStringLiteral("Arial"));
    QElapsedTimer timer;
    timer.start();
    int total = 0;
    for (int i = 0; i < n; ++i) {
        const QStringList paragraphs = QString::fromLatin1(kData[i % 3]).split(QLatin1Char('\n'));
        const auto fits = [&](int height) {
            QFont f(base);
            f.setPixelSize(height);
            qreal used = 0;
            for (const QString& p : paragraphs) {
                QTextLayout layout(p, f);
                layout.beginLayout();
                for (QTextLine line = layout.createLine(); line.isValid();
                     line = layout.createLine()) {
                    line.setLineWidth(400);
                    used += line.height();
                }
                layout.endLayout();
            }
            return used <= 200;
        };
        int lo = 3, hi = 3527;
        while (lo < hi) {
            const int mid = (lo + hi + 1) / 2;
            if (fits(mid))
                lo = mid;
            else
                hi = mid - 1;
        }
        total += lo;
    }
    benchmark::DoNotOptimize(total);
    return timer.nsecsElapsed() / 1e9;
}

void BM_CopyFitThreeLines(benchmark::State& state)
{
    CText t;
    t.CopyFitOn = 1;
    t.PreserveLineBreaks = 1;
    t.Origin = QPoint(100, 100);
    t.FormatRect = platform::Rect(100, 100, 500, 300);
    int lines = 0;
    int heights = 0;
    for (auto _ : state) {
        for (int i = 0; i < kLayouts; ++i) {
            t.SetSampleData(nullptr, QString::fromLatin1(kData[i % 3]));
            lines += int(t.Lines.size());
            heights += t.BaseFont.lfHeight;
        }
        benchmark::DoNotOptimize(lines);
    }
    state.counters["lines"] = double(lines) / (state.iterations() * kLayouts);
    state.counters["height"] = double(heights) / (state.iterations() * kLayouts);
    state.SetItemsProcessed(state.iterations() * kLayouts);
    // Ours and the anchor timed alike in the same run, best of three.
    double ours = 0, anchor = 0;
    for (int r = 0; r < 3; ++r) {
        QElapsedTimer timer;
        timer.start();
        for (int i = 0; i < kLayouts; ++i)
            t.SetSampleData(nullptr, QString::fromLatin1(kData[i % 3]));
        const double o = timer.nsecsElapsed() / 1e9;
        const double a = qtLayoutSearchSeconds(kLayouts);
        ours = r == 0 ? o : std::min(ours, o);
        anchor = r == 0 ? a : std::min(anchor, a);
    }
    state.counters["us_per_layout"] = ours * 1e6 / kLayouts;
    state.counters["qt_search_us_per_layout"] = anchor * 1e6 / kLayouts;
    state.counters["ratio_to_qt_search"] = anchor > 0 ? ours / anchor : 0;
}
BENCHMARK(BM_CopyFitThreeLines)->Unit(benchmark::kMillisecond);

// The same while print data is typed: the quick wrap, no search.
void BM_QuickWrapThreeLines(benchmark::State& state)
{
    CText t;
    t.CopyFitOn = 1;
    t.Origin = QPoint(100, 100);
    t.FormatRect = platform::Rect(100, 100, 500, 300);
    t.DataSource = SourceKeyboard;
    for (auto _ : state) {
        for (int i = 0; i < kLayouts; ++i)
            t.SetData(QString::fromLatin1(kData[i % 3]), SourceKeyboard, QString(), 0);
        benchmark::DoNotOptimize(t.Lines.size());
    }
    state.SetItemsProcessed(state.iterations() * kLayouts);
}
BENCHMARK(BM_QuickWrapThreeLines)->Unit(benchmark::kMillisecond);

// An A4 label of 500 texts: free and copy-fit, some bordered, bulleted,
// coloured or turned.
void buildLabel()
{
    RegisterTextElementClasses();
    UseBenchStock();
    for (int i = 0; i < kTexts; ++i) {
        const int x = 50 + (i % 20) * 100, y = 50 + (i / 20) * 115;
        auto t = std::make_unique<CText>();
        t->Origin = QPoint(x, y);
        t->BaseFont.SetHeight(20 + i % 15);
        t->DataMarkup.RebuildRuns(t->BaseFont, t->TextColour);
        if (i % 2) {
            t->CopyFitOn = 1;
            t->FormatRect = platform::Rect(x, y, x + 90, y + 80);
        }
        if (i % 5 == 0)
            t->CreateBorder(nullptr);
        if (i % 7 == 0)
            t->CreateBullets(nullptr);
        if (i % 3 == 0) {
            t->ColouredBackground = 1;
            t->BackgroundColour = RGB(255, 255, 200);
        }
        if (i % 11 == 0 && !t->Border) {
            t->BaseFont.SetAngle(90);
            t->DataMarkup.RebuildRuns(t->BaseFont, t->TextColour);
        }
        t->SetSampleData(nullptr, QStringLiteral("Item %1\nLine two").arg(i));
        t->UpdateBounds(nullptr);
        theElementList.Append(std::move(t));
    }
}

void BM_RedrawTextLabel(benchmark::State& state)
{
    RedrawWholeLabel(state);
}
BENCHMARK(BM_RedrawTextLabel)->Unit(benchmark::kMillisecond);

// The same label on paper: a 600 dpi image of the A4 page marked as a printer.
void BM_PrintTextLabel(benchmark::State& state)
{
    QImage image(4960, 7016, QImage::Format_RGB32);
    const PrinterDeviceScope printer(&image);
    const platform::Rect clip(0, 0, 2100, 2970);
    for (auto _ : state) {
        image.fill(Qt::white);
        QPainter p(&image);
        p.scale(600 / 254.0, 600 / 254.0);
        for (CElement* e : theElementList)
            e->Draw(p, clip);
        benchmark::DoNotOptimize(image.bits());
    }
    state.SetItemsProcessed(state.iterations() * theElementList.GetCount());
}
BENCHMARK(BM_PrintTextLabel)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    return RunViewBenchmarks(argc, argv, buildLabel);
}
