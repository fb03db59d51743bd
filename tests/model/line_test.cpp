// The line element: outline, orientation, creation, tracking, handles,
// rotation, fitting into a rectangle, its record and its setters.
#include "test_shapes.h"

#include <QtEndian>

#include <climits>
#include <cmath>
#include <limits>

using platform::Rect;

namespace {

using Line = ShapeTest;

// Setting the fields leaves the derived ones stale: UpdateBounds works out Angle, Orientation,
// OutlinePoints and Bounds from the two ends and the thickness, so tests build their lines through
// here.
CLine lineOf(QPoint start, QPoint end, int thickness = 10)
{
    CLine l;
    l.Start = start;
    l.End = end;
    l.Thickness = thickness;
    l.UpdateBounds(nullptr);
    return l;
}

} // namespace

TEST_F(Line, OutlineOfAHorizontalLine)
{
    const CLine l = lineOf({0, 0}, {100, 0}, 10);
    // Points 0 to 5 run along the upper edge from start to end, 6 to 11 back along the lower one.
    // Each edge lies half the thickness, 5, from the line; points 1 and 2 lie half and a whole
    // thickness in from the start.
    const auto& o = l.OutlinePoints;
    EXPECT_EQ(o[0], QPoint(0, -5));
    EXPECT_EQ(o[2], QPoint(10, -5));
    EXPECT_EQ(o[3], QPoint(90, -5));
    EXPECT_EQ(o[5], QPoint(100, -5));
    EXPECT_EQ(o[6], QPoint(100, 5));
    EXPECT_EQ(o[9], QPoint(10, 5));
    EXPECT_EQ(o[11], QPoint(0, 5));
    EXPECT_EQ(o[1], QPoint(5, -5));
    EXPECT_EQ(l.Bounds, Rect(0, -5, 100, 5));
    EXPECT_DOUBLE_EQ(l.Angle, 0.0);
}

TEST_F(Line, OutlineOfADiagonalLineRoundsHalfAThickness)
{
    // 45 degrees, t = 10: c = s = trunc(3.5355 + 0.5) = 4.
    const CLine l = lineOf({0, 0}, {100, 100}, 10);
    // The offset (4, -4) is added to both ends for the first edge and taken from them for the
    // second: (100, 100) gives (104, 96) and (96, 104).
    EXPECT_EQ(l.OutlinePoints[0], QPoint(4, -4));
    EXPECT_EQ(l.OutlinePoints[5], QPoint(104, 96));
    EXPECT_EQ(l.OutlinePoints[6], QPoint(96, 104));
    EXPECT_EQ(l.OutlinePoints[11], QPoint(-4, 4));
    EXPECT_EQ(l.Bounds, Rect(-4, -4, 104, 104));
}

TEST_F(Line, APointLineHasAngleZeroAndHalfAThicknessAboveAndBelow)
{
    const CLine l = lineOf({50, 50}, {50, 50}, 7);
    EXPECT_DOUBLE_EQ(l.Angle, 0.0);
    // The half of 7 rounds up on both sides, so the outline is 8 high, from 46 to 54.
    EXPECT_EQ(l.OutlinePoints[0], QPoint(50, 46)); // c = trunc(3.5 + 0.5) = 4
    EXPECT_EQ(l.OutlinePoints[11], QPoint(50, 54));
    EXPECT_TRUE(l.IsHorizontal());
}

TEST_F(Line, OrientationNamesTheCornerOfTheStartPoint)
{
    struct Case
    {
        QPoint start, end;
        int orientation;
    };
    // 0 is the top-left corner, 90 top-right, 180 bottom-right and 270 bottom-left, with y growing
    // downwards. Level and upright lines have no such corner and are given one: rightwards counts
    // as 270, downwards as 90, upwards as 180.
    const Case cases[] = {
        {{0, 0}, {100, 50}, 0},   {{100, 0}, {0, 50}, 90}, {{100, 50}, {0, 0}, 180},
        {{0, 50}, {100, 0}, 270}, {{0, 0}, {100, 0}, 270}, {{0, 0}, {0, 100}, 90},
        {{0, 100}, {0, 0}, 180},
    };
    for (const Case& c : cases)
        EXPECT_EQ(lineOf(c.start, c.end).Orientation, c.orientation)
            << c.start.x() << "," << c.start.y() << " -> " << c.end.x() << "," << c.end.y();
}

