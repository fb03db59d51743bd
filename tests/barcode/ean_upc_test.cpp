/*
 * Checks the EAN and UPC family of symbols against known numbers, a second encoder and a decoder.
 * Nearly every test builds its element through one helper that sets the add-on length, then the
 * data, then rebuilds, and reads the results from the element's public state: text, pattern, runs,
 * bitmap and rectangles. The pattern is checked by number set and against libzint module by
 * module, while the bitmaps are measured in dots and read back by zxing. Tests that change an
 * element afterwards must rebuild it before they look again. Dot counts hold for 300 dpi and 4
 * dots a module, and element coordinates are in 0.1 mm.
 */
#include "barcode/ean_upc.h"

#include "barcode/barcode_classes.h"
#include "barcode/ms7.h"
#include "model/box.h"
#include "model/element_list.h"
#include "model/globals.h"
#include "model/log_font.h"
#include "model/preference_service.h"
#include "platform/archive.h"
#include "platform/codepage.h"
#include "support/barcode_check.h"
#include "support/test_support.h"
#include "symbology_fixture.h"

#include <QBuffer>
#include <QImage>
#include <QPainter>
#include <QTransform>

#include <gtest/gtest.h>
#include <zint.h>

#include <memory>

namespace {

using ZXing::BarcodeFormat;

// The make helper returns the element ready to inspect, with the first rebuild already done. It
// returns null when the id creates nothing, so tests that assert on the pointer stop before using
// it.
class EanUpcTest : public SymbologyTest
{
protected:
    // A new element of a symbology id with an add-on of addOn digits (0
    // none) holding data, rebuilt.
    static std::unique_ptr<CBarcode> make(int id, const QString& data, int addOn = 0)
    {
        std::unique_ptr<CBarcode> out = create(SymbologyClass(id));
        if (out) {
            // Both values must be set before Rebuild, because the add-on's digits are the tail of
            // the same data string. With an add-on of 2, "50123456789012" is the main
            // "501234567890" and the add-on "12"; with 0 the same string is refused as too long.
            out->SetAddOnDigits(addOn);
            out->Data = data;
            out->Rebuild();
        }
        return out;
    }
};

// The number sets of count left-half digits from code first of a pattern.
QByteArray setsOf(const QByteArray& pattern, int first, int count, int stride = 4)
{
    QByteArray sets;
    for (int d = 0; d < count; ++d) {
        // With the default stride digits follow each other directly, four codes each. A stride of
        // 6 skips the two separator codes between add-on digits, so from first 3 the second digit
        // starts at code 9.
        const int at = first + d * stride;
        // Packs the low two bits of four codes into one word, the first code lowest, to match the
        // entries of the number set tables. Codes whose low bits are 1, 2, 3, 0 give 1 + 8 + 48 +
        // 0 = 57.
        quint16 w = 0;
        for (int k = 0; k < 4; ++k)
            w = quint16(w | ((pattern[at + k] & 3) << (2 * k)));
        const auto& a = ean_upc::NumberSetA();
        const auto& b = ean_upc::NumberSetB();
        // A word found in neither table becomes '?', so a wrong first or stride shows up in the
        // failure text as a readable mismatch. Right-half digits are not looked up here.
        sets += std::find(a.begin(), a.end(), w) != a.end()   ? 'A'
                : std::find(b.begin(), b.end(), w) != b.end() ? 'B'
                                                              : '?';
    }
    return sets;
}

QByteArray pieces(const CBarcode& b)
{
    // The slash follows each run, even an empty one, so the position of an empty run stays
    // visible: "5/012345/678900//" has its fourth run empty.
    QByteArray out;
    for (const CTextBase& run : b.Runs)
        out += run.GetText().toLatin1() + '/';
    return out;
}

// One row of the encoding table. The last two fields are compared only for valid data, and
// addOnDigits only when the element has an add-on.
struct EncodeCase
{
    int id;
    int addOn;
    const char* data;
    const char* encoded; // null: invalid
    const char* addOnDigits;
    const char* pieces; // the four runs, each followed by '/'
};

TEST_F(EanUpcTest, EncodeTable)
{
    // The check digit of 501234567890 comes from weights 1 and 3 in turn: 30 + 3 x 20 = 90, so it
    // is 0 and a supplied 1 is refused. The UPC-E rows end in 0, 3, 4 and 5 because the last digit
    // selects how the six digits expand, and the check digit is that of the expanded number. Ids
    // 11 and 26 refuse a seventh digit even when it is the right check digit, while id 25 accepts
    // it.
    const EncodeCase cases[] = {
        {9, 0, "501234567890", "5012345678900", "", "5/012345/678900/>/"},
        {9, 0, "5012345678900", "5012345678900", "", "5/012345/678900/>/"},
        // A supplied check character must be the check digit.
        {9, 0, "5012345678901", nullptr, "", ""},
        {9, 0, "501234567890A", nullptr, "", ""},
        {9, 0, "50123456789", nullptr, "", ""},
        {9, 0, "50123456789012", nullptr, "", ""},
        {9, 2, "50123456789012", "5012345678900", "12", "5/012345/678900//"},
        {9, 2, "5012345678901", nullptr, "", ""},
        {9, 2, "5012345678901A", nullptr, "", ""},
        {9, 5, "50123456789012345", "5012345678900", "12345", "5/012345/678900//"},
        {8, 0, "0123456", "01234565", "", "</0123/4565/>/"},
        {8, 0, "01234565", "01234565", "", "</0123/4565/>/"},
        {8, 0, "01234567", nullptr, "", ""},
        {10, 0, "01234567890", "012345678905", "", "0/12345/67890/5/"},
        {10, 0, "012345678905", "012345678905", "", "0/12345/67890/5/"},
        {10, 0, "012345678901", nullptr, "", ""},
        {11, 0, "012345", "0123457", "", "0/012345/7//"},
        {11, 0, "123450", "1234505", "", "0/123450/5//"},
        {11, 0, "123453", "1234531", "", "0/123453/1//"},
        {11, 0, "123454", "1234543", "", "0/123454/3//"},
        {11, 0, "01234", nullptr, "", ""},
        {11, 0, "0123457", nullptr, "", ""},
        {11, 2, "01234512", "0123457", "12", "0/012345/7//"},
        {26, 0, "012345", "0123454", "", "1/012345/4//"},
        {26, 0, "0123454", nullptr, "", ""},
        {25, 0, "012345", "00123457", "", "M/0123 457/S//"},
        {25, 0, "0123457", "00123457", "", "M/0123 457/S//"},
        {25, 0, "0123456", nullptr, "", ""},
        {25, 0, "012345A", nullptr, "", ""},
    };
    for (const EncodeCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "id " << c.id << " data " << c.data);
        auto e = make(c.id, QString::fromLatin1(c.data), c.addOn);
        ASSERT_TRUE(e);
        // An element that cannot encode its data turns into a placeholder; a null encoded text in
        // the table stands for that result.
        EXPECT_EQ(e->IsPlaceholder(), c.encoded == nullptr);
        EXPECT_EQ(e->Data, QString::fromLatin1(c.data)) << "the data is never changed";
        if (!c.encoded) {
            if (e->AddOn) {
                EXPECT_TRUE(e->AddOn->Digits.isEmpty()) << "an invalid element clears its add-on";
            }
            // Nothing more is compared for invalid data, since the remaining columns of such a row
            // are only fillers.
            continue;
        }
        EXPECT_EQ(e->EncodedText, QByteArray(c.encoded));
        // The check digit is the last character of the encoded main symbol. The add-on is kept out
        // of EncodedText, so this holds with an add-on too.
        EXPECT_EQ(e->CheckChars, QByteArray(c.encoded).right(1));
        EXPECT_EQ(pieces(*e), QByteArray(c.pieces));
        if (e->AddOn) {
            EXPECT_EQ(e->AddOn->Digits, QByteArray(c.addOnDigits));
        }
    }
}

