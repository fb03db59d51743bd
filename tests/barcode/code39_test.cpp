// Code 39 and Code 93: the encoders' strings, the character tables against
// libzint, decoding by zxing-cpp, the native record.
#include "barcode/code39.h"
#include "barcode/code93.h"

#include "barcode/barcode_classes.h"
#include "barcode/barcode_preferences.h"
#include "barcode/native_barcode.h"
#include "model/element_list.h"
#include "model/preference_service.h"
#include "platform/codepage.h"
#include "support/barcode_check.h"
#include "support/print_to.h"
#include "support/recording_driver.h"
#include "symbology_fixture.h"

#include <QImage>
#include <QPainter>
#include <QtEndian>

#include <gtest/gtest.h>
#include <zint.h>

#include <set>
#include <vector>

namespace {

using Values = std::vector<int>;
using ZXing::BarcodeFormat;

Values valuesOf(const QByteArray& bytes)
{
    // Code 93 keeps symbol values rather than characters in its byte strings, so they are compared
    // as numbers.
    Values v;
    for (char c : bytes)
        v.push_back(static_cast<unsigned char>(c));
    return v;
}

class Code39Test : public SymbologyTest
{
protected:
    // Named by class and typed by the caller: tests that need just the shared barcode members ask
    // for CBarcode and can treat both symbologies alike.
    template <class T> static std::unique_ptr<T> make(const char* cls) { return create<T>(cls); }
};

// Draws the element as on a printer: true when anything was painted.
bool printInk(CElement& e)
{
    QImage image(1200, 1200, QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        // Must stay alive during Draw, as it is what makes the image count as a printer. The block
        // also ends the painter before the pixel scan.
        PrinterDeviceScope mark(&image);
        QPainter p(&image);
        p.setTransform(QTransform::fromScale(300 / 254.0, 300 / 254.0));
        e.Draw(p, platform::Rect(0, 0, 10000, 10000));
    }
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qGray(image.pixel(x, y)) < 128)
                return true;
    return false;
}

qint16 field16(const QByteArray& b, int offset)
{
    // The copying form of qFromLittleEndian takes a plain address, so the field need not be
    // aligned within the byte array.
    return qFromLittleEndian<qint16>(b.constData() + offset);
}

} // namespace

TEST_F(Code39Test, ElementsStartWithTheirRowDefaults)
{
    auto c39 = make<CBarcode>("CCode39");
    auto c93 = make<CBarcode>("CCode93");
    ASSERT_TRUE(c39 && c93);
    EXPECT_EQ(c39->SymbologyId(), 0);
    EXPECT_EQ(c39->Data, QStringLiteral("CODE39"));
    EXPECT_EQ(c39->StyleName, QStringLiteral("Standard"));
    EXPECT_EQ(c39->BarHeight, 127);
    // Compared as one tuple in the order generate, readable, show check. The last flag is where
    // the two symbologies differ by default: Code 39 shows its check, Code 93 does not.
    EXPECT_EQ(std::tuple(c39->GenerateCheck, c39->HumanReadable, c39->ShowCheck),
              std::tuple(1, 1, 1));
    EXPECT_EQ(c39->Runs[0].GetText(), QStringLiteral("*CODE39W*"));
    EXPECT_EQ(c93->SymbologyId(), 2);
    EXPECT_EQ(c93->Sample, QStringLiteral("CODE93"));
    EXPECT_EQ(c93->BarHeight, 127);
    EXPECT_EQ(std::tuple(c93->GenerateCheck, c93->HumanReadable, c93->ShowCheck),
              std::tuple(1, 1, 0));
    EXPECT_EQ(c93->Runs[0].GetText(), QStringLiteral("CODE93"));
    EXPECT_NE(c93->StylePtr, nullptr);
    EXPECT_FALSE(c39->IsPlaceholder() || c93->IsPlaceholder());

    // The preferences hold for the preferred type only.
    theBarcodePreferences.Type = 0;
    // Type 0 is Code 39's symbology id, so Code 93 with id 2 must keep its own defaults. Elements
    // take the preferences when they are made, which is why both are created again below.
    theBarcodePreferences.CalcChecksum = 0;
    theBarcodePreferences.Height = 200;
    c39 = make<CBarcode>("CCode39");
    c93 = make<CBarcode>("CCode93");
    EXPECT_EQ(c39->GenerateCheck, 0);
    EXPECT_EQ(c39->BarHeight, 200);
    // With the check turned off by the preference, the W seen in the first half is gone from the
    // bars.
    EXPECT_EQ(c39->EncodedText, QByteArray("*CODE39*"));
    EXPECT_EQ(c93->GenerateCheck, 1);
    EXPECT_EQ(c93->BarHeight, 127);
}

