// Codabar, Plessey, MSI and Telepen: the encoders' strings, the symbols
// against libzint, Codabar decoded by zxing-cpp.
#include "barcode/codabar.h"
#include "barcode/linear_pattern.h"
#include "barcode/plessey.h"
#include "barcode/telepen.h"

#include "support/barcode_check.h"
#include "symbology_fixture.h"

#include <zint.h>

#include <vector>

namespace {

using ZXing::BarcodeFormat;

// Narrows each number to one byte, so a table row can state values that have no printable
// character. A zero stays inside the array, as in {'_', 0, 'z'}, where converting a string literal
// would stop at it.
QByteArray bytes(std::initializer_list<int> values)
{
    QByteArray out;
    for (int v : values)
        out += char(v);
    return out;
}

// A two-width pattern as modules: narrow 1, wide 3, a double-wide bar 6.
QByteArray modulesAtThreeToOne(const QByteArray& pattern)
{
    // Indexed by the low three bits of a pattern code: 0 and 4 are the narrow bar and space, 2 and
    // 6 the wide ones, 3 the double-wide bar. Codes 1, 5 and 7 have width zero and would vanish
    // from the result unnoticed.
    static constexpr int kWidths[] = {1, 0, 3, 6, 1, 0, 3, 0};
    QByteArray m;
    // The bit of value 4 marks a space. The codes 0, 6, 3 give 1 000 111111, held as the byte
    // values 0 and 1 and not as digits, as libzint's modules are in the comparisons below.
    for (char c : pattern)
        m += QByteArray(kWidths[c & 7], (c & 4) ? 0 : 1);
    return m;
}

class TwoWidthTest : public SymbologyTest
{
};

// The constructors: row, default data valid, the class's flags.
TEST_F(TwoWidthTest, NewElementsCarryTheirRowAndDefaults)
{
    struct Case
    {
        const char* cls;
        int id;
        const char* data;
        int generate, human, show;
    };
    const Case cases[] = {
        {"CCodabar", 14, "A12345D", 0, 1, 0},
        {"CPlessey", 19, "123456", 1, 1, 0},
        {"CMsi", 20, "123456", 1, 1, 1},
        {"CTelepen", 21, "Telepen", 1, 1, 0},
        {"CTelepenNumeric", 22, "123456", 1, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cls);
        auto e = create(c.cls);
        ASSERT_TRUE(e);
        EXPECT_EQ(e->SymbologyId(), c.id);
        EXPECT_EQ(e->Data, QString::fromLatin1(c.data));
        EXPECT_EQ(e->Sample, e->Data);
        EXPECT_EQ(e->BarHeight, 127);
        EXPECT_EQ(e->StyleName, QStringLiteral("Standard"));
        EXPECT_EQ((std::vector<int>{e->GenerateCheck, e->HumanReadable, e->ShowCheck}),
                  (std::vector<int>{c.generate, c.human, c.show}));
        // No Rebuild is called here: construction itself must leave a built symbol, not just the
        // default text.
        EXPECT_FALSE(e->IsPlaceholder());
        EXPECT_FALSE(e->Pattern.isEmpty());
    }
}

TEST_F(TwoWidthTest, EncodersFillTheirStrings)
{
    struct Case
    {
        const char* cls;
        QByteArray data;
        int generate, show;
        bool valid;
        // A refused row ends at valid; these strings then stay empty, and the loop does not read
        // them.
        QByteArray encoded{}, check{};
        QByteArray human{};
    };
    // Worked check values. MSI 123456: doubling every second digit from the right and adding all
    // digits gives 24, so the check is 6; 1234566 gives 24 again and the second 6. Telepen takes
    // 127 less the sum modulo 127: "Telepen" sums to 717, 717 % 127 is 82, and 45 is "-". An empty
    // value has check 0, not 127. A numeric pair is stored as its value plus 27, so 12 is 39; 1X
    // is 1 plus 17.
    const Case cases[] = {
        // Codabar: the user's start and stop characters, no check.
        {"CCodabar", "A12345D", 0, 0, true, "A12345D", "", "A12345D"},
        {"CCodabar", "a12345d", 0, 0, true, "A12345D", "", "A12345D"},
        {"CCodabar", "B-$:/.+C", 0, 0, true, "B-$:/.+C", "", "B-$:/.+C"},
        {"CCodabar", "12345", 0, 0, false},
        {"CCodabar", "A12345", 0, 0, false},
        {"CCodabar", "A12B45D", 0, 0, false},
        {"CCodabar", "A12E45D", 0, 0, false},
        {"CCodabar", "", 0, 0, false},
        // Plessey: hexadecimal values and the two cyclic check values.
        {"CPlessey", "123456", 1, 1, true, bytes({1, 2, 3, 4, 5, 6, 14, 0}), "E0", "123456"},
        {"CPlessey", "G", 1, 1, false},
        // MSI: the modulo 10/10 check digits, shown on request.
        {"CMsi", "123456", 1, 1, true, bytes({1, 2, 3, 4, 5, 6, 6, 6}), "66", "12345666"},
        {"CMsi", "123456", 1, 0, true, bytes({1, 2, 3, 4, 5, 6, 6, 6}), "66", "123456"},
        {"CMsi", "123456", 0, 1, true, bytes({1, 2, 3, 4, 5, 6}), "66", "123456"},
        {"CMsi", "12a", 1, 1, false},
        {"CMsi", "12 3", 1, 1, false},
        // Telepen: start, 7-bit characters, check, stop; blanks for bytes not shown.
        {"CTelepen", "Telepen", 1, 0, true, "_Telepen-z", "-", "Telepen"},
        {"CTelepen", "%D200", 1, 0, true, bytes({'_', 72, 55, 'z'}), bytes({55}), " "},
        {"CTelepen", "a%H13b", 1, 0, true, bytes({'_', 'a', 19, 'b', 127 - 214 % 127, 'z'}),
         bytes({127 - 214 % 127}), "a b"},
        {"CTelepen", "", 1, 0, true, bytes({'_', 0, 'z'}), bytes({0}), ""},
        // Telepen numeric: digit pairs, "X" for an unknown digit, full ASCII after a DLE.
        {"CTelepenNumeric", "123456", 1, 0, true, bytes({'_', 39, 61, 83, 71, 'z'}), bytes({71}),
         "123456"},
        {"CTelepenNumeric", "1X", 1, 0, true, bytes({'_', 18, 109, 'z'}), bytes({109}), "1X"},
        {"CTelepenNumeric", "12%D016AB", 1, 0, true, bytes({'_', 39, 16, 65, 66, 68, 'z'}),
         bytes({68}),
         "12\x10"
         "AB"},
        {"CTelepenNumeric", "%H0512", 1, 0, true, bytes({'_', 5, 39, 83, 'z'}), bytes({83}), " 12"},
        {"CTelepenNumeric", "12345", 1, 0, false},
        {"CTelepenNumeric", "1A", 1, 0, false},
        {"CTelepenNumeric", "A1", 1, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.cls << " " << c.data.constData());
        // With generate 0 the MSI row still reports the check characters 66, but neither the
        // encoded values nor the human text carries them, even with show set.
        auto e = withData(c.cls, c.data, c.generate, c.show);
        ASSERT_TRUE(e);
        EXPECT_EQ(e->Encode(), c.valid ? 1 : 0);
        EXPECT_EQ(e->IsPlaceholder(), !c.valid);
        if (!c.valid)
            continue;
        EXPECT_EQ(e->EncodedText, c.encoded);
        EXPECT_EQ(e->CheckChars, c.check);
        EXPECT_EQ(e->HumanText, QString::fromLatin1(c.human));
    }
}

TEST_F(TwoWidthTest, PlesseyXIsTenShownAsX)
{
    auto a = withData("CPlessey", "A");
    auto x = withData("CPlessey", "X");
    ASSERT_TRUE(a && x);
    // X is a second spelling of the value ten. Its bars must not differ from those of A, while the
    // human text and DataWithoutCheck keep the letter that was typed.
    EXPECT_EQ(a->Pattern, x->Pattern);
    EXPECT_EQ(a->HumanText, QStringLiteral("A"));
    EXPECT_EQ(x->HumanText, QStringLiteral("X"));
    EXPECT_EQ(x->DataWithoutCheck, QByteArray("X"));
    auto lower = withData("CPlessey", "1a");
    ASSERT_TRUE(lower);
    EXPECT_EQ(lower->HumanText, QStringLiteral("1A"));
}

// --- libzint, an independent encoder ---

TEST_F(TwoWidthTest, CodabarCharactersMatchLibzint)
{
    // Every character; libzint puts a narrow gap where we put a wide one.
    for (const QByteArray& data : {QByteArray("A0123456789-$:/.+B"), QByteArray("C5D")}) {
        SCOPED_TRACE(data.constData());
        auto e = withData("CCodabar", data);
        ASSERT_TRUE(e && !e->IsPlaceholder());
        const barcode_check::ZintSymbol z = barcode_check::ZintEncode(BARCODE_CODABAR, data);
        ASSERT_TRUE(z.ok()) << z.text;
        const QByteArray ours = barcode_check::PatternNarrowWide(e->Pattern);
        const QByteArray theirs = barcode_check::RunsNarrowWide(barcode_check::Runs(z.modules));
        // Eight elements to a character: seven of its own and the gap after it. The first value
        // has 18 characters and so 144 elements.
        ASSERT_EQ(ours.size(), data.size() * 8);
        // (libzint's row may end in a space.)
        ASSERT_GE(theirs.size(), data.size() * 8 - 1);
        // The gap at i * 8 + 7 is kept out of the comparison with libzint and checked on our side
        // alone. For the second character, elements 8 to 14 are compared and 15 must be wide.
        for (qsizetype i = 0; i < data.size(); ++i) {
            EXPECT_EQ(ours.mid(i * 8, 7), theirs.mid(i * 8, 7)) << "character " << i;
            EXPECT_EQ(ours[i * 8 + 7], 'w');
        }
    }
}

TEST_F(TwoWidthTest, PlesseyMatchesLibzintButForTheDoubleStopBar)
{
    auto e = withData("CPlessey", "123456");
    ASSERT_TRUE(e);
    const barcode_check::ZintSymbol z = barcode_check::ZintEncode(BARCODE_PLESSEY, "123456");
    ASSERT_TRUE(z.ok()) << z.text;
    // Our stop begins with a bar of two wide widths where libzint draws one.
    const qsizetype stop = e->Pattern.size() - 9;
    // The stop is the last nine elements. Asserting the code 3 first makes sure that the
    // replacement below changes the double bar and no other element.
    ASSERT_EQ(e->Pattern[stop], 3);
    QByteArray single = e->Pattern;
    // Code 2 draws 3 modules instead of 6, after which the whole symbol, check values included,
    // must agree module for module.
    single[stop] = 2;
    EXPECT_EQ(modulesAtThreeToOne(single), z.modules);
}

TEST_F(TwoWidthTest, MsiMatchesLibzintModulo1010)
{
    auto e = withData("CMsi", "123456");
    ASSERT_TRUE(e);
    const barcode_check::ZintSymbol z =
        barcode_check::ZintEncode(BARCODE_MSI_PLESSEY, "123456", 0, 0, 2);
    ASSERT_TRUE(z.ok()) << z.text;
    EXPECT_EQ(e->HumanText.toStdString(), z.readable);
    EXPECT_EQ(barcode_check::PatternNarrowWide(e->Pattern),
              barcode_check::RunsNarrowWide(barcode_check::Runs(z.modules)));
}

TEST_F(TwoWidthTest, MsiSecondCheckDigitCoversTheFirst)
{
    // Data whose plain digit sum would give a second check of ten.
    for (const QByteArray& data : {QByteArray("1"), QByteArray("19"), QByteArray("9876543210"),
                                   QByteArray("0000"), QByteArray("31415926535")}) {
        SCOPED_TRACE(data.constData());
        // For "1" the first check digit is 8 and the second, taken over 18, is 2, so the readable
        // text is 182. A zero sum, as in "0000", must give 0 and not ten.
        auto e = withData("CMsi", data);
        ASSERT_TRUE(e);
        const barcode_check::ZintSymbol z =
            barcode_check::ZintEncode(BARCODE_MSI_PLESSEY, data, 0, 0, 2);
        ASSERT_TRUE(z.ok()) << z.text;
        // CheckChars holds digits as text, unlike the plain values in EncodedText, so it can be
        // appended to the data as it is.
        EXPECT_EQ((data + e->CheckChars).toStdString(), z.readable);
        EXPECT_EQ(barcode_check::PatternNarrowWide(e->Pattern),
                  barcode_check::RunsNarrowWide(barcode_check::Runs(z.modules)));
    }
}

TEST_F(TwoWidthTest, TelepenMatchesLibzintModuleForModule)
{
    struct Case
    {
        const char* cls;
        int zint;
        QByteArray data;
        int modules;
    };
    // Sixteen modules to a character, with start, check and stop added: seven letters give 10 * 16
    // = 160, three digit pairs 6 * 16 = 96, the single pair 1X 4 * 16 = 64.
    const Case cases[] = {
        {"CTelepen", BARCODE_TELEPEN, "Telepen", 160},
        {"CTelepenNumeric", BARCODE_TELEPEN_NUM, "123456", 96},
        {"CTelepenNumeric", BARCODE_TELEPEN_NUM, "1X", 64},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.data.constData());
        auto e = withData(c.cls, c.data);
        ASSERT_TRUE(e);
        const barcode_check::ZintSymbol z = barcode_check::ZintEncode(c.zint, c.data);
        ASSERT_TRUE(z.ok()) << z.text;
        EXPECT_EQ(modulesAtThreeToOne(e->Pattern).size(), c.modules);
        EXPECT_EQ(modulesAtThreeToOne(e->Pattern), z.modules);
    }
}