TEST_F(EanUpcTest, DigitsComeFromTheirNumberSets)
{
    // Left-half digits of EAN-13 by the leading digit, UPC-E and its number
    // system 1 by the check digit (pattern: 3 guard codes, then the digits).
    EXPECT_EQ(setsOf(make(9, "501234567890")->Pattern, 3, 6), QByteArray("ABBAAB"));
    // The check digit of 012345 is 7 in number system 0 and 4 in number system 1. It is not drawn
    // as a digit of its own: only the choice of sets A and B carries it, so a wrong check digit
    // changes this string.
    EXPECT_EQ(setsOf(make(11, "012345")->Pattern, 3, 6), QByteArray("BABABA"));
    EXPECT_EQ(setsOf(make(26, "012345")->Pattern, 3, 6), QByteArray("ABAABB"));
    EXPECT_EQ(setsOf(make(8, "0123456")->Pattern, 3, 4), QByteArray("AAAA"));

    // Add-ons: start (3 codes), then digits 6 codes apart (4 + separator).
    auto two = make(9, "50123456789012", 2);
    // The add-on's value selects its sets. For two digits it is the value modulo 4: 12 leaves 0,
    // which gives AA.
    EXPECT_EQ(setsOf(two->AddOn->Pattern, 3, 2, 6), QByteArray("AA"));
    const QByteArray twoModules = barcode_check::PatternModules(two->AddOn->Pattern);
    // The start takes 4 modules, each digit 7 and the separator 2: 4 + 7 + 2 + 7 = 20.
    EXPECT_EQ(twoModules.size(), 20);
    auto five = make(9, "50123456789012345", 5);
    // For five digits the selector is the last digit of 3 x (1 + 3 + 5) + 9 x (2 + 4) = 81, so 1,
    // which gives BABAA.
    EXPECT_EQ(setsOf(five->AddOn->Pattern, 3, 5, 6), QByteArray("BABAA"));
    EXPECT_EQ(ean_upc::Gs1CheckDigit("501234567890"), 0);
    // A last digit of 5 stays at the end of the product number with four zeros before it: 01234
    // and 00005. The second argument only becomes the leading number system digit.
    EXPECT_EQ(CUpcE::Expand("012345", 0), QByteArray("00123400005"));
    EXPECT_EQ(CUpcE::Expand("012345", 1), QByteArray("10123400005"));
}

