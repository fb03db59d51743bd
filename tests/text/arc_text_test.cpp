// The arc text element: its record, the glyphs along the circle, the image
// and the geometry of creating, moving and resizing.
#include "text/arc_text.h"

#include "element_fakes.h"
#include "model/element_hooks.h"
#include "model/globals.h"
#include "model/label_window.h"
#include "support/test_support.h"

#include <QBuffer>
#include <QPainter>

#include <gtest/gtest.h>

#include <limits>

using platform::Archive;
using platform::ArchiveError;
using platform::Rect;

namespace {

QByteArray store(CArcText& a)
{
    // The format version is global. store() and load() set the same value, so records can be
    // compared byte for byte whatever version another test left behind.
    theFileVersion = 609;
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    {
        Archive ar(&buffer, Archive::Store);
        a.Serialize(ar);
        // The archive is flushed and goes out of scope before the buffer is read, so no bytes are
        // still held back in it.
        ar.Flush();
    }
    return buffer.data();
}

// Returns -1 when the record loads, otherwise the cause carried by the ArchiveError.
int load(CArcText& a, const QByteArray& bytes)
{
    theFileVersion = 609;
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    Archive ar(&buffer, Archive::Load);
    try {
        a.Serialize(ar);
    } catch (const ArchiveError& e) {
        return e.cause();
    }
    // The record must be read to its last byte; leftover bytes would be taken for the start of
    // whatever follows it in a file.
    EXPECT_TRUE(ar.atEnd());
    return -1;
}

// A table that counts what its cell elements ask of it.
class FakeTable : public CElement, public TableElementServices
{
public:
    // changed counts the notices of new content, fitted the requests to fit the element to its
    // cell.
    int changed = 0, fitted = 0;
    void OnChildChanged(LabelWindow*) override { ++changed; }
    void AddChildrenToList(CElementList&) override {}
    void RemoveChildrenFromList(CElementList&) override {}
    void FitCellElement(LabelWindow*, CElement&) override { ++fitted; }
};

// An arc of a text along a circle of a radius, the font that high.
void setUp(CArcText& a, const QString& text, int radius, int height, int start, int alignment,
           int direction)
{
    // The fields are written directly, without SetBounds() or Render(), so LayoutGlyphs() is
    // tested on these values alone. Square and the image stay untouched.
    a.Radius = radius;
    a.Font.SetHeight(height);
    a.CurrentText = text;
    a.StartAngle = start;
    a.Alignment = alignment;
    a.Direction = direction;
}

// Pixels of a colour after drawing the element over a background.
int countPixels(CArcText& a, QColor background, QRgb wanted)
{
    // Format_RGB32 pixels read back fully opaque, as qRgb() values are, so plain equality works.
    // Blended edge pixels match neither colour and are not counted.
    QImage image(300, 300, QImage::Format_RGB32);
    image.fill(background);
    {
        // The painter goes out of scope, and so ends, before the pixels are read.
        QPainter p(&image);
        a.Draw(p, Rect(0, 0, 300, 300));
    }
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            n += image.pixel(x, y) == wanted;
    return n;
}

} // namespace

TEST(ArcText, Defaults)
{
    CArcText a;
    EXPECT_EQ(a.StartAngle, 270);
    EXPECT_EQ(a.Alignment, ArcAlignCentre);
    EXPECT_EQ(a.Direction, ArcClockwise);
    EXPECT_EQ(a.SampleText, QStringLiteral("This is some sample text"));
    EXPECT_EQ(a.CurrentText, a.SampleText);
    EXPECT_EQ(a.GetType(), TypeArcText);
    EXPECT_EQ(a.GetTypeName(), QStringLiteral("Text"));
    EXPECT_TRUE(a.Image().isNull());
    // Only the even handles 0, 2, 4 and 6 can be used; the odd ones are refused.
    for (int handle = 0; handle < 8; ++handle)
        EXPECT_EQ(a.CanUseHandle(handle), handle % 2 == 0) << handle;
}

