// What the matrix property forms offer and store: the Data Matrix type and
// size lists, the X Dimension presets snapped to printer dots, the QR
// module width typed as text and the PDF417 fields with their defaults.
#include "barcode/matrix/datamatrix_lib.h"
#include "barcode/matrix/matrix_form_settings.h"

#include <gtest/gtest.h>

using namespace matrixform;

// An entry's position doubles as the index DM_SizeIndex gives for that size, so dropping, adding
// or moving one entry shifts the later ones and fails here.
TEST(MatrixFormSettings, Ecc200SizesAreExactlyTheGeneratorsInItsOrder)
{
    const auto sizes = Ecc200Sizes();
    ASSERT_EQ(sizes.size(), 31u);
    EXPECT_STREQ(sizes[0].text, "Auto (smallest)");
    for (size_t i = 0; i < sizes.size(); ++i) {
        SCOPED_TRACE(sizes[i].text);
        // Each entry is a size the generator makes (0 x 0 is automatic),
        // its text naming rows x columns.
        EXPECT_EQ(DM_SizeIndex(sizes[i].rows, sizes[i].columns), int(i));
        // Entry 0 reads as words, so the rows x columns pattern holds from entry 1 on.
        if (i > 0) {
            EXPECT_EQ(QString::fromLatin1(sizes[i].text),
                      QStringLiteral("%1 x %2").arg(sizes[i].rows).arg(sizes[i].columns));
        }
    }
    // The 12 x 26 rectangle follows 8 x 32.
    EXPECT_EQ(SizePosition(sizes, 12, 26), SizePosition(sizes, 8, 32) + 1);
}

TEST(MatrixFormSettings, OlderSchemesListTheOddSquaresAndTypesMapBothWays)
{
    const auto odd = OddSizes();
    // Twenty-two is the automatic entry plus the 21 odd squares, which puts 9 x 9 at position 1
    // and 49 x 49 at position 21.
    ASSERT_EQ(odd.size(), 22u);
    EXPECT_EQ(SizePosition(odd, 0, 0), 0);
    for (int n = 9, i = 1; n <= 49; n += 2, ++i)
        EXPECT_EQ(SizePosition(odd, n, n), i) << n;
    EXPECT_EQ(SizePosition(odd, 10, 10), -1);

    const int types[] = {0, 3, 6, 8, 12, 26};
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(EccTypeAt(i), types[i]);
        EXPECT_EQ(EccPosition(types[i]), i);
        EXPECT_EQ(SizesFor(types[i]).size(), i == kEcc200Position ? 31u : 22u);
    }
    EXPECT_EQ(EccPosition(7), -1);
    EXPECT_EQ(DataMatrixTypeTexts().size(), 6);
    // Format numbers count from 1 and list positions from 0, hence the minus one.
    EXPECT_EQ(DataMatrixFormatTexts().at(kFullAsciiFormat - 1), QStringLiteral("Full ASCII"));
}

TEST(MatrixFormSettings, ASizeWithNoSelectedEntryStaysAsStored)
{
    const std::pair<int, int> stored{13, 27}; // matches no entry
    EXPECT_EQ(SizePosition(Ecc200Sizes(), stored.first, stored.second), -1);
    // Neither -1, no selection, nor 31, one past the entries 0 to 30, picks a size, so the stored
    // pair comes back unchanged.
    EXPECT_EQ(SizeAt(Ecc200Sizes(), -1, stored), stored);
    EXPECT_EQ(SizeAt(Ecc200Sizes(), 31, stored), stored);
    EXPECT_EQ(SizeAt(Ecc200Sizes(), 27, stored), std::pair(12, 26));
    EXPECT_EQ(SizeAt(OddSizes(), 0, stored), std::pair(0, 0));
}

