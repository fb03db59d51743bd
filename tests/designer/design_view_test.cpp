/*
 * Checks the design view by its numbers and by its pixels: zoom and scroll arithmetic first, then
 * the drawn label, rulers, guides, commands, repainting and keyboard focus. The view works on
 * global state (paper, element list, guide control, preferences), so the fixture puts that back
 * before and after each of its tests. A test usually fills the element list, calls makeView, which
 * fixes the scale and runs the first update, and then compares RenderImage or the view's getters
 * with values worked out by hand. Positions are either logical units of 0.1 mm or device pixels,
 * and the view's mapping turns one into the other.
 */
#include "app/preferences.h"
#include "designer/design_view.h"
#include "designer/guide_ctrl.h"
#include "designer/layout_guides_dlg.h"
#include "designer/ruler.h"

#include "model/box.h"
#include "model/element_list.h"
#include "model/globals.h"
#include "model/helpers.h"
#include "model/line.h"
#include "model/model_classes.h"
#include "printing/paper.h"
#include "printing/printer_services.h"

#include <QApplication>
#include <QCheckBox>
#include <QImage>
#include <QPainter>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

// QImage::pixel gives the alpha byte too. These values carry the full alpha of an opaque colour,
// so a plain == with a pixel works.
const QRgb kBlack = QColor(Qt::black).rgb();
const QRgb kWhite = QColor(Qt::white).rgb();

// A printer whose printable area is inset on the single-label sheet.
class InsetPrinter : public PaperPrinter
{
public:
    bool EnsureDC() override { return true; }
    int Orientation() const override { return Portrait; }
    platform::Rect PrintableArea() const override { return {50, 50, 450, 200}; }
    bool SelectPaperForm(const tagPAPERINFO&) override { return true; }
    bool SelectBin(const QString&) override { return false; }
    bool SetOrientation(int) override { return true; }
};

// The guide control is a global that outlives each test. The current guide is dropped before the
// list is cleared, so it does not point at a guide that is gone.
void resetGuideCtrl()
{
    CGuideCtrl& g = theGuideCtrl;
    g.CurrentGuide = nullptr;
    g.Guides.clear();
    g.DisplayUnits = 0, g.SnapToGrid = 0, g.SnapToGuides = 1;
    // An interval of 10 units is 1 mm, or 4 pixels at 100 %, which is closer than the view draws;
    // the grid test depends on that.
    g.GridIntervalX = g.GridIntervalY = g.GridStepX = g.GridStepY = 10;
    g.ShowGrid = 0, g.ShowMargins = 1, g.ShowRuler = 1;
}

// A label of 50 x 25 mm on a sheet of its own, drawn at 4 pixels per
// millimetre: 0.4 pixels per unit at 100 %. Its offset is 15 units, its
// shadow 8.
class DesignViewTest : public testing::Test
{
protected:
    void SetUp() override
    {
        RegisterModelElementClasses();
        resetGuideCtrl();
        // One test switches the shadow off, so it is set here for every test and not just assumed.
        thePreferences.GeneralPreferences.Shadow = 1;
        theElementList.DeleteAll();
        selectStock(0, 0);
    }
    // The view goes first, while the elements it may still refer to exist.
    void TearDown() override
    {
        view.reset();
        theElementList.DeleteAll();
        thePaper.SetPrinter(nullptr);
        resetGuideCtrl();
    }

    // May be called again inside a test to replace the label from SetUp, before or after the view
    // is made. A failed ASSERT here leaves only this function, not the calling test.
    static void selectStock(int type, int cornerRadius, int columns = 1)
    {
        tagPAPERINFO s;
        s.Category = QStringLiteral("Test");
        s.Name = QStringLiteral("ViewTest %1 %2 %3").arg(type).arg(cornerRadius).arg(columns);
        // The sheet grows with the columns while the label stays 500 x 250: two columns give a
        // sheet of 1000 x 250.
        s.PageWidth = 500 * columns, s.PageHeight = 250;
        s.LabelWidth = 500, s.LabelHeight = 250;
        s.Columns = columns, s.Rows = 1, s.HorzPitch = 5000;
        s.Type = type, s.CornerRadius = cornerRadius;
        s.SelectionWidth = s.PageWidth, s.SelectionHeight = s.PageHeight;
        ASSERT_TRUE(thePaper.AddStock(s));
        ASSERT_TRUE(thePaper.SelectStock(s.Name));
    }

    // The scale is set before the first update, so the fitted zoom does not depend on the screen
    // the test runs on. Events are processed in between to deliver the show and the resize.
    // Elements that should count in the first fit must be added before this call.
    CDesignView& makeView(QSize size = {800, 600})
    {
        view = std::make_unique<CDesignView>();
        view->SetScreenPixelsPerMm(4, 4);
        view->resize(size);
        view->show();
        QApplication::processEvents();
        view->OnInitialUpdate();
        return *view;
    }

    // UpdateBounds follows SetRect so that the stored bounds match the new rectangle. The list
    // owns the box; the returned pointer is good until DeleteAll.
    static CBox* addBox(const platform::Rect& r)
    {
        auto box = std::make_unique<CBox>();
        box->SetRect(nullptr, r);
        box->UpdateBounds(nullptr);
        return static_cast<CBox*>(theElementList.Append(std::move(box)));
    }
    static CLine* addLine(int x1, int y1, int x2, int y2)
    {
        auto line = std::make_unique<CLine>();
        line->SetEndPoints(nullptr, x1, y1, x2, y2);
        line->UpdateBounds(nullptr);
        return static_cast<CLine*>(theElementList.Append(std::move(line)));
    }