TEST(ArcText, ADragOf300By200MakesASquareOfRadius150)
{
    FakeLabelPrinter printer;
    const PrinterScope scope(&printer);
    // A resolution of 0 stands for having no usable printer and exercises the fallback to 300 dpi.
    for (const int dpi : {0, 600}) {
        printer.dpiX = printer.dpiY = dpi;
        CArcText a;
        a.PlaceAt(nullptr, 100, 100);
        // This halfway point must leave no trace: the final square depends on the starting corner
        // and the last position only.
        a.TrackCreate(nullptr, 250, 200, false);
        a.TrackCreate(nullptr, 400, 300, false);
        // The longer side of the drag wins: 300 across and 200 down give a side of 300, so the
        // bottom goes to 400 and not 300.
        EXPECT_EQ(a.Square, Rect(100, 100, 400, 400));
        EXPECT_TRUE(a.Image().isNull()); // not rendered while dragged
        a.EndCreate(nullptr, 0);
        EXPECT_EQ(QPoint(a.CentreX, a.CentreY), QPoint(250, 250));
        EXPECT_EQ(a.Radius, 150);
        // A new circle gets a font a fifth of its radius high: 150 / 5 = 30.
        EXPECT_EQ(a.Font.lfHeight, 30);
        // 30 mm at the printer's resolution, 300 dpi without a printer.
        const int side = dpi ? 709 : 354;
        // Coordinates are tenths of a millimetre, so 300 units are 30 mm. 30 / 25.4 * 600 is
        // 708.7, rounded to 709; at 300 dpi it is 354.3, rounded to 354.
        EXPECT_EQ(a.Image().size(), QSize(side, side)) << dpi;
    }
}

TEST(ArcText, APrinterOfAnotherResolutionRendersTheImageAgain)
{
    FakeLabelPrinter printer;
    const PrinterScope scope(&printer);
    printer.dpiX = printer.dpiY = 600;
    CArcText a;
    a.SetBounds(nullptr, Rect(0, 0, 300, 300));
    a.Render();
    ASSERT_EQ(a.Image().size(), QSize(709, 709));
    printer.dpiX = printer.dpiY = 300;
    // The notification alone must replace the image; Render() is not called again here.
    a.OnPrinterChanged(nullptr);
    EXPECT_EQ(a.Image().size(), QSize(354, 354));
}

TEST(ArcText, AResizeScalesTheFontWithTheRadiusAndAMoveRendersNothing)
{
    CArcText a;
    a.SetBounds(nullptr, Rect(0, 0, 400, 400));
    ASSERT_EQ(a.Radius, 200);
    ASSERT_EQ(a.Font.lfHeight, 40);
    // StartRect is the square before the drag and TrackRect the one after it. Going from 400 to
    // 200 halves the radius from 200 to 100 and the font height from 40 to 20.
    a.StartRect = Rect(0, 0, 400, 400);
    a.TrackRect = Rect(0, 0, 200, 200);
    a.ApplyTracking(nullptr);
    EXPECT_EQ(a.Radius, 100);
    EXPECT_EQ(a.Font.lfHeight, 20);
    // A newly rendered QImage would have another cache key, so an equal key after the move proves
    // that the image was kept.
    const qint64 rendered = a.Image().cacheKey();
    a.StartRect = Rect(0, 0, 200, 200);
    // The size is still 200 by 200 and only the corner moves, so the centre becomes 50 + 100 = 150
    // and 60 + 100 = 160.
    a.TrackRect = Rect(50, 60, 250, 260);
    a.ApplyTracking(nullptr);
    EXPECT_EQ(a.Square, Rect(50, 60, 250, 260));
    EXPECT_EQ(QPoint(a.CentreX, a.CentreY), QPoint(150, 160));
    EXPECT_EQ(a.Font.lfHeight, 20);
    EXPECT_EQ(a.Image().cacheKey(), rendered);
}

TEST(ArcText, AResizeFromRadiusZeroSizesTheFontAsANewCircle)
{
    CArcText a;
    a.SetBounds(nullptr, Rect(0, 0, 1, 1));
    // A side of 1 halves to 0 in integers. The font cannot be scaled by new radius over old, as
    // that would divide by zero, so the rule for a new circle applies: 150 / 5 = 30.
    ASSERT_EQ(a.Radius, 0);
    a.StartRect = Rect(0, 0, 1, 1);
    a.TrackRect = Rect(0, 0, 300, 300);
    a.ApplyTracking(nullptr);
    EXPECT_EQ(a.Radius, 150);
    EXPECT_EQ(a.Font.lfHeight, 30);
    EXPECT_FALSE(a.Image().isNull());
}

