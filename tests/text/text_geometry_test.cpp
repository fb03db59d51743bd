// Geometry and drawing of the text element: creation by click and drag,
// resizing, turning, table cells, bounds, and drawing on screen and paper.
#include "text/text.h"

#include "model/box.h"
#include "model/helpers.h"
#include "model/preference_service.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <cmath>

namespace {

// The laid-out lines as plain strings in layout order, so that one comparison covers both their
// number and their texts.
QStringList lineTexts(const CText& t)
{
    QStringList out;
    for (const auto& line : t.Lines)
        out << line->GetText();
    return out;
}

// The rotation step preference for the lifetime of the scope.
class RotationStepScope
{
public:
    // The old step is read in the initialiser, before the body overwrites it. The preference is
    // held in radians, so 90 degrees goes in as about 1.571.
    explicit RotationStepScope(int degrees) : m_old(services::preferences().RotationAngle())
    {
        services::preferences().SetRotationAngle(degrees * kPi / 180.0);
    }
    ~RotationStepScope() { services::preferences().SetRotationAngle(m_old); }
    // Not copyable: a second object would put the old step back a second time, possibly over a
    // newer one.
    RotationStepScope(const RotationStepScope&) = delete;
    RotationStepScope& operator=(const RotationStepScope&) = delete;

private:
    // In radians, as the preference returned it, so the destructor hands it back without
    // converting.
    double m_old;
};

// A free text whose frame starts at (100, 100), dragged to (x, y).
void dragFreeText(CText& t, int x, int y)
{
    // The origin and an empty frame at the same point put the text in the state of a drag that has
    // just begun. TrackCreate then stretches the frame to (x, y), and EndCreate finishes the text
    // with its font sized to that frame.
    t.Origin = QPoint(100, 100);
    t.FormatRect = platform::Rect(100, 100, 100, 100);
    t.TrackCreate(nullptr, x, y, false);
    t.EndCreate(nullptr, 0);
}

// The element drawn into a white image at one pixel per 0.1 mm.
QImage render(CText& t, bool printer)
{
    QImage image(800, 600, QImage::Format_RGB32);
    image.fill(Qt::white);
    // Declared outside the if, because the printer scope must still be alive while Draw runs.
    // Inside the braces it would end before anything is painted.
    std::unique_ptr<PrinterDeviceScope> scope;
    if (printer)
        scope = std::make_unique<PrinterDeviceScope>(&image);
    QPainter dc(&image);
    t.Draw(dc, platform::Rect(0, 0, 800, 600));
    // The painter is ended before the image is handed back, so none is active on it when a test
    // reads its pixels.
    dc.end();
    return image;
}

// An exact comparison, so a faintly tinted edge pixel already counts as ink. An RGB32 image reads
// back as opaque, which matches the alpha that qRgb sets.
bool isWhite(const QImage& image, int x, int y)
{
    return image.pixel(x, y) == qRgb(255, 255, 255);
}

// Any pixel that is not white along the horizontal segment.
bool inkAlong(const QImage& image, int y, int x0, int x1)
{
    // Both ends belong to the segment, and x1 below x0 means no ink. The segment must lie inside
    // the 800 x 600 image, since QImage::pixel is undefined outside it.
    for (int x = x0; x <= x1; ++x)
        if (!isWhite(image, x, y))
            return true;
    return false;
}

} // namespace

// --- Creation ---

TEST(TextCreation, TheDefaultFontHasALineOf48)
{
    // The sums in the next test rest on these two numbers: 48 is the least height a dragged frame
    // gets, and 47 / 48 turns a line height into a font height.
    CText t;
    const TEXTMETRIC& tm = t.BaseFont.GetTextMetrics();
    EXPECT_EQ(t.BaseFont.lfHeight, 47);
    EXPECT_EQ(tm.tmHeight + tm.tmExternalLeading, 48);
}