    // Needs makeView first, since it reads through the view pointer.
    CRuler* ruler(int type) const { return view->RulerWidget(type); }

    std::unique_ptr<CDesignView> view;
};

} // namespace

// Zooming out halves and drops the fraction but stops at 10, so 21 gives 10 and 22 gives 11.
// Zooming in doubles and stops at 1000, so 600 gives 1000 and not 1200.
TEST(DesignViewZoom, MagnifierSteps)
{
    EXPECT_EQ(CDesignView::ZoomedOut(21), 10);
    EXPECT_EQ(CDesignView::ZoomedOut(22), 11);
    EXPECT_EQ(CDesignView::ZoomedOut(10), 10);
    EXPECT_EQ(CDesignView::ZoomedOut(100), 50);
    EXPECT_EQ(CDesignView::ZoomedIn(600), 1000);
    EXPECT_EQ(CDesignView::ZoomedIn(400), 800);
    EXPECT_EQ(CDesignView::ZoomedIn(1000), 1000);
}

// The arguments are the room across and down, then the size to fit. The tighter direction decides:
// 1940 / 523 is 370.9 % and 1440 / 273 is 527 %, so the result is 370. Negative room ends at the
// lower limit of 10 like any fit that is too small, and 99.9 becomes 99.
TEST(DesignViewZoom, FitIsClampedAndTruncated)
{
    EXPECT_EQ(CDesignView::FitZoom(1940, 1440, 523, 273), 370);
    EXPECT_EQ(CDesignView::FitZoom(100, 100, 5230, 2730), 10);
    EXPECT_EQ(CDesignView::FitZoom(-50, 100, 523, 273), 10);
    EXPECT_EQ(CDesignView::FitZoom(100000, 100000, 523, 273), 1000);
    EXPECT_EQ(CDesignView::FitZoom(1000, 999, 1000, 1000), 99);
}

// A line is a twentieth of the range and a page a fifth, in whole numbers and at least 1. A range
// of 19 gives 0 raised to 1 for the line and 3 for the page; 399 gives 19 and 79.
TEST(DesignViewScroll, LineAndPageSteps)
{
    struct Case
    {
        int range, line, page;
    };
    for (const Case c : {Case{1, 1, 1}, Case{19, 1, 3}, Case{20, 1, 4}, Case{40, 2, 8},
                         Case{399, 19, 79}, Case{1000, 50, 200}}) {
        EXPECT_EQ(CDesignView::ScrollLineStep(c.range), c.line) << c.range;
        EXPECT_EQ(CDesignView::ScrollPageStep(c.range), c.page) << c.range;
    }
}

TEST(DesignViewHelp, ContextsByElementType)
{
    // Indexed by element type. Types 4 and 5 have their numbers in reverse order, so the contexts
    // cannot be computed as a base plus the type; from type 7 on they share the general one.
    const int expected[] = {0x2006D, 0x2006E, 0x2006F, 0x20070, 0x20072, 0x20071,
                            0x200BE, 0x18079, 0x18079, 0x18079, 0x18079};
    for (int type = 0; type <= 10; ++type)
        EXPECT_EQ(CDesignView::HelpContextOfType(type), expected[type]) << type;
    // Types outside the table on either side also get the general context.
    EXPECT_EQ(CDesignView::HelpContextOfType(-1), 0x18079);
    EXPECT_EQ(CDesignView::HelpContextOfType(11), 0x18079);
}

TEST_F(DesignViewTest, FirstUpdateSetsTheWindowAndFitsTheLabel)
{
    CDesignView& v = makeView();
    // The casts matter: both sides must be pointers to the same base class for the comparison to
    // be about the same object.
    EXPECT_EQ(theLabelWnd, static_cast<LabelWindow*>(&v));
    EXPECT_EQ(&services::guides(), static_cast<GuideService*>(&theGuideCtrl));
    ASSERT_NE(ruler(RulerTop), nullptr);
    const int rw = ruler(RulerLeft)->Width, rh = ruler(RulerTop)->Height;
    EXPECT_GT(rw, 0);
    EXPECT_EQ(rw, rh);
    EXPECT_EQ(v.DrawingArea(), QRect(rw, rh, 800 - rw, 600 - rh));
    // Room in whole millimetres over label, shadow and offset.
    const int aw = int((800 - rw) / 4.0) * 10, ah = int((600 - rh) / 4.0) * 10;
    // 523 is the label's 500 plus offset 15 and shadow 8, and 273 is 250 plus the same. With
    // rulers of 20 pixels, for example, the width leaves 195 mm or 1950 units, which is 372 %, and
    // the height 1450 units or 531 %, so 372 would win.
    const int zoom = std::min(int(aw / 523.0 * 100), int(ah / 273.0 * 100));
    EXPECT_EQ(v.ZoomMode(), CDesignView::ZoomWholeLabel);
    EXPECT_EQ(v.Zoom(), zoom);
    // The extent is the number of pixels for 1000 units: zoom 100 gives 400, the 0.4 pixels per
    // unit used throughout.
    EXPECT_EQ(v.ViewportExtent(), QSize(int(zoom * 4 + 0.5), int(zoom * 4 + 0.5)));
    const int offset = int(std::lround(15 * v.ViewportExtent().width() / 1000.0));
    EXPECT_EQ(v.ViewportOrigin(), QPoint(rw + offset, rh + offset));
    // The label fits: no scroll bars.
    EXPECT_LE(v.HScrollRange(), 0);
    // A range of zero or less means there is nothing to scroll; the bars themselves then show a
    // maximum of 0.
    EXPECT_LE(v.VScrollRange(), 0);
    EXPECT_EQ(v.horizontalScrollBar()->maximum(), 0);
    EXPECT_EQ(v.verticalScrollBar()->maximum(), 0);
}