TEST_F(EanUpcTest, Ean8HoldsOneCheckCharacterAfterRebuilds)
{
    auto e = make(8, "01234565");
    // The data already holds its check digit, so a rebuild that appended to the earlier result
    // instead of starting afresh would give more than one "5" here.
    for (int i = 0; i < 5; ++i)
        e->Rebuild();
    EXPECT_EQ(e->CheckChars, QByteArray("5"));
    EXPECT_EQ(e->EncodedText, QByteArray("01234565"));
    // The flags do not change these symbols.
    e->GenerateCheck = 0;
    // With both flags off the check digit is still encoded and still shown in the right-hand run,
    // because it is a fixed part of the symbol.
    e->ShowCheck = 0;
    e->Rebuild();
    EXPECT_EQ(e->EncodedText, QByteArray("01234565"));
    EXPECT_EQ(e->Runs[2].GetText(), QStringLiteral("4565"));
}

// --- Geometry at 300 dpi, "EAN 100%" (4 dots a module), zero margins ---

// The height of the black run of column x of the bar bitmap, from row 0.
int columnInk(const BarBitmap& b, int x)
{
    // Stops at the first white dot or at the bottom, so a column that is white at the top gives 0
    // and a full-height guard bar gives the bitmap's height.
    int h = 0;
    while (h < b.Height() && b.IsInk(x, h))
        ++h;
    return h;
}

