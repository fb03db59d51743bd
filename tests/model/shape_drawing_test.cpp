// Drawing of lines, boxes and ellipses (pixels inside, on and outside their
// outlines) and the native line and box escapes.
#include "test_shapes.h"

#include "../support/message_capture.h"

using platform::Rect;

namespace {

using ShapeDrawing = ShapeTest;
using NativeShapes = ShapeTest;

// Returned by value as a finished line. The stored bounds are worked out last, once the ends and
// the thickness are in place, so a test that changes either afterwards has to call UpdateBounds
// again.
CLine redLine(QPoint start, QPoint end, int thickness, int endStyle = LineEndSquare)
{
    CLine l;
    l.Start = start;
    l.End = end;
    l.Thickness = thickness;
    l.Colour = RGB(255, 0, 0);
    l.EndStyle = endStyle;
    l.UpdateBounds(nullptr);
    return l;
}

// Works for every shape with a rectangle, an outline and a fill. Red marks the outline and blue
// the inside, so one probe tells which part was painted; with fill 0 the inside keeps the paper's
// white.
template <class T> T redBlueShape(Rect r, int thickness, int fill = 1)
{
    T b;
    b.SetBounds(nullptr, r);
    b.UpdateBounds(nullptr);
    b.Thickness = thickness;
    b.OutlineColour = RGB(255, 0, 0);
    b.Fill = fill;
    b.FillColour = RGB(0, 0, 255);
    return b;
}

// A point in the shape's units, not in image pixels. On a canvas of scale 2, x 41.5 falls on pixel
// column 83, which is why halves make sense here.
struct Probe
{
    double x, y;
    QRgb colour;
};

// Uses EXPECT, so one wrong point doesn't hide the others; the label and the point name the
// failing probe.
void expectPixels(const Canvas& canvas, std::initializer_list<Probe> probes, const char* what)
{
    for (const Probe& p : probes)
        EXPECT_EQ(canvas.at(p.x, p.y), p.colour) << what << " at " << p.x << "," << p.y;
}

} // namespace

// A thickness of 10 around y 20 covers y 15 to 25: 17 and 23 are inside, 13 and 27 outside. The
// white points at x 6 and 134 show that the body stops at its ends, since a cap of half the
// thickness would reach from x 5 to 135.
TEST_F(ShapeDrawing, ALineFillsItsBodyAndNothingAround)
{
    Canvas canvas({300, 100}, 2.0);
    CLine l = redLine({10, 20}, {130, 20}, 10);
    canvas.draw(l);
    expectPixels(canvas,
                 {{70, 20, kRed},
                  {70, 17, kRed},
                  {70, 23, kRed},
                  {12, 20, kRed},
                  {128, 20, kRed},
                  {70, 13, kWhite},
                  {70, 27, kWhite},
                  {6, 20, kWhite},
                  {134, 20, kWhite}},
                 "line");
}

TEST_F(ShapeDrawing, EndStylesShapeBothEnds)
{
    // t = 20 from (40, 50) to (160, 50): the ends span x 40..60 and 140..160.
    struct Case
    {
        int style;
        std::initializer_list<Probe> probes;
    };
    // The corner probe at (41.5, 41.5) is red only for square ends. The probe on the axis at x 43
    // is white only for the inward point, whose notch leaves the sides at (45, 41.5) red. The
    // probes at x 100 make sure that the ends don't eat into the middle.
    const Case cases[] = {
        {LineEndSquare, {{41.5, 41.5, kRed}, {158.5, 58.5, kRed}, {100, 50, kRed}}},
        {LineEndRounded,
         {{41.5, 41.5, kWhite},
          {158.5, 41.5, kWhite},
          {43, 50, kRed},
          {158, 50, kRed},
          {100, 41.5, kRed}}},
        {LineEndPointIn,
         {{43, 50, kWhite},
          {157, 50, kWhite},
          {45, 41.5, kRed},
          {155, 58.5, kRed},
          {100, 50, kRed}}},
        {LineEndPointOut,
         {{41.5, 41.5, kWhite},
          {158.5, 58.5, kWhite},
          {45, 50, kRed},
          {155, 50, kRed},
          {100, 41.5, kRed}}},
    };
    for (const Case& c : cases) {
        Canvas canvas({400, 200}, 2.0);
        CLine l = redLine({40, 50}, {160, 50}, 20, c.style);
        canvas.draw(l);
        const std::string what = "end style " + std::to_string(c.style);
        expectPixels(canvas, c.probes, what.c_str());
    }
}