TEST_F(DesignViewTest, FullSizeDrawsLabelAndElementsOnTheirPixels)
{
    addBox({100, 50, 300, 150});
    addLine(350, 125, 450, 125);
    CDesignView& v = makeView();
    // Set up after the first fit, so the single signal counted below is the one from
    // OnViewFullSize.
    QSignalSpy zoomSpy(&v, &CDesignView::zoomChanged);
    v.OnViewFullSize();
    EXPECT_EQ(v.ZoomMode(), CDesignView::ZoomFullSize);
    EXPECT_EQ(v.Zoom(), 100);
    ASSERT_EQ(zoomSpy.count(), 1);
    EXPECT_EQ(zoomSpy[0][0].toInt(), 100);
    const QPoint o = v.ViewportOrigin();
    const int rw = ruler(RulerLeft)->Width, rh = ruler(RulerTop)->Height;
    EXPECT_EQ(o, QPoint(rw + 6, rh + 6)); // 15 units at 0.4 pixels

    const QImage image = v.RenderImage();
    // Pixels are counted from the label's top left corner, so the expected numbers hold whatever
    // the rulers' width.
    auto at = [&](int x, int y) { return image.pixel(o.x() + x, o.y() + y); };
    // The label is 200 x 100 pixels: outline on its first and last columns.
    EXPECT_EQ(at(0, 50), kBlack);
    EXPECT_EQ(at(1, 50), kWhite);
    EXPECT_EQ(at(199, 50), kBlack);
    EXPECT_EQ(at(100, 0), kBlack);
    EXPECT_EQ(at(100, 99), kBlack);
    EXPECT_EQ(at(100, 98), kWhite);
    // The shadow, 3 pixels down and right, shows beyond the label.
    EXPECT_EQ(at(201, 50), kBlack);
    // The shadow's 8 units are 3.2 pixels, drawn as 3. It covers columns 3 to 202, so 202 is its
    // last black column and 203 is white.
    EXPECT_EQ(at(202, 50), kBlack);
    EXPECT_EQ(at(203, 50), kWhite);
    // Just below the label but left of where the shadow begins, so still white; three columns
    // further on it is black.
    EXPECT_EQ(at(1, 101), kWhite);
    EXPECT_EQ(at(4, 101), kBlack);
    EXPECT_EQ(at(-1, -1), kWhite);
    // The box's 1 mm outline: x 100..110 units are pixels 40..43.
    EXPECT_EQ(at(40, 40), kBlack);
    EXPECT_EQ(at(43, 40), kBlack);
    // The samples outside the outline stay two pixels or more away from it, so rounding at its
    // edges does not decide the result.
    EXPECT_EQ(at(38, 40), kWhite);
    EXPECT_EQ(at(46, 40), kWhite);
    EXPECT_EQ(at(80, 21), kBlack); // top edge, y 50..60 units
    EXPECT_EQ(at(80, 40), kWhite); // inside, unfilled
    // The line across y 120..130 units.
    EXPECT_EQ(at(160, 50), kBlack);
    // The line's 20th of a label height runs over pixels 48 to 51, so 46 is clear above it.
    EXPECT_EQ(at(160, 46), kWhite);

    // No shadow: the pixels beyond the label stay white.
    v.OnViewShadow();
    EXPECT_FALSE(CDesignView::IsShadowChecked());
    EXPECT_EQ(v.RenderImage().pixel(o.x() + 201, o.y() + 50), kWhite);
}

// Here the scale depends on the rulers' width, so the samples are given in logical units and sent
// through the view's mapping instead of being fixed pixels.
TEST_F(DesignViewTest, WholeLabelDrawsAtTheFittedScale)
{
    addBox({100, 50, 300, 150});
    CDesignView& v = makeView();
    // Above 300 % a unit is more than 1.2 pixels wide, enough for samples a few units apart to
    // tell an edge from its surroundings.
    ASSERT_GT(v.Zoom(), 300);
    const QTransform m = v.mapping();
    const QImage image = v.RenderImage();
    auto at = [&](int x, int y) {
        const QPoint d = LogicalToDevice(m, x, y);
        return image.pixel(d.x(), d.y());
    };
    EXPECT_EQ(at(0, 125), kBlack);
    EXPECT_EQ(at(3, 125), kWhite);
    EXPECT_EQ(at(125, 0), kBlack);
    EXPECT_EQ(at(102, 100), kBlack); // box edge
    // The box's left edge covers 100 to 110 units: 102 and 108 are in it, 95 and 114 on either
    // side.
    EXPECT_EQ(at(108, 100), kBlack);
    EXPECT_EQ(at(95, 100), kWhite);
    EXPECT_EQ(at(114, 100), kWhite);
    EXPECT_EQ(at(200, 55), kBlack);
    EXPECT_EQ(at(505, 125), kBlack); // shadow
    // The shadow reaches 8 units past the label's bottom at 250, so 256 is black and 262 is white.
    EXPECT_EQ(at(250, 256), kBlack);
    EXPECT_EQ(at(250, 262), kWhite);
}

