/*
 * Tests the barcode element by way of a small test symbology: the symbology table, the way from
 * data and style to module widths, bitmap and rectangles, the editing operations, the stored
 * records of several file versions, and printing. The fixture supplies what an element asks for
 * from outside, a fake printer and preferences, and tests change the printer's resolution before
 * they recalculate. A change to an element's fields shows in its bitmap only after Rebuild.
 * Records are read with the global file version switched for the call, and styles found in them
 * join the global style list, which lasts beyond one test.
 */
#include "barcode/barcode.h"

#include "barcode/barcode_catalogue.h"
#include "barcode/barcode_style.h"
#include "barcode/symbology_table.h"
#include "model/element_list.h"
#include "model/globals.h"
#include "model/helpers.h"
#include "model/preference_service.h"
#include "model/template_writer.h"
#include "platform/archive.h"
#include "platform/pdf_print_backend.h"
#include "support/print_to.h"
#include "support/recording_driver.h"
#include "support/test_support.h"
#include "test_symbology.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <ostream>

namespace {

using Widths = std::array<quint16, 8>;

// A missing fixture is reported as a failure and yields no bytes; the test itself goes on.
QByteArray readRecord(const char* name)
{
    QFile f(testing_support::fixture(QStringLiteral("barcode_records/") + QLatin1String(name)));
    if (!f.open(QIODevice::ReadOnly)) {
        ADD_FAILURE() << "missing fixture " << name;
        return {};
    }
    return f.readAll();
}

// Loads a record of a file version into b; the bytes left over.
qint64 load(CBarcode& b, const QByteArray& bytes, int version)
{
    const int saved = theFileVersion;
    theFileVersion = version;
    QByteArray copy = bytes;
    QBuffer buffer(&copy);
    buffer.open(QIODevice::ReadOnly);
    platform::Archive ar(&buffer, platform::Archive::Load);
    // Puts the file version back on every way out. Serialize may throw, as the tests with bad
    // records expect, and a version left behind would change how later tests read.
    struct Restore
    {
        int v;
        ~Restore() { theFileVersion = v; }
    } restore{saved};
    b.Serialize(ar);
    // Zero means the record was consumed exactly. Anything else would shift whatever follows it in
    // a label.
    return ar.bytesLeft();
}

QByteArray store(CBarcode& b)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    {
        platform::Archive ar(&buffer, platform::Archive::Store);
        b.Serialize(ar);
        // Hands on what the archive may still hold; the inner scope then ends it before the bytes
        // are returned.
        ar.Flush();
    }
    return bytes;
}

// The ink columns of row y of a bitmap as run lengths, beginning with ink.
std::vector<int> runsOfRow(const BarBitmap& bm, int y, int from = 0)
{
    // Runs alternate between ink and blank. Two ink columns, a blank and one more ink column give
    // {2, 1, 1}. A row that starts blank gets a leading 0, so blank, ink, ink gives {0, 1, 2}. The
    // last run is included whichever kind it is, which is why the runs add up to the width.
    std::vector<int> runs;
    bool ink = true;
    int n = 0;
    for (int x = from; x < bm.Width(); ++x) {
        if (bm.IsInk(x, y) == ink) {
            ++n;
        } else {
            runs.push_back(n);
            ink = !ink;
            n = 1;
        }
    }
    runs.push_back(n);
    return runs;
}

// Gives each test its own printer, preferences and registration of the test symbology. Member
// order matters: scope points at printer and is declared after it, so it is destroyed first.
class BarcodeTest : public testing::Test
{
protected:
    void SetUp() override
    {
        registration = registerTestSymbology();
        services::setPreferences(&prefs);
    }
    // The service holds a pointer to prefs, which dies with the fixture, so it has to be cleared
    // here.
    void TearDown() override { services::setPreferences(nullptr); }

    // Prints a symbol through the PDF backend and reads its bars back.
    void printAndMeasure(int dpi);

    std::unique_ptr<ScopedElementClass> registration;
    FakeBarcodePrinter printer;
    PrinterScope scope{&printer};
    PreferenceService prefs;
};

// The style stays outside the list; elements only get a pointer to it, so it must outlive their
// use of it.
tagBARCODESTYLE makeStyle(int family, float x, qint32 ratio, float gain)
{
    tagBARCODESTYLE s;
    s.name = QStringLiteral("T");
    s.family = family;
    s.xDimension = x;
    s.ratio = ratio;
    s.printGain = gain;
    return s;
}

} // namespace

// --- The symbology table ---