TEST_F(Line, PlaceAndConstrainedDragMakeHorizontalOrVerticalLines)
{
    CLine l;
    l.PlaceAt(nullptr, 100, 100);
    EXPECT_EQ(l.Start, QPoint(100, 100));
    EXPECT_EQ(l.End, QPoint(100, 100));
    // A click alone leaves empty bounds: the design view drops such a line.
    EXPECT_TRUE(l.Bounds.isEmpty());
    // The longer way decides: 200 across against 30 down keeps y at 100, and the next call, 30
    // against 200, keeps x. Each call measures from Start, so the previous End has no effect.
    l.TrackCreate(nullptr, 300, 130, true);
    EXPECT_EQ(l.End, QPoint(300, 100));
    l.TrackCreate(nullptr, 130, 300, true);
    EXPECT_EQ(l.End, QPoint(100, 300));
    l.TrackCreate(nullptr, 130, 300, false);
    EXPECT_EQ(l.End, QPoint(130, 300));
    EXPECT_FALSE(l.Bounds.isEmpty());
}

TEST_F(Line, TrackingMovesTheEndsByOrientation)
{
    // The tracking rectangle's left edge moves by 1, top 2, right 30, bottom 40.
    struct Case
    {
        QPoint start, end, newStart, newEnd;
    };
    const Case cases[] = {
        {{0, 0}, {100, 50}, {1, 2}, {130, 90}}, // 0: start at the top-left
        {{100, 0}, {0, 50}, {130, 2}, {1, 90}}, // 90: top-right
        {{100, 50}, {0, 0}, {130, 90}, {1, 2}}, // 180: bottom-right
        {{0, 50}, {100, 0}, {1, 90}, {130, 2}}, // 270: bottom-left
    };
    for (const Case& c : cases) {
        // Without thickness the bounds are the plain rectangle of the two ends, which matches
        // StartRect below.
        CLine l = lineOf(c.start, c.end, 0);
        l.StartRect = {0, 0, 100, 50};
        l.TrackRect = {1, 2, 130, 90};
        // Each end takes the edges of its own corner. At orientation 90 the start is top-right, so
        // it gets the right edge 130 and the top 2, and the end gets 1 and 90.
        l.ApplyTracking(nullptr);
        EXPECT_EQ(l.Start, c.newStart) << l.Orientation;
        EXPECT_EQ(l.End, c.newEnd) << l.Orientation;
    }
}

// A stock change moves both ends by the same factor and keeps the thickness:
// a level or upright rule stays so, a sloped one keeps its direction. The
// first row is the 1.0 mm rule at 23.0 mm on a 100 x 50 mm label made 70 x 35.
TEST_F(Line, AStockChangeMovesBothEndsByTheSameFactor)
{
    // The old stock size, 100 x 50 mm, comes from the paper service; ScaleToStock is handed just
    // the new size.
    StockServices stock;
    stock.paper.width = 1000;
    stock.paper.height = 500;
    struct Case
    {
        QPoint start, end;
        int width, height;
        QPoint newStart, newEnd;
    };
    // The factor is new width over old width, with results rounded: 700 / 1000 = 0.7 takes 77 to
    // 53.9, stored as 54, and 712 to 498.4, stored as 498. In the last row the height grows by 1.8
    // but 1.4 is used, so y 350 becomes 490 and not 630.
    const Case cases[] = {
        {{77, 230}, {712, 230}, 700, 350, {54, 161}, {498, 161}},
        {{77, 230}, {712, 230}, 1400, 700, {108, 322}, {997, 322}},
        {{300, 77}, {300, 412}, 700, 350, {210, 54}, {210, 288}},
        {{300, 77}, {300, 412}, 1400, 700, {420, 108}, {420, 577}},
        {{100, 100}, {600, 350}, 700, 350, {70, 70}, {420, 245}},
        {{600, 350}, {100, 100}, 1400, 900, {840, 490}, {140, 140}}, // across decides
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.start.x() << ',' << c.start.y() << " to " << c.width);
        CLine l = lineOf(c.start, c.end, 10);
        const double angle = l.Angle;
        l.ScaleToStock(nullptr, c.width, c.height);
        EXPECT_EQ(l.Start, c.newStart);
        EXPECT_EQ(l.End, c.newEnd);
        EXPECT_EQ(l.Thickness, 10);
        EXPECT_DOUBLE_EQ(l.Angle, angle);
        EXPECT_EQ(l.Bounds, lineOf(c.newStart, c.newEnd, 10).Bounds);
        EXPECT_FALSE(l.State & (StateSelected | StatePrimary | StateTracking));
    }
}