TEST(ArcText, GlyphsOnAMultipleOf90TurnOneDegreeFurther)
{
    struct Case
    {
        // The glyph's place is two degrees before the start angle: 272 gives 270 and 92 gives 90.
        int start, direction;
        int position;
        // The origin is relative to the centre of the circle, with y growing downwards, so a
        // negative y lies above the centre.
        QPoint origin;
        int angle;
    };
    const Case cases[] = {
        // The top of a clockwise text: on the radius, 91 more than its place.
        {272, ArcClockwise, 270, {0, -149}, 361},
        {273, ArcClockwise, 271, {3, -149}, 361},
        // The bottom of an anticlockwise one: on the radius less the height.
        {92, ArcAnticlockwise, 90, {0, 120}, 361},
    };
    for (const Case& c : cases) {
        CArcText a;
        setUp(a, QStringLiteral("A"), 150, 30, c.start, ArcAlignStart, c.direction);
        const auto glyphs = a.LayoutGlyphs();
        ASSERT_EQ(glyphs.size(), 1u);
        EXPECT_EQ(glyphs[0].position, c.position) << c.start;
        // The expected values fit adding a half and cutting towards zero: -150 + 0.5 becomes -149,
        // while 120 + 0.5 becomes 120.
        EXPECT_EQ(glyphs[0].origin, c.origin) << c.start;
        EXPECT_EQ(glyphs[0].angle, c.angle) << c.start;
    }
}

TEST(ArcText, ARadiusEqualToTheFontHeightSteps90DegreesACharacter)
{
    CArcText a;
    setUp(a, QStringLiteral("ABC"), 30, 30, 2, ArcAlignStart, ArcClockwise);
    const auto glyphs = a.LayoutGlyphs();
    ASSERT_EQ(glyphs.size(), 3u);
    EXPECT_EQ(glyphs[0].position, 0);
    EXPECT_EQ(glyphs[1].position, 90);
    EXPECT_EQ(glyphs[2].position, 180);
    // With y growing downwards, 90 degrees is the bottom of the circle, hence (0, 30) for a radius
    // of 30.
    EXPECT_EQ(glyphs[1].origin, QPoint(0, 30));
    // Anticlockwise the steps are subtracted: 182 - 2 = 180, then 90, then 0.
    setUp(a, QStringLiteral("ABC"), 30, 30, 182, ArcAlignStart, ArcAnticlockwise);
    const auto back = a.LayoutGlyphs();
    EXPECT_EQ(back[1].position, 90);
    EXPECT_EQ(back[2].position, 0);
}

TEST(ArcText, AlignmentPutsTheSpanBeforeOrAroundTheStartAngle)
{
    // The first glyph's place for each alignment, clockwise and anticlockwise.
    auto first = [](int alignment, int direction) {
        CArcText a;
        setUp(a, QStringLiteral("HELLO"), 300, 30, 270, alignment, direction);
        return a.LayoutGlyphs().front().position;
    };
    // Begun at the start angle: two degrees before it.
    EXPECT_EQ(first(ArcAlignStart, ArcClockwise), 268);
    EXPECT_EQ(first(ArcAlignStart, ArcAnticlockwise), 268);
    // Ended there: the whole span earlier; centred: half of it.
    const int span = 268 - first(ArcAlignEnd, ArcClockwise);
    // With a span of 0 the checks below would hold even if alignment did nothing, so a real span
    // is required first.
    EXPECT_GT(span, 10);
    EXPECT_EQ(first(ArcAlignCentre, ArcClockwise), 268 - span / 2);
    // Anticlockwise text runs towards smaller angles, so to end at the start angle it must begin a
    // whole span after it, not before.
    EXPECT_EQ(first(ArcAlignEnd, ArcAnticlockwise), 268 + span);
    EXPECT_EQ(first(ArcAlignCentre, ArcAnticlockwise), 268 + span / 2);
}

TEST(ArcText, AStartAngleWholeTurnsAwayPlacesTheGlyphsAlike)
{
    auto layout = [](int start, int alignment, int direction) {
        CArcText a;
        setUp(a, QStringLiteral("HELLO"), 300, 30, start, alignment, direction);
        return a.LayoutGlyphs();
    };
    const struct
    {
        // same is the equivalent angle within one turn. For example, 2147483647 is 5965232 turns
        // of 360 plus 127. At the int limits, adding or subtracting a span before reducing the
        // angle would overflow.
        int start, same;
    } cases[] = {{232 + 720, 232},
                 {std::numeric_limits<int>::min(), 232}, // 5965233 turns less 128 degrees
                 {std::numeric_limits<int>::max(), 127}};
    for (const auto& c : cases)
        for (const int direction : {ArcClockwise, ArcAnticlockwise})
            for (const int alignment : {ArcAlignStart, ArcAlignCentre, ArcAlignEnd}) {
                SCOPED_TRACE(testing::Message() << c.start << " " << direction << alignment);
                const auto want = layout(c.same, alignment, direction);
                const auto got = layout(c.start, alignment, direction);
                ASSERT_EQ(got.size(), want.size());
                for (size_t i = 0; i < got.size(); ++i) {
                    EXPECT_EQ(got[i].origin, want[i].origin) << i;
                    // Glyph angles may differ by whole turns and still draw alike, so only the
                    // remainder is compared. The subtraction is done in 64 bits because two int
                    // angles could overflow it.
                    EXPECT_EQ((qint64(got[i].angle) - want[i].angle) % 360, 0) << i;
                }
            }
}