TEST(TextCreation, AFreeTextDragSizesItsFontToTheFrame)
{
    // 200 x 40: first one line (48) high, then four lines fill it.
    CText low;
    dragFreeText(low, 300, 140);
    EXPECT_EQ(low.FormatRect, platform::Rect(100, 100, 300, 148));
    // A quarter of the 48 high frame is 12 for each line. The result, 11.75, is cut and not
    // rounded, hence 11.
    EXPECT_EQ(low.BaseFont.lfHeight, 11); // trunc(47 / 48 x 12)
    EXPECT_EQ(low.Origin, QPoint(100, 100));
    EXPECT_EQ(lineTexts(low), QStringList{low.SampleText});

    // 100 x 400: four average characters fill the width.
    CText narrow;
    dragFreeText(narrow, 200, 500);
    // 97 is the height the frame alone would give: 400 / 4 = 100 a line, and trunc(47 / 48 x 100)
    // = 97. At that size four average characters need 4 x 38 = 152, more than the 100 available,
    // so the width decides: 25 / 38 x 97 = 63.8, rounded to 64.
    CLogFont probe(narrow.BaseFont);
    probe.SetHeight(97);
    EXPECT_EQ(probe.GetTextMetrics().tmAveCharWidth, 38);
    EXPECT_EQ(narrow.BaseFont.lfHeight, 64); // trunc(100 x 0.25 / 38 x 97 + 0.5)

    // Dragged up and to the left: the origin is the frame's top-left.
    CText back;
    dragFreeText(back, 20, 30);
    EXPECT_EQ(back.Origin, QPoint(20, 30));
    EXPECT_EQ(back.FormatRect.topLeft(), QPoint(20, 30));

    // The height stays within the minimum and maximum.
    CText limited;
    // The limit has to be set before the drag, whose end sizes the font. A 1900 x 1900 frame would
    // give lines of 475, so the 30 can only come from the limit.
    limited.MaxHeight = 30;
    dragFreeText(limited, 2000, 2000);
    EXPECT_EQ(limited.BaseFont.lfHeight, 30);
}

TEST(TextCreation, AClickedTextShowsOneLine)
{
    CText t;
    t.PlaceAt(nullptr, 300, 400);
    t.SetSampleData(nullptr, QStringLiteral("first\nsecond"));
    // The sample has a line break, yet the text after it gets no line of its own in a text placed
    // by a click.
    EXPECT_EQ(lineTexts(t), QStringList{QStringLiteral("first")});
}

TEST(TextCreation, ATextBoxIsACopyFitTextFittingItsFrame)
{
    CText t;
    t.StartTextBox(nullptr, 100, 100);
    // Looked at before the drag goes on: it is the start of a text box that turns copy fit on, not
    // its end.
    EXPECT_EQ(t.CopyFitOn, 1);
    t.TrackCreate(nullptr, 600, 300, false);
    EXPECT_EQ(t.FormatRect, platform::Rect(100, 100, 600, 300));
    t.EndCreate(nullptr, 0);
    EXPECT_EQ(t.Origin, QPoint(100, 100));
    ASSERT_FALSE(t.Lines.empty());
    // The frame runs from x 100 to 600, so a line may be at most 500 wide and may not begin left
    // of 100.
    for (const auto& line : t.Lines) {
        EXPECT_LE(line->GetWidth(), 500);
        EXPECT_GE(line->GetOrigin().x(), 100);
    }
    EXPECT_LE(t.TextRect.bottom, 300);
    // Bounds is only brought up to date by CalcBounds. For an unturned copy-fit text it is the
    // whole frame, even where the lines fill less of it.
    t.CalcBounds(nullptr);
    EXPECT_EQ(t.Bounds, t.FormatRect);
}

// --- Resizing ---

TEST(TextResize, ACornerDragOfAnEmptyTextKeepsItInPlace)
{
    CText t;
    t.Origin = QPoint(300, 400);
    t.SetSampleData(nullptr, QString());
    // With a width of 0, a scale taken from the widths would be 50 / 0. Only the heights, 2 to 1,
    // can give the new font size.
    ASSERT_EQ(t.TextRect.width(), 0);
    const int height = t.BaseFont.lfHeight;
    // ApplyTracking works from the rectangle before the drag to the one after it, so a test sets
    // both in place of mouse moves.
    t.StartRect = t.TextRect;
    t.TrackRect = platform::Rect(t.TextRect.left, t.TextRect.top, t.TextRect.left + 50,
                                 t.TextRect.top + 2 * t.TextRect.height());
    t.ApplyTracking(nullptr);
    EXPECT_EQ(t.Origin, QPoint(300, 400));
    // Font heights are whole numbers, so doubling may be off by one.
    EXPECT_NEAR(t.BaseFont.lfHeight, 2 * height, 1);
}