TEST(SymbologyTable, RowsMatchTheModelsClassMap)
{
    // Runs one id past either end, so both lookups must also agree on ids that do not exist.
    int withClass = 0;
    for (int id = -1; id <= kSymbologyCount; ++id) {
        EXPECT_EQ(SymbologyClass(id), SymbologyClassName(id)) << id;
        if (!SymbologyClass(id).isEmpty())
            ++withClass;
    }
    EXPECT_EQ(withClass, 31);
    // Code indexes the table by id, so each row has to stand at its own id.
    for (int id = 0; id < kSymbologyCount; ++id)
        EXPECT_EQ(theSymbologyTable[size_t(id)].id, id);
    EXPECT_EQ(theSymbologyTable[29].Name(), QStringLiteral("ITF-14"));
    EXPECT_EQ(theSymbologyTable[29].DefaultStyleName(), QStringLiteral("ITF-14 100%"));
    // A row may have no default style, so the pointer has to be checked before it is used as text.
    EXPECT_EQ(theSymbologyTable[24].defaultStyle, nullptr);
}

TEST(SymbologyTable, CatalogueOffersNothingUntilInstalled)
{
    // Relies on no catalogue having been installed earlier in the process.
    EXPECT_TRUE(services::barcodeCatalogue().OfferedTypes().isEmpty());
    const auto offered = OfferedSymbologies();
    ASSERT_EQ(offered.size(), 27);
    // The ids 1, 13 and 15 to 18 are held back from the offer.
    for (const auto& t : offered)
        EXPECT_TRUE(t.id != 1 && t.id != 13 && (t.id < 15 || t.id > 18)) << t.id;
}

// --- The pipeline ---

TEST(BarcodePipeline, TranslatesEscapes)
{
    // An escape is %% for a percent sign, %D with exactly three decimal digits or %H with exactly
    // two hex digits, in either case. Decimal values wrap at 256: 300 - 256 = 44, or 0x2c, a
    // comma. "%%41" gives "%41" because the percent sign produced is not read again as the start
    // of an escape. Anything incomplete or malformed stays as it is.
    struct Case
    {
        QByteArray in, out;
    } cases[] = {
        {"%%41", "%41"},
        {"%D065", "A"},
        {"%d300", QByteArray("\x2c")},
        {"%H4a", "J"},
        {"%h4A%H41", "JA"},
        {"%Hxy", "%Hxy"},
        {"%D12", "%D12"},
        {"ab%", "ab%"},
        {"%D0a5", "%D0a5"},
        {"%Q", "%Q"},
        {"no escape", "no escape"},
        {"%H00z", QByteArray("\0z", 2)},
    };
    CTestSymbology b;
    for (Case& c : cases) {
        QByteArray s = c.in;
        // The text is translated in place and the new length returned. Length counts, since %H00
        // puts a zero byte into the data and a search for the end of the string would stop there.
        EXPECT_EQ(b.TranslateEscapes(s), c.out.size()) << c.in.constData();
        EXPECT_EQ(s, c.out) << c.in.constData();
    }
}

// Entries 0 to 3 are the bars of one to four modules and 4 to 7 the spaces. At 300 dpi, 0.015 inch
// is 4.5 dots, from which the narrow bar gets 4 and the narrow space 5. A family 1 style leaves
// the slots it does not use at 0. At 203 dpi, 1/75 inch is 2.7 dots and becomes 3, with exact
// multiples after it. Without a style the widths are fixed in dots, whatever the resolution.
TEST_F(BarcodeTest, ModuleWidthsFollowStyleAndResolution)
{
    tagBARCODESTYLE twoWidth = makeStyle(1, 0.015f, 300, 0.0017f);
    tagBARCODESTYLE modular = *theBarcodeStyleList.Find(QStringLiteral("Standard"), 2);
    struct Case
    {
        tagBARCODESTYLE* style;
        int dpi;
        Widths expected;
    } cases[] = {
        {&twoWidth, 300, {4, 0, 12, 24, 5, 0, 13, 0}},
        {&modular, 203, {3, 6, 9, 12, 3, 6, 9, 12}},
        {nullptr, 300, {4, 8, 12, 16, 5, 9, 13, 17}},
        {nullptr, 600, {4, 8, 12, 16, 5, 9, 13, 17}},
    };
    CTestSymbology b;
    for (const Case& c : cases) {
        printer.dpiX = printer.dpiY = c.dpi;
        b.StylePtr = c.style;
        b.CalcModuleWidths();
        EXPECT_EQ(b.ModuleWidths, c.expected) << c.dpi;
    }
}

