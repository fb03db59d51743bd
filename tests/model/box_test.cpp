// Boxes and ellipses: corners and orientation, creation, tracking,
// rotation, print data, the print run, their records and their setters.
#include "test_shapes.h"

using platform::Rect;

namespace {

using Box = ShapeTest;
using Corners = std::array<QPoint, 4>;

// A box of own width 80 and height 30 whose corner 0 is (x, y), turned to
// each orientation.
Corners cornersAt(int x, int y, int orientation)
{
    // Corner 0 stays at (x, y) and the others follow clockwise on screen, first along the own
    // width of 80, then along the own height of 30. At 90 the width runs down and the height runs
    // left, so corner 2 is (x - 30, y + 80).
    switch (orientation) {
    case 90:
        return {QPoint(x, y), QPoint(x, y + 80), QPoint(x - 30, y + 80), QPoint(x - 30, y)};
    case 180:
        return {QPoint(x, y), QPoint(x - 80, y), QPoint(x - 80, y - 30), QPoint(x, y - 30)};
    case 270:
        return {QPoint(x, y), QPoint(x, y - 80), QPoint(x + 30, y - 80), QPoint(x + 30, y)};
    default:
        return {QPoint(x, y), QPoint(x + 80, y), QPoint(x + 80, y + 30), QPoint(x, y + 30)};
    }
}

// Corners is written directly, so UpdateBounds must follow before a test relies on Bounds or
// Orientation.
template <class T = CBox> T boxWith(const Corners& corners)
{
    T b;
    b.Corners = corners;
    b.UpdateBounds(nullptr);
    return b;
}

// Stands in as the owner of a child shape and counts the change notices it receives.
class CountingOwner : public CTestShape
{
public:
    int changes = 0;
    void OnChildChanged(LabelWindow*) override { ++changes; }
};

} // namespace

TEST_F(Box, OrientationAndBoundsComeFromCornersZeroAndTwo)
{
    struct Case
    {
        int orientation;
        Rect bounds;
    };
    // At 90, corner 0 is (100, 100) and corner 2 is (70, 180), so the bounds are 30 wide and 80
    // high. The own width must still read 80, since it belongs to the unturned box.
    const Case cases[] = {
        {0, {100, 100, 180, 130}},
        {90, {70, 100, 100, 180}},
        {180, {20, 70, 100, 100}},
        {270, {100, 20, 130, 100}},
    };
    for (const Case& c : cases) {
        const CBox b = boxWith(cornersAt(100, 100, c.orientation));
        EXPECT_EQ(b.Orientation, c.orientation);
        EXPECT_EQ(b.Bounds, c.bounds) << c.orientation;
        EXPECT_EQ(b.OwnWidth(), 80) << c.orientation;
        EXPECT_EQ(b.OwnHeight(), 30) << c.orientation;
    }
}

TEST_F(Box, SetRectLaysTheCornersOutByTheOrientation)
{
    CBox b = boxWith(cornersAt(0, 0, 90));
    // The rectangle gives corner 0 and the own size, not the final bounds. With orientation 90 the
    // box hangs left of x = 100, from 70 to 100, although the rectangle spans 100 to 180.
    b.SetRect(nullptr, Rect(100, 100, 180, 130));
    EXPECT_EQ(b.Corners, cornersAt(100, 100, 90));
}

TEST_F(Box, ABoxDraggedUpAndLeftEndsWithOrientationZero)
{
    CBox b;
    b.PlaceAt(nullptr, 200, 200);
    EXPECT_EQ(b.Corners,
              Corners({QPoint(200, 200), QPoint(200, 200), QPoint(200, 200), QPoint(200, 200)}));
    // Corner 2 now lies left of and above corner 0, which reads as orientation 180 while the drag
    // lasts. EndCreate reorders the corners without moving the rectangle, so corner 0 becomes the
    // top left.
    b.TrackCreate(nullptr, 100, 150, false);
    EXPECT_EQ(b.Orientation, 180);
    b.EndCreate(nullptr, 0);
    EXPECT_EQ(b.Orientation, 0);
    EXPECT_EQ(b.Corners,
              Corners({QPoint(100, 150), QPoint(200, 150), QPoint(200, 200), QPoint(100, 200)}));
}

