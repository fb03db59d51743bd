/*
 * Exercises CGuideCtrl against a fake view and fake rulers, then the sheet that edits its
 * settings. The view's transform sets the zoom, and the fakes record calls for the expectations to
 * read back. A guide starts with BeginGuide, which makes it CurrentGuide, and is put down by
 * EndGuideDrag, which clears that pointer so that the next can start. Positions and intervals are
 * logical units of 0.1 mm, while the tolerance for catching a guide is in pixels, so many expected
 * numbers depend on the scale given to the view.
 */
#include "designer/guide_ctrl.h"
#include "designer/layout_guides_dlg.h"

#include "model/helpers.h"
#include "platform/profile.h"
#include "support/message_capture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QTabWidget>

#include <gtest/gtest.h>

#include <array>

using platform::Profile;

namespace {

// Keeps the last value or a count for each call, so a test can tell a ruler that was told
// something from one left alone.
class FakeRuler : public RulerControl
{
public:
    void SetUnits(int u) override { units = u; }
    void Rescale() override { ++rescales; }
    void SetHidden(bool h) override { hidden = h; }
    int GetThickness() const override { return 0; }
    void SetGuideCursor() override { guideCursor = true; }
    void SetArrowCursor() override { guideCursor = false; }
    void DestroyRuler() override { destroyed = true; }

    // Neither of the unit values the tests use, 0 and 1, so a ruler that was never created still
    // reads -1.
    int units = -1;
    int rescales = 0;
    bool hidden = false;
    bool guideCursor = false;
    bool destroyed = false;
};

// A view of scale pixels per logical unit with its origin at (0, 0).
class FakeView : public GuideView
{
public:
    explicit FakeView(double scale = 1.0) : m(QTransform::fromScale(scale, scale)) {}
    QTransform mapping() const override { return m; }
    void invalidateRect(const QRect& r, bool erase) override { invalidated.push_back({r, erase}); }
    QRect DrawingArea() const override { return area; }
    RulerControl* CreateRuler(int type, int units) override
    {
        // The default failAt of -1 matches no ruler type, as the types index the array below. A
        // failing call returns before it touches the ruler's units.
        if (type == failAt)
            return nullptr;
        rulers[size_t(type)].units = units;
        // Points into the view's own array, so the pointers the controller holds are good only
        // while the view lives.
        return &rulers[size_t(type)];
    }
    void InvalidateAll(bool) override { ++repaints; }
    void SendCommand(int id) override { commands.push_back(id); }
    QWidget* DialogParent() override { return nullptr; }

    QTransform m;
    QRect area{0, 0, 800, 600};
    int failAt = -1;
    std::array<FakeRuler, 3> rulers;
    std::vector<std::pair<QRect, bool>> invalidated;
    std::vector<int> commands;
    int repaints = 0;
};

// Removes what an earlier run left under this name, so the values a test reads are defaults or its
// own writes. Call it before the Profile is opened on the path, as the tests do by nesting the
// calls.
QString freshStore(const char* name)
{
    const QString path = Profile::programFile(QString::fromLatin1(name));
    QFile::remove(path);
    return path;
}

} // namespace