TEST_F(BarcodeTest, BarsAreWholeDotsAtThePrintersResolution)
{
    for (int dpi : {203, 300, 600}) {
        printer.dpiX = printer.dpiY = dpi;
        CTestSymbology b;
        b.StylePtr = nullptr;
        b.HumanReadable = 0;
        b.BarHeight = 127;
        b.Rebuild();
        // The bar height is in tenths of a millimetre: 127 is half an inch, or 150 dots at 300
        // dpi. At 203 dpi the result is 101, as the fraction is cut off.
        const int hd = int((dpi * 127 + 0.5) / 254);
        if (dpi == 300) {
            EXPECT_EQ(hd, 150);
        }
        ASSERT_TRUE(b.Bitmap.IsAllocated());
        EXPECT_EQ(b.Bitmap.Height(), hd);
        EXPECT_EQ(b.Bitmap.Width(), 4 + 5 + 12 + 13 + 4 + 5 + 16);
        // The first and last rows must match, so that the bars run the full height without a
        // ragged edge.
        EXPECT_EQ(runsOfRow(b.Bitmap, 0), (std::vector<int>{4, 5, 12, 13, 4, 5, 16}));
        EXPECT_EQ(runsOfRow(b.Bitmap, hd - 1), (std::vector<int>{4, 5, 12, 13, 4, 5, 16}));
        // Back from dots to tenths of a millimetre, rounded: 59 dots are 50 units at 300 dpi but
        // 25 at 600, since a symbol without a style has a fixed number of dots.
        EXPECT_EQ(b.BarRect.width(), int(59 * 254.0 / dpi + 0.5));
    }
}

TEST_F(BarcodeTest, WithoutPrinterTheSymbolIsBuiltAt300DpiAndRebuiltWhenOneComes)
{
    printer.ok = false;
    CTestSymbology b;
    b.StylePtr = theBarcodeStyleList.Find(QStringLiteral("Standard"), 1);
    b.OnPrinterChanged(nullptr);
    // 0.015 inch at the assumed 300 dpi. The same style gives 0.015 * 600 = 9 dots once the
    // printer answers, so widths from the time without one must not be kept.
    EXPECT_EQ(b.ModuleWidths[0], 4);
    printer.ok = true;
    printer.dpiX = printer.dpiY = 600;
    b.OnPrinterChanged(nullptr);
    EXPECT_EQ(b.ModuleWidths[0], 9);
}

TEST_F(BarcodeTest, MarginsSurroundTheBars)
{
    CTestSymbology b;
    b.StylePtr = nullptr;
    // The order is left, right, top, bottom, in dots: 7 + 3 widen the bitmap by 10 and 2 + 5
    // heighten it by 7. The first ink therefore stands at column 7, row 2.
    b.Margins = {7, 3, 2, 5};
    b.Rebuild();
    EXPECT_EQ(b.Bitmap.Width(), 59 + 10);
    EXPECT_EQ(b.Bitmap.Height(), b.GetBarHeightDots() + 7);
    EXPECT_FALSE(b.Bitmap.IsInk(6, 2));
    EXPECT_FALSE(b.Bitmap.IsInk(7, 1));
    EXPECT_TRUE(b.Bitmap.IsInk(7, 2));
}

TEST_F(BarcodeTest, InvalidDataDrawsTheBorderedPlaceholderWithoutText)
{
    CTestSymbology b;
    b.HumanReadable = 1;
    b.BarHeight = 127;
    b.Data = QStringLiteral("\u4e00"); // no byte in the code page
    b.Rebuild();
    ASSERT_TRUE(b.Bitmap.IsAllocated());
    // 450 dots are 1.5 inches at 300 dpi, while the height still follows BarHeight. The border
    // lies one dot inside the edge, so the corners at 0 and 449 stay blank.
    EXPECT_EQ(b.Bitmap.Width(), 450);
    EXPECT_EQ(b.Bitmap.Height(), 150);
    EXPECT_FALSE(b.Bitmap.IsInk(0, 0));
    EXPECT_TRUE(b.Bitmap.IsInk(1, 1));
    EXPECT_TRUE(b.Bitmap.IsInk(448, 148));
    EXPECT_FALSE(b.Bitmap.IsInk(449, 149));
    // The text would show data that the bars do not encode, so it is dropped although
    // HumanReadable is on.
    EXPECT_TRUE(b.TextRect.isEmpty());
    for (const CTextBase& run : b.Runs)
        EXPECT_TRUE(run.GetText().isEmpty());
}