TEST_F(DesignViewTest, MarginsAreClippedToTheLabelShape)
{
    InsetPrinter printer;
    // Set before the view is made, so that the first update already finds a printer with a
    // printable area.
    thePaper.SetPrinter(&printer);
    CDesignView& v = makeView();
    v.OnViewFullSize();
    const QPoint o = v.ViewportOrigin();
    // The printable part is (50, 50)-(450, 200): a dotted frame at pixels
    // 20 and 179 across, 20 and 79 down.
    const QImage image = v.RenderImage();
    int dots = 0;
    // Starts one row below the frame's top line and stops before its bottom line, since those
    // would add black pixels of their own.
    for (int y = 21; y < 79; ++y)
        dots += image.pixel(o.x() + 20, o.y() + y) == kBlack;
    EXPECT_GT(dots, 10);
    // 58 rows are looked at, so a count of 58 would be a solid line and a count near 0 no line at
    // all. Anything between 10 and 58 passes, whatever the exact dot pattern.
    EXPECT_LT(dots, 58);
    EXPECT_EQ(image.pixel(o.x() + 19, o.y() + 50), kWhite);
    EXPECT_EQ(image.pixel(o.x() + 21, o.y() + 50), kWhite);

    v.OnViewMargins();
    EXPECT_FALSE(CDesignView::IsMarginsChecked());
    const QImage plain = v.RenderImage();
    for (int y = 21; y < 79; ++y)
        EXPECT_EQ(plain.pixel(o.x() + 20, o.y() + y), kWhite) << y;
}

TEST_F(DesignViewTest, EllipticLabelsDrawAnEllipse)
{
    // Replaces the rectangular label from SetUp before the view sees it.
    selectStock(1, 0);
    CDesignView& v = makeView();
    v.OnViewFullSize();
    const QPoint o = v.ViewportOrigin();
    const QImage image = v.RenderImage();
    EXPECT_EQ(image.pixel(o.x(), o.y() + 50), kBlack);    // left end
    EXPECT_EQ(image.pixel(o.x() + 100, o.y()), kBlack);   // top
    EXPECT_EQ(image.pixel(o.x() + 1, o.y() + 1), kWhite); // corner of the box
    // A rectangle's shadow would make this pixel black, as it covers columns to 202 and rows to
    // 102. White here shows that the shadow is an ellipse too.
    EXPECT_EQ(image.pixel(o.x() + 201, o.y() + 101), kWhite);
    EXPECT_EQ(image.pixel(o.x() + 100, o.y() + 50), kWhite);
}

TEST_F(DesignViewTest, RoundedLabelCornersStayOpen)
{
    selectStock(0, 50); // corner ellipse 100 units across: 40 pixels
    CDesignView& v = makeView();
    v.OnViewFullSize();
    const QPoint o = v.ViewportOrigin();
    const QImage image = v.RenderImage();
    EXPECT_EQ(image.pixel(o.x() + 1, o.y() + 1), kWhite);
    EXPECT_EQ(image.pixel(o.x(), o.y() + 50), kBlack);
    EXPECT_EQ(image.pixel(o.x() + 100, o.y()), kBlack);
}

TEST_F(DesignViewTest, GridDotsAtTheDrawnStep)
{
    CDesignView& v = makeView();
    v.OnViewFullSize();
    // 2 mm on the screen at 100 % is 20 units: dots every 20 units = 8 px.
    EXPECT_EQ(theGuideCtrl.GridStepX, 20);
    v.OnViewGrid();
    EXPECT_TRUE(CDesignView::IsGridChecked());
    const QPoint o = v.ViewportOrigin();
    const QImage image = v.RenderImage();
    EXPECT_EQ(image.pixel(o.x() + 8, o.y() + 16), kBlack);
    // 4 and 12 pixels are 10 and 30 units, where dots would stand if the interval were drawn as
    // set.
    EXPECT_EQ(image.pixel(o.x() + 4, o.y() + 16), kWhite);
    EXPECT_EQ(image.pixel(o.x() + 12, o.y() + 16), kWhite);
}

TEST_F(DesignViewTest, WholeLabelIncludesOutlyingElementsAndIsClamped)
{
    CDesignView& v = makeView();
    const int plain = v.Zoom();
    // Added after the first fit, so the zoom before it can serve for comparison. The box lies
    // wholly to the right of the label, which ends at 500.
    addBox({1000, 50, 1100, 100});
    v.OnViewWholeLabel();
    EXPECT_LT(v.Zoom(), plain);
    // The scroll ranges do not count it.
    EXPECT_LE(v.HScrollRange(), 0);

    // In whole-label mode a resize fits again. This window leaves almost no room, so the lower
    // limit takes over.
    v.resize(40, 40);
    QApplication::processEvents();
    EXPECT_EQ(v.Zoom(), 10);
    // The outlying box has to go first: at 1000 % a unit is 4 pixels, and 1100 units would not fit
    // in 4000 pixels, so the upper limit would not be reached.
    theElementList.DeleteAll();
    v.resize(4000, 3000);
    QApplication::processEvents();
    EXPECT_EQ(v.Zoom(), 1000);
}

TEST_F(DesignViewTest, MagnifierZoomsAboutThePointAndKeepsItsZoomOnResize)
{
    CDesignView& v = makeView();
    v.OnViewFullSize();
    // The point is in logical units: this is the middle of the 500 x 250 label.
    v.ZoomIn(QPoint(250, 125));
    EXPECT_EQ(v.Zoom(), 200);
    EXPECT_EQ(v.ZoomMode(), CDesignView::ZoomMagnified);
    // The clicked point lands in the middle of the drawing area.
    const QRect area = v.DrawingArea();
    const QPoint centre(area.left() + area.width() / 2, area.top() + area.height() / 2);
    const QPoint d = LogicalToDevice(v.mapping(), 250, 125);
    // One pixel of slack for rounding in the halved area and in the mapping.
    EXPECT_LE(std::abs(d.x() - centre.x()), 1);
    EXPECT_LE(std::abs(d.y() - centre.y()), 1);
    // Doubling 800 stops at 1000, and a further step stays there.
    for (int z : {400, 800, 1000, 1000}) {
        v.ZoomIn(QPoint(250, 125));
        EXPECT_EQ(v.Zoom(), z);
    }
    // Fractions are dropped on the way down: 125 gives 62, then 31, then 15. Half of 15 is 7,
    // which is raised to 10.
    for (int z : {500, 250, 125, 62, 31, 15, 10, 10}) {
        v.ZoomOut(QPoint(250, 125));
        EXPECT_EQ(v.Zoom(), z);
    }
    // In magnified mode the zoom was the user's choice, so unlike in whole-label mode a resize
    // must leave it alone.
    v.resize(700, 500);
    QApplication::processEvents();
    EXPECT_EQ(v.Zoom(), 10);
    EXPECT_EQ(v.ZoomMode(), CDesignView::ZoomMagnified);
}

