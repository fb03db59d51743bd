// The element base: its label-file record, naming, geometry, handles,
// tracking and the design-time decorations.
#include "test_elements.h"

#include "../support/message_capture.h"
#include "model/helpers.h"

#include <QImage>

#include <climits>

using platform::Rect;

namespace {

// Counts its steps so that a test can tell how often serialization reported progress. It takes
// effect once theProgressDialog points to it.
class CountingProgress : public ProgressSink
{
public:
    int steps = 0;
    void StepIt() override { ++steps; }
};

using Element = ElementTest;

QByteArray commonRecordOf(CElement& e)
{
    // The qualified call bypasses virtual dispatch, so only the base class's fields are written,
    // even when the element is a derived shape with a record of its own.
    return storeWith([&](platform::Archive& ar) { e.CElement::Serialize(ar); });
}

} // namespace

// Comparing the bytes as hex text makes a mismatch readable in the test output. The size is
// checked first, so a missing or extra field shows up as a plain number.
TEST_F(Element, NewBoxRecordIsTheSeventyOneBytesOfTheFixture)
{
    CElement* e = theElementList.CreateElement("CTestShape");
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->Name, "Box1");
    EXPECT_EQ(e->Prompt, "Box1");
    const QByteArray bytes = commonRecordOf(*e);
    EXPECT_EQ(bytes.size(), 71);
    EXPECT_EQ(bytes.toHex(), readFixture("box1_common.bin").toHex());
}

TEST_F(Element, FullRecordReadsEveryFieldAndWritesTheSameBytes)
{
    const QByteArray fixture = readFixture("common_full.bin");
    CTestShape e;
    // loadWith returns the number of bytes left unread. Zero therefore proves that the base record
    // consumed the whole fixture.
    EXPECT_EQ(loadWith(fixture, [&](platform::Archive& ar) { e.CElement::Serialize(ar); }), 0);
    EXPECT_EQ(e.Name, "Price7");
    EXPECT_EQ(e.DataSource, SourceElement);
    EXPECT_EQ(e.DataEntryIndex, 2);
    EXPECT_EQ(e.Prompt, "Price?");
    EXPECT_EQ(e.SourceName, "Text1");
    EXPECT_EQ(e.DatabaseReadOnly, 0);
    EXPECT_EQ(e.NotPrinted, 1);
    EXPECT_EQ(e.StartDataOnly, 1);
    EXPECT_EQ(e.MustEnterData, 1);
    EXPECT_EQ(e.UseSampleData, 0);
    EXPECT_EQ(e.Filter, FilterCustom);
    EXPECT_EQ(e.FilterList, "0123456789.");
    EXPECT_EQ(e.Coercion, CaseTitle);
    EXPECT_EQ(e.Prefix, "$");
    EXPECT_EQ(e.Suffix, " EUR");
    EXPECT_EQ(e.LengthRule, LengthFixed);
    EXPECT_EQ(e.LengthLimit, 8);
    EXPECT_EQ(e.Truncation, TruncateRight);
    EXPECT_EQ(e.Padding, PadLeft);
    EXPECT_EQ(e.PadChar, '0');
    EXPECT_EQ(e.NativePrint, 1);
    // Writing the loaded element back must give the fixture again, which catches a field that is
    // read correctly but written in another order or width.
    EXPECT_EQ(commonRecordOf(e).toHex(), fixture.toHex());
}