TEST(GuideSettings, DefaultsAndRoundTrip)
{
    Profile empty(freshStore("GuideDefaults"));
    CGuideCtrl g;
    // Set to the opposite of the default first, so the 1 expected below must come from
    // LoadSettings and not from construction.
    g.ShowMargins = 0;
    EXPECT_EQ(g.LoadSettings(empty), 0);
    EXPECT_EQ(g.ShowGrid, 0);
    EXPECT_EQ(g.SnapToGrid, 0);
    EXPECT_EQ(g.SnapToGuides, 1);
    EXPECT_EQ(g.GridIntervalX, 10);
    EXPECT_EQ(g.GridIntervalY, 10);
    EXPECT_EQ(g.ShowMargins, 1);
    EXPECT_EQ(g.ShowRuler, 1);

    Profile store(freshStore("GuideRoundTrip"));
    g.ShowGrid = 1, g.SnapToGrid = 1, g.SnapToGuides = 0, g.GridIntervalX = 25;
    g.GridIntervalY = 50, g.ShowMargins = 0, g.ShowRuler = 0, g.DisplayUnits = 1;
    g.SaveSettings(store);
    // Reads the raw keys to pin the section and key names, which a round trip alone would not
    // notice changing on both sides. Each fallback differs from the expected value, so a missing
    // key fails too.
    EXPECT_EQ(store.readInt("grid", "GridIntervalX", 0), 25);
    EXPECT_EQ(store.readInt("ruler", "DisplayUnits", 0), 1);
    EXPECT_EQ(store.readInt("margins", "ShowMargins", 1), 0);
    // A second controller, since g already holds the saved values and would pass without loading
    // anything.
    CGuideCtrl h;
    EXPECT_EQ(h.LoadSettings(store), 1);
    EXPECT_EQ(h.ShowGrid, 1);
    EXPECT_EQ(h.SnapToGrid, 1);
    EXPECT_EQ(h.SnapToGuides, 0);
    EXPECT_EQ(h.GridIntervalX, 25);
    EXPECT_EQ(h.GridIntervalY, 50);
    EXPECT_EQ(h.ShowMargins, 0);
    EXPECT_EQ(h.ShowRuler, 0);
    // Guides are never stored.
    EXPECT_TRUE(store.valueNames("guides").isEmpty());
}

// An interval of 0 or less would loop for ever in the grid drawing.
TEST(GuideSettings, IntervalsReadAreKeptInRange)
{
    struct Case
    {
        int stored;
        int loaded;
    };
    // Values outside 10 to 10000 go to the nearer end: 5 becomes 10 and 20000 becomes 10000. Both
    // ends are themselves allowed.
    for (const Case c : {Case{0, 10}, Case{-5, 10}, Case{5, 10}, Case{10, 10}, Case{10000, 10000},
                         Case{20000, 10000}}) {
        Profile store(freshStore("GuideIntervals"));
        store.writeInt("grid", "GridIntervalX", c.stored);
        store.writeInt("grid", "GridIntervalY", c.stored);
        CGuideCtrl g;
        g.LoadSettings(store);
        EXPECT_EQ(g.GridIntervalX, c.loaded) << c.stored;
        EXPECT_EQ(g.GridIntervalY, c.loaded) << c.stored;
        // A scale this small makes the step double many times. With 4 pixels per mm, 2 mm would be
        // 8 pixels or 8000 units, so 10 would grow to 10240. An interval of 0 would stay 0 when
        // doubled.
        FakeView view(0.001);
        g.UpdateScale(&view); // ends
        EXPECT_GE(g.GridStepX, c.loaded);
    }
}

// The results follow (v + 5) / 10 * 10 with integer division truncating toward zero. 14 gives 19 /
// 10 = 1, so 10; -14 gives -9 / 10 = 0; -15 gives -10 / 10 = -1, so -10. The cell of 0 therefore
// spans -14 to 4, 19 values, where the others span 10.
TEST(GuideSnapping, PointsSnapToTheGridCellsOfTrunc)
{
    CGuideCtrl g;
    EXPECT_EQ(g.SnapPoint(14, 15), QPoint(14, 15)); // snapping off
    g.SnapToGrid = 1;
    EXPECT_EQ(g.SnapPoint(14, 15), QPoint(10, 20));
    EXPECT_EQ(g.SnapPoint(-15, -14), QPoint(-10, 0));
    for (int v = 5; v <= 14; ++v)
        EXPECT_EQ(g.SnapPoint(v, v), QPoint(10, 10)) << v;
    for (int v = -14; v <= 4; ++v)
        EXPECT_EQ(g.SnapPoint(v, v), QPoint(0, 0)) << v;
    for (int v = -24; v <= -15; ++v)
        EXPECT_EQ(g.SnapPoint(v, v), QPoint(-10, -10)) << v;
    EXPECT_EQ(g.SnapPoint(-25, 15), QPoint(-20, 20));
    // The configured intervals, whatever the drawn step.
    g.GridIntervalX = 25, g.GridIntervalY = 40, g.GridStepX = 200;
    // 38 is past the middle between 25 and 50, so it goes to 50; 59 is just short of the middle
    // between 40 and 80, so it goes to 40. With the drawn step of 200, 38 would have gone to 0.
    EXPECT_EQ(g.SnapPoint(38, 59), QPoint(50, 40));
    // Through the element model's service.
    EXPECT_EQ(static_cast<GuideService&>(g).SnapPoint(nullptr, QPoint(12, 61)), QPoint(0, 80));
}

