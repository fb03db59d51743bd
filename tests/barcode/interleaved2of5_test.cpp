// Interleaved 2 of 5 and ITF-14: the encoders' strings, the digit table
// against libzint, the ITF-14 geometry and frame, decoding by zxing-cpp.
#include "barcode/interleaved2of5.h"

#include "barcode/barcode_classes.h"
#include "barcode/barcode_preferences.h"
#include "model/element_list.h"
#include "model/preference_service.h"
#include "platform/codepage.h"
#include "support/barcode_check.h"
#include "symbology_fixture.h"

#include <QImage>
#include <QPainter>
#include <QTransform>

#include <gtest/gtest.h>
#include <zint.h>

namespace {

using ZXing::BarcodeFormat;

// The tests run both encoders through one fixture: it creates an element by class name, gives it
// data and flags, and the tests then read the encoded strings, pattern, margins and bitmap that
// the build left on it. Strings are checked against a table, bar widths against libzint, and
// finished pictures by decoding them. A test that changes a field afterwards has to call Rebuild
// before it looks at the bitmap again.
class Interleaved2of5Test : public SymbologyTest
{
protected:
    // CITF14 elements come back through the same base pointer, so one helper serves both classes.
    static std::unique_ptr<CInterleaved2of5> make(const char* cls)
    {
        return create<CInterleaved2of5>(cls);
    }
    static std::unique_ptr<CInterleaved2of5> withData(const char* cls, const QByteArray& data,
                                                      int generate = 1, int show = 1)
    {
        // The qualification is needed: this class's own withData hides the template of the same
        // name in the base.
        return SymbologyTest::withData<CInterleaved2of5>(cls, data, generate, show);
    }
};

// One row of the encoding table. With check generation on, "1234" is first padded to "01234" so
// that the check digit makes the length even; weights 3 and 1 from the right give 12+3+6+1 = 22,
// hence the check digit 8 and "012348".
struct Case
{
    const char* cls;
    const char* data;
    // CITF14 adds or verifies its check digit even with generate at 0; show decides only whether
    // the check digit appears in the human-readable text.
    int generate, show;
    const char* encoded; // null: invalid
    const char* human;
    // Empty when no check digit was generated, null in the invalid rows.
    const char* check;
};

// clang-format off
const Case kCases[] = {
    {"CInterleaved2of5", "12345", 1, 1, "123457", "123457", "7"},   // sum 33
    {"CInterleaved2of5", "12345", 1, 0, "123457", "12345", "7"},
    {"CInterleaved2of5", "1234", 1, 1, "012348", "012348", "8"},    // even: a zero in front
    {"CInterleaved2of5", "12345", 0, 1, "012345", "012345", ""},
    {"CInterleaved2of5", "1234", 0, 1, "1234", "1234", ""},
    {"CInterleaved2of5", "1\t2\r3 4", 1, 1, "012348", "012348", "8"},
    {"CInterleaved2of5", "12\n34", 1, 1, nullptr, nullptr, nullptr},
    {"CInterleaved2of5", "12-34", 1, 1, nullptr, nullptr, nullptr},
    {"CITF14", "1234567890123", 1, 1, "12345678901231", "12345678901231", "1"},
    {"CITF14", "1234567890123", 1, 0, "12345678901231", "1234567890123", "1"},
    {"CITF14", "1234567890123", 0, 1, "12345678901231", "12345678901231", "1"}, // always checked
    {"CITF14", "12345678901231", 1, 1, "12345678901231", "12345678901231", "1"},
    {"CITF14", "123456789012 ", 1, 1, "01234567890128", "01234567890128", "8"},
    {"CITF14", "12345678901234", 1, 1, nullptr, nullptr, nullptr}, // wrong check digit
    {"CITF14", "1234567890123 ", 1, 1, nullptr, nullptr, nullptr},
    {"CITF14", "123456789012", 1, 1, nullptr, nullptr, nullptr},
    {"CITF14", "123456789012345", 1, 1, nullptr, nullptr, nullptr},
    {"CITF14", "1234567890 1 ", 1, 1, nullptr, nullptr, nullptr},  // 11 digits: no ITF-14
    {"CITF14", "123456789012A", 1, 1, nullptr, nullptr, nullptr},
};
// clang-format on

} // namespace