TEST_F(Box, EveryDragDirectionEndsAsAClockwiseBoxAtTheTopLeft)
{
    // Each drag goes straight from the placing point to its end, crossing
    // into the other quarters in one step.
    const QPoint ends[] = {{300, 260}, {100, 260}, {100, 150}, {300, 150}};
    for (const QPoint& end : ends) {
        CBox b;
        b.PlaceAt(nullptr, 200, 200);
        b.TrackCreate(nullptr, end.x(), end.y(), false);
        b.EndCreate(nullptr, 0);
        // The expected corners come from the smaller and greater coordinates: a drag to (100, 260)
        // must give left 100, top 200, right 200 and bottom 260.
        const int l = std::min(200, end.x()), t = std::min(200, end.y());
        const int r = std::max(200, end.x()), bt = std::max(200, end.y());
        EXPECT_EQ(b.Orientation, 0);
        EXPECT_EQ(b.Corners, Corners({QPoint(l, t), QPoint(r, t), QPoint(r, bt), QPoint(l, bt)}))
            << end.x() << "," << end.y();
    }
}

TEST_F(Box, CreationClampsToThreeAndTo32766Units)
{
    CBox b;
    b.PlaceAt(nullptr, 200, 200);
    // An offset of 1 across and 0 down is raised to 3 both ways. Each call measures from corner 0
    // at (200, 200), so the steps below don't build on one another.
    b.TrackCreate(nullptr, 201, 200, false);
    EXPECT_EQ(b.Corners[2], QPoint(203, 203)); // level with corner 0 counts as after it
    b.TrackCreate(nullptr, 199, 199, false);
    EXPECT_EQ(b.Corners[2], QPoint(197, 197));
    // Offsets of 40000 are held to 32766 with their sign kept, so the vertical one becomes -32766.
    b.TrackCreate(nullptr, 200 + 40000, 200 - 40000, false);
    EXPECT_EQ(b.Corners[2], QPoint(200 + 32766, 200 - 32766));
    // Constrained: a square of the greater offset.
    b.TrackCreate(nullptr, 300, 240, true);
    EXPECT_EQ(b.Corners[2], QPoint(300, 300));
}

TEST_F(Box, TrackingTakesTheCornersFromTheRectangleByOrientation)
{
    const QPoint tl(0, 0), tr(50, 0), br(50, 20), bl(0, 20);
    struct Case
    {
        int orientation;
        Corners corners;
    };
    // Corner 0 moves one place clockwise round the tracked rectangle for each quarter turn: top
    // left, top right, bottom right, bottom left.
    const Case cases[] = {
        {0, {tl, tr, br, bl}},
        {90, {tr, br, bl, tl}},
        {180, {br, bl, tl, tr}},
        {270, {bl, tl, tr, br}},
    };
    for (const Case& c : cases) {
        CBox b = boxWith(cornersAt(100, 100, c.orientation));
        // The tracked rectangle is on-screen extent, unlike the one SetRect takes: at 90 its
        // height of 20 becomes the own width. The orientation is checked after UpdateBounds
        // derives it from the new corners, which shows that tracking kept it.
        b.TrackRect = {0, 0, 50, 20};
        b.ApplyTracking(nullptr);
        EXPECT_EQ(b.Corners, c.corners) << c.orientation;
        b.UpdateBounds(nullptr);
        EXPECT_EQ(b.Orientation, c.orientation);
    }
}

TEST_F(Box, RotateTurnsAboutCornerZeroAndKeepsItsOwnSize)
{
    RotationScope quarter(90);
    CBox b = boxWith(cornersAt(200, 100, 0));
    // The same box is turned four times, so an error in one step carries into the next. The last
    // turn must return to the starting corners exactly.
    const int turns[] = {90, 180, 270, 0};
    for (int orientation : turns) {
        b.Rotate(nullptr);
        EXPECT_EQ(b.Orientation, orientation);
        EXPECT_EQ(b.Corners, cornersAt(200, 100, orientation)) << orientation;
    }
}

TEST_F(Box, RotateByAnOddStepLeavesARectangle)
{
    RotationScope step(45);
    CBox b = boxWith(cornersAt(200, 100, 0));
    b.Rotate(nullptr);
    // The test leaves open which orientation a 45 degree step ends in and asks only that the
    // corners fit the one reported. An orientation other than 90, 180 or 270 is compared with the
    // unturned box.
    EXPECT_EQ(b.Corners, cornersAt(200, 100, b.Orientation));
}

TEST_F(Box, RotateAboutRoundsTheStepToQuarterTurns)
{
    RotationScope eighty(80);
    CBox b = boxWith(cornersAt(0, 0, 0));
    // The step of 80 is rounded to 90. The later step of 30 is rounded to 0, so the second call
    // must leave the box as the first one turned it.
    b.RotateAbout(nullptr, 0, 0);
    EXPECT_EQ(b.Corners, cornersAt(0, 0, 90));
    RotationScope thirty(30);
    b.RotateAbout(nullptr, 0, 0);
    EXPECT_EQ(b.Corners, cornersAt(0, 0, 90));
}

