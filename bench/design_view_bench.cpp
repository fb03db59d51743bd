// Redrawing a label of 1,000 boxes and lines in the design view at the
// whole-label zoom: the whole view, one element's repaint rectangle, and the
// whole view with the grid and guides shown; one element's repaint on labels
// of 1,000 to 40,000 elements beside the same repaint asking every element.
// Then Edit/Duplicate and Edit/Paste of 2,000 selected boxes, each beside its
// anchor in the same run: the same copies appended to the label with their
// names given.
#include "designer/design_view.h"
#include "designer/guide_ctrl.h"
#include "designer/selection.h"
#include "document/label_state.h"

#include "model/box.h"
#include "model/element_list.h"
#include "model/helpers.h"
#include "model/line.h"
#include "model/model_classes.h"
#include "printing/paper.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

#include <algorithm>

namespace {

constexpr int kElements = 1000;

// An A4 label with 500 boxes and 500 lines spread over it.
void buildLabel()
{
    RegisterModelElementClasses();
    tagPAPERINFO s = CPaper::DefaultStock();
    s.Name = QStringLiteral("Bench A4");
    s.BuiltIn = 0;
    thePaper.AddStock(s);
    thePaper.SelectStock(s.Name);
    theElementList.DeleteAll();
    for (int i = 0; i < kElements / 2; ++i) {
        const int x = 50 + (i % 20) * 100, y = 50 + (i / 20) * 115;
        auto box = std::make_unique<CBox>();
        box->SetRect(nullptr, {x, y, x + 80, y + 50});
        if (i % 3 == 0) {
            box->Fill = 1;
            box->FillColour = RGB(200, 220, 255);
        }
        box->UpdateBounds(nullptr);
        theElementList.Append(std::move(box));
        auto line = std::make_unique<CLine>();
        line->SetEndPoints(nullptr, x, y + 70, x + 80, y + 70 + (i % 5) * 8);
        line->UpdateBounds(nullptr);
        theElementList.Append(std::move(line));
    }
}

struct BenchView
{
    BenchView()
    {
        view.SetScreenPixelsPerMm(96 / 25.4, 96 / 25.4);
        view.resize(1200, 900);
        view.show();
        QApplication::processEvents();
        view.OnInitialUpdate();
    }
    ~BenchView() { view.hide(); }
    CDesignView view;
};

void BM_RedrawWholeLabel(benchmark::State& state)
{
    BenchView b;
    QImage image(b.view.viewport()->size(), QImage::Format_RGB32);
    for (auto _ : state) {
        image.fill(Qt::white);
        QPainter p(&image);
        b.view.OnDraw(p, image.rect());
        benchmark::DoNotOptimize(image.bits());
    }
    state.counters["zoom"] = b.view.Zoom();
    state.counters["elements"] = theElementList.GetCount();
    state.SetItemsProcessed(state.iterations() * theElementList.GetCount());
}
BENCHMARK(BM_RedrawWholeLabel)->Unit(benchmark::kMillisecond);

// The view's repaint of device rectangle r, as its paint event does it.
void repaint(CDesignView& view, QImage& image, const QRect& r)
{
    QPainter p(&image);
    p.setClipRect(r);
    p.fillRect(r, Qt::white);
    view.OnDraw(p, r);
}

QRect deviceRectOf(const CDesignView& view, const CElement* e)
{
    return LogicalRectToDevice(view.mapping(), e->Bounds.left, e->Bounds.top, e->Bounds.right,
                               e->Bounds.bottom);
}

// What an element's own repaint costs: its rectangle only.
void BM_RedrawOneElementArea(benchmark::State& state)
{
    BenchView b;
    QImage image(b.view.viewport()->size(), QImage::Format_RGB32);
    image.fill(Qt::white);
    const QRect r = deviceRectOf(b.view, theElementList.GetAt(kElements / 2));
    for (auto _ : state) {
        repaint(b.view, image, r);
        benchmark::DoNotOptimize(image.bits());
    }
}
BENCHMARK(BM_RedrawOneElementArea)->Unit(benchmark::kMicrosecond);

// A label of n boxes and lines in turn, tiled over the A4 label.
void buildTiledLabel(int n)
{
    theElementList.DeleteAll();
    int columns = 1;
    while (columns * columns * 2800 < n * 2000)
        ++columns;
    const int pitch = std::max(2, 2000 / columns);
    for (int i = 0; i < n; ++i) {
        const int x = 50 + (i % columns) * pitch, y = 50 + (i / columns) * pitch;
        const int size = std::max(1, pitch * 4 / 5);
        if (i % 2 == 0) {
            auto box = std::make_unique<CBox>();
            box->SetRect(nullptr, {x, y, x + size, y + size});
            box->UpdateBounds(nullptr);
            theElementList.Append(std::move(box));
        } else {
            auto line = std::make_unique<CLine>();
            line->SetEndPoints(nullptr, x, y, x + size, y + size);
            line->UpdateBounds(nullptr);
            theElementList.Append(std::move(line));
        }
    }
}

// Seconds of the fastest of rounds repaints of r.
double repaintSeconds(CDesignView& view, QImage& image, const QRect& r, int rounds)
{
    double best = 0;
    for (int i = 0; i < rounds; ++i) {
        QElapsedTimer timer;
        timer.start();
        repaint(view, image, r);
        const double s = timer.nsecsElapsed() / 1e9;
        best = i == 0 ? s : std::min(best, s);
    }
    return best;
}

// One element's repaint on a label of n elements, beside its anchor in the
// same run: the same repaint asking every element (the repaint index off).
// first_ms is the first repaint after the index was dropped, which builds it.
void BM_RepaintOneElementAmongMany(benchmark::State& state)
{
    const int n = int(state.range(0));
    buildTiledLabel(n);
    BenchView b;
    QImage image(b.view.viewport()->size(), QImage::Format_RGB32);
    image.fill(Qt::white);
    const QRect r = deviceRectOf(b.view, theElementList.GetAt(n / 2));
    for (auto _ : state) {
        repaint(b.view, image, r);
        benchmark::DoNotOptimize(image.bits());
    }
    theElementList.UseRepaintIndex(false);
    const double scan = repaintSeconds(b.view, image, r, 50);
    theElementList.UseRepaintIndex(true);
    const double first = repaintSeconds(b.view, image, r, 1);
    const double indexed = repaintSeconds(b.view, image, r, 50);
    state.counters["us"] = indexed * 1e6;
    state.counters["scan_us"] = scan * 1e6;
    state.counters["first_ms"] = first * 1e3;
    state.counters["ratio_to_scan"] = scan > 0 ? indexed / scan : 0;
    buildLabel();
}
BENCHMARK(BM_RepaintOneElementAmongMany)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(40000)
    ->Unit(benchmark::kMicrosecond);

void BM_RedrawWholeLabelWithGridAndGuides(benchmark::State& state)
{
    BenchView b;
    theGuideCtrl.ShowGrid = 1;
    for (auto [kind, position] :
         {std::pair{GuideHorizontal, 1000}, std::pair{GuideVertical, 700}}) {
        theGuideCtrl.BeginGuide(&b.view, kind);
        theGuideCtrl.CurrentGuide->position = position;
        theGuideCtrl.EndGuideDrag(&b.view);
    }
    theGuideCtrl.UpdateScale(&b.view);
    QImage image(b.view.viewport()->size(), QImage::Format_RGB32);
    for (auto _ : state) {
        image.fill(Qt::white);
        QPainter p(&image);
        b.view.OnDraw(p, image.rect());
        benchmark::DoNotOptimize(image.bits());
    }
    state.counters["gridstep"] = theGuideCtrl.GridStepX;
    theGuideCtrl.ShowGrid = 0;
    theGuideCtrl.Guides.clear();
}
BENCHMARK(BM_RedrawWholeLabelWithGridAndGuides)->Unit(benchmark::kMillisecond);

// A label of n boxes named Box1 to Boxn, every one selected.
void selectBoxes(CDesignView& view, int n)
{
    view.Selection().Clear(&view);
    ResetLabelState();
    for (int i = 0; i < n; ++i) {
        const int x = 50 + (i % 40) * 45, y = 50 + (i / 40) * 50;
        auto box = std::make_unique<CBox>();
        box->SetRect(nullptr, {x, y, x + 40, y + 30});
        box->Name = QStringLiteral("Box%1").arg(i + 1);
        box->UpdateBounds(nullptr);
        view.Selection().Select(&view, theElementList.Append(std::move(box)));
    }
}

// The anchor: copies of the label's n boxes appended with their names given.
double appendCopiesSeconds()
{
    const std::vector<CElement*> originals(theElementList.begin(), theElementList.end());
    QElapsedTimer timer;
    timer.start();
    for (const CElement* e : originals) {
        std::unique_ptr<CElement> copy = CloneElement(*e);
        copy->Name = e->Name + QStringLiteral("c");
        theElementList.Append(std::move(copy));
    }
    return timer.nsecsElapsed() / 1e9;
}

void BM_DuplicateSelected(benchmark::State& state)
{
    const int n = int(state.range(0));
    BenchView b;
    double best = 0;
    for (auto _ : state) {
        state.PauseTiming();
        selectBoxes(b.view, n);
        state.ResumeTiming();
        QElapsedTimer timer;
        timer.start();
        if (!b.view.Selection().Duplicate(&b.view) || theElementList.GetCount() != 2 * n) {
            state.SkipWithError("the selection was not duplicated");
            break;
        }
        const double s = timer.nsecsElapsed() / 1e9;
        best = best == 0 ? s : std::min(best, s);
    }
    selectBoxes(b.view, n);
    const double anchor = appendCopiesSeconds();
    state.counters["ms"] = best * 1e3;
    state.counters["anchor_ms"] = anchor * 1e3;
    state.counters["ratio_to_anchor"] = anchor > 0 ? best / anchor : 0;
    b.view.Selection().Clear(&b.view);
    ResetLabelState();
    buildLabel();
}
BENCHMARK(BM_DuplicateSelected)->Arg(2000)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PasteCopied(benchmark::State& state)
{
    const int n = int(state.range(0));
    BenchView b;
    double best = 0;
    for (auto _ : state) {
        state.PauseTiming();
        selectBoxes(b.view, n);
        const bool copied = b.view.Selection().Copy(&b.view);
        state.ResumeTiming();
        QElapsedTimer timer;
        timer.start();
        if (!copied || !b.view.Selection().Paste(&b.view) || theElementList.GetCount() != 2 * n) {
            state.SkipWithError("the elements were not pasted");
            break;
        }
        const double s = timer.nsecsElapsed() / 1e9;
        best = best == 0 ? s : std::min(best, s);
    }
    selectBoxes(b.view, n);
    const double anchor = appendCopiesSeconds();
    state.counters["ms"] = best * 1e3;
    state.counters["anchor_ms"] = anchor * 1e3;
    state.counters["ratio_to_anchor"] = anchor > 0 ? best / anchor : 0;
    b.view.Selection().Clear(&b.view);
    ResetLabelState();
    buildLabel();
}
BENCHMARK(BM_PasteCopied)->Arg(2000)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    buildLabel();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    theElementList.DeleteAll();
    return 0;
}