// Covers how typed stars, the check and the two flags combine. At most one star is taken off each
// end before the element adds its own, so "**" is empty data while "***" leaves a star inside and
// is invalid. Lower case is folded to upper case.
TEST_F(Code39Test, Code39Strings)
{
    const struct
    {
        const char* data;
        // The bars depend on generate alone, but the readable text shows the check only with both
        // flags set. The check itself is worked out in either case.
        int generate, show;
        const char* encoded; // null: invalid
        const char* human;
        const char* withoutCheck;
        // The sum of the character values modulo 43, with digits as 0 to 9 and letters from 10.
        // "ABC" gives 10 + 11 + 12 = 33, which is X; empty data gives 0, the character '0'.
        char check;
    } cases[] = {
        {"CODE39", 1, 1, "*CODE39W*", "*CODE39W*", "CODE39", 'W'}, // sum 75, 75 mod 43 = 32
        {"CODE39", 1, 0, "*CODE39W*", "*CODE39*", "CODE39", 'W'},
        {"CODE39", 0, 1, "*CODE39*", "*CODE39*", "CODE39", 'W'}, // the check is still known
        {"*ABC*", 1, 1, "*ABCX*", "*ABCX*", "ABC", 'X'},         // typed start and stop
        {"*ABC", 1, 1, "*ABCX*", "*ABCX*", "ABC", 'X'},
        {"ABC*", 1, 1, "*ABCX*", "*ABCX*", "ABC", 'X'},
        {"code-39 $/+%.", 0, 0, "*CODE-39 $/+%.*", "*CODE-39 $/+%.*", "CODE-39 $/+%.", '4'},
        {"", 1, 1, "*0*", "*0*", "", '0'},
        {"", 0, 1, "**", "**", "", '0'},
        {"**", 1, 1, "*0*", "*0*", "", '0'},
        {"*ABC*DEF", 1, 1, nullptr, nullptr, nullptr, 0}, // a star inside the data
        {"AB*C", 1, 1, nullptr, nullptr, nullptr, 0},
        {"***", 1, 1, nullptr, nullptr, nullptr, 0},
        {"A_B", 1, 1, nullptr, nullptr, nullptr, 0},
        {"A\xc4", 1, 1, nullptr, nullptr, nullptr, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.data << " generate " << c.generate);
        auto e = withData<CCode39>("CCode39", c.data, c.generate, c.show);
        ASSERT_TRUE(e);
        if (!c.encoded) {
            // The rebuild has already failed by now; Encode is called again to see its return
            // value.
            EXPECT_EQ(e->Encode(), 0);
            EXPECT_TRUE(e->IsPlaceholder());
            EXPECT_EQ(e->Data, platform::CodePage::decode(c.data)); // left as typed
            continue;
        }
        EXPECT_FALSE(e->IsPlaceholder());
        EXPECT_EQ(e->EncodedText, QByteArray(c.encoded));
        EXPECT_EQ(e->HumanText, QString::fromLatin1(c.human));
        EXPECT_EQ(e->DataWithoutCheck, QByteArray(c.withoutCheck));
        EXPECT_EQ(e->CheckChars, QByteArray(1, c.check));
        // Nine elements and the gap per character.
        EXPECT_EQ(e->Pattern.size(), 10 * e->EncodedText.size());
    }
}