TEST_F(Element, OlderRecordsStopAtTheirVersionGates)
{
    // A version-105 record holds fields 1 to 7; the rest keep their defaults.
    theFileVersion = 105;
    CTestShape old;
    // A marker set before loading. The check for -1 further down shows that the old record left
    // this field untouched, rather than storing some value in it.
    old.LengthLimit = -1;
    EXPECT_EQ(loadWith(readFixture("common_v105.bin"),
                       [&](platform::Archive& ar) { old.CElement::Serialize(ar); }),
              0);
    EXPECT_EQ(old.Name, "Text1");
    EXPECT_EQ(old.DataSource, SourceKeyboard);
    EXPECT_EQ(old.DataEntryIndex, 3);
    EXPECT_EQ(old.Prompt, "Enter text");
    EXPECT_EQ(old.DatabaseReadOnly, 0);
    EXPECT_EQ(old.NotPrinted, 1);
    EXPECT_EQ(old.LengthLimit, -1);
    EXPECT_EQ(old.UseSampleData, 1);

    // Below 240 the native-print field is not read; below 110 neither are
    // fields 8 to 20 (the full record has 96 bytes, 36 of them fields 1-7).
    const QByteArray full = readFixture("common_full.bin");
    struct Case
    {
        int version;
        // Bytes expected to remain unread. At version 109 the 36 bytes of fields 1 to 7 are
        // consumed and 60 remain; at 110 and 239 only the 4 bytes of the native-print field
        // remain.
        qint64 left;
    };
    for (const Case c : {Case{109, 96 - 36}, Case{110, 4}, Case{239, 4}, Case{240, 0}}) {
        // The version is a global that Serialize consults while reading, so it has to be set
        // before each load. The bytes are the same in every case; only the gate changes.
        theFileVersion = c.version;
        CTestShape e;
        EXPECT_EQ(loadWith(full, [&](platform::Archive& ar) { e.CElement::Serialize(ar); }), c.left)
            << c.version;
        EXPECT_EQ(e.NativePrint, c.version >= 240 ? 1 : 0) << c.version;
    }
}

// The shift depends on the version. At 300 and 329 code 8 becomes 10, and at 329 code 9 becomes
// 11. At 330, 350 and 399 code 8 stays, while 9 becomes 10 at 350 and 399. At 400 both load as
// stored. The pairs 329/330 and 399/400 pin the two limits.
TEST_F(Element, DataSourceCodesOfOlderFilesAreRemapped)
{
    struct Case
    {
        int version;
        int stored;
        int loaded;
    };
    const Case cases[] = {
        {300, 8, 10}, {350, 9, 10}, {350, 8, 8}, {329, 8, 10}, {329, 9, 11},
        {330, 8, 8},  {399, 9, 10}, {400, 9, 9}, {400, 8, 8},
    };
    for (const Case& c : cases) {
        theFileVersion = c.version;
        CTestShape e;
        loadWith(readFixture(c.stored == 8 ? "common_source8.bin" : "common_source9.bin"),
                 [&](platform::Archive& ar) { e.CElement::Serialize(ar); });
        EXPECT_EQ(e.DataSource, c.loaded) << "stored " << c.stored << " at " << c.version;
    }
}

// Adding the shift of 1 or 2 to INT_MAX would overflow a signed int, which is undefined behaviour
// in C++. The code must therefore come through unchanged.
TEST_F(Element, ADamagedSourceCodeTooLargeToRemapLoadsAsStored)
{
    CTestShape stored;
    stored.DataSource = INT_MAX;
    // The record is written once, before the version is changed, so both loads read the same
    // bytes.
    const QByteArray bytes = commonRecordOf(stored);
    // One version from each remapping range: 300 lies where codes move by 2, and 350 where they
    // move by 1.
    for (const int version : {300, 350}) {
        theFileVersion = version;
        CTestShape e;
        loadWith(bytes, [&](platform::Archive& ar) { e.CElement::Serialize(ar); });
        EXPECT_EQ(e.DataSource, INT_MAX) << version;
    }
}

TEST_F(Element, EachRecordStepsTheProgressOnce)
{
    CountingProgress progress;
    // The sink must be installed before the first record is written, because writing counts as a
    // step just as reading does.
    theProgressDialog = &progress;
    CTestShape e;
    const QByteArray bytes = commonRecordOf(e);
    EXPECT_EQ(progress.steps, 1);
    loadWith(bytes, [&](platform::Archive& ar) { e.CElement::Serialize(ar); });
    EXPECT_EQ(progress.steps, 2);
}

TEST_F(Element, ARecordEndingEarlyThrows)
{
    // The first 60 of the 71 bytes, so the record starts normally and runs out partway through its
    // fields.
    const QByteArray cut = readFixture("box1_common.bin").left(60);
    CTestShape e;
    EXPECT_THROW(loadWith(cut, [&](platform::Archive& ar) { e.CElement::Serialize(ar); }),
                 platform::ArchiveError);
}

// Renaming the second shape to box3 leaves 2 as the lowest free number, so the third shape becomes
// Box2. The prompt follows the generated name.
TEST_F(Element, NewNameTakesTheFirstFreeNumberWithoutRegardToCase)
{
    theElementList.CreateElement("CTestShape")->Name = "Box1";
    theElementList.CreateElement("CTestShape")->Name = "box3";
    CElement* e = theElementList.CreateElement("CTestShape");
    EXPECT_EQ(e->Name, "Box2");
    EXPECT_EQ(e->Prompt, "Box2");
    // The element's own name does not count.
    e->MakeUniqueName();
    EXPECT_EQ(e->Name, "Box2");
}