TEST_F(BarcodeTest, OversizedRecordsDrawThePlaceholderWithinTheLimit)
{
    CTestSymbology b;
    // These three records are refused by an exception. The same element is then used for a good
    // load, so a failed one must not leave it unusable.
    EXPECT_THROW(load(b, readRecord("v609_three_margins.bin"), 609), platform::ArchiveError);
    EXPECT_THROW(load(b, readRecord("v609_add_on_4.bin"), 609), platform::ArchiveError);
    EXPECT_THROW(load(b, readRecord("v150_cut_in_rect.bin"), 150), platform::ArchiveError);
    printer.dpiX = printer.dpiY = 600;
    EXPECT_EQ(load(b, readRecord("v609_huge_margins.bin"), 609), 0);
    // The stored height is kept as read although it is 1.5 metres, or some 35,400 dots at 600 dpi.
    // Only the bitmap is limited, not the record's value.
    EXPECT_EQ(b.BarHeight, 15000);
    ASSERT_TRUE(b.Bitmap.IsAllocated());
    EXPECT_EQ(b.Bitmap.Width(), 900); // the placeholder, 1.5 inches
    // Multiplied in 64 bits, so that an oversized bitmap cannot overflow and slip under the limit.
    EXPECT_LE(qint64(b.Bitmap.Width()) * b.Bitmap.Height(), BarBitmap::MaxPixels);
}

TEST_F(BarcodeTest, TextAtNinetyDegreesLiesBesideTheBars)
{
    CTestSymbology b;
    b.HumanReadable = 1;
    b.HorzJustify = 0;
    b.Origin = QPoint(1000, 500);
    b.Orientation = 90;
    b.VertJustify = 0;
    b.Rebuild();
    // At 90 degrees the origin is the symbol's top right corner, so the height of the text counts
    // along x. VertJustify 0 puts the text below the bars, which is to their left once turned, and
    // 1 puts it above. The whole symbol keeps its right edge at 1000 either way.
    const int H = b.Runs[0].GetFont()->lfHeight;
    // Below the bars: to their left, nothing shifted.
    EXPECT_EQ(b.BarRect.right, 1000);
    EXPECT_EQ(b.BarRect.top, 500);
    EXPECT_EQ(b.TextRect.right, b.BarRect.left);
    EXPECT_EQ(b.TextRect.width(), H);
    EXPECT_EQ(b.Runs[0].GetText(), QStringLiteral("TEST"));
    // Above: to their right, bars and text moved left by the text height.
    b.VertJustify = 1;
    b.Rebuild();
    EXPECT_EQ(b.BarRect.right, 1000 - H);
    EXPECT_EQ(b.TextRect.left, b.BarRect.right);
    EXPECT_EQ(b.TextRect.right, 1000);
    EXPECT_EQ(b.Runs[0].X, 1000);
}

TEST_F(BarcodeTest, TextAboveAtZeroPushesTheBarsDown)
{
    CTestSymbology b;
    b.HumanReadable = 1;
    b.HorzJustify = 0;
    b.VertJustify = 1;
    b.Origin = QPoint(100, 200);
    b.Rebuild();
    // Without rotation the origin is the top left corner. The text takes it and the bars start one
    // text height lower, at 200 + H, so the symbol's top stays put.
    const int H = b.Runs[0].GetFont()->lfHeight;
    EXPECT_EQ(b.TextRect.top, 200);
    EXPECT_EQ(b.BarRect.top, 200 + H);
    EXPECT_EQ(b.TextRect.left, 100);
}

TEST_F(BarcodeTest, PreviewOfATallSymbolFillsTheHeightCentred)
{
    CTestSymbology b;
    b.HumanReadable = 0;
    b.Rebuild();
    // Bounds must be calculated before they are read for the expected width below.
    b.CalcBounds(nullptr);
    ASSERT_GT(b.Bounds.height(), b.Bounds.width());
    QImage target(400, 100, QImage::Format_RGB32);
    target.fill(Qt::white);
    {
        // The inner scope ends the painter before the pixels are read.
        QPainter p(&target);
        b.DrawPreview(p, QRect(0, 0, 400, 100));
    }
    // Each edge starts at the opposite extreme, so the first dark pixel sets all four and a blank
    // image fails the checks below.
    int left = 400, right = -1, top = 100, bottom = -1;
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 400; ++x)
            if (qGray(target.pixel(x, y)) < 128) {
                left = std::min(left, x), right = std::max(right, x);
                top = std::min(top, y), bottom = std::max(bottom, y);
            }
    // Height decides the scale, so the width follows from the aspect ratio, and the spare width is
    // split evenly on both sides.
    const int w = int(100 / (double(b.Bounds.height()) / b.Bounds.width()) + 0.5);
    EXPECT_EQ(top, 0);
    EXPECT_EQ(bottom, 99);
    EXPECT_GE(left, (400 - w) / 2);
    EXPECT_LE(right, (400 - w) / 2 + w);
    EXPECT_LE(left, (400 - w) / 2 + 2);
}