// A thickness of 6 covers y 47 to 53, so 48 and 52 lie on the line and 56 does not. The red probes
// sit one unit from each end although rounded ends are asked for.
TEST_F(ShapeDrawing, AThinLineIsOneBodyWhateverItsEnds)
{
    Canvas canvas({400, 200}, 2.0);
    CLine l = redLine({40, 50}, {160, 50}, 6, LineEndRounded);
    canvas.draw(l);
    expectPixels(canvas, {{41, 48, kRed}, {159, 52, kRed}, {100, 56, kWhite}}, "thin line");
}

// The outline lies wholly inside the rectangle: 6 units from the left side cover x 20 to 26, so 22
// is red and 28.5 already blue. CornerRadius works as a diameter: 50 gives an arc of radius 25
// around (45, 45). The point (22, 22) is 32.5 away and cut off, while (30, 30) is 21.2 away,
// between the outline's inner radius of 19 and its outer one of 25.
TEST_F(ShapeDrawing, ARoundedBoxHasRoundCornersAndAFilledInside)
{
    Canvas canvas({400, 300}, 2.0);
    auto b = redBlueShape<CBox>({20, 20, 180, 120}, 6);
    b.CornerType = BoxCornerRounded;
    b.CornerRadius = 50;
    canvas.draw(b);
    expectPixels(canvas,
                 {{100, 70, kBlue},  // inside
                  {22, 70, kRed},    // on the left side
                  {178, 70, kRed},   // on the right side
                  {100, 22, kRed},   // on the top
                  {30, 30, kRed},    // on the rounded corner
                  {22, 22, kWhite},  // cut off by the corner
                  {28.5, 70, kBlue}, // just inside the outline
                  {15, 70, kWhite},  // outside
                  {100, 125, kWhite}},
                 "rounded box");
}

// No corner type is set, so this also pins the default to square corners. The outline ends at x
// 26; x 27.5 must be white because the box is hollow.
TEST_F(ShapeDrawing, ASquareBoxKeepsItsCorners)
{
    Canvas canvas({400, 300}, 2.0);
    auto b = redBlueShape<CBox>({20, 20, 180, 120}, 6, 0);
    canvas.draw(b);
    expectPixels(canvas, {{21, 21, kRed}, {100, 70, kWhite}, {27.5, 70, kWhite}, {15, 15, kWhite}},
                 "square hollow box");
}

// The cut at the top left runs from (40, 20) to (20, 40), where x + y is 60. The point (23, 23)
// adds up to 46 and is cut away; at the opposite corner the limit is 220 and (117, 117) adds up to
// 234.
TEST_F(ShapeDrawing, AChamferedBoxCutsItsCorners)
{
    Canvas canvas({300, 300}, 2.0);
    auto b = redBlueShape<CBox>({20, 20, 120, 120}, 2, 0);
    b.CornerType = BoxCornerChamfered;
    b.CornerRadius = 40; // cuts 20 units off each side of a corner
    canvas.draw(b);
    expectPixels(
        canvas,
        {{23, 23, kWhite}, {117, 117, kWhite}, {70, 21, kRed}, {21, 70, kRed}, {70, 70, kWhite}},
        "chamfered box");
}