// The id is the one member that is not carried over. A copy-constructed element gets a fresh id,
// and an assigned one keeps the id it already had.
TEST_F(Element, CopiesCarryEveryMemberAndANewId)
{
    CTestShape a;
    a.Name = "Box4";
    a.Bounds = {1, 2, 3, 4};
    a.State = StateSelected;
    a.Handles[5] = {5, 6, 7, 8};
    a.DragOrigin = {9, 10};
    a.PadChar = '*';
    a.IsChild = 1;
    a.Owner = &a;
    a.LengthLimit = 12;
    const CTestShape b(a);
    EXPECT_NE(b.Id(), a.Id());
    EXPECT_EQ(b.Name, "Box4");
    EXPECT_EQ(b.Bounds, a.Bounds);
    EXPECT_EQ(b.State, StateSelected);
    EXPECT_EQ(b.Handles[5], a.Handles[5]);
    EXPECT_EQ(b.DragOrigin, QPoint(9, 10));
    EXPECT_EQ(b.PadChar, '*');
    // Owner is copied as a plain pointer. The copy still refers to a, and is not redirected to
    // itself.
    EXPECT_EQ(b.Owner, &a);
    EXPECT_EQ(b.LengthLimit, 12);
    CTestShape c;
    const quint64 id = c.Id();
    c = a;
    EXPECT_EQ(c.Id(), id);
    EXPECT_EQ(c.Name, "Box4");
}

TEST_F(Element, BoundsCoverOutlineAndHandlesBySelection)
{
    CTestShape e;
    e.Area = {100, 100, 200, 150};
    e.UpdateBounds(nullptr);
    EXPECT_EQ(e.Bounds, Rect(100, 100, 200, 150)); // fixed, unselected: its own extent

    e.DataSource = SourceKeyboard;
    e.UpdateBounds(nullptr);
    // A variable element gets an outline 1 unit outside its left and top edges and 2 units outside
    // its right and bottom edges: 100 becomes 99, and 200 becomes 202.
    EXPECT_EQ(e.OutlineRect, Rect(99, 99, 202, 152));
    EXPECT_EQ(e.Bounds, e.OutlineRect);

    // Selected: handles of 8 x 8 pixels, here 4 x 4 units at 2 pixels a unit.
    RecordingWindow window(QTransform::fromScale(2, 2));
    // The second argument is the selection level: 2 selects as primary, 1 selects without primary,
    // and 0 deselects.
    e.SetSelection(&window, 2);
    EXPECT_EQ(e.State, StateSelected | StatePrimary);
    // Corner handles sit outside the outline and are 5 units wide, the 4 units plus 1. The top
    // left one runs from 99 - 4 = 95 to 99 + 1 = 100, and the right ones start at the outline's
    // edge, 202.
    EXPECT_EQ(e.Handles[HandleTopLeft], Rect(95, 95, 100, 100));
    EXPECT_EQ(e.Handles[HandleTopRight], Rect(202, 95, 207, 100));
    EXPECT_EQ(e.Handles[HandleBottomRight], Rect(202, 152, 207, 157));
    EXPECT_EQ(e.Handles[HandleBottomLeft], Rect(95, 152, 100, 157));
    // Middle handles are centred on the outline with integer division: (99 + 202) / 2 = 150, less
    // half of 4 gives 148, and 5 more gives 153.
    EXPECT_EQ(e.Handles[HandleTop], Rect(148, 95, 153, 100));
    EXPECT_EQ(e.Handles[HandleRight], Rect(202, 123, 207, 128));
    EXPECT_EQ(e.Bounds, Rect(95, 95, 207, 157));
    // Invalidated before (erasing) and after the change.
    ASSERT_EQ(window.rects.size(), 2u);
    // The flag asks for the background to be erased. The old area needs it because decorations
    // drawn there may be gone after the change.
    EXPECT_TRUE(window.rects[0].second);
    EXPECT_FALSE(window.rects[1].second);
    EXPECT_EQ(window.rects[1].first, LogicalRectToDevice(window.mapping(), 95, 95, 207, 157));

    EXPECT_EQ(e.HitTestHandle(96, 96), HandleTopLeft);
    EXPECT_EQ(e.HitTestHandle(150, 120), -1);
    e.SetSelection(&window, 0);
    EXPECT_EQ(e.HitTestHandle(96, 96), -1); // unselected: no handles, whatever the rectangles
}