TEST_F(Line, MoveThroughTheBaseKeepsTheLength)
{
    CLine l = lineOf({10, 20}, {110, 20}, 10);
    l.State = StateSelected;
    l.BeginMove(nullptr);
    // The arguments are offsets, not a position: (10, 20) plus (40, 30) gives (50, 50), and the
    // end shifts by the same amount.
    l.TrackMove(nullptr, 40, 30);
    l.EndMove(nullptr);
    EXPECT_EQ(l.Start, QPoint(50, 50));
    EXPECT_EQ(l.End, QPoint(150, 50));
}

TEST_F(Line, HandlesFollowTheDirection)
{
    const CLine horizontal = lineOf({0, 0}, {100, 0});
    const CLine vertical = lineOf({0, 0}, {0, 100});
    const CLine diagonal = lineOf({0, 0}, {100, 100});
    // A level line offers its left and right handles and an upright one its top and bottom, the
    // two that lie at its ends; a sloped line offers all eight.
    for (int h = 0; h < 8; ++h) {
        EXPECT_EQ(horizontal.CanUseHandle(h), h == HandleRight || h == HandleLeft) << h;
        EXPECT_EQ(vertical.CanUseHandle(h), h == HandleTop || h == HandleBottom) << h;
        EXPECT_TRUE(diagonal.CanUseHandle(h)) << h;
    }
}

TEST_F(Line, RotateTurnsAboutTheStartAndWrapsPastAHalfTurn)
{
    // The step comes from this scope, not from an argument. A positive step turns from right to
    // down on the screen, since y grows downwards.
    RotationScope quarter(90);
    CLine l = lineOf({10, 10}, {110, 10});
    l.Rotate(nullptr);
    EXPECT_EQ(l.Start, QPoint(10, 10));
    EXPECT_EQ(l.End, QPoint(10, 110));
    // Coordinates round half away from zero: turned to the left the line
    // keeps its length of 100.
    l.Rotate(nullptr);
    EXPECT_EQ(l.End, QPoint(-90, 10));
    // 180 + 90 wraps to -90: the end comes out above the start.
    l.Rotate(nullptr);
    EXPECT_EQ(l.End, QPoint(10, -90));
    // The stored angle stays within half a turn either way, so 270 degrees is kept as -90.
    EXPECT_NEAR(l.Angle, -3.14159265359 / 2, 1e-9);
    l.Rotate(nullptr);
    EXPECT_EQ(l.End, QPoint(110, 10)); // four quarter turns come back
}

TEST_F(Line, RotateAboutTurnsBothEndsByTheExactStep)
{
    RotationScope step(90);
    CLine l = lineOf({0, 0}, {100, 0});
    // About (50, 50) the start's offset (-50, -50) becomes (50, -50), which is the point (100, 0);
    // the end's offset (50, -50) becomes (50, 50).
    l.RotateAbout(nullptr, 50, 50);
    EXPECT_EQ(l.Start, QPoint(100, 0));
    EXPECT_EQ(l.End, QPoint(100, 100));

    // No rounding to quarter turns: 30 degrees stays 30 degrees.
    RotationScope thirty(30);
    CLine m = lineOf({0, 0}, {100, 0});
    m.RotateAbout(nullptr, 0, 0);
    EXPECT_EQ(m.End, QPoint(87, 50));
}