// Building a symbol again, as every load does, leaves every run of the
// digits where it was, also one an add-on leaves empty.
TEST_F(EanUpcTest, RebuildingKeepsEveryRunInPlace)
{
    for (const int addOn : {0, 2, 5}) {
        SCOPED_TRACE(addOn);
        // Appends as many ones as the add-on has digits, so the data fits each length: 2 gives
        // "50123456789011".
        auto e = make(9, QStringLiteral("501234567890") + QString(addOn, QLatin1Char('1')), addOn);
        ASSERT_NE(e, nullptr);
        // The positions are those after the rebuild inside make; the one below is therefore the
        // second, and any offset that adds up between rebuilds shows as a difference.
        std::vector<QPoint> before;
        for (const CTextBase& run : e->Runs)
            before.emplace_back(run.X, run.Y);
        e->Rebuild();
        for (size_t i = 0; i < before.size(); ++i)
            EXPECT_EQ(QPoint(e->Runs[i].X, e->Runs[i].Y), before[i]) << "run " << i;
    }
}

TEST_F(EanUpcTest, Ean13GeometryWithAndWithoutAddOn)
{
    auto e = make(9, "501234567890");
    // Asserted first because every dot count below is a multiple of this width. The bitmap is (11
    // + 95 + 7) x 4 = 452 dots wide, both quiet zones included.
    ASSERT_EQ(e->ModuleWidths[4], 4);
    EXPECT_EQ(e->Bitmap.Width(), 452);
    EXPECT_EQ(e->Bitmap.Height(), 288);
    // 11 modules of zone, then the guard bar; the first digit bar follows.
    EXPECT_FALSE(e->Bitmap.IsInk(43, 0));
    EXPECT_EQ(columnInk(e->Bitmap, 44), 288);
    // Starts behind the three guard modules, at 44 + 3 x 4 = 56. A left-half digit begins with a
    // space, so the search walks right to its first bar, which must be shorter than the guard.
    int digitBar = 56;
    while (!e->Bitmap.IsInk(digitBar, 0))
        ++digitBar;
    EXPECT_EQ(columnInk(e->Bitmap, digitBar), 269);
    // Bars 0.7 mm below the origin; the digits' top 1.4 mm above the bars'
    // bottom.
    EXPECT_EQ(e->BarRect.top, e->Origin.y() + 7);
    EXPECT_EQ(e->Runs[1].Y, e->BarRect.bottom - 14);
    EXPECT_EQ(e->BarRect.left, e->Origin.x());

    auto a = make(9, "50123456789012", 2);
    ASSERT_TRUE(a->AddOn);
    EXPECT_EQ(a->Bitmap.Width(), 452 - 28) << "no right zone before an add-on";
    EXPECT_EQ(a->AddOn->Bitmap.Height(), 248);
    // The add-on's own bitmap carries the gap of 9 modules before it and a zone of 5 after its 20
    // modules. That is why its rectangle can start exactly where the main symbol's ends.
    EXPECT_EQ(a->AddOn->Bitmap.Width(), (9 + 20 + 5) * 4);
    EXPECT_EQ(a->AddOn->BarRect.left, a->BarRect.right);
    EXPECT_EQ(a->AddOn->BarRect.bottom, a->BarRect.bottom);
    EXPECT_EQ(a->AddOn->Runs[0].GetText(), QStringLiteral("12"));
    EXPECT_EQ(a->AddOn->Runs[1].GetText(), QStringLiteral(">"));
    // Bounds are brought up to date by this call; they must reach over the add-on, not just the
    // main bars.
    a->CalcBounds(nullptr);
    EXPECT_GE(a->Bounds.right, a->AddOn->BarRect.right);
}