TEST(TextResize, ACopyFitFrameFollowsTheDragAndStaysOneLineHigh)
{
    CText t;
    t.StartTextBox(nullptr, 100, 100);
    t.TrackCreate(nullptr, 600, 300, false);
    t.EndCreate(nullptr, 0);
    // The start must be the frame as it now stands, because the drag is taken relative to it. The
    // same holds before the second drag.
    t.StartRect = t.FormatRect;
    t.TrackRect = platform::Rect(100, 100, 1100, 300);
    t.ApplyTracking(nullptr);
    EXPECT_EQ(t.FormatRect, platform::Rect(100, 100, 1100, 300));
    // Squeezed below one line: grown back to the minimum.
    t.StartRect = t.FormatRect;
    t.TrackRect = platform::Rect(100, 100, 1100, 101);
    t.ApplyTracking(nullptr);
    // The least height is that of a line as laid out after the drag, so it is read from the new
    // layout and not written as a number.
    EXPECT_GE(t.FormatRect.height(), t.Lines[0]->GetHeight());
}

TEST(TextResize, TheQuadrantDecidesWhereTheOriginGoes)
{
    // The start rectangle (100, 100, 300, 200) moved by (10, 20).
    struct Case
    {
        int angle;
        QPoint before, after;
    };
    // The origin is the corner where the turned text begins, going clockwise round the start
    // rectangle: top-left at 0, top-right (300, 100) at 90, bottom-right at 180 and bottom-left at
    // 270. Each case then adds the same (10, 20).
    const Case cases[] = {{0, {100, 100}, {110, 120}},
                          {90, {300, 100}, {310, 120}},
                          {180, {300, 200}, {310, 220}},
                          {270, {100, 200}, {110, 220}}};
    for (const Case& c : cases) {
        CText t;
        t.CopyFitOn = 1;
        t.BaseFont.SetAngle(c.angle);
        t.Origin = c.before;
        t.FormatRect =
            platform::Rect(c.before.x(), c.before.y(), c.before.x() + 200, c.before.y() + 100);
        t.StartRect = platform::Rect(100, 100, 300, 200);
        // Moved without a change of size, so the frame must stay 200 x 100 even at 90 and 270,
        // where a turned text swaps the roles of width and height.
        t.TrackRect = t.StartRect.translated(10, 20);
        t.ApplyTracking(nullptr);
        EXPECT_EQ(t.Origin, c.after) << c.angle;
        EXPECT_EQ(t.FormatRect.width(), 200) << c.angle;
        EXPECT_EQ(t.FormatRect.height(), 100) << c.angle;
    }
}

TEST(TextResize, ABorderedFreeTextKeepsItsProportionsInsideTheBorder)
{
    CText t;
    t.Origin = QPoint(100, 100);
    t.CreateBorder(nullptr);
    t.Border->Thickness = 5;
    t.HorzMargin = 10;
    t.VertMargin = 20;
    // Set last, because this lays the text out, and the rectangles read below have to include the
    // thickness and margins given above.
    t.SetSampleData(nullptr, QStringLiteral("Proportions"));
    // The proportions are those of the text alone. The border and margins keep their size in a
    // drag, so the ratio of the outer rectangle may change.
    const double b = double(t.TextRect.width()) / t.TextRect.height();
    EXPECT_TRUE(t.KeepsAspectRatio());
    t.StartRect = t.BorderRect;
    t.ActiveHandle = HandleBottomRight;
    // 400 wider but only 10 higher: far from the old proportions, so the constraint has real work
    // to do.
    t.TrackRect = platform::Rect(t.BorderRect.left, t.BorderRect.top, t.BorderRect.right + 400,
                                 t.BorderRect.bottom + 10);
    t.ConstrainAspectRatio();
    // Thickness plus margin is taken off each side: 5 + 10 = 15 across and 5 + 20 = 25 down.
    const platform::Rect inner = t.TrackRect.inflated(-15, -25);
    EXPECT_NEAR(double(inner.width()) / inner.height(), b, 0.05);
    // The bottom-right handle is the one being dragged, so the opposite corner has to hold still.
    EXPECT_EQ(t.TrackRect.topLeft(), t.BorderRect.topLeft());
}

TEST(TextResize, HandlesAndProportionsOfFreeAndCopyFitTexts)
{
    CText free;
    EXPECT_TRUE(free.KeepsAspectRatio());
    EXPECT_FALSE(free.CanUseHandle(HandleRight));
    EXPECT_TRUE(free.CanUseHandle(HandleBottomRight));
    CText box;
    box.CopyFitOn = 1;
    EXPECT_FALSE(box.KeepsAspectRatio());
    EXPECT_TRUE(box.CanUseHandle(HandleRight));
    // At 45 degrees, which is no quarter turn, a copy-fit text behaves like a free one: it keeps
    // its proportions and gives up the side handles.
    box.BaseFont.SetAngle(45);
    EXPECT_TRUE(box.KeepsAspectRatio());
    EXPECT_FALSE(box.CanUseHandle(HandleRight));
}