// --- Element operations ---

TEST_F(BarcodeTest, ResizingAtNinetyDegreesChangesTheBarHeight)
{
    // Turned by 90 degrees, the bars' height runs along x. Widening from 200 to 230 adds 30 to the
    // height, 127 + 30 = 157, and the origin follows the right edge by the same amount. Shrinking
    // from 230 to 20 would give 157 - 210 = -53, so the height stops at its minimum of 10.
    CTestSymbology b;
    b.Orientation = 90;
    b.BarHeight = 127;
    b.Rebuild();
    b.StartRect = platform::Rect(0, 0, 200, 80);
    b.TrackRect = platform::Rect(0, 0, 230, 80);
    b.ApplyTracking(nullptr);
    EXPECT_EQ(b.BarHeight, 157);
    EXPECT_EQ(b.Origin, QPoint(30, 0));
    b.StartRect = platform::Rect(0, 0, 230, 80);
    b.TrackRect = platform::Rect(0, 0, 20, 80);
    b.ApplyTracking(nullptr);
    EXPECT_EQ(b.BarHeight, 10);
}

TEST_F(BarcodeTest, FourQuarterTurnsComeBack)
{
    CTestSymbology b;
    b.Origin = QPoint(300, 400);
    b.Rebuild();
    const platform::Rect bars = b.BarRect;
    for (int i = 1; i <= 4; ++i) {
        b.Rotate(nullptr);
        EXPECT_EQ(b.Orientation, (i * 90) % 360);
    }
    // Compared exactly, as rounding in a single turn would let the element creep across the label
    // with repeated use.
    EXPECT_EQ(b.Origin, QPoint(300, 400));
    EXPECT_EQ(b.BarRect, bars);
}

TEST_F(BarcodeTest, LabelRotationOnALandscapePrinterTurnsBy270)
{
    CTestSymbology b;
    b.Origin = QPoint(100, 0);
    // The angle is in radians; this is three quarters of a full turn. The element has to follow
    // the preference and not assume 90 degrees.
    prefs.SetRotationAngle(4.71238898038);
    b.RotateAbout(nullptr, 0, 0);
    EXPECT_EQ(b.Orientation, 270);
    QPoint expected(100, 0);
    RotatePoint(expected, 0, 0, 270);
    EXPECT_EQ(b.Origin, expected);
}

TEST_F(BarcodeTest, HandlesAcrossTheBarsOnly)
{
    CTestSymbology b;
    // Only the two handles that change the bar height are usable. The width comes from the style
    // in whole dots, so it cannot be dragged, and after a quarter turn the usable pair moves from
    // 1 and 5 to 3 and 7.
    for (int o : {0, 90, 180, 270}) {
        b.Orientation = o;
        for (int h = 0; h < 8; ++h) {
            const bool across = (o % 180 == 0) ? (h == 1 || h == 5) : (h == 3 || h == 7);
            EXPECT_EQ(b.CanUseHandle(h), across) << o << " " << h;
        }
    }
    EXPECT_EQ(b.GetType(), 6);
    EXPECT_EQ(b.GetTypeName(), QStringLiteral("Barcode"));
    EXPECT_EQ(b.GetContextMenuId(), 189);
    EXPECT_EQ(b.GetProgressSteps(), 5);
    EXPECT_FALSE(b.KeepsAspectRatio());
    EXPECT_EQ(b.SymbologyId(), 0);
}

TEST_F(BarcodeTest, EmptyDataDrawsNothing)
{
    CTestSymbology b;
    // Empty data is different from data that cannot be encoded: it leaves the page blank and draws
    // no placeholder.
    b.SetData(QString(), SourceFixed, QString(), 0);
    EXPECT_TRUE(b.IsDataEmpty());
    QImage image(400, 400, QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        QPainter p(&image);
        b.Draw(p, platform::Rect(0, 0, 400, 400));
    }
    bool ink = false;
    for (int y = 0; y < 400 && !ink; ++y)
        for (int x = 0; x < 400 && !ink; ++x)
            ink = qGray(image.pixel(x, y)) < 128;
    EXPECT_FALSE(ink);
}

TEST_F(BarcodeTest, StartOfBatchDataIsKeptUnlessIncrementing)
{
    CTestSymbology b;
    b.StartDataOnly = 1;
    b.SetData(QStringLiteral("FIRST"), SourceKeyboard, QString(), 0);
    EXPECT_EQ(b.GetData(), QStringLiteral("FIRST"));
    // From the second label of a batch on, new keyboard data is ignored. An incrementing number is
    // exempt, as it would otherwise print the same value on each label.
    printer.position = 1;
    b.SetData(QStringLiteral("SECOND"), SourceKeyboard, QString(), 0);
    EXPECT_EQ(b.GetData(), QStringLiteral("FIRST"));
    b.DataSource = SourceIncrementingNumber;
    b.SetData(QStringLiteral("0002"), SourceIncrementingNumber, QString(), 0);
    EXPECT_EQ(b.GetData(), QStringLiteral("0002"));
}