TEST_F(EanUpcTest, UpcGuardsAndMendedRightZone)
{
    auto made = make(10, "01234567890");
    // The cast gives access to CheckAnchor; made still owns the element and must outlive this
    // pointer.
    auto* e = dynamic_cast<CUpcA*>(made.get());
    ASSERT_TRUE(e);
    EXPECT_EQ(e->Bitmap.Width(), 452);
    EXPECT_EQ(e->Bitmap.Height(), 289);
    EXPECT_EQ(columnInk(e->Bitmap, 36), 289);
    // The small check digit's right edge is the end of the bitmap.
    EXPECT_EQ(e->CheckAnchor, 383);
    const int h1 = std::abs(e->Runs[1].GetFont()->lfHeight);
    const int h0 = std::abs(e->Runs[0].GetFont()->lfHeight);
    EXPECT_LT(h0, h1);
    EXPECT_EQ(e->Runs[0].Y + h0, e->Runs[1].Y + h1) << "small digits sit on the baseline";

    auto ue = make(11, "012345");
    // Zones of 9 and 7 modules enclose the 51 of UPC-E: 3 for the start, 6 x 7 for the digits and
    // 6 for the end.
    EXPECT_EQ(ue->Bitmap.Width(), (9 + 51 + 7) * 4);
}

TEST_F(EanUpcTest, HumanReadableOffShowsNoDigitsButTheAddOnBars)
{
    auto e = make(9, "50123456789012", 2);
    e->HumanReadable = 0;
    // The flag takes effect on the runs at the next rebuild. Hiding the digits must empty the
    // add-on's text as well but leave its bars allocated and placed.
    e->Rebuild();
    for (const CTextBase& run : e->Runs)
        EXPECT_TRUE(run.GetText().isEmpty());
    EXPECT_TRUE(e->AddOn->Runs[0].GetText().isEmpty());
    EXPECT_TRUE(e->AddOn->Bitmap.IsAllocated());
    EXPECT_FALSE(e->AddOn->BarRect.isEmpty());
}

TEST_F(EanUpcTest, InvalidDataClearsTheAddOnAndCopiesAreDeep)
{
    auto e = make(9, "50123456789012", 2);
    // The copy has to be taken while the element is still valid. If both shared one add-on,
    // clearing it through the original below would empty the copy's digits too.
    std::unique_ptr<CElement> copied = ElementFactory::copy("CEan13", *e);
    auto* copy = dynamic_cast<CBarcode*>(copied.get());
    ASSERT_TRUE(copy);
    e->Data = QStringLiteral("5012345678901X");
    e->Rebuild();
    EXPECT_TRUE(e->IsPlaceholder());
    EXPECT_TRUE(e->AddOn->Digits.isEmpty());
    EXPECT_TRUE(e->AddOn->BarRect.isEmpty());
    ASSERT_TRUE(copy->AddOn);
    EXPECT_EQ(copy->AddOn->Digits, QByteArray("12"));
    EXPECT_TRUE(copy->AddOn->Bitmap.IsAllocated());
}

TEST_F(EanUpcTest, TheAddOnIsMadeAgainWhenTheRecordIsRead)
{
    auto e = make(10, "0123456789012345", 5);
    QByteArray bytes;
    {
        // The block closes the archive and the buffer before bytes is opened again for reading.
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        platform::Archive ar(&buffer, platform::Archive::Store);
        e->Serialize(ar);
        ar.Flush();
    }
    // Starts with no add-on and other data, so whatever add-on is found after loading can only
    // come from the record and the rebuild that follows it.
    auto read = make(10, "01234567890");
    ASSERT_FALSE(read->AddOn);
    // The record as this program writes it.
    struct Version
    {
        // Remembers the global file version, which the destructor puts back even when an assertion
        // leaves the test early, so later tests are not read at version 609.
        int saved = theFileVersion;
        Version() { theFileVersion = 609; }
        ~Version() { theFileVersion = saved; }
    } version;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    platform::Archive ar(&buffer, platform::Archive::Load);
    read->Serialize(ar);
    ASSERT_TRUE(read->AddOn);
    EXPECT_EQ(read->AddOnDigits, 5);
    EXPECT_EQ(read->AddOn->Digits, QByteArray("12345"));
    EXPECT_EQ(read->EncodedText, QByteArray("012345678905"));
    EXPECT_EQ(read->AddOn->Pattern, e->AddOn->Pattern);
}