TEST(ArcText, ACopyShowsTheSourcesSample)
{
    CArcText a;
    a.SetBounds(nullptr, Rect(0, 0, 300, 300));
    a.DataSource = SourceKeyboard;
    a.SetData(QStringLiteral("print data"), SourceKeyboard, QString(), 1);
    ASSERT_EQ(a.GetData(), QStringLiteral("print data"));
    // A copy takes the geometry and has its own image to show, but its current text goes back to
    // the sample instead of the print data.
    CArcText copy(a);
    EXPECT_EQ(copy.CurrentText, a.SampleText);
    EXPECT_EQ(copy.Radius, 150);
    EXPECT_FALSE(copy.Image().isNull());
    // Assignment must follow the same rule as the copy constructor.
    CArcText assigned;
    assigned = a;
    EXPECT_EQ(assigned.CurrentText, a.SampleText);
    EXPECT_EQ(assigned.Square, a.Square);
}

TEST(ArcText, DataFollowsThePrintRunAndTheStartOfBatchRule)
{
    FakeLabelPrinter printer;
    const PrinterScope scope(&printer);
    FakeTable table;
    CArcText a;
    // Being a child with an owner sends the element's change notices and fitting requests to the
    // table.
    a.IsChild = 1;
    a.Owner = &table;
    a.StartDataOnly = 1;
    a.DataSource = SourceKeyboard;
    a.SetData(QStringLiteral("first"), SourceKeyboard, QString(), 1);
    // Past the start of the batch, StartDataOnly makes the element refuse new data, so "first"
    // stays.
    printer.position = 1;
    a.SetData(QStringLiteral("second"), SourceKeyboard, QString(), 1);
    EXPECT_EQ(a.GetData(), QStringLiteral("first"));
    // Only the accepted SetData() notified the table; the refused one did not.
    EXPECT_EQ(table.changed, 1);
    a.EndDataEntry();
    EXPECT_EQ(a.GetData(), a.SampleText);
    a.Refresh();
    EXPECT_EQ(table.fitted, 1);
    // SampleText still holds its default, so emptiness is judged by the current text alone.
    a.CurrentText.clear();
    EXPECT_TRUE(a.IsDataEmpty());
}

TEST(ArcTextRecord, ReadsAndWritesTheFixtureAndRendersAfterLoading)
{
    const QByteArray bytes =
        testing_support::readFixture(QStringLiteral("symbol_arc/arc_text.bin"));
    CArcText a;
    ASSERT_EQ(load(a, bytes), -1);
    EXPECT_EQ(a.Name, QStringLiteral("Text1"));
    EXPECT_EQ(QPoint(a.CentreX, a.CentreY), QPoint(300, 300));
    EXPECT_EQ(a.Radius, 150);
    EXPECT_EQ(a.StartAngle, 270);
    // The square agrees with the centre and radius: 300 - 150 = 150 and 300 + 150 = 450.
    EXPECT_EQ(a.Square, Rect(150, 150, 450, 450));
    EXPECT_EQ(a.CurrentText, QStringLiteral("Hello"));
    EXPECT_EQ(a.Font.lfFaceName, QStringLiteral("Arial"));
    EXPECT_EQ(a.Font.lfHeight, 30);
    EXPECT_EQ(a.Alignment, ArcAlignCentre);
    EXPECT_EQ(a.Direction, ArcClockwise);
    EXPECT_EQ(a.SampleText, QStringLiteral("Hello"));
    EXPECT_EQ(a.Colour, RGB(255, 255, 255));
    EXPECT_TRUE(a.GetForceSpellCheck());
    // Loading renders the image without a separate call, here at the 300 dpi used without a
    // printer.
    EXPECT_EQ(a.Image().size(), QSize(354, 354));
    // Writing the loaded element gives the same bytes, so a changed field order or width in
    // Serialize() fails here.
    EXPECT_EQ(store(a), bytes);
    // Cut anywhere, the record is the end of the file and changes nothing.
    CArcText b;
    EXPECT_EQ(load(b, bytes.left(bytes.size() - 3)), ArchiveError::EndOfFile);
    // The radius is still 0 after the failed load, so a partly read record does not reach the
    // element.
    EXPECT_EQ(b.Radius, 0);
    EXPECT_TRUE(b.Image().isNull());
}