TEST_F(DesignViewTest, ScrollingMovesTheLabelByLineSteps)
{
    CDesignView& v = makeView({300, 200});
    v.ZoomIn(QPoint(0, 0));
    v.ZoomIn(QPoint(0, 0)); // 400 %: the label is 800 x 400 pixels
    QApplication::processEvents();
    const int n = v.HScrollRange();
    ASSERT_GT(n, 0);
    QScrollBar* bar = v.horizontalScrollBar();
    EXPECT_EQ(bar->maximum(), n);
    EXPECT_EQ(bar->singleStep(), std::max(1, n / 20));
    EXPECT_EQ(bar->pageStep(), std::max(1, n / 5));
    const QPoint before = v.ViewportOrigin();
    const int start = bar->value();
    bar->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    const int moved = bar->value() - start;
    // Zooming about a point may have left the bar near its end, so the step can be cut short by
    // the distance left.
    EXPECT_EQ(moved, std::min(n - start, bar->singleStep()));
    // The bar counts pixels: moving it right by some amount moves the label's origin left by the
    // same amount.
    EXPECT_EQ(v.ViewportOrigin(), before - QPoint(moved, 0));
    // The top ruler follows: a logical x falls on the same column.
    CRuler* top = ruler(RulerTop);
    // LogicalToRuler counts from the ruler's own left edge, so the widget's x is added to compare
    // it with a position in the view.
    EXPECT_EQ(top->x() + top->LogicalToRuler(300), LogicalToDevice(v.mapping(), 300, 0).x());
    bar->setValue(0);
    EXPECT_EQ(v.ViewportOrigin(), before + QPoint(start, 0));
}

// Hiding the rulers widens the drawing area at once but leaves the origin where it was. Only the
// next fit moves the label into the freed space, 15 units from the view's edge.
TEST_F(DesignViewTest, RulerToggleKeepsTheLabelUntilTheNextZoom)
{
    CDesignView& v = makeView();
    const QPoint origin = v.ViewportOrigin();
    v.OnViewRuler();
    EXPECT_FALSE(CDesignView::IsRulerChecked());
    for (int type : {RulerTop, RulerLeft, RulerCorner}) {
        EXPECT_TRUE(ruler(type)->isHidden());
        EXPECT_EQ(ruler(type)->GetThickness(), 0);
    }
    EXPECT_EQ(v.ViewportOrigin(), origin);
    EXPECT_EQ(v.DrawingArea(), v.viewport()->rect());
    v.OnViewWholeLabel();
    const int offset = int(std::lround(15 * v.ViewportExtent().width() / 1000.0));
    EXPECT_EQ(v.ViewportOrigin(), QPoint(offset, offset));
    v.OnViewRuler();
    EXPECT_TRUE(ruler(RulerTop)->isVisible());
}

TEST_F(DesignViewTest, HelpFollowsTheElementUnderThePointer)
{
    addBox({100, 50, 300, 150});
    CDesignView& v = makeView();
    const QTransform m = v.mapping();
    // The box covers 100 to 300 by 50 to 150, so this point hits it and gets the context of type
    // 1; the next point is over bare label.
    EXPECT_EQ(v.OnHelpHitTest(LogicalToDevice(m, 200, 100)), 0x2006E);
    EXPECT_EQ(v.OnHelpHitTest(LogicalToDevice(m, 400, 200)), 0x18079);
    QSignalSpy spy(&v, &CDesignView::helpRequested);
    QTest::keyClick(&v, Qt::Key_F1);
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(spy[0][0].toInt(), 0x18079);
    // A context passed in by a command goes out unchanged through the same signal as F1.
    v.OnCommandHelp(0x2006D);
    EXPECT_EQ(spy[1][0].toInt(), 0x2006D);
}

TEST_F(DesignViewTest, CommandsAndTheirStates)
{
    CDesignView& v = makeView();
    EXPECT_FALSE(v.GetCommandState(IdViewWholeSheet).enabled);
    // The state is worked out when asked for, so a new stock changes the answer without a new
    // view. The whole-sheet command needs more than one label on the sheet.
    selectStock(0, 0, 2);
    EXPECT_TRUE(v.GetCommandState(IdViewWholeSheet).enabled);

    EXPECT_FALSE(v.GetCommandState(IdViewGrid).checked);
    EXPECT_TRUE(v.OnCommand(IdViewGrid));
    EXPECT_TRUE(v.GetCommandState(IdViewGrid).checked);
    EXPECT_TRUE(v.OnCommand(IdViewFullSize));
    EXPECT_EQ(v.Zoom(), 100);
    EXPECT_TRUE(v.OnCommand(IdViewWholeLabel));
    EXPECT_EQ(v.ZoomMode(), CDesignView::ZoomWholeLabel);
    // Data-entry views only.
    thePrintViewMode = 0;
    // The view answers the command but leaves the mode as it was; being handled and having an
    // effect are checked separately.
    EXPECT_TRUE(v.OnCommand(IdViewWholeSheet));
    EXPECT_EQ(thePrintViewMode, 0);
    // A command the view does not answer.
    EXPECT_FALSE(v.OnCommand(12345));
    EXPECT_FALSE(v.GetCommandState(12345).handled);
}