// --- Turning ---

TEST(TextRotation, TheStepOfThePreferences)
{
    const RotationStepScope step(8);
    CText t;
    t.SetSampleData(nullptr, QStringLiteral("Turn"));
    t.Rotate(nullptr);
    // The step is stored as about 0.1396 radians, and whole degrees have to come back out of it
    // without loss: 8, then 16 and not 15.
    EXPECT_EQ(t.GetAngle(), 8);
    t.Rotate(nullptr);
    EXPECT_EQ(t.GetAngle(), 16);
    // The lines' runs are drawn in the turned font.
    EXPECT_EQ(t.Lines[0]->GetRuns()[0]->GetFont()->GetAngle(), 16);
}

TEST(TextRotation, ATurnedTextLosesItsBorderForGood)
{
    const RotationStepScope step(90);
    CText t;
    t.CreateBorder(nullptr);
    t.SetSampleData(nullptr, QStringLiteral("Boxed"));
    t.Rotate(nullptr);
    EXPECT_EQ(t.GetAngle(), 90);
    EXPECT_FALSE(t.Border);
    // Three more quarter turns make 360, which wraps to 0. Being upright again does not bring the
    // border back.
    for (int i = 0; i < 3; ++i)
        t.Rotate(nullptr);
    EXPECT_EQ(t.GetAngle(), 0);
    EXPECT_FALSE(t.Border);
}

TEST(TextRotation, AboutAPointTheOriginAndFrameFollow)
{
    const RotationStepScope step(90);
    CText t;
    t.CopyFitOn = 1;
    t.Origin = QPoint(200, 100);
    t.FormatRect = platform::Rect(200, 100, 500, 200);
    t.SetSampleData(nullptr, QStringLiteral("Around"));
    // The origin lies 100 to the right of the centre (100, 100). A clockwise quarter turn puts it
    // 100 below, at (100, 200).
    t.RotateAbout(nullptr, 100, 100);
    EXPECT_EQ(t.Origin, QPoint(100, 200));
    // The frame is kept unturned: it moves with the origin and stays 300 x 100. The angle only
    // shows in the bounds, where the 300 run down from 200 to 500 and the 100 run left from 100 to
    // 0.
    EXPECT_EQ(t.FormatRect, platform::Rect(100, 200, 400, 300));
    t.CalcBounds(nullptr);
    // The frame turned about its top-left: now below and to the left of it.
    EXPECT_EQ(t.Bounds, platform::Rect(0, 200, 100, 500));
}

// --- Table cells ---

TEST(TextCells, ATextFillsItsCellAtEveryQuarterTurn)
{
    const platform::Rect cell(100, 100, 400, 200);
    struct Case
    {
        int angle;
        QPoint origin;
        int width, height;
    };
    // 95 and 300 are no quarter turns; the text is set to 90 and 270 to fit the cell. At those
    // angles the frame is 100 x 300, the cell's 300 x 100 swapped, so that once turned about its
    // origin it covers the cell exactly.
    const Case cases[] = {{0, {100, 100}, 300, 100},
                          {95, {400, 100}, 100, 300},
                          {180, {400, 200}, 300, 100},
                          {300, {100, 200}, 100, 300}};
    for (const Case& c : cases) {
        CText t;
        t.BaseFont.SetAngle(c.angle);
        t.SetBounds(nullptr, cell);
        EXPECT_EQ(t.CopyFitOn, 1);
        EXPECT_EQ(t.GetAngle() % 90, 0) << c.angle;
        EXPECT_EQ(t.Origin, c.origin) << c.angle;
        EXPECT_EQ(t.FormatRect.width(), c.width) << c.angle;
        EXPECT_EQ(t.FormatRect.height(), c.height) << c.angle;
        t.CalcBounds(nullptr);
        EXPECT_EQ(t.Bounds, cell) << c.angle;
    }
}

// --- Drawing ---