TEST(ArcText, WhiteTextShowsOnAColouredBackgroundAndEmptyTextPaintsNothing)
{
    const QRgb white = qRgb(255, 255, 255);
    CArcText a;
    a.Colour = RGB(255, 255, 255);
    a.CurrentText = QStringLiteral("HELLO WORLD");
    a.SetBounds(nullptr, Rect(0, 0, 300, 300));
    // The threshold is loose because the number of pure white pixels depends on the font and its
    // smoothing.
    EXPECT_GT(countPixels(a, Qt::blue, white), 50);
    a.CurrentText.clear();
    // Changing CurrentText directly leaves the old image in place, so it is rendered again before
    // drawing.
    a.Render();
    ASSERT_FALSE(a.Image().isNull());
    // An image exists but is transparent all over: each of the 90000 background pixels keeps its
    // blue.
    EXPECT_EQ(countPixels(a, Qt::blue, qRgb(0, 0, 255)), 300 * 300);
}

TEST(ArcText, WithoutAnImageADottedCircleIsDrawn)
{
    CArcText a;
    a.PlaceAt(nullptr, 20, 20);
    // EndCreate() is not called, so the element is still being dragged and Draw() has no image to
    // use.
    a.TrackCreate(nullptr, 280, 280, false);
    ASSERT_TRUE(a.Image().isNull());
    EXPECT_GT(countPixels(a, Qt::white, qRgb(0, 0, 0)), 100);
    // A square with no area renders no image.
    a.Square = Rect(20, 20, 20, 280);
    // Left and right are both 20, so the width is 0, and rendering also has to leave the image
    // null.
    a.Render();
    EXPECT_TRUE(a.Image().isNull());
}

TEST(ArcText, AHugeSquareIsRenderedWithinTheImageLimit)
{
    CArcText a;
    a.Square = Rect(0, 0, 1000000, 10);
    a.Radius = 5;
    a.Render();
    EXPECT_EQ(a.Image().width(), CArcText::kMaxImageSide);
    // The sides are 100000 to 1. With the width cut to the limit, the height would come to less
    // than one pixel, so it is held at 1.
    EXPECT_EQ(a.Image().height(), 1);
}

TEST(ArcText, AnImageThatWouldHoldTooManyPixelsIsRenderedAtALowerResolution)
{
    // 300 dpi without a printer: a square of 3468 is 4096 pixels a side.
    const struct
    {
        int width, height;
        QSize image;
    } cases[] = {
        {3468, 3468, {4096, 4096}},       // the largest rendered at full resolution
        {5000000, 5000000, {4096, 4096}}, // 500 m square, as a damaged table cell has it
        {1000000, 500000, {5792, 2896}},  // the side limit, then the pixel limit
        {2000000, 20000, {10000, 99}},    // within the pixel limit after the side limit
    };
    for (const auto& c : cases) {
        CArcText a;
        a.CurrentText = QStringLiteral("HUGE");
        a.Square = Rect(0, 0, c.width, c.height);
        // Square is written directly, so radius and font are set by hand in the proportions of a
        // new circle: half the shorter side, and a fifth of that.
        a.Radius = std::min(c.width, c.height) / 2;
        a.Font.SetHeight(a.Radius / 5);
        a.Render();
        const QImage& image = a.Image();
        // In the third case the side limit gives 10000 by 5000, which is 50 million pixels and
        // still too many. Both sides shrink again to 5792 by 2896, or 16773632, just under 4096 *
        // 4096 = 16777216.
        EXPECT_EQ(image.size(), c.image) << c.width;
        EXPECT_LE(qint64(image.width()) * image.height(), CArcText::kMaxImagePixels);
        // The text is still drawn into the reduced image.
        int inked = 0;
        for (int y = 0; y < image.height(); ++y) {
            // These images hold millions of pixels, so whole lines of 32-bit values are read
            // instead of calling pixel() for each one.
            const QRgb* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
            for (int x = 0; x < image.width(); ++x)
                inked += qAlpha(line[x]) != 0;
        }
        // Some pixel must have a nonzero alpha. A font that was not scaled along with the image
        // could miss it and leave it empty.
        EXPECT_GT(inked, 0) << c.width;
    }
}