TEST_F(DesignViewTest, RulersLineUpWithTheLabel)
{
    CDesignView& v = makeView();
    v.OnViewFullSize();
    CRuler* top = ruler(RulerTop);
    CRuler* left = ruler(RulerLeft);
    // At 100 % "-000" is narrower than a centimetre (40 pixels).
    EXPECT_EQ(top->TicksPerLabel, 10);
    EXPECT_EQ(top->TicksPerMedium, 5);
    EXPECT_DOUBLE_EQ(top->TickSpacing, 10.0);
    const QTransform m = v.mapping();
    for (int x : {0, 100, 470})
        EXPECT_EQ(top->x() + top->LogicalToRuler(x), LogicalToDevice(m, x, 0).x()) << x;
    for (int y : {0, 100, 220})
        EXPECT_EQ(left->y() + left->LogicalToRuler(y), LogicalToDevice(m, 0, y).y()) << y;
    // The visible ticks start left of the label origin with negative figures
    // when the ruler shows them.
    bool zeroFigure = false;
    for (const RulerTick& t : top->VisibleTicks())
        zeroFigure |= t.kind == RulerTick::Figure && t.position == 0;
    EXPECT_TRUE(zeroFigure);

    // The pointer's hairline follows the view's mouse moves.
    v.OnMouseMove(Qt::NoModifier, LogicalToDevice(m, 123, 77));
    // The trip through whole pixels loses up to half a pixel, 1.25 units at this scale: 123 units
    // are 49.2 pixels, which come back from 49 as 122.5.
    EXPECT_NEAR(top->TrackPos, 123, 2);
    EXPECT_NEAR(left->TrackPos, 77, 2);

    // Zooming rescales: at 10 % a figure is several centimetres.
    v.ZoomOut(QPoint(0, 0));
    v.ZoomOut(QPoint(0, 0));
    v.ZoomOut(QPoint(0, 0));
    v.ZoomOut(QPoint(0, 0));
    // The four steps go 100, 50, 25, 12 and then 6 raised to 10.
    ASSERT_EQ(v.Zoom(), 10);
    // At 10 % a centimetre is only 4 pixels, too narrow for a figure, so the figures must stand
    // further apart than 100 units.
    EXPECT_GT(top->TicksPerLabel * top->TickSpacing, 100.0);
}

TEST_F(DesignViewTest, CornerBoxSwitchesTheUnits)
{
    CDesignView& v = makeView();
    QSignalSpy spy(&v, &CDesignView::commandSent);
    CRuler* corner = ruler(RulerCorner);
    QTest::mouseClick(corner, Qt::LeftButton, {}, QPoint(2, 2));
    EXPECT_EQ(theGuideCtrl.DisplayUnits, 1);
    for (int type : {RulerTop, RulerLeft, RulerCorner})
        EXPECT_EQ(ruler(type)->Units, 1);
    // 254 units of 0.1 mm are one inch.
    EXPECT_EQ(ruler(RulerTop)->Unit(), 254);
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(spy[0][0].toInt(), IdDisplayUnitsChanged);
    // A second click on the same spot switches back and sends the command again, so the switch has
    // just two states.
    QTest::mouseClick(corner, Qt::LeftButton, {}, QPoint(2, 2));
    EXPECT_EQ(theGuideCtrl.DisplayUnits, 0);
    EXPECT_EQ(ruler(RulerLeft)->Units, 0);
    EXPECT_EQ(spy.count(), 2);
}