TEST_F(Line, SetBoundsLaysTheLineAcrossTheMiddleByQuarter)
{
    const Rect r(10, 20, 110, 61); // middles 60 and 40
    struct Case
    {
        QPoint start, end, newStart, newEnd;
    };
    // The whole-degree angle divided by 90, fraction dropped, picks the layout: 84 gives 0 and 174
    // gives 1, so the slope is lost and the line comes out level or upright. Quarters 2 and 3 run
    // the opposite way to 0 and 1. 360 has to count as 0, since there is no quarter 4. The middle
    // of 20 and 61 is 40.5, cut to 40.
    const Case cases[] = {
        {{0, 0}, {100, 10}, {10, 40}, {110, 40}},  // 6 degrees: quarter 0
        {{0, 0}, {10, 100}, {10, 40}, {110, 40}},  // 84 degrees: still quarter 0
        {{0, 0}, {0, 100}, {60, 20}, {60, 61}},    // 90: quarter 1
        {{100, 0}, {0, 10}, {60, 20}, {60, 61}},   // 174: quarter 1
        {{100, 0}, {0, 0}, {110, 40}, {10, 40}},   // 180: quarter 2
        {{0, 100}, {0, 0}, {60, 61}, {60, 20}},    // 270: quarter 3
        {{0, 0}, {1000, -7}, {10, 40}, {110, 40}}, // 359.6 rounds to 360: quarter 0
    };
    for (const Case& c : cases) {
        CLine l = lineOf(c.start, c.end);
        l.SetBounds(nullptr, r);
        EXPECT_EQ(l.Start, c.newStart) << c.end.x() << "," << c.end.y();
        EXPECT_EQ(l.End, c.newEnd) << c.end.x() << "," << c.end.y();
    }
}

TEST_F(Line, RecordReadsTheFixtureAndWritesTheSameBytes)
{
    const QByteArray fixture = readFixture("line_record.bin");
    CLine l;
    EXPECT_EQ(loadWith(fixture, [&](platform::Archive& ar) { l.Serialize(ar); }), 0);
    EXPECT_EQ(l.Name, "Line1");
    EXPECT_EQ(l.Start, QPoint(10, 20));
    EXPECT_EQ(l.End, QPoint(110, 20));
    EXPECT_EQ(l.Thickness, 5);
    EXPECT_EQ(l.Colour, RGB(255, 0, 0));
    EXPECT_EQ(l.LineStyle, 2);
    EXPECT_EQ(l.EndStyle, LineEndRounded);
    EXPECT_EQ(storeWith([&](platform::Archive& ar) { l.Serialize(ar); }).toHex(), fixture.toHex());
}

TEST_F(Line, ATruncatedPointBlockIsAnEndOfFile)
{
    const QByteArray fixture = readFixture("line_record.bin");
    CLine l;
    // A point is two 32-bit numbers, so the 4 bytes after the 71 of the common record end it after
    // the first number.
    try {
        // The common record and half of the start point.
        loadWith(fixture.left(71 + 4), [&](platform::Archive& ar) { l.Serialize(ar); });
        ADD_FAILURE() << "no error";
    } catch (const platform::ArchiveError& e) {
        EXPECT_TRUE(e.cause() == platform::ArchiveError::EndOfFile ||
                    e.cause() == platform::ArchiveError::BadCount);
    }
}