// A chamfer shorter than half the outline (radius 0 among them) gives square
// corners, and nothing is drawn outside the box.
TEST_F(ShapeDrawing, AShortChamferUnderAThickOutlineGivesSquareCorners)
{
    // Radius 10 cuts 5 units off a side, less than the 10 that are half the outline; radius 0 cuts
    // nothing. Both must paint the points half a unit inside each corner.
    for (int radius : {0, 10}) {
        Canvas canvas({300, 300}, 2.0);
        auto b = redBlueShape<CBox>({20, 20, 120, 120}, 20, 0);
        b.CornerType = BoxCornerChamfered;
        b.CornerRadius = radius;
        canvas.draw(b);
        expectPixels(canvas,
                     {{20.5, 20.5, kRed},
                      {119.5, 20.5, kRed},
                      {119.5, 119.5, kRed},
                      {20.5, 119.5, kRed},
                      {70, 70, kWhite}},
                     "short chamfer");
        // Probes could miss a thin spike beyond a corner, so the whole image is scanned. Halving
        // the pixel position gives units at scale 2, and QRectF::contains counts the edges as
        // inside. The mask drops the alpha byte that pixel() returns.
        int outside = 0;
        for (int y = 0; y < canvas.image.height(); ++y)
            for (int x = 0; x < canvas.image.width(); ++x)
                if (!QRectF(20, 20, 100, 100).contains(x / 2.0, y / 2.0) &&
                    (canvas.image.pixel(x, y) & 0xFFFFFF) != kWhite)
                    ++outside;
        EXPECT_EQ(outside, 0) << "radius " << radius;
    }
}

// The box is 20 units wide and the outline 50, so no blue is left even though the fill is on. The
// white point at x 33 shows that the extra thickness doesn't spill out; an outline centred on the
// side would reach 25 units beyond it.
TEST_F(ShapeDrawing, AnOutlineThickerThanHalfTheBoxFillsIt)
{
    Canvas canvas({200, 200}, 2.0);
    auto b = redBlueShape<CBox>({10, 10, 30, 30}, 50);
    canvas.draw(b);
    expectPixels(canvas, {{12, 12, kRed}, {28, 28, kRed}, {12, 28, kRed}, {33, 20, kWhite}},
                 "thick box");
}

// The centre is (100, 70) and the half axes are 80 and 50. For (24, 24) the sum (76/80)² +
// (46/50)² is about 1.75, above 1, so it lies outside the curve though inside the rectangle. On
// the axis the outline covers x 20 to 24, which leaves 27 blue.
TEST_F(ShapeDrawing, AnEllipseIsInscribedInItsRectangle)
{
    Canvas canvas({400, 300}, 2.0);
    auto e = redBlueShape<CEllipse>({20, 20, 180, 120}, 4);
    e.CornerType = BoxCornerRounded; // ignored
    canvas.draw(e);
    expectPixels(canvas,
                 {{100, 70, kBlue},
                  {22, 70, kRed},
                  {100, 22, kRed},
                  {178, 70, kRed},
                  {27, 70, kBlue},
                  {24, 24, kWhite},
                  {15, 70, kWhite}},
                 "ellipse");
}

// The capture is set up before drawing so that it receives the message, and exactly one is
// expected. The middle would be blue from the fill, so white there shows that the fill is skipped
// along with the outline.
TEST_F(ShapeDrawing, APenThatCannotBeMadeIsReportedAndNothingDrawn)
{
    MessageCapture messages;
    Canvas canvas({200, 200});
    auto b = redBlueShape<CBox>({10, 10, 100, 100}, -4);
    canvas.draw(b);
    EXPECT_EQ(messages.ids(), QList<int>{63001});
    EXPECT_EQ(canvas.at(50, 50), kWhite);
}

TEST_F(ShapeDrawing, ShapesOutsideTheClipAreNotDrawn)
{
    Canvas canvas({200, 200});
    CLine l = redLine({10, 20}, {130, 20}, 10);
    // Draw is called directly here to choose the clip. The painter has no clipping of its own, so
    // only the comparison of the line's bounds, around y 20, with a clip starting at y 100 can
    // keep the line away.
    QPainter p(&canvas.image);
    l.Draw(p, Rect(0, 100, 50, 150));
    p.end();
    EXPECT_EQ(canvas.at(70, 20), kWhite);
}

// --- Native escapes ---