TEST(GuideSnapping, RectanglesSnapToTheFirstGuideTopBeforeBottom)
{
    CGuideCtrl g;
    FakeView view(2.0); // 10 pixels are 5 units
    // Writes the position directly, so no grid snapping alters it. The ASSERT leaves only the
    // lambda when it fails, not the test.
    auto addGuide = [&](int kind, int position) {
        ASSERT_TRUE(g.BeginGuide(&view, kind));
        g.CurrentGuide->position = position;
        g.EndGuideDrag(&view);
    };
    // Takes the rectangle by value because SnapRect changes its argument in place; each
    // expectation starts from its own literal.
    auto snapped = [&](platform::Rect r) {
        g.SnapRect(view.mapping(), r);
        return r;
    };
    // No guides: untouched.
    EXPECT_EQ(snapped({0, 103, 50, 160}), platform::Rect(0, 103, 50, 160));

    // Creation order decides, not distance: a top of 103 is 2 units from 105 and 3 from 100, yet
    // goes to 100. The whole rectangle moves by -3, so the bottom goes from 160 to 157 and the
    // height stays.
    addGuide(GuideHorizontal, 100);
    addGuide(GuideHorizontal, 105);
    // Both guides catch the top: the first created wins.
    EXPECT_EQ(snapped({0, 103, 50, 160}), platform::Rect(0, 100, 50, 157));
    // The first guide catches the bottom, the second the top: the first
    // guide's bottom rule wins.
    EXPECT_EQ(snapped({0, 50, 50, 104}), platform::Rect(0, 46, 50, 100));
    // Tolerance ends included, and no further.
    EXPECT_EQ(snapped({0, 95, 50, 120}), platform::Rect(0, 100, 50, 125));
    // The top is 6 units from the guide at 105, one past the tolerance, and the bottom is 15 away,
    // so nothing moves.
    EXPECT_EQ(snapped({0, 111, 50, 120}), platform::Rect(0, 111, 50, 120));
    // One guide: top before bottom.
    CGuideCtrl one;
    // Both edges are 3 units from the guide. The top rule moves the rectangle by +3; the bottom
    // rule would have given 94 to 100. The guide is still being dragged here and catches the
    // rectangle all the same.
    ASSERT_TRUE(one.BeginGuide(&view, GuideHorizontal));
    one.CurrentGuide->position = 100;
    platform::Rect r(0, 97, 50, 103);
    one.SnapRect(view.mapping(), r);
    EXPECT_EQ(r, platform::Rect(0, 100, 50, 106));

    // Across, independently of the vertical pass: left before right.
    addGuide(GuideVertical, 300);
    // The left edge moves by +4 to 300 and the top by -3 to 100, each with its opposite edge.
    EXPECT_EQ(snapped({296, 103, 340, 160}), platform::Rect(300, 100, 344, 157));
    EXPECT_EQ(snapped({250, 0, 303, 20}), platform::Rect(247, 0, 300, 20));
    // Through the element model's service, with the window's mapping.
    platform::Rect s(250, 0, 303, 20);
    static_cast<GuideService&>(g).SnapRect(&view, s);
    EXPECT_EQ(s, platform::Rect(247, 0, 300, 20));

    g.SnapToGuides = 0;
    EXPECT_EQ(snapped({0, 103, 50, 160}), platform::Rect(0, 103, 50, 160));
}