TEST_F(BarcodeTest, CopiesOwnTheirBitmapAndRuns)
{
    CTestSymbology a;
    a.HumanReadable = 1;
    a.Rebuild();
    CTestSymbology b(a);
    EXPECT_EQ(b.Runs[0].GetText(), QStringLiteral("TEST"));
    // Sharing a font would let a change in one element alter the other, and leave two owners for
    // it.
    EXPECT_NE(b.Runs[0].GetFont(), a.Runs[0].GetFont());
    b.Bitmap.FillRect(0, 0, 59, 150);
    // Column 5 lies in the first space, which covers columns 4 to 8, so ink there could only come
    // from the fill in the copy.
    EXPECT_FALSE(a.Bitmap.IsInk(5, 0));
    // Cloning goes through the base class, so the result must still be a barcode; the cast to a
    // reference throws if it is not.
    std::unique_ptr<CElement> clone = CloneElement(a);
    ASSERT_TRUE(clone);
    EXPECT_EQ(dynamic_cast<CBarcode&>(*clone).Bitmap.Image(), a.Bitmap.Image());
}

TEST_F(BarcodeTest, PlaceholdersAndAddOnsAreNeverSentNativelyCopiesIncluded)
{
    RecordingDriver driver;
    // The driver offers the test symbology's id, so a refusal below comes from the element and not
    // from the driver.
    driver.symbologies = {0};
    DriverScope installed(&driver);

    CTestSymbology valid;
    valid.NativePrint = PrintNative;
    CTestSymbology invalid(valid);
    invalid.Data = QStringLiteral("\u4e00"); // no byte in the code page
    invalid.Rebuild();
    CTestSymbology withAddOn(valid);
    withAddOn.SetAddOnDigits(5);
    withAddOn.Rebuild();
    // Copied after Rebuild and not rebuilt themselves, so whatever marks a placeholder or an
    // add-on has to travel with the copy and the assignment. If it did not, the driver would be
    // handed data it cannot print as shown.
    CTestSymbology invalidCopy(invalid), addOnCopy(withAddOn), assigned;
    assigned = invalid;

    struct Case
    {
        const char* name;
        CBarcode* element;
        bool sent;
    } cases[] = {
        {"valid", &valid, true},
        {"invalid copy", &invalidCopy, false},
        {"invalid assigned", &assigned, false},
        {"copy with a 5-digit add-on", &addOnCopy, false},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        driver.escapes.clear();
        QImage page(100, 100, QImage::Format_RGB32);
        // Marks the image as a printer's page for the duration of the case.
        PrinterDeviceScope mark(&page);
        QPainter p(&page);
        EXPECT_EQ(c.element->DrawNative(p), c.sent);
        EXPECT_EQ(driver.escapes.size(), c.sent ? 1u : 0u);
    }
}

TEST_F(BarcodeTest, TemplateWritesStyleLinesOnlyWithAStyle)
{
    CTestSymbology b;
    b.Origin = QPoint(12, 34);
    TemplateWriter with;
    b.WriteTemplate(with);
    // The text is compared with its CRLF line ends, two-space nesting and blank lines, so a change
    // of layout fails too.
    const QString text = QString::fromLatin1(with.bytes());
    EXPECT_TRUE(text.startsWith(QStringLiteral("  <barcode>\r\n\r\n")));
    EXPECT_TRUE(text.contains(QStringLiteral("    <type=\"0\"/>\r\n")));
    EXPECT_TRUE(
        text.contains(QStringLiteral("    <position units=\"TMM\" x=\"12\" y=\"34\"/>\r\n")));
    EXPECT_TRUE(text.contains(QStringLiteral("<x-dimension")));
    EXPECT_TRUE(text.contains(QStringLiteral("    <sample-data>TEST</sample-data>\r\n")));
    EXPECT_TRUE(text.endsWith(QStringLiteral("\r\n  </barcode>\r\n\r\n")));
    b.StylePtr = nullptr;
    TemplateWriter without;
    b.WriteTemplate(without);
    const QString plain = QString::fromLatin1(without.bytes());
    EXPECT_FALSE(plain.contains(QStringLiteral("<x-dimension")));
    EXPECT_FALSE(plain.contains(QStringLiteral("<ratio")));
    EXPECT_FALSE(plain.contains(QStringLiteral("<print-gain")));
}

