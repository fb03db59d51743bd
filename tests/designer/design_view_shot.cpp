// Shows the design view with its rulers, the grid, margins and two guides
// over a small sample label, and saves a picture of the window:
//   xvfb-run -s "-screen 0 1280x1024x24" design_view_shot out.png
#include "designer/design_view.h"
#include "designer/guide_ctrl.h"
#include "designer/ruler.h"

#include "model/box.h"
#include "model/element_list.h"
#include "model/line.h"
#include "model/model_classes.h"
#include "printing/paper.h"
#include "printing/printer_services.h"

#include <QApplication>
#include <QPixmap>
#include <QTimer>

#include <cstdio>

namespace {

// The printable area lies 40 units inside the 1000 x 600 sheet on each side, which keeps the
// margins the view draws clear of the label's outline.
class InsetPrinter : public PaperPrinter
{
public:
    bool EnsureDC() override { return true; }
    int Orientation() const override { return Portrait; }
    platform::Rect PrintableArea() const override { return {40, 40, 960, 560}; }
    bool SelectPaperForm(const tagPAPERINFO&) override { return true; }
    bool SelectBin(const QString&) override { return false; }
    bool SetOrientation(int) override { return true; }
};

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: design_view_shot out.png\n");
        return 2;
    }
    RegisterModelElementClasses();
    InsetPrinter printer;
    // The paper is a global and keeps this pointer to a local, so the printer has to be taken away
    // again before main returns.
    thePaper.SetPrinter(&printer);
    tagPAPERINFO s;
    s.Category = QStringLiteral("Sample");
    s.Name = QStringLiteral("Sample 100 x 60");
    s.PageWidth = 1000, s.PageHeight = 600, s.LabelWidth = 1000, s.LabelHeight = 600;
    s.CornerRadius = 30;
    thePaper.AddStock(s);
    thePaper.SelectStock(s.Name);

    auto box = std::make_unique<CBox>();
    // Coordinates are tenths of a millimetre from the label's corner, as left, top, right, bottom:
    // this box is 35 x 22 mm.
    box->SetRect(nullptr, {100, 80, 450, 300});
    box->UpdateBounds(nullptr);
    theElementList.Append(std::move(box));
    auto filled = std::make_unique<CBox>();
    filled->SetRect(nullptr, {550, 80, 900, 300});
    filled->Fill = 1;
    filled->FillColour = RGB(200, 220, 255);
    filled->CornerType = BoxCornerRounded;
    filled->UpdateBounds(nullptr);
    theElementList.Append(std::move(filled));
    auto ellipse = std::make_unique<CEllipse>();
    ellipse->SetRect(nullptr, {150, 360, 450, 520});
    ellipse->UpdateBounds(nullptr);
    theElementList.Append(std::move(ellipse));
    auto line = std::make_unique<CLine>();
    line->SetEndPoints(nullptr, 550, 440, 900, 440);
    line->Thickness = 20;
    line->UpdateBounds(nullptr);
    theElementList.Append(std::move(line));

    theGuideCtrl.ShowGrid = 1;
    theGuideCtrl.GridIntervalX = theGuideCtrl.GridIntervalY = 50;
    CDesignView view;
    view.setWindowTitle(QStringLiteral("Design view"));
    view.resize(900, 650);
    view.show();
    view.OnInitialUpdate();
    // A horizontal guide at 30 mm and a vertical one at 50 mm.
    for (auto [kind, position] : {std::pair{GuideHorizontal, 300}, std::pair{GuideVertical, 500}}) {
        // BeginGuide makes the new guide the current one. The position can therefore be set only
        // between this call and EndGuideDrag, which ends the drag.
        theGuideCtrl.BeginGuide(&view, kind);
        theGuideCtrl.CurrentGuide->position = position;
        theGuideCtrl.EndGuideDrag(&view);
    }
    std::printf("zoom %d%%, %.2f px/mm, rulers %d px\n", view.Zoom(), theScreenPixelsPerMm.x(),
                view.RulerWidget(RulerLeft)->Width);

    // Failure is the starting value; only a picture that was really saved turns it to 0.
    int status = 1;
    // The half second lets the window come up in the running event loop. The lambda may hold the
    // locals by reference, since exec returns only after quit, while they still exist.
    QTimer::singleShot(500, [&] {
        // The hairline where the pointer would be.
        view.OnMouseMove(Qt::NoModifier, QPoint(400, 300));
        // Handles the repaint the mouse move may have queued, so that the grab shows the hairline.
        QApplication::processEvents();
        status = view.grab().save(QString::fromLocal8Bit(argv[1])) ? 0 : 1;
        app.quit();
    });
    app.exec();
    // Elements and printer leave the globals here, while the view and the printer object are still
    // alive.
    theElementList.DeleteAll();
    thePaper.SetPrinter(nullptr);
    return status;
}