TEST_F(NativeShapes, TheLineRecordIsTheFortyFourBytesOfTheFixture)
{
    // The offset is added to the start point and stored low byte first: 10 + 100 = 110 is 6E 00
    // and 20 + 200 = 220 is DC 00. The pieces make 4 + 18 + 14 + 8 = 44 bytes.
    const QByteArray expected = QByteArray::fromHex("6E00DC00") + QByteArray(18, '\0') +
                                QByteArray::fromHex("000064000500010000"
                                                    "00FF000000") +
                                QByteArray(8, '\0');
    const QByteArray record =
        MakeNativeLine({10, 20}, {110, 20}, 5, RGB(255, 0, 0), {100, 200}).toBytes();
    EXPECT_EQ(record.toHex(), expected.toHex());
    EXPECT_EQ(record.toHex(), readFixture("native_line_h.bin").toHex());
    // A vertical line given from its larger y to its smaller one, so the record can't rely on the
    // order of the ends.
    EXPECT_EQ(MakeNativeLine({30, 90}, {30, 40}, 8, RGB(0, 0, 255), {5, 7}).toBytes().toHex(),
              readFixture("native_line_v.bin").toHex());
    // Two coinciding points: horizontal, length 0.
    const tagNATIVESHAPE point = MakeNativeLine({5, 5}, {5, 5}, 3, 0, {});
    EXPECT_EQ(point.direction, 1);
    EXPECT_EQ(point.length, 0);
    // Reading the record back must give an equal structure, which catches a field that is written
    // but not read.
    EXPECT_EQ(tagNATIVESHAPE::fromBytes(record),
              MakeNativeLine({10, 20}, {110, 20}, 5, RGB(255, 0, 0), {100, 200}));
}

TEST_F(NativeShapes, TheBoxRecordFollowsTheOrientation)
{
    struct Case
    {
        const char* fixture;
        std::array<QPoint, 4> corners;
        int orientation, thickness;
        COLORREF colour;
    };
    // The order of the corners carries the turn: the first is the box's own top left and the
    // others follow round. At 90 degrees the first side runs down from (200, 100) to (200, 180),
    // so the width of 80 lies along y.
    const Case cases[] = {
        {"native_box_0.bin",
         {QPoint(10, 20), QPoint(90, 20), QPoint(90, 50), QPoint(10, 50)},
         0,
         10,
         0},
        {"native_box_90.bin",
         {QPoint(200, 100), QPoint(200, 180), QPoint(170, 180), QPoint(170, 100)},
         90,
         15,
         RGB(255, 0, 0)},
        {"native_box_180.bin",
         {QPoint(90, 50), QPoint(10, 50), QPoint(10, 20), QPoint(90, 20)},
         180,
         10,
         0},
        {"native_box_270.bin",
         {QPoint(10, 50), QPoint(10, 20), QPoint(40, 20), QPoint(40, 50)},
         270,
         10,
         0},
    };
    for (const Case& c : cases) {
        const QByteArray bytes =
            MakeNativeBox(c.corners, c.orientation, c.thickness, c.colour, {100, 200}).toBytes();
        EXPECT_EQ(bytes.toHex(), readFixture(QString::fromLatin1(c.fixture)).toHex()) << c.fixture;
    }
    // Additions wrap in 16 bits.
    const tagNATIVESHAPE far = MakeNativeLine({32000, 0}, {32100, 0}, 1, 0, {1000, 0});
    // 32000 + 1000 = 33000 is above 32767, the largest 16-bit value, and comes out as -32536.
    EXPECT_EQ(far.x, qint16(33000 - 65536));
}

TEST_F(NativeShapes, TheDefaultPrinterHasNoNativeDriver)
{
    EXPECT_FALSE(CanPrintNativeLines());
    EXPECT_FALSE(CanPrintNativeBoxes());
    // A line marked Native still prints through the drawing path.
    Canvas canvas({300, 100}, 2.0);
    // While this scope lives, the image counts as paper, so the line takes the printing path and
    // has to fall back to drawing.
    PrinterDeviceScope printer(&canvas.image);
    CLine l = redLine({10, 20}, {130, 20}, 10);
    l.NativePrint = PrintNative;
    canvas.draw(l);
    EXPECT_EQ(canvas.at(70, 20), kRed);
}