TEST_F(EanUpcTest, Ms7Geometry)
{
    auto made = make(25, "012345");
    auto* e = dynamic_cast<CMS7*>(made.get());
    ASSERT_TRUE(e);
    for (CTextBase& run : e->Runs)
        run.SetHeight(30);
    // 23.0 mm with a 3.0 mm font: 20.0 mm of bars whatever height the font
    // snapped to.
    const int font = std::abs(e->Runs[0].GetFont()->lfHeight);
    // The bar height here includes the text, so adding the font's real height leaves 20.0 mm of
    // bars: 200 x 300 / 254 = 236 dots.
    e->BarHeight = 200 + font;
    e->Rebuild();
    const int H = 236;
    EXPECT_EQ(e->Bitmap.Height(), H);
    EXPECT_EQ(e->QuietZone(), 41);
    EXPECT_EQ(e->FrameThickness(), 4);
    const int qd = 48; // round(300 x 41 / 254)
    // 67 modules of 4 dots plus a quiet zone of 48 dots on each side give 364 dots.
    EXPECT_EQ(e->Bitmap.Width(), 67 * 4 + 2 * qd);
    EXPECT_EQ(columnInk(e->Bitmap, qd), H);
    // The centre guard is as short as the digit bars.
    EXPECT_EQ(columnInk(e->Bitmap, qd + 32 * 4), 217);
    EXPECT_EQ(columnInk(e->Bitmap, qd + 64 * 4), H);
    ASSERT_TRUE(e->Frame);
    EXPECT_EQ(e->Frame->Thickness, 4);
    const platform::Rect all = e->BarRect.united(e->TextRect);
    // The frame lies outside the union of bars and text, so its first corner is one thickness
    // further left and up.
    EXPECT_EQ(e->Frame->Corners[0], QPoint(all.left - 4, all.top - 4));

    e->StyleName = QStringLiteral("EAN 120%");
    // Setting the name alone changes nothing that is drawn: the style has to be looked up and the
    // symbol rebuilt, in that order, before the new zone and frame thickness can be read.
    e->LookupStyle();
    e->Rebuild();
    EXPECT_EQ(e->QuietZone(), 50);
    EXPECT_EQ(e->FrameThickness(), 10);
    EXPECT_EQ(e->Frame->Thickness, 10);

    // A font taller than the bar height leaves the digit bars one dot high.
    e->BarHeight = 10;
    e->Rebuild();
    EXPECT_FALSE(e->IsPlaceholder());
    // The guards reach 236 - 217 = 19 dots below the digit bars, so the shortest symbol is 1 + 19
    // = 20 dots high.
    EXPECT_EQ(e->Bitmap.Height(), 20);
}

// --- zxing round trips ---

// The decoder asked for the add-on too.
void requireAddOn(ZXing::DecodeHints& hints)
{
    hints.setTryHarder(true);
    // With Require a symbol read without its add-on counts as not decoded, so a lost or unreadable
    // add-on cannot pass.
    hints.setEanAddOnSymbol(ZXing::EanAddOnSymbol::Require);
}

// The main and add-on bitmaps, turned back to 0 degrees, side by side on
// a white ground, bottoms aligned.
QImage symbolWithAddOn(const CBarcode& e)
{
    // The element's bitmaps are already turned by its orientation; the opposite turn brings both
    // upright so that they can be joined along one baseline.
    const QTransform back = QTransform().rotate(-e.Orientation);
    const QImage main =
        e.Bitmap.Image().convertToFormat(QImage::Format_Grayscale8).transformed(back);
    const QImage addOn =
        e.AddOn->Bitmap.Image().convertToFormat(QImage::Format_Grayscale8).transformed(back);
    const int border = 40;
    QImage out(main.width() + addOn.width() + 2 * border, main.height() + 2 * border,
               QImage::Format_Grayscale8);
    out.fill(Qt::white);
    QPainter p(&out);
    p.drawImage(border, border, main);
    // No gap is added between the two images, because the add-on's bitmap brings its own. The
    // difference in height pushes the shorter add-on down to the main symbol's bottom.
    p.drawImage(border + main.width(), border + main.height() - addOn.height(), addOn);
    return out;
}