// The cell has a variable data source, which would widen a top-level element, yet as a child it
// keeps its exact area. Only the tracking state adds the outline margin, here around TrackRect: 10
// becomes 9 and 50 becomes 52.
TEST_F(Element, ChildrenAreNotWidenedUnlessTracked)
{
    CTestShape cell;
    cell.IsChild = 1;
    cell.DataSource = SourceKeyboard;
    cell.Area = {10, 10, 50, 30};
    cell.UpdateBounds(nullptr);
    EXPECT_EQ(cell.Bounds, Rect(10, 10, 50, 30));
    cell.State = StateTracking;
    cell.UpdateBounds(nullptr);
    EXPECT_EQ(cell.TrackRect, Rect(10, 10, 50, 30));
    EXPECT_EQ(cell.Bounds, Rect(9, 9, 52, 32));
}

// BeginMove records the starting rectangle and its top left corner, TrackMove shifts only
// TrackRect, and EndMove copies the result into Area and clears the tracking flags. The null
// window shows that the geometry does not depend on a view.
TEST_F(Element, MoveAppliesTheDraggedRectangle)
{
    CTestShape e;
    e.Area = {100, 100, 200, 150};
    e.SetSelection(nullptr, 2);
    e.BeginMove(nullptr);
    EXPECT_EQ(e.StartRect, Rect(100, 100, 200, 150));
    EXPECT_EQ(e.DragOrigin, QPoint(100, 100));
    EXPECT_TRUE(e.State & StateTracking);
    e.TrackMove(nullptr, 30, -20);
    EXPECT_EQ(e.TrackRect, Rect(130, 80, 230, 130));
    EXPECT_EQ(e.Area, Rect(100, 100, 200, 150)); // not yet applied
    e.EndMove(nullptr);
    EXPECT_EQ(e.Area, Rect(130, 80, 230, 130));
    EXPECT_FALSE(e.State & (StateTracking | StateApplied));
}

// An update during the drag commits TrackRect to Area and makes it the new StartRect, so the
// distance already applied is not counted again. StateApplied records that Area has changed before
// the drag ended.
TEST_F(Element, LiveTrackingUpdateAppliesAndRestarts)
{
    CTestShape e;
    e.Area = {0, 0, 100, 100};
    e.SetSelection(nullptr, 2);
    e.BeginMove(nullptr);
    e.TrackMove(nullptr, 10, 10);
    e.UpdateTracking(nullptr);
    EXPECT_EQ(e.Area, Rect(10, 10, 110, 110));
    EXPECT_TRUE(e.State & StateApplied);
    EXPECT_EQ(e.StartRect, Rect(10, 10, 110, 110));
}

// With a 2:1 area of 200 x 100, dragging the bottom right corner by 100, 0 gives a width of 300,
// so the height grows to 150. Dragging it by 0, 50 gives a height of 150, so the width grows to
// 300. The corner opposite the dragged one stays fixed, so the top left handle puts the extra
// height above, at -50.
TEST_F(Element, ResizeKeepsAspectOnCornerHandlesOnly)
{
    struct Case
    {
        int handle;
        int dx, dy;
        // The element's own wish to keep its aspect. Either this or the constrain argument of
        // TrackResize is enough to hold the proportions.
        bool keep;
        bool constrain;
        Rect expected;
    };
    const Case cases[] = {
        // Free resizing.
        {HandleBottomRight, 50, 10, false, false, {0, 0, 250, 110}},
        {HandleLeft, -20, 0, false, false, {-20, 0, 200, 100}},
        {HandleTop, 0, 30, false, false, {0, 30, 200, 100}},
        // Keeping 2:1: too wide grows the height, too tall grows the width.
        {HandleBottomRight, 100, 0, true, false, {0, 0, 300, 150}},
        {HandleBottomRight, 0, 50, true, false, {0, 0, 300, 150}},
        {HandleTopLeft, -100, 0, true, false, {-100, -50, 200, 100}},
        {HandleTopRight, 0, -50, false, true, {0, -50, 300, 100}},
        {HandleBottomLeft, -100, 0, true, false, {-100, 0, 200, 150}},
        // A middle handle changes one side only, even for a kept aspect.
        {HandleRight, 100, 0, true, false, {0, 0, 300, 100}},
        {HandleBottom, 0, 40, false, true, {0, 0, 200, 140}},
    };
    for (const Case& c : cases) {
        CTestShape e;
        e.Area = {0, 0, 200, 100};
        e.keepAspect = c.keep;
        e.SetSelection(nullptr, 2);
        e.BeginResize(nullptr, c.handle);
        e.TrackResize(nullptr, c.dx, c.dy, c.constrain);
        e.EndResize(nullptr);
        EXPECT_EQ(e.Area, c.expected) << "handle " << c.handle << " by " << c.dx << "," << c.dy;
    }
}