TEST_F(Box, SetBoundsPutsTheCornersInOrientationZeroOrder)
{
    RecordingWindow window;
    CBox b = boxWith(cornersAt(100, 100, 180));
    // The box starts at 180 so that the reset shows: SetBounds drops the orientation, whereas
    // SetRect keeps it.
    b.SetBounds(&window, Rect(10, 20, 110, 60));
    EXPECT_EQ(b.Orientation, 0);
    EXPECT_EQ(b.Corners,
              Corners({QPoint(10, 20), QPoint(110, 20), QPoint(110, 60), QPoint(10, 60)}));
    EXPECT_EQ(b.Bounds, Rect(10, 20, 110, 60));
}

TEST_F(Box, PrintDataSetsTheColoursOnlyWhenAllSixValuesRead)
{
    struct Case
    {
        const char* data;
        COLORREF outline, fill;
    };
    const COLORREF black = RGB(0, 0, 0), white = RGB(255, 255, 255);
    // The text must be exactly 17 characters long and yield six hexadecimal values, outline first
    // and then fill. The third case has 17 characters despite its uneven spacing, and its FFFFF is
    // cut to FF. The fifth has six good values but a trailing space makes it 18, so it is refused.
    const Case cases[] = {
        {"FF 00 00 00 00 FF", RGB(255, 0, 0), RGB(0, 0, 255)},
        {"ff 80 00 00 00 ff", RGB(255, 128, 0), RGB(0, 0, 255)},
        {"FF  0 0 0 0 FFFFF", RGB(255, 0, 0), RGB(0, 0, 255)}, // low byte of each value
        {"FF 00 00", black, white},                            // wrong length
        {"FF 00 00 00 00 FF ", black, white},
        {"FF 00 00 00 00 GG", black, white}, // not hexadecimal
        {"FF 00 00 00 00 -x", black, white},
        {"", black, white},
    };
    for (const Case& c : cases) {
        // A new box for each case means refused data must leave the default black and white. Five
        // good values before a bad sixth must not change the outline either.
        CBox b;
        b.SetData(QString::fromLatin1(c.data), SourceKeyboard, QString(), 1);
        EXPECT_EQ(b.OutlineColour, c.outline) << c.data;
        EXPECT_EQ(b.FillColour, c.fill) << c.data;
    }
}

TEST_F(Box, PrintDataPastTheFirstLabelIsIgnoredForStartDataOnly)
{
    FakePrinter printer;
    ServiceScope<PrinterService, services::setPrinter> scope(&printer);
    // With StartDataOnly set, data arriving at position 1 is dropped. The same text at position 0
    // is taken, so the position alone decides.
    printer.position = 1;
    CBox b;
    b.DataSource = SourceKeyboard;
    b.StartDataOnly = 1;
    b.SetData(QStringLiteral("FF 00 00 00 00 FF"), SourceKeyboard, QString(), 1);
    EXPECT_EQ(b.OutlineColour, RGB(0, 0, 0));
    printer.position = 0;
    b.SetData(QStringLiteral("FF 00 00 00 00 FF"), SourceKeyboard, QString(), 1);
    EXPECT_EQ(b.OutlineColour, RGB(255, 0, 0));
}

TEST_F(Box, AChildBoxTellsItsOwnerOfNewData)
{
    CountingOwner owner;
    CBox b;
    b.IsChild = 1;
    b.Owner = &owner;
    b.SetData(QStringLiteral("FF 00 00 00 00 FF"), SourceElement, QStringLiteral("Text1"), 1);
    EXPECT_EQ(owner.changes, 1);
}

TEST_F(Box, SampleDataIsTheColourText)
{
    CBox b;
    // Six values of two upper-case digits and five spaces make 17 characters, the length SetData
    // demands. The sample text is there even while GetData is empty.
    EXPECT_EQ(b.GetSampleData(), "00 00 00 FF FF FF");
    EXPECT_EQ(b.GetData(), QString());
    b.OutlineColour = RGB(0x12, 0xAB, 0x0C);
    b.FillColour = RGB(1, 2, 3);
    EXPECT_EQ(b.GetSampleData(), "12 AB 0C 01 02 03");
    EXPECT_EQ(b.GetSampleData().size(), 17);
}

