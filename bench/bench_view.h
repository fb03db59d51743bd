#pragma once

// What the benchmarks of the design view share: the A4 stock they draw on, a
// shown view at the whole-label zoom, the whole-view redraw and their main.
#include "designer/design_view.h"

#include "model/element_list.h"
#include "printing/paper.h"

#include <QApplication>
#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

// Selects an A4 stock of our own, "Bench A4", and empties the label.
inline void UseBenchStock()
{
    tagPAPERINFO s = CPaper::DefaultStock();
    s.Name = QStringLiteral("Bench A4");
    s.BuiltIn = 0;
    thePaper.AddStock(s);
    thePaper.SelectStock(s.Name);
    theElementList.DeleteAll();
}

// A design view of 1200 x 900 pixels at 96 dpi, shown for the run.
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

// Times redrawing the whole view into an image of its size.
inline void RedrawWholeView(benchmark::State& state, CDesignView& view)
{
    QImage image(view.viewport()->size(), QImage::Format_RGB32);
    for (auto _ : state) {
        image.fill(Qt::white);
        QPainter p(&image);
        view.OnDraw(p, image.rect());
        benchmark::DoNotOptimize(image.bits());
    }
}

// The whole label's redraw, reporting the zoom and the elements drawn.
inline void RedrawWholeLabel(benchmark::State& state)
{
    BenchView b;
    RedrawWholeView(state, b.view);
    state.counters["zoom"] = b.view.Zoom();
    state.counters["elements"] = theElementList.GetCount();
    state.SetItemsProcessed(state.iterations() * theElementList.GetCount());
}

// The main of these benchmarks: an offscreen application, the label built,
// the benchmarks run and the label emptied.
inline int RunViewBenchmarks(int argc, char** argv, void (*buildLabel)())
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