// Handles are numbered clockwise from the top left corner. The odd width and height show that
// midpoints round down: (10 + 111) / 2 gives 60 and (20 + 71) / 2 gives 45.
TEST_F(Element, ResizeAnchorsOnTheHandlePoint)
{
    CTestShape e;
    e.Area = {10, 20, 111, 71};
    e.SetSelection(nullptr, 2);
    const QPoint anchors[] = {{10, 20},  {60, 20}, {111, 20}, {111, 45},
                              {111, 71}, {60, 71}, {10, 71},  {10, 45}};
    for (int h = 0; h < 8; ++h) {
        e.BeginResize(nullptr, h);
        EXPECT_EQ(e.ResizeAnchor, anchors[h]) << h;
        EXPECT_EQ(e.ActiveHandle, h);
        // Ending without any tracking leaves Area as it was, so every handle is tested against the
        // same rectangle.
        e.EndResize(nullptr);
    }
}

TEST_F(Element, ScaleToStockScalesByTheSmallerFactor)
{
    StockServices stock;
    // References into the installed services, so a change made between the cases below is seen by
    // the next ScaleToStock call.
    FakePaper& paper = stock.paper;
    FakePrinter& printer = stock.printer;
    paper.width = 1000;
    paper.height = 600;

    CTestShape e;
    e.Area = {100, 101, 301, 201};
    e.ScaleToStock(nullptr, 500, 450); // factors 0.5 and 0.75
    // The smaller factor, 0.5, applies to both axes and keeps the proportions. Halves round up:
    // 101 becomes 50.5 and then 51, and 301 becomes 150.5 and then 151.
    EXPECT_EQ(e.Area, Rect(50, 51, 151, 101));
    EXPECT_FALSE(e.State & (StateSelected | StatePrimary | StateTracking));

    // Landscape: the record's width runs down the page.
    printer.orientation = 2;
    CTestShape f;
    f.Area = {100, 100, 300, 200};
    f.ScaleToStock(nullptr, 300, 2000); // across 2000/1000, down 300/600
    EXPECT_EQ(f.Area, Rect(50, 50, 150, 100));

    // Without a current stock nothing changes.
    paper.width = 0;
    CTestShape g;
    g.Area = {1, 2, 3, 4};
    g.ScaleToStock(nullptr, 300, 200);
    EXPECT_EQ(g.Area, Rect(1, 2, 3, 4));
}

// Entering data entry replaces the selection flags, highlighting adds to the state, and ending
// clears both.
TEST_F(Element, DataEntryStateAndRedrawInTheLabelWindow)
{
    RecordingWindow window;
    theLabelWnd = &window;
    CTestShape e;
    e.Area = {0, 0, 10, 10};
    e.State = StateSelected | StatePrimary;
    e.BeginDataEntry();
    EXPECT_EQ(e.State, StateDataEntry);
    e.SetHighlight(true);
    EXPECT_EQ(e.State, StateDataEntry | StateHighlight);
    e.EndDataEntry();
    EXPECT_EQ(e.State, 0);
    // Six rectangles for three state changes, matching the pair that SetSelection invalidates
    // before and after a change.
    EXPECT_EQ(window.rects.size(), 6u);

    // Without a label window only the state changes.
    theLabelWnd = nullptr;
    e.BeginDataEntry();
    EXPECT_EQ(e.State, StateDataEntry);
    EXPECT_EQ(window.rects.size(), 6u);
}