TEST_F(Box, APrintRunPutsTheDesignedColoursBack)
{
    FakeDatabase db;
    db.linkType = 0;
    db.fields.insert(QStringLiteral("Colours"), QStringLiteral("00 FF 00 FF FF 00"));
    ServiceScope<DatabaseService, services::setDatabase> scope(&db);
    CBox b;
    b.DataSource = SourceDatabase;
    b.SourceName = QStringLiteral("Colours");
    // BeginDataEntry fetches the field at once, so the colours are already green and yellow before
    // any SetData call.
    b.BeginDataEntry();
    EXPECT_EQ(b.State, StateDataEntry);
    EXPECT_EQ(b.OutlineColour, RGB(0, 255, 0));
    EXPECT_EQ(b.FillColour, RGB(255, 255, 0));
    b.SetData(QStringLiteral("FF 00 00 00 00 FF"), SourceDatabase, b.SourceName, 1);
    EXPECT_EQ(b.OutlineColour, RGB(255, 0, 0));
    // The end of the run must restore the designed black and white, not the first record's green
    // and yellow. The colours therefore have to be saved before the first fetch.
    b.EndDataEntry();
    EXPECT_EQ(b.OutlineColour, RGB(0, 0, 0));
    EXPECT_EQ(b.FillColour, RGB(255, 255, 255));
    EXPECT_EQ(b.State, 0);
}

TEST_F(Box, AFixedBoxKeepsItsColoursThroughARun)
{
    CBox b;
    b.OutlineColour = RGB(1, 2, 3);
    // A stale saved colour that must not surface: if the end of the run restored it without the
    // start having saved afresh, the outline would become RGB(9, 9, 9).
    b.SavedOutlineColour = RGB(9, 9, 9);
    b.BeginDataEntry();
    b.EndDataEntry();
    EXPECT_EQ(b.OutlineColour, RGB(1, 2, 3));
}

TEST_F(Box, RecordReadsTheFixtureAndWritesTheSameBytes)
{
    const QByteArray fixture = readFixture("box_record.bin");
    CBox b;
    EXPECT_EQ(loadWith(fixture, [&](platform::Archive& ar) { b.Serialize(ar); }), 0);
    EXPECT_EQ(b.Name, "Box1");
    EXPECT_EQ(b.DataSource, SourceKeyboard);
    EXPECT_EQ(b.Corners, cornersAt(200, 100, 90));
    EXPECT_EQ(b.Thickness, 15);
    EXPECT_EQ(b.OutlineColour, RGB(255, 0, 0));
    EXPECT_EQ(b.Fill, 1);
    EXPECT_EQ(b.FillColour, RGB(0, 0, 255));
    EXPECT_EQ(b.CornerType, BoxCornerChamfered);
    EXPECT_EQ(b.CornerRadius, 25);
    // Comparing as hexadecimal text makes a mismatch readable in the test output.
    EXPECT_EQ(storeWith([&](platform::Archive& ar) { b.Serialize(ar); }).toHex(), fixture.toHex());
}

TEST_F(Box, AnOldBoxKeepsTheRadiusOfConstruction)
{
    theFileVersion = 100;
    // The preference must be set before the box is constructed, because the constructor copies it.
    // Loading the version 100 record must then leave that 60 in place.
    theShapePreferences.BoxPreferences.CornerRadius = 60;
    CBox b;
    EXPECT_EQ(
        loadWith(readFixture("box_v100.bin"), [&](platform::Archive& ar) { b.Serialize(ar); }), 0);
    EXPECT_EQ(b.Name, "Box2");
    EXPECT_EQ(b.Thickness, 20);
    EXPECT_EQ(b.CornerType, BoxCornerRounded);
    EXPECT_EQ(b.CornerRadius, 60);
}

TEST_F(Box, TheLabelListReadsAndWritesAllThreeShapes)
{
    const QByteArray fixture = readFixture("list_shapes.bin");
    CElementList list;
    EXPECT_EQ(loadWith(fixture, [&](platform::Archive& ar) { list.Serialize(ar); }), 0);
    // This assertion stops the test, as the indexed reads below need all three elements.
    ASSERT_EQ(list.GetCount(), 3);
    EXPECT_EQ(list.GetAt(0)->className(), "CLine");
    EXPECT_EQ(list.GetAt(1)->className(), "CBox");
    EXPECT_EQ(list.GetAt(2)->className(), "CEllipse");
    const auto* ellipse = dynamic_cast<const CEllipse*>(list.GetAt(2));
    ASSERT_NE(ellipse, nullptr);
    EXPECT_EQ(ellipse->Corners[2], QPoint(100, 50));
    EXPECT_EQ(ellipse->CornerRadius, 40);
    EXPECT_EQ(storeWith([&](platform::Archive& ar) { list.Serialize(ar); }).toHex(),
              fixture.toHex());
}