TEST_F(TwoWidthTest, TelepenTableMatchesLibzintForEveryCharacter)
{
    const auto& table = CTelepen::ElementTable();
    // Each character is encoded alone, so its bars stand at a known place in libzint's row. Code 0
    // is left out.
    for (int c = 1; c < 128; ++c) {
        SCOPED_TRACE(c);
        const barcode_check::ZintSymbol z =
            barcode_check::ZintEncode(BARCODE_TELEPEN, QByteArray(1, char(c)));
        ASSERT_TRUE(z.ok()) << z.text;
        QByteArray ours;
        linear_pattern::AppendTwoWidth(ours, table[size_t(c)].wide, table[size_t(c)].count);
        // After the 16 modules of the start character.
        EXPECT_EQ(modulesAtThreeToOne(ours), z.modules.mid(16, 16));
    }
}

// --- zxing-cpp, an independent reader ---

TEST_F(TwoWidthTest, CodabarDecodesAtEveryOrientation)
{
    auto e = withData("CCodabar", "a12345d");
    ASSERT_TRUE(e);
    // Without this hint the reader drops the start and stop letters, as the plain decode at the
    // end shows.
    const auto startEnd = [](ZXing::DecodeHints& h) { h.setReturnCodabarStartEnd(true); };
    const auto withEnds =
        barcode_check::DecodeAtEveryOrientation(*e, BarcodeFormat::Codabar, startEnd);
    for (size_t q = 0; q < withEnds.size(); ++q) {
        SCOPED_TRACE(q * 90);
        ASSERT_TRUE(withEnds[q].ok) << withEnds[q].error;
        EXPECT_EQ(withEnds[q].bytes, QByteArray("A12345D"));
    }
    const barcode_check::Decoded plain = barcode_check::DecodeElement(*e, BarcodeFormat::Codabar);
    ASSERT_TRUE(plain.ok) << plain.error;
    EXPECT_EQ(plain.bytes, QByteArray("12345"));
}

} // namespace