TEST_F(NativeShapes, AStraightNativeLineGoesToTheDriverOnPaperOnly)
{
    RecordingDriver driver;
    // Declared after the driver, so it ends first and no destroyed driver stays in force.
    DriverScope scope(&driver);
    CLine l = redLine({10, 20}, {110, 20}, 5);
    l.NativePrint = PrintNative;
    {
        // On screen the line is drawn.
        Canvas screen({300, 100}, 2.0);
        // This draw comes before any printer scope exists; the same line with the same driver must
        // then reach the pixels and not the driver.
        screen.draw(l);
        EXPECT_TRUE(driver.escapes.empty());
        EXPECT_EQ(screen.at(60, 20), kRed);
    }
    Canvas paper({300, 100}, 2.0);
    PrinterDeviceScope printer(&paper.image);
    paper.draw(l);
    ASSERT_EQ(driver.escapes.size(), 1u);
    EXPECT_EQ(driver.escapes[0].first, NATIVE_ESC_LINE);
    // The fixture holds the start point moved by (100, 200), so the printing path has to add the
    // offset and not send the bare points.
    EXPECT_EQ(driver.escapes[0].second.toHex(), readFixture("native_line_h.bin").toHex());
    EXPECT_EQ(paper.at(60, 20), kWhite); // the driver drew it
}

TEST_F(NativeShapes, LinesTheDriverCannotTakeAreDrawn)
{
    RecordingDriver driver;
    DriverScope scope(&driver);
    struct Case
    {
        const char* what;
        QPoint end;
        int native;
        int result;
        bool lines;
        size_t sent;
    };
    // Each case spoils one condition. The first three are turned down before anything is sent; in
    // the last the driver gets the escape and answers 0, so one record is counted and the line is
    // still drawn.
    const Case cases[] = {
        {"diagonal", {110, 60}, PrintNative, 1, true, 0},
        {"standard print option", {110, 20}, 0, 1, true, 0},
        {"driver without lines", {110, 20}, PrintNative, 1, false, 0},
        {"escape rejected", {110, 20}, PrintNative, 0, true, 1},
    };
    for (const Case& c : cases) {
        // The driver is shared by the cases, so its record and answers are set afresh for each.
        driver.escapes.clear();
        driver.result = c.result;
        driver.lines = c.lines;
        Canvas paper({300, 200}, 2.0);
        PrinterDeviceScope printer(&paper.image);
        CLine l = redLine({10, 20}, c.end, 5);
        l.NativePrint = c.native;
        paper.draw(l);
        EXPECT_EQ(driver.escapes.size(), c.sent) << c.what;
        // The middle of the line is on its body whatever its slope: for the diagonal it is (60,
        // 40).
        EXPECT_EQ(paper.at((10 + c.end.x()) / 2.0, (20 + c.end.y()) / 2.0), kRed) << c.what;
    }
}

TEST_F(NativeShapes, BoxesGoToTheDriverAndEllipsesNever)
{
    RecordingDriver driver;
    DriverScope scope(&driver);
    Canvas paper({500, 400}, 1.0);
    PrinterDeviceScope printer(&paper.image);

    CBox box;
    // No orientation is given to the box; the driver's record must get its 90 degrees from the
    // order of these corners.
    box.Corners = {QPoint(200, 100), QPoint(200, 180), QPoint(170, 180), QPoint(170, 100)};
    box.Thickness = 15;
    box.OutlineColour = RGB(255, 0, 0);
    box.NativePrint = PrintNative;
    box.UpdateBounds(nullptr);
    paper.draw(box);
    ASSERT_EQ(driver.escapes.size(), 1u);
    EXPECT_EQ(driver.escapes[0].first, NATIVE_ESC_BOX);
    EXPECT_EQ(driver.escapes[0].second.toHex(), readFixture("native_box_90.bin").toHex());
    EXPECT_EQ(paper.at(171, 140), kWhite);

    CEllipse ellipse;
    ellipse.SetBounds(nullptr, Rect(10, 10, 100, 60));
    ellipse.UpdateBounds(nullptr);
    ellipse.NativePrint = PrintNative;
    ellipse.OutlineColour = RGB(255, 0, 0);
    paper.draw(ellipse);
    // The record isn't cleared after the box, so a count still at 1 means that the ellipse sent
    // nothing, and the red point on its left side shows it was drawn.
    EXPECT_EQ(driver.escapes.size(), 1u);
    EXPECT_EQ(paper.at(12, 35), kRed);
}