TEST(GuideGrid, StepsDoubleUntilTwoScreenMillimetres)
{
    // A global that other tests in the process share. The checks below use EXPECT so that the
    // restoring line at the end is reached; an ASSERT that failed would leave 4 behind.
    const QPointF saved = theScreenPixelsPerMm;
    theScreenPixelsPerMm = QPointF(4, 4);
    CGuideCtrl g;
    struct Case
    {
        double scale; // pixels per 0.1 mm: 0.4 is 100 %
        int step;
    };
    // 100 %: 2 mm is 20 units; 10 %: 200 units; 1000 %: 2 units.
    for (const Case c : {Case{0.4, 20}, Case{0.04, 320}, Case{4.0, 10}, Case{0.2, 40}}) {
        // 2 mm is 8 pixels here, so at 0.04 the step must reach 200 units: 10, 20, 40, 80, 160,
        // 320. The next case expects 10 from the same controller, so the step has to start again
        // from the interval and not from the last step.
        FakeView view(c.scale);
        g.UpdateScale(&view);
        EXPECT_EQ(g.GridStepX, c.step) << c.scale;
        EXPECT_EQ(g.GridStepY, c.step) << c.scale;
        EXPECT_EQ(view.repaints, 1);
    }
    // Each axis on its own, always a multiple of the interval.
    g.GridIntervalX = 15, g.GridIntervalY = 30;
    // 20 units are needed at this scale: 15 doubles once to 30, while 30 is already enough and
    // stays.
    FakeView view(0.4);
    g.UpdateScale(&view);
    EXPECT_EQ(g.GridStepX, 30);
    EXPECT_EQ(g.GridStepY, 30);
    theScreenPixelsPerMm = saved;
}

TEST(GuideGrid, DotsFallInsideTheLabelAndTheClip)
{
    CGuideCtrl g;
    const QTransform m = QTransform::fromTranslate(5, 5); // one pixel per unit
    QImage image(120, 60, QImage::Format_RGB32);
    // The painter ends when the lambda returns, before the pixels are read, and each call starts
    // from a white image.
    auto render = [&](const QRect& clip) {
        image.fill(Qt::white);
        QPainter p(&image);
        g.DrawGrid(p, m, clip, 100, 40);
    };
    render(image.rect());
    EXPECT_EQ(image.pixel(15, 25), QColor(Qt::white).rgb()); // grid off
    g.ShowGrid = 1;
    render(image.rect());
    // Unit 0 lies at pixel 5, so pixel (15, 25) is unit (10, 20) and (95, 35) is unit (90, 30),
    // the last dot inside a label of 100 by 40. Pixels 105 across and 45 down would be units 100
    // and 40, the edges themselves.
    EXPECT_EQ(image.pixel(5, 5), QColor(Qt::black).rgb());
    EXPECT_EQ(image.pixel(15, 25), QColor(Qt::black).rgb());
    EXPECT_EQ(image.pixel(16, 25), QColor(Qt::white).rgb());
    EXPECT_EQ(image.pixel(95, 35), QColor(Qt::black).rgb());
    // Nothing at the label's right and bottom edges or beyond.
    EXPECT_EQ(image.pixel(105, 25), QColor(Qt::white).rgb());
    EXPECT_EQ(image.pixel(15, 45), QColor(Qt::white).rgb());
    // The clip covers columns 40 to 69: the dot at 15 is left out and the one at 55, unit 50, is
    // drawn.
    render(QRect(40, 0, 30, 60));
    EXPECT_EQ(image.pixel(15, 25), QColor(Qt::white).rgb());
    EXPECT_EQ(image.pixel(55, 25), QColor(Qt::black).rgb());
}