TEST_F(Code39Test, Code93Strings)
{
    const struct
    {
        const char* data;
        // Weights rise from 1 at the right end, and sums are taken modulo 47. For "CODE93", C is
        // 3*1 + 9*2 + 14*3 + 13*4 + 24*5 + 12*6 = 307, which leaves 25. K counts C as well: 25*1 +
        // 3*2 + 9*3 + 14*4 + 13*5 + 24*6 + 12*7 = 407, which leaves 31.
        Values values; // data values, then C and K; empty: invalid
    } cases[] = {
        {"CODE93", {12, 24, 13, 14, 9, 3, 25, 31}},
        {"test93", {29, 14, 28, 29, 9, 3, 41, 6}}, // C is '+'
        {"ABCDEFGHIJKLMNOPQRST",                   // K's weights start again after 15
         {10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 46, 15}},
        {"- .$/+", {36, 38, 37, 39, 40, 41, 40, 29}},
        {"", {0, 0}},
        {"A%", {}},
        {"A*", {}},
        {"A\x01", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.data);
        // The flags ask for no check but to show it. Code 93 must follow neither: C and K are
        // still encoded, and the readable text leaves them out.
        auto e = withData<CCode93>("CCode93", c.data, 0, 1);
        ASSERT_TRUE(e);
        if (c.values.empty()) {
            EXPECT_EQ(e->Encode(), 0);
            EXPECT_TRUE(e->IsPlaceholder());
            continue;
        }
        EXPECT_EQ(valuesOf(e->EncodedText), c.values);
        // CheckChars repeats the last two encoded values, C before K. Empty data is valid and
        // still has both, as zeros.
        EXPECT_EQ(valuesOf(e->CheckChars), Values(c.values.end() - 2, c.values.end()));
        EXPECT_EQ(e->DataWithoutCheck, QByteArray(c.data).toUpper());
        // Never shown, whatever the flags say.
        EXPECT_EQ(e->HumanText, QString::fromLatin1(c.data).toUpper());
        // Start, the values, stop (9 modules each) and the termination bar.
        EXPECT_EQ(barcode_check::PatternModules(e->Pattern).size(),
                  qsizetype(9 * (c.values.size() + 2) + 1));
    }
}

// --- The tables against libzint ---

TEST_F(Code39Test, Code39TableEqualsLibzintNarrowAndWide)
{
    // Every character of the set (the stars as start and stop).
    for (const char* data : {"0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ-. $/+%", "CODE39W", "X"}) {
        SCOPED_TRACE(data);
        // Generation is off so that both symbols hold the same characters, as libzint is not asked
        // for a check here.
        auto e = withData<CCode39>("CCode39", data, 0);
        ASSERT_TRUE(e);
        const barcode_check::ZintSymbol z = barcode_check::ZintEncode(BARCODE_CODE39, data);
        ASSERT_TRUE(z.ok()) << z.text;
        // libzint leaves out the gap after the stop.
        EXPECT_EQ(barcode_check::PatternNarrowWide(e->Pattern),
                  barcode_check::RunsNarrowWide(barcode_check::Runs(z.modules)) + 'n');
    }
}