// --- The record ---

TEST_F(BarcodeTest, OldRecordsByVersion)
{
    {
        // A new element for each version, so a field that a record fails to set cannot pass on a
        // value left from the one before.
        CTestSymbology b;
        EXPECT_EQ(load(b, readRecord("v105.bin"), 105), 0);
        EXPECT_EQ(b.Filter, 2);
        EXPECT_EQ(b.Coercion, 1);
        EXPECT_EQ(b.Origin, QPoint(10, 20));
        for (const CTextBase& run : b.Runs) {
            EXPECT_EQ(run.GetFont()->lfFaceName, QStringLiteral("Arial"));
            EXPECT_EQ(run.GetFont()->lfHeight, 50);
        }
    }
    {
        CTestSymbology b;
        EXPECT_EQ(load(b, readRecord("v150.bin"), 150), 0);
        EXPECT_EQ(b.Origin, QPoint(100, 200));
        EXPECT_EQ(b.BarHeight, 150);
        EXPECT_EQ(b.GenerateCheck, 1);
    }
    {
        CTestSymbology b;
        EXPECT_EQ(load(b, readRecord("v220.bin"), 220), 0);
        EXPECT_EQ(b.Origin, QPoint(500, 600));
        EXPECT_EQ(b.Orientation, 90);
    }
    {
        // No style record: the name is looked up, the family's first when unknown.
        CTestSymbology b;
        // Taken from the shared list at this point and not as a constant, because other tests may
        // have added styles. StyleName keeps the unknown name although the pointer falls back to
        // another style.
        const int before = theBarcodeStyleList.GetSize();
        EXPECT_EQ(load(b, readRecord("v225.bin"), 225), 0);
        EXPECT_EQ(theBarcodeStyleList.GetSize(), before);
        EXPECT_EQ(b.StyleName, QStringLiteral("Wide"));
        EXPECT_EQ(b.StylePtr, theBarcodeStyleList.Find(QStringLiteral("Standard"), 1));
    }
    {
        CTestSymbology b;
        EXPECT_EQ(load(b, readRecord("v230.bin"), 230), 0);
        ASSERT_TRUE(b.StylePtr);
        EXPECT_EQ(b.StylePtr->name, QStringLiteral("Y"));
        EXPECT_EQ(b.Runs[3].GetFont()->lfHeight, 44);
    }
    {
        CTestSymbology b;
        EXPECT_EQ(load(b, readRecord("v250.bin"), 250), 0);
        EXPECT_EQ(b.Origin, QPoint(7, 8));
        EXPECT_EQ(b.HorzJustify, 0);
        EXPECT_EQ(b.VertJustify, 1);
        EXPECT_EQ(b.AddOnDigits, 2);
        EXPECT_EQ(b.Runs[1].GetText(), QStringLiteral("one"));
        EXPECT_EQ(b.Runs[2].GetFont()->lfWeight, 700);
    }
}

TEST_F(BarcodeTest, NewestRecordSavesByteIdenticallyWithItsDataBytes)
{
    const QByteArray bytes = readRecord("v609.bin");
    CTestSymbology b;
    EXPECT_EQ(load(b, bytes, 609), 0);
    EXPECT_EQ(b.Origin, QPoint(120, 340));
    EXPECT_EQ(b.Orientation, 180);
    EXPECT_EQ(b.Margins, (std::array<quint16, 4>{3, 4, 5, 6}));
    EXPECT_EQ(b.AddOnDigits, 5);
    EXPECT_EQ(b.HorzJustify, 2);
    EXPECT_EQ(b.VertJustify, 1);
    EXPECT_EQ(b.Runs[2].GetText(), QStringLiteral("two"));
    // Bytes above 127 must pass through as bytes. A detour over text could replace those that have
    // no character.
    EXPECT_EQ(b.EncodedText, QByteArray("A\x81\x82\x83\x84\x85\x86\x87\x88"));
    // The escape is stored as typed; translating it on load would change the record when it is
    // saved.
    EXPECT_EQ(b.Sample, QStringLiteral("S%D065"));
    EXPECT_EQ(store(b), bytes);
}

TEST_F(BarcodeTest, ACustomStyleFromLabelsJoinsTheListOnce)
{
    CTestSymbology first, second;
    load(first, readRecord("v609.bin"), 609);
    load(second, readRecord("v609_second_x.bin"), 609);
    int count = 0;
    // Counts by name and family and not by the list's size, since another test may already have
    // brought the same style in. The second record's own values are dropped in favour of the style
    // that came first.
    for (int i = 0; i < theBarcodeStyleList.GetSize(); ++i) {
        const tagBARCODESTYLE* s = theBarcodeStyleList.GetAt(i);
        if (s->name == QStringLiteral("X") && s->family == 1)
            ++count;
    }
    EXPECT_EQ(count, 1);
    ASSERT_TRUE(second.StylePtr);
    EXPECT_EQ(second.StylePtr, first.StylePtr);
    EXPECT_EQ(second.StylePtr->description, QStringLiteral("first X"));
}