// Follows a guide through its life: pressing on a ruler creates it and puts the view in guide-drag
// mode, moves set its position, and where the button comes up decides its fate. Its own ruler
// deletes it, the drawing area keeps it and ends the drag, the other ruler leaves the drag
// running.
TEST_F(DesignViewTest, GuidesDraggedOutOfTheRulers)
{
    CDesignView& v = makeView();
    CRuler* top = ruler(RulerTop);
    CRuler* left = ruler(RulerLeft);
    const QPoint inView(400, 300);
    const QPoint overLeftRuler(left->width() / 2, 300); // client coordinates

    // From the top ruler and dropped back on it: deleted.
    QTest::mousePress(top, Qt::LeftButton, {}, QPoint(50, 5));
    // The guide exists from the press on, before any movement.
    ASSERT_EQ(theGuideCtrl.Guides.size(), 1u);
    EXPECT_EQ(v.ToolMode(), CDesignView::ModeGuideDrag);
    EXPECT_EQ(top->Cursor.shape(), Qt::BitmapCursor);
    v.RouteMouseMove(Qt::NoModifier, inView);
    // A horizontal guide takes only the y of the pointer, in logical units.
    const int y = DeviceToLogical(v.mapping(), inView.x(), inView.y()).y();
    EXPECT_EQ(theGuideCtrl.Guides[0]->position, y);
    QTest::mouseRelease(top, Qt::LeftButton, {}, QPoint(50, 5));
    EXPECT_TRUE(theGuideCtrl.Guides.empty());
    EXPECT_EQ(v.ToolMode(), CDesignView::ModeSelect);
    EXPECT_EQ(top->Cursor.shape(), Qt::ArrowCursor);

    // Released over the left ruler: it stays and keeps following.
    QTest::mousePress(top, Qt::LeftButton, {}, QPoint(50, 5));
    // QTest wants positions relative to the widget that gets the event. The top ruler took the
    // press and gets the release too, so the view position is shifted by the ruler's own.
    QTest::mouseRelease(top, Qt::LeftButton, {}, overLeftRuler - top->pos());
    ASSERT_EQ(theGuideCtrl.Guides.size(), 1u);
    EXPECT_NE(theGuideCtrl.CurrentGuide, nullptr);
    EXPECT_EQ(v.ToolMode(), CDesignView::ModeGuideDrag);
    // Dropped over the drawing area: it stays where it is.
    v.RouteMouseMove(Qt::NoModifier, inView);
    v.RouteButtonUp(Qt::NoModifier, inView);
    EXPECT_EQ(theGuideCtrl.CurrentGuide, nullptr);
    EXPECT_EQ(v.ToolMode(), CDesignView::ModeSelect);
    EXPECT_EQ(theGuideCtrl.Guides[0]->kind, GuideHorizontal);
    EXPECT_EQ(theGuideCtrl.Guides[0]->position, y);

    // Picked again in the view and dropped on its own ruler.
    v.OnLButtonDown(Qt::NoModifier, inView + QPoint(0, 2));
    EXPECT_EQ(v.ToolMode(), CDesignView::ModeGuideDrag);
    EXPECT_EQ(top->Cursor.shape(), Qt::BitmapCursor);
    // RouteButtonUp takes view positions, so here the ruler's position is added to a point inside
    // it.
    v.RouteButtonUp(Qt::NoModifier, top->pos() + QPoint(50, 5));
    EXPECT_TRUE(theGuideCtrl.Guides.empty());

    // A vertical guide from the left ruler; the view must be idle.
    QTest::mousePress(left, Qt::LeftButton, {}, QPoint(5, 50));
    ASSERT_EQ(theGuideCtrl.Guides.size(), 1u);
    EXPECT_EQ(theGuideCtrl.Guides[0]->kind, GuideVertical);
    // While the vertical guide is being dragged a second one is refused, and the count below shows
    // that none was added.
    EXPECT_FALSE(v.BeginGuideFromRuler(GuideHorizontal));
    QTest::mouseMove(left, QPoint(5, 50) + (inView - left->pos()));
    v.RouteMouseMove(Qt::NoModifier, inView);
    v.RouteButtonUp(Qt::NoModifier, inView);
    ASSERT_EQ(theGuideCtrl.Guides.size(), 1u);
    const int x = DeviceToLogical(v.mapping(), inView.x(), inView.y()).x();
    EXPECT_EQ(theGuideCtrl.Guides[0]->position, x);

    // Guides survive a new label.
    v.OnInitialUpdate();
    EXPECT_EQ(theGuideCtrl.Guides.size(), 1u);
    // And are drawn across the drawing area.
    const QImage image = v.RenderImage();
    const QPoint d = LogicalToDevice(v.mapping(), x, 0);
    int dots = 0;
    for (int yy = v.DrawingArea().top(); yy < v.DrawingArea().bottom(); ++yy)
        dots += image.pixel(d.x(), yy) == kBlack;
    // The guide is dotted, so only a share of the rows is black; more than a quarter of the full
    // height shows that it runs all the way across.
    EXPECT_GT(dots, v.DrawingArea().height() / 4);
}

// A guide released over the other ruler keeps following the pointer; when
// the view then turns to anything else, the guide stays where it is and new
// guides can be drawn out of the rulers again.
TEST_F(DesignViewTest, AGuideLeftFollowingEndsWhenTheViewTurnsToSomethingElse)
{
    CDesignView& v = makeView();
    CRuler* top = ruler(RulerTop);
    const QPoint overLeftRuler(ruler(RulerLeft)->width() / 2, 300);
    const QPoint inView(400, 300), emptyArea(600, 100);
    const std::function<void()> routes[] = {
        [&] {
            // A click far from the guide, which lies at row 300, and with no elements about, so it
            // picks up nothing.
            v.OnLButtonDown(Qt::NoModifier, emptyArea);
            v.RouteButtonUp(Qt::NoModifier, emptyArea);
        },
        [&] { v.OnSelectTool(); },
        [&] { v.OnInitialUpdate(); },
    };
    for (const auto& route : routes) {
        // Each route starts without guides, so the count of one below is the guide left following
        // and not a leftover.
        theGuideCtrl.Guides.clear();
        QTest::mousePress(top, Qt::LeftButton, {}, QPoint(50, 5));
        QTest::mouseRelease(top, Qt::LeftButton, {}, overLeftRuler - top->pos());
        v.RouteMouseMove(Qt::NoModifier, inView);
        ASSERT_EQ(v.ToolMode(), CDesignView::ModeGuideDrag);
        const int y = DeviceToLogical(v.mapping(), inView.x(), inView.y()).y();

        route();
        EXPECT_EQ(v.ToolMode(), CDesignView::ModeSelect);
        EXPECT_EQ(theGuideCtrl.CurrentGuide, nullptr);
        ASSERT_EQ(theGuideCtrl.Guides.size(), 1u);
        EXPECT_EQ(theGuideCtrl.Guides[0]->position, y);
        EXPECT_EQ(top->Cursor.shape(), Qt::ArrowCursor);
        // Beginning a guide succeeds only when the view is idle, so this shows that the old drag
        // has really ended. The next line drops the new guide so the next route also starts idle.
        EXPECT_TRUE(v.BeginGuideFromRuler(GuideVertical));
        v.RouteButtonUp(Qt::NoModifier, inView);
    }
    theGuideCtrl.Guides.clear();
}