struct RoundTrip
{
    int id;
    const char* data;
    BarcodeFormat format;
    const char* expected;
};

TEST_F(EanUpcTest, SymbolsDecodeAtEveryOrientation)
{
    // For UPC-E the decoder returns eight digits: the number system, the six data digits and the
    // check digit, so 012345 reads as 0 012345 7 or 1 012345 4.
    const RoundTrip cases[] = {
        {9, "5012345678900", BarcodeFormat::EAN13, "5012345678900"},
        {8, "01234565", BarcodeFormat::EAN8, "01234565"},
        {10, "012345678905", BarcodeFormat::UPCA, "012345678905"},
        {11, "012345", BarcodeFormat::UPCE, "00123457"},
        {26, "012345", BarcodeFormat::UPCE, "10123454"},
    };
    for (const RoundTrip& c : cases) {
        SCOPED_TRACE(c.data);
        auto e = make(c.id, QString::fromLatin1(c.data));
        const auto decoded = barcode_check::DecodeAtEveryOrientation(*e, c.format);
        // The results are in steps of a quarter turn, so q x 90 is the orientation that failed.
        for (size_t q = 0; q < decoded.size(); ++q) {
            EXPECT_TRUE(decoded[q].ok) << q * 90 << ": " << decoded[q].error;
            EXPECT_EQ(decoded[q].bytes, QByteArray(c.expected)) << q * 90;
        }
        if (c.id == 9) {
            EXPECT_EQ(decoded[0].symbologyId, "]E0");
        }
    }
}

TEST_F(EanUpcTest, AddOnsDecodeAtEveryOrientation)
{
    const struct
    {
        int digits;
        const char* data;
        const char* addOn;
    } cases[] = {{2, "501234567890012", "12"}, {5, "501234567890012345", "12345"}};
    // The data has all 13 main digits with their check digit, followed by the add-on, so the split
    // has to leave 13 digits rather than 12.
    for (const auto& c : cases) {
        auto e = make(9, QString::fromLatin1(c.data), c.digits);
        for (int o = 0; o < 360; o += 90) {
            SCOPED_TRACE(testing::Message() << c.addOn << " at " << o);
            e->Orientation = o;
            // The orientation is applied when the bitmaps are made, so each turn needs a rebuild
            // before they are joined.
            e->Rebuild();
            const auto d =
                barcode_check::Decode(symbolWithAddOn(*e), BarcodeFormat::EAN13, requireAddOn);
            ASSERT_TRUE(d.ok);
            // Start and end are compared separately, which leaves open how the decoder joins the
            // two parts. The identifier ]E3 confirms that it read an add-on, where a plain EAN-13
            // gives ]E0.
            EXPECT_TRUE(d.bytes.startsWith("5012345678900"));
            EXPECT_TRUE(d.bytes.endsWith(c.addOn));
            EXPECT_EQ(d.symbologyId, "]E3");
        }
    }
}

TEST_F(EanUpcTest, Ms7WithItsFrameReadsAsEan8)
{
    auto e = make(25, "012345");
    for (int o = 0; o < 360; o += 90) {
        SCOPED_TRACE(o);
        e->Orientation = o;
        e->Rebuild();
        // Both the image size and the shift below come from Bounds, so they must be computed for
        // the new orientation first.
        e->CalcBounds(nullptr);
        // The whole element drawn at one pixel per 0.1 mm is too coarse for
        // the bars; draw it at the printer's 300 dpi instead.
        const double scale = 300.0 / 254.0;
        const platform::Rect b = e->Bounds;
        // 80 units of 0.1 mm leave a white margin of 4 mm on each side of the element.
        QImage image(int((b.width() + 80) * scale), int((b.height() + 80) * scale),
                     QImage::Format_RGB32);
        image.fill(Qt::white);
        {
            // The scale is set before the shift, so the shift is still given in 0.1 mm. The block
            // ends the painter before the image is turned.
            QPainter p(&image);
            p.scale(scale, scale);
            p.translate(40 - b.left, 40 - b.top);
            e->Draw(p, platform::Rect());
        }
        image = image.transformed(QTransform().rotate(-o));
        const auto d = barcode_check::Decode(image, BarcodeFormat::EAN8);
        ASSERT_TRUE(d.ok) << d.error;
        EXPECT_EQ(d.bytes, QByteArray("00123457"));
    }
}