// --- Printing ---

TEST_F(BarcodeTest, PrintsThroughPdfWithBarsAtTheirExactDotWidths)
{
    if (QStandardPaths::findExecutable(QStringLiteral("pdftoppm")).isEmpty())
        GTEST_SKIP() << "pdftoppm is not installed";
    // A failed ASSERT leaves only the helper, so the other resolutions are still measured.
    for (int dpi : {203, 300, 600})
        printAndMeasure(dpi);
}

// Prints to a PDF, has pdftoppm turn the page into pixels at the printer's own resolution, and
// measures one row. One pixel is then one printer dot, so any scaling or smoothing on the way
// shows as a wrong run length.
void BarcodeTest::printAndMeasure(int dpi)
{
    SCOPED_TRACE(dpi);
    printer.dpiX = printer.dpiY = dpi;
    CTestSymbology b;
    b.HumanReadable = 0;
    b.StylePtr = theBarcodeStyleList.Find(QStringLiteral("Standard"), 1);
    // The widths expected at the end are those the element calculates at this resolution.
    b.CalcModuleWidths();
    b.PlaceAt(nullptr, 100, 100);
    b.Rebuild();
    const Widths w = b.ModuleWidths;

    platform::PdfPrintBackend backend(QStringLiteral("PDF"), dpi);
    platform::DeviceSettings settings = *backend.defaultSettings(QStringLiteral("PDF"));
    const QString folder = testing_support::makeFolder(QStringLiteral("barcode_pdf_%1").arg(dpi));
    const QString file = folder + QStringLiteral("/bars.pdf");
    auto job = backend.startDoc(settings, {QStringLiteral("bars"), file});
    ASSERT_TRUE(job);
    QPainter* p = job->startPage();
    ASSERT_TRUE(p);
    {
        PrinterDeviceScope mark(p->device());
        // Draw works in tenths of a millimetre; this transform takes it to the device's dots.
        p->setTransform(job->metrics().tenthMmToDevice());
        b.Draw(*p, platform::Rect(0, 0, 2100, 2970));
    }
    ASSERT_TRUE(job->endDoc());

    QProcess render;
    // The crop is the 10 mm offset plus the bitmap and 20 spare pixels, at 300 dpi 118 + 20 beyond
    // the symbol. With -singlefile the output is named page.pgm, without a page number.
    render.start(
        QStringLiteral("pdftoppm"),
        {QStringLiteral("-r"), QString::number(dpi), QStringLiteral("-gray"), QStringLiteral("-W"),
         QString::number(b.Bitmap.Width() + int(100 * dpi / 254.0) + 20), QStringLiteral("-H"),
         QString::number(b.Bitmap.Height() + int(100 * dpi / 254.0) + 20),
         QStringLiteral("-singlefile"), file, folder + QStringLiteral("/page")});
    ASSERT_TRUE(render.waitForFinished(60000));
    const QImage page(folder + QStringLiteral("/page.pgm"));
    ASSERT_FALSE(page.isNull());
    // The row through the middle of the bars, from the first ink on.
    const int y = int(100 * dpi / 254.0) + b.Bitmap.Height() / 2;
    int x = 0;
    while (x < page.width() && qGray(page.pixel(x, y)) >= 128)
        ++x;
    // A dot of play is allowed, because 10 mm is rarely a whole number of dots. The widths below
    // get none.
    EXPECT_NEAR(x, 100 * dpi / 254.0, 1.0);
    std::vector<int> runs;
    bool ink = true;
    int n = 0;
    // Counts as runsOfRow does, but records a run only when the colour changes. The last bar is
    // therefore counted once the blank after it is reached, which the spare pixels in the crop
    // provide.
    for (; x < page.width() && runs.size() < 7; ++x) {
        if ((qGray(page.pixel(x, y)) < 128) == ink) {
            ++n;
        } else {
            runs.push_back(n);
            ink = !ink;
            n = 1;
        }
    }
    // The test symbol in order: bar, space, wide bar, wide space, bar, space and the widest bar.
    // At 300 dpi that is 4, 5, 12, 13, 4, 5 and 24 dots.
    EXPECT_EQ(runs, (std::vector<int>{w[0], w[4], w[2], w[6], w[0], w[4], w[3]}));
}