TEST_F(DesignViewTest, LayoutCommandsRunTheSheetAtTheirPage)
{
    CDesignView& v = makeView();
    int page = -1;
    // Must be called before the command: OnCommand does not return while the sheet is open, and
    // the timer fires inside the sheet's own event loop. The margins box is cleared either way, so
    // only accept or reject makes the difference.
    auto answer = [&](bool ok) {
        QTimer::singleShot(0, [&page, ok] {
            auto* sheet = qobject_cast<CLayoutGuidesSheet*>(QApplication::activeModalWidget());
            ASSERT_NE(sheet, nullptr);
            page = sheet->Tabs()->currentIndex();
            sheet->Margins()->m_showMargins->setChecked(false);
            ok ? sheet->accept() : sheet->reject();
        });
    };
    answer(false);
    EXPECT_TRUE(v.OnCommand(IdLayoutMargins));
    EXPECT_EQ(page, CLayoutGuidesSheet::PageMargins);
    // Cancelled, so the cleared box has no effect.
    EXPECT_EQ(theGuideCtrl.ShowMargins, 1);
    answer(true);
    EXPECT_TRUE(v.OnCommand(IdChangeGuideSettings));
    EXPECT_EQ(page, CLayoutGuidesSheet::PageGrid);
    // The sheet opened at the grid page, yet the change on the margins page is taken over: OK
    // applies the other page as well.
    EXPECT_EQ(theGuideCtrl.ShowMargins, 0);
}

TEST_F(DesignViewTest, APartialRepaintDrawsAsAskingEveryElementWould)
{
    // Overlapping filled boxes and lines, some moved after the first drawing,
    // one selected.
    std::vector<CBox*> boxes;
    for (int i = 0; i < 60; ++i) {
        // The factors scatter the boxes so that many overlap while all stay within the 500 x 250
        // label: x + 80 is at most 499 and y + 60 at most 249.
        const int x = (i * 37) % 420, y = (i * 53) % 190;
        CBox* box = addBox({x, y, x + 80, y + 60});
        // Neighbours in the list differ in colour, so a wrong drawing order shows in the pixels.
        box->SetFill(nullptr, 1, i % 2 ? RGB(200, 40, 40) : RGB(40, 40, 200));
        boxes.push_back(box);
        addLine(x, y + 30, x + 90, y + 10);
    }
    CDesignView& v = makeView();
    v.OnViewFullSize();
    // Drawn once before the boxes move, so that a repaint relying on their old places would give a
    // different picture.
    v.RenderImage();
    for (int i = 0; i < 60; i += 7) {
        const int x = (i * 29) % 400, y = (i * 31) % 180;
        boxes[size_t(i)]->SetRect(nullptr, {x, y, x + 70, y + 50});
        boxes[size_t(i)]->UpdateBounds(nullptr);
    }
    v.Selection().Select(&v, boxes[20]);

    const QPoint o = v.ViewportOrigin();
    // Draws with both the clip and the update rectangle set to the same area. The rest of the
    // image stays white, so whole images can be compared.
    auto repaint = [&](const QRect& r) {
        QImage image(v.viewport()->size(), QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter p(&image);
        p.setClipRect(r);
        v.OnDraw(p, r);
        return image;
    };
    for (const QRect& r : {QRect(o.x() + 30, o.y() + 20, 40, 30), QRect(o.x(), o.y(), 5, 5),
                           QRect(o.x() + 150, o.y() + 60, 60, 50)}) {
        const QImage indexed = repaint(r);
        // Without the index the list is searched element by element, which gives the picture to
        // compare with. The list is global, so the index is switched on again straight after.
        theElementList.UseRepaintIndex(false);
        const QImage scanned = repaint(r);
        theElementList.UseRepaintIndex(true);
        EXPECT_EQ(indexed, scanned) << r.x() << "," << r.y();
        int ink = 0;
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x)
                ink += indexed.pixel(x, y) != kWhite;
        // Two empty pictures would also be equal, so each area must contain something drawn.
        EXPECT_GT(ink, 0) << r.x() << "," << r.y();
    }
    // The selection lets go of its box before TearDown deletes the view and the elements.
    v.Selection().Clear(&v);
}

// A frame round the drawing area shows that the keys go to the label; Tab
// there still selects the next element.
TEST_F(DesignViewTest, AFrameShowsThatTheViewHasTheKeyboard)
{
    CBox* first = addBox({50, 50, 100, 100});
    CBox* second = addBox({200, 50, 250, 100});
    CDesignView& v = makeView();
    v.activateWindow();
    // A widget has the keyboard focus only in an active window, so the focus checks below would
    // mean nothing without this.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&v));
    const QColor frame = v.palette().color(QPalette::Active, QPalette::Highlight);
    // Samples one pixel inside the left, top and bottom edges of the drawing area, halfway along
    // each, where the label does not reach.
    const auto edges = [&v] {
        const QImage image = v.viewport()->grab().toImage();
        const QRect area = v.DrawingArea();
        return QList<QColor>{image.pixelColor(area.left() + 1, area.center().y()),
                             image.pixelColor(area.center().x(), area.top() + 1),
                             image.pixelColor(area.center().x(), area.bottom() - 1)};
    };
    v.setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(v.hasFocus());
    EXPECT_EQ(edges(), QList<QColor>(3, frame));
    v.clearFocus();
    EXPECT_EQ(edges(), QList<QColor>(3, QColor(Qt::white)));

    // With the frame the keys still go to the label: Tab selects the next.
    v.setFocus(Qt::TabFocusReason);
    v.Selection().Select(&v, first);
    QTest::keyClick(&v, Qt::Key_Tab);
    // Tab moves on in list order, and the count of one shows that the new element replaces the old
    // selection instead of joining it.
    EXPECT_EQ(v.Selection().GetPrimary(), second);
    EXPECT_EQ(v.Selection().GetCount(), 1);
    EXPECT_TRUE(v.hasFocus());
}