TEST_F(Box, NewShapesTakeTheirOwnPreferences)
{
    // Every number and colour differs between the two shapes, so a constructor reading the wrong
    // preferences fails. The order is thickness, outline, fill flag, fill colour, corner type and
    // radius; the ellipse has no corner values of its own.
    theShapePreferences.BoxPreferences = {12, RGB(1, 1, 1), 1, RGB(2, 2, 2), BoxCornerRounded, 70};
    theShapePreferences.EllipsePreferences = {14, RGB(3, 3, 3), 0, RGB(4, 4, 4)};
    const CBox b;
    EXPECT_EQ(b.Thickness, 12);
    EXPECT_EQ(b.OutlineColour, RGB(1, 1, 1));
    EXPECT_EQ(b.Fill, 1);
    EXPECT_EQ(b.FillColour, RGB(2, 2, 2));
    EXPECT_EQ(b.CornerType, BoxCornerRounded);
    EXPECT_EQ(b.CornerRadius, 70);
    const CEllipse e;
    EXPECT_EQ(e.Thickness, 14);
    EXPECT_EQ(e.OutlineColour, RGB(3, 3, 3));
    EXPECT_EQ(e.Fill, 0);
    EXPECT_EQ(e.FillColour, RGB(4, 4, 4));
    EXPECT_EQ(e.CornerType, BoxCornerRounded); // the box's corner preferences
    EXPECT_EQ(e.GetType(), TypeEllipse);
    EXPECT_EQ(e.GetTypeName(), "Ellipse");

    RecordingDriver driver;
    // The driver must be in place before the temporaries below are made, since NativePrint is
    // settled during construction. Turning its boxes flag off affects only boxes constructed
    // later.
    DriverScope scope(&driver);
    EXPECT_EQ(CBox().NativePrint, PrintNative);
    EXPECT_EQ(CEllipse().NativePrint, PrintNative); // by the same test; it never uses it
    driver.boxes = false;
    EXPECT_EQ(CBox().NativePrint, 0);
}

TEST_F(Box, CopiesLeaveTheSavedColoursBehind)
{
    CBox b = boxWith(cornersAt(10, 10, 270));
    b.CornerRadius = 77;
    b.SavedOutlineColour = RGB(5, 5, 5);
    b.SavedFillColour = RGB(6, 6, 6);
    const CBox copy(b);
    EXPECT_EQ(copy.Corners, b.Corners);
    EXPECT_EQ(copy.Orientation, 270);
    EXPECT_EQ(copy.CornerRadius, 77);
    // The saved colours belong to a print run of the source, so the copy starts with zeros instead
    // of 5, 5, 5 and 6, 6, 6.
    EXPECT_EQ(copy.SavedOutlineColour, 0u);
    EXPECT_EQ(copy.SavedFillColour, 0u);
    CEllipse e;
    e.Corners = b.Corners;
    // The clone must keep the dynamic type, or an ellipse would come back as a plain box. The cast
    // is checked first, which makes the static cast below valid.
    const auto clone = CloneElement(e);
    ASSERT_NE(dynamic_cast<CEllipse*>(clone.get()), nullptr);
    EXPECT_EQ(static_cast<CEllipse*>(clone.get())->Corners, b.Corners);
}

TEST_F(Box, MatchColoursTakesTheFillOnlyForAFilledBox)
{
    CBox source;
    source.OutlineColour = RGB(10, 0, 0);
    source.Fill = 1;
    source.FillColour = RGB(0, 20, 0);
    CBox hollow;
    // The outline is taken regardless, but the target's own Fill flag decides about the fill
    // colour. The source is filled, yet the hollow box keeps its white.
    hollow.MatchColours(nullptr, source);
    EXPECT_EQ(hollow.OutlineColour, RGB(10, 0, 0));
    EXPECT_EQ(hollow.FillColour, RGB(255, 255, 255));
    CBox filled;
    filled.Fill = 1;
    filled.MatchColours(nullptr, source);
    EXPECT_EQ(filled.FillColour, RGB(0, 20, 0));
    COLORREF c = 0;
    // A hollow box reports no background colour, as whatever lies behind it shows through; a
    // filled one does report it.
    EXPECT_FALSE(hollow.GetBackgroundColour(c));
    EXPECT_TRUE(filled.GetBackgroundColour(c));
}