TEST(Guides, DraggedOutOfARulerMovedAndDropped)
{
    CGuideCtrl g;
    FakeView view(0.5);
    ASSERT_TRUE(g.CreateRulers(&view));
    ASSERT_TRUE(g.BeginGuide(&view, GuideHorizontal));
    ASSERT_NE(g.CurrentGuide, nullptr);
    EXPECT_EQ(g.CurrentGuide->position, 0);
    // Only one guide at a time.
    EXPECT_FALSE(g.BeginGuide(&view, GuideVertical));
    EXPECT_EQ(g.Guides.size(), 1u);

    // Moving repaints the old line with erasing and the new one without.
    g.MoveGuide(&view, 40, 123);
    // A horizontal guide takes the y value and ignores the x of 40. Both are logical units, or 123
    // would have become 246 at this scale.
    EXPECT_EQ(g.CurrentGuide->position, 123);
    // The list has not been cleared since the start, so a count of 2 also shows that BeginGuide
    // invalidated nothing.
    ASSERT_EQ(view.invalidated.size(), 2u);
    EXPECT_TRUE(view.invalidated[0].second);
    EXPECT_FALSE(view.invalidated[1].second);
    // The strip of the new line: y = 123 units = 61.5 pixels, across the area.
    EXPECT_EQ(view.invalidated[1].first, LogicalRectToDevice(view.m, 0, 123, 1600, 123));
    g.SnapToGrid = 1;
    g.MoveGuide(&view, 40, 126);
    EXPECT_EQ(g.CurrentGuide->position, 130);

    // Dropped on the other ruler: nothing happens.
    EXPECT_FALSE(g.RemoveCurrentGuide(&view, GuideVertical));
    EXPECT_NE(g.CurrentGuide, nullptr);
    // Dropped in the view: it stays; the top ruler gets the arrow back.
    view.rulers[RulerTop].guideCursor = true;
    g.EndGuideDrag(&view);
    EXPECT_EQ(g.CurrentGuide, nullptr);
    EXPECT_FALSE(view.rulers[RulerTop].guideCursor);
    EXPECT_EQ(g.Guides.size(), 1u);

    // Picked within 5 pixels (10 units), its ruler shows the guide cursor.
    EXPECT_EQ(g.GuideAt(&view, 0, 141), -1);
    // The guide lies at 130, so 140 is exactly 10 units away and still counts, while 141 does not.
    // GuideAt only looks; PickGuide also makes the guide current, as the next lines show.
    EXPECT_EQ(g.GuideAt(&view, 0, 140), GuideHorizontal);
    EXPECT_EQ(g.CurrentGuide, nullptr);
    EXPECT_EQ(g.PickGuide(&view, 500, 121), GuideHorizontal);
    // CurrentGuide is a plain pointer to an object that Guides owns, so removing the guide must
    // also clear it.
    EXPECT_EQ(g.CurrentGuide, g.Guides[0].get());
    EXPECT_TRUE(view.rulers[RulerTop].guideCursor);
    EXPECT_FALSE(view.rulers[RulerLeft].guideCursor);
    // Dropped on its own ruler: deleted.
    EXPECT_TRUE(g.RemoveCurrentGuide(&view, GuideHorizontal));
    EXPECT_TRUE(g.Guides.empty());
    EXPECT_EQ(g.CurrentGuide, nullptr);
    EXPECT_FALSE(g.RemoveCurrentGuide(&view, GuideHorizontal));

    // The first guide in creation order is picked.
    for (int x : {200, 204}) {
        ASSERT_TRUE(g.BeginGuide(&view, GuideVertical));
        g.CurrentGuide->position = x;
        g.EndGuideDrag(&view);
    }
    // 203 is nearer to 204 than to 200, yet the guide at 200 is taken because it was created
    // first.
    EXPECT_EQ(g.PickGuide(&view, 203, 0), GuideVertical);
    EXPECT_EQ(g.CurrentGuide, g.Guides[0].get());
    EXPECT_TRUE(view.rulers[RulerLeft].guideCursor);
}

TEST(Guides, RulersCreatedInOrderUntilOneFails)
{
    CGuideCtrl g;
    g.DisplayUnits = 1;
    FakeView view;
    view.failAt = RulerLeft;
    EXPECT_FALSE(g.CreateRulers(&view));
    EXPECT_EQ(g.TopRuler, &view.rulers[RulerTop]);
    EXPECT_EQ(view.rulers[RulerTop].units, 1);
    EXPECT_EQ(g.LeftRuler, nullptr);
    EXPECT_EQ(g.CornerBox, nullptr);
    // Still -1, so the corner box was never asked for once the left ruler failed.
    EXPECT_EQ(view.rulers[RulerCorner].units, -1);
    // Has to cope with the two rulers that are still null.
    g.DestroyRulers();
    EXPECT_TRUE(view.rulers[RulerTop].destroyed);
    EXPECT_EQ(g.TopRuler, nullptr);
}