TEST_F(Line, GeometryBeyondAnyLabelIsRefused)
{
    // The line's own fields close the record: start and end points, then
    // thickness, colour and two styles. Offsets from the start point.
    const QByteArray fixture = readFixture("line_record.bin");
    // Eight 32-bit fields make 32 bytes: offset 0 is the start's x, 12 the end's y and 16 the
    // thickness.
    const qsizetype start = fixture.size() - 32;
    struct Case
    {
        int offset;
        qint32 value;
        bool refused;
    };
    // The limit of 10,000,000 either way is still accepted; one more is refused.
    const Case cases[] = {
        {0, 10'000'000, false}, {0, -10'000'000, false}, {0, 10'000'001, true},
        {0, INT_MAX, true},     {12, INT_MIN, true},     {16, 0x7FFFFFF0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.offset);
        QByteArray bytes = fixture;
        qToLittleEndian(c.value, bytes.data() + start + c.offset);
        // Ends that differ from the record's show that a refused load leaves the line's own points
        // in place.
        CLine l = lineOf({1, 2}, {3, 4});
        try {
            loadWith(bytes, [&](platform::Archive& ar) { l.Serialize(ar); });
            EXPECT_FALSE(c.refused);
        } catch (const platform::ArchiveError& e) {
            EXPECT_TRUE(c.refused);
            EXPECT_EQ(e.cause(), platform::ArchiveError::BadData);
            EXPECT_EQ(l.Start, QPoint(1, 2));
            EXPECT_EQ(l.End, QPoint(3, 4));
        }
    }
}

TEST_F(Line, NewLinesTakeThePreferences)
{
    theShapePreferences.LinePreferences = {25, RGB(0, 128, 0), 3, LineEndPointOut};
    const CLine l;
    EXPECT_EQ(l.Thickness, 25);
    EXPECT_EQ(l.Colour, RGB(0, 128, 0));
    EXPECT_EQ(l.LineStyle, 3);
    EXPECT_EQ(l.EndStyle, LineEndPointOut);
    // No native driver on this platform: the flag stays clear.
    EXPECT_EQ(l.NativePrint, 0);

    RecordingDriver driver;
    DriverScope scope(&driver);
    // A new line gets native printing when the driver can draw lines and the preference allows it;
    // the checks that follow take away one condition at a time.
    EXPECT_EQ(CLine().NativePrint, PrintNative);
    driver.lines = false;
    EXPECT_EQ(CLine().NativePrint, 0);
    driver.lines = true;
    theShapePreferences.NativePrint = 0;
    EXPECT_EQ(CLine().NativePrint, 0);
}

TEST_F(Line, CopiesCarryEveryMemberAndAnIdOfTheirOwn)
{
    CLine l = lineOf({1, 2}, {300, 4}, 12);
    l.Colour = RGB(1, 2, 3);
    l.LineStyle = 4;
    l.EndStyle = LineEndPointIn;
    l.Name = QStringLiteral("Line9");
    const CLine copy(l);
    EXPECT_NE(copy.Id(), l.Id());
    EXPECT_EQ(copy.Name, l.Name);
    EXPECT_EQ(copy.Start, l.Start);
    EXPECT_EQ(copy.End, l.End);
    EXPECT_EQ(copy.Thickness, 12);
    EXPECT_EQ(copy.Colour, l.Colour);
    EXPECT_EQ(copy.LineStyle, 4);
    EXPECT_EQ(copy.EndStyle, LineEndPointIn);
    EXPECT_EQ(copy.OutlinePoints, l.OutlinePoints);
    EXPECT_EQ(copy.Angle, l.Angle);
    // Clones go through the factory by type.
    const auto clone = CloneElement(l);
    ASSERT_NE(dynamic_cast<CLine*>(clone.get()), nullptr);
    EXPECT_EQ(static_cast<CLine*>(clone.get())->End, QPoint(300, 4));
}

TEST_F(Line, SettersRepaintTheOldExtentThenTheNewOneErasing)
{
    RecordingWindow window;
    CLine l = lineOf({0, 0}, {100, 0});
    // The second value of each recorded pair is the erase flag. Both extents are repainted because
    // a new one need not cover the old.
    l.SetThickness(&window, 40);
    ASSERT_EQ(window.rects.size(), 2u);
    EXPECT_FALSE(window.rects[0].second);
    EXPECT_TRUE(window.rects[1].second);
    EXPECT_EQ(l.Bounds, Rect(0, -20, 100, 20));
    // Without a window only the member changes.
    l.SetEndPoints(nullptr, 0, 0, 0, 50);
    EXPECT_EQ(l.End, QPoint(0, 50));
    // Bounds still holds the old extent: a caller that passes no window has to run UpdateBounds
    // before relying on the derived fields.
    EXPECT_EQ(l.Bounds, Rect(0, -20, 100, 20));
}

