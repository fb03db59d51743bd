// POSTNET and Royal Mail 4-state: the encoders' strings, the fixed bar
// sizes, the bar states against libzint.
#include "barcode/postal.h"

#include "barcode/barcode_style.h"
#include "support/barcode_check.h"
#include "symbology_fixture.h"

#include <zint.h>

#include <tuple>
#include <vector>

namespace {

// Builds a string of raw byte values, not digit characters. Appending one by one keeps a zero
// byte, which would end an ordinary C string.
QByteArray values(std::initializer_list<int> list)
{
    QByteArray out;
    for (int v : list)
        out += char(v);
    return out;
}

// Tells whether a pixel is dark, counted from the top left corner. The point must lie inside the
// bitmap.
bool ink(const CBarcode& e, int x, int y)
{
    return qGray(e.Bitmap.Image().pixel(x, y)) < 128;
}

class PostalTest : public SymbologyTest
{
};

TEST_F(PostalTest, NewElementsCarryTheirRowAndDefaults)
{
    for (const auto& [cls, id, data] :
         {std::tuple{"CPostnet", 12, "1234567"}, std::tuple{"CRoyalMail", 23, "BH217PE"}}) {
        SCOPED_TRACE(cls);
        auto e = create(cls);
        ASSERT_TRUE(e);
        EXPECT_EQ(e->SymbologyId(), id);
        EXPECT_EQ(e->Data, QString::fromLatin1(data));
        EXPECT_EQ(e->BarHeight, 50);
        // Compared as one vector, so that a failure prints the three flags together.
        EXPECT_EQ((std::vector<int>{e->GenerateCheck, e->HumanReadable, e->ShowCheck}),
                  (std::vector<int>{1, 0, 0}));
        EXPECT_FALSE(e->IsPlaceholder());
        // No human-readable text.
        EXPECT_TRUE(e->Runs[0].GetText().isEmpty());
    }
}

TEST_F(PostalTest, EncodersFillTheirStrings)
{
    // Refused inputs give only the first four fields. The rest stay empty, because the loop stops
    // at the placeholder check for them.
    struct Case
    {
        const char* cls;
        QByteArray data;
        int generate;
        bool valid;
        QByteArray encoded{}, plain{}, check{};
        int bars = 0;
    };
    // The longest data accepted: one more digit turns the symbol into a placeholder.
    const QByteArray digits25(25, '9');
    // POSTNET's check digit brings the sum to a multiple of ten: 1 to 7 add up to 28, so it is 2.
    // Each digit takes 5 bars plus 2 frame bars, so 8 digits give 42 and 7 give 37. Royal Mail
    // takes 4 bars a character plus start and stop, 34 for 8, and encodes its check character even
    // with generate at 0. Spaces are dropped and small letters raised.
    const Case cases[] = {
        {"CPostnet", "1234567", 1, true, values({1, 2, 3, 4, 5, 6, 7, 2}), "1234567", "2", 42},
        {"CPostnet", "1234567", 0, true, values({1, 2, 3, 4, 5, 6, 7}), "1234567", "2", 37},
        {"CPostnet", " 12 345 67 ", 1, true, values({1, 2, 3, 4, 5, 6, 7, 2}), "1234567", "2", 42},
        {"CPostnet", "", 1, true, values({0}), "", "0", 7},
        {"CPostnet", digits25, 1, true, QByteArray(25, 9) + char(5), digits25, "5", 132},
        {"CPostnet", digits25 + "9", 1, false},
        {"CPostnet", "12345-6789", 1, false},
        {"CRoyalMail", "BH217PE", 1, true, "BH217PET", "BH217PE", "T", 34},
        {"CRoyalMail", "bh2 17pe", 0, true, "BH217PET", "BH217PE", "T", 34},
        {"CRoyalMail", QByteArray(25, 'Z'), 1, true, QByteArray(25, 'Z') + "Z", QByteArray(25, 'Z'),
         "Z", 106},
        {"CRoyalMail", QByteArray(26, 'Z'), 1, false},
        {"CRoyalMail", "BH-217PE", 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.cls << " '" << c.data.constData() << "'");
        auto e = withData(c.cls, c.data, c.generate, 0);
        ASSERT_TRUE(e);
        EXPECT_EQ(e->IsPlaceholder(), !c.valid);
        if (!c.valid)
            continue;
        EXPECT_EQ(e->EncodedText, c.encoded);
        EXPECT_EQ(e->DataWithoutCheck, c.plain);
        EXPECT_EQ(e->CheckChars, c.check);
        EXPECT_EQ(e->Pattern.size(), c.bars);
    }
}

TEST_F(PostalTest, BarsHaveTheirFixedSizesAt300Dpi)
{
    auto postnet = withData("CPostnet", "1234567");
    ASSERT_TRUE(postnet);
    // 42 bars at a pitch of 14 dots, less the gap after the last one: 42 * 14 - 8 = 580.
    ASSERT_EQ(postnet->Bitmap.Width(), 580);
    ASSERT_EQ(postnet->Bitmap.Height(), 37);
    // The frame bar: full, 6 dots wide, then an 8-dot gap.
    EXPECT_TRUE(ink(*postnet, 0, 0) && ink(*postnet, 5, 36));
    EXPECT_FALSE(ink(*postnet, 6, 20) || ink(*postnet, 13, 36));
    // The first bar of "1" is a half bar, 15 dots from the bottom line.
    EXPECT_TRUE(ink(*postnet, 14, 22) && ink(*postnet, 19, 36));
    EXPECT_FALSE(ink(*postnet, 14, 21));

    auto royal = withData("CRoyalMail", "BH217PE");
    ASSERT_TRUE(royal);
    // The same pitch with 34 bars gives 34 * 14 - 8 = 468, which puts the stop bar at 33 * 14 =
    // 462.
    ASSERT_EQ(royal->Bitmap.Width(), 468);
    ASSERT_EQ(royal->Bitmap.Height(), 59);
    // The start ascender reaches from the top to the tracker's foot.
    EXPECT_TRUE(ink(*royal, 0, 0) && ink(*royal, 0, 36));
    EXPECT_FALSE(ink(*royal, 0, 37));
    // The stop bar is full.
    EXPECT_TRUE(ink(*royal, 462, 0) && ink(*royal, 467, 58));
}

TEST_F(PostalTest, HeightAndStyleChangeNeitherSymbol)
{
    for (const char* cls : {"CPostnet", "CRoyalMail"}) {
        SCOPED_TRACE(cls);
        auto e = create(cls);
        ASSERT_TRUE(e);
        // A deep copy, so the rebuild below can't change the picture it is compared with.
        const QImage before = e->Bitmap.Image().copy();
        e->BarHeight = 400;
        e->Margins = {50, 50, 50, 50};
        // A style of wide elements and a large module.
        e->StylePtr = theBarcodeStyleList.Find(QStringLiteral("Standard"), FamilyTwoWidth);
        ASSERT_TRUE(e->StylePtr);
        // The widths are worked out from the new style before the rebuild, so the style has its
        // chance to affect the drawing.
        e->CalcModuleWidths();
        e->Rebuild();
        EXPECT_EQ(e->Bitmap.Image(), before);
    }
}

// Bar states read from libzint's rows: POSTNET's first row holds the full
// bars' tops, RM4SCC's first row the ascenders and its last the descenders.
QByteArray zintStates(const barcode_check::ZintSymbol& z, bool fourState)
{
    // Bars stand in the even columns with spaces between them, hence the step of 2. The four-state
    // value adds 1 for an ascender and 2 for a descender: 0 is a bare tracker and 3 a full bar.
    // For POSTNET 1 is a full bar and 0 a half bar.
    QByteArray states;
    const QByteArray& top = z.rows.front();
    const QByteArray& bottom = z.rows.back();
    for (qsizetype x = 0; x < top.size(); x += 2)
        states += fourState ? char(top[x] + 2 * bottom[x]) : top[x];
    return states;
}

TEST_F(PostalTest, BarStatesMatchLibzint)
{
    struct Case
    {
        const char* cls;
        int zint;
        QByteArray data;
        bool fourState;
    };
    // The data covers each digit for POSTNET and each digit and letter for Royal Mail. The latter
    // is split in two because 25 characters are the most one symbol takes.
    const Case cases[] = {
        {"CPostnet", BARCODE_POSTNET, "1234567", false},
        {"CPostnet", BARCODE_POSTNET, "9876543210", false},
        {"CRoyalMail", BARCODE_RM4SCC, "BH217PE", true},
        {"CRoyalMail", BARCODE_RM4SCC, "0123456789ABCDEFGHIJKLMNO", true},
        {"CRoyalMail", BARCODE_RM4SCC, "PQRSTUVWXYZ", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.data.constData());
        auto e = withData(c.cls, c.data);
        ASSERT_TRUE(e);
        const barcode_check::ZintSymbol z = barcode_check::ZintEncode(c.zint, c.data);
        ASSERT_TRUE(z.ok()) << z.text;
        // The whole pattern is compared, so the frame bars and the check character have to agree
        // with libzint too.
        EXPECT_EQ(e->Pattern, zintStates(z, c.fourState));
    }
}

} // namespace