TEST(Guides, DisplayUnitsToggleAndTellTheRulersAndTheFrame)
{
    CGuideCtrl g;
    FakeView view;
    ASSERT_TRUE(g.CreateRulers(&view));
    g.ToggleDisplayUnits(&view);
    EXPECT_EQ(g.DisplayUnits, 1);
    for (const FakeRuler& r : view.rulers)
        EXPECT_EQ(r.units, 1);
    g.ToggleDisplayUnits(&view);
    EXPECT_EQ(g.DisplayUnits, 0);
    EXPECT_EQ(view.rulers[RulerCorner].units, 0);
    EXPECT_EQ(view.commands, (std::vector<int>{IdDisplayUnitsChanged, IdDisplayUnitsChanged}));
}

TEST(LayoutGuidesSheet, ValuesInTheUnitsFromBeforeTheSheet)
{
    CGuideCtrl g;
    FakeView view(0.4);
    g.GridIntervalX = 127, g.GridIntervalY = 254, g.DisplayUnits = 1;
    ASSERT_TRUE(g.CreateRulers(&view));
    LayoutGuideSettings v = g.SheetValues();
    // 127 units are 12.7 mm, which is 0.5 inch, and 254 units are 1 inch.
    EXPECT_DOUBLE_EQ(v.IntervalX, 0.5);
    EXPECT_DOUBLE_EQ(v.IntervalY, 1.0);
    EXPECT_EQ(v.DisplayUnits, 1);

    // The user types 0.5 and 2 and switches to centimetres in the same
    // sheet: the intervals are still inches.
    v.IntervalX = 0.5, v.IntervalY = 2, v.DisplayUnits = 0, v.ShowRuler = 0;
    v.ShowGrid = 1, v.SnapToGrid = 1, v.SnapToGuides = 0, v.ShowMargins = 0;
    // The intervals must be converted with the units g still holds before the new ones are taken:
    // 2 inches become 508. Read as millimetres, 0.5 would be 5 units and end up at the minimum of
    // 10.
    g.ApplySheetValues(&view, v);
    EXPECT_EQ(g.GridIntervalX, 127); // 12.7 mm
    EXPECT_EQ(g.GridIntervalY, 508); // 50.8 mm
    EXPECT_EQ(g.DisplayUnits, 0);
    EXPECT_EQ(g.ShowGrid, 1);
    EXPECT_EQ(g.SnapToGrid, 1);
    EXPECT_EQ(g.SnapToGuides, 0);
    EXPECT_EQ(g.ShowMargins, 0);
    EXPECT_EQ(g.ShowRuler, 0);
    for (const FakeRuler& r : view.rulers) {
        EXPECT_EQ(r.units, 0);
        EXPECT_TRUE(r.hidden);
    }
    // Many settings change in one apply, but the top ruler rescales once and the view repaints
    // once.
    EXPECT_EQ(view.rulers[RulerTop].rescales, 1);
    EXPECT_EQ(view.repaints, 1);
    // The view hears of the new units, as from the corner box.
    EXPECT_EQ(view.commands, std::vector<int>{IdDisplayUnitsChanged});
    // Grid steps follow the new intervals at the view's zoom.
    EXPECT_EQ(g.GridStepX, 127);

    // Millimetres with one decimal become whole tenths exactly.
    v = g.SheetValues();
    // Neither number has an exact binary form, so the conversion must not cut 2.3 down to 22. 0.7
    // mm comes to 7 units, below the minimum of 10.
    v.IntervalX = 2.3, v.IntervalY = 0.7;
    g.ApplySheetValues(&view, v);
    EXPECT_EQ(g.GridIntervalX, 23);
    EXPECT_EQ(g.GridIntervalY, 10);      // kept at the smallest interval
    EXPECT_EQ(view.commands.size(), 1u); // the units stayed
}