// Position 1 is past the first label. From there keyboard data is ignored, but an incrementing
// number is not, even with StartDataOnly set.
TEST_F(Element, StartDataOnlyIgnoresDataPastTheFirstLabel)
{
    FakePrinter printer;
    ServiceScope<PrinterService, services::setPrinter> p(&printer);
    CTestShape e;
    e.StartDataOnly = 1;
    e.DataSource = SourceKeyboard;
    EXPECT_FALSE(e.IgnoresBatchData());
    printer.position = 1;
    EXPECT_TRUE(e.IgnoresBatchData());
    e.DataSource = SourceIncrementingNumber;
    EXPECT_FALSE(e.IgnoresBatchData());
}

TEST_F(Element, TrackerDrawsHandlesOnScreenAndNothingOnPaper)
{
    const QColor background(0, 0, 255);
    auto render = [&](CTestShape& e, bool paper) {
        QImage image(300, 300, QImage::Format_RGB32);
        image.fill(background);
        // Held by pointer because the mark is optional yet must outlive the painter. Being
        // declared between the image and the painter, it is also released before the image.
        std::unique_ptr<PrinterDeviceScope> mark;
        if (paper)
            mark = std::make_unique<PrinterDeviceScope>(&image);
        QPainter dc(&image);
        e.DrawTracker(dc);
        // Painting has to finish before the image is handed back, since a paint device must not be
        // copied or destroyed under an active painter.
        dc.end();
        return image;
    };
    CTestShape e;
    e.Area = {100, 100, 200, 150};
    e.SetSelection(nullptr, 2);
    // Inside handle 0, (91, 91, 100, 100): grey for the primary selection.
    EXPECT_EQ(render(e, false).pixelColor(95, 95), QColor(128, 128, 128));
    e.SetSelection(nullptr, 1);
    EXPECT_EQ(render(e, false).pixelColor(95, 95), QColor(255, 255, 255));
    EXPECT_EQ(render(e, true).pixelColor(95, 95), background);

    // A child never gets decorations; an unselected variable element gets
    // the dotted outline in the preference colour.
    e.IsChild = 1;
    // The element is still selected here, so IsChild alone suppresses the handles.
    EXPECT_EQ(render(e, false).pixelColor(95, 95), background);
    CTestShape v;
    v.Area = {100, 100, 200, 150};
    v.DataSource = SourceKeyboard;
    v.UpdateBounds(nullptr);
    const QImage outlined = render(v, false);
    bool red = false;
    // The outline is dotted, so no single pixel is sure to be coloured. The scan covers the rows
    // around the top edge at 99 and accepts any red pixel.
    for (int y = 98; y <= 100; ++y)
        for (int x = 99; x < 202; ++x)
            red = red || outlined.pixelColor(x, y) == QColor(255, 0, 0);
    EXPECT_TRUE(red);
}

TEST_F(Element, DragOutlineAndClipOnScreenOnly)
{
    QImage image(10, 10, QImage::Format_RGB32);
    CTestShape e;
    e.Bounds = {0, 0, 10, 10};
    e.State = StateTracking;
    {
        // The inner block ends this painter before the next one opens, as Qt allows only one
        // active painter on a device.
        QPainter dc(&image);
        EXPECT_TRUE(e.IsDragOutline(dc));
        EXPECT_TRUE(e.IntersectsClip(dc, Rect(5, 5, 20, 20)));
        // Right and bottom edges are exclusive, so a clip starting at x = 10 does not meet bounds
        // that end at 10.
        EXPECT_FALSE(e.IntersectsClip(dc, Rect(10, 0, 20, 10)));
    }
    PrinterDeviceScope mark(&image);
    QPainter dc(&image);
    EXPECT_FALSE(e.IsDragOutline(dc));
    // On paper the same rectangle counts as intersecting, so nothing is skipped when printing.
    EXPECT_TRUE(e.IntersectsClip(dc, Rect(10, 0, 20, 10)));
}

// Only a database source falls back to the keyboard. Another source, here a linked element, is
// left alone.
TEST_F(Element, DatabaseUnlinkTurnsDatabaseIntoKeyboard)
{
    CTestShape e;
    e.DataSource = SourceDatabase;
    e.OnDatabaseUnlinked();
    EXPECT_EQ(e.DataSource, SourceKeyboard);
    e.DataSource = SourceElement;
    e.OnDatabaseUnlinked();
    EXPECT_EQ(e.DataSource, SourceElement);
}