// --- libzint: the modules from the first bar to the last ---

QByteArray zintModules(int symbology, const QByteArray& data, int gap)
{
    zint_symbol* symbol = ZBarcode_Create();
    symbol->symbology = symbology;
    // For EAN and UPC symbols this option is the gap in modules before the add-on; 0 leaves
    // libzint's default.
    symbol->option_2 = gap;
    QByteArray modules;
    const int error = ZBarcode_Encode(symbol, reinterpret_cast<const unsigned char*>(data.data()),
                                      int(data.size()));
    // Warnings lie below ZINT_ERROR and still give a symbol. On an error the result stays empty,
    // which the caller asserts against.
    if (error < ZINT_ERROR)
        for (int x = 0; x < symbol->width; ++x)
            modules += char((symbol->encoded_data[symbol->rows - 1][x / 8] >> (x % 8)) & 1);
    ZBarcode_Delete(symbol);
    // Trimming the white modules at both ends makes the result start and end with a bar, as the
    // element's own pattern does, whatever quiet zone libzint put in.
    while (modules.endsWith('\0'))
        modules.chop(1);
    while (modules.startsWith('\0'))
        modules.remove(0, 1);
    return modules;
}

TEST_F(EanUpcTest, ModulesEqualLibzint)
{
    // The same symbol is written in two ways: libzint wants the add-on after a plus sign and the
    // UPC-E number system as a leading digit, whereas the element takes the add-on joined to the
    // data and the number system from its id.
    const struct
    {
        int id;
        int addOn;
        const char* data;
        int zint;
        const char* zintData;
    } cases[] = {
        {9, 0, "501234567890", BARCODE_EANX, "501234567890"},
        {9, 0, "400638133393", BARCODE_EANX, "400638133393"},
        {9, 2, "50123456789012", BARCODE_EANX, "501234567890+12"},
        {9, 5, "50123456789012345", BARCODE_EANX, "501234567890+12345"},
        {9, 2, "97803064061575", BARCODE_EANX, "978030640615+75"},
        {8, 0, "0123456", BARCODE_EANX, "0123456"},
        {8, 2, "012345699", BARCODE_EANX, "0123456+99"},
        {10, 0, "01234567890", BARCODE_UPCA, "01234567890"},
        {10, 5, "0360002914590000", BARCODE_UPCA, "03600029145+90000"},
        {11, 0, "012345", BARCODE_UPCE, "0012345"},
        {11, 0, "654321", BARCODE_UPCE, "0654321"},
        {11, 2, "01234524", BARCODE_UPCE, "0012345+24"},
        {26, 0, "012345", BARCODE_UPCE, "1012345"},
        {26, 0, "987654", BARCODE_UPCE, "1987654"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.data);
        auto e = make(c.id, QString::fromLatin1(c.data), c.addOn);
        ASSERT_FALSE(e->IsPlaceholder());
        QByteArray ours = barcode_check::PatternModules(e->Pattern);
        // The pattern holds no gap, so nine white modules are put between the two parts here, the
        // same number that libzint is asked for below.
        if (c.addOn)
            ours += QByteArray(9, 0) + barcode_check::PatternModules(e->AddOn->Pattern);
        const QByteArray theirs = zintModules(c.zint, c.zintData, c.addOn ? 9 : 0);
        ASSERT_FALSE(theirs.isEmpty());
        EXPECT_EQ(ours, theirs);
    }
}

} // namespace