// ITF-14 counts characters before it turns blanks into padding: twelve digits and a space make
// thirteen characters and encode with a zero in front, while twelve digits alone are refused.
TEST_F(Interleaved2of5Test, EncodedStrings)
{
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::Message() << c.cls << " \"" << c.data << "\" generate " << c.generate
                                        << " show " << c.show);
        auto e = withData(c.cls, c.data, c.generate, c.show);
        ASSERT_TRUE(e);
        // The element's data is never changed by a build.
        EXPECT_EQ(e->Data, QString::fromLatin1(c.data));
        // Invalid rows carry null for the three expected strings, so they must leave the loop
        // before the comparisons below.
        if (!c.encoded) {
            EXPECT_EQ(e->Encode(), 0);
            EXPECT_TRUE(e->IsPlaceholder());
            continue;
        }
        ASSERT_FALSE(e->IsPlaceholder());
        EXPECT_EQ(e->EncodedText, QByteArray(c.encoded));
        EXPECT_EQ(e->HumanText, QString::fromLatin1(c.human));
        EXPECT_EQ(e->CheckChars, QByteArray(c.check));
        // The padding zero belongs to the data part: "01234" + "8" for the input "1234". Without a
        // generated check digit the data part is the whole encoded string.
        EXPECT_EQ(e->DataWithoutCheck + e->CheckChars, QByteArray(c.encoded));
        // Start, five bars and five spaces per digit pair, stop.
        EXPECT_EQ(e->Pattern.size(), 4 + 5 * e->EncodedText.size() + 4);
    }
}

TEST_F(Interleaved2of5Test, ElementsStartWithTheirRowDefaults)
{
    // The preferences must be set before the elements are made, as a new element takes its
    // defaults from them.
    theBarcodePreferences.Type = 3;
    theBarcodePreferences.Style = QStringLiteral("2:1 Low density");
    theBarcodePreferences.CalcChecksum = 0;
    auto i25 = make("CInterleaved2of5");
    auto itf = make("CITF14");
    ASSERT_TRUE(i25 && itf);
    EXPECT_EQ(i25->SymbologyId(), 3);
    EXPECT_EQ(i25->Data, QStringLiteral("12345"));
    EXPECT_EQ(i25->StyleName, QStringLiteral("2:1 Low density"));
    EXPECT_EQ(i25->BarHeight, 127);
    // With CalcChecksum at 0 the five digits get a leading zero; with a check digit the text would
    // be "123457".
    EXPECT_EQ(i25->EncodedText, QByteArray("012345"));
    // The preference for Interleaved 2 of 5 is not ITF-14's.
    EXPECT_EQ(itf->SymbologyId(), 29);
    EXPECT_EQ(itf->Data, QStringLiteral("1234567890123"));
    EXPECT_EQ(itf->Sample, QStringLiteral("1234567890123"));
    EXPECT_EQ(itf->StyleName, QStringLiteral("ITF-14 100%"));
    EXPECT_EQ(itf->BarHeight, 320);
    // CalcChecksum is still 0 here, so these ones show that ITF-14 does not follow it.
    EXPECT_EQ(std::tuple(itf->GenerateCheck, itf->HumanReadable, itf->ShowCheck),
              std::tuple(1, 1, 1));
    EXPECT_EQ(itf->Runs[0].GetText(), QStringLiteral("12345678901231"));
}

TEST_F(Interleaved2of5Test, NarrowAndWideEqualLibzint)
{
    const struct
    {
        const char* cls;
        const char* data;
        int zint;
        const char* zintData;
    } cases[] = {
        {"CInterleaved2of5", "0123456789", BARCODE_C25INTER, "0123456789"},
        {"CInterleaved2of5", "9876543210", BARCODE_C25INTER, "9876543210"},
        {"CInterleaved2of5", "123457", BARCODE_C25INTER, "123457"},
        {"CITF14", "1234567890123", BARCODE_ITF14, "1234567890123"},
        {"CITF14", "0001234560001", BARCODE_ITF14, "0001234560001"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.data);
        // Generation is off so that the Interleaved 2 of 5 rows, of even length, reach the pattern
        // unchanged, just as libzint gets them. ITF-14 adds its check digit on both sides.
        auto e = withData(c.cls, c.data, 0);
        ASSERT_TRUE(e);
        const barcode_check::ZintSymbol z = barcode_check::ZintEncode(c.zint, c.zintData);
        ASSERT_TRUE(z.ok()) << z.text;
        // Our stop ends with a narrow space.
        EXPECT_EQ(barcode_check::PatternNarrowWide(e->Pattern),
                  barcode_check::RunsNarrowWide(barcode_check::Runs(z.modules)) + 'n');
    }
}