TEST_F(Code39Test, Code93SymbolsEqualLibzintModuleForModule)
{
    // The data characters, then data whose C or K is each of values 42 to
    // 46, which only check characters reach.
    std::vector<QByteArray> data{"0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ-. $/+", "TEST93", "CODE93"};
    // The 42 data characters give values 0 to 41, and '%' is refused as data, so 42 to 46 have to
    // be found through C or K.
    std::set<int> seen;
    static const char kSet[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    // Tries pairs of digits and letters until all five values have turned up, which also bounds
    // the number of libzint symbols compared below.
    for (int i = 0; i < 36 && seen.size() < 5; ++i) {
        for (int j = 0; j < 36 && seen.size() < 5; ++j) {
            const QByteArray d = QByteArray(1, kSet[i]) + kSet[j];
            auto e = withData<CCode93>("CCode93", d);
            for (char v : e->CheckChars) {
                // insert reports true the first time a value appears, so a pair is kept only when
                // it adds something new. The break keeps one pair from being added twice when both
                // of its checks are new.
                if (v >= 42 && seen.insert(v).second) {
                    data.push_back(d);
                    break;
                }
            }
        }
    }
    // Without all five, the comparison below would miss table entries, so the test stops here.
    ASSERT_EQ(seen.size(), 5u);
    std::set<int> compared;
    for (const QByteArray& d : data) {
        SCOPED_TRACE(d.constData());
        auto e = withData<CCode93>("CCode93", d);
        ASSERT_TRUE(e);
        const barcode_check::ZintSymbol z = barcode_check::ZintEncode(BARCODE_CODE93, d);
        ASSERT_TRUE(z.ok()) << z.text;
        EXPECT_EQ(barcode_check::PatternModules(e->Pattern), z.modules);
        // EncodedText includes C and K, so values that occur only as checks are counted too.
        for (char v : e->EncodedText)
            compared.insert(v);
    }
    // The symbols above must between them have used each value of the table at least once.
    EXPECT_EQ(compared.size(), size_t(CCode93::kValueCount));
}

// --- Decoding what is drawn ---

TEST_F(Code39Test, DrawnSymbolsDecodeAtEveryOrientation)
{
    const struct
    {
        const char* cls;
        const char* data;
        BarcodeFormat format;
        // Code 39's check comes back as ordinary data: "*abc-123*" sums to 75, and 75 mod 43 = 32
        // is W. The stars are not returned. For Code 93 the expected text has neither C nor K.
        const char* read;
    } cases[] = {
        {"CCode39", "CODE39", BarcodeFormat::Code39, "CODE39W"}, // the reader keeps the check
        {"CCode39", "*abc-123*", BarcodeFormat::Code39, "ABC-123W"},
        {"CCode93", "TEST93", BarcodeFormat::Code93, "TEST93"},
        {"CCode93", "Tavelle 93/+", BarcodeFormat::Code93, "TAVELLE 93/+"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.data);
        auto e = withData<CBarcode>(c.cls, c.data);
        ASSERT_TRUE(e);
        const auto results = barcode_check::DecodeAtEveryOrientation(*e, c.format);
        // Results are in quarter turns, so index q belongs to q * 90 degrees.
        for (int q = 0; q < 4; ++q) {
            SCOPED_TRACE(q * 90);
            EXPECT_TRUE(results[size_t(q)].ok) << results[size_t(q)].error;
            EXPECT_EQ(results[size_t(q)].bytes, QByteArray(c.read));
        }
    }
}

// --- Native printer barcodes ---

TEST_F(Code39Test, Code39NativeRecord)
{
    RecordingDriver driver;
    driver.symbologies = {0};
    DriverScope installed(&driver);

    // Built without a generated check, to see how the record treats a check that the painted bars
    // would leave out.
    auto e = withData<CBarcode>("CCode39", "ABC", 0);
    ASSERT_TRUE(e);
    e->PlaceAt(nullptr, 100, 200);
    e->NativePrint = PrintNative;
    EXPECT_FALSE(printInk(*e));
    ASSERT_EQ(driver.escapes.size(), 1u);
    const QByteArray& r = driver.escapes[0].second;
    // 44 bytes before the data, three data bytes and one check byte; the stars are not part of the
    // record.
    ASSERT_EQ(r.size(), 48);
    EXPECT_EQ(field16(r, 4), 0);
    const qint16 widths[8] = {4, 0, 12, 24, 5, 0, 13, 0}; // "Standard" at 300 dpi
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(field16(r, 6 + 2 * i), widths[i]) << i;
    EXPECT_EQ(field16(r, 22), 127);
    EXPECT_EQ(field16(r, 28), 1);
    EXPECT_EQ(r[37], 0); // generate-check
    EXPECT_EQ(field16(r, 38), 1);
    EXPECT_EQ(field16(r, 40), 3);
    // The check is sent even though the generate flag at offset 37 is 0, so that flag alone tells
    // the two cases apart. X is 10 + 11 + 12 = 33.
    EXPECT_EQ(r.mid(44), QByteArray("ABCX"));

    // At 90 degrees on a driver without that orientation: painted.
    driver.orientations = {0, 2, 3};
    e->Orientation = 90;
    e->Rebuild();
    driver.escapes.clear();
    EXPECT_TRUE(printInk(*e));
    EXPECT_TRUE(driver.escapes.empty());
    // Turned upright again, the same element goes to the same driver natively, which shows that
    // the orientation alone caused the painting.
    e->Orientation = 0;
    e->Rebuild();
    EXPECT_FALSE(printInk(*e));
    EXPECT_EQ(driver.escapes.size(), 1u);
}
