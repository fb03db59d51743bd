// Redrawing a label of 1,000 boxes and lines in the design view at the
// whole-label zoom: the whole view, one element's repaint rectangle, and the
// whole view with the grid and guides shown; one element's repaint on labels
// of 1,000 to 40,000 elements beside the same repaint asking every element.
// Then Edit/Duplicate and Edit/Paste of 2,000 selected boxes, each beside its
// anchor in the same run: the same copies appended to the label with their
// names given.
#include "bench/bench_view.h"
#include "designer/guide_ctrl.h"
#include "designer/selection.h"
#include "document/label_state.h"

#include "model/box.h"
#include "model/helpers.h"
#include "model/line.h"
#include "model/model_classes.h"

#include <QElapsedTimer>

#include <algorithm>

namespace {

constexpr int kElements = 1000;

// An A4 label with 500 boxes and 500 lines spread over it.
void buildLabel()
{
    RegisterModelElementClasses();
    UseBenchStock();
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

void BM_RedrawWholeLabel(benchmark::State& state)
{
    RedrawWholeLabel(state);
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

// Times the repaint of the rectangle of the label's element at index into
// image, whitened first; returns the rectangle.
QRect timeElementRepaint(benchmark::State& state, CDesignView& view, QImage& image, int index)
{
    image.fill(Qt::white);
    const QRect r = deviceRectOf(view, theElementList.GetAt(index));
    for (auto _ : state) {
        repaint(view, image, r);
        benchmark::DoNotOptimize(image.bits());
    }
    return r;
}

// What an element's own repaint costs: its rectangle only.
void BM_RedrawOneElementArea(benchmark::State& state)
{
    BenchView b;
    QImage image(b.view.viewport()->size(), QImage::Format_RGB32);
    timeElementRepaint(state, b.view, image, kElements / 2);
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
    const QRect r = timeElementRepaint(state, b.view, image, n / 2);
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
    RedrawWholeView(state, b.view);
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

// Times command on n selected boxes, which must double the label, beside
// the anchor; prepare, when given, runs untimed before each command and must
// succeed too.
void timeSelectionCommand(benchmark::State& state, bool (CSelection::*command)(CDesignView*),
                          bool (CSelection::*prepare)(CDesignView*), const char* failure)
{
    const int n = int(state.range(0));
    BenchView b;
    double best = 0;
    for (auto _ : state) {
        state.PauseTiming();
        selectBoxes(b.view, n);
        const bool ready = !prepare || (b.view.Selection().*prepare)(&b.view);
        state.ResumeTiming();
        QElapsedTimer timer;
        timer.start();
        if (!ready || !(b.view.Selection().*command)(&b.view) ||
            theElementList.GetCount() != 2 * n) {
            state.SkipWithError(failure);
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

void BM_DuplicateSelected(benchmark::State& state)
{
    timeSelectionCommand(state, &CSelection::Duplicate, nullptr,
                         "the selection was not duplicated");
}
BENCHMARK(BM_DuplicateSelected)->Arg(2000)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PasteCopied(benchmark::State& state)
{
    timeSelectionCommand(state, &CSelection::Paste, &CSelection::Copy,
                         "the elements were not pasted");
}
BENCHMARK(BM_PasteCopied)->Arg(2000)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    return RunViewBenchmarks(argc, argv, buildLabel);
}