TEST_F(Interleaved2of5Test, Itf14GeometryAndBearerFrame)
{
    auto e = withData("CITF14", "1234567890123");
    ASSERT_TRUE(e);
    ASSERT_EQ(e->StyleName, QStringLiteral("ITF-14 100%"));
    // Narrow bar 12, wide bar 30, narrow space 13, wide space 31 dots.
    EXPECT_EQ(e->ModuleWidths[0], 12);
    EXPECT_EQ(e->ModuleWidths[2], 30);
    EXPECT_EQ(e->ModuleWidths[4], 13);
    EXPECT_EQ(e->ModuleWidths[6], 31);
    EXPECT_EQ(e->Margins, (std::array<quint16, 4>{144, 144, 24, 24}));
    const BarBitmap& b = e->Bitmap;
    ASSERT_EQ(b.GetDepth(), BarBitmap::Depth::EightBit);
    // Start 50 dots, seven digit pairs of 96 in bars and 101 in spaces, stop 68 with its closing
    // space: 50 + 7 * 197 + 68 = 1497, plus two margins of 144.
    EXPECT_EQ(b.Width(), 1785);
    // The top and bottom margins of 24 dots are taken up by the frame, which leaves 377 rows for
    // the bars.
    EXPECT_EQ(b.Height(), 425);
    const int mid = b.Height() / 2;
    // The frame is 24 dots all round, the quiet zone white, then the start.
    for (int x : {0, 23, 1761, 1784})
        EXPECT_EQ(b.Grey(x, mid), 0) << x;
    for (int y : {0, 23, 401, 424})
        EXPECT_EQ(b.Grey(900, y), 0) << y;
    for (int x : {24, 143, 1641, 1760})
        EXPECT_EQ(b.Grey(x, mid), 255) << x;
    EXPECT_EQ(b.Grey(900, 24), b.Grey(900, 400)); // bars from frame to frame
    // The first start bar covers dots 144 to 155, and the first space begins at 156.
    EXPECT_EQ(b.Grey(144, mid), 0);
    EXPECT_EQ(b.Grey(144 + 12, mid), 255);
    // Stored margins are overwritten by every rendering.
    e->Margins = {1, 2, 3, 4};
    e->Rebuild();
    EXPECT_EQ(e->Margins, (std::array<quint16, 4>{144, 144, 24, 24}));

    // Not printed: the frame is grey, the bars stay black.
    e->NotPrinted = 1;
    e->Rebuild();
    for (auto [x, y] : {std::pair(0, 0), std::pair(10, mid), std::pair(1784, 424)})
        EXPECT_EQ(e->Bitmap.Grey(x, y), CITF14::kNotPrintedGrey) << x << "," << y;
    EXPECT_EQ(e->Bitmap.Grey(144, mid), 0);
    // The last quiet-zone dot before the start bar stays white, so the grey is confined to the
    // frame.
    EXPECT_EQ(e->Bitmap.Grey(143, mid), 255);
}

TEST_F(Interleaved2of5Test, DrawnSymbolsDecodeAtEveryOrientation)
{
    const struct
    {
        const char* data;
        // The check digit makes the ten-digit case eleven long, so a zero goes in front: weighted
        // sum 95, check digit 5, "001234567895".
        const char* read;
    } cases[] = {{"12345", "123457"}, {"0123456789", "001234567895"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.data);
        auto e = withData("CInterleaved2of5", c.data);
        ASSERT_TRUE(e);
        const auto results = barcode_check::DecodeAtEveryOrientation(*e, BarcodeFormat::ITF);
        // The index counts quarter turns, so results[1] belongs to 90 degrees.
        for (int q = 0; q < 4; ++q) {
            SCOPED_TRACE(q * 90);
            EXPECT_TRUE(results[size_t(q)].ok) << results[size_t(q)].error;
            EXPECT_EQ(results[size_t(q)].bytes, QByteArray(c.read));
        }
    }
}

TEST_F(Interleaved2of5Test, Itf14DecodesFromItsFramedBitmap)
{
    // Thirteen digits get the check digit 1 and fourteen have theirs verified, so both inputs must
    // read back as the same symbol.
    for (const char* data : {"1234567890123", "12345678901231"}) {
        SCOPED_TRACE(data);
        auto e = withData("CITF14", data);
        ASSERT_TRUE(e);
        for (int q = 0; q < 4; ++q) {
            SCOPED_TRACE(q * 90);
            // The bitmap is drawn turned, then the image is rotated back by the same angle. The
            // size check proves the turn was undone, which the whitening below relies on to hit
            // the left bearer.
            e->Orientation = q * 90;
            e->Rebuild();
            QImage image = e->Bitmap.Image()
                               .convertToFormat(QImage::Format_Grayscale8)
                               .transformed(QTransform().rotate(-e->Orientation));
            ASSERT_EQ(image.size(), QSize(1785, 425));
            // zxing-cpp's ITF reader asks for more than the symbol's 12
            // narrow widths of quiet zone when a bar stands before it, so
            // the left bearer is whitened; the rest of the frame stays.
            {
                QPainter p(&image);
                // The strip is 24 dots wide, which widens the white before the start bar from 120
                // to 144 dots.
                p.fillRect(0, 0, CITF14::kFrame * e->ModuleWidths[0], image.height(), Qt::white);
            }
            const barcode_check::Decoded d = barcode_check::Decode(image, BarcodeFormat::ITF);
            EXPECT_TRUE(d.ok) << d.error;
            EXPECT_EQ(d.bytes, QByteArray("12345678901231"));
        }
    }
}