TEST_F(Line, MatchColoursTakesTheSourceColour)
{
    CBox box;
    // Colours are matched across element types; what a box offers as its colour is that of its
    // outline.
    box.OutlineColour = RGB(9, 8, 7);
    CLine l;
    l.MatchColours(nullptr, box);
    EXPECT_EQ(l.Colour, RGB(9, 8, 7));
    COLORREF c = 0;
    EXPECT_TRUE(l.GetColour(c));
    EXPECT_EQ(c, RGB(9, 8, 7));
    // A source without a colour changes nothing.
    CTestShape shape;
    l.MatchColours(nullptr, shape);
    EXPECT_EQ(l.Colour, RGB(9, 8, 7));
}

TEST_F(Line, ClassesRegisterOnceOrTwiceAlike)
{
    RegisterModelElementClasses();
    RegisterModelElementClasses();
    for (const char* name : {"CLine", "CBox", "CEllipse"}) {
        EXPECT_TRUE(ElementFactory::creatable(name)) << name;
        EXPECT_TRUE(platform::ClassRegistry::isKindOf(name, "CElement")) << name;
    }
    EXPECT_TRUE(platform::ClassRegistry::isKindOf("CEllipse", "CBox"));
    CElement* e = theElementList.CreateElement("CLine");
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->Name, "Line1");
    EXPECT_EQ(e->GetType(), TypeLine);
}

// Coordinates from a file may be anywhere in 32 bits: the direction and outline are
// computed without overflow and clamped.
TEST_F(Line, ExtremeCoordinatesKeepTheirDirectionAndClampTheOutline)
{
    constexpr int lo = std::numeric_limits<int>::min();
    constexpr int hi = std::numeric_limits<int>::max();
    const CLine l = lineOf({lo, lo}, {hi, hi}, 1000);
    EXPECT_NEAR(l.Angle, std::atan2(1.0, 1.0), 1e-9);
    // Half of 1000 at 45 degrees is 353.6, rounded to 354. The end's x would pass the top of the
    // int range and is held there, while y has room to go down by 354.
    EXPECT_EQ(l.OutlinePoints[5], QPoint(hi, hi - 354));
    EXPECT_EQ(l.OutlinePoints[11], QPoint(lo, lo + 354));
    EXPECT_EQ(l.Bounds, Rect(lo, lo, hi, hi));
    // In 32 bits lo - hi would wrap round to 1 and the line would seem to point right; the true
    // difference points left, half a turn.
    const CLine back = lineOf({hi, 0}, {lo, 0}, 10);
    EXPECT_NEAR(back.Angle, std::atan2(0.0, -1.0), 1e-9);
}

// The length and the whole-degree direction (the template's and the fitting's)
// of lines whose ends are further apart than an int holds.
TEST_F(Line, LengthAndDegreesOfLinesAcrossTheWholeRange)
{
    constexpr int lo = std::numeric_limits<int>::min();
    constexpr int hi = std::numeric_limits<int>::max();
    // The span is 4294967295, about twice the largest int, so the subtraction is done in double.
    const double span = double(hi) - lo;
    const CLine diagonal = lineOf({lo, lo}, {hi, hi});
    EXPECT_NEAR(diagonal.GetLength(), span * std::sqrt(2.0), 1.0);
    EXPECT_EQ(diagonal.GetAngleDegrees(), 45);
    const CLine back = lineOf({hi, 0}, {lo, 0});
    EXPECT_NEAR(back.GetLength(), span, 1.0);
    EXPECT_EQ(back.GetAngleDegrees(), 180);
}