TEST(TextDrawing, TheDottedFrameOnlyOnScreenAtDesignTime)
{
    CText t;
    // The small font and top alignment keep the glyphs away from y 400, so ink found there can
    // only be the frame's bottom edge.
    t.MaxHeight = 60;
    t.VertJustify = JustifyTop;
    t.StartTextBox(nullptr, 100, 100);
    t.TrackCreate(nullptr, 600, 400, false);
    t.EndCreate(nullptr, 0);
    t.TextColour = RGB(0, 0, 255);
    // The frame's bottom edge lies well below the text.
    ASSERT_LT(t.TextRect.bottom, 300);
    EXPECT_TRUE(inkAlong(render(t, false), 400, 100, 600));
    EXPECT_FALSE(inkAlong(render(t, true), 400, 100, 600));
    // Data entry is one bit among the state flags, so it is set and cleared without touching the
    // others.
    t.State |= StateDataEntry;
    EXPECT_FALSE(inkAlong(render(t, false), 400, 100, 600));
    t.State &= ~StateDataEntry;
    t.IsChild = 1;
    EXPECT_FALSE(inkAlong(render(t, false), 400, 100, 600));
}

TEST(TextDrawing, TheBackgroundFillsOnlyANonEmptyText)
{
    for (const bool copyFit : {false, true}) {
        CText t;
        t.CopyFitOn = copyFit;
        t.Origin = QPoint(100, 100);
        t.FormatRect = platform::Rect(100, 100, 700, 500);
        t.ColouredBackground = 1;
        t.BackgroundColour = RGB(255, 255, 0);
        // A free text is filled over the rectangle round its lines, a copy-fit text over its whole
        // frame.
        t.SetSampleData(nullptr, QStringLiteral("Hi"));
        // A point inside the rectangle that no glyph covers.
        const platform::Rect r = copyFit ? t.FormatRect : t.TextRect;
        const QPoint inside(r.right - 2, r.bottom - 2);
        for (const bool printer : {false, true}) {
            const QImage image = render(t, printer);
            EXPECT_EQ(image.pixel(inside), qRgb(255, 255, 0)) << copyFit << printer;
        }
        t.SetSampleData(nullptr, QString());
        for (const bool printer : {false, true}) {
            const QImage image = render(t, printer);
            // For the copy-fit text (300, 300) lies well inside the frame of 100 to 700 by 100 to
            // 500, so white here means that the frame was left unfilled.
            EXPECT_TRUE(isWhite(image, 300, 300)) << copyFit << printer;
        }
    }
}

TEST(TextDrawing, AnEmptyBorderedTextShowsItsBoxAtDesignTimeOnly)
{
    CText t;
    t.Origin = QPoint(200, 200);
    t.CreateBorder(nullptr);
    t.Border->Thickness = 4;
    t.HorzMargin = 20;
    t.VertMargin = 20;
    t.SetSampleData(nullptr, QString());
    // One unit below the top of a border 4 thick, so the row runs through the top edge itself.
    const int y = t.BorderRect.top + 1;
    const int x0 = t.BorderRect.left, x1 = t.BorderRect.right;
    EXPECT_TRUE(inkAlong(render(t, false), y, x0, x1));
    EXPECT_FALSE(inkAlong(render(t, true), y, x0, x1));
    t.State |= StateDataEntry;
    EXPECT_FALSE(inkAlong(render(t, false), y, x0, x1));
    // With text, paper shows the box too.
    t.State &= ~StateDataEntry;
    t.SetSampleData(nullptr, QStringLiteral("Boxed"));
    EXPECT_TRUE(
        inkAlong(render(t, true), t.BorderRect.top + 1, t.BorderRect.left, t.BorderRect.right));
}

TEST(TextDrawing, LinesOverflowingTheFrameAreDrawnInFull)
{
    CText t;
    t.CopyFitOn = 1;
    // This floor stops copy fit from shrinking the word until it fits a frame only 60 wide, which
    // is what forces the overflow.
    t.MinHeight = t.BaseFont.SnapHeight(40);
    t.Origin = QPoint(100, 100);
    t.FormatRect = platform::Rect(100, 100, 160, 300);
    t.SetSampleData(nullptr, QStringLiteral("Overflowing"));
    ASSERT_GT(t.TextRect.right, 200);
    // Drawn as for paper, where the dotted frame is left out and cannot be taken for a glyph.
    const QImage image = render(t, true);
    bool beyond = false;
    // The search starts at x 180, 20 beyond the frame's right edge at 160. Glyphs clipped to the
    // frame would leave that strip white.
    for (int y = 100; y < 160 && !beyond; ++y)
        beyond = inkAlong(image, y, 180, t.TextRect.right);
    EXPECT_TRUE(beyond);
}