TEST(LayoutGuidesSheet, PagesStartPageAndValidation)
{
    EXPECT_EQ(CLayoutGuidesSheet::StartPageOf(IdLayoutGrid), CLayoutGuidesSheet::PageGrid);
    EXPECT_EQ(CLayoutGuidesSheet::StartPageOf(IdChangeGuideSettings), CLayoutGuidesSheet::PageGrid);
    EXPECT_EQ(CLayoutGuidesSheet::StartPageOf(IdLayoutMargins), CLayoutGuidesSheet::PageMargins);
    EXPECT_EQ(CLayoutGuidesSheet::StartPageOf(IdLayoutRuler), CLayoutGuidesSheet::PageRuler);

    LayoutGuideSettings v;
    v.IntervalX = 0.5, v.IntervalY = 1, v.DisplayUnits = 1, v.ShowMargins = 1;
    CLayoutGuidesSheet sheet(v, CLayoutGuidesSheet::PageRuler);
    EXPECT_EQ(sheet.windowTitle(), QStringLiteral("Layout Guides"));
    EXPECT_EQ(sheet.Tabs()->count(), 3);
    EXPECT_EQ(sheet.Tabs()->tabText(0), QStringLiteral("Grid"));
    EXPECT_EQ(sheet.Tabs()->tabText(1), QStringLiteral("Margins"));
    EXPECT_EQ(sheet.Tabs()->tabText(2), QStringLiteral("Ruler"));
    EXPECT_EQ(sheet.Tabs()->currentIndex(), CLayoutGuidesSheet::PageRuler);
    EXPECT_EQ(sheet.Grid()->m_horizontal->text(), QStringLiteral("0.5"));
    EXPECT_EQ(sheet.Grid()->m_unitsX->text(), QStringLiteral("inches"));
    EXPECT_EQ(sheet.RulerPage()->m_units->currentText(), QStringLiteral("Inches"));
    EXPECT_TRUE(sheet.Margins()->m_showMargins->isChecked());

    // Never cleared, so the message counts below run on across both sheets.
    MessageCapture capture;
    // Inches: 0.04 to 39.
    sheet.Grid()->m_horizontal->setText(QStringLiteral("40"));
    sheet.accept();
    // Rejected is also what a QDialog reports before it is closed, so this says that accept() did
    // not go through.
    EXPECT_EQ(sheet.result(), QDialog::Rejected);
    ASSERT_EQ(capture.messages.size(), 1);
    EXPECT_EQ(capture.messages[0].text,
              QStringLiteral("Please enter a number between 0.04 and 39."));
    // The sheet opened on the Ruler page; a bad entry brings its own page to the front.
    EXPECT_EQ(sheet.Tabs()->currentIndex(), CLayoutGuidesSheet::PageGrid);
    sheet.Grid()->m_horizontal->setText(QStringLiteral("abc"));
    sheet.accept();
    ASSERT_EQ(capture.messages.size(), 2);
    EXPECT_EQ(capture.messages[1].text, QStringLiteral("Please enter a number."));

    sheet.Grid()->m_horizontal->setText(QStringLiteral("0.04"));
    sheet.Grid()->m_showGrid->setChecked(true);
    // Switching units leaves the typed interval in inches: 0.04 passes as the lowest inch value,
    // though it would be too small in millimetres, and comes out of Values() unconverted.
    sheet.RulerPage()->m_units->setCurrentIndex(0);
    sheet.Margins()->m_showMargins->setChecked(false);
    sheet.accept();
    EXPECT_EQ(sheet.result(), QDialog::Accepted);
    EXPECT_EQ(capture.messages.size(), 2);
    const LayoutGuideSettings out = sheet.Values();
    EXPECT_DOUBLE_EQ(out.IntervalX, 0.04);
    EXPECT_EQ(out.ShowGrid, 1);
    EXPECT_EQ(out.DisplayUnits, 0);
    EXPECT_EQ(out.ShowMargins, 0);

    // Millimetres: 1 to 1000.
    v.DisplayUnits = 0, v.IntervalX = 5;
    CLayoutGuidesSheet metric(v, CLayoutGuidesSheet::PageGrid);
    EXPECT_EQ(metric.Grid()->m_unitsY->text(), QStringLiteral("mm"));
    // The horizontal value of 5 is in range, so the message comes from the vertical field, which
    // is checked as well.
    metric.Grid()->m_vertical->setText(QStringLiteral("0.5"));
    metric.accept();
    EXPECT_EQ(capture.messages.last().text,
              QStringLiteral("Please enter a number between 1 and 1000."));
    // The upper end is included. 1 and 1000 mm are 10 and 10000 units, the same range that
    // LoadSettings keeps intervals in.
    metric.Grid()->m_vertical->setText(QStringLiteral("1000"));
    metric.accept();
    EXPECT_EQ(metric.result(), QDialog::Accepted);
}