TEST(MatrixFormSettings, XDimensionPresetsAreWholePrinterDots)
{
    // At 300 dpi a dot is 3.333 mil, so 6.67 is 2 dots and 16.67 is 5. At 203 dpi a dot is 4.926
    // mil and 3 dots give 14.78.
    const struct
    {
        int dpi;
        QStringList dataMatrix, qr;
    } cases[] = {
        {300,
         {"6.67", "13.33", "20.00", "30.00"},
         {"6.67", "10.00", "16.67", "20.00", "26.67", "30.00", "36.67"}},
        {203,
         {"9.85", "14.78", "19.70", "29.56"},
         {"4.93", "9.85", "14.78", "19.70", "24.63", "29.56", "34.48"}},
        {600,
         {"8.33", "13.33", "20.00", "30.00"},
         {"5.00", "10.00", "15.00", "20.00", "25.00", "30.00", "35.00"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.dpi);
        EXPECT_EQ(DataMatrixXDimensionPresets(c.dpi), c.dataMatrix);
        EXPECT_EQ(QRXDimensionPresets(c.dpi), c.qr);
    }
    // PDF417's entries are fixed whatever the printer.
    EXPECT_EQ(Pdf417XDimensionEntries(), (QStringList{"7.50", "12.99", "20.00"}));
}

TEST(MatrixFormSettings, TypedWidthsAreStoredInHundredthsOfAMil)
{
    const struct
    {
        double mil;
        int stored;
    } cases[] = {{12.999, 1300}, {7.5, 750}, {12.99, 1299}, {20.0, 2000}, {6.666, 667}};
    // The conversion rounds to the nearest hundredth: 6.666 mil is 666.6 hundredths and is stored
    // as 667, where cutting off would give 666.
    for (const auto& c : cases)
        EXPECT_EQ(HundredthsOfMil(c.mil), c.stored) << c.mil;
}

TEST(MatrixFormSettings, QRWidthTypedAsTextSnapsOrKeepsTheWidth)
{
    const struct
    {
        const char* text;
        float expected;
    } cases[] = {
        {"17", 16.666666f}, {" 30 ", 30.0f}, {"0", 11.0f},   {"-3", 11.0f},
        {"abc", 11.0f},     {"", 11.0f},     {"nan", 11.0f},
    };
    // At 300 dpi "17" is 5.1 dots and becomes 5 dots, 16.667 mil. Text that gives no positive
    // number keeps the width passed in, and keeps it unsnapped: 11 mil stays 11, though the
    // nearest whole dots would be 10.
    for (const auto& c : cases)
        EXPECT_NEAR(QRModuleWidthFromText(QString::fromLatin1(c.text), 300, 11.0f), c.expected,
                    1e-3)
            << c.text;
    EXPECT_EQ(QRLevelTexts().indexOf("Quartil"), 2);
    // "Default" stands first, so position minus one gives mask -1 for it and 0 to 7 for the eight
    // QR masks behind it.
    EXPECT_EQ(QRMaskTexts().indexOf("Default") - 1, -1);
    EXPECT_EQ(QRMaskTexts().size(), 9);
}

TEST(MatrixFormSettings, Pdf417FieldsRoundTripAndDefaultsAreTheNewElements)
{
    tagPDF417PARAMS p;
    p.symbolType = 7;
    p.aspectRatio = 999;
    Pdf417Fields::Defaults().Apply(p);
    EXPECT_EQ(p, tagPDF417PARAMS{});
    const tagPDF417PARAMS exact{0, 102, 90, 30, 0, 3, 10, 1299, 3, 0, 0};
    // The numbers are spelled out because the comparison above would still pass if the form's
    // defaults and the struct's changed together.
    EXPECT_EQ(p, exact);

    // The shape radios and "Use As Limits" give the symbol type; both
    // error-correction values are stored whichever is chosen.
    const struct
    {
        bool byAspect, limits, byPercentage;
        int symbolType, eccType;
    } cases[] = {
        {false, true, true, 2, 0},
        {false, false, false, 1, 1},
        {true, true, false, 0, 1},
    };
    // Without the aspect choice the limits flag decides between type 2 and type 1. With it the
    // type is 0 even though the flag is set.
    for (const auto& c : cases) {
        Pdf417Fields f = Pdf417Fields::Defaults();
        f.byAspectRatio = c.byAspect;
        f.useAsLimits = c.limits;
        f.byPercentage = c.byPercentage;
        f.percentage = 55;
        f.level = 7;
        f.aspectHeight = 3;
        f.aspectWidth = 10;
        tagPDF417PARAMS q;
        f.Apply(q);
        EXPECT_EQ(q.symbolType, c.symbolType);
        EXPECT_EQ(q.eccType, c.eccType);
        EXPECT_EQ(q.eccPercent, 55);
        EXPECT_EQ(q.eccLevel, 7);
        // The ratio is packed as height times 100 plus width: 3 and 10 give 310.
        EXPECT_EQ(q.aspectRatio, 310);
        // Read back, the fields give the same block.
        tagPDF417PARAMS r;
        Pdf417Fields::FromParams(q).Apply(r);
        EXPECT_EQ(r, q);
    }
}
